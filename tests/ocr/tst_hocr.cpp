// Reading hOCR: which elements become pages, areas, paragraphs, lines and
// words; title properties; and outside input that must give nothing.
#include "VyHOcr.h"

#include <QtTest>

#include <limits>

namespace {

// The text before the html tag does not depend on p_body, so tests can find its length with
// html(QString()).indexOf("<html"), here 39 characters, and cut the XML declaration off any
// document made here.
QString html(const QString &p_body)
{
    return QStringLiteral(
                   "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html><head><title/></head><body>%1</body></html>")
            .arg(p_body);
}

// Class and areas go in with one arg() call, which fills both places in a single pass, so a
// percent sign followed by a digit in p_areas is left alone. The id and the ppageno of the title
// are what accessors() looks up later.
QString page(const QString &p_areas, const QString &p_class = QStringLiteral("ocr_page"))
{
    return QStringLiteral("<div class='%1' id='page_1' title='image \"a.png\"; bbox 0 0 600 150; ppageno 0'>%2</div>")
            .arg(p_class, p_areas);
}

// Each call brings its own area and paragraph around the line. Two calls joined therefore give two
// areas, not two lines of one paragraph; wordCounts() and the header, caption and floating text
// row build on that.
QString line(const QString &p_words, const QString &p_class = QStringLiteral("ocr_line"))
{
    return QStringLiteral("<div class='ocr_carea'><p class='ocr_par'><span class='%1' title='bbox 1 2 300 40; "
                          "baseline 0 -5'>%2</span></p></div>")
            .arg(p_class, p_words);
}

// p_inner is put in as markup, not escaped: the tests pass nested style tags and character
// references through it, and plain text must already be valid XML.
QString word(const QString &p_inner)
{
    return QStringLiteral("<span class='ocrx_word' title='bbox 1 2 30 40; x_wconf 90'>%1</span>").arg(p_inner);
}

// The tree in a short form: P(A(p(l(word,word)))), pages joined by "|";
// a word's bold, italic and underline flags follow as !b !i !u.
QString describe(const QList<VyHOcrPage> &p_pages)
{
    QStringList pages;
    for (const VyHOcrPage &pg : p_pages) {
        QStringList areas;
        for (const VyHOcrContentArea &area : pg.areas) {
            QStringList paragraphs;
            for (const VyHOcrParagraph &paragraph : area.paragraphs) {
                QStringList lines;
                for (const VyHOcrLine &l : paragraph.lines) {
                    QStringList words;
                    // The flags follow the whole text of the word, in the fixed order bold,
                    // italic, underline, so expected strings must keep that order: a word "ab"
                    // that is italic and underlined reads ab!i!u.
                    for (const VyHOcrWord &w : l.words)
                        words.append(w.text + (w.bold ? "!b" : "") + (w.italic ? "!i" : "")
                                     + (w.underline ? "!u" : ""));
                    // A level without children still prints its brackets, so p() is a paragraph
                    // that was read but holds no lines, which differs from a paragraph that was
                    // not read at all.
                    lines.append("l(" + words.join(',') + ")");
                }
                paragraphs.append("p(" + lines.join(',') + ")");
            }
            areas.append("A(" + paragraphs.join(',') + ")");
        }
        pages.append("P(" + areas.join(',') + ")");
    }
    // No pages give an empty string, which is what the rows for refused input expect.
    return pages.join('|');
}

// A property's values as "type:value" words; "-" when it is missing.
QString values(const QHash<QString, VyHOcrTitleProperty> &p_properties, const QString &p_name)
{
    const auto found = p_properties.constFind(p_name);
    // A missing name gives "-", while a property that is there but holds no values would give an
    // empty string, so the two cannot be mixed up.
    if (found == p_properties.cend())
        return QStringLiteral("-");
    QStringList out;
    for (const QVariant &v : found->values) {
        // The stored type is compared exactly, without conversion, so int:11 and float:11 are
        // different results and a test notices when a keyword changes its type.
        const char *type = v.userType() == QMetaType::Int       ? "int"
                           : v.userType() == QMetaType::Float   ? "float"
                           : v.userType() == QMetaType::QString ? "string"
                                                                : "other";
        // A float such as 0.015 has no exact binary form; six significant digits bring it back to
        // "0.015" instead of a long tail of digits.
        const QString value =
                v.userType() == QMetaType::Float ? QString::number(double(v.toFloat()), 'g', 6) : v.toString();
        out.append(QString::fromLatin1(type) + ':' + value);
    }
    return out.join(' ');
}

} // namespace

// Qt Test runs each slot ending in _data before the slot of the same name and then calls the
// latter once per row. The tree rows go through parse() and describe(), the title rows through
// parseTitle() and values(), so both kinds compare plain strings; the other slots check objects
// directly.
class TestHOcr : public QObject
{
    Q_OBJECT

private slots:
    void tree_data();
    void tree();
    void title_data();
    void title();
    void accessors();
    void wordCounts();
    void deepNestingEndsQuickly();
};

void TestHOcr::tree_data()
{
    // Column names and types must match the QFETCH lines in tree(), since Qt Test looks the values
    // up by name and checks the type while the test runs.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    const QString hello = line(word("Hello") + word("World"));
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("plain text") << "Hello World" << QString();
    // The page inside is the same one that is read two rows further on; only the name of the root
    // element differs.
    QTest::newRow("root not html") << "<xhtml><body>" + page(hello) + "</body></xhtml>" << QString();
    // The closing html tag has 7 characters, so cutting 8 also takes the ">" of the closing body
    // tag. The page itself is still complete in the text, yet nothing of it may be returned.
    QTest::newRow("not well-formed") << html(page(hello)).chopped(8) << QString();
    QTest::newRow("a line of two words") << html(page(hello)) << "P(A(p(l(Hello,World))))";
    // The class attribute has to equal ocr_page as a whole; it is not taken as a list of classes
    // separated by spaces.
    QTest::newRow("page with a further class") << html(page(hello, "ocr_page extra")) << QString();
    // The replacement changes the area's div as well as the page's, both opening and closing tags,
    // so the input stays well-formed and only the letter case can make it give nothing.
    QTest::newRow("page tag in capitals")
            << html(page(hello).replace("<div", "<DIV").replace("</div>", "</DIV>")) << QString();
    QTest::newRow("header, caption and floating text are lines")
            << html(page(line(word("Title"), "ocr_header") + line(word("Figure"), "ocr_caption")
                         + line(word("Aside"), "ocr_textfloat")))
            << "P(A(p(l(Title))),A(p(l(Figure))),A(p(l(Aside))))";
    // The line is dropped together with its word, but the area and the paragraph around it stay.
    QTest::newRow("another line class is left out") << html(page(line(word("x"), "ocr_other"))) << "P(A(p()))";
    // Only the outer tag counts where tags are nested: strong around em gives x!b and b around u
    // gives z!b. In the last word i and u are siblings, both direct children, so both flags are
    // set and the texts join to "ab".
    QTest::newRow("only direct children tell the style")
            << html(page(line(word("<strong><em>x</em></strong>") + word("<em>y</em>") + word("<b><u>z</u></b>")
                              + word("<i>a</i><u>b</u>"))))
            << "P(A(p(l(x!b,y!i,z!b,ab!i!u))))";
    // The expected text is spelled as UTF-8 bytes: character 233 is C3 A9.
    QTest::newRow("character references")
            << html(page(line(word("A&amp;B&#233;&lt;")))) << QString::fromUtf8("P(A(p(l(A&B\xc3\xa9<))))");
    // The XML declaration may stand only at the very start of a document, so mid() removes it
    // before the document type is put in front of the html tag.
    QTest::newRow("the XHTML document type is read")
            << "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
               "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">"
                       + html(page(hello)).mid(html(QString()).indexOf("<html"))
            << "P(A(p(l(Hello,World))))";
    // A document type of its own could declare entities that expand
    // without bound: such input gives nothing.
    QTest::newRow("nested entities")
            << "<!DOCTYPE html [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
               "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">]>"
                       + html(page(line(word("&c;")))).mid(html(QString()).indexOf("<html"))
            << QString();
    // The paragraph between the pages belongs to neither and leaves no trace; the pages keep their
    // order in the document.
    QTest::newRow("two pages") << html(page(hello) + "<p>between</p>" + page(line(word("Two"))))
                               << "P(A(p(l(Hello,World))))|P(A(p(l(Two))))";
    // line() brings an area of its own, which here lies inside another one. The paragraph is then
    // a grandchild of the outer area, not its child, so that area stays empty.
    QTest::newRow("elements at other depths are left out")
            << html(page("<div class='ocr_carea'>" + line(word("deep")) + "</div>")) << "P(A())";
}

void TestHOcr::tree()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(describe(VyHOcrBase::parse(text)), expected);
}

void TestHOcr::title_data()
{
    // Each row gives a whole title, the one property to look up and the text that values() makes
    // of it, where "-" means that the property was not kept.
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    QTest::newRow("bbox") << "bbox 10 20 110 70; x_wconf 93"
                          << "bbox"
                          << "int:10 int:20 int:110 int:70";
    // The space after the semicolon is not part of the name, and the value is a float although it
    // is written without a fraction.
    QTest::newRow("x_wconf after a semicolon") << "bbox 10 20 110 70; x_wconf 93"
                                               << "x_wconf"
                                               << "float:93";
    // A property with too few values, or with one that cannot be read, is dropped whole rather
    // than kept in part, as the next rows show too.
    QTest::newRow("bbox of three numbers") << "bbox 10 20 110"
                                           << "bbox"
                                           << "-";
    QTest::newRow("bbox with a word") << "bbox 10 20 110 x"
                                      << "bbox"
                                      << "-";
    QTest::newRow("bbox nan") << "bbox nan 20 110 70"
                              << "bbox"
                              << "-";
    // Left and right are both 10, so the box has no width.
    QTest::newRow("empty bbox") << "bbox 10 20 10 70"
                                << "bbox"
                                << "-";
    // Right minus left would be 4294967295, more than an int can hold.
    QTest::newRow("bbox at the int extremes") << "bbox -2147483648 -2147483648 2147483647 2147483647"
                                              << "bbox"
                                              << "-";
    QTest::newRow("bbox with a negative corner") << "bbox -5 0 10 10"
                                                 << "bbox"
                                                 << "-";
    QTest::newRow("bbox past the largest image") << "bbox 0 0 1048577 10"
                                                 << "bbox"
                                                 << "-";
    // Together with the row before, this fixes the bound: a right edge of 1048576 is kept and one
    // more is refused.
    QTest::newRow("bbox at the largest image") << "bbox 0 0 1048576 10"
                                               << "bbox"
                                               << "int:0 int:0 int:1048576 int:10";
    QTest::newRow("baseline") << "baseline 0.015 -18"
                              << "baseline"
                              << "float:0.015 float:-18";
    QTest::newRow("baseline of one value") << "baseline 0.015"
                                           << "baseline"
                                           << "-";
    QTest::newRow("baseline not finite") << "baseline nan -18"
                                         << "baseline"
                                         << "-";
    QTest::newRow("x_size inf") << "x_size inf"
                                << "x_size"
                                << "-";
    QTest::newRow("x_fsize int") << "x_fsize 11"
                                 << "x_fsize"
                                 << "int:11";
    // A fraction is not rounded to 11 or 12; the keyword takes whole numbers only.
    QTest::newRow("x_fsize with a fraction") << "x_fsize 11.5"
                                             << "x_fsize"
                                             << "-";
    // The value is split at spaces even between quotes, and only the first piece is kept, without
    // its quote mark. The image row loses the rest of its path in the same way.
    QTest::newRow("quoted font name of three words") << "x_font \"Times New Roman\""
                                                     << "x_font"
                                                     << "string:Times";
    QTest::newRow("font name joined by underscores") << "x_font Times_New_Roman"
                                                     << "x_font"
                                                     << "string:Times_New_Roman";
    QTest::newRow("the last of two wins") << "x_size 20; x_size 30"
                                          << "x_size"
                                          << "float:30";
    QTest::newRow("lpageno as text") << "lpageno \"iv\""
                                     << "lpageno"
                                     << "string:iv";
    // This keyword takes either type: a bare number is stored as int, the quoted text of the row
    // before as string.
    QTest::newRow("lpageno as number") << "lpageno 4"
                                       << "lpageno"
                                       << "int:4";
    QTest::newRow("image") << "image \"/tmp/a b.png\""
                           << "image"
                           << "string:/tmp/a";
    QTest::newRow("other white space does not separate") << "x_wconf\t93"
                                                         << "x_wconf"
                                                         << "-";
    QTest::newRow("unknown keyword") << "x_unknown 3"
                                     << "x_unknown"
                                     << "-";
}

void TestHOcr::title()
{
    QFETCH(QString, title);
    QFETCH(QString, name);
    QFETCH(QString, expected);
    QCOMPARE(values(VyHOcrBase::parseTitle(title), name), expected);
}

void TestHOcr::accessors()
{
    const auto properties = VyHOcrBase::parseTitle("bbox 10 20 110 70; x_font Arial; x_size 12.5");
    // value() returns a copy; binding it to a const reference keeps that copy alive to the end of
    // the function.
    const VyHOcrTitleProperty &box = properties.value("bbox");
    QVERIFY(box.isRect());
    // The right and bottom numbers of a bbox lie just outside the box: 110 - 10 gives the width
    // 100 and 70 - 20 the height 50. QRect::bottom() is the last row inside, 20 + 50 - 1 = 69.
    QCOMPARE(box.rect(), QRect(10, 20, 100, 50));
    QCOMPARE(box.rect().bottom(), 69);
    // An index outside 0 to 3 is allowed and gives the lowest value of the type. A value of
    // another type does the same, as intAt(0) on the font name shows below.
    QCOMPARE(box.intAt(-1), std::numeric_limits<int>::min());
    QCOMPARE(box.doubleAt(4), -std::numeric_limits<double>::max());
    QVERIFY(!box.isStringAt(0));
    const VyHOcrTitleProperty &font = properties.value("x_font");
    QVERIFY(font.isStringAt(0));
    QVERIFY(!font.isIntAt(0));
    QCOMPARE(font.intAt(0), std::numeric_limits<int>::min());
    QVERIFY(!font.isRect());
    QCOMPARE(font.rect(), QRect());
    // Values set by hand at the int extremes give a null rectangle, without
    // an overflow.
    VyHOcrTitleProperty extreme;
    extreme.values = {std::numeric_limits<int>::min(), 0, std::numeric_limits<int>::max(), 10};
    QCOMPARE(extreme.rect(), QRect());
    // The numbers are close to the limit but their difference is only 5, so the rectangle is
    // valid: size matters here, not position.
    extreme.values = {std::numeric_limits<int>::max() - 5, 0, std::numeric_limits<int>::max(), 10};
    QCOMPARE(extreme.rect(), QRect(std::numeric_limits<int>::max() - 5, 0, 5, 10));
    QCOMPARE(properties.value("x_size").doubleAt(0), 12.5);

    const QList<VyHOcrPage> pages = VyHOcrBase::parse(html(page(line(word("a")))));
    // QCOMPARE leaves the function when it fails, so first() is not reached on an empty list.
    QCOMPARE(pages.size(), 1);
    QCOMPARE(pages.first().id, QStringLiteral("page_1"));
    // property() gives a pointer that is null when the title lacks the name, hence the plain truth
    // tests.
    QVERIFY(pages.first().property("ppageno"));
    QVERIFY(!pages.first().property("x_size"));
}

void TestHOcr::wordCounts()
{
    // Two areas of 3 and 4 words, one of them without text.
    const QString areas = line(word("a") + word("b") + word("c")) + line(word("d") + word("") + word("f") + word("g"));
    const QList<VyHOcrPage> pages = VyHOcrBase::parse(html(page(areas)));
    QCOMPARE(pages.size(), 1);
    // The areas hold 3 and 4 words, 7 in all. The word without text is counted too, otherwise the
    // page would have 6.
    QCOMPARE(pages.first().areas.at(0).wordCount(), 3);
    QCOMPARE(pages.first().wordCount(), 7);
}

void TestHOcr::deepNestingEndsQuickly()
{
    // Ten thousand nested spans inside a word and around a page: no stack
    // grows with them, and input nested that deep gives nothing.
    const QString open = QString("<span>").repeated(10000);
    const QString close = QString("</span>").repeated(10000);
    // The input is well-formed, so it is the depth alone that makes it give nothing.
    QVERIFY(VyHOcrBase::parse(html(page(line(word(open + "x" + close))))).isEmpty());
    QVERIFY(VyHOcrBase::parse(html(open + page(line(word("x"))) + close)).isEmpty());
    // Nesting of a real page's depth is read.
    const QString some = QString("<span>").repeated(100);
    const QString someClose = QString("</span>").repeated(100);
    // The text is collected through all 100 levels, and the spans set no style flag.
    QCOMPARE(describe(VyHOcrBase::parse(html(page(line(word(some + "x" + someClose)))))), "P(A(p(l(x))))");
}

// Parsing needs no application object, so this main function creates none.
QTEST_APPLESS_MAIN(TestHOcr)
#include "tst_hocr.moc"
