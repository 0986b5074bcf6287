/*
 * Shows how a print job is getting on and lets the user cancel it. The job's signals carry a state
 * and two page counts, which updateStatus turns into a text and a bar position; the start and the
 * end also lock and unlock the host window's close button. Cancel only asks the job to stop, and
 * the window stays open until the job reports that it is done. The job is held through a QPointer,
 * so it may be deleted while the widget still exists.
 */
#include "VyPDFPrintProgressWidget.h"

#include "VyCustomTitlebarWindow.h"
#include "VyPDFPrintJob.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

VyPDFPrintProgressWidget::VyPDFPrintProgressWidget(QWidget *p_parent, VyPDFPrintJob *p_job)
    : QWidget(p_parent), m_job(p_job)
{
    setObjectName(QStringLiteral("VyPDFPrintProgressWidget"));
    resize(418, 116);
    setWindowTitle(tr("Printing document ..."));
    auto *verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    auto *horizontalLayout = new QHBoxLayout;
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    m_statusLabelHeadline = new QLabel(tr("Status:"), this);
    m_statusLabelHeadline->setObjectName(QStringLiteral("statusLabelHeadline"));
    m_statusLabelHeadline->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    m_statusLabel = new QLabel(QStringLiteral("..."), this);
    m_statusLabel->setObjectName(QStringLiteral("statusLabel"));
    horizontalLayout->addWidget(m_statusLabelHeadline);
    horizontalLayout->addWidget(m_statusLabel);
    verticalLayout->addLayout(horizontalLayout);
    m_progressBar = new QProgressBar(this);
    m_progressBar->setObjectName(QStringLiteral("progressBar"));
    m_progressBar->setMinimumWidth(400);
    verticalLayout->addWidget(m_progressBar);
    verticalLayout->addItem(new QSpacerItem(20, 10, QSizePolicy::Minimum, QSizePolicy::Expanding));
    auto *horizontalLayout2 = new QHBoxLayout;
    horizontalLayout2->setObjectName(QStringLiteral("horizontalLayout_2"));
    horizontalLayout2->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_cancelButton = new QPushButton(QIcon(QStringLiteral(":/img/misc/close_24x24.png")), tr("Cancel"), this);
    m_cancelButton->setObjectName(QStringLiteral("cancelButton"));
    m_cancelButton->setIconSize(QSize(24, 24));
    horizontalLayout2->addWidget(m_cancelButton);
    verticalLayout->addLayout(horizontalLayout2);
    // Connects the Cancel button by its object name. The job is not a child of this widget, so its
    // signals are connected by hand below.
    QMetaObject::connectSlotsByName(this);

    if (m_job) {
        // These are automatic connections: signals emitted in another thread are queued and
        // handled in the widget's own thread, where changing the label and the bar is allowed.
        connect(m_job, &VyPDFPrintJob::sJobStarted, this, &VyPDFPrintProgressWidget::onPrintJobStarted);
        connect(m_job, &VyPDFPrintJob::sJobProgress, this, &VyPDFPrintProgressWidget::onPrintJobProgress);
        connect(m_job, &VyPDFPrintJob::sJobDone, this, &VyPDFPrintProgressWidget::onPrintJobDone);
    }
    // The job may have been told to cancel before this widget was created.
    if (cancelRequested()) {
        m_statusLabel->setText(QStringLiteral("Canceling ... "));
    } else {
        m_statusLabel->setText(QStringLiteral("Initializing ... "));
        m_progressBar->setValue(0);
    }
}

// A cancel request outranks the state: only the canceled and error states get their own text then,
// and a job that still ends as done reads "Canceling ... ".
QString VyPDFPrintProgressWidget::statusText(bool p_cancelRequested, int p_state, int p_countPagesDone,
                                             int p_countPagesTotal)
{
    if (p_cancelRequested) {
        if (p_state == VyPDFPrintJobCanceled)
            return QStringLiteral("Canceled");
        if (p_state == VyPDFPrintJobError)
            return QStringLiteral("Error");
        return QStringLiteral("Canceling ... ");
    }
    switch (p_state) {
    case VyPDFPrintJobInitializing:
        return QStringLiteral("Initializing ... ");
    case VyPDFPrintJobDone:
        return QStringLiteral("Done");
    case VyPDFPrintJobCanceled:
        return QStringLiteral("Canceled");
    case VyPDFPrintJobError:
        return QStringLiteral("Error");
    default:
        // Names the page being worked on, not the last finished one: 3 of 10 done gives "Printing
        // page 4 / 10 ". The minimum keeps it at 10 / 10 once all are done.
        return QStringLiteral("Printing page %1 / %2 ")
                .arg(qMin(p_countPagesDone + 1, p_countPagesTotal))
                .arg(p_countPagesTotal);
    }
}

bool VyPDFPrintProgressWidget::cancelRequested() const
{
    // A deleted job makes the pointer null, which counts as not canceled.
    return m_job && m_job->isCancelRequested();
}

void VyPDFPrintProgressWidget::updateStatus(int p_state, int p_countPagesDone, int p_countPagesTotal)
{
    const bool canceling = cancelRequested();
    m_statusLabel->setText(statusText(canceling, p_state, p_countPagesDone, p_countPagesTotal));
    // The bar stays where it was when the cancel request came.
    if (canceling)
        return;
    if (p_state == VyPDFPrintJobInitializing) {
        m_progressBar->setValue(0);
    } else {
        // The range has to come before the value, because QProgressBar ignores a value outside its
        // range. It starts with 0 to 100, so page 150 of 200 would otherwise not show.
        m_progressBar->setRange(0, p_countPagesTotal);
        m_progressBar->setValue(p_countPagesDone);
    }
}

void VyPDFPrintProgressWidget::onPrintJobStarted(int p_state, int p_countPagesDone, int p_countPagesTotal)
{
    updateStatus(p_state, p_countPagesDone, p_countPagesTotal);
    // The cast gives null when the widget sits in another kind of window; only the status is
    // updated then.
    if (auto *host = qobject_cast<VyCustomTitlebarWindow *>(window()))
        host->titlebar()->setCloseButtonEnabled(false);
}

void VyPDFPrintProgressWidget::onPrintJobProgress(int p_state, int p_countPagesDone, int p_countPagesTotal)
{
    updateStatus(p_state, p_countPagesDone, p_countPagesTotal);
}

// Closes the window for whatever final state the job reports, errors included. The close button is
// enabled again first, so the host is not left locked after onPrintJobStarted.
void VyPDFPrintProgressWidget::onPrintJobDone(int p_state, int p_countPagesDone, int p_countPagesTotal)
{
    updateStatus(p_state, p_countPagesDone, p_countPagesTotal);
    if (auto *host = qobject_cast<VyCustomTitlebarWindow *>(window())) {
        host->titlebar()->setCloseButtonEnabled(true);
        host->close();
    } else {
        close();
    }
}

void VyPDFPrintProgressWidget::on_cancelButton_clicked()
{
    if (m_job)
        m_job->cancel();
    // One request is enough, so the button stays off. The text is set directly because the job's
    // next signal may take a while.
    m_cancelButton->setEnabled(false);
    m_statusLabel->setText(QStringLiteral("Canceling ... "));
}
