// Form submission and mail through the host's script platform.
#include "formfill/submission.h"

#include "core/strings.h"
#include "fpdf_save.h"

#include <cctype>

namespace vy {
namespace formfill {

namespace {

// Folds a missing form, info or platform into one null, so callers need a single test.
IPDF_JSPLATFORM *platformOf(FPDF_FORMHANDLE form)
{
    return form && form->info ? form->info->m_pJsPlatform : nullptr;
}

// Converts nothing: the string must already hold the bytes utf8ToWideString made, and the pointer
// is good only while that string lives unchanged.
FPDF_WIDESTRING wideOf(const std::string &w)
{
    return reinterpret_cast<FPDF_WIDESTRING>(w.data());
}

// Collects a saved document in memory. FPDF_SaveAsCopy passes the base struct back to write, which
// casts it to this type to reach bytes.
struct MemoryWriter : FPDF_FILEWRITE
{
    std::string bytes;
    static int write(FPDF_FILEWRITE *self, const void *data, unsigned long size)
    {
        // An exception must not travel through the library that calls this, so running out of
        // memory is reported as a failed write.
        try {
            static_cast<MemoryWriter *>(self)->bytes.append(static_cast<const char *>(data), size);
            return 1;
        } catch (...) {
            return 0;
        }
    }
    MemoryWriter()
    {
        version = 1;
        WriteBlock = &MemoryWriter::write;
    }
};

// The file specification of a SubmitForm action's F: a string, or the
// UF or F of a dictionary.
std::string addressOf(const Pdf &pdf, pdf_obj *f)
{
    if (pdf.isDict(f))
        f = pdf.has(f, "UF") ? pdf.get(f, "UF") : pdf.get(f, "F");
    return pdf.text(f);
}

} // namespace

SubmitFormat formatNamed(const std::string &name)
{
    // Names are compared in upper case, so "xfdf" and "XFDF" agree; "XML" is taken as XFDF too.
    std::string upper;
    for (char c : name)
        upper += char(std::toupper(static_cast<unsigned char>(c)));
    if (upper == "PDF")
        return SubmitFormat::Pdf;
    if (upper == "XFDF" || upper == "XML")
        return SubmitFormat::Xfdf;
    if (upper == "HTML")
        return SubmitFormat::Html;
    return SubmitFormat::Fdf;
}

// The order of the tests settles combined flags: 0x24 has both the XFDF and the HTML bit and gives
// XFDF.
SubmitFormat formatOfFlags(int flags)
{
    if (flags & 0x100)
        return SubmitFormat::Pdf;
    if (flags & 0x20)
        return SubmitFormat::Xfdf;
    if (flags & 0x4)
        return SubmitFormat::Html;
    return SubmitFormat::Fdf;
}

bool submittable(const std::string &url)
{
    std::string scheme;
    for (char c : url) {
        if (c == ':')
            return scheme == "http" || scheme == "https";
        scheme += char(std::tolower(static_cast<unsigned char>(c)));
    }
    return false;
}

// The PDF format saves the whole document and ignores fields. A failed save gives an empty string,
// which submit turns into false.
std::string submissionData(const Pdf &pdf, SubmitFormat format, const std::vector<FormField> &fields)
{
    switch (format) {
    case SubmitFormat::Html:
        return htmlFormDataOf(pdf, fields);
    case SubmitFormat::Xfdf:
        return xfdfOf(pdf, fields);
    case SubmitFormat::Pdf: {
        MemoryWriter writer;
        if (!pdf.document() || !FPDF_SaveAsCopy(pdf.document(), &writer, 0))
            return {};
        return writer.bytes;
    }
    case SubmitFormat::Fdf:
        break;
    }
    return fdfOf(pdf, fields);
}

bool submit(FPDF_FORMHANDLE form, const Pdf &pdf, const std::string &url, SubmitFormat format,
            const std::vector<FormField> &fields)
{
    IPDF_JSPLATFORM *p = platformOf(form);
    if (!p || !p->Doc_submitForm || !submittable(url))
        return false;
    std::string data = submissionData(pdf, format, fields);
    // Empty data comes from a failed PDF save or from HTML data without a single pair.
    if (data.empty())
        return false;
    // Kept in a named variable so that the buffer outlives the host call.
    const std::string address = utf8ToWideString(url);
    p->Doc_submitForm(p, &data[0], int(data.size()), wideOf(address));
    return true;
}

bool submitAction(FPDF_FORMHANDLE form, const Pdf &pdf, pdf_obj *action)
{
    const int flags = pdf.toInt(pdf.get(action, "Flags"));
    return submit(form, pdf, addressOf(pdf, pdf.get(action, "F")), formatOfFlags(flags), actionFields(pdf, action));
}

// Mails the FDF of all fields, with no choice of fields, and does nothing when the host offers no
// mail callback.
void mailForm(FPDF_FORMHANDLE form, const Pdf &pdf, bool withUi, const std::string &to, const std::string &cc,
              const std::string &bcc, const std::string &subject, const std::string &message)
{
    IPDF_JSPLATFORM *p = platformOf(form);
    if (!p || !p->Doc_mail)
        return;
    std::string data = fdfOf(pdf, formFields(pdf));
    const std::string wTo = utf8ToWideString(to), wCc = utf8ToWideString(cc), wBcc = utf8ToWideString(bcc),
                      wSubject = utf8ToWideString(subject), wMessage = utf8ToWideString(message);
    // The host expects the subject before the copy recipients, unlike the parameter order of this
    // function.
    p->Doc_mail(p, &data[0], int(data.size()), withUi, wideOf(wTo), wideOf(wSubject), wideOf(wCc), wideOf(wBcc),
                wideOf(wMessage));
}

} // namespace formfill
} // namespace vy
