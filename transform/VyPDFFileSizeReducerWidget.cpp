/*
 * Lets the user collect PDF files, choose reduction settings and run qpdf over the list, one task
 * per file. The list rows are the working data: item roles on column 0 hold the path, password,
 * source size and output path, and the run reads them from there. The setting controls likewise
 * hold the parameters, which setParams() writes and currentParams() reads back. Every manual
 * change to a reduction setting turns the profile into Custom and is stored, unless
 * m_suppressChanges is set. Starting a run locks the list and settings, plans an output for each
 * row and only then starts the queued tasks; restarting unlocks them again.
 */
#include "VyPDFFileSizeReducerWidget.h"

#include "VyApplication.h"
#include "VyCustomTitlebarWindow.h"
#include "VyHelpers.h"
#include "VyMessageBox.h"
#include "VyPDFLibrary.h"
#include "VyQPDFInputProbe.h"
#include "VyQPDFInvocation.h"
#include "VyQPDFToolRun.h"
#include "VyQPDFToolStatusBar.h"
#include "VySettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// These keys name values kept between sessions, so renaming one makes the stored choice
// unreachable. The profile is stored by name, the custom set as a byte array.
const char ProfileKey[] = "extras/pdf_file_size_reducer/profile";
const char CustomKey[] = "extras/pdf_file_size_reducer/custom";
const char OutDirKey[] = "extras/pdf_file_size_reducer/outdir";
const char InAsOutDirKey[] = "extras/pdf_file_size_reducer/in_as_outdir";
const char InPlaceKey[] = "extras/pdf_file_size_reducer/inplace";
// Not a settings key but a dynamic property of the output directory field. It holds the real
// folder while the field may show a placeholder text.
const char LastSelDirProperty[] = "last_sel_dir";

// The highest number planOutput() appends to a file name before it gives up.
constexpr int MaxNumberedName = 999999;

// The order must match the header labels set in buildForm(). The item roles are all kept on column
// 0, whatever column shows the value.
enum Column { FileNameColumn = 0, StatusColumn = 1, SizeColumn = 2 };

QSpinBox *makeLimitSpinBox(QWidget *p_parent, const char *p_name, int p_start)
{
    auto *spin = new QSpinBox(p_parent);
    spin->setObjectName(QLatin1String(p_name));
    // The range starts at 1 because "no limit" is expressed by the unticked box beside the field,
    // not by a 0 in it. A 0 passed to setValue() is raised to 1.
    spin->setRange(1, 10000000);
    spin->setValue(p_start);
    return spin;
}

qint64 fileSize(const QString &p_path)
{
    // A new QFileInfo is made for each call, so the size is read afresh after a run has rewritten
    // the file. A file that does not exist gives 0.
    return QFileInfo(p_path).size();
}

} // namespace

void VyPDFFileSizeReducerWidget::openModal(QWidget *p_parent)
{
    // Both blockers are locals, so they stay in force until the modal call below has returned and
    // this method ends.
    VyPDFRenderBlocker renderBlocker;
    VyPDFPlatformPumpBlocker pumpBlocker;
    auto *tool = new VyPDFFileSizeReducerWidget;
    // The window stays open while qpdf runs.
    execModalTitlebarWindow(newModalToolWindow(p_parent, tr("File Size Reduce Tool"), true), tool,
                            [tool] { return tool->runState() != Processing; });
}

VyPDFFileSizeReducerWidget::VyPDFFileSizeReducerWidget(QWidget *p_parent)
    : VyQPDFFileToolWidget(tr("File Size Reduce Tool"),
                           tr("Start the sequencial processing of all PDF files in the list."), p_parent)
{
    // The order matters: the controls must exist before stored values go into them, and
    // connectControls() comes last so that restoring does not run the slots that store settings.
    buildForm();

    m_suppressChanges = true;
    VySettings *store = settings();
    if (store) {
        // The folder goes into the property only. updateOutputDirState() then decides whether the
        // field shows it or the placeholder.
        m_outputDirLineEdit->setProperty(LastSelDirProperty, store->value(QLatin1String(OutDirKey)).toString());
        m_useInputAsOutputDirCheckbox->setChecked(store->value(QLatin1String(InAsOutDirKey)).toBool());
        m_convertInPlaceCheckbox->setChecked(store->value(QLatin1String(InPlaceKey)).toBool());
    }
    updateOutputDirState();

    // Without a settings store an empty name is looked up, so the profile for an unknown name
    // comes from the same function as in the normal case.
    const int profile =
            sizeReduceProfileFromName(store ? store->value(QLatin1String(ProfileKey)).toString() : QString());
    {
        const QSignalBlocker blocker(m_profileComboBox);
        // The entry is found by its profile value rather than its position, so the profile numbers
        // need not follow the order of the list.
        m_profileComboBox->setCurrentIndex(m_profileComboBox->findData(profile));
    }
    // A preset is fully defined by its profile. Only Custom has stored values, which are read over
    // the starting set.
    VyQPDFSizeReduceParams params = VyQPDFSizeReduceParams::forProfile(profile);
    if (profile == VyQPDFSizeReduceProfileCustom && store)
        params.readFromByteArray(store->value(QLatin1String(CustomKey)).toByteArray());
    m_suppressChanges = false;
    // Called even for presets, because the controls and not this local object are what a run reads
    // later.
    setParams(params);
    connectControls();
}

VySettings *VyPDFFileSizeReducerWidget::settings()
{
    // Both the application object and its settings are optional here; callers test the result for
    // null and then work without storing.
    VyApplication *application = VyApplication::instance();
    return application ? application->settings() : nullptr;
}

void VyPDFFileSizeReducerWidget::buildForm()
{
    setMinimumSize(800, 600);
    // The left column holds the introduction and the file list, the right one the settings panel,
    // with the status bar below both. The columns have the stretch factor, so extra height goes to
    // them.
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(5, 5, 5, 5);
    outer->setSpacing(0);
    auto *columns = new QHBoxLayout;
    outer->addLayout(columns, 1);

    auto *left = new QVBoxLayout;
    columns->addLayout(left, 1);
    auto *intro = new QLabel(
            tr("By using this tool you can reduce the size of PDF files.\n\nProceed with the following steps:\n")
                    + tr("    1. Add one or more files you want to shrink to the left list by clicking \"Add\".\n")
                    + tr("    2. Select a reduction profile or make manual settings on the right side.\n")
                    + tr("        Each settings has tooltips if you need more information on it.\n")
                    + tr("    3. Start the sequencial processing of all files by clicking on \"Process\".\n"),
            this);
    intro->setObjectName(QStringLiteral("introLabel"));
    QFont introFont = intro->font();
    introFont.setPointSize(9);
    intro->setFont(introFont);
    intro->setWordWrap(true);
    intro->setMinimumWidth(400);
    left->addWidget(intro);

    auto *filesRow = new QHBoxLayout;
    filesRow->addWidget(new QLabel(tr("PDF files") + QLatin1Char(':'), this));
    filesRow->addStretch();
    m_addFilesButton = new QToolButton(this);
    m_addFilesButton->setObjectName(QStringLiteral("addFilesButton"));
    m_addFilesButton->setText(tr("Add"));
    m_removeSelectedFilesButton = new QToolButton(this);
    m_removeSelectedFilesButton->setObjectName(QStringLiteral("removeSelectedFilesButton"));
    m_removeSelectedFilesButton->setText(tr("Remove"));
    // Nothing is selected at first. onFileTreeWidgetItemSelectionChanged() enables the button once
    // a row is.
    m_removeSelectedFilesButton->setEnabled(false);
    const QPair<QToolButton *, QString> toolButtons[] = {
            {m_addFilesButton, QStringLiteral(":img/misc/plus.svg")},
            {m_removeSelectedFilesButton, QStringLiteral(":img/misc/delete.svg")}};
    for (const auto &button : toolButtons) {
        button.first->setIcon(loadIcon(button.second));
        button.first->setIconSize(QSize(24, 24));
        button.first->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        filesRow->addWidget(button.first);
    }
    VyQPDFToolSupport::setHelp(m_addFilesButton, tr("Add"), tr("Add one or multiple PDF files to the list."));
    VyQPDFToolSupport::setHelp(m_removeSelectedFilesButton, tr("Remove"),
                               tr("Remove one or multiple selected PDF files from the list."));
    left->addLayout(filesRow);

    m_fileTreeWidget = new QTreeWidget(this);
    m_fileTreeWidget->setObjectName(QStringLiteral("fileTreeWidget"));
    m_fileTreeWidget->setFrameShape(QFrame::NoFrame);
    m_fileTreeWidget->setIconSize(QSize(16, 16));
    m_fileTreeWidget->setRootIsDecorated(false);
    m_fileTreeWidget->setColumnCount(3);
    m_fileTreeWidget->setHeaderLabels({tr("Filename"), tr("Status"), tr("Size")});
    m_fileTreeWidget->header()->setStretchLastSection(false);
    // The file name takes the spare width. The other two columns follow their content, since the
    // size text grows after a run when it shows both the old and the new size.
    m_fileTreeWidget->header()->setSectionResizeMode(FileNameColumn, QHeaderView::Stretch);
    m_fileTreeWidget->header()->setSectionResizeMode(StatusColumn, QHeaderView::ResizeToContents);
    m_fileTreeWidget->header()->setSectionResizeMode(SizeColumn, QHeaderView::ResizeToContents);
    // Several rows can be selected at once, which onRemoveSelectedFilesButtonClicked() handles.
    // setLocked() switches this mode off during a run and must restore the same one.
    m_fileTreeWidget->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_fileTreeWidget->setDragDropMode(QAbstractItemView::NoDragDrop);
    m_fileTreeWidget->setEditTriggers(QAbstractItemView::NoEditTriggers);
    left->addWidget(m_fileTreeWidget, 1);

    // All settings sit in one panel, so setLocked() can disable them with a single call without
    // touching the individual enabled states inside.
    m_settingsWidget = buildSettingsPanel();
    columns->addWidget(m_settingsWidget);

    outer->addWidget(statusBar());
}

QWidget *VyPDFFileSizeReducerWidget::buildSettingsPanel()
{
    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("settingsWidget"));
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(10);
    layout->addWidget(new QLabel(tr("Settings") + QLatin1Char(':'), panel));

    auto *profileRow = new QHBoxLayout;
    profileRow->addWidget(new QLabel(tr("Reduction profile") + QLatin1Char(':'), panel));
    m_profileComboBox = new QComboBox(panel);
    m_profileComboBox->setObjectName(QStringLiteral("profileComboBox"));
    m_profileComboBox->setFixedSize(100, 26);
    // Each entry carries its profile value as item data. Custom must stay first, because
    // saveParamSettings() selects it by index 0.
    const QPair<QString, int> profiles[] = {
            {tr("Custom"), VyQPDFSizeReduceProfileCustom}, {tr("Minimal"), VyQPDFSizeReduceProfileMinimal},
            {tr("Basic"), VyQPDFSizeReduceProfileBasic},   {tr("Normal"), VyQPDFSizeReduceProfileNormal},
            {tr("Full"), VyQPDFSizeReduceProfileFull},     {tr("Maximal"), VyQPDFSizeReduceProfileMaximal}};
    for (const auto &profile : profiles)
        m_profileComboBox->addItem(profile.first, profile.second);
    m_profileComboBox->setCurrentIndex(m_profileComboBox->findData(int(VyQPDFSizeReduceProfileNormal)));
    VyQPDFToolSupport::setHelp(m_profileComboBox, tr("Reduction profile"),
                               tr("Choose from a list of different reduction presets. Entries further down in this "
                                  "list may reduce the file size more. ")
                                       + tr("The \"Custom\" entry is automatically choosen if you make manual "
                                            "settings."));
    profileRow->addWidget(m_profileComboBox);
    profileRow->addStretch();
    layout->addLayout(profileRow);

    // Each call adds its box to the panel at once, so the order of the calls below is the order on
    // screen.
    auto group = [panel, layout](const QString &p_title, const char *p_name) {
        auto *box = new QGroupBox(p_title + QLatin1Char(':'), panel);
        box->setObjectName(QLatin1String(p_name));
        layout->addWidget(box);
        return box;
    };
    auto checkBox = [](QWidget *p_parent, const char *p_name, const QString &p_text, const QString &p_toolTip,
                       const QString &p_whatsThis) {
        auto *box = new QCheckBox(p_text, p_parent);
        box->setObjectName(QLatin1String(p_name));
        VyQPDFToolSupport::setHelp(box, p_toolTip, p_whatsThis);
        return box;
    };
    auto comboBox = [](QWidget *p_parent, const char *p_name, const QStringList &p_items, const QString &p_toolTip,
                       const QString &p_whatsThis) {
        auto *box = new QComboBox(p_parent);
        box->setObjectName(QLatin1String(p_name));
        box->addItems(p_items);
        VyQPDFToolSupport::setHelp(box, p_toolTip, p_whatsThis);
        return box;
    };

    QGroupBox *general = group(tr("General"), "generalGroupBox");
    auto *generalLayout = new QGridLayout(general);
    generalLayout->addWidget(new QLabel(tr("Output directory") + QLatin1Char(':'), general), 0, 0);
    m_outputDirLineEdit = new QLineEdit(general);
    m_outputDirLineEdit->setObjectName(QStringLiteral("outputDirLineEdit"));
    // The field cannot be typed into, so its text is either the folder kept in the property or the
    // placeholder.
    m_outputDirLineEdit->setReadOnly(true);
    // Chosen with Browse only: the field looks as read-only as it is.
    QPalette readOnly = m_outputDirLineEdit->palette();
    readOnly.setColor(QPalette::Base, readOnly.color(QPalette::Window));
    m_outputDirLineEdit->setPalette(readOnly);
    VyQPDFToolSupport::setHelp(m_outputDirLineEdit, tr("Output directory"),
                               tr("The directory where files end up after processing."));
    generalLayout->addWidget(m_outputDirLineEdit, 0, 1);
    m_outputDirBrowseButton = new QPushButton(loadIcon(QStringLiteral(":img/misc/browse.svg")), QString(), general);
    m_outputDirBrowseButton->setObjectName(QStringLiteral("outputDirBrowseButton"));
    VyQPDFToolSupport::setHelp(m_outputDirBrowseButton, tr("Browse"), tr("Browse and select the output directory."));
    generalLayout->addWidget(m_outputDirBrowseButton, 0, 2);
    const QString inAsOut = tr("Use each source file directory as output directory");
    m_useInputAsOutputDirCheckbox =
            checkBox(general, "useInputAsOutputDirCheckbox", inAsOut, inAsOut,
                     tr("If checked, each processed file is output to the same directory where the source file is "
                        "located, individually."));
    generalLayout->addWidget(m_useInputAsOutputDirCheckbox, 1, 0, 1, 3);
    const QString inPlace = tr("Overwrite files / convert in-place");
    m_convertInPlaceCheckbox = checkBox(general, "convertInPlaceCheckbox", inPlace, inPlace,
                                        tr("Files are processed in-place. that means each source file is overwritten "
                                           "with the content of the shrinked file."));
    generalLayout->addWidget(m_convertInPlaceCheckbox, 2, 0, 1, 3);

    QGroupBox *objects = group(tr("Objects"), "objectsGroupBox");
    auto *objectsLayout = new QVBoxLayout(objects);
    const QString orphans = tr("Remove orphan objects");
    m_removeOrphanObjectsCheckbox = checkBox(objects, "removeOrphanObjectsCheckbox", orphans, orphans,
                                             tr("Remove objects that are not referenced or used inside the file. "
                                                "Objects are low-level building blocks of the PDF format."));
    objectsLayout->addWidget(m_removeOrphanObjectsCheckbox);

    QGroupBox *pages = group(tr("Pages"), "pagesGroupBox");
    auto *pagesLayout = new QGridLayout(pages);
    pagesLayout->addWidget(
            new QLabel(tr("Remove unreferenced resources\n(like Fonts, Images, ...)") + QLatin1Char(':'), pages), 0, 0);
    // The index is used directly as removeUnreferencedResources: Automatic is 0, Yes is 1 and No
    // is 2. New entries must not shift these.
    m_removeUnreferencedPageResourcesComboBox = comboBox(
            pages, "removeUnreferencedPageResourcesComboBox", {tr("Automatic (Default)"), tr("Yes"), tr("No")},
            tr("Remove unreferenced resources"),
            tr("Resources are images, fonts and many more. Choose \"Yes\" or \"Automatic\" to remove those which are "
               "not referenced or used inside the file. ")
                    + tr("The option \"Automatic\" tries to detect if unreferenced resources exist and automatically "
                         "choose \"Yes\" or \"No\". ")
                    + tr("Therefore it can be faster than solely using the option \"Yes\"."));
    pagesLayout->addWidget(m_removeUnreferencedPageResourcesComboBox, 0, 1);
    const QString labels = tr("Remove page labels");
    m_removePageLabelsCheckbox =
            checkBox(pages, "removePageLabelsCheckbox", labels, labels,
                     tr("Instead of simple numbering, PDF pages can be given different labels. Checking this option "
                        "will remove them. ")
                             + tr("Note that the reduction in file size may be negligible small."));
    pagesLayout->addWidget(m_removePageLabelsCheckbox, 1, 0, 1, 2);

    QGroupBox *streams = group(tr("Streams"), "streamsGroupBox");
    auto *streamsLayout = new QGridLayout(streams);
    m_compressUncompressedStreamsCheckbox = checkBox(
            streams, "compressUncompressedStreamsCheckbox",
            tr("Compress not yet compressed streams") + QStringLiteral(" (Flate)"),
            tr("Compress not yet compressed streams"),
            tr("Streams are another building block of PDFs and are simply put just data or sequences of bytes. ")
                    + tr("Check this option to compress streams that are not yet compressed using the FlateDecode "
                         "compression (like ZIP)."));
    streamsLayout->addWidget(m_compressUncompressedStreamsCheckbox, 0, 0, 1, 2);
    m_recompressStreamsCheckbox =
            checkBox(streams, "recompressStreamsCheckbox", tr("Recompress streams") + QStringLiteral(" (Flate)"),
                     tr("Recompress streams"),
                     tr("If checked, recompress (uncompress and compress again) streams using the FlateDecode "
                        "compression method. ")
                             + tr("Only FlateDecode compressed streams are considered. Use compression level below to "
                                  "influence the quality of the compression."));
    streamsLayout->addWidget(m_recompressStreamsCheckbox, 1, 0, 1, 2);
    streamsLayout->addWidget(new QLabel(tr("Compression level") + QLatin1Char(':'), streams), 2, 0);
    // The index is the compression level itself: "Default" sits at 0 and "1" to "9" follow at the
    // same index, which is why setParams() and currentParams() bound the value to 0 to 9.
    QStringList levels {tr("Default")};
    for (int level = 1; level <= 9; ++level)
        levels << QString::number(level);
    m_compressLevelComboBox = comboBox(streams, "compressLevelComboBox", levels, tr("Compression level"),
                                       tr("The quality of compression, higher level will produce smaller streams. "));
    streamsLayout->addWidget(m_compressLevelComboBox, 2, 1);

    QGroupBox *objectStreams = group(tr("Object streams"), "objectStreamsGroupBox");
    auto *objectStreamsLayout = new QGridLayout(objectStreams);
    objectStreamsLayout->addWidget(new QLabel(tr("Handling of object streams") + QLatin1Char(':'), objectStreams), 0,
                                   0);
    // Here too the index is the stored value of objectStreams: Preserve is 0, Disable is 1 and
    // Generate is 2.
    m_objectStreamsHandlingComboBox =
            comboBox(objectStreams, "objectStreamsHandlingComboBox", {tr("Preserve"), tr("Disable"), tr("Generate")},
                     tr("Handling of object streams"),
                     tr("An object stream is a collection of many objects inside a single stream. ")
                             + tr("Generating object streams can further reduce the file size."));
    objectStreamsLayout->addWidget(m_objectStreamsHandlingComboBox, 0, 1);

    QGroupBox *images = group(tr("Images"), "imagesGroupBox");
    auto *imagesLayout = new QGridLayout(images);
    const QString jpeg = tr("JPEG compress images");
    m_jpegCompressImagesCheckbox =
            checkBox(images, "jpegCompressImagesCheckbox", jpeg, jpeg,
                     tr("If checked, all images are compressed using the DCT (JPEG) compression method. ")
                             + tr("Images that are already DCT compressed are preserved. All others are recompressed "
                                  "as long as the resulting size is smaller. ")
                             + tr("Which images to compress can be limited with the following restrictions."));
    imagesLayout->addWidget(m_jpegCompressImagesCheckbox, 0, 0, 1, 2);
    const QString width = tr("only if width >=");
    const QString height = tr("only if height >=");
    const QString area = tr("only if area >=");
    m_jpegCompressImagesMinWidthCheckbox =
            checkBox(images, "jpegCompressImagesMinWidthCheckbox", QStringLiteral("...") + width, width,
                     tr("If checked, only images of a minimum width (pixels) are considered for compression."));
    m_jpegCompressImagesMinHeightCheckbox =
            checkBox(images, "jpegCompressImagesMinHeightCheckbox", QStringLiteral("...") + height, height,
                     tr("If checked, only images of a minimum height (pixels) are considered for compression."));
    m_jpegCompressImagesMinAreaCheckbox =
            checkBox(images, "jpegCompressImagesMinAreaCheckbox", QStringLiteral("...") + area, area,
                     tr("If checked, only images of a minimum area (pixels) are considered for compression."));
    // The starting limits agree with each other, as 128 * 128 = 16384. The constructor replaces
    // them through setParams() with the values of the active profile.
    m_jpegCompressImagesMinWidthSpinBox = makeLimitSpinBox(images, "jpegCompressImagesMinWidthSpinBox", 128);
    m_jpegCompressImagesMinHeightSpinBox = makeLimitSpinBox(images, "jpegCompressImagesMinHeightSpinBox", 128);
    m_jpegCompressImagesMinAreaSpinBox = makeLimitSpinBox(images, "jpegCompressImagesMinAreaSpinBox", 16384);
    imagesLayout->addWidget(m_jpegCompressImagesMinWidthCheckbox, 1, 0);
    imagesLayout->addWidget(m_jpegCompressImagesMinWidthSpinBox, 1, 1);
    imagesLayout->addWidget(m_jpegCompressImagesMinHeightCheckbox, 2, 0);
    imagesLayout->addWidget(m_jpegCompressImagesMinHeightSpinBox, 2, 1);
    imagesLayout->addWidget(m_jpegCompressImagesMinAreaCheckbox, 3, 0);
    imagesLayout->addWidget(m_jpegCompressImagesMinAreaSpinBox, 3, 1);

    QGroupBox *metaData = group(tr("Meta data"), "metaDataGroupBox");
    auto *metaDataLayout = new QVBoxLayout(metaData);
    const QString removeMeta = tr("Remove meta data");
    m_removeMetaDataCheckbox =
            checkBox(metaData, "removeMetaDataCheckbox", removeMeta, removeMeta,
                     tr("Meta data are information like author, title, dates, etc inside the document. ")
                             + tr("Bookmarks are also counted as meta data. ")
                             + tr("Check this option to remove all meta data, but keep in mind, the reduction in file "
                                  "size may be small."));
    metaDataLayout->addWidget(m_removeMetaDataCheckbox);
    layout->addStretch();
    return panel;
}

void VyPDFFileSizeReducerWidget::connectControls()
{
    using W = VyPDFFileSizeReducerWidget;
    // Called once, at the end of the constructor. Connecting earlier would let the restored values
    // reach the slots as if the user had changed them.
    connect(m_addFilesButton, &QToolButton::clicked, this, &W::onAddFilesButtonClicked);
    connect(m_removeSelectedFilesButton, &QToolButton::clicked, this, &W::onRemoveSelectedFilesButtonClicked);
    connect(m_fileTreeWidget, &QTreeWidget::itemSelectionChanged, this, &W::onFileTreeWidgetItemSelectionChanged);
    // The two output checkboxes have slots of their own, because they store output choices and
    // must not turn the reduction profile into Custom.
    connect(m_useInputAsOutputDirCheckbox, &QCheckBox::toggled, this, &W::onUseInputAsOutputDirCheckboxToggled);
    connect(m_convertInPlaceCheckbox, &QCheckBox::toggled, this, &W::onConvertInPlaceCheckboxToggled);
    connect(m_outputDirBrowseButton, &QPushButton::clicked, this, &W::onOutputDirBrowseButtonClicked);
    connect(m_profileComboBox, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &W::onProfileComboBoxCurrentIndexChanged);
    connect(m_removeOrphanObjectsCheckbox, &QCheckBox::toggled, this, &W::onRemoveOrphanObjectsCheckboxToggled);
    connect(m_removeUnreferencedPageResourcesComboBox, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &W::onRemoveUnreferencedPageResourcesComboBoxCurrentIndexChanged);
    connect(m_removePageLabelsCheckbox, &QCheckBox::toggled, this, &W::onRemovePageLabelsCheckboxToggled);
    connect(m_compressUncompressedStreamsCheckbox, &QCheckBox::toggled, this,
            &W::onCompressUncompressedStreamsCheckboxToggled);
    connect(m_recompressStreamsCheckbox, &QCheckBox::toggled, this, &W::onRecompressStreamsCheckboxToggled);
    connect(m_compressLevelComboBox, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &W::onCompressLevelComboBoxCurrentIndexChanged);
    connect(m_objectStreamsHandlingComboBox, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &W::onObjectStreamsHandlingComboBoxCurrentIndexChanged);
    // These four share one slot because each of them decides which limit controls are enabled: the
    // main box for all three limits, the others for their own field.
    for (QCheckBox *box : {m_jpegCompressImagesCheckbox, m_jpegCompressImagesMinWidthCheckbox,
                           m_jpegCompressImagesMinHeightCheckbox, m_jpegCompressImagesMinAreaCheckbox})
        connect(box, &QCheckBox::toggled, this, &W::onJpegCompressImagesCheckboxToggled);
    connect(m_jpegCompressImagesMinWidthSpinBox, qOverload<int>(&QSpinBox::valueChanged), this,
            &W::onJpegCompressImagesMinWidthSpinBoxValueChanged);
    connect(m_jpegCompressImagesMinHeightSpinBox, qOverload<int>(&QSpinBox::valueChanged), this,
            &W::onJpegCompressImagesMinHeightSpinBoxValueChanged);
    connect(m_jpegCompressImagesMinAreaSpinBox, qOverload<int>(&QSpinBox::valueChanged), this,
            &W::onJpegCompressImagesMinAreaSpinBoxValueChanged);
    connect(m_removeMetaDataCheckbox, &QCheckBox::toggled, this, &W::onRemoveMetaDataCheckboxToggled);
    connect(statusBar()->startButton(), &QPushButton::clicked, this, &W::onStartButtonClicked);
    connect(statusBar()->restartButton(), &QPushButton::clicked, this, &W::onRestartButtonClicked);
}

// ------------------------------------------------------------ parameters

void VyPDFFileSizeReducerWidget::setParams(const VyQPDFSizeReduceParams &p_params)
{
    // The former value is put back at the end instead of plain false, so a caller that is already
    // suppressing changes stays suppressed.
    const bool wasSuppressing = m_suppressChanges;
    // Without this, the first control that changes would call saveParamSettings(), which would
    // switch the profile to Custom and store a half-filled set.
    m_suppressChanges = true;
    m_removeOrphanObjectsCheckbox->setChecked(p_params.removeOrphanObjects);
    m_removeUnreferencedPageResourcesComboBox->setCurrentIndex(p_params.removeUnreferencedResources);
    m_removePageLabelsCheckbox->setChecked(p_params.removePageLabels);
    m_compressUncompressedStreamsCheckbox->setChecked(p_params.compressUncompressedStreams);
    m_recompressStreamsCheckbox->setChecked(p_params.recompressStreams);
    // Stored custom values may lie outside the list, so the level is forced into the ten entries:
    // 12 selects "9" and -1 selects "Default".
    m_compressLevelComboBox->setCurrentIndex(qBound(0, p_params.compressionLevel, 9));
    m_objectStreamsHandlingComboBox->setCurrentIndex(p_params.objectStreams);
    m_jpegCompressImagesCheckbox->setChecked(p_params.jpegCompressImages);
    const QPair<QCheckBox *, QSpinBox *> limits[] = {
            {m_jpegCompressImagesMinWidthCheckbox, m_jpegCompressImagesMinWidthSpinBox},
            {m_jpegCompressImagesMinHeightCheckbox, m_jpegCompressImagesMinHeightSpinBox},
            {m_jpegCompressImagesMinAreaCheckbox, m_jpegCompressImagesMinAreaSpinBox}};
    // The order must match the pairs in limits: width, height, area.
    const qint32 values[] = {p_params.minImageWidth, p_params.minImageHeight, p_params.minImageArea};
    for (int i = 0; i < 3; ++i) {
        // A limit of 0 means none. With 128 the box is ticked and the field shows 128; with 0 the
        // box is unticked and the field shows 1, its lowest value, which currentParams() ignores.
        limits[i].first->setChecked(values[i] > 0);
        limits[i].second->setValue(values[i]);
    }
    m_removeMetaDataCheckbox->setChecked(p_params.removeMetaData);
    // Needed here because a checkbox signals only when its state changes, and during construction
    // the slots are not yet connected. The enabled states would otherwise not follow the values
    // just set.
    updateImageControls();
    m_suppressChanges = wasSuppressing;
}

VyQPDFSizeReduceParams VyPDFFileSizeReducerWidget::currentParams() const
{
    // The reverse of setParams(): what one writes into the controls, the other must read back. A
    // new parameter has to be added to both.
    VyQPDFSizeReduceParams params;
    params.removeOrphanObjects = m_removeOrphanObjectsCheckbox->isChecked();
    params.removeUnreferencedResources = m_removeUnreferencedPageResourcesComboBox->currentIndex();
    params.removePageLabels = m_removePageLabelsCheckbox->isChecked();
    params.compressUncompressedStreams = m_compressUncompressedStreamsCheckbox->isChecked();
    params.recompressStreams = m_recompressStreamsCheckbox->isChecked();
    params.compressionLevel = qBound(0, m_compressLevelComboBox->currentIndex(), 9);
    params.objectStreams = m_objectStreamsHandlingComboBox->currentIndex();
    params.jpegCompressImages = m_jpegCompressImagesCheckbox->isChecked();
    // An unticked box gives 0 whatever the field shows, which is how "no limit" is passed on. The
    // two limits below work the same way.
    params.minImageWidth =
            m_jpegCompressImagesMinWidthCheckbox->isChecked() ? m_jpegCompressImagesMinWidthSpinBox->value() : 0;
    params.minImageHeight =
            m_jpegCompressImagesMinHeightCheckbox->isChecked() ? m_jpegCompressImagesMinHeightSpinBox->value() : 0;
    params.minImageArea =
            m_jpegCompressImagesMinAreaCheckbox->isChecked() ? m_jpegCompressImagesMinAreaSpinBox->value() : 0;
    params.removeMetaData = m_removeMetaDataCheckbox->isChecked();
    return params;
}

void VyPDFFileSizeReducerWidget::updateImageControls()
{
    const bool jpeg = m_jpegCompressImagesCheckbox->isChecked();
    const QPair<QCheckBox *, QSpinBox *> limits[] = {
            {m_jpegCompressImagesMinWidthCheckbox, m_jpegCompressImagesMinWidthSpinBox},
            {m_jpegCompressImagesMinHeightCheckbox, m_jpegCompressImagesMinHeightSpinBox},
            {m_jpegCompressImagesMinAreaCheckbox, m_jpegCompressImagesMinAreaSpinBox}};
    // A limit box depends on the main JPEG box; its number field needs both. The ticks themselves
    // are left alone, so switching JPEG off and on again brings the limits back as they were.
    for (const auto &limit : limits) {
        limit.first->setEnabled(jpeg);
        limit.second->setEnabled(jpeg && limit.first->isChecked());
    }
}

void VyPDFFileSizeReducerWidget::onProfileComboBoxCurrentIndexChanged(int p_index)
{
    // An index of -1 has no item data and converts to 0.
    const int profile = m_profileComboBox->itemData(p_index).toInt();
    // Only the presets from Minimal to Maximal overwrite the controls; the test relies on their
    // values forming one range. Choosing Custom leaves the controls as they are.
    if (profile >= VyQPDFSizeReduceProfileMinimal && profile <= VyQPDFSizeReduceProfileMaximal)
        setParams(VyQPDFSizeReduceParams::forProfile(profile));
    VySettings *store = settings();
    if (!store)
        return;
    // The name is stored for each profile, presets included, so the next window opens with the
    // same choice.
    store->setValue(QLatin1String(ProfileKey), sizeReduceProfileName(profile));
    // The custom set becomes whatever the controls show now: choosing Custom right after Full
    // stores the values of Full as the custom set. Choosing a preset leaves the stored custom set
    // untouched.
    if (profile == VyQPDFSizeReduceProfileCustom)
        store->setValue(QLatin1String(CustomKey), currentParams().toByteArray());
}

void VyPDFFileSizeReducerWidget::saveParamSettings()
{
    // Set while setParams() fills the controls. Those changes come from a profile and not from the
    // user, so they must not be stored as Custom.
    if (m_suppressChanges)
        return;
    // Any manual change makes the controls the custom set.
    {
        // The signal is blocked because both settings are stored just below; the combo box slot
        // would otherwise store the same values a first time.
        const QSignalBlocker blocker(m_profileComboBox);
        m_profileComboBox->setCurrentIndex(0);
    }
    if (VySettings *store = settings()) {
        store->setValue(QLatin1String(ProfileKey), sizeReduceProfileName(VyQPDFSizeReduceProfileCustom));
        // The whole set is written each time, so the slots need not tell which control changed.
        store->setValue(QLatin1String(CustomKey), currentParams().toByteArray());
    }
}

void VyPDFFileSizeReducerWidget::onRemoveOrphanObjectsCheckboxToggled(bool)
{
    // The new state is not passed on, because currentParams() reads all controls afresh. The other
    // parameter slots follow the same pattern.
    saveParamSettings();
}
void VyPDFFileSizeReducerWidget::onRemoveUnreferencedPageResourcesComboBoxCurrentIndexChanged(int)
{
    saveParamSettings();
}
void VyPDFFileSizeReducerWidget::onRemovePageLabelsCheckboxToggled(bool)
{
    saveParamSettings();
}
void VyPDFFileSizeReducerWidget::onCompressUncompressedStreamsCheckboxToggled(bool)
{
    saveParamSettings();
}
void VyPDFFileSizeReducerWidget::onRecompressStreamsCheckboxToggled(bool)
{
    saveParamSettings();
}
void VyPDFFileSizeReducerWidget::onCompressLevelComboBoxCurrentIndexChanged(int)
{
    saveParamSettings();
}
void VyPDFFileSizeReducerWidget::onObjectStreamsHandlingComboBoxCurrentIndexChanged(int)
{
    saveParamSettings();
}
void VyPDFFileSizeReducerWidget::onJpegCompressImagesCheckboxToggled(bool)
{
    // Comes first so that the enabled states are right even when saveParamSettings() returns early
    // under suppression.
    updateImageControls();
    saveParamSettings();
}
void VyPDFFileSizeReducerWidget::onJpegCompressImagesMinWidthSpinBoxValueChanged(int)
{
    saveParamSettings();
}
void VyPDFFileSizeReducerWidget::onJpegCompressImagesMinHeightSpinBoxValueChanged(int)
{
    saveParamSettings();
}
void VyPDFFileSizeReducerWidget::onJpegCompressImagesMinAreaSpinBoxValueChanged(int)
{
    saveParamSettings();
}
void VyPDFFileSizeReducerWidget::onRemoveMetaDataCheckboxToggled(bool)
{
    saveParamSettings();
}

// ------------------------------------------------------------ output choices

void VyPDFFileSizeReducerWidget::updateOutputDirState()
{
    // Either choice puts the result in the folder of the source, so a separate output directory
    // has no use in both cases.
    const bool sameAsSource = m_useInputAsOutputDirCheckbox->isChecked() || m_convertInPlaceCheckbox->isChecked();
    m_outputDirLineEdit->setEnabled(!sameAsSource);
    m_outputDirBrowseButton->setEnabled(!sameAsSource);
    // Only the visible text is swapped. The chosen folder stays in the property and returns to the
    // field as soon as both boxes are unticked.
    m_outputDirLineEdit->setText(sameAsSource ? tr("-- same as source file directory --")
                                              : m_outputDirLineEdit->property(LastSelDirProperty).toString());
}

void VyPDFFileSizeReducerWidget::saveOutputSettings()
{
    if (m_suppressChanges)
        return;
    VySettings *store = settings();
    if (!store)
        return;
    // Taken from the property and not from the text, which may be the placeholder and would then
    // be stored as a folder.
    store->setValue(QLatin1String(OutDirKey), m_outputDirLineEdit->property(LastSelDirProperty).toString());
    store->setValue(QLatin1String(InAsOutDirKey), m_useInputAsOutputDirCheckbox->isChecked());
    store->setValue(QLatin1String(InPlaceKey), m_convertInPlaceCheckbox->isChecked());
}

void VyPDFFileSizeReducerWidget::onUseInputAsOutputDirCheckboxToggled(bool)
{
    // Refreshes the field first, then stores all three output choices together.
    updateOutputDirState();
    saveOutputSettings();
}

void VyPDFFileSizeReducerWidget::onConvertInPlaceCheckboxToggled(bool)
{
    updateOutputDirState();
    saveOutputSettings();
}

void VyPDFFileSizeReducerWidget::onOutputDirBrowseButtonClicked()
{
    const QString folder = QFileDialog::getExistingDirectory(window(), tr("Select output directory"), QString(),
                                                             QFileDialog::ShowDirsOnly);
    // An empty result means the dialog was cancelled, and the former folder stays.
    if (folder.isEmpty())
        return;
    m_outputDirLineEdit->setText(folder);
    // Text and property must be set together: the run reads the text, while storing and switching
    // the checkboxes use the property.
    m_outputDirLineEdit->setProperty(LastSelDirProperty, folder);
    saveOutputSettings();
}

// ------------------------------------------------------------ the file list

void VyPDFFileSizeReducerWidget::onAddFilesButtonClicked()
{
    // Collects the identity of each listed file, not the path as shown, so that new files are
    // compared in the same form that VyQPDFToolSupport::identityPath() gives the rows below.
    QSet<QString> listed;
    for (int i = 0; i < m_fileTreeWidget->topLevelItemCount(); ++i)
        listed.insert(m_fileTreeWidget->topLevelItem(i)->data(0, IdentityRole).toString());
    const AddFilesTexts texts {
            tr("Choose PDF(s)"), tr("All choosen files already exist in the list and were skipped."),
            tr("Some choosen files already exist in the list and were skipped."),
            tr("The following files could not be opened and verified and were not added to the file list:"),
            tr("Verify files ...")};
    // Builds one row from one input file. Everything the run needs later goes into item roles
    // here, so a role added for processing must be filled in this place.
    addInputFiles(listed, texts, [this](const VyQPDFInputFile &p_file) {
        auto *item = new QTreeWidgetItem(m_fileTreeWidget);
        const qint64 size = fileSize(p_file.path);
        item->setText(FileNameColumn, QFileInfo(p_file.path).fileName());
        item->setToolTip(FileNameColumn, p_file.path);
        item->setText(SizeColumn, formatFileSize(size));
        item->setData(0, PathRole, p_file.path);
        item->setData(0, IdentityRole, VyQPDFToolSupport::identityPath(p_file.path));
        // Whether there is a password is kept apart from the password, because an empty password
        // is not the same as none. onStartButtonClicked() rebuilds the optional value from these
        // two roles.
        item->setData(0, ProtectedRole, bool(p_file.password));
        item->setData(0, PasswordRole, p_file.password.value_or(QString()));
        // Remembered now because an in-place run overwrites the source, after which the old size
        // could not be read from disk.
        item->setData(0, SourceSizeRole, size);
    });
}

void VyPDFFileSizeReducerWidget::onRemoveSelectedFilesButtonClicked()
{
    // selectedItems() returns its own list, so it stays valid while rows disappear. Deleting an
    // item also takes it out of the tree.
    const QList<QTreeWidgetItem *> selected = m_fileTreeWidget->selectedItems();
    for (int i = selected.size() - 1; i >= 0; --i)
        delete selected.at(i);
}

void VyPDFFileSizeReducerWidget::onFileTreeWidgetItemSelectionChanged()
{
    m_removeSelectedFilesButton->setEnabled(!m_fileTreeWidget->selectedItems().isEmpty());
}

// ------------------------------------------------------------ processing

void VyPDFFileSizeReducerWidget::setLocked(bool p_locked)
{
    // Cleared while selecting is still allowed, so no highlighted rows remain during the run.
    if (p_locked)
        m_fileTreeWidget->clearSelection();
    m_fileTreeWidget->setSelectionMode(p_locked ? QAbstractItemView::NoSelection
                                                : QAbstractItemView::ExtendedSelection);
    m_addFilesButton->setEnabled(!p_locked);
    // Unlocking alone does not enable this button: locking cleared the selection, so it stays
    // disabled until a row is selected again.
    m_removeSelectedFilesButton->setEnabled(!p_locked && !m_fileTreeWidget->selectedItems().isEmpty());
    m_settingsWidget->setEnabled(!p_locked);
}

// Decides where the result for one row goes and prepares that output. On failure it returns false
// with the reason in p_error. p_planned collects the new names of the whole run and must be the
// same list for each row; in-place outputs are not entered, as they use the source path itself.
bool VyPDFFileSizeReducerWidget::planOutput(QTreeWidgetItem *p_item, bool p_inPlace, bool p_nextToSource,
                                            const QString &p_outputDir, bool p_removeMetaData, QStringList *p_planned,
                                            VyQPDFOutputFile *p_output, QString *p_error)
{
    const QString source = p_item->data(0, PathRole).toString();
    if (p_inPlace) {
        // qpdf cannot combine "--empty" with "--replace-input": that run
        // writes a new file that replaces the source afterwards.
        *p_output = VyQPDFOutputFile(
                p_removeMetaData ? VyQPDFOutputFile::InPlaceByRename : VyQPDFOutputFile::InPlaceByQpdf, source);
        return p_output->prepare(p_error);
    }
    QString folder;
    QString baseName;
    QString suffix;
    // The parts are kept separate so that a number can be put between the base name and the
    // suffix.
    VyQPDFToolSupport::splitPath(source, &folder, &baseName, &suffix);
    // The ending sets the result apart from the source in the same folder. In a chosen output
    // directory the file keeps its own name.
    if (p_nextToSource)
        baseName += QStringLiteral("_reduced");
    else
        folder = p_outputDir;
    // Unique against the disk and against the other outputs of this run.
    auto taken = [p_planned](const QString &p_path) {
        // All rows are planned before the run starts, so the disk alone does not show every name
        // in use. Two sources named "a.pdf" from different folders would otherwise share one
        // output. Case is ignored, so "A.pdf" and "a.pdf" count as the same name.
        return QFileInfo::exists(p_path) || p_planned->contains(p_path, Qt::CaseInsensitive);
    };
    QString output = VyQPDFToolSupport::joinPath(folder, baseName, suffix);
    // The plain name is tried first and numbers only if it is taken. For "report.pdf" next to its
    // source the candidates are "report_reduced.pdf", "report_reduced_1.pdf",
    // "report_reduced_2.pdf" and so on, up to 999999.
    for (int number = 1; taken(output); ++number) {
        if (number > MaxNumberedName) {
            *p_error = tr("Error, cannot create new output file.(1)");
            return false;
        }
        // Built from the unchanged base name each time, so numbers replace one another and do not
        // pile up as "_1_2".
        output = VyQPDFToolSupport::joinPath(folder, baseName + QStringLiteral("_%1").arg(number), suffix);
    }
    // Reserved before prepare() is called, so the name stays taken for later rows even if
    // preparing this one fails.
    p_planned->append(output);
    *p_output = VyQPDFOutputFile(VyQPDFOutputFile::NewFile, output);
    return p_output->prepare(p_error);
}

void VyPDFFileSizeReducerWidget::onStartButtonClicked()
{
    if (runState() == Processing)
        return;
    // Checked before anything is locked, so each early return leaves the window as it was.
    if (m_fileTreeWidget->topLevelItemCount() == 0) {
        VyMessageBox::exec(this, tr("Info"), tr("No files specified. Nothing to do."), VyMessageBox::Ok,
                           VyMessageBox::Information);
        return;
    }
    const bool inPlace = m_convertInPlaceCheckbox->isChecked();
    // Overwriting wins when both boxes are ticked: the row then counts as in-place and gets no
    // "_reduced" name.
    const bool nextToSource = !inPlace && m_useInputAsOutputDirCheckbox->isChecked();
    // This may be the placeholder text, but it is used only when both boxes are off and the field
    // shows the real folder.
    const QString outputDir = m_outputDirLineEdit->text();
    if (!inPlace && !nextToSource && (outputDir.isEmpty() || !QFileInfo(outputDir).isDir())) {
        VyMessageBox::exec(this, tr("Warning"), tr("Select a valid output directory first."), VyMessageBox::Ok,
                           VyMessageBox::Warning);
        return;
    }

    // The tasks keep pointers to the list items, so rows must not be removed while the run lasts.
    // Locking the settings keeps the controls in line with the parameters used.
    setLocked(true);
    VyQPDFToolRun *toolRun = beginRun();
    // Connected before startRun(), so that no finished entry goes unreported.
    connect(toolRun, &VyQPDFToolRun::sEntryFinished, this, &VyPDFFileSizeReducerWidget::onEntryFinished);
    // Read once, so that all files of the run are processed with the same settings.
    const VyQPDFSizeReduceParams params = currentParams();
    QStringList planned;
    for (int i = 0; i < m_fileTreeWidget->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = m_fileTreeWidget->topLevelItem(i);
        VyQPDFOutputFile output;
        QString error;
        // A row without a usable output is marked as failed with the reason and gets no task; the
        // remaining rows are still processed.
        if (!planOutput(item, inPlace, nextToSource, outputDir, params.removeMetaData, &planned, &output, &error)) {
            VyQPDFToolSupport::setEntryState(item, VyQPDFEntryFailed, 0.0, error);
            continue;
        }
        item->setData(0, OutputPathRole, output.path());
        const QString source = item->data(0, PathRole).toString();
        std::optional<QString> password;
        QStringList extra {QStringLiteral("--progress")};
        // The password stays unset for an unprotected file, so buildQPDFArguments() can tell that
        // case from an empty password.
        if (item->data(0, ProtectedRole).toBool()) {
            password = item->data(0, PasswordRole).toString();
            // "--empty" starts a document without the source's protection:
            // take it over, or the result would be unprotected.
            if (params.removeMetaData)
                extra << QStringLiteral("--copy-encryption=") + source
                      << QStringLiteral("--encryption-file-password=") + *password;
        }
        // Only queues the work. Nothing is started until all rows have been planned.
        toolRun->addTask(item, output, params.buildQPDFArguments(extra, source, password, output.qpdfOutput()), false);
    }
    // Reached even if planning failed for each row, in which case the run has no tasks.
    startRun();
}

void VyPDFFileSizeReducerWidget::onEntryFinished(QTreeWidgetItem *p_item, bool p_written, const QString &p_outputPath)
{
    // When nothing was written the column keeps the source size. Otherwise it shows both: the old
    // size from the role recorded before the run, the new one read from the output file.
    if (p_written)
        p_item->setText(SizeColumn, QStringLiteral("%1 => %2")
                                            .arg(formatFileSize(p_item->data(0, SourceSizeRole).toLongLong()),
                                                 formatFileSize(fileSize(p_outputPath))));
}

void VyPDFFileSizeReducerWidget::onRestartButtonClicked()
{
    // A false result leaves the list locked and the finished entries as they are.
    if (!resetEntries(tr("Please choose what to do with entries in the file list."),
                      {tr("Keep all file entries"), tr("Remove only sucessfull file entries"),
                       tr("Remove all file entries")}))
        return;
    // Follows resetEntries(), which may have removed rows, so the loop below sees only the
    // remaining ones.
    setLocked(false);
    for (int i = 0; i < m_fileTreeWidget->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = m_fileTreeWidget->topLevelItem(i);
        // The former output no longer belongs to the row; the next run plans a new one.
        item->setData(0, OutputPathRole, QString());
        // Read again from disk, because an in-place run has changed the source. A file reduced
        // from 4 MB to 1 MB now starts the next comparison at 1 MB.
        const qint64 size = fileSize(item->data(0, PathRole).toString());
        item->setData(0, SourceSizeRole, size);
        item->setText(SizeColumn, formatFileSize(size));
    }
}

// Each top-level item of this tree is one file entry; there are no nested rows.
QTreeWidget *VyPDFFileSizeReducerWidget::entryList() const
{
    return m_fileTreeWidget;
}
