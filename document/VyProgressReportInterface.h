#pragma once

#include <QElapsedTimer>
#include <QTime>

// A progress counter with a maximum for long operations on the GUI thread.
// A maximum of 0 or less means the total is unknown. With throttling on,
// reports are made at most once per interval (measured on a monotonic clock).
class VyProgressReportInterface
{
public:
    explicit VyProgressReportInterface(int p_maximum);
    virtual ~VyProgressReportInterface();

    VyProgressReportInterface(const VyProgressReportInterface &) = delete;
    VyProgressReportInterface &operator=(const VyProgressReportInterface &) = delete;

    void setValue(int p_value);
    void advance(int p_delta);
    // The interval is read as a duration: its time of day since midnight.
    void setThrottling(bool p_on, const QTime &p_interval);
    void setMaximum(int p_maximum);

    int value() const;
    int maximum() const;
    bool isThrottled() const;
    int intervalMs() const;

protected:
    // Called after every change of the value.
    virtual void reportIfDue();
    // Shows the current state; the base does nothing.
    virtual void report();

private:
    int m_maximum;
    int m_value = 0;
    bool m_throttled = false;
    int m_intervalMs = 100;
    QElapsedTimer m_lastReport;
};
