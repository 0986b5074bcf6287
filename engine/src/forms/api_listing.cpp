// Field kinds, the widgets of the form and of a page, and removing a
// field's widget with the ancestors it leaves empty.
#include "forms/field_model.h"

#include "annot/subtypes.h"

#include <unordered_set>

namespace {

using namespace vy::forms;

// Writes the handle at position count when there is room; counts it.
void collect(const Pdf &pdf, const Node &n, VYPDF_ANNOTDICT *widgets, unsigned capacity, int &count)
{
    // The count rises even when nothing is written, so a caller can pass a null array to learn the
    // size and call again. With a capacity of 2 and three widgets, two handles are written and the
    // count ends at 3.
    if (widgets && unsigned(count) < capacity)
        widgets[count] = handleOf(pdf, n);
    ++count;
}

// The page's Annots holds dict.
bool pageHolds(const Pdf &pdf, int pageIndex, pdf_obj *dict)
{
    pdf_obj *page = nullptr;
    vy::checked(pdf.ctx(), [&] { page = vy::pageObjectAt(pdf.ctx(), pdf.document(), pageIndex); });
    pdf_obj *annots = page ? pdf.get(page, "Annots") : nullptr;
    // Entries are matched by the identity of the dictionary, so an equal copy of it on the page
    // does not count.
    for (int i = 0, n = pdf.len(annots); i < n; ++i)
        if (pdf.at(annots, i) == dict)
            return true;
    return false;
}

} // namespace

namespace vy {
namespace forms {

// Walks the field tree, not the pages: a widget that only a page's "Annots" lists is not found
// here, while VyPDFPage_GetWidgets does find it.
std::vector<Node> formWidgets(const Pdf &pdf)
{
    std::vector<Node> widgets;
    pdf_obj *form = pdf.acroForm();
    pdf_obj *fields = form ? pdf.get(form, "Fields") : nullptr;
    std::vector<Node> stack;
    for (int i = 0, n = pdf.len(fields); i < n; ++i) {
        // Depth first from each entry: the dictionary itself when it is a
        // widget, then its kids in order. A dictionary met again in the
        // same walk is skipped, which ends cycles.
        const Node root = pdf.nodeAt(fields, i);
        if (!root)
            continue;
        // The set is new for each root entry, so it ends cycles under one root but does not merge
        // duplicates between roots: a widget reachable from two entries of "Fields" is returned
        // twice.
        std::unordered_set<pdf_obj *> visited;
        stack.assign(1, root);
        while (!stack.empty()) {
            const Node node = stack.back();
            stack.pop_back();
            // Nodes are marked when popped, not when pushed. A kid listed twice can therefore be
            // on the stack twice, and this test drops the second one.
            if (!visited.insert(node.dict).second)
                continue;
            if (isWidget(pdf, node.dict))
                widgets.push_back(node);
            pdf_obj *kids = pdf.get(node.dict, "Kids");
            // Pushed last to first because the stack reverses the order: kids A, B, C go on as C,
            // B, A, so A and everything below it come out before B.
            for (int k = pdf.len(kids) - 1; k >= 0; --k) {
                const Node kid = pdf.nodeAt(kids, k);
                if (kid && !visited.count(kid.dict))
                    stack.push_back(kid);
            }
        }
    }
    return widgets;
}

// Returns the index of the node in the array, or -1. A numbered object is looked up by its
// reference; a direct one has no number, so it is matched by identity among the direct entries
// only.
int positionIn(const Pdf &pdf, pdf_obj *array, const Node &n)
{
    if (n.num > 0)
        return pdf.findRef(array, n.num);
    for (int i = 0, len = pdf.len(array); i < len; ++i)
        if (!pdf.isIndirect(pdf.atRaw(array, i)) && pdf.at(array, i) == n.dict)
            return i;
    return -1;
}

} // namespace forms
} // namespace vy

extern "C" {

int VyPDFField_IsWidget(VYPDF_ANNOTDICT dict)
{
    return withField(dict, 0, [&](Field &f) { return isWidget(f.pdf, f.widget.dict) ? 1 : 0; });
}

int VyPDFField_GetType(VYPDF_ANNOTDICT widget)
{
    return withField(widget, 0, [&](Field &f) { return fieldKind(f.pdf, f.widget.dict); });
}

int VyPDFField_GetAllWidgets(FPDF_DOCUMENT document, VYPDF_ANNOTDICT *widgets, unsigned int capacity)
{
    return withDocument(document, 0, [&](Pdf &pdf) {
        int count = 0;
        for (const Node &n : formWidgets(pdf))
            collect(pdf, n, widgets, capacity, count);
        return count;
    });
}

int VyPDFPage_GetWidgets(FPDF_DOCUMENT document, int pageIndex, VYPDF_ANNOTDICT *widgets, unsigned int capacity)
{
    return withDocument(document, 0, [&](Pdf &pdf) {
        if (pageIndex < 0)
            return 0;
        pdf_obj *page = nullptr;
        vy::checked(pdf.ctx(), [&] { page = vy::pageObjectAt(pdf.ctx(), document, pageIndex); });
        pdf_obj *annots = page ? pdf.get(page, "Annots") : nullptr;
        int count = 0;
        for (int i = 0, n = pdf.len(annots); i < n; ++i) {
            const Node annot = pdf.nodeAt(annots, i);
            // Stays 0 for an entry that gives no node, which then fails the widget test and is
            // neither written nor counted.
            int subtype = 0;
            if (annot)
                vy::checked(pdf.ctx(), [&] { subtype = vy::annot::subtypeOf(pdf.ctx(), annot.dict); });
            if (subtype == FPDF_ANNOT_WIDGET)
                collect(pdf, annot, widgets, capacity, count);
        }
        return count;
    });
}

// Takes the widget out of its field, then off the page, then climbs for as long as the list just
// edited is empty. With R holding only P and P holding only the widget, P and R go too; if P has a
// second kid, the climb stops and both stay.
int VyPDFField_Remove(FPDF_DOCUMENT document, int pageIndex, VYPDF_ANNOTDICT widget)
{
    return withDocumentWidget(document, widget, 0, [&](Field &f) {
        const Pdf &pdf = f.pdf;
        pdf_obj *form = pdf.acroForm();
        pdf_obj *fields = form ? pdf.get(form, "Fields") : nullptr;
        // A page that does not hold the widget would leave it orphaned on
        // its real page: refused before anything changes.
        if (pageIndex < 0 || !pdf.isArray(fields) || !pageHolds(pdf, pageIndex, f.widget.dict))
            return 0;
        Node current = f.widget;
        std::unordered_set<pdf_obj *> visited;
        // The depth limit and the visited set both end the climb when the parent links are very
        // long or form a loop.
        for (int depth = 0; current && depth <= kMaxFieldDepth && visited.insert(current.dict).second; ++depth) {
            // Read before the object is removed or deleted below, because the climb goes on from
            // it.
            const Node parent = parentOf(pdf, current.dict);
            // A node without a parent is listed in "Fields", any other in its parent's "Kids". If
            // those kids are not an array, there is nothing to erase from and the climb ends after
            // this node.
            pdf_obj *container = fields;
            if (parent) {
                container = pdf.get(parent.dict, "Kids");
                if (!pdf.isArray(container))
                    container = nullptr;
            }
            const int position = container ? positionIn(pdf, container, current) : -1;
            if (position >= 0)
                pdf.erase(container, position);
            // True in the first pass only. The widget also has to leave the page's annotations,
            // while the ancestors reached later are deleted as plain objects.
            if (current.dict == f.widget.dict) {
                if (!VyPDFPage_RemoveAnnotDict(document, pageIndex, widget))
                    return 0;
            } else {
                pdf.deleteObject(current.num);
            }
            // At a root the climb ends whatever is left, so the "Fields" array itself stays in the
            // form even when it is empty.
            if (!parent || !container || pdf.len(container) > 0)
                break;
            current = parent;
        }
        return 1;
    });
}

} // extern "C"
