#pragma once

#include "VyReport.h"

#include <fpdfview.h>
#include <vypdf_private.h>

#include <QByteArray>
#include <QDataStream>
#include <QMap>
#include <QObject>
#include <QPointF>
#include <QPolygonF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <map>
#include <memory>

// The editor's own data kept in PDF files: items (text documents, placed
// signs) stored as byte strings in the data dictionary "VYPDF" of the
// catalog's or a page's "PieceInfo". An item is read from the file the
// first time it is asked for and written back when the document is saved,
// only once it writes other bytes than it did when read.
//
// Item bytes come from files, so readers trust nothing: every count and
// length is checked against the bytes left and the stream's status, and a
// record cut short is dropped.
class VyPDFBasePrivateData
{
public:
    // The key of the editor's data dictionaries.
    static constexpr const char *DataKey = "VYPDF";
    // The version of the data streams of items.
    static constexpr int StreamVersion = QDataStream::Qt_5_13;

    // One item: its bytes under its name in the data dictionary.
    class Item
    {
    public:
        Item(const QString &p_name, int p_id) : m_name(p_name), m_id(p_id) { }
        virtual ~Item();
        Q_DISABLE_COPY(Item)

        QString name() const { return m_name; }
        int id() const { return m_id; }
        // Replaces the contents by the decoded bytes (empty: no content).
        virtual void read(const QByteArray &p_bytes);
        virtual QByteArray write() const;

    private:
        QString m_name;
        int m_id;
    };

    // Creates the items of one kind of owner by id.
    class BaseItemFactory
    {
    public:
        BaseItemFactory() = default;
        virtual ~BaseItemFactory();
        Q_DISABLE_COPY(BaseItemFactory)
        // A new item, or null for an id the owner does not know.
        virtual Item *createItem(int p_id);
    };

    // The items of a document (engine document set) or of a page (engine
    // page set), created on first request and read from the file then.
    class ItemManager
    {
    public:
        ItemManager(FPDF_DOCUMENT p_document, FPDF_PAGE p_page, BaseItemFactory *p_factory);
        ~ItemManager();
        Q_DISABLE_COPY(ItemManager)

        Item *item(int p_id);
        // Writes every item whose bytes changed since it was read or last
        // written; creates the data dictionary only when one did.
        void writeItems();

    private:
        // An item with the bytes it wrote when last read or written.
        struct Stored
        {
            std::unique_ptr<Item> item;
            QByteArray bytes;
        };

        VYPDF_PRIVATEDATA findData() const;
        void readItem(Stored &p_stored);

        FPDF_DOCUMENT m_document;
        FPDF_PAGE m_page;
        std::unique_ptr<BaseItemFactory> m_factory;
        std::map<int, Stored> m_items; // by id, ascending
    };

    // Where a text document lies on one page, in the page's unrotated user
    // space (points, y upwards): the box's top-left corner before rotation,
    // the rotation (degrees, counter-clockwise about the position) and the
    // size; page numbers carry the text to show on that page.
    struct TextDocumentPlacement
    {
        QPointF position;
        double rotation = 0.0;
        QSizeF size;
        bool hasOwnText = false;
        QString text;

        // The corners: position, down the left edge, across, back up.
        QPolygonF polygon() const;
        QRectF boundingRect() const;
    };

    // The base of every private text document: a rich text in the byte form
    // of the text layer, with its tab stops and vertical alignment.
    class BaseTextDocument
    {
    public:
        // Size modes of placement(): the box, the laid-out text, the larger
        // of both, a given size.
        enum SizeMode { BoxSize = 0, ContentSize = 1, LargerSize = 2, GivenSize = 3 };

        explicit BaseTextDocument(int p_id) : m_id(p_id) { }
        virtual void changed();
        virtual ~BaseTextDocument();
        Q_DISABLE_COPY(BaseTextDocument)

        virtual TextDocumentPlacement placement(int p_pageIndex, double p_pageWidth, double p_pageHeight,
                                                int p_rotation, int p_sizeMode, const QSizeF &p_givenSize) = 0;
        // placement() on a page of this box (page space, normalised: top()
        // is its bottom edge) and rotation, in page space: a text placed
        // from the box's corner is moved to where the box lies.
        TextDocumentPlacement placementInBox(const QRectF &p_box, int p_pageIndex, int p_rotation, int p_sizeMode,
                                             const QSizeF &p_givenSize);
        // The base fields: the id (unless p_idHandled), tab stop distance,
        // vertical alignment and text. Subclasses add their own.
        virtual void write(QDataStream &p_stream, bool p_idHandled) const;
        // Reads what write() wrote; an id in the stream is skipped (the id
        // comes from the constructor).
        virtual void read(QDataStream &p_stream, bool p_idHandled);

        int id() const { return m_id; }
        QByteArray textData() const { return m_textData; }
        void setTextData(const QByteArray &p_data);
        double tabStopDistance() const { return m_tabStopDistance; }
        void setTabStopDistance(double p_distance) { m_tabStopDistance = p_distance; }
        int verticalAlignment() const { return m_verticalAlignment; }
        void setVerticalAlignment(int p_alignment) { m_verticalAlignment = p_alignment; }
        // The undo history of the editor that last edited the text.
        QObject *attachedObject() const { return m_attachedObject.get(); }
        void setAttachedObject(QObject *p_object) { m_attachedObject.reset(p_object); }
        QObject *takeAttachedObject() { return m_attachedObject.release(); }

        // The move (d·sin a, −d·cos a) down a box rotated by a degrees by
        // the vertical alignment offset of content of contentHeight in a box
        // of boxHeight.
        QPointF alignmentShift(double p_boxHeight, double p_contentHeight, double p_rotation) const;

    protected:
        // Whether placement() places from the page box's lower-left corner
        // (rather than in page space).
        virtual bool placedFromBoxCorner() const { return false; }

    private:
        std::unique_ptr<QObject> m_attachedObject;
        double m_tabStopDistance = 30.0;
        int m_verticalAlignment = 0;
        QByteArray m_textData;
        int m_id;
    };

    // A report entity naming a text document on one page.
    class BaseTextDocumentReportEntity : public VyPageAssociatedReportEntity
    {
    public:
        BaseTextDocumentReportEntity(BaseTextDocument *p_textDocument, int p_pageIndex)
            : VyPageAssociatedReportEntity(p_pageIndex), m_textDocument(p_textDocument)
        { }
        ~BaseTextDocumentReportEntity() override;

        BaseTextDocument *textDocument() const { return m_textDocument; }

    private:
        BaseTextDocument *m_textDocument;
    };

    virtual ~VyPDFBasePrivateData();
    Q_DISABLE_COPY(VyPDFBasePrivateData)

    // The item of an id; null when the owner has none of that id.
    Item *item(int p_id) { return m_itemManager.item(p_id); }
    void writeAll() { m_itemManager.writeItems(); }

    // Stream helpers of the item readers and writers. A byte block is an
    // int length and that many bytes; a length of 0 or less is no bytes, a
    // length beyond the bytes left marks the stream corrupt.
    static QByteArray readByteBlock(QDataStream &p_stream);
    static void writeByteBlock(QDataStream &p_stream, const QByteArray &p_bytes);
    // True while the stream read everything asked so far.
    static bool readable(const QDataStream &p_stream) { return p_stream.status() == QDataStream::Ok; }
    // A reader or writer over bytes with the item stream conventions.
    static void prepare(QDataStream &p_stream);

protected:
    VyPDFBasePrivateData(FPDF_DOCUMENT p_document, FPDF_PAGE p_page, BaseItemFactory *p_factory)
        : m_itemManager(p_document, p_page, p_factory)
    { }

private:
    ItemManager m_itemManager;
};
