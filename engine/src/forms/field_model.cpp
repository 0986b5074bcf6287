// The field model shared by the field functions.
#include "forms/field_model.h"

#include "core/strings.h"
#include "nav/nav_objects.h"

#include <cstring>
#include <set>
#include <unordered_set>

namespace vy {
namespace forms {

// Answers questions about form fields by walking up "Parent" chains: inherited values, flags and
// kind, the dictionary that carries a field's name, and its full name. Each walk is capped at
// kMaxFieldDepth, so a chain that loops back on itself still ends. It also finds names not yet
// used in an array, once by raw bytes and once by decoded text, and locates the array that lists a
// dictionary. findFieldHolder() is the one function here that changes the document.
const char *const kUIStyleKey = "VYPDF_UIStyle";

bool isWidget(const Pdf &pdf, pdf_obj *dict)
{
    return pdf.isDict(dict) && pdf.nameIs(pdf.get(dict, "Type"), "Annot")
           && pdf.nameIs(pdf.get(dict, "Subtype"), "Widget");
}

Node parentOf(const Pdf &pdf, pdf_obj *dict)
{
    return dict ? pdf.node(dict, "Parent") : Node();
}

pdf_obj *inherited(const Pdf &pdf, pdf_obj *dict, const char *key)
{
    pdf_obj *level = dict;
    // The bound is inclusive: dict itself plus up to 32 ancestors are looked at.
    for (int depth = 0; level && depth <= kMaxFieldDepth; ++depth) {
        if (pdf_obj *v = pdf.get(level, key))
            return v;
        // Only the dictionary of the parent node is needed here; its object number is dropped.
        level = parentOf(pdf, level).dict;
    }
    return nullptr;
}

unsigned fieldFlags(const Pdf &pdf, pdf_obj *dict)
{
    pdf_obj *ff = inherited(pdf, dict, "Ff");
    return pdf.isInt(ff) ? unsigned(pdf.toInt(ff)) : 0u;
}

int fieldKind(const Pdf &pdf, pdf_obj *dict)
{
    if (!dict)
        return VyPDFFieldType_None;
    pdf_obj *ft = inherited(pdf, dict, "FT");
    if (!pdf.isName(ft))
        return VyPDFFieldType_None;
    const std::string type = pdf.bytes(ft);
    // Flags are inherited separately from "FT", so type and flags may come from different levels.
    const unsigned flags = fieldFlags(pdf, dict);
    if (type == "Btn") {
        // The push button flag is tested first and wins when the radio flag is set as well. With
        // neither, a button is a check box.
        if (flags & FlagPushButton)
            return VyPDFFieldType_PushButton;
        return (flags & FlagRadio) ? VyPDFFieldType_RadioButton : VyPDFFieldType_CheckBox;
    }
    if (type == "Ch")
        return (flags & FlagCombo) ? VyPDFFieldType_ComboBox : VyPDFFieldType_ListBox;
    if (type == "Tx")
        return VyPDFFieldType_TextField;
    if (type == "Sig")
        return VyPDFFieldType_Signature;
    return VyPDFFieldType_None;
}

int widgetRotation(const Pdf &pdf, pdf_obj *widget)
{
    pdf_obj *mk = pdf.get(widget, "MK");
    pdf_obj *r = pdf.isDict(mk) ? pdf.get(mk, "R") : nullptr;
    // 100 reads as 90 and 450 as 90. A negative angle keeps its sign in normalizedRotation(), so
    // -90 arrives here as -90 and becomes 0.
    const int rotation = pdf.isNumber(r) ? normalizedRotation(pdf.toInt(r)) : 0;
    return rotation < 0 ? 0 : rotation;
}

namespace {

// The holder search: the holder, and the dictionaries passed below it.
Node searchHolder(const Pdf &pdf, const Node &start, bool fromSelf, std::vector<Node> *below)
{
    // Without fromSelf the search starts one level up, and start is then not recorded in below.
    Node level = fromSelf ? start : parentOf(pdf, start.dict);
    for (int depth = 0; level && depth <= kMaxFieldDepth; ++depth) {
        // The presence of "T" decides, not its content. Levels without it are collected from the
        // bottom up.
        if (pdf.has(level.dict, "T"))
            return level;
        if (below)
            below->push_back(level);
        level = parentOf(pdf, level.dict);
    }
    return Node();
}

std::string uniqueText(const Pdf &pdf, pdf_obj *array, const std::string &base)
{
    std::unordered_set<std::string> taken;
    const int n = pdf.len(array);
    for (int i = 0; i < n; ++i) {
        pdf_obj *entry = pdf.at(array, i);
        if (pdf.isDict(entry))
            taken.insert(pdf.text(pdf.get(entry, "T")));
    }
    // The first of base, base1, base2, ... that no entry has: the name a
    // scan restarted after every match would settle on.
    std::string candidate = base;
    for (long counter = 1; taken.count(candidate); ++counter)
        candidate = base + std::to_string(counter);
    return candidate;
}

} // namespace

Node peekFieldHolder(const Pdf &pdf, const Node &start, bool fromSelf)
{
    return searchHolder(pdf, start, fromSelf, nullptr);
}

Node findFieldHolder(const Pdf &pdf, const Node &start, const char *key, bool fromSelf, bool clearBelow)
{
    std::vector<Node> below;
    const Node holder = searchHolder(pdf, start, fromSelf, &below);
    // A search from the parent clears the dictionary itself too: its own
    // entry would hide the value written on the holder.
    if (!fromSelf && start.dict != holder.dict)
        below.insert(below.begin(), start);
    // Nothing is removed unless a holder was found, so a failed search leaves the values where
    // they are.
    if (holder && clearBelow && key) {
        for (const Node &n : below)
            pdf.del(n.dict, key);
    }
    return holder;
}

std::string makeUniqueFieldName(const Pdf &pdf, pdf_obj *array, const std::string &base)
{
    // One pass in one protected block: only names of the form base or base
    // followed by a counter matter, and the counter chosen never exceeds
    // the number of entries plus one, so a flag per counter will do.
    const int n = pdf.len(array);
    // Slot 0 stands for base itself and slot k for base followed by k. The n entries can fill at
    // most n slots, so with n + 2 of them one is always left free. For base "Text" and the entries
    // "Text", "Text1" and "Text3", slots 0, 1 and 3 are set and the result is "Text2".
    std::vector<char> taken(size_t(n) + 2, 0);
    fz_context *ctx = pdf.ctx();
    checked(ctx, [&] {
        for (int i = 0; i < n; ++i) {
            pdf_obj *entry = pdf_array_get(ctx, array, i);
            if (!pdf_is_dict(ctx, entry))
                continue;
            const nav::Bytes name = nav::bytesOf(ctx, pdf_dict_get(ctx, entry, PDF_NAME(T)));
            const char *bytes = name.found ? name.data : "";
            const size_t len = name.found ? name.size : 0;
            if (len < base.size() || std::memcmp(bytes, base.data(), base.size()) != 0)
                continue;
            // The counter after the base: decimal digits without a leading 0.
            size_t counter = 0;
            // "Text01" is a different name from "Text1", so it must not block counter 1.
            bool number = len > base.size() && bytes[base.size()] != '0';
            for (size_t k = base.size(); k < len && number; ++k) {
                // Once the counter passes the table it can no longer matter. Stopping there also
                // keeps a long run of digits from overflowing it.
                number = bytes[k] >= '0' && bytes[k] <= '9' && counter < taken.size();
                counter = counter * 10 + size_t(bytes[k] - '0');
            }
            if (len == base.size())
                taken[0] = 1;
            else if (number && counter < taken.size())
                taken[counter] = 1;
        }
    });
    if (!taken[0])
        return base;
    size_t counter = 1;
    while (counter < taken.size() && taken[counter])
        ++counter;
    return base + std::to_string(counter);
}

std::string makeUniqueFieldText(const Pdf &pdf, pdf_obj *array, const std::string &base)
{
    return uniqueText(pdf, array, base);
}

std::string fullName(const Pdf &pdf, pdf_obj *dict)
{
    std::string name;
    std::set<pdf_obj *> visited;
    pdf_obj *level = dict;
    // The set of visited dictionaries ends a loop at its first repeat; the depth limit alone would
    // repeat the names until it was reached.
    for (int depth = 0; level && depth <= kMaxFieldDepth && visited.insert(level).second; ++depth) {
        const std::string part = pdf.text(pdf.get(level, "T"));
        // Walking upwards, each part goes in front. Levels without a name add no point: "b" below
        // an unnamed level below "a" gives "a.b".
        if (!part.empty())
            name = name.empty() ? part : part + "." + name;
        level = parentOf(pdf, level).dict;
    }
    return name;
}

pdf_obj *holdingArray(const Pdf &pdf, pdf_obj *dict)
{
    const Node parent = parentOf(pdf, dict);
    if (parent) {
        pdf_obj *kids = pdf.get(parent.dict, "Kids");
        // A dictionary with a parent is looked for only there. If the parent has no "Kids" array
        // the result is null, not the form's "Fields".
        return pdf.isArray(kids) ? kids : nullptr;
    }
    pdf_obj *form = pdf.acroForm();
    pdf_obj *fields = form ? pdf.get(form, "Fields") : nullptr;
    return pdf.isArray(fields) ? fields : nullptr;
}

VYPDF_ANNOTDICT handleOf(const Pdf &pdf, const Node &node)
{
    return annot::handleOf(pdf.document(), node.dict, node.num);
}

unsigned long textOut(const std::string &utf8, void *buffer, unsigned long buflen)
{
    return copyOutUtf16(utf8, buffer, buflen);
}

} // namespace forms
} // namespace vy
