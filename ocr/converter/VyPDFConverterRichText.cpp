/*
 * Turns a PDF document into one Rich Text byte string, page by page. documentRichText writes the
 * header and has pageRichText make a section for a loaded page. That reads the characters into
 * lines with pageLines, joins them in paragraphsOf, where continues judges a pair of neighbouring
 * lines, and weaves in the pictures from pagePictures by their height on the page. Positions stay
 * in PDF page space, in points with y up, and become twips when they are written. The functions
 * that read characters or page objects from the engine take its lock themselves.
 */
#include "VyPDFConverterRichText.h"

#include <VyPDFDocument.h>
#include <VyPDFImageHelper.h>
#include <VyPDFLibrary.h>
#include <VyPDFPage.h>
#include <VyPDFPageText.h>

#include <fpdf_pageobj.h>
#include <fpdf_text.h>

#include <QBuffer>
#include <QImage>
#include <QtGlobal>

#include <cmath>

namespace VyPDFConverterRichText {

namespace {

// The engine's mark of a hyphen that ends a line inside a word.
constexpr unsigned int LineEndHyphen = 0x2;
// Page margins written: the text's own, within these bounds (points).
constexpr double MinMargin = 18.0;
constexpr double MaxMargin = 144.0;
constexpr int TwipsPerPoint = 20;

// Rounds to the nearest twip: 72 points give 1440, and 10.03 points give 200.6 and so 201.
int twips(double p_points)
{
    return int(std::lround(p_points * TwipsPerPoint));
}

// Text for a Rich Text group: the control characters escaped, characters
// beyond ASCII as Unicode escapes with a question mark for readers without
// them.
QByteArray escaped(const QString &p_text)
{
    QByteArray out;
    out.reserve(p_text.size());
    for (const QChar c : p_text) {
        const ushort u = c.unicode();
        if (u == '\\' || u == '{' || u == '}') {
            out += '\\';
            out += char(u);
        } else if (u == '\t') {
            // The blank ends the control word and is swallowed by the reader, so it adds no space
            // to the text.
            out += "\\tab ";
        } else if (u < 0x20) {
            continue;
        } else if (u < 0x80) {
            out += char(u);
        } else {
            // The escape takes a signed 16-bit number: U+20AC is written as 8364, U+FFFD as -3. A
            // character beyond 16 bits goes out as its two surrogates, an escape for each. The
            // single question mark must agree with the uc1 in the header of documentRichText.
            out += "\\u" + QByteArray::number(qint16(u)) + '?';
        }
    }
    return out;
}

bool continues(const Line &p_previous, double p_paragraphRight, const Line &p_next)
{
    if (!p_previous.boxed || !p_next.boxed)
        return false;
    // The yardstick for the tolerances below, so that they grow with the text: the larger font
    // size, or the height of the line before if that is more.
    const double size = qMax(qMax(p_previous.fontSize, p_next.fontSize), p_previous.top - p_previous.bottom);
    if (size <= 0)
        return false;
    const bool sameSize = qAbs(p_previous.fontSize - p_next.fontSize) <= 0.2 * size;
    // A text line of the engine may hold several lines of one text object:
    // the gap between the two is what tells.
    const double gap = p_previous.bottom - p_next.top;
    // With size 10 the next line's top may lie from 5 points above to 8 points below the bottom of
    // the line before. A jump to the top of another column gives a large negative gap and starts a
    // new paragraph.
    const bool closeBelow = gap > -0.5 * size && gap < 0.8 * size;
    const double centreShift = (p_next.left + p_next.right - p_previous.left - p_previous.right) / 2;
    const bool notIndented = p_next.left <= p_previous.left + size || qAbs(centreShift) < size;
    // A paragraph of one line has just its own right edge to go by, so the next line's edge counts
    // too.
    const double right = qMax(p_paragraphRight, p_next.right);
    // With size 10, a line ending at 400, a next word 60 wide and a right edge of 500, 463 is less
    // than 500: the word would have fitted, so the paragraph ended. A line ending at 450 gives 513
    // and goes on.
    const bool endedShort = p_previous.right + 0.3 * size + p_next.firstWordWidth < right;
    return sameSize && closeBelow && notIndented && (p_previous.hyphenEnd || !endedShort);
}

// A picture of the page: PNG bytes, its pixel size, and where it lies.
struct Picture
{
    QByteArray png;
    QSize pixels;
    double width = 0, height = 0, top = 0;
};

// The page's own image objects (not those inside forms) as pictures.
QList<Picture> pagePictures(VyPDFPage *p_page)
{
    QList<Picture> pictures;
    VyPDFEngineLocker locker;
    FPDF_PAGE page = p_page->handle();
    for (int i = 0, n = page ? FPDFPage_CountObjects(page) : 0; i < n; ++i) {
        FPDF_PAGEOBJECT object = FPDFPage_GetObject(page, i);
        float left = 0, bottom = 0, right = 0, top = 0;
        if (FPDFPageObj_GetType(object) != FPDF_PAGEOBJ_IMAGE
            || !FPDFPageObj_GetBounds(object, &left, &bottom, &right, &top) || right - left < 2 || top - bottom < 2)
            continue;
        // The bitmap belongs to the caller and is destroyed once converted, before a continue
        // further down can skip the rest.
        FPDF_BITMAP bitmap = FPDFImageObj_GetBitmap(object);
        if (!bitmap)
            continue;
        const QImage image = VyPDFImageHelper::imageFromBitmap(bitmap);
        FPDFBitmap_Destroy(bitmap);
        Picture picture;
        QBuffer buffer(&picture.png);
        if (image.isNull() || !buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG"))
            continue;
        picture.pixels = image.size();
        picture.width = right - left;
        picture.height = top - bottom;
        picture.top = top;
        pictures.append(picture);
    }
    return pictures;
}

QByteArray pictureRichText(const Picture &p_picture)
{
    // The pixel size and the size on the page are given apart: 300 pixels across 72 points become
    // picw300 and picwgoal1440. The PNG bytes follow as hex digits, two for each byte.
    return "\\pard\\plain{\\pict\\pngblip\\picw" + QByteArray::number(p_picture.pixels.width()) + "\\pich"
           + QByteArray::number(p_picture.pixels.height()) + "\\picwgoal" + QByteArray::number(twips(p_picture.width))
           + "\\pichgoal" + QByteArray::number(twips(p_picture.height)) + ' ' + p_picture.png.toHex() + "}\\par\n";
}

QByteArray pageRichText(VyPDFPage *p_page)
{
    const QList<Line> lines = pageLines(p_page);
    // The margins are where the text begins and ends on the page.
    const QRectF box = p_page->boundingBox();
    // The extremes start reversed so that the first boxed line replaces them. Without such a line
    // the margins come out as the page's full width and height and are bounded to MaxMargin on an
    // upright page.
    double left = box.width(), right = 0, bottom = box.height(), top = 0;
    for (const Line &line : lines) {
        if (!line.boxed)
            continue;
        left = qMin(left, line.left - box.left());
        right = qMax(right, line.right - box.left());
        bottom = qMin(bottom, line.bottom - box.top());
        top = qMax(top, line.top - box.top());
    }
    const double width = p_page->widthPt();
    const double height = p_page->heightPt();
    // A turned page's text runs across the page space measured here: its
    // margins are an inch.
    const bool upright = p_page->rotation() == 0;
    auto margin = [upright](double p_value) { return twips(upright ? qBound(MinMargin, p_value, MaxMargin) : 72.0); };
    QByteArray out = "\\sectd\\sbkpage\\pgwsxn" + QByteArray::number(twips(width)) + "\\pghsxn"
                     + QByteArray::number(twips(height));
    out += "\\marglsxn" + QByteArray::number(margin(left)) + "\\margrsxn"
           + QByteArray::number(margin(box.width() - right)) + "\\margtsxn"
           + QByteArray::number(margin(box.height() - top)) + "\\margbsxn" + QByteArray::number(margin(bottom)) + '\n';
    const QList<Paragraph> paragraphs = paragraphsOf(lines);
    QList<Picture> pictures = pagePictures(p_page);
    if (paragraphs.isEmpty() && pictures.isEmpty())
        out += "\\pard\\plain\\par\n";
    for (const Paragraph &paragraph : paragraphs) {
        // A picture is erased as it is written, so it can't come twice. Several above the same
        // paragraph keep the page's object order.
        for (auto it = pictures.begin(); it != pictures.end();) {
            if (it->top > paragraph.top) {
                out += pictureRichText(*it);
                it = pictures.erase(it);
            } else {
                ++it;
            }
        }
        // The size is written in half points: 10.5 points give 21. A size of zero becomes 2, one
        // point.
        const int halfPoints = qBound(2, int(std::lround(paragraph.fontSize * 2)), 3276);
        out += "\\pard\\plain\\f0\\sa120\\fs" + QByteArray::number(halfPoints) + ' ' + escaped(paragraph.text)
               + "\\par\n";
    }
    // What is left starts no higher than the last paragraph, or the page has no paragraphs.
    for (const Picture &picture : qAsConst(pictures))
        out += pictureRichText(picture);
    return out;
}

} // namespace

QList<Line> pageLines(VyPDFPage *p_page)
{
    QList<Line> lines;
    VyPDFPageText *text = p_page ? p_page->pageText() : nullptr;
    if (!text || !text->textPage())
        return lines;
    VyPDFEngineLocker locker;
    FPDF_TEXTPAGE page = text->textPage();
    Line line;
    bool inFirstWord = true;
    // Blank lines are dropped here, and the state is reset for the next line either way.
    auto endLine = [&] {
        line.text = line.text.trimmed();
        if (!line.text.isEmpty())
            lines.append(line);
        line = Line();
        inFirstWord = true;
    };
    for (int i = 0, n = FPDFText_CountChars(page); i < n; ++i) {
        const unsigned int code = FPDFText_GetUnicode(page, i);
        if (code == '\n') {
            endLine();
            continue;
        }
        if (code == '\r')
            continue;
        if (code == LineEndHyphen) {
            line.hyphenEnd = true;
            continue;
        }
        const bool space = QChar::isSpace(code);
        line.text += QString::fromUcs4(reinterpret_cast<const char32_t *>(&code), 1);
        if (space) {
            // Spaces before the first inked character don't end the first word; the first one
            // after it does.
            inFirstWord = inFirstWord && !line.boxed;
            continue;
        }
        FS_RECTF box;
        if (!FPDFText_GetLooseCharBox(page, i, &box))
            continue;
        const double bottom = qMin(box.bottom, box.top);
        const double top = qMax(box.bottom, box.top);
        if (!line.boxed) {
            line.left = box.left;
            line.right = box.right;
            line.bottom = bottom;
            line.top = top;
            line.boxed = true;
        } else {
            line.left = qMin<double>(line.left, box.left);
            line.right = qMax<double>(line.right, box.right);
            line.bottom = qMin(line.bottom, bottom);
            line.top = qMax(line.top, top);
        }
        // The size as drawn: the font size scaled by the text's matrix.
        FS_MATRIX matrix;
        // The length of the matrix's second row, which a turn leaves alone: font size 1 with c 0
        // and d 12 is drawn at 12, and so is one with c -12 and d 0.
        double scale = FPDFText_GetMatrix(page, i, &matrix) ? std::hypot(matrix.c, matrix.d) : 1.0;
        // Written as a negation so that NaN is caught as well as zero.
        if (!(scale > 0) || !std::isfinite(scale))
            scale = 1.0;
        line.fontSize = qMax(line.fontSize, FPDFText_GetFontSize(page, i) * scale);
        if (inFirstWord)
            line.firstWordWidth = line.right - line.left;
        // A hyphen mark only counts at the line's end.
        line.hyphenEnd = false;
    }
    // The last line need not end in a newline.
    endLine();
    return lines;
}

QList<Paragraph> paragraphsOf(const QList<Line> &p_lines)
{
    QList<Paragraph> paragraphs;
    const Line *previous = nullptr;
    double paragraphRight = 0;
    for (const Line &line : p_lines) {
        if (previous && !paragraphs.isEmpty() && continues(*previous, paragraphRight, line)) {
            Paragraph &paragraph = paragraphs.last();
            // A broken word is joined without a space: "exam" and "ple" give "example", while
            // "two" and "lines" give "two lines".
            if (!previous->hyphenEnd)
                paragraph.text += QLatin1Char(' ');
            paragraph.text += line.text;
            paragraphRight = qMax(paragraphRight, line.right);
        } else {
            paragraphs.append(
                    Paragraph {line.text, line.fontSize > 0 ? line.fontSize : line.top - line.bottom, line.top});
            paragraphRight = line.right;
        }
        previous = &line;
    }
    return paragraphs;
}

QByteArray documentRichText(VyPDFDocument &p_document, const std::function<void(int, int)> &p_progress)
{
    QByteArray out = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1{\\fonttbl{\\f0\\fswiss\\fcharset0 Liberation Sans;}}\n";
    const int pages = p_document.pageCount();
    for (int i = 0; i < pages; ++i) {
        // The strong reference keeps the page alive while its section is written.
        const QSharedPointer<VyPDFPage> page = p_document.page(i, true).toStrongRef();
        // Written between sections, so that no empty one follows the last page.
        if (i > 0)
            out += "\\sect\n";
        if (page && page->isLoaded())
            out += pageRichText(page.data());
        else
            out += "\\sectd\\sbkpage\\pard\\plain\\par\n";
        if (p_progress)
            p_progress(i + 1, pages);
    }
    out += "}\n";
    return out;
}

} // namespace VyPDFConverterRichText
