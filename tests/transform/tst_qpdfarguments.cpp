/*
 * Checks, without starting qpdf, what would be handed to it and how its text output is read back.
 * Settings records are turned into option lists, bytes or job JSON and compared with literal
 * expectations, while made-up output text is fed to the progress parser and the page count reader.
 * Lists are compared whole, so the order of options matters as much as their presence.
 * Table-driven tests get their rows from the function of the same name ending in "_data". The
 * tests share nothing but a constant list of trailing arguments, so they can run alone or in any
 * order.
 */
#include "VyAsyncTask.h"
#include "VyPDFPlannedSecurity.h"
#include "VyQPDFAsyncTaskProgressImplementation.h"
#include "VyQPDFInvocation.h"
#include "VyQPDFSizeReduceParams.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QtTest>

#include <optional>

// Test columns travel through Qt's meta-type system, which has to know these two types. Without
// the declarations, addColumn and QFETCH would not compile for them.
Q_DECLARE_METATYPE(VyQPDFSizeReduceParams)
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// The arguments that follow the options when the input is "P", the output is "Q" and no password
// is given. For qpdf the "." in the page selection means the main input file and "1-z" runs from
// its first to its last page.
const QStringList tail = {"P", "--pages", ".", "1-z", "--", "Q"};

QStringList withTail(QStringList p_head)
{
    // The options go first and the input, page selection and output last, which is the order the
    // builder must produce.
    return p_head + tail;
}

} // namespace

// Qt Test runs the private slots as tests. For a slot with a "_data" partner it runs the partner
// first and then the test once per row, so a new table needs both declarations here.
class TestQPDFArguments : public QObject
{
    Q_OBJECT

private slots:
    void profileArguments_data();
    void profileArguments();
    void parameterArguments_data();
    void parameterArguments();
    void profileNames_data();
    void profileNames();
    void profileRecords();
    void byteForm_data();
    void byteForm();
    void storedBytesOfDefaults();
    void shortByteForms();

    void progressLines_data();
    void progressLines();

    void securityArguments_data();
    void securityArguments();
    void probeArguments();
    void pageCountFromOutput_data();
    void pageCountFromOutput();
    void securityJob();
    void plannedSecurity_data();
    void plannedSecurity();
};

void TestQPDFArguments::profileArguments_data()
{
    // The rows run from profile 0 to 4 and differ in their option lists only. From 3 on the image
    // options appear with limits of 128, 128 and 16384, and 4 adds the recompression options
    // between the stream option and the object stream option.
    QTest::addColumn<int>("profile");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("Minimal") << 0
                             << withTail({"--progress", "--remove-unreferenced-resources=no", "--compress-streams=n",
                                          "--object-streams=preserve"});
    QTest::newRow("Basic") << 1
                           << withTail({"--progress", "--remove-unreferenced-resources=auto", "--compress-streams=y",
                                        "--object-streams=preserve"});
    QTest::newRow("Normal") << 2
                            << withTail({"--progress", "--remove-unreferenced-resources=yes", "--compress-streams=y",
                                         "--object-streams=generate"});
    QTest::newRow("Full") << 3
                          << withTail({"--progress", "--remove-unreferenced-resources=yes", "--compress-streams=y",
                                       "--object-streams=generate", "--optimize-images", "--oi-min-width=128",
                                       "--oi-min-height=128", "--oi-min-area=16384"});
    QTest::newRow("Maximal") << 4
                             << withTail({"--progress", "--remove-unreferenced-resources=yes", "--compress-streams=y",
                                          "--recompress-flate", "--compression-level=9", "--object-streams=generate",
                                          "--optimize-images", "--oi-min-width=128", "--oi-min-height=128",
                                          "--oi-min-area=16384"});
    // -1 carries no settings of its own, so the list is that of a default-constructed record,
    // which is also the one expected for profile 1.
    QTest::newRow("Custom gives the defaults") << -1
                                               << withTail({"--progress", "--remove-unreferenced-resources=auto",
                                                            "--compress-streams=y", "--object-streams=preserve"});
}

void TestQPDFArguments::profileArguments()
{
    QFETCH(int, profile);
    QFETCH(QStringList, expected);
    const VyQPDFSizeReduceParams params = VyQPDFSizeReduceParams::forProfile(profile);
    // The first list is put in front unchanged. With input "P" and output "Q" the names differ, so
    // the output name stays the last argument.
    QCOMPARE(params.buildQPDFArguments({"--progress"}, "P", std::nullopt, "Q"), expected);

    // In place: the output is replaced by "--replace-input".
    QStringList inPlace = expected;
    // Naming "P" as input and output is what selects in-place mode. Just the last argument may
    // change, so the expectation is derived from the row instead of being spelled out again.
    inPlace.last() = QStringLiteral("--replace-input");
    QCOMPARE(params.buildQPDFArguments({"--progress"}, "P", std::nullopt, "P"), inPlace);
}

void TestQPDFArguments::parameterArguments_data()
{
    QTest::addColumn<VyQPDFSizeReduceParams>("params");
    QTest::addColumn<std::optional<QString>>("password");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QStringList>("expected");

    const QStringList basicHead = {"--remove-unreferenced-resources=auto", "--compress-streams=y",
                                   "--object-streams=preserve"};
    // One record is reused for the whole table and reset with "p = {}" between cases. A row keeps
    // its own copy, so later changes do not reach it, but a forgotten reset would carry a setting
    // into the following rows.
    VyQPDFSizeReduceParams p;

    p = {};
    // This flag works in reverse: an option is written when it is false, none when it is true. The
    // label option has its place between the resource option and the stream option.
    p.removeOrphanObjects = false;
    p.removePageLabels = true;
    QTest::newRow("keep orphans, drop labels")
            << p << std::optional<QString>() << "Q"
            << withTail({"--preserve-unreferenced", "--remove-unreferenced-resources=auto", "--remove-page-labels",
                         "--compress-streams=y", "--object-streams=preserve"});
    // A level is written for 1 and for 9, as the row below and the Maximal profile show. 0, -3 and
    // 10 lie outside that range, and the option is then left out instead of being clamped to the
    // nearest level.
    for (int level : {0, -3, 10}) {
        p = {};
        p.compressionLevel = level;
        QTest::addRow("level %d writes nothing", level) << p << std::optional<QString>() << "Q" << withTail(basicHead);
    }
    p = {};
    p.compressionLevel = 1;
    QTest::newRow("level 1") << p << std::optional<QString>() << "Q"
                             << withTail({"--remove-unreferenced-resources=auto", "--compress-streams=y",
                                          "--compression-level=1", "--object-streams=preserve"});
    p = {};
    // 5 and 3 match no known choice. Both options disappear from the list, which leaves the
    // decision to qpdf's own defaults, and the remaining stream option is still written.
    p.objectStreams = 5;
    p.removeUnreferencedResources = 3;
    QTest::newRow("unknown choices write nothing")
            << p << std::optional<QString>() << "Q" << withTail({"--compress-streams=y"});
    p = {};
    p.objectStreams = 1;
    QTest::newRow("object streams disabled")
            << p << std::optional<QString>() << "Q"
            << withTail({"--remove-unreferenced-resources=auto", "--compress-streams=y", "--object-streams=disable"});
    p = {};
    p.jpegCompressImages = true;
    // Unlike compression level 0, a limit of 0 is a real value here and must reach qpdf. Leaving
    // it out would let qpdf apply its own minimum sizes.
    p.minImageWidth = p.minImageHeight = p.minImageArea = 0;
    QTest::newRow("image limits of 0 are written") << p << std::optional<QString>() << "Q"
                                                   << withTail(basicHead
                                                               + QStringList {"--optimize-images", "--oi-min-width=0",
                                                                              "--oi-min-height=0", "--oi-min-area=0"});
    p = {};
    // Metadata is dropped by starting from an empty document and pulling the pages of "P" into it.
    // The page selection must therefore name "P" instead of ".", as there is no main input to
    // refer to. Equal input and output names still give "--replace-input".
    p.removeMetaData = true;
    QTest::newRow("metadata removed in place")
            << p << std::optional<QString>() << "P"
            << basicHead + QStringList {"--empty", "--pages", "P", "1-z", "--", "--replace-input"};
    // With "--empty" the password belongs to the file inside the page selection, so it follows
    // that "P". In the normal form below it follows the main input and comes before "--pages".
    QTest::newRow("metadata removed with password")
            << p << std::optional<QString>("pw") << "Q"
            << basicHead + QStringList {"--empty", "--pages", "P", "--password=pw", "1-z", "--", "Q"};
    p = {};
    // An optional holding an empty string differs from one holding nothing: the first writes
    // "--password=", the second no password argument at all.
    QTest::newRow("empty password is written")
            << p << std::optional<QString>("") << "Q"
            << basicHead + QStringList {"P", "--password=", "--pages", ".", "1-z", "--", "Q"};
    // "P" and "p" count as two files because the names are compared case-sensitively. In-place
    // mode is therefore not chosen and "p" stays as the output.
    QTest::newRow("output differing in case only")
            << p << std::optional<QString>() << "p" << basicHead + QStringList {"P", "--pages", ".", "1-z", "--", "p"};
    QTest::newRow("empty output passed through")
            << p << std::optional<QString>() << "" << basicHead + QStringList {"P", "--pages", ".", "1-z", "--", ""};
}

void TestQPDFArguments::parameterArguments()
{
    QFETCH(VyQPDFSizeReduceParams, params);
    QFETCH(std::optional<QString>, password);
    QFETCH(QString, output);
    QFETCH(QStringList, expected);
    // No leading options are passed, so the expected lists start directly with those derived from
    // the record.
    QCOMPARE(params.buildQPDFArguments({}, "P", password, output), expected);
}

void TestQPDFArguments::profileNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("profile");
    // Lower case, unknown and empty names give 2, the same number as "Normal" and "Default". A
    // caller therefore gets a usable profile for whatever text it passes in.
    QTest::newRow("Custom") << "Custom" << -1;
    QTest::newRow("Minimal") << "Minimal" << 0;
    QTest::newRow("Basic") << "Basic" << 1;
    QTest::newRow("Normal") << "Normal" << 2;
    QTest::newRow("Default") << "Default" << 2;
    QTest::newRow("lower case") << "normal" << 2;
    QTest::newRow("unknown") << "Tiny" << 2;
    QTest::newRow("empty") << "" << 2;
    QTest::newRow("Full") << "Full" << 3;
    QTest::newRow("Maximal") << "Maximal" << 4;
}

void TestQPDFArguments::profileNames()
{
    QFETCH(QString, name);
    QFETCH(int, profile);
    QCOMPARE(sizeReduceProfileFromName(name), profile);
    // Several names share the number 2, so going from name to number and back need not return the
    // same name. The round trip is checked just for the name that the number itself maps to.
    if (name == sizeReduceProfileName(profile))
        QCOMPARE(sizeReduceProfileFromName(sizeReduceProfileName(profile)), profile);
    // 7 lies above the highest profile and -2 just below Custom, so both ends of the range fall
    // back to the same name.
    QCOMPARE(sizeReduceProfileName(7), QStringLiteral("Default"));
    QCOMPARE(sizeReduceProfileName(-2), QStringLiteral("Default"));
}

void TestQPDFArguments::profileRecords()
{
    // A number without settings of its own, such as -1 or 99, gives the default record. Profile 1
    // equals it too, so changing a default also changes that profile and has to be done knowingly.
    QCOMPARE(VyQPDFSizeReduceParams::forProfile(-1), VyQPDFSizeReduceParams());
    QCOMPARE(VyQPDFSizeReduceParams::forProfile(1), VyQPDFSizeReduceParams());
    QCOMPARE(VyQPDFSizeReduceParams::forProfile(99), VyQPDFSizeReduceParams());
    const VyQPDFSizeReduceParams maximal = VyQPDFSizeReduceParams::forProfile(4);
    QVERIFY(maximal.recompressStreams && maximal.jpegCompressImages);
    QCOMPARE(maximal.compressionLevel, 9);
    QVERIFY(!VyQPDFSizeReduceParams::forProfile(0).compressUncompressedStreams);
}

void TestQPDFArguments::byteForm_data()
{
    QTest::addColumn<VyQPDFSizeReduceParams>("params");
    for (int profile = 0; profile <= 4; ++profile)
        QTest::addRow("profile %d", profile) << VyQPDFSizeReduceParams::forProfile(profile);
    // Fields are set to the edges of what their stored width holds: -128 and 127 for the one-byte
    // values, and 10000000 for a limit that would not fit in two bytes. False and true flags are
    // mixed so that swapped flags would show up in the comparison.
    VyQPDFSizeReduceParams p;
    p.removeOrphanObjects = false;
    p.removePageLabels = true;
    p.removeMetaData = true;
    p.minImageWidth = 1;
    p.minImageHeight = 10000000;
    p.minImageArea = 0;
    p.removeUnreferencedResources = -128;
    p.compressionLevel = 127;
    p.objectStreams = -1;
    QTest::newRow("extremes") << p;
}

void TestQPDFArguments::byteForm()
{
    QFETCH(VyQPDFSizeReduceParams, params);
    const QByteArray bytes = params.toByteArray();
    // 19 bytes are 4 for the flags, 3 for the single-byte values and 3 x 4 for the image limits.
    // The size is the same whatever the values are.
    QCOMPARE(bytes.size(), 19);
    VyQPDFSizeReduceParams read;
    read.readFromByteArray(bytes);
    QCOMPARE(read, params);
}

void TestQPDFArguments::storedBytesOfDefaults()
{
    // Pins the stored layout, because records written earlier must stay readable. The digits end
    // in 00000080, 00000080 and 00004000, which are the limits 128, 128 and 16384 with the high
    // byte first. Reordering fields or changing a default makes this line fail.
    QCOMPARE(VyQPDFSizeReduceParams().toByteArray().toHex(), QByteArray("00000005000000000000800000008000004000"));
    // Values outside an int8 keep their low byte only.
    VyQPDFSizeReduceParams p;
    // 300 is 0x12C and its low byte 0x2C is 44, which is what comes back. The 1 above the low byte
    // is lost without any error.
    p.compressionLevel = 300;
    VyQPDFSizeReduceParams read;
    read.readFromByteArray(p.toByteArray());
    QCOMPARE(read.compressionLevel, 44);
}

void TestQPDFArguments::shortByteForms()
{
    VyQPDFSizeReduceParams p;
    p.objectStreams = 2;
    // Empty input is treated as "nothing stored" and returns without touching the record, so the
    // caller's own values survive.
    p.readFromByteArray(QByteArray());
    QCOMPARE(p.objectStreams, 2); // empty: unchanged

    VyQPDFSizeReduceParams flagsOnly;
    // Four bytes hold the flags and nothing more. 0x14 is 0x10 + 0x04, which turns on compression
    // and JPEG images and leaves the others off. The fields after the flags become 0 instead of
    // keeping their defaults, so a minimum width of 128 turns into 0.
    flagsOnly.readFromByteArray(QByteArray::fromHex("00000014")); // recompress, jpeg
    QVERIFY(!flagsOnly.removeOrphanObjects);
    QVERIFY(flagsOnly.compressUncompressedStreams);
    QVERIFY(flagsOnly.jpegCompressImages);
    QVERIFY(!flagsOnly.recompressStreams);
    QCOMPARE(flagsOnly.minImageWidth, 0);
    QCOMPARE(flagsOnly.minImageArea, 0);
    QCOMPARE(flagsOnly.removeUnreferencedResources, 0);

    VyQPDFSizeReduceParams broken;
    // Two bytes are too few even for the flags. Flags and numbers then end up false and 0, unlike
    // the empty input above, which changes nothing.
    broken.readFromByteArray(QByteArray::fromHex("0000"));
    QVERIFY(!broken.removeOrphanObjects && !broken.compressUncompressedStreams);
    QCOMPARE(broken.minImageHeight, 0);
}

void TestQPDFArguments::progressLines_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QStringList>("chunks");
    QTest::addColumn<QList<double>>("emitted");

    // A row lists the pieces in which the output arrives and the values expected across all of
    // them. Percentages are reported as fractions, so "42%" becomes 0.42. The "start" line is
    // there because the first line of the output is not parsed.
    const QString a = QStringLiteral("C:/out/a.pdf");
    const QString pa = QStringLiteral("qpdf: C:/out/a.pdf: write progress: ");
    QTest::newRow("42 with CR LF") << a << QStringList {"start\n" + pa + "42%\r\n"} << QList<double> {0.42};
    QTest::newRow("blanks around the number") << a << QStringList {"start\n" + pa + " 42 %\n"} << QList<double> {0.42};
    QTest::newRow("not a number") << a << QStringList {"start\n" + pa + "4x2%\n"} << QList<double> {};
    QTest::newRow("first line never parsed") << a << QStringList {pa + "10%\n" + pa + "20%\n"} << QList<double> {0.2};
    // The first piece ends at "4", where the percent sign is still missing, so nothing may be
    // reported yet. The value comes from the joined line: 0.42, neither 0.04 nor 0.02.
    QTest::newRow("line split across reads") << a << QStringList {"start\n" + pa + "4", "2%\n"} << QList<double> {0.42};
    QTest::newRow("line break alone repeats the last line")
            << a << QStringList {"start\n" + pa + "30%\n", "\n"} << QList<double> {0.3, 0.3};
    QTest::newRow("several lines in one read, oldest first")
            << a << QStringList {"start\n", pa + "10%\n" + pa + "20%\n" + pa + "99%\n"}
            << QList<double> {0.1, 0.2, 0.99};
    QTest::newRow("read starting at a line start")
            << a << QStringList {"start\n" + pa + "10%\n", pa + "20%\n"} << QList<double> {0.1, 0.2};
    // The 10% line is expected twice, once more when its line break arrives. Receivers of the
    // signal must therefore accept the same value again.
    QTest::newRow("line break completing a line re-reads the one before")
            << a << QStringList {"start\n" + pa + "10%", "\n" + pa + "20%\n"} << QList<double> {0.1, 0.1, 0.2};
    // Values are limited to the range 0 to 1: 150% gives 1.0 and -5% gives 0.0.
    QTest::newRow("clamped") << a << QStringList {"start\n" + pa + "150%\n", pa + "-5%\n"} << QList<double> {1.0, 0.0};
    QTest::newRow("other file ignored") << a << QStringList {"start\nqpdf: C:/out/b.pdf: write progress: 50%\n"}
                                        << QList<double> {};
    QTest::newRow("missing percent sign") << a << QStringList {"start\n" + pa + "50\n"} << QList<double> {};
    QTest::newRow("case matters") << a << QStringList {"start\nQPDF: C:/out/a.pdf: write progress: 5%\n"}
                                  << QList<double> {};
    // In in-place mode qpdf writes to a temporary file next to the target, so the task must be
    // given that name. "D:/x.pdf" is the beginning of it, yet its line with 50% is ignored: the
    // name has to match as a whole.
    const QString inPlace = QStringLiteral("D:/x.pdf.~qpdf-temp#");
    QTest::newRow("in place: only the temporary file counts")
            << inPlace
            << QStringList {"start\nqpdf: D:/x.pdf: write progress: 50%\n",
                            "qpdf: D:/x.pdf.~qpdf-temp#: write progress: 60%\n"}
            << QList<double> {0.6};
}

void TestQPDFArguments::progressLines()
{
    QFETCH(QString, fileName);
    QFETCH(QStringList, chunks);
    QFETCH(QList<double>, emitted);

    // The task is never started. It just supplies the file name, its last argument, which the
    // parser compares with the lines.
    VyAsyncTask task(QString(), {}, QVariant(), fileName);
    VyQPDFAsyncTaskProgressImplementation parser;
    QSignalSpy spy(&parser, &VyAsyncTaskProgressInterface::sProgressMade);
    QString all;
    for (const QString &chunk : chunks) {
        // The parser receives the whole output so far as well as the new piece, and the whole must
        // already contain that piece. This is how a line split between two reads can be put
        // together.
        all += chunk;
        parser.processOutput(&task, all, chunk);
    }
    QList<double> values;
    for (const QList<QVariant> &args : spy)
        values << args.at(0).toDouble();
    QCOMPARE(values, emitted);
}

void TestQPDFArguments::securityArguments_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("newPassword");
    QTest::addColumn<int>("method");
    QTest::addColumn<bool>("encryptMetadata");
    QTest::addColumn<QString>("openPassword");
    QTest::addColumn<bool>("progress");
    QTest::addColumn<QStringList>("expected");

    // Mode 0 leaves the protection alone and gives an empty list, even though a password and the
    // progress option are passed in.
    QTest::newRow("keep") << 0 << "P" << 0 << true << "" << true << QStringList();
    // The new password is written twice, as user and as owner password. The "--" closes the
    // encryption options, so general ones such as "--progress" have to come after it.
    QTest::newRow("AES 128 with progress")
            << 2 << "P" << 1 << true << "" << true
            << QStringList {"--encrypt",       "P",     "P", "128", "--use-aes=y", "--", "--progress",
                            "--replace-input", "/f.pdf"};
    QTest::newRow("AES 256, metadata in clear")
            << 2 << "P" << 0 << false << "" << false
            << QStringList {"--encrypt", "P", "P", "256", "--cleartext-metadata", "--", "--replace-input", "/f.pdf"};
    QTest::newRow("RC4 128 needs weak crypto allowed")
            << 2 << "P" << 2 << true << "" << false
            << QStringList {"--allow-weak-crypto", "--encrypt", "P", "P", "128", "--use-aes=n", "--",
                            "--replace-input",     "/f.pdf"};
    // With 40 bits the wish for clear metadata is dropped: encryptMetadata is false in this row,
    // yet no "--cleartext-metadata" is written.
    QTest::newRow("RC4 40 always encrypts metadata")
            << 2 << "P" << 3 << false << "" << false
            << QStringList {"--allow-weak-crypto", "--encrypt", "P", "P", "40", "--", "--replace-input", "/f.pdf"};
    QTest::newRow("unknown method") << 2 << "P" << 9 << true << "" << false
                                    << QStringList {"--encrypt", "P", "P", "--", "--replace-input", "/f.pdf"};
    QTest::newRow("remove, opened with a password")
            << 1 << "" << 0 << true << "Q" << false
            << QStringList {"--password=Q", "--decrypt", "--replace-input", "/f.pdf"};
    // Setting an empty password means removing the protection. The method is ignored and the list
    // equals that of mode 1 without an open password.
    QTest::newRow("empty new password removes")
            << 2 << "" << 1 << true << "" << false << QStringList {"--decrypt", "--replace-input", "/f.pdf"};
}

void TestQPDFArguments::securityArguments()
{
    QFETCH(int, mode);
    QFETCH(QString, newPassword);
    QFETCH(int, method);
    QFETCH(bool, encryptMetadata);
    QFETCH(QString, openPassword);
    QFETCH(bool, progress);
    QFETCH(QStringList, expected);
    QCOMPARE(VyQPDFInvocation::securityArguments(mode, newPassword, method, encryptMetadata, openPassword, progress,
                                                 "/f.pdf"),
             expected);
}

void TestQPDFArguments::probeArguments()
{
    // A leading "@" stays as it is behind "--password=". Without a password that argument is left
    // out entirely, and the two file names are formed by appending a suffix to the full path.
    QCOMPARE(VyQPDFInvocation::passwordProbeArguments("f"), (QStringList {"--requires-password", "f"}));
    QCOMPARE(VyQPDFInvocation::passwordCheckArguments("@pw", "f"),
             (QStringList {"--password=@pw", "--requires-password", "f"}));
    QCOMPARE(VyQPDFInvocation::pageCountArguments(std::nullopt, "f"),
             (QStringList {"--warning-exit-0", "--show-npages", "f"}));
    QCOMPARE(VyQPDFInvocation::pageCountArguments(QString("x"), "f"),
             (QStringList {"--password=x", "--warning-exit-0", "--show-npages", "f"}));
    QCOMPARE(VyQPDFInvocation::tempFileName("/a.pdf"), QStringLiteral("/a.pdf.~qpdf-temp#"));
    QCOMPARE(VyQPDFInvocation::originalLeftoverName("/a.pdf"), QStringLiteral("/a.pdf.~qpdf-orig"));
    QCOMPARE(VyQPDFInvocation::missingText("File Size Reduce Tool"),
             QStringLiteral("Unable to run 'File Size Reduce Tool'. Missing dependency. (1)"));
}

void TestQPDFArguments::pageCountFromOutput_data()
{
    QTest::addColumn<QString>("output");
    QTest::addColumn<int>("count");
    QTest::newRow("plain") << "12\n" << 12;
    QTest::newRow("white space") << "  3 \r\n" << 3;
    QTest::newRow("zero") << "0\n" << 0;
    QTest::newRow("empty") << "" << 0;
    // The trimmed text must be a number as a whole, so "12 pages" gives 0 and not 12. Negative
    // numbers give 0 too, which lets callers treat 0 as "no usable count".
    QTest::newRow("text") << "12 pages" << 0;
    QTest::newRow("negative") << "-4" << 0;
}

void TestQPDFArguments::pageCountFromOutput()
{
    QFETCH(QString, output);
    QFETCH(int, count);
    QCOMPARE(VyQPDFInvocation::pageCountFromOutput(output), count);
}

void TestQPDFArguments::securityJob()
{
    // Comparing bytes works because QJsonObject keeps its keys sorted and the compact form adds no
    // white space. Switches without a value appear as keys with an empty string.
    auto json = [](const QJsonObject &p_job) { return QJsonDocument(p_job).toJson(QJsonDocument::Compact); };
    QCOMPARE(json(VyQPDFInvocation::securityJob(2, "-x", 2, false, "old", true, "/f.pdf")),
             QByteArray(R"({"allowWeakCrypto":"","encrypt":{"128bit":{"cleartextMetadata":"",)"
                        R"("useAes":"n"},"ownerPassword":"-x","userPassword":"-x"},)"
                        R"("inputFile":"/f.pdf","password":"old","progress":"",)"
                        R"("replaceInput":""})"));
    // The input has a real line break, while the raw string on the expected side has a backslash
    // and an "n", the JSON escape for it. This is how a password that cannot stand on an argument
    // line still reaches qpdf.
    QCOMPARE(json(VyQPDFInvocation::securityJob(2, "a\nb", 3, false, "", false, "/f.pdf")),
             QByteArray(R"({"allowWeakCrypto":"","encrypt":{"40bit":{},)"
                        R"("ownerPassword":"a\nb","userPassword":"a\nb"},)"
                        R"("inputFile":"/f.pdf","replaceInput":""})"));
    QCOMPARE(json(VyQPDFInvocation::securityJob(1, "", 0, true, "", false, "/f.pdf")),
             QByteArray(R"({"decrypt":"","inputFile":"/f.pdf","replaceInput":""})"));
    // An empty object means that there is no job to run. Method 9 gives one as well, whereas
    // securityArguments still returns a list for it, without a key length.
    QVERIFY(VyQPDFInvocation::securityJob(0, "x", 0, true, "", false, "/f.pdf").isEmpty());
    QVERIFY(VyQPDFInvocation::securityJob(2, "x", 9, true, "", false, "/f.pdf").isEmpty());
}

void TestQPDFArguments::plannedSecurity_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("algorithm");
    QTest::addColumn<bool>("encryptMetadata");
    QTest::addColumn<int>("version");
    // -1 means that the plan asks for no minimum version. That covers keeping, removing, an
    // unknown algorithm and the RC4 rows with encrypted metadata. With RC4 40 clear metadata
    // raises the result to 15, with AES 128 it makes no difference.
    QTest::newRow("keep") << 0 << 0 << true << -1;
    QTest::newRow("remove") << 1 << 0 << true << -1;
    QTest::newRow("AES 256") << 2 << 0 << true << 17;
    QTest::newRow("AES 128") << 2 << 1 << true << 16;
    QTest::newRow("AES 128, metadata in clear") << 2 << 1 << false << 16;
    QTest::newRow("RC4 128") << 2 << 2 << true << -1;
    QTest::newRow("RC4 40, metadata encrypted") << 2 << 3 << true << -1;
    QTest::newRow("RC4 40, metadata in clear") << 2 << 3 << false << 15;
    QTest::newRow("unknown algorithm") << 2 << 7 << false << -1;
}

void TestQPDFArguments::plannedSecurity()
{
    QFETCH(int, mode);
    QFETCH(int, algorithm);
    QFETCH(bool, encryptMetadata);
    QFETCH(int, version);
    VyPDFPlannedSecurity plan;
    plan.mode = mode;
    plan.password = QStringLiteral("Secret");
    plan.encryptionAlgorithm = algorithm;
    plan.encryptMetadata = encryptMetadata;
    QCOMPARE(plan.minimumPdfVersion(), version);

    VyPDFPlannedSecurity other = plan;
    QVERIFY(other == plan);
    other.password = QStringLiteral("secret"); // passwords compare case-sensitively
    QVERIFY(other != plan);
    // Starting again from the plan undoes the password change, so the metadata flag is the only
    // difference left. Inverting the row's value makes it differ in rows with true and with false.
    other = plan;
    other.encryptMetadata = !encryptMetadata;
    QVERIFY(other != plan);
}

// Nothing here draws, so a core application without a display is enough. The moc include has to
// follow because a class with Q_OBJECT is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestQPDFArguments)
#include "tst_qpdfarguments.moc"
