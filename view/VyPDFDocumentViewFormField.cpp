/*
 * Connects the PDF engine's form filling to the document view. Qt key, mouse and wheel events are
 * checked, mapped to a page and a page point, and handed to the engine's FORM_ functions; the
 * engine answers through the ffi callbacks, which set the cursor, mark the document as modified or
 * queue work for the event loop. showFormHints() has to attach a view first, since input and most
 * callbacks do nothing without one. The current page and the set of visible pages are remembered,
 * so that open, close and visibility actions run only on a change. While the editor hand tool is
 * active, neither input nor these actions reach the form.
 */
#include "VyPDFDocumentViewFormField.h"

#include "VyPDFActionSecurityCheck.h"
#include "VyPDFDocument.h"
#include "VyPDFDocumentSingleView.h"
#include "VyPDFDocumentView.h"
#include "VyPDFPermissionCheck.h"
#include "VyPDFLibrary.h"
#include "VyPDFPage.h"
#include "VyPDFViewActionTypes.h"

#include "fpdf_annot.h"
#include "vypdf_annot.h"
#include "vypdf_nav.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QKeyEvent>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>

namespace {

const unsigned long kHighlightColor = 0xFFA060;
// Alpha runs from 0 to 255, so 80 tints a field at roughly 31 percent.
const unsigned char kHighlightAlpha = 80;

// Takes a byte buffer as the engine fills it, two bytes per UTF-16 unit, and drops the terminator,
// which would otherwise stay in the string as a character. Six bytes holding "ab" and a zero unit
// give "ab".
QString utf16Text(const QByteArray &p_bytes)
{
    QString text = QString::fromUtf16(reinterpret_cast<const char16_t *>(p_bytes.constData()), p_bytes.size() / 2);
    while (text.endsWith(QChar(0)))
        text.chop(1);
    return text;
}

// A page point of the engine for a widget position, and the page under it.
QPointF pagePoint(VyPDFDocumentSingleView *p_view, const QPointF &p_widgetPos, int *p_page)
{
    return p_view->mapPoint(p_widgetPos, WidgetPx, PdfUserSpace, p_page, true);
}

} // namespace

// Attaches the view once; further calls return at once until releaseView() has let go of it. With
// actions suppressed, only the signals and the highlight are set up. Otherwise the document
// actions run first, then those of page 0, and the hints come last.
void VyPDFDocumentViewFormField::showFormHints(VyPDFDocumentView *p_view, bool p_suppressActions)
{
    if (m_view || !p_view)
        return;
    // Must be set before the steps below, because editorActive() reads it and answers false while
    // it is null.
    m_view = p_view;
    connect(p_view, &VyPDFDocumentView::sSingleView_ViewChanged, this,
            &VyPDFDocumentViewFormField::onSingleView_ViewChanged);
    connect(p_view, &VyPDFDocumentView::sSingleViewActualPageNrChanged, this,
            &VyPDFDocumentViewFormField::onSingleViewActualPageNrChanged);
    applyHighlight();
    if (p_suppressActions)
        return;
    doDocumentAction(1);
    doDocumentAction(0);
    setCurrentPage(0, false, true);
    if (editorActive())
        return;
    if (hasAcroForm())
        VyPDFDocumentView::showOverlayMessage(
                p_view, tr("Information"),
                tr("This document contains form fields that are currently highlighted. You can turn the highlighting "
                   "on or off in the menu (Start -> Forms)."),
                0, QStringLiteral("msg_overlay/doc_view_msg/acroform_highlighted_fields_hint/show"));
    if (isXFA())
        VyPDFDocumentView::showOverlayMessage(
                p_view, tr("Warning"),
                tr("This document contains an XFA form. You can visualize and print the document, but interaction is "
                   "disabled for security reasons."),
                1, QStringLiteral("msg_overlay/doc_view_msg/xfa_only_visualize/show"));
}

// Ignores any view but the attached one, so a stale caller cannot detach the current view.
// Afterwards showFormHints() can attach again.
void VyPDFDocumentViewFormField::releaseView(VyPDFDocumentView *p_view)
{
    if (!m_view || m_view != p_view)
        return;
    disconnect(p_view, nullptr, this, nullptr);
    m_view = nullptr;
}

// Only deactivation does anything. It leaves the current page, then reports the visible pages as
// gone, and runs the document action last.
void VyPDFDocumentViewFormField::setViewActive(bool p_active)
{
    if (p_active)
        return;
    // Page -1 means no page, so the old page gets its close actions and none is opened. Pages that
    // are not loaded are not loaded just for this.
    setCurrentPage(-1, false, false);
    setVisiblePages(QSet<int>(), false);
    doDocumentAction(2);
}

// Gives null for a negative index, a missing document or a page that is not loaded, so callers
// have to test the result. The returned handle is a bare one and does not keep the page alive.
FPDF_PAGE VyPDFDocumentViewFormField::enginePage(int p_index, bool p_load) const
{
    VyPDFDocument *doc = document();
    if (!doc || p_index < 0)
        return nullptr;
    const auto page = doc->page(p_index, p_load).toStrongRef();
    return page && page->isLoaded() ? page->handle() : nullptr;
}

// Moving from page 2 to page 5 runs the close actions of 2, stores 5, then runs the open actions
// of 5. With suppressed actions only the number is stored. Coming from -1 there is nothing to
// close, but the new page is still opened.
void VyPDFDocumentViewFormField::setCurrentPage(int p_page, bool p_suppressActions, bool p_loadPages)
{
    if (p_page == m_currentPage)
        return;
    const int next = p_page < 0 ? -1 : p_page;
    if (p_suppressActions || m_currentPage < 0 || !document() || editorActive()) {
        const int old = m_currentPage;
        m_currentPage = next;
        if (p_suppressActions)
            return;
        Q_UNUSED(old);
    } else {
        // Runs while m_currentPage still holds the old page, so ffiGetCurrentPageIndex() reports
        // that page to the engine during its close actions.
        if (FPDF_PAGE page = enginePage(m_currentPage, p_loadPages))
            doPageAction(FPDFPAGE_AACTION_CLOSE, page);
        doWidgetPageActions(1, m_currentPage);
        // Stored before the open actions below, so that they already see the new page as the
        // current one.
        m_currentPage = next;
    }
    if (next >= 0 && document() && !editorActive()) {
        if (FPDF_PAGE page = enginePage(next, p_loadPages))
            doPageAction(FPDFPAGE_AACTION_OPEN, page);
        doWidgetPageActions(0, next);
    }
}

// Compares the old set with the new one and runs actions only for pages that differ. Going from
// {1, 2} to {2, 3} runs kind 3 for page 1 and kind 2 for page 3; page 2 gets nothing.
void VyPDFDocumentViewFormField::setVisiblePages(const QSet<int> &p_pages, bool p_suppressActions)
{
    if (p_pages == m_visiblePages)
        return;
    if (!p_suppressActions && !editorActive()) {
        QList<int> all = (m_visiblePages + p_pages).values();
        // A QSet has no defined order; sorting makes the actions run by ascending page number.
        std::sort(all.begin(), all.end());
        for (int page : all) {
            const bool before = m_visiblePages.contains(page);
            const bool after = p_pages.contains(page);
            if (before && !after)
                doWidgetPageActions(3, page);
            else if (after && !before)
                doWidgetPageActions(2, page);
        }
    }
    // Stored even when no actions ran, so a change made while the editor hand tool is active is
    // not made up for later.
    m_visiblePages = p_pages;
}

// The setting is kept even without a form handle or a view; showFormHints() applies it again when
// a view is attached.
void VyPDFDocumentViewFormField::setHighlightFields(bool p_on)
{
    if (p_on == m_highlightFields)
        return;
    m_highlightFields = p_on;
    applyHighlight();
    if (m_view)
        m_view->refreshSingleViews(true, true);
}

// Highlighting is switched off by an alpha of 0, while the colour stays set. Field type 0
// addresses all field types at once.
void VyPDFDocumentViewFormField::applyHighlight()
{
    VyPDFEngineLocker locker;
    if (!formHandle())
        return;
    FPDF_SetFormFieldHighlightColor(formHandle(), 0, kHighlightColor);
    FPDF_SetFormFieldHighlightAlpha(formHandle(), m_highlightFields ? kHighlightAlpha : 0);
}

bool VyPDFDocumentViewFormField::editorActive() const
{
    return m_view && m_view->isEditorHandToolActive();
}

// The common gate for user input. Only the current single view may feed the form, and XFA
// documents take no input at all. A true result also guarantees the view, document and form handle
// that the callers then use unchecked.
bool VyPDFDocumentViewFormField::inputAllowed(VyPDFDocumentSingleView *p_view) const
{
    return m_view && !editorActive() && formHandle() && document() && !isXFA() && p_view
           && p_view == m_view->currentSingleView();
}

// Follows scrolling and layout changes of the active view: it updates the visible pages, then the
// cursor, and finally takes the focus from a field that is no longer on a visible page.
void VyPDFDocumentViewFormField::onSingleView_ViewChanged(VyPDFDocumentSingleView *p_singleView, bool p_isActive,
                                                          VyPDFViewChangeCauses)
{
    VyPDFEngineLocker locker;
    if (!p_isActive || !p_singleView)
        return;
    const QList<int> &pages = p_singleView->visiblePages();
    setVisiblePages(QSet<int>(pages.begin(), pages.end()), false);
    if (editorActive() || !formHandle())
        return;
    refreshCursor(p_singleView);
    int index = -1;
    FPDF_ANNOTATION annot = nullptr;
    // The engine call also succeeds when nothing has the focus, leaving index at -1 and annot
    // null, so both are tested before the focus is killed.
    if (FORM_GetFocusedAnnot(formHandle(), &index, &annot) && (annot || index >= 0)
        && (index < 0 || !m_visiblePages.contains(index)))
        FORM_ForceToKillFocus(formHandle());
    // The annotation handle belongs to the caller and has to be closed on either path.
    FPDFPage_CloseAnnot(annot);
}

// Page changes of an inactive view are ignored. Passing false for loading means that a page not
// yet in memory gets no page action of its own.
void VyPDFDocumentViewFormField::onSingleViewActualPageNrChanged(VyPDFDocumentSingleView *, bool p_isActive,
                                                                 int p_previous, int p_current)
{
    if (p_isActive && p_previous != p_current)
        setCurrentPage(p_current, false, false);
}

// Returns the page of the focused field, or -1 if nothing is focused or that page is not visible
// in p_view. Callers check inputAllowed() first, since the form handle is used untested here.
int VyPDFDocumentViewFormField::focusedVisiblePage(VyPDFDocumentSingleView *p_view) const
{
    int index = -1;
    FPDF_ANNOTATION annot = nullptr;
    FORM_GetFocusedAnnot(formHandle(), &index, &annot);
    const bool focused = annot != nullptr;
    FPDFPage_CloseAnnot(annot);
    return focused && index >= 0 && p_view->visiblePages().contains(index) ? index : -1;
}

void VyPDFDocumentViewFormField::keyPressEvent(VyPDFDocumentSingleView *p_view, QKeyEvent *p_event)
{
    // A document that does not permit filling in its fields takes no keys
    // into them (a field reached by Tab stays as it is).
    if (!p_event || !inputAllowed(p_view) || !document()->isPermitted(VyPDFDocument::PermitFormFilling))
        return;
    VyPDFEngineLocker locker;
    const int focused = focusedVisiblePage(p_view);
    // Without a focused field on a visible page, the key goes to the page nearest to the mouse
    // pointer.
    const int target = focused >= 0 ? focused : p_view->nearestPageAtWidgetPos(p_view->mapFromGlobal(QCursor::pos()));
    FPDF_PAGE page = enginePage(target, true);
    if (!page)
        return;
    // The engine reports a text change when the field is committed; the
    // document counts as changed as soon as the typed text differs, so that
    // saving right away keeps it.
    const QString before = focusedText(page);
    // Runs before the key reaches the engine, so copying and cutting see the selection as it was
    // when the key was pressed.
    if (focused >= 0)
        handleClipboardShortcut(p_event, focused);
    const int modifiers = engineModifiers(p_event);
    const int code = qtKeyToEngineKey(p_event);
    bool handled = false;
    // Keys without an engine code skip the key-down call, but their text can still be typed below.
    if (code != 0)
        handled = FORM_OnKeyDown(formHandle(), page, code, modifiers);
    // Ctrl+V pastes once, through the clipboard shortcut.
    const bool paste = (p_event->modifiers() & Qt::ControlModifier) && p_event->key() == Qt::Key_V;
    // Delete, code 46, is sent as a key only; any text its event carries must not be typed into
    // the field.
    if (!p_event->text().isEmpty() && code != 46 && !paste) {
        for (QChar c : p_event->text())
            handled = FORM_OnChar(formHandle(), page, c.unicode(), modifiers) || handled;
    }
    if (handled)
        p_event->accept();
    if (focusedText(page) != before && document())
        document()->setModified(true);
}

// Asks twice: the first call, without a buffer, gives the size in bytes including the terminator,
// the second fills the buffer. A size of 0 gives an empty string.
QString VyPDFDocumentViewFormField::focusedText(FPDF_PAGE p_page) const
{
    const unsigned long n = FORM_GetFocusedText(formHandle(), p_page, nullptr, 0);
    if (!n)
        return QString();
    QByteArray bytes(int(n), '\0');
    FORM_GetFocusedText(formHandle(), p_page, bytes.data(), n);
    return utf16Text(bytes);
}

// p_force overrides only the check for the editor hand tool; without a form handle nothing happens
// in either case.
void VyPDFDocumentViewFormField::killFocus(bool p_force)
{
    VyPDFEngineLocker locker;
    if ((!p_force && editorActive()) || !formHandle())
        return;
    FORM_ForceToKillFocus(formHandle());
}

// All document actions started in this class pass through here, which is why none of them runs
// while the editor hand tool is active.
void VyPDFDocumentViewFormField::doDocumentAction(int p_kind)
{
    if (!editorActive())
        VyPDFDocumentFormField::doDocumentAction(p_kind);
}

// Killing the focus first commits the text still being edited, so the action and the saved file
// both get the final value.
void VyPDFDocumentViewFormField::onBeforeSave()
{
    killFocus(false);
    doDocumentAction(3);
}

// The base class finishes its own part before the action that follows a save is run.
void VyPDFDocumentViewFormField::onAfterSave()
{
    VyPDFDocumentFormField::onAfterSave();
    doDocumentAction(4);
}

// As before saving, a field still being edited is committed first, so that its value is the one
// printed.
void VyPDFDocumentViewFormField::onBeforePrint()
{
    killFocus(false);
    doDocumentAction(5);
}

void VyPDFDocumentViewFormField::onAfterPrint()
{
    VyPDFDocumentFormField::onAfterPrint();
    doDocumentAction(6);
}

// Chooses the page as keyPressEvent() does: the focused field's page comes first, then the one
// nearest to the pointer. No text is sent on release.
void VyPDFDocumentViewFormField::keyReleaseEvent(VyPDFDocumentSingleView *p_view, QKeyEvent *p_event)
{
    if (!p_event || !inputAllowed(p_view))
        return;
    VyPDFEngineLocker locker;
    int target = p_view->nearestPageAtWidgetPos(p_view->mapFromGlobal(QCursor::pos()));
    const int focused = focusedVisiblePage(p_view);
    if (focused >= 0)
        target = focused;
    FPDF_PAGE page = enginePage(target, true);
    const int code = qtKeyToEngineKey(p_event);
    if (page && code != 0 && FORM_OnKeyUp(formHandle(), page, code, engineModifiers(p_event)))
        p_event->accept();
}

// Other event types, such as a shortcut override, are ignored and left as they are.
void VyPDFDocumentViewFormField::keyEvent(VyPDFDocumentSingleView *p_view, QKeyEvent *p_event)
{
    if (!p_event)
        return;
    if (p_event->type() == QEvent::KeyPress)
        keyPressEvent(p_view, p_event);
    else if (p_event->type() == QEvent::KeyRelease)
        keyReleaseEvent(p_view, p_event);
}

// Called by keyPressEvent(), which already holds the engine lock and has checked the form handle.
// Does nothing unless Ctrl is pressed.
void VyPDFDocumentViewFormField::handleClipboardShortcut(QKeyEvent *p_event, int p_pageIndex)
{
    QClipboard *clipboard = QApplication::clipboard();
    FPDF_PAGE page = enginePage(p_pageIndex, true);
    if (!clipboard || !p_event || !page || !(p_event->modifiers() & Qt::ControlModifier))
        return;
    const int key = p_event->key();
    if (key == Qt::Key_C || key == Qt::Key_X) {
        const unsigned long n = FORM_GetSelectedText(formHandle(), page, nullptr, 0);
        QByteArray bytes(int(n), '\0');
        if (n)
            FORM_GetSelectedText(formHandle(), page, bytes.data(), n);
        const QString text = utf16Text(bytes);
        // With nothing selected, the clipboard keeps its content and nothing is cut.
        if (text.isEmpty())
            return;
        clipboard->setText(text);
        if (key == Qt::Key_X) {
            // A lone terminator is an empty replacement text, which deletes the selection.
            const ushort empty[] = {0};
            FORM_ReplaceSelection(formHandle(), page, empty);
        }
    } else if (key == Qt::Key_V && !clipboard->text().isEmpty()) {
        QVector<ushort> wide;
        for (QChar c : clipboard->text())
            wide.append(c.unicode());
        // The engine reads the text up to a zero unit, so the terminator has to be added. With no
        // selection the text goes in at the caret.
        wide.append(0);
        FORM_ReplaceSelection(formHandle(), page, wide.constData());
    }
}

// Accepts the event and returns true only if the engine used it. A null p_call, a refused view or
// a position without a loaded page gives false and leaves the event untouched.
bool VyPDFDocumentViewFormField::sendPointer(VyPDFDocumentSingleView *p_view, QMouseEvent *p_event, PointerCall p_call)
{
    if (!p_event || !p_call || !inputAllowed(p_view))
        return false;
    VyPDFEngineLocker locker;
    int index = -1;
    const QPointF point = pagePoint(p_view, p_event->localPos(), &index);
    FPDF_PAGE page = enginePage(index, true);
    if (!page || !p_call(formHandle(), page, engineModifiers(p_event), point.x(), point.y()))
        return false;
    p_event->accept();
    return true;
}

// Returns true only for a click on a field in a document that forbids filling in; the caller then
// drops the click. Clicks beside a field give false and take the normal path. p_event must not be
// null.
bool VyPDFDocumentViewFormField::fillingRefused(VyPDFDocumentSingleView *p_view, QMouseEvent *p_event)
{
    VyPDFDocument *doc = document();
    if (!doc || doc->isPermitted(VyPDFDocument::PermitFormFilling) || !inputAllowed(p_view))
        return false;
    {
        // The lock is held for this block only, so this locker is released before
        // vyCheckPermission() runs.
        VyPDFEngineLocker locker;
        int index = -1;
        const QPointF point = pagePoint(p_view, p_event->localPos(), &index);
        FPDF_PAGE page = enginePage(index, true);
        // The engine answers -1 where there is no field.
        if (!page || FPDFPage_HasFormFieldAtPoint(formHandle(), page, point.x(), point.y()) < 0)
            return false;
    }
    // A click on a field of a document that does not permit filling it in.
    p_event->accept();
    vyCheckPermission(p_view, doc, VyPDFDocument::PermitFormFilling);
    return true;
}

void VyPDFDocumentViewFormField::mousePressEvent(VyPDFDocumentSingleView *p_view, QMouseEvent *p_event)
{
    if (!p_event || fillingRefused(p_view, p_event))
        return;
    if (p_event->button() == Qt::LeftButton)
        sendPointer(p_view, p_event, &FORM_OnLButtonDown);
    else if (p_event->button() == Qt::RightButton)
        sendPointer(p_view, p_event, &FORM_OnRButtonDown);
}

void VyPDFDocumentViewFormField::mouseReleaseEvent(VyPDFDocumentSingleView *p_view, QMouseEvent *p_event)
{
    if (!p_event)
        return;
    // Buttons other than left and right get a null call, which sendPointer() turns down.
    const PointerCall call = p_event->button() == Qt::LeftButton    ? &FORM_OnLButtonUp
                             : p_event->button() == Qt::RightButton ? &FORM_OnRButtonUp
                                                                    : nullptr;
    // The click may have changed what lies under the pointer, so the cursor is worked out again.
    if (sendPointer(p_view, p_event, call))
        refreshCursor(p_view);
}

void VyPDFDocumentViewFormField::mouseDoubleClickEvent(VyPDFDocumentSingleView *p_view, QMouseEvent *p_event)
{
    if (p_event && p_event->button() == Qt::LeftButton)
        sendPointer(p_view, p_event, &FORM_OnLButtonDoubleClick);
}

void VyPDFDocumentViewFormField::mouseMoveEvent(VyPDFDocumentSingleView *p_view, QMouseEvent *p_event)
{
    // The engine answers whether a field took the move; the event stays
    // with the view either way.
    const bool accepted = p_event && p_event->isAccepted();
    // During this call the engine can set cursor layer 3 through ffiSetCursor(). If no field takes
    // the move, or input is not allowed, the same layer is cleared, so that no field cursor
    // lingers.
    if (sendPointer(p_view, p_event, &FORM_OnMouseMove))
        p_event->setAccepted(accepted);
    else if (p_view)
        p_view->setCursorLayer(3, VyCursorSpec()); // no field under the pointer
}

void VyPDFDocumentViewFormField::wheelEvent(VyPDFDocumentSingleView *p_view, QWheelEvent *p_event)
{
    if (!p_event || !inputAllowed(p_view))
        return;
    VyPDFEngineLocker locker;
    int index = -1;
    const QPointF point = pagePoint(p_view, p_view->mapFromGlobal(p_event->globalPosition().toPoint()), &index);
    FPDF_PAGE page = enginePage(index, true);
    if (!page)
        return;
    // Turns a wheel angle into whole steps of 120 but never rounds movement down to nothing: 30
    // gives 1, 240 gives 2 and -360 gives -3. Only a delta of 0 gives 0.
    const auto step = [](int delta) {
        if (delta == 0)
            return 0;
        const int s = std::max(1, std::abs(delta) / 120);
        return delta < 0 ? -s : s;
    };
    const FS_POINTF at {float(point.x()), float(point.y())};
    if (FORM_OnMouseWheel(formHandle(), page, engineModifiers(p_event), &at, step(p_event->angleDelta().x()),
                          step(p_event->angleDelta().y())))
        p_event->accept();
}

// Replays a mouse move at the present pointer position, without buttons or modifiers, so the
// cursor is right even when the page moved under a resting mouse.
void VyPDFDocumentViewFormField::refreshCursor(VyPDFDocumentSingleView *p_view)
{
    if (editorActive() || !m_view || p_view != m_view->currentSingleView())
        return;
    QMouseEvent move(QEvent::MouseMove, p_view->mapFromGlobal(QCursor::pos()), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    mouseMoveEvent(p_view, &move);
}

// The results match the Windows virtual key codes, which the engine uses. Digits, letters and
// function keys are computed from their consecutive Qt values, so F5 gives 112 + 4 = 116. A result
// of 0 means that no key event is sent.
int VyPDFDocumentViewFormField::qtKeyToEngineKey(const QKeyEvent *p_event)
{
    if (!p_event)
        return 0;
    const int key = p_event->key();
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return 48 + (key - Qt::Key_0);
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return 65 + (key - Qt::Key_A);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return 112 + (key - Qt::Key_F1);
    switch (key) {
    case Qt::Key_Space:
        return 32;
    // This and the next five symbols get the number pad codes, whichever part of the keyboard they
    // come from; only the keypad flag of engineModifiers() tells them apart.
    case Qt::Key_Asterisk:
        return 106;
    case Qt::Key_Plus:
        return 107;
    case Qt::Key_Comma:
        return 108;
    case Qt::Key_Minus:
        return 109;
    case Qt::Key_Period:
        return 110;
    case Qt::Key_Slash:
        return 111;
    case Qt::Key_Escape:
        return 27;
    // Qt reports Shift+Tab as a key of its own. Both share code 9, and the engine learns the
    // direction from the Shift flag.
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return 9;
    case Qt::Key_Backspace:
        return 8;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return 13;
    case Qt::Key_Insert:
        return 45;
    case Qt::Key_Delete:
        return 46;
    case Qt::Key_Pause:
        return 19;
    case Qt::Key_Print:
        return 44;
    case Qt::Key_Clear:
        return 12;
    case Qt::Key_Home:
        return 36;
    case Qt::Key_End:
        return 35;
    case Qt::Key_Left:
        return 37;
    case Qt::Key_Up:
        return 38;
    case Qt::Key_Right:
        return 39;
    case Qt::Key_Down:
        return 40;
    case Qt::Key_PageUp:
        return 33;
    case Qt::Key_PageDown:
        return 34;
    case Qt::Key_Shift:
        return 16;
    case Qt::Key_Control:
        return 17;
    case Qt::Key_Meta:
        return 91;
    case Qt::Key_Alt:
        return 18;
    case Qt::Key_CapsLock:
        return 20;
    case Qt::Key_NumLock:
        return 144;
    case Qt::Key_ScrollLock:
        return 145;
    case Qt::Key_Menu:
        return 93;
    case Qt::Key_Help:
        return 47;
    case Qt::Key_Back:
        return 166;
    case Qt::Key_Forward:
        return 167;
    case Qt::Key_Stop:
        return 169;
    case Qt::Key_Refresh:
        return 168;
    case Qt::Key_VolumeDown:
        return 174;
    case Qt::Key_VolumeMute:
        return 173;
    case Qt::Key_VolumeUp:
        return 175;
    case Qt::Key_MediaPlay:
        return 179;
    case Qt::Key_MediaStop:
        return 178;
    case Qt::Key_MediaPrevious:
        return 177;
    case Qt::Key_MediaNext:
        return 176;
    case Qt::Key_HomePage:
        return 172;
    case Qt::Key_Favorites:
        return 171;
    case Qt::Key_Search:
        return 170;
    case Qt::Key_LaunchMail:
        return 180;
    case Qt::Key_LaunchMedia:
        return 181;
    case Qt::Key_Launch0:
        return 182;
    case Qt::Key_Launch1:
        return 183;
    case Qt::Key_Select:
        return 41;
    case Qt::Key_Printer:
        return 42;
    case Qt::Key_Execute:
        return 43;
    case Qt::Key_Sleep:
        return 95;
    case Qt::Key_Play:
        return 250;
    case Qt::Key_Zoom:
        return 251;
    default:
        return 0;
    }
}

// Serves key, mouse and wheel events alike. Auto-repeat exists only for keys and button states
// only for mouse and wheel, hence the casts; a key event therefore never reports a pressed button.
int VyPDFDocumentViewFormField::engineModifiers(const QInputEvent *p_event)
{
    if (!p_event)
        return 0;
    int flags = 0;
    const Qt::KeyboardModifiers m = p_event->modifiers();
    if (m & Qt::ShiftModifier)
        flags |= FWL_EVENTFLAG_ShiftKey;
    if (m & Qt::ControlModifier)
        flags |= FWL_EVENTFLAG_ControlKey;
    if (m & Qt::AltModifier)
        flags |= FWL_EVENTFLAG_AltKey;
    if (m & Qt::MetaModifier)
        flags |= FWL_EVENTFLAG_MetaKey;
    if (m & Qt::KeypadModifier)
        flags |= FWL_EVENTFLAG_KeyPad;
    if (const auto *key = dynamic_cast<const QKeyEvent *>(p_event)) {
        if (key->isAutoRepeat())
            flags |= FWL_EVENTFLAG_AutoRepeat;
    }
    Qt::MouseButtons buttons = Qt::NoButton;
    if (const auto *mouse = dynamic_cast<const QMouseEvent *>(p_event))
        buttons = mouse->buttons();
    else if (const auto *wheel = dynamic_cast<const QWheelEvent *>(p_event))
        buttons = wheel->buttons();
    if (buttons & Qt::LeftButton)
        flags |= FWL_EVENTFLAG_LeftButtonDown;
    if (buttons & Qt::MiddleButton)
        flags |= FWL_EVENTFLAG_MiddleButtonDown;
    if (buttons & Qt::RightButton)
        flags |= FWL_EVENTFLAG_RightButtonDown;
    return flags;
}

// The changed rectangle is not used; the view is asked to refresh its single views instead.
void VyPDFDocumentViewFormField::ffiInvalidate(FPDF_PAGE, double, double, double, double)
{
    if (!m_view)
        return;
    // Repainting waits until the engine call has returned.
    QPointer<VyPDFDocumentView> view = m_view;
    QTimer::singleShot(0, view, [view] {
        if (view)
            view->refreshSingleViews(true, true);
    });
}

void VyPDFDocumentViewFormField::ffiSetCursor(int p_cursorType)
{
    VyPDFDocumentSingleView *single = m_view ? m_view->currentSingleView() : nullptr;
    if (!single)
        return;
    // The form-fill layer of the view's cursor layers: the engine's
    // diagonal resize shapes show the arrow, both text beams the I-beam; a
    // type the view does not know clears the layer.
    VyCursorSpec spec;
    switch (p_cursorType) {
    case FXCT_ARROW:
    case FXCT_NESW:
    case FXCT_NWSE:
        spec = VyCursorSpec(Qt::ArrowCursor);
        break;
    case FXCT_VBEAM:
    case FXCT_HBEAM:
        spec = VyCursorSpec(Qt::IBeamCursor);
        break;
    case FXCT_HAND:
        spec = VyCursorSpec(Qt::PointingHandCursor);
        break;
    default:
        break;
    }
    single->setCursorLayer(3, spec);
}

// Catches the changes the engine reports itself, in addition to the text comparison in
// keyPressEvent().
void VyPDFDocumentViewFormField::ffiOnChange()
{
    if (document())
        document()->setModified(true);
}

// Gives the rotation of the current single view, whichever page is asked about, and 0 without one.
int VyPDFDocumentViewFormField::ffiGetRotation(FPDF_PAGE)
{
    VyPDFDocumentSingleView *single = m_view ? m_view->currentSingleView() : nullptr;
    return single ? single->rotation() : 0;
}

// With no current page, stored as -1, the engine is told page 0, so it never gets a negative
// index.
int VyPDFDocumentViewFormField::ffiGetCurrentPageIndex(FPDF_DOCUMENT)
{
    return std::max(0, m_currentPage);
}

// Queues the action so that it runs after the engine's callback has returned. The bare handle is
// captured, so the document it belongs to has to outlive the queued call. If the view is gone by
// then, nothing runs.
void VyPDFDocumentViewFormField::runLater(FPDF_ACTION p_action)
{
    if (!m_view || !p_action)
        return;
    QPointer<VyPDFDocumentView> view = m_view;
    QTimer::singleShot(0, view, [view, p_action] {
        if (view && view->currentSingleView())
            view->currentSingleView()->executeSingleAction(p_action);
    });
}

void VyPDFDocumentViewFormField::ffiExecuteNamedAction(FPDF_BYTESTRING p_name)
{
    if (!m_view || !p_name)
        return;
    QPointer<VyPDFDocumentView> view = m_view;
    // Copied now, because the engine's buffer is only good for the duration of the callback while
    // the lambda runs later.
    const QString name = QString::fromLatin1(p_name);
    QTimer::singleShot(0, view, [view, name] {
        if (view && view->currentSingleView())
            view->currentSingleView()->executeNamedAction(name);
    });
}

void VyPDFDocumentViewFormField::ffiDoURIAction(FPDF_BYTESTRING p_uri)
{
    ffiDoURIActionWithKeyboardModifier(p_uri, 0);
}

// The keyboard modifier is ignored, so both URI callbacks behave alike. The address is copied out
// of the engine's buffer as UTF-8 before the work is queued.
void VyPDFDocumentViewFormField::ffiDoURIActionWithKeyboardModifier(FPDF_BYTESTRING p_uri, int)
{
    if (!m_view || !p_uri)
        return;
    QPointer<VyPDFDocumentView> view = m_view;
    const QString uri = QString::fromUtf8(p_uri);
    QTimer::singleShot(0, view, [view, uri] {
        if (!view || !view->currentSingleView())
            return;
        QString message;
        // A warning appears only if the action failed and also supplied a message; a failure
        // without one stays silent.
        if (!view->currentSingleView()->executeUriAction(uri, &message) && !message.isEmpty())
            view->currentSingleView()->showActionWarning(message);
    });
}

void VyPDFDocumentViewFormField::runActionOfType(FPDF_ACTION p_action, unsigned long p_type)
{
    VyPDFEngineLocker locker;
    // Each entry takes only its own kind of action.
    if (p_action && FPDFAction_GetType(p_action) == p_type)
        runLater(p_action);
}

void VyPDFDocumentViewFormField::ffiVyDoGoToAction(FPDF_ACTION p_action)
{
    runActionOfType(p_action, VYPDF_ACTION_GOTO);
}

// Without a view there is no window to ask from, so scripts are refused.
bool VyPDFDocumentViewFormField::ffiVyIsJavaScriptAllowed()
{
    return m_view && VyPDFActionSecurityCheck::checkJavaScript(m_view->window(), m_view);
}

void VyPDFDocumentViewFormField::ffiVyDoRemoteGoToAction(FPDF_ACTION p_action)
{
    runActionOfType(p_action, VYPDF_ACTION_REMOTEGOTO);
}

void VyPDFDocumentViewFormField::ffiVyDoLaunchAction(FPDF_ACTION p_action)
{
    runActionOfType(p_action, VYPDF_ACTION_LAUNCH);
}

// Like the other action callbacks, this only queues the action; the current single view carries it
// out once the engine call is over.
void VyPDFDocumentViewFormField::ffiVyDoResetFormAction(FPDF_ACTION p_action)
{
    runActionOfType(p_action, VYPDF_ACTION_RESETFORM);
}
