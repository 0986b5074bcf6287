/*
 * Provides two ribbon controls, one that picks a stroke's dash pattern from a menu and one that
 * edits its width, along with the conversions between their texts and values. A pattern travels as
 * text: list rows store it in its joined form, the delegate parses it to draw a preview, and the
 * button parses it again when a row is picked. Fewer than two numbers mean a solid line, held as
 * an empty pattern. Widths are read from the edit field, limited to 0 to 100 points, written back
 * in one form and then announced. The builders in the namespace create the widgets, and the
 * classes connect them.
 */
#include "VyStrokeFormatItems.h"

#include "VyAction.h"
#include "VyHelpers.h"
#include "VyInputWidgets.h"
#include "VyLengthUnits.h"
#include "VyUserPrompts.h"

#include <QComboBox>
#include <QStyleOptionComboBox>
#include <QStyle>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <QWidgetAction>

#include <algorithm>

// ---- Dash patterns ----------------------------------------------------------------

QString dashPatternTextForm(const QVector<float> &p_pattern)
{
    // This text is both what a list row stores and what selectDashPattern compares, so two
    // patterns count as equal when they are written alike.
    return formatNumberList(p_pattern, QLatin1Char('|'), 6);
}

bool parseCustomDashPattern(const QString &p_text, QVector<float> *p_pattern)
{
    QString text = p_text.trimmed();
    // Both decimal signs are accepted because the numbers are separated by spaces: "6,2 7,2"
    // becomes "6.2 7.2" and gives the pattern 6.2, 7.2. A comma can therefore not separate
    // numbers.
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    for (QChar c : {QLatin1Char('\t'), QLatin1Char('\n'), QLatin1Char('\r')})
        text.replace(c, QLatin1Char(' '));
    text.replace(QStringLiteral("  "), QStringLiteral(" "));
    QVector<float> pattern;
    if (!parseNumberList(text, pattern, QLatin1Char(' ')))
        return false;
    // Zero and negative lengths make the whole text unreadable, and so does NaN, which a test for
    // value <= 0 would let through. The caller's pattern is written only on success.
    for (float value : qAsConst(pattern))
        if (!(value > 0))
            return false;
    // A single number has no gap to go with its dash and stands for a solid line, so "5" is read
    // successfully as an empty pattern.
    if (pattern.size() == 1)
        pattern.clear();
    *p_pattern = pattern;
    return true;
}

void VyCommentStrokeDashPatternItemDelegate::paint(QPainter *p_painter, const QStyleOptionViewItem &p_option,
                                                   const QModelIndex &p_index) const
{
    // The base class draws the row's background and selection first, and the line goes on top. A
    // row whose text cannot be parsed shows just that.
    QStyledItemDelegate::paint(p_painter, p_option, p_index);
    QVector<double> values;
    if (!parseNumberListD(p_index.data(Qt::UserRole).toString(), values, QLatin1Char('|')))
        return;
    // QPen measures dashes in pen widths, not in pixels. With the pen 4 wide, a length of 5 is
    // halved to 2.5 and drawn as 10 pixels, so the preview shows two pixels for each point.
    QVector<qreal> halved;
    for (double v : qAsConst(values))
        halved << v / 2;
    // Flat caps end each dash at its exact length; square or round ones would reach into the gaps.
    QPen pen(QBrush(Qt::black, Qt::SolidPattern), 4, halved.size() < 2 ? Qt::SolidLine : Qt::CustomDashLine,
             Qt::FlatCap, Qt::BevelJoin);
    if (halved.size() >= 2) {
        pen.setDashPattern(halved);
        pen.setDashOffset(0);
    }
    // The view uses the same painter for the rows that follow, so the pen must not stay changed.
    p_painter->save();
    p_painter->setPen(pen);
    const QRect r = p_option.rect;
    const int y = r.center().y();
    p_painter->drawLine(QPoint(r.left() + 10, y), QPoint(r.right() - 10, y));
    p_painter->restore();
}

QSize VyCommentStrokeDashPatternItemDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    // The rows carry no display text to derive a size from, so it is fixed here.
    return QSize(100, 20);
}

namespace VyStrokeFormatControls {

VyMenu *buildDashPatternMenu(QWidget *p_button, QStyledItemDelegate *p_delegate, QListWidget **p_list,
                             QPushButton **p_custom)
{
    auto *menu = new VyMenu(p_button);
    auto *widgetAction = new QWidgetAction(menu);
    auto *container = new QWidget;
    auto *layout = new QVBoxLayout(container);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *list = new QListWidget(container);
    list->setFrameShape(QFrame::NoFrame);
    // A view does not take ownership of its delegate, so the caller has to keep it alive as long
    // as the list. The button passes a member of its own.
    list->setItemDelegate(p_delegate);
    // The empty pattern at the front is the solid line. The others alternate dash and gap, so 5,
    // 3, 3, 3 is a long dash, a gap, a short dash and a gap.
    static const QVector<QVector<float>> patterns {{},     {3, 3},       {5, 5},       {7, 7},
                                                   {9, 9}, {5, 3, 3, 3}, {7, 3, 3, 3}, {9, 3, 3, 3}};
    for (const QVector<float> &pattern : patterns) {
        auto *item = new QListWidgetItem(list);
        item->setData(Qt::UserRole, dashPatternTextForm(pattern));
    }
    auto *custom = new QPushButton(VyStrokeDashPatternPickMenuWOCRibbonToolButton::tr("Custom"), container);
    layout->addWidget(list);
    layout->addWidget(custom);
    // The action takes ownership of the container, and with it of the list and the button handed
    // back to the caller.
    widgetAction->setDefaultWidget(container);
    menu->addAction(widgetAction);
    *p_list = list;
    *p_custom = custom;
    return menu;
}

void selectDashPattern(QListWidget *p_list, const QVector<float> &p_pattern)
{
    if (!p_list)
        return;
    // Marking a row must not look like a pick by the user: with signals on, it would close the
    // menu and announce a pattern.
    const QSignalBlocker quiet(p_list);
    // Clearing first leaves no row marked when the pattern is a custom one. It also lets the user
    // pick a row again after a custom pattern, since the list reports only changes of the current
    // row.
    p_list->setCurrentItem(nullptr);
    const QString text = dashPatternTextForm(p_pattern);
    for (int i = 0; i < p_list->count(); ++i)
        if (p_list->item(i)->data(Qt::UserRole).toString() == text) {
            p_list->setCurrentRow(i);
            return;
        }
}

QString askCustomDashPattern(QWidget *p_button)
{
    const VyMessageInputResult answer = VyUserPrompts::input(
            p_button ? p_button->window() : nullptr,
            VyStrokeDashPatternPickMenuWOCRibbonToolButton::tr("Input a style pattern"),
            VyStrokeDashPatternPickMenuWOCRibbonToolButton::tr(
                    "A pattern consists of alternating dashes and gaps separated by spaces (Unit: pt).\nExample: 5 "
                    "3 or 9.0 3.0 5.0 3.0 or 6,2 7,2"),
            QString(), Qt::AutoText, false);
    // Cancelling gives a null string, which the caller tests with isNull. Longer input is cut to
    // 100 characters.
    return answer.cancelled ? QString() : answer.text.left(100);
}

QComboBox *buildStrokeWidthControls(QWidget *p_container, const QString &p_whatsThis)
{
    p_container->setFixedHeight(28);
    auto *layout = new QHBoxLayout(p_container);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    const QString tip = VyStrokeWidthWOCCustomRibbonItem::tr("Stroke width");
    auto *label = new QLabel(p_container);
    label->setPixmap(QIcon(QStringLiteral(":img/menu/comment_stroke_width.svg")).pixmap(24, 24));
    label->setToolTip(tip);
    label->setWhatsThis(p_whatsThis);
    applyWidgetTooltipTable(label, QKeySequence());
    auto *combo = new QComboBox(p_container);
    combo->setToolTip(tip);
    combo->setWhatsThis(p_whatsThis);
    applyWidgetTooltipTable(combo, QKeySequence());
    // Typed widths stay out of the list; pressing Return would otherwise add them as entries.
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setEditable(true);
    combo->setFixedWidth(80);
    // Digits, a comma, more digits, a space and letters, each of them optional, so "2,5 pt" and
    // "3" pass. A point does not, which is why strokeWidthText writes a comma: the line edit
    // reports editingFinished only for text its validator accepts.
    const QRegularExpression pattern(QStringLiteral("^\\d*\\,?\\d*\\s?[a-zA-Z]*$"));
    combo->setValidator(new QRegularExpressionValidator(pattern, combo));
    auto *edit = new VyLineEdit(combo);
    edit->setMaxLength(12);
    // The edit needs a validator of its own, because setLineEdit throws away the built-in edit
    // that received the first one.
    edit->setValidator(new QRegularExpressionValidator(pattern, edit));
    combo->setLineEdit(edit);
    // An editable combo box completes typed text from its entries, which would turn a typed number
    // into a listed width. This has to follow setLineEdit, which installs the default completer.
    edit->setCompleter(nullptr);
    combo->setCompleter(nullptr);
    for (double w :
         {0.1, 0.25, 0.5, 0.75, 1.0, 1.5, 2.0, 2.5, 3.0, 4.0, 5.0, 6.0, 7.0, 8.0, 9.0, 10.0, 12.5, 15.0, 17.5, 20.0})
        combo->addItem(strokeWidthText(w), w);
    // 80 pixels, or what the widest width text needs in the font in use
    // ("12,5000 pt"), so that no width shows cut.
    int widest = 0;
    for (int i = 0; i < combo->count(); ++i)
        widest = std::max(widest, combo->fontMetrics().horizontalAdvance(combo->itemText(i)));
    // initFrom copies only the general widget state, so editable is set by hand to get the
    // geometry of the edit field. The combo box has to be 80 wide already at this point, as the
    // field is measured within that width.
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.editable = true;
    const QRect field =
            combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
    // The field's inner margins of 2 pixels each side and the cursor.
    combo->setFixedWidth(std::max(80, 80 - field.width() + widest + 6));
    layout->addWidget(label);
    layout->addWidget(combo);
    return combo;
}

bool readStrokeWidth(QComboBox *p_combo, double *p_points)
{
    double width = 0;
    // The result is limited to 0 to 100, so 120 becomes 100. NaN fails both comparisons and ends
    // as 0. Unreadable text returns false and leaves the caller's value alone.
    if (!parseStrokeWidth(p_combo->lineEdit()->text(), &width))
        return false;
    *p_points = width > 100 ? 100 : (width > 0 ? width : 0);
    return true;
}

} // namespace VyStrokeFormatControls

using namespace VyStrokeFormatControls;

VyStrokeDashPatternPickMenuWOCRibbonToolButton::VyStrokeDashPatternPickMenuWOCRibbonToolButton(
        QWidget *p_parent, const QString &p_iconPath, const QString &p_text, const QString &p_whatsThis,
        const QVector<float> &p_pattern)
    : VyRibbonToolButton(p_parent, 2), m_dashPattern(p_pattern)
{
    setIcon(QIcon(p_iconPath));
    setText(p_text);
    setToolTip(p_text);
    setWhatsThis(p_whatsThis);
    applyWidgetTooltipTable(this, QKeySequence());
    QPushButton *custom = nullptr;
    m_menu = buildDashPatternMenu(this, &m_delegate, &m_patternList, &custom);
    connect(m_patternList, &QListWidget::currentItemChanged, this,
            &VyStrokeDashPatternPickMenuWOCRibbonToolButton::onPatternListWidgetCurrentItemChanged);
    connect(custom, &QPushButton::clicked, this,
            &VyStrokeDashPatternPickMenuWOCRibbonToolButton::onCustomButtomClicked);
    setMenu(m_menu);
    setPopupMode(QToolButton::InstantPopup);
    // Marks the starting pattern. The list is connected already, but selectDashPattern keeps it
    // quiet, so construction announces nothing.
    selectDashPattern(m_patternList, m_dashPattern);
}

void VyStrokeDashPatternPickMenuWOCRibbonToolButton::setDashPattern(const QVector<float> &p_pattern)
{
    // Patterns of fewer than two numbers are stored as empty, so that they match the solid row of
    // the list. The owner's call emits no signal.
    m_dashPattern = p_pattern.size() < 2 ? QVector<float>() : p_pattern;
    selectDashPattern(m_patternList, m_dashPattern);
}

void VyStrokeDashPatternPickMenuWOCRibbonToolButton::applyText(const QString &p_text, QChar p_separator)
{
    QVector<float> pattern;
    bool read = false;
    // The separator tells the source: stored row texts use the bar and are taken as they are,
    // typed texts go through the stricter custom parser.
    if (p_separator == QLatin1Char('|'))
        read = parseNumberList(p_text, pattern, p_separator);
    else
        read = parseCustomDashPattern(p_text, &pattern);
    // Blank text means a solid line, while text that cannot be read keeps the current pattern.
    // Either way the list is marked again below, so it shows the pattern that is in force.
    if (read || p_text.trimmed().isEmpty())
        m_dashPattern = pattern.size() < 2 ? QVector<float>() : pattern;
    selectDashPattern(m_patternList, m_dashPattern);
}

void VyStrokeDashPatternPickMenuWOCRibbonToolButton::onCustomButtomClicked()
{
    const QString typed = askCustomDashPattern(this);
    // After a cancel the pattern, the marked row and the open menu stay as they were.
    if (typed.isNull())
        return;
    applyText(typed, QLatin1Char(' '));
    m_menu->close();
    // Sent even if the text could not be read, in which case it carries the unchanged pattern.
    emit sDashPatternChanged(m_dashPattern);
}

void VyStrokeDashPatternPickMenuWOCRibbonToolButton::onPatternListWidgetCurrentItemChanged(QListWidgetItem *p_current,
                                                                                           QListWidgetItem *)
{
    // The list reports a null item when its current row is cleared, which is not a choice. Marking
    // the row again inside applyText is silent and does not call this slot a second time.
    if (!p_current)
        return;
    applyText(p_current->data(Qt::UserRole).toString(), QLatin1Char('|'));
    m_menu->close();
    emit sDashPatternChanged(m_dashPattern);
}

// ---- Stroke width ------------------------------------------------------------------

QString strokeWidthText(double p_points)
{
    return formatNumber(p_points, 'h', 4).replace(QLatin1Char('.'), QLatin1Char(',')) + QStringLiteral(" pt");
}

bool parseStrokeWidth(const QString &p_text, double *p_points)
{
    const QString text = p_text.trimmed();
    // A unit is tried first, and a negative second value means that none was found. The text then
    // has to be a plain number, taken as points: "2,5" gives 2.5.
    const QPair<double, int> withUnit = parseLengthWithUnit(text);
    if (withUnit.second >= 0) {
        *p_points = convertLength(withUnit.first, withUnit.second, VyLengthUnitPoint);
        return true;
    }
    bool ok = false;
    // The C locale makes the result independent of the user's settings, once the comma has become
    // a point.
    const double plain = QLocale::c().toDouble(QString(text).replace(QLatin1Char(','), QLatin1Char('.')), &ok);
    if (ok)
        *p_points = plain;
    return ok;
}

VyStrokeWidthWOCCustomRibbonItem::VyStrokeWidthWOCCustomRibbonItem(QWidget *p_parent, double p_defaultWidth)
    : QWidget(p_parent), VyRibbonItem(2), m_defaultWidth(p_defaultWidth)
{
    // Filling the combo box makes its first entry current. The connections are made afterwards, so
    // this does not announce a width.
    m_widthCombo = buildStrokeWidthControls(this, tr("Set line width of strokes."));
    connect(m_widthCombo->lineEdit(), &QLineEdit::editingFinished, this,
            &VyStrokeWidthWOCCustomRibbonItem::onWidthLineEditEditingFinished);
    connect(m_widthCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &VyStrokeWidthWOCCustomRibbonItem::onWidthComboBoxCurrentIndexChanged);
}

void VyStrokeWidthWOCCustomRibbonItem::setStrokeWidth(double p_points)
{
    // Changes just the text. setText does not raise editingFinished, and the current entry stays,
    // so a width set by the owner is not sent back to it.
    m_widthCombo->lineEdit()->setText(strokeWidthText(p_points));
}

void VyStrokeWidthWOCCustomRibbonItem::onWidthLineEditEditingFinished()
{
    double width = 0;
    // Unreadable input falls back to the default width, held to the same limits as a typed one.
    if (!readStrokeWidth(m_widthCombo, &width))
        width = m_defaultWidth > 100 ? 100 : (m_defaultWidth > 0 ? m_defaultWidth : 0);
    // Brings the field into the common form before the signal: "120" is shown and sent as 100.
    // Since leaving the field also ends editing, the same width can be announced repeatedly.
    setStrokeWidth(width);
    emit sStrokeWidthChanged(width);
}

void VyStrokeWidthWOCCustomRibbonItem::onWidthComboBoxCurrentIndexChanged(int)
{
    // The combo box has put the chosen entry's text into the edit by the time this signal arrives,
    // so a pick can be read the same way as typed text.
    onWidthLineEditEditingFinished();
}
