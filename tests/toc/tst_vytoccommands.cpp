// The table of contents commands (generate 204500, headline level 204600)
// and the options dialog: its fields in the display unit, the delayed
// preview, and "Generate" and "Cancel".
#include "VyTOCTestUtil.h"

#include "VyPDFTOCOptionsEditWidget.h"
#include "VyTOCCommands.h"

#include "VyPDFTool.h"

#include "VyCommandId.h"
#include "VyTestModalAnswers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>

using namespace VyTOCTest;
using Generator = VyPDFTableOfContentsGenerator;

namespace {
// The indices of lengthSpinBox.
enum { PageWidth = 0, PageHeight = 1, MarginLeft = 2, MainSpacing = 6, Indentation = 7, Gap = 10 };

// An argument record of a type that neither command knows. Both commands must answer it with 3
// instead of reading it as their own.
class ForeignArguments : public VyCommandArguments
{
};
} // namespace

// Checks the two commands through a view's command manager and the options dialog through its
// widgets. The level command stores the level in the tool formatting and publishes it in its
// custom data; the generate command collects headlines, opens the dialog and leaves the writing to
// its "Generate" button. The dialog edits the options of the generator it was given, so the tests
// compare fields and options directly. Objects are created in the order view, generator, dialog
// and destroyed in reverse, because each holds on to the one before.
class TstVyTOCCommands : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    VyCommandManager m_root;
    // Path of the ten-page file that initTestCase() writes once. Tests save under other names, so
    // each new view starts from the same ten pages.
    QString m_tenPages;

    VyPDFDocumentView *openTen() { return vyMakeInteractionView(m_tenPages, &m_root); }

    static int level(VyPDFDocumentView *p_view)
    {
        // If tool 1 has no headline formatting the cast gives null and the result is -1, which
        // lies outside the levels 1 to 6 and so fails the comparison.
        auto *f = dynamic_cast<VyPDFTOCHeadlineToolFormatting *>(vyToolManager(p_view)->toolFormatting(1));
        return f ? f->level() : -1;
    }
    static int generate(VyPDFDocumentView *p_view, VyCommandArguments *p_arguments)
    {
        VyCommand *command = p_view->commandManager()->ownCommand(VyCommandId::TOCGenerate);
        // A missing command gives -1, which differs from the results the tests expect: 0, 1 and 3.
        return command ? command->execute(p_arguments, nullptr) : -1;
    }
    static QVariant published(VyPDFDocumentView *p_view)
    {
        VyCommand *command = p_view->commandManager()->ownCommand(VyCommandId::TOCHeadlineTag);
        return command ? command->customData().value(QStringLiteral("headline_tag")) : QVariant();
    }

    // The dialog in its window, shown, without a modal loop.
    struct Dialog
    {
        // Closing may delete the window while a test still runs. The QPointer then turns null, so
        // the destructor does not delete it a second time.
        QPointer<VyCustomTitlebarWindow> window;
        // A plain pointer to a child of the window: it must not be used once the window is gone.
        VyPDFTOCOptionsEditWidget *widget = nullptr;
        explicit Dialog(Generator *p_generator)
        {
            window = newModalToolWindow(nullptr, QStringLiteral("Generate table of contents"));
            widget = new VyPDFTOCOptionsEditWidget(window, p_generator);
            window->setCentralWidget(widget);
            // Set back to non-modal so that the test can show the window and go on with its own
            // calls.
            window->setWindowModality(Qt::NonModal);
        }
        ~Dialog()
        {
            if (window)
                delete window;
        }
    };

private slots:
    void initTestCase()
    {
        start();
        // Comes before the first view is opened, since the tests expect the views to have the two
        // commands.
        vyRegisterTOCCommandClasses();
        // Unit 1 is centimetres. The expected field texts, such as "21.0000" for the page width,
        // depend on it.
        vyAppSettings()->setValue(QStringLiteral("measure/unit"), 1);
        QList<QByteArray> pages;
        // Only the page at index 5 carries a headline, so the table has a single line below its
        // title.
        for (int i = 0; i < 10; ++i)
            pages << line(100, "Page " + QByteArray::number(i))
                             + (i == 5 ? tagged(1, 0, 700, "Chapter") : QByteArray());
        m_tenPages = m_dir.filePath(QStringLiteral("ten.pdf"));
        QVERIFY(writeDocument(m_tenPages, pages));
    }
    void cleanupTestCase() { stop(); }

    // A level outside 1 to 6, or custom data that is not a number, is ignored without an error:
    // the result is 0 and the level stays at its initial 1. The string "3" is not converted. A
    // foreign record is the one case that is refused, with 3.
    void headlineTagCommand_data()
    {
        QTest::addColumn<QString>("given"); // "none", "record" or "foreign"
        QTest::addColumn<int>("recordLevel");
        QTest::addColumn<QVariant>("customLevel");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("level");
        QTest::newRow("record") << "record" << 4 << QVariant() << 0 << 4;
        QTest::newRow("custom data") << "none" << 0 << QVariant(6) << 0 << 6;
        QTest::newRow("custom data outside 1..6") << "none" << 0 << QVariant(7) << 0 << 1;
        QTest::newRow("record of 0") << "record" << 0 << QVariant() << 0 << 1;
        QTest::newRow("record of -1") << "record" << -1 << QVariant() << 0 << 1;
        QTest::newRow("custom data of another type") << "none" << 0 << QVariant(QStringLiteral("3")) << 0 << 1;
        QTest::newRow("foreign record") << "foreign" << 0 << QVariant() << 3 << 1;
    }
    void headlineTagCommand()
    {
        QFETCH(QString, given);
        QFETCH(int, recordLevel);
        QFETCH(QVariant, customLevel);
        QFETCH(int, result);
        QFETCH(int, level);
        QScopedPointer<VyPDFDocumentView> view(openTen());
        // Each new view starts at level 1, so the rows do not influence each other. The class name
        // is needed because the local variable "level" hides the helper.
        QCOMPARE(TstVyTOCCommands::level(view.data()), 1);
        VyCommand *command = view->commandManager()->ownCommand(VyCommandId::TOCHeadlineTag);
        QVERIFY(command);
        QCOMPARE(QByteArray(command->metaObject()->className()), QByteArray("VyTOCHeadlineTagCommand"));
        // An invalid variant marks the rows without custom data; the command then keeps its own.
        if (customLevel.isValid())
            command->setCustomDataValue(QStringLiteral("headline_tag"), customLevel);
        VyTOCHeadlineTagCommand::Arguments arguments;
        arguments.level = recordLevel;
        ForeignArguments foreign;
        // The cast gives the branches a common type, as the two record types are related only
        // through their base class.
        VyCommandArguments *passed = given == "foreign"  ? static_cast<VyCommandArguments *>(&foreign)
                                     : given == "record" ? &arguments
                                                         : nullptr;
        QCOMPARE(command->execute(passed, nullptr), result);
        QCOMPARE(TstVyTOCCommands::level(view.data()), level);
        // The level in force is published, also after a request that was
        // ignored.
        if (result == 0)
            QCOMPARE(published(view.data()), QVariant(level));
    }

    void generateWithoutHeadlinesWarns()
    {
        const QString file = m_dir.filePath(QStringLiteral("plain.pdf"));
        QVERIFY(writeDocument(file, {line(700, "No tags")}));
        QScopedPointer<VyPDFDocumentView> view(vyMakeInteractionView(file, &m_root));
        // The answer is set up first, because the command does not return before its message box
        // is closed.
        vyAnswerMessageBox(QStringLiteral("No headlines marked to create the table of contents with."),
                           VyMessageBox::Ok);
        QCOMPARE(generate(view.data(), nullptr), 1);
        QCOMPARE(view->pdfDocument()->pageCount(), 1);
        ForeignArguments foreign;
        // The same document gives 3 instead of 1 now, so the argument type is checked before the
        // missing headlines are reported.
        QCOMPARE(generate(view.data(), &foreign), 3);
    }

    void generateWritesThroughTheDialog()
    {
        QScopedPointer<VyPDFDocumentView> view(openTen());
        vyToolManager(view.data())->setActiveTool(19);
        // Shows that the callback really ran; without it a dialog that never opened would leave
        // the checks inside unnoticed.
        bool shown = false;
        // Registered before the command runs, since execute() returns only after the dialog has
        // closed.
        vyWhenOpen<VyPDFTOCOptionsEditWidget>(
                vyOpenWindowContent<VyPDFTOCOptionsEditWidget>, [&shown](VyPDFTOCOptionsEditWidget *dialog) {
                    shown = true;
                    QCOMPARE(dialog->titleEdit()->text(), QStringLiteral("Table of contents"));
                    // The field counts from 1, so 4 puts the contents page at index 3. "Chapter"
                    // then moves from index 5 to 6 and is listed as page 7.
                    dialog->insertAtPageSpinBox()->setValue(4);
                    dialog->onGenerateButtonClicked();
                });
        QCOMPARE(generate(view.data(), nullptr), 0);
        QVERIFY(shown);
        QCOMPARE(view->pdfDocument()->pageCount(), 11);
        // Tool 19 was active before; a successful run leaves tool 0 active.
        QCOMPARE(vyToolManager(view.data())->activeToolId(), 0);
        const QString saved = m_dir.filePath(QStringLiteral("generated.pdf"));
        QCOMPARE(view->pdfDocument()->saveAs(saved, 0, nullptr, true, false, 4), 0);
        const QString contents = pdftotext(saved, 4);
        QVERIFY2(contents.contains("Table of contents") && contents.contains("Chapter") && contents.contains("7"),
                 qPrintable(contents));
    }

    void fieldsInTheDisplayUnit()
    {
        QScopedPointer<VyPDFDocumentView> view(openTen());
        Generator generator(view.data(), view->pdfDocument(), Generator::Options());
        QVERIFY(generator.collectHeadlines());
        Dialog d(&generator);
        VyPDFTOCOptionsEditWidget *w = d.widget;
        QCOMPARE(w->unit(), 1);
        QCOMPARE(w->insertAtPageSpinBox()->value(), 1);
        QCOMPARE(w->insertAtPageSpinBox()->minimum(), 1);
        // One more than the ten pages, so that the table can also go behind the last page.
        QCOMPARE(w->insertAtPageSpinBox()->maximum(), 11);
        QCOMPARE(w->pageCountLabel()->text(), QStringLiteral("/ 10"));
        QCOMPARE(w->lengthSpinBox(PageWidth)->text(), QStringLiteral("21.0000"));
        QCOMPARE(w->lengthSpinBox(PageHeight)->text(), QStringLiteral("29.7000"));
        QCOMPARE(w->lengthSpinBox(MarginLeft)->text(), QStringLiteral("2.0000"));
        QCOMPARE(w->lengthSpinBox(MainSpacing)->text(), QStringLiteral("1.0000"));
        // The default gap is 3 points: 3 / 72 * 2.54 = 0.1058 cm.
        QCOMPARE(w->lengthSpinBox(Gap)->text(), QStringLiteral("0.1058"));
        QVERIFY(w->addLinkCheck()->isChecked());
        // Level 3 shows its own indentation.
        w->levelCombo()->setCurrentIndex(2);
        QCOMPARE(w->lengthSpinBox(Indentation)->text(), QStringLiteral("2.0000"));

        // Millimetres everywhere at once; nothing stored changes.
        const Generator::Options before = generator.options();
        // Changing one unit box switches all twelve. The fields show converted values, but the
        // options must keep their exact points and not take over numbers rounded to four places.
        w->unitCombo(Gap)->setCurrentIndex(2);
        for (int i = 0; i < 12; ++i)
            QCOMPARE(w->unitCombo(i)->currentIndex(), 2);
        QCOMPARE(w->lengthSpinBox(PageWidth)->text(), QStringLiteral("210.0000"));
        QCOMPARE(w->lengthSpinBox(MarginLeft)->text(), QStringLiteral("20.0000"));
        QCOMPARE(generator.options().pageWidth, before.pageWidth);
        QCOMPARE(generator.options().marginLeft, before.marginLeft);
        QCOMPARE(generator.options().headlineStyles[2].indentation, before.headlineStyles[2].indentation);
        // A change of unit does not alter the layout, so it must not start the preview delay. This
        // is checked before the edits below, which do start it.
        QVERIFY(!w->previewTimer()->isActive());

        // The last page position stores index 10.
        w->insertAtPageSpinBox()->setValue(11);
        QCOMPARE(generator.options().insertAtPageIndex, 10);
        // An edit in mm is stored in points.
        w->lengthSpinBox(MarginLeft)->setValue(10);
        // 10 mm / 25.4 * 72 = 28.3465 points.
        QVERIFY(qAbs(generator.options().marginLeft - 28.346456692913385) < 1e-9);
    }

    void burstOfEditsRefreshesOnce()
    {
        QScopedPointer<VyPDFDocumentView> view(openTen());
        Generator generator(view.data(), view->pdfDocument(), Generator::Options());
        QVERIFY(generator.collectHeadlines());
        Dialog d(&generator);
        VyPDFTOCOptionsEditWidget *w = d.widget;
        QSignalSpy refreshed(w->previewTimer(), &QTimer::timeout);
        // The values 1 to 5 differ from one another and from the initial 2.0 where the burst
        // begins. A spin box signals changes only, so an equal value would not count as an edit.
        for (int i = 0; i < 5; ++i) {
            w->lengthSpinBox(MarginLeft)->setValue(1 + i);
            QVERIFY(w->previewTimer()->isActive());
            QCOMPARE(w->previewTimer()->interval(), 1000);
        }
        QVERIFY(w->previewTimer()->isSingleShot());
        // More than 900 of the 1,000 ms are left after the last edit, because each edit starts the
        // delay again.
        QVERIFY(w->previewTimer()->remainingTime() > 900);
        QCOMPARE(refreshed.size(), 0);
        w->onCancelButtonClicked();
        // Cancelling stops the pending refresh, so no preview is drawn for a dialog that is
        // closing.
        QVERIFY(!w->previewTimer()->isActive());
    }

    void generateWithAFailingLayoutStaysOpen()
    {
        QScopedPointer<VyPDFDocumentView> view(openTen());
        Generator generator(view.data(), view->pdfDocument(), Generator::Options());
        QVERIFY(generator.collectHeadlines());
        Dialog d(&generator);
        d.window->show();
        // Two margins of 400 exceed the page width of about 595. They are set directly in the
        // generator's options, which the dialog reads when "Generate" is pressed.
        generator.options().marginLeft = generator.options().marginRight = 400;
        d.widget->onGenerateButtonClicked();
        QVERIFY(d.window->isVisible());
        QVERIFY(!d.widget->messageLabel()->isHidden());
        QCOMPARE(d.widget->messageLabel()->text(),
                 QStringLiteral("The page margins leave no room for the table of contents."));
        QCOMPARE(view->pdfDocument()->pageCount(), 10);
        // Every level without a size and no main headline: nothing to write.
        generator.options().marginLeft = generator.options().marginRight = 40;
        generator.options().mainHeadlineEnabled = false;
        // With margins that fit, the layout now has no line to place, which is a second way to
        // fail and must also keep the dialog open.
        for (Generator::HeadlineStyle &style : generator.options().headlineStyles)
            style.fontSize = 0;
        // Cleared so that a text found afterwards belongs to the second failure and not to the
        // first.
        d.widget->messageLabel()->clear();
        d.widget->onGenerateButtonClicked();
        QVERIFY(d.window && d.window->isVisible());
        QVERIFY(!d.widget->messageLabel()->text().isEmpty());
        QCOMPARE(view->pdfDocument()->pageCount(), 10);
        generator.options().mainHeadlineEnabled = true;
        for (Generator::HeadlineStyle &style : generator.options().headlineStyles)
            style.fontSize = 12;
        // With room again "Generate" writes and closes.
        generator.options().marginLeft = generator.options().marginRight = 40;
        d.widget->onGenerateButtonClicked();
        QCOMPARE(view->pdfDocument()->pageCount(), 11);
        // Closing may hide the window or delete it, and both are accepted. The widget is not
        // touched from here on, as it may be gone with the window.
        QVERIFY(!d.window || !d.window->isVisible());
    }
};

QTEST_MAIN(TstVyTOCCommands)
#include "tst_vytoccommands.moc"
