// Core of the engine's C interface: library set-up, documents, pages,
// bitmaps and rendering. Function names and argument lists follow the
// engine interface the rest of the program was written against.
#ifndef VY_FPDFVIEW_H
#define VY_FPDFVIEW_H

#include <stddef.h>

#if defined(__cplusplus)
#define VY_EXTERN_C_BEGIN extern "C" {
#define VY_EXTERN_C_END }
#else
#define VY_EXTERN_C_BEGIN
#define VY_EXTERN_C_END
#endif

#define FPDF_EXPORT
#define FPDF_CALLCONV

VY_EXTERN_C_BEGIN

/* Opaque handles. */
typedef struct fpdf_document_t__ *FPDF_DOCUMENT;
typedef struct fpdf_page_t__ *FPDF_PAGE;
typedef struct fpdf_bitmap_t__ *FPDF_BITMAP;
typedef struct fpdf_pageobject_t__ *FPDF_PAGEOBJECT;
typedef struct fpdf_pageobjectmark_t__ *FPDF_PAGEOBJECTMARK;
typedef struct fpdf_pathsegment_t *FPDF_PATHSEGMENT;
typedef struct fpdf_clippath_t__ *FPDF_CLIPPATH;
typedef struct fpdf_font_t__ *FPDF_FONT;
typedef struct fpdf_glyphpath_t__ *FPDF_GLYPHPATH;
typedef struct fpdf_textpage_t__ *FPDF_TEXTPAGE;
typedef struct fpdf_schhandle_t__ *FPDF_SCHHANDLE;
typedef struct fpdf_pagelink_t__ *FPDF_PAGELINK;
typedef struct fpdf_link_t__ *FPDF_LINK;
typedef struct fpdf_annotation_t__ *FPDF_ANNOTATION;
typedef struct fpdf_bookmark_t__ *FPDF_BOOKMARK;
typedef struct fpdf_action_t__ *FPDF_ACTION;
typedef struct fpdf_dest_t__ *FPDF_DEST;
typedef struct fpdf_form_handle_t__ *FPDF_FORMHANDLE;
typedef struct fpdf_attachment_t__ *FPDF_ATTACHMENT;
typedef struct fpdf_signature_t__ *FPDF_SIGNATURE;
typedef struct fpdf_xobject_t__ *FPDF_XOBJECT;
typedef struct fpdf_pagerange_t__ *FPDF_PAGERANGE;
typedef struct fpdf_javascript_action_t *FPDF_JAVASCRIPT_ACTION;
typedef struct fpdf_structtree_t__ *FPDF_STRUCTTREE;
typedef struct fpdf_structelement_t__ *FPDF_STRUCTELEMENT;
typedef struct fpdf_avail_t__ *FPDF_AVAIL;

/* Basic value types. */
typedef int FPDF_BOOL;
typedef int FPDF_RESULT;
typedef unsigned long FPDF_DWORD;
typedef float FS_FLOAT;
typedef const char *FPDF_STRING;
typedef const char *FPDF_BYTESTRING;
typedef unsigned short FPDF_WCHAR;
/* UTF-16LE text, terminated by a 0 code unit. */
typedef const unsigned short *FPDF_WIDESTRING;

typedef struct FS_MATRIX_
{
    float a;
    float b;
    float c;
    float d;
    float e;
    float f;
} FS_MATRIX;

/* A rectangle in page space (top above bottom) or device space. */
typedef struct FS_RECTF_
{
    float left;
    float top;
    float right;
    float bottom;
} FS_RECTF;
typedef const FS_RECTF *FS_LPCRECTF;

typedef struct FS_SIZEF_
{
    float width;
    float height;
} FS_SIZEF;

typedef struct FS_POINTF_
{
    float x;
    float y;
} FS_POINTF;

typedef struct FS_QUADPOINTSF_
{
    FS_FLOAT x1, y1, x2, y2, x3, y3, x4, y4;
} FS_QUADPOINTSF;

/* ---- Library ---------------------------------------------------------- */

/* version 2 and up read the font paths and the JavaScript fields, which
   are accepted and ignored (this engine has no V8); version 4 reads the
   renderer type, of which only the default exists. */
typedef struct FPDF_LIBRARY_CONFIG_
{
    int version;
    const char **m_pUserFontPaths;
    void *m_pIsolate;
    unsigned int m_v8EmbedderSlot;
    void *m_pPlatform;
    int m_RendererType;
} FPDF_LIBRARY_CONFIG;

void FPDF_InitLibrary(void);
void FPDF_InitLibraryWithConfig(const FPDF_LIBRARY_CONFIG *config);
void FPDF_DestroyLibrary(void);

/* There is no V8 here: always null. */
void *FPDF_GetArrayBufferAllocatorSharedInstance(void);

/* ---- Errors (FPDF_GetLastError, per thread) -------------------------- */
#define FPDF_ERR_SUCCESS 0
#define FPDF_ERR_UNKNOWN 1
#define FPDF_ERR_FILE 2
#define FPDF_ERR_FORMAT 3
#define FPDF_ERR_PASSWORD 4
#define FPDF_ERR_SECURITY 5
#define FPDF_ERR_PAGE 6

unsigned long FPDF_GetLastError(void);

/* ---- Documents --------------------------------------------------------- */

/* file_path is UTF-8 (plain ASCII and Latin-1 converted to UTF-8 also
   work); password is the raw password bytes, NUL terminated, or null. */
FPDF_DOCUMENT FPDF_LoadDocument(FPDF_STRING file_path, FPDF_BYTESTRING password);
/* The bytes are copied; the caller's buffer may go away afterwards. */
FPDF_DOCUMENT FPDF_LoadMemDocument(const void *data_buf, int size, FPDF_BYTESTRING password);
FPDF_DOCUMENT FPDF_LoadMemDocument64(const void *data_buf, size_t size, FPDF_BYTESTRING password);

/* Reading through the caller's callback; the whole file is read at load. */
typedef struct FPDF_FILEACCESS_
{
    unsigned long m_FileLen;
    int (*m_GetBlock)(void *param, unsigned long position, unsigned char *pBuf, unsigned long size);
    void *m_Param;
} FPDF_FILEACCESS;
FPDF_DOCUMENT FPDF_LoadCustomDocument(FPDF_FILEACCESS *pFileAccess, FPDF_BYTESTRING password);

void FPDF_CloseDocument(FPDF_DOCUMENT document);

FPDF_BOOL FPDF_GetFileVersion(FPDF_DOCUMENT doc, int *fileVersion);
/* Permission bits (P); all bits once the owner password was given;
   0xFFFFFFFF for an unencrypted document. */
unsigned long FPDF_GetDocPermissions(FPDF_DOCUMENT document);
/* The security handler revision R, -1 when the document is not encrypted. */
int FPDF_GetSecurityHandlerRevision(FPDF_DOCUMENT document);

int FPDF_GetPageCount(FPDF_DOCUMENT document);

/* Page size in points (rotation applied) read from the page dictionary,
   without loading the page. False for a null argument or unknown index. */
FPDF_BOOL FPDF_GetPageSizeByIndex(FPDF_DOCUMENT document, int page_index, double *width, double *height);
FPDF_BOOL FPDF_GetPageSizeByIndexF(FPDF_DOCUMENT document, int page_index, FS_SIZEF *size);

/* ---- Pages ------------------------------------------------------------- */
FPDF_PAGE FPDF_LoadPage(FPDF_DOCUMENT document, int page_index);
void FPDF_ClosePage(FPDF_PAGE page);

double FPDF_GetPageWidth(FPDF_PAGE page);
double FPDF_GetPageHeight(FPDF_PAGE page);
float FPDF_GetPageWidthF(FPDF_PAGE page);
float FPDF_GetPageHeightF(FPDF_PAGE page);
/* The effective crop box in page space. */
FPDF_BOOL FPDF_GetPageBoundingBox(FPDF_PAGE page, FS_RECTF *rect);

/* Device <-> page coordinates for a page shown at (start, size, rotate). */
FPDF_BOOL FPDF_DeviceToPage(FPDF_PAGE page, int start_x, int start_y, int size_x, int size_y, int rotate, int device_x,
                            int device_y, double *page_x, double *page_y);
FPDF_BOOL FPDF_PageToDevice(FPDF_PAGE page, int start_x, int start_y, int size_x, int size_y, int rotate, double page_x,
                            double page_y, int *device_x, int *device_y);

/* ---- Bitmaps ----------------------------------------------------------- */
#define FPDFBitmap_Unknown 0
#define FPDFBitmap_Gray 1
#define FPDFBitmap_BGR 2
#define FPDFBitmap_BGRx 3
#define FPDFBitmap_BGRA 4
/* Blue, green, red, alpha with the colour premultiplied by alpha: what
   rendering produces natively and QImage::Format_ARGB32_Premultiplied holds
   on a little-endian machine, so a render needs no conversion. */
#define FPDFBitmap_BGRA_Premul 5

/* A 32-bit bitmap owning its buffer: BGRA when alpha is not 0, else BGRx. */
FPDF_BITMAP FPDFBitmap_Create(int width, int height, int alpha);
/* first_scan null: the bitmap owns a new zero-filled buffer; otherwise the
   caller's buffer (stride bytes per line) is used and must outlive the
   bitmap. stride 0 means the tightest 4-byte aligned stride; a stride
   shorter than a line is refused. */
FPDF_BITMAP FPDFBitmap_CreateEx(int width, int height, int format, void *first_scan, int stride);
int FPDFBitmap_GetFormat(FPDF_BITMAP bitmap);
/* color is 0xAARRGGBB; written as is for BGRA, premultiplied for
   BGRA_Premul, alpha ignored otherwise, gray formats take the colour's
   luminance. */
FPDF_BOOL FPDFBitmap_FillRect(FPDF_BITMAP bitmap, int left, int top, int width, int height, FPDF_DWORD color);
void *FPDFBitmap_GetBuffer(FPDF_BITMAP bitmap);
int FPDFBitmap_GetWidth(FPDF_BITMAP bitmap);
int FPDFBitmap_GetHeight(FPDF_BITMAP bitmap);
int FPDFBitmap_GetStride(FPDF_BITMAP bitmap);
void FPDFBitmap_Destroy(FPDF_BITMAP bitmap);

/* ---- Rendering --------------------------------------------------------- */
#define FPDF_ANNOT 0x01
#define FPDF_LCD_TEXT 0x02
#define FPDF_NO_NATIVETEXT 0x04
#define FPDF_GRAYSCALE 0x08
#define FPDF_DEBUG_INFO 0x80
#define FPDF_NO_CATCH 0x100
#define FPDF_RENDER_LIMITEDIMAGECACHE 0x200
#define FPDF_RENDER_FORCEHALFTONE 0x400
#define FPDF_PRINTING 0x800
#define FPDF_RENDER_NO_SMOOTHTEXT 0x1000
#define FPDF_RENDER_NO_SMOOTHIMAGE 0x2000
#define FPDF_RENDER_NO_SMOOTHPATH 0x4000
#define FPDF_REVERSE_BYTE_ORDER 0x10
#define FPDF_CONVERT_FILL_TO_STROKE 0x20

/* Draws the page into the device rectangle (start_x, start_y, size_x,
   size_y) of the bitmap, turned by rotate quarter turns clockwise; only
   pixels inside that rectangle and the bitmap change. */
void FPDF_RenderPageBitmap(FPDF_BITMAP bitmap, FPDF_PAGE page, int start_x, int start_y, int size_x, int size_y,
                           int rotate, int flags);
/* matrix maps the page's default view (points, y downwards, origin at the
   top left of the rotated page, as rendering at 72 dpi shows it) to device
   pixels; clipping is a device rectangle or null for the whole bitmap. */
void FPDF_RenderPageBitmapWithMatrix(FPDF_BITMAP bitmap, FPDF_PAGE page, const FS_MATRIX *matrix,
                                     const FS_RECTF *clipping, int flags);

VY_EXTERN_C_END

#endif
