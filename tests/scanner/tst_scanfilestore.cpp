// Numbered page files and their list, as the main program reads them.

#include "VyScanFileStore.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Any image that is not null will do; the tests look at names and counts, not at these pixels.
QImage page()
{
    QImage image(4, 3, QImage::Format_Grayscale8);
    image.fill(200);
    return image;
}

// A failed QVERIFY here marks the test as failed but returns only from this helper, so the calling
// test goes on.
void touch(const QString &p_path)
{
    QFile file(p_path);
    QVERIFY(file.open(QIODevice::WriteOnly));
}

QByteArray readAll(const QString &p_path)
{
    QFile file(p_path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Each test works in its own temporary folder, so page numbers left by one test cannot shift those
// of another.
class TestScanFileStore : public QObject
{
    Q_OBJECT
private slots:
    void numbersTakeTheLowestFreeName();
    void listFile();
    void listFileNotWritable();
};

void TestScanFileStore::numbersTakeTheLowestFreeName()
{
    QTemporaryDir dir;
    touch(dir.filePath("scan1.png"));
    touch(dir.filePath("scan2.png"));
    VyScanFileStore store(dir.path());
    QString path;
    QVERIFY(store.store(page(), &path));
    QCOMPARE(path, dir.filePath("scan3.png"));
    QVERIFY(!QImage(path).isNull());
    // A name freed during a run is taken again by the next page.
    QVERIFY(QFile::remove(dir.filePath("scan1.png")));
    QVERIFY(store.store(page(), &path));
    QCOMPARE(path, dir.filePath("scan1.png"));
    QVERIFY(!store.store(QImage(), &path)); // a null page is not saved or counted
    // Three scan files are in the folder by now, yet the count is 2: it covers the pages this
    // store saved, not the files it found.
    QCOMPARE(store.count(), 2);
}

void TestScanFileStore::listFile()
{
    QTemporaryDir dir;
    const QString list = VyScanFileStore::listFilePath(dir.path());
    QCOMPARE(list, dir.filePath("scanned_files.dat"));
    // An old list has to exist, or the removal below would prove nothing.
    touch(list);
    VyScanFileStore store(dir.path());
    QVERIFY(store.removeListFile());
    QVERIFY(!QFile::exists(list));
    QVERIFY(store.store(page()));
    QVERIFY(store.store(page()));
    QVERIFY(store.writeListFile());
    // One full path per line in the order stored, each ended by a newline, the last one too.
    QCOMPARE(readAll(list), (dir.filePath("scan1.png") + "\n" + dir.filePath("scan2.png") + "\n").toUtf8());
}

void TestScanFileStore::listFileNotWritable()
{
    QTemporaryDir dir;
    // The folder "gone" is not created, so both the page and the list must fail to be written.
    VyScanFileStore store(dir.filePath("gone"));
    QVERIFY(!store.store(page()));
    QVERIFY(!store.writeListFile());
}

QTEST_GUILESS_MAIN(TestScanFileStore)
#include "tst_scanfilestore.moc"
