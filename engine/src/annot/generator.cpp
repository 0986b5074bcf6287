// The appearance generator's dispatch by subtype.
#include "annot/generator.h"

#include "annot/ap_generators.h"

#include "fpdf_annot.h"

namespace vy {
namespace annot {

namespace {

// Subtypes without a case, such as Link, Stamp and Caret, return false, which tells the caller
// that no appearance was made.
bool run(Generation &g, int subtype, bool withPopup)
{
    switch (subtype) {
    case FPDF_ANNOT_TEXT:
        return generateText(g);
    case FPDF_ANNOT_FREETEXT:
        return generateFreeText(g);
    case FPDF_ANNOT_LINE:
        return generateLine(g);
    case FPDF_ANNOT_SQUARE:
        return generateSquare(g);
    case FPDF_ANNOT_CIRCLE:
        return generateCircle(g);
    case FPDF_ANNOT_POLYGON:
        return generatePoly(g, true);
    case FPDF_ANNOT_POLYLINE:
        return generatePoly(g, false);
    case FPDF_ANNOT_HIGHLIGHT:
        return generateHighlight(g);
    case FPDF_ANNOT_UNDERLINE:
        return generateUnderline(g);
    case FPDF_ANNOT_SQUIGGLY:
        return generateSquiggly(g);
    case FPDF_ANNOT_STRIKEOUT:
        return generateStrikeOut(g);
    case FPDF_ANNOT_INK:
        return generateInk(g);
    case FPDF_ANNOT_POPUP:
        // The short circuit keeps generatePopup() from running at all when withPopup is false, as
        // in regeneration.
        return withPopup && generatePopup(g);
    default:
        return false;
    }
}

} // namespace

bool generateAnnotAP(fz_context *ctx, pdf_document *doc, pdf_obj *dict, int subtype)
{
    Generation g;
    g.ctx = ctx;
    g.doc = doc;
    g.dict = dict;
    return run(g, subtype, true);
}

// The regenerate flag is what separates this from first-time generation; it is set before run()
// because the generators receive only g.
bool regenerateAnnotAP(fz_context *ctx, pdf_document *doc, pdf_obj *dict, int subtype)
{
    Generation g;
    g.ctx = ctx;
    g.doc = doc;
    g.dict = dict;
    g.regenerate = true;
    return run(g, subtype, false);
}

bool collectAnnotAPGeometry(fz_context *ctx, pdf_document *doc, pdf_obj *dict, int subtype,
                            std::vector<FS_POINTF> &points)
{
    // Filtering here keeps the other generators from running at all, so a refused subtype leaves
    // both the annotation and points unchanged.
    if (subtype != FPDF_ANNOT_LINE && subtype != FPDF_ANNOT_POLYGON && subtype != FPDF_ANNOT_POLYLINE)
        return false;
    Generation g;
    g.ctx = ctx;
    g.doc = doc;
    g.dict = dict;
    // g borrows the caller's vector for this call only. It is not cleared here, so earlier points
    // stay.
    g.points = &points;
    return run(g, subtype, false);
}

void generateEmptyAP(fz_context *ctx, pdf_document *doc, pdf_obj *dict)
{
    Generation g;
    g.ctx = ctx;
    g.doc = doc;
    g.dict = dict;
    // The style is read only for its rectangle, which goes with an empty Content to
    // writeAppearance().
    const Style s = readStyle(g);
    writeAppearance(g, Content(), "Normal", s.rect);
}

} // namespace annot
} // namespace vy
