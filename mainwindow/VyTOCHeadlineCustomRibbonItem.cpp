/*
 * Shows a headline level as a coloured swatch beside a combo box and keeps both in step with a
 * command action. A change can start at either end: a pick in the box writes the level into the
 * action's custom data and triggers it, while custom data applied to the action selects the
 * matching entry. The action lives as a child of the combo box and is looked up there when needed.
 * Entry index and level differ by one throughout, index 0 being level 1.
 */
#include "VyTOCHeadlineCustomRibbonItem.h"

#include "VyMainWidget.h"

#include "VyAction.h"
#include "VyCommandAction.h"
#include "VyCommandId.h"
#include "VyCommandManager.h"
#include "VyPDFPage.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>

VyTOCHeadlineCustomRibbonItem::VyTOCHeadlineCustomRibbonItem(QWidget *p_parent, VyMainWidget *p_mainWidget)
    : QWidget(p_parent), VyRibbonItem(2)
{
    setFixedHeight(28);
    for (int n = 1; n <= 6; ++n) {
        m_swatches[n - 1] = QPixmap(24, 24);
        m_swatches[n - 1].fill(VyPDFPage::headlineTagColor(n));
    }
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    const QString tip = tr("Headline type");
    const QString whatsThis = tr("The headline type is used when marking headlines for the table of contents.");
    m_swatch = new QLabel(this);
    m_swatch->setToolTip(tip);
    m_swatch->setWhatsThis(whatsThis);
    applyWidgetTooltipTable(m_swatch, QKeySequence());
    m_comboBox = new QComboBox(this);
    m_comboBox->setEditable(false);
    m_comboBox->setInsertPolicy(QComboBox::NoInsert);
    m_comboBox->setFixedWidth(90);
    m_comboBox->setToolTip(tip);
    m_comboBox->setWhatsThis(whatsThis);
    applyWidgetTooltipTable(m_comboBox, QKeySequence());
    for (int n = 1; n <= 6; ++n) {
        m_comboBox->addItem(QStringLiteral("%1 %2").arg(tr("Headline")).arg(n), n);
        m_comboBox->setItemData(n - 1, VyPDFPage::headlineTagColor(n), Qt::BackgroundRole);
        m_comboBox->setItemData(n - 1, int(Qt::AlignRight), Qt::TextAlignmentRole);
        // Each entry is drawn in its own size, falling as the level rises: 13 - 1 = 12 points for
        // level 1, 13 - 6 = 7 points for level 6.
        QFont font(m_comboBox->font().family());
        font.setPointSize(13 - n);
        m_comboBox->setItemData(n - 1, font, Qt::FontRole);
    }
    // The box keeps its 90 pixels; its list is as wide as its widest entry
    // (each in its own size), so that no entry is shortened.
    m_comboBox->view()->setMinimumWidth(m_comboBox->view()->sizeHintForColumn(0)
                                        + 2 * m_comboBox->view()->frameWidth());
    layout->addWidget(m_swatch);
    layout->addWidget(m_comboBox);
    showSwatch(1);
    if (p_mainWidget) {
        VyCommandAction *action =
                p_mainWidget->commandManager()->createAction(VyCommandId::TOCHeadlineTag, QIcon(), QString(), false, 0);
        // commandAction() finds the action by searching the box's children, so without this parent
        // the slots would get null and do nothing with the command.
        action->setParent(m_comboBox);
        connect(action, &VyCommandAction::sCustomDataApplied, this,
                &VyTOCHeadlineCustomRibbonItem::onCommandActionCustomDataApplied);
        connect(action, &QAction::changed, this, &VyTOCHeadlineCustomRibbonItem::onCommandActionChanged);
        // Takes over the level and enabled state the action already has. The box's own signal is
        // connected only after this, so the initial selection does not trigger the command.
        onCommandActionCustomDataApplied(action->customData());
        onCommandActionChanged();
    }
    connect(m_comboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &VyTOCHeadlineCustomRibbonItem::onHeadlineTagComboBoxCurrentIndexChanged);
}

VyCommandAction *VyTOCHeadlineCustomRibbonItem::commandAction() const
{
    return m_comboBox->findChild<VyCommandAction *>();
}

void VyTOCHeadlineCustomRibbonItem::showSwatch(int p_level)
{
    if (p_level < 1 || p_level > 6)
        return;
    m_shownLevel = p_level;
    m_swatch->setPixmap(m_swatches[p_level - 1]);
}

void VyTOCHeadlineCustomRibbonItem::onCommandActionCustomDataApplied(QVariantHash p_data)
{
    // A missing key gives an invalid value, which fails the type test just as a level stored as
    // text does, even one that could be converted.
    const QVariant value = p_data.value(QStringLiteral("headline_tag"));
    if (value.userType() != QMetaType::Int)
        return;
    const int level = value.toInt();
    // Only the six levels select an entry.
    if (level < 1 || level > 6)
        return;
    // If this moves the box to another entry, its signal runs the combo box slot, which writes the
    // same level back and triggers the action. Selecting the entry that is already current emits
    // nothing, so the exchange ends there.
    m_comboBox->setCurrentIndex(level - 1);
    showSwatch(level);
}

void VyTOCHeadlineCustomRibbonItem::onCommandActionChanged()
{
    VyCommandAction *action = commandAction();
    if (action && action->isEnabled() != isEnabled())
        setEnabled(action->isEnabled());
}

void VyTOCHeadlineCustomRibbonItem::onHeadlineTagComboBoxCurrentIndexChanged(int p_index)
{
    // The level comes from the entry's user data, set when the entry was added, and not from its
    // translated text.
    const int level = m_comboBox->itemData(p_index).toInt();
    if (VyCommandAction *action = commandAction()) {
        action->setCustomDataValue(QStringLiteral("headline_tag"), level);
        action->trigger();
    }
    showSwatch(level);
}
