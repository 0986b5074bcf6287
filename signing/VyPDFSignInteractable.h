#pragma once

#include "VyPDFInteractionManager.h"
#include "VyPDFPagePrivateData.h"

#include <QPolygonF>

// A placed sign under the Hand (Editor): selected, moved, resized by its
// bottom right grip (Ctrl keeps the ratio, Shift makes it square, never
// below 0.1 by 0.1 points), turned by its rotate grip (Shift: steps of 22.5
// degrees) and deleted (Delete on the primary selection, or "Remove"). Each
// finished change goes into the sign's record and the sign is written again
// between the same neighbours of the page's drawing order.
class VyPDFSignInteractable : public VyPDFInteractable
{
    Q_OBJECT

public:
    // The largest width or height of a sign, in points.
    static constexpr double MaxSignExtent = 14400.0;

    VyPDFSignInteractable(VyPDFDocumentView *p_view, VyPDFPagePrivateData::Sign *p_sign, int p_page);

    // A record a document may hold that cannot be drawn (sizes not finite,
    // not positive or above 14,400 points, a rotation not finite) stays
    // inert: no interactable is made for it.
    static bool isEditable(const VyPDFPagePrivateData::Sign *p_sign);
    // The eight grips' points: top left, bottom left, bottom right, top
    // right, the middle of the top edge, the rotate grip 10 above it, the
    // middle again, top left again.
    static QPolygonF outline(const QPointF &p_origin, const QPointF &p_x, const QPointF &p_y, double p_width,
                             double p_height);

    VyPDFPagePrivateData::Sign *sign() const { return m_sign; }
    void updateHandles();
    void applyOutlineToHandles(const QPolygonF &p_outline, bool p_roles);
    void applyHandlesToSign();
    // Writes the sign as its record says and reports the change; false,
    // reporting nothing, when the template does not decode or the write
    // fails (the page keeps the sign as it was).
    bool rewriteSign();

    void dragHandle(VyPDFDocumentSingleView *p_view, VyPDFInteractableHandle *p_handle, const QPointF &p_startPosition,
                    const QPointF &p_previousPosition, Qt::KeyboardModifiers p_modifiers) override;
    void endHandleDrag(VyPDFDocumentSingleView *p_view, VyPDFInteractableHandle *p_handle,
                       Qt::KeyboardModifiers p_modifiers) override;
    bool isSelectable(int) const override { return true; }
    bool isMultiSelectable(int) const override { return true; }
    bool isActivatedByClick(bool) const override { return false; }
    bool isMovable() const override { return true; }
    bool isConfinedToPage() const override { return true; }
    bool paintsHoverFrame() const override { return true; }
    bool isAvailableForTool(bool p_editorMode) const override { return p_editorMode; }
    QRectF boundingRect() const override;
    bool isSameObject(VyPDFInteractable *p_other) const override;
    void paint(VyPDFDocumentSingleView *p_view, QPainter *p_painter, bool p_isCurrentView) override;
    void mouseReleaseEvent(VyPDFDocumentSingleView *p_view, QMouseEvent *p_event, bool p_isCurrentView) override;
    void keyPressEvent(VyPDFDocumentSingleView *p_view, QKeyEvent *p_event, bool p_isCurrentView) override;
    void endMove(VyPDFDocumentSingleView *p_view, const QPointF &p_point, const QPointF &p_pressPoint) override;

public slots:
    void onDeleteRequest();

private:
    // Rewrites the sign; when that fails, the record gets back the geometry
    // the page still shows.
    void rewriteOrRestore(const QPointF &p_position, const QSizeF &p_size, double p_rotation);

    VyPDFPagePrivateData::Sign *m_sign;
};

// Registered with the interaction library by VySigning::install.
class VyPDFSignInteractables : public VyPDFSignInteractableMaker
{
public:
    VyPDFInteractablePtr create(VyPDFDocumentView *p_view, VyPDFPagePrivateData::Sign *p_sign,
                                int p_page) const override;
    VyReportEntity *reportEntityFor(VyPDFInteractable *p_object) const override;
};
