/*
 * Selects page text by pointer, keyboard or command and, depending on m_mode, does something with
 * the selection. Pointer and key events set two ends, m_anchor and m_focus; updateSelection()
 * rebuilds the selection of the pages between them from scratch, together with the caret and the
 * state of the commands. Mode 0 only selects and offers a caret and a toolbar, while the other
 * modes pass the selection to applySelection() as soon as the mouse is released. The toolbar
 * reaches the same code by lending its action to m_mode for one call. The ends, the drag flags and
 * the caret must be reset together when the tool or the view changes.
 */
#include "VyPDFTextSelectTool.h"

#include "VyPDFCommentPopupManager.h"
#include "VyPDFCommentToolFormatting.h"
#include "VyPDFDocumentViewInteraction.h"
#include "VyPDFToolManager.h"

#include "VyPDFDocumentSingleView.h"
#include "VyPDFDocumentView.h"
#include "VyPDFViewEnv.h"

#include "VyCommandAction.h"
#include "VyCommandId.h"
#include "VyCommandManager.h"
#include "VyMessageBox.h"
#include "VyPDFAnnotationHelper.h"
#include "VyPDFBasePrivateData.h"
#include "VyPDFDocument.h"
#include "VyPDFLibrary.h"
#include "VyPDFPage.h"
#include "VyPDFPageText.h"
#include "VyReport.h"
#include "VySettings.h"
#include "VyUserPrompts.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace {

constexpr int SelectAllCommand = VyCommandId::SelectAllText;
constexpr int DeselectAllCommand = VyCommandId::DeselectAllText;
constexpr int CopyCommand = VyCommandId::CopySelectedTextToClipboard;
const char *const BlackeningWarningKey = "warnings/show_blackening_no_undo_info";
// Shared by all instances of the tool, so the warning comes up at most once until
// resetBlackeningWarningShown() is called.
bool s_blackeningWarningShown = false;

// The character boundary a text position stands for.
int boundary(double p_position)
{
    // Positions are fractions between characters, and the nearest boundary wins: 3.4 stands for
    // boundary 3, before character 3, and 3.6 for boundary 4, behind it.
    return int(std::lround(p_position));
}

QPen overlayPen(const QColor &p_color)
{
    return QPen(p_color, 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
}

} // namespace

// Mode 3 with a pop-up gives TextHighlight + 2 * 2 + 1, so TextHighlight + 5, and mode 7 gives
// TextLink + 2. The tool ids have to stay consecutive in this order. Mode 0 and numbers outside 1
// to 9 end at TextSelect.
int VyPDFTextSelectTool::toolIdForMode(int p_mode, bool p_withPopup)
{
    // Two tools (without and with pop-up) for each markup mode, then one
    // for each other mode.
    if (p_mode >= 1 && p_mode <= 4)
        return VyToolId::TextHighlight + 2 * (p_mode - 1) + (p_withPopup ? 1 : 0);
    if (p_mode >= 5 && p_mode <= 9)
        return VyToolId::TextLink + p_mode - 5;
    return VyToolId::TextSelect;
}

// A mode outside 0 to 9 becomes 0, and the pop-up flag counts only for modes 1 to 4, so the id and
// the members agree. Mode 8 alone takes whole text objects and keeps its selection on one page.
VyPDFTextSelectTool::VyPDFTextSelectTool(VyPDFDocumentView *p_documentView, int p_mode, bool p_withPopup)
    : VyPDFTool(toolIdForMode(p_mode, p_withPopup && p_mode >= 1 && p_mode <= 4), p_documentView),
      m_mode(p_mode >= 0 && p_mode <= 9 ? p_mode : 0), m_withPopup(p_withPopup && p_mode >= 1 && p_mode <= 4),
      m_wholeTextObjects(p_mode == 8), m_mayChangePage(p_mode != 8)
{
    m_blinkTimer.setInterval(BlinkIntervalMs);
    connect(&m_blinkTimer, &QTimer::timeout, this, &VyPDFTextSelectTool::onCaretBlinkTimeout);
    if (m_mode != 0 || !p_documentView)
        return;
    struct Entry
    {
        int command;
        const char *text;
        QKeySequence shortcut;
    };
    const Entry entries[] = {
            {SelectAllCommand, QT_TR_NOOP("Select all"), QKeySequence(QKeySequence::SelectAll)},
            {DeselectAllCommand, QT_TR_NOOP("Deselect all"), QKeySequence(QStringLiteral("Ctrl+D"))},
            {CopyCommand, QT_TR_NOOP("Copy"), QKeySequence(QKeySequence::Copy)},
    };
    for (const Entry &e : entries) {
        VyCommandAction *action = p_documentView->commandManager()->createAction(e.command, QIcon(), tr(e.text));
        // The tool becomes the parent of the action, which is therefore deleted along with it.
        action->setParent(this);
        action->setShortcut(e.shortcut);
        // Widget context ties the shortcut to the focus of the widget that carries the action, so
        // the same keys keep their meaning elsewhere in the window.
        action->setShortcutContext(Qt::WidgetShortcut);
        contextMenuActions().append(action);
    }
}

bool VyPDFTextSelectTool::blackeningWarningShown()
{
    return s_blackeningWarningShown;
}

void VyPDFTextSelectTool::resetBlackeningWarningShown()
{
    s_blackeningWarningShown = false;
}

// Gives null for a missing document, a page number out of range, a page that is not available and
// a text that is not loaded, so callers have one check to make. The pointer is borrowed: the
// strong reference taken here ends on return.
VyPDFPageText *VyPDFTextSelectTool::pageText(int p_page, bool p_load) const
{
    VyPDFDocument *document = documentView() ? documentView()->pdfDocument() : nullptr;
    if (!document || p_page < 0 || p_page >= document->pageCount())
        return nullptr;
    const QSharedPointer<VyPDFPage> page = document->page(p_page, p_load).toStrongRef();
    if (!page)
        return nullptr;
    VyPDFPageText *text = page->pageText();
    return text && text->isLoaded() ? text : nullptr;
}

// ---- life ------------------------------------------------------------------------

void VyPDFTextSelectTool::resetState()
{
    m_overText = m_overSelection = false;
    m_dragging = false;
    m_selectionMade = false;
    m_anchor = Position();
    m_focus = Position();
    hideCaret();
}

void VyPDFTextSelectTool::hideCaret()
{
    m_caretVisible = false;
    m_caretBlinkPhase = false;
    m_caretPage = -1;
    m_caretPosition = -1;
    m_caretLine = QLineF();
}

void VyPDFTextSelectTool::onActivated()
{
    if (m_mode == 6)
        showBlackeningWarning();
    // deselectAll() does nothing without a current view, so resetState() follows to clear the
    // ends, the drag and the caret in that case too.
    deselectAll();
    resetState();
    m_blinkTimer.start();
    applyCursor(currentSingleView());
}

void VyPDFTextSelectTool::onDeactivated()
{
    deselectAll();
    resetState();
    m_blinkTimer.stop();
    // Under other tools select all, deselect all and copy work on the
    // document itself.
    if (m_mode == 0 && documentView())
        for (int id : {SelectAllCommand, DeselectAllCommand, CopyCommand})
            documentView()->commandManager()->setCommandEnabled(id, true);
}

void VyPDFTextSelectTool::onCurrentSingleViewChanged(VyPDFDocumentSingleView *p_previous,
                                                     VyPDFDocumentSingleView *p_view)
{
    if (!isActive())
        return;
    // The toolbar is hidden on the previous view by hand, because deselectAll() reaches only the
    // view that is current now.
    if (p_previous)
        p_previous->setTextSelectToolbarShown(false);
    deselectAll();
    resetState();
    applyCursor(p_view);
}

// ---- cursor and hover --------------------------------------------------------------

void VyPDFTextSelectTool::applyCursor(VyPDFDocumentSingleView *p_view)
{
    if (!p_view)
        return;
    Qt::CursorShape shape = m_overText ? Qt::IBeamCursor : Qt::ArrowCursor;
    // During a drag the kind of drag decides, not what lies under the pointer, so the shape does
    // not flicker while the pointer crosses gaps between lines.
    if (m_dragging)
        shape = m_rectangleMode == 1 ? Qt::CrossCursor : Qt::IBeamCursor;
    setToolCursor(p_view, VyCursorSpec(shape));
}

VyPDFTextSelectTool::Position VyPDFTextSelectTool::positionAt(VyPDFDocumentSingleView *p_view,
                                                              const QPointF &p_widgetPos) const
{
    Position p;
    p.widgetPos = p_widgetPos;
    p.layoutPos = p_view->mapPoint(p_widgetPos, WidgetPx, LayoutPx);
    // mapPoint() hands the page back through this variable; it stays negative if no page is set,
    // and pageText() then answers null.
    int page = -1;
    p.pdfPos = p_view->mapPoint(p_widgetPos, WidgetPx, PdfUserSpace, &page, true);
    p.page = page;
    return p;
}

void VyPDFTextSelectTool::updateHover(VyPDFDocumentSingleView *p_view, const QPointF &p_widgetPos)
{
    const bool wasOverText = m_overText, wasOverSelection = m_overSelection;
    m_overText = m_overSelection = false;
    const Position at = positionAt(p_view, p_widgetPos);
    if (VyPDFPageText *text = pageText(at.page)) {
        m_overText = text->isOnText(at.pdfPos);
        m_overSelection = text->hasSelection() && text->selectionContains(at.pdfPos);
    }
    // The cursor is set again only when one of the two flags changes, not on each mouse move.
    if (wasOverText != m_overText || wasOverSelection != m_overSelection)
        applyCursor(p_view);
}

void VyPDFTextSelectTool::viewEnterEvent(VyPDFDocumentSingleView *p_view, QEvent *)
{
    if (p_view == currentSingleView())
        applyCursor(p_view);
}

// ---- mouse ---------------------------------------------------------------------------

void VyPDFTextSelectTool::viewMousePressEvent(VyPDFDocumentSingleView *p_view, QMouseEvent *p_event)
{
    if (!p_view || p_view != currentSingleView() || p_event->button() != Qt::LeftButton)
        return;
    // Must come first: the kind of drag and the flags copied into the anchor are taken from what
    // this finds under the pointer.
    updateHover(p_view, p_event->localPos());
    m_dragging = true;
    m_selectionMade = false;
    // The starting point settles the kind for the whole drag: on text it runs along the
    // characters, anywhere else it spans a rectangle.
    m_rectangleMode = m_overText ? 0 : 1;
    m_anchor = positionAt(p_view, p_event->localPos());
    m_anchor.overText = m_overText;
    m_anchor.overSelection = m_overSelection;
    if (m_rectangleMode == 0) {
        VyPDFPageText *text = pageText(m_anchor.page);
        m_anchor.textPos = text ? text->charIndexAtPoint(m_anchor.pdfPos, true, true, nullptr) : -1;
        // Without a character position there is nothing to drag from. The handler still goes on to
        // updateSelection(), so that the click drops the old selection.
        if (m_anchor.textPos < 0)
            m_dragging = false;
    }
    m_focus = m_anchor;
    m_lastMovePos = p_event->localPos();
    updateSelection(p_view, true);
    applyCursor(p_view);
    p_view->requestRepaint(false, false, nullptr);
    p_event->accept();
}

// Scrolls when the pointer has left the widget past one edge, by twice its larger movement since
// the last event. In a widget 200 high, moving from (50, 205) to (52, 215) gives 2 * max(2, 10) =
// 20, a scroll of (0, 20). A pointer held still outside gives 0 and does not scroll.
void VyPDFTextSelectTool::autoScroll(VyPDFDocumentSingleView *p_view, const QPointF &p_widgetPos)
{
    const QPointF moved = p_widgetPos - m_lastMovePos;
    const double s = 2 * std::max(std::abs(moved.x()), std::abs(moved.y()));
    const double w = p_view->width(), h = p_view->height();
    const bool inX = p_widgetPos.x() >= 0 && p_widgetPos.x() < w;
    const bool inY = p_widgetPos.y() >= 0 && p_widgetPos.y() < h;
    if (inX == inY || s <= 0)
        return; // inside the widget, or in a corner outside it
    QPointF delta;
    if (inX)
        delta.setY(p_widgetPos.y() < 0 ? -s : s);
    else
        delta.setX(p_widgetPos.x() < 0 ? -s : s);
    p_view->scrollBy(delta, m_mayChangePage);
    p_view->updateActualPageFromCenter();
}

void VyPDFTextSelectTool::viewMouseMoveEvent(VyPDFDocumentSingleView *p_view, QMouseEvent *p_event)
{
    if (!p_view)
        return;
    if (p_event->buttons() == Qt::NoButton) {
        updateHover(p_view, p_event->localPos());
        updateToolbar(p_view, true, p_event->localPos());
        return;
    }
    if (p_view != currentSingleView() || !(p_event->buttons() & Qt::LeftButton) || !m_dragging)
        return;
    // Marks a real drag. reconstructSelection() asks for this, so a plain click in mode 7
    // reconstructs nothing.
    m_selectionMade = true;
    // Runs before m_lastMovePos is replaced, because the speed is the distance from it, and before
    // the focus is computed, so that the focus is mapped with the view already scrolled.
    autoScroll(p_view, p_event->localPos());
    m_lastMovePos = p_event->localPos();
    const double previous = m_focus.textPos;
    const int previousPage = m_focus.page;
    m_focus = positionAt(p_view, p_event->localPos());
    m_focus.overText = m_anchor.overText;
    m_focus.overSelection = m_anchor.overSelection;
    // In a rectangle drag the focus keeps this -1, and updateSelection() then has no valid pair of
    // text positions to work with.
    m_focus.textPos = -1;
    if (m_rectangleMode == 0) {
        VyPDFPageText *text = pageText(m_focus.page);
        const double at = text ? text->charIndexAtPoint(m_focus.pdfPos, true, true, nullptr) : -1;
        if (at >= 0) {
            m_focus.textPos = at;
        } else {
            // Off the text: the end stays where it was, on its own page (a
            // position of one page means nothing on another).
            m_focus.textPos = previous;
            m_focus.page = previousPage;
        }
    }
    updateSelection(p_view, true);
    p_view->requestRepaint(false, false, nullptr);
    p_event->accept();
}

void VyPDFTextSelectTool::viewMouseReleaseEvent(VyPDFDocumentSingleView *p_view, QMouseEvent *p_event)
{
    if (!p_view || !m_dragging)
        return;
    // Cleared before the cursor is set, so that the shape goes back to what the hover calls for.
    m_dragging = false;
    updateHover(p_view, p_event->localPos());
    applyCursor(p_view);
    const bool applies = m_mode != 0;
    // Comes before m_selectionMade is cleared below, since reconstructSelection() reads that flag.
    if (applies)
        applySelection(false, m_mode);
    m_selectionMade = false;
    if (p_view == currentSingleView())
        updateToolbar(p_view, true, p_event->localPos());
    p_view->requestRepaint(applies, false, nullptr);
    p_event->accept();
}

void VyPDFTextSelectTool::viewMouseDoubleClickEvent(VyPDFDocumentSingleView *p_view, QMouseEvent *p_event)
{
    if (!p_view || p_view != currentSingleView() || p_event->button() != Qt::LeftButton)
        return;
    const Position at = positionAt(p_view, p_event->localPos());
    VyPDFPageText *text = pageText(at.page);
    if (!text)
        return;
    // A double click beside the characters, or where wordAt() finds no word, leaves ends and
    // selection as they are.
    const double c = text->charIndexAtPoint(at.pdfPos, false, false, nullptr);
    double start = -1, end = -1;
    if (c < 0 || !text->wordAt(c, start, end))
        return;
    m_rectangleMode = 0;
    m_anchor = at;
    m_anchor.textPos = start;
    m_focus = at;
    // The focus takes the end of the word, so the caret lands behind the word as after a drag from
    // left to right.
    m_focus.textPos = end;
    updateSelection(p_view, true);
    m_dragging = false;
    updateHover(p_view, p_event->localPos());
    applyCursor(p_view);
    // A double click selects without any mouse movement, so the flag is raised by hand for mode 7.
    m_selectionMade = true;
    const bool applies = m_mode != 0;
    if (applies)
        applySelection(false, m_mode);
    m_selectionMade = false;
    updateToolbar(p_view, true, p_event->localPos());
    p_view->requestRepaint(applies, false, nullptr);
    p_event->accept();
}

// ---- selection -------------------------------------------------------------------------

void VyPDFTextSelectTool::updateSelection(VyPDFDocumentSingleView *p_view, bool p_byPointer)
{
    // The keyboard path passes false: it has placed the caret already, and clearing it here would
    // lose the position the next key starts from.
    if (p_byPointer)
        hideCaret();
    VyPDFDocument *document = documentView() ? documentView()->pdfDocument() : nullptr;
    if (!document)
        return;
    // Each call starts from nothing, so pages a shrinking drag has left lose their selection. This
    // happens before the ends are checked, which is how deselectAll() clears the document with
    // empty ends.
    document->closeAllPageTexts();
    updateSelectionCommands(false, false);
    if (m_anchor.page < 0 || m_focus.page < 0)
        return;
    const bool bothValid = m_anchor.textPos >= 0 && m_focus.textPos >= 0;
    // Puts the ends in reading order: by page first, then by position on the same page. An anchor
    // at 9 and a focus at 4 on one page are swapped; an anchor on page 1 and a focus on page 2 are
    // not, whatever their positions.
    const bool reversed = m_focus.page < m_anchor.page
                          || (m_focus.page == m_anchor.page && bothValid && m_anchor.textPos > m_focus.textPos);
    bool anySelected = false;
    Position first = reversed ? m_focus : m_anchor;
    Position second = reversed ? m_anchor : m_focus;
    // For a mode that must not leave its page, the range is cut to the earlier page and runs to
    // behind the last character there.
    if (!m_mayChangePage && first.page != second.page) {
        VyPDFPageText *text = pageText(first.page);
        second.page = first.page;
        second.textPos = text ? text->charCount() - 1 + VyPDFPageText::AfterChar : -1;
    }
    if (m_rectangleMode == 1) {
        if (!p_view)
            return;
        // A perfectly level (or upright) drag spans a rectangle without
        // height (width) that meets nothing: it stands for the band of one
        // pixel around its line, which crosses the text along it.
        QRectF dragged = QRectF(m_anchor.layoutPos, m_focus.layoutPos).normalized();
        // A level drag at y 50 becomes a band from 49.5 to 50.5. Both checks apply to a drag
        // without any movement, which becomes a square of one pixel.
        if (dragged.height() < 1)
            dragged.adjust(0, -0.5, 0, 0.5);
        if (dragged.width() < 1)
            dragged.adjust(-0.5, 0, 0.5, 0);
        const VyPDFPageLayout &layout = p_view->pageLayout();
        for (int p = first.page; p <= second.page && p < layout.pageSlots.size(); ++p) {
            // The rectangle is cut to each page in layout pixels, so a drag across several pages
            // gives each of them only its own part.
            const QRectF part = dragged.intersected(layout.pageSlots.at(p).rect);
            VyPDFPageText *text = part.isEmpty() ? nullptr : pageText(p);
            if (!text)
                continue;
            // All four corners are mapped and enclosed again, because on a turned page the upper
            // left corner in the layout need not be a corner of the same kind in PDF user space.
            QPolygonF corners;
            for (const QPointF &c : {part.topLeft(), part.topRight(), part.bottomRight(), part.bottomLeft()}) {
                int page = p;
                corners << p_view->mapPoint(c, LayoutPx, PdfUserSpace, &page);
            }
            text->selectInRect(corners.boundingRect(), m_wholeTextObjects);
            anySelected = anySelected || text->hasSelection();
        }
    } else if (bothValid) {
        for (int p = first.page; p <= second.page; ++p) {
            // Pages between the ends are selected whole without loading
            // them: a selection over many pages stays small.
            if (p != first.page && p != second.page) {
                document->selectWholePageText(p);
                anySelected = true;
                continue;
            }
            VyPDFPageText *text = pageText(p);
            if (!text)
                continue;
            const double from = p == first.page ? first.textPos : 0;
            const double to = p == second.page ? second.textPos : text->charCount() - 1 + VyPDFPageText::AfterChar;
            // setSelection() takes the first and the last character, both included, hence the -1.
            // From 2.3 to 6.8 the boundaries are 2 and 7, so characters 2 to 6 are selected; two
            // ends at boundary 4 give 4 and 3, a range without characters.
            text->setSelection(boundary(from), boundary(to) - 1, m_wholeTextObjects);
            anySelected = anySelected || text->hasSelection();
        }
    }
    // The caret goes to the end the keyboard will continue from: behind the last selected
    // character after a forward drag along the text, otherwise before the first one. A rectangle
    // that caught nothing leaves -1, which makes the key handler ignore keys.
    if (m_mode == 0 && p_byPointer) {
        if (m_rectangleMode == 0 && !reversed) {
            VyPDFPageText *text = pageText(second.page);
            m_caretPage = second.page;
            m_caretPosition =
                    text && text->hasSelection() ? text->selectionLast() + VyPDFPageText::AfterChar : second.textPos;
        } else {
            VyPDFPageText *text = pageText(first.page);
            m_caretPage = first.page;
            m_caretPosition =
                    text && text->hasSelection() ? text->selectionFirst() : (m_rectangleMode == 0 ? first.textPos : -1);
        }
        // Shown only while both ends round to the same boundary, that is while no character lies
        // between them. The position is kept even when the caret is hidden, so Shift with an arrow
        // key can go on from there.
        m_caretVisible =
                m_anchor.page == m_focus.page && bothValid && boundary(m_anchor.textPos) == boundary(m_focus.textPos);
        updateCaretLine(p_view);
    }
    // A visible caret means an empty selection, so Copy and Deselect all stay disabled even if a
    // page reports something selected.
    updateSelectionCommands(!m_caretVisible && anySelected, false);
}

void VyPDFTextSelectTool::updateSelectionCommands(bool p_hasSelection, bool p_allSelected)
{
    // Only mode 0 owns these commands; the other modes leave their state untouched.
    if (m_mode != 0 || !documentView())
        return;
    VyCommandManager *commands = documentView()->commandManager();
    commands->setCommandEnabled(SelectAllCommand, !p_allSelected);
    commands->setCommandEnabled(DeselectAllCommand, p_hasSelection);
    commands->setCommandEnabled(CopyCommand, p_hasSelection);
}

void VyPDFTextSelectTool::selectAll()
{
    VyPDFDocumentSingleView *view = currentSingleView();
    VyPDFDocument *document = documentView() ? documentView()->pdfDocument() : nullptr;
    if (!isActive() || !view || !document)
        return;
    if (document->pageCount() < 1)
        return;
    // To the end of the last page that has text.
    int last = document->pageCount() - 1;
    if (document->pageCharCount(last) <= 0)
        last = document->previousPageWithText(last);
    // A document without any text leaves the current selection alone.
    if (last < 0)
        return;
    m_rectangleMode = 0;
    // The ends run from the start of page 0 to behind the last character of the last page with
    // text. For ten pages with text, updateSelection() asks for the texts of pages 0 and 9 and
    // marks the eight between as whole pages.
    m_anchor = Position();
    m_anchor.page = 0;
    m_anchor.textPos = 0;
    m_focus = Position();
    m_focus.page = last;
    m_focus.textPos = document->pageCharCount(last) - 1 + VyPDFPageText::AfterChar;
    updateSelection(view, true);
    view->requestRepaint(false, false, nullptr);
    // Repeated after updateSelection(), which has just enabled Select all again: with everything
    // selected there is nothing more for it to do.
    updateSelectionCommands(true, true);
}

void VyPDFTextSelectTool::deselectAll()
{
    VyPDFDocumentSingleView *view = currentSingleView();
    if (!view)
        return;
    // Empty ends are sent through updateSelection(), so dropping a selection takes the same path
    // as making one and the caret and commands follow.
    m_rectangleMode = 0;
    m_anchor = Position();
    m_focus = Position();
    updateSelection(view, true);
    view->requestRepaint(false, false, nullptr);
    updateToolbar(view, false, QPointF());
}

// ---- caret ---------------------------------------------------------------------------------

void VyPDFTextSelectTool::updateCaretLine(VyPDFDocumentSingleView *)
{
    if (m_mode != 0)
        return;
    // Cleared first, so that a null line tells painting and scrolling that there is no caret to
    // show.
    m_caretLine = QLineF();
    if (m_caretPage < 0 || m_caretPosition < 0)
        return;
    if (VyPDFPageText *text = pageText(m_caretPage))
        text->caretLine(m_caretPosition, m_caretLine);
}

void VyPDFTextSelectTool::onCaretBlinkTimeout()
{
    if (m_mode != 0)
        return;
    // The phase goes on turning while the caret is hidden, but a repaint is asked for only when
    // there is a visible caret to change.
    m_caretBlinkPhase = !m_caretBlinkPhase;
    if (isActive() && currentSingleView() && m_caretVisible)
        currentSingleView()->requestRepaint(false, false, nullptr);
}

void VyPDFTextSelectTool::viewKeyPressEvent(VyPDFDocumentSingleView *p_view, QKeyEvent *p_event)
{
    // Keys need a caret position left by an earlier click, selection or key, and they are ignored
    // during a drag, which is moving the same ends.
    if (m_mode != 0 || !p_view || p_view != currentSingleView() || m_dragging || m_caretPage < 0 || m_caretPosition < 0)
        return;
    VyPDFDocument *document = documentView() ? documentView()->pdfDocument() : nullptr;
    VyPDFPageText *text = pageText(m_caretPage);
    if (!document || !text)
        return;
    const bool ctrl = p_event->modifiers() & Qt::ControlModifier;
    const bool shift = p_event->modifiers() & Qt::ShiftModifier;
    bool offPage = false;
    double next = -1;
    bool forward = true;
    switch (p_event->key()) {
    case Qt::Key_Right:
        next = ctrl ? text->nextWordStart(m_caretPosition, &offPage) : text->nextPosition(m_caretPosition, &offPage);
        break;
    case Qt::Key_Left:
        forward = false;
        next = ctrl ? text->previousWordStart(m_caretPosition, &offPage)
                    : text->previousPosition(m_caretPosition, &offPage);
        break;
    case Qt::Key_Down:
        next = text->nextLinePosition(m_caretPosition, &offPage);
        break;
    case Qt::Key_Up:
        forward = false;
        next = text->previousLinePosition(m_caretPosition, &offPage);
        break;
    default:
        // Other keys leave before accept(), so they stay free for whoever handles them next.
        return;
    }
    // Accepted before the move is known to succeed, so an arrow key at the end of the document is
    // still used up here.
    p_event->accept();
    int page = m_caretPage;
    if (next < 0) {
        // Past the page's text: on to the next (or back to the previous)
        // page that has text; without one the caret stays.
        page = forward ? document->nextPageWithText(m_caretPage) : document->previousPageWithText(m_caretPage);
        if (page < 0)
            return;
        // Going forward starts before the first character of the new page, going back ends just
        // before its count: with 10 characters that is 9.99999, which boundary() rounds to 10,
        // behind the last one.
        next = forward ? 0 : document->pageCharCount(page) - 0.00001;
    }
    if (shift) {
        // A visible caret or a rectangle selection has no anchor to extend, so the old caret
        // position becomes the anchor. In other cases the anchor stays, and further Shift steps
        // grow or shrink the same selection: with the anchor at 5, a focus at 7 selects characters
        // 5 and 6.
        if (m_caretVisible || m_rectangleMode == 1) {
            m_rectangleMode = 0;
            m_anchor = Position();
            m_anchor.page = m_caretPage;
            m_anchor.textPos = m_caretPosition;
            m_focus = m_anchor;
        }
    } else {
        // Moving without Shift gives up the selection. The ends are left alone; a later Shift step
        // finds the caret visible and sets a new anchor.
        document->closeAllPageTexts();
        updateSelectionCommands(false, false);
    }
    m_caretPage = page;
    m_caretPosition = next;
    m_caretVisible = true;
    // Starts the blink in its visible half, so the caret can be seen right after each step.
    m_caretBlinkPhase = false;
    updateCaretLine(p_view);
    if (shift) {
        m_focus = Position();
        m_focus.page = page;
        m_focus.textPos = next;
        // Set before updateSelection(), which reads it to decide on Copy and Deselect all. A
        // selection shrunk back to its anchor thus shows the caret again and disables both.
        m_caretVisible = m_anchor.page == m_focus.page && boundary(m_anchor.textPos) == boundary(m_focus.textPos);
        updateSelection(p_view, false);
    }
    // Without continuous view the caret's page may not be on screen, so it is brought up before
    // the caret is scrolled into view.
    if (!p_view->isContinuousViewMode() && page != p_view->actualPageNr())
        p_view->gotoPage(2, page, false, true, true);
    if (!m_caretLine.isNull()) {
        int onPage = page;
        const QPointF a = p_view->mapPoint(m_caretLine.p1(), PdfUserSpace, LayoutPx, &onPage);
        const QPointF b = p_view->mapPoint(m_caretLine.p2(), PdfUserSpace, LayoutPx, &onPage);
        // An upright caret line spans a rectangle of width 0; the margin of one pixel on each side
        // gives it an area.
        p_view->ensureRectVisible(QRectF(a, b).normalized().adjusted(-1, -1, 1, 1));
    }
    p_view->requestRepaint(false, false, nullptr);
    p_view->repaint();
}

// ---- toolbar and overlay --------------------------------------------------------------------

void VyPDFTextSelectTool::updateToolbar(VyPDFDocumentSingleView *p_view, bool p_byPointer, const QPointF &p_widgetPos)
{
    if (m_mode != 0 || !p_view)
        return;
    VyPDFDocumentSingleView *current = currentSingleView();
    if (p_view != current) {
        p_view->setTextSelectToolbarShown(false);
        if (current)
            current->setTextSelectToolbarShown(false);
        return;
    }
    // Without a pointer the toolbar stays with the page it already belongs to; with one it goes to
    // the page under the pointer, and is hidden if that page has no selection.
    int page = p_view->textSelectToolbarPage();
    if (p_byPointer)
        page = positionAt(p_view, p_widgetPos).page;
    // Passes false so that the page is not asked to load: this runs on each hover move, and a page
    // not loaded simply shows no toolbar.
    VyPDFPageText *text = page >= 0 ? pageText(page, false) : nullptr;
    if (!text || !text->hasSelection()) {
        p_view->setTextSelectToolbarShown(false);
        return;
    }
    QPointF anchor(-1000, -1000);
    for (const VyPDFTextSpan &item : text->selectionSpans()) {
        const QRectF r = item.boundingRect.normalized();
        const double upper = r.bottom(); // the larger y: the upper edge in PDF user space
        // Looks for the highest edge and moves x only to the right. Spans with upper edge and
        // right side (700, 300), (700, 400) and (680, 500) give the anchor x 400, y 700, as the
        // third lies lower and is skipped.
        if (upper >= anchor.y()) {
            anchor.setY(upper);
            anchor.setX(std::max(anchor.x(), r.right()));
        }
    }
    // An unchanged place is not set again, which spares the view the work during hovering and view
    // changes.
    if (p_view->isTextSelectToolbarShown() && p_view->textSelectToolbarPage() == page
        && qFuzzyCompare(p_view->textSelectToolbarAnchor().x(), anchor.x())
        && qFuzzyCompare(p_view->textSelectToolbarAnchor().y(), anchor.y()))
        return;
    p_view->setTextSelectToolbarShown(true);
    p_view->setTextSelectToolbarAnchor(page, anchor);
}

void VyPDFTextSelectTool::viewChanged(VyPDFDocumentSingleView *p_view, unsigned)
{
    updateToolbar(p_view, false, QPointF());
}

void VyPDFTextSelectTool::paintOverlay(VyPDFDocumentSingleView *p_view, QPainter *p_painter)
{
    if (!p_view || p_view != currentSingleView())
        return;
    if (m_dragging && m_rectangleMode == 1) {
        int a = m_anchor.page, b = m_focus.page;
        // Both corners are kept in PDF user space with their own pages and mapped at each paint,
        // so the frame stays attached to the pages while the view scrolls under the drag.
        const QPointF from = p_view->mapPoint(m_anchor.pdfPos, PdfUserSpace, WidgetPx, &a);
        const QPointF to = p_view->mapPoint(m_focus.pdfPos, PdfUserSpace, WidgetPx, &b);
        p_painter->setPen(overlayPen(QColor(100, 150, 255)));
        p_painter->setBrush(Qt::NoBrush);
        p_painter->drawRect(QRectF(from, to).normalized());
    }
    // Drawn in the half of the blink where the phase is false, the value hideCaret() and each key
    // step set.
    if (m_mode == 0 && m_caretVisible && !m_caretBlinkPhase && !m_caretLine.isNull()) {
        int page = m_caretPage;
        const QPointF a = p_view->mapPoint(m_caretLine.p1(), PdfUserSpace, WidgetPx, &page);
        const QPointF b = p_view->mapPoint(m_caretLine.p2(), PdfUserSpace, WidgetPx, &page);
        p_painter->setPen(overlayPen(Qt::black));
        p_painter->drawLine(a, b);
    }
}

// ---- applying the selection ------------------------------------------------------------------

void VyPDFTextSelectTool::applyToolbarAction(int p_action)
{
    // Actions use the numbers of the modes. Those for headlines, 8 and 9, are refused here and can
    // be reached only through a tool made for them.
    if (m_mode != 0 || p_action < 1 || p_action > 7)
        return;
    applySelection(true, p_action);
}

void VyPDFTextSelectTool::applySelection(bool p_temporary, int p_mode)
{
    // A temporary call goes by the mode handed in, any other by the tool's own. Mode 0 has nothing
    // to apply.
    if (p_temporary ? p_mode == 0 : m_mode == 0)
        return;
    const int ownMode = m_mode;
    // The functions called below read m_mode, so the action is lent to it and taken back after the
    // switch. A case must therefore leave with break; a return would keep the tool in the borrowed
    // mode.
    if (p_temporary)
        m_mode = p_mode;
    switch (m_mode) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
        applyMarkup(p_temporary);
        break;
    case 6: {
        VyPDFDocument *document = documentView() ? documentView()->pdfDocument() : nullptr;
        QString reason;
        // A refusal is shown only when it comes with a reason. The selection is dropped in either
        // case.
        if (document && !document->blackenSelectedText(&reason) && !reason.isEmpty())
            VyMessageBox::exec(documentView()->window(), tr("Warning"), reason, VyMessageBox::Ok,
                               VyMessageBox::Warning);
        deselectAll();
        break;
    }
    case 7:
        // The mouse release before the click on the toolbar has cleared the flag, so it is raised
        // again; otherwise reconstructSelection() would take this for a plain click.
        if (p_temporary)
            m_selectionMade = true;
        reconstructSelection();
        break;
    case 8:
    case 9:
        applyHeadline();
        break;
    default:
        break;
    }
    m_mode = ownMode;
}

void VyPDFTextSelectTool::applyMarkup(bool p_temporary)
{
    VyPDFDocumentView *view = documentView();
    VyPDFDocument *document = view ? view->pdfDocument() : nullptr;
    if (!view) {
        deselectAll();
        return;
    }
    const int mode = m_mode;
    // A click that selected nothing leaves the tool as it is.
    if (!document || document->selectedText().isEmpty()) {
        deselectAll();
        return;
    }
    // Transparent until the formatting supplies a colour. Without one, or with an opacity of 0, no
    // annotation is written, yet the selection is still dropped and the tool may still change
    // below.
    QColor color(Qt::transparent);
    if (auto *formatting = vyCommentFormatting(view)) {
        color = formatting->strokeColorWithOpacity();
        // For the toolbar's actions 1 to 4, a formatting colour of type 2 is replaced by the
        // default of the matching markup tool, while the opacity set by the user is carried over.
        if (p_temporary && formatting->strokeColor().type == 2 && mode <= 4) {
            const double alpha = color.alphaF();
            color = VyPDFCommentToolFormatting::defaultStrokeColor(toolIdForMode(mode, false));
            color.setAlphaF(alpha);
        }
    }
    QList<QPair<VYPDF_ANNOTDICT, int>> written;
    if (color.alpha() > 0) {
        // The engine is locked only while annotations are written. The lock ends with this block,
        // so the report below, which goes out to the view, is not sent while holding it; the block
        // for the pop-ups does the same.
        VyPDFEngineLocker locker;
        document->createCommentsFromTextSelection(mode, written, color);
    }
    auto report = [this, view](int p_type, const QList<QPair<VYPDF_ANNOTDICT, int>> &p_annotations) {
        QList<VyReportEntity *> entities;
        for (const auto &a : p_annotations)
            entities << new VyFPDFVyAnnotationReportEntity(a.first, a.second);
        VyReport r(VyReportSource(VyReportSource::Tool, id()), p_type, VyReport::Annotations, entities);
        view->handleReport(&r);
    };
    // The toolbar never makes pop-ups, whatever the tool's own setting.
    const bool withPopup = m_withPopup && !p_temporary;
    if (!written.isEmpty()) {
        report(VyReport::Added, written);
        if (withPopup) {
            QList<QPair<VYPDF_ANNOTDICT, int>> popups;
            {
                VyPDFEngineLocker locker;
                for (const auto &a : qAsConst(written))
                    if (VYPDF_ANNOTDICT popup = VyPDFAnnotationHelper::createPopupAnnotation(document->handle(),
                                                                                             a.second, a.first, true))
                        popups << qMakePair(popup, a.second);
            }
            if (!popups.isEmpty()) {
                report(VyReport::Added, popups);
                // One selection may yield several annotations, for instance over more than one
                // page, but only the last pop-up is opened.
                if (VyPDFCommentPopupManager *manager = vyCommentPopupManager(view))
                    if (currentSingleView())
                        manager->showPopup(currentSingleView(), popups.last().first, popups.last().second);
            }
        }
    }
    deselectAll();
    // After a link or a markup with a pop-up the user goes on with the new object, so the hand
    // tool takes over. The report to select comes after the change, so that it reaches the view
    // with that tool active. Plain markup stays in its tool for the next selection.
    if (mode == 5 || withPopup) {
        if (VyPDFToolManager *tools = vyToolManager(view))
            tools->setActiveTool(VyToolId::Hand);
        if (!written.isEmpty())
            report(VyReport::Select, {written.last()});
    }
}

void VyPDFTextSelectTool::applyHeadline()
{
    VyPDFDocumentView *view = documentView();
    VyPDFDocument *document = view ? view->pdfDocument() : nullptr;
    if (document) {
        // Comes before the group number is fetched and the selected tags are looked up, so that
        // both take the pages loaded here into account.
        view->loadAllPages();
        const int group = document->nextHeadlineGroupId();
        // Both modes remove the tags already on the selection. Mode 9 ends there; mode 8 then tags
        // the text anew, so choosing another level replaces the old tag instead of adding a second
        // one.
        document->removeHeadlineTags(document->selectedHeadlineTags());
        if (m_mode == 8) {
            auto *formatting =
                    vyToolManager(view)
                            ? dynamic_cast<VyPDFTOCHeadlineToolFormatting *>(vyToolManager(view)->toolFormatting(1))
                            : nullptr;
            // Level 1 is used when no headline formatting is at hand. The whole selection gets a
            // single group number.
            document->tagSelectedTextAsHeadline(formatting ? formatting->level() : 1, group);
        }
    }
    deselectAll();
    if (document)
        document->setModified(true);
}

void VyPDFTextSelectTool::reconstructSelection()
{
    VyPDFDocumentView *view = documentView();
    VyPDFDocument *document = view ? view->pdfDocument() : nullptr;
    // Asks for a drag, a double click or the toolbar, so a plain click brings up no message.
    if (!document || !m_selectionMade) {
        deselectAll();
        return;
    }
    QWidget *parent = view->window();
    // The first call, with true, serves for its findings alone; the call that yields the text
    // boxes comes further down, once the questions are answered.
    const VyTextEditsGenerationReport analysis = document->generateTextEditsFromSelection(true);
    // Anything but Yes to a question leaves the document as it is.
    auto confirmed = [parent](const QString &p_title, const QString &p_text, int p_icon, const QSize &p_size) {
        return VyUserPrompts::message(parent, p_title, p_text,
                                      VyMessageBox::Yes | VyMessageBox::No | VyMessageBox::Cancel, p_icon, p_size,
                                      false, Qt::RichText)
               == VyMessageBox::Yes;
    };
    bool proceed = true;
    // The order of the branches matters: a result with a single kind of issue gets its own plain
    // message, and only the rest of code 2 leads to the general question. Nothing but own content
    // gives an information and stops, while own content mixed with other issues asks whether to go
    // on.
    if (analysis.code == 0
        || (analysis.code == 2 && analysis.containsOnly(VyTextEditsGenerationIssue::NothingToReconstruct))) {
        VyUserPrompts::message(parent, tr("Information"),
                               tr("The selection does not contain any content to reconstruct.") + QLatin1Char('\n')
                                       + tr("Try to mark the text you want to reconstruct by selecting it")
                                       + QLatin1Char('\n') + tr("with the mouse or dragging a rectangle over it."),
                               VyMessageBox::Ok, VyMessageBox::Information);
        proceed = false;
    } else if (analysis.code == 2 && analysis.containsOnly(VyTextEditsGenerationIssue::OnlyOwnContent)) {
        VyUserPrompts::message(parent, tr("Information"), tr("The selection belongs to a text area already."),
                               VyMessageBox::Ok, VyMessageBox::Information);
        proceed = false;
    } else if (analysis.code == 2) {
        QList<QPair<int, int>> issues;
        for (const VyTextEditsGenerationIssue &issue : analysis.issues)
            issues << qMakePair(issue.kind, issue.flags);
        proceed = confirmed(tr("Warning"), reconstructionWarningText(issues), VyMessageBox::Warning, QSize(0, 0));
    }
    // A second, separate question. It is skipped if the first was refused or no font is replaced,
    // so a selection without issues and substitutions is reconstructed without asking.
    if (proceed && !analysis.substitutedFonts.isEmpty()) {
        QList<QPair<QString, QString>> fonts;
        for (auto it = analysis.substitutedFonts.cbegin(); it != analysis.substitutedFonts.cend(); ++it)
            fonts << qMakePair(it.key(), it.value());
        proceed = confirmed(tr("Information"), fontMappingText(fonts), VyMessageBox::Information, QSize(500, 0));
    }
    QList<QPair<VyPDFPagePrivateData::TextDocument *, int>> created;
    // If a question was refused, the list stays empty and the report, the repaint and the tool
    // change are all left out.
    if (proceed)
        created = document->generateTextEditsFromSelection(false).documents;
    if (!created.isEmpty()) {
        VyReport report(VyReportSource(VyReportSource::Tool, id()), VyReport::Added, VyReport::TextDocuments);
        for (const auto &made : qAsConst(created))
            report.addEntity(new VyPDFBasePrivateData::BaseTextDocumentReportEntity(made.first, made.second));
        view->handleReport(&report);
    }
    deselectAll();
    if (!created.isEmpty()) {
        if (currentSingleView())
            currentSingleView()->requestRepaint(true, false, nullptr);
        // Comes last, after the boxes are reported and the selection is gone, because changing the
        // tool deactivates this one.
        if (VyPDFToolManager *tools = vyToolManager(view))
            tools->setActiveTool(VyToolId::HandEdit);
    }
}

QString VyPDFTextSelectTool::reconstructionWarningText(const QList<QPair<int, int>> &p_issues)
{
    const QString br = QStringLiteral("<br/>");
    QString text = QStringLiteral("<strong>")
                   + tr("The following problems can impair the result of the text reconstruction:")
                   + QStringLiteral("</strong>") + br + br;
    // Keeps the message box to a readable height: of 14 issues the first 11 are gone through and
    // the line below says 3 more. A kind without a text of its own adds no line but still counts.
    constexpr int Listed = 11;
    for (int i = 0; i < p_issues.size() && i < Listed; ++i) {
        switch (p_issues.at(i).first) {
        case 1:
            text += tr("Some characters are not decodable to human readable text.") + br;
            break;
        case 2:
            // The flags of the issue are shown as a number, so that messages of this kind can be
            // told apart.
            text += tr("Fetching crucial information for the reconstruction failed for some characters.")
                    + QStringLiteral(" (") + QString::number(p_issues.at(i).second) + QStringLiteral(")") + br;
            break;
        case 3:
        case 4:
            text += tr("Some characters are skipped because they belong to a text area already.") + br;
            break;
        case 5:
            text += tr("Some characters are not present in the mapped font.") + br;
            break;
        case 6:
            text += tr("All selected characters are not present in the mapped font.") + br;
            break;
        default:
            break;
        }
    }
    if (p_issues.size() > Listed)
        text += QStringLiteral("( ") + tr("%1 more problems").arg(p_issues.size() - Listed) + QStringLiteral(" ... )")
                + br;
    return text + br + tr("Do you still want to continue?");
}

QString VyPDFTextSelectTool::fontMappingText(const QList<QPair<QString, QString>> &p_fonts)
{
    const QString br = QStringLiteral("<br/>");
    const QString gap = QStringLiteral("&nbsp;&nbsp;&nbsp;");
    QString text = QStringLiteral("<strong>") + tr("The following font mapping will be applied:")
                   + QStringLiteral("</strong>") + br + QStringLiteral("(")
                   + tr("Note: the mapping is highly dependent on the installed system fonts.") + QStringLiteral(")")
                   + br + br;
    text += QStringLiteral("<table><tr><th>%1</th><th>%2</th><th>%3</th></tr>")
                    .arg(tr("PDF font"), gap, tr("Application font"));
    constexpr int Listed = 21;
    // Font names come from the document and the system and are put into rich text, so they are
    // escaped: a name containing < would otherwise be read as markup. With 25 fonts, 21 rows are
    // followed by one for the 4 left.
    for (int i = 0; i < p_fonts.size() && i < Listed; ++i)
        text += QStringLiteral("<tr><td>%1</td><td>%2</td><td>%3</td></tr>")
                        .arg(p_fonts.at(i).first.toHtmlEscaped(), gap, p_fonts.at(i).second.toHtmlEscaped());
    if (p_fonts.size() > Listed)
        text += QStringLiteral("<tr><td>( %1 ... )</td><td></td><td></td></tr>")
                        .arg(tr("%1 more mappings").arg(p_fonts.size() - Listed));
    return text + QStringLiteral("</table><br/><br/>") + tr("Do you want to continue?");
}

void VyPDFTextSelectTool::showBlackeningWarning()
{
    VySettings *settings = vyAppSettings();
    const QString key = QString::fromLatin1(BlackeningWarningKey);
    // Silent once shown, or when the setting is off. The setting lasts beyond the session, the
    // flag does not.
    if (s_blackeningWarningShown || !vySettingBool(key))
        return;
    // Set before the box opens: exec() runs its own event loop, and activating such a tool again
    // meanwhile must not open a second box.
    s_blackeningWarningShown = true;
    const QString text =
            tr("Please note that blackening of text cannot be undone.") + QStringLiteral("\n\n")
            + tr("Right after selecting text to be blackened, it will be completely deleted from the document and "
                 "marked with black boxes. ")
            + tr("If you then save the document, all blackened text is lost.") + QStringLiteral("\n\n")
            + tr("It is therefore advisable to make a copy of the document beforehand or to use the \"Save as\" "
                 "function and save the document under a different file name.");
    bool doNotShowAgain = false;
    QWidget *parent = documentView() ? documentView()->window() : nullptr;
    VyMessageBox::exec(parent, tr("Warning"), text, VyMessageBox::Ok, VyMessageBox::Warning, QSize(0, 0), false,
                       Qt::PlainText, 0, true, &doNotShowAgain);
    // Written only when the box is ticked, so merely closing the message brings it back in the
    // next session.
    if (doNotShowAgain && settings)
        settings->setValue(key, false);
}
