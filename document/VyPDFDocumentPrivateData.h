#pragma once

#include "VyPDFBasePrivateData.h"

#include <QHash>
#include <QList>
#include <QSize>

// A document's own data: the document-wide text documents (header, footer,
// automatic page numbering, watermark) in the item "text_docs" (id 0).
// Whether and where they show on a page is computed here; the glyphs are
// laid out by the installed VyPDFTextLayoutInterface.
class VyPDFDocumentPrivateData : public VyPDFBasePrivateData
{
public:
    // Kinds (ids) of the document-wide text documents.
    enum Kind { Header = -1, Footer = -2, AutoPageNumbering = -3, Watermark = -4 };
    // Anchoring codes of page numbers and watermarks.
    enum Anchoring {
        LeftTop = 0,
        LeftCenter = 1,
        LeftBottom = 2,
        CenterBottom = 3,
        RightBottom = 4,
        RightCenter = 5,
        RightTop = 6,
        CenterTop = 7,
        Center = 8
    };
    // 1 cm in points: the default margins.
    static constexpr double OneCentimeter = 28.346456692913385;

    class TextDocument : public BaseTextDocument
    {
    public:
        using BaseTextDocument::BaseTextDocument;
        ~TextDocument() override;

        // Not shown on the first page (page index 0).
        bool hideOnTitlePage = false;

        void write(QDataStream &p_stream, bool p_idHandled) const override;
        void read(QDataStream &p_stream, bool p_idHandled) override;

    protected:
        // Placed from the page box's corner.
        bool placedFromBoxCorner() const override { return true; }
        // The page as shown (width and height swapped for a quarter turn)
        // and the map of a point of it to unrotated page space.
        struct ShownPage
        {
            double width;
            double height;
            int rotation;
            QPointF toPage(double p_u, double p_v) const;
        };
        static ShownPage shownPage(double p_pageWidth, double p_pageHeight, int p_rotation);
    };

    class HeaderFooterTextDocument : public TextDocument
    {
    public:
        explicit HeaderFooterTextDocument(int p_kind) : TextDocument(p_kind) { }
        ~HeaderFooterTextDocument() override;

        TextDocumentPlacement placement(int p_pageIndex, double p_pageWidth, double p_pageHeight, int p_rotation,
                                        int p_sizeMode, const QSizeF &p_givenSize) override;
        void changed() override;
        void write(QDataStream &p_stream, bool p_idHandled) const override;
        void read(QDataStream &p_stream, bool p_idHandled) override;

        double leftMargin() const { return m_left; }
        double topMargin() const { return m_top; }
        double rightMargin() const { return m_right; }
        double bottomMargin() const { return m_bottom; }
        void setMargins(double p_left, double p_top, double p_right, double p_bottom);

    private:
        // The height of the laid-out text in a box of p_width, cached.
        double contentHeight(double p_width);

        QHash<int, int> m_heightCache;
        double m_left = OneCentimeter;
        double m_top = OneCentimeter;
        double m_right = OneCentimeter;
        double m_bottom = OneCentimeter;
    };

    class AutoPageNumberingTextDocument : public TextDocument
    {
    public:
        AutoPageNumberingTextDocument() : TextDocument(AutoPageNumbering) { }
        ~AutoPageNumberingTextDocument() override;

        TextDocumentPlacement placement(int p_pageIndex, double p_pageWidth, double p_pageHeight, int p_rotation,
                                        int p_sizeMode, const QSizeF &p_givenSize) override;
        void changed() override;
        void write(QDataStream &p_stream, bool p_idHandled) const override;
        void read(QDataStream &p_stream, bool p_idHandled) override;

        // The number shown on a page: 1-based, Roman with format 1.
        QString numberText(int p_pageIndex) const;
        double horizontalMargin() const { return m_horizontalMargin; }
        double verticalMargin() const { return m_verticalMargin; }
        void setMargins(double p_horizontal, double p_vertical);
        int position() const { return m_position; }
        void setPosition(int p_position);
        int numberFormat() const { return m_numberFormat; }
        void setNumberFormat(int p_format);

    private:
        QSizeF numberSize(int p_pageIndex);

        QHash<int, QSizeF> m_sizeCache;
        double m_horizontalMargin = OneCentimeter;
        double m_verticalMargin = OneCentimeter;
        int m_position = RightBottom;
        int m_numberFormat = 0;
    };

    class WatermarkTextDocument : public TextDocument
    {
    public:
        WatermarkTextDocument();
        ~WatermarkTextDocument() override;

        TextDocumentPlacement placement(int p_pageIndex, double p_pageWidth, double p_pageHeight, int p_rotation,
                                        int p_sizeMode, const QSizeF &p_givenSize) override;
        void write(QDataStream &p_stream, bool p_idHandled) const override;
        void read(QDataStream &p_stream, bool p_idHandled) override;

        QPointF offset() const { return m_offset; }
        void setOffset(const QPointF &p_offset) { m_offset = p_offset; }
        QSizeF boxSize() const { return m_boxSize; }
        void setBoxSize(const QSizeF &p_size) { m_boxSize = p_size; }
        QSizeF contentSize() const { return m_contentSize; }
        void setSize(const QSizeF &p_contentSize) { m_contentSize = p_contentSize; }
        double rotation() const { return m_rotation; }
        void setRotation(double p_degrees) { m_rotation = p_degrees; }
        int anchoring() const { return m_anchoring; }
        void setPlacement(int p_anchoring) { m_anchoring = p_anchoring; }
        // 1 in front of the page content, 0 behind it.
        int arrangement() const { return m_arrangement; }
        void setArrangement(int p_arrangement) { m_arrangement = p_arrangement; }
        double opacity() const { return m_opacity; }
        void setOpacity(double p_opacity);
        QSize imageSize() const { return m_imageSize; }
        void setImageSize(const QSize &p_size) { m_imageSize = p_size; }
        // The image file of an image watermark as stored (empty for a text
        // watermark).
        QString imagePath() const { return m_imagePath; }
        // The image file the user chose for this watermark, which may be
        // opened; empty for a path read from a document, which is never
        // opened until the user picks an image again.
        QString openableImagePath() const { return m_imagePathChosen ? m_imagePath : QString(); }
        void setImagePath(const QString &p_path);

    private:
        QPointF m_offset;
        QSizeF m_boxSize = QSizeF(-1, -1);
        QSizeF m_contentSize = QSizeF(-1, -1);
        double m_rotation = 0.0;
        int m_anchoring = Center;
        int m_arrangement = 1;
        QString m_imagePath;
        bool m_imagePathChosen = false;
        double m_opacity = 1.0;
        QSize m_imageSize = QSize(-1, -1);
    };

    class TextDocumentsItem : public Item
    {
    public:
        static constexpr int Id = 0;

        TextDocumentsItem();
        ~TextDocumentsItem() override;

        void read(const QByteArray &p_bytes) override;
        QByteArray write() const override;

        // Each created with its defaults when absent.
        HeaderFooterTextDocument *headerTextDocument();
        HeaderFooterTextDocument *footerTextDocument();
        AutoPageNumberingTextDocument *autoPageNumberingTextDocument();
        // The existing watermark unchanged, else a new text or image one.
        WatermarkTextDocument *createTextWatermark(const QString &p_text);
        WatermarkTextDocument *createImageWatermark(const QString &p_imagePath, int p_width, int p_height);
        void setWatermarkTextDocument(WatermarkTextDocument *p_watermark);
        WatermarkTextDocument *watermarkTextDocument() const { return m_watermark.get(); }

        // Header, footer, page numbering and watermark, nulls included.
        QList<TextDocument *> textDocuments() const;
        // By kind (-1 to -4), else null.
        TextDocument *textDocument(int p_kind) const;
        bool removeTextDocument(TextDocument *p_document);
        bool removeAutoPageNumberingTextDocument();
        bool removeWatermarkTextDocument();

    private:
        void clear();
        // A new watermark laid out from text, its box at least the image
        // size.
        WatermarkTextDocument *createWatermark(const QString &p_text, const QSize &p_image);

        std::unique_ptr<HeaderFooterTextDocument> m_header;
        std::unique_ptr<HeaderFooterTextDocument> m_footer;
        std::unique_ptr<AutoPageNumberingTextDocument> m_numbering;
        std::unique_ptr<WatermarkTextDocument> m_watermark;
    };

    class ItemFactory : public BaseItemFactory
    {
    public:
        Item *createItem(int p_id) override;
    };

    explicit VyPDFDocumentPrivateData(FPDF_DOCUMENT p_document);
    ~VyPDFDocumentPrivateData() override;

    TextDocumentsItem *textDocumentsItem() { return static_cast<TextDocumentsItem *>(item(TextDocumentsItem::Id)); }
};
