#pragma once

#include <QString>
#include <QTextDocument>

// A text document that loads no outside resources: images, style sheets and
// anything else a comment's rich text names stay empty. Comment text comes
// from the file and is not trusted.
class VyPDFSafeTextDocument : public QTextDocument
{
    Q_OBJECT

public:
    using QTextDocument::QTextDocument;

protected:
    QVariant loadResource(int p_type, const QUrl &p_name) override;
};

namespace VyPDFCommentRichText {

// Fills the document from a comment's stored text: rich text (RC, PDF
// XHTML or HTML) when p_isRichText, else plain Contents, shown literally.
void load(QTextDocument *p_document, const QString &p_text, bool p_isRichText);

// The document as PDF rich text: an XHTML body with one <p> per paragraph
// and <span style> runs for the font, size, weight, slant, underline,
// strike-out and colour.
QString toXhtml(const QTextDocument *p_document);

} // namespace VyPDFCommentRichText
