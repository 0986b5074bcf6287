// Office conversion: the converter's progress lines, output names, exit
// codes and messages, the private copy an export hands over (a stand-in
// converter), and with LibreOffice DOCX, RTF and TXT imports and exports
// that a reader checks.
#include "VyPDFConverterHelper.h"
#include "converter/VyPDFConverterExitCodes.h"

#include "../common/VyFontLayerTestUtil.h"
#include "../common/VyPeerProgram.h"
#include "../common/VyTestPdfWriter.h"

#include <VyAsyncTask.h>
#include <VyMessageBox.h>
#include <VyPDFDocument.h>
#include <VyUserPrompts.h>

#include <QUrl>
#include <QtTest>

#include <memory>

namespace {

// A converter that logs its arguments and the mode of the folder of the PDF
// it was given, then ends with $VY_FAKE_EXIT.
const char FakeConverter[] = R"SH(#!/bin/sh
for a in "$@"; do printf '%s\n' "$a"; done > "$VY_FAKE_LOG"
for a in "$@"; do case "$a" in *.pdf.idt) stat -c 'mode=%a' "$(dirname "$a")" >> "$VY_FAKE_LOG"; test -s "$a" && echo written >> "$VY_FAKE_LOG";; esac; done
echo "Progress: 1 of 2 page(s) done."
exit "$VY_FAKE_EXIT"
)SH";

// The real converter, looked up below the folder of this test program, as opposed to the shell
// script in FakeConverter.
QString officeConverter()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/tools/VyPDFConverter/VyPDFConverter");
}

// True when one of the three things the office tests need is absent: LibreOffice, pdftotext or an
// executable converter. Those tests then skip instead of failing.
bool officeMissing()
{
    return VyAsyncTask::findOutsideProgram(QStringLiteral("soffice")).isEmpty()
           || QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()
           || !QFileInfo(officeConverter()).isExecutable();
}

QString pdfText(const QString &p_path)
{
    return QString::fromUtf8(runPeer(QStringLiteral("pdftotext"), {p_path, QStringLiteral("-")}).output);
}

// Runs of white space, among them line breaks and the form feed pdftotext puts after a page,
// become one blank, and the ends are cut. Comparisons thus look at words and not at layout.
QString simplified(const QString &p_text)
{
    return p_text.simplified();
}

// The file converted by a LibreOffice of the test's own (profile and
// output folder in p_office) to p_target; the converted file's path, empty
// when soffice failed.
QString convertedByOffice(const QTemporaryDir &p_office, const QString &p_file, const QString &p_target)
{
    const QString soffice = VyAsyncTask::findOutsideProgram(QStringLiteral("soffice"));
    // The profile of its own keeps this run apart from a LibreOffice the user has open, which
    // would otherwise take over the request.
    const VyPeerRun run =
            runPeer(soffice, {"--headless", "--norestore",
                              "-env:UserInstallation=" + QUrl::fromLocalFile(p_office.filePath("profile")).toString(),
                              "--convert-to", p_target, "--outdir", p_office.path(), p_file});
    // LibreOffice names the result after the input without its last suffix, so "table.xls" to
    // "csv" gives "table.csv" in p_office. p_target has to be a plain suffix for this to hold,
    // without a filter name after it.
    const QString converted = p_office.filePath(QFileInfo(p_file).completeBaseName() + QLatin1Char('.') + p_target);
    // The exit code alone is not enough, since soffice can end with 0 and write nothing. The empty
    // path then makes the check in the calling test fail.
    return run.exitCode == 0 && QFileInfo(converted).isFile() ? converted : QString();
}

} // namespace

class TestOfficeConversion : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase() { VyFontLayerTest::stop(); }
    // Runs after every test function and data row. Hooks set in a test may refer to its local
    // variables, so they must not outlive it.
    void cleanup() { VyUserPrompts::reset(); }
    void progressLines_data();
    void progressLines();
    void chunksInOrder();
    void outputNames_data();
    void outputNames();
    void existingImageFiles();
    void failureTexts_data();
    void failureTexts();
    void exportHandsOverAPrivateCopy_data();
    void exportHandsOverAPrivateCopy();
    void importFromOfficeFiles_data();
    void importFromOfficeFiles();
    void exportsThatReadersCheck();
    void sheetReadBackAsRows();
    void wordProcessingTextFlows_data();
    void wordProcessingTextFlows();

private:
    // Holds the files the tests write themselves. m_tmp is apart from it, so the export test can
    // tell the helper's private copy from the files of the test.
    QTemporaryDir m_dir;
    QTemporaryDir m_tmp;
    QStringList m_messages;
    QString m_saveAnswer;
};

void TestOfficeConversion::initTestCase()
{
    // A temporary folder of this test alone: what the export leaves in it
    // is compared, and other tests running beside it make and remove
    // folders of the same name pattern in the shared one.
    QVERIFY(m_tmp.isValid());
    // Set before the first test runs, so that every folder listing and export sees the same place.
    // The check below makes sure Qt follows the variable.
    qputenv("TMPDIR", QFile::encodeName(m_tmp.path()));
    QCOMPARE(QDir::tempPath(), m_tmp.path());
    VyFontLayerTest::startOnLiberation();
    QFile script(m_dir.filePath("converter"));
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write(FakeConverter);
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The converter process inherits the environment, which is how the script learns where to log.
    // VY_FAKE_EXIT reaches it the same way, set anew for each row.
    qputenv("VY_FAKE_LOG", QFile::encodeName(m_dir.filePath("log")));
}

void TestOfficeConversion::progressLines_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<double>("fraction");
    QTest::newRow("half") << "Progress: 1 of 2 page(s) done." << 0.5;
    // A count above the total is held at 1.0 instead of giving 12 / 10 = 1.2, and with no pages
    // 0.0 comes out where a plain division would have no result. The -1.0 of the later rows stands
    // for a line that reports no progress.
    QTest::newRow("more done than pages") << "Progress: 12 of 10 page(s) done." << 1.0;
    QTest::newRow("no pages") << "Progress: 0 of 0 page(s) done." << 0.0;
    QTest::newRow("without the bracketed s") << "Progress: 1 of 2 pages done." << -1.0;
    QTest::newRow("not a number") << "Progress: one of 2 page(s) done." << -1.0;
    QTest::newRow("other output") << "convert input.pdf" << -1.0;
}

void TestOfficeConversion::progressLines()
{
    QFETCH(QString, line);
    QFETCH(double, fraction);
    QCOMPARE(VyPDFConverterAsyncTaskProgressImplementation::parseProgressLine(line), fraction);
}

// The parser is fed as a running process would feed it: the whole output so far and the new part.
// A line counts once it is complete, and no line is reported twice.
void TestOfficeConversion::chunksInOrder()
{
    VyAsyncTask task(QStringLiteral("/bin/true"), {}, QVariant(), QString());
    VyPDFConverterAsyncTaskProgressImplementation parser;
    QList<double> seen;
    connect(&parser, &VyAsyncTaskProgressInterface::sProgressMade, [&seen](double p_f) { seen.append(p_f); });
    // The first chunk stops inside a word. "Progress: 1 of 4" gives 0.25 at once, while "Prog" has
    // to wait for the "ress: 2 of 4" of the second chunk, whose line ends in a carriage return and
    // a newline.
    const QString before = "Progress: 1 of 4 page(s) done.\nProg";
    parser.processOutput(&task, before, before);
    const QString all = before + "ress: 2 of 4 page(s) done.\r\nProgress: 3 of 4 page(s) done.\n";
    parser.processOutput(&task, all, all.mid(before.size()));
    QCOMPARE(seen, QList<double>({0.25, 0.5, 0.75}));
}

void TestOfficeConversion::outputNames_data()
{
    QTest::addColumn<QString>("file");
    // Export types as the tests here use them: 0 DOCX, 1 RTF, 2 TXT, 3 XLS, 4 the pages as PNG, 5
    // the pictures in the pages as PNG.
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("expected");
    QTest::newRow("docx beside the file") << "/d/report.pdf" << 0 << "/d/report.docx";
    QTest::newRow("capital suffix") << "/d/report.PDF" << 2 << "/d/report.txt";
    QTest::newRow("numbered backup") << "/d/report.pdf.000.bak" << 0 << "/d/report.pdf.docx";
    QTest::newRow("images") << "/d/report.pdf" << 4 << "/d/report.png";
}

void TestOfficeConversion::outputNames()
{
    QFETCH(QString, file);
    QFETCH(int, type);
    QFETCH(QString, expected);
    VyTestPdfWriter pdf;
    pdf.addPage("/MediaBox [0 0 200 200]");
    const QString path = m_dir.filePath("names.pdf");
    QVERIFY(pdf.write(path));
    // The name comes from the path alone; a document of its own gives it.
    VyPDFDocument fresh(QStringLiteral("Fresh"), {QSizeF(100, 100)});
    QCOMPARE(VyPDFConverterHelper::defaultOutputName(&fresh, 1), QString("Fresh.rtf"));
    VyPDFDocument opened(path, QString(), nullptr);
    const QString own = VyPDFConverterHelper::defaultOutputName(&opened, type);
    QCOMPARE(QFileInfo(own).completeBaseName(), QString("names"));
    // The rules for other paths.
    QString name = file;
    // These steps are carried out by the test itself, and only the suffix comes from the helper.
    // "/d/report.PDF" loses four characters and becomes "/d/report.txt".
    if (name.endsWith(".pdf", Qt::CaseInsensitive))
        name.chop(4);
    // ".000.bak" is eight characters long. The step comes after the one for ".pdf", so
    // "/d/report.pdf.000.bak" keeps its inner ".pdf" and ends as "/d/report.pdf.docx".
    if (VyPDFDocument::isNumberedBackupPath(name))
        name.chop(8);
    QCOMPARE(name + '.' + VyPDFConverterHelper::extension(type), expected);
}

void TestOfficeConversion::existingImageFiles()
{
    const QString out = m_dir.filePath("out.png");
    // Image exports write files with names derived from the chosen one, "out_p2.png" for a page
    // and "out_p1_i7.png" for a picture in a page, so those are what has to be looked for. The
    // last argument is the number of pages to consider.
    QVERIFY(!VyPDFConverterHelper::outputExists(4, out, 3));
    QFile page(m_dir.filePath("out_p2.png"));
    QVERIFY(page.open(QIODevice::WriteOnly));
    page.close();
    QVERIFY(VyPDFConverterHelper::outputExists(4, out, 3));
    // With one page, "out_p2.png" is outside the range an export would write, so it is no
    // conflict.
    QVERIFY(!VyPDFConverterHelper::outputExists(4, out, 1));
    // A page file does not count for the pictures of a page, whose names carry a further "_i"
    // part.
    QVERIFY(!VyPDFConverterHelper::outputExists(5, out, 3));
    QFile image(m_dir.filePath("out_p1_i7.png"));
    QVERIFY(image.open(QIODevice::WriteOnly));
    image.close();
    QVERIFY(VyPDFConverterHelper::outputExists(5, out, 1));
}

void TestOfficeConversion::failureTexts_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("exportText");
    QTest::addColumn<QString>("importText");
    using namespace VyPDFConverterExit;
    // Code 2 has a text of its own only for an import; an export shows the bare number. The next
    // row is the other way round for code 3.
    QTest::newRow("input") << int(InputUnreadable) << "Export failed. (Error2)"
                           << "Import failed. Unable to open file.";
    QTest::newRow("output") << int(OutputNotCreatable) << "Export failed. Unable to create output file."
                            << "Import failed. (Error3)";
    QTest::newRow("conversion") << int(ConversionFailed) << "Export failed. Conversion error."
                                << "Import failed. Conversion error.";
    QTest::newRow("no LibreOffice") << int(NoOfficeProgram) << "Export failed. Missing dependency. (1)"
                                    << "Import failed. Missing dependency. (1)";
    QTest::newRow("other") << 77 << "Export failed. (Error77)"
                           << "Import failed. (Error77)";
}

void TestOfficeConversion::failureTexts()
{
    QFETCH(int, code);
    QFETCH(QString, exportText);
    QFETCH(QString, importText);
    QCOMPARE(VyPDFConverterHelper::exportFailureText(code, "/o"), exportText + "\n\n/o");
    QCOMPARE(VyPDFConverterHelper::importFailureText(code, "/i"), importText + "\n\n/i");
}

void TestOfficeConversion::exportHandsOverAPrivateCopy_data()
{
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");
    QTest::newRow("success") << 0 << QString();
    QTest::newRow("output not creatable") << 3 << "Export failed. Unable to create output file.";
}

void TestOfficeConversion::exportHandsOverAPrivateCopy()
{
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    qputenv("VY_FAKE_EXIT", QByteArray::number(exitCode));
    // An encrypted document: its copy for the converter is decrypted.
    VyTestPdfWriter pdf;
    pdf.addPage("/MediaBox [0 0 200 200]");
    pdf.setUserPassword("secret");
    const QString path = m_dir.filePath("locked.pdf");
    QVERIFY(pdf.write(path));
    VyPDFDocument document(path, QStringLiteral("secret"), nullptr);
    QCOMPARE(document.loadState(), 0);
    const QString output = m_dir.filePath("locked.txt");
    VyUserPrompts::functions().saveFileName = [output](QWidget *, const QString &, const QString &p_dir,
                                                       const QString &, QString *) {
        // Answers only if the suggested name is the document's own with the suffix .txt. Any other
        // suggestion gets an empty answer, and the checks below fail for want of an output.
        return p_dir.endsWith("locked.txt") ? output : QString();
    };
    m_messages.clear();
    VyUserPrompts::functions().message = [this](QWidget *, const QString &, const QString &p_text, int, int,
                                                const QSize &, bool, Qt::TextFormat) {
        m_messages.append(p_text);
        return int(VyMessageBox::Ok);
    };
    // Taken before the export and compared after it, so entries that were there already do not
    // count.
    const QStringList before = QDir(QDir::tempPath()).entryList({"LumenorPDF.*"}, QDir::AllEntries);
    VyPDFConverterHelper helper;
    helper.setConverterPath(m_dir.filePath("converter"));
    QCOMPARE(helper.exportPDF(&document, nullptr, 2, nullptr, nullptr), exitCode == 0);
    // A failure shows exactly one message, the text followed by the output path after an empty
    // line; a success shows none.
    QCOMPARE(m_messages, message.isEmpty() ? QStringList() : QStringList(message + "\n\n" + output));
    QFile log(m_dir.filePath("log"));
    QVERIFY(log.open(QIODevice::ReadOnly));
    // The script writes one argument per line: the two formats, the private copy, the output.
    // After these come the folder's mode and "written", which it adds for the argument ending in
    // ".pdf.idt".
    const QStringList logged = QString::fromUtf8(log.readAll()).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(logged.mid(0, 2), QStringList({"--in-fmt=PDF", "--out-fmt=TXT"}));
    QCOMPARE(logged.value(3), output);
    QVERIFY(logged.value(2).endsWith("/LumenorPDF.0.pdf.idt"));
    QVERIFY(!logged.value(2).startsWith(m_dir.path()));
    // Mode 700 keeps the decrypted copy closed to other users, and "written" shows that the copy
    // had content when the converter ran.
    QCOMPARE(logged.mid(4), QStringList({"mode=700", "written"}));
    // Nothing is left behind, and the document is unchanged.
    QVERIFY(!QFileInfo::exists(logged.value(2)));
    QCOMPARE(QDir(QDir::tempPath()).entryList({"LumenorPDF.*"}, QDir::AllEntries), before);
    // Writing the copy must not turn the document into the copy: it keeps its own path and stays
    // unmodified.
    QCOMPARE(document.filePath(), QFileInfo(path).absoluteFilePath());
    QVERIFY(!document.isModified());
}

void TestOfficeConversion::importFromOfficeFiles_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("type");
    // Each goes through LibreOffice's Writer, a run of seconds.
    QTest::newRow("DOCX") << "letter.docx" << 0;
    QTest::newRow("RTF") << "letter.rtf" << 1;
    QTest::newRow("TXT") << "letter.txt" << 2;
}

void TestOfficeConversion::importFromOfficeFiles()
{
    QFETCH(QString, file);
    QFETCH(int, type);
    if (officeMissing())
        QSKIP("LibreOffice, pdftotext or the converter is missing");
    VyPDFConverterHelper helper;
    // Starts as true so that the check below shows importPDF cleared it.
    bool cancelled = true;
    const QString input = QStringLiteral(VY_TEST_DATA_DIR "/office/") + file;
    std::unique_ptr<VyPDFDocument> document(helper.importPDF(type, nullptr, input, &cancelled));
    QVERIFY(document);
    QVERIFY(!cancelled);
    // An import counts as a new document: it has changes to save and no path yet, and only its
    // name comes from the input file.
    QVERIFY(document->isModified());
    QVERIFY(document->filePath().isEmpty());
    QCOMPARE(document->name(), file);
    QCOMPARE(helper.lastInputPath(), input);
    const QString saved = m_dir.filePath(file + ".pdf");
    document->prepareSave();
    QCOMPARE(document->saveAs(saved, 0, nullptr, true, false, 0), 0);
    document->finishSave();
    QCOMPARE(simplified(pdfText(saved)), QString("Dear reader, This letter comes in three formats."));
}

void TestOfficeConversion::exportsThatReadersCheck()
{
    if (officeMissing())
        QSKIP("LibreOffice, pdftotext or the converter is missing");
    // A page of text and a small image, made by the shared writer.
    VyTestPdfWriter pdf;
    // 8 x 4 pixels of three bytes each, 96 bytes with every sample at 0x80, so the picture is a
    // plain mid grey.
    const int image = pdf.addStream(QByteArray(8 * 4 * 3, char(0x80)),
                                    "/Type /XObject /Subtype /Image /Width 8 /Height 4 /ColorSpace /DeviceRGB "
                                    "/BitsPerComponent 8");
    // The cm matrix draws the picture 80 x 40 points large with its lower left corner at (20, 40),
    // below the text at y = 150.
    pdf.addPage("/MediaBox [0 0 300 200] /Resources << /Font << /F1 " + VyTestPdfWriter::type1Font()
                        + " >> /XObject << /Im1 " + VyTestPdfWriter::ref(image) + " >> >>",
                VyTestPdfWriter::text(20, 150, 14, "Quarterly figures") + "q 80 0 0 40 20 40 cm /Im1 Do Q");
    const QString source = m_dir.filePath("figures.pdf");
    QVERIFY(pdf.write(source));
    VyPDFDocument document(source, QString(), nullptr);
    QCOMPARE(document.loadState(), 0);
    QString answer;
    // The hook refers to answer, so each export below only has to set it first.
    VyUserPrompts::functions().saveFileName = [&answer](QWidget *, const QString &, const QString &, const QString &,
                                                        QString *) { return answer; };
    VyUserPrompts::functions().message = [](QWidget *, const QString &, const QString &p_text, int, int, const QSize &,
                                            bool, Qt::TextFormat) {
        qWarning("message: %s", qPrintable(p_text));
        return int(VyMessageBox::Ok);
    };
    VyPDFConverterHelper helper;
    helper.setConverterPath(officeConverter());

    // Text as a reader reads it.
    answer = m_dir.filePath("figures.txt");
    QVERIFY(helper.exportPDF(&document, nullptr, 2, nullptr, nullptr));
    QFile text(answer);
    QVERIFY(text.open(QIODevice::ReadOnly));
    QCOMPARE(simplified(QString::fromUtf8(text.readAll())), simplified(pdfText(source)));

    // Pages at 150 dpi, within 2 % of pdftoppm's.
    answer = m_dir.filePath("figures.png");
    QVERIFY(helper.exportPDF(&document, nullptr, 4, nullptr, nullptr));
    // The page number goes into the name: the answer "figures.png" leads to "figures_p1.png".
    const QImage page(m_dir.filePath("figures_p1.png"));
    // 300 x 200 points at 150 dpi are 625 x 416.67 pixels; the height is rounded up to 417.
    QCOMPARE(page.size(), QSize(625, 417));
    QCOMPARE(runPeer("pdftoppm", {"-r", "150", "-png", "-singlefile", source, m_dir.filePath("peer")}).exitCode, 0);
    const QImage peer = QImage(m_dir.filePath("peer.png")).convertToFormat(QImage::Format_RGB32);
    QCOMPARE(peer.size(), page.size());
    qint64 difference = 0;
    for (int y = 0; y < page.height(); ++y) {
        for (int x = 0; x < page.width(); ++x)
            difference += qAbs(qGray(page.pixel(x, y)) - qGray(peer.pixel(x, y)));
    }
    // A pixel may differ by 255 / 50 = 5.1 grey levels on average, a sum of 1329187 for 625 x 417
    // pixels. That leaves room for two renderers smoothing edges differently, but not for a
    // missing picture: it covers about 5 % of the page at half the grey range, which alone comes
    // to more than 2 %.
    QVERIFY2(difference <= qint64(page.width()) * page.height() * 255 / 50, qPrintable(QString::number(difference)));

    // The embedded image's own pixels.
    answer = m_dir.filePath("pictures.png");
    QVERIFY(helper.exportPDF(&document, nullptr, 5, nullptr, nullptr));
    const QImage extracted = QImage(m_dir.filePath("pictures_p1_i1.png")).convertToFormat(QImage::Format_RGB32);
    QCOMPARE(extracted.size(), QSize(8, 4));
    QCOMPARE(extracted.pixel(3, 2), qRgb(0x80, 0x80, 0x80));

    // DOCX through LibreOffice: its document part holds the text.
    answer = m_dir.filePath("figures.docx");
    QVERIFY(helper.exportPDF(&document, nullptr, 0, nullptr, nullptr));
    const VyPeerRun part = runPeer("python3", {"-c",
                                               "import sys, zipfile; "
                                               "print(zipfile.ZipFile(sys.argv[1]).read('word/document.xml').decode())",
                                               answer});
    QCOMPARE(part.exitCode, 0);
    QVERIFY2(part.output.contains("Quarterly figures"), part.output.constData());
    // The page's picture came along, at its size on the page (80 x 40 pt:
    // 1016000 x 508000 EMU).
    const VyPeerRun media = runPeer("python3", {"-c",
                                                "import sys, zipfile; "
                                                "print(zipfile.ZipFile(sys.argv[1]).namelist())",
                                                answer});
    QVERIFY2(media.output.contains("word/media/"), media.output.constData());
    // One point is 12700 EMU, so 80 x 12700 = 1016000 and 40 x 12700 = 508000.
    QVERIFY2(part.output.contains("cx=\"1016000\" cy=\"508000\""), part.output.constData());

    // The DOCX imported back keeps the text.
    bool cancelled = true;
    std::unique_ptr<VyPDFDocument> back(helper.importPDF(0, nullptr, answer, &cancelled));
    QVERIFY(back && !cancelled);
    const QString saved = m_dir.filePath("figures.docx.pdf");
    back->prepareSave();
    QCOMPARE(back->saveAs(saved, 0, nullptr, true, false, 0), 0);
    back->finishSave();
    QVERIFY2(simplified(pdfText(saved)).contains("Quarterly figures"), qPrintable(pdfText(saved)));
}

// A page of two columns exported as XLS and read back by LibreOffice as
// CSV: a row per line, a cell per column, the text of each cell whole.
void TestOfficeConversion::sheetReadBackAsRows()
{
    if (officeMissing())
        QSKIP("LibreOffice, pdftotext or the converter is missing");
    // The cell with a comma makes the CSV quote it; if the export split that cell, the row would
    // come back with a third column.
    const QList<QStringList> rows {{"Item", "Count"}, {"Blue pens", "12"}, {"Paper, A4", "40"}};
    QByteArray content;
    for (int i = 0; i < rows.size(); ++i) {
        // PDF coordinates grow upwards, so the rows go down the page at y = 160, 140 and 120. The
        // columns start at x = 20 and x = 180, far enough apart to be told from blanks within a
        // cell.
        const double y = 160 - 20 * i;
        content += VyTestPdfWriter::text(20, y, 12, rows.at(i).at(0).toLatin1())
                   + VyTestPdfWriter::text(180, y, 12, rows.at(i).at(1).toLatin1());
    }
    VyTestPdfWriter pdf;
    pdf.addPage("/MediaBox [0 0 300 200] /Resources << /Font << /F1 " + VyTestPdfWriter::type1Font() + " >> >>",
                content);
    const QString source = m_dir.filePath("table.pdf");
    QVERIFY(pdf.write(source));
    VyPDFDocument document(source, QString(), nullptr);
    QCOMPARE(document.loadState(), 0);
    const QString sheet = m_dir.filePath("table.xls");
    VyUserPrompts::functions().saveFileName = [sheet](QWidget *, const QString &, const QString &, const QString &,
                                                      QString *) { return sheet; };
    VyPDFConverterHelper helper;
    helper.setConverterPath(officeConverter());
    QVERIFY(helper.exportPDF(&document, nullptr, 3, nullptr, nullptr));

    // LibreOffice of its own, on a profile and output folder of the test.
    QTemporaryDir office;
    QVERIFY(office.isValid());
    QFile csv(convertedByOffice(office, sheet, QStringLiteral("csv")));
    QVERIFY(csv.open(QIODevice::ReadOnly));
    QList<QStringList> read;
    for (const QString &line : QString::fromUtf8(csv.readAll()).split('\n', Qt::SkipEmptyParts)) {
        // Fields split at commas outside quotes, the quotes taken off.
        QStringList fields {QString()};
        bool quoted = false;
        // For "Paper, A4",40 the first comma lies inside the quotes and is kept, while the second
        // starts a new field, giving the two cells of the last row. Quotes only switch the state
        // and are dropped, which is enough here because no cell in rows holds one.
        for (const QChar c : line.trimmed()) {
            if (c == '"')
                quoted = !quoted;
            else if (c == ',' && !quoted)
                fields.append(QString());
            else
                fields.last() += c;
        }
        read.append(fields);
    }
    QCOMPARE(read, rows);
}

void TestOfficeConversion::wordProcessingTextFlows_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("suffix");
    QTest::newRow("DOCX") << 0 << "docx";
    QTest::newRow("RTF") << 1 << "rtf";
}

// Word and Rich Text exports hold the page's text as paragraphs that flow:
// a word processor reads every line, a paragraph's lines joined, a page
// break between pages, and no frame per line.
void TestOfficeConversion::wordProcessingTextFlows()
{
    QFETCH(int, type);
    QFETCH(QString, suffix);
    if (officeMissing())
        QSKIP("LibreOffice, pdftotext or the converter is missing");
    const QList<QByteArray> first {"The first paragraph runs over", "three lines of text that a word",
                                   "processor joins again."};
    // Braces are control characters in RTF, so they must be escaped there to come through as text.
    const QList<QByteArray> second {"A second paragraph, {braced}", "of two lines."};
    QByteArray content;
    // The lines of a paragraph are 14 points apart: 260, 246, 232. The second paragraph starts at
    // 190, a gap of 42, which sets the two apart.
    for (int i = 0; i < first.size(); ++i)
        content += VyTestPdfWriter::text(20, 260 - 14 * i, 12, first.at(i));
    for (int i = 0; i < second.size(); ++i)
        content += VyTestPdfWriter::text(20, 190 - 14 * i, 12, second.at(i));
    VyTestPdfWriter pdf;
    const QByteArray resources =
            "/MediaBox [0 0 300 300] /Resources << /Font << /F1 " + VyTestPdfWriter::type1Font() + " >> >>";
    pdf.addPage(resources, content);
    pdf.addPage(resources, VyTestPdfWriter::text(20, 260, 18, "Page two"));
    const QString source = m_dir.filePath("prose.pdf");
    QVERIFY(pdf.write(source));
    VyPDFDocument document(source, QString(), nullptr);
    QCOMPARE(document.loadState(), 0);
    const QString exported = m_dir.filePath("prose." + suffix);
    QFile::remove(exported);
    VyUserPrompts::functions().saveFileName = [exported](QWidget *, const QString &, const QString &, const QString &,
                                                         QString *) { return exported; };
    VyPDFConverterHelper helper;
    helper.setConverterPath(officeConverter());
    QVERIFY(helper.exportPDF(&document, nullptr, type, nullptr, nullptr));

    QTemporaryDir office;
    QVERIFY(office.isValid());
    QFile text(convertedByOffice(office, exported, QStringLiteral("txt")));
    QVERIFY(text.open(QIODevice::ReadOnly));
    QStringList paragraphs;
    // trimmed() also takes off carriage returns, but not the byte order mark a text export can
    // begin with, so that is removed by itself.
    for (const QString &line : QString::fromUtf8(text.readAll()).split(QLatin1Char('\n')))
        if (!line.trimmed().isEmpty())
            paragraphs.append(line.trimmed().remove(QChar(0xFEFF)));
    // Six lines of the PDF have to come back as three paragraphs. Lines that were kept apart would
    // give more entries, paragraphs run together fewer.
    QCOMPARE(paragraphs, QStringList({QString::fromLatin1(first.join(' ')), QString::fromLatin1(second.join(' ')),
                                      QStringLiteral("Page two")}));
    // Two pages of the PDF's size, as LibreOffice lays them out.
    const QString laidOut = convertedByOffice(office, exported, QStringLiteral("pdf"));
    QVERIFY(!laidOut.isEmpty());
    const QString info = QString::fromUtf8(runPeer(QStringLiteral("pdfinfo"), {laidOut}).output);
    // The newline in the pattern keeps a count such as 20 from matching as 2.
    QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+2\\n"))), qPrintable(info));
    const QRegularExpressionMatch size =
            QRegularExpression(QStringLiteral("Page size:\\s+([\\d.]+) x ([\\d.]+) pts")).match(info);
    // Half a point is allowed for rounding, as the page size passes through the units of the word
    // processing format and back.
    QVERIFY2(size.hasMatch() && qAbs(size.captured(1).toDouble() - 300) < 0.5
                     && qAbs(size.captured(2).toDouble() - 300) < 0.5,
             qPrintable(info));
}

QTEST_MAIN(TestOfficeConversion)
#include "tst_officeconversion.moc"
