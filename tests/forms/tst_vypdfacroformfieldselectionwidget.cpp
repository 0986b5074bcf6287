// The field selection widget over a small form: the tree, three-state
// checks, the by-reference boxes, the modes, showing a selection and the
// modal dialog's answers.

#include "VyFieldChooserTestUtil.h"
#include "VyPDFFieldSelection.h"

#include "VyCustomTitlebarWindow.h"
#include "VyPDFDocument.h"
#include "VyPDFLibrary.h"
#include "VyTestPdfWriter.h"

#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

#include <functional>

namespace {

// Checks a tree in which the user picks form fields, and the selection record it yields. A form
// with three fields is written to a temporary file and opened once; the tests build choosers over
// it, change check states or click mode buttons, and compare the resulting selection. Leaves of
// the tree carry widget handles, which is how a selection is matched with tree items. The modal
// test sets its answer up before the dialog opens, since the call returns after the dialog has
// closed.
VYPDF_ANNOTDICT widgetOf(QTreeWidgetItem *item)
{
    // The handle is stored in the item as a plain integer, so it is valid just while the document
    // that owns the widget is open.
    return reinterpret_cast<VYPDF_ANNOTDICT>(quintptr(item->data(0, Qt::UserRole + 1).toULongLong()));
}

} // namespace

class TstVyPDFAcroFormFieldSelectionWidget : public QObject
{
    Q_OBJECT

private:
    // Holds form.pdf until the tests are done. Being declared before m_document, it is destroyed
    // after it, so the file is not removed while the document is open.
    QTemporaryDir m_dir;
    QScopedPointer<VyPDFDocument> m_document;

    FPDF_DOCUMENT doc() const { return m_document->handle(); }

    // The widget has no parent, so the caller owns it; the tests put it in a scoped pointer.
    VyPDFAcroFormFieldSelectionWidget *make(bool embedded = false)
    {
        return new VyPDFAcroFormFieldSelectionWidget(nullptr, doc(), m_document->pageCount(), QString(), QString(),
                                                     QString(), true, true, embedded, QString());
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        VyPDFLibrary::instance()->initialize();
        // A text field "person.<b>name</b>" with one widget, a check box
        // "agree" with two widgets (on-states A and B) and a text field
        // "city" with two widgets.
        VyTestPdfWriter pdf;
        const int page = pdf.addPage("/MediaBox [0 0 400 400]");
        // One small drawing serves as the appearance of both the on-states and the off-states, as
        // the tests never look at how the boxes are painted.
        const int on = pdf.addStream("0 g 0 0 10 10 re f", "/Type /XObject /Subtype /Form /BBox [0 0 10 10]");
        // Children name their parent and parents list their children, so the parents get their
        // numbers first and their content further down.
        const int person = pdf.reserve(), agree = pdf.reserve(), city = pdf.reserve();
        // The name holds markup on purpose, to show that text from a file is not taken as rich
        // text.
        const int name = pdf.addAnnotation(page, "/Subtype /Widget /FT /Tx /T (<b>name</b>) /Parent "
                                                         + VyTestPdfWriter::ref(person) + " /Rect [10 10 100 30]");
        // A template: %1 stands for the on-state name, which becomes the widget's text in the
        // tree.
        const QByteArray ap = " /AP << /N << /%1 " + VyTestPdfWriter::ref(on) + " /Off " + VyTestPdfWriter::ref(on)
                              + " >> >> /AS /Off";
        // No /FT and no /T here: the widget takes both from its parent. The template is copied
        // first because replace() changes the array it is called on.
        const int a = pdf.addAnnotation(page, "/Subtype /Widget /Parent " + VyTestPdfWriter::ref(agree)
                                                      + " /Rect [10 50 20 60]" + QByteArray(ap).replace("%1", "A"));
        const int b = pdf.addAnnotation(page, "/Subtype /Widget /Parent " + VyTestPdfWriter::ref(agree)
                                                      + " /Rect [30 50 40 60]" + QByteArray(ap).replace("%1", "B"));
        const int c1 = pdf.addAnnotation(page, "/Subtype /Widget /Parent " + VyTestPdfWriter::ref(city)
                                                       + " /Rect [10 100 100 120]");
        const int c2 = pdf.addAnnotation(page, "/Subtype /Widget /Parent " + VyTestPdfWriter::ref(city)
                                                       + " /Rect [10 130 100 150]");
        // Has no field type of its own, as it just groups; the type stands in the child.
        pdf.set(person, "<< /T (person) /Kids [" + VyTestPdfWriter::ref(name) + "] >>");
        pdf.set(agree, "<< /FT /Btn /T (agree) /V /Off /Kids [" + VyTestPdfWriter::ref(a) + ' '
                               + VyTestPdfWriter::ref(b) + "] >>");
        pdf.set(city,
                "<< /FT /Tx /T (city) /Kids [" + VyTestPdfWriter::ref(c1) + ' ' + VyTestPdfWriter::ref(c2) + "] >>");
        pdf.setCatalogEntries("/AcroForm << /Fields [" + VyTestPdfWriter::ref(person) + ' '
                              + VyTestPdfWriter::ref(agree) + ' ' + VyTestPdfWriter::ref(city) + "] >>");
        const QString path = m_dir.filePath(QStringLiteral("form.pdf"));
        QVERIFY(pdf.write(path));
        // Opened from the path, after the library was initialized and the file written.
        m_document.reset(new VyPDFDocument(path, QString(), nullptr));
        QVERIFY(doc());
    }

    void cleanupTestCase()
    {
        // The document goes first, as its engine handle must be closed while the library is still
        // up.
        m_document.reset();
        VyPDFLibrary::instance()->shutdown();
    }

    void treeOfFieldsAndWidgets()
    {
        QScopedPointer<VyPDFAcroFormFieldSelectionWidget> chooser(make());
        QTreeWidget *tree = chooser->tree();
        QCOMPARE(tree->topLevelItemCount(), 1);
        // A single root item stands above the three top-level fields person, agree and city.
        QTreeWidgetItem *root = tree->topLevelItem(0);
        QCOMPARE(root->text(0), QStringLiteral("Form"));
        QCOMPARE(root->childCount(), 3);
        // Names from the file are plain text; the tooltip shows the tags.
        QTreeWidgetItem *name = itemNamed(tree, QStringLiteral("<b>name</b>"));
        QVERIFY(name);
        // A field with one widget is itself the leaf and carries the handle; fields with two
        // widgets get a child for each.
        QCOMPARE(name->childCount(), 0);
        // Tooltips can render rich text, so the angle brackets must arrive escaped to be shown as
        // typed.
        QVERIFY(name->toolTip(0).contains(QStringLiteral("person.&lt;b&gt;name&lt;/b&gt;")));
        QTreeWidgetItem *agree = itemNamed(tree, QStringLiteral("agree"));
        QVERIFY(agree);
        QCOMPARE(agree->childCount(), 2);
        // The children of a check box are named after their on-states.
        QCOMPARE(agree->child(0)->text(0), QStringLiteral("A"));
        QCOMPARE(agree->child(1)->text(0), QStringLiteral("B"));
        QCOMPARE(itemNamed(tree, QStringLiteral("city"))->childCount(), 2);
        // The chooser starts in the mode for all fields, where the list plays no part; clicking
        // one of the two list modes enables it.
        QVERIFY(!tree->isEnabled());
        QVERIFY(!tree->isColumnHidden(1));
        QVERIFY(chooser->byReferenceBox(root)->isChecked());
    }

    void checksPropagate()
    {
        QScopedPointer<VyPDFAcroFormFieldSelectionWidget> chooser(make());
        // Created before the first change, so that it counts from zero.
        QSignalSpy changed(chooser.data(), &VyPDFAcroFormFieldSelectionWidget::sChanged);
        QTreeWidget *tree = chooser->tree();
        QTreeWidgetItem *root = tree->topLevelItem(0);
        QTreeWidgetItem *agree = itemNamed(tree, QStringLiteral("agree"));
        agree->setCheckState(0, Qt::Checked);
        QCOMPARE(agree->child(0)->checkState(0), Qt::Checked);
        QCOMPARE(agree->child(1)->checkState(0), Qt::Checked);
        // One of three fields is checked, so the root can be neither checked nor unchecked.
        QCOMPARE(root->checkState(0), Qt::PartiallyChecked);
        agree->child(1)->setCheckState(0, Qt::Unchecked);
        QCOMPARE(agree->checkState(0), Qt::PartiallyChecked);
        QCOMPARE(root->checkState(0), Qt::PartiallyChecked);
        // Two changes by hand give two signals, although each of them also altered the states of
        // parents or children.
        QCOMPARE(changed.count(), 2);
        // The selection has the checked widget, never the field item.
        chooser->selectedButton()->click();
        const VyPDFFieldSelection selection = chooser->selection();
        QVERIFY(selection.useFieldList());
        QVERIFY(!selection.exclude());
        QCOMPARE(selection.count(), 1);
        QCOMPARE(selection.fieldAt(0), widgetOf(agree->child(0)));
        // Kind 0 stands for a widget taken by reference, kind 1 for one addressed by name.
        QCOMPARE(selection.kindAt(0), char(0));
    }

    void rootBoxOffAddressesAllByName()
    {
        QScopedPointer<VyPDFAcroFormFieldSelectionWidget> chooser(make());
        chooser->allButSelectedButton()->click();
        QVERIFY(chooser->tree()->isEnabled());
        QTreeWidgetItem *root = chooser->tree()->topLevelItem(0);
        // The check spreads from the root down to the leaves, so one call selects the whole form.
        root->setCheckState(0, Qt::Checked);
        // The box starts out checked, so one click switches it off, and the change reaches the
        // leaves below.
        chooser->byReferenceBox(root)->click();
        const VyPDFFieldSelection selection = chooser->selection();
        QVERIFY(selection.exclude());
        // The single-widget text field and the four widgets of the others.
        QCOMPARE(selection.count(), 5);
        // One leaf for person, two for agree and two for city make the five entries, and each of
        // them must have followed the root's box.
        for (int i = 0; i < selection.count(); ++i)
            QCOMPARE(selection.kindAt(i), char(1));
        chooser->allButton()->click();
        QVERIFY(!chooser->tree()->isEnabled());
        // The checks in the tree are still set, but in this mode the selection no longer uses the
        // list.
        QVERIFY(!chooser->selection().useFieldList());
    }

    void setSelectionShowsTheLeaves()
    {
        QScopedPointer<VyPDFAcroFormFieldSelectionWidget> chooser(make(true));
        // Watches for signals caused by setSelection() itself.
        QSignalSpy changed(chooser.data(), &VyPDFAcroFormFieldSelectionWidget::sChanged);
        QTreeWidget *tree = chooser->tree();
        QTreeWidgetItem *name = itemNamed(tree, QStringLiteral("<b>name</b>"));
        QTreeWidgetItem *city = itemNamed(tree, QStringLiteral("city"));
        VyPDFFieldSelection wanted;
        wanted.setUseFieldList(true);
        wanted.setExclude(true);
        // Kind 1 means by name, which the tree shows as a by-reference box that is off.
        wanted.add(widgetOf(name), 1);
        // Just the second of the two city widgets, so the field above it ends up partially
        // checked.
        wanted.add(widgetOf(city->child(1)), 0);
        VyPDFFieldSelection shown = wanted;
        // Not a leaf of the tree: dropped.
        shown.add(reinterpret_cast<VYPDF_ANNOTDICT>(quintptr(0x10)), 0);
        chooser->setSelection(shown);
        // Showing a selection from code is not a change by the user, so no signal goes out.
        QCOMPARE(changed.count(), 0);
        QVERIFY(chooser->allButSelectedButton()->isChecked());
        QCOMPARE(city->checkState(0), Qt::PartiallyChecked);
        QVERIFY(!chooser->byReferenceBox(name)->isChecked());
        // What comes back equals the selection without the foreign handle, with mode, fields and
        // kinds intact.
        QVERIFY(chooser->selection() == wanted);
        // Embedded: no buttons and no minimum size.
        QVERIFY(!chooser->okButton());
        QCOMPARE(chooser->minimumSize(), QSize(0, 0));
    }

    void dialogAnswers_data()
    {
        QTest::addColumn<int>("how"); // 0 OK, 1 Cancel, 2 Escape, 3 title bar
        QTest::addColumn<bool>("cancelled");
        QTest::newRow("OK") << 0 << false;
        QTest::newRow("Cancel") << 1 << true;
        QTest::newRow("Escape") << 2 << true;
        QTest::newRow("title bar") << 3 << true;
    }

    void dialogAnswers()
    {
        QFETCH(int, how);
        QFETCH(bool, cancelled);
        // Set up before selectFields(), which waits for the dialog. The row number is captured by
        // value, as the lambda runs from inside that wait.
        onNextChooser([how](VyPDFAcroFormFieldSelectionWidget *chooser) {
            chooser->selectedButton()->click();
            // Done for the cancelling rows as well, so an empty result there shows that edits were
            // discarded, not that none were made.
            itemNamed(chooser->tree(), QStringLiteral("city"))->setCheckState(0, Qt::Checked);
            VyCustomTitlebarWindow *window = hostTitlebarWindow(chooser);
            switch (how) {
            case 0:
                chooser->okButton()->click();
                break;
            case 1:
                chooser->cancelButton()->click();
                break;
            case 2:
                // The window is made the active one first, then gets the key directly.
                QApplication::setActiveWindow(window);
                QTest::keyClick(window, Qt::Key_Escape);
                break;
            default:
                // Called by name through the meta-object, so the slot can be reached whatever its
                // access level.
                QMetaObject::invokeMethod(window->titlebar(), "on_closeButton_clicked");
            }
        });
        const VyPDFAcroFormFieldSelectionWidget::Result result = VyPDFAcroFormFieldSelectionWidget::selectFields(
                nullptr, QStringLiteral("Select fields to reset"), doc(), m_document->pageCount(),
                QStringLiteral("Reset all fields"), QStringLiteral("Reset selected fields"),
                QStringLiteral("Reset all but selected fields"), false, false,
                QStringLiteral("Warning: Data may get lost when resetting form fields to their default value."));
        QCOMPARE(result.cancelled, cancelled);
        // city has two widgets, so OK gives two entries; the other three ways out give an empty
        // selection.
        QCOMPARE(result.selection.count(), cancelled ? 0 : 2);
        QCOMPARE(result.selection.useFieldList(), !cancelled);
        // The by-reference column is hidden: the fields go by reference.
        if (!cancelled)
            QCOMPARE(result.selection.kindAt(1), char(0));
    }

    void selectionRecord()
    {
        VyPDFFieldSelection a, b;
        // The records differ in this flag alone, and with the field list unused it has no effect,
        // so they still compare equal.
        b.setExclude(true);
        QVERIFY(a == b);
        // A made-up handle, used here as a key to compare; it does not point to a real widget.
        const auto w = reinterpret_cast<VYPDF_ANNOTDICT>(quintptr(0x20));
        a.setUseFieldList(true);
        b.setUseFieldList(true);
        b.setExclude(false);
        QVERIFY(a.add(w, 1));
        // A widget can be in the list once. The second add() is refused and does not replace the
        // kind, which stays 1.
        QVERIFY(!a.add(w, 0));
        QCOMPARE(a.count(), 1);
        QCOMPARE(a.kindOf(w), char(1));
        QVERIFY(b.add(w, 0));
        // Both now list the same widget with the same flags; the kinds 1 and 0 make the
        // difference.
        QVERIFY(a != b);
    }
};

// Needs the full application object, since the tests create widgets.
QTEST_MAIN(TstVyPDFAcroFormFieldSelectionWidget)
#include "tst_vypdfacroformfieldselectionwidget.moc"
