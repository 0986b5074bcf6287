// The readers of outside bytes behind the run leftovers and file names:
// damaged run lists (any line, any length) remove nothing that is not the
// very file listed, and the file-name codec keeps any byte string. Run
// under the sanitizers too.
#include "VyFileIdentity.h"
#include "VyFileNameCodec.h"
#include "VyRunLeftovers.h"
#include "VyTempFolder.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

class TstVyRunLeftoverLists : public QObject
{
    Q_OBJECT

private slots:
    void damagedListsRemoveOnlyListedFiles()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString registry = dir.filePath("runs");
        const QString kept = dir.filePath("kept.txt");
        const QString listed = dir.filePath("listed.txt");
        for (const QString &path : {kept, listed}) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("x");
        }
        // A run that lists one file and is killed.
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            VyRunLeftovers::start(registry);
            VyRunLeftovers::track(listed);
            ::raise(SIGKILL);
            ::_exit(1);
        }
        int status = 0;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) { }
        const QStringList lists = QDir(registry).entryList({"*.list"}, QDir::Files);
        QCOMPARE(lists.size(), 1);
        // Its list damaged: garbage, numbers out of range, bad hex, a
        // listed path with another file's identity, a very long line.
        QFile list(QDir(registry).filePath(lists.first()));
        QVERIFY(list.open(QIODevice::Append));
        const VyFileIdentity keptIdentity = VyFileIdentity::of(kept);
        list.write("\n \n1 2\n1 2 3 4 5\nx y z w\n99999999999999999999999 1 1 2f\n-1 -1 -1 zz\n");
        list.write(QByteArray::number(keptIdentity.device) + ' ' + QByteArray::number(keptIdentity.inode + 1) + ' '
                   + QByteArray::number(keptIdentity.bornNs) + ' ' + QFile::encodeName(kept).toHex() + '\n');
        list.write(QByteArray::number(keptIdentity.device) + ' ' + QByteArray::number(keptIdentity.inode) + " 0 "
                   + QFile::encodeName(kept).toHex() + '\n');
        list.write(QByteArray(100000, 'a') + '\n');
        QByteArray noise(4096, Qt::Uninitialized);
        QRandomGenerator generator(57);
        for (char &c : noise)
            c = char(generator.bounded(256));
        list.write(noise);
        list.close();

        QCOMPARE(VyRunLeftovers::start(registry), 1);
        QVERIFY(QFile::exists(kept));
        QVERIFY(!QFile::exists(listed));
        VyRunLeftovers::stop();
        QCOMPARE(QDir(registry).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    // Private folders made under a TMPDIR that names no folder landed in the
    // working folder; after the check they go to an existing folder.
    void privateFoldersNeedAnExistingTempFolder_data()
    {
        QTest::addColumn<QByteArray>("tmpdir");
        QTest::addColumn<bool>("dropped");
        QTest::newRow("missing") << QByteArray("/nonexistent/vy-tmp") << true;
        QTest::newRow("relative") << QByteArray("tmp") << true;
        QTest::newRow("a file") << QByteArray("/etc/hostname") << true;
        QTest::newRow("existing") << QFile::encodeName(QDir::tempPath()) << false;
        QTest::newRow("empty") << QByteArray() << false;
    }
    void privateFoldersNeedAnExistingTempFolder()
    {
        QFETCH(QByteArray, tmpdir);
        QFETCH(bool, dropped);
        const QByteArray saved = qgetenv("TMPDIR");
        const bool wasSet = qEnvironmentVariableIsSet("TMPDIR");
        QTemporaryDir work;
        QVERIFY(work.isValid());
        const QString oldWorking = QDir::currentPath();
        QVERIFY(QDir::setCurrent(work.path()));
        qputenv("TMPDIR", tmpdir);
        QCOMPARE(vyCheckTempFolder(), dropped);
        {
            QTemporaryDir folder(vyPrivateFolderTemplate());
            QVERIFY(folder.isValid());
            QVERIFY(QFileInfo(folder.path()).isAbsolute());
            QVERIFY(!folder.path().startsWith(work.path()));
        }
        QVERIFY(QDir::setCurrent(oldWorking));
        if (wasSet)
            qputenv("TMPDIR", saved);
        else
            qunsetenv("TMPDIR");
    }

    void fileNameCodecKeepsAnyBytes()
    {
        vyInstallFileNameCodec();
        QRandomGenerator generator(11);
        for (int round = 0; round < 2000; ++round) {
            QByteArray bytes(int(generator.bounded(1, 40)), Qt::Uninitialized);
            for (char &c : bytes)
                c = char(generator.bounded(1, 256));
            QCOMPARE(QFile::encodeName(QFile::decodeName(bytes)), bytes);
        }
    }
};

QTEST_GUILESS_MAIN(TstVyRunLeftoverLists)
#include "tst_vyrunleftoverlists.moc"
