// Item bytes from files are untrusted: readers of every item fed with
// valid bytes cut, flipped and with lengths and counts made huge, run under
// AddressSanitizer. Nothing may crash, read outside the bytes or allocate
// what the bytes only claim.
#include "PrivateDataTestUtil.h"
#include "VyPDFDocumentPrivateData.h"
#include "VyPDFPagePrivateData.h"

#include <QRandomGenerator>
#include <QtTest>

#include <memory>

namespace {

// Valid bytes of each item kind.
QByteArray documentTexts()
{
    VyPDFDocumentPrivateData::TextDocumentsItem item;
    item.headerTextDocument()->setTextData("header");
    item.footerTextDocument();
    item.autoPageNumberingTextDocument();
    item.createImageWatermark(QStringLiteral("/img.png"), 10, 10);
    return item.write();
}

QByteArray pageTexts()
{
    return ItemBytes().i(3).textBox(0).textBox(1, QByteArray(40, 'x')).textBox(2).bytes();
}

QByteArray signs()
{
    return ItemBytes().i(3).sign(0).sign(1, QByteArray(64, 's')).sign(9).bytes();
}

// One mutation of valid bytes.
QByteArray mutate(QByteArray bytes, QRandomGenerator &random)
{
    const int kind = random.bounded(5);
    if (bytes.isEmpty())
        return bytes;
    const int at = random.bounded(bytes.size());
    switch (kind) {
    case 0: // cut
        bytes.truncate(at);
        break;
    case 1: // flip some bytes
        for (int n = random.bounded(1, 8); n > 0; --n)
            bytes[random.bounded(bytes.size())] = char(random.bounded(256));
        break;
    case 2: { // a huge or negative int (a length or count) somewhere
        static const qint32 values[] = {0x7FFFFFFF, qint32(0x80000000), -1, 0x10000000, 0x7FFFFFFE};
        const qint32 v = values[random.bounded(5)];
        for (int i = 0; i < 4 && at + i < bytes.size(); ++i)
            bytes[at + i] = char((v >> (24 - 8 * i)) & 0xFF);
        break;
    }
    case 3: // bytes dropped in the middle
        bytes.remove(at, random.bounded(1, 16));
        break;
    default: // garbage appended
        for (int n = random.bounded(1, 32); n > 0; --n)
            bytes.append(char(random.bounded(256)));
        break;
    }
    return bytes;
}

} // namespace

class TstVyPDFPrivateDataFuzz : public QObject
{
    Q_OBJECT

private slots:
    void itemBytes_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("document text_docs") << 0;
        QTest::newRow("page text_docs") << 1;
        QTest::newRow("page signs") << 2;
    }
    void itemBytes()
    {
        QFETCH(int, kind);
        const QByteArray valid = kind == 0 ? documentTexts() : kind == 1 ? pageTexts() : signs();
        auto make = [kind]() -> std::unique_ptr<VyPDFBasePrivateData::Item> {
            if (kind == 0)
                return std::make_unique<VyPDFDocumentPrivateData::TextDocumentsItem>();
            if (kind == 1)
                return std::make_unique<VyPDFPagePrivateData::TextDocumentsItem>();
            return std::make_unique<VyPDFPagePrivateData::SignsItem>();
        };
        // Valid bytes come back as they went in.
        auto item = make();
        item->read(valid);
        QCOMPARE(item->write(), valid);

        QRandomGenerator random(20240 + kind);
        for (int round = 0; round < 3000; ++round) {
            QByteArray bytes = valid;
            for (int n = random.bounded(1, 4); n > 0; --n)
                bytes = mutate(bytes, random);
            auto fuzzed = make();
            fuzzed->read(bytes);
            // What was read writes bytes that read back to the same.
            const QByteArray written = fuzzed->write();
            auto again = make();
            again->read(written);
            QCOMPARE(again->write(), written);
        }
    }
};

QTEST_GUILESS_MAIN(TstVyPDFPrivateDataFuzz)
#include "tst_vypdfprivatedata_fuzz.moc"
