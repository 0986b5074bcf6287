// The print dialog on the offscreen platform: without any printer, and with
// a kept PDF-format printer; its checks on Print, the settings it writes, the
// scale entry, the margins editor it opens and its preview; what a document
// script's print hands to the print command.
//
// No CUPS server is reachable here (CUPS_SERVER points to a missing socket),
// so the system offers no printer at all.

#include "PrintTestUtil.h"

#include "../common/VyTestModalAnswers.h"

#include "VyCommandManager.h"
#include "VyCustomTitlebarWindow.h"
#include "VyInputWidgets.h"
#include "VyPDFDocument.h"
#include "VyPDFDocumentView.h"
#include "VyPDFPrintMarginsEditWidget.h"
#include "VyPDFPrintSettingsWidget.h"
#include "VyPDFScriptPrinting.h"
#include "VyCommandId.h"
#include "VyUserPrompts.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QtTest>

#include <memory>

namespace {

// Looks a widget up by object name among all descendants of the dialog. The name and the class
// both have to match, so a renamed widget and one of another class end the same way.
template<typename T>
T *child(QWidget *p_dialog, const char *p_name)
{
    T *widget = p_dialog->findChild<T *>(QLatin1String(p_name));
    // qFatal ends the whole test program, so callers use the result without a null check.
    if (!widget)
        qFatal("no %s", p_name);
    return widget;
}

const char *const s_recordControls[] = {"pageRangeAllRadioButton",
                                        "pageRangeActualRadioButton",
                                        "pageRangePagesRadioButton",
                                        "pageRangePagesLineEdit",
                                        "pageSubsetComboBox",
                                        "pageOrderReversedCheckBox",
                                        "areaComboBox",
                                        "scaleNoneRadioButton",
                                        "scaleToPrintAreaRadioButton",
                                        "scaleUserDefinedComboBox",
                                        "autoPosCenteredCheckBox",
                                        "autoRotateCheckBox",
                                        "pageOrientationComboBox",
                                        "colorModeColorRadioButton",
                                        "colorModeGrayScaleRadioButton",
                                        "contentAnnotsCheckBox",
                                        "copiesCountSpinBox",
                                        "copiesInterleavedCheckBox",
                                        "paperSizeComboBox",
                                        "resolutionComboBox",
                                        "previewPageSlider",
                                        "previewFirstPageButton",
                                        "previewLastPageButton",
                                        "scaleToPrintAreaOnlyScaleDownRadioButton"};

// All three channels have to be 251 or more. The small tolerance accepts rounding in the rendered
// preview, while a tinted margin band or a grey still counts as not white.
bool isWhite(const QColor &p_colour)
{
    return p_colour.red() > 250 && p_colour.green() > 250 && p_colour.blue() > 250;
}

} // namespace

// The tests share one document view, the application's settings store and its kept printer. init()
// resets the last two before each test row, so a row may change them freely. Expected values
// throughout rest on the three pages made in initTestCase(): an upright green one, a wide magenta
// one and an empty A4 one with a red annotation in the middle.
class TestPrintDialog : public QObject
{
    Q_OBJECT

private:
    // Holds the test document and the files printed. It is declared before the view and so is
    // destroyed after it.
    QTemporaryDir m_dir;
    // The command manager handed to the view. scriptPrint() adds its own print command here, which
    // is how the view's print request reaches the test.
    VyCommandManager m_root;
    std::unique_ptr<VyPDFDocumentView> m_view;

    VySettings *store() { return VyApplication::instance()->settings(); }

    // A kept A4 printer writing a PDF at 72 dpi, as after an earlier Print.
    QSharedPointer<QPrinter> keepPdfPrinter()
    {
        // At 72 dpi one printer dot is one point, so margins and page sizes keep their numbers.
        // cancelAndPrint() also expects this 72 among the stored settings.
        const QSharedPointer<QPrinter> printer = vyPdfPrinter(m_dir.filePath(QStringLiteral("out.pdf")), 72);
        // A dialog picks the kept printer up when it is built, so this method has to run before
        // the dialog's constructor.
        VyApplication::instance()->setPrinter(printer);
        return printer;
    }

    // Types the text key by key instead of setting it, so that the field's input rules see the
    // characters as they would from a user; the scaleEntry() rows with a point and with nine
    // digits depend on that. The user-defined scale has to be selected first, because a disabled
    // field takes no keys.
    static void setScaleText(VyPDFPrintSettingsWidget *p_dialog, const QString &p_text)
    {
        QLineEdit *entry = child<QComboBox>(p_dialog, "scaleUserDefinedComboBox")->lineEdit();
        entry->clear();
        QTest::keyClicks(entry, p_text);
        // Return commits the entry. With an empty text it is the only key sent, and so commits the
        // cleared field.
        QTest::keyClick(entry, Qt::Key_Return);
    }

    // Selects the page range option, then replaces its text and commits it with Return. An empty
    // text commits an empty range, which emptyPageList() uses.
    static void setRangeText(VyPDFPrintSettingsWidget *p_dialog, const QString &p_text)
    {
        QTest::mouseClick(child<QRadioButton>(p_dialog, "pageRangePagesRadioButton"), Qt::LeftButton);
        auto *field = child<QLineEdit>(p_dialog, "pageRangePagesLineEdit");
        field->clear();
        QTest::keyClicks(field, p_text);
        QTest::keyClick(field, Qt::Key_Return);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        VyTestPdfWriter pdf;
        VyTestPdfPage page;
        // 300 x 400 points, upright, and filled to the edges, so the middle of the preview in
        // previewMarginBands() must be green.
        page.mediaBox = QRectF(0, 0, 300, 400);
        page.content = VyTestPdfWriter::fillRect(0, 0, 300, 400, 0, 0.8, 0);
        pdf.addPage(page);
        // The same sides swapped. previewNavigation() needs this wide page to see the sheet
        // turned.
        page.mediaBox = QRectF(0, 0, 400, 300);
        page.content = VyTestPdfWriter::fillRect(0, 0, 400, 300, 0.8, 0, 0.8);
        pdf.addPage(page);
        // A4 in whole points, without content of its own, so whatever shows on this page comes
        // from the annotation added below.
        page.mediaBox = QRectF(0, 0, 595, 842);
        page.content.clear();
        const int third = pdf.addPage(page);
        // The annotation's appearance is a form of 100 x 100 points filled with red. It is a
        // separate object because the annotation refers to it by reference.
        const QByteArray red = VyTestPdfWriter::ref(pdf.addStream(VyTestPdfWriter::fillRect(0, 0, 100, 100, 1, 0, 0),
                                                                  "/Type /XObject /Subtype /Form /BBox [0 0 100 100]"));
        // The rectangle spans 250 to 350 across and 371 to 471 up, so it covers the page's middle
        // at (297.5, 421), the point previewFollowsContentAndColour() samples. Flag value 4 is
        // PDF's Print flag, which marks the annotation as one to be printed.
        pdf.addAnnotation(third, "/Subtype /Square /F 4 /Rect [250 371 350 471] /AP << /N " + red + " >>");
        const QString path = m_dir.filePath(QStringLiteral("dialog.pdf"));
        QVERIFY(pdf.write(path));
        m_view = std::make_unique<VyPDFDocumentView>(nullptr, new VyPDFDocument(path, QString(), nullptr), &m_root);
    }

    // QtTest runs this before each test function and each data row. Without it the printer and
    // settings stored by the print row of cancelAndPrint(), or the copy count set in
    // scriptPrint(), would reach later tests; noPrinter() in particular needs no kept printer, and
    // configureMargins() the default area.
    void init()
    {
        VyApplication::instance()->setPrinter(QSharedPointer<QPrinter>());
        store()->restoreDefaults(-1);
    }

    // The view has to go here, not with the test object: vyRunPrintTest() shuts the engine down
    // after the tests, while the object lives on in main().
    void cleanupTestCase() { m_view.reset(); }

    // Without any printer the dialog says so and offers a PDF file: the
    // record's controls work, and Print asks for the file.
    void noPrinter()
    {
        // The precondition of this test, brought about by the environment variable set in main().
        // With a system printer present the checks below would not apply.
        QVERIFY(QPrinterInfo::availablePrinters().isEmpty());
        // The dialog is placed in a real window because the test checks that the window stays open
        // when Print does not go through.
        auto *window = newModalToolWindow(nullptr, QString());
        auto *dialog = new VyPDFPrintSettingsWidget(window, m_view.get());
        window->setCentralWidget(dialog);
        window->show();
        auto *notice = child<QLabel>(dialog, "noPrinterLabel");
        QVERIFY(notice->isVisible());
        QVERIFY2(notice->text().contains(QStringLiteral("No printer was found"))
                         && notice->text().contains(QStringLiteral("PDF file")),
                 qPrintable(notice->text()));
        auto *printers = child<QComboBox>(dialog, "printerComboBox");
        QCOMPARE(printers->count(), 1);
        QCOMPARE(printers->currentIndex(), 0);
        QCOMPARE(printers->currentText(), QStringLiteral("PDF file"));
        QVERIFY(dialog->printer());
        QCOMPARE(dialog->printer()->outputFormat(), QPrinter::PdfFormat);
        for (const char *name :
             {"pageRangeAllRadioButton", "areaComboBox", "copiesCountSpinBox", "contentAnnotsCheckBox",
              "pageOrientationComboBox", "paperSizeComboBox", "resolutionComboBox", "colorModeGrayScaleRadioButton"})
            QVERIFY2(child<QWidget>(dialog, name)->isEnabled(), name);
        QVERIFY(!dialog->pageList().isEmpty());
        QVERIFY(!dialog->previewPixmap().isNull());
        // The file printer's paper and resolution are chosen like a
        // printer's: 300 dpi at first, the paper in the file the one shown.
        auto *resolutions = child<QComboBox>(dialog, "resolutionComboBox");
        QCOMPARE(resolutions->currentText(), QStringLiteral("300 DPI"));
        QCOMPARE(dialog->printer()->resolution(), 300);
        // The item data is the resolution in dpi, so the entry is found without relying on its
        // position or text.
        resolutions->setCurrentIndex(resolutions->findData(150));
        QCOMPARE(dialog->printer()->resolution(), 150);
        auto *papers = child<QComboBox>(dialog, "paperSizeComboBox");
        QVERIFY(papers->count() > 1);
        QVERIFY2(papers->currentText().contains(QStringLiteral("[Default]")), qPrintable(papers->currentText()));
        const int letter = papers->findData(int(QPageSize::Letter));
        const int a5 = papers->findData(int(QPageSize::A5));
        QVERIFY(letter >= 0 && a5 >= 0);
        // Picks Letter, or A5 if Letter is already current. The index has to change, since a combo
        // box does not report a change when the same entry is set again.
        papers->setCurrentIndex(papers->currentIndex() == letter ? a5 : letter);
        QCOMPARE(dialog->printer()->pageLayout().pageSize().id(), QPageSize::PageSizeId(papers->currentData().toInt()));

        // A cancelled file dialog leaves the dialog open; the document's own
        // file is refused; a file chosen prints there.
        QStringList answers = {QString(), m_view->pdfDocument()->filePath(), m_dir.filePath(QStringLiteral("x.pdf"))};
        QStringList proposals;
        // Stands in for the file dialog. Each call records the proposed path and takes the next
        // answer: an empty string for a cancelled dialog, the document's own path, then a usable
        // path. It refers to local lists, so it must be taken out again before this method ends.
        VyUserPrompts::functions().saveFileName = [&](QWidget *, const QString &, const QString &p_dir, const QString &,
                                                      QString *) {
            proposals << p_dir;
            return answers.takeFirst();
        };
        QTest::mouseClick(child<QPushButton>(dialog, "printButton"), Qt::LeftButton);
        // The dialog counts as cancelled until a print goes through, so this also holds after a
        // click on Print that came to nothing.
        QVERIFY(dialog->wasCanceled());
        QVERIFY(window->isVisible());
        // The expected message and its answer are arranged before the click that brings the box
        // up.
        vyAnswerMessageBox(QStringLiteral("The document cannot be printed into its own file. Choose another file."),
                           VyMessageBox::Ok);
        QTest::mouseClick(child<QPushButton>(dialog, "printButton"), Qt::LeftButton);
        QVERIFY(dialog->wasCanceled());
        QTest::mouseClick(child<QPushButton>(dialog, "printButton"), Qt::LeftButton);
        VyUserPrompts::reset();
        // No answer left over means that all three clicks asked for a file name.
        QVERIFY(answers.isEmpty());
        // The proposal is the document's folder and base name with an addition: dialog.pdf gives
        // "dialog (printed).pdf", so accepting it does not hit the refusal of the document's own
        // file.
        QCOMPARE(proposals.first(), m_dir.filePath(QStringLiteral("dialog (printed).pdf")));
        QVERIFY(!dialog->wasCanceled());
        QCOMPARE(dialog->printer()->outputFileName(), m_dir.filePath(QStringLiteral("x.pdf")));
        // Not kept: the next print asks again.
        QVERIFY(!VyApplication::instance()->printer());
        window->close();
    }

    void emptyPageList_data()
    {
        QTest::addColumn<QString>("range");
        QTest::addColumn<int>("subset");
        QTest::newRow("empty range") << "" << 0;
        // The subset is an index in the combo box. Page 1 is odd, so a range of only that page
        // leaves nothing once the even pages are asked for.
        QTest::newRow("no even page in the range") << "1" << 2;
    }

    void emptyPageList()
    {
        QFETCH(QString, range);
        QFETCH(int, subset);
        keepPdfPrinter();
        VyPDFPrintSettingsWidget dialog(nullptr, m_view.get());
        child<QComboBox>(&dialog, "pageSubsetComboBox")->setCurrentIndex(subset);
        setRangeText(&dialog, range);
        QVERIFY(dialog.pageList().isEmpty());
        QVERIFY(dialog.previewPixmap().isNull());
        // The dialog is never shown here, so isVisible() would be false in any case. isVisibleTo()
        // tells whether the label would appear if the dialog were shown.
        QVERIFY(!child<QLabel>(&dialog, "previewContainerLabel")->isVisibleTo(&dialog));
        QVERIFY(child<QLabel>(&dialog, "zoomLabel")->text().isEmpty());
        QVERIFY(child<QLabel>(&dialog, "previewPageNrLabel")->text().isEmpty());
        QVERIFY(!child<QWidget>(&dialog, "previewPageSlider")->isEnabled());
        vyAnswerMessageBox(QStringLiteral("No pages to print selected. Verify the page range is set up correctly."),
                           VyMessageBox::Ok);
        QTest::mouseClick(child<QPushButton>(&dialog, "printButton"), Qt::LeftButton);
        QVERIFY(dialog.wasCanceled());
    }

    // The range field is put in its canonical form for the document.
    void rangeFieldFixUp()
    {
        keepPdfPrinter();
        VyPDFPrintSettingsWidget dialog(nullptr, m_view.get());
        // The document has three pages. The backward range 3-1 comes out as 3 alone, 2 stays, and
        // 9 lies past the end and becomes 3. Spaces are dropped and the repeated page is kept.
        setRangeText(&dialog, QStringLiteral("3-1, 2 ,9"));
        QCOMPARE(child<QLineEdit>(&dialog, "pageRangePagesLineEdit")->text(), QStringLiteral("3,2,3"));
        // The page list counts from zero, so the pages 3, 2, 3 are 2, 1, 2 here.
        QCOMPARE(dialog.pageList(), (QList<int> {2, 1, 2}));
    }

    void scaleEntry_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("scale");
        QTest::addColumn<QString>("shown");
        // The scale is the number divided by 100, and an accepted text stays as typed: "12,5 %"
        // gives 0.125 and is not rewritten.
        QTest::newRow("decimal comma and percent") << "12,5 %" << 0.125 << "12,5 %";
        QTest::newRow("plain number") << "250" << 2.5 << "250";
        // An entry that is not accepted falls back to the scale in force before, the 50% that
        // scaleEntry() selects just before typing.
        QTest::newRow("empty restores") << "" << 0.5 << "50%";
        QTest::newRow("zero is refused") << "0" << 0.5 << "50%";
        // The field drops the point and keeps the digits, so "12.5" becomes 125, a scale of 1.25.
        QTest::newRow("point cannot be typed") << "12.5" << 1.25 << "125";
        // The ninth digit is not taken, which leaves 12345678 percent, a scale of 123456.78.
        QTest::newRow("at most 8 characters") << "123456789" << 123456.78 << "12345678";
    }

    void scaleEntry()
    {
        QFETCH(QString, typed);
        QFETCH(double, scale);
        QFETCH(QString, shown);
        keepPdfPrinter();
        VyPDFPrintSettingsWidget dialog(nullptr, m_view.get());
        // The combo box takes entries only while this option is selected.
        QTest::mouseClick(child<QRadioButton>(&dialog, "scaleUserDefinedRadioButton"), Qt::LeftButton);
        auto *combo = child<QComboBox>(&dialog, "scaleUserDefinedComboBox");
        QVERIFY(combo->isEnabled());
        QCOMPARE(combo->count(), 24);
        QCOMPARE(combo->itemText(3), QStringLiteral("6,25%"));
        QCOMPARE(combo->itemText(4), QStringLiteral("12,50%"));
        QCOMPARE(combo->itemText(8), QStringLiteral("66,70%"));
        combo->setCurrentIndex(3);
        QCOMPARE(dialog.printSettings().userScale(), 0.0625);
        // Sets the known scale of 0.5 that the rows with a refused entry must return to.
        combo->setCurrentIndex(7);
        QCOMPARE(dialog.printSettings().userScale(), 0.5);
        setScaleText(&dialog, typed);
        QCOMPARE(dialog.printSettings().userScale(), scale);
        QCOMPARE(combo->lineEdit()->text(), shown);
    }

    // Cancel (or Escape) writes nothing; Print writes the 17 record keys and
    // the four printer keys and hands the printer to the application.
    void cancelAndPrint_data()
    {
        QTest::addColumn<bool>("print");
        QTest::addColumn<bool>("escape");
        QTest::newRow("cancel") << false << false;
        QTest::newRow("escape") << false << true;
        QTest::newRow("print") << true << false;
    }

    void cancelAndPrint()
    {
        QFETCH(bool, print);
        QFETCH(bool, escape);
        const QSharedPointer<QPrinter> printer = keepPdfPrinter();
        // Set on the printer before the dialog is built, to show that the dialog takes its colour
        // choice from the printer and not from the record below.
        printer->setColorMode(QPrinter::GrayScale);
        // Taken before the dialog exists, so that anything written while it is built, shown or
        // cancelled would show up as a difference.
        const QMap<QString, QVariant> before = store()->values();

        VyPDFPrintSettings record;
        record.setPageRangeType(2);
        record.setCustomPageRangesFromText(QStringLiteral("2-3"));
        record.setPageRangeSubset(1);
        record.setPageOrderReversed(true);
        record.setPageOrientationMode(2);
        record.setContents(1);
        record.setAutoCenter(false);
        record.setAutoRotate(false);
        record.setArea(2);
        record.setMargins(QMarginsF(1, 2, 3, 4));
        record.setScaleMode(3);
        record.setUserScale(0.75);
        record.setCopyCount(4);
        record.setCopiesInterleaved(true);

        auto *window = newModalToolWindow(nullptr, QString());
        auto *dialog = new VyPDFPrintSettingsWidget(window, m_view.get());
        // Turns null when the window is deleted, which may happen during the waits below; the
        // plain pointer must not be used after that.
        QPointer<VyCustomTitlebarWindow> guard(window);
        // The window deletes itself once closed, the dialog with it: the
        // answer is read as it closes.
        int closedCanceled = -1;
        // The result stays -1 if the window never closes, which tells that case from both 0 for
        // printed and 1 for cancelled.
        connect(window, &VyResizeableTitlebarlessWindow::sClosing, this,
                [dialog, &closedCanceled](bool &) { closedCanceled = dialog->wasCanceled() ? 1 : 0; });
        dialog->setPrintSettings(record);
        window->setCentralWidget(dialog);
        window->show();
        // The dialog works on the kept printer object itself, not on another with the same setup.
        QCOMPARE(dialog->printer(), printer);
        // The range 2-3 gives pages 2 and 3, the subset leaves the odd page 3, and counted from
        // zero that is 2. Reversing a single page changes nothing.
        QCOMPARE(dialog->pageList(), QList<int> {2});
        QCOMPARE(child<QSpinBox>(dialog, "copiesCountSpinBox")->value(), 4);
        QVERIFY(child<QRadioButton>(dialog, "colorModeGrayScaleRadioButton")->isChecked());
        if (escape) {
            // The shortcut works only in the active window. The key is sent to a spin box to show
            // that Escape cancels the dialog even from inside an input field.
            QApplication::setActiveWindow(window);
            QVERIFY(QTest::qWaitForWindowActive(window));
            QTest::keyClick(child<QSpinBox>(dialog, "copiesCountSpinBox"), Qt::Key_Escape);
        } else {
            QTest::mouseClick(child<QPushButton>(dialog, print ? "printButton" : "cancelButton"), Qt::LeftButton);
        }
        // The shortcut clicks its button as a user sees it pressed, a moment later.
        QTRY_VERIFY(!guard || !guard->isVisible());
        QCOMPARE(closedCanceled, print ? 0 : 1);
        if (!print) {
            QCOMPARE(store()->values(), before);
        } else {
            VyPDFPrintSettings stored;
            stored.load(3);
            QCOMPARE(stored.customPageRangesText(), QStringLiteral("2-3"));
            QCOMPARE(stored.pageRangeSubset(), 1);
            QVERIFY(stored.pageOrderReversed());
            QCOMPARE(stored.pageOrientationMode(), 2);
            QCOMPARE(stored.contents(), 1);
            QVERIFY(!stored.autoCenter() && !stored.autoRotate());
            QCOMPARE(stored.area(), 2);
            QCOMPARE(stored.margins(), QMarginsF(1, 2, 3, 4));
            QCOMPARE(stored.scaleMode(), 3);
            QCOMPARE(stored.userScale(), 0.75);
            QCOMPARE(stored.copyCount(), 4);
            QVERIFY(stored.copiesInterleaved());
            QCOMPARE(store()->value(QStringLiteral("print/printer_name")).toString(), printer->printerName());
            QCOMPARE(store()->value(QStringLiteral("print/paper_size")).toString(), QStringLiteral("A4"));
            QCOMPARE(store()->value(QStringLiteral("print/resolution")).toInt(), 72);
            // 0 is the value of QPrinter::GrayScale, set on the printer at the start of the test.
            QCOMPARE(store()->value(QStringLiteral("print/color_mode")).toInt(), 0);
            QCOMPARE(VyApplication::instance()->printer(), printer);
        }
        // Waits until the window is really deleted, so that its connection to the local variable
        // above is gone before the method returns.
        QTRY_VERIFY(!guard);
    }

    void printOnShow()
    {
        keepPdfPrinter();
        auto *window = newModalToolWindow(nullptr, QString());
        auto *dialog = new VyPDFPrintSettingsWidget(window, m_view.get());
        // Has to be set before the window is shown. Nothing clicks Print in this test, so closing
        // with 0 can only come from the dialog itself.
        dialog->setPrintOnShow(true);
        window->setCentralWidget(dialog);
        int closedCanceled = -1;
        connect(window, &VyResizeableTitlebarlessWindow::sClosing, this,
                [dialog, &closedCanceled](bool &) { closedCanceled = dialog->wasCanceled() ? 1 : 0; });
        window->show();
        QTRY_COMPARE(closedCanceled, 0);
    }

    void previewNavigation()
    {
        keepPdfPrinter();
        VyPDFPrintSettingsWidget dialog(nullptr, m_view.get());
        auto *label = child<QLabel>(&dialog, "previewPageNrLabel");
        auto *slider = child<VySlider>(&dialog, "previewPageSlider");
        auto *first = child<QPushButton>(&dialog, "previewFirstPageButton");
        auto *previous = child<QPushButton>(&dialog, "previewPrevPageButton");
        auto *next = child<QPushButton>(&dialog, "previewNextPageButton");
        auto *last = child<QPushButton>(&dialog, "previewLastPageButton");
        QTest::mouseClick(child<QRadioButton>(&dialog, "pageRangeAllRadioButton"), Qt::LeftButton);
        QCOMPARE(label->text(), QStringLiteral("Page 1 of 3"));
        QCOMPARE(slider->maximum(), 2);
        // On the first page only the two buttons that lead forward may work.
        QVERIFY(!first->isEnabled() && !previous->isEnabled() && next->isEnabled() && last->isEnabled());
        QTest::mouseClick(next, Qt::LeftButton);
        QCOMPARE(dialog.previewIndex(), 1);
        QCOMPARE(slider->value(), 1);
        // The landscape page shows a sheet wider than high.
        QVERIFY(dialog.previewPixmap().width() > dialog.previewPixmap().height());
        QTest::mouseClick(last, Qt::LeftButton);
        QCOMPARE(label->text(), QStringLiteral("Page 3 of 3"));
        QVERIFY(!next->isEnabled() && !last->isEnabled());
        // A slider sends sliderMoved when it is dragged, not when its value is set from code, so
        // the signal is sent by hand.
        emit slider->sliderMoved(0);
        QCOMPARE(dialog.previewIndex(), 0);
        // 7 is past the slider's maximum of 2. Such a position is ignored, not taken as the last
        // page, so the index stays at 0.
        emit slider->sliderMoved(7);
        QCOMPARE(dialog.previewIndex(), 0);

        // A one-page list: slider 0..0, no navigation.
        setRangeText(&dialog, QStringLiteral("2"));
        // The label counts positions in the page list, not pages of the document: page 2 is the
        // first of one here.
        QCOMPARE(label->text(), QStringLiteral("Page 1 of 1"));
        // Unlike with an empty list, the slider stays enabled although it has nowhere to move.
        QVERIFY(slider->isEnabled());
        QCOMPARE(slider->minimum(), 0);
        QCOMPARE(slider->maximum(), 0);
        QVERIFY(!first->isEnabled() && !previous->isEnabled() && !next->isEnabled() && !last->isEnabled());
        // 400 and 300 points at 72 to the inch and 2.54 cm to the inch make 14.11 and 10.58 cm.
        QCOMPARE(child<QLabel>(&dialog, "docSizeLabel")->text(), QStringLiteral("14.11 cm x 10.58 cm"));
        // A4 turned for the wide page. Its size is held in whole points, 842 x 595, hence 20.99 cm
        // and not 21.00.
        QCOMPARE(child<QLabel>(&dialog, "paperSizeLabel")->text(), QStringLiteral("29.70 cm x 20.99 cm"));
    }

    // The margin bands show the print area; the entire paper has none.
    void previewMarginBands_data()
    {
        QTest::addColumn<int>("area");
        QTest::addColumn<bool>("band");
        QTest::newRow("entire paper") << 0 << false;
        QTest::newRow("custom margins") << 2 << true;
    }

    void previewMarginBands()
    {
        QFETCH(int, area);
        QFETCH(bool, band);
        keepPdfPrinter();
        VyPDFPrintSettings record;
        record.setPageRangeType(2);
        record.setCustomPageRangesFromText(QStringLiteral("1"));
        record.setScaleMode(0);
        record.setArea(area);
        // One inch on all sides. The entire paper row sets the same margins, to show that they
        // have no effect there.
        record.setMargins(QMarginsF(72, 72, 72, 72));
        VyPDFPrintSettingsWidget dialog(nullptr, m_view.get());
        dialog.setPrintSettings(record);
        const QImage preview = dialog.previewPixmap().toImage();
        QCOMPARE(preview.height(), 300);
        QCOMPARE(child<QLabel>(&dialog, "zoomLabel")->text(), QStringLiteral("100%"));
        // A point two pixels from the left edge at half height. At 300 pixels for the 842 points
        // of an upright A4 sheet, a margin of 72 points is about 26 pixels wide, so the point lies
        // well inside the band.
        const QColor edge = preview.pixelColor(2, preview.height() / 2);
        if (band)
            QVERIFY2(edge.red() == 255 && edge.green() < 240 && edge.blue() < 200, qPrintable(edge.name()));
        else
            QVERIFY2(isWhite(edge), qPrintable(edge.name()));
        // The page itself, green, in the middle.
        const QColor middle = preview.pixelColor(preview.width() / 2, preview.height() / 2);
        QVERIFY2(middle.green() > 150 && middle.red() < 60, qPrintable(middle.name()));
    }

    // Grayscale and the annotation choice show in the preview.
    void previewFollowsContentAndColour()
    {
        keepPdfPrinter();
        VyPDFPrintSettingsWidget dialog(nullptr, m_view.get());
        setRangeText(&dialog, QStringLiteral("3"));
        // Fetches the preview anew at each call, so that a colour read after a click belongs to
        // the state after it.
        const auto centre = [&dialog]() {
            const QImage preview = dialog.previewPixmap().toImage();
            return preview.pixelColor(preview.width() / 2, preview.height() / 2);
        };
        QVERIFY2(centre().red() > 200 && centre().green() < 60, qPrintable(centre().name()));
        QTest::mouseClick(child<QCheckBox>(&dialog, "contentAnnotsCheckBox"), Qt::LeftButton);
        QCOMPARE(dialog.printSettings().contents(), 1);
        // With the annotation left out only the empty page remains, so the same point shows white
        // paper.
        QVERIFY2(isWhite(centre()), qPrintable(centre().name()));
        QTest::mouseClick(child<QCheckBox>(&dialog, "contentAnnotsCheckBox"), Qt::LeftButton);
        // The PDF printer lists no colour modes, so the buttons stay off; the
        // choice itself works on the printer.
        QMetaObject::invokeMethod(&dialog, "on_colorModeGrayScaleRadioButton_clicked");
        QCOMPARE(dialog.printer()->colorMode(), QPrinter::GrayScale);
        const QColor gray = centre();
        // Equal channels prove the grey. The upper limit proves that the annotation is still
        // drawn, as white paper would have equal channels too.
        QVERIFY2(gray.red() == gray.green() && gray.green() == gray.blue() && gray.red() < 200,
                 qPrintable(gray.name()));
    }

    // The margins editor opens over the dialog; Apply takes its area and
    // margins, Cancel nothing.
    void configureMargins_data()
    {
        QTest::addColumn<bool>("apply");
        QTest::newRow("apply") << true;
        QTest::newRow("cancel") << false;
    }

    void scriptPrint()
    {
        // The program's print command, standing in: keeps what it is given.
        class Capture : public VyCommand
        {
        public:
            Capture() : VyCommand(VyCommandId::PrintPDFDocuments + 1, nullptr) { }
            // A copy of the arguments, so that they can be read after the command has run.
            VyPrintPDFDocumentsArguments given;
            int runs = 0;

        protected:
            int doExecute() override
            {
                // Arguments of another type leave the copy untouched, but the run is still
                // counted.
                if (auto *a = dynamic_cast<VyPrintPDFDocumentsArguments *>(arguments()))
                    given = *a;
                ++runs;
                return 0;
            }
        };
        auto *capture = new Capture;
        QVERIFY(m_root.addCommand(capture));
        // A stored count that the script's print must not take over: the settings handed on are
        // expected to ask for one copy.
        store()->setValue(QStringLiteral("print/count_copies"), 3);
        VyPDFScriptPrintRequest request;
        // Pages of the request count from zero, so 1 to 2 are the second and third page; reversed,
        // they give the list 2, 1.
        request.firstPage = 1;
        request.lastPage = 2;
        request.reversed = true;
        request.annotations = false;
        VyPDFScriptPrinting().print(m_view.get(), request);
        QCOMPARE(capture->runs, 1);
        QCOMPARE(capture->given.documentView, m_view.get());
        QVERIFY(capture->given.useSettings);
        // The user confirms in the dialog.
        QVERIFY(!capture->given.printOnShow);
        const VyPDFPrintSettings &settings = capture->given.printSettings;
        QCOMPARE(settings.pageList(m_view.get()), (QList<int> {2, 1}));
        QCOMPARE(settings.contents(), int(VyPDFPrintSettings::PageContent));
        QCOMPARE(settings.scaleMode(), 0);
        QCOMPARE(settings.copyCount(), 1);
    }

    void configureMargins()
    {
        QFETCH(bool, apply);
        keepPdfPrinter();
        VyPDFPrintSettingsWidget dialog(nullptr, m_view.get());
        // The default area, which the cancel row must find unchanged at the end.
        QCOMPARE(dialog.printSettings().area(), 1);
        bool seenBlocked = false;
        // Arranged before the link is activated, because that call returns only after the editor
        // has closed again; the checks right after it count on this.
        vyWhenOpen<VyPDFPrintMarginsEditWidget>(
                vyOpenWindowContent<VyPDFPrintMarginsEditWidget>,
                [apply, &seenBlocked](VyPDFPrintMarginsEditWidget *p_editor) {
                    // Read while the editor is open. Rendering must be blocked for just that time,
                    // and the check after the editor closes makes sure the block is lifted.
                    seenBlocked = VyPDFLibrary::instance()->isRenderingBlocked();
                    child<QComboBox>(p_editor, "areaComboBox")->setCurrentIndex(2);
                    // With this unit chosen the number comes back unconverted: 36 entered for the
                    // top margin is 36 in the settings.
                    child<QComboBox>(p_editor, "leftMarginUnitComboBox")->setCurrentIndex(4);
                    child<QDoubleSpinBox>(p_editor, "topMarginDoubleSpinBox")->setValue(36);
                    QTest::mouseClick(child<QPushButton>(p_editor, apply ? "applyButton" : "cancelButton"),
                                      Qt::LeftButton);
                });
        // Sends the label's signal directly, which spares the test from finding the link's
        // position in the text.
        emit child<QLabel>(&dialog, "configPageMarginsHyperlinkLabel")->linkActivated(QStringLiteral("margin.dlg"));
        QVERIFY(seenBlocked);
        QVERIFY(!VyPDFLibrary::instance()->isRenderingBlocked());
        QCOMPARE(dialog.printSettings().area(), apply ? 2 : 1);
        // QMarginsF takes left, top, right and bottom in that order, so only the top margin has
        // changed.
        QCOMPARE(dialog.printSettings().margins(), apply ? QMarginsF(0, 36, 0, 0) : QMarginsF());
        QCOMPARE(child<QComboBox>(&dialog, "areaComboBox")->currentIndex(), apply ? 2 : 1);
    }
};

// Written out in place of VY_PRINT_TEST_MAIN because the variable has to be set before the
// application starts and printers are looked up.
int main(int argc, char **argv)
{
    // No print server: the system offers no printer.
    qputenv("CUPS_SERVER", QByteArray("/nonexistent/vy-no-cups.sock"));
    // Created before the application and destroyed after it, so the members must not need either
    // at that time; the view is therefore made in initTestCase() and dropped in cleanupTestCase().
    TestPrintDialog test;
    return vyRunPrintTest(argc, argv, &test);
}

#include "tst_printdialog.moc"
