#pragma once

#include <QObject>

class QTimer;

// One notification for any number of edits in one turn of the event loop:
// schedule() replaces a pending zero-interval single shot with a new one,
// cancel() drops it; sTriggered comes from the event loop.
class VyDelayedNotification : public QObject
{
    Q_OBJECT

public:
    explicit VyDelayedNotification(QObject *p_parent = nullptr);
    ~VyDelayedNotification() override;

    void schedule();
    void cancel();
    bool isPending() const { return m_timer != nullptr; }

signals:
    void sTriggered();

private:
    void onTimeout();

    QTimer *m_timer = nullptr;
};
