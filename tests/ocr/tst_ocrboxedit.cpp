// A box of recognised text over a kept scan, edited with the text box
// editor after the document was saved and opened again: it is written
// invisible again, still found by a reader and drawing nothing over the
// image; an export while it is being edited deselects it and hands over the
// edited text; blackening a character in it writes it invisible again.
#include "VyImagesToPDFCreator.h"
#include "VyPDFConverterHelper.h"

#include "OcrTestUtil.h"

#include "../common/VyFontLayerTestUtil.h"
#include "../common/VyPeerProgram.h"
#include "../interaction/VyInteractionTestUtil.h"

#include <VyPDFTextEditInteractable.h>
#include <VyPDFTextEditor.h>
#include <VyPDFTextBoxRedactor.h>
#include <VyPDFTextLayout.h>
#include <VyUserPrompts.h>

#include <fpdf_pageobj.h>
#include <vypdf_content.h>

#include <QtTest>

#include <memory>

using namespace VyOcrTest;

namespace {

// The render modes of the text objects the box p_id wrote on the page.
QVector<int> boxRenderModes(VyPDFDocument *p_document, int p_id)
{
    const auto page = p_document->page(0, true).toStrongRef();
    VyPDFEngineLocker locker;
    QVector<int> modes;
    for (int i = 0; i < FPDFPage_CountObjects(page->handle()); ++i) {
        FPDF_PAGEOBJECT object = FPDFPage_GetObject(page->handle(), i);
        FPDF_PAGEOBJECTMARK mark = VyPDFPageObj_GetMarkByName(object, "XXVYPDF_TextFrag");
        int id = -1;
        // The mark is known to exist before its DocId is read, and the id is compared only once it
        // was read. An empty result therefore means that the box wrote no text objects on this
        // page.
        if (FPDFPageObj_GetType(object) == FPDF_PAGEOBJ_TEXT && mark
            && FPDFPageObjMark_GetParamIntValue(mark, "DocId", &id) && id == p_id)
            modes << FPDFTextObj_GetTextRenderMode(object);
    }
    return modes;
}

// Draws the first page with mutool at 72 dpi into p_out and returns the file's bytes; the callers
// name it .pgm, so a grey picture is compared. A failed run or an unreadable file gives an empty
// array, which differs from m_imageDrawn because that one is checked not to be empty.
QByteArray drawn(const QString &p_pdf, const QString &p_out)
{
    if (runPeer("mutool", {"draw", "-r", "72", "-o", p_out, p_pdf, "1"}).exitCode != 0)
        return QByteArray();
    QFile file(p_out);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// The tests share what initTestCase prepared: one PDF with recognised text and the drawing of the
// bare image. Each test opens the PDF afresh and writes under file names of its own, so no test
// reads what another wrote.
class TestOcrBoxEdit : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_path = qgetenv("PATH");
        vyInteractionTestInit();
        VyFontLayerTest::startOnLiberation();
        VyPDFTextLayout::install();
        // Leaving before makeScanDocuments keeps m_ocrPdf empty, and each test takes that as its
        // sign to skip.
        for (const char *program : {"pdftotext", "mutool"}) {
            if (QStandardPaths::findExecutable(program).isEmpty())
                return; // the tests skip
        }
        makeScanDocuments();
    }
    void cleanupTestCase()
    {
        // makeScanDocuments restores PATH itself, but a check that fails there earlier returns
        // before it gets that far.
        qputenv("PATH", m_path);
        VyFontLayerTest::stop();
    }
    void editedBoxStaysInvisible();
    void exportDeselectsTheEditedBox();
    void blackenedBoxStaysInvisible();

private:
    void makeScanDocuments();
    // Selects the page's one text box in the text box tool and erases its
    // last character ("Fake" becomes "Fak", which stays on its line); the
    // box, or null.
    VyPDFPagePrivateData::TextDocument *typeIntoTheBox(VyPDFDocumentView *p_view);

    QTemporaryDir m_dir;
    QByteArray m_path;
    VyCommandManager m_root;
    QString m_ocrPdf;
    // The drawing of a PDF made from the image alone. Text that is really invisible leaves it
    // unchanged, so every test compares its own output with it byte for byte.
    QByteArray m_imageDrawn;
};

void TestOcrBoxEdit::makeScanDocuments()
{
    // The stand-in recognises "Fake" on a scan with a dark band under it.
    QVERIFY(useStandIn(m_dir.path(), m_dir.filePath("log"), m_path, "ok"));
    QImage scan = testImage(11811);
    // The painter is a temporary that ends with this statement, so the band is in the image before
    // it is saved.
    QPainter(&scan).fillRect(0, 0, 600, 70, QColor(90, 120, 160));
    const QString image = m_dir.filePath("scan.png");
    QVERIFY(scan.save(image));
    VyImagesToPDFOptions options;
    options.ocr = true;
    options.ocrParameters.keepImages = true;
    VyImagesToPDFCreator creator({image}, options);
    std::unique_ptr<VyPDFDocument> made(creator.create(nullptr));
    qputenv("PATH", m_path);
    QVERIFY2(made && creator.pagesWithoutText().isEmpty(), qPrintable(creator.problemsText()));
    m_ocrPdf = saveCopy(made.get(), m_dir.filePath("ocr.pdf"));
    QVERIFY(!m_ocrPdf.isEmpty());
    VyImagesToPDFCreator imageOnly({image}, VyImagesToPDFOptions());
    std::unique_ptr<VyPDFDocument> reference(imageOnly.create(nullptr));
    m_imageDrawn = drawn(saveCopy(reference.get(), m_dir.filePath("image.pdf")), m_dir.filePath("a.pgm"));
    // An empty reference would equal the empty result of a failed drawing in the tests.
    QVERIFY(!m_imageDrawn.isEmpty());
}

VyPDFPagePrivateData::TextDocument *TestOcrBoxEdit::typeIntoTheBox(VyPDFDocumentView *p_view)
{
    VyPDFPagePrivateData::TextDocumentsItem *item = vyTextItem(p_view);
    if (!item || item->textDocuments().size() != 1)
        return nullptr;
    VyPDFPagePrivateData::TextDocument *box = item->textDocuments().first();
    vyToolManager(p_view)->setActiveTool(1);
    VyReport select(VyReportSource(VyReportSource::Tool, 35), VyReport::Select, VyReport::TextDocuments);
    select.addEntity(new VyPDFBasePrivateData::BaseTextDocumentReportEntity(box, 0));
    p_view->handleReport(&select);
    p_view->currentSingleView()->grab();
    // The cast gives null when nothing is being edited or when the primary interactable is of
    // another kind, so a selection that did not start an edit ends in a null box.
    auto *editing = qobject_cast<VyPDFTextEditInteractable *>(vyInteractionManager(p_view)->primary().data());
    if (!editing || !editing->editor())
        return nullptr;
    // The keys go straight to the editor and need no focus. Ctrl+Alt+End comes first so that the
    // Backspace takes the last character, turning "Fake" into "Fak".
    QKeyEvent end(QEvent::KeyPress, Qt::Key_End, Qt::ControlModifier | Qt::AltModifier);
    editing->editor()->keyPressEvent(p_view->currentSingleView(), &end);
    QKeyEvent erase(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
    editing->editor()->keyPressEvent(p_view->currentSingleView(), &erase);
    return box;
}

void TestOcrBoxEdit::editedBoxStaysInvisible()
{
    if (m_ocrPdf.isEmpty())
        QSKIP("a peer program is missing");
    // Opened again, the box knows it is invisible; an edit keeps it so.
    QScopedPointer<VyPDFDocumentView> view(vyMakeInteractionView(m_ocrPdf, &m_root));
    VyPDFPagePrivateData::TextDocumentsItem *item = vyTextItem(view.data());
    QVERIFY(item && item->textDocuments().size() == 1);
    QVERIFY(item->textDocuments().first()->invisibleText());
    // A word spread over its box may take more than one text object.
    const QVector<int> opened = boxRenderModes(view->pdfDocument(), item->textDocuments().first()->id());
    // Without this an empty list would pass the next comparison, since the expected list is built
    // with the same size.
    QVERIFY(!opened.isEmpty());
    QCOMPARE(opened, QVector<int>(opened.size(), FPDF_TEXTRENDERMODE_INVISIBLE));
    VyPDFPagePrivateData::TextDocument *box = typeIntoTheBox(view.data());
    QVERIFY(box);
    // Ends the edit that typeIntoTheBox left open, so the modes read next are those of the text as
    // written after it.
    vyInteractionManager(view.data())->clearSelection();

    const QVector<int> modes = boxRenderModes(view->pdfDocument(), box->id());
    QVERIFY(!modes.isEmpty());
    for (int mode : modes)
        QCOMPARE(mode, int(FPDF_TEXTRENDERMODE_INVISIBLE));
    const QString edited = saveCopy(view->pdfDocument(), m_dir.filePath("edited.pdf"));
    QVERIFY(!edited.isEmpty());
    const VyPeerRun text = runPeer("pdftotext", {edited, "-"});
    QVERIFY2(text.output.contains("Fak") && !text.output.contains("Fake"), text.output.constData());
    QVERIFY(drawn(edited, m_dir.filePath("b.pgm")) == m_imageDrawn);
}

void TestOcrBoxEdit::exportDeselectsTheEditedBox()
{
    if (m_ocrPdf.isEmpty())
        QSKIP("a peer program is missing");
    // A converter that hands the copy it is given on as the output.
    QFile converter(m_dir.filePath("converter"));
    QVERIFY(converter.open(QIODevice::WriteOnly));
    // The helper passes the two formats first, then the input and the output, so the third
    // argument is copied to the fourth. The output is thus a PDF in spite of its .txt name, and
    // the PDF readers below can open it.
    converter.write("#!/bin/sh\ncp \"$3\" \"$4\"\n");
    // Closed before it is run: the content has to be in the file, and the system refuses to
    // execute a file still open for writing.
    converter.close();
    converter.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString output = m_dir.filePath("export.txt");
    VyUserPrompts::functions().saveFileName = [output](QWidget *, const QString &, const QString &, const QString &,
                                                       QString *) { return output; };
    QStringList messages;
    VyUserPrompts::functions().message = [&messages](QWidget *, const QString &, const QString &p_text, int, int,
                                                     const QSize &, bool, Qt::TextFormat) {
        messages.append(p_text);
        return 0;
    };

    QScopedPointer<VyPDFDocumentView> view(vyMakeInteractionView(m_ocrPdf, &m_root));
    QVERIFY(typeIntoTheBox(view.data()));
    VyPDFConverterHelper helper;
    helper.setConverterPath(converter.fileName());
    // The box is still being edited here; unlike in the edit test nothing clears the selection
    // first, so the deselection checked below is the work of exportPDF.
    const bool exported = helper.exportPDF(view->pdfDocument(), view.data(), 2, nullptr, nullptr);
    // The message hook refers to the local list, so the hooks are taken out before the checks
    // below can leave the function.
    VyUserPrompts::reset();
    QVERIFY(exported);
    QCOMPARE(messages, QStringList());
    QVERIFY(vyInteractionManager(view.data())->selection().isEmpty());
    // The copy holds the edit, still invisible over the scan.
    const QByteArray text = runPeer("pdftotext", {output, "-"}).output;
    QVERIFY2(text.contains("Fak") && !text.contains("Fake"), text.constData());
    QVERIFY(drawn(output, m_dir.filePath("c.pgm")) == m_imageDrawn);
}

void TestOcrBoxEdit::blackenedBoxStaysInvisible()
{
    if (m_ocrPdf.isEmpty())
        QSKIP("a peer program is missing");
    VyPDFDocument document(m_ocrPdf, QString(), nullptr);
    const auto page = document.page(0, true).toStrongRef();
    QVERIFY(page && page->privateData());
    VyPDFPagePrivateData::TextDocumentsItem *item = page->privateData()->textDocumentsItem();
    QVERIFY(item && item->textDocuments().size() == 1);
    VyPDFPagePrivateData::TextDocument *box = item->textDocuments().first();
    VyPDFTextBoxRedactor redactor;
    // Asks for the one character "F" at the start of the box; the "ake" behind it has to remain
    // readable.
    QVERIFY(redactor.find(page.data(), box, {{0, 0, 'F'}}));
    QVERIFY(redactor.apply());
    VyPDFTextFragWriter().commitPage(page.data());
    const QVector<int> modes = boxRenderModes(&document, box->id());
    QVERIFY(!modes.isEmpty());
    for (int mode : modes)
        QCOMPARE(mode, int(FPDF_TEXTRENDERMODE_INVISIBLE));
    const QString blackened = saveCopy(&document, m_dir.filePath("blackened.pdf"));
    QVERIFY(!blackened.isEmpty());
    const QByteArray text = runPeer("pdftotext", {blackened, "-"}).output;
    QVERIFY2(text.contains("ake") && !text.contains("Fake"), text.constData());
    QVERIFY(drawn(blackened, m_dir.filePath("d.pgm")) == m_imageDrawn);
}

QTEST_MAIN(TestOcrBoxEdit)
#include "tst_ocrboxedit.moc"
