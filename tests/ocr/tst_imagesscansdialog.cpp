// The images-and-scans dialog: entries from the file prompt and from the
// scanner helper (only its own folder's pages, nothing after a failure, the
// dialog under the busy cover while the helper runs), the shared length
// unit, Continue to the OCR choices, the whole modal run to a document; and
// the OCR choices' form over the installed languages.
#include "VyOCRParametersWidget.h"
#include "VyPDFImagesScansToPDFWidget.h"

#include "OcrTestUtil.h"

#include "../common/VyFontLayerTestUtil.h"
#include "../common/VyTestModalAnswers.h"

#include <VyCustomTitlebarWindow.h>
#include <VyPDFDocument.h>
#include <VyTesseract.h>
#include <VyUserPrompts.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QLayout>
#include <QScrollBar>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace VyOcrTest;

namespace {

// A scanner helper that copies $VY_FAKE_PNG into its folder (argument 3) as
// scan1.png to scan3.png, lists them and a file outside the folder, and ends
// with $VY_FAKE_EXIT; with $VY_FAKE_GATE (a named pipe) it first waits until
// a writer has opened and closed the pipe.
const char FakeHelper[] = R"(#!/bin/sh
if [ -n "$VY_FAKE_GATE" ]; then cat "$VY_FAKE_GATE" > /dev/null; fi
for n in 1 2 3; do cp "$VY_FAKE_PNG" "$3/scan$n.png"; printf '%s\n' "$3/scan$n.png" >> "$3/scanned_files.dat"; done
printf '%s\n' "$VY_FAKE_PNG" >> "$3/scanned_files.dat"
exit "$VY_FAKE_EXIT"
)";

// Finds a descendant at any depth by object name and type, or null. Callers use the result
// unchecked, so the names passed here have to match the object names set in the dialog.
template<typename T>
T *child(QWidget *p_parent, const char *p_name)
{
    return p_parent->findChild<T *>(QLatin1String(p_name));
}

// Joins column 0 and column 2 of each row, as in "1:page.png", so that one comparison checks the
// number, the file name and the order of the list together.
QStringList entryNames(VyPDFImagesScansToPDFWidget &p_dialog)
{
    QStringList names;
    auto *tree = child<QTreeWidget>(&p_dialog, "treeWidget");
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        names.append(tree->topLevelItem(i)->text(0) + ":" + tree->topLevelItem(i)->text(2));
    return names;
}

} // namespace

// The tests share one temporary folder, one page image and one helper script, all made by
// initTestCase(). Prompt hooks and environment variables belong to the whole process: the hooks
// are reset after each test, while a test that changes PATH or sets the gate undoes that itself.
class TestImagesScansDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase() { VyFontLayerTest::stop(); }
    // Runs after every test function and every data row, also a failed one. Hooks such as the one
    // in addImages() hold references to the test's local variables and must not be called once
    // that test has returned.
    void cleanup() { VyUserPrompts::reset(); }
    void addImages();
    void helperScan_data();
    void helperScan();
    void scanCoversTheDialog();
    void unitsMoveTogether();
    void continueShowsTheOcrChoices();
    void modalRunCreatesTheDocument();
    void cancelInTheProgressWindowEndsRecognition();
    void ocrChoices();

private:
    // Every message box's text goes to m_messages instead of the screen.
    void captureMessages();

    QTemporaryDir m_dir;
    QString m_png;
    // Compared as a whole list, so a message too many fails a test just as a missing one does.
    QStringList m_messages;
};

void TestImagesScansDialog::initTestCase()
{
    VyFontLayerTest::startOnLiberation();
    m_png = m_dir.filePath("page.png");
    QVERIFY(testImage(11811).save(m_png));
    QFile script(m_dir.filePath("helper"));
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write(FakeHelper);
    // Closing writes the buffered text out, and Linux refuses to execute a file that is still open
    // for writing.
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The script reads this from the environment it inherits, so it has to be set before a scan
    // starts.
    qputenv("VY_FAKE_PNG", QFile::encodeName(m_png));
}

// The hook answers at once, so code that shows a message goes on without a modal box waiting for a
// click.
void TestImagesScansDialog::captureMessages()
{
    VyUserPrompts::functions().message = [this](QWidget *, const QString &, const QString &p_text, int, int,
                                                const QSize &, bool, Qt::TextFormat) {
        m_messages.append(p_text);
        return 0;
    };
    // The rows of helperScan() run on the same object, and each ends with one message. Without
    // this the next row's check for an empty list would fail.
    m_messages.clear();
}

void TestImagesScansDialog::addImages()
{
    const QString second = m_dir.filePath("second.png");
    QVERIFY(testImage(0).save(second));
    const QString text = m_dir.filePath("notes.txt");
    QFile notes(text);
    QVERIFY(notes.open(QIODevice::WriteOnly));
    notes.write("no image");
    notes.close();
    QString filter;
    VyUserPrompts::functions().openFileNames = [&](QWidget *, const QString &, const QString &,
                                                   const QString &p_filter) {
        filter = p_filter;
        // Two of the four can be loaded. The text file and the path that was never created stand
        // between them, so the entries "1" and "2" below also show that a rejected file uses up no
        // number.
        return QStringList {m_png, text, m_dir.filePath("gone.png"), second};
    };
    VyPDFImagesScansToPDFWidget dialog(nullptr, false);
    auto *create = child<QPushButton>(&dialog, "createButton");
    // With an empty list there is nothing to create; the button has to come on through adding
    // alone.
    QVERIFY(!create->isEnabled());
    child<QPushButton>(&dialog, "addImgFilesButton")->click();
    QCOMPARE(entryNames(dialog), QStringList({"1:page.png", "2:second.png"}));
    QVERIFY(create->isEnabled());
    QVERIFY(filter.startsWith("All Files (*.*);;Image Files (*."));
    QVERIFY(filter.contains(";;PNG Files (*.png)"));

    // Removing leaves the numbers; the list order makes the pages.
    auto *tree = child<QTreeWidget>(&dialog, "treeWidget");
    // Selecting the row comes first: the browse button is checked as enabled with it, and removing
    // acts on the selected entry.
    tree->topLevelItem(0)->setSelected(true);
    QVERIFY(child<QPushButton>(&dialog, "browseButton")->isEnabled());
    child<QPushButton>(&dialog, "removeButton")->click();
    QCOMPARE(entryNames(dialog), QStringList({"2:second.png"}));
    QCOMPARE(dialog.imagePaths(), QStringList({QFileInfo(second).absoluteFilePath()}));
}

// The helper writes the same four paths whatever its exit code. With 0 the three in its folder
// count and the fourth, outside it, is dropped; with any other code in the table none count,
// although the files are there.
void TestImagesScansDialog::helperScan_data()
{
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<int>("entries");
    QTest::newRow("success: the folder's three pages") << 0 << 3;
    QTest::newRow("device choice cancelled") << 106 << 0;
    QTest::newRow("another error") << 4 << 0;
}

void TestImagesScansDialog::helperScan()
{
    QFETCH(int, exitCode);
    QFETCH(int, entries);
    qputenv("VY_FAKE_EXIT", QByteArray::number(exitCode));
    captureMessages();
    VyPDFImagesScansToPDFWidget dialog(nullptr, false);
    dialog.setScannerHelperPath(m_dir.filePath("helper"));
    // click() comes back when the scan is over, so the checks below can read the result without
    // waiting.
    child<QPushButton>(&dialog, "addScanButton")->click();
    QCOMPARE(dialog.imagePaths().size(), entries);
    // The entries hold resolved paths, so the folder is resolved too before comparing; a temporary
    // folder reached through a symbolic link would otherwise not match.
    for (const QString &path : dialog.imagePaths())
        QVERIFY(path.startsWith(QFileInfo(dialog.scanFolderPath()).canonicalFilePath()));
    // Holds for the failing rows as well: a helper that ran and ended with an error code is passed
    // over without a message, unlike one that could not be started.
    QVERIFY(m_messages.isEmpty());
    QVERIFY(!dialog.isScanning());
    QVERIFY(dialog.isEnabled());

    // A helper that vanished is a missing dependency.
    dialog.setScannerHelperPath(m_dir.filePath("no-helper"));
    child<QPushButton>(&dialog, "addScanButton")->click();
    QCOMPARE(m_messages, QStringList("Failed to start scanning. Missing dependency. (1)"));
}

// While the helper runs, the dialog in its window is disabled under the
// busy cover and the window's buttons are off; afterwards all is back.
void TestImagesScansDialog::scanCoversTheDialog()
{
    const QString gate = m_dir.filePath("gate");
    // mkfifo() fails if the name exists, so the pipe can be made once per temporary folder.
    QVERIFY(::mkfifo(QFile::encodeName(gate).constData(), 0600) == 0);
    qputenv("VY_FAKE_GATE", QFile::encodeName(gate));
    qputenv("VY_FAKE_EXIT", "0");
    captureMessages();
    std::unique_ptr<VyCustomTitlebarWindow> window(new VyCustomTitlebarWindow);
    auto *dialog = new VyPDFImagesScansToPDFWidget(nullptr, false);
    window->setCentralWidget(dialog);
    window->resize(900, 700);
    window->show();
    // The window's layout settles before the scan starts: the cover is
    // compared with the dialog's final place.
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    dialog->setScannerHelperPath(m_dir.filePath("helper"));

    // Once the helper waits at its gate: how the dialog looks, then the gate
    // opens (an open for writing succeeds only once the helper reads).
    QRect cover;
    QRect box;
    QString text;
    // Both flags start at the value that fails the test, and the rectangles start empty. If the
    // timer never gets to look at the dialog, the checks at the end fail instead of passing
    // unseen.
    bool buttons = true;
    bool enabled = true;
    QTimer watch;
    // The timer fires while click() below is still waiting for the helper, which is the one moment
    // at which the busy state can be seen.
    connect(&watch, &QTimer::timeout, this, [&] {
        if (!dialog->isScanning())
            return;
        // Without O_NONBLOCK this would block the GUI thread until the helper opens its end. With
        // it the call fails while nobody reads, and the next tick tries again. The descriptor
        // stays open until the state has been read, because closing it ends the helper's wait.
        const int fd = ::open(QFile::encodeName(gate).constData(), O_WRONLY | O_NONBLOCK);
        if (fd < 0)
            return;
        watch.stop();
        // Searched from the window, since the cover's geometry is compared in the window's
        // coordinates, not the dialog's.
        if (auto *overlay = window->findChild<QFrame *>("scanBusyOverlay"); overlay && overlay->isVisible()) {
            cover = overlay->geometry();
            if (auto *frame = overlay->findChild<QFrame *>("scanBusyBox"))
                box = frame->geometry();
            if (auto *label = overlay->findChild<QLabel *>())
                text = label->text();
        }
        buttons = window->canClose() || window->canMinimize() || window->canMaximize();
        enabled = dialog->isEnabled();
        ::close(fd);
    });
    watch.start(5);
    child<QPushButton>(dialog, "addScanButton")->click();
    watch.stop();
    // A later scan in this process would otherwise hand the pipe to its helper, which would wait
    // for a writer that never comes.
    qunsetenv("VY_FAKE_GATE");
    QCOMPARE(dialog->imagePaths().size(), 3);
    QVERIFY(m_messages.isEmpty());
    // The cover lies on the dialog, its box in the middle.
    QCOMPARE(cover, QRect(dialog->mapTo(window.get(), QPoint()), dialog->size()));
    // The box is placed relative to the cover: on a cover 900 wide and 600 high it starts at 450 -
    // 150 = 300 and 300 - 50 = 250.
    QCOMPARE(box, QRect(cover.width() / 2 - 150, cover.height() / 2 - 50, 300, 100));
    QCOMPARE(text, QString("Wait for scanning process to finish ..."));
    QVERIFY(!buttons);
    QVERIFY(!enabled);
    // findChild() also returns hidden widgets, so hiding the cover is not enough; it has to be
    // gone from the window by the time click() returns.
    QVERIFY(!window->findChild<QFrame *>("scanBusyOverlay"));
    QVERIFY(dialog->isEnabled());
    QVERIFY(window->canClose());
}

void TestImagesScansDialog::unitsMoveTogether()
{
    VyPDFImagesScansToPDFWidget dialog(nullptr, false);
    auto *width = child<QDoubleSpinBox>(&dialog, "widthDoubleSpinBox");
    auto *left = child<QDoubleSpinBox>(&dialog, "pageMarginLeftDoubleSpinBox");
    child<QComboBox>(&dialog, "widthUnitComboBox")->setCurrentIndex(1); // cm
    left->setValue(1.5);
    // Read after the switch to centimetres, as the starting value for the next conversion.
    // Rounding to hundredths gives 2100, that is 21.00 cm.
    const double widthCm = width->value();
    QCOMPARE(qRound(widthCm * 100), 2100);
    // The unit is changed at a margin field this time, and the page width has to follow: 21 cm
    // becomes 210 mm and the left margin of 1.5 becomes 15.
    child<QComboBox>(&dialog, "pageMarginTopUnitComboBox")->setCurrentIndex(2); // mm
    QCOMPARE(width->value(), widthCm * 10);
    QCOMPARE(left->value(), 15.0);
    // Matches every combo box whose object name ends this way, so a length field added later under
    // the same naming is covered too.
    for (QComboBox *box : dialog.findChildren<QComboBox *>(QRegularExpression("UnitComboBox$")))
        QCOMPARE(box->currentText(), QString("mm"));

    child<QGroupBox>(&dialog, "pageMarginsGroupBox")->setChecked(true);
    const VyImagesToPDFOptions options = dialog.options();
    // Options are in points whatever unit is shown: 15 mm are 15 * 72 / 25.4 = 42.520 points. Both
    // sides are compared in thousandths, here 42520, so floating-point noise does not matter.
    QCOMPARE(qRound(options.margins.left() * 1000), qRound(15 * 72 / 25.4 * 1000));
    QCOMPARE(options.fixedPageSize, false);
}

void TestImagesScansDialog::continueShowsTheOcrChoices()
{
    if (VyTesseract::executablePath().isEmpty())
        QSKIP("tesseract is missing");
    VyPDFImagesScansToPDFWidget dialog(nullptr, false);
    QVERIFY(dialog.addImageFile(m_png));
    auto *create = child<QPushButton>(&dialog, "createButton");
    child<QCheckBox>(&dialog, "ocrCheckBox")->setChecked(true);
    QCOMPARE(create->text(), QString("Continue"));
    // click() does nothing on a disabled button, and the image came in through addImageFile()
    // instead of the prompt.
    create->setEnabled(true);
    create->click();
    QCOMPARE(child<QStackedWidget>(&dialog, "stackedWidget")->currentWidget()->objectName(), QString("pageOCR"));
    QCOMPARE(create->text(), QString("Create"));
    QVERIFY(child<VyOCRParametersWidget>(&dialog, "VyOCRParametersWidget"));
    // The first click merely turned to the OCR page; the dialog counts as confirmed no earlier
    // than at "Create".
    QVERIFY(!dialog.isConfirmed());
}

void TestImagesScansDialog::modalRunCreatesTheDocument()
{
    VyUserPrompts::functions().openFileNames = [this](QWidget *, const QString &, const QString &, const QString &) {
        // The same file twice: duplicates are kept, so the document has two pages.
        return QStringList {m_png, m_png};
    };
    std::unique_ptr<VyPDFDocument> document;
    // Starts as the failing value, so the check below also fails if the layout was never looked
    // at.
    bool sideways = true;
    // The first function drives the dialog and returns false as long as none is open; the second
    // blocks in exec() until the dialog closes.
    vyWhileRunning(
            [&sideways] {
                auto *dialog = vyOpenWindowContent<VyPDFImagesScansToPDFWidget>();
                if (!dialog)
                    return false;
                // At its default size the options column needs no scroll bar
                // across.
                QWidget *options = child<QGroupBox>(dialog, "documentGroupBox");
                // Climbs from the group box to the scroll area around it. If there is none the
                // pointer ends as null, which counts as a failure below.
                while (options && !qobject_cast<QScrollArea *>(options))
                    options = options->parentWidget();
                dialog->window()->layout()->activate();
                // A visible bar is one sign of too little room. The other is content squeezed
                // below its minimum width, which would be cut off even if no bar showed.
                sideways = !options || static_cast<QScrollArea *>(options)->horizontalScrollBar()->isVisible()
                           || static_cast<QScrollArea *>(options)->widget()->width()
                                      < static_cast<QScrollArea *>(options)->widget()->minimumSizeHint().width();
                child<QPushButton>(dialog, "addImgFilesButton")->click();
                child<QPushButton>(dialog, "createButton")->click();
                return true;
            },
            [&] { document.reset(VyPDFImagesScansToPDFWidget::exec(nullptr, false)); });
    QVERIFY(!sideways);
    QVERIFY(document);
    QCOMPARE(document->pageCount(), 2);
    QCOMPARE(document->name(), QString("Unnamed"));

    // Cancel creates nothing.
    vyWhileRunning(
            [] {
                auto *dialog = vyOpenWindowContent<VyPDFImagesScansToPDFWidget>();
                if (dialog)
                    child<QPushButton>(dialog, "cancelButton")->click();
                return dialog != nullptr;
            },
            [&] { document.reset(VyPDFImagesScansToPDFWidget::exec(nullptr, false)); });
    // The first run's document was still held until reset() took over the result of exec(), so
    // this fails unless the cancelled run returned null.
    QVERIFY(!document);
}

void TestImagesScansDialog::cancelInTheProgressWindowEndsRecognition()
{
    const QByteArray path = qgetenv("PATH");
    const QString log = m_dir.filePath("hang.log");
    QVERIFY(useStandIn(m_dir.path(), log, path, "hang"));
    captureMessages();
    VyPDFImagesScansToPDFWidget dialog(nullptr, false);
    QVERIFY(dialog.addImageFile(m_png));
    child<QCheckBox>(&dialog, "ocrCheckBox")->setChecked(true);
    // Pins the default that the image check at the end depends on: the page would lose its image
    // if recognition had succeeded.
    QVERIFY(!dialog.options().ocrParameters.keepImages);

    // Once tesseract's own child runs, Cancel in the progress window.
    qint64 tesseract = 0;
    qint64 grandchild = 0;
    QTimer watch;
    connect(&watch, &QTimer::timeout, this, [&] {
        QProgressDialog *progress = nullptr;
        // createDocument() hands out no pointer to its progress window, so it is looked up by
        // object name among the visible top-level windows.
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (widget->objectName() == "imagesToPDFProgress" && widget->isVisible())
                progress = qobject_cast<QProgressDialog *>(widget);
        }
        QFile pidFile(log + ".pid");
        if (!progress || !pidFile.open(QIODevice::ReadOnly))
            return;
        // The file may exist before its number is written. An empty text converts to 0, which
        // leaves both ids unusable, and the next tick reads again.
        grandchild = pidFile.readAll().trimmed().toLongLong();
        tesseract = grandchild > 0 ? parentProcess(grandchild) : 0;
        if (tesseract <= 0)
            return;
        watch.stop();
        // The progress window's push button is its Cancel button.
        progress->findChild<QPushButton *>()->click();
    });
    watch.start(10);
    std::unique_ptr<VyPDFDocument> document(dialog.createDocument());
    watch.stop();
    qputenv("PATH", path);

    QVERIFY(tesseract > 0);
    // Processes end a little after they are told to, so this polls for up to ten seconds. The
    // child is checked too, because it can outlive the process that started it.
    QTRY_VERIFY_WITH_TIMEOUT(processGone(tesseract) && processGone(grandchild), 10000);
    QVERIFY(document);
    QCOMPARE(document->pageCount(), 1);
    // The page keeps its image although "Keep images" was off, and says why.
    QCOMPARE(imagesAndTexts(document->page(0, true).toStrongRef().data()), qMakePair(1, 0));
    QCOMPARE(m_messages.size(), 1);
    QVERIFY2(m_messages.first().endsWith("\nPage 1: Cancelled."), qPrintable(m_messages.first()));
}

void TestImagesScansDialog::ocrChoices()
{
    QStringList installed;
    for (const auto &language : VyTesseract::installedLanguages(VyTesseract::executablePath(), QString()))
        installed.append(language.first);
    if (!installed.contains("eng") || !installed.contains("deu"))
        QSKIP("tesseract with English and German data is missing");
    VyOCRParameters record;
    record.languages = {"deu", "fra"};
    // These two numbers are what the hint and the mode text checked below belong to: 0 brings the
    // remark on font information, 3 selects the automatic mode without OSD.
    record.oem = 0;
    record.psm = 3;
    VyOCRParametersWidget form(nullptr, record);
    QStringList shown;
    QStringList checked;
    for (QCheckBox *box : form.findChild<QWidget *>("scrollAreaWidgetContents")->findChildren<QCheckBox *>()) {
        // The language code is a property of the box, so the check does not depend on the text
        // shown to the user. The order has to be that of the installed languages.
        shown.append(box->property("lang-code").toString());
        if (box->isChecked())
            checked.append(box->property("lang-code").toString());
    }
    QCOMPARE(shown, installed);
    QCOMPARE(checked, QStringList("deu"));
    QCOMPARE(form.parameters().languages, QSet<QString>({"deu"}));
    QVERIFY(form.findChild<QLabel *>("osmHintLabel")->text().contains("Can detect font information"));
    QCOMPARE(form.findChild<QComboBox *>("psmComboBox")->currentText(), QString("Automatic but no OSD (default)"));

    // Nothing checked: English; one box changes one flag only.
    for (QCheckBox *box : form.findChild<QWidget *>("scrollAreaWidgetContents")->findChildren<QCheckBox *>())
        box->setChecked(false);
    // Taken after the boxes were cleared, so both records hold the fallback "eng" and can differ
    // in the toggled flag alone.
    const VyOCRParameters before = form.parameters();
    QCOMPARE(before.languages, QSet<QString>({"eng"}));
    form.findChild<QCheckBox *>("keepImagesCheckBox")->toggle();
    VyOCRParameters after = form.parameters();
    QCOMPARE(after.keepImages, !before.keepImages);
    // Putting the one flag back and comparing whole records shows that no other field moved with
    // it.
    after.keepImages = before.keepImages;
    QVERIFY(after == before);
}

// Creates the QApplication that the widgets need. The include below it is required because a class
// with Q_OBJECT is defined in a source file.
QTEST_MAIN(TestImagesScansDialog)
#include "tst_imagesscansdialog.moc"
