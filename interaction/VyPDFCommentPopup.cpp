/*
 * Shows one comment window over a PDF page, lets the user move, resize and close it, and stores
 * its text in the annotation. Drawing enters through paint, which rereads the open state, lets
 * updateGeometry turn the stored rectangle into widget pixels, has render refresh the cached
 * pixmap when m_dirty is set, and then draws that pixmap. The mouse handlers test against the
 * rectangles left by the last updateGeometry and write a new rectangle into the annotation, where
 * the next paint picks it up. Typing only restarts a timer here; its signal lets the listener
 * fetch the text and call setText.
 */
#include "VyPDFCommentPopup.h"

#include "VyPDFAnnotationInteractable.h"
#include "VyPDFCommentRichText.h"
#include "VyPDFDocumentViewInteraction.h"
#include "VyPDFInteractionManager.h"

#include "VyPDFDocumentSingleView.h"
#include "VyPDFDocumentView.h"

#include "VyApplication.h"
#include "VyGeometry.h"
#include "VyHelpers.h"
#include "VyDocument.h"
#include "VyPDFAnnotationHelper.h"
#include "VyPDFConversionUtils.h"
#include "VyPDFLibrary.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVector>

#include <cmath>

namespace {

// Kept inside a function so that the list comes into being on first use; Qt needs the application
// object before a pixmap can be made.
QVector<QPixmap> &noteIcons()
{
    static QVector<QPixmap> icons;
    return icons;
}

// Called for each window built, but once the list is filled the call returns at once. render uses
// the icon index as a position in this list, so a path cannot be inserted in the middle without
// shifting the others.
void loadNoteIcons()
{
    if (!noteIcons().isEmpty())
        return;
    // In the order of the note icon indices.
    static const char *paths[] = {
            ":img/text_annot/check.svg",        ":img/text_annot/circle.svg",     ":img/text_annot/comment.svg",
            ":img/text_annot/cross.svg",        ":img/text_annot/crosshairs.svg", ":img/text_annot/help.svg",
            ":img/text_annot/insert.svg",       ":img/text_annot/key.svg",        ":img/text_annot/newparagraph.svg",
            ":img/text_annot/note.svg",         ":img/text_annot/paragraph.svg",  ":img/text_annot/rightarrow.svg",
            ":img/text_annot/rightpointer.svg", ":img/text_annot/star.svg",       ":img/text_annot/uparrow.svg",
            ":img/text_annot/upleftarrow.svg"};
    for (const char *path : paths)
        noteIcons().append(loadIcon(QLatin1String(path)).pixmap(24, 24, QIcon::Normal, QIcon::Off));
}

// Falls back to 1.0 without an application or with a scale that is not positive, because
// mouseMoveEvent divides by this value.
double dpiScale()
{
    VyApplication *app = VyApplication::instance();
    return app && app->dpiScale() > 0 ? app->dpiScale() : 1.0;
}

// PDF y grows upwards while QRectF expects top() to be the smaller y. Left 10, bottom 100, right
// 110, top 200 gives top() 100 and bottom() 200, so in the code below bottom() is the upper edge
// on the page.
QRectF normalizedRect(const FS_RECTF &r)
{
    return QRectF(QPointF(r.left, r.bottom), QPointF(r.right, r.top)).normalized();
}

void markModified(VyPDFDocumentSingleView *p_view)
{
    if (p_view && p_view->documentView())
        if (VyDocument *doc = p_view->documentView()->document())
            doc->setModified(true);
}

} // namespace

VyPDFCommentPopup::VyPDFCommentPopup(FPDF_DOCUMENT p_document, VYPDF_ANNOTDICT p_popup, VYPDF_ANNOTDICT p_parent,
                                     int p_page)
    : m_document(p_document), m_popup(p_popup), m_parent(p_parent), m_page(p_page)
{
    loadNoteIcons();
    m_open = isOpen();
    VyPDFEngineLocker lock;
    m_textNote = m_parent && m_popup && VyPDFAnnotDict_GetSubtype(m_parent) == FPDF_ANNOT_TEXT;
}

// Text still waiting for the timer is not stored here; whoever deletes the window has to commit it
// first.
VyPDFCommentPopup::~VyPDFCommentPopup()
{
    stopTextChangedDelay();
}

bool VyPDFCommentPopup::usable() const
{
    return m_document && m_popup && m_open;
}

bool VyPDFCommentPopup::isOpen() const
{
    VyPDFEngineLocker lock;
    return m_popup && VyPDFAnnotDict_GetOpen(m_popup);
}

bool VyPDFCommentPopup::isTextNote() const
{
    return m_textNote;
}

bool VyPDFCommentPopup::hasPendingTextChange() const
{
    return m_delayTimer && m_delayTimer->isActive();
}

bool VyPDFCommentPopup::parentSupported() const
{
    return m_parent && FPDFAnnot_IsSupportedSubtype(VyPDFAnnotDict_GetSubtype(m_parent));
}

// Decided key by key, so the author may come from the parent while the colour comes from the Popup
// annotation. The result is null when the choice falls on a null m_popup, hence the checks in the
// callers.
VYPDF_ANNOTDICT VyPDFCommentPopup::sourceFor(const char *p_key) const
{
    VyPDFEngineLocker lock;
    return parentSupported() && VyPDFAnnotDict_HasKey(m_parent, p_key) ? m_parent : m_popup;
}

// Treats RC and Contents as one unit: a parent with nothing but Contents still wins over a Popup
// annotation with RC, so the two forms are not mixed from different annotations.
VYPDF_ANNOTDICT VyPDFCommentPopup::textSource() const
{
    VyPDFEngineLocker lock;
    if (parentSupported() && (VyPDFAnnotDict_HasKey(m_parent, "RC") || VyPDFAnnotDict_HasKey(m_parent, "Contents")))
        return m_parent;
    return m_popup;
}

bool VyPDFCommentPopup::isRichText() const
{
    VyPDFEngineLocker lock;
    VYPDF_ANNOTDICT source = textSource();
    return source && VyPDFAnnotDict_HasRichText(source);
}

QString VyPDFCommentPopup::richText() const
{
    // Held across choosing the source and reading it. textSource locks again inside, so the locker
    // has to stay re-entrant.
    VyPDFEngineLocker lock;
    VYPDF_ANNOTDICT source = textSource();
    if (!source)
        return QString();
    return VyPDFAnnotDict_HasRichText(source) ? VyPDFAnnotationHelper::annotationRichText(source)
                                              : VyPDFAnnotationHelper::annotationContents(source);
}

void VyPDFCommentPopup::loadText(QTextDocument *p_document) const
{
    VyPDFCommentRichText::load(p_document, richText(), isRichText());
}

QString VyPDFCommentPopup::author() const
{
    VYPDF_ANNOTDICT s = sourceFor("T");
    return s ? VyPDFAnnotationHelper::annotationAuthor(s) : QString();
}

QString VyPDFCommentPopup::subject() const
{
    VYPDF_ANNOTDICT s = sourceFor("Subj");
    return s ? VyPDFAnnotationHelper::annotationSubject(s) : QString();
}

QString VyPDFCommentPopup::modificationDateText() const
{
    VYPDF_ANNOTDICT s = sourceFor("M");
    const QString raw = s ? VyPDFAnnotationHelper::annotationModificationDateText(s) : QString();
    QDateTime date;
    if (parsePdfDateString(raw, date))
        return date.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
    // A date that cannot be parsed is shown as it is stored.
    return raw;
}

// Unlike textSource, the target does not depend on the keys present: a supported parent receives
// the text even when it was read from the Popup annotation. The plain and rich forms must describe
// the same text, as readers may use either.
void VyPDFCommentPopup::setText(const QString &p_plain, const QString &p_richText)
{
    {
        VyPDFEngineLocker lock;
        VYPDF_ANNOTDICT target = parentSupported() ? m_parent : m_popup;
        if (target) {
            VyPDFAnnotationHelper::setAnnotationRichText(target, p_richText);
            VyPDFAnnotationHelper::setAnnotationContents(target, p_plain);
            VyPDFAnnotationHelper::setAnnotationModificationDate(target, QDateTime::currentDateTime());
        }
    }
    m_dirty = true;
}

void VyPDFCommentPopup::setOpen(bool p_open)
{
    VyPDFEngineLocker lock;
    if (m_popup)
        VyPDFAnnotDict_SetOpen(m_popup, p_open);
    // Read back instead of copied from p_open, so m_open matches the annotation and becomes false
    // when there is no Popup annotation.
    m_open = isOpen();
}

void VyPDFCommentPopup::setRequiredCursor(const VyCursorSpec &p_cursor)
{
    if (p_cursor == m_requiredCursor)
        return;
    m_requiredCursor = p_cursor;
    emit sRequiredCursorChanged(p_cursor);
}

// Computes each part twice: the Local rectangles start at the window's own corner and serve
// render, the Widget ones are shifted to the view and serve painting and hit tests. An early
// return leaves the previous rectangles in place.
void VyPDFCommentPopup::updateGeometry(VyPDFDocumentSingleView *p_view)
{
    if (!p_view || !m_popup)
        return;
    VyPDFEngineLocker lock;
    FS_RECTF r;
    if (!VyPDFAnnotDict_GetRect(m_popup, &r))
        return;
    const QRectF rect = normalizedRect(r);
    if (!std::isfinite(rect.width()) || !std::isfinite(rect.height()))
        return;
    int page = m_page;
    // Left and larger y: the window's upper-left corner in PDF space. Only this point is mapped
    // through the view; width and height below use the dpi scale alone, so zooming moves the
    // window but does not resize it.
    const QPointF corner = p_view->mapPoint(QPointF(rect.left(), rect.bottom()), PdfUserSpace, WidgetPx, &page);
    const double s = dpiScale();
    const double W = rect.width() * s, H = rect.height() * s;
    m_frameLocal = QRectF(0, 0, W, H);
    // For a window of 200 x 150 the content is 192 x 103 at (4, 32). It ends at y 135, which
    // leaves 32 pixels above for title and date and 15 below for the grips.
    m_contentLocal = QRectF(4, 32, W - 8, H - 47);
    m_closeLocal = QRectF(W - 16, 3, 12, 12);
    m_iconLocal = QRectF(3, 3, 24, 24);
    if (isTextNote()) {
        // The title starts after the icon and stops 5 pixels before the close button: with W = 200
        // it runs from 32 to 179, so 147 wide.
        const double left = m_iconLocal.right() + 5;
        m_titleLocal = QRectF(left, 3, m_closeLocal.left() - 5 - left, 12);
    } else {
        m_titleLocal = QRectF(5, 3, m_closeLocal.left() - 5, 12);
    }
    m_dateLocal = m_titleLocal.translated(0, m_titleLocal.height());
    m_leftGripLocal = QRectF(1, H - 10, 9, 9);
    m_rightGripLocal = QRectF(W - 10, H - 10, 9, 9);
    const QPointF d = corner;
    m_frameWidget = m_frameLocal.translated(d);
    m_contentWidget = m_contentLocal.translated(d);
    m_closeWidget = m_closeLocal.translated(d);
    m_iconWidget = m_iconLocal.translated(d);
    m_titleWidget = m_titleLocal.translated(d);
    m_dateWidget = m_dateLocal.translated(d);
    m_leftGripWidget = m_leftGripLocal.translated(d);
    m_rightGripWidget = m_rightGripLocal.translated(d);
    // Cleared first, so that without a parent or a readable rectangle it stays invalid and paint
    // draws no connector.
    m_parentWidget = QRectF();
    FS_RECTF pr;
    if (m_parent && VyPDFAnnotDict_GetRect(m_parent, &pr)) {
        const QRectF parentRect = normalizedRect(pr);
        // mapPoint gets the address of page, so the variable is set again before each call in case
        // the last one changed it.
        page = m_page;
        const QPointF a = p_view->mapPoint(QPointF(parentRect.left(), parentRect.top()), PdfUserSpace, WidgetPx, &page);
        page = m_page;
        const QPointF b =
                p_view->mapPoint(QPointF(parentRect.right(), parentRect.bottom()), PdfUserSpace, WidgetPx, &page);
        m_parentWidget = QRectF(a, b).normalized();
    }
}

QColor VyPDFCommentPopup::baseColor() const
{
    VyPDFEngineLocker lock;
    // Yellow is the starting value and stands when there is no annotation to ask. Alpha is read
    // but ignored, since paint sets the opacity itself.
    unsigned r = 255, g = 255, b = 0, a = 255;
    if (VYPDF_ANNOTDICT s = sourceFor("C"))
        VyPDFAnnotDict_GetColor(s, 0, &r, &g, &b, &a);
    return QColor(int(qMin(r, 255u)), int(qMin(g, 255u)), int(qMin(b, 255u)), 255);
}

// Draws the whole window into m_pixmap in local coordinates; updateGeometry must have run before.
// The colour is remembered in m_color so that paint can notice when the annotation's colour
// changes.
void VyPDFCommentPopup::render()
{
    if (!m_popup)
        return;
    VyPDFEngineLocker lock;
    const QColor base = baseColor();
    m_color = base;
    // The signs flip with the brightness of the base colour, so border, cross and grip lines stand
    // out on bright and dark windows alike.
    const bool bright = perceivedBrightness(base) >= 0.5;
    const QColor border = lightenColor(base, bright ? -0.2 : 0.2, 1.0);
    const QColor foreground = lightenColor(base, bright ? -0.4 : 0.4, 1.0);
    const QColor grip2 = lightenColor(base, bright ? 0.4 : -0.4, 1.0);
    const QRect frame = m_frameWidget.toAlignedRect();
    // Bounds the memory a huge or broken rectangle could ask for. The null pixmap left behind
    // makes the next paint try again.
    if (frame.width() <= 0 || frame.height() <= 0 || frame.width() > 8192 || frame.height() > 8192) {
        m_pixmap = QPixmap();
        return;
    }
    if (m_pixmap.isNull() || !qFuzzyCompare(double(m_pixmap.width()), m_frameWidget.width())
        || !qFuzzyCompare(double(m_pixmap.height()), m_frameWidget.height()))
        m_pixmap = QPixmap(frame.size());
    // A new pixmap has undefined content and a reused one still holds the last drawing.
    m_pixmap.fill(Qt::transparent);
    QPainter p(&m_pixmap);
    p.setRenderHints(QPainter::SmoothPixmapTransform | QPainter::Antialiasing | QPainter::TextAntialiasing);
    const QRect F = m_frameLocal.toAlignedRect();
    const QRect C = m_contentLocal.toAlignedRect();
    // Four bands around the content. QRect's right() and bottom() are inclusive, so for a 200 x
    // 150 window the right band starts at x 195, on the content's last column; the white fill
    // further down has to come later to cover that overlap.
    p.fillRect(QRect(F.left(), F.top() + C.top(), C.left(), C.height()), base);
    p.fillRect(QRect(C.right() + F.left(), F.top() + C.top(), F.width() - C.right(), C.height()), base);
    p.fillRect(QRect(F.left(), F.top(), F.width(), C.top()), base);
    p.fillRect(QRect(F.left(), C.bottom() + F.top(), F.width(), F.height() - C.bottom()), base);
    p.setPen(border);
    p.setBrush(Qt::NoBrush);
    // With a one pixel pen drawRect reaches one pixel beyond the rectangle, so without the
    // adjustment the right and lower border would fall outside the pixmap.
    p.drawRect(F.adjusted(0, 0, -1, -1));
    p.fillRect(C.translated(F.topLeft()), Qt::white);
    p.drawRect(C.translated(F.topLeft()));
    const QRect R = m_closeLocal.toAlignedRect();
    p.setBrush(base);
    p.drawRoundedRect(R, 2, 2);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(foreground, 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    p.drawLine(QPoint(R.left() + 4, R.top() + 4), QPoint(R.right() - 3, R.bottom() - 3));
    p.drawLine(QPoint(R.right() - 3, R.top() + 4), QPoint(R.left() + 4, R.bottom() - 3));
    if (isTextNote()) {
        const int icon = VyPDFAnnotationHelper::textNoteIcon(m_parent);
        if (icon >= 0 && icon < noteIcons().size())
            p.drawPixmap(m_iconLocal.toAlignedRect(), noteIcons().at(icon), QRect(0, 0, 24, 24));
    }
    const QString a = author(), s = subject();
    // Without author and subject the date line is left out as well.
    if (!a.isEmpty() || !s.isEmpty()) {
        const QString title = !a.isEmpty() ? a + QStringLiteral(": ") + s : s;
        if (m_titleLocal.isValid())
            p.drawText(m_titleLocal, title, QTextOption());
        if (m_dateLocal.isValid())
            p.drawText(m_dateLocal, modificationDateText(), QTextOption());
    }
    // The text is laid out anew at the content's width and clipped to its height; longer text is
    // cut off, as this picture does not scroll. save and restore keep the translation from
    // shifting the grip drawn next.
    if (m_contentLocal.isValid() && !richText().isEmpty()) {
        p.save();
        p.translate(m_contentLocal.topLeft());
        VyPDFSafeTextDocument doc;
        doc.setPageSize(m_contentLocal.size());
        loadText(&doc);
        doc.drawContents(&p, QRectF(0, 0, m_contentLocal.width(), m_contentLocal.height()));
        p.restore();
    }
    if (m_rightGripLocal.isValid()) {
        const QRect G = m_rightGripLocal.toAlignedRect();
        // Three diagonals, each a third shorter. For a 200 x 150 window the grip is 9 x 9 at (190,
        // 140), and the lines start at (198, 140), (198, 143) and (198, 146). The second colour
        // follows one pixel higher to give a ridge.
        for (int i = 0; i < 3; ++i) {
            const double f = i / 3.0;
            p.setPen(foreground);
            p.drawLine(QPoint(G.right(), int(G.top() + G.height() * f)),
                       QPoint(int(G.left() + G.width() * f), G.bottom()));
            p.setPen(grip2);
            p.drawLine(QPoint(G.right(), int(G.top() + G.height() * f - 1)),
                       QPoint(int(G.left() + G.width() * f), G.bottom() - 1));
        }
    }
}

// Returns anchor, window corner and a point along the window's edge. A comment of 20 x 20 at (0,
// 0) and a window of 200 x 150 at (100, 0) give (19, 10), (100, 0) and (100, 30).
QPolygon VyPDFCommentPopup::connector(const QRect &A, const QRect &P)
{
    const QPointF ca = QRectF(A).center(), cp = QRectF(P).center();
    // The y difference is reversed because widget y grows downwards; 0 degrees means the window is
    // to the right, 90 above. Each quarter turn picks the side of the comment that faces the
    // window.
    const double angle = std::atan2(ca.y() - cp.y(), cp.x() - ca.x()) * 180.0 / M_PI;
    QPointF anchor = ca;
    if (angle >= -45 && angle < 45)
        anchor.setX(A.right());
    else if (angle >= 45 && angle < 135)
        anchor.setY(A.top());
    else if (angle >= -135 && angle < -45)
        anchor.setY(A.bottom());
    else
        anchor.setX(A.left());
    // The order matters: bit 0 of the index means right and bit 1 means bottom. Flipping bit 1
    // gives the corner above or below, flipping bit 0 the one beside it.
    const QPointF corners[4] = {P.topLeft(), P.topRight(), P.bottomLeft(), P.bottomRight()};
    int best = 0;
    for (int i = 1; i < 4; ++i)
        if (pointDistance(anchor, corners[i]) < pointDistance(anchor, corners[best]))
            best = i;
    const QPointF corner = corners[best];
    const QPointF vertical = corners[best ^ 2];
    const QPointF horizontal = corners[best ^ 1];
    const QVector2D toCorner(corner - anchor);
    const double av = angleBetweenVectors(toCorner, QVector2D(vertical - anchor));
    const double ah = angleBetweenVectors(toCorner, QVector2D(horizontal - anchor));
    // The edge seen under the wider angle is used, so the triangle does not shrink to a sliver. In
    // the example above the left edge spans about 67 degrees and the top edge about 5.
    const QPointF neighbour = av > ah ? vertical : horizontal;
    const QVector2D dir(neighbour - corner);
    const double len = dir.length();
    // At most 30 pixels along the edge and not past its end; a zero length would otherwise divide
    // by zero.
    const QPointF third = len > 0 ? corner + (dir / float(len)).toPointF() * std::min(30.0, len) : corner;
    QPolygon polygon;
    polygon << anchor.toPoint() << corner.toPoint() << third.toPoint();
    return polygon;
}

void VyPDFCommentPopup::paint(VyPDFDocumentSingleView *p_view, QPainter *p_painter, bool)
{
    m_open = isOpen();
    if (!p_view || !p_painter || !usable())
        return;
    VyPDFEngineLocker lock;
    updateGeometry(p_view);
    const QColor base = baseColor();
    // Catches a colour changed in the annotation without markDirty having been called.
    if (base != m_color)
        m_dirty = true;
    if (m_dirty || m_pixmap.isNull()) {
        m_dirty = false;
        render();
    }
    const QPen pen = p_painter->pen();
    // Drawn before the pixmap, so the window covers any part of the connector that runs beneath
    // it.
    if ((m_hovered || m_focused || m_highlighted) && m_parent && m_parentWidget.isValid()) {
        QColor c = base;
        c.setAlpha(m_focused ? 255 : 180);
        QPainterPath path;
        path.addPolygon(connector(m_parentWidget.toAlignedRect(), m_frameWidget.toAlignedRect()));
        path.closeSubpath();
        p_painter->fillPath(path, QBrush(c));
    }
    p_painter->setOpacity(m_focused ? 1.0 : 180.0 / 255.0);
    p_painter->drawPixmap(m_frameWidget.toAlignedRect(), m_pixmap);
    p_painter->setOpacity(1.0);
    p_painter->setPen(pen);
}

// The window counts as highlighted when its parent is the hovered or the primary object of the
// interaction manager. A repaint is asked for only on a change, since this runs at every mouse
// move.
void VyPDFCommentPopup::updateHighlight(VyPDFDocumentSingleView *p_view)
{
    if (!p_view || !m_open)
        return;
    bool highlighted = false;
    if (VyPDFInteractionManager *manager = vyInteractionManager(p_view->documentView())) {
        for (const VyPDFInteractablePtr &o : {manager->hovered(), manager->primary()}) {
            auto *a = qobject_cast<VyPDFAnnotationInteractable *>(o.data());
            if (a && m_parent && a->annotation() == m_parent)
                highlighted = true;
        }
    }
    if (highlighted != m_highlighted) {
        m_highlighted = highlighted;
        p_view->requestRepaint(false, false, nullptr);
    }
}

void VyPDFCommentPopup::mouseMoveEvent(VyPDFDocumentSingleView *p_view, QMouseEvent *p_event)
{
    if (!p_view || !p_event || !usable())
        return;
    const QPointF pos = p_event->pos();
    const bool hovered = m_frameWidget.contains(pos);
    if (hovered != m_hovered) {
        m_hovered = hovered;
        p_view->requestRepaint(false, false, nullptr);
    }
    const bool leftHeld = p_event->buttons() & Qt::LeftButton;
    VyCursorSpec cursor;
    // The grip is tested first, and a running resize keeps its cursor even when the pointer has
    // left the window.
    if ((hovered && m_rightGripWidget.contains(pos)) || (m_dragging && m_resizing && !m_pressInLeftGrip && leftHeld))
        cursor = VyCursorSpec(Qt::SizeFDiagCursor);
    else if (hovered && m_closeWidget.contains(pos))
        cursor = VyCursorSpec(Qt::PointingHandCursor);
    else if (hovered && m_contentWidget.contains(pos))
        cursor = VyCursorSpec(Qt::IBeamCursor);
    else if (hovered)
        cursor = VyCursorSpec(QStringLiteral("interact"));
    setRequiredCursor(cursor);
    updateHighlight(p_view);
    // A plain hover leaves the event unaccepted, so the manager passes it on and the other windows
    // can drop their own hover state.
    if (!m_dragging || !leftHeld)
        return;
    {
        VyPDFEngineLocker lock;
        FS_RECTF r;
        if (!VyPDFAnnotDict_GetRect(m_popup, &r))
            return;
        QRectF rect = normalizedRect(r);
        const QPointF d = pos - m_pressPosition;
        if (m_resizing && !m_pressInLeftGrip) {
            const double s = dpiScale();
            // Starts from the size at the press, so rounding does not add up over many moves. From
            // 200 x 150, a drag by (-170, 30) gives 30 x 180, raised to 50 x 180.
            const QSizeF px(std::max(m_pressSize.width() + d.x(), MinimumSizePx),
                            std::max(m_pressSize.height() + d.y(), MinimumSizePx));
            const QSizeF pt = px / s;
            // The upper-left corner (left, larger y) stays.
            rect = QRectF(QPointF(rect.left(), rect.bottom() - pt.height()), pt);
            m_dirty = true;
        } else if (m_resizing) {
            m_dirty = true;
        } else {
            int page = m_page;
            QPointF norm = p_view->mapPoint(m_pressTopLeft + d, WidgetPx, PageUserNorm, &page);
            // Clamping in page units keeps the window's upper-left corner on its page; the rest
            // may hang over the edge.
            norm = QPointF(qBound(0.0, norm.x(), 1.0), qBound(0.0, norm.y(), 1.0));
            page = m_page;
            const QPointF corner = p_view->mapPoint(norm, PageUserNorm, PdfUserSpace, &page);
            // moveTo places the smaller y, so the height is taken off the upper corner. m_dirty
            // stays as it is, because the picture does not depend on the position.
            rect.moveTo(corner.x(), corner.y() - rect.height());
        }
        const FS_RECTF out {float(rect.left()), float(rect.top()), float(rect.right()), float(rect.bottom())};
        // FS_RECTF's top holds the larger y: Rect is written [left bottom right top].
        const FS_RECTF pdf {out.left, out.bottom, out.right, out.top};
        VyPDFAnnotDict_SetRect(m_popup, &pdf);
    }
    markModified(p_view);
    p_view->requestRepaint(false, false, nullptr);
    p_event->accept();
}

void VyPDFCommentPopup::mousePressEvent(VyPDFDocumentSingleView *p_view, QMouseEvent *p_event)
{
    if (!p_view || !p_event || !usable())
        return;
    updateHighlight(p_view);
    const QPointF pos = p_event->pos();
    if (p_event->button() != Qt::LeftButton || !m_frameWidget.contains(pos))
        return;
    if (!m_focused) {
        // The listener must call setFocused(true) before this returns, hence the second test
        // below. If the focus is not granted, the press is used up; otherwise the same press goes
        // on to close or drag.
        emit sRequestFocus(this);
        p_view->requestRepaint(false, false, nullptr);
        if (!m_focused) {
            p_event->accept();
            return;
        }
    }
    if (m_closeWidget.contains(pos)) {
        setOpen(false);
        setRequiredCursor(VyCursorSpec());
        markModified(p_view);
        p_view->requestRepaint(false, false, nullptr);
    } else if (!m_contentWidget.contains(pos)) {
        m_dragging = true;
        m_pressPosition = pos;
        // Corner and size are kept as they were at the press; mouseMoveEvent adds the whole
        // distance to them each time.
        m_pressTopLeft = m_frameWidget.topLeft();
        m_pressSize = m_frameWidget.size();
        m_pressInLeftGrip = m_leftGripWidget.contains(pos);
        m_resizing = m_rightGripWidget.contains(pos);
    }
    p_event->accept();
}

void VyPDFCommentPopup::mouseReleaseEvent(VyPDFDocumentSingleView *p_view, QMouseEvent *p_event)
{
    if (!p_view || !p_event || !usable() || !m_dragging || p_event->button() != Qt::LeftButton)
        return;
    m_dragging = m_resizing = m_pressInLeftGrip = false;
    m_pressPosition = m_pressTopLeft = QPointF();
    m_pressSize = QSizeF(-1, -1);
    p_view->requestRepaint(false, false, nullptr);
    p_event->accept();
}

// Each change drops the old timer, so the signal comes about one second after the last keystroke.
// A very coarse timer is accurate to full seconds only.
void VyPDFCommentPopup::restartTextChangedDelay()
{
    stopTextChangedDelay();
    m_delayTimer = new QTimer(this);
    m_delayTimer->setTimerType(Qt::VeryCoarseTimer);
    m_delayTimer->setSingleShot(true);
    m_delayTimer->setInterval(1000);
    connect(m_delayTimer, &QTimer::timeout, this, &VyPDFCommentPopup::onTextChangedDelayed);
    m_delayTimer->start();
}

// Does nothing without a timer. Afterwards hasPendingTextChange is false, so the caller has to
// commit the text itself if it still matters.
void VyPDFCommentPopup::stopTextChangedDelay()
{
    if (!m_delayTimer)
        return;
    m_delayTimer->disconnect(this);
    m_delayTimer->stop();
    // It may be the sender of the running timeout: deleted later, no longer
    // a child.
    m_delayTimer->setParent(nullptr);
    m_delayTimer->deleteLater();
    m_delayTimer = nullptr;
}

void VyPDFCommentPopup::onTextChangedDelayed()
{
    // Cleared before the signal, so the listener no longer sees a pending change while it commits.
    stopTextChangedDelay();
    emit sTextChangedDelayed(this);
}
