// Watermark templates: the three built-in ones, names refused and accepted,
// the user templates' store written when they changed and read back (names
// in UTF-8, entries naming a template already there dropped), and a store
// cut short or claiming more bytes than it has.
#include "TextTestUtil.h"

#include "VyPDFWatermarkTemplateManager.h"

#include <QDataStream>
#include <QTemporaryDir>
#include <QtTest>

using namespace VyTextTest;

namespace {

using Watermark = VyPDFDocumentPrivateData::WatermarkTextDocument;

// Keeps the order in which the manager lists its templates, so comparisons against a QStringList
// check order as well as content.
QStringList names(const VyPDFWatermarkTemplateManager &p_manager, int p_kind)
{
    QStringList out;
    for (const VyPDFWatermarkTemplate &entry : p_manager.templates())
        if (entry.kind == p_kind)
            out << entry.name;
    return out;
}

// A store of (name, data) entries as the manager writes it; p_count as
// stated, -1 for the entries' number.
QByteArray store(const QList<QPair<QByteArray, QByteArray>> &p_entries, int p_count = -1)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setVersion(VyPDFWatermarkTemplateManager::StreamVersion);
    // A negative p_count writes the real number of entries. A caller may state another number to
    // get a store whose header disagrees with its body.
    stream << qint32(p_count < 0 ? p_entries.size() : p_count);
    for (const auto &entry : p_entries) {
        // Each block is a big-endian qint32 length followed by the raw bytes, name before data.
        // The name "a" becomes 00 00 00 01 61, and an empty block is just four zero bytes.
        for (const QByteArray &block : {entry.first, entry.second}) {
            stream << qint32(block.size());
            stream.writeRawData(block.constData(), block.size());
        }
    }
    return bytes;
}

bool writeFile(const QString &p_path, const QByteArray &p_bytes)
{
    QFile file(p_path);
    // A short write counts as failure. The QFile destructor closes the file on return, so buffered
    // bytes are flushed before a manager is built on the path.
    return file.open(QIODevice::WriteOnly) && file.write(p_bytes) == p_bytes.size();
}

} // namespace

// Qt Test runs initTestCase() once before the tests and cleanupTestCase() once after them. A slot
// ending in _data fills the table for the test of the same name, which then runs once per row.
class TestWatermarkTemplates : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { start(); }
    void cleanupTestCase() { stop(); }

    void builtInTemplates();
    void addingNames_data();
    void addingNames();
    void storeRoundTrip();
    void picturePaths_data();
    void picturePaths();
    void storeEntries_data();
    void storeEntries();
};

// The temporary directory is new and holds no store, so the manager has nothing but its built-in
// templates to offer.
void TestWatermarkTemplates::builtInTemplates()
{
    QTemporaryDir dir;
    VyPDFWatermarkTemplateManager manager(dir.filePath("watermark.tmpl"));
    QCOMPARE(names(manager, VyPDFWatermarkTemplate::BuiltIn), QStringList({"confidential", "Draft", "Original"}));
    // The caller owns the document that createWatermarkDocument() returns, hence the unique_ptr.
    // An unknown name gives null, as the check with "draft" shows.
    std::unique_ptr<Watermark> draft(manager.createWatermarkDocument("Draft"));
    QVERIFY(draft);
    QCOMPARE(draft->rotation(), 45.0);
    QCOMPARE(draft->anchoring(), 8);
    QCOMPARE(draft->id(), int(VyPDFDocumentPrivateData::Watermark));
    VyTextDocument text;
    // textData() is the serialized form, so it is loaded into a text document before the text and
    // its character format can be compared.
    text.fromByteArray(draft->textData(), ContentLoaded);
    QCOMPARE(text.toPlainText(), QString("Draft"));
    QCOMPARE(text.firstCharFormat().size(), 50.0);
    QVERIFY(draft->contentSize().width() > 50.0);
    QVERIFY(!manager.createWatermarkDocument("draft")); // names are exact
    QVERIFY(!manager.removeUserTemplate("Draft"));
    // With no user template to remove, the call must leave the manager unmodified.
    manager.removeAllUserTemplates();
    QVERIFY(!manager.isModified());
}

void TestWatermarkTemplates::addingNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("withDocument");
    QTest::addColumn<bool>("added");
    // Names are not trimmed: three spaces make a usable name, while the empty string is refused.
    QTest::newRow("spaces only") << "   " << true << true;
    QTest::newRow("empty") << "" << true << false;
    QTest::newRow("built-in name") << "Original" << true << false;
    QTest::newRow("user name in use") << "Mine" << true << false;
    // "Other" is a free name, so the null document alone causes the refusal.
    QTest::newRow("no document") << "Other" << false << false;
}

void TestWatermarkTemplates::addingNames()
{
    QFETCH(QString, name);
    QFETCH(bool, withDocument);
    QFETCH(bool, added);
    QTemporaryDir dir;
    VyPDFWatermarkTemplateManager manager(dir.filePath("watermark.tmpl"));
    Watermark watermark;
    QVERIFY(manager.addUserTemplate("Mine", &watermark));
    QCOMPARE(manager.addUserTemplate(name, withDocument ? &watermark : nullptr), added);
    // "Mine" is refused the second time but stays a user template from the first call. "Original"
    // is refused and is no user template, being built in.
    QCOMPARE(manager.isUserTemplate(name), added || name == "Mine");
    // Three built-in templates plus "Mine" make 4. The accepted row gives 5, and a refused one
    // must leave 4.
    QCOMPARE(manager.templates().size(), 3 + 1 + (added ? 1 : 0));
}

void TestWatermarkTemplates::storeRoundTrip()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("watermark.tmpl");
    // The literal is split before the last "e" because a hex escape takes in all hex digits that
    // follow; joined, \x9fe would be read as one escape.
    const QString name = QString::fromUtf8("Entwurf f\xc3\xbcr Gr\xc3\xbc\xc3\x9f"
                                           "e");
    {
        // Nothing in this block calls writeFile(). The manager is destroyed at the closing brace,
        // and the store has to be on disk by then for the next manager to find it.
        VyPDFWatermarkTemplateManager manager(path);
        Watermark watermark;
        watermark.setOpacity(0.5);
        watermark.setRotation(30.0);
        QVERIFY(manager.addUserTemplate(name, &watermark));
        QVERIFY(manager.addUserTemplate("gone", &watermark));
        // Added and removed before the store is read back, so "gone" must not show up in the
        // second manager.
        QVERIFY(manager.removeUserTemplate("gone"));
    }
    VyPDFWatermarkTemplateManager again(path);
    QCOMPARE(names(again, VyPDFWatermarkTemplate::User), QStringList({name}));
    std::unique_ptr<Watermark> read(again.createWatermarkDocument(name));
    QVERIFY(read);
    QCOMPARE(read->opacity(), 0.5);
    QCOMPARE(read->rotation(), 30.0);
    again.removeAllUserTemplates();
    QVERIFY(again.isModified());
    // The manager is still alive when the next line reads the path, so the emptied store has to be
    // written explicitly here.
    QVERIFY(again.writeFile());
    QCOMPARE(names(VyPDFWatermarkTemplateManager(path), VyPDFWatermarkTemplate::User), QStringList());
}

// A template keeps the picture the user chose; a path read from a document
// (never to be opened) does not reach the template, which keeps the text.
void TestWatermarkTemplates::picturePaths_data()
{
    QTest::addColumn<bool>("fromDocument");
    QTest::addColumn<QString>("kept");
    QTest::newRow("chosen by the user") << false << "/home/user/logo.png";
    QTest::newRow("read from a document") << true << "";
}

void TestWatermarkTemplates::picturePaths()
{
    QFETCH(bool, fromDocument);
    QFETCH(QString, kept);
    QTemporaryDir dir;
    VyPDFWatermarkTemplateManager manager(dir.filePath("watermark.tmpl"));
    Watermark watermark;
    watermark.setImagePath("/home/user/logo.png");
    // The size is set by hand; the test creates no picture at that path and needs none.
    watermark.setImageSize(QSize(40, 20));
    watermark.setRotation(30.0);
    Watermark read;
    // Sending the watermark through write() and read() turns its path into one that came from a
    // document. After that openableImagePath() is empty, though the rotation survives.
    if (fromDocument) {
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out.setVersion(VyPDFWatermarkTemplateManager::StreamVersion);
        watermark.write(out, true);
        QDataStream in(bytes);
        in.setVersion(VyPDFWatermarkTemplateManager::StreamVersion);
        read.read(in, true);
        QCOMPARE(read.openableImagePath(), QString());
    }
    QVERIFY(manager.addUserTemplate("Logo", fromDocument ? &read : &watermark));
    std::unique_ptr<Watermark> made(manager.createWatermarkDocument("Logo"));
    QVERIFY(made);
    QCOMPARE(made->imagePath(), kept);
    // The picture's size goes together with its path: valid for the chosen picture, invalid once
    // the path was dropped.
    QCOMPARE(made->imageSize().isValid(), !fromDocument);
    QCOMPARE(made->rotation(), 30.0);
}

void TestWatermarkTemplates::storeEntries_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("users");
    // One serialized default watermark serves as the data block of the entries below, so the rows
    // differ in names, counts and lengths.
    QByteArray data;
    {
        Watermark watermark;
        QDataStream stream(&data, QIODevice::WriteOnly);
        stream.setVersion(VyPDFWatermarkTemplateManager::StreamVersion);
        watermark.write(stream, true);
    }
    QTest::newRow("names already there are dropped")
            << store({{"Draft", data}, {"a", data}, {"a", data}, {"b", data}}) << QStringList({"a", "b"});
    // The reader accepts an empty name, although addUserTemplate() refuses one.
    QTest::newRow("empty name and data") << store({{"", ""}}) << QStringList({""});
    QByteArray claimsMore = store({{"a", data}});
    // The three bytes come off the end of the data block, whose stated length now exceeds what is
    // left. The entry is dropped whole.
    claimsMore.chop(3);
    QTest::newRow("cut short") << claimsMore << QStringList();
    // The count is no promise: reading ends where the entries end, and the one complete entry is
    // kept.
    QTest::newRow("more entries stated than held") << store({{"a", data}}, 1000000) << QStringList({"a"});
    QByteArray huge = store({});
    {
        QDataStream stream(&huge, QIODevice::WriteOnly | QIODevice::Truncate);
        // Truncate has emptied the array, so it ends up as 8 bytes: a count of 1 and a name length
        // of 2147483647, with nothing behind them.
        stream << qint32(1) << qint32(0x7fffffff);
    }
    QTest::newRow("length beyond the file") << huge << QStringList();
}

void TestWatermarkTemplates::storeEntries()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, users);
    QTemporaryDir dir;
    const QString path = dir.filePath("watermark.tmpl");
    QVERIFY(writeFile(path, bytes));
    VyPDFWatermarkTemplateManager manager(path);
    QCOMPARE(names(manager, VyPDFWatermarkTemplate::User), users);
    QCOMPARE(names(manager, VyPDFWatermarkTemplate::BuiltIn).size(), 3);
    // Dropping entries while reading is not a change, so a damaged store does not mark the manager
    // as modified.
    QVERIFY(!manager.isModified());
}

QTEST_MAIN(TestWatermarkTemplates)
#include "tst_watermarktemplates.moc"
