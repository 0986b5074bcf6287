/*
 * Manages the comment windows of a document view and the single text editor they share. Windows
 * are built page by page on first request through popupsOfPage, and mouse events and painting
 * reach them from there. At most one window is focused; its text is loaded into the editor, which
 * placeEditor lays over the window's content area. Edits return through the window's delay timer
 * to commitPopupText, which stores them and reports the change to the document view. Pending text
 * must therefore be committed before the editor gets another text or a window is deleted.
 */
#include "VyPDFCommentPopupManager.h"

#include "VyPDFCommentPopup.h"
#include "VyPDFCommentRichText.h"

#include "VyPDFDocumentSingleView.h"
#include "VyPDFDocumentView.h"

#include "VyCommandId.h"
#include "VyCommandManager.h"
#include "VyPDFAnnotationHelper.h"
#include "VyPDFDocument.h"
#include "VyPDFLibrary.h"
#include "VyReport.h"

#include <QMouseEvent>
#include <QTextEdit>

VyPDFCommentPopupManager::VyPDFCommentPopupManager(VyPDFDocumentView *p_documentView) : m_documentView(p_documentView)
{
    // Created without a parent; placeEditor later makes it a child of the current view.
    m_editor = new QTextEdit;
    m_editor->setDocument(new VyPDFSafeTextDocument(m_editor));
    m_editor->setFrameShape(QFrame::NoFrame);
    m_editor->hide();
    QPalette palette = m_editor->palette();
    palette.setColor(QPalette::Highlight, QColor(100, 150, 255));
    palette.setColor(QPalette::HighlightedText, QColor(255, 255, 255));
    m_editor->setPalette(palette);
    connect(m_editor, &QTextEdit::textChanged, this, &VyPDFCommentPopupManager::onPopupTextEditTextChanged);
    connect(m_editor, &QTextEdit::cursorPositionChanged, this,
            &VyPDFCommentPopupManager::onPopupTextEditCursorPositionChanged);
    connect(m_editor, &QTextEdit::currentCharFormatChanged, this,
            &VyPDFCommentPopupManager::onPopupTextEditCurrentCharFormatChanged);
}

VyPDFCommentPopupManager::~VyPDFCommentPopupManager()
{
    deleteAllPopups();
}

FPDF_DOCUMENT VyPDFCommentPopupManager::engineDocument() const
{
    VyPDFDocument *doc = m_documentView ? m_documentView->pdfDocument() : nullptr;
    return doc ? doc->handle() : nullptr;
}

// Builds the windows of a page on its first request. The returned reference points into m_popups,
// so a caller that may cause windows to be added or removed should iterate over a copy, as
// dispatch does.
const QList<VyPDFCommentPopup *> &VyPDFCommentPopupManager::popupsOfPage(int p_page)
{
    static const QList<VyPDFCommentPopup *> empty;
    VyPDFDocument *doc = m_documentView ? m_documentView->pdfDocument() : nullptr;
    if (!doc || !doc->handle() || p_page < 0 || p_page >= doc->pageCount())
        return empty;
    if (!m_loadedPages.contains(p_page)) {
        // Marked before loading, so a nested request does not load the page twice, and a page
        // without windows is not searched again.
        m_loadedPages.insert(p_page);
        QList<QPair<VYPDF_ANNOTDICT, VYPDF_ANNOTDICT>> pairs;
        VyPDFAnnotationHelper::popupsOfPage(doc->handle(), p_page, pairs);
        QList<VyPDFCommentPopup *> &list = m_popups[p_page];
        for (const auto &pair : qAsConst(pairs))
            list.append(createPopup(doc->handle(), pair.first, pair.second, p_page));
    }
    return m_popups[p_page];
}

VyPDFCommentPopup *VyPDFCommentPopupManager::createPopup(FPDF_DOCUMENT p_document, VYPDF_ANNOTDICT p_popup,
                                                         VYPDF_ANNOTDICT p_parent, int p_page)
{
    // No parent object is given: the windows belong to m_popups and have to be freed through
    // deletePopup.
    auto *popup = new VyPDFCommentPopup(p_document, p_popup, p_parent, p_page);
    connect(popup, &VyPDFCommentPopup::sRequestFocus, this, &VyPDFCommentPopupManager::onPopupFocusRequested);
    connect(popup, &VyPDFCommentPopup::sRequiredCursorChanged, this,
            &VyPDFCommentPopupManager::onPopupRequiredCursorChanged);
    connect(popup, &VyPDFCommentPopup::sTextChangedDelayed, this, &VyPDFCommentPopupManager::onPopupTextChangedDelayed);
    return popup;
}

VyPDFCommentPopup *VyPDFCommentPopupManager::findPopup(VYPDF_ANNOTDICT p_popup, int p_page)
{
    for (VyPDFCommentPopup *w : popupsOfPage(p_page))
        if (w->popupAnnotation() == p_popup)
            return w;
    return nullptr;
}

// Offers an event to the windows until one accepts it. The focused one comes first, then each page
// from last to first, the reverse of the painting order. With A, B, C on a page and B focused,
// events go to B, C, A while painting goes A, C, B. The callers have checked the pointers.
template<typename Call>
void VyPDFCommentPopupManager::dispatch(VyPDFDocumentSingleView *p_view, QMouseEvent *p_event, Call p_call)
{
    const QList<int> pages = p_view->visiblePages();
    if (m_focused && pages.contains(m_focused->page()) && !p_event->isAccepted())
        p_call(m_focused);
    for (int page : pages) {
        const QList<VyPDFCommentPopup *> list = popupsOfPage(page);
        for (int i = list.size() - 1; i >= 0 && !p_event->isAccepted(); --i)
            if (list[i] != m_focused)
                p_call(list[i]);
    }
}

void VyPDFCommentPopupManager::viewMouseMoveEvent(VyPDFDocumentSingleView *p_view, QMouseEvent *p_event)
{
    if (!p_view || !p_event)
        return;
    dispatch(p_view, p_event, [&](VyPDFCommentPopup *w) { w->mouseMoveEvent(p_view, p_event); });
}

void VyPDFCommentPopupManager::viewMousePressEvent(VyPDFDocumentSingleView *p_view, QMouseEvent *p_event)
{
    if (!p_view || !p_event)
        return;
    dispatch(p_view, p_event, [&](VyPDFCommentPopup *w) { w->mousePressEvent(p_view, p_event); });
    // A left press that no window took falls outside them all, so the focus ends and pending text
    // is stored. The event stays unaccepted for the view to use.
    if (!p_event->isAccepted() && p_event->button() == Qt::LeftButton && m_focused) {
        clearFocusPopup();
        p_view->requestRepaint(false, false, nullptr);
    }
}

void VyPDFCommentPopupManager::viewMouseReleaseEvent(VyPDFDocumentSingleView *p_view, QMouseEvent *p_event)
{
    if (!p_view || !p_event)
        return;
    dispatch(p_view, p_event, [&](VyPDFCommentPopup *w) { w->mouseReleaseEvent(p_view, p_event); });
}

void VyPDFCommentPopupManager::viewEnterEvent(VyPDFDocumentSingleView *p_view, QEvent *)
{
    updateCursor(p_view);
}

void VyPDFCommentPopupManager::onPopupRequiredCursorChanged(const VyCursorSpec &)
{
    updateCursor(m_currentSingleView);
}

void VyPDFCommentPopupManager::updateCursor(VyPDFDocumentSingleView *p_view)
{
    // The view is null when a cursor changes before a current view has been set or after it was
    // released.
    if (!p_view)
        return;
    const QList<int> pages = p_view->visiblePages();
    // The focused window decides first, as in dispatch; an empty cursor there lets the others have
    // their say.
    if (m_focused && pages.contains(m_focused->page()) && !m_focused->requiredCursor().isEmpty()) {
        p_view->setCursorLayer(4, m_focused->requiredCursor());
        return;
    }
    VyCursorSpec spec;
    for (int page : pages) {
        const QList<VyPDFCommentPopup *> &list = popupsOfPage(page);
        for (int i = list.size() - 1; i >= 0; --i)
            if (!list[i]->requiredCursor().isEmpty()) {
                spec = list[i]->requiredCursor();
                break;
            }
    }
    p_view->setCursorLayer(4, spec);
}

// Paints the focused window last so that it lies on top, and notes in m_focusedShown whether its
// page is visible. placeEditor comes at the end because it needs that flag and the content
// rectangle just computed.
void VyPDFCommentPopupManager::paint(VyPDFDocumentSingleView *p_view, QPainter *p_painter)
{
    if (!p_view || !p_painter)
        return;
    m_focusedShown = false;
    const bool current = p_view == m_currentSingleView;
    // One hold of the engine lock for all windows.
    VyPDFEngineLocker lock;
    const QList<int> pages = p_view->visiblePages();
    for (int page : pages)
        for (VyPDFCommentPopup *w : popupsOfPage(page))
            if (w != m_focused)
                w->paint(p_view, p_painter, current);
    if (m_focused && pages.contains(m_focused->page())) {
        m_focusedShown = true;
        m_focused->paint(p_view, p_painter, current);
    }
    placeEditor();
}

void VyPDFCommentPopupManager::placeEditor()
{
    if (!m_editor)
        return;
    // Taken before the parent changes, since setParent hides a widget.
    const bool wasVisible = m_editor->isVisible();
    // Moves the editor to the current view, or out of any view when there is none.
    if (m_editor->parentWidget() != m_currentSingleView) {
        m_editor->hide();
        m_editor->setParent(m_currentSingleView);
    }
    // A focused window that has been closed or scrolled out of the visible pages keeps its focus,
    // but the editor is hidden until it shows again.
    if (m_currentSingleView && m_focused && m_focusedShown && m_focused->isOpen()) {
        // A document that does not permit changing comments shows their
        // text read-only.
        const VyPDFDocument *document = m_documentView ? m_documentView->pdfDocument() : nullptr;
        m_editor->setReadOnly(document && !document->isPermitted(VyPDFDocument::PermitComments));
        m_editor->setGeometry(m_focused->contentRect().toAlignedRect());
        if (m_editor->isHidden()) {
            m_editor->show();
            // Keyboard focus is handed over once per request, when the editor appears, so ordinary
            // repaints do not take it from another widget.
            if (m_giveFocus) {
                m_editor->setFocus();
                m_giveFocus = false;
            }
        }
    } else if (m_editor->isVisible()) {
        m_editor->hide();
    }
    // This runs at every paint, so the commands are touched only when the visibility really
    // changed.
    if (wasVisible != m_editor->isVisible()) {
        updatePopupTextCommands();
        syncPopupTextCommands();
    }
}

// Moves the focus, or removes it when given null. Both flags and m_focused are set before
// focusedPopupChanged runs, and mousePressEvent of the window relies on the flag being set when
// its signal returns.
void VyPDFCommentPopupManager::onPopupFocusRequested(VyPDFCommentPopup *p_popup)
{
    if (p_popup == m_focused)
        return;
    VyPDFCommentPopup *old = m_focused;
    if (old)
        old->setFocused(false);
    m_focused = p_popup;
    if (p_popup)
        p_popup->setFocused(true);
    focusedPopupChanged(old, p_popup);
}

void VyPDFCommentPopupManager::clearFocusPopup()
{
    onPopupFocusRequested(nullptr);
}

// Stores waiting text at once instead of after the delay. The timer is stopped first so that the
// same text is not committed a second time.
void VyPDFCommentPopupManager::commitPendingText()
{
    if (m_focused && m_focused->hasPendingTextChange()) {
        m_focused->stopTextChangedDelay();
        commitPopupText(m_focused);
    }
}

void VyPDFCommentPopupManager::focusedPopupChanged(VyPDFCommentPopup *p_old, VyPDFCommentPopup *p_new)
{
    // Must come before loadText: the editor still holds the old window's text, and commitPopupText
    // reads from the editor, not from the window.
    if (p_old && p_old->hasPendingTextChange()) {
        p_old->stopTextChangedDelay();
        commitPopupText(p_old);
    }
    if (p_new && m_editor) {
        // Loading fires textChanged. Without the flag, merely focusing a window would start its
        // timer and write the text back unchanged with a new modification date.
        m_loading = true;
        p_new->loadText(m_editor->document());
        m_giveFocus = true;
        m_loading = false;
        placeEditor();
    } else {
        // With no focused window this hides the editor. The early return below skips the selection
        // report, as there is nothing to select.
        placeEditor();
        if (!p_new) {
            if (m_currentSingleView) {
                if (p_old)
                    p_old->updateHighlight(m_currentSingleView);
                m_currentSingleView->requestRepaint(false, false, nullptr);
            }
            return;
        }
    }
    // Focusing a window also selects the comment it belongs to; a window without a parent
    // annotation reports nothing.
    if (m_documentView && p_new && p_new->parentAnnotation()) {
        VyReport report(VyReportSource(VyReportSource::CommentPopups, -1), VyReport::Select, VyReport::Annotations,
                        {new VyFPDFVyAnnotationReportEntity(p_new->parentAnnotation(), p_new->page())});
        m_documentView->handleReport(&report);
    }
    if (m_currentSingleView) {
        if (p_old)
            p_old->updateHighlight(m_currentSingleView);
        if (p_new)
            p_new->updateHighlight(m_currentSingleView);
        m_currentSingleView->requestRepaint(false, false, nullptr);
    }
}

// Restarts the delay at each edit, so a burst of typing ends in one commit.
void VyPDFCommentPopupManager::onPopupTextEditTextChanged()
{
    if (m_loading)
        return;
    if (m_focused)
        m_focused->restartTextChangedDelay();
}

void VyPDFCommentPopupManager::onPopupTextChangedDelayed(VyPDFCommentPopup *p_popup)
{
    commitPopupText(p_popup);
}

// Takes the text from the shared editor, so p_popup has to be the window whose text is loaded
// there. A read-only editor stores nothing, which keeps a document without the comment permission
// unchanged.
void VyPDFCommentPopupManager::commitPopupText(VyPDFCommentPopup *p_popup)
{
    if (!p_popup || !m_editor || m_editor->isReadOnly())
        return;
    p_popup->setText(m_editor->toPlainText(), VyPDFCommentRichText::toXhtml(m_editor->document()));
    if (m_documentView) {
        // Both annotations are named, because setText writes to one or the other and observers may
        // hold either.
        QList<VyReportEntity *> entities;
        if (p_popup->parentAnnotation())
            entities << new VyFPDFVyAnnotationReportEntity(p_popup->parentAnnotation(), p_popup->page());
        if (p_popup->popupAnnotation())
            entities << new VyFPDFVyAnnotationReportEntity(p_popup->popupAnnotation(), p_popup->page());
        if (!entities.isEmpty()) {
            VyReport report(VyReportSource(VyReportSource::CommentPopups, -1), VyReport::Changed, VyReport::Annotations,
                            entities, new VyAnnotationReportExtraInfos(7));
            m_documentView->handleReport(&report);
        }
    }
    if (m_currentSingleView)
        m_currentSingleView->requestRepaint(false, false, nullptr);
}

void VyPDFCommentPopupManager::receiveReport(VyReport *p_report)
{
    if (!p_report || !p_report->testFlag(VyReport::Annotations) || !engineDocument())
        return;
    FPDF_DOCUMENT engine = engineDocument();
    // Compares page and annotation, and accepts the parent too: a change to the comment refreshes
    // its window, and removing the comment removes the window.
    const auto matches = [p_report](VyPDFCommentPopup *w) {
        for (VyReportEntity *e : p_report->entities())
            if (auto *a = dynamic_cast<VyFPDFVyAnnotationReportEntity *>(e))
                if (a->pageIndex() == w->page()
                    && (a->annotation() == w->popupAnnotation() || a->annotation() == w->parentAnnotation()))
                    return true;
        return false;
    };
    switch (p_report->type()) {
    case VyReport::Added:
        for (VyReportEntity *e : p_report->entities()) {
            auto *a = dynamic_cast<VyFPDFVyAnnotationReportEntity *>(e);
            // Pages not loaded yet are skipped; popupsOfPage will find the new annotation when it
            // first reads them.
            if (!a || !m_loadedPages.contains(a->pageIndex()))
                continue;
            bool isPopup = false;
            {
                VyPDFEngineLocker lock;
                isPopup = VyPDFAnnotDict_GetSubtype(a->annotation()) == FPDF_ANNOT_POPUP;
            }
            // findPopup keeps an annotation that is reported twice from getting two windows.
            if (!isPopup || findPopup(a->annotation(), a->pageIndex()))
                continue;
            if (VYPDF_ANNOTDICT parent = VyPDFAnnotationHelper::parentOfPopup(engine, a->pageIndex(), a->annotation()))
                m_popups[a->pageIndex()].append(createPopup(engine, a->annotation(), parent, a->pageIndex()));
        }
        break;
    case VyReport::Changed:
        for (auto it = m_popups.begin(); it != m_popups.end(); ++it)
            for (VyPDFCommentPopup *w : qAsConst(it.value()))
                if (matches(w))
                    w->markDirty();
        if (m_currentSingleView)
            m_currentSingleView->requestRepaint(false, false, nullptr);
        break;
    case VyReport::Select:
        if (m_currentSingleView) {
            for (auto it = m_popups.begin(); it != m_popups.end(); ++it)
                for (VyPDFCommentPopup *w : qAsConst(it.value()))
                    w->updateHighlight(m_currentSingleView);
            m_currentSingleView->requestRepaint(false, false, nullptr);
        }
        break;
    case VyReport::Removed: {
        // Collected first, because deleting while walking through m_popups would change the lists
        // being iterated.
        QList<VyPDFCommentPopup *> doomed;
        for (auto it = m_popups.begin(); it != m_popups.end(); ++it)
            for (VyPDFCommentPopup *w : qAsConst(it.value()))
                if (matches(w))
                    doomed << w;
        for (VyPDFCommentPopup *w : qAsConst(doomed)) {
            // Taken out of the list before the focus is cleared, so reports sent meanwhile no
            // longer reach it; the focus is cleared before the delete, or m_focused would point to
            // freed memory.
            m_popups[w->page()].removeAll(w);
            if (w == m_focused)
                clearFocusPopup();
            deletePopup(w);
        }
        if (m_currentSingleView)
            m_currentSingleView->requestRepaint(false, false, nullptr);
        break;
    }
    default:
        break;
    }
}

// Expects the window to be unfocused. The caller also has to drop the pointer from m_popups.
void VyPDFCommentPopupManager::deletePopup(VyPDFCommentPopup *p_popup)
{
    disconnect(p_popup, nullptr, this, nullptr);
    delete p_popup;
}

// A null view is ignored here; giving up the current view goes through releaseSingleView.
void VyPDFCommentPopupManager::setCurrentSingleView(VyPDFDocumentSingleView *p_view)
{
    if (!p_view || p_view == m_currentSingleView)
        return;
    m_currentSingleView = p_view;
    placeEditor();
}

// Has to run before the view is destroyed, because Qt deletes child widgets with their parent and
// the editor would go with it.
void VyPDFCommentPopupManager::releaseSingleView(VyPDFDocumentSingleView *p_view)
{
    if (p_view != m_currentSingleView)
        return;
    m_currentSingleView = nullptr;
    placeEditor();
}

// Scrolls an open window into sight without focusing it. A closed or unknown one is left alone.
void VyPDFCommentPopupManager::showPopup(VyPDFDocumentSingleView *p_view, VYPDF_ANNOTDICT p_popup, int p_page)
{
    if (!p_popup || !p_view)
        return;
    VyPDFCommentPopup *w = findPopup(p_popup, p_page);
    if (!w || !w->isOpen())
        return;
    if (!p_view->isContinuousViewMode() && p_view->actualPageNr() != p_page)
        p_view->gotoPage(2, p_page, false, true, true);
    // Needed after the page change: frameRect still describes the place of the last painting,
    // perhaps in another view.
    w->updateGeometry(p_view);
    const QPointF a = p_view->mapPoint(w->frameRect().topLeft(), WidgetPx, LayoutPx);
    const QPointF b = p_view->mapPoint(w->frameRect().bottomRight(), WidgetPx, LayoutPx);
    p_view->ensureRectVisible(QRectF(a, b).normalized());
}

// With p_open a closed window is opened first; without it a closed window gets no focus.
void VyPDFCommentPopupManager::focusPopup(VYPDF_ANNOTDICT p_popup, int p_page, bool p_open)
{
    if (!p_popup)
        return;
    VyPDFCommentPopup *w = findPopup(p_popup, p_page);
    if (!w)
        return;
    if (p_open && !w->isOpen())
        w->setOpen(true);
    if (w->isOpen() && w != m_focused)
        onPopupFocusRequested(w);
}

void VyPDFCommentPopupManager::selectPopupText(int p_start, int p_end)
{
    if (!m_editor)
        return;
    QTextCursor cursor = m_editor->textCursor();
    // The first call sets the anchor and the second moves only the caret. 3 and 7 select the four
    // characters from position 3 up to, but not including, 7.
    cursor.setPosition(p_start);
    cursor.setPosition(p_end, QTextCursor::KeepAnchor);
    m_editor->setTextCursor(cursor);
}

void VyPDFCommentPopupManager::removePopupsOfPage(int p_page)
{
    // Clears the focus whichever page it is on, and does so while the windows still exist, so
    // waiting text can be stored.
    clearFocusPopup();
    if (!m_popups.contains(p_page))
        return;
    for (VyPDFCommentPopup *w : m_popups.value(p_page))
        deletePopup(w);
    m_popups.remove(p_page);
    // Forgetting the page makes the next popupsOfPage read it again from the document.
    m_loadedPages.remove(p_page);
}

void VyPDFCommentPopupManager::deleteAllPopups()
{
    // Must be first: it may commit text, for which both the editor and the focused window have to
    // be alive.
    clearFocusPopup();
    if (m_editor) {
        m_editor->setParent(nullptr);
        delete m_editor.data();
    }
    for (auto it = m_popups.begin(); it != m_popups.end(); ++it)
        for (VyPDFCommentPopup *w : qAsConst(it.value()))
            deletePopup(w);
    m_popups.clear();
    m_loadedPages.clear();
}

// ---- Text-format commands ---------------------------------------------------

void VyPDFCommentPopupManager::updatePopupTextCommands()
{
    if (!m_documentView)
        return;
    // The format commands are usable only while the editor is really on screen for a focused
    // window.
    const bool enabled = m_focused && m_focusedShown && m_editor && m_editor->parentWidget() && m_editor->isVisible();
    using namespace VyCommandId;
    for (int id :
         {int(CommentPopupTextFont), int(CommentPopupTextSize), CommentPopupTextStyle + 0, CommentPopupTextStyle + 1,
          CommentPopupTextStyle + 2, CommentPopupTextStyle + 3, int(CommentPopupTextColor)})
        m_documentView->commandManager()->setCommandEnabled(id, enabled);
}

// Shows the format at the caret in the font, size, style and colour commands.
void VyPDFCommentPopupManager::syncPopupTextCommands()
{
    if (!m_documentView || !m_focused || !m_focusedShown || !m_editor || !m_editor->isVisible()
        || !m_editor->parentWidget())
        return;
    // Setting a command's value may make it act. mergeFormat returns while this flag is set, so
    // showing a format does not also apply it.
    m_syncingCommands = true;
    const QTextCharFormat format = m_editor->currentCharFormat();
    QString family = format.fontFamily();
    // An unset family falls back to the one of the format's font and then to Arial.
    if (family.isEmpty())
        family = format.font().family();
    if (family.isEmpty())
        family = QStringLiteral("Arial");
    // Zero when the format sets no size, and pointSizeF is -1 for a font sized in pixels; 10
    // stands in when neither helps.
    double size = format.fontPointSize();
    if (size <= 0)
        size = format.font().pointSizeF();
    if (size <= 0)
        size = 10;
    VyCommandManager *commands = m_documentView->commandManager();
    commands->setCommandCustomDataValue(VyCommandId::CommentPopupTextFont, QStringLiteral("font"), family);
    commands->setCommandCustomDataValue(VyCommandId::CommentPopupTextSize, QStringLiteral("size"), size);
    // 75 is the bold weight on the 0 to 99 scale of Qt 5. The comparison is exact, so a half-bold
    // weight of 63 does not count as bold.
    commands->setCommandChecked(VyCommandId::CommentPopupTextStyle, format.fontWeight() == 75);
    commands->setCommandChecked(VyCommandId::CommentPopupTextStyle + 1, format.fontItalic());
    commands->setCommandChecked(VyCommandId::CommentPopupTextStyle + 2, format.fontUnderline());
    commands->setCommandChecked(VyCommandId::CommentPopupTextStyle + 3, format.fontStrikeOut());
    QVariantHash color;
    color.insert(QStringLiteral("color_possible_types"), 4);
    color.insert(QStringLiteral("color_type"), 4);
    color.insert(QStringLiteral("color"), format.foreground().color());
    commands->setCommandCustomData(VyCommandId::CommentPopupTextColor, color);
    m_syncingCommands = false;
}

// Moving the caret can reach text in another format, so the commands follow it.
void VyPDFCommentPopupManager::onPopupTextEditCursorPositionChanged()
{
    if (!m_applyingFormat)
        syncPopupTextCommands();
}

void VyPDFCommentPopupManager::onPopupTextEditCurrentCharFormatChanged(const QTextCharFormat &)
{
    if (!m_applyingFormat)
        syncPopupTextCommands();
}

// Changes only the properties set in p_format, for the selected text or, without a selection, for
// what is typed next. A change to the text still fires textChanged and is stored after the usual
// delay.
void VyPDFCommentPopupManager::mergeFormat(const QTextCharFormat &p_format)
{
    if (m_syncingCommands || !m_focused || !m_focusedShown || !m_editor || !m_editor->parentWidget()
        || !m_editor->isVisible())
        return;
    // Merging emits currentCharFormatChanged; the flag keeps that from writing back into the
    // commands while one of them is being carried out.
    m_applyingFormat = true;
    m_editor->mergeCurrentCharFormat(p_format);
    m_applyingFormat = false;
}

void VyPDFCommentPopupManager::setPopupTextFont(const QString &p_family)
{
    QTextCharFormat f;
    f.setFontFamily(p_family);
    // The family list is set as well, because a merge keeps what it does not mention and an older
    // list on the text could outrank the single family.
    f.setFontFamilies({p_family});
    mergeFormat(f);
}

void VyPDFCommentPopupManager::setPopupTextSize(double p_points)
{
    // Written as a negation so that NaN is refused along with zero and negative sizes.
    if (!(p_points > 0))
        return;
    QTextCharFormat f;
    f.setFontPointSize(p_points);
    mergeFormat(f);
}

// The style numbers match the offsets from CommentPopupTextStyle used in syncPopupTextCommands;
// any other number changes nothing.
void VyPDFCommentPopupManager::setPopupTextStyle(int p_style, bool p_on)
{
    QTextCharFormat f;
    switch (p_style) {
    case 0:
        // Switching off writes the normal weight 50 explicitly, as a merge with an unset weight
        // would leave the text bold.
        f.setFontWeight(p_on ? 75 : 50);
        break;
    case 1:
        f.setFontItalic(p_on);
        break;
    case 2:
        f.setFontUnderline(p_on);
        break;
    case 3:
        f.setFontStrikeOut(p_on);
        break;
    default:
        return;
    }
    mergeFormat(f);
}

void VyPDFCommentPopupManager::setPopupTextColor(const QColor &p_color)
{
    QTextCharFormat f;
    f.setForeground(QBrush(p_color));
    mergeFormat(f);
}
