// The application commands run in the real main widget.

#include "SaveTestUtil.h"
#include "VyApplication.h"
#include "VyApplicationCommands.h"
#include "VyMainWidget.h"
#include "VyOpenPDFDocumentsCommand.h"
#include "VyPDFDocument.h"
#include "VyPDFDocumentView.h"
#include "VyPDFLibrary.h"
#include "VySavePDFDocumentCommand.h"
#include "VySettings.h"
#include "VyUserPrompts.h"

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
        QVERIFY(VyTestPdf::writeFile(bad, "no PDF"));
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
        QCOMPARE(manager->executeCommand(100, &open, nullptr), 0);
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
        QCOMPARE(manager->executeCommand(205, &save, nullptr), 1);
        QCOMPARE(m_messages,
                 QStringList {QStringLiteral("File cannot be written because it is opened in this application.\n\n")
                              + good});
        QCOMPARE(fileBytes(good), before);

        save.filePath = m_dir.filePath(QStringLiteral("saved.pdf"));
        QCOMPARE(manager->executeCommand(205, &save, nullptr), 0);
        QCOMPARE(created->pdfDocument()->filePath(), save.filePath);
        QVERIFY(!created->pdfDocument()->isModified());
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
