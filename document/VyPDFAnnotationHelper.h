#pragma once

#include "VyPDFAuthorNameProvider.h"
#include "VyPDFBasePrivateData.h"
#include "VyPDFPagePrivateData.h"

#include <fpdf_annot.h>
#include <fpdfview.h>
#include <vypdf_annot.h>
#include <vypdf_content.h>
#include <vypdf_private.h>

#include <QByteArray>
#include <QColor>
#include <QCoreApplication>
#include <QDateTime>
#include <QLineF>
#include <QList>
#include <QHash>
#include <QMap>
#include <QPair>
#include <QPointF>
#include <QPolygonF>
#include <QRectF>
#include <QSet>
#include <QString>
#include <QVector>

#include <functional>
#include <memory>
#include <optional>

class VyPDFDocument;

// What the hit test needs of one annotation of a page (read once, kept by
// callers while the page's annotations do not change): its subtype and
// normalised Rect (all zero without one), the border width it is drawn with,
// whether it has a stroke colour with a border to draw and a fill colour,
// and its geometry: the segments of a line, of a polygon's or polyline's
// vertices (a polygon's closing edge is left out) and of ink strokes; the
// polygon of the vertices; the quadrilaterals of text markup and links.
struct VyPDFAnnotationHitShape
{
    VYPDF_ANNOTDICT annotation = nullptr;
    int subtype = 0;
    QRectF rect;
    double borderWidth = 0;
    bool stroke = false;
    bool fill = false;
    QVector<QLineF> segments;
    QPolygonF polygon;
    QVector<QPolygonF> quads;
};

// The review states of one comment, gathered from the state annotations
// that point back to it (VyPDFAnnotationHelper::readReviewStates).
struct VyPDFAnnotationReviewStates
{
    // The state annotations with their modification dates, oldest first.
    QList<QPair<VYPDF_ANNOTDICT, QDateTime>> history;
    // Per author, the review state index (0..7) of the author's last
    // review-state annotation, and that annotation.
    QMap<QString, int> stateByAuthor;
    QMap<QString, VYPDF_ANNOTDICT> annotationByAuthor;
    // For every review state index 0..7, the authors whose state it is.
    QMap<int, QSet<QString>> authorsByState;
    // The comment's marking: 0 unmarked, 1 marked, its author and annotation.
    int markingState = 0;
    QString markingAuthor;
    VYPDF_ANNOTDICT markingAnnotation = nullptr;
};

// Creating, reading, changing and removing annotations (comments, links,
// pop-ups, stamps, replies and review states) as Qt values, over the
// engine's annotation functions. Static operations only; every operation
// holds the engine lock while it calls the engine. The operations that
// make annotations stamp them with a unique name, dates, the author (from
// the installed author-name provider) and a subject, and make nothing when
// there is no author name.
class VyPDFAnnotationHelper
{
    Q_DECLARE_TR_FUNCTIONS(VyPDFAnnotationHelper)

public:
    VyPDFAnnotationHelper() = delete;

    // Text markup kinds.
    enum MarkupKind { Highlight = 0, Underline = 1, Squiggly = 2, StrikeOut = 3 };

    // ---- The user -----------------------------------------------------------
    static void setAuthorNameProvider(std::shared_ptr<const VyPDFAuthorNameProvider> p_provider);
    // The author name of new annotations; empty without a provider.
    static QString userName();

    // ---- Creating -------------------------------------------------------------
    // Each returns the new annotation, or null when a precondition fails or
    // the engine refuses (nothing is added then).
    static VYPDF_ANNOTDICT createInkAnnotation(FPDF_DOCUMENT p_document, int p_pageIndex, const QColor &p_color,
                                               double p_width);
    static VYPDF_ANNOTDICT createPolygonAnnotation(FPDF_DOCUMENT p_document, int p_pageIndex, bool p_closed,
                                                   const QColor &p_strokeColor, double p_width,
                                                   const QColor &p_fillColor, const QVector<float> &p_dashes,
                                                   int p_startEnding, int p_endEnding);
    static VYPDF_ANNOTDICT createLineAnnotation(FPDF_DOCUMENT p_document, int p_pageIndex, const QPointF &p_start,
                                                const QPointF &p_end, const QColor &p_color, double p_width,
                                                const QColor &p_fillColor, const QVector<float> &p_dashes,
                                                int p_startEnding, int p_endEnding);
    static VYPDF_ANNOTDICT createShapeAnnotation(FPDF_DOCUMENT p_document, int p_pageIndex, bool p_square,
                                                 const QRectF &p_rect, const QColor &p_strokeColor, double p_width,
                                                 const QColor &p_fillColor, const QVector<float> &p_dashes);
    static VYPDF_ANNOTDICT createTextMarkupAnnotation(FPDF_DOCUMENT p_document, int p_pageIndex, int p_kind,
                                                      const FS_RECTF &p_rect, const QVector<FS_QUADPOINTSF> &p_quads,
                                                      const QColor &p_color);
    // A 20 x 20 note hanging down and to the right of p_point.
    static VYPDF_ANNOTDICT createTextNoteAnnotation(FPDF_DOCUMENT p_document, int p_pageIndex, const QPointF &p_point,
                                                    const QColor &p_color, int p_icon);
    static VYPDF_ANNOTDICT createLinkAnnotation(FPDF_DOCUMENT p_document, int p_pageIndex, const FS_RECTF &p_rect,
                                                const QVector<FS_QUADPOINTSF> &p_quads);
    // A pop-up for p_parent, at p_rect or, without one, 150 x 120 beside the
    // parent inside the page box. Needs no author.
    static VYPDF_ANNOTDICT createPopupAnnotation(FPDF_DOCUMENT p_document, int p_pageIndex, VYPDF_ANNOTDICT p_parent,
                                                 bool p_open, std::optional<FS_RECTF> p_rect = std::nullopt);
    // A stamp on a loaded page; the caller closes the returned context.
    static FPDF_ANNOTATION createStampAnnotation(FPDF_PAGE p_page);

    // ---- Reading ------------------------------------------------------------------
    // Empty for a null annotation, a missing entry or another subtype.
    static QString annotationContents(VYPDF_ANNOTDICT p_annotation);
    static QString annotationModificationDateText(VYPDF_ANNOTDICT p_annotation);
    static QString annotationCreationDateText(VYPDF_ANNOTDICT p_annotation);
    static QString annotationStateText(VYPDF_ANNOTDICT p_annotation);
    // These three: supported subtypes and pop-ups only.
    static QString annotationRichText(VYPDF_ANNOTDICT p_annotation);
    static QString annotationSubject(VYPDF_ANNOTDICT p_annotation);
    static QString annotationAuthor(VYPDF_ANNOTDICT p_annotation);
    // The appearance stream's content of a mode (0 normal, 1 rollover, 2 down).
    static QString annotationAppearanceStreamText(VYPDF_ANNOTDICT p_annotation, int p_mode);
    static QString appearanceStreamTextOfHandle(FPDF_ANNOTATION p_annotation, int p_mode);
    static bool isSupportedAnnotation(VYPDF_ANNOTDICT p_annotation);

    // ---- Writing (the engine's result; false for a null annotation) -------------
    static bool setAnnotationContents(VYPDF_ANNOTDICT p_annotation, const QString &p_text);
    static bool setAnnotationName(VYPDF_ANNOTDICT p_annotation, const QString &p_name);
    static bool setAnnotationRichText(VYPDF_ANNOTDICT p_annotation, const QString &p_text);
    static bool setAnnotationSubject(VYPDF_ANNOTDICT p_annotation, const QString &p_subject);
    static bool setAnnotationAuthor(VYPDF_ANNOTDICT p_annotation, const QString &p_author);
    static bool setAnnotationCreationDate(VYPDF_ANNOTDICT p_annotation, const QDateTime &p_date);
    static bool setAnnotationModificationDate(VYPDF_ANNOTDICT p_annotation, const QDateTime &p_date);
    static bool setTextNoteIcon(VYPDF_ANNOTDICT p_annotation, int p_icon);

    // ---- Note icons and colours ---------------------------------------------------
    // Icon index 0..15 of a Name (9 "Note" for any other name) and back.
    static int textNoteIconFromName(const QString &p_name);
    static QString textNoteIconName(int p_icon);
    static int textNoteIcon(VYPDF_ANNOTDICT p_annotation);
    // The colour a new comment of the subtype gets.
    static QColor defaultColor(int p_subtype);

    // ---- Appearances -----------------------------------------------------------------
    // With p_create a new stream for the mode, otherwise the data of the
    // existing one replaced.
    static bool setAnnotationAppearanceStream(FPDF_DOCUMENT p_document, VYPDF_ANNOTDICT p_annotation, int p_mode,
                                              bool p_create, const QString &p_content);
    // Generates a missing appearance and regenerates an engine-made one; with
    // p_force an appearance that came with the file is replaced too.
    static void regenerateAnnotationAppearance(FPDF_DOCUMENT p_document, VYPDF_ANNOTDICT p_annotation, bool p_force);

    // ---- Hit testing ---------------------------------------------------------------------
    // The topmost annotation of the page hit at the point (PDF user space)
    // by its subtype's geometry, within the tolerance (same units) where a
    // border is hit; searched from the last annotation to the first.
    // Pop-ups, replies, review states and group members are passed over.
    // Null when none.
    static VYPDF_ANNOTDICT annotationAt(FPDF_DOCUMENT p_document, int p_pageIndex, const QPointF &p_point,
                                        double p_tolerance);
    // The shapes of the page's annotations that the hit test considers, in
    // page order (callers may keep them while the page's annotations do not
    // change), and the hit test over them.
    static QVector<VyPDFAnnotationHitShape> hitShapesOfPage(FPDF_DOCUMENT p_document, int p_pageIndex);
    static VYPDF_ANNOTDICT annotationAt(const QVector<VyPDFAnnotationHitShape> &p_shapes, const QPointF &p_point,
                                        double p_tolerance);

    // ---- Pop-ups and related annotations -------------------------------------------------
    // Every pop-up of the page with its parent (or null), each once.
    static void popupsOfPage(FPDF_DOCUMENT p_document, int p_pageIndex,
                             QList<QPair<VYPDF_ANNOTDICT, VYPDF_ANNOTDICT>> &p_popups);
    static VYPDF_ANNOTDICT popupOfAnnotation(FPDF_DOCUMENT p_document, int p_pageIndex, VYPDF_ANNOTDICT p_annotation);
    static VYPDF_ANNOTDICT parentOfPopup(FPDF_DOCUMENT p_document, int p_pageIndex, VYPDF_ANNOTDICT p_popup);
    // The annotation and, with p_withRelated, everything that belongs to it:
    // its pop-up, replies, group members, review states and pop-ups that
    // name it, and theirs in turn.
    static void collectRelatedAnnotations(FPDF_DOCUMENT p_document, int p_pageIndex, VYPDF_ANNOTDICT p_annotation,
                                          bool p_withRelated, QSet<VYPDF_ANNOTDICT> &p_related);
    static void removeAnnotationWithRelated(FPDF_DOCUMENT p_document, VYPDF_ANNOTDICT p_annotation, int p_pageIndex,
                                            bool p_withRelated);

    // ---- Replies, review states and markings ------------------------------------------------
    static VYPDF_ANNOTDICT createReply(FPDF_DOCUMENT p_document, VYPDF_ANNOTDICT p_comment, int p_pageIndex,
                                       const QString &p_text);
    // The user's new review state (index 0 none ... 6 future) of the comment.
    static VYPDF_ANNOTDICT setReviewState(FPDF_DOCUMENT p_document, VYPDF_ANNOTDICT p_comment, int p_pageIndex,
                                          int p_stateIndex);
    static void setMarked(FPDF_DOCUMENT p_document, VYPDF_ANNOTDICT p_comment, int p_pageIndex, bool p_marked);
    static void readReviewStates(VyPDFAnnotationReviewStates &p_states, FPDF_DOCUMENT p_document,
                                 VYPDF_ANNOTDICT p_comment, int p_pageIndex);
    // Appends the state annotations that target p_target, each followed by
    // the ones that target it (depth first, every annotation once).
    static void collectStateAnnotations(FPDF_DOCUMENT p_document, int p_pageIndex, VYPDF_ANNOTDICT p_target,
                                        QList<VYPDF_ANNOTDICT> &p_list);
    // The state annotations of one page by the annotation each targets, in
    // Annots order: read in one pass, then used for every comment of the
    // page by the two operations below.
    using PageStateAnnotations = QHash<VYPDF_ANNOTDICT, QVector<VYPDF_ANNOTDICT>>;
    static PageStateAnnotations stateAnnotationsOfPage(FPDF_DOCUMENT p_document, int p_pageIndex);
    static void readReviewStates(VyPDFAnnotationReviewStates &p_states, const PageStateAnnotations &p_pageStates,
                                 VYPDF_ANNOTDICT p_comment);
    static void collectStateAnnotations(const PageStateAnnotations &p_pageStates, VYPDF_ANNOTDICT p_target,
                                        QList<VYPDF_ANNOTDICT> &p_list);

    // ---- Page objects ---------------------------------------------------------

    // One visited or found page object: its engine type (1 text, 2 path,
    // 3 image, 5 form), the page, the object list it lies in (the page for
    // an object of the page, else the form's list) and the form holding it.
    struct PageObjectHit
    {
        FPDF_PAGEOBJECT object = nullptr;
        unsigned int objectType = 0;
        FPDF_PAGE page = nullptr;
        VYPDF_OBJECTHOLDER holder = nullptr;
        FPDF_PAGEOBJECT form = nullptr;
    };

    // Asked of every object of a walk: phase 0 before a form's children are
    // visited, phase 1 after them. True records the object; clearing
    // *p_continue stops the whole walk, clearing *p_descend skips the
    // object's children. Both flags are set before phase 0, the continue
    // flag again before phase 1.
    using PageObjectPredicate = std::function<bool(FPDF_PAGEOBJECT p_object, unsigned int p_objectType, void *p_context,
                                                   int p_phase, bool *p_continue, bool *p_descend)>;

    // What isPageItemHit is given as context: the point in PDF user space
    // of the page, the document and the page index.
    struct PageItemContext
    {
        QPointF point;
        VyPDFDocument *document = nullptr;
        int pageIndex = -1;
    };

    // The topmost image, text-box or sign object under the point (PDF user
    // space of the page), with the list it lies in; with p_descend also
    // inside form XObjects, placed as the forms are. (null, null) when none.
    static QPair<FPDF_PAGEOBJECT, VYPDF_OBJECTHOLDER> pageObjectAt(VyPDFDocument *p_document, FPDF_PAGE p_page,
                                                                   int p_pageIndex, const QPointF &p_point,
                                                                   bool p_descend);
    // The predicate of pageObjectAt (context: a PageItemContext). Images
    // are hit inside their quadrilateral, which ends the walk; objects of
    // the program's own text boxes and signs by the outline of the box or
    // sign they belong to (textBoxOfObject and textBoxContains, signOfObject
    // and signContains); anything else is transparent.
    static bool isPageItemHit(FPDF_PAGEOBJECT p_object, unsigned int p_objectType, void *p_context, int p_phase,
                              bool *p_continue, bool *p_descend);

    // Walks the objects of the pages of the list (from the last page when
    // reversed), of one page, or of one form object (from the last object
    // when reversed), into forms with p_descend; recorded objects go to
    // p_hits. p_continue, when given, is cleared when the walk was stopped.
    static void forEachPageObjectInPages(const QList<FPDF_PAGE> &p_pages, bool p_descend,
                                         const PageObjectPredicate &p_predicate, void *p_context, bool p_reverse,
                                         QList<PageObjectHit> &p_hits);
    static void forEachPageObject(FPDF_PAGE p_page, bool p_descend, const PageObjectPredicate &p_predicate,
                                  void *p_context, bool p_reverse, QList<PageObjectHit> &p_hits,
                                  bool *p_continue = nullptr);
    static void forEachFormObject(FPDF_PAGE p_page, FPDF_PAGEOBJECT p_form, bool p_descend,
                                  const PageObjectPredicate &p_predicate, void *p_context, bool p_reverse,
                                  QList<PageObjectHit> &p_hits, bool *p_continue = nullptr);

    // ---- The editor's own text boxes and signs ---------------------------
    // Points are in the page's user space; pages are loaded as needed.

    // The topmost text document under the point: page numbering, header,
    // footer and a watermark in front of the content, then the page's text
    // boxes from the last, then a watermark behind the content.
    static VyPDFBasePrivateData::BaseTextDocument *textBoxAt(VyPDFDocument *p_document, int p_pageIndex,
                                                             const QPointF &p_point);
    // The last placed sign whose box holds the point.
    static VyPDFPagePrivateData::Sign *signAt(VyPDFDocument *p_document, int p_pageIndex, const QPointF &p_point);
    // A negative id names a document-wide text (-1 header, -2 footer, -3
    // page numbering, -4 watermark), another the page's text box.
    static VyPDFBasePrivateData::BaseTextDocument *textBoxById(VyPDFDocument *p_document, int p_id, int p_pageIndex);
    // The text document or sign a text, path or image object was written
    // for, by its mark.
    static VyPDFBasePrivateData::BaseTextDocument *textBoxOfObject(VyPDFDocument *p_document, FPDF_PAGEOBJECT p_object,
                                                                   int p_pageIndex);
    static VyPDFPagePrivateData::Sign *signOfObject(VyPDFDocument *p_document, FPDF_PAGEOBJECT p_object,
                                                    int p_pageIndex);
    static bool textBoxContains(VyPDFDocument *p_document, VyPDFBasePrivateData::BaseTextDocument *p_textDocument,
                                int p_pageIndex, const QPointF &p_point);
    static bool signContains(const VyPDFPagePrivateData::Sign *p_sign, const QPointF &p_point);

    // ---- The editor's own data --------------------------------------------

    // The bytes of the string entry under p_key of a data dictionary:
    // empty (not null) for a null dictionary or a missing entry, null when
    // the entry is empty or cannot be read.
    static QByteArray privateBytes(VYPDF_PRIVATEDATA p_dictionary, const QString &p_key);
    // Stores the bytes under p_key as a hexadecimal string, replacing an
    // older value; nothing for a null dictionary.
    static void setPrivateBytes(VYPDF_PRIVATEDATA p_dictionary, const QString &p_key, const QByteArray &p_bytes);

private:
    // A new annotation of the subtype on the page, printed with it; null
    // without a document or a user name.
    static VYPDF_ANNOTDICT createStamped(FPDF_DOCUMENT p_document, int p_pageIndex, int p_subtype);
    static void stampAuthorship(VYPDF_ANNOTDICT p_annotation, const QString &p_subject);
    static void setColors(VYPDF_ANNOTDICT p_annotation, const QColor &p_stroke, const QColor &p_fill);
    static void setBorder(VYPDF_ANNOTDICT p_annotation, double p_width, const QVector<float> &p_dashes);
    static FS_RECTF popupPlacement(FPDF_DOCUMENT p_document, int p_pageIndex, VYPDF_ANNOTDICT p_parent);
    static QString reviewStateText(int p_stateIndex);
};

// The unit square mapped through the image object's matrix; empty for a
// null object or one that is no image.
QPolygonF imageObjectQuad(FPDF_PAGEOBJECT p_object);
