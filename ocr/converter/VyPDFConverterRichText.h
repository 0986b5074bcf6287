#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

class VyPDFDocument;
class VyPDFPage;

// A document's text as Rich Text that a word processor edits as flowing
// text: a section per page, of the page's size, holding the page's lines
// joined into paragraphs (a line-end hyphen joins the word again) and its
// pictures (the page's image objects as PNG at their size on the page,
// each before the first paragraph below its top). Where the page places
// its text is not kept beyond the paragraphs, their font sizes and the
// page's margins.
namespace VyPDFConverterRichText {

// One line of a page's text, in page space (y up).
struct Line
{
    QString text;
    double left = 0, right = 0, bottom = 0, top = 0;
    double fontSize = 0; // the largest on the line, as drawn
    double firstWordWidth = 0; // the inked width of its first word
    bool hyphenEnd = false; // ends with a hyphen that breaks a word
    bool boxed = false; // holds an inked character
};

struct Paragraph
{
    QString text;
    double fontSize = 0;
    double top = 0; // of its first line, page space
};

// The lines of the engine's page text, in reading order.
QList<Line> pageLines(VyPDFPage *p_page);

// The lines joined into paragraphs: a line goes on the paragraph before it
// when it follows it closely below in about the same size, is not
// indented further (or is centred under it), and its first word would not
// have fitted at the end of the line before (a line ended short ends its
// paragraph).
QList<Paragraph> paragraphsOf(const QList<Line> &p_lines);

// The whole document; p_progress (pages done, pages) after each page.
QByteArray documentRichText(VyPDFDocument &p_document, const std::function<void(int, int)> &p_progress);

} // namespace VyPDFConverterRichText
