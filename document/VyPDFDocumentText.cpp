// The document's text operations over its pages: selection, highlight,
// redaction, headline tags, pages with text, searches and their states,
// document information, and the font cache.
#include "VyPDFDocument.h"

#include "VyPDFEngineAccess.h"
#include "VyPDFFontCache.h"
#include "VyPDFLibrary.h"
#include "VyPDFPage.h"
#include "VyPDFPageText.h"

#include <fpdf_doc.h>

#include <QClipboard>
#include <QGuiApplication>

void VyPDFDocument::copySelectedText()
{
    if (!isLoaded())
        return;
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(selectedText());
}

// Visits pages in index order and runs p_call on each whose text has a selection. A selection
// lives in a loaded page's text object or, for pages without one, as parked ranges, so both places
// are looked at. With p_keepLoaded false, a page loaded here is released again right after its
// call, so p_call must not keep the pointers it is given.
void VyPDFDocument::forEachPageWithSelectedText(bool p_keepLoaded,
                                                const std::function<void(VyPDFPage *, VyPDFPageText *)> &p_call)
{
    if (!isLoaded())
        return;
    for (int i = 0; i < m_pages.size(); ++i) {
        // A loaded page can still have parked ranges, because selectWholePageText parks them when
        // the page's text is not made yet. Only then is pageText() asked for; other loaded pages
        // are checked through madePageText().
        const bool parked = m_parkedTextSelection.contains(i);
        if (const QSharedPointer<VyPDFPage> p = m_pages.at(i)) {
            VyPDFPageText *text = parked ? p->pageText() : p->madePageText();
            if (text && text->hasSelection())
                p_call(p.data(), text);
            continue;
        }
        if (!parked)
            continue;
        // Loaded for this call only: the selection goes back to the parked
        // ranges when the page is released.
        if (const QSharedPointer<VyPDFPage> p = page(i, true).toStrongRef()) {
            VyPDFPageText *text = p->pageText();
            if (text && text->hasSelection())
                p_call(p.data(), text);
        } else {
            // The page could not be loaded, so it is parked with an empty list of ranges and
            // p_call is not run for it.
            m_parkedTextSelection.park(i, {});
        }
        // The strong reference ended with the if statement above, so it no longer holds the page
        // here.
        if (!p_keepLoaded)
            releasePage(i);
    }
}

// Gathers UTF-16 bytes page by page. The line break is left out only after the document's last
// page, not after the last selected one: in a three-page document with text selected on pages 0
// and 1, a break follows both.
QString VyPDFDocument::selectedText()
{
    QByteArray bytes;
    forEachPageWithSelectedText(false, [&](VyPDFPage *p_page, VyPDFPageText *p_text) {
        p_text->selectedText(bytes);
        if (p_page->index() != m_pages.size() - 1)
            bytes.append("\n\0", 2);
    });
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData()), bytes.size() / 2);
}

void VyPDFDocument::selectAllText()
{
    for (int i = 0; i < pageCount(); ++i)
        selectWholePageText(i);
}

// Loads nothing: a page whose text is made is selected directly, any other is only noted as wholly
// selected. This keeps selectAllText cheap on long documents.
void VyPDFDocument::selectWholePageText(int p_index)
{
    if (p_index < 0 || p_index >= pageCount())
        return;
    VyPDFPageText *text = m_pages.at(p_index) ? m_pages.at(p_index)->madePageText() : nullptr;
    if (text)
        text->selectAll();
    else
        m_parkedTextSelection.parkWholePage(p_index);
}

// parkWholePage is given no character count, so the count has to come in here, when the page's
// text is known.
QList<VyPDFCharRange> VyPDFDocument::takeParkedTextSelection(int p_index, int p_charCount)
{
    return m_parkedTextSelection.take(p_index, p_charCount);
}

void VyPDFDocument::clearTextHighlights()
{
    for (const auto &p : qAsConst(m_pages)) {
        if (VyPDFPageText *text = p ? p->madePageText() : nullptr)
            text->clearHighlight();
    }
}

// The old highlight is cleared before the page index is checked, so an index such as -1 just
// removes it. The target page is loaded if needed and not released here, since the new highlight
// is held by its text.
void VyPDFDocument::highlightTextRange(int p_page, int p_first, int p_last)
{
    if (!isLoaded())
        return;
    clearTextHighlights();
    if (p_page < 0 || p_page >= pageCount())
        return;
    if (const auto p = page(p_page, true).toStrongRef()) {
        if (VyPDFPageText *text = p->pageText())
            text->setHighlight(p_first, p_last);
    }
}

// The preferred page wins if it has a highlight; otherwise the highlighted page with the lowest
// index is used. Only texts already made are asked, and an empty rectangle means that none has a
// highlight.
QRectF VyPDFDocument::highlightBoundingRect(const int *p_preferredPage)
{
    if (!isLoaded())
        return QRectF();
    auto highlighted = [](const QSharedPointer<VyPDFPage> &p) -> VyPDFPageText * {
        VyPDFPageText *text = p ? p->madePageText() : nullptr;
        return text && text->hasHighlight() ? text : nullptr;
    };
    if (p_preferredPage && *p_preferredPage >= 0 && *p_preferredPage < m_pages.size()) {
        if (VyPDFPageText *text = highlighted(m_pages.at(*p_preferredPage)))
            return text->highlightBoundingRect();
    }
    for (const auto &p : qAsConst(m_pages)) {
        if (VyPDFPageText *text = highlighted(p))
            return text->highlightBoundingRect();
    }
    return QRectF();
}

// Works in two passes: the first asks each page whether it can do its part, the second makes the
// change and keeps the pages loaded. True is also returned when no document is loaded or nothing
// is selected.
bool VyPDFDocument::blackenSelectedText(QString *p_reason)
{
    if (!isLoaded())
        return true;
    // Held over both passes, so no other holder of the lock can act between the check and the
    // change.
    VyPDFEngineLocker locker;
    // Nothing changes unless every page can take its part.
    bool refused = false;
    forEachPageWithSelectedText(false, [&](VyPDFPage *p_page, VyPDFPageText *) {
        // The short circuit stops asking after the first refusal, so p_reason is not handed to a
        // later page.
        refused = refused || !p_page->canBlackenSelection(p_reason);
    });
    if (refused)
        return false;
    bool ok = true;
    bool anyChanged = false;
    forEachPageWithSelectedText(true, [&](VyPDFPage *p_page, VyPDFPageText *) {
        anyChanged = true;
        if (!p_page->blackenSelectedText(p_reason))
            ok = false;
    });
    // Set even when a page failed in the second pass, because other pages may have been changed by
    // then.
    if (anyChanged)
        setModified(true);
    return ok;
}

void VyPDFDocument::createCommentsFromTextSelection(int p_kind, QList<QPair<VYPDF_ANNOTDICT, int>> &p_annotations,
                                                    const QColor &p_color)
{
    if (p_kind < 1 || p_kind > 5)
        return;
    forEachPageWithSelectedText(true, [&](VyPDFPage *, VyPDFPageText *p_text) {
        p_text->createMarkupAnnotation(p_kind, p_annotations, p_color);
    });
}

void VyPDFDocument::tagSelectedTextAsHeadline(int p_tag, int p_group)
{
    VyPDFEngineLocker locker;
    forEachPageWithSelectedText(true, [&](VyPDFPage *, VyPDFPageText *p_text) {
        p_text->setHeadlineTag(p_tag, p_group, p_text->selectedRanges());
    });
}

QSet<QPair<int, int>> VyPDFDocument::selectedHeadlineTags()
{
    QSet<QPair<int, int>> tags;
    forEachPageWithSelectedText(false, [&](VyPDFPage *, VyPDFPageText *p_text) {
        tags.unite(p_text->tagsInRanges(p_text->selectedRanges()));
    });
    return tags;
}

// A tag can sit on pages without a selection, so every page is loaded. The early return spares
// that work when there is nothing to remove.
void VyPDFDocument::removeHeadlineTags(const QSet<QPair<int, int>> &p_tags)
{
    if (p_tags.isEmpty())
        return;
    for (int i = 0; i < pageCount(); ++i) {
        const auto p = page(i, true).toStrongRef();
        if (VyPDFPageText *text = p ? p->pageText() : nullptr)
            text->removeHeadlineTags(p_tags);
    }
}

int VyPDFDocument::maxHeadlineGroupId()
{
    int best = 0;
    for (int i = 0; i < pageCount(); ++i) {
        const auto p = page(i, true).toStrongRef();
        if (VyPDFPageText *text = p ? p->pageText() : nullptr)
            best = qMax(best, text->maxTagGroup());
    }
    return best;
}

// A negative m_lastHeadlineGroupId means the pages have not been scanned yet. If the highest group
// found is 4, the first call returns 5 and the next 6 without a second scan; with no groups,
// numbering starts at 1.
int VyPDFDocument::nextHeadlineGroupId()
{
    if (m_lastHeadlineGroupId < 0)
        m_lastHeadlineGroupId = maxHeadlineGroupId();
    return ++m_lastHeadlineGroupId;
}

VyTextEditsGenerationReport VyPDFDocument::generateTextEditsFromSelection(bool p_analysisOnly)
{
    VyTextEditsGenerationReport report;
    // The report points into the pages' data: they stay loaded.
    forEachPageWithSelectedText(true, [&](VyPDFPage *p_page, VyPDFPageText *) {
        report.merge(p_page->convertSelectedTextToEdits(p_analysisOnly));
    });
    if (!p_analysisOnly && report.code != 0)
        setModified(true);
    return report;
}

int VyPDFDocument::pageCharCount(int p_index)
{
    if (p_index < 0 || p_index >= pageCount())
        return 0;
    // A page loaded only to count is released again.
    const bool wasLoaded = isPageLoaded(p_index);
    int count = 0;
    if (const auto p = page(p_index, true).toStrongRef())
        count = qMax(0, p->charCount());
    if (!wasLoaded)
        releasePage(p_index);
    return count;
}

// Looks strictly after p_index: in a five-page document, index 1 tests pages 2, 3 and 4. An index
// past the end gives -1 because the loop does not run.
int VyPDFDocument::nextPageWithText(int p_index)
{
    if (p_index < 0)
        return -1;
    for (int i = p_index + 1; i < pageCount(); ++i) {
        if (pageCharCount(i) > 0)
            return i;
    }
    return -1;
}

int VyPDFDocument::previousPageWithText(int p_index)
{
    if (p_index < 0 || p_index >= pageCount())
        return -1;
    for (int i = p_index - 1; i >= 0; --i) {
        if (pageCharCount(i) > 0)
            return i;
    }
    return -1;
}

// The search object lives only for this call, so whatever the next call needs to go on from must
// be carried in p_state.
bool VyPDFDocument::searchText(VyPDFDocumentTextSearchResult &p_state, bool p_wholeWords, bool p_matchCase,
                               bool p_forward, VyProgressReportInterface *p_progress)
{
    if (!isLoaded())
        return false;
    VyPDFDocumentTextSearch search(this);
    return search.find(p_state, p_wholeWords, p_matchCase, p_forward, p_progress);
}

bool VyPDFDocument::searchAnnotations(VyPDFAnnotationTextSearchResult &p_state, bool p_wholeWords, bool p_matchCase,
                                      bool p_forward, VyProgressReportInterface *p_progress)
{
    if (!isLoaded())
        return false;
    VyPDFAnnotationTextSearch search(this);
    return search.find(p_state, p_wholeWords, p_matchCase, p_forward, p_progress);
}

// While the lock flag is set, the new state is silently dropped. resetDocumentTextSearch does not
// look at the flag and clears the state regardless.
void VyPDFDocument::setDocumentSearchState(const VyPDFDocumentTextSearchResult &p_state)
{
    if (!m_documentSearchLocked)
        m_documentSearch = p_state;
}

void VyPDFDocument::setAnnotationSearchState(const VyPDFAnnotationTextSearchResult &p_state)
{
    if (!m_annotationSearchLocked)
        m_annotationSearch = p_state;
}

void VyPDFDocument::resetDocumentTextSearch()
{
    m_documentSearch = VyPDFDocumentTextSearchResult();
}

void VyPDFDocument::resetAnnotationTextSearch()
{
    m_annotationSearch = VyPDFAnnotationTextSearchResult();
}

QString VyPDFDocument::metaText(int p_key) const
{
    const QByteArray key = documentInfoKey(p_key).toLatin1();
    if (!isLoaded() || key.isEmpty())
        return QString();
    VyPDFEngineLocker locker;
    // The first call only asks for the size, in bytes and with the terminator. A value "Abc" needs
    // 8 bytes, which makes four UTF-16 units; the loop below chops the trailing zero and leaves
    // three characters.
    const unsigned long needed = FPDF_GetMetaText(m_document, key.constData(), nullptr, 0);
    if (needed == 0)
        return QString();
    QByteArray buffer(int(needed), '\0');
    FPDF_GetMetaText(m_document, key.constData(), buffer.data(), needed);
    QString value = QString::fromUtf16(reinterpret_cast<const char16_t *>(buffer.constData()), buffer.size() / 2);
    while (value.endsWith(QChar(0)))
        value.chop(1);
    return value;
}

// Created on first use and owned by the document, so callers must not delete the returned pointer.
VyPDFFontCache *VyPDFDocument::fontCache()
{
    if (!m_fontCache)
        m_fontCache = std::make_unique<VyPDFFontCache>(this);
    return m_fontCache.get();
}
