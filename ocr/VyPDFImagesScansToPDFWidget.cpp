/*
 * Runs a modal dialog that gathers image files and scanned pages in a list and turns them into one
 * new PDF document. Rows come from a file prompt or a scan, which goes through an outside helper
 * program when one is found and through the TWAIN library in this process otherwise. The order of
 * the rows is the order in which the paths reach the creator. Lengths on the form are held in the
 * unit on display and become points only when the options are read. Scanned pages lie in a
 * temporary folder owned by the widget, so the document has to be made before the widget goes.
 */
#include "VyPDFImagesScansToPDFWidget.h"
#include "VyTempFolder.h"

#include "VyOCRParametersWidget.h"
#include "VyTesseract.h"

#include <VyApplication.h>
#include <VyAsyncTask.h>
#include <VyCustomTitlebarWindow.h>
#include <VyHelpers.h>
#include <VyLengthUnits.h>
#include <VyPDFDocument.h>
#include <VyPDFLibrary.h>
#include <VyProgressReportInterface.h>
#include <VyScanFileStore.h>
#include <VySettings.h>
#include <VyTWAINAcquisition.h>
#include <VyTWAINLibrary.h>
#include <VyTwainInterfaceExitCodes.h>
#include <VyUserPrompts.h>

#include <QCheckBox>
#include <QChildEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// The full path of an image lies in column 0 under this role. Column 2 shows the bare file name,
// which is not enough to find the file again, so imagePaths() and onBrowse() read the role.
constexpr int PathRole = Qt::UserRole + 1;
// In points, 72 to the inch: 210 mm / 25.4 * 72 = 595.2756 and 297 mm / 25.4 * 72 = 841.8898.
const QSizeF A4(595.275590551181, 841.8897637795275);

// Null when there is no application object, so callers test the result and fall back to defaults.
VySettings *settings()
{
    VyApplication *application = VyApplication::instance();
    return application ? application->settings() : nullptr;
}

// Draws the image centred on a transparent 64 x 64 square, so that rows line up whatever the shape
// of the image. An image of 640 x 320 shrinks to 64 x 32 and is drawn at (0, 16); one of 20 x 10
// keeps its size and lands at (22, 27).
QPixmap preview(const QImage &p_image)
{
    QPixmap pixmap(64, 64);
    pixmap.fill(Qt::transparent);
    QSize size = p_image.size();
    // Only images too large in one direction are scaled; small ones would blur if they were
    // enlarged.
    if (size.width() > 64 || size.height() > 64)
        size.scale(64, 64, Qt::KeepAspectRatio);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRect(QPoint((64 - size.width()) / 2, (64 - size.height()) / 2), size), p_image);
    return pixmap;
}

QPushButton *button(QWidget *p_parent, const char *p_name, const QString &p_text, const QString &p_icon)
{
    auto *b = new QPushButton(loadIcon(p_icon), p_text, p_parent);
    b->setObjectName(QLatin1String(p_name));
    return b;
}

// The progress of a creation in a window with Cancel.
class CreationProgress : public VyProgressReportInterface
{
public:
    // The dialog keeps a plain pointer to the creator for its Cancel button, so the creator must
    // outlive this object. createDocument() ensures that by declaring the creator first.
    CreationProgress(QWidget *p_parent, const QString &p_label, int p_maximum, VyImagesToPDFCreator *p_creator)
        : VyProgressReportInterface(p_maximum), m_dialog(p_label, QObject::tr("Cancel"), 0, p_maximum, p_parent)
    {
        m_dialog.setObjectName(QStringLiteral("imagesToPDFProgress"));
        m_dialog.setWindowTitle(QObject::tr("Please wait"));
        m_dialog.setWindowModality(Qt::ApplicationModal);
        m_dialog.setMinimumDuration(0);
        // By default the dialog would reset and hide itself on reaching the maximum. With both
        // switched off it stays until this object is destroyed, also while the creator still works
        // after its last step.
        m_dialog.setAutoClose(false);
        m_dialog.setAutoReset(false);
        QObject::connect(&m_dialog, &QProgressDialog::canceled, &m_dialog, [p_creator] { p_creator->cancel(); });
        m_dialog.show();
    }

protected:
    // On a modal QProgressDialog, setValue() also processes pending events. That is how a click on
    // Cancel gets through while the creation is running.
    void report() override { m_dialog.setValue(value()); }

private:
    QProgressDialog m_dialog;
};

} // namespace

// Blocks until the dialog is closed and hands the new document to the caller, who owns it. The
// result is null when the user cancelled or no document could be made. The two blockers stay in
// force until the function returns.
VyPDFDocument *VyPDFImagesScansToPDFWidget::exec(QWidget *p_parent, bool p_scan)
{
    VyPDFRenderBlocker renderBlocker;
    VyPDFPlatformPumpBlocker pumpBlocker;
    std::unique_ptr<VyPDFDocument> created;
    auto *dialog = new VyPDFImagesScansToPDFWidget(p_parent, p_scan);
    // The document is made on the final Create, while the dialog and its
    // scanned files still exist; the window and the dialog go when it closes.
    dialog->m_created = &created;
    // The dialog can be destroyed during the modal run, so it is reached only through this guarded
    // pointer afterwards. The condition passed along is false just while the dialog exists and a
    // scan is running.
    QPointer<VyPDFImagesScansToPDFWidget> guard(dialog);
    execModalTitlebarWindow(newModalToolWindow(p_parent, tr("Create new document from image(s)/scan(s)"), true), dialog,
                            [guard] { return !guard || !guard->isScanning(); });
    // A dialog that is still alive must not keep the address of a local variable that ends with
    // this function.
    if (guard)
        guard->m_created = nullptr;
    return created.release();
}

// The stored unit must be known before buildForm(), since each length box and unit box is filled
// from it. A number outside the known units falls back to centimeters; a missing setting reads as
// 0 and so selects the first unit.
VyPDFImagesScansToPDFWidget::VyPDFImagesScansToPDFWidget(QWidget *p_parent, bool p_scanRequested)
    : QWidget(p_parent), m_scanRequested(p_scanRequested)
{
    if (VySettings *store = settings()) {
        const int unit = store->value(QStringLiteral("measure/unit")).toInt();
        m_lengthUnit = unit >= 0 && unit < VyLengthUnitCount ? unit : VyLengthUnitCentimeter;
    }
    buildForm();
}

VyPDFImagesScansToPDFWidget::~VyPDFImagesScansToPDFWidget() = default;

// Takes its start value in points and shows it in the current unit: A4 width appears as 21 in
// centimeters. Decimals and range are set before the value, because the defaults of the spin box
// (two decimals, at most 99.99) would round or cut it, such as 595.2756 points.
QDoubleSpinBox *VyPDFImagesScansToPDFWidget::lengthBox(QWidget *p_parent, const char *p_name, double p_points)
{
    auto *box = new QDoubleSpinBox(p_parent);
    box->setObjectName(QLatin1String(p_name));
    box->setDecimals(4);
    box->setRange(0.0, 10000000.0);
    box->setValue(convertLength(p_points, VyLengthUnitPoint, m_lengthUnit));
    return box;
}

// The index of an entry is the unit number itself, so the entries must stay in that order. Each
// box made here is remembered, so that onUnitChanged() can keep them all on the same unit.
QComboBox *VyPDFImagesScansToPDFWidget::unitBox(QWidget *p_parent, const char *p_name)
{
    auto *box = new QComboBox(p_parent);
    box->setObjectName(QLatin1String(p_name));
    for (int unit = 0; unit < VyLengthUnitCount; ++unit)
        box->addItem(lengthUnitName(unit));
    box->setCurrentIndex(m_lengthUnit);
    // Connected only after filling and selecting. Adding the first entry makes index 0 current and
    // emits the signal, and onUnitChanged() would then walk over margin boxes that buildForm() has
    // not made yet.
    connect(box, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &VyPDFImagesScansToPDFWidget::onUnitChanged);
    m_unitBoxes.append(box);
    return box;
}

// Builds the image page in full but leaves the OCR page empty; onCreate() fills that one when it
// is first needed. Apart from the unit boxes, the handlers are connected at the end, so that
// setting the defaults does not run them on a half-built form.
void VyPDFImagesScansToPDFWidget::buildForm()
{
    // Gives the window its first size. showEvent() lifts the limit afterwards, so that the user
    // can make the window smaller.
    setMinimumSize(800, 600);
    auto *layout = new QVBoxLayout(this);
    m_stack = new QStackedWidget(this);
    m_stack->setObjectName(QStringLiteral("stackedWidget"));
    layout->addWidget(m_stack, 1);
    m_imagesPage = new QWidget(m_stack);
    m_imagesPage->setObjectName(QStringLiteral("pageImgs"));
    m_ocrPage = new QWidget(m_stack);
    m_ocrPage->setObjectName(QStringLiteral("pageOCR"));
    m_stack->addWidget(m_imagesPage);
    m_stack->addWidget(m_ocrPage);

    auto *pageLayout = new QHBoxLayout(m_imagesPage);
    auto *listColumn = new QVBoxLayout;
    pageLayout->addLayout(listColumn, 1);
    auto *listButtons = new QHBoxLayout;
    listButtons->addStretch(1);
    auto *addImages = button(m_imagesPage, "addImgFilesButton", tr("Add image(s)"), ":/img/menu/edit_image_24x24.png");
    auto *addScan = button(m_imagesPage, "addScanButton", tr("Add scan(s)"), ":/img/misc/scan_24x24.png");
    m_removeButton = button(m_imagesPage, "removeButton", tr("Remove"), ":/img/misc/delete_24x24.png");
    m_browseButton = button(m_imagesPage, "browseButton", tr("Browse"), ":/img/misc/browse_24x24.png");
    m_browseButton->setToolTip(tr("Open the directory where the selected image in the list lies on disk."));
    for (QPushButton *b : {addImages, addScan, m_removeButton, m_browseButton})
        listButtons->addWidget(b);
    m_removeButton->setEnabled(false);
    m_browseButton->setEnabled(false);
    listColumn->addLayout(listButtons);
    m_tree = new QTreeWidget(m_imagesPage);
    m_tree->setObjectName(QStringLiteral("treeWidget"));
    m_tree->setHeaderLabels({tr("P."), tr("Preview"), tr("Name")});
    m_tree->setRootIsDecorated(false);
    // Dragging rows is how the user orders the pages, since imagePaths() reads the list from top
    // to bottom.
    m_tree->setDragDropMode(QAbstractItemView::InternalMove);
    m_tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_tree->setIconSize(QSize(64, 64));
    m_tree->header()->setStretchLastSection(true);
    m_tree->installEventFilter(this);
    listColumn->addWidget(m_tree, 1);

    auto *scroll = new QScrollArea(m_imagesPage);
    scroll->setWidgetResizable(true);
    auto *column = new QWidget(scroll);
    auto *options = new QVBoxLayout(column);
    scroll->setWidget(column);
    pageLayout->addWidget(scroll);

    auto *documentGroup = new QGroupBox(tr("Document:"), column);
    documentGroup->setObjectName(QStringLiteral("documentGroupBox"));
    auto *documentLayout = new QHBoxLayout(documentGroup);
    documentLayout->addWidget(new QLabel(tr("Title"), documentGroup));
    m_title = new QLineEdit(tr("Unnamed"), documentGroup);
    m_title->setObjectName(QStringLiteral("titleLineEdit"));
    // Length and characters are limited while typing. The validator rejects an empty title only as
    // a final input: the field can still be emptied, and options() takes its text as it stands.
    m_title->setMaxLength(32);
    m_title->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^[a-zA-Z0-9-_ ]+$")), m_title));
    documentLayout->addWidget(m_title);
    options->addWidget(documentGroup);

    auto *sizeGroup = new QGroupBox(tr("Page size mode:"), column);
    sizeGroup->setObjectName(QStringLiteral("pageSizeModeGroupBox"));
    auto *sizeLayout = new QGridLayout(sizeGroup);
    m_individual = new QRadioButton(tr("Individual"), sizeGroup);
    m_individual->setObjectName(QStringLiteral("pageSizeIndividualRadioButton"));
    m_individual->setToolTip(tr("The size of a page is determined by each individual image."));
    m_individual->setChecked(true);
    m_fixed = new QRadioButton(tr("Fixed"), sizeGroup);
    m_fixed->setObjectName(QStringLiteral("pageSizeFixedRadioButton"));
    m_fixed->setToolTip(tr("All pages have a fixed size."));
    sizeLayout->addWidget(m_individual, 0, 0, 1, 3);
    sizeLayout->addWidget(m_fixed, 1, 0, 1, 3);
    m_width = lengthBox(sizeGroup, "widthDoubleSpinBox", A4.width());
    m_height = lengthBox(sizeGroup, "heightDoubleSpinBox", A4.height());
    sizeLayout->addWidget(new QLabel(tr("Width:"), sizeGroup), 2, 0);
    sizeLayout->addWidget(m_width, 2, 1);
    sizeLayout->addWidget(unitBox(sizeGroup, "widthUnitComboBox"), 2, 2);
    sizeLayout->addWidget(new QLabel(tr("Height:"), sizeGroup), 3, 0);
    sizeLayout->addWidget(m_height, 3, 1);
    sizeLayout->addWidget(unitBox(sizeGroup, "heightUnitComboBox"), 3, 2);
    options->addWidget(sizeGroup);

    m_marginsGroup = new QGroupBox(tr("Page margins:"), column);
    m_marginsGroup->setObjectName(QStringLiteral("pageMarginsGroupBox"));
    m_marginsGroup->setCheckable(true);
    m_marginsGroup->setChecked(false);
    auto *marginsOuter = new QVBoxLayout(m_marginsGroup);
    m_marginsWidget = new QWidget(m_marginsGroup);
    m_marginsWidget->setObjectName(QStringLiteral("pageMarginsWidget"));
    m_marginsWidget->setEnabled(false);
    marginsOuter->addWidget(m_marginsWidget);
    auto *marginsLayout = new QGridLayout(m_marginsWidget);
    // Left, top, right, bottom is the argument order of QMarginsF. options() passes the boxes on
    // by index, so the rows must not be reordered on their own.
    const char *const names[4][3] = {{"Left:", "pageMarginLeftDoubleSpinBox", "pageMarginLeftUnitComboBox"},
                                     {"Top:", "pageMarginTopDoubleSpinBox", "pageMarginTopUnitComboBox"},
                                     {"Right:", "pageMarginRightDoubleSpinBox", "pageMarginRightUnitComboBox"},
                                     {"Bottom:", "pageMarginBottomDoubleSpinBox", "pageMarginBottomUnitComboBox"}};
    for (int i = 0; i < 4; ++i) {
        marginsLayout->addWidget(new QLabel(tr(names[i][0]), m_marginsWidget), i, 0);
        m_margins[i] = lengthBox(m_marginsWidget, names[i][1], 0.0);
        marginsLayout->addWidget(m_margins[i], i, 1);
        marginsLayout->addWidget(unitBox(m_marginsWidget, names[i][2]), i, 2);
    }
    // The signal carries the new checked state, which goes straight to setEnabled(). As only user
    // clicks emit it, code that calls setChecked() on the group has to enable the inner widget
    // itself.
    connect(m_marginsGroup, &QGroupBox::clicked, m_marginsWidget, &QWidget::setEnabled);
    options->addWidget(m_marginsGroup);

    m_positionGroup = new QGroupBox(tr("Image positioning:"), column);
    m_positionGroup->setObjectName(QStringLiteral("imagePosGroupBox"));
    auto *positionLayout = new QGridLayout(m_positionGroup);
    // For both alignments options() stores the bare index: 0 is left or top, 1 centred, 2 right or
    // bottom. Adding or moving entries therefore changes what the creator receives.
    m_hAlign = new QComboBox(m_positionGroup);
    m_hAlign->setObjectName(QStringLiteral("imageHAlignComboBox"));
    m_hAlign->addItems({tr("Left aligned"), tr("Centered"), tr("Right aligned")});
    m_hAlign->setCurrentIndex(1);
    m_vAlign = new QComboBox(m_positionGroup);
    m_vAlign->setObjectName(QStringLiteral("imageVAlignComboBox"));
    m_vAlign->addItems({tr("Top aligned"), tr("Centered"), tr("Bottom aligned")});
    m_vAlign->setCurrentIndex(1);
    positionLayout->addWidget(new QLabel(tr("Horizontal:"), m_positionGroup), 0, 0);
    positionLayout->addWidget(m_hAlign, 0, 1);
    positionLayout->addWidget(new QLabel(tr("Vertical:"), m_positionGroup), 1, 0);
    positionLayout->addWidget(m_vAlign, 1, 1);
    options->addWidget(m_positionGroup);

    m_scaleGroup = new QGroupBox(tr("Image scale:"), column);
    m_scaleGroup->setObjectName(QStringLiteral("imageScaleGroupBox"));
    auto *scaleLayout = new QVBoxLayout(m_scaleGroup);
    // The position in these arrays is the scale value that options() stores and that
    // VyImagesToPDFOptions names. Names, texts and tips must therefore keep one common order,
    // which follows those constants.
    const char *const scaleNames[4] = {"imageScaleKeepRadioButton", "imageScaleFitRadioButton",
                                       "imageScaleFitNoUpRadioButton", "imageScaleStretchRadioButton"};
    const QString scaleTexts[4] = {tr("Keep original"), tr("Fit"), tr("Fit (no upscale)"), tr("Stretch")};
    const QString scaleTips[4] = {
            tr("The image is not scaled, the original size is preserved. \nTherfore the image can overlap the page "
               "eventually."),
            tr("Fit the image into the page while preserving aspect ratio. \nIf the page is larger than the image, "
               "the image is scaled up."),
            tr("Fit the image into the page while preserving aspect ratio. \nIf the page is larger than the image, "
               "the image is NOT scaled up."),
            tr("The image is stretched into the page, loosing aspect ratio eventually.")};
    for (int i = 0; i < 4; ++i) {
        m_scaleButtons[i] = new QRadioButton(scaleTexts[i], m_scaleGroup);
        m_scaleButtons[i]->setObjectName(QLatin1String(scaleNames[i]));
        m_scaleButtons[i]->setToolTip(scaleTips[i]);
        scaleLayout->addWidget(m_scaleButtons[i]);
    }
    m_scaleButtons[VyImagesToPDFOptions::FitNoUpscale]->setChecked(true);
    options->addWidget(m_scaleGroup);

    auto *compression = new QGroupBox(tr("Image compression"), column);
    compression->setObjectName(QStringLiteral("imageCompressionGroupBox"));
    auto *compressionLayout = new QVBoxLayout(compression);
    m_jpeg = new QCheckBox(tr("JPEG compression"), compression);
    m_jpeg->setObjectName(QStringLiteral("imageJPEGCompressCheckBox"));
    m_jpeg->setToolTip(tr("Automatic compress image with no alpha channel to JPEG format."));
    compressionLayout->addWidget(m_jpeg);
    options->addWidget(compression);

    auto *ocrGroup = new QGroupBox(tr("Text recognition (OCR)"), column);
    ocrGroup->setObjectName(QStringLiteral("ocrGroupBox"));
    auto *ocrLayout = new QVBoxLayout(ocrGroup);
    m_ocr = new QCheckBox(tr("Perform OCR on images"), ocrGroup);
    m_ocr->setObjectName(QStringLiteral("ocrCheckBox"));
    ocrLayout->addWidget(m_ocr);
    options->addWidget(ocrGroup);
    options->addStretch(1);
    // The options column is as wide as its content: only a window too low
    // for it scrolls it, up and down.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Horizontal scrolling is off, so anything cut off at the side could not be reached. The width
    // of the vertical bar and of the frame is added, so that the content still fits when the bar
    // appears.
    scroll->setMinimumWidth(column->sizeHint().width() + scroll->verticalScrollBar()->sizeHint().width()
                            + 2 * scroll->frameWidth());

    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    m_createButton = button(this, "createButton", tr("Create"), ":/img/misc/checkbox_tick_24x24.png");
    m_createButton->setIconSize(QSize(24, 24));
    m_createButton->setEnabled(false);
    m_cancelButton = button(this, "cancelButton", tr("Cancel"), ":/img/misc/close_24x24.png");
    bottom->addWidget(m_createButton);
    bottom->addWidget(m_cancelButton);
    layout->addLayout(bottom);

    // The radio buttons report only clicks, and the default set above is no click. This call
    // brings the position and scale groups in line with it.
    onPageSizeModeClicked();
    connect(addImages, &QPushButton::clicked, this, &VyPDFImagesScansToPDFWidget::onAddImages);
    connect(addScan, &QPushButton::clicked, this, &VyPDFImagesScansToPDFWidget::scan);
    connect(m_removeButton, &QPushButton::clicked, this, &VyPDFImagesScansToPDFWidget::onRemove);
    connect(m_browseButton, &QPushButton::clicked, this, &VyPDFImagesScansToPDFWidget::onBrowse);
    connect(m_tree, &QTreeWidget::itemSelectionChanged, this, &VyPDFImagesScansToPDFWidget::onSelectionChanged);
    connect(m_individual, &QRadioButton::clicked, this, &VyPDFImagesScansToPDFWidget::onPageSizeModeClicked);
    connect(m_fixed, &QRadioButton::clicked, this, &VyPDFImagesScansToPDFWidget::onPageSizeModeClicked);
    // Connected to toggled, not clicked, so that unticking the box from code updates the button
    // text as well.
    connect(m_ocr, &QCheckBox::toggled, this, &VyPDFImagesScansToPDFWidget::onOcrToggled);
    connect(m_createButton, &QPushButton::clicked, this, &VyPDFImagesScansToPDFWidget::onCreate);
    connect(m_cancelButton, &QPushButton::clicked, this, &VyPDFImagesScansToPDFWidget::onCancel);
}

// Does its work on the first show only; later shows, such as after minimizing, must not start
// another scan. The zero timer lets the window finish showing before scan() blocks, and it is
// dropped if the widget is destroyed first.
void VyPDFImagesScansToPDFWidget::showEvent(QShowEvent *p_event)
{
    QWidget::showEvent(p_event);
    if (m_shown)
        return;
    m_shown = true;
    QTimer::singleShot(0, this, [this] {
        setMinimumSize(0, 0);
        if (m_scanRequested)
            scan();
    });
}

// The event arrives while the change is still under way, so the numbering waits for the event loop
// to come round. Several events in a row just number the list more than once. The event itself is
// passed on as usual.
bool VyPDFImagesScansToPDFWidget::eventFilter(QObject *p_object, QEvent *p_event)
{
    // A move inside the list removes and adds an entry: number them again.
    if (p_object == m_tree && (p_event->type() == QEvent::ChildAdded || p_event->type() == QEvent::ChildRemoved))
        QTimer::singleShot(0, this, &VyPDFImagesScansToPDFWidget::renumber);
    return QWidget::eventFilter(p_object, p_event);
}

// Sets column 0 to the position of the row counted from 1, which is the page order. The paths are
// not touched.
void VyPDFImagesScansToPDFWidget::renumber()
{
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i)
        m_tree->topLevelItem(i)->setText(0, QString::number(i + 1));
}

// Appends one row, or returns false and leaves the list alone when the path is no file or holds no
// readable image. A caller that already has the picture passes it in, which saves decoding the
// file for the preview. The same file may be added more than once. Callers run updateListState()
// themselves afterwards, once for a whole batch.
bool VyPDFImagesScansToPDFWidget::addImageFile(const QString &p_path, const QImage &p_image)
{
    if (!QFileInfo(p_path).isFile())
        return false;
    const QImage image = p_image.isNull() ? QImage(p_path) : p_image;
    if (image.isNull() || image.width() <= 0 || image.height() <= 0)
        return false;
    auto *item = new QTreeWidgetItem;
    item->setText(0, QString::number(m_tree->topLevelItemCount() + 1));
    // Made absolute, so that the entry still points to the same file if the working directory
    // changes.
    item->setData(0, PathRole, QFileInfo(p_path).absoluteFilePath());
    item->setIcon(1, QIcon(preview(image)));
    item->setText(2, QFileInfo(p_path).fileName());
    item->setToolTip(2, p_path);
    // Without the drop flag a dragged row can land between rows but not on one. It would otherwise
    // become a child entry, and imagePaths(), which looks at top-level rows only, would leave that
    // image out.
    item->setFlags((item->flags() & ~Qt::ItemIsDropEnabled) | Qt::ItemNeverHasChildren);
    m_tree->addTopLevelItem(item);
    return true;
}

QStringList VyPDFImagesScansToPDFWidget::imagePaths() const
{
    QStringList paths;
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i)
        paths.append(m_tree->topLevelItem(i)->data(0, PathRole).toString());
    return paths;
}

// Needed after rows have been added: fits the number and preview columns to their content and
// allows Create once there is something to create from.
void VyPDFImagesScansToPDFWidget::updateListState()
{
    m_tree->resizeColumnToContents(0);
    m_tree->resizeColumnToContents(1);
    m_createButton->setEnabled(m_tree->topLevelItemCount() > 0);
}

// Offers the formats that the installed Qt image plugins can read, so the filter list differs
// between systems. Chosen files that do not load are left out without a message.
void VyPDFImagesScansToPDFWidget::onAddImages()
{
    QStringList patterns;
    QStringList filters;
    for (const QByteArray &format : QImageReader::supportedImageFormats()) {
        const QString f = QString::fromLatin1(format);
        if (f.isEmpty())
            continue;
        patterns.append(QStringLiteral("*.") + f);
        filters.append(QStringLiteral("%1 %2 (*.%3)").arg(f.toUpper(), tr("Files"), f));
    }
    // With the formats png and jpg this gives "All Files (*.*);;Image Files (*.png *.jpg);;PNG
    // Files (*.png);;JPG Files (*.jpg)", where ";;" separates the entries of the prompt.
    const QString filter = QStringLiteral("%1 (%2);;").arg(tr("All Files"), QStringLiteral("*.*"))
                           + QStringLiteral("%1 (%2);;").arg(tr("Image Files"), patterns.join(QLatin1Char(' ')))
                           + filters.join(QStringLiteral(";;"));
    const QStringList paths = VyUserPrompts::openFileNames(window(), tr("Open image file(s)"), QString(), filter);
    bool added = false;
    // The call stands before "|| added" on purpose: the other way round, the short circuit would
    // skip the remaining files after the first success.
    for (const QString &path : paths)
        added = addImageFile(path) || added;
    if (added)
        updateListState();
}

// Remove works on any number of rows, while Browse opens one folder and so needs exactly one
// selected row.
void VyPDFImagesScansToPDFWidget::onSelectionChanged()
{
    const int selected = m_tree->selectedItems().size();
    m_removeButton->setEnabled(m_tree->topLevelItemCount() > 0 && selected > 0);
    m_browseButton->setEnabled(selected == 1);
}

void VyPDFImagesScansToPDFWidget::onRemove()
{
    // Runs backwards because taking a row out moves the later ones up. With rows 1 and 2 selected,
    // a forward loop would take row 1, find the old row 2 in its place and step past it.
    // takeTopLevelItem() gives up ownership, hence the delete.
    for (int i = m_tree->topLevelItemCount() - 1; i >= 0; --i) {
        if (m_tree->topLevelItem(i)->isSelected())
            delete m_tree->takeTopLevelItem(i);
    }
    m_createButton->setEnabled(m_tree->topLevelItemCount() > 0);
}

void VyPDFImagesScansToPDFWidget::onBrowse()
{
    const QList<QTreeWidgetItem *> selected = m_tree->selectedItems();
    if (selected.size() != 1)
        return;
    const QString folder = QFileInfo(selected.first()->data(0, PathRole).toString()).absolutePath();
    // The folder may have been moved or deleted since the image was added; then nothing is opened.
    if (QFileInfo(folder).isDir())
        QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

// Converts the six lengths from the old unit to the new one, so that the sizes stay the same and
// only the figures change: 21 centimeters become 595.2756 points. An index of -1, which a combo
// box reports when nothing is selected, is ignored.
void VyPDFImagesScansToPDFWidget::onUnitChanged(int p_unit)
{
    if (p_unit < 0 || p_unit >= VyLengthUnitCount || p_unit == m_lengthUnit)
        return;
    for (QDoubleSpinBox *box : {m_width, m_height, m_margins[0], m_margins[1], m_margins[2], m_margins[3]})
        box->setValue(convertLength(box->value(), m_lengthUnit, p_unit));
    // Must be set before the other boxes are switched. Each setCurrentIndex() calls this slot
    // again, and it returns at once only because the unit already matches; otherwise the lengths
    // would be converted a second time.
    m_lengthUnit = p_unit;
    for (QComboBox *box : qAsConst(m_unitBoxes)) {
        if (box->currentIndex() != p_unit)
            box->setCurrentIndex(p_unit);
    }
}

// With individual sizes the page follows the image, so alignment and scale are greyed out. Their
// values are kept, and options() still reads them.
void VyPDFImagesScansToPDFWidget::onPageSizeModeClicked()
{
    m_positionGroup->setEnabled(m_fixed->isChecked());
    m_scaleGroup->setEnabled(m_fixed->isChecked());
}

// When Tesseract is not found, the box is unticked again after the message. That runs this slot a
// second time with false, which sets the button text, so the first call can simply return. The
// text is "Continue" as long as the OCR page is still to come.
void VyPDFImagesScansToPDFWidget::onOcrToggled(bool p_checked)
{
    if (p_checked && VyTesseract::executablePath().isEmpty()) {
        VyUserPrompts::error(window(),
                             VyAsyncTask::missingDependencyText(tr("Failed to activate text recognition (OCR).")));
        m_ocr->setChecked(false);
        return;
    }
    m_createButton->setText(p_checked && m_stack->currentWidget() == m_imagesPage ? tr("Continue") : tr("Create"));
}

// With OCR ticked, the first click only leads to the OCR page and the second one creates. The
// parameter widget is built once from the saved parameters. Without OCR the first click creates at
// once.
void VyPDFImagesScansToPDFWidget::onCreate()
{
    if (m_ocr->isChecked() && m_stack->currentWidget() == m_imagesPage) {
        if (!m_ocrWidget) {
            VySettings *store = settings();
            const QString text = store ? store->value(QStringLiteral("ocr/params")).toString() : QString();
            auto *layout = new QVBoxLayout(m_ocrPage);
            m_ocrWidget = new VyOCRParametersWidget(m_ocrPage, VyOCRParameters::fromString(text));
            layout->addWidget(m_ocrWidget);
        }
        m_stack->setCurrentWidget(m_ocrPage);
        m_createButton->setText(tr("Create"));
        return;
    }
    m_cancelled = false;
    // The document is made before the window closes, since it needs the form and the scanned
    // files. After a failure the result is null, and the window closes all the same. Without a
    // target set by exec() nothing is created.
    if (m_created)
        m_created->reset(createDocument());
    closeHostTitlebarWindow(this);
}

void VyPDFImagesScansToPDFWidget::onCancel()
{
    closeHostTitlebarWindow(this);
}

// Reads the form into the options of the creator, with lengths in points whatever unit is shown:
// 21 centimeters become 595.2756. Margins are set only when their group is ticked; otherwise the
// default of the options stands.
VyImagesToPDFOptions VyPDFImagesScansToPDFWidget::options() const
{
    VyImagesToPDFOptions o;
    o.title = m_title->text();
    o.fixedPageSize = m_fixed->isChecked();
    o.fixedSize = QSizeF(convertLength(m_width->value(), m_lengthUnit, VyLengthUnitPoint),
                         convertLength(m_height->value(), m_lengthUnit, VyLengthUnitPoint));
    if (m_marginsGroup->isChecked()) {
        double m[4];
        for (int i = 0; i < 4; ++i)
            m[i] = convertLength(m_margins[i]->value(), m_lengthUnit, VyLengthUnitPoint);
        o.margins = QMarginsF(m[0], m[1], m[2], m[3]);
    }
    o.hAlign = m_hAlign->currentIndex();
    o.vAlign = m_vAlign->currentIndex();
    o.scale = VyImagesToPDFOptions::FitNoUpscale;
    for (int i = 0; i < 4; ++i) {
        if (m_scaleButtons[i]->isChecked())
            o.scale = i;
    }
    o.jpeg = m_jpeg->isChecked();
    o.ocr = m_ocr->isChecked();
    // The saved OCR parameters serve as a base. The widget replaces them only when OCR is ticked
    // and the OCR page has been opened.
    VySettings *store = settings();
    o.ocrParameters =
            VyOCRParameters::fromString(store ? store->value(QStringLiteral("ocr/params")).toString() : QString());
    if (o.ocr && m_ocrWidget)
        o.ocrParameters = m_ocrWidget->parameters();
    return o;
}

// Returns a new document owned by the caller, or null after telling the user why. It works from
// the current rows and options and does not change the list.
VyPDFDocument *VyPDFImagesScansToPDFWidget::createDocument()
{
    QWidget *parent = parentWidget() ? parentWidget()->window() : window();
    const QStringList paths = imagePaths();
    if (paths.isEmpty()) {
        VyUserPrompts::error(parent, tr("Add at least one image to create a document from."));
        return nullptr;
    }
    const VyImagesToPDFOptions o = options();
    // Saved before the creation starts, so that the user's OCR choices are kept even if it fails
    // or is cancelled.
    if (o.ocr && m_ocrWidget) {
        if (VySettings *store = settings())
            store->setValue(QStringLiteral("ocr/params"), o.ocrParameters.toString());
    }
    VyImagesToPDFCreator creator(paths, o);
    VyPDFDocument *document = nullptr;
    {
        // The inner block ends the progress dialog before any message appears. It is application
        // modal and would otherwise stay on screen together with the prompt. The creator lives
        // outside the block, because the dialog points to it and its texts are read afterwards.
        CreationProgress progress(parent, o.ocr ? tr("Load images and perform OCR ...") : tr("Load images ..."),
                                  paths.size(), &creator);
        document = creator.create(&progress);
    }
    if (!document) {
        VyUserPrompts::error(parent, creator.errorText());
        return nullptr;
    }
    // Problems do not void the result: the user gets a warning and still receives the document.
    const QString problems = creator.problemsText();
    if (!problems.isEmpty())
        VyUserPrompts::warning(parent, problems);
    return document;
}

// A null override means none was set, and the program is looked up. An override that is empty but
// not null counts as set, and makes scan() work in this process.
QString VyPDFImagesScansToPDFWidget::scannerHelperPath() const
{
    if (!m_helperOverride.isNull())
        return m_helperOverride;
    return VyAsyncTask::findOutsideProgram(QStringLiteral("VyTwainInterface"));
}

// Makes the folder on the first scan and uses the same one for later scans. QTemporaryDir deletes
// it along with this widget, so scanned rows point to existing files only while the dialog lives.
// Whether it still exists is checked on each call; an empty result tells the caller not to scan.
QString VyPDFImagesScansToPDFWidget::scanFolderPath()
{
    // A folder that could not be made stops later scans too.
    if (!m_scanFolder)
        m_scanFolder = std::make_unique<QTemporaryDir>(vyPrivateFolderTemplate());
    return m_scanFolder->isValid() && QFileInfo(m_scanFolder->path()).isDir() ? m_scanFolder->path() : QString();
}

// Locks the dialog for the length of a scan and frees it again; each call with true needs one with
// false, or the window stays without working buttons. The m_scanning flag also makes scan() refuse
// a second start and is what exec() asks through isScanning().
void VyPDFImagesScansToPDFWidget::setBusy(bool p_busy)
{
    VyCustomTitlebarWindow *host = hostTitlebarWindow(this);
    if (host && p_busy) {
        host->titlebar()->setMaximizeButtonEnabled(false);
        host->titlebar()->setMinimizeButtonEnabled(false);
        host->titlebar()->setCloseButtonEnabled(false);
    }
    if (p_busy) {
        // Over the dialog, a pale cover with a box in its middle; a child of
        // the window, so that it stays clear while the dialog is disabled.
        delete m_busyOverlay;
        m_busyOverlay = new QFrame(host ? static_cast<QWidget *>(host) : this);
        m_busyOverlay->setObjectName(QStringLiteral("scanBusyOverlay"));
        m_busyOverlay->setFrameShape(QFrame::NoFrame);
        m_busyOverlay->setAutoFillBackground(true);
        m_busyOverlay->setStyleSheet(QStringLiteral(".QFrame{background-color: rgba(255, 255, 255, 100);} "));
        auto *box = new QFrame(m_busyOverlay);
        box->setObjectName(QStringLiteral("scanBusyBox"));
        // The leading dot limits the rule to plain QFrame objects. QLabel is derived from QFrame,
        // so without the dot the text would get a border of its own.
        box->setStyleSheet(
                QStringLiteral(".QFrame{border: 1px solid gray; background-color: rgba(230, 230, 230, 255);}"));
        box->setAutoFillBackground(true);
        auto *layout = new QVBoxLayout(box);
        auto *label = new QLabel(tr("Wait for scanning process to finish ..."), box);
        label->setAlignment(Qt::AlignCenter);
        layout->addWidget(label, 0, Qt::AlignCenter);
        // Placed before it is shown, so that it does not flash up at a wrong position.
        placeBusyOverlay();
        m_busyOverlay->show();
        m_busyOverlay->raise();
        setEnabled(false);
        m_scanning = true;
        return;
    }
    m_scanning = false;
    setEnabled(true);
    delete m_busyOverlay;
    // placeBusyOverlay() tests this pointer on each resize, so it must not keep the address of the
    // deleted cover.
    m_busyOverlay = nullptr;
    if (host) {
        host->titlebar()->setMaximizeButtonEnabled(true);
        host->titlebar()->setMinimizeButtonEnabled(true);
        host->titlebar()->setCloseButtonEnabled(true);
    }
}

// Does nothing while no scan is running, so it can be called on any resize. The corner of the
// dialog is mapped into the parent of the cover, since that can be the whole window with its title
// bar. The box has a fixed 300 x 100: on a dialog of 800 x 600 it sits at (250, 250).
void VyPDFImagesScansToPDFWidget::placeBusyOverlay()
{
    if (!m_busyOverlay)
        return;
    QWidget *cover = m_busyOverlay->parentWidget();
    const QRect dialog(cover == this ? QPoint(0, 0) : mapTo(cover, QPoint(0, 0)), size());
    m_busyOverlay->setGeometry(dialog);
    // The box in the middle of the cover, which lies on the dialog.
    if (auto *box = m_busyOverlay->findChild<QFrame *>(QStringLiteral("scanBusyBox")))
        box->setGeometry(dialog.width() / 2 - 150, dialog.height() / 2 - 50, 300, 100);
}

void VyPDFImagesScansToPDFWidget::resizeEvent(QResizeEvent *p_event)
{
    QWidget::resizeEvent(p_event);
    placeBusyOverlay();
}

// Prefers the helper program when a path to it is known; otherwise the scan runs in this process.
// The flag keeps a second scan from starting during the first.
void VyPDFImagesScansToPDFWidget::scan()
{
    if (m_scanning)
        return;
    const QString helper = scannerHelperPath();
    if (!helper.isEmpty())
        scanWithHelper(helper);
    else
        scanInProcess();
}

// Runs the helper with the language code and the target folder and waits for it to end. The pages
// come back through the folder and the outcome through the exit code. The path is checked first
// because an override may name a file that does not exist.
void VyPDFImagesScansToPDFWidget::scanWithHelper(const QString &p_helper)
{
    QWidget *parent = parentWidget() ? parentWidget()->window() : window();
    if (!QFileInfo(p_helper).isFile()) {
        VyUserPrompts::error(parent, VyAsyncTask::missingDependencyText(tr("Failed to start scanning.")));
        return;
    }
    const QString folder = scanFolderPath();
    if (folder.isEmpty()) {
        VyUserPrompts::error(parent, tr("Failed to start scanning. Unable to create tempory directory."));
        return;
    }
    setBusy(true);
    VyApplication *application = VyApplication::instance();
    VyAsyncTask task(p_helper,
                     {QStringLiteral("--language"), application ? application->languageCode() : QString(), folder},
                     QVariant(), QString());
    // The helper reports its outcome as an exit code from 0 up, so such a code is not a failed
    // run. A successful task alone does not mean that pages exist: addScannedFiles() still
    // compares the code.
    task.setAcceptNonNegativeExitCodes(true);
    task.waitForFinished();
    setBusy(false);
    // Anything but success the helper has shown itself.
    if (task.isSuccessful() && addScannedFiles(task.exitCode()) > 0)
        updateListState();
}

// Adds the pages named in the helper's list file and returns how many became rows. The count is 0
// for any exit code but success and when there is no list.
int VyPDFImagesScansToPDFWidget::addScannedFiles(int p_exitCode)
{
    if (p_exitCode != VyTwainInterfaceExit::Success || !m_scanFolder || !m_scanFolder->isValid())
        return 0;
    // Both sides of the comparison below are canonical paths. If the temporary folder is reached
    // through a symbolic link, plain paths could differ for the same place and the pages would be
    // dropped.
    const QString folder = QFileInfo(m_scanFolder->path()).canonicalFilePath();
    QFile list(VyScanFileStore::listFilePath(m_scanFolder->path()));
    if (!list.exists())
        return 0; // no page was scanned
    if (!list.open(QIODevice::ReadOnly)) {
        VyUserPrompts::error(parentWidget() ? parentWidget()->window() : window(),
                             tr("Failed to fetch scanned images. Internal error (1)"));
        return 0;
    }
    int added = 0;
    static const QRegularExpression lineBreaks(QStringLiteral("[\r\n]"));
    // Splitting at either character handles both kinds of line ends: "a", CR, LF, "b" gives an
    // empty piece in the middle, which is skipped.
    for (const QString &line : QString::fromUtf8(list.readAll()).split(lineBreaks, Qt::SkipEmptyParts)) {
        // Only pages of our own folder: the list is read from disk.
        const QFileInfo file(line);
        // A file in a subfolder or elsewhere is passed over, and so is one that no longer exists,
        // because its canonical path is empty.
        if (file.canonicalPath() != folder)
            continue;
        if (addImageFile(file.canonicalFilePath()))
            ++added;
    }
    return added;
}

// Scans through the TWAIN library, with this window as the parent. Once opening a session has been
// tried, each way out calls endSession(), also when no session came about.
void VyPDFImagesScansToPDFWidget::scanInProcess()
{
    QWidget *parent = parentWidget() ? parentWidget()->window() : window();
    const QString folder = scanFolderPath();
    if (folder.isEmpty()) {
        VyUserPrompts::error(parent, tr("Failed to start scanning. Unable to create tempory directory."));
        return;
    }
    VyTWAINLibrary *library = VyTWAINLibrary::instance();
    int error = VyTWAINLibrary::NoError;
    const QSharedPointer<VyTWAINSession> session = library->openSession(&error, window());
    if (error != VyTWAINLibrary::NoError || !session) {
        const QString message = VyTWAINLibrary::errorMessage(error);
        // Some errors have no text; then the scan ends without a message.
        if (!message.isEmpty())
            VyUserPrompts::error(parent, message);
        library->endSession();
        return;
    }
    setBusy(true);
    VyScanFileStore store(folder);
    bool added = false;
    // Called for each acquired page. The page is written to the folder first, because the creator
    // later reads files by path; the image in memory then serves for the preview. A page that
    // could not be stored gets no row.
    VyTWAINAcquisition::acquire(session, window(), [&](const QImage &p_image) {
        QString path;
        if (store.store(p_image, &path))
            added = addImageFile(path, p_image) || added;
    });
    // The dialog is freed before the list is updated, and the columns are fitted once for all
    // pages, not for each one.
    setBusy(false);
    library->endSession();
    if (added)
        updateListState();
}
