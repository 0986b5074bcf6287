// The document's font cache: faces become engine fonts once, fonts the
// document carries are found by their key, standard faces stay standard.
#include "VyPDFFontCache.h"
#include "VyPDFFontFaceInterface.h"
#include "VyTextTestDocument.h"

#include <fpdf_edit.h>
#include <fpdf_text.h>

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// When this file is absent, initTestCase skips the whole program, because the tests take both
// digests and font programs from it.
const char *const kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// A face as the font layer describes it.
class TestFace : public VyPDFFontFaceInterface
{
public:
    // The defaults describe an embeddable TrueType face that still fits a simple font: 100 glyphs
    // and a largest code of 200. A standard index of -1 means it is no standard face. Tests change
    // single fields to cross one rule at a time.
    QString ps = QStringLiteral("DejaVuSans");
    QByteArray digest;
    QString path;
    int standard = -1;
    bool sfnt = true;
    bool cidKeyed = false;
    int glyphs = 100;
    int largest = 200;

    QString postScriptName() const override { return ps; }
    QByteArray md5() const override { return digest; }
    QString filePath() const override { return path; }
    int standardIndex() const override { return standard; }
    bool isSfnt() const override { return sfnt; }
    bool isCidKeyed() const override { return cidKeyed; }
    int glyphCount() const override { return glyphs; }
    int largestCharCode() const override { return largest; }
};

// Gives an empty array when the file cannot be opened, so a caller gets a face without a digest,
// not a test failure at this point.
QByteArray fileMd5(const QString &p_path)
{
    QFile f(p_path);
    return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Md5) : QByteArray();
}

// Puts a text object in the font on page 0, so the page's resources name
// it; false when the font cannot show the text.
bool writeText(VyTextTestDocument &p_doc, FPDF_FONT p_font, const QString &p_text)
{
    // Held until the function returns, since the steps below are raw engine calls on the same
    // page.
    VyPDFEngineLocker locker;
    const auto page = p_doc.page(0);
    FPDF_PAGEOBJECT t = FPDFPageObj_CreateTextObj(p_doc.document()->handle(), p_font, 12);
    // The segment borrows the UTF-16 data of p_text, which stays alive for the whole call.
    const FPDF_WIDESTRING text[] = {reinterpret_cast<FPDF_WIDESTRING>(p_text.utf16())};
    // One segment is passed, so any result but 1 means the text was not fully taken.
    if (VyPDFTextObj_SetSegments(t, 1, text, nullptr) != 1) {
        // The object has not been inserted in a page yet, so it is still ours to free.
        FPDFPageObj_Destroy(t);
        return false;
    }
    // From here the page owns the object, and it must not be destroyed by hand.
    FPDFPage_InsertObject(page->handle(), t, 0);
    // Writes the page's objects back into its content stream; without this the new text would be
    // missing from the saved bytes.
    return FPDFPage_GenerateContent(page->handle(), 1);
}

// QVERIFY returns from the function it stands in, so it needs a void function and cannot sit in
// writeText. A failure here is recorded, but the calling test goes on with its next line.
void useFont(VyTextTestDocument &p_doc, FPDF_FONT p_font)
{
    QVERIFY(writeText(p_doc, p_font, QStringLiteral("Font")));
}

} // namespace

class TstVyPDFFontCache : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(VyPDFLibrary::instance()->initialize());
        if (!QFile::exists(kDejaVu))
            QSKIP("DejaVu Sans is not installed");
    }
    void cleanupTestCase() { VyPDFLibrary::instance()->shutdown(); }

    void keyAndCidRule();
    void embedsOnceAndFindsAfterSaving();
    void savedSubsetGetsTheWholeFaceBack_data();
    void savedSubsetGetsTheWholeFaceBack();
    void changedProgramIsNotTaken_data();
    void changedProgramIsNotTaken();
    void standardAndRefusedFaces();
};

void TstVyPDFFontCache::keyAndCidRule()
{
    TestFace face;
    // A digest is 16 raw bytes, not hex text, and the key is the PostScript name, a bar and those
    // bytes.
    face.digest = QByteArray(16, '\x01');
    QCOMPARE(VyPDFFontCache::fontKey(&face), QByteArray("DejaVuSans|") + QByteArray(16, '\x01'));
    QVERIFY(!VyPDFFontCache::needsCidFont(&face));
    face.glyphs = 300; // more than 256 glyphs, all codes below 256
    QVERIFY(VyPDFFontCache::needsCidFont(&face));
    face.glyphs = 100;
    // The glyph count is back at 100, so the code alone decides here: 0x416 is 1046, which does
    // not fit in one byte.
    face.largest = 0x416;
    QVERIFY(VyPDFFontCache::needsCidFont(&face));
    face.largest = 200;
    // Both numbers are small again; the CID-keyed flag is enough by itself.
    face.cidKeyed = true;
    QVERIFY(VyPDFFontCache::needsCidFont(&face));
}

void TstVyPDFFontCache::embedsOnceAndFindsAfterSaving()
{
    TestFace face;
    face.path = kDejaVu;
    // The digest is that of the real file, while the glyph count stays at 100, so this face goes
    // through the simple-font branch of needsCidFont.
    face.digest = fileMd5(kDejaVu);
    VyTextTestDocument doc({QByteArray()});
    VyPDFFontCache *cache = doc.document()->fontCache();
    QVERIFY(!cache->loadFontIntoDocument(&face, false)); // not in the document, not to be loaded
    FPDF_FONT font = cache->loadFontIntoDocument(&face, true);
    QVERIFY(font);
    // The same handle must come back, which shows the second request did not make another font.
    QCOMPARE(cache->loadFontIntoDocument(&face, true), font);
    useFont(doc, font);
    const QByteArray bytes = doc.savedBytes("fonts.pdf");
    // FontFile2 is the descriptor entry that points to a TrueType program, so one occurrence means
    // one embedded copy.
    QCOMPARE(bytes.count("FontFile2"), 1);
    // Opened again, the face is found in the document, not embedded again.
    VyTextTestDocument again;
    again.open(bytes);
    // QtTest fails the test when an announced message does not arrive, so this also proves the
    // lookup took the path through the document. The pattern has to match the logged text letter
    // for letter.
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("Successfully found exiting font in pdf"));
    // Loading is not allowed here, so a font can come from nowhere but the reopened document.
    FPDF_FONT found = again.document()->fontCache()->loadFontIntoDocument(&face, false);
    QVERIFY(found);
    useFont(again, found);
    QCOMPARE(again.savedBytes("fonts.pdf").count("FontFile2"), 1);
}

void TstVyPDFFontCache::savedSubsetGetsTheWholeFaceBack_data()
{
    QTest::addColumn<bool>("faceFileChanged");
    QTest::newRow("face as embedded") << false;
    QTest::newRow("face file changed since") << true;
}

void TstVyPDFFontCache::savedSubsetGetsTheWholeFaceBack()
{
    QFETCH(bool, faceFileChanged);
    TestFace face;
    face.path = kDejaVu;
    face.digest = fileMd5(kDejaVu);
    face.glyphs = 6000; // a CID-keyed font, as the font layer makes DejaVu Sans
    VyTextTestDocument doc({QByteArray()});
    FPDF_FONT font = doc.document()->fontCache()->loadFontIntoDocument(&face, true);
    QVERIFY(font);
    useFont(doc, font);
    // The file holds a subset of the few glyphs of "Font".
    const QByteArray bytes = doc.savedBytes("fonts.pdf");
    // The size limit tells a subset from a whole embedded program; the real size is printed when
    // it fails.
    QVERIFY2(bytes.size() < 40000, QByteArray::number(bytes.size()));

    // Declared outside the branch below, so the altered copy still exists when the cache reads it.
    QTemporaryDir dir;
    // Name and digest are kept, so the key stays the same even when the path leads to other bytes.
    TestFace changed = face;
    if (faceFileChanged) {
        // Another program under the same path: not the face the key names.
        QFile copy(dir.filePath("face.ttf"));
        QFile original(kDejaVu);
        QVERIFY(copy.open(QIODevice::WriteOnly) && original.open(QIODevice::ReadOnly));
        QByteArray program = original.readAll();
        // XOR with 0x55 changes the byte whatever it was, and the length stays the same; just the
        // digest can reveal the difference.
        program[program.size() - 1] = char(program.at(program.size() - 1) ^ 0x55);
        copy.write(program);
        // Closing flushes the data, so a later reader of the path sees the full program.
        copy.close();
        changed.path = copy.fileName();
    }
    VyTextTestDocument again;
    again.open(bytes);
    // Announced for the matching row alone, since a message that does not come would fail the
    // other row.
    if (!faceFileChanged)
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("Successfully found exiting font in pdf"));
    FPDF_FONT found = again.document()->fontCache()->loadFontIntoDocument(&changed, false);
    QCOMPARE(found != nullptr, !faceFileChanged);
    if (faceFileChanged)
        return;
    // Characters the subset lacks are written in the whole face, and the
    // next save cuts it down again, holding both texts' glyphs.
    QVERIFY(writeText(again, found, QStringLiteral("Zebra \u03a9")));
    const QByteArray resaved = again.savedBytes("fonts.pdf");
    QCOMPARE(resaved.count("FontFile2"), 1);
    QVERIFY2(resaved.size() < 40000, QByteArray::number(resaved.size()));
    VyTextTestDocument last;
    last.open(resaved);
    VyPDFEngineLocker locker;
    FPDF_TEXTPAGE text = FPDFText_LoadPage(last.page(0)->handle());
    QString read;
    // Both texts lie in the basic plane, so each code fits one QChar.
    for (int i = 0; i < FPDFText_CountChars(text); ++i)
        read += QChar(FPDFText_GetUnicode(text, i));
    FPDFText_ClosePage(text);
    QVERIFY2(read.contains(QStringLiteral("Zebra \u03a9")) && read.contains(QStringLiteral("Font")), qPrintable(read));
}

void TstVyPDFFontCache::changedProgramIsNotTaken_data()
{
    QTest::addColumn<bool>("changed");
    QTest::addColumn<bool>("found");
    QTest::newRow("same program") << false << true;
    QTest::newRow("program changed under the key") << true << false;
}

void TstVyPDFFontCache::changedProgramIsNotTaken()
{
    QFETCH(bool, changed);
    QFETCH(bool, found);
    TestFace face;
    face.path = kDejaVu;
    // The key is made from the file on disk, while the program embedded below may differ from it
    // by one byte.
    face.digest = fileMd5(kDejaVu);
    QFile file(kDejaVu);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QByteArray program = file.readAll();
    if (changed)
        program[program.size() - 1] = char(program.at(program.size() - 1) ^ 0x55);
    // A document carrying the face under its key, as an earlier save left it.
    VyTestPdfWriter pdf;
    // Length1 is the length of the unpacked TrueType program, here the whole file.
    const int fontFile = pdf.addStream(program, "/Length1 " + QByteArray::number(program.size()));
    // The key is stored as a hex string under VYPDF_FontID in the font dictionary, because its
    // digest half is binary.
    const QByteArray font = "<< /VYPDF_FontID <" + VyPDFFontCache::fontKey(&face).toHex()
                            + "> /Type /Font /Subtype /TrueType /BaseFont /DejaVuSans /FirstChar 32 /LastChar 32 "
                              "/Widths [318] /Encoding /WinAnsiEncoding /FontDescriptor << /Type /FontDescriptor "
                              "/FontName /DejaVuSans /Flags 32 /FontBBox [0 0 1000 1000] /ItalicAngle 0 /Ascent 928 "
                              "/Descent -236 /CapHeight 700 /StemV 80 /FontFile2 "
                            + VyTestPdfWriter::ref(fontFile) + " >> >>";
    // The page both names the font in its resources and draws a space, code 32, the single code
    // the font declares.
    pdf.addPage("/MediaBox [0 0 200 200] /Resources " + VyTestPdfWriter::fontResources({font}),
                VyTestPdfWriter::text(10, 10, 12, " "));
    VyTextTestDocument doc;
    doc.open(pdf.build());
    if (found)
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("Successfully found exiting font in pdf"));
    QCOMPARE(doc.document()->fontCache()->loadFontIntoDocument(&face, false) != nullptr, found);
}

void TstVyPDFFontCache::standardAndRefusedFaces()
{
    VyTextTestDocument doc({QByteArray()});
    VyPDFFontCache *cache = doc.document()->fontCache();
    TestFace standard;
    // No path and no digest are set: the standard index is enough, and the face loads even with
    // embedding turned off.
    standard.standard = 9;
    FPDF_FONT font = cache->loadFontIntoDocument(&standard, false);
    QVERIFY(font);
    FPDF_PAGEOBJECT t = FPDFPageObj_CreateTextObj(doc.document()->handle(), font, 10);
    // Reads the index back through a text object, to show the engine font is still standard font
    // 9.
    QCOMPARE(VyPDFTextObj_GetStandardFontIndex(t), 9);
    FPDFPageObj_Destroy(t);
    TestFace memory; // no file
    memory.digest = QByteArray(16, '\x03');
    QVERIFY(!cache->loadFontIntoDocument(&memory, true));
    TestFace missing;
    missing.path = doc.tempPath("nothing.ttf");
    // The digest is filled in, so it is the absent file that makes the load fail.
    missing.digest = QByteArray(16, '\x04');
    QVERIFY(!cache->loadFontIntoDocument(&missing, true));
    QVERIFY(!cache->loadFontIntoDocument(nullptr, true));
    cache->clear();
    QVERIFY(cache->loadFontIntoDocument(&standard, false)); // made anew
}

QTEST_MAIN(TstVyPDFFontCache)
#include "tst_vypdffontcache.moc"
