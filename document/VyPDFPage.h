#pragma once

#include <fpdfview.h>

#include <QImage>
#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QSharedPointer>
#include <QTransform>

#include <memory>

class VyPDFCancelToken;
class VyPDFDisplayList;
class VyPDFDocument;
class VyPDFPagePrivateData;

// Load states of a page.
enum VyPDFPageLoadState : int {
    VyPDFPageNotLoaded = -2, // constructed, no load attempt made yet
    VyPDFPageClosed = -1, // set by the destructor
    VyPDFPageLoaded = 0,
    VyPDFPagePageError = 1, // the engine refused the page with its page error
    VyPDFPageNoAttempt = 2, // no document, negative index or a new page without a positive size
    VyPDFPageEngineRefused = 3 // the engine refused the page for another reason
};

// One loaded page of a VyPDFDocument. The document keeps it in its page slots
// through a shared pointer. Every engine call runs under the engine lock.
class VyPDFPage : public QObject
{
    Q_OBJECT

public:
    // Loads page p_index of the document, or with p_create inserts a new empty
    // page of p_width by p_height points at p_index.
    VyPDFPage(VyPDFDocument *p_document, int p_index, double p_width = 0.0, double p_height = 0.0,
              bool p_create = false);
    ~VyPDFPage() override;

    int loadState() const { return m_loadState; }
    bool isLoaded() const { return m_loadState == VyPDFPageLoaded; }
    VyPDFDocument *document() const { return m_document; }
    FPDF_PAGE handle() const { return m_handle; }
    int index() const { return m_index; }
    void setIndex(int p_index) { m_index = p_index; }
    double widthPt() const { return m_widthPt; }
    double heightPt() const { return m_heightPt; }
    QRectF boundingBox() const { return m_boundingBox; }
    int rotation() const { return m_rotation; }
    double diagonal() const;

    // Closes the engine page ahead of the object (its document is closing);
    // the page is then in load state -1 and does nothing.
    void closeEnginePage();

    // The page's own data (text boxes, placed signs), made on first request;
    // null when the page is not loaded.
    VyPDFPagePrivateData *privateData();
    // Stores the page's own data into the page when it has any that
    // changed (before saving, and before the page leaves its slot).
    void writePrivateData();

    // Sets the page's Rotate entry (quarter turns) and reloads the geometry.
    void setRotation(int p_quarterTurns);

    // Text access. The page text model is not part of this page yet: a page
    // reports no characters and has no selection to clear.
    int charCount() const;
    bool hasText() const;
    void clearTextSelection();
    void selectAllText();
    void reloadText();

    // The page's drawing as render() draws it, recorded under the engine
    // lock for drawing without it (VyPDFDisplayList::render), on any thread.
    // Null while rendering is blocked, when the page is not loaded or shows
    // nothing, or p_cancel (may be null) was cancelled.
    QSharedPointer<VyPDFDisplayList> displayList(bool p_annotations, bool p_printing, FPDF_FORMHANDLE p_form,
                                                 const VyPDFCancelToken *p_cancel = nullptr) const;

    // Renders the page into an image (Format_ARGB32_Premultiplied): the
    // drawing is recorded under the engine lock and drawn outside it, large
    // images in bands on the render pool. A null image while rendering is
    // blocked, when the page is not loaded, the size rounds to nothing or
    // p_cancel (may be null) was cancelled meanwhile. Without a form handle,
    // a printing render with p_annotations off still draws the form fields:
    // they always print. Images too large to decode are left out and
    // reported through the document's sImagesSkipped().
    QImage render(double p_zoom, int p_viewRotation, const QRectF *p_clip, bool p_annotations, bool p_printing,
                  bool p_grayscale, FPDF_FORMHANDLE p_form, const VyPDFCancelToken *p_cancel = nullptr) const;
    // The same render, also while rendering is blocked, for this one call.
    // The print job and its preview draw through it while their own modal
    // loop holds the block; the shared block count stays untouched, so no
    // other render slips through meanwhile.
    QImage renderIgnoringBlock(double p_zoom, int p_viewRotation, const QRectF *p_clip, bool p_annotations,
                               bool p_printing, bool p_grayscale, FPDF_FORMHANDLE p_form) const;

    // Page user space to device space of a page drawn at p_origin.
    QTransform transform(const QPointF &p_origin, double p_zoom, int p_viewRotation, bool p_flipY) const;

    // Pixel size of the whole page rendered at the zoom and view rotation.
    static QSize fullPixelSize(double p_widthPt, double p_heightPt, double p_zoom, int p_viewRotation);

private:
    void loadGeometry();
    QImage renderImage(double p_zoom, int p_viewRotation, const QRectF *p_clip, bool p_annotations, bool p_printing,
                       bool p_grayscale, FPDF_FORMHANDLE p_form, bool p_ignoreBlock,
                       const VyPDFCancelToken *p_cancel) const;
    QSharedPointer<VyPDFDisplayList> recordDisplayList(bool p_annotations, bool p_printing, FPDF_FORMHANDLE p_form,
                                                       bool p_ignoreBlock, const VyPDFCancelToken *p_cancel) const;

    VyPDFDocument *m_document = nullptr;
    FPDF_PAGE m_handle = nullptr;
    int m_index = -1;
    int m_loadState = VyPDFPageNotLoaded;
    double m_widthPt = 0.0;
    double m_heightPt = 0.0;
    QRectF m_boundingBox;
    int m_rotation = 0;
    // Points per user space unit (the page's UserUnit).
    double m_userUnit = 1.0;
    std::unique_ptr<VyPDFPagePrivateData> m_privateData;
};
