/*
 * Passes both save jobs on to VyQPDFInvocation, with the program path from findProgram() put in
 * front, and returns its result code unchanged.
 */
#include "VyQPDFSaveTools.h"

#include "VyQPDFInvocation.h"

VyQPDFSaveTools *VyQPDFSaveTools::instance()
{
    // Built on the first call and destroyed at program exit, so callers must not delete the
    // pointer.
    static VyQPDFSaveTools tools;
    return &tools;
}

int VyQPDFSaveTools::applySecurity(const VyPDFPlannedSecurity &p_plan, const QString &p_openPassword,
                                   const QString &p_path, VyProgressReportInterface *p_reporter, QString *p_reason)
{
    return VyQPDFInvocation::applySecurity(VyQPDFInvocation::findProgram(), p_plan, p_openPassword, p_path, p_reporter,
                                           p_reason);
}

int VyQPDFSaveTools::reduceFileSize(int p_profile, const QString &p_openPassword, const QString &p_path,
                                    VyProgressReportInterface *p_reporter, QString *p_reason)
{
    return VyQPDFInvocation::reduceFileSize(VyQPDFInvocation::findProgram(), p_profile, p_openPassword, p_path,
                                            p_reporter, p_reason);
}
