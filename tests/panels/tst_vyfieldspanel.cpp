// The form fields panel: the tree of the form, its fields and widgets,
// the selection both ways, deleting widgets and fields (reported after
// they went) and following widgets created or removed elsewhere.

#include "VyPDFAcroFormFieldsSideMenu.h"
#include "VyPDFDocumentViewSidePanels.h"

#include "VyTestPdfWriter.h"
#include "VyTestReportReceiver.h"
#include "VyViewTestUtil.h"

#include "VyPDFDocumentViewInteraction.h"
#include "VyReport.h"
#include "VySideMenu.h"
#include "VyToolbarScrollWidget.h"

#include <vypdf_field.h>

#include <QAction>
#include <QTreeWidget>

#include <memory>

namespace {

// "Form(name,agree(Yes))": the rows with their children.
QString describe(const QTreeWidgetItem *p_item)
{
    // The text nests by recursion. A row without children gives its bare text, so "multi" and
    // "multi(multi,multi)" tell a field shown as one row from a field with a row for each widget.
    QString text = p_item->text(0);
    if (p_item->childCount() > 0) {
        QStringList children;
        for (int i = 0; i < p_item->childCount(); ++i)
            children << describe(p_item->child(i));
        text += QLatin1Char('(') + children.join(QLatin1Char(',')) + QLatin1Char(')');
    }
    return text;
}

// Joins the top rows, each with its subtree, into one string, so a single comparison checks
// labels, order and nesting. A tree without rows gives an empty string, which is what the "no
// form" case expects.
QString describe(const QTreeWidget *p_tree)
{
    QStringList top;
    for (int i = 0; i < p_tree->topLevelItemCount(); ++i)
        top << describe(p_tree->topLevelItem(i));
    return top.join(QLatin1Char(','));
}

// The form of two pages: on page 1 the text field person.name, the check
// box agree and the first widget of the text field "multi"; on page 2 its
// second widget and the radio buttons "color" (on-states 0 and 1, export
// values Red and Blue in Opt). Without fieldsArray the AcroForm has no
// Fields (its widgets cannot be removed).
QByteArray formDocument(bool p_fieldsArray = true)
{
    VyTestPdfWriter pdf;
    const int page1 = pdf.addPage("/MediaBox [0 0 200 300]");
    const int page2 = pdf.addPage("/MediaBox [0 0 200 300]");
    // The object number is reserved first because the references run both ways: the widget names
    // its field in /Parent and the field lists the widget in /Kids. The field's own content is set
    // once its widget has a number.
    const int person = pdf.reserve();
    const int name = pdf.addAnnotation(page1, "/Subtype /Widget /Parent " + VyTestPdfWriter::ref(person)
                                                      + " /T (name) /FT /Tx /Rect [10 250 100 270]");
    // This parent carries only a partial name and its kid; type and rectangle sit on the widget.
    // The tree lists the field as "name", and the parent shows only in the tooltip's full name,
    // person.name.
    pdf.set(person, "<< /T (person) /Kids [" + VyTestPdfWriter::ref(name) + "] >>");
    // Field and widget are one dictionary here, with no /Parent or /Kids. The tree still shows two
    // rows for it, agree and its child Yes, named after the on-state in /AP.
    const int agree = pdf.addAnnotation(page1, "/Subtype /Widget /FT /Btn /T (agree) /V /Off /AS /Off "
                                               "/Rect [10 200 30 220] /AP << /N << /Yes << >> /Off << >> >> >>");
    const int multi = pdf.reserve();
    const int m1 = pdf.addAnnotation(page1, "/Subtype /Widget /Parent " + VyTestPdfWriter::ref(multi)
                                                    + " /Rect [10 150 100 170]");
    const int m2 = pdf.addAnnotation(page2, "/Subtype /Widget /Parent " + VyTestPdfWriter::ref(multi)
                                                    + " /Rect [10 150 100 170]");
    // Name and type stand on the field alone. Its two widgets have no /T, so their rows carry the
    // field's name, multi.
    pdf.set(multi,
            "<< /T (multi) /FT /Tx /Kids [" + VyTestPdfWriter::ref(m1) + ' ' + VyTestPdfWriter::ref(m2) + "] >>");
    const int color = pdf.reserve();
    QByteArray kids;
    for (int i = 0; i < 2; ++i) {
        const QByteArray state = QByteArray::number(i);
        // The loop index serves as both the on-state name and the offset: button 0 has the state
        // /0 and spans x 10 to 30, button 1 has /1 and spans 40 to 60.
        const int r = pdf.addAnnotation(page2, "/Subtype /Widget /Parent " + VyTestPdfWriter::ref(color)
                                                       + " /AS /Off /Rect [" + QByteArray::number(10 + 30 * i) + " 50 "
                                                       + QByteArray::number(30 + 30 * i) + " 70] /AP << /N << /" + state
                                                       + " << >> /Off << >> >> >>");
        kids += VyTestPdfWriter::ref(r) + ' ';
    }
    // /Opt matches /Kids by position, so the widget with state 0 is labelled "0 (Red)" and the one
    // with state 1 "1 (Blue)".
    pdf.set(color, "<< /T (color) /FT /Btn /Ff 49152 /V /Off /Opt [(Red) (Blue)] /Kids [" + kids + "] >>");
    // Leaving out the array changes only the AcroForm dictionary. The widgets stay on their pages,
    // and the panel still lists the same rows for them.
    const QByteArray fields = p_fieldsArray ? " /Fields [" + VyTestPdfWriter::ref(person) + ' '
                                                      + VyTestPdfWriter::ref(agree) + ' ' + VyTestPdfWriter::ref(multi)
                                                      + ' ' + VyTestPdfWriter::ref(color) + "]"
                                            : QByteArray();
    pdf.setCatalogEntries("/AcroForm << " + fields + " >>");
    return pdf.build();
}

} // namespace

// Each test writes its own document, opens a view with a panel on it, drives the panel through its
// tree, its actions or hand-made reports, and then compares the described tree, the logged reports
// and the state of the document.
class TstVyFieldsPanel : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    VyCommandManager m_root;
    VyTestReportReceivers m_receivers;
    // Numbers the written files (form1.pdf, form2.pdf and so on), so no test or data row
    // overwrites a document that an earlier one opened.
    int m_files = 0;

    // The order of the members matters: they are destroyed in reverse, so the panel goes before
    // the view whose raw pointer it was given.
    struct Fixture
    {
        std::unique_ptr<VyPDFDocumentView> view;
        std::unique_ptr<VyPDFAcroFormFieldsSideMenu> panel;
        QStringList reports; // "type:entities" reaching the comments panel's place
        QTreeWidget *tree() const { return panel->tree(); }
        // Counts below the "Form" row. With formDocument() the rows are 0 name, 1 agree, 2 multi
        // and 3 color. The tree must have a top row, as the result of topLevelItem(0) is used
        // unchecked.
        QTreeWidgetItem *field(int p_row) const { return tree()->topLevelItem(0)->child(p_row); }
    };

    QString write(const QByteArray &p_bytes)
    {
        const QString path = m_dir.filePath(QStringLiteral("form%1.pdf").arg(++m_files));
        VyTestPdfWriter::writeFile(path, p_bytes);
        return path;
    }

    // With p_show false the panel is created but never shown, which leaves it unbuilt for
    // selectionBuilds().
    Fixture makePanel(const QString &p_path, bool p_show = true)
    {
        Fixture f;
        f.view.reset(vyViewMakeView(p_path, &m_root, QSize(600, 500)));
        Fixture *fixture = &f;
        f.view->setReportReceiver(
                VyPDFDocumentView::ReportReceiver::CommentsPanel, m_receivers.receiver([fixture](VyReport *p_report) {
                    // Reports about anything but form fields are left out of the log, so an empty
                    // log says only that no form field report arrived.
                    if (p_report->testFlag(VyReport::FormFields))
                        fixture->reports
                                << QStringLiteral("%1:%2").arg(p_report->type()).arg(p_report->entities().size());
                }));
        f.panel = std::make_unique<VyPDFAcroFormFieldsSideMenu>(nullptr, f.view.get());
        if (p_show) {
            f.panel->resize(250, 400);
            f.panel->show();
            // A warning has to do here: QVERIFY returns without a value on failure and so cannot
            // be used in a function that returns a Fixture.
            if (!QTest::qWaitForWindowExposed(f.panel.get()))
                qWarning("panel not shown");
        }
        return f;
    }

    static int widgetCount(VyPDFDocumentView *p_view)
    {
        VyPDFEngineLocker locker;
        // Passing no buffer and a length of 0 asks for the number alone. The engine lock is held
        // for the call.
        return VyPDFField_GetAllWidgets(p_view->pdfDocument()->handle(), nullptr, 0);
    }

private slots:
    void initTestCase()
    {
        // Qt Test runs this slot once before the others and skips the tests if a check in it
        // fails, so no test works without the directory or with the two installs undone.
        QVERIFY(m_dir.isValid());
        QVERIFY(vyStartViewTest());
        VyPDFDocumentViewInteraction::install();
        VyPDFDocumentViewSidePanels::install();
    }

    // Runs after every test function and every data row, when the local Fixture that the receivers
    // write to is already gone.
    void cleanup() { m_receivers.clear(); }

    void tree_data()
    {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<QString>("tree");
        // Three stages: a document without an AcroForm gives no row at all, an empty /Fields gives
        // the bare "Form" row, and the full form gives the whole tree.
        VyTestPdfWriter none;
        none.addPage("/MediaBox [0 0 200 300]");
        QTest::newRow("no form") << none.build() << "";
        VyTestPdfWriter empty;
        empty.addPage("/MediaBox [0 0 200 300]");
        empty.setCatalogEntries("/AcroForm << /Fields [] >>");
        QTest::newRow("form without fields") << empty.build() << "Form";
        QTest::newRow("fields") << formDocument() << "Form(name,agree(Yes),multi(multi,multi),color(0 (Red),1 (Blue)))";
    }
    void tree()
    {
        QFETCH(QByteArray, document);
        QFETCH(QString, tree);
        Fixture f = makePanel(write(document));
        QCOMPARE(describe(f.tree()), tree);
        // The first two data rows have no field, and field(0) would go through a null top item in
        // the "no form" case, so both counts are checked first.
        if (f.tree()->topLevelItemCount() > 0 && f.tree()->topLevelItem(0)->childCount() > 0)
            QCOMPARE(f.field(0)->toolTip(0), QStringLiteral("Full name: person.name"));
    }

    // Deleting the radio field removes both widgets and tells the view
    // after they went; a field whose widgets cannot be removed keeps its
    // rows and nothing is told.
    void deleteField_data()
    {
        QTest::addColumn<bool>("removable");
        QTest::newRow("removed") << true;
        QTest::newRow("refused") << false;
    }
    void deleteField()
    {
        QFETCH(bool, removable);
        Fixture f = makePanel(write(formDocument(removable)));
        const int before = widgetCount(f.view.get());
        f.tree()->setCurrentItem(f.field(3));
        // Making the row current is itself reported. Without clearing the log here, its first
        // entry would be that selection and not the deletion.
        f.reports.clear();
        // Delete is offered in both cases; whether the widgets can go shows only when the action
        // runs.
        QVERIFY(f.panel->deleteAction()->isEnabled());
        f.panel->onActionDeleteTriggered();
        if (removable) {
            QCOMPARE(describe(f.tree()), QStringLiteral("Form(name,agree(Yes),multi(multi,multi))"));
            QCOMPARE(widgetCount(f.view.get()), before - 2);
            // One report names both radio widgets, rather than one report for each. value(0) gives
            // an empty string if the log is empty, so a missing report fails the comparison
            // instead of reading out of range.
            QCOMPARE(f.reports.value(0), QStringLiteral("4:2"));
            QVERIFY(f.view->document()->isModified());
        } else {
            QCOMPARE(describe(f.tree()), QStringLiteral("Form(name,agree(Yes),multi(multi,multi),color(0 (Red),1 "
                                                        "(Blue)))"));
            QVERIFY(f.reports.isEmpty());
            QVERIFY(!f.view->document()->isModified());
        }
    }

    // The tree built again (pages changed, a check box regrouped by its
    // properties) keeps the current row and the open properties tab on it.
    void rebuildKeepsPropertiesOpen()
    {
        Fixture f = makePanel(write(formDocument()));
        QTreeWidgetItem *yes = f.field(1)->child(0);
        // The widget handle is kept because the rebuild replaces the rows: after the report below,
        // the item pointer must not be used, and the current row is recognised by its widget.
        const VYPDF_ANNOTDICT widget = VyPDFAcroFormFieldsSideMenu::widgetOf(yes);
        f.tree()->setCurrentItem(yes);
        f.panel->onActionEditTriggered();
        VySideMenuTabButton *props = f.view->rightSideMenu()->tab(QStringLiteral("props"))->tabButton();
        QVERIFY(props->isChecked());
        VyReport pages(VyReportSource(VyReportSource::SidePanel, 6), VyReport::PagesChanged, VyReport::PageList);
        f.panel->receiveReport(&pages);
        QVERIFY(f.tree()->currentItem());
        QCOMPARE(VyPDFAcroFormFieldsSideMenu::widgetOf(f.tree()->currentItem()), widget);
        // The agree row and its child Yes both stand for the same widget, so the handle alone
        // would not tell them apart. A parent other than the "Form" row proves that the child is
        // current again.
        QVERIFY(f.tree()->currentItem()->parent() != f.tree()->topLevelItem(0));
        QVERIFY(props->isChecked());
        QCOMPARE(f.panel->fieldProperties()->widget(), widget);
    }

    // Deleting one widget of a text field with two leaves the field row on
    // the other widget.
    void deleteOneWidget()
    {
        Fixture f = makePanel(write(formDocument()));
        QTreeWidgetItem *multi = f.field(2);
        // Taken before the deletion, as the remaining widget loses its child row and is then
        // represented by the field row itself.
        const VYPDF_ANNOTDICT second = VyPDFAcroFormFieldsSideMenu::widgetOf(multi->child(1));
        f.tree()->setCurrentItem(multi->child(0));
        f.panel->onActionDeleteTriggered();
        QCOMPARE(describe(f.tree()), QStringLiteral("Form(name,agree(Yes),multi,color(0 (Red),1 (Blue)))"));
        QCOMPARE(VyPDFAcroFormFieldsSideMenu::widgetOf(f.field(2)), second);
        // Page indexes count from 0, so 1 is the second page, where the second widget lies.
        QCOMPARE(VyPDFAcroFormFieldsSideMenu::pageOf(f.field(2)), 1);
    }

    // A row made current is told once; a selection from elsewhere moves the
    // current row without a report back; the form row is told without
    // entity and hands over the whole form.
    void selectionBothWays()
    {
        Fixture f = makePanel(write(formDocument()));
        f.tree()->setCurrentItem(f.field(1)->child(0));
        QCOMPARE(f.reports, QStringList {"3:1"});
        // Both rows of the check box hand over the same widget. They differ in the grouped flag,
        // which is false for the child Yes and true for the field row agree.
        QCOMPARE(f.panel->fieldProperties()->widget(), VyPDFAcroFormFieldsSideMenu::widgetOf(f.field(1)));
        QVERIFY(!f.panel->fieldProperties()->isGroupedCheckWidget());
        f.tree()->setCurrentItem(f.field(1));
        QVERIFY(f.panel->fieldProperties()->isGroupedCheckWidget());

        f.reports.clear();
        QTreeWidgetItem *red = f.field(3)->child(0);
        VyReport selected(VyReportSource(VyReportSource::Interaction, -1), VyReport::Select, VyReport::FormFields,
                          {new VyFPDFVyAcroFormFieldReportEntity(VyPDFAcroFormFieldsSideMenu::widgetOf(red), 1)});
        // The report goes straight to the panel and not through the view, so anything in the log
        // afterwards could only have come from the panel.
        f.panel->receiveReport(&selected);
        QCOMPARE(f.tree()->currentItem(), red);
        QVERIFY(f.reports.isEmpty());

        f.tree()->setCurrentItem(f.tree()->topLevelItem(0));
        QCOMPARE(f.reports, QStringList {"3:0"});
        QVERIFY(f.panel->fieldProperties()->isFieldNode());
        QVERIFY(!f.panel->deleteAction()->isEnabled());
    }

    // A selection report before the first show builds the tree and selects.
    void selectionBuilds()
    {
        const QString path = write(formDocument());
        Fixture f = makePanel(path, false);
        QVERIFY(!f.panel->isBuilt());
        // Eight slots are more than the three widgets on page 1. The first one is the widget added
        // first, name, which is why field(0) is expected to become current.
        VYPDF_ANNOTDICT widgets[8] = {};
        {
            VyPDFEngineLocker locker;
            VyPDFPage_GetWidgets(f.view->pdfDocument()->handle(), 0, widgets, 8);
        }
        VyReport selected(VyReportSource(VyReportSource::Interaction, -1), VyReport::Select, VyReport::FormFields,
                          {new VyFPDFVyAcroFormFieldReportEntity(widgets[0], 0)});
        f.panel->receiveReport(&selected);
        QVERIFY(f.panel->isBuilt());
        QCOMPARE(f.tree()->currentItem(), f.field(0));
    }

    // Widgets removed or created elsewhere drop or add their rows.
    void followsWidgets()
    {
        Fixture f = makePanel(write(formDocument()));
        // Only reports are sent in this test and the widget itself stays in the document, so the
        // same handle can be announced as removed and then as added. It is read first because its
        // row goes away.
        const VYPDF_ANNOTDICT m1 = VyPDFAcroFormFieldsSideMenu::widgetOf(f.field(2)->child(0));
        VyReport removed(VyReportSource(VyReportSource::Interaction, -1), VyReport::Removed, VyReport::FormFields,
                         {new VyFPDFVyAcroFormFieldReportEntity(m1, 0)});
        f.panel->receiveReport(&removed);
        QCOMPARE(describe(f.tree()), QStringLiteral("Form(name,agree(Yes),multi,color(0 (Red),1 (Blue)))"));
        VyReport added(VyReportSource(VyReportSource::Tool, 30), VyReport::Added, VyReport::FormFields,
                       {new VyFPDFVyAcroFormFieldReportEntity(m1, 0)});
        f.panel->receiveReport(&added);
        QCOMPARE(describe(f.tree()), QStringLiteral("Form(name,agree(Yes),multi(multi,multi),color(0 (Red),1 "
                                                    "(Blue)))"));
        // Fold all keeps the fields listed.
        f.panel->onActionFoldAllTriggered();
        // Folding closes the field rows but leaves the "Form" row open; otherwise the fields
        // themselves would be hidden.
        QVERIFY(f.tree()->topLevelItem(0)->isExpanded());
        QVERIFY(!f.field(2)->isExpanded());
    }

    // Next and Previous walk the shown rows.
    void stepping()
    {
        Fixture f = makePanel(write(formDocument()));
        f.tree()->setCurrentItem(f.field(0));
        f.panel->onActionPrevTriggered();
        QCOMPARE(f.tree()->currentItem(), f.tree()->topLevelItem(0));
        f.tree()->setCurrentItem(f.field(3)->child(1));
        // The second radio button is the last row of the tree, so there is nothing to step to.
        QVERIFY(!f.panel->nextAction()->isEnabled());
        f.panel->onActionPrevTriggered();
        QCOMPARE(f.tree()->currentItem(), f.field(3)->child(0));
        f.panel->onActionPrevTriggered();
        QCOMPARE(f.tree()->currentItem(), f.field(3));
        f.panel->onActionPrevTriggered();
        // The walk goes in display order through all levels: from Blue to Red, up to color, then
        // into the last widget of multi, not to the multi row itself.
        QCOMPARE(f.tree()->currentItem(), f.field(2)->child(1));
    }
};

// Supplies main(), which runs the private slots. The moc output is included below the class
// because a Q_OBJECT class defined in a source file needs its generated code in the same unit.
QTEST_MAIN(TstVyFieldsPanel)
#include "tst_vyfieldspanel.moc"
