#pragma once

#include "VyProgressPopup.h"
#include "VyProgressReportInterface.h"

#include <QString>

class QWidget;

// Progress reporting through a VyProgressPopup, for one operation: created at
// its start (the pop-up is set up hidden until the delay has passed) and
// deleted at its end, which closes the pop-up. It joins the document
// library's reporter and the kit's pop-up, so it lives in the view library,
// the lowest that links both.
class VyPDFGeneralProgressReporter : public VyProgressReportInterface
{
public:
    VyPDFGeneralProgressReporter(QWidget *p_parent, const QString &p_labelText, int p_maximum, double p_delay,
                                 int p_placement, bool p_customTitleBar, const QString &p_windowTitle);
    ~VyPDFGeneralProgressReporter() override;

    VyProgressPopup &popup();

protected:
    void reportIfDue() override;
    void report() override;

private:
    VyProgressPopup m_popup;
    QString m_labelText;
};
