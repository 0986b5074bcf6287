// Images on pages: the image tool places a picture file by a click or a
// dragged rectangle with synthetic pointer events through the single view;
// the image interactable resizes, mirrors and turns it with its grips, and
// deletes one placement or every place that shows the same image. Dialogs
// and questions are answered through the user prompts.

#include "VyInteractionTestUtil.h"

#include "VyPDFImageEditorInterface.h"
#include "VyPDFImageTool.h"
#include "VyPDFInteractionManager.h"
#include "VyPDFToolManager.h"

#include "VyPDFAnnotationHelper.h"
#include "VyPDFImageHelper.h"
#include "VyPDFPage.h"
#include "VyPeerProgram.h"
#include "VyTestPdfWriter.h"
#include "VyUserPrompts.h"

#include <fpdf_pageobj.h>
#include <vypdf_content.h>

#include <QImageReader>
#include <QScopeGuard>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

// The image matrix, which maps the unit square onto the page. For an upright image a is the width,
// d the height, and (e, f) the lower left corner. The pair (a, b) is the direction and length of
// the picture's own x axis, so it shows turns and mirroring.
struct Matrix
{
    double a = 0, b = 0, c = 0, d = 0, e = 0, f = 0;
};

// The values stay at zero if the call does not set them. The checks below want a length in a or b,
// so that case fails there.
Matrix matrixOf(FPDF_PAGEOBJECT object)
{
    VyPDFEngineLocker lock;
    Matrix m;
    FPDFImageObj_GetMatrix(object, &m.a, &m.b, &m.c, &m.d, &m.e, &m.f);
    return m;
}

// The box around the object, in PDF coordinates with y upwards. A mirrored image has the same box
// as a plain one, which is why the grip test looks at the matrix too. For an image inside a form
// object the box is in the form's own space.
QRectF boundsOf(FPDF_PAGEOBJECT object)
{
    VyPDFEngineLocker lock;
    float l = 0, b = 0, r = 0, t = 0;
    FPDFPageObj_GetBounds(object, &l, &b, &r, &t);
    return QRectF(QPointF(l, b), QPointF(r, t)).normalized();
}

// The tolerance is in points and wider than float rounding needs, as the numbers also pass through
// the written page content.
bool near(const QRectF &a, const QRectF &b, double tolerance = 0.05)
{
    return qAbs(a.left() - b.left()) <= tolerance && qAbs(a.right() - b.right()) <= tolerance
           && qAbs(a.top() - b.top()) <= tolerance && qAbs(a.bottom() - b.bottom()) <= tolerance;
}

QString describe(const QRectF &r)
{
    return QStringLiteral("%1,%2 - %3,%4").arg(r.left()).arg(r.top()).arg(r.right()).arg(r.bottom());
}

// The image objects of every page of the view's document (all loaded),
// also inside form objects.
QList<VyPDFAnnotationHelper::PageObjectHit> imagesOf(VyPDFDocumentView *view)
{
    // Only pages that are loaded can be searched, so an image on a page not yet shown would be
    // missing from the count without this.
    view->loadAllPages();
    QVector<FPDF_PAGE> loaded;
    view->pdfDocument()->loadedPageHandles(loaded);
    QList<VyPDFAnnotationHelper::PageObjectHit> hits;
    VyPDFAnnotationHelper::forEachPageObjectInPages(
            loaded.toList(), true,
            [](FPDF_PAGEOBJECT, unsigned int p_type, void *, int p_phase, bool *, bool *) {
                return p_phase == 0 && p_type == FPDF_PAGEOBJ_IMAGE;
            },
            nullptr, false, hits);
    return hits;
}

// An image editor that notes the picture it was given and answers with
// the picture it was told to.
class FakeImageEditor : public VyPDFImageEditorInterface
{
public:
    // Stands in for the editor without showing a window. A null answer, the default, means that
    // the user discarded the edit.
    QImage editImage(QWidget *, const QImage &p_image) override
    {
        given << p_image;
        return answer;
    }
    QList<QImage> given;
    QImage answer;
};

} // namespace

// File dialogs and message boxes are replaced for the whole run by functions that read
// m_answerPath and m_answerButton and collect the texts in m_messages. A test sets the answers,
// acts with pointer or key events, and then checks the images listed from the engine, the reports
// and the messages.
class TstVyPDFImageTool : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_blank; // one empty 400 x 400 page
    QString m_rotated; // the same with /Rotate 90
    QString m_shared; // one image with SMask and Metadata on three pages, the third inside a form
    QString m_picture; // 40 x 20 pixels at 72 dpi
    QString m_notAnImage;
    VyCommandManager m_root;
    // Read at the moment a dialog would open, so a test can change it up to the action that asks.
    // An empty path means the dialog was cancelled.
    QString m_answerPath;
    int m_answerButton = VyMessageBox::Ok;
    // Each message shown, as title and text. Tests that expect no question check that it is empty.
    QStringList m_messages;

    using Fixture = VyInteractionFixture;

    void open(Fixture &f, const QString &path) { QVERIFY(f.open(path, &m_root)); }

    // The document under the Hand (Editor) with the image at p_point clicked.
    VyPDFInteractablePtr selectImage(Fixture &f, const QString &path, const QPointF &p_point)
    {
        // The shared pointer is returned, not the bare one, so the caller can hold the
        // interactable while it replaces or edits the image.
        open(f, path);
        f.tools->setActiveTool(1);
        vyClickOnPage(f.single, p_point);
        return f.manager->primary();
    }

    // Null when nothing is selected or the selection is not an image. The pointer is valid only
    // while the manager or a shared pointer holds the interactable.
    VyPDFImageInteractable *primaryImage(Fixture &f)
    {
        return qobject_cast<VyPDFImageInteractable *>(f.manager->primary().data());
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        vyInteractionTestInit();
        // A reference to the global table, so the assignments below last until cleanupTestCase
        // puts the defaults back.
        VyUserPrompts::Functions &prompts = VyUserPrompts::functions();
        prompts.openFileName = [this](QWidget *, const QString &, const QString &, const QString &, QString *) {
            return m_answerPath;
        };
        // Answers at once with the chosen button, so the code that asks runs on without a window
        // and the test can check the result right after the event.
        prompts.message = [this](QWidget *, const QString &p_title, const QString &p_text, int, int, const QSize &,
                                 bool, Qt::TextFormat) {
            m_messages << p_title + QStringLiteral(": ") + p_text;
            return m_answerButton;
        };
        VyTestPdfPage page;
        page.mediaBox = QRectF(0, 0, 400, 400);
        for (int rotate : {0, 90}) {
            VyTestPdfWriter pdf;
            page.rotate = rotate;
            pdf.addPage(page);
            // Refers to one of the two members, so the path is stored where the tests look for it.
            QString &path = rotate ? m_rotated : m_blank;
            path = m_dir.filePath(rotate ? QStringLiteral("rotated.pdf") : QStringLiteral("blank.pdf"));
            QVERIFY(pdf.write(path));
        }
        {
            VyTestPdfWriter pdf;
            // Metadata and mask are added before the image because its dictionary needs their
            // object numbers.
            const int metadata =
                    pdf.addStream("<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"/>", "/Type /Metadata /Subtype /XML");
            // Two by two pixels of one byte each, set to 255, which is fully opaque in a soft
            // mask.
            const int mask = pdf.addStream(QByteArray(4, char(0xff)), "/Type /XObject /Subtype /Image /Width 2 "
                                                                      "/Height 2 /ColorSpace /DeviceGray "
                                                                      "/BitsPerComponent 8");
            // Four pixels of three bytes, each 0x40, so the picture is an even dark grey. The
            // editing test compares its colour with this value.
            const int image = pdf.addStream(QByteArray(12, char(0x40)),
                                            "/Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace "
                                            "/DeviceRGB /BitsPerComponent 8 /SMask "
                                                    + VyTestPdfWriter::ref(mask) + " /Metadata "
                                                    + VyTestPdfWriter::ref(metadata));
            const QByteArray resources = "/Resources << /XObject << /Im1 " + VyTestPdfWriter::ref(image) + " >> >>";
            // The form draws the image 100 by 50 at its own origin and brings its own resources.
            const int form = pdf.addStream("q 100 0 0 50 0 0 cm /Im1 Do Q", "/Type /XObject /Subtype /Form /BBox [0 0 "
                                                                            "200 200] "
                                                                                    + resources);
            // Width 100 and height 50 with the lower left corner at (50, 50), so the centre is
            // (100, 75), where the tests click.
            const QByteArray draw = "q 100 0 0 50 50 50 cm /Im1 Do Q";
            pdf.addPage("/MediaBox [0 0 200 200] " + resources, draw);
            pdf.addPage("/MediaBox [0 0 200 200] " + resources, draw);
            // This page names only the form, so its image can be found only by looking inside the
            // form. The shift by 50, 50 puts it on the same spot as on the other pages.
            pdf.addPage("/MediaBox [0 0 200 200] /Resources << /XObject << /Fm1 " + VyTestPdfWriter::ref(form)
                                + " >> >>",
                        "q 1 0 0 1 50 50 cm /Fm1 Do Q");
            m_shared = m_dir.filePath(QStringLiteral("shared.pdf"));
            QVERIFY(pdf.write(m_shared));
        }
        QImage picture(40, 20, QImage::Format_RGB32);
        picture.fill(Qt::red);
        picture.setDotsPerMeterX(2835); // 72 dpi
        picture.setDotsPerMeterY(2835);
        m_picture = m_dir.filePath(QStringLiteral("picture.png"));
        QVERIFY(picture.save(m_picture));
        // The name ends like a picture's but the content is text, so the refusal has to come from
        // reading the file.
        m_notAnImage = m_dir.filePath(QStringLiteral("notes.png"));
        QVERIFY(VyTestPdfWriter::writeFile(m_notAnImage, "not a picture"));
    }

    // Runs before each test and each data row, so an answer changed in one of them does not carry
    // over to the next.
    void init()
    {
        m_answerPath = m_picture;
        m_answerButton = VyMessageBox::Ok;
        m_messages.clear();
    }

    // The replacement functions capture this object, so they must be gone before it is.
    void cleanupTestCase() { VyUserPrompts::reset(); }

    // ---- Placing -----------------------------------------------------------------

    void placesAtNaturalSizeOrFitted_data()
    {
        // In the smaller drag the area is 20 wide and 40 high. The width sets the scale at one
        // half, which gives 20 by 10, centred at y = 120 and so from 115 to 125. The larger drag
        // has its centre at (150, 100) and keeps 40 by 20.
        QTest::addColumn<bool>("rotated");
        QTest::addColumn<QPointF>("from");
        QTest::addColumn<QPointF>("to");
        QTest::addColumn<QRectF>("bounds");
        // 40 x 20 points at 72 dpi, centred on the click.
        QTest::newRow("click") << false << QPointF(100, 100) << QPointF(100, 100) << QRectF(80, 90, 40, 20);
        // A larger rectangle does not enlarge the raster.
        QTest::newRow("larger drag") << false << QPointF(50, 50) << QPointF(250, 150) << QRectF(130, 90, 40, 20);
        // A smaller one keeps the aspect ratio inside, centred.
        QTest::newRow("smaller drag") << false << QPointF(100, 100) << QPointF(120, 140) << QRectF(100, 115, 20, 10);
        // On a page turned by 90 degrees the picture stands upright on
        // screen: its width runs along the PDF y axis.
        QTest::newRow("rotated page") << true << QPointF(100, 100) << QPointF(100, 100) << QRectF(90, 80, 20, 40);
    }

    // Places the picture by a click or a drag and checks its box, its direction, the change of
    // tool, and the reports.
    void placesAtNaturalSizeOrFitted()
    {
        QFETCH(bool, rotated);
        QFETCH(QPointF, from);
        QFETCH(QPointF, to);
        QFETCH(QRectF, bounds);
        Fixture f;
        open(f, rotated ? m_rotated : m_blank);
        f.tools->setActiveTool(VyPDFImageTool::Id);
        QVERIFY(qobject_cast<VyPDFImageTool *>(f.tools->activeTool()));
        QVERIFY(VyPDFToolManager::isToolBuilt(VyPDFImageTool::Id));
        if (from == to)
            vyClickOnPage(f.single, from);
        else
            vyDragOnPage(f.single, from, to);
        // A raster picture raises no question, not even when the drag is larger than its natural
        // size. Only the SVG test expects one.
        QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join('\n')));
        QCOMPARE(imagesOf(f.view.data()).size(), 1);
        // The Hand (Editor) took over with the new image selected; the
        // addition was reported before the selection.
        QCOMPARE(f.tools->activeToolId(), 1);
        VyPDFImageInteractable *image = primaryImage(f);
        QVERIFY(image);
        QVERIFY2(near(boundsOf(image->pageObject()), bounds), qPrintable(describe(boundsOf(image->pageObject()))));
        const Matrix m = matrixOf(image->pageObject());
        // On the plain page the picture's x axis points to the right. On the turned page it points
        // up the PDF y axis, which is to the right on screen.
        QVERIFY(rotated ? m.b > 0 && qAbs(m.a) < 1e-6 : m.a > 0 && qAbs(m.b) < 1e-6);
        // Checked before at(0), which may not be called on an empty list. Other reports may stand
        // between the addition and the selection.
        QVERIFY(f.log.reports.size() >= 2);
        QCOMPARE(f.log.reports.at(0).first, int(VyReport::Added));
        QVERIFY(f.log.reports.contains(qMakePair(int(VyReport::Select), 1)));
        QCOMPARE(image->handles().size(), 11);
    }

    void refusedFilesPlaceNothing_data()
    {
        QTest::addColumn<bool>("cancelled");
        QTest::addColumn<QString>("message");
        QTest::newRow("cancelled dialog") << true << QString();
        QTest::newRow("not an image") << false << QStringLiteral("Invalid file format.");
    }

    // Both rows must leave the document untouched and unreported. The Hand (Editor) tool takes
    // over here as well, unlike a field tool, which stays active when nothing was made.
    void refusedFilesPlaceNothing()
    {
        QFETCH(bool, cancelled);
        QFETCH(QString, message);
        m_answerPath = cancelled ? QString() : m_notAnImage;
        Fixture f;
        open(f, m_blank);
        f.tools->setActiveTool(VyPDFImageTool::Id);
        vyClickOnPage(f.single, QPointF(100, 100));
        QCOMPARE(imagesOf(f.view.data()).size(), 0);
        QCOMPARE(f.tools->activeToolId(), 1);
        QVERIFY(f.log.reports.isEmpty());
        // A cancelled dialog is no error and stays silent, while a file that cannot be read gives
        // one message that names it.
        QCOMPARE(m_messages.size(), message.isEmpty() ? 0 : 1);
        if (!message.isEmpty())
            QVERIFY2(m_messages.first().contains(message) && m_messages.first().contains(m_notAnImage),
                     qPrintable(m_messages.first()));
        QVERIFY(!f.view->pdfDocument()->isModified());
    }

    void svgAsksToIncreaseResolution_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("enlarged"); // false: natural size; no image at all after Cancel
        QTest::newRow("Yes draws it again at the size needed") << int(VyMessageBox::Yes) << true;
        QTest::newRow("No keeps the natural size") << int(VyMessageBox::No) << false;
        QTest::newRow("Cancel places nothing") << int(VyMessageBox::Cancel) << false;
    }

    // A vector picture can be drawn again at any size, so a drag larger than its natural size
    // leads to a question. The answer decides between the larger picture, the natural size and
    // nothing.
    void svgAsksToIncreaseResolution()
    {
        QFETCH(int, answer);
        QFETCH(bool, enlarged);
        // Qt reads SVG through a plugin that may not be installed.
        if (!QImageReader::supportedImageFormats().contains("svg"))
            QSKIP("no SVG image reader");
        m_answerPath = m_dir.filePath(QStringLiteral("picture.svg"));
        QVERIFY(VyTestPdfWriter::writeFile(m_answerPath, "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40\" "
                                                         "height=\"20\"><rect width=\"40\" height=\"20\" "
                                                         "fill=\"#c03030\"/></svg>"));
        // Taken from the tool's own function, as the size depends on the resolution Qt gives the
        // rendered image. It has to be narrower than the 200 points of the drag, or there would be
        // no question to answer.
        const QSizeF natural = VyPDFImageTool::naturalSize(QImage(m_answerPath));
        QVERIFY(natural.width() < 200);
        m_answerButton = answer;
        Fixture f;
        open(f, m_blank);
        f.tools->setActiveTool(VyPDFImageTool::Id);
        vyDragOnPage(f.single, QPointF(50, 50), QPointF(250, 150));
        QCOMPARE(m_messages.size(), 1);
        QVERIFY(m_messages.first().contains(QStringLiteral("increase the resolution")));
        QCOMPARE(f.tools->activeToolId(), 1);
        const QList<VyPDFAnnotationHelper::PageObjectHit> images = imagesOf(f.view.data());
        QCOMPARE(images.size(), answer == VyMessageBox::Cancel ? 0 : 1);
        if (images.isEmpty())
            return;
        // The drag is 200 by 100, the same 2:1 as the picture, so the enlarged one fills it. At
        // natural size it sits centred on (150, 100), the middle of the drag.
        const QRectF expected =
                enlarged ? QRectF(50, 50, 200, 100)
                         : QRectF(QPointF(150, 100) - QPointF(natural.width(), natural.height()) / 2, natural);
        QVERIFY2(near(boundsOf(images.first().object), expected, 1.0),
                 qPrintable(describe(boundsOf(images.first().object))));
    }

    // ---- Grips -------------------------------------------------------------------

    void gripsResizeMirrorAndTurn_data()
    {
        // For a corner the opposite one stays fixed: grip 4 is measured from the top left at (80,
        // 110). Pulled to (160, 70) it gives 80 by 40, already 2:1 without a modifier.
        QTest::addColumn<int>("grip");
        QTest::addColumn<QPointF>("to");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QRectF>("bounds");
        QTest::addColumn<QPointF>("xAxis"); // matrix a, b
        // The image lies at (80, 90) - (120, 110); Q0 top left, grip 4 the
        // bottom right corner, grip 5 the middle of the right edge, 8 the
        // rotate grip above the top edge.
        QTest::newRow("corner alone") << 4 << QPointF(160, 70) << int(Qt::NoModifier) << QRectF(80, 70, 80, 40)
                                      << QPointF(80, 0);
        // The pointer asks for 80 by 30. The height is the tighter limit, so 2:1 gives 60 by 30.
        QTest::newRow("corner with Ctrl keeps 2:1")
                << 4 << QPointF(160, 80) << int(Qt::ControlModifier) << QRectF(80, 80, 60, 30) << QPointF(60, 0);
        QTest::newRow("corner with Shift is square")
                << 4 << QPointF(160, 80) << int(Qt::ShiftModifier) << QRectF(80, 80, 30, 30) << QPointF(30, 0);
        // The left edge stays at 80 and only x counts, so the width becomes 70 and the height
        // stays 20.
        QTest::newRow("side") << 5 << QPointF(150, 100) << int(Qt::NoModifier) << QRectF(80, 90, 70, 20)
                              << QPointF(70, 0);
        // The pointer passes the fixed left edge at 80 and ends 20 points beyond it. The box then
        // runs from 60 to 80, and the x axis is negative.
        QTest::newRow("side across mirrors")
                << 5 << QPointF(60, 100) << int(Qt::NoModifier) << QRectF(60, 90, 20, 20) << QPointF(-20, 0);
        // Seen from the centre (100, 100), the pointer is about 6 degrees below the horizontal.
        // Shift snaps this to a quarter turn clockwise, so the x axis points down and the box
        // becomes 20 by 40.
        QTest::newRow("turn with Shift snaps")
                << 8 << QPointF(130, 97) << int(Qt::ShiftModifier) << QRectF(90, 80, 20, 40) << QPointF(0, -40);
    }

    // Drags one grip of a freshly placed 40 by 20 picture and checks the result twice: on the
    // object in memory, and after the page content has been parsed again.
    void gripsResizeMirrorAndTurn()
    {
        QFETCH(int, grip);
        QFETCH(QPointF, to);
        QFETCH(int, modifiers);
        QFETCH(QRectF, bounds);
        QFETCH(QPointF, xAxis);
        Fixture f;
        open(f, m_blank);
        f.tools->setActiveTool(VyPDFImageTool::Id);
        vyClickOnPage(f.single, QPointF(100, 100));
        VyPDFInteractablePtr keep = f.manager->primary();
        auto *image = qobject_cast<VyPDFImageInteractable *>(keep.data());
        QVERIFY(image);
        QPointF from;
        for (const VyPDFInteractableHandle &h : image->handles())
            if (h.id == grip)
                from = h.position;
        // Placing the picture left reports in the log; without this the first entry would not be
        // the one from the drag.
        f.log.reports.clear();
        vyDragOnPage(f.single, from, to, Qt::KeyboardModifiers(modifiers));
        QVERIFY2(near(boundsOf(image->pageObject()), bounds), qPrintable(describe(boundsOf(image->pageObject()))));
        const Matrix m = matrixOf(image->pageObject());
        QVERIFY2(qAbs(m.a - xAxis.x()) < 0.05 && qAbs(m.b - xAxis.y()) < 0.05,
                 qPrintable(QStringLiteral("%1 %2").arg(m.a).arg(m.b)));
        QCOMPARE(f.log.reports.value(0), qMakePair(int(VyReport::Changed), 1));
        // The content was written again: a fresh parse finds the new place
        // (the parse drops the old objects, so the selection goes first).
        f.manager->clearSelection();
        f.manager->clearHovered();
        // Lets go of the test's own reference too. The image pointer from above must not be used
        // after this line.
        keep.reset();
        {
            VyPDFEngineLocker lock;
            FPDF_PAGE page = f.view->pdfDocument()->page(0, false).toStrongRef()->handle();
            // Without the new parse the box would come from the object changed in memory, and a
            // change missing from the content stream would go unnoticed.
            VyPDFPage_ReloadObjects(page);
        }
        const QList<VyPDFAnnotationHelper::PageObjectHit> images = imagesOf(f.view.data());
        QCOMPARE(images.size(), 1);
        QVERIFY2(near(boundsOf(images.first().object), bounds), qPrintable(describe(boundsOf(images.first().object))));
    }

    // ---- Replacing and recompressing ----------------------------------------------

    void replaceRefitsAndRecompresses()
    {
        // A square picture of 20 by 20 points at 72 dpi, so its shape differs from the 100 by 50
        // area it has to go into.
        QImage square(20, 20, QImage::Format_RGB32);
        square.fill(Qt::blue);
        square.setDotsPerMeterX(2835);
        square.setDotsPerMeterY(2835);
        m_answerPath = m_dir.filePath(QStringLiteral("square.png"));
        QVERIFY(square.save(m_answerPath));
        Fixture f;
        VyPDFInteractablePtr keep = selectImage(f, m_shared, QPointF(100, 75));
        auto *image = qobject_cast<VyPDFImageInteractable *>(keep.data());
        QVERIFY(image);
        f.log.reports.clear();
        // Asks for the file through the replaced dialog, which answers with the square.
        image->replaceFromFile();
        QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join('\n')));
        // Inside the old 100 x 50 area, centred, never beyond its natural
        // size. The image stream takes the new picture, so every place that
        // draws it shows the new picture, each fitted into its own area.
        const QList<VyPDFAnnotationHelper::PageObjectHit> images = imagesOf(f.view.data());
        QCOMPARE(images.size(), 3);
        // The object on the page stays the same one and only its picture changes, so the
        // interactable remains usable for the steps below.
        QCOMPARE(images.first().object, image->pageObject());
        // The centre of the first two areas is (100, 75), which puts the 20 by 20 picture at (90,
        // 65). The third is in the form's space, where the area starts at the origin and its
        // centre is (50, 25).
        const QList<QRectF> fitted {QRectF(90, 65, 20, 20), QRectF(90, 65, 20, 20), QRectF(40, 15, 20, 20)};
        for (int i = 0; i < images.size(); ++i) {
            QVERIFY2(near(boundsOf(images.at(i).object), fitted.at(i)),
                     qPrintable(describe(boundsOf(images.at(i).object))));
            VyPDFEngineLocker lock;
            QVERIFY(VyPDFImageObj_IsSameImage(images.at(0).object, images.at(i).object));
        }
        // One report covers the three placements, although only the first was selected.
        QCOMPARE(f.log.reports.value(0), qMakePair(int(VyReport::Changed), 3));
        QCOMPARE(image->fetchImage().pixelColor(10, 10), QColor(Qt::blue));

        image->compressJpeg();
        QVERIFY(m_messages.isEmpty()); // opaque: no question
        {
            VyPDFEngineLocker lock;
            // DCTDecode is the PDF name of the JPEG filter, so it must be there after compressJpeg
            // and gone after compressLossless.
            QVERIFY(VyPDFImageObj_HasFilter(image->pageObject(), "DCTDecode"));
        }
        image->compressLossless();
        {
            VyPDFEngineLocker lock;
            QVERIFY(!VyPDFImageObj_HasFilter(image->pageObject(), "DCTDecode"));
        }
        const QString saved = m_dir.filePath(QStringLiteral("replaced.pdf"));
        f.view->pdfDocument()->prepareSave();
        QCOMPARE(f.view->pdfDocument()->saveAs(saved, 0, nullptr, true, false, 4), 0);
        QByteArray report;
        QVERIFY2(qpdfCheckClean(saved, &report), report.constData());
    }

    // ---- Editing -----------------------------------------------------------------

    void editHandsThePictureToTheEditor_data()
    {
        // An empty answer size stands for a discarded edit. With the size unchanged the placement
        // stays as it was and one change is reported. The 1 by 2 picture is fitted anew around
        // (100, 75), from (99.5, 74), and the other two placements change with it.
        QTest::addColumn<QSize>("answerSize");
        QTest::addColumn<QRectF>("bounds");
        QTest::addColumn<int>("changed"); // placements reported changed
        // The 2 x 2 picture is shown 100 x 50 at (50, 50); an edited one of
        // another size is fitted into that area at its natural size, and so
        // is each of the other two placements of the image into its own.
        QTest::newRow("applied") << QSize(2, 2) << QRectF(50, 50, 100, 50) << 1;
        QTest::newRow("discarded") << QSize() << QRectF(50, 50, 100, 50) << 0;
        QTest::newRow("cut out") << QSize(1, 2) << QRectF(99.5, 74, 1, 2) << 3;
    }
    // Opens the editor by a double click and follows the picture both ways: what the editor was
    // given, and what the image and its other placements show afterwards.
    void editHandsThePictureToTheEditor()
    {
        QFETCH(QSize, answerSize);
        QFETCH(QRectF, bounds);
        QFETCH(int, changed);
        auto owned = std::make_unique<FakeImageEditor>();
        // Ownership goes to the interface below, so this pointer is for looking only and ends with
        // the uninstall.
        FakeImageEditor *editor = owned.get();
        if (!answerSize.isEmpty()) {
            editor->answer = QImage(answerSize, QImage::Format_ARGB32);
            editor->answer.fill(QColor(200, 10, 20));
            editor->answer.setDotsPerMeterX(2835); // 72 dpi
            editor->answer.setDotsPerMeterY(2835);
        }
        VyPDFImageEditorInterface::install(std::move(owned));
        // Runs on an early return from a failed check as well, so the fake does not stay installed
        // for later tests. Being declared before the fixture, it runs after the view is gone.
        const auto uninstall = qScopeGuard([] { VyPDFImageEditorInterface::install(nullptr); });
        Fixture f;
        VyPDFInteractablePtr keep = selectImage(f, m_shared, QPointF(100, 75));
        auto *image = qobject_cast<VyPDFImageInteractable *>(keep.data());
        QVERIFY(image);
        f.log.reports.clear();
        // A double click on the selected image opens the editor with it.
        QTest::mouseDClick(f.single, Qt::LeftButton, {}, vyWidgetPoint(f.single, QPointF(100, 75)));
        QCOMPARE(editor->given.size(), 1);
        // The editor gets the stored pixels, not the picture at the size it has on the page.
        QCOMPARE(editor->given.first().size(), QSize(2, 2));
        QCOMPARE(editor->given.first().pixelColor(1, 1), QColor(0x40, 0x40, 0x40));
        const QColor shown = image->fetchImage().pixelColor(0, 0);
        QCOMPARE(shown, answerSize.isEmpty() ? QColor(0x40, 0x40, 0x40) : QColor(200, 10, 20));
        // For the discarded edit the expected count is 0 and no such report may exist, so the same
        // lookup serves both cases.
        QCOMPARE(f.log.reports.contains(qMakePair(int(VyReport::Changed), changed)), changed > 0);
        QVERIFY2(near(boundsOf(image->pageObject()), bounds), qPrintable(describe(boundsOf(image->pageObject()))));
        // The other pages draw the edited picture too.
        const QList<VyPDFAnnotationHelper::PageObjectHit> images = imagesOf(f.view.data());
        QCOMPARE(images.size(), 3);
        for (const VyPDFAnnotationHelper::PageObjectHit &hit : images) {
            FPDF_BITMAP bitmap = nullptr;
            VyPDFEngineLocker lock;
            // The bitmap belongs to the caller and is destroyed in each round. The lock is held
            // for the whole round, since these are engine calls.
            QVERIFY(VyPDFImageObj_GetBitmaps(hit.page, hit.object, &bitmap, nullptr, nullptr) && bitmap);
            const QImage drawn = VyPDFImageHelper::imageFromBitmaps(bitmap, nullptr, false);
            FPDFBitmap_Destroy(bitmap);
            QCOMPARE(drawn.pixelColor(0, 0), shown);
        }
        QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join('\n')));
    }

    // ---- Deleting ----------------------------------------------------------------

    void deletesOnePlacementOrAll_data()
    {
        // The column left is the number of placements that remain out of three.
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("left");
        QTest::newRow("No: the clicked placement") << int(VyMessageBox::No) << 2;
        QTest::newRow("Yes: every place") << int(VyMessageBox::Yes) << 0;
        QTest::newRow("Cancel: nothing") << int(VyMessageBox::Cancel) << 3;
    }

    // Deletes the image on the first page with the Delete key, which raises a question because the
    // image is shown in several places. The saved file must then contain the image data only while
    // a placement is left.
    void deletesOnePlacementOrAll()
    {
        QFETCH(int, answer);
        QFETCH(int, left);
        Fixture f;
        open(f, m_shared);
        QCOMPARE(imagesOf(f.view.data()).size(), 3);
        f.tools->setActiveTool(1);
        vyClickOnPage(f.single, QPointF(100, 75));
        // Holds the interactable while its image is deleted, as the manager drops it from the
        // selection during the event.
        VyPDFInteractablePtr keep = f.manager->primary();
        auto *image = qobject_cast<VyPDFImageInteractable *>(keep.data());
        QVERIFY(image);
        m_answerButton = answer;
        QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
        // The question is asked and answered inside this call, so the result can be checked on the
        // next lines.
        QApplication::sendEvent(f.single, &del);
        QCOMPARE(m_messages.size(), 1);
        QVERIFY(m_messages.first().contains(QStringLiteral("several places")));
        QCOMPARE(imagesOf(f.view.data()).size(), left);
        // Cancel must keep the selection as well as the image.
        QCOMPARE(f.manager->primary().isNull(), answer != VyMessageBox::Cancel);

        const QString saved = m_dir.filePath(QStringLiteral("deleted-%1.pdf").arg(answer));
        f.view->pdfDocument()->prepareSave();
        QCOMPARE(f.view->pdfDocument()->saveAs(saved, 0, nullptr, true, false, 4), 0);
        QByteArray report;
        QVERIFY2(qpdfCheckClean(saved, &report), report.constData());
        QFile file(saved);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The raw bytes are searched, so image data that no page uses any more but that is still
        // in the file would be found.
        const QByteArray bytes = file.readAll();
        // Latin-1 turns each byte into one character, so binary streams do no harm to the search.
        // The pattern allows for a writer that puts no space between key and value. It matches the
        // mask too, which is itself an image.
        const bool imageKept = QString::fromLatin1(bytes.constData(), bytes.size())
                                       .contains(QRegularExpression(QStringLiteral("/Subtype\\s*/Image")));
        QCOMPARE(imageKept, left > 0);
        // Metadata and soft mask hang on the image and have to leave the file together with it.
        QCOMPARE(bytes.contains("/Metadata"), left > 0);
        QCOMPARE(bytes.contains("/SMask"), left > 0);
    }
};

// Also creates the QApplication that the views and the sent events need.
QTEST_MAIN(TstVyPDFImageTool)
#include "tst_vypdfimagetool.moc"
