// Form editing benchmark on the generated form of 10,000 text fields and
// 500 radio groups (bench/VyBenchForm.h), in a document view on the GUI
// thread:
// 1. dragging a grip of a selected field under the Hand (Editor) tool: each
//    mouse move with the overlay painted (median, 95th percentile), and the
//    release that writes the Rect and rebuilds the appearance;
// 2. filling the field selection tree of the reset and export dialogs,
//    beside
//    "qpdf --json --json-key=acroform" on the same file (whole process);
// 3. a 20,000-line script opened highlighted in the JavaScript editor, and
//    typing in it (each key with the editor repainted).
// See docs/performance.md.
//
//     bench_formedit [--runs N]

#include "BenchUtil.h"
#include "VyBenchForm.h"

#include "VyPDFAcroFormFieldInteractable.h"
#include "VyPDFDocumentViewInteraction.h"
#include "VyPDFInteractionManager.h"
#include "VyPDFToolManager.h"

#include "QCodeEditor.h"
#include "VyPDFAcroFormFieldSelectionWidget.h"
#include "VyPDFJavaScriptCodeEditWidget.h"

#include "VyPDFDocumentSingleView.h"
#include "VyPDFDocumentView.h"
#include "VyPDFViewEnv.h"

#include "VyCommandManager.h"
#include "VyPDFDocument.h"
#include "VyPDFLibrary.h"
#include "VySettings.h"

#include <QApplication>
#include <QTreeWidget>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextBlock>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

QPointF widgetPos(VyPDFDocumentSingleView *single, const QPointF &pdf)
{
    int page = 0;
    return single->mapPoint(pdf, PdfUserSpace, WidgetPx, &page);
}

void send(QWidget *target, QEvent::Type type, const QPointF &pos, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent e(type, pos, button, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &e);
}

// A script of about p_lines lines with every token kind.
QString makeScript(int p_lines)
{
    const QStringList pattern = {
            QStringLiteral("// Line comment with a \"quote\" and a 'quote'"),
            QStringLiteral("function check%1(value) {"),
            QStringLiteral("    var limit = %1 * 2.5e3, text = \"limit // not a comment\";"),
            QStringLiteral("    /* a block comment"),
            QStringLiteral("       over two lines */ if (/^[0-9]+$/.test(value)) return `v${value}`;"),
            QStringLiteral("    return value / limit;"),
            QStringLiteral("}"),
    };
    QString script;
    for (int i = 0; i < p_lines; ++i) {
        const QString &line = pattern.at(i % pattern.size());
        script += (line.contains(QLatin1String("%1")) ? line.arg(i) : line) + QLatin1Char('\n');
    }
    return script;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int runs = 3;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--runs") && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else {
            std::fprintf(stderr, "usage: bench_formedit [--runs N]\n");
            return 2;
        }
    }
    vyAppSettings()->setValue(QStringLiteral("view/menu_visibility/left_side_menu"), false);
    vyAppSettings()->setValue(QStringLiteral("view/menu_visibility/right_side_menu"), false);
    VyPDFLibrary::instance()->initialize();
    VyPDFDocumentViewInteraction::install();

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("form.pdf"));
    if (!VyTestPdfWriter::writeFile(path, vyBenchGenerateForm(10000, 500))) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return 1;
    }

    // 1. A grip drag on the first text field of page 1.
    VyCommandManager root;
    VyPDFDocumentView view(nullptr, new VyPDFDocument(path, QString(), nullptr), &root);
    QSignalSpy settled(view.currentSingleView(), &VyPDFDocumentSingleViewBase::sViewChanged);
    view.resize(1200, 1000);
    view.show();
    settled.wait(3000);
    VyPDFDocumentSingleView *single = view.currentSingleView();
    vyToolManager(&view)->setActiveTool(1);
    std::vector<double> moves, repaints, releases;
    for (int run = 0; run < runs; ++run) {
        const QPointF centre = widgetPos(single, QPointF(65, 35));
        send(single, QEvent::MouseMove, centre, Qt::NoButton, Qt::NoButton);
        send(single, QEvent::MouseButtonPress, centre, Qt::LeftButton, Qt::LeftButton);
        send(single, QEvent::MouseButtonRelease, centre, Qt::LeftButton, Qt::NoButton);
        VyPDFInteractablePtr field = vyInteractionManager(&view)->primary();
        if (!qobject_cast<VyPDFAcroFormFieldInteractable *>(field.data())) {
            std::fprintf(stderr, "no field selected\n");
            return 1;
        }
        // Grip 4, the top right corner, out by up to 60 pt and back.
        const QPointF grip = field->handles().at(4).position;
        send(single, QEvent::MouseButtonPress, widgetPos(single, grip), Qt::LeftButton, Qt::LeftButton);
        QElapsedTimer t;
        QPointF last;
        QImage overlay(single->size(), QImage::Format_ARGB32_Premultiplied);
        for (int i = 0; i < 200; ++i) {
            const double d = 60.0 * (i < 100 ? i : 200 - i) / 100.0;
            last = widgetPos(single, grip + QPointF(d, d / 2));
            // The move and the overlay it changes (the grips), as the view
            // paints it over the rendered pages.
            overlay.fill(Qt::transparent);
            t.start();
            send(single, QEvent::MouseMove, last, Qt::NoButton, Qt::LeftButton);
            {
                QPainter p(&overlay);
                view.interaction()->paint(single, &p);
            }
            moves.push_back(t.nsecsElapsed() / 1e6);
            // The whole view painted again (pages from the renderer's cache).
            t.start();
            single->repaint();
            repaints.push_back(t.nsecsElapsed() / 1e6);
        }
        last = widgetPos(single, grip + QPointF(10 + run, 5));
        send(single, QEvent::MouseMove, last, Qt::NoButton, Qt::LeftButton);
        const QRectF before = field->boundingRect();
        t.start();
        send(single, QEvent::MouseButtonRelease, last, Qt::LeftButton, Qt::NoButton);
        releases.push_back(t.nsecsElapsed() / 1e6);
        if (field->boundingRect() == before)
            std::fprintf(stderr, "run %d: the release wrote nothing\n", run);
    }

    // 2. The selection tree beside qpdf's form listing.
    std::vector<double> trees, qpdf;
    int items = 0;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer t;
        t.start();
        {
            VyPDFAcroFormFieldSelectionWidget chooser(nullptr, view.pdfDocument()->handle(),
                                                      view.pdfDocument()->pageCount(), QString(), QString(), QString(),
                                                      true, true, false, QString());
            trees.push_back(t.nsecsElapsed() / 1e6);
            items = chooser.tree()->topLevelItem(0)->childCount();
        }
        const double s = bench::runProgram({"qpdf", "--json", "--json-key=acroform", path.toStdString()}, true);
        if (s >= 0)
            qpdf.push_back(s * 1000);
    }

    // 3. The JavaScript editor.
    const QString script = makeScript(20000);
    std::vector<double> opens, keys;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer t;
        t.start();
        VyPDFJavaScriptCodeEditWidget editor(nullptr, script);
        editor.resize(1000, 800);
        editor.show();
        QCoreApplication::processEvents();
        editor.repaint();
        const QTextBlock lastBlock = editor.editor()->document()->lastBlock();
        const bool highlighted = lastBlock.previous().userState() >= 0;
        opens.push_back(t.nsecsElapsed() / 1e6);
        if (!highlighted)
            std::fprintf(stderr, "the last lines were not highlighted\n");
        QTextCursor cursor(editor.editor()->document()->findBlockByNumber(10000));
        editor.editor()->setTextCursor(cursor);
        const QString typed = QStringLiteral("var x = /* typed */ 42; ");
        for (int i = 0; i < 100; ++i) {
            const QChar c = typed.at(i % typed.size());
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            t.start();
            QApplication::sendEvent(editor.editor(), &press);
            editor.editor()->viewport()->repaint();
            keys.push_back(t.nsecsElapsed() / 1e6);
        }
    }

    const bench::Stats m = bench::stats(moves), r = bench::stats(releases), tr = bench::stats(trees),
                       q = bench::stats(qpdf), o = bench::stats(opens), k = bench::stats(keys);
    std::printf("form: 10,000 text fields, 500 radio groups, %d pages; %d runs\n", view.pdfDocument()->pageCount(),
                runs);
    const bench::Stats w = bench::stats(repaints);
    std::printf("grip drag per move:   median %.3f ms  p95 %.3f ms  max %.3f ms\n", m.median, m.p95, m.max);
    std::printf("  whole view repaint: median %.3f ms  p95 %.3f ms  max %.3f ms\n", w.median, w.p95, w.max);
    std::printf("release (write):      median %.3f ms  max %.3f ms\n", r.median, r.max);
    std::printf("selection tree fill:  median %.1f ms (%d fields)\n", tr.median, items);
    std::printf("qpdf --json acroform: median %.1f ms\n", q.median);
    std::printf("20,000-line script:   open median %.1f ms  max %.1f ms\n", o.median, o.max);
    std::printf("typing per key:       median %.3f ms  p95 %.3f ms  max %.3f ms\n", k.median, k.p95, k.max);
    return 0;
}
