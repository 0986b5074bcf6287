// The ribbon's watermark button over a real document view: its menu, the
// template panel's rows and tool bar, a template click that adds a
// watermark to the document's data and pages, "New" keeping the current
// watermark under a name asked for (refusing a name in use, doing nothing
// once the document is gone), and deleting user templates. The sign
// button: its panel over the sign template list, a click that asks the
// add-sign command for the template, deleting one or all.
#include "../interaction/VyInteractionTestUtil.h"

#include "VyApplication.h"
#include "VyCommandAction.h"
#include "VyCommandId.h"
#include "VyMainWidget.h"
#include "VyPDFDocumentPrivateData.h"
#include "VyPDFSignTemplate.h"
#include "VyPDFSignTemplateEditor.h"
#include "VyPDFStampTemplate.h"
#include "VyPDFStampTemplateEditor.h"
#include "VyPDFTextLayout.h"
#include "VySignCommandArguments.h"
#include "VySigning.h"
#include "VyPDFWatermarkTemplateManager.h"
#include "VyTemplateMenuItems.h"
#include "VyTestModalAnswers.h"
#include "VyTextDocument.h"
#include "VyUserPrompts.h"

#include "../common/VyFontLayerTestUtil.h"
#include "VyTestPdfWriter.h"

#include <fpdf_pageobj.h>
#include <vypdf_content.h>

#include <QGridLayout>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>
#include <QWidgetAction>

namespace {

using Watermark = VyPDFDocumentPrivateData::WatermarkTextDocument;

// Answers the next name box: checks the offered name, lets p_meanwhile run,
// then confirms p_name.
void answerName(const QString &p_offered, const QString &p_name, std::function<void()> p_meanwhile = nullptr)
{
    // Nothing is answered here yet: the lambda runs later, once the box is open. Call this before
    // the action that opens the box, since that action does not return until the box is closed.
    vyWhenOpen<VyMessageInputBox>(vyOpenTopLevel<VyMessageInputBox>,
                                  [p_offered, p_name, p_meanwhile](VyMessageInputBox *p_box) {
                                      QCOMPARE(p_box->lineEdit()->text(), p_offered);
                                      // The same 32 characters limit the proposed name, so an
                                      // offered name fits the box uncut.
                                      QCOMPARE(p_box->lineEdit()->maxLength(), 32);
                                      // Runs while the box is still open, so a test can change the
                                      // world between the question and the answer, such as closing
                                      // the document.
                                      if (p_meanwhile)
                                          p_meanwhile();
                                      p_box->lineEdit()->setText(p_name);
                                      p_box->onOkButtonClicked();
                                  });
}

// The objects of a page marked as the watermark's.
int watermarkObjects(VyPDFDocument *p_document, int p_page)
{
    // The strong reference keeps the page, and with it the handle used below, alive for the whole
    // count.
    const auto page = p_document->page(p_page, true).toStrongRef();
    // PDFium is not thread-safe, so the lock is held over every call on the page, down to the
    // return.
    VyPDFEngineLocker locker;
    int count = 0;
    for (int i = 0; i < FPDFPage_CountObjects(page->handle()); ++i) {
        // Null for an object without this mark, such as ordinary page content; the check below
        // then stops before asking for a parameter.
        FPDF_PAGEOBJECTMARK mark =
                VyPDFPageObj_GetMarkByName(FPDFPage_GetObject(page->handle(), i), "XXVYPDF_TextFrag");
        int id = 0;
        // The condition adds 1 or 0. The mark alone is not enough: an object whose "DocId" is
        // missing or differs from the watermark's id adds 0.
        count += mark && FPDFPageObjMark_GetParamIntValue(mark, "DocId", &id)
                 && id == VyPDFDocumentPrivateData::Watermark;
    }
    return count;
}

QString plainText(const Watermark *p_watermark)
{
    // The watermark holds its text in serialized form, so it is loaded into a scratch document to
    // get the plain characters.
    VyTextDocument text;
    text.fromByteArray(p_watermark->textData(), ContentLoaded);
    return text.toPlainText();
}

// What the templates submenu shows once opened.
struct Panel
{
    // The pointers in this struct are borrowed from the menu's widget. They describe one opening
    // of the menu; take a new Panel after changing templates or the document if the current state
    // matters.
    QList<QToolButton *> templates;
    QList<QToolButton *> deletes;
    QStringList headings;
    // Grid rows of the horizontal rules, which pin down where headings and template rows end.
    QList<int> ruleRows;
    // Both actions stay null when the tool bar is missing or has another number of actions, so
    // tests check them before use.
    QAction *add = nullptr;
    QAction *clear = nullptr;

    explicit Panel(VyWatermarkCustomRibbonToolButton *p_button) : Panel(p_button->templatesMenu()) { }
    explicit Panel(QMenu *submenu)
    {
        // Emitting the signal lets the menu fill itself as for a real opening, without popping it
        // up and entering its event loop.
        emit submenu->aboutToShow();
        const QList<QAction *> actions = submenu->actions();
        // The panel must be the menu's single action and carry a widget. Otherwise all the lists
        // stay empty and the tests' comparisons fail.
        auto *content = actions.size() == 1 ? qobject_cast<QWidgetAction *>(actions.first()) : nullptr;
        QWidget *widget = content ? content->defaultWidget() : nullptr;
        if (!widget)
            return;
        // The tool bar's own buttons are QToolButtons too; they lack the "template-name" property
        // and are skipped. Of the rest, a row's main button shows text beside its icon, and other
        // styles count as its delete button.
        for (QToolButton *button : widget->findChildren<QToolButton *>()) {
            if (button->property("template-name").isNull())
                continue;
            (button->toolButtonStyle() == Qt::ToolButtonTextBesideIcon ? templates : deletes) << button;
        }
        for (QLabel *label : widget->findChildren<QLabel *>())
            headings << label->text();
        auto *grid = widget->findChild<QGridLayout *>();
        // QLabel derives from QFrame, so the headings turn up here as well; the shape test drops
        // them.
        for (QFrame *frame : widget->findChildren<QFrame *>()) {
            // The row starts at -1 and stays so for a frame that is no rule or is not in the grid,
            // because getItemPosition() leaves its outputs alone for an index of -1. Such frames
            // are not recorded.
            int row = -1, column, rows, columns;
            if (frame->frameShape() == QFrame::HLine && grid)
                grid->getItemPosition(grid->indexOf(frame), &row, &column, &rows, &columns);
            if (row >= 0)
                ruleRows << row;
        }
        QToolBar *bar = widget->findChild<QToolBar *>();
        // The order is fixed: "New" first, "Clear" second.
        if (bar && bar->actions().size() == 2) {
            add = bar->actions().at(0);
            clear = bar->actions().at(1);
        }
    }
    // Searches by the visible text and gives null when no row shows it.
    QToolButton *templateButton(const QString &p_name) const
    {
        for (QToolButton *button : templates)
            if (button->text() == p_name)
                return button;
        return nullptr;
    }
    // Reads the property rather than the text, so rows and delete buttons can be compared with
    // each other by template name.
    QStringList names(const QList<QToolButton *> &p_buttons) const
    {
        QStringList list;
        for (QToolButton *button : p_buttons)
            list << button->property("template-name").toString();
        return list;
    }
};

// Stands in for the add-sign command: keeps the names it was asked to place.
class SignRecorder : public VyCommand
{
public:
    // Registered under the id of the add-sign command, so a click in the sign panel reaches this
    // recorder and no document is altered.
    explicit SignRecorder(VyCommandContext *p_context)
        : VyCommand(VyCommandId::AddSignTemplateToDocument, p_context) { }
    // Grows with each run of the command; a test empties it before the click it wants to observe.
    QStringList placed;

protected:
    int doExecute() override
    {
        // "this->" is needed because the local variable hides the method of the same name even in
        // its own initializer. The cast gives null for missing arguments or another type, which is
        // then recorded as a text no template uses, so the comparison fails instead of the program
        // crashing.
        auto *arguments = dynamic_cast<VyAddSignTemplateToDocumentArguments *>(this->arguments());
        placed << (arguments ? arguments->templateName : QStringLiteral("(no record)"));
        return 0;
    }
};

} // namespace

// The main widget and the three template stores are made once and shared by all tests. Each test
// therefore has to start from no open document and no user templates, which cleanup() restores
// after every data row.
class TestTemplateMenuItems : public QObject
{
    Q_OBJECT

private:
    // Holds the template stores and the test PDF, and is removed together with the test object.
    QTemporaryDir m_dir;
    VyMainWidget *m_widget = nullptr;
    // The template managers are borrowed from the application, which gets them from the factories
    // set in initTestCase(); they are not deleted here.
    VyPDFWatermarkTemplateManager *m_templates = nullptr;
    VyPDFSignTemplateList *m_signs = nullptr;
    SignRecorder *m_signRecorder = nullptr;
    VyPDFStampTemplateManager *m_stamps = nullptr;

    // The watermark store's file. Tests open a second manager on it to see what was really
    // written, independent of the first manager's memory.
    QString storePath() const { return m_dir.filePath("watermark.tmpl"); }

    VyWatermarkCustomRibbonToolButton *button() const
    {
        // Null when the category is not there, which initTestCase() rules out before the tests
        // run.
        QWidget *category = m_widget->ribbonCategory("edit", "text");
        return category ? category->findChild<VyWatermarkCustomRibbonToolButton *>() : nullptr;
    }

    // A two-page document shown in the main widget.
    VyPDFDocumentView *open()
    {
        // Two pages let a test see that a watermark reaches more than the first page. The same
        // file is written anew on each call, so a test that opens twice closes the first document
        // before.
        VyTestPdfWriter pdf;
        VyTestPdfPage page;
        page.mediaBox = QRectF(0, 0, 300, 300);
        pdf.addPage(page);
        pdf.addPage(page);
        const QString path = m_dir.filePath("pages.pdf");
        if (!pdf.write(path))
            return nullptr;
        VyPDFDocumentView *view = vyMakeInteractionView(path, m_widget->commandManager());
        return m_widget->addDocumentView(view) ? view : nullptr;
    }

    // Also called from inside an open name box, so it has to finish its work at once and cannot
    // wait for the main event loop.
    void closeAll()
    {
        for (VyDocumentGroupView *group : m_widget->groupViews())
            for (VyDocumentView *view : group->documentViews())
                view->document()->setModified(false);
        m_widget->closeDocuments(1);
        // Objects released with deleteLater() would otherwise live until control returns to an
        // event loop. Delivering the deferred deletes here makes the document really gone when
        // this returns.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Starts from none, so the number of user templates afterwards is exactly p_count, named "user
    // 0" onwards. A failed QVERIFY leaves only this helper; the calling test is marked as failed
    // but goes on.
    void setUserTemplates(int p_count)
    {
        m_templates->removeAllUserTemplates();
        Watermark watermark;
        for (int i = 0; i < p_count; ++i)
            QVERIFY(m_templates->addUserTemplate(QStringLiteral("user %1").arg(i), &watermark));
    }

    // Adds the built-in "Draft" through the panel's button.
    Watermark *addDraft(VyPDFDocumentView *p_view)
    {
        // The panel is built for this one click. A caller that wants to see "New" enabled by the
        // watermark has to build its own panel afterwards.
        Panel panel(button());
        QToolButton *draft = panel.templateButton("Draft");
        if (!draft)
            return nullptr;
        draft->click();
        // The box opens its editor when painted, and writes the pages when
        // it is let go.
        p_view->currentSingleView()->grab();
        vyInteractionManager(p_view)->clearSelection();
        // The pointer belongs to the document's data and must not be used once the document is
        // closed. It is null if no watermark was added.
        return p_view->pdfDocument()->privateData()->textDocumentsItem()->watermarkTextDocument();
    }

private slots:
    // Each factory is set before its manager is first asked for, so the managers work on files in
    // the temporary directory. A failed check here keeps Qt Test from running the tests, which is
    // why they use these pointers unchecked.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        vyInteractionTestInit();
        VyFontLayerTest::startOnLiberation();
        VyPDFTextLayout::install();
        const QString store = storePath();
        VyApplication::instance()->setWatermarkTemplateManagerFactory(
                [store] { return std::make_shared<VyPDFWatermarkTemplateManager>(store); });
        m_templates = VyApplication::instance()->watermarkTemplateManager();
        QVERIFY(m_templates);
        const QString signs = m_dir.filePath("signs.tmpl");
        VyApplication::instance()->setSignTemplateListFactory(
                [signs] { return std::make_shared<VyPDFSignTemplateList>(signs); });
        m_signs = VyApplication::instance()->signTemplateList();
        QVERIFY(m_signs);
        VySigning::install(VyApplication::instance());
        const QString stamps = m_dir.filePath("stamp.tmpl");
        VyApplication::instance()->setStampTemplateManagerFactory(
                [stamps] { return std::make_shared<VyPDFStampTemplateManager>(stamps); });
        m_stamps = VyApplication::instance()->stampTemplateManager();
        QVERIFY(m_stamps);
        m_widget = new VyMainWidget;
        m_signRecorder = new SignRecorder(m_widget);
        // The recorder is handed to the command manager and stays registered for all tests;
        // m_signRecorder is only kept to read its list.
        QVERIFY(m_widget->commandManager()->addCommand(m_signRecorder));
        m_widget->resize(1200, 800);
        m_widget->show();
        QVERIFY(button());
    }
    // Order matters: documents first, then the widget that shows them, and the font library last,
    // when nothing drawn with it is left.
    void cleanupTestCase()
    {
        closeAll();
        delete m_widget;
        VyFTLibrary::instance()->shutdown();
    }
    // Qt Test calls this after every test and every data row, also after a failed one, so one
    // failure does not leave documents or templates to the next row.
    void cleanup()
    {
        closeAll();
        m_templates->removeAllUserTemplates();
        m_signs->clear();
        m_stamps->removeAllUserTemplates();
    }

    // Three command entries and the templates submenu; the button follows
    // whether a document is open.
    void menuAndEnabledState()
    {
        VyWatermarkCustomRibbonToolButton *watermark = button();
        QCOMPARE(watermark->popupMode(), QToolButton::InstantPopup);
        QCOMPARE(watermark->text(), QString("Watermark"));
        QList<int> ids;
        QStringList texts;
        for (QAction *action : watermark->menu()->actions()) {
            auto *command = qobject_cast<VyCommandAction *>(action);
            // The submenu's entry is a plain action without a command, so -1 marks its place in
            // the list.
            ids << (command ? command->commandId() : -1);
            texts << action->text();
        }
        QCOMPARE(ids, QList<int>({204310, 204311, 204312, -1}));
        // The doubled ampersand is Qt's way to show a single "&" instead of marking a shortcut
        // key.
        QCOMPARE(texts,
                 QStringList({"Add text watermark", "Add text && image watermark", "Edit watermark", "Templates"}));
        QCOMPARE(watermark->menu()->actions().last()->menu(), watermark->templatesMenu());

        // cleanup() has closed the documents of earlier tests, so the button must start out
        // disabled.
        QVERIFY(!watermark->isEnabled());
        QVERIFY(open());
        QVERIFY(watermark->isEnabled());
        closeAll();
        QVERIFY(!watermark->isEnabled());
    }

    // Rows and tool bar: built-in rows cannot be deleted; "New" needs a
    // watermark and room for one more user template; "Clear" a user one.
    void panel_data()
    {
        // The last two rows differ only in the count, 19 against 20, so a disabled "New" in the
        // last one can come only from the limit. In "no watermark" there is room, so only the
        // missing watermark disables it.
        QTest::addColumn<int>("users");
        QTest::addColumn<bool>("withWatermark");
        QTest::addColumn<bool>("newEnabled");
        QTest::newRow("nothing") << 0 << false << false;
        QTest::newRow("no watermark") << 1 << false << false;
        QTest::newRow("19 user templates") << 19 << true << true;
        QTest::newRow("20 user templates") << 20 << true << false;
    }
    // Templates, document and watermark are all set up before the panel is built, because the
    // panel shows the state at the moment of opening.
    void panel()
    {
        QFETCH(int, users);
        QFETCH(bool, withWatermark);
        QFETCH(bool, newEnabled);
        setUserTemplates(users);
        VyPDFDocumentView *view = open();
        QVERIFY(view);
        if (withWatermark)
            QVERIFY(addDraft(view));
        Panel panel(button());
        QCOMPARE(panel.headings, QStringList({"Builtin templates:", "User templates:"}));
        // The built-in templates take the first three places in this order; user templates follow.
        QCOMPARE(panel.names(panel.templates).mid(0, 3), QStringList({"confidential", "Draft", "Original"}));
        // With 19 user templates, for example, there are 22 rows and 19 delete buttons.
        QCOMPARE(panel.templates.size(), 3 + users);
        // Skipping the three built-in names must leave exactly the names with delete buttons, in
        // the same order.
        QCOMPARE(panel.names(panel.deletes), panel.names(panel.templates).mid(3));
        QVERIFY(panel.add && panel.clear);
        QCOMPARE(panel.add->text(), QString("New"));
        QCOMPARE(panel.add->isEnabled(), newEnabled);
        QCOMPARE(panel.clear->isEnabled(), users > 0);
    }

    // A click adds the template's watermark to the data and to every page;
    // a second one warns and changes nothing.
    void templateClickAddsWatermark()
    {
        VyPDFDocumentView *view = open();
        QVERIFY(view);
        Watermark *watermark = addDraft(view);
        QVERIFY(watermark);
        QCOMPARE(plainText(watermark), QString("Draft"));
        QCOMPARE(watermark->rotation(), 45.0);
        for (int page = 0; page < 2; ++page)
            QVERIFY2(watermarkObjects(view->pdfDocument(), page) > 0, qPrintable(QString::number(page)));

        // The answer is set up before the click, since the click does not return while the warning
        // is open.
        vyAnswerMessageBox("A watermark already exists in the document, remove it first to add new one.",
                           VyMessageBox::Ok);
        Panel(button()).templateButton("Original")->click();
        // Both checks are needed: the same object could have been given new text, and a new object
        // could hold the same text.
        QCOMPARE(view->pdfDocument()->privateData()->textDocumentsItem()->watermarkTextDocument(), watermark);
        QCOMPARE(plainText(watermark), QString("Draft"));
    }

    // The name box offers the watermark's text; a name in use (here a
    // built-in one) is refused and asked again; the new name is stored.
    void newStoresCurrentWatermark()
    {
        VyPDFDocumentView *view = open();
        QVERIFY(view);
        QVERIFY(addDraft(view));
        Panel panel(button());
        QVERIFY(panel.add && panel.add->isEnabled());
        // The box offers "Draft", the text of the current watermark; the answer is a name already
        // taken by a built-in template.
        answerName("Draft", "Original");
        // The second name box opens only after this warning is closed, so its answer is set up
        // while the warning is showing. It then offers the refused name "Original", not "Draft"
        // again.
        vyAnswerMessageBox("A watermark template with this name already exist. Choose another one.", VyMessageBox::Ok,
                           [] { answerName("Original", "Mine"); });
        // The whole exchange of name box, warning and second name box runs inside this one call.
        panel.add->trigger();
        QVERIFY(m_templates->isUserTemplate("Mine"));
        // The created document belongs to the caller, hence the unique_ptr.
        std::unique_ptr<Watermark> stored(m_templates->createWatermarkDocument("Mine"));
        QVERIFY(stored);
        QCOMPARE(plainText(stored.get()), QString("Draft"));
        QVERIFY(m_templates->writeFile());
        // A new manager on the same file knows only what was written, so this proves that the
        // template survives a restart.
        QCOMPARE(VyPDFWatermarkTemplateManager(storePath()).isUserTemplate("Mine"), true);
    }

    // The document closed after the menu opened, or while the name is
    // asked for: nothing is stored and nothing breaks.
    void newAfterTheDocumentClosed()
    {
        VyPDFDocumentView *view = open();
        QVERIFY(view);
        QVERIFY(addDraft(view));
        // Taken while the watermark exists, so that its "New" action can be triggered after the
        // document is gone.
        Panel before(button());
        closeAll();
        bool asked = false;
        {
            // No box is expected here, but one that did open would block the test for good. The
            // zero-interval timer fires in the box's event loop, notes the box and cancels it, so
            // the test fails instead of hanging.
            QTimer watch;
            connect(&watch, &QTimer::timeout, [&asked] {
                if (auto *box = vyOpenTopLevel<VyMessageInputBox>()) {
                    asked = true;
                    box->onCancelButtonClicked();
                }
            });
            watch.start(0);
            before.add->trigger();
        }
        // Without a box no event loop ran inside the trigger, so the timer never got to fire.
        QVERIFY(!asked);

        view = open();
        QVERIFY(view);
        QVERIFY(addDraft(view));
        Panel during(button());
        // The document closes under the open box, and the name is confirmed afterwards all the
        // same; the confirmed name must have no effect.
        answerName("Draft", "Late", [this] { closeAll(); });
        during.add->trigger();
        QVERIFY(!m_templates->contains("Late"));
    }

    // Deleting one user template or all of them asks first; only Yes
    // deletes, and built-in templates stay.
    void deleteAndClear()
    {
        setUserTemplates(2);
        // Writes both templates first, so the later reads show that they were removed from an
        // existing file.
        QVERIFY(m_templates->writeFile());
        QVERIFY(open());
        Panel panel(button());
        QCOMPARE(panel.deletes.size(), 2);
        vyAnswerMessageBox("Are you sure you want to delete this watermark user template?", VyMessageBox::No);
        // The same button is clicked for No and for Yes; the panel is not rebuilt in between.
        panel.deletes.at(0)->click();
        QVERIFY(m_templates->isUserTemplate("user 0"));
        vyAnswerMessageBox("Are you sure you want to delete this watermark user template?", VyMessageBox::Yes);
        panel.deletes.at(0)->click();
        QVERIFY(!m_templates->isUserTemplate("user 0"));
        QVERIFY(m_templates->writeFile());
        // Three built-in templates and "user 1" make four.
        QCOMPARE(VyPDFWatermarkTemplateManager(storePath()).templates().size(), 4);

        // Cancel has to keep the templates just as No does.
        vyAnswerMessageBox("Are you sure you want to delete all watermark user templates?", VyMessageBox::Cancel);
        panel.clear->trigger();
        QVERIFY(m_templates->isUserTemplate("user 1"));
        vyAnswerMessageBox("Are you sure you want to delete all watermark user templates?", VyMessageBox::Yes);
        panel.clear->trigger();
        QVERIFY(m_templates->writeFile());
        const VyPDFWatermarkTemplateManager reread(storePath());
        // Only the three built-in templates are left in the file.
        QCOMPARE(reread.templates().size(), 3);
        QVERIFY(!reread.isUserTemplate("user 1"));
        // A stale row of a deleted template asks nothing.
        panel.deletes.at(1)->click();
    }

    // The sign panel: a row per template with its kind's icon and a delete
    // button; with none, the heading and two rules, "Clear" disabled.
    void signPanel_data()
    {
        QTest::addColumn<int>("count");
        QTest::newRow("empty") << 0;
        QTest::newRow("three kinds") << 3;
    }
    void signPanel()
    {
        QFETCH(int, count);
        // The order of this array is the order expected in the panel. With a count of 0 none of
        // them is added.
        std::unique_ptr<VyPDFSignTemplate> made[] = {std::make_unique<VyPDFImageSignTemplate>("Picture"),
                                                     std::make_unique<VyPDFTextSignTemplate>("Typed"),
                                                     std::make_unique<VyPDFVectorSignTemplate>("Drawn")};
        for (int i = 0; i < count; ++i)
            QVERIFY(m_signs->add(made[i]));
        QVERIFY(open());
        auto *sign = m_widget->ribbonCategory("edit", "sign")->findChild<VySignCustomRibbonToolButton *>();
        QVERIFY(sign && sign->isEnabled());
        QCOMPARE(sign->text(), QString("Sign"));
        Panel panel(sign->menu());
        QCOMPARE(panel.headings, QStringList({"Templates:"}));
        // Row 0 is the heading, row 1 a rule, then one row per template and the closing rule: rows
        // 1 and 2 when empty, 1 and 5 with three signs.
        QCOMPARE(panel.ruleRows, QList<int>({1, 2 + count}));
        QCOMPARE(panel.names(panel.templates), QStringList({"Picture", "Typed", "Drawn"}).mid(0, count));
        QCOMPARE(panel.names(panel.deletes), panel.names(panel.templates));
        // Unlike the watermark's, this "New" needs nothing in the document, so it is enabled with
        // an empty list too.
        QVERIFY(panel.add && panel.add->isEnabled());
        QCOMPARE(panel.clear->isEnabled(), count > 0);
        if (count == 0)
            return;
        // Each kind its own icon.
        QList<QImage> icons;
        // The icons are compared as rendered pixels, since two QIcon objects tell nothing about
        // looking alike.
        for (QToolButton *button : panel.templates)
            icons << button->icon().pixmap(16).toImage();
        QVERIFY(icons.at(0) != icons.at(1) && icons.at(1) != icons.at(2) && icons.at(0) != icons.at(2));

        m_signRecorder->placed.clear();
        panel.templateButton("Typed")->click();
        // One entry with the right name shows that the command ran once and received its arguments
        // in the expected type.
        QCOMPARE(m_signRecorder->placed, QStringList({"Typed"}));

        vyAnswerMessageBox("Are you sure you want to delete this sign template?", VyMessageBox::Cancel);
        // Index 2 is the "Drawn" row, the last one added.
        panel.deletes.at(2)->click();
        QVERIFY(m_signs->contains("Drawn"));
        vyAnswerMessageBox("Are you sure you want to delete this sign template?", VyMessageBox::Yes);
        panel.deletes.at(2)->click();
        QVERIFY(!m_signs->contains("Drawn"));
        // "Picture" and "Typed" are still in the list here, so clearing has something to delete.
        vyAnswerMessageBox("Are you sure you want to delete all sign templates?", VyMessageBox::Yes);
        panel.clear->trigger();
        QCOMPARE(m_signs->count(), 0);
    }

    // "New" opens the sign template editor, whose "Add" puts the sign into
    // the list; at 20 templates "New" is disabled. "Discard" adds nothing.
    void signPanelNew()
    {
        // Adds 19 signs named "Sign2" to "Sign20". That leaves room for exactly one more and keeps
        // "Sign1" free as the name to be proposed.
        for (int i = 0; i < VySignCustomRibbonToolButton::MaxTemplates - 1; ++i) {
            std::unique_ptr<VyPDFSignTemplate> sign =
                    std::make_unique<VyPDFVectorSignTemplate>(QStringLiteral("Sign%1").arg(i + 2));
            QVERIFY(m_signs->add(sign));
        }
        QVERIFY(open());
        auto *sign = m_widget->ribbonCategory("edit", "sign")->findChild<VySignCustomRibbonToolButton *>();
        QVERIFY(sign);
        // Discarding comes first: it must leave the list as it was, so the second pass finds the
        // same free place and the same proposed name.
        for (bool add : {false, true}) {
            Panel panel(sign->menu());
            QVERIFY(panel.add && panel.add->isEnabled());
            // Filled by the lambda through references and compared only after the trigger returns,
            // when the editor has been closed.
            QString title, proposed;
            vyWhenOpen<VyPDFSignTemplateEditor>(vyOpenWindowContent<VyPDFSignTemplateEditor>,
                                                [&](VyPDFSignTemplateEditor *p_editor) {
                                                    title = p_editor->window()->windowTitle();
                                                    proposed = p_editor->nameLineEdit()->text();
                                                    // A stroke is begun in both passes, so discarding is
                                                    // tried on a drawn sign and not just on an empty
                                                    // editor.
                                                    p_editor->scene()->beginStroke(QPointF(10, 10));
                                                    (add ? p_editor->addButton() : p_editor->cancelButton())->click();
                                                });
            panel.add->trigger();
            QCOMPARE(title, QString("Create Sign Template"));
            QCOMPARE(proposed, QString("Sign1"));
            QCOMPARE(m_signs->contains("Sign1"), add);
        }
        QCOMPARE(m_signs->count(), VySignCustomRibbonToolButton::MaxTemplates);
        Panel full(sign->menu());
        QVERIFY(full.add && !full.add->isEnabled());
    }

    // The stamp panel: the built-in stamps without delete buttons, then the
    // user's with them, each row's tooltip a picture of its stamp; a click
    // makes the stamp current and starts the stamp tool afresh, also when it
    // was active already. "New" opens the stamp template editor while the
    // eleven built-in and the user stamps are fewer than 20.
    void stampPanel_data()
    {
        // Nine is the limit case: with the eleven built-in stamps it makes 20. The row with two
        // user stamps is also the one that opens the editor.
        QTest::addColumn<int>("users");
        QTest::newRow("no user stamps") << 0;
        QTest::newRow("two user stamps") << 2;
        QTest::newRow("nine user stamps") << 9;
    }
    void stampPanel()
    {
        QFETCH(int, users);
        for (int i = 0; i < users; ++i)
            QVERIFY(m_stamps->addUserTemplate(VyPDFStampTemplate(QStringLiteral("Mine %1").arg(i), 1)));
        VyPDFDocumentView *view = open();
        QVERIFY(view);
        auto *stamp = m_widget->ribbonCategory("comment", "stamp")->findChild<VyStampCustomRibbonToolButton *>();
        QVERIFY(stamp && stamp->isEnabled());
        Panel panel(stamp->menu());
        QCOMPARE(panel.headings, QStringList({"Builtin templates:", "User templates:"}));
        QCOMPARE(panel.templates.size(), 11 + users);
        QStringList userNames;
        for (int i = 0; i < users; ++i)
            userNames << QStringLiteral("Mine %1").arg(i);
        QCOMPARE(panel.names(panel.deletes), userNames);
        // The first eleven places belong to the built-in stamps, so the user's start at index 11.
        QCOMPARE(panel.names(panel.templates).mid(11), userNames);
        // Rules under each heading and below the user rows.
        QCOMPARE(panel.ruleRows, QList<int>({1, 15, 16 + users}));
        // The preview is drawn when the tooltip is first asked for.
        QToolButton *approved = panel.templateButton("Approved");
        QCOMPARE(approved->toolTip(), QString());
        // The event is sent straight to the button, so the tooltip is filled when sendEvent()
        // returns, with no mouse movement or delay.
        QHelpEvent tip(QEvent::ToolTip, QPoint(2, 2), approved->mapToGlobal(QPoint(2, 2)));
        QCoreApplication::sendEvent(approved, &tip);
        QVERIFY(approved->toolTip().startsWith("<img src='data:image/png;base64, "));
        QVERIFY(panel.add);
        // Eight user stamps would still leave one place, 11 + 8 = 19; nine reach 20 and disable
        // "New".
        QCOMPARE(panel.add->isEnabled(), users < 9);
        QCOMPARE(panel.clear->isEnabled(), users > 0);
        if (users == 2) {
            // The editor opens over the main window; discarding adds nothing.
            bool opened = false;
            vyWhenOpen<VyPDFStampTemplateEditor>(vyOpenWindowContent<VyPDFStampTemplateEditor>,
                                                 [&opened](VyPDFStampTemplateEditor *p_editor) {
                                                     opened = true;
                                                     QCOMPARE(p_editor->nameLineEdit()->text(), QString("Stamp1"));
                                                     p_editor->discardTemplateButton()->click();
                                                 });
            panel.add->trigger();
            // Guards the checks inside the lambda: had the editor never opened, they would not
            // have run and nothing would have failed.
            QVERIFY(opened);
            QCOMPARE(m_stamps->count(), 11 + users);
        }

        VyPDFToolManager *tools = vyToolManager(view);
        QVERIFY(VyPDFToolManager::isToolBuilt(VyToolId::Stamp));
        // The tool is made active beforehand, the harder case: a click that merely set the tool
        // again would change nothing.
        tools->setActiveTool(VyToolId::Stamp);
        // Created after the call above, so that change is not among those counted.
        QSignalSpy changes(tools, &VyPDFToolManager::sActiveToolChanged);
        panel.templateButton("Approved")->click();
        QCOMPARE(m_stamps->currentTemplate()->name(), QString("Approved"));
        // The signal carries the old tool and then the new one. Starting afresh shows as two
        // changes, from the stamp tool to none and from none back to it.
        QCOMPARE(changes.size(), 2);
        QCOMPARE(changes.at(0), QVariantList({int(VyToolId::Stamp), 0}));
        QCOMPARE(changes.at(1), QVariantList({0, int(VyToolId::Stamp)}));
        // Without user stamps there is no delete button, and at(0) on the empty list would be out
        // of range.
        if (users == 0)
            return;
        vyAnswerMessageBox("Are you sure you want to delete this user stamp template?", VyMessageBox::No);
        panel.deletes.at(0)->click();
        QVERIFY(m_stamps->isUserTemplate("Mine 0"));
        vyAnswerMessageBox("Are you sure you want to delete this user stamp template?", VyMessageBox::Yes);
        panel.deletes.at(0)->click();
        QVERIFY(!m_stamps->isUserTemplate("Mine 0"));
        vyAnswerMessageBox("Are you sure you want to delete all user stamp templates?", VyMessageBox::Yes);
        panel.clear->trigger();
        // Clearing takes the remaining user stamps and leaves the eleven built-in ones.
        QCOMPARE(m_stamps->count(), 11);
    }

    // Stores damaged or too large: each menu tells so once, in a note above
    // its rows, and lists what was kept; a stamp's preview is drawn at most
    // 300 points on its longer side, however large the stamp.
    void storeProblemsToldOnce()
    {
        QVERIFY(open());
        // The note is expected to show this file name, space included, without its directory.
        const QString stampStore = m_dir.filePath("big stamps.tmpl");
        {
            QFile file(stampStore);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QDataStream stream(&file);
            // The writer must use the version the manager reads with, or the stream's values could
            // be decoded differently.
            stream.setVersion(VyPDFStampTemplateManager::StreamVersion);
            // The store begins with the number of templates, followed by the templates themselves.
            stream << qint32(2);
            VyPDFStampTemplate large("Largest", VyPDFStampTemplate::User), huge("Huge", VyPDFStampTemplate::User);
            large.setSize(QSizeF(14400, 7200));
            huge.setSize(QSizeF(20000, 20000));
            // The stamp to be refused is written first. Finding "Largest" in the menu then proves
            // that reading goes on after a refused entry.
            huge.write(stream);
            large.write(stream);
        }
        // Reads a separate file, so the note has to name the file that was read and not the
        // manager's usual store.
        m_stamps->readFile(stampStore, VyPDFStampTemplate::User);
        auto *stamp = m_widget->ribbonCategory("comment", "stamp")->findChild<VyStampCustomRibbonToolButton *>();
        QVERIFY(stamp);
        const QString stampNote =
                "The template file \"big stamps.tmpl\" is damaged or too large. The templates that could be read are "
                "kept; the others were left out.";
        {
            Panel panel(stamp->menu());
            QCOMPARE(panel.headings, QStringList({stampNote, "Builtin templates:", "User templates:"}));
            // "Huge", at 20000 points a side, is left out; "Largest", at 14400 by 7200, is kept.
            QCOMPARE(panel.names(panel.deletes), QStringList({"Largest"}));
            QToolButton *largest = panel.templateButton("Largest");
            QHelpEvent tip(QEvent::ToolTip, QPoint(2, 2), largest->mapToGlobal(QPoint(2, 2)));
            QCoreApplication::sendEvent(largest, &tip);
            const QString prefix = "<img src='data:image/png;base64, ";
            QVERIFY(largest->toolTip().startsWith(prefix));
            // Cuts off the prefix and takes what stands before the closing quote. Base64 has no
            // quote character, so this is the complete image data.
            const QImage preview = QImage::fromData(
                    QByteArray::fromBase64(largest->toolTip().mid(prefix.size()).section('\'', 0, 0).toLatin1()));
            const double scale = VyApplication::instance()->dpiScale();
            // 14400 by 7200 is shrunk to 300 by 150, keeping the proportions, and then multiplied
            // by the screen scale: at a scale of 2 the image is 600 by 300 pixels.
            QCOMPARE(preview.size(), QSize(int(300 * scale), int(150 * scale)));
        }
        // The first opening has used up the note, so this one shows the plain headings.
        QCOMPARE(Panel(stamp->menu()).headings, QStringList({"Builtin templates:", "User templates:"}));
        m_stamps->removeAllUserTemplates();

        // 25 signs: the first 20 are kept.
        m_signs->clear();
        {
            // This is the sign list's own store, overwritten behind its back; readFile() below
            // then loads it.
            QFile file(m_dir.filePath("signs.tmpl"));
            QVERIFY(file.open(QIODevice::WriteOnly));
            QDataStream stream(&file);
            stream.setVersion(VyPDFSignTemplate::StreamVersion);
            // The announced number matches the signs that follow, so the file is whole and only
            // exceeds the limit.
            stream << qint32(25);
            for (int i = 0; i < 25; ++i)
                VyPDFVectorSignTemplate(QStringLiteral("S%1").arg(i)).write(stream, false);
        }
        m_signs->readFile();
        QCOMPARE(m_signs->count(), VySignCustomRibbonToolButton::MaxTemplates);
        auto *sign = m_widget->ribbonCategory("edit", "sign")->findChild<VySignCustomRibbonToolButton *>();
        QVERIFY(sign);
        {
            Panel panel(sign->menu());
            QCOMPARE(panel.headings.size(), 2);
            // Only the start is compared; the full wording is checked with the stamps above.
            QVERIFY(panel.headings.first().startsWith("The template file \"signs.tmpl\" is damaged or too large."));
            QCOMPARE(panel.templates.size(), 20);
            // The kept signs fill the list to its limit, so "New" is disabled as after adding 20
            // by hand.
            QVERIFY(panel.add && !panel.add->isEnabled());
        }
        QCOMPARE(Panel(sign->menu()).headings, QStringList({"Templates:"}));
        m_signs->clear();
    }

    // The proposed name: the first paragraph's first 32 characters,
    // trimmed; "Unnamed" without text.
    void proposedName_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("proposed");
        // A null string stands for a watermark that never had text data, which is a different case
        // from blank text.
        QTest::newRow("no text") << QString() << "Unnamed";
        QTest::newRow("first paragraph") << "Top secret\nsecond"
                                         << "Top secret";
        // The first paragraph has only spaces, so trimming leaves an empty name. Neither the
        // second paragraph nor "Unnamed" takes its place.
        QTest::newRow("blank") << "   \nsecond"
                               << "";
        // Shows that cutting comes before trimming: the first 32 characters are two spaces and 30
        // letters, which trim to 30. Trimming first would give 32 letters.
        QTest::newRow("long") << "  " + QString(40, 'x') << QString(30, 'x');
    }
    void proposedName()
    {
        QFETCH(QString, text);
        QFETCH(QString, proposed);
        Watermark watermark;
        // For the null string the watermark is left as constructed, without any text data.
        if (!text.isNull()) {
            VyTextDocument document;
            document.setPlainText(text);
            watermark.setTextData(document.toByteArray());
        }
        // The function is static and works on the watermark alone, so this test opens no document.
        QCOMPARE(VyWatermarkCustomRibbonToolButton::proposedTemplateName(watermark), proposed);
    }
};

int main(int argc, char **argv)
{
    // The application must exist before the tests, which reach it through instance(). Declared
    // first, it is also destroyed last, after the test object and its temporary directory.
    VyApplication app(argc, argv);
    TestTemplateMenuItems test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_vytemplatemenuitems.moc"
