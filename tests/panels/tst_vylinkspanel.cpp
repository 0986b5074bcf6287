// The links panel: links grouped by page, following the view's reports row
// by row, the selection both ways, stepping over groups, activation and
// deletion.

#include "VyPDFDocumentViewSidePanels.h"
#include "VyPDFLinksSideMenu.h"

#include "VyTestPdfWriter.h"
#include "VyTestReportReceiver.h"
#include "VyViewTestUtil.h"

#include "VyPDFAnnotationHelper.h"
#include "VyPDFDocumentViewInteraction.h"
#include "VyReport.h"
#include "VyToolbarScrollWidget.h"

#include <fpdf_annot.h>
#include <vypdf_annot.h>

#include <QAction>
#include <QDesktopServices>
#include <QTreeWidget>

#include <memory>

namespace {

// "Page 1(Link [Named dest.]),Page 3(...)": groups with their rows.
QString describe(const QTreeWidget *p_tree)
{
    QStringList groups;
    for (int i = 0; i < p_tree->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *group = p_tree->topLevelItem(i);
        QStringList rows;
        for (int j = 0; j < group->childCount(); ++j)
            rows << group->child(j)->text(0);
        groups << group->text(0) + QLatin1Char('(') + rows.join(QLatin1Char(',')) + QLatin1Char(')');
    }
    return groups.join(QLatin1Char(','));
}

int annotationCount(VyPDFDocumentView *p_view, int p_page)
{
    VyPDFEngineLocker locker;
    return VyPDFPage_GetAnnotDictCount(p_view->pdfDocument()->handle(), p_page);
}

} // namespace

class TstVyLinksPanel : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    VyCommandManager m_root;
    VyViewTestActionRecording m_actions;
    VyViewTestUrlRecorder &m_urls = m_actions.urls;
    VyViewTestSecurityPrompts &m_prompts = m_actions.prompts;
    VyTestReportReceivers m_receivers;
    QString m_path;

    struct Fixture
    {
        std::unique_ptr<VyPDFDocumentView> view;
        std::unique_ptr<VyPDFLinksSideMenu> panel;
        QStringList reports; // "type:entities" of the reports others receive
        QTreeWidget *tree() const { return panel->tree(); }
        QTreeWidgetItem *row(int p_group, int p_row) const { return tree()->topLevelItem(p_group)->child(p_row); }
    };

    // Page 1: a named destination and a note; page 3: an explicit
    // destination and an address; page 4: a link without target.
    QString writeDocument()
    {
        VyTestPdfWriter pdf;
        for (int i = 0; i < 4; ++i)
            pdf.addPage("/MediaBox [0 0 200 300]");
        pdf.addAnnotation(3, "/Subtype /Link /Rect [10 10 60 30] /Dest (end)");
        pdf.addAnnotation(3, "/Subtype /Text /Rect [10 50 30 70] /Contents (note)");
        pdf.addAnnotation(5, "/Subtype /Link /Rect [10 200 60 220] /Dest [%P0% /Fit]");
        pdf.addAnnotation(5, "/Subtype /Link /Rect [10 10 60 30] /A << /S /URI /URI (https://example.org/l) >>");
        pdf.addAnnotation(6, "/Subtype /Link /Rect [10 10 60 30]");
        const int names = pdf.add("<< /Names [(end) [%P3% /Fit]] >>");
        pdf.setCatalogEntries("/Names << /Dests " + VyTestPdfWriter::ref(names) + " >>");
        const QString path = m_dir.filePath(QStringLiteral("links.pdf"));
        VyTestPdfWriter::writeFile(path, pdf.build());
        return path;
    }

    // A view and a links panel of it, shown and loaded; the reports that
    // reach the comments panel's place are logged.
    Fixture makePanel()
    {
        Fixture f;
        f.view.reset(vyViewMakeView(m_path, &m_root, QSize(600, 500)));
        Fixture *fixture = &f;
        f.view->setReportReceiver(
                VyPDFDocumentView::ReportReceiver::CommentsPanel, m_receivers.receiver([fixture](VyReport *p_report) {
                    fixture->reports << QStringLiteral("%1:%2").arg(p_report->type()).arg(p_report->entities().size());
                }));
        f.panel = std::make_unique<VyPDFLinksSideMenu>(nullptr, f.view.get());
        f.panel->resize(250, 400);
        f.panel->show();
        if (!QTest::qWaitForWindowExposed(f.panel.get()))
            qWarning("panel not shown");
        return f;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(vyStartViewTest());
        VyPDFDocumentViewInteraction::install();
        VyPDFDocumentViewSidePanels::install();
        m_actions.install();
        m_path = writeDocument();
    }

    void cleanupTestCase() { m_actions.uninstall(); }

    void init() { m_actions.clear(); }

    void cleanup() { m_receivers.clear(); }

    // Groups in page order, links by their target; a created link gets its
    // page's group, in page order, and is appended to an existing one.
    void listsAndFollowsCreation()
    {
        Fixture f = makePanel();
        QVERIFY(f.panel->isLoaded());
        QCOMPARE(describe(f.tree()), QStringLiteral("Page 1(Link [Named dest.]),Page 3(Link [Destination],Link "
                                                    "[Action]),Page 4(Link [None])"));
        QVERIFY(!(f.tree()->topLevelItem(0)->flags() & Qt::ItemIsSelectable));

        FPDF_DOCUMENT document = f.view->pdfDocument()->handle();
        const FS_RECTF rect {10, 40, 50, 20};
        for (int page : {1, 1}) {
            VYPDF_ANNOTDICT made = nullptr;
            {
                VyPDFEngineLocker locker;
                made = VyPDFPage_CreateAnnotDict(document, page, FPDF_ANNOT_LINK);
                QVERIFY(made);
                VyPDFAnnotDict_SetRect(made, &rect);
            }
            VyReport report(VyReportSource(VyReportSource::Tool, 13), VyReport::Added, VyReport::Annotations,
                            {new VyFPDFVyAnnotationReportEntity(made, page)});
            f.view->handleReport(&report);
            f.panel->receiveReport(&report);
        }
        QCOMPARE(describe(f.tree()), QStringLiteral("Page 1(Link [Named dest.]),Page 2(Link [None],Link [None]),Page "
                                                    "3(Link [Destination],Link [Action]),Page 4(Link [None])"));
        // Another annotation is no link.
        VyReport note(VyReportSource(VyReportSource::Tool, 9), VyReport::Added, VyReport::Annotations,
                      {new VyFPDFVyAnnotationReportEntity(VyPDFPage_GetAnnotDict(document, 0, 1), 0)});
        f.panel->receiveReport(&note);
        QCOMPARE(f.tree()->topLevelItem(0)->childCount(), 1);

        // Pages changed: everything is read again.
        VyReport pages(VyReportSource(VyReportSource::SidePanel, 6), VyReport::PagesChanged, VyReport::PageList);
        f.panel->receiveReport(&pages);
        QCOMPARE(f.tree()->topLevelItem(1)->childCount(), 2);
    }

    // Next and Previous step from link to link over the groups and are
    // disabled at the ends; a group as the current row disables them all.
    void stepping()
    {
        Fixture f = makePanel();
        f.tree()->setCurrentItem(f.row(0, 0));
        QVERIFY(!f.panel->previousAction()->isEnabled());
        QVERIFY(f.panel->nextAction()->isEnabled());
        f.panel->onActionNextTriggered();
        QCOMPARE(f.tree()->currentItem(), f.row(1, 0));
        f.panel->onActionNextTriggered();
        f.panel->onActionNextTriggered();
        QCOMPARE(f.tree()->currentItem(), f.row(2, 0));
        QVERIFY(!f.panel->nextAction()->isEnabled());
        f.panel->onActionPrevTriggered();
        QCOMPARE(f.tree()->currentItem(), f.row(1, 1));

        f.reports.clear();
        f.tree()->setCurrentItem(f.tree()->topLevelItem(1));
        for (QAction *action : {f.panel->nextAction(), f.panel->previousAction(), f.panel->deleteAction(),
                                f.panel->activateAction(), f.panel->propertiesAction()})
            QVERIFY(!action->isEnabled());
        QCOMPARE(f.reports, QStringList {"3:0"});
    }

    // A row made current tells the view (one report with the link); a
    // selection from elsewhere moves the current row without a report
    // back and hands the link to the properties; anything else clears it.
    void selectionBothWays()
    {
        Fixture f = makePanel();
        f.tree()->setCurrentItem(f.row(1, 0));
        QCOMPARE(f.reports, QStringList {"3:1"});
        QCOMPARE(f.panel->linkProperties()->annotation(), VyPDFLinksSideMenu::annotationOf(f.row(1, 0)));
        QCOMPARE(f.panel->linkProperties()->pageIndex(), 2);

        f.reports.clear();
        VyReport selected(VyReportSource(VyReportSource::Interaction, -1), VyReport::Select, VyReport::Annotations,
                          {new VyFPDFVyAnnotationReportEntity(VyPDFLinksSideMenu::annotationOf(f.row(0, 0)), 0)});
        f.view->handleReport(&selected);
        f.panel->receiveReport(&selected);
        QCOMPARE(f.tree()->currentItem(), f.row(0, 0));
        QCOMPARE(f.panel->linkProperties()->pageIndex(), 0);
        QVERIFY(f.panel->deleteAction()->isEnabled());

        FPDF_DOCUMENT document = f.view->pdfDocument()->handle();
        VyReport note(VyReportSource(VyReportSource::Interaction, -1), VyReport::Select, VyReport::Annotations,
                      {new VyFPDFVyAnnotationReportEntity(VyPDFPage_GetAnnotDict(document, 0, 1), 0)});
        f.panel->receiveReport(&note);
        QVERIFY(!f.tree()->currentItem());
        // Only the report handed to the hub above: none came back.
        QCOMPARE(f.reports, QStringList {"3:1"});
    }

    // Before its first show the panel loads for a selection that names a
    // link, and ignores other reports.
    void loadsForASelectedLink()
    {
        std::unique_ptr<VyPDFDocumentView> view(vyViewMakeView(m_path, &m_root, QSize(600, 500)));
        VyPDFLinksSideMenu panel(nullptr, view.get());
        FPDF_DOCUMENT document = view->pdfDocument()->handle();
        VyReport note(VyReportSource(VyReportSource::Interaction, -1), VyReport::Select, VyReport::Annotations,
                      {new VyFPDFVyAnnotationReportEntity(VyPDFPage_GetAnnotDict(document, 0, 1), 0)});
        panel.receiveReport(&note);
        QVERIFY(!panel.isLoaded());
        VyReport link(VyReportSource(VyReportSource::Interaction, -1), VyReport::Select, VyReport::Annotations,
                      {new VyFPDFVyAnnotationReportEntity(VyPDFPage_GetAnnotDict(document, 2, 1), 2)});
        panel.receiveReport(&link);
        QVERIFY(panel.isLoaded());
        QCOMPARE(VyPDFLinksSideMenu::annotationOf(panel.tree()->currentItem()), VyPDFPage_GetAnnotDict(document, 2, 1));
    }

    // Activate goes to a destination or runs the action with its prompt.
    void activation()
    {
        Fixture f = makePanel();
        VyPDFDocumentSingleView *single = f.view->currentSingleView();
        f.tree()->setCurrentItem(f.row(0, 0));
        f.panel->onActionExecuteTriggered();
        QTRY_COMPARE(single->actualPageNr(), 3);
        f.tree()->setCurrentItem(f.row(1, 1));
        f.panel->onActionExecuteTriggered();
        QCOMPARE(m_urls.urls, QList<QUrl> {QUrl(QStringLiteral("https://example.org/l"))});
        QCOMPARE(m_prompts.questions.size(), 1);
        // Next onto the address link shows it, without opening it.
        f.tree()->setCurrentItem(f.row(1, 0));
        f.panel->onActionNextTriggered();
        QCOMPARE(m_urls.urls.size(), 1);
    }

    // Delete tells the view while the link is still on its page, then
    // removes it; the page's group stays, empty.
    void deleteKeepsTheGroup()
    {
        Fixture f = makePanel();
        int countWhenTold = -1;
        VyPDFDocumentView *view = f.view.get();
        view->setReportReceiver(VyPDFDocumentView::ReportReceiver::FormFieldsPanel,
                                m_receivers.receiver([&countWhenTold, view](VyReport *p_report) {
                                    if (p_report->type() == VyReport::Removed)
                                        countWhenTold = annotationCount(view, 3);
                                }));
        f.tree()->setCurrentItem(f.row(2, 0));
        f.reports.clear();
        f.panel->onActionDeleteTriggered();
        QCOMPARE(countWhenTold, 1);
        QCOMPARE(annotationCount(view, 3), 0);
        // The removal, then the interaction manager's empty selection.
        QCOMPARE(f.reports, QStringList({"4:1", "3:0"}));
        QCOMPARE(describe(f.tree()).section(QLatin1Char(','), -1), QStringLiteral("Page 4()"));
        QVERIFY(view->document()->isModified());

        // A link removed elsewhere leaves its row too.
        VyReport removed(VyReportSource(VyReportSource::Interaction, -1), VyReport::Removed, VyReport::Annotations,
                         {new VyFPDFVyAnnotationReportEntity(VyPDFLinksSideMenu::annotationOf(f.row(0, 0)), 0)});
        f.panel->receiveReport(&removed);
        QCOMPARE(f.tree()->topLevelItem(0)->childCount(), 0);
    }
};

QTEST_MAIN(TstVyLinksPanel)
#include "tst_vylinkspanel.moc"
