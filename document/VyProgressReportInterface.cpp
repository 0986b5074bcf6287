/*
 * Keeps a clamped counter and decides when a change of it is shown. Changes run from advance
 * through setValue to the virtual reportIfDue, which calls report once the interval has passed; a
 * subclass overrides report to display the state.
 */
#include "VyProgressReportInterface.h"

#include <QtGlobal>

VyProgressReportInterface::VyProgressReportInterface(int p_maximum) : m_maximum(p_maximum)
{
    // The timer must run before the first reportIfDue, since elapsed() is undefined on a timer
    // never started.
    m_lastReport.start();
}

VyProgressReportInterface::~VyProgressReportInterface() = default;

void VyProgressReportInterface::setValue(int p_value)
{
    int value = p_value;
    // A maximum of 0 or less means "unknown": the value then only counts up.
    if (m_maximum > 0)
        value = qMin(value, m_maximum);
    value = qMax(value, 0);
    if (value == m_value)
        return;
    m_value = value;
    reportIfDue();
}

void VyProgressReportInterface::advance(int p_delta)
{
    // Saturate instead of overflowing on absurd deltas.
    const qint64 target = qint64(m_value) + p_delta;
    setValue(int(qBound<qint64>(INT_MIN, target, INT_MAX)));
}

void VyProgressReportInterface::setThrottling(bool p_on, const QTime &p_interval)
{
    m_throttled = p_on;
    m_intervalMs = p_interval.isValid() ? p_interval.msecsSinceStartOfDay() : 0;
}

void VyProgressReportInterface::setMaximum(int p_maximum)
{
    m_maximum = p_maximum;
}

int VyProgressReportInterface::value() const
{
    return m_value;
}
int VyProgressReportInterface::maximum() const
{
    return m_maximum;
}
bool VyProgressReportInterface::isThrottled() const
{
    return m_throttled;
}
int VyProgressReportInterface::intervalMs() const
{
    return m_intervalMs;
}

void VyProgressReportInterface::reportIfDue()
{
    // A change that comes too early is not queued; a later one shows the value current by then.
    if (m_throttled && m_lastReport.elapsed() > m_intervalMs) {
        report();
        m_lastReport.restart();
    }
}

void VyProgressReportInterface::report() { }
