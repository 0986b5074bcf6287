// Signing and verifying with the signing tool VyPDFSign beside poppler's
// pdfsig with the same key: a 50 MB test-made PDF signed (wall time, peak
// memory, growth of the file), and a 1 MB PDF signed 100 times verified.
// See docs/performance.md.
#include "BenchUtil.h"
#include "VySigningTestKeys.h"
#include "VyTestPdfWriter.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cstdio>
#include <sys/wait.h>

namespace {

// One page showing an image of p_bytes random bytes: a file of about that
// size whose bytes do not compress.
QByteArray imagePdf(int p_bytes)
{
    // Rounded down to whole rows: at 1024 pixels of one byte a row takes 1024 bytes, so 50 MB
    // gives 51,200 rows. The size is then also a multiple of 4, which the fill by 32-bit words
    // below needs. Fewer than 1024 bytes asked for would give an image without rows.
    QByteArray data(p_bytes - p_bytes % 1024, '\0');
    // A fixed seed, so that every start of the benchmark signs the same bytes.
    QRandomGenerator generator(48);
    generator.fillRange(reinterpret_cast<quint32 *>(data.data()), data.size() / 4);
    VyTestPdfWriter pdf;
    const int image = pdf.addStream(data, "/Type /XObject /Subtype /Image /Width 1024 /Height "
                                                  + QByteArray::number(data.size() / 1024)
                                                  + " /ColorSpace /DeviceGray /BitsPerComponent 8");
    pdf.addPage("/MediaBox [0 0 200 200] /Resources << /XObject << /Im1 " + VyTestPdfWriter::ref(image) + " >> >>",
                "q 200 0 0 200 0 0 cm /Im1 Do Q");
    return pdf.build();
}

// The path in the encoding of the file system, as the spawned programs take it.
std::string local(const QString &p_path)
{
    return QFile::encodeName(p_path).toStdString();
}

struct Run
{
    // Stays -1 if the program could not be started, or was left out because the peer's key could
    // not be set up.
    double seconds = -1;
    // Stays 0 when GNU time is not installed.
    long peakKiB = 0;
    int status = -1;
};

// Runs a program with its output dropped and p_input (may be null) as its
// standard input. The peak memory comes from GNU time run around it: the
// rusage of a child spawned from here also holds this program's own peak
// from before the exec.
Run run(std::vector<std::string> p_args, const char *p_input = nullptr)
{
    static const QString peakFile = QDir::temp().filePath("bench_signing.peak");
    const bool timed = QFile::exists("/usr/bin/time");
    // Put in front, so that time becomes the program spawned and the real one its argument. Time
    // passes on the exit status of the command it ran, so the status read below is still that of
    // the measured program.
    if (timed)
        p_args.insert(p_args.begin(), {"/usr/bin/time", "-f", "%M", "-o", local(peakFile)});
    // These pointers lead into the strings of p_args, so they are taken only after the insertion
    // above, which can move the strings, and p_args must stay unchanged until the spawn.
    std::vector<char *> argv;
    for (std::string &a : p_args)
        argv.push_back(&a[0]);
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    if (p_input)
        posix_spawn_file_actions_addopen(&actions, 0, p_input, O_RDONLY, 0);
    Run result;
    const auto t0 = bench::Clock::now();
    pid_t pid = 0;
    // Searches PATH, which names such as "pdfsig" need, and returns an error number instead of
    // setting errno. The child gets the current environment, with whatever main has put there by
    // then.
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return result;
    int code = 0;
    waitpid(pid, &code, 0);
    result.seconds = bench::seconds(t0, bench::Clock::now());
    result.status = WIFEXITED(code) ? WEXITSTATUS(code) : -1;
    QFile peak(peakFile);
    // Time writes a line of its own before the figure when the command fails, so only the last
    // line is read: "Command exited with non-zero status 1", then "51200", gives 51200 KiB,
    // printed as 50.0 MB.
    if (timed && peak.open(QIODevice::ReadOnly))
        result.peakKiB = peak.readAll().trimmed().split('\n').last().toLong();
    return result;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const std::string tool = VY_PDFSIGN_TOOL;
    VySigningTestKeys keys;
    if (!keys.make()) {
        std::fprintf(stderr, "%s\n", qPrintable(keys.error()));
        return 1;
    }
    // The folder of the generated keys also takes the PDFs, the PIN files and the NSS database.
    const QString dir = QFileInfo(keys.caCertificate()).absolutePath();
    auto path = [&](const char *p_name) { return dir + "/" + p_name; };
    // The PIN in two forms: closed by a NUL byte as the standard input of the tool ("-ksp -"), and
    // bare for openssl's "file:" argument.
    VyTestPdfWriter::writeFile(path("pin"), VySigningTestKeys::pin() + '\0');
    VyTestPdfWriter::writeFile(path("pinfile"), VySigningTestKeys::pin());

    // The same key for pdfsig: a password-less NSS database holding it.
    const std::string db = "sql:" + local(path("nssdb"));
    QDir().mkpath(path("nssdb"));
    // Each step needs the one before: export key and certificate as "vybench", create the
    // database, import the key, then trust the test CA. The first negative result ends the chain,
    // and pdfsig is then left out of all runs.
    const bool peer = bench::runProgram({"openssl", "pkcs12", "-export", "-inkey", local(path("good.key")), "-in",
                                         local(path("good.pem")), "-name", "vybench", "-out", local(path("nick.p12")),
                                         "-passout", "file:" + local(path("pinfile"))},
                                        true)
                              >= 0
                      && bench::runProgram({"certutil", "-N", "-d", db, "--empty-password"}, true) >= 0
                      && bench::runProgram({"pk12util", "-i", local(path("nick.p12")), "-d", db, "-W",
                                            QString::fromLatin1(VySigningTestKeys::pin()).toStdString()},
                                           true)
                                 >= 0
                      && bench::runProgram({"certutil", "-A", "-d", db, "-n", "vybenchca", "-t", "CT,C,C", "-i",
                                            local(keys.caCertificate())},
                                           true)
                                 >= 0;

    VyTestPdfWriter::writeFile(path("big.pdf"), imagePdf(50 * 1024 * 1024));
    const qint64 inputSize = QFileInfo(path("big.pdf")).size();
    std::printf("sign_add_pkcs12, %.1f MB input, P-256 key:\n", inputSize / 1048576.0);
    for (int run = 1; run <= 3; ++run) {
        // Without the old outputs a failed run cannot report the size of an earlier one: a missing
        // file counts as 0 bytes, so its growth is printed as minus the input size.
        QFile::remove(path("ours.pdf"));
        QFile::remove(path("theirs.pdf"));
        // The loop variable hides the function, hence "::run". The temporary string behind c_str()
        // lives until the call has returned.
        const Run ours = ::run({tool, "sign_add_pkcs12", "-if", local(path("big.pdf")), "-of", local(path("ours.pdf")),
                                "-ksf", local(keys.keystore("good")), "-ksp", "-"},
                               local(path("pin")).c_str());
        const Run theirs = peer ? ::run({"pdfsig", "-add-signature", "-nssdir", db, "-nick", "vybench",
                                         local(path("big.pdf")), local(path("theirs.pdf"))})
                                : Run();
        std::printf("  run %d: VyPDFSign %.3f s, %.1f MB peak, +%lld bytes (status %d) | pdfsig %.3f s, %.1f MB peak, "
                    "+%lld bytes (status %d)\n",
                    run, ours.seconds, ours.peakKiB / 1024.0, QFileInfo(path("ours.pdf")).size() - inputSize,
                    ours.status, theirs.seconds, theirs.peakKiB / 1024.0,
                    QFileInfo(path("theirs.pdf")).size() - inputSize, theirs.status);
    }

    // A 1 MB file signed 100 times, then all its signatures checked.
    VyTestPdfWriter::writeFile(path("s0.pdf"), imagePdf(1024 * 1024));
    // Each step signs the output of the step before, s0.pdf to s1.pdf and so on, so s100.pdf
    // carries 100 signatures. The steps cannot be reordered or run side by side.
    for (int i = 1; i <= 100; ++i)
        ::run({tool, "sign_add_pkcs12", "-if", local(path("s%1.pdf").arg(i - 1)), "-of", local(path("s%1.pdf").arg(i)),
               "-ksf", local(keys.keystore("good")), "-ksp", "-"},
              local(path("pin")).c_str());
    // Inherited by the programs started from here on; OpenSSL reads its trusted certificates from
    // this file.
    qputenv("SSL_CERT_FILE", QFile::encodeName(keys.caCertificate()));
    std::printf("sign_info_verify -cb, 1 MB file with 100 signatures:\n");
    for (int run = 1; run <= 3; ++run) {
        QFile::remove(path("result.json"));
        const Run ours = ::run(
                {tool, "sign_info_verify", "-if", local(path("s100.pdf")), "-of", local(path("result.json")), "-cb"});
        const Run theirs = peer ? ::run({"pdfsig", "-nssdir", db, "-no-ocsp", local(path("s100.pdf"))}) : Run();
        std::printf("  run %d: VyPDFSign %.3f s (status %d) | pdfsig -no-ocsp %.3f s (status %d)\n", run, ours.seconds,
                    ours.status, theirs.seconds, theirs.status);
    }
    return 0;
}
