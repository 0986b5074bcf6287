/*
 * Builds the print form of a document view and keeps its controls in step with two holders of
 * state: a settings record for pages, layout and copies, and a shared QPrinter for paper,
 * resolution and colour. Construction creates the controls, loads the record, finds a printer and
 * then fills the controls. After that each handler writes one choice into the record or the
 * printer and refreshes the page list or the preview. Without a printer the handlers leave the
 * record alone and the controls are cleared. The Print button does not print: it checks and stores
 * the choices, then closes the host window.
 */
#include "VyPDFPrintSettingsWidget.h"

#include "VyApplication.h"
#include "VyHelpers.h"
#include "VyInputWidgets.h"
#include "VyLengthUnits.h"
#include "VyMessageBox.h"
#include "VyPDFConversionUtils.h"
#include "VyPDFDocument.h"
#include "VyPDFDocumentView.h"
#include "VyPDFLibrary.h"
#include "VyPDFPrintHelpers.h"
#include "VyPDFPrintMarginsEditWidget.h"
#include "VyPDFPrintPagePlacement.h"
#include "VySettings.h"
#include "VyUserPrompts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPrintDialog>
#include <QPrinter>
#include <QKeySequence>
#include <QPushButton>
#include <QRadioButton>
#include <QRegExpValidator>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// These four values live in the QPrinter and not in the settings record, so the record's load()
// and save() do not carry them. The print button writes them and choosePrinter() reads them back.
const char s_keyPrinterName[] = "print/printer_name";
const char s_keyPaperSize[] = "print/paper_size";
const char s_keyResolution[] = "print/resolution";
const char s_keyColorMode[] = "print/color_mode";

// Factors, not percentages: 0.0625 stands for 6.25 percent and 80 for 8000 percent. The
// constructor turns each into an entry text, which must pass the validator and the eight-character
// limit of the scale field.
const double s_scalePresets[] = {0.01, 0.02, 0.04, 0.0625, 0.125, 0.25, 0.33, 0.5, 0.667, 0.75, 1,  1.25,
                                 1.5,  1.75, 2,    3,      4,     6,    8,    10,  20,    40,   60, 80};

// The PDF file printer rasters pages at this resolution unless another of
// its list is chosen: sharp print, files of moderate size.
constexpr int FilePrinterResolution = 300;

// Refuses sizes with no extent in either direction, which cannot be listed or compared in a
// meaningful way. A size of 595 x 0 points fails on isEmpty(). The paper size list applies this to
// its entries and also to the default and current sizes before matching them.
bool isUsableSize(const QPageSize &p_size)
{
    const QSize points = p_size.sizePoints();
    return p_size.isValid() && points.isValid() && !points.isEmpty();
}

// The printer is held by a shared pointer because it outlives the form: the print button hands it
// to the application, and the next form may take it up again in choosePrinter().
QSharedPointer<QPrinter> newPrinter(const QPrinterInfo &p_info)
{
    return QSharedPointer<QPrinter>(new QPrinter(p_info, QPrinter::HighResolution));
}

// Auto-exclusive radio buttons cannot be unchecked directly.
void setRadioChecked(QRadioButton *p_button, bool p_checked)
{
    if (p_checked) {
        p_button->setChecked(true);
        return;
    }
    // Exclusivity is lifted only while the button is cleared and then put back as it was. This
    // makes a group with no checked button possible, which is the state shown while there is no
    // printer.
    const bool exclusive = p_button->autoExclusive();
    p_button->setAutoExclusive(false);
    p_button->setChecked(false);
    p_button->setAutoExclusive(exclusive);
}

// Gives the object its name and passes it through, so that creation and naming fit in one
// expression. The names are functional: connectSlotsByName() matches them against the
// on_<name>_<signal> handlers, so a changed name cuts the control off from its handler without a
// compile error.
template<typename T>
T *named(T *p_object, const char *p_name)
{
    p_object->setObjectName(QLatin1String(p_name));
    return p_object;
}

} // namespace

// The view may be null; then there is no document and the page count is -1, which means that
// ranges are not limited. The form has to exist before the settings are shown, and a printer has
// to be chosen before updateFromPrinter(), because that method enables or clears the controls
// depending on it.
VyPDFPrintSettingsWidget::VyPDFPrintSettingsWidget(QWidget *p_parent, VyPDFDocumentView *p_view)
    : QWidget(p_parent), m_view(p_view), m_document(p_view ? p_view->pdfDocument() : nullptr)
{
    buildForm();
    const int pageCount = m_document ? m_document->pageCount() : -1;
    m_settingsRecord.load(pageCount);

    // The system default is only the starting point. choosePrinter() below replaces it by the
    // application's printer or by the saved one if there is such a printer, and keeps it
    // otherwise.
    m_printerInfo = QPrinterInfo::defaultPrinter();
    if (!m_printerInfo.isNull())
        m_printer = newPrinter(m_printerInfo);
    m_printerNameFrame->hide();
    // The validator belongs to the line edit and gets the page count of the document. The editing
    // handler later calls its fixup() to normalize what was typed.
    m_pageRangePagesLineEdit->setValidator(new VyCustomPageRangeValidator(m_pageRangePagesLineEdit, pageCount));

    {
        // The first item added to an empty combo box becomes current and would signal a change.
        // With a default printer already set, the handler would then read that first preset from
        // the line edit and overwrite the loaded user scale with 0.01.
        const QSignalBlocker blocker(m_scaleUserDefinedComboBox);
        m_scaleUserDefinedComboBox->setEditable(true);
        m_scaleUserDefinedComboBox->setInsertPolicy(QComboBox::NoInsert);
        m_scaleLineEdit = named(new VyLineEdit(m_scaleUserDefinedComboBox), "scaleUserDefinedLineEdit");
        m_scaleUserDefinedComboBox->setLineEdit(m_scaleLineEdit);
        // An editable combo box completes typed text from its items by default. Without this,
        // typing a 6 could turn into one of the presets that begin with 6.
        m_scaleUserDefinedComboBox->setCompleter(nullptr);
        m_scaleLineEdit->setCompleter(nullptr);
        m_scaleLineEdit->setMaxLength(8);
        // Accepts digits, at most one decimal comma, one optional blank and an optional percent
        // sign, such as "66,7 %". A decimal point is rejected. The pattern also matches an empty
        // field or a lone "%", so the editing handler still has to cope with text that holds no
        // number.
        m_scaleLineEdit->setValidator(new QRegExpValidator(
                QRegExp(QStringLiteral("^\\d*\\,?\\d*\\s?\\%?$"), Qt::CaseSensitive, QRegExp::RegExp),
                m_scaleLineEdit));
        for (double preset : s_scalePresets)
            m_scaleUserDefinedComboBox->addItem(scaleText(preset), preset);
        // Connected by hand because the line edit is created after buildForm() has run
        // connectSlotsByName(), and because the slot's name does not follow the on_ pattern.
        connect(m_scaleLineEdit, &QLineEdit::editingFinished, this,
                &VyPDFPrintSettingsWidget::onScaleUserDefinedLineEditEditingFinished);

        // The order matters: choosePrinter() looks into the filled printer list for its fallback,
        // and updateFromPrinter() shows whatever printer was chosen.
        fillPrinterList();
        choosePrinter();
        updateFromPrinter();
    }
}

VyPDFPrintSettingsWidget::~VyPDFPrintSettingsWidget() = default;

// The decimal comma is required because the validator of the field does not let a point through;
// the editing handler turns it back into a point. The presets have at most two decimals as
// percentages, for example 6.25 for 0.0625, so a precision of 2 is enough for them.
QString VyPDFPrintSettingsWidget::scaleText(double p_scale)
{
    return formatNumber(p_scale * 100.0, 'h', 2).replace(QLatin1Char('.'), QLatin1Char(',')) + QLatin1Char('%');
}

// ---------------------------------------------------------------- the form

void VyPDFPrintSettingsWidget::buildForm()
{
    setObjectName(QStringLiteral("VyPDFPrintSettingsWidget"));
    resize(800, 589);
    setFocusPolicy(Qt::ClickFocus);
    auto *layout = new QVBoxLayout(this);

    auto *generalGroupBox = named(new QGroupBox(tr("General"), this), "generalGroupBox");
    auto *generalLayout = new QHBoxLayout(generalGroupBox);
    generalLayout->addWidget(named(new QLabel(tr("Printer:"), generalGroupBox), "printerLabel"));
    m_printerNameFrame = named(new QFrame(generalGroupBox), "printerNameFrame");
    m_printerNameFrame->setStyleSheet(QStringLiteral("background-color: white;"));
    auto *frameLayout = new QHBoxLayout(m_printerNameFrame);
    m_printerNameLabel = named(new QLabel(m_printerNameFrame), "printerNameLabel");
    frameLayout->addWidget(m_printerNameLabel);
    generalLayout->addWidget(m_printerNameFrame);
    m_printerComboBox = named(new QComboBox(generalGroupBox), "printerComboBox");
    generalLayout->addWidget(m_printerComboBox, 1);
    auto *propertiesButton =
            named(new QPushButton(tr("Printer && properties"), generalGroupBox), "printerPropertiesButton");
    propertiesButton->setIconSize(QSize(16, 16));
    generalLayout->addWidget(propertiesButton);
    layout->addWidget(generalGroupBox);
    m_noPrinterLabel = named(new QLabel(tr("No printer was found. Install a printer to print on paper; until then "
                                           "the document can be printed into a PDF file."),
                                        this),
                             "noPrinterLabel");
    m_noPrinterLabel->setWordWrap(true);
    m_noPrinterLabel->hide();
    layout->addWidget(m_noPrinterLabel);

    auto *columns = new QHBoxLayout;
    columns->addWidget(buildPreviewGroup(), 0, Qt::AlignTop);

    // Second column: page range, print area, scale, positioning.
    auto *second = new QVBoxLayout;
    auto *pageRangeGroupBox = named(new QGroupBox(tr("Page range"), this), "pageRangeGroupBox");
    auto *rangeGrid = new QGridLayout(pageRangeGroupBox);
    // Radio buttons exclude one another among those with the same parent. As page range, scale and
    // colour each have their own group box, a choice in one of them does not clear the others.
    m_pageRangeAllRadioButton = named(new QRadioButton(tr("All pages"), pageRangeGroupBox), "pageRangeAllRadioButton");
    m_pageRangeActualRadioButton =
            named(new QRadioButton(tr("Actual page"), pageRangeGroupBox), "pageRangeActualRadioButton");
    m_pageRangePagesRadioButton = named(new QRadioButton(tr("Pages:"), pageRangeGroupBox), "pageRangePagesRadioButton");
    m_pageRangePagesLineEdit = named(new QLineEdit(pageRangeGroupBox), "pageRangePagesLineEdit");
    m_pageRangePagesLineEdit->setToolTip(
            tr("<html><head/><body><p>Specifiy the pages to print, for example: &quot;1,3-5,7,10-20&quot;</p><p>If "
               "you intend to print pages 1,2 and 5 write: &quot;1,2,5&quot;.</p><p>If you want to print all pages "
               "between 3 and 15 write: &quot;3-15&quot;.</p><p><br/></p></body></html>"));
    rangeGrid->addWidget(m_pageRangeAllRadioButton, 0, 0, 1, 2);
    rangeGrid->addWidget(m_pageRangeActualRadioButton, 1, 0, 1, 2);
    rangeGrid->addWidget(m_pageRangePagesRadioButton, 2, 0);
    rangeGrid->addWidget(m_pageRangePagesLineEdit, 2, 1);
    rangeGrid->addWidget(named(new QLabel(tr("Subset:"), pageRangeGroupBox), "pageSubsetLabel"), 3, 0);
    m_pageSubsetComboBox = named(new QComboBox(pageRangeGroupBox), "pageSubsetComboBox");
    // The order of the entries is the value stored: index 0, 1 or 2 goes unchanged into
    // pageRangeSubset(). Reordering the texts would change the meaning of saved settings.
    m_pageSubsetComboBox->addItems({tr("All pages in the range"), tr("Only odd pages"), tr("Only even pages")});
    rangeGrid->addWidget(m_pageSubsetComboBox, 3, 1);
    rangeGrid->addWidget(named(new QLabel(tr("Reverse order:"), pageRangeGroupBox), "pageOrderReversedLabel"), 4, 0);
    m_pageOrderReversedCheckBox = named(new QCheckBox(pageRangeGroupBox), "pageOrderReversedCheckBox");
    rangeGrid->addWidget(m_pageOrderReversedCheckBox, 4, 1);
    second->addWidget(pageRangeGroupBox);

    auto *areaGroupBox = named(new QGroupBox(tr("Print area"), this), "areaGroupBox");
    auto *areaLayout = new QHBoxLayout(areaGroupBox);
    m_areaComboBox = named(new QComboBox(areaGroupBox), "areaComboBox");
    // The index is stored directly as area(), so the entries must stay in the order entire paper,
    // printer margins, custom margins.
    m_areaComboBox->addItems({tr("Entire paper"), tr("Printer induced margins"), tr("Custom page margins")});
    areaLayout->addWidget(m_areaComboBox, 1);
    const QString configure = tr("[ Configure ]");
    m_configPageMarginsHyperlinkLabel = named(new QLabel(areaGroupBox), "configPageMarginsHyperlinkLabel");
    // The link target is only a token that makes the label clickable; the linkActivated handler
    // ignores it. A second, grey label without interaction takes its place while there is no
    // printer, and updateFromPrinter() shows one of the two.
    m_configPageMarginsHyperlinkLabel->setText(
            QStringLiteral("<a href=\"margin.dlg\"><span style=\"text-decoration: underline; color:#007af4;\">%1"
                           "</span></a>")
                    .arg(configure.toHtmlEscaped()));
    m_configPageMarginsHyperlinkLabel->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    m_configPageMarginsDisabledHyperlinkLabel =
            named(new QLabel(areaGroupBox), "configPageMarginsDisabledHyperlinkLabel");
    m_configPageMarginsDisabledHyperlinkLabel->setText(
            QStringLiteral("<a href=\"\"><span style=\"text-decoration: underline; color:#a0a0a0;\">%1</span></a>")
                    .arg(configure.toHtmlEscaped()));
    m_configPageMarginsDisabledHyperlinkLabel->setTextInteractionFlags(Qt::NoTextInteraction);
    areaLayout->addWidget(m_configPageMarginsHyperlinkLabel);
    areaLayout->addWidget(m_configPageMarginsDisabledHyperlinkLabel);
    second->addWidget(areaGroupBox);

    auto *scaleGroupBox = named(new QGroupBox(tr("Scale"), this), "scaleGroupBox");
    auto *scaleLayout = new QGridLayout(scaleGroupBox);
    // The array index is the scale mode of the record. updateFromPrinter() relies on this when it
    // checks the button whose index equals scaleMode(), and the click handlers pass the same
    // numbers to setScaleMode().
    m_scaleRadioButtons[0] = named(new QRadioButton(tr("None"), scaleGroupBox), "scaleNoneRadioButton");
    m_scaleRadioButtons[1] = named(new QRadioButton(tr("To print area ( scale up or down )"), scaleGroupBox),
                                   "scaleToPrintAreaRadioButton");
    m_scaleRadioButtons[2] = named(new QRadioButton(tr("To print area ( only scale down )"), scaleGroupBox),
                                   "scaleToPrintAreaOnlyScaleDownRadioButton");
    m_scaleRadioButtons[3] = named(new QRadioButton(tr("User defined:"), scaleGroupBox), "scaleUserDefinedRadioButton");
    for (int i = 0; i < 3; ++i)
        scaleLayout->addWidget(m_scaleRadioButtons[i], i, 0, 1, 2);
    scaleLayout->addWidget(m_scaleRadioButtons[3], 3, 0);
    m_scaleUserDefinedComboBox = named(new QComboBox(scaleGroupBox), "scaleUserDefinedComboBox");
    m_scaleUserDefinedComboBox->setFixedWidth(100);
    scaleLayout->addWidget(m_scaleUserDefinedComboBox, 3, 1);
    second->addWidget(scaleGroupBox);

    auto *posRotGroupBox = named(new QGroupBox(tr("Positioning / Rotating"), this), "posRotGroupBox");
    auto *posRotLayout = new QVBoxLayout(posRotGroupBox);
    m_autoPosCenteredCheckBox =
            named(new QCheckBox(tr("Automatically position at center"), posRotGroupBox), "autoPosCenteredCheckBox");
    m_autoRotateCheckBox = named(new QCheckBox(tr("Automatically rotate"), posRotGroupBox), "autoRotateCheckBox");
    posRotLayout->addWidget(m_autoPosCenteredCheckBox);
    posRotLayout->addWidget(m_autoRotateCheckBox);
    second->addWidget(posRotGroupBox);
    second->addStretch();
    columns->addLayout(second);

    // Third column: copies, paper, resolution, orientation, colour, content.
    auto *third = new QVBoxLayout;
    auto *copiesGroupBox = named(new QGroupBox(tr("Copies"), this), "copiesGroupBox");
    auto *copiesLayout = new QGridLayout(copiesGroupBox);
    copiesLayout->addWidget(named(new QLabel(tr("Count:"), copiesGroupBox), "copiesCountLabel"), 0, 0);
    m_copiesCountSpinBox = named(new QSpinBox(copiesGroupBox), "copiesCountSpinBox");
    // The lower bound agrees with the record, where a count below 1 becomes 1.
    m_copiesCountSpinBox->setRange(1, 1000000);
    copiesLayout->addWidget(m_copiesCountSpinBox, 0, 1);
    copiesLayout->addWidget(named(new QLabel(tr("Interleaved:"), copiesGroupBox), "copiesInterleavedLabel"), 1, 0);
    m_copiesInterleavedCheckBox = named(new QCheckBox(copiesGroupBox), "copiesInterleavedCheckBox");
    copiesLayout->addWidget(m_copiesInterleavedCheckBox, 1, 1);
    third->addWidget(copiesGroupBox);

    // Builds one titled group with a single combo box in the third column and returns the combo
    // box. The combo name has to match the handler's name, since the connection is made from it at
    // the end of buildForm().
    const auto comboGroup = [this, third](const QString &p_title, const char *p_groupName, const char *p_comboName) {
        auto *group = named(new QGroupBox(p_title, this), p_groupName);
        auto *groupLayout = new QHBoxLayout(group);
        auto *combo = named(new QComboBox(group), p_comboName);
        combo->setFixedWidth(200);
        groupLayout->addWidget(combo);
        third->addWidget(group);
        return combo;
    };
    m_paperSizeComboBox = comboGroup(tr("Paper size"), "paperSizeGroupBox", "paperSizeComboBox");
    m_resolutionComboBox = comboGroup(tr("Resolution"), "resolutionGroupBox", "resolutionComboBox");
    m_pageOrientationComboBox =
            comboGroup(tr("Paper orientation"), "pageOrientationGroupBox", "pageOrientationComboBox");
    // The index is stored as pageOrientationMode(), with 0 taking the orientation from each page.
    m_pageOrientationComboBox->addItems({tr("Automatic (Portrait/Landscape)"), tr("Portrait"), tr("Landscape")});

    auto *colorModeGroupBox = named(new QGroupBox(tr("Color mode"), this), "colorModeGroupBox");
    auto *colorLayout = new QHBoxLayout(colorModeGroupBox);
    m_colorModeColorRadioButton = named(new QRadioButton(tr("Color"), colorModeGroupBox), "colorModeColorRadioButton");
    m_colorModeGrayScaleRadioButton =
            named(new QRadioButton(tr("Grayscale"), colorModeGroupBox), "colorModeGrayScaleRadioButton");
    colorLayout->addWidget(m_colorModeColorRadioButton);
    colorLayout->addWidget(m_colorModeGrayScaleRadioButton);
    third->addWidget(colorModeGroupBox);

    auto *contentGroupBox = named(new QGroupBox(tr("Content"), this), "contentGroupBox");
    auto *contentLayout = new QVBoxLayout(contentGroupBox);
    m_contentPageCheckBox = named(new QCheckBox(tr("Page content"), contentGroupBox), "contentPageCheckBox");
    // Shown for information and fixed: the record adds the page content bit whatever is set, so
    // the user cannot switch it off.
    m_contentPageCheckBox->setChecked(true);
    m_contentPageCheckBox->setEnabled(false);
    m_contentAnnotsCheckBox = named(new QCheckBox(tr("Annotations"), contentGroupBox), "contentAnnotsCheckBox");
    m_contentAnnotsCheckBox->setChecked(true);
    contentLayout->addWidget(m_contentPageCheckBox);
    contentLayout->addWidget(m_contentAnnotsCheckBox);
    third->addWidget(contentGroupBox);
    third->addStretch();
    columns->addLayout(third);
    layout->addLayout(columns, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *printButton =
            named(new QPushButton(QIcon(QStringLiteral(":/img/misc/checkbox_tick_24x24.png")), tr("Print"), this),
                  "printButton");
    printButton->setIconSize(QSize(24, 26));
    auto *cancelButton = named(new QPushButton(QIcon(QStringLiteral(":/img/misc/close_24x24.png")), tr("Cancel"), this),
                               "cancelButton");
    cancelButton->setIconSize(QSize(24, 24));
    // Escape cancels, as in every other dialog.
    cancelButton->setShortcut(QKeySequence(QKeySequence::Cancel));
    buttons->addWidget(printButton);
    buttons->addWidget(cancelButton);
    layout->addLayout(buttons);

    // Has to stay after the creation of all controls with on_ handlers, since only existing
    // children are connected. Being last also means that the items added above do not reach the
    // handlers while the form is half built.
    QMetaObject::connectSlotsByName(this);
}

// Creates the preview column and stores its controls in members. The group box is returned without
// being placed, so the caller has to add it to a layout.
QWidget *VyPDFPrintSettingsWidget::buildPreviewGroup()
{
    auto *previewGroupBox = named(new QGroupBox(tr("Preview"), this), "previewGroupBox");
    auto *layout = new QVBoxLayout(previewGroupBox);
    auto *labels = new QGridLayout;
    const auto labelRow = [previewGroupBox, labels](int p_row, const QString &p_headline, const char *p_headlineName,
                                                    const char *p_valueName) {
        labels->addWidget(named(new QLabel(p_headline, previewGroupBox), p_headlineName), p_row, 0);
        auto *value = named(new QLabel(previewGroupBox), p_valueName);
        labels->addWidget(value, p_row, 1);
        return value;
    };
    m_zoomLabel = labelRow(0, tr("Zoom:"), "zoomHeadlineLabel", "zoomLabel");
    m_paperSizeLabel = labelRow(1, tr("Paper size:"), "paperSizeHeadlineLabel", "paperSizeLabel");
    m_docSizeLabel = labelRow(2, tr("Document size:"), "docSizeHeadlineLabel", "docSizeLabel");
    layout->addLayout(labels);

    m_previewWidget = named(new QWidget(previewGroupBox), "previewWidget");
    m_previewWidget->setFixedSize(263, 310);
    m_previewWidget->setStyleSheet(QStringLiteral("background-color: rgb(207, 207, 207);\nborder: 1px solid gray;"));
    // This label is a child of a widget without a layout, so nothing sizes or positions it
    // automatically; its geometry has to be set explicitly inside the fixed 263 x 310 area.
    m_previewContainerLabel = named(new QLabel(m_previewWidget), "previewContainerLabel");
    layout->addWidget(m_previewWidget, 0, Qt::AlignHCenter);

    auto *navigation = new QHBoxLayout;
    const auto navButton = [previewGroupBox, navigation](const char *p_name, const char *p_icon) {
        auto *button = named(new QPushButton(previewGroupBox), p_name);
        button->setIcon(QIcon(QLatin1String(p_icon)));
        button->setIconSize(QSize(24, 24));
        navigation->addWidget(button);
        return button;
    };
    m_previewFirstPageButton = navButton("previewFirstPageButton", ":/img/menu/page_first_24x24.png");
    m_previewPrevPageButton = navButton("previewPrevPageButton", ":/img/menu/page_prev_24x24.png");
    m_previewPageSlider = named(new VySlider(Qt::Horizontal, previewGroupBox), "previewPageSlider");
    navigation->addWidget(m_previewPageSlider, 1);
    m_previewNextPageButton = navButton("previewNextPageButton", ":/img/menu/page_next_24x24.png");
    m_previewLastPageButton = navButton("previewLastPageButton", ":/img/menu/page_last_24x24.png");
    layout->addLayout(navigation);
    m_previewPageNrLabel = named(new QLabel(tr("Page"), previewGroupBox), "previewPageNrLabel");
    m_previewPageNrLabel->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_previewPageNrLabel);
    layout->addStretch();
    return previewGroupBox;
}

// ---------------------------------------------------------------- printers

void VyPDFPrintSettingsWidget::setCurrentPrinter(const QPrinterInfo &p_info)
{
    // Replaces the printer information, the printer and the PDF flag together, because the
    // supported sizes, resolutions and colour modes are taken from the information or the flag and
    // applied to the printer. A null information leaves no printer. The controls are not refreshed
    // here; updateFromPrinter() has to follow.
    m_printerInfo = p_info;
    m_printer = p_info.isNull() ? QSharedPointer<QPrinter>() : newPrinter(p_info);
    m_pdfFilePrinter = false;
}

// Finds the PDF file entry by its own item role, since that entry carries no printer name to
// search for. Gives -1 when real printers are listed, because fillPrinterList() adds the entry
// only to an otherwise empty list.
int VyPDFPrintSettingsWidget::pdfFileEntry() const
{
    for (int i = 0; i < m_printerComboBox->count(); ++i)
        if (m_printerComboBox->itemData(i, PdfFileRole).toBool())
            return i;
    return -1;
}

// Sets up a printer that writes PDF and has no system printer behind it, hence the null
// information. The output file name is still missing at this point; the print button asks for it.
void VyPDFPrintSettingsWidget::setPdfFilePrinter()
{
    m_printerInfo = QPrinterInfo();
    m_printer = QSharedPointer<QPrinter>(new QPrinter(QPrinter::HighResolution));
    m_printer->setOutputFormat(QPrinter::PdfFormat);
    m_printer->setResolution(FilePrinterResolution);
    // The flag must be set before defaultPageSize() is called. Otherwise that method would ask the
    // null printer information instead of choosing Letter or A4.
    m_pdfFilePrinter = true;
    m_printer->setPageSize(defaultPageSize());
}

// The PDF printer has no driver to ask, so it offers a fixed choice. Without a printer the list is
// empty, which makes fillPaperSizeList() disable its combo box and return before it touches the
// printer.
QList<QPageSize> VyPDFPrintSettingsWidget::supportedPageSizes() const
{
    if (m_pdfFilePrinter) {
        QList<QPageSize> sizes;
        for (QPageSize::PageSizeId id : {QPageSize::A3, QPageSize::A4, QPageSize::A5, QPageSize::B4, QPageSize::B5,
                                         QPageSize::Letter, QPageSize::Legal, QPageSize::Executive, QPageSize::Tabloid})
            sizes.append(QPageSize(id));
        return sizes;
    }
    return m_printer && !m_printerInfo.isNull() ? m_printerInfo.supportedPageSizes() : QList<QPageSize>();
}

// For the PDF printer the system's measurement system decides: Letter with US units, A4 with
// others, British imperial units included.
QPageSize VyPDFPrintSettingsWidget::defaultPageSize() const
{
    if (m_pdfFilePrinter)
        return QPageSize(QLocale::system().measurementSystem() == QLocale::ImperialUSSystem ? QPageSize::Letter
                                                                                            : QPageSize::A4);
    return m_printerInfo.defaultPageSize();
}

// The fixed list for PDF files has to contain FilePrinterResolution: fillResolutionList() selects
// the printer's current resolution by value and would show no selection if it were missing.
QList<int> VyPDFPrintSettingsWidget::supportedResolutions() const
{
    if (m_pdfFilePrinter)
        return {72, 150, FilePrinterResolution, 600, 1200};
    return m_printer && !m_printerInfo.isNull() ? m_printerInfo.supportedResolutions() : QList<int>();
}

// Decides which of the two colour buttons updateFromPrinter() enables. PDF files can be written in
// either mode.
QList<QPrinter::ColorMode> VyPDFPrintSettingsWidget::supportedColorModes() const
{
    if (m_pdfFilePrinter)
        return {QPrinter::GrayScale, QPrinter::Color};
    return m_printerInfo.supportedColorModes();
}

// Rebuilds the printer list and selects the entry of the current printer, or the first entry if it
// is not listed. Signals are blocked because clearing and refilling change the index, and the
// handler would answer by replacing the printer in use.
void VyPDFPrintSettingsWidget::fillPrinterList()
{
    const QSignalBlocker blocker(m_printerComboBox);
    m_printerComboBox->clear();
    const QList<QPrinterInfo> printers = QPrinterInfo::availablePrinters();
    int selected = -1;
    // Runs backwards, so the printer the system reports last becomes entry 0. That entry is also
    // the one choosePrinter() falls back to when there is no default printer.
    for (auto it = printers.crbegin(); it != printers.crend(); ++it) {
        if (it->isNull())
            continue;
        m_printerComboBox->addItem(it->description(), it->printerName());
        if (it->printerName() == m_printerInfo.printerName())
            selected = m_printerComboBox->count() - 1;
    }
    // Without any printer what still works is printing into a PDF file.
    const bool none = m_printerComboBox->count() == 0;
    // The entry gets no printer name as data, only the PdfFileRole mark. Code that looks for a
    // printer by name therefore does not find it and has to test the role first.
    if (none) {
        m_printerComboBox->addItem(tr("PDF file"));
        m_printerComboBox->setItemData(0, true, PdfFileRole);
        if (m_pdfFilePrinter)
            selected = 0;
    }
    m_noPrinterLabel->setVisible(none);
    m_printerComboBox->setCurrentIndex(selected >= 0 ? selected : (m_printerComboBox->count() > 0 ? 0 : -1));
}

// Tries the sources in order: the printer the application holds, then the saved printer name, then
// the default printer set by the constructor, and at last an entry of the list. The list must be
// filled before the call.
void VyPDFPrintSettingsWidget::choosePrinter()
{
    VyApplication *application = VyApplication::instance();
    // This is the same printer object, not a copy, so paper, resolution and colour chosen in the
    // form act directly on the printer the application holds.
    if (application && application->printer()) {
        m_printer = application->printer();
        m_printerInfo = QPrinterInfo(*m_printer);
        return;
    }
    VySettings *settings = printSettingsStore();
    const QString savedName = settings ? settings->value(s_keyPrinterName).toString() : QString();
    // A saved printer may have been removed since. In that case its saved paper size and
    // resolution are skipped as well, as they were chosen for that printer.
    if (!savedName.isEmpty() && QPrinterInfo::availablePrinterNames().contains(savedName)) {
        setCurrentPrinter(QPrinterInfo::printerInfo(savedName));
        const QString paperSize = settings->value(s_keyPaperSize).toString();
        if (!paperSize.isEmpty()) {
            // The paper is stored by name and searched among the sizes the printer supports now.
            // If the name is no longer found, the size of the new printer object stays. Custom
            // sizes are left out here, and the print button stores an empty name for them.
            for (const QPageSize &size : m_printerInfo.supportedPageSizes()) {
                if (size.name() == paperSize && size.id() != QPageSize::Custom) {
                    m_printer->setPageSize(size);
                    break;
                }
            }
        }
        const int resolution = settings->value(s_keyResolution).toInt();
        if (resolution != -1 && m_printerInfo.supportedResolutions().contains(resolution))
            m_printer->setResolution(resolution);
        const int colorMode = settings->value(s_keyColorMode).toInt();
        if (colorMode != -1 && m_printerInfo.supportedColorModes().contains(QPrinter::ColorMode(colorMode)))
            m_printer->setColorMode(QPrinter::ColorMode(colorMode));
        return;
    }
    // Reached with no printer only if the system has no default one. The PDF entry exists just
    // when no real printer is listed, so the two branches do not compete.
    if (!m_printer && pdfFileEntry() >= 0)
        setPdfFilePrinter();
    else if (!m_printer && m_printerComboBox->count() > 0)
        setCurrentPrinter(QPrinterInfo::printerInfo(m_printerComboBox->itemData(0).toString()));
}

// Brings the whole form in line with the record and the printer, and has to be called after either
// is replaced. Setting a combo box index or the copy count can run its handler, which writes the
// value just read back into the record. Handlers for the clicked signal do not run here, because
// setChecked() does not send it.
void VyPDFPrintSettingsWidget::updateFromPrinter()
{
    // The PDF printer is found by its role and a real printer by its name. A result of -1 shows no
    // selection. The index is set with signals blocked, as the handler would create a new printer
    // and call this method again.
    const int entry = m_pdfFilePrinter ? pdfFileEntry()
                                       : (m_printer ? m_printerComboBox->findData(m_printer->printerName()) : -1);
    if (entry != m_printerComboBox->currentIndex()) {
        const QSignalBlocker blocker(m_printerComboBox);
        m_printerComboBox->setCurrentIndex(entry);
    }

    QWidget *const recordControls[] = {
            m_pageRangeAllRadioButton, m_pageRangeActualRadioButton, m_pageRangePagesRadioButton,
            m_pageSubsetComboBox,      m_pageOrderReversedCheckBox,  m_areaComboBox,
            m_scaleRadioButtons[0],    m_scaleRadioButtons[1],       m_scaleRadioButtons[2],
            m_scaleRadioButtons[3],    m_autoPosCenteredCheckBox,    m_pageOrientationComboBox,
            m_contentAnnotsCheckBox,   m_copiesCountSpinBox,         m_copiesInterleavedCheckBox};
    if (m_printer) {
        preparePrinterForPlacement(m_printer.data());
        m_printerNameLabel->setText(m_printer->printerName());
        for (QWidget *control : recordControls)
            control->setEnabled(true);
        const int rangeType = m_settingsRecord.pageRangeType();
        setRadioChecked(m_pageRangeAllRadioButton, rangeType == 0);
        setRadioChecked(m_pageRangeActualRadioButton, rangeType == 1);
        setRadioChecked(m_pageRangePagesRadioButton, rangeType == 2);
        // The range text is shown for each range type but can be edited only for type 2, so a
        // range typed earlier stays visible and is kept for later.
        m_pageRangePagesLineEdit->setEnabled(rangeType == 2);
        m_pageRangePagesLineEdit->setText(m_settingsRecord.customPageRangesText());
        m_pageSubsetComboBox->setCurrentIndex(m_settingsRecord.pageRangeSubset());
        m_pageOrderReversedCheckBox->setChecked(m_settingsRecord.pageOrderReversed());
        m_areaComboBox->setCurrentIndex(m_settingsRecord.area());
        for (int mode = 0; mode < 4; ++mode)
            setRadioChecked(m_scaleRadioButtons[mode], m_settingsRecord.scaleMode() == mode);
        m_autoPosCenteredCheckBox->setChecked(m_settingsRecord.autoCenter());
        m_pageOrientationComboBox->setCurrentIndex(m_settingsRecord.pageOrientationMode());
        const QList<QPrinter::ColorMode> colorModes = supportedColorModes();
        m_colorModeColorRadioButton->setEnabled(colorModes.contains(QPrinter::Color));
        m_colorModeGrayScaleRadioButton->setEnabled(colorModes.contains(QPrinter::GrayScale));
        const bool color = m_printer->colorMode() == QPrinter::Color;
        setRadioChecked(m_colorModeColorRadioButton, color);
        setRadioChecked(m_colorModeGrayScaleRadioButton, !color);
        m_contentPageCheckBox->setChecked(m_settingsRecord.contents() & VyPDFPrintSettings::PageContent);
        m_contentAnnotsCheckBox->setChecked(m_settingsRecord.printsAnnotations());
        m_copiesCountSpinBox->setValue(m_settingsRecord.copyCount());
        m_copiesInterleavedCheckBox->setChecked(m_settingsRecord.copiesInterleaved());
    } else {
        // Clearing the controls does not touch the record: the handlers that react to these
        // changes return at once when m_printer is null. A record with 5 copies shows 1 here and
        // shows 5 again as soon as a printer is chosen.
        m_printerNameLabel->clear();
        for (QWidget *control : recordControls)
            control->setEnabled(false);
        for (QRadioButton *radio :
             {m_pageRangeAllRadioButton, m_pageRangeActualRadioButton, m_pageRangePagesRadioButton,
              m_scaleRadioButtons[0], m_scaleRadioButtons[1], m_scaleRadioButtons[2], m_scaleRadioButtons[3],
              m_colorModeColorRadioButton, m_colorModeGrayScaleRadioButton})
            setRadioChecked(radio, false);
        m_colorModeColorRadioButton->setEnabled(false);
        m_colorModeGrayScaleRadioButton->setEnabled(false);
        for (QCheckBox *box : {m_pageOrderReversedCheckBox, m_autoPosCenteredCheckBox, m_contentPageCheckBox,
                               m_contentAnnotsCheckBox, m_copiesInterleavedCheckBox})
            box->setChecked(false);
        for (QComboBox *combo : {m_pageSubsetComboBox, m_areaComboBox, m_pageOrientationComboBox})
            combo->setCurrentIndex(-1);
        m_pageRangePagesLineEdit->setEnabled(false);
        m_pageRangePagesLineEdit->clear();
        m_copiesCountSpinBox->setValue(1);
    }
    // The lists come after the printer is settled, and filling the paper list may itself change
    // the printer's page size. The page list comes last because it ends with a preview update,
    // which should see the final state.
    fillPaperSizeList();
    fillResolutionList();
    m_configPageMarginsHyperlinkLabel->setEnabled(m_printer);
    m_configPageMarginsHyperlinkLabel->setVisible(m_printer);
    m_configPageMarginsDisabledHyperlinkLabel->setVisible(!m_printer);
    updateScaleEntry();
    m_autoRotateCheckBox->setEnabled(m_printer);
    m_autoRotateCheckBox->setChecked(m_printer && m_settingsRecord.autoRotate());
    updatePageList();
}

// Lists the usable paper sizes and selects the printer's current one, else an equivalent of the
// default, else nothing. Signals are blocked, as filling would otherwise set the first listed size
// on the printer.
void VyPDFPrintSettingsWidget::fillPaperSizeList()
{
    const QSignalBlocker blocker(m_paperSizeComboBox);
    m_paperSizeComboBox->clear();
    const QList<QPageSize> sizes = supportedPageSizes();
    // Past this check m_printer is not null, because supportedPageSizes() gives an empty list
    // without a printer.
    if (sizes.isEmpty()) {
        m_paperSizeComboBox->setEnabled(false);
        return;
    }
    m_paperSizeComboBox->setEnabled(true);
    const int unit = printLengthUnit();
    const QPageSize defaultSize = defaultPageSize();
    const QPageSize currentSize = m_printer->pageLayout().pageSize();
    const bool defaultValid = isUsableSize(defaultSize);
    const bool currentValid = isUsableSize(currentSize);
    // Holds just the sizes that were added to the combo box, in the same order, so that an index
    // into it is also the combo box row. The supported sizes cannot serve for that, since unusable
    // ones are skipped.
    QList<QPageSize> listed;
    for (const QPageSize &size : sizes) {
        if (!isUsableSize(size))
            continue;
        const QSize points = size.sizePoints();
        const bool isDefault = defaultValid && size.id() == defaultSize.id() && size.isEquivalentTo(defaultSize);
        // All five texts go into a single arg() call, so a percent sign in a size name is not
        // taken for a placeholder. The unit name %4 appears twice: A4 measures 595 x 842 points,
        // and each converted number is followed by the unit.
        m_paperSizeComboBox->addItem(
                QStringLiteral("%1 (%2 %4 x %3 %4)%5")
                        .arg(size.name(), formatNumber(convertLength(points.width(), VyLengthUnitPoint, unit), 'h', 2),
                             formatNumber(convertLength(points.height(), VyLengthUnitPoint, unit), 'h', 2),
                             lengthUnitName(unit),
                             isDefault ? QStringLiteral(" [") + tr("Default") + QLatin1Char(']') : QString()),
                int(size.id()));
        listed.append(size);
    }
    int selected = -1;
    for (int i = 0; i < listed.size() && selected < 0 && currentValid; ++i) {
        if (listed.at(i).id() == currentSize.id() && listed.at(i).isEquivalentTo(currentSize))
            selected = i;
    }
    // Remembered before the second loop can set the selection to the default size. Below it tells
    // whether the printer already has a listed size or must be moved to the default, so that the
    // selection and the printer agree.
    const bool currentMatched = selected >= 0;
    for (int i = 0; i < listed.size() && selected < 0 && defaultValid; ++i) {
        if (listed.at(i).isEquivalentTo(defaultSize))
            selected = i;
    }
    m_paperSizeComboBox->setCurrentIndex(selected);
    if (!currentMatched && defaultValid)
        m_printer->setPageSize(defaultSize);
}

// Lists the resolutions and selects the one the printer has. If that one is not listed, findData()
// gives -1 and nothing is selected; unlike the paper size, the printer's value is then left as it
// is.
void VyPDFPrintSettingsWidget::fillResolutionList()
{
    const QSignalBlocker blocker(m_resolutionComboBox);
    m_resolutionComboBox->clear();
    const QList<int> resolutions = supportedResolutions();
    if (resolutions.isEmpty()) {
        m_resolutionComboBox->setEnabled(false);
        return;
    }
    m_resolutionComboBox->setEnabled(true);
    for (int resolution : resolutions)
        m_resolutionComboBox->addItem(QStringLiteral("%1 DPI%2").arg(resolution).arg(QString()), resolution);
    m_resolutionComboBox->setCurrentIndex(m_resolutionComboBox->findData(m_printer->resolution()));
}

// ---------------------------------------------------------------- scale entry

void VyPDFPrintSettingsWidget::updateScaleEntry()
{
    // The stored user scale is shown in every mode, but can be edited only in mode 3. Setting the
    // text by code does not send editingFinished, so this can be called from the editing handler
    // without a loop.
    if (m_printer) {
        m_scaleUserDefinedComboBox->setEnabled(m_settingsRecord.scaleMode() == 3);
        m_scaleLineEdit->setText(scaleText(m_settingsRecord.userScale()));
    } else {
        m_scaleUserDefinedComboBox->setEnabled(false);
        m_scaleLineEdit->clear();
    }
}

// Reads the typed percentage into the record as a factor: "66,7 %" loses the sign and the blank,
// becomes "66.7" and is stored as 0.667. Text without a number, such as a lone "%", leaves the
// record as it was and puts the stored scale back into the field.
void VyPDFPrintSettingsWidget::onScaleUserDefinedLineEditEditingFinished()
{
    if (!m_printer)
        return;
    QString text = m_scaleLineEdit->text();
    text.remove(QLatin1Char('%'));
    text = text.trimmed().replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    // The C locale is used so that the result does not depend on the system's decimal sign; this
    // is why the comma was replaced by a point before.
    const double percent = QLocale::c().toDouble(text, &ok);
    // A scale of 0 would print nothing: refused like an unreadable text.
    if (ok && percent > 0.0)
        m_settingsRecord.setUserScale(percent / 100.0);
    else
        updateScaleEntry();
    updatePreview();
}

// The combo box has already put the chosen preset into the line edit when this signal arrives, so
// presets and typed values take the same path and the index is not needed.
void VyPDFPrintSettingsWidget::on_scaleUserDefinedComboBox_currentIndexChanged(int)
{
    onScaleUserDefinedLineEditEditingFinished();
}

// ---------------------------------------------------------------- page list and handlers

void VyPDFPrintSettingsWidget::updatePageList()
{
    // Works out the pages again and returns the preview to the first of them, or to -1 if there
    // are none. Handlers that change which pages are printed or their order call this; those that
    // change only the look call updatePreview(), so the user stays on the page being viewed.
    m_pageList = m_printer ? m_settingsRecord.pageList(m_view) : QList<int>();
    m_previewIndex = m_pageList.isEmpty() ? -1 : 0;
    updatePreview();
}

// Replaces the record as a whole and shows it, while the printer with its paper, resolution and
// colour stays.
void VyPDFPrintSettingsWidget::setPrintSettings(const VyPDFPrintSettings &p_settings)
{
    m_settingsRecord = p_settings;
    updateFromPrinter();
}

// The PDF entry is tested first because it has no printer name and would be dropped by the check
// below. An index of -1 also gives an empty name and is ignored. The chosen printer starts with
// its own defaults, as a new QPrinter is created for it.
void VyPDFPrintSettingsWidget::on_printerComboBox_currentIndexChanged(int p_index)
{
    if (p_index >= 0 && m_printerComboBox->itemData(p_index, PdfFileRole).toBool()) {
        setPdfFilePrinter();
        updateFromPrinter();
        return;
    }
    const QString name = m_printerComboBox->itemData(p_index).toString();
    if (name.isEmpty() || !QPrinterInfo::availablePrinterNames().contains(name))
        return;
    setCurrentPrinter(QPrinterInfo::printerInfo(name));
    updateFromPrinter();
}

void VyPDFPrintSettingsWidget::on_printerPropertiesButton_clicked()
{
    // Without a current printer the system dialog works on one of its own,
    // which is taken over when the user confirms a valid printer there.
    QSharedPointer<QPrinter> printer = m_printer ? m_printer : QSharedPointer<QPrinter>(new QPrinter());
    QPrintDialog dialog(printer.data(), this);
    // These parts of the system dialog are switched off because pages and the order of copies are
    // chosen in this form and kept in its record.
    for (QAbstractPrintDialog::PrintDialogOption option :
         {QAbstractPrintDialog::PrintCollateCopies, QAbstractPrintDialog::PrintCurrentPage,
          QAbstractPrintDialog::PrintPageRange, QAbstractPrintDialog::PrintSelection,
          QAbstractPrintDialog::PrintShowPageSize, QAbstractPrintDialog::PrintToFile})
        dialog.setOption(option, false);
    if (dialog.exec() != QDialog::Accepted || !printer->isValid())
        return;
    if (m_printer) {
        m_printerInfo = QPrinterInfo::printerInfo(printer->printerName());
    } else {
        setCurrentPrinter(QPrinterInfo::printerInfo(printer->printerName()));
    }
    // The list is filled first, because updateFromPrinter() looks up the printer's name among its
    // entries.
    fillPrinterList();
    updateFromPrinter();
}

// Colour is a property of the printer and not of the record, so it is set there and saved under
// its own key by the print button.
void VyPDFPrintSettingsWidget::on_colorModeColorRadioButton_clicked()
{
    if (!m_printer)
        return;
    m_printer->setColorMode(QPrinter::Color);
    updatePreview();
}

void VyPDFPrintSettingsWidget::on_colorModeGrayScaleRadioButton_clicked()
{
    if (!m_printer)
        return;
    m_printer->setColorMode(QPrinter::GrayScale);
    updatePreview();
}

// Only the type changes. The custom ranges stay in the record, so going back to the page field
// brings the earlier ranges into effect again.
void VyPDFPrintSettingsWidget::on_pageRangeAllRadioButton_clicked()
{
    if (!m_printer)
        return;
    m_settingsRecord.setPageRangeType(0);
    m_pageRangePagesLineEdit->setEnabled(false);
    updatePageList();
}

// The record stores only the type. The page itself is taken from the view each time the page list
// is worked out.
void VyPDFPrintSettingsWidget::on_pageRangeActualRadioButton_clicked()
{
    if (!m_printer)
        return;
    m_settingsRecord.setPageRangeType(1);
    m_pageRangePagesLineEdit->setEnabled(false);
    updatePageList();
}

void VyPDFPrintSettingsWidget::on_pageRangePagesRadioButton_clicked()
{
    if (!m_printer)
        return;
    m_settingsRecord.setPageRangeType(2);
    m_pageRangePagesLineEdit->setEnabled(true);
    updatePageList();
}

// The text is brought into its canonical form first, so that the field shows what the record
// stores. The text counts pages from 1 and the record from 0: "1,3-5" becomes the ranges 0 to 0
// and 2 to 4.
void VyPDFPrintSettingsWidget::on_pageRangePagesLineEdit_editingFinished()
{
    if (!m_printer)
        return;
    QString text = m_pageRangePagesLineEdit->text();
    if (const QValidator *validator = m_pageRangePagesLineEdit->validator())
        validator->fixup(text);
    m_pageRangePagesLineEdit->setText(text);
    m_settingsRecord.setCustomPageRangesFromText(text);
    updatePageList();
}

// An index of -1 means that the selection was cleared and is not a choice; the values 0 to 2 are
// exactly those the record knows.
void VyPDFPrintSettingsWidget::on_pageSubsetComboBox_currentIndexChanged(int p_index)
{
    if (!m_printer || p_index < 0 || p_index > 2)
        return;
    m_settingsRecord.setPageRangeSubset(p_index);
    updatePageList();
}

void VyPDFPrintSettingsWidget::on_pageOrderReversedCheckBox_clicked(bool p_checked)
{
    if (!m_printer)
        return;
    m_settingsRecord.setPageOrderReversed(p_checked);
    updatePageList();
}

// Changes how pages lie on the paper but not which are printed, so the preview stays on its page.
void VyPDFPrintSettingsWidget::on_pageOrientationComboBox_currentIndexChanged(int p_index)
{
    if (!m_printer || p_index < 0 || p_index > 2)
        return;
    m_settingsRecord.setPageOrientationMode(p_index);
    updatePreview();
}

// Changes only the annotation bit and keeps the others: with both bits set, 3 becomes 1 when
// unchecked, and 1 becomes 3 when checked.
void VyPDFPrintSettingsWidget::on_contentAnnotsCheckBox_clicked(bool p_checked)
{
    if (!m_printer)
        return;
    const int contents = m_settingsRecord.contents();
    m_settingsRecord.setContents(p_checked ? contents | VyPDFPrintSettings::Annotations
                                           : contents & ~VyPDFPrintSettings::Annotations);
    updatePreview();
}

// Finds the size by the id stored with the row, because rows do not line up with the supported
// sizes when unusable ones were left out. The printer is touched only if the id differs, which
// also saves a preview update.
void VyPDFPrintSettingsWidget::on_paperSizeComboBox_currentIndexChanged(int p_index)
{
    if (!m_printer || p_index < 0)
        return;
    const int id = m_paperSizeComboBox->itemData(p_index).toInt();
    for (const QPageSize &size : supportedPageSizes()) {
        if (size.id() != id)
            continue;
        if (m_printer->pageLayout().pageSize().id() != size.id()) {
            m_printer->setPageSize(size);
            updatePreview();
        }
        return;
    }
}

// The value is checked against the supported list again before it is set, and choosing the current
// resolution does nothing.
void VyPDFPrintSettingsWidget::on_resolutionComboBox_currentIndexChanged(int p_index)
{
    if (!m_printer || p_index < 0)
        return;
    const int resolution = m_resolutionComboBox->itemData(p_index).toInt();
    if (supportedResolutions().contains(resolution) && m_printer->resolution() != resolution) {
        m_printer->setResolution(resolution);
        updatePreview();
    }
}

// Index 2 takes the custom margins already in the record, so switching between the areas does not
// lose them.
void VyPDFPrintSettingsWidget::on_areaComboBox_currentIndexChanged(int p_index)
{
    if (!m_printer || p_index < 0 || p_index > 2)
        return;
    m_settingsRecord.setArea(p_index);
    updatePreview();
}

void VyPDFPrintSettingsWidget::on_configPageMarginsHyperlinkLabel_linkActivated(const QString &)
{
    if (!m_printer)
        return;
    // Both blockers stay in force until this method returns, and so for the whole time the modal
    // window is open.
    VyPDFRenderBlocker renderBlocker;
    VyPDFPlatformPumpBlocker pumpBlocker;
    // The editor gets the orientation of the page shown in the preview. With no page to show, only
    // the orientation mode counts: landscape for mode 2 and portrait otherwise.
    const bool landscape = previewIndexValid() ? m_settingsRecord.isLandscape(m_document, m_pageList.at(m_previewIndex))
                                               : m_settingsRecord.isLandscape(nullptr);
    VyCustomTitlebarWindow *window = newModalToolWindow(this, tr("Configure page margins"));
    auto *editor = new VyPDFPrintMarginsEditWidget(window, m_printer.data(), m_settingsRecord, landscape);
    // The editor is a child of the window and may be gone once that is closed. The guard then
    // becomes null and the margins stay unchanged.
    QPointer<VyPDFPrintMarginsEditWidget> guard(editor);
    execModalTitlebarWindow(window, editor);
    if (guard && !guard->wasCanceled()) {
        // Only the margins and the area are taken over from the editor's settings; the rest of the
        // record is left alone. The form is refreshed because the area may differ from what its
        // combo box shows.
        m_settingsRecord.setMargins(guard->printSettings().margins());
        m_settingsRecord.setArea(guard->printSettings().area());
        updateFromPrinter();
    }
    setCursor(Qt::ArrowCursor);
}

// Common path of the four scale buttons. The entry is refreshed before the preview, so it is
// editable for mode 3 only and shows the stored scale again.
void VyPDFPrintSettingsWidget::setScaleMode(int p_mode)
{
    if (!m_printer)
        return;
    m_settingsRecord.setScaleMode(p_mode);
    updateScaleEntry();
    updatePreview();
}

void VyPDFPrintSettingsWidget::on_scaleNoneRadioButton_clicked()
{
    setScaleMode(0);
}

void VyPDFPrintSettingsWidget::on_scaleToPrintAreaRadioButton_clicked()
{
    setScaleMode(1);
}

void VyPDFPrintSettingsWidget::on_scaleToPrintAreaOnlyScaleDownRadioButton_clicked()
{
    setScaleMode(2);
}

void VyPDFPrintSettingsWidget::on_scaleUserDefinedRadioButton_clicked()
{
    setScaleMode(3);
}

void VyPDFPrintSettingsWidget::on_autoPosCenteredCheckBox_clicked(bool p_checked)
{
    if (!m_printer)
        return;
    m_settingsRecord.setAutoCenter(p_checked);
    updatePreview();
}

void VyPDFPrintSettingsWidget::on_autoRotateCheckBox_clicked(bool p_checked)
{
    if (!m_printer)
        return;
    m_settingsRecord.setAutoRotate(p_checked);
    updatePreview();
}

// The number of copies does not alter the pages shown, so no preview update is needed. This also
// runs when the value is set by code; the check for a printer keeps the 1 shown in a cleared form
// out of the record.
void VyPDFPrintSettingsWidget::on_copiesCountSpinBox_valueChanged(int p_count)
{
    if (m_printer)
        m_settingsRecord.setCopyCount(p_count);
}

// Reacts to toggled and therefore also to changes made by code, so the check for a printer
// protects the stored choice while the form is being cleared.
void VyPDFPrintSettingsWidget::on_copiesInterleavedCheckBox_toggled(bool p_checked)
{
    if (m_printer)
        m_settingsRecord.setCopiesInterleaved(p_checked);
}

void VyPDFPrintSettingsWidget::showError(const QString &p_text)
{
    VyMessageBox::exec(this, tr("Error"), p_text, VyMessageBox::Ok, VyMessageBox::Error);
}

// Accepts the form in one of two ways: a PDF printer needs a target file, while a real printer is
// remembered for the next time. Each early return leaves the window open with the choices intact,
// so that the user can correct them.
void VyPDFPrintSettingsWidget::on_printButton_clicked()
{
    if (!m_printer) {
        showError(tr("Could not print. No printer selected."));
        return;
    }
    if (m_pageList.isEmpty()) {
        showError(tr("No pages to print selected. Verify the page range is set up correctly."));
        return;
    }
    if (m_pdfFilePrinter) {
        // The file is asked for at every print; the printer is not kept, so
        // that a later print does not overwrite it unasked.
        const QString source = m_document ? m_document->filePath() : QString();
        const QFileInfo info(source);
        // The proposal lies beside the document, and only the last suffix is dropped:
        // "report.v2.pdf" gives "report.v2 (printed).pdf". A document without a file path gets no
        // proposal.
        const QString proposed =
                source.isEmpty()
                        ? QString()
                        : info.absoluteDir().filePath(info.completeBaseName() + QStringLiteral(" (printed).pdf"));
        const QString target =
                VyUserPrompts::saveFileName(this, tr("Print into a PDF file"), proposed, tr("PDF files (*.pdf)"));
        if (target.isEmpty())
            return;
        // Writing into the file of the open document would destroy the source that is being
        // printed.
        if (!source.isEmpty() && QFileInfo(target).absoluteFilePath() == info.absoluteFilePath()) {
            showError(tr("The document cannot be printed into its own file. Choose another file."));
            return;
        }
        // Set only after the target has passed the checks, so a refused or canceled choice leaves
        // no file name in the printer.
        m_printer->setOutputFileName(target);
        m_settingsRecord.save();
        m_canceled = false;
        closeHostTitlebarWindow(this);
        return;
    }
    m_settingsRecord.save();
    // Keeps the printer object for the next form, where choosePrinter() prefers it to the saved
    // name. The values stored below serve when the application holds no printer.
    if (VyApplication *application = VyApplication::instance())
        application->setPrinter(m_printer);
    if (VySettings *settings = printSettingsStore()) {
        const QPageSize pageSize = m_printer->pageLayout().pageSize();
        settings->setValue(s_keyPrinterName, m_printer->printerName());
        // A custom size cannot be found again by its name, so an empty text is stored;
        // choosePrinter() then leaves the paper size of the printer alone.
        settings->setValue(s_keyPaperSize, pageSize.id() == QPageSize::Custom ? QString() : pageSize.name());
        settings->setValue(s_keyResolution, m_printer->resolution());
        settings->setValue(s_keyColorMode, int(m_printer->colorMode()));
    }
    // Set before the window closes, so that code waiting for the window finds the final answer.
    m_canceled = false;
    closeHostTitlebarWindow(this);
}

// Changes to the record are not saved, so the stored print settings remain those of the last
// accepted form.
void VyPDFPrintSettingsWidget::on_cancelButton_clicked()
{
    m_canceled = true;
    closeHostTitlebarWindow(this);
}

void VyPDFPrintSettingsWidget::showEvent(QShowEvent *p_event)
{
    QWidget::showEvent(p_event);
    // With m_printOnShow set, the form accepts itself as if Print had been clicked. The call waits
    // for the event loop, because it may close the window or open a message, which should not
    // happen inside the show event. If the printer or the pages are missing, the error appears and
    // the form stays open.
    if (m_printOnShow && m_firstShow)
        QTimer::singleShot(0, this, &VyPDFPrintSettingsWidget::on_printButton_clicked);
    // Cleared on each show, so hiding the form and showing it again does not accept it a second
    // time.
    m_firstShow = false;
}
