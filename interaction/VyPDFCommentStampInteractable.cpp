/*
 * Lets a stamp comment be moved, resized and turned by its grips, with the geometry kept in the
 * appearance stream itself. A mark at the head of the stream holds the unturned size and a matrix;
 * vyStampMarkPrefix writes it and vyReadStampMark parses it back. In a drag, beginHandleDrag saves
 * the anchor and dragHandle shifts only the grips; endHandleDrag or endMove then has applyGeometry
 * write their frame to the dictionary, from which the grips are rebuilt. A stamp without a
 * readable mark just gets a new Rect.
 */
#include "VyPDFCommentStampInteractable.h"

#include "VyPDFFrameOutline.h"

#include "VyPDFDocumentSingleView.h"
#include "VyPDFDocumentView.h"

#include "VyPDFAnnotationHelper.h"
#include "VyPDFLibrary.h"

#include "VyHelpers.h"

#include <QDateTime>
#include <QPainter>

#include <cmath>

namespace {

// Shared by the writer and the reader of the mark. With another value here, stamps already marked
// would be read as unmarked and could no longer be turned.
const QString MarkTag = QStringLiteral("DOZODER_OzudiZoru");
const double DegreesToRadians = 0.017453292519943295;

void skipSpace(const QString &p_text, int &p_position)
{
    while (p_position < p_text.size() && p_text.at(p_position).isSpace())
        ++p_position;
}

// The corners of the stamp box in its own frame: top left, bottom left,
// bottom right, top right.
QPolygonF stampBox(double p_width, double p_height)
{
    // The box is centred on the origin, so the translation of the mark's matrix is the centre of
    // the stamp on the page.
    const double w = p_width / 2, h = p_height / 2;
    return QPolygonF({QPointF(-w, h), QPointF(-w, -h), QPointF(w, -h), QPointF(w, h)});
}

// The direction in degrees, from -180 to 180, counted from the x axis towards positive y.
double angleOf(const QPointF &p_vector)
{
    return std::atan2(p_vector.y(), p_vector.x()) / DegreesToRadians;
}

// Expects the corner order of stampBox: the edge from corner 0 to 3 runs right and the edge from 0
// to 1 runs down. The result is indexed by grip id, with the corners at 0, 2, 4 and 6.
QPolygonF outlineOf(const QPolygonF &p_frame)
{
    const QPointF right = p_frame[3] - p_frame[0], down = p_frame[1] - p_frame[0];
    return buildRotatedFrameOutlineWithMidpoints(p_frame[0], right, down, vyLength(right), vyLength(down));
}

// Zero counts as positive, so the result can be used as a direction factor without wiping out the
// length it multiplies.
double signOf(double p_value)
{
    return p_value < 0 ? -1.0 : 1.0;
}

} // namespace

// ---- The mark ------------------------------------------------------------------------

QString vyStampMarkNumber(double p_value)
{
    // A NaN or infinity has no PDF number form, and a tiny remainder, such as the cosine of 90
    // degrees, becomes a plain "0". readPdfNumber knows no exponents, so the text written here has
    // to do without them.
    if (!std::isfinite(p_value) || std::abs(p_value) < 5e-7)
        return QStringLiteral("0");
    return formatNumber(p_value, 'h', 6);
}

// The mark is a DP operator followed by the "q" and "cm" that place the body. A 100 by 40 stamp
// centred on (200, 300) and not turned gets Width 100, Height 40 and the matrix 1 0 0 1 200 300.
// The order and the spaces are what vyReadStampMark expects, so both must change together.
QString vyStampMarkPrefix(double p_width, double p_height, const QTransform &p_matrix)
{
    const QString mark = QStringLiteral("/%1 <</Width %2 /Height %3>> DP")
                                 .arg(MarkTag, vyStampMarkNumber(p_width), vyStampMarkNumber(p_height));
    return QStringLiteral("%1 q %2 %3 %4 %5 %6 %7 cm")
            .arg(mark, vyStampMarkNumber(p_matrix.m11()), vyStampMarkNumber(p_matrix.m12()),
                 vyStampMarkNumber(p_matrix.m21()), vyStampMarkNumber(p_matrix.m22()), vyStampMarkNumber(p_matrix.dx()),
                 vyStampMarkNumber(p_matrix.dy()));
}

// Takes a run of letters and stops at the first other character. Like the other readers here it
// moves p_position past leading space even when it fails, so a caller can't try another reader
// from the old position.
bool readPdfKeyword(const QString &p_text, int &p_position, QString *p_word)
{
    skipSpace(p_text, p_position);
    const int start = p_position;
    while (p_position < p_text.size() && p_text.at(p_position).isLetter())
        ++p_position;
    if (p_position == start)
        return false;
    *p_word = p_text.mid(start, p_position - start);
    return true;
}

bool readPdfDictDelimiter(const QString &p_text, int &p_position, bool p_opening)
{
    skipSpace(p_text, p_position);
    const QString expected = p_opening ? QStringLiteral("<<") : QStringLiteral(">>");
    // Near the end of the text midRef gives fewer than two characters, so the comparison fails
    // without reading past the end.
    if (p_text.midRef(p_position, 2) != expected)
        return false;
    p_position += 2;
    return true;
}

bool readPdfName(const QString &p_text, int &p_position, QString *p_name)
{
    skipSpace(p_text, p_position);
    if (p_position >= p_text.size() || p_text.at(p_position) != QLatin1Char('/'))
        return false;
    const int start = ++p_position;
    // Only white space ends a name. "/Width 100" gives "Width", but a name joined to "<<" would
    // swallow the delimiter, hence the space the writer puts between them.
    while (p_position < p_text.size() && !p_text.at(p_position).isSpace())
        ++p_position;
    if (p_position == start)
        return false;
    *p_name = p_text.mid(start, p_position - start);
    return true;
}

bool readPdfNumber(const QString &p_text, int &p_position, double *p_number)
{
    skipSpace(p_text, p_position);
    if (p_position >= p_text.size())
        return false;
    const QChar first = p_text.at(p_position);
    // A number has to start with a sign or a digit, so ".5" is refused while "-.5" passes and is
    // read as -0.5.
    if (first != QLatin1Char('+') && first != QLatin1Char('-') && !first.isDigit())
        return false;
    QString collected;
    if (!first.isDigit()) {
        collected += first;
        ++p_position;
    }
    bool point = false;
    while (p_position < p_text.size()) {
        const QChar c = p_text.at(p_position);
        // Only the first point belongs to the number: "1.2.3" gives 1.2 and leaves p_position on
        // the second point.
        if (c == QLatin1Char('.') && !point) {
            point = true;
            // "+.5" is read as "+0.5", "5." as "5.0".
            if (collected.isEmpty() || !collected.back().isDigit())
                collected += QLatin1Char('0');
            collected += c;
        } else if (c.isDigit() && c.unicode() < 128) {
            collected += c;
        } else {
            break;
        }
        ++p_position;
    }
    if (collected.endsWith(QLatin1Char('.')))
        collected += QLatin1Char('0');
    // A sign with no digits after it gets this far and is refused by the conversion.
    bool ok = false;
    const double value = collected.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return false;
    *p_number = value;
    return true;
}

// Matches the mark token by token from the very start of the stream, Width before Height. p_info
// is filled only after everything has matched, so a failed read leaves it as it was.
bool vyReadStampMark(const QString &p_content, VyPDFStampInfo *p_info)
{
    int at = 0;
    QString word;
    double width = 0, height = 0;
    if (!readPdfName(p_content, at, &word) || word != MarkTag || !readPdfDictDelimiter(p_content, at, true))
        return false;
    if (!readPdfName(p_content, at, &word) || word != QLatin1String("Width") || !readPdfNumber(p_content, at, &width))
        return false;
    if (!readPdfName(p_content, at, &word) || word != QLatin1String("Height") || !readPdfNumber(p_content, at, &height))
        return false;
    if (!readPdfDictDelimiter(p_content, at, false) || !readPdfKeyword(p_content, at, &word)
        || word != QLatin1String("DP") || !readPdfKeyword(p_content, at, &word) || word != QLatin1String("q"))
        return false;
    double m[6];
    for (double &value : m)
        if (!readPdfNumber(p_content, at, &value))
            return false;
    if (!readPdfKeyword(p_content, at, &word) || word != QLatin1String("cm"))
        return false;
    p_info->width = width;
    p_info->height = height;
    // The six numbers of "cm" are in the order QTransform takes them, so they go in without
    // transposing.
    p_info->matrix = QTransform(m[0], m[1], m[2], m[3], m[4], m[5]);
    // The offset points just behind "cm". writeMark keeps everything from here on and replaces
    // what comes before.
    p_info->bodyOffset = at;
    return true;
}

// ---- The interactable ----------------------------------------------------------------

VyPDFCommentStampInteractable::VyPDFCommentStampInteractable(VyPDFDocumentView *p_view, VYPDF_ANNOTDICT p_annotation,
                                                             int p_page)
    : VyPDFCommentInteractable(p_view, p_annotation, p_page)
{
    m_closeHandleChain = false;
    rebuildHandles();
}

bool VyPDFCommentStampInteractable::readStampInfo(VyPDFStampInfo *p_info) const
{
    return readMark(p_info, nullptr);
}

bool VyPDFCommentStampInteractable::readMark(VyPDFStampInfo *p_info, QString *p_content) const
{
    // applyGeometry calls this and writeMark with the lock already held, so the locker has to
    // allow nesting on one thread.
    VyPDFEngineLocker lock;
    FPDF_DOCUMENT document = engineDocument();
    if (!document || !m_annotation || !VyPDFAnnotDict_HasGeneratedAP(document, m_annotation))
        return false;
    VyPDFStampInfo info;
    const QString content = VyPDFAnnotationHelper::annotationAppearanceStreamText(m_annotation, 0);
    if (!vyReadStampMark(content, &info))
        return false;
    // A box no program could draw is no mark this program made.
    if (!(info.width > 0) || !(info.height > 0) || !info.matrix.isInvertible())
        return false;
    *p_info = info;
    if (p_content)
        *p_content = content;
    return true;
}

// The frame as stored, in the corner order of stampBox. A marked stamp gives its turned box; any
// other gives its upright bounding rectangle. p_marked may be null.
QPolygonF VyPDFCommentStampInteractable::stampFrame(bool *p_marked) const
{
    VyPDFStampInfo info;
    const bool marked = readStampInfo(&info);
    if (p_marked)
        *p_marked = marked;
    if (marked)
        return info.matrix.map(stampBox(info.width, info.height));
    const QRectF r = boundingRect().normalized();
    // y upwards: the top is the larger value.
    return QPolygonF({QPointF(r.left(), r.bottom()), QPointF(r.left(), r.top()), QPointF(r.right(), r.top()),
                      QPointF(r.right(), r.bottom())});
}

void VyPDFCommentStampInteractable::rebuildHandles()
{
    handles().clear();
    placeHandles(outlineOf(stampFrame(nullptr)), true);
}

// The outline holds 11 points: corners at the even codes 0 to 6, edge midpoints at the odd codes 1
// to 7, the rotation grip at 8 and two hidden points at 9 and 10.
void VyPDFCommentStampInteractable::placeHandles(const QPolygonF &p_outline, bool p_initial)
{
    if (p_outline.size() != 11)
        return;
    if (p_initial) {
        handles().clear();
        for (int code = 0; code < 11; ++code) {
            const bool rotate = code == 8;
            const bool hidden = code >= 9;
            const double size = rotate ? 10 : code % 2 == 0 ? 8 : 6;
            const int connection = code == 0 ? 2 : code == 10 ? 1 : 3;
            handles() << VyPDFInteractableHandle(
                    p_outline[code], VyCursorSpec(rotate ? QStringLiteral("rotate") : QStringLiteral("interactMove")),
                    code, true, connection, size, 10, !hidden, !hidden, !rotate);
        }
        return;
    }
    // During a drag the entries are changed in place. Clearing the list would invalidate a
    // p_handle that points into it.
    for (int code = 0; code < 11 && code < handles().size(); ++code)
        handles()[code].position = p_outline[code];
}

void VyPDFCommentStampInteractable::beginHandleDrag(VyPDFDocumentSingleView *p_view, VyPDFInteractableHandle *p_handle,
                                                    Qt::KeyboardModifiers)
{
    if (!p_view || !p_handle || handles().size() != 11)
        return;
    // The opposite grip is four steps on: 0 pairs with 4, and 7 with 3. It is saved now because
    // dragHandle moves the grips. The rotation grip needs no anchor, as it turns about the centre.
    if (p_handle->id >= 0 && p_handle->id < 8)
        m_anchor = handles()[(p_handle->id + 4) % 8].position;
}

void VyPDFCommentStampInteractable::dragHandle(VyPDFDocumentSingleView *, VyPDFInteractableHandle *p_handle,
                                               const QPointF &p_startPosition, const QPointF &,
                                               Qt::KeyboardModifiers p_modifiers)
{
    if (!p_handle || !engineDocument() || handles().size() != 11)
        return;
    bool marked = false;
    // The dictionary isn't written until the drag ends, so each step starts from the same stored
    // frame and rounding errors don't add up.
    const QPolygonF frame = stampFrame(&marked);
    const double u = angleOf(frame[3] - frame[0]);
    const QPointF centre = (frame[0] + frame[1] + frame[2] + frame[3]) / 4;
    const double height = vyLength(frame[1] - frame[0]);
    double ratio = height > 0 ? vyLength(frame[3] - frame[0]) / height : 1.0;
    // A frame without width or height gives no usable ratio, and the ratio is a divisor below.
    if (!(ratio > 0) || !std::isfinite(ratio))
        ratio = 1.0;
    // Shift alone makes the frame square. Ctrl keeps the stored ratio and wins when both are held.
    const bool shift = p_modifiers & Qt::ShiftModifier, ctrl = p_modifiers & Qt::ControlModifier;
    const bool kept = shift || ctrl;
    if (shift && !ctrl)
        ratio = 1.0;

    // The unturned frame: left, right and the lower and upper edge (y up).
    QPolygonF unturned;
    for (const QPointF &p : frame)
        unturned << vyRotated(p, -u);
    const QRectF bounds = unturned.boundingRect();
    double left = bounds.left(), right = bounds.right(), lower = bounds.top(), upper = bounds.bottom();
    // The grip, the anchor and the start are turned by the same -u as the frame, so resizing is
    // plain work on upright edges. The result is turned back by u at the end.
    const QPointF n = vyRotated(p_handle->position, -u), a = vyRotated(m_anchor, -u);
    const QPointF start = vyRotated(p_startPosition, -u);
    const int code = p_handle->id;
    QPolygonF next;
    if (code == 8) {
        // An unmarked stamp has no matrix to hold a turn, so the fixed start position is used and
        // its frame doesn't follow the grip.
        const QPointF from = marked ? p_handle->position : p_startPosition;
        double v = angleOf(from - centre);
        // Shift snaps to steps of 22.5 degrees: 100 gives floor(12.94) = 12 steps from -180, which
        // is 90, while 102 gives 13 steps, which is 112.5.
        if (shift && marked)
            v = std::floor((v + 180) / 22.5 + 0.5) * 22.5 - 180;
        // The rotation grip of an upright stamp lies straight above the centre, at 90 degrees, so
        // that direction means no turn.
        const double angle = (v - 90) * DegreesToRadians;
        const double w = right - left, h = upper - lower;
        const QPointF rightAxis(std::cos(angle), std::sin(angle)), downAxis(std::sin(angle), -std::cos(angle));
        const QPointF p0 = centre - rightAxis * (w / 2) - downAxis * (h / 2);
        next = QPolygonF({p0, p0 + downAxis * h, p0 + downAxis * h + rightAxis * w, p0 + rightAxis * w});
    } else {
        if (code % 2 == 0) {
            QPointF p = n;
            if (kept) {
                // When the two offsets from the anchor differ, the shorter one sets the other.
                // With a ratio of 2, an offset of (100, 30) becomes (60, 30), and (30, 100)
                // becomes (30, 15).
                const double dx = n.x() - a.x(), dy = n.y() - a.y();
                if (std::abs(dx) > std::abs(dy))
                    p.setX(a.x() + signOf(dx) * std::abs(dy) * ratio);
                else if (std::abs(dx) < std::abs(dy))
                    p.setY(a.y() + signOf(dy) * std::abs(dx) / ratio);
            }
            left = p.x();
            right = a.x();
            lower = p.y();
            upper = a.y();
        } else if (code == 7 || code == 3) {
            lower = n.y();
            upper = a.y();
            if (kept) {
                // A top or bottom grip changes the height, and the width follows evenly on both
                // sides of the grip's start. A height of 30 with a ratio of 2 gives a half width
                // of 30.
                const double half = ratio * std::abs(n.y() - a.y()) / 2;
                left = start.x() - half;
                right = start.x() + half;
            }
        } else {
            left = n.x();
            right = a.x();
            if (kept) {
                const double half = std::abs(n.x() - a.x()) / (2 * ratio);
                lower = start.y() - half;
                upper = start.y() + half;
            }
        }
        // A grip dragged past its anchor leaves the edges reversed. Putting them in order keeps
        // corner 0 at the top left, so the stamp isn't mirrored.
        if (left > right)
            std::swap(left, right);
        if (lower > upper)
            std::swap(lower, upper);
        next = QPolygonF({vyRotated(QPointF(left, upper), u), vyRotated(QPointF(left, lower), u),
                          vyRotated(QPointF(right, lower), u), vyRotated(QPointF(right, upper), u)});
    }
    placeHandles(outlineOf(next), false);
}

// Takes the frame from the corner grips, so it must run before they are rebuilt. p_moveOffset is
// zero after a grip drag, since the grips are then already in place.
void VyPDFCommentStampInteractable::applyGeometry(const QPointF &p_moveOffset)
{
    if (handles().size() != 11)
        return;
    VyPDFEngineLocker lock;
    const QPolygonF corners({handles()[0].position + p_moveOffset, handles()[2].position + p_moveOffset,
                             handles()[4].position + p_moveOffset, handles()[6].position + p_moveOffset});
    // A frame without area has no matrix and no sensible Rect.
    if (!(vyLength(corners[3] - corners[0]) > 1e-3) || !(vyLength(corners[1] - corners[0]) > 1e-3))
        return;
    VyPDFStampInfo info;
    QString content;
    if (readMark(&info, &content)) {
        // Width and Height stay as they are and the matrix takes up the change. A 100 by 40 box
        // stretched to 200 by 40 with its lower left corner at (0, 0) gets 2 0 0 1 100 20.
        QTransform matrix;
        if (QTransform::quadToQuad(stampBox(info.width, info.height), corners, matrix)
            && writeMark(info, matrix, content))
            VyPDFAnnotationHelper::setAnnotationModificationDate(m_annotation, QDateTime::currentDateTime());
        return;
    }
    const QRectF bounds = corners.boundingRect();
    const FS_RECTF rect {float(bounds.left()), float(bounds.top()), float(bounds.right()), float(bounds.bottom())};
    if (VyPDFAnnotDict_SetRect(m_annotation, &rect))
        VyPDFAnnotationHelper::setAnnotationModificationDate(m_annotation, QDateTime::currentDateTime());
}

// p_info has to come from the stream as it stands now, because its bodyOffset is applied to the
// text read here.
bool VyPDFCommentStampInteractable::writeStampAppearance(const VyPDFStampInfo &p_info, const QTransform &p_matrix)
{
    VyPDFEngineLocker lock;
    return writeMark(p_info, p_matrix, VyPDFAnnotationHelper::annotationAppearanceStreamText(m_annotation, 0));
}

bool VyPDFCommentStampInteractable::writeMark(const VyPDFStampInfo &p_info, const QTransform &p_matrix,
                                              const QString &p_content)
{
    VyPDFEngineLocker lock;
    FPDF_DOCUMENT document = engineDocument();
    if (!document)
        return false;
    const QString &content = p_content;
    // An offset outside the text can't belong to this content, and cutting there would lose the
    // body or keep the old mark.
    if (p_info.bodyOffset <= 0 || p_info.bodyOffset > content.size())
        return false;
    // The kept body ends with the "Q" of this "q": one pair however often
    // the mark is written.
    const QString text = vyStampMarkPrefix(p_info.width, p_info.height, p_matrix) + content.mid(p_info.bodyOffset);
    if (!VyPDFAnnotationHelper::setAnnotationAppearanceStream(document, m_annotation, 0, false, text))
        return false;
    // The upright rectangle around the turned box: 100 by 40 turned by 90 degrees needs 40 by 100.
    // Rect and BBox get the same values, since a viewer fits the BBox into Rect and a difference
    // would scale the stamp again.
    const QRectF bounds = p_matrix.mapRect(QRectF(-p_info.width / 2, -p_info.height / 2, p_info.width, p_info.height));
    const FS_RECTF rect {float(bounds.left()), float(bounds.top()), float(bounds.right()), float(bounds.bottom())};
    VyPDFAnnotDict_SetRect(m_annotation, &rect);
    VyPDFAnnotDict_SetAPBBox(m_annotation, 0, &rect);
    return true;
}

void VyPDFCommentStampInteractable::endHandleDrag(VyPDFDocumentSingleView *, VyPDFInteractableHandle *,
                                                  Qt::KeyboardModifiers)
{
    if (!engineDocument())
        return;
    applyGeometry(QPointF());
    reportModified();
    // Reads the stored frame back, so a frame that applyGeometry refused returns to its last
    // written place.
    rebuildHandles();
}

void VyPDFCommentStampInteractable::endMove(VyPDFDocumentSingleView *p_view, const QPointF &p_point,
                                            const QPointF &p_pressPoint)
{
    if (!engineDocument())
        return;
    // The grips keep their old positions during a move, and paint adds moveOffset() only for
    // display, so the whole distance is passed here.
    applyGeometry(p_point - p_pressPoint);
    reportModified();
    VyPDFCommentInteractable::endMove(p_view, p_point, p_pressPoint);
    rebuildHandles();
}

void VyPDFCommentStampInteractable::paint(VyPDFDocumentSingleView *p_view, QPainter *p_painter, bool p_isCurrentView)
{
    VyPDFCommentInteractable::paint(p_view, p_painter, p_isCurrentView);
    if (!p_view || !p_painter || !p_isCurrentView || handles().size() != 11)
        return;
    QPolygonF shown;
    // The tint is drawn from the grips and not from the dictionary, so it follows a drag or a move
    // before anything is written.
    for (int code : {0, 2, 4, 6}) {
        int page = this->page();
        shown << p_view->mapPoint(handles()[code].position + moveOffset(), PdfUserSpace, WidgetPx, &page);
    }
    p_painter->save();
    p_painter->setPen(Qt::NoPen);
    p_painter->setBrush(QColor(48, 96, 255, 96));
    p_painter->drawPolygon(shown);
    p_painter->restore();
}
