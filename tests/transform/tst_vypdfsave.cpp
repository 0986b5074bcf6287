/*
 * Checks how a PDF document is saved: what result comes back, what is on disk afterwards, and what
 * state the document is left in. Tests typically create or load a document, call saveAs() or
 * save(), compare the numeric result, and then look at the file, the modified flag, the path and
 * the file lock. Reopening the file through a second document or qpdf confirms its content. The
 * PDF library is started once for the whole class, and the save tools, which are shared by all
 * documents, are installed again before each test.
 */
#include "../common/VySaveTestUtil.h"
#include "VyPDFDocument.h"
#include "VyPDFFileWriter.h"
#include "VyPDFLibrary.h"
#include "VyQPDFSaveTools.h"
#include "../common/VyTestPdfWriter.h"
#include "../common/VyTestUser.h"

#include <fpdf_save.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace SaveTestUtil;

namespace {

// A4 in points, at 72 to the inch: 210 mm / 25.4 * 72 = 595.28 and 297 mm / 25.4 * 72 = 841.89.
constexpr double A4Width = 595.275590551181;
constexpr double A4Height = 841.8897637795275;

const QFileDevice::Permissions AllCanRead = QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
const QFileDevice::Permissions AllCanWrite =
        QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
// On a folder the execute permission is the right to enter it and reach the files inside.
const QFileDevice::Permissions AllCanEnter = QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther;

} // namespace

// The tests share one temporary folder, so their file names must not clash. Tests that run per row
// put row values into the name where a file of an earlier row would get in the way.
class TstVyPDFSave : public QObject
{
    Q_OBJECT

private:
    // Removed with its contents when the test object is destroyed.
    QTemporaryDir m_dir;
    QString path(const QString &p_name) const { return m_dir.filePath(p_name); }

private slots:
    // A failure here makes QtTest skip the test functions, which could not work without the folder
    // and the library.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(VyPDFLibrary::instance()->initialize());
    }

    // Runs before each test and each data row. It puts the tools back after noToolsInstalled() has
    // taken them away for all documents.
    void init() { VyPDFDocument::setSaveTools(VyQPDFSaveTools::instance()); }

    // The documents are local to the test functions, so they are gone by the time the library is
    // shut down.
    void cleanupTestCase() { VyPDFLibrary::instance()->shutdown(); }

    // Code 0 has a text too, and code 11 joins two messages, one per line. An unknown code gives
    // an empty text without even the path.
    void resultTexts_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("expected");
        QTest::newRow("saved") << 0 << "Internal error. (S)\n\nC:/a.pdf";
        QTest::newRow("backup") << 8 << "Saving a backup file is not allowed.\n\nC:/a.pdf";
        QTest::newRow("size") << 10 << "Failed to reduce file size.\n\nC:/a.pdf";
        QTest::newRow("both") << 11
                              << "Failed to apply security settings (password protection and permission).\n"
                                 "Failed to reduce file size.\n\nC:/a.pdf";
        QTest::newRow("no space") << 13
                                  << "There is no space left on the disk. Free some space or save the file on "
                                     "another disk.\n\nC:/a.pdf";
        QTest::newRow("unknown") << 99 << QString();
    }
    void resultTexts()
    {
        QFETCH(int, code);
        QFETCH(QString, expected);
        QCOMPARE(VyPDFDocument::saveResultText(code, QStringLiteral("C:/a.pdf")), expected);
    }

    void writers()
    {
        VyPDFMemWriter writer;
        QVERIFY(writer.isValid());
        // The callback returns 1 for success and 0 for failure. An empty block succeeds even with
        // null data, while a null stream, or null data with a length, is refused.
        QCOMPARE(writeBlockToStream(&writer, nullptr, 0), 1);
        QCOMPARE(writeBlockToStream(nullptr, "x", 1), 0);
        QCOMPARE(writeBlockToStream(&writer, nullptr, 1), 0);

        // The memory writer ends up with every byte of the document.
        VyPDFDocument document(QStringLiteral("Mem"), A4Width, A4Height, 2);
        {
            // Direct calls into PDFium are made under the engine lock. The block releases it
            // before the second locker below is created.
            VyPDFEngineLocker locker;
            QCOMPARE(FPDF_SaveAsCopy(document.handle(), &writer, 0), 1);
        }
        // Copies the written bytes, so the checks and the reload work on a buffer of their own.
        const QByteArray bytes(writer.data(), int(writer.size()));
        QVERIFY(bytes.startsWith("%PDF-"));
        // Trimmed first because a line break may follow the end marker.
        QVERIFY(bytes.trimmed().endsWith("%%EOF"));
        VyPDFEngineLocker locker;
        // PDFium reads from this buffer for as long as the document is open and takes no copy, so
        // the bytes must outlive the copy closed below.
        FPDF_DOCUMENT copy = FPDF_LoadMemDocument64(bytes.constData(), size_t(bytes.size()), nullptr);
        QVERIFY(copy);
        QCOMPARE(FPDF_GetPageCount(copy), 2);
        FPDF_CloseDocument(copy);
    }

    // Every refusal writes nothing and leaves the document as it was.
    void refusals_data()
    {
        QTest::addColumn<QString>("target"); // relative to the test folder; "<none>" for an empty path
        QTest::addColumn<int>("expected");
        QTest::newRow("empty path") << "<none>" << 6;
        QTest::newRow("numbered backup") << "report.pdf.001.bak" << 8;
        QTest::newRow("missing folder") << "no/such/folder/a.pdf" << 2;
        QTest::newRow("target is a folder") << "folder.pdf" << 7;
    }
    void refusals()
    {
        QFETCH(QString, target);
        QFETCH(int, expected);
        // Makes a folder that carries a PDF name. mkpath() also succeeds when the folder exists,
        // so it can run again for every row.
        QDir(m_dir.path()).mkpath(QStringLiteral("folder.pdf"));
        // The marker has to be turned into an empty string here, because path() would place it
        // inside the test folder.
        const QString targetPath = target == QLatin1String("<none>") ? QString() : path(target);
        VyPDFDocument document(QString(), A4Width, A4Height, 1);
        // A new document counts as modified from the start, so an unchanged flag after the refusal
        // is a meaningful check.
        QVERIFY(document.isModified());
        // As the tests below show, the fourth argument asks for a mere copy and the fifth for a
        // smaller file. Both are off here, so this would be an ordinary save.
        QCOMPARE(document.saveAs(targetPath, 0, nullptr, false, false, 4), expected);
        QVERIFY(document.isModified());
        QVERIFY(document.filePath().isEmpty());
        QVERIFY(!document.hasFileLock());
        // Result 7 is left out because its target exists already, as a folder.
        if (expected != 7 && !targetPath.isEmpty())
            QVERIFY(!QFileInfo::exists(targetPath));
        QVERIFY(!VyPDFDocument::saveResultText(expected, targetPath).isEmpty());
    }

    // A document whose file could not be loaded has nothing to write. Saving gives 1 and must not
    // leave an empty file behind.
    void notLoadedDocumentIsNotSaved()
    {
        VyPDFDocument document(path(QStringLiteral("missing.pdf")), QString(), nullptr);
        QCOMPARE(document.saveAs(path(QStringLiteral("out.pdf")), 0, nullptr, false, false, 4), 1);
        QVERIFY(!QFileInfo::exists(path(QStringLiteral("out.pdf"))));
    }

    void directlyOpenedFileIsNotSavedOntoItself()
    {
        // A numbered backup name makes the document read its file directly.
        const QString file = path(QStringLiteral("direct.pdf.004.bak"));
        QVERIFY(writeTestPdf(file));
        const QByteArray before = fileBytes(file);
        VyPDFDocument document(file, QString(), nullptr);
        QCOMPARE(document.loadState(), 0);
        QVERIFY(document.isOpenedDirectly());
        // The document still reads from this file, so replacing it is refused with 3, and the
        // bytes must be unchanged.
        QCOMPARE(document.saveAs(file, 0, nullptr, false, false, 4), 3);
        QCOMPARE(fileBytes(file), before);

        // Any other target is fine for a directly opened document. It then belongs to the new
        // file, as the path and refersToFile() show.
        const QString other = path(QStringLiteral("direct-copy.pdf"));
        QCOMPARE(document.saveAs(other, 0, nullptr, false, false, 4), 0);
        QCOMPARE(document.filePath(), other);
        QVERIFY(document.refersToFile(other));
    }

    // An ordinary user's read-only file and read-only folder.
    void readOnlyFileAndFolder()
    {
        // QTemporaryDir makes its folder private to the owner. Others must be able to enter it in
        // case asOrdinaryUser runs the checks under a different account.
        QVERIFY(QFile::setPermissions(m_dir.path(), AllCanRead | AllCanEnter | QFileDevice::WriteOwner));
        const QString folder = path(QStringLiteral("ro"));
        const QString lockedFolder = path(QStringLiteral("ro-folder"));
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(QDir().mkpath(lockedFolder));
        const QString readOnly = folder + QStringLiteral("/readonly.pdf");
        const QString inLockedFolder = lockedFolder + QStringLiteral("/writable.pdf");
        QVERIFY(writeTestPdf(readOnly));
        QVERIFY(writeTestPdf(inLockedFolder));
        QVERIFY(QFile::setPermissions(readOnly, AllCanRead));
        // The file itself may be written by anyone, so a refusal to save over it can come from its
        // folder alone.
        QVERIFY(QFile::setPermissions(inLockedFolder, AllCanRead | AllCanWrite));
        QVERIFY(QFile::setPermissions(folder, AllCanRead | AllCanWrite | AllCanEnter));
        // Must follow the creation of the file inside, since a folder without write permission
        // takes no new entries.
        QVERIFY(QFile::setPermissions(lockedFolder, AllCanRead | AllCanEnter));
        const QByteArray readOnlyBytes = fileBytes(readOnly);
        const QByteArray lockedFolderBytes = fileBytes(inLockedFolder);

        // A failed check returns from the lambda and not from the test function, so nothing that
        // depends on these checks may follow it.
        asOrdinaryUser([&] {
            VyPDFDocument document(readOnly, QString(), nullptr);
            QCOMPARE(document.loadState(), 0);
            // A file that cannot be written is still loaded, but is read directly, and the reason
            // is recorded.
            QCOMPARE(document.directOpenReason(), int(VyPDFDirectOpenNotWritable));
            // Gives the document a change to lose, so that the check after the refusal shows that
            // the flag survived it.
            document.setModified(true);
            // Write-protected, not in use.
            QCOMPARE(document.saveAs(readOnly, 0, nullptr, false, false, 4), int(VyPDFSaveResultOwnFileReadOnly));
            QCOMPARE(fileBytes(readOnly), readOnlyBytes);
            QVERIFY(document.isModified());

            // The temporary file cannot be made next to a file in a
            // read-only folder: nothing is written over it, and the folder
            // is named as the reason, for a new file too.
            QCOMPARE(document.saveAs(inLockedFolder, 0, nullptr, false, false, 4),
                     int(VyPDFSaveResultFolderWriteProtected));
            QCOMPARE(fileBytes(inLockedFolder), lockedFolderBytes);
            const QString newInLockedFolder = lockedFolder + QStringLiteral("/new.pdf");
            QCOMPARE(document.saveAs(newInLockedFolder, 0, nullptr, false, false, 4),
                     int(VyPDFSaveResultFolderWriteProtected));
            QVERIFY(!QFileInfo::exists(newInLockedFolder));

            // This folder is writable and just the original file is protected, so saving beside it
            // under a new name works and clears the flag.
            const QString other = folder + QStringLiteral("/renamed.pdf");
            QCOMPARE(document.saveAs(other, 0, nullptr, false, false, 4), 0);
            QCOMPARE(document.filePath(), other);
            QVERIFY(!document.isModified());
        });
    }

    void newDocumentSavedAndMoved()
    {
        VyPDFDocument document(QString(), A4Width, A4Height, 1);
        QCOMPARE(document.name(), QStringLiteral("Unnamed"));
        const QString target = path(QStringLiteral("new.pdf"));
        // Created after the document, so it counts the signals of the save alone. Going from
        // modified to unmodified must be announced exactly once.
        QSignalSpy modified(&document, &VyDocument::sModifiedChanged);
        QCOMPARE(document.saveAs(target, 0, nullptr, false, false, 4), 0);
        QVERIFY(!document.isModified());
        QCOMPARE(modified.count(), 1);
        QCOMPARE(document.filePath(), target);
        QVERIFY(document.hasFileLock());
        QVERIFY(document.refersToFile(target));
        QVERIFY(document.lastSaveProblems().isEmpty());
        // No temporary file is left beside the target.
        QCOMPARE(QDir(m_dir.path()).entryList({QStringLiteral("new.pdf*")}, QDir::Files | QDir::Hidden),
                 QStringList {QStringLiteral("new.pdf")});

        // Opened while the first document still holds its lock on the file, which must not keep it
        // from being read.
        VyPDFDocument reopened(target, QString(), nullptr);
        QCOMPARE(reopened.loadState(), 0);
        QCOMPARE(reopened.pageCount(), 1);
        double width = 0, height = 0;
        QVERIFY(reopened.pageSize(0, width, height));
        // The size is stored in the file as decimal text and may lose digits, so a hundredth of a
        // point is allowed.
        QVERIFY(qAbs(width - A4Width) < 0.01);
        QVERIFY(qAbs(height - A4Height) < 0.01);
    }

    // With the fourth argument set the file is written, but the document stays modified, without a
    // path and without a lock, as if nothing had been saved.
    void copyLeavesTheDocumentAlone()
    {
        VyPDFDocument document(QString(), A4Width, A4Height, 1);
        const QString target = path(QStringLiteral("copy.pdf"));
        QCOMPARE(document.saveAs(target, 0, nullptr, true, false, 4), 0);
        QVERIFY(QFileInfo::exists(target));
        QVERIFY(document.isModified());
        QVERIFY(document.filePath().isEmpty());
        QVERIFY(!document.hasFileLock());
    }

    void memoryOpenedDocumentSavedOntoItsOwnFile()
    {
        const QString file = path(QStringLiteral("own.pdf"));
        QVERIFY(writeTestPdf(file, 2));
        VyPDFDocument document(file, QString(), nullptr);
        QCOMPARE(document.loadState(), 0);
        // Loaded into memory, the document does not depend on the file while it is being replaced.
        // This is what separates it from the directly opened one, which is refused.
        QCOMPARE(document.openMode(), int(VyPDFOpenModeMemory));
        QVERIFY(document.hasFileLock());
        // Page indexes start at 0, so 2 appends after the two existing pages. The reopened file
        // must then have 3.
        QVERIFY(document.insertNewPage(2, 100, 100));
        document.setModified(true);
        QCOMPARE(document.save(0, nullptr), 0);
        QVERIFY(!document.isModified());
        QVERIFY(document.hasFileLock());
        VyPDFDocument reopened(file, QString(), nullptr);
        QCOMPARE(reopened.pageCount(), 3);
    }

    // A write that fails half-way leaves the old file byte for byte.
    void failedWriteKeepsTheOriginal()
    {
        const QString file = path(QStringLiteral("keep.pdf"));
        QVERIFY(writeTestPdf(file));
        const QByteArray before = fileBytes(file);
        // The original has to fit below the 4096-byte limit set further down, so that the added
        // pages are what exceeds it.
        QVERIFY(before.size() < 4000);
        VyPDFDocument document(file, QString(), nullptr);
        QCOMPARE(document.loadState(), 0);
        for (int i = 0; i < 200; ++i)
            QVERIFY(document.insertNewPage(1, 300, 300));
        document.setModified(true);
        // Declared outside the block so that the size limit is lifted before the result is
        // compared. The -1 shows up if save() was never reached.
        int result = -1;
        {
            FileSizeLimit limit(4096);
            QVERIFY(limit.isValid());
            result = document.save(0, nullptr);
        }
        QCOMPARE(result, int(VyPDFSaveResultTooLarge));
        QVERIFY(!document.lastSaveProblems().isEmpty());
        QCOMPARE(fileBytes(file), before);
        // The part-written temporary file must be gone as well, leaving just the original.
        QCOMPARE(QDir(m_dir.path()).entryList({QStringLiteral("keep.pdf*")}, QDir::Files | QDir::Hidden),
                 QStringList {QStringLiteral("keep.pdf")});
        QVERIFY(document.isModified());
        // The lock has to survive the failure, since the document is still tied to this file and
        // is saved to it again below.
        QVERIFY(document.hasFileLock());
        // With room again the same document saves.
        QCOMPARE(document.save(0, nullptr), 0);
        VyPDFDocument reopened(file, QString(), nullptr);
        // One original page and 200 inserted ones. The failed attempt neither lost pages nor added
        // them twice.
        QCOMPARE(reopened.pageCount(), 201);
    }

    // A full disk and a read-only one are named as such; the file on them
    // stays as it was.
    void fullAndReadOnlyDisk()
    {
        // Small enough that the test file fits but a version with 1000 more pages does not.
        ScratchDisk disk(16 * 1024);
        if (!disk.isValid())
            QSKIP("No right to mount a file system of the test's own");
        const QString file = disk.filePath(QStringLiteral("full.pdf"));
        QVERIFY(writeTestPdf(file));
        const QByteArray before = fileBytes(file);
        {
            // Lives in a block of its own so that the document is closed before the disk is made
            // read-only. A file still held open for writing can prevent that change.
            VyPDFDocument document(file, QString(), nullptr);
            QCOMPARE(document.loadState(), 0);
            for (int i = 0; i < 1000; ++i)
                QVERIFY(document.insertNewPage(1, 300, 300));
            document.setModified(true);
            QCOMPARE(document.save(0, nullptr), int(VyPDFSaveResultNoSpace));
            QCOMPARE(fileBytes(file), before);
            QVERIFY(document.isModified());
            // Nothing but the original may remain, or the leftover would go on using up the space
            // that was missing.
            QCOMPARE(QDir(disk.filePath(QString())).entryList(QDir::Files | QDir::Hidden),
                     QStringList {QStringLiteral("full.pdf")});
        }

        QVERIFY(disk.makeReadOnly());
        VyPDFDocument document(file, QString(), nullptr);
        QCOMPARE(document.loadState(), 0);
        // Loading reports the same reason as for a write-protected file. The cause is told apart
        // on saving, where the result names the disk.
        QCOMPARE(document.directOpenReason(), int(VyPDFDirectOpenNotWritable));
        document.setModified(true);
        QCOMPARE(document.save(0, nullptr), int(VyPDFSaveResultReadOnlyDisk));
        // A new file on the same disk fails with the same result, so the answer does not depend on
        // the target existing.
        QCOMPARE(document.saveAs(disk.filePath(QStringLiteral("other.pdf")), 0, nullptr, false, false, 4),
                 int(VyPDFSaveResultReadOnlyDisk));
        QCOMPARE(fileBytes(file), before);
        QVERIFY(VyPDFDocument::saveResultText(VyPDFSaveResultReadOnlyDisk, file).contains(QLatin1String("read-only")));
    }

    void plannedPasswordProtection_data()
    {
        QTest::addColumn<int>("method");
        QTest::newRow("AES 128") << int(VyPDFPlannedSecurity::Aes128);
        QTest::newRow("AES 256") << int(VyPDFPlannedSecurity::Aes256);
    }
    void plannedPasswordProtection()
    {
        QFETCH(int, method);
        if (qpdfProgram().isEmpty())
            QSKIP("qpdf is not installed");
        const QString password = QStringLiteral("P4ss word");
        // The method is part of the name, so the second row writes a new file and not over the
        // protected one of the first.
        const QString target = path(QStringLiteral("protected-%1.pdf").arg(method));
        VyPDFDocument document(QString(), A4Width, A4Height, 1);
        VyPDFPlannedSecurity plan;
        plan.mode = VyPDFPlannedSecurity::SetPassword;
        plan.password = password;
        plan.encryptionAlgorithm = method;
        // Setting the plan does not touch any file yet. It is carried out as part of the save
        // below.
        document.setPlannedSecurity(plan);
        QCOMPARE(document.saveAs(target, 0, nullptr, false, false, 4), 0);
        QVERIFY(!document.isModified());
        QVERIFY(document.hasFileLock());

        // Opening without a password must fail, which proves that the protection reached the file
        // and not just the document's settings.
        VyPDFDocument withoutPassword(target, QString(), nullptr);
        QCOMPARE(withoutPassword.loadState(), int(VyPDFLoadStateWrongPassword));
        VyPDFDocument withPassword(target, password, nullptr);
        QCOMPARE(withPassword.loadState(), 0);
        QCOMPARE(withPassword.pageCount(), 1);
        QByteArray output;
        // qpdf is given the password and returns 0 when it finds neither errors nor warnings.
        QCOMPARE(runQpdf({QStringLiteral("--check"), target}, password, &output), 0);
        // qpdf prints the revision of the security handler: 4 goes with AES 128 and 6 with AES
        // 256.
        QVERIFY2(output.contains(method == VyPDFPlannedSecurity::Aes128 ? "R = 4" : "R = 6"), output.constData());
        // The plan stays: the next save protects the file again.
        QCOMPARE(document.plannedSecurity(), plan);
    }

    // Without qpdf the file is still written; the result and the problems
    // say what was not applied and that qpdf is missing.
    void missingQpdf_data()
    {
        // Missing protection gives 9 and keeps the document modified, since the plan is still to
        // be carried out. A missed size reduction gives 10 and counts as saved. Both together give
        // 11 and stay modified.
        QTest::addColumn<bool>("protect");
        QTest::addColumn<bool>("reduce");
        QTest::addColumn<int>("expected");
        QTest::addColumn<bool>("modifiedAfter");
        QTest::newRow("protection") << true << false << 9 << true;
        QTest::newRow("size reduction") << false << true << 10 << false;
        QTest::newRow("both") << true << true << 11 << true;
    }
    void missingQpdf()
    {
        QFETCH(bool, protect);
        QFETCH(bool, reduce);
        QFETCH(int, expected);
        QFETCH(bool, modifiedAfter);
        // Has to exist before saveAs() looks for qpdf, and stays in force until the end of the
        // function.
        NoQpdfOnPath noQpdf;
        const QString target = path(QStringLiteral("noqpdf-%1.pdf").arg(expected));
        VyPDFDocument document(QString(), A4Width, A4Height, 1);
        if (protect) {
            VyPDFPlannedSecurity plan;
            plan.mode = VyPDFPlannedSecurity::SetPassword;
            plan.password = QStringLiteral("P");
            plan.encryptionAlgorithm = VyPDFPlannedSecurity::Aes128;
            document.setPlannedSecurity(plan);
        }
        // The result is not 0, yet the file is written and the document moves to it. These codes
        // report a step left out and not a failed save.
        QCOMPARE(document.saveAs(target, 0, nullptr, false, reduce, 2), expected);
        QVERIFY(QFileInfo::exists(target));
        QCOMPARE(document.filePath(), target);
        QCOMPARE(document.isModified(), modifiedAfter);
        const QString problems = document.lastSaveProblems();
        QVERIFY2(problems.contains(QStringLiteral("qpdf")), qPrintable(problems));
        QVERIFY2(problems.contains(QStringLiteral("Missing dependency. (1)")), qPrintable(problems));
        if (protect)
            QVERIFY(problems.contains(QStringLiteral("without its password protection")));
        // Opens without a password, which shows that the file was written unprotected, as the
        // result and the problems say.
        VyPDFDocument reopened(target, QString(), nullptr);
        QCOMPARE(reopened.loadState(), 0);
    }

    void noToolsInstalled()
    {
        // The setting is static and affects all documents. init() installs the tools again before
        // the next test.
        VyPDFDocument::setSaveTools(nullptr);
        VyPDFDocument document(QString(), A4Width, A4Height, 1);
        VyPDFPlannedSecurity plan;
        plan.mode = VyPDFPlannedSecurity::Remove;
        document.setPlannedSecurity(plan);
        // Even for a new document, which has no protection to remove, the plan counts as not
        // applied. Together with the requested size reduction this gives 11.
        QCOMPARE(document.saveAs(path(QStringLiteral("notools.pdf")), 0, nullptr, false, true, 1), 11);
        QVERIFY(document.lastSaveProblems().contains(QStringLiteral("Missing dependency.")));
    }

    // Removing or replacing protection needs the owner password.
    void protectionChangeNeedsOwnerPassword_data()
    {
        QTest::addColumn<QString>("openPassword");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("expected");
        QTest::newRow("remove, user password") << "user" << int(VyPDFPlannedSecurity::Remove) << 9;
        QTest::newRow("new password, user password") << "user" << int(VyPDFPlannedSecurity::SetPassword) << 9;
        QTest::newRow("remove, owner password") << "owner" << int(VyPDFPlannedSecurity::Remove) << 0;
    }
    void protectionChangeNeedsOwnerPassword()
    {
        QFETCH(QString, openPassword);
        QFETCH(int, mode);
        QFETCH(int, expected);
        if (qpdfProgram().isEmpty())
            QSKIP("qpdf is not installed");
        const QString plain = path(QStringLiteral("plain-owner.pdf"));
        // Named after the password and the mode, so that each row encrypts into a file of its own.
        const QString source = path(QStringLiteral("owner-%1-%2.pdf").arg(openPassword).arg(mode));
        QVERIFY(writeTestPdf(plain));
        // Encrypts with 256-bit keys, "user" as the user password and "owner" as the owner
        // password. Both open the file, but just the second allows its protection to be changed.
        QCOMPARE(runQpdf({QStringLiteral("--encrypt"), QStringLiteral("user"), QStringLiteral("owner"),
                          QStringLiteral("256"), QStringLiteral("--"), plain, source}),
                 0);
        VyPDFDocument document(source, openPassword, nullptr);
        QCOMPARE(document.loadState(), 0);
        // The document can tell before any save that the password it was opened with is not enough
        // for such a change.
        QCOMPARE(document.protectionNeedsOwnerPassword(), openPassword == QLatin1String("user"));
        VyPDFPlannedSecurity plan;
        plan.mode = mode;
        // Matters for the new-password row. After a removal the file opens with no password at
        // all, so the value has no effect there.
        plan.password = QStringLiteral("new");
        document.setPlannedSecurity(plan);
        document.setModified(true);
        const QString target = path(QStringLiteral("owner-out-%1-%2.pdf").arg(openPassword).arg(mode));
        // With the user password the result is 9, but the target is still written, carrying the
        // source's protection.
        QCOMPARE(document.saveAs(target, 0, nullptr, false, false, 4), expected);
        // Opened without a password, which succeeds if the protection was really removed and fails
        // if it was kept.
        VyPDFDocument reopened(target, QString(), nullptr);
        if (expected == 0) {
            QCOMPARE(reopened.loadState(), 0);
        } else {
            QVERIFY(document.lastSaveProblems().contains(QStringLiteral("owner password")));
            QVERIFY(document.isModified());
            // The file keeps its old protection.
            QCOMPARE(reopened.loadState(), int(VyPDFLoadStateWrongPassword));
            // The user password still opens the file, so the old protection was carried over and
            // not replaced by the new password.
            VyPDFDocument withUser(target, QStringLiteral("user"), nullptr);
            QCOMPARE(withUser.loadState(), 0);
        }
    }
};

// Runs with a QCoreApplication, so these tests need no display.
QTEST_GUILESS_MAIN(TstVyPDFSave)
#include "tst_vypdfsave.moc"
