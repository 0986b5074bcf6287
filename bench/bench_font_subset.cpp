// Saving with face subsets: a 200-page document with three lines of text in
// one face on every page, saved as the program saves (VyPDFDocument::saveAs)
// with the face cut down to the glyphs shown (the font made under a font
// key, as the program embeds faces) and with the face embedded whole (the
// same font without a key, which saving leaves whole), in alternating
// rounds: the first save after writing the texts, and a second save of the
// same document. Beside it the size of the same file with the face subset
// by hb-subset and every stream recompressed by qpdf --recompress-flate.
// See docs/performance.md.
//
//   bench_font_subset [face.ttf] [rounds]
#include "BenchUtil.h"

#include "../tests/common/VyTestPdfWriter.h"

#include "VyPDFDocument.h"
#include "VyPDFLibrary.h"

#include "fpdf_edit.h"
#include "vypdf_text.h"

#include <QFile>
#include <QGuiApplication>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// The base file, the texts written into it and the reference's character list all count pages with
// this, so they stay in step.
const int kPages = 200;

QByteArray basePdf()
{
    VyTestPdfWriter pdf;
    for (int i = 0; i < kPages; ++i)
        pdf.addPage("/MediaBox [0 0 612 792] /Resources "
                            + VyTestPdfWriter::fontResources({VyTestPdfWriter::type1Font()}),
                    VyTestPdfWriter::fillRect(40, 700, 532, 40, 0.2, 0.4, 0.8)
                            + VyTestPdfWriter::text(50, 650, 14, "Chapter " + QByteArray::number(i + 1)));
    return pdf.build();
}

// The page counts from 0 and is shown from 1; the line must be 0 to 2. Over 200 pages the numbers
// bring in all ten digits, and the second and third lines add characters outside ASCII, so the
// subset has to cover more than plain letters.
QString pageLine(int page, int line)
{
    static const QStringList lines = {QStringLiteral("The quick brown fox jumps over the lazy dog, page %1."),
                                      QStringLiteral("Sphinx of black quartz, judge my vow \u2013 Nr. %1!"),
                                      QStringLiteral("Gr\u00fc\u00dfe aus K\u00f6ln; \u00e9t\u00e9 %1 (\u20ac 42,50)")};
    return lines.at(line).arg(page + 1);
}

// The base document with the text boxes written in the face: under a font
// key (cut down when saved) or without one (saved whole).
std::unique_ptr<VyPDFDocument> withTexts(const QString &base, const QByteArray &program, bool keyed)
{
    auto document = std::make_unique<VyPDFDocument>(base, QString(), nullptr);
    // Held until the function returns, across all the direct engine calls below; the caller then
    // saves without it.
    VyPDFEngineLocker locker;
    FPDF_DOCUMENT doc = document->handle();
    const QByteArray key = "Face|" + QByteArray(16, '\x11');
    // One font serves all 600 text objects of the document. The key and its length are the only
    // difference between the two variants, so a difference in time or size comes from how saving
    // treats the face.
    FPDF_FONT font = FPDFText_LoadFont(doc, reinterpret_cast<const unsigned char *>(program.constData()),
                                       unsigned(program.size()), FPDF_FONT_TRUETYPE, 1,
                                       keyed ? reinterpret_cast<const unsigned char *>(key.constData()) : nullptr,
                                       keyed ? key.size() : 0);
    for (int p = 0; p < kPages; ++p) {
        FPDF_PAGE page = FPDF_LoadPage(doc, p);
        for (int l = 0; l < 3; ++l) {
            const QString text = pageLine(p, l);
            FPDF_PAGEOBJECT t = FPDFPageObj_CreateTextObj(doc, font, 12);
            // The segment points into the QString's own buffer, so text must stay alive and
            // unchanged until the segments are set.
            const FPDF_WIDESTRING segments[] = {reinterpret_cast<FPDF_WIDESTRING>(text.utf16())};
            VyPDFTextObj_SetSegments(t, 1, segments, nullptr);
            // Baselines at y = 400, 380 and 360, below the heading at 650.
            FPDFPageObj_Transform(t, 1, 0, 0, 1, 60, 400 - 20 * l);
            FPDFPage_InsertObject(page, t, -1);
        }
        // Must come after the inserts and before the page is closed: without it the new objects
        // would not reach the content stream and the saved file would lack the texts.
        FPDFPage_GenerateContent(page, 1);
        FPDF_ClosePage(page);
    }
    FPDFFont_Close(font);
    return document;
}

// Saves a copy as the program does; milliseconds.
double save(VyPDFDocument *p_document, const QString &p_path)
{
    // The clock spans all three steps, so work that moves from saveAs into the preparation or the
    // finish still counts.
    const auto t0 = bench::Clock::now();
    p_document->prepareSave();
    p_document->saveAs(p_path, 0, nullptr, true, false, 4);
    p_document->finishSave();
    return bench::seconds(t0, bench::Clock::now()) * 1000.0;
}

// Waits up to ten minutes and returns the standard output. Exit code 3 passes because qpdf uses it
// for success with warnings. A failure is only reported on stderr and the output is returned all
// the same, so callers must cope with an empty result.
QByteArray run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(600000);
    if (process.exitStatus() != QProcess::NormalExit || (process.exitCode() != 0 && process.exitCode() != 3))
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(program), process.readAllStandardError().constData());
    return process.readAllStandardOutput();
}

// The whole-face file with its face program replaced by hb-subset's
// subset (glyph ids kept) of the texts' characters, then qpdf
// --recompress-flate; its size, or -1.
qint64 referenceSize(const QTemporaryDir &dir, const QString &whole, const QString &face)
{
    // Built from the same pageLine calls as the documents, so the subset gets every character that
    // the pages show in this face.
    QString text;
    for (int p = 0; p < kPages; ++p)
        for (int l = 0; l < 3; ++l)
            text += pageLine(p, l);
    QFile textFile(dir.filePath("text.txt"));
    textFile.open(QIODevice::WriteOnly);
    textFile.write(text.toUtf8());
    textFile.close();
    const QString subset = dir.filePath("hb-subset.ttf");
    // The page contents are not rewritten, so their codes must still lead to the same glyphs;
    // renumbered ids would show wrong ones.
    run("hb-subset", {"--retain-gids", "--text-file=" + textFile.fileName(), "--output-file=" + subset, face});
    // Entry 0 of the array is qpdf's header, entry 1 the map of objects. If qpdf gave no usable
    // JSON, both are undefined, the map is empty and the function ends with -1.
    const QJsonArray qpdf = QJsonDocument::fromJson(run("qpdf", {"--json", "--json-key=qpdf", whole}))
                                    .object()[QStringLiteral("qpdf")]
                                    .toArray();
    const QJsonObject objects = qpdf.at(1).toObject();
    QString program;
    // The face program is recognised by /Length1, the unpacked length that a TrueType font stream
    // carries. Objects that are not streams yield undefined values and drop out. Should several
    // match, the last one is taken.
    for (auto it = objects.begin(); it != objects.end(); ++it) {
        if (it.value()[QStringLiteral("stream")][QStringLiteral("dict")].toObject().contains(
                    QStringLiteral("/Length1")))
            program = it.key();
    }
    if (program.isEmpty())
        return -1;
    QJsonObject stream;
    // The data file is the raw subset, so the dictionary names no filter and /Length1 is simply
    // the file's size.
    stream[QStringLiteral("dict")] = QJsonObject {{QStringLiteral("/Length1"), QFileInfo(subset).size()}};
    stream[QStringLiteral("datafile")] = subset;
    // The header is passed back unchanged, as qpdf needs it to read the update. Only the one
    // object is listed, so the others stay as they are in the whole-face file.
    const QJsonObject update {{QStringLiteral("qpdf"),
                               QJsonArray {qpdf.at(0), QJsonObject {{program, QJsonObject {{"stream", stream}}}}}}};
    QFile updateFile(dir.filePath("update.json"));
    updateFile.open(QIODevice::WriteOnly);
    updateFile.write(QJsonDocument(update).toJson());
    updateFile.close();
    const QString replaced = dir.filePath("replaced.pdf"), reference = dir.filePath("reference.pdf");
    run("qpdf", {"--update-from-json=" + updateFile.fileName(), whole, replaced});
    run("qpdf", {"--recompress-flate", replaced, reference});
    // A file that was never written has size 0, which main treats like -1 and prints as a ratio of
    // 0.00.
    return QFileInfo(reference).size();
}

} // namespace

int main(int argc, char *argv[])
{
    // Line buffering lets each result appear at once even when the output goes to a pipe.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    // Must be set before the application object is made, since Qt picks its platform plugin there;
    // no display is needed then.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QString face = QString::fromLocal8Bit(argc > 1 ? argv[1] : "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    // At least one round, since atoi gives 0 for text that is no number.
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 11;
    QFile faceFile(face);
    if (!faceFile.open(QIODevice::ReadOnly)) {
        std::printf("usage: bench_font_subset [face.ttf] [rounds]\n");
        return 2;
    }
    const QByteArray program = faceFile.readAll();
    VyPDFLibrary::instance()->initialize();
    QTemporaryDir dir;
    const QString base = dir.filePath("base.pdf");
    VyTestPdfWriter::writeFile(base, basePdf());
    const QString subsetPath = dir.filePath("subset.pdf"), wholePath = dir.filePath("whole.pdf");
    // The first index is the bool itself: 0 is the whole face, 1 the subset.
    std::vector<double> times[2][2]; // [subset][first, second save]
    for (int r = 0; r < rounds; ++r) {
        // Round 0 saves the subset first and then the whole face, round 1 the other way round, so
        // a drift in the machine's speed does not always hit the same variant.
        for (int which = 0; which < 2; ++which) {
            // Alternating, the order swapped every round.
            const bool subset = (r + which) % 2 == 0;
            // A fresh document each time, made outside the clock, so that n = 0 really is a first
            // save. The second save goes to the same path.
            std::unique_ptr<VyPDFDocument> document = withTexts(base, program, subset);
            for (int n = 0; n < 2; ++n)
                times[subset][n].push_back(save(document.get(), subset ? subsetPath : wholePath));
        }
    }
    std::printf("save %d pages, 3 lines per page in %s, median of %d alternating rounds:\n", kPages,
                qPrintable(QFileInfo(face).fileName()), rounds);
    for (int n = 0; n < 2; ++n) {
        const double subsetMs = bench::median(times[1][n]), wholeMs = bench::median(times[0][n]);
        // Subset 110 ms against whole 100 ms prints +10.0 %; a negative figure means the subset
        // was quicker.
        std::printf("  %s save: face subset %.1f ms, face whole %.1f ms: subset costs %+.1f %%\n",
                    n == 0 ? "first" : "second", subsetMs, wholeMs, (subsetMs / wholeMs - 1.0) * 100.0);
    }
    // Both paths hold what the last round's second save left, so these are sizes after two saves.
    const qint64 size = QFileInfo(subsetPath).size();
    std::printf("  sizes: face subset %lld bytes, face whole %lld bytes\n", size, QFileInfo(wholePath).size());
    {
        // One text box of a few words on a 4 KB one-page file.
        VyTestPdfWriter one;
        one.addPage("/MediaBox [0 0 612 792] /Resources "
                            + VyTestPdfWriter::fontResources({VyTestPdfWriter::type1Font()}),
                    VyTestPdfWriter::text(50, 700, 14, "A page of 4 KB"));
        // Set before build(), so that the file starts at exactly the size quoted in the printed
        // line.
        one.setExactSize(4096);
        const QString small = dir.filePath("small.pdf");
        VyTestPdfWriter::writeFile(small, one.build());
        qint64 sizes[2] = {0, 0};
        // keyed doubles as the index into sizes: 0 the whole face, 1 the subset.
        for (int keyed = 0; keyed < 2; ++keyed) {
            auto document = std::make_unique<VyPDFDocument>(small, QString(), nullptr);
            {
                // The inner block releases the lock before save(), just as returning from
                // withTexts does.
                VyPDFEngineLocker locker;
                const QByteArray key = "Face|" + QByteArray(16, '\x11');
                FPDF_FONT font = FPDFText_LoadFont(
                        document->handle(), reinterpret_cast<const unsigned char *>(program.constData()),
                        unsigned(program.size()), FPDF_FONT_TRUETYPE, 1,
                        keyed ? reinterpret_cast<const unsigned char *>(key.constData()) : nullptr,
                        keyed ? key.size() : 0);
                FPDF_PAGE page = FPDF_LoadPage(document->handle(), 0);
                const QString text = QStringLiteral("A text box of a few words");
                FPDF_PAGEOBJECT t = FPDFPageObj_CreateTextObj(document->handle(), font, 12);
                const FPDF_WIDESTRING segments[] = {reinterpret_cast<FPDF_WIDESTRING>(text.utf16())};
                VyPDFTextObj_SetSegments(t, 1, segments, nullptr);
                FPDFPageObj_Transform(t, 1, 0, 0, 1, 60, 600);
                FPDFPage_InsertObject(page, t, -1);
                FPDFPage_GenerateContent(page, 1);
                FPDF_ClosePage(page);
                FPDFFont_Close(font);
            }
            const QString out = dir.filePath(keyed ? "small-subset.pdf" : "small-whole.pdf");
            save(document.get(), out);
            // Taken after a single save, unlike the sizes of the large files.
            sizes[keyed] = QFileInfo(out).size();
        }
        std::printf("one text box on a 4096-byte file: face subset %lld bytes, face whole %lld bytes\n", sizes[1],
                    sizes[0]);
    }
    // Runs after the timed rounds because it reads the finished whole-face file; its own programs
    // are not part of any time.
    const qint64 reference = referenceSize(dir, wholePath, face);
    std::printf("whole file with hb-subset's subset, qpdf --recompress-flate: %lld bytes; ours %.2f x that\n",
                reference, reference > 0 ? double(size) / double(reference) : 0.0);
    // Comes last: every document above lived in an inner scope and is gone by now, so none is
    // closed after the library.
    VyPDFLibrary::instance()->shutdown();
    return 0;
}
