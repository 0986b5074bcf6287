// Appearance of Popup annotations, made once: a yellow note with a black
// frame showing the author (T) and the text (Contents) in 12-point
// Helvetica, wrapped at the width of Rect.
#include "annot/ap_generators.h"

#include "core/guarded.h"

namespace vy {
namespace annot {

namespace {

const float kFontSize = 12;
// Helvetica's ascent and descent in thousandths of the size.
const float kAscent = 718, kDescent = -207;

} // namespace

bool generatePopup(Generation &g)
{
    const Style s = readStyle(g);
    pdf_obj *author = nullptr;
    pdf_obj *contents = nullptr;
    checked(g.ctx, [&] {
        author = pdf_dict_get(g.ctx, g.dict, PDF_NAME(T));
        contents = pdf_dict_get(g.ctx, g.dict, PDF_NAME(Contents));
    });
    const FS_RECTF r = normalized(s.rect);

    Content out;
    out << "/GS gs\n1 1 0 rg\n0 0 0 RG\n1 w\n";
    out << (r.left + 0.5f) << " " << (r.bottom + 0.5f) << " " << (r.right - r.left - 1) << " " << (r.top - r.bottom - 1)
        << " re b\n";
    const ShownText text =
            shownText(g.ctx, textOf(g.ctx, author) + "\n" + textOf(g.ctx, contents), "Helvetica", kFontSize);
    const std::vector<ShownLine> lines = wrapShown(text, r.right - r.left);
    const float leading = (kAscent - kDescent) / 1000 * kFontSize;
    bool any = false;
    for (const ShownLine &line : lines)
        any = any || !line.empty();
    const int fallback = any ? fallbackFontFor(g, text) : 0;
    if (any) {
        out << "BT\n0 0 0 rg\n/FONT " << kFontSize << " Tf\n";
        out << (r.left + 3) << " " << (r.top - 3 - kAscent / 1000 * kFontSize) << " Td\n";
        bool first = true, inFallback = false;
        for (const ShownLine &line : lines) {
            if (!first)
                out << "0 " << -leading << " Td\n";
            first = false;
            writeShownLine(out, line, kFontSize, inFallback);
        }
        out << "ET\n";
    }
    return writeAppearance(g, out, "Normal", s.rect, "Helvetica", fallback);
}

} // namespace annot
} // namespace vy
