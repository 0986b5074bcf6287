// Every ":img/" artwork the sources name must be in the icon table, and every
// entry of the table must load from the compiled resources; otherwise the
// program only reports the gap at run time as a "Cannot open file" warning.

#include "VyResources.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QSvgRenderer>
#include <QTest>

namespace {

// VY_SOURCE_DIR has to reach the compiler as a string literal. The icon table and the source scan
// are both read below this folder at run time, so the tests need the source tree, not just the
// built program.
const QString s_sourceDir = QStringLiteral(VY_SOURCE_DIR);

// Resource paths (without the leading ":" or ":/") of the artwork named in
// p_text: quoted string literals of C++ and .ui files and url(...) of style
// sheets. Folder names (ending in "/") are not artwork.
QStringList artworkPaths(const QString &p_text)
{
    // The capture starts after the colon and optional slash, so ":img/a.svg" and ":/img/a.svg"
    // both give "img/a.svg", the form used as key in the table. The lookahead wants a quote, a
    // closing parenthesis or white space after the extension, so "a.svgz" does not pass as
    // "a.svg".
    static const QRegularExpression pattern(QStringLiteral(":/?(img/[^\"'()\\s]+\\.(?:svg|png))(?=[\"')\\s])"));
    QStringList paths;
    QRegularExpressionMatchIterator it = pattern.globalMatch(p_text);
    while (it.hasNext())
        paths.append(it.next().captured(1));
    return paths;
}

// Resource path -> line of resources/icons.map; p_problems gets malformed and
// repeated lines.
QMap<QString, int> iconTable(QStringList *p_problems)
{
    QMap<QString, int> table;
    QFile file(s_sourceDir + QStringLiteral("/resources/icons.map"));
    // An unreadable file gives one problem and an empty table, so both callers fail instead of
    // passing with nothing to check.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        p_problems->append(QStringLiteral("cannot read ") + file.fileName());
        return table;
    }
    int lineNumber = 0;
    while (!file.atEnd()) {
        // Counted before blank and "#" lines are skipped, so the numbers reported are the 1-based
        // lines of the file.
        ++lineNumber;
        // Trimming drops the line end and outer blanks, which would otherwise add empty fields to
        // the split below.
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList fields = line.split(QRegularExpression(QStringLiteral("\\s+")));
        // Only the number of fields is checked here; the second one is not used. A path containing
        // a blank would make three fields and be refused.
        if (fields.size() != 2) {
            p_problems->append(QStringLiteral("line %1 does not have two fields: %2").arg(lineNumber).arg(line));
            continue;
        }
        // The first line of a repeated path stays in the table, so later repeats are all reported
        // against it.
        if (table.contains(fields.first())) {
            p_problems->append(QStringLiteral("line %1 repeats %2 (first on line %3)")
                                       .arg(lineNumber)
                                       .arg(fields.first())
                                       .arg(table.value(fields.first())));
            continue;
        }
        table.insert(fields.first(), lineNumber);
    }
    return table;
}

// The program's own source folders: everything below the checkout except
// build folders, hidden folders and the tests, benchmarks and tooling.
bool isProgramSource(const QString &p_relativePath)
{
    static const QSet<QString> skipped = {QStringLiteral("tests"), QStringLiteral("bench"), QStringLiteral("docs"),
                                          QStringLiteral("scripts"), QStringLiteral("cmake")};
    // Only the first path component decides: "tests/resources/a.cpp" gives "tests" and is skipped,
    // while "src/tests/a.cpp" gives "src" and is kept.
    const QString top = p_relativePath.section(QLatin1Char('/'), 0, 0);
    return !skipped.contains(top) && !top.startsWith(QLatin1String("build")) && !top.startsWith(QLatin1Char('.'));
}

} // namespace

// The scanner is first tried on fixed samples, since the check of the sources relies on it. The
// other two tests form a chain: used paths must be in the table, and table entries must load.
class TestIcons : public QObject
{
    Q_OBJECT

private slots:
    void scannerFindsArtwork_data();
    void scannerFindsArtwork();
    void everyUsedArtworkIsMapped();
    void everyMappedArtworkLoads();
};

void TestIcons::scannerFindsArtwork_data()
{
    // The column names and types must match the QFETCH calls in scannerFindsArtwork().
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("paths");

    QTest::newRow("string literal") << QStringLiteral("QIcon(QStringLiteral(\":img/menu/search_next.svg\"));")
                                    << QStringList {"img/menu/search_next.svg"};
    QTest::newRow("root-anchored literal with size")
            << QStringLiteral("QPixmap(\":/img/misc/close_24x24.png\")") << QStringList {"img/misc/close_24x24.png"};
    // Matches come back from left to right, and the comparison depends on that order.
    QTest::newRow("two on one line, table row")
            << QStringLiteral("{\"a\", \":img/sidemenu/pages.svg\"}, {\"b\", \":img/sidemenu/links.svg\"}")
            << QStringList {"img/sidemenu/pages.svg", "img/sidemenu/links.svg"};
    QTest::newRow("style sheet url") << QStringLiteral("image: url(:img/ui/menu_check.png);")
                                     << QStringList {"img/ui/menu_check.png"};
    QTest::newRow("folder is not artwork")
            << QStringLiteral("buildCursors(QStringLiteral(\":img/cursors/\"))") << QStringList();
    // Neither path has "img/" straight after the colon or slash, so even the .svg one is ignored.
    QTest::newRow("other resource prefix") << QStringLiteral("\":style/main.qss\", \":/texts/a.svg\"") << QStringList();
}

void TestIcons::scannerFindsArtwork()
{
    QFETCH(QString, text);
    QFETCH(QStringList, paths);
    QCOMPARE(artworkPaths(text), paths);
}

void TestIcons::everyUsedArtworkIsMapped()
{
    QStringList problems;
    const QMap<QString, int> table = iconTable(&problems);
    // Stops before the scan, because a refused table line would show up again as missing artwork.
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));

    // Path -> first place it is used.
    QMap<QString, QString> used;
    const QStringList suffixes = {QStringLiteral("cpp"), QStringLiteral("h"), QStringLiteral("ui"),
                                  QStringLiteral("qss"), QStringLiteral("qml")};
    const QDir root(s_sourceDir);
    // The walk also enters the skipped folders; their files are dropped one by one by
    // isProgramSource().
    QDirIterator it(s_sourceDir, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString filePath = it.next();
        const QString relative = root.relativeFilePath(filePath);
        if (!isProgramSource(relative) || !suffixes.contains(it.fileInfo().suffix()))
            continue;
        QFile file(filePath);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(filePath));
        // Splitting by line gives the line number for the report. A path has to stand on one line
        // to be found.
        const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
        for (int i = 0; i < lines.size(); ++i) {
            for (const QString &path : artworkPaths(lines.at(i))) {
                // Later uses of the same path are ignored, so each missing artwork is listed once,
                // with one place to look.
                if (!used.contains(path))
                    used.insert(path, QStringLiteral("%1:%2").arg(relative).arg(i + 1));
            }
        }
    }
    // The scan reached the program's sources (the title bar is always drawn).
    QVERIFY2(used.contains(QStringLiteral("img/titlebar/close.svg")), qPrintable(s_sourceDir));

    QStringList missing;
    for (auto use = used.cbegin(); use != used.cend(); ++use) {
        if (!table.contains(use.key()))
            missing.append(use.key() + QStringLiteral("  (used in ") + use.value() + QLatin1Char(')'));
    }
    QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("Not in resources/icons.map:\n") + missing.join('\n')));
}

void TestIcons::everyMappedArtworkLoads()
{
    // Problems of the table itself stay in this list and fail the test at the end, after the
    // usable entries have been tried.
    QStringList problems;
    const QMap<QString, int> table = iconTable(&problems);
    // Without entries the loop below would check nothing and the test would pass.
    QVERIFY(!table.isEmpty());
    vyInitResources();
    for (auto entry = table.cbegin(); entry != table.cend(); ++entry) {
        const QString resource = QStringLiteral(":/") + entry.key();
        const QString where = QStringLiteral("%1 (icons.map line %2)").arg(entry.key()).arg(entry.value());
        // Tested first so that an absent file is not reported as a damaged one.
        if (!QFile::exists(resource)) {
            problems.append(where + QStringLiteral(": not in the compiled resources"));
        } else if (resource.endsWith(QLatin1String(".svg"))) {
            // SVG files are parsed by QSvgRenderer directly, as QImage could read them only with
            // the SVG image format plugin present.
            if (!QSvgRenderer(resource).isValid())
                problems.append(where + QStringLiteral(": not a valid SVG"));
        } else if (QImage(resource).isNull()) {
            problems.append(where + QStringLiteral(": image does not load"));
        }
    }
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
}

// A QGuiApplication is enough, as no widgets are created. The exit code is 0 only if no test
// failed.
int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    TestIcons test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_icons.moc"
