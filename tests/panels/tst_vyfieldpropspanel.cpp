// The form field properties panel of a document view: what it shows for
// each kind of field, Apply (checked in the saved file with qpdf and
// pdftotext), the editing reactions, the question about pending edits and
// a widget removed while it is shown.

#include "VyPDFAcroFormFieldActionsEditWidget.h"
#include "VyPDFAcroFormFieldPropertiesSideMenu.h"
#include "VyPDFActionTreeEditWidget.h"
#include "VyPDFAcroFormFieldsSideMenu.h"
#include "VyPDFDocumentViewSidePanels.h"

#include "VyPeerProgram.h"
#include "VyTestModalAnswers.h"
#include "VyTestPdfWriter.h"
#include "VyTestReportReceiver.h"
#include "VyViewTestUtil.h"

#include "VyPDFAcroFormFieldHelper.h"
#include "VyPDFDocumentFormField.h"
#include "VyPDFDocumentViewInteraction.h"
#include "VyReport.h"
#include "VyToolbarScrollWidget.h"

#include <vypdf_field.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QWheelEvent>
#include <QThread>
#include <QTreeWidget>

#include <memory>

namespace {

// The catalog names this resource Helv, the font name the /DA strings of the fields use. Without
// it "/Helv 12 Tf" would name a font the form does not define.
const QByteArray Font = "/DR << /Font << /Helv << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>";

// A page of 400 x 400 pt with the fields of the tests; the fields are
// listed in the AcroForm in the order given.
struct FormBuilder
{
    // Must stay declared before page: the default initialisers run in declaration order, and page
    // calls addPage() on this writer.
    VyTestPdfWriter pdf;
    int page = pdf.addPage("/MediaBox [0 0 400 400]");
    // References of the top-level fields, each followed by a space, such as "5 0 R 6 0 R ".
    // build() puts them into /Fields, so their order here is the order of the form.
    QByteArray fields;

    // Makes field and widget one object: the annotation goes on the page and its reference into
    // the field list. Returns the object number, as parent() does for a field with separate
    // widgets.
    int field(const QByteArray &p_entries)
    {
        const int num = pdf.addAnnotation(page, "/Subtype /Widget " + p_entries);
        fields += VyTestPdfWriter::ref(num) + ' ';
        return num;
    }
    // A field with widgets (kids) of the given entries.
    int parent(const QByteArray &p_entries, const QList<QByteArray> &p_kids)
    {
        // The number is reserved first because each kid names its parent in /Parent, while the
        // parent's own dictionary needs the numbers of the kids. The dictionary is therefore set
        // only after the loop.
        const int num = pdf.reserve();
        QByteArray kids;
        for (const QByteArray &kid : p_kids)
            kids += VyTestPdfWriter::ref(pdf.addAnnotation(page, "/Subtype /Widget /Parent " + VyTestPdfWriter::ref(num)
                                                                         + ' ' + kid))
                    + ' ';
        pdf.set(num, "<< " + p_entries + " /Kids [" + kids + "] >>");
        fields += VyTestPdfWriter::ref(num) + ' ';
        return num;
    }
    // Places a widget of 120 x 20 pt in a grid with rows 25 pt and columns 130 pt apart, counted
    // from the top left. rect(1) gives x = 10 and y = 345, so "/Rect [10 325 130 345]". Column 2
    // ends at 390 and still fits the page of 400 pt.
    static QByteArray rect(int p_row, int p_column = 0)
    {
        const int x = 10 + 130 * p_column;
        const int y = 370 - 25 * p_row;
        return " /Rect [" + QByteArray::number(x) + ' ' + QByteArray::number(y - 20) + ' ' + QByteArray::number(x + 120)
               + ' ' + QByteArray::number(y) + "] ";
    }
    // A button widget of 20 x 20 pt with two empty appearances, one named p_state and one Off, and
    // Off chosen. The key beside Off in /N is the on-state of the box. box(7, 1, "No") gives x =
    // 40 and y = 195, so "[40 175 60 195]".
    static QByteArray box(int p_row, int p_column, const QByteArray &p_state)
    {
        const int x = 10 + 30 * p_column;
        const int y = 370 - 25 * p_row;
        return " /Rect [" + QByteArray::number(x) + ' ' + QByteArray::number(y - 20) + ' ' + QByteArray::number(x + 20)
               + ' ' + QByteArray::number(y) + "] /AS /Off /AP << /N << /" + p_state + " << >> /Off << >> >> >> ";
    }
    // Call it last: /Fields takes the references collected so far, so a field added afterwards
    // would be on the page but not in the form.
    QByteArray build()
    {
        pdf.setCatalogEntries("/AcroForm << /Fields [" + fields + "] /DA (/Helv 0 Tf 0 g) " + Font + " >>");
        return pdf.build();
    }
};

// The document most tests use: foreign fields (no look of this system)
// and styled ones.
QByteArray testForm()
{
    FormBuilder b;
    // No /VYPDF_UIStyle here, so the panel shows this field with look index -1 and its look
    // controls disabled.
    b.field("/FT /Tx /T (name) /DA (/Helv 12 Tf 0 g)" + b.rect(0));
    b.field("/FT /Tx /T (styled) /VYPDF_UIStyle 1 /DA (/Helv 10.5 Tf 0 g)" + b.rect(1));
    b.field("/FT /Tx /T (twelve) /VYPDF_UIStyle 1 /DA (/Helv 12 Tf 0 g)" + b.rect(2));
    // A size of 0 in /DA means automatic size in PDF; the panel shows it as "Automatic".
    b.field("/FT /Tx /T (auto) /VYPDF_UIStyle 1 /DA (/Helv 0 Tf 0 g)" + b.rect(3));
    // Ff 4096 is 1 << 12, the multiline flag. The doubled backslash leaves the two characters \n
    // in the PDF string, which a PDF reader takes as a line feed, so the value has two lines, a
    // and b.
    b.field("/FT /Tx /T (lines) /Ff 4096 /V (a\\nb) /DA (/Helv 12 Tf 0 g)" + b.rect(4));
    // Ff 65536 is 1 << 16, the push button flag. The caption comes from /CA in /MK.
    b.field("/FT /Btn /T (push) /Ff 65536 /MK << /CA (Go) >>" + b.rect(5));
    b.field("/FT /Sig /T (sign)" + b.rect(6));
    // One field with two widgets and no Ff, which makes it a check box group. The on-states
    // differ, Yes and No, so the two boxes are separate options of the group.
    b.parent("/FT /Btn /T (agree) /V /Off", {b.box(7, 0, "Yes"), b.box(7, 1, "No")});
    // Ff 131072 is 1 << 17, the combo flag. The next field has the same options without the flag
    // and is therefore a list box.
    b.field("/FT /Ch /T (combo) /Ff 131072 /Opt [(a) (b)] /DA (/Helv 12 Tf 0 g)" + b.rect(8));
    b.field("/FT /Ch /T (list) /Opt [(a) (b)] /DA (/Helv 12 Tf 0 g)" + b.rect(9));
    // Ff 49152 is 32768 + 16384, the radio flag (1 << 15) together with the flag that forbids
    // switching the chosen button off (1 << 14).
    b.parent("/FT /Btn /T (color) /Ff 49152 /V /Off", {b.box(10, 0, "A"), b.box(10, 1, "B")});
    // Three widgets side by side share one value, which valueOnAllWidgets() needs.
    b.parent("/FT /Tx /T (multi) /DA (/Helv 12 Tf 0 g)", {b.rect(11, 0), b.rect(11, 1), b.rect(11, 2)});
    // Crafted: no Rect, an Ff that is no number, an Opt of odd entries, a
    // MaxLen below 0 and a Parent chain that loops.
    b.field("/FT /Ch /T (odd) /Ff (x) /Opt [1 [(a)] (b) [(c) (d) (e)]] /MaxLen -3");
    // Both numbers are reserved before either dictionary is set, since each names the other as its
    // parent. Neither goes into /Fields; only the field below leads into the loop.
    const int loopA = b.pdf.reserve();
    const int loopB = b.pdf.reserve();
    b.pdf.set(loopA, "<< /T (loopa) /Parent " + VyTestPdfWriter::ref(loopB) + " >>");
    b.pdf.set(loopB, "<< /T (loopb) /Parent " + VyTestPdfWriter::ref(loopA) + " >>");
    b.field("/FT /Tx /T (looped) /Parent " + VyTestPdfWriter::ref(loopA) + b.rect(12));
    return b.build();
}

// The first widget of the field with the full name (or, for the looped
// field, the last name part).
VYPDF_ANNOTDICT widgetNamed(FPDF_DOCUMENT p_document, const QString &p_name, int p_index = 0)
{
    // The nodes are filled in by the helper and owned here, so they have to be deleted before
    // returning.
    QList<VyPDFAcroFormFieldNode *> nodes;
    VyPDFAcroFormFieldHelper::collectFieldTree(p_document, 1, nodes);
    VYPDF_ANNOTDICT found = nullptr;
    // A match on the full name replaces whatever was found before, while a match on the last name
    // part counts only as long as nothing was found. A node with too few widgets for p_index is
    // passed over, so the result is null when no field fits.
    for (VyPDFAcroFormFieldNode *node : qAsConst(nodes))
        if ((node->fullName == p_name || (!found && node->partialName == p_name)) && p_index < node->widgets.size())
            found = node->widgets.at(p_index).widget;
    qDeleteAll(nodes);
    return found;
}

// qpdf's view of the saved form: full name to its acroform entry.
QMap<QString, QJsonObject> qpdfFields(const QString &p_file)
{
    // Stays empty when qpdf gives no readable JSON, since every step of the lookup then yields an
    // empty object. A test then fails at its comparison and not here.
    QMap<QString, QJsonObject> fields;
    const VyPeerRun run =
            runPeer(QStringLiteral("qpdf"), {QStringLiteral("--json"), QStringLiteral("--json-key=acroform"), p_file});
    const QJsonObject acroform =
            QJsonDocument::fromJson(run.output).object().value(QStringLiteral("acroform")).toObject();
    // qpdf lists one entry per widget, so a field such as "agree" comes twice under the same full
    // name. The first entry is kept.
    for (const QJsonValue &v : acroform.value(QStringLiteral("fields")).toArray())
        if (!fields.contains(v[QStringLiteral("fullname")].toString()))
            fields.insert(v[QStringLiteral("fullname")].toString(), v.toObject());
    return fields;
}

// Both tools are asked for together, so a test that needs only one of them is skipped as well when
// the other is missing.
bool havePeers()
{
    return !QStandardPaths::findExecutable(QStringLiteral("qpdf")).isEmpty()
           && !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty();
}

} // namespace

// Tests that only look at the panel share one view through shared(); those that click Apply, save
// or alter the document build their own with makeFixture(). A new test that changes the document
// must do the same, or later rows would see its changes.
class TstVyFieldPropsPanel : public QObject
{
    Q_OBJECT

private:
    // Holds the generated forms and the saved copies; the directory is removed together with the
    // test object.
    QTemporaryDir m_dir;
    // Each view gets a pointer to this manager. It is declared before m_shared and so is destroyed
    // after it.
    VyCommandManager m_root;
    // The receivers capture plain Fixture pointers, so they are of use only as long as their
    // fixture lives.
    VyTestReportReceivers m_receivers;
    // One counter for both the opened and the saved files, so no path is used twice in a run:
    // form1.pdf may be followed by saved2.pdf.
    int m_files = 0;

    // One opened document with its view and panel. The view and the shown record are owned here,
    // while panel points to a widget inside the view and must not be deleted.
    struct Fixture
    {
        std::unique_ptr<VyPDFDocumentView> view;
        // Stays null when the view has no side panels of the expected class or the "props" tab
        // holds no such panel.
        VyPDFAcroFormFieldPropertiesSideMenu *panel = nullptr;
        std::unique_ptr<VyPDFAcroFormFieldProperties> record;
        QStringList reports; // "type:flags:extra" of the form field reports others hear
        FPDF_DOCUMENT document() const { return view->pdfDocument()->handle(); }
        // Looks a control up by type and object name among the panel's children. A miss returns
        // null, and the warning names the control first, so the log tells which object name or
        // type did not fit.
        template<typename T>
        T *w(const char *p_name) const
        {
            T *widget = panel->findChild<T *>(QLatin1String(p_name));
            if (!widget)
                qWarning("no widget %s", p_name);
            return widget;
        }
        QPushButton *apply() const { return w<QPushButton>("applyButton"); }
    };

    QString path(const QString &p_name) { return m_dir.filePath(p_name); }

    // One view over testForm() for the tests that only read; each takes
    // its record back to the document's state when done.
    std::unique_ptr<Fixture> m_shared;
    // Built at the first call and kept for the later ones, because opening and showing a view
    // costs time. cleanup() brings it back to an unedited state after each row.
    Fixture *shared()
    {
        if (!m_shared)
            m_shared = makeFixture(testForm());
        return m_shared.get();
    }

    // Writes the bytes to a file, opens it in a shown view, finds the properties panel and starts
    // recording reports. The caller owns the result, and the view goes with it.
    std::unique_ptr<Fixture> makeFixture(const QByteArray &p_bytes)
    {
        auto f = std::make_unique<Fixture>();
        const QString file = path(QStringLiteral("form%1.pdf").arg(++m_files));
        VyTestPdfWriter::writeFile(file, p_bytes);
        // With the form-fill environment the program opens documents with.
        f->view.reset(new VyPDFDocumentView(
                nullptr, new VyPDFDocument(file, QString(), VyPDFDocumentFormField::createForView()), &m_root));
        // The spy is connected before the view is resized and shown, and the wait below lasts
        // until a further sViewChanged arrives, for at most one second.
        QSignalSpy settled(f->view->currentSingleView(), &VyPDFDocumentSingleViewBase::sViewChanged);
        f->view->resize(700, 700);
        f->view->show();
        // Without exposure or without the signal there is only a warning and the fixture is
        // returned all the same, so a slow display does not by itself fail a test.
        if (!QTest::qWaitForWindowExposed(f->view.get()) || !settled.wait(1000))
            qWarning("view did not settle");
        auto *host = dynamic_cast<VyPDFDocumentViewSidePanels *>(f->view->sidePanels());
        if (host)
            f->panel = host->tabContent(QStringLiteral("props"))->findChild<VyPDFAcroFormFieldPropertiesSideMenu *>();
        // The lambda needs the object's address and not the local unique_ptr: that pointer is gone
        // after the return, while the Fixture stays at the same place when ownership moves to the
        // caller.
        Fixture *raw = f.get();
        f->view->setReportReceiver(
                VyPDFDocumentView::ReportReceiver::CommentsPanel, m_receivers.receiver([raw](VyReport *p_report) {
                    // Other reports of the view would upset the tests that compare the whole list,
                    // so only those with the form field flag are recorded.
                    if (!p_report->testFlag(VyReport::FormFields))
                        return;
                    auto *extra = dynamic_cast<VyFPDFVyAcroFormFieldReportExtraInfos *>(p_report->extraInfos());
                    // Type and flags are decimal, the extra value is hexadecimal. "2:32:1008" thus
                    // stands for type 2, flags 32 and the extra bits 0x1000 and 0x8.
                    raw->reports << QStringLiteral("%1:%2:%3")
                                            .arg(p_report->type())
                                            .arg(p_report->flags())
                                            .arg(extra ? extra->value() : -1, 0, 16);
                }));
        return f;
    }

    // Shows the field (a whole group with p_grouped; the form without name).
    void show(Fixture &p_f, const QString &p_name, bool p_grouped = false, int p_widget = 0)
    {
        // An empty name selects the form itself: the record below then gets no widget, page -1 and
        // a true last argument. Otherwise the page is 0, the only one of the test documents.
        VYPDF_ANNOTDICT widget = p_name.isEmpty() ? nullptr : widgetNamed(p_f.document(), p_name, p_widget);
        // A failed QVERIFY or QCOMPARE in a helper leaves the helper only. The test is marked as
        // failed but runs on in the caller.
        QVERIFY(p_name.isEmpty() || widget);
        // The old record stays until the panel let it go (it may apply to it).
        std::unique_ptr<VyPDFAcroFormFieldProperties> old = std::move(p_f.record);
        p_f.record = std::make_unique<VyPDFAcroFormFieldProperties>(
                p_f.document(), p_f.view->pdfDocument()->pageCount(), p_f.view->pdfDocument()->formHandle(), widget,
                p_name.isEmpty() ? -1 : 0, p_grouped, p_name.isEmpty());
        // If the panel holds unapplied edits, the question about them comes up inside this call. A
        // test that leaves edits pending has to register the answer before it calls show().
        p_f.view->showPropertiesInSideMenu(p_f.record.get(), true);
        old.reset();
        // Also holds after a question about pending edits: with either answer the panel has to end
        // on the new record.
        QCOMPARE(p_f.panel->loadedProperties(), p_f.record.get());
    }

    // Saves under a fresh name each time, so a test can keep an earlier save and compare it with a
    // later one. Edits not yet applied live in the panel alone and are not part of the file.
    QString save(Fixture &p_f)
    {
        const QString out = path(QStringLiteral("saved%1.pdf").arg(++m_files));
        const int result = p_f.view->pdfDocument()->saveAs(out, 0, nullptr, true, false, 4);
        if (result != 0)
            qWarning("save failed: %d", result);
        return out;
    }

    // Applies every edit of the list: "name=text" types into a line edit or
    // an editable combo, "name#n" picks an index, "name+" / "name-" checks
    // or unchecks a box through a click (its reaction runs).
    static void edit(Fixture &p_f, const QStringList &p_edits)
    {
        // The edits run in the order of the list, which matters where one prepares the next, such
        // as checking a name's box before typing the name.
        for (const QString &e : p_edits) {
            // The last character is looked at first, then '#', and only then '='. A text to type
            // must therefore not end in + or - and must not contain '#', or it would be taken for
            // a box or an index.
            if (e.endsWith(QLatin1Char('+')) || e.endsWith(QLatin1Char('-'))) {
                auto *box = p_f.w<QCheckBox>(e.left(e.size() - 1).toLatin1().constData());
                QVERIFY(box);
                // click() toggles, so a box already in the wanted state must be left alone, and
                // its reaction does not run then. setChecked() would not emit clicked(), and slots
                // on that signal would stay silent.
                if (box->isChecked() != e.endsWith(QLatin1Char('+')))
                    box->click();
                // click() does nothing on a disabled box, so this comparison fails when an edit
                // aims at a box the panel has switched off.
                QCOMPARE(box->isChecked(), e.endsWith(QLatin1Char('+')));
            } else if (e.contains(QLatin1Char('#'))) {
                auto *combo = p_f.w<QComboBox>(e.section(QLatin1Char('#'), 0, 0).toLatin1().constData());
                QVERIFY(combo);
                combo->setCurrentIndex(e.section(QLatin1Char('#'), 1).toInt());
            } else {
                const QByteArray name = e.section(QLatin1Char('='), 0, 0).toLatin1();
                // Everything after the first '=' is the text, further '=' included.
                // "tfNameLineEdit=" gives an empty text and so clears the line.
                const QString text = e.section(QLatin1Char('='), 1);
                QWidget *widget = p_f.panel->findChild<QWidget *>(QLatin1String(name));
                QVERIFY2(widget, name.constData());
                // setEditText() and setText() emit the text change signals but not textEdited(),
                // so only reactions to the former run here.
                if (auto *combo = qobject_cast<QComboBox *>(widget))
                    combo->setEditText(text);
                else if (auto *line = qobject_cast<QLineEdit *>(widget))
                    line->setText(text);
                else
                    QFAIL(name.constData());
            }
        }
    }

    // "name=text" compares a line edit's text (an editable combo's edit
    // text, a label's text), "name#n" a combo's index, "name!" and "name?"
    // the enabled state, "name+" / "name-" a box's check state.
    static void expect(Fixture &p_f, const QStringList &p_checks)
    {
        for (const QString &c : p_checks) {
            const QChar last = c.at(c.size() - 1);
            // Without '=' and '#' the last character decides. Here a text may contain '#', unlike
            // in edit(), because the index branch below is taken only when there is no '='.
            if (!c.contains(QLatin1Char('=')) && !c.contains(QLatin1Char('#'))) {
                QWidget *widget = p_f.panel->findChild<QWidget *>(c.left(c.size() - 1));
                QVERIFY2(widget, qPrintable(c));
                // '!' expects the control disabled and '?' expects it enabled.
                if (last == QLatin1Char('!') || last == QLatin1Char('?'))
                    QVERIFY2(widget->isEnabled() == (last == QLatin1Char('?')), qPrintable(c));
                else
                    QVERIFY2(qobject_cast<QCheckBox *>(widget)->isChecked() == (last == QLatin1Char('+')),
                             qPrintable(c));
            } else if (c.contains(QLatin1Char('#')) && !c.contains(QLatin1Char('='))) {
                auto *combo = p_f.panel->findChild<QComboBox *>(c.section(QLatin1Char('#'), 0, 0));
                QVERIFY2(combo, qPrintable(c));
                // "uiStyleComboBox#-1" is read as index -1, which is a combo box with nothing
                // chosen.
                QCOMPARE(combo->currentIndex(), c.section(QLatin1Char('#'), 1).toInt());
            } else {
                const QString name = c.section(QLatin1Char('='), 0, 0);
                const QString text = c.section(QLatin1Char('='), 1);
                QWidget *widget = p_f.panel->findChild<QWidget *>(name);
                QVERIFY2(widget, qPrintable(c));
                QString shown;
                // currentText() is the edit text of an editable combo box and the chosen item's
                // text of any other, so one form of check serves both.
                if (auto *combo = qobject_cast<QComboBox *>(widget))
                    shown = combo->isEditable() ? combo->currentText() : combo->currentText();
                else if (auto *line = qobject_cast<QLineEdit *>(widget))
                    shown = line->text();
                else if (auto *label = qobject_cast<QLabel *>(widget))
                    shown = label->text();
                QCOMPARE(shown, text);
            }
        }
    }

    // Uses isHidden() and not isVisible(): a box counts as long as it was not hidden itself, even
    // if the tab around it is not on show. The names come in the order of the object tree, which
    // the expected lists of load() have to follow.
    static QStringList visibleBoxes(Fixture &p_f)
    {
        QStringList boxes;
        for (QGroupBox *box : p_f.panel->findChildren<QGroupBox *>())
            if (!box->isHidden())
                boxes << box->objectName();
        return boxes;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Comes before any view is made. Since initTestCase() runs ahead of every test, shared()
        // and makeFixture() can rely on it.
        QVERIFY(vyStartViewTest());
        // Both installs have to precede the first view: makeFixture() takes the view's side panels
        // for VyPDFDocumentViewSidePanels and finds the panel through them.
        VyPDFDocumentViewInteraction::install();
        VyPDFDocumentViewSidePanels::install();
    }

    // Runs after every test function and every data row. Reverting drops the edits left in the
    // shared panel; otherwise the next show() would meet pending edits and a question nobody
    // answers.
    void cleanup()
    {
        if (m_shared && m_shared->panel->loadedProperties())
            m_shared->panel->on_revertButton_clicked();
        // Leftover reports would otherwise show up in the next test on the shared view.
        if (m_shared)
            m_shared->reports.clear();
    }
    void cleanupTestCase()
    {
        // The shared view goes first, so its receiver still exists while the view is taken down.
        m_shared.reset();
        m_receivers.clear();
    }

    // What the panel shows for each kind of record.
    void load_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("grouped");
        QTest::addColumn<QString>("boxes");
        QTest::addColumn<QStringList>("checks");
        // The group boxes of a single text field, in the order visibleBoxes() returns them. Most
        // text field rows below differ only in their checks.
        const QString plainText = "generalTfGroupBox,formFieldGroupBox,posSizeRotGroupBox,styleGroupBox,"
                                  "textFieldGroupBox";
        QTest::newRow("form") << "" << false << "" << QStringList {"fieldTypeLabel=[ Form ]", "applyButton!"};
        // With grouped set, the record stands for the whole field and not for one of its widgets,
        // so the boxes for position and style are absent. The box name is compared letter by
        // letter and has to match the object name as it stands.
        QTest::newRow("check box group") << "agree" << true << "genralGroupBox"
                                         << QStringList {"fieldTypeLabel=[ Check box group ]", "nameLineEdit=agree"};
        QTest::newRow("radio group") << "color" << true << "genralGroupBox"
                                     << QStringList {"fieldTypeLabel=[ Radio button group ]"};
        QTest::newRow("signature") << "sign" << false
                                   << "genralGroupBox,formFieldGroupBox,posSizeRotGroupBox,styleGroupBox"
                                   << QStringList {"fieldTypeLabel=[ Signature ]"};
        // The field has no look of this system: no look is chosen, the look controls are disabled
        // and the size is left empty even though /DA says 12. No /Q reads as left aligned, no
        // /MaxLen as an unchecked box, and a cleared no-scroll flag as scrolling on.
        QTest::newRow("foreign text field")
                << "name" << false << plainText
                << QStringList {"uiStyleComboBox#-1",      "uiCheckShapeComboBox!",  "textHAlignComboBox!",
                                "fontSizeComboBox!",       "textMultilineCheckBox!", "fontSizeComboBox=",
                                "textHAlignComboBox=Left", "tfMaxLenCheckBox-",      "tfMaxLenSpinBox!",
                                "tfScrollsCheckBox+"};
        // Without /Q a push button reads as centred, where a text field reads as left aligned.
        QTest::newRow("foreign push button")
                << "push" << false
                << "genralGroupBox,formFieldGroupBox,posSizeRotGroupBox,styleGroupBox,captionsGroupBox"
                << QStringList {"fieldTypeLabel=[ Push button ]", "textHAlignComboBox=Centered",
                                "captionNormalCheckBox+", "captionNormalLineEdit=Go"};
        // The size appears with a decimal comma, "10,5", although /DA has a point. With a look
        // set, the size box is enabled.
        QTest::newRow("size 10.5") << "styled" << false << plainText
                                   << QStringList {"fontSizeComboBox=10,5", "fontSizeComboBox?", "uiStyleComboBox#1"};
        QTest::newRow("size 12") << "twelve" << false << plainText << QStringList {"fontSizeComboBox=12"};
        QTest::newRow("size automatic") << "auto" << false << plainText << QStringList {"fontSizeComboBox=Automatic"};
        // Only the first line is shown, followed by " ...". The whole value is kept in the line
        // edit's "real-text" property, which load() checks for this row.
        QTest::newRow("multiline value") << "lines" << false << plainText << QStringList {"tfTextLineEdit=a ..."};
        // The group is "agree" and the option is the on-state of the shown widget, here Yes for
        // the first one. The box for switching off is disabled, as it has no meaning for check
        // boxes.
        QTest::newRow("check box") << "agree" << false
                                   << "generalCbRbGroupBox,formFieldGroupBox,posSizeRotGroupBox,styleGroupBox"
                                   << QStringList {"fieldTypeLabel=[ Check box ]", "groupNameComboBox=agree",
                                                   "optionNameLineEdit=Yes", "valueCbRbComboBox=Off",
                                                   "flagCanToggleOffCheckBox!"};
        // Editing belongs to combo boxes and multiple selection to list boxes, so one is enabled
        // and the other is not.
        QTest::newRow("combo box") << "combo" << false
                                   << "generalChoiceGroupBox,formFieldGroupBox,posSizeRotGroupBox,styleGroupBox,"
                                      "choiceGroupBox"
                                   << QStringList {"choiceEntriesLineEdit=2 Entrie(s)", "cfEditableCheckBox?",
                                                   "cfMultiSelectCheckBox!"};
        // An /Ff that is no number counts as no flags at all, so the field is a list box without
        // sorting. The missing /Rect still leaves the position boxes usable.
        QTest::newRow("crafted choice")
                << "odd" << false
                << "generalChoiceGroupBox,formFieldGroupBox,posSizeRotGroupBox,styleGroupBox,choiceGroupBox"
                << QStringList {"fieldTypeLabel=[ List box ]", "cfSortCheckBox-", "leftDoubleSpinBox?"};
        // Following the parents of this field never reaches a root. Loading has to end all the
        // same and show the field's own name part.
        QTest::newRow("parent loop") << "looped" << false << plainText << QStringList {"tfNameLineEdit=looped"};
    }
    void load()
    {
        QFETCH(QString, field);
        QFETCH(bool, grouped);
        QFETCH(QString, boxes);
        QFETCH(QStringList, checks);
        Fixture *f = shared();
        QVERIFY(f->panel);
        show(*f, field, grouped);
        QCOMPARE(visibleBoxes(*f).join(QLatin1Char(',')), boxes);
        expect(*f, checks);
        // Filling the controls sets their values, and none of that may count as an edit.
        QVERIFY(!f->apply()->isEnabled());
        if (field == QLatin1String("lines"))
            QCOMPARE(f->w<QLineEdit>("tfTextLineEdit")->property("real-text").toString(), QStringLiteral("a\nb"));
    }

    // A load shows the group's name only; the list of the form's groups of
    // the field's kind comes when the box is first focused, once, keeping
    // the name and marking no edit.
    void groupListFilledOnFocus_data()
    {
        QTest::addColumn<QString>("field");
        QTest::newRow("check box") << "agree";
        QTest::newRow("radio button") << "color";
    }
    void groupListFilledOnFocus()
    {
        QFETCH(QString, field);
        Fixture *f = shared();
        QVERIFY(f->panel);
        show(*f, field);
        auto *box = f->w<QComboBox>("groupNameComboBox");
        // The name is there as edit text while the list is still empty, so loading does not have
        // to gather the groups of the form.
        QCOMPARE(box->count(), 0);
        QCOMPARE(box->currentText(), field);
        // The event is sent twice: a second fill would either double the entries or replace the
        // text.
        for (int i = 0; i < 2; ++i) {
            // Sent straight to the box, so the result does not depend on whether the test window
            // really gets the focus.
            QFocusEvent focus(QEvent::FocusIn, Qt::TabFocusReason);
            QCoreApplication::sendEvent(box, &focus);
        }
        QStringList items;
        for (int i = 0; i < box->count(); ++i)
            items << box->itemText(i);
        // The test form has one group of each kind, so the list holds just the field's own name. A
        // box offering the other kind's group as well would fail here.
        QCOMPARE(items, QStringList {field});
        QCOMPARE(box->currentText(), field);
        QVERIFY(!f->apply()->isEnabled());
    }

    // The wheel over the panel's values changes none that lacks the
    // keyboard focus (the panel scrolls instead): no edit to apply.
    void wheelLeavesValues()
    {
        Fixture *f = shared();
        QVERIFY(f->panel);
        show(*f, QStringLiteral("name"));
        auto *height = f->w<QDoubleSpinBox>("heightDoubleSpinBox");
        auto *align = f->w<QComboBox>("textHAlignComboBox");
        QVERIFY(height && align);
        const double before = height->value();
        const int index = align->currentIndex();
        for (QWidget *control : {static_cast<QWidget *>(height), static_cast<QWidget *>(align)}) {
            // The rule under test is about controls without focus, so the test first makes sure
            // that neither has it.
            QVERIFY(!control->hasFocus());
            const QPoint at = control->rect().center();
            // An angle of -120 is one notch downwards, which by default would step a spin box by
            // one.
            QWheelEvent wheel(at, control->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(control, &wheel);
        }
        QCOMPARE(height->value(), before);
        QCOMPARE(align->currentIndex(), index);
        QVERIFY(!f->apply()->isEnabled());
    }

    // A refused Apply writes nothing, tells nothing and keeps Apply enabled.
    void applyRefused_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QStringList>("edits");
        QTest::addColumn<QString>("message");
        // Each row enters one value that Apply must reject and gives the message expected for it.
        QTest::newRow("empty name") << "name" << QStringList {"tfNameLineEdit="} << "Name of field must not be empty.";
        QTest::newRow("name with a point")
                << "name" << QStringList {"tfNameLineEdit=a.b"} << "Name of field must not contain \".\".";
        QTest::newRow("empty push button name")
                << "push" << QStringList {"nameLineEdit="} << "Name of field must not be empty.";
        // In PDF, Off is the name of the unchecked state, so an option of that name could not be
        // told from an unchecked box.
        QTest::newRow("option Off") << "agree" << QStringList {"optionNameLineEdit=Off"}
                                    << "The option name \"Off\" is reserved and can not be used.";
        QTest::newRow("empty option") << "agree" << QStringList {"optionNameLineEdit="}
                                      << "Option name of field must not be empty.";
        QTest::newRow("empty group") << "agree" << QStringList {"groupNameComboBox="}
                                     << "Group name of field must not be empty.";
        // The box has to be clicked first, since a radio button of this form starts without an
        // export name.
        QTest::newRow("export Off") << "color" << QStringList {"exportNameCheckBox+", "exportNameLineEdit=Off"}
                                    << "The export name \"Off\" is reserved and can not be used.";
    }
    void applyRefused()
    {
        QFETCH(QString, field);
        QFETCH(QStringList, edits);
        QFETCH(QString, message);
        auto f = makeFixture(testForm());
        show(*f, field);
        // Other edits of the same Apply stay unwritten too.
        edit(*f, edits + QStringList {"ffRequiredCheckBox+"});
        // Taken after the edits were typed but before Apply, as the state that must still be there
        // at the end.
        const QString before = save(*f);
        // Clears what opening and saving may have set, so a modified document further down can
        // only come from the Apply.
        f->view->document()->setModified(false);
        // Registered ahead of the click: the message box is modal and click() does not return
        // before it is closed.
        vyAnswerMessageBox(message, VyMessageBox::Ok);
        f->apply()->click();
        QVERIFY(f->reports.isEmpty());
        QVERIFY(f->apply()->isEnabled());
        QVERIFY(!f->view->document()->isModified());
        // Comparing whole files covers every field at once, the required flag added to the edits
        // included. It rests on two saves of an unchanged document giving the same bytes.
        QCOMPARE(fileBytesOf(save(*f)), fileBytesOf(before));
    }

    // Each flag box ends as exactly its Ff bit in the saved file; names
    // land in TU and TM; the report carries the edited bits.
    void applyFlags_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QStringList>("edits");
        QTest::addColumn<int>("fieldflags");
        QTest::addColumn<QString>("report");
        QTest::newRow("read only") << "name" << QStringList {"ffReadOnlyCheckBox+"} << 1 << "2:32:8";
        QTest::newRow("required") << "name" << QStringList {"ffRequiredCheckBox+"} << 2 << "2:32:8";
        // The box says "export" while the PDF bit means "no export", so clearing the box sets bit
        // value 4. The spell checking and scrolling rows are reversed in the same way.
        QTest::newRow("no export") << "name" << QStringList {"ffExportCheckBox-"} << 4 << "2:32:8";
        QTest::newRow("password") << "name" << QStringList {"tfPasswordCheckBox+"} << (1 << 13) << "2:32:1008";
        QTest::newRow("file select") << "name" << QStringList {"tfFileSelectCheckBox+"} << (1 << 20) << "2:32:1008";
        QTest::newRow("no spell check") << "name" << QStringList {"tfSpellCheckingCheckBox-"} << (1 << 22) << "2:32:8";
        QTest::newRow("no scroll") << "name" << QStringList {"tfScrollsCheckBox-"} << (1 << 23) << "2:32:1008";
        QTest::newRow("rich text") << "name" << QStringList {"tfRichTextCheckBox+"} << (1 << 25) << "2:32:1008";
        // The combo flag the field already has must survive: 131072 + 262144 = 393216 is expected,
        // not the editable bit alone.
        QTest::newRow("combo editable") << "combo" << QStringList {"cfEditableCheckBox+"} << (1 << 17 | 1 << 18)
                                        << "2:32:1008";
        QTest::newRow("sort") << "list" << QStringList {"cfSortCheckBox+"} << (1 << 19) << "2:32:8";
        QTest::newRow("multi select") << "list" << QStringList {"cfMultiSelectCheckBox+"} << (1 << 21) << "2:32:8";
        QTest::newRow("commit") << "list" << QStringList {"cfCommitOnSelChangeCheckBox+"} << (1 << 26) << "2:32:8";
    }
    void applyFlags()
    {
        QFETCH(QString, field);
        QFETCH(QStringList, edits);
        QFETCH(int, fieldflags);
        QFETCH(QString, report);
        if (!havePeers())
            QSKIP("qpdf is missing");
        auto f = makeFixture(testForm());
        show(*f, field);
        // Set straight, without the reactions that keep the other flags
        // consistent.
        for (const QString &e : edits)
            f->w<QCheckBox>(e.left(e.size() - 1).toLatin1().constData())->setChecked(e.endsWith(QLatin1Char('+')));
        // setChecked() raised no clicked(), so the panel does not know of the edit yet. Without
        // this call Apply would stay disabled and the click below would do nothing.
        f->panel->markModified();
        QVERIFY(f->apply()->isEnabled());
        // The fields have no appearance of their own: the engine drew them
        // at opening, so nothing asks before they are drawn again.
        f->apply()->click();
        // Comparing the whole list also proves that one Apply sends exactly one report.
        QCOMPARE(f->reports, QStringList {report});
        QVERIFY(!f->apply()->isEnabled());
        const QMap<QString, QJsonObject> fields = qpdfFields(save(*f));
        // The whole flag word is compared, so any extra bit set along the way fails the row.
        QCOMPARE(fields.value(field)[QStringLiteral("fieldflags")].toInt(), fieldflags);
    }

    // Names, values and sizes as qpdf reads them back.
    void applyTexts()
    {
        if (!havePeers())
            QSKIP("qpdf is missing");
        auto f = makeFixture(testForm());
        show(*f, QStringLiteral("styled"));
        // Each name box is checked before its text is typed. The size 150 is chosen to lie above
        // what the panel accepts.
        edit(*f, {"tfNameLineEdit=renamed", "tfAltUINameCheckBox+", "tfAltUINameLineEdit=Shown name",
                  "tfExportMappingNameCheckBox+", "tfExportMappingNameLineEdit=mapped", "fontSizeComboBox=150"});
        f->apply()->click();
        // Hexadecimal 1070 is 1000 + 40 + 20 + 10, one bit for each of the four edits.
        // foreignSizeAsks() sees 1000 for the size alone, which leaves the other three to the
        // names.
        QCOMPARE(f->reports, QStringList {"2:32:1070"});
        // The size typed as 150 ends as 100, and after Apply the panel shows the value that was
        // written.
        expect(*f, {"tfNameLineEdit=renamed", "fontSizeComboBox=100"});
        const QString saved = save(*f);
        // Looking the field up by its new name proves the renaming as well; under the old name
        // nothing would be found here.
        const QJsonObject field = qpdfFields(saved).value(QStringLiteral("renamed"));
        QCOMPARE(field[QStringLiteral("alternativename")].toString(), QStringLiteral("Shown name"));
        QCOMPARE(field[QStringLiteral("mappingname")].toString(), QStringLiteral("mapped"));
        QList<VyQpdfField> list;
        QVERIFY(qpdfFormFields(saved, list));
        for (const VyQpdfField &item : qAsConst(list))
            if (item.fullName == QLatin1String("renamed"))
                QVERIFY2(item.da.contains(QLatin1String(" 100 Tf")), qPrintable(item.da));
        // An Apply without a difference writes and tells nothing.
        f->reports.clear();
        edit(*f, {"tfNameLineEdit=renamed"});
        // Typing the name the field already has need not count as an edit, so Apply is enabled by
        // hand. What is tested is that Apply compares with the document and finds nothing to
        // write.
        f->panel->markModified();
        f->apply()->click();
        QVERIFY(f->reports.isEmpty());
    }

    // Check boxes moved into another group get an on-state the group does
    // not have yet; an unknown group name makes a new group.
    void groupMove_data()
    {
        QTest::addColumn<QByteArray>("state");
        QTest::addColumn<QList<QByteArray>>("targetStates");
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("option");
        // The name has no number at its end, so 1 is appended: Yes becomes Yes1.
        QTest::newRow("Yes taken") << QByteArray("Yes") << QList<QByteArray> {"Yes", "No"} << "target"
                                   << "Yes1";
        // A number at the end is counted up: Choice3 becomes Choice4.
        QTest::newRow("Choice3 taken") << QByteArray("Choice3") << QList<QByteArray> {"Choice3"} << "target"
                                       << "Choice4";
        // The minus sign belongs to the number: -2 plus 1 is -1, so Opt-2 becomes Opt-1 and not
        // Opt-3.
        QTest::newRow("Opt-2 taken") << QByteArray("Opt-2") << QList<QByteArray> {"Opt-2"} << "target"
                                     << "Opt-1";
        QTest::newRow("free") << QByteArray("Yes") << QList<QByteArray> {"No"} << "target"
                              << "Yes";
        // No field is called "fresh", so the box becomes the first of a new group and there is no
        // state to avoid. The target field exists but plays no part.
        QTest::newRow("new group") << QByteArray("Yes") << QList<QByteArray> {"No"} << "fresh"
                                   << "Yes";
    }
    void groupMove()
    {
        QFETCH(QByteArray, state);
        QFETCH(QList<QByteArray>, targetStates);
        QFETCH(QString, group);
        QFETCH(QString, option);
        FormBuilder b;
        QList<QByteArray> kids;
        // The boxes of the target group share row 0, one column per state; the box to be moved
        // lies in row 1.
        for (int i = 0; i < targetStates.size(); ++i)
            kids << b.box(0, i, targetStates.at(i));
        b.parent("/FT /Btn /T (target) /V /Off", kids);
        b.parent("/FT /Btn /T (mover) /V /Off", {b.box(1, 0, state)});
        auto f = makeFixture(b.build());
        show(*f, QStringLiteral("mover"));
        edit(*f, {"groupNameComboBox=" + group});
        // While another group is entered, the option, value and export controls are locked,
        // because the option name is settled only by the move itself.
        expect(*f, {"optionNameLineEdit!", "valueCbRbComboBox!", "exportNameCheckBox!"});
        f->apply()->click();
        QCOMPARE(f->reports.size(), 1);
        QVERIFY(f->reports.first().endsWith(QLatin1String(":210")));
        // After Apply the panel shows the state the box really got and lets it be edited again.
        expect(*f, {"groupNameComboBox=" + group, "optionNameLineEdit=" + option, "optionNameLineEdit?"});
        VyPDFEngineLocker locker;
        // The record still leads to the same widget after the move, now under its new parent.
        VYPDF_ANNOTDICT moved = f->record->widget();
        int kidsCount = 0;
        QVERIFY(VyPDFField_GetKidCount(moved, &kidsCount));
        // Two states in the target group plus the moved box make three kids; a new group has the
        // moved box alone.
        QCOMPARE(kidsCount, group == QLatin1String("target") ? targetStates.size() + 1 : 1);
    }

    // A group switched to export values keeps them in Opt and names its
    // on-states by position.
    void exportValues()
    {
        if (!havePeers())
            QSKIP("qpdf is missing");
        auto f = makeFixture(testForm());
        show(*f, QStringLiteral("color"));
        edit(*f, {"exportNameCheckBox+"});
        // The first button had the on-state A. Its old name becomes the export name, and the
        // on-state becomes its position in the group, 0, which the user can not edit.
        expect(*f, {"exportNameLineEdit=A", "optionNameLineEdit=0", "optionNameLineEdit!", "valueCbRbComboBox!"});
        f->apply()->click();
        QCOMPARE(f->reports.size(), 1);
        expect(*f, {"valueCbRbComboBox?"});
        // The buttons start at index 1 of the list. Each entry shows the on-state and, in
        // brackets, the export name it stands for.
        QCOMPARE(f->w<QComboBox>("valueCbRbComboBox")->itemText(1), QStringLiteral("0 (A)"));
        QCOMPARE(f->w<QComboBox>("valueCbRbComboBox")->itemText(2), QStringLiteral("1 (B)"));
        const QString saved = save(*f);
        const QJsonObject objects = qpdfObjects(saved);
        QStringList opt;
        for (auto it = objects.begin(); it != objects.end(); ++it) {
            const QJsonObject dict = it.value()[QStringLiteral("value")].toObject();
            // qpdf writes text strings in its JSON with the prefix "u:", so the name and the
            // options are compared in that form.
            if (dict[QStringLiteral("/T")].toString() == QLatin1String("u:color"))
                for (const QJsonValue &v : dict[QStringLiteral("/Opt")].toArray())
                    opt << v.toString();
        }
        // Both names are there although only the first button was shown: the switch covers the
        // whole group, and the order of Opt matches the positions 0 and 1.
        QCOMPARE(opt, (QStringList {"u:A", "u:B"}));
    }

    // Another application's field: a move asks nothing and keeps its
    // appearance bytes; a size change asks and No writes the size only.
    void foreignField()
    {
        if (!havePeers())
            QSKIP("qpdf is missing");
        FormBuilder b;
        // A stream with its own drawing, a blue rectangle, lets the test tell whether the
        // appearance was replaced.
        const int ap = b.pdf.addStream("0 0 1 rg 0 0 120 20 re f", "/Type /XObject /Subtype /Form /BBox [0 0 120 20]");
        b.field("/FT /Tx /T (theirs) /V (x) /DA (/Helv 12 Tf 0 g) /AP << /N " + VyTestPdfWriter::ref(ap) + " >>"
                + b.rect(0));
        auto f = makeFixture(b.build());
        // Finds the field by /T among all objects of the saved file and returns the unfiltered
        // content of its normal appearance. Object numbers may differ between saves, so the
        // reference is read anew for each file.
        const auto apBytes = [this](const QString &p_file) {
            const QJsonObject objects = qpdfObjects(p_file);
            for (auto it = objects.begin(); it != objects.end(); ++it) {
                const QJsonObject dict = it.value()[QStringLiteral("value")].toObject();
                if (dict[QStringLiteral("/T")].toString() == QLatin1String("u:theirs")) {
                    // A reference reads like "7 0 R"; its part before the first space, 7, is the
                    // number qpdf is asked for.
                    const QString ref = dict[QStringLiteral("/AP")][QStringLiteral("/N")].toString();
                    return runPeer(QStringLiteral("qpdf"),
                                   {QStringLiteral("--show-object=") + ref.section(QLatin1Char(' '), 0, 0),
                                    QStringLiteral("--filtered-stream-data"), p_file})
                            .output;
                }
            }
            return QByteArray();
        };
        // The original is read from a saved file too and not from the bytes built above, so both
        // sides have gone through the same writer.
        const QByteArray original = apBytes(save(*f));
        // Two failed lookups would give two empty arrays and compare equal below, so the first one
        // has to hold something.
        QVERIFY(!original.isEmpty());
        show(*f, QStringLiteral("theirs"));
        auto *left = f->w<QDoubleSpinBox>("leftDoubleSpinBox");
        // Moves the field without changing its size, so the old drawing still fits and need not be
        // made again.
        left->setValue(left->value() + 1);
        QVERIFY(f->panel->isRectEdited());
        f->apply()->click(); // a question here would block the test
        QCOMPARE(f->reports, QStringList {"2:32:1"});
        const QString moved = save(*f);
        QCOMPARE(apBytes(moved), original);
    }

    // A size change of a foreign field under a picked look asks; No keeps
    // the appearance streams.
    void foreignSizeAsks()
    {
        if (!havePeers())
            QSKIP("qpdf is missing");
        FormBuilder b;
        const int ap = b.pdf.addStream("0 0 1 rg 0 0 120 20 re f", "/Type /XObject /Subtype /Form /BBox [0 0 120 20]");
        // /VYPDF_UIStyle makes the size box editable, while the appearance is still a stream that
        // was not generated here. Only the two together lead to the question.
        b.field("/FT /Tx /T (theirs) /V (x) /VYPDF_UIStyle 1 /DA (/Helv 12 Tf 0 g) /AP << /N "
                + VyTestPdfWriter::ref(ap) + " >>" + b.rect(0));
        auto f = makeFixture(b.build());
        show(*f, QStringLiteral("theirs"));
        edit(*f, {"fontSizeComboBox=14"});
        bool asked = false;
        // The callback notes that the box really came up. The report alone would not prove it,
        // since the size is written with either answer.
        vyAnswerMessageBox(
                QStringLiteral("Do you agree to convert the look of the field?"), VyMessageBox::No,
                [&asked] { asked = true; }, true);
        f->apply()->click();
        QVERIFY(asked);
        QCOMPARE(f->reports, QStringList {"2:32:1000"});
        QList<VyQpdfField> list;
        QVERIFY(qpdfFormFields(save(*f), list));
        QCOMPARE(list.size(), 1);
        // No refuses only the new drawing; the size itself still reaches /DA.
        QVERIFY2(list.first().da.contains(QLatin1String("14 Tf")), qPrintable(list.first().da));
        VyPDFEngineLocker locker;
        QVERIFY(!VyPDFField_HasGeneratedAP(f->document(), f->record->widget()));
    }

    // The value of a field with three widgets shows on all three.
    void valueOnAllWidgets()
    {
        if (!havePeers())
            QSKIP("pdftotext is missing");
        auto f = makeFixture(testForm());
        show(*f, QStringLiteral("multi"));
        // Apply takes the value from this property and not from the visible text, which may be
        // just the first line. Setting a property is no edit for the panel, hence markModified()
        // below.
        f->w<QLineEdit>("tfTextLineEdit")->setProperty("real-text", QStringLiteral("Quillvalue"));
        f->panel->markModified();
        f->apply()->click();
        QCOMPARE(f->reports, QStringList {"2:32:400"});
        const QString saved = save(*f);
        const VyPeerRun text = runPeer(QStringLiteral("pdftotext"), {saved, QStringLiteral("-")});
        // One hit per widget: a count of 1 would mean that only the shown widget was drawn again.
        QCOMPARE(text.output.count("Quillvalue"), 3);
        QVERIFY(qpdfCheckClean(saved));
    }

    // The text field flags exclude each other as the PDF flags do.
    void textFlagReactions_data()
    {
        QTest::addColumn<QStringList>("start");
        QTest::addColumn<QString>("click");
        QTest::addColumn<QStringList>("after");
        // All the flags that combs rule out, switched on together, so that one click has to clear
        // each of them.
        const QStringList all {"textMultilineCheckBox+",   "tfPasswordCheckBox+",   "tfScrollsCheckBox+",
                               "tfSpellCheckingCheckBox+", "tfFileSelectCheckBox+", "tfRichTextCheckBox+"};
        // Combs divide the field into as many cells as the maximum length says, so the click also
        // switches the length on and enables its number.
        QTest::newRow("combs") << all << "tfCombsCheckBox+"
                               << QStringList {"tfMaxLenCheckBox+",      "tfMaxLenSpinBox?",
                                               "textMultilineCheckBox-", "tfPasswordCheckBox-",
                                               "tfScrollsCheckBox-",     "tfSpellCheckingCheckBox-",
                                               "tfFileSelectCheckBox-",  "tfRichTextCheckBox-"};
        // The reverse of the row above: without a maximum length there is nothing to divide, so
        // the combs go as well.
        QTest::newRow("max length off") << QStringList {"tfMaxLenCheckBox+", "tfCombsCheckBox+"} << "tfMaxLenCheckBox-"
                                        << QStringList {"tfCombsCheckBox-", "tfMaxLenSpinBox!"};
        QTest::newRow("scrolls") << QStringList {"tfScrollsCheckBox-", "tfCombsCheckBox+"} << "tfScrollsCheckBox+"
                                 << QStringList {"tfCombsCheckBox-"};
        QTest::newRow("rich text") << QStringList {"tfRichTextCheckBox-", "tfCombsCheckBox+", "tfPasswordCheckBox+",
                                                   "tfFileSelectCheckBox+"}
                                   << "tfRichTextCheckBox+"
                                   << QStringList {"tfCombsCheckBox-", "tfPasswordCheckBox-", "tfFileSelectCheckBox-"};
        QTest::newRow("spell checking") << QStringList {"tfSpellCheckingCheckBox-", "tfPasswordCheckBox+",
                                                        "tfCombsCheckBox+", "tfFileSelectCheckBox+"}
                                        << "tfSpellCheckingCheckBox+"
                                        << QStringList {"tfPasswordCheckBox-", "tfCombsCheckBox-",
                                                        "tfFileSelectCheckBox-"};
        // Password excludes only what is listed here; the rows above show the same pairs from the
        // other side where a box clears the password.
        QTest::newRow("password") << QStringList {"tfPasswordCheckBox-", "textMultilineCheckBox+",
                                                  "tfRichTextCheckBox+"}
                                  << "tfPasswordCheckBox+"
                                  << QStringList {"textMultilineCheckBox-", "tfRichTextCheckBox-"};
    }
    void textFlagReactions()
    {
        QFETCH(QStringList, start);
        QFETCH(QString, click);
        QFETCH(QStringList, after);
        Fixture *f = shared();
        show(*f, QStringLiteral("styled"));
        // The starting states are set without reactions.
        for (const QString &s : start)
            f->w<QCheckBox>(s.left(s.size() - 1).toLatin1().constData())->setChecked(s.endsWith(QLatin1Char('+')));
        // The only change made through a click, so whatever differs from the starting states comes
        // from this one reaction.
        edit(*f, {click});
        expect(*f, after);
        QVERIFY(f->apply()->isEnabled());
    }

    // Other reactions: names, captions, units, export names, the look.
    void otherReactions_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QStringList>("edits");
        QTest::addColumn<QStringList>("after");
        // Switching the name off clears its text. The caption in the next row behaves differently:
        // its text stays and is only disabled.
        QTest::newRow("alternate name off")
                << "push" << QStringList {"altUINameCheckBox+", "altUINameLineEdit=x", "altUINameCheckBox-"}
                << QStringList {"altUINameLineEdit=", "altUINameLineEdit!"};
        QTest::newRow("caption off") << "push" << QStringList {"captionNormalCheckBox-"}
                                     << QStringList {"captionNormalLineEdit=Go", "captionNormalLineEdit!"};
        // Once the option has a new name, the value lists would still offer the old one, so they
        // are locked until the change is applied or reverted.
        QTest::newRow("option name") << "agree" << QStringList {"optionNameLineEdit=Si"}
                                     << QStringList {"valueCbRbComboBox!", "defaultValueCbRbComboBox!",
                                                     "exportNameCheckBox?"};
        // Without an export name the on-state carries the meaning again, so the text Red moves
        // back into the option name.
        QTest::newRow("export name off") << "color"
                                         << QStringList {"exportNameCheckBox+", "exportNameLineEdit=Red",
                                                         "exportNameCheckBox-"}
                                         << QStringList {"optionNameLineEdit=Red",
                                                         "exportNameLineEdit=", "optionNameLineEdit?"};
        // The field starts without a look, index -1. Look 1 is picked on the way to look 0, so the
        // controls are seen to be disabled again and not just never enabled.
        QTest::newRow("check box simple look") << "agree" << QStringList {"uiStyleComboBox#1", "uiStyleComboBox#0"}
                                               << QStringList {"uiCheckShapeComboBox?", "fontSizeComboBox!",
                                                               "textHAlignComboBox!", "textMultilineCheckBox!"};
        QTest::newRow("combo box look") << "combo" << QStringList {"uiStyleComboBox#1"}
                                        << QStringList {"fontSizeComboBox?", "textHAlignComboBox!",
                                                        "textMultilineCheckBox!"};
    }
    void otherReactions()
    {
        QFETCH(QString, field);
        QFETCH(QStringList, edits);
        QFETCH(QStringList, after);
        Fixture *f = shared();
        show(*f, field);
        edit(*f, edits);
        expect(*f, after);
        QVERIFY(f->apply()->isEnabled());
    }

    // A unit change converts the four lengths and keeps the rectangle
    // unedited.
    void unitChange()
    {
        auto f = makeFixture(testForm());
        show(*f, QStringLiteral("name"));
        f->w<QComboBox>("leftUnitComboBox")->setCurrentIndex(1);
        const double width = f->w<QDoubleSpinBox>("widthDoubleSpinBox")->value();
        // The field is 120 pt wide: 120 * 2.54 / 72 is 4.2333, so index 1 is centimetres. The
        // tolerance allows for the rounding of the spin box.
        QVERIFY(qAbs(width - 120 * 2.54 / 72) < 1e-3);
        f->w<QComboBox>("topUnitComboBox")->setCurrentIndex(2);
        // Index 2 is millimetres, ten times the number of centimetres: 42.333.
        QVERIFY(qAbs(f->w<QDoubleSpinBox>("widthDoubleSpinBox")->value() - width * 10) < 1e-3);
        // Two different unit boxes were changed, yet all four show the last choice, since the
        // lengths share one unit.
        expect(*f, {"leftUnitComboBox#2", "heightUnitComboBox#2", "widthUnitComboBox#2"});
        // The numbers changed but not the rectangle. If this counted as an edit, Apply would write
        // a rectangle rounded by the conversion.
        QVERIFY(!f->panel->isRectEdited());
        QVERIFY(f->apply()->isEnabled());
    }

    // The text editors: the whole text into the line edit's property, the
    // first line shown; a password field keeps no text.
    void textEditor_data()
    {
        QTest::addColumn<bool>("password");
        QTest::addColumn<QString>("real");
        QTest::newRow("text") << false << "typed";
        QTest::newRow("password") << true << "";
    }
    void textEditor()
    {
        QFETCH(bool, password);
        QFETCH(QString, real);
        auto f = makeFixture(testForm());
        show(*f, QStringLiteral("styled"));
        // Set without a click, so the reaction that clears other flags stays out of this test.
        f->w<QCheckBox>("tfPasswordCheckBox")->setChecked(password);
        // Has to be prepared before the slot is called: the editor is modal, and the slot returns
        // only after it was closed.
        vyWhenOpen<VyMessageInputBox>(vyOpenTopLevel<VyMessageInputBox>, [password](VyMessageInputBox *p_box) {
            p_box->lineEdit()->setText(QStringLiteral("typed"));
            // The notice opens from within the OK click, so its answer is registered before that
            // click.
            if (password)
                vyAnswerMessageBox(QStringLiteral("For security reason the password is never stored in the PDF and "
                                                  "is therefore discarded."),
                                   VyMessageBox::Ok);
            p_box->onOkButtonClicked();
        });
        // Called by name through the meta-object, which works without access to the slot in C++.
        QMetaObject::invokeMethod(f->panel, "on_tfTextEditButton_clicked");
        QCOMPARE(f->w<QLineEdit>("tfTextLineEdit")->property("real-text").toString(), real);
        QCOMPARE(f->w<QLineEdit>("tfTextLineEdit")->text(), real);
        QVERIFY(f->apply()->isEnabled());
    }

    // Another field chosen with edits pending asks; Yes writes the old
    // field first, No drops the edits. The engine lock is free meanwhile.
    void pendingEdits_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("yes") << true;
        QTest::newRow("no") << false;
    }
    void pendingEdits()
    {
        QFETCH(bool, yes);
        auto f = makeFixture(testForm());
        show(*f, QStringLiteral("name"));
        edit(*f, {"ffRequiredCheckBox+"});
        bool lockFree = false;
        vyAnswerMessageBox(
                QStringLiteral("Do you want to apply the changes now?"), yes ? VyMessageBox::Yes : VyMessageBox::No,
                [&lockFree] {
                    // Another thread tries to take the engine lock while the question is open. If
                    // the panel held the lock, the thread could not finish and the wait would give
                    // up after five seconds with false.
                    std::unique_ptr<QThread> thread(QThread::create([] { VyPDFEngineLocker locker; }));
                    thread->start();
                    lockFree = thread->wait(5000);
                },
                true);
        // Read before show() replaces the record; the flag of this first field is checked at the
        // end.
        VYPDF_ANNOTDICT old = f->record->widget();
        // The question comes up in here, with the answer and the lock test registered above.
        show(*f, QStringLiteral("styled"));
        QCOMPARE(f->panel->loadedProperties(), f->record.get());
        QVERIFY(lockFree);
        int required = 0;
        {
            VyPDFEngineLocker locker;
            VyPDFField_GetCommonFlag(old, 1, &required);
        }
        QCOMPARE(bool(required), yes);
        // The only edit pending was the required flag, so Yes gives one report and No gives none.
        QCOMPARE(f->reports.size(), yes ? 1 : 0);
        QVERIFY(!f->apply()->isEnabled());
    }

    // Actions edited per trigger reach the widget's AA at Apply: a new key
    // stroke script, an unchecked trigger dropped; Cancel keeps everything.
    void actions_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::newRow("ok") << true;
        QTest::newRow("cancel") << false;
    }
    void actions()
    {
        QFETCH(bool, confirm);
        if (!havePeers())
            QSKIP("qpdf is missing");
        FormBuilder b;
        b.field("/FT /Tx /T (scripted) /DA (/Helv 12 Tf 0 g) /AA << /E << /S /JavaScript /JS (app.beep(0);) >> >>"
                + b.rect(0));
        auto f = makeFixture(b.build());
        show(*f, QStringLiteral("scripted"));
        expect(*f, {"ffActionsLineEdit=1 Trigger(s)", "ffActionsButton?"});
        // Works on the editor while it is open: clears key 0, checks key 12 and gives it a script.
        // The checks on the saved file show key 0 as /E and key 12 as /K.
        vyWhenOpen<VyPDFAcroFormFieldActionsEditWidget>(
                vyOpenWindowContent<VyPDFAcroFormFieldActionsEditWidget>,
                [confirm](VyPDFAcroFormFieldActionsEditWidget *p_editor) {
                    QListWidget *list = p_editor->triggerList();
                    for (int i = 0; i < list->count(); ++i) {
                        const int key = list->item(i)->data(VyPDFAcroFormFieldActionsEditWidget::KeyRole).toInt();
                        if (key == 0)
                            list->item(i)->setCheckState(Qt::Unchecked);
                        if (key == 12)
                            list->item(i)->setCheckState(Qt::Checked);
                    }
                    // The menu's entries carry the action type in their data, so the script entry
                    // is found without relying on its text or place.
                    for (QAction *a : p_editor->chainEditor()->newActionMenu()->actions())
                        if (a->data().toInt() == VYPDF_ACTION_JAVASCRIPT)
                            p_editor->chainEditor()->on_newActionButton_triggered(a);
                    // The cast holds because the entry triggered just before made the current
                    // action a script action.
                    static_cast<VyPDFJavaScriptAction *>(p_editor->chainEditor()->action())
                            ->setScript(QStringLiteral("event.rc = true;"));
                    if (confirm)
                        p_editor->onOKButtonClicked();
                    else
                        p_editor->onCancelButtonClicked();
                });
        QMetaObject::invokeMethod(f->panel, "on_ffActionsButton_clicked");
        QCOMPARE(f->panel->isActionsEdited(), confirm);
        // OK alone writes nothing yet; it marks the actions as edited, and Apply does the writing.
        QCOMPARE(f->apply()->isEnabled(), confirm);
        if (!confirm) {
            expect(*f, {"ffActionsLineEdit=1 Trigger(s)"});
            return;
        }
        // Still one: the trigger removed and the one added balance out. What tells them apart is
        // the saved file below.
        expect(*f, {"ffActionsLineEdit=1 Trigger(s)"});
        f->apply()->click();
        QCOMPARE(f->reports, QStringList {"2:32:4000"});
        const QJsonObject objects = qpdfObjects(save(*f));
        QJsonObject aa;
        for (auto it = objects.begin(); it != objects.end(); ++it) {
            const QJsonObject dict = it.value()[QStringLiteral("value")].toObject();
            // /AA, the action and its script may each be written directly or as a reference, so
            // each is resolved before it is read.
            if (dict[QStringLiteral("/T")].toString() == QLatin1String("u:scripted"))
                aa = qpdfResolved(objects, dict[QStringLiteral("/AA")]).toObject();
        }
        QVERIFY(!aa.contains(QStringLiteral("/E")));
        const QJsonObject k = qpdfResolved(objects, aa[QStringLiteral("/K")]).toObject();
        QCOMPARE(k[QStringLiteral("/S")].toString(), QStringLiteral("/JavaScript"));
        QVERIFY2(qpdfResolved(objects, k[QStringLiteral("/JS")]).toString().contains(QLatin1String("event.rc")),
                 qPrintable(QJsonDocument(k).toJson()));
    }

    // A field selected in the view (what the field's context menu
    // "Properties" reports) reaches this panel through the fields panel;
    // the fields panel's own "Properties" shows its current row.
    void fromFieldsPanel()
    {
        auto f = makeFixture(testForm());
        auto *host = dynamic_cast<VyPDFDocumentViewSidePanels *>(f->view->sidePanels());
        auto *fields = qobject_cast<VyPDFAcroFormFieldsSideMenu *>(host->tabContent(QStringLiteral("acroform")));
        QVERIFY(fields);
        // A selection report for the push button, shaped as the view would send it, so no mouse
        // click has to be placed on the page.
        VyReport report(VyReportSource(VyReportSource::DocumentView, -1), VyReport::Select, VyReport::FormFields,
                        {new VyFPDFVyAcroFormFieldReportEntity(widgetNamed(f->document(), QStringLiteral("push")), 0)});
        f->view->handleReport(&report);
        // The record belongs to the fields panel here. The fixture's own record stays null, as
        // show() is not used in this test.
        QCOMPARE(f->panel->loadedProperties(), fields->fieldProperties());
        expect(*f, {"fieldTypeLabel=[ Push button ]"});
        // The first field below the first top-level item is "name", the first one listed in
        // /Fields.
        fields->tree()->setCurrentItem(fields->tree()->topLevelItem(0)->child(0));
        QVERIFY(fields->propertiesAction()->isEnabled());
        fields->propertiesAction()->trigger();
        QCOMPARE(f->panel->loadedProperties(), fields->fieldProperties());
        expect(*f, {"fieldTypeLabel=[ Text field ]", "tfNameLineEdit=name"});
    }

    // A report that the shown widget was removed empties the panel
    // without a question.
    void removedWidget()
    {
        auto f = makeFixture(testForm());
        show(*f, QStringLiteral("name"));
        edit(*f, {"ffRequiredCheckBox+"});
        // The report below names the removed widget by this handle, so it is read from the record
        // before the panel lets go of it.
        VYPDF_ANNOTDICT widget = f->record->widget();
        {
            // The lock covers the removal only and is released before the report is handled.
            VyPDFEngineLocker locker;
            QVERIFY(VyPDFField_Remove(f->document(), 0, widget));
        }
        VyReport report(VyReportSource(VyReportSource::Interaction, -1), VyReport::Removed, VyReport::FormFields,
                        {new VyFPDFVyAcroFormFieldReportEntity(widget, 0)});
        f->view->handleReport(&report);
        // The pending edit of the required flag must not hold the panel back: there is no field
        // left to apply it to.
        QCOMPARE(f->panel->loadedProperties(), nullptr);
        QVERIFY(!f->apply()->isEnabled());
        QVERIFY(visibleBoxes(*f).isEmpty());
        // Leaving asks nothing (a box would block here) and touches nothing.
        f->view->showPropertiesInSideMenu(nullptr, false);
    }

private:
    // Gives an empty array when the file can not be opened.
    static QByteArray fileBytesOf(const QString &p_path)
    {
        QFile file(p_path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

// Supplies main() with the application object and runs the private slots as tests. The moc file
// has to be included below because the Q_OBJECT class is defined in this source file and not in a
// header.
QTEST_MAIN(TstVyFieldPropsPanel)
#include "tst_vyfieldpropspanel.moc"
