/*
 * Converts comment text between its stored form and a QTextDocument. Loading hands plain text or
 * HTML to the document; saving walks its blocks and fragments and writes each run of text with a
 * style built from its character format. Only character formatting is written, so block settings
 * such as alignment do not survive a save and reload.
 */
#include "VyPDFCommentRichText.h"

#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextFragment>

QVariant VyPDFSafeTextDocument::loadResource(int, const QUrl &)
{
    // The base class is not called, since it may ask the parent object or read a local file named
    // by the URL.
    return QVariant();
}

namespace VyPDFCommentRichText {

void load(QTextDocument *p_document, const QString &p_text, bool p_isRichText)
{
    if (!p_document)
        return;
    if (!p_isRichText) {
        p_document->setPlainText(p_text);
        return;
    }
    QString html = p_text;
    // An XML declaration is not HTML; the body that follows is.
    if (html.startsWith(QLatin1String("<?xml"))) {
        // The + 2 steps over the closing mark itself. A declaration that is never closed leaves
        // the document empty.
        const int end = html.indexOf(QLatin1String("?>"));
        html = end >= 0 ? html.mid(end + 2) : QString();
    }
    p_document->setHtml(html);
}

namespace {

QString styleOf(const QTextCharFormat &p_format)
{
    QStringList parts;
    // The format may hold a list of families or a single name; the first of the list wins.
    const QStringList families = p_format.fontFamilies().toStringList();
    QString family = families.isEmpty() ? p_format.fontFamily() : families.first();
    if (!family.isEmpty()) {
        // The name goes between single quotes in the CSS, where a quote or semicolon could end it
        // early: My'Font;X becomes MyFontX.
        family.remove(QLatin1Char('\'')).remove(QLatin1Char('"')).remove(QLatin1Char(';'));
        parts << QStringLiteral("font-family:'%1'").arg(family);
    }
    // The point size is 0 when none is set, and then no size is written.
    if (p_format.fontPointSize() > 0)
        parts << QStringLiteral("font-size:%1pt").arg(p_format.fontPointSize());
    if (p_format.fontWeight() >= QFont::Bold)
        parts << QStringLiteral("font-weight:bold");
    if (p_format.fontItalic())
        parts << QStringLiteral("font-style:italic");
    // Both lines must share one declaration, because a second text-decoration would replace the
    // first.
    QStringList decoration;
    if (p_format.fontUnderline())
        decoration << QStringLiteral("underline");
    if (p_format.fontStrikeOut())
        decoration << QStringLiteral("line-through");
    if (!decoration.isEmpty())
        parts << QStringLiteral("text-decoration:") + decoration.join(QLatin1Char(' '));
    // Text with no colour of its own gets no colour entry, so it is not fixed to black.
    if (p_format.hasProperty(QTextFormat::ForegroundBrush) && p_format.foreground().style() != Qt::NoBrush)
        parts << QStringLiteral("color:") + p_format.foreground().color().name(QColor::HexRgb);
    return parts.join(QLatin1Char(';'));
}

} // namespace

QString toXhtml(const QTextDocument *p_document)
{
    QString out = QStringLiteral("<?xml version=\"1.0\"?><body xmlns=\"http://www.w3.org/1999/xhtml\" "
                                 "xmlns:xfa=\"http://www.xfa.org/schema/xfa-data/1.0/\" xfa:spec=\"2.0.2\">");
    if (p_document) {
        for (QTextBlock block = p_document->begin(); block.isValid(); block = block.next()) {
            out += QLatin1String("<p dir=\"ltr\">");
            for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
                const QTextFragment fragment = it.fragment();
                if (!fragment.isValid())
                    continue;
                QString text = fragment.text();
                // Object replacement characters (images pasted in) carry nothing.
                text.remove(QChar::ObjectReplacementCharacter);
                // A line separator is a soft break inside a paragraph. It travels as a newline
                // through the escaping, since a <br/> put in earlier would be escaped into visible
                // text.
                text.replace(QChar::LineSeparator, QLatin1Char('\n'));
                if (text.isEmpty())
                    continue;
                const QString style = styleOf(fragment.charFormat());
                QString escaped = text.toHtmlEscaped();
                escaped.replace(QLatin1Char('\n'), QLatin1String("<br/>"));
                if (style.isEmpty())
                    out += QLatin1String("<span>") + escaped + QLatin1String("</span>");
                else
                    out += QLatin1String("<span style=\"") + style.toHtmlEscaped() + QLatin1String("\">") + escaped
                           + QLatin1String("</span>");
            }
            out += QLatin1String("</p>");
        }
    }
    out += QLatin1String("</body>");
    return out;
}

} // namespace VyPDFCommentRichText
