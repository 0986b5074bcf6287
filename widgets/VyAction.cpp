/*
 * Builds rich-text tooltips for actions and widgets, and shortens text for a label that paints
 * itself. The tooltip helpers collect title, shortcut and description and pass them to
 * makeTooltipTable(). The label stores its full text and suffix and calls elideText() anew at
 * every paint, so a resize needs no stored result to be refreshed.
 */
#include "VyAction.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

VyAction::VyAction(const QIcon &icon, const QString &text, QObject *parent) : QAction(icon, text, parent) { }

QString makeTooltipTable(const QString &title, const QKeySequence &shortcut, const QString &description)
{
    const QString shortcutText = shortcut.toString(QKeySequence::PortableText);
    const QString spacer = shortcutText.isEmpty() ? QString() : QStringLiteral("&nbsp;&nbsp;&nbsp;");
    QString result = QStringLiteral("<table>\n");
    // The three-argument arg() replaces all markers in one pass, so a "%2" inside the title stays
    // as it is.
    result += QStringLiteral("  <tr>\n"
                             "    <td><b>%1</b></td>\n"
                             "    <td><p style=\"text-align: right;\"><b>%2%3</b></p></td>\n")
                      .arg(title, spacer, shortcutText);
    if (!description.isEmpty()) {
        QString body = description;
        // Rich text treats a newline as plain white space, so line breaks need a tag.
        body.replace(QLatin1Char('\n'), QLatin1String("<br/>"));
        result += QStringLiteral("  <tr>\n"
                                 "    <td colspan=\"2\">%1</td>\n"
                                 "  </tr>\n")
                          .arg(body);
    }
    result += QStringLiteral("</table>");
    return result;
}

// The tooltip is a snapshot: after a change of text, shortcut or whatsThis this has to be called
// again.
void applyActionTooltipTable(QAction *action, const QString &title)
{
    if (!action)
        return;
    action->setToolTip(
            makeTooltipTable(title.isEmpty() ? action->text() : title, action->shortcut(), action->whatsThis()));
}

void setActionTooltip(QAction *action, const QString &title)
{
    applyActionTooltipTable(action, title);
}

// Takes the widget's present tooltip as the title and overwrites it, so it expects a plain
// tooltip; a second call would nest one table in another.
void applyWidgetTooltipTable(QWidget *widget, const QKeySequence &shortcut)
{
    if (!widget)
        return;
    widget->setToolTip(makeTooltipTable(widget->toolTip(), shortcut, widget->whatsThis()));
}

QString elideText(const QString &text, int width, const QFont &font, bool withEllipsis, const QString &suffix, int mode)
{
    if (width <= 0 || (text.isEmpty() && suffix.isEmpty()))
        return QString();
    const QFontMetrics fm(font);
    const QString ellipsis = withEllipsis ? QStringLiteral("...") : QString();
    const int ws = fm.horizontalAdvance(suffix);
    const int we = fm.horizontalAdvance(ellipsis);
    // Text that fits together with its suffix is returned whole, without an ellipsis.
    if (fm.horizontalAdvance(text) + ws <= width)
        return text + suffix;
    QString rest = text;
    while (!rest.isEmpty()) {
        if (mode == 0)
            rest.remove(0, 1);
        else
            rest.chop(1);
        if (fm.horizontalAdvance(rest + ellipsis) + we + ws <= width)
            break;
    }
    return mode == 0 ? ellipsis + rest + suffix : rest + ellipsis + suffix;
}

VyAutoTextShorteningLabel::VyAutoTextShorteningLabel(QWidget *parent) : QWidget(parent) { }

VyAutoTextShorteningLabel::VyAutoTextShorteningLabel(const QString &text, QWidget *parent)
    : QWidget(parent), m_text(text)
{ }

void VyAutoTextShorteningLabel::setText(const QString &text)
{
    m_text = text;
    update();
}

void VyAutoTextShorteningLabel::setSuffix(const QString &suffix)
{
    m_suffix = suffix;
    update();
}

QString VyAutoTextShorteningLabel::displayedText() const
{
    return elideText(m_text, width(), font(), true, m_suffix, 1);
}

void VyAutoTextShorteningLabel::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        emit sClicked();
    // Ignoring the event after the signal lets it travel on to the parent widget.
    event->ignore();
}

void VyAutoTextShorteningLabel::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        emit sDoubleClicked();
    event->ignore();
}

void VyAutoTextShorteningLabel::paintEvent(QPaintEvent *)
{
    if (m_text.isEmpty() && m_suffix.isEmpty())
        return;
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Text));
    painter.setFont(font());
    painter.drawText(rect(), int(m_alignment), displayedText());
}
