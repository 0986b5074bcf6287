/*
 * Runs the modal window in which one image is cropped, filtered or converted. The scene holds the
 * image and the pending filters or cutout rectangle, the view reports drags and cursor moves, and
 * the editor keeps ribbon, side menu and status bar in step with both. setActiveTool is the hub:
 * it swaps the side page and throws away whatever the previous tool left pending, so a result has
 * to be written into the image before the tool changes. Edits end in markModified, and closing
 * goes through preventClose, whose outcome decides whether editImage returns a picture.
 */
#include "VyPDFImageEditor.h"

#include "VyAction.h"
#include "VyCustomTitlebarWindow.h"
#include "VyHelpers.h"
#include "VyImageFilter.h"
#include "VyInputWidgets.h"
#include "VyMenu.h"
#include "VyMessageBox.h"
#include "VyPDFImageEditorGraphicsScene.h"
#include "VyPDFImageEditorGraphicsView.h"
#include "VyPDFImageEditorInterface.h"
#include "VyPDFImageEditorViewScaleCustomRibbonItem.h"
#include "VyPDFLibrary.h"
#include "VyRibbonMenu.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Dynamic property that ties a ribbon button and a side page to the same Tool value; toolPage and
// updateToolButtons match on it.
const char *const s_toolProperty = "tool";
const char *const s_instantFilterProperty = "instant_filter";
constexpr double s_dotsPerMeterPerDpi = 39.37007874015748;

// One row drives two places: text and format fill the colour mode menu, format and statusName the
// status bar.
struct ColorMode
{
    const char *text;
    QImage::Format format;
    const char *statusName;
};

// The translation context has to stay the class name, because tr() later looks the marked strings
// up under it. An image in a format not listed here has no checked menu entry and no colour part
// in the status bar.
const ColorMode s_colorModes[] = {
        {QT_TRANSLATE_NOOP("VyPDFImageEditor", "Color & Transparency (RGBA)"), QImage::Format_ARGB32,
         QT_TRANSLATE_NOOP("VyPDFImageEditor", "RGBA")},
        {QT_TRANSLATE_NOOP("VyPDFImageEditor", "Color (RGB)"), QImage::Format_BGR888,
         QT_TRANSLATE_NOOP("VyPDFImageEditor", "RGB")},
        {QT_TRANSLATE_NOOP("VyPDFImageEditor", "Grayscale"), QImage::Format_Grayscale8,
         QT_TRANSLATE_NOOP("VyPDFImageEditor", "Grayscale")},
        {QT_TRANSLATE_NOOP("VyPDFImageEditor", "Palette (256 Colors)"), QImage::Format_Indexed8,
         QT_TRANSLATE_NOOP("VyPDFImageEditor", "Palette")},
};

// True only for a rectangle of at least 1 x 1 pixel. A default QRect() and one with negative
// width, as a clipped miss can leave, both fail.
bool usableRect(const QRect &p_rect)
{
    return !p_rect.isNull() && !p_rect.isEmpty() && p_rect.isValid();
}

// Finds a page's controls by type, in the order they were created, because Qt lists children that
// way. The slots use the position in this list as the row number, so creation order on a page
// carries meaning. A null page gives an empty list.
template<typename T>
QList<T *> pageControls(QWidget *p_page)
{
    return p_page ? p_page->findChildren<T *>(QString(), Qt::FindDirectChildrenOnly) : QList<T *>();
}

// The editor as the image interactable reaches it.
class PageImageEditor : public VyPDFImageEditorInterface
{
public:
    // Stateless bridge from the virtual interface to the static function; it blocks its caller
    // until the editor window has closed.
    QImage editImage(QWidget *p_parent, const QImage &p_image) override
    {
        return VyPDFImageEditor::editImage(p_parent, p_image);
    }
};

} // namespace

// Builds the widgets in dependency order: the scene needs the view, the ribbon buttons need
// m_ribbon, and the tool pages need m_sideMenu as their parent.
VyPDFImageEditor::VyPDFImageEditor(QWidget *p_parent, const QImage &p_image) : QWidget(p_parent)
{
    // Holds only until the window is first shown; onFirstShown then lifts it so that the user can
    // make the window smaller.
    setMinimumSize(800, 600);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addSpacing(3);

    m_ribbon = new VyRibbonMenu(this);
    m_ribbon->closeDocumentButton()->hide(); // the editor has no document tabs to close
    layout->addWidget(m_ribbon);

    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    layout->addLayout(row, 1);

    m_view = new VyPDFImageEditorGraphicsView(this);
    m_scene = new VyPDFImageEditorGraphicsScene(m_view, p_image);
    m_view->setScene(m_scene);
    connect(m_view, &VyPDFImageEditorGraphicsView::sViewScaleChanged, this,
            &VyPDFImageEditor::onImageGraphicsViewScaleChanged);
    connect(m_view, &VyPDFImageEditorGraphicsView::sCutoutRectChanged, this,
            &VyPDFImageEditor::onImageGraphicsViewCutoutRectChanged);
    connect(m_view, &VyPDFImageEditorGraphicsView::sCurrentSceneCursorPosChanged, this,
            &VyPDFImageEditor::onImageGraphicsViewCurrentSceneCursorPosChanged);
    row->addWidget(m_view, 1);

    m_sideMenu = new QWidget(this);
    m_sideMenu->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    m_sideMenu->setFixedWidth(200);
    m_sideMenu->hide();
    auto *sideLayout = new QVBoxLayout(m_sideMenu);
    sideLayout->setContentsMargins(0, 0, 0, 0);
    sideLayout->setSpacing(0);
    // setActiveTool always takes the layout item at index 0. Without this empty widget the first
    // tool change would take out the row with the Apply and Cancel buttons instead.
    sideLayout->addWidget(new QWidget(m_sideMenu)); // where the active tool's page goes
    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(5, 5, 5, 5);
    buttons->setSpacing(5);
    buttons->addStretch();
    m_sideMenuApplyButton = new QPushButton(tr("Apply"), m_sideMenu);
    m_sideMenuCancelButton = new QPushButton(tr("Cancel"), m_sideMenu);
    connect(m_sideMenuApplyButton, &QPushButton::clicked, this, &VyPDFImageEditor::onToolSidemenuOkButtonClicked);
    connect(m_sideMenuCancelButton, &QPushButton::clicked, this, &VyPDFImageEditor::onToolSidemenuCancelButtonClicked);
    buttons->addWidget(m_sideMenuApplyButton);
    buttons->addWidget(m_sideMenuCancelButton);
    buttons->addStretch();
    sideLayout->addLayout(buttons);
    sideLayout->addStretch();
    row->addWidget(m_sideMenu);

    m_statusBar = new QStatusBar(this);
    layout->addWidget(m_statusBar);

    buildRibbon();
    buildToolPages();
    // The editor starts with m_activeTool at HandTool without a call to setActiveTool, so the Hand
    // button has to be checked here.
    updateToolButtons();
    updateStatusBar(false);
}

// Hands the adapter over as a unique_ptr; no pointer to it is kept on this side.
void VyPDFImageEditor::install()
{
    VyPDFImageEditorInterface::install(std::make_unique<PageImageEditor>());
}

QImage VyPDFImageEditor::editImage(QWidget *p_parent, const QImage &p_image)
{
    // Both blockers are scoped objects, so they stay in force through the whole modal run and end
    // on return.
    VyPDFRenderBlocker renderBlocker;
    VyPDFPlatformPumpBlocker pumpBlocker;

    VyCustomTitlebarWindow *window = newModalToolWindow(p_parent, tr("Image Editor"), true);
    auto *editor = new VyPDFImageEditor(window, p_image);
    QImage result;
    // The callback turns preventClose around: false refuses the close, true lets it go on. The
    // result is filled only at that point, so a refused close leaves it null.
    execModalTitlebarWindow(window, editor, [&]() {
        if (editor->preventClose())
            return false;
        // copy() makes a deep copy, so the returned image shares no pixel data with the scene.
        if (editor->applyChanges())
            result = editor->scene()->image().copy();
        return true;
    });
    return result;
}

// --- construction -----------------------------------------------------------

VyRibbonToolButton *VyPDFImageEditor::addRibbonButton(const QString &p_category, int p_sizes, bool p_checkable,
                                                      const QString &p_icon, const QString &p_text,
                                                      const QString &p_tooltip, const QString &p_whatsThis)
{
    auto *button = new VyRibbonToolButton(this, p_sizes);
    button->setCheckable(p_checkable);
    button->setIcon(loadIcon(p_icon));
    button->setText(p_text);
    button->setToolTip(p_tooltip);
    button->setWhatsThis(p_whatsThis);
    applyWidgetTooltipTable(button, QKeySequence());
    // Tab and category are looked up by name, which is why buildRibbon creates them before it adds
    // the first button.
    m_ribbon->tab(QStringLiteral("tool"))->category(p_category)->content()->addItem(button);
    return button;
}

// Two kinds of buttons are made here. Tool buttons are checkable and select a mode that lasts; the
// others open a menu or act at once and stay out of m_toolButtons.
void VyPDFImageEditor::buildRibbon()
{
    using Size = VyRibbonItem::Size;
    m_ribbon->addTab(QStringLiteral("tool"), tr("Tools"));
    VyRibbonTab *tab = m_ribbon->tab(QStringLiteral("tool"));
    tab->addCategory(QStringLiteral("view"), tr("View"));
    tab->addCategory(QStringLiteral("color"), tr("Color"));
    tab->addCategory(QStringLiteral("size"), tr("Size"));
    tab->addCategory(QStringLiteral("adjust"), tr("Adjustments"));
    tab->addCategory(QStringLiteral("image"), tr("Image"));

    const auto addToolButton = [this](VyRibbonToolButton *p_button, int p_tool) {
        p_button->setProperty(s_toolProperty, p_tool);
        // Connected to clicked, not toggled: updateToolButtons calls setChecked on these buttons,
        // which emits toggled but not clicked, so it cannot start another tool change.
        connect(p_button, &QToolButton::clicked, this, &VyPDFImageEditor::onToolButtonClicked);
        m_toolButtons.append(p_button);
    };

    addToolButton(addRibbonButton(QStringLiteral("view"), Size::Small | Size::Large, true,
                                  QStringLiteral(":img/menu/tool_hand.svg"), tr("Hand"), tr("Hand"),
                                  tr("Click and drag with left mouse button to move the view.")),
                  HandTool);

    m_zoomItem = new VyPDFImageEditorViewScaleCustomRibbonItem(this);
    tab->category(QStringLiteral("view"))->content()->addItem(m_zoomItem);
    connect(m_zoomItem, &VyPDFImageEditorViewScaleCustomRibbonItem::sScaleViewRequest, this,
            &VyPDFImageEditor::onScaleViewRequest);

    VyRibbonToolButton *colorMode = addRibbonButton(
            QStringLiteral("color"), Size::Small | Size::Large, false, QStringLiteral(":img/img_edit/color_mode.svg"),
            tr("Color mode"), tr("Color mode"), tr("Change image color mode to RGB, RGBA, grayscale or palette."));
    m_colorModeMenu = new VyMenu(colorMode);
    for (const ColorMode &mode : s_colorModes) {
        QAction *action = m_colorModeMenu->addAction(tr(mode.text));
        action->setCheckable(true);
        // The numeric QImage format travels with the action; the menu slots compare it with the
        // format of the scene's image.
        action->setData(int(mode.format));
    }
    colorMode->setMenu(m_colorModeMenu);
    colorMode->setPopupMode(QToolButton::InstantPopup);
    // Check marks and enabled state are not kept current while the menu is closed; they are worked
    // out each time it opens.
    connect(m_colorModeMenu, &QMenu::aboutToShow, this, &VyPDFImageEditor::onColorModeMenuAboutToShow);
    connect(m_colorModeMenu, &QMenu::triggered, this, &VyPDFImageEditor::onColorModeMenuActionTriggered);

    addToolButton(addRibbonButton(QStringLiteral("size"), Size::Small | Size::Large, true,
                                  QStringLiteral(":img/img_edit/size_cutout.svg"), tr("Cut out"), tr("Cut out"),
                                  tr("Click and drag a rectangular area in the image to crop it.")),
                  CutoutTool);
    // Button text needs the doubled ampersand, since a single one would mark a keyboard mnemonic.
    // The tooltip text is written with a single one.
    addToolButton(addRibbonButton(QStringLiteral("adjust"), Size::Small | Size::Medium, true,
                                  QStringLiteral(":img/img_edit/filter_brightness_contrast.svg"),
                                  tr("Brightness && Contrast"), tr("Brightness & Contrast"),
                                  tr("Adjust brightness and contrast of the image via this filter.")),
                  BrightnessContrastTool);
    addToolButton(addRibbonButton(QStringLiteral("adjust"), Size::Small | Size::Medium, true,
                                  QStringLiteral(":img/img_edit/filter_hue_saturation_brightness.svg"),
                                  tr("Hue && Saturation"), tr("Hue & Saturation"),
                                  tr("Adjust hue, saturation and brightness of the image via this filter.")),
                  HueSaturationTool);

    m_invertButton = addRibbonButton(QStringLiteral("adjust"), Size::Small | Size::Medium, false,
                                     QStringLiteral(":img/img_edit/filter_invert.svg"), tr("Invert colors"),
                                     tr("Invert colors"), tr("Invert each color channel."));
    // Names the filter to run, so that onInstantFilterButtonClicked can tell from its sender what
    // to do.
    m_invertButton->setProperty(s_instantFilterProperty, QStringLiteral("invert"));
    connect(m_invertButton, &QToolButton::clicked, this, &VyPDFImageEditor::onInstantFilterButtonClicked);

    m_ribbonApplyButton =
            addRibbonButton(QStringLiteral("image"), Size::Small | Size::Large, false,
                            QStringLiteral(":img/img_edit/image_apply_changes.svg"), tr("Apply"), tr("Apply changes"),
                            tr("Click to apply changes made in the image to the PDF."));
    // Stays disabled until there is a change to hand back; updateApplyDiscardButtons switches it
    // together with the Discard button.
    m_ribbonApplyButton->setEnabled(false);
    connect(m_ribbonApplyButton, &QToolButton::clicked, this, &VyPDFImageEditor::onApplyChangesButtonClicked);
    m_ribbonDiscardButton = addRibbonButton(
            QStringLiteral("image"), Size::Small | Size::Large, false,
            QStringLiteral(":img/img_edit/image_discard_changes.svg"), tr("Discard"), tr("Discard changes"),
            tr("Click to discard changes made in the image and revert to the original."));
    m_ribbonDiscardButton->setEnabled(false);
    connect(m_ribbonDiscardButton, &QToolButton::clicked, this, &VyPDFImageEditor::onDiscardChangesButtonClicked);
}

// Creates a hidden page owned by the side menu. It joins the side menu's layout only when
// setActiveTool puts it there. The QVBoxLayout made here is what the static_casts in addFilterRow
// and buildToolPages rely on.
QWidget *VyPDFImageEditor::addToolPage(int p_tool, const QString &p_title)
{
    auto *page = new QWidget(m_sideMenu);
    page->setProperty(s_toolProperty, p_tool);
    page->hide();
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(5, 5, 5, 5);
    layout->setSpacing(5);
    auto *title = new QLabel(p_title + QStringLiteral(":"), page);
    title->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    layout->addWidget(title);
    m_toolPages.append(page);
    return page;
}

// Adds one slider, one spin box and one revert button as direct children of the page. The slots
// pair them by position, so a row that lacked one of them, or an extra push button on the page,
// would shift the rows after it.
void VyPDFImageEditor::addFilterRow(QWidget *p_page, const QString &p_label, int p_range, int p_pageStep)
{
    auto *layout = static_cast<QVBoxLayout *>(p_page->layout());
    layout->addWidget(new QLabel(p_label + QStringLiteral(":"), p_page));
    auto *line = new QHBoxLayout;
    line->setSpacing(5);
    auto *slider = new VySlider(Qt::Horizontal, p_page);
    slider->setJumpToClick(true);
    // The range is symmetric, so 0, the value new filters start with, sits in the middle of the
    // slider.
    slider->setRange(-p_range, p_range);
    slider->setSingleStep(1);
    slider->setPageStep(p_pageStep);
    auto *spinBox = new QSpinBox(p_page);
    spinBox->setRange(-p_range, p_range);
    spinBox->setSingleStep(1);
    auto *revert = new QPushButton(p_page);
    revert->setFixedSize(20, 20);
    revert->setIcon(loadIcon(QStringLiteral(":/img/misc/revert.svg")));
    revert->setToolTip(tr("Reset to default value."));
    line->addWidget(slider, 1);
    line->addWidget(spinBox);
    line->addWidget(revert);
    layout->addLayout(line);
    // Slider and spin box share one slot, which finds the row from its sender and copies the value
    // to the partner.
    connect(slider, &QSlider::valueChanged, this, &VyPDFImageEditor::onToolSidemenuFilterSliderOrSpinBoxValueChanged);
    connect(spinBox, QOverload<int>::of(&QSpinBox::valueChanged), this,
            &VyPDFImageEditor::onToolSidemenuFilterSliderOrSpinBoxValueChanged);
    connect(revert, &QPushButton::clicked, this, &VyPDFImageEditor::onToolSidemenuFilterRevertValueButtonClicked);
}

void VyPDFImageEditor::buildToolPages()
{
    QWidget *cutout = addToolPage(CutoutTool, tr("Cut out image"));
    auto *grid = new QGridLayout;
    grid->setSpacing(5);
    // The order is fixed: the cutout slots read the four spin boxes as left, top, width and height
    // by index.
    const QString labels[] = {tr("Left"), tr("Top"), tr("Width"), tr("Height")};
    for (int i = 0; i < 4; ++i) {
        auto *label = new QLabel(labels[i] + QStringLiteral(":"), cutout);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        auto *spinBox = new QSpinBox(cutout);
        // Only the lower bound is known here; initCutoutControls sets the upper ones from the
        // image size.
        spinBox->setMinimum(0);
        auto *unit = new QLabel(QStringLiteral("px"), cutout);
        unit->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        grid->addWidget(label, i, 0);
        grid->addWidget(spinBox, i, 1);
        grid->addWidget(unit, i, 2);
        connect(spinBox, QOverload<int>::of(&QSpinBox::valueChanged), this,
                &VyPDFImageEditor::onToolSidemenuCutoutSpinBoxValueChanged);
    }
    static_cast<QVBoxLayout *>(cutout->layout())->addLayout(grid);
    static_cast<QVBoxLayout *>(cutout->layout())->addStretch();

    // The rows have to be added in the order of the parameter tables in filterRow, which maps a
    // row number to a filter parameter.
    QWidget *brightnessContrast = addToolPage(BrightnessContrastTool, tr("Adjust image"));
    addFilterRow(brightnessContrast, tr("Brightness"), 255, 16);
    addFilterRow(brightnessContrast, tr("Contrast"), 255, 16);
    static_cast<QVBoxLayout *>(brightnessContrast->layout())->addStretch();

    QWidget *hueSaturation = addToolPage(HueSaturationTool, tr("Adjust image"));
    addFilterRow(hueSaturation, tr("Hue"), 359, 20);
    addFilterRow(hueSaturation, tr("Saturation"), 255, 16);
    addFilterRow(hueSaturation, tr("Brightness"), 255, 16);
    static_cast<QVBoxLayout *>(hueSaturation->layout())->addStretch();
}

// --- tools ------------------------------------------------------------------

QWidget *VyPDFImageEditor::toolPage(int p_tool) const
{
    // HandTool has no page, so it ends in nullptr; setActiveTool takes that as the sign to hide
    // the side menu.
    for (QWidget *page : m_toolPages)
        if (page->property(s_toolProperty).toInt() == p_tool)
            return page;
    return nullptr;
}

// Switches tools and resets the pending state: cutout rectangle gone, filters replaced by fresh
// ones at 0 or by none. Callers that want to keep a pending result apply it first.
void VyPDFImageEditor::setActiveTool(int p_tool)
{
    // A click has already toggled the button by itself, for example unchecking Hand while Hand is
    // active, so the check marks are restored even though the tool stays the same.
    if (p_tool == m_activeTool) {
        updateToolButtons();
        return;
    }
    // Set before the rest, because the slots triggered further down test m_activeTool to decide
    // whether a signal concerns them.
    m_activeTool = p_tool;
    updateApplyDiscardButtons();
    updateToolButtons();

    QWidget *page = toolPage(p_tool);
    m_sideMenu->setVisible(page != nullptr);
    if (page) {
        m_sideMenuApplyButton->setEnabled(true);
        auto *sideLayout = static_cast<QVBoxLayout *>(m_sideMenu->layout());
        // takeAt passes ownership of the layout item only. Deleting it leaves the widget alive as
        // a child of the side menu, so the page keeps its controls and can be shown again later.
        if (QLayoutItem *item = sideLayout->takeAt(0)) {
            if (item->widget())
                item->widget()->hide();
            delete item;
        }
        sideLayout->insertWidget(0, page);
        page->show();
    }

    // Lowering a spin box maximum can clamp its old value and fire the cutout slot, which sets a
    // rectangle in the scene. The reset below has to come after this to wipe it.
    if (p_tool == CutoutTool)
        initCutoutControls();

    m_view->setMode(p_tool == CutoutTool ? VyPDFImageEditorGraphicsView::CutoutMode
                                         : VyPDFImageEditorGraphicsView::HandMode);
    m_view->viewport()->setCursor(p_tool == CutoutTool ? Qt::CrossCursor : Qt::OpenHandCursor);

    m_scene->setCutoutRect(QRect());
    // Sent by hand so that the connected slot clears the four fields and disables Apply until a
    // rectangle exists. With another tool active that slot returns at once, and Apply stays
    // enabled.
    emit m_view->sCutoutRectChanged(QRect());

    VyImageFilterList filters;
    if (p_tool == BrightnessContrastTool)
        filters << QSharedPointer<VyImageFilter>(new VyBrightnessImageFilter(0))
                << QSharedPointer<VyImageFilter>(new VyContrastImageFilter(0));
    else if (p_tool == HueSaturationTool)
        filters << QSharedPointer<VyImageFilter>(new VyHueSaturationBrightnessImageFilter(0, 0, 0));
    // An empty list, as for HandTool and CutoutTool, drops an unapplied adjustment. The new
    // filters must be in place before syncFilterControls, which reads their values and whose
    // changes are written back into them.
    m_scene->setFilters(filters);
    if (!filters.isEmpty())
        syncFilterControls();
    m_scene->updatePreview();
}

// Makes the tool buttons exclusive: the one whose property equals m_activeTool is checked, the
// others are unchecked.
void VyPDFImageEditor::updateToolButtons()
{
    for (QAbstractButton *button : qAsConst(m_toolButtons))
        button->setChecked(button->property(s_toolProperty).toInt() == m_activeTool);
}

// Applying or discarding is offered only with the Hand tool, so a half-finished crop or adjustment
// has to be settled first.
void VyPDFImageEditor::updateApplyDiscardButtons()
{
    const bool enabled = m_activeTool == HandTool && m_modified;
    m_ribbonApplyButton->setEnabled(enabled);
    m_ribbonDiscardButton->setEnabled(enabled);
}

// m_modified is never set back to false, so undoing an edit by hand, such as inverting twice,
// still counts as a change.
void VyPDFImageEditor::markModified()
{
    m_modified = true;
    QWidget *window = hostTitlebarWindow(this);
    (window ? window : this)->setWindowTitle(tr("Image Editor") + QStringLiteral(" *"));
    updateApplyDiscardButtons();
}

// Has to run again whenever the image size changes. Each limit is taken alone, so left plus width
// can still pass the edge; the spin box slot clips that.
void VyPDFImageEditor::initCutoutControls()
{
    const QList<QSpinBox *> spinBoxes = pageControls<QSpinBox>(toolPage(m_activeTool));
    if (spinBoxes.size() != 4)
        return;
    const QSize size = m_scene->image().size();
    spinBoxes[0]->setMaximum(size.width());
    spinBoxes[1]->setMaximum(size.height());
    spinBoxes[2]->setMaximum(size.width());
    spinBoxes[3]->setMaximum(size.height());
}

// Brightness and contrast are two filters with one parameter each, hue and saturation one filter
// with three. Row 1 is therefore filter 1 with delta_contrast on the first page, but filter 0 with
// delta_saturation on the second. On false the outputs are left untouched.
bool VyPDFImageEditor::filterRow(int p_row, int *p_filter, QString *p_parameter) const
{
    static const char *const brightnessContrast[] = {"delta_brightness", "delta_contrast"};
    static const char *const hueSaturation[] = {"delta_hue", "delta_saturation", "delta_brightness"};
    if (m_activeTool == BrightnessContrastTool && p_row >= 0 && p_row < 2) {
        *p_filter = p_row;
        *p_parameter = QLatin1String(brightnessContrast[p_row]);
        return true;
    }
    if (m_activeTool == HueSaturationTool && p_row >= 0 && p_row < 3) {
        *p_filter = 0;
        *p_parameter = QLatin1String(hueSaturation[p_row]);
        return true;
    }
    return false;
}

// Copies the filter values into the controls. If the user left the slider at 40 and cancelled,
// reopening the tool finds a new filter at 0 and moves both controls back.
void VyPDFImageEditor::syncFilterControls()
{
    QWidget *page = toolPage(m_activeTool);
    const QList<QSpinBox *> spinBoxes = pageControls<QSpinBox>(page);
    const QList<VySlider *> sliders = pageControls<VySlider>(page);
    for (int row = 0; row < spinBoxes.size() && row < sliders.size(); ++row) {
        int filter = 0;
        QString parameter;
        if (!filterRow(row, &filter, &parameter) || filter >= m_scene->filters().size())
            continue;
        const int value = m_scene->filters().at(filter)->parameter(parameter).toInt();
        // A changed value fires the shared slot, which stores the same number in the filter again,
        // so the two cannot drift apart.
        spinBoxes[row]->setValue(value);
        sliders[row]->setValue(value);
    }
}

void VyPDFImageEditor::updateStatusBar(bool p_valid, QPointF p_position)
{
    QString line;
    const QImage &image = m_scene->image();
    if (!image.isNull()) {
        line = QStringLiteral("%1: %2 x %3").arg(tr("Size")).arg(image.width()).arg(image.height());
        // QImage keeps its resolution in dots per metre. The two axes are averaged, then
        // converted: 11811 in both directions gives about 300 DPI.
        const double dpi = (image.dotsPerMeterX() + image.dotsPerMeterY()) * 0.5 / s_dotsPerMeterPerDpi;
        line += QStringLiteral("  |  %1: %2").arg(tr("DPI")).arg(dpi);
        for (const ColorMode &mode : s_colorModes)
            if (mode.format == image.format())
                line += QStringLiteral("  |  %1: %2").arg(tr("Color"), tr(mode.statusName));
    }
    // floor rather than a plain cast, which rounds toward zero: 12.7 shows as 12, while -0.3 shows
    // as -1 and not as column 0. Without a valid position the cursor part is left out.
    if (p_valid)
        line += QStringLiteral("  |  %1: %2 %3")
                        .arg(tr("Cursor"))
                        .arg(int(std::floor(p_position.x())))
                        .arg(int(std::floor(p_position.y())));
    m_statusBar->showMessage(line);
}

void VyPDFImageEditor::closeWindow()
{
    QWidget *window = hostTitlebarWindow(this);
    (window ? window : this)->close();
}

// Decides whether the window may close and sets m_applyChanges on the way. With a tool open, the
// first attempt only returns to Hand; the next one asks about changes, and Yes makes editImage
// return the picture.
bool VyPDFImageEditor::preventClose()
{
    if (m_activeTool != HandTool) {
        setActiveTool(HandTool);
        return true;
    }
    // The ribbon's Apply and Discard have already recorded the answer in m_applyChanges, so this
    // exit must come before the line that resets it.
    if (m_closeWithoutQuestion)
        return false;
    m_applyChanges = false;
    if (m_modified) {
        const int answer = VyMessageBox::exec(
                this, tr("Question"), tr("Changes were made to the image.\nDo you want to apply them to the PDF?"),
                VyMessageBox::Yes | VyMessageBox::No | VyMessageBox::Cancel, VyMessageBox::Question);
        if (answer == VyMessageBox::Cancel)
            return true;
        m_applyChanges = answer == VyMessageBox::Yes;
    }
    return false;
}

// --- slots ------------------------------------------------------------------

void VyPDFImageEditor::showEvent(QShowEvent *p_event)
{
    QWidget::showEvent(p_event);
    // A widget can be shown more than once, but the start-up step runs a single time. The zero
    // timer puts it off until control is back in the event loop.
    if (!m_firstShown) {
        m_firstShown = true;
        QTimer::singleShot(0, this, &VyPDFImageEditor::onFirstShown);
    }
}

void VyPDFImageEditor::onFirstShown()
{
    setMinimumSize(0, 0);
    m_ribbon->clickTabButton(QStringLiteral("tool"));
}

void VyPDFImageEditor::onColorModeMenuAboutToShow()
{
    const QList<QAction *> actions = m_colorModeMenu->actions();
    for (QAction *action : actions) {
        action->setChecked(action->data().toInt() == int(m_scene->image().format()));
        // Conversion is blocked while another tool is open, so the image does not change format
        // beneath a pending crop or filter.
        action->setEnabled(m_activeTool == HandTool);
    }
}

void VyPDFImageEditor::onColorModeMenuActionTriggered(QAction *p_action)
{
    // Picking the current mode changes nothing and must not mark the image as modified.
    if (!p_action || p_action->data().toInt() == int(m_scene->image().format()))
        return;
    m_scene->convertColorMode(QImage::Format(p_action->data().toInt()), this);
    updateStatusBar(false);
    markModified();
}

void VyPDFImageEditor::onImageGraphicsViewScaleChanged()
{
    // m11 is the horizontal scale factor of the view's transform.
    m_zoomItem->setScale(m_view->transform().m11());
    m_scene->updateBackgroundBrush(m_view->transform());
}

void VyPDFImageEditor::onScaleViewRequest(double p_scale)
{
    // Typed scales keep within the zoom steps; 0 is never applied.
    if (!(p_scale > 0.0))
        return;
    // The first and last steps serve as lower and upper bound, so the list has to be non-empty and
    // ascending.
    const QVector<double> &steps = VyPDFImageEditorGraphicsView::zoomSteps();
    const double scale = qBound(steps.first(), p_scale, steps.last());
    // Replaces the whole transform instead of multiplying it, so the typed scale is absolute.
    m_view->setTransform(QTransform::fromScale(scale, scale));
    m_scene->updateBackgroundBrush(m_view->transform());
    // Writes the clamped value back, so a number beyond the limits is corrected in the zoom field.
    m_zoomItem->setScale(scale);
}

void VyPDFImageEditor::onImageGraphicsViewCutoutRectChanged(QRect p_cutoutRect)
{
    // setActiveTool emits this signal for the other tools too; their Apply button must not be
    // disabled by an empty rectangle.
    if (m_activeTool != CutoutTool)
        return;
    const QList<QSpinBox *> spinBoxes = pageControls<QSpinBox>(toolPage(CutoutTool));
    if (spinBoxes.size() == 4) {
        // The scene already shows the clipped rectangle; the fields show the
        // dragged one as far as their ranges allow.
        const int values[] = {p_cutoutRect.left(), p_cutoutRect.top(), p_cutoutRect.width(), p_cutoutRect.height()};
        for (int i = 0; i < 4; ++i) {
            // Without the blocker, filling the first field would run the spin box slot, which
            // would set a cutout from one new and three old values.
            const QSignalBlocker blocker(spinBoxes[i]);
            spinBoxes[i]->setValue(p_cutoutRect.isNull() ? 0 : values[i]);
        }
    }
    // Tests the dragged rectangle as it is, without the image bounds; the Apply slot checks the
    // overlap with the image.
    m_sideMenuApplyButton->setEnabled(usableRect(p_cutoutRect));
}

void VyPDFImageEditor::onImageGraphicsViewCurrentSceneCursorPosChanged(bool p_valid, QPointF p_pos)
{
    updateStatusBar(p_valid, p_pos);
}

void VyPDFImageEditor::onToolButtonClicked(bool p_checked)
{
    // Clicking the active tool's button again unchecks it, which means going back to Hand.
    if (!p_checked) {
        setActiveTool(HandTool);
        return;
    }
    if (QObject *button = sender())
        setActiveTool(button->property(s_toolProperty).toInt());
}

void VyPDFImageEditor::onToolSidemenuOkButtonClicked()
{
    if (m_activeTool == CutoutTool) {
        // Clipped to the image, because a drag may reach past its edge. One that misses the image
        // leaves nothing to crop, and the tool stays open after the message.
        const QRect rect = m_scene->cutoutRect().intersected(m_scene->image().rect());
        if (!usableRect(rect)) {
            VyMessageBox::exec(this, tr("Error"), tr("The cut out rectangle is invalid."), VyMessageBox::Ok,
                               VyMessageBox::Error);
            return;
        }
        m_scene->cropToCutoutRect();
        // The cropped image is smaller, so the limits shrink with it. A rectangle set by clamped
        // fields is cleared by the switch to Hand below.
        initCutoutControls();
        updateStatusBar(false);
        markModified();
    } else if (m_activeTool == BrightnessContrastTool || m_activeTool == HueSaturationTool) {
        // Must come before the switch to Hand, which replaces the filter list with an empty one.
        m_scene->applyFilters();
        markModified();
    }
    // Also enables the ribbon's Apply and Discard, which markModified could not do while the tool
    // was still active.
    setActiveTool(HandTool);
}

void VyPDFImageEditor::onToolSidemenuCancelButtonClicked()
{
    // Nothing has been written into the image yet, so leaving the tool is enough to drop the
    // rectangle or the filters.
    setActiveTool(HandTool);
}

void VyPDFImageEditor::onToolSidemenuCutoutSpinBoxValueChanged(int p_value)
{
    auto *sender = qobject_cast<QSpinBox *>(this->sender());
    if (m_activeTool != CutoutTool || !sender)
        return;
    const QList<QSpinBox *> spinBoxes = pageControls<QSpinBox>(toolPage(CutoutTool));
    if (spinBoxes.size() != 4)
        return;
    int values[4];
    for (int i = 0; i < 4; ++i)
        values[i] = spinBoxes[i] == sender ? p_value : spinBoxes[i]->value();
    // The scene gets the clipped rectangle while the fields keep what was typed. In an image 100
    // pixels wide, left 90 and width 30 select only the last 10 columns.
    const QRect rect = QRect(values[0], values[1], values[2], values[3]).intersected(m_scene->image().rect());
    m_scene->setCutoutRect(rect);
    m_sideMenuApplyButton->setEnabled(usableRect(rect));
}

void VyPDFImageEditor::onToolSidemenuFilterSliderOrSpinBoxValueChanged(int p_value)
{
    if (m_activeTool != BrightnessContrastTool && m_activeTool != HueSaturationTool)
        return;
    QWidget *page = toolPage(m_activeTool);
    const QList<QSpinBox *> spinBoxes = pageControls<QSpinBox>(page);
    const QList<VySlider *> sliders = pageControls<VySlider>(page);
    // The sender is either a spin box or a slider. A failed cast gives a null pointer, which is in
    // neither list, so the search falls through to the sliders.
    int row = spinBoxes.indexOf(qobject_cast<QSpinBox *>(sender()));
    if (row < 0)
        row = sliders.indexOf(qobject_cast<VySlider *>(sender()));
    if (row < 0 || row >= spinBoxes.size() || row >= sliders.size())
        return;
    // Setting the partner runs this slot again from the other side, but there the first control
    // already holds the value and emits nothing, so the exchange stops after one echo.
    if (sender() == spinBoxes[row])
        sliders[row]->setValue(p_value);
    else
        spinBoxes[row]->setValue(p_value);
    int filter = 0;
    QString parameter;
    if (!filterRow(row, &filter, &parameter) || filter >= m_scene->filters().size())
        return;
    m_scene->filters().at(filter)->setParameter(parameter, QVariant(p_value));
    // A drag sends many values: the preview is redrawn once per turn of the
    // event loop with the latest of them.
    m_scene->schedulePreviewUpdate();
}

void VyPDFImageEditor::onToolSidemenuFilterRevertValueButtonClicked()
{
    if (m_activeTool != BrightnessContrastTool && m_activeTool != HueSaturationTool)
        return;
    QWidget *page = toolPage(m_activeTool);
    // The revert buttons are the only push buttons directly on the page, so the index of the
    // clicked one is its row.
    const int row = pageControls<QPushButton>(page).indexOf(qobject_cast<QPushButton *>(sender()));
    int filter = 0;
    QString parameter;
    if (row < 0 || !filterRow(row, &filter, &parameter) || filter >= m_scene->filters().size())
        return;
    const QSharedPointer<VyImageFilter> &target = m_scene->filters().at(filter);
    target->resetParameter(parameter);
    // The default is read back from the filter instead of being assumed to be 0.
    const int value = target->parameter(parameter).toInt();
    const QList<QSpinBox *> spinBoxes = pageControls<QSpinBox>(page);
    const QList<VySlider *> sliders = pageControls<VySlider>(page);
    // A changed control runs the value slot, which also schedules the preview, so no redraw is
    // requested here.
    if (row < spinBoxes.size())
        spinBoxes[row]->setValue(value);
    if (row < sliders.size())
        sliders[row]->setValue(value);
}

void VyPDFImageEditor::onInstantFilterButtonClicked()
{
    // Leaves an open tool first, so its unapplied filters are dropped and not mixed into the
    // inversion.
    setActiveTool(HandTool);
    auto *button = qobject_cast<VyRibbonToolButton *>(sender());
    if (!button)
        return;
    const QVariant kind = button->property(s_instantFilterProperty);
    if (kind.type() != QVariant::String || kind.toString() != QLatin1String("invert"))
        return;
    // Replaces the filter list and applies it at once; the inversion has no page and no separate
    // confirmation.
    m_scene->setFilters({QSharedPointer<VyImageFilter>(new VyInvertColorsImageFilter)});
    m_scene->applyFilters();
    markModified();
}

void VyPDFImageEditor::onApplyChangesButtonClicked()
{
    m_applyChanges = true;
    // Both flags have to be set before closeWindow, because preventClose reads them while the
    // window is closing.
    m_closeWithoutQuestion = true;
    closeWindow();
}

void VyPDFImageEditor::onDiscardChangesButtonClicked()
{
    // The scene's image is not reverted. With this flag false, editImage returns a null image, and
    // the edits go no further.
    m_applyChanges = false;
    m_closeWithoutQuestion = true;
    closeWindow();
}
