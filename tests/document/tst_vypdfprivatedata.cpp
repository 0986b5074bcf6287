// The editor's own data in PDF files: items read on demand and written
// when saving (only what changed), the page's text boxes and signs, the
// document-wide texts with their placements, and the hit tests on them.
#include "PrivateDataTestUtil.h"
#include "VyPDFDocument.h"
#include "VyPDFDocumentPrivateData.h"
#include "VyPDFLibrary.h"
#include "VyPDFPage.h"
#include "VyPDFPagePrivateData.h"
#include "VyPDFAnnotationHelper.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <climits>

namespace {

using DocData = VyPDFDocumentPrivateData;
using PageData = VyPDFPagePrivateData;

// A file with one or more pages whose first page and catalog carry these
// entries; opened as a document.
struct TestFile
{
    // Declared before the document, so it is destroyed after it: members go in reverse order, and
    // the files are still in place while the document closes.
    QTemporaryDir dir;
    QString path;
    std::unique_ptr<VyPDFDocument> document;

    // Builds the file on disk and opens it from there, so the tests go through the real reading
    // code. The entry strings are raw PDF syntax that goes unchecked into the first page's
    // dictionary and the catalog. An empty string stands for a page or catalog without private
    // data.
    TestFile(const QByteArray &pageEntries, const QByteArray &catalogEntries = QByteArray(), int pages = 1,
             const QString &name = QStringLiteral("in.pdf"))
    {
        VyTestPdfWriter pdf;
        pdf.addPage("/MediaBox [0 0 612 792] /Resources << >> " + pageEntries);
        // Later pages get a width of their own, 501 for the second and 502 for the third, so a
        // test can tell by width which page sits in a slot after a move.
        for (int i = 1; i < pages; ++i)
            pdf.addPage("/MediaBox [0 0 " + QByteArray::number(500 + i) + " 700] /Resources << >>");
        pdf.setCatalogEntries(catalogEntries);
        path = dir.filePath(name);
        pdf.write(path);
        document = std::make_unique<VyPDFDocument>(path, QString(), nullptr);
    }
    // Returns a strong reference, which keeps the page alive while the caller holds it. pageData()
    // below lets that reference go at once, so its plain pointer relies on the document still
    // holding the page.
    QSharedPointer<VyPDFPage> page(int index) { return document->page(index, true).toStrongRef(); }
    PageData *pageData(int index) { return page(index)->privateData(); }
    DocData::TextDocumentsItem *shared() { return document->privateData()->textDocumentsItem(); }
    // Saves under a new name with the save command's calls; the bytes.
    QByteArray saveAs(const QString &name)
    {
        // The three calls belong together in this order, and finishSave() runs even when saveAs()
        // reports an error through a nonzero result. A failed save yields an empty array.
        document->prepareSave();
        const int result = document->saveAs(dir.filePath(name), 0, nullptr, false, false, 4);
        document->finishSave();
        if (result != 0)
            return QByteArray();
        QFile file(dir.filePath(name));
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }
};

// The values of "/LastModified (...)" in saved bytes, in file order.
QStringList lastModified(const QByteArray &bytes)
{
    QStringList dates;
    // The capture stops at the first closing parenthesis, which is enough for the plain date
    // strings used here. Whitespace before the parenthesis is optional, so the pattern does not
    // depend on how the writer spaces its entries.
    QRegularExpression date(QStringLiteral("/LastModified\\s*\\(([^)]*)\\)"));
    // Latin-1 maps each byte to one character and the size is given explicitly, so binary streams
    // and zero bytes in the saved file neither end the search early nor disturb it.
    for (auto it = date.globalMatch(QString::fromLatin1(bytes.constData(), bytes.size())); it.hasNext();)
        dates << it.next().captured(1);
    return dates;
}

} // namespace

// Qt Test finds the tests as private slots and runs them in the order they are declared. A slot
// ending in _data supplies the rows for the slot of the same name, and the column names and types
// there must match the QFETCH lines. Test documents are built inside the test functions, so no
// test depends on what another one left behind.
class TstVyPDFPrivateData : public QObject
{
    Q_OBJECT

private slots:
    // The library has to be up before any test opens a document. The text layout installed here is
    // what the expected text sizes further down depend on, such as 101 x 49 for the watermark
    // DRAFT, so changing it means changing those numbers.
    void initTestCase()
    {
        QVERIFY(VyPDFLibrary::instance()->initialize());
        VyPDFTextLayoutInterface::install(std::make_unique<StandInTextLayout>());
    }
    // Undoes the setup in reverse order: the layout is taken out before the library shuts down.
    void cleanupTestCase()
    {
        VyPDFTextLayoutInterface::install(nullptr);
        VyPDFLibrary::instance()->shutdown();
    }

    // What a page's data dictionary yields for its signs.
    void pageItems_data()
    {
        QTest::addColumn<QByteArray>("entries");
        QTest::addColumn<QVector<int>>("ids");
        // The id a newly created sign must get: one more than the largest id that was kept, or 0
        // when there is none. It is not the lowest free id, so ids 3 and 7 give 8 and not 0 or 4.
        QTest::addColumn<int>("nextId");
        const QByteArray signs37 = ItemBytes().i(2).sign(3).sign(7).bytes();
        QTest::newRow("ids 3 and 7") << pieceInfo({{"signs", signs37}}) << QVector<int> {3, 7} << 8;
        // The count at the start is only an upper limit. Two records are announced and one is
        // there, so reading ends with the data and keeps sign 5.
        QTest::newRow("count 2, one record")
                << pieceInfo({{"signs", ItemBytes().i(2).sign(5).bytes()}}) << QVector<int> {5} << 6;
        // Removing the last three bytes leaves the second record incomplete. It is dropped whole,
        // sign 1 before it stays, and the next id is 2.
        QTest::newRow("record cut short")
                << pieceInfo({{"signs", ItemBytes().i(2).sign(1).sign(2).bytes().chopped(3)}}) << QVector<int> {1} << 2;
        // Had INT_MAX been kept, the next id, largest plus one, would overflow an int. With -4 and
        // INT_MAX dropped, sign 2 is the largest and the next id is 3. A dropped record is still
        // read to its end, or sign 2 after it would be lost.
        QTest::newRow("negative and largest ids dropped")
                << pieceInfo({{"signs", ItemBytes().i(3).sign(-4).sign(INT_MAX).sign(2).bytes()}}) << QVector<int> {2}
                << 3;
        // A complete record follows the count, yet nothing is read, because a negative count means
        // no records.
        QTest::newRow("negative count") << pieceInfo({{"signs", ItemBytes().i(-1).sign(1).bytes()}}) << QVector<int> {}
                                        << 0;
        // These are the same sign bytes as in the first row. Only the empty LastModified differs,
        // and it makes the whole private data count as missing.
        QTest::newRow("empty date: absent") << pieceInfo({{"signs", signs37}}, "()") << QVector<int> {} << 0;
        // Here the date is present but the signs entry has the wrong object type, a name. It has
        // to read as an empty list and must not fail.
        QTest::newRow("entry as name") << QByteArray("/PieceInfo << /VYPDF << /LastModified (D:1) /Private << >> "
                                                     "/signs /Seven >> >>")
                                       << QVector<int> {} << 0;
        QTest::newRow("no data") << QByteArray() << QVector<int> {} << 0;
    }
    void pageItems()
    {
        QFETCH(QByteArray, entries);
        QFETCH(QVector<int>, ids);
        QFETCH(int, nextId);
        TestFile f(entries);
        PageData::SignsItem *signs = f.pageData(0)->signsItem();
        QVERIFY(signs);
        QCOMPARE(f.pageData(0)->signsItem(), signs); // read once, kept
        QVector<int> got;
        for (const PageData::Sign *sign : signs->signs())
            got << sign->id();
        QCOMPARE(got, ids);
        // Checked last because createSign() adds to the list that was compared just before.
        QCOMPARE(signs->createSign()->id(), nextId);
    }

    void signRecords()
    {
        const QByteArray bytes = ItemBytes().i(3).sign(1, "template").sign(2, QByteArray()).bytes();
        // A record built by hand, since its length field is the point: id 4, position, size, a
        // double, and then -5 as the length of the template data. The leading count only makes it
        // a complete item of its own, and mid(4) cuts those four bytes off again before the record
        // is appended. The count of 3 in the bytes above already includes it.
        QByteArray negative = ItemBytes().i(1).i(4).point(0, 0).size(1, 1).d(0).i(-5).bytes();
        TestFile f(pieceInfo({{"signs", bytes + negative.mid(4)}}));
        PageData::SignsItem *signs = f.pageData(0)->signsItem();
        QCOMPARE(signs->signs().size(), 3);
        QCOMPARE(signs->signById(1)->templateData(), QByteArray("template"));
        // No template data is a valid state: the sign itself is kept with its id and box, as it is
        // for the length of -5 below.
        QVERIFY(signs->signById(2)->templateData().isEmpty());
        QVERIFY(signs->signById(4)->templateData().isEmpty()); // length -5
        QCOMPARE(signs->signById(1)->position(), QPointF(10, 20));
        QCOMPARE(signs->signById(1)->size(), QSizeF(30, 40));
        // A sign of another page is not removed.
        PageData::Sign stranger(1);
        // The page has a sign with id 1 as well, so this shows that removal goes by the object and
        // not by its id. Null is accepted and removes nothing.
        QVERIFY(!signs->removeSign(&stranger));
        QVERIFY(!signs->removeSign(nullptr));
        QVERIFY(signs->removeSign(signs->signById(2)));
        QCOMPARE(signs->signs().size(), 2);
    }

    // Page text boxes placed by size mode: moved down the rotated box by
    // the alignment offset where the text is what counts.
    void textBoxPlacement_data()
    {
        QTest::addColumn<int>("alignment");
        QTest::addColumn<double>("rotation");
        QTest::addColumn<int>("sizeMode");
        QTest::addColumn<QPointF>("position");
        QTest::addColumn<QSizeF>("size");
        QTest::newRow("box") << 2 << 0.0 << 0 << QPointF(100, 500) << QSizeF(200, 50);
        // Size mode 1 takes the text's size, 180 x 20, in place of the 200 x 50 box. Alignment 2
        // puts the text at the bottom, so the corner moves down by the whole spare height, 50 - 20
        // = 30, and y goes from 500 to 470. Centred text moves by half of it, 15, to 485.
        QTest::newRow("content, bottom") << 2 << 0.0 << 1 << QPointF(100, 470) << QSizeF(180, 20);
        QTest::newRow("content, centre") << 1 << 0.0 << 1 << QPointF(100, 485) << QSizeF(180, 20);
        // The offset of 30 is turned with the box. Down in a box turned by 90 degrees is to the
        // right on the page, so x grows from 100 to 130 and y stays at 500.
        QTest::newRow("content, bottom, turned 90") << 2 << 90.0 << 1 << QPointF(130, 500) << QSizeF(180, 20);
        // Size mode 2 takes the larger of box and text. The box is higher than the text here, so
        // it counts as it is and no alignment offset applies, although the text sits at the
        // bottom.
        QTest::newRow("larger, box higher") << 2 << 0.0 << 2 << QPointF(100, 500) << QSizeF(200, 50);
        // Size mode 3 takes the size passed by the caller, 7 x 8, and leaves the corner where the
        // box has it.
        QTest::newRow("given") << 2 << 0.0 << 3 << QPointF(100, 500) << QSizeF(7, 8);
    }
    void textBoxPlacement()
    {
        QFETCH(int, alignment);
        QFETCH(double, rotation);
        QFETCH(int, sizeMode);
        QFETCH(QPointF, position);
        QFETCH(QSizeF, size);
        PageData::TextDocument box(0);
        box.setPosition(QPointF(100, 500));
        box.setSize(QSizeF(200, 50));
        box.setDocumentSize(QSizeF(180, 20));
        box.setRotation(rotation);
        box.setVerticalAlignment(alignment);
        // The arguments are the page index, the page's width and height, its rotation in quarter
        // turns, the size mode and the size that only mode 3 uses.
        const auto placement = box.placement(0, 612, 792, 0, sizeMode, QSizeF(7, 8));
        QCOMPARE(placement.position.x(), position.x());
        QVERIFY(qAbs(placement.position.y() - position.y()) < 1e-9);
        QCOMPARE(placement.size, size);
    }

    // A text box's render mode follows the records, then the ids of the
    // boxes that follow their text: bytes without them (as older files hold)
    // read as visible fixed boxes and are written back unchanged; a mode for
    // an unknown id or cut short changes nothing before it.
    void textBoxRenderMode_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QVector<int>>("modes");
        // Whether writing the item gives back exactly the bytes that were read. It is false where
        // the input holds something that is not kept, such as an unknown id, a wrong count or a
        // redundant pair.
        QTest::addColumn<bool>("writtenBack");
        QTest::addColumn<QVector<bool>>("following");
        const QByteArray two = ItemBytes().i(2).textBox(4).textBox(7).bytes();
        // Neither list is written when no box needs it, which keeps these bytes identical to what
        // older files hold.
        QTest::newRow("older bytes") << two << QVector<int> {0, 0} << true << QVector<bool> {false, false};
        // The first list after the records is a count followed by pairs of id and mode: one pair,
        // box 7 with mode 3. Nothing comes after it, so no box follows its text.
        QTest::newRow("second invisible") << two + ItemBytes().i(1).i(7).i(3).bytes() << QVector<int> {0, 3} << true
                                          << QVector<bool> {false, false};
        // The pair for id 9 is read and skipped, so the pair for box 4 behind it still applies.
        // Writing leaves the pair for 9 out, so the bytes differ.
        QTest::newRow("unknown id") << two + ItemBytes().i(2).i(9).i(3).i(4).i(3).bytes() << QVector<int> {3, 0}
                                    << false << QVector<bool> {false, false};
        // The second pair has an id but no mode. Box 4 keeps its mode from the complete pair, and
        // box 7 stays visible.
        QTest::newRow("mode list cut short") << two + ItemBytes().i(2).i(4).i(3).i(7).bytes() << QVector<int> {3, 0}
                                             << false << QVector<bool> {false, false};
        QTest::newRow("mode other than 3 is fill") << two + ItemBytes().i(1).i(4).i(1).bytes() << QVector<int> {0, 0}
                                                   << false << QVector<bool> {false, false};
        // Of two boxes with one id the first takes the mode; a pair given
        // twice and a list claiming more pairs than it holds change nothing
        // else.
        const QByteArray sameId = ItemBytes().i(2).textBox(4).textBox(4).bytes();
        QTest::newRow("two boxes of one id") << sameId + ItemBytes().i(1).i(4).i(3).bytes() << QVector<int> {3, 0}
                                             << true << QVector<bool> {false, false};
        // The count must not be trusted for the loop or for reserving memory: a million pairs are
        // claimed and three are there. Reading ends with the data, box 7 has mode 3, and box 4 is
        // set to 0, which it had anyway.
        QTest::newRow("pairs repeated, count too large")
                << two + ItemBytes().i(1000000).i(7).i(3).i(7).i(3).i(4).i(0).bytes() << QVector<int> {0, 3} << false
                << QVector<bool> {false, false};
        QTest::newRow("negative count") << two + ItemBytes().i(-1).i(7).i(3).bytes() << QVector<int> {0, 0} << false
                                        << QVector<bool> {false, false};
        // The list of following boxes comes after the list of modes, so an empty mode list, a
        // single 0, has to be written in front of it. Without that 0 the ids would be read as mode
        // pairs.
        QTest::newRow("second follows its text") << two + ItemBytes().i(0).i(1).i(7).bytes() << QVector<int> {0, 0}
                                                 << true << QVector<bool> {false, true};
        QTest::newRow("first invisible, both follow") << two + ItemBytes().i(1).i(4).i(3).i(2).i(4).i(7).bytes()
                                                      << QVector<int> {3, 0} << true << QVector<bool> {true, true};
        // Two ids are announced and one is there. Box 7 is still marked, and writing puts down the
        // real count of 1, so the bytes differ.
        QTest::newRow("following list cut short") << two + ItemBytes().i(0).i(2).i(7).bytes() << QVector<int> {0, 0}
                                                  << false << QVector<bool> {false, true};
    }
    void textBoxRenderMode()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QVector<int>, modes);
        QFETCH(bool, writtenBack);
        QFETCH(QVector<bool>, following);
        const auto followingOf = [](const PageData::TextDocumentsItem &p_item) {
            QVector<bool> follows;
            for (const PageData::TextDocument *box : p_item.textDocuments())
                follows << box->followsText();
            return follows;
        };
        PageData::TextDocumentsItem item;
        item.read(bytes);
        QVector<int> got;
        for (const PageData::TextDocument *box : item.textDocuments())
            got << box->textRenderMode();
        QCOMPARE(got, modes);
        QCOMPARE(followingOf(item), following);
        QCOMPARE(item.write() == bytes, writtenBack);

        // What is written reads back the same.
        PageData::TextDocumentsItem back;
        // Reading back the written bytes also covers the rows whose input was not kept exactly:
        // what was dropped the first time must leave a result that no longer changes.
        back.read(item.write());
        got.clear();
        for (const PageData::TextDocument *box : back.textDocuments())
            got << box->textRenderMode();
        QCOMPARE(got, modes);
        QCOMPARE(followingOf(back), following);
        QCOMPARE(back.textDocuments().size(), 2);
        QCOMPARE(back.textDocuments().at(1)->position(), QPointF(100, 500));
    }

    // Document-wide texts read from a stream: only what is there, unknown
    // kinds consumed, a watermark's image path never offered for opening.
    void documentTexts()
    {
        // The stream has no count in front; it is a row of records, each starting with the number
        // of its kind. Only the kind number of the unknown record is consumed, so the watermark's
        // -4 has to come directly behind it. The fields must stay in this order, since nothing in
        // the stream marks them.
        QByteArray watermarkOnly = ItemBytes()
                                           .i(-7) // unknown kind: one of the four records
                                           .i(-4)
                                           .d(30)
                                           .i(1)
                                           .block("wm")
                                           .i(0)
                                           .point(5, 6)
                                           .size(100, 40)
                                           .size(90, 30)
                                           .d(45)
                                           .i(8)
                                           .i(0)
                                           .block("/etc/shadow")
                                           .d(1.5)
                                           .i(10)
                                           .i(20)
                                           .bytes();
        TestFile f(QByteArray(), pieceInfo({{"text_docs", watermarkOnly}}));
        DocData::TextDocumentsItem *item = f.shared();
        QVERIFY(item);
        // The list has a fixed slot for each of the four kinds, with null for those the file does
        // not hold. Callers have to check for null, and reading must not create the missing ones.
        QCOMPARE(item->textDocuments(),
                 (QList<DocData::TextDocument *> {nullptr, nullptr, nullptr, item->watermarkTextDocument()}));
        DocData::WatermarkTextDocument *wm = item->watermarkTextDocument();
        QVERIFY(wm);
        QCOMPARE(wm->imagePath(), QStringLiteral("/etc/shadow"));
        // A path that came out of a file can be looked at but is not offered for opening, or a
        // document could make the editor open any local file. A path set through setImagePath() is
        // offered, as checked below.
        QVERIFY(wm->openableImagePath().isEmpty());
        // The stream holds 1.5; opacity is limited to the range 0 to 1 on reading, and
        // setOpacity() below does the same at the lower end.
        QCOMPARE(wm->opacity(), 1.0);
        QCOMPARE(wm->imageSize(), QSize(10, 20));
        QCOMPARE(wm->arrangement(), 0);
        // The existing watermark stays whatever is asked for.
        QCOMPARE(item->createTextWatermark(QStringLiteral("other")), wm);
        QCOMPARE(item->createImageWatermark(QStringLiteral("/tmp/x.png"), 5, 5), wm);
        wm->setOpacity(-0.2);
        QCOMPARE(wm->opacity(), 0.0);
        wm->setImagePath(QStringLiteral("/home/me/logo.png"));
        QCOMPARE(wm->openableImagePath(), QStringLiteral("/home/me/logo.png"));

        // Asked for, a header comes with 1 cm margins.
        DocData::HeaderFooterTextDocument *header = item->headerTextDocument();
        // headerTextDocument() creates the header when there is none, while textDocument() only
        // looks one up and gives null for an unknown kind. Code that merely wants to know whether
        // a header exists must use the latter.
        QCOMPARE(header->leftMargin(), DocData::OneCentimeter);
        QCOMPARE(item->textDocument(DocData::Header), header);
        QVERIFY(!item->textDocument(-5));
        QVERIFY(item->removeTextDocument(header));
        QVERIFY(!item->removeTextDocument(header));
        QVERIFY(item->removeWatermarkTextDocument());
        // Removing does not create first: no page numbering was ever asked for, so there is
        // nothing to remove and the result is false.
        QVERIFY(!item->removeAutoPageNumberingTextDocument());
    }

    void newWatermarks()
    {
        DocData::TextDocumentsItem item;
        DocData::WatermarkTextDocument *text = item.createTextWatermark(QStringLiteral("DRAFT"));
        QCOMPARE(text->textData(), QByteArray("DRAFT"));
        // The box is the measured text, 98 x 46, plus 3 in each direction. Its width grows by 20
        // for each letter here: 101 for the five of DRAFT, 41 for the two of AB further down.
        QCOMPARE(text->boxSize(), QSizeF(101, 49));
        QCOMPARE(text->contentSize(), QSizeF(98, 46));
        QCOMPARE(text->rotation(), 45.0);
        QCOMPARE(text->opacity(), 0.25);
        QCOMPARE(text->imageSize(), QSize(0, 0));
        QCOMPARE(text->verticalAlignment(), 1);
        // Needed before the next call, because creating a watermark returns the existing one
        // unchanged.
        QVERIFY(item.removeWatermarkTextDocument());
        DocData::WatermarkTextDocument *image = item.createImageWatermark(QStringLiteral("/a/logo.png"), 300, 20);
        // The width follows the image, 300, but the height is 49 although the image is only 20
        // high.
        QCOMPARE(image->boxSize(), QSizeF(300, 49));
        QCOMPARE(image->openableImagePath(), QStringLiteral("/a/logo.png"));
        QCOMPARE(image->imageSize(), QSize(300, 20));
    }

    // Placements of the document-wide texts on pages of both orientations.
    void documentPlacements()
    {
        DocData::TextDocumentsItem item;
        DocData::HeaderFooterTextDocument *header = item.headerTextDocument();
        const double cm = DocData::OneCentimeter;
        // A quarter-turned 612 x 792 page: the header runs across 792.
        auto turned = header->placement(0, 612, 792, 1, 0, QSizeF());
        // On a page turned by a quarter the header takes its length from the page's height, less a
        // margin at each end. It runs up along the unturned page's left edge, which is the top as
        // the reader sees it, so both coordinates of its corner are 1 cm.
        QCOMPARE(turned.size.width(), 792 - 2 * cm);
        QCOMPARE(turned.rotation, 90.0);
        QCOMPARE(turned.position, QPointF(612 - (612 - cm), cm));
        auto upright = header->placement(0, 612, 792, 0, 0, QSizeF());
        QCOMPARE(upright.size.width(), 612 - 2 * cm);
        // Positions are the upper left corner in PDF coordinates, with y growing upwards, so the
        // top margin is taken off the page height.
        QCOMPARE(upright.position, QPointF(cm, 792 - cm));
        QCOMPARE(upright.size.height(), 14.0);
        // The given height of 30 enters the position: the footer's lower edge stays on the margin,
        // so its upper corner lies at margin plus height.
        auto footer = item.footerTextDocument()->placement(0, 612, 792, 0, 3, QSizeF(1, 30));
        QCOMPARE(footer.position, QPointF(cm, 30 + cm));

        DocData::AutoPageNumberingTextDocument *numbers = item.autoPageNumberingTextDocument();
        // The page index counts from 0, so index 8 shows as 9.
        QCOMPARE(numbers->placement(8, 612, 792, 0, 0, QSizeF()).text, QStringLiteral("9"));
        numbers->setNumberFormat(1);
        const auto roman = numbers->placement(8, 612, 792, 0, 0, QSizeF());
        // The number differs from page to page, so the placement carries the text itself.
        QVERIFY(roman.hasOwnText);
        QCOMPARE(roman.text, QStringLiteral("IX"));
        QCOMPARE(roman.size, QSizeF(13, 15));
        // Right bottom: 1 cm from the right and bottom edges.
        QCOMPARE(roman.position, QPointF(612 - cm - 13, 15 + cm));
        // Margins larger than the page are limited to its width and height. The corner lands at x
        // 612, and at y 792 plus the text height of 15.
        numbers->setMargins(1000, 1000);
        numbers->setPosition(DocData::LeftBottom);
        QCOMPARE(numbers->placement(0, 612, 792, 0, 0, QSizeF()).position, QPointF(612, 792 + 15));

        DocData::WatermarkTextDocument *wm = item.createTextWatermark(QStringLiteral("AB"));
        // A new text watermark is turned by 45 degrees; without rotation the expected corner is
        // simply the page centre moved by half the box, 20.5 to the left and 24.5 up.
        wm->setRotation(0);
        const auto centred = wm->placement(0, 612, 792, 0, 0, QSizeF());
        QCOMPARE(centred.size, QSizeF(41, 49));
        QCOMPARE(centred.position, QPointF(306 - 20.5, 396 + 24.5));
    }

    // Saving writes only what changed: an untouched or merely read
    // document gets no PieceInfo and keeps its entries; a second save keeps
    // the first LastModified; other applications' data stays.
    void saving()
    {
        TestFile untouched {QByteArray()};
        // Both calls only read. Asking for an item creates an empty one in memory, and that alone
        // must not count as a change.
        untouched.pageData(0)->signsItem();
        untouched.shared();
        QVERIFY(!untouched.saveAs(QStringLiteral("a.pdf")).contains("PieceInfo"));

        const QByteArray signs = ItemBytes().i(1).sign(3).bytes();
        TestFile read(pieceInfo({{"signs", signs}}, "(D:2020)", "/Other << /Private << /x 1 >> >>"));
        QCOMPARE(read.pageData(0)->signsItem()->signs().size(), 1);
        const QByteArray kept = read.saveAs(QStringLiteral("b.pdf"));
        QCOMPARE(lastModified(kept), QStringList {QStringLiteral("D:2020")});
        QVERIFY(kept.contains("/Other"));

        // One change on the page and one in the document, so both levels are written by the next
        // save. The page already had a date, the catalog gets a new one, which makes two.
        read.pageData(0)->signsItem()->createSign();
        read.shared()->headerTextDocument();
        const QByteArray first = read.saveAs(QStringLiteral("c.pdf"));
        QStringList dates = lastModified(first);
        QCOMPARE(dates.size(), 2);
        QVERIFY(dates.contains(QStringLiteral("D:2020"))); // the page keeps its date
        read.shared()->footerTextDocument();
        const QByteArray second = read.saveAs(QStringLiteral("d.pdf"));
        // The footer changed the document's data again, yet the whole list of dates is equal: an
        // existing LastModified is not renewed.
        QCOMPARE(lastModified(second), dates);
        QVERIFY(second.contains("/Other"));

        // Read back: two signs with ids 3 and 4, a header and a footer.
        VyPDFDocument back(read.dir.filePath(QStringLiteral("d.pdf")), QString(), nullptr);
        auto page = back.page(0, true).toStrongRef();
        QCOMPARE(page->privateData()->signsItem()->signs().size(), 2);
        QVERIFY(page->privateData()->signsItem()->signById(4));
        DocData::TextDocumentsItem *texts = back.privateData()->textDocumentsItem();
        // Looked up with textDocument(), since the header and footer accessors would create what
        // is missing and the check could not fail.
        QVERIFY(texts->textDocument(DocData::Header) && texts->textDocument(DocData::Footer));
    }

    // Data of other applications in PieceInfo stays as it is beside ours.
    void otherApplicationKept()
    {
        const QString file = QStringLiteral(VY_CORPUS_DIR "/pdfjs/transparent.pdf");
        if (!QFile::exists(file))
            QSKIP("no corpus");
        QTemporaryDir dir;
        VyPDFDocument document(file, QString(), nullptr);
        QVERIFY(document.isLoaded());
        auto page = document.page(0, true).toStrongRef();
        page->privateData()->signsItem()->createSign()->setTemplateData("ours");
        document.prepareSave();
        QCOMPARE(document.saveAs(dir.filePath(QStringLiteral("t.pdf")), 0, nullptr, true, false, 4), 0);

        VyPDFDocument back(dir.filePath(QStringLiteral("t.pdf")), QString(), nullptr);
        auto backPage = back.page(0, true).toStrongRef();
        QCOMPARE(backPage->privateData()->signsItem()->signs().size(), 1);
        // Held to the end of the function, because the calls below go straight to the engine and
        // not through the document classes.
        VyPDFEngineLocker locker;
        VYPDF_PRIVATEDATA other = VyPDFPrivateData_GetPageData(backPage->handle(), "Illustrator");
        QVERIFY(other);
        unsigned long length = 0;
        // The first call has no buffer and only reports the length, and the second fills a buffer
        // of that size. The length does not count a terminating zero, or the comparison below
        // would fail.
        QVERIFY(VyPDFPrivateData_GetString(other, "LastModified", nullptr, 0, &length));
        QByteArray date(int(length), '\0');
        VyPDFPrivateData_GetString(other, "LastModified", date.data(), length, &length);
        QCOMPARE(date, QByteArray("D:20160503122044+01'00'"));
        QCOMPARE(VyPDFPrivateData_GetType(other, "Private"), 9); // still a reference
    }

    // A page that leaves its slot writes what it changed first.
    void moveKeepsData()
    {
        TestFile f(QByteArray(), QByteArray(), 3);
        PageData::Sign *sign = f.pageData(0)->signsItem()->createSign();
        sign->setTemplateData("moved");
        // The target is counted before the page is taken out: 3 means behind the last of three
        // pages, so the page ends up at index 2. Its width of 612 shows that it is the right one.
        QVERIFY(f.document->movePage(0, 3));
        auto moved = f.page(2);
        QCOMPARE(moved->widthPt(), 612.0);
        QCOMPARE(moved->privateData()->signsItem()->signs().size(), 1);
        QCOMPARE(moved->privateData()->signsItem()->signs().first()->templateData(), QByteArray("moved"));
    }

    // Which text box or sign lies under a point.
    void hitTests()
    {
        const QByteArray boxes = ItemBytes().i(1).textBox(0).bytes();
        const QByteArray signs = ItemBytes().i(1).sign(5).bytes();
        TestFile f(pieceInfo({{"text_docs", boxes}, {"signs", signs}}));
        VyPDFDocument *doc = f.document.get();
        PageData::TextDocument *box = f.pageData(0)->textDocumentsItem()->textDocumentById(0);
        QVERIFY(box);
        // The box spans x 100..300 and y 450..500 (it hangs below its corner).
        QCOMPARE(VyPDFAnnotationHelper::textBoxAt(doc, 0, QPointF(150, 480)), box);
        QVERIFY(!VyPDFAnnotationHelper::textBoxAt(doc, 0, QPointF(150, 520)));
        QVERIFY(!VyPDFAnnotationHelper::textBoxAt(doc, -1, QPointF(150, 480)));
        QCOMPARE(VyPDFAnnotationHelper::textBoxById(doc, 0, 0), box);
        QVERIFY(VyPDFAnnotationHelper::textBoxContains(doc, box, 0, QPointF(299, 451)));

        // A watermark in front wins over the box, one behind loses.
        DocData::WatermarkTextDocument *wm = f.shared()->createTextWatermark(QStringLiteral("WATERMARK"));
        wm->setRotation(0);
        wm->setOffset(QPointF(150 - 306, 480 - 396));
        QCOMPARE(VyPDFAnnotationHelper::textBoxAt(doc, 0, QPointF(150, 480)), wm);
        // Arrangement 0 puts the watermark behind the page's own boxes; a new one is in front.
        wm->setArrangement(0);
        QCOMPARE(VyPDFAnnotationHelper::textBoxAt(doc, 0, QPointF(150, 480)), box);
        QCOMPARE(VyPDFAnnotationHelper::textBoxAt(doc, 0, QPointF(70, 480)), wm);
        // The same parameter takes a page box's id or the kind of a document-wide text.
        QCOMPARE(VyPDFAnnotationHelper::textBoxById(doc, DocData::Watermark, 0), wm);

        // The sign's box spans x 10..40, y -20..20.
        PageData::Sign *sign = VyPDFAnnotationHelper::signAt(doc, 0, QPointF(20, 0));
        QVERIFY(sign);
        QCOMPARE(sign->id(), 5);
        QVERIFY(!VyPDFAnnotationHelper::signAt(doc, 0, QPointF(50, 0)));
        QVERIFY(!VyPDFAnnotationHelper::signContains(nullptr, QPointF()));

        // Reports name them, and delete only themselves.
        VyReport report(VyReportSource(VyReportSource::Command, 5));
        report.addFlags(VyReport::TextDocuments | VyReport::Signs);
        // The report takes over the entities, but these only point to the box and the sign. The
        // report is declared after the test file and so is destroyed before it, while both still
        // exist.
        report.addEntity(new VyPDFBasePrivateData::BaseTextDocumentReportEntity(box, 0));
        report.addEntity(new PageData::SignReportEntity(sign, 0));
        // The cast is valid only because the sign's entity was added last.
        QCOMPARE(static_cast<PageData::SignReportEntity *>(report.entities().last())->sign(), sign);
    }
};

// The generated moc code has to be included after the class, since the class is defined in this
// source file and not in a header.
QTEST_MAIN(TstVyPDFPrivateData)
#include "tst_vypdfprivatedata.moc"
