// Options of combo and list boxes ("Opt") and their selection in "V", "I"
// and "DV".
#include "forms/field_model.h"

#include <algorithm>
#include <set>
#include <utility>

namespace {

using namespace vy::forms;

bool isChoiceWidget(const Field &f)
{
    return isWidget(f.pdf, f.widget.dict) && isChoice(fieldKind(f.pdf, f.widget.dict));
}

pdf_obj *options(const Field &f)
{
    pdf_obj *opt = inherited(f.pdf, f.widget.dict, "Opt");
    return f.pdf.isArray(opt) ? opt : nullptr;
}

// Display text: the second element of a pair, else the item's own text.
std::string displayText(const Pdf &pdf, pdf_obj *item)
{
    if (pdf.isArray(item))
        return pdf.len(item) >= 2 ? pdf.text(pdf.at(item, 1)) : std::string();
    return pdf.text(item);
}

// Export text: the first element of a pair; empty for a plain item.
std::string exportText(const Pdf &pdf, pdf_obj *item)
{
    return pdf.isArray(item) && pdf.len(item) >= 1 ? pdf.text(pdf.at(item, 0)) : std::string();
}

// The text compared with "V" and "DV": the first element of a pair, else
// the item's own text.
std::string matchText(const Pdf &pdf, pdf_obj *item)
{
    if (pdf.isArray(item))
        return pdf.len(item) >= 1 ? pdf.text(pdf.at(item, 0)) : std::string();
    return pdf.text(item);
}

bool multiSelect(const Field &f)
{
    return (fieldFlags(f.pdf, f.widget.dict) & FlagMultiSelect) != 0;
}

// The entries of a value array considered: all of them with MultiSelect
// (or allEntries), else the first.
int considered(const Field &f, pdf_obj *array, bool allEntries)
{
    const int n = f.pdf.len(array);
    return allEntries || multiSelect(f) ? n : std::min(n, 1);
}

// The texts of a string value, or of the considered entries of an array.
std::vector<std::string> valueTexts(const Field &f, pdf_obj *value, bool allEntries)
{
    std::vector<std::string> texts;
    if (f.pdf.isString(value)) {
        texts.push_back(f.pdf.text(value));
    } else if (f.pdf.isArray(value)) {
        for (int i = 0, n = considered(f, value, allEntries); i < n; ++i)
            texts.push_back(f.pdf.text(f.pdf.at(value, i)));
    }
    return texts;
}

// The option index is selected by the value under key (V or DV).
bool selectedByValue(const Field &f, int index, const char *key)
{
    pdf_obj *opt = options(f);
    if (index >= f.pdf.len(opt))
        return false;
    const std::string match = matchText(f.pdf, f.pdf.at(opt, index));
    if (match.empty())
        return false;
    const std::vector<std::string> texts = valueTexts(f, inherited(f.pdf, f.widget.dict, key), false);
    return std::find(texts.begin(), texts.end(), match) != texts.end();
}

unsigned long optionText(VYPDF_ANNOTDICT widget, int index, void *buffer, unsigned long buflen,
                         std::string (*text)(const Pdf &, pdf_obj *))
{
    return withField(widget, 0ul, [&](Field &f) -> unsigned long {
        if (index < 0)
            return 0;
        pdf_obj *opt = isChoiceWidget(f) ? options(f) : nullptr;
        const std::string value = index < f.pdf.len(opt) ? text(f.pdf, f.pdf.at(opt, index)) : std::string();
        return textOut(value, buffer, buflen);
    });
}

// The options' values for indices, in index order: the export text, else
// the display text; indices without either are left out.
std::vector<std::pair<int, std::string>> chosenValues(const Field &f, unsigned count, const int *indices)
{
    std::vector<std::pair<int, std::string>> chosen;
    pdf_obj *opt = options(f);
    const int n = f.pdf.len(opt);
    for (unsigned i = 0; i < count; ++i) {
        const int index = indices[i];
        if (index < 0 || index >= n)
            continue;
        pdf_obj *item = f.pdf.at(opt, index);
        std::string value = exportText(f.pdf, item);
        if (value.empty())
            value = displayText(f.pdf, item);
        if (!value.empty())
            chosen.emplace_back(index, value);
    }
    std::stable_sort(chosen.begin(), chosen.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    return chosen;
}

// Writes the values under key of the holder: removed when there are none,
// a text string for one, an array of them for several.
void writeValues(const Pdf &pdf, pdf_obj *holder, const char *key,
                 const std::vector<std::pair<int, std::string>> &chosen)
{
    if (chosen.empty()) {
        pdf.del(holder, key);
    } else if (chosen.size() == 1) {
        pdf.putText(holder, key, chosen.front().second);
    } else {
        pdf_obj *array = pdf.putNewArray(holder, key);
        for (const auto &c : chosen)
            pdf.pushText(array, c.second);
    }
}

int setOptions(VYPDF_ANNOTDICT widget, unsigned count, const int *indices, const char *key, bool withIndices)
{
    return withField(widget, 0, [&](Field &f) {
        if ((count > 0 && !indices) || !isChoiceWidget(f) || !peekFieldHolder(f.pdf, f.widget, true))
            return 0;
        const Node holder = findFieldHolder(f.pdf, f.widget, key, true, true);
        if (withIndices)
            findFieldHolder(f.pdf, f.widget, "I", true, true);
        const auto chosen = chosenValues(f, count, indices);
        writeValues(f.pdf, holder.dict, key, chosen);
        if (withIndices) {
            if (chosen.empty()) {
                f.pdf.del(holder.dict, "I");
            } else {
                pdf_obj *selection = f.pdf.putNewArray(holder.dict, "I");
                for (const auto &c : chosen)
                    f.pdf.pushInt(selection, c.first);
            }
        }
        return 1;
    });
}

} // namespace

extern "C" {

int VyPDFField_CountOptions(VYPDF_ANNOTDICT widget)
{
    return withField(widget, 0, [&](Field &f) { return isChoiceWidget(f) ? f.pdf.len(options(f)) : 0; });
}

unsigned long VyPDFField_GetOptionText(VYPDF_ANNOTDICT widget, int index, void *buffer, unsigned long buflen)
{
    return optionText(widget, index, buffer, buflen, displayText);
}

unsigned long VyPDFField_GetOptionValue(VYPDF_ANNOTDICT widget, int index, void *buffer, unsigned long buflen)
{
    return optionText(widget, index, buffer, buflen, exportText);
}

int VyPDFField_IsSelectionFromValue(VYPDF_ANNOTDICT widget)
{
    return withField(widget, 1, [&](Field &f) {
        if (!isChoiceWidget(f))
            return 1;
        pdf_obj *opt = options(f);
        pdf_obj *value = inherited(f.pdf, f.widget.dict, "V");
        pdf_obj *selection = inherited(f.pdf, f.widget.dict, "I");
        if (f.pdf.len(opt) == 0 || !(f.pdf.isString(value) || f.pdf.isArray(value)) || f.pdf.len(selection) == 0)
            return 1;
        // Indices whose item the value names (every entry of an array).
        std::set<int> named;
        const std::vector<std::string> texts = valueTexts(f, value, true);
        for (int k = 0, n = f.pdf.len(opt); k < n; ++k) {
            const std::string match = matchText(f.pdf, f.pdf.at(opt, k));
            if (!match.empty() && std::find(texts.begin(), texts.end(), match) != texts.end())
                named.insert(k);
        }
        for (int i = 0, n = f.pdf.len(selection); i < n; ++i) {
            pdf_obj *entry = f.pdf.at(selection, i);
            if (f.pdf.isInt(entry) && !named.count(f.pdf.toInt(entry)))
                return 1;
        }
        return 0;
    });
}

int VyPDFField_IsOptionSelected(VYPDF_ANNOTDICT widget, int index, int fromValue)
{
    return withField(widget, 0, [&](Field &f) {
        if (index < 0 || !isChoiceWidget(f))
            return 0;
        if (fromValue)
            return selectedByValue(f, index, "V") ? 1 : 0;
        pdf_obj *selection = inherited(f.pdf, f.widget.dict, "I");
        if (!f.pdf.isArray(selection))
            return 0;
        for (int i = 0, n = considered(f, selection, false); i < n; ++i) {
            pdf_obj *entry = f.pdf.at(selection, i);
            if (f.pdf.isInt(entry) && f.pdf.toInt(entry) == index)
                return 1;
        }
        return 0;
    });
}

int VyPDFField_IsOptionDefault(VYPDF_ANNOTDICT widget, int index)
{
    return withField(widget, 0, [&](Field &f) {
        return index >= 0 && isChoiceWidget(f) && selectedByValue(f, index, "DV") ? 1 : 0;
    });
}

int VyPDFField_SetSelectedOptions(VYPDF_ANNOTDICT widget, unsigned int count, const int *indices)
{
    return setOptions(widget, count, indices, "V", true);
}

int VyPDFField_SetDefaultOptions(VYPDF_ANNOTDICT widget, unsigned int count, const int *indices)
{
    return setOptions(widget, count, indices, "DV", false);
}

int VyPDFField_RemoveOptions(VYPDF_ANNOTDICT widget)
{
    return withField(widget, 0, [&](Field &f) {
        if (!isChoiceWidget(f))
            return 0;
        const Node holder = findFieldHolder(f.pdf, f.widget, "Opt", true, true);
        if (!holder)
            return 0;
        f.pdf.del(holder.dict, "Opt");
        return 1;
    });
}

int VyPDFField_AppendOption(VYPDF_ANNOTDICT widget, const void *text, unsigned long textByteLength,
                            const void *exportValue, unsigned long exportByteLength)
{
    return withField(widget, 0, [&](Field &f) {
        if (!text || textByteLength < 2 || !isChoiceWidget(f))
            return 0;
        const Node holder = findFieldHolder(f.pdf, f.widget, "Opt", true, true);
        if (!holder)
            return 0;
        pdf_obj *opt = f.pdf.get(holder.dict, "Opt");
        if (!f.pdf.isArray(opt))
            opt = f.pdf.putNewArray(holder.dict, "Opt");
        const std::string display = vy::annot::textArgument(text, textByteLength);
        if (exportValue && exportByteLength >= 2) {
            pdf_obj *pair = nullptr;
            vy::checked(f.pdf.ctx(), [&] { pair = pdf_array_push_array(f.pdf.ctx(), opt, 2); });
            f.pdf.pushText(pair, vy::annot::textArgument(exportValue, exportByteLength));
            f.pdf.pushText(pair, display);
        } else {
            f.pdf.pushText(opt, display);
        }
        return 1;
    });
}

} // extern "C"
