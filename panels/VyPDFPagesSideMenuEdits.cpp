// The page edits of the pages panel: a click on an edit button, an edit
// action or the delete key becomes an edit request (kind, page) carried out
// on the document here. Afterwards everything that depends on page indices
// follows: the document-wide texts are written again where page numbers or
// geometry changed, the comment pop-ups of the pages go, the view's hub
// gets a report {2, 6} of type 5 with flag 16, the thumbnails and the
// single views are laid out again.
//
// No dialog runs while the engine is locked: the insert dialog (and its
// file and password questions) runs first under the render blocker, then
// the edit takes the lock and checks the page count and index again.

#include "VyPDFNewDocumentPagesDialog.h"
#include "VyPDFPagesSideMenu.h"
#include "VyPDFPagesView.h"

#include "VyPDFCommentPopupManager.h"
#include "VyPDFDocumentViewInteraction.h"
#include "VyPDFInteractionManager.h"

#include "VyPDFDocumentViewFormField.h"

#include "VyPDFDocument.h"
#include "VyPDFPermissionCheck.h"
#include "VyPDFDocumentFormField.h"
#include "VyPDFLibrary.h"
#include "VyPDFPage.h"
#include "VyReport.h"

#include <QCursor>

#include <algorithm>
#include <memory>

namespace {

// The default page size: A4 in points.
const QSizeF A4(595.275590551181, 841.8897637795275);

// Document-wide text kinds.
constexpr int Header = -1, Footer = -2, PageNumbering = -3, Watermark = -4;

bool hasForm(VyPDFDocument *p_document)
{
    VyPDFDocumentFormField *form = p_document->documentFormField();
    return form && (form->hasAcroForm() || form->isXFA());
}

} // namespace

void VyPDFPagesSideMenu::runPageEditAction(int p_kind)
{
    VyPDFPagesScene *scene = m_pagesView->pagesScene();
    int page = scene ? scene->mainPage() : -1;
    if (p_kind == VyPDFPageEditAction::Insert) {
        // A new page goes after the main page, or at the end.
        page = page >= 0 ? page + 1 : scene ? scene->pageCount() : 0;
    } else if (page < 0) {
        return;
    }
    onPageEditActionButtonClicked(p_kind, page);
}

void VyPDFPagesSideMenu::reapplyTexts(const QSet<int> &p_kinds, int p_first, int p_last)
{
    if (p_last < p_first || p_last < 0)
        return;
    pdfDocumentView()->applyDocumentWideTextToAllPages(false, true, p_kinds, true, p_first, p_last, false, {}, -1);
}

void VyPDFPagesSideMenu::reapplyTexts(const QSet<int> &p_kinds, const QVector<int> &p_pages)
{
    if (!p_pages.isEmpty())
        pdfDocumentView()->applyDocumentWideTextToAllPages(false, true, p_kinds, false, -1, -1, true, p_pages, -1);
}

void VyPDFPagesSideMenu::onPageEditActionButtonClicked(int p_kind, int p_pageIndex)
{
    VyPDFDocumentView *view = pdfDocumentView();
    VyPDFDocument *doc = view ? view->pdfDocument() : nullptr;
    VyPDFPagesScene *scene = m_pagesView->pagesScene();
    if (!m_editMode || !doc || !scene || p_kind < VyPDFPageEditAction::Delete || p_kind > VyPDFPageEditAction::Insert)
        return;
    if (!vyCheckPermission(this, doc, VyPDFDocument::PermitPageAssembly))
        return;

    // The insert dialog runs before anything is locked or changed.
    VyPDFNewDocumentPagesDialog::Result insert;
    if (p_kind == VyPDFPageEditAction::Insert) {
        QSizeF size = A4;
        if (scene->mainPage() >= 0) {
            double w = 0, h = 0;
            const VyPDFEngineLocker locker;
            if (doc->pageSize(scene->mainPage(), w, h))
                size = QSizeF(w, h);
        }
        insert = VyPDFNewDocumentPagesDialog::exec(window(), VyPDFNewDocumentPagesDialog::InsertPages, size, 1,
                                                   QString());
        if (insert.cancelled)
            return;
    }

    const VyPDFEngineLocker locker;
    const int count = doc->pageCount();
    if (p_pageIndex < 0 || p_pageIndex > count || (p_kind != VyPDFPageEditAction::Insert && p_pageIndex == count))
        return;
    doc->closeAllPageTexts();
    auto *interaction = dynamic_cast<VyPDFDocumentViewInteraction *>(view->interaction());
    if (interaction) {
        interaction->commentPopupManager()->clearFocusPopup();
        interaction->interactionManager()->clearSelection();
    }
    const bool hadForm = hasForm(doc);
    bool formsCame = false;

    // The selected pages and the page of the request, ascending.
    QList<int> pages = scene->selectedPages();
    if (!pages.contains(p_pageIndex))
        pages.append(p_pageIndex);
    std::sort(pages.begin(), pages.end());
    pages.erase(std::remove_if(pages.begin(), pages.end(), [count](int p) { return p < 0 || p >= count; }),
                pages.end());

    QSet<int> changed;
    int select = -1;
    bool done = false;
    switch (p_kind) {
    case VyPDFPageEditAction::Insert:
        done = insertPages(p_pageIndex, insert, changed, select, formsCame);
        break;
    case VyPDFPageEditAction::Delete:
        done = deletePages(pages, changed, select);
        break;
    case VyPDFPageEditAction::MoveLower:
    case VyPDFPageEditAction::MoveHigher:
        done = movePage(p_pageIndex, p_kind == VyPDFPageEditAction::MoveHigher, changed, select);
        break;
    default:
        done = rotatePages(pages, p_kind == VyPDFPageEditAction::RotateRight, changed);
        break;
    }
    if (!done)
        return;

    if (interaction)
        for (int page : qAsConst(changed))
            interaction->commentPopupManager()->removePopupsOfPage(page);
    {
        VyReport report(VyReportSource(VyReportSource::SidePanel, sideMenuId()));
        report.addFlags(16);
        report.setType(VyReport::PagesChanged);
        view->handleReport(&report);
    }
    if (!hadForm && formsCame)
        view->recreateFormFillEnvironment();
    m_pagesView->relayout(&changed);
    if (select >= 0) {
        scene->selectPage(select, false);
        m_pagesView->ensureMainSelectedVisible();
    }
    if (p_kind == VyPDFPageEditAction::MoveLower || p_kind == VyPDFPageEditAction::MoveHigher) {
        // The pointer follows the button, so that further clicks move the
        // same page on.
        VyPDFPageEditActionButtonGraphicItem *button = scene->selectionButton(p_kind);
        if (button && button->rect().isValid() && !button->rect().isEmpty()) {
            const QRect inView = m_pagesView->mapFromScene(button->sceneBoundingRect()).boundingRect();
            QCursor::setPos(m_pagesView->viewport()->mapToGlobal(inView.center()));
        }
    }
    view->relayoutSingleViews();
    view->refreshSingleViews(true, true);
}

bool VyPDFPagesSideMenu::insertPages(int p_index, const VyPDFNewDocumentPagesDialog::Result &p_result,
                                     QSet<int> &p_changed, int &p_select, bool &p_formsCame)
{
    VyPDFDocument *doc = pdfDocumentView()->pdfDocument();
    const int e0 = doc->pageCount();
    int n = 0;
    if (p_result.import) {
        // The source gets the plain form environment: its scripts never run.
        std::unique_ptr<VyPDFDocument> source(
                new VyPDFDocument(p_result.filePath, p_result.password, new VyPDFDocumentFormField));
        if (source->loadState() != VyPDFLoadStateLoaded)
            return false;
        bool fieldsCame = false;
        if (!doc->importPages(source.get(), p_index, p_result.pageSelection, p_result.pageSelectionTerms, n, fieldsCame)
            || n <= 0)
            return false;
        p_formsCame = fieldsCame;
    } else {
        n = p_result.pageCount;
        if (p_result.pageSize.width() <= 0 || p_result.pageSize.height() <= 0 || n < 1)
            return false;
    }
    m_pagesView->pagesScene()->clearPageSelection(true);
    for (int i = p_index; i <= e0 + n - 1; ++i)
        p_changed.insert(i);
    if (!p_result.import)
        for (int j = 0; j < n; ++j)
            if (!doc->insertNewPage(p_index + j, p_result.pageSize.width(), p_result.pageSize.height())) {
                n = j;
                break;
            }
    reapplyTexts({Header, Footer, Watermark}, p_index, p_index + n - 1);
    reapplyTexts({PageNumbering}, p_index, doc->pageCount() - 1);
    p_select = p_index + n - 1;
    return n > 0;
}

bool VyPDFPagesSideMenu::deletePages(const QList<int> &p_pages, QSet<int> &p_changed, int &p_select)
{
    VyPDFDocument *doc = pdfDocumentView()->pdfDocument();
    if (p_pages.isEmpty())
        return false;
    m_pagesView->pagesScene()->clearPageSelection(true);
    const int e0 = doc->pageCount();
    const int e1 = e0 - p_pages.size();
    const int f = p_pages.first();
    for (int i = f; i < e1; ++i)
        p_changed.insert(i);
    bool replaced = false;
    if (e1 == 0) {
        // Every page goes: one empty page of the first page's box and
        // rotation takes their place. It is added first, so that the
        // document never stands without a page.
        double left = 0, top = 0, right = 0, bottom = 0;
        QSizeF size = A4;
        if (doc->pageBox(0, left, top, right, bottom) && right - left > 0 && qAbs(top - bottom) > 0)
            size = QSizeF(right - left, qAbs(top - bottom));
        int rotation = 0;
        if (!doc->pageRotation(0, rotation))
            rotation = 0;
        if (!doc->insertNewPage(e0, size.width(), size.height()))
            return false;
        if (QSharedPointer<VyPDFPage> page = doc->page(e0, true).toStrongRef())
            page->setRotation(rotation);
        replaced = true;
        p_changed.insert(0);
    }
    for (auto it = p_pages.crbegin(); it != p_pages.crend(); ++it)
        doc->deletePage(*it);
    doc->invalidatePageGeometries();
    if (replaced)
        reapplyTexts({Header, Footer, Watermark}, 0, 0);
    const int first = replaced ? 0 : f;
    reapplyTexts({PageNumbering}, first, doc->pageCount() - 1);
    // Deleting the last pages makes the new last page the main one.
    p_select = qMin(first, doc->pageCount() - 1);
    return true;
}

bool VyPDFPagesSideMenu::movePage(int p_page, bool p_higher, QSet<int> &p_changed, int &p_select)
{
    VyPDFDocument *doc = pdfDocumentView()->pdfDocument();
    const int e0 = doc->pageCount();
    const int target = p_higher ? p_page + 2 : p_page - 1;
    if (target < 0 || target > e0 || !doc->movePage(p_page, target))
        return false;
    m_pagesView->pagesScene()->clearPageSelection(true);
    const int lo = qMin(p_page, target), hi = qMax(p_page, target);
    for (int i = lo; i <= hi && i < e0; ++i)
        p_changed.insert(i);
    reapplyTexts({PageNumbering}, lo, qMin(hi, e0 - 1));
    p_select = p_higher ? p_page + 1 : p_page - 1;
    return true;
}

bool VyPDFPagesSideMenu::rotatePages(const QList<int> &p_pages, bool p_right, QSet<int> &p_changed)
{
    VyPDFDocument *doc = pdfDocumentView()->pdfDocument();
    QVector<int> rotated;
    for (int index : p_pages) {
        QSharedPointer<VyPDFPage> page = doc->page(index, true).toStrongRef();
        if (!page)
            continue;
        const int q = page->rotation();
        page->setRotation(p_right ? (q + 1) % 4 : (q + 3) % 4);
        rotated.append(index);
    }
    doc->invalidatePageGeometries();
    for (int index : p_pages)
        p_changed.insert(index);
    reapplyTexts({Header, Footer, PageNumbering, Watermark}, QVector<int>(p_pages.begin(), p_pages.end()));
    return !p_pages.isEmpty();
}
