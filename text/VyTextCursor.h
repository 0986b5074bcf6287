#pragma once

#include "VyTextBlockFormat.h"
#include "VyTextCharFormat.h"
#include "VyTextDocument.h"
#include "VyUndoRedoState.h"

#include <QLineF>
#include <QList>
#include <QObject>
#include <QPolygonF>
#include <QRectF>

class VyFTFontDBFace;

// The caret and the selection in a text document: moves by characters,
// words, lines and paragraphs, edits at the caret, formats the selection
// (or the text typed next, or the whole document) and describes the caret
// and the selection for painting. Selected positions are min … max − 1 of
// position and anchor.
class VyTextCursor : public QObject
{
    Q_OBJECT
public:
    enum MoveOperation {
        Invalidate = 0,
        NoMove = 1,
        PreviousCharacter = 2,
        NextCharacter = 3,
        Up = 4,
        Down = 5,
        StartOfDocument = 6,
        StartOfParagraph = 7,
        StartOfLine = 8,
        StartOfWord = 9,
        EndOfDocument = 10,
        EndOfParagraph = 11,
        EndOfLine = 12,
        EndOfWord = 13,
        NextParagraph = 14,
        StartOfNextLine = 15,
        NextWord = 16,
        Right = 17,
        PreviousParagraph = 18,
        StartOfPreviousLine = 19,
        PreviousWord = 20,
        Left = 21
    };
    enum SelectionUnit { Document = 0, Paragraph = 1, Line = 2, Word = 3 };

    // Position and anchor for an undo step.
    class UndoRedoState : public VyUndoRedoState
    {
    public:
        UndoRedoState(int p_position, int p_anchor) : position(p_position), anchor(p_anchor) { }
        int position;
        int anchor;
    };

    explicit VyTextCursor(VyTextDocument *p_document);
    ~VyTextCursor() override;

    VyTextDocument *document() const { return m_document; }
    bool isValid() const { return m_position != -1 && m_anchor != -1; }
    bool hasSelection() const { return isValid() && m_position != m_anchor; }
    int position() const { return m_position; }
    int anchor() const { return m_anchor; }
    // The format text typed next receives, and the paragraph format at the caret.
    VyTextCharFormat charFormat() const { return m_charFormat; }
    VyTextBlockFormat blockFormat() const { return m_blockFormat; }
    // The formats of the selection; mixed values read −1 (size, alignment,
    // line spacing), −100000 (spacing), a null face, opaque black, opacity 1
    // or a cleared style bit.
    VyTextCharFormat selectionCharFormat() const { return m_selectionCharFormat; }
    VyTextBlockFormat selectionBlockFormat() const { return m_selectionBlockFormat; }
    // One family in several styles.
    bool selectionStyleDiffers() const { return m_selectionStyleDiffers; }

    // ---- Moving
    bool setPosition(int p_position, bool p_keepAnchor);
    bool movePosition(MoveOperation p_op, bool p_keepAnchor, int p_n = 1);
    void clearSelection();
    void select(SelectionUnit p_unit);

    // ---- Editing at the caret
    void insertText(const QString &p_text);
    void insertParagraphBreak();
    void insertDocument(const VyTextDocument *p_document);
    void removeSelectedText();
    void deleteNext();
    void deletePrevious();
    // Joins the selected paragraphs (all without a selection); the caret
    // stays where it is, kept inside the document.
    void removeLineBreaks(int p_mode);

    // ---- Formatting: the selection, else the typing format; with
    // p_wholeDocument every character and the typing format.
    void setColor(const QColor &p_color, bool p_wholeDocument);
    void setOpacity(double p_opacity, bool p_wholeDocument);
    void setFontSize(double p_size, bool p_wholeDocument);
    void setCharacterSpacing(double p_spacing, bool p_wholeDocument);
    void setFontFace(const VyFTFontDBFace *p_face, bool p_wholeDocument);
    void setStyleFlag(int p_style, bool p_on, bool p_wholeDocument);
    void setAlignment(int p_alignment, bool p_wholeDocument);
    void setLineSpacing(double p_lineSpacing, bool p_wholeDocument);

    // ---- Geometry (box coordinates of a laid-out document)
    // Mode 1: the font's height around the baseline; else the line's height.
    // Null when the position has no line.
    QLineF caretLine(int p_position, int p_mode) const;
    void selectionShape(int p_a, int p_b, QList<QRectF> *p_rects, QList<QPolygonF> *p_polygons) const;

    // The selection for the clipboard (the caller owns it); null without one.
    VyTextDocument::MimeData *createMimeData() const;
    void applyUndoRedoState(VyUndoRedoState *p_state);

signals:
    void changed(int p_oldPosition, int p_oldAnchor, int p_newPosition, int p_newAnchor);

private:
    // The new position for a move, or false.
    bool target(MoveOperation p_op, int p_n, int &p_position);
    void afterChange(int p_oldPosition, int p_oldAnchor);
    void updateTypingFormat();
    void updateSelectionSummary();
    // The caret's x at a located position.
    static double caretX(const VyTextPositionInfo &p_info);
    template<typename Change, typename Apply>
    void formatCharacters(bool p_wholeDocument, Change p_change, Apply p_apply);
    template<typename Change, typename Apply>
    void formatParagraphs(bool p_wholeDocument, Change p_change, Apply p_apply);

    VyTextDocument *m_document;
    int m_position = -1;
    int m_anchor = -1;
    bool m_hasRememberedX = false;
    double m_rememberedX = 0.0;
    VyTextCharFormat m_charFormat;
    VyTextBlockFormat m_blockFormat;
    VyTextCharFormat m_selectionCharFormat;
    bool m_selectionStyleDiffers = false;
    VyTextBlockFormat m_selectionBlockFormat;
};
