/*
 * Rebuilds editable text boxes from the characters a PDF page's text layer reports. generate walks
 * the requested character ranges, drops what cannot be rebuilt, gathers the rest into lines by
 * text object and notes the issues it met. Each line gets an installed face, matched from the
 * names and style of the source font. apply then sorts these lines by direction and into rows and
 * hands each direction to the base class to be written. It works on the lines generate stored and
 * changes their positions in place, so generate has to run first.
 */
#include "VyPDFTextEditsFromFPDFTextReconstructor.h"

#include <VyFTFontDatabase.h>
#include <VyFTFontMetrics.h>
#include <VyFTLibrary.h>
#include <VyPDFLibrary.h>
#include <VyPDFPage.h>
#include <VyPDFPageText.h>

#include <fpdf_edit.h>
#include <fpdf_text.h>
#include <vypdf_content.h>
#include <vypdf_font.h>
#include <vypdf_text.h>

#include <QRegularExpression>
#include <QTransform>
#include <QtMath>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Names longer than this are ignored.
constexpr unsigned long MaxNameBytes = 4095;
// Lines whose first characters lie closer than this (points, across the
// group's direction) share a row.
constexpr double RowTolerance = 2.0;
// Characters larger than a text document keeps are left out.
constexpr double MaxCharacterSize = 14400.0;

using NameReader = unsigned long (*)(FPDF_PAGEOBJECT, int, char *, unsigned long);

// Asks for the length first and then reads into a buffer of just that size. The length counts the
// closing zero, so 1 means an empty name. A second call that reports another length is treated as
// a failure and gives an empty string.
QString readName(NameReader p_reader, FPDF_PAGEOBJECT p_object, int p_kind)
{
    const unsigned long length = p_reader(p_object, p_kind, nullptr, 0);
    if (length <= 1 || length > MaxNameBytes + 1)
        return QString();
    QByteArray buffer(int(length), '\0');
    if (p_reader(p_object, p_kind, buffer.data(), length) != length)
        return QString();
    return QString::fromUtf8(buffer.constData());
}

// Candidates are tried in list order, so a repeated name keeps its earlier, preferred place.
void appendNew(QStringList &p_list, const QString &p_name)
{
    if (!p_name.isEmpty() && !p_list.contains(p_name))
        p_list.append(p_name);
}

// Either mark is enough for generate to leave the object out.
bool isOwnContent(FPDF_PAGEOBJECT p_object)
{
    return VyPDFPageObj_GetMarkByName(p_object, "XXVYPDF_TextFrag")
           || VyPDFPageObj_GetMarkByName(p_object, "XXVYPDF_Sign");
}

// The glyph box of the metrics turned to y upwards.
QRectF upright(const QRectF &p_box)
{
    // Both edges are negated and swapped, so that top stays the smaller value: a box from -7 to 2
    // with y downwards becomes one from -2 to 7.
    return QRectF(QPointF(p_box.left(), -p_box.bottom()), QPointF(p_box.right(), -p_box.top()));
}

// An angle brought into [0, 360).
double normalisedAngle(double p_degrees)
{
    // The remainder keeps the sign of the input, so -90 stays -90 here and becomes 270 in the next
    // step.
    double a = std::fmod(p_degrees, 360.0);
    if (a < 0.0)
        a += 360.0;
    // Adding 360 to a tiny negative value rounds to exactly 360, which lies outside the range and
    // has to become 0.
    return a >= 360.0 ? 0.0 : a;
}

// Fills the glyphs, advance and space of a character from its face.
// Returns whether the character and its space found glyphs.
void shapeCharacter(VyTextEditRun &p_run, bool &p_glyphsMissing, bool &p_noGlyphAtAll)
{
    const VyFTFontMetrics metrics(p_run.face, p_run.size);
    p_run.ascender = metrics.ascender();
    p_run.descender = metrics.descender();
    p_run.height = metrics.height();
    p_run.lineGap = metrics.lineGap();

    QVector<VyFTGlyphInfo> infos;
    p_run.face->mapToGlyphs({uint(p_run.code)}, infos, nullptr);
    // One character may map to several glyphs. A single glyph 0 among them makes the whole
    // character count as missing, so it is never drawn in part.
    const bool allFound = !infos.isEmpty() && std::all_of(infos.cbegin(), infos.cend(), [](const VyFTGlyphInfo &p_g) {
        return p_g.glyphIndex > 0;
    });
    if (allFound) {
        FT_Face face = p_run.face->ftFace();
        const bool kerning = face && FT_HAS_KERNING(face);
        double offset = 0.0;
        FT_UInt previous = 0;
        for (const VyFTGlyphInfo &info : qAsConst(infos)) {
            VyTextEditGlyph glyph;
            glyph.glyphIndex = quint32(info.glyphIndex);
            glyph.box = upright(metrics.glyphBounds(FT_UInt(info.glyphIndex)));
            if (kerning && previous != 0) {
                FT_Vector k = {0, 0};
                // Kerning is asked for in font units, hence the scale of the metrics on the next
                // lines. A failed call leaves the pair without kerning.
                if (FT_Get_Kerning(face, previous, FT_UInt(info.glyphIndex), FT_KERNING_UNSCALED, &k) == 0
                    && k.x != 0) {
                    glyph.kerning = k.x * metrics.scale();
                    offset += glyph.kerning;
                }
            }
            // Taken after the kerning but before the glyph's own advance: after a first glyph of
            // advance 6, a kerning of -0.5 puts the second one at 5.5.
            glyph.xOffset = offset;
            glyph.advance = metrics.glyphAdvance(FT_UInt(info.glyphIndex), true).x();
            offset += glyph.advance;
            previous = FT_UInt(info.glyphIndex);
            p_run.glyphs.append(glyph);
        }
        p_run.advance = offset;
        p_noGlyphAtAll = false;
    } else {
        p_glyphsMissing = true;
        QRectF box;
        QPointF advance;
        // Without a caret shape the glyph list stays empty and the advance 0, yet the character is
        // still kept in its line.
        if (metrics.caretShape(false, box, advance)) {
            VyTextEditGlyph glyph;
            glyph.glyphIndex = 0;
            glyph.box = upright(box);
            glyph.advance = advance.x();
            p_run.glyphs.append(glyph);
            p_run.advance = advance.x();
        }
    }

    // The space is looked up for each character because its width depends on the face and size of
    // that run. A missing space sets p_glyphsMissing even when the character itself was found.
    QVector<VyFTGlyphInfo> space;
    p_run.face->mapToGlyphs({32u}, space, nullptr);
    if (!space.isEmpty() && space.first().glyphIndex > 0) {
        p_run.spaceBox = upright(metrics.glyphBounds(FT_UInt(space.first().glyphIndex)));
        p_run.spaceAdvance = metrics.glyphAdvance(FT_UInt(space.first().glyphIndex), true).x();
        p_noGlyphAtAll = false;
    } else {
        p_run.spaceBox = QRectF();
        p_run.spaceAdvance = 0.0;
        p_glyphsMissing = true;
    }
}

bool isWhiteSpace(quint32 p_code)
{
    // The range test has to come first: cut to 16 bits, the code 0x10020 would turn into 0x20 and
    // be taken for a space.
    return p_code <= 0xFFFF && QChar(ushort(p_code)).isSpace();
}

// How the text page reads the character at p_index after p_previous, the
// character taken before it: in one word when nothing lies between them,
// apart when what lies between is only characters the engine made (a
// space, a line break). Not known otherwise (characters left out, white
// space on either side).
VyTextEditRun::SourceBreak sourceBreak(FPDF_TEXTPAGE p_textPage, int p_previous, quint32 p_previousCode, int p_index,
                                       quint32 p_code)
{
    // The index may also lie before the previous one, when the ranges overlap or are not in
    // ascending order; nothing can then be said about the gap.
    if (p_previous < 0 || p_previous >= p_index || isWhiteSpace(p_previousCode) || isWhiteSpace(p_code))
        return VyTextEditRun::BreakUnknown;
    if (p_previous + 1 == p_index)
        return VyTextEditRun::BreakNone;
    // The engine makes a space and a line break at most between two
    // characters.
    if (p_index - p_previous > 4)
        return VyTextEditRun::BreakUnknown;
    bool space = false;
    for (int k = p_previous + 1; k < p_index; ++k) {
        if (VyPDFText_GetCharType(p_textPage, k) != VYPDF_CHAR_GENERATED)
            return VyTextEditRun::BreakUnknown;
        const unsigned int u = FPDFText_GetUnicode(p_textPage, k);
        if (u != 32 && u != '\r' && u != '\n')
            return VyTextEditRun::BreakUnknown;
        space = true;
    }
    return space ? VyTextEditRun::BreakSpace : VyTextEditRun::BreakUnknown;
}

// Lines of one direction: their angles are taken relative to the first,
// so that directions on both sides of 0 degrees average correctly.
struct DirectionGroup
{
    QVector<VyTextEditLine *> lines;
    double firstAngle = 0.0;
    double sum = 0.0;

    void add(VyTextEditLine *p_line)
    {
        if (lines.isEmpty())
            firstAngle = p_line->angle;
        // With a first line at 359 degrees and a second at 1, the difference of -358 becomes 2.
        // The sum is then 359 + 361 = 720 and the mean 360, which is normalised to 0; a plain
        // average would give 180.
        double delta = p_line->angle - firstAngle;
        if (delta > 180.0)
            delta -= 360.0;
        else if (delta <= -180.0)
            delta += 360.0;
        sum += firstAngle + delta;
        lines.append(p_line);
    }
    // Divides by the number of lines, so it may be called only after add. apply creates a group
    // only in order to add a line to it.
    double meanAngle() const { return normalisedAngle(sum / lines.size()); }
};

} // namespace

// The base class can be valid while the page has no text page to read. m_ownValid covers both
// conditions, and generate and apply test it instead of isValid.
VyPDFTextEditsFromFPDFTextReconstructor::VyPDFTextEditsFromFPDFTextReconstructor(VyPDFPage *p_page,
                                                                                 const Ranges &p_ranges)
    : VyPDFBaseTextEditsGenerator(p_page), m_ranges(p_ranges)
{
    if (!isValid())
        return;
    VyPDFEngineLocker locker;
    m_pageText = p_page->pageText();
    m_textPage = m_pageText ? m_pageText->textPage() : nullptr;
    m_ownValid = m_textPage != nullptr;
}

VyPDFTextEditsFromFPDFTextReconstructor::~VyPDFTextEditsFromFPDFTextReconstructor() = default;

// Returns true only when no issue was noted. False therefore does not mean that nothing was taken:
// with a missing glyph or a skipped character, m_lines still holds the rest, and apply can write
// it. The issues tell the two cases apart. Lines and issues from an earlier run are dropped first.
bool VyPDFTextEditsFromFPDFTextReconstructor::generate()
{
    VyPDFEngineLocker locker;
    m_issues.clear();
    m_lines.clear();
    const int count = m_ownValid ? FPDFText_CountChars(m_textPage) : 0;
    if (!m_ownValid || count <= 0 || m_ranges.isEmpty()) {
        m_issues.append({VyTextEditsGenerationIssue::NothingToReconstruct, 0});
        return false;
    }

    bool processed = false;
    bool noUnicode = false;
    int missingInfo = 0;
    bool ownContent = false;
    bool onlyOwn = true;
    bool glyphsMissing = false;
    bool noGlyphAtAll = true;
    // Starts at a value no real position takes, so the first character is not mistaken for one
    // drawn on top of another.
    double previousX = std::numeric_limits<double>::lowest();
    double previousY = std::numeric_limits<double>::lowest();
    // The character taken last.
    int lastTaken = -1;
    quint32 lastTakenCode = 0;

    for (const QPair<int, int> &range : qAsConst(m_ranges)) {
        int previousType = -1;
        // Both ends of a range belong to it, and it is cut to the characters that exist: 5 to 500
        // on a page of 100 characters ends at 99.
        for (int i = qMax(range.first, 0); i <= qMin(range.second, count - 1); ++i) {
            const int type = VyPDFText_GetCharType(m_textPage, i);
            // Characters the engine made itself, such as spaces it infers, have no object behind
            // them. They do not count as processed, so a range of nothing else ends as
            // NothingToReconstruct.
            if (type == VYPDF_CHAR_GENERATED) {
                previousType = -1;
                continue;
            }
            processed = true;
            // This only raises the flag; the character itself is dropped by the test that follows.
            if (type == VYPDF_CHAR_UNUNICODE || type == -1)
                noUnicode = true;
            if (type != VYPDF_CHAR_NORMAL && type != VYPDF_CHAR_HYPHEN && type != VYPDF_CHAR_PIECE) {
                previousType = -1;
                continue;
            }
            const unsigned int unicode = FPDFText_GetUnicode(m_textPage, i);
            if (unicode == 0) {
                noUnicode = true;
                previousType = -1;
                continue;
            }
            // A hyphen type is written as a plain "-" (45), whatever value other than 0 the text
            // page reports for it.
            const quint32 code = type == VYPDF_CHAR_HYPHEN ? 45u : quint32(unicode);

            // The flags are collected as bits, so many skipped characters end in one issue that
            // names every kind of gap. Resetting previousType keeps the next character from being
            // spaced after one that was left out.
            auto missing = [&](int p_flag) {
                missingInfo |= p_flag;
                previousType = -1;
            };
            FPDF_PAGEOBJECT object = VyPDFText_GetCharTextObject(m_textPage, i);
            if (!object) {
                missing(VyTextEditsGenerationIssue::NoTextObject);
                continue;
            }
            if (FPDFPageObj_GetType(object) != FPDF_PAGEOBJ_TEXT) {
                missing(VyTextEditsGenerationIssue::NotATextObject);
                continue;
            }
            const float radians = FPDFText_GetCharAngle(m_textPage, i);
            // The engine reports a failure as a negative angle. Written as a negation, the test
            // stops NaN as well, which a plain "less than 0" would let through.
            if (!(radians >= 0.0f) || !std::isfinite(radians)) {
                missing(VyTextEditsGenerationIssue::NoAngle);
                continue;
            }
            const double angle = normalisedAngle(double(radians) * 180.0 / M_PI);
            double originX = 0.0, originY = 0.0;
            if (!FPDFText_GetCharOrigin(m_textPage, i, &originX, &originY) || !std::isfinite(originX)
                || !std::isfinite(originY)) {
                missing(VyTextEditsGenerationIssue::NoOrigin);
                continue;
            }
            // Compared with the positions as reported, not as corrected further down, so a whole
            // series of characters at one origin is recognised.
            const bool sameOrigin = originX == previousX && originY == previousY;
            previousX = originX;
            previousY = originY;
            FS_MATRIX m;
            if (!FPDFText_GetMatrix(m_textPage, i, &m)) {
                missing(VyTextEditsGenerationIssue::NoMatrix);
                continue;
            }
            // A singular or broken matrix shows nothing that could be rebuilt.
            const double determinant = double(m.a) * m.d - double(m.b) * m.c;
            const double scale = std::sqrt(double(m.a) * m.a + double(m.c) * m.c);
            if (!std::isfinite(determinant) || determinant == 0.0 || !std::isfinite(scale)) {
                missing(VyTextEditsGenerationIssue::NoMatrix);
                continue;
            }
            // The font size alone leaves out the scaling of the matrix: a font size of 6 with a =
            // 2 and c = 0 gives characters of 12 points.
            const double fontSize = FPDFText_GetFontSize(m_textPage, i);
            const double size = fontSize * scale;
            if (!(fontSize > 0.0) || !(size > 0.0) || !std::isfinite(size) || size > MaxCharacterSize) {
                missing(VyTextEditsGenerationIssue::NoFontSize);
                continue;
            }
            // Checked after the tests above, so a marked character without usable data counts as
            // missing information instead. onlyOwn stays true until the first unmarked character
            // gets past this point.
            if (isOwnContent(object)) {
                ownContent = true;
                previousType = -1;
                continue;
            }
            onlyOwn = false;

            // Only the last line is compared. An object whose characters come back after those of
            // another object starts a second line, which keeps the order of the source.
            if (m_lines.isEmpty() || m_lines.last().source != object) {
                // Without a face the character is left out, and faceFor records the font with "-"
                // as its substitute.
                VyFTFaceHandle *face = faceFor(object);
                if (!face) {
                    previousType = -1;
                    continue;
                }
                VyTextEditLine line;
                line.angle = angle;
                line.face = face;
                line.source = object;
                m_lines.append(line);
                previousType = -1;
            }
            VyTextEditLine &line = m_lines.last();

            unsigned int r = 0, g = 0, b = 0, a = 255;
            QColor colour(Qt::black);
            // The stroke colour is asked for only when the fill colour cannot be read; with
            // neither, the text becomes black.
            if (FPDFText_GetFillColor(m_textPage, i, &r, &g, &b, &a)
                || FPDFText_GetStrokeColor(m_textPage, i, &r, &g, &b, &a))
                colour = QColor(int(r), int(g), int(b), int(a));

            VyTextEditRun run;
            run.sourceIndex = i;
            run.code = code;
            run.originX = run.x = originX;
            run.originY = run.y = originY;
            run.colour = colour;
            run.face = line.face;
            run.size = size;
            shapeCharacter(run, glyphsMissing, noGlyphAtAll);
            double sourceAdvance = 0.0;
            if (VyPDFText_GetCharAdvance(m_textPage, i, &sourceAdvance) && std::isfinite(sourceAdvance)
                && sourceAdvance > 0.0)
                run.sourceAdvance = sourceAdvance;

            // Characters reported at one origin (as some producers place
            // them) are spaced by their advances.
            const bool sameKind = (previousType == VYPDF_CHAR_NORMAL && type == VYPDF_CHAR_NORMAL)
                                  || (previousType == VYPDF_CHAR_PIECE && type == VYPDF_CHAR_PIECE);
            // Three characters all reported at x = 100, the first two with advances 6 and 5, end
            // up at 100, 106 and 111. run.x needs no correction here, since apply computes it from
            // the origin.
            if (sameKind && sameOrigin && !line.runs.isEmpty())
                run.originX = line.runs.last().originX + line.runs.last().advance;

            // The last character taken is remembered across objects and ranges, not per line. That
            // lets apply see that the first character of one object continues a word begun in
            // another.
            run.sourceBreak = sourceBreak(m_textPage, lastTaken, lastTakenCode, i, code);
            run.sourcePrevious = lastTaken;
            lastTaken = i;
            lastTakenCode = code;

            line.runs.append(run);
            previousType = type;
        }
    }

    if (!processed) {
        m_issues.append({VyTextEditsGenerationIssue::NothingToReconstruct, 0});
        return false;
    }
    // The page text reads right-to-left text in logical order; a text box
    // lays its characters out from the left, so such a line takes them in
    // the order its object draws them.
    for (VyTextEditLine &line : m_lines) {
        // One strongly right-to-left character (Hebrew or Arabic classes) is enough to reorder the
        // whole line, including digits and Latin letters in it.
        const bool rightToLeft = std::any_of(line.runs.cbegin(), line.runs.cend(), [](const VyTextEditRun &p_run) {
            const QChar::Direction d = QChar::direction(p_run.code);
            return d == QChar::DirR || d == QChar::DirAL;
        });
        if (!rightToLeft)
            continue;
        QVector<QPair<int, VyTextEditRun>> drawn;
        drawn.reserve(line.runs.size());
        for (const VyTextEditRun &run : qAsConst(line.runs))
            drawn.append({VyPDFText_GetCharIndexInObject(m_textPage, run.sourceIndex), run});
        // The sort has to be stable: characters with the same index in the object keep the order
        // in which the text page lists them.
        std::stable_sort(drawn.begin(), drawn.end(),
                         [](const QPair<int, VyTextEditRun> &p_a, const QPair<int, VyTextEditRun> &p_b) {
                             return p_a.first < p_b.first;
                         });
        for (int k = 0; k < drawn.size(); ++k)
            line.runs[k] = drawn.at(k).second;
    }
    // Each kind of problem is reported once, however many characters it touched.
    if (noUnicode)
        m_issues.append({VyTextEditsGenerationIssue::NoUnicode, 0});
    if (missingInfo != 0)
        m_issues.append({VyTextEditsGenerationIssue::MissingInformation, missingInfo});
    if (ownContent)
        m_issues.append(
                {onlyOwn ? VyTextEditsGenerationIssue::OnlyOwnContent : VyTextEditsGenerationIssue::OwnContentLeftOut,
                 0});
    if (glyphsMissing)
        m_issues.append(
                {noGlyphAtAll ? VyTextEditsGenerationIssue::NoGlyphAtAll : VyTextEditsGenerationIssue::GlyphsMissing,
                 0});
    return m_issues.isEmpty();
}

// Writes one text box for each direction. It is all or nothing: when one box fails, those already
// written for other directions are taken back, so the page does not hold half of the text twice.
// Having nothing to write counts as success.
bool VyPDFTextEditsFromFPDFTextReconstructor::apply()
{
    if (!m_ownValid)
        return true;
    // Groups of 2 degrees; the groups on both sides of 0 degrees are one.
    QMap<int, DirectionGroup> groups;
    for (VyTextEditLine &line : m_lines) {
        if (line.runs.isEmpty())
            continue;
        // Adding 1 centres each group on an even angle. 359.5 gives floor(180.25) = 180, which the
        // modulo turns into 0, and 0.9 gives floor(0.95) = 0, so both share a group; 1.0 is the
        // first angle of group 1.
        const int key = int(std::floor((line.angle + 1.0) * 0.5)) % 180;
        // The groups, and later the rows, hold pointers into m_lines. Nothing may be added to it
        // or removed from it until apply has finished.
        groups[key].add(&line);
    }
    for (const DirectionGroup &group : qAsConst(groups)) {
        const double mean = group.meanAngle();
        // Turns page positions into the group's frame. With a mean of 90 the point (0, -10) maps
        // to (10, 0), so a step down the page becomes a step to the right.
        const QTransform turn = QTransform().rotate(mean);
        for (VyTextEditLine *line : group.lines) {
            for (int k = 0; k < line->runs.size(); ++k) {
                VyTextEditRun &run = line->runs[k];
                const QPointF p = turn.map(QPointF(run.originX, run.originY));
                run.x = p.x();
                run.y = p.y();
                // Vertical writing: a character of the object set below
                // the one before, not after it, follows that one along
                // the row (a text box runs one way only), so that the
                // word is not drawn over itself.
                if (k > 0) {
                    const VyTextEditRun &before = line->runs.at(k - 1);
                    // With the character before at x = 50 and an advance of 10, one set 12 points
                    // lower at x = 52 moves to 60 on the same baseline, while one at 55 or beyond
                    // stays. The comparison uses the corrected position of the one before, so a
                    // whole column unrolls into a row step by step.
                    if (std::abs(run.y - before.y) > RowTolerance && run.x < before.x + before.advance / 2) {
                        run.x = before.x + before.advance;
                        run.y = before.y;
                    }
                }
            }
        }
        QVector<VyTextEditBlock> rows;
        for (VyTextEditLine *line : group.lines) {
            const VyTextEditRun &first = line->runs.first();
            const double y = first.y;
            auto row = std::find_if(rows.begin(), rows.end(), [y](const VyTextEditBlock &p_row) {
                return std::abs(p_row.y - y) <= RowTolerance;
            });
            // A raised or lowered part of a word (a superscript "th" after
            // "240") stays in the row of the word it goes on, when the
            // source reads the two in one word.
            if (row == rows.end() && first.sourceBreak == VyTextEditRun::BreakNone) {
                row = std::find_if(rows.begin(), rows.end(), [&first](const VyTextEditBlock &p_row) {
                    return std::any_of(p_row.lines.cbegin(), p_row.lines.cend(),
                                       [&first](const VyTextEditLine *p_line) {
                                           // The last character of a line already placed must be
                                           // the very one the source read before this line. With
                                           // sizes of 12 and 7 the offset has to stay below 6,
                                           // half the larger size; a greater one counts as a row
                                           // of its own.
                                           const VyTextEditRun &last = p_line->runs.last();
                                           return last.sourceIndex == first.sourcePrevious
                                                  && std::abs(last.y - first.y) < qMax(last.size, first.size) / 2;
                                       });
                });
                // On the row's baseline, where the box sets it.
                if (row != rows.end()) {
                    for (VyTextEditRun &run : line->runs)
                        run.y = row->y;
                }
            }
            if (row == rows.end()) {
                VyTextEditBlock block;
                block.y = y;
                rows.append(block);
                // Appending may move the rows in memory, so the iterator has to be taken anew
                // before it is used below.
                row = rows.end() - 1;
            }
            row->lines.append(line);
        }
        // y points upwards, so the greatest value is the top row and comes first.
        std::stable_sort(rows.begin(), rows.end(),
                         [](const VyTextEditBlock &p_a, const VyTextEditBlock &p_b) { return p_a.y > p_b.y; });
        for (VyTextEditBlock &row : rows) {
            // Lines are ordered by their first character only; lines that start at the same x keep
            // the order of the source.
            std::stable_sort(row.lines.begin(), row.lines.end(),
                             [](const VyTextEditLine *p_a, const VyTextEditLine *p_b) {
                                 return p_a->runs.first().x < p_b->runs.first().x;
                             });
        }
        if (!writeTextEdits(rows, mean, true, true)) {
            takeBackTextEdits();
            return false;
        }
    }
    return true;
}

// Gives each source character once, in ascending order. Sorting comes first because unique drops
// only neighbouring duplicates; overlapping ranges can take a character twice, and right-to-left
// lines have been reordered.
QList<int> VyPDFTextEditsFromFPDFTextReconstructor::takenCharacters() const
{
    QList<int> indices;
    for (const VyTextEditLine &line : m_lines) {
        for (const VyTextEditRun &run : line.runs)
            indices.append(run.sourceIndex);
    }
    std::sort(indices.begin(), indices.end());
    indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
    return indices;
}

// Finds the installed face for the font of a text object and remembers the answer, so the database
// is searched once for each distinct set of names and style values. A failed search is stored as
// null and not repeated either.
VyFTFaceHandle *VyPDFTextEditsFromFPDFTextReconstructor::faceFor(FPDF_PAGEOBJECT p_textObject)
{
    const FontNames names = fontNames(p_textObject);
    // The key holds every value matchFace depends on. The zero character between the parts keeps
    // "ab" and "c" apart from "a" and "bc".
    const QString cacheKey =
            QStringList({names.key, names.programPostScriptName, names.baseName0, names.baseName1, names.family0,
                         names.family1, QString::number(names.standardIndex), QString::number(names.standard),
                         QString::number(names.italic), QString::number(names.weight)})
                    .join(QChar(0));
    const auto cached = m_faceCache.constFind(cacheKey);
    if (cached != m_faceCache.cend())
        return cached.value();
    VyFTLibrary *library = VyFTLibrary::instance();
    VyFTFontDBFace *face = library && library->database() ? matchFace(library->database(), names) : nullptr;
    VyFTFaceHandle *handle = face && library->cache() ? library->cache()->faceHandle(face, true) : nullptr;
    // The substitute is recorded only when the handle could be made too; a matched face that
    // cannot be opened shows as "-".
    m_substitutedFonts[names.key] = face && handle ? face->displayName() : QStringLiteral("-");
    m_faceCache.insert(cacheKey, handle);
    return handle;
}

VyPDFTextEditsFromFPDFTextReconstructor::FontNames VyPDFTextEditsFromFPDFTextReconstructor::fontNames(
        FPDF_PAGEOBJECT p_textObject)
{
    VyPDFEngineLocker locker;
    FontNames names;
    names.baseName0 = readName(VyPDFTextObj_GetFontBaseName, p_textObject, 0);
    names.baseName1 = readName(VyPDFTextObj_GetFontBaseName, p_textObject, 1);
    names.programPostScriptName = readName(VyPDFTextObj_GetFontPsName, p_textObject, 1);
    names.family0 = readName(VyPDFTextObj_GetFontFamilyName, p_textObject, 0);
    names.family1 = readName(VyPDFTextObj_GetFontFamilyName, p_textObject, 1);
    // A font without a first base name is keyed by the address of its object, so that nameless
    // fonts of different objects are not taken for one. Such objects do not share a cache entry.
    names.key = !names.baseName0.isEmpty() ? names.baseName0
                                           : QStringLiteral("Unknown_") + QString::number(quintptr(p_textObject), 16);
    if (!names.baseName1.isEmpty() && names.baseName1 != names.key)
        names.key += QStringLiteral(" (") + names.baseName1 + QLatin1Char(')');
    names.italic = VyPDFTextObj_IsFontItalic(p_textObject, 0) || VyPDFTextObj_IsFontItalic(p_textObject, 1);
    names.weight = VyPDFTextObj_GetFontWeight(p_textObject);
    names.standard = VyPDFTextObj_IsStandardFont(p_textObject) != 0;
    // The index is asked for only when the font is a standard one; -1 marks the others.
    names.standardIndex = names.standard ? VyPDFTextObj_GetStandardFontIndex(p_textObject) : -1;
    return names;
}

// Cuts off the tag of six capitals and a plus sign that PDF puts before the name of a subset font:
// "ABCDEF+Arial" becomes "Arial", while "Abcdef+Arial" stays as it is. A name that is only a tag
// becomes empty, and the callers drop it.
QString VyPDFTextEditsFromFPDFTextReconstructor::withoutSubsetPrefix(const QString &p_name)
{
    if (p_name.size() < 7 || p_name.at(6) != QLatin1Char('+'))
        return p_name;
    for (int i = 0; i < 6; ++i) {
        const QChar c = p_name.at(i);
        if (c < QLatin1Char('A') || c > QLatin1Char('Z'))
            return p_name;
    }
    return p_name.mid(7);
}

// Lists the names to look for, the preferred first: the PostScript name read from the font, then
// the two base names.
QStringList VyPDFTextEditsFromFPDFTextReconstructor::postScriptNameCandidates(const FontNames &p_names)
{
    QStringList names;
    appendNew(names, withoutSubsetPrefix(p_names.programPostScriptName));
    for (const QString &base : {p_names.baseName1, p_names.baseName0}) {
        const QString name = withoutSubsetPrefix(base);
        appendNew(names, name);
        // A comma often separates the style in PDF base names, where installed fonts use a hyphen
        // or nothing. "Arial,Bold" gives "Arial,Bold", "Arial-Bold" and "ArialBold", in this
        // order.
        if (name.contains(QLatin1Char(','))) {
            appendNew(names, QString(name).replace(QLatin1Char(','), QLatin1Char('-')));
            appendNew(names, QString(name).remove(QLatin1Char(',')));
        }
    }
    return names;
}

// Keeps only what stands before the first hyphen or comma, as the style is matched separately by
// weight and slant: "Cambria-Bold" gives "Cambria". A name that begins with such a sign gives an
// empty family and is skipped.
QStringList VyPDFTextEditsFromFPDFTextReconstructor::familyCandidates(const FontNames &p_names)
{
    QStringList families;
    for (const QString &family : {p_names.family1, p_names.family0}) {
        QString name = withoutSubsetPrefix(family);
        name = name.section(QLatin1Char('-'), 0, 0);
        name = name.section(QLatin1Char(','), 0, 0);
        appendNew(families, name);
    }
    return families;
}

// Expects a name as fontNameVariants returns it, in lower case and without separators; "CMR10"
// itself would not match.
bool VyPDFTextEditsFromFPDFTextReconstructor::isTeXFontName(const QString &p_plainName)
{
    // Computer Modern and its EC cousins: a short design code and the
    // design size ("cmr10", "cmbx12", "cmti7", "sfrm1095", "cmss10").
    static const QRegularExpression tex(QStringLiteral("^(cm|sf|ec|tc)[a-z]{1,5}[0-9]{1,4}$"));
    return tex.match(p_plainName).hasMatch();
}

// looksSerif asks this only after isTeXFontName has matched, because the prefix alone could begin
// an ordinary font name.
bool VyPDFTextEditsFromFPDFTextReconstructor::isTeXSansName(const QString &p_plainName)
{
    return p_plainName.startsWith(QLatin1String("cmss")) || p_plainName.startsWith(QLatin1String("sfss"))
           || p_plainName.startsWith(QLatin1String("ecss"));
}

bool VyPDFTextEditsFromFPDFTextReconstructor::looksSerif(const FontNames &p_names)
{
    // Names of serif designs and of their common clones ("NimbusRomNo9L",
    // "TimesNewRomanPS", "DejaVuSerif"); a sans serif name says otherwise.
    static const char *const Serif[] = {"times",    "roman",   "romno",   "serif",    "georgia",
                                        "garamond", "cambria", "bookman", "palatino", "minion"};
    // The first name that says anything decides. A name with "sans" is passed over, not taken as a
    // no, so a later one can still answer. A TeX name settles it at once: "cmr10" gives true and
    // "cmss10" false, without a look at the markers.
    for (const QString &plain : fontNameVariants(p_names)) {
        if (plain.contains(QLatin1String("sans")))
            continue;
        if (isTeXFontName(plain))
            return !isTeXSansName(plain);
        for (const char *marker : Serif) {
            if (plain.contains(QLatin1String(marker)))
                return true;
        }
    }
    return false;
}

bool VyPDFTextEditsFromFPDFTextReconstructor::looksFixedPitch(const FontNames &p_names)
{
    // Typewriter designs and their clones ("CMTT10", "LiberationMono",
    // "Consolas"): every character takes the same advance.
    static const char *const Fixed[] = {"courier", "mono", "cmtt", "typewriter", "consola", "lucidaconsole"};
    // One matching name is enough. The separators are already gone, so "Lucida Console" is found
    // as "lucidaconsole".
    for (const QString &name : fontNameVariants(p_names)) {
        for (const char *marker : Fixed) {
            if (name.contains(QLatin1String(marker)))
                return true;
        }
    }
    return false;
}

// Trusts the weight of the font when it lies within 1 to 1000. Otherwise the names are searched,
// in their order of preference, and 400 is the answer when none of them tells a weight.
int VyPDFTextEditsFromFPDFTextReconstructor::effectiveWeight(const FontNames &p_names)
{
    if (p_names.weight >= 1 && p_names.weight <= 1000)
        return p_names.weight;
    // Without a usable weight in the font, its name tells it
    // ("Cambria-Bold", "Arial-BlackItalic").
    static const QRegularExpression texBold(QStringLiteral("^(cm|sf|ec)([a-z]*bx[a-z]*|b)[0-9]+$"));
    // TeX names mark bold by "bx" or a lone "b" and do not contain the word, so "cmbx12" would be
    // missed by the markers below.
    for (const QString &name : fontNameVariants(p_names)) {
        if (texBold.match(name).hasMatch())
            return 700;
    }
    // The order matters, since the first marker contained in the name wins: "extrabold" has to
    // stand before "bold" and "extralight" before "light", or an extra bold font would get 700
    // instead of 800.
    static const std::pair<const char *, int> Markers[] = {{"extrabold", 800}, {"ultrabold", 800},  {"semibold", 600},
                                                           {"demibold", 600},  {"black", 900},      {"heavy", 900},
                                                           {"bold", 700},      {"extralight", 200}, {"light", 300}};
    for (const QString &name : fontNameVariants(p_names)) {
        for (const auto &marker : Markers) {
            if (name.contains(QLatin1String(marker.first)))
                return marker.second;
        }
    }
    return 400;
}

// Brings the names into one plain form for the marker searches: "ABCDEF+Times New-Roman" becomes
// "timesnewroman". Letters outside a to z are removed too, so a name written wholly in another
// script drops out.
QStringList VyPDFTextEditsFromFPDFTextReconstructor::fontNameVariants(const FontNames &p_names)
{
    QStringList plain;
    static const QRegularExpression separators(QStringLiteral("[^a-z0-9]"));
    for (const QString &name :
         {p_names.programPostScriptName, p_names.baseName0, p_names.baseName1, p_names.family0, p_names.family1}) {
        QString lower = withoutSubsetPrefix(name).toLower();
        lower.remove(separators);
        if (!lower.isEmpty())
            plain.append(lower);
    }
    return plain;
}

// Each design takes four indices in a row: fixed pitch from 0, sans serif from 4, serif from 8.
// Within the four come regular, bold, bold italic and italic, so a bold italic serif font gives
// 10.
int VyPDFTextEditsFromFPDFTextReconstructor::fallbackStandardIndex(int p_weight, bool p_italic, bool p_serif,
                                                                   bool p_fixed)
{
    // Picks the nearer of 400 and 700. A weight of 550 is equally far from both and counts as
    // regular, 551 as bold.
    const bool bold = std::abs(p_weight - 700) < std::abs(p_weight - 400);
    if (p_fixed)
        return p_italic ? (bold ? 2 : 3) : (bold ? 1 : 0);
    if (p_serif)
        return p_italic ? (bold ? 10 : 11) : (bold ? 9 : 8);
    if (p_italic)
        return bold ? 6 : 7;
    return bold ? 5 : 4;
}

VyFTFontDBFace *VyPDFTextEditsFromFPDFTextReconstructor::matchFace(const VyFTFontDatabase *p_database,
                                                                   const FontNames &p_names)
{
    if (!p_database)
        return nullptr;
    if (p_names.standard) {
        // A standard font the database cannot provide is no failure; the search goes on with its
        // names.
        if (VyFTFontDBFace *face = p_database->standardFace(p_names.standardIndex))
            return face;
    }
    for (const QString &name : postScriptNameCandidates(p_names)) {
        // Both ways of comparing are tried for one name before the next, so a loose match of a
        // preferred name wins over an exact match of a later one.
        for (bool loose : {false, true}) {
            if (VyFTFontDBFace *face =
                        p_database->findFaceByPostScriptName(p_database->faces(), name, Qt::CaseSensitive, loose))
                return face;
        }
        const QByteArray utf8 = name.toUtf8();
        // A name may belong to a standard font although the PDF does not mark it as one and no
        // installed face bears it.
        if (VyPDFFont_IsStandardFontName(utf8.constData())) {
            if (VyFTFontDBFace *face = p_database->standardFace(VyPDFFont_GetStandardFontIndex(utf8.constData())))
                return face;
        }
    }
    VyFTFaceQuery strict;
    strict.nameMatch = 0;
    strict.caseSensitive = true;
    strict.weightMatch = 1;
    strict.weight = effectiveWeight(p_names);
    strict.anyItalic = false;
    strict.italic = p_names.italic;
    const QStringList families = familyCandidates(p_names);
    // A serif font that is not installed looks and measures closer to
    // Times New Roman (its metric twin) than to Arial.
    // A fixed-pitch one keeps its columns only in a fixed-pitch face.
    const bool fixed = looksFixedPitch(p_names);
    const bool serif = !fixed && looksSerif(p_names);
    const QString standIn = fixed   ? QStringLiteral("Courier New")
                            : serif ? QStringLiteral("Times New Roman")
                                    : QStringLiteral("Arial");
    for (const QStringList &pass : {families, QStringList(standIn)}) {
        if (pass.isEmpty())
            continue;
        VyFTFaceQuery query = strict;
        // The stages add up, since the query is not reset between them: the last one ignores case,
        // accepts either slant and uses the looser weight match. All families are tried at one
        // stage before the next loosens the query.
        for (int stage = 0; stage < 4; ++stage) {
            if (stage == 1)
                query.caseSensitive = false;
            else if (stage == 2)
                query.anyItalic = true;
            else if (stage == 3)
                query.weightMatch = 2;
            for (const QString &family : pass) {
                query.name = family;
                if (VyFTFontDBFace *face = p_database->findFace(query))
                    return face;
            }
        }
    }
    // The last resort keeps at least weight, slant and kind of design. It can still give null,
    // which faceFor passes on and generate treats as a character to leave out.
    return p_database->standardFace(fallbackStandardIndex(strict.weight, p_names.italic, serif, fixed));
}

// Makes the interface create this class. Each request gets a reconstructor of its own, which the
// caller owns.
void VyPDFTextEditsFromFPDFTextReconstructor::install()
{
    VyPDFTextReconstructionInterface::setFactory(
            [](VyPDFPage *p_page, const Ranges &p_ranges) -> std::unique_ptr<VyPDFTextReconstructionInterface> {
                return std::make_unique<VyPDFTextEditsFromFPDFTextReconstructor>(p_page, p_ranges);
            });
}
