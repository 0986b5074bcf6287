#pragma once

#include <fpdfview.h>

#include <QStringList>
#include <QWidget>

#include <atomic>
#include <future>
#include <memory>
#include <mutex>

class QLabel;
class QListWidget;
class QListWidgetItem;
class QProgressBar;
class QPushButton;
class QRunnable;

// The chooser of a named destination: lists the document's names while a
// run on the global thread pool reads them in one walk and hands them over
// in queued batches of 2000. The run never waits for this thread; closing
// sets the cancel flag the run checks before each name and each hand-over,
// waits for the run (holding no engine lock), and nothing is added or
// emitted after.
class VyPDFNamedDestSelectionWidget : public QWidget
{
    Q_OBJECT

public:
    static constexpr int BatchSize = 2000;

    VyPDFNamedDestSelectionWidget(QWidget *p_parent, FPDF_DOCUMENT p_document);
    ~VyPDFNamedDestSelectionWidget() override;

    QListWidget *namedDestsListWidget() const { return m_list; }
    QLabel *progressHintLabel() const { return m_hintLabel; }
    QProgressBar *progressBar() const { return m_progressBar; }
    QPushButton *selectButton() const { return m_selectButton; }
    QPushButton *cancelButton() const { return m_cancelButton; }
    // The run ended (or never started); without waiting.
    bool isRunFinished() const;
    bool isCancelled() const { return m_cancelled.load(); }

signals:
    void sSelectRequest(const QString &p_name);

public slots:
    void onStart_fillNamedDestsList(int p_count);
    void onProgress_fillNamedDestsList(const QStringList &p_names);
    void onEnd_fillNamedDestsList();
    void on_selectButton_clicked();
    void on_cancelButton_clicked();
    void on_namedDestsListWidget_currentItemChanged(QListWidgetItem *p_current, QListWidgetItem *p_previous);
    void on_namedDestsListWidget_itemDoubleClicked(QListWidgetItem *p_item);
    void onCustomTitlebarWindowWindowClosing(bool &p_preventClose);

protected:
    void closeEvent(QCloseEvent *p_event) override;

private:
    // The background run.
    void fillNamedDestsList();
    // Sets the cancel flag and waits for the run.
    void stopRun();
    void chooseCurrent();

    FPDF_DOCUMENT m_document;
    std::atomic<bool> m_cancelled {false};
    std::future<void> m_run;
    // Whether the pool began the run; until then m_runnable may be taken
    // back from the pool's queue.
    struct RunStart
    {
        std::mutex mutex;
        bool started = false;
    };
    std::shared_ptr<RunStart> m_start;
    QRunnable *m_runnable = nullptr;
    QListWidget *m_list = nullptr;
    QLabel *m_hintLabel = nullptr;
    QProgressBar *m_progressBar = nullptr;
    QPushButton *m_selectButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
};
