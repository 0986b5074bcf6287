/*
 * Turns a laid-out text document or a picture into objects of a PDF page, and finds, counts and
 * removes those objects again by a content mark that carries a document id. Text goes from block
 * to line to run: runText makes strings and steps of a run's glyphs, writeTextDocument gathers
 * runs that belong together, and createText builds the text object, with a substitute face when
 * the run's own face fails. Document coordinates run downwards and page coordinates upwards, so
 * each placement rotates a point first and then subtracts its y. New objects reach the page's
 * content only when it is generated, either by the call itself or later by commitPage.
 */
#include "VyPDFTextFragWriter.h"

#include "VyFTFontDatabase.h"
#include "VyFTGlyphRun.h"
#include "VyFTLibrary.h"
#include "VyGeometry.h"
#include "VyPDFDocument.h"
#include "VyPDFFontCache.h"
#include "VyPDFImageHelper.h"
#include "VyPDFLibrary.h"
#include "VyPDFPage.h"
#include "VyTextBlock.h"
#include "VyTextDocument.h"
#include "VyTextFragment.h"
#include "VyTextLine.h"

#include <fpdf_edit.h>
#include <fpdf_pageobj.h>
#include <vypdf_content.h>
#include <vypdf_engine.h>
#include <vypdf_text.h>

#include <QSet>
#include <QVector>
#include <QtMath>

#include <ft2build.h>
#include FT_FREETYPE_H

namespace {

// Pi / 180, so 90 degrees become about 1.5708 radians.
constexpr double DegreesToRadians = 0.017453292519943295;
// Page-object types of FPDFPageObj_GetType.
constexpr int TextObject = 1;
// Underlines and strike-outs are written as filled rectangles, which are path objects; removal
// therefore has to look at this type as well as at text.
constexpr int PathObject = 2;
constexpr int ImageObject = 3;

// The page's engine handles, or nulls.
struct Handles
{
    VyPDFDocument *document = nullptr;
    FPDF_DOCUMENT engineDocument = nullptr;
    FPDF_PAGE enginePage = nullptr;

    // Each handle is asked for only when the one before it exists, so a null page or a document
    // without an engine handle leaves the rest null.
    explicit Handles(VyPDFPage *p_page)
    {
        if (!p_page)
            return;
        document = p_page->document();
        engineDocument = document ? document->handle() : nullptr;
        enginePage = engineDocument ? p_page->handle() : nullptr;
    }
    // True also means that document is not null, because engineDocument is only ever taken from
    // it; callers use document without a further check.
    bool valid() const { return engineDocument && enginePage; }
};

// Largest coordinate or size the writer accepts, points.
constexpr double MaxExtent = 1.0e6;

// Negative coordinates pass; NaN, infinity and anything from 1.0e6 points up in either direction
// do not.
bool isUsable(const QPointF &p_point)
{
    return qIsFinite(p_point.x()) && qIsFinite(p_point.y()) && qAbs(p_point.x()) < MaxExtent
           && qAbs(p_point.y()) < MaxExtent;
}

// A size of zero passes, a negative one does not.
bool isUsable(const QSizeF &p_size)
{
    return qIsFinite(p_size.width()) && qIsFinite(p_size.height()) && p_size.width() >= 0 && p_size.height() >= 0
           && p_size.width() < MaxExtent && p_size.height() < MaxExtent;
}

// Rotation of a document point (x right, y down) by −a.
QPointF rotated(const QPointF &p_point, double p_c, double p_s)
{
    // With a = 90 degrees (c = 0, s = 1) the point (1, 0) becomes (0, -1). Callers subtract this y
    // from the page origin, so the point lands one unit above it: a counter-clockwise turn on the
    // page.
    return QPointF(p_point.x() * p_c + p_point.y() * p_s, -p_point.x() * p_s + p_point.y() * p_c);
}

// Where new objects go: after the anchor (at the end when it left the page),
// at the front without one; appended unless p_insertAtIndex.
int insertionIndex(FPDF_PAGE p_page, bool p_insertAtIndex, FPDF_PAGEOBJECT p_anchor)
{
    const int count = FPDFPage_CountObjects(p_page);
    if (!p_insertAtIndex)
        return count;
    // Index 0 puts the new object before all others, so the rest of the page is painted over it.
    if (!p_anchor)
        return 0;
    // The anchor is compared by handle, not by a remembered index, so changes elsewhere on the
    // page do not matter. An anchor at index 2 gives 3.
    for (int i = 0; i < count; ++i) {
        if (FPDFPage_GetObject(p_page, i) == p_anchor)
            return i + 1;
    }
    return count;
}

// The one test for which glyphs become characters of the page text. White space passes even when
// it is not visible, so that words stay separated in the text; glyph index 0, the missing glyph,
// never passes. runText and writtenCharacters both rely on it, which keeps their characters in
// step.
bool isWritten(const VyFTPositionedGlyph &p_glyph)
{
    return p_glyph.hasImage && (p_glyph.visible || p_glyph.info.kind == VyFTGlyphInfo::WhiteSpace)
           && p_glyph.info.glyphIndex != 0;
}

// Whether the run has glyphs the writer writes and all of them are white
// space: the spaces between two words that carry a spacing of their own.
// Such a run gets no text object of its own (joinsPrevious); its underline
// or strike-out is still drawn.
bool onlyWhiteSpace(const VyFTGlyphRun *p_run)
{
    // Stays false for a run without any written glyph, so an empty run does not count as white
    // space; writeTextDocument drops it later, when its segments turn out empty.
    bool any = false;
    for (const VyFTPositionedGlyph &glyph : p_run->glyphs()) {
        if (!isWritten(glyph))
            continue;
        if (glyph.info.kind != VyFTGlyphInfo::WhiteSpace)
            return false;
        any = true;
    }
    return any;
}

// The size a run's text is written in: half the format's for super- and
// subscripts.
double writtenSize(const VyTextCharFormat &p_format)
{
    // A 12 point superscript is written in 6 points. Only the size changes here; the raised or
    // lowered place comes from the run's baseline.
    const bool small = p_format.hasFlag(VyTextCharFormat::Superscript) || p_format.hasFlag(VyTextCharFormat::Subscript);
    return p_format.size() * (small ? 0.5 : 1.0);
}

// The first and the last glyph of the run the writer writes (null when
// none).
const VyFTPositionedGlyph *writtenGlyph(const VyFTGlyphRun *p_run, bool p_last)
{
    // For the last glyph the index is mirrored: with 5 glyphs, i = 0 looks at glyph 4. Tabs and
    // missing glyphs at either end are stepped over.
    const QVector<VyFTPositionedGlyph> &glyphs = p_run->glyphs();
    for (int i = 0; i < glyphs.size(); ++i) {
        const VyFTPositionedGlyph &glyph = glyphs.at(p_last ? glyphs.size() - 1 - i : i);
        if (isWritten(glyph))
            return &glyph;
    }
    return nullptr;
}

// Whether the run of white space alone p_run goes into the text object of
// p_previous, the run written before it on its line: same face, size,
// colour and baseline, left to right. The spaces between two words then
// stay characters of the page text without an object of their own.
bool joinsPrevious(const VyTextLineRun *p_previous, const VyTextLineRun *p_run)
{
    // p_previous is null at the start of a line, so white space there never joins anything.
    if (!p_previous || !p_previous->glyphRun || !p_run->glyphRun || !onlyWhiteSpace(p_run->glyphRun))
        return false;
    const VyTextCharFormat &a = p_previous->charFormat;
    const VyTextCharFormat &b = p_run->charFormat;
    const VyFTPositionedGlyph *last = writtenGlyph(p_previous->glyphRun, true);
    const VyFTPositionedGlyph *first = writtenGlyph(p_run->glyphRun, false);
    // A negative advance means the pen moves left, which one text object with steps to the right
    // cannot continue. The size has to be above zero because appendRun divides by it.
    return last && first && last->advance.x() >= 0.0 && first->advance.x() >= 0.0 && a.faceHandle() == b.faceHandle()
           && qFuzzyCompare(writtenSize(a), writtenSize(b)) && a.color() == b.color()
           && qAbs(p_previous->baseline - p_run->baseline) < 1e-6 && p_run->glyphRun->size() > 0.0;
}

// The fill colour is set in any case; p_stroke adds the same colour, with its alpha, for the
// outline.
void setColor(FPDF_PAGEOBJECT p_object, const QColor &p_color, bool p_stroke)
{
    if (p_stroke)
        FPDFPageObj_SetStrokeColor(p_object, p_color.red(), p_color.green(), p_color.blue(), p_color.alpha());
    FPDFPageObj_SetFillColor(p_object, p_color.red(), p_color.green(), p_color.blue(), p_color.alpha());
}

// The glyphs of one run as the writer puts them into a text object.
struct RunText
{
    // One string per written glyph. It is a string and not a single QChar because a code above
    // U+FFFF takes two UTF-16 units.
    QVector<QString> segments;
    // The steps between neighbouring segments, in thousandths of the font size: n segments have n
    // - 1 entries. A positive value pulls the next glyph back, a negative one pushes it on.
    QVector<float> kerning;
};

// Walks the glyphs once and adds a step before each written glyph but the first. Without
// p_faceKerning only the pair kerning of the face is left out; the spacing of the format and the
// room of tabs stay.
RunText runText(const VyFTGlyphRun *p_run, const VyFTFaceHandle *p_face, bool p_faceKerning)
{
    RunText text;
    const QVector<VyFTPositionedGlyph> &glyphs = p_run->glyphs();
    FT_Face face = p_face ? p_face->ftFace() : nullptr;
    const bool symbol = face && face->charmap && face->charmap->encoding == FT_ENCODING_MS_SYMBOL;
    // The units per em are checked because the kerning is divided by them.
    const bool kerning = p_faceKerning && face && FT_HAS_KERNING(face) && face->units_per_EM > 0;
    const double size = p_run->size();
    for (int i = 0; i < glyphs.size(); ++i) {
        const VyFTPositionedGlyph &glyph = glyphs.at(i);
        if (!isWritten(glyph))
            continue;
        if (!text.segments.isEmpty()) {
            double k = 0.0;
            // A segment already exists, so i is at least 1. This is the direct neighbour, which
            // need not be a written glyph: pair kerning applies only if it is.
            const VyFTPositionedGlyph &previous = glyphs.at(i - 1);
            if (isWritten(previous)) {
                if (kerning) {
                    FT_Vector delta;
                    // Unscaled kerning comes in font units: -100 in a face of 2000 units per em
                    // gives a step of 50, which draws the pair together. If the call fails, the
                    // step stays 0.
                    if (FT_Get_Kerning(face, FT_UInt(previous.info.glyphIndex), FT_UInt(glyph.info.glyphIndex),
                                       FT_KERNING_UNSCALED, &delta)
                        == 0)
                        k = -double(delta.x) * 1000.0 / face->units_per_EM;
                }
                // The spacing is a fraction of the font size: 0.1 lowers the step by 100 and so
                // widens the gap.
                if (previous.info.spacing != 0.0)
                    k -= previous.info.spacing * 1000.0;
            } else if (previous.info.kind == VyFTGlyphInfo::Tab && size > 0.0) {
                // A tab is not written: the text after it keeps its place by
                // the tab's advance (after a missing glyph nothing is kept).
                for (int t = i - 1; t >= 0 && glyphs.at(t).info.kind == VyFTGlyphInfo::Tab; --t)
                    k -= glyphs.at(t).advance.x() * 1000.0 / size;
            }
            // Added even when it is 0, or the steps would no longer line up with the segments.
            // Tabs in a row are summed: two of 18 points each at size 12 give -3000.
            text.kerning.append(float(k));
        }
        // With a Microsoft symbol charmap the glyph's charCode is written, cut to 16 bits;
        // otherwise its Unicode code.
        if (symbol)
            text.segments.append(QString(QChar(ushort(glyph.info.charCode))));
        else
            text.segments.append(QString::fromUcs4(reinterpret_cast<const char32_t *>(&glyph.info.code), 1));
    }
    return text;
}

// Appends the text of p_run to p_text, whose last glyph is the last of
// p_previous (joinsPrevious): the step between them comes from where the
// layout placed them.
void appendRun(RunText &p_text, const VyTextLineRun *p_previous, const VyTextLineRun *p_run, const RunText &p_runText)
{
    // Both glyphs exist, since joinsPrevious has checked them before any run gets here.
    const VyFTPositionedGlyph *last = writtenGlyph(p_previous->glyphRun, true);
    const VyFTPositionedGlyph *first = writtenGlyph(p_run->glyphRun, false);
    const double end = p_previous->x + last->position.x() + last->advance.x();
    const double start = p_run->x + first->position.x();
    // Text ending at 40 with the next run starting at 43 in size 12 gives -250. This one step
    // joins the two lists, so there is still one entry fewer than segments.
    p_text.kerning.append(float(-(start - end) * 1000.0 / p_run->glyphRun->size()));
    p_text.kerning += p_runText.kerning;
    p_text.segments += p_runText.segments;
}

// A text object of the run's text in a font, or null when the font is
// missing or cannot encode a character.
FPDF_PAGEOBJECT createText(FPDF_DOCUMENT p_document, FPDF_FONT p_font, double p_size, const RunText &p_text)
{
    // A font that could not be loaded ends here as null, which lets callers go straight on to
    // another face.
    if (!p_font)
        return nullptr;
    FPDF_PAGEOBJECT object = FPDFPageObj_CreateTextObj(p_document, p_font, float(p_size));
    if (!object)
        return nullptr;
    // Holds bare pointers into the strings of p_text, so p_text has to stay unchanged until the
    // engine has taken the segments.
    QVector<const unsigned short *> segments;
    segments.reserve(p_text.segments.size());
    for (const QString &segment : p_text.segments)
        segments.append(reinterpret_cast<const unsigned short *>(segment.utf16()));
    // On failure the object is on no page yet, so it has to be destroyed here. A single segment
    // has no steps and passes null for them.
    if (!VyPDFTextObj_SetSegments(object, segments.size(),
                                  reinterpret_cast<const FPDF_WIDESTRING *>(segments.constData()),
                                  p_text.kerning.isEmpty() ? nullptr : p_text.kerning.constData())) {
        FPDFPageObj_Destroy(object);
        return nullptr;
    }
    return object;
}

// The run in a standard face, else an installed one, that can take its
// characters; the stored text keeps its own face. p_text carries no kerning
// of the original face (its pairs do not fit another face's glyphs).
FPDF_PAGEOBJECT createTextInSubstitute(VyPDFDocument *p_document, const VyFTFaceHandle *p_original, double p_size,
                                       const RunText &p_text)
{
    VyFTLibrary *library = VyFTLibrary::instance();
    VyFTFontDatabase *database = library ? library->database() : nullptr;
    VyFTCache *cache = library ? library->cache() : nullptr;
    if (!database || !cache || !p_document->fontCache())
        return nullptr;
    // toUcs4 joins surrogate pairs again, so the lookup below tests whole characters.
    QVector<uint> codes;
    for (const QString &segment : p_text.segments)
        codes += segment.toUcs4();
    for (const QList<VyFTFontDBFace *> *faces : {&database->standardFaces(), &database->faces()}) {
        for (VyFTFontDBFace *dbFace : *faces) {
            VyFTFaceHandle *handle = cache->faceHandle(dbFace, true);
            // The original face has already failed for this text, so it is not tried twice.
            if (!handle || handle == p_original)
                continue;
            FT_Face face = handle->ftFace();
            if (!face)
                continue;
            // One face has to cover the whole text, as a text object has a single font. The test
            // comes before the font is loaded into the document, so faces that lack a character
            // are not loaded for nothing.
            bool hasGlyphs = true;
            for (uint code : qAsConst(codes)) {
                if (FT_Get_Char_Index(face, code) == 0) {
                    hasGlyphs = false;
                    break;
                }
            }
            if (!hasGlyphs)
                continue;
            FPDF_FONT font = p_document->fontCache()->loadFontIntoDocument(handle, true);
            // If the font does not load or the engine refuses the text, the search goes on with
            // the next face.
            if (FPDF_PAGEOBJECT object = createText(p_document->handle(), font, p_size, p_text))
                return object;
        }
    }
    return nullptr;
}

} // namespace

VyPDFTextFragWriter::VyPDFTextFragWriter() : m_markName(DefaultMarkName), m_paramKey(DefaultParamKey) { }

// Objects are looked up by the names set at that moment, so those written under other names are
// not found after a change. An empty name or key makes hasMark match nothing.
void VyPDFTextFragWriter::setMarkNames(const QString &p_markName, const QString &p_paramKey)
{
    m_markName = p_markName.toUtf8();
    m_paramKey = p_paramKey.toUtf8();
}

// Gives out what runText makes of one run, pair kerning included. Either output may be null; a
// null run empties both.
void VyPDFTextFragWriter::runSegments(const VyFTGlyphRun *p_run, const VyFTFaceHandle *p_face,
                                      QVector<QString> *p_segments, QVector<float> *p_kerning)
{
    VyPDFEngineLocker locker;
    const RunText text = p_run ? runText(p_run, p_face, true) : RunText();
    if (p_segments)
        *p_segments = text.segments;
    if (p_kerning)
        *p_kerning = text.kerning;
}

// Maps 0..1 to 0..255 by steps of 1/256: 0.5 gives 128, and 1.0 gives 256, which is capped at 255.
// Larger opacities count as 1.
int VyPDFTextFragWriter::imageAlpha(double p_opacity)
{
    if (!(p_opacity > 0.0)) // NaN too
        return 0;
    return qMin(int(qFloor(qMin(p_opacity, 1.0) * 256.0)), 255);
}

bool VyPDFTextFragWriter::hasMark(FPDF_PAGEOBJECT p_object, int p_docId) const
{
    if (m_markName.isEmpty() || m_paramKey.isEmpty())
        return false;
    // The value is compared only after the parameter was read, so the initial 0 cannot pass for
    // document id 0.
    FPDF_PAGEOBJECTMARK mark = VyPDFPageObj_GetMarkByName(p_object, m_markName.constData());
    int value = 0;
    return mark && FPDFPageObjMark_GetParamIntValue(mark, m_paramKey.constData(), &value) && value == p_docId;
}

// Stores the id as an integer parameter of the mark, the form in which hasMark reads it back.
void VyPDFTextFragWriter::mark(FPDF_DOCUMENT p_document, FPDF_PAGEOBJECT p_object, int p_docId) const
{
    if (FPDF_PAGEOBJECTMARK mark = FPDFPageObj_AddMark(p_object, m_markName.constData()))
        FPDFPageObjMark_SetIntParam(p_document, p_object, mark, m_paramKey.constData(), p_docId);
}

// Returns one list of characters for each text object, in the order writeTextDocument goes through
// the runs. With p_whiteSpaceRuns nothing is joined or left out: each run with written glyphs gets
// its own list. The skipping and joining here has to change together with writeTextDocument, or
// lists and objects no longer match.
QVector<QVector<VyPDFTextFragWriter::WrittenChar>> VyPDFTextFragWriter::writtenCharacters(
        const VyTextDocument *p_document, bool p_whiteSpaceRuns)
{
    QVector<QVector<WrittenChar>> objects;
    for (int b = 0; p_document && b < p_document->blockCount(); ++b) {
        const VyTextBlock *block = p_document->block(b);
        for (const VyTextLine *line : block->lines()) {
            // As writeTextDocument: runs of white space join the object
            // before them or are left out.
            const VyTextLineRun *previous = nullptr;
            for (const VyTextLineRun *run : line->runs()) {
                // A run without a face is passed over and leaves previous as it is, so white space
                // after it can still join the text before it.
                VyFTFaceHandle *face = run->glyphRun ? run->charFormat.faceHandle() : nullptr;
                if (!face || !face->face())
                    continue;
                const bool joins = !p_whiteSpaceRuns && joinsPrevious(previous, run);
                if (!p_whiteSpaceRuns && !joins && onlyWhiteSpace(run->glyphRun))
                    continue;
                // As runText: one character code per written glyph.
                QVector<WrittenChar> chars;
                for (const VyFTPositionedGlyph &glyph : run->glyphRun->glyphs()) {
                    if (!isWritten(glyph))
                        continue;
                    // The glyph's source is taken to be the text fragment it came from. Without
                    // one, the entry keeps its default position and length and holds just the
                    // code.
                    const auto *fragment = static_cast<const VyTextFragment *>(glyph.info.source);
                    WrittenChar c;
                    c.code = glyph.info.code;
                    if (fragment) {
                        c.position = p_document->positionOf(block, fragment->from());
                        c.length = fragment->length();
                    }
                    chars.append(c);
                }
                // A run that writes nothing ends the joining, just as writeTextDocument empties
                // its gathered text there.
                previous = chars.isEmpty() ? nullptr : run;
                // A list to append to exists: previous is set only after a run has put characters
                // into objects.
                if (joins)
                    objects.last() += chars;
                else if (!chars.isEmpty())
                    objects.append(chars);
            }
        }
    }
    return objects;
}

// Lays the document out, gathers its runs into text objects line by line and places these with
// their underlines and strike-outs. Returns the number of text objects, without the decoration
// rectangles; 0 also when the input is refused.
int VyPDFTextFragWriter::writeTextDocument(VyPDFPage *p_page, int p_docId, VyTextDocument *p_document,
                                           const QPointF &p_topLeft, double p_angleDegrees, bool p_setSize,
                                           const QSizeF &p_size, bool p_insertAtIndex, FPDF_PAGEOBJECT p_anchor,
                                           bool p_regenerate, bool p_intoAnnotation, FPDF_ANNOTATION p_annotation)
{
    VyPDFEngineLocker locker;
    const Handles handles(p_page);
    if (!handles.valid() || !p_document || (p_intoAnnotation && !p_annotation) || !handles.document->fontCache())
        return 0;
    // Placements can come from untrusted private data: a box that is not a
    // finite place of sensible size is skipped.
    if (!isUsable(p_topLeft) || (p_setSize && !isUsable(p_size)))
        return 0;
    // An angle that is not finite is written as no rotation; it does not stop the writing.
    const double angle = qIsFinite(p_angleDegrees) ? p_angleDegrees * DegreesToRadians : 0.0;
    const double s = qSin(angle);
    const double c = qCos(angle);

    // Worked out once, before anything is added; place then counts it up. It matters only when
    // p_insertAtIndex is set.
    int index = p_intoAnnotation ? 0 : insertionIndex(handles.enginePage, p_insertAtIndex, p_anchor);

    // The document belongs to the caller, so its size is put back at the end.
    const QSizeF formerSize = p_document->sizePt();
    if (p_setSize)
        p_document->setSizePt(p_size);
    // Has to follow the size change and come before any run is read: positions and baselines of
    // the runs are results of the layout.
    p_document->updateLayout(true);
    const double v = p_document->verticalOffsetPt();
    // Moves the corner down by v along the turned box. From (100, 700) with v = 10 it is (100,
    // 690) without rotation and (110, 700) at 90 degrees.
    const QPointF origin(p_topLeft.x() + v * s, p_topLeft.y() - v * c);
    // Objects inside an annotation get no mark, so the lookups by id do not apply to them.
    const bool marking = !m_markName.isEmpty() && !m_paramKey.isEmpty() && !p_intoAnnotation;

    // Hands the object over to the annotation or the page; callers must not destroy it afterwards.
    // The mark is set before that.
    auto place = [&](FPDF_PAGEOBJECT p_object) {
        if (marking)
            mark(handles.engineDocument, p_object, p_docId);
        if (p_intoAnnotation) {
            // An object the annotation does not accept still belongs to the writer and has to be
            // destroyed.
            if (!FPDFAnnot_AppendObject(p_annotation, p_object))
                FPDFPageObj_Destroy(p_object);
        } else if (p_insertAtIndex) {
            VyPDFPage_InsertObjectAt(handles.enginePage, p_object, index, 0);
            // Keeps the writing order: with a first index of 3, the next objects go to 4 and 5 and
            // not in front of the first.
            ++index;
        } else {
            // Objects on top go into a stream of their own: the page's own
            // streams are not written again.
            FPDFPage_InsertObject(handles.enginePage, p_object, 1);
        }
    };
    auto decorate = [&](const VyTextLineRun *p_run, int p_kind, const QColor &p_color) {
        const VyFTDecorationLine line = p_run->glyphRun->decorationLine(p_kind, nullptr);
        if (!line.valid)
            return;
        // Built around the origin and moved afterwards, so that it turns about its own start. A
        // thickness of 2 reaches from -1 to 1, centred on the line's offset.
        FPDF_PAGEOBJECT rect = FPDFPageObj_CreateNewRect(0.0f, float(-line.thickness * 0.5), float(line.length),
                                                         float(line.thickness));
        if (!rect)
            return;
        // The offset is added in document coordinates, where y grows downwards: a positive one
        // lies below the baseline.
        const QPointF q = rotated(QPointF(p_run->x, p_run->baseline + line.offset), c, s);
        FPDFPageObj_Transform(rect, c, s, -s, c, origin.x() + q.x(), origin.y() - q.y());
        setColor(rect, p_color, false);
        FPDFPath_SetDrawMode(rect, FPDF_FILLMODE_WINDING, false);
        place(rect);
    };
    auto decorateRun = [&](const VyTextLineRun *p_run) {
        const VyTextCharFormat &format = p_run->charFormat;
        // Lines drawn for invisible text would show on their own.
        if (m_invisibleText)
            return;
        // Kind 1 is the strike-out and kind 0 the underline.
        if (format.hasFlag(VyTextCharFormat::StrikeOut))
            decorate(p_run, 1, format.color());
        if (format.hasFlag(VyTextCharFormat::Underline))
            decorate(p_run, 0, format.color());
    };

    // The text object being gathered on a line: a run's text with the runs
    // of white space after it that join it.
    struct Gathered
    {
        // Null when nothing is gathered; flush tests this. The object takes its format and its
        // place from this run.
        const VyTextLineRun *first = nullptr;
        // The run whose end the next white space is measured from.
        const VyTextLineRun *last = nullptr;
        RunText text;
        // All gathered runs in order, first included; needed to draw their decorations and to
        // build the text again for another face.
        QVector<const VyTextLineRun *> runs;
    } gathered;
    // The gathered text without the face's kerning, for a substitute face.
    auto plainText = [&gathered]() {
        // Built again from the runs because in the gathered text pair kerning and spacing are
        // already summed into one number and cannot be told apart.
        const VyTextLineRun *previous = gathered.first;
        RunText plain = runText(previous->glyphRun, previous->charFormat.faceHandle(), false);
        for (int i = 1; i < gathered.runs.size(); ++i) {
            const VyTextLineRun *run = gathered.runs.at(i);
            appendRun(plain, previous, run, runText(run->glyphRun, run->charFormat.faceHandle(), false));
            previous = run;
        }
        return plain;
    };
    int written = 0;
    auto flush = [&]() {
        const VyTextLineRun *run = gathered.first;
        if (!run)
            return;
        const VyTextCharFormat &format = run->charFormat;
        VyFTFaceHandle *face = format.faceHandle();
        const double size = writtenSize(format);
        FPDF_FONT font = handles.document->fontCache()->loadFontIntoDocument(face, true);
        FPDF_PAGEOBJECT object = createText(handles.engineDocument, font, size, gathered.text);
        // Reached when the font did not load or could not encode a character of the text.
        if (!object)
            object = createTextInSubstitute(handles.document, face, size, plainText());
        // If no face could take the text, its decorations are left out with it and it is not
        // counted.
        if (object) {
            // Only the first run is placed; the runs that joined it follow through the steps
            // appendRun worked out.
            const QPointF p = rotated(QPointF(run->x, run->baseline), c, s);
            FPDFPageObj_Transform(object, c, s, -s, c, origin.x() + p.x(), origin.y() - p.y());
            setColor(object, format.color(), true);
            if (m_invisibleText)
                FPDFTextObj_SetTextRenderMode(object, FPDF_TEXTRENDERMODE_INVISIBLE);
            // The text goes in before its decorations, so the lines are painted over it.
            place(object);
            for (const VyTextLineRun *r : qAsConst(gathered.runs))
                decorateRun(r);
            ++written;
        }
        // Emptied even when no object came about, or the next run would be joined to text that is
        // already done with.
        gathered = Gathered();
    };
    for (int b = 0; b < p_document->blockCount(); ++b) {
        const VyTextBlock *block = p_document->block(b);
        for (const VyTextLine *line : block->lines()) {
            for (const VyTextLineRun *run : line->runs()) {
                if (!run->glyphRun)
                    continue;
                VyFTFaceHandle *face = run->charFormat.faceHandle();
                if (!face || !face->face())
                    continue;
                if (joinsPrevious(gathered.last, run)) {
                    appendRun(gathered.text, gathered.last, run, runText(run->glyphRun, face, true));
                    gathered.last = run;
                    gathered.runs.append(run);
                    continue;
                }
                // White space that cannot join gets its decoration but no object. The gathered
                // text stays open, so a later run of white space may still join it.
                if (onlyWhiteSpace(run->glyphRun)) {
                    decorateRun(run);
                    continue;
                }
                // The new run starts its own object, so the one before it has to be written first
                // to keep the order.
                flush();
                const RunText text = runText(run->glyphRun, face, true);
                if (text.segments.isEmpty())
                    continue;
                gathered.first = gathered.last = run;
                gathered.text = text;
                gathered.runs = {run};
            }
            // Ends the object with the line; gathered text never carries over to the next one.
            flush();
        }
    }
    // A caller writing several documents can pass p_regenerate as false and call commitPage once
    // at the end, which does these same two steps.
    if (written > 0 && p_regenerate && !p_intoAnnotation) {
        FPDFPage_GenerateContent(handles.enginePage, 0);
        p_page->reloadText();
    }
    if (p_setSize)
        p_document->setSizePt(formerSize);
    return written;
}

bool VyPDFTextFragWriter::writeImage(VyPDFPage *p_page, int p_docId, const QString &p_imagePath, double p_opacity,
                                     const QSize &p_pixelSize, const QPointF &p_topLeft, double p_angleDegrees,
                                     const QSizeF &p_size, bool p_insertAtIndex, FPDF_PAGEOBJECT p_anchor,
                                     bool p_regenerate)
{
    QImage image;
    // The file is read only when the page has no picture with this id yet. An image that is null
    // after that is no obstacle if the object exists, since the other overload then reuses it.
    if (!p_imagePath.isEmpty() && !findImageObject(p_page, p_docId))
        image.load(p_imagePath);
    return writeImage(p_page, p_docId, image, p_opacity, p_pixelSize, p_topLeft, p_angleDegrees, p_size,
                      p_insertAtIndex, p_anchor, p_regenerate);
}

bool VyPDFTextFragWriter::writeImage(VyPDFPage *p_page, int p_docId, const QImage &p_image, double p_opacity,
                                     const QSize &p_pixelSize, const QPointF &p_topLeft, double p_angleDegrees,
                                     const QSizeF &p_size, bool p_insertAtIndex, FPDF_PAGEOBJECT p_anchor,
                                     bool p_regenerate)
{
    VyPDFEngineLocker locker;
    const Handles handles(p_page);
    if (!handles.valid() || !isUsable(p_topLeft) || !isUsable(p_size))
        return false;
    // An existing picture is kept and only gets new opacity and placement; p_image is not looked
    // at. To show another picture, the old one has to be removed first.
    FPDF_PAGEOBJECT object = findImageObject(p_page, p_docId);
    if (!object) {
        if (p_image.isNull())
            return false;
        object = FPDFPageObj_NewImageObj(handles.engineDocument);
        if (!object)
            return false;
        // The page names the document the picture is stored in (the object
        // is not on the page yet).
        if (VyPDFImageHelper::setImageObjectImage(p_image, !VyPDFImageHelper::hasTransparency(p_image), object,
                                                  {handles.enginePage})
            != VyPDFImageResultDone) {
            // The object was never inserted, so nothing else would release it.
            FPDFPageObj_Destroy(object);
            return false;
        }
        if (FPDF_PAGEOBJECTMARK mark = FPDFPageObj_AddMark(object, m_markName.constData()))
            FPDFPageObjMark_SetIntParam(handles.engineDocument, object, mark, m_paramKey.constData(), p_docId);
        if (p_insertAtIndex) {
            VyPDFPage_InsertObjectAt(handles.enginePage, object, insertionIndex(handles.enginePage, true, p_anchor), 0);
        } else {
            FPDFPage_InsertObject(handles.enginePage, object, 0);
        }
    }
    // The opacity is carried by the alpha of both colours, and is set again on a reused object
    // too.
    const int alpha = imageAlpha(p_opacity);
    FPDFPageObj_SetStrokeColor(object, 255, 255, 255, alpha);
    FPDFPageObj_SetFillColor(object, 255, 255, 255, alpha);

    const QRectF fitted = fitRect(QRectF(QPointF(0, 0), QSizeF(p_pixelSize)), QRectF(QPointF(0, 0), p_size), 1, true);
    const double h = p_size.height();
    const double a = qIsFinite(p_angleDegrees) ? p_angleDegrees * DegreesToRadians : 0.0;
    const double c = qCos(a);
    const double s = qSin(a);
    // The picture's lower left corner on the page. fitted.top() counts from the lower edge of the
    // box: without rotation, a top left of (100, 700), a height of 50 and a top of 10 give y =
    // 660, 10 above the box's lower edge at 650.
    const double dx = p_topLeft.x() + fitted.left() * c + (h - fitted.top()) * s;
    const double dy = p_topLeft.y() + fitted.left() * s - (h - fitted.top()) * c;
    const double w = fitted.width();
    const double fh = fitted.height();
    // A PDF image fills the unit square, so the matrix carries its whole size: (w, 0) and (0, fh),
    // each turned by the angle, then the corner.
    FPDFImageObj_SetMatrix(object, w * c, w * s, -fh * s, fh * c, dx, dy);
    if (p_regenerate)
        FPDFPage_GenerateContent(handles.enginePage, 0);
    return true;
}

FPDF_PAGEOBJECT VyPDFTextFragWriter::findImageObject(VyPDFPage *p_page, int p_docId) const
{
    VyPDFEngineLocker locker;
    const Handles handles(p_page);
    if (!handles.valid())
        return nullptr;
    // Searched from the end, so if several pictures carry the id, the topmost is found.
    for (int i = FPDFPage_CountObjects(handles.enginePage) - 1; i >= 0; --i) {
        FPDF_PAGEOBJECT object = FPDFPage_GetObject(handles.enginePage, i);
        if (FPDFPageObj_GetType(object) == ImageObject && hasMark(object, p_docId))
            return object;
    }
    return nullptr;
}

VyPDFTextFragWriter::InsertionPoint VyPDFTextFragWriter::findObjectIndex(VyPDFPage *p_page, int p_docId) const
{
    VyPDFEngineLocker locker;
    InsertionPoint point;
    const Handles handles(p_page);
    if (!handles.valid())
        return point;
    const int count = FPDFPage_CountObjects(handles.enginePage);
    for (int i = 0; i < count; ++i) {
        FPDF_PAGEOBJECT object = FPDFPage_GetObject(handles.enginePage, i);
        const int type = FPDFPageObj_GetType(object);
        // The first match from the front decides. The object before it is no text, path or image
        // with this id, so it stays on the page when removeTextObjects takes the old ones away and
        // can serve as the anchor for new ones.
        if ((type == TextObject || type == PathObject || type == ImageObject) && hasMark(object, p_docId)) {
            point.found = true;
            // Passed on as an anchor, null means the front of the page to insertionIndex; found
            // tells this apart from having no match.
            point.previous = VyPDFPage_GetPrevObject(handles.enginePage, object);
            break;
        }
    }
    return point;
}

bool VyPDFTextFragWriter::removeImageObject(VyPDFPage *p_page, int p_docId, bool p_deleteStreams, bool p_regenerate)
{
    VyPDFEngineLocker locker;
    const Handles handles(p_page);
    FPDF_PAGEOBJECT object = handles.valid() ? findImageObject(p_page, p_docId) : nullptr;
    if (!object)
        return false;
    // The numbers have to be read while the object still exists. The set keeps a number shared by
    // two of them from being deleted twice.
    QSet<int> streams;
    if (p_deleteStreams) {
        streams << VyPDFImageObj_GetStreamObjNum(object) << VyPDFImageObj_GetSMaskObjNum(object)
                << VyPDFImageObj_GetMetadataObjNum(object);
        streams.remove(-1);
    }
    FPDF_PAGE pages[] = {handles.enginePage};
    // Needs the object, so it comes before removal and destruction.
    VyPDFImageObj_ResetPageCaches(pages, 1, object);
    // Once removed, the object belongs to the caller, which is why it is destroyed next.
    FPDFPage_RemoveObject(handles.enginePage, object);
    FPDFPageObj_Destroy(object);
    // The streams go last, when the object that used them is gone.
    for (int number : qAsConst(streams)) {
        if (number > 0)
            VyPDF_DeleteIndirectObject(handles.engineDocument, unsigned(number), 1);
    }
    if (p_regenerate)
        FPDFPage_GenerateContent(handles.enginePage, 0);
    return true;
}

// Counts text objects alone, as the return value of writeTextDocument does; decoration rectangles
// are left out.
int VyPDFTextFragWriter::countTextObjects(VyPDFPage *p_page, int p_docId) const
{
    VyPDFEngineLocker locker;
    const Handles handles(p_page);
    int count = 0;
    for (int i = 0; handles.valid() && i < FPDFPage_CountObjects(handles.enginePage); ++i) {
        FPDF_PAGEOBJECT object = FPDFPage_GetObject(handles.enginePage, i);
        count += FPDFPageObj_GetType(object) == TextObject && hasMark(object, p_docId) ? 1 : 0;
    }
    return count;
}

// Takes the decoration rectangles along with the text, so the result can be larger than
// countTextObjects tells.
int VyPDFTextFragWriter::removeTextObjects(VyPDFPage *p_page, int p_docId, bool p_regenerate)
{
    VyPDFEngineLocker locker;
    const Handles handles(p_page);
    if (!handles.valid())
        return 0;
    int removed = 0;
    // Runs backwards because a removal moves all later objects down by one: after removing index
    // 4, the old 5 is the new 4 and has already been looked at.
    for (int i = FPDFPage_CountObjects(handles.enginePage) - 1; i >= 0; --i) {
        FPDF_PAGEOBJECT object = FPDFPage_GetObject(handles.enginePage, i);
        const int type = FPDFPageObj_GetType(object);
        if ((type == TextObject || type == PathObject) && hasMark(object, p_docId)
            && FPDFPage_RemoveObject(handles.enginePage, object)) {
            // Destroyed only after a successful removal, since until then the page still owns it.
            FPDFPageObj_Destroy(object);
            ++removed;
        }
    }
    if (removed > 0 && p_regenerate) {
        FPDFPage_GenerateContent(handles.enginePage, 0);
        p_page->reloadText();
    }
    return removed;
}

// Closes a series of calls made without p_regenerate. The content is generated first, then the
// page's text is loaded again.
void VyPDFTextFragWriter::commitPage(VyPDFPage *p_page)
{
    VyPDFEngineLocker locker;
    const Handles handles(p_page);
    if (!handles.valid())
        return;
    FPDFPage_GenerateContent(handles.enginePage, 0);
    p_page->reloadText();
}
