#pragma once

#include "VyPDFDocument.h"

// qpdf as the tool that protects and shrinks saved documents
// (VyPDFDocument::setSaveTools). qpdf is looked up at every run, so a tool
// installed or removed while the program runs is noticed.
class VyQPDFSaveTools : public VyPDFSaveTools
{
public:
    // The one object the program installs.
    static VyQPDFSaveTools *instance();

    int applySecurity(const VyPDFPlannedSecurity &p_plan, const QString &p_openPassword, const QString &p_path,
                      VyProgressReportInterface *p_reporter, QString *p_reason) override;
    int reduceFileSize(int p_profile, const QString &p_openPassword, const QString &p_path,
                       VyProgressReportInterface *p_reporter, QString *p_reason) override;
};
