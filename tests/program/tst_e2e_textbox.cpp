// End to end: the program opens an empty page; in the "Edit" tab the user
// picks the text box tool, drags a box, types, makes the last word bold
// and red and the whole text 18 pt from the ribbon's text format item,
// clicks away and back, undoes the colour with Ctrl+Z and brings it back
// with Ctrl+Y, clicks away and saves through the main menu ("Save as",
// "PDF"). The saved file holds the text as real text (the engine's text
// page and pdftotext extract it) and passes qpdf --check. A second start of
// the program opens the saved file: a click on the box selects it with its
// text and formats (bold, red, 18 pt) for editing.

// A second run adds a header, a footer and page numbers with the ribbon's
// buttons on a three-page file, saves, removes the header through its box's context menu
// ("Remove text area") and saves again: the first file has both texts on
// every page with the page's number, the second only the footer; both pass qpdf --check.

#include "VyE2EChild.h"
#include "VyE2ESaveAs.h"

#include "../interaction/VyInteractionTestUtil.h"

#include "VyMainMenu.h"
#include "VyMainWidget.h"
#include "VyPDFDocument.h"
#include "VyPDFDocumentSingleView.h"
#include "VyPDFDocumentView.h"
#include "VyPDFDocumentViewInteraction.h"
#include "VyPDFBaseTextEditInteractable.h"
#include "VyPDFInteractionManager.h"
#include "VyPDFTextEditInteractable.h"
#include "VyPDFTextEditor.h"
#include "VyPDFToolManager.h"
#include "VyPeerProgram.h"
#include "VyRibbonMainMenu.h"
#include "VyRibbonMenu.h"
#include "VyTestPdfWriter.h"
#include "VyTextCursor.h"
#include "VyTextDocument.h"
#include "VyTextFormatItems.h"
#include "VyUserPrompts.h"
#include "VyColorPickItems.h"
#include "VyCommandAction.h"
#include "VyCommandId.h"
#include "VyCustomTitlebarWindow.h"
#include "VyMenu.h"
#include "VyStateBasedUndoRedoHistory.h"
#include "startup/VyMain.h"

#include "fpdf_text.h"
#include "fpdfview.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QMenu>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

const char s_childVar[] = "VY_E2E_CHILD";
const char s_saveAsVar[] = "VY_E2E_SAVE_AS";
const char s_reopenVar[] = "VY_E2E_REOPEN";
const char s_headersVar[] = "VY_E2E_HEADERS";
const char s_secondSaveVar[] = "VY_E2E_SECOND_SAVE";
const char s_header[] = "Quillmark header";
const char s_footer[] = "Quillmark footer";
const char s_typed[] = "Hello Quillmark";
const QPointF s_boxFrom(40, 300), s_boxTo(330, 200);
int s_saveDialogs = 0;

VyPDFTextEditInteractable *primaryBox(VyPDFDocumentView *p_view)
{
    VyPDFInteractionManager *manager = vyInteractionManager(p_view);
    return manager ? qobject_cast<VyPDFTextEditInteractable *>(manager->primary().data()) : nullptr;
}

// "text <plain>", then the style and size of the first and the last
// character ("first regular 18", "last bold 18").
void reportBox(VyPDFTextEditor *p_editor)
{
    VyTextDocument *document = p_editor->document();
    const QString text = document->toPlainText();
    vyChildReport(QStringLiteral("text ") + text);
    for (int at : {1, int(text.size())}) {
        p_editor->cursor()->setPosition(at, false);
        const VyTextCharFormat format = p_editor->currentCharFormat();
        vyChildReport(QStringLiteral("%1 %2 %3")
                              .arg(at == 1 ? "first" : "last", format.hasFlag(0) ? "bold" : "regular")
                              .arg(format.size()));
    }
}

// "last colour <name>": the colour of the last character.
void reportLastColor(VyPDFTextEditor *p_editor)
{
    p_editor->cursor()->setPosition(p_editor->document()->toPlainText().size(), false);
    vyChildReport(QStringLiteral("last colour ") + p_editor->currentCharFormat().color().name());
}

// The reddest colour of the text colour button's menu, clicked.
bool pickRed(QWidget *p_formatItem)
{
    for (auto *button : p_formatItem->findChildren<VyColorPickMenuCustomRibbonToolButton *>()) {
        if (!button->commandAction() || button->commandAction()->commandId() != VyCommandId::EditTextColor)
            continue;
        QPushButton *reddest = nullptr;
        int best = -1000;
        for (QPushButton *swatch : button->menu()->findChildren<QPushButton *>()) {
            const QColor color = swatch->property("color").value<QColor>();
            const int redness = color.red() - color.green() - color.blue();
            if (color.isValid() && redness > best) {
                best = redness;
                reddest = swatch;
            }
        }
        if (reddest)
            reddest->click();
        return reddest != nullptr;
    }
    return false;
}

class ChildDriver : public VyE2EDriver
{
public:
    ChildDriver(QWidget *p_window, const QString &p_source, bool p_reopen)
        : VyE2EDriver(p_window, 90000), m_source(p_source), m_reopen(p_reopen)
    { }

private:
    enum Stage {
        WaitForDocument,
        PickTool,
        Draw,
        WaitForBox,
        Type,
        Bold,
        Size,
        Red,
        ClickAway,
        Back,
        Undo,
        Save,
        Reselect,
        Done
    };

    // Clicks onto the box until it is open for editing; true once it is.
    static bool reopenBox(VyPDFDocumentSingleView *p_single, VyPDFTextEditInteractable *p_box)
    {
        if (!p_box) {
            vyClickOnPage(p_single, s_boxFrom + QPointF(15, -10));
            return false;
        }
        p_single->repaint();
        return p_box->editor() != nullptr;
    }

    // True once the editor's history has a step more than when the stage
    // began (format changes get their step when their burst ends).
    bool stepRecorded(VyPDFTextEditInteractable *p_box)
    {
        const int steps = p_box && p_box->editor() ? p_box->editor()->history()->stepCount() : -1;
        if (m_steps < 0)
            m_steps = steps;
        if (steps <= m_steps)
            return false;
        m_steps = -1;
        return true;
    }

    void step() override
    {
        VyMainWidget *mainWidget = vyE2EReadyMainWidget(m_window);
        if (!mainWidget)
            return;
        auto *view = qobject_cast<VyPDFDocumentView *>(mainWidget->currentDocumentView());
        VyPDFDocumentSingleView *single = view ? view->currentSingleView() : nullptr;
        VyPDFToolManager *tools = vyToolManager(view);
        QWidget *category = mainWidget->ribbonCategory(QStringLiteral("edit"), QStringLiteral("textformat"));
        auto *format = category ? category->findChild<VyEditTextFormatCustomRibbonItem *>() : nullptr;
        VyPDFTextEditInteractable *box = view ? primaryBox(view) : nullptr;
        // The stages that use the buttons of the ribbon's edit tab wait for it.
        const bool usesTab =
                m_stage == PickTool || m_stage == Bold || m_stage == Size || m_stage == Red || m_stage == Reselect;
        if (usesTab && !vyE2EShowTab(mainWidget, QStringLiteral("edit")))
            return;
        switch (m_stage) {
        case WaitForDocument:
            if (!mainWidget->isFileOpen(m_source, nullptr) || !single || !tools || !format)
                return;
            m_window->activateWindow();
            mainWidget->ribbon()->clickTabButton(QStringLiteral("edit"));
            m_stage = m_reopen ? Reselect : PickTool;
            return;
        case PickTool: {
            VyRibbonTab *tab = mainWidget->ribbon()->currentTab();
            QToolButton *button = tab ? buttonOfCommand(tab, VyCommandId::ActivateTool + VyToolId::TextBox) : nullptr;
            if (!button)
                return;
            QTest::mouseClick(button, Qt::LeftButton);
            if (tools->activeToolId() == VyToolId::TextBox)
                m_stage = Draw;
            return;
        }
        case Draw:
            vyDragOnPage(single, s_boxFrom, s_boxTo);
            m_stage = WaitForBox;
            return;
        case WaitForBox:
            single->repaint();
            if (!box || !box->editor() || tools->activeToolId() != VyToolId::HandEdit)
                return;
            vyChildReport(QStringLiteral("box drawn"));
            m_stage = Type;
            return;
        case Type:
            single->setFocus();
            QTest::keyClicks(single, QString::fromLatin1(s_typed));
            // The last word selected for the bold button.
            QTest::keyClick(single, Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier);
            m_stage = Bold;
            return;
        case Bold: {
            QToolButton *bold = buttonOfCommand(format, VyCommandId::EditTextStyle);
            if (!bold || !bold->isEnabled())
                return;
            QTest::mouseClick(bold, Qt::LeftButton);
            QTest::keyClick(single, Qt::Key_A, Qt::ControlModifier);
            m_stage = Size;
            return;
        }
        case Size: {
            QComboBox *size = format->sizeCombo();
            if (!size->isEnabled())
                return;
            m_steps = box->editor()->history()->stepCount();
            size->setCurrentIndex(size->findText(QStringLiteral("18")));
            reportBox(box->editor());
            m_stage = Red;
            return;
        }
        case Red:
            // The size's own step first, so that undo takes back only the colour.
            if (!m_picked) {
                if (!stepRecorded(box))
                    return;
                QTest::keyClick(single, Qt::Key_End);
                QTest::keyClick(single, Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier);
                m_picked = pickRed(format);
                return;
            }
            if (!stepRecorded(box))
                return;
            reportLastColor(box->editor());
            m_stage = ClickAway;
            return;
        case ClickAway:
            vyClickOnPage(single, QPointF(360, 20));
            if (box)
                return;
            vyChildReport(QStringLiteral("box let go"));
            m_stage = m_undone ? Save : Back;
            return;
        case Back:
            if (reopenBox(single, box))
                m_stage = Undo;
            return;
        case Undo:
            single->setFocus();
            QTest::keyClick(single, Qt::Key_Z, Qt::ControlModifier);
            reportLastColor(box->editor());
            reportBox(box->editor());
            // Redone, the colour is saved with the file.
            QTest::keyClick(single, Qt::Key_Y, Qt::ControlModifier);
            reportLastColor(box->editor());
            m_undone = true;
            m_stage = ClickAway;
            return;
        case Save:
            if (!vyE2ESaveStep(&m_save, m_window, mainWidget, view->pdfDocument(), s_saveDialogs))
                return;
            m_stage = Done;
            finish(0);
            return;
        case Reselect:
            // Boxes are picked under the editor hand.
            if (tools->activeToolId() != VyToolId::HandEdit) {
                VyRibbonTab *tab = mainWidget->ribbon()->currentTab();
                if (QToolButton *hand =
                            tab ? buttonOfCommand(tab, VyCommandId::ActivateTool + VyToolId::HandEdit) : nullptr)
                    QTest::mouseClick(hand, Qt::LeftButton);
                return;
            }
            if (!reopenBox(single, box))
                return;
            reportBox(box->editor());
            reportLastColor(box->editor());
            m_stage = Done;
            finish(0);
            return;
        case Done:
            return;
        }
    }

    const QString m_source;
    const bool m_reopen;
    int m_steps = -1;
    bool m_picked = false;
    bool m_undone = false;
    VyE2ESaveAsPdf m_save;
};

// Adds a header and a footer from the ribbon, saves, removes the header
// through its box's context menu and saves to the second file.
class HeaderDriver : public VyE2EDriver
{
public:
    HeaderDriver(QWidget *p_window, const QString &p_source) : VyE2EDriver(p_window, 90000), m_source(p_source) { }

private:
    enum Stage {
        WaitForDocument,
        AddHeader,
        AddFooter,
        AddNumbers,
        Type,
        LetGo,
        Save,
        OpenHeader,
        RemoveArea,
        WaitForRemoval,
        SaveAgain,
        Done
    };

    void step() override
    {
        VyMainWidget *mainWidget = vyE2EReadyMainWidget(m_window);
        if (!mainWidget)
            return;
        auto *view = qobject_cast<VyPDFDocumentView *>(mainWidget->currentDocumentView());
        VyPDFDocumentSingleView *single = view ? view->currentSingleView() : nullptr;
        VyPDFInteractionManager *manager = view ? vyInteractionManager(view) : nullptr;
        auto *box = manager ? qobject_cast<VyPDFBaseTextEditInteractable *>(manager->primary().data()) : nullptr;
        VyRibbonTab *tab = mainWidget->ribbon()->currentTab();
        // The header, footer and numbers buttons are on the edit tab.
        const bool usesTab =
                m_stage == AddHeader || m_stage == AddFooter || m_stage == AddNumbers || m_stage == OpenHeader;
        if (usesTab && (!box || !box->editor()) && !vyE2EShowTab(mainWidget, QStringLiteral("edit")))
            return;
        switch (m_stage) {
        case WaitForDocument:
            if (!mainWidget->isFileOpen(m_source, nullptr) || !single || !manager)
                return;
            m_window->activateWindow();
            mainWidget->ribbon()->clickTabButton(QStringLiteral("edit"));
            m_stage = AddHeader;
            return;
        case AddHeader:
        case AddFooter:
        case AddNumbers:
        case OpenHeader:
            if (!box || !box->editor()) {
                const int id = m_stage == AddFooter    ? VyCommandId::AddEditFooter
                               : m_stage == AddNumbers ? VyCommandId::AddEditPageNumbers
                                                       : VyCommandId::AddEditHeader;
                if (QToolButton *button = tab ? buttonOfCommand(tab, id) : nullptr)
                    QTest::mouseClick(button, Qt::LeftButton);
                single->repaint();
                return;
            }
            if (m_stage == OpenHeader) {
                // The click comes from a turn of its own: the menu runs its
                // own loop, in which the next steps run.
                m_stage = RemoveArea;
                const QPointF at = vyWidgetPointF(single, box->boundingRect().center());
                QTimer::singleShot(0, single, [single, at] {
                    vySendMouse(single, QEvent::MouseButtonPress, at, Qt::RightButton, Qt::RightButton);
                    vySendMouse(single, QEvent::MouseButtonRelease, at, Qt::RightButton, Qt::NoButton);
                });
                return;
            }
            if (m_stage == AddNumbers) {
                // The numbers keep the text they come with.
                vyChildReport(QStringLiteral("numbers ") + box->editor()->document()->toPlainText());
                m_next = Save;
                m_stage = LetGo;
                return;
            }
            m_typing = m_stage == AddHeader ? s_header : s_footer;
            m_next = m_stage == AddHeader ? AddFooter : AddNumbers;
            m_stage = Type;
            return;
        case Type:
            single->setFocus();
            QTest::keyClick(single, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(single, QString::fromLatin1(m_typing));
            vyChildReport(QStringLiteral("typed ") + box->editor()->document()->toPlainText());
            m_stage = LetGo;
            return;
        case LetGo:
            if (box) {
                vyClickOnPage(single, QPointF(200, 200));
                return;
            }
            m_stage = m_next;
            return;
        case Save:
        case SaveAgain:
            // The closed context menu may leave no window active.
            if (!QApplication::activeWindow())
                m_window->activateWindow();
            if (!m_save.step(m_window, mainWidget->ribbon()->mainButton(), mainWidget->mainMenu(), view->pdfDocument(),
                             s_saveDialogs))
                return;
            vyChildReport(m_stage == Save ? QStringLiteral("saved") : QStringLiteral("saved again"));
            if (m_stage == SaveAgain) {
                m_stage = Done;
                finish(0);
                return;
            }
            vyE2EAnswerSavePrompts(qEnvironmentVariable(s_secondSaveVar), &s_saveDialogs);
            m_save = VyE2ESaveAsPdf();
            m_stage = OpenHeader;
            return;
        case RemoveArea: {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!menu)
                return;
            for (QAction *action : menu->actions()) {
                if (action->text() == QStringLiteral("Remove text area")) {
                    action->trigger();
                    m_stage = WaitForRemoval;
                }
            }
            menu->close();
            return;
        }
        case WaitForRemoval:
            if (box)
                return;
            vyChildReport(QStringLiteral("header removed"));
            m_stage = SaveAgain;
            return;
        case Done:
            return;
        }
    }

    const QString m_source;
    const char *m_typing = "";
    Stage m_next = Done;
    VyE2ESaveAsPdf m_save;
};

int childMain(int p_argc, char **p_argv)
{
    const QString target = qEnvironmentVariable(s_saveAsVar);
    const QString source = p_argc > 1 ? QString::fromLocal8Bit(p_argv[p_argc - 1]) : QString();
    const bool reopen = qEnvironmentVariableIsSet(s_reopenVar);
    vyE2EAnswerSavePrompts(target, &s_saveDialogs);
    if (reopen) {
        // Closing after the look at the box keeps the file as it is.
        VyUserPrompts::functions().message = [](QWidget *, const QString &p_title, const QString &, int, int,
                                                const QSize &, bool, Qt::TextFormat) {
            vyChildReport(QStringLiteral("message ") + p_title);
            return int(VyMessageBox::No);
        };
    }
    const bool headers = qEnvironmentVariableIsSet(s_headersVar);
    VyMain program;
    QObject::connect(&program, &VyMain::sWindowShown, [source, reopen, headers](VyCustomTitlebarWindow *p_window) {
        if (headers)
            new HeaderDriver(p_window, source);
        else
            new ChildDriver(p_window, source, reopen);
    });
    return program.run(p_argc, p_argv);
}

// The page's text as the engine's text page extracts it.
QString engineText(const QString &p_path)
{
    FPDF_InitLibrary();
    QString text;
    if (FPDF_DOCUMENT document = FPDF_LoadDocument(QFile::encodeName(p_path).constData(), nullptr)) {
        if (FPDF_PAGE page = FPDF_LoadPage(document, 0)) {
            if (FPDF_TEXTPAGE textPage = FPDFText_LoadPage(page)) {
                const int count = FPDFText_CountChars(textPage);
                QVector<ushort> buffer(count + 1);
                FPDFText_GetText(textPage, 0, count, buffer.data());
                text = QString::fromUtf16(buffer.constData(), count);
                FPDFText_ClosePage(textPage);
            }
            FPDF_ClosePage(page);
        }
        FPDF_CloseDocument(document);
    }
    FPDF_DestroyLibrary();
    return text;
}

// A PDF of p_count empty 400 x 400 pt pages in the folder; its path, empty
// when it could not be written.
QString blankPages(const QTemporaryDir &p_dir, const QString &p_name, int p_count)
{
    VyTestPdfWriter pdf;
    VyTestPdfPage page;
    page.mediaBox = QRectF(0, 0, 400, 400);
    for (int i = 0; i < p_count; ++i)
        pdf.addPage(page);
    const QString path = p_dir.filePath(p_name);
    return p_dir.isValid() && pdf.write(path) ? path : QString();
}

} // namespace

class TestEndToEndTextBox : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        for (const char *program : {"qpdf", "pdftotext"})
            QVERIFY2(!QStandardPaths::findExecutable(QString::fromLatin1(program)).isEmpty(), program);
    }

    void drawTypeFormatSaveAndReopen()
    {
        QTemporaryDir dir;
        const QString source = blankPages(dir, QStringLiteral("blank.pdf"), 1);
        QVERIFY(!source.isEmpty());
        const QString target = dir.filePath(QStringLiteral("textbox.pdf"));

        QProcessEnvironment variables;
        variables.insert(QString::fromLatin1(s_childVar), QStringLiteral("1"));
        variables.insert(QString::fromLatin1(s_saveAsVar), target);
        const VyChildRun run = vyRunChild(dir, variables, {source}, 120000);
        const QByteArray log = run.log();
        QVERIFY2(run.finished && run.succeeded, log.constData());
        const QStringList expected {QStringLiteral("box drawn"),        QStringLiteral("text ") + s_typed,
                                    QStringLiteral("first regular 18"), QStringLiteral("last bold 18"),
                                    QStringLiteral("box let go"),       QStringLiteral("saved")};
        for (const QString &line : expected)
            QVERIFY2(run.lines.contains(line), qPrintable(line + "\n" + log));
        // Red, black again after the undo, which left size and bold, and red
        // after the redo.
        const QStringList colours = run.lines.filter(QStringLiteral("last colour "));
        QVERIFY2(colours.size() == 3, log.constData());
        const QString red = colours.at(0);
        QCOMPARE(QColor(red.mid(12)).red(), 255);
        QCOMPARE(QColor(red.mid(12)).green(), 0);
        QCOMPARE(colours.at(1), QStringLiteral("last colour #000000"));
        QCOMPARE(colours.at(2), red);
        QCOMPARE(run.lines.count(QStringLiteral("last bold 18")), 2);

        QByteArray report;
        QVERIFY2(qpdfCheckClean(target, &report), report.constData());
        const QString simplified = engineText(target).simplified();
        QVERIFY2(simplified.contains(QLatin1String(s_typed)), qPrintable(simplified));
        const VyPeerRun poppler = runPeer(QStringLiteral("pdftotext"), {target, QStringLiteral("-")});
        QCOMPARE(poppler.exitCode, 0);
        QVERIFY2(QString::fromUtf8(poppler.output).simplified().contains(QLatin1String(s_typed)),
                 poppler.output.constData());

        // Opened again, the box is selected with its text and formats.
        variables.insert(QString::fromLatin1(s_reopenVar), QStringLiteral("1"));
        const VyChildRun reopened = vyRunChild(dir, variables, {target}, 120000);
        const QByteArray reopenLog = reopened.log();
        QVERIFY2(reopened.finished && reopened.succeeded, reopenLog.constData());
        QStringList kept = expected.mid(1, 3);
        kept << red;
        for (const QString &line : kept)
            QVERIFY2(reopened.lines.contains(line), qPrintable(line + "\n" + reopenLog));
    }

    void headerFooterAndNumberButtons()
    {
        QTemporaryDir dir;
        const QString source = blankPages(dir, QStringLiteral("three.pdf"), 3);
        QVERIFY(!source.isEmpty());
        const QString both = dir.filePath(QStringLiteral("both.pdf"));
        const QString footerOnly = dir.filePath(QStringLiteral("footer.pdf"));

        QProcessEnvironment variables;
        variables.insert(QString::fromLatin1(s_childVar), QStringLiteral("1"));
        variables.insert(QString::fromLatin1(s_headersVar), QStringLiteral("1"));
        variables.insert(QString::fromLatin1(s_saveAsVar), both);
        variables.insert(QString::fromLatin1(s_secondSaveVar), footerOnly);
        const VyChildRun run = vyRunChild(dir, variables, {source}, 120000);
        const QByteArray log = run.log();
        QVERIFY2(run.finished && run.succeeded, log.constData());
        for (const QString &line :
             {QStringLiteral("typed ") + s_header, QStringLiteral("typed ") + s_footer, QStringLiteral("saved"),
              QStringLiteral("header removed"), QStringLiteral("saved again")})
            QVERIFY2(run.lines.contains(line), qPrintable(line + "\n" + log));

        QVERIFY2(!run.lines.filter(QStringLiteral("numbers ")).isEmpty(), log.constData());

        // Each page's text, as pdftotext reads it: the page's number as a
        // word of its own, in Arabic or Roman digits.
        struct Expected
        {
            QString file;
            bool header;
        };
        for (const Expected &expected : {Expected {both, true}, Expected {footerOnly, false}}) {
            QByteArray report;
            QVERIFY2(qpdfCheckClean(expected.file, &report), report.constData());
            for (int i = 1; i <= 3; ++i) {
                const VyPeerRun text = runPeer(QStringLiteral("pdftotext"),
                                               {QStringLiteral("-f"), QString::number(i), QStringLiteral("-l"),
                                                QString::number(i), expected.file, QStringLiteral("-")});
                QCOMPARE(text.exitCode, 0);
                const QString plain = QString::fromUtf8(text.output).simplified();
                QVERIFY2(plain.contains(QLatin1String(s_footer)), qPrintable(plain));
                QVERIFY2(plain.contains(QLatin1String(s_header)) == expected.header, qPrintable(plain));
                if (expected.header) {
                    const QStringList words = plain.split(QLatin1Char(' '));
                    const char *const roman[] = {"I", "II", "III"};
                    QVERIFY2(words.contains(QString::number(i)) || words.contains(QLatin1String(roman[i - 1])),
                             qPrintable(plain));
                }
            }
        }
    }
};

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsSet(s_childVar))
        return childMain(argc, argv);
    QCoreApplication app(argc, argv);
    TestEndToEndTextBox test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_e2e_textbox.moc"
