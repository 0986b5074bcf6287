/*
 * Fills a tree with the main widget's pinnable commands and reports the ones the user picks. Each
 * leaf carries its action's address, and the selection handler turns the selected leaves back into
 * the pointers in m_selected. That list alone decides whether Select is enabled and what the
 * signal carries. Select and a double click end in the same method, which closes the host window
 * first and emits afterwards.
 */
#include "VyPDFQuickPinFunctionChooseWidget.h"

#include "VyMainWidget.h"

#include "VyCustomTitlebarWindow.h"
#include "VyHelpers.h"

#include "VyApplication.h"
#include "VyCommandAction.h"
#include "VyCommandActionOrder.h"
#include "VyCommandManager.h"

#include <QHBoxLayout>
#include <QMap>
#include <QPushButton>
#include <QSet>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Item data role of the leaves that holds the address of the leaf's action as a quint64. Category
// rows have no value under it.
constexpr int ActionRole = Qt::UserRole + 1;

// Gives both the caption of a leaf and its sort key, so the order always matches what is
// displayed.
QString displayText(const VyCommandAction *p_action)
{
    // The quick access text is plain; an action's text marks mnemonics (and
    // writes "&" as "&&"), which the list shows as its button does.
    return p_action->hasQuickAccessText() ? p_action->quickAccessText() : withoutMnemonics(p_action->text());
}

} // namespace

VyPDFQuickPinFunctionChooseWidget::VyPDFQuickPinFunctionChooseWidget(QWidget *p_parent) : QWidget(p_parent)
{
    // Makes the signal's list type known to Qt by name at run time, which queued connections need
    // to copy the argument.
    qRegisterMetaType<QList<const VyCommandAction *>>();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(5, 5, 5, 5);
    layout->setSpacing(5);
    m_tree = new QTreeWidget(this);
    m_tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_tree->setHeaderHidden(true);
    m_tree->setFixedSize(350, 400);
    m_tree->setIconSize(QSize(16, 16));
    connect(m_tree, &QTreeWidget::itemSelectionChanged, this,
            &VyPDFQuickPinFunctionChooseWidget::onQuickPinFunctionListItemSelectionChanged);
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this,
            &VyPDFQuickPinFunctionChooseWidget::onQuickPinFunctionListItemDoubleClicked);
    layout->addWidget(m_tree);

    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(5);
    const auto iconButton = [this, row](const char *p_icon, const QString &p_tip) {
        auto *button = new QPushButton(this);
        button->setIcon(loadIcon(QLatin1String(p_icon)));
        button->setIconSize(QSize(16, 16));
        button->setToolTip(p_tip);
        row->addWidget(button);
        return button;
    };
    connect(iconButton(":img/misc/unfold_all.svg", tr("Expand all")), &QPushButton::clicked, this,
            &VyPDFQuickPinFunctionChooseWidget::onExpandAllButtonClicked);
    connect(iconButton(":img/misc/fold_all.svg", tr("Collapse all")), &QPushButton::clicked, this,
            &VyPDFQuickPinFunctionChooseWidget::onCollapseAllButtonClicked);
    row->addStretch();
    m_selectButton = new QPushButton(tr("Select"), this);
    connect(m_selectButton, &QPushButton::clicked, this, &VyPDFQuickPinFunctionChooseWidget::onSelectButtonClicked);
    row->addWidget(m_selectButton);
    auto *cancel = new QPushButton(tr("Cancel"), this);
    connect(cancel, &QPushButton::clicked, this, &VyPDFQuickPinFunctionChooseWidget::onCancelButtonClicked);
    row->addWidget(cancel);
    layout->addLayout(row);
    // Must come after the Select button exists, because filling disables that button through
    // m_selectButton.
    fillQuickPinFunctionList(m_tree);
}

void VyPDFQuickPinFunctionChooseWidget::fillQuickPinFunctionList(QTreeWidget *p_tree)
{
    if (!p_tree)
        return;
    m_selectButton->setEnabled(false);
    p_tree->clear();
    VyApplication *app = VyApplication::instance();
    auto *main = app ? qobject_cast<VyMainWidget *>(app->mainWidget()) : nullptr;
    if (!main)
        return;
    // Each command once: the first made of its marked actions.
    QSet<int> taken;
    // QMap iterates in ascending key order, which is what sorts the categories by path.
    QMap<QString, QList<VyCommandAction *>> categories;
    // Creation order matters here: the loop keeps the first action it meets for a command id and
    // skips later ones.
    const QList<VyCommandAction *> actions =
            vyCommandActionsInCreationOrder(main->commandManager()->actions().values());
    for (VyCommandAction *action : actions) {
        if (!action->hasQuickAccess() || taken.contains(action->commandId()))
            continue;
        taken.insert(action->commandId());
        const QString path = action->quickAccessPath();
        categories[path.isNull() ? QString(QLatin1String("")) : path].append(action);
    }
    const QIcon categoryIcon = loadIcon(QStringLiteral(":img/quick/category.svg"));
    for (auto it = categories.begin(); it != categories.end(); ++it) {
        auto *category = new QTreeWidgetItem(p_tree, {it.key()});
        category->setIcon(0, categoryIcon);
        // Keeps category rows out of the selection, since they stand for no command.
        category->setFlags(category->flags() & ~Qt::ItemIsSelectable);
        QList<VyCommandAction *> list = it.value();
        // The comparison goes by character code, so capitals sort before small letters. Equal
        // captions stay in creation order because the sort is stable.
        std::stable_sort(list.begin(), list.end(), [](const VyCommandAction *a, const VyCommandAction *b) {
            return displayText(a) < displayText(b);
        });
        for (const VyCommandAction *action : list) {
            auto *leaf = new QTreeWidgetItem(category, {displayText(action)});
            leaf->setIcon(0, action->icon());
            leaf->setToolTip(0, action->toolTip());
            // Only the address is stored and the tree does not own the action, so the actions must
            // outlive the use of these leaves.
            leaf->setData(0, ActionRole, QVariant::fromValue<quint64>(reinterpret_cast<quintptr>(action)));
        }
    }
    p_tree->expandAll();
}

void VyPDFQuickPinFunctionChooseWidget::onQuickPinFunctionListItemSelectionChanged()
{
    m_selected.clear();
    for (QTreeWidgetItem *item : m_tree->selectedItems()) {
        // A row without a parent is a category and has no action to read.
        if (!item->parent())
            continue;
        const auto *action =
                reinterpret_cast<const VyCommandAction *>(quintptr(item->data(0, ActionRole).toULongLong()));
        if (action)
            m_selected.append(action);
    }
    m_selectButton->setEnabled(!m_selected.isEmpty());
}

void VyPDFQuickPinFunctionChooseWidget::closeHost()
{
    closeHostTitlebarWindow(this);
}

void VyPDFQuickPinFunctionChooseWidget::onSelectButtonClicked()
{
    if (m_selected.isEmpty())
        return;
    // The copy keeps the emitted list independent of m_selected, which any selection change
    // rewrites.
    const QList<const VyCommandAction *> chosen = m_selected;
    closeHost();
    emit sQuickPinFunctionChoosen(chosen);
}

void VyPDFQuickPinFunctionChooseWidget::onCancelButtonClicked()
{
    closeHost();
}

void VyPDFQuickPinFunctionChooseWidget::onExpandAllButtonClicked()
{
    m_tree->expandAll();
}

void VyPDFQuickPinFunctionChooseWidget::onCollapseAllButtonClicked()
{
    m_tree->collapseAll();
}

// Hands over the whole current selection, not just the clicked row. The enabled state of the
// button serves as the test that something is selected.
void VyPDFQuickPinFunctionChooseWidget::onQuickPinFunctionListItemDoubleClicked(QTreeWidgetItem *p_item)
{
    if (p_item && m_selectButton->isEnabled())
        onSelectButtonClicked();
}
