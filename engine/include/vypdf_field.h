// The engine's form-field authoring functions: AcroForm fields read and
// changed through the dictionaries of their widgets.
//
// Conventions:
// - A field or widget is passed as VYPDF_ANNOTDICT, the widget annotation
//   dictionary (vypdf_annot.h). A field with one widget may be one merged
//   dictionary; a check-box or radio group is a field dictionary whose
//   "Kids" are widgets without "T". Every function finds the field from the
//   widget it is given.
// - Field-level keys are written on the field holder: the nearest
//   dictionary with "T" on the way up from the widget (or from its parent,
//   where a function says so); the key is removed from the dictionaries
//   below it so nothing hides the written value.
// - "FT", "Ff", "T", "TU", "TM", "V", "DV", "Opt", "I", "Q", "DA", "MaxLen"
//   and "VYPDF_UIStyle" are inherited through "Parent" (at most 32 levels);
//   "MK", "AP", "AS", "Rect", "A", "AA", "BS" and "Border" are the widget's
//   own.
// - Unless stated otherwise a function returns 1 on success and 0 on
//   failure; a refused call writes nothing. Null handles, dictionaries
//   that fail the widget test where one is needed and documents holding an
//   XFA form are refused.
// - Texts come in as UTF-16LE with their byte length and are stored as PDF
//   text strings (PDFDocEncoding when possible, else UTF-16BE with FE FF);
//   they go out as UTF-16LE with a 2-byte terminator: the bytes needed are
//   returned and copied only into a buffer at least that long.
#ifndef VY_VYPDF_FIELD_H
#define VY_VYPDF_FIELD_H

#include "fpdf_formfill.h"
#include "vypdf_annot.h"
#include "vypdf_nav.h"

VY_EXTERN_C_BEGIN

/* Kinds of fields, from the inherited "FT" and "Ff". */
typedef enum {
    VyPDFFieldType_None = 0,
    VyPDFFieldType_PushButton = 1,
    VyPDFFieldType_CheckBox = 2,
    VyPDFFieldType_RadioButton = 3,
    VyPDFFieldType_ComboBox = 4,
    VyPDFFieldType_ListBox = 5,
    VyPDFFieldType_TextField = 6,
    VyPDFFieldType_Signature = 7
} VyPDFFieldType;

/* Check styles of the plain look: the first character of "MK" "CA". */
typedef enum {
    VyPDFCheckStyle_None = 0,
    VyPDFCheckStyle_Check = 1,
    VyPDFCheckStyle_Circle = 2,
    VyPDFCheckStyle_Cross = 3,
    VyPDFCheckStyle_Diamond = 4,
    VyPDFCheckStyle_Square = 5,
    VyPDFCheckStyle_Star = 6
} VyPDFCheckStyle;

/* ---- Model, listing and removal ------------------------------------------ */

/* 1 when "Type" is /Annot and "Subtype" is /Widget. */
int VyPDFField_IsWidget(VYPDF_ANNOTDICT dict);
/* The VyPDFFieldType of any field dictionary (no widget test). */
int VyPDFField_GetType(VYPDF_ANNOTDICT widget);
/* The widgets of all fields, depth first through "Fields" and "Kids".
   Returns the number found; fills at most capacity entries (widgets may be
   null to count only). */
int VyPDFField_GetAllWidgets(FPDF_DOCUMENT document, VYPDF_ANNOTDICT *widgets, unsigned int capacity);
/* The widget annotations of one page, in "Annots" order; same protocol. */
int VyPDFPage_GetWidgets(FPDF_DOCUMENT document, int pageIndex, VYPDF_ANNOTDICT *widgets, unsigned int capacity);
/* Removes the widget from the page at pageIndex (which must hold it) and
   from the field tree, with every ancestor left without kids; the removed
   objects are deleted for good. */
int VyPDFField_Remove(FPDF_DOCUMENT document, int pageIndex, VYPDF_ANNOTDICT widget);

/* ---- Flags --------------------------------------------------------------- */
/* Families and indices:
   common (any widget): 0 ReadOnly, 1 Required, 2 NoExport;
   text (text fields): 0 Multiline, 1 Password, 2 FileSelect,
     3 DoNotSpellCheck, 4 DoNotScroll, 5 Comb, 6 RichText;
   choice (combo and list boxes): 0 Edit, 1 Sort, 2 MultiSelect,
     3 DoNotSpellCheck, 4 CommitOnSelChange;
   multiline (buttons and text fields): 0 only.
   The getters write 1 or 0 into *value. */
int VyPDFField_GetCommonFlag(VYPDF_ANNOTDICT widget, int index, int *value);
int VyPDFField_GetTextFlag(VYPDF_ANNOTDICT widget, int index, int *value);
int VyPDFField_GetChoiceFlag(VYPDF_ANNOTDICT widget, int index, int *value);
int VyPDFField_GetMultilineFlag(VYPDF_ANNOTDICT widget, int index, int *value);
int VyPDFField_SetCommonFlag(VYPDF_ANNOTDICT widget, int index, int on);
int VyPDFField_SetTextFlag(VYPDF_ANNOTDICT widget, int index, int on);
int VyPDFField_SetChoiceFlag(VYPDF_ANNOTDICT widget, int index, int on);
int VyPDFField_SetMultilineFlag(VYPDF_ANNOTDICT widget, int index, int on);
/* Radio buttons only; written on the group field. */
int VyPDFField_GetNoToggleToOff(VYPDF_ANNOTDICT widget, int *value);
int VyPDFField_GetRadiosInUnison(VYPDF_ANNOTDICT widget, int *value);
int VyPDFField_SetNoToggleToOff(VYPDF_ANNOTDICT widget, int on);
int VyPDFField_SetRadiosInUnison(VYPDF_ANNOTDICT widget, int on);

/* ---- Geometry ------------------------------------------------------------ */
/* "Rect" as it stands (not normalised); all zeros when it does not have
   exactly four entries; 0 without "Rect". */
int VyPDFField_GetRect(VYPDF_ANNOTDICT widget, FS_RECTF *rect);
int VyPDFField_SetRect(VYPDF_ANNOTDICT widget, const FS_RECTF *rect);
/* "MK" "R" as 0, 90, 180 or 270 (a negative value reads as 0). */
int VyPDFField_GetRotation(VYPDF_ANNOTDICT widget);
/* Normalised to a multiple of 90 below 360; a negative result is refused. */
int VyPDFField_SetRotation(VYPDF_ANNOTDICT widget, int degrees);

/* ---- Names (any field dictionary) ----------------------------------------- */
/* The inherited "T"; the empty text when absent. */
unsigned long VyPDFField_GetPartialName(VYPDF_ANNOTDICT widget, void *buffer, unsigned long buflen);
/* The names from the root down, joined by points. */
unsigned long VyPDFField_GetFullName(VYPDF_ANNOTDICT widget, void *buffer, unsigned long buflen);
/* Renames the field; a name a sibling already has gets 1, 2, ... appended.
   Renaming to the current name writes nothing. */
int VyPDFField_Rename(FPDF_DOCUMENT document, VYPDF_ANNOTDICT widget, const void *name, unsigned long byteLength);
/* "TU": has, get (0 when absent), set, remove (also when absent). */
int VyPDFField_HasTooltip(VYPDF_ANNOTDICT widget);
unsigned long VyPDFField_GetTooltip(VYPDF_ANNOTDICT widget, void *buffer, unsigned long buflen);
int VyPDFField_SetTooltip(FPDF_DOCUMENT document, VYPDF_ANNOTDICT widget, const void *text, unsigned long byteLength);
int VyPDFField_RemoveTooltip(FPDF_DOCUMENT document, VYPDF_ANNOTDICT widget);
/* "TM": the same. */
int VyPDFField_HasMappingName(VYPDF_ANNOTDICT widget);
unsigned long VyPDFField_GetMappingName(VYPDF_ANNOTDICT widget, void *buffer, unsigned long buflen);
int VyPDFField_SetMappingName(FPDF_DOCUMENT document, VYPDF_ANNOTDICT widget, const void *text,
                              unsigned long byteLength);
int VyPDFField_RemoveMappingName(FPDF_DOCUMENT document, VYPDF_ANNOTDICT widget);

/* ---- Look ------------------------------------------------------------------ */
/* The inherited "VYPDF_UIStyle": 1 the engine's styled look, 0 the plain
   look; -1 when absent or not an integer. */
int VyPDFField_GetUIStyle(VYPDF_ANNOTDICT widget);
/* Styles 0 and 1 (the current style is accepted unchanged). Style 0 on a
   check box or radio removes the widget's captions. */
int VyPDFField_SetUIStyle(VYPDF_ANNOTDICT widget, int style);
/* Captions of buttons in the widget's "MK": kind 0 "CA", 1 "RC", 2 "AC". */
int VyPDFField_HasCaption(VYPDF_ANNOTDICT widget, int kind);
unsigned long VyPDFField_GetCaption(VYPDF_ANNOTDICT widget, int kind, void *buffer, unsigned long buflen);
int VyPDFField_SetCaption(VYPDF_ANNOTDICT widget, int kind, const void *text, unsigned long byteLength);
int VyPDFField_RemoveCaption(VYPDF_ANNOTDICT widget, int kind);
/* VyPDFCheckStyle of the plain look; -1 unless the UI style is 0. */
int VyPDFField_GetCheckStyle(VYPDF_ANNOTDICT widget);
/* 1 when handled, -1 when the UI style is not 0, 0 for style -1 or a null
   widget. */
int VyPDFField_SetCheckStyle(VYPDF_ANNOTDICT widget, int style);

/* ---- Text fields ----------------------------------------------------------- */
int VyPDFField_GetMaxLen(VYPDF_ANNOTDICT widget, int *value);
/* Writes max(value, 0). */
int VyPDFField_SetMaxLen(VYPDF_ANNOTDICT widget, int value);
/* The inherited "V" and "DV" as text (a string, a name or a stream's
   data); the empty text when absent. */
unsigned long VyPDFField_GetValue(VYPDF_ANNOTDICT widget, void *buffer, unsigned long buflen);
unsigned long VyPDFField_GetDefaultValue(VYPDF_ANNOTDICT widget, void *buffer, unsigned long buflen);
/* A stream or string value keeps its object and takes the new text. */
int VyPDFField_SetValue(VYPDF_ANNOTDICT widget, const void *text, unsigned long byteLength);
int VyPDFField_SetDefaultValue(VYPDF_ANNOTDICT widget, const void *text, unsigned long byteLength);

/* ---- Quadding (kinds 1 to 6): 0 left, 1 centred, 2 right -------------------- */
int VyPDFField_GetQuadding(VYPDF_ANNOTDICT widget);
/* Values other than 0, 1 and 2 are written as 0. */
int VyPDFField_SetQuadding(VYPDF_ANNOTDICT widget, int value);

/* ---- Check-box and radio-button groups -------------------------------------- */
/* Splits every check box or radio whose widget is its own field into a
   group field and one kid. */
void VyPDFField_NormalizeCheckFields(FPDF_DOCUMENT document);
/* The first key other than Off of "AP" "N" (ascending bytes); 0 when none. */
unsigned long VyPDFField_GetOnStateName(VYPDF_ANNOTDICT widget, void *buffer, unsigned long buflen);
/* The group's "Opt" entry at the widget's position; 0 when empty. */
unsigned long VyPDFField_GetExportValue(FPDF_DOCUMENT document, VYPDF_ANNOTDICT widget, void *buffer,
                                        unsigned long buflen);
/* 1 for a kid whose group keeps its export values in "Opt". */
int VyPDFField_HasOptExportValues(VYPDF_ANNOTDICT widget);
/* Renames the on-state in N, R and D; AS, V and DV follow. Refused for
   groups with "Opt", the empty name and Off. */
int VyPDFField_RenameOnState(FPDF_DOCUMENT document, VYPDF_ANNOTDICT widget, const void *name,
                             unsigned long byteLength);
/* Sets the widget's entry of the group's "Opt". */
int VyPDFField_SetExportValue(FPDF_DOCUMENT document, VYPDF_ANNOTDICT widget, const void *value,
                              unsigned long byteLength);
/* use 1: on-states become positions "0", "1", ... with the export values in
   "Opt"; use 0: on-states become the export values and "Opt" goes. */
int VyPDFField_SetUseExportValues(FPDF_DOCUMENT document, VYPDF_ANNOTDICT widget, int use);
/* Moves the kid into a new group of its own ("RadioButtonGroup", 1, ...)
   placed after the old group. A group's only kid changes nothing. */
int VyPDFField_SplitFromGroup(FPDF_DOCUMENT document, VYPDF_ANNOTDICT widget);
/* Moves the only kid of its group into other's group; the emptied group
   is deleted. Refused for a group with several kids. */
int VyPDFField_MoveToGroup(FPDF_DOCUMENT document, VYPDF_ANNOTDICT widget, VYPDF_ANNOTDICT other);
int VyPDFField_GetKidCount(VYPDF_ANNOTDICT widget, int *count);
VYPDF_ANNOTDICT VyPDFField_GetKid(VYPDF_ANNOTDICT widget, int index);
int VyPDFField_GetKidPosition(FPDF_DOCUMENT document, VYPDF_ANNOTDICT widget, int *position);
/* The kid whose on-state is the group's "V" ("DV"); null for Off. */
VYPDF_ANNOTDICT VyPDFField_GetSelectedWidget(VYPDF_ANNOTDICT widget);
VYPDF_ANNOTDICT VyPDFField_GetDefaultWidget(VYPDF_ANNOTDICT widget);
/* other null: none (Off). */
int VyPDFField_SetSelectedWidget(FPDF_DOCUMENT document, VYPDF_ANNOTDICT widget, VYPDF_ANNOTDICT other);
int VyPDFField_SetDefaultWidget(FPDF_DOCUMENT document, VYPDF_ANNOTDICT widget, VYPDF_ANNOTDICT other);

/* ---- Field actions (the widget's own "A" and "AA") --------------------------- */
/* Triggers are the additional-action numbers of vypdf_nav.h (0 to 20). */
FPDF_ACTION VyPDFField_GetAction(VYPDF_ANNOTDICT widget);
FPDF_ACTION VyPDFField_GetAAction(VYPDF_ANNOTDICT widget, int trigger);
/* "A" becomes a new empty action (an existing one is replaced). */
int VyPDFField_CreateAction(VYPDF_ANNOTDICT widget);
int VyPDFField_CreateAAction(VYPDF_ANNOTDICT widget, int trigger);
/* Succeed also when there is nothing to remove; an emptied "AA" goes. */
int VyPDFField_RemoveAction(VYPDF_ANNOTDICT widget);
int VyPDFField_RemoveAAction(VYPDF_ANNOTDICT widget, int trigger);
/* Move the action under its backup key ("VY_PDF_BKP_A", or "VY_PDF_BKP_"
   and the trigger's key inside "AA"). */
int VyPDFField_DisableAction(VYPDF_ANNOTDICT widget);
int VyPDFField_DisableAAction(VYPDF_ANNOTDICT widget, int trigger);
int VyPDFField_RemoveActionBackup(VYPDF_ANNOTDICT widget);
int VyPDFField_RemoveAActionBackup(VYPDF_ANNOTDICT widget, int trigger);

/* ---- Choice fields (combo and list boxes) ------------------------------------ */
int VyPDFField_CountOptions(VYPDF_ANNOTDICT widget);
/* Display text and export value of an option; the empty text for an index
   out of range, 0 for a negative one. */
unsigned long VyPDFField_GetOptionText(VYPDF_ANNOTDICT widget, int index, void *buffer, unsigned long buflen);
unsigned long VyPDFField_GetOptionValue(VYPDF_ANNOTDICT widget, int index, void *buffer, unsigned long buflen);
/* 1 when the selection must be read from "V" rather than from "I". */
int VyPDFField_IsSelectionFromValue(VYPDF_ANNOTDICT widget);
int VyPDFField_IsOptionSelected(VYPDF_ANNOTDICT widget, int index, int fromValue);
int VyPDFField_IsOptionDefault(VYPDF_ANNOTDICT widget, int index);
/* Writes "V" (and "I" for the selection) from option indices; no index
   removes them. */
int VyPDFField_SetSelectedOptions(VYPDF_ANNOTDICT widget, unsigned int count, const int *indices);
int VyPDFField_SetDefaultOptions(VYPDF_ANNOTDICT widget, unsigned int count, const int *indices);
int VyPDFField_RemoveOptions(VYPDF_ANNOTDICT widget);
/* Appends [export value, text], or the text alone without export value. */
int VyPDFField_AppendOption(VYPDF_ANNOTDICT widget, const void *text, unsigned long textByteLength,
                            const void *exportValue, unsigned long exportByteLength);

/* ---- Default appearance and font size ------------------------------------------ */
/* The size of the field's DA; 0 for automatic size and on failure. */
float VyPDFField_GetFontSize(FPDF_DOCUMENT document, VYPDF_ANNOTDICT widget);
/* Rewrites the DA with the size (a size not above 0 is automatic), keeping
   its font and colour. */
int VyPDFField_SetFontSize(FPDF_DOCUMENT document, VYPDF_ANNOTDICT widget, float size);

/* ---- Appearances --------------------------------------------------------------- */
/* Resets the AcroForm's default appearance and private resources, then
   rebuilds the widget's border and (styled look) appearance streams when
   force is set or the engine built them before. */
int VyPDFField_BuildAppearance(FPDF_DOCUMENT document, VYPDF_ANNOTDICT widget, int force);
/* Plain-look fields: the form environment rebuilds the appearance of every
   widget of the widget's field. Styled fields: 1, nothing done. */
int VyPDFField_RefreshAppearance(FPDF_FORMHANDLE form, VYPDF_ANNOTDICT widget);
/* The form environment writes the widget's appearance afresh from its
   current value, whatever its look (backgrounds and borders with the
   widget's radii; check boxes and radios in a square at the left; only "N"
   for text, combo and list boxes). 0 for widgets of other documents and of
   no field kind. */
int VyPDFForm_ResetWidgetAppearance(FPDF_FORMHANDLE form, VYPDF_ANNOTDICT widget);
/* 1 when the widget carries the engine's generated-appearance mark. */
int VyPDFField_HasGeneratedAP(FPDF_DOCUMENT document, VYPDF_ANNOTDICT widget);

/* ---- Creation ------------------------------------------------------------------- */
/* A new field of kind 1 to 6 with one widget on the page, its unique
   default name, the engine's resources, border and styled appearance;
   the AcroForm is made when missing. Null on failure (always for XFA). */
VYPDF_ANNOTDICT VyPDFField_Create(FPDF_DOCUMENT document, int pageIndex, int kind);

VY_EXTERN_C_END

#endif
