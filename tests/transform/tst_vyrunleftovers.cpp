#include "VyPDFDocument.h"
#include "VyPDFLibrary.h"
#include "VyQPDFOutputFile.h"
#include "VyRunLeftovers.h"
#include "../common/VyTestPdfWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

bool writeFile(const QString &p_path, const QByteArray &p_bytes)
{
    QFile file(p_path);
    return file.open(QIODevice::WriteOnly) && file.write(p_bytes) == p_bytes.size();
}

// Runs p_run in a child process that is then killed as a crash would end
// it (no destructor, no clean-up); false when the child could not be made.
template<typename Run>
bool runAndKill(Run p_run)
{
    const pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0) {
        p_run();
        ::raise(SIGKILL);
        ::_exit(1);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) { }
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

QStringList entriesOf(const QString &p_folder)
{
    return QDir(p_folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

class TstVyRunLeftovers : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString path(const QString &p_name) const { return m_dir.filePath(p_name); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(VyPDFLibrary::instance()->initialize());
    }
    void cleanupTestCase()
    {
        VyRunLeftovers::stop();
        VyPDFLibrary::instance()->shutdown();
    }

    // A killed run's backup copy, private folder and temporary output file
    // go at the next start and the backup name is taken again; a running
    // run's leftovers and files that took a listed name since stay.
    void killedRunsLeftoversGo()
    {
        const QString registry = path(QStringLiteral("runs"));
        const QString docs = path(QStringLiteral("docs"));
        QVERIFY(QDir().mkpath(docs));
        const QString large = docs + QStringLiteral("/large.pdf");
        VyTestPdfWriter pdf;
        pdf.addPages(QVector<VyTestPdfPage>(1));
        pdf.setExactSize(VyPDFDocument::MemoryOpenLimit + 16);
        QVERIFY(pdf.write(large));
        const QString saved = docs + QStringLiteral("/saved.pdf");
        const QString replaced = docs + QStringLiteral("/replaced.txt");
        const QString privateFolder = path(QStringLiteral("private"));

        // A run that still runs keeps what it listed.
        int ready[2] = {-1, -1};
        int hold[2] = {-1, -1};
        QVERIFY(::pipe(ready) == 0 && ::pipe(hold) == 0);
        const QString liveFile = path(QStringLiteral("live.tmp"));
        QVERIFY(writeFile(liveFile, "live"));
        const pid_t live = ::fork();
        QVERIFY(live >= 0);
        if (live == 0) {
            VyRunLeftovers::start(registry);
            VyRunLeftovers::track(liveFile);
            char c = 'r';
            (void)!::write(ready[1], &c, 1);
            (void)!::read(hold[0], &c, 1);
            ::_exit(0);
        }
        // The other run ends with this test, however it ends.
        struct LiveRun
        {
            pid_t pid;
            ~LiveRun()
            {
                if (pid <= 0)
                    return;
                ::kill(pid, SIGKILL);
                int status = 0;
                while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
            }
        } liveRun {live};
        char c = 0;
        QCOMPARE(::read(ready[0], &c, 1), ssize_t(1));

        QVERIFY(runAndKill([&] {
            VyRunLeftovers::start(registry);
            VyPDFDocument document(large, QString(), nullptr);
            if (document.backupPath() != large + QStringLiteral(".000.bak"))
                ::_exit(2);
            QDir().mkpath(privateFolder);
            writeFile(privateFolder + QStringLiteral("/result.json"), "{}");
            VyRunLeftovers::track(privateFolder);
            writeFile(replaced, "listed");
            VyRunLeftovers::track(replaced);
            // Killed while qpdf would write the new file beside the document.
            VyQPDFOutputFile output(VyQPDFOutputFile::NewFile, saved);
            QString error;
            output.prepare(&error);
            ::raise(SIGKILL);
        }));
        // large.pdf, its copy, replaced.txt and qpdf's reserved output file.
        QCOMPARE(entriesOf(docs).size(), 4);
        QVERIFY(QFileInfo::exists(large + QStringLiteral(".000.bak")));
        QVERIFY(QFileInfo::exists(privateFolder));
        // Another file under a listed name is not the run's.
        QVERIFY(QFile::remove(replaced));
        QVERIFY(writeFile(replaced, "the user's"));

        QCOMPARE(VyRunLeftovers::start(registry), 3);
        QCOMPARE(entriesOf(docs), (QStringList {QStringLiteral("large.pdf"), QStringLiteral("replaced.txt")}));
        QVERIFY(!QFileInfo::exists(privateFolder));
        QVERIFY(QFileInfo::exists(liveFile));
        {
            VyPDFDocument document(large, QString(), nullptr);
            QCOMPARE(document.loadState(), 0);
            QCOMPARE(document.backupPath(), large + QStringLiteral(".000.bak"));
        }
        QCOMPARE(entriesOf(docs), (QStringList {QStringLiteral("large.pdf"), QStringLiteral("replaced.txt")}));

        // Once the other run is killed, its leftovers go too.
        ::kill(live, SIGKILL);
        int status = 0;
        while (::waitpid(live, &status, 0) < 0 && errno == EINTR) { }
        liveRun.pid = -1;
        for (int fd : {ready[0], ready[1], hold[0], hold[1]})
            ::close(fd);
        QCOMPARE(VyRunLeftovers::start(registry), 1);
        QVERIFY(!QFileInfo::exists(liveFile));
        // Only this run's own lock is left in the registry.
        VyRunLeftovers::stop();
        QCOMPARE(entriesOf(registry), QStringList());
    }
};

QTEST_GUILESS_MAIN(TstVyRunLeftovers)
#include "tst_vyrunleftovers.moc"
