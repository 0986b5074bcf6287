// The stroke controls bound to no command: the dash pattern button and the
// stroke width field that dialogs embed (the table of contents options, sign
// templates), with the text forms and readers of patterns and widths and the
// builders the main window's command-bound controls share.
#pragma once

#include "VyMenu.h"
#include "VyRibbonCategory.h"

#include <QStyledItemDelegate>
#include <QVector>
#include <QWidget>

class QComboBox;
class QListWidget;
class QListWidgetItem;
class QPushButton;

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

namespace VyStrokeFormatControls {
// The menu of a dash pattern button: the list of the eight entries over a
// "Custom" push button.
VyMenu *buildDashPatternMenu(QWidget *p_button, QStyledItemDelegate *p_delegate, QListWidget **p_list,
                             QPushButton **p_custom);
// Makes the entry of the pattern current (none for another pattern)
// without telling anyone.
void selectDashPattern(QListWidget *p_list, const QVector<float> &p_pattern);
// The typed text of the custom pattern box; a null string when cancelled.
QString askCustomDashPattern(QWidget *p_button);
// The label and the editable combo box of preset widths in a container of
// fixed height; the combo box.
QComboBox *buildStrokeWidthControls(QWidget *p_container, const QString &p_whatsThis);
// The typed width limited to 0 to 100 pt; false when it does not read.
bool readStrokeWidth(QComboBox *p_combo, double *p_points);
} // namespace VyStrokeFormatControls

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
