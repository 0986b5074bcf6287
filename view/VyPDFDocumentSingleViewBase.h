#pragma once

#include "VyPDFPageLayout.h"
#include "VyPDFViewTypes.h"

#include <QList>
#include <QPair>
#include <QPointF>
#include <QTimer>
#include <QTransform>
#include <QVector2D>
#include <QWidget>

class VyPDFDocument;
class VyPDFDocumentView;
class VyPDFPageGeometryCache;
class VyPDFViewRenderer;

// Quarter turns of a point in a box of width w and height h.
QPointF rotatePointInBox(const QPointF &point, int fromRotation, int toRotation, double width, double height);
QPointF rotatePointInBoxOpposite(const QPointF &point, int fromRotation, int toRotation, double width, double height);

// The widget that shows the pages of one document: view state (zoom, view
// mode, rotation, actual page, scroll position), the page layout, visible
// pages, coordinate mapping and change notification once per event-loop turn.
// It paints through a renderer picked from "view/render_async".
class VyPDFDocumentSingleViewBase : public QWidget
{
    Q_OBJECT

public:
    static const QVector<double> &zoomSteps();

    VyPDFDocumentSingleViewBase(QWidget *parent, VyPDFDocumentView *documentView);
    ~VyPDFDocumentSingleViewBase() override;

    VyPDFDocumentView *documentView() const { return m_documentView; }
    VyPDFDocument *pdfDocument() const;
    // The document's page geometry cache, or null without a PDF document.
    virtual const VyPDFPageGeometryCache *pageGeometries() const;

    double zoom() const { return m_zoom; }
    int viewMode() const { return m_viewMode; }
    int rotation() const { return m_rotation; }
    int actualPageNr() const { return m_actualPage; }
    QPointF scrollPosition() const { return m_scrollPosition; }
    QSize viewportSize() const { return m_viewportSize; }
    QPointF viewOffset();
    bool isContinuousViewMode() const;
    bool isMultiPageViewMode() const;

    const VyPDFPageLayout &pageLayout();
    const QList<int> &visiblePages();

    int pageAtWidgetPos(const QPointF &widgetPos);
    int nearestPageAt(const QPointF &layoutPos);
    int nearestPageAtWidgetPos(const QPointF &widgetPos);

    QPointF mapPoint(const QPointF &point, VyPDFViewSpace from, VyPDFViewSpace to, int *page = nullptr,
                     bool findPage = false);
    QVector2D mapVector(const QVector2D &vector, VyPDFViewSpace from, VyPDFViewSpace to, int *page = nullptr,
                        bool findPage = false);
    QTransform pageToViewTransform(int page, bool flipped);

    void visiblePagePart(const QRectF &pageRect, const QPointF &originLayoutPos, const QRectF &clipRect, QRectF *part,
                         QPointF *widgetPos) const;
    // The whole page's pixels in the widget, as visiblePagePart cuts its
    // parts from them.
    static QRect pagePixelRect(const QRectF &pageRect, const QPointF &originLayoutPos);

    void requestRepaint(bool renderAll, bool renderRects, const QList<QRectF> *rects);
    void notifyViewChanged(VyPDFViewChangeCauses causes, int previousPage = -1, int currentPage = -1);

    void setZoom(double zoom);
    void stepZoom(int direction);

    VyPDFViewRenderer *renderer() const { return m_renderer; }
    bool isCenteredWhenSmaller() const { return m_centeredWhenSmaller; }

signals:
    void sViewChanged(VyPDFViewChangeCauses p_causes);
    void sActualPageNrChanged(int p_previousPageNr, int p_currentPageNr);
    // The renderer showed a page it rendered (see VyPDFViewRenderer::sPageShown).
    void sPageShown();

public slots:
    virtual void onViewChangedTimerTimeout();
    void onViewRendererRequestRender();

protected:
    virtual void viewChanged(VyPDFViewChangeCauses causes);
    virtual void actualPageNrChanged(int previous, int current);
    virtual void paintOverlays(QPainter *painter);

    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

    void ensureRenderer();
    // Follows another document view; the next paint creates a renderer for it.
    void replaceDocumentView(VyPDFDocumentView *documentView);
    // Setters for the subclasses' navigation; they mark what depends on them
    // dirty but do not notify.
    void setScrollPositionValue(const QPointF &position);
    void setActualPageValue(int page);
    void setViewModeValue(int mode);
    void setRotationValue(int rotation);
    void setCenteredWhenSmaller(bool centered);
    void markLayoutDirty();
    void markVisiblePagesDirty();
    void markViewOffsetDirty();

private:
    // Visits the page candidates near the layout point, nearest estimate first.
    template<typename Visit>
    void visitPageCandidates(double y, Visit visit);

    VyPDFDocumentView *m_documentView = nullptr;
    double m_zoom = 1.0;
    int m_viewMode = 0;
    int m_rotation = 0;
    int m_actualPage = 0;
    QPointF m_scrollPosition;
    QSize m_viewportSize;
    bool m_centeredWhenSmaller = true;
    VyPDFPageLayout m_layout;
    bool m_layoutDirty = true;
    QList<int> m_visiblePages;
    bool m_visiblePagesDirty = true;
    QPointF m_viewOffset;
    bool m_viewOffsetDirty = true;
    VyPDFViewRenderer *m_renderer = nullptr;
    QTimer m_changeTimer;
    VyPDFViewChangeCauses m_gatheredCauses;
    QList<QPair<int, int>> m_pageChanges;
};
