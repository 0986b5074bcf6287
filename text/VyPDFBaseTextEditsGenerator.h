#pragma once

#include <VyPDFPagePrivateData.h>

#include <fpdfview.h>

#include <QColor>
#include <QList>
#include <QRectF>
#include <QVector>

class VyFTFaceHandle;
class VyPDFPage;

// One glyph of a character handed to a text-edits generator. Its box is
// the glyph box at the character's size with y upwards: top is the lowest
// and bottom the highest extent from the baseline.
struct VyTextEditGlyph
{
    quint32 glyphIndex = 0; // 0 for the caret-shaped stand-in of a missing glyph
    QRectF box;
    double advance = 0.0; // points
    double kerning = 0.0; // before this glyph, points
    double xOffset = 0.0; // from the character's origin, points (kerning included)
};

// One character (also the spaces a generator inserts), positioned on the
// page and in its group's own frame (the page turned so that the group's
// text runs along +x); y upwards, points.
struct VyTextEditRun
{
    qint32 sourceIndex = -1;
    quint32 code = 0;
    double originX = 0.0;
    double originY = 0.0;
    double x = 0.0;
    double y = 0.0;
    QColor colour;
    VyFTFaceHandle *face = nullptr;
    double size = 0.0; // horizontal text scale included
    double ascender = 0.0; // positive
    double descender = 0.0; // negative
    QVector<VyTextEditGlyph> glyphs;
    double advance = 0.0;
    // The advance the source gave the character (0 when unknown): the
    // face may be a stand-in of other widths, and spaces are counted from
    // the gaps the source left.
    double sourceAdvance = 0.0;
    QRectF spaceBox; // empty when the face has no space glyph
    double spaceAdvance = 0.0; // 0 when the face has no space glyph
    double height = 0.0; // line height at the size
    double lineGap = 0.0;
    double spacing = 0.0; // extra space after the character, a fraction of the size
    // How the source reads the character after the one taken before it
    // (sourcePrevious): in one word (a gap between them is letter spacing,
    // never a space), apart by a space or line break it infers, or not
    // known.
    enum SourceBreak : quint8 { BreakUnknown, BreakNone, BreakSpace };
    SourceBreak sourceBreak = BreakUnknown;
    qint32 sourcePrevious = -1;
};

// Characters from one source object, in source order.
struct VyTextEditLine
{
    QVector<VyTextEditRun> runs;
    double angle = 0.0; // degrees in [0, 360)
    VyFTFaceHandle *face = nullptr;
    FPDF_PAGEOBJECT source = nullptr;
};

// One row: the lines whose characters share a baseline in the group's
// frame, left to right.
struct VyTextEditBlock
{
    double y = 0.0;
    double maxAscender = 0.0;
    double minDescender = 0.0;
    double topExtent = 0.0;
    double bottomExtent = 0.0; // negative
    double maxLineGap = 0.0;
    double lineSpacing = 1.0;
    QVector<VyTextEditLine *> lines;
};

// The common second half of turning text already on a page into the
// program's own editable text boxes: a generator reads its source into the
// records above (generate) and hands each group of characters that run in
// one direction to writeTextEdits, which rebuilds spaces, blank lines,
// character and line spacing, stores the text as a page text document and
// writes it onto the page. The generator's user cuts the source text and
// regenerates the content afterwards. Made on the stack for one page and
// one run; GUI thread.
class VyPDFBaseTextEditsGenerator
{
public:
    // The page's private data is made when missing; a null page, or one
    // without engine page or text documents item, gives an invalid
    // generator.
    explicit VyPDFBaseTextEditsGenerator(VyPDFPage *p_page);

    virtual bool generate() = 0;
    virtual bool apply() = 0;

    bool isValid() const { return m_valid; }
    VyPDFPage *page() const { return m_page; }
    FPDF_PAGE pageHandle() const { return m_pageHandle; }
    // Every page text document writeTextEdits made, in order; they belong
    // to the page's private data.
    const QList<VyPDFPagePrivateData::TextDocument *> &generatedTextDocuments() const { return m_generatedDocuments; }

    // Writes the rows of one group (changed in place: inserted spaces and
    // blank rows stay) as one text box turned by -p_angleDegrees. With
    // p_gapsAsSpacing what is left of a gap after whole spaces becomes
    // character spacing; with p_adjustLineSpacing each paragraph's line
    // spacing is set so that the next one starts where its row did. False
    // when the generator is invalid or the box could not be written (it is
    // then taken back); true, writing nothing, for rows without glyphs.
    bool writeTextEdits(QVector<VyTextEditBlock> &p_rows, double p_angleDegrees, bool p_gapsAsSpacing,
                        bool p_adjustLineSpacing);
    // Boxes written from now on hold invisible text (VyPDFTextFragWriter::
    // setInvisibleText).
    void setInvisibleText(bool p_invisible) { m_invisibleText = p_invisible; }
    // The most letter spacing, as a fraction of the size, kept between two
    // characters the source reads in one word; the rest moves on to the
    // next break of the row. By default 0.06: a wider gap between glyphs
    // drawn apart reads as a word break (from about 0.075 of the size on).
    void setMaxSpacingInWord(double p_fraction) { m_maxSpacingInWord = p_fraction; }
    // Fills the glyphs, advance, space glyph and metrics of a run from its
    // face at its size (face and size set): glyph boxes upright, advances in
    // whole thousandths of an em, kerning between the glyphs of the one
    // character. A character the face cannot show gets one glyph 0 of the
    // caret's shape and width (none when the face has no caret either).
    // p_glyphsMissing is set when the character or the space had no glyph,
    // p_noGlyphAtAll cleared when either had one.
    static void shapeRun(VyTextEditRun &p_run, bool &p_glyphsMissing, bool &p_noGlyphAtAll);
    // Removes every box writeTextEdits made (objects and page text
    // documents); the content is not regenerated.
    void takeBackTextEdits();

protected:
    // No virtual destructor on purpose: generators live on the stack of
    // their user and are never deleted through the base.
    ~VyPDFBaseTextEditsGenerator() = default;

private:
    QList<VyPDFPagePrivateData::TextDocument *> m_generatedDocuments;
    VyPDFPagePrivateData *m_privateData = nullptr;
    VyPDFPagePrivateData::TextDocumentsItem *m_textDocumentsItem = nullptr;
    VyPDFPage *m_page = nullptr;
    FPDF_PAGE m_pageHandle = nullptr;
    bool m_valid = false;
    bool m_invisibleText = false;
    double m_maxSpacingInWord = 0.06;
};
