// Sign templates: each kind through its byte form (UTF-8 names counted in
// bytes, an empty stroke, an empty font id), unknown types, the list's
// rules (unique names, removal from the end, clearing) and a store file
// that is damaged, holds a name twice, more templates than a menu holds or
// records outside the stores' bounds.
#include "VyPDFSignTemplate.h"
#include "VyTemplateStream.h"

#include <QDataStream>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Makes a text template with known settings for the tests to read back. The font id is left unset,
// which gives a record that ends in an empty counted field. Tests that need another size or font
// size change the template afterwards.
std::unique_ptr<VyPDFSignTemplate> textTemplate(const QString &p_name)
{
    auto made = std::make_unique<VyPDFTextSignTemplate>(p_name);
    made->setText("Jane\nDoe");
    made->setColor(QColor(10, 20, 200));
    made->setFontSize(24.5);
    made->setSize(QSizeF(120, 40));
    return made;
}

// Returns the bytes that p_write puts on the stream. The version is pinned to the one the
// templates use; a fresh QDataStream would take the default of the Qt in use, and hand-made
// records could then differ from real ones.
QByteArray storeBytes(const std::function<void(QDataStream &)> &p_write)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setVersion(VyPDFSignTemplate::StreamVersion);
    p_write(stream);
    return bytes;
}

// Collects the names in list order, so one comparison checks both which templates are present and
// their order.
QStringList names(const VyPDFSignTemplateList &p_list)
{
    QStringList list;
    for (int i = 0; i < p_list.count(); ++i)
        list << p_list.at(i)->name();
    return list;
}

} // namespace

// Tests the templates at three levels: a single record through toByteArray() and fromByteArray(),
// the list with its add and remove rules, and the list's store file. A record starts with a type
// number and a counted name, which the hand-made bytes imitate; a store puts a count of templates
// in front of its records. A slot ending in _data supplies the rows for the slot of the same name.
// The tests that need a store make their own temporary directory, so no store carries over between
// them.
class TestSignTemplates : public QObject
{
    Q_OBJECT

private slots:
    // Writes an image, a text and a vector template and reads them back through the base class.
    // The dynamic_cast gives null unless the type number in the bytes led to the right class.
    void kindsRoundTrip()
    {
        // Six characters, seven bytes.
        const QString name = QString::fromUtf8("M\xc3\xbcller");
        auto image = std::make_unique<VyPDFImageSignTemplate>(name);
        image->setImagePath("/home/user/sign.png");
        image->setImageSize(QSize(300, 120));
        const QByteArray bytes = image->toByteArray();
        // Bytes 0 to 3 hold the type and bytes 4 to 7 the length of the name. The u with umlaut
        // takes two bytes in UTF-8, so the length is 7; a count of characters would be 6 and would
        // shift the fields behind it.
        QCOMPARE(bytes.mid(4, 4), QByteArray::fromHex("00000007"));
        std::unique_ptr<VyPDFSignTemplate> read = VyPDFSignTemplate::fromByteArray(bytes);
        auto *readImage = dynamic_cast<VyPDFImageSignTemplate *>(read.get());
        QVERIFY(readImage);
        QCOMPARE(readImage->name(), name);
        // No size was set above, so 210 by 100 comes from the class itself and is independent of
        // the picture's 300 by 120.
        QCOMPARE(readImage->size(), QSizeF(210, 100));
        QCOMPARE(readImage->imagePath(), QString("/home/user/sign.png"));
        QCOMPARE(readImage->imageSize(), QSize(300, 120));

        // An empty font id is written as a count of 0.
        std::unique_ptr<VyPDFSignTemplate> text = textTemplate("Jane");
        read = VyPDFSignTemplate::fromByteArray(text->toByteArray());
        auto *readText = dynamic_cast<VyPDFTextSignTemplate *>(read.get());
        QVERIFY(readText);
        QCOMPARE(readText->text(), QString("Jane\nDoe"));
        QCOMPARE(readText->color(), QColor(10, 20, 200));
        QCOMPARE(readText->fontSize(), 24.5);
        QCOMPARE(readText->fontData(), QByteArray());
        QCOMPARE(readText->size(), QSizeF(120, 40));
        // The font id is the last field, so the empty one shows as four zero bytes at the end.
        QVERIFY(text->toByteArray().endsWith(QByteArray::fromHex("00000000")));

        VyPDFVectorSignTemplate vector("Scribble");
        // The second stroke has no points. It has to survive as an empty entry and not be dropped,
        // or the comparison of the two lists fails.
        vector.setStrokes({{QPointF(1, 2), QPointF(3.5, 4)}, {}});
        vector.setStrokeWidth(1.5);
        vector.setColor(Qt::black);
        read = VyPDFSignTemplate::fromByteArray(vector.toByteArray());
        auto *readVector = dynamic_cast<VyPDFVectorSignTemplate *>(read.get());
        QVERIFY(readVector);
        QCOMPARE(readVector->strokes(), vector.strokes());
        QCOMPARE(readVector->strokeWidth(), 1.5);
        QCOMPARE(readVector->color(), QColor(Qt::black));

        // Read for placing alone: type, name and size, no strokes.
        const std::unique_ptr<VyPDFSignTemplate> placement =
                VyPDFSignTemplate::placementFromByteArray(vector.toByteArray());
        // The type still decides the class here, which is what makes the static_cast below valid.
        QVERIFY(dynamic_cast<VyPDFVectorSignTemplate *>(placement.get()));
        QCOMPARE(placement->name(), QString("Scribble"));
        QCOMPARE(placement->size(), vector.size());
        QVERIFY(static_cast<VyPDFVectorSignTemplate *>(placement.get())->strokes().isEmpty());
    }

    // Bytes from outside: an unknown type, a record cut short and counts
    // beyond the data give no template.
    void damagedRecords_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("made");
        // A valid record serves as the control row, and as the source of the row that is cut
        // short.
        const QByteArray whole = textTemplate("Jane")->toByteArray();
        QTest::newRow("whole") << whole << true;
        QTest::newRow("type 7") << storeBytes([](QDataStream &s) { s << qint32(7) << qint32(0); }) << false;
        // The record ends in the four-byte count of the font id, so three bytes less leave one
        // byte of that count.
        QTest::newRow("cut short") << whole.left(whole.size() - 3) << false;
        QTest::newRow("name longer than the data")
                << storeBytes([](QDataStream &s) { s << qint32(0) << qint32(0x7fffffff); }) << false;
        // A vector record that is valid up to its stroke count, which then claims 268,435,456
        // strokes with no data behind it. The reader has to hold the count against the bytes left
        // before it relies on it.
        QTest::newRow("strokes beyond the data") << storeBytes([](QDataStream &s) {
            s << qint32(2) << qint32(1) << 'x' << QSizeF(1, 1) << qint32(0x10000000);
        }) << false;
        QTest::newRow("nothing") << QByteArray() << false;
    }
    void damagedRecords()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, made);
        QCOMPARE(VyPDFSignTemplate::fromByteArray(bytes) != nullptr, made);
    }

    // Follows one store through two lists: the first adds and removes, and the second loads what
    // was left. No file exists at the first load, which gives an empty list.
    void listRules()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("signs.tmpl");
        {
            VyPDFSignTemplateList list(path);
            list.load();
            QCOMPARE(list.count(), 0);
            for (const char *name : {"a", "b", "c"}) {
                std::unique_ptr<VyPDFSignTemplate> made = textTemplate(name);
                QVERIFY(list.add(made));
                // add() takes the pointer by reference: on success the list owns the template and
                // the caller's pointer is null. After a refusal, as for the second "b" below, the
                // caller still owns it.
                QVERIFY(!made);
            }
            std::unique_ptr<VyPDFSignTemplate> taken = textTemplate("b");
            QVERIFY(!list.add(taken));
            QVERIFY(taken);
            std::unique_ptr<VyPDFSignTemplate> unnamed = textTemplate("");
            QVERIFY(!list.add(unnamed));
            std::unique_ptr<VyPDFSignTemplate> none;
            QVERIFY(!list.add(none));
            // Names are compared with case, so "B" would not count as the same name as "b".
            QVERIFY(list.contains("b") && !list.contains("B"));
            // Each change is in the store at once, not only when the list
            // goes (a session that ends without its exit keeps them).
            VyPDFSignTemplateList reader(path);
            reader.load();
            QCOMPARE(names(reader), QStringList({"a", "b", "c"}));
            QVERIFY(list.remove("b"));
            QVERIFY(!list.remove("b"));
            QCOMPARE(names(list), QStringList({"a", "c"}));
            // The removal has already been written, so nothing is left to save.
            QVERIFY(!list.isModified());
            reader.load();
            QCOMPARE(names(reader), QStringList({"a", "c"}));
        }
        // Read back in order.
        {
            VyPDFSignTemplateList list(path);
            list.load();
            QCOMPARE(names(list), QStringList({"a", "c"}));
            QVERIFY(!list.isModified());
            list.clear();
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            // A cleared list leaves a store that holds just the count 0 in four bytes; the file
            // itself is not deleted.
            QCOMPARE(file.readAll(), QByteArray::fromHex("00000000"));
        }
    }

    // A store holding a name twice keeps the first; an unknown type is
    // passed over; a count beyond the records stops at the data's end.
    void storeFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("signs.tmpl");
        std::unique_ptr<VyPDFSignTemplate> first = textTemplate("same");
        VyPDFImageSignTemplate second("same");
        VyPDFImageSignTemplate other("other");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(storeBytes([&](QDataStream &s) {
            // Claims 1000 templates where the data holds far fewer, so reading has to end with the
            // data and not with the count.
            s << qint32(1000);
            first->write(s, false);
            second.write(s, false);
            // Just the type number, with no fields behind it. The next record starts right after
            // these four bytes, so "other" is found only if the reader skips exactly the type.
            s << qint32(9);
            other.write(s, false);
        }));
        // Closing flushes the buffered bytes to the disk before the list opens the same path.
        file.close();
        VyPDFSignTemplateList list(path);
        list.load();
        QCOMPARE(names(list), QStringList({"same", "other"}));
        // Both templates named "same" differ in kind, so the type shows that the first one was
        // kept.
        QCOMPARE(list.at(0)->type(), int(VyPDFSignTemplate::Text));
        QVERIFY(!list.isModified());
    }

    // Records outside the stores' bounds are left out and the others kept;
    // a store of more templates than a menu holds keeps the first ones;
    // either is told once.
    void boundedStore_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("kept");
        QTest::addColumn<bool>("reported");
        auto sign = [](const QString &p_name, const QSizeF &p_size) {
            std::unique_ptr<VyPDFSignTemplate> made = textTemplate(p_name);
            made->setSize(p_size);
            return made;
        };
        // Writes the true number of templates in front, so that a reported problem stems from the
        // records or their number and not from a wrong count.
        auto storeOf = [](const std::vector<std::unique_ptr<VyPDFSignTemplate>> &p_templates) {
            return storeBytes([&](QDataStream &s) {
                s << qint32(p_templates.size());
                for (const auto &t : p_templates)
                    t->write(s, false);
            });
        };
        std::vector<std::unique_ptr<VyPDFSignTemplate>> list;
        list.push_back(sign("a", QSizeF(100, 40)));
        // The width and height exceed the 14400 that a later row accepts as the largest size.
        list.push_back(sign("big", QSizeF(20000, 20000)));
        list.push_back(sign(QString(2000, 'n'), QSizeF(100, 40)));
        list.push_back(sign("nan", QSizeF(qQNaN(), 40)));
        auto hugeFont = textTemplate("font");
        static_cast<VyPDFTextSignTemplate *>(hugeFont.get())->setFontSize(1e9);
        list.push_back(std::move(hugeFont));
        auto strokes = std::make_unique<VyPDFVectorSignTemplate>("stroke");
        strokes->setStrokes({{QPointF(1, 1), QPointF(qInf(), 2)}});
        list.push_back(std::move(strokes));
        // A valid template behind the refused ones: it is found only if the reader consumes each
        // refused record completely and stays in step.
        list.push_back(sign("b", QSizeF(100, 40)));
        QTest::newRow("sizes, names, fonts and points out of bounds")
                << storeOf(list) << QStringList({"a", "b"}) << true;
        list.clear();
        list.push_back(sign("largest", QSizeF(14400, 14400)));
        QTest::newRow("the largest page") << storeOf(list) << QStringList({"largest"}) << false;
        list.clear();
        QStringList first;
        for (int i = 0; i < 5000; ++i) {
            list.push_back(sign(QString::number(i), QSizeF(100, 40)));
            // The expected names stop at the bound. With MaxRecords below 5000, the kept ones are
            // the names "0" up to MaxRecords - 1.
            if (i < VyTemplateBounds::MaxRecords)
                first << QString::number(i);
        }
        QTest::newRow("5,000 templates") << storeOf(list) << first << true;
        QByteArray cut = textTemplate("x")->toByteArray();
        // The count promises two templates, but one record follows and lacks its last two bytes.
        // Nothing is kept, and the damage is reported.
        QTest::newRow("damaged") << storeBytes([&](QDataStream &s) { s << qint32(2); }) + cut.left(cut.size() - 2)
                                 << QStringList() << true;
    }
    void boundedStore()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, kept);
        QFETCH(bool, reported);
        QTemporaryDir dir;
        const QString path = dir.filePath("signs.tmpl");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        VyPDFSignTemplateList list(path);
        list.load();
        QCOMPARE(names(list), kept);
        const QString problem = list.takeReadProblem();
        QCOMPARE(!problem.isEmpty(), reported);
        if (reported)
            QVERIFY(problem.contains("\"signs.tmpl\""));
        // Taking the problem also clears it, so a second call returns an empty string.
        QCOMPARE(list.takeReadProblem(), QString());
        // Leaving records out does not mark the list as changed, so loading alone gives no reason
        // to write the shortened list over the store.
        QVERIFY(!list.isModified());
    }
};

QTEST_MAIN(TestSignTemplates)
#include "tst_vypdfsigntemplates.moc"
