/*
 * Lists a document's named destinations from a pool thread while the window stays usable, and
 * emits the name the user picks. The constructor queues the run, which walks the names and posts
 * start, progress and end calls back to the widget's thread, where the list and the progress bar
 * are changed. m_cancelled is shared by both threads: the run ends early on it, and calls already
 * posted return without effect. Choosing, closing and destruction go through stopRun(), which must
 * return before the object goes, since the run uses its members.
 */
#include "VyPDFNamedDestSelectionWidget.h"

#include "VyCustomTitlebarWindow.h"
#include "VyHelpers.h"
#include "VyPDFEngineAccess.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRunnable>
#include <QThreadPool>
#include <QVBoxLayout>

#include <chrono>

VyPDFNamedDestSelectionWidget::VyPDFNamedDestSelectionWidget(QWidget *p_parent, FPDF_DOCUMENT p_document)
    : QWidget(p_parent), m_document(p_document)
{
    setMinimumSize(400, 550);
    auto *layout = new QVBoxLayout(this);
    auto *label = new QLabel(tr("Named page destinations:"), this);
    label->setObjectName(QStringLiteral("namedDestsLabel"));
    layout->addWidget(label);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("namedDestsListWidget"));
    // Rows of one height, laid out in batches: a hand-over does not lay out
    // every name the list holds again.
    m_list->setUniformItemSizes(true);
    m_list->setLayoutMode(QListView::Batched);
    m_list->setBatchSize(BatchSize);
    layout->addWidget(m_list);
    m_hintLabel = new QLabel(tr("Browsing destinations ... please wait"), this);
    m_hintLabel->setObjectName(QStringLiteral("progressHintLabel"));
    m_hintLabel->hide();
    layout->addWidget(m_hintLabel);
    m_progressBar = new QProgressBar(this);
    m_progressBar->setObjectName(QStringLiteral("progressBar"));
    m_progressBar->hide();
    layout->addWidget(m_progressBar);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_selectButton =
            new QPushButton(loadIcon(QStringLiteral(":/img/misc/checkbox_tick_24x24.png")), tr("Select"), this);
    m_selectButton->setObjectName(QStringLiteral("selectButton"));
    m_selectButton->setEnabled(false);
    buttons->addWidget(m_selectButton);
    m_cancelButton = new QPushButton(loadIcon(QStringLiteral(":/img/misc/close_24x24.png")), tr("Cancel"), this);
    m_cancelButton->setObjectName(QStringLiteral("cancelButton"));
    buttons->addWidget(m_cancelButton);
    layout->addLayout(buttons);
    // Matches slots to children by object name, so on_selectButton_clicked() depends on the name
    // "selectButton". The names must be set before this call, and renaming either side drops the
    // connection without a compile error.
    QMetaObject::connectSlotsByName(this);

    // A promise cannot be copied; behind a shared pointer it leaves the lambda copyable and lives
    // as long as the runnable.
    auto done = std::make_shared<std::promise<void>>();
    m_run = done->get_future();
    m_start = std::make_shared<RunStart>();
    m_runnable = QRunnable::create([this, done, start = m_start] {
        {
            std::lock_guard<std::mutex> lock(start->mutex);
            start->started = true;
        }
        fillNamedDestsList();
        // Has to stay the last step: it releases the wait in stopRun(), after which the widget may
        // be destroyed.
        done->set_value();
    });
    QThreadPool::globalInstance()->start(m_runnable);
}

VyPDFNamedDestSelectionWidget::~VyPDFNamedDestSelectionWidget()
{
    stopRun();
}

bool VyPDFNamedDestSelectionWidget::isRunFinished() const
{
    // stopRun() leaves an invalid future behind, which counts as finished here.
    return !m_run.valid() || m_run.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

void VyPDFNamedDestSelectionWidget::stopRun()
{
    // Set even when no run is left, so that calls still in the event queue do nothing.
    m_cancelled.store(true);
    if (!m_run.valid())
        return;
    {
        // A run still queued behind other work of the pool never starts
        // (the pool gives it back; a started one deletes itself).
        std::lock_guard<std::mutex> lock(m_start->mutex);
        // The flag is tested first because the pool deletes a run that has finished, and
        // m_runnable would then dangle. tryTake() fails for a run that has left the queue but not
        // yet set the flag; control then goes on to the wait, which stands outside this locked
        // block because the run needs the mutex to set it.
        if (!m_start->started && QThreadPool::globalInstance()->tryTake(m_runnable)) {
            delete m_runnable;
            m_runnable = nullptr;
            // Lets a second call return early, as when the destructor follows closeEvent().
            m_run = std::future<void>();
            return;
        }
        m_runnable = nullptr;
    }
    // The run checks the flag before each name and never waits for this
    // thread, so this wait is short; no engine lock is held here.
    m_run.wait();
    m_run = std::future<void>();
}

void VyPDFNamedDestSelectionWidget::fillNamedDestsList()
{
    if (m_cancelled.load() || !m_document)
        return;
    const int count = namedDestinationCount(m_document);
    if (m_cancelled.load())
        return;
    // With the widget as context the call runs on the widget's thread, and Qt drops it if the
    // widget is destroyed first.
    QMetaObject::invokeMethod(
            this, [this, count] { onStart_fillNamedDestsList(count); }, Qt::QueuedConnection);
    QStringList batch;
    batch.reserve(BatchSize);
    auto handOver = [this, &batch] {
        // The posted call holds its own copy of the names, so clearing the batch below does not
        // affect it.
        QMetaObject::invokeMethod(
                this, [this, names = batch] { onProgress_fillNamedDestsList(names); }, Qt::QueuedConnection);
        batch.clear();
        batch.reserve(BatchSize);
    };
    bool stopped = false;
    // Returning false ends the walk. With 4500 names, two full batches of 2000 are handed over
    // from here and the last 500 after the walk; with 4000 nothing remains for that last step.
    visitNamedDestinationNames(m_document, [&](const QString &p_name) {
        if (m_cancelled.load()) {
            stopped = true;
            return false;
        }
        batch.append(p_name);
        if (batch.size() < BatchSize)
            return true;
        if (m_cancelled.load()) {
            stopped = true;
            return false;
        }
        handOver();
        return true;
    });
    if (stopped || m_cancelled.load())
        return;
    if (!batch.isEmpty())
        handOver();
    if (m_cancelled.load())
        return;
    QMetaObject::invokeMethod(
            this, [this] { onEnd_fillNamedDestsList(); }, Qt::QueuedConnection);
}

void VyPDFNamedDestSelectionWidget::onStart_fillNamedDestsList(int p_count)
{
    if (m_cancelled.load())
        return;
    m_list->clear();
    m_hintLabel->show();
    m_progressBar->setRange(0, p_count);
    m_progressBar->setValue(0);
    m_progressBar->show();
}

void VyPDFNamedDestSelectionWidget::onProgress_fillNamedDestsList(const QStringList &p_names)
{
    if (m_cancelled.load())
        return;
    m_list->addItems(p_names);
    m_list->viewport()->update();
    // Counts the rows in the list, so after the first batch of 4500 names the bar stands at 2000.
    m_progressBar->setValue(m_list->count());
}

void VyPDFNamedDestSelectionWidget::onEnd_fillNamedDestsList()
{
    if (m_cancelled.load())
        return;
    m_hintLabel->hide();
    m_progressBar->hide();
}

void VyPDFNamedDestSelectionWidget::chooseCurrent()
{
    QListWidgetItem *current = m_list->currentItem();
    if (!current)
        return;
    const QString name = current->text();
    // The run has ended before the name is emitted, so receivers can use the document without this
    // run reading it at the same time.
    stopRun();
    emit sSelectRequest(name);
    closeHostTitlebarWindow(this);
}

void VyPDFNamedDestSelectionWidget::on_selectButton_clicked()
{
    chooseCurrent();
}

void VyPDFNamedDestSelectionWidget::on_cancelButton_clicked()
{
    closeHostTitlebarWindow(this);
}

void VyPDFNamedDestSelectionWidget::on_namedDestsListWidget_currentItemChanged(QListWidgetItem *p_current,
                                                                               QListWidgetItem *)
{
    // The current item becomes null when the list is cleared, which disables Select again.
    m_selectButton->setEnabled(p_current != nullptr);
}

void VyPDFNamedDestSelectionWidget::on_namedDestsListWidget_itemDoubleClicked(QListWidgetItem *p_item)
{
    if (p_item && m_selectButton->isEnabled())
        chooseCurrent();
}

void VyPDFNamedDestSelectionWidget::onCustomTitlebarWindowWindowClosing(bool &)
{
    stopRun();
}

void VyPDFNamedDestSelectionWidget::closeEvent(QCloseEvent *p_event)
{
    stopRun();
    p_event->accept();
}
