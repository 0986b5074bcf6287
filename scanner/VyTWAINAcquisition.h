#pragma once

#include <QImage>
#include <QObject>
#include <QSharedPointer>

#include <functional>

class QWidget;
class VyTWAINSession;

// One acquisition from an open scanner: the scan window runs
// application-modal, and every page goes to the caller's store step as soon
// as it is finished, in order.
class VyTWAINAcquisition : public QObject
{
    Q_OBJECT
public:
    enum Result {
        Done, // the user scanned (pages may have been handed out)
        Cancelled, // closed before a page was finished: nothing handed out, nothing shown
        Failed, // the device failed; pages finished before were handed out
    };

    // Shows the scan window over p_parent's window (or standing alone) and
    // waits for it. A failure is shown as "Image acquisition failed." with
    // its reason once the window has closed.
    static Result acquire(const QSharedPointer<VyTWAINSession> &p_session, QWidget *p_parent,
                          const std::function<void(const QImage &)> &p_store);
};
