/*
 * Keeps a single view's picture in a pixmap and redraws it only while it is marked not clean.
 * viewChanged(), setDirtyRects() and requestFullRender() record what is stale. paint() first fits
 * the pixmap to the view; paintPixmap() then runs the subclass's drawing if needed, marks the
 * pixmap clean and copies it out. The immediate renderer draws the page parts within that paint.
 * The asynchronous one paints placeholders and queues jobs, whose results
 * onAsyncRenderJobFinished() later draws into the pixmap.
 */
#include "VyPDFViewRenderer.h"

#include "VyPDFDocumentViewFormField.h"

#include "VyPDFDocumentSingleViewBase.h"
#include "VyPDFDocumentView.h"
#include "VyPDFViewEnv.h"

#include "VyModalLoop.h"
#include "VyPDFDocument.h"
#include "VyPDFLibrary.h"
#include "VyPDFPage.h"

#include <QPainter>
#include <QRegion>
#include <cmath>

// There is no QObject parent, so the creator has to delete the renderer. m_view is a plain pointer
// that does not turn null by itself: the renderer must not paint once the view is gone.
VyPDFViewRenderer::VyPDFViewRenderer(VyPDFDocumentSingleViewBase *view) : QObject(nullptr), m_view(view) { }

// Withdraws this renderer's page list from the document. If the document went first, the QPointer
// is null and there is nothing to withdraw.
VyPDFViewRenderer::~VyPDFViewRenderer()
{
    if (m_shownIn)
        m_shownIn->setShownPages(this, {});
}

void VyPDFViewRenderer::noteShownPages(const QVector<int> &pages)
{
    VyPDFDocument *document = m_view ? m_view->pdfDocument() : nullptr;
    // After a change of document the former one gets an empty list, or it would go on keeping
    // pages for a renderer that no longer shows them.
    if (m_shownIn && m_shownIn != document)
        m_shownIn->setShownPages(this, {});
    m_shownIn = document;
    if (document)
        document->setShownPages(this, pages);
}

void VyPDFViewRenderer::requestFullRender()
{
    m_renderAll = true;
    m_clean = false;
}

// Null clears the list, and an empty list makes the next paint take the whole view. Otherwise the
// rectangles add up until markClean() drops them.
void VyPDFViewRenderer::setDirtyRects(const QList<QRectF> *rects)
{
    m_clean = false;
    if (rects)
        m_dirtyRects.append(*rects);
    else
        m_dirtyRects.clear();
}

void VyPDFViewRenderer::markClean()
{
    m_clean = true;
    m_dirtyRects.clear();
    m_renderAll = false;
}

// Overrides call this before paintPixmap(), which draws nothing while the pixmap is null. A new
// pixmap starts with undefined content, so a size change discards the dirty rectangles and asks
// for everything.
void VyPDFViewRenderer::paint(QPainter *)
{
    if (!m_view)
        return;
    if (m_view->size() != m_pixmap.size()) {
        m_pixmap = QPixmap(m_view->size());
        m_dirtyRects.clear();
        m_renderAll = true;
        m_clean = false;
    }
}

void VyPDFViewRenderer::viewChanged(VyPDFViewChangeCauses) { }

void VyPDFViewRenderer::paintPixmap(QPainter *painter, const std::function<void(QPainter *)> &render)
{
    if (m_pixmap.isNull() || !m_view)
        return;
    painter->save();
    if (!m_clean) {
        QPainter pixmapPainter(&m_pixmap);
        setRenderHints(&pixmapPainter);
        render(&pixmapPainter);
        pixmapPainter.end();
        // Only after render, which still reads the dirty rectangles and m_renderAll that this
        // resets.
        markClean();
    }
    painter->drawPixmap(0, 0, m_pixmap);
    painter->restore();
}

FPDF_FORMHANDLE VyPDFViewRenderer::formHandle() const
{
    // Form fields are drawn with the handle of the document's form-fill
    // environment once it is bound to a view.
    VyPDFDocument *document = m_view ? m_view->pdfDocument() : nullptr;
    // The cast gives null for another kind of form field object, and pages are then rendered with
    // a null form handle.
    auto *form = document ? qobject_cast<VyPDFDocumentViewFormField *>(document->documentFormField()) : nullptr;
    return form && form->view() ? form->formHandle() : nullptr;
}

// Does not check m_view; paintPixmap() and renderViewImage() do so before the drawing code gets
// here.
QPointF VyPDFViewRenderer::viewOrigin() const
{
    return m_view->scrollPosition() + m_view->viewOffset();
}

void VyPDFViewRenderer::setRenderHints(QPainter *painter)
{
    painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setRenderHint(QPainter::TextAntialiasing, true);
}

// ---------------------------------------------------------------------------

VyPDFViewImmediateRenderer::VyPDFViewImmediateRenderer(VyPDFDocumentSingleViewBase *view) : VyPDFViewRenderer(view) { }

void VyPDFViewImmediateRenderer::viewChanged(VyPDFViewChangeCauses causes)
{
    setDirtyRects(nullptr);
    // Causes add up until the next drawing, so a zoom followed by a scroll still redraws
    // everything instead of only shifting the pixmap.
    m_pendingCauses |= int(causes);
}

void VyPDFViewImmediateRenderer::paint(QPainter *painter)
{
    VyPDFViewRenderer::paint(painter);
    paintPixmap(painter, [this](QPainter *pixmapPainter) { renderPageParts(pixmapPainter, Qt::gray); });
}

QImage VyPDFViewImmediateRenderer::renderViewImage()
{
    if (!m_view)
        return QImage();
    const bool renderAll = m_renderAll;
    // Forces the path without pixmap scrolling; the flag is put back below so that the next paint
    // finds it as it was.
    m_renderAll = true;
    QImage image(m_view->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        setRenderHints(&painter);
        renderPageParts(&painter, Qt::transparent);
    }
    m_renderAll = renderAll;
    return image;
}

void VyPDFViewImmediateRenderer::renderPageParts(QPainter *painter, const QColor &background)
{
    const QSize viewSize = m_view->size();
    const QPointF origin = viewOrigin();
    QList<QRectF> rects;
    const int fullChange = ViewResized | ViewZoomed | ViewLayoutChanged | ViewRotated;
    // Outside continuous mode another page takes the place of the old one, so shifting the old
    // pixels would reuse the wrong page.
    const bool pageChangeBlocks = !m_view->isContinuousViewMode() && (m_pendingCauses & ActualPageChanged);
    if (painter->device() == &m_pixmap && !m_renderAll && (m_pendingCauses & ViewScrolled)
        && !(m_pendingCauses & fullChange) && !pageChangeBlocks) {
        // A pixmap must not be scrolled while a painter is active on it. Scrolling down by 30
        // pixels makes d (0, 30): the content moves up by 30 and the exposed region is the 30
        // pixel strip at the bottom, the only part drawn again. begin() resets the painter, hence
        // the second setRenderHints().
        painter->end();
        const QPointF d = origin - m_lastOrigin;
        QRegion exposed;
        m_pixmap.scroll(qRound(-d.x()), qRound(-d.y()), QRect(QPoint(0, 0), viewSize), &exposed);
        painter->begin(&m_pixmap);
        setRenderHints(painter);
        for (const QRect &r : exposed)
            rects.append(QRectF(r));
    } else if (!m_dirtyRects.isEmpty()) {
        rects = m_dirtyRects;
    } else {
        rects.append(QRectF(QPointF(0, 0), QSizeF(viewSize)));
    }
    m_pendingCauses = 0;
    // The next scroll measures its shift from here, so this has to be the origin the pixmap is now
    // drawn for.
    m_lastOrigin = origin;

    const QPainter::CompositionMode mode = painter->compositionMode();
    // Source mode replaces the pixels, alpha included; blending a transparent background over them
    // would change nothing. The old mode returns before the page images are drawn.
    painter->setCompositionMode(QPainter::CompositionMode_Source);
    for (const QRectF &r : qAsConst(rects))
        painter->fillRect(r, background);
    painter->setCompositionMode(mode);

    VyPDFDocument *document = m_view->pdfDocument();
    if (!document)
        return;
    const VyPDFPageLayout &layout = m_view->pageLayout();
    const double scale = vyViewDpiScale() * m_view->zoom();
    const QList<int> pages = m_view->visiblePages();
    for (int index : pages) {
        if (index < 0 || index >= layout.pageSlots.size())
            continue;
        for (const QRectF &r : qAsConst(rects)) {
            QRectF part;
            QPointF widgetPos;
            m_view->visiblePagePart(layout.pageSlots[index].rect, origin, r, &part, &widgetPos);
            if (part.isNull())
                continue;
            // The strong reference keeps the page alive while it renders.
            QSharedPointer<VyPDFPage> page = document->page(index, true).toStrongRef();
            if (!page)
                continue;
            const QImage image = page->render(scale, m_view->rotation(), &part, true, false, false, formHandle());
            if (!image.isNull())
                painter->drawImage(QPoint(int(widgetPos.x()), int(widgetPos.y())), image);
        }
    }
    // After the drawing: the pages just loaded then count in the trim.
    noteShownPages(pages.toVector());
}

// ---------------------------------------------------------------------------

VyPDFViewAsyncRenderer::VyPDFViewAsyncRenderer(VyPDFDocumentSingleViewBase *view)
    : VyPDFViewRenderer(view), m_pageRenderer(view ? view->pdfDocument() : nullptr)
{
    // A direct connection runs the slot in the emitting thread. The slot paints a pixmap and
    // repaints a widget, which belongs in the GUI thread.
    connect(&m_pageRenderer, &VyPDFAsyncPageRenderer::sRenderJobFinished, this,
            &VyPDFViewAsyncRenderer::onAsyncRenderJobFinished, Qt::DirectConnection);
    // Queued: the document library lifts its render block on the same
    // signal first.
    connect(VyModalLoopNotifier::instance(), &VyModalLoopNotifier::sModalLoopEnded, this,
            &VyPDFViewAsyncRenderer::onModalLoopEnded, Qt::QueuedConnection);
}

void VyPDFViewAsyncRenderer::onModalLoopEnded()
{
    m_retriedUndrawn = false;
    // If rendering is still blocked, as with nested loops, the flag stays set for the next loop
    // that ends.
    if (!m_redoWhenUnblocked || VyPDFLibrary::instance()->isRenderingBlocked())
        return;
    m_redoWhenUnblocked = false;
    emit sRequestRender();
}

void VyPDFViewAsyncRenderer::viewChanged(VyPDFViewChangeCauses causes)
{
    // A changed view gives an undrawn page a new attempt.
    m_retriedUndrawn = false;
    setDirtyRects(nullptr);
    // Cached images are kept without rotation; drawn after a rotation they
    // would stand the wrong way.
    if (causes == VyPDFViewChangeCauses(ViewRotated))
        m_pageRenderer.clearCache();
}

void VyPDFViewAsyncRenderer::paint(QPainter *painter)
{
    VyPDFViewRenderer::paint(painter);
    paintPixmap(painter, [this](QPainter *pixmapPainter) { queuePageParts(pixmapPainter); });
}

void VyPDFViewAsyncRenderer::queuePageParts(QPainter *painter)
{
    const QPointF origin = viewOrigin();
    // A full pass clears the view, shows placeholders and may read ahead. A partial one leaves the
    // old pixels standing until the new parts arrive, so an edit does not flash.
    const bool full = m_dirtyRects.isEmpty();
    QList<QRectF> rects;
    if (full) {
        rects.append(QRectF(QPointF(0, 0), QSizeF(m_view->size())));
        painter->fillRect(rects.first(), Qt::gray);
    } else {
        rects = m_dirtyRects;
    }

    // Placeholders: copies of the cached results, taken under the queue mutex
    // and mapped after it is released (mapping may read page geometry).
    struct Placeholder
    {
        int pageNr;
        QRectF pageRect;
        QImage image;
    };
    QList<Placeholder> placeholders;
    if (full) {
        const std::lock_guard<std::mutex> locker(m_pageRenderer.mutex());
        for (const VyPDFAsyncPageRenderer::RenderJob *cached : m_pageRenderer.cache())
            if (cached->done && cached->valid && !cached->readAhead)
                placeholders.append({cached->pageNr, cached->pageRect, cached->image});
    }

    const VyPDFPageLayout &layout = m_view->pageLayout();
    const QList<int> pages = m_view->visiblePages();
    const FPDF_FORMHANDLE form = formHandle();
    QList<VyPDFAsyncPageRenderer::RenderJob *> jobs;
    for (int index : pages) {
        if (index < 0 || index >= layout.pageSlots.size())
            continue;
        for (const QRectF &r : qAsConst(rects)) {
            QRectF part;
            QPointF widgetPos;
            m_view->visiblePagePart(layout.pageSlots[index].rect, origin, r, &part, &widgetPos);
            if (part.isNull())
                continue;
            const QRectF target(widgetPos, part.size());
            if (full)
                painter->fillRect(target, Qt::white);
            if (full && !placeholders.isEmpty()) {
                painter->setClipRect(r);
                for (Placeholder &p : placeholders) {
                    if (!pages.contains(p.pageNr))
                        continue;
                    // A copy, because mapPoint() takes the page by pointer.
                    int page = p.pageNr;
                    // The cached rectangle is relative to the unrotated page, so mapping its
                    // corners fits the old image to the present zoom, scroll and rotation.
                    // Rotation can swap the corners: (300, 0) and (0, 400) give a width of -300,
                    // which normalized() turns into 300.
                    const QPointF a = m_view->mapPoint(p.pageRect.topLeft(), UnrotatedPageNorm, WidgetPx, &page);
                    const QPointF b = m_view->mapPoint(p.pageRect.bottomRight(), UnrotatedPageNorm, WidgetPx, &page);
                    const QRectF drawRect = QRectF(a, b).normalized();
                    if (drawRect.intersects(r))
                        painter->drawImage(drawRect, p.image);
                }
                painter->setClipping(false);
            }
            VyPDFAsyncPageRenderer::RenderJob *job = new VyPDFAsyncPageRenderer::RenderJob;
            job->pageNr = index;
            job->zoom = m_view->zoom();
            job->rotation = m_view->rotation();
            job->clip = true;
            job->clipRect = part;
            job->targetRect = target;
            int page = index;
            const QPointF a = m_view->mapPoint(target.topLeft(), WidgetPx, UnrotatedPageNorm, &page);
            const QPointF b = m_view->mapPoint(target.bottomRight(), WidgetPx, UnrotatedPageNorm, &page);
            // Stored relative to the page, so that the result can serve as a placeholder after the
            // view has changed.
            job->pageRect = QRectF(a, b).normalized();
            job->formHandle = form;
            // Partial results are not stored, being mere fragments, and do not read the cache,
            // which may predate the edit. A full pass reads it unless m_renderAll demands fresh
            // drawing.
            job->storeInCache = full;
            job->useCache = full && !m_renderAll;
            jobs.append(job);
        }
    }
    // The page after the visible ones, drawn whole (up to twice the view's
    // pixels): going to it then shows it without waiting for its drawing.
    const int next = pages.isEmpty() ? -1 : pages.last() + 1;
    if (full && next > 0 && next < layout.pageSlots.size() && !pages.contains(next)) {
        const QRect pagePx = VyPDFDocumentSingleViewBase::pagePixelRect(layout.pageSlots[next].rect, origin);
        // For a view of 1000 x 800 the limit is 3,200,000 pixels: a page of 1600 x 2000 just
        // passes. The products are 64-bit, so a high zoom cannot overflow them.
        if (!pagePx.isEmpty()
            && qint64(pagePx.width()) * pagePx.height() <= 4 * qint64(m_view->width()) * m_view->height()) {
            VyPDFAsyncPageRenderer::RenderJob *job = new VyPDFAsyncPageRenderer::RenderJob;
            job->pageNr = next;
            job->zoom = m_view->zoom();
            job->rotation = m_view->rotation();
            // This image has no place in the widget yet, so its target starts at (0, 0);
            // onAsyncRenderJobFinished() ignores it.
            job->targetRect = QRectF(QPointF(0, 0), QSizeF(pagePx.size()));
            job->pageRect = QRectF(0, 0, 1, 1);
            job->formHandle = form;
            job->useCache = false;
            job->readAhead = true;
            jobs.append(job);
        }
    }
    QVector<int> shown = pages.toVector();
    if (next > 0 && next < layout.pageSlots.size())
        shown.append(next);
    // Reported before queueing, so the page budget already spares these pages when their jobs run.
    // The next page counts even if no job was made for it.
    noteShownPages(shown);
    m_pageRenderer.queueJobs(jobs, full);
    // The jobs still belong to this method, so nothing may keep these pointers after queueJobs()
    // returns.
    qDeleteAll(jobs);
}

void VyPDFViewAsyncRenderer::onAsyncRenderJobFinished(VyPDFAsyncPageRenderer::RenderJob p_job)
{
    if (!m_view || p_job.readAhead)
        return;
    if (p_job.done && !p_job.valid) {
        // Nothing to draw: rendering was blocked (a modal loop ran, as while
        // a document opens with a question), or the page could not be
        // recorded. The view keeps the blank page unless it renders again:
        // at its next paint, and by itself once the block is gone (once
        // only when nothing blocked it, for a page that never records).
        requestFullRender();
        emit sPageShown();
        if (VyPDFLibrary::instance()->isRenderingBlocked()) {
            m_redoWhenUnblocked = true;
            return;
        }
        // Without this stop, a page that never records would cycle endlessly between empty result
        // and new request.
        if (m_retriedUndrawn)
            return;
        m_retriedUndrawn = true;
        emit sRequestRender();
        return;
    }
    // The page may have left the view since its job was queued; its image is then not drawn.
    if (!m_pixmap.isNull() && p_job.done && p_job.valid && m_view->visiblePages().contains(p_job.pageNr)) {
        {
            // The inner scope ends this painter before repaint() reads the pixmap.
            QPainter painter(&m_pixmap);
            setRenderHints(&painter);
            painter.drawImage(p_job.targetRect.topLeft(), p_job.image);
        }
        // Shown at once: a scheduled update waits for the event loop to
        // come round, a few milliseconds, far longer than painting the
        // page's part of the pixmap.
        if (m_clean && m_view->isVisible()) {
            m_view->repaint(p_job.targetRect.toAlignedRect());
            emit sPageShown();
            return;
        }
    }
    // Reached when the pixmap awaits a redraw, the view is hidden or the result was not drawn: an
    // ordinary update is requested instead.
    emit sRequestRender();
    emit sPageShown();
}
