#pragma once

#include "VyPDFTool.h"

#include <QLineF>
#include <QList>
#include <QPair>
#include <QPointF>
#include <QTimer>

class VyPDFPageText;

// Selects page text with the mouse (characters, words, or the characters
// inside a dragged rectangle) or the keyboard caret, and does one thing with
// the selection, chosen by the mode:
//   0 select (tool 7): the selection stays for copy, select/deselect all and
//     the floating toolbar, whose buttons apply modes 1 to 7;
//   1 highlight (8, 9), 2 underline (10, 11), 3 zig-zag underline (12, 13),
//   4 strike out (14, 15), 5 text link (16): one annotation per page;
//   6 blacken (17): the text is removed and covered by black boxes;
//   7 reconstruct (18): the text becomes editable text boxes;
//   8 mark (19) and 9 unmark (20) contents headlines.
// Modes 1 to 9 apply as soon as a drag or a double click ends.
//
// The selection itself lives in the page texts; the single view paints it.
// Positions are fractional character indices of a page's text.
class VyPDFTextSelectTool : public VyPDFTool
{
    Q_OBJECT

public:
    // Where the pointer was, in the single view's spaces and in the text.
    struct Position
    {
        bool overText = false;
        bool overSelection = false;
        QPointF widgetPos;
        QPointF layoutPos;
        QPointF pdfPos;
        int page = -1;
        double textPos = -1;
    };

    static constexpr int BlinkIntervalMs = 500;

    // The tool id of a mode (with pop-up only for modes 1 to 4).
    static int toolIdForMode(int p_mode, bool p_withPopup);

    VyPDFTextSelectTool(VyPDFDocumentView *p_documentView, int p_mode, bool p_withPopup);

    int mode() const { return m_mode; }
    bool withPopup() const { return m_withPopup; }

    void selectAll();
    void deselectAll();
    // A button of the text selection toolbar: actions 1 to 7 apply that
    // mode to the selection, only in mode 0.
    void applyToolbarAction(int p_action);
    // Applies a mode to the selection and clears it; p_temporary (the
    // toolbar) lends the mode for this call only.
    void applySelection(bool p_temporary, int p_mode);
    // Turns the selection into text boxes after an analysis: refusals and
    // questions go through the user prompts (anything but Yes stops,
    // changing nothing); what was made is reported and the editor hand
    // takes over.
    void reconstructSelection();
    // The questions of the reconstruction, as rich text: the problems met
    // (kind, value; at most eleven listed) and the faces that will stand in
    // for the PDF fonts (PDF font, application font; at most 21 rows).
    // Names are escaped.
    static QString reconstructionWarningText(const QList<QPair<int, int>> &p_issues);
    static QString fontMappingText(const QList<QPair<QString, QString>> &p_fonts);
    // Once per program run, unless switched off in the settings.
    void showBlackeningWarning();

    void updateSelection(VyPDFDocumentSingleView *p_view, bool p_byPointer);
    void updateToolbar(VyPDFDocumentSingleView *p_view, bool p_byPointer, const QPointF &p_widgetPos);
    void updateCaretLine(VyPDFDocumentSingleView *p_view);
    void updateSelectionCommands(bool p_hasSelection, bool p_allSelected);

    // State, for the view and for checks.
    bool isDragging() const { return m_dragging; }
    int rectangleMode() const { return m_rectangleMode; }
    bool isOverText() const { return m_overText; }
    bool isCaretVisible() const { return m_caretVisible; }
    bool caretBlinkPhase() const { return m_caretBlinkPhase; }
    int caretPage() const { return m_caretPage; }
    double caretPosition() const { return m_caretPosition; }
    QLineF caretLine() const { return m_caretLine; }
    const Position &anchor() const { return m_anchor; }
    const Position &focus() const { return m_focus; }
    QTimer *blinkTimer() { return &m_blinkTimer; }
    // Whether the blackening warning was shown in this program run.
    static bool blackeningWarningShown();
    static void resetBlackeningWarningShown();

    void onActivated() override;
    void onDeactivated() override;
    void onCurrentSingleViewChanged(VyPDFDocumentSingleView *p_previous, VyPDFDocumentSingleView *p_view) override;
    void paintOverlay(VyPDFDocumentSingleView *p_view, QPainter *p_painter) override;
    void viewEnterEvent(VyPDFDocumentSingleView *p_view, QEvent *p_event) override;
    void viewMousePressEvent(VyPDFDocumentSingleView *p_view, QMouseEvent *p_event) override;
    void viewMouseMoveEvent(VyPDFDocumentSingleView *p_view, QMouseEvent *p_event) override;
    void viewMouseDoubleClickEvent(VyPDFDocumentSingleView *p_view, QMouseEvent *p_event) override;
    void viewMouseReleaseEvent(VyPDFDocumentSingleView *p_view, QMouseEvent *p_event) override;
    void viewKeyPressEvent(VyPDFDocumentSingleView *p_view, QKeyEvent *p_event) override;
    void viewChanged(VyPDFDocumentSingleView *p_view, unsigned p_flags) override;

public slots:
    void onCaretBlinkTimeout();

private:
    VyPDFPageText *pageText(int p_page, bool p_load = true) const;
    void applyCursor(VyPDFDocumentSingleView *p_view);
    void updateHover(VyPDFDocumentSingleView *p_view, const QPointF &p_widgetPos);
    Position positionAt(VyPDFDocumentSingleView *p_view, const QPointF &p_widgetPos) const;
    void resetState();
    void hideCaret();
    void autoScroll(VyPDFDocumentSingleView *p_view, const QPointF &p_widgetPos);
    void applyMarkup(bool p_temporary);
    void applyHeadline();

    bool m_overText = false;
    bool m_overSelection = false;
    bool m_dragging = false;
    bool m_selectionMade = false;
    int m_rectangleMode = 0;
    Position m_anchor;
    Position m_focus;
    QPointF m_lastMovePos;
    bool m_caretVisible = false;
    bool m_caretBlinkPhase = false;
    int m_caretPage = -1;
    double m_caretPosition = -1;
    QLineF m_caretLine;
    QTimer m_blinkTimer;
    int m_mode = 0;
    bool m_withPopup = false;
    bool m_wholeTextObjects = false;
    bool m_mayChangePage = true;
};
