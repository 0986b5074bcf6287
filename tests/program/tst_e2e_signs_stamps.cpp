// End to end: the program opens a blank PDF; the user designs a stamp of
// his own with a text in the stamp template editor that the Stamp button's
// "New" opens, places it and then "Approved" from the Stamp button by clicks
// on the page, opens the sign editor with
// the Sign button's "New", draws a sign and adds it, picks it from the Sign
// button (placed centred on the page), and saves. The saved file passes
// qpdf --check, holds the marked stamps and the marked sign, mutool reads
// both stamps' texts, and mutool and
// pdftoppm draw the stamp where we do. A second run reopens the saved file
// and, under the Hand (Editor), turns the stamp with Shift by its rotate
// grip, drags the stamp and the sign, and saves again: the stamp turned in
// a step of 22.5 degrees, both moved.
//
// As in the other end-to-end tests the test program doubles as the program
// (VY_E2E_CHILD): the child runs the program's own entry with a scripted
// user.

#include "VyE2EChild.h"
#include "VyE2EMenu.h"
#include "VyE2ESaveAs.h"

#include "VyCustomTitlebarWindow.h"
#include "VyCommandId.h"
#include "VyMainWidget.h"
#include "VyPDFDocument.h"
#include "VyPDFDocumentSingleView.h"
#include "VyPDFDocumentView.h"
#include "VyPDFDocumentViewInteraction.h"
#include "VyPDFInteractionManager.h"
#include "VyPDFSignTemplateEditor.h"
#include "VyPDFStampTemplateEditor.h"
#include "VyPDFToolManager.h"
#include "VyPeerProgram.h"
#include "VyTemplateMenuItems.h"
#include "VyTestModalAnswers.h"
#include "VyTestPdfWriter.h"
#include "startup/VyMain.h"

#include "fpdf_pageobj.h"
#include "fpdfview.h"
#include "vypdf_annot.h"
#include "vypdf_content.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QTest>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>

namespace {

const char s_childVar[] = "VY_E2E_CHILD";
const char s_saveAsVar[] = "VY_E2E_SAVE_AS";
const char s_moveVar[] = "VY_E2E_MOVE";
int s_saveDialogs = 0;

void send(QWidget *p_view, QEvent::Type p_type, const QPoint &p_pos, Qt::MouseButtons p_buttons,
          Qt::KeyboardModifiers p_modifiers = Qt::NoModifier)
{
    const Qt::MouseButton button = p_type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(p_type, p_pos, button, p_buttons, p_modifiers);
    QApplication::sendEvent(p_view, &e);
}

// The row button of a template in a template menu, once the menu is built.
QToolButton *templateRow(QMenu *p_menu, const QString &p_name)
{
    emit p_menu->aboutToShow();
    for (QToolButton *button : p_menu->findChildren<QToolButton *>())
        if (VyTemplateMenuPanel::templateName(button) == p_name)
            return button;
    return nullptr;
}

// The "New" entry of a template menu, once the menu is built.
QAction *newAction(QMenu *p_menu)
{
    emit p_menu->aboutToShow();
    for (QToolBar *bar : p_menu->findChildren<QToolBar *>())
        for (QAction *action : bar->actions())
            if (action->text() == QLatin1String("New"))
                return action;
    return nullptr;
}

class SignsStampsDriver : public VyE2EDriver
{
public:
    SignsStampsDriver(QWidget *p_window, const QString &p_source) : VyE2EDriver(p_window, 60000), m_source(p_source) { }

private:
    enum { WaitForDocument, WaitForWindow, Acting, Designing, Designed, Saving };

    static QPoint at(VyPDFDocumentSingleView *p_single, double p_x, double p_y)
    {
        int page = 0;
        return p_single->mapPoint(QPointF(p_x, p_y), PdfUserSpace, WidgetPx, &page).toPoint();
    }

    static void click(VyPDFDocumentSingleView *p_single, const QPoint &p_at)
    {
        send(p_single, QEvent::MouseMove, p_at, Qt::NoButton);
        send(p_single, QEvent::MouseButtonPress, p_at, Qt::LeftButton);
        send(p_single, QEvent::MouseButtonRelease, p_at, Qt::NoButton);
    }

    static void drag(VyPDFDocumentSingleView *p_single, const QPoint &p_from, const QPoint &p_to,
                     Qt::KeyboardModifiers p_modifiers = Qt::NoModifier)
    {
        send(p_single, QEvent::MouseMove, p_from, Qt::NoButton, p_modifiers);
        send(p_single, QEvent::MouseButtonPress, p_from, Qt::LeftButton, p_modifiers);
        const QPoint d = p_to - p_from;
        const int steps = qMax(qAbs(d.x()), qAbs(d.y()));
        for (int i = 1; i <= steps; ++i)
            send(p_single, QEvent::MouseMove, p_from + d * i / steps, Qt::LeftButton, p_modifiers);
        send(p_single, QEvent::MouseButtonRelease, p_to, Qt::NoButton, p_modifiers);
    }

    // A stamp designed in the editor that the Stamp button's "New" opens: a
    // name and a text, then "Add", answering Yes to closing the window. A
    // timer of its own drives the editor while "New" waits for it.
    bool designStamp(VyMainWidget *p_main)
    {
        auto *stamp = p_main->ribbonCategory("comment", "stamp")->findChild<VyStampCustomRibbonToolButton *>();
        QAction *add = stamp ? newAction(stamp->menu()) : nullptr;
        if (!add || !add->isEnabled()) {
            vyChildReport(QStringLiteral("no stamp New entry"));
            finish(3);
            return false;
        }
        bool filled = false;
        int ticks = 0;
        QTimer designer;
        QObject::connect(&designer, &QTimer::timeout, [this, &filled, &ticks, &designer]() {
            if (++ticks > 3000) {
                vyChildReport(QStringLiteral("no stamp editor"));
                designer.stop();
                finish(2);
                return;
            }
            if (VyMessageBox *box = vyOpenMessageBox()) {
                if (QPushButton *yes = box->button(VyMessageBox::Yes))
                    yes->click();
                return;
            }
            VyPDFStampTemplateEditor *editor = vyOpenWindowContent<VyPDFStampTemplateEditor>();
            if (!editor || filled)
                return;
            filled = true;
            editor->nameLineEdit()->setText(QStringLiteral("Inspected"));
            editor->textComboBox()->setEditText(QStringLiteral("Inspected"));
            editor->addTextButton()->click();
            // From a turn of its own: its question is answered by a later
            // turn of this timer, which would wait while this one ran.
            QTimer::singleShot(0, editor, [editor]() { editor->addTemplateButton()->click(); });
        });
        designer.start(10);
        add->trigger();
        designer.stop();
        vyChildReport(QStringLiteral("stamp editor closed"));
        return filled;
    }

    bool placeStamp(VyMainWidget *p_main, VyPDFDocumentView *p_view, VyPDFDocumentSingleView *s, const QString &p_name,
                    const QPoint &p_at)
    {
        auto *stamp = p_main->ribbonCategory("comment", "stamp")->findChild<VyStampCustomRibbonToolButton *>();
        QToolButton *row = stamp ? templateRow(stamp->menu(), p_name) : nullptr;
        if (!row) {
            vyChildReport(QStringLiteral("no stamp row ") + p_name);
            finish(3);
            return false;
        }
        row->click();
        vyChildReport(QStringLiteral("stamp tool %1").arg(vyToolManager(p_view)->activeToolId()));
        send(s, QEvent::MouseMove, p_at, Qt::NoButton);
        click(s, p_at);
        return true;
    }

    void place(VyMainWidget *p_main, VyPDFDocumentView *p_view, VyPDFDocumentSingleView *s)
    {
        if (!designStamp(p_main) || !placeStamp(p_main, p_view, s, QStringLiteral("Inspected"), at(s, 300, 150))
            || !placeStamp(p_main, p_view, s, QStringLiteral("Approved"), at(s, 300, 450)))
            return;
        // A freehand sign designed in the editor that the Sign button's
        // "New" opens (the steps of Designing run inside its modal wait),
        // then placed from the button's menu.
        auto *signs = p_main->ribbonCategory("edit", "sign")->findChild<VySignCustomRibbonToolButton *>();
        QAction *add = signs ? newAction(signs->menu()) : nullptr;
        if (!add || !add->isEnabled()) {
            vyChildReport(QStringLiteral("no New entry"));
            finish(3);
            return;
        }
        // The steps' own timer does not fire again while this step waits,
        // so the editor is driven by one of its own.
        m_stage = Designing;
        QTimer designer;
        int ticks = 0;
        QObject::connect(&designer, &QTimer::timeout, [this, &ticks]() {
            if (m_stage == Designing && ++ticks > 3000) {
                vyChildReport(QStringLiteral("no sign editor"));
                finish(2);
            } else if (m_stage == Designing) {
                design();
            }
        });
        designer.start(10);
        add->trigger();
        designer.stop();
        if (m_stage != Designed)
            return;
        m_stage = Acting;
        QToolButton *row = templateRow(signs->menu(), QStringLiteral("Sign1"));
        if (!row) {
            vyChildReport(QStringLiteral("no sign row"));
            finish(3);
            return;
        }
        row->click();
        vyChildReport(QStringLiteral("placed, tool %1").arg(vyToolManager(p_view)->activeToolId()));
    }

    // In the open sign editor: a zigzag of strokes drawn with the mouse
    // across the 210 x 100 canvas, its bounds centred on it, then "Add".
    void design()
    {
        VyPDFSignTemplateEditor *editor = nullptr;
        for (QWidget *top : QApplication::topLevelWidgets()) {
            auto *window = qobject_cast<VyCustomTitlebarWindow *>(top);
            if (window && window->isVisible())
                if (auto *content = qobject_cast<VyPDFSignTemplateEditor *>(window->centralWidget()))
                    editor = content;
        }
        if (!editor || !editor->view()->viewport()->isVisible() || editor->minimumSize() != QSize(0, 0))
            return;
        vyChildReport(QStringLiteral("editor %1").arg(editor->window()->windowTitle()));
        QWidget *canvas = editor->view()->viewport();
        const double scale = editor->scene()->scale();
        auto point = [&](double p_x, double p_y) { return editor->view()->mapFromScene(QPointF(p_x, p_y) * scale); };
        const QList<QPoint> zigzag = {point(20, 80), point(60, 20), point(105, 80), point(150, 20), point(190, 80)};
        send(canvas, QEvent::MouseMove, zigzag.first(), Qt::NoButton);
        send(canvas, QEvent::MouseButtonPress, zigzag.first(), Qt::LeftButton);
        for (int i = 1; i < zigzag.size(); ++i) {
            const QPoint from = zigzag.at(i - 1), d = zigzag.at(i) - from;
            const int steps = qMax(qAbs(d.x()), qAbs(d.y()));
            for (int j = 1; j <= steps; ++j)
                send(canvas, QEvent::MouseMove, from + d * j / steps, Qt::LeftButton);
        }
        send(canvas, QEvent::MouseButtonRelease, zigzag.last(), Qt::NoButton);
        const QList<QList<QPointF>> strokes = editor->scene()->strokes();
        vyChildReport(QStringLiteral("drawn %1 stroke").arg(strokes.size()));
        m_stage = Designed;
        editor->addButton()->click();
    }

    void move(VyPDFDocumentView *p_view, VyPDFDocumentSingleView *s)
    {
        vyToolManager(p_view)->setActiveTool(VyToolId::HandEdit);
        VyPDFInteractionManager *manager = vyInteractionManager(p_view);
        // The stamp turned by its rotate grip with Shift held: to the upper
        // right of its centre, in a step of 22.5 degrees.
        click(s, at(s, 300, 450));
        if (!manager->primary() || manager->primary()->handles().size() != 11) {
            vyChildReport(QStringLiteral("no stamp selected"));
            finish(3);
            return;
        }
        const QPointF grip = manager->primary()->handles()[8].position;
        drag(s, at(s, grip.x(), grip.y()), at(s, 300 + 80, 450 + 60), Qt::ShiftModifier);
        vyChildReport(QStringLiteral("turned"));
        manager->clearSelection();
        for (const auto &from : {QPointF(300, 450), QPointF(300, 300)}) {
            click(s, at(s, from.x(), from.y()));
            const QString kind = manager->primary() ? manager->primary()->metaObject()->className() : "none";
            drag(s, at(s, from.x(), from.y()), at(s, from.x() + 100, from.y() - 50));
            vyChildReport(QStringLiteral("moved %1").arg(kind));
            manager->clearSelection();
        }
    }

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
        case Acting:
            if (qEnvironmentVariableIsSet(s_moveVar))
                move(view, single);
            else
                place(mainWidget, view, single);
            if (m_stage == Acting)
                m_stage = Saving;
            return;
        case Designing:
        case Designed:
            return;
        default:
            if (!vyE2ESaveStep(&m_save, m_window, mainWidget, view ? view->pdfDocument() : nullptr, s_saveDialogs))
                return;
            m_stage = -1;
            finish(0);
        }
    }

    const QString m_source;
    VyE2ESaveAsPdf m_save;
};

int childMain(int p_argc, char **p_argv)
{
    vyE2EAnswerSavePrompts(qEnvironmentVariable(s_saveAsVar), &s_saveDialogs);
    return vyE2ERunProgram<SignsStampsDriver>(p_argc, p_argv);
}

struct Placed
{
    QRectF stamp; // the Stamp annotation's Rect
    QString mark; // the start of its appearance
    QRectF sign; // the bounds of the objects marked as a sign
};

Placed readPlaced(const QString &p_path)
{
    Placed placed;
    FPDF_DOCUMENT document = FPDF_LoadDocument(QFile::encodeName(p_path).constData(), nullptr);
    if (!document)
        return placed;
    for (int i = 0; i < VyPDFPage_GetAnnotDictCount(document, 0); ++i) {
        VYPDF_ANNOTDICT a = VyPDFPage_GetAnnotDict(document, 0, i);
        FS_RECTF r;
        if (VyPDFAnnotDict_GetSubtype(a) != FPDF_ANNOT_STAMP || !VyPDFAnnotDict_GetRect(a, &r))
            continue;
        placed.stamp = QRectF(QPointF(r.left, r.bottom), QPointF(r.right, r.top)).normalized();
        QByteArray text(4096, '\0');
        const unsigned long length = VyPDFAnnotDict_GetAP(a, 0, text.data(), text.size());
        placed.mark = QString::fromUtf16(reinterpret_cast<const char16_t *>(text.constData()),
                                         int(qMin<unsigned long>(length, text.size()) / 2))
                              .left(100);
    }
    FPDF_PAGE page = FPDF_LoadPage(document, 0);
    for (int i = 0; page && i < FPDFPage_CountObjects(page); ++i) {
        FPDF_PAGEOBJECT object = FPDFPage_GetObject(page, i);
        float l = 0, b = 0, r = 0, t = 0;
        if (VyPDFPageObj_GetMarkByName(object, "XXVYPDF_Sign") && FPDFPageObj_GetBounds(object, &l, &b, &r, &t))
            placed.sign |= QRectF(QPointF(l, b), QPointF(r, t)).normalized();
    }
    if (page)
        FPDF_ClosePage(page);
    FPDF_CloseDocument(document);
    return placed;
}

} // namespace

class TestEndToEndSignsStamps : public QObject
{
    Q_OBJECT

private slots:
    void placeSaveReopenMove()
    {
        for (const char *tool : {"qpdf", "mutool", "pdftoppm"})
            QVERIFY2(!QStandardPaths::findExecutable(tool).isEmpty(), tool);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString source = dir.filePath("blank.pdf");
        const QString placedPath = dir.filePath("placed.pdf");
        const QString movedPath = dir.filePath("moved.pdf");
        VyTestPdfWriter pdf;
        VyTestPdfPage page;
        page.mediaBox = QRectF(0, 0, 600, 600);
        pdf.addPage(page);
        QVERIFY(pdf.write(source));

        QProcessEnvironment variables;
        variables.insert(QString::fromLatin1(s_childVar), "1");
        variables.insert(QString::fromLatin1(s_saveAsVar), placedPath);
        VyChildRun run = vyRunChild(dir, variables, {source}, 120000);
        QVERIFY2(run.finished && run.succeeded, run.log().constData());
        QVERIFY2(run.lines.contains("stamp editor closed"), run.log().constData());
        QVERIFY2(run.lines.contains("stamp tool 30"), run.log().constData());
        QVERIFY2(run.lines.contains("editor Create Sign Template"), run.log().constData());
        QVERIFY2(run.lines.contains("drawn 1 stroke"), run.log().constData());
        QVERIFY2(run.lines.contains("placed, tool 1"), run.log().constData());
        QByteArray report;
        QVERIFY2(qpdfCheckClean(placedPath, &report), report.constData());

        FPDF_InitLibrary();
        const Placed placed = readPlaced(placedPath);
        QVERIFY2(placed.mark.startsWith("/DOZODER_OzudiZoru <</Width 150 /Height 50>> DP q 0.984808 0.173648"),
                 qPrintable(placed.mark));
        QVERIFY(QLineF(placed.stamp.center(), QPointF(300, 450)).length() < 2);
        QVERIFY2(QLineF(placed.sign.center(), QPointF(300, 300)).length() < 3,
                 qPrintable(QString("%1 %2").arg(placed.sign.center().x()).arg(placed.sign.center().y())));
        const QString words =
                QString::fromUtf8(runPeer("mutool", {"draw", "-q", "-F", "txt", "-o", "-", placedPath}).output);
        QVERIFY2(words.contains("Approved") && words.contains("Inspected"), qPrintable(words));
        // Both peers put ink inside the stamp's box and none around it.
        const QString mutoolPng = dir.filePath("mutool.png"), popplerBase = dir.filePath("poppler");
        runPeer("mutool", {"draw", "-q", "-r", "72", "-o", mutoolPng, placedPath, "1"});
        runPeer("pdftoppm", {"-r", "72", "-png", "-singlefile", placedPath, popplerBase});
        for (const QString &png : {mutoolPng, popplerBase + ".png"}) {
            const QImage image(png);
            QCOMPARE(image.size(), QSize(600, 600));
            const QPoint centre(300, 600 - 450);
            QVERIFY2(qGray(image.pixel(centre + QPoint(-50, 0))) < 240, qPrintable(png));
            QCOMPARE(qGray(image.pixel(centre + QPoint(0, -80))), 255);
        }

        variables.insert(QString::fromLatin1(s_saveAsVar), movedPath);
        variables.insert(QString::fromLatin1(s_moveVar), "1");
        run = vyRunChild(dir, variables, {placedPath}, 120000);
        QVERIFY2(run.finished && run.succeeded, run.log().constData());
        QVERIFY2(run.lines.contains("moved VyPDFCommentStampInteractable"), run.log().constData());
        QVERIFY2(run.lines.contains("moved VyPDFSignInteractable"), run.log().constData());
        QVERIFY2(qpdfCheckClean(movedPath, &report), report.constData());
        const Placed moved = readPlaced(movedPath);
        QVERIFY2(QLineF(moved.stamp.center(), placed.stamp.center() + QPointF(100, -50)).length() < 3,
                 qPrintable(QString("%1 %2").arg(moved.stamp.center().x()).arg(moved.stamp.center().y())));
        QVERIFY2(QLineF(moved.sign.center(), placed.sign.center() + QPointF(100, -50)).length() < 3,
                 qPrintable(QString("%1 %2").arg(moved.sign.center().x()).arg(moved.sign.center().y())));
        // Turned to the pointer at atan2(60, 80) = 36.9 degrees about the
        // centre, snapped to 45, less the grip's quarter turn: −45 degrees.
        QVERIFY2(moved.mark.startsWith("/DOZODER_OzudiZoru <</Width 150 /Height 50>> DP q 0.707107 -0.707107 0.707107 "
                                       "0.707107 "),
                 qPrintable(moved.mark));
        FPDF_DestroyLibrary();
    }
};

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsSet(s_childVar))
        return childMain(argc, argv);
    QCoreApplication app(argc, argv);
    TestEndToEndSignsStamps test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_e2e_signs_stamps.moc"
