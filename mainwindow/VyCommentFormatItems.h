#pragma once

#include "VyCommandAction.h"
#include "VyMenu.h"
#include "VyRibbonCategory.h"
#include "VyStrokeFormatItems.h"

#include <QStyledItemDelegate>
#include <QVariantHash>
#include <QVector>
#include <QWidget>

class QComboBox;
class QListWidget;
class QListWidgetItem;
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

// The same menu as an entry of another menu: a pick sets "opacity" in the
// action's custom data and triggers it.
class VyOpacityPickMenuCommandAction : public VyCommandAction
{
    Q_OBJECT

public:
    VyOpacityPickMenuCommandAction(QObject *p_parent, int p_commandId, VyMainWidget *p_mainWidget,
                                   const QString &p_iconPath, const QString &p_text, const QString &p_whatsThis,
                                   double p_opacity);
    VyOpacityPickMenu *menu() const { return m_menu; }

private slots:
    void onCommandActionCustomDataApplied(QVariantHash p_data);
    void onOpacityPicked(double p_opacity);

private:
    VyOpacityPickMenu *m_menu = nullptr;
};

// A ribbon button whose command action carries a menu of checkable
// entries, each holding an int value: a choice sets the value under its
// custom data key and runs the command; the command's answer checks the
// entry of its value.
class VyIntPickMenuRibbonToolButton : public VyRibbonToolButton
{
    Q_OBJECT

public:
    struct Entry
    {
        int value;
        QString text;
        QString iconPath;
    };

    VyMenu *menu() const { return m_menu; }

protected:
    VyIntPickMenuRibbonToolButton(QWidget *p_parent, int p_allowedSizes, const QString &p_key, int p_value,
                                  bool p_iconFollowsChoice);
    void build(VyMainWidget *p_mainWidget, int p_commandId, const QString &p_iconPath, const QString &p_text,
               const QString &p_whatsThis, const QList<Entry> &p_entries);
    int m_current;

private slots:
    void onCommandActionCustomDataApplied(QVariantHash p_data);
    void onActionTriggered(QAction *p_action);

private:
    void updateChecks();

    QString m_key;
    bool m_iconFollowsChoice;
    VyMenu *m_menu = nullptr;
};

// The icon of text notes (command 201500, key "icon"): sixteen icons; the
// button shows the chosen one.
class VyCommentIconPickMenuRibbonToolButton : public VyIntPickMenuRibbonToolButton
{
    Q_OBJECT

public:
    VyCommentIconPickMenuRibbonToolButton(QWidget *p_parent, int p_allowedSizes, VyMainWidget *p_mainWidget,
                                          int p_icon);
    int currentIcon() const { return m_current; }
};

// The decoration at the start (200900) or end (200901) of lines, key
// "style": ten styles; the button keeps its icon.
class VyCommentLineEndingStylePickMenuRibbonToolButton : public VyIntPickMenuRibbonToolButton
{
    Q_OBJECT

public:
    VyCommentLineEndingStylePickMenuRibbonToolButton(QWidget *p_parent, int p_allowedSizes, int p_commandId,
                                                     VyMainWidget *p_mainWidget, const QString &p_iconPath,
                                                     const QString &p_text, const QString &p_whatsThis, int p_style);
    int currentStyle() const { return m_current; }
};

// The comment stroke style (command 201000, key "pattern" as text form):
// solid or one of seven dash patterns from a list, or a typed pattern.
class VyCommentStrokeDashPatternPickMenuRibbonToolButton : public VyRibbonToolButton
{
    Q_OBJECT

public:
    VyCommentStrokeDashPatternPickMenuRibbonToolButton(QWidget *p_parent, int p_commandId, VyMainWidget *p_mainWidget,
                                                       const QString &p_iconPath, const QString &p_text,
                                                       const QString &p_whatsThis, const QVector<float> &p_pattern);
    const QVector<float> &dashPattern() const { return m_dashPattern; }
    VyMenu *menu() const { return m_menu; }
    QListWidget *patternList() const { return m_patternList; }

private slots:
    void onCommandActionCustomDataApplied(QVariantHash p_data);
    void onCustomButtomClicked();
    void onPatternListWidgetCurrentItemChanged(QListWidgetItem *p_current, QListWidgetItem *p_previous);

private:
    void send(const QVector<float> &p_pattern);

    QVector<float> m_dashPattern;
    VyMenu *m_menu = nullptr;
    QListWidget *m_patternList = nullptr;
    VyCommentStrokeDashPatternItemDelegate m_delegate;
};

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

// The same controls in the menu of a command action (quick-access panel).
class VyCommentStrokeWidthCommandAction : public VyCommandAction
{
    Q_OBJECT

public:
    VyCommentStrokeWidthCommandAction(QObject *p_parent, VyMainWidget *p_mainWidget);
    QComboBox *widthCombo() const { return m_widthCombo; }

private slots:
    void onCommandActionCustomDataApplied(QVariantHash p_data);
    void onWidthLineEditEditingFinished();
    void onWidthComboBoxCurrentIndexChanged(int p_index);

private:
    QComboBox *m_widthCombo = nullptr;
};
