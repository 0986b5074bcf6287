#pragma once

#include "VyCommandAction.h"
#include "VyMenu.h"
#include "VyRibbonCategory.h"

#include <QVariantHash>
#include <QWidget>

class QComboBox;
class VyMainWidget;

// Ribbon button bound to a command with an "opacity" (double, 0 to 1): its
// menu shows the command's value, a pick sets it and triggers the command.
class VyOpacityPickMenuCustomRibbonToolButton : public VyRibbonToolButton
{
    Q_OBJECT

public:
    VyOpacityPickMenuCustomRibbonToolButton(QWidget *p_parent, int p_allowedSizes, int p_commandId,
                                            VyMainWidget *p_mainWidget, const QString &p_iconPath,
                                            const QString &p_text, const QString &p_whatsThis, double p_opacity);
    VyOpacityPickMenu *menu() const { return m_menu; }

private slots:
    void onCommandActionCustomDataApplied(QVariantHash p_data);
    void onOpacityPicked(double p_opacity);

private:
    VyOpacityPickMenu *m_menu = nullptr;
};

// The width text of a stroke width: four decimals unless they are all
// zero, a decimal comma and " pt".
QString strokeWidthText(double p_points);
// A typed width in points: a number with a decimal comma, optionally with a
// length unit; false when it does not read.
bool parseStrokeWidth(const QString &p_text, double *p_points);

// The comment tab's stroke width: an editable combo box of preset widths
// bound to command 200700 ("stroke_width", points); typed widths may carry
// a unit and are limited to 0 to 100 pt.
class VyCommentStrokeWidthCustomRibbonItem : public QWidget, public VyRibbonItem
{
    Q_OBJECT

public:
    VyCommentStrokeWidthCustomRibbonItem(QWidget *p_parent, VyMainWidget *p_mainWidget);
    QWidget *widget() override { return this; }
    QComboBox *widthCombo() const { return m_widthCombo; }

private slots:
    void onCommandActionCustomDataApplied(QVariantHash p_data);
    void onCommandActionChanged();
    void onWidthLineEditEditingFinished();
    void onWidthComboBoxCurrentIndexChanged(int p_index);

private:
    VyCommandAction *commandAction() const;
    QComboBox *m_widthCombo = nullptr;
};
