// Navigation data of a document: actions, destinations, named
// destinations, link annotations and the outline, read from the raw PDF
// objects so that null and zero parameters stay distinguishable.
//
// Handles are the PDF objects themselves and stay owned by the document:
// FPDF_ACTION is an action dictionary, FPDF_DEST an explicit destination
// array, FPDF_LINK a link annotation dictionary and FPDF_BOOKMARK an
// outline item dictionary. Text results follow the two-call convention:
// the needed byte size (terminator included) is always returned and the
// bytes are copied only when the buffer is given and large enough.
// Callers keep the engine lock across calls that use the handles they got.
#ifndef VY_VYPDF_NAV_H
#define VY_VYPDF_NAV_H

#include "fpdfview.h"
#include "vypdf_annot.h" /* VYPDF_ANNOTDICT */

VY_EXTERN_C_BEGIN

/* ---- Actions ----------------------------------------------------------- */

/* What FPDFAction_GetType reports. Embedded go-to, thread, sound, movie,
   hide, import-data, optional-content, rendition, transition and 3D-view
   actions are all reported as unsupported. */
typedef enum {
    VYPDF_ACTION_UNSUPPORTED = 0,
    VYPDF_ACTION_GOTO = 1,
    VYPDF_ACTION_REMOTEGOTO = 2,
    VYPDF_ACTION_URI = 3,
    VYPDF_ACTION_LAUNCH = 4,
    VYPDF_ACTION_NAMED = 5,
    VYPDF_ACTION_RESETFORM = 6,
    VYPDF_ACTION_SUBMITFORM = 7,
    VYPDF_ACTION_JAVASCRIPT = 8
} VyPDFActionType;

/* The action's kind as VyPDFActionType; 0 for null. */
unsigned long FPDFAction_GetType(FPDF_ACTION action);
/* The index of the action's "S" in the list Unknown, GoTo, GoToR, GoToE,
   Launch, Thread, URI, Sound, Movie, Hide, Named, SubmitForm, ResetForm,
   ImportData, JavaScript, SetOCGState, Rendition, Trans, GoTo3DView; 0 when
   "S" is missing or unknown, or when "Type" is present and not /Action. */
int VyPDFAction_GetRawType(FPDF_ACTION action);
/* Named actions: the "N" value as 8-bit text with its NUL; 0 otherwise. */
unsigned long VyPDFAction_GetNamedAction(FPDF_ACTION action, void *buffer, unsigned long buflen);

/* Follow-up actions ("Next"): a dictionary counts 1, an array its size. */
int VyPDFAction_CountNext(FPDF_ACTION action);
/* The index-th follow-up action dictionary, or null. */
FPDF_ACTION VyPDFAction_GetNext(FPDF_ACTION action, int index);

/* Go-to and remote go-to actions: the destination array of "D", a name or
   string in "D" being looked up among the document's named destinations. */
FPDF_DEST FPDFAction_GetDest(FPDF_DOCUMENT document, FPDF_ACTION action);
/* Launch and remote go-to actions: the file path as UTF-8 with NUL. */
unsigned long FPDFAction_GetFilePath(FPDF_ACTION action, void *buffer, unsigned long buflen);
/* URI actions: the URI bytes with NUL; a URI without a scheme is prefixed
   with the document's base URI (the catalog's URI "Base") when it has one. */
unsigned long FPDFAction_GetURIPath(FPDF_DOCUMENT document, FPDF_ACTION action, void *buffer, unsigned long buflen);
/* JavaScript actions: the script ("JS" string or stream) as UTF-16LE with a
   2-byte terminator; 0 for other actions. */
unsigned long VyPDFAction_GetJavaScript(FPDF_ACTION action, void *buffer, unsigned long buflen);

/* The kind of target of a bookmark, link or action. */
typedef enum {
    VYPDF_DEST_NONE = 0,
    VYPDF_DEST_EXPLICIT = 1,
    VYPDF_DEST_NAMED = 2,
    VYPDF_DEST_ACTION = 3
} VyPDFDestKind;

/* Go-to and remote go-to actions: 0 without "D", 2 for a name or string,
   1 otherwise; 0 for other actions. */
int VyPDFAction_GetDestKind(FPDF_ACTION action);
/* Go-to and remote go-to actions with a named "D": the name as UTF-16LE
   with a 2-byte terminator; 0 otherwise. */
unsigned long VyPDFAction_GetNamedDest(FPDF_ACTION action, void *buffer, unsigned long buflen);

/* Additional-action triggers and their "AA" keys (11 and 15 share "C":
   page close on pages, calculate on fields). */
typedef enum {
    VYPDF_AACTION_CURSOR_ENTER = 0, /* E */
    VYPDF_AACTION_CURSOR_EXIT = 1, /* X */
    VYPDF_AACTION_BUTTON_DOWN = 2, /* D */
    VYPDF_AACTION_BUTTON_UP = 3, /* U */
    VYPDF_AACTION_GET_FOCUS = 4, /* Fo */
    VYPDF_AACTION_LOSE_FOCUS = 5, /* Bl */
    VYPDF_AACTION_PAGE_OPEN = 6, /* PO */
    VYPDF_AACTION_PAGE_CLOSE = 7, /* PC */
    VYPDF_AACTION_PAGE_VISIBLE = 8, /* PV */
    VYPDF_AACTION_PAGE_INVISIBLE = 9, /* PI */
    VYPDF_AACTION_OPEN_PAGE = 10, /* O */
    VYPDF_AACTION_CLOSE_PAGE = 11, /* C */
    VYPDF_AACTION_KEYSTROKE = 12, /* K */
    VYPDF_AACTION_FORMAT = 13, /* F */
    VYPDF_AACTION_VALIDATE = 14, /* V */
    VYPDF_AACTION_CALCULATE = 15, /* C */
    VYPDF_AACTION_CLOSE_DOCUMENT = 16, /* WC */
    VYPDF_AACTION_SAVE_DOCUMENT = 17, /* WS */
    VYPDF_AACTION_DOCUMENT_SAVED = 18, /* DS */
    VYPDF_AACTION_PRINT_DOCUMENT = 19, /* WP */
    VYPDF_AACTION_DOCUMENT_PRINTED = 20 /* DP */
} VyPDFAActionTrigger;

/* ---- Destinations ------------------------------------------------------ */

/* Fit modes of an explicit destination. */
#define PDFDEST_VIEW_UNKNOWN_MODE 0
#define PDFDEST_VIEW_XYZ 1
#define PDFDEST_VIEW_FIT 2
#define PDFDEST_VIEW_FITH 3
#define PDFDEST_VIEW_FITV 4
#define PDFDEST_VIEW_FITR 5
#define PDFDEST_VIEW_FITB 6
#define PDFDEST_VIEW_FITBH 7
#define PDFDEST_VIEW_FITBV 8

/* The zero-based page of the destination (a page reference of this
   document or a page number as stored); -1 when there is none. */
int FPDFDest_GetDestPageIndex(FPDF_DOCUMENT document, FPDF_DEST dest);
/* The fit mode; the parameters following it (up to 4) as numbers, a
   missing or null parameter reading as 0. */
unsigned long FPDFDest_GetView(FPDF_DEST dest, unsigned long *pNumParams, FS_FLOAT *pParams);
/* XYZ destinations: which of left, top and zoom are numbers, and their
   values. False for other modes. */
FPDF_BOOL FPDFDest_GetLocationInPage(FPDF_DEST dest, FPDF_BOOL *hasXVal, FPDF_BOOL *hasYVal, FPDF_BOOL *hasZoomVal,
                                     FS_FLOAT *x, FS_FLOAT *y, FS_FLOAT *zoom);
/* The fit mode (0..8) with the number of parameters the mode uses that the
   array holds, their values (0 when not a number) and per parameter 1 when
   it is a number, 0 when it is null, missing or anything else. values and
   hasValue need room for 4 entries and may be null. */
int VyPDFDest_GetViewEx(FPDF_DEST dest, unsigned int *count, float *values, int *hasValue);

/* ---- Named destinations ------------------------------------------------ */

/* The destination array of a name (bytes as stored in the name tree or the
   catalog's "Dests"), or null. */
FPDF_DEST FPDF_GetNamedDestByName(FPDF_DOCUMENT document, FPDF_BYTESTRING name);
/* Entries of the "Dests" name tree followed by those of the catalog's
   "Dests" dictionary. */
FPDF_DWORD FPDF_CountNamedDests(FPDF_DOCUMENT document);
/* The index-th named destination. Without buffer *buflen receives the
   name's byte size as UTF-16LE with terminator; with a buffer of at least
   *buflen bytes the name is copied and *buflen set to its size, else
   *buflen becomes -1. Null (buflen untouched) when there is no such entry
   or it has no destination array. */
FPDF_DEST FPDF_GetNamedDest(FPDF_DOCUMENT document, int index, void *buffer, long *buflen);
/* Called with each name as UTF-8 bytes (not terminated) and its byte
   count; a non-zero result ends the walk. */
typedef int (*VYPDF_NAMEDDEST_VISITOR)(void *user, const char *name, unsigned long length);
/* Visits the named destinations in the order of FPDF_GetNamedDest, in one
   walk, leaving out those FPDF_GetNamedDest gives no destination array for.
   The number of names visited; -1 for a null document or visitor. */
int VyPDF_VisitNamedDests(FPDF_DOCUMENT document, VYPDF_NAMEDDEST_VISITOR visit, void *user);

/* ---- Links ------------------------------------------------------------- */

/* The topmost link annotation whose rectangle holds the page point. */
FPDF_LINK FPDFLink_GetLinkAtPoint(FPDF_PAGE page, double x, double y);
/* Its position among the page's links (0 the first), -1 when none. */
int FPDFLink_GetLinkZOrderAtPoint(FPDF_PAGE page, double x, double y);
/* The link's "Dest" (named ones looked up), else the destination of its
   go-to action. */
FPDF_DEST FPDFLink_GetDest(FPDF_DOCUMENT document, FPDF_LINK link);
/* The link's "A" dictionary. */
FPDF_ACTION FPDFLink_GetAction(FPDF_LINK link);
/* The next link annotation of the page from *start_pos on; *start_pos
   moves past it. False when there is none. */
FPDF_BOOL FPDFLink_Enumerate(FPDF_PAGE page, int *start_pos, FPDF_LINK *link_annot);
/* The link's normalised "Rect". */
FPDF_BOOL FPDFLink_GetAnnotRect(FPDF_LINK link_annot, FS_RECTF *rect);
/* VyPDFDestKind of the link's "Dest" and "A". */
int VyPDFLink_GetDestKind(FPDF_LINK link);
/* For a named "Dest": the name as UTF-16LE with a 2-byte terminator. */
unsigned long VyPDFLink_GetNamedDest(FPDF_LINK link, void *buffer, unsigned long buflen);

/* ---- Outline (reading) -------------------------------------------------- */

/* The first child of an item, or of the outline root for a null item. */
FPDF_BOOKMARK FPDFBookmark_GetFirstChild(FPDF_DOCUMENT document, FPDF_BOOKMARK bookmark);
/* The next sibling of an item (null when "Next" points back to it). */
FPDF_BOOKMARK FPDFBookmark_GetNextSibling(FPDF_DOCUMENT document, FPDF_BOOKMARK bookmark);
/* The title as UTF-16LE with a 2-byte terminator. */
unsigned long FPDFBookmark_GetTitle(FPDF_BOOKMARK bookmark, void *buffer, unsigned long buflen);
/* The "Count" entry, 0 when absent. */
int FPDFBookmark_GetCount(FPDF_BOOKMARK bookmark);
/* The item's "Dest" (named ones looked up), else its go-to action's. */
FPDF_DEST FPDFBookmark_GetDest(FPDF_DOCUMENT document, FPDF_BOOKMARK bookmark);
/* The item's "A" dictionary. */
FPDF_ACTION FPDFBookmark_GetAction(FPDF_BOOKMARK bookmark);
/* VyPDFDestKind of the item's "Dest" and "A". */
int VyPDFBookmark_GetDestKind(FPDF_BOOKMARK bookmark);
/* For a named "Dest": the name as UTF-16LE with a 2-byte terminator. */
unsigned long VyPDFBookmark_GetNamedDest(FPDF_BOOKMARK bookmark, void *buffer, unsigned long buflen);
/* The item's colour "C" as three numbers 0..1 (0 for missing entries);
   0 when an argument is null, else 1. */
int VyPDFBookmark_GetColor(FPDF_BOOKMARK bookmark, float *red, float *green, float *blue);

/* ---- Editing ------------------------------------------------------------ */

/* Adds a new empty follow-up action (a direct dictionary with "Type"
   /Action) and returns its index; a single "Next" dictionary becomes the
   first element of an array. -1 for a null action. */
int VyPDFAction_AppendNext(FPDF_ACTION action);
/* Replaces the action's entries with deep copies of the source's, leaving
   out "Next". 1 when both are given. */
int VyPDFAction_CopyFrom(FPDF_ACTION action, FPDF_ACTION source);

/* Converters: each clears the action (its "Next" included), writes "Type"
   /Action and "S", then its own entries. 1 on success, 0 for a null
   action. */
/* "URI": a byte string of the bytes, each byte of 0x80 and above
   percent-encoded ("%C3%A9" for UTF-8 "é"). */
int VyPDFAction_SetURI(FPDF_ACTION action, const char *uri, unsigned long count);
/* "F": a text string of the UTF-8 path. */
int VyPDFAction_SetLaunch(FPDF_ACTION action, const char *path, unsigned long count);
int VyPDFAction_SetGoTo(FPDF_ACTION action);
/* "F": a text string of the UTF-8 file name. */
int VyPDFAction_SetGoToR(FPDF_ACTION action, const char *file, unsigned long count);
/* "N": a name of the bytes. */
int VyPDFAction_SetNamed(FPDF_ACTION action, const char *name, unsigned long count);
/* "JS": a text string of byteLength / 2 UTF-16LE code units. */
int VyPDFAction_SetJavaScript(FPDF_ACTION action, const void *script, unsigned long byteLength);

/* Form fields in reset-form and submit-form actions, as dictionaries of
   the annotation API (VYPDF_ANNOTDICT: a field or widget dictionary) with a
   kind each: 1 names the dictionary by its fully qualified name, 0 by
   reference. */

/* Converts into a reset-form action. With useList, "Flags" := exclude ? 1
   : 0 and "Fields" := the first count dictionaries (null ones, empty names
   and references to direct objects left out); without it the action
   resets every field. 0 for null document or action, or a list of count
   > 0 without dictionaries or kinds. */
int VyPDFAction_SetResetForm(FPDF_DOCUMENT document, FPDF_ACTION action, int useList, int exclude,
                             const VYPDF_ANNOTDICT *dicts, int count, const int *kinds);
/* Converts into a submit-form action to url ("F", bytes of 0x80 and above
   percent-encoded). "Flags" := flags, with useList its lowest bit set by
   exclude, and "Fields" as for VyPDFAction_SetResetForm. */
int VyPDFAction_SetSubmitForm(FPDF_DOCUMENT document, FPDF_ACTION action, const char *url, unsigned long urlCount,
                              int flags, int useList, int exclude, const VYPDF_ANNOTDICT *dicts, int count,
                              const int *kinds);
/* Reads a reset-form action's list: hasList (1 when "Fields" exists),
   exclude ("Flags" & 1 with a list), and each field dictionary once, with
   the kind of its first naming. A reference names the dictionary it leads
   to; a name every terminal field under it whose own dictionary is a
   widget, looked up in the interactive form of the document that holds
   the action, and only when form is given. Call first with null arrays to
   learn *count. hasList, exclude and count are set to 0 first; 1 when the
   action is a reset-form action, else 0. */
int VyPDFAction_GetResetForm(FPDF_FORMHANDLE form, FPDF_ACTION action, int *hasList, int *exclude,
                             VYPDF_ANNOTDICT *dicts, int *count, int *kinds);
/* As VyPDFAction_GetResetForm for submit-form actions, with the whole
   "Flags" (0 when absent) and the URL ("F" when it is a string): on
   return *urlLength holds its byte length plus 1; the URL and a NUL are
   copied only when url is given and *urlLength held at least that on
   entry. */
int VyPDFAction_GetSubmitForm(FPDF_FORMHANDLE form, FPDF_ACTION action, char *url, unsigned long *urlLength, int *flags,
                              int *hasList, int *exclude, VYPDF_ANNOTDICT *dicts, int *count, int *kinds);

/* Go-to, remote and embedded go-to actions only (else 0). */
int VyPDFAction_ClearDest(FPDF_ACTION action);
/* "D" := the named destination of the bytes: a name when only the
   catalog's "Dests" dictionary holds it, else a byte string (the keys of
   the "Dests" name tree; always for GoToR and GoToE, whose names are the
   other file's). */
int VyPDFAction_SetNamedDest(FPDF_ACTION action, const char *name, unsigned long count);
/* "D" := an explicit destination on the document's page (see
   VyPDFBookmark_SetExplicitDest for the arguments). Refused arguments
   leave the action as it was. */
int VyPDFAction_SetExplicitDest(FPDF_DOCUMENT document, FPDF_ACTION action, int pageIndex, int fitMode, int paramCount,
                                const int *hasValue, const float *values);

/* ---- Editing the outline ---------------------------------------------- */

/* Items are linked by indirect references; the signed Count of every
   container that shows a change (the parent, and each ancestor as far as
   the items between are open) is kept equal to its number of visible
   descendants (negative for a closed item). Walks keep a set of the items
   seen, so circular links in damaged outlines end. */

/* The item's parent; null for a top-level item, for a document without
   outline and for null arguments. */
FPDF_BOOKMARK VyPDFBookmark_GetParent(FPDF_DOCUMENT document, FPDF_BOOKMARK bookmark);
/* A new item titled byteLength / 2 UTF-16LE code units, under parent (null:
   top level), after (after != 0) or before sibling; without sibling it
   goes last. Creates the outline root when the document has none. Null
   for an empty title, a sibling of another parent, or arguments that are
   not this document's. */
FPDF_BOOKMARK VyPDFBookmark_Insert(FPDF_DOCUMENT document, const void *title, unsigned long byteLength,
                                   FPDF_BOOKMARK parent, FPDF_BOOKMARK sibling, int after);
/* Takes the item (with its children) out of the outline; its objects stay
   in the document. 1 when it was linked, else 0. */
int VyPDFBookmark_Delete(FPDF_DOCUMENT document, FPDF_BOOKMARK bookmark);
/* Moves the item to a new place (as VyPDFBookmark_Insert). 0, and the item
   where it was, when the place does not take it (below the item itself
   included). */
int VyPDFBookmark_Move(FPDF_DOCUMENT document, FPDF_BOOKMARK bookmark, FPDF_BOOKMARK parent, FPDF_BOOKMARK sibling,
                       int after);
/* 1 when the item's Count is absent or not negative (also for null). */
int VyPDFBookmark_IsOpen(FPDF_BOOKMARK bookmark);
/* Opens or closes an item by the sign of its Count; an item without Count
   stays open. */
void VyPDFBookmark_SetOpen(FPDF_DOCUMENT document, FPDF_BOOKMARK bookmark, int open);
/* Style flags "F": bit 0 italic, bit 1 bold. The getter returns "F" as
   stored; the setter stores flags & 3. */
int VyPDFBookmark_GetStyle(FPDF_BOOKMARK bookmark);
void VyPDFBookmark_SetStyle(FPDF_BOOKMARK bookmark, int flags);
/* Removes "Dest" and "A". 1 for an item. */
int VyPDFBookmark_ClearTarget(FPDF_BOOKMARK bookmark);
/* "Dest" := the named destination of the bytes (a name when only the
   catalog's "Dests" dictionary holds it, else a byte string), "A"
   removed. 1 for an item. */
int VyPDFBookmark_SetNamedDest(FPDF_BOOKMARK bookmark, const char *name, unsigned long count);
/* "Dest" removed, "A" := a new empty action (<< /Type /Action >>) to be
   filled through FPDFBookmark_GetAction. 1 for an item. */
int VyPDFBookmark_UseAction(FPDF_BOOKMARK bookmark);
/* Moves "A" aside under "VY_PDF_BKP_A" (replacing an older one); 1 also
   when there is no "A". */
int VyPDFBookmark_DisableAction(FPDF_BOOKMARK bookmark);
/* Removes "VY_PDF_BKP_A". 1 for an item. */
int VyPDFBookmark_RemoveActionBackup(FPDF_BOOKMARK bookmark);
/* Puts the action set aside under "VY_PDF_BKP_A" back as "A" (replacing
   the present one) and removes the backup key. 1 when it was moved back, 0
   without backup or item. */
int VyPDFBookmark_RestoreActionBackup(FPDF_BOOKMARK bookmark);

/* The item's "Dest" := an explicit destination and its "A" is removed. The
   array is [page, /mode, parameters]: the page is a reference to the page
   at pageIndex, or the index as an integer when the document has no such
   page; each parameter the mode uses is values[i] when hasValue[i] is not
   0, else null. Refused (0, the item unchanged) for a negative index
   without page, a mode outside 1..8, fewer parameters than the mode uses,
   or null arrays (for every mode). */
int VyPDFBookmark_SetExplicitDest(FPDF_DOCUMENT document, FPDF_BOOKMARK bookmark, int pageIndex, int fitMode,
                                  int paramCount, const int *hasValue, const float *values);
/* "Title" := byteLength / 2 UTF-16LE code units. */
void VyPDFBookmark_SetTitle(FPDF_BOOKMARK bookmark, const void *title, unsigned long byteLength);
/* "C" := [red green blue]. */
void VyPDFBookmark_SetColor(FPDF_BOOKMARK bookmark, float red, float green, float blue);

VY_EXTERN_C_END

#endif
