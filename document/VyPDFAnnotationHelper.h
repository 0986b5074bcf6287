#pragma once

#include "VyPDFAuthorNameProvider.h"
#include "VyPDFBasePrivateData.h"
#include "VyPDFPagePrivateData.h"

#include <fpdf_annot.h>
#include <vypdf_annot.h>
#include <vypdf_private.h>

#include <QByteArray>
#include <QColor>
#include <QCoreApplication>
#include <QDateTime>
#include <QLineF>
#include <QList>
#include <QMap>
#include <QPair>
#include <QPointF>
#include <QRectF>
#include <QSet>
#include <QString>
#include <QVector>

#include <memory>
#include <optional>

class VyPDFDocument;

// What the hit test needs of one annotation of a page: its handle, its
// normalised Rect, its border width and, for lines and ink, the segments
// that are its shape.
struct VyPDFAnnotationHitShape
{
    VYPDF_ANNOTDICT annotation = nullptr;
    QRectF rect;
    double borderWidth = 0;
    QVector<QLineF> segments; // empty: the rectangle is the shape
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
    // The topmost annotation of the page whose shape, widened by the
    // tolerance (or by its border width when larger), holds the point (PDF
    // user space), searched from the last annotation to the first. Pop-ups,
    // replies, review states, group members and annotations without a
    // usable rectangle are passed over. Null when none.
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
    static VYPDF_ANNOTDICT createStamped(FPDF_DOCUMENT p_document, int p_pageIndex, int p_subtype);
    static void stampAuthorship(VYPDF_ANNOTDICT p_annotation, const QString &p_subject);
    static void setColors(VYPDF_ANNOTDICT p_annotation, const QColor &p_stroke, const QColor &p_fill);
    static void setBorder(VYPDF_ANNOTDICT p_annotation, double p_width, const QVector<float> &p_dashes);
    static FS_RECTF popupPlacement(FPDF_DOCUMENT p_document, int p_pageIndex, VYPDF_ANNOTDICT p_parent);
    static QString reviewStateText(int p_stateIndex);
};
