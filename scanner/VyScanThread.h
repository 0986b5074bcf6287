#pragma once

#include "VyScanImage.h"

#include <QAtomicInt>
#include <QImage>
#include <QString>
#include <QThread>

#include <sane/sane.h>

// Reads pages from an open device on a thread of its own, so the window
// stays responsive: one page from a flatbed, or pages from a feeder until it
// runs out. While it runs no other thread calls SANE on the device. Each
// finished page goes out as sPageScanned (to the GUI thread), then the run
// ends with sScanEnded.
class VyScanThread : public QThread
{
    Q_OBJECT
public:
    VyScanThread(SANE_Handle p_device, bool p_feeder, double p_dpi, QObject *p_parent = nullptr);

    // Asks the run to stop at the next read; pages finished so far stay.
    void requestCancel() { m_cancel.storeRelaxed(1); }
    bool cancelRequested() const { return m_cancel.loadRelaxed() != 0; }

signals:
    void sPageScanned(QImage p_image);
    // p_status: SANE_STATUS_GOOD when the batch ended normally,
    // SANE_STATUS_CANCELLED when it was cancelled, else the device's error;
    // p_problem: a text for an error that is not a device status (a page
    // that could not be read), empty otherwise.
    void sScanEnded(int p_status, QString p_problem, int p_pages);

protected:
    void run() override;

private:
    // Reads one frame into p_frame; false with the status or problem when
    // the frame cannot be read whole.
    bool readFrame(VyScanFrame *p_frame, SANE_Status *p_status, QString *p_problem);

    SANE_Handle m_device;
    bool m_feeder;
    double m_dpi;
    QAtomicInt m_cancel;
};
