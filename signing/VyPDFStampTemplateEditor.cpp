/*
 * Builds a new user stamp template from a small canvas with a ribbon above it and three
 * exchangeable side pages beside it. The controls hold the state: a change to the shape makes
 * updateShape read them all again and replace the three polygon layers of the scene, while texts
 * live as separate items in the scene. Width and height edits pass through a short timer first,
 * and the length unit is shared by three unit boxes that have to be kept in step. The text format
 * in the ribbon works both ways: it formats the selected texts and shows the format of a text that
 * becomes selected. Nothing reaches the template manager until addTemplate has checked the input
 * and collected the canvas into a VyPDFStampTemplate.
 */
#include "VyPDFStampTemplateEditor.h"

#include "VyPDFStampTemplate.h"
#include "VyPDFStampTemplateEditorCanvas.h"
#include "VyStampShape.h"

#include "VyTextFormatWOCItem.h"

#include "VyTextDocument.h"

#include "VyFTDefaultFaces.h"
#include "VyFTFontDatabase.h"
#include "VyFTLibrary.h"

#include "VyAction.h"
#include "VyCustomTitlebarWindow.h"
#include "VyHelpers.h"
#include "VyInputWidgets.h"
#include "VyMenu.h"
#include "VyMessageBox.h"
#include "VyRibbonCategory.h"
#include "VyRibbonMenu.h"

#include "VyPDFLibrary.h"

#include "VyApplication.h"
#include "VyLengthUnits.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGraphicsPathItem>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QSpacerItem>
#include <QSpinBox>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// The factor from points to canvas units. Everything that goes to the scene in points is
// multiplied by it; without an application it is 1, so that one point is one unit.
double dpiScale()
{
    VyApplication *application = VyApplication::instance();
    return application ? application->dpiScale() : 1.0;
}

// Null when there is no application, so callers test the result: the name search then regards
// every name as free, and addTemplate gives false.
VyPDFStampTemplateManager *stampTemplates()
{
    VyApplication *application = VyApplication::instance();
    return application ? application->stampTemplateManager() : nullptr;
}

QLabel *newLabel(const QString &p_text, QWidget *p_parent)
{
    return newFormLabel(p_text + QLatin1Char(':'), p_parent);
}

// Installs a grid layout in each group it makes, which is what allows gridOf to cast without a
// check. The contents are added by the caller.
QGroupBox *newGroupBox(const QString &p_title, bool p_checkable, bool p_checked, QWidget *p_parent, int p_spacing)
{
    auto *group = new QGroupBox(p_title, p_parent);
    group->setCheckable(p_checkable);
    // A checkable group box starts out checked, so the groups that begin switched off need this
    // call; on a group that is not checkable it would have no effect.
    if (p_checkable)
        group->setChecked(p_checked);
    auto *grid = new QGridLayout(group);
    grid->setContentsMargins(5, 5, 5, 5);
    grid->setSpacing(p_spacing);
    return group;
}

// Only for groups made by newGroupBox: the cast is unchecked, and a group with another layout or
// none would give an invalid pointer.
QGridLayout *gridOf(QGroupBox *p_group)
{
    return static_cast<QGridLayout *>(p_group->layout());
}

// The phase that stands a polygon of the count on a flat base.
int rotationPhaseFor(int p_pointCount)
{
    // The phases are whole degrees because the spin box that takes them is an integer one. Counts
    // beyond 9 get 0. This is the default for a count and not the only useful phase: the presets
    // "Diamond" (4 points) and "Octagon" (8 points) use 0 where this table gives 45 and 22.
    switch (p_pointCount) {
    case 3:
        return 90;
    case 4:
        return 45;
    case 5:
        return 18;
    case 6:
        return 30;
    case 7:
        return 38;
    case 8:
        return 22;
    case 9:
        return 10;
    default:
        return 0;
    }
}

// The face of a new text: the chosen one, else the first of the family
// "Arial", else Arial or Helvetica; null without the font layer.
VyFTFaceHandle *newTextFace(const VyFTFontDBFace *p_chosen)
{
    VyFTLibrary *library = VyFTLibrary::instance();
    VyFTFontDatabase *database = library ? library->database() : nullptr;
    VyFTCache *cache = library ? library->cache() : nullptr;
    if (!database || !cache)
        return nullptr;
    const VyFTFontDBFace *face = p_chosen;
    // The font family is searched only when the ribbon has no chosen face. The map gives an empty
    // list for an unknown family, which is why first() is guarded.
    if (!face) {
        const QList<VyFTFontDBFace *> arial = database->familyMap().value(QStringLiteral("Arial"));
        face = arial.isEmpty() ? nullptr : arial.first();
    }
    if (!face)
        face = vyArialOrHelveticaFace(database);
    return face ? cache->faceHandle(face, true) : nullptr;
}

} // namespace

// Both blockers are locals, so they stay in force until the modal window has returned and are
// released in reverse order after it. The editor is created as a child of the window and goes with
// it.
void VyPDFStampTemplateEditor::showModal(QWidget *p_parent)
{
    VyPDFRenderBlocker renderBlocker;
    VyPDFPlatformPumpBlocker pumpBlocker;
    VyCustomTitlebarWindow *window = newModalToolWindow(p_parent, tr("Create Stamp Template"), true);
    execModalTitlebarWindow(window, new VyPDFStampTemplateEditor(window));
}

// The order matters. The unit is fixed first because the unit boxes and length boxes are filled
// from it, the stacked widget exists before the pages that take it as parent, and updateShape
// comes last because it reads controls of both the general and the shape page.
VyPDFStampTemplateEditor::VyPDFStampTemplateEditor(QWidget *p_parent) : QWidget(p_parent)
{
    setObjectName(QStringLiteral("VyPDFStampTemplateEditor"));
    // The unit doubles as the index of the unit boxes, so a stored value outside the list is
    // brought to the nearest end: -1 becomes 0, and one past the last unit becomes the last.
    m_lengthUnit = qBound(0, vyUserLengthUnit(), int(VyLengthUnitCount) - 1);
    // Single shot, and restarted by each edit of width or height: typing several digits quickly
    // resizes the canvas once, 250 ms after the last change.
    m_sizeTimer.setInterval(250);
    m_sizeTimer.setSingleShot(true);
    connect(&m_sizeTimer, &QTimer::timeout, this, &VyPDFStampTemplateEditor::onSizeChangedTimerTimeout);
    // Only a starting size: onFirstShown lifts this minimum again, after which the user can make
    // the window smaller.
    setMinimumSize(800, 600);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addSpacerItem(new QSpacerItem(3, 3, QSizePolicy::Fixed, QSizePolicy::Fixed));
    m_ribbon = new VyRibbonMenu(this);
    layout->addWidget(m_ribbon);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_view = new VyPDFStampTemplateEditorGraphicsView(this);
    m_scene = new VyPDFStampTemplateEditorGraphicsScene(m_view);
    m_view->setScene(m_scene);
    row->addWidget(m_view, 1);
    m_sidePages = new QStackedWidget(this);
    m_sidePages->setFixedWidth(250);
    row->addWidget(m_sidePages);
    layout->addLayout(row, 1);

    buildRibbon();
    // Connected after buildRibbon because the slot writes to m_textFormat, which is created there.
    connect(m_scene, &VyPDFStampTemplateEditorGraphicsScene::sSelectedTextDocumentChanged, this,
            &VyPDFStampTemplateEditor::onSelectedTextDocumentChanged);
    // The order of these three calls sets the page indexes 0, 1 and 2. The "tool" property of the
    // ribbon buttons, the test for page 2 and the return to page 0 after adding a text all rely on
    // it.
    m_sidePages->addWidget(buildGeneralPage());
    m_sidePages->addWidget(buildShapePage());
    m_sidePages->addWidget(buildTextPage());
    m_sidePages->setCurrentIndex(0);
    updateToolButtons();
    // The stamp size is set before the layers are built, the same order as in
    // onSizeChangedTimerTimeout, so the scene has its new size when the polygons for that size
    // arrive.
    m_scene->setStampSize(canvasSize());
    updateShape();
}

VyPDFStampTemplateEditor::~VyPDFStampTemplateEditor() = default;

// ---------------------------------------------------------------------------
// Building

VyRibbonToolButton *VyPDFStampTemplateEditor::newRibbonButton(const QString &p_icon, const QString &p_text,
                                                              const QString &p_whatsThis)
{
    auto *button = new VyRibbonToolButton(nullptr, VyRibbonItem::Medium | VyRibbonItem::Large);
    button->setIcon(loadIcon(p_icon));
    button->setText(p_text);
    button->setToolTip(p_text);
    button->setWhatsThis(p_whatsThis);
    applyWidgetTooltipTable(button, QKeySequence());
    return button;
}

void VyPDFStampTemplateEditor::buildRibbon()
{
    const QString tool = QStringLiteral("tool");
    m_ribbon->addTab(tool, tr("Tools"));
    VyRibbonTab *tab = m_ribbon->tab(tool);
    tab->addCategory(tool, tr("Tool"));
    tab->addCategory(QStringLiteral("text"), tr("Text"));
    tab->addCategory(QStringLiteral("template"), tr("Template"));

    VyRibbonCategoryContent *tools = tab->category(tool)->content();
    // One entry for each side page, in page order. QT_TR_NOOP only marks the strings for
    // translation; they are translated by tr() in the loop, when the language is known.
    const struct
    {
        const char *icon;
        const char *text;
        const char *whatsThis;
    } sides[] = {
            {":img/misc/general.svg", QT_TR_NOOP("General"),
             QT_TR_NOOP("Edit general settings of the stamp, like name and size.")},
            {":img/stamp_edit/stamp_shape.svg", QT_TR_NOOP("Edit shape"),
             QT_TR_NOOP("Edit the look of the stamp shape.")},
            {":img/menu/edit_text_edit.svg", QT_TR_NOOP("Add text"),
             QT_TR_NOOP("Add static or dynamic text to the stamp.")},
    };
    for (int i = 0; i < 3; ++i) {
        VyRibbonToolButton *button =
                newRibbonButton(QString::fromLatin1(sides[i].icon), tr(sides[i].text), tr(sides[i].whatsThis));
        button->setCheckable(true);
        // The page index travels with the button, so that one slot can serve all three; it reads
        // the property back through sender().
        button->setProperty("tool", i);
        connect(button, &QToolButton::clicked, this, &VyPDFStampTemplateEditor::onSidemenuLinkedToolButtonClicked);
        tools->addItem(button);
        m_sideToolButtons << button;
    }
    m_deleteTextButton = newRibbonButton(QStringLiteral(":img/stamp_edit/text_delete.svg"), tr("Delete text"),
                                         tr("Delete all selected texts of the stamp."));
    connect(m_deleteTextButton, &QToolButton::clicked, this, &VyPDFStampTemplateEditor::onDeleteTextButtonClicked);
    tools->addItem(m_deleteTextButton);

    m_textFormat = new VyTextFormatWOCCustomRibbonItem(nullptr, true, true, false, {});
    VyFTFontDatabase *database = VyFTLibrary::instance() ? VyFTLibrary::instance()->database() : nullptr;
    const QString arial = QStringLiteral("ArialMT");
    const VyFTFontDBFace *face =
            database ? database->findFaceByPostScriptName(database->faces(), arial, Qt::CaseSensitive, false) : nullptr;
    // The face is taken only if its name is exactly the one asked for. Otherwise the control keeps
    // the face it has, and newTextFace makes the choice when a text is added.
    if (face && face->postScriptName() == arial)
        m_textFormat->setFontFace(face, false);
    m_textFormat->setFontSize(12);
    m_textFormat->setColor(VyPDFColorTypeColor, Qt::black);
    m_textFormat->setOpacity(1.0);
    // The signals are connected after the starting format is set, so that setting it does not run
    // the slots.
    connect(m_textFormat, &VyTextFormatWOCCustomRibbonItem::sFontFaceChanged, this,
            &VyPDFStampTemplateEditor::onTextFontFaceChanged);
    connect(m_textFormat, &VyTextFormatWOCCustomRibbonItem::sFontSizeChanged, this,
            &VyPDFStampTemplateEditor::onTextFontSizeChanged);
    connect(m_textFormat, &VyTextFormatWOCCustomRibbonItem::sPickedColorChanged, this,
            &VyPDFStampTemplateEditor::onTextColorChanged);
    connect(m_textFormat, &VyTextFormatWOCCustomRibbonItem::sPickedOpacityChanged, this,
            &VyPDFStampTemplateEditor::onTextOpacityChanged);
    tab->category(QStringLiteral("text"))->content()->addItem(m_textFormat);

    VyRibbonCategoryContent *templates = tab->category(QStringLiteral("template"))->content();
    m_addTemplateButton = newRibbonButton(QStringLiteral(":img/stamp_edit/apply.svg"), tr("Add"),
                                          tr("Add the stamp template to the list of user templates."));
    connect(m_addTemplateButton, &QToolButton::clicked, this, &VyPDFStampTemplateEditor::onAddTemplateButtonClicked);
    templates->addItem(m_addTemplateButton);
    m_discardTemplateButton = newRibbonButton(QStringLiteral(":img/stamp_edit/discard.svg"), tr("Discard"),
                                              tr("Discard the stamp template and do NOT add it to the user template "
                                                 "list. Afterwards this editor window is closed."));
    connect(m_discardTemplateButton, &QToolButton::clicked, this,
            &VyPDFStampTemplateEditor::onDiscardTemplateButtonClicked);
    templates->addItem(m_discardTemplateButton);
}

// The position in this list is the unit itself: changeLengthUnit takes the index as it is. A new
// or moved entry therefore has to follow the order of the length units.
QComboBox *VyPDFStampTemplateEditor::newUnitComboBox(QWidget *p_parent)
{
    auto *box = new QComboBox(p_parent);
    box->addItems({tr("m"), tr("cm"), tr("mm"), tr("in"), tr("pt"), tr("pica")});
    box->setCurrentIndex(m_lengthUnit);
    return box;
}

// Decimals and range come before the value because the defaults of the spin box, two decimals and
// a maximum of 99.99, would cut a width of 150 points. The box keeps only the rounded number: 150
// points shown in metres become 0.0529, which reads back as about 149.95 points.
QDoubleSpinBox *VyPDFStampTemplateEditor::newLengthSpinBox(QWidget *p_parent, double p_points)
{
    auto *box = new QDoubleSpinBox(p_parent);
    box->setDecimals(4);
    box->setRange(0, 10000000);
    box->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    box->setValue(convertLength(p_points, VyLengthUnitPoint, m_lengthUnit));
    return box;
}

// Range before value, as the default maximum of 99 would cut an opacity of 255. The value is also
// set before the signal is connected, because updateShape reads controls that do not exist yet
// while the pages are being built.
VySlider *VyPDFStampTemplateEditor::newSlider(QWidget *p_parent, int p_maximum, int p_value, int p_step)
{
    auto *slider = new VySlider(Qt::Horizontal, p_parent);
    slider->setRange(0, p_maximum);
    slider->setValue(p_value);
    slider->setSingleStep(1);
    slider->setPageStep(p_step);
    slider->setWheelStep(p_step);
    // Dragging applies on release; a step by key or wheel applies at once,
    // so the canvas never lags behind the sliders.
    connect(slider, &QSlider::valueChanged, this, [this, slider]() {
        if (!slider->isSliderDown())
            updateShape();
    });
    return slider;
}

QWidget *VyPDFStampTemplateEditor::buildGeneralPage()
{
    auto *page = new QWidget(m_sidePages);
    auto *pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(5, 5, 5, 5);
    QGroupBox *group = newGroupBox(tr("General"), false, false, page, 3);
    QGridLayout *grid = gridOf(group);

    // Used only for its default size, so that the editor starts with the 150 by 50 points a new
    // template has and the numbers need not be repeated here.
    const VyPDFStampTemplate fresh(QString(), VyPDFStampTemplate::User);
    QString name;
    VyPDFStampTemplateManager *templates = stampTemplates();
    // Finds the lowest free number, not the one after the highest: with "Stamp1" and "Stamp3" in
    // use it offers "Stamp2". Without a manager the first name is taken at once. The name is only
    // a suggestion and is checked again in addTemplate.
    for (int i = 1;; ++i) {
        name = tr("Stamp") + QString::number(i);
        if (!templates || !templates->contains(name))
            break;
    }
    m_name = new QLineEdit(name, group);
    m_name->setMaxLength(32);
    connect(m_name, &QLineEdit::textEdited, this, &VyPDFStampTemplateEditor::onNameLineEditTextEdited);
    grid->addWidget(newLabel(tr("Name"), group), 0, 0);
    grid->addWidget(m_name, 0, 1, 1, 2);

    m_width = newLengthSpinBox(group, fresh.size().width());
    m_widthUnit = newUnitComboBox(group);
    m_height = newLengthSpinBox(group, fresh.size().height());
    m_heightUnit = newUnitComboBox(group);
    grid->addWidget(newLabel(tr("Width"), group), 1, 0);
    grid->addWidget(m_width, 1, 1);
    grid->addWidget(m_widthUnit, 1, 2);
    grid->addWidget(newLabel(tr("Height"), group), 2, 0);
    grid->addWidget(m_height, 2, 1);
    grid->addWidget(m_heightUnit, 2, 2);
    // Connected once both boxes have their starting values, so that filling them does not start
    // the size timer.
    connect(m_width, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
            &VyPDFStampTemplateEditor::onWidthDoubleSpinBoxValueChanged);
    connect(m_height, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
            &VyPDFStampTemplateEditor::onHeightDoubleSpinBoxValueChanged);
    connect(m_widthUnit, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &VyPDFStampTemplateEditor::onWidthComboboxCurrentIndexChanged);
    connect(m_heightUnit, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &VyPDFStampTemplateEditor::onHeightComboboxCurrentIndexChanged);

    const QString rotationTip = tr("Initial clockwise rotation in degrees of the stamp.\nThis rotation is used when "
                                   "the stamp is added to the document.");
    QLabel *rotationLabel = newLabel(tr("Rotation"), group);
    m_rotation = new QDoubleSpinBox(group);
    m_rotation->setDecimals(2);
    // No slot is connected to the rotation: it does not turn the canvas and is read only when
    // addTemplate stores it in the template.
    m_rotation->setRange(-180, 180);
    m_rotation->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_rotation->setValue(0);
    auto *degrees = new QLabel(QStringLiteral("°"), group);
    for (QWidget *widget :
         {static_cast<QWidget *>(rotationLabel), static_cast<QWidget *>(m_rotation), static_cast<QWidget *>(degrees)})
        widget->setToolTip(rotationTip);
    grid->addWidget(rotationLabel, 3, 0);
    grid->addWidget(m_rotation, 3, 1);
    grid->addWidget(degrees, 3, 2);
    pageLayout->addWidget(group);
    pageLayout->addStretch();
    return page;
}

QWidget *VyPDFStampTemplateEditor::buildShapePage()
{
    auto *page = new QWidget(m_sidePages);
    auto *list = new QVBoxLayout(page);
    list->setContentsMargins(5, 5, 5, 5);
    list->setSpacing(5);

    QGroupBox *shape = newGroupBox(tr("Shape"), false, false, page, 5);
    m_preset = new QComboBox(shape);
    // The data of each entry is "points;phase", taken apart in
    // onShapePresetComboBoxCurrentIndexChanged. Rectangle and diamond are the same four points and
    // differ only in phase, and the ellipse is a polygon of 30 points.
    m_preset->addItem(tr("Triangle"), QStringLiteral("3;90"));
    m_preset->addItem(tr("Rectangle / Square"), QStringLiteral("4;45"));
    m_preset->addItem(tr("Diamond"), QStringLiteral("4;0"));
    m_preset->addItem(tr("Octagon"), QStringLiteral("8;0"));
    m_preset->addItem(tr("Ellipse / Cirlce"), QStringLiteral("30;0"));
    // The starting preset, count and phase are set separately and have to agree: entry 1 stands
    // for 4 points and a phase of 45. Nothing is connected yet that would bring them in line.
    m_preset->setCurrentIndex(1);
    m_pointCount = new QSpinBox(shape);
    m_pointCount->setRange(3, 10000);
    m_pointCount->setValue(4);
    m_rotationPhase = new QSpinBox(shape);
    m_rotationPhase->setRange(0, 360);
    m_rotationPhase->setValue(45);
    gridOf(shape)->addWidget(newLabel(tr("Preset"), shape), 0, 0);
    gridOf(shape)->addWidget(m_preset, 0, 1);
    gridOf(shape)->addWidget(newLabel(tr("Count points"), shape), 1, 0);
    gridOf(shape)->addWidget(m_pointCount, 1, 1);
    gridOf(shape)->addWidget(newLabel(tr("Rotation phase"), shape), 2, 0);
    gridOf(shape)->addWidget(m_rotationPhase, 2, 1);
    connect(m_preset, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &VyPDFStampTemplateEditor::onShapePresetComboBoxCurrentIndexChanged);
    connect(m_pointCount, QOverload<int>::of(&QSpinBox::valueChanged), this,
            &VyPDFStampTemplateEditor::onShapeCountPointsSpinBoxValueChanged);
    connect(m_rotationPhase, QOverload<int>::of(&QSpinBox::valueChanged), this,
            &VyPDFStampTemplateEditor::onShapeRotationPhaseSpinBoxValueChanged);
    list->addWidget(shape);

    m_strokeGroup = newGroupBox(tr("Stroke"), true, true, page, 5);
    m_strokeColor = new VyColorPickButton(m_strokeGroup);
    m_strokeColor->setColor(QColor(48, 128, 255));
    // The slider value is the alpha of the colour, 0 to 255, and updateShape uses it unscaled. The
    // alpha of the picked colour itself is overwritten there.
    m_strokeOpacity = newSlider(m_strokeGroup, 255, 255, 8);
    m_strokeWidth = newLengthSpinBox(m_strokeGroup, 5);
    m_strokeWidthUnit = newUnitComboBox(m_strokeGroup);
    QGridLayout *stroke = gridOf(m_strokeGroup);
    stroke->addWidget(newLabel(tr("Color"), m_strokeGroup), 0, 0);
    stroke->addWidget(m_strokeColor, 0, 1, 1, 2);
    stroke->addWidget(newLabel(tr("Opacity"), m_strokeGroup), 1, 0);
    stroke->addWidget(m_strokeOpacity, 1, 1, 1, 2);
    stroke->addWidget(newLabel(tr("Width"), m_strokeGroup), 2, 0);
    stroke->addWidget(m_strokeWidth, 2, 1);
    stroke->addWidget(m_strokeWidthUnit, 2, 2);
    // The clicked signal comes only from the user's action and not from setChecked, so code that
    // switches a group in future has to call updateShape itself.
    connect(m_strokeGroup, &QGroupBox::clicked, this, &VyPDFStampTemplateEditor::onShapeStrokeGroupBoxClicked);
    connect(m_strokeColor, &VyColorPickButton::sPickedColorChanged, this,
            &VyPDFStampTemplateEditor::onShapeStrokeColorButtonPickedColorChanged);
    // The second half of the slider handling: the handler in newSlider ignores values while the
    // handle is held, so without this connection a drag would not reach the canvas.
    connect(m_strokeOpacity, &QSlider::sliderReleased, this,
            &VyPDFStampTemplateEditor::onShapeStrokeOpacitySliderReleased);
    connect(m_strokeWidth, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
            &VyPDFStampTemplateEditor::onShapeStrokeWidthDoubleSpinBoxValueChanged);
    connect(m_strokeWidthUnit, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &VyPDFStampTemplateEditor::onShapeStrokeWidthComboboxCurrentIndexChanged);
    list->addWidget(m_strokeGroup);

    m_fillGroup = newGroupBox(tr("Fill"), true, true, page, 5);
    m_fillColor = new VyColorPickButton(m_fillGroup);
    m_fillColor->setColor(QColor(96, 160, 255));
    m_fillOpacity = newSlider(m_fillGroup, 255, 200, 8);
    gridOf(m_fillGroup)->addWidget(newLabel(tr("Color"), m_fillGroup), 0, 0);
    gridOf(m_fillGroup)->addWidget(m_fillColor, 0, 1);
    gridOf(m_fillGroup)->addWidget(newLabel(tr("Opacity"), m_fillGroup), 1, 0);
    gridOf(m_fillGroup)->addWidget(m_fillOpacity, 1, 1);
    connect(m_fillGroup, &QGroupBox::clicked, this, &VyPDFStampTemplateEditor::onShapeFillGroupBoxClicked);
    connect(m_fillColor, &VyColorPickButton::sPickedColorChanged, this,
            &VyPDFStampTemplateEditor::onShapeFillColorButtonPickedColorChanged);
    connect(m_fillOpacity, &QSlider::sliderReleased, this, &VyPDFStampTemplateEditor::onShapeFillOpacitySliderReleased);
    list->addWidget(m_fillGroup);

    // The rounding keeps its point count and strength while the group is off; updateShape then
    // passes a count of 0 instead. The count of the box starts at 2, so 0 cannot be confused with
    // a user's choice.
    m_cornerGroup = newGroupBox(tr("Corner / Rounding"), true, false, page, 5);
    m_cornerPointCount = new QSpinBox(m_cornerGroup);
    m_cornerPointCount->setRange(2, 100);
    m_cornerPointCount->setValue(10);
    m_cornerStrength = newSlider(m_cornerGroup, 100, 10, 5);
    gridOf(m_cornerGroup)->addWidget(newLabel(tr("Count points"), m_cornerGroup), 0, 0);
    gridOf(m_cornerGroup)->addWidget(m_cornerPointCount, 0, 1);
    gridOf(m_cornerGroup)->addWidget(newLabel(tr("Strength"), m_cornerGroup), 1, 0);
    gridOf(m_cornerGroup)->addWidget(m_cornerStrength, 1, 1);
    connect(m_cornerGroup, &QGroupBox::clicked, this, &VyPDFStampTemplateEditor::onShapeCornerGroupBoxClicked);
    connect(m_cornerPointCount, QOverload<int>::of(&QSpinBox::valueChanged), this,
            &VyPDFStampTemplateEditor::onShapeCornerCountPointsSpinBoxValueChanged);
    connect(m_cornerStrength, &QSlider::sliderReleased, this,
            &VyPDFStampTemplateEditor::onShapeCornerStrengthSliderReleased);
    list->addWidget(m_cornerGroup);

    // Distance and width are percentages for both extra lines: the starting value of 10 goes to
    // the shape builder as 0.1. They take no part in the conversion of length units.
    m_outerLineGroup = newGroupBox(tr("Extra outer line"), true, false, page, 5);
    m_outerDistance = newSlider(m_outerLineGroup, 100, 10, 5);
    m_outerWidth = newSlider(m_outerLineGroup, 100, 10, 5);
    gridOf(m_outerLineGroup)->addWidget(newLabel(tr("Distance"), m_outerLineGroup), 0, 0);
    gridOf(m_outerLineGroup)->addWidget(m_outerDistance, 0, 1);
    gridOf(m_outerLineGroup)->addWidget(newLabel(tr("Width"), m_outerLineGroup), 1, 0);
    gridOf(m_outerLineGroup)->addWidget(m_outerWidth, 1, 1);
    connect(m_outerLineGroup, &QGroupBox::clicked, this,
            &VyPDFStampTemplateEditor::onShapeExtraOuterLineGroupBoxClicked);
    connect(m_outerDistance, &QSlider::sliderReleased, this,
            &VyPDFStampTemplateEditor::onShapeExtraOuterLineDistSliderReleased);
    connect(m_outerWidth, &QSlider::sliderReleased, this,
            &VyPDFStampTemplateEditor::onShapeExtraOuterLineWidthSliderReleased);
    list->addWidget(m_outerLineGroup);

    m_innerLineGroup = newGroupBox(tr("Extra inner line"), true, false, page, 5);
    m_innerDistance = newSlider(m_innerLineGroup, 100, 10, 5);
    m_innerWidth = newSlider(m_innerLineGroup, 100, 10, 5);
    gridOf(m_innerLineGroup)->addWidget(newLabel(tr("Distance"), m_innerLineGroup), 0, 0);
    gridOf(m_innerLineGroup)->addWidget(m_innerDistance, 0, 1);
    gridOf(m_innerLineGroup)->addWidget(newLabel(tr("Width"), m_innerLineGroup), 1, 0);
    gridOf(m_innerLineGroup)->addWidget(m_innerWidth, 1, 1);
    connect(m_innerLineGroup, &QGroupBox::clicked, this,
            &VyPDFStampTemplateEditor::onShapeExtraInnerLineGroupBoxClicked);
    connect(m_innerDistance, &QSlider::sliderReleased, this,
            &VyPDFStampTemplateEditor::onShapeExtraInnerLineDistSliderReleased);
    connect(m_innerWidth, &QSlider::sliderReleased, this,
            &VyPDFStampTemplateEditor::onShapeExtraInnerLineWidthSliderReleased);
    list->addWidget(m_innerLineGroup);
    list->addStretch();
    return page;
}

QWidget *VyPDFStampTemplateEditor::buildTextPage()
{
    auto *page = new QWidget(m_sidePages);
    auto *pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(5, 5, 5, 5);
    QGroupBox *group = newGroupBox(tr("Text"), false, false, page, 5);
    m_text = new QComboBox(group);
    m_text->setEditable(true);
    // Typed texts are not added to the list, which keeps it to the dynamic entries that carry a
    // placeholder as their data.
    m_text->setInsertPolicy(QComboBox::NoInsert);
    const struct
    {
        const char *label;
        const char *data;
    } entries[] = {{QT_TR_NOOP("Date"), "$Date$"},
                   {QT_TR_NOOP("Time"), "$Time$"},
                   {QT_TR_NOOP("Date, Time"), "$Date$, $Time$"},
                   {QT_TR_NOOP("Year"), "$Year$"},
                   {QT_TR_NOOP("User name"), "$Username$"}};
    for (const auto &entry : entries)
        m_text->addItem(tr("Dynamic") + QStringLiteral(": ") + tr(entry.label), QString::fromLatin1(entry.data));
    // Adding the first item to an empty box selects it. Clearing the selection before the slot is
    // connected makes the first choice of "Date" a real change of index, which is what brings its
    // placeholder into the edit field.
    m_text->setCurrentIndex(-1);
    m_text->setEditText(QString());
    connect(m_text, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &VyPDFStampTemplateEditor::onTextComboBoxCurrentIndexChanged);
    m_addText = new QPushButton(tr("Add"), group);
    connect(m_addText, &QPushButton::clicked, this, &VyPDFStampTemplateEditor::onAddTextButtonClicked);
    gridOf(group)->addWidget(m_text, 0, 0, 1, 2);
    gridOf(group)->addWidget(m_addText, 1, 1);
    pageLayout->addWidget(group);
    pageLayout->addStretch();
    return page;
}

// ---------------------------------------------------------------------------
// Showing, side pages

void VyPDFStampTemplateEditor::showEvent(QShowEvent *p_event)
{
    QWidget::showEvent(p_event);
    // A show event also comes when the window is shown again, so the flag limits the setup to the
    // first time. The zero timer delays it until control is back in the event loop, and with the
    // editor as its context it is dropped if the editor is gone by then.
    if (!m_firstShown) {
        m_firstShown = true;
        QTimer::singleShot(0, this, &VyPDFStampTemplateEditor::onFirstShown);
    }
}

void VyPDFStampTemplateEditor::onFirstShown()
{
    setMinimumSize(0, 0);
    m_ribbon->clickTabButton(QStringLiteral("tool"));
}

void VyPDFStampTemplateEditor::onSidemenuLinkedToolButtonClicked()
{
    // Works only when called through a button's signal, because the page comes from the sender. A
    // property that is not there would read as 0 and select the general page.
    auto *button = qobject_cast<VyRibbonToolButton *>(sender());
    if (!button)
        return;
    const int page = button->property("tool").toInt();
    if (page < 0 || page >= m_sidePages->count())
        return;
    m_sidePages->setCurrentIndex(page);
    // Needed even if the page stays the same: the buttons are checkable, so a click on the one for
    // the current page has just unchecked it, and this checks it again.
    updateToolButtons();
    if (page == 2)
        m_text->setEditText(QString());
}

void VyPDFStampTemplateEditor::updateToolButtons()
{
    // Makes exactly the button of the visible page checked. setChecked does not emit clicked, so
    // this does not lead back into the slot that switches pages.
    for (int i = 0; i < m_sideToolButtons.size(); ++i)
        m_sideToolButtons.at(i)->setChecked(i == m_sidePages->currentIndex());
}

void VyPDFStampTemplateEditor::onDeleteTextButtonClicked()
{
    m_scene->deleteSelectedItems();
}

void VyPDFStampTemplateEditor::onNameLineEditTextEdited(const QString &p_text)
{
    Q_UNUSED(p_text)
}

// ---------------------------------------------------------------------------
// Size and length unit

QSize VyPDFStampTemplateEditor::canvasSize() const
{
    // Whole canvas units, with the fraction cut off: 150 by 50 points at a scale of 1.5 give 225
    // by 75, and 10.9 gives 10. It is for display only; addTemplate takes the size in points from
    // the boxes, so this rounding is not stored.
    const double scale = dpiScale();
    return QSize(int(scale * convertLength(m_width->value(), m_lengthUnit, VyLengthUnitPoint)),
                 int(scale * convertLength(m_height->value(), m_lengthUnit, VyLengthUnitPoint)));
}

void VyPDFStampTemplateEditor::restartSizeTimer()
{
    m_sizeTimer.stop();
    m_sizeTimer.start();
}

void VyPDFStampTemplateEditor::onWidthDoubleSpinBoxValueChanged(double p_value)
{
    Q_UNUSED(p_value)
    restartSizeTimer();
}

void VyPDFStampTemplateEditor::onHeightDoubleSpinBoxValueChanged(double p_value)
{
    Q_UNUSED(p_value)
    restartSizeTimer();
}

void VyPDFStampTemplateEditor::onSizeChangedTimerTimeout()
{
    // Called by the timer and directly by addTemplate. The layers have to be rebuilt with the
    // size, since their polygons are computed for it.
    m_scene->setStampSize(canvasSize());
    updateShape();
}

void VyPDFStampTemplateEditor::onWidthComboboxCurrentIndexChanged(int p_index)
{
    changeLengthUnit(p_index);
}

void VyPDFStampTemplateEditor::onHeightComboboxCurrentIndexChanged(int p_index)
{
    changeLengthUnit(p_index);
}

void VyPDFStampTemplateEditor::onShapeStrokeWidthComboboxCurrentIndexChanged(int p_index)
{
    // The shape is redrawn after the change because the converted stroke width is rounded to four
    // decimals and may differ a little from before.
    changeLengthUnit(p_index);
    updateShape();
}

void VyPDFStampTemplateEditor::changeLengthUnit(int p_unit)
{
    // The test for the same unit ends the recursion. If the user picks a unit in the width box,
    // setLengthUnit changes the two other boxes, whose slots come back here with the unit already
    // stored and return at once, so the values are converted once only.
    if (p_unit < 0 || p_unit >= VyLengthUnitCount || p_unit == m_lengthUnit)
        return;
    const int old = m_lengthUnit;
    // The unit is stored first, so that the slots of the converted boxes
    // read them in it.
    m_lengthUnit = p_unit;
    convertLengthControls(old, p_unit);
    setLengthUnit(p_unit);
}

void VyPDFStampTemplateEditor::convertLengthControls(int p_oldUnit, int p_newUnit)
{
    // The stroke width has to stay last. Its change redraws the shape at once, and updateShape
    // reads width and height in the new unit, so both must be converted by then. From points to
    // inches, 72 becomes 1. The changes of width and height only restart the size timer.
    for (QDoubleSpinBox *box : {m_width, m_height, m_strokeWidth})
        box->setValue(convertLength(box->value(), p_oldUnit, p_newUnit));
}

void VyPDFStampTemplateEditor::setLengthUnit(int p_unit)
{
    for (QComboBox *box : {m_widthUnit, m_heightUnit, m_strokeWidthUnit})
        if (box->currentIndex() != p_unit)
            box->setCurrentIndex(p_unit);
}

// ---------------------------------------------------------------------------
// Shape

void VyPDFStampTemplateEditor::updateShape()
{
    // Rebuilds all three layers from the controls each time and keeps nothing from the previous
    // run, so it may be called at any moment after the pages are built, and calling it twice does
    // no harm.
    QColor strokeColor = m_strokeColor->color();
    strokeColor.setAlpha(m_strokeOpacity->value());
    QColor fillColor = m_fillColor->color();
    fillColor.setAlpha(m_fillOpacity->value());
    // All lengths are in canvas units here: a stroke of 5 points at a scale of 1.5 is passed as
    // 7.5. Sliders with percentages are divided by 100, and switched-off parts are passed as
    // false, or as a count of 0 for the corners.
    const VyStampShapeLayers layers = VyStampShape::buildLayers(
            QSizeF(canvasSize()), m_pointCount->value(), m_rotationPhase->value(),
            m_cornerGroup->isChecked() ? m_cornerPointCount->value() : 0, m_cornerStrength->value() / 100.0,
            m_strokeGroup->isChecked(),
            dpiScale() * convertLength(m_strokeWidth->value(), m_lengthUnit, VyLengthUnitPoint), strokeColor,
            m_fillGroup->isChecked(), fillColor, m_outerLineGroup->isChecked(), m_outerDistance->value() / 100.0,
            m_outerWidth->value() / 100.0, m_innerLineGroup->isChecked(), m_innerDistance->value() / 100.0,
            m_innerWidth->value() / 100.0);
    // The scene's three layer items stay the same and only take new contents, so that a redraw
    // does not pile up items or touch the texts.
    VyPDFStampTemplateEditorGraphicsScene::setLayer(m_scene->outerLineItem(), layers.outerLine);
    VyPDFStampTemplateEditorGraphicsScene::setLayer(m_scene->shapeItem(), layers.shape);
    VyPDFStampTemplateEditorGraphicsScene::setLayer(m_scene->innerLineItem(), layers.innerLine);
}

void VyPDFStampTemplateEditor::onShapePresetComboBoxCurrentIndexChanged(int p_index)
{
    auto *box = qobject_cast<QComboBox *>(sender());
    if (!box)
        return;
    const QStringList parts = box->itemData(p_index).toString().split(QLatin1Char(';'), Qt::SkipEmptyParts);
    // The count goes first because its slot puts the default phase in place, and the phase of the
    // preset then replaces it. For "8;0" the phase becomes 22 and then 0; in the other order it
    // would end at 22. With no entry selected the data is empty and both values stay.
    if (parts.size() == 2) {
        m_pointCount->setValue(parts.at(0).toInt());
        m_rotationPhase->setValue(parts.at(1).toInt());
    }
    updateShape();
}

void VyPDFStampTemplateEditor::onShapeCountPointsSpinBoxValueChanged(int p_value)
{
    // A phase set by hand is lost when the count changes: going to 6 points sets 30, going to 12
    // sets 0. The explicit redraw is needed because the phase box reports only real changes, and
    // from 12 to 13 points it stays at 0.
    m_rotationPhase->setValue(rotationPhaseFor(p_value));
    updateShape();
}

void VyPDFStampTemplateEditor::onShapeRotationPhaseSpinBoxValueChanged(int p_value)
{
    Q_UNUSED(p_value)
    updateShape();
}

void VyPDFStampTemplateEditor::onShapeStrokeGroupBoxClicked()
{
    updateShape();
}

void VyPDFStampTemplateEditor::onShapeStrokeColorButtonPickedColorChanged(QColor p_old, QColor p_new)
{
    Q_UNUSED(p_old)
    Q_UNUSED(p_new)
    updateShape();
}

void VyPDFStampTemplateEditor::onShapeStrokeOpacitySliderReleased()
{
    // The handle is up again at this point, and the slider already holds its final value, so this
    // one redraw covers the whole drag.
    updateShape();
}

void VyPDFStampTemplateEditor::onShapeStrokeWidthDoubleSpinBoxValueChanged(double p_value)
{
    Q_UNUSED(p_value)
    updateShape();
}

void VyPDFStampTemplateEditor::onShapeFillGroupBoxClicked()
{
    updateShape();
}

void VyPDFStampTemplateEditor::onShapeFillColorButtonPickedColorChanged(QColor p_old, QColor p_new)
{
    Q_UNUSED(p_old)
    Q_UNUSED(p_new)
    updateShape();
}

void VyPDFStampTemplateEditor::onShapeFillOpacitySliderReleased()
{
    updateShape();
}

void VyPDFStampTemplateEditor::onShapeCornerGroupBoxClicked()
{
    updateShape();
}

void VyPDFStampTemplateEditor::onShapeCornerCountPointsSpinBoxValueChanged(int p_value)
{
    Q_UNUSED(p_value)
    updateShape();
}

void VyPDFStampTemplateEditor::onShapeCornerStrengthSliderReleased()
{
    updateShape();
}

void VyPDFStampTemplateEditor::onShapeExtraOuterLineGroupBoxClicked()
{
    updateShape();
}

void VyPDFStampTemplateEditor::onShapeExtraOuterLineDistSliderReleased()
{
    updateShape();
}

void VyPDFStampTemplateEditor::onShapeExtraOuterLineWidthSliderReleased()
{
    updateShape();
}

void VyPDFStampTemplateEditor::onShapeExtraInnerLineGroupBoxClicked()
{
    updateShape();
}

void VyPDFStampTemplateEditor::onShapeExtraInnerLineDistSliderReleased()
{
    updateShape();
}

void VyPDFStampTemplateEditor::onShapeExtraInnerLineWidthSliderReleased()
{
    updateShape();
}

// ---------------------------------------------------------------------------
// Texts

void VyPDFStampTemplateEditor::onTextComboBoxCurrentIndexChanged(int p_index)
{
    // Puts the placeholder in place of the entry's label, so that adding the text takes "$Date$"
    // and not the translated "Dynamic: Date". The user can still edit it or write text around it.
    if (p_index >= 0 && p_index < m_text->count())
        m_text->setEditText(m_text->itemData(p_index).toString());
}

void VyPDFStampTemplateEditor::onAddTextButtonClicked()
{
    const QString text = m_text->currentText();
    if (text.isEmpty()) {
        VyMessageBox::exec(window(), tr("Error"), tr("Enter some text first."), VyMessageBox::Ok, VyMessageBox::Error);
        return;
    }
    // The new text takes its format from the ribbon as it stands now. If no face can be had, the
    // format keeps the face it was constructed with.
    VyTextCharFormat format;
    if (VyFTFaceHandle *face = newTextFace(m_textFormat->fontFace()))
        format.setFaceHandle(face);
    format.setSize(m_textFormat->fontSize());
    const QPair<VyPDFColorType, QColor> picked = m_textFormat->color();
    // The picker can hold colour types other than a plain colour; a stamp text needs a real one,
    // so those become black.
    format.setColor(picked.first == VyPDFColorTypeColor ? picked.second : QColor(Qt::black));
    format.setOpacity(m_textFormat->opacity());
    // The item receives the text twice: as entered, with its placeholders, and with them replaced
    // by the values of this moment.
    auto *item = new VyPDFStampTemplateEditorTextDocumentGraphicsItem(
            text, VyPDFStampDynamicTextRealizer::realize(text), format);
    item->setRect(0, 0, 10, 10);
    item->setPos(0, 0);
    // The scene takes ownership of the item, so it must not be deleted here. The text starts in
    // the top left corner of the stamp.
    m_scene->addItem(item);
    m_sidePages->setCurrentIndex(0);
    updateToolButtons();
}

// Applies one change to the whole text of each selected text item. The change is called with the
// document and the last position, and its callers start at 0. It is a template so that the slots
// below can pass lambdas, and is used only in this source file.
template<typename Change>
void VyPDFStampTemplateEditor::formatSelectedTexts(Change p_change)
{
    if (m_showingFormat)
        return;
    const QList<QGraphicsItem *> selected = m_scene->selectedItems();
    for (QGraphicsItem *item : selected) {
        // The selection may contain other kinds of items; the type test is what makes the cast
        // below valid.
        if (item->type() != VyPDFStampTemplateEditorTextDocumentGraphicsItem::Type)
            continue;
        auto *text = static_cast<VyPDFStampTemplateEditorTextDocumentGraphicsItem *>(item);
        VyTextDocument *document = text->document();
        p_change(document, document->lastPosition() - 1);
        // The change went straight to the document, so the item is asked to repaint.
        text->update();
    }
}

void VyPDFStampTemplateEditor::onTextFontFaceChanged(const VyFTFontDBFace *p_face)
{
    VyFTCache *cache = VyFTLibrary::instance() ? VyFTLibrary::instance()->cache() : nullptr;
    // The handle is fetched once, before the loop over the texts, and without one the selected
    // texts keep their face.
    VyFTFaceHandle *handle = cache && p_face ? cache->faceHandle(p_face, true) : nullptr;
    if (!handle)
        return;
    formatSelectedTexts(
            [handle](VyTextDocument *p_document, int p_last) { p_document->setFontFace(handle, 0, p_last); });
}

void VyPDFStampTemplateEditor::onTextFontSizeChanged(double p_points)
{
    formatSelectedTexts(
            [p_points](VyTextDocument *p_document, int p_last) { p_document->setFontSize(p_points, 0, p_last); });
}

void VyPDFStampTemplateEditor::onTextColorChanged(VyPDFColorType p_type, QColor p_color)
{
    // Other colour types leave the selected texts as they are, unlike a newly added text, which
    // becomes black.
    if (p_type != VyPDFColorTypeColor)
        return;
    formatSelectedTexts(
            [p_color](VyTextDocument *p_document, int p_last) { p_document->setColor(p_color, 0, p_last); });
}

void VyPDFStampTemplateEditor::onTextOpacityChanged(double p_opacity)
{
    formatSelectedTexts(
            [p_opacity](VyTextDocument *p_document, int p_last) { p_document->setOpacity(p_opacity, 0, p_last); });
}

void VyPDFStampTemplateEditor::onSelectedTextDocumentChanged(VyPDFStampTemplateEditorTextDocumentGraphicsItem *p_item,
                                                             VyTextCharFormat p_format)
{
    // With no text to show, the ribbon keeps its last format, which is then used for the next text
    // that is added.
    if (!p_item)
        return;
    // Showing the first selected text's format must not pass it on to the
    // other selected texts.
    m_showingFormat = true;
    const VyFTFaceHandle *handle = p_format.faceHandle();
    if (handle && handle->face())
        m_textFormat->setFontFace(handle->face(), false);
    m_textFormat->setFontSize(p_format.size());
    m_textFormat->setColor(VyPDFColorTypeColor, p_format.rgb());
    m_textFormat->setOpacity(p_format.opacity());
    m_showingFormat = false;
}

// ---------------------------------------------------------------------------
// The template

bool VyPDFStampTemplateEditor::addTemplate()
{
    // The checks go from name to size to contents, and the first that fails tells the user and
    // ends the attempt with the editor unchanged. The manager is touched only by the last
    // statement.
    VyPDFStampTemplateManager *templates = stampTemplates();
    const QString name = m_name->text();
    if (name.isEmpty()) {
        VyMessageBox::exec(window(), tr("Error"), tr("The name of the user stamp template can not be empty."),
                           VyMessageBox::Ok, VyMessageBox::Error);
        return false;
    }
    if (templates && templates->contains(name)) {
        VyMessageBox::exec(window(), tr("Error"), tr("A stamp template with this name already exist."),
                           VyMessageBox::Ok, VyMessageBox::Error);
        return false;
    }
    // Taken from the boxes in points and not from the canvas, so neither the screen scale nor the
    // cut to whole units gets into the stored size.
    const QSizeF size(convertLength(m_width->value(), m_lengthUnit, VyLengthUnitPoint),
                      convertLength(m_height->value(), m_lengthUnit, VyLengthUnitPoint));
    // The boxes allow 0, so this catches it: a width of 0 with a height of 50 counts as empty,
    // although the size is not null.
    if (size.isNull() || !size.isValid() || size.isEmpty()) {
        VyMessageBox::exec(window(), tr("Error"), tr("The current width and height of the stamp template is invalid."),
                           VyMessageBox::Ok, VyMessageBox::Error);
        return false;
    }
    // The canvas may still show the size before the last edit.
    if (m_sizeTimer.isActive()) {
        m_sizeTimer.stop();
        onSizeChangedTimerTimeout();
    }
    if (m_scene->isEmpty()) {
        VyMessageBox::exec(window(), tr("Warning"), tr("No stamp has been added because it is completly empty."),
                           VyMessageBox::Ok, VyMessageBox::Warning);
        return false;
    }
    VyPDFStampTemplate stamp(name, VyPDFStampTemplate::User);
    stamp.setSize(size);
    stamp.setRotation(m_rotation->value());
    // Comes after size and rotation, so the template already carries both when the scene is asked
    // to fill it.
    m_scene->fillTemplate(stamp);
    return templates && templates->addUserTemplate(stamp);
}

void VyPDFStampTemplateEditor::onAddTemplateButtonClicked()
{
    // After a failed attempt the window stays open with all input, so that the user can correct
    // it.
    if (!addTemplate())
        return;
    // With "No" the editor stays as it is, including the name. That name is now in use, so a
    // further template needs a different one to pass the check in addTemplate.
    if (VyMessageBox::exec(window(), tr("Question"), tr("Close the window now?"), VyMessageBox::Yes | VyMessageBox::No,
                           VyMessageBox::Question)
        == VyMessageBox::Yes)
        closeHostTitlebarWindow(this);
}

void VyPDFStampTemplateEditor::onDiscardTemplateButtonClicked()
{
    // There is nothing to undo: until a template is added, the work exists only in the controls
    // and the scene, which go with the window. Templates added earlier from the same window
    // remain.
    closeHostTitlebarWindow(this);
}
