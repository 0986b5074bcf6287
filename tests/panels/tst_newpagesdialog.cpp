// The new-pages dialog: its form follows the page size, the unit and the
// orientation; exec hands back what Create confirmed, nothing after Cancel,
// and refuses an empty title. In insert mode it imports pages of another
// file, checked when chosen (password, damaged, empty and XFA files).

#include "VyTestModalAnswers.h"
#include "VyTestPdfWriter.h"
#include "VyTestWholeTexts.h"
#include "VyApplication.h"
#include "VyMessageBox.h"
#include "VyPDFLibrary.h"
#include "VyPDFNewDocumentPagesDialog.h"
#include "VySettings.h"
#include "VyUserPrompts.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPageSize>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTimer>

#include <functional>

namespace {

// Builds the new-pages dialog, works it through child widgets found by object name, and compares
// the form and the returned Result with fixed values. initTestCase must come first: it sets the
// unit and writes the PDF files that browse later picks. The insert-mode tests call answerPrompts,
// which swaps the shared prompt functions for lambdas over the members, and cleanup puts them
// back. The exec tests run a real modal loop instead, with a driver function that works the window
// from inside it. The size here is A4 in points: 210 / 25.4 * 72 = 595.2756.
const QSizeF s_a4(595.275590551181, 841.8897637795275);

// Searches all levels of descendants and gives null when the name or the type does not match, so T
// must be the widget's real class or a base of it.
template<class T>
T *child(QWidget *p_dialog, const char *p_name)
{
    return p_dialog->findChild<T *>(QLatin1String(p_name));
}

// The dialog while its window is the active modal one.
VyPDFNewDocumentPagesDialog *shownDialog()
{
    // The dialog sits inside the modal window, so it is looked up as a child. While a message box
    // is on top the answer is null, which lets a driver tell "refused with a message" from "back
    // in the form".
    QWidget *modal = QApplication::activeModalWidget();
    return modal && !qobject_cast<VyMessageBox *>(modal) ? modal->findChild<VyPDFNewDocumentPagesDialog *>() : nullptr;
}

} // namespace

// Qt Test runs the private slots in the order declared, on this one object. Members therefore
// carry over from test to test unless answerPrompts clears them.
class TstNewPagesDialog : public QObject
{
    Q_OBJECT

private:
    // Removes the written PDF files when the test object goes, which is at the end of main.
    QTemporaryDir m_dir;
    // Message texts in the order shown. browse does not clear the list, so a check of the whole
    // list also proves that no further message came up.
    QStringList m_errors;
    // Texts of the input prompts, one entry per prompt, whether it was answered or cancelled.
    QStringList m_prompts;
    QStringList m_passwords; // answers, in turn; an empty list cancels
    // What the replaced file picker returns. It has to be set before the browse button is clicked,
    // because the picker runs during that click.
    QString m_chosenFile;

    QString path(const char *p_name) const { return m_dir.filePath(QLatin1String(p_name)); }

    // Chooses the file through the browse button with the answers set.
    void browse(VyPDFNewDocumentPagesDialog &p_dialog, const QString &p_file)
    {
        // The click is delivered synchronously, so prompts and messages are already recorded when
        // this returns and callers can check them at once.
        m_chosenFile = p_file;
        QTest::mouseClick(child<QToolButton>(&p_dialog, "pdfFileButton"), Qt::LeftButton);
    }

    // The insert-mode tests answer the prompts themselves.
    void answerPrompts()
    {
        m_errors.clear();
        m_prompts.clear();
        m_passwords.clear();
        // This is a reference to the shared functions, so the assignments below hold for the whole
        // program until cleanup resets them.
        VyUserPrompts::Functions &f = VyUserPrompts::functions();
        f.message = [this](QWidget *, const QString &, const QString &p_text, int, int, const QSize &, bool,
                           Qt::TextFormat) {
            m_errors << p_text;
            // Returning at once keeps a message from starting a modal loop, which would block the
            // test.
            return int(VyMessageBox::Ok);
        };
        f.input = [this](QWidget *, const QString &, const QString &p_text, const QString &, Qt::TextFormat,
                         bool p_password) {
            VyMessageInputResult answer;
            m_prompts << p_text;
            // A fresh answer counts as cancelled, so it is cleared just when a password is asked
            // for and one is left. Each prompt uses up one entry.
            if (!m_passwords.isEmpty() && p_password) {
                answer.cancelled = false;
                answer.text = m_passwords.takeFirst();
            }
            return answer;
        };
        f.openFileName = [this](QWidget *, const QString &, const QString &, const QString &, QString *) {
            return m_chosenFile;
        };
    }

private slots:
    void initTestCase()
    {
        VyApplication::instance()->setSettings(new VySettings());
        // The form tests depend on this value: they expect A4 to read 21.0 by 29.7.
        vyAppSettings()->setValue(QStringLiteral("measure/unit"), 1); // cm
        // The dialog opens the chosen files while checking them, so the library has to be up
        // before the first test. main shuts it down after the last one.
        QVERIFY(VyPDFLibrary::instance()->initialize());
        VyTestPdfWriter plain;
        plain.addPages(QVector<VyTestPdfPage>(3));
        QVERIFY(plain.write(path("three.pdf")));
        VyTestPdfWriter locked;
        locked.addPages(QVector<VyTestPdfPage>(2));
        // passwordAndSelection offers two other passwords before this one.
        locked.setUserPassword("right");
        QVERIFY(locked.write(path("locked.pdf")));
        VyTestPdfWriter xfa;
        xfa.addPages(QVector<VyTestPdfPage>(1));
        // The stream is added first because its object number is needed for the /XFA reference in
        // the catalog. Apart from that entry the file is an ordinary one-page PDF, so the refusal
        // can be put down to XFA.
        const int stream = xfa.addStream("<xdp:xdp xmlns:xdp=\"http://ns.adobe.com/xdp/\"></xdp:xdp>");
        xfa.setCatalogEntries("/AcroForm << /Fields [] /XFA " + VyTestPdfWriter::ref(stream) + " >>");
        QVERIFY(xfa.write(path("xfa.pdf")));
        // The header line is valid but no object or cross-reference follows it, so opening has to
        // fail on the content.
        QVERIFY(VyTestPdfWriter::writeFile(path("damaged.pdf"), "%PDF-1.7\nthis is no PDF at all\n"));
        // A file from the same writer with no page added, which separates "no pages" from
        // "damaged".
        VyTestPdfWriter empty;
        QVERIFY(empty.write(path("empty.pdf")));
    }

    // Runs after every test and data row, also after a failed one. Without it the exec tests would
    // get the instant answers, and emptyTitleIsRefusedAndCancelGivesNothing would wait for a
    // message box that never appears.
    void cleanup() { VyUserPrompts::reset(); }

    // Takes one dialog from its initial state through a refused import to a confirmed insertion of
    // empty pages, so the later steps rely on the radio buttons clicked before.
    void insertModeForm()
    {
        answerPrompts();
        VyPDFNewDocumentPagesDialog dialog(nullptr, VyPDFNewDocumentPagesDialog::InsertPages, s_a4, 1, QString());
        // isHidden tells whether a widget was hidden explicitly. The dialog is never shown here,
        // so isVisible would be false for both group boxes and prove nothing.
        QVERIFY(child<QWidget>(&dialog, "documentGroupBox")->isHidden());
        QVERIFY(!child<QWidget>(&dialog, "typeGroupBox")->isHidden());
        QCOMPARE(child<QPushButton>(&dialog, "createButton")->text(), QStringLiteral("Insert"));
        QVERIFY(child<QRadioButton>(&dialog, "typeEmptyPagesRadioButton")->isChecked());
        auto *selection = child<QLineEdit>(&dialog, "pageSelectionLineEdit");
        QVERIFY(!selection->isEnabled());
        QCOMPARE(selection->text(), QStringLiteral("1"));
        QCOMPARE(selection->toolTip(), VyPageRangeSelection::shortHelpText());
        QTest::mouseClick(child<QRadioButton>(&dialog, "typeImportPDFRadioButton"), Qt::LeftButton);
        QCOMPARE(child<QStackedWidget>(&dialog, "typeStackedWidget")->currentIndex(), 1);
        QTest::mouseClick(child<QRadioButton>(&dialog, "selectSomePagesRadioButton"), Qt::LeftButton);
        QVERIFY(selection->isEnabled());
        // Insert without a file is refused.
        QTest::mouseClick(child<QPushButton>(&dialog, "createButton"), Qt::LeftButton);
        QCOMPARE(m_errors, QStringList {"Select a valid PDF file first."});
        // A refused Insert leaves the dialog in its cancelled state; the confirmed one further
        // down clears it.
        QVERIFY(dialog.isCancelled());
        // Empty pages: the size and the count, no title.
        QTest::mouseClick(child<QRadioButton>(&dialog, "typeEmptyPagesRadioButton"), Qt::LeftButton);
        child<QSpinBox>(&dialog, "countSpinBox")->setValue(2);
        QTest::mouseClick(child<QPushButton>(&dialog, "createButton"), Qt::LeftButton);
        QVERIFY(!dialog.isCancelled());
        const VyPDFNewDocumentPagesDialog::Result result = dialog.result();
        // The import page was open a moment ago and its refused attempt must leave no trace: the
        // radio button checked at the time of the click decides.
        QVERIFY(!result.import);
        QVERIFY(result.title.isEmpty());
        QCOMPARE(result.pageCount, 2);
    }

    // A wrong password asks again with the red line; the right one sets the
    // file; a selection that parses is taken.
    void passwordAndSelection()
    {
        answerPrompts();
        VyPDFNewDocumentPagesDialog dialog(nullptr, VyPDFNewDocumentPagesDialog::InsertPages, s_a4, 1, QString());
        QTest::mouseClick(child<QRadioButton>(&dialog, "typeImportPDFRadioButton"), Qt::LeftButton);
        // Three answers for three prompts. The list is empty afterwards, which is what makes the
        // second browse below a cancelled one.
        m_passwords = QStringList {"wrong", "also wrong", "right"};
        browse(dialog, path("locked.pdf"));
        QCOMPARE(m_prompts.size(), 3);
        QVERIFY(m_prompts[0].contains(QStringLiteral("The following PDF file is encrypted.")));
        QVERIFY(!m_prompts[0].contains(QStringLiteral("The entered password was wrong.")));
        QVERIFY(m_prompts[1].contains(QStringLiteral("<span style=\"color: red;\">The entered password was wrong.")));
        // Wrong passwords are reported inside the next input prompt, not through a message.
        QVERIFY(m_errors.isEmpty());
        auto *file = child<QLineEdit>(&dialog, "pdfFileLineEdit");
        QCOMPARE(file->text(), QStringLiteral("locked.pdf  [2 page(s)]"));
        QCOMPARE(file->toolTip(), path("locked.pdf"));

        // Cancelling a later prompt keeps the file chosen.
        m_prompts.clear();
        // The same file asks for its password again. The list is used up, so the single prompt is
        // cancelled and the loop of retries ends there.
        browse(dialog, path("locked.pdf"));
        QCOMPARE(m_prompts.size(), 1);
        QCOMPARE(file->text(), QStringLiteral("locked.pdf  [2 page(s)]"));

        QTest::mouseClick(child<QRadioButton>(&dialog, "selectSomePagesRadioButton"), Qt::LeftButton);
        auto *selection = child<QLineEdit>(&dialog, "pageSelectionLineEdit");
        // The trailing x is the sole difference from the selection accepted below, so the refusal
        // comes from parsing and not from the file or the range.
        selection->setText(QStringLiteral("2-r2x"));
        QTest::mouseClick(child<QPushButton>(&dialog, "createButton"), Qt::LeftButton);
        QCOMPARE(m_errors, QStringList {"The specifed page selection is invalid."});
        QVERIFY(dialog.isCancelled());
        selection->setText(QStringLiteral("2-r2"));
        QTest::mouseClick(child<QPushButton>(&dialog, "createButton"), Qt::LeftButton);
        QVERIFY(!dialog.isCancelled());
        const VyPDFNewDocumentPagesDialog::Result result = dialog.result();
        QVERIFY(result.import);
        QCOMPARE(result.filePath, path("locked.pdf"));
        // The password of the first, successful choice survives the cancelled prompt along with
        // the file.
        QCOMPARE(result.password, QStringLiteral("right"));
        QVERIFY(result.pageSelection);
        // A range counts as one term, not as one term per page.
        QCOMPARE(result.pageSelectionTerms.size(), 1);
        // An import leaves the fields for empty pages at their defaults: an invalid size and a
        // count of 0.
        QVERIFY(!result.pageSize.isValid());
        QCOMPARE(result.pageCount, 0);
    }

    // The message column holds the start of the expected text. The damaged row goes on with a
    // detail after the bracket, which is left open in the comparison.
    void refusedFiles_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("message");
        QTest::newRow("XFA") << "xfa.pdf"
                             << "PDF files with XFA form fields are not supported for insertion.";
        QTest::newRow("damaged") << "damaged.pdf"
                                 << "Failed to open PDF file.\n( ";
        QTest::newRow("no pages") << "empty.pdf"
                                  << "Failed to open PDF file.";
        QTest::newRow("empty path") << ""
                                    << "Invalid PDF file path.";
    }
    // Chooses a good file first, so that every row can also show that a refused file does not
    // replace it.
    void refusedFiles()
    {
        answerPrompts();
        QFETCH(QString, file);
        QFETCH(QString, message);
        VyPDFNewDocumentPagesDialog dialog(nullptr, VyPDFNewDocumentPagesDialog::InsertPages, s_a4, 1, QString());
        QTest::mouseClick(child<QRadioButton>(&dialog, "typeImportPDFRadioButton"), Qt::LeftButton);
        browse(dialog, path("three.pdf"));
        auto *field = child<QLineEdit>(&dialog, "pdfFileLineEdit");
        QCOMPARE(field->text(), QStringLiteral("three.pdf  [3 page(s)]"));
        // path() would put the temporary directory in front, so an empty name has to bypass it to
        // reach the dialog as an empty path.
        browse(dialog, file.isEmpty() ? QString(QLatin1String("")) : path(file.toLatin1().constData()));
        QCOMPARE(m_errors.size(), 1);
        QVERIFY2(m_errors.first().startsWith(message), qPrintable(m_errors.first()));
        // The earlier choice stays.
        QCOMPARE(field->text(), QStringLiteral("three.pdf  [3 page(s)]"));
        // The visible text holds the name and page count, the property the full path. Both must
        // still belong to the earlier file.
        QCOMPARE(field->property("file-path").toString(), path("three.pdf"));
    }

    void formFollowsSizeUnitAndOrientation()
    {
        VyPDFNewDocumentPagesDialog dialog(nullptr, VyPDFNewDocumentPagesDialog::NewDocument, s_a4, 1, QString());
        auto *width = child<QDoubleSpinBox>(&dialog, "widthDoubleSpinBox");
        auto *height = child<QDoubleSpinBox>(&dialog, "heightDoubleSpinBox");
        auto *formats = child<QComboBox>(&dialog, "stdDINFormatsComboBox");
        auto *widthUnit = child<QComboBox>(&dialog, "widthUnitComboBox");
        auto *heightUnit = child<QComboBox>(&dialog, "heightUnitComboBox");
        auto *portrait = child<QRadioButton>(&dialog, "portraitRadioButton");
        auto *landscape = child<QRadioButton>(&dialog, "landscapeRadioButton");
        // The lookups give null for a missing widget, so they are checked here before the first
        // one is dereferenced.
        QVERIFY(width && height && formats && widthUnit && heightUnit && portrait && landscape);

        // A4 in centimetres, portrait, the A4 entry chosen; the title.
        QCOMPARE(width->value(), 21.0);
        QCOMPARE(height->value(), 29.7);
        QVERIFY(portrait->isChecked());
        // Entries carry the QPageSize id as their data, so they are compared and found by id
        // instead of by position or text.
        QCOMPARE(formats->currentData().toInt(), int(QPageSize::A4));
        QVERIFY(formats->currentText().startsWith(QStringLiteral("A4  [ 210mm x 297mm ]")));
        QCOMPARE(child<QLineEdit>(&dialog, "titleLineEdit")->text(), QStringLiteral("Unnamed"));

        // Millimetres: both values times ten, both unit boxes along, the
        // standard entry kept.
        widthUnit->setCurrentIndex(2);
        QCOMPARE(width->value(), 210.0);
        QCOMPARE(height->value(), 297.0);
        QCOMPARE(heightUnit->currentIndex(), 2);
        QCOMPARE(formats->currentData().toInt(), int(QPageSize::A4));

        // A width above the height: landscape, "User defined"; Portrait
        // swaps the values back.
        width->setValue(400);
        QVERIFY(landscape->isChecked());
        QCOMPARE(formats->currentIndex(), 0);
        portrait->click();
        QCOMPARE(width->value(), 297.0);
        QCOMPARE(height->value(), 400.0);
        QVERIFY(portrait->isChecked());

        // Letter is defined in inches: the units follow.
        formats->setCurrentIndex(formats->findData(int(QPageSize::Letter)));
        QCOMPARE(widthUnit->currentIndex(), 3);
        QCOMPARE(width->value(), 8.5);
        QCOMPARE(height->value(), 11.0);
        // The size in points does not depend on the unit shown: 8.5 * 72 = 612 and 11 * 72 = 792.
        QCOMPARE(dialog.pageSizePt(), QSizeF(612, 792));

        // A square of 100 points matches no standard format, so entry 0 is chosen. The 0 passed as
        // fourth argument still gives a page count of 1.
        VyPDFNewDocumentPagesDialog other(nullptr, VyPDFNewDocumentPagesDialog::NewDocument, QSizeF(100, 100), 0,
                                          QStringLiteral("Mine"));
        QCOMPARE(child<QComboBox>(&other, "stdDINFormatsComboBox")->currentIndex(), 0);
        QCOMPARE(other.emptyPageCount(), 1);
    }

    // exec blocks until the dialog closes, so the first function works the form while the second
    // one runs. It stores what it sees in locals, because QCOMPARE returns without a value and
    // cannot be used in a function that returns bool.
    void execHandsBackWhatCreateConfirmed()
    {
        VyPDFNewDocumentPagesDialog::Result result;
        QString title;
        QStringList cut;
        vyWhileRunning(
                [&title, &cut]() {
                    VyPDFNewDocumentPagesDialog *dialog = shownDialog();
                    // The window may not be up yet; false means that the work is still to be done.
                    if (!dialog)
                        return false;
                    title = dialog->window()->windowTitle();
                    // Every text of the form shows whole at the dialog's size.
                    cut = vyCutTexts(dialog->window());
                    child<QSpinBox>(dialog, "countSpinBox")->setValue(3);
                    child<QLineEdit>(dialog, "titleLineEdit")->setText(QStringLiteral("Letters"));
                    QTest::mouseClick(child<QPushButton>(dialog, "createButton"), Qt::LeftButton);
                    return true;
                },
                [&result]() {
                    result = VyPDFNewDocumentPagesDialog::exec(nullptr, VyPDFNewDocumentPagesDialog::NewDocument, s_a4,
                                                               1, QString());
                });
        QCOMPARE(title, QStringLiteral("Create new document"));
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral(" | "))));
        QVERIFY(!result.cancelled);
        QCOMPARE(result.title, QStringLiteral("Letters"));
        QCOMPARE(result.pageCount, 3);
        // The size has been through the form's unit and back to points, so the last digits may
        // differ from the constant.
        QVERIFY(qAbs(result.pageSize.width() - s_a4.width()) < 1e-6);
        QVERIFY(qAbs(result.pageSize.height() - s_a4.height()) < 1e-6);
    }

    // An empty title is refused with a message and the dialog stays; Cancel
    // then gives nothing.
    void emptyTitleIsRefusedAndCancelGivesNothing()
    {
        VyPDFNewDocumentPagesDialog::Result result;
        QString message;
        // 0 waits for the dialog, 1 for the message box and 2 for the dialog to be on top again. A
        // step is taken just when its window is the active one, so extra calls in between do
        // nothing.
        int stage = 0;
        vyWhileRunning(
                [&]() {
                    QWidget *modal = QApplication::activeModalWidget();
                    VyPDFNewDocumentPagesDialog *dialog = shownDialog();
                    if (stage == 0 && dialog) {
                        // Three blanks, not an empty string: a title of nothing but spaces must
                        // count as empty too.
                        child<QLineEdit>(dialog, "titleLineEdit")->setText(QStringLiteral("   "));
                        // Moved on before the click is queued, so that another call cannot queue a
                        // second click.
                        stage = 1;
                        // The message box runs its own loop: clicked from a turn of its own.
                        QTimer::singleShot(0, dialog, [dialog]() {
                            QTest::mouseClick(child<QPushButton>(dialog, "createButton"), Qt::LeftButton);
                        });
                    } else if (stage == 1 && qobject_cast<VyMessageBox *>(modal)) {
                        // The texts of all labels are joined, so the check does not depend on
                        // which label of the box holds the message.
                        for (QLabel *label : modal->findChildren<QLabel *>())
                            message += label->text();
                        // Ends the loop of the box. The dialog below becomes the active modal
                        // window again, which stage 2 waits for.
                        modal->close();
                        stage = 2;
                    } else if (stage == 2 && dialog) {
                        QTest::mouseClick(child<QPushButton>(dialog, "cancelButton"), Qt::LeftButton);
                        return true;
                    }
                    return false;
                },
                [&result]() {
                    result = VyPDFNewDocumentPagesDialog::exec(nullptr, VyPDFNewDocumentPagesDialog::NewDocument, s_a4,
                                                               1, QString());
                });
        QVERIFY2(message.contains(QStringLiteral("Title can not be empty.")), qPrintable(message));
        // The form still held the blank title and a valid size when Cancel was clicked; none of it
        // may reach the result.
        QVERIFY(result.cancelled);
        QVERIFY(result.title.isEmpty());
        QCOMPARE(result.pageCount, 0);
        QVERIFY(!result.pageSize.isValid());
    }
};

// Creates a VyApplication, which initTestCase needs for the settings. The library is shut down
// after the last test, while the application object still exists.
int main(int argc, char **argv)
{
    VyApplication app(argc, argv);
    TstNewPagesDialog test;
    const int result = QTest::qExec(&test, argc, argv);
    VyPDFLibrary::instance()->shutdown();
    return result;
}

#include "tst_newpagesdialog.moc"
