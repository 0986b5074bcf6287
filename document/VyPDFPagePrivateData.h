#pragma once

#include "VyPDFBasePrivateData.h"

#include <QList>

// A page's own data: its free text boxes (item "text_docs", id 0) and the
// signs placed on it (item "signs", id 1). Their page objects carry the
// marks XXVYPDF_TextFrag ("DocId") and XXVYPDF_Sign ("SignId") with the
// ids kept here.
class VyPDFPagePrivateData : public VyPDFBasePrivateData
{
public:
    // A text box: its top-left corner before rotation and its rotation
    // (degrees, counter-clockwise about that corner) in page space.
    class TextDocument : public BaseTextDocument
    {
    public:
        using BaseTextDocument::BaseTextDocument;
        ~TextDocument() override;

        TextDocumentPlacement placement(int p_pageIndex, double p_pageWidth, double p_pageHeight, int p_rotation,
                                        int p_sizeMode, const QSizeF &p_givenSize) override;
        void write(QDataStream &p_stream, bool p_idHandled) const override;
        void read(QDataStream &p_stream, bool p_idHandled) override;

        QPointF position() const { return m_position; }
        void setPosition(const QPointF &p_position) { m_position = p_position; }
        QSizeF size() const { return m_size; }
        void setSize(const QSizeF &p_size) { m_size = p_size; }
        QSizeF documentSize() const { return m_documentSize; }
        void setDocumentSize(const QSizeF &p_size) { m_documentSize = p_size; }
        double rotation() const { return m_rotation; }
        void setRotation(double p_degrees) { m_rotation = p_degrees; }
        // The render mode the box's text is written in: 0 (fill) or 3
        // (invisible, text recognised over a kept scan); other values are
        // taken as 0.
        int textRenderMode() const { return m_textRenderMode; }
        void setTextRenderMode(int p_mode) { m_textRenderMode = p_mode == 3 ? 3 : 0; }
        bool invisibleText() const { return m_textRenderMode == 3; }
        // A box that follows its text, as one rebuilt from a page's lines:
        // each paragraph stays one line and the box is the text's size plus
        // a point. Off (the default), the text wraps at the box's width.
        bool followsText() const { return m_followsText; }
        void setFollowsText(bool p_follows) { m_followsText = p_follows; }

    private:
        QPointF m_position;
        QSizeF m_size;
        QSizeF m_documentSize;
        double m_rotation = 0.0;
        int m_textRenderMode = 0;
        bool m_followsText = false;
    };

    // A sign placed from a sign template, with the template's byte form.
    class Sign
    {
    public:
        explicit Sign(int p_id) : m_id(p_id) { }
        virtual ~Sign();
        Q_DISABLE_COPY(Sign)

        int id() const { return m_id; }
        QPointF position() const { return m_position; }
        void setPosition(const QPointF &p_position) { m_position = p_position; }
        QSizeF size() const { return m_size; }
        void setSize(const QSizeF &p_size) { m_size = p_size; }
        double rotation() const { return m_rotation; }
        void setRotation(double p_degrees) { m_rotation = p_degrees; }
        QByteArray templateData() const { return m_templateData; }
        void setTemplateData(const QByteArray &p_data) { m_templateData = p_data; }

        // The corners of the rotated sign box, and their bounding box.
        QPolygonF polygon() const;
        QRectF boundingRect() const;

        void write(QDataStream &p_stream) const;
        // Reads all but the id.
        void read(QDataStream &p_stream);

    private:
        QPointF m_position;
        QSizeF m_size;
        double m_rotation = 0.0;
        QByteArray m_templateData;
        int m_id;
    };

    // A report entity naming a sign on one page.
    class SignReportEntity : public VyPageAssociatedReportEntity
    {
    public:
        SignReportEntity(Sign *p_sign, int p_pageIndex) : VyPageAssociatedReportEntity(p_pageIndex), m_sign(p_sign) { }
        ~SignReportEntity() override;

        Sign *sign() const { return m_sign; }

    private:
        Sign *m_sign;
    };

    class TextDocumentsItem : public Item
    {
    public:
        static constexpr int Id = 0;

        TextDocumentsItem();
        ~TextDocumentsItem() override;

        void read(const QByteArray &p_bytes) override;
        QByteArray write() const override;

        // A new text box with the next id, appended.
        TextDocument *createTextDocument();
        bool removeTextDocument(TextDocument *p_document);
        TextDocument *textDocumentById(int p_id) const;
        const QList<TextDocument *> &textDocuments() const { return m_documents; }

    private:
        int m_nextId = 0;
        QList<TextDocument *> m_documents;
    };

    class SignsItem : public Item
    {
    public:
        static constexpr int Id = 1;

        SignsItem();
        ~SignsItem() override;

        void read(const QByteArray &p_bytes) override;
        QByteArray write() const override;

        // A new sign with the next id, appended.
        Sign *createSign();
        bool removeSign(Sign *p_sign);
        Sign *signById(int p_id) const;
        const QList<Sign *> &signs() const { return m_signs; }

    private:
        int m_nextId = 0;
        QList<Sign *> m_signs;
    };

    class ItemFactory : public BaseItemFactory
    {
    public:
        Item *createItem(int p_id) override;
    };

    explicit VyPDFPagePrivateData(FPDF_PAGE p_page);
    ~VyPDFPagePrivateData() override;

    TextDocumentsItem *textDocumentsItem() { return static_cast<TextDocumentsItem *>(item(TextDocumentsItem::Id)); }
    SignsItem *signsItem() { return static_cast<SignsItem *>(item(SignsItem::Id)); }
};
