#pragma once

#include "VyPDFPrintAheadRenderer.h"
#include "VyPDFPrintSettings.h"

#include <fpdfview.h>

#include <QAtomicInt>
#include <QList>
#include <QObject>
#include <QPrinterInfo>
#include <QSet>
#include <QSharedPointer>
#include <QThread>

#include <deque>
#include <memory>

class QPainter;
class QPrinter;
class VyPDFDocument;
class VyPDFDocumentView;
class VyPDFPage;
class VyPDFPrintJob;

// States of a print job: 0 initializing, 1 printing, 2 done, 3 canceled,
// 4 error. 2, 3 and 4 are final.
enum VyPDFPrintJobState : int {
    VyPDFPrintJobInitializing = 0,
    VyPDFPrintJobPrinting = 1,
    VyPDFPrintJobDone = 2,
    VyPDFPrintJobCanceled = 3,
    VyPDFPrintJobError = 4
};

// The thread of one print job. It takes the pages from its queue in order,
// loads each and records its drawing (the engine lock is held for that
// only), and has the render pool draw the sheets ahead of it in bands
// (VyPDFPrintAheadRenderer) while it hands the bands drawn to the printer.
// It reports through its three signals, which the job forwards queued.
class VyPDFPrintJobThread : public QThread
{
    Q_OBJECT

public:
    // Sheets queued ahead of the printer at most (fewer when their bands
    // fill the renderer's budget).
    static constexpr int MaxSheetsAhead = 8;

    // Asks the run to stop after the band in progress; unlike an
    // interruption request it also holds before the thread has started.
    void requestStop();

    VyPDFPrintJobThread(VyPDFPrintJob *p_job, const QSharedPointer<QPrinter> &p_printer,
                        const QPrinterInfo &p_printerInfo, const VyPDFPrintSettings &p_settings,
                        VyPDFDocument *p_document, int p_currentPage, FPDF_FORMHANDLE p_formHandle);
    ~VyPDFPrintJobThread() override;

signals:
    void sJobStarted(int p_state, int p_countPagesDone, int p_countPagesTotal);
    void sJobProgress(int p_state, int p_countPagesDone, int p_countPagesTotal);
    void sJobDone(int p_state, int p_countPagesDone, int p_countPagesTotal);

protected:
    void run() override;

private:
    void initialize();
    void printNextPage();
    void queueSheetsAhead();
    void queueSheet(int p_pageIndex);
    void setOrientationFor(int p_pageIndex);
    bool queueTookJob() const;
    bool stopRequested() const { return m_stopRequested.loadAcquire() || isInterruptionRequested(); }

    VyPDFPrintJob *m_job;
    QSharedPointer<QPrinter> m_printer;
    QPrinterInfo m_printerInfo;
    VyPDFPrintSettings m_settings;
    VyPDFDocument *m_document; // not owned; outlives the job
    int m_currentPage;
    FPDF_FORMHANDLE m_formHandle;
    QList<int> m_pageQueue;
    // Pages that were loaded before the job began; the others are given
    // back after each sheet, so that memory does not grow with the pages.
    QSet<int> m_pagesLoadedBefore;
    QSet<int> m_jobPages; // every page of the queue
    bool m_firstPage = true;
    // The sheets queued in the renderer, in order: the page, kept until its
    // sheet is printed, and the orientation it takes.
    struct SheetAhead
    {
        int pageIndex = -1;
        QSharedPointer<VyPDFPage> page;
        bool landscape = false;
    };
    std::deque<SheetAhead> m_sheetsAhead;
    VyPDFPrintAheadRenderer m_ahead;
    std::unique_ptr<QPainter> m_painter;
    int m_jobState = VyPDFPrintJobInitializing;
    int m_pagesDone = 0;
    int m_pagesTotal = 0;
    QAtomicInt m_stopRequested {0};
};

// One print job: one document on one printer with one settings record, on a
// thread of its own. Its signals arrive in the thread that owns the job.
// Destroying the job stops the thread after the band in progress and waits
// for it; the thread is never terminated, since it may hold the engine lock.
class VyPDFPrintJob : public QObject
{
    Q_OBJECT

public:
    // The view's document, current page and form fields are printed; the
    // printer is shared with the caller, who leaves it alone meanwhile.
    VyPDFPrintJob(const QSharedPointer<QPrinter> &p_printer, const QPrinterInfo &p_printerInfo,
                  const VyPDFPrintSettings &p_settings, VyPDFDocumentView *p_view);
    ~VyPDFPrintJob() override;

    // Starts the thread; a job runs once.
    void start();
    // The first call asks the thread to stop; later calls do nothing.
    void cancel();
    bool isCancelRequested() const { return m_cancelRequested; }
    // True once the thread has ended (the printer's job is then finished).
    bool isFinished() const;

signals:
    void sJobStarted(int p_state, int p_countPagesDone, int p_countPagesTotal);
    void sJobProgress(int p_state, int p_countPagesDone, int p_countPagesTotal);
    void sJobDone(int p_state, int p_countPagesDone, int p_countPagesTotal);

public slots:
    void onJobStarted(int p_state, int p_countPagesDone, int p_countPagesTotal);
    void onJobProgress(int p_state, int p_countPagesDone, int p_countPagesTotal);
    void onJobDone(int p_state, int p_countPagesDone, int p_countPagesTotal);

private:
    std::unique_ptr<VyPDFPrintJobThread> m_thread;
    bool m_cancelRequested = false;
};
