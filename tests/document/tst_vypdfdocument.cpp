/*
 * Writes small PDF files with VyTestPdfWriter, opens them as VyPDFDocument and checks how each was
 * opened, what it holds and what is left on disk afterwards. Writable files below a size limit are
 * read into memory, larger ones are worked on through a numbered backup copy, and files that allow
 * neither are opened directly. Further tests cover damaged and encrypted files, detaching, new
 * documents, saving, the modified flag and file names that are not valid UTF-8. The PDF library
 * has to be initialized before the first document is created and shut down after the last one is
 * gone.
 */
#include "VyFileNameCodec.h"
#include "VyPDFConversionUtils.h"
#include "VyPDFDocument.h"
#include "VyPDFLibrary.h"
#include "VyPDFPage.h"
#include "../common/VyTestPdfWriter.h"
#include "../common/VyTestUser.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <unistd.h>

namespace {

// 10 * 1024 * 1024 bytes. A file of exactly this size already gets a backup copy; one byte less
// still opens in memory.
constexpr qint64 MemoryLimit = 10485760;

// Page i gets size i, with its lower left corner at the origin.
QVector<VyTestPdfPage> pagesOfSizes(const QVector<QSizeF> &p_sizes)
{
    QVector<VyTestPdfPage> pages;
    for (const QSizeF &size : p_sizes) {
        VyTestPdfPage page;
        page.mediaBox = QRectF(0, 0, size.width(), size.height());
        pages.append(page);
    }
    return pages;
}

// Returned by value and not yet built, so that a test can still set a password, catalog entries or
// an exact size.
VyTestPdfWriter writerOf(const QVector<VyTestPdfPage> &p_pages)
{
    VyTestPdfWriter pdf;
    pdf.addPages(p_pages);
    return pdf;
}

VyTestPdfWriter onePage()
{
    return writerOf(pagesOfSizes({QSizeF(200, 300)}));
}

// Sorted by name so that the result can be compared with a fixed list. QDir matches name filters
// without regard to case, so ".BAK" files are found too.
QStringList backupFilesIn(const QString &p_dir)
{
    return QDir(p_dir).entryList(QStringList() << QStringLiteral("*.bak"), QDir::Files, QDir::Name);
}

} // namespace

// The slots run in the order of their declaration and share m_dir, so a file left there is seen by
// later tests. Tests that count backup copies or take away folder rights mostly use a
// QTemporaryDir of their own. Documents are locals of the slots, which ends them before
// cleanupTestCase() shuts the library down.
class TstVyPDFDocument : public QObject
{
    Q_OBJECT

private:
    // Deleted with all its contents when the test object is destroyed.
    QTemporaryDir m_dir;

    QString path(const QString &p_name) const { return m_dir.filePath(p_name); }

private slots:
    // A failure here makes QtTest skip all the test slots, so none runs without a folder or a
    // library.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(VyPDFLibrary::instance()->initialize());
    }

    void cleanupTestCase() { VyPDFLibrary::instance()->shutdown(); }

    void loadStateTexts_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("text");
        // One below the lowest known state; like 10 at the other end it must give an empty text,
        // not "Unknown error".
        QTest::newRow("-3") << -3 << QString();
        QTest::newRow("-2") << -2 << "Document not loaded yet";
        QTest::newRow("-1") << -1 << "Document is unloaded";
        QTest::newRow("0") << 0 << "Document successfully loaded";
        QTest::newRow("1") << 1 << "File not found";
        QTest::newRow("2") << 2 << "Not a normal file";
        QTest::newRow("3") << 3 << "File not readable";
        QTest::newRow("4") << 4 << "File is used by another process";
        // The full stop belongs to this text, unlike its neighbours; the comparison is exact.
        QTest::newRow("5") << 5 << "File could not be opened.";
        QTest::newRow("6") << 6 << "Invalid file format";
        QTest::newRow("7") << 7 << "Password wrong";
        QTest::newRow("8") << 8 << "Unsupported security scheme";
        QTest::newRow("9") << 9 << "Unknown error";
        QTest::newRow("10") << 10 << QString();
    }

    void loadStateTexts()
    {
        QFETCH(int, state);
        QFETCH(QString, text);
        QCOMPARE(VyPDFDocument::loadStateText(state), text);
    }

    // A numbered copy is a non-empty name followed by a dot, three digits and ".bak" in either
    // case.
    void numberedBackupPath_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("numbered");
        QTest::newRow("copy") << "/tmp/report.pdf.007.bak" << true;
        QTest::newRow("upper case") << "x.001.BAK" << true;
        QTest::newRow("windows folder") << "C:\\docs\\a.pdf.123.bak" << true;
        QTest::newRow("no base") << ".001.bak" << false;
        QTest::newRow("no counter") << "report.bak" << false;
        QTest::newRow("two digits") << "report.pdf.01.bak" << false;
        QTest::newRow("letter in counter") << "report.pdf.0a1.bak" << false;
        QTest::newRow("no dot before counter") << "report.pdf007.bak" << false;
        QTest::newRow("other suffix") << "report.pdf.007.bck" << false;
        // Only the last part of the path counts, so a folder with a fitting name does not turn the
        // files in it into copies.
        QTest::newRow("folder looks numbered") << "/a/x.001.bak/report.pdf" << false;
    }

    void numberedBackupPath()
    {
        QFETCH(QString, path);
        QFETCH(bool, numbered);
        QCOMPARE(VyPDFDocument::isNumberedBackupPath(path), numbered);
    }

    void loadStates_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("pages");

        QVector<VyTestPdfPage> encryptedPages = pagesOfSizes({QSizeF(200, 300), QSizeF(300, 200)});
        encryptedPages[0].content = VyTestPdfWriter::fillRect(10, 10, 20, 20, 1, 0, 0);
        VyTestPdfWriter encrypted = writerOf(encryptedPages);
        // The file holds the password's Latin-1 bytes; the document passes
        // it on as UTF-8 and the engine must match the two.
        encrypted.setUserPassword("s\xE9same");
        const QByteArray plain = writerOf(pagesOfSizes({QSizeF(200, 300), QSizeF(300, 200)})).build();
        QByteArray brokenXref = plain;
        // The "0 " after the line break keeps the search from stopping at "startxref", which is
        // followed by the table's offset.
        const int xref = brokenXref.lastIndexOf("xref\n0 ");
        // The replacement is as long as the original, so no object moves and only the keyword is
        // broken.
        brokenXref.replace(xref, 4, "xerf"); // the engine must rebuild the table

        QTest::newRow("plain") << plain << QString() << 0 << 2;
        QTest::newRow("right password") << encrypted.build() << QString::fromUtf8("s\xC3\xA9same") << 0 << 2;
        // Plain "e" instead of the accented letter. A wrong and a missing password end in the same
        // state.
        QTest::newRow("wrong password") << encrypted.build() << QStringLiteral("sesame") << 7 << 0;
        QTest::newRow("no password") << encrypted.build() << QString() << 7 << 0;
        QTest::newRow("not a pdf") << QByteArray("This is plain text, not a PDF.\n") << QString() << 6 << 0;
        // The file exists and can be read, so its lack of content counts as an invalid format and
        // not as a missing file.
        QTest::newRow("empty file") << QByteArray() << QString() << 6 << 0;
        QTest::newRow("damaged cross-reference table") << brokenXref << QString() << 0 << 2;
    }

    // A long tree opens trusting its counts; the document still sizes its
    // pages by what the tree holds when a count deep in it is wrong.
    void longTreeWithAWrongDeepCount()
    {
        VyTestPdfWriter pdf;
        // The node and its two pages refer to each other, so its number is needed before its
        // content can be written.
        const int node = pdf.reserve();
        QByteArray kids;
        for (int i = 0; i < 300; ++i)
            kids += VyTestPdfWriter::ref(pdf.add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 50] >>")) + ' ';
        const QByteArray deep = "<< /Type /Page /Parent " + VyTestPdfWriter::ref(node) + " /MediaBox [0 0 200 50] >>";
        const int b = pdf.add(deep);
        const int c = pdf.add(deep);
        // The wrong count: the node claims one page but lists two.
        pdf.set(node, "<< /Type /Pages /Parent 2 0 R /Kids [" + VyTestPdfWriter::ref(b) + ' ' + VyTestPdfWriter::ref(c)
                              + "] /Count 1 >>");
        // The root repeats the error, 300 + 1 = 301, while the tree really holds 300 + 2 = 302
        // pages. Object 2 is the root that the direct pages name as their parent.
        pdf.set(2, "<< /Type /Pages /Kids [" + kids + VyTestPdfWriter::ref(node) + "] /Count 301 >>");
        const QString file = path(QStringLiteral("longtree.pdf"));
        QVERIFY(VyTestPdfWriter::writeFile(file, pdf.build()));
        VyPDFDocument document(file, QString(), nullptr);
        QVERIFY(document.isLoaded());
        QCOMPARE(document.pageCount(), 302);
        // Checks the first page and both sides of the border between the 100 point pages and the
        // deeper 200 point ones. Index 301 exists only if the wrong count was not believed.
        for (int index : {0, 299, 300, 301}) {
            double width = 0, height = 0;
            QVERIFY(document.pageSize(index, width, height));
            QCOMPARE(width, index < 300 ? 100.0 : 200.0);
        }
    }

    void loadStates()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, password);
        QFETCH(int, state);
        QFETCH(int, pages);
        // Each row overwrites the same file, which works because the document of the row before is
        // already destroyed.
        const QString file = path(QStringLiteral("states.pdf"));
        QVERIFY(VyTestPdfWriter::writeFile(file, bytes));
        VyPDFDocument document(file, password, nullptr);
        QCOMPARE(document.loadState(), state);
        QCOMPARE(document.pageCount(), pages);
        QCOMPARE(document.isLoaded(), state == 0);
        if (state == 0) {
            // All the files in this table are far below MemoryLimit.
            QCOMPARE(document.openMode(), int(VyPDFOpenModeMemory));
            QCOMPARE(document.password(), password);
            // page() hands out a weak reference; the strong one keeps the page alive during the
            // checks.
            const auto page = document.page(0, true).toStrongRef();
            QVERIFY(page);
            QCOMPARE(page->loadState(), int(VyPDFPageLoaded));
            QVERIFY(!page->render(1.0, 0, nullptr, true, false, false, nullptr).isNull());
        } else {
            // After a failed load there must be neither an engine handle nor a page object, so
            // callers can test for null.
            QVERIFY(!document.handle());
            QVERIFY(!document.page(0, true));
        }
    }

    void truncatedFileNeverCrashes()
    {
        VyTestPdfWriter pdf = writerOf(pagesOfSizes({QSizeF(200, 300), QSizeF(300, 200), QSizeF(100, 100)}));
        const QByteArray whole = pdf.build();
        // The cuts leave little more than the header, a third, half, and a file that lacks just
        // its last 30 bytes.
        for (int cut : {10, whole.size() / 3, whole.size() / 2, whole.size() - 30}) {
            const QString file = path(QStringLiteral("truncated.pdf"));
            QVERIFY(VyTestPdfWriter::writeFile(file, whole.left(cut)));
            VyPDFDocument document(file, QString(), nullptr);
            // Either the engine rebuilds what is left or the format is invalid; no other state is
            // accepted.
            QVERIFY2(document.loadState() == 0 || document.loadState() == 6,
                     qPrintable(QString::number(document.loadState())));
            for (int i = 0; i < document.pageCount(); ++i) {
                // A rebuilt file may list pages that cannot be loaded, so null is allowed. The
                // rendered image is not checked, since getting through the call is the point.
                if (const auto page = document.page(i, true).toStrongRef())
                    page->render(0.5, 0, nullptr, true, false, false, nullptr);
            }
        }
    }

    void pathChecks()
    {
        VyPDFDocument missing(path(QStringLiteral("does-not-exist.pdf")), QString(), nullptr);
        QCOMPARE(missing.loadState(), int(VyPDFLoadStateFileNotFound));
        QCOMPARE(missing.openMode(), int(VyPDFOpenModeNone));

        VyPDFDocument folder(m_dir.path(), QString(), nullptr);
        QCOMPARE(folder.loadState(), int(VyPDFLoadStateNotNormalFile));

        const QString target = path(QStringLiteral("link-target.pdf"));
        QVERIFY(onePage().write(target));
        const QString link = path(QStringLiteral("link.pdf"));
        // The target is a proper PDF, so the refusal can only come from the path being a link.
        QVERIFY(QFile::link(target, link));
        VyPDFDocument linked(link, QString(), nullptr);
        QCOMPARE(linked.loadState(), int(VyPDFLoadStateNotNormalFile));
    }

    void readOnlyFileOpensDirectly()
    {
        // Others may enter and read the folder but not write to it. QTemporaryDir creates it for
        // the owner alone, so another user could not reach the file without this.
        QVERIFY(QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                            | QFile::ReadOther | QFile::ExeOther));
        const QString file = path(QStringLiteral("read-only.pdf"));
        QVERIFY(onePage().write(file));
        QVERIFY(QFile::setPermissions(file, QFile::ReadOwner | QFile::ReadOther));
        // Permission bits do not hold back root, so the document is opened as an ordinary user. A
        // failing check inside leaves only the lambda, and the clean-up below still runs.
        asOrdinaryUser([&] {
            VyPDFDocument document(file, QString(), nullptr);
            QCOMPARE(document.loadState(), 0);
            QCOMPARE(document.openMode(), int(VyPDFOpenModeDirect));
            // The reason is the file itself, although the folder would not take a copy either.
            QCOMPARE(document.directOpenReason(), int(VyPDFDirectOpenNotWritable));
            QVERIFY(!document.hasFileLock());
            QVERIFY(document.backupPath().isEmpty());
            QVERIFY(document.isOpenedDirectly());
            QCOMPARE(document.pageCount(), 1);
        });
        // Relies on no earlier test having left a .bak file in the shared folder.
        QVERIFY(backupFilesIn(m_dir.path()).isEmpty());
        // Gives the owner write access again before the file is removed from the shared folder.
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
        QFile::remove(file);
    }

    void openModeBySize_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<int>("mode");
        QTest::newRow("below limit") << "small.pdf" << MemoryLimit - 1 << int(VyPDFOpenModeMemory);
        QTest::newRow("at limit") << "large.pdf" << MemoryLimit << int(VyPDFOpenModeBackupCopy);
        // Cyrillic letters and a euro sign: the name must survive the way to the file system in
        // both open modes, not just in one.
        QTest::newRow("below limit, name outside Latin-1")
                << QString::fromUtf8("\xD0\xBE\xD1\x82\xD1\x87\xD1\x91\xD1\x82 \xE2\x82\xAC.pdf") << MemoryLimit - 1
                << int(VyPDFOpenModeMemory);
        QTest::newRow("at limit, name outside Latin-1") << QString::fromUtf8("\xE6\x8A\xA5\xE5\x91\x8A \xC5\x81\xC3\xB3"
                                                                             "d\xC5\xBA.pdf")
                                                        << MemoryLimit << int(VyPDFOpenModeBackupCopy);
    }

    void openModeBySize()
    {
        QFETCH(QString, name);
        QFETCH(qint64, size);
        QFETCH(int, mode);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString file = dir.filePath(name);
        VyTestPdfWriter pdf = onePage();
        pdf.setExactSize(size);
        QVERIFY(pdf.write(file));
        // Makes sure the writer hit the size to the byte, because the two modes are only one byte
        // apart.
        QCOMPARE(QFileInfo(file).size(), size);

        QString backup;
        {
            VyPDFDocument document(file, QString(), nullptr);
            QCOMPARE(document.loadState(), 0);
            QCOMPARE(document.openMode(), mode);
            QCOMPARE(document.pageCount(), 1);
            QVERIFY(document.hasFileLock());
            QCOMPARE(document.openedPath(), file);
            // The working path stays the original even when the engine reads from the backup copy.
            QCOMPARE(document.workingPath(), file);
            QVERIFY(!document.isOpenedDirectly());
            QVERIFY(document.refersToFile(file));
            backup = document.backupPath();
            if (mode == VyPDFOpenModeBackupCopy) {
                // Counting starts at 000, and the suffix is added to the full name: "large.pdf"
                // becomes "large.pdf.000.bak".
                QCOMPARE(backup, file + QStringLiteral(".000.bak"));
                QVERIFY(QFileInfo::exists(backup));
                QCOMPARE(QFileInfo(backup).size(), size);
                // The copy belongs to the document as much as the original does, so both paths
                // must be recognized.
                QVERIFY(document.refersToFile(backup));
            } else {
                QVERIFY(backup.isEmpty());
                QVERIFY(backupFilesIn(dir.path()).isEmpty());
            }
            const auto page = document.page(0, true).toStrongRef();
            QVERIFY(page && page->isLoaded());
            QCOMPARE(page->widthPt(), 200.0);
        }
        // The document went out of scope with the block above; closing it removes its copy and
        // leaves the original.
        QVERIFY(backupFilesIn(dir.path()).isEmpty());
        QVERIFY(QFileInfo::exists(file));
    }

    void backupCopyTakesFirstFreeNumber()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString file = dir.filePath(QStringLiteral("report.pdf"));
        VyTestPdfWriter pdf = onePage();
        pdf.setExactSize(MemoryLimit + 100);
        QVERIFY(pdf.write(file));
        // Numbers 000 and 001 are occupied by files of other origin, which may be neither
        // overwritten nor deleted.
        for (const char *taken : {".000.bak", ".001.bak"})
            QVERIFY(VyTestPdfWriter::writeFile(file + QLatin1String(taken), "someone else's copy"));
        {
            VyPDFDocument first(file, QString(), nullptr);
            QCOMPARE(first.openMode(), int(VyPDFOpenModeBackupCopy));
            QCOMPARE(first.backupPath(), file + QStringLiteral(".002.bak"));
            // The first document is still open and holds 002, so the same file opened again moves
            // on to 003.
            VyPDFDocument second(file, QString(), nullptr);
            QCOMPARE(second.backupPath(), file + QStringLiteral(".003.bak"));
        }
        // Each document removed its own copy and nothing else.
        QCOMPARE(backupFilesIn(dir.path()),
                 QStringList() << QStringLiteral("report.pdf.000.bak") << QStringLiteral("report.pdf.001.bak"));
        QFile kept(file + QStringLiteral(".000.bak"));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("someone else's copy"));
    }

    void noBackupCopyPossibleOpensDirectly()
    {
        // A large writable file in a folder where no copy can be made.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString file = dir.filePath(QStringLiteral("shared.pdf"));
        VyTestPdfWriter pdf = onePage();
        pdf.setExactSize(MemoryLimit);
        QVERIFY(pdf.write(file));
        // Everyone may write to the file, which rules out the "not writable" reason and leaves the
        // folder as the only obstacle.
        const auto all = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther
                         | QFile::WriteOther;
        QVERIFY(QFile::setPermissions(file, all));
        // Without write permission on the folder no new file can be created in it.
        QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup
                                                          | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther));
        asOrdinaryUser([&] {
            VyPDFDocument document(file, QString(), nullptr);
            QCOMPARE(document.loadState(), 0);
            QCOMPARE(document.openMode(), int(VyPDFOpenModeDirect));
            QCOMPARE(document.directOpenReason(), int(VyPDFDirectOpenNoBackupCopy));
            QVERIFY(document.backupPath().isEmpty());
            // Direct opening takes no lock, even though this file is writable.
            QVERIFY(!document.hasFileLock());
            QCOMPARE(document.pageCount(), 1);
        });
        // Write access has to come back, or the QTemporaryDir could not delete its contents.
        QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QVERIFY(backupFilesIn(dir.path()).isEmpty());
    }

    void numberedBackupOpensDirectly_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("latin") << "report.pdf.007.bak";
        QTest::newRow("outside Latin-1") << QString::fromUtf8("\xE2\x82\xAC-\xD0\xB6.pdf.001.BAK");
    }

    void numberedBackupOpensDirectly()
    {
        QFETCH(QString, name);
        const QString file = path(name);
        // Small and writable, so by size alone it would open in memory; the name decides first.
        // This keeps a copy from getting a copy of its own.
        QVERIFY(onePage().write(file));
        {
            VyPDFDocument document(file, QString(), nullptr);
            QCOMPARE(document.loadState(), 0);
            QCOMPARE(document.openMode(), int(VyPDFOpenModeDirect));
            QCOMPARE(document.directOpenReason(), int(VyPDFDirectOpenIsBackupCopy));
            QVERIFY(!document.hasFileLock());
            QVERIFY(document.isOpenedDirectly());
            QCOMPARE(document.pageCount(), 1);
        }
        // Opening a copy directly never deletes it.
        QVERIFY(QFileInfo::exists(file));
        // The name ends in .bak, so a file left behind would be counted by backupFilesIn() on the
        // shared folder.
        QFile::remove(file);
    }

    void detachDeletesFileOpenedInMemory()
    {
        const QString file = path(QStringLiteral("converted.pdf"));
        QVERIFY(onePage().write(file));
        VyPDFDocument document(file, QString(), nullptr);
        QCOMPARE(document.openMode(), int(VyPDFOpenModeMemory));
        // Detaching deletes the file from disk and cuts the document's ties to it: mode, paths and
        // lock. A title of blanks counts as empty and becomes "Unnamed".
        QVERIFY(document.detachFromFile(QStringLiteral("  ")));
        QVERIFY(!QFileInfo::exists(file));
        QCOMPARE(document.openMode(), int(VyPDFOpenModeNew));
        QCOMPARE(document.directOpenReason(), 0);
        QVERIFY(document.openedPath().isEmpty());
        QVERIFY(document.workingPath().isEmpty());
        QCOMPARE(document.name(), QStringLiteral("Unnamed"));
        QVERIFY(!document.hasFileLock());
        QVERIFY(!document.refersToFile(file));
        // The engine still reads the bytes kept in memory.
        const auto page = document.page(0, true).toStrongRef();
        QVERIFY(page && !page->render(1.0, 0, nullptr, false, false, false, nullptr).isNull());
        // A second call succeeds but does nothing, so the new title is not taken.
        QVERIFY(document.detachFromFile(QStringLiteral("again")));
        QCOMPARE(document.name(), QStringLiteral("Unnamed"));
    }

    void detachedBackupCopyIsRemovedAtClose()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString file = dir.filePath(QStringLiteral("big.pdf"));
        VyTestPdfWriter pdf = onePage();
        pdf.setExactSize(MemoryLimit);
        QVERIFY(pdf.write(file));
        {
            VyPDFDocument document(file, QString(), nullptr);
            QCOMPARE(document.openMode(), int(VyPDFOpenModeBackupCopy));
            QVERIFY(document.detachFromFile(QStringLiteral("Scan")));
            QCOMPARE(document.name(), QStringLiteral("Scan"));
            QVERIFY(!QFileInfo::exists(file));
            // The original is gone at once, but the engine still reads from the copy, which
            // therefore has to stay until the document closes.
            QVERIFY(QFileInfo::exists(document.backupPath()));
        }
        QVERIFY(backupFilesIn(dir.path()).isEmpty());
    }

    void newDocuments_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QList<QSizeF>>("sizes");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QList<QSizeF>>("expected");
        // 210 by 297 mm in points: 210 / 25.4 * 72 = 595.2756 and 297 / 25.4 * 72 = 841.8898.
        const QSizeF a4(595.275590551181, 841.8897637795275);
        // Without sizes a new document gets a single A4 page, so it is never empty.
        QTest::newRow("empty list") << "" << QList<QSizeF>() << "Unnamed" << (QList<QSizeF>() << a4);
        QTest::newRow("sizes") << "Draft" << (QList<QSizeF>() << QSizeF(100, 200) << QSizeF(300, 150)) << "Draft"
                               << (QList<QSizeF>() << QSizeF(100, 200) << QSizeF(300, 150));
    }

    void newDocuments()
    {
        QFETCH(QString, title);
        QFETCH(QList<QSizeF>, sizes);
        QFETCH(QString, name);
        QFETCH(QList<QSizeF>, expected);
        VyPDFDocument document(title, sizes);
        QCOMPARE(document.loadState(), 0);
        QCOMPARE(document.openMode(), int(VyPDFOpenModeNew));
        QCOMPARE(document.name(), name);
        // Nothing of a new document is on disk yet, so it counts as modified from the start.
        QVERIFY(document.isModified());
        QVERIFY(!document.refersToFile(QStringLiteral("/tmp/x.pdf")));
        // There is no file to detach from: the call reports success and keeps the name.
        QVERIFY(document.detachFromFile(QStringLiteral("other")));
        QCOMPARE(document.name(), name);
        QCOMPARE(document.pageCount(), expected.size());
        QVERIFY(document.allPagesLoaded());
        for (int i = 0; i < expected.size(); ++i) {
            double width = 0, height = 0;
            QVERIFY(document.pageSize(i, width, height));
            // A tolerance of a thousandth of a point, since the A4 sides are not round numbers.
            QVERIFY(qAbs(width - expected.at(i).width()) < 1e-3);
            QVERIFY(qAbs(height - expected.at(i).height()) < 1e-3);
        }
    }

    void newDocumentBySizeAndCount_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("pages");
        // Counts below 1 are raised to 1 instead of failing or giving a document without pages.
        QTest::newRow("zero") << 0 << 1;
        QTest::newRow("negative") << -3 << 1;
        QTest::newRow("one") << 1 << 1;
        QTest::newRow("three") << 3 << 3;
    }

    void newDocumentBySizeAndCount()
    {
        QFETCH(int, count);
        QFETCH(int, pages);
        VyPDFDocument document(QStringLiteral("Blank"), 300.0, 400.0, count);
        QCOMPARE(document.pageCount(), pages);
        // The geometry list must agree with pageCount(), as both describe the same pages.
        QCOMPARE(document.pageGeometries().pageCount(), pages);
        for (const VyPDFPageGeometry &geometry : document.pageGeometries().pages())
            QCOMPARE(geometry.size, QSizeF(300, 400));
    }

    void unsupportedFeatureReportedAtOpening()
    {
        VyTestPdfWriter pdf = onePage();
        // A collection dictionary in the catalog marks the file as a portfolio.
        pdf.setCatalogEntries("/Collection << /Type /Collection >>");
        const QString file = path(QStringLiteral("collection.pdf"));
        QVERIFY(pdf.write(file));
        // Must be connected before the document exists, because the report is sent while the
        // constructor runs.
        QSignalSpy spy(VyPDFLibrary::instance(), &VyPDFLibrary::sUnsupportedFeatureReported);
        VyPDFDocument document(file, QString(), nullptr);
        QCOMPARE(document.loadState(), 0);
        // One report and no more; the document itself still loads.
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toInt(), 2);
        QCOMPARE(spy.at(0).at(1).toString(), QStringLiteral("Portfolios packages / Portable collection"));
        QCOMPARE(spy.at(0).at(2).toBool(), true);
    }

    // A save records its time as the modification date, in the document
    // and in the file, for a document with an information dictionary and
    // for a new one without; the other entries stay.
    void saveRecordsTheModificationDate()
    {
        VyTestPdfWriter pdf;
        pdf.addPage("/MediaBox [0 0 100 100]");
        const int info = pdf.add("<< /Title (Kept) /ModDate (D:19990101000000Z) >>");
        pdf.setTrailerEntries("/Info " + VyTestPdfWriter::ref(info));
        QVERIFY(pdf.write(path("dated.pdf")));
        // PDF dates hold whole seconds. A save at 12:00:00.700 is recorded as 12:00:00, which
        // would seem to lie before a start taken at 12:00:00.500.
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        for (const bool fresh : {false, true}) {
            std::unique_ptr<VyPDFDocument> document =
                    fresh ? std::make_unique<VyPDFDocument>(QStringLiteral("Fresh"), QList<QSizeF>())
                          : std::make_unique<VyPDFDocument>(path("dated.pdf"), QString(), nullptr);
            QCOMPARE(document->loadState(), 0);
            const QString target = path(fresh ? "fresh-saved.pdf" : "dated-saved.pdf");
            // Needed for the loaded file: an unmodified document keeps its old date, as the end of
            // this test shows. The new one is modified already.
            document->setModified(true);
            // Each save is framed by prepareSave() before and finishSave() after saveAs(), which
            // returns 0 on success.
            document->prepareSave();
            QCOMPARE(document->saveAs(target, 0, nullptr, false, false, 4), 0);
            document->finishSave();
            QDateTime modified;
            // Entry 7 is the modification date and entry 0 the title.
            QVERIFY2(parsePdfDateString(document->metaText(7), modified), qPrintable(document->metaText(7)));
            QVERIFY(modified >= before && modified <= QDateTime::currentDateTime().addSecs(1));
            // Reading the saved file again shows that the date reached the disk and not only the
            // open document.
            VyPDFDocument reopened(target, QString(), nullptr);
            QCOMPARE(reopened.loadState(), 0);
            QCOMPARE(reopened.metaText(7), document->metaText(7));
            QCOMPARE(reopened.metaText(0), fresh ? document->metaText(0) : QStringLiteral("Kept"));
        }
        // Saved unchanged, a document keeps its date (and gives the same
        // bytes each time).
        VyPDFDocument unchanged(path("dated.pdf"), QString(), nullptr);
        QCOMPARE(unchanged.loadState(), 0);
        // No setModified() before this save, so the date from 1999 has to come through unchanged.
        unchanged.prepareSave();
        QCOMPARE(unchanged.saveAs(path("unchanged-saved.pdf"), 0, nullptr, false, false, 4), 0);
        unchanged.finishSave();
        VyPDFDocument reopened(path("unchanged-saved.pdf"), QString(), nullptr);
        QCOMPARE(reopened.metaText(7), QStringLiteral("D:19990101000000Z"));
    }

    void modifiedFlagSignals()
    {
        VyPDFDocument document(QStringLiteral("Flags"), QList<QSizeF>());
        // The signal belongs to the base class VyDocument, which is also the pointer type it
        // carries.
        QSignalSpy spy(&document, &VyDocument::sModifiedChanged);
        document.setModified(true); // already modified
        QCOMPARE(spy.count(), 0);
        document.setModified(false);
        document.setModified(true);
        document.setModified(true);
        // Of the four calls only two change the flag, from true to false and back; the other two
        // must stay silent.
        QCOMPARE(spy.count(), 2);
        QCOMPARE(spy.at(0).at(0).value<VyDocument *>(), static_cast<VyDocument *>(&document));
        QCOMPARE(spy.at(0).at(1).toBool(), false);
        QCOMPARE(spy.at(1).at(1).toBool(), true);
    }

    // Every byte string survives text and back; valid UTF-8 reads as such.
    void fileNameBytesRoundTrip_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("valid");
        QTest::newRow("ascii") << QByteArray("/tmp/a.pdf") << true;
        QTest::newRow("utf-8") << QByteArray("/tmp/caf\xc3\xa9 \xe6\x9d\xb1 \xf0\x9f\x98\x80.pdf") << true;
        // E9 announces a sequence of three bytes, but a plain dot follows.
        QTest::newRow("latin-1") << QByteArray("/tmp/caf\xe9.pdf") << false;
        // ED A0 80 would be U+D800, a surrogate, which UTF-8 does not allow. The literal is split
        // because the "b" would otherwise be read as part of the hex escape.
        QTest::newRow("encoded surrogate") << QByteArray("a\xed\xa0\x80"
                                                         "b")
                                           << false;
        // Both sequences spell "/" (2F) in more bytes than it needs, two and three instead of one.
        QTest::newRow("overlong") << QByteArray("a\xc0\xaf"
                                                "b\xe0\x80\xaf")
                                  << false;
        // Works out to U+110000, one past the last code point.
        QTest::newRow("beyond U+10FFFF") << QByteArray("\xf4\x90\x80\x80") << false;
        // E2 needs two more bytes and the name ends after one.
        QTest::newRow("cut off at the end") << QByteArray("abc\xe2\x82") << false;
        QTest::newRow("all high bytes") << QByteArray("\x80\xbf\xfe\xff\xc3") << false;
    }
    void fileNameBytesRoundTrip()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, valid);
        // Has to come before the conversions below, which otherwise use Qt's own handling of file
        // names.
        vyInstallFileNameCodec();
        const QString text = QFile::decodeName(bytes);
        QCOMPARE(QFile::encodeName(text), bytes);
        // fromUtf8() puts replacement characters in place of invalid bytes, so the texts can agree
        // only if the bytes were valid.
        QCOMPARE(text == QString::fromUtf8(bytes), valid);
    }

    // A name holding bytes that are not valid UTF-8 (a Latin-1 "é") opens
    // from memory and from a backup copy, and saves under such a name.
    void namesThatAreNotUtf8()
    {
        vyInstallFileNameCodec();
        const QByteArray folder = QFile::encodeName(m_dir.path());
        // The two sizes select the two open modes: -1 stands for a small file, read into memory,
        // and 16 bytes over the limit for one with a backup copy.
        for (const qint64 size : {qint64(-1), MemoryLimit + 16}) {
            const QByteArray raw = folder + "/caf\xe9-" + QByteArray::number(size) + ".pdf";
            const QString name = QFile::decodeName(raw);
            QCOMPARE(QFile::encodeName(name), raw);
            VyTestPdfWriter pdf = onePage();
            pdf.setExactSize(size);
            QVERIFY(pdf.write(name));
            // Asks the system with the raw bytes, past Qt's conversion. Otherwise a name garbled
            // the same way in writing and reading would go unnoticed.
            QCOMPARE(::access(raw.constData(), R_OK), 0);
            VyPDFDocument document(name, QString(), nullptr);
            QCOMPARE(document.loadState(), 0);
            QCOMPARE(document.openMode(), int(size < 0 ? VyPDFOpenModeMemory : VyPDFOpenModeBackupCopy));
            QCOMPARE(document.pageCount(), 1);
            // FF and FE occur nowhere in UTF-8, so the target name cannot pass as valid text
            // either.
            const QByteArray savedRaw = folder + "/saved-\xff\xfe-" + QByteArray::number(size) + ".pdf";
            QCOMPARE(document.saveAs(QFile::decodeName(savedRaw), 0, nullptr, true, false, 4), 0);
            QCOMPARE(::access(savedRaw.constData(), R_OK), 0);
        }
    }
};

QTEST_GUILESS_MAIN(TstVyPDFDocument)
#include "tst_vypdfdocument.moc"
