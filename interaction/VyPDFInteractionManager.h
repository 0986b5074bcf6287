#pragma once

#include "VyPDFInteractable.h"

#include "VyPDFAnnotationHelper.h"
#include "VyPDFDocumentView.h"
#include "VyPDFBasePrivateData.h"

#include <vypdf_annot.h>

#include <QHash>
#include <QVector>

#include <QList>
#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QSharedPointer>

#include <memory>

class QEvent;
class VyReport;
class VyReportEntity;

using VyPDFInteractablePtr = QSharedPointer<VyPDFInteractable>;

// The interactables of placed signs, which a library above this one
// supplies (VyPDFInteractableFactory::setSignInteractables).
class VyPDFSignInteractableMaker
{
public:
    virtual ~VyPDFSignInteractableMaker();
    // Null for a record that cannot be edited.
    virtual VyPDFInteractablePtr create(VyPDFDocumentView *p_view, VyPDFPagePrivateData::Sign *p_sign,
                                        int p_page) const = 0;
    // The report entity of one of its interactables (owned by the caller);
    // null for other interactables.
    virtual VyReportEntity *reportEntityFor(VyPDFInteractable *p_object) const = 0;
};

// Makes the interactables of the objects under the pointer and of report
// entities, and the report entities of interactables. Signs come from the
// registered maker; without one they give null.
class VyPDFInteractableFactory
{
public:
    virtual ~VyPDFInteractableFactory();

    // Called at start-up by the library that edits signs.
    static void setSignInteractables(std::shared_ptr<const VyPDFSignInteractableMaker> p_maker);
    virtual VyPDFInteractablePtr createSignInteractable(VyPDFDocumentView *p_view, VyPDFPagePrivateData::Sign *p_sign,
                                                        int p_page) const;

    virtual VyPDFInteractablePtr createAnnotationInteractable(VyPDFDocumentView *p_view, VYPDF_ANNOTDICT p_annotation,
                                                              int p_page) const;
    virtual VyPDFInteractablePtr createFieldInteractable(VyPDFDocumentView *p_view, VYPDF_ANNOTDICT p_widget,
                                                         int p_page) const;
    virtual VyPDFInteractablePtr createFromReportEntity(VyPDFDocumentView *p_view, VyReportEntity *p_entity) const;
    // The box of a text document of the private data on a page: a free
    // text box for page text, the header, footer, page-number or watermark
    // box for document-wide text.
    virtual VyPDFInteractablePtr createTextBoxInteractable(VyPDFDocumentView *p_view,
                                                           VyPDFBasePrivateData::BaseTextDocument *p_text,
                                                           int p_page) const;
    // An image of the page content (type 3) in the object list p_holder;
    // null for other objects.
    virtual VyPDFInteractablePtr createImageInteractable(VyPDFDocumentView *p_view, FPDF_PAGEOBJECT p_object,
                                                         VYPDF_OBJECTHOLDER p_holder, int p_page) const;
    // A new entity owned by the caller, or null.
    virtual VyReportEntity *reportEntityFor(const VyPDFInteractablePtr &p_object) const;

    // The hit test's lookups, kind by kind, on one page at a point in PDF
    // user space; null when the kind has nothing there.
    virtual VYPDF_ANNOTDICT annotationAt(FPDF_DOCUMENT p_document, int p_page, const QPointF &p_point,
                                         double p_tolerance) const;
    virtual VYPDF_ANNOTDICT widgetAt(FPDF_DOCUMENT p_document, int p_page, const QPointF &p_point) const;

    // Forgets the annotation shapes and widget lists kept for the hit test
    // (after a change of annotations; a changed count of a page's
    // annotations is noticed without it). Widget rectangles are never kept:
    // they are read at each test.
    void invalidateHitShapes() const { m_hitShapes.clear(); }

private:
    // What the hit test keeps of one page, each kind read on first use and
    // read again once the page's annotation count changes.
    struct PageShapes
    {
        int count = -1;
        bool shapesRead = false;
        QVector<VyPDFAnnotationHitShape> shapes;
        bool widgetsRead = false;
        QVector<VYPDF_ANNOTDICT> widgets;
    };
    PageShapes &keptShapes(FPDF_DOCUMENT p_document, int p_page) const;
    mutable FPDF_DOCUMENT m_hitDocument = nullptr;
    mutable QHash<int, PageShapes> m_hitShapes;
};

// Lets the user point at, select, move and edit the objects of the pages
// while a hand tool is active: the hovered object, the selection with its
// primary, group moves, and the selection reports of the document view.
class VyPDFInteractionManager : public QObject, public VyPDFReportReceiver
{
    Q_OBJECT

public:
    explicit VyPDFInteractionManager(VyPDFDocumentView *p_documentView);
    ~VyPDFInteractionManager() override;

    VyPDFDocumentView *documentView() const { return m_documentView; }
    VyPDFDocumentSingleView *currentSingleView() const { return m_currentSingleView; }
    void setCurrentSingleView(VyPDFDocumentSingleView *p_view);
    void releaseSingleView(VyPDFDocumentSingleView *p_view);

    const VyPDFInteractableFactory &factory() const { return *m_factory; }
    void setFactory(std::unique_ptr<VyPDFInteractableFactory> p_factory);

    void viewMousePressEvent(VyPDFDocumentSingleView *p_view, QMouseEvent *p_event);
    void viewMouseMoveEvent(VyPDFDocumentSingleView *p_view, QMouseEvent *p_event);
    void viewMouseReleaseEvent(VyPDFDocumentSingleView *p_view, QMouseEvent *p_event);
    void viewMouseDoubleClickEvent(VyPDFDocumentSingleView *p_view, QMouseEvent *p_event);
    void viewKeyPressEvent(VyPDFDocumentSingleView *p_view, QKeyEvent *p_event);
    void viewKeyReleaseEvent(VyPDFDocumentSingleView *p_view, QKeyEvent *p_event);
    void viewTabKeyEvent(VyPDFDocumentSingleView *p_view, QKeyEvent *p_event);
    void viewEnterEvent(VyPDFDocumentSingleView *p_view, QEvent *p_event);
    void viewLeaveEvent(VyPDFDocumentSingleView *, QEvent *) { }
    void paint(VyPDFDocumentSingleView *p_view, QPainter *p_painter);

    // Change reports of the document view (its InteractionManager receiver).
    void receiveReport(VyReport *p_report) override;
    void clearSelection();
    void clearHovered() { m_hovered.reset(); }
    // Writes back what the selected objects are editing (text boxes).
    void commitSelection();

    VyPDFInteractablePtr primary() const { return m_primary; }
    VyPDFInteractablePtr hovered() const { return m_hovered; }
    const QList<VyPDFInteractablePtr> &selection() const { return m_selection; }
    void select(const VyPDFInteractablePtr &p_object, const QVariant &p_info, bool *p_changed);
    void deselect(const VyPDFInteractablePtr &p_object, const QVariant &p_info, bool *p_changed);
    void deselectAll(const QVariant &p_info, bool *p_changed);
    bool isSelected(const VyPDFInteractablePtr &p_object) const;
    bool isPrimary(const VyPDFInteractablePtr &p_object) const;
    VyPDFInteractablePtr findSelected(const VyPDFInteractablePtr &p_object) const;

    void updateHovered(VyPDFDocumentSingleView *p_view, const QPointF &p_widgetPoint);
    void updateCursor(VyPDFDocumentSingleView *p_view);
    void sendSelectionReport();
    bool isEditorMode() const;
    // The hit-test tolerance in PDF points: 15 widget pixels.
    static double tolerance(VyPDFDocumentSingleView *p_view);

signals:
    void sSelectionChanged();

public slots:
    void onInteractableRequiredCursorChanged(const VyCursorSpec &p_cursor);

private:
    VyPDFInteractablePtr objectAt(VyPDFDocumentSingleView *p_view, const QPointF &p_widgetPoint);
    // The selected object grabbed inside its frame at the widget point
    // (isGrabbedInsideFrame); null when there is none.
    VyPDFInteractablePtr selectedFrameAt(VyPDFDocumentSingleView *p_view, const QPointF &p_widgetPoint);
    bool isCurrent(VyPDFDocumentSingleView *p_view) const { return p_view && p_view == m_currentSingleView; }
    void repaintOverlay(VyPDFDocumentSingleView *p_view);
    template<typename Call>
    void dispatchToSelection(QEvent *p_event, Call p_call);

    VyPDFDocumentView *m_documentView;
    VyPDFDocumentSingleView *m_currentSingleView = nullptr;
    std::unique_ptr<VyPDFInteractableFactory> m_factory;
    VyPDFInteractablePtr m_hovered;
    VyPDFInteractablePtr m_primary;
    QList<VyPDFInteractablePtr> m_selection;
    QPointF m_pressPoint;
    QPointF m_currentPoint;
    QPointF m_clampedPoint;
    int m_dragPage = -1;
    QRectF m_movingBounds;
};
