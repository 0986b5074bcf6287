// The form data commands of a document view: exporting all, the chosen or
// all but the chosen fields as an FDF file (the required-field question,
// the proposed file name, cancelled dialogs, a file that cannot be written)
// and resetting the chosen fields.
#include "VyFieldChooserTestUtil.h"
#include "VyFormFieldsCommands.h"

#include "VyCommandId.h"
#include "VyCommandManager.h"
#include "VyPDFDocument.h"
#include "VyPDFDocumentView.h"
#include "VyPDFDocumentViewFormField.h"
#include "VyPDFLibrary.h"
#include "VyTestPdfWriter.h"
#include "VyUserPrompts.h"

#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// A required text field "name" with the given value and a text field
// "city" holding "Paris" (default "Rome").
QByteArray formPdf(const QByteArray &nameValue)
{
    VyTestPdfWriter pdf;
    const int page = pdf.addPage("/MediaBox [0 0 300 300]");
    // /Ff 2 sets the Required flag of the field, which is what brings up the question about
    // unfilled fields. The value goes in unquoted, so callers pass a whole PDF string with its
    // parentheses: "(Ann)", or "()" for an empty field.
    const int name = pdf.addAnnotation(page, "/Subtype /Widget /FT /Tx /T (name) /Ff 2 /V " + nameValue
                                                     + " /Rect [10 250 110 270]");
    // Without /Ff this field is optional. Its /DV differs from its /V, so a reset shows as Paris
    // turning into Rome.
    const int city =
            pdf.addAnnotation(page, "/Subtype /Widget /FT /Tx /T (city) /V (Paris) /DV (Rome) /Rect [10 200 110 220]");
    pdf.setCatalogEntries("/AcroForm << /Fields [" + VyTestPdfWriter::ref(name) + ' ' + VyTestPdfWriter::ref(city)
                          + "] /DA (/Helv 0 Tf 0 g) >>");
    return pdf.build();
}

// The export writes field names as hex strings, one byte per pair: 6E 61 6D 65 is "name" and 63 69
// 74 79 is "city". Values stay in parentheses, so a test can append " /V (Ann)" to match a field
// together with its value.
const QByteArray kName = "/T <6E616D65>", kCity = "/T <63697479>";

// How the field chooser is answered.
enum Choice { NoChooser, AllFields, OnlyCity, AllButCity, Cancelled };

// Call this before running the command, because the chooser opens and closes inside execute(). The
// choice is captured by value since the answer runs after this function has returned. Don't pass
// NoChooser: it would fall into the branch below and act like AllButCity.
void answerChooser(Choice p_choice)
{
    onNextChooser([p_choice](VyPDFAcroFormFieldSelectionWidget *chooser) {
        if (p_choice == Cancelled) {
            chooser->cancelButton()->click();
            return;
        }
        // Both partial modes tick the same field, city. The radio button alone decides whether the
        // tick means "only this one" or "all except this one".
        if (p_choice != AllFields) {
            (p_choice == OnlyCity ? chooser->selectedButton() : chooser->allButSelectedButton())->click();
            itemNamed(chooser->tree(), QStringLiteral("city"))->setCheckState(0, Qt::Checked);
        }
        chooser->okButton()->click();
    });
}

} // namespace

class TstVyFormFieldsCommands : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    VyCommandManager m_root;
    // Numbers the files of each opened form, so a file left by an earlier row can't pass for the
    // output of the current one.
    int m_files = 0;
    // What the prompts were asked and answer.
    QStringList m_messages;
    int m_answer = VyMessageBox::Yes;
    QStringList m_saveAsked;
    QString m_saveTo;

    // A view over a new form document with its form environment.
    std::unique_ptr<VyPDFDocumentView> openForm(const QByteArray &p_nameValue)
    {
        // The counter goes up here and nowhere else. The first form is form1.pdf, and exportData()
        // then uses the same number for out1.fdf and the proposed form1.fdf, so it has to open the
        // form before it builds those names.
        const QString path = m_dir.filePath(QStringLiteral("form%1.pdf").arg(++m_files));
        if (!VyTestPdfWriter::writeFile(path, formPdf(p_nameValue)))
            return nullptr;
        auto *document = new VyPDFDocument(path, QString(), nullptr);
        std::unique_ptr<VyPDFDocumentView> view(new VyPDFDocumentView(nullptr, document, &m_root));
        auto *form = new VyPDFDocumentViewFormField;
        document->setDocumentFormField(form);
        form->showFormHints(view.get(), true);
        // Done last, once the document has its form; exportData() expects the command to be
        // enabled right after this.
        view->updateFormFieldCommands();
        return view;
    }

    // Looks the command up in the view's own manager rather than in m_root. The tests expect 0
    // even when the user cancels or writing fails, so the outcome has to be read from the prompts
    // and the file.
    int run(VyPDFDocumentView *p_view, int p_id)
    {
        return p_view->commandManager()->ownCommand(p_id)->execute(nullptr, nullptr);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(VyPDFLibrary::instance()->initialize());
        vyRegisterFormCommandClasses();
        VyUserPrompts::Functions &f = VyUserPrompts::functions();
        // Both replacements capture this fixture and keep a test from stopping at a real dialog.
        // This one records only the text and returns whatever m_answer holds at that moment.
        f.message = [this](QWidget *, const QString &, const QString &p_text, int, int, const QSize &, bool,
                           Qt::TextFormat) {
            m_messages << p_text;
            return m_answer;
        };
        f.saveFileName = [this](QWidget *, const QString &p_caption, const QString &p_dir, const QString &p_filter,
                                QString *p_selectedFilter) {
            // Each request adds four strings, so one expected dialog compares as a list of exactly
            // four. A missing filter pointer is recorded as an empty string.
            m_saveAsked << p_caption << p_dir << p_filter << (p_selectedFilter ? *p_selectedFilter : QString());
            return m_saveTo;
        };
    }

    // The installed functions point into this object, so they must be gone before it is destroyed.
    void cleanupTestCase() { VyUserPrompts::reset(); }

    // Qt Test calls this before every data row, not just once per test function. m_saveTo and
    // m_files are left alone: exportData() sets the first for each row, and the second must keep
    // counting.
    void init()
    {
        m_messages.clear();
        m_saveAsked.clear();
        m_answer = VyMessageBox::Yes;
    }

    void exportData_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<QByteArray>("nameValue");
        QTest::addColumn<int>("choice");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("saveTo"); // "out": a file in the test folder
        QTest::addColumn<QStringList>("messages");
        // The list also decides whether a file is expected at all, so a row that writes one needs
        // at least one entry here.
        QTest::addColumn<QList<QByteArray>>("holds"); // empty: nothing written
        QTest::addColumn<QList<QByteArray>>("lacks");
        using L = QList<QByteArray>;
        const int all = VyCommandId::FormFieldsExport, chosen = VyCommandId::FormFieldsExportChosen;
        const int yes = VyMessageBox::Yes, no = VyMessageBox::No;
        const QString out = QStringLiteral("out");
        const QStringList none,
                required {QStringLiteral("Not all required fields have been filled in.\n\nContinue anyway?")};
        QTest::newRow("all") << all << QByteArray("(Ann)") << int(NoChooser) << yes << out << none
                             << L {kName + " /V (Ann)", kCity + " /V (Paris)", "%FDF-1.2"} << L();
        QTest::newRow("chosen") << chosen << QByteArray("(Ann)") << int(OnlyCity) << yes << out << none << L {kCity}
                                << L {kName};
        QTest::newRow("all but chosen") << chosen << QByteArray("(Ann)") << int(AllButCity) << yes << out << none
                                        << L {kName} << L {kCity};
        QTest::newRow("chooser cancelled")
                << chosen << QByteArray("(Ann)") << int(Cancelled) << yes << out << none << L() << L();
        QTest::newRow("required empty: no")
                << all << QByteArray("()") << int(NoChooser) << no << out << required << L() << L();
        QTest::newRow("required empty: yes") << all << QByteArray("()") << int(NoChooser) << yes << out << required
                                             << L {kName + " /V ()", kCity} << L();
        // The required field is empty but not among the exported ones, so no question may appear.
        // The answer is No to make the row fail if it did: the message would be recorded and the
        // file would be missing.
        QTest::newRow("required empty, not chosen")
                << chosen << QByteArray("()") << int(OnlyCity) << no << out << none << L {kCity} << L {kName};
        QTest::newRow("save cancelled") << all << QByteArray("(Ann)") << int(NoChooser) << yes << QString() << none
                                        << L() << L();
        // The folder doesn't exist, so opening the file fails and the only message is the error.
        QTest::newRow("cannot be written")
                << all << QByteArray("(Ann)") << int(NoChooser) << yes << QStringLiteral("/nonexistent-folder/x.fdf")
                << QStringList {QStringLiteral("Failed to write FDF file with exported form data.")} << L() << L();
    }

    void exportData()
    {
        QFETCH(int, id);
        QFETCH(QByteArray, nameValue);
        QFETCH(int, choice);
        QFETCH(int, answer);
        QFETCH(QString, saveTo);
        QFETCH(QStringList, messages);
        QFETCH(QList<QByteArray>, holds);
        QFETCH(QList<QByteArray>, lacks);
        std::unique_ptr<VyPDFDocumentView> view = openForm(nameValue);
        QVERIFY(view);
        QVERIFY(view->commandManager()->isCommandEnabled(id));
        const QString outFile = m_dir.filePath(QStringLiteral("out%1.fdf").arg(m_files));
        m_saveTo = saveTo == QLatin1String("out") ? outFile : saveTo;
        m_answer = answer;
        // Rows without a chooser must not leave an answer waiting for a dialog that never opens.
        if (choice != NoChooser)
            answerChooser(Choice(choice));
        QCOMPARE(run(view.get(), id), 0);
        QCOMPARE(m_messages, messages);
        QFile written(outFile);
        QCOMPARE(written.exists(), !holds.isEmpty());
        // Rows that write nothing end here, so they don't check whether the save dialog was shown.
        if (holds.isEmpty())
            return;
        // The dialog proposed the document's name with ".fdf".
        QCOMPARE(m_saveAsked, (QStringList {QStringLiteral("Save FDF file"),
                                            m_dir.filePath(QStringLiteral("form%1.fdf").arg(m_files)),
                                            QStringLiteral("FDF Files (*.fdf)"), QStringLiteral("FDF Files (*.fdf)")}));
        QVERIFY(written.open(QIODevice::ReadOnly));
        const QByteArray fdf = written.readAll();
        for (const QByteArray &part : holds)
            QVERIFY2(fdf.contains(part), fdf.constData());
        for (const QByteArray &part : lacks)
            QVERIFY2(!fdf.contains(part), fdf.constData());
    }

    // Runs the command twice on one view: cancelling must leave Paris in place, then choosing city
    // must give Rome while name keeps Ann. The values are read through exportFDF(), so no file or
    // save dialog is involved.
    void resetChosen()
    {
        std::unique_ptr<VyPDFDocumentView> view = openForm("(Ann)");
        QVERIFY(view);
        VyPDFDocumentViewFormField *form = view->documentViewFormField();
        answerChooser(Cancelled);
        QCOMPARE(run(view.get(), VyCommandId::FormFieldsResetChosen), 0);
        QVERIFY(form->exportFDF().contains(QStringLiteral("(Paris)")));
        // Only the chosen field goes back to its default.
        answerChooser(OnlyCity);
        QCOMPARE(run(view.get(), VyCommandId::FormFieldsResetChosen), 0);
        const QString fdf = form->exportFDF();
        QVERIFY2(fdf.contains(QStringLiteral("/V (Rome)")) && fdf.contains(QStringLiteral("/V (Ann)")),
                 qPrintable(fdf));
        QCOMPARE(m_messages, QStringList());
    }

    // Only strings are compared, so the paths needn't exist.
    void proposedFileName_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("proposed");
        QTest::newRow("pdf") << "/d/form.pdf"
                             << "/d/form.fdf";
        // The extension is matched without regard to case, while the base name keeps its capitals.
        QTest::newRow("capitals") << "/d/Form.PDF"
                                  << "/d/Form.fdf";
        // Everything from ".pdf" on is replaced, including the backup number and ".bak".
        QTest::newRow("numbered backup") << "/d/form.pdf.004.bak"
                                         << "/d/form.fdf";
        // A path without a PDF extension comes back unchanged, with no ".fdf" added.
        QTest::newRow("other extension") << "/d/form.txt"
                                         << "/d/form.txt";
        // With no path, the second argument, "Untitled 2", supplies the name.
        QTest::newRow("no path") << QString() << "Untitled 2.fdf";
    }

    void proposedFileName()
    {
        QFETCH(QString, path);
        QFETCH(QString, proposed);
        QCOMPARE(VyFormFieldsExportCommand::proposedFileName(path, QStringLiteral("Untitled 2")), proposed);
    }
};

QTEST_MAIN(TstVyFormFieldsCommands)
#include "tst_vyformfieldscommands.moc"
