#pragma once

#include <QImage>
#include <QPointer>
#include <QSharedPointer>
#include <QWidget>

#include <sane/sane.h>

class QComboBox;
class QGridLayout;
class QLabel;
class QPushButton;
class QSpinBox;
class QTimer;
class VyScanThread;
class VyTWAINSession;

// The scan window of an open scanner: the device's scan mode, resolution and
// source, Scan (the default button) and Cancel. Pages are read on a thread
// of their own and handed out one by one as they are finished; the window
// closes when the scan has ended.
class VyScannerDialog : public QWidget
{
    Q_OBJECT
public:
    enum Outcome {
        Cancelled, // closed before a page was finished
        Scanned, // the scan ended normally, or was cancelled after pages were finished
        Failed, // the device reported an error; pages finished before stay
    };

    VyScannerDialog(QWidget *p_parent, const QSharedPointer<VyTWAINSession> &p_session);
    ~VyScannerDialog() override;

    Outcome outcome() const { return m_outcome; }
    // What went wrong after Failed: the device's status text or a problem.
    QString failure() const { return m_failure; }
    int pageCount() const { return m_pages; }
    bool isScanning() const;
    // The closing of the window: true keeps it open while a scan runs (the
    // scan is asked to stop, and the window closes once it has).
    bool preventClose();

    QComboBox *modeComboBox() const { return m_modeComboBox; }
    QComboBox *sourceComboBox() const { return m_sourceComboBox; }
    QSpinBox *resolutionSpinBox() const { return m_resolutionSpinBox; }
    QComboBox *resolutionComboBox() const { return m_resolutionComboBox; }
    QPushButton *scanButton() const { return m_scanButton; }
    QPushButton *cancelButton() const { return m_cancelButton; }

    // Whether a scan source feeds several pages ("ADF", "Automatic Document
    // Feeder", "ADF Duplex" ...): those are scanned until they run empty.
    static bool isFeederSource(const QString &p_source);

signals:
    void sPageScanned(QImage p_image);

public slots:
    void onScanButtonClicked();
    void onCancelButtonClicked();
    void onScanThreadPageScanned(QImage p_image);
    void onScanThreadScanEnded(int p_status, QString p_problem, int p_pages);
    void onCancelStuck();

private:
    int optionIndex(const char *p_name) const;
    QComboBox *addStringOption(const char *p_name, const QString &p_label, int p_row);
    void addResolutionOption(int p_row);
    bool applyOptions();
    bool setStringOption(const char *p_name, const QString &p_value);
    double resolution() const;
    void setControlsEnabled(bool p_enabled);
    void finish(Outcome p_outcome, const QString &p_failure = QString());
    void closeWindow();

    QSharedPointer<VyTWAINSession> m_session;
    SANE_Handle m_device = nullptr;
    QGridLayout *m_grid = nullptr;
    QComboBox *m_modeComboBox = nullptr;
    QComboBox *m_sourceComboBox = nullptr;
    QSpinBox *m_resolutionSpinBox = nullptr;
    QComboBox *m_resolutionComboBox = nullptr;
    QLabel *m_statusLabel = nullptr;
    QPushButton *m_scanButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
    QTimer *m_cancelTimer = nullptr;
    VyScanThread *m_thread = nullptr;
    Outcome m_outcome = Cancelled;
    QString m_failure;
    int m_pages = 0;
    bool m_finished = false;
};
