// Helpers of the application core: lengths in the user units, the texts
// table and the key sequences of a key event.
#include "VyKeySequences.h"
#include "VyLengthUnits.h"
#include "VyTextsStore.h"

#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTest>

// Each private slot is a test; a slot ending in _data fills the table for the test of the same
// name, which then runs once per row.
class TestAppHelpers : public QObject
{
    Q_OBJECT

private:
    // Stops the whole run when the file cannot be written, since the tests would otherwise fail
    // for a misleading reason. Empty contents pass, as 0 bytes written equals size 0. The file is
    // closed on return, so the path can be read at once.
    QString writeFile(const QTemporaryDir &p_dir, const QString &p_name, const QByteArray &p_contents)
    {
        const QString path = p_dir.filePath(p_name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(p_contents) != p_contents.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

private slots:
    // The unit column holds the index used by the unit functions: 0 metre, 1 centimetre, 2
    // millimetre, 3 inch, 4 point, 5 pica. An unreadable text gives the pair 0.0 and -1, even when
    // it has a number: "12" does not yield 12.
    void parseLength_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("unit");

        QTest::newRow("comma and spaces") << " 12,5 mm " << 12.5 << 2;
        QTest::newRow("upper-case unit") << "10 MM" << 10.0 << 2;
        QTest::newRow("pica without space") << "3pica" << 3.0 << 5;
        QTest::newRow("metre") << "1.5 m" << 1.5 << 0;
        // The text also ends in "m"; taking that shorter name would leave "2c", which is no
        // number.
        QTest::newRow("centimetre, longest name wins") << "2cm" << 2.0 << 1;
        QTest::newRow("points") << "-4 pt" << -4.0 << 4;
        QTest::newRow("inch") << "7in" << 7.0 << 3;
        QTest::newRow("number alone") << "12" << 0.0 << -1;
        QTest::newRow("no number") << "abc cm" << 0.0 << -1;
        QTest::newRow("unit alone") << "mm" << 0.0 << -1;
        QTest::newRow("empty") << "" << 0.0 << -1;
    }

    void parseLength()
    {
        QFETCH(QString, text);
        QFETCH(double, value);
        QFETCH(int, unit);
        // QCOMPARE allows a small relative difference between doubles, but against an expected 0.0
        // nothing other than zero passes.
        const QPair<double, int> result = parseLengthWithUnit(text);
        QCOMPARE(result.first, value);
        QCOMPARE(result.second, unit);
    }

    // The rows tie the units together through fixed ratios: 72 points or 25.4 mm to the inch, 12
    // points to the pica, 100 cm to the metre.
    void convertLengths_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<double>("expected");

        QTest::newRow("72 pt to in") << 72.0 << 4 << 3 << 1.0;
        QTest::newRow("1 pica to pt") << 1.0 << 5 << 4 << 12.0;
        QTest::newRow("1 in to mm") << 1.0 << 3 << 2 << 25.4;
        QTest::newRow("2 m to cm") << 2.0 << 0 << 1 << 200.0;
        QTest::newRow("same unit") << 3.25 << 2 << 2 << 3.25;
    }

    void convertLengths()
    {
        QFETCH(double, value);
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(double, expected);
        // Conversion factors such as 25.4 have no exact binary form, so the result is compared
        // within a tolerance.
        QVERIFY(qAbs(convertLength(value, from, to) - expected) < 1e-9);
    }

    void unitTableIsConsistent()
    {
        // Every conversion there and back is the identity; names parse back.
        for (int from = 0; from < VyLengthUnitCount; ++from) {
            // Compares exactly, so each name must lead back to its own index and not to a unit
            // whose name is part of it.
            QVERIFY(parseLengthWithUnit(QStringLiteral("1 ") + lengthUnitName(from)) == qMakePair(1.0, from));
            for (int to = 0; to < VyLengthUnitCount; ++to)
                QVERIFY(qAbs(convertLength(convertLength(1.0, from, to), to, from) - 1.0) < 1e-12);
        }
        QCOMPARE(lengthUnitName(5), QStringLiteral("pica"));
        // Indexes just outside the table give an empty name. Adding a unit at index 6 means
        // changing this line.
        QVERIFY(lengthUnitName(6).isEmpty());
        QVERIFY(lengthUnitName(-1).isEmpty());
    }

    // The table has two levels, group and key, with strings as values. From this input only a/x
    // survives: the number and the nested object in "a" are dropped, "b" and "c" are not objects,
    // and the empty group "d" leaves no entry, hence one group of size 1.
    void textsKeepOnlyStrings()
    {
        QTemporaryDir dir;
        const QString path = writeFile(dir, "texts.json",
                                       R"({"a": {"x": "text x", "y": 3, "z": {"n": "nested"}}, "b": "top string",)"
                                       R"( "c": [1, 2], "d": {}})");
        VyTextsStore store;
        QCOMPARE(store.language(), QStringLiteral("en"));
        QVERIFY(store.load(path));
        QCOMPARE(store.table().size(), 1);
        QCOMPARE(store.table().value("a").size(), 1);
        QCOMPARE(store.text("a", "x"), QStringLiteral("text x"));
        QVERIFY(!store.contains("a", "y"));
        // The fallback is returned because "b" never became a group.
        QCOMPARE(store.text("b", "x", "fallback"), QStringLiteral("fallback"));
    }

    // Files are merged key by key and not group by group: "k" takes the later value, while "only1"
    // stays although the second file has the same group without it.
    void textsSecondFileOverridesFirst()
    {
        QTemporaryDir dir;
        const QString first = writeFile(dir, "first.json", R"({"g": {"k": "first", "only1": "one"}})");
        const QString second =
                writeFile(dir, "second.json", "{\"g\": {\"k\": \"zweite \xc3\xa4\", \"only2\": \"two\"}}");
        VyTextsStore store;
        QVERIFY(store.load(first));
        QVERIFY(store.load(second));
        // The two escaped bytes are the UTF-8 form of one letter, which shows that the file is
        // read as UTF-8. They need an ordinary string literal, since a raw one would keep the
        // backslashes.
        QCOMPARE(store.text("g", "k"), QString::fromUtf8("zweite \xc3\xa4"));
        QCOMPARE(store.text("g", "only1"), QStringLiteral("one"));
        QCOMPARE(store.text("g", "only2"), QStringLiteral("two"));
    }

    // The rows fail at different points: nothing to parse, braces left open, and valid JSON whose
    // top level is an array instead of an object.
    void textsBadFilesChangeNothing_data()
    {
        QTest::addColumn<QByteArray>("contents");
        QTest::newRow("empty file") << QByteArray();
        QTest::newRow("syntax error") << QByteArray(R"({"g": {"k": "v")");
        QTest::newRow("array") << QByteArray(R"([{"g": {"k": "v"}}])");
    }

    void textsBadFilesChangeNothing()
    {
        QFETCH(QByteArray, contents);
        QTemporaryDir dir;
        VyTextsStore store;
        // The good file uses the same group and key as the bad ones, so a load that applied part
        // of a bad file would turn "kept" into "v".
        QVERIFY(store.load(writeFile(dir, "good.json", R"({"g": {"k": "kept"}})")));
        QVERIFY(!store.load(writeFile(dir, "bad.json", contents)));
        QVERIFY(!store.load(dir.filePath("missing.json")));
        QCOMPARE(store.table().size(), 1);
        QCOMPARE(store.text("g", "k"), QStringLiteral("kept"));
    }

    // A modifier pressed alone gives no sequence, and a plain shortcut gives exactly one.
    void keySequences()
    {
        QKeyEvent shiftOnly(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
        QVERIFY(keySequencesForKeyEvent(&shiftOnly).isEmpty());
        QKeyEvent ctrlS(QEvent::KeyPress, Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(keySequencesForKeyEvent(&ctrlS), QList<QKeySequence> {QKeySequence("Ctrl+S")});
        // A shifted symbol gives two sequences, first the one with the digit key and then the one
        // with the symbol, so a shortcut written either way can match. The order is part of the
        // check.
        QKeyEvent shiftExclam(QEvent::KeyPress, Qt::Key_Exclam, Qt::ShiftModifier, "!");
        const QList<QKeySequence> list = keySequencesForKeyEvent(&shiftExclam);
        QCOMPARE(list.size(), 2);
        QCOMPARE(list.at(0), QKeySequence("Shift+1"));
        QCOMPARE(list.at(1), QKeySequence("Shift+!"));
    }
};

// Supplies main(). The moc include after it is needed because the Q_OBJECT class is declared in a
// source file and not in a header.
QTEST_MAIN(TestAppHelpers)
#include "tst_vyapphelpers.moc"
