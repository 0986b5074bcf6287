#pragma once

#include "VyCommandAction.h"
#include "VyMenu.h"
#include "VyRibbonCategory.h"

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

// A dash pattern as text: "|" before every value, six decimals unless they
// are all zero ({5, 3} is "|5|3", {2.5} "|2.500000"); the solid pattern is
// the empty text.
QString dashPatternTextForm(const QVector<float> &p_pattern);
// A typed pattern: lengths separated by spaces (tabs and line breaks count
// as spaces, a decimal comma as a point); false when a part is no number
// or not above 0. One value gives the solid pattern.
bool parseCustomDashPattern(const QString &p_text, QVector<float> *p_pattern);

// Draws the sample line of a dash pattern entry (its text form under
// Qt::UserRole): a black 4 px line, the pattern halved in units of the pen
// width, 10 px in from either side.
class VyCommentStrokeDashPatternItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *p_painter, const QStyleOptionViewItem &p_option, const QModelIndex &p_index) const override;
    QSize sizeHint(const QStyleOptionViewItem &p_option, const QModelIndex &p_index) const override;
};

// The same drawing for the button bound to no command.
class VyStrokeDashPatternItemDelegate : public VyCommentStrokeDashPatternItemDelegate
{
    Q_OBJECT

public:
    using VyCommentStrokeDashPatternItemDelegate::VyCommentStrokeDashPatternItemDelegate;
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

// The stroke style button bound to no command (table of contents): the
// owner sets the pattern and hears of choices through sDashPatternChanged.
class VyStrokeDashPatternPickMenuWOCRibbonToolButton : public VyRibbonToolButton
{
    Q_OBJECT

public:
    VyStrokeDashPatternPickMenuWOCRibbonToolButton(QWidget *p_parent, const QString &p_iconPath, const QString &p_text,
                                                   const QString &p_whatsThis, const QVector<float> &p_pattern);
    const QVector<float> &dashPattern() const { return m_dashPattern; }
    VyMenu *menu() const { return m_menu; }
    QListWidget *patternList() const { return m_patternList; }
    // Fewer than two values give the solid pattern; no signal.
    void setDashPattern(const QVector<float> &p_pattern);

signals:
    void sDashPatternChanged(QVector<float> p_dashPattern);

private slots:
    void onCustomButtomClicked();
    void onPatternListWidgetCurrentItemChanged(QListWidgetItem *p_current, QListWidgetItem *p_previous);

private:
    void applyText(const QString &p_text, QChar p_separator);

    QVector<float> m_dashPattern;
    VyMenu *m_menu = nullptr;
    QListWidget *m_patternList = nullptr;
    VyStrokeDashPatternItemDelegate m_delegate;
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

// The width controls bound to no command (sign templates, table of
// contents): unreadable input falls back to the default width; every
// reading emits sStrokeWidthChanged.
class VyStrokeWidthWOCCustomRibbonItem : public QWidget, public VyRibbonItem
{
    Q_OBJECT

public:
    VyStrokeWidthWOCCustomRibbonItem(QWidget *p_parent, double p_defaultWidth);
    QWidget *widget() override { return this; }
    QComboBox *widthCombo() const { return m_widthCombo; }
    // Shows the width; neither stores it nor emits.
    void setStrokeWidth(double p_points);

signals:
    void sStrokeWidthChanged(double p_newWidth);

private slots:
    void onWidthLineEditEditingFinished();
    void onWidthComboBoxCurrentIndexChanged(int p_index);

private:
    QComboBox *m_widthCombo = nullptr;
    double m_defaultWidth;
};
