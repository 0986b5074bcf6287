// The table of contents generator: options, numbering, collecting the
// tagged headlines in reading order, the layout with its mended edges, the
// preview and the pages written into the document as peers read them.
#include "VyTOCTestUtil.h"

#include "VyPDFCommentPopupManager.h"

#include "VyPDFDocumentPrivateData.h"
#include "VyTextBlock.h"
#include "VyTextDocument.h"
#include "VyTextLine.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QtTest>

using namespace VyTOCTest;
using Generator = VyPDFTableOfContentsGenerator;

// Drives the contents generator through its whole path on small PDFs made on the spot:
// collectHeadlines() gathers the tagged runs, layout() turns them into entries, and
// renderPreviewPage() or writeToDocument() uses those entries. The calls need that order, and a
// step without input answers false or a null image. The simpler tests read the generator's lists
// directly, while the writing tests save the document and let qpdf, pdftotext and mutool read it
// back. Page indices in the code count from 0, but the numbers printed on contents pages and
// passed to the peer tools count from 1.
class TstVyPDFTableOfContents : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Handed to the views the tests open. The views sit in scoped pointers inside the test
    // functions, so this manager outlives them.
    VyCommandManager m_root;

    // Files land in the temporary directory, which QTemporaryDir removes together with the test
    // object. Tests use different file names, but the rows of one data-driven test write the same
    // name again.
    QString path(const QString &p_name) const { return m_dir.filePath(p_name); }

    // A shown view over a new document of the given page contents.
    VyPDFDocumentView *open(const QString &p_name, const QList<QByteArray> &p_contents,
                            const QList<QByteArray> &p_extras = {})
    {
        // A failed write gives a null view, which is why the callers check the view before they
        // touch it. The extras are page dictionary entries such as "/Rotate 90".
        if (!writeDocument(path(p_name), p_contents, p_extras))
            return nullptr;
        // The caller owns the view and keeps it in a QScopedPointer, so it goes away even when a
        // failed check leaves the test early.
        return vyMakeInteractionView(path(p_name), &m_root);
    }

    // The bounds of the pixels darker than light grey.
    static QRect inkBounds(const QImage &p_image)
    {
        // A null QRect united with another one gives the other one, so the first dark pixel sets
        // the bounds. An image without dark pixels returns the null rectangle, which the caller
        // must rule out before comparing edges.
        QRect bounds;
        for (int y = 0; y < p_image.height(); ++y)
            for (int x = 0; x < p_image.width(); ++x)
                if (qGray(p_image.pixel(x, y)) < 160)
                    bounds |= QRect(x, y, 1, 1);
        return bounds;
    }

    // Keeps the order of headlines(), so a comparison with a fixed list checks the reading order
    // as well as the texts.
    static QStringList texts(const Generator &p_generator)
    {
        QStringList out;
        for (const VyPDFTOCHeadline *h : p_generator.headlines())
            out << h->text;
        return out;
    }

    // Ten pages "Page n" with a level-1 headline "Headline n" on each page
    // listed.
    static QList<QByteArray> tenPages(const QList<int> &p_headlinePages)
    {
        QList<QByteArray> pages;
        for (int i = 0; i < 10; ++i) {
            // Each page carries its own untagged line, so pages without a headline still have text
            // of their own that must not be collected.
            QByteArray content = line(100, "Page " + QByteArray::number(i));
            // The page index serves as group number too, which keeps the headlines of different
            // pages in different groups.
            if (p_headlinePages.contains(i))
                content += tagged(1, i, 700, "Headline " + QByteArray::number(i));
            pages << content;
        }
        return pages;
    }

private slots:
    void initTestCase() { start(); }
    void cleanupTestCase() { stop(); }

    void defaultOptions()
    {
        const Generator::Options o;
        // The lengths are points made from whole centimetres: 21 cm / 2.54 * 72 = 595.2756, 29.7
        // cm gives 841.8898 and the 2 cm margins give 56.6929.
        QCOMPARE(o.pageWidth, 595.275590551181);
        QCOMPARE(o.pageHeight, 841.8897637795275);
        for (double margin : {o.marginLeft, o.marginTop, o.marginRight, o.marginBottom})
            QCOMPARE(margin, 56.69291338582677);
        QVERIFY(o.mainHeadlineTitle.isEmpty());
        // No face of the test fonts is named "ArialMT": every id names the
        // standard Helvetica.
        const QByteArray helvetica = VyFTLibrary::instance()->database()->standardFace(4)->fontId();
        QCOMPARE(o.mainHeadlineFontId, helvetica);
        for (int i = 0; i < 6; ++i) {
            QCOMPARE(o.headlineStyles[i].fontId, helvetica);
            // The indentation grows by 1 cm (28.3465 pt) a level and starts at 0, so level 3 at
            // index 2 stands 56.69 pt in.
            QCOMPARE(o.headlineStyles[i].indentation, 28.346456692913385 * i);
            QCOMPARE(o.headlineStyles[i].pageNrSpacing, o.headlineStyles[0].pageNrSpacing);
            QCOMPARE(o.headlineStyles[i].numberingPostfix, QStringLiteral(")"));
        }
        // A changed copy must leave its source alone, including the dash list inside the style
        // array. Callers can therefore keep a copy of the options to compare with later.
        Generator::Options copy = o;
        copy.mainHeadlineTitle = QStringLiteral("x");
        copy.headlineStyles[2].lineDashPattern << 3 << 2;
        QVERIFY(o.mainHeadlineTitle.isEmpty());
        QVERIFY(o.headlineStyles[2].lineDashPattern.isEmpty());
    }

    // The counter is zero-based, so 25 is the 26th item. Letters have no second place and start
    // over: counter 26 gives "A" again. A counter of -1 stands for a level that has had no
    // headline yet and shows "0" in the three known types; an unknown type gives an empty text.
    void formatNumber_data()
    {
        QTest::addColumn<int>("counter");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("text");
        QTest::newRow("digits first") << 0 << 0 << "1";
        QTest::newRow("digits 26th") << 25 << 0 << "26";
        QTest::newRow("upper 26th") << 25 << 1 << "Z";
        QTest::newRow("upper wraps") << 26 << 1 << "A";
        QTest::newRow("lower 26th") << 25 << 2 << "z";
        QTest::newRow("skipped digits") << -1 << 0 << "0";
        QTest::newRow("skipped upper") << -1 << 1 << "0";
        QTest::newRow("skipped lower") << -1 << 2 << "0";
        QTest::newRow("unknown type") << 3 << 7 << "";
    }
    void formatNumber()
    {
        QFETCH(int, counter);
        QFETCH(int, type);
        QFETCH(QString, text);
        QCOMPARE(Generator::formatNumber(counter, type), text);
    }

    // The five headlines have the levels 1, 2, 2, 1, 3. "Five" follows "Four" with no level 2
    // between them, so the level 2 counter, reset by "Four", is shown as 0: "2.0.1)" with all
    // levels, "0.1)" with the parent only, and just "A)" with its own level.
    void numberingOverLevels_data()
    {
        QTest::addColumn<int>("parentType");
        QTest::addColumn<int>("type");
        QTest::addColumn<QStringList>("numbers");
        QTest::newRow("all levels") << 2 << 0 << QStringList {"1)", "1.1)", "1.2)", "2)", "2.0.1)"};
        QTest::newRow("parent only") << 1 << 0 << QStringList {"1)", "1.1)", "1.2)", "2)", "0.1)"};
        QTest::newRow("own level, letters") << 0 << 1 << QStringList {"A)", "A)", "B)", "B)", "A)"};
    }
    void numberingOverLevels()
    {
        QFETCH(int, parentType);
        QFETCH(int, type);
        QFETCH(QStringList, numbers);
        // The lines are written from top to bottom with a group number each, so no two of them can
        // join into one headline.
        QScopedPointer<VyPDFDocumentView> view(
                open("levels.pdf", {tagged(1, 0, 700, "One") + tagged(2, 1, 680, "Two") + tagged(2, 2, 660, "Three")
                                    + tagged(1, 3, 640, "Four") + tagged(3, 4, 620, "Five")}));
        QVERIFY(view);
        Generator::Options options;
        // Numbering is switched on for every level alike. A number made of several levels draws on
        // the counters of its parents, and equal settings keep the expected strings simple.
        for (Generator::HeadlineStyle &s : options.headlineStyles) {
            s.numberingEnabled = true;
            s.numberingParentType = parentType;
            s.numberingType = type;
        }
        Generator generator(view.data(), view->pdfDocument(), options);
        QVERIFY(generator.collectHeadlines());
        // The order is checked before the numbers, because the counters advance from headline to
        // headline and a wrong order would show up as wrong numbers.
        QCOMPARE(texts(generator), (QStringList {"One", "Two", "Three", "Four", "Five"}));
        QStringList shown;
        for (const VyPDFTOCHeadline *h : generator.headlines())
            shown << generator.numberingText(*h);
        QCOMPARE(shown, numbers);
    }

    // Content order and shown order are opposed in every row, so a generator that kept the order
    // of the content stream would fail. The expected point is in unrotated page coordinates.
    // Upright, the shown upper left corner is the box's left and top; turned by 90 it is left and
    // bottom, by 180 right and bottom, by 270 right and top. The box of "First" is about 23.3
    // wide, hence 72 + 23.3 = 95.3 and 300 + 23.3 = 323.3.
    void collectInReadingOrder_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QByteArray>("extra");
        QTest::addColumn<QPointF>("firstTarget");
        // The lower line is tagged (and written) first.
        QTest::newRow("upright") << tagged(1, 0, 300, "Second") + tagged(1, 1, 600, "First") << QByteArray()
                                 << QPointF(72, 609.4);
        // Turned a quarter clockwise the page shows its left side on top.
        QTest::newRow("rotate 90") << tagged(1, 0, 400, "Second", 300) + tagged(1, 1, 400, "First", 100)
                                   << QByteArray("/Rotate 90") << QPointF(100, 397.4);
        // Upside down the bottom is shown on top, the right edge on the left.
        QTest::newRow("rotate 180") << tagged(1, 0, 600, "Second") + tagged(1, 1, 300, "First")
                                    << QByteArray("/Rotate 180") << QPointF(95.3, 297.4);
        // Turned a quarter counter-clockwise the right side is on top.
        QTest::newRow("rotate 270") << tagged(1, 0, 400, "Second", 100) + tagged(1, 1, 400, "First", 300)
                                    << QByteArray("/Rotate 270") << QPointF(323.3, 409.4);
    }
    void collectInReadingOrder()
    {
        QFETCH(QByteArray, content);
        QFETCH(QByteArray, extra);
        QFETCH(QPointF, firstTarget);
        QScopedPointer<VyPDFDocumentView> view(open("order.pdf", {content}, {extra}));
        QVERIFY(view);
        Generator generator(view.data(), view->pdfDocument(), Generator::Options());
        QVERIFY(generator.collectHeadlines());
        QCOMPARE(texts(generator), (QStringList {"First", "Second"}));
        // Target points are read from the entries, which exist only after the layout.
        QVERIFY(generator.layout());
        const VyPDFTOCEntry *first = generator.entries().first();
        // The default title is empty, so the first entry is already a headline and not the heading
        // of the contents.
        QVERIFY(!first->isMainHeadline);
        // The corner of the glyph box shown upper left.
        QVERIFY2(qAbs(first->targetPoint.x() - firstTarget.x()) < 1.5
                         && qAbs(first->targetPoint.y() - firstTarget.y()) < 1.5,
                 qPrintable(QString("%1 %2").arg(first->targetPoint.x()).arg(first->targetPoint.y())));
    }

    // Runs of the same level and group make one headline. When they follow each other directly,
    // the line break between them leaves no newline in the text; untagged text between them does
    // leave one, so "Alpha" and "Gamma" come out as "Alpha\nGamma". A tag level of 0 or 7 yields
    // no headline.
    void headlineTexts_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("over a line break")
                << tagged(1, 0, 700, "Hello") + tagged(1, 0, 685, "World") << QStringList {"HelloWorld"};
        QTest::newRow("split by untagged text")
                << tagged(2, 5, 700, "Alpha") + line(685, "beta") + tagged(2, 5, 670, "Gamma")
                << QStringList {"Alpha\nGamma"};
        QTest::newRow("levels outside 1..6 ignored")
                << tagged(7, 0, 700, "Seven") + tagged(0, 1, 680, "Zero") + tagged(6, 2, 660, "Six")
                << QStringList {"Six"};
    }
    void headlineTexts()
    {
        QFETCH(QByteArray, content);
        QFETCH(QStringList, texts);
        QScopedPointer<VyPDFDocumentView> view(open("texts.pdf", {content}));
        QVERIFY(view);
        Generator generator(view.data(), view->pdfDocument(), Generator::Options());
        QVERIFY(generator.collectHeadlines());
        // The class name is needed because the fetched variable "texts" hides the helper function
        // of that name.
        QStringList got = TstVyPDFTableOfContents::texts(generator);
        // Spaces are taken out before the comparison, so the test does not depend on whether a
        // space is put in at a line break. Newlines stay, since they are what tells the first two
        // rows apart.
        for (QString &t : got)
            t.remove(QLatin1Char(' '));
        QCOMPARE(got, texts);
    }

    // Guards against work that grows with the square of the run's length, which short headlines
    // would not reveal.
    void longRunLaysOutInLinearTime()
    {
        // Runs of 50,000 and 100,000 characters in lines of 100.
        QList<qint64> times;
        for (int lines : {500, 1000}) {
            // One BDC/EMC pair encloses the whole text, so it is a single headline. TL sets the
            // line distance to 5, and the ' operator moves down by that much before it shows its
            // string. 500 lines need 2,500 points, so most of them lie below the page's lower edge
            // and must still be collected.
            QByteArray content = "/XXVYPDF_TextTag << /Tag 1 /Group 0 >> BDC BT /F1 4 Tf 10 790 Td 5 TL\n";
            for (int i = 0; i < lines; ++i)
                content += W::literal(QByteArray(99, 'a' + i % 26) + ' ') + " '\n";
            content += "ET EMC\n";
            QScopedPointer<VyPDFDocumentView> view(open("long.pdf", {content}));
            QVERIFY(view);
            Generator generator(view.data(), view->pdfDocument(), Generator::Options());
            // The clock starts after the document is written and opened, so it measures just the
            // generator's two steps.
            QElapsedTimer clock;
            clock.start();
            QVERIFY(generator.collectHeadlines());
            QVERIFY(generator.layout());
            times << clock.elapsed();
            // The lower bound counts the 99 letters of a line and leaves out its closing space.
            QVERIFY(generator.headlines().first()->text.size() >= lines * 99);
            // The entry is not split over pages: one headline stays one entry, however tall it is.
            QCOMPARE(generator.entries().size(), 1);
            // Taller than the page: it stands alone on the first contents page.
            QVERIFY(generator.entries().first()->textDocument->sizePt().height() > 841);
            QCOMPARE(generator.entries().first()->tocPageIndex, 0);
        }
        // Twice the characters take about twice the time, not four times
        // (generous for busy machines).
        QVERIFY2(times.at(1) <= 3 * times.at(0) + 500,
                 qPrintable(QString("%1 ms, %2 ms").arg(times.at(0)).arg(times.at(1))));
    }

    // Without tagged text the three steps refuse one after the other, and a refused write must
    // leave the page count as it was.
    void noHeadlines()
    {
        QScopedPointer<VyPDFDocumentView> view(open("none.pdf", {line(700, "Nothing tagged")}));
        QVERIFY(view);
        Generator generator(view.data(), view->pdfDocument(), Generator::Options());
        QVERIFY(!generator.collectHeadlines());
        QVERIFY(!generator.layout());
        QVERIFY(!generator.writeToDocument());
        QCOMPARE(view->pdfDocument()->pageCount(), 1);
    }

    // The room between the margins must be greater than zero. Two margins of 297.5 use up the
    // width of 595 exactly and are refused as well; 500 at top and bottom make 1,000, more than
    // the default height of about 842.
    void layoutRefusals_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("leftRight");
        QTest::addColumn<double>("topBottom");
        QTest::newRow("margins of half the width") << 595.0 << 297.5 << 10.0;
        QTest::newRow("margins over half the height") << 595.0 << 10.0 << 500.0;
        QTest::newRow("no width") << 0.0 << 10.0 << 10.0;
    }
    void layoutRefusals()
    {
        QFETCH(double, width);
        QFETCH(double, leftRight);
        QFETCH(double, topBottom);
        QScopedPointer<VyPDFDocumentView> view(open("refuse.pdf", {tagged(1, 0, 700, "One")}));
        QVERIFY(view);
        Generator::Options options;
        options.pageWidth = width;
        options.marginLeft = options.marginRight = leftRight;
        options.marginTop = options.marginBottom = topBottom;
        Generator generator(view.data(), view->pdfDocument(), options);
        // Collecting does not depend on the page size, so it succeeds here and the refusal comes
        // from the layout alone.
        QVERIFY(generator.collectHeadlines());
        QVERIFY(!generator.layout());
        // A refusal must give a reason, since the options dialog shows a message to the user. It
        // also leaves no entries behind, so the preview has nothing to draw and returns a null
        // image.
        QVERIFY(!generator.layoutFailure().isEmpty());
        QVERIFY(generator.entries().isEmpty());
        QVERIFY(generator.renderPreviewPage(0, 1).isNull());
    }

    void mainHeadlineOnlyWithTitle()
    {
        QScopedPointer<VyPDFDocumentView> view(open("main.pdf", {tagged(1, 0, 700, "One")}));
        QVERIFY(view);
        Generator generator(view.data(), view->pdfDocument(), Generator::Options());
        QVERIFY(generator.collectHeadlines());
        QVERIFY(generator.layout());
        QCOMPARE(generator.entries().size(), 1);
        QVERIFY(!generator.entries().first()->isMainHeadline);
        // options() gives access to the generator's own options. The change takes effect with the
        // next layout(), which needs no new collecting.
        generator.options().mainHeadlineTitle = QStringLiteral("Contents");
        QVERIFY(generator.layout());
        // A second layout replaces the entries of the first: the result is the main headline and
        // one line, not three entries.
        QCOMPARE(generator.entries().size(), 2);
        QVERIFY(generator.entries().first()->isMainHeadline);
        // Positions are in page coordinates with y growing upwards, so the greater y is the one
        // further up.
        QVERIFY(generator.entries().first()->textPosition.y() > generator.entries().last()->textPosition.y());
        const QImage preview = generator.renderPreviewPage(0, 0.5);
        QVERIFY(!preview.isNull());
        // There is one contents page, at index 0, so index 1 gives a null image. A scale of 0 does
        // the same, as the image would have no size.
        QVERIFY(generator.renderPreviewPage(1, 0.5).isNull());
        QVERIFY(generator.renderPreviewPage(0, 0).isNull());
    }

    // A line taller than the room on a page fits nowhere. Moving it to a next page would not help
    // and would leave the first page empty, so it stays at the top of page 0 and the line after it
    // starts page 1.
    void oversizedFirstLineStaysOnPageOne()
    {
        QScopedPointer<VyPDFDocumentView> view(
                open("oversized.pdf", {tagged(1, 0, 700, "Huge"), tagged(2, 1, 700, "Small")}));
        QVERIFY(view);
        Generator::Options options;
        // Without a main headline the huge line is the first on the page, which is the case under
        // test.
        options.mainHeadlineEnabled = false;
        options.headlineStyles[0].fontSize = 1000;
        options.headlineStyles[0].pageNrEnabled = false;
        Generator generator(view.data(), view->pdfDocument(), options);
        QVERIFY(generator.collectHeadlines());
        QVERIFY(generator.layout());
        QCOMPARE(generator.entries().size(), 2);
        QCOMPARE(generator.entries().at(0)->tocPageIndex, 0);
        QCOMPARE(generator.entries().at(1)->tocPageIndex, 1);
        // Two contents pages go in front: the targets move by two.
        QCOMPARE(generator.entries().at(0)->targetPageIndex, 2);
        // The second headline is on page 1 of the source and moves to 1 + 2 = 3; the document
        // grows from 2 to 4 pages.
        QCOMPARE(generator.entries().at(1)->targetPageIndex, 3);
        QVERIFY(generator.writeToDocument());
        QCOMPARE(view->pdfDocument()->pageCount(), 4);
    }

    // The number shown counts the contents page itself. The last headline is at index 9, moves to
    // 10 behind the one inserted page and is printed as "11", so the column has to be measured for
    // the shifted numbers.
    void pageNumberColumnFitsTheNumbersShown()
    {
        QScopedPointer<VyPDFDocumentView> view(open("ten.pdf", tenPages({0, 1, 2, 3, 4, 5, 6, 7, 8, 9})));
        QVERIFY(view);
        Generator::Options options;
        options.mainHeadlineEnabled = false;
        // Without spacing there is no spare room that could hide a column that is too narrow.
        options.headlineStyles[0].pageNrSpacing = 0;
        Generator generator(view.data(), view->pdfDocument(), options);
        QVERIFY(generator.collectHeadlines());
        QVERIFY(generator.layout());
        const VyPDFTOCEntry *last = generator.entries().last();
        QVERIFY(last->pageNrDocument);
        QCOMPARE(last->pageNrDocument->toPlainText(), QStringLiteral("11"));
        const QPointF start = Generator::textStartPoint(last->pageNrDocument);
        const QPointF end = Generator::textEndPoint(last->pageNrDocument);
        // Start and end are measured inside the number's own text document, so they have to lie
        // between 0 and its width. The 0.01 allows for rounding.
        QVERIFY2(start.x() >= -0.01 && end.x() <= last->pageNrDocument->sizePt().width() + 0.01,
                 qPrintable(QString("%1..%2 in %3")
                                    .arg(start.x())
                                    .arg(end.x())
                                    .arg(last->pageNrDocument->sizePt().width())));
        // A column that is too narrow could also wrap the digits onto a second line, and the width
        // check alone would not notice that.
        QCOMPARE(last->pageNrDocument->block(0)->lines().size(), 1);
    }

    // The room between the default margins is 595.28 - 2 * 56.69 = 481.89 points. Two gaps of 300
    // already exceed it, so the line's start would lie to the right of its end.
    void leaderLines_data()
    {
        QTest::addColumn<double>("gap");
        QTest::addColumn<bool>("drawn");
        QTest::newRow("default gap") << 3.0 << true;
        // The ends would cross: nothing is drawn.
        QTest::newRow("gap wider than the room") << 300.0 << false;
    }
    void leaderLines()
    {
        QFETCH(double, gap);
        QFETCH(bool, drawn);
        QScopedPointer<VyPDFDocumentView> view(open("lines.pdf", {tagged(1, 0, 700, "Short")}));
        QVERIFY(view);
        Generator::Options options;
        options.mainHeadlineEnabled = false;
        options.headlineStyles[0].lineEnabled = true;
        options.headlineStyles[0].lineGap = gap;
        Generator generator(view.data(), view->pdfDocument(), options);
        QVERIFY(generator.collectHeadlines());
        QVERIFY(generator.layout());
        const VyPDFTOCEntry *e = generator.entries().first();
        // A null QLineF, whose two ends coincide, is how an entry says that it has no leader line.
        QCOMPARE(!e->leaderLine.isNull(), drawn);
        if (!drawn)
            return;
        // Points inside a text document count y downwards from its top, while the page counts
        // upwards, hence the minus sign for y.
        const QPointF textEnd =
                e->textPosition
                + QPointF(Generator::textEndPoint(e->textDocument).x(), -Generator::textEndPoint(e->textDocument).y());
        const QPointF numberStart = e->pageNrPosition + QPointF(Generator::textStartPoint(e->pageNrDocument).x(), 0);
        QCOMPARE(e->leaderLine.y1(), textEnd.y());
        QCOMPARE(e->leaderLine.y2(), textEnd.y());
        // The gap is kept at both ends: the line starts that far behind the text and stops that
        // far before the first digit of the number.
        QVERIFY(qAbs(e->leaderLine.x1() - (textEnd.x() + gap)) < 0.01);
        QVERIFY(qAbs(e->leaderLine.x2() - (numberStart.x() - gap)) < 0.01);
    }

    void writeIntoTheDocument()
    {
        // Ten pages, an outline item and a link on page 2 that lead to the
        // headline's page 5.
        W pdf;
        const QList<QByteArray> pages = tenPages({5});
        for (const QByteArray &content : pages)
            pdf.addPage("/MediaBox [0 0 600 800] /Resources << /Font << /F1 " + W::type1Font() + " >> >>", content);
        // Both object numbers are reserved before either object is written, because the outline
        // and its item refer to each other.
        const int outline = pdf.reserve(), item = pdf.reserve();
        pdf.set(outline, "<< /Type /Outlines /First " + W::ref(item) + " /Last " + W::ref(item) + " /Count 1 >>");
        pdf.set(item, "<< /Title (Five) /Parent " + W::ref(outline) + " /Dest [" + pdf.pageRef(5) + " /Fit] >>");
        pdf.setCatalogEntries("/Outlines " + W::ref(outline));
        // pageRef() gives an indirect reference, whose first word is the object number that
        // addAnnotation() takes.
        pdf.addAnnotation(pdf.pageRef(2).split(' ').first().toInt(),
                          "/Subtype /Link /Rect [10 10 50 50] /Dest [" + pdf.pageRef(5) + " /XYZ 0 800 null]");
        QVERIFY(pdf.write(path("write.pdf")));
        QScopedPointer<VyPDFDocumentView> view(vyMakeInteractionView(path("write.pdf"), &m_root));
        QVERIFY(view);
        // Automatic page numbers on every page.
        VyTextDocument number;
        number.setPlainText(QStringLiteral("1"));
        VyTextCharFormat format = number.defaultCharFormat();
        format.setFaceHandle(VyFontLayerTest::handleByPostScriptName(QStringLiteral("LiberationSans")));
        format.setSize(10);
        number.setCharFormatAll(format);
        view->pdfDocument()->privateData()->textDocumentsItem()->autoPageNumberingTextDocument()->setTextData(
                number.toByteArray());
        // The numbers are applied before the log is attached, so the reports compared below start
        // with the generator's work.
        QVERIFY(view->applyDocumentWideTextToAllPages(false, false, {}, false, 0, 0, false, {}, -1).isEmpty());
        VyReportLog log;
        QObject owner;
        log.attach(view.data(), &owner);
        Generator::Options options;
        // The index lies between the pages the test looks at: the old link's page 2 stays in
        // place, while the headline's page 5 moves.
        options.insertAtPageIndex = 3;
        options.mainHeadlineTitle = QStringLiteral("Contents");
        options.headlineStyles[0].lineEnabled = true;
        options.headlineStyles[0].lineDashPattern = {3, 2};
        Generator generator(view.data(), view->pdfDocument(), options);
        QVERIFY(generator.collectHeadlines());
        QVERIFY(generator.layout());
        // With a title set the main headline comes first, so the last entry is the one for
        // "Headline 5".
        const VyPDFTOCEntry *line = generator.entries().last();
        // The target moves from 5 to 6 because the contents page goes in before it. The printed
        // number is one more, the "7" looked for below.
        QCOMPARE(line->targetPageIndex, 6);
        QVERIFY(generator.writeToDocument());
        QCOMPARE(view->pdfDocument()->pageCount(), 11);
        // The reports are compared in order and in full. The 8 equals the number of pages from the
        // insertion index 3 to the last index 10; in noLinksWithoutAddLink the insertion is at 0
        // and the count is 11.
        QCOMPARE(log.reports, (QList<QPair<int, int>> {{1, 1}, {2, 8}, {5, 0}}));

        const QString saved = path("written.pdf");
        QCOMPARE(view->pdfDocument()->saveAs(saved, 0, nullptr, true, false, 4), 0);
        QByteArray report;
        QVERIFY2(qpdfCheckClean(saved, &report), report.constData());
        // pdftotext counts pages from 1, so the contents page at index 3 is its page 4.
        const QString contents = pdftotext(saved, 4);
        QVERIFY2(contents.contains("Contents") && contents.contains("Headline 5") && contents.contains("7"),
                 qPrintable(contents));
        QVERIFY(pdftotext(saved, 7).contains("Headline 5"));
        // The numbers follow the inserted page: the last page shows 11, the
        // contents page its own 4.
        QVERIFY2(pdftotext(saved, 11).contains("11"), qPrintable(pdftotext(saved, 11)));
        // The 4 has to stand alone between white space, so a digit inside a longer number does not
        // count.
        QVERIFY2(pdftotext(saved, 4).contains(QRegularExpression(QStringLiteral("(^|\\s)4(\\s|$)"))),
                 qPrintable(contents));

        // QDF form writes the content streams uncompressed, so drawing operators can be searched
        // as plain text. "1 J" and "1 j" set round line caps and round joins.
        const QByteArray qdfText = qdf(saved);
        QVERIFY(!qdfText.isEmpty());
        QVERIFY(qdfText.contains("1 J") && qdfText.contains("1 j"));
        // The dash goes in as "[3 2] 0 d" or as the /D entry of the line's
        // graphics state.
        const QRegularExpression dash(
                QStringLiteral("(\\[\\s*3(\\.0+)?\\s+2(\\.0+)?\\s*\\]\\s*0(\\.0+)?\\s+d)|(/"
                               "D\\s*\\[\\s*\\[\\s*3(\\.0+)?\\s+2(\\.0+)?\\s*\\]\\s*0(\\.0+)?\\s*\\])"));
        QVERIFY(dash.match(QString::fromLatin1(qdfText)).hasMatch());
        // The link's explicit destination names the object of the seventh
        // page (QDF marks every page object with its number).
        const QRegularExpression pageObject(QStringLiteral("%% Page 7\\n(?:%%[^\\n]*\\n)*(\\d+) 0 obj"));
        // Comment lines may stand between the page marker and the object, and the pattern skips
        // them. The captured object number is what the destinations below must name.
        const QRegularExpressionMatch page = pageObject.match(QString::fromLatin1(qdfText));
        QVERIFY(page.hasMatch());
        const QRegularExpression dest(QStringLiteral("/Dest \\[\\s*%1 0 R\\s*/XYZ\\s+([-\\d.]+)\\s+([-\\d.]+)\\s+null")
                                              .arg(page.captured(1)));
        // The new link's, beside the old link's XYZ 0 800.
        QRegularExpressionMatch link;
        // Both links lead to the same page object with /XYZ, so they can be told apart just by
        // their coordinates. The new one matches the entry's target point to within 0.01, which
        // leaves room for the rounding of written numbers.
        QRegularExpressionMatchIterator links = dest.globalMatch(QString::fromLatin1(qdfText));
        while (links.hasNext()) {
            const QRegularExpressionMatch m = links.next();
            if (qAbs(m.captured(1).toDouble() - line->targetPoint.x()) < 0.01
                && qAbs(m.captured(2).toDouble() - line->targetPoint.y()) < 0.01)
                link = m;
        }
        QVERIFY2(link.hasMatch(), qdfText.left(4000).constData());
        // The outline item and the old link still lead to the same page
        // object, now the seventh page.
        QVERIFY(QString::fromLatin1(qdfText).contains(
                QRegularExpression(QStringLiteral("/Dest \\[\\s*%1 0 R\\s*/Fit\\s*\\]").arg(page.captured(1)))));
        // The three are the outline item, the old link and the new link. A second link for the
        // same line, or an old one that lost its page, would change the count.
        QCOMPARE(QString::fromLatin1(qdfText).count(
                         QRegularExpression(QStringLiteral("/Dest \\[\\s*%1 0 R").arg(page.captured(1)))),
                 3);

        // The top of the destination lies on the headline's top as pdftotext
        // measures it (its boxes count y from the top of the page).
        const QString boxes = QString::fromUtf8(
                runPeer(QStringLiteral("pdftotext"), {"-f", "7", "-l", "7", "-bbox", saved, "-"}).output);
        const QRegularExpressionMatch word =
                QRegularExpression(QStringLiteral("yMin=\"([-\\d.]+)\"[^>]*>Headline<")).match(boxes);
        QVERIFY2(word.hasMatch(), qPrintable(boxes));
        // The page is 800 points high, so 800 - yMin turns pdftotext's distance from the top into
        // a PDF y coordinate. One point of difference is allowed between the two ways of measuring
        // a glyph's top.
        QVERIFY2(qAbs((800 - word.captured(1).toDouble()) - link.captured(2).toDouble()) <= 1.0,
                 qPrintable(word.captured(1) + " / " + link.captured(2)));

        // mutool draws the contents page as the preview does (above the
        // bottom margin, where the page number stands).
        const QString png = path("contents.png");
        // At 72 dots per inch one pixel is one point, which matches the preview's scale of 1.0
        // further down.
        const VyPeerRun drawn = runPeer(QStringLiteral("mutool"), {"draw", "-q", "-r", "72", "-o", png, saved, "4"});
        // A negative exit code means that the tool could not be run. The test is then skipped
        // here, after the checks that do without mutool have passed.
        if (drawn.exitCode < 0)
            QSKIP("mutool is missing");
        // 841.89 - 56.69 = 785.2, so the top 785 rows are compared. The preview does not show the
        // automatic page number below them.
        const int contentRows = int(options.pageHeight - options.marginBottom);
        const QImage peer(png);
        const QRect peerInk = inkBounds(peer.copy(0, 0, peer.width(), contentRows));
        QVERIFY(generator.layout());
        // The preview is asked for by the index the page has in the finished document, here 3, not
        // by its place among the contents pages.
        const QImage preview = generator.renderPreviewPage(3, 1.0);
        // The preview truncates the page size, mutool rounds it up.
        QVERIFY(qAbs(preview.width() - peer.width()) <= 1 && qAbs(preview.height() - peer.height()) <= 1);
        const QRect ourInk = inkBounds(preview.copy(0, 0, preview.width(), contentRows));
        QVERIFY(!peerInk.isEmpty());
        // The two renderers smooth glyph edges differently, so each side of the ink may be off by
        // two pixels.
        QVERIFY2(qAbs(peerInk.left() - ourInk.left()) <= 2 && qAbs(peerInk.top() - ourInk.top()) <= 2
                         && qAbs(peerInk.right() - ourInk.right()) <= 2
                         && qAbs(peerInk.bottom() - ourInk.bottom()) <= 2,
                 qPrintable(QString("%1,%2 %3x%4 against %5,%6 %7x%8")
                                    .arg(peerInk.x())
                                    .arg(peerInk.y())
                                    .arg(peerInk.width())
                                    .arg(peerInk.height())
                                    .arg(ourInk.x())
                                    .arg(ourInk.y())
                                    .arg(ourInk.width())
                                    .arg(ourInk.height())));
    }

    // Open pop-ups are kept by page index. After pages are inserted, an old index names another
    // page, so a pop-up left under it would belong to the wrong one.
    void popupsOfMovedPagesAreDropped()
    {
        W pdf;
        const QList<QByteArray> pages = tenPages({5});
        for (const QByteArray &content : pages)
            pdf.addPage("/MediaBox [0 0 600 800] /Resources << /Font << /F1 " + W::type1Font() + " >> >>", content);
        // One page lies before the insertion index 3 and one behind it. %A0% and %A1% stand for
        // the two annotations of the same call, so the note and its pop-up refer to each other.
        for (int page : {1, 5})
            pdf.addAnnotations(pdf.pageRef(page).split(' ').first().toInt(),
                               {"/Subtype /Text /Rect [100 100 120 120] /Contents (Note) /Popup %A1%",
                                "/Subtype /Popup /Rect [120 100 270 220] /Parent %A0% /Open true"});
        QVERIFY(pdf.write(path("popups.pdf")));
        QScopedPointer<VyPDFDocumentView> view(vyMakeInteractionView(path("popups.pdf"), &m_root));
        QVERIFY(view);
        VyPDFCommentPopupManager *popups = vyCommentPopupManager(view.data());
        QVERIFY(popups);
        for (int page : {1, 5}) {
            VYPDF_ANNOTDICT popup = nullptr;
            {
                // The engine lock is held just for the direct engine call and released at the end
                // of the block, before the pop-up is shown.
                VyPDFEngineLocker locker;
                // Annotations are addressed by their place on the page: 0 is the note, 1 its
                // pop-up.
                popup = VyPDFPage_GetAnnotDict(view->pdfDocument()->handle(), page, 1);
            }
            QVERIFY(popup);
            popups->showPopup(view->currentSingleView(), popup, page);
            // Makes sure that both pop-ups are open beforehand; otherwise their absence afterwards
            // would prove nothing.
            QCOMPARE(popups->popupsOfPage(page).size(), 1);
        }
        Generator::Options options;
        options.insertAtPageIndex = 3;
        Generator generator(view.data(), view->pdfDocument(), options);
        QVERIFY(generator.collectHeadlines());
        QVERIFY(generator.layout());
        QVERIFY(generator.writeToDocument());
        // Page 1 stays where it was; the pop-up kept under the old index 5
        // is gone (the view shows the open note again under its new index
        // 6).
        QCOMPARE(popups->popupsOfPage(1).size(), 1);
        // Covers the contents page and the pages that moved. Index 6, the new place of old page 5,
        // may hold one pop-up or none, depending on whether the view has shown it again yet.
        for (int page = 3; page < 11; ++page)
            QVERIFY2(page == 6 ? popups->popupsOfPage(page).size() <= 1 : popups->popupsOfPage(page).isEmpty(),
                     qPrintable(QString::number(page)));
        // The focus must not stay on a pop-up that has been dropped.
        QVERIFY(!popups->focusedPopup());
    }

    void noLinksWithoutAddLink()
    {
        QScopedPointer<VyPDFDocumentView> view(open("nolink.pdf", tenPages({2, 8})));
        QVERIFY(view);
        VyReportLog log;
        QObject owner;
        log.attach(view.data(), &owner);
        Generator::Options options;
        // Both headlines are of level 1, so switching off this one style removes the links of the
        // whole table.
        options.headlineStyles[0].addLink = false;
        Generator generator(view.data(), view->pdfDocument(), options);
        QVERIFY(generator.collectHeadlines());
        QVERIFY(generator.layout());
        QVERIFY(generator.writeToDocument());
        // The pair {1, 1} seen in writeIntoTheDocument is absent here, where no link is added.
        QCOMPARE(log.reports, (QList<QPair<int, int>> {{2, 11}, {5, 0}}));
        const QString saved = path("nolink-saved.pdf");
        QCOMPARE(view->pdfDocument()->saveAs(saved, 0, nullptr, true, false, 4), 0);
        const QByteArray qdfText = qdf(saved);
        QVERIFY(!qdfText.isEmpty());
        // The source pages have no annotations, so a link found in the saved file could only come
        // from the generator.
        QVERIFY(!qdfText.contains("/Subtype /Link"));
        // The contents are plain page content, not the program's text boxes.
        QVERIFY(!qdfText.contains("XXVYPDF_TextFrag"));
    }
};

QTEST_MAIN(TstVyPDFTableOfContents)
#include "tst_vypdftableofcontents.moc"
