/*
 * Edits which trigger events of a form field have actions, and the action chain behind each one.
 * The check marks in the list mirror m_map, and the stack shows a hint, an add link or the chain
 * editor for the current trigger. All triggers share that single chain editor: showItem() loads a
 * chain into it, and leaving the trigger writes pending changes back to m_map. Until then m_map
 * lags behind the editor, which is why OK first leaves the current trigger. editActions() then
 * copies m_map to the caller.
 */
#include "VyPDFAcroFormFieldActionsEditWidget.h"

#include "VyPDFActionTreeEditWidget.h"

#include "VyCustomTitlebarWindow.h"
#include "VyHelpers.h"
#include "VyPDFLibrary.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Marks the link in the hint label; onAddActionsLabelLinkClicked() compares against it, and it is
// not an address to open.
const char *const AddLink = "add-empty-actions";

QLabel *wrappedLabel(const QString &p_text, QWidget *p_parent)
{
    auto *label = new QLabel(p_text, p_parent);
    label->setWordWrap(true);
    return label;
}

} // namespace

VyPDFAcroFormFieldActionsEditWidget::VyPDFAcroFormFieldActionsEditWidget(QWidget *p_parent, FPDF_DOCUMENT p_document,
                                                                         int p_pageCount,
                                                                         const VyPDFActionTriggerMap *p_map)
    : QWidget(p_parent), m_document(p_document), m_pageCount(p_pageCount)
{
    // Filled before the list is built, because the check marks are read from it.
    VyPDFActionTriggerMap::assign(m_map, p_map);
    // Holds just for the first showing, to give the window a roomy start; onFirstShown() lifts it
    // again.
    setMinimumSize(700, 550);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(8);

    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(5);
    auto *left = new QVBoxLayout;
    left->setContentsMargins(0, 0, 0, 0);
    left->setSpacing(5);
    left->addWidget(new QLabel(tr("Trigger events") + QLatin1Char(':'), this));
    m_triggerList = new QListWidget(this);
    m_triggerList->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    // The key, not the row position, links a row to its entry in m_map, so rows can be reordered
    // freely. Keys 10 and 11 have no row, and loadTrigger() treats 12 to 15 as JavaScript only.
    // The texts are just marked for translation here and go through tr() in the loop.
    const struct
    {
        const char *text;
        int key;
        const char *tip;
    } triggers[] = {
            {QT_TR_NOOP("On activated"), -1, nullptr},
            {QT_TR_NOOP("On mouse enter"), 0, nullptr},
            {QT_TR_NOOP("On mouse leave"), 1, nullptr},
            {QT_TR_NOOP("On mouse pressed"), 2, nullptr},
            {QT_TR_NOOP("On mouse released"), 3, nullptr},
            {QT_TR_NOOP("On get focus"), 4, nullptr},
            {QT_TR_NOOP("On loose focus"), 5, nullptr},
            {QT_TR_NOOP("On page opened"), 6,
             QT_TR_NOOP("This event triggers if a page become the currently active page.\nOnly a single page can be "
                        "active at all times,\neven if several pages are visible.")},
            {QT_TR_NOOP("On page closed"), 7,
             QT_TR_NOOP("This event triggers if a page is no longer the active page.")},
            {QT_TR_NOOP("On page become visible"), 8, nullptr},
            {QT_TR_NOOP("On page become invisible"), 9, nullptr},
            {QT_TR_NOOP("On key stroke (Javascript)"), 12, nullptr},
            {QT_TR_NOOP("On formatted (Javascript)"), 13, nullptr},
            {QT_TR_NOOP("On value changed (Javascript)"), 14, nullptr},
            {QT_TR_NOOP("On recalculated (Javascript)"), 15, nullptr},
    };
    for (const auto &trigger : triggers) {
        auto *item = new QListWidgetItem(tr(trigger.text), m_triggerList);
        item->setData(KeyRole, trigger.key);
        item->setSizeHint(QSize(item->sizeHint().width(), 30));
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(m_map.isUnused(trigger.key) ? Qt::Unchecked : Qt::Checked);
        if (trigger.tip)
            item->setToolTip(tr(trigger.tip));
    }
    left->addWidget(m_triggerList);
    row->addLayout(left);

    auto *right = new QVBoxLayout;
    right->setContentsMargins(0, 0, 0, 0);
    right->setSpacing(5);
    right->addWidget(new QLabel(tr("Actions") + QLatin1Char(':'), this));
    m_stack = new QStackedWidget(this);
    // The pages must be added in the order of the Page enum: this hint is 0, the add link 1 and
    // the chain editor 2.
    QLabel *none = wrappedLabel(tr("Select a trigger event to edit actions."), m_stack);
    none->setAlignment(Qt::AlignCenter);
    m_stack->addWidget(none);

    auto *unused = new QWidget(m_stack);
    auto *unusedLayout = new QVBoxLayout(unused);
    unusedLayout->setContentsMargins(0, 0, 0, 0);
    unusedLayout->setSpacing(0);
    unusedLayout->addStretch(1);
    QLabel *noActions = wrappedLabel(tr("No actions are associated with the current trigger event."), unused);
    noActions->setAlignment(Qt::AlignHCenter);
    unusedLayout->addWidget(noActions);
    unusedLayout->addSpacing(30);
    m_addLabel = new QLabel(unused);
    m_addLabel->setTextFormat(Qt::MarkdownText);
    // Gives "[Click to add actions.](add-empty-actions)" before translation. With external links
    // off, a click raises linkActivated with the part in round brackets.
    m_addLabel->setText(QStringLiteral("[%1](%2)").arg(tr("Click to add actions."), QLatin1String(AddLink)));
    m_addLabel->setAlignment(Qt::AlignHCenter);
    m_addLabel->setOpenExternalLinks(false);
    connect(m_addLabel, &QLabel::linkActivated, this,
            &VyPDFAcroFormFieldActionsEditWidget::onAddActionsLabelLinkClicked);
    unusedLayout->addWidget(m_addLabel);
    unusedLayout->addStretch(1);
    m_stack->addWidget(unused);

    auto *chain = new QWidget(m_stack);
    auto *chainLayout = new QVBoxLayout(chain);
    chainLayout->setContentsMargins(0, 0, 0, 0);
    chainLayout->setSpacing(0);
    m_chainEditor = new VyPDFActionTreeEditWidget(chain, false);
    if (m_chainEditor->layout())
        m_chainEditor->layout()->setContentsMargins(0, 0, 0, 0);
    chainLayout->addWidget(m_chainEditor);
    chainLayout->addStretch(1);
    // Pending edits only enable OK here; the chain itself stays in the editor until the trigger is
    // left.
    connect(m_chainEditor, &VyPDFActionTreeEditWidget::sDelayedChangesMade, this,
            &VyPDFAcroFormFieldActionsEditWidget::onActionsEditWidgetDelayedChangesMade);
    m_stack->addWidget(chain);
    m_stack->setCurrentIndex(NoTriggerPage);
    right->addWidget(m_stack);
    row->addLayout(right);
    layout->addLayout(row);

    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(0);
    buttons->addStretch(1);
    m_okButton = new QPushButton(loadIcon(QStringLiteral(":img/misc/checkbox_tick.svg")), tr("OK"), this);
    m_okButton->setIconSize(QSize(24, 24));
    // Enabled by the first change of a check mark or of a chain, and not disabled again.
    m_okButton->setEnabled(false);
    auto *cancel = new QPushButton(loadIcon(QStringLiteral(":img/misc/close.svg")), tr("Cancel"), this);
    cancel->setIconSize(QSize(24, 24));
    buttons->addWidget(m_okButton);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(m_okButton, &QPushButton::clicked, this, &VyPDFAcroFormFieldActionsEditWidget::onOKButtonClicked);
    connect(cancel, &QPushButton::clicked, this, &VyPDFAcroFormFieldActionsEditWidget::onCancelButtonClicked);

    // Connected after the list is filled, since setting the initial check marks would otherwise
    // run the change handler for items still being built.
    connect(m_triggerList, &QListWidget::currentItemChanged, this,
            &VyPDFAcroFormFieldActionsEditWidget::onTriggerListWidgetCurrentItemChanged);
    connect(m_triggerList, &QListWidget::itemChanged, this,
            &VyPDFAcroFormFieldActionsEditWidget::onTriggerListWidgetItemChanged);
}

VyPDFAcroFormFieldActionsEditWidget::~VyPDFAcroFormFieldActionsEditWidget()
{
    // Empties the widget's own copy; the caller's map is separate from it.
    m_map.clear();
}

void VyPDFAcroFormFieldActionsEditWidget::editActions(QWidget *p_parent, FPDF_DOCUMENT p_document, int p_pageCount,
                                                      VyPDFActionTriggerMap *p_map, bool *p_cancelled)
{
    VyPDFRenderBlocker renderBlocker;
    VyPDFPlatformPumpBlocker pumpBlocker;
    // Preset so that every way out except OK reports a cancel, including an editor destroyed while
    // the window was open.
    if (p_cancelled)
        *p_cancelled = true;
    QPointer<VyCustomTitlebarWindow> window = newModalToolWindow(p_parent, tr("Edit form field actions"), true);
    // The editor's map is read after the window has closed, so closing must not delete it.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    QPointer<VyPDFAcroFormFieldActionsEditWidget> editor =
            new VyPDFAcroFormFieldActionsEditWidget(window, p_document, p_pageCount, p_map);
    execModalTitlebarWindow(window, editor);
    if (editor && !editor->m_cancelled) {
        if (p_cancelled)
            *p_cancelled = false;
        // Has to happen before the window is deleted, because m_map goes with the editor. With a
        // null p_map the edits are dropped, though *p_cancelled still becomes false.
        if (p_map)
            VyPDFActionTriggerMap::assign(*p_map, &editor->m_map);
    }
    delete window.data();
}

void VyPDFAcroFormFieldActionsEditWidget::showEvent(QShowEvent *p_event)
{
    QWidget::showEvent(p_event);
    // A widget gets a show event each time it is shown, so the flag limits this to the first. The
    // zero timer runs the slot once control is back in the event loop, after the window has been
    // laid out with the large minimum.
    if (!m_shownOnce) {
        m_shownOnce = true;
        QTimer::singleShot(0, this, &VyPDFAcroFormFieldActionsEditWidget::onFirstShown);
    }
}

void VyPDFAcroFormFieldActionsEditWidget::onFirstShown()
{
    // Lets the user shrink the window below 700 x 550; the layout's own minimum still applies.
    setMinimumSize(0, 0);
}

void VyPDFAcroFormFieldActionsEditWidget::loadTrigger(QListWidgetItem *p_item)
{
    if (!p_item || p_item->checkState() != Qt::Checked)
        return;
    const int key = p_item->data(KeyRole).toInt();
    // A checked item is normally in the map already, as the change handler updates the map before
    // it shows the item.
    if (m_map.isUnused(key))
        return;
    m_chainEditor->setAction(m_document, m_pageCount, m_map.action(key));
    m_chainEditor->setJavaScriptOnly(key >= 12 && key <= 15);
    // Loading must not count as an edit. Otherwise leaving the trigger would store a chain the
    // user never touched.
    m_chainEditor->resetChanges();
}

void VyPDFAcroFormFieldActionsEditWidget::showItem(QListWidgetItem *p_item)
{
    if (!p_item) {
        m_stack->setCurrentIndex(NoTriggerPage);
    } else if (p_item->checkState() == Qt::Checked) {
        // The checked case turns the page first and then fills the shared editor with this
        // trigger's chain.
        m_stack->setCurrentIndex(ChainPage);
        loadTrigger(p_item);
    } else {
        m_stack->setCurrentIndex(UnusedTriggerPage);
    }
}

void VyPDFAcroFormFieldActionsEditWidget::onTriggerListWidgetCurrentItemChanged(QListWidgetItem *p_current,
                                                                                QListWidgetItem *p_previous)
{
    // Storing comes before showItem(), which reloads the shared editor. Going from key 4 to key 5
    // with edits pending saves the chain under 4 and then loads that of 5. An unchecked previous
    // trigger is skipped, because its entry has been removed from the map.
    if (p_previous && p_previous->checkState() == Qt::Checked && m_chainEditor->hasChanges()) {
        const int key = p_previous->data(KeyRole).toInt();
        // An emptied chain goes through clearAt() and not remove(), which is kept for triggers the
        // user unchecks.
        if (m_chainEditor->action())
            m_map.setAction(key, m_chainEditor->action());
        else
            m_map.clearAt(key);
        m_chainEditor->resetChanges();
    }
    showItem(p_current);
}

// The list raises itemChanged for other item data as well, so the check mark is compared with the
// map and nothing is done when the two agree. The map is updated before the item is shown, because
// loadTrigger() returns early for an unused key.
void VyPDFAcroFormFieldActionsEditWidget::onTriggerListWidgetItemChanged(QListWidgetItem *p_item)
{
    if (!p_item)
        return;
    const int key = p_item->data(KeyRole).toInt();
    const bool checked = p_item->checkState() == Qt::Checked;
    if (checked && m_map.isUnused(key)) {
        m_map.clearAt(key);
        m_okButton->setEnabled(true);
    } else if (!checked && !m_map.isUnused(key)) {
        m_map.remove(key);
        m_okButton->setEnabled(true);
    }
    if (p_item == m_triggerList->currentItem()) {
        // An unchecked trigger's pending chain is dropped with it.
        if (!checked)
            m_chainEditor->resetChanges();
        showItem(p_item);
    } else {
        // Changing the mark of another row also selects it. The current-item handler then stores
        // the chain of the row being left and shows this one.
        m_triggerList->setCurrentItem(p_item);
    }
}

void VyPDFAcroFormFieldActionsEditWidget::onAddActionsLabelLinkClicked(const QString &p_link)
{
    QListWidgetItem *item = m_triggerList->currentItem();
    // Checking the item is enough: the change handler adds the trigger to the map, enables OK and
    // turns to the chain page.
    if (p_link == QLatin1String(AddLink) && item && item->checkState() != Qt::Checked)
        item->setCheckState(Qt::Checked);
}

void VyPDFAcroFormFieldActionsEditWidget::onActionsEditWidgetDelayedChangesMade()
{
    m_okButton->setEnabled(true);
}

void VyPDFAcroFormFieldActionsEditWidget::onOKButtonClicked()
{
    // Leaving the current trigger stores its pending chain.
    m_triggerList->setCurrentItem(nullptr);
    // Follows the store above, so that by the time editActions() sees an accepted dialog, m_map
    // holds the last chain too.
    m_cancelled = false;
    closeHostTitlebarWindow(this);
}

// Edits already stored in m_map need no undoing, since editActions() does not copy the map after a
// cancel.
void VyPDFAcroFormFieldActionsEditWidget::onCancelButtonClicked()
{
    m_cancelled = true;
    closeHostTitlebarWindow(this);
}
