// On-state names, kid positions and the on-state rename of check-box and
// radio groups.
#include "forms/groups.h"

namespace vy {
namespace forms {

// Finds, compares and renames the state names of check boxes and radio buttons. The on-state is
// taken to be the smallest key other than Off in the normal appearance, and the lookups and the
// rename share that one search. A rename has to keep the appearance dictionaries, the widget's AS
// and the field's V and DV in step, because they refer to each other by this name.
bool findFirstStateKey(const Pdf &pdf, pdf_obj *states, std::string &first, bool skipEmpty)
{
    // Sorted here: MuPDF keeps keys in file order.
    bool found = false;
    for (int i = 0, n = pdf.dictLen(states); i < n; ++i) {
        const std::string key = pdf.keyAt(states, i);
        if (key == "Off" || (skipEmpty && key.empty()))
            continue;
        // Compares bytes, so of Yes, Off and 1 the key 1 wins.
        if (!found || key < first) {
            first = key;
            found = true;
        }
    }
    return found;
}

std::string firstStateKey(const Pdf &pdf, pdf_obj *states, bool skipEmpty)
{
    std::string first;
    findFirstStateKey(pdf, states, first, skipEmpty);
    return first;
}

std::string firstOnState(const Pdf &pdf, pdf_obj *widget, bool skipEmpty)
{
    pdf_obj *ap = pdf.get(widget, "AP");
    pdf_obj *normal = pdf.isDict(ap) ? pdf.get(ap, "N") : nullptr;
    return pdf.isDict(normal) ? firstStateKey(pdf, normal, skipEmpty) : std::string();
}

std::string onStateName(const Pdf &pdf, pdf_obj *widget)
{
    return isCheckOrRadio(fieldKind(pdf, widget)) ? firstOnState(pdf, widget) : std::string();
}

bool kidIndexInParent(const Pdf &pdf, const Node &widget, int &position)
{
    if (!isCheckOrRadio(fieldKind(pdf, widget.dict)) || !isWidget(pdf, widget.dict) || widget.num <= 0)
        return false;
    const Node parent = parentOf(pdf, widget.dict);
    pdf_obj *kids = parent ? pdf.get(parent.dict, "Kids") : nullptr;
    if (!pdf.isArray(kids))
        return false;
    // True with position -1 means that Kids exists but does not refer to this widget.
    position = pdf.findRef(kids, widget.num);
    return true;
}

bool isGroupKid(const Pdf &pdf, pdf_obj *widget)
{
    return isCheckOrRadio(fieldKind(pdf, widget)) && isWidget(pdf, widget) && !pdf.has(widget, "T");
}

std::string valueBytes(const Pdf &pdf, pdf_obj *dict, const char *key)
{
    return pdf.bytes(pdf.get(dict, key));
}

bool isOff(const std::string &value)
{
    return value.empty() || value == "Off";
}

namespace {

// Moves the entry of the first key other than Off to name; false when
// there is none.
bool moveFirstState(const Pdf &pdf, pdf_obj *states, const std::string &name)
{
    std::string old;
    if (!findFirstStateKey(pdf, states, old, false))
        return false;
    // A state that already has the name needs no move but still counts as found.
    if (old != name)
        pdf.moveKey(states, old.c_str(), name.c_str());
    return true;
}

} // namespace

bool renameWidgetOnState(const Pdf &pdf, const Node &widget, const std::string &name)
{
    if (name.empty() || name == "Off" || !isWidget(pdf, widget.dict) || !isCheckOrRadio(fieldKind(pdf, widget.dict)))
        return false;
    // Looked up before the first change, so a false return leaves the appearance as it was.
    const Node field = peekFieldHolder(pdf, widget, false);
    if (!field)
        return false;
    pdf_obj *ap = pdf.get(widget.dict, "AP");
    if (pdf.isDict(ap) && pdf.isStream(pdf.getRaw(ap, "N")))
        return false; // a single stream has no states to rename
    ap = pdf.ensureDict(widget.dict, "AP");
    pdf_obj *normal = pdf.ensureDict(ap, "N");
    // Must be read before the move, since the entries below are matched against the old name.
    const std::string old = firstStateKey(pdf, normal);
    // With no on-state to rename, an empty stream is entered under the name.
    if (!moveFirstState(pdf, normal, name))
        pdf.putRef(normal, name.c_str(), pdf.newIndirectStream());
    for (const char *mode : {"R", "D"}) {
        pdf_obj *states = pdf.get(ap, mode);
        if (pdf.isDict(states) && !pdf.isStream(pdf.getRaw(ap, mode)))
            moveFirstState(pdf, states, name);
    }
    const auto follow = [&](pdf_obj *dict, const char *key) {
        // Only entries that held the old name change: with 1 renamed to 2, a V of 3 stays. When
        // there was no old name, absent entries match too and receive the new one.
        if (valueBytes(pdf, dict, key) == old)
            pdf.putName(dict, key, name);
    };
    follow(widget.dict, "AS");
    follow(field.dict, "V");
    follow(field.dict, "DV");
    return true;
}

} // namespace forms
} // namespace vy
