/*
 * Runs a scan batch on a worker thread. run starts the device for each frame, readFrame collects
 * the bytes, and dibToImage turns one or three frames into a page that is emitted at once. A
 * device status and a problem text travel separately, and the closing signal carries both. The
 * cancel flag is polled between reads and between pages.
 */
#include "VyScanThread.h"

VyScanThread::VyScanThread(SANE_Handle p_device, bool p_feeder, double p_dpi, QObject *p_parent)
    : QThread(p_parent), m_device(p_device), m_feeder(p_feeder), m_dpi(p_dpi)
{ }

// On failure either p_status or p_problem is set, not both, so a problem text can arrive with a
// status that is still good.
bool VyScanThread::readFrame(VyScanFrame *p_frame, SANE_Status *p_status, QString *p_problem)
{
    SANE_Status status = sane_get_parameters(m_device, &p_frame->parameters);
    if (status != SANE_STATUS_GOOD) {
        *p_status = status;
        return false;
    }
    const SANE_Parameters &p = p_frame->parameters;
    // Example: 3508 lines of 7440 bytes announce 26,099,520 bytes. A negative line count means
    // unknown height and gives -1, which turns the exact size checks below off.
    const qint64 announced = p.lines >= 0 ? qint64(p.lines) * qMax(0, p.bytes_per_line) : -1;
    if (announced > VyScanFrameMaxBytes) {
        *p_problem = tr("The scanned page is too large.");
        return false;
    }
    if (announced > 0)
        p_frame->data.reserve(int(announced));

    QByteArray chunk(64 * 1024, Qt::Uninitialized);
    for (;;) {
        if (cancelRequested()) {
            *p_status = SANE_STATUS_CANCELLED;
            return false;
        }
        SANE_Int length = 0;
        status = sane_read(m_device, reinterpret_cast<SANE_Byte *>(chunk.data()), chunk.size(), &length);
        if (status == SANE_STATUS_EOF)
            break;
        if (status != SANE_STATUS_GOOD) {
            *p_status = status;
            return false;
        }
        // A good read may bring no bytes; going round again also checks the cancel flag.
        if (length <= 0) {
            yieldCurrentThread();
            continue;
        }
        // Checked before appending; for a frame of unknown height this is the only limit on its
        // growth.
        if (qint64(p_frame->data.size()) + length > VyScanFrameMaxBytes) {
            *p_problem = tr("The scanned page is too large.");
            return false;
        }
        if (announced >= 0 && qint64(p_frame->data.size()) + length > announced) {
            *p_problem = tr("The scanner sent more data than it announced.");
            return false;
        }
        p_frame->data.append(chunk.constData(), length);
    }
    if (announced >= 0 && p_frame->data.size() != announced) {
        *p_problem = tr("The scanner sent an incomplete page.");
        return false;
    }
    return true;
}

void VyScanThread::run()
{
    SANE_Status status = SANE_STATUS_GOOD;
    QString problem;
    int pages = 0;
    while (!cancelRequested()) {
        SANE_Status started = sane_start(m_device);
        // An empty feeder is a normal end only after a page; before the first one it is reported
        // as the device's status.
        if (started == SANE_STATUS_NO_DOCS && pages > 0)
            break; // the feeder is empty: the batch is done
        if (started != SANE_STATUS_GOOD) {
            status = started;
            break;
        }
        // One frame, or a red, a green and a blue frame from a three-pass
        // scanner, each started on its own.
        QVector<VyScanFrame> frames;
        bool complete = true;
        for (;;) {
            VyScanFrame frame;
            complete = readFrame(&frame, &status, &problem);
            if (!complete)
                break;
            frames.append(frame);
            if (frame.parameters.last_frame || frames.size() >= 3)
                break;
            started = sane_start(m_device);
            if (started != SANE_STATUS_GOOD) {
                status = started;
                complete = false;
                break;
            }
        }
        if (!complete)
            break;
        const QImage image = dibToImage(frames, m_dpi);
        frames.clear();
        if (image.isNull()) {
            problem = tr("The scanner sent a page that cannot be read.");
            break;
        }
        ++pages;
        emit sPageScanned(image);
        if (!m_feeder)
            break;
    }
    // Covers a cancel seen between pages; an earlier error or problem text is kept.
    if (cancelRequested() && status == SANE_STATUS_GOOD && problem.isEmpty())
        status = SANE_STATUS_CANCELLED;
    // Ends the batch in every case (also after the last page).
    sane_cancel(m_device);
    emit sScanEnded(int(status), problem, pages);
}
