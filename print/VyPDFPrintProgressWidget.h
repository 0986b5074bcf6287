#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;
class VyPDFPrintJob;

// The content of the "Printing document ..." window: the job's status, a
// progress bar and Cancel. While the job prints, its host window cannot be
// closed; when the job is done the host window closes.
class VyPDFPrintProgressWidget : public QWidget
{
    Q_OBJECT

public:
    VyPDFPrintProgressWidget(QWidget *p_parent, VyPDFPrintJob *p_job);

    // The status texts of the states (not translated).
    static QString statusText(bool p_cancelRequested, int p_state, int p_countPagesDone, int p_countPagesTotal);

public slots:
    void onPrintJobStarted(int p_state, int p_countPagesDone, int p_countPagesTotal);
    void onPrintJobProgress(int p_state, int p_countPagesDone, int p_countPagesTotal);
    void onPrintJobDone(int p_state, int p_countPagesDone, int p_countPagesTotal);
    void on_cancelButton_clicked();

private:
    void updateStatus(int p_state, int p_countPagesDone, int p_countPagesTotal);
    bool cancelRequested() const;

    QPointer<VyPDFPrintJob> m_job;
    QLabel *m_statusLabelHeadline = nullptr;
    QLabel *m_statusLabel = nullptr;
    QProgressBar *m_progressBar = nullptr;
    QPushButton *m_cancelButton = nullptr;
};
