#include "VyPDFBaseTextEditsGenerator.h"

#include "VyPDFTextFragWriter.h"
#include "VyTextBlock.h"
#include "VyTextBlockFormat.h"
#include "VyTextCharFormat.h"
#include "VyTextDocument.h"

#include <VyFTFontMetrics.h>
#include <VyFTLibrary.h>
#include <VyPDFLibrary.h>
#include <VyPDFPage.h>

#include <fpdf_pageobj.h>

#include <QHash>
#include <QVector>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double Epsilon = 0.01;

int roundHalfUp(double p_value)
{
    const double r = std::floor(p_value + 0.5);
    // Gaps from damaged positions must not become millions of spaces.
    return std::isfinite(r) ? int(qBound(-10000.0, r, 10000.0)) : 0;
}

// A copy of the character standing for an inserted space.
VyTextEditRun spaceLike(const VyTextEditRun &p_run)
{
    VyTextEditRun space = p_run;
    space.code = 32;
    space.spacing = 0.0;
    space.sourceAdvance = 0.0;
    space.sourceBreak = VyTextEditRun::BreakUnknown;
    space.sourcePrevious = -1;
    return space;
}

// The kerning between two glyphs in font units; 0 when there is none.
long kerningUnits(VyFTFaceHandle *p_face, quint32 p_left, quint32 p_right)
{
    FT_Face face = p_face ? p_face->ftFace() : nullptr;
    if (!face || !FT_HAS_KERNING(face))
        return 0;
    FT_Vector k = {0, 0};
    return FT_Get_Kerning(face, p_left, p_right, FT_KERNING_UNSCALED, &k) == 0 ? long(k.x) : 0;
}

// The code point as text; characters that would break the paragraph or
// are no characters at all become a replacement character.
QString characterText(quint32 p_code)
{
    if (p_code > 0x10FFFF || (p_code >= 0xD800 && p_code <= 0xDFFF))
        return QString(QChar(QChar::ReplacementCharacter));
    if (p_code == '\n' || p_code == '\r' || p_code == 0x0B || p_code == 0x0C || p_code == 0x85 || p_code == 0x2028
        || p_code == 0x2029)
        return QStringLiteral(" ");
    const char32_t code = char32_t(p_code);
    return QString::fromUcs4(&code, 1);
}

struct RowMetrics
{
    double left = std::numeric_limits<double>::max();
    double right = std::numeric_limits<double>::lowest();
    double bottom = std::numeric_limits<double>::max();
    double top = std::numeric_limits<double>::lowest();
    bool empty() const { return left > right || bottom > top; }
};

void measureRows(QVector<VyTextEditBlock> &p_rows, RowMetrics &p_union)
{
    for (VyTextEditBlock &row : p_rows) {
        row.maxAscender = row.minDescender = row.topExtent = row.bottomExtent = row.maxLineGap = 0.0;
        row.lineSpacing = 1.0;
        for (VyTextEditLine *line : qAsConst(row.lines)) {
            for (VyTextEditRun &c : line->runs) {
                row.maxAscender = qMax(row.maxAscender, c.ascender);
                row.minDescender = qMin(row.minDescender, c.descender);
                for (const VyTextEditGlyph &g : qAsConst(c.glyphs)) {
                    row.topExtent = qMax(row.topExtent, qMax(g.box.bottom(), row.maxAscender));
                    row.bottomExtent = qMin(row.bottomExtent, qMin(g.box.top(), row.minDescender));
                    const double x = c.x + g.xOffset;
                    p_union.left = qMin(p_union.left, x + g.box.left());
                    p_union.right = qMax(p_union.right, x + g.box.right());
                    p_union.bottom = qMin(p_union.bottom, c.y + qMin(g.box.top(), c.descender));
                    p_union.top = qMax(p_union.top, c.y + qMax(g.box.bottom(), c.ascender));
                }
                row.maxLineGap = qMax(row.maxLineGap, c.lineGap);
                c.spacing = 0.0;
            }
        }
    }
}

VyTextCharFormat charFormatOf(const VyTextDocument &p_document, const VyTextEditRun &p_run);

// Kerning (points) a gap was measured with, by line and index of the
// character after it.
using AssumedKerning = QHash<const VyTextEditLine *, QHash<int, double>>;

// Spaces and character spacing from the gaps between the characters of
// each row.
void rebuildGaps(QVector<VyTextEditBlock> &p_rows, double p_left, bool p_gapsAsSpacing, double p_maxSpacingInWord,
                 AssumedKerning &p_assumed)
{
    // The source index of the last character of the row before.
    qint32 previousRowEnd = -1;
    for (VyTextEditBlock &row : p_rows) {
        VyTextEditLine *previousLine = nullptr;
        int previousIndex = -1;
        // How far the row's characters lag behind where the gaps put them:
        // letter spacing inside words given up, made good at the next space.
        double lag = 0.0;
        for (VyTextEditLine *line : qAsConst(row.lines)) {
            for (int j = 0; j < line->runs.size(); ++j) {
                double gap = 0.0;
                if (previousLine) {
                    const VyTextEditRun p = previousLine->runs.at(previousIndex);
                    const VyTextEditRun &c = line->runs.at(j);
                    // Right-to-left text is read from the right: the
                    // character drawn before may be the one read after.
                    const bool readAfter = c.sourcePrevious >= 0 && c.sourcePrevious == p.sourceIndex;
                    const bool readBefore = p.sourcePrevious >= 0 && p.sourcePrevious == c.sourceIndex;
                    const bool follows = readAfter || readBefore;
                    const VyTextEditRun::SourceBreak between = readAfter    ? c.sourceBreak
                                                               : readBefore ? p.sourceBreak
                                                                            : VyTextEditRun::BreakUnknown;
                    const bool inWord = between == VyTextEditRun::BreakNone;
                    // A line that starts behind the start of the character
                    // before it (lines drawn over each other) is no part of
                    // that one's word, unless the source reads it so or a
                    // space stands between them already.
                    const bool backwards = previousLine != line && c.x < p.x && !inWord && p.code != 32 && c.code != 32;
                    // Nor are two characters the source reads apart, with
                    // other characters between them (a row may gather
                    // pieces of text from several places).
                    const bool elsewhere =
                            c.sourcePrevious >= 0 && p.sourceIndex >= 0 && !follows && p.code != 32 && c.code != 32;
                    const bool spaced = between == VyTextEditRun::BreakSpace || backwards || elsewhere;
                    if (p.spaceAdvance != 0.0) {
                        gap = c.x - (p.x + p.advance);
                        // Spaces from the gap the source left; the spacing
                        // below from the face's own advance. Characters the
                        // source reads in one word get none, those it reads
                        // apart at least one.
                        const double sourceGap = p.sourceAdvance > 0.0 ? c.x - (p.x + p.sourceAdvance) : gap;
                        int n = 0;
                        if (sourceGap > Epsilon && !inWord)
                            n = roundHalfUp(sourceGap / p.spaceAdvance);
                        if (spaced)
                            n = qMax(n, 1);
                        if (n > 0) {
                            gap -= n * p.spaceAdvance;
                            previousLine->runs.insert(previousIndex + 1, n, spaceLike(p));
                            if (previousLine == line)
                                j += n;
                            previousIndex += n;
                        }
                        const VyTextEditRun &current = line->runs.at(j);
                        const int unitsPerEm =
                                line->face && line->face->ftFace() ? line->face->ftFace()->units_per_EM : 0;
                        // Kerning only between neighbours: not across inserted spaces.
                        if (n == 0 && previousLine == line && !p.glyphs.isEmpty() && !current.glyphs.isEmpty()
                            && unitsPerEm != 0) {
                            const long k = kerningUnits(line->face, p.glyphs.last().glyphIndex,
                                                        current.glyphs.first().glyphIndex);
                            if (k != 0) {
                                const double kerning = k * current.size / unitsPerEm;
                                gap = current.x - (p.x + p.advance + kerning);
                                p_assumed[line].insert(j, kerning);
                            }
                        }
                    }
                    if (inWord) {
                        const double most = p_maxSpacingInWord * p.size;
                        if (gap > most) {
                            lag += gap - most;
                            gap = most;
                        }
                    } else if (previousLine->runs.at(previousIndex).code == 32) {
                        // On a space, which the layout may stretch or leave
                        // hanging at a line's end; a letter widened by it
                        // would be wrapped on its own.
                        gap += lag;
                        lag = 0.0;
                    }
                } else {
                    const VyTextEditRun c = line->runs.at(j);
                    // A row that goes on with the word the row before ended
                    // with (after a line-end hyphen) starts with that word,
                    // not with spaces.
                    const bool goesOn = c.sourceBreak == VyTextEditRun::BreakNone && previousRowEnd >= 0
                                        && c.sourcePrevious == previousRowEnd;
                    if (c.spaceAdvance != 0.0 && !goesOn) {
                        gap = c.x - (p_left - c.spaceBox.left());
                        const double d = c.x + (c.glyphs.isEmpty() ? 0.0 : c.glyphs.first().box.left()) - p_left;
                        // The layout puts a line's first ink at the box's
                        // left edge: a row whose ink starts further right
                        // needs leading spaces, also when its origin does not.
                        if (d > Epsilon) {
                            // Enough spaces to reach the ink, but not so many
                            // that the last one would have to draw back more
                            // than its own advance (the layout stops there).
                            const double q = qMin(std::ceil(d / c.spaceAdvance),
                                                  qMax(1.0, std::floor(gap / c.spaceAdvance) + 1.0));
                            const int n = std::isfinite(q) ? int(qBound(0.0, q, 10000.0)) : 0;
                            if (n > 0) {
                                gap -= n * c.spaceAdvance;
                                line->runs.insert(j, n, spaceLike(c));
                                j += n;
                                previousLine = line;
                                previousIndex = j - 1;
                            }
                        }
                    }
                }
                if (std::abs(gap) > Epsilon && previousLine && p_gapsAsSpacing) {
                    VyTextEditRun &p = previousLine->runs[previousIndex];
                    if (p.size > 0.0)
                        p.spacing = gap / p.size;
                }
                previousLine = line;
                previousIndex = j;
            }
        }
        previousRowEnd = previousLine ? previousLine->runs.at(previousIndex).sourceIndex : -1;
    }
}

// The glyph the layout shows first or last for a character (inserted
// spaces carry the glyphs of the character they copy).
quint32 layoutGlyph(const VyTextEditRun &p_run, bool p_last)
{
    if (p_run.code == 32 && p_run.face) {
        QVector<VyFTGlyphInfo> space;
        p_run.face->mapToGlyphs({32u}, space, nullptr);
        return space.isEmpty() || space.first().glyphIndex <= 0 ? 0 : quint32(space.first().glyphIndex);
    }
    if (p_run.glyphs.isEmpty())
        return 0;
    return p_last ? p_run.glyphs.last().glyphIndex : p_run.glyphs.first().glyphIndex;
}

// The layout kerns two neighbours only inside one run of equal formats, so
// whether it kerns depends on the spacing chosen. Each character's spacing
// is chosen again so that the next one lands where the gaps put it: the
// distance to the next character (its spacing plus the kerning the gap was
// measured with) is kept, and the layout's kerning is counted in only when
// the two characters end up with equal formats. From the end of each row,
// so that the next character's format is settled first.
void followLayoutKerning(QVector<VyTextEditBlock> &p_rows, const AssumedKerning &p_assumed,
                         const VyTextDocument &p_document)
{
    for (VyTextEditBlock &row : p_rows) {
        QVector<QPair<VyTextEditLine *, int>> sequence;
        for (VyTextEditLine *line : qAsConst(row.lines)) {
            for (int j = 0; j < line->runs.size(); ++j)
                sequence.append({line, j});
        }
        for (int i = sequence.size() - 2; i >= 0; --i) {
            VyTextEditRun &p = sequence.at(i).first->runs[sequence.at(i).second];
            const VyTextEditRun &c = sequence.at(i + 1).first->runs.at(sequence.at(i + 1).second);
            if (!(p.size > 0.0))
                continue;
            const bool sameLine = sequence.at(i).first == sequence.at(i + 1).first;
            const double assumed =
                    sameLine ? p_assumed.value(sequence.at(i).first).value(sequence.at(i + 1).second) : 0.0;
            const double distance = p.spacing * p.size + assumed;
            double kerning = 0.0;
            FT_Face face = p.face && p.face == c.face ? p.face->ftFace() : nullptr;
            if (face && face->units_per_EM != 0) {
                const quint32 left = layoutGlyph(p, true), right = layoutGlyph(c, false);
                if (left != 0 && right != 0)
                    kerning = kerningUnits(p.face, left, right) * p.size / face->units_per_EM;
            }
            const VyTextCharFormat next = charFormatOf(p_document, c);
            VyTextEditRun kerned = p;
            kerned.spacing = c.spacing;
            if (kerning != 0.0 && charFormatOf(p_document, kerned) == next) {
                // Equal formats: the layout kerns; fine when that is what
                // the distance needs.
                VyTextEditRun wanted = p;
                wanted.spacing = (distance - kerning) / p.size;
                if (charFormatOf(p_document, wanted) == next) {
                    p.spacing = c.spacing;
                    continue;
                }
            }
            p.spacing = distance / p.size;
            // Equal formats would bring the kerning back: a thousandth of a
            // point more keeps them apart.
            if (kerning != 0.0 && charFormatOf(p_document, p) == next)
                p.spacing += 0.001 / p.size;
        }
    }
}

// Blank rows where rows lie further apart than one line, and the line
// spacing that keeps each row where it was.
void rebuildRowDistances(QVector<VyTextEditBlock> &p_rows, bool p_adjustLineSpacing)
{
    for (int r = 0; r + 1 < p_rows.size(); ++r) {
        const VyTextEditBlock &row = p_rows.at(r);
        if (row.lines.isEmpty() || row.lines.last()->runs.isEmpty())
            continue;
        const VyTextEditRun c = row.lines.last()->runs.last();
        if (c.height == 0.0)
            continue;
        const double top = row.y + row.topExtent;
        const double lineHeight = row.topExtent - row.bottomExtent + row.maxLineGap;
        const double expected = top - lineHeight;
        const VyTextEditBlock &next = p_rows.at(r + 1);
        const double nextTop = next.y + next.topExtent;
        const int n = roundHalfUp((expected - nextTop) / c.height);
        if (n > 0) {
            VyTextEditBlock blank;
            blank.maxAscender = blank.topExtent = c.ascender;
            blank.minDescender = blank.bottomExtent = c.descender;
            blank.maxLineGap = c.lineGap;
            blank.lineSpacing = 1.0;
            blank.y = expected - c.ascender;
            for (int k = 0; k < n; ++k) {
                p_rows.insert(r + 1 + k, blank);
                blank.y -= c.ascender - c.descender + c.lineGap;
            }
            r += n;
        }
        if (p_adjustLineSpacing) {
            VyTextEditBlock &last = p_rows[r];
            const double h = last.topExtent - last.bottomExtent + last.maxLineGap;
            double factor = h == 0.0 ? 1.0 : ((last.y + last.topExtent) - nextTop) / h;
            if (!(factor > 0.0) || !std::isfinite(factor))
                factor = 1.0;
            last.lineSpacing = factor;
        }
    }
}

// The char format of a character: the document's default with its size,
// colour, face and spacing, the spacing only placing the character.
VyTextCharFormat charFormatOf(const VyTextDocument &p_document, const VyTextEditRun &p_run)
{
    VyTextCharFormat format = p_document.defaultCharFormat();
    format.setSize(p_run.size);
    format.setColor(p_run.colour);
    format.setFaceHandle(p_run.face);
    format.setFittedCharacterSpacing(p_run.spacing);
    return format;
}

bool sameLook(const VyTextEditRun &p_a, const VyTextEditRun &p_b)
{
    return p_a.face == p_b.face && p_a.size == p_b.size && p_a.colour == p_b.colour && p_a.spacing == p_b.spacing;
}

void fillDocument(VyTextDocument &p_document, const QVector<VyTextEditBlock> &p_rows)
{
    const VyTextBlockFormat blockFormat;
    VyTextCharFormat current = p_document.defaultCharFormat();
    int position = 0;
    for (int r = 0; r < p_rows.size(); ++r) {
        const VyTextEditBlock &row = p_rows.at(r);
        if (r > 0)
            position = p_document.insertText(position, QStringLiteral("\n"), current, blockFormat);
        // Characters that look alike go in together.
        QString pending;
        const VyTextEditRun *look = nullptr;
        auto flush = [&]() {
            if (pending.isEmpty())
                return;
            current = charFormatOf(p_document, *look);
            position = p_document.insertText(position, pending, current, blockFormat);
            pending.clear();
        };
        for (const VyTextEditLine *line : row.lines) {
            for (const VyTextEditRun &c : line->runs) {
                if (look && !sameLook(*look, c))
                    flush();
                look = &c;
                pending += characterText(c.code);
            }
        }
        flush();
        if (VyTextBlock *paragraph = p_document.block(p_document.blockCount() - 1)) {
            VyTextBlockFormat format = blockFormat;
            format.setLineSpacing(row.lineSpacing);
            paragraph->setBlockFormat(format);
            paragraph->setCharFormat(current);
        }
    }
}

// The glyph box of the metrics turned to y upwards.
QRectF uprightBox(const QRectF &p_box)
{
    return QRectF(QPointF(p_box.left(), -p_box.bottom()), QPointF(p_box.right(), -p_box.top()));
}

} // namespace

void VyPDFBaseTextEditsGenerator::shapeRun(VyTextEditRun &p_run, bool &p_glyphsMissing, bool &p_noGlyphAtAll)
{
    const VyFTFontMetrics metrics(p_run.face, p_run.size);
    p_run.ascender = metrics.ascender();
    p_run.descender = metrics.descender();
    p_run.height = metrics.height();
    p_run.lineGap = metrics.lineGap();

    QVector<VyFTGlyphInfo> infos;
    p_run.face->mapToGlyphs({uint(p_run.code)}, infos, nullptr);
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
            glyph.box = uprightBox(metrics.glyphBounds(FT_UInt(info.glyphIndex)));
            if (kerning && previous != 0) {
                FT_Vector k = {0, 0};
                if (FT_Get_Kerning(face, previous, FT_UInt(info.glyphIndex), FT_KERNING_UNSCALED, &k) == 0
                    && k.x != 0) {
                    glyph.kerning = k.x * metrics.scale();
                    offset += glyph.kerning;
                }
            }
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
        if (metrics.caretShape(false, box, advance)) {
            VyTextEditGlyph glyph;
            glyph.glyphIndex = 0;
            glyph.box = uprightBox(box);
            glyph.advance = advance.x();
            p_run.glyphs.append(glyph);
            p_run.advance = advance.x();
        }
    }

    QVector<VyFTGlyphInfo> space;
    p_run.face->mapToGlyphs({32u}, space, nullptr);
    if (!space.isEmpty() && space.first().glyphIndex > 0) {
        p_run.spaceBox = uprightBox(metrics.glyphBounds(FT_UInt(space.first().glyphIndex)));
        p_run.spaceAdvance = metrics.glyphAdvance(FT_UInt(space.first().glyphIndex), true).x();
        p_noGlyphAtAll = false;
    } else {
        p_run.spaceBox = QRectF();
        p_run.spaceAdvance = 0.0;
        p_glyphsMissing = true;
    }
}

VyPDFBaseTextEditsGenerator::VyPDFBaseTextEditsGenerator(VyPDFPage *p_page) : m_page(p_page)
{
    m_pageHandle = m_page && m_page->isLoaded() ? m_page->handle() : nullptr;
    if (!m_pageHandle)
        return;
    m_privateData = m_page->privateData();
    if (m_privateData)
        m_textDocumentsItem = dynamic_cast<VyPDFPagePrivateData::TextDocumentsItem *>(
                m_privateData->item(VyPDFPagePrivateData::TextDocumentsItem::Id));
    m_valid = m_textDocumentsItem != nullptr;
}

bool VyPDFBaseTextEditsGenerator::writeTextEdits(QVector<VyTextEditBlock> &p_rows, double p_angleDegrees,
                                                 bool p_gapsAsSpacing, bool p_adjustLineSpacing)
{
    if (!m_valid || !std::isfinite(p_angleDegrees))
        return false;
    VyPDFEngineLocker locker;
    RowMetrics u;
    measureRows(p_rows, u);
    if (u.empty())
        return true;
    const QPointF position = QTransform().rotate(-p_angleDegrees).map(QPointF(u.left, u.top));
    VyTextDocument document;
    AssumedKerning assumed;
    rebuildGaps(p_rows, u.left, p_gapsAsSpacing, m_maxSpacingInWord, assumed);
    if (p_gapsAsSpacing)
        followLayoutKerning(p_rows, assumed, document);
    rebuildRowDistances(p_rows, p_adjustLineSpacing);

    document.setSizePt(QSizeF(u.right - u.left, u.top - u.bottom));
    document.setSizeMode(VyTextDocument::FitContent);
    fillDocument(document, p_rows);
    document.updateLayout(false);
    const QSizeF size = document.occupiedSizePt() + QSizeF(1.0, 1.0);

    VyPDFPagePrivateData::TextDocument *text = m_textDocumentsItem->createTextDocument();
    text->setPosition(position);
    text->setSize(size);
    text->setDocumentSize(size);
    text->setRotation(-p_angleDegrees);
    text->setTextData(document.toByteArray());
    text->setTextRenderMode(m_invisibleText ? FPDF_TEXTRENDERMODE_INVISIBLE : FPDF_TEXTRENDERMODE_FILL);
    // Each row is a line of the page: edited, it stays one line and the box
    // grows with it, rather than wrapping it over the rows below.
    text->setFollowsText(true);
    m_generatedDocuments.append(text);

    VyPDFTextFragWriter writer;
    writer.setInvisibleText(text->invisibleText());
    const int written = writer.writeTextDocument(m_page, text->id(), &document, position, text->rotation(), false,
                                                 QSizeF(), false, nullptr, false);
    if (written == 0 && !document.toPlainText().trimmed().isEmpty()) {
        writer.removeTextObjects(m_page, text->id(), false);
        m_generatedDocuments.removeLast();
        m_textDocumentsItem->removeTextDocument(text);
        return false;
    }
    return true;
}

void VyPDFBaseTextEditsGenerator::takeBackTextEdits()
{
    if (!m_valid)
        return;
    VyPDFEngineLocker locker;
    VyPDFTextFragWriter writer;
    for (VyPDFPagePrivateData::TextDocument *text : qAsConst(m_generatedDocuments)) {
        writer.removeTextObjects(m_page, text->id(), false);
        m_textDocumentsItem->removeTextDocument(text);
    }
    m_generatedDocuments.clear();
}
