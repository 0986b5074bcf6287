#include "VyPDFPrintJob.h"

#include "VyPDFDocument.h"
#include "VyPDFDocumentSingleView.h"
#include "VyPDFDocumentView.h"
#include "VyPDFDisplayList.h"
#include "VyPDFPage.h"
#include "VyPDFPrintPagePlacement.h"

#include <QPainter>
#include <QPrinter>

#include <cups/cups.h>

namespace {

int currentPageOf(const VyPDFDocumentView *p_view)
{
    const VyPDFDocumentSingleView *singleView = p_view ? p_view->currentSingleView() : nullptr;
    return singleView ? singleView->actualPageNr() : -1;
}

} // namespace

VyPDFPrintJobThread::VyPDFPrintJobThread(VyPDFPrintJob *p_job, const QSharedPointer<QPrinter> &p_printer,
                                         const QPrinterInfo &p_printerInfo, const VyPDFPrintSettings &p_settings,
                                         VyPDFDocument *p_document, int p_currentPage, FPDF_FORMHANDLE p_formHandle)
    : m_job(p_job), m_printer(p_printer), m_printerInfo(p_printerInfo), m_settings(p_settings), m_document(p_document),
      m_currentPage(p_currentPage), m_formHandle(p_formHandle)
{ }

VyPDFPrintJobThread::~VyPDFPrintJobThread()
{
    // The job waited for the run to end; an unstarted thread has no painter.
    m_ahead.finish();
    m_sheetsAhead.clear();
    m_painter.reset();
    m_pageQueue.clear();
}

void VyPDFPrintJobThread::requestStop()
{
    m_stopRequested.storeRelease(1);
    m_ahead.cancel();
    requestInterruption();
}

void VyPDFPrintJobThread::run()
{
    if (stopRequested()) {
        m_jobState = VyPDFPrintJobCanceled;
    } else {
        for (;;) {
            const QPrinter::PrinterState printerState = m_printer ? m_printer->printerState() : QPrinter::Idle;
            if (printerState == QPrinter::Aborted) {
                m_jobState = VyPDFPrintJobCanceled;
                break;
            }
            if (printerState == QPrinter::Error) {
                m_jobState = VyPDFPrintJobError;
                break;
            }
            if (m_jobState == VyPDFPrintJobInitializing)
                initialize();
            else if (m_jobState == VyPDFPrintJobPrinting)
                printNextPage();
            else
                break;
            QThread::yieldCurrentThread();
            if (stopRequested()) {
                if (m_jobState == VyPDFPrintJobPrinting)
                    m_printer->abort();
                m_jobState = VyPDFPrintJobCanceled;
                break;
            }
        }
    }
    // The bands drawn ahead for sheets that will not print are dropped.
    m_ahead.finish();
    m_sheetsAhead.clear();
    // The printer's job is finished before the end is told, so that "done"
    // means the output is complete, and a queue that does not take the job
    // is reported as an error. (Qt's printers cannot abort: after a cancel
    // the sheets printed so far still go out.)
    if (m_painter) {
        const bool ended = !m_painter->isActive() || m_painter->end();
        if ((!ended || !queueTookJob()) && m_jobState == VyPDFPrintJobDone)
            m_jobState = VyPDFPrintJobError;
        m_painter.reset();
    }
    m_pageQueue.clear();
    // Pages loaded for a sheet that a cancel left unprinted go back too.
    for (int page : qAsConst(m_jobPages))
        if (!m_pagesLoadedBefore.contains(page))
            m_document->releasePage(page);
    emit sJobDone(m_jobState, m_pagesDone, m_pagesTotal);
}

bool VyPDFPrintJobThread::queueTookJob() const
{
    // Ending the painter hands a native printer's pages to the print server;
    // Qt does not tell whether the queue took them, but the server's answer
    // is kept for this thread.
    if (m_printer->outputFormat() != QPrinter::NativeFormat)
        return true;
    return cupsLastError() <= IPP_STATUS_OK_EVENTS_COMPLETE;
}

void VyPDFPrintJobThread::initialize()
{
    const int pageCount = m_document ? m_document->pageCount() : 0;
    // A printer writing a PDF file needs no description; a native one does.
    const bool pdfFile =
            m_printer && m_printer->outputFormat() == QPrinter::PdfFormat && !m_printer->outputFileName().isEmpty();
    if (!m_printer || !m_printer->isValid() || (m_printerInfo.isNull() && !pdfFile) || pageCount <= 0) {
        m_jobState = VyPDFPrintJobError;
        return;
    }
    const QList<int> pages = m_settings.pageList(pageCount, m_currentPage);
    const int copies = qMax(1, m_settings.copyCount());
    m_pageQueue.clear();
    if (m_settings.copiesInterleaved()) {
        for (int page : pages)
            for (int copy = 0; copy < copies; ++copy)
                m_pageQueue.append(page);
    } else {
        for (int copy = 0; copy < copies; ++copy)
            m_pageQueue.append(pages);
    }
    if (m_pageQueue.isEmpty()) {
        m_jobState = VyPDFPrintJobDone;
        return;
    }
    for (int page : qAsConst(pages)) {
        m_jobPages.insert(page);
        if (m_document->isPageLoaded(page))
            m_pagesLoadedBefore.insert(page);
    }
    switch (m_settings.pageOrientationMode()) {
    case 0:
        setOrientationFor(m_pageQueue.first());
        break;
    case 1:
        m_printer->setPageOrientation(QPageLayout::Portrait);
        break;
    case 2:
        m_printer->setPageOrientation(QPageLayout::Landscape);
        break;
    default:
        break;
    }
    preparePrinterForPlacement(m_printer.data());
    m_painter = std::make_unique<QPainter>();
    if (!m_painter->begin(m_printer.data())) {
        // The output could not be opened (an unwritable file, a printer that
        // went away): nothing is printed.
        m_painter.reset();
        m_jobState = VyPDFPrintJobError;
        return;
    }
    m_jobState = VyPDFPrintJobPrinting;
    m_pagesDone = 0;
    m_pagesTotal = m_pageQueue.size();
    emit sJobStarted(m_jobState, m_pagesDone, m_pagesTotal);
}

void VyPDFPrintJobThread::setOrientationFor(int p_pageIndex)
{
    m_printer->setPageOrientation(m_settings.isLandscape(m_document, p_pageIndex) ? QPageLayout::Landscape
                                                                                  : QPageLayout::Portrait);
}

void VyPDFPrintJobThread::printNextPage()
{
    queueSheetsAhead();
    if (m_sheetsAhead.empty()) {
        m_jobState = VyPDFPrintJobDone;
        return;
    }
    const SheetAhead sheet = m_sheetsAhead.front();
    m_sheetsAhead.pop_front();
    if (m_firstPage) {
        m_firstPage = false;
    } else {
        if (m_settings.pageOrientationMode() == 0)
            m_printer->setPageOrientation(sheet.landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
        m_printer->newPage();
    }
    int skipped = 0;
    quint64 largestSkipped = 0;
    m_ahead.printFirstSheet(
            [this](const QImage &p_band, const QPointF &p_target) {
                m_painter->drawImage(p_target, p_band);
                // A cancel takes effect after the band in progress.
                if (stopRequested())
                    m_ahead.cancel();
                else
                    queueSheetsAhead(); // the bands drawn ahead run on past the sheet's end
            },
            &skipped, &largestSkipped);
    if (sheet.page)
        sheet.page->reportSkippedImages(skipped, largestSkipped);
    if (!m_pagesLoadedBefore.contains(sheet.pageIndex))
        m_document->releasePage(sheet.pageIndex);
    ++m_pagesDone;
    emit sJobProgress(m_jobState, m_pagesDone, m_pagesTotal);
}

void VyPDFPrintJobThread::queueSheetsAhead()
{
    while (!m_pageQueue.isEmpty() && !stopRequested()
           && (m_sheetsAhead.empty() || (m_ahead.wantsSheet() && int(m_sheetsAhead.size()) < MaxSheetsAhead)))
        queueSheet(m_pageQueue.takeFirst());
}

void VyPDFPrintJobThread::queueSheet(int p_pageIndex)
{
    SheetAhead sheet;
    sheet.pageIndex = p_pageIndex;
    sheet.page = m_document->page(p_pageIndex, true).toStrongRef();
    sheet.landscape = m_settings.isLandscape(sheet.page.data());
    // The sheet is placed on the paper as the printer will have it when the
    // sheet's turn comes.
    QPageLayout layout = m_printer->pageLayout();
    if (m_settings.pageOrientationMode() == 0)
        layout.setOrientation(sheet.landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    QSharedPointer<VyPDFDisplayList> list;
    VyPDFPrintPagePlacement placement;
    QRect cutout;
    if (sheet.page) {
        placement = computePrintPagePlacement(layout, m_printer->resolution(), m_settings, sheet.page.data(), 1.0);
        // Nothing of a page with an empty cutout lands on the paper.
        if (!placement.clippingScaledRotatedCutoutPx.isEmpty()) {
            cutout = placement.clippingScaledRotatedCutoutPx.toAlignedRect();
            list = sheet.page->displayListIgnoringBlock(m_settings.printsAnnotations(), true, m_formHandle);
        }
    }
    // A page that does not load is a blank sheet.
    m_ahead.addSheet(list, cutout, placement.clippingDstPx, placement.zoom * placement.factorPt2Px,
                     placement.pageIsAutoRotated ? 3 : 0, m_printer->colorMode() == QPrinter::GrayScale);
    m_sheetsAhead.push_back(std::move(sheet));
}

// ---------------------------------------------------------------------------

VyPDFPrintJob::VyPDFPrintJob(const QSharedPointer<QPrinter> &p_printer, const QPrinterInfo &p_printerInfo,
                             const VyPDFPrintSettings &p_settings, VyPDFDocumentView *p_view)
{
    // The document and its current page are taken here, in the view's
    // thread, so that the print thread never touches the widgets. Form
    // fields are drawn by the engine for printing until the document view
    // has a form-fill environment whose handle can be passed here.
    m_thread = std::make_unique<VyPDFPrintJobThread>(this, p_printer, p_printerInfo, p_settings,
                                                     p_view ? p_view->pdfDocument() : nullptr, currentPageOf(p_view),
                                                     nullptr);
    connect(m_thread.get(), &VyPDFPrintJobThread::sJobStarted, this, &VyPDFPrintJob::onJobStarted,
            Qt::QueuedConnection);
    connect(m_thread.get(), &VyPDFPrintJobThread::sJobProgress, this, &VyPDFPrintJob::onJobProgress,
            Qt::QueuedConnection);
    connect(m_thread.get(), &VyPDFPrintJobThread::sJobDone, this, &VyPDFPrintJob::onJobDone, Qt::QueuedConnection);
}

VyPDFPrintJob::~VyPDFPrintJob()
{
    if (m_thread->isRunning()) {
        m_thread->requestStop();
        m_thread->wait();
    }
}

void VyPDFPrintJob::start()
{
    m_thread->start();
}

void VyPDFPrintJob::cancel()
{
    if (m_cancelRequested)
        return;
    m_cancelRequested = true;
    m_thread->requestStop();
}

bool VyPDFPrintJob::isFinished() const
{
    return m_thread->isFinished();
}

void VyPDFPrintJob::onJobStarted(int p_state, int p_countPagesDone, int p_countPagesTotal)
{
    emit sJobStarted(p_state, p_countPagesDone, p_countPagesTotal);
}

void VyPDFPrintJob::onJobProgress(int p_state, int p_countPagesDone, int p_countPagesTotal)
{
    emit sJobProgress(p_state, p_countPagesDone, p_countPagesTotal);
}

void VyPDFPrintJob::onJobDone(int p_state, int p_countPagesDone, int p_countPagesTotal)
{
    emit sJobDone(p_state, p_countPagesDone, p_countPagesTotal);
}
