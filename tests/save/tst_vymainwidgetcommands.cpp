// The application commands run in the real main widget.

#include "../common/VyTestModalAnswers.h"
#include "SaveTestUtil.h"
#include "VyApplication.h"
#include "VyApplicationCommands.h"
#include "VyCustomTitlebarWindow.h"
#include "VyMainWidget.h"
#include "VyMainWidgetServiceCommands.h"
#include "VyMainWindowViewServices.h"
#include "VyOpenPDFDocumentsCommand.h"
#include "VyOpenToolCommands.h"
#include "VyPDFFileSizeReducerWidget.h"
#include "VyPDFSplitterMergerWidget.h"
#include "VySearchTextCustomRibbonToolButton.h"
#include "VyPDFDocument.h"
#include "VyPDFDocumentView.h"
#include "VyPDFLibrary.h"
#include "VySavePDFDocumentCommand.h"
#include "VySettings.h"
#include "VyUserPrompts.h"
#include "startup/VyAboutWidget.h"
#include "startup/VyProductLinks.h"

#include <QDesktopServices>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace SaveTestUtil;

// Receives the links the help command hands to the desktop.
class UrlReceiver : public QObject
{
    Q_OBJECT

public:
    // Links are kept in the order they arrive. The test compares the whole list, so a missing,
    // repeated or extra link fails it.
    QList<QUrl> urls;

public slots:
    // QDesktopServices calls this by the name "handle", so it must stay an invokable slot that
    // takes one QUrl; after a rename the code would still compile but no link would arrive.
    void handle(const QUrl &p_url) { urls.append(p_url); }
};

// A context that is no main widget.
class OtherContext : public VyCommandContext
{
};

// Closes the tool window that shows the content T once it is open and sets
// p_seen (after the missing-qpdf message when qpdf is not installed, the tool
// closes itself).
template<typename T>
void closeToolWhenOpen(const QString &p_toolName, bool *p_seen)
{
    *p_seen = false;
    // Both branches only arrange the answer and return. The caller must do this before it runs the
    // command, which blocks until the tool's window has closed.
    if (QStandardPaths::findExecutable(QStringLiteral("qpdf")).isEmpty()) {
        // With the name filled in, the text reads for example: Unable to run 'Split & Merge Tool'.
        // Missing dependency. (1)
        vyAnswerMessageBox(QStringLiteral("Unable to run '%1'. Missing dependency. (1)").arg(p_toolName),
                           VyMessageBox::Ok, [p_seen] { *p_seen = true; });
        return;
    }
    // The callback keeps the caller's pointer, so the bool behind p_seen must live until the tool
    // has opened.
    vyWhenOpen<T>(vyOpenWindowContent<T>, [p_seen](T *p_tool) {
        *p_seen = true;
        // The content sits inside a top-level window. Closing that window is what lets the blocked
        // command return.
        p_tool->window()->close();
    });
}

// Library, settings and prompts are set up once for both tests, while each test builds its own
// VyMainWidget. Commands are run by number through the widget's command manager, and their integer
// result is checked first, then what they changed in the widget.
class TstVyMainWidgetCommands : public QObject
{
    Q_OBJECT

private:
    // Holds the PDF files of the tests and is removed together with the test object.
    QTemporaryDir m_dir;
    // Texts caught by the replaced message prompt. They pile up until a test clears them, so clear
    // the list before checking for an exact set of messages.
    QStringList m_messages;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        VyApplication::instance()->setSettings(new VySettings());
        QVERIFY(VyPDFLibrary::instance()->initialize());
        VyApplicationCommands::install();
        VyMainWindowViewServices::install();
        // Records the text and answers OK at once, so that no message box stops the unattended
        // run.
        VyUserPrompts::functions().message = [this](QWidget *, const QString &, const QString &p_text, int, int,
                                                    const QSize &, bool, Qt::TextFormat) {
            m_messages.append(p_text);
            return int(VyMessageBox::Ok);
        };
    }

    void cleanupTestCase()
    {
        // The replaced prompt captures this object, and main destroys the test object before the
        // application, so the prompt must not outlast it.
        VyUserPrompts::reset();
        VyPDFLibrary::instance()->shutdown();
    }

    void newOpenAndSaveInTheMainWidget()
    {
        const QString bad = m_dir.filePath(QStringLiteral("bad.pdf"));
        const QString good = m_dir.filePath(QStringLiteral("good.pdf"));
        QVERIFY(VyTestPdf::writeFile(bad, "no PDF"));
        QVERIFY(writeTestPdf(good));

        VyMainWidget mainWidget;
        VyCommandManager *manager = mainWidget.commandManager();
        QCOMPARE(manager->executeCommand(0, nullptr, nullptr), 0);
        QCOMPARE(mainWidget.totalTabs(), 1);
        // Kept because the save commands further down name this view explicitly, after a second
        // tab has been opened.
        auto *created = qobject_cast<VyPDFDocumentView *>(mainWidget.currentDocumentView());
        QVERIFY(created);
        QCOMPARE(created->pdfDocument()->name(), QStringLiteral("Unnamed"));
        QCOMPARE(created->pdfDocument()->pageCount(), 1);

        VyOpenPDFDocumentsCommand::Arguments open;
        // The unreadable file comes first, so the tab count going from 1 to 2 shows that its
        // failure does not keep the good file from opening. The command still returns 0.
        open.filePaths = QStringList {bad, good};
        QCOMPARE(manager->executeCommand(100, &open, nullptr), 0);
        QCOMPARE(mainWidget.totalTabs(), 2);
        // One message is expected for the whole call; its table rows are counted next.
        QCOMPARE(m_messages.size(), 1);
        QCOMPARE(m_messages.first().count(QStringLiteral("<tr>")), 2);
        QVERIFY(mainWidget.isFileOpen(good, nullptr));
        QVERIFY(VyApplication::instance()->documentHistory().contains(good));

        // Saving the new document onto the other tab's file is refused.
        m_messages.clear();
        // Read before the refused save, so that the comparison after it can prove the file was
        // left untouched.
        const QByteArray before = fileBytes(good);
        VySavePDFDocumentCommand::Arguments save;
        save.documentView = created;
        save.filePath = good;
        QCOMPARE(manager->executeCommand(205, &save, nullptr), 1);
        // Comparing the whole list also proves that exactly one message came up, which is why the
        // list was cleared first.
        QCOMPARE(m_messages,
                 QStringList {QStringLiteral("File cannot be written because it is opened in this application.\n\n")
                              + good});
        QCOMPARE(fileBytes(good), before);

        // The same record is used again with only the path changed, so the path alone decides
        // between result 1 and 0.
        save.filePath = m_dir.filePath(QStringLiteral("saved.pdf"));
        QCOMPARE(manager->executeCommand(205, &save, nullptr), 0);
        QCOMPARE(created->pdfDocument()->filePath(), save.filePath);
        QVERIFY(!created->pdfDocument()->isModified());
    }

    // The tools, help, about, magnifier and main search commands: their
    // records and context are checked, then they reach what they open.
    void toolsHelpAboutMagnifierAndSearch()
    {
        VyMainWidget mainWidget;
        VyCommandManager *manager = mainWidget.commandManager();
        VyOpenAboutDialogCommand::Arguments foreign;
        // An argument record of the wrong type gives 3. The record belongs to the about command,
        // so 400 must return 3 (true equals true), while 1000 gets its own type and must return
        // something else (false equals false).
        for (int id : {400, 401, 402, 800, 801, 802, 900, 1000, 1200, 1300})
            QCOMPARE(manager->executeCommand(id, &foreign, nullptr) == 3, id != 1000);
        OtherContext other;
        // Built directly instead of through the manager, so that the command gets a context that
        // is no main widget; it then returns 4.
        QCOMPARE(VyOpenPDFSplitMergeToolCommand(&other).execute(nullptr, nullptr), 4);
        QCOMPARE(VyMainSearchTextCommand(&other, 1).execute(nullptr, nullptr), 4);

        // The two tools return once their window has closed.
        bool seen = false;
        closeToolWhenOpen<VyPDFSplitterMergerWidget>(QStringLiteral("Split & Merge Tool"), &seen);
        QCOMPARE(manager->executeCommand(1200, nullptr, nullptr), 0);
        QVERIFY(seen);
        // This call sets seen back to false, so the second check cannot pass on what the first
        // tool left there.
        closeToolWhenOpen<VyPDFFileSizeReducerWidget>(QStringLiteral("File Size Reduce Tool"), &seen);
        QCOMPARE(manager->executeCommand(1300, nullptr, nullptr), 0);
        QVERIFY(seen);
        // Neither tool may leave its window behind.
        QVERIFY(!vyOpenWindowContent<VyPDFSplitterMergerWidget>()
                && !vyOpenWindowContent<VyPDFFileSizeReducerWidget>());

        // Help: the help page of the current language goes to the desktop.
        UrlReceiver receiver;
        // While this handler is set, https links go to the receiver and no browser opens. Links of
        // another scheme would not be caught.
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &receiver, "handle");
        QCOMPARE(manager->executeCommand(900, nullptr, nullptr), 0);
        // The receiver is a local object, so the handler is taken away before it goes out of
        // scope.
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QCOMPARE(receiver.urls, QList<QUrl> {QUrl(VyProductLinks::instance().defaultLinks().faqPage)});

        // About returns with its window open.
        QCOMPARE(manager->executeCommand(1000, nullptr, nullptr), 0);
        auto *about = vyOpenWindowContent<VyAboutWidget>();
        QVERIFY(about);
        QCOMPARE(about->window()->windowTitle(), QStringLiteral("About"));
        QCOMPARE(about->window()->windowModality(), Qt::ApplicationModal);
        // QPointer turns null when the window is deleted, which a plain pointer could not show.
        QPointer<QWidget> aboutWindow = about->window();
        aboutWindow->close();
        // The deletion may need a turn of the event loop after close(), so this waits and polls
        // instead of checking once.
        QTRY_VERIFY(aboutWindow.isNull());

        // The magnifier: none at first, then the one 400 opened, none after 401.
        VyGetMagnifyWindowCommand::Results magnifier;
        // Each of the two result records also serves as the wrong type for the other command.
        VyMainSearchTextCommand::Results search;
        // Without a record, or with another command's record, 402 has nowhere to put its answer
        // and returns 5. Having no magnifier is no error: the result is 0 with a null pointer.
        QCOMPARE(manager->executeCommand(402, nullptr, nullptr), 5);
        QCOMPARE(manager->executeCommand(402, nullptr, &search), 5);
        QCOMPARE(manager->executeCommand(402, nullptr, &magnifier), 0);
        QVERIFY(!magnifier.magnifyWindow);
        QCOMPARE(manager->executeCommand(400, nullptr, nullptr), 0);
        QCOMPARE(manager->executeCommand(402, nullptr, &magnifier), 0);
        QVERIFY(magnifier.magnifyWindow);
        QCOMPARE(static_cast<QWidget *>(magnifier.magnifyWindow), mainWidget.magnifyWindow());
        QCOMPARE(manager->executeCommand(401, nullptr, nullptr), 0);
        // The record still holds the pointer from the earlier call, so the null afterwards shows
        // that 402 overwrites it.
        QCOMPARE(manager->executeCommand(402, nullptr, &magnifier), 0);
        QVERIFY(!magnifier.magnifyWindow);

        // The main search field: 801 needs its record, 802 clears the field.
        auto *searchButton = mainWidget.findChild<VySearchTextCustomRibbonToolButton *>();
        QVERIFY(searchButton);
        auto *field = searchButton->findChild<QLineEdit *>();
        QVERIFY(field);
        field->setText(QStringLiteral("needle"));
        QCOMPARE(manager->executeCommand(801, nullptr, nullptr), 5);
        QCOMPARE(manager->executeCommand(801, nullptr, &magnifier), 5);
        QCOMPARE(manager->executeCommand(801, nullptr, &search), 0);
        QCOMPARE(search.searchText, QStringLiteral("needle"));
        // Unlike 801, command 800 accepts a result record of another type and returns 0.
        QCOMPARE(manager->executeCommand(800, nullptr, &magnifier), 0);
        QCOMPARE(manager->executeCommand(802, nullptr, nullptr), 0);
        QVERIFY(field->text().isEmpty());
    }
};

int main(int argc, char **argv)
{
    // Set before the application is constructed, so that warnings during its start are silenced
    // too.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.svg.warning=false"));
    VyApplication app(argc, argv);
    // Constructed after the application and therefore destroyed before it. The main function is
    // written out because the tests need a VyApplication, which QTEST_MAIN would not create.
    TstVyMainWidgetCommands test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_vymainwidgetcommands.moc"
