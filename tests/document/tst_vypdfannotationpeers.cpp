// Annotations made through the helper, with the engine's appearances, as
// other programs see them: entries and appearance bytes survive saving and
// reopening, MuPDF's mutool draws our pixels, poppler's pdftoppm draws each
// annotation where we do, and qpdf finds the file sound.
#include "VyPDFAnnotationHelper.h"
#include "VyPDFLibrary.h"
#include "VyInkBounds.h"
#include "VyPeerProgram.h"
#include "VyTestPdfWriter.h"

#include <fpdf_save.h>

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The name only has to be non-empty, since the helper makes no comments without a user.
struct TestAuthor : VyPDFAuthorNameProvider
{
    QString authorName() const override { return QStringLiteral("Peer"); }
};

// In points and in pixels alike: at 72 dpi one point is one pixel. The media box in onePagePdf()
// repeats this number as text, so both have to change together.
const int PageSize = 400;

// Deriving from PDFium's callback struct lets the callback cast the pointer it is handed back to
// this object and reach the file. The caller must open the file before saving.
struct FileWriter : FPDF_FILEWRITE
{
    QFile file;
    explicit FileWriter(const QString &path) : file(path)
    {
        version = 1;
        // A lambda without captures converts to the plain function pointer PDFium expects. A short
        // write returns 0, which tells PDFium that the save has failed.
        WriteBlock = [](FPDF_FILEWRITE *self, const void *data, unsigned long size) -> int {
            return static_cast<FileWriter *>(self)->file.write(static_cast<const char *>(data), qint64(size))
                   == qint64(size);
        };
    }
};

// What must survive a save: the entries and the appearance bytes.
struct Record
{
    int subtype = 0;
    QStringList entries;
    QString appearance;
    QRect rect; // in pixels at 72 dpi, y down
};

// Used before saving and after reopening alike, so comparing two records compares the same reads.
// The entries therefore keep their closing nulls.
Record recordOf(VYPDF_ANNOTDICT a)
{
    using H = VyPDFAnnotationHelper;
    Record r;
    r.subtype = VyPDFAnnotDict_GetSubtype(a);
    for (const char *key : {"NM", "T", "Subj", "M", "CreationDate", "Contents"}) {
        const unsigned long n = VyPDFAnnotDict_GetText(a, key, nullptr, 0);
        QByteArray buf(int(n), '\0');
        VyPDFAnnotDict_GetText(a, key, buf.data(), n);
        r.entries << QString::fromUtf16(reinterpret_cast<const char16_t *>(buf.constData()), buf.size() / 2);
    }
    r.appearance = H::annotationAppearanceStreamText(a, 0);
    FS_RECTF f;
    VyPDFAnnotDict_GetRect(a, &f);
    // PDF counts y upwards, images downwards, so y is subtracted from the page height: edges at
    // 264 and 250 become 136 and 150. Minimum and maximum make the result independent of the order
    // the sides are stored in.
    const QRectF page(QPointF(qMin(f.left, f.right), PageSize - qMax(f.top, f.bottom)),
                      QPointF(qMax(f.left, f.right), PageSize - qMin(f.top, f.bottom)));
    // Rounds outwards, so that pixels only partly covered by the Rect are inside.
    r.rect = page.toAlignedRect();
    return r;
}

QImage render(FPDF_DOCUMENT doc)
{
    FPDF_PAGE page = FPDF_LoadPage(doc, 0);
    QImage image(PageSize, PageSize, QImage::Format_RGB32);
    // PDFium does not paint a page background, so the image must be white before drawing to match
    // what other programs produce.
    image.fill(Qt::white);
    // Draws straight into the image's memory without a copy. The bitmap is destroyed before the
    // image is returned, and destroying it leaves this outside buffer alone.
    FPDF_BITMAP bmp = FPDFBitmap_CreateEx(PageSize, PageSize, FPDFBitmap_BGRx, image.bits(), image.bytesPerLine());
    // Without FPDF_ANNOT the annotations would be left out and the picture would be blank.
    FPDF_RenderPageBitmap(bmp, page, 0, 0, PageSize, PageSize, 0, FPDF_ANNOT);
    FPDFBitmap_Destroy(bmp);
    FPDF_ClosePage(page);
    return image;
}

// A file of one empty page, PageSize points square.
QByteArray onePagePdf()
{
    VyTestPdfWriter pdf;
    pdf.addPage("/MediaBox [0 0 400 400]");
    return pdf.build();
}

// Gives standard output and standard error joined, since the caller may need messages from either.
// An exit code of -1 means that the program crashed or was killed.
QString runTool(const QString &program, const QStringList &arguments, int *exitCode = nullptr)
{
    QProcess p;
    p.start(program, arguments);
    p.waitForFinished(60000);
    if (exitCode)
        *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromLocal8Bit(p.readAllStandardOutput() + p.readAllStandardError());
}

} // namespace

// The tests depend on their order: initTestCase() makes the file and the records, survivesSaving()
// renders the reopened file into m_ours, and the mutool and pdftoppm tests compare with that
// picture. The last test builds a document of its own.
class TestAnnotationPeers : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void survivesSaving();
    void mutoolDrawsOurPixels();
    void pdftoppmDrawsThemInPlace();
    void qpdfFindsTheFileSound();
    void commentsPrintAndRepliesStayUndrawn();

private:
    // Owns the saved files and the peers' pictures, and removes them when the test object goes.
    QTemporaryDir m_dir;
    QString m_path;
    // In the order the annotations were made, which is also their order on the page;
    // survivesSaving() pairs them by index.
    QList<Record> m_records;
    QImage m_ours;
};

void TestAnnotationPeers::initTestCase()
{
    QVERIFY(VyPDFLibrary::instance()->initialize());
    VyPDFAnnotationHelper::setAuthorNameProvider(std::make_shared<TestAuthor>());
    const QByteArray bytes = onePagePdf();
    FPDF_DOCUMENT doc = FPDF_LoadMemDocument64(bytes.constData(), size_t(bytes.size()), nullptr);
    QVERIFY(doc);
    using H = VyPDFAnnotationHelper;
    const QColor none(0, 0, 0, 0);
    // Positions in this list matter: the polygon is 4, the polyline 5 and the ink annotation the
    // last. Inserting a call before them shifts the vertices added below to the wrong annotation.
    QList<VYPDF_ANNOTDICT> made;
    made << H::createTextNoteAnnotation(doc, 0, QPointF(20, 380), QColor(255, 200, 0), 2);
    made << H::createLineAnnotation(doc, 0, QPointF(60, 360), QPointF(180, 340), Qt::blue, 2, Qt::red, {}, 5, 2);
    made << H::createShapeAnnotation(doc, 0, true, QRectF(220, 320, 80, 50), Qt::darkGreen, 3, none, {4, 2});
    // One at 50 % opacity.
    made << H::createShapeAnnotation(doc, 0, false, QRectF(310, 310, 70, 60), Qt::black, 2, QColor(255, 0, 0, 128), {});
    made << H::createPolygonAnnotation(doc, 0, true, Qt::magenta, 2, QColor(200, 200, 255), {}, 0, 0);
    made << H::createPolygonAnnotation(doc, 0, false, QColor(0, 128, 128), 2, none, {}, 3, 4);
    const struct
    {
        int kind;
        float y;
    } markups[] = {{0, 250}, {1, 220}, {2, 190}, {3, 160}};
    for (const auto &m : markups) {
        // Each quad is 160 wide and 14 high. For y = 250 its corners are (20,264), (180,264),
        // (20,250) and (180,250), the same area as the Rect passed with it.
        const QVector<FS_QUADPOINTSF> quads {{20, m.y + 14, 180, m.y + 14, 20, m.y, 180, m.y}};
        made << H::createTextMarkupAnnotation(doc, 0, m.kind, FS_RECTF {20, m.y + 14, 180, m.y}, quads,
                                              H::defaultColor(FPDF_ANNOT_HIGHLIGHT + m.kind));
    }
    // The ink annotation, like the polygon and the polyline, is made without any points; the
    // geometry is added after all have been created.
    made << H::createInkAnnotation(doc, 0, QColor(0, 0, 200), 3);
    for (VYPDF_ANNOTDICT a : made)
        QVERIFY(a);
    const FS_POINTF polygon[] = {{220, 150}, {300, 260}, {380, 160}};
    const FS_POINTF polyline[] = {{220, 40}, {260, 120}, {300, 60}, {370, 130}};
    for (const FS_POINTF &p : polygon)
        VyPDFAnnotDict_AddVertex(made[4], &p);
    for (const FS_POINTF &p : polyline)
        VyPDFAnnotDict_AddVertex(made[5], &p);
    // Has to follow the vertices, as the ink Rect below has to follow its stroke; before that
    // there is no extent to work out.
    VyPDFAnnotDict_UpdatePolyAppearance(doc, made[4]);
    VyPDFAnnotDict_UpdatePolyAppearance(doc, made[5]);
    const FS_POINTF stroke[] = {{30, 40}, {60, 120}, {100, 60}, {150, 130}};
    VyPDFAnnotDict_AddInkStroke(made.last(), stroke, 4);
    VyPDFAnnotDict_UpdateInkRect(made.last());
    // Run once the geometry is complete. The records are taken after it, because they hold the
    // appearance text that the saved file must contain.
    for (VYPDF_ANNOTDICT a : made)
        H::regenerateAnnotationAppearance(doc, a, false);
    for (VYPDF_ANNOTDICT a : made)
        m_records << recordOf(a);

    m_path = m_dir.filePath(QStringLiteral("annotations.pdf"));
    {
        // The block closes the writer, and with it the file, before anything reads it back.
        // Otherwise the end of the data could still be in a buffer.
        FileWriter writer(m_path);
        QVERIFY(writer.file.open(QIODevice::WriteOnly));
        QVERIFY(FPDF_SaveAsCopy(doc, &writer, 0));
    }
    FPDF_CloseDocument(doc);
}

void TestAnnotationPeers::cleanupTestCase()
{
    VyPDFAnnotationHelper::setAuthorNameProvider(nullptr);
    VyPDFLibrary::instance()->shutdown();
}

void TestAnnotationPeers::survivesSaving()
{
    FPDF_DOCUMENT doc = FPDF_LoadDocument(m_path.toUtf8().constData(), nullptr);
    QVERIFY(doc);
    QCOMPARE(VyPDFPage_GetAnnotDictCount(doc, 0), m_records.size());
    QList<int> subtypes;
    for (int i = 0; i < m_records.size(); ++i) {
        VYPDF_ANNOTDICT a = VyPDFPage_GetAnnotDict(doc, 0, i);
        const Record r = recordOf(a);
        subtypes << r.subtype;
        // The modification date is among these entries, so saving and reopening must not touch it.
        QCOMPARE(r.entries, m_records[i].entries);
        QCOMPARE(r.appearance, m_records[i].appearance);
        QVERIFY(!r.appearance.isEmpty());
        // The engine must still know its own appearance after a reload; a later regenerate without
        // force would otherwise take it for a foreign one and keep it.
        QVERIFY(VyPDFAnnotDict_HasGeneratedAP(doc, a));
    }
    // Note, line, square, ellipse, polygon, polyline, the four markups from 9 to 12, and ink, in
    // the order they were made.
    QCOMPARE(subtypes, (QList<int> {1, 4, 5, 6, 7, 8, 9, 10, 11, 12, 15}));
    // Rendered from the reopened file, not from the document in memory, so that we and the peers
    // draw the same bytes. It is reached only when the checks above have passed.
    m_ours = render(doc);
    FPDF_CloseDocument(doc);
}

void TestAnnotationPeers::mutoolDrawsOurPixels()
{
    if (QStandardPaths::findExecutable(QStringLiteral("mutool")).isEmpty())
        QSKIP("mutool is not installed");
    QVERIFY(!m_ours.isNull());
    const QString png = m_dir.filePath(QStringLiteral("mutool.png"));
    // At 72 dpi the result is 400 by 400 pixels, the size of our own picture.
    runTool(QStringLiteral("mutool"), {"draw", "-q", "-r", "72", "-o", png, m_path});
    const QImage theirs = QImage(png).convertToFormat(QImage::Format_RGB32);
    // Also catches a picture that was never written: an image that failed to load has no size. The
    // pixel loop relies on equal sizes.
    QCOMPARE(theirs.size(), m_ours.size());
    int worst = 0;
    QPoint where;
    for (int y = 0; y < theirs.height(); ++y)
        for (int x = 0; x < theirs.width(); ++x) {
            const QRgb a = m_ours.pixel(x, y), b = theirs.pixel(x, y);
            // The difference of two pixels is that of their worst channel: (255,0,0) and (253,1,0)
            // are 2 apart.
            const int d = qMax(qAbs(qRed(a) - qRed(b)), qMax(qAbs(qGreen(a) - qGreen(b)), qAbs(qBlue(a) - qBlue(b))));
            if (d > worst) {
                worst = d;
                where = QPoint(x, y);
            }
        }
    // Two levels out of 255 allow for rounding in blending and edge smoothing. The position in the
    // message is the first pixel with the largest difference.
    QVERIFY2(worst <= 2,
             qPrintable(QStringLiteral("%1 levels apart at %2,%3").arg(worst).arg(where.x()).arg(where.y())));
}

void TestAnnotationPeers::pdftoppmDrawsThemInPlace()
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty())
        QSKIP("pdftoppm is not installed");
    QVERIFY(!m_ours.isNull());
    const QString base = m_dir.filePath(QStringLiteral("poppler"));
    // With -singlefile no page number is added to the name, so the picture is exactly the base
    // name plus .png.
    runTool(QStringLiteral("pdftoppm"), {"-r", "72", "-png", "-singlefile", m_path, base});
    const QImage theirs = QImage(base + ".png").convertToFormat(QImage::Format_RGB32);
    QCOMPARE(theirs.size(), m_ours.size());
    for (const Record &r : m_records) {
        // Poppler smooths edges differently, so the extent of what is drawn inside each Rect is
        // compared here, not the pixels.
        const QRect ours = inkBounds(m_ours, r.rect);
        const QRect poppler = inkBounds(theirs, r.rect);
        // Guards against an empty agreement, where neither program draws the annotation.
        QVERIFY2(!ours.isEmpty(), qPrintable(QString::number(r.subtype)));
        // The largest shift among the four edges; up to 2 pixels, that is 2 points, are accepted.
        const int off = qMax(qMax(qAbs(ours.left() - poppler.left()), qAbs(ours.right() - poppler.right())),
                             qMax(qAbs(ours.top() - poppler.top()), qAbs(ours.bottom() - poppler.bottom())));
        QVERIFY2(off <= 2, qPrintable(QStringLiteral("subtype %1: ours %2,%3 %4x%5, poppler %6,%7 %8x%9")
                                              .arg(r.subtype)
                                              .arg(ours.x())
                                              .arg(ours.y())
                                              .arg(ours.width())
                                              .arg(ours.height())
                                              .arg(poppler.x())
                                              .arg(poppler.y())
                                              .arg(poppler.width())
                                              .arg(poppler.height())));
    }
}

void TestAnnotationPeers::qpdfFindsTheFileSound()
{
    if (QStandardPaths::findExecutable(QStringLiteral("qpdf")).isEmpty())
        QSKIP("qpdf is not installed");
    int exitCode = -1;
    const QString out = runTool(QStringLiteral("qpdf"), {"--check", m_path}, &exitCode);
    // Both conditions are needed: the exit code reports errors and warnings, the sentence shows
    // that the check ran to its end.
    QVERIFY2(exitCode == 0 && out.contains(QStringLiteral("No syntax or stream encoding errors")), qPrintable(out));
}

// As qpdf reads the saved file: new comments, stamps and links carry the
// Print flag (pop-ups none), every Rect is normalised, and a reply made to
// a comment has an empty Rect, no flags and no appearance, so that no
// reader draws it on the page.
void TestAnnotationPeers::commentsPrintAndRepliesStayUndrawn()
{
    if (QStandardPaths::findExecutable(QStringLiteral("qpdf")).isEmpty())
        QSKIP("qpdf is not installed");
    const QByteArray bytes = onePagePdf();
    FPDF_DOCUMENT doc = FPDF_LoadMemDocument64(bytes.constData(), size_t(bytes.size()), nullptr);
    QVERIFY(doc);
    using H = VyPDFAnnotationHelper;
    // Kept because the pop-up and the reply below both need it as their parent.
    VYPDF_ANNOTDICT note = H::createTextNoteAnnotation(doc, 0, QPointF(20, 380), QColor(255, 200, 0), 2);
    const QVector<FS_QUADPOINTSF> quads {{20, 264, 180, 264, 20, 250, 180, 250}};
    QVERIFY(H::createTextMarkupAnnotation(doc, 0, 0, FS_RECTF {20, 264, 180, 250}, quads, Qt::yellow));
    QVERIFY(H::createShapeAnnotation(doc, 0, false, QRectF(310, 310, 70, 60), Qt::black, 2, QColor(), {}));
    QVERIFY(H::createInkAnnotation(doc, 0, Qt::blue, 2));
    QVERIFY(H::createLinkAnnotation(doc, 0, FS_RECTF {50, 100, 150, 80}, {}));
    QVERIFY(H::createPopupAnnotation(doc, 0, note, false));
    QVERIFY(H::createReply(doc, note, 0, QStringLiteral("Agreed")));
    FPDF_PAGE page = FPDF_LoadPage(doc, 0);
    QVERIFY(page);
    // Stamps are made through PDFium's page interface, unlike the other annotations, so a page has
    // to be loaded. The annotation handle is closed before the page it belongs to.
    FPDF_ANNOTATION stamp = H::createStampAnnotation(page);
    QVERIFY(stamp);
    const FS_RECTF stampRect {100, 150, 200, 120}; // top below bottom, as the stamp tool hands it
    QVERIFY(FPDFAnnot_SetRect(stamp, &stampRect));
    FPDFPage_CloseAnnot(stamp);
    FPDF_ClosePage(page);
    // Appearances made for all, as the view makes them when it draws the page.
    for (int i = 0; i < VyPDFPage_GetAnnotDictCount(doc, 0); ++i)
        H::regenerateAnnotationAppearance(doc, VyPDFPage_GetAnnotDict(doc, 0, i), false);
    const QString path = m_dir.filePath(QStringLiteral("flags.pdf"));
    {
        FileWriter writer(path);
        QVERIFY(writer.file.open(QIODevice::WriteOnly));
        QVERIFY(FPDF_SaveAsCopy(doc, &writer, 0));
    }
    FPDF_CloseDocument(doc);

    int exitCode = -1;
    const QString out = runTool(QStringLiteral("qpdf"), {"--json=2", "--json-key=qpdf", path}, &exitCode);
    QVERIFY2(exitCode == 0, qPrintable(out));
    // In version 2 of qpdf's JSON the "qpdf" value is an array of two: a header and then the
    // objects.
    const QJsonObject objects = QJsonDocument::fromJson(out.toUtf8()).object().value("qpdf").toArray().at(1).toObject();
    QMap<QString, QJsonObject> bySubtype;
    for (const QJsonValue &v : objects) {
        // Stream objects have no "value", so they give an empty dictionary and drop out in the
        // next test. This keeps appearance streams from being taken for annotations.
        const QJsonObject dict = v.toObject().value("value").toObject();
        // The Type entry is optional for annotations, so a subtype together with a Rect is
        // accepted as well. A reply is a Text annotation like the note; the suffix keeps one from
        // overwriting the other in the map.
        if (dict.value("/Type").toString() == "/Annot" || (dict.contains("/Subtype") && dict.contains("/Rect")))
            bySubtype.insert(dict.value("/Subtype").toString() + (dict.contains("/IRT") ? " reply" : ""), dict);
    }
    // QMap gives its keys sorted, hence the alphabetical list. It also proves that nothing was
    // left out of the checks below.
    QCOMPARE(bySubtype.keys(),
             (QStringList {"/Circle", "/Highlight", "/Ink", "/Link", "/Popup", "/Stamp", "/Text", "/Text reply"}));
    for (auto it = bySubtype.cbegin(); it != bySubtype.cend(); ++it) {
        const QJsonObject &dict = it.value();
        const QJsonArray rect = dict.value("/Rect").toArray();
        QCOMPARE(rect.size(), 4);
        QVERIFY2(rect.at(0).toDouble() <= rect.at(2).toDouble() && rect.at(1).toDouble() <= rect.at(3).toDouble(),
                 qPrintable(it.key()));
        // Three cases: a pop-up has no F at all, a reply has F written as 0, where the default of
        // -1 tells 0 from a missing entry, and the rest have exactly 4, the Print bit.
        if (it.key() == "/Popup")
            QVERIFY(!dict.contains("/F"));
        else if (it.key() == "/Text reply")
            QCOMPARE(dict.value("/F").toInt(-1), 0);
        else
            QVERIFY2(dict.value("/F").toInt() == 4, qPrintable(it.key()));
    }
    const QJsonObject reply = bySubtype.value("/Text reply");
    QCOMPARE(reply.value("/Rect").toArray(), (QJsonArray {0, 0, 0, 0}));
    QVERIFY(!reply.contains("/AP"));
    // The note went through the same loop and did get an appearance, so the reply's lack of one is
    // a decision and not a loop that did nothing.
    QVERIFY(bySubtype.value("/Text").contains("/AP"));
    QCOMPARE(bySubtype.value("/Stamp").value("/Rect").toArray(), (QJsonArray {100, 120, 200, 150}));
}

QTEST_GUILESS_MAIN(TestAnnotationPeers)
#include "tst_vypdfannotationpeers.moc"
