// Table of contents benchmark, on the GUI thread of a shown document view.
//
//   bench_toc [pages]
//     A run of its own (bench_toc --make pages file) writes a document of
//     text pages (2,000 by default, the text pages of VyBenchPages.h), tags
//     the first line of every second page as the headline tool does (levels
//     1 to 3 in turn) and saves it; this run opens the saved file. Then, on that file: collecting the headlines,
//     laying out, writing the contents pages; each phase's time, the total
//     and the peak memory; a second layout (what a change in the options
//     dialog costs) and one preview page. Beside it "pdftotext file
//     /dev/null" on the same file.
// See docs/performance.md.

#include "VyBenchPages.h"

#include "VyPDFTableOfContentsGenerator.h"

#include "VyPDFDocumentViewInteraction.h"

#include "VyPDFDocumentSingleView.h"
#include "VyPDFDocumentView.h"

#include "VyCommandManager.h"
#include "VyFTLibrary.h"
#include "VyPDFDocument.h"
#include "VyPDFLibrary.h"
#include "VyPDFPage.h"
#include "VyPDFPageText.h"
#include "VyPDFTextLayout.h"
#include "VySettings.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>
#include <sys/resource.h>

namespace {

double peakMiB(int p_who)
{
    rusage ru {};
    getrusage(p_who, &ru);
    return ru.ru_maxrss / 1024.0;
}

std::unique_ptr<VyPDFDocumentView> openView(const QString &p_path, VyCommandManager *p_root)
{
    auto view = std::make_unique<VyPDFDocumentView>(nullptr, new VyPDFDocument(p_path, QString(), nullptr), p_root);
    QSignalSpy settled(view->currentSingleView(), &VyPDFDocumentSingleViewBase::sViewChanged);
    view->resize(1200, 1000);
    view->show();
    settled.wait(3000);
    return view;
}

// Tags the first line of every second page as tool 19 does and saves the
// document to p_target.
bool writeTagged(const QString &p_source, const QString &p_target, VyCommandManager *p_root)
{
    std::unique_ptr<VyPDFDocumentView> view = openView(p_source, p_root);
    VyPDFDocument *document = view->pdfDocument();
    for (int i = 0; i < document->pageCount(); i += 2) {
        const QSharedPointer<VyPDFPage> page = document->page(i, true).toStrongRef();
        VyPDFPageText *text = page ? page->pageText() : nullptr;
        if (!text || text->lineSpans().isEmpty())
            return false;
        const VyPDFTextSpan &first = text->lineSpans().first();
        text->setHeadlineTag(1 + (i / 2) % 3, text->maxTagGroup() + 1, {VyPDFCharRange {first.first, first.last}});
    }
    return document->saveAs(p_target, 0, nullptr, true, false, 4) == 0;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    vyAppSettings()->setValue(QStringLiteral("view/menu_visibility/left_side_menu"), false);
    vyAppSettings()->setValue(QStringLiteral("view/menu_visibility/right_side_menu"), false);
    VyPDFLibrary::instance()->initialize();
    VyPDFDocumentViewInteraction::install();
    // The installed fonts, scanned as at the program's start-up.
    VyFTLibrary::instance()->init(nullptr);
    VyPDFTextLayout::install();
    VyCommandManager root;

    // The document is made by a run of its own (--make pages file), so that
    // the figures below hold only what the measured run itself needs.
    if (argc > 3 && QByteArray(argv[1]) == "--make") {
        QTemporaryDir dir;
        const QString plain = dir.filePath(QStringLiteral("bench.pdf"));
        return vyBenchWritePdf(plain, std::max(2, atoi(argv[2])), VyBenchPageKind::Text)
                               && writeTagged(plain, QString::fromLocal8Bit(argv[3]), &root)
                       ? 0
                       : 1;
    }
    const int pages = argc > 1 ? std::max(2, atoi(argv[1])) : 2000;
    QTemporaryDir dir;
    const QString tagged = dir.filePath(QStringLiteral("tagged.pdf"));
    if (QProcess::execute(QCoreApplication::applicationFilePath(),
                          {QStringLiteral("--make"), QString::number(pages), tagged})
        != 0) {
        std::fprintf(stderr, "could not make the document\n");
        return 1;
    }

    std::unique_ptr<VyPDFDocumentView> view = openView(tagged, &root);
    VyPDFTableOfContentsGenerator generator(view.get(), view->pdfDocument(), VyPDFTableOfContentsGenerator::Options());
    generator.options().mainHeadlineTitle = QStringLiteral("Contents");
    QElapsedTimer clock;
    clock.start();
    if (!generator.collectHeadlines())
        return 1;
    const double collect = clock.nsecsElapsed() / 1e6;
    clock.restart();
    if (!generator.layout())
        return 1;
    const double layout = clock.nsecsElapsed() / 1e6;
    clock.restart();
    if (!generator.layout())
        return 1;
    const double relayout = clock.nsecsElapsed() / 1e6;
    clock.restart();
    const QImage preview = generator.renderPreviewPage(0, 1.0);
    const double previewMs = clock.nsecsElapsed() / 1e6;
    clock.restart();
    if (!generator.layout() || !generator.writeToDocument())
        return 1;
    const double write = clock.nsecsElapsed() / 1e6;
    int contentsPages = view->pdfDocument()->pageCount() - pages;
    std::printf("%d pages, %d headlines, %d contents pages\n", pages, int(generator.headlines().size()), contentsPages);
    std::printf("collect %.0f ms, layout %.0f ms, write (with its layout) %.0f ms; total %.0f ms\n", collect, layout,
                write, collect + layout + write);
    std::printf("relayout %.1f ms, preview page %.1f ms (%dx%d)\n", relayout, previewMs, preview.width(),
                preview.height());
    std::printf("peak memory %.1f MB\n", peakMiB(RUSAGE_SELF));

    QElapsedTimer peer;
    peer.start();
    QProcess::execute(QStringLiteral("pdftotext"), {tagged, QStringLiteral("/dev/null")});
    const double pdftotext = peer.nsecsElapsed() / 1e6;
    std::printf("pdftotext: %.0f ms; collect/pdftotext %.2f\n", pdftotext, pdftotext > 0 ? collect / pdftotext : 0.0);
    return 0;
}
