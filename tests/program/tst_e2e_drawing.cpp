// End to end: the program opens a blank PDF; the user draws a line, an
// arrow, a rectangle, an ellipse, a polygon, a polyline, a note, an ink
// stroke and a link with the mouse, places an image file with a click and
// saves the file through the main menu ("Save as", "PDF"). The saved file
// passes qpdf --check, holds one annotation of each kind and one image
// object, and each drawn comment's and the image's area, rendered by
// pdftoppm and by mutool, is not blank and differs from our rendering in
// under 2 % of its pixels; neither draws a frame around the link.
//
// As in the other end-to-end tests the test program doubles as the program
// (VY_E2E_CHILD): the child runs the program's own entry with a scripted
// user.

#include "VyE2EChild.h"
#include "VyE2EMenu.h"
#include "VyE2ESaveAs.h"

#include "VyMainMenu.h"
#include "VyMenu.h"
#include "VyMainWidget.h"
#include "VyPDFDocument.h"
#include "VyPDFDocumentSingleView.h"
#include "VyPDFDocumentView.h"
#include "VyPDFDocumentViewInteraction.h"
#include "VyPDFInteractionManager.h"
#include "VyPDFMeasureTool.h"
#include "VyCommandId.h"
#include "VyPDFToolManager.h"
#include "VyRibbonMainMenu.h"
#include "VyRibbonMenu.h"
#include "VyPeerProgram.h"
#include "VyTestPdfWriter.h"
#include "VyUserPrompts.h"
#include "VyCustomTitlebarWindow.h"
#include "startup/VyMain.h"

#include "fpdf_pageobj.h"
#include "fpdfview.h"
#include "vypdf_annot.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

const char s_childVar[] = "VY_E2E_CHILD";
const char s_saveAsVar[] = "VY_E2E_SAVE_AS";
const char s_imageVar[] = "VY_E2E_IMAGE";
const char s_moveVar[] = "VY_E2E_MOVE";
const char s_measureVar[] = "VY_E2E_MEASURE";
int s_saveDialogs = 0;

void send(QWidget *p_view, QEvent::Type p_type, const QPoint &p_pos, Qt::MouseButtons p_buttons)
{
    const Qt::MouseButton button = p_type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(p_type, p_pos, button, p_buttons, Qt::NoModifier);
    QApplication::sendEvent(p_view, &e);
}

// The scripted users: once the file is open and the window active, act()
// runs on every step (from stage Acting on) until the run ends.
class DrawingDriver : public VyE2EDriver
{
public:
    DrawingDriver(QWidget *p_window, const QString &p_source) : VyE2EDriver(p_window, 60000), m_source(p_source) { }

protected:
    enum { WaitForDocument, WaitForWindow, Acting };

    virtual void act(VyMainWidget *p_main, VyPDFDocumentView *p_view, VyPDFDocumentSingleView *p_single) = 0;

    static QPoint at(VyPDFDocumentSingleView *p_single, double p_x, double p_y)
    {
        int page = 0;
        return p_single->mapPoint(QPointF(p_x, p_y), PdfUserSpace, WidgetPx, &page).toPoint();
    }

    static void drag(VyPDFDocumentSingleView *p_single, const QPoint &p_from, const QPoint &p_to)
    {
        send(p_single, QEvent::MouseButtonPress, p_from, Qt::LeftButton);
        const QPoint d = p_to - p_from;
        const int steps = qMax(qAbs(d.x()), qAbs(d.y()));
        for (int i = 1; i <= steps; ++i)
            send(p_single, QEvent::MouseMove, p_from + d * i / steps, Qt::LeftButton);
        send(p_single, QEvent::MouseButtonRelease, p_to, Qt::NoButton);
    }

    // Saves through the main menu's "Save as PDF"; then ends the run.
    void save(VyMainWidget *p_main, VyPDFDocumentView *p_view)
    {
        if (!vyE2ESaveStep(&m_save, m_window, p_main, p_view ? p_view->pdfDocument() : nullptr, s_saveDialogs))
            return;
        m_stage = -1;
        finish(0);
    }

private:
    void step() override
    {
        auto *mainWidget = m_window->findChild<VyMainWidget *>();
        if (m_stage < 0 || !mainWidget || !mainWidget->ribbon() || !mainWidget->ribbon()->mainButton()
            || !mainWidget->mainMenu())
            return;
        auto *view = qobject_cast<VyPDFDocumentView *>(mainWidget->currentDocumentView());
        VyPDFDocumentSingleView *single = view ? view->currentSingleView() : nullptr;
        switch (m_stage) {
        case WaitForDocument:
            if (!mainWidget->isFileOpen(m_source, nullptr) || !single || !vyToolManager(view))
                return;
            m_window->activateWindow();
            m_stage = WaitForWindow;
            return;
        case WaitForWindow:
            if (vyE2EActive(m_window))
                m_stage = Acting;
            return;
        default:
            act(mainWidget, view, single);
        }
    }

    const QString m_source;
    VyE2ESaveAsPdf m_save;
};

// Draws every kind and saves.
class ChildDriver : public DrawingDriver
{
public:
    using DrawingDriver::DrawingDriver;

private:
    // Each kind in its own cell of a 3 x 3 grid on the 600 x 600 page.
    void drawAll(VyPDFDocumentView *p_view, VyPDFDocumentSingleView *s)
    {
        VyPDFToolManager *tools = vyToolManager(p_view);
        tools->setActiveTool(23);
        drag(s, at(s, 40, 560), at(s, 160, 460));
        tools->setActiveTool(24);
        drag(s, at(s, 240, 560), at(s, 360, 460));
        tools->setActiveTool(25);
        drag(s, at(s, 440, 560), at(s, 560, 460));
        tools->setActiveTool(26);
        drag(s, at(s, 40, 360), at(s, 160, 260));
        tools->setActiveTool(27);
        QTest::mouseClick(s, Qt::LeftButton, {}, at(s, 240, 360));
        QTest::mouseClick(s, Qt::LeftButton, {}, at(s, 360, 360));
        QTest::mouseDClick(s, Qt::LeftButton, {}, at(s, 300, 260));
        tools->setActiveTool(28);
        QTest::mouseClick(s, Qt::LeftButton, {}, at(s, 440, 360));
        QTest::mouseClick(s, Qt::LeftButton, {}, at(s, 560, 340));
        QTest::mouseDClick(s, Qt::LeftButton, {}, at(s, 480, 260));
        tools->setActiveTool(29);
        QTest::mouseClick(s, Qt::LeftButton, {}, at(s, 60, 160));
        tools->setActiveTool(21);
        drag(s, at(s, 240, 160), at(s, 360, 60));
        tools->setActiveTool(34);
        drag(s, at(s, 440, 160), at(s, 560, 60));
        // The image file comes from the open dialog; the Hand (Editor)
        // takes over after the click.
        tools->setActiveTool(36);
        QTest::mouseClick(s, Qt::LeftButton, {}, at(s, 100, 60));
        tools->setActiveTool(0);
    }

    void act(VyMainWidget *p_main, VyPDFDocumentView *p_view, VyPDFDocumentSingleView *p_single) override
    {
        if (m_stage == Acting) {
            drawAll(p_view, p_single);
            vyChildReport(QStringLiteral("drawn"));
            ++m_stage;
            return;
        }
        save(p_main, p_view);
    }
};

// Draws a rectangle without fill, then with the Hand: a press inside the
// unselected rectangle (it stays unselected), a click on its outline (it is
// selected), a drag from inside its frame (it moves and stays selected);
// saves.
class MoveDriver : public DrawingDriver
{
public:
    using DrawingDriver::DrawingDriver;

private:
    static void click(VyPDFDocumentSingleView *p_single, const QPoint &p_at)
    {
        send(p_single, QEvent::MouseMove, p_at, Qt::NoButton);
        send(p_single, QEvent::MouseButtonPress, p_at, Qt::LeftButton);
        send(p_single, QEvent::MouseButtonRelease, p_at, Qt::NoButton);
    }

    static void report(VyPDFDocumentView *p_view, const QString &p_what)
    {
        VyPDFInteractionManager *manager = vyInteractionManager(p_view);
        const QRectF r = manager && manager->primary() ? manager->primary()->boundingRect() : QRectF();
        vyChildReport(QStringLiteral("%1: %2").arg(
                p_what,
                r.isNull() ? QStringLiteral("none")
                           : QStringLiteral("%1 %2 %3 %4").arg(r.left()).arg(r.top()).arg(r.right()).arg(r.bottom())));
    }

    void act(VyMainWidget *p_main, VyPDFDocumentView *p_view, VyPDFDocumentSingleView *s) override
    {
        if (m_stage != Acting) {
            save(p_main, p_view);
            return;
        }
        vyToolManager(p_view)->setActiveTool(VyToolId::Rectangle);
        drag(s, at(s, 100, 400), at(s, 300, 200));
        vyToolManager(p_view)->setActiveTool(VyToolId::Hand);
        // Nothing selected: the inside of an unfilled shape is no hit.
        click(s, at(s, 450, 500));
        report(p_view, QStringLiteral("before"));
        click(s, at(s, 200, 300));
        report(p_view, QStringLiteral("inside unselected"));
        click(s, at(s, 100, 300));
        report(p_view, QStringLiteral("outline"));
        send(s, QEvent::MouseMove, at(s, 200, 300), Qt::NoButton);
        drag(s, at(s, 200, 300), at(s, 250, 250));
        report(p_view, QStringLiteral("dragged inside"));
        ++m_stage;
    }
};

// Measures with the tool VY_E2E_MEASURE: two clicks, a move, a repaint,
// then a click and drag, then a click; reports the published results after
// each step and whether the view shows the labels' colour.
class MeasureDriver : public DrawingDriver
{
public:
    using DrawingDriver::DrawingDriver;

private:
    static void report(VyPDFDocumentSingleView *p_single, VyPDFMeasureTool *p_tool, const QString &p_what)
    {
        p_single->repaint();
        const QImage shown = p_single->grab().toImage();
        const VyPDFMeasureResults &r = p_tool->results();
        vyChildReport(QStringLiteral("%1: %2 %3 %4 %5 %6")
                              .arg(p_what)
                              .arg(r.length)
                              .arg(r.width)
                              .arg(r.height)
                              .arg(r.area)
                              .arg(vyPixelsOfColor(shown, QColor(255, 150, 50)) > 20 ? "shown" : "hidden"));
    }

    void act(VyMainWidget *, VyPDFDocumentView *p_view, VyPDFDocumentSingleView *s) override
    {
        vyToolManager(p_view)->setActiveTool(qEnvironmentVariableIntValue(s_measureVar));
        auto *tool = qobject_cast<VyPDFMeasureTool *>(vyToolManager(p_view)->activeTool());
        if (!tool) {
            finish(3);
            return;
        }
        QTest::mouseMove(s, at(s, 100, 500));
        QTest::mouseClick(s, Qt::LeftButton, {}, at(s, 100, 500));
        QTest::mouseMove(s, at(s, 200, 300));
        QTest::mouseMove(s, at(s, 316, 356));
        QTest::mouseClick(s, Qt::LeftButton, {}, at(s, 316, 356));
        report(s, tool, QStringLiteral("clicked"));
        QTest::mouseMove(s, at(s, 500, 100));
        report(s, tool, QStringLiteral("moved"));
        // Click and drag, as the ribbon's tooltip says.
        drag(s, at(s, 50, 50), at(s, 122, 122));
        QTest::mouseMove(s, at(s, 400, 400));
        report(s, tool, QStringLiteral("dragged"));
        // The next click starts another measurement; until it spans
        // something the last results stay.
        QTest::mouseClick(s, Qt::LeftButton, {}, at(s, 300, 300));
        report(s, tool, QStringLiteral("clicked again"));
        m_stage = -1;
        finish(0);
    }
};

int childMain(int p_argc, char **p_argv)
{
    const QString target = qEnvironmentVariable(s_saveAsVar);
    vyE2EAnswerSavePrompts(target, &s_saveDialogs);
    if (qEnvironmentVariableIsSet(s_moveVar))
        return vyE2ERunProgram<MoveDriver>(p_argc, p_argv);
    if (qEnvironmentVariableIsSet(s_measureVar))
        return vyE2ERunProgram<MeasureDriver>(p_argc, p_argv);
    const QString image = qEnvironmentVariable(s_imageVar);
    VyUserPrompts::functions().openFileName = [image](QWidget *, const QString &, const QString &, const QString &,
                                                      QString *) { return image; };
    return vyE2ERunProgram<ChildDriver>(p_argc, p_argv);
}

} // namespace

// The share of pixels of two images (same size) whose channels differ by
// more than a quarter of the range.
static double differingShare(const QImage &p_a, const QImage &p_b)
{
    if (p_a.size() != p_b.size() || p_a.isNull())
        return 1;
    int differing = 0;
    for (int y = 0; y < p_a.height(); ++y)
        for (int x = 0; x < p_a.width(); ++x) {
            const QColor a = p_a.pixelColor(x, y), b = p_b.pixelColor(x, y);
            differing +=
                    qMax(qAbs(a.red() - b.red()), qMax(qAbs(a.green() - b.green()), qAbs(a.blue() - b.blue()))) > 64
                            ? 1
                            : 0;
        }
    return double(differing) / (p_a.width() * p_a.height());
}

// The share of non-white pixels of an image.
static double inkShare(const QImage &p_image)
{
    if (p_image.isNull())
        return 0;
    int ink = 0;
    for (int y = 0; y < p_image.height(); ++y)
        for (int x = 0; x < p_image.width(); ++x)
            ink += p_image.pixelColor(x, y).lightness() < 250 ? 1 : 0;
    return double(ink) / (p_image.width() * p_image.height());
}

// A blank 600 x 600 page.
static bool writeBlankPage(const QString &p_path)
{
    VyTestPdfWriter pdf;
    VyTestPdfPage page;
    page.mediaBox = QRectF(0, 0, 600, 600);
    pdf.addPage(page);
    return pdf.write(p_path);
}

class TestEndToEndDrawing : public QObject
{
    Q_OBJECT

private slots:
    void drawEachKindAndSave()
    {
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("qpdf")).isEmpty(), "qpdf is not installed");
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString source = dir.filePath(QStringLiteral("blank.pdf"));
        const QString target = dir.filePath(QStringLiteral("drawn.pdf"));
        QVERIFY(writeBlankPage(source));
        // 40 x 20 points at 72 dpi.
        QImage picture(40, 20, QImage::Format_RGB32);
        picture.fill(QColor(200, 30, 30));
        picture.setDotsPerMeterX(2835);
        picture.setDotsPerMeterY(2835);
        const QString image = dir.filePath(QStringLiteral("picture.png"));
        QVERIFY(picture.save(image));

        QProcessEnvironment variables;
        variables.insert(QString::fromLatin1(s_childVar), QStringLiteral("1"));
        variables.insert(QString::fromLatin1(s_saveAsVar), target);
        variables.insert(QString::fromLatin1(s_imageVar), image);
        const VyChildRun run = vyRunChild(dir, variables, {source}, 120000);
        const QByteArray log = run.log();
        QVERIFY2(run.finished && run.succeeded, log.constData());
        QVERIFY2(run.lines.contains(QStringLiteral("drawn")), log.constData());
        QVERIFY2(run.lines.contains(QStringLiteral("saved")), log.constData());

        QByteArray checked;
        QVERIFY2(qpdfCheckClean(target, &checked), checked.constData());

        FPDF_InitLibrary();
        FPDF_DOCUMENT saved = FPDF_LoadDocument(QFile::encodeName(target).constData(), nullptr);
        QVERIFY(saved);
        QMap<int, int> kinds;
        QList<QRectF> areas;
        QRectF noteArea, linkArea;
        for (int i = 0; i < VyPDFPage_GetAnnotDictCount(saved, 0); ++i) {
            VYPDF_ANNOTDICT a = VyPDFPage_GetAnnotDict(saved, 0, i);
            const int subtype = VyPDFAnnotDict_GetSubtype(a);
            ++kinds[subtype];
            FS_RECTF r;
            if (subtype != FPDF_ANNOT_POPUP && subtype != FPDF_ANNOT_LINK && VyPDFAnnotDict_GetRect(a, &r))
                areas << QRectF(QPointF(r.left, r.bottom), QPointF(r.right, r.top)).normalized();
            if (subtype == FPDF_ANNOT_TEXT)
                noteArea = areas.last();
            if (subtype == FPDF_ANNOT_LINK && VyPDFAnnotDict_GetRect(a, &r))
                linkArea = QRectF(QPointF(r.left, r.bottom), QPointF(r.right, r.top)).normalized();
        }
        // The placed image: one image object of the page content, 40 x 20
        // points centred on the click.
        QList<QRectF> images;
        {
            FPDF_PAGE content = FPDF_LoadPage(saved, 0);
            QVERIFY(content);
            for (int i = 0; i < FPDFPage_CountObjects(content); ++i) {
                FPDF_PAGEOBJECT object = FPDFPage_GetObject(content, i);
                float l = 0, b = 0, r = 0, t = 0;
                if (FPDFPageObj_GetType(object) == FPDF_PAGEOBJ_IMAGE && FPDFPageObj_GetBounds(object, &l, &b, &r, &t))
                    images << QRectF(QPointF(l, b), QPointF(r, t)).normalized();
            }
            FPDF_ClosePage(content);
        }
        QCOMPARE(images.size(), 1);
        QVERIFY2(qAbs(images.first().center().x() - 100) < 1.5 && qAbs(images.first().center().y() - 60) < 1.5
                         && qAbs(images.first().width() - 40) < 0.1 && qAbs(images.first().height() - 20) < 0.1,
                 qPrintable(QStringLiteral("%1 %2 %3 %4")
                                    .arg(images.first().left())
                                    .arg(images.first().top())
                                    .arg(images.first().width())
                                    .arg(images.first().height())));
        // Inside the picture, away from its edges.
        areas << images.first().adjusted(2, 2, -2, -2);
        // Our own rendering at 72 dpi.
        QImage ours(600, 600, QImage::Format_ARGB32);
        ours.fill(Qt::white);
        FPDF_PAGE loaded = FPDF_LoadPage(saved, 0);
        QVERIFY(loaded);
        FPDF_BITMAP bitmap = FPDFBitmap_CreateEx(600, 600, FPDFBitmap_BGRA, ours.bits(), ours.bytesPerLine());
        FPDF_RenderPageBitmap(bitmap, loaded, 0, 0, 600, 600, 0, FPDF_ANNOT);
        FPDFBitmap_Destroy(bitmap);
        FPDF_ClosePage(loaded);
        FPDF_CloseDocument(saved);
        FPDF_DestroyLibrary();
        QCOMPARE(kinds.value(FPDF_ANNOT_LINE), 2);
        for (int kind : {FPDF_ANNOT_SQUARE, FPDF_ANNOT_CIRCLE, FPDF_ANNOT_POLYGON, FPDF_ANNOT_POLYLINE, FPDF_ANNOT_TEXT,
                         FPDF_ANNOT_INK, FPDF_ANNOT_LINK, FPDF_ANNOT_POPUP})
            QVERIFY2(kinds.value(kind) == 1, qPrintable(QString::number(kind)));

        // Two other renderers draw every comment's appearance as we do.
        const QString pdftoppm = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
        const QString mutool = QStandardPaths::findExecutable(QStringLiteral("mutool"));
        if (pdftoppm.isEmpty() || mutool.isEmpty())
            QSKIP("pdftoppm or mutool is not installed");
        QProcess render;
        render.start(pdftoppm, {QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-png"),
                                QStringLiteral("-singlefile"), target, dir.filePath(QStringLiteral("poppler"))});
        QVERIFY(render.waitForFinished(60000) && render.exitCode() == 0);
        render.start(mutool, {QStringLiteral("draw"), QStringLiteral("-q"), QStringLiteral("-r"), QStringLiteral("72"),
                              QStringLiteral("-o"), dir.filePath(QStringLiteral("mupdf.png")), target});
        QVERIFY(render.waitForFinished(60000) && render.exitCode() == 0);
        QStringList problems;
        for (const QString &peerName : {QStringLiteral("poppler.png"), QStringLiteral("mupdf.png")}) {
            const QImage peer = QImage(dir.filePath(peerName)).convertToFormat(QImage::Format_ARGB32);
            QCOMPARE(peer.size(), QSize(600, 600));
            // The link shows no frame, as in our view: its border is written
            // as none rather than left to each reader's default.
            const QRect link = QRectF(linkArea.left(), 600 - linkArea.bottom(), linkArea.width(), linkArea.height())
                                       .toAlignedRect();
            if (linkArea.isEmpty() || inkShare(peer.copy(link)) > 0)
                problems << peerName + QStringLiteral(" draws a frame around the link");
            for (const QRectF &area : qAsConst(areas)) {
                const QRect pixels =
                        QRectF(area.left(), 600 - area.bottom(), area.width(), area.height()).toAlignedRect();
                const QString where = QStringLiteral("%1 at %2,%3").arg(peerName).arg(area.left()).arg(area.top());
                if (!(inkShare(peer.copy(pixels)) > 0.005))
                    problems << where + QStringLiteral(" is blank");
                // Poppler draws notes with its own icons, whatever their
                // appearance says.
                if (area == noteArea && peerName.startsWith(QLatin1String("poppler")))
                    continue;
                const double differing = differingShare(peer.copy(pixels), ours.copy(pixels));
                if (!(differing < 0.02))
                    problems << where + QStringLiteral(" differs in %1").arg(differing);
            }
        }
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral("; "))));
    }

    // A selected rectangle without fill moves when dragged from anywhere
    // inside its frame; unselected, only its outline is hit.
    void unfilledShapeMovesFromInsideItsFrame();

    // Each measure tool shows and publishes its results after two clicks,
    // keeps them while the pointer moves on, and measures anew by a click
    // and drag.
    void measureToolsKeepTheirResults_data();
    void measureToolsKeepTheirResults();
};

void TestEndToEndDrawing::unfilledShapeMovesFromInsideItsFrame()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString source = dir.filePath(QStringLiteral("blank.pdf"));
    const QString target = dir.filePath(QStringLiteral("moved.pdf"));
    QVERIFY(writeBlankPage(source));

    QProcessEnvironment variables;
    variables.insert(QString::fromLatin1(s_childVar), QStringLiteral("1"));
    variables.insert(QString::fromLatin1(s_saveAsVar), target);
    variables.insert(QString::fromLatin1(s_moveVar), QStringLiteral("1"));
    const VyChildRun run = vyRunChild(dir, variables, {source}, 120000);
    const QByteArray log = run.log();
    QVERIFY2(run.finished && run.succeeded, log.constData());
    QVERIFY2(run.lines.contains(QStringLiteral("before: none")), log.constData());
    QVERIFY2(run.lines.contains(QStringLiteral("inside unselected: none")), log.constData());
    QString outline, dragged;
    for (const QString &line : run.lines) {
        if (line.startsWith(QStringLiteral("outline: ")))
            outline = line.mid(9);
        if (line.startsWith(QStringLiteral("dragged inside: ")))
            dragged = line.mid(16);
    }
    QVERIFY2(outline != QStringLiteral("none") && !outline.isEmpty(), log.constData());
    QVERIFY2(dragged != QStringLiteral("none") && !dragged.isEmpty(), log.constData());
    QVERIFY2(run.lines.contains(QStringLiteral("saved")), log.constData());

    // Moved by (50, -50) with the drag, in the saved file too.
    const QStringList a = outline.split(QLatin1Char(' ')), b = dragged.split(QLatin1Char(' '));
    QCOMPARE(a.size(), 4);
    QCOMPARE(b.size(), 4);
    for (int i = 0; i < 4; ++i)
        QVERIFY2(qAbs(b[i].toDouble() - a[i].toDouble() - (i % 2 == 0 ? 50 : -50)) < 1.5, log.constData());
    FPDF_InitLibrary();
    FPDF_DOCUMENT saved = FPDF_LoadDocument(QFile::encodeName(target).constData(), nullptr);
    QVERIFY(saved);
    QRectF square;
    for (int i = 0; i < VyPDFPage_GetAnnotDictCount(saved, 0); ++i) {
        VYPDF_ANNOTDICT annotation = VyPDFPage_GetAnnotDict(saved, 0, i);
        FS_RECTF r;
        if (VyPDFAnnotDict_GetSubtype(annotation) == FPDF_ANNOT_SQUARE && VyPDFAnnotDict_GetRect(annotation, &r))
            square = QRectF(QPointF(r.left, r.bottom), QPointF(r.right, r.top)).normalized();
    }
    FPDF_CloseDocument(saved);
    FPDF_DestroyLibrary();
    QVERIFY2(qAbs(square.center().x() - 250) < 1.5 && qAbs(square.center().y() - 250) < 1.5,
             qPrintable(QStringLiteral("%1 %2").arg(square.center().x()).arg(square.center().y())));
}

void TestEndToEndDrawing::measureToolsKeepTheirResults_data()
{
    QTest::addColumn<int>("tool");
    QTest::newRow("distance") << int(VyToolId::MeasureDistance);
    QTest::newRow("angles") << int(VyToolId::MeasureAngles);
    QTest::newRow("area") << int(VyToolId::MeasureArea);
}

void TestEndToEndDrawing::measureToolsKeepTheirResults()
{
    QFETCH(int, tool);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString source = dir.filePath(QStringLiteral("blank.pdf"));
    QVERIFY(writeBlankPage(source));

    QProcessEnvironment variables;
    variables.insert(QString::fromLatin1(s_childVar), QStringLiteral("1"));
    variables.insert(QString::fromLatin1(s_measureVar), QString::number(tool));
    const VyChildRun run = vyRunChild(dir, variables, {source}, 120000);
    const QByteArray log = run.log();
    QVERIFY2(run.finished && run.succeeded, log.constData());
    // Length, width, height, area (cm, cm²) of each stage; shown or not.
    auto stage = [&run](const QString &p_stage, QList<double> *p_values) {
        p_values->clear();
        for (const QString &l : run.lines) {
            if (!l.startsWith(p_stage + QStringLiteral(": ")))
                continue;
            const QStringList parts = l.mid(p_stage.size() + 2).split(QLatin1Char(' '));
            for (int i = 0; i < 4 && i < parts.size(); ++i)
                *p_values << parts.at(i).toDouble();
            return parts.value(4) == QLatin1String("shown");
        }
        return false;
    };
    // 216 x 144 points (7,62 x 5,08 cm) by two clicks; 72 x 72 points by the
    // drag. Pointer positions are whole pixels: a tolerance of 0,1 cm.
    const QList<double> clicked = {9.158, 7.62, 5.08, 38.7096}, dragged = {3.592, 2.54, 2.54, 6.4516};
    const QList<QPair<QString, QList<double>>> expected = {{QStringLiteral("clicked"), clicked},
                                                           {QStringLiteral("moved"), clicked},
                                                           {QStringLiteral("dragged"), dragged},
                                                           {QStringLiteral("clicked again"), dragged}};
    for (const auto &e : expected) {
        QList<double> values;
        const bool shown = stage(e.first, &values);
        QVERIFY2(values.size() == 4, qPrintable(e.first + "\n" + log));
        for (int i = 0; i < 4; ++i)
            QVERIFY2(qAbs(values[i] - e.second[i]) < (i == 3 ? 0.6 : 0.1), qPrintable(e.first + "\n" + log));
        // The new measurement shows nothing before it spans something.
        QVERIFY2(shown == (e.first != QStringLiteral("clicked again")), qPrintable(e.first + "\n" + log));
    }
}

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsSet(s_childVar))
        return childMain(argc, argv);
    QCoreApplication app(argc, argv);
    TestEndToEndDrawing test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_e2e_drawing.moc"
