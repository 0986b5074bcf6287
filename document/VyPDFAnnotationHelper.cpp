// Creating annotations: the authorship stamp, comments of every kind,
// links, pop-ups and stamps.
#include "VyPDFAnnotationHelper.h"

#include "VyPDFAnnotationText.h"
#include "VyPDFConversionUtils.h"
#include "VyPDFLibrary.h"

#include <vypdf_engine.h>

#include <QUuid>

#include <algorithm>
#include <cmath>

namespace {

// Holds the one provider shared by the whole program. It is null until setAuthorNameProvider
// assigns through the returned reference, and userName reads it from here.
std::shared_ptr<const VyPDFAuthorNameProvider> &authorNameProvider()
{
    static std::shared_ptr<const VyPDFAuthorNameProvider> provider;
    return provider;
}

// Size of a pop-up placed by popupPlacement and its offset from the parent, in units of the page's
// user space.
const double PopupWidth = 150;
const double PopupHeight = 120;
const double PopupDistance = 100;

} // namespace

VyPDFAuthorNameProvider::~VyPDFAuthorNameProvider() = default;

// Replaces the provider for all annotations made afterwards; those already stamped keep their
// author. Passing null empties userName, and from then on only pop-ups can be created.
void VyPDFAnnotationHelper::setAuthorNameProvider(std::shared_ptr<const VyPDFAuthorNameProvider> p_provider)
{
    authorNameProvider() = std::move(p_provider);
}

// Asks the provider anew on each call, so a changed name applies from the next annotation on.
QString VyPDFAnnotationHelper::userName()
{
    const auto &provider = authorNameProvider();
    return provider ? provider->authorName() : QString();
}

// ---------------------------------------------------------------- the stamp of authorship

void VyPDFAnnotationHelper::stampAuthorship(VYPDF_ANNOTDICT p_annotation, const QString &p_subject)
{
    // Every call generates a new unique name, so stamping the same annotation twice would change
    // its identity. The creators call this only after createStamped has made sure that there is an
    // author name.
    setAnnotationName(p_annotation, QUuid::createUuid().toString());
    setAnnotationCreationDate(p_annotation, QDateTime::currentDateTime());
    setAnnotationModificationDate(p_annotation, QDateTime::currentDateTime());
    setAnnotationAuthor(p_annotation, userName());
    setAnnotationSubject(p_annotation, p_subject);
}

// The common gate of the comment and link creators. It checks the author before touching the page,
// so a refusal leaves nothing behind. It does not write the authorship itself: each caller does
// that with stampAuthorship once it knows the subject.
VYPDF_ANNOTDICT VyPDFAnnotationHelper::createStamped(FPDF_DOCUMENT p_document, int p_pageIndex, int p_subtype)
{
    if (!p_document || userName().isEmpty())
        return nullptr;
    VYPDF_ANNOTDICT annot = VyPDFPage_CreateAnnotDict(p_document, p_pageIndex, p_subtype);
    // PDF viewers leave an annotation without the print flag out of printed pages.
    if (annot)
        VyPDFAnnotDict_SetFlags(annot, FPDF_ANNOT_FLAG_PRINT);
    return annot;
}

// The stroke colour is written in any case, the interior colour only when it would be visible. An
// invalid QColor reports an alpha of 255, so without the isValid test the callers that pass
// QColor() for "no fill" would get a black interior.
void VyPDFAnnotationHelper::setColors(VYPDF_ANNOTDICT p_annotation, const QColor &p_stroke, const QColor &p_fill)
{
    VyPDFAnnotDict_SetColor(p_annotation, FPDFANNOT_COLORTYPE_Color, p_stroke.red(), p_stroke.green(), p_stroke.blue(),
                            p_stroke.alpha());
    if (p_fill.isValid() && p_fill.alpha() > 0)
        VyPDFAnnotDict_SetColor(p_annotation, FPDFANNOT_COLORTYPE_InteriorColor, p_fill.red(), p_fill.green(),
                                p_fill.blue(), p_fill.alpha());
}

// An empty dash list means a solid line; otherwise the list is handed over as the dash pattern.
void VyPDFAnnotationHelper::setBorder(VYPDF_ANNOTDICT p_annotation, double p_width, const QVector<float> &p_dashes)
{
    VyPDFAnnotDict_SetBorderWidth(p_annotation, float(p_width));
    if (p_dashes.isEmpty())
        VyPDFAnnotDict_SetBorderStyle(p_annotation, VyPDFBorderStyle_Solid, 0, nullptr);
    else
        VyPDFAnnotDict_SetBorderStyle(p_annotation, VyPDFBorderStyle_Dashed, p_dashes.size(), p_dashes.constData());
}

// ---------------------------------------------------------------- comments

VYPDF_ANNOTDICT VyPDFAnnotationHelper::createInkAnnotation(FPDF_DOCUMENT p_document, int p_pageIndex,
                                                           const QColor &p_color, double p_width)
{
    // Taken before any engine call and held until return, so that the annotation is created and
    // filled in under one lock.
    VyPDFEngineLocker locker;
    // The negated comparison refuses a NaN width as well as zero and negative ones.
    if (p_color.alpha() <= 0 || !(p_width > 0))
        return nullptr;
    VYPDF_ANNOTDICT annot = createStamped(p_document, p_pageIndex, FPDF_ANNOT_INK);
    if (!annot)
        return nullptr;
    // No strokes are added here, so there is no extent to record yet.
    VyPDFAnnotDict_ClearRect(annot);
    setColors(annot, p_color, QColor());
    stampAuthorship(annot, tr("Ink pen"));
    VyPDFAnnotDict_SetBorderWidth(annot, float(p_width));
    return annot;
}

VYPDF_ANNOTDICT VyPDFAnnotationHelper::createPolygonAnnotation(FPDF_DOCUMENT p_document, int p_pageIndex, bool p_closed,
                                                               const QColor &p_strokeColor, double p_width,
                                                               const QColor &p_fillColor,
                                                               const QVector<float> &p_dashes, int p_startEnding,
                                                               int p_endEnding)
{
    VyPDFEngineLocker locker;
    const bool stroke = p_strokeColor.alpha() > 0 && p_width > 0;
    const bool fill = p_fillColor.isValid() && p_fillColor.alpha() > 0;
    // A closed shape may be stroked, filled or both, while an open one needs a visible line. A
    // transparent stroke with an opaque fill therefore makes a polygon but is refused for a
    // polyline.
    if (p_closed ? !(stroke || fill) : !stroke)
        return nullptr;
    VYPDF_ANNOTDICT annot = createStamped(p_document, p_pageIndex, p_closed ? FPDF_ANNOT_POLYGON : FPDF_ANNOT_POLYLINE);
    if (!annot)
        return nullptr;
    VyPDFAnnotDict_ClearRect(annot);
    setColors(annot, p_strokeColor, p_fillColor);
    stampAuthorship(annot, p_closed ? tr("Polygon") : tr("Polyline"));
    // With a transparent stroke the border gets width 0 even if the caller passed a width, so a
    // shape that is only filled has no border. Vertices are not written here.
    setBorder(annot, p_strokeColor.alpha() > 0 ? p_width : 0, p_dashes);
    VyPDFAnnotDict_SetPolyLineEndings(annot, p_startEnding, p_endEnding);
    return annot;
}

// Needs a visible stroke even when a fill colour is given, because a line encloses no area; in PDF
// its interior colour fills the line endings.
VYPDF_ANNOTDICT VyPDFAnnotationHelper::createLineAnnotation(FPDF_DOCUMENT p_document, int p_pageIndex,
                                                            const QPointF &p_start, const QPointF &p_end,
                                                            const QColor &p_color, double p_width,
                                                            const QColor &p_fillColor, const QVector<float> &p_dashes,
                                                            int p_startEnding, int p_endEnding)
{
    VyPDFEngineLocker locker;
    if (p_color.alpha() <= 0 || !(p_width > 0))
        return nullptr;
    VYPDF_ANNOTDICT annot = createStamped(p_document, p_pageIndex, FPDF_ANNOT_LINE);
    if (!annot)
        return nullptr;
    setColors(annot, p_color, p_fillColor);
    stampAuthorship(annot, tr("Line"));
    setBorder(annot, p_width, p_dashes);
    const FS_POINTF start {float(p_start.x()), float(p_start.y())};
    const FS_POINTF end {float(p_end.x()), float(p_end.y())};
    VyPDFAnnotDict_SetLine(annot, &start, &end);
    VyPDFAnnotDict_SetLineEndings(annot, p_startEnding, p_endEnding);
    // Comes last, after the colours, border, end points and endings the line is drawn with have
    // been set.
    VyPDFAnnotDict_UpdateLineAppearance(p_document, annot);
    return annot;
}

VYPDF_ANNOTDICT VyPDFAnnotationHelper::createShapeAnnotation(FPDF_DOCUMENT p_document, int p_pageIndex, bool p_square,
                                                             const QRectF &p_rect, const QColor &p_strokeColor,
                                                             double p_width, const QColor &p_fillColor,
                                                             const QVector<float> &p_dashes)
{
    VyPDFEngineLocker locker;
    const bool stroke = p_strokeColor.alpha() > 0 && p_width > 0;
    const bool fill = p_fillColor.isValid() && p_fillColor.alpha() > 0;
    // Unlike a line, a square or ellipse may consist of its fill alone.
    if (!stroke && !fill)
        return nullptr;
    VYPDF_ANNOTDICT annot = createStamped(p_document, p_pageIndex, p_square ? FPDF_ANNOT_SQUARE : FPDF_ANNOT_CIRCLE);
    if (!annot)
        return nullptr;
    // Accepts a rectangle spanned in any direction: one at (10,10) with size (-4,-6) becomes left
    // 6, right 10, top 4 and bottom 10.
    const QRectF r = p_rect.normalized();
    const FS_RECTF rect {float(r.left()), float(r.top()), float(r.right()), float(r.bottom())};
    VyPDFAnnotDict_SetRect(annot, &rect);
    setColors(annot, p_strokeColor, p_fillColor);
    stampAuthorship(annot, p_square ? tr("Square") : tr("Ellipse"));
    setBorder(annot, p_strokeColor.alpha() > 0 ? p_width : 0, p_dashes);
    return annot;
}

VYPDF_ANNOTDICT VyPDFAnnotationHelper::createTextMarkupAnnotation(FPDF_DOCUMENT p_document, int p_pageIndex, int p_kind,
                                                                  const FS_RECTF &p_rect,
                                                                  const QVector<FS_QUADPOINTSF> &p_quads,
                                                                  const QColor &p_color)
{
    VyPDFEngineLocker locker;
    // Indexed by MarkupKind, as is the subjects array below: both must keep the order of the enum.
    // Kind 2, for example, picks the squiggly subtype and the subject "Zig-zag underline". The
    // range check on p_kind has to come before either is indexed.
    static const int subtypes[] = {FPDF_ANNOT_HIGHLIGHT, FPDF_ANNOT_UNDERLINE, FPDF_ANNOT_SQUIGGLY,
                                   FPDF_ANNOT_STRIKEOUT};
    if (p_quads.isEmpty() || p_kind < Highlight || p_kind > StrikeOut)
        return nullptr;
    VYPDF_ANNOTDICT annot = createStamped(p_document, p_pageIndex, subtypes[p_kind]);
    if (!annot)
        return nullptr;
    // Not static, unlike the subtypes, so that the subjects are translated on each call and follow
    // a change of language.
    const QString subjects[] = {tr("Highlight"), tr("Underline"), tr("Zig-zag underline"), tr("Strike out")};
    VyPDFAnnotDict_SetRect(annot, &p_rect);
    setColors(annot, p_color, QColor());
    stampAuthorship(annot, subjects[p_kind]);
    // The quadrilaterals mark the individual pieces of text. The rectangle is stored as passed in
    // and not derived from them, so the caller has to supply one that fits.
    VyPDFAnnotDict_SetQuadPoints(annot, p_quads.size(), p_quads.constData());
    return annot;
}

VYPDF_ANNOTDICT VyPDFAnnotationHelper::createTextNoteAnnotation(FPDF_DOCUMENT p_document, int p_pageIndex,
                                                                const QPointF &p_point, const QColor &p_color,
                                                                int p_icon)
{
    VyPDFEngineLocker locker;
    if (p_color.alpha() <= 0)
        return nullptr;
    VYPDF_ANNOTDICT annot = createStamped(p_document, p_pageIndex, FPDF_ANNOT_TEXT);
    if (!annot)
        return nullptr;
    const float x = float(p_point.x()), y = float(p_point.y());
    // PDF's y axis points up, so hanging down means subtracting: a note at (100,700) covers x 100
    // to 120 and y 680 to 700.
    const FS_RECTF rect {x, y, x + 20, y - 20};
    VyPDFAnnotDict_SetRect(annot, &rect);
    setColors(annot, p_color, QColor());
    stampAuthorship(annot, tr("Note"));
    setTextNoteIcon(annot, p_icon);
    return annot;
}

VYPDF_ANNOTDICT VyPDFAnnotationHelper::createLinkAnnotation(FPDF_DOCUMENT p_document, int p_pageIndex,
                                                            const FS_RECTF &p_rect,
                                                            const QVector<FS_QUADPOINTSF> &p_quads)
{
    VyPDFEngineLocker locker;
    VYPDF_ANNOTDICT annot = createStamped(p_document, p_pageIndex, FPDF_ANNOT_LINK);
    if (!annot)
        return nullptr;
    VyPDFAnnotDict_SetRect(annot, &p_rect);
    // Without a Border entry readers draw a black frame of one point; the
    // link is drawn without any, here as everywhere.
    VyPDFAnnotDict_SetBorder(annot, 0, 0, 0);
    stampAuthorship(annot, tr("Link"));
    // The quadrilaterals are optional here, while text markup is refused without them; a link
    // without any is described by its rectangle alone.
    if (!p_quads.isEmpty())
        VyPDFAnnotDict_SetQuadPoints(annot, p_quads.size(), p_quads.constData());
    return annot;
}

// ---------------------------------------------------------------- pop-ups and stamps

FS_RECTF VyPDFAnnotationHelper::popupPlacement(FPDF_DOCUMENT p_document, int p_pageIndex, VYPDF_ANNOTDICT p_parent)
{
    // The zeros remain in place if the engine cannot supply a value, so the placement still yields
    // a rectangle of the fixed size.
    double left = 0, top = 0, right = 0, bottom = 0;
    VyPDF_GetPageBoxByIndex(p_document, p_pageIndex, &left, &top, &right, &bottom);
    int rotation = 0;
    VyPDF_GetPageRotationByIndex(p_document, p_pageIndex, &rotation);
    FS_RECTF parent {0, 0, 0, 0};
    VyPDFAnnotDict_GetRect(p_parent, &parent);
    // Beside the parent, turned with the page: right of it on an upright
    // page, above it a quarter turn on.
    const double angle = rotation * -90.0 * 0.017453292519943295;
    // With rotation 0 the point is 100 to the right of the parent's right edge; with rotation 1
    // the angle is -90 degrees, so x stays at that edge and y grows by 100.
    const double x = parent.right + PopupDistance * std::cos(angle);
    const double y = parent.bottom - PopupDistance * std::sin(angle);
    // Inside the page box on all four sides (left and top win on a page
    // smaller than the pop-up).
    const double boxTop = std::max(top, bottom), boxBottom = std::min(top, bottom);
    // The outer max and min decide when both limits cannot be met. On a 612 x 792 page, a parent
    // with right 600 and bottom 700 gives x 700, which is pulled back to 462; the upper edge stays
    // at 700, and the pop-up covers x 462 to 612 and y 580 to 700.
    const double leftEdge = std::max(left, std::min(x, right - PopupWidth));
    const double upperEdge = std::min(boxTop, std::max(y, boxBottom + PopupHeight));
    return FS_RECTF {float(leftEdge), float(upperEdge - PopupHeight), float(leftEdge + PopupWidth), float(upperEdge)};
}

VYPDF_ANNOTDICT VyPDFAnnotationHelper::createPopupAnnotation(FPDF_DOCUMENT p_document, int p_pageIndex,
                                                             VYPDF_ANNOTDICT p_parent, bool p_open,
                                                             std::optional<FS_RECTF> p_rect)
{
    VyPDFEngineLocker locker;
    if (!p_document || !p_parent || !FPDFAnnot_IsSupportedSubtype(VyPDFAnnotDict_GetSubtype(p_parent)))
        return nullptr;
    // Does not go through createStamped, so it neither asks for an author nor sets the print flag.
    VYPDF_ANNOTDICT popup = VyPDFPage_CreateAnnotDict(p_document, p_pageIndex, FPDF_ANNOT_POPUP);
    if (!popup)
        return nullptr;
    // The link is stored in both directions, so that the pop-up can be found from its parent and
    // the parent from the pop-up.
    VyPDFAnnotDict_SetPopup(p_document, p_parent, popup);
    VyPDFAnnotDict_SetParent(p_document, popup, p_parent);
    VyPDFAnnotDict_SetOpen(popup, p_open);
    // A rectangle from the caller is used as it is; only the computed one is kept inside the page
    // box.
    const FS_RECTF rect = p_rect ? *p_rect : popupPlacement(p_document, p_pageIndex, p_parent);
    VyPDFAnnotDict_SetRect(popup, &rect);
    // Getting a pop-up counts as a change of the parent comment.
    setAnnotationModificationDate(p_parent, QDateTime::currentDateTime());
    return popup;
}

// Works on a loaded page and returns an annotation handle, so createStamped and stampAuthorship,
// which take dictionaries, do not apply; the same checks and entries are repeated here. A change
// to the authorship stamp has to be made in both places.
FPDF_ANNOTATION VyPDFAnnotationHelper::createStampAnnotation(FPDF_PAGE p_page)
{
    VyPDFEngineLocker locker;
    // Read once, so that the name checked is also the name written below.
    const QString user = userName();
    if (!p_page || user.isEmpty())
        return nullptr;
    FPDF_ANNOTATION annot = FPDFPage_CreateAnnot(p_page, FPDF_ANNOT_STAMP);
    if (!annot)
        return nullptr;
    FPDFAnnot_SetFlags(annot, FPDF_ANNOT_FLAG_PRINT);
    VyPDFAnnot_ClearRect(annot);
    // The engine's setters take untyped UTF-16 data with its length in bytes, not characters. The
    // byte array stays alive until the setter has returned.
    auto set = [annot](FPDF_BOOL (*setter)(FPDF_ANNOTATION, const void *, unsigned long), const QString &text) {
        const QByteArray bytes = vyUtf16le(text);
        setter(annot, bytes.constData(), (unsigned long)bytes.size());
    };
    set(VyPDFAnnot_SetNM, QUuid::createUuid().toString());
    set(VyPDFAnnot_SetCreationDate, dateTimeToPdfDateString(QDateTime::currentDateTime(), true));
    set(VyPDFAnnot_SetModDate, dateTimeToPdfDateString(QDateTime::currentDateTime(), true));
    set(VyPDFAnnot_SetAuthor, user);
    set(VyPDFAnnot_SetSubject, tr("Stamp"));
    return annot;
}
