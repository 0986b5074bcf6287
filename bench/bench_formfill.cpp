// Form filling benchmark, scripts allowed:
// - a page of 300 text fields (each with keystroke and format scripts), one
//   of them focused; each key goes through FORM_OnChar (which runs the
//   keystroke script), then the page is drawn at 100 % as the view draws it
//   (page render with annotations, then the form layer with FPDF_FFLDraw).
//   Reported: the key-to-page time, median and 95th percentile, beside
//   "mutool draw -r 72 -c rgba" of the same page (one process per draw,
//   start-up included, rendering only: no output file) as the peer's full
//   page draw;
// - a form of 1,000 calculated fields (each the one before plus 1, in the
//   calculation order): the time from committing a new value into the
//   first field to the end of the calculation pass over all of them.
//
//   bench_formfill [--fields N] [--keys N] [--calculated N] [--keep file.pdf]
#include "BenchUtil.h"
#include "VyTestPdfWriter.h"

#include "fpdf_formfill.h"
#include "vypdf_annot.h"
#include "vypdf_field.h"

#include <QByteArray>
#include <QDir>

#include <cstring>
#include <string>

namespace {

using bench::Clock;
using bench::seconds;

QByteArray form(int fields)
{
    VyTestPdfWriter pdf;
    const int page = pdf.addPage("/MediaBox [0 0 612 792]");
    QByteArray list;
    for (int i = 0; i < fields; ++i) {
        const double x = 10 + (i % 10) * 60, y = 10 + (i / 10) * 25;
        const QByteArray rect = "/Rect [" + QByteArray::number(x) + ' ' + QByteArray::number(y) + ' '
                                + QByteArray::number(x + 56) + ' ' + QByteArray::number(y + 20) + "]";
        const int n = pdf.addAnnotation(
                page, "/Subtype /Widget /FT /Tx /F 4 /T (f" + QByteArray::number(i) + ") /V (" + QByteArray::number(i)
                              + ") " + rect
                              + " /MK << /BG [1] /BC [0] >> /AA << /K << /S /JavaScript /JS (AFNumber_Keystroke(2, 0, "
                                "0, 0, \"\", true);) >> /F << /S /JavaScript /JS (AFNumber_Format(2, 0, 0, 0, \"\", "
                                "true);) >> >>");
        list += VyTestPdfWriter::ref(n) + ' ';
    }
    pdf.setCatalogEntries("/AcroForm << /Fields [" + list
                          + "] /DA (/Helv 10 Tf 0 g) /DR << /Font << /Helv << /Type /Font /Subtype /Type1 /BaseFont "
                            "/Helvetica /Encoding /WinAnsiEncoding >> >> >> >>");
    return pdf.build();
}

// Calculated fields c0 .. c(n-1): c0 is typed into, each other one is the
// one before plus 1; the calculation order lists them in sequence.
QByteArray calculatedForm(int fields)
{
    VyTestPdfWriter pdf;
    const int page = pdf.addPage("/MediaBox [0 0 612 792]");
    QByteArray list;
    for (int i = 0; i < fields; ++i) {
        // 20 columns of 50 rows of small fields (the default of 1,000 fits).
        const double x = 5 + (i % 20) * 30, y = 5 + (i / 20 % 50) * 15.5;
        const QByteArray rect = "/Rect [" + QByteArray::number(x) + ' ' + QByteArray::number(y) + ' '
                                + QByteArray::number(x + 28) + ' ' + QByteArray::number(y + 14) + "]";
        const QByteArray calc =
                i == 0 ? QByteArray()
                       : " /AA << /C << /S /JavaScript /JS "
                                 + VyTestPdfWriter::literal("event.value = Number(this.getField('c"
                                                            + QByteArray::number(i - 1) + "').value) + 1;")
                                 + " >> >>";
        const int n = pdf.addAnnotation(page, "/Subtype /Widget /FT /Tx /F 4 /T (c" + QByteArray::number(i) + ") "
                                                      + rect + calc);
        list += VyTestPdfWriter::ref(n) + ' ';
    }
    pdf.setCatalogEntries("/AcroForm << /Fields [" + list + "] /CO [" + list
                          + "] /DA (/Helv 10 Tf 0 g) /DR << /Font << /Helv << /Type /Font /Subtype /Type1 /BaseFont "
                            "/Helvetica /Encoding /WinAnsiEncoding >> >> >> >>");
    return pdf.build();
}

// How often the host was asked to allow a script (each keystroke script
// asks once).
int g_asked = 0;

// A host that allows scripts and has a script platform (no dialogs).
struct ScriptHost
{
    FPDF_FORMFILLINFO info {};
    IPDF_JSPLATFORM platform {};
    ScriptHost()
    {
        info.version = 2;
        info.FFI_VyIsJavaScriptAllowed = [](FPDF_FORMFILLINFO *) {
            ++g_asked;
            return 1;
        };
        platform.version = 3;
        platform.m_pFormfillinfo = &info;
        info.m_pJsPlatform = &platform;
    }
};

// Milliseconds from committing "1" into the first calculated field to the
// end of the pass; the last field's value (the pass reached it) in last.
double calculationPass(const std::string &path, std::string &last)
{
    FPDF_DOCUMENT doc = FPDF_LoadDocument(path.c_str(), nullptr);
    FPDF_PAGE page = doc ? FPDF_LoadPage(doc, 0) : nullptr;
    if (!page)
        return -1;
    ScriptHost host;
    FPDF_FORMHANDLE formHandle = FPDFDOC_InitFormFillEnvironment(doc, &host.info);
    FORM_OnAfterLoadPage(page, formHandle);
    FORM_OnLButtonDown(formHandle, page, 0, 15, 10);
    FORM_OnLButtonUp(formHandle, page, 0, 15, 10);
    FORM_OnChar(formHandle, page, '1', 0);
    const auto t0 = Clock::now();
    FORM_ForceToKillFocus(formHandle);
    const double ms = seconds(t0, Clock::now()) * 1000;
    FORM_OnBeforeClosePage(page, formHandle);
    FPDFDOC_ExitFormFillEnvironment(formHandle);
    const int count = VyPDFPage_GetAnnotDictCount(doc, 0);
    VYPDF_ANNOTDICT lastField = count > 0 ? VyPDFPage_GetAnnotDict(doc, 0, count - 1) : nullptr;
    std::vector<unsigned short> wide(64);
    const unsigned long n = lastField ? VyPDFField_GetValue(lastField, wide.data(), wide.size() * 2) : 0;
    last.clear();
    for (unsigned long k = 0; k + 1 < n / 2 && k < wide.size(); ++k)
        last += char(wide[k]);
    FPDF_ClosePage(page);
    FPDF_CloseDocument(doc);
    return ms;
}

} // namespace

int main(int argc, char **argv)
{
    int fields = 300, keys = 200, calculated = 1000;
    std::string keep;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--fields"))
            fields = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--keys"))
            keys = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--calculated"))
            calculated = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--keep"))
            keep = argv[i + 1];
    }
    const std::string path = keep.empty() ? QDir::tempPath().toStdString() + "/bench_formfill.pdf" : keep;
    if (!VyTestPdfWriter::writeFile(QString::fromStdString(path), form(fields)))
        return 1;

    FPDF_InitLibrary();
    FPDF_DOCUMENT doc = FPDF_LoadDocument(path.c_str(), nullptr);
    FPDF_PAGE page = doc ? FPDF_LoadPage(doc, 0) : nullptr;
    if (!page)
        return 1;
    ScriptHost host;
    FPDF_FORMHANDLE formHandle = FPDFDOC_InitFormFillEnvironment(doc, &host.info);
    FORM_OnAfterLoadPage(page, formHandle);
    FPDF_SetFormFieldHighlightColor(formHandle, 0, 0xFFA060);
    FPDF_SetFormFieldHighlightAlpha(formHandle, 80);
    FORM_OnLButtonDown(formHandle, page, 0, 40, 20);
    FORM_OnLButtonUp(formHandle, page, 0, 40, 20);

    const int w = 612, h = 792;
    FPDF_BITMAP bitmap = FPDFBitmap_CreateEx(w, h, FPDFBitmap_BGRA, nullptr, 0);
    std::vector<double> times;
    for (int k = 0; k < keys; ++k) {
        const auto t0 = Clock::now();
        FORM_OnChar(formHandle, page, k % 10 == 9 ? 8 : '0' + k % 10, 0);
        FPDFBitmap_FillRect(bitmap, 0, 0, w, h, 0xFFFFFFFF);
        FPDF_RenderPageBitmap(bitmap, page, 0, 0, w, h, 0, FPDF_ANNOT);
        FPDF_FFLDraw(formHandle, bitmap, page, 0, 0, w, h, 0, FPDF_ANNOT);
        times.push_back(seconds(t0, Clock::now()) * 1000);
    }
    const int keyScripts = g_asked;
    std::sort(times.begin(), times.end());
    const double p50 = bench::median(times);
    const double p95 = times[size_t(times.size() * 95 / 100)];
    FPDFBitmap_Destroy(bitmap);
    FORM_ForceToKillFocus(formHandle);
    FORM_OnBeforeClosePage(page, formHandle);
    FPDFDOC_ExitFormFillEnvironment(formHandle);
    FPDF_ClosePage(page);
    FPDF_CloseDocument(doc);

    const std::string calcPath = QDir::tempPath().toStdString() + "/bench_formfill_calc.pdf";
    std::vector<double> passes;
    std::string last;
    if (VyTestPdfWriter::writeFile(QString::fromStdString(calcPath), calculatedForm(calculated))) {
        for (int r = 0; r < 5; ++r)
            passes.push_back(calculationPass(calcPath, last));
        std::remove(calcPath.c_str());
    }
    FPDF_DestroyLibrary();

    std::vector<double> peer;
    for (int r = 0; r < 5; ++r)
        peer.push_back(bench::runMutoolRender({path}, 72) * 1000);
    std::printf("fields %d, keys %d (%d scripts allowed): key to drawn page p50 %.1f ms, p95 %.1f ms; mutool draw "
                "-r 72 -c rgba of the page %.1f ms (median of 5)\n",
                fields, keys, keyScripts, p50, p95, bench::median(peer));
    if (!passes.empty())
        std::printf("calculation pass over %d fields: %.1f ms (median of 5; the last field holds \"%s\")\n", calculated,
                    bench::median(passes), last.c_str());
    if (keep.empty())
        std::remove(path.c_str());
    return 0;
}
