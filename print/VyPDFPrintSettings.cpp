/*
 * Holds the options of a print run, moves them to and from the settings store and turns them into
 * a list of pages and a paper orientation. Custom page ranges exist in two forms: text with page
 * numbers from 1, as typed and stored, and pairs of indices from 0, as used for printing. Text
 * passes through tokenize and then parsePageRanges, and customPageRangesText goes the other way.
 * The validator for the input field shares these rules by running the same conversion in both
 * directions.
 */
#include "VyPDFPrintSettings.h"

#include "VyPDFDocument.h"
#include "VyPDFDocumentSingleView.h"
#include "VyPDFDocumentView.h"
#include "VyPDFPage.h"
#include "VyPDFPrintHelpers.h"
#include "VySettings.h"

#include <algorithm>
#include <limits>

namespace {

// load and save share these keys. Their spelling, "marging" included, is part of the stored data:
// a changed key no longer finds the values saved under the old one.
const char s_keyPageRangeType[] = "print/page_range_type";
const char s_keyCustomPageRanges[] = "print/custom_page_ranges";
const char s_keyPageRangeSubset[] = "print/page_range_subset";
const char s_keyPageOrderReversed[] = "print/page_order_reversed";
const char s_keyPageOrientationMode[] = "print/page_orientation_mode";
const char s_keyContents[] = "print/contents";
const char s_keyAutoCenter[] = "print/auto_center";
const char s_keyAutoRotate[] = "print/auto_rotate";
const char s_keyArea[] = "print/area";
const char s_keyMarginLeft[] = "print/marging_left";
const char s_keyMarginRight[] = "print/marging_right";
const char s_keyMarginTop[] = "print/marging_top";
const char s_keyMarginBottom[] = "print/marging_bottom";
const char s_keyScaleMode[] = "print/scale_mode";
const char s_keyUserScale[] = "print/user_scale";
const char s_keyCopyCount[] = "print/count_copies";
const char s_keyCopiesInterleaved[] = "print/copies_interleaved";

// Separator exists only while tokenizing, to keep "1 2" from being read as 12.
enum class TokenKind { Number, Comma, Dash, Separator };

struct Token
{
    TokenKind kind;
    int value; // a number's value; 0 when it does not fit an int
};

// Used by the tokenizer and the validator, so that both agree on the blanks allowed.
bool isRangeSeparator(QChar p_c)
{
    return p_c == QLatin1Char(' ') || p_c == QLatin1Char('\t') || p_c == QLatin1Char('\n') || p_c == QLatin1Char('\r');
}

// "1 2-5" gives the numbers 1 and 2, a dash and the number 5. Characters outside the format add no
// token and do not end a number.
QList<Token> tokenize(const QString &p_text)
{
    QList<Token> tokens;
    bool overflow = false;
    for (const QChar c : p_text) {
        if (c.isDigit()) {
            if (tokens.isEmpty() || tokens.last().kind != TokenKind::Number) {
                tokens.append({TokenKind::Number, 0});
                overflow = false;
            }
            Token &number = tokens.last();
            // Computed in 64 bits, because ten times the largest int no longer fits an int.
            const qint64 next = qint64(number.value) * 10 + qMax(0, c.digitValue());
            // Stays set until the next number begins; otherwise the digits after the overflow
            // would build a new, wrong value from 0.
            overflow = overflow || next > std::numeric_limits<int>::max();
            number.value = overflow ? 0 : int(next);
        } else if (c == QLatin1Char(',')) {
            tokens.append({TokenKind::Comma, 0});
        } else if (c == QLatin1Char('-')) {
            tokens.append({TokenKind::Dash, 0});
        } else if (isRangeSeparator(c)) {
            if (!tokens.isEmpty() && tokens.last().kind != TokenKind::Separator)
                tokens.append({TokenKind::Separator, 0});
        }
    }
    // Separators only split digit runs.
    tokens.erase(std::remove_if(tokens.begin(), tokens.end(),
                                [](const Token &p_token) { return p_token.kind == TokenKind::Separator; }),
                 tokens.end());
    return tokens;
}

} // namespace

// Without a store the current values stay as they are.
void VyPDFPrintSettings::load(int p_pageCount)
{
    VySettings *settings = printSettingsStore();
    if (!settings)
        return;
    m_pageRangeType = settings->value(s_keyPageRangeType).toInt();
    // The ranges are limited to the document at hand: a stored "5-20" becomes 5-10 for ten pages,
    // and a later save writes the shortened text.
    setCustomPageRangesFromText(settings->value(s_keyCustomPageRanges).toString(), p_pageCount);
    m_pageRangeSubset = settings->value(s_keyPageRangeSubset).toInt();
    m_pageOrderReversed = settings->value(s_keyPageOrderReversed).toBool();
    m_pageOrientationMode = settings->value(s_keyPageOrientationMode).toInt();
    m_contents = settings->value(s_keyContents).toInt();
    m_autoCenter = settings->value(s_keyAutoCenter).toBool();
    m_autoRotate = settings->value(s_keyAutoRotate).toBool();
    m_area = settings->value(s_keyArea).toInt();
    m_margins.setLeft(settings->value(s_keyMarginLeft).toDouble());
    m_margins.setRight(settings->value(s_keyMarginRight).toDouble());
    m_margins.setTop(settings->value(s_keyMarginTop).toDouble());
    m_margins.setBottom(settings->value(s_keyMarginBottom).toDouble());
    m_scaleMode = settings->value(s_keyScaleMode).toInt();
    m_userScale = settings->value(s_keyUserScale).toDouble();
    m_copyCount = settings->value(s_keyCopyCount).toInt();
    m_copiesInterleaved = settings->value(s_keyCopiesInterleaved).toBool();
}

void VyPDFPrintSettings::save() const
{
    VySettings *settings = printSettingsStore();
    if (!settings)
        return;
    settings->setValue(s_keyPageRangeType, m_pageRangeType);
    settings->setValue(s_keyCustomPageRanges, customPageRangesText());
    settings->setValue(s_keyPageRangeSubset, m_pageRangeSubset);
    settings->setValue(s_keyPageOrderReversed, m_pageOrderReversed);
    settings->setValue(s_keyPageOrientationMode, m_pageOrientationMode);
    settings->setValue(s_keyContents, m_contents);
    settings->setValue(s_keyAutoCenter, m_autoCenter);
    settings->setValue(s_keyAutoRotate, m_autoRotate);
    settings->setValue(s_keyArea, m_area);
    settings->setValue(s_keyMarginLeft, m_margins.left());
    settings->setValue(s_keyMarginRight, m_margins.right());
    settings->setValue(s_keyMarginTop, m_margins.top());
    settings->setValue(s_keyMarginBottom, m_margins.bottom());
    settings->setValue(s_keyScaleMode, m_scaleMode);
    settings->setValue(s_keyUserScale, m_userScale);
    settings->setValue(s_keyCopyCount, m_copyCount);
    settings->setValue(s_keyCopiesInterleaved, m_copiesInterleaved);
}

// Writes page numbers from 1 and a single number for a range of one page: (0, 0) and (2, 4) give
// "1,3-5".
QString VyPDFPrintSettings::customPageRangesText() const
{
    QStringList parts;
    for (const QPair<int, int> &range : m_customPageRanges) {
        if (range.first == range.second)
            parts << QString::number(range.first + 1);
        else
            parts << QStringLiteral("%1-%2").arg(range.first + 1).arg(range.second + 1);
    }
    return parts.join(QLatin1Char(','));
}

void VyPDFPrintSettings::setCustomPageRangesFromText(const QString &p_text, int p_pageCount)
{
    m_customPageRanges = parsePageRanges(p_text, p_pageCount);
}

// Reads the tokens with three flags: open while a range has its first page, dash after its dash
// and endRead after its last page. "3-1,5" gives (2, 2) and (4, 4), because the end is raised to
// at least the start, whose index needs the added 1 to be a page number again.
QList<QPair<int, int>> VyPDFPrintSettings::parsePageRanges(const QString &p_text, int p_pageCount)
{
    // One-based page number n to an index, limited to the document when its
    // page count is known.
    const auto toIndex = [p_pageCount](int p_number) {
        // Page 0, and with it a number too large for an int, becomes the first page.
        int index = p_number <= 1 ? 0 : p_number - 1;
        // Page 12 of 10 becomes index 9. With a page count of 0 the result is index 0, and
        // pageList drops it later. A negative count means no limit.
        if (p_pageCount >= 0)
            index = qMax(0, qMin(index, p_pageCount - 1));
        return index;
    };
    QList<QPair<int, int>> ranges;
    QPair<int, int> range;
    bool open = false;
    bool dash = false;
    bool endRead = false;
    for (const Token &token : tokenize(p_text)) {
        switch (token.kind) {
        case TokenKind::Number:
            if (!open) {
                range.first = range.second = toIndex(token.value);
                open = true;
                dash = false;
                endRead = false;
            } else if (dash && !endRead) {
                // A descending range keeps its first page only.
                range.second = toIndex(qMax(range.first + 1, token.value));
                // Later numbers up to the next comma are ignored, so "1-3-7" is read as 1-3.
                endRead = true;
            }
            break;
        case TokenKind::Dash:
            // A dash before any number is skipped, so "-5" means page 5.
            if (open && !dash)
                dash = true;
            break;
        case TokenKind::Comma:
            // Nothing is open between two commas in a row, so empty entries add no range.
            if (open) {
                ranges.append(range);
                open = false;
            }
            break;
        case TokenKind::Separator:
            break;
        }
    }
    // The last range has no comma after it to close it.
    if (open)
        ranges.append(range);
    return ranges;
}

QList<int> VyPDFPrintSettings::pageList(const VyPDFDocumentView *p_view) const
{
    VyPDFDocument *document = p_view ? p_view->pdfDocument() : nullptr;
    if (!document)
        return QList<int>();
    const VyPDFDocumentSingleView *singleView = p_view->currentSingleView();
    // Without a current view the page is -1, which makes the "current page" choice yield an empty
    // list.
    return pageList(document->pageCount(), singleView ? singleView->actualPageNr() : -1);
}

// The range is chosen first, then filtered by subset and reversed last. Pages 1-5 with subset 1
// and reversed order give the indices 4, 2, 0.
QList<int> VyPDFPrintSettings::pageList(int p_pageCount, int p_currentPage) const
{
    QList<int> pages;
    switch (m_pageRangeType) {
    case 0:
        for (int i = 0; i < p_pageCount; ++i)
            pages.append(i);
        break;
    case 1:
        if (p_currentPage >= 0 && p_currentPage < p_pageCount)
            pages.append(p_currentPage);
        break;
    case 2:
        for (const QPair<int, int> &range : m_customPageRanges) {
            // Limited again here, since the ranges may have been parsed without a page count or
            // for another document. Overlapping ranges repeat their pages: "1-3,2" gives 0, 1, 2,
            // 1.
            for (int i = qMax(0, range.first); i <= range.second && i < p_pageCount; ++i)
                pages.append(i);
        }
        break;
    default:
        break;
    }
    if (m_pageRangeSubset == 1 || m_pageRangeSubset == 2) {
        // Subset 1 keeps the odd page numbers (even indices), 2 the even ones.
        const int keptRemainder = m_pageRangeSubset == 1 ? 0 : 1;
        // Tests the page's index in the document, not its place in the list, and keeps the order
        // of the remaining pages.
        pages.erase(std::remove_if(pages.begin(), pages.end(),
                                   [keptRemainder](int p_index) { return p_index % 2 != keptRemainder; }),
                    pages.end());
    }
    if (m_pageOrderReversed)
        std::reverse(pages.begin(), pages.end());
    return pages;
}

bool VyPDFPrintSettings::isLandscape(VyPDFDocument *p_document, int p_pageIndex) const
{
    // A fixed orientation needs no page, so the lookup is skipped. Without a document the
    // automatic mode falls back to portrait.
    if (m_pageOrientationMode != 0 || !p_document)
        return isLandscape(nullptr);
    // The strong reference keeps the page alive while it is measured; a page that is already gone
    // gives null and so portrait.
    const QSharedPointer<VyPDFPage> page = p_document->page(p_pageIndex, true).toStrongRef();
    return isLandscape(page.data());
}

bool VyPDFPrintSettings::isLandscape(const VyPDFPage *p_page) const
{
    // Mode 1 is portrait and every other value except 0 is landscape. Mode 0 follows the page, and
    // a square page counts as portrait.
    if (m_pageOrientationMode != 0)
        return m_pageOrientationMode != 1;
    return p_page && p_page->widthPt() > p_page->heightPt();
}

// ---------------------------------------------------------------------------

VyCustomPageRangeValidator::VyCustomPageRangeValidator(QObject *p_parent, int p_pageCount)
    : QValidator(p_parent), m_pageCount(p_pageCount)
{ }

// Checks the characters only, not their order. Unfinished text such as "3-" or an empty field is
// acceptable, because the parser copes with both.
QValidator::State VyCustomPageRangeValidator::validate(QString &p_input, int &) const
{
    for (const QChar c : qAsConst(p_input)) {
        if (!c.isDigit() && c != QLatin1Char(',') && c != QLatin1Char('-') && !isRangeSeparator(c))
            return Invalid;
    }
    return Acceptable;
}

// Rewrites the text the way the parser understood it: with ten pages, "1 - 3,,12" becomes
// "1-3,10".
void VyCustomPageRangeValidator::fixup(QString &p_input) const
{
    VyPDFPrintSettings settings;
    settings.setCustomPageRangesFromText(p_input, m_pageCount >= 0 ? m_pageCount : -1);
    p_input = settings.customPageRangesText();
}
