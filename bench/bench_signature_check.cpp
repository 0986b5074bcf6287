// The signatures panel's check of a file with 1,000 signatures: how long the
// signing tool takes, and the longest time the event loop went without
// answering meanwhile (a 5 ms timer's largest gap), for the check run in the
// background (start) and for the waiting run (fetch). The file: 4 MB, its
// signatures copies of one made by the tool, all over one byte range. See
// docs/performance.md.
#include "BenchUtil.h"
#include "VyPDFDigitalSignaturesInfoAndVerification.h"
#include "VyPDFSignToolRun.h"
#include "VySigningTestKeys.h"
#include "VyTestPdfWriter.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>

#include <cstdio>

namespace {

// The result of one check. The count is -1 when the check could not be started or the waiting run
// failed.
struct Measure
{
    double seconds = 0;
    double longestGapMs = 0;
    int signatures = 0;
};

// Calls p_run once, which must return the number of signatures. The timer can only fire while the
// event loop runs, so a blocked loop shows up as a long gap between ticks; with a responsive loop
// the gap stays near the interval of 5 ms.
template<typename Run>
Measure measure(Run p_run)
{
    QElapsedTimer clock;
    QElapsedTimer gap;
    Measure m;
    QTimer ticks;
    ticks.setInterval(5);
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        m.longestGapMs = qMax(m.longestGapMs, gap.nsecsElapsed() / 1e6);
        gap.restart();
    });
    clock.start();
    gap.start();
    ticks.start();
    m.signatures = p_run();
    // Counts the stretch since the last tick. Without it a run that never let the timer fire would
    // report a gap of 0 instead of its whole length.
    m.longestGapMs = qMax(m.longestGapMs, gap.nsecsElapsed() / 1e6);
    m.seconds = clock.nsecsElapsed() / 1e9;
    return m;
}

} // namespace

int main(int argc, char *argv[])
{
    // Has to be set before the application object is created, which is when Qt picks its platform
    // plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    VySigningTestKeys keys;
    if (!keys.make()) {
        std::fprintf(stderr, "%s\n", qPrintable(keys.error()));
        return 1;
    }
    // The directory of the generated keys also takes the PDF files written below.
    const QString dir = QFileInfo(keys.caCertificate()).absolutePath();
    // One real signature, made by the tool.
    VyTestPdfWriter one;
    one.addPage("/MediaBox [0 0 200 200]");
    VyTestPdfWriter::writeFile(dir + "/one.pdf", one.build());
    QProcess sign;
    sign.start(VY_PDFSIGN_TOOL, {"sign_add_pkcs12", "-if", dir + "/one.pdf", "-of", dir + "/one_signed.pdf", "-ksf",
                                 keys.keystore("good"), "-ksp", "-"});
    // The pin is sent over standard input, followed by a zero byte. Closing the channel then tells
    // the tool that no more input comes.
    sign.write(VySigningTestKeys::pin() + '\0');
    sign.closeWriteChannel();
    sign.waitForFinished(60000);
    QFile signedFile(dir + "/one_signed.pdf");
    if (!signedFile.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "signing failed\n");
        return 1;
    }
    // Latin-1 turns each byte into one character, so the binary parts of the file cannot upset the
    // search. The first match supplies the digits.
    const QRegularExpressionMatch contents =
            QRegularExpression("/Contents\\s*<([0-9A-Fa-f]+)>").match(QString::fromLatin1(signedFile.readAll()));
    // Without the zeros that pad Contents.
    QByteArray hex = contents.captured(1).toLatin1();
    // Removes two digits at a time, a whole byte, so the rest still has an even length: 3082A00000
    // becomes 3082A0.
    while (hex.endsWith("00"))
        hex.chop(2);

    // 1,000 signature fields over the same range of a 4 MB file.
    const int size = 4 * 1024 * 1024;
    VyTestPdfWriter pdf;
    pdf.addPage("/MediaBox [0 0 200 200]");
    QByteArray fields;
    for (int i = 0; i < 1000; ++i) {
        // With size = 4194304 the range is [0 2097152 2097252 2096952]: the first half, a hole of
        // 100 bytes, then the rest up to 100 bytes before the end.
        const int value = pdf.add("<< /Type /Sig /Filter /Adobe.PPKLite /SubFilter /adbe.pkcs7.detached /ByteRange [0 "
                                  + QByteArray::number(size / 2) + " " + QByteArray::number(size / 2 + 100) + " "
                                  + QByteArray::number(size / 2 - 200) + "] /Contents <" + hex + "> >>");
        // Each field has its own name, s0 to s999, and its own value object. The space after each
        // reference separates the entries of the Fields array.
        fields += VyTestPdfWriter::ref(pdf.add("<< /FT /Sig /T (s" + QByteArray::number(i) + ") /V "
                                               + VyTestPdfWriter::ref(value) + " >>"))
                  + ' ';
    }
    pdf.setCatalogEntries("/AcroForm << /Fields [" + fields + "] >>");
    // The byte ranges above were computed from this size, so the two must stay equal.
    pdf.setExactSize(size);
    const QString file = dir + "/s1000.pdf";
    VyTestPdfWriter::writeFile(file, pdf.build());
    VyPDFSignToolRun::setToolOverride(VY_PDFSIGN_TOOL);
    // Set before the first check, since processes started from here on inherit it.
    qputenv("SSL_CERT_FILE", QFile::encodeName(keys.caCertificate()));

    std::printf("signature check, %.1f MB file with 1000 signatures (longest event-loop gap):\n",
                QFileInfo(file).size() / 1048576.0);
    for (int run = 1; run <= 3; ++run) {
        // A new object for each measurement, so no run can reuse the results of another.
        const Measure background = measure([&] {
            VyPDFDigitalSignaturesInfoAndVerification info(file, QString());
            QEventLoop loop;
            // Connected before start() so that the signal cannot be missed. A failed check ends
            // the loop too, otherwise exec() would not return.
            QObject::connect(&info, &VyPDFDigitalSignaturesInfoAndVerification::sFetched, &loop,
                             [&](bool p_ok, const QString &p_error) {
                                 if (!p_ok)
                                     std::fprintf(stderr, "check failed: %s\n", qPrintable(p_error));
                                 loop.quit();
                             });
            if (!info.start(nullptr))
                return -1;
            // This loop also serves the timer in measure(), which is how the gaps during the
            // background check are seen.
            loop.exec();
            return int(info.signatures().size());
        });
        // Does the same work through fetch(), with no event loop started here.
        const Measure waiting = measure([&] {
            VyPDFDigitalSignaturesInfoAndVerification info(file, QString());
            return info.fetch(nullptr, nullptr) ? int(info.signatures().size()) : -1;
        });
        std::printf("  run %d: background %.3f s, longest gap %.1f ms (%d signatures) | waiting %.3f s, longest gap "
                    "%.1f ms\n",
                    run, background.seconds, background.longestGapMs, background.signatures, waiting.seconds,
                    waiting.longestGapMs);
    }
    return 0;
}
