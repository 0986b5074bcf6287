#pragma once

#include "VyTextEditsGenerationReport.h"

#include <fpdfview.h>

#include <QColor>
#include <QImage>
#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QSharedPointer>
#include <QTransform>

#include <atomic>
#include <memory>
#include <vector>

class QPainter;
class VyPDFCancelToken;
class VyPDFDisplayList;
class VyPDFDocument;
class VyPDFPagePrivateData;
class VyPDFPageText;
class VyPDFTextBoxRedactionInterface;
struct VyPDFCharRange;
struct VyPDFTextSpan;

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

    // When the page was last asked for or shown (the document's use clock);
    // the document's page budget releases the least recently used first.
    quint64 lastUse() const { return m_lastUse.load(std::memory_order_relaxed); }
    void setLastUse(quint64 p_stamp) { m_lastUse.store(p_stamp, std::memory_order_relaxed); }
    // Whether a VyPDFPageKeeper holds the page.
    bool isKept() const { return m_keepCount.load(std::memory_order_relaxed) > 0; }
    // True when the page holds work that would be lost or cut short if it
    // left its slot now: it is kept, its object list holds changes no
    // regeneration wrote yet, or its text shows the current search hit.
    bool mustStayLoaded() const;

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

    // Overlay colours.
    static const QColor SelectionColor;
    static const QColor SearchHighlightColor;
    // The colour of a headline tag level 1..6; invalid for other levels.
    static QColor headlineTagColor(int p_level);

    // The page's text model, made on first use (null when the page is not
    // loaded). It describes the content as it was when made: edits of the
    // content are followed by reloadText().
    VyPDFPageText *pageText() const;
    // The page text when it has been made, else null (it has then neither
    // selection nor highlight).
    VyPDFPageText *madePageText() const { return m_pageText.get(); }
    // Characters of the page text: -1 when its engine text page could not
    // be made, 0 for a page that is not loaded.
    int charCount() const;
    bool hasText() const;
    void clearTextSelection();
    void selectAllText();
    // Drops the page text (selection and highlight go with it); the next
    // use makes a new one from the current content.
    void reloadText();

    // Painting the text overlays over a page drawn at p_origin (view
    // coordinates of the painter, of which p_viewRect is the visible part).
    void paintTextSelection(QPainter *p_painter, const QPointF &p_origin, double p_zoom, int p_viewRotation,
                            const QRectF &p_viewRect) const;
    void paintSearchHighlight(QPainter *p_painter, const QPointF &p_origin, double p_zoom, int p_viewRotation,
                              const QRectF &p_viewRect) const;
    void paintHeadlineTags(QPainter *p_painter, const QPointF &p_origin, double p_zoom, int p_viewRotation,
                           const QRectF &p_viewRect) const;
    void paintTextPolygons(QPainter *p_painter, const QPointF &p_origin, double p_zoom, int p_viewRotation,
                           const QRectF &p_viewRect, const QList<VyPDFTextSpan> &p_spans, const QColor &p_color) const;

    // Removes the selected characters from their text objects, keeping the
    // rest where it was drawn (objects are split, shifted or removed). With
    // p_skipOwn, text objects of the program's own text boxes and signs are
    // left alone. Neither regenerates the content nor reloads the text.
    bool deleteSelectedText(bool p_skipOwn);
    // Redacts the selection: its characters leave the content and black
    // quads cover the selection; the content is regenerated and the text
    // reloaded. Characters of the program's own page text boxes leave the
    // boxes' stored text too, and those boxes are written again. Refuses,
    // changing nothing, when the selection holds text of signs or of
    // document-wide texts (header, footer, page number, watermark), or box
    // text that cannot be found in its box (p_reason says why). True with
    // nothing selected.
    bool blackenSelectedText(QString *p_reason = nullptr);
    // Whether blackening would be refused, and why.
    bool canBlackenSelection(QString *p_reason);
    // Turns the selected text into the program's own editable text boxes,
    // one per direction of writing, and cuts the characters the boxes took
    // (text of the program's own boxes and signs, and characters left out,
    // stay). With p_analysisOnly only
    // the issues and the font mapping are reported; the page stays as it
    // is. One step: when a box cannot be written or the characters cannot
    // be cut, content and private data stay as they were. Code 0 when the
    // page is not loaded, nothing is selected or no rebuilder is installed.
    VyTextEditsGenerationReport convertSelectedTextToEdits(bool p_analysisOnly);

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

    // The page's drawing for printing, recorded as renderIgnoringBlock
    // records it, for drawing on other threads.
    QSharedPointer<VyPDFDisplayList> displayListIgnoringBlock(bool p_annotations, bool p_printing,
                                                              FPDF_FORMHANDLE p_form) const;
    // Tells the document of images a render from this page's list left out
    // (sImagesSkipped), as render() does; nothing when none were.
    void reportSkippedImages(int p_count, quint64 p_largestPixels) const;

    // Page user space to device space of a page drawn at p_origin.
    QTransform transform(const QPointF &p_origin, double p_zoom, int p_viewRotation, bool p_flipY) const;

    // Pixel size of the whole page rendered at the zoom and view rotation.
    static QSize fullPixelSize(double p_widthPt, double p_heightPt, double p_zoom, int p_viewRotation);

private:
    // The blackening of the selected characters of the program's own text
    // boxes, one per box, found in the boxes' text; false (p_reason says
    // why) when blackening must be refused.
    bool findSelectedBoxText(std::vector<std::unique_ptr<VyPDFTextBoxRedactionInterface>> &p_boxes, QString *p_reason);
    void loadGeometry();
    // Removes the characters of the ranges from their text objects (see
    // deleteSelectedText).
    bool deleteTextRanges(const QList<VyPDFCharRange> &p_ranges, bool p_skipOwn);
    // Removes the boxes (their objects and page text documents) again.
    void takeBackTextDocuments(const QList<VyPDFPagePrivateData::TextDocument *> &p_documents);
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
    mutable std::unique_ptr<VyPDFPageText> m_pageText;
    std::unique_ptr<VyPDFPagePrivateData> m_privateData;
    std::atomic<quint64> m_lastUse {0};
    std::atomic<int> m_keepCount {0};

    friend class VyPDFPageKeeper;
};

// Keeps a page in its document's slot while it lives: the document's page
// budget never releases a kept page. Whatever works on a page across events
// (an open editor, a selected text box or image, which point into the
// page's objects and data) holds one. An explicit releasePage() still
// releases the page.
class VyPDFPageKeeper
{
public:
    VyPDFPageKeeper() = default;
    explicit VyPDFPageKeeper(const QSharedPointer<VyPDFPage> &p_page) { reset(p_page); }
    ~VyPDFPageKeeper() { reset(); }
    Q_DISABLE_COPY(VyPDFPageKeeper)

    // Keeps p_page instead (null: none).
    void reset(const QSharedPointer<VyPDFPage> &p_page = QSharedPointer<VyPDFPage>());
    QSharedPointer<VyPDFPage> page() const { return m_page.toStrongRef(); }

private:
    QWeakPointer<VyPDFPage> m_page;
};
