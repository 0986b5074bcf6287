// The destination editor (lengths in the user's unit, zoom texts, what a
// destination shows and reads back as, its one notification per turn) and
// the named-destination chooser with its background run.
#include "VyCustomTitlebarWindow.h"
#include "VyPDFDestinationEditWidget.h"
#include "VyPDFLibrary.h"
#include "VyPDFNamedDestSelectionWidget.h"
#include "VySettings.h"
#include "VyTestPdfWriter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QToolButton>
#include <QtTest>

Q_DECLARE_METATYPE(VyPDFDestinationData)

namespace {

// Three pages; the named destinations "d0", "d1", ... lead to the arrays,
// with %P0% ... naming the pages.
QByteArray documentWithNames(const QList<QByteArray> &arrays)
{
    VyTestPdfWriter pdf;
    for (int i = 0; i < 3; ++i)
        pdf.addPage("/MediaBox [0 0 612 792]");
    QList<QPair<QByteArray, QByteArray>> entries;
    // The number is padded to six digits, so the first name is really "d000000". A name tree has
    // to be sorted by its keys, and with equal lengths the order of the texts is the order of the
    // numbers, up to a million names.
    for (int i = 0; i < arrays.size(); ++i)
        entries << qMakePair("d" + QByteArray::number(i).rightJustified(6, '0'), arrays.at(i));
    // Named destinations are looked up through /Names and /Dests in the catalog.
    pdf.setCatalogEntries("/Names << /Dests " + VyTestPdfWriter::ref(pdf.addNameTree(entries)) + " >>");
    return pdf.build();
}

// All of them lead to the first page; the chooser tests depend only on how many there are.
QList<QByteArray> manyArrays(int count)
{
    QList<QByteArray> arrays;
    for (int i = 0; i < count; ++i)
        arrays << QByteArray("[%P0% /Fit]");
    return arrays;
}

// Keeps a loaded document together with the bytes it reads from. The engine does not copy the
// buffer, so both must live equally long. Copying is forbidden because two objects would close the
// same document.
class OpenDoc
{
public:
    explicit OpenDoc(const QByteArray &bytes)
        : m_bytes(bytes), doc(FPDF_LoadMemDocument64(m_bytes.constData(), size_t(m_bytes.size()), nullptr))
    { }
    // Runs before the members are destroyed, so the bytes are still there while the document
    // closes.
    ~OpenDoc() { FPDF_CloseDocument(doc); }
    OpenDoc(const OpenDoc &) = delete;
    OpenDoc &operator=(const OpenDoc &) = delete;

private:
    // Has to stay declared above doc: members are initialised in the order of declaration, and doc
    // is loaded from these bytes.
    QByteArray m_bytes;

public:
    // Null when the bytes could not be loaded, which the tests check before using it.
    FPDF_DOCUMENT const doc;
};

// The sizes of the row insertions into the chooser's list.
QList<int> batchesOf(QSignalSpy &p_rowsInserted)
{
    QList<int> sizes;
    // rowsInserted carries the parent, the first and the last row, both rows included. Rows 0 to
    // 1999 are therefore 1999 - 0 + 1 = 2000.
    for (const QList<QVariant> &args : p_rowsInserted)
        sizes << args.at(2).toInt() - args.at(1).toInt() + 1;
    return sizes;
}

// Runs the event loop until the signal came (or 10 s passed).
bool waitFor(QObject *p_sender, const char *p_signal, int p_count = 1)
{
    // The counting starts here; a signal sent before the call is not seen.
    QSignalSpy spy(p_sender, p_signal);
    QElapsedTimer clock;
    clock.start();
    while (spy.count() < p_count && clock.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    // Decided by the count and not by the clock, so a signal that came in the last round still
    // counts.
    return spy.count() >= p_count;
}

// The editor opens the chooser by itself and hands out no pointer, so the window is searched among
// the top-level ones. The check for visibility passes over a closed window that is still waiting
// for its deletion.
VyCustomTitlebarWindow *chooserWindow()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *window = qobject_cast<VyCustomTitlebarWindow *>(w))
            if (qobject_cast<VyPDFNamedDestSelectionWidget *>(window->centralWidget()) && window->isVisible())
                return window;
    return nullptr;
}

// A placeholder "unchanged" and no text: the parameter is not given.
bool showsUnchanged(QLineEdit *p_edit)
{
    // Both parts are needed: the placeholder may also be set while a text hides it.
    return p_edit->text().isEmpty() && p_edit->placeholderText() == QLatin1String("unchanged");
}

} // namespace

// Tests that need a document open their own, so no test sees the edits of another. Shared are only
// the library and the unit of length from initTestCase, on which the expected texts in cm depend.
class TstVyDestinationEdit : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(VyPDFLibrary::instance()->initialize());
        // Setting 1 makes the editor show centimetres, as the expected texts such as "2,5400 cm"
        // show. It must be set before an editor writes its first length.
        vyAppSettings()->setValue(QStringLiteral("measure/unit"), 1);
    }
    void cleanupTestCase() { VyPDFLibrary::instance()->shutdown(); }

    void lengthTexts_data();
    void lengthTexts();
    void zoomTexts_data();
    void zoomTexts();
    void showsAndReadsBack_data();
    void showsAndReadsBack();
    void editsNormaliseTheirText();
    void normalToFitRectGivesZeros();
    void nonFiniteValuesAreNotGiven();
    void oneNotificationPerTurn();
    void namedDestinations();
    void chooserBatches_data();
    void chooserBatches();
    void chooserClosedMidRun();
    void browseAndSelect();
};

// Lengths are read into points, 72 to the inch: 2,54 cm gives 72, and 10 mm gives 10 / 25.4 * 72,
// about 28.346. Comma, missing blank and upper case are accepted. A number without a unit gives 0,
// just like text without a number.
void TstVyDestinationEdit::lengthTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("points");
    QTest::newRow("inch") << "1 in" << 72.0;
    QTest::newRow("comma and no blank") << "2,54cm" << 72.0;
    QTest::newRow("upper case unit") << "10 MM" << 28.3464566929;
    QTest::newRow("no unit") << "5" << 0.0;
    QTest::newRow("empty") << "" << 0.0;
    QTest::newRow("word") << "abc cm" << 0.0;
}

void TstVyDestinationEdit::lengthTexts()
{
    QFETCH(QString, text);
    QFETCH(double, points);
    // The tolerance allows for the expected values, which are written with ten decimals at most.
    QVERIFY(qAbs(VyPDFDestinationEditWidget::parseLength(text) - points) < 1e-6);
    // Independent of the row: four decimals and a comma as a rule, but a plain "0 cm" for zero.
    QCOMPARE(VyPDFDestinationEditWidget::lengthText(72), QStringLiteral("2,5400 cm"));
    QCOMPARE(VyPDFDestinationEditWidget::lengthText(0), QStringLiteral("0 cm"));
}

// A zoom is typed in percent and kept as a factor, so 6,25% becomes 0.0625. Whole percentages are
// shown without decimals and others with two, which turns 12.5 into "12,50%". Text that is no
// number counts as 100%.
void TstVyDestinationEdit::zoomTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("factor");
    QTest::addColumn<QString>("shown");
    QTest::newRow("plain number") << "150" << 1.5 << "150%";
    QTest::newRow("percent and blank") << " 150 % " << 1.5 << "150%";
    QTest::newRow("comma") << "6,25%" << 0.0625 << "6,25%";
    QTest::newRow("two decimals kept") << "12.5" << 0.125 << "12,50%";
    QTest::newRow("word") << "abc" << 1.0 << "100%";
    QTest::newRow("empty") << "" << 1.0 << "100%";
}

void TstVyDestinationEdit::zoomTexts()
{
    QFETCH(QString, text);
    QFETCH(double, factor);
    QFETCH(QString, shown);
    const double read = VyPDFDestinationEditWidget::parseZoom(text);
    QVERIFY(qAbs(read - factor) < 1e-9);
    // Formats the value just read, so each row checks the way in and the way back.
    QCOMPARE(VyPDFDestinationEditWidget::zoomText(read), shown);
}

// An empty x, y or zoom means that the box is unchecked and the parameter not given. The rect
// column holds left, top, width and height in this order; it is four zeros unless the destination
// is a complete rectangle.
void TstVyDestinationEdit::showsAndReadsBack_data()
{
    QTest::addColumn<QByteArray>("array");
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("x"); // empty: unchanged
    QTest::addColumn<QString>("y");
    QTest::addColumn<QString>("zoom");
    QTest::addColumn<QStringList>("rect");
    const QStringList zeros {"0 cm", "0 cm", "0 cm", "0 cm"};
    // Only the left edge is given; a null in the array is no value and must not turn into 0.
    QTest::newRow("xyz left only") << QByteArray("[%P0% /XYZ 72 null null]") << 1 << "Normal"
                                   << "2,5400 cm"
                                   << ""
                                   << "" << zeros;
    // Here the 0 is a real value and the box is checked. 720 points are 10 inches or 25.4 cm, and
    // page index 2 shows as 3.
    QTest::newRow("xyz all") << QByteArray("[%P2% /XYZ 0 720 0.0625]") << 3 << "Normal"
                             << "0 cm"
                             << "25,4000 cm"
                             << "6,25%" << zeros;
    // FitH has only a top edge, so y alone is given: 500 / 72 * 2.54 is about 17.6389 cm.
    QTest::newRow("fith") << QByteArray("[%P1% /FitH 500]") << 2 << "Fit page horizontally"
                          << ""
                          << "17,6389 cm"
                          << "" << zeros;
    QTest::newRow("fitbv null") << QByteArray("[%P1% /FitBV null]") << 2 << "Fit page content vertically"
                                << ""
                                << ""
                                << "" << zeros;
    // The array gives left, bottom, right, top. Left 72 is 2.54 cm and top 288 is 10.16 cm; the
    // width 216 - 72 and the height 288 - 144 are both 144 points, 5.08 cm.
    QTest::newRow("fitr") << QByteArray("[%P0% /FitR 72 144 216 288]") << 1 << "Fit page rectangle"
                          << ""
                          << ""
                          << "" << QStringList {"2,5400 cm", "10,1600 cm", "5,0800 cm", "5,0800 cm"};
    // One missing edge is enough to show the whole rectangle as zeros.
    QTest::newRow("fitr with null") << QByteArray("[%P0% /FitR 72 null 216 288]") << 1 << "Fit page rectangle"
                                    << ""
                                    << ""
                                    << "" << zeros;
    QTest::newRow("fit") << QByteArray("[%P2% /Fit]") << 3 << "Fit page"
                         << ""
                         << ""
                         << "" << zeros;
    // A crafted file's values no page has read as not given.
    QTest::newRow("absurd values") << QByteArray("[%P0% /XYZ 1000000000000000000000000000000.0 -2000000 "
                                                 "1000000000000000000000000000000.0]")
                                   << 1 << "Normal"
                                   << ""
                                   << ""
                                   << "" << zeros;
}

// Reads the array from a real document, shows it in an editor and takes it back without any edit.
// Apart from the incomplete rectangle the result must equal what was read, so opening the editor
// alone never alters a destination.
void TstVyDestinationEdit::showsAndReadsBack()
{
    QFETCH(QByteArray, array);
    QFETCH(int, page);
    QFETCH(QString, mode);
    QFETCH(QString, x);
    QFETCH(QString, y);
    QFETCH(QString, zoom);
    QFETCH(QStringList, rect);
    // The array becomes the only named destination, d000000, which is the way to get it read by
    // the engine.
    OpenDoc d(documentWithNames({array}));
    QVERIFY(d.doc);
    const VyPDFDestinationData data = namedDestinationData(d.doc, QStringLiteral("d000000"));
    QVERIFY(data.valid);

    VyPDFDestinationEditWidget editor;
    // Filling is done between the two setUpdating calls and followed by resetChanges, so that it
    // neither signals nor counts as an edit.
    editor.setUpdating(true);
    editor.setDocument(d.doc);
    editor.setDestinationKind(VYPDF_DEST_EXPLICIT);
    editor.setNamedDestination(QString());
    editor.setDestination(data);
    editor.setUpdating(false);
    editor.resetChanges();

    QCOMPARE(editor.pageSpinBox()->value(), page);
    QCOMPARE(editor.viewModeComboBox()->currentText(), mode);
    // Checks that box, enabled state and text agree. A failing check returns from the lambda only;
    // the failure is recorded, but the test runs on to the next field.
    auto expectField = [](QCheckBox *box, QLineEdit *edit, const QString &text) {
        if (text.isEmpty()) {
            QVERIFY(!box->isChecked());
            QVERIFY(!edit->isEnabled());
            QVERIFY(showsUnchanged(edit));
        } else {
            QVERIFY(box->isChecked());
            QVERIFY(edit->isEnabled());
            QCOMPARE(edit->text(), text);
        }
    };
    expectField(editor.xCheckBox(), editor.xLineEdit(), x);
    expectField(editor.yCheckBox(), editor.yLineEdit(), y);
    expectField(editor.zoomCheckBox(), editor.zoomComboBox()->lineEdit(), zoom);
    QCOMPARE(QStringList({editor.rectLeftLineEdit()->text(), editor.rectTopLineEdit()->text(),
                          editor.rectWidthLineEdit()->text(), editor.rectHeightLineEdit()->text()}),
             rect);
    // Zoom belongs to the Normal mode and the rectangle fields to the rectangle mode; in the
    // others they are hidden.
    QVERIFY(editor.zoomCheckBox()->isVisibleTo(&editor) == (mode == QLatin1String("Normal")));
    QVERIFY(editor.rectLeftLineEdit()->isVisibleTo(&editor) == (mode == QLatin1String("Fit page rectangle")));

    const VyPDFDestinationData back = editor.destination();
    // Holds for the row "fitr with null" alone. It cannot read back as it was, because the editor
    // gives all four edges once the mode is a rectangle.
    if (array.contains("FitR") && array.contains("null")) {
        // A rectangle with a value missing shows the empty one.
        QVERIFY(back.hasLeft && back.hasRight && back.hasTop && back.hasBottom);
        QCOMPARE(back.right - back.left, 0.0);
    } else {
        QVERIFY2(back == data,
                 qPrintable(QStringLiteral("left %1 top %2 zoom %3").arg(back.left).arg(back.top).arg(back.zoom)));
    }
}

// Follows one editor through a series of edits; the values left by one block are the starting
// point of the next.
void TstVyDestinationEdit::editsNormaliseTheirText()
{
    VyPDFDestinationEditWidget editor;
    // Page index 0, view kind 1 and no values: the Normal mode with its parameters not given.
    editor.setDestination(makeDestinationData(0, 1, {}));
    QVERIFY(showsUnchanged(editor.xLineEdit()));
    // A checked box needs a value at once, so the field starts at zero, and the zoom below at
    // 100%.
    editor.xCheckBox()->setChecked(true);
    QCOMPARE(editor.xLineEdit()->text(), QStringLiteral("0 cm"));
    QVERIFY(editor.xLineEdit()->isEnabled());
    editor.zoomCheckBox()->setChecked(true);
    QCOMPARE(editor.zoomComboBox()->currentText(), QStringLiteral("100%"));

    struct Case
    {
        QLineEdit *edit;
        const char *typed;
        const char *shown;
    };
    // The rows run in order on the same fields. Afterwards x holds 0 from the "5" and the zoom
    // holds 100% from the "abc", on which the checks after the loop build.
    const Case cases[] = {{editor.xLineEdit(), "1 in", "2,5400 cm"},
                          {editor.xLineEdit(), "5", "0 cm"},
                          {editor.zoomComboBox()->lineEdit(), "150", "150%"},
                          {editor.zoomComboBox()->lineEdit(), "abc", "100%"}};
    for (const Case &c : cases) {
        c.edit->setText(QString::fromLatin1(c.typed));
        // setText does not raise editingFinished, so it is sent by hand, as leaving the field
        // would do. The text is put into its normal form at this point.
        emit c.edit->editingFinished();
        QCOMPARE(c.edit->text(), QString::fromLatin1(c.shown));
    }
    editor.xLineEdit()->setText(QStringLiteral("1 in"));
    emit editor.xLineEdit()->editingFinished();
    const VyPDFDestinationData d = editor.destination();
    // y was never checked and therefore stays out of the result.
    QVERIFY(d.hasLeft && d.hasZoom && !d.hasTop);
    QVERIFY(qAbs(d.left - 72) < 1e-9);
    QCOMPARE(d.zoom, 1.0);

    // A length typed in another unit is shown rounded and kept as typed.
    editor.xLineEdit()->setText(QStringLiteral("500 pt"));
    emit editor.xLineEdit()->editingFinished();
    QCOMPARE(editor.xLineEdit()->text(), QStringLiteral("17,6389 cm"));
    // Finishing again without typing must not read the shown text: 17,6389 cm would come back as
    // about 500.0003 points instead of 500.
    emit editor.xLineEdit()->editingFinished();
    QCOMPARE(editor.destination().left, 500.0);

    // Unchecking forgets the value.
    editor.xCheckBox()->setChecked(false);
    QVERIFY(showsUnchanged(editor.xLineEdit()));
    QVERIFY(!editor.destination().hasLeft);
}

// The left 72 and the top 144 of the Normal mode are not taken over as a corner of the rectangle.
// All four edges are given as 0, and the zoom, which a rectangle lacks, is dropped.
void TstVyDestinationEdit::normalToFitRectGivesZeros()
{
    VyPDFDestinationEditWidget editor;
    editor.setDestination(makeDestinationData(1, 1, {72, 144, 2}));
    // The combo box counts from 0 and the view kinds from 1, so entry 4 is kind 5.
    editor.viewModeComboBox()->setCurrentIndex(4);
    const VyPDFDestinationData d = editor.destination();
    QCOMPARE(d.viewKind, 5);
    QCOMPARE(d.pageIndex, 1);
    QVERIFY(d.hasLeft && d.hasTop && d.hasRight && d.hasBottom && !d.hasZoom);
    QCOMPARE(QList<double>({d.left, d.top, d.right, d.bottom}), QList<double>({0, 0, 0, 0}));
    QCOMPARE(editor.rectWidthLineEdit()->text(), QStringLiteral("0 cm"));
}

void TstVyDestinationEdit::nonFiniteValuesAreNotGiven()
{
    VyPDFDestinationData d = makeDestinationData(0, 1, {1, 2, 3});
    // Written straight into the fields, past makeDestinationData. The editor has to notice the
    // values themselves, as neither of them can be shown as a length or a percentage.
    d.left = std::numeric_limits<double>::quiet_NaN();
    d.zoom = std::numeric_limits<double>::infinity();
    VyPDFDestinationEditWidget editor;
    editor.setDestination(d);
    QVERIFY(showsUnchanged(editor.xLineEdit()));
    QVERIFY(!editor.zoomCheckBox()->isChecked());
    // The valid value between the two is kept: 2 points are about 0.0706 cm, and the check below
    // gets back 2 and not the rounded text.
    QCOMPARE(editor.yLineEdit()->text(), QStringLiteral("0,0706 cm"));
    const VyPDFDestinationData back = editor.destination();
    QVERIFY(!back.hasLeft && !back.hasZoom && back.hasTop);
    QCOMPARE(back.top, 2.0);
}

// Changes are collected and reported once when control returns to the event loop. The counts build
// on each other: 0 after filling, 1 after the edits, and still 1 after the cancelled one.
void TstVyDestinationEdit::oneNotificationPerTurn()
{
    VyPDFDestinationEditWidget editor;
    QSignalSpy spy(&editor, &VyPDFDestinationEditWidget::sDelayedChangesMade);

    // Filling inside the updating state raises nothing.
    editor.setUpdating(true);
    editor.setDestination(makeDestinationData(0, 3, {100}));
    editor.pageSpinBox()->setValue(7);
    editor.setUpdating(false);
    editor.resetChanges();
    // Gives a wrongly queued signal the chance to arrive before the count is checked.
    QCoreApplication::processEvents();
    QCOMPARE(spy.count(), 0);

    // Several edits in one turn: one signal, and not before the turn ends.
    editor.pageSpinBox()->setValue(2);
    editor.yLineEdit()->setText(QStringLiteral("3 cm"));
    editor.viewModeComboBox()->setCurrentIndex(0);
    QCOMPARE(spy.count(), 0);
    QCoreApplication::processEvents();
    QCOMPARE(spy.count(), 1);
    // A second turn shows that nothing was left queued by the three edits.
    QCoreApplication::processEvents();
    QCOMPARE(spy.count(), 1);

    // resetChanges in the same turn cancels it.
    editor.xCheckBox()->setChecked(!editor.xCheckBox()->isChecked());
    editor.resetChanges();
    QCoreApplication::processEvents();
    QCOMPARE(spy.count(), 1);
}

// Follows the editor through the kinds of destination. With a name the explicit fields become a
// display of its target, and each change of the name looks the target up again in the document.
void TstVyDestinationEdit::namedDestinations()
{
    // d000000 leads to page 2 with a top of 500, d000001 to page 3.
    OpenDoc d(documentWithNames({"[%P1% /FitH 500]", "[%P2% /Fit]"}));
    QVERIFY(d.doc);
    VyPDFDestinationEditWidget editor;
    editor.setUpdating(true);
    editor.setDocument(d.doc);
    editor.setDestinationKind(VYPDF_DEST_NAMED);
    editor.setNamedDestination(QStringLiteral("d000000"));
    editor.setDestination(namedDestinationData(d.doc, QStringLiteral("d000000")));
    editor.setUpdating(false);
    editor.resetChanges();

    QVERIFY(editor.destNameLineEdit()->isVisibleTo(&editor));
    QVERIFY(editor.destNameBrowseButton()->isEnabled());
    // The explicit fields show where the name leads, not editable.
    QCOMPARE(editor.pageSpinBox()->value(), 2);
    QCOMPARE(editor.yLineEdit()->text(), QStringLiteral("17,6389 cm"));
    QVERIFY(!editor.pageSpinBox()->isEnabled());
    QVERIFY(!editor.yLineEdit()->isEnabled());
    QVERIFY(!editor.viewModeComboBox()->isEnabled());

    QSignalSpy spy(&editor, &VyPDFDestinationEditWidget::sDelayedChangesMade);
    // The name is looked up as soon as the text changes; the fields are right before any event is
    // processed.
    editor.destNameLineEdit()->setText(QStringLiteral("d000001"));
    QCOMPARE(editor.pageSpinBox()->value(), 3);
    QCOMPARE(editor.viewModeComboBox()->currentIndex(), 1);
    // An unknown name shows the empty record and is kept.
    editor.destNameLineEdit()->setText(QStringLiteral("nowhere"));
    QCOMPARE(editor.pageSpinBox()->value(), 1);
    QCOMPARE(editor.viewModeComboBox()->currentIndex(), 0);
    QVERIFY(showsUnchanged(editor.xLineEdit()));
    QCOMPARE(editor.namedDestination(), QStringLiteral("nowhere"));
    QCoreApplication::processEvents();
    // Two changes of the name in one turn make one signal.
    QCOMPARE(spy.count(), 1);

    // Without document (another file's destination) nothing resolves.
    editor.setDocument(nullptr);
    QVERIFY(!editor.destNameBrowseButton()->isEnabled());
    // The name exists in d, but the editor no longer has a document to look in and falls back to
    // the first page.
    editor.destNameLineEdit()->setText(QStringLiteral("d000001"));
    QCOMPARE(editor.pageSpinBox()->value(), 1);

    // Kinds 0 and 3 disable the editor; kind 1 hides the name row and
    // empties it.
    editor.setDestinationKind(VYPDF_DEST_ACTION);
    QVERIFY(!editor.isEnabled());
    editor.setDestinationKind(VYPDF_DEST_EXPLICIT);
    // Set after the switch to the explicit kind on purpose: the name is not kept there and reads
    // back as empty below.
    editor.setNamedDestination(QStringLiteral("d000001"));
    QVERIFY(editor.isEnabled());
    QVERIFY(!editor.destNameLineEdit()->isVisibleTo(&editor));
    QCOMPARE(editor.namedDestination(), QString());
    QVERIFY(editor.pageSpinBox()->isEnabled());
}

// Names arrive 2000 at a time with the rest at the end, so 4500 gives 2000, 2000 and 500. Exactly
// 2000 must not be followed by an empty batch, and no names give no insertion at all.
void TstVyDestinationEdit::chooserBatches_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QList<int>>("batches");
    QTest::newRow("none") << 0 << QList<int>();
    QTest::newRow("one short batch") << 3 << QList<int>({3});
    QTest::newRow("exactly one batch") << 2000 << QList<int>({2000});
    QTest::newRow("4500") << 4500 << QList<int>({2000, 2000, 500});
}

void TstVyDestinationEdit::chooserBatches()
{
    QFETCH(int, count);
    QFETCH(QList<int>, batches);
    OpenDoc d(documentWithNames(manyArrays(count)));
    QVERIFY(d.doc);
    VyPDFNamedDestSelectionWidget chooser(nullptr, d.doc);
    // Connected before the event loop runs again. The rows are handed over through that loop, so
    // the spy sees the first batch too.
    QSignalSpy inserted(chooser.namedDestsListWidget()->model(), &QAbstractItemModel::rowsInserted);
    QSignalSpy selected(&chooser, &VyPDFNamedDestSelectionWidget::sSelectRequest);
    // The end hides the hint; until then it shows (unless the run already
    // ended before the start reached this thread).
    QElapsedTimer clock;
    clock.start();
    // Waits until the run, the bar, the hint and the rows have all reached their end state, since
    // these need not change in the same turn. After 10 seconds it gives up and the checks below
    // report what is missing.
    while (!(chooser.isRunFinished() && chooser.progressBar()->maximum() == count
             && !chooser.progressHintLabel()->isVisibleTo(&chooser) && inserted.count() == batches.size())
           && clock.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);

    QCOMPARE(batchesOf(inserted), batches);
    QListWidget *list = chooser.namedDestsListWidget();
    QCOMPARE(list->count(), count);
    // Samples each 997th row, for 4500 names the rows 0, 997, 1994, 2991 and 3988. The padding to
    // six digits has to match the names made in documentWithNames.
    for (int i = 0; i < count; i += 997)
        QCOMPARE(list->item(i)->text(), QStringLiteral("d%1").arg(i, 6, 10, QLatin1Char('0')));
    QCOMPARE(chooser.progressBar()->value(), count);
    QVERIFY(!chooser.progressBar()->isVisibleTo(&chooser));
    // The list is filled without selecting a row, so there is nothing to confirm yet.
    QVERIFY(!chooser.selectButton()->isEnabled());
    if (count > 0) {
        list->setCurrentRow(count - 1);
        QVERIFY(chooser.selectButton()->isEnabled());
    }
    // Choosing a row is no request; that takes the button.
    QCOMPARE(selected.count(), 0);
}

// 100000 names make 50 batches, enough work for the chooser to be closed in the middle of it. The
// document is opened outside the loop and outlives each chooser that reads from it.
void TstVyDestinationEdit::chooserClosedMidRun()
{
    OpenDoc d(documentWithNames(manyArrays(100000)));
    QVERIFY(d.doc);
    QCOMPARE(namedDestinationCount(d.doc), 100000);
    for (int round = 0; round < 3; ++round) {
        // On the heap, because the test decides when it is deleted: while hand-overs may still be
        // queued for it.
        auto *chooser = new VyPDFNamedDestSelectionWidget(nullptr, d.doc);
        QSignalSpy selected(chooser, &VyPDFNamedDestSelectionWidget::sSelectRequest);
        QListWidget *list = chooser->namedDestsListWidget();
        // Round 0 closes before anything arrived, the others on the first
        // hand-over, while later ones may be queued already.
        if (round > 0) {
            // Closes from inside the insertion of the first batch; the connection is direct, so
            // close() has run before the chooser can take a second one.
            connect(list->model(), &QAbstractItemModel::rowsInserted, chooser, [chooser] { chooser->close(); });
            QVERIFY(waitFor(list->model(), SIGNAL(rowsInserted(QModelIndex, int, int))));
        } else {
            chooser->close();
        }
        QVERIFY(chooser->isCancelled());
        // Checked without a turn of the event loop in between: close() must not return while the
        // background run could still use the document.
        QVERIFY(chooser->isRunFinished());
        const int shown = list->count();
        QCOMPARE(shown, round > 0 ? VyPDFNamedDestSelectionWidget::BatchSize : 0);
        // Hand-overs still queued change nothing.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QCOMPARE(list->count(), shown);
        QCOMPARE(selected.count(), 0);
        delete chooser;
        // Hand-overs queued for the deleted chooser must be dropped and not reach it.
        QCoreApplication::sendPostedEvents();
    }
}

// Goes the way of a user: Browse opens the window, a row is chosen and confirmed, and the editor
// takes over name and target. The second time Cancel must leave the choice as it was.
void TstVyDestinationEdit::browseAndSelect()
{
    OpenDoc d(documentWithNames({"[%P0% /Fit]", "[%P2% /XYZ null 100 null]", "[%P1% /Fit]"}));
    QVERIFY(d.doc);
    QWidget host;
    // Owned by host, which deletes it at the end of the test.
    auto *editor = new VyPDFDestinationEditWidget(&host);
    editor->setUpdating(true);
    editor->setDocument(d.doc);
    editor->setDestinationKind(VYPDF_DEST_NAMED);
    editor->setUpdating(false);
    host.show();
    QSignalSpy spy(editor, &VyPDFDestinationEditWidget::sDelayedChangesMade);

    // The click returns while the chooser is open. The window blocks the others by its modality
    // and runs no event loop of its own, so the test can go on and work in it.
    QTest::mouseClick(editor->destNameBrowseButton(), Qt::LeftButton);
    VyCustomTitlebarWindow *window = chooserWindow();
    QVERIFY(window);
    QCOMPARE(window->windowTitle(), QStringLiteral("Select named destination"));
    QCOMPARE(window->windowModality(), Qt::ApplicationModal);
    auto *chooser = qobject_cast<VyPDFNamedDestSelectionWidget *>(window->centralWidget());
    // Turns null when the window is destroyed, which a plain pointer could not show.
    QPointer<VyCustomTitlebarWindow> guard(window);
    QElapsedTimer clock;
    clock.start();
    // The names come from the background run, so the row to choose may not exist yet.
    while (chooser->namedDestsListWidget()->count() < 3 && clock.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    chooser->namedDestsListWidget()->setCurrentRow(1);
    QTest::mouseClick(chooser->selectButton(), Qt::LeftButton);
    QCOMPARE(editor->namedDestination(), QStringLiteral("d000001"));
    // Row 1 is d000001, which leads to page index 2 with a top of 100 points, 3.5278 cm.
    QCOMPARE(editor->pageSpinBox()->value(), 3);
    QCOMPARE(editor->yLineEdit()->text(), QStringLiteral("3,5278 cm"));
    QVERIFY(!window->isVisible());
    // Deferred deletions are not carried out by a plain processEvents at this level, so they are
    // asked for by their event type.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(guard.isNull());
    QCoreApplication::processEvents();
    QCOMPARE(spy.count(), 1);

    // Cancel closes without choosing.
    QTest::mouseClick(editor->destNameBrowseButton(), Qt::LeftButton);
    // A new window each time; the first one and its chooser are gone, so both pointers have to be
    // fetched again.
    window = chooserWindow();
    QVERIFY(window);
    chooser = qobject_cast<VyPDFNamedDestSelectionWidget *>(window->centralWidget());
    QSignalSpy selected(chooser, &VyPDFNamedDestSelectionWidget::sSelectRequest);
    QTest::mouseClick(chooser->cancelButton(), Qt::LeftButton);
    QCOMPARE(selected.count(), 0);
    QCOMPARE(editor->namedDestination(), QStringLiteral("d000001"));
}

// Supplies main() with an application object; the include below brings in the moc output for the
// test class declared in this source file.
QTEST_MAIN(TstVyDestinationEdit)
#include "tst_vydestinationedit.moc"
