/*
 * Edits a private copy of a PDF action chain: a tree lists the first action and its follow-ups,
 * and a stacked page below it shows the properties of the selected one. setAction clones the given
 * chain into m_rootAction, and each tree item carries a plain pointer into that chain, so items
 * have to go before the actions they point at. Selecting an item fills the matching page while
 * m_filling is set, which keeps the edit slots quiet. A user edit writes straight into the current
 * action and calls raiseChange, which schedules the delayed notification. The New, Delete and Move
 * slots change chain and tree together, so that the order of child items stays the Next order.
 */
#include "VyPDFActionTreeEditWidget.h"

#include "VyDelayedNotification.h"
#include "VyHelpers.h"
#include "VyPDFAcroFormFieldSelectionWidget.h"
#include "VyPDFAction.h"
#include "VyPDFDestinationEditWidget.h"
#include "VyPDFEngineAccess.h"
#include "VyPDFJavaScriptCodeEditWidget.h"
#include "VyPDFLibrary.h"
#include "VyToolbarScrollWidget.h"
#include "VyUserPrompts.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Column 0 of each item holds its action under this role, as a void pointer that does not own it.
const int ActionRole = Qt::UserRole + 1;

// The "New" menu: kind and PDF action type of each entry, in menu order.
struct NewEntry
{
    // Passed to VyPDFAction::create and kept as the menu entry's data. It must not be 0, which
    // on_newActionButton_triggered takes as no choice.
    int kind;
    // A separate numbering from kind, used here just to look up the entry's label.
    int rawType;
};
const NewEntry NewEntries[] = {{VYPDF_ACTION_GOTO, 1},        {VYPDF_ACTION_REMOTEGOTO, 2},
                               {VYPDF_ACTION_URI, 6},         {VYPDF_ACTION_LAUNCH, 4},
                               {VYPDF_ACTION_NAMED, 10},      {VYPDF_ACTION_RESETFORM, 12},
                               {VYPDF_ACTION_SUBMITFORM, 11}, {VYPDF_ACTION_JAVASCRIPT, 14}};

// The named actions offered, index = combo box entry; 0 names nothing.
const char *const NamedActionNames[] = {"", "NextPage", "PrevPage", "FirstPage", "LastPage", "Print", "SaveAs"};

// The cases must follow the order of NamedActionNames. A name added there without a case here
// would be labelled "None".
QString namedActionText(int p_index)
{
    switch (p_index) {
    case 1:
        return VyPDFActionTreeEditWidget::tr("Go to next page");
    case 2:
        return VyPDFActionTreeEditWidget::tr("Go to previous page");
    case 3:
        return VyPDFActionTreeEditWidget::tr("Go to first page");
    case 4:
        return VyPDFActionTreeEditWidget::tr("Go to last page");
    case 5:
        return VyPDFActionTreeEditWidget::tr("Print document");
    case 6:
        return VyPDFActionTreeEditWidget::tr("Save document as");
    default:
        return VyPDFActionTreeEditWidget::tr("None");
    }
}

// The PDF action type an item shows: the engine dictionary's when the
// action was read from one, else its class's.
int shownRawType(const VyPDFAction *p_action)
{
    // The engine is asked under its lock, and the locker lives until the return value has been
    // read.
    if (p_action->engineAction()) {
        VyPDFEngineLocker locker;
        return VyPDFAction_GetRawType(p_action->engineAction());
    }
    return p_action->rawType();
}

// Uses a work list like setAction, so the depth of a chain costs no call stack. The item must
// already be in the tree, because QTreeWidgetItem::setExpanded has no effect before that.
void expandAll(QTreeWidgetItem *p_item)
{
    QList<QTreeWidgetItem *> work {p_item};
    while (!work.isEmpty()) {
        QTreeWidgetItem *item = work.takeLast();
        item->setExpanded(true);
        for (int i = 0; i < item->childCount(); ++i)
            work << item->child(i);
    }
}

// The object name is more than a label: connectSlotsByName matches it with the on_<name>_<signal>
// slots, so renaming a button here without its slot cuts the connection.
QToolButton *toolButton(QWidget *p_parent, const char *p_name, const QString &p_icon, const QString &p_toolTip)
{
    auto *button = new QToolButton(p_parent);
    button->setObjectName(QLatin1String(p_name));
    button->setIcon(loadIcon(p_icon));
    button->setToolTip(p_toolTip);
    return button;
}

QLabel *newLabel(QWidget *p_parent, const char *p_name, const QString &p_text)
{
    auto *label = new QLabel(p_text, p_parent);
    label->setObjectName(QLatin1String(p_name));
    return label;
}

// A maximum of 0 or less leaves QLineEdit's own default limit in place. As with the buttons, the
// name ties the field to its textChanged slot.
QLineEdit *newLineEdit(QWidget *p_parent, const char *p_name, int p_maxLength = -1)
{
    auto *edit = new QLineEdit(p_parent);
    edit->setObjectName(QLatin1String(p_name));
    if (p_maxLength > 0)
        edit->setMaxLength(p_maxLength);
    return edit;
}

// A grid page with the label column and field column stretched 1 : 3.
QGridLayout *gridOf(QWidget *p_page)
{
    auto *grid = new QGridLayout(p_page);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 3);
    return grid;
}

// The row is created without a parent; the grid adopts it in addLayout. Both widgets already
// belong to the page.
QHBoxLayout *fieldRow(QWidget *p_field, QWidget *p_button)
{
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(p_field);
    row->addWidget(p_button);
    return row;
}

} // namespace

VyPDFActionTreeEditWidget::VyPDFActionTreeEditWidget(QWidget *p_parent, bool p_showLabel)
    : QWidget(p_parent), m_pending(new VyDelayedNotification(this))
{
    // Has to come first: the steps below use the menu, the label and the stack, and
    // connectSlotsByName can find just those children that exist when it runs.
    buildForm();
    m_treeLabel->setVisible(p_showLabel);
    for (const NewEntry &entry : NewEntries) {
        QAction *item = m_newMenu->addAction(VyPDFActionHelper::actionTypeName(entry.rawType, false, true));
        // The kind travels with the entry, so the New slot and setJavaScriptOnly need no knowledge
        // of the menu order.
        item->setData(entry.kind);
    }
    connect(m_pending, &VyDelayedNotification::sTriggered, this, &VyPDFActionTreeEditWidget::sDelayedChangesMade);
    // Wires up the on_... slots by object name. Widgets created later, such as the field
    // selections, are not covered and get their connections by hand.
    QMetaObject::connectSlotsByName(this);
    // Connected by hand because the slot's name does not follow the on_<object>_<signal> pattern.
    connect(m_destEditWidget, &VyPDFDestinationEditWidget::sDelayedChangesMade, this,
            &VyPDFActionTreeEditWidget::onDestEditWidgetDelayedChangesMade);
    m_stack->setCurrentIndex(EmptyPage);
    updateButtons();
}

VyPDFActionTreeEditWidget::~VyPDFActionTreeEditWidget()
{
    // Cancelled first, so that no notification is still waiting while the members are taken down.
    m_pending->cancel();
    // The items point into the chain.
    m_tree->clear();
    delete m_rootAction;
}

// ---- Form ----------------------------------------------------------------------------

void VyPDFActionTreeEditWidget::buildForm()
{
    // Builds all widgets once. Anything that depends on the document is left out here and added by
    // rebuildFieldSelectionPages.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_treeLabel = newLabel(this, "actionTreeLabel", tr("Actions to be executed:"));
    layout->addWidget(m_treeLabel);
    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("actionsTreeWidget"));
    m_tree->setColumnCount(1);
    m_tree->setHeaderHidden(true);
    m_tree->setIndentation(10);
    m_tree->setUniformRowHeights(true);
    m_tree->setFixedHeight(150);
    layout->addWidget(m_tree);

    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addStretch(1);
    m_upButton =
            toolButton(this, "moveActionUpButton", QStringLiteral(":/img/misc/up_16x16.png"), tr("Move action up"));
    m_upButton->setText(tr("Move up"));
    m_upButton->setToolButtonStyle(Qt::ToolButtonIconOnly);
    m_downButton = toolButton(this, "moveActionDownButton", QStringLiteral(":/img/misc/down_16x16.png"),
                              tr("Move action down"));
    m_downButton->setText(tr("Move down"));
    m_downButton->setToolButtonStyle(Qt::ToolButtonIconOnly);
    m_newButton =
            toolButton(this, "newActionButton", QStringLiteral(":/img/misc/new_16x16.png"), tr("Create a new action"));
    m_newButton->setText(tr("New"));
    m_newButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // A click opens the menu at once, so the button needs no clicked slot; the chosen entry
    // arrives through its triggered signal.
    m_newButton->setPopupMode(QToolButton::InstantPopup);
    // QToolButton::setMenu does not take ownership, hence the button as parent.
    m_newMenu = new QMenu(m_newButton);
    m_newButton->setMenu(m_newMenu);
    m_deleteButton = toolButton(this, "deleteActionButton", QStringLiteral(":/img/misc/delete_16x16.png"),
                                tr("Delete the selected action and all sub actions"));
    m_deleteButton->setText(tr("Delete"));
    m_deleteButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    for (QToolButton *b : {m_upButton, m_downButton, m_newButton, m_deleteButton})
        buttons->addWidget(b);
    layout->addLayout(buttons);

    m_propertiesLabel = newLabel(this, "actionPropertiesLabel", tr("Properties:"));
    layout->addWidget(m_propertiesLabel);
    m_stack = new VyStackedWidget(this);
    m_stack->setObjectName(QStringLiteral("actionPropertiesStackedWidget"));
    // Pages are added in enum order, so that a page constant is also its index in the stack. The
    // later setCurrentIndex calls rely on this.
    for (int page = EmptyPage; page <= JavaScriptPage; ++page)
        m_stack->addWidget(buildPage(page));
    m_stack->setSizeFollowsCurrent(false, true);
    layout->addWidget(m_stack);
    layout->addStretch(1);
}

// Builds one page and stores its input widgets in members. EmptyPage takes the default branch and
// stays bare.
QWidget *VyPDFActionTreeEditWidget::buildPage(int p_page)
{
    // Indexed by the page constant: a new page needs its name at the same position, as well as a
    // case below.
    static const char *const names[] = {"emptyPage",     "unsupportedPage", "uriActionPage",
                                        "launchPage",    "destEditPage",    "namedActionPage",
                                        "formResetPage", "formSubmitPage",  "javaScriptPage"};
    // Has no parent yet; buildForm hands it to the stack.
    auto *page = new QWidget;
    page->setObjectName(QLatin1String(names[p_page]));
    switch (p_page) {
    case UnsupportedPage: {
        auto *layout = new QVBoxLayout(page);
        layout->setContentsMargins(0, 0, 0, 0);
        QLabel *label = newLabel(page, "unsupportedLabel", tr("This action type is not supported for editing."));
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignCenter);
        label->setMinimumHeight(50);
        layout->addWidget(label);
        break;
    }
    case UriActionPage: {
        QGridLayout *grid = gridOf(page);
        m_uriLineEdit = newLineEdit(page, "uriLineEdit", UriMaxLength);
        m_uriOpenButton = toolButton(page, "uriOpenButton", QStringLiteral(":/img/misc/execute_16x16.png"),
                                     tr("Open URL in browser"));
        grid->addWidget(newLabel(page, "uriLabel", tr("URL:")), 0, 0);
        grid->addLayout(fieldRow(m_uriLineEdit, m_uriOpenButton), 0, 1);
        break;
    }
    case LaunchPage: {
        QGridLayout *grid = gridOf(page);
        m_fileLineEdit = newLineEdit(page, "fileLineEdit", FileMaxLength);
        m_fileBrowseButton =
                toolButton(page, "fileBrowseButton", QStringLiteral(":/img/misc/browse_16x16.png"), tr("Browse file"));
        grid->addWidget(newLabel(page, "fileLabel", tr("File:")), 0, 0);
        grid->addLayout(fieldRow(m_fileLineEdit, m_fileBrowseButton), 0, 1);
        break;
    }
    case DestEditPage: {
        QGridLayout *grid = gridOf(page);
        m_destTypeComboBox = new QComboBox(page);
        m_destTypeComboBox->setObjectName(QStringLiteral("destTypeComboBox"));
        // The index of an entry is used directly as the destination kind, both when an action is
        // shown and when the user picks one, so the order must match the kind constants.
        m_destTypeComboBox->addItems({tr("None"), tr("Page destination"), tr("Named page destination")});
        grid->addWidget(newLabel(page, "destTypeLabel", tr("Dest. type:")), 0, 0);
        grid->addWidget(m_destTypeComboBox, 0, 1);
        m_remoteFileLabel = newLabel(page, "remoteFileLabel", tr("File:"));
        // No length limit is given, so the matching slot has none to adjust, unlike those of the
        // URL and launch file fields.
        m_remoteFileLineEdit = newLineEdit(page, "remoteFileLineEdit");
        m_remoteFileBrowseButton = toolButton(page, "remoteFileBrowseButton",
                                              QStringLiteral(":/img/misc/browse_16x16.png"), tr("Browse PDF file"));
        grid->addWidget(m_remoteFileLabel, 1, 0);
        grid->addLayout(fieldRow(m_remoteFileLineEdit, m_remoteFileBrowseButton), 1, 1);
        m_destEditWidget = new VyPDFDestinationEditWidget(page);
        m_destEditWidget->setObjectName(QStringLiteral("destEditWidget"));
        grid->addWidget(m_destEditWidget, 2, 0, 1, 2);
        break;
    }
    case NamedActionPage: {
        QGridLayout *grid = gridOf(page);
        m_namedActionComboBox = new QComboBox(page);
        m_namedActionComboBox->setObjectName(QStringLiteral("namedActionComboBox"));
        // Each entry shows a translated text but carries the PDF name as its data. Lookup and
        // storing go through the data, so the interface language has no influence on what is
        // saved.
        for (int i = 0; i < int(sizeof(NamedActionNames) / sizeof(NamedActionNames[0])); ++i)
            m_namedActionComboBox->addItem(namedActionText(i), QString::fromLatin1(NamedActionNames[i]));
        grid->addWidget(newLabel(page, "namedActionLabel", tr("Named action:")), 0, 0);
        grid->addWidget(m_namedActionComboBox, 0, 1);
        break;
    }
    case FormResetPage: {
        auto *layout = new QVBoxLayout(page);
        layout->setContentsMargins(0, 0, 0, 0);
        // An empty holder. rebuildFieldSelectionPage fills it once a document is known and
        // replaces the content when the document changes.
        m_formResetFields = new QWidget(page);
        // A layout created with a widget as parent installs itself there, so the pointer need not
        // be kept; it is reached later through layout().
        new QVBoxLayout(m_formResetFields);
        m_formResetFields->layout()->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(m_formResetFields);
        break;
    }
    case FormSubmitPage: {
        QGridLayout *grid = gridOf(page);
        m_formSubmitFormatComboBox = new QComboBox(page);
        m_formSubmitFormatComboBox->setObjectName(QStringLiteral("formSubmitFormatComboBox"));
        // The tick marks the supported format and the warning sign the others. The entry index is
        // stored as the action's format, and setFormatToolTip counts on entry 0 being the
        // supported one.
        const QIcon supported = loadIcon(QStringLiteral(":/img/misc/checkbox_tick_16x16.png"));
        const QIcon warning = loadIcon(QStringLiteral(":/img/messagebox/warning_16x16.png"));
        m_formSubmitFormatComboBox->addItem(supported, tr("FDF (Forms data format)"));
        m_formSubmitFormatComboBox->addItem(warning, tr("Not supported format (HTML)"));
        m_formSubmitFormatComboBox->addItem(warning, tr("Not supported format (XFDF)"));
        m_formSubmitFormatComboBox->addItem(warning, tr("Not supported format (PDF)"));
        grid->addWidget(newLabel(page, "formSubmitFormatLabel", tr("Format:")), 0, 0);
        grid->addWidget(m_formSubmitFormatComboBox, 0, 1);
        m_formSubmitUrlFileLineEdit = newLineEdit(page, "formSubmitUrlFileLineEdit", UriMaxLength);
        grid->addWidget(newLabel(page, "formSubmitUrlFileLabel", tr("URL:")), 1, 0);
        grid->addWidget(m_formSubmitUrlFileLineEdit, 1, 1);
        // Shared by the icon and the text beside it. Both are shown just for a submit action whose
        // hasOtherFlags() is true.
        const QString lossTip =
                tr("This action has features which are not editable and will get lost when changing this action.");
        m_formSubmitNonEditableIconLabel = newLabel(page, "formSubmitNonEditableIconLabel", QString());
        m_formSubmitNonEditableIconLabel->setPixmap(warning.pixmap(16, 16));
        m_formSubmitNonEditableIconLabel->setToolTip(lossTip);
        m_formSubmitNonEditableIconLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_formSubmitNonEditableLabel =
                newLabel(page, "formSubmitNonEditableLabel", tr("Action has non editable features"));
        m_formSubmitNonEditableLabel->setToolTip(lossTip);
        grid->addWidget(m_formSubmitNonEditableIconLabel, 2, 0);
        grid->addWidget(m_formSubmitNonEditableLabel, 2, 1);
        m_formSubmitFields = new QWidget(page);
        // The holder needs this layout, because rebuildFieldSelectionPage adds the selection
        // widget to it without checking for null.
        new QVBoxLayout(m_formSubmitFields);
        m_formSubmitFields->layout()->setContentsMargins(0, 0, 0, 0);
        grid->addWidget(m_formSubmitFields, 3, 0, 1, 2);
        break;
    }
    case JavaScriptPage: {
        QGridLayout *grid = gridOf(page);
        m_javaScriptLineEdit = newLineEdit(page, "javaScriptLineEdit");
        // Shows a line count and not the script itself, so typing here would make no sense;
        // changes go through the button.
        m_javaScriptLineEdit->setReadOnly(true);
        m_javaScriptEditButton = new QToolButton(page);
        m_javaScriptEditButton->setObjectName(QStringLiteral("javaScriptEditButton"));
        m_javaScriptEditButton->setText(QStringLiteral("..."));
        m_javaScriptEditButton->setMaximumWidth(30);
        m_javaScriptEditButton->setToolTip(tr("Edit the JavaScript code"));
        grid->addWidget(newLabel(page, "javaScriptLabel", tr("Javascript:")), 0, 0);
        grid->addLayout(fieldRow(m_javaScriptLineEdit, m_javaScriptEditButton), 0, 1);
        break;
    }
    default:
        break;
    }
    return page;
}

// ---- Content ---------------------------------------------------------------------------

VyPDFAction *VyPDFActionTreeEditWidget::actionOfItem(const QTreeWidgetItem *p_item)
{
    // Casts back to exactly the pointer type that newItem stored. Storing a derived pointer as
    // void and reading it as VyPDFAction would not be valid. A null item gives a null action, so
    // callers can pass currentItem() or a parent unchecked.
    return p_item ? static_cast<VyPDFAction *>(p_item->data(0, ActionRole).value<void *>()) : nullptr;
}

// A script that countLines puts at 3 lines gives "3 Line(s)", with the unit in the user's
// language.
QString VyPDFActionTreeEditWidget::lineCountText(const QString &p_script)
{
    return QStringLiteral("%1 %2").arg(countLines(p_script)).arg(tr("Line(s)"));
}

// The item comes back without a parent, so the caller has to place it in the tree. Its text names
// the action's type and not its properties, which is why property edits need not refresh it.
QTreeWidgetItem *VyPDFActionTreeEditWidget::newItem(VyPDFAction *p_action) const
{
    auto *item = new QTreeWidgetItem;
    item->setText(0, VyPDFActionHelper::actionTypeName(shownRawType(p_action), true, true));
    item->setData(0, ActionRole, QVariant::fromValue<void *>(p_action));
    return item;
}

// Null when nothing is selected. The edit slots run a dynamic_cast on the result, which turns null
// or an action of another class into null, and then leave without storing anything.
VyPDFAction *VyPDFActionTreeEditWidget::currentAction() const
{
    return actionOfItem(m_tree->currentItem());
}

// Searched for on each call instead of kept in a member, since the widget is replaced by every
// rebuild. The result is null while there is no document or no page.
VyPDFAcroFormFieldSelectionWidget *VyPDFActionTreeEditWidget::formResetFieldSelectionWidget() const
{
    return m_formResetFields->findChild<VyPDFAcroFormFieldSelectionWidget *>();
}

VyPDFAcroFormFieldSelectionWidget *VyPDFActionTreeEditWidget::formSubmitFieldSelectionWidget() const
{
    return m_formSubmitFields->findChild<VyPDFAcroFormFieldSelectionWidget *>();
}

// Clearing the tree also drops the current item, so the currentItemChanged slot can still run
// here. The actions must therefore be alive until clear() has returned. The null root afterwards
// lets the New slot start another chain.
void VyPDFActionTreeEditWidget::dropChain()
{
    m_tree->clear();
    delete m_rootAction;
    m_rootAction = nullptr;
}

// Replaces the selection widget in one holder. p_reset picks the texts and the slot for the reset
// page or for the submit page.
void VyPDFActionTreeEditWidget::rebuildFieldSelectionPage(QWidget *p_holder, bool p_reset)
{
    // Deleted at once and not with deleteLater, so that findChild cannot return the old widget
    // afterwards. Direct children are enough, as they take their own children with them.
    for (QWidget *w : p_holder->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        delete w;
    // Without a document or pages the holder stays empty, and the callers of the find methods have
    // to cope with null.
    if (!m_document || m_pageCount <= 0)
        return;
    auto *selection =
            p_reset ? new VyPDFAcroFormFieldSelectionWidget(
                    p_holder, m_document, m_pageCount, tr("Reset all fields"), tr("Reset selected fields"),
                    tr("Reset all but selected fields"), true, true, true, QString())
                    : new VyPDFAcroFormFieldSelectionWidget(
                            p_holder, m_document, m_pageCount, tr("Submit all fields"), tr("Submit selected fields"),
                            tr("Submit all but selected fields"), true, true, true, QString());
    p_holder->layout()->addWidget(selection);
    // This widget did not exist when the constructor ran connectSlotsByName, so each rebuild has
    // to connect it again.
    connect(selection, &VyPDFAcroFormFieldSelectionWidget::sChanged, this,
            p_reset ? &VyPDFActionTreeEditWidget::onFormResetPageFieldSelectWidgetChanged
                    : &VyPDFActionTreeEditWidget::onFormSubmitPageFieldSelectWidgetChanged);
}

void VyPDFActionTreeEditWidget::rebuildFieldSelectionPages()
{
    rebuildFieldSelectionPage(m_formResetFields, true);
    rebuildFieldSelectionPage(m_formSubmitFields, false);
}

// Replaces the document and the chain. p_action is cloned and stays with the caller, but it must
// not point into the chain held here, which is deleted before the clone is made. Loading counts as
// a change: a caller that does not want it reported can call resetChanges afterwards.
void VyPDFActionTreeEditWidget::setAction(FPDF_DOCUMENT p_document, int p_pageCount, const VyPDFAction *p_action)
{
    // Everything tied to the old document goes first: selection widgets, tree items and actions,
    // in that order.
    m_document = nullptr;
    m_pageCount = 0;
    rebuildFieldSelectionPages();
    dropChain();
    raiseChange();

    // The handle is kept and used later, for the field selections and for looking up named
    // destinations, so the document has to stay open until the next setAction or clear.
    m_document = p_document;
    m_pageCount = p_pageCount;
    rebuildFieldSelectionPages();
    // Without a document the tree stays empty, even if an action was given.
    if (m_document && p_action) {
        m_rootAction = VyPDFAction::clone(p_action);
        if (m_rootAction) {
            QTreeWidgetItem *top = newItem(m_rootAction);
            // Each item with its action, children in Next order; a work list
            // instead of recursion, so a long chain cannot exhaust the stack.
            QList<QTreeWidgetItem *> work {top};
            // Children are attached while their parent is handled, so taking from the end of the
            // list does not disturb their order. If A leads to B and C, and B to D, then B and C
            // go below A in that order, C is handled next, then B, which receives D.
            while (!work.isEmpty()) {
                QTreeWidgetItem *item = work.takeLast();
                const VyPDFAction *action = actionOfItem(item);
                for (int i = 0; i < action->nextActionCount(); ++i) {
                    QTreeWidgetItem *child = newItem(action->nextAction(i));
                    item->addChild(child);
                    work << child;
                }
            }
            // Added when complete, and before expandAll, which needs the items to be in the tree.
            m_tree->addTopLevelItem(top);
            expandAll(top);
            // Starts with nothing selected, so the empty page shows until the user picks an
            // action.
            m_tree->setCurrentItem(nullptr);
        }
    }
    raiseChange();
}

// Leaves no document, no chain and no selection widgets. Like setAction, it counts as a change.
void VyPDFActionTreeEditWidget::clear()
{
    m_document = nullptr;
    m_pageCount = 0;
    dropChain();
    rebuildFieldSelectionPages();
    raiseChange();
}

// Also cancels the waiting notification, so an edit made before this call is not reported after
// it.
void VyPDFActionTreeEditWidget::resetChanges()
{
    m_pending->cancel();
    m_changed = false;
}

// Restricts what can be added and nothing else: actions of other kinds already in the chain stay
// visible and editable. Passing false enables every entry again.
void VyPDFActionTreeEditWidget::setJavaScriptOnly(bool p_javaScriptOnly)
{
    for (QAction *entry : m_newMenu->actions())
        entry->setEnabled(!p_javaScriptOnly || entry->data().toInt() == VYPDF_ACTION_JAVASCRIPT);
}

// The common end of every edit. While a page is being filled it does nothing, since showing an
// action does not change it.
void VyPDFActionTreeEditWidget::raiseChange()
{
    if (m_filling)
        return;
    m_changed = true;
    m_pending->schedule();
}

// Moving works among the children of one parent, so the root can't be moved. With three children,
// the first can go down, the middle one both ways and the last one up. New stays enabled because
// it has a place for the action even without a selection.
void VyPDFActionTreeEditWidget::updateButtons()
{
    QTreeWidgetItem *current = m_tree->currentItem();
    QTreeWidgetItem *parent = current ? current->parent() : nullptr;
    m_deleteButton->setEnabled(current != nullptr);
    const int row = parent ? parent->indexOfChild(current) : -1;
    m_upButton->setEnabled(parent && row > 0);
    m_downButton->setEnabled(parent && row < parent->childCount() - 1);
    m_propertiesLabel->setVisible(current != nullptr);
    m_newButton->setEnabled(true);
}

// ---- Showing the selected action ---------------------------------------------------------

void VyPDFActionTreeEditWidget::showWhole(QLineEdit *p_edit, const QString &p_text, int p_limit)
{
    // A longer stored text shows whole; the limit only stops typing.
    p_edit->setMaxLength(qMax(p_limit, int(p_text.size())));
    // Has to follow setMaxLength, because QLineEdit cuts a new text to its limit. With a limit of
    // 100, a stored text of 130 characters raises it to 130, and a later one of 40 brings it back
    // to 100.
    p_edit->setText(p_text);
}

void VyPDFActionTreeEditWidget::setFormatToolTip(int p_index)
{
    m_formSubmitFormatComboBox->setToolTip(p_index == 0 ? tr("Export format is supported")
                                                        : tr("Export format is NOT supported\nbut can be selected."));
}

// Shows the selected action on its page. Setting the widgets fires the same signals as typing
// does, and m_filling makes the edit slots ignore them. Each way out must clear the flag again, or
// later edits would be dropped.
void VyPDFActionTreeEditWidget::on_actionsTreeWidget_currentItemChanged(QTreeWidgetItem *p_current, QTreeWidgetItem *)
{
    m_filling = true;
    updateButtons();
    VyPDFAction *action = actionOfItem(p_current);
    if (!action) {
        m_stack->setCurrentIndex(EmptyPage);
        m_filling = false;
        return;
    }
    // The static casts below rely on simplifiedType() naming the class of the action.
    switch (action->simplifiedType()) {
    case VYPDF_ACTION_URI:
        m_stack->setCurrentIndex(UriActionPage);
        showWhole(m_uriLineEdit, static_cast<VyPDFUriAction *>(action)->uri(), UriMaxLength);
        break;
    case VYPDF_ACTION_LAUNCH:
        m_stack->setCurrentIndex(LaunchPage);
        showWhole(m_fileLineEdit, static_cast<VyPDFLaunchAction *>(action)->filePath(), FileMaxLength);
        break;
    case VYPDF_ACTION_NAMED: {
        m_stack->setCurrentIndex(NamedActionPage);
        // The comparison respects case, as PDF names do. A name that is not offered gives -1,
        // which qMax turns into entry 0, "None". The action keeps its name, because the combo box
        // slot is muted during filling.
        const int index = m_namedActionComboBox->findData(static_cast<VyPDFNamedAction *>(action)->name(), Qt::UserRole,
                                                          Qt::MatchExactly | Qt::MatchCaseSensitive);
        m_namedActionComboBox->setCurrentIndex(qMax(0, index));
        break;
    }
    case VYPDF_ACTION_RESETFORM:
        m_stack->setCurrentIndex(FormResetPage);
        // There is no selection widget while the document is missing or has no pages; the page is
        // then shown empty.
        if (VyPDFAcroFormFieldSelectionWidget *fields = formResetFieldSelectionWidget())
            fields->setSelection(static_cast<VyPDFFormResetAction *>(action)->fieldSelection());
        break;
    case VYPDF_ACTION_SUBMITFORM: {
        auto *submit = static_cast<VyPDFFormSubmitAction *>(action);
        m_stack->setCurrentIndex(FormSubmitPage);
        showWhole(m_formSubmitUrlFileLineEdit, submit->url(), UriMaxLength);
        m_formSubmitFormatComboBox->setCurrentIndex(submit->format());
        // Called directly because currentIndexChanged stays silent when the index is the same as
        // before.
        setFormatToolTip(submit->format());
        m_formSubmitNonEditableIconLabel->setVisible(submit->hasOtherFlags());
        m_formSubmitNonEditableLabel->setVisible(submit->hasOtherFlags());
        if (VyPDFAcroFormFieldSelectionWidget *fields = formSubmitFieldSelectionWidget())
            fields->setSelection(submit->fieldSelection());
        break;
    }
    case VYPDF_ACTION_JAVASCRIPT:
        m_stack->setCurrentIndex(JavaScriptPage);
        m_javaScriptLineEdit->setText(lineCountText(static_cast<VyPDFJavaScriptAction *>(action)->script()));
        break;
    case VYPDF_ACTION_GOTO:
    case VYPDF_ACTION_REMOTEGOTO: {
        auto *goTo = static_cast<VyPDFGotoAction *>(action);
        // Null for a jump within this document. Both kinds share the page, and this pointer
        // decides whether the file row is shown.
        auto *remote = dynamic_cast<VyPDFRemoteGotoAction *>(action);
        m_stack->setCurrentIndex(DestEditPage);
        VyPDFDestinationData data;
        QString name;
        // A name within this document is resolved to its target, so that the editor can show it.
        // The name in a remote action belongs to another file and can't be looked up in
        // m_document, so data keeps its default.
        if (goTo->destinationKind() == VYPDF_DEST_NAMED) {
            name = goTo->namedDestination();
            if (!remote)
                data = namedDestinationData(m_document, name);
        } else if (goTo->destinationKind() == VYPDF_DEST_EXPLICIT) {
            data = goTo->destination();
        }
        // m_filling alone is not enough here: this editor reports with a delay, when the flag is
        // already cleared. So it is told that it is being updated, and its changes are reset at
        // the end.
        m_destEditWidget->setUpdating(true);
        // A remote action gets no document, as its pages are not those of the open one.
        m_destEditWidget->setDocument(remote ? nullptr : m_document);
        m_destEditWidget->setDestinationKind(goTo->destinationKind());
        m_destEditWidget->setNamedDestination(name);
        m_destEditWidget->setDestination(data);
        m_destEditWidget->setUpdating(false);
        m_destEditWidget->resetChanges();
        for (QWidget *w :
             std::initializer_list<QWidget *> {m_remoteFileLabel, m_remoteFileLineEdit, m_remoteFileBrowseButton}) {
            w->setVisible(remote != nullptr);
            w->setEnabled(remote != nullptr);
        }
        m_remoteFileLineEdit->setText(remote ? remote->filePath() : QString());
        // Keeps the index within the three entries: a kind below 0 shows as 0, one above 2 as 2.
        m_destTypeComboBox->setCurrentIndex(qBound(0, goTo->destinationKind(), 2));
        break;
    }
    default:
        m_stack->setCurrentIndex(UnsupportedPage);
        break;
    }
    m_filling = false;
}

// ---- Edits ----------------------------------------------------------------------------

void VyPDFActionTreeEditWidget::on_uriLineEdit_textChanged(const QString &p_text)
{
    if (m_filling)
        return;
    // Lets an overlong text shrink but not grow back. With a limit of 100 and a shown text of 130,
    // deleting 10 characters lowers the maximum to 120, and it ends at 100.
    m_uriLineEdit->setMaxLength(qMax(UriMaxLength, int(p_text.size())));
    if (auto *uri = dynamic_cast<VyPDFUriAction *>(currentAction())) {
        uri->setUri(p_text);
        raiseChange();
    }
}

// Stores the path as typed, with no check that the file exists. The limit follows the text down as
// in the URL field.
void VyPDFActionTreeEditWidget::on_fileLineEdit_textChanged(const QString &p_text)
{
    if (m_filling)
        return;
    m_fileLineEdit->setMaxLength(qMax(FileMaxLength, int(p_text.size())));
    if (auto *launch = dynamic_cast<VyPDFLaunchAction *>(currentAction())) {
        launch->setFilePath(p_text);
        raiseChange();
    }
}

// The field belongs to the destination page shared with local jumps; the cast makes sure that a
// path is stored just for a remote one.
void VyPDFActionTreeEditWidget::on_remoteFileLineEdit_textChanged(const QString &p_text)
{
    if (m_filling)
        return;
    if (auto *remote = dynamic_cast<VyPDFRemoteGotoAction *>(currentAction())) {
        remote->setFilePath(p_text);
        raiseChange();
    }
}

void VyPDFActionTreeEditWidget::on_destTypeComboBox_currentIndexChanged(int p_index)
{
    if (m_filling)
        return;
    auto *goTo = dynamic_cast<VyPDFGotoAction *>(currentAction());
    if (!goTo)
        return;
    // The index is the kind. It is stored first, because the steps below read the kind back from
    // the action.
    goTo->setDestinationKind(p_index);
    // The editor shows what the action now stores: the page it showed for
    // an explicit destination, the action's name for a named one.
    m_destEditWidget->setUpdating(true);
    m_destEditWidget->setDestinationKind(goTo->destinationKind());
    if (goTo->destinationKind() == VYPDF_DEST_NAMED)
        m_destEditWidget->setNamedDestination(goTo->namedDestination());
    m_destEditWidget->setUpdating(false);
    m_destEditWidget->resetChanges();
    // The editor was muted above, so it will not report the destination it now shows. It is copied
    // here, or the action would lack it until the next edit.
    if (goTo->destinationKind() == VYPDF_DEST_EXPLICIT)
        goTo->setDestination(m_destEditWidget->destination());
    raiseChange();
}

// Arrives some time after the edit, so the current action is looked up afresh. The kind decides
// which value is taken over; for the kind "None" nothing is copied, but the change is still
// raised.
void VyPDFActionTreeEditWidget::onDestEditWidgetDelayedChangesMade()
{
    if (m_filling)
        return;
    auto *goTo = dynamic_cast<VyPDFGotoAction *>(currentAction());
    if (!goTo)
        return;
    if (goTo->destinationKind() == VYPDF_DEST_EXPLICIT)
        goTo->setDestination(m_destEditWidget->destination());
    else if (goTo->destinationKind() == VYPDF_DEST_NAMED)
        goTo->setNamedDestination(m_destEditWidget->namedDestination());
    raiseChange();
}

void VyPDFActionTreeEditWidget::on_namedActionComboBox_currentIndexChanged(int p_index)
{
    if (m_filling)
        return;
    if (auto *named = dynamic_cast<VyPDFNamedAction *>(currentAction())) {
        // Stores the untranslated PDF name from the entry's data, not the text on display.
        named->setName(m_namedActionComboBox->itemData(p_index).toString());
        raiseChange();
    }
}

// The tool tip is set before the m_filling check, so that it also follows an index set by the
// program.
void VyPDFActionTreeEditWidget::on_formSubmitFormatComboBox_currentIndexChanged(int p_index)
{
    setFormatToolTip(p_index);
    if (m_filling)
        return;
    if (auto *submit = dynamic_cast<VyPDFFormSubmitAction *>(currentAction())) {
        submit->setFormat(p_index);
        raiseChange();
    }
}

// Same shrinking limit as in on_uriLineEdit_textChanged, with the text going to the submit
// action's address.
void VyPDFActionTreeEditWidget::on_formSubmitUrlFileLineEdit_textChanged(const QString &p_text)
{
    if (m_filling)
        return;
    m_formSubmitUrlFileLineEdit->setMaxLength(qMax(UriMaxLength, int(p_text.size())));
    if (auto *submit = dynamic_cast<VyPDFFormSubmitAction *>(currentAction())) {
        submit->setUrl(p_text);
        raiseChange();
    }
}

// Takes over the whole selection, not a difference. This works because the page was filled from
// the same action when it was selected.
void VyPDFActionTreeEditWidget::onFormResetPageFieldSelectWidgetChanged()
{
    if (m_filling)
        return;
    auto *reset = dynamic_cast<VyPDFFormResetAction *>(currentAction());
    if (!reset)
        return;
    if (VyPDFAcroFormFieldSelectionWidget *fields = formResetFieldSelectionWidget())
        reset->setFieldSelection(fields->selection());
    raiseChange();
}

// Counterpart of the reset slot; the two pages have separate selection widgets, so each slot reads
// its own.
void VyPDFActionTreeEditWidget::onFormSubmitPageFieldSelectWidgetChanged()
{
    if (m_filling)
        return;
    auto *submit = dynamic_cast<VyPDFFormSubmitAction *>(currentAction());
    if (!submit)
        return;
    if (VyPDFAcroFormFieldSelectionWidget *fields = formSubmitFieldSelectionWidget())
        submit->setFieldSelection(fields->selection());
    raiseChange();
}

// ---- The chain --------------------------------------------------------------------------

void VyPDFActionTreeEditWidget::on_newActionButton_triggered(QAction *p_entry)
{
    const int kind = p_entry ? p_entry->data().toInt() : 0;
    if (kind == 0)
        return;
    // The new action belongs to this method until the chain takes it, so every return before that
    // point has to delete it.
    VyPDFAction *action = VyPDFAction::create(kind);
    if (!action || action->simplifiedType() == VYPDF_ACTION_UNSUPPORTED) {
        delete action;
        return;
    }
    // The action goes below the selected one, or below the root if nothing is selected. With no
    // chain at all it becomes the root.
    QTreeWidgetItem *parent = m_tree->currentItem();
    if (!parent && m_rootAction)
        parent = m_tree->topLevelItem(0);
    QTreeWidgetItem *item = nullptr;
    if (VyPDFAction *parentAction = actionOfItem(parent)) {
        // Appended at the end of both lists, so the new item's row equals the action's place in
        // the Next order.
        parentAction->appendNextAction(action);
        item = newItem(action);
        parent->addChild(item);
        parent->setExpanded(true);
    } else if (!m_rootAction && m_tree->topLevelItemCount() == 0) {
        m_rootAction = action;
        item = newItem(action);
        m_tree->addTopLevelItem(item);
    }
    // No place was found, so nothing else holds the action.
    if (!item) {
        delete action;
        return;
    }
    m_tree->scrollToItem(item);
    // Making it current runs the currentItemChanged slot, which opens the page of the new action
    // and updates the buttons.
    m_tree->setCurrentItem(item);
    raiseChange();
}

// Removes the selected action with everything below it. Deleting the root empties the whole tree.
void VyPDFActionTreeEditWidget::on_deleteActionButton_clicked()
{
    QTreeWidgetItem *item = m_tree->currentItem();
    if (!item)
        return;
    if (QTreeWidgetItem *parent = item->parent()) {
        VyPDFAction *parentAction = actionOfItem(parent);
        // Fetched now because the item that holds the pointer is deleted before the action is
        // removed.
        VyPDFAction *action = actionOfItem(item);
        // Checks first that the parent really lists the action. If it does not, nothing is
        // touched, so tree and chain can't drift apart.
        bool listed = false;
        for (int i = 0; parentAction && i < parentAction->nextActionCount(); ++i)
            listed = listed || parentAction->nextAction(i) == action;
        if (!listed)
            return;
        // The items go first: none may point into the deleted chain.
        delete item;
        // Done after the items are gone: deleting the current item can select another one, and the
        // slot that runs then reads that item's action, which is still alive.
        parentAction->removeNextAction(action);
    } else {
        dropChain();
    }
    raiseChange();
}

// The chain moves first, and its answer decides: if it refuses, the tree is left as it was.
void VyPDFActionTreeEditWidget::on_moveActionUpButton_clicked()
{
    QTreeWidgetItem *item = m_tree->currentItem();
    QTreeWidgetItem *parent = item ? item->parent() : nullptr;
    if (!parent || !actionOfItem(parent)->moveNextActionUp(actionOfItem(item)))
        return;
    const int row = parent->indexOfChild(item);
    parent->takeChild(row);
    // For A, B, C with B selected, row is 1; taking B leaves A, C, and inserting at 0 gives B, A,
    // C.
    parent->insertChild(row - 1, item);
    // The view forgets the expanded state of an item that is taken out, so it is opened again with
    // all its sub items.
    expandAll(item);
    m_tree->scrollToItem(item);
    // Taking the item out made it lose its place as the current one. Selecting it again also
    // refreshes the buttons for its new row.
    m_tree->setCurrentItem(item);
    raiseChange();
}

void VyPDFActionTreeEditWidget::on_moveActionDownButton_clicked()
{
    QTreeWidgetItem *item = m_tree->currentItem();
    QTreeWidgetItem *parent = item ? item->parent() : nullptr;
    if (!parent || !actionOfItem(parent)->moveNextActionDown(actionOfItem(item)))
        return;
    const int row = parent->indexOfChild(item);
    parent->takeChild(row);
    // Counted after the removal: for A, B, C with B at row 1, taking it leaves A, C, and inserting
    // at 2 gives A, C, B.
    parent->insertChild(row + 1, item);
    expandAll(item);
    m_tree->scrollToItem(item);
    m_tree->setCurrentItem(item);
    raiseChange();
}

// ---- Files, addresses and scripts ---------------------------------------------------------

QString VyPDFActionTreeEditWidget::chooseFile(const QString &p_filter)
{
    // An empty result means that the user cancelled, and both callers then leave their field
    // alone. Without a known document path there is nothing to be relative to, so the chosen path
    // is returned without a question.
    const QString chosen = VyUserPrompts::openFileName(this, QString(), QString(), p_filter);
    if (chosen.isEmpty() || m_documentFilePath.isEmpty())
        return chosen;
    // Relative to the folder of the document, not to the working directory: for a document
    // /docs/forms/a.pdf, the file /docs/data/b.pdf becomes ../data/b.pdf.
    const QString relative = QFileInfo(m_documentFilePath).absoluteDir().relativeFilePath(chosen);
    // Joined with + and not with arg(), so a path that contains something like %1 appears
    // unchanged.
    const QString text = tr("The choosen file can be set as absolute or relative path.") + QStringLiteral("\n\n")
                         + tr("Absolute path") + QStringLiteral(": ") + chosen + QStringLiteral("\n\n")
                         + tr("Relative path") + QStringLiteral(": ") + relative + QStringLiteral("\n\n")
                         + tr("Do you want to apply the relative path?");
    switch (VyUserPrompts::message(this, tr("As relative path?"), text,
                                   VyMessageBox::Yes | VyMessageBox::No | VyMessageBox::Cancel,
                                   VyMessageBox::Question)) {
    case VyMessageBox::Yes:
        return relative;
    case VyMessageBox::No:
        return chosen;
    // Cancel drops the chosen file as well, instead of falling back to the absolute path.
    default:
        return QString();
    }
}

void VyPDFActionTreeEditWidget::on_fileBrowseButton_clicked()
{
    // "*": on Linux "*.*" would hide every name without a dot.
    const QString path = chooseFile(fileDialogFilter(tr("All Files"), QStringLiteral("*")));
    // Setting the text runs on_fileLineEdit_textChanged, which stores the path and raises the
    // change, so nothing more is needed here.
    if (!path.isEmpty())
        m_fileLineEdit->setText(path);
}

// Works like the browse button of the launch page, but offers PDF files; the path is stored by
// on_remoteFileLineEdit_textChanged.
void VyPDFActionTreeEditWidget::on_remoteFileBrowseButton_clicked()
{
    const QString path = chooseFile(fileDialogFilter(tr("PDF Files"), QStringLiteral("*.pdf")));
    if (!path.isEmpty())
        m_remoteFileLineEdit->setText(path);
}

void VyPDFActionTreeEditWidget::on_uriOpenButton_clicked()
{
    auto *uri = dynamic_cast<VyPDFUriAction *>(currentAction());
    if (!uri)
        return;
    // Read as an already encoded address, so existing percent sequences are not encoded twice;
    // tolerant mode mends small mistakes such as a stray space.
    const QUrl url = QUrl::fromEncoded(uri->uri().toUtf8(), QUrl::TolerantMode);
    if (!url.isValid() || url.isEmpty())
        return;
    // Only web and mail addresses leave the editor: a file: or javascript:
    // address would run something.
    const QString scheme = url.scheme().toLower();
    // An address typed without a scheme has an empty one here and gets the warning too.
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https") && scheme != QLatin1String("mailto")) {
        VyUserPrompts::warning(this, tr("Only web addresses (http, https) and mail addresses (mailto) can be opened "
                                        "from here."));
        return;
    }
    QDesktopServices::openUrl(url);
}

void VyPDFActionTreeEditWidget::on_javaScriptEditButton_clicked()
{
    auto *js = dynamic_cast<VyPDFJavaScriptAction *>(currentAction());
    if (!js)
        return;
    QString script = js->script();
    // Starts as true, so the script changes only if the editor window clears the flag.
    bool cancelled = true;
    // Becomes null if this widget is deleted while the window is open. It has to be tested before
    // currentAction(), which reads members.
    QPointer<VyPDFActionTreeEditWidget> alive(this);
    VyPDFJavaScriptCodeEditWidget::editScript(this, script, cancelled);
    // The editor (or its chain) may have gone while the window was open.
    if (cancelled || !alive || currentAction() != js)
        return;
    // js may be used again at this point: the check above compared it with the current action
    // without following the pointer.
    js->setScript(script);
    // The field holds just the line count and has no slot of its own, so it is refreshed by hand
    // and the change is raised here.
    m_javaScriptLineEdit->setText(lineCountText(script));
    raiseChange();
}
