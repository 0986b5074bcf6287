// The filler's view of widgets: where they lie, what they hold, and
// telling the host when they change.
#include "formfill/filler_impl.h"

namespace vy {
namespace formfill {

using namespace filling;

namespace {

// Finds widgets by object number, position or page, maps between page and appearance space, and
// reports changes to the host. The focus is kept as an object number, and widgetByNumber turns it
// into a dictionary anew on each use, so no pointer has to survive between calls. Painting and
// pointer handling share one mapping: geometryOf feeds appearanceToPage, and toAppearance inverts
// the result. After a value is written, refreshField rebuilds the appearances of the field's
// controls before the host hears of the change.
enum AnnotFlag { Hidden = 2, NoView = 32 };

} // namespace

namespace filling {

// Rect may name any two opposite corners; normalizing puts left below right and bottom below top,
// which the hit test and the scaling rely on.
Box rectOf(const Pdf &pdf, pdf_obj *widget)
{
    pdf_obj *r = pdf.get(widget, "Rect");
    Box b {pdf.toReal(pdf.at(r, 0)), pdf.toReal(pdf.at(r, 1)), pdf.toReal(pdf.at(r, 2)), pdf.toReal(pdf.at(r, 3))};
    return b.normalized();
}

bool shown(const Pdf &pdf, pdf_obj *annot)
{
    return !(pdf.toInt(pdf.get(annot, "F")) & (Hidden | NoView));
}

// Fields that take input: not read-only, not signatures, not XFA.
bool takesInput(const Pdf &pdf, pdf_obj *widget)
{
    const int kind = fieldKind(pdf, widget);
    return kind != VyPDFFieldType_None && kind != VyPDFFieldType_Signature && !(fieldFlags(pdf, widget) & FlagReadOnly)
           && shown(pdf, widget);
}

// Gives an empty Node for a number that is not positive, lies past the cross-reference table or
// leads to something other than a widget, so callers need to test only the result.
Node widgetByNumber(const Pdf &pdf, int num)
{
    if (num <= 0)
        return Node();
    pdf_obj *dict = nullptr;
    ObjRef ref;
    checked(pdf.ctx(), [&] {
        if (num < pdf_xref_len(pdf.ctx(), pdf.doc())) {
            ref.reset(pdf_new_indirect(pdf.ctx(), pdf.doc(), num, 0));
            // The resolved dictionary is borrowed from the document, so it may be used after ref
            // is released but must not be dropped.
            dict = pdf_resolve_indirect(pdf.ctx(), ref.get());
        }
    });
    return pdf.isDict(dict) && isWidget(pdf, dict) ? Node {dict, num} : Node();
}

// Where the widget's appearance space lies on the page (appearance
// geometry fitted to Rect, as the renderer places appearances).
fz_matrix appearanceToPage(const Pdf &pdf, pdf_obj *widget, const StreamGeometry &g)
{
    const Box rect = rectOf(pdf, widget);
    const fz_matrix m = fz_make_matrix(g.matrix[0], g.matrix[1], g.matrix[2], g.matrix[3], g.matrix[4], g.matrix[5]);
    const fz_rect tb = fz_transform_rect(fz_make_rect(g.bbox[0], g.bbox[1], g.bbox[2], g.bbox[3]), m);
    const float tw = tb.x1 - tb.x0, th = tb.y1 - tb.y0;
    // A box without area cannot be scaled to Rect; it is only moved to Rect's corner, which avoids
    // a division by zero. The negated comparison catches NaN as well.
    if (!(tw > 0) || !(th > 0))
        return fz_concat(m, fz_translate(rect.left, rect.bottom));
    const float sx = rect.width() / tw, sy = rect.height() / th;
    // Scales the transformed box to Rect's size and then lines up the lower left corners. A box
    // from 0,0 to 100,20 and a Rect from 50,700 to 250,740 give a scale of 2 both ways and an
    // offset of 50,700.
    return fz_concat(m, fz_make_matrix(sx, 0, 0, sy, rect.left - tb.x0 * sx, rect.bottom - tb.y0 * sy));
}

// For a quarter turn the window's sides are passed swapped: a window 100 wide and 20 high goes in
// as 20 by 100.
StreamGeometry geometryOf(const Pdf &pdf, pdf_obj *widget)
{
    const FillWidget w = fillWidget(pdf, widget);
    const bool turned = w.rotation == 90 || w.rotation == 270;
    return appearanceMatrix(w.rotation, turned ? w.window.height() : w.window.width(),
                            turned ? w.window.width() : w.window.height());
}

// The inverse of the mapping used for drawing, so a point on the page meets the same rows and
// carets that were painted there.
fz_point toAppearance(const Pdf &pdf, pdf_obj *widget, float x, float y)
{
    return fz_transform_point_xy(x, y, fz_invert_matrix(appearanceToPage(pdf, widget, geometryOf(pdf, widget))));
}

std::u32string toU32(const std::string &utf8)
{
    std::u32string out;
    for (uint32_t c : codePoints(utf8))
        out.push_back(char32_t(c));
    return out;
}

// An array value, as a list with several chosen options has, is represented by its first entry.
std::string fieldValue(const Pdf &pdf, pdf_obj *widget)
{
    pdf_obj *v = inherited(pdf, widget, "V");
    if (pdf.isArray(v))
        v = pdf.at(v, 0);
    return valueText(pdf, v);
}

Node valueHolder(const Pdf &pdf, const Node &widget)
{
    return findFieldHolder(pdf, widget, "V", true, true);
}

} // namespace filling

void refreshField(FPDF_FORMHANDLE form, const Pdf &pdf, const Node &widget)
{
    refreshControls(form, pdf, widget, fieldControls(pdf, widget.dict));
}

// Each control of the field shows the same value, so all of them are rebuilt and repainted, while
// FFI_OnChange is called once at the end. With no controls given, the widget stands in for them.
void refreshControls(FPDF_FORMHANDLE form, const Pdf &pdf, const Node &widget, std::vector<Node> controls)
{
    if (controls.empty())
        controls.push_back(widget);
    for (const Node &c : controls) {
        resetWidgetAppearance(pdf, c);
        invalidate(form, pdf, c.dict);
    }
    if (form->info && form->info->FFI_OnChange)
        form->info->FFI_OnChange(form->info);
}

std::string utf8Of(const std::u32string &text)
{
    std::string out;
    for (char32_t c : text)
        appendUtf8(out, unsigned(c));
    return out;
}

int formFieldType(const Pdf &pdf, pdf_obj *widget)
{
    switch (fieldKind(pdf, widget)) {
    case VyPDFFieldType_PushButton:
        return FPDF_FORMFIELD_PUSHBUTTON;
    case VyPDFFieldType_CheckBox:
        return FPDF_FORMFIELD_CHECKBOX;
    case VyPDFFieldType_RadioButton:
        return FPDF_FORMFIELD_RADIOBUTTON;
    case VyPDFFieldType_ComboBox:
        return FPDF_FORMFIELD_COMBOBOX;
    case VyPDFFieldType_ListBox:
        return FPDF_FORMFIELD_LISTBOX;
    case VyPDFFieldType_TextField:
        return FPDF_FORMFIELD_TEXTFIELD;
    case VyPDFFieldType_Signature:
        return FPDF_FORMFIELD_SIGNATURE;
    default:
        return FPDF_FORMFIELD_UNKNOWN;
    }
}

// Searches from the end because later annotations are drawn above earlier ones: where two widgets
// overlap, the upper one is hit. Edges count as inside, and hidden widgets are passed over.
Node widgetAt(const Pdf &pdf, pdf_obj *page, float x, float y)
{
    pdf_obj *annots = pdf.get(page, "Annots");
    for (int i = pdf.len(annots) - 1; i >= 0; --i) {
        const Node a = pdf.nodeAt(annots, i);
        if (!a || !isWidget(pdf, a.dict) || !shown(pdf, a.dict))
            continue;
        const Box r = rectOf(pdf, a.dict);
        if (x >= r.left && x <= r.right && y >= r.bottom && y <= r.top)
            return a;
    }
    return Node();
}

pdf_obj *focusedWidget(const Pdf &pdf, FPDF_FORMHANDLE form)
{
    return widgetByNumber(pdf, form->focus.num).dict;
}

// Tries the page that P names first and scans the page tree only if that fails. A widget without
// an object number cannot be found in Annots, so it yields null and an index of -1.
pdf_obj *pageOfWidget(const Pdf &pdf, pdf_obj *widget, int num, int *index)
{
    fz_context *ctx = pdf.ctx();
    const auto lists = [&](pdf_obj *page) {
        pdf_obj *annots = pdf.get(page, "Annots");
        return num > 0 ? pdf.findRef(annots, num) >= 0 : false;
    };
    int at = -1;
    pdf_obj *found = nullptr;
    // The tree finds a page by its object number, so P is looked up by
    // its reference, not by the dictionary it leads to.
    pdf_obj *p = pdf.get(widget, "P");
    pdf_obj *pRef = pdf.getRaw(widget, "P");
    // P counts only if that page lists the widget in its Annots and the page tree knows it;
    // otherwise the scan decides.
    if (pdf.isDict(p) && pdf.isIndirect(pRef) && lists(p)
        && guarded(ctx, [&] { at = pdf_lookup_page_number(ctx, pdf.doc(), pRef); }) && at >= 0)
        found = p;
    int count = 0;
    if (!found)
        checked(ctx, [&] { count = pdf_count_pages(ctx, pdf.doc()); });
    for (int i = 0; i < count && i < 100000 && !found; ++i) {
        pdf_obj *page = nullptr;
        checked(ctx, [&] { page = pdf_lookup_page_obj(ctx, pdf.doc(), i); });
        if (lists(page)) {
            found = pdf.resolve(page);
            at = i;
        }
    }
    if (index)
        *index = found ? at : -1;
    return found;
}

// Compares resolved objects, so a reference and the dictionary it leads to count as the same page.
// Null equals nothing, not even null.
bool samePage(const Pdf &pdf, pdf_obj *a, pdf_obj *b)
{
    return a && b && pdf.resolve(a) == pdf.resolve(b);
}

void invalidate(FPDF_FORMHANDLE form, const Pdf &pdf, pdf_obj *widget)
{
    FPDF_DOCUMENT doc = form->document;
    const Box r = rectOf(pdf, widget);
    pdf_obj *p = pdf.get(widget, "P");
    // Widgets are drawn on every render (never from the page's cached
    // content), so only the host needs telling: of the page P names, or of
    // every open page when P names none of them.
    const bool known = p && std::any_of(doc->openPages.begin(), doc->openPages.end(), [&](FPDF_PAGE page) {
                           return samePage(pdf, page->obj, p);
                       });
    for (FPDF_PAGE page : doc->openPages) {
        if (known && !samePage(pdf, page->obj, p))
            continue;
        if (form->info && form->info->FFI_Invalidate)
            form->info->FFI_Invalidate(form->info, page, r.left, r.top, r.right, r.bottom);
    }
}

} // namespace formfill
} // namespace vy
