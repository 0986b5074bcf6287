/*
 * Draws signs into a PDF page as page objects that carry a content mark with the sign's id, and
 * finds, re-places and removes them by that mark. addSignToPage() checks the geometry and then
 * branches on the template's dynamic type: images go straight to a VyPDFTextFragWriter, texts are
 * laid out in a VyTextDocument first, and freehand strokes become one path object built here. No
 * list of objects is kept between calls; each operation searches the page again. The page content
 * is regenerated only on request, so a caller can make several changes and pay for it once.
 */
#include "VyPDFSignsOnPage.h"

#include "VyPDFSignTemplate.h"

#include "VyFTFontDatabase.h"
#include "VyFTLibrary.h"
#include "VyTextBlockFormat.h"
#include "VyTextCharFormat.h"
#include "VyTextDocument.h"

#include "VyGeometry.h"
#include "VyPDFDocument.h"
#include "VyPDFLibrary.h"
#include "VyPDFPage.h"

#include <fpdf_pageobj.h>
#include <vypdf_content.h>

#include <QTransform>

#include <cmath>

namespace {

const double DegreesToRadians = 0.017453292519943295;

// The mark names set here have to be the ones isSignObject() looks for, otherwise written objects
// could not be found again by their sign id.
VyPDFTextFragWriter signWriter()
{
    VyPDFTextFragWriter writer;
    writer.setMarkNames(QString::fromLatin1(VyPDFSignsOnPage::MarkName),
                        QString::fromLatin1(VyPDFSignsOnPage::ParamKey));
    return writer;
}

// Both the mark and its integer have to match: the mark name is common to all signs, and only the
// id tells one sign from another.
bool isSignObject(FPDF_PAGEOBJECT p_object, int p_signId)
{
    FPDF_PAGEOBJECTMARK mark = VyPDFPageObj_GetMarkByName(p_object, VyPDFSignsOnPage::MarkName);
    int id = 0;
    return mark && FPDFPageObjMark_GetParamIntValue(mark, VyPDFSignsOnPage::ParamKey, &id) && id == p_signId;
}

// The sign's objects of the given types, in page order.
QList<FPDF_PAGEOBJECT> signObjects(FPDF_PAGE p_page, int p_signId, std::initializer_list<int> p_types)
{
    QList<FPDF_PAGEOBJECT> objects;
    const int count = FPDFPage_CountObjects(p_page);
    for (int i = 0; i < count; ++i) {
        FPDF_PAGEOBJECT object = FPDFPage_GetObject(p_page, i);
        const int type = FPDFPageObj_GetType(object);
        if (std::find(p_types.begin(), p_types.end(), type) != p_types.end() && isSignObject(object, p_signId))
            objects.append(object);
    }
    return objects;
}

// Works on handles collected beforehand, not on indexes, because each removal shifts the indexes
// behind it. FPDFPage_RemoveObject hands the object over to the caller, so it is destroyed here;
// one that could not be removed still belongs to the page and is left alone.
int removeObjects(FPDF_PAGE p_page, const QList<FPDF_PAGEOBJECT> &p_objects)
{
    int removed = 0;
    for (FPDF_PAGEOBJECT object : p_objects) {
        if (FPDFPage_RemoveObject(p_page, object)) {
            FPDFPageObj_Destroy(object);
            ++removed;
        }
    }
    return removed;
}

// The finite test is needed beside the comparison: infinity is greater than 0 and would pass it,
// while NaN fails both. Template sizes checked here later serve as divisors in freehandMatrix().
bool usableBox(const QSizeF &p_size)
{
    return std::isfinite(p_size.width()) && std::isfinite(p_size.height()) && p_size.width() > 0 && p_size.height() > 0;
}

bool writeText(VyPDFPage *p_page, int p_signId, const VyPDFTextSignTemplate &p_template, const QPointF &p_position,
               double p_rotation, const QSizeF &p_box, bool p_insertAt, FPDF_PAGEOBJECT p_after, bool p_generate)
{
    FPDF_PAGE page = p_page->handle();
    VyTextDocument document;
    document.setSizeMode(VyTextDocument::FixedSize);
    document.setRenderMode(0);
    document.setTabStopDistance(30.0);
    document.setVerticalTextAlignment(VyTextAlignCentre);
    document.setSizePt(p_template.size());
    document.setPlainText(p_template.text());
    const int end = std::max(0, document.lastPosition());
    VyFTLibrary *library = VyFTLibrary::instance();
    VyFTFontDatabase *database = library ? library->database() : nullptr;
    VyFTCache *cache = library ? library->cache() : nullptr;
    const VyFTFontDBFace *face = database ? database->faceFromFontId(p_template.fontData()) : nullptr;
    // Library, database, cache or face may each be missing; the document then keeps the font it
    // has and the text is still written.
    if (VyFTFaceHandle *handle = face && cache ? cache->faceHandle(face, true) : nullptr)
        document.setFontFace(handle, 0, end);
    const QColor color = p_template.color();
    // The colour is rebuilt from red, green and blue alone, which drops the template's alpha: a
    // colour with alpha 128 is written as opaque.
    document.setColor(QColor(color.red(), color.green(), color.blue()), 0, end);
    document.setFontSize(p_template.fontSize(), 0, end);
    document.setAlignment(VyTextAlignCentre, 0, end);
    // The old objects go once the new ones stand: a failed write keeps the
    // sign as it was.
    const QList<FPDF_PAGEOBJECT> old = signObjects(page, p_signId, {FPDF_PAGEOBJ_TEXT, FPDF_PAGEOBJ_PATH});
    VyPDFTextFragWriter writer = signWriter();
    // The list of old objects has to be complete before this call. The new objects carry the same
    // id, so a later search would pick them up and remove them as well.
    const int written = writer.writeTextDocument(p_page, p_signId, &document, p_position, p_rotation, true, p_box,
                                                 p_insertAt, p_after, false);
    if (written <= 0)
        return false;
    removeObjects(page, old);
    if (p_generate)
        writer.commitPage(p_page);
    return true;
}

bool writeFreehand(VyPDFPage *p_page, int p_signId, const VyPDFVectorSignTemplate &p_template,
                   const QPointF &p_position, double p_rotation, const QSizeF &p_box, bool p_insertAt,
                   FPDF_PAGEOBJECT p_after, bool p_generate)
{
    FPDF_PAGE page = p_page->handle();
    FPDF_DOCUMENT document = p_page->document()->handle();
    FPDF_PAGEOBJECT path = nullptr;
    // A path that already carries the id is reused and only gets a new matrix below. Changed
    // strokes, colour or width in the template, and the insert position, therefore have no effect
    // on a sign that is already drawn.
    for (int i = FPDFPage_CountObjects(page) - 1; i >= 0 && !path; --i) {
        FPDF_PAGEOBJECT object = FPDFPage_GetObject(page, i);
        if (FPDFPageObj_GetType(object) == FPDF_PAGEOBJ_PATH && isSignObject(object, p_signId))
            path = object;
    }
    if (!path) {
        int index = FPDFPage_CountObjects(page);
        if (p_insertAt) {
            // Without p_after the path goes to the front at index 0. With p_after at index 3 of 10
            // objects it goes to 4; when p_after is not found on the page it goes to the end, here
            // 10.
            index = 0;
            if (p_after) {
                const int after = VyPDFPage_GetObjectIndex(page, p_after);
                index = after >= 0 && after + 1 <= FPDFPage_CountObjects(page) ? after + 1
                                                                               : FPDFPage_CountObjects(page);
            }
        }
        const QColor color = p_template.color();
        for (const QList<QPointF> &stroke : p_template.strokes()) {
            if (stroke.isEmpty())
                continue;
            // Template points run downwards and page points upwards, so y is negated while the
            // path is built: (10, 20) becomes (10, -20). The matrix can then scale by positive
            // factors only.
            const float x = float(stroke.first().x()), y = float(-stroke.first().y());
            if (!path) {
                path = FPDFPageObj_CreateNewPath(x, y);
                if (!path)
                    break;
                FPDFPageObj_SetStrokeColor(path, color.red(), color.green(), color.blue(), color.alpha());
                FPDFPageObj_SetFillColor(path, 0, 0, 0, 0);
                FPDFPageObj_SetStrokeWidth(path, float(p_template.strokeWidth()));
                FPDFPageObj_SetLineJoin(path, FPDF_LINEJOIN_ROUND);
                FPDFPageObj_SetLineCap(path, FPDF_LINECAP_ROUND);
                FPDFPath_SetDrawMode(path, FPDF_FILLMODE_NONE, 1);
            } else {
                // Later strokes start with a move inside the same path, which keeps the sign a
                // single object without a line joining one stroke to the next.
                FPDFPath_MoveTo(path, x, y);
            }
            for (int i = 1; i < stroke.size(); ++i)
                FPDFPath_LineTo(path, float(stroke[i].x()), float(-stroke[i].y()));
        }
        // Reached without a path when every stroke is empty or the path could not be created; the
        // page is still unchanged then.
        if (!path)
            return false;
        if (FPDF_PAGEOBJECTMARK mark = FPDFPageObj_AddMark(path, VyPDFSignsOnPage::MarkName))
            FPDFPageObjMark_SetIntParam(document, path, mark, VyPDFSignsOnPage::ParamKey, p_signId);
        if (p_insertAt)
            VyPDFPage_InsertObjectAt(page, path, index, 0);
        else
            FPDFPage_InsertObject(page, path, 0);
    }
    // The matrix replaces the old one and is not multiplied onto it, so placing the same sign
    // repeatedly does not add up.
    const QTransform m = VyPDFSignsOnPage::freehandMatrix(p_template.size(), p_box, p_position, p_rotation);
    const FS_MATRIX matrix {float(m.m11()), float(m.m12()), float(m.m21()),
                            float(m.m22()), float(m.dx()),  float(m.dy())};
    FPDFPageObj_SetMatrix(path, &matrix);
    if (p_generate)
        FPDFPage_GenerateContent(page, 0);
    return true;
}

} // namespace

QTransform VyPDFSignsOnPage::freehandMatrix(const QSizeF &p_templateSize, const QSizeF &p_box,
                                            const QPointF &p_position, double p_rotation)
{
    // If a 100 x 50 template in a 200 x 200 box is fitted to 200 x 100 at (0, 50), with P (10,
    // 300) and no rotation, the origin moves to (10, 250) and the scale is 2. The template point
    // (10, 20), stored as (10, -20), lands at (30, 210).
    const QRectF fitted = fitRect(QRectF(QPointF(0, 0), p_templateSize), QRectF(QPointF(0, 0), p_box), 1, true);
    const double t = (std::isfinite(p_rotation) ? p_rotation : 0.0) * DegreesToRadians;
    const double c = std::cos(t), s = std::sin(t);
    QTransform matrix;
    // The offset of the fitted rectangle inside the box is turned together with the box: this is
    // the vector (left, -top) rotated by t and added to P.
    matrix.translate(p_position.x() + fitted.left() * c + fitted.top() * s,
                     p_position.y() + fitted.left() * s - fitted.top() * c);
    matrix.rotate(p_rotation);
    // QTransform applies the last call first, so points are scaled, then turned, then moved. The
    // template size must not be 0 here; addSignToPage() makes sure of that before it draws.
    matrix.scale(fitted.width() / p_templateSize.width(), fitted.height() / p_templateSize.height());
    return matrix;
}

bool VyPDFSignsOnPage::addSignToPage(VyPDFPage *p_page, int p_signId, const VyPDFSignTemplate &p_template,
                                     const QPointF &p_position, double p_rotation, bool p_useSize, const QSizeF &p_size,
                                     bool p_insertAt, FPDF_PAGEOBJECT p_after, bool p_generate, const QImage &p_image)
{
    VyPDFEngineLocker lock;
    VyPDFDocument *document = p_page ? p_page->document() : nullptr;
    if (!document || !document->handle() || !p_page->handle())
        return false;
    const QSizeF box = p_useSize ? p_size : p_template.size();
    // All numbers are checked before the page is touched, so a refused call leaves it as it was.
    if (!usableBox(box) || !usableBox(p_template.size()) || !std::isfinite(p_position.x())
        || !std::isfinite(p_position.y()) || !std::isfinite(p_rotation))
        return false;
    if (const auto *image = dynamic_cast<const VyPDFImageSignTemplate *>(&p_template)) {
        VyPDFTextFragWriter writer = signWriter();
        // The pixel size comes from the passed picture, else from the template, else from the box
        // rounded to whole numbers: 120.4 x 60 gives 120 x 60.
        QSize pixels = image->imageSize();
        if (!p_image.isNull())
            pixels = p_image.size();
        if (!pixels.isValid() || pixels.isEmpty())
            pixels = box.toSize();
        return writer.writeImage(p_page, p_signId, p_image, 1.0, pixels, p_position, p_rotation, box, p_insertAt,
                                 p_after, p_generate);
    }
    if (const auto *text = dynamic_cast<const VyPDFTextSignTemplate *>(&p_template))
        return writeText(p_page, p_signId, *text, p_position, p_rotation, box, p_insertAt, p_after, p_generate);
    if (const auto *freehand = dynamic_cast<const VyPDFVectorSignTemplate *>(&p_template))
        return writeFreehand(p_page, p_signId, *freehand, p_position, p_rotation, box, p_insertAt, p_after, p_generate);
    return false;
}

VyPDFTextFragWriter::InsertionPoint VyPDFSignsOnPage::findSignById(VyPDFPage *p_page, int p_signId)
{
    VyPDFEngineLocker lock;
    return signWriter().findObjectIndex(p_page, p_signId);
}

int VyPDFSignsOnPage::removeSignById(VyPDFPage *p_page, int p_signId, bool p_regenerate)
{
    VyPDFEngineLocker lock;
    if (!p_page || !p_page->handle())
        return 0;
    VyPDFTextFragWriter writer = signWriter();
    const int texts = removeObjects(p_page->handle(),
                                    signObjects(p_page->handle(), p_signId, {FPDF_PAGEOBJ_TEXT, FPDF_PAGEOBJ_PATH}));
    const bool image = writer.removeImageObject(p_page, p_signId, true, false);
    // Both kinds of removal come first, so that one regeneration covers them. The page text is
    // reloaded only when text or path objects went, not for an image alone.
    if ((texts > 0 || image) && p_regenerate) {
        FPDFPage_GenerateContent(p_page->handle(), 0);
        if (texts > 0) {
            p_page->reloadText();
        }
    }
    return 0;
}
