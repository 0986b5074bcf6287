// Text box figures: typing into a box on a page (key to painted frame, the
// page itself not rendered again), committing a large box of three formats
// onto a page of 20,000 objects, and header, footer and page numbers applied
// to a 2,002-page document and saved, beside qpdf --overlay of a one-page PDF
// of the same texts. See docs/performance.md.
//
//   bench_textbox <tracemonkey.pdf> <2002-page.pdf>
#include "BenchUtil.h"

#include "VyFTFontDatabase.h"
#include "VyFTLibrary.h"
#include "VyPDFDocument.h"
#include "VyPDFDocumentPrivateData.h"
#include "VyPDFLibrary.h"
#include "VyPDFPage.h"
#include "VyPDFDocumentWideTextWriter.h"
#include "VyPDFTextEditor.h"
#include "VyPDFTextFragWriter.h"
#include "VyPDFTextLayout.h"
#include "VyTextDocument.h"

#include "../tests/common/VyTestPdfWriter.h"

#include <fpdf_pageobj.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QWidget>

#include <sys/resource.h>

#include <functional>

namespace {

// The vector comes by value, so the sort leaves the caller's list in the order it was measured. An
// empty list gives 0.
double percentile(std::vector<double> p_values, double p_fraction)
{
    if (p_values.empty())
        return 0.0;
    std::sort(p_values.begin(), p_values.end());
    // The index is the fraction of the count cut down to a whole number. For 500 values, 0.5 gives
    // index 250 and 0.95 gives 475; 1.0 gives 500, which the clamp brings back to 499, the largest
    // value. For five values 0.5 gives index 2, the middle one.
    const size_t index = std::min(p_values.size() - 1, size_t(p_fraction * double(p_values.size())));
    return p_values[index];
}

// Linux reports ru_maxrss in KiB, hence the division by 1024. It is the high-water mark of the
// whole process and never falls, so a figure printed late in the run also covers the benchmarks
// that ran before it.
double peakMegabytes()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

// Gives null when there is no font database or no face of exactly this PostScript name. The font
// library has to be initialised first, which main does before the benchmarks start.
VyFTFaceHandle *face(const QString &p_postScriptName)
{
    VyFTFontDatabase *db = VyFTLibrary::instance()->database();
    VyFTFontDBFace *found =
            db ? db->findFaceByPostScriptName(db->faces(), p_postScriptName, Qt::CaseSensitive, false) : nullptr;
    return found ? VyFTLibrary::instance()->cache()->faceHandle(found, true) : nullptr;
}

VyTextCharFormat format(const QString &p_face, double p_size, const QColor &p_color = Qt::black)
{
    VyTextCharFormat f;
    f.setFaceHandle(face(p_face));
    f.setSize(p_size);
    f.setColor(p_color);
    return f;
}

// Turns a document that did not load into a null pointer, so callers have one thing to test, and
// the caller owns the result.
std::unique_ptr<VyPDFDocument> open(const QString &p_path)
{
    auto document = std::make_unique<VyPDFDocument>(p_path, QString(), nullptr);
    // The std::move is needed because a local variable inside a conditional expression is not
    // moved implicitly, and a unique_ptr cannot be copied.
    return document->isLoaded() ? std::move(document) : nullptr;
}

// Key to frame: p_type takes the character, then p_paint draws the box
// over a copy of the page image rendered once before. Times in ms.
std::vector<double> keyToFrame(const QImage &p_rendered, const std::function<void(QChar)> &p_type,
                               const std::function<void(QPainter *)> &p_paint)
{
    // The sentence has 45 characters including the space at its end, so 500 keys run through it
    // eleven times and then type its first five characters again.
    const QString text = QStringLiteral("The quick brown fox jumps over the lazy dog. ");
    std::vector<double> times;
    QImage frame;
    for (int i = 0; i < 500; ++i) {
        QElapsedTimer timer;
        timer.start();
        // The typed text is kept from one key to the next, so later samples handle a longer text
        // than early ones. Both sides go through the same growth.
        p_type(text.at(i % text.size()));
        // A fresh deep copy of the page removes the previous frame's box. Its cost is part of each
        // sample, and is the same for both sides.
        frame = p_rendered.copy();
        QPainter painter(&frame);
        p_paint(&painter);
        // Ending the painter before the clock is read keeps all of the drawing inside the sample.
        painter.end();
        times.push_back(timer.nsecsElapsed() / 1.0e6);
    }
    return times;
}

void printTimes(const char *p_what, const std::vector<double> &p_times)
{
    std::printf("%s: p50 %.2f ms, p95 %.2f ms, max %.2f ms\n", p_what, percentile(p_times, 0.5),
                percentile(p_times, 0.95), percentile(p_times, 1.0));
}

// Typing 500 keys into a 300 x 400 pt box of 11 pt Liberation Sans on
// page 1, the page rendered once before at 150 %; beside it the same keys
// into Qt's own QTextDocument of the same width and font size, drawn the
// same way.
void typing(const QString &p_path)
{
    std::unique_ptr<VyPDFDocument> document = open(p_path);
    // The strong reference keeps the page alive while it is used, and it is null both when the
    // file did not open and when the page could not be had. It is declared after the document, so
    // it is released before the document is destroyed.
    const QSharedPointer<VyPDFPage> page = document ? document->page(0, true).toStrongRef() : nullptr;
    if (!page) {
        std::printf("typing: cannot open %s\n", qPrintable(p_path));
        return;
    }
    // Rendering and conversion happen once, before any timing. Premultiplied ARGB is a format
    // QPainter draws into quickly, so the frames do not pay for a slower one.
    const QImage rendered = page->render(1.5, 0, nullptr, true, false, false, nullptr, nullptr)
                                    .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // This widget is never shown; it only serves as the widget argument of keyPressEvent.
    QWidget widget;
    VyPDFTextEditor editor;
    editor.setSizePt(QSizeF(300, 400));
    editor.document()->setCharFormatAll(format("LiberationSans", 11));
    editor.setTransform(QTransform::fromTranslate(100, 200));
    editor.cursor()->setPosition(0, false);
    printTimes("typing 500 keys, text editor", keyToFrame(
                                                       rendered,
                                                       [&](QChar p_char) {
                                                           // The event's text carries the real character. The
                                                           // key code only tells the space from everything
                                                           // else, so a "q" arrives as Key_A with the text "q".
                                                           QKeyEvent key(QEvent::KeyPress,
                                                                         p_char == ' ' ? Qt::Key_Space : Qt::Key_A,
                                                                         Qt::NoModifier, QString(p_char));
                                                           editor.keyPressEvent(&widget, &key);
                                                       },
                                                       [&](QPainter *p_painter) {
                                                           // Asking for the layout here puts its cost inside
                                                           // the frame time, together with the painting.
                                                           editor.document()->updateLayout(true);
                                                           editor.paint(p_painter);
                                                       }));

    QTextDocument peer;
    QFont font(QStringLiteral("Liberation Sans"));
    // A pixel size is used because the painter has no scaling here, so 11 pixels match the
    // editor's size of 11. A point size would be converted with the screen's resolution and come
    // out different.
    font.setPixelSize(11);
    peer.setDefaultFont(font);
    peer.setTextWidth(300);
    QTextCursor cursor(&peer);
    printTimes("typing 500 keys, QTextDocument",
               keyToFrame(
                       rendered, [&](QChar p_char) { cursor.insertText(QString(p_char)); },
                       [&](QPainter *p_painter) {
                           // Each frame has a new painter, so the offset is set every time. It is
                           // the same 100, 200 as the editor's transform.
                           p_painter->translate(100, 200);
                           peer.drawContents(p_painter, QRectF(0, 0, 300, 400));
                       }));
}

// A 2,000-character box in three formats committed onto a page of 20,000
// objects: writing its runs and regenerating the content once.
void commit(const QString &p_folder)
{
    QByteArray content;
    // Builds 40 rows of 500 small rectangles. The column i % 500 runs from 0 to 499 and the row
    // offset (i / 500) * 15 from 0 to 585, so the last one, i = 19999, lies at 499, 585, within
    // the 612 x 792 page.
    for (int i = 0; i < 20000; ++i)
        content += VyTestPdfWriter::fillRect(i % 500, (i / 500) * 15 % 780, 4, 4, (i % 3) / 3.0, 0.2, 0.5);
    VyTestPdfWriter pdf;
    pdf.addPage("/MediaBox [0 0 612 792]", content, VyTestPdfWriter::Flate);
    const QString path = p_folder + "/objects.pdf";
    pdf.write(path);
    std::unique_ptr<VyPDFDocument> document = open(path);
    const QSharedPointer<VyPDFPage> page = document ? document->page(0, true).toStrongRef() : nullptr;
    if (!page)
        return;
    VyTextDocument box;
    QString text;
    // The sentence has 57 characters, so the loop stops after 36 copies with 2,052, and left(2000)
    // then cuts the text to the exact length the ranges below rely on.
    while (text.size() < 2000)
        text += QStringLiteral("Lorem ipsum dolor sit amet, consectetur adipiscing elit. ");
    box.setPlainText(text.left(2000));
    // The format for the whole text has to come first, since it would overwrite the two ranges set
    // after it. Both ends of a range are included: 0 to 599 stays regular and black, 600 to 1299
    // becomes bold, 1300 to 1999 is regular and red.
    box.setCharFormatAll(format("LiberationSans", 10));
    box.setFontFace(face("LiberationSans-Bold"), 600, 1299);
    box.setColor(Qt::red, 1300, 1999);
    box.setSizePt(QSizeF(500, 700));
    VyPDFTextFragWriter writer;
    std::vector<double> times;
    for (int round = 0; round < 5; ++round) {
        QElapsedTimer timer;
        timer.start();
        const int runs = writer.writeTextDocument(page.data(), 1, &box, QPointF(50, 750), 0, false, QSizeF(), false,
                                                  nullptr, false);
        writer.commitPage(page.data());
        times.push_back(timer.nsecsElapsed() / 1.0e6);
        if (round == 0)
            std::printf("commit: %d runs written\n", runs);
        // The box is taken off again after the clock has been read, so the removal is not timed
        // and the rounds do not pile up copies of the text on the page.
        writer.removeTextObjects(page.data(), 1, true);
    }
    std::printf("commit 2,000 characters, 3 formats, page of 20,000 objects: median %.1f ms, max %.1f ms\n",
                percentile(times, 0.5), percentile(times, 1.0));
}

// Header, footer and Roman page numbers on every page, saved.
void documentWide(const QString &p_path, const QString &p_folder)
{
    std::unique_ptr<VyPDFDocument> document = open(p_path);
    if (!document) {
        std::printf("document-wide: cannot open %s\n", qPrintable(p_path));
        return;
    }
    auto *item = document->privateData()->textDocumentsItem();
    // The text is handed over as serialised bytes, so the VyTextDocument built here can go out of
    // scope when the lambda returns.
    auto setText = [](VyPDFBasePrivateData::BaseTextDocument *p_text, const QString &p_plain) {
        VyTextDocument doc;
        doc.setPlainText(p_plain);
        doc.setCharFormatAll(format("LiberationSans", 9));
        p_text->setTextData(doc.toByteArray());
    };
    setText(item->headerTextDocument(), QStringLiteral("Quillmark header"));
    setText(item->footerTextDocument(), QStringLiteral("Quillmark footer"));
    item->autoPageNumberingTextDocument()->setNumberFormat(1);
    setText(item->autoPageNumberingTextDocument(), QStringLiteral("1"));
    const int pages = document->pageCount();
    QElapsedTimer timer;
    timer.start();
    VyPDFDocumentWideTextWriter writer;
    document->applyDocumentWideTexts(&writer, nullptr, 0, false, nullptr, false, 0, 0, false, nullptr, -1);
    // The timer is not restarted after this reading, so the total taken after the save includes
    // the time for applying the texts.
    const double applied = timer.nsecsElapsed() / 1.0e6;
    const QString out = p_folder + "/texts.pdf";
    document->prepareSave();
    // The save runs between prepareSave and finishSave, and finishSave is called whatever the
    // result. A failed save does not stop the benchmark; it only prints "no".
    const int saved = document->saveAs(out, 0, nullptr, true, false, 4);
    document->finishSave();
    const double total = timer.nsecsElapsed() / 1.0e6;
    std::printf("header, footer, numbers on %d pages: applied %.0f ms, with save %.0f ms (%.2f ms per page), "
                "saved %s, peak %.0f MB\n",
                pages, applied, total, total / qMax(1, pages), saved == VyPDFSaveResultSaved ? "yes" : "no",
                peakMegabytes());

    // The same texts on one page of the same size, laid over every page by qpdf.
    const QString overlay = p_folder + "/overlay.pdf";
    {
        // The page takes the size of the document's first page, or 612 x 792 if that page cannot
        // be had. No page numbers are set on it, as one fixed page cannot carry a text that
        // changes from page to page.
        VyTestPdfWriter pdf;
        const QSharedPointer<VyPDFPage> first = document->page(0, true).toStrongRef();
        const QRectF box = first ? first->boundingBox() : QRectF(0, 0, 612, 792);
        pdf.addPage("/MediaBox " + VyTestPdfWriter::box(box));
        pdf.write(overlay);
        std::unique_ptr<VyPDFDocument> one = open(overlay);
        auto *oneItem = one->privateData()->textDocumentsItem();
        setText(oneItem->headerTextDocument(), QStringLiteral("Quillmark header"));
        setText(oneItem->footerTextDocument(), QStringLiteral("Quillmark footer"));
        VyPDFDocumentWideTextWriter oneWriter;
        one->applyDocumentWideTexts(&oneWriter, nullptr, 0, false, nullptr, false, 0, 0, false, nullptr, -1);
        one->prepareSave();
        // The result goes to overlay.pdf.pdf, a different name from the file this document was
        // opened from, and that is the file qpdf is given below. The block ends before qpdf
        // starts, so the document is closed by then.
        one->saveAs(overlay + ".pdf", 0, nullptr, true, false, 4);
        one->finishSave();
    }
    // The input is the original file, not the copy with texts saved above, so both sides start
    // from the same pages. The result is in seconds and is multiplied by 1000 for printing.
    const double qpdf = bench::runProgram({"qpdf", p_path.toStdString(), "--overlay", (overlay + ".pdf").toStdString(),
                                           "--", (p_folder + "/overlaid.pdf").toStdString()},
                                          true);
    std::printf("qpdf --overlay of a one-page PDF of header and footer: %.0f ms (%.2f ms per page)\n", qpdf * 1000.0,
                qpdf * 1000.0 / qMax(1, pages));
}

} // namespace

int main(int argc, char *argv[])
{
    // Each figure shows as soon as it is measured, also through a pipe.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    // Qt reads this variable when the application object is constructed, so it must be set before
    // that. The offscreen platform lets the benchmark run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 3) {
        std::printf("usage: bench_textbox <tracemonkey.pdf> <2002-page.pdf>\n");
        return 2;
    }
    VyPDFLibrary::instance()->initialize();
    VyFTFontScanSources sources;
    sources.folders = VyFTFontDatabase::fontFolders({{"/usr/share/fonts/truetype/liberation2", false}});
    VyFTLibrary::instance()->init(nullptr, sources);
    VyPDFTextLayout::install();
    // The folder holds every PDF the benchmarks write and is deleted with its contents when main
    // returns.
    QTemporaryDir folder;
    typing(QString::fromLocal8Bit(argv[1]));
    commit(folder.path());
    documentWide(QString::fromLocal8Bit(argv[2]), folder.path());
    // The libraries are shut down in the reverse of the order they were initialised. Each
    // benchmark has released its documents by the time it returns, so none is open here.
    VyFTLibrary::instance()->shutdown();
    VyPDFLibrary::instance()->shutdown();
    return 0;
}
