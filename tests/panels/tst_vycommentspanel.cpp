// The comments panel: which annotations get rows, the groupings and their
// order, replies at any depth, the review-state data of a row and its
// tooltips, the row layout of the delegate, the marking check box, replies,
// review states and deletion through the panel, and the view's reports
// followed row by row.

#include "VyPDFCommentsSideMenu.h"
#include "VyPDFDocumentViewSidePanels.h"

#include "VyRestrictedTestPdf.h"
#include "VyTestModalAnswers.h"
#include "VyTestPdfWriter.h"
#include "VyTestReportReceiver.h"
#include "VyViewTestUtil.h"

#include "VyMenu.h"
#include "VyMessageBox.h"
#include "VyPDFAnnotationHelper.h"
#include "VyPDFAuthorNameProvider.h"
#include "VyPDFDocumentViewInteraction.h"
#include "VyReport.h"
#include "VyUserPrompts.h"

#include <fpdf_annot.h>
#include <vypdf_annot.h>

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QTreeWidget>

#include <memory>

namespace {

using D = VyPDFCommentItemDelegate;

class TestAuthor : public VyPDFAuthorNameProvider
{
public:
    explicit TestAuthor(const QString &p_name = QStringLiteral("Tester")) : m_name(p_name) { }
    QString authorName() const override { return m_name; }

private:
    QString m_name;
};

// A row by its contents, its replies in parentheses.
QString describeRow(const QTreeWidgetItem *p_item)
{
    QString text = p_item->data(0, D::ContentsRole).toString();
    QStringList children;
    for (int i = 0; i < p_item->childCount(); ++i)
        children << describeRow(p_item->child(i));
    if (!children.isEmpty())
        text += QLatin1Char('(') + children.join(QLatin1Char(',')) + QLatin1Char(')');
    return text;
}

// "Page 1[a(b),c],Page 2[d]": the groups with their rows.
QString describe(const QTreeWidget *p_tree)
{
    QStringList groups;
    for (int i = 0; i < p_tree->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *group = p_tree->topLevelItem(i);
        QStringList rows;
        for (int j = 0; j < group->childCount(); ++j)
            rows << describeRow(group->child(j));
        groups << group->text(0) + QLatin1Char('[') + rows.join(QLatin1Char(',')) + QLatin1Char(']');
    }
    return groups.join(QLatin1Char(','));
}

QString groupTitles(const QTreeWidget *p_tree)
{
    QStringList titles;
    for (int i = 0; i < p_tree->topLevelItemCount(); ++i)
        titles << p_tree->topLevelItem(i)->text(0);
    return titles.join(QLatin1Char(','));
}

QTreeWidgetItem *rowWithContents(QTreeWidget *p_tree, const QString &p_contents)
{
    for (QTreeWidgetItemIterator it(p_tree); *it; ++it)
        if ((*it)->parent() && (*it)->data(0, D::ContentsRole).toString() == p_contents)
            return *it;
    return nullptr;
}

QByteArray review(const QByteArray &p_target, const QByteArray &p_author, const QByteArray &p_state,
                  const QByteArray &p_date = "D:20240101000000")
{
    return "/Subtype /Text /IRT " + p_target + " /T (" + p_author + ") /State (" + p_state
           + ") /StateModel (Review) /F 58 /M (" + p_date + ") /Contents (state)";
}

} // namespace

class TstVyCommentsPanel : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    VyCommandManager m_root;
    VyTestReportReceivers m_receivers;
    QString m_listing;
    QString m_grouping;

    struct Fixture
    {
        std::unique_ptr<VyPDFDocumentView> view;
        std::unique_ptr<VyPDFCommentsSideMenu> panel;
        QStringList reports; // "type:entities" of the reports others receive
        QTreeWidget *tree() const { return panel->tree(); }
        FPDF_DOCUMENT document() const { return view->pdfDocument()->handle(); }
    };

    // Page 1: a note with a reply and a reply to that, three review
    // states, a square with its pop-up, a group member and a marking, a
    // pop-up of nobody, a link and a widget; page 2: a reply to the note
    // (on another page, so not shown) and a 25 times reviewed circle with
    // an author of markup-like text.
    QString writeListing()
    {
        VyTestPdfWriter pdf;
        const int page1 = pdf.addPage("/MediaBox [0 0 300 400]");
        const int page2 = pdf.addPage("/MediaBox [0 0 300 400]");
        const QList<int> a = pdf.addAnnotations(
                page1,
                {"/Subtype /Text /Rect [10 10 30 30] /T (Zoe) /Subj (Note) /Contents (note) "
                 "/M (D:20240301101500) /CreationDate (D:20240301100000)",
                 "/Subtype /Text /Rect [10 10 30 30] /IRT %A0% /RT /R /T (bob) /Contents (reply)",
                 "/Subtype /Text /Rect [10 10 30 30] /IRT %A1% /RT /R /T (Zoe) /Contents (reply2)",
                 review("%A0%", "Ann", "Accepted"), review("%A0%", "Ben", "Accepted"), review("%A0%", "Cy", "Rejected"),
                 "/Subtype /Square /Rect [50 50 90 90] /Popup %A7% /Contents (square)",
                 "/Subtype /Popup /Rect [100 50 200 120] /Parent %A6% /Contents (its popup)",
                 "/Subtype /Square /Rect [50 50 90 90] /IRT %A6% /RT /Group /Contents (member)",
                 "/Subtype /Text /IRT %A6% /T (Ann) /State (Marked) /StateModel (Marked) /F 58 /Contents (m)",
                 "/Subtype /Popup /Rect [100 150 200 220] /Contents (lone popup)",
                 "/Subtype /Link /Rect [10 300 60 320] /Contents (link)",
                 "/Subtype /Widget /FT /Tx /T (f) /Rect [10 350 60 370] /Contents (widget)"});
        QList<QByteArray> second {"/Subtype /Text /Rect [10 10 30 30] /IRT " + VyTestPdfWriter::ref(a[0])
                                          + " /RT /R /Contents (far reply)",
                                  "/Subtype /Circle /Rect [10 100 60 150] /T (<b>x</b>) /Contents (circle) "
                                  "/M (not a date)"};
        for (int i = 0; i < 25; ++i)
            second << review("%A1%", i % 2 ? "<b>x</b>" : "Tester", i % 3 ? "Accepted" : "Deferred",
                             QByteArray("D:2024021010") + QByteArray::number(i).rightJustified(2, '0') + "00");
        pdf.addAnnotations(page2, second);
        pdf.setCatalogEntries("/AcroForm << /Fields [" + VyTestPdfWriter::ref(a[12]) + "] >>");
        const QString path = m_dir.filePath(QStringLiteral("listing.pdf"));
        VyTestPdfWriter::writeFile(path, pdf.build());
        return path;
    }

    // Comments on pages 2 and 10 by Zoe, bob and nobody, with dates and
    // review states of the user (Tester) and a marking.
    QString writeGrouping()
    {
        VyTestPdfWriter pdf;
        QList<int> pages;
        for (int i = 0; i < 10; ++i)
            pages << pdf.addPage("/MediaBox [0 0 300 400]");
        pdf.addAnnotations(pages[9], {"/Subtype /Text /Rect [10 10 30 30] /T (bob) /Contents (t10) "
                                      "/M (D:20240201000000)",
                                      review("%A0%", "Tester", "Rejected")});
        pdf.addAnnotations(pages[1], {"/Subtype /Square /Rect [10 10 30 30] /T (Zoe) /Contents (s2) "
                                      "/M (D:20230305000000)",
                                      "/Subtype /Squiggly /Rect [10 50 30 70] /QuadPoints [10 70 30 70 10 50 30 50] "
                                      "/Contents (z2)",
                                      review("%A0%", "Tester", "Accepted"),
                                      "/Subtype /Text /IRT %A0% /T (Ann) /State (Marked) /StateModel (Marked) "
                                      "/F 58 /Contents (m)"});
        const QString path = m_dir.filePath(QStringLiteral("grouping.pdf"));
        VyTestPdfWriter::writeFile(path, pdf.build());
        return path;
    }

    Fixture makePanel(const QString &p_path, bool p_show = true, const QString &p_password = QString())
    {
        Fixture f;
        if (p_password.isEmpty()) {
            f.view.reset(vyViewMakeView(p_path, &m_root, QSize(600, 500)));
        } else {
            f.view.reset(new VyPDFDocumentView(nullptr, new VyPDFDocument(p_path, p_password, nullptr), &m_root));
            f.view->resize(600, 500);
            f.view->show();
        }
        Fixture *fixture = &f;
        f.view->setReportReceiver(
                VyPDFDocumentView::ReportReceiver::LinksPanel, m_receivers.receiver([fixture](VyReport *p_report) {
                    fixture->reports << QStringLiteral("%1:%2").arg(p_report->type()).arg(p_report->entities().size());
                }));
        f.panel = std::make_unique<VyPDFCommentsSideMenu>(nullptr, f.view.get());
        f.view->setReportReceiver(VyPDFDocumentView::ReportReceiver::CommentsPanel, f.panel.get(), f.panel.get());
        f.panel->resize(300, 500);
        if (p_show) {
            f.panel->show();
            if (!QTest::qWaitForWindowExposed(f.panel.get()))
                qWarning("panel not shown");
        }
        return f;
    }

    static int pageAnnotationCount(const Fixture &p_f, int p_page)
    {
        VyPDFEngineLocker locker;
        return VyPDFPage_GetAnnotDictCount(p_f.document(), p_page);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(vyStartViewTest());
        VyPDFDocumentViewInteraction::install();
        VyPDFDocumentViewSidePanels::install();
        VyPDFAnnotationHelper::setAuthorNameProvider(std::make_shared<TestAuthor>());
        m_listing = writeListing();
        m_grouping = writeGrouping();
    }

    void cleanup() { m_receivers.clear(); }

    // Replies (nested, not across pages), state entries, group members,
    // pop-ups of an annotation, links and widgets get no row of their own;
    // a pop-up of nobody does. Nothing is read before the first show.
    void listsCommentsWithReplies()
    {
        Fixture f = makePanel(m_listing, false);
        VyReport early(VyReportSource(VyReportSource::Tool, 1), VyReport::PagesChanged, VyReport::PageList);
        f.view->handleReport(&early);
        QVERIFY(!f.panel->isFilled());
        QCOMPARE(f.tree()->topLevelItemCount(), 0);
        f.panel->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.panel.get()));
        QVERIFY(f.panel->isFilled());
        QCOMPARE(describe(f.tree()), QStringLiteral("Page 1[note(reply(reply2)),square,lone popup],Page 2[circle]"));
        QVERIFY(!(f.tree()->topLevelItem(0)->flags() & Qt::ItemIsSelectable));

        const QTreeWidgetItem *note = rowWithContents(f.tree(), QStringLiteral("note"));
        QCOMPARE(note->data(0, D::AuthorRole).toString(), QStringLiteral("Zoe"));
        QCOMPARE(note->data(0, D::SubjectRole).toString(), QStringLiteral("Note"));
        QCOMPARE(note->data(0, D::TypeNameRole).toString(), QStringLiteral("Text"));
        QCOMPARE(note->data(0, D::DateRole).toString(), QStringLiteral("01.03.2024 10:15:00"));
        QVERIFY(note->data(0, D::DatesTooltipRole).toString().contains(QStringLiteral("01.03.2024 10:00:00")));
        QVERIFY(rowWithContents(f.tree(), QStringLiteral("square"))->data(0, D::MarkedRole).toBool());
        QVERIFY(!note->data(0, D::MarkedRole).toBool());
        // Not a date: shown as it stands.
        QCOMPARE(rowWithContents(f.tree(), QStringLiteral("circle"))->data(0, D::DateRole).toString(),
                 QStringLiteral("not a date"));
    }

    // Two authors accepted, a third rejected: counts per state and the
    // authors, sorted, in the state tooltips; the history shows them too.
    void reviewStatesOfARow()
    {
        Fixture f = makePanel(m_listing);
        const QTreeWidgetItem *note = rowWithContents(f.tree(), QStringLiteral("note"));
        QCOMPARE(note->data(0, D::StateCountRole + 0).toInt(), 2);
        QCOMPARE(note->data(0, D::StateCountRole + 1).toInt(), 1);
        for (int k = 2; k < 6; ++k)
            QCOMPARE(note->data(0, D::StateCountRole + k).toInt(), 0);
        QCOMPARE(note->data(0, D::StateAuthorsRole + 0).toString(),
                 QStringLiteral("<h4>Set to &quot;accepted&quot; by:</h4>Ann, Ben"));
        QCOMPARE(note->data(0, D::StateAuthorsRole + 1).toString(),
                 QStringLiteral("<h4>Set to &quot;rejected&quot; by:</h4>Cy"));
        QVERIFY(note->data(0, D::StateAuthorsRole + 2).toString().isEmpty());
        QCOMPARE(note->data(0, D::StateHistoryRole).toString().count(QStringLiteral("<tr>")), 3);
    }

    // 25 state entries: "..." and the newest 20, oldest first; the author
    // "<b>x</b>" stays text in the row and escaped in every tooltip.
    void longHistoryAndMarkupAuthor()
    {
        Fixture f = makePanel(m_listing);
        const QTreeWidgetItem *circle = rowWithContents(f.tree(), QStringLiteral("circle"));
        QCOMPARE(circle->data(0, D::AuthorRole).toString(), QStringLiteral("<b>x</b>"));
        const QString history = circle->data(0, D::StateHistoryRole).toString();
        QCOMPARE(history.count(QStringLiteral("<tr>")), 21);
        QVERIFY(history.indexOf(QStringLiteral("text-align:center\">...")) < history.indexOf(QStringLiteral("[")));
        QVERIFY(!history.contains(QStringLiteral("10:04:00"))); // the fifth entry is cut off
        QVERIFY(history.indexOf(QStringLiteral("[10.02.2024 10:05:00]")) > 0);
        QVERIFY(history.indexOf(QStringLiteral("10:05:00")) < history.indexOf(QStringLiteral("10:24:00")));
        QVERIFY(history.contains(QStringLiteral("&lt;b&gt;x&lt;/b&gt;")));
        QVERIFY(!history.contains(QStringLiteral("<b>x")));
        const QString authors = circle->data(0, D::StateAuthorsRole + 0).toString()
                                + circle->data(0, D::StateAuthorsRole + 4).toString();
        QVERIFY(authors.contains(QStringLiteral("&lt;b&gt;x&lt;/b&gt;")));
        QVERIFY(!authors.contains(QStringLiteral("<b>x")));
    }

    void grouping_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("titles");
        QTest::newRow("page") << 0 << "Page 2,Page 10";
        QTest::newRow("type") << 1 << "Square,Text,Zig-zag underlined text";
        QTest::newRow("author") << 2 << "(none),Zoe,bob";
        QTest::newRow("date") << 3 << "05.03.2023,01.02.2024,(remaining)";
        QTest::newRow("state") << 4 << "Accepted,Rejected,(remaining)";
        QTest::newRow("marking") << 5 << "Marked,Unmarked";
    }

    // Groups by key (pages, dates, states) or by title in code unit order;
    // the remaining group stays last, also for a group added later.
    void grouping()
    {
        QFETCH(int, mode);
        QFETCH(QString, titles);
        Fixture f = makePanel(m_grouping);
        f.panel->setGroupByMode(mode);
        QCOMPARE(groupTitles(f.tree()), titles);
        QCOMPARE(f.tree()->topLevelItem(0)->childCount() > 0, true);
        if (mode != 4)
            return;
        // A new state group is placed before the remaining one.
        FPDF_DOCUMENT document = f.document();
        VYPDF_ANNOTDICT comment = nullptr;
        {
            VyPDFEngineLocker locker;
            for (int i = 0; i < VyPDFPage_GetAnnotDictCount(document, 1) && !comment; ++i) {
                VYPDF_ANNOTDICT a = VyPDFPage_GetAnnotDict(document, 1, i);
                if (VyPDFAnnotationHelper::annotationContents(a) == QStringLiteral("z2"))
                    comment = a;
            }
        }
        QVERIFY(comment);
        VYPDF_ANNOTDICT square = VyPDFAnnotationHelper::createShapeAnnotation(
                document, 1, true, QRectF(100, 100, 50, 50), Qt::red, 1.0, QColor(), {});
        QVERIFY(square);
        VyPDFAnnotationHelper::setReviewState(document, square, 1, 5);
        VyPDFAnnotationHelper::setAnnotationContents(square, QStringLiteral("new"));
        VyReport added(VyReportSource(VyReportSource::Tool, 9), VyReport::Added, VyReport::Annotations,
                       {new VyFPDFVyAnnotationReportEntity(square, 1)});
        f.view->handleReport(&added);
        QCOMPARE(groupTitles(f.tree()), QStringLiteral("Accepted,Rejected,Deferred,(remaining)"));
    }

    void rowWidth_data()
    {
        QTest::addColumn<int>("treeWidth");
        QTest::addColumn<int>("rowWidth");
        QTest::newRow("narrow") << 130 << 100;
        QTest::newRow("at 140") << 140 << 100;
        QTest::newRow("wide") << 300 << 260;
    }

    // The rows take the tree's width less 20 and 10 per level, at least 100.
    void rowWidth()
    {
        QFETCH(int, treeWidth);
        QFETCH(int, rowWidth);
        Fixture f = makePanel(m_listing);
        f.tree()->resize(treeWidth, 400);
        QCOMPARE(f.panel->delegate()->availableWidth(), treeWidth - 20);
        const QModelIndex note = f.panel->tree()->indexFromItem(rowWithContents(f.tree(), QStringLiteral("note")));
        QStyleOptionViewItem option;
        option.rect = QRect(0, 0, 50, 20);
        QCOMPARE(f.panel->delegate()->sizeHint(option, note).width(), rowWidth);
        // Narrower rows wrap their contents into more lines, never fewer.
        const VyPDFCommentItemLayout layout = f.panel->delegate()->itemLayout(option.rect, note);
        QVERIFY(layout.checkBox.right() <= rowWidth);
        QCOMPARE(layout.date.isNull(), rowWidth == 100);
    }

    // A release on the check box toggles the marking once and writes it;
    // a click elsewhere only selects; a release over a group row does
    // nothing.
    void checkBoxTogglesOncePerRelease()
    {
        Fixture f = makePanel(m_listing);
        QTreeWidgetItem *note = rowWithContents(f.tree(), QStringLiteral("note"));
        f.tree()->scrollToItem(note);
        const QRect rect = f.tree()->visualItemRect(note);
        const VyPDFCommentItemLayout layout =
                f.panel->delegate()->itemLayout(rect, f.panel->tree()->indexFromItem(note));
        QSignalSpy marked(f.panel->delegate(), &VyPDFCommentItemDelegate::sMarkedChanged);
        QTest::mouseClick(f.tree()->viewport(), Qt::LeftButton, {}, layout.checkBox.center());
        QCOMPARE(marked.count(), 1);
        QVERIFY(note->data(0, D::MarkedRole).toBool());
        QVERIFY(f.view->document()->isModified());
        VyPDFAnnotationReviewStates states;
        VyPDFAnnotationHelper::readReviewStates(states, f.document(), VyPDFCommentsSideMenu::annotationOf(note), 0);
        QCOMPARE(states.markingState, int(VyPDFAnnotState_Marked));

        QTest::mouseClick(f.tree()->viewport(), Qt::LeftButton, {}, layout.contents.center());
        QCOMPARE(marked.count(), 1);
        QCOMPARE(f.tree()->currentItem(), note);
        QVERIFY(f.panel->markedAction()->isChecked());

        const QRect group = f.tree()->visualItemRect(f.tree()->topLevelItem(0));
        QTest::mouseClick(f.tree()->viewport(), Qt::LeftButton, {},
                          QPoint(group.left() + layout.checkBox.center().x(), group.center().y()));
        QCOMPARE(marked.count(), 1);

        QTest::mouseClick(f.tree()->viewport(), Qt::LeftButton, {}, layout.checkBox.center());
        QCOMPARE(marked.count(), 2);
        QVERIFY(!note->data(0, D::MarkedRole).toBool());
    }

    // Tooltips follow the part under the mouse; the contents have none.
    void tooltipFollowsTheMouse()
    {
        Fixture f = makePanel(m_listing);
        QTreeWidgetItem *note = rowWithContents(f.tree(), QStringLiteral("note"));
        const QRect rect = f.tree()->visualItemRect(note);
        const VyPDFCommentItemLayout layout =
                f.panel->delegate()->itemLayout(rect, f.panel->tree()->indexFromItem(note));
        QVERIFY(!layout.date.isNull());
        QTest::mouseMove(f.tree()->viewport(), layout.date.center());
        QTRY_COMPARE(note->data(0, Qt::ToolTipRole).toString(), note->data(0, D::DatesTooltipRole).toString());
        QTest::mouseMove(f.tree()->viewport(), layout.stateCounts[1].center());
        QTRY_COMPARE(note->data(0, Qt::ToolTipRole).toString(), note->data(0, D::StateAuthorsRole + 1).toString());
        QTest::mouseMove(f.tree()->viewport(), layout.contents.center());
        QTRY_VERIFY(note->data(0, Qt::ToolTipRole).toString().isEmpty());
    }

    // A document whose protection does not permit changing comments keeps
    // them: Delete, Reply, Marked and the review status are refused with
    // the restriction named. The owner password lifts it.
    void restrictedDocumentKeepsItsComments_data() { VyRestrictedTestPdf::addPasswordRows(); }
    void restrictedDocumentKeepsItsComments()
    {
        QFETCH(QByteArray, password);
        QFETCH(bool, permitted);
        const QString restricted = m_dir.filePath(QStringLiteral("restricted.pdf"));
        if (!QFileInfo::exists(restricted) && !VyRestrictedTestPdf::write(m_listing, restricted))
            QSKIP("qpdf is not installed");
        QStringList shown;
        VyRestrictedTestPdf::collectMessages(&shown, VyMessageBox::Yes);
        auto reset = qScopeGuard([] { VyUserPrompts::reset(); });
        Fixture f = makePanel(restricted, true, QString::fromUtf8(password));
        const int before = pageAnnotationCount(f, 1);
        f.tree()->setCurrentItem(rowWithContents(f.tree(), QStringLiteral("circle")));
        f.panel->onActionMarkedStateTriggered(true);
        QCOMPARE(f.panel->markedAction()->isChecked(), permitted);
        f.panel->onActionDeleteTriggered();
        QCOMPARE(pageAnnotationCount(f, 1) < before, permitted);
        if (!permitted) {
            QCOMPARE(shown.size(), 2);
            QVERIFY2(shown.first().contains("adding or changing comments"), qPrintable(shown.first()));
        }
    }

    // Selecting a row tells the view; a group row disables the actions and
    // tells the view about no comment; Next and Previous step over groups
    // into the deepest reply; a selection report makes a nested reply
    // current without reporting back.
    void selectionBothWays()
    {
        Fixture f = makePanel(m_listing);
        QTreeWidgetItem *circle = rowWithContents(f.tree(), QStringLiteral("circle"));
        f.tree()->setCurrentItem(circle);
        QCOMPARE(f.reports, QStringList {QStringLiteral("3:1")});
        QVERIFY(f.panel->deleteAction()->isEnabled());
        QVERIFY(!f.panel->nextAction()->isEnabled());
        f.panel->onActionPrevTriggered();
        QCOMPARE(describeRow(f.tree()->currentItem()), QStringLiteral("lone popup"));
        f.tree()->setCurrentItem(rowWithContents(f.tree(), QStringLiteral("square")));
        f.panel->onActionPrevTriggered();
        QCOMPARE(describeRow(f.tree()->currentItem()), QStringLiteral("reply2"));

        f.tree()->setCurrentItem(f.tree()->topLevelItem(1));
        QCOMPARE(f.reports.last(), QStringLiteral("3:0"));
        for (QAction *action : {f.panel->deleteAction(), f.panel->replyAction(), f.panel->markedAction(),
                                f.panel->statusAction(), f.panel->nextAction(), f.panel->previousAction()})
            QVERIFY(!action->isEnabled());

        f.reports.clear();
        QTreeWidgetItem *reply2 = rowWithContents(f.tree(), QStringLiteral("reply2"));
        VyReport select(VyReportSource(VyReportSource::Interaction, -1), VyReport::Select, VyReport::Annotations,
                        {new VyFPDFVyAnnotationReportEntity(VyPDFCommentsSideMenu::annotationOf(reply2), 0)});
        f.view->handleReport(&select);
        QCOMPARE(f.tree()->currentItem(), reply2);
        QCOMPARE(f.reports, QStringList {QStringLiteral("3:1")}); // only the report itself
    }

    // The Menu key opens the context menu with the panel's actions, as in
    // any item view; Delete is a key of the panel only.
    void menuKeyAndShortcuts()
    {
        Fixture f = makePanel(m_listing);
        f.tree()->setCurrentItem(rowWithContents(f.tree(), QStringLiteral("note")));
        QCOMPARE(f.panel->deleteAction()->shortcutContext(), Qt::WidgetWithChildrenShortcut);
        QCOMPARE(f.panel->deleteAction()->shortcut(), QKeySequence(QKeySequence::Delete));
        QStringList offered;
        vyWhenOpen<QMenu>(
                [] {
                    for (QWidget *widget : QApplication::topLevelWidgets())
                        if (auto *menu = qobject_cast<QMenu *>(widget); menu && menu->isVisible())
                            return menu;
                    return static_cast<QMenu *>(nullptr);
                },
                [&offered](QMenu *p_menu) {
                    for (QAction *action : p_menu->actions())
                        if (!action->isSeparator())
                            offered << action->text();
                    p_menu->close();
                });
        f.panel->activateWindow();
        f.tree()->setFocus();
        QTest::keyClick(f.tree(), Qt::Key_Menu);
        QTRY_COMPARE(offered.join(QLatin1Char(',')),
                     QStringLiteral("Reply,Delete,Marked,Status,Previous,Next,Fold all,Unfold all"));
    }

    // Reply, review state, delete through the panel: the document changes,
    // the rows follow, others hear of it; a comment removed while the reply
    // box is open gets no reply.
    void replyStateAndDelete()
    {
        Fixture f = makePanel(m_listing);
        QTreeWidgetItem *square = rowWithContents(f.tree(), QStringLiteral("square"));
        f.tree()->setCurrentItem(square);
        f.reports.clear();
        const int before = pageAnnotationCount(f, 0);

        vyWhenOpen<VyMessageInputBox>(vyOpenTopLevel<VyMessageInputBox>, [](VyMessageInputBox *p_box) {
            p_box->textEdit()->setPlainText(QStringLiteral("my answer"));
            p_box->onOkButtonClicked();
        });
        f.panel->onActionRespondTriggered();
        QCOMPARE(describe(f.tree()).section(QLatin1Char(']'), 0, 0),
                 QStringLiteral("Page 1[note(reply(reply2)),square(my answer),lone popup"));
        QCOMPARE(rowWithContents(f.tree(), QStringLiteral("my answer"))->data(0, D::AuthorRole).toString(),
                 QStringLiteral("Tester"));
        QCOMPARE(pageAnnotationCount(f, 0), before + 1);
        QCOMPARE(f.reports, QStringList {QStringLiteral("1:1")});

        // Accepted (index 1), through the Status menu's action.
        f.panel->onActionReviewStateMenuAboutToShow();
        QAction *accepted = f.panel->statusMenu()->actions().at(1);
        QVERIFY(f.panel->statusMenu()->actions().at(0)->isChecked());
        int layouts = 0;
        connect(f.tree()->model(), &QAbstractItemModel::layoutChanged, this, [&layouts] { ++layouts; });
        accepted->trigger();
        QCOMPARE(square->data(0, D::StateCountRole).toInt(), 1);
        QCOMPARE(f.reports.last(), QStringLiteral("1:1"));
        QCOMPARE(layouts, 0); // one row measured again, not all
        f.panel->onActionReviewStateMenuAboutToShow();
        QVERIFY(accepted->isChecked());

        // Deleted meanwhile: the reply box's text goes nowhere.
        VYPDF_ANNOTDICT note = VyPDFCommentsSideMenu::annotationOf(rowWithContents(f.tree(), QStringLiteral("note")));
        f.tree()->setCurrentItem(rowWithContents(f.tree(), QStringLiteral("note")));
        FPDF_DOCUMENT document = f.document();
        vyWhenOpen<VyMessageInputBox>(vyOpenTopLevel<VyMessageInputBox>, [document, note](VyMessageInputBox *p_box) {
            VyPDFAnnotationHelper::removeAnnotationWithRelated(document, note, 0, true);
            p_box->textEdit()->setPlainText(QStringLiteral("too late"));
            p_box->onOkButtonClicked();
        });
        const int withoutNote = pageAnnotationCount(f, 0) - 6; // the note, 2 replies, 3 states
        f.reports.clear();
        f.panel->onActionRespondTriggered();
        QCOMPARE(pageAnnotationCount(f, 0), withoutNote);
        QVERIFY(!rowWithContents(f.tree(), QStringLiteral("too late")));
        QVERIFY(f.reports.isEmpty());

        // Delete: the row, its reply and everything of the square go.
        f.tree()->setCurrentItem(square);
        f.reports.clear();
        f.panel->onActionDeleteTriggered();
        // Then the view tells that nothing is selected any more.
        QCOMPARE(f.reports.value(0), QStringLiteral("4:1"));
        QCOMPARE(f.reports.filter(QStringLiteral("4:")).size(), 1);
        QVERIFY(!rowWithContents(f.tree(), QStringLiteral("square")));
        QVERIFY(!rowWithContents(f.tree(), QStringLiteral("my answer")));
        // Left: the note's rows (removed above without report), the lone pop-up, link and widget.
        QCOMPARE(pageAnnotationCount(f, 0), 3);
    }

    // Without a user name no reply and no review state is made: nothing is
    // told, the rows stay as they were.
    void nothingMadeWithoutUserName()
    {
        Fixture f = makePanel(m_listing);
        QTreeWidgetItem *square = rowWithContents(f.tree(), QStringLiteral("square"));
        f.tree()->setCurrentItem(square);
        f.reports.clear();
        const int before = pageAnnotationCount(f, 0);
        VyPDFAnnotationHelper::setAuthorNameProvider(std::make_shared<TestAuthor>(QString()));
        const auto restore =
                qScopeGuard([] { VyPDFAnnotationHelper::setAuthorNameProvider(std::make_shared<TestAuthor>()); });
        f.panel->statusMenu()->actions().at(1)->trigger();
        vyWhenOpen<VyMessageInputBox>(vyOpenTopLevel<VyMessageInputBox>, [](VyMessageInputBox *p_box) {
            p_box->textEdit()->setPlainText(QStringLiteral("unsigned"));
            p_box->onOkButtonClicked();
        });
        f.panel->onActionRespondTriggered();
        QCOMPARE(pageAnnotationCount(f, 0), before);
        QVERIFY(f.reports.isEmpty());
        QCOMPARE(square->childCount(), 0);
        QCOMPARE(square->data(0, D::StateCountRole).toInt(), 0);
    }

    // Reports of others: text changes touch the one row (no layout of all
    // rows), removals drop the row and keep the group, pages changed groups
    // again keeping the current row and folded groups.
    void followsReports()
    {
        Fixture f = makePanel(m_grouping);
        QTreeWidgetItem *t10 = rowWithContents(f.tree(), QStringLiteral("t10"));
        VYPDF_ANNOTDICT annotation = VyPDFCommentsSideMenu::annotationOf(t10);
        VyPDFAnnotationHelper::setAnnotationContents(annotation, QStringLiteral("t10 edited"));
        int layouts = 0;
        connect(f.tree()->model(), &QAbstractItemModel::layoutChanged, this, [&layouts] { ++layouts; });
        VyReport ignored(VyReportSource(VyReportSource::Tool, 9), VyReport::Changed, VyReport::Annotations,
                         {new VyFPDFVyAnnotationReportEntity(annotation, 9)}, new VyAnnotationReportExtraInfos(2));
        f.view->handleReport(&ignored);
        QCOMPARE(t10->data(0, D::ContentsRole).toString(), QStringLiteral("t10"));
        VyReport changed(VyReportSource(VyReportSource::CommentPopups, -1), VyReport::Changed, VyReport::Annotations,
                         {new VyFPDFVyAnnotationReportEntity(annotation, 9)}, new VyAnnotationReportExtraInfos(7));
        f.view->handleReport(&changed);
        QCOMPARE(t10->data(0, D::ContentsRole).toString(), QStringLiteral("t10 edited"));
        QCOMPARE(layouts, 0);

        f.tree()->setCurrentItem(t10);
        f.tree()->topLevelItem(0)->setExpanded(false);
        VyReport pages(VyReportSource(VyReportSource::SidePanel, 6), VyReport::PagesChanged, VyReport::PageList);
        f.view->handleReport(&pages);
        QCOMPARE(VyPDFCommentsSideMenu::annotationOf(f.tree()->currentItem()), annotation);
        QVERIFY(!f.tree()->topLevelItem(0)->isExpanded());
        QVERIFY(f.tree()->topLevelItem(1)->isExpanded());

        VyReport removed(VyReportSource(VyReportSource::Tool, 9), VyReport::Removed, VyReport::Annotations,
                         {new VyFPDFVyAnnotationReportEntity(annotation, 9)});
        f.view->handleReport(&removed);
        QCOMPARE(describe(f.tree()), QStringLiteral("Page 2[s2,z2],Page 10[]"));
    }

    // Rows are found by annotation and page while the tree changes: the row
    // a report made, none for the rows gone with their comment (replies
    // included), the new rows after grouping again.
    void findsRowsAsTheTreeChanges()
    {
        Fixture f = makePanel(m_listing);
        QTreeWidgetItem *note = rowWithContents(f.tree(), QStringLiteral("note"));
        QVERIFY(note && note->childCount() == 1);
        QTreeWidgetItem *reply = note->child(0);
        const VYPDF_ANNOTDICT noteAnnotation = VyPDFCommentsSideMenu::annotationOf(note);
        const VYPDF_ANNOTDICT replyAnnotation = VyPDFCommentsSideMenu::annotationOf(reply);
        QCOMPARE(f.panel->findCommentItem(replyAnnotation, 0), reply);
        QCOMPARE(f.panel->findCommentItem(replyAnnotation, 1), nullptr);

        VYPDF_ANNOTDICT added = nullptr;
        {
            VyPDFEngineLocker locker;
            added = VyPDFAnnotationHelper::createTextNoteAnnotation(f.document(), 1, QPointF(50, 50), Qt::yellow, 9);
            VyPDFAnnotationHelper::setAnnotationContents(added, QStringLiteral("added"));
        }
        VyReport made(VyReportSource(VyReportSource::Tool, 12), VyReport::Added, VyReport::Annotations,
                      {new VyFPDFVyAnnotationReportEntity(added, 1)});
        f.view->handleReport(&made);
        QTreeWidgetItem *addedRow = rowWithContents(f.tree(), QStringLiteral("added"));
        QVERIFY(addedRow);
        QCOMPARE(f.panel->findCommentItem(added, 1), addedRow);

        VyReport removed(VyReportSource(VyReportSource::Tool, 9), VyReport::Removed, VyReport::Annotations,
                         {new VyFPDFVyAnnotationReportEntity(noteAnnotation, 0)});
        f.view->handleReport(&removed);
        QCOMPARE(f.panel->findCommentItem(noteAnnotation, 0), nullptr);
        QCOMPARE(f.panel->findCommentItem(replyAnnotation, 0), nullptr);
        QCOMPARE(f.panel->findCommentItem(added, 1), addedRow);

        f.panel->setGroupByMode(1);
        QTreeWidgetItem *again = rowWithContents(f.tree(), QStringLiteral("added"));
        QVERIFY(again);
        QCOMPARE(f.panel->findCommentItem(added, 1), again);
        QCOMPARE(f.panel->findCommentItem(replyAnnotation, 0),
                 rowWithContents(f.tree(), QStringLiteral("note"))->child(0));
    }
};

QTEST_MAIN(TstVyCommentsPanel)
#include "tst_vycommentspanel.moc"
