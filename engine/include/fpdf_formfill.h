// The form-fill environment of a document: the host's callbacks, page
// tracking and triggers, mouse and keyboard input to the fields, and
// drawing the fields with the focused field's editing window.
#ifndef VY_FPDF_FORMFILL_H
#define VY_FPDF_FORMFILL_H

#include "fpdfview.h"

VY_EXTERN_C_BEGIN

/* What FPDF_GetFormType reports, read from the catalog. */
#define FORMTYPE_NONE 0
#define FORMTYPE_ACRO_FORM 1
#define FORMTYPE_XFA_FULL 2
#define FORMTYPE_XFA_FOREGROUND 3
#define FORMTYPE_COUNT 4

/* 0 without an AcroForm; 1 for an AcroForm without "XFA"; with "XFA", 2
   when the catalog's NeedsRendering is true, else 3 (0 for a null
   document). XFA itself is not supported: such forms are never filled. */
int FPDF_GetFormType(FPDF_DOCUMENT document);

/* XFA forms are never loaded: always false. */
FPDF_BOOL FPDF_LoadXFA(FPDF_DOCUMENT document);

/* Field types of FPDFPage_HasFormFieldAtPoint and the highlight. */
#define FPDF_FORMFIELD_UNKNOWN 0
#define FPDF_FORMFIELD_PUSHBUTTON 1
#define FPDF_FORMFIELD_CHECKBOX 2
#define FPDF_FORMFIELD_RADIOBUTTON 3
#define FPDF_FORMFIELD_COMBOBOX 4
#define FPDF_FORMFIELD_LISTBOX 5
#define FPDF_FORMFIELD_TEXTFIELD 6
#define FPDF_FORMFIELD_SIGNATURE 7
#define FPDF_FORMFIELD_COUNT 8

/* Cursor shapes asked for through FFI_SetCursor. */
#define FXCT_ARROW 0
#define FXCT_NESW 1
#define FXCT_NWSE 2
#define FXCT_VBEAM 3
#define FXCT_HBEAM 4
#define FXCT_HAND 5

/* Modifier flags of input events. */
#define FWL_EVENTFLAG_ShiftKey 0x1
#define FWL_EVENTFLAG_ControlKey 0x2
#define FWL_EVENTFLAG_AltKey 0x4
#define FWL_EVENTFLAG_MetaKey 0x8
#define FWL_EVENTFLAG_KeyPad 0x10
#define FWL_EVENTFLAG_AutoRepeat 0x20
#define FWL_EVENTFLAG_LeftButtonDown 0x40
#define FWL_EVENTFLAG_MiddleButtonDown 0x80
#define FWL_EVENTFLAG_RightButtonDown 0x100

/* Key codes (the virtual-key numbering) the filler acts on. */
#define FWL_VKEY_Back 0x08
#define FWL_VKEY_Tab 0x09
#define FWL_VKEY_Return 0x0D
#define FWL_VKEY_Escape 0x1B
#define FWL_VKEY_Space 0x20
#define FWL_VKEY_Prior 0x21
#define FWL_VKEY_Next 0x22
#define FWL_VKEY_End 0x23
#define FWL_VKEY_Home 0x24
#define FWL_VKEY_Left 0x25
#define FWL_VKEY_Up 0x26
#define FWL_VKEY_Right 0x27
#define FWL_VKEY_Down 0x28
#define FWL_VKEY_Delete 0x2E
#define FWL_VKEY_A 0x41
#define FWL_VKEY_Y 0x59
#define FWL_VKEY_Z 0x5A

/* Document triggers (FORM_DoDocumentAAction) and page triggers
   (FORM_DoPageAAction). */
#define FPDFDOC_AACTION_WC 0x10
#define FPDFDOC_AACTION_WS 0x11
#define FPDFDOC_AACTION_DS 0x12
#define FPDFDOC_AACTION_WP 0x13
#define FPDFDOC_AACTION_DP 0x14
#define FPDFPAGE_AACTION_OPEN 0
#define FPDFPAGE_AACTION_CLOSE 1

/* Page events of FFI_PageEvent. */
#define FXFA_PAGEVIEWEVENT_POSTADDED 1
#define FXFA_PAGEVIEWEVENT_POSTREMOVED 3

typedef void *FPDF_WIDGET;

typedef struct FPDF_SYSTEMTIME_
{
    unsigned short wYear;
    unsigned short wMonth;
    unsigned short wDayOfWeek;
    unsigned short wDay;
    unsigned short wHour;
    unsigned short wMinute;
    unsigned short wSecond;
    unsigned short wMilliseconds;
} FPDF_SYSTEMTIME;

/* A byte string the host fills (FFI_PostRequestURL's response). */
typedef struct FPDF_BSTR_
{
    char *str;
    int len;
} FPDF_BSTR;

/* A file the host opens for the engine. */
typedef struct FPDF_FILEHANDLER_
{
    void *clientData;
    void (*Release)(void *clientData);
    FPDF_DWORD (*GetSize)(void *clientData);
    FPDF_RESULT (*ReadBlock)(void *clientData, FPDF_DWORD offset, void *buffer, FPDF_DWORD size);
    FPDF_RESULT (*WriteBlock)(void *clientData, FPDF_DWORD offset, const void *buffer, FPDF_DWORD size);
    FPDF_RESULT (*Flush)(void *clientData);
    FPDF_RESULT (*Truncate)(void *clientData, FPDF_DWORD size);
} FPDF_FILEHANDLER;

/* What scripts reach of the host (version 3). Any member may be null. */
typedef struct IPDF_JsPlatform
{
    int version;
    int (*app_alert)(struct IPDF_JsPlatform *pThis, FPDF_WIDESTRING Msg, FPDF_WIDESTRING Title, int Type, int Icon);
    void (*app_beep)(struct IPDF_JsPlatform *pThis, int nType);
    int (*app_response)(struct IPDF_JsPlatform *pThis, FPDF_WIDESTRING Question, FPDF_WIDESTRING Title,
                        FPDF_WIDESTRING Default, FPDF_WIDESTRING cLabel, FPDF_BOOL bPassword, void *response,
                        int length);
    int (*Doc_getFilePath)(struct IPDF_JsPlatform *pThis, void *filePath, int length);
    void (*Doc_mail)(struct IPDF_JsPlatform *pThis, void *mailData, int length, FPDF_BOOL bUI, FPDF_WIDESTRING To,
                     FPDF_WIDESTRING Subject, FPDF_WIDESTRING CC, FPDF_WIDESTRING BCC, FPDF_WIDESTRING Msg);
    void (*Doc_print)(struct IPDF_JsPlatform *pThis, FPDF_BOOL bUI, int nStart, int nEnd, FPDF_BOOL bSilent,
                      FPDF_BOOL bShrinkToFit, FPDF_BOOL bPrintAsImage, FPDF_BOOL bReverse, FPDF_BOOL bAnnotations);
    void (*Doc_submitForm)(struct IPDF_JsPlatform *pThis, void *formData, int length, FPDF_WIDESTRING URL);
    void (*Doc_gotoPage)(struct IPDF_JsPlatform *pThis, int nPageNum);
    int (*Field_browse)(struct IPDF_JsPlatform *pThis, void *filePath, int length);
    void *m_pFormfillinfo;
    void *m_isolate;
    unsigned int m_v8EmbedderSlot;
} IPDF_JSPLATFORM;

typedef void (*TimerCallback)(int idEvent);

/* The host's side of the environment (version 1 or 2; the members from
   xfa_disabled on exist in version 2). Any member may be null. The five
   FFI_Vy members take the action dictionary of the action being run; it
   stays owned by the document. */
typedef struct _FPDF_FORMFILLINFO
{
    int version;
    void (*Release)(struct _FPDF_FORMFILLINFO *pThis);
    void (*FFI_Invalidate)(struct _FPDF_FORMFILLINFO *pThis, FPDF_PAGE page, double left, double top, double right,
                           double bottom);
    void (*FFI_OutputSelectedRect)(struct _FPDF_FORMFILLINFO *pThis, FPDF_PAGE page, double left, double top,
                                   double right, double bottom);
    void (*FFI_SetCursor)(struct _FPDF_FORMFILLINFO *pThis, int nCursorType);
    int (*FFI_SetTimer)(struct _FPDF_FORMFILLINFO *pThis, int uElapse, TimerCallback lpTimerFunc);
    void (*FFI_KillTimer)(struct _FPDF_FORMFILLINFO *pThis, int nTimerID);
    FPDF_SYSTEMTIME (*FFI_GetLocalTime)(struct _FPDF_FORMFILLINFO *pThis);
    void (*FFI_OnChange)(struct _FPDF_FORMFILLINFO *pThis);
    FPDF_PAGE (*FFI_GetPage)(struct _FPDF_FORMFILLINFO *pThis, FPDF_DOCUMENT document, int nPageIndex);
    FPDF_PAGE (*FFI_GetCurrentPage)(struct _FPDF_FORMFILLINFO *pThis, FPDF_DOCUMENT document);
    int (*FFI_GetRotation)(struct _FPDF_FORMFILLINFO *pThis, FPDF_PAGE page);
    void (*FFI_ExecuteNamedAction)(struct _FPDF_FORMFILLINFO *pThis, FPDF_BYTESTRING namedAction);
    void (*FFI_SetTextFieldFocus)(struct _FPDF_FORMFILLINFO *pThis, FPDF_WIDESTRING value, FPDF_DWORD valueLen,
                                  FPDF_BOOL is_focus);
    void (*FFI_DoURIAction)(struct _FPDF_FORMFILLINFO *pThis, FPDF_BYTESTRING bsURI);
    void (*FFI_DoGoToAction)(struct _FPDF_FORMFILLINFO *pThis, int nPageIndex, int zoomMode, float *fPosArray,
                             int sizeofArray);
    void (*FFI_VyDoGoToAction)(struct _FPDF_FORMFILLINFO *pThis, FPDF_ACTION action);
    void (*FFI_VyDoRemoteGoToAction)(struct _FPDF_FORMFILLINFO *pThis, FPDF_ACTION action);
    void (*FFI_VyDoLaunchAction)(struct _FPDF_FORMFILLINFO *pThis, FPDF_ACTION action);
    void (*FFI_VyDoResetFormAction)(struct _FPDF_FORMFILLINFO *pThis, FPDF_ACTION action);
    int (*FFI_VyIsJavaScriptAllowed)(struct _FPDF_FORMFILLINFO *pThis);
    IPDF_JSPLATFORM *m_pJsPlatform;
    FPDF_BOOL xfa_disabled;
    void (*FFI_DisplayCaret)(struct _FPDF_FORMFILLINFO *pThis, FPDF_PAGE page, FPDF_BOOL bVisible, double left,
                             double top, double right, double bottom);
    int (*FFI_GetCurrentPageIndex)(struct _FPDF_FORMFILLINFO *pThis, FPDF_DOCUMENT document);
    void (*FFI_SetCurrentPage)(struct _FPDF_FORMFILLINFO *pThis, FPDF_DOCUMENT document, int iCurPage);
    void (*FFI_GotoURL)(struct _FPDF_FORMFILLINFO *pThis, FPDF_DOCUMENT document, FPDF_WIDESTRING wsURL);
    void (*FFI_GetPageViewRect)(struct _FPDF_FORMFILLINFO *pThis, FPDF_PAGE page, double *left, double *top,
                                double *right, double *bottom);
    void (*FFI_PageEvent)(struct _FPDF_FORMFILLINFO *pThis, int page_count, FPDF_DWORD event_type);
    FPDF_BOOL(*FFI_PopupMenu)
    (struct _FPDF_FORMFILLINFO *pThis, FPDF_PAGE page, FPDF_WIDGET hWidget, int menuFlag, float x, float y);
    FPDF_FILEHANDLER *(*FFI_OpenFile)(struct _FPDF_FORMFILLINFO *pThis, int fileFlag, FPDF_WIDESTRING wsURL,
                                      const char *mode);
    void (*FFI_EmailTo)(struct _FPDF_FORMFILLINFO *pThis, FPDF_FILEHANDLER *fileHandler, FPDF_WIDESTRING pTo,
                        FPDF_WIDESTRING pSubject, FPDF_WIDESTRING pCC, FPDF_WIDESTRING pBcc, FPDF_WIDESTRING pMsg);
    void (*FFI_UploadTo)(struct _FPDF_FORMFILLINFO *pThis, FPDF_FILEHANDLER *fileHandler, int fileFlag,
                         FPDF_WIDESTRING uploadTo);
    int (*FFI_GetPlatform)(struct _FPDF_FORMFILLINFO *pThis, void *platform, int length);
    int (*FFI_GetLanguage)(struct _FPDF_FORMFILLINFO *pThis, void *language, int length);
    FPDF_FILEHANDLER *(*FFI_DownloadFromURL)(struct _FPDF_FORMFILLINFO *pThis, FPDF_WIDESTRING URL);
    FPDF_BOOL(*FFI_PostRequestURL)
    (struct _FPDF_FORMFILLINFO *pThis, FPDF_WIDESTRING wsURL, FPDF_WIDESTRING wsData, FPDF_WIDESTRING wsContentType,
     FPDF_WIDESTRING wsEncode, FPDF_WIDESTRING wsHeader, FPDF_BSTR *response);
    FPDF_BOOL(*FFI_PutRequestURL)
    (struct _FPDF_FORMFILLINFO *pThis, FPDF_WIDESTRING wsURL, FPDF_WIDESTRING wsData, FPDF_WIDESTRING wsEncode);
    void (*FFI_OnFocusChange)(struct _FPDF_FORMFILLINFO *pThis, FPDF_ANNOTATION annot, int page_index);
    void (*FFI_DoURIActionWithKeyboardModifier)(struct _FPDF_FORMFILLINFO *pThis, FPDF_BYTESTRING uri, int modifiers);
} FPDF_FORMFILLINFO;

/* The interactive form of the document with the host's record, which must
   outlive the handle. Null for a null document or record. The handle
   belongs to the caller, who ends it with FPDFDOC_ExitFormFillEnvironment
   before closing the document; while it exists, FPDF_ANNOT renders leave
   the widgets to FPDF_FFLDraw. */
FPDF_FORMHANDLE FPDFDOC_InitFormFillEnvironment(FPDF_DOCUMENT document, FPDF_FORMFILLINFO *formInfo);
void FPDFDOC_ExitFormFillEnvironment(FPDF_FORMHANDLE handle);

/* Page views: a page the host shows, and one it stops showing (a focused
   field on it loses the focus and commits). */
void FORM_OnAfterLoadPage(FPDF_PAGE page, FPDF_FORMHANDLE handle);
void FORM_OnBeforeClosePage(FPDF_PAGE page, FPDF_FORMHANDLE handle);

/* Triggers: document-level scripts, the open action, a document trigger
   (FPDFDOC_AACTION_*), a page trigger (FPDFPAGE_AACTION_*). */
void FORM_DoDocumentJSAction(FPDF_FORMHANDLE handle);
void FORM_DoDocumentOpenAction(FPDF_FORMHANDLE handle);
void FORM_DoDocumentAAction(FPDF_FORMHANDLE handle, int aaType);
void FORM_DoPageAAction(FPDF_PAGE page, FPDF_FORMHANDLE handle, int aaType);

/* Mouse input in page space; true when a field took it. */
FPDF_BOOL FORM_OnMouseMove(FPDF_FORMHANDLE handle, FPDF_PAGE page, int modifier, double page_x, double page_y);
FPDF_BOOL FORM_OnMouseWheel(FPDF_FORMHANDLE handle, FPDF_PAGE page, int modifier, const FS_POINTF *page_coord,
                            int delta_x, int delta_y);
FPDF_BOOL FORM_OnFocus(FPDF_FORMHANDLE handle, FPDF_PAGE page, int modifier, double page_x, double page_y);
FPDF_BOOL FORM_OnLButtonDown(FPDF_FORMHANDLE handle, FPDF_PAGE page, int modifier, double page_x, double page_y);
FPDF_BOOL FORM_OnRButtonDown(FPDF_FORMHANDLE handle, FPDF_PAGE page, int modifier, double page_x, double page_y);
FPDF_BOOL FORM_OnLButtonUp(FPDF_FORMHANDLE handle, FPDF_PAGE page, int modifier, double page_x, double page_y);
FPDF_BOOL FORM_OnRButtonUp(FPDF_FORMHANDLE handle, FPDF_PAGE page, int modifier, double page_x, double page_y);
FPDF_BOOL FORM_OnLButtonDoubleClick(FPDF_FORMHANDLE handle, FPDF_PAGE page, int modifier, double page_x, double page_y);

/* Keyboard input to the focused field; true when it took it. */
FPDF_BOOL FORM_OnKeyDown(FPDF_FORMHANDLE handle, FPDF_PAGE page, int nKeyCode, int modifier);
FPDF_BOOL FORM_OnKeyUp(FPDF_FORMHANDLE handle, FPDF_PAGE page, int nKeyCode, int modifier);
FPDF_BOOL FORM_OnChar(FPDF_FORMHANDLE handle, FPDF_PAGE page, int nChar, int modifier);

/* The focused field's text and selection (UTF-16LE with a terminator,
   two-call protocol: the byte length, NUL included). */
unsigned long FORM_GetFocusedText(FPDF_FORMHANDLE handle, FPDF_PAGE page, void *buffer, unsigned long buflen);
unsigned long FORM_GetSelectedText(FPDF_FORMHANDLE handle, FPDF_PAGE page, void *buffer, unsigned long buflen);
void FORM_ReplaceAndKeepSelection(FPDF_FORMHANDLE handle, FPDF_PAGE page, FPDF_WIDESTRING wsText);
void FORM_ReplaceSelection(FPDF_FORMHANDLE handle, FPDF_PAGE page, FPDF_WIDESTRING wsText);
FPDF_BOOL FORM_SelectAllText(FPDF_FORMHANDLE handle, FPDF_PAGE page);
FPDF_BOOL FORM_CanUndo(FPDF_FORMHANDLE handle, FPDF_PAGE page);
FPDF_BOOL FORM_CanRedo(FPDF_FORMHANDLE handle, FPDF_PAGE page);
FPDF_BOOL FORM_Undo(FPDF_FORMHANDLE handle, FPDF_PAGE page);
FPDF_BOOL FORM_Redo(FPDF_FORMHANDLE handle, FPDF_PAGE page);

/* Focus: ending it commits the field; the focused widget with its page
   index (an annotation handle the caller closes, null without focus or
   when its page is not open); focusing a widget. */
FPDF_BOOL FORM_ForceToKillFocus(FPDF_FORMHANDLE handle);
FPDF_BOOL FORM_GetFocusedAnnot(FPDF_FORMHANDLE handle, int *page_index, FPDF_ANNOTATION *annot);
FPDF_BOOL FORM_SetFocusedAnnot(FPDF_FORMHANDLE handle, FPDF_ANNOTATION annot);

/* Choice fields: whether the focused list or combo has the option index
   selected, and selecting it. */
FPDF_BOOL FORM_IsIndexSelected(FPDF_FORMHANDLE handle, FPDF_PAGE page, int index);
FPDF_BOOL FORM_SetIndexSelected(FPDF_FORMHANDLE handle, FPDF_PAGE page, int index, FPDF_BOOL selected);

/* The type (FPDF_FORMFIELD_*) of the topmost field at a page point, -1
   for none; its position in the page's annotations, -1 for none. */
int FPDFPage_HasFormFieldAtPoint(FPDF_FORMHANDLE handle, FPDF_PAGE page, double page_x, double page_y);
int FPDFPage_FormFieldZOrderAtPoint(FPDF_FORMHANDLE handle, FPDF_PAGE page, double page_x, double page_y);

/* The highlight over fields (0xRRGGBB; type 0 sets every type), its alpha
   (0 none), and switching it off. */
void FPDF_SetFormFieldHighlightColor(FPDF_FORMHANDLE handle, int fieldType, unsigned long color);
void FPDF_SetFormFieldHighlightAlpha(FPDF_FORMHANDLE handle, unsigned char alpha);
void FPDF_RemoveFormFieldHighlight(FPDF_FORMHANDLE handle);

/* Draws the page's widgets, the highlight and the focused field's window
   with its text, caret and selection into the bitmap, as
   FPDF_RenderPageBitmap places the page (page contents are not drawn). */
void FPDF_FFLDraw(FPDF_FORMHANDLE handle, FPDF_BITMAP bitmap, FPDF_PAGE page, int start_x, int start_y, int size_x,
                  int size_y, int rotate, int flags);

VY_EXTERN_C_END

#endif
