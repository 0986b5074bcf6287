#pragma once

#include "VyTextBlockFormat.h"
#include "VyTextCharFormat.h"
#include "VyUndoRedoState.h"

#include <QByteArray>
#include <QHash>
#include <QLineF>
#include <QList>
#include <QMimeData>
#include <QObject>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <QTransform>

class QPainter;
class VyFTFaceHandle;
class VyTextBlock;
class VyTextCursor;
class VyTextFragment;
class VyTextLine;
struct VyTextLineRun;

// Why the document's content changed (sContentsChanged).
enum VyTextDocumentChangeCause {
    TextInserted = 1,
    TextRemoved = 2,
    ContentReplaced = 4,
    UndoRedoApplied = 8,
    ContentLoaded = 16,
    FormatsChanged = 32
};
Q_DECLARE_FLAGS(VyTextDocumentChangeCauses, VyTextDocumentChangeCause)
Q_DECLARE_OPERATORS_FOR_FLAGS(VyTextDocumentChangeCauses)

// Where a document position lies (VyTextDocument::locate).
struct VyTextPositionInfo
{
    int position = -1;
    bool found = false;
    VyTextBlock *block = nullptr;
    int blockIndex = -1;
    // Position minus the paragraph's start.
    int offset = -1;
    // Null at a paragraph's end position.
    VyTextFragment *fragment = nullptr;
    VyTextLine *line = nullptr;
    // Within the paragraph.
    int lineIndex = -1;
    // Over all paragraphs.
    int globalLineIndex = -1;
    VyTextLineRun *run = nullptr;
    int runIndex = -1;
};

// The rich text of text boxes, page numbers, headers, footers, watermarks
// and templates: paragraphs of fragments (grapheme clusters) with their own
// formats, edited by integer positions. Paragraph i owns the positions
// start(i) … start(i) + size(i); the last is its separator (the end of the
// document in the last paragraph). Ranges (from, to) include both ends: a
// selection between carets p < q is (p, q − 1).
class VyTextDocument : public QObject
{
    Q_OBJECT
public:
    // Rich content on the clipboard: the byte form of the copied range
    // beside its plain text. Only readers in this process know it.
    class MimeData : public QMimeData
    {
    public:
        QByteArray documentBytes;
    };

    // The whole content as an undo state.
    class UndoRedoState : public VyUndoRedoState
    {
    public:
        explicit UndoRedoState(const QByteArray &p_content) : content(p_content) { }
        QByteArray content;
    };

    // Walks the positions of a range: mode 0 visits paragraph end positions
    // too, other modes only fragments.
    class PositionIterator
    {
    public:
        PositionIterator(const VyTextDocument *p_document, int p_from, int p_to, int p_mode);
        void setRange(int p_fromBlock, int p_fromOffset, int p_toBlock, int p_toOffset);
        bool hasNext() const;
        bool next();

        bool isValid() const { return m_valid; }
        int currentBlock() const { return m_currentBlock; }
        int currentOffset() const { return m_currentOffset; }
        VyTextBlock *currentParagraph() const { return m_currentParagraph; }
        // Null at an end position.
        VyTextFragment *currentFragment() const { return m_currentFragment; }

    private:
        // The next position to visit; false when there is none.
        bool peek(int &p_block, int &p_offset) const;

        const VyTextDocument *m_document;
        int m_mode;
        int m_fromBlock = -1;
        int m_toBlock = -1;
        int m_currentBlock = -1;
        int m_fromOffset = -1;
        int m_toOffset = -1;
        int m_currentOffset = -1;
        VyTextBlock *m_currentParagraph = nullptr;
        VyTextFragment *m_currentFragment = nullptr;
        bool m_valid = false;
        bool m_started = false;
    };

    // Size modes: a fixed box that wraps the text, or one that fits it.
    enum SizeMode { FixedSize = 0, FitContent = 1 };

    // The most grapheme cluster bytes one fragment holds: longer clusters
    // enter the document as several fragments.
    static constexpr int MaxFragmentUtf8Bytes = 255;
    // What the byte-form reader accepts: uncompressed size, and paragraphs,
    // runs, fragments and format entries together.
    static constexpr int MaxStoredBytes = 64 * 1024 * 1024;
    static constexpr int MaxStoredItems = 1 << 20;

    VyTextDocument();
    ~VyTextDocument() override;
    Q_DISABLE_COPY(VyTextDocument)

    // ---- Properties
    QSizeF sizePt() const { return m_sizePt; }
    // Only in size mode 0.
    void setSizePt(const QSizeF &p_size);
    int sizeMode() const { return m_sizeMode; }
    void setSizeMode(int p_mode) { m_sizeMode = p_mode; }
    QSizeF occupiedSizePt() const { return m_occupiedSizePt; }
    int renderMode() const { return m_renderMode; }
    void setRenderMode(int p_mode) { m_renderMode = p_mode; }
    double tabStopDistance() const { return m_tabStopDistance; }
    void setTabStopDistance(double p_distance);
    VyTextAlignment verticalTextAlignment() const { return m_verticalAlignment; }
    void setVerticalTextAlignment(VyTextAlignment p_alignment);
    bool isModified() const { return m_modified; }
    void setModified(bool p_modified) { m_modified = p_modified; }

    VyTextCharFormat defaultCharFormat() const { return m_defaultCharFormat; }
    VyTextCharFormat firstCharFormat() const;
    VyTextBlockFormat firstBlockFormat() const;
    int blockCount() const { return m_paragraphs.size(); }
    VyTextBlock *block(int p_index) const { return m_paragraphs.value(p_index); }
    int lastPosition() const;

    // ---- Positions
    int positionOf(const VyTextBlock *p_block, int p_offset) const;
    VyTextPositionInfo locate(int p_position, bool p_wantBlock, bool p_wantFragment, bool p_wantLine, bool p_wantRun,
                              bool p_allowEnd) const;

    // ---- Text
    QString toPlainText() const;
    QString text(int p_from, int p_to) const;
    QString textOfRange(int p_fromBlock, int p_fromOffset, int p_toBlock, int p_toOffset) const;

    // ---- Editing
    void setPlainText(const QString &p_text);
    // Returns the position after the inserted text.
    int insertText(int p_position, const QString &p_text, const VyTextCharFormat &p_charFormat,
                   const VyTextBlockFormat &p_blockFormat);
    int insertDocument(int p_position, const VyTextDocument *p_other);
    bool remove(int p_from, int p_to);
    bool clear();
    // Mode 0 joins the paragraphs whose separators lie in the range.
    void removeLineBreaks(int p_from, int p_to, int p_mode);

    // ---- Formatting of ranges
    void setColor(const QColor &p_color, int p_from, int p_to);
    void setOpacity(double p_opacity, int p_from, int p_to);
    void setFontFace(VyFTFaceHandle *p_face, int p_from, int p_to);
    void setFontSize(double p_size, int p_from, int p_to);
    void setCharacterSpacing(double p_spacing, int p_from, int p_to);
    // Styles 0 and 1 (bold, italic) through the face; 2 to 5 as flags.
    void setStyle(int p_style, bool p_on, int p_from, int p_to);
    void setAlignment(int p_alignment, int p_from, int p_to);
    void setLineSpacing(double p_lineSpacing, int p_from, int p_to);
    void setCharFormatAll(const VyTextCharFormat &p_format);
    void setBlockFormatAll(const VyTextBlockFormat &p_format);
    // Make equal formats share one record; the tables map record identity
    // to the format kept.
    void shareCharFormats(QHash<const void *, VyTextCharFormat> *p_table = nullptr);
    void shareBlockFormats(QHash<const void *, VyTextBlockFormat> *p_table = nullptr);

    // ---- Undo
    void applyUndoRedoState(VyUndoRedoState *p_state);

    // ---- Layout and painting (box coordinates in points, y down)
    // With p_silent the size signals stay quiet.
    void updateLayout(bool p_silent);
    QSizeF naturalSize() const;
    double verticalOffsetPt() const;
    // Holds the engine lock. p_cursor may be null; p_extraCaretPosition −1
    // for no drop caret.
    void paint(QPainter *p_painter, const QTransform &p_transform, const VyTextCursor *p_cursor,
               int p_extraCaretPosition);
    int positionAt(const QPointF &p_point) const;
    int positionInLine(const QPointF &p_point, const VyTextLine *p_line, int p_paragraphStart) const;
    int positionInLine(const QPointF &p_point, const VyTextLine *p_line) const;
    bool selectionContains(const QPointF &p_point, const VyTextCursor *p_cursor) const;

    // ---- Byte form
    QByteArray toByteArray();
    QByteArray toByteArray(int p_fromBlock, int p_fromOffset, int p_toBlock, int p_toOffset);
    QByteArray toByteArray(int p_from, int p_to);
    // Replaces the content; bad bytes give one empty paragraph.
    void fromByteArray(const QByteArray &p_bytes, VyTextDocumentChangeCauses p_causes);

signals:
    void sContentsChanged(VyTextDocumentChangeCauses p_causes);
    void sSizePtChanged(QSizeF p_newSize);
    void sOccupiedSizePtChanged(QSizeF p_newOccupiedSize);
    void sTabStopDistanceChanged(double p_newDistance);
    void sVerticalTextAligmentChanged(VyTextAlignment p_newAlign);

private:
    friend class PositionIterator;

    void ensureBlock();
    void deleteAllBlocks();
    // Index of the paragraph holding p_position (its end position included),
    // with its start; −1 when none.
    int blockOfPosition(int p_position, int *p_start) const;
    int blockStart(int p_index) const;
    void changed(VyTextDocumentChangeCauses p_causes);
    // The character range setters' common walk.
    template<typename Change>
    void changeCharFormats(int p_from, int p_to, Change p_change);
    template<typename Change>
    void changeBlockFormats(int p_from, int p_to, Change p_change);
    // Splits a text into paragraphs of grapheme clusters (line terminators
    // dropped), clusters over MaxFragmentUtf8Bytes split further.
    static QList<QStringList> splitText(const QString &p_text);
    // False when the bytes are not a readable document; nothing is kept then.
    bool readBytes(const QByteArray &p_bytes);

    QList<VyTextBlock *> m_paragraphs;
    int m_sizeMode = FixedSize;
    QSizeF m_sizePt = QSizeF(100, 100);
    QSizeF m_occupiedSizePt = QSizeF(-1, -1);
    VyTextCharFormat m_defaultCharFormat;
    bool m_modified = false;
    int m_renderMode = 2;
    double m_tabStopDistance = 30.0;
    VyTextAlignment m_verticalAlignment = VyTextAlignTop;
};

Q_DECLARE_METATYPE(VyTextDocumentChangeCauses)
Q_DECLARE_METATYPE(VyTextAlignment)
