/*
 * Turns a finished rectangle drag into a text box record on the page. On release, createTextBox()
 * reads the drag's points and page from the base class, creates and fills the record and reports
 * it as added. The release handler then resets the drag, changes the active tool and reports the
 * new box as selected.
 */
#include "VyPDFTextEditTool.h"

#include "VyPDFDocument.h"
#include "VyPDFDocumentSingleView.h"
#include "VyPDFDocumentView.h"
#include "VyPDFPage.h"
#include "VyPDFViewInteraction.h"
#include "VyReport.h"

#include <QMouseEvent>
#include <QPainter>

VyPDFTextEditTool::VyPDFTextEditTool(VyPDFDocumentView *p_view) : VyPDFAreaDrawingTool(Id, p_view) { }

VyPDFPagePrivateData::TextDocument *VyPDFTextEditTool::createTextBox(VyPDFDocumentSingleView *p_view)
{
    VyPDFDocument *document = documentView() ? documentView()->pdfDocument() : nullptr;
    // QPointF compares fuzzily: a click without dragging makes nothing.
    if (!document || !p_view || m_start == m_end || m_page < 0)
        return nullptr;
    const QSharedPointer<VyPDFPage> page = document->page(m_page, true).toStrongRef();
    VyPDFPagePrivateData *data = page && page->isLoaded() ? page->privateData() : nullptr;
    auto *item = data ? dynamic_cast<VyPDFPagePrivateData::TextDocumentsItem *>(
                         data->item(VyPDFPagePrivateData::TextDocumentsItem::Id))
                      : nullptr;
    if (!item)
        return nullptr;
    // Normalizing makes the drag's direction irrelevant: from (50, 80) to (10, 20) gives left 10
    // and bottom 80, so the point mapped below is (10, 80) and the size 40 x 60.
    const QRectF rect = QRectF(m_start, m_end).normalized();
    int pageIndex = m_page;
    const QPointF position =
            p_view->mapPoint(QPointF(rect.left(), rect.bottom()), PageUserPt, PdfUserSpace, &pageIndex);
    VyPDFPagePrivateData::TextDocument *text = item->createTextDocument();
    text->setPosition(position);
    text->setSize(rect.size());
    text->setDocumentSize(rect.size());
    // The page's rotation counts quarter turns, so 1 becomes 90 degrees.
    text->setRotation(page->rotation() * 90.0);
    VyReport report(VyReportSource(VyReportSource::Tool, Id), VyReport::Added, VyReport::TextDocuments);
    report.addEntity(new VyPDFBasePrivateData::BaseTextDocumentReportEntity(text, m_page));
    documentView()->handleReport(&report);
    return text;
}

void VyPDFTextEditTool::viewMouseReleaseEvent(VyPDFDocumentSingleView *p_view, QMouseEvent *p_event)
{
    if (!p_view || !p_event || p_view != currentSingleView() || !m_drawing)
        return;
    VyPDFPagePrivateData::TextDocument *text = createTextBox(p_view);
    // The page is copied before resetDrawing(), because the selection report below still needs it.
    // createTextBox() has to run before the reset too, since it reads the drag's points.
    const int page = m_page;
    resetDrawing();
    applyCursor(p_view);
    p_view->requestRepaint(true, false, nullptr);
    if (text && documentView()) {
        if (VyPDFViewInteraction *interaction = documentView()->interaction())
            interaction->setActiveTool(1);
        // Sent after the tool change, so that the selection is made under the tool that will edit
        // the box.
        VyReport report(VyReportSource(VyReportSource::Tool, Id), VyReport::Select, VyReport::TextDocuments);
        report.addEntity(new VyPDFBasePrivateData::BaseTextDocumentReportEntity(text, page));
        documentView()->handleReport(&report);
    }
    p_event->accept();
}
