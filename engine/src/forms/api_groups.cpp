// Check-box and radio-button groups: normalising merged fields, on-states
// and export values, split and move, kids, and the selected and default
// kid.
#include "forms/groups.h"

#include "core/strings.h"

namespace {

using namespace vy::forms;

// The group of a kid: the parent with "T" and its "Kids" array.
struct Group
{
    Node field;
    pdf_obj *kids = nullptr;
    explicit operator bool() const { return field && kids; }
};

// The group of a check box or radio kid whose parent has "T" and "Kids";
// with nonEmpty, "Kids" must have entries.
Group groupOf(const Pdf &pdf, pdf_obj *widget, bool nonEmpty)
{
    Group g;
    if (!isGroupKid(pdf, widget))
        return g;
    const Node parent = parentOf(pdf, widget);
    if (!parent || !pdf.has(parent.dict, "T"))
        return g;
    pdf_obj *kids = pdf.get(parent.dict, "Kids");
    if (!pdf.isArray(kids) || (nonEmpty && pdf.len(kids) == 0))
        return g;
    g.field = parent;
    g.kids = kids;
    return g;
}

// The kid of a group whose on-state is value; empty when none.
Node kidWithState(const Pdf &pdf, const Group &g, const std::string &value)
{
    for (int i = 0, n = pdf.len(g.kids); i < n; ++i) {
        const Node kid = pdf.nodeAt(g.kids, i);
        if (kid && onStateName(pdf, kid.dict) == value)
            return kid;
    }
    return Node();
}

// Every kid's AS: on for the kid named on (when given), Off for the others.
void setKidStates(const Pdf &pdf, const Group &g, pdf_obj *on, const std::string &value)
{
    for (int i = 0, n = pdf.len(g.kids); i < n; ++i) {
        const Node kid = pdf.nodeAt(g.kids, i);
        if (kid)
            pdf.putName(kid.dict, "AS", kid.dict == on ? value : "Off");
    }
}

// The export value of a kid: the text of the inherited "Opt" at its
// position; empty when there is none.
std::string exportValueOf(const Pdf &pdf, const Node &widget)
{
    int position = -1;
    if (!kidIndexInParent(pdf, widget, position) || position < 0)
        return std::string();
    pdf_obj *opt = inherited(pdf, widget.dict, "Opt");
    return position < pdf.len(opt) ? pdf.text(pdf.at(opt, position)) : std::string();
}

bool hasOptExportValues(const Pdf &pdf, pdf_obj *widget)
{
    return isGroupKid(pdf, widget) && pdf.isArray(inherited(pdf, widget, "Opt"));
}

// Every kid's on-state becomes its position.
void numberOnStates(const Pdf &pdf, pdf_obj *kids)
{
    for (int i = 0, n = pdf.len(kids); i < n; ++i)
        if (const Node kid = pdf.nodeAt(kids, i))
            renameWidgetOnState(pdf, kid, std::to_string(i));
}

// The field's "Fields" or parent "Kids" holding it contains it.
pdf_obj *containingArray(const Pdf &pdf, const Node &field)
{
    pdf_obj *array = holdingArray(pdf, field.dict);
    return array && pdf.findRef(array, field.num) >= 0 ? array : nullptr;
}

bool switchExportValues(const Pdf &pdf, const Node &widget, bool use)
{
    if (!isGroupKid(pdf, widget.dict))
        return false;
    const Node field = findFieldHolder(pdf, widget, "Opt", false, true);
    if (!field || !findFieldHolder(pdf, widget, "V", false, true))
        return false;
    const bool hasOpt = pdf.isArray(pdf.get(field.dict, "Opt"));
    if (hasOpt == use)
        return true;
    const Group g = groupOf(pdf, widget.dict, false);
    if (!g)
        return false;
    const int count = pdf.len(g.kids);
    const auto follow = [&](const Node &kid, const std::string &old, const std::string &name) {
        if (valueBytes(pdf, kid.dict, "AS") == old)
            pdf.putName(kid.dict, "AS", name);
        if (valueBytes(pdf, field.dict, "V") == old)
            pdf.putName(field.dict, "V", name);
    };
    if (!use) {
        pdf_obj *opt = pdf.get(field.dict, "Opt");
        for (int i = 0; i < count; ++i) {
            const Node kid = pdf.nodeAt(g.kids, i);
            if (!kid)
                continue;
            // The export value's UTF-16 code units cut to their low bytes.
            const std::string utf16 = vy::utf8ToUtf16le(i < pdf.len(opt) ? pdf.text(pdf.at(opt, i)) : std::string());
            std::string name;
            for (size_t b = 0; b < utf16.size(); b += 2)
                name.push_back(utf16[b]);
            const std::string old = std::to_string(i);
            renameWidgetOnState(pdf, kid, name);
            follow(kid, old, name);
        }
        pdf.del(field.dict, "Opt");
    } else {
        pdf_obj *opt = pdf.putNewArray(field.dict, "Opt");
        for (int i = 0; i < count; ++i) {
            const Node kid = pdf.nodeAt(g.kids, i);
            const std::string old = kid ? onStateName(pdf, kid.dict) : std::string();
            pdf.pushBytes(opt, old);
            if (!kid)
                continue;
            const std::string name = std::to_string(i);
            renameWidgetOnState(pdf, kid, name);
            follow(kid, old, name);
        }
    }
    return true;
}

// The tests a kid must pass to be moved or split: an indirect check box or
// radio kid whose field has "T", is indirect and sits in its holding
// array, with a non-empty "Kids".
struct KidInField
{
    Group group;
    pdf_obj *holding = nullptr;
    explicit operator bool() const { return group && holding; }
};

KidInField kidInField(const Pdf &pdf, const Node &widget)
{
    KidInField k;
    if (widget.num <= 0)
        return k;
    const Group g = groupOf(pdf, widget.dict, true);
    if (!g || g.field.num <= 0)
        return k;
    k.holding = containingArray(pdf, g.field);
    k.group = g;
    return k;
}

// The kid whose on-state the group's value under key names; null for Off.
VYPDF_ANNOTDICT kidNamedBy(VYPDF_ANNOTDICT widget, const char *key)
{
    return withWidget(widget, nullptr, [&](Field &f) -> VYPDF_ANNOTDICT {
        const Group g = groupOf(f.pdf, f.widget.dict, true);
        const std::string value = g ? valueBytes(f.pdf, g.field.dict, key) : std::string();
        const Node kid = isOff(value) ? Node() : kidWithState(f.pdf, g, value);
        return kid ? handleOf(f.pdf, kid) : nullptr;
    });
}

bool formHasFields(const Pdf &pdf)
{
    pdf_obj *form = pdf.acroForm();
    return form && pdf.isArray(pdf.get(form, "Fields"));
}

} // namespace

extern "C" {

void VyPDFField_NormalizeCheckFields(FPDF_DOCUMENT document)
{
    withDocument(document, 0, [&](Pdf &pdf) {
        pdf_obj *form = pdf.acroForm();
        pdf_obj *fields = form ? pdf.get(form, "Fields") : nullptr;
        for (const Node &widget : formWidgets(pdf)) {
            if (widget.num <= 0 || !isCheckOrRadio(fieldKind(pdf, widget.dict)) || !pdf.has(widget.dict, "T"))
                continue;
            const Node oldParent = parentOf(pdf, widget.dict);
            pdf_obj *container = oldParent ? pdf.get(oldParent.dict, "Kids") : fields;
            const int position = pdf.isArray(container) ? positionIn(pdf, container, widget) : -1;
            if (position < 0)
                continue;
            const Node field = pdf.newIndirectDict();
            pdf_obj *kids = nullptr;
            try {
                kids = pdf.putNewArray(field.dict, "Kids");
            } catch (const vy::EngineError &) {
                kids = nullptr;
            }
            if (!kids) {
                pdf.deleteObject(field.num);
                continue;
            }
            pdf.putRefAt(container, position, field.num);
            pdf.pushRef(kids, widget.num);
            if (pdf_obj *parent = pdf.getRaw(widget.dict, "Parent"))
                pdf.put(field.dict, "Parent", parent);
            pdf.putRef(widget.dict, "Parent", field.num);
            for (const char *key : {"FT", "Ff", "T", "V", "DV", "Opt"}) {
                if (pdf_obj *value = pdf.getRaw(widget.dict, key)) {
                    pdf.put(field.dict, key, value);
                    pdf.del(widget.dict, key);
                }
            }
        }
        return 0;
    });
}

unsigned long VyPDFField_GetOnStateName(VYPDF_ANNOTDICT widget, void *buffer, unsigned long buflen)
{
    return withWidget(widget, 0ul, [&](Field &f) -> unsigned long {
        const std::string name = onStateName(f.pdf, f.widget.dict);
        return name.empty() ? 0 : textOut(vy::pdfTextToUtf8(name), buffer, buflen);
    });
}

unsigned long VyPDFField_GetExportValue(FPDF_DOCUMENT document, VYPDF_ANNOTDICT widget, void *buffer,
                                        unsigned long buflen)
{
    return withDocumentWidget(document, widget, 0ul, [&](Field &f) -> unsigned long {
        const std::string value = exportValueOf(f.pdf, f.widget);
        return value.empty() ? 0 : textOut(value, buffer, buflen);
    });
}

int VyPDFField_HasOptExportValues(VYPDF_ANNOTDICT widget)
{
    return withWidget(widget, 0, [&](Field &f) { return hasOptExportValues(f.pdf, f.widget.dict) ? 1 : 0; });
}

int VyPDFField_RenameOnState(FPDF_DOCUMENT document, VYPDF_ANNOTDICT widget, const void *name, unsigned long byteLength)
{
    return withDocumentWidget(document, widget, 0, [&](Field &f) {
        if (!name || byteLength < 2 || hasOptExportValues(f.pdf, f.widget.dict))
            return 0;
        const std::string bytes = vy::utf8ToPdfText(vy::annot::textArgument(name, byteLength));
        return renameWidgetOnState(f.pdf, f.widget, bytes) ? 1 : 0;
    });
}

int VyPDFField_SetExportValue(FPDF_DOCUMENT document, VYPDF_ANNOTDICT widget, const void *value,
                              unsigned long byteLength)
{
    return withDocumentWidget(document, widget, 0, [&](Field &f) {
        const Pdf &pdf = f.pdf;
        if (!value || byteLength < 2 || !hasOptExportValues(pdf, f.widget.dict))
            return 0;
        const std::string text = vy::annot::textArgument(value, byteLength);
        int position = -1;
        if (text.empty() || text == "Off" || !kidIndexInParent(pdf, f.widget, position) || position < 0)
            return 0;
        const Node holder = peekFieldHolder(pdf, f.widget, false);
        pdf_obj *opt = holder ? pdf.get(holder.dict, "Opt") : nullptr;
        if (!pdf.isArray(opt) || position >= pdf.len(opt))
            return 0;
        findFieldHolder(pdf, f.widget, "Opt", false, true);
        pdf.putTextAt(opt, position, text);
        return 1;
    });
}

int VyPDFField_SetUseExportValues(FPDF_DOCUMENT document, VYPDF_ANNOTDICT widget, int use)
{
    return withDocumentWidget(document, widget, 0,
                              [&](Field &f) { return switchExportValues(f.pdf, f.widget, use != 0) ? 1 : 0; });
}

int VyPDFField_SplitFromGroup(FPDF_DOCUMENT document, VYPDF_ANNOTDICT widget)
{
    return withDocumentWidget(document, widget, 0, [&](Field &f) {
        const Pdf &pdf = f.pdf;
        const KidInField k = kidInField(pdf, f.widget);
        if (!formHasFields(pdf) || !k)
            return 0;
        const Node old = k.group.field;
        const int position = pdf.findRef(k.group.kids, f.widget.num);
        if (position < 0)
            return 0;
        const int kidCount = pdf.len(k.group.kids);
        if (kidCount == 1)
            return 1;
        pdf_obj *oldOpt = pdf.get(old.dict, "Opt");
        const bool hadOpt = pdf.isArray(oldOpt);

        // The new group: a copy of the old field with this kid alone.
        const Node group = pdf.newIndirectCopy(old.dict);
        pdf.pushRef(pdf.putNewArray(group.dict, "Kids"), f.widget.num);
        if (hadOpt) {
            pdf_obj *opt = pdf.putNewArray(group.dict, "Opt");
            if (position < pdf.len(oldOpt))
                pdf.push(opt, pdf.atRaw(oldOpt, position));
        }
        pdf.putBytes(group.dict, "T", makeUniqueFieldName(pdf, k.holding, "RadioButtonGroup"));
        pdf.putRef(f.widget.dict, "Parent", group.num);
        pdf.pushRef(k.holding, group.num);
        const std::string onState = onStateName(pdf, f.widget.dict);
        if (valueBytes(pdf, group.dict, "V") != onState) {
            pdf.putName(group.dict, "V", "Off");
            pdf.putName(f.widget.dict, "AS", "Off");
        }
        if (valueBytes(pdf, group.dict, "DV") != onState)
            pdf.putName(group.dict, "DV", "Off");
        if (hadOpt)
            renameWidgetOnState(pdf, f.widget, "0");

        // The old group without it.
        pdf.erase(k.group.kids, position);
        if (hadOpt && position < pdf.len(oldOpt))
            pdf.erase(oldOpt, position);
        const Group rest {old, k.group.kids};
        const std::string value = valueBytes(pdf, old.dict, "V");
        if (!kidWithState(pdf, rest, value)) {
            pdf.putName(old.dict, "V", "Off");
            setKidStates(pdf, rest, nullptr, std::string());
        }
        if (!kidWithState(pdf, rest, valueBytes(pdf, old.dict, "DV")))
            pdf.putName(old.dict, "DV", "Off");
        if (hadOpt)
            numberOnStates(pdf, k.group.kids);
        return 1;
    });
}

int VyPDFField_MoveToGroup(FPDF_DOCUMENT document, VYPDF_ANNOTDICT widget, VYPDF_ANNOTDICT other)
{
    return withDocumentWidget(document, widget, 0, [&](Field &f) {
        const Pdf &pdf = f.pdf;
        vy::annot::Annot o;
        if (!vy::annot::resolve(other, o) || o.document != document)
            return 0;
        const Node target {o.dict, o.num};
        const KidInField from = kidInField(pdf, f.widget);
        const KidInField to = kidInField(pdf, target);
        if (!formHasFields(pdf) || !from || !to || fieldKind(pdf, target.dict) != fieldKind(pdf, f.widget.dict))
            return 0;
        const Node F = from.group.field;
        const Node G = to.group.field;
        if (F.dict == G.dict)
            return 1;
        if (pdf.len(from.group.kids) > 1)
            return 0;
        const std::string defaultValue = valueBytes(pdf, F.dict, "DV");
        const bool keepDefault = !(defaultValue != "Off" && defaultValue == onStateName(pdf, f.widget.dict));
        pdf_obj *targetOpt = pdf.get(G.dict, "Opt");
        pdf_obj *sourceOpt = pdf.get(F.dict, "Opt");
        if (pdf.isArray(targetOpt)) {
            if (pdf.len(sourceOpt) > 0)
                pdf.pushText(targetOpt, pdf.text(pdf.at(sourceOpt, 0)));
            else
                pdf.pushBytes(targetOpt, onStateName(pdf, f.widget.dict));
        } else if (pdf.isArray(sourceOpt)) {
            switchExportValues(pdf, f.widget, false);
        }
        pdf.pushRef(to.group.kids, f.widget.num);
        pdf.putRef(f.widget.dict, "Parent", G.num);
        const int kidPosition = pdf.findRef(from.group.kids, f.widget.num);
        if (kidPosition >= 0)
            pdf.erase(from.group.kids, kidPosition);
        const int fieldPosition = pdf.findRef(from.holding, F.num);
        if (fieldPosition >= 0)
            pdf.erase(from.holding, fieldPosition);
        pdf.deleteObject(F.num);

        if (pdf.isArray(targetOpt))
            numberOnStates(pdf, to.group.kids);
        const std::string onState = onStateName(pdf, f.widget.dict);
        const std::string value = valueBytes(pdf, G.dict, "V");
        if (isOff(value)) {
            const std::string state = valueBytes(pdf, f.widget.dict, "AS");
            if (!isOff(state)) {
                pdf.putName(G.dict, "V", state);
                for (int i = 0, n = pdf.len(to.group.kids); i < n; ++i) {
                    const Node kid = pdf.nodeAt(to.group.kids, i);
                    if (kid && kid.dict != f.widget.dict && onStateName(pdf, kid.dict) == state)
                        pdf.putName(kid.dict, "AS", state);
                }
            }
        } else if (onState != value) {
            pdf.putName(f.widget.dict, "AS", "Off");
        }
        if (isOff(valueBytes(pdf, G.dict, "DV")) && !keepDefault)
            pdf.putName(G.dict, "DV", onState);
        return 1;
    });
}

int VyPDFField_GetKidCount(VYPDF_ANNOTDICT widget, int *count)
{
    return withWidget(widget, 0, [&](Field &f) {
        const Group g = groupOf(f.pdf, f.widget.dict, false);
        if (!g || !count)
            return 0;
        *count = f.pdf.len(g.kids);
        return 1;
    });
}

VYPDF_ANNOTDICT VyPDFField_GetKid(VYPDF_ANNOTDICT widget, int index)
{
    return withWidget(widget, nullptr, [&](Field &f) -> VYPDF_ANNOTDICT {
        const Group g = groupOf(f.pdf, f.widget.dict, false);
        if (!g || index < 0 || index >= f.pdf.len(g.kids))
            return nullptr;
        const Node kid = f.pdf.nodeAt(g.kids, index);
        return kid ? handleOf(f.pdf, kid) : nullptr;
    });
}

int VyPDFField_GetKidPosition(FPDF_DOCUMENT document, VYPDF_ANNOTDICT widget, int *position)
{
    return withDocumentWidget(document, widget, 0, [&](Field &f) {
        const Group g = groupOf(f.pdf, f.widget.dict, false);
        if (!g || !position || f.widget.num <= 0)
            return 0;
        *position = f.pdf.findRef(g.kids, f.widget.num);
        return 1;
    });
}

VYPDF_ANNOTDICT VyPDFField_GetSelectedWidget(VYPDF_ANNOTDICT widget)
{
    return kidNamedBy(widget, "V");
}

VYPDF_ANNOTDICT VyPDFField_GetDefaultWidget(VYPDF_ANNOTDICT widget)
{
    return kidNamedBy(widget, "DV");
}

} // extern "C"

namespace {

// The kid other names for SetSelectedWidget and SetDefaultWidget: of the
// widget's kind, a kid of the same group with an on-state. Null other
// gives an empty node with ok set.
struct OtherKid
{
    Node kid;
    std::string onState;
    bool ok = false;
};

OtherKid otherKid(const Pdf &pdf, const Field &f, const Group &g, VYPDF_ANNOTDICT other)
{
    OtherKid result;
    if (!other) {
        result.ok = true;
        return result;
    }
    vy::annot::Annot o;
    if (!vy::annot::resolve(other, o) || o.document != pdf.document())
        return result;
    if (fieldKind(pdf, o.dict) != fieldKind(pdf, f.widget.dict) || !isGroupKid(pdf, o.dict) || o.num <= 0
        || pdf.findRef(g.kids, o.num) < 0)
        return result;
    result.kid = Node {o.dict, o.num};
    result.onState = onStateName(pdf, o.dict);
    result.ok = !result.onState.empty();
    return result;
}

} // namespace

extern "C" {

int VyPDFField_SetSelectedWidget(FPDF_DOCUMENT document, VYPDF_ANNOTDICT widget, VYPDF_ANNOTDICT other)
{
    return withDocumentWidget(document, widget, 0, [&](Field &f) {
        const Group g = groupOf(f.pdf, f.widget.dict, true);
        const OtherKid o = g ? otherKid(f.pdf, f, g, other) : OtherKid();
        if (!g || !o.ok)
            return 0;
        const std::string value = o.kid ? o.onState : std::string("Off");
        f.pdf.putName(g.field.dict, "V", value);
        setKidStates(f.pdf, g, o.kid.dict, value);
        return 1;
    });
}

int VyPDFField_SetDefaultWidget(FPDF_DOCUMENT document, VYPDF_ANNOTDICT widget, VYPDF_ANNOTDICT other)
{
    return withDocumentWidget(document, widget, 0, [&](Field &f) {
        const Group g = groupOf(f.pdf, f.widget.dict, true);
        const OtherKid o = g ? otherKid(f.pdf, f, g, other) : OtherKid();
        if (!g || !o.ok)
            return 0;
        f.pdf.putName(g.field.dict, "DV", o.kid ? o.onState : std::string("Off"));
        return 1;
    });
}

} // extern "C"
