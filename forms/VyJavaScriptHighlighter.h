#pragma once

#include <QSyntaxHighlighter>
#include <QTextCharFormat>

// JavaScript highlighting in light colours: keywords, numbers, strings,
// template strings and block comments (both may run over several lines),
// regular expression literals and line comments. Each block is scanned
// once from left to right; the block state carries an open block comment
// or template string into the next line.
class VyJavaScriptHighlighter : public QSyntaxHighlighter
{
    Q_OBJECT

public:
    // Block states at the end of a line.
    enum State { Normal = 0, InBlockComment = 1, InTemplate = 2 };
    // What a character was highlighted as (tests read the formats back).
    enum Kind { Keyword, Number, String, Template, RegExp, Comment, KindCount };

    explicit VyJavaScriptHighlighter(QTextDocument *p_document);
    const QTextCharFormat &format(Kind p_kind) const { return m_formats[p_kind]; }

protected:
    void highlightBlock(const QString &p_text) override;

private:
    QTextCharFormat m_formats[KindCount];
};
