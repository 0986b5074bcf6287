/*
 * Turns hOCR text, the XHTML that tesseract writes, into a tree of pages, areas, paragraphs, lines
 * and words. VyHOcrBase::parse walks the XML with a stack holding one frame per open element, and
 * takes an element only when it stands directly under the expected parent. The title attribute of
 * each accepted element goes through parseTitle, which keeps known keywords as typed values for
 * the VyHOcrTitleProperty accessors. Input that is too long, too deep or not well formed gives an
 * empty list rather than a partial tree.
 */
#include "VyHOcr.h"

#include <QLocale>
#include <QVector>
#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

bool validIndex(const QList<QVariant> &p_values, int p_index)
{
    return p_index >= 0 && p_index < p_values.size();
}

// A string value: white space around it and one double quote at each end
// removed.
QString cleanedString(const QString &p_token)
{
    QString s = p_token.trimmed();
    if (s.startsWith(QLatin1Char('"')))
        s.remove(0, 1);
    if (s.endsWith(QLatin1Char('"')))
        s.chop(1);
    return s;
}

// The C locale keeps the reading of numbers independent of the user's language settings.
bool toInt(const QString &p_token, int &p_value)
{
    bool ok = false;
    p_value = QLocale::c().toInt(p_token, &ok);
    return ok;
}

// Non-finite numbers ("nan", "inf") count as not converting.
bool toFloat(const QString &p_token, float &p_value)
{
    bool ok = false;
    p_value = QLocale::c().toFloat(p_token, &ok);
    return ok && std::isfinite(p_value);
}

// A box of image pixels: corners from 0 to MaxCoordinate, not empty (an
// empty box places nothing). Others are dropped.
bool saneBox(const int (&p_c)[4])
{
    const auto inRange = [](int v) { return v >= 0 && v <= VyHOcrBase::MaxCoordinate; };
    // The corners are left, top, right, bottom: "10 20 110 50" passes, while "10 20 10 50" fails
    // because it has no width.
    return std::all_of(std::begin(p_c), std::end(p_c), inRange) && p_c[2] > p_c[0] && p_c[3] > p_c[1];
}

// Tells what an open element means to the parser and thereby which children it may have. Children
// of an Ignored element are Ignored as well, while InWord covers everything nested inside a word,
// at any depth, so that its text is still collected.
enum class Kind { Ignored, Html, Body, Page, Area, Paragraph, Line, Word, InWord };

// The classes tesseract gives text lines; headers, captions and floating
// text are lines like the others.
bool isLineClass(const QStringRef &p_class)
{
    return p_class == QLatin1String("ocr_line") || p_class == QLatin1String("ocr_header")
           || p_class == QLatin1String("ocr_caption") || p_class == QLatin1String("ocr_textfloat");
}

// The reader must stand on the element's start tag. A missing attribute leaves the element's id or
// properties as they were.
void readAttributes(const QXmlStreamReader &p_reader, VyHOcrBase &p_element)
{
    const QXmlStreamAttributes attributes = p_reader.attributes();
    if (attributes.hasAttribute(QLatin1String("id")))
        p_element.id = attributes.value(QLatin1String("id")).toString();
    if (attributes.hasAttribute(QLatin1String("title")))
        p_element.properties = VyHOcrBase::parseTitle(attributes.value(QLatin1String("title")).toString());
}

} // namespace

// The lowest double marks an index out of range or a value that does not convert; isDoubleAt tells
// this apart from a real number.
double VyHOcrTitleProperty::doubleAt(int p_index) const
{
    bool ok = false;
    const double value = validIndex(values, p_index) ? values.at(p_index).toDouble(&ok) : 0.0;
    return ok ? value : -std::numeric_limits<double>::max();
}

// Asks whether the value converts, not how it is stored, so an int or a string such as "12" also
// counts.
bool VyHOcrTitleProperty::isDoubleAt(int p_index) const
{
    bool ok = false;
    if (validIndex(values, p_index))
        values.at(p_index).toDouble(&ok);
    return ok;
}

// Uses the smallest int as the mark for no value, so a caller that may meet such input should ask
// isIntAt first.
int VyHOcrTitleProperty::intAt(int p_index) const
{
    bool ok = false;
    const int value = validIndex(values, p_index) ? values.at(p_index).toInt(&ok) : 0;
    return ok ? value : std::numeric_limits<int>::min();
}

bool VyHOcrTitleProperty::isIntAt(int p_index) const
{
    bool ok = false;
    if (validIndex(values, p_index))
        values.at(p_index).toInt(&ok);
    return ok;
}

QString VyHOcrTitleProperty::stringAt(int p_index) const
{
    return validIndex(values, p_index) ? values.at(p_index).toString() : QString();
}

// Checks the stored type, unlike stringAt, which also converts numbers. An lpageno of 5 is stored
// as int, so this is false although stringAt gives "5"; for "iv" it is true.
bool VyHOcrTitleProperty::isStringAt(int p_index) const
{
    return validIndex(values, p_index) && values.at(p_index).userType() == QMetaType::QString;
}

bool VyHOcrTitleProperty::isRect() const
{
    return isIntAt(0) && isIntAt(1) && isIntAt(2) && isIntAt(3);
}

QRect VyHOcrTitleProperty::rect() const
{
    if (!isRect())
        return QRect();
    // Values set by hand may lie anywhere: the extent is taken in a wider
    // type, and a rectangle whose edges an int cannot hold is null.
    const qint64 x = intAt(0), y = intAt(1);
    // The values are two corners, but QRect takes a size: 10 20 110 50 becomes x 10, y 20, width
    // 100, height 30.
    const qint64 w = qint64(intAt(2)) - x, h = qint64(intAt(3)) - y;
    const auto fits = [](qint64 v) {
        return v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max();
    };
    if (!fits(w) || !fits(h) || !fits(x + w) || !fits(y + h))
        return QRect();
    return QRect(int(x), int(y), int(w), int(h));
}

// The pointer leads into the properties hash, so it must not be kept across a change to that hash.
// Null means the title had no such property or its value was not accepted.
const VyHOcrTitleProperty *VyHOcrBase::property(const QString &p_name) const
{
    const auto found = properties.constFind(p_name);
    return found == properties.cend() ? nullptr : &found.value();
}

// Reads pieces separated by semicolons, each a keyword followed by its values: "bbox 10 20 110 50;
// x_wconf 96" gives two entries, one with four ints and one with a float. Unknown keywords are
// dropped, and values beyond those needed are ignored.
QHash<QString, VyHOcrTitleProperty> VyHOcrBase::parseTitle(const QString &p_title)
{
    QHash<QString, VyHOcrTitleProperty> result;
    const QStringList pieces = p_title.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString &piece : pieces) {
        const QStringList tokens = piece.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // A piece made only of spaces, as after a final semicolon, has no keyword.
        if (tokens.isEmpty())
            continue;
        const QString &keyword = tokens.first();
        // Number of values after the keyword; they start at token 1.
        const int n = tokens.size() - 1;
        VyHOcrTitleProperty property;
        property.name = keyword;
        bool stored = false;
        if (keyword == QLatin1String("baseline")) {
            float slope = 0.f;
            float offset = 0.f;
            if (n >= 2 && toFloat(tokens.at(1), slope) && toFloat(tokens.at(2), offset)) {
                property.values = {QVariant(slope), QVariant(offset)};
                stored = true;
            }
        } else if (keyword == QLatin1String("bbox")) {
            int c[4] = {0, 0, 0, 0};
            if (n >= 4 && toInt(tokens.at(1), c[0]) && toInt(tokens.at(2), c[1]) && toInt(tokens.at(3), c[2])
                && toInt(tokens.at(4), c[3]) && saneBox(c)) {
                property.values = {c[0], c[1], c[2], c[3]};
                stored = true;
            }
        } else if (keyword == QLatin1String("image") || keyword == QLatin1String("x_font")) {
            if (n >= 1) {
                property.values = {cleanedString(tokens.at(1))};
                stored = true;
            }
        } else if (keyword == QLatin1String("ppageno") || keyword == QLatin1String("x_fsize")) {
            int value = 0;
            if (n >= 1 && toInt(tokens.at(1), value)) {
                property.values = {value};
                stored = true;
            }
        } else if (keyword == QLatin1String("lpageno")) {
            int value = 0;
            if (n >= 1) {
                // A logical page number may be a label such as "iv", so what does not read as an
                // int is kept as text.
                property.values = {toInt(tokens.at(1), value) ? QVariant(value)
                                                              : QVariant(cleanedString(tokens.at(1)))};
                stored = true;
            }
        } else if (keyword == QLatin1String("x_wconf") || keyword == QLatin1String("x_size")
                   || keyword == QLatin1String("x_ascenders") || keyword == QLatin1String("x_descenders")) {
            float value = 0.f;
            if (n >= 1 && toFloat(tokens.at(1), value)) {
                property.values = {QVariant(value)};
                stored = true;
            }
        }
        // A repeated keyword replaces the earlier entry, but only when its own values were
        // accepted; a bad repeat leaves the earlier one in place.
        if (stored)
            result.insert(keyword, property);
    }
    return result;
}

// An empty list stands for refused input as well as for a document without pages; the caller
// cannot tell the two apart from the result.
QList<VyHOcrPage> VyHOcrBase::parse(const QString &p_text)
{
    QList<VyHOcrPage> pages;
    if (p_text.size() > MaxInputChars)
        return pages;
    QXmlStreamReader reader(p_text);
    // Names are compared as written, and a prefix without a declaration is no error.
    reader.setNamespaceProcessing(false);

    struct Frame
    {
        Kind kind = Kind::Ignored;
        // Points into a list of the tree under construction. This holds because a list grows only
        // while its owner is the innermost open element, that is, after the frame of its previous
        // entry has been popped. The casts below rely on kind and element being set together.
        VyHOcrBase *element = nullptr;
    };
    QVector<Frame> stack;
    bool bodySeen = false;
    // Set while a word is open, so that elements nested in it can still reach it; their own frames
    // carry no element.
    VyHOcrWord *word = nullptr;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        // The bracket test also stops an internal subset that declares neither entities nor
        // notations.
        case QXmlStreamReader::DTD:
            // tesseract names the XHTML document type; declarations of our
            // own (entities above all) are not taken from outside input.
            if (!reader.entityDeclarations().isEmpty() || !reader.notationDeclarations().isEmpty()
                || reader.text().contains(QLatin1Char('[')))
                return {};
            break;
        case QXmlStreamReader::StartElement: {
            // Bounds the stack for deeply nested input, which is refused as a whole.
            if (stack.size() >= MaxDepth)
                return {};
            const QStringRef tag = reader.qualifiedName();
            const QStringRef cls = reader.attributes().value(QLatin1String("class"));
            const Kind parent = stack.isEmpty() ? Kind::Html : stack.last().kind;
            // Stays Ignored unless a branch below accepts the element. A line placed directly in
            // an area, for instance, is skipped together with its words. The class must match in
            // full, so a second class name in the attribute prevents a match.
            Frame frame;
            if (stack.isEmpty()) {
                if (tag != QLatin1String("html"))
                    return {};
                frame.kind = Kind::Html;
            } else if (parent == Kind::Html) {
                // Only the first body is read; the head and any later body are ignored.
                if (!bodySeen && tag == QLatin1String("body")) {
                    bodySeen = true;
                    frame.kind = Kind::Body;
                }
            } else if (parent == Kind::Body) {
                if (tag == QLatin1String("div") && cls == QLatin1String("ocr_page")) {
                    pages.append(VyHOcrPage());
                    frame = {Kind::Page, &pages.last()};
                }
            } else if (parent == Kind::Page) {
                if (tag == QLatin1String("div") && cls == QLatin1String("ocr_carea")) {
                    auto *page = static_cast<VyHOcrPage *>(stack.last().element);
                    page->areas.append(VyHOcrContentArea());
                    frame = {Kind::Area, &page->areas.last()};
                }
            } else if (parent == Kind::Area) {
                if (tag == QLatin1String("p") && cls == QLatin1String("ocr_par")) {
                    auto *area = static_cast<VyHOcrContentArea *>(stack.last().element);
                    area->paragraphs.append(VyHOcrParagraph());
                    frame = {Kind::Paragraph, &area->paragraphs.last()};
                }
            } else if (parent == Kind::Paragraph) {
                if (tag == QLatin1String("span") && isLineClass(cls)) {
                    auto *paragraph = static_cast<VyHOcrParagraph *>(stack.last().element);
                    paragraph->lines.append(VyHOcrLine());
                    frame = {Kind::Line, &paragraph->lines.last()};
                }
            } else if (parent == Kind::Line) {
                if (tag == QLatin1String("span") && cls == QLatin1String("ocrx_word")) {
                    auto *line = static_cast<VyHOcrLine *>(stack.last().element);
                    line->words.append(VyHOcrWord());
                    word = &line->words.last();
                    frame = {Kind::Word, word};
                }
            } else if (parent == Kind::Word) {
                // Only the word's own children tell its style.
                if (tag == QLatin1String("strong") || tag == QLatin1String("b"))
                    word->bold = true;
                else if (tag == QLatin1String("em") || tag == QLatin1String("i"))
                    word->italic = true;
                else if (tag == QLatin1String("u"))
                    word->underline = true;
                // Any child of a word gets this kind, styled or not. With em inside strong, the
                // word becomes bold but not italic, yet the text of both is kept.
                frame.kind = Kind::InWord;
            } else if (parent == Kind::InWord) {
                frame.kind = Kind::InWord;
            }
            if (frame.element)
                readAttributes(reader, *frame.element);
            // Ignored elements are pushed too, so that each end tag removes exactly its own frame.
            stack.append(frame);
            break;
        }
        case QXmlStreamReader::EndElement:
            if (!stack.isEmpty()) {
                if (stack.last().kind == Kind::Word)
                    word = nullptr;
                stack.removeLast();
            }
            break;
        // Text outside words, such as the line breaks between tags, is dropped. It is appended
        // because a word's text can come in several pieces, for example around a nested element.
        case QXmlStreamReader::Characters:
            if (word && !stack.isEmpty() && (stack.last().kind == Kind::Word || stack.last().kind == Kind::InWord))
                word->text += reader.text();
            break;
        default:
            break;
        }
    }
    // Errors, including a text that ends too early, may show up after pages were already read;
    // those are discarded.
    if (reader.hasError())
        return {};
    return pages;
}

// Counts afresh on each call and includes words whose text is empty.
int VyHOcrContentArea::wordCount() const
{
    int count = 0;
    for (const VyHOcrParagraph &paragraph : paragraphs) {
        for (const VyHOcrLine &line : paragraph.lines)
            count += line.words.size();
    }
    return count;
}

int VyHOcrPage::wordCount() const
{
    int count = 0;
    for (const VyHOcrContentArea &area : areas)
        count += area.wordCount();
    return count;
}
