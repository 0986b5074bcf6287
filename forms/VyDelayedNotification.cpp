/*
 * Folds a burst of schedule() calls into one sTriggered, sent by a zero-interval timer that each
 * call makes anew.
 */
#include "VyDelayedNotification.h"

#include <QTimer>

VyDelayedNotification::VyDelayedNotification(QObject *p_parent) : QObject(p_parent) { }

VyDelayedNotification::~VyDelayedNotification()
{
    cancel();
}

void VyDelayedNotification::schedule()
{
    cancel();
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    m_timer->setTimerType(Qt::PreciseTimer);
    m_timer->setInterval(0);
    connect(m_timer, &QTimer::timeout, this, &VyDelayedNotification::onTimeout);
    m_timer->start();
}

void VyDelayedNotification::cancel()
{
    if (!m_timer)
        return;
    m_timer->disconnect(this);
    m_timer->stop();
    delete m_timer;
    m_timer = nullptr;
}

void VyDelayedNotification::onTimeout()
{
    // The timer is inside its own signal: it goes once that has returned.
    QTimer *fired = m_timer;
    // Cleared before the signal, so a slot that calls schedule() gets a fresh timer and
    // isPending() is already false there.
    m_timer = nullptr;
    fired->disconnect(this);
    fired->deleteLater();
    emit sTriggered();
}
