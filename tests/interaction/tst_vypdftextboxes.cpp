// Text boxes on test-made pages: the text box tool (a click makes nothing;
// a drag on a turned page makes a turned box, selected under the editor
// hand), the resize grip's lower bound, a deselected box written back where
// its objects stood, the text formatting commands, a header's top grip and
// a watermark anchored elsewhere in the same place, and a watermark added
// from a template.
#include "VyInteractionTestUtil.h"

#include "VyApplication.h"
#include "VyDocumentWideTextCommands.h"
#include "VyPDFDocumentPrivateData.h"
#include "VyPDFInteractionManager.h"
#include "VyPDFPage.h"
#include "VyPDFPagePrivateData.h"
#include "VyPDFTextEditInteractable.h"
#include "VyPDFTextEditTool.h"
#include "VyPDFTextEditor.h"
#include "VyPDFTextFragWriter.h"
#include "VyPDFHeaderFooterTextEditInteractable.h"
#include "VyPDFTextLayout.h"
#include "VyPDFToolManager.h"
#include "VyPDFWatermarkTemplateManager.h"
#include "VyPDFWatermarkTextEditInteractable.h"
#include "VyTextBlock.h"
#include "VyTextFormatCommands.h"
#include "VyTextFragment.h"
#include "VyTestModalAnswers.h"

#include "../common/VyFontLayerTestUtil.h"
#include "VyTestPdfWriter.h"
#include "VyPeerProgram.h"

#include <fpdf_pageobj.h>
#include <vypdf_content.h>

#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

// Marked ids of the page's objects in order ("-" for unmarked ones).
QStringList objectIds(VyPDFDocumentView *p_view)
{
    const auto page = p_view->pdfDocument()->page(0, true).toStrongRef();
    VyPDFEngineLocker locker;
    QStringList ids;
    for (int i = 0; i < FPDFPage_CountObjects(page->handle()); ++i) {
        FPDF_PAGEOBJECTMARK mark =
                VyPDFPageObj_GetMarkByName(FPDFPage_GetObject(page->handle(), i), "XXVYPDF_TextFrag");
        int id = 0;
        ids << (mark && FPDFPageObjMark_GetParamIntValue(mark, "DocId", &id) ? QString::number(id) : QString("-"));
    }
    return ids;
}

void mouse(VyPDFDocumentSingleView *p_view, QEvent::Type p_type, const QPoint &p_at,
           Qt::KeyboardModifiers p_mods = Qt::NoModifier)
{
    const Qt::MouseButton button = p_type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons held = p_type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(p_type, p_at, p_view->mapToGlobal(p_at), button, held, p_mods);
    event.setAccepted(false);
    VyPDFViewInteraction *interaction = p_view->documentView()->interaction();
    if (p_type == QEvent::MouseButtonPress)
        interaction->mousePressEvent(p_view, &event);
    else if (p_type == QEvent::MouseMove)
        interaction->mouseMoveEvent(p_view, &event);
    else
        interaction->mouseReleaseEvent(p_view, &event);
}

// A free text box at (50, 250), 150 x 40, holding the text in Liberation
// Sans of the size; the document it stores is returned through p_stored.
VyPDFPagePrivateData::TextDocument *addBox(VyPDFDocumentView *p_view, const QString &p_text, double p_size,
                                           VyTextDocument *p_stored)
{
    VyPDFPagePrivateData::TextDocument *text = vyTextItem(p_view)->createTextDocument();
    text->setPosition(QPointF(50, 250));
    text->setSize(QSizeF(150, 40));
    p_stored->setPlainText(p_text);
    VyTextCharFormat format;
    format.setFaceHandle(VyFontLayerTest::handleByPostScriptName("LiberationSans"));
    format.setSize(p_size);
    p_stored->setCharFormatAll(format);
    text->setTextData(p_stored->toByteArray());
    return text;
}

// Selects the box as the text box tool does and paints it once, which
// opens its editor.
VyPDFTextEditInteractable *selectBox(VyPDFDocumentView *p_view, VyPDFPagePrivateData::TextDocument *p_text)
{
    VyReport select(VyReportSource(VyReportSource::Tool, 35), VyReport::Select, VyReport::TextDocuments);
    select.addEntity(new VyPDFBasePrivateData::BaseTextDocumentReportEntity(p_text, 0));
    p_view->handleReport(&select);
    p_view->currentSingleView()->grab();
    return qobject_cast<VyPDFTextEditInteractable *>(vyInteractionManager(p_view)->primary().data());
}

// The lower edge (yMax, from the top) pdftotext reads for the first word of
// that text in a file; -1 when it reads none.
double wordBottom(const QString &p_file, const QString &p_word)
{
    const VyPeerRun run = runPeer(QStringLiteral("pdftotext"), {"-bbox", p_file, "-"});
    const QRegularExpression word("<word xMin=\"[0-9.]+\" yMin=\"[0-9.]+\" xMax=\"[0-9.]+\" yMax=\"([0-9.]+)\">"
                                  + QRegularExpression::escape(p_word) + "</word>");
    const QRegularExpressionMatch match = word.match(QString::fromUtf8(run.output));
    return match.hasMatch() ? match.captured(1).toDouble() : -1.0;
}

} // namespace

class TstVyPDFTextBoxes : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    VyCommandManager m_root;

    QString writePdf(const QString &p_name, int p_rotate, const QByteArray &p_content = QByteArray())
    {
        VyTestPdfWriter pdf;
        VyTestPdfPage page;
        page.mediaBox = QRectF(0, 0, 300, 300);
        page.rotate = p_rotate;
        page.content = p_content;
        pdf.addPage(page);
        const QString path = m_dir.filePath(p_name);
        return pdf.write(path) ? path : QString();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        vyInteractionTestInit();
        VyFTFontScanSources sources;
        sources.folders = VyFTFontDatabase::fontFolders({{"/usr/share/fonts/truetype/liberation2", false}});
        VyFTLibrary::instance()->init(nullptr, sources);
        VyPDFTextLayout::install();
    }
    void cleanupTestCase() { VyFTLibrary::instance()->shutdown(); }

    // 204310 with a template name: a template whose picture does not load
    // adds nothing (with the error); an unknown name adds nothing and still
    // gives the editor hand; a built-in one adds its watermark; a second
    // one is refused while a watermark exists.
    void watermarkFromTemplate()
    {
        const QString store = m_dir.filePath("watermark.tmpl");
        VyApplication::instance()->setWatermarkTemplateManagerFactory(
                [store] { return std::make_shared<VyPDFWatermarkTemplateManager>(store); });
        VyPDFWatermarkTemplateManager *templates = VyApplication::instance()->watermarkTemplateManager();
        QVERIFY(templates);
        const QString notAnImage = m_dir.filePath("picture.png");
        QFile file(notAnImage);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("no picture") > 0);
        file.close();
        VyPDFDocumentPrivateData::WatermarkTextDocument pictured;
        pictured.setImagePath(notAnImage);
        QVERIFY(templates->addUserTemplate("Pictured", &pictured));
        QScopedPointer<VyPDFDocumentView> view(vyMakeInteractionView(writePdf("template.pdf", 0), &m_root));
        auto *item = view->pdfDocument()->privateData()->textDocumentsItem();
        auto run = [&view](const QString &p_name) {
            VyAddEditDocumentWideTextEditCommand command(view.data(), 10);
            VyAddEditDocumentWideTextEditCommand::Arguments arguments;
            arguments.templateName = p_name;
            return command.execute(&arguments, nullptr);
        };
        vyAnswerMessageBox("Invalid file format.", VyMessageBox::Ok, nullptr, true);
        QCOMPARE(run("Pictured"), 1);
        QVERIFY(!item->watermarkTextDocument());
        vyToolManager(view.data())->setActiveTool(0);
        QCOMPARE(run("Unknown"), 0);
        QVERIFY(!item->watermarkTextDocument());
        QCOMPARE(vyToolManager(view.data())->activeToolId(), 1);
        QCOMPARE(run("Draft"), 0);
        QVERIFY(item->watermarkTextDocument());
        QCOMPARE(item->watermarkTextDocument()->rotation(), 45.0);
        vyAnswerMessageBox("A watermark already exists in the document, remove it first to add new one.",
                           VyMessageBox::Ok);
        QCOMPARE(run("Original"), 1);
        QVERIFY(templates->removeUserTemplate("Pictured"));
    }

    void clickMakesNothing()
    {
        QScopedPointer<VyPDFDocumentView> view(vyMakeInteractionView(writePdf("click.pdf", 0), &m_root));
        VyPDFDocumentSingleView *single = view->currentSingleView();
        vyToolManager(view.data())->setActiveTool(VyPDFTextEditTool::Id);
        const QPoint at = vyWidgetPoint(single, QPointF(100, 200));
        mouse(single, QEvent::MouseButtonPress, at);
        mouse(single, QEvent::MouseButtonRelease, at);
        QCOMPARE(vyToolManager(view.data())->activeToolId(), VyPDFTextEditTool::Id);
        QVERIFY(vyTextItem(view.data())->textDocuments().isEmpty());
        auto *tool = qobject_cast<VyPDFTextEditTool *>(vyToolManager(view.data())->activeTool());
        QVERIFY(tool && !tool->isDrawing());
    }

    // On a page turned by 90° the box turns with it; the editor hand takes
    // over with the new box selected.
    void dragOnTurnedPage()
    {
        QScopedPointer<VyPDFDocumentView> view(vyMakeInteractionView(writePdf("turned.pdf", 90), &m_root));
        VyPDFDocumentSingleView *single = view->currentSingleView();
        vyToolManager(view.data())->setActiveTool(VyPDFTextEditTool::Id);
        const QPoint from = vyWidgetPoint(single, QPointF(50, 50));
        const QPoint to = vyWidgetPoint(single, QPointF(150, 200));
        mouse(single, QEvent::MouseButtonPress, from);
        mouse(single, QEvent::MouseMove, to);
        mouse(single, QEvent::MouseButtonRelease, to);
        QCOMPARE(vyToolManager(view.data())->activeToolId(), 1);
        VyPDFPagePrivateData::TextDocumentsItem *item = vyTextItem(view.data());
        QCOMPARE(item->textDocuments().size(), 1);
        QCOMPARE(item->textDocuments().first()->rotation(), 90.0);
        auto *box = qobject_cast<VyPDFTextEditInteractable *>(vyInteractionManager(view.data())->primary().data());
        QVERIFY(box);
        QCOMPARE(box->pageTextDocument(), item->textDocuments().first());
    }

    // Dragging the resize grip past the origin stops 0.1 pt from it.
    void resizeStopsAtMinimum()
    {
        QScopedPointer<VyPDFDocumentView> view(vyMakeInteractionView(writePdf("resize.pdf", 0), &m_root));
        VyPDFPagePrivateData::TextDocument *text = vyTextItem(view.data())->createTextDocument();
        text->setPosition(QPointF(50, 250));
        text->setSize(QSizeF(100, 50));
        VyPDFTextEditInteractable box(view.data(), text, 0);
        box.dragHandleTo(2, QPointF(10, 290), Qt::NoModifier);
        box.storeFrame();
        QVERIFY(qAbs(text->size().width() - VyPDFTextEditInteractable::MinimumSize) < 1e-9);
        QVERIFY(qAbs(text->size().height() - VyPDFTextEditInteractable::MinimumSize) < 1e-9);
        QCOMPARE(text->position(), QPointF(50, 250));
        QVERIFY(qAbs(text->rotation()) < 1e-9);
        // The move grip keeps the size.
        text->setSize(QSizeF(100, 50));
        VyPDFTextEditInteractable moved(view.data(), text, 0);
        moved.dragHandleTo(0, QPointF(20, 200), Qt::NoModifier);
        moved.storeFrame();
        QCOMPARE(text->position(), QPointF(20, 200));
        QCOMPARE(text->size(), QSizeF(100, 50));
    }

    // The box's objects stand between two squares; editing and letting the
    // box go writes the new text where they stood.
    void deselectedBoxIsWrittenAtItsOldPlace()
    {
        const QByteArray squares =
                VyTestPdfWriter::fillRect(10, 10, 20, 20, 1, 0, 0) + VyTestPdfWriter::fillRect(40, 10, 20, 20, 0, 0, 1);
        QScopedPointer<VyPDFDocumentView> view(vyMakeInteractionView(writePdf("order.pdf", 0, squares), &m_root));
        VyPDFDocumentSingleView *single = view->currentSingleView();
        vyToolManager(view.data())->setActiveTool(1);
        VyTextDocument doc;
        VyPDFPagePrivateData::TextDocument *text = addBox(view.data(), "Old", 14, &doc);
        {
            const auto page = view->pdfDocument()->page(0, true).toStrongRef();
            VyPDFEngineLocker locker;
            VyPDFTextFragWriter writer;
            QCOMPARE(writer.writeTextDocument(page.data(), text->id(), &doc, text->position(), 0, true, text->size(),
                                              true, FPDFPage_GetObject(page->handle(), 0), true),
                     1);
        }
        QCOMPARE(objectIds(view.data()), QStringList({"-", "0", "-"}));

        VyPDFTextEditInteractable *box = selectBox(view.data(), text);
        QVERIFY(box && box->editor());
        QCOMPARE(objectIds(view.data()), QStringList({"-", "-"}));
        QKeyEvent key(QEvent::KeyPress, Qt::Key_End, Qt::ControlModifier | Qt::AltModifier);
        box->editor()->keyPressEvent(single, &key);
        QKeyEvent typed(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, "x");
        box->editor()->keyPressEvent(single, &typed);

        vyInteractionManager(view.data())->clearSelection();
        QCOMPARE(objectIds(view.data()), QStringList({"-", "0", "-"}));
        VyTextDocument stored;
        stored.fromByteArray(text->textData(), ContentLoaded);
        QCOMPARE(stored.toPlainText(), QString("Oldx"));
        // The history went to the text document: the next box continues it.
        QVERIFY(text->attachedObject());
    }

    // One click on a box under the editor hand, and letting it go, changes
    // nothing: the document stays unmodified, for a box of text recognised
    // over a scan (written invisibly) as for a visible one.
    void clickOnABoxLeavesTheDocumentUnmodified_data()
    {
        QTest::addColumn<bool>("invisible");
        QTest::newRow("recognised text") << true;
        QTest::newRow("visible text") << false;
    }

    void clickOnABoxLeavesTheDocumentUnmodified()
    {
        QFETCH(bool, invisible);
        QScopedPointer<VyPDFDocumentView> view(vyMakeInteractionView(writePdf("click-box.pdf", 0), &m_root));
        VyPDFDocumentSingleView *single = view->currentSingleView();
        vyToolManager(view.data())->setActiveTool(1);
        VyTextDocument doc;
        VyPDFPagePrivateData::TextDocument *text = addBox(view.data(), "Scanned words", 12, &doc);
        text->setTextRenderMode(invisible ? 3 : 0);
        {
            const auto page = view->pdfDocument()->page(0, true).toStrongRef();
            VyPDFEngineLocker locker;
            VyPDFTextFragWriter writer;
            writer.setInvisibleText(invisible);
            QCOMPARE(writer.writeTextDocument(page.data(), text->id(), &doc, text->position(), 0, true, text->size(),
                                              true, nullptr, true),
                     1);
        }
        const QByteArray stored = text->textData();
        view->pdfDocument()->setModified(false);
        const QPoint at = vyWidgetPoint(single, QPointF(80, 235));
        mouse(single, QEvent::MouseMove, at);
        mouse(single, QEvent::MouseButtonPress, at);
        mouse(single, QEvent::MouseButtonRelease, at);
        single->grab();
        auto *box = qobject_cast<VyPDFTextEditInteractable *>(vyInteractionManager(view.data())->primary().data());
        QVERIFY(box);
        QCOMPARE(box->pageTextDocument(), text);
        QVERIFY(!view->pdfDocument()->isModified());
        vyInteractionManager(view.data())->clearSelection();
        QVERIFY(!view->pdfDocument()->isModified());
        QCOMPARE(text->textData(), stored);
    }

    // The page of a box whose editor is open stays loaded while the view
    // goes through the other pages beyond the page budget; the edit lands.
    void openEditorKeepsItsPageLoaded()
    {
        VyTestPdfWriter pdf;
        for (int i = 0; i < 12; ++i) {
            VyTestPdfPage page;
            page.mediaBox = QRectF(0, 0, 300, 300);
            pdf.addPage(page);
        }
        const QString path = m_dir.filePath("budget.pdf");
        QVERIFY(pdf.write(path));
        QScopedPointer<VyPDFDocumentView> view(vyMakeInteractionView(path, &m_root));
        VyPDFDocumentSingleView *single = view->currentSingleView();
        VyPDFDocument *document = view->pdfDocument();
        vyToolManager(view.data())->setActiveTool(1);
        VyTextDocument doc;
        VyPDFPagePrivateData::TextDocument *text = addBox(view.data(), "Old", 14, &doc);
        VyPDFTextEditInteractable *box = selectBox(view.data(), text);
        QVERIFY(box && box->editor());
        document->setPageBudget(1);
        const int elsewhere = 0;
        for (int i = 1; i < document->pageCount(); ++i) {
            document->page(i, true);
            document->setShownPages(&elsewhere, {i});
            QVERIFY(document->isPageLoaded(0));
        }
        QKeyEvent key(QEvent::KeyPress, Qt::Key_End, Qt::ControlModifier | Qt::AltModifier);
        box->editor()->keyPressEvent(single, &key);
        QKeyEvent typed(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, "x");
        box->editor()->keyPressEvent(single, &typed);
        vyInteractionManager(view.data())->clearSelection();
        document->setShownPages(&elsewhere, {});
        VyTextDocument stored;
        stored.fromByteArray(text->textData(), ContentLoaded);
        QCOMPARE(stored.toPlainText(), QString("Oldx"));
    }

    // 203800 from custom data clamps; 203900 unchecked changes nothing.
    void formattingCommands()
    {
        QScopedPointer<VyPDFDocumentView> view(vyMakeInteractionView(writePdf("commands.pdf", 0), &m_root));
        vyToolManager(view.data())->setActiveTool(1);
        VyTextDocument doc;
        VyPDFTextEditInteractable *box = selectBox(view.data(), addBox(view.data(), "Text", 12, &doc));
        QVERIFY(box && box->editor());
        const VyTextCharFormat format = doc.firstCharFormat();
        box->editor()->cursor()->select(VyTextCursor::Document);
        VyCommandManager *commands = view->commandManager();
        QVERIFY(commands->isCommandEnabled(203800));

        VyEditTextOpacityCommand opacity(view.data());
        opacity.customData().insert("opacity", 1.5);
        QCOMPARE(opacity.execute(nullptr, nullptr), 0);
        QCOMPARE(box->editor()->currentCharFormat().opacity(), 1.0);
        opacity.customData().insert("opacity", 0.25);
        opacity.execute(nullptr, nullptr);
        // Opacity is kept in 16 bits.
        QVERIFY(qAbs(box->editor()->currentCharFormat().opacity() - 0.25) < 1e-3);

        VyEditTextColorCommand color(view.data());
        color.customData().insert("color", QColor(255, 0, 0, 100));
        color.execute(nullptr, nullptr);
        QCOMPARE(box->editor()->currentCharFormat().rgb(), QColor(255, 0, 0));
        QVERIFY(qAbs(box->editor()->currentCharFormat().opacity() - 0.25) < 1e-3);

        VyEditTextAlignCommand centre(view.data(), 1);
        centre.setChecked(false);
        QCOMPARE(centre.execute(nullptr, nullptr), 0);
        QCOMPARE(box->editor()->currentBlockFormat().alignment(), 0);
        centre.setChecked(true);
        centre.execute(nullptr, nullptr);
        QCOMPARE(box->editor()->currentBlockFormat().alignment(), 1);

        // An unknown face number does nothing.
        VyEditTextFontCommand font(view.data());
        font.customData().insert("font", qlonglong(999999));
        QCOMPARE(font.execute(nullptr, nullptr), 0);
        QCOMPARE(box->editor()->currentCharFormat().faceHandle(), format.faceHandle());
        vyInteractionManager(view.data())->clearSelection();
        QVERIFY(!commands->isCommandEnabled(203800));
    }

    // The top grip 20 pt down moves the header down and adds 20 to its top
    // margin; the bottom margin is 0.
    void headerTopGrip()
    {
        QScopedPointer<VyPDFDocumentView> view(vyMakeInteractionView(writePdf("header.pdf", 0), &m_root));
        VyPDFDocumentSingleView *single = view->currentSingleView();
        auto *wide = view->pdfDocument()->privateData()->textDocumentsItem();
        VyPDFDocumentPrivateData::HeaderFooterTextDocument *header = wide->headerTextDocument();
        const double top = header->topMargin();
        VyPDFHeaderFooterTextEditInteractable box(view.data(), header, 0);
        QCOMPARE(box.handles().size(), 8);
        QVERIFY(box.handles().at(7).hitTestable && !box.handles().at(3).hitTestable);
        VyPDFInteractableHandle &grip = box.handles()[7];
        const QPointF start = grip.position;
        box.beginHandleDrag(single, &grip, Qt::NoModifier);
        grip.position = start - QPointF(0, 20);
        box.dragHandle(single, &grip, start, start, Qt::NoModifier);
        box.endHandleDrag(single, &grip, Qt::NoModifier);
        QVERIFY2(qAbs(header->topMargin() - (top + 20)) < 0.01, qPrintable(QString::number(header->topMargin())));
        QCOMPARE(header->bottomMargin(), 0.0);
    }

    // A box rebuilt from a page's lines keeps each line whole: letters typed
    // at the end of its widest line widen the box rather than wrap that line
    // onto the next. The box keeps its lines and height, the typed letters
    // take no spacing, and saved, the lines below stand where they stood.
    // A width given by the grips makes it a box that wraps.
    void typingIntoRebuiltTextKeepsTheLines()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("pdftotext is missing");
        VyTestPdfWriter pdf;
        VyTestPdfPage sheet;
        sheet.mediaBox = QRectF(0, 0, 300, 300);
        sheet.entries = "/Resources " + VyTestPdfWriter::fontResources({VyTestPdfWriter::type1Font()});
        sheet.content = VyTestPdfWriter::text(20, 250, 12, "A short first line")
                        + VyTestPdfWriter::text(20, 236, 12, "The widest line of this little page")
                        + VyTestPdfWriter::text(20, 222, 12, "and the last one");
        pdf.addPage(sheet);
        const QString path = m_dir.filePath("rebuilt.pdf");
        QVERIFY(pdf.write(path));
        QScopedPointer<VyPDFDocumentView> view(vyMakeInteractionView(path, &m_root));
        VyPDFDocumentSingleView *single = view->currentSingleView();
        VyPDFPagePrivateData::TextDocument *text = nullptr;
        {
            const auto page = view->pdfDocument()->page(0, true).toStrongRef();
            page->selectAllText();
            const VyTextEditsGenerationReport report = page->convertSelectedTextToEdits(false);
            QCOMPARE(report.documents.size(), 1);
            text = report.documents.first().first;
        }
        const QString rebuilt = m_dir.filePath("rebuilt-saved.pdf");
        QCOMPARE(view->pdfDocument()->saveAs(rebuilt, 0, nullptr, true, false, 4), 0);
        const double lastBottom = wordBottom(rebuilt, "last");
        const double widestBottom = wordBottom(rebuilt, "widest");
        QVERIFY(lastBottom > widestBottom && widestBottom > 0);
        const QSizeF size = text->size();

        // Opened, the box is as it was made: nothing changed.
        view->pdfDocument()->setModified(false);
        vyToolManager(view.data())->setActiveTool(1);
        VyPDFTextEditInteractable *box = selectBox(view.data(), text);
        QVERIFY(box && box->editor());
        QVERIFY(!view->pdfDocument()->isModified());
        QCOMPARE(text->size(), size);
        VyTextDocument *edited = box->editor()->document();
        auto lineCount = [&edited]() {
            int lines = 0;
            for (int i = 0; i < edited->blockCount(); ++i)
                lines += edited->block(i)->lines().size();
            return lines;
        };
        QCOMPARE(lineCount(), 3);
        single->grab();
        QVERIFY(!box->handles().at(2).visible && !box->handles().at(2).hitTestable);
        const QString plain = edited->toPlainText();
        const int at = plain.indexOf(QStringLiteral("page")) + 4;
        QVERIFY(at > 4);
        box->editor()->cursor()->setPosition(at, false);
        for (const QChar c : QStringLiteral(" now")) {
            QKeyEvent typed(QEvent::KeyPress, c == ' ' ? Qt::Key_Space : Qt::Key_N, Qt::NoModifier, QString(c));
            box->editor()->keyPressEvent(single, &typed);
        }
        single->grab();
        QCOMPARE(edited->toPlainText(), plain.left(at) + " now" + plain.mid(at));
        QCOMPARE(lineCount(), 3);
        // The box grew with its text while edited: its resize grip stays
        // off, as for any box being edited.
        QVERIFY(!box->handles().at(2).visible && !box->handles().at(2).hitTestable);
        for (int i = at; i < at + 4; ++i) {
            const VyTextPositionInfo info = edited->locate(i, true, true, false, false, false);
            QVERIFY(info.fragment);
            QCOMPARE(info.fragment->charFormat().characterSpacing(), 0.0);
        }

        vyInteractionManager(view.data())->clearSelection();
        QVERIFY2(qAbs(text->size().height() - size.height()) < 0.01,
                 qPrintable(QString("%1 -> %2").arg(size.height()).arg(text->size().height())));
        QVERIFY(text->size().width() > size.width() + 10);
        const QString saved = m_dir.filePath("typed.pdf");
        QCOMPARE(view->pdfDocument()->saveAs(saved, 0, nullptr, true, false, 4), 0);
        QVERIFY2(qAbs(wordBottom(saved, "last") - lastBottom) < 0.1, qPrintable(QString::number(lastBottom)));
        QVERIFY(qAbs(wordBottom(saved, "now") - widestBottom) < 0.1);

        // Narrowed by its grip, the box keeps the width given and wraps.
        const double wide = text->size().width();
        {
            VyPDFTextEditInteractable grip(view.data(), text, 0);
            const QPointF far = grip.handles().at(2).position;
            grip.dragHandleTo(2, far - QPointF(60, 0), Qt::NoModifier);
            grip.endHandleDrag(single, nullptr, Qt::NoModifier);
        }
        QVERIFY(!text->followsText());
        QVERIFY2(qAbs(text->size().width() - (wide - 60)) < 0.01, qPrintable(QString::number(text->size().width())));
        box = selectBox(view.data(), text);
        QVERIFY(box && box->editor());
        edited = box->editor()->document();
        QVERIFY(lineCount() > 3);
    }

    // Anchoring the watermark at the left top corner keeps it where it was.
    void watermarkAnchoringKeepsPlace()
    {
        QScopedPointer<VyPDFDocumentView> view(vyMakeInteractionView(writePdf("watermark.pdf", 0), &m_root));
        auto *wide = view->pdfDocument()->privateData()->textDocumentsItem();
        VyPDFDocumentPrivateData::WatermarkTextDocument *mark = wide->createTextWatermark("Draft");
        QVERIFY(mark);
        QCOMPARE(mark->anchoring(), int(VyPDFDocumentPrivateData::Center));
        VyPDFWatermarkTextEditInteractable box(view.data(), mark, 0);
        const QPolygonF before = box.boxPolygon(0, QSizeF());
        box.setAnchoring(VyPDFDocumentPrivateData::LeftTop);
        QCOMPARE(mark->anchoring(), int(VyPDFDocumentPrivateData::LeftTop));
        const QPolygonF after = box.boxPolygon(0, QSizeF());
        QCOMPARE(after.size(), before.size());
        for (int i = 0; i < before.size(); ++i)
            QVERIFY(QLineF(before.at(i), after.at(i)).length() < 1e-6);
    }
};

int main(int argc, char **argv)
{
    // The watermark templates are reached through the application.
    VyApplication app(argc, argv);
    TstVyPDFTextBoxes test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_vypdftextboxes.moc"
