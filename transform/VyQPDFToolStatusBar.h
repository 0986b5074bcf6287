#pragma once

#include "VyQPDFToolSupport.h"

#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

// The bottom row of the qpdf file tools: the finish message, the progress of
// a run and the buttons Process, Reset and Cancel, shown as the run state
// asks.
class VyQPDFToolStatusBar : public QWidget
{
    Q_OBJECT

public:
    // p_processHelp: the explanation of the Process button.
    VyQPDFToolStatusBar(const QString &p_processHelp, QWidget *p_parent);

    QPushButton *startButton() const { return m_startButton; }
    QPushButton *restartButton() const { return m_restartButton; }
    QPushButton *cancelButton() const { return m_cancelButton; }

    // Editing: Process; Processing: the progress (0 of p_taskCount) and
    // Cancel; Finished: the finish message and Reset. The message is "All
    // processing finished", with the warning pixmap when p_anyWarning.
    void showRunState(int p_runState, int p_taskCount = 0, bool p_anyWarning = false);
    void setProgress(int p_finished);
    // Cancel pressed: "Canceling..." until the run has ended.
    void showCanceling();

private:
    QLabel *m_statusIconLabel = nullptr;
    QLabel *m_statusTextLabel = nullptr;
    QProgressBar *m_progressBar = nullptr;
    QPushButton *m_startButton = nullptr;
    QPushButton *m_restartButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
};
