// Field flags by family: common, text, choice, multiline and the two radio
// flags.
#include "forms/field_model.h"

namespace {

using namespace vy::forms;

struct Family
{
    bool (*accepts)(int kind);
    const unsigned *bits;
    unsigned count;
};

bool anyKind(int)
{
    return true;
}
bool textKind(int kind)
{
    return kind == VyPDFFieldType_TextField;
}
bool choiceKind(int kind)
{
    return isChoice(kind);
}
bool multilineKind(int kind)
{
    return isButton(kind) || kind == VyPDFFieldType_TextField;
}

const unsigned kCommonBits[] = {FlagReadOnly, FlagRequired, FlagNoExport};
const unsigned kTextBits[] = {FlagMultiline,   FlagPassword, FlagFileSelect, FlagDoNotSpellCheck,
                              FlagDoNotScroll, FlagComb,     FlagRichText};
const unsigned kChoiceBits[] = {FlagEdit, FlagSort, FlagMultiSelect, FlagDoNotSpellCheck, FlagCommitOnSelChange};
const unsigned kMultilineBits[] = {FlagMultiline};

const Family kCommon {anyKind, kCommonBits, 3};
const Family kText {textKind, kTextBits, 7};
const Family kChoice {choiceKind, kChoiceBits, 5};
const Family kMultiline {multilineKind, kMultilineBits, 1};

// The bit of a family's index for the widget's kind; 0 when refused.
unsigned bitFor(const Field &f, const Family &family, int index)
{
    if (unsigned(index) >= family.count || !family.accepts(fieldKind(f.pdf, f.widget.dict)))
        return 0;
    return family.bits[index];
}

int getFlag(VYPDF_ANNOTDICT widget, const Family &family, int index, int *value)
{
    return withWidget(widget, 0, [&](Field &f) {
        const unsigned bit = bitFor(f, family, index);
        if (!bit || !value)
            return 0;
        *value = (fieldFlags(f.pdf, f.widget.dict) & bit) ? 1 : 0;
        return 1;
    });
}

unsigned withBit(unsigned flags, unsigned bit, bool on)
{
    return on ? (flags | bit) : (flags & ~bit);
}

// Writes the whole flags value on the holder of "Ff" found from dict
// itself, clearing "Ff" below it.
bool setFieldFlags(const Pdf &pdf, const Node &dict, unsigned flags)
{
    const Node holder = findFieldHolder(pdf, dict, "Ff", true, true);
    if (!holder)
        return false;
    pdf.putInt(holder.dict, "Ff", int(flags));
    return true;
}

int setFlag(VYPDF_ANNOTDICT widget, const Family &family, int index, int on)
{
    return withWidget(widget, 0, [&](Field &f) {
        const unsigned bit = bitFor(f, family, index);
        if (!bit)
            return 0;
        return setFieldFlags(f.pdf, f.widget, withBit(fieldFlags(f.pdf, f.widget.dict), bit, on != 0)) ? 1 : 0;
    });
}

// Flags that live on the group field of check boxes and radios: the holder
// is found from the parent for those (from the widget itself for the
// others, unless fromParent), its flags changed and written on it.
int setHolderFlag(Field &f, unsigned bit, bool on, bool fromParent)
{
    const bool fromSelf = !fromParent && !isCheckOrRadio(fieldKind(f.pdf, f.widget.dict));
    const Node holder = findFieldHolder(f.pdf, f.widget, "Ff", fromSelf, true);
    if (!holder)
        return 0;
    f.pdf.putInt(holder.dict, "Ff", int(withBit(fieldFlags(f.pdf, holder.dict), bit, on)));
    return 1;
}

int getRadioFlag(VYPDF_ANNOTDICT widget, unsigned bit, int *value)
{
    return withWidget(widget, 0, [&](Field &f) {
        if (!value || fieldKind(f.pdf, f.widget.dict) != VyPDFFieldType_RadioButton)
            return 0;
        *value = (fieldFlags(f.pdf, f.widget.dict) & bit) ? 1 : 0;
        return 1;
    });
}

int setRadioFlag(VYPDF_ANNOTDICT widget, unsigned bit, int on)
{
    return withWidget(widget, 0, [&](Field &f) {
        if (fieldKind(f.pdf, f.widget.dict) != VyPDFFieldType_RadioButton)
            return 0;
        return setHolderFlag(f, bit, on != 0, true);
    });
}

} // namespace

extern "C" {

int VyPDFField_GetCommonFlag(VYPDF_ANNOTDICT widget, int index, int *value)
{
    return getFlag(widget, kCommon, index, value);
}

int VyPDFField_GetTextFlag(VYPDF_ANNOTDICT widget, int index, int *value)
{
    return getFlag(widget, kText, index, value);
}

int VyPDFField_GetChoiceFlag(VYPDF_ANNOTDICT widget, int index, int *value)
{
    return getFlag(widget, kChoice, index, value);
}

int VyPDFField_GetMultilineFlag(VYPDF_ANNOTDICT widget, int index, int *value)
{
    return getFlag(widget, kMultiline, index, value);
}

int VyPDFField_SetCommonFlag(VYPDF_ANNOTDICT widget, int index, int on)
{
    return setFlag(widget, kCommon, index, on);
}

int VyPDFField_SetTextFlag(VYPDF_ANNOTDICT widget, int index, int on)
{
    return setFlag(widget, kText, index, on);
}

int VyPDFField_SetChoiceFlag(VYPDF_ANNOTDICT widget, int index, int on)
{
    return setFlag(widget, kChoice, index, on);
}

int VyPDFField_SetMultilineFlag(VYPDF_ANNOTDICT widget, int index, int on)
{
    return withWidget(widget, 0, [&](Field &f) {
        // The index is checked before the holder search clears anything.
        const unsigned bit = bitFor(f, kMultiline, index);
        return bit ? setHolderFlag(f, bit, on != 0, false) : 0;
    });
}

int VyPDFField_GetNoToggleToOff(VYPDF_ANNOTDICT widget, int *value)
{
    return getRadioFlag(widget, FlagNoToggleToOff, value);
}

int VyPDFField_GetRadiosInUnison(VYPDF_ANNOTDICT widget, int *value)
{
    return getRadioFlag(widget, FlagRadiosInUnison, value);
}

int VyPDFField_SetNoToggleToOff(VYPDF_ANNOTDICT widget, int on)
{
    return setRadioFlag(widget, FlagNoToggleToOff, on);
}

int VyPDFField_SetRadiosInUnison(VYPDF_ANNOTDICT widget, int on)
{
    return setRadioFlag(widget, FlagRadiosInUnison, on);
}

} // extern "C"
