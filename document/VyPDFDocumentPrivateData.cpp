/*
 * Stores and places the texts that belong to a whole document: header, footer, page numbers and
 * watermark. The item reads them from one byte block as records, each a kind followed by that
 * kind's fields, and writes them back in the same layout, so each read must mirror its write field
 * for field. For a page, placement() works in the page as shown, then maps the result to unrotated
 * page space and returns position, angle and size. Text sizes come from the installed layout and
 * are cached, so whatever alters the text or its format must clear the cache.
 */
#include "VyPDFDocumentPrivateData.h"

#include "VyPDFConversionUtils.h"
#include "VyPDFTextLayoutInterface.h"

#include <QtMath>

#include <cmath>

namespace {

constexpr const char *TextDocumentsName = "text_docs";

// Brings a count of quarter turns into 0 to 3. The remainder of a negative number is negative in
// C++, hence the added 4: -1 gives 3, and 5 gives 1.
int quarterTurns(int p_rotation)
{
    return ((p_rotation % 4) + 4) % 4;
}

} // namespace

// ---------------------------------------------------------------------------
// The common part of the document-wide texts

VyPDFDocumentPrivateData::TextDocument::~TextDocument() = default;

// The subclasses call this before writing their own fields, so the common part comes first in each
// record. A field added here must be added to read() at the same place.
void VyPDFDocumentPrivateData::TextDocument::write(QDataStream &p_stream, bool p_idHandled) const
{
    BaseTextDocument::write(p_stream, p_idHandled);
    p_stream << qint32(hideOnTitlePage ? 1 : 0);
}

void VyPDFDocumentPrivateData::TextDocument::read(QDataStream &p_stream, bool p_idHandled)
{
    BaseTextDocument::read(p_stream, p_idHandled);
    qint32 hide = 0;
    p_stream >> hide;
    hideOnTitlePage = hide != 0;
}

VyPDFDocumentPrivateData::TextDocument::ShownPage VyPDFDocumentPrivateData::TextDocument::shownPage(double p_pageWidth,
                                                                                                    double p_pageHeight,
                                                                                                    int p_rotation)
{
    const int r = quarterTurns(p_rotation);
    // An odd number of quarter turns swaps the sides: a 595 x 842 page with rotation 1 is shown as
    // 842 x 595.
    return r % 2 ? ShownPage {p_pageHeight, p_pageWidth, r} : ShownPage {p_pageWidth, p_pageHeight, r};
}

// Takes a point measured from the lower left corner of the shown page. Width and height are the
// shown ones, so for rotations 1 and 3 the height is the unrotated page's width. With a 595 x 842
// page at rotation 1, the shown corner (0, 0) becomes (595, 0), and the opposite corner (842, 595)
// becomes (0, 842).
QPointF VyPDFDocumentPrivateData::TextDocument::ShownPage::toPage(double p_u, double p_v) const
{
    switch (rotation) {
    case 1:
        return QPointF(height - p_v, p_u);
    case 2:
        return QPointF(width - p_u, height - p_v);
    case 3:
        return QPointF(p_v, width - p_u);
    default:
        return QPointF(p_u, p_v);
    }
}

// ---------------------------------------------------------------------------
// Header and footer

VyPDFDocumentPrivateData::HeaderFooterTextDocument::~HeaderFooterTextDocument() = default;

// The cached heights were measured with the former text, so they are dropped and measured again on
// the next placement.
void VyPDFDocumentPrivateData::HeaderFooterTextDocument::changed()
{
    m_heightCache.clear();
}

void VyPDFDocumentPrivateData::HeaderFooterTextDocument::setMargins(double p_left, double p_top, double p_right,
                                                                    double p_bottom)
{
    m_left = p_left;
    m_top = p_top;
    m_right = p_right;
    m_bottom = p_bottom;
    m_heightCache.clear();
}

double VyPDFDocumentPrivateData::HeaderFooterTextDocument::contentHeight(double p_width)
{
    // Widths are keyed in whole hundredths of a point, so a width of 500.25 has the key 50025 and
    // widths that differ by less may share an entry.
    const int key = int(p_width * 100);
    auto it = m_heightCache.constFind(key);
    if (it == m_heightCache.constEnd()) {
        VyPDFTextLayoutInterface *layout = VyPDFTextLayoutInterface::installed();
        const double height = layout ? layout->contentHeight(textData(), tabStopDistance(), p_width) : 0.0;
        // The height is cut to hundredths as well: 14.567 is stored as 1456 and returned as 14.56.
        // The first call also returns the stored value, so repeated placements agree exactly.
        it = m_heightCache.insert(key, int(height * 100));
    }
    return *it / 100.0;
}

VyPDFBasePrivateData::TextDocumentPlacement VyPDFDocumentPrivateData::HeaderFooterTextDocument::placement(
        int p_pageIndex, double p_pageWidth, double p_pageHeight, int p_rotation, int p_sizeMode,
        const QSizeF &p_givenSize)
{
    Q_UNUSED(p_pageIndex)
    const ShownPage page = shownPage(p_pageWidth, p_pageHeight, p_rotation);
    // Margins that together exceed the page width give a box of width 0 instead of a negative one.
    const double w = qMax(0.0, page.width - m_right - m_left);
    // The caller's size supplies only the height; the width follows from the margins in either
    // mode.
    const double h = p_sizeMode == GivenSize ? p_givenSize.height() : contentHeight(w);
    // This is the top edge of the box, from which it extends downwards. On a page 842 high with
    // margins of 30 and a text 20 high, the header starts at 812 and the footer at 50, so the
    // footer ends at 30.
    const double y = id() == Header ? page.height - m_top : h + m_bottom;
    TextDocumentPlacement placement;
    placement.position = page.toPage(m_left, y);
    // The text turns with the page, so that it reads upright on the page as shown.
    placement.rotation = 90.0 * page.rotation;
    placement.size = QSizeF(w, h);
    return placement;
}

void VyPDFDocumentPrivateData::HeaderFooterTextDocument::write(QDataStream &p_stream, bool p_idHandled) const
{
    TextDocument::write(p_stream, p_idHandled);
    p_stream << m_left << m_top << m_right << m_bottom;
}

void VyPDFDocumentPrivateData::HeaderFooterTextDocument::read(QDataStream &p_stream, bool p_idHandled)
{
    TextDocument::read(p_stream, p_idHandled);
    p_stream >> m_left >> m_top >> m_right >> m_bottom;
    // The base part has just replaced the text, so heights measured before the read no longer
    // apply.
    m_heightCache.clear();
}

// ---------------------------------------------------------------------------
// Automatic page numbering

VyPDFDocumentPrivateData::AutoPageNumberingTextDocument::~AutoPageNumberingTextDocument() = default;

void VyPDFDocumentPrivateData::AutoPageNumberingTextDocument::changed()
{
    m_sizeCache.clear();
}

// The size cache stays, since margins move the number without changing its size. The same holds
// for setPosition().
void VyPDFDocumentPrivateData::AutoPageNumberingTextDocument::setMargins(double p_horizontal, double p_vertical)
{
    m_horizontalMargin = p_horizontal;
    m_verticalMargin = p_vertical;
}

void VyPDFDocumentPrivateData::AutoPageNumberingTextDocument::setPosition(int p_position)
{
    m_position = p_position;
}

void VyPDFDocumentPrivateData::AutoPageNumberingTextDocument::setNumberFormat(int p_format)
{
    m_numberFormat = p_format;
    // The same page number has another width in the other format, so the measured sizes are
    // dropped.
    m_sizeCache.clear();
}

QString VyPDFDocumentPrivateData::AutoPageNumberingTextDocument::numberText(int p_pageIndex) const
{
    // The page index counts from 0, so index 3 shows 4. Any format other than 0 selects Roman
    // numerals.
    return m_numberFormat != 0 ? romanNumeral(p_pageIndex + 1) : QString::number(p_pageIndex + 1);
}

// Sizes are cached by page index because the text differs from page to page: the number on page
// 100 is wider than that on page 1.
QSizeF VyPDFDocumentPrivateData::AutoPageNumberingTextDocument::numberSize(int p_pageIndex)
{
    auto it = m_sizeCache.constFind(p_pageIndex);
    if (it == m_sizeCache.constEnd()) {
        VyPDFTextLayoutInterface *layout = VyPDFTextLayoutInterface::installed();
        const QSizeF size =
                layout ? layout->numberSize(textData(), tabStopDistance(), numberText(p_pageIndex)) : QSizeF(0, 0);
        // One point is added in each direction to the measured size. Without an installed layout
        // the result is therefore 1 x 1.
        it = m_sizeCache.insert(p_pageIndex, size + QSizeF(1, 1));
    }
    return *it;
}

VyPDFBasePrivateData::TextDocumentPlacement VyPDFDocumentPrivateData::AutoPageNumberingTextDocument::placement(
        int p_pageIndex, double p_pageWidth, double p_pageHeight, int p_rotation, int p_sizeMode,
        const QSizeF &p_givenSize)
{
    const ShownPage page = shownPage(p_pageWidth, p_pageHeight, p_rotation);
    TextDocumentPlacement placement;
    // Unlike a header or footer, the text depends on the page, so the placement carries the number
    // along with its position.
    placement.hasOwnText = true;
    placement.text = numberText(p_pageIndex);
    placement.size = p_sizeMode == GivenSize ? p_givenSize : numberSize(p_pageIndex);
    const double w = placement.size.width();
    const double h = placement.size.height();
    const double X = page.width;
    const double Y = page.height;
    // Margins are limited to the range from 0 to the page's own width or height.
    const double a = qMax(0.0, qMin(X, m_horizontalMargin));
    const double b = qMax(0.0, qMin(Y, m_verticalMargin));
    QPointF corner;
    // The corner is the upper left one of the number's box. With RightBottom on a 595 x 842 page,
    // margins of 30 and a box of 20 x 12, it is (545, 42): the box then ends 30 from the right and
    // 30 from the bottom edge.
    switch (m_position) {
    case LeftTop:
        corner = QPointF(a, Y - b);
        break;
    case LeftCenter:
        corner = QPointF(a, Y / 2 + h / 2);
        break;
    case LeftBottom:
        corner = QPointF(a, h + b);
        break;
    case CenterBottom:
        corner = QPointF(X / 2 - w / 2, h + b);
        break;
    case RightBottom:
        corner = QPointF(X - a - w, h + b);
        break;
    case RightCenter:
        corner = QPointF(X - a - w, Y / 2 + h / 2);
        break;
    case RightTop:
        corner = QPointF(X - a - w, Y - b);
        break;
    case CenterTop:
        corner = QPointF(X / 2 - w / 2, Y - b);
        break;
    // Codes outside these eight, Center among them, leave the corner at (0, 0).
    default:
        break;
    }
    placement.position = page.toPage(corner.x(), corner.y());
    placement.rotation = 90.0 * page.rotation;
    return placement;
}

void VyPDFDocumentPrivateData::AutoPageNumberingTextDocument::write(QDataStream &p_stream, bool p_idHandled) const
{
    TextDocument::write(p_stream, p_idHandled);
    p_stream << m_horizontalMargin << m_verticalMargin << qint32(m_position) << qint32(m_numberFormat);
}

void VyPDFDocumentPrivateData::AutoPageNumberingTextDocument::read(QDataStream &p_stream, bool p_idHandled)
{
    TextDocument::read(p_stream, p_idHandled);
    // Position and format are stored with a fixed width of 32 bits, so they are read through
    // qint32 variables and then assigned to the int members.
    qint32 position = 0;
    qint32 format = 0;
    p_stream >> m_horizontalMargin >> m_verticalMargin >> position >> format;
    m_position = position;
    m_numberFormat = format;
    m_sizeCache.clear();
}

// ---------------------------------------------------------------------------
// Watermark

VyPDFDocumentPrivateData::WatermarkTextDocument::WatermarkTextDocument() : TextDocument(Watermark)
{
    setVerticalAlignment(1);
}

VyPDFDocumentPrivateData::WatermarkTextDocument::~WatermarkTextDocument() = default;

void VyPDFDocumentPrivateData::WatermarkTextDocument::setOpacity(double p_opacity)
{
    // NaN compares false with everything, so clamping could not handle it; it becomes fully opaque
    // instead. Other values are clamped: 1.7 gives 1.0 and -0.2 gives 0.0.
    m_opacity = std::isnan(p_opacity) ? 1.0 : qBound(0.0, p_opacity, 1.0);
}

void VyPDFDocumentPrivateData::WatermarkTextDocument::setImagePath(const QString &p_path)
{
    m_imagePath = p_path;
    // This flag is what makes openableImagePath() return the path. Only a path set through this
    // method gets it, which is why read() assigns the member directly.
    m_imagePathChosen = true;
}

// Finds the anchor point on the shown page, maps it to page space, and steps back from there by
// half the box, so that the box is centred on the anchor at any angle. The watermark's own
// rotation is added to the page's.
VyPDFBasePrivateData::TextDocumentPlacement VyPDFDocumentPrivateData::WatermarkTextDocument::placement(
        int p_pageIndex, double p_pageWidth, double p_pageHeight, int p_rotation, int p_sizeMode,
        const QSizeF &p_givenSize)
{
    Q_UNUSED(p_pageIndex)
    const ShownPage page = shownPage(p_pageWidth, p_pageHeight, p_rotation);
    const double angle = 90.0 * page.rotation + m_rotation;
    QSizeF size;
    switch (p_sizeMode) {
    case BoxSize:
        size = m_boxSize;
        break;
    case ContentSize:
        size = m_contentSize;
        break;
    case LargerSize:
        // Width and height are compared separately: a box of 100 x 20 and a content of 80 x 30
        // give 100 x 30.
        size = m_boxSize.expandedTo(m_contentSize);
        break;
    default:
        size = p_givenSize;
        break;
    }
    // The shift stays zero unless the height in use is the content's. Under LargerSize that is the
    // case only when the content is higher than the box.
    QPointF shift;
    if (p_sizeMode == ContentSize || (p_sizeMode == LargerSize && m_boxSize.height() < m_contentSize.height()))
        shift = alignmentShift(m_boxSize.height(), m_contentSize.height(), angle);
    const double X = page.width;
    const double Y = page.height;
    const double ox = m_offset.x();
    const double oy = m_offset.y();
    // The offset is added before the mapping to page space, so it is measured along the edges of
    // the page as shown and turns with the page.
    QPointF anchor;
    switch (m_anchoring) {
    case LeftTop:
        anchor = QPointF(ox, oy + Y);
        break;
    case LeftCenter:
        anchor = QPointF(ox, oy + Y / 2);
        break;
    case LeftBottom:
        anchor = QPointF(ox, oy);
        break;
    case CenterBottom:
        anchor = QPointF(ox + X / 2, oy);
        break;
    case RightBottom:
        anchor = QPointF(ox + X, oy);
        break;
    case RightCenter:
        anchor = QPointF(ox + X, oy + Y / 2);
        break;
    case RightTop:
        anchor = QPointF(ox + X, oy + Y);
        break;
    case CenterTop:
        anchor = QPointF(ox + X / 2, oy + Y);
        break;
    case Center:
        anchor = QPointF(ox + X / 2, oy + Y / 2);
        break;
    // An unknown code leaves the anchor at (0, 0), without the offset.
    default:
        break;
    }
    const double a = qDegreesToRadians(angle);
    const double w = size.width();
    const double h = size.height();
    TextDocumentPlacement placement;
    // The subtracted vector leads from the box's upper left corner to its centre, turned by the
    // angle. For a box of 200 x 40 the corner lies 100 left of and 20 above the centre at 0
    // degrees, and 20 left of and 100 below it at 90 degrees.
    placement.position =
            page.toPage(anchor.x(), anchor.y()) + shift
            - QPointF(w * std::cos(a) / 2 + h * std::sin(a) / 2, w * std::sin(a) / 2 - h * std::cos(a) / 2);
    placement.rotation = angle;
    placement.size = size;
    return placement;
}

void VyPDFDocumentPrivateData::WatermarkTextDocument::write(QDataStream &p_stream, bool p_idHandled) const
{
    TextDocument::write(p_stream, p_idHandled);
    p_stream << m_offset << m_boxSize << m_contentSize << m_rotation << qint32(m_anchoring) << qint32(m_arrangement);
    // The path is stored as a block of UTF-8 bytes; read() turns it back with the matching calls.
    writeByteBlock(p_stream, m_imagePath.toUtf8());
    p_stream << m_opacity << m_imageSize;
}

void VyPDFDocumentPrivateData::WatermarkTextDocument::read(QDataStream &p_stream, bool p_idHandled)
{
    TextDocument::read(p_stream, p_idHandled);
    qint32 anchoring = 0;
    qint32 arrangement = 0;
    p_stream >> m_offset >> m_boxSize >> m_contentSize >> m_rotation >> anchoring >> arrangement;
    m_anchoring = anchoring;
    m_arrangement = arrangement;
    // A path from a file is kept to be written back, never opened.
    m_imagePath = QString::fromUtf8(readByteBlock(p_stream));
    // Also takes back the mark of a path chosen earlier on this same object, so
    // openableImagePath() is empty after a read.
    m_imagePathChosen = false;
    double opacity = 1.0;
    p_stream >> opacity >> m_imageSize;
    // Goes through the setter so that a value from a file is brought into the range 0 to 1 too.
    setOpacity(opacity);
}

// ---------------------------------------------------------------------------
// The item

VyPDFDocumentPrivateData::TextDocumentsItem::TextDocumentsItem() : Item(QString::fromLatin1(TextDocumentsName), Id) { }

VyPDFDocumentPrivateData::TextDocumentsItem::~TextDocumentsItem() = default;

void VyPDFDocumentPrivateData::TextDocumentsItem::clear()
{
    m_header.reset();
    m_footer.reset();
    m_numbering.reset();
    m_watermark.reset();
}

// Replaces all four texts with those in p_bytes. What was there is destroyed first, so pointers
// handed out earlier become invalid.
void VyPDFDocumentPrivateData::TextDocumentsItem::read(const QByteArray &p_bytes)
{
    clear();
    QDataStream stream(p_bytes);
    prepare(stream);
    // There are four kinds, so at most four records are read; bytes after them are ignored.
    for (int record = 0; record < 4 && !stream.atEnd() && readable(stream); ++record) {
        qint32 kind = 0;
        stream >> kind;
        std::unique_ptr<TextDocument> document;
        switch (kind) {
        case Header:
        case Footer:
            document = std::make_unique<HeaderFooterTextDocument>(kind);
            break;
        case AutoPageNumbering:
            document = std::make_unique<AutoPageNumberingTextDocument>();
            break;
        case Watermark:
            document = std::make_unique<WatermarkTextDocument>();
            break;
        default:
            // An unknown kind is consumed and counts as a record.
            continue;
        }
        // The kind has already been taken from the stream, and true tells the document not to
        // expect it again. write() does the same in the other direction.
        document->read(stream, true);
        // A record cut short is dropped.
        if (!readable(stream))
            break;
        // The first switch created the object by the same kind, so each cast fits its type.
        // release() passes the ownership on, and a second record of one kind replaces the first.
        // Only Watermark can reach the default, as unknown kinds were skipped above.
        switch (kind) {
        case Header:
            m_header.reset(static_cast<HeaderFooterTextDocument *>(document.release()));
            break;
        case Footer:
            m_footer.reset(static_cast<HeaderFooterTextDocument *>(document.release()));
            break;
        case AutoPageNumbering:
            m_numbering.reset(static_cast<AutoPageNumberingTextDocument *>(document.release()));
            break;
        default:
            m_watermark.reset(static_cast<WatermarkTextDocument *>(document.release()));
            break;
        }
    }
}

QByteArray VyPDFDocumentPrivateData::TextDocumentsItem::write() const
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    prepare(stream);
    for (const TextDocument *document : textDocuments()) {
        // Absent texts leave no record, so after reading the bytes back they are absent again.
        if (!document)
            continue;
        stream << qint32(document->id());
        document->write(stream, true);
    }
    return bytes;
}

// The item keeps the ownership: the pointer is valid until this text is removed or the item is
// read again. Calling this creates the header, which write() then stores; to look without
// creating, use textDocument().
VyPDFDocumentPrivateData::HeaderFooterTextDocument *VyPDFDocumentPrivateData::TextDocumentsItem::headerTextDocument()
{
    if (!m_header)
        m_header = std::make_unique<HeaderFooterTextDocument>(Header);
    return m_header.get();
}

VyPDFDocumentPrivateData::HeaderFooterTextDocument *VyPDFDocumentPrivateData::TextDocumentsItem::footerTextDocument()
{
    if (!m_footer)
        m_footer = std::make_unique<HeaderFooterTextDocument>(Footer);
    return m_footer.get();
}

VyPDFDocumentPrivateData::AutoPageNumberingTextDocument *VyPDFDocumentPrivateData::TextDocumentsItem::
        autoPageNumberingTextDocument()
{
    if (!m_numbering)
        m_numbering = std::make_unique<AutoPageNumberingTextDocument>();
    return m_numbering.get();
}

// Replaces any existing watermark; both callers therefore return an existing one before they get
// here.
VyPDFDocumentPrivateData::WatermarkTextDocument *VyPDFDocumentPrivateData::TextDocumentsItem::createWatermark(
        const QString &p_text, const QSize &p_image)
{
    auto watermark = std::make_unique<WatermarkTextDocument>();
    VyPDFTextLayoutInterface *layout = VyPDFTextLayoutInterface::installed();
    const VyPDFTextLayoutInterface::LaidOutText laid =
            layout ? layout->watermarkText(p_text)
                   : VyPDFTextLayoutInterface::LaidOutText {QByteArray(), QSizeF(0, 0), QSizeF(0, 0)};
    watermark->setTextData(laid.textData);
    // Each side is the larger of the image's and the text's, the latter with one point added. A
    // text of 120.5 x 30 without an image gives a box of 121.5 x 31.
    watermark->setBoxSize(QSizeF(qMax(double(p_image.width()), laid.size.width() + 1),
                                 qMax(double(p_image.height()), laid.size.height() + 1)));
    // The box and the occupied size are kept apart because placement() chooses between them by
    // size mode.
    watermark->setSize(laid.occupiedSize);
    watermark->setRotation(45.0);
    watermark->setOpacity(0.25);
    watermark->setImageSize(p_image);
    m_watermark = std::move(watermark);
    return m_watermark.get();
}

VyPDFDocumentPrivateData::WatermarkTextDocument *VyPDFDocumentPrivateData::TextDocumentsItem::createTextWatermark(
        const QString &p_text)
{
    return m_watermark ? m_watermark.get() : createWatermark(p_text, QSize(0, 0));
}

VyPDFDocumentPrivateData::WatermarkTextDocument *VyPDFDocumentPrivateData::TextDocumentsItem::createImageWatermark(
        const QString &p_imagePath, int p_width, int p_height)
{
    if (m_watermark)
        return m_watermark.get();
    // An image watermark has no text, and its path is set afterwards because only setImagePath()
    // marks it as chosen.
    WatermarkTextDocument *watermark = createWatermark(QString(), QSize(p_width, p_height));
    watermark->setImagePath(p_imagePath);
    return watermark;
}

void VyPDFDocumentPrivateData::TextDocumentsItem::setWatermarkTextDocument(WatermarkTextDocument *p_watermark)
{
    // The item takes ownership of the pointer, and null removes the watermark. Resetting a
    // unique_ptr to the object it already holds would delete that object and keep a dangling
    // pointer, hence the test.
    if (p_watermark != m_watermark.get())
        m_watermark.reset(p_watermark);
}

// This order is also the order of the records in write(). Callers must expect nulls for absent
// texts.
QList<VyPDFDocumentPrivateData::TextDocument *> VyPDFDocumentPrivateData::TextDocumentsItem::textDocuments() const
{
    return {m_header.get(), m_footer.get(), m_numbering.get(), m_watermark.get()};
}

VyPDFDocumentPrivateData::TextDocument *VyPDFDocumentPrivateData::TextDocumentsItem::textDocument(int p_kind) const
{
    switch (p_kind) {
    case Header:
        return m_header.get();
    case Footer:
        return m_footer.get();
    case AutoPageNumbering:
        return m_numbering.get();
    case Watermark:
        return m_watermark.get();
    default:
        return nullptr;
    }
}

bool VyPDFDocumentPrivateData::TextDocumentsItem::removeTextDocument(TextDocument *p_document)
{
    // An absent text is held as null, so without this test a null argument would match it and be
    // reported as removed.
    if (!p_document)
        return false;
    if (m_header.get() == p_document) {
        m_header.reset();
        return true;
    }
    if (m_footer.get() == p_document) {
        m_footer.reset();
        return true;
    }
    if (m_numbering.get() == p_document)
        return removeAutoPageNumberingTextDocument();
    if (m_watermark.get() == p_document)
        return removeWatermarkTextDocument();
    // Texts are matched by address, so one that this item does not hold is left alone. After a
    // result of true, p_document points to a destroyed object.
    return false;
}

bool VyPDFDocumentPrivateData::TextDocumentsItem::removeAutoPageNumberingTextDocument()
{
    const bool had = m_numbering != nullptr;
    m_numbering.reset();
    return had;
}

bool VyPDFDocumentPrivateData::TextDocumentsItem::removeWatermarkTextDocument()
{
    const bool had = m_watermark != nullptr;
    m_watermark.reset();
    return had;
}

// ---------------------------------------------------------------------------

VyPDFBasePrivateData::Item *VyPDFDocumentPrivateData::ItemFactory::createItem(int p_id)
{
    // Id 0 must yield a TextDocumentsItem, because textDocumentsItem() casts the item with that id
    // without checking its type.
    return p_id == TextDocumentsItem::Id ? new TextDocumentsItem() : nullptr;
}

VyPDFDocumentPrivateData::VyPDFDocumentPrivateData(FPDF_DOCUMENT p_document)
    : VyPDFBasePrivateData(p_document, nullptr, new ItemFactory())
{ }

VyPDFDocumentPrivateData::~VyPDFDocumentPrivateData() = default;
