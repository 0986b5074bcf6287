// End to end: the program opens a test-made page of text; the user picks
// the text select tool from its command, drags over the first line, copies
// it, highlights it with the floating toolbar and saves through the main
// menu. The clipboard holds the line; the saved file has one Highlight whose
// QuadPoints cover the words, and passes qpdf --check.
//
// The second run rebuilds a line of tracemonkey's first page as a text box
// from the toolbar, types over a word in the box, blackens another with the
// blackening tool and saves: the blackened word has left the page's text,
// the typed one stands in for the changed one, the line's other words stay
// (skipped without the corpus).
//
// As in the other end-to-end tests the test program doubles as the program
// (VY_E2E_CHILD): the child runs the program's own entry with a scripted
// user.

#include "VyE2EChild.h"
#include "VyE2ESaveAs.h"

#include "../interaction/VyInteractionTestUtil.h"

#include "VyCommandAction.h"
#include "VyCommandId.h"
#include "VyCustomTitlebarWindow.h"
#include "VyInteractionCommands.h"
#include "VyMainWidget.h"
#include "VyPDFDocument.h"
#include "VyPDFDocumentSingleView.h"
#include "VyPDFDocumentView.h"
#include "VyPDFDocumentViewInteraction.h"
#include "VyPDFInteractionManager.h"
#include "VyPDFTextEditInteractable.h"
#include "VyPDFTextEditor.h"
#include "VyPDFLibrary.h"
#include "VyPDFPage.h"
#include "VyPDFPageText.h"
#include "VyPDFToolManager.h"
#include "VyPeerProgram.h"
#include "VyTestModalAnswers.h"
#include "VyTestPdfWriter.h"
#include "VyUserPrompts.h"
#include "startup/VyMain.h"

#include "fpdf_text.h"
#include "fpdfview.h"
#include "vypdf_annot.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QProcess>
#include <QPushButton>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>

namespace {

const char s_childVar[] = "VY_E2E_CHILD";
const char s_saveAsVar[] = "VY_E2E_SAVE_AS";
const char s_rebuildVar[] = "VY_E2E_REBUILD";
const char s_markupVar[] = "VY_E2E_MARKUP";
const char s_markupFromVar[] = "VY_E2E_MARKUP_FROM";
const char s_viewTabVar[] = "VY_E2E_VIEW_TAB";
const char s_clipboardReaderVar[] = "VY_E2E_CLIPBOARD_READER";
int s_saveDialogs = 0;

// Helvetica 20 at x 20, baseline 360: "Quill marks" runs to x 120.
const char s_line[] = "Quill marks";
// What the rebuild run types over a word of the rebuilt line.
const char s_typedOver[] = "Quillmark";

void send(QWidget *p_view, QEvent::Type p_type, const QPoint &p_pos, Qt::MouseButtons p_buttons)
{
    const Qt::MouseButton button = p_type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(p_type, p_pos, button, p_buttons, Qt::NoModifier);
    QApplication::sendEvent(p_view, &e);
}

// The scripted users of both runs: once the window's menus are up and the
// file is open, the text select tool is activated and act() takes the
// stages from there.
// Clicks a button of the view's floating text selection toolbar; false
// while the toolbar is not shown.
bool clickToolbarButton(VyPDFDocumentSingleView *p_single, int p_button)
{
    QToolBar *toolbar = p_single->textSelectToolbar();
    if (!toolbar || !toolbar->isVisible())
        return false;
    for (QAction *action : toolbar->actions()) {
        auto *command = qobject_cast<VyCommandAction *>(action);
        if (command && command->commandId() == VyCommandId::TextSelectToolbar + p_button)
            QTest::mouseClick(toolbar->widgetForAction(action), Qt::LeftButton);
    }
    return true;
}

class TextSelectDriver : public VyE2EDriver
{
public:
    TextSelectDriver(QWidget *p_window, const QString &p_source, int p_tool = VyToolId::TextSelect)
        : VyE2EDriver(p_window, 60000), m_source(p_source), m_tool(p_tool)
    { }

protected:
    virtual void act(VyMainWidget *p_main, VyPDFDocumentView *p_view, VyPDFDocumentSingleView *p_single) = 0;

    // Saves through the main menu's "Save as PDF"; then ends the run.
    void save(VyMainWidget *p_main, VyPDFDocument *p_document)
    {
        if (!vyE2ESaveStep(&m_save, m_window, p_main, p_document, s_saveDialogs))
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
        if (m_stage > 0) {
            act(mainWidget, view, single);
            return;
        }
        if (!mainWidget->isFileOpen(m_source, nullptr) || !single || !vyToolManager(view))
            return;
        VyActivateToolCommand::Arguments on;
        if (view->commandManager()->executeCommand(VyCommandId::ActivateTool + m_tool, &on, nullptr) == 0)
            m_stage = 1;
    }

    const QString m_source;
    const int m_tool;
    VyE2ESaveAsPdf m_save;
};

class ChildDriver : public TextSelectDriver
{
public:
    using TextSelectDriver::TextSelectDriver;

private:
    enum Stage { WaitForDocument, Select, Copy, Highlight, Save };

    void act(VyMainWidget *p_main, VyPDFDocumentView *view, VyPDFDocumentSingleView *single) override
    {
        switch (m_stage) {
        case Select: {
            int page = 0;
            const QPoint from = single->mapPoint(QPointF(21, 366), PdfUserSpace, WidgetPx, &page).toPoint();
            page = 0;
            const QPoint to = single->mapPoint(QPointF(128, 366), PdfUserSpace, WidgetPx, &page).toPoint();
            send(single, QEvent::MouseButtonPress, from, Qt::LeftButton);
            send(single, QEvent::MouseMove, (from + to) / 2, Qt::LeftButton);
            send(single, QEvent::MouseMove, to, Qt::LeftButton);
            send(single, QEvent::MouseButtonRelease, to, Qt::NoButton);
            m_stage = Copy;
            return;
        }
        case Copy:
            QApplication::clipboard()->clear();
            view->commandManager()->executeCommand(VyCommandId::CopySelectedTextToClipboard, nullptr, nullptr);
            vyChildReport(QStringLiteral("copied: ") + QApplication::clipboard()->text());
            m_stage = Highlight;
            return;
        case Highlight: {
            if (!clickToolbarButton(single, 0))
                return;
            vyChildReport(QStringLiteral("highlighted"));
            m_stage = Save;
            return;
        }
        case Save:
            save(p_main, view->pdfDocument());
            return;
        }
    }
};

// Marks the first line with the markup tool VY_E2E_MARKUP by a perfectly
// level drag from VY_E2E_MARKUP_FROM (PDF x) to past the line's end, then
// saves.
class MarkupDriver : public TextSelectDriver
{
public:
    MarkupDriver(QWidget *p_window, const QString &p_source)
        : TextSelectDriver(p_window, p_source, qEnvironmentVariableIntValue(s_markupVar))
    { }

private:
    enum Stage { WaitForDocument, Mark, Save };

    void act(VyMainWidget *p_main, VyPDFDocumentView *view, VyPDFDocumentSingleView *single) override
    {
        if (m_stage == Save) {
            save(p_main, view->pdfDocument());
            return;
        }
        const double x = qEnvironmentVariable(s_markupFromVar).toDouble();
        int page = 0;
        const QPoint from = single->mapPoint(QPointF(x, 366), PdfUserSpace, WidgetPx, &page).toPoint();
        page = 0;
        const QPoint to(single->mapPoint(QPointF(128, 366), PdfUserSpace, WidgetPx, &page).toPoint().x(), from.y());
        send(single, QEvent::MouseButtonPress, from, Qt::LeftButton);
        for (int i = 1; i <= 8; ++i)
            send(single, QEvent::MouseMove, from + (to - from) * i / 8, Qt::LeftButton);
        send(single, QEvent::MouseButtonRelease, to, Qt::NoButton);
        vyChildReport(QStringLiteral("marked"));
        m_stage = Save;
    }
};

// Selects the first line by a level drag, copies it with Ctrl+C, lets
// another program read the clipboard, then clicks the ribbon's View tab
// and lets a few turns of the event loop pass before closing.
class ViewTabDriver : public TextSelectDriver
{
public:
    using TextSelectDriver::TextSelectDriver;

private:
    enum Stage { WaitForDocument, Select, Copy, Read, ViewTab, Settle };

    void act(VyMainWidget *p_main, VyPDFDocumentView *view, VyPDFDocumentSingleView *single) override
    {
        switch (m_stage) {
        case Select: {
            int page = 0;
            const QPoint from = single->mapPoint(QPointF(12, 366), PdfUserSpace, WidgetPx, &page).toPoint();
            page = 0;
            const QPoint to(single->mapPoint(QPointF(128, 366), PdfUserSpace, WidgetPx, &page).toPoint().x(), from.y());
            send(single, QEvent::MouseButtonPress, from, Qt::LeftButton);
            for (int i = 1; i <= 8; ++i)
                send(single, QEvent::MouseMove, from + (to - from) * i / 8, Qt::LeftButton);
            send(single, QEvent::MouseButtonRelease, to, Qt::NoButton);
            m_stage = Copy;
            return;
        }
        case Copy:
            // Ctrl+C is a shortcut of the window: it must be the active one.
            if (!vyE2EActive(m_window))
                return;
            single->setFocus();
            QTest::keyClick(single, Qt::Key_C, Qt::ControlModifier);
            vyChildReport(QStringLiteral("copied: ") + QApplication::clipboard()->text());
            // Another program reads the clipboard while this one serves it.
            m_reader.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            {
                QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
                env.insert(QString::fromLatin1(s_clipboardReaderVar), QStringLiteral("1"));
                env.remove(QString::fromLatin1(s_childVar));
                m_reader.setProcessEnvironment(env);
            }
            m_reader.start(QCoreApplication::applicationFilePath(), QStringList());
            m_stage = Read;
            return;
        case Read:
            if (m_reader.state() != QProcess::NotRunning)
                return;
            vyChildReport(QStringLiteral("read: ") + QString::fromUtf8(m_reader.readAllStandardOutput()).trimmed());
            m_stage = ViewTab;
            return;
        case ViewTab: {
            auto *tab = p_main->ribbon()->findChild<QPushButton *>(QStringLiteral("view"));
            if (!tab)
                return;
            QTest::mouseClick(tab, Qt::LeftButton);
            single->repaint();
            m_stage = Settle;
            return;
        }
        default:
            // A few turns for what the click has set going.
            if (++m_turns < 20)
                return;
            vyChildReport(QStringLiteral("settled"));
            m_stage = -1;
            if (view && view->pdfDocument())
                view->pdfDocument()->setModified(false);
            finish(0);
        }
    }

    QProcess m_reader;
    int m_turns = 0;
};

// The other program: prints the clipboard's text.
int readClipboard(int p_argc, char **p_argv)
{
    QGuiApplication app(p_argc, p_argv);
    std::fputs(QGuiApplication::clipboard()->text().toUtf8().constData(), stdout);
    return 0;
}

// The characters of the first page's text.
QString firstPageText(VyPDFDocument *p_document, VyPDFPageText **p_text)
{
    const QSharedPointer<VyPDFPage> page = p_document ? p_document->page(0, true).toStrongRef() : nullptr;
    VyPDFPageText *text = page ? page->pageText() : nullptr;
    *p_text = text && text->isLoaded() ? text : nullptr;
    QString s;
    VyPDFEngineLocker locker;
    for (int i = 0; *p_text && i < text->charCount(); ++i)
        s += QChar(FPDFText_GetUnicode(text->textPage(), i));
    return s;
}

// The bounds of a word of the first page's text, found from its end (the
// rebuilt box's text follows the page's other text); false without it.
bool lastWordBounds(VyPDFDocument *p_document, const QString &p_word, QRectF *p_bounds)
{
    VyPDFPageText *text = nullptr;
    const int at = firstPageText(p_document, &text).lastIndexOf(p_word);
    VyPDFCharQuad quad;
    if (p_word.isEmpty() || at < 0 || !text->charQuad(at + p_word.size() / 2, quad))
        return false;
    *p_bounds = quad.boundingRect;
    return true;
}

// Rebuilds the first line as a text box from the floating toolbar (every
// question answered Yes), types over the line's longest word in the box,
// blackens its first word by a double click under the blackening tool and
// saves.
class RebuildDriver : public TextSelectDriver
{
public:
    using TextSelectDriver::TextSelectDriver;

private:
    enum Stage { WaitForDocument, Select, Rebuild, Rebuilt, Settle, TypeOver, LetGo, Blacken, Save };

    VyPDFTextEditInteractable *openBox(VyPDFDocumentView *p_view) const
    {
        VyPDFInteractionManager *manager = vyInteractionManager(p_view);
        return manager ? qobject_cast<VyPDFTextEditInteractable *>(manager->primary().data()) : nullptr;
    }

    void act(VyMainWidget *p_main, VyPDFDocumentView *view, VyPDFDocumentSingleView *single) override
    {
        VyPDFDocument *document = view ? view->pdfDocument() : nullptr;
        switch (m_stage) {
        case Select: {
            VyPDFPageText *text = nullptr;
            firstPageText(document, &text);
            if (!text || text->lineSpans().isEmpty())
                return;
            const QPolygonF quad = text->lineSpans().first().quad;
            const QPointF start = (quad.at(0) + quad.at(3)) / 2, end = (quad.at(1) + quad.at(2)) / 2;
            const QPointF along = (end - start) / std::max(1.0, QLineF(start, end).length());
            int page = 0;
            const QPoint from = single->mapPoint(start + along * 0.5, PdfUserSpace, WidgetPx, &page).toPoint();
            page = 0;
            const QPoint to = single->mapPoint(end - along * 0.5, PdfUserSpace, WidgetPx, &page).toPoint();
            send(single, QEvent::MouseButtonPress, from, Qt::LeftButton);
            send(single, QEvent::MouseMove, (from + to) / 2, Qt::LeftButton);
            send(single, QEvent::MouseMove, to, Qt::LeftButton);
            send(single, QEvent::MouseButtonRelease, to, Qt::NoButton);
            m_line = document->selectedText().simplified();
            vyChildReport(QStringLiteral("line: ") + m_line);
            // The line's longest word after the first (the one blackened
            // later), the least likely to occur elsewhere on the page, is
            // changed later: where it stands now, the rebuilt box shows it.
            for (const QString &w : m_line.split(QLatin1Char(' ')).mid(1))
                m_changed = w.size() > m_changed.size() ? w : m_changed;
            if (!lastWordBounds(document, m_changed, &m_changedBounds)) {
                vyChildReport(QStringLiteral("no word to change"));
                finish(3);
                return;
            }
            m_stage = Rebuild;
            return;
        }
        case Rebuild: {
            if (!clickToolbarButton(single, 6))
                return;
            m_stage = Rebuilt;
            return;
        }
        case Rebuilt:
            if (vyToolManager(view)->activeToolId() != VyToolId::HandEdit)
                return;
            vyChildReport(QStringLiteral("rebuilt"));
            m_stage = Settle;
            return;
        case Settle:
            // The new box may come open; let go of it, so that its text is
            // on the page to be clicked at.
            if (openBox(view)) {
                vyClickOnPage(single, QPointF(600, 785));
                return;
            }
            m_stage = TypeOver;
            return;
        case TypeOver: {
            // A click opens the box for editing, a double click picks the
            // word, typing replaces it.
            const QRectF bounds = m_changedBounds;
            const QString word = m_changed;
            VyPDFTextEditInteractable *box = openBox(view);
            single->repaint();
            if (!box || !box->editor()) {
                vyClickOnPage(single, bounds.center());
                return;
            }
            if (!m_boxOpened) {
                vyChildReport(QStringLiteral("box open"));
                m_boxOpened = true;
            }
            const QPointF at = vyWidgetPointF(single, bounds.center());
            vySendMouse(single, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
            vySendMouse(single, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
            vySendMouse(single, QEvent::MouseButtonDblClick, at, Qt::LeftButton, Qt::LeftButton);
            vySendMouse(single, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
            // The clicks may have let the box go: then again from the start.
            box = openBox(view);
            if (!box || !box->editor())
                return;
            VyTextCursor *cursor = box->editor()->cursor();
            const QString picked = box->editor()->document()->toPlainText().mid(
                    qMin(cursor->position(), cursor->anchor()), qAbs(cursor->position() - cursor->anchor()));
            vyChildReport(QStringLiteral("picked: ") + picked);
            single->setFocus();
            QTest::keyClicks(single, QString::fromLatin1(s_typedOver));
            vyChildReport(QStringLiteral("changed: ") + word);
            m_stage = LetGo;
            return;
        }
        case LetGo:
            // A click on the empty top margin closes the box.
            if (openBox(view)) {
                vyClickOnPage(single, QPointF(600, 785));
                return;
            }
            // From a turn of its own: the tool first shows its note in a
            // modal box, which the next steps close.
            QTimer::singleShot(0, view, [view] {
                VyActivateToolCommand::Arguments on;
                view->commandManager()->executeCommand(VyCommandId::ActivateTool + VyToolId::TextBlacken, &on, nullptr);
            });
            m_stage = Blacken;
            return;
        case Blacken: {
            if (VyMessageBox *box = vyOpenMessageBox()) {
                vyChildReport(QStringLiteral("note shown"));
                QTest::mouseClick(box->button(VyMessageBox::Ok), Qt::LeftButton);
                return;
            }
            if (vyToolManager(view)->activeToolId() != VyToolId::TextBlacken)
                return;
            // The line's first word, in the box's text (which follows the
            // page's other text).
            const QString word = m_line.section(QLatin1Char(' '), 0, 0);
            QRectF bounds;
            if (!lastWordBounds(document, word, &bounds)) {
                vyChildReport(QStringLiteral("no word to blacken"));
                finish(3);
                return;
            }
            int page = 0;
            const QPoint p = single->mapPoint(bounds.center(), PdfUserSpace, WidgetPx, &page).toPoint();
            send(single, QEvent::MouseButtonPress, p, Qt::LeftButton);
            send(single, QEvent::MouseButtonRelease, p, Qt::NoButton);
            send(single, QEvent::MouseButtonDblClick, p, Qt::LeftButton);
            send(single, QEvent::MouseButtonRelease, p, Qt::NoButton);
            vyChildReport(QStringLiteral("blackened: ") + word);
            m_stage = Save;
            return;
        }
        case Save:
            save(p_main, document);
            return;
        }
    }

    QString m_line;
    QString m_changed;
    QRectF m_changedBounds;
    bool m_boxOpened = false;
};

int childMain(int p_argc, char **p_argv)
{
    const QString target = qEnvironmentVariable(s_saveAsVar);
    vyE2EAnswerSavePrompts(target, &s_saveDialogs);
    if (qEnvironmentVariableIsSet(s_markupVar))
        return vyE2ERunProgram<MarkupDriver>(p_argc, p_argv);
    if (qEnvironmentVariableIsSet(s_viewTabVar))
        return vyE2ERunProgram<ViewTabDriver>(p_argc, p_argv);
    if (!qEnvironmentVariableIsSet(s_rebuildVar))
        return vyE2ERunProgram<ChildDriver>(p_argc, p_argv);
    // Every question of the rebuild is answered Yes, notes with OK.
    VyUserPrompts::functions().message = [](QWidget *, const QString &p_title, const QString &p_text, int p_buttons,
                                            int, const QSize &, bool, Qt::TextFormat) {
        vyChildReport(QStringLiteral("message %1: %2").arg(p_title, QString(p_text).replace('\n', ' ')));
        return int(p_buttons & VyMessageBox::Yes ? VyMessageBox::Yes : VyMessageBox::Ok);
    };
    return vyE2ERunProgram<RebuildDriver>(p_argc, p_argv);
}

} // namespace

// The one-line page of the first run.
bool writeLinePage(const QString &p_path)
{
    VyTestPdfWriter pdf;
    pdf.addPage("/MediaBox [0 0 400 400] /Resources " + VyTestPdfWriter::fontResources({VyTestPdfWriter::type1Font()}),
                VyTestPdfWriter::text(20, 360, 20, s_line) + VyTestPdfWriter::text(20, 300, 20, "other words"));
    return pdf.write(p_path);
}

// The quadrilaterals of the annotations of p_subtype on the first page of
// p_path; p_count gets how many such annotations there are.
QList<FS_QUADPOINTSF> markupQuads(const QString &p_path, int p_subtype, int *p_count)
{
    *p_count = 0;
    QList<FS_QUADPOINTSF> quads;
    FPDF_InitLibrary();
    if (FPDF_DOCUMENT saved = FPDF_LoadDocument(QFile::encodeName(p_path).constData(), nullptr)) {
        for (int i = 0; i < VyPDFPage_GetAnnotDictCount(saved, 0); ++i) {
            VYPDF_ANNOTDICT a = VyPDFPage_GetAnnotDict(saved, 0, i);
            if (VyPDFAnnotDict_GetSubtype(a) != p_subtype)
                continue;
            ++*p_count;
            for (int q = 0; q < VyPDFAnnotDict_CountQuadPoints(a); ++q) {
                FS_QUADPOINTSF quad;
                if (VyPDFAnnotDict_GetQuadPoints(a, q, &quad))
                    quads << quad;
            }
        }
        FPDF_CloseDocument(saved);
    }
    FPDF_DestroyLibrary();
    return quads;
}

QString cornersText(const FS_QUADPOINTSF &q)
{
    return QStringLiteral("%1 %2, %3 %4, %5 %6, %7 %8")
            .arg(q.x1)
            .arg(q.y1)
            .arg(q.x2)
            .arg(q.y2)
            .arg(q.x3)
            .arg(q.y3)
            .arg(q.x4)
            .arg(q.y4);
}

class TestEndToEndTextSelect : public QObject
{
    Q_OBJECT

private slots:
    void selectCopyHighlightAndSave()
    {
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("qpdf")).isEmpty(), "qpdf is not installed");
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString source = dir.filePath(QStringLiteral("text.pdf"));
        const QString target = dir.filePath(QStringLiteral("text-saved.pdf"));
        QVERIFY(writeLinePage(source));

        QProcessEnvironment variables;
        variables.insert(QString::fromLatin1(s_childVar), QStringLiteral("1"));
        variables.insert(QString::fromLatin1(s_saveAsVar), target);
        const VyChildRun run = vyRunChild(dir, variables, {source}, 120000);
        const QByteArray log = run.log();
        QVERIFY2(run.finished && run.succeeded, log.constData());
        QVERIFY2(run.lines.contains(QStringLiteral("copied: ") + QLatin1String(s_line)), log.constData());
        QVERIFY2(run.lines.contains(QStringLiteral("saved")), log.constData());

        QByteArray checked;
        QVERIFY2(qpdfCheckClean(target, &checked), checked.constData());

        int highlights = 0;
        const QList<FS_QUADPOINTSF> quads = markupQuads(target, FPDF_ANNOT_HIGHLIGHT, &highlights);
        QCOMPARE(highlights, 1);
        QCOMPARE(quads.size(), 1);
        // Upper left, upper right, lower left, lower right around the line
        // (x 20 to 120, baseline 360, Helvetica 20).
        const FS_QUADPOINTSF &q = quads.first();
        const QString corners = cornersText(q);
        QVERIFY2(qAbs(q.x1 - 20) < 1.5 && qAbs(q.x3 - 20) < 1.5, qPrintable(corners));
        QVERIFY2(qAbs(q.x2 - 120) < 1.5 && qAbs(q.x2 - q.x4) < 0.5, qPrintable(corners));
        QVERIFY2(q.y1 > 370 && q.y1 < 385 && qAbs(q.y1 - q.y2) < 0.5, qPrintable(corners));
        QVERIFY2(q.y3 < 360 && q.y3 > 350 && qAbs(q.y3 - q.y4) < 0.5, qPrintable(corners));
    }

    // A perfectly level drag along the first line with a markup tool marks
    // that line, whether it starts on the text or just before it.
    void levelDragMarksTheLine_data()
    {
        QTest::addColumn<int>("tool");
        QTest::addColumn<int>("subtype");
        QTest::addColumn<double>("fromX");
        QTest::newRow("highlight from before the line") << int(VyToolId::TextHighlight) << FPDF_ANNOT_HIGHLIGHT << 12.0;
        QTest::newRow("underline from before the line") << int(VyToolId::TextUnderline) << FPDF_ANNOT_UNDERLINE << 12.0;
        QTest::newRow("squiggly from before the line") << int(VyToolId::TextSquiggly) << FPDF_ANNOT_SQUIGGLY << 12.0;
        QTest::newRow("strike-out from before the line")
                << int(VyToolId::TextStrikeOut) << FPDF_ANNOT_STRIKEOUT << 12.0;
        QTest::newRow("highlight from the first letter")
                << int(VyToolId::TextHighlight) << FPDF_ANNOT_HIGHLIGHT << 21.0;
    }

    void levelDragMarksTheLine()
    {
        QFETCH(int, tool);
        QFETCH(int, subtype);
        QFETCH(double, fromX);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString source = dir.filePath(QStringLiteral("text.pdf"));
        const QString target = dir.filePath(QStringLiteral("text-marked.pdf"));
        QVERIFY(writeLinePage(source));

        QProcessEnvironment variables;
        variables.insert(QString::fromLatin1(s_childVar), QStringLiteral("1"));
        variables.insert(QString::fromLatin1(s_saveAsVar), target);
        variables.insert(QString::fromLatin1(s_markupVar), QString::number(tool));
        variables.insert(QString::fromLatin1(s_markupFromVar), QString::number(fromX));
        const VyChildRun run = vyRunChild(dir, variables, {source}, 120000);
        const QByteArray log = run.log();
        QVERIFY2(run.finished && run.succeeded, log.constData());
        QVERIFY2(run.lines.contains(QStringLiteral("marked")), log.constData());
        QVERIFY2(run.lines.contains(QStringLiteral("saved")), log.constData());

        int marks = 0;
        const QList<FS_QUADPOINTSF> quads = markupQuads(target, subtype, &marks);
        QCOMPARE(marks, 1);
        QCOMPARE(quads.size(), 1);
        // The whole first line (x 20 to 120, baseline 360), nothing of the
        // second.
        const FS_QUADPOINTSF &q = quads.first();
        QVERIFY2(qAbs(q.x1 - 20) < 1.5 && qAbs(q.x2 - 120) < 1.5, qPrintable(cornersText(q)));
        QVERIFY2(q.y3 > 340 && q.y3 < 360 && q.y1 > 370 && q.y1 < 385, qPrintable(cornersText(q)));
    }

    // A line selected by a level drag and copied with Ctrl+C, read by
    // another program from the clipboard, then a click on the View tab: the
    // program goes on and ends normally.
    void copyReadElsewhereThenViewTab()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString source = dir.filePath(QStringLiteral("text.pdf"));
        QVERIFY(writeLinePage(source));
        QProcessEnvironment variables;
        variables.insert(QString::fromLatin1(s_childVar), QStringLiteral("1"));
        variables.insert(QString::fromLatin1(s_viewTabVar), QStringLiteral("1"));
        const VyChildRun run = vyRunChild(dir, variables, {source}, 120000);
        const QByteArray log = run.log();
        QVERIFY2(run.finished && run.succeeded, log.constData());
        QVERIFY2(run.lines.contains(QStringLiteral("copied: ") + QLatin1String(s_line)), log.constData());
        QVERIFY2(run.lines.contains(QStringLiteral("read: ") + QLatin1String(s_line)), log.constData());
        QVERIFY2(run.lines.contains(QStringLiteral("settled")), log.constData());
    }

    void rebuildBlackenAndSave()
    {
        const QString corpusFile = QStringLiteral(VY_CORPUS_DIR "/pdfjs/tracemonkey.pdf");
        if (!QFile::exists(corpusFile))
            QSKIP("the corpus is not available");
        for (const char *program : {"qpdf", "pdftotext"}) {
            if (QStandardPaths::findExecutable(program).isEmpty())
                QSKIP("a peer program is missing");
        }
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString source = dir.filePath(QStringLiteral("tracemonkey.pdf"));
        const QString target = dir.filePath(QStringLiteral("tracemonkey-saved.pdf"));
        QVERIFY(QFile::copy(corpusFile, source));

        QProcessEnvironment variables;
        variables.insert(QString::fromLatin1(s_childVar), QStringLiteral("1"));
        variables.insert(QString::fromLatin1(s_rebuildVar), QStringLiteral("1"));
        variables.insert(QString::fromLatin1(s_saveAsVar), target);
        const VyChildRun run = vyRunChild(dir, variables, {source}, 120000);
        const QByteArray log = run.log();
        QVERIFY2(run.finished && run.succeeded, log.constData());
        QVERIFY2(run.lines.contains(QStringLiteral("rebuilt")), log.constData());
        QVERIFY2(run.lines.contains(QStringLiteral("saved")), log.constData());
        QString line, word, changed;
        for (const QString &l : run.lines) {
            if (l.startsWith(QStringLiteral("line: ")))
                line = l.mid(6);
            if (l.startsWith(QStringLiteral("blackened: ")))
                word = l.mid(11);
            if (l.startsWith(QStringLiteral("changed: ")))
                changed = l.mid(9);
        }
        QVERIFY2(!line.isEmpty() && word.size() > 3 && changed.size() > 3, log.constData());
        QVERIFY2(run.lines.contains(QStringLiteral("picked: ") + changed), log.constData());

        QByteArray checked;
        QVERIFY2(qpdfCheckClean(target, &checked), checked.constData());
        auto firstPage = [](const QString &p_file) {
            return QString::fromUtf8(runPeer("pdftotext", {"-f", "1", "-l", "1", p_file, "-"}).output);
        };
        const QString before = firstPage(source), after = firstPage(target);
        // The blackened and the changed word once less, the typed one in
        // its place; the line's other words all still there.
        QCOMPARE(after.count(word), before.count(word) - 1);
        QCOMPARE(after.count(changed), before.count(changed) - 1);
        QVERIFY2(after.contains(QLatin1String(s_typedOver)), qPrintable(after.left(400)));
        const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        for (const QString &w : words.mid(1)) {
            if (w != changed)
                QVERIFY2(after.contains(w), qPrintable(w + QStringLiteral(" is missing in: ") + after.left(400)));
        }
    }
};

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsSet(s_clipboardReaderVar))
        return readClipboard(argc, argv);
    if (qEnvironmentVariableIsSet(s_childVar))
        return childMain(argc, argv);
    QCoreApplication app(argc, argv);
    TestEndToEndTextSelect test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_e2e_textselect.moc"
