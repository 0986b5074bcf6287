/*
 * Creates a stamp annotation on a page from a stamp template. The shapes and texts are first
 * appended to the annotation as page objects, in a frame centred on the stamp; then the content
 * stream made from them is read back, wrapped in the stamp mark with the placement matrix, and
 * written as the annotation's appearance. Position and rotation thus stand only in the prefix,
 * never in the drawing. If anything fails after the annotation was made, it is removed from the
 * page again.
 */
#include "VyPDFStampAnnotation.h"

#include "VyPDFStampTemplate.h"

#include "VyPDFCommentStampInteractable.h"

#include "VyPDFTextFragWriter.h"
#include "VyTextDocument.h"

#include "VyPDFAnnotationHelper.h"
#include "VyPDFDocument.h"
#include "VyPDFLibrary.h"
#include "VyPDFPage.h"

#include <fpdf_annot.h>
#include <fpdf_pageobj.h>

namespace {

// A shape counts only if it would leave something visible: a line needs a width and an alpha above
// 0, a fill only the alpha.
bool drawsShape(const VyPDFStampTemplateShape &p_shape)
{
    const bool stroke = p_shape.stroke && p_shape.strokeWidth > 0 && p_shape.strokeColor.alpha() > 0;
    const bool fill = p_shape.fill && p_shape.fillColor.alpha() > 0;
    return stroke || fill;
}

// A cheap test made before an annotation exists. Texts count without a look at their content, so
// the number of written objects is still checked at the end.
bool drawsSomething(const VyPDFStampTemplate &p_template)
{
    if (!p_template.texts().isEmpty())
        return true;
    for (const VyPDFStampTemplateShape &shape : p_template.shapes())
        if (drawsShape(shape))
            for (const QVector<QPointF> &polygon : shape.polygons)
                if (polygon.size() > 2)
                    return true;
    return false;
}

// A template point (origin top left, y down) in the stamp frame (origin
// at the centre, y up).
QPointF toFrame(const QPointF &p_point, const QSizeF &p_size)
{
    // In a 150 x 50 stamp the top left corner (0, 0) becomes (-75, 25) and the bottom right corner
    // (150, 50) becomes (75, -25).
    return QPointF(p_point.x() - p_size.width() / 2, p_size.height() / 2 - p_point.y());
}

// The polygon must not be empty, since its first point starts the path; the caller passes only
// those with more than two points. The returned path belongs to the caller until it is appended.
FPDF_PAGEOBJECT pathObject(const VyPDFStampTemplateShape &p_shape, const QVector<QPointF> &p_polygon,
                           const QSizeF &p_size)
{
    const QPointF first = toFrame(p_polygon.first(), p_size);
    FPDF_PAGEOBJECT path = FPDFPageObj_CreateNewPath(float(first.x()), float(first.y()));
    if (!path)
        return nullptr;
    for (int i = 1; i < p_polygon.size(); ++i) {
        const QPointF p = toFrame(p_polygon[i], p_size);
        FPDFPath_LineTo(path, float(p.x()), float(p.y()));
    }
    FPDFPath_Close(path);
    // These conditions have to stay the same as in drawsShape(), otherwise a shape accepted there
    // could be written with neither line nor fill.
    const bool stroke = p_shape.stroke && p_shape.strokeWidth > 0 && p_shape.strokeColor.alpha() > 0;
    const bool fill = p_shape.fill && p_shape.fillColor.alpha() > 0;
    if (fill)
        FPDFPageObj_SetFillColor(path, p_shape.fillColor.red(), p_shape.fillColor.green(), p_shape.fillColor.blue(),
                                 p_shape.fillColor.alpha());
    if (stroke) {
        FPDFPageObj_SetStrokeColor(path, p_shape.strokeColor.red(), p_shape.strokeColor.green(),
                                   p_shape.strokeColor.blue(), p_shape.strokeColor.alpha());
        FPDFPageObj_SetStrokeWidth(path, float(p_shape.strokeWidth));
        FPDFPageObj_SetLineJoin(path, FPDF_LINEJOIN_MITER);
        FPDFPageObj_SetLineCap(path, FPDF_LINECAP_BUTT);
    }
    FPDFPath_SetDrawMode(path, fill ? FPDF_FILLMODE_WINDING : FPDF_FILLMODE_NONE, stroke);
    return path;
}

} // namespace

QTransform VyPDFStampAnnotation::placementMatrix(const QPointF &p_position, int p_quarterTurns,
                                                 double p_templateRotation)
{
    QTransform matrix;
    matrix.translate(p_position.x(), p_position.y());
    // Points are turned about the stamp's centre and then moved. A template rotation of -10 gives
    // +10 degrees on an unturned page and 100 on a page with one quarter turn.
    matrix.rotate(p_quarterTurns * 90.0 - p_templateRotation);
    return matrix;
}

VYPDF_ANNOTDICT VyPDFStampAnnotation::createStampAnnotation(VyPDFPage *p_page, const QPointF &p_position,
                                                            const VyPDFStampTemplate &p_template)
{
    VyPDFEngineLocker lock;
    VyPDFDocument *document = p_page ? p_page->document() : nullptr;
    FPDF_DOCUMENT engineDocument = document ? document->handle() : nullptr;
    FPDF_PAGE page = engineDocument ? p_page->handle() : nullptr;
    const QSizeF size = p_template.size();
    // The negated comparison also refuses a size that is NaN.
    if (!page || !drawsSomething(p_template) || !(size.width() > 0) || !(size.height() > 0))
        return nullptr;
    FPDF_ANNOTATION annotation = VyPDFAnnotationHelper::createStampAnnotation(page);
    if (!annotation)
        return nullptr;
    // The index is kept because it is needed twice: to get the dictionary now, and to remove the
    // annotation after its handle has been closed.
    const int index = FPDFPage_GetAnnotIndex(page, annotation);
    VYPDF_ANNOTDICT dictionary = VyPDFPage_GetAnnotDict(engineDocument, p_page->index(), index);

    const QTransform matrix = placementMatrix(p_position, p_page->rotation(), p_template.rotation());
    // The bounds are upright even for a turned stamp: a 150 x 50 box turned by 90 degrees gives 50
    // x 150.
    const QRectF bounds = matrix.mapRect(QRectF(-size.width() / 2, -size.height() / 2, size.width(), size.height()));
    const FS_RECTF rect {float(bounds.left()), float(bounds.top()), float(bounds.right()), float(bounds.bottom())};
    FPDFAnnot_SetRect(annotation, &rect);

    int written = 0;
    for (const VyPDFStampTemplateShape &shape : p_template.shapes()) {
        if (!drawsShape(shape))
            continue;
        for (const QVector<QPointF> &polygon : shape.polygons) {
            if (polygon.size() <= 2)
                continue;
            FPDF_PAGEOBJECT path = pathObject(shape, polygon, size);
            // An appended path goes with the annotation; one that was refused still belongs to
            // this method and has to be destroyed.
            if (path && FPDFAnnot_AppendObject(annotation, path))
                ++written;
            else if (path)
                FPDFPageObj_Destroy(path);
        }
    }
    VyPDFTextFragWriter writer;
    writer.setMarkNames(QString(), QString());
    for (const VyPDFStampTemplateText &text : p_template.texts()) {
        // A text without a usable font gives no document and is skipped; the stamp fails only if
        // nothing at all was written.
        std::unique_ptr<VyTextDocument> laidOut = VyPDFStampTemplate::layoutText(text, 1.0);
        if (laidOut)
            written += writer.writeTextDocument(p_page, 0, laidOut.get(), toFrame(text.position, size), 0.0, false,
                                                QSizeF(), false, nullptr, false, true, annotation);
    }

    // The stream has to be read before the annotation handle is closed on the next line.
    const QString body = VyPDFAnnotationHelper::appearanceStreamTextOfHandle(annotation, 0);
    FPDFPage_CloseAnnot(annotation);
    // The final Q is the PDF operator that restores the graphics state, so the prefix has to leave
    // one saved state open.
    const QString content = vyStampMarkPrefix(size.width(), size.height(), matrix) + QStringLiteral("\n") + body
                            + QStringLiteral("\nQ");
    if (!dictionary || written == 0
        || !VyPDFAnnotationHelper::setAnnotationAppearanceStream(engineDocument, dictionary, 0, false, content)) {
        if (index >= 0)
            FPDFPage_RemoveAnnot(page, index);
        return nullptr;
    }
    // Rect and the appearance's BBox get the same rectangle; if they differed, a viewer would
    // scale or shift the drawing to make them fit.
    VyPDFAnnotDict_SetRect(dictionary, &rect);
    VyPDFAnnotDict_SetAPBBox(dictionary, 0, &rect);
    VyPDFAnnotDict_MarkGeneratedAP(engineDocument, dictionary);
    return dictionary;
}
