/*
 * Counts the running modal loops in one shared notifier; the depth changes before the signal goes
 * out, so slots read the new value.
 */
#include "VyModalLoop.h"

VyModalLoopNotifier *VyModalLoopNotifier::instance()
{
    static VyModalLoopNotifier notifier;
    return &notifier;
}

VyModalLoopGuard::VyModalLoopGuard()
{
    VyModalLoopNotifier *notifier = VyModalLoopNotifier::instance();
    ++notifier->m_depth;
    emit notifier->sModalLoopStarted();
}

VyModalLoopGuard::~VyModalLoopGuard()
{
    VyModalLoopNotifier *notifier = VyModalLoopNotifier::instance();
    --notifier->m_depth;
    emit notifier->sModalLoopEnded();
}
