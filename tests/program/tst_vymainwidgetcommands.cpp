// The application commands run in the real main widget.

#include "../common/VySaveTestUtil.h"
#include "VyAppCommandArguments.h"
#include "VyApplication.h"
#include "VyCommandId.h"
#include "VyCommandRegistry.h"
#include "VyMainWidget.h"
#include "VyPDFDocument.h"
#include "VyPDFDocumentSingleView.h"
#include "VyPDFDocumentView.h"
#include "VyPDFLibrary.h"
#include "VySettings.h"
#include "VyUserPrompts.h"

#include "commands/VyApplicationCommands.h"
#include "commands/VyOpenPDFDocumentsCommand.h"
#include "commands/VySavePDFDocumentCommand.h"

#include <vypdf_nav.h>

#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QTest>

using namespace SaveTestUtil;

class TstVyMainWidgetCommands : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QStringList m_messages;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        VyApplication::instance()->setSettings(new VySettings());
        QVERIFY(VyPDFLibrary::instance()->initialize());
        VyApplicationCommands::install();
        VyUserPrompts::functions().message = [this](QWidget *, const QString &, const QString &p_text, int, int,
                                                    const QSize &, bool, Qt::TextFormat) {
            m_messages.append(p_text);
            return int(VyMessageBox::Ok);
        };
    }

    void cleanupTestCase()
    {
        VyUserPrompts::reset();
        VyPDFLibrary::instance()->shutdown();
    }

    void newOpenAndSaveInTheMainWidget()
    {
        const QString bad = m_dir.filePath(QStringLiteral("bad.pdf"));
        const QString good = m_dir.filePath(QStringLiteral("good.pdf"));
        QVERIFY(VyTestPdfWriter::writeFile(bad, "no PDF"));
        QVERIFY(writeTestPdf(good));

        VyMainWidget mainWidget;
        VyCommandManager *manager = mainWidget.commandManager();
        QCOMPARE(manager->executeCommand(0, nullptr, nullptr), 0);
        QCOMPARE(mainWidget.totalTabs(), 1);
        auto *created = qobject_cast<VyPDFDocumentView *>(mainWidget.currentDocumentView());
        QVERIFY(created);
        QCOMPARE(created->pdfDocument()->name(), QStringLiteral("Unnamed"));
        QCOMPARE(created->pdfDocument()->pageCount(), 1);

        VyOpenPDFDocumentsCommand::Arguments open;
        open.filePaths = QStringList {bad, good};
        QCOMPARE(manager->executeCommand(VyCommandId::OpenPDFDocuments, &open, nullptr), 0);
        QCOMPARE(mainWidget.totalTabs(), 2);
        QCOMPARE(m_messages.size(), 1);
        QCOMPARE(m_messages.first().count(QStringLiteral("<tr>")), 2);
        QVERIFY(mainWidget.isFileOpen(good, nullptr));
        QVERIFY(VyApplication::instance()->documentHistory().contains(good));

        // Saving the new document onto the other tab's file is refused.
        m_messages.clear();
        const QByteArray before = fileBytes(good);
        VySavePDFDocumentCommand::Arguments save;
        save.documentView = created;
        save.filePath = good;
        QCOMPARE(manager->executeCommand(VyCommandId::SaveViewDocumentToPath, &save, nullptr), 1);
        QCOMPARE(m_messages,
                 QStringList {QStringLiteral("File cannot be written because it is opened in this application.\n\n")
                              + good});
        QCOMPARE(fileBytes(good), before);

        save.filePath = m_dir.filePath(QStringLiteral("saved.pdf"));
        QCOMPARE(manager->executeCommand(VyCommandId::SaveViewDocumentToPath, &save, nullptr), 0);
        QCOMPARE(created->pdfDocument()->filePath(), save.filePath);
        QVERIFY(!created->pdfDocument()->isModified());
    }

    // A go-to destination handed to the open command (a remote go-to of
    // another document) shows its page in the new tab; with two files and
    // one action only the first file's view goes there.
    void openWithDestinationShowsItsPage_data()
    {
        QTest::addColumn<QByteArray>("destination");
        QTest::addColumn<int>("page");
        QTest::newRow("explicit page, whole page") << QByteArray("[3 /Fit]") << 3;
        QTest::newRow("explicit page with position") << QByteArray("[1 /XYZ 0 100 null]") << 1;
        QTest::newRow("named destination of the target") << QByteArray("(third)") << 2;
        QTest::newRow("page beyond the document") << QByteArray("[9 /Fit]") << 0;
    }

    void openWithDestinationShowsItsPage()
    {
        QFETCH(QByteArray, destination);
        QFETCH(int, page);
        // Five pages; the third is the named destination "third".
        VyTestPdfWriter target;
        target.addPages(QVector<VyTestPdfPage>(5));
        target.setCatalogEntries("/Dests << /third [%P2% /Fit] >>");
        const QString targetPath = m_dir.filePath(QStringLiteral("target.pdf"));
        const QString otherPath = m_dir.filePath(QStringLiteral("other.pdf"));
        QVERIFY(target.write(targetPath));
        QVERIFY(target.write(otherPath));
        VyTestPdfWriter source;
        source.addPage(VyTestPdfPage());
        source.setCatalogEntries("/Outlines << /Type /Outlines /Count 1 /First << /Title (to target) /A << /S /GoToR "
                                 "/F (target.pdf) /D "
                                 + destination + " >> >> >>");
        const QString sourcePath = m_dir.filePath(QStringLiteral("source.pdf"));
        QVERIFY(source.write(sourcePath));
        VyPDFDocument sourceDocument(sourcePath, QString(), nullptr);
        QCOMPARE(sourceDocument.loadState(), 0);
        FPDF_ACTION action = nullptr;
        {
            VyPDFEngineLocker locker;
            FPDF_BOOKMARK bookmark = FPDFBookmark_GetFirstChild(sourceDocument.handle(), nullptr);
            QVERIFY(bookmark);
            action = FPDFBookmark_GetAction(bookmark);
        }
        QVERIFY(action);

        VyMainWidget mainWidget;
        mainWidget.resize(800, 600);
        VyOpenPDFDocumentsArguments open;
        open.filePaths = QStringList {targetPath, otherPath};
        open.gotoActions = {action};
        QCOMPARE(mainWidget.commandManager()->executeCommand(VyCommandId::OpenPDFDocuments, &open, nullptr), 0);
        QCOMPARE(mainWidget.totalTabs(), 2);
        auto pageShown = [&mainWidget](const QString &p_path) {
            auto *view = qobject_cast<VyPDFDocumentView *>(mainWidget.findDocumentViewByPath(p_path));
            return view && view->currentSingleView() ? view->currentSingleView()->actualPageNr() : -1;
        };
        QCOMPARE(pageShown(targetPath), page);
        QCOMPARE(pageShown(otherPath), 0);
    }

    // The application commands register under their own classes.
    void applicationCommandsAreTheirClasses()
    {
        VyMainWidget mainWidget;
        int real = 0;
        for (const VyCommandClassRegistration &registration : VyCommandRegistry::classes()) {
            if (registration.scope != VyCommandScope::Application
                || !VyCommandRegistry::hasFactory(registration.classId))
                continue;
            ++real;
            for (int id : registration.ids) {
                VyCommand *command = mainWidget.commandManager()->ownCommand(id);
                QVERIFY2(command, qPrintable(QString::number(id)));
                QCOMPARE(QByteArray(command->metaObject()->className()), registration.className);
            }
        }
        // New, open, save, close, print, quit, about and the font inspector.
        QCOMPARE(real, 8);
    }
};

int main(int argc, char **argv)
{
    QLoggingCategory::setFilterRules(QStringLiteral("qt.svg.warning=false"));
    VyApplication app(argc, argv);
    TstVyMainWidgetCommands test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_vymainwidgetcommands.moc"
