/*
 * Hands the document model two callbacks that run qpdf, one applying planned security and one
 * reducing the file size. Installing them starts no program. The lambdas capture nothing, so they
 * stay valid after install() returns, and each passes the caller's progress reporter and reason
 * pointer straight on to VyQPDFInvocation.
 */
#include "VyQPDFSaveTools.h"

#include "VyPDFDocument.h"
#include "VyQPDFInvocation.h"

namespace VyQPDFSaveTools {

void install()
{
    VyPDFSaveTools tools;
    tools.applySecurity = [](const VyPDFPlannedSecurity &p_plan, const QString &p_openPassword, const QString &p_path,
                             VyProgressReportInterface *p_reporter, QString *p_reason) {
        return VyQPDFInvocation::applySecurity(VyQPDFInvocation::findProgram(), p_plan, p_openPassword, p_path,
                                               p_reporter, p_reason);
    };
    tools.reduceFileSize = [](int p_profile, const QString &p_openPassword, const QString &p_path,
                              VyProgressReportInterface *p_reporter, QString *p_reason) {
        return VyQPDFInvocation::reduceFileSize(VyQPDFInvocation::findProgram(), p_profile, p_openPassword, p_path,
                                                p_reporter, p_reason);
    };
    VyPDFDocument::setSaveTools(tools);
}

} // namespace VyQPDFSaveTools
