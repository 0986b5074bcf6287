// The application commands run in the real main widget.

#include "../common/VySaveTestUtil.h"
#include "../common/VyTestModalAnswers.h"
#include "VyAppCommandArguments.h"
#include "VyApplication.h"
#include "VyCommandId.h"
#include "VyCommandRegistry.h"
#include "VyCustomTitlebarWindow.h"
#include "VyMainWidget.h"
#include "VyPDFDocument.h"
#include "VyPDFDocumentSingleView.h"
#include "VyPDFDocumentView.h"
#include "VyPDFFileSizeReducerWidget.h"
#include "VyPDFLibrary.h"
#include "VyPDFSplitterMergerWidget.h"
#include "VyPDFViewCommands.h"
#include "VyPendingCommand.h"
#include "VyProductLinks.h"
#include "VySearchTextCustomRibbonToolButton.h"
#include "VySettings.h"
#include "VySettingsWidget.h"
#include "VyPDFAnnotationHelper.h"
#include "VyUserPrompts.h"

#include "commands/VyApplicationCommands.h"
#include "commands/VyMainWidgetServiceCommands.h"
#include "commands/VyOpenPDFDocumentsCommand.h"
#include "commands/VyOpenToolCommands.h"
#include "commands/VySavePDFDocumentCommand.h"
#include "startup/VyAboutWidget.h"

#include <vypdf_nav.h>

#include <QDesktopServices>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QLoggingCategory>
#include <QPointer>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace SaveTestUtil;

// Receives the links the help command hands to the desktop.
class UrlReceiver : public QObject
{
    Q_OBJECT

public:
    // Filled in call order. The help test compares the whole list, so a link delivered twice would
    // fail just as a wrong one would.
    QList<QUrl> urls;

public slots:
    // Has to stay a slot with this name: QDesktopServices finds it by the string "handle" through
    // the meta-object, not by a function pointer.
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
    // Which window has to be answered depends on the machine: with no qpdf on the search path the
    // tool shows a message box in place of its normal run. Both branches set p_seen, so the
    // caller's check is the same either way.
    if (QStandardPaths::findExecutable(QStringLiteral("qpdf")).isEmpty()) {
        // Only arms the answer; the box appears later, while the caller runs the tool command.
        // p_seen therefore has to stay valid until that command has returned.
        vyAnswerMessageBox(QStringLiteral("Unable to run '%1'. Missing dependency. (1)").arg(p_toolName),
                           VyMessageBox::Ok, [p_seen] { *p_seen = true; });
        return;
    }
    // Also armed ahead of time, because the tool command does not return while its window is open
    // and nothing after it could close the window.
    vyWhenOpen<T>(vyOpenWindowContent<T>, [p_seen](T *p_tool) {
        *p_seen = true;
        // The tool is the content inside a window, so its top-level window is what gets closed;
        // that lets the waiting command return.
        p_tool->window()->close();
    });
}

// Qt Test runs the private slots in the order they are declared, with initTestCase first and
// cleanupTestCase last. The tests share the application object, its settings, the temporary folder
// and the message list, while each builds its own VyMainWidget and so starts without tabs.
class TstVyMainWidgetCommands : public QObject
{
    Q_OBJECT

private:
    // Holds every file the tests write and is removed together with the test object. File names
    // are shared between tests and data rows, so a later write under the same name replaces the
    // earlier file.
    QTemporaryDir m_dir;
    // Texts passed to the replaced message prompt, oldest first. It is not emptied between tests,
    // so a test that counts messages clears it just before the step it examines.
    QStringList m_messages;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Set before the first main widget is built; the settings test later reads the same object
        // back through settings() to restore a value.
        VyApplication::instance()->setSettings(new VySettings());
        QVERIFY(VyPDFLibrary::instance()->initialize());
        VyApplicationCommands::install();
        // Replaces the message prompt with one that records the text and answers Ok at once, so a
        // message sent through it cannot stop the run waiting for a click. The lambda captures
        // this, which is why cleanupTestCase resets the prompts while the test object still
        // exists.
        VyUserPrompts::functions().message = [this](QWidget *, const QString &, const QString &p_text, int, int,
                                                    const QSize &, bool, Qt::TextFormat) {
            m_messages.append(p_text);
            return int(VyMessageBox::Ok);
        };
    }

    void cleanupTestCase()
    {
        VyUserPrompts::reset();
        // Counterpart of initialize() in initTestCase. By now the documents and main widgets, all
        // local to their tests, are gone.
        VyPDFLibrary::instance()->shutdown();
    }

    // Follows one new document through a single main widget: it is created, a second file is
    // opened beside it, a save onto that file is refused, and a save to a free path succeeds.
    void newOpenAndSaveInTheMainWidget()
    {
        const QString bad = m_dir.filePath(QStringLiteral("bad.pdf"));
        const QString good = m_dir.filePath(QStringLiteral("good.pdf"));
        // Plain text instead of PDF data, so this file exists but cannot be loaded.
        QVERIFY(VyTestPdfWriter::writeFile(bad, "no PDF"));
        QVERIFY(writeTestPdf(good));

        VyMainWidget mainWidget;
        VyCommandManager *manager = mainWidget.commandManager();
        QCOMPARE(manager->executeCommand(VyCommandId::NewEmptyDocument, nullptr, nullptr), 0);
        QCOMPARE(mainWidget.totalTabs(), 1);
        auto *created = qobject_cast<VyPDFDocumentView *>(mainWidget.currentDocumentView());
        QVERIFY(created);
        QCOMPARE(created->pdfDocument()->name(), QStringLiteral("Unnamed"));
        QCOMPARE(created->pdfDocument()->pageCount(), 1);

        VyOpenPDFDocumentsCommand::Arguments open;
        // The unreadable file comes first on purpose: the good one after it must still open.
        open.filePaths = QStringList {bad, good};
        // The command reports 0 although one of the two files failed; the failure shows only in
        // the message checked below.
        QCOMPARE(manager->executeCommand(VyCommandId::OpenPDFDocuments, &open, nullptr), 0);
        // One tab from the new document and one from good.pdf; bad.pdf adds none.
        QCOMPARE(mainWidget.totalTabs(), 2);
        QCOMPARE(m_messages.size(), 1);
        // The message is an HTML table, and with one failed file it has exactly two rows.
        QCOMPARE(m_messages.first().count(QStringLiteral("<tr>")), 2);
        QVERIFY(mainWidget.isFileOpen(good, nullptr));
        QVERIFY(VyApplication::instance()->documentHistory().contains(good));

        // Saving the new document onto the other tab's file is refused.
        m_messages.clear();
        // Taken before the refused save, to prove afterwards that the file on disk was not
        // touched, not merely that an error came back.
        const QByteArray before = fileBytes(good);
        VySavePDFDocumentCommand::Arguments save;
        save.documentView = created;
        save.filePath = good;
        QCOMPARE(manager->executeCommand(VyCommandId::SaveViewDocumentToPath, &save, nullptr), 1);
        QCOMPARE(m_messages,
                 QStringList {QStringLiteral("File cannot be written because it is opened in this application.\n\n")
                              + good});
        QCOMPARE(fileBytes(good), before);

        // The same record is used again with only the path changed, so the open target is the sole
        // difference between the refused save and the successful one.
        save.filePath = m_dir.filePath(QStringLiteral("saved.pdf"));
        QCOMPARE(manager->executeCommand(VyCommandId::SaveViewDocumentToPath, &save, nullptr), 0);
        // After the save the document has taken over the new path, and its modified flag is
        // cleared.
        QCOMPARE(created->pdfDocument()->filePath(), save.filePath);
        QVERIFY(!created->pdfDocument()->isModified());
    }

    // Command 500 shows the settings dialog; a custom user name applied
    // there is the author (/T) of the next note, as qpdf reads the saved
    // file.
    void settingsCommandNamesTheNextNote()
    {
        const QString source = m_dir.filePath(QStringLiteral("note-source.pdf"));
        const QString target = m_dir.filePath(QStringLiteral("note-saved.pdf"));
        QVERIFY(writeTestPdf(source));
        VyMainWidget mainWidget;
        VyCommandManager *manager = mainWidget.commandManager();
        VyOpenPDFDocumentsCommand::Arguments open;
        open.filePaths = QStringList {source};
        QCOMPARE(manager->executeCommand(VyCommandId::OpenPDFDocuments, &open, nullptr), 0);
        auto *view = qobject_cast<VyPDFDocumentView *>(mainWidget.currentDocumentView());
        QVERIFY(view);
        QVERIFY(manager->findCommandFromRoot(VyCommandId::EditSettings)->isEnabled());

        QString title;
        // Armed before the command runs, since EditSettings returns only after the dialog has
        // closed. The title is copied out here because the dialog no longer exists when it is
        // compared.
        vyWhenOpen<VySettingsWidget>(vyOpenWindowContent<VySettingsWidget>, [&title](VySettingsWidget *p_dialog) {
            title = p_dialog->window()->windowTitle();
            // Index 1 selects the custom name, so the line edit filled next supplies the author.
            p_dialog->findChild<QComboBox *>(QStringLiteral("userNameTypeComboBox"))->setCurrentIndex(1);
            p_dialog->findChild<QLineEdit *>(QStringLiteral("userNameLineEdit"))->setText(QStringLiteral("Anna Berg"));
            // The question pops up inside the mouse click below and blocks it, so its answer has
            // to be prepared first. Yes applies the changed name before the dialog closes.
            vyAnswerMessageBox(QStringLiteral("Do you want to apply them before closing?"), VyMessageBox::Yes, nullptr,
                               true);
            QTest::mouseClick(p_dialog->findChild<QPushButton *>(QStringLiteral("closeButton")), Qt::LeftButton);
        });
        QCOMPARE(manager->executeCommand(VyCommandId::EditSettings, nullptr, nullptr), 0);
        QCOMPARE(title, QStringLiteral("Settings"));
        QVERIFY(!vyOpenWindowContent<VySettingsWidget>());

        // No author is passed here: page index 0, a position, a colour and a number are all the
        // helper gets, so the name found later can only come from the settings.
        QVERIFY(VyPDFAnnotationHelper::createTextNoteAnnotation(view->pdfDocument()->handle(), 0, QPointF(50, 50),
                                                                Qt::yellow, 0));
        // The note was added through the raw document handle, so the test marks the document as
        // modified itself.
        view->pdfDocument()->setModified(true);
        VySavePDFDocumentCommand::Arguments save;
        save.documentView = view;
        save.filePath = target;
        QCOMPARE(manager->executeCommand(VyCommandId::SaveViewDocumentToPath, &save, nullptr), 0);
        QByteArray json;
        // The saved file is read by a separate program, so the check does not depend on the
        // library that wrote it. The key option limits the output to the PDF objects.
        QCOMPARE(runQpdf({QStringLiteral("--json"), QStringLiteral("--json-key=qpdf"), target}, QString(), &json), 0);
        // In this JSON form qpdf marks text strings with the prefix "u:", so the name Anna Berg
        // appears as "u:Anna Berg".
        QVERIFY2(json.contains("\"/T\": \"u:Anna Berg\""), json.constData());
        // The settings outlive this test, so the user name type goes back to 0 for the tests that
        // follow.
        VyApplication::instance()->settings()->setValue(QStringLiteral("user/username_type"), 0);
    }

    // A go-to destination handed to the open command (a remote go-to of
    // another document) shows its page in the new tab; with two files and
    // one action only the first file's view goes there.
    void openWithDestinationShowsItsPage_data()
    {
        // The column names have to match the QFETCH names in the test function, which runs once
        // for each row.
        QTest::addColumn<QByteArray>("destination");
        QTest::addColumn<int>("page");
        // In a remote go-to the page is a plain number counted from 0, as is the expected page: 3
        // means the fourth of five pages.
        QTest::newRow("explicit page, whole page") << QByteArray("[3 /Fit]") << 3;
        // Second page, left edge 0, top 100; null leaves the zoom as it is. Only the page number
        // is compared.
        QTest::newRow("explicit page with position") << QByteArray("[1 /XYZ 0 100 null]") << 1;
        // The name is not resolved in the source file but in the target's own /Dests, where
        // "third" leads to page index 2.
        QTest::newRow("named destination of the target") << QByteArray("(third)") << 2;
        // The target has page indexes 0 to 4, so 9 does not exist; the file still opens and stays
        // on its first page.
        QTest::newRow("page beyond the document") << QByteArray("[9 /Fit]") << 0;
    }

    void openWithDestinationShowsItsPage()
    {
        QFETCH(QByteArray, destination);
        QFETCH(int, page);
        // Five pages; the third is the named destination "third".
        VyTestPdfWriter target;
        target.addPages(QVector<VyTestPdfPage>(5));
        // %P2% stands for the page with index 2, which the writer puts in as a reference, so the
        // name "third" ends at the third page.
        target.setCatalogEntries("/Dests << /third [%P2% /Fit] >>");
        const QString targetPath = m_dir.filePath(QStringLiteral("target.pdf"));
        const QString otherPath = m_dir.filePath(QStringLiteral("other.pdf"));
        QVERIFY(target.write(targetPath));
        // Both files have the same pages and the same named destination, so the second one staying
        // on page 0 cannot be put down to a different content.
        QVERIFY(target.write(otherPath));
        VyTestPdfWriter source;
        source.addPage(VyTestPdfPage());
        // An outline entry is the simplest carrier for a real go-to action; the row's destination
        // is inserted unchanged as its /D value.
        source.setCatalogEntries("/Outlines << /Type /Outlines /Count 1 /First << /Title (to target) /A << /S /GoToR "
                                 "/F (target.pdf) /D "
                                 + destination + " >> >> >>");
        const QString sourcePath = m_dir.filePath(QStringLiteral("source.pdf"));
        QVERIFY(source.write(sourcePath));
        // The action handle fetched below belongs to this document, so the document must stay
        // alive until the open command has used it. Being declared before the main widget, it is
        // also destroyed after it.
        VyPDFDocument sourceDocument(sourcePath, QString(), nullptr);
        QCOMPARE(sourceDocument.loadState(), 0);
        FPDF_ACTION action = nullptr;
        {
            // PDFium is not thread-safe, so direct calls into it are made under the lock. The
            // inner block releases it before the open command runs.
            VyPDFEngineLocker locker;
            // A null parent asks for the first top-level bookmark, here the only one.
            FPDF_BOOKMARK bookmark = FPDFBookmark_GetFirstChild(sourceDocument.handle(), nullptr);
            QVERIFY(bookmark);
            action = FPDFBookmark_GetAction(bookmark);
        }
        QVERIFY(action);

        VyMainWidget mainWidget;
        // The widget is never shown in this test, so it gets a definite size by hand before the
        // views are created.
        mainWidget.resize(800, 600);
        VyOpenPDFDocumentsArguments open;
        open.filePaths = QStringList {targetPath, otherPath};
        // Actions are matched to files by position. The list is shorter than filePaths, so
        // other.pdf has no action.
        open.gotoActions = {action};
        QCOMPARE(mainWidget.commandManager()->executeCommand(VyCommandId::OpenPDFDocuments, &open, nullptr), 0);
        QCOMPARE(mainWidget.totalTabs(), 2);
        // Gives -1 when the tab or its current single view is missing; otherwise a file that
        // failed to open could pass for one showing page 0.
        auto pageShown = [&mainWidget](const QString &p_path) {
            auto *view = qobject_cast<VyPDFDocumentView *>(mainWidget.findDocumentViewByPath(p_path));
            return view && view->currentSingleView() ? view->currentSingleView()->actualPageNr() : -1;
        };
        QCOMPARE(pageShown(targetPath), page);
        QCOMPARE(pageShown(otherPath), 0);
    }

    // The tools, help, about, magnifier and main search commands: their
    // records and context are checked, then they reach what they open.
    void toolsHelpAboutMagnifierAndSearch()
    {
        VyMainWidget mainWidget;
        VyCommandManager *manager = mainWidget.commandManager();
        // An argument record of the about command. Handed to the other commands it is of the wrong
        // type, which they must answer with 3 before doing anything.
        VyOpenAboutDialogCommand::Arguments foreign;
        using namespace VyCommandId;
        // The comparison expects 3 for each id except OpenAboutDialog, whose own record this is.
        // For that id any result other than 3 passes.
        for (int id :
             {ShowMagnifyWindow, HideMagnifyWindow, GetMagnifyWindow, MainSearchText, MainSearchTextRead,
              MainSearchTextClear, OpenHelpWebsite, OpenAboutDialog, OpenPDFSplitMergeTool, OpenPDFFileSizeReduceTool})
            QCOMPARE(manager->executeCommand(id, &foreign, nullptr) == 3, id != OpenAboutDialog);
        // The manager would supply the main widget as context, so these two commands are built
        // directly with a foreign one and must return 4.
        OtherContext other;
        QCOMPARE(VyOpenPDFSplitMergeToolCommand(&other).execute(nullptr, nullptr), 4);
        QCOMPARE(VyMainSearchTextCommand(&other, 1).execute(nullptr, nullptr), 4);

        // The two tools return once their window has closed.
        bool seen = false;
        // The helper sets seen back to false each time, so one flag serves both tools and a result
        // left from the first cannot pass for the second.
        closeToolWhenOpen<VyPDFSplitterMergerWidget>(QStringLiteral("Split & Merge Tool"), &seen);
        QCOMPARE(manager->executeCommand(VyCommandId::OpenPDFSplitMergeTool, nullptr, nullptr), 0);
        QVERIFY(seen);
        closeToolWhenOpen<VyPDFFileSizeReducerWidget>(QStringLiteral("File Size Reduce Tool"), &seen);
        QCOMPARE(manager->executeCommand(VyCommandId::OpenPDFFileSizeReduceTool, nullptr, nullptr), 0);
        QVERIFY(seen);
        QVERIFY(!vyOpenWindowContent<VyPDFSplitterMergerWidget>()
                && !vyOpenWindowContent<VyPDFFileSizeReducerWidget>());

        // Help: the help page of the current language goes to the desktop.
        UrlReceiver receiver;
        // From here on https links go to the receiver instead of a browser. The receiver is a
        // local object, so the handler is removed again right after the one call that needs it.
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &receiver, "handle");
        QCOMPARE(manager->executeCommand(VyCommandId::OpenHelpWebsite, nullptr, nullptr), 0);
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        // Exactly one address must have arrived; comparing the complete list covers both its value
        // and the count.
        QCOMPARE(receiver.urls, QList<QUrl> {QUrl(VyProductLinks::instance().defaultLinks().faqPage)});
        // Without a browser (the offscreen platform opens no address) a
        // message gives the address.
        m_messages.clear();
        // With the handler gone, the same command takes its fallback path. It still returns 0, as
        // the user has been given the address.
        QCOMPARE(manager->executeCommand(VyCommandId::OpenHelpWebsite, nullptr, nullptr), 0);
        QCOMPARE(m_messages.size(), 1);
        QVERIFY2(m_messages.first().contains(VyProductLinks::instance().defaultLinks().faqPage)
                         && m_messages.first().contains(QStringLiteral("No web browser")),
                 qPrintable(m_messages.first()));

        // About returns with its window open.
        QCOMPARE(manager->executeCommand(VyCommandId::OpenAboutDialog, nullptr, nullptr), 0);
        // Unlike the tools, this command does not wait, so the window can be looked up after the
        // call and nothing has to be armed beforehand.
        auto *about = vyOpenWindowContent<VyAboutWidget>();
        QVERIFY(about);
        QCOMPARE(about->window()->windowTitle(), QStringLiteral("About"));
        QCOMPARE(about->window()->windowModality(), Qt::ApplicationModal);
        // A QPointer turns null when its object is deleted, so the check below proves that closing
        // destroys the window and does not merely hide it. The check keeps the event loop running,
        // since the deletion may come after close() returns.
        QPointer<QWidget> aboutWindow = about->window();
        aboutWindow->close();
        QTRY_VERIFY(aboutWindow.isNull());

        // The magnifier: none at first, then the one 400 opened, none after 401.
        VyGetMagnifyWindowCommand::Results magnifier;
        VyMainSearchTextCommand::Results search;
        // A missing result record gives 5, and so does one of another command's type in the next
        // line.
        QCOMPARE(manager->executeCommand(VyCommandId::GetMagnifyWindow, nullptr, nullptr), 5);
        QCOMPARE(manager->executeCommand(VyCommandId::GetMagnifyWindow, nullptr, &search), 5);
        // Having no magnifier is a valid answer, not a failure: the result is 0 with a null
        // pointer.
        QCOMPARE(manager->executeCommand(VyCommandId::GetMagnifyWindow, nullptr, &magnifier), 0);
        QVERIFY(!magnifier.magnifyWindow);
        QCOMPARE(manager->executeCommand(VyCommandId::ShowMagnifyWindow, nullptr, nullptr), 0);
        QCOMPARE(manager->executeCommand(VyCommandId::GetMagnifyWindow, nullptr, &magnifier), 0);
        QVERIFY(magnifier.magnifyWindow);
        // The record must carry the main widget's own magnifier, not a second one.
        QCOMPARE(static_cast<QWidget *>(magnifier.magnifyWindow), mainWidget.magnifyWindow());
        QCOMPARE(manager->executeCommand(VyCommandId::HideMagnifyWindow, nullptr, nullptr), 0);
        QCOMPARE(manager->executeCommand(VyCommandId::GetMagnifyWindow, nullptr, &magnifier), 0);
        QVERIFY(!magnifier.magnifyWindow);

        // The main search field: 801 needs its record, 802 clears the field.
        auto *searchButton = mainWidget.findChild<VySearchTextCustomRibbonToolButton *>();
        QVERIFY(searchButton);
        auto *field = searchButton->findChild<QLineEdit *>();
        QVERIFY(field);
        field->setText(QStringLiteral("needle"));
        QCOMPARE(manager->executeCommand(VyCommandId::MainSearchTextRead, nullptr, nullptr), 5);
        QCOMPARE(manager->executeCommand(VyCommandId::MainSearchTextRead, nullptr, &magnifier), 5);
        QCOMPARE(manager->executeCommand(VyCommandId::MainSearchTextRead, nullptr, &search), 0);
        QCOMPARE(search.searchText, QStringLiteral("needle"));
        // Starting the search accepts a result record of a foreign type, in contrast to the read
        // command above, because it has nothing to return in it.
        QCOMPARE(manager->executeCommand(VyCommandId::MainSearchText, nullptr, &magnifier), 0);
        QCOMPARE(manager->executeCommand(VyCommandId::MainSearchTextClear, nullptr, nullptr), 0);
        QVERIFY(field->text().isEmpty());
    }

    // The application commands of the program and the view commands of the
    // view library are real classes: each registers under its own class (the
    // main widget's commands); pending ones stay disabled and return Failed.
    void commandsAreTheirClasses()
    {
        // The names must match the registered class names to the letter, including
        // VyOpenFTFontInspector, which has no "Command" at its end.
        static const QSet<QByteArray> built = {"VyNewEmptyDocumentCommand",
                                               "VyNewDocumentFromImagesCommand",
                                               "VyOpenPDFDocumentsCommand",
                                               "VySavePDFDocumentCommand",
                                               "VyCloseDocumentsCommand",
                                               "VyQuitCommand",
                                               "VyPrintPDFDocumentsCommand",
                                               "VyShowMagnifyWindowCommand",
                                               "VyGetMagnifyWindowCommand",
                                               "VyMainSearchTextCommand",
                                               "VyOpenHelpWebsiteCommand",
                                               "VyOpenAboutDialogCommand",
                                               "VyOpenPDFSplitMergeToolCommand",
                                               "VyOpenPDFFileSizeReduceToolCommand",
                                               "VyOpenFTFontInspector",
                                               "VyEditSettingsCommand",
                                               "VyImportPDFDocumentCommand",
                                               "VyExportPDFDocumentCommand",
                                               "VyDigitalSignPDFCommand",
                                               "VySwitchViewModeCommand",
                                               "VyRotateViewCommand",
                                               "VyJumpToPageCommand",
                                               "VyScaleViewCommand",
                                               "VyScrollViewCommand",
                                               "VyConstrainViewCommand",
                                               "VyStepViewHistoryCommand",
                                               "VyTextSelectToolbarCommand",
                                               "VySelectDeselectAllTextCommand",
                                               "VyCopySelectedTextToClipboardCommand"};
        // The view command classes must be registered before the loop, or it would not see them;
        // the application's own were installed in initTestCase.
        vyRegisterViewCommandClasses();
        VyMainWidget mainWidget;
        for (const VyCommandClassRegistration &registration : VyCommandRegistry::classes()) {
            if (built.contains(registration.className))
                QVERIFY2(VyCommandRegistry::hasFactory(registration.classId), registration.className.constData());
            // The remaining checks ask the main widget for the command, so they apply only to
            // classes of application scope that can be created.
            if (registration.scope != VyCommandScope::Application
                || !VyCommandRegistry::hasFactory(registration.classId))
                continue;
            // A class may serve several ids, and each of them must produce its own command object
            // of that class.
            for (int id : registration.ids) {
                VyCommand *command = mainWidget.commandManager()->ownCommand(id);
                QVERIFY2(command, qPrintable(QString::number(id)));
                // Compares the name from the meta-object. A class without Q_OBJECT would report
                // its base class here and fail.
                QCOMPARE(QByteArray(command->metaObject()->className()), registration.className);
                if (qobject_cast<VyPendingCommand *>(command)) {
                    // Tries to enable the pending command on purpose: it must ignore the request.
                    // Only pending commands are executed in this loop; the others are just looked
                    // up.
                    command->setEnabled(true);
                    QVERIFY(!command->isEnabled());
                    QCOMPARE(mainWidget.commandManager()->executeCommand(id, nullptr, nullptr),
                             int(VyCommandResultCode::Failed));
                }
            }
        }
    }
};

int main(int argc, char **argv)
{
    // Set before the application object exists, so that SVG warnings are already silenced while it
    // starts up.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.svg.warning=false"));
    // Must be a VyApplication, as the tests reach settings and document history through its
    // instance(). It is declared before the test object and so outlives it.
    VyApplication app(argc, argv);
    TstVyMainWidgetCommands test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_vymainwidgetcommands.moc"
