#pragma once

#include "VyPDFAsyncPageRenderer.h"
#include "VyPDFViewTypes.h"

#include <QList>
#include <QObject>
#include <QPixmap>
#include <QPointF>
#include <QPointer>
#include <QRectF>

#include <functional>

class QPainter;
class VyPDFDocument;
class VyPDFDocumentSingleViewBase;

// Paints a single view from a backing pixmap of the view's size, redrawn only
// when something changed: everything after a zoom, scroll or size change,
// only the dirty rectangles after an edit.
class VyPDFViewRenderer : public QObject
{
    Q_OBJECT

public:
    explicit VyPDFViewRenderer(VyPDFDocumentSingleViewBase *view);
    ~VyPDFViewRenderer() override;

    VyPDFDocumentSingleViewBase *view() const { return m_view; }
    const QPixmap &pixmap() const { return m_pixmap; }

    void requestFullRender();
    void setDirtyRects(const QList<QRectF> *rects);
    void markClean();
    bool isClean() const { return m_clean; }
    bool isRenderAll() const { return m_renderAll; }
    const QList<QRectF> &dirtyRects() const { return m_dirtyRects; }

signals:
    void sRequestRender();
    // A page's rendering came back and was painted (or came back empty).
    void sPageShown();

public slots:
    virtual void paint(QPainter *painter);
    virtual void viewChanged(VyPDFViewChangeCauses causes);

protected:
    // The form handle pages are rendered with (form fields drawn), or null.
    FPDF_FORMHANDLE formHandle() const;
    QPointF viewOrigin() const;
    static void setRenderHints(QPainter *painter);
    // Redraws the pixmap through render when it is not clean, then draws it.
    void paintPixmap(QPainter *painter, const std::function<void(QPainter *)> &render);
    // Tells the document which pages this renderer shows or draws ahead:
    // its page budget never releases them.
    void noteShownPages(const QVector<int> &pages);

    VyPDFDocumentSingleViewBase *m_view;
    QPixmap m_pixmap;
    bool m_clean = false;
    QList<QRectF> m_dirtyRects;
    bool m_renderAll = false;

private:
    QPointer<VyPDFDocument> m_shownIn;
};

// Renders the visible page parts synchronously in the GUI thread.
class VyPDFViewImmediateRenderer : public VyPDFViewRenderer
{
    Q_OBJECT

public:
    explicit VyPDFViewImmediateRenderer(VyPDFDocumentSingleViewBase *view);

    QImage renderViewImage();

public slots:
    void paint(QPainter *painter) override;
    void viewChanged(VyPDFViewChangeCauses causes) override;

private:
    void renderPageParts(QPainter *painter, const QColor &background);

    int m_pendingCauses = 0;
    QPointF m_lastOrigin;
};

// Paints what it already has (the last images, scaled to the current view)
// and queues render jobs to its own render thread; finished parts are drawn
// into the pixmap as they arrive.
class VyPDFViewAsyncRenderer : public VyPDFViewRenderer
{
    Q_OBJECT

public:
    explicit VyPDFViewAsyncRenderer(VyPDFDocumentSingleViewBase *view);

    VyPDFAsyncPageRenderer &pageRenderer() { return m_pageRenderer; }

public slots:
    void paint(QPainter *painter) override;
    void viewChanged(VyPDFViewChangeCauses causes) override;
    void onAsyncRenderJobFinished(VyPDFAsyncPageRenderer::RenderJob p_currentGroupResults);

private:
    void queuePageParts(QPainter *painter);
    void onModalLoopEnded();

    VyPDFAsyncPageRenderer m_pageRenderer;
    // A render came back undrawn while rendering was blocked: the view is
    // rendered again once the block has gone.
    bool m_redoWhenUnblocked = false;
    // An undrawn render was asked again already, since the view last
    // changed or a modal loop ended.
    bool m_retriedUndrawn = false;
};
