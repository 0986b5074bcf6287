// Sending form data away: the host's submission (Doc_submitForm) with the
// data in the format asked for, and mail (Doc_mail). Only http and https
// addresses are submitted to; the host asks the user before anything is
// sent.
#ifndef VY_FORMFILL_SUBMISSION_H
#define VY_FORMFILL_SUBMISSION_H

#include "formfill/environment.h"
#include "formfill/form_data.h"

#include <string>

namespace vy {
namespace formfill {

enum class SubmitFormat { Fdf = 0, Html = 1, Xfdf = 2, Pdf = 3 };

// The format of a script's name ("FDF", "HTML", "XFDF", "PDF"; FDF for
// others) and of a SubmitForm action's flags (0x100 PDF, else 0x20 XFDF,
// else 0x4 HTML, else FDF).
SubmitFormat formatNamed(const std::string &name);
SubmitFormat formatOfFlags(int flags);

// Whether url is an http or https address.
bool submittable(const std::string &url);

// The data of the fields in the format (the whole document for PDF).
std::string submissionData(const Pdf &pdf, SubmitFormat format, const std::vector<FormField> &fields);

// Hands the data to the host's submission; false when nothing was handed
// on (no host member, an address that is not http or https, no data).
bool submit(FPDF_FORMHANDLE form, const Pdf &pdf, const std::string &url, SubmitFormat format,
            const std::vector<FormField> &fields);
// A SubmitForm action: its F address, Flags and Fields.
bool submitAction(FPDF_FORMHANDLE form, const Pdf &pdf, pdf_obj *action);

// Mails the form's FDF through the host (the texts UTF-8).
void mailForm(FPDF_FORMHANDLE form, const Pdf &pdf, bool withUi, const std::string &to, const std::string &cc,
              const std::string &bcc, const std::string &subject, const std::string &message);

} // namespace formfill
} // namespace vy

#endif
