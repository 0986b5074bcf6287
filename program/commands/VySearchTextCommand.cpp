/*
 * Runs a document view's search commands. doExecute() checks arguments and context, then either
 * forwards to the main search commands through the command manager or calls search() for the two
 * directions. search() fetches the field's text and the search options, works on copies of the
 * states kept in the document, and tries the page text before the comments. The first match ends
 * the call and its state is written back, so the next call continues from there. Without a match
 * the states of the enabled searches are replaced by empty ones.
 */
#include "VySearchTextCommand.h"

#include "VyPDFDocumentSingleView.h"
#include "VyPDFDocumentView.h"
#include "VyPDFViewEnv.h"

#include "VyCommandId.h"
#include "VyCommandManager.h"
#include "VyPDFCommentPopupManager.h"
#include "VyPDFDocument.h"
#include "VyPDFDocumentViewInteraction.h"
#include "VyPDFGeneralProgressReporter.h"
#include "VySettings.h"
#include "VyUserPrompts.h"
#include "VyMainWidgetServiceCommands.h"

namespace R = VyCommandResultCode;

namespace {

// Progress of a search through many pages, over the single view.
std::unique_ptr<VyPDFGeneralProgressReporter> searchProgress(QWidget *p_parent, const QString &p_title, int p_pageCount)
{
    return std::make_unique<VyPDFGeneralProgressReporter>(p_parent, p_title, p_pageCount, 500.0,
                                                          Qt::AlignLeft | Qt::AlignTop, false, QString());
}

} // namespace

// The mode is added to the base id, so mode 2 runs as SearchText + 2. The range is not checked
// here; doExecute() answers an unknown mode with Failed.
VySearchTextCommand::VySearchTextCommand(VyCommandContext *p_context, int p_mode)
    : VyCommand(VyCommandId::SearchText + p_mode, p_context), m_mode(p_mode)
{ }

int VySearchTextCommand::doExecute()
{
    // The command takes no arguments, and passing any is refused before the context is looked at.
    if (arguments())
        return R::WrongArguments;
    VyPDFDocumentView *view = contextAs<VyPDFDocumentView>();
    if (!view)
        return R::WrongContext;
    VyCommandManager *manager = view->commandManager();
    switch (m_mode) {
    case 0:
        // Results other than Done are folded into Failed, so the caller never sees the main
        // command's own codes.
        return manager->executeCommand(VyCommandId::MainSearchText, nullptr, nullptr) == R::Done ? R::Done : R::Failed;
    case 1:
    case 2:
        return search(m_mode == 1);
    case 3: {
        // This must succeed first: on failure the document keeps its search states and highlights.
        if (manager->executeCommand(VyCommandId::MainSearchText + 2, nullptr, nullptr) != R::Done)
            return R::Failed;
        VyPDFDocument *document = view->pdfDocument();
        if (!document)
            return R::Failed;
        document->resetDocumentTextSearch();
        document->clearTextHighlights();
        document->resetAnnotationTextSearch();
        // Clearing the highlights changes only the document, so the view has to be repainted if
        // there is one.
        if (VyPDFDocumentSingleView *single = view->currentSingleView())
            single->requestRepaint(false, false, nullptr);
        return R::Done;
    }
    default:
        return R::Failed;
    }
}

// Returns Done also when nothing was found. Failed means that the search could not run: no field
// text, no document or page, or no place to search selected.
int VySearchTextCommand::search(bool p_forward)
{
    // Not tested for null again, as doExecute() has already refused a wrong context.
    VyPDFDocumentView *view = contextAs<VyPDFDocumentView>();
    VyMainSearchTextCommand::Results field;
    // The command fills field through the third argument, so field must not be read unless the
    // result is Done.
    if (view->commandManager()->executeCommand(VyCommandId::MainSearchText + 1, nullptr, &field) != R::Done)
        return R::Failed;
    QWidget *window = view->window();
    if (field.searchText.isEmpty()) {
        VyUserPrompts::message(window, tr("Warning"), tr("Enter text to search first."), VyMessageBox::Ok,
                               VyMessageBox::Warning);
        return R::Failed;
    }
    VyPDFDocument *document = view->pdfDocument();
    VyPDFDocumentSingleView *single = view->currentSingleView();
    // The current page is the starting point of a new search, so a negative page number ends the
    // call here.
    if (!document || !single || single->actualPageNr() < 0)
        return R::Failed;
    const bool matchCase = vySettingBool(QStringLiteral("search/match_case"));
    const bool wholeWords = vySettingBool(QStringLiteral("search/match_whole_words"));
    const bool inPageText = vySettingBool(QStringLiteral("search/search_doc_text"));
    const bool inComments = vySettingBool(QStringLiteral("search/search_annot_text"));
    if (!inPageText && !inComments) {
        VyUserPrompts::message(window, tr("Warning"),
                               tr("No results possible. In the search options, select where to perform the "
                                  "search first."),
                               VyMessageBox::Ok, VyMessageBox::Warning);
        return R::Failed;
    }
    const int currentPage = single->actualPageNr();

    // The states continue a search for the same text, else start on the
    // current page.
    VyPDFDocumentTextSearchResult textState;
    if (inPageText) {
        // A copy, so the document's own state is replaced only by the setter calls below. With a
        // stored state for "abc", searching "abc" goes on from it, while "abcd" starts on the
        // current page.
        textState = *document->documentSearchState();
        if (!textState.isValid() || textState.text != field.searchText)
            textState = VyPDFDocumentTextSearchResult(field.searchText, currentPage, 0);
    } else {
        // A search that is switched off loses its old state, so switching it on later does not
        // resume at an outdated place.
        document->resetDocumentTextSearch();
        document->clearTextHighlights();
    }
    VyPDFAnnotationTextSearchResult commentState;
    if (inComments) {
        commentState = *document->annotationSearchState();
        if (!commentState.isValid() || commentState.text != field.searchText)
            commentState = VyPDFAnnotationTextSearch(document).stateForPage(field.searchText, currentPage);
    } else {
        document->resetAnnotationTextSearch();
    }

    if (inPageText) {
        bool found = false;
        {
            // The inner scope destroys the progress reporter before the view moves or a message
            // box opens.
            const auto progress = searchProgress(single, tr("Searching text on page"), document->pageCount());
            found = document->searchText(textState, wholeWords, matchCase, p_forward, progress.get());
        }
        // A finished state counts as no match even if found is true, and control falls through to
        // the comments.
        if (found && !textState.isFinished() && textState.isValid() && textState.hasMatch()) {
            document->highlightTextRange(textState.matchPage, textState.matchStart, textState.matchEnd);
            // Lock and unlock must stay paired, so there must be no return between them.
            document->lockDocumentSearchState();
            const int page = textState.matchPage;
            // Normalized before the test, because QRectF::isValid() is false for a negative width
            // or height.
            const QRectF rect = document->highlightBoundingRect(&page).normalized();
            if (rect.isValid()) {
                int onPage = page;
                // The two corners are mapped one by one. The change of coordinate system can swap
                // top and bottom, hence the second normalized().
                const QPointF a = single->mapPoint(rect.topLeft(), PdfUserSpace, LayoutPx, &onPage, false);
                const QPointF b = single->mapPoint(rect.bottomRight(), PdfUserSpace, LayoutPx, &onPage, false);
                const QRectF layoutRect = QRectF(a, b).normalized();
                if (layoutRect.isValid()) {
                    // Outside continuous mode another page has to be opened before its rectangle
                    // can be scrolled to.
                    if (!single->isContinuousViewMode() && page != single->actualPageNr())
                        single->gotoPage(2, page, false, true, true);
                    single->ensureRectVisible(layoutRect);
                }
            }
            document->unlockDocumentSearchState();
            single->requestRepaint(false, false, nullptr);
            document->setDocumentSearchState(textState);
            return R::Done;
        }
    }
    if (inComments) {
        bool found = false;
        {
            const auto progress = searchProgress(single, tr("Searching comments on page"), document->pageCount());
            found = document->searchAnnotations(commentState, wholeWords, matchCase, p_forward, progress.get());
        }
        if (found && !commentState.isFinished() && commentState.isValid() && commentState.hasMatch()) {
            // The comment's pop-up, opened and in view, with the match
            // selected in its text.
            document->lockAnnotationSearchState();
            if (VyPDFCommentPopupManager *popups = vyCommentPopupManager(view)) {
                const VyPDFComment &match = commentState.match;
                // A comment without a pop-up of its own is addressed by its annotation instead.
                VYPDF_ANNOTDICT popup = match.popup ? match.popup : match.annotation;
                popups->focusPopup(popup, commentState.matchPage, true);
                popups->showPopup(single, popup, commentState.matchPage);
                popups->selectPopupText(commentState.matchStart, commentState.matchEnd);
            }
            document->unlockAnnotationSearchState();
            single->requestRepaint(false, false, nullptr);
            // Only the comment state is stored on this path; this function does not write the text
            // state back here.
            document->setAnnotationSearchState(commentState);
            return R::Done;
        }
    }

    // Nothing more: tell the user when every enabled search went through the
    // whole document, and start over next time.
    const bool allFinished = (!inPageText || textState.isFinished()) && (!inComments || commentState.isFinished());
    // A search that is switched off counts as finished. If an enabled one stopped early, no
    // message appears, but the states are still reset below.
    if (allFinished) {
        // The counts of both searches decide the wording: 3 text matches and 0 in comments give
        // "No more matches".
        const int matches = (inPageText ? textState.matchCount : 0) + (inComments ? commentState.matchCount : 0);
        VyUserPrompts::message(window, tr("Information"),
                               matches > 0 ? tr("The document was searched completely. No more matches were found.")
                                           : tr("The document was searched completely. No matches were found."),
                               VyMessageBox::Ok, VyMessageBox::Information);
    }
    if (inPageText) {
        document->clearTextHighlights();
        document->setDocumentSearchState(VyPDFDocumentTextSearchResult());
        single->requestRepaint(false, false, nullptr);
    }
    if (inComments) {
        document->setAnnotationSearchState(VyPDFAnnotationTextSearchResult());
        single->requestRepaint(false, false, nullptr);
    }
    return R::Done;
}
