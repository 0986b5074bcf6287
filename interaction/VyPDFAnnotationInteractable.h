#pragma once

#include "VyPDFInteractable.h"

#include <vypdf_annot.h>

#include <QColor>
#include <QPair>
#include <QVector>

// The interactable of one annotation (comments and links): its geometry,
// identity, deletion (Del, or "Remove" in the context menu, on the primary
// selection) and the change reports of its edits.
class VyPDFAnnotationInteractable : public VyPDFInteractable
{
    Q_OBJECT

public:
    VyPDFAnnotationInteractable(VyPDFDocumentView *p_view, VYPDF_ANNOTDICT p_annotation, int p_page);

    VYPDF_ANNOTDICT annotation() const { return m_annotation; }
    QRectF boundingRect() const override;
    bool isSameObject(VyPDFInteractable *p_other) const override;
    void mouseReleaseEvent(VyPDFDocumentSingleView *p_view, QMouseEvent *p_event, bool p_isCurrentView) override;
    void keyPressEvent(VyPDFDocumentSingleView *p_view, QKeyEvent *p_event, bool p_isCurrentView) override;

    // A type 2 report of this annotation (extra infos 4) to the view.
    void reportModified();

    // False when p_object is an annotation's and its document's protection
    // does not permit changing comments (the user is told); true otherwise.
    static bool changePermitted(VyPDFInteractable *p_object);

public slots:
    void onDeleteRequest();

protected:
    VYPDF_ANNOTDICT m_annotation;
};

// Colour types of the comment formatting: 1 none, 2 the subtype's default,
// 4 a custom colour.
struct VyPDFCommentColor
{
    int type = 1;
    QColor color = Qt::transparent;
};

// The interactable of a comment (markup annotation): selectable with
// others, its pop-up opened and closed by a double click, and the property
// accessors of the comment formatting. Every setter writes under the engine
// lock, stamps M, regenerates the appearance and reports the change.
class VyPDFCommentInteractable : public VyPDFAnnotationInteractable
{
    Q_OBJECT

public:
    using VyPDFAnnotationInteractable::VyPDFAnnotationInteractable;

    bool isSelectable(int) const override { return true; }
    bool isMultiSelectable(int) const override { return true; }
    bool isActivatedByClick(bool) const override { return false; }
    // The shape-specific comment interactables move their comments; this
    // generic one does not.
    bool isMovable() const override { return false; }
    bool isConfinedToPage() const override { return false; }
    bool isAvailableForTool(bool) const override { return true; }
    void mouseDoubleClickEvent(VyPDFDocumentSingleView *p_view, QMouseEvent *p_event, bool p_isCurrentView) override;

    int subtype() const;
    VyPDFCommentColor strokeColor() const;
    QColor strokeColorWithOpacity() const;
    int strokeColorPossibleTypes() const;
    VyPDFCommentColor fillColor() const;
    QColor fillColorWithOpacity() const;
    int fillColorPossibleTypes() const;
    double opacity() const;
    double strokeWidth() const;
    bool strokeWidthAvailable() const;
    QVector<float> dashPattern() const;
    bool dashPatternAvailable() const;
    int icon() const;
    bool iconAvailable() const;
    int lineStartStyle() const;
    int lineEndStyle() const;
    bool lineEndingsAvailable() const;

    void setStrokeColor(int p_type, const QColor &p_color, bool p_useDefault);
    void setFillColor(int p_type, const QColor &p_color, bool p_useDefault);
    void setOpacity(double p_opacity);
    void setStrokeWidth(double p_width);
    void setDashPattern(const QVector<float> &p_pattern);
    void setIcon(int p_icon);
    void setLineStartStyle(int p_style);
    void setLineEndStyle(int p_style);

private:
    // M now, a fresh generated appearance and the change report.
    void finishEdit();
    bool writeStrokeWidth(double p_width);
    bool writeLineEndings(bool p_start, int p_style);
    QPair<int, int> lineEndings() const;
};
