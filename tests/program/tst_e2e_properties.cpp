// End to end: the program opens a three-page file with the bookmark "A"
// and a link on page 1. The user opens the bookmark's properties from the
// bookmarks tab, renames it "Chapter 3", makes it red and bold and points
// it at page 3, "Fit page horizontally" with the top at 500 pt; Apply.
// Then the link's properties from the links tab: link type "Action", a new
// web address action to https://example.org with a JavaScript follow-up;
// Apply; then the file is saved through the main menu. qpdf checks the file
// and reads outline and link, mutool shows the outline; the program opened
// again shows the same in both panels.

#include "VyE2EChild.h"
#include "VyE2ESaveAs.h"

#include "VyMainWidget.h"
#include "VyMenu.h"
#include "VyPDFActionTreeEditWidget.h"
#include "VyPDFBookmarkPropertiesSideMenu.h"
#include "VyPDFBookmarksSideMenu.h"
#include "VyPDFDestinationEditWidget.h"
#include "VyPDFDocument.h"
#include "VyPDFDocumentSingleView.h"
#include "VyPDFDocumentView.h"
#include "VyPDFLinkPropertiesSideMenu.h"
#include "VyPDFLinksSideMenu.h"
#include "VyPeerProgram.h"
#include "VySideMenu.h"
#include "VyTestPdfWriter.h"
#include "VyToolbarScrollWidget.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

namespace {

// Makes the executable play the user instead of running the test; the test sets it for both of its
// runs. The next variable gives the path to save under and is set for the editing run alone.
const char s_childVar[] = "VY_E2E_CHILD";
const char s_saveAsVar[] = "VY_E2E_SAVE_AS";
// Set for the second run, which only lists what the panels show.
const char s_listVar[] = "VY_E2E_LIST";
int s_saveDialogs = 0;

// The chain of the action editor's tree: "text(child,...)".
QString describeChain(QTreeWidgetItem *p_item)
{
    // Calls itself for the children, so a follow-up action appears in brackets behind the action
    // it follows: "Open web URI(Execute javascript)". An item without children gives its bare
    // text.
    QString text = p_item->text(0);
    QStringList children;
    for (int i = 0; i < p_item->childCount(); ++i)
        children << describeChain(p_item->child(i));
    if (!children.isEmpty())
        text += QLatin1Char('(') + children.join(QLatin1Char(',')) + QLatin1Char(')');
    return text;
}

// Plays one of two users, chosen in WaitForDocument: one edits the bookmark and the link and
// saves, the other reports what the panels show. A case that isn't ready returns with the stage
// unchanged and is tried again on the next call, so the helpers answer null or false for "not
// yet".
class ChildDriver : public VyE2EDriver
{
public:
    ChildDriver(QWidget *p_window, const QString &p_source) : VyE2EDriver(p_window, 90000), m_source(p_source) { }

private:
    // OpenBookmark to Save is the editing run, ListBookmark and ListLink the listing run; both end
    // in Done.
    enum Stage {
        WaitForDocument,
        OpenBookmark,
        EditBookmark,
        ApplyBookmark,
        OpenLink,
        EditLink,
        ApplyLink,
        Save,
        ListBookmark,
        ListLink,
        Done
    };

    // Gives the panel of a left tab once it is visible, and null until then. The tab button is
    // clicked just while the panel is hidden, and visibility is asked again afterwards, so a panel
    // that shows at once is returned in the same step.
    template<class Panel>
    Panel *openTab(VyPDFDocumentView *p_view, const QString &p_key)
    {
        VySideMenuTab *tab = p_view->leftSideMenu()->tab(p_key);
        auto *panel = tab ? qobject_cast<Panel *>(tab->contentWidget()) : nullptr;
        if (panel && !panel->isVisible())
            QTest::mouseClick(tab->tabButton(), Qt::LeftButton);
        return panel && panel->isVisible() ? panel : nullptr;
    }

    // The panel is searched for inside the content of the "props" tab. It counts when it is
    // visible and has properties loaded, so callers don't type into a panel that has nothing to
    // edit yet.
    template<class Panel>
    Panel *propertiesPanel(VyPDFDocumentView *p_view)
    {
        VySideMenuTab *tab = p_view->rightSideMenu()->tab(QStringLiteral("props"));
        auto *panel = tab && tab->contentWidget() ? tab->contentWidget()->findChild<Panel *>() : nullptr;
        return panel && panel->isVisible() && panel->currentProperties() ? panel : nullptr;
    }

    // Finds a widget by its object name. Most callers use the result unchecked, so a widget
    // renamed in the program has to be renamed here too.
    template<class Widget>
    static Widget *child(QWidget *p_parent, const char *p_name)
    {
        return p_parent->findChild<Widget *>(QLatin1String(p_name));
    }

    // Opens the properties of the bookmark or link in the left tab.
    bool openBookmarkProperties(VyPDFDocumentView *p_view)
    {
        auto *panel = openTab<VyPDFBookmarksSideMenu>(p_view, QStringLiteral("bookmarks"));
        if (!panel || !panel->isLoaded() || panel->model()->rowCount() == 0)
            return false;
        // The first bookmark is made current before the action is asked for, as the properties are
        // those of the current entry. If the panel isn't up after the trigger, the caller gets
        // false and the next step does it all again.
        panel->treeView()->setCurrentIndex(panel->model()->index(0, 0));
        if (panel->propertiesAction()->isEnabled())
            panel->propertiesAction()->trigger();
        return propertiesPanel<VyPDFBookmarkPropertiesSideMenu>(p_view) != nullptr;
    }

    bool openLinkProperties(VyPDFDocumentView *p_view)
    {
        auto *panel = openTab<VyPDFLinksSideMenu>(p_view, QStringLiteral("links"));
        if (!panel || !panel->isLoaded() || panel->tree()->topLevelItemCount() == 0)
            return false;
        // The link stands one level down, as the first child of the first top-level item; the
        // top-level item itself isn't a link to edit.
        QTreeWidgetItem *link = panel->tree()->topLevelItem(0)->child(0);
        if (panel->tree()->currentItem() != link)
            panel->tree()->setCurrentItem(link);
        if (panel->propertiesAction()->isEnabled())
            panel->propertiesAction()->trigger();
        return propertiesPanel<VyPDFLinkPropertiesSideMenu>(p_view) != nullptr;
    }

    // The editor's New menu entry of that text, as the user picks it.
    static bool newAction(VyPDFActionTreeEditWidget *p_editor, const QString &p_text)
    {
        auto *button = child<QToolButton>(p_editor, "newActionButton");
        if (!button || !button->menu())
            return false;
        for (QAction *action : button->menu()->actions())
            if (action->text() == p_text) {
                // Emits the signal that Qt sends when an entry of the button's menu is picked,
                // without opening the menu, whose popup would need events of its own.
                button->triggered(action);
                return true;
            }
        return false;
    }

    void step() override
    {
        VyMainWidget *mainWidget = vyE2EReadyMainWidget(m_window);
        if (!mainWidget)
            return;
        VyPDFDocumentView *view = mainWidget->currentPDFDocumentView();
        VyPDFDocumentSingleView *single = view ? view->currentSingleView() : nullptr;
        // A single view implies a view, so the cases after WaitForDocument can use both without a
        // null check.
        if (m_stage != WaitForDocument && !single)
            return;
        switch (m_stage) {
        case WaitForDocument:
            if (!mainWidget->isFileOpen(m_source, nullptr) || !single)
                return;
            m_window->activateWindow();
            m_stage = qEnvironmentVariableIsSet(s_listVar) ? ListBookmark : OpenBookmark;
            return;
        case OpenBookmark:
            if (!openBookmarkProperties(view))
                return;
            vyChildReport(QStringLiteral("bookmark properties"));
            m_stage = EditBookmark;
            return;
        case EditBookmark: {
            auto *panel = propertiesPanel<VyPDFBookmarkPropertiesSideMenu>(view);
            if (!panel)
                return;
            // Ctrl+A selects the old label "A", so that the typed text replaces it instead of
            // being added to it.
            QTest::keyClick(panel->labelLineEdit(), Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(panel->labelLineEdit(), QStringLiteral("Chapter 3"));
            // The colour dialog's pick.
            panel->colorButton()->setColor(Qt::red);
            panel->styleComboBox()->setCurrentIndex(panel->styleComboBox()->findText(QStringLiteral("Bold")));
            VyPDFDestinationEditWidget *dest = panel->destinationEditWidget();
            // The box counts pages from 1, while the destination's pageIndex counts from 0: 3 here
            // is index 2 there, and ListBookmark adds the 1 again.
            child<QSpinBox>(dest, "pageSpinBox")->setValue(3);
            auto *mode = child<QComboBox>(dest, "viewModeComboBox");
            // This view mode is /FitH in the file, which takes a top and no left; that is why just
            // the y fields are filled in.
            mode->setCurrentIndex(mode->findText(QStringLiteral("Fit page horizontally")));
            child<QCheckBox>(dest, "yCheckBox")->setChecked(true);
            auto *top = child<QLineEdit>(dest, "yLineEdit");
            top->setFocus();
            QTest::keyClick(top, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(top, QStringLiteral("500 pt"));
            // Return makes the line edit report that editing is finished, so the typed top is
            // taken over before Apply is pressed.
            QTest::keyClick(top, Qt::Key_Return);
            m_stage = ApplyBookmark;
            return;
        }
        case ApplyBookmark: {
            auto *panel = propertiesPanel<VyPDFBookmarkPropertiesSideMenu>(view);
            if (!panel || !panel->applyButton()->isEnabled())
                return;
            QTest::mouseClick(panel->applyButton(), Qt::LeftButton);
            // The bookmarks tab has to show the new label right after Apply. If it doesn't, the
            // stage still moves on, but the "bookmark applied" line is absent and the test fails
            // on it.
            auto *bookmarks = openTab<VyPDFBookmarksSideMenu>(view, QStringLiteral("bookmarks"));
            if (bookmarks && bookmarks->model()->index(0, 0).data().toString() == QStringLiteral("Chapter 3"))
                vyChildReport(QStringLiteral("bookmark applied"));
            m_stage = OpenLink;
            return;
        }
        case OpenLink:
            if (!openLinkProperties(view))
                return;
            vyChildReport(QStringLiteral("link properties"));
            m_stage = EditLink;
            return;
        case EditLink: {
            auto *panel = propertiesPanel<VyPDFLinkPropertiesSideMenu>(view);
            if (!panel)
                return;
            panel->linkTypeComboBox()->setCurrentIndex(panel->linkTypeComboBox()->findText(QStringLiteral("Action")));
            VyPDFActionTreeEditWidget *chain = panel->actionTreeEditWidget();
            auto *tree = child<QTreeWidget>(chain, "actionsTreeWidget");
            // The menu entry is called "URI", the item it makes in the tree "Open web URI". The
            // tree has to hold that one item before its address can be typed.
            if (!newAction(chain, QStringLiteral("URI")) || tree->topLevelItemCount() != 1)
                return;
            tree->setCurrentItem(tree->topLevelItem(0));
            auto *uri = child<QLineEdit>(chain, "uriLineEdit");
            QTest::keyClick(uri, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(uri, QStringLiteral("https://example.org"));
            // The URI item has to be current when the second action is made, for the JavaScript
            // action is to become its follow-up: a child in the tree, not a second top-level item.
            // The reported chain shows which it was.
            tree->setCurrentItem(tree->topLevelItem(0));
            newAction(chain, QStringLiteral("Javascript"));
            vyChildReport(QStringLiteral("chain ") + describeChain(tree->topLevelItem(0)));
            m_stage = ApplyLink;
            return;
        }
        case ApplyLink: {
            auto *panel = propertiesPanel<VyPDFLinkPropertiesSideMenu>(view);
            if (!panel || !panel->applyButton()->isEnabled())
                return;
            QTest::mouseClick(panel->applyButton(), Qt::LeftButton);
            vyChildReport(QStringLiteral("link applied"));
            m_stage = Save;
            return;
        }
        case Save:
            if (!vyE2ESaveStep(&m_save, m_window, mainWidget, view->pdfDocument(), s_saveDialogs))
                return;
            m_stage = Done;
            finish(0);
            return;
        case ListBookmark: {
            if (!openBookmarkProperties(view))
                return;
            auto *panel = propertiesPanel<VyPDFBookmarkPropertiesSideMenu>(view);
            // Read from the edit widget and not from the document, so the report shows what the
            // user would see. A destination without a top is reported as "-", which keeps it apart
            // from a top of 0.
            const VyPDFDestinationData d = panel->destinationEditWidget()->destination();
            vyChildReport(QStringLiteral("bookmark %1 %2 %3 %4 page %5 kind %6 top %7")
                                  .arg(panel->labelLineEdit()->text(), panel->colorButton()->color().name(),
                                       panel->styleComboBox()->currentText(), panel->linkTypeComboBox()->currentText())
                                  .arg(d.pageIndex + 1)
                                  .arg(d.viewKind)
                                  .arg(d.hasTop ? QString::number(d.top) : QStringLiteral("-")));
            m_stage = ListLink;
            return;
        }
        case ListLink: {
            if (!openLinkProperties(view))
                return;
            auto *panel = propertiesPanel<VyPDFLinkPropertiesSideMenu>(view);
            auto *tree = child<QTreeWidget>(panel->actionTreeEditWidget(), "actionsTreeWidget");
            if (tree->topLevelItemCount() != 1)
                return;
            // The address field belongs to the current action, so the URI item is selected before
            // the field is read.
            tree->setCurrentItem(tree->topLevelItem(0));
            vyChildReport(QStringLiteral("link %1 %2 %3")
                                  .arg(panel->linkTypeComboBox()->currentText(), describeChain(tree->topLevelItem(0)),
                                       child<QLineEdit>(panel->actionTreeEditWidget(), "uriLineEdit")->text()));
            m_stage = Done;
            finish(0);
            return;
        }
        case Done:
            return;
        }
    }

    const QString m_source;
    VyE2ESaveAsPdf m_save;
};

// The save answers are installed before the program runs. The listing run gets them too but has no
// stage that saves.
int childMain(int p_argc, char **p_argv)
{
    vyE2EAnswerSavePrompts(qEnvironmentVariable(s_saveAsVar), &s_saveDialogs);
    return vyE2ERunProgram<ChildDriver>(p_argc, p_argv);
}

// Three letter pages; the bookmark "A" to page 1, a link on page 1 to page 2.
QByteArray sourceDocument()
{
    VyTestPdfWriter pdf;
    const int page1 = pdf.addPage("/MediaBox [0 0 612 792]");
    pdf.addPage("/MediaBox [0 0 612 792]");
    pdf.addPage("/MediaBox [0 0 612 792]");
    // The page markers count from 0, so %P1% is the second page and %P0% the first. Link and
    // bookmark both begin with a /Dest: the link has to lose it when it gets an action, the
    // bookmark keeps a destination.
    pdf.addAnnotation(page1, "/Subtype /Link /Rect [10 10 100 30] /Dest [%P1% /Fit]");
    const int outline = pdf.addOutline("A", {{"A", "/Dest [%P0% /Fit]"}});
    // Viewers reach the outline through the catalog; without this entry the bookmark would be in
    // the file but not be found.
    pdf.setCatalogEntries("/Outlines " + VyTestPdfWriter::ref(outline));
    return pdf.build();
}

} // namespace

class TestEndToEndProperties : public QObject
{
    Q_OBJECT

private slots:
    // Runs the child twice on files in one directory: first to edit and save, then, with the
    // result as its document, to list the panels. In between, qpdf and mutool read the saved file,
    // so a mistake that the program's writer and reader share would still show.
    void editBookmarkAndLinkAndSave()
    {
        for (const char *program : {"qpdf", "mutool"})
            QVERIFY2(!QStandardPaths::findExecutable(QString::fromLatin1(program)).isEmpty(), program);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString source = dir.filePath(QStringLiteral("properties.pdf"));
        const QString target = dir.filePath(QStringLiteral("edited.pdf"));
        QVERIFY(VyTestPdfWriter::writeFile(source, sourceDocument()));
        QProcessEnvironment variables;
        variables.insert(QString::fromLatin1(s_childVar), QStringLiteral("1"));
        variables.insert(QString::fromLatin1(s_saveAsVar), target);
        const VyChildRun run = vyRunChild(dir, variables, {source}, 120000);
        const QByteArray log = run.log();
        QVERIFY2(run.finished && run.succeeded, log.constData());
        for (const char *line : {"bookmark properties", "bookmark applied", "link properties",
                                 "chain Open web URI(Execute javascript)", "link applied", "saved"})
            QVERIFY2(run.lines.contains(QLatin1String(line)), qPrintable(QLatin1String(line) + "\n" + log));

        QByteArray report;
        QVERIFY2(qpdfCheckClean(target, &report), report.constData());
        const VyPeerRun outlines = runPeer(QStringLiteral("qpdf"),
                                           {QStringLiteral("--json"), QStringLiteral("--json-key=outlines"), target});
        // Missing keys or an empty list lead to empty values here and not to a crash, so a file
        // without an outline fails in the comparisons below.
        const QJsonObject item = QJsonDocument::fromJson(outlines.output)
                                         .object()
                                         .value(QStringLiteral("outlines"))
                                         .toArray()
                                         .at(0)
                                         .toObject();
        QCOMPARE(item.value(QStringLiteral("title")).toString(), QStringLiteral("Chapter 3"));
        QCOMPARE(item.value(QStringLiteral("destpageposfrom1")).toInt(), 3);
        const QJsonArray dest = item.value(QStringLiteral("dest")).toArray();
        // A destination is an array of page, kind and numbers, so the kind is at 1 and the top at
        // 2.
        QCOMPARE(dest.at(1).toString(), QStringLiteral("/FitH"));
        // Typed in points, the top is shown and read back in the user's unit
        // (cm, 4 decimals): 500 pt within a thousandth.
        QVERIFY2(qAbs(dest.at(2).toDouble() - 500.0) < 1e-3, qPrintable(QString::number(dest.at(2).toDouble())));

        const QJsonObject objects = qpdfObjects(target);
        const QJsonObject bookmark = qpdfResolved(objects, item.value(QStringLiteral("object"))).toObject();
        QCOMPARE(bookmark.value(QStringLiteral("/C")).toArray(), QJsonArray({1, 0, 0}));
        // In an outline item's /F, 1 is italic and 2 is bold.
        QCOMPARE(bookmark.value(QStringLiteral("/F")).toInt(), 2);
        QVERIFY(!bookmark.contains(QStringLiteral("/A")));
        QJsonObject link;
        // Annotations are found by their /Subtype in the whole object table. The source has one
        // link, so the loop can't pick a wrong one as long as saving adds none.
        for (const QJsonValue &object : objects) {
            const QJsonObject value = object.toObject().value(QStringLiteral("value")).toObject();
            if (value.value(QStringLiteral("/Subtype")) == QStringLiteral("/Link"))
                link = value;
        }
        // PDF doesn't permit /Dest and /A together in a link, so the old destination has to be
        // gone now that there is an action.
        QVERIFY(!link.contains(QStringLiteral("/Dest")));
        QVERIFY(!link.contains(QStringLiteral("/VY_PDF_BKP_A")));
        const QJsonObject uri = qpdfResolved(objects, link.value(QStringLiteral("/A"))).toObject();
        QCOMPARE(uri.value(QStringLiteral("/S")).toString(), QStringLiteral("/URI"));
        // The "u:" comes from qpdf, whose JSON marks text strings that way; it isn't part of the
        // saved address.
        QCOMPARE(uri.value(QStringLiteral("/URI")).toString(), QStringLiteral("u:https://example.org"));
        QJsonValue next = qpdfResolved(objects, uri.value(QStringLiteral("/Next")));
        // PDF allows /Next to be one action or an array of actions; both are accepted, and of an
        // array the first is looked at.
        if (next.isArray())
            next = qpdfResolved(objects, next.toArray().at(0));
        QCOMPARE(next.toObject().value(QStringLiteral("/S")).toString(), QStringLiteral("/JavaScript"));

        const VyPeerRun mutool =
                runPeer(QStringLiteral("mutool"), {QStringLiteral("show"), target, QStringLiteral("outline")});
        QVERIFY2(mutool.output.contains("Chapter 3"), mutool.output.constData());

        // Opened again, the panels show what was saved.
        QProcessEnvironment again;
        again.insert(QString::fromLatin1(s_childVar), QStringLiteral("1"));
        // With this set the child goes from WaitForDocument to ListBookmark and leaves the file as
        // it is.
        again.insert(QString::fromLatin1(s_listVar), QStringLiteral("1"));
        const VyChildRun listed = vyRunChild(dir, again, {target}, 120000);
        QVERIFY2(listed.finished && listed.succeeded, listed.log().constData());
        // The top went through cm with 4 decimals: 500 pt is 17.6389 cm, and that is 500.0003 pt.
        // QString::number() keeps six significant digits, so the report still says 500.
        QVERIFY2(listed.lines.contains(
                         QStringLiteral("bookmark Chapter 3 #ff0000 Bold Page destination page 3 kind 3 top 500")),
                 listed.log().constData());
        QVERIFY2(listed.lines.contains(
                         QStringLiteral("link Action Open web URI(Execute javascript) https://example.org")),
                 listed.log().constData());
    }
};

int main(int argc, char **argv)
{
    // Has to come before the QCoreApplication, since the child leaves making the process's one
    // application object to the program.
    if (qEnvironmentVariableIsSet(s_childVar))
        return childMain(argc, argv);
    QCoreApplication app(argc, argv);
    TestEndToEndProperties test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_e2e_properties.moc"
