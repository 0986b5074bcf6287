/*
 * Builds a complete CUPS setup under one temporary folder, runs the server from it as a child
 * process, and removes both when the object goes away. start() goes in a fixed order: folders,
 * filter script, configuration and PPDs, then ownership when running as root, then the launch,
 * then polling the socket until it answers. The paths for clients and for the printed result are
 * set on the way, so they are empty before start() has run. On failure the caller gets a reason,
 * which includes the server's own output and error log when it launched but never answered.
 */
#pragma once

// A private print server for end-to-end tests: Debian's cupsd started by the
// test in a temporary folder, unprivileged (under the test's own user, or
// "nobody" when the test runs as root, since cupsd refuses to run its jobs as
// root), listening on a local socket that clients reach through
// CUPS_SERVER. Its default queue, "vyfile", has a file as its device: what a
// job sends arrives there unchanged (a pass-through filter). A second queue,
// "vyclosed", refuses every job.

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

class VyPrivateCupsd
{
public:
    static constexpr const char *cupsdPath = "/usr/sbin/cupsd";

    ~VyPrivateCupsd()
    {
        // terminate() lets cupsd shut down by itself for up to 10 seconds; only then is it killed.
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(10000))
                m_process.kill();
            // Collects the killed process. After a normal exit nothing runs any more and this
            // returns at once.
            m_process.waitForFinished();
        }
    }

    // Looks at the absolute path rather than PATH, which often lacks /usr/sbin for ordinary users.
    // It says nothing about setpriv, which start() also needs as root.
    static bool isInstalled() { return QFileInfo(QString::fromLatin1(cupsdPath)).isExecutable(); }

    // Starts the server; false with the reason when it does not come up.
    bool start(QString *p_why)
    {
        if (!m_dir.isValid()) {
            *p_why = QStringLiteral("no temporary folder");
            return false;
        }
        const QString root = m_dir.path();
        // mkpath() also makes the parents, so "spool/temp" yields spool too. The folders must
        // exist before write() runs, because QFile does not create them.
        for (const char *sub : {"state", "cache", "spool/temp", "log", "out", "ppd", "serverbin/filter",
                                "serverbin/daemon", "serverbin/backend"})
            QDir(root).mkpath(QLatin1String(sub));
        // ServerBin below points into the private folder, so cupsd looks there for the helper
        // through which it launches filters. The link supplies the system's copy.
        QFile::link(QStringLiteral("/usr/lib/cups/daemon/cups-exec"),
                    root + QStringLiteral("/serverbin/daemon/cups-exec"));
        const QString filter = root + QStringLiteral("/serverbin/filter/vypassthru");
        // CUPS passes a filter the document's file name as the sixth argument, or none when the
        // document comes on standard input; the script handles both. exec replaces the shell, so
        // signals from cupsd reach cat itself.
        write(filter, "#!/bin/sh\n# Passes the document through unchanged.\n"
                      "if [ -n \"$6\" ]; then exec cat \"$6\"; else exec cat; fi\n");
        // This is mode 0755. The execute bits are needed because write() creates a plain file, and
        // cupsd rejects filters that group or others can write to.
        QFile::setPermissions(filter, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                              | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);

        // cupsd runs its jobs as an unprivileged user and refuses root.
        const bool asRoot = geteuid() == 0;
        // The result points to static storage that another getpw call may overwrite, and it is
        // used down to the lchown loop, so add no further user lookup before that.
        const passwd *user = asRoot ? getpwnam("nobody") : getpwuid(geteuid());
        const group *userGroup = user ? getgrgid(asRoot ? user->pw_gid : getegid()) : nullptr;
        if (!user || !userGroup) {
            *p_why = QStringLiteral("no unprivileged user to run cupsd");
            return false;
        }
        const QString userName = QString::fromLocal8Bit(user->pw_name);
        const QString groupName = QString::fromLocal8Bit(userGroup->gr_name);
        // Unix socket paths are limited to about 108 bytes on Linux, so keep this name short and
        // directly under the root.
        m_socket = root + QStringLiteral("/cups.sock");
        m_output = root + QStringLiteral("/out/printed.pdf");
        write(root + QStringLiteral("/cupsd.conf"),
              QStringLiteral("Listen %1\nLogLevel info\nWebInterface No\nBrowsing No\nDefaultAuthType None\n"
                             "<Location />\nOrder allow,deny\nAllow all\n</Location>\n"
                             "<Policy default>\n<Limit All>\nOrder allow,deny\nAllow all\n</Limit>\n</Policy>\n")
                      .arg(m_socket)
                      .toLocal8Bit());
        // FileDevice Yes is required for the file: device of the queues. The three-argument arg()
        // replaces all markers in one pass, so a "%2" inside the folder's path would not be
        // expanded again.
        write(root + QStringLiteral("/cups-files.conf"),
              QStringLiteral("ServerRoot %1\nStateDir %1/state\nCacheDir %1/cache\nDataDir /usr/share/cups\n"
                             "ServerBin %1/serverbin\nRequestRoot %1/spool\nTempDir %1/spool/temp\n"
                             "AccessLog %1/log/access_log\nErrorLog %1/log/error_log\nPageLog %1/log/page_log\n"
                             "Printcap %1/printcap\nFileDevice Yes\nUser %2\nGroup %3\nSystemGroup %3\n")
                      .arg(root, userName, groupName)
                      .toLocal8Bit());
        // Accepting No is what turns jobs away from vyclosed; a queue that is merely stopped would
        // still take them and hold them.
        write(root + QStringLiteral("/printers.conf"),
              QStringLiteral("<DefaultPrinter vyfile>\nInfo Test file printer\nDeviceURI file://%1\nState Idle\n"
                             "Accepting Yes\nShared No\n</DefaultPrinter>\n"
                             "<Printer vyclosed>\nInfo Closed test printer\nDeviceURI file:///dev/null\n"
                             "State Stopped\nAccepting No\nShared No\n</Printer>\n")
                      .arg(m_output)
                      .toLocal8Bit());
        // cupsd finds a queue's PPD by name, so these file names must match the queue names in
        // printers.conf.
        write(root + QStringLiteral("/ppd/vyfile.ppd"), ppd());
        write(root + QStringLiteral("/ppd/vyclosed.ppd"), ppd());

        QString program = QString::fromLatin1(cupsdPath);
        // -f keeps cupsd in the foreground. If it detached, m_process would see its child exit,
        // and neither the state check nor the destructor would apply to the real server.
        QStringList arguments = {QStringLiteral("-f"), QStringLiteral("-c"), root + QStringLiteral("/cupsd.conf"),
                                 QStringLiteral("-s"), root + QStringLiteral("/cups-files.conf")};
        if (asRoot) {
            // The folder and everything in it belong to the server's user,
            // which then starts the server itself.
            const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
            if (setpriv.isEmpty()) {
                *p_why = QStringLiteral("setpriv is missing");
                return false;
            }
            // QTemporaryDir creates its folder for the owner alone; 0755 lets other users reach
            // the socket inside.
            chmod(QFile::encodeName(root).constData(), 0755);
            chown(QFile::encodeName(root).constData(), user->pw_uid, user->pw_gid);
            // Runs after the last write(), since only entries that exist by now change owner.
            QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System, QDirIterator::Subdirectories);
            // lchown() changes a symbolic link itself. chown() would follow the cups-exec link and
            // change the owner of the system's file.
            while (it.hasNext())
                lchown(QFile::encodeName(it.next()).constData(), user->pw_uid, user->pw_gid);
            arguments.prepend(program);
            // With uid and gid 65534 the command becomes "setpriv --reuid=65534 --regid=65534
            // --clear-groups /usr/sbin/cupsd -f ...". setpriv then executes cupsd in its own
            // place, so m_process still controls the server directly.
            arguments = QStringList {QStringLiteral("--reuid=%1").arg(user->pw_uid),
                                     QStringLiteral("--regid=%1").arg(user->pw_gid), QStringLiteral("--clear-groups")}
                        + arguments;
            program = setpriv;
        }
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(program, arguments);
        // Shows only that the program was launched, which as root is setpriv; whether cupsd
        // accepts its configuration comes out in the loop below.
        if (!m_process.waitForStarted(10000)) {
            *p_why = QStringLiteral("cupsd did not start");
            return false;
        }
        // Up once its socket takes connections.
        QElapsedTimer clock;
        clock.start();
        // Ends early when the server exits, for example over a bad configuration, instead of using
        // up the 20 seconds.
        while (clock.elapsed() < 20000 && m_process.state() == QProcess::Running) {
            QLocalSocket probe;
            probe.connectToServer(m_socket);
            if (probe.waitForConnected(200))
                return true;
            // Runs the event loop, through which m_process learns that its child has exited; a
            // plain sleep would leave the state at Running.
            QTest::qWait(50);
        }
        *p_why = QStringLiteral("cupsd did not come up: ") + QString::fromLocal8Bit(m_process.readAll()) + log();
        // After a timeout the server may still be running; the destructor stops it.
        return false;
    }

    QString socketPath() const { return m_socket; }
    // Where the queue's file device writes.
    QString outputPath() const { return m_output; }
    QString log() const
    {
        // Gives an empty text when cupsd has not got as far as creating its log.
        QFile file(m_dir.filePath(QStringLiteral("log/error_log")));
        return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()) : QString();
    }

private:
    static void write(const QString &p_path, const QByteArray &p_bytes)
    {
        QFile file(p_path);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(p_bytes);
    }

    // An A4 and Letter colour printer at 150 or 300 dpi that takes PDF.
    static QByteArray ppd()
    {
        // The cupsFilter line must name the script start() writes. The printable areas leave 18
        // points on every side: for A4, 595 - 18 = 577 and 842 - 18 = 824. Page size, resolution
        // and colour model are the options a client can choose.
        return "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*FileVersion: \"1.0\"\n*LanguageVersion: English\n"
               "*LanguageEncoding: ISOLatin1\n*PCFileName: \"VYFILE.PPD\"\n*Manufacturer: \"Test\"\n"
               "*Product: \"(Test File Printer)\"\n*ModelName: \"Test File Printer\"\n"
               "*ShortNickName: \"Test File Printer\"\n*NickName: \"Test File Printer\"\n"
               "*PSVersion: \"(3010.000) 0\"\n*LanguageLevel: \"3\"\n*ColorDevice: True\n*DefaultColorSpace: RGB\n"
               "*FileSystem: False\n*Throughput: \"1\"\n*LandscapeOrientation: Plus90\n*TTRasterizer: Type42\n"
               "*cupsVersion: 2.4\n*cupsFilter: \"application/pdf 0 vypassthru\"\n"
               "*OpenUI *PageSize/Media Size: PickOne\n*OrderDependency: 10 AnySetup *PageSize\n"
               "*DefaultPageSize: A4\n*PageSize A4/A4: \"<</PageSize[595 842]>>setpagedevice\"\n"
               "*PageSize Letter/US Letter: \"<</PageSize[612 792]>>setpagedevice\"\n*CloseUI: *PageSize\n"
               "*OpenUI *PageRegion: PickOne\n*OrderDependency: 10 AnySetup *PageRegion\n*DefaultPageRegion: A4\n"
               "*PageRegion A4/A4: \"<</PageSize[595 842]>>setpagedevice\"\n"
               "*PageRegion Letter/US Letter: \"<</PageSize[612 792]>>setpagedevice\"\n*CloseUI: *PageRegion\n"
               "*DefaultImageableArea: A4\n*ImageableArea A4/A4: \"18 18 577 824\"\n"
               "*ImageableArea Letter/US Letter: \"18 18 594 774\"\n*DefaultPaperDimension: A4\n"
               "*PaperDimension A4/A4: \"595 842\"\n*PaperDimension Letter/US Letter: \"612 792\"\n"
               "*OpenUI *Resolution/Resolution: PickOne\n*OrderDependency: 10 AnySetup *Resolution\n"
               "*DefaultResolution: 150dpi\n*Resolution 150dpi/150 DPI: \"<</HWResolution[150 150]>>setpagedevice\"\n"
               "*Resolution 300dpi/300 DPI: \"<</HWResolution[300 300]>>setpagedevice\"\n*CloseUI: *Resolution\n"
               "*OpenUI *ColorModel/Color Mode: PickOne\n*OrderDependency: 10 AnySetup *ColorModel\n"
               "*DefaultColorModel: RGB\n*ColorModel Gray/Grayscale: \"<</cupsColorSpace 0>>setpagedevice\"\n"
               "*ColorModel RGB/Color: \"<</cupsColorSpace 1>>setpagedevice\"\n*CloseUI: *ColorModel\n";
    }

    // Declared before m_process, so it is destroyed after it: the folder is removed only once the
    // server has stopped using it.
    QTemporaryDir m_dir;
    QProcess m_process;
    QString m_socket;
    QString m_output;
};
