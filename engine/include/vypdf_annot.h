// The engine's annotation dictionary functions: annotations addressed by
// their dictionary (VYPDF_ANNOTDICT) and pages by document and index, so
// that the program can keep an annotation without a loaded page.
//
// Conventions:
// - A handle stays valid while its document is open; once its annotation
//   is removed every function refuses it.
// - Text setters take UTF-16LE text and its length in bytes (an odd last
//   byte is ignored); text is stored as PDFDocEncoding when possible,
//   otherwise as UTF-16BE with FE FF. Text getters return the byte length
//   of the UTF-16LE text with its 2-byte terminator and copy only into a
//   buffer at least that long; 0 means refused.
// - Rect and BBox arrays are read and written as [left bottom right top] of
//   an FS_RECTF and are not normalised.
// - Appearance content (SetAP, SetAPContent) must be PDFDocEncoding text:
//   content stream bytes, never UTF-16.
// - Subtype sets: supported 1, 3-15, 17, 18; creatable 1-13, 15, 16, 20;
//   text markup 9-12; attachment points 2, 9-12; markup or popup 1-18
//   except 2.
#ifndef VY_VYPDF_ANNOT_H
#define VY_VYPDF_ANNOT_H

#include "fpdf_annot.h"
#include "fpdf_pageobj.h" /* FPDF_OBJECT_* */

VY_EXTERN_C_BEGIN

/* An annotation or widget dictionary; the document owns it. */
typedef struct vypdf_annotdict_t__ *VYPDF_ANNOTDICT;

typedef enum { VyPDFBorderStyle_Solid = 0, VyPDFBorderStyle_Dashed = 1 } VyPDFBorderStyle;

/* Line endings and their names in LE. */
typedef enum {
    VyPDFLineEnding_None = 0,
    VyPDFLineEnding_Square = 1,
    VyPDFLineEnding_Circle = 2,
    VyPDFLineEnding_Diamond = 3,
    VyPDFLineEnding_OpenArrow = 4,
    VyPDFLineEnding_ClosedArrow = 5,
    VyPDFLineEnding_ROpenArrow = 6,
    VyPDFLineEnding_RClosedArrow = 7,
    VyPDFLineEnding_Butt = 8,
    VyPDFLineEnding_Slash = 9
} VyPDFLineEnding;

typedef enum { VyPDFStateModel_Other = -1, VyPDFStateModel_Marked = 0, VyPDFStateModel_Review = 1 } VyPDFStateModel;

/* Review states: StateModel "Marked" with State "Unmarked"/"Marked" (0, 1);
   StateModel "Review" with "None" ... "Future" (2-8) or any other State
   (9, read only). */
typedef enum {
    VyPDFAnnotState_Invalid = -1,
    VyPDFAnnotState_Unmarked = 0,
    VyPDFAnnotState_Marked = 1,
    VyPDFAnnotState_None = 2,
    VyPDFAnnotState_Accepted = 3,
    VyPDFAnnotState_Rejected = 4,
    VyPDFAnnotState_Completed = 5,
    VyPDFAnnotState_Cancelled = 6,
    VyPDFAnnotState_Deferred = 7,
    VyPDFAnnotState_Future = 8,
    VyPDFAnnotState_Custom = 9
} VyPDFAnnotState;

/* ---- Subtypes, creation, finding, removal ------------------------------- */
FPDF_BOOL VyPDFAnnot_IsTextMarkupSubtype(FPDF_ANNOTATION_SUBTYPE subtype);
/* A new indirect annotation of a creatable subtype, referenced from the
   end of the page's Annots (made when missing); the page need not be
   loaded. */
VYPDF_ANNOTDICT VyPDFPage_CreateAnnotDict(FPDF_DOCUMENT document, int page_index, FPDF_ANNOTATION_SUBTYPE subtype);
FPDF_ANNOTATION_SUBTYPE VyPDFAnnotDict_GetSubtype(VYPDF_ANNOTDICT dict);
/* The dictionary as a link handle when it is a Link, else null. */
FPDF_LINK VyPDFAnnotDict_AsLink(VYPDF_ANNOTDICT dict);
/* Number of Annots entries (0 when anything is missing). */
int VyPDFPage_GetAnnotDictCount(FPDF_DOCUMENT document, int page_index);
VYPDF_ANNOTDICT VyPDFPage_GetAnnotDict(FPDF_DOCUMENT document, int page_index, int index);
/* Position of the first Annots entry that is dict, or -1. */
int VyPDFPage_GetAnnotDictIndex(FPDF_DOCUMENT document, int page_index, VYPDF_ANNOTDICT dict);
/* Removal as FPDFPage_RemoveAnnot: the annotation's own object only (its
   pop-up, replies and appearance streams stay). */
FPDF_BOOL VyPDFPage_RemoveAnnotDictAt(FPDF_DOCUMENT document, int page_index, int index);
FPDF_BOOL VyPDFPage_RemoveAnnotDict(FPDF_DOCUMENT document, int page_index, VYPDF_ANNOTDICT dict);
/* Removes the context's annotation from the page; the caller still closes
   the context. */
FPDF_BOOL VyPDFPage_RemoveAnnotation(FPDF_PAGE page, FPDF_ANNOTATION annot);

/* ---- Text entries ----------------------------------------------------------- */
/* The key's value as text (a string, or a name); an absent key gives the
   empty text (result 2). */
unsigned long VyPDFAnnotDict_GetText(VYPDF_ANNOTDICT dict, FPDF_BYTESTRING key, void *buffer, unsigned long buflen);
unsigned long VyPDFAnnotDict_GetContents(VYPDF_ANNOTDICT dict, void *buffer, unsigned long buflen);
unsigned long VyPDFAnnotDict_GetModDate(VYPDF_ANNOTDICT dict, void *buffer, unsigned long buflen);
/* T, Subj and RC: markup or popup subtypes only. */
unsigned long VyPDFAnnotDict_GetAuthor(VYPDF_ANNOTDICT dict, void *buffer, unsigned long buflen);
unsigned long VyPDFAnnotDict_GetSubject(VYPDF_ANNOTDICT dict, void *buffer, unsigned long buflen);
/* CreationDate: supported subtypes only. */
unsigned long VyPDFAnnotDict_GetCreationDate(VYPDF_ANNOTDICT dict, void *buffer, unsigned long buflen);
/* RC as a string, or a stream's decoded data read as text. */
unsigned long VyPDFAnnotDict_GetRichText(VYPDF_ANNOTDICT dict, void *buffer, unsigned long buflen);
FPDF_BOOL VyPDFAnnotDict_HasRichText(VYPDF_ANNOTDICT dict);

FPDF_BOOL VyPDFAnnotDict_SetContents(VYPDF_ANNOTDICT dict, const void *text, unsigned long byte_length);
FPDF_BOOL VyPDFAnnotDict_SetNM(VYPDF_ANNOTDICT dict, const void *text, unsigned long byte_length);
FPDF_BOOL VyPDFAnnotDict_SetModDate(VYPDF_ANNOTDICT dict, const void *text, unsigned long byte_length);
FPDF_BOOL VyPDFAnnotDict_SetAuthor(VYPDF_ANNOTDICT dict, const void *text, unsigned long byte_length);
FPDF_BOOL VyPDFAnnotDict_SetSubject(VYPDF_ANNOTDICT dict, const void *text, unsigned long byte_length);
FPDF_BOOL VyPDFAnnotDict_SetCreationDate(VYPDF_ANNOTDICT dict, const void *text, unsigned long byte_length);
FPDF_BOOL VyPDFAnnotDict_SetRichText(VYPDF_ANNOTDICT dict, const void *text, unsigned long byte_length);
FPDF_BOOL VyPDFAnnot_SetNM(FPDF_ANNOTATION annot, const void *text, unsigned long byte_length);
FPDF_BOOL VyPDFAnnot_SetModDate(FPDF_ANNOTATION annot, const void *text, unsigned long byte_length);
FPDF_BOOL VyPDFAnnot_SetAuthor(FPDF_ANNOTATION annot, const void *text, unsigned long byte_length);
FPDF_BOOL VyPDFAnnot_SetSubject(FPDF_ANNOTATION annot, const void *text, unsigned long byte_length);
FPDF_BOOL VyPDFAnnot_SetCreationDate(FPDF_ANNOTATION annot, const void *text, unsigned long byte_length);

/* ---- Flags and the note icon -------------------------------------------------- */
FPDF_BOOL VyPDFAnnotDict_SetFlags(VYPDF_ANNOTDICT dict, int flags);
/* The annotation flags (F); 0 when there are none. */
int VyPDFAnnotDict_GetFlags(VYPDF_ANNOTDICT dict);
/* Text annotations: Name as 8-bit text with a NUL (1 when absent). */
unsigned long VyPDFAnnotDict_GetIconName(VYPDF_ANNOTDICT dict, void *buffer, unsigned long buflen);
FPDF_BOOL VyPDFAnnotDict_SetIconName(VYPDF_ANNOTDICT dict, FPDF_BYTESTRING name);

/* ---- Colours and opacity (components 0..255; type 0 C, 1 IC) --------------- */
/* Refused once the annotation has a normal appearance stream. */
FPDF_BOOL VyPDFAnnotDict_SetColor(VYPDF_ANNOTDICT dict, int type, unsigned int R, unsigned int G, unsigned int B,
                                  unsigned int A);
FPDF_BOOL VyPDFAnnotDict_SetColorAlways(VYPDF_ANNOTDICT dict, int type, unsigned int R, unsigned int G, unsigned int B,
                                        unsigned int A);
FPDF_BOOL VyPDFAnnotDict_RemoveInteriorColor(VYPDF_ANNOTDICT dict);
FPDF_BOOL VyPDFAnnotDict_GetColor(VYPDF_ANNOTDICT dict, int type, unsigned int *R, unsigned int *G, unsigned int *B,
                                  unsigned int *A);
FPDF_BOOL VyPDFAnnotDict_SetOpacity(VYPDF_ANNOTDICT dict, unsigned int A);
FPDF_BOOL VyPDFAnnotDict_GetOpacity(VYPDF_ANNOTDICT dict, unsigned int *A);

/* ---- Rect and QuadPoints ---------------------------------------------------------- */
FPDF_BOOL VyPDFAnnotDict_GetRect(VYPDF_ANNOTDICT dict, FS_RECTF *rect);
FPDF_BOOL VyPDFAnnotDict_SetRect(VYPDF_ANNOTDICT dict, const FS_RECTF *rect);
FPDF_BOOL VyPDFAnnotDict_ClearRect(VYPDF_ANNOTDICT dict);
FPDF_BOOL VyPDFAnnot_ClearRect(FPDF_ANNOTATION annot);
FPDF_BOOL VyPDFAnnotDict_SetQuadPoints(VYPDF_ANNOTDICT dict, int count, const FS_QUADPOINTSF *quads);
int VyPDFAnnotDict_CountQuadPoints(VYPDF_ANNOTDICT dict);
FPDF_BOOL VyPDFAnnotDict_GetQuadPoints(VYPDF_ANNOTDICT dict, int index, FS_QUADPOINTSF *quad);

/* ---- Border ---------------------------------------------------------------------- */
float VyPDFAnnotDict_GetBorderWidth(VYPDF_ANNOTDICT dict);
FPDF_BOOL VyPDFAnnotDict_SetBorderWidth(VYPDF_ANNOTDICT dict, float width);
/* Border = [horizontal_radius vertical_radius border_width] (a BS entry, when
   there is one, still decides); negative or NaN values refuse. */
FPDF_BOOL VyPDFAnnotDict_SetBorder(VYPDF_ANNOTDICT dict, float horizontal_radius, float vertical_radius,
                                   float border_width);
int VyPDFAnnotDict_GetBorderStyle(VYPDF_ANNOTDICT dict);
int VyPDFAnnotDict_CountBorderDashes(VYPDF_ANNOTDICT dict);
/* dashes must hold VyPDFAnnotDict_CountBorderDashes floats. */
FPDF_BOOL VyPDFAnnotDict_GetBorderDashes(VYPDF_ANNOTDICT dict, float *dashes);
FPDF_BOOL VyPDFAnnotDict_SetBorderStyle(VYPDF_ANNOTDICT dict, int style, int count, const float *dashes);

/* ---- Keys ------------------------------------------------------------------------- */
FPDF_BOOL VyPDFAnnotDict_HasKey(VYPDF_ANNOTDICT dict, FPDF_BYTESTRING key);
/* FPDF_OBJECT_* type of the stored value (references not followed). */
int VyPDFAnnotDict_GetValueType(VYPDF_ANNOTDICT dict, FPDF_BYTESTRING key);
FPDF_BOOL VyPDFAnnotDict_IsTextEqual(VYPDF_ANNOTDICT dict, FPDF_BYTESTRING key, FPDF_WIDESTRING text);
FPDF_BOOL VyPDFAnnotDict_GetBoolean(VYPDF_ANNOTDICT dict, FPDF_BYTESTRING key, int *value);
FPDF_BOOL VyPDFAnnotDict_SetBoolean(VYPDF_ANNOTDICT dict, FPDF_BYTESTRING key, int value);
/* The dictionary under key when its Type is Annot, else null. */
VYPDF_ANNOTDICT VyPDFAnnotDict_GetLinkedAnnot(VYPDF_ANNOTDICT dict, FPDF_BYTESTRING key);
FPDF_BOOL VyPDFAnnotDict_HasLinkedAnnot(VYPDF_ANNOTDICT dict, FPDF_BYTESTRING key);

/* ---- Ink ---------------------------------------------------------------------------- */
int VyPDFAnnotDict_AddInkStroke(VYPDF_ANNOTDICT dict, const FS_POINTF *points, size_t count);
FPDF_BOOL VyPDFAnnotDict_ClearInkList(VYPDF_ANNOTDICT dict);
FPDF_BOOL VyPDFAnnotDict_AppendInkStrokePoints(VYPDF_ANNOTDICT dict, int stroke, const FS_POINTF *points, size_t count);
/* Appends points to the last stroke and brings the engine-generated appearance, Rect and BBox up to date by drawing
   only the new segments (the result equals a full regeneration); an appearance the engine cannot continue is
   regenerated whole, one from elsewhere is left alone. */
FPDF_BOOL VyPDFAnnotDict_ContinueInkStroke(VYPDF_ANNOTDICT dict, const FS_POINTF *points, size_t count);
int VyPDFAnnotDict_CountInkStrokes(VYPDF_ANNOTDICT dict);
size_t VyPDFAnnotDict_GetInkStrokePointCount(VYPDF_ANNOTDICT dict, int stroke);
FPDF_BOOL VyPDFAnnotDict_GetInkStroke(VYPDF_ANNOTDICT dict, int stroke, FS_POINTF *points);
FPDF_BOOL VyPDFAnnotDict_SetInkStrokeArray(VYPDF_ANNOTDICT dict, int stroke, const FS_POINTF *points);
/* Rect from the points, widened by half the border width. */
FPDF_BOOL VyPDFAnnotDict_UpdateInkRect(VYPDF_ANNOTDICT dict);

/* ---- Lines, polygons and their endings (codes 0-9, others refused) ----------- */
FPDF_BOOL VyPDFAnnotDict_GetLine(VYPDF_ANNOTDICT dict, FS_POINTF *start, FS_POINTF *end);
FPDF_BOOL VyPDFAnnotDict_SetLine(VYPDF_ANNOTDICT dict, const FS_POINTF *start, const FS_POINTF *end);
FPDF_BOOL VyPDFAnnotDict_SetLineEndings(VYPDF_ANNOTDICT dict, int start, int end);
FPDF_BOOL VyPDFAnnotDict_GetLineEndings(VYPDF_ANNOTDICT dict, int *start, int *end);
/* Regenerates the appearance and sets Rect from what it draws. */
FPDF_BOOL VyPDFAnnotDict_UpdateLineAppearance(FPDF_DOCUMENT document, VYPDF_ANNOTDICT dict);
FPDF_BOOL VyPDFAnnotDict_AddVertex(VYPDF_ANNOTDICT dict, const FS_POINTF *point);
FPDF_BOOL VyPDFAnnotDict_SetVertex(VYPDF_ANNOTDICT dict, int index, const FS_POINTF *point);
size_t VyPDFAnnotDict_CountVertices(VYPDF_ANNOTDICT dict);
FPDF_BOOL VyPDFAnnotDict_GetVertices(VYPDF_ANNOTDICT dict, FS_POINTF *points);
FPDF_BOOL VyPDFAnnotDict_SetVerticesArray(VYPDF_ANNOTDICT dict, const FS_POINTF *points);
FPDF_BOOL VyPDFAnnotDict_SetPolyLineEndings(VYPDF_ANNOTDICT dict, int start, int end);
FPDF_BOOL VyPDFAnnotDict_GetPolyLineEndings(VYPDF_ANNOTDICT dict, int *start, int *end);
FPDF_BOOL VyPDFAnnotDict_UpdatePolyAppearance(FPDF_DOCUMENT document, VYPDF_ANNOTDICT dict);

/* ---- Replies, groups, pop-ups, review states ------------------------------------ */
/* A link (IRT, Popup, Parent) counts only as an indirect reference to a
   dictionary of Type Annot. */
FPDF_BOOL VyPDFAnnotDict_IsReply(VYPDF_ANNOTDICT dict);
VYPDF_ANNOTDICT VyPDFAnnotDict_GetInReplyTo(VYPDF_ANNOTDICT dict);
FPDF_BOOL VyPDFAnnotDict_SetInReplyTo(FPDF_DOCUMENT document, VYPDF_ANNOTDICT dict, VYPDF_ANNOTDICT target);
FPDF_BOOL VyPDFAnnotDict_IsGroupMember(VYPDF_ANNOTDICT dict);
VYPDF_ANNOTDICT VyPDFAnnotDict_GetGroupHead(VYPDF_ANNOTDICT dict);
FPDF_BOOL VyPDFAnnotDict_HasPopup(VYPDF_ANNOTDICT dict);
VYPDF_ANNOTDICT VyPDFAnnotDict_GetPopup(VYPDF_ANNOTDICT dict);
FPDF_BOOL VyPDFAnnotDict_SetPopup(FPDF_DOCUMENT document, VYPDF_ANNOTDICT dict, VYPDF_ANNOTDICT popup);
FPDF_BOOL VyPDFAnnotDict_HasParent(VYPDF_ANNOTDICT dict);
VYPDF_ANNOTDICT VyPDFAnnotDict_GetParent(VYPDF_ANNOTDICT dict);
FPDF_BOOL VyPDFAnnotDict_SetParent(FPDF_DOCUMENT document, VYPDF_ANNOTDICT popup, VYPDF_ANNOTDICT parent);
int VyPDFAnnotDict_GetOpen(VYPDF_ANNOTDICT dict);
FPDF_BOOL VyPDFAnnotDict_SetOpen(VYPDF_ANNOTDICT dict, int open);
FPDF_BOOL VyPDFAnnotDict_IsReviewState(VYPDF_ANNOTDICT dict);
VYPDF_ANNOTDICT VyPDFAnnotDict_GetStateTarget(VYPDF_ANNOTDICT dict);
int VyPDFAnnotDict_GetStateModel(VYPDF_ANNOTDICT dict);
int VyPDFAnnotDict_GetState(VYPDF_ANNOTDICT dict);
unsigned long VyPDFAnnotDict_GetStateText(VYPDF_ANNOTDICT dict, void *buffer, unsigned long buflen);
/* States 0-8 on Text annotations. */
FPDF_BOOL VyPDFAnnotDict_SetState(VYPDF_ANNOTDICT dict, int state);
FPDF_BOOL VyPDFAnnotDict_SetStateTarget(FPDF_DOCUMENT document, VYPDF_ANNOTDICT dict, VYPDF_ANNOTDICT target);

/* ---- Appearance streams ------------------------------------------------------------ */
/* With content: a new stream for the mode (BBox Rect, an opacity graphics
   state when CA is below 1). With null: mode 0 removes AP, modes 1 and 2
   their key. */
FPDF_BOOL VyPDFAnnotDict_SetAP(FPDF_DOCUMENT document, VYPDF_ANNOTDICT dict, FPDF_ANNOT_APPEARANCEMODE mode,
                               FPDF_WIDESTRING content);
/* Replaces the data of the existing stream of the mode. */
FPDF_BOOL VyPDFAnnotDict_SetAPContent(VYPDF_ANNOTDICT dict, FPDF_ANNOT_APPEARANCEMODE mode, FPDF_WIDESTRING content);
unsigned long VyPDFAnnotDict_GetAP(VYPDF_ANNOTDICT dict, FPDF_ANNOT_APPEARANCEMODE mode, void *buffer,
                                   unsigned long buflen);
FPDF_BOOL VyPDFAnnotDict_RemoveAP(VYPDF_ANNOTDICT dict);
FPDF_BOOL VyPDFAnnotDict_SetAPBBox(VYPDF_ANNOTDICT dict, FPDF_ANNOT_APPEARANCEMODE mode, const FS_RECTF *rect);
FPDF_BOOL VyPDFAnnot_SetAPBBox(FPDF_ANNOTATION annot, FPDF_ANNOT_APPEARANCEMODE mode, const FS_RECTF *rect);
/* Generates a missing appearance the engine can draw, then tells whether
   the appearance is the engine's (VYPDF_HasGeneratedAP). */
FPDF_BOOL VyPDFAnnotDict_HasGeneratedAP(FPDF_DOCUMENT document, VYPDF_ANNOTDICT dict);
/* From now on the engine regenerates the appearance. */
FPDF_BOOL VyPDFAnnotDict_MarkGeneratedAP(FPDF_DOCUMENT document, VYPDF_ANNOTDICT dict);
FPDF_BOOL VyPDFAnnot_MarkGeneratedAP(FPDF_DOCUMENT document, FPDF_ANNOTATION annot);
/* Generates a missing appearance; rewrites an engine-made one in place
   (same object number) from the annotation's entries. */
FPDF_BOOL VyPDFAnnotDict_UpdateGeneratedAP(FPDF_DOCUMENT document, VYPDF_ANNOTDICT dict);

VY_EXTERN_C_END

#endif
