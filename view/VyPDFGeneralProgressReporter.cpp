/*
 * Turns an operation's counter into a pop-up that lives as long as the reporter: the constructor
 * sets it up, throttled reports update it, and the destructor closes it.
 */
#include "VyPDFGeneralProgressReporter.h"

#include <QLabel>
#include <QProgressBar>

VyPDFGeneralProgressReporter::VyPDFGeneralProgressReporter(QWidget *p_parent, const QString &p_labelText, int p_maximum,
                                                           double p_delay, int p_placement, bool p_customTitleBar,
                                                           const QString &p_windowTitle)
    : VyProgressReportInterface(p_maximum), m_popup(p_parent, p_delay, p_placement, p_customTitleBar),
      m_labelText(p_labelText)
{
    m_popup.show(p_labelText, p_windowTitle);
}

VyPDFGeneralProgressReporter::~VyPDFGeneralProgressReporter()
{
    m_popup.close();
}

VyProgressPopup &VyPDFGeneralProgressReporter::popup()
{
    return m_popup;
}

void VyPDFGeneralProgressReporter::reportIfDue()
{
    VyProgressReportInterface::reportIfDue();
    if (!isThrottled())
        report();
}

void VyPDFGeneralProgressReporter::report()
{
    if (!m_popup.exists())
        return;
    QProgressBar *bar = m_popup.progressBar();
    if (maximum() <= 0) {
        m_popup.setBusy();
        // Tested again because the pop-up may be gone after setBusy(), and its label is used next.
        if (!m_popup.exists())
            return;
        m_popup.label()->setText(QStringLiteral("%1 (%2)").arg(m_labelText).arg(value() + 1));
        m_popup.label()->repaint();
        m_popup.updateVisibility();
        return;
    }
    const double fraction = qBound(0.0, double(value()) / double(maximum()), 1.0);
    const int barValue = int(fraction * VyProgressPopup::BarRange);
    // Steps too small to move the bar cost no repaint. With a maximum of 200, a value of 50 gives
    // a quarter of BarRange, cut to a whole number; values past the maximum stay at the full
    // range.
    if (barValue == bar->value())
        return;
    bar->setMaximum(VyProgressPopup::BarRange);
    bar->setValue(barValue);
    bar->repaint();
    m_popup.updateVisibility();
}
