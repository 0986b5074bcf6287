#pragma once

#include "VyRibbonCategory.h"

#include <QPixmap>
#include <QVariantHash>
#include <QWidget>

class QComboBox;
class QLabel;
class VyCommandAction;
class VyMainWidget;

// The headline level (1 to 6) the headline tagging tool marks text with: a
// swatch of the level's colour beside a combo box of the six levels, bound
// to command 204600 through its "headline_tag" custom data.
class VyTOCHeadlineCustomRibbonItem : public QWidget, public VyRibbonItem
{
    Q_OBJECT
public:
    VyTOCHeadlineCustomRibbonItem(QWidget *p_parent, VyMainWidget *p_mainWidget);
    QWidget *widget() override { return this; }
    QComboBox *comboBox() const { return m_comboBox; }
    QLabel *swatchLabel() const { return m_swatch; }
    // The level whose swatch shows; 0 before any.
    int shownLevel() const { return m_shownLevel; }

private slots:
    void onCommandActionCustomDataApplied(QVariantHash p_data);
    void onCommandActionChanged();
    void onHeadlineTagComboBoxCurrentIndexChanged(int p_index);

private:
    VyCommandAction *commandAction() const;
    void showSwatch(int p_level);

    QComboBox *m_comboBox = nullptr;
    QLabel *m_swatch = nullptr;
    QPixmap m_swatches[6];
    int m_shownLevel = 0;
};
