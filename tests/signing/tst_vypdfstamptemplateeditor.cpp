// The stamp template editor and its canvas: the proposed name, sizes in the
// user's unit turned into points, presets and point counts, the checks
// before a template is added, texts (placeholders kept, formatting of the
// selected ones, deleting, dragging held inside the stamp), and a template
// made here placed by the stamp tool and read back by other programs.
#include "../interaction/VyInteractionTestUtil.h"

#include "VyPDFCommentStampTool.h"
#include "VyPDFStampTemplate.h"
#include "VyPDFStampTemplateEditor.h"
#include "VyPDFStampTemplateEditorCanvas.h"
#include "VySigning.h"

#include "VyTextFormatWOCItem.h"

#include "VyApplication.h"
#include "VyCommandId.h"
#include "VyInputWidgets.h"
#include "VyMenu.h"
#include "VyPDFAnnotationHelper.h"
#include "VyPDFAuthorNameProvider.h"
#include "VyPDFTextLayout.h"
#include "VyTextDocument.h"

#include "../common/VyFontLayerTestUtil.h"
#include "VyPeerProgram.h"
#include "VyTestModalAnswers.h"
#include "VyTestWholeTexts.h"

#include <QRegularExpression>
#include "VyTestPdfWriter.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGraphicsPathItem>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTemporaryDir>

namespace {

class TestAuthor : public VyPDFAuthorNameProvider
{
public:
    QString authorName() const override { return QStringLiteral("Tester"); }
};

const VyFTFontDBFace *liberationSans()
{
    VyFTFontDatabase *database = VyFontLayerTest::database();
    return database->findFaceByPostScriptName(database->faces(), "LiberationSans", Qt::CaseSensitive, false);
}

const char *const EmptyWarning = "No stamp has been added because it is completly empty.";

} // namespace

class TestStampTemplateEditor : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void defaultName_data();
    void defaultName();
    void centimetres();
    void unitSwitch();
    void pointCounts_data();
    void pointCounts();
    void refused_data();
    void refused();
    void textsOnly();
    void texts();
    void formatting();
    void deleting();
    void dragHeldInside();
    void showModalAddsAndCloses();
    void placedByTheStampTool();

private:
    // A new editor, with LiberationSans for its texts.
    VyPDFStampTemplateEditor *newEditor();
    VyPDFStampTemplateEditorTextDocumentGraphicsItem *addText(const QString &p_text);
    // "Add" answered No to "Close the window now?".
    void addKeepingOpen();

    QTemporaryDir m_dir;
    VyPDFStampTemplateManager *m_stamps = nullptr;
    QScopedPointer<VyPDFStampTemplateEditor> m_editor;
};

void TestStampTemplateEditor::initTestCase()
{
    QVERIFY(m_dir.isValid());
    vyInteractionTestInit();
    VyFontLayerTest::startOnLiberation();
    VyPDFTextLayout::install();
    VyPDFAnnotationHelper::setAuthorNameProvider(std::make_shared<TestAuthor>());
    VySigning::install(VyApplication::instance());
    const QString store = m_dir.filePath("stamp.tmpl");
    VyApplication::instance()->setStampTemplateManagerFactory(
            [store] { return std::make_shared<VyPDFStampTemplateManager>(store); });
    m_stamps = VyApplication::instance()->stampTemplateManager();
    QVERIFY(m_stamps);
    QVERIFY(liberationSans());
}

void TestStampTemplateEditor::cleanupTestCase()
{
    m_editor.reset();
    VyPDFAnnotationHelper::setAuthorNameProvider(nullptr);
    VyFontLayerTest::stop();
}

void TestStampTemplateEditor::init()
{
    vyAppSettings()->setValue(QStringLiteral("measure/unit"), 1);
}

void TestStampTemplateEditor::cleanup()
{
    m_editor.reset();
    m_stamps->removeAllUserTemplates();
}

VyPDFStampTemplateEditor *TestStampTemplateEditor::newEditor()
{
    m_editor.reset(new VyPDFStampTemplateEditor);
    m_editor->textFormatItem()->setFontFace(liberationSans(), false);
    return m_editor.data();
}

VyPDFStampTemplateEditorTextDocumentGraphicsItem *TestStampTemplateEditor::addText(const QString &p_text)
{
    m_editor->textComboBox()->setEditText(p_text);
    m_editor->addTextButton()->click();
    const QList<VyPDFStampTemplateEditorTextDocumentGraphicsItem *> items = m_editor->scene()->textItems();
    return items.isEmpty() ? nullptr : items.last();
}

void TestStampTemplateEditor::addKeepingOpen()
{
    vyAnswerMessageBox("Close the window now?", VyMessageBox::No);
    m_editor->addTemplateButton()->click();
}

// The first "Stamp<n>" no template has.
void TestStampTemplateEditor::defaultName_data()
{
    QTest::addColumn<QStringList>("taken");
    QTest::addColumn<QString>("proposed");
    QTest::newRow("none taken") << QStringList() << "Stamp1";
    QTest::newRow("Stamp1 taken") << QStringList({"Stamp1"}) << "Stamp2";
    QTest::newRow("Stamp1 to Stamp3 taken") << QStringList({"Stamp3", "Stamp1", "Stamp2"}) << "Stamp4";
    QTest::newRow("a gap") << QStringList({"Stamp2"}) << "Stamp1";
}

void TestStampTemplateEditor::defaultName()
{
    QFETCH(QStringList, taken);
    QFETCH(QString, proposed);
    for (const QString &name : taken)
        QVERIFY(m_stamps->addUserTemplate(VyPDFStampTemplate(name, VyPDFStampTemplate::User)));
    QCOMPARE(newEditor()->nameLineEdit()->text(), proposed);
    QCOMPARE(m_editor->nameLineEdit()->maxLength(), 32);
}

// In centimetres the boxes round 150 × 50 points and the 5-point stroke to
// four decimals; the template keeps what they show, the outlines come from
// the canvas of whole pixels.
void TestStampTemplateEditor::centimetres()
{
    newEditor();
    QCOMPARE(m_editor->widthSpinBox()->value(), 5.2917);
    QCOMPARE(m_editor->heightSpinBox()->value(), 1.7639);
    QCOMPARE(m_editor->strokeWidthSpinBox()->value(), 0.1764);
    QCOMPARE(m_editor->widthUnitComboBox()->currentText(), QString("cm"));
    const double scale = VyApplication::instance()->dpiScale();
    QCOMPARE(m_editor->canvasSize(), QSize(int(scale * 150.0009), int(scale * 50.0003)));
    m_editor->cornerGroupBox()->setChecked(true);
    m_editor->onShapeCornerGroupBoxClicked();
    m_editor->rotationSpinBox()->setValue(-12.5);
    addKeepingOpen();
    const VyPDFStampTemplate *added = nullptr;
    for (const VyPDFStampTemplate *entry : m_stamps->templates())
        if (entry->name() == "Stamp1")
            added = entry;
    QVERIFY(added);
    QCOMPARE(added->kind(), int(VyPDFStampTemplate::User));
    QVERIFY2(qAbs(added->size().width() - 150.0009) < 5e-5, qPrintable(QString::number(added->size().width(), 'f', 6)));
    QVERIFY2(qAbs(added->size().height() - 50.0003) < 5e-5,
             qPrintable(QString::number(added->size().height(), 'f', 6)));
    QCOMPARE(added->rotation(), -12.5);
    QCOMPARE(added->shapes().size(), 3);
    const VyPDFStampTemplateShape &shape = added->shapes().first();
    QVERIFY(shape.stroke && shape.fill);
    QVERIFY2(qAbs(shape.strokeWidth - 5.0003) < 5e-4, qPrintable(QString::number(shape.strokeWidth, 'f', 6)));
    QCOMPARE(shape.strokeColor, QColor(48, 128, 255));
    QCOMPARE(shape.fillColor, QColor(96, 160, 255, 200));
    // Rounded: ten points in place of each of the four corners, all inside
    // the stamp (less than a canvas pixel short of it).
    QCOMPARE(shape.polygons.size(), 1);
    QCOMPARE(shape.polygons.first().size(), 40);
    const QRectF box = QPolygonF(shape.polygons.first()).boundingRect();
    const double pixel = 72.0 / (72.0 * scale);
    QVERIFY2(box.left() >= 0 && box.top() >= 0 && box.right() <= 150.0009 && box.bottom() <= 50.0003,
             qPrintable(QString("%1 %2 %3 %4").arg(box.left()).arg(box.top()).arg(box.right()).arg(box.bottom())));
    QVERIFY(box.right() > 150.0009 - 2.6 - pixel && box.bottom() > 50.0003 - 2.6 - pixel);
    // The extra lines are off: records without polygons.
    QVERIFY(added->shapes().at(1).polygons.isEmpty() && added->shapes().at(2).polygons.isEmpty());
}

// Every unit box follows a change of one of them; values are converted and
// rounded to four decimals on the way.
void TestStampTemplateEditor::unitSwitch()
{
    vyAppSettings()->setValue(QStringLiteral("measure/unit"), 4);
    newEditor();
    QCOMPARE(m_editor->widthSpinBox()->value(), 150.0);
    m_editor->widthUnitComboBox()->setCurrentIndex(0);
    QCOMPARE(m_editor->lengthUnit(), 0);
    QCOMPARE(m_editor->heightUnitComboBox()->currentIndex(), 0);
    QCOMPARE(m_editor->strokeWidthUnitComboBox()->currentIndex(), 0);
    QCOMPARE(m_editor->widthSpinBox()->value(), 0.0529);
    m_editor->strokeWidthUnitComboBox()->setCurrentIndex(4);
    QCOMPARE(m_editor->widthUnitComboBox()->currentIndex(), 4);
    QCOMPARE(m_editor->widthSpinBox()->value(), 149.9528);
    // The canvas follows the size once the timer runs out.
    QVERIFY(m_editor->sizeTimer()->isActive());
    m_editor->sizeTimer()->stop();
    m_editor->onSizeChangedTimerTimeout();
    QCOMPARE(m_editor->scene()->sceneRect().size().toSize(), m_editor->canvasSize());
}

// A preset sets count and phase; a typed count sets the phase that stands
// the polygon on its base.
void TestStampTemplateEditor::pointCounts_data()
{
    QTest::addColumn<int>("preset");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("points");
    QTest::addColumn<int>("phase");
    QTest::newRow("Diamond") << 2 << -1 << 4 << 0;
    QTest::newRow("Triangle") << 0 << -1 << 3 << 90;
    QTest::newRow("Ellipse") << 4 << -1 << 30 << 0;
    QTest::newRow("typed 5") << -1 << 5 << 5 << 18;
    QTest::newRow("typed 8") << -1 << 8 << 8 << 22;
    QTest::newRow("typed 11") << -1 << 11 << 11 << 0;
}

void TestStampTemplateEditor::pointCounts()
{
    QFETCH(int, preset);
    QFETCH(int, count);
    QFETCH(int, points);
    QFETCH(int, phase);
    newEditor();
    QCOMPARE(m_editor->shapePresetComboBox()->currentText(), QString("Rectangle / Square"));
    if (preset >= 0)
        m_editor->shapePresetComboBox()->setCurrentIndex(preset);
    else
        m_editor->pointCountSpinBox()->setValue(count);
    QCOMPARE(m_editor->pointCountSpinBox()->value(), points);
    QCOMPARE(m_editor->rotationPhaseSpinBox()->value(), phase);
    // The canvas shows the new polygon.
    const QList<QPolygonF> outline = m_editor->scene()->shapeItem()->path().toSubpathPolygons();
    QCOMPARE(outline.size(), 1);
    const int closing = outline.first().isClosed() ? 1 : 0;
    QCOMPARE(outline.first().size() - closing, points);
}

// What "Add" refuses, each with its message; the editor stays as it was.
void TestStampTemplateEditor::refused_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<double>("width");
    QTest::addColumn<bool>("stroke");
    QTest::addColumn<bool>("fill");
    QTest::addColumn<int>("fillOpacity");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty name") << "" << 5.0 << true << true << 200
                                << "The name of the user stamp template can not be empty.";
    QTest::newRow("built-in name") << "Approved" << 5.0 << true << true << 200
                                   << "A stamp template with this name already exist.";
    QTest::newRow("no width") << "Mine" << 0.0 << true << true << 200
                              << "The current width and height of the stamp template is invalid.";
    QTest::newRow("neither stroke nor fill") << "Mine" << 5.0 << false << false << 200 << EmptyWarning;
    QTest::newRow("a transparent fill") << "Mine" << 5.0 << false << true << 0 << EmptyWarning;
}

void TestStampTemplateEditor::refused()
{
    QFETCH(QString, name);
    QFETCH(double, width);
    QFETCH(bool, stroke);
    QFETCH(bool, fill);
    QFETCH(int, fillOpacity);
    QFETCH(QString, message);
    newEditor();
    m_editor->nameLineEdit()->setText(name);
    m_editor->widthSpinBox()->setValue(width);
    m_editor->strokeGroupBox()->setChecked(stroke);
    m_editor->fillGroupBox()->setChecked(fill);
    m_editor->fillOpacitySlider()->setValue(fillOpacity);
    m_editor->onShapeFillGroupBoxClicked();
    const int before = m_stamps->count();
    vyAnswerMessageBox(message, VyMessageBox::Ok);
    m_editor->addTemplateButton()->click();
    QCOMPARE(m_stamps->count(), before);
    QCOMPARE(m_editor->nameLineEdit()->text(), name);
    // A name of spaces is a name.
    if (message == QLatin1String(EmptyWarning)) {
        addText("x");
        m_editor->nameLineEdit()->setText("   ");
        addKeepingOpen();
        QVERIFY(m_stamps->isUserTemplate("   "));
    }
}

// Texts alone make a stamp: three shape records that draw nothing, the
// texts in the order they were added, at their places in points.
void TestStampTemplateEditor::textsOnly()
{
    newEditor();
    m_editor->strokeGroupBox()->setChecked(false);
    m_editor->fillGroupBox()->setChecked(false);
    m_editor->onShapeStrokeGroupBoxClicked();
    QVERIFY(m_editor->scene()->isEmpty());
    VyPDFStampTemplateEditorTextDocumentGraphicsItem *first = addText("First");
    VyPDFStampTemplateEditorTextDocumentGraphicsItem *second = addText("Second");
    QVERIFY(first && second);
    const double scale = VyApplication::instance()->dpiScale();
    second->setPos(30 * scale, 12 * scale);
    VyPDFStampTemplate stamp("Texts", VyPDFStampTemplate::User);
    m_editor->scene()->fillTemplate(stamp);
    QCOMPARE(stamp.shapes().size(), 3);
    for (const VyPDFStampTemplateShape &shape : stamp.shapes())
        QVERIFY(shape.polygons.isEmpty() || (!shape.stroke && !shape.fill));
    QCOMPARE(stamp.texts().size(), 2);
    QCOMPARE(stamp.texts().at(0).text, QString("First"));
    QCOMPARE(stamp.texts().at(1).text, QString("Second"));
    QVERIFY(qAbs(stamp.texts().at(1).position.x() - 30) < 1e-9 && qAbs(stamp.texts().at(1).position.y() - 12) < 1e-9);
    QCOMPARE(stamp.texts().at(0).fontId, liberationSans()->fontId());
    addKeepingOpen();
    QVERIFY(m_stamps->isUserTemplate("Stamp1"));
}

// A dynamic entry puts its placeholder into the edit text; the canvas shows
// it realised, the template keeps the placeholder. An empty text is refused.
void TestStampTemplateEditor::texts()
{
    newEditor();
    vyAnswerMessageBox("Enter some text first.", VyMessageBox::Ok);
    m_editor->addTextButton()->click();
    QVERIFY(m_editor->scene()->textItems().isEmpty());

    m_editor->sideToolButtons().at(2)->click();
    QCOMPARE(m_editor->sidePages()->currentIndex(), 2);
    QVERIFY(m_editor->sideToolButtons().at(2)->isChecked() && !m_editor->sideToolButtons().at(0)->isChecked());
    QCOMPARE(m_editor->textComboBox()->currentText(), QString());
    QCOMPARE(m_editor->textComboBox()->itemText(0), QString("Dynamic: Date"));
    m_editor->textComboBox()->setCurrentIndex(0);
    QCOMPARE(m_editor->textComboBox()->currentText(), QString("$Date$"));
    m_editor->addTextButton()->click();
    QCOMPARE(m_editor->sidePages()->currentIndex(), 0);
    QVERIFY(m_editor->sideToolButtons().at(0)->isChecked());
    QCOMPARE(m_editor->textComboBox()->count(), 5);
    const QList<VyPDFStampTemplateEditorTextDocumentGraphicsItem *> items = m_editor->scene()->textItems();
    QCOMPARE(items.size(), 1);
    QCOMPARE(items.first()->text(), QString("$Date$"));
    QCOMPARE(items.first()->document()->toPlainText(), QDate::currentDate().toString("dd.MM.yyyy"));
    QVERIFY(!items.first()->isSelected());
    VyPDFStampTemplate stamp("Dated", VyPDFStampTemplate::User);
    m_editor->scene()->fillTemplate(stamp);
    QCOMPARE(stamp.texts().size(), 1);
    QCOMPARE(stamp.texts().first().text, QString("$Date$"));
    QCOMPARE(stamp.texts().first().size, 12.0);
    QCOMPARE(stamp.texts().first().color, QColor(Qt::black));

    // A text without a face is shown but not stored.
    m_editor->scene()->addItem(
            new VyPDFStampTemplateEditorTextDocumentGraphicsItem("No face", "No face", VyTextCharFormat()));
    QCOMPARE(m_editor->scene()->textItems().size(), 2);
    m_editor->scene()->fillTemplate(stamp);
    QCOMPARE(stamp.texts().size(), 1);
}

// Format changes reach the selected texts only: a colour keeps the
// opacity and the opacity keeps the colour; selecting a text shows its
// format in the text format item.
void TestStampTemplateEditor::formatting()
{
    newEditor();
    VyTextFormatWOCCustomRibbonItem *format = m_editor->textFormatItem();
    format->setOpacity(0.5);
    VyPDFStampTemplateEditorTextDocumentGraphicsItem *chosen = addText("Chosen");
    VyPDFStampTemplateEditorTextDocumentGraphicsItem *other = addText("Other");
    QVERIFY(chosen && other);
    QSignalSpy selections(m_editor->scene(), &VyPDFStampTemplateEditorGraphicsScene::sSelectedTextDocumentChanged);
    chosen->setSelected(true);
    QCOMPARE(selections.size(), 1);
    emit format->sPickedColorChanged(VyPDFColorTypeColor, QColor(200, 0, 0));
    QCOMPARE(chosen->charFormat().color().rgba(), qRgba(200, 0, 0, 128));
    emit format->sPickedOpacityChanged(1.0);
    emit format->sFontSizeChanged(20);
    QCOMPARE(chosen->charFormat().color().rgba(), qRgba(200, 0, 0, 255));
    QCOMPARE(chosen->charFormat().size(), 20.0);
    QCOMPARE(other->charFormat().color().rgba(), qRgba(0, 0, 0, 128));
    QCOMPARE(other->charFormat().size(), 12.0);

    // Selecting the other shows its format; selecting nothing changes
    // nothing.
    m_editor->scene()->clearSelection();
    QCOMPARE(selections.size(), 1);
    other->setSelected(true);
    QCOMPARE(format->fontSize(), 12.0);
    QVERIFY(qAbs(format->opacity() - 0.5) < 0.01);
    QCOMPARE(format->color().second, QColor(Qt::black));
    QCOMPARE(format->fontFace(), liberationSans());
    m_editor->scene()->clearSelection();
    QCOMPARE(format->fontSize(), 12.0);

    // With both selected, showing the first one's format leaves the other
    // as it was.
    chosen->setSelected(true);
    other->setSelected(true);
    QCOMPARE(chosen->charFormat().size(), 20.0);
    QCOMPARE(other->charFormat().size(), 12.0);
    emit format->sFontSizeChanged(16);
    QCOMPARE(chosen->charFormat().size(), 16.0);
    QCOMPARE(other->charFormat().size(), 16.0);
}

// "Delete text" and the Delete key remove the selected texts alone.
void TestStampTemplateEditor::deleting()
{
    newEditor();
    addText("One");
    VyPDFStampTemplateEditorTextDocumentGraphicsItem *two = addText("Two");
    addText("Three");
    m_editor->deleteTextButton()->click();
    QCOMPARE(m_editor->scene()->textItems().size(), 3);
    two->setSelected(true);
    m_editor->deleteTextButton()->click();
    QStringList left;
    for (auto *item : m_editor->scene()->textItems())
        left << item->text();
    QCOMPARE(left, QStringList({"One", "Three"}));
    m_editor->scene()->textItems().first()->setSelected(true);
    QTest::keyClick(m_editor->view(), Qt::Key_Delete);
    QCOMPARE(m_editor->scene()->textItems().size(), 1);
    QCOMPARE(m_editor->scene()->textItems().first()->text(), QString("Three"));
    QVERIFY(m_editor->scene()->shapeItem()->scene());
}

// A text's corner stays on the stamp; the part beyond the right edge is
// clipped when painted.
void TestStampTemplateEditor::dragHeldInside()
{
    newEditor();
    VyPDFStampTemplateEditorTextDocumentGraphicsItem *item = addText("Wide text over the edge");
    const QRectF area = m_editor->scene()->sceneRect();
    item->setPos(-20, -5);
    QCOMPARE(item->pos(), QPointF(0, 0));
    item->setPos(area.width() + 40, 10);
    QCOMPARE(item->pos(), QPointF(area.width(), 10));
    item->setPos(area.width() - 10, area.height() - 5);
    QCOMPARE(item->pos(), QPointF(area.width() - 10, area.height() - 5));
    // Painting sizes the box to the text at the canvas scale.
    m_editor->resize(900, 600);
    m_editor->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_editor.data()));
    m_editor->view()->grab();
    const double scale = VyApplication::instance()->dpiScale();
    QVERIFY(qAbs(item->rect().width() - item->document()->sizePt().width() * scale) < 1e-6);
    QVERIFY(item->rect().width() > 10);
}

// The modal window: Add with Yes to the question closes it, and the
// template is the manager's.
void TestStampTemplateEditor::showModalAddsAndCloses()
{
    bool seen = false;
    QStringList cut;
    vyWhenOpen<VyPDFStampTemplateEditor>(vyOpenWindowContent<VyPDFStampTemplateEditor>,
                                         [&seen, &cut](VyPDFStampTemplateEditor *p_editor) {
                                             seen = true;
                                             // Its labels show whole at its size.
                                             cut = vyCutTexts(p_editor->window());
                                             p_editor->nameLineEdit()->setText("From the window");
                                             vyAnswerMessageBox("Close the window now?", VyMessageBox::Yes);
                                             p_editor->addTemplateButton()->click();
                                         });
    VyPDFStampTemplateEditor::showModal(nullptr);
    QVERIFY(seen);
    // The form's labels ("Rotation:" and the others).
    const QStringList labels = cut.filter(QRegularExpression(QStringLiteral("^\\w+: \\(")));
    QVERIFY2(labels.isEmpty(), qPrintable(labels.join(QStringLiteral(" | "))));
    QVERIFY(m_stamps->isUserTemplate("From the window"));
    QVERIFY(!vyOpenWindowContent<VyPDFStampTemplateEditor>());
}

// A template made in the editor, rounded with both extra lines and a text,
// placed by the stamp tool on a page, saved: qpdf finds the file sound and
// mutool reads the text.
void TestStampTemplateEditor::placedByTheStampTool()
{
    for (const char *tool : {"qpdf", "mutool"})
        if (QStandardPaths::findExecutable(tool).isEmpty())
            QSKIP(qPrintable(QString(tool) + " is not installed"));
    newEditor();
    m_editor->cornerGroupBox()->setChecked(true);
    m_editor->outerLineGroupBox()->setChecked(true);
    m_editor->innerLineGroupBox()->setChecked(true);
    m_editor->onShapeExtraInnerLineGroupBoxClicked();
    VyPDFStampTemplateEditorTextDocumentGraphicsItem *text = addText("Inspected");
    QVERIFY(text);
    const double scale = VyApplication::instance()->dpiScale();
    text->setPos(30 * scale, 15 * scale);
    addKeepingOpen();
    QVERIFY(m_stamps->isUserTemplate("Stamp1"));

    VyTestPdfWriter pdf;
    VyTestPdfPage plain;
    plain.mediaBox = QRectF(0, 0, 300, 300);
    pdf.addPage(plain);
    const QString path = m_dir.filePath("page.pdf");
    QVERIFY(pdf.write(path));
    VyCommandManager root;
    VyInteractionFixture fixture;
    QVERIFY(fixture.open(path, &root));
    m_stamps->setCurrentTemplate("Stamp1");
    fixture.tools->setActiveTool(VyToolId::Stamp);
    FPDF_DOCUMENT document = fixture.view->pdfDocument()->handle();
    QCOMPARE(VyPDFPage_GetAnnotDictCount(document, 0), 0);
    vyClickOnPage(fixture.single, QPointF(150, 150));
    QCOMPARE(VyPDFPage_GetAnnotDictCount(document, 0), 1);
    const QString content =
            VyPDFAnnotationHelper::annotationAppearanceStreamText(VyPDFPage_GetAnnotDict(document, 0, 0), 0);
    QVERIFY2(content.startsWith("/DOZODER_OzudiZoru <</Width 150.000945 /Height 50.000315>> DP q "),
             qPrintable(content.left(120)));

    const QString saved = m_dir.filePath("stamped.pdf");
    QCOMPARE(fixture.view->pdfDocument()->saveAs(saved, 0, nullptr, true, false, 4), 0);
    fixture.view.reset();
    QByteArray report;
    QVERIFY2(qpdfCheckClean(saved, &report), report.constData());
    const QString words =
            QString::fromUtf8(runPeer("mutool", {"draw", "-q", "-F", "txt", "-o", "-", saved, "1"}).output);
    QVERIFY2(words.contains("Inspected"), qPrintable(words));
}

int main(int argc, char **argv)
{
    VyApplication app(argc, argv);
    TestStampTemplateEditor test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_vypdfstamptemplateeditor.moc"
