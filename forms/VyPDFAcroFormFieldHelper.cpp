/*
 * Reads and writes form fields through the engine's widget handles. The listing functions collect
 * handles page by page, the getters and setters exchange one text of one handle as UTF-16, and the
 * choice functions move whole option lists in and out. The last few functions work on entry lists
 * alone and do not call the engine. Nothing is kept between calls. Functions holding the engine
 * lock call others that take it again, so the code relies on a lock that the same thread can nest.
 */
#include "VyPDFAcroFormFieldHelper.h"

#include "VyPDFEngineText.h"
#include "VyPDFLibrary.h"

#include <QHash>
#include <QRectF>
#include <QVector>

#include <algorithm>

namespace VyPDFAcroFormFieldHelper {

namespace {

// UTF-16LE bytes of a text, for the engine's setters.
QByteArray utf16Bytes(const QString &p_text)
{
    // Two bytes per UTF-16 unit and no terminator, so "Ab" gives 4 bytes and an empty text gives
    // 0. The constructor copies, so the bytes outlive p_text.
    return QByteArray(reinterpret_cast<const char *>(p_text.utf16()), p_text.size() * 2);
}

// Shared by the getters: p_read receives a buffer and its length and passes them to one engine
// call. A null widget gives empty text, which callers cannot tell from a field whose text is
// empty.
template<typename Read>
QString readText(VYPDF_ANNOTDICT p_widget, Read p_read)
{
    if (!p_widget)
        return QString();
    return readEngineText(VyEngineTextEncoding::Utf16, p_read);
}

// Calls an engine setter with the text's UTF-16LE bytes.
template<typename Write>
bool writeText(VYPDF_ANNOTDICT p_widget, const QString &p_text, Write p_write)
{
    // A null widget fails without an engine call; otherwise the engine's non-zero result becomes
    // true.
    if (!p_widget)
        return false;
    const QByteArray bytes = utf16Bytes(p_text);
    VyPDFEngineLocker locker;
    return p_write(bytes.constData(), static_cast<unsigned long>(bytes.size())) != 0;
}

// Compares position by position with p_same, so the same entries in another order count as
// different. Two empty lists are equal.
template<typename Compare>
bool sameEntries(const QList<VyPDFChoiceEntry> &p_a, const QList<VyPDFChoiceEntry> &p_b, Compare p_same)
{
    if (p_a.size() != p_b.size())
        return false;
    for (int i = 0; i < p_a.size(); ++i) {
        if (!p_same(p_a.at(i), p_b.at(i)))
            return false;
    }
    return true;
}

} // namespace

void listWidgets(FPDF_DOCUMENT p_document, int p_pageCount, QList<VyPDFAcroFormWidgetEntry> &p_widgets)
{
    p_widgets.clear();
    VyPDFEngineLocker locker;
    for (int page = 0; page < p_pageCount; ++page) {
        // The call without a buffer asks for the number alone; the second one fills the handles.
        const int count = VyPDFPage_GetWidgets(p_document, page, nullptr, 0);
        if (count <= 0)
            continue;
        QVector<VYPDF_ANNOTDICT> widgets(count, nullptr);
        // The smaller of the two counts bounds the loop, so it stays inside the vector if the
        // second call reports more, and null slots are left out if it reports fewer.
        const int filled = std::min(count, VyPDFPage_GetWidgets(p_document, page, widgets.data(), unsigned(count)));
        for (int i = 0; i < filled; ++i)
            p_widgets.append(VyPDFAcroFormWidgetEntry {widgets.at(i), page});
    }
}

// Groups the widgets by full field name into a flat list with one node per name. The nodes are
// created with new and handed to the caller. Clearing p_nodes at the start does not delete nodes,
// so a list passed in must no longer own any.
void collectFieldTree(FPDF_DOCUMENT p_document, int p_pageCount, QList<VyPDFAcroFormFieldNode *> &p_nodes)
{
    p_nodes.clear();
    VyPDFEngineLocker locker;
    QList<VyPDFAcroFormWidgetEntry> widgets;
    listWidgets(p_document, p_pageCount, widgets);
    QHash<QString, VyPDFAcroFormFieldNode *> byName;
    for (const VyPDFAcroFormWidgetEntry &entry : qAsConst(widgets)) {
        const QString fullName =
                entry.widget ? readEngineText(VyEngineTextEncoding::Utf16,
                                              [&](void *p_buffer, unsigned long p_length) {
                                                  return VyPDFField_GetFullName(entry.widget, p_buffer, p_length);
                                              })
                             : QString();
        // Widgets without a name, or without a handle, belong to no node and are skipped.
        if (fullName.isEmpty())
            continue;
        // A name seen before adds its widget to the existing node. The node keeps the page of its
        // first widget: a field on pages 2 and 4 has pageIndex 2.
        if (VyPDFAcroFormFieldNode *node = byName.value(fullName)) {
            node->widgets.append(entry);
            continue;
        }
        auto *node = new VyPDFAcroFormFieldNode;
        node->fullName = fullName;
        // Takes what follows the last dot: "form.address.city" gives "city". Without a dot
        // lastIndexOf() returns -1, so mid(0) keeps the whole name.
        node->partialName = fullName.mid(fullName.lastIndexOf(QLatin1Char('.')) + 1);
        node->widgets.append(entry);
        node->pageIndex = entry.pageIndex;
        byName.insert(fullName, node);
        p_nodes.append(node);
    }
    // Stable, so fields that start on the same page keep the order in which the engine listed
    // their widgets.
    std::stable_sort(p_nodes.begin(), p_nodes.end(),
                     [](const VyPDFAcroFormFieldNode *p_a, const VyPDFAcroFormFieldNode *p_b) {
                         return p_a->pageIndex < p_b->pageIndex;
                     });
}

QVector<VYPDF_ANNOTDICT> widgetsOfPage(FPDF_DOCUMENT p_document, int p_pageIndex)
{
    if (!p_document || p_pageIndex < 0)
        return {};
    VyPDFEngineLocker locker;
    const int count = VyPDFPage_GetWidgets(p_document, p_pageIndex, nullptr, 0);
    // A negative count must not reach the vector as a size. It ends as an empty result, the same
    // as a page without widgets.
    QVector<VYPDF_ANNOTDICT> handles(std::max(count, 0), nullptr);
    const int filled =
            count > 0 ? std::min(count, VyPDFPage_GetWidgets(p_document, p_pageIndex, handles.data(), unsigned(count)))
                      : 0;
    // Cuts off slots the second call did not fill, so they are not handed on as null handles.
    handles.resize(std::max(filled, 0));
    return handles;
}

// Returns the first widget in list order that contains the point, so order decides where widgets
// overlap. The point must use the same coordinates as the engine's rectangles.
VYPDF_ANNOTDICT widgetAt(const QVector<VYPDF_ANNOTDICT> &p_widgets, const QPointF &p_point)
{
    if (p_widgets.isEmpty())
        return nullptr;
    VyPDFEngineLocker locker;
    for (VYPDF_ANNOTDICT widget : p_widgets) {
        FS_RECTF r {0, 0, 0, 0};
        if (!VyPDFField_GetRect(widget, &r))
            continue;
        // PDF coordinates grow upwards, so bottom minus top is usually negative and the rectangle
        // would contain nothing. With top 700 and bottom 680 the height is -20, and normalized()
        // turns that into 680 to 700.
        const QRectF rect = QRectF(r.left, r.top, r.right - r.left, r.bottom - r.top).normalized();
        if (rect.contains(p_point))
            return widget;
    }
    return nullptr;
}

// Lists the page's widgets anew on each call. For many points on one page, fetch the list once and
// use the other overload.
VYPDF_ANNOTDICT widgetAt(FPDF_DOCUMENT p_document, int p_pageIndex, const QPointF &p_point)
{
    return widgetAt(widgetsOfPage(p_document, p_pageIndex), p_point);
}

// This getter and those below differ just in the engine call they wrap; readText() handles the
// null widget and the decoding.
QString partialName(VYPDF_ANNOTDICT p_widget)
{
    return readText(p_widget, [&](void *b, unsigned long n) { return VyPDFField_GetPartialName(p_widget, b, n); });
}

// The engine knows this text as the tooltip, in the getter and in setAlternateName() alike.
QString alternateName(VYPDF_ANNOTDICT p_widget)
{
    return readText(p_widget, [&](void *b, unsigned long n) { return VyPDFField_GetTooltip(p_widget, b, n); });
}

QString mappingName(VYPDF_ANNOTDICT p_widget)
{
    return readText(p_widget, [&](void *b, unsigned long n) { return VyPDFField_GetMappingName(p_widget, b, n); });
}

QString value(VYPDF_ANNOTDICT p_widget)
{
    return readText(p_widget, [&](void *b, unsigned long n) { return VyPDFField_GetValue(p_widget, b, n); });
}

QString defaultValue(VYPDF_ANNOTDICT p_widget)
{
    return readText(p_widget, [&](void *b, unsigned long n) { return VyPDFField_GetDefaultValue(p_widget, b, n); });
}

// p_kind goes to the engine unchecked; setCaption() takes it the same way.
QString caption(VYPDF_ANNOTDICT p_widget, int p_kind)
{
    return readText(p_widget, [&](void *b, unsigned long n) { return VyPDFField_GetCaption(p_widget, p_kind, b, n); });
}

// p_fromOpt picks one of two places the value can come from. To read back what setExportValue()
// wrote, pass the same choice there as p_inOpt. A null document gives empty text even for the
// on-state name, which does not use it.
QString exportValue(FPDF_DOCUMENT p_document, VYPDF_ANNOTDICT p_widget, bool p_fromOpt)
{
    if (!p_document)
        return QString();
    return readText(p_widget, [&](void *b, unsigned long n) {
        return p_fromOpt ? VyPDFField_GetExportValue(p_document, p_widget, b, n)
                         : VyPDFField_GetOnStateName(p_widget, b, n);
    });
}

bool setPartialName(FPDF_DOCUMENT p_document, VYPDF_ANNOTDICT p_widget, const QString &p_text)
{
    return writeText(p_widget, p_text,
                     [&](const void *t, unsigned long n) { return VyPDFField_Rename(p_document, p_widget, t, n); });
}

bool setAlternateName(FPDF_DOCUMENT p_document, VYPDF_ANNOTDICT p_widget, const QString &p_text)
{
    return writeText(p_widget, p_text,
                     [&](const void *t, unsigned long n) { return VyPDFField_SetTooltip(p_document, p_widget, t, n); });
}

bool setMappingName(FPDF_DOCUMENT p_document, VYPDF_ANNOTDICT p_widget, const QString &p_text)
{
    return writeText(p_widget, p_text, [&](const void *t, unsigned long n) {
        return VyPDFField_SetMappingName(p_document, p_widget, t, n);
    });
}

// Empty text is not refused here: it reaches the engine with a length of 0.
bool setValue(VYPDF_ANNOTDICT p_widget, const QString &p_text)
{
    return writeText(p_widget, p_text,
                     [&](const void *t, unsigned long n) { return VyPDFField_SetValue(p_widget, t, n); });
}

bool setDefaultValue(VYPDF_ANNOTDICT p_widget, const QString &p_text)
{
    return writeText(p_widget, p_text,
                     [&](const void *t, unsigned long n) { return VyPDFField_SetDefaultValue(p_widget, t, n); });
}

bool setCaption(VYPDF_ANNOTDICT p_widget, int p_kind, const QString &p_text)
{
    return writeText(p_widget, p_text,
                     [&](const void *t, unsigned long n) { return VyPDFField_SetCaption(p_widget, p_kind, t, n); });
}

bool setExportValue(FPDF_DOCUMENT p_document, VYPDF_ANNOTDICT p_widget, const QString &p_text, bool p_inOpt)
{
    // In PDF, "Off" is the state name of an unchecked button, so an on state of that name could
    // not be told apart from it. The comparison is case-sensitive, and it applies to both targets.
    if (!p_document || !p_widget || p_text.isEmpty() || p_text == QLatin1String("Off"))
        return false;
    return writeText(p_widget, p_text, [&](const void *t, unsigned long n) {
        return p_inOpt ? VyPDFField_SetExportValue(p_document, p_widget, t, n)
                       : VyPDFField_RenameOnState(p_document, p_widget, t, n);
    });
}

// Entry i describes option i of the engine. setChoiceEntries() builds on that order when it leaves
// the options alone.
QList<VyPDFChoiceEntry> choiceEntries(VYPDF_ANNOTDICT p_widget)
{
    QList<VyPDFChoiceEntry> entries;
    if (!p_widget)
        return entries;
    VyPDFEngineLocker locker;
    // Asked once for the whole list, so that the selection of every option is judged on the same
    // basis.
    const int fromValue = VyPDFField_IsSelectionFromValue(p_widget);
    const int count = VyPDFField_CountOptions(p_widget);
    for (int i = 0; i < count; ++i) {
        const QString optionValue = readText(
                p_widget, [&](void *b, unsigned long n) { return VyPDFField_GetOptionValue(p_widget, i, b, n); });
        const QString text = readText(
                p_widget, [&](void *b, unsigned long n) { return VyPDFField_GetOptionText(p_widget, i, b, n); });
        const bool selected = VyPDFField_IsOptionSelected(p_widget, i, fromValue) != 0;
        const bool isDefault = VyPDFField_IsOptionDefault(p_widget, i) != 0;
        entries.append(VyPDFChoiceEntry(isDefault, selected, text, optionValue));
    }
    return entries;
}

// The three switches are independent. Without p_writeOptions the entries must match the engine's
// options in number and order, because positions then serve as option indices. Options are written
// first, since selection and defaults refer to the new list.
void setChoiceEntries(VYPDF_ANNOTDICT p_widget, const QList<VyPDFChoiceEntry> &p_entries, bool p_writeOptions,
                      bool p_writeSelection, bool p_writeDefaults)
{
    if (!p_widget)
        return;
    VyPDFEngineLocker locker;
    // The option index of each entry: its position, or (options written
    // here) its position among the entries the engine took; -1 for none.
    QVector<int> indices(p_entries.size());
    for (int i = 0; i < p_entries.size(); ++i)
        indices[i] = i;
    if (p_writeOptions) {
        VyPDFField_RemoveOptions(p_widget);
        // Counts the options the engine accepted. If it takes A, refuses B and takes C, the
        // indices become 0, -1 and 1, so a selected C is written as option 1 and B is left out of
        // selection and defaults.
        int written = 0;
        for (int i = 0; i < p_entries.size(); ++i) {
            const VyPDFChoiceEntry &entry = p_entries.at(i);
            const QByteArray text = utf16Bytes(entry.text);
            const QByteArray optionValue = utf16Bytes(entry.value);
            // An entry without an export value passes null with length 0 instead of a pointer to
            // empty text.
            const bool appended = VyPDFField_AppendOption(p_widget, text.constData(), unsigned(text.size()),
                                                          optionValue.isEmpty() ? nullptr : optionValue.constData(),
                                                          unsigned(optionValue.size()))
                                  != 0;
            indices[i] = appended ? written++ : -1;
        }
    }
    // The member pointer lets one helper serve both flags. It returns the option indices of the
    // flagged entries in ascending order, without those that have no option.
    const auto chosen = [&](bool VyPDFChoiceEntry::*flag) {
        QVector<int> out;
        for (int i = 0; i < p_entries.size(); ++i) {
            if (p_entries.at(i).*flag && indices.at(i) >= 0)
                out.append(indices.at(i));
        }
        std::sort(out.begin(), out.end());
        return out;
    };
    if (p_writeSelection) {
        const QVector<int> selected = chosen(&VyPDFChoiceEntry::isSelected);
        // With nothing flagged the engine still gets the call, with a count of 0.
        VyPDFField_SetSelectedOptions(p_widget, unsigned(selected.size()), selected.constData());
    }
    if (p_writeDefaults) {
        const QVector<int> defaults = chosen(&VyPDFChoiceEntry::isDefault);
        VyPDFField_SetDefaultOptions(p_widget, unsigned(defaults.size()), defaults.constData());
    }
}

// Keeps the first flagged entry and clears later ones: flags 0, 1, 1 become 0, 1, 0. Default and
// selected are handled separately, so they may stay on different entries, and a list without a
// flag stays without one.
void normalizeSingleChoice(QList<VyPDFChoiceEntry> &p_entries)
{
    const auto keepFirst = [&](bool VyPDFChoiceEntry::*flag) {
        bool seen = false;
        for (VyPDFChoiceEntry &entry : p_entries) {
            if (entry.*flag) {
                entry.*flag = !seen;
                seen = true;
            }
        }
    };
    keepFirst(&VyPDFChoiceEntry::isDefault);
    keepFirst(&VyPDFChoiceEntry::isSelected);
}

// QString's operator compares character codes, so "Zebra" comes before "apple". Entries with equal
// text keep their order.
void sortChoiceEntries(QList<VyPDFChoiceEntry> &p_entries)
{
    std::stable_sort(p_entries.begin(), p_entries.end(),
                     [](const VyPDFChoiceEntry &p_a, const VyPDFChoiceEntry &p_b) { return p_a.text < p_b.text; });
}

// Ignores both flags. This check and the next two split an entry along the same lines as the three
// write switches of setChoiceEntries().
bool sameEntryTexts(const QList<VyPDFChoiceEntry> &p_a, const QList<VyPDFChoiceEntry> &p_b)
{
    return sameEntries(p_a, p_b, [](const VyPDFChoiceEntry &p_x, const VyPDFChoiceEntry &p_y) {
        return p_x.text == p_y.text && p_x.value == p_y.value;
    });
}

// Compares flags by position without looking at the texts, so it says something useful only for
// lists whose entries correspond.
bool sameSelectedFlags(const QList<VyPDFChoiceEntry> &p_a, const QList<VyPDFChoiceEntry> &p_b)
{
    return sameEntries(p_a, p_b, [](const VyPDFChoiceEntry &p_x, const VyPDFChoiceEntry &p_y) {
        return p_x.isSelected == p_y.isSelected;
    });
}

// Works like sameSelectedFlags(), and lists of different length differ here too.
bool sameDefaultFlags(const QList<VyPDFChoiceEntry> &p_a, const QList<VyPDFChoiceEntry> &p_b)
{
    return sameEntries(p_a, p_b, [](const VyPDFChoiceEntry &p_x, const VyPDFChoiceEntry &p_y) {
        return p_x.isDefault == p_y.isDefault;
    });
}

} // namespace VyPDFAcroFormFieldHelper
