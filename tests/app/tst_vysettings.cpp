/*
 * Checks a settings store against its schema table and against the JSON file it loads from and
 * writes back to. The tests that use a file put JSON into a temporary folder or start without one,
 * construct a store on that path, look at its values and its pending-save flag, and then read the
 * file again as bytes or as JSON. Stores on a file often sit in an inner block because their
 * destructor writes pending changes, so the result can be read only after the block closes.
 * Nothing is carried from one test to the next.
 */
#include "VySettings.h"
#include "VySettingsSchema.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

// Qt Test runs private slots as test functions, so the helpers stay in the plain private section,
// out of its reach.
class TestSettings : public QObject
{
    Q_OBJECT

private:
    // Ends the whole run on failure, because QVERIFY expands to a plain return and cannot stand in
    // a function that returns a value. The folder must outlive every use of the returned path.
    static QString writeFile(const QTemporaryDir &p_dir, const QByteArray &p_contents)
    {
        const QString path = p_dir.filePath("settings.json");
        QFile file(path);
        // QFile::write returns -1 on error, so empty contents still pass here with 0 equal to 0.
        if (!file.open(QIODevice::WriteOnly) || file.write(p_contents) != p_contents.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

    // A missing file and an empty one both give an empty array, so a test that must tell them
    // apart has to ask QFile::exists as well.
    static QByteArray readFile(const QString &p_path)
    {
        QFile file(p_path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Text that does not parse gives an empty object, so later checks on its size or values fail
    // instead of crashing.
    static QJsonObject readObject(const QString &p_path) { return QJsonDocument::fromJson(readFile(p_path)).object(); }

    // Every schema key holds a value usable as its type after loading.
    static void verifyComplete(const VySettings &p_settings)
    {
        // A failed check returns from this helper only: the test is marked as failed, but its
        // caller carries on with the next line.
        for (const VySettingsSchemaEntry &entry : vySettingsSchema()) {
            QVERIFY2(p_settings.contains(entry.key), qPrintable(entry.key));
            // Works on a copy, since convert() changes the variant in place. Text such as "20"
            // under an int key passes, as it can be converted.
            QVariant v = p_settings.value(entry.key);
            QVERIFY2(v.convert(entry.type), qPrintable(entry.key));
        }
    }

private slots:
    void schemaShape()
    {
        const QVector<VySettingsSchemaEntry> &schema = vySettingsSchema();
        QCOMPARE(schema.size(), 72);
        QSet<QString> keys;
        // Counts whole flags values, not single bits. 32 entries with 3, one with 1 and 39 with 0
        // add up to 72, so no entry can carry any other value.
        QHash<int, int> flagCounts;
        for (const VySettingsSchemaEntry &entry : schema) {
            keys.insert(entry.key);
            ++flagCounts[entry.flags];
            QCOMPARE(entry.defaultValue.userType(), entry.type);
            if (entry.minimum.isValid() || entry.maximum.isValid())
                QVERIFY(entry.type == QMetaType::Int || entry.type == QMetaType::Double);
            // Compares addresses: the lookup must hand back the entry of this very table, not an
            // equal copy.
            QCOMPARE(vySettingsSchemaEntry(entry.key), &entry);
        }
        // The set drops duplicates, so a key declared twice would make it smaller than the table.
        QCOMPARE(keys.size(), 72);
        QCOMPARE(flagCounts.value(3), 32);
        QCOMPARE(flagCounts.value(1), 1);
        QCOMPARE(flagCounts.value(0), 39);
        QCOMPARE(vySettingsSchemaEntry("language/code")->flags, 1);
        QVERIFY(!vySettingsSchemaEntry("no/such/key"));
    }

    void defaultsOnly()
    {
        VySettings settings;
        QCOMPARE(settings.values().size(), 72);
        QCOMPARE(settings.value("view/page_gap"), QVariant(10));
        QCOMPARE(settings.value("quick_access/cmd_ids"), QVariant(QStringLiteral("200102;203000;700;206000;900")));
        QCOMPARE(settings.value("window/rel_width"), QVariant(0.7));
        QCOMPARE(settings.value("extras/pdf_file_size_reducer/custom"), QVariant(QByteArray()));
        QVERIFY(!settings.value("no/such/key").isValid());
        // Without a file there is nowhere to write, so nothing is ever pending and save() reports
        // failure.
        QVERIFY(!settings.isSavePending());
        QVERIFY(!settings.save());
    }

    void nullAndOutOfRangeAreRepairedAndRewrittenSorted()
    {
        QTemporaryDir dir;
        // One value below its minimum, one null, and one key the schema does not declare.
        const QString path = writeFile(dir, R"({"view/page_gap": 0, "view/render_async": null, "zz/own": "kept"})");
        {
            VySettings settings(path);
            QCOMPARE(settings.value("view/page_gap").toInt(), 1);
            QCOMPARE(settings.value("view/render_async"), QVariant(true));
            // The 72 declared keys plus "zz/own", which loading must keep.
            QCOMPARE(settings.values().size(), 73);
            verifyComplete(settings);
            QVERIFY(settings.isSavePending());
            // Saved explicitly to check the return value; the other tests leave the write to the
            // destructor.
            QVERIFY(settings.save());
        }
        // Repairing a null or out-of-range value throws nothing of the user's away.
        QVERIFY(!QFile::exists(VySettings::damagedFilePath(path)));

        const QByteArray written = readFile(path);
        // Trimming removes a final newline, which would otherwise add an empty last line to the
        // split.
        const QList<QByteArray> lines = written.trimmed().split('\n');
        // One line for each of the 73 keys plus the two braces. This holds as long as no value is
        // itself an object or array spread over several lines.
        QCOMPARE(lines.size(), 73 + 2);
        QCOMPARE(lines.first(), QByteArray("{"));
        QCOMPARE(lines.last(), QByteArray("}"));
        QByteArray previousKey;
        for (int i = 1; i < lines.size() - 1; ++i) {
            const QByteArray &line = lines.at(i);
            QVERIFY2(line.startsWith("    \"") && !line.startsWith("     "), line.constData());
            // For a line starting with four spaces and "view/page_gap", the opening quote is at
            // index 4, the key starts at 5 and the next quote is at 18, so 18 - 5 = 13 characters
            // are taken.
            const QByteArray key = line.mid(5, line.indexOf('"', 5) - 5);
            // The strict comparison rejects repeated keys as well as unsorted ones. The first key
            // passes because an empty array sorts before it.
            QVERIFY2(previousKey < key, key.constData());
            previousKey = key;
        }
        const QJsonObject object = readObject(path);
        QCOMPARE(object.value("view/page_gap").toInt(), 1);
        // The fallback is false, so a missing or still null entry fails the check.
        QCOMPARE(object.value("view/render_async").toBool(false), true);
        QCOMPARE(object.value("zz/own").toString(), QStringLiteral("kept"));
    }

    void boundsAndTypesOfLoadedValues_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("expected");
        QTest::addColumn<bool>("repaired");

        // Converts the literals to the exact column types, which Qt Test demands of every row. The
        // streaming order must match the order of the columns above.
        auto row = [](const char *p_name, const char *p_json, const char *p_key, const QVariant &p_expected,
                      bool p_repaired) {
            QTest::newRow(p_name) << QByteArray(p_json) << QString::fromLatin1(p_key) << p_expected << p_repaired;
        };
        // A value outside its bounds moves to the nearest bound, not back to the default: 150
        // becomes 99 here, although the default is 10.
        row("page gap above maximum", R"({"view/page_gap": 150})", "view/page_gap", 99, true);
        row("copies 0", R"({"print/count_copies": 0})", "print/count_copies", 1, true);
        row("copies huge", R"({"print/count_copies": 2000000})", "print/count_copies", 1000000, true);
        row("negative margin", R"({"print/marging_left": -5.0})", "print/marging_left", 0.0, true);
        row("large margin stays", R"({"print/marging_left": 5000.5})", "print/marging_left", 5000.5, false);
        row("unbounded int stays", R"({"view/text_select_toolbar/buttons": 100000})",
            "view/text_select_toolbar/buttons", 100000, false);
        row("resolution -1 stays", R"({"print/resolution": -1})", "print/resolution", -1, false);
        // Text that reads as a number within bounds is left as text. In the next row "200" is out
        // of bounds, so it is replaced by the number 99.
        row("numeric text stays", R"({"view/page_gap": "20"})", "view/page_gap", QStringLiteral("20"), false);
        row("numeric text out of range", R"({"view/page_gap": "200"})", "view/page_gap", 99, true);
        row("number for a bool key", R"({"view/render_async": 0})", "view/render_async", false, false);
        row("null byte array", R"({"extras/pdf_file_size_reducer/custom": null})",
            "extras/pdf_file_size_reducer/custom", QByteArray(), true);
    }

    void boundsAndTypesOfLoadedValues()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, key);
        QFETCH(QVariant, expected);
        QFETCH(bool, repaired);
        QTemporaryDir dir;
        // The folder is declared before the store and so destroyed after it, which keeps it in
        // place while the store's destructor writes.
        VySettings settings(writeFile(dir, json));
        const QVariant value = settings.value(key);
        // QVariant compares numbers by value across types, so this alone would not show which type
        // is stored; the branch below looks at that.
        QCOMPARE(value, expected);
        // A repaired value has the schema's type; one that passes keeps the
        // type it was read with.
        if (repaired)
            QCOMPARE(value.userType(), vySettingsSchemaEntry(key)->type);
        else
            QVERIFY(value.userType() != QMetaType::Nullptr);
        verifyComplete(settings);
    }

    // Files that cannot be used as they are end with working defaults; the
    // user's content is kept as "settings.json.bad", and the file is rewritten.
    void damagedFiles_data()
    {
        QTest::addColumn<QByteArray>("json");
        // False for the empty file, which has no content worth keeping.
        QTest::addColumn<bool>("keepsCopy");
        // Names an intact key of the same file that must keep its value 3, or is empty where the
        // whole file is unusable. Plain literals in the rows are fine, as Qt Test stores them as
        // QString.
        QTest::addColumn<QString>("keptKey");

        // The 30 stands complete before the break, yet the default 10 is expected: nothing is
        // salvaged from a file that does not parse.
        QTest::newRow("truncated in the middle")
                << QByteArray("{\n    \"view/page_gap\": 30,\n    \"view/ren") << true << QString();
        QTest::newRow("empty file") << QByteArray() << false << QString();
        // Valid JSON, but the root is no object, so the 30 inside it must not be picked up.
        QTest::newRow("JSON array") << QByteArray(R"([{"view/page_gap": 30}])") << true << QString();
        QTest::newRow("string for an int key")
                << QByteArray(R"({"view/page_gap": "wide", "measure/unit": 3})") << true << "measure/unit";
        QTest::newRow("object for a bool key")
                << QByteArray(R"({"view/render_async": {"on": false}, "measure/unit": 3})") << true << "measure/unit";
        QTest::newRow("word for a bool key")
                << QByteArray(R"({"view/render_async": "maybe", "measure/unit": 3})") << true << "measure/unit";
        QTest::newRow("array for a string key")
                << QByteArray(R"({"quick_access/cmd_ids": [700], "measure/unit": 3})") << true << "measure/unit";
        // 1e30 does not fit an int at all, so it counts as damage and falls back to the default
        // -1. The 2000000 copies above do fit and are merely clamped.
        QTest::newRow("int overflowing") << QByteArray(R"({"print/resolution": 1e30, "measure/unit": 3})") << true
                                         << "measure/unit";
    }

    void damagedFiles()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, keepsCopy);
        QFETCH(QString, keptKey);
        QTemporaryDir dir;
        const QString path = writeFile(dir, json);
        {
            VySettings settings(path);
            verifyComplete(settings);
            // The same defaults hold for all rows, because no row gives one of these four keys a
            // usable value.
            QCOMPARE(settings.value("view/page_gap").toInt(), 10);
            QCOMPARE(settings.value("view/render_async").toBool(), true);
            QCOMPARE(settings.value("quick_access/cmd_ids").toString(), QStringLiteral("200102;203000;700;206000;900"));
            QCOMPARE(settings.value("print/resolution").toInt(), -1);
            if (!keptKey.isEmpty())
                QCOMPARE(settings.value(keptKey).toInt(), 3);
            QVERIFY(settings.isSavePending());
        }
        const QString badPath = VySettings::damagedFilePath(path);
        QCOMPARE(QFile::exists(badPath), keepsCopy);
        if (keepsCopy)
            QCOMPARE(readFile(badPath), json);
        // Written again, complete, by the destructor.
        const QJsonObject object = readObject(path);
        // No undeclared key appears in the rows, so the rewritten file holds exactly the schema's
        // 72 keys, "measure/unit" among them.
        QCOMPARE(object.size(), 72);
        QCOMPARE(object.value("view/page_gap").toInt(), 10);
    }

    // Each bad start keeps its own copy: the first one is not overwritten by
    // the second. Each leaves one notice, naming its copy, taken once; a good
    // file leaves none.
    void damagedFilesKeepEarlierCopies()
    {
        QTemporaryDir dir;
        // The first content fails to parse, while the second parses but has a value of the wrong
        // type, so both kinds of damage are covered.
        const QByteArray first("{\"view/page_gap\": 3");
        const QByteArray second(R"({"view/render_async": "maybe"})");
        const QString path = writeFile(dir, first);
        QString notice;
        {
            VySettings settings(path);
            notice = settings.takeDamageNotice();
            QVERIFY(settings.takeDamageNotice().isEmpty());
        }
        QVERIFY2(notice.contains(VySettings::damagedFilePath(path)), qPrintable(notice));
        // Opened only after the first store is gone, since its destructor rewrites this path and
        // would replace the second content.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(second) == second.size());
        // Closing flushes the buffered bytes before the next store reads the file.
        file.close();
        {
            VySettings settings(path);
            notice = settings.takeDamageNotice();
        }
        QVERIFY2(notice.contains(VySettings::damagedFilePath(path, 2)), qPrintable(notice));
        QCOMPARE(readFile(VySettings::damagedFilePath(path)), first);
        QCOMPARE(readFile(VySettings::damagedFilePath(path, 2)), second);
        // The rewritten file is good.
        VySettings good(path);
        QVERIFY(good.takeDamageNotice().isEmpty());
        QVERIFY(!QFile::exists(VySettings::damagedFilePath(path, 3)));
    }

    void missingFileIsCreated()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("settings.json");
        {
            VySettings settings(path);
            verifyComplete(settings);
            // A missing file counts as something to write, even though no value was changed.
            QVERIFY(settings.isSavePending());
        }
        QCOMPARE(readObject(path).size(), 72);
        QVERIFY(!QFile::exists(VySettings::damagedFilePath(path)));
    }

    void undeclaredKeysAndEqualValues()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("settings.json");
        delete new VySettings(path); // writes a complete file
        {
            VySettings settings(path);
            QVERIFY(!settings.isSavePending()); // nothing needed repair
            // Numbers read from JSON do not come back as int. This makes sure that the next call
            // really compares across types.
            QVERIFY(settings.value("view/page_gap").userType() != QMetaType::Int);
            settings.setValue("view/page_gap", 10); // equal across int and double
            QVERIFY(!settings.isSavePending());
            settings.setValue("my/own", QStringLiteral("value"));
            QVERIFY(settings.isSavePending());
        }
        VySettings reloaded(path);
        QCOMPARE(reloaded.value("my/own"), QVariant(QStringLiteral("value")));
    }

    void byteArraysSurviveTheFile()
    {
        QTemporaryDir dir;
        // The file can hold such bytes only in encoded form, so the store has to encode on writing
        // and decode on loading.
        const QString path = dir.filePath("settings.json");
        // Bytes that are no UTF-8 text, as a stored record holds them.
        const QByteArray bytes = QByteArray::fromHex("0000000500000000000080ff0000800000004000");
        {
            VySettings settings(path);
            settings.setValue("extras/pdf_file_size_reducer/custom", bytes);
        }
        VySettings reloaded(path);
        QCOMPARE(reloaded.value("extras/pdf_file_size_reducer/custom").toByteArray(), bytes);
        // Decoding the text back to bytes must not count as a repair, or every start would rewrite
        // the file.
        QVERIFY(!reloaded.isSavePending());
        QCOMPARE(readObject(path).value("extras/pdf_file_size_reducer/custom").toString(),
                 QString::fromLatin1(bytes.toBase64()));
    }

    void restoreDefaultsAndEquals()
    {
        VySettings store;
        // One key for each case: flags 3, flags 1, flags 0 and undeclared.
        store.setValue("view/page_gap", 50);
        store.setValue("language/code", QStringLiteral("de"));
        store.setValue("window/maximized", false);
        store.setValue("my/own", 1);

        VySettings copy(store);
        QVERIFY(copy.filePath().isEmpty());
        QVERIFY(copy.equals(&store, -1));
        // Of the four changed keys only "view/page_gap" has bit 2 set, so it alone goes back to
        // its default.
        copy.restoreDefaults(2);
        QCOMPARE(copy.value("view/page_gap"), QVariant(10));
        QCOMPARE(copy.value("language/code"), QVariant(QStringLiteral("de")));
        QCOMPARE(copy.value("window/maximized"), QVariant(false));
        QCOMPARE(copy.value("my/own"), QVariant(1));

        VySettings defaults;
        QVERIFY(copy.equals(&defaults, 2));
        QVERIFY(!copy.equals(&defaults, 1)); // "language/code" differs
        // Flags 3 include bit 1, so the differing page gap, 10 against 50, counts here too.
        QVERIFY(!copy.equals(&store, 1));
        QVERIFY(!copy.equals(nullptr, -1));

        store.setValue("view/page_gap", 10);
        QVERIFY(store.equals(&copy, 1)); // internal keys ignored
        QVERIFY(!store.equals(&defaults, -1)); // undeclared and internal keys count

        // -1 also reaches keys with flags 0, which a plain bit test would miss, as 0 & -1 is 0.
        // The undeclared key stays, having no default to return to.
        copy.restoreDefaults(-1);
        QCOMPARE(copy.value("language/code").toString(), QString());
        QCOMPARE(copy.value("window/maximized"), QVariant(true));
        QCOMPARE(copy.value("my/own"), QVariant(1));
    }

    void storeWithoutFileNeverWrites()
    {
        QTemporaryDir dir;
        const QString oldCwd = QDir::currentPath();
        // An empty folder becomes the current one, so that a file written to a relative path by
        // mistake would show up in it.
        QDir::setCurrent(dir.path());
        {
            VySettings settings(QString {});
            settings.setValue("view/page_gap", 20);
            QVERIFY(!settings.isSavePending());
        }
        QDir::setCurrent(oldCwd);
        // Checked after the store is destroyed, because the destructor is where a write would
        // happen.
        QVERIFY(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
    }
};

// Provides a main() with a QCoreApplication, so no display is needed. The moc output is included
// below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestSettings)
#include "tst_vysettings.moc"
