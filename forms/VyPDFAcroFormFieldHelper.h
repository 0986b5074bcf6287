#pragma once

#include <vypdf_field.h>

#include <QList>
#include <QPointF>
#include <QString>

// One widget found on a page.
struct VyPDFAcroFormWidgetEntry
{
    VYPDF_ANNOTDICT widget = nullptr;
    int pageIndex = 0;
};

// One field of the field tree: the widgets that carry one full name.
struct VyPDFAcroFormFieldNode
{
    QString fullName;
    // The part after the last point of the full name (all of it without one).
    QString partialName;
    QList<VyPDFAcroFormWidgetEntry> widgets;
    // The page of the first widget.
    qint64 pageIndex = 0;
};

// One option of a combo or list box.
struct VyPDFChoiceEntry
{
    VyPDFChoiceEntry() = default;
    VyPDFChoiceEntry(bool p_isDefault, bool p_isSelected, const QString &p_text, const QString &p_value)
        : isDefault(p_isDefault), isSelected(p_isSelected), text(p_text), value(p_value)
    { }
    bool isDefault = false;
    bool isSelected = false;
    QString text; // display text
    QString value; // export value; empty for a plain option
};

// Reading and changing form fields through the engine's field functions,
// each under the engine lock. A field is named by any of its widgets.
namespace VyPDFAcroFormFieldHelper {

// Caption kinds of buttons.
enum CaptionKind { NormalCaption = 0, RolloverCaption = 1, DownCaption = 2 };

// ---- Listing and finding --------------------------------------------------------
// Every widget of the pages 0 .. pageCount - 1, in page order and within a
// page in annotation order.
void listWidgets(FPDF_DOCUMENT p_document, int p_pageCount, QList<VyPDFAcroFormWidgetEntry> &p_widgets);
// The fields by full name, sorted by the page of their first widget
// (stably); widgets without a name are left out. The caller owns the nodes
// (the list is emptied first, its old nodes are not deleted).
void collectFieldTree(FPDF_DOCUMENT p_document, int p_pageCount, QList<VyPDFAcroFormFieldNode *> &p_nodes);
// The first widget of the page whose rectangle holds the point (PDF user
// space, edges included); null when none.
VYPDF_ANNOTDICT widgetAt(FPDF_DOCUMENT p_document, int p_pageIndex, const QPointF &p_point);
// The same in two steps, for a caller that keeps the page's widgets across
// many points: the widgets of the page in their order, then the first of
// them whose rectangle (read at the call) holds the point.
QVector<VYPDF_ANNOTDICT> widgetsOfPage(FPDF_DOCUMENT p_document, int p_pageIndex);
VYPDF_ANNOTDICT widgetAt(const QVector<VYPDF_ANNOTDICT> &p_widgets, const QPointF &p_point);

// ---- Texts (empty for a null widget) --------------------------------------------
QString partialName(VYPDF_ANNOTDICT p_widget);
QString alternateName(VYPDF_ANNOTDICT p_widget);
QString mappingName(VYPDF_ANNOTDICT p_widget);
QString value(VYPDF_ANNOTDICT p_widget);
QString defaultValue(VYPDF_ANNOTDICT p_widget);
QString caption(VYPDF_ANNOTDICT p_widget, int p_kind);
// The widget's entry in its group's Opt (p_fromOpt), else its on-state name.
QString exportValue(FPDF_DOCUMENT p_document, VYPDF_ANNOTDICT p_widget, bool p_fromOpt);

// Writers: the engine's answer (false for a null widget).
bool setPartialName(FPDF_DOCUMENT p_document, VYPDF_ANNOTDICT p_widget, const QString &p_text);
bool setAlternateName(FPDF_DOCUMENT p_document, VYPDF_ANNOTDICT p_widget, const QString &p_text);
bool setMappingName(FPDF_DOCUMENT p_document, VYPDF_ANNOTDICT p_widget, const QString &p_text);
bool setValue(VYPDF_ANNOTDICT p_widget, const QString &p_text);
bool setDefaultValue(VYPDF_ANNOTDICT p_widget, const QString &p_text);
bool setCaption(VYPDF_ANNOTDICT p_widget, int p_kind, const QString &p_text);
// Sets the entry in the group's Opt (p_inOpt) or renames the on-state;
// false without calling the engine for an empty text or "Off".
bool setExportValue(FPDF_DOCUMENT p_document, VYPDF_ANNOTDICT p_widget, const QString &p_text, bool p_inOpt);

// ---- Choice options ---------------------------------------------------------------
QList<VyPDFChoiceEntry> choiceEntries(VYPDF_ANNOTDICT p_widget);
// Writes the options (an entry without text is not written), the selection
// and the default selection, each when its flag is set; the indices count
// the options as written.
void setChoiceEntries(VYPDF_ANNOTDICT p_widget, const QList<VyPDFChoiceEntry> &p_entries, bool p_writeOptions,
                      bool p_writeSelection, bool p_writeDefaults);
// Only the first default and the first selected entry keep their flag.
void normalizeSingleChoice(QList<VyPDFChoiceEntry> &p_entries);
// Stable sort by display text (UTF-16 code units, case-sensitive).
void sortChoiceEntries(QList<VyPDFChoiceEntry> &p_entries);
bool sameEntryTexts(const QList<VyPDFChoiceEntry> &p_a, const QList<VyPDFChoiceEntry> &p_b);
bool sameSelectedFlags(const QList<VyPDFChoiceEntry> &p_a, const QList<VyPDFChoiceEntry> &p_b);
bool sameDefaultFlags(const QList<VyPDFChoiceEntry> &p_a, const QList<VyPDFChoiceEntry> &p_b);

} // namespace VyPDFAcroFormFieldHelper
