// Annotation subtypes: names in code order (MuPDF's own numbering differs).
#include "annot/subtypes.h"

#include "fpdf_annot.h"

#include <cstring>

namespace vy {
namespace annot {

namespace {

// The index is the subtype code, so order matters: inserting a name shifts every later code and
// breaks the range tests below.
const char *const kNames[] = {nullptr,     "Text",    "Link",      "FreeText",  "Line",        "Square",
                              "Circle",    "Polygon", "PolyLine",  "Highlight", "Underline",   "Squiggly",
                              "StrikeOut", "Stamp",   "Caret",     "Ink",       "Popup",       "FileAttachment",
                              "Sound",     "Movie",   "Widget",    "Screen",    "PrinterMark", "TrapNet",
                              "Watermark", "3D",      "RichMedia", "XFAWidget"};
constexpr int kCount = int(sizeof kNames / sizeof kNames[0]);

} // namespace

int subtypeOf(fz_context *ctx, pdf_obj *dict)
{
    const char *name = pdf_to_name(ctx, pdf_dict_get(ctx, dict, PDF_NAME(Subtype)));
    // MuPDF gives an empty string for a missing or non-name Subtype, so both cases end as unknown.
    if (!name || !*name)
        return FPDF_ANNOT_UNKNOWN;
    // Starts at 1 because entry 0 is null and strcmp must not see it. "Ink" matches at index 15,
    // which is returned as its code.
    for (int i = 1; i < kCount; ++i)
        if (!std::strcmp(kNames[i], name))
            return i;
    return FPDF_ANNOT_UNKNOWN;
}

const char *subtypeName(int subtype)
{
    // With 28 entries, 27 gives "XFAWidget" while 0, 28 and negative codes give null.
    return subtype > 0 && subtype < kCount ? kNames[subtype] : nullptr;
}

bool isSupported(int s)
{
    // The range covers 3 to 15, so Caret is included; Link and Popup fall outside.
    return s == FPDF_ANNOT_TEXT || (s >= FPDF_ANNOT_FREETEXT && s <= FPDF_ANNOT_INK) || s == FPDF_ANNOT_FILEATTACHMENT
           || s == FPDF_ANNOT_SOUND;
}

bool isCreatable(int s)
{
    // The first range stops at Stamp, 13, which leaves out Caret, 14.
    return (s >= FPDF_ANNOT_TEXT && s <= FPDF_ANNOT_STAMP) || s == FPDF_ANNOT_INK || s == FPDF_ANNOT_POPUP
           || s == FPDF_ANNOT_WIDGET;
}

bool isTextMarkup(int s)
{
    return s >= FPDF_ANNOT_HIGHLIGHT && s <= FPDF_ANNOT_STRIKEOUT;
}

bool hasAttachmentPoints(int s)
{
    return s == FPDF_ANNOT_LINK || isTextMarkup(s);
}

bool isMarkupOrPopup(int s)
{
    return s >= FPDF_ANNOT_TEXT && s <= FPDF_ANNOT_SOUND && s != FPDF_ANNOT_LINK;
}

} // namespace annot
} // namespace vy
