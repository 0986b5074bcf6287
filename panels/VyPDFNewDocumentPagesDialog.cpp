/*
 * Asks in a modal window for the size and number of empty pages, or for a PDF file and a choice of
 * its pages, and returns the answer by value. The constructor fills the form, the slots keep size,
 * unit, format and orientation consistent, and the create button checks the input before it closes
 * the window; the answer is read while the window closes. Width and height share one unit, m_unit,
 * and become points only on reading. Guard flags mark changes made by the code, so that the slots
 * don't take them for edits by the user.
 */
#include "VyPDFNewDocumentPagesDialog.h"

#include "VyCustomTitlebarWindow.h"
#include "VyHelpers.h"
#include "VyLengthUnits.h"
#include "VyMessageBox.h"
#include "VyPDFDocument.h"
#include "VyPDFDocumentFormField.h"
#include "VyPDFLibrary.h"
#include "VySettings.h"
#include "VyUserPrompts.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPageSize>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace {

// A4 in points.
constexpr double A4Width = 595.275590551181;
// 297 mm at 72 points per inch: 297 / 25.4 * 72. The digits matter, because the constructor
// compares with qFuzzyCompare, which would not accept a rounded 842.
constexpr double A4Height = 841.8897637795275;
// The highest QPageSize id that fillStandardFormats looks at, itself included.
constexpr int LastStandardPageSizeId = 117;

// The length unit of a standard size's definition units; -1 for units the
// dialog does not offer.
int lengthUnitOf(QPageSize::Unit p_unit)
{
    switch (p_unit) {
    case QPageSize::Millimeter:
        return VyLengthUnitMillimeter;
    case QPageSize::Point:
        return VyLengthUnitPoint;
    case QPageSize::Inch:
        return VyLengthUnitInch;
    case QPageSize::Pica:
        return VyLengthUnitPica;
    // Didot and Cicero end up here. Callers must test for -1 before they use the result as a unit.
    default:
        return -1;
    }
}

// Items are added in unit order from 0, so an item's index is the unit number itself. The unit
// slots and setUnit rely on that.
QComboBox *unitBox(const QString &p_name, QWidget *p_parent)
{
    auto *box = new QComboBox(p_parent);
    box->setObjectName(p_name);
    for (int unit = 0; unit < VyLengthUnitCount; ++unit)
        box->addItem(lengthUnitName(unit));
    return box;
}

// Values are rounded to four decimals: an A4 width of 595.275590551181 points is held, and later
// read back, as 595.2756.
QDoubleSpinBox *lengthBox(const QString &p_name, QWidget *p_parent)
{
    auto *box = new QDoubleSpinBox(p_parent);
    box->setObjectName(p_name);
    box->setAlignment(Qt::AlignRight);
    box->setDecimals(4);
    box->setRange(0, 10000000);
    return box;
}

} // namespace

// Shows the dialog and waits for the answer. The default Result is returned unless the dialog was
// confirmed, so callers have to look at its cancelled flag first.
VyPDFNewDocumentPagesDialog::Result VyPDFNewDocumentPagesDialog::exec(QWidget *p_parent, PageMode p_mode,
                                                                      const QSizeF &p_pageSize, int p_pageCount,
                                                                      const QString &p_title)
{
    // Both blockers are locals and last until exec returns, so they cover the whole modal run,
    // including the opening of a file chosen in it.
    VyPDFRenderBlocker renderBlocker;
    VyPDFPlatformPumpBlocker pumpBlocker;
    Result result;
    VyCustomTitlebarWindow *window =
            newModalToolWindow(p_parent, p_mode == InsertPages ? tr("Insert page(s)") : tr("Create new document"));
    auto *dialog = new VyPDFNewDocumentPagesDialog(window, p_mode, p_pageSize, p_pageCount, p_title);
    // The window deletes itself on closing: the answer is read as it closes.
    execModalTitlebarWindow(window, dialog, [dialog, &result]() {
        // Runs while the dialog still exists; after the window has closed, neither pointer may be
        // used. The answer goes into exec's local by reference.
        if (!dialog->isCancelled())
            result = dialog->result();
        return true;
    });
    return result;
}

// Fills the form in order of dependence: the unit has to be known before the sizes can be
// converted, and the sizes before the orientation can be derived.
VyPDFNewDocumentPagesDialog::VyPDFNewDocumentPagesDialog(QWidget *p_parent, PageMode p_mode, const QSizeF &p_pageSize,
                                                         int p_pageCount, const QString &p_title)
    : QWidget(p_parent), m_mode(p_mode)
{
    setUpForm();
    // Only upright A4 is recognised. A landscape page of 841.89 x 595.28 points starts as "User
    // defined", like any other size.
    const bool a4 = qFuzzyCompare(p_pageSize.width(), A4Width) && qFuzzyCompare(p_pageSize.height(), A4Height);
    fillStandardFormats(a4 ? QPageSize::A4 : -1);

    // The stored unit is forced into the list, since it is used as an index of both unit boxes: -3
    // becomes 0 and a value too large becomes the last unit.
    m_unit = qBound(0, vySettingInt(QStringLiteral("measure/unit")), VyLengthUnitCount - 1);
    m_unitGuard = true;
    m_widthUnitBox->setCurrentIndex(m_unit);
    m_heightUnitBox->setCurrentIndex(m_unit);
    m_unitGuard = false;

    m_valueGuard = true;
    m_widthBox->setValue(convertLength(p_pageSize.width(), VyLengthUnitPoint, m_unit));
    m_heightBox->setValue(convertLength(p_pageSize.height(), VyLengthUnitPoint, m_unit));
    m_valueGuard = false;
    updateOrientationButtons();

    // A count below 1 is raised to 1, and the box itself caps it at 9999.
    m_countBox->setValue(qMax(1, p_pageCount));
    // Limits typing to ASCII letters, digits, hyphen, underscore and space. A title of spaces
    // alone still passes, which is why the create button tests the trimmed text.
    m_titleEdit->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^[a-zA-Z0-9-_ ]+$")), m_titleEdit));
    m_titleEdit->setText(p_title.isEmpty() ? tr("Unnamed") : p_title);

    m_typeEmptyButton->setChecked(true);
    // setChecked does not emit clicked, so the slot that would switch the stack does not run, and
    // the page is set to match by hand.
    m_stack->setCurrentIndex(0);
    m_allPagesButton->setChecked(true);
    for (QWidget *w : {static_cast<QWidget *>(m_somePagesButton), static_cast<QWidget *>(m_selectionEdit),
                       static_cast<QWidget *>(m_selectionHelpButton)})
        w->setToolTip(VyPageRangeSelection::shortHelpText());
    m_selectionEdit->setEnabled(false);
    m_selectionEdit->setText(QStringLiteral("1"));
    // The chosen file lives in these properties of the line edit, whose text is for display only.
    // "valid" turns true once a file has passed checkPdfFile, and the create button refuses an
    // import before that.
    m_fileEdit->setProperty("file-path", QString());
    m_fileEdit->setProperty("password", QString());
    m_fileEdit->setProperty("count-pages", 0);
    m_fileEdit->setProperty("valid", false);
    // A new document has a title and no choice of type, so the import page can be reached only
    // when inserting.
    m_documentGroup->setVisible(m_mode != InsertPages);
    m_typeGroup->setVisible(m_mode == InsertPages);
    m_createButton->setText(m_mode == InsertPages ? tr("Insert") : tr("Create"));

    // Connected last, so none of the values set above runs a slot. The matching goes by object
    // name: renaming a widget in setUpForm or setUpImportPage silently cuts off its slot.
    QMetaObject::connectSlotsByName(this);
}

// Creates the widgets and their object names only; contents and start values come from the
// constructor.
void VyPDFNewDocumentPagesDialog::setUpForm()
{
    setObjectName(QStringLiteral("VyPDFNewDocumentPagesDialog"));
    resize(306, 420);
    auto *layout = new QVBoxLayout(this);

    auto *documentGroup = new QGroupBox(tr("Document"), this);
    documentGroup->setObjectName(QStringLiteral("documentGroupBox"));
    auto *documentLayout = new QHBoxLayout(documentGroup);
    documentLayout->addWidget(newFormLabel(tr("Title"), documentGroup));
    m_titleEdit = new QLineEdit(documentGroup);
    m_titleEdit->setObjectName(QStringLiteral("titleLineEdit"));
    m_titleEdit->setMaxLength(32);
    documentLayout->addWidget(m_titleEdit);
    layout->addWidget(documentGroup);
    m_documentGroup = documentGroup;

    auto *typeGroup = new QGroupBox(tr("Type"), this);
    typeGroup->setObjectName(QStringLiteral("typeGroupBox"));
    auto *typeLayout = new QVBoxLayout(typeGroup);
    typeLayout->setSpacing(2);
    // Keeps the style's left and right margins and replaces the top and bottom ones with 3.
    typeLayout->setContentsMargins(typeLayout->contentsMargins().left(), 3, typeLayout->contentsMargins().right(), 3);
    m_typeEmptyButton = new QRadioButton(tr("Empty pages"), typeGroup);
    m_typeEmptyButton->setObjectName(QStringLiteral("typeEmptyPagesRadioButton"));
    typeLayout->addWidget(m_typeEmptyButton);
    m_typeImportButton = new QRadioButton(tr("Import pages of PDF file"), typeGroup);
    m_typeImportButton->setObjectName(QStringLiteral("typeImportPDFRadioButton"));
    typeLayout->addWidget(m_typeImportButton);
    layout->addWidget(typeGroup);
    m_typeGroup = typeGroup;

    m_stack = new QStackedWidget(this);
    m_stack->setObjectName(QStringLiteral("typeStackedWidget"));
    auto *emptyPage = new QWidget(m_stack);
    auto *emptyLayout = new QVBoxLayout(emptyPage);
    emptyLayout->setContentsMargins(0, 0, 0, 0);
    auto *pageGroup = new QGroupBox(tr("Page"), emptyPage);
    pageGroup->setObjectName(QStringLiteral("pageGroupBox"));
    auto *grid = new QGridLayout(pageGroup);
    grid->addWidget(newFormLabel(tr("Standard:"), pageGroup), 0, 0);
    m_formatBox = new QComboBox(pageGroup);
    m_formatBox->setObjectName(QStringLiteral("stdDINFormatsComboBox"));
    grid->addWidget(m_formatBox, 0, 1, 1, 2);
    m_portraitButton = new QRadioButton(tr("Portrait"), pageGroup);
    m_portraitButton->setObjectName(QStringLiteral("portraitRadioButton"));
    grid->addWidget(m_portraitButton, 1, 1, 1, 2);
    m_landscapeButton = new QRadioButton(tr("Landscape"), pageGroup);
    m_landscapeButton->setObjectName(QStringLiteral("landscapeRadioButton"));
    grid->addWidget(m_landscapeButton, 2, 1, 1, 2);
    grid->addWidget(newFormLabel(tr("Width:"), pageGroup), 3, 0);
    m_widthBox = lengthBox(QStringLiteral("widthDoubleSpinBox"), pageGroup);
    grid->addWidget(m_widthBox, 3, 1);
    m_widthUnitBox = unitBox(QStringLiteral("widthUnitComboBox"), pageGroup);
    grid->addWidget(m_widthUnitBox, 3, 2);
    grid->addWidget(newFormLabel(tr("Height:"), pageGroup), 4, 0);
    m_heightBox = lengthBox(QStringLiteral("heightDoubleSpinBox"), pageGroup);
    grid->addWidget(m_heightBox, 4, 1);
    m_heightUnitBox = unitBox(QStringLiteral("heightUnitComboBox"), pageGroup);
    grid->addWidget(m_heightUnitBox, 4, 2);
    auto *line = new QFrame(pageGroup);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    grid->addWidget(line, 5, 0, 1, 3);
    grid->addWidget(newFormLabel(tr("Count:"), pageGroup), 6, 0);
    m_countBox = new QSpinBox(pageGroup);
    m_countBox->setObjectName(QStringLiteral("countSpinBox"));
    m_countBox->setRange(1, 9999);
    m_countBox->setMinimumWidth(50);
    grid->addWidget(m_countBox, 6, 1);
    emptyLayout->addWidget(pageGroup);
    // The order of the two pages is fixed: the type slots switch to index 0 for empty pages and 1
    // for the import.
    m_stack->addWidget(emptyPage);
    m_stack->addWidget(setUpImportPage());
    layout->addWidget(m_stack);

    layout->addStretch();
    auto *buttons = new QHBoxLayout();
    buttons->addStretch();
    m_createButton = new QPushButton(QIcon(QStringLiteral(":/img/misc/checkbox_tick_24x24.png")), tr("Create"), this);
    m_createButton->setObjectName(QStringLiteral("createButton"));
    m_createButton->setIconSize(QSize(24, 24));
    // The key name itself goes through tr(), so a translation has to be a name that QKeySequence
    // can parse.
    m_createButton->setShortcut(QKeySequence(tr("Return")));
    m_createButton->setDefault(true);
    buttons->addWidget(m_createButton);
    m_cancelButton = new QPushButton(QIcon(QStringLiteral(":/img/misc/close_24x24.png")), tr("Cancel"), this);
    m_cancelButton->setObjectName(QStringLiteral("cancelButton"));
    m_cancelButton->setIconSize(QSize(24, 24));
    m_cancelButton->setShortcut(QKeySequence(tr("Esc")));
    buttons->addWidget(m_cancelButton);
    layout->addLayout(buttons);
}

// Needs m_stack as parent, so it runs after the stack has been created; the caller adds the
// returned page to it.
QWidget *VyPDFNewDocumentPagesDialog::setUpImportPage()
{
    auto *page = new QWidget(m_stack);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *fileGroup = new QGroupBox(tr("PDF file"), page);
    auto *fileLayout = new QHBoxLayout(fileGroup);
    m_fileEdit = new QLineEdit(fileGroup);
    m_fileEdit->setObjectName(QStringLiteral("pdfFileLineEdit"));
    m_fileEdit->setReadOnly(true);
    fileLayout->addWidget(m_fileEdit);
    m_fileButton = new QToolButton(fileGroup);
    m_fileButton->setObjectName(QStringLiteral("pdfFileButton"));
    m_fileButton->setIcon(QIcon(QStringLiteral(":/img/misc/browse_16x16.png")));
    fileLayout->addWidget(m_fileButton);
    layout->addWidget(fileGroup);

    auto *selectionGroup = new QGroupBox(tr("Page selection"), page);
    auto *grid = new QGridLayout(selectionGroup);
    m_allPagesButton = new QRadioButton(tr("All pages"), selectionGroup);
    m_allPagesButton->setObjectName(QStringLiteral("selectAllPagesRadioButton"));
    grid->addWidget(m_allPagesButton, 0, 0, 1, 2);
    // Shares its parent with the "All pages" button, which is what makes Qt treat the two as
    // exclusive. The portrait and landscape buttons and the two type buttons work the same way.
    m_somePagesButton = new QRadioButton(tr("Selection:"), selectionGroup);
    m_somePagesButton->setObjectName(QStringLiteral("selectSomePagesRadioButton"));
    grid->addWidget(m_somePagesButton, 1, 0);
    m_selectionEdit = new QLineEdit(selectionGroup);
    m_selectionEdit->setObjectName(QStringLiteral("pageSelectionLineEdit"));
    grid->addWidget(m_selectionEdit, 1, 1);
    m_selectionHelpButton = new QToolButton(selectionGroup);
    m_selectionHelpButton->setObjectName(QStringLiteral("pageSelectionHelpButton"));
    m_selectionHelpButton->setAutoRaise(true);
    m_selectionHelpButton->setIcon(QIcon(QStringLiteral(":/img/misc/question_mark_16x16.png")));
    grid->addWidget(m_selectionHelpButton, 1, 2);
    layout->addWidget(selectionGroup);
    layout->addStretch();
    return page;
}

// The mode is tested too, because the type buttons exist, though hidden, for a new document as
// well.
bool VyPDFNewDocumentPagesDialog::isImport() const
{
    return m_mode == InsertPages && m_typeImportButton->isChecked();
}

void VyPDFNewDocumentPagesDialog::on_typeEmptyPagesRadioButton_clicked(bool p_checked)
{
    if (m_mode == InsertPages && p_checked)
        m_stack->setCurrentIndex(0);
}

void VyPDFNewDocumentPagesDialog::on_typeImportPDFRadioButton_clicked(bool p_checked)
{
    if (m_mode == InsertPages && p_checked)
        m_stack->setCurrentIndex(1);
}

// Both selection slots take the state from the "Selection:" button, so the edit field is right
// whichever of the two was clicked.
void VyPDFNewDocumentPagesDialog::on_selectAllPagesRadioButton_clicked(bool)
{
    if (m_mode == InsertPages)
        m_selectionEdit->setEnabled(m_somePagesButton->isChecked());
}

void VyPDFNewDocumentPagesDialog::on_selectSomePagesRadioButton_clicked(bool)
{
    if (m_mode == InsertPages)
        m_selectionEdit->setEnabled(m_somePagesButton->isChecked());
}

void VyPDFNewDocumentPagesDialog::on_pageSelectionHelpButton_clicked()
{
    if (m_mode == InsertPages)
        VyUserPrompts::message(window(), tr("Help on page range selection"), VyPageRangeSelection::helpText(),
                               VyMessageBox::Ok, VyMessageBox::None, QSize(0, 0), false, Qt::AutoText);
}

void VyPDFNewDocumentPagesDialog::on_pdfFileButton_clicked()
{
    if (m_mode != InsertPages)
        return;
    // Spelled exactly like the second entry of the filter list below, so that it names that entry.
    QString filter = QStringLiteral("%1 (%2)").arg(tr("PDF Files"), QStringLiteral("*.pdf"));
    const QString path = VyUserPrompts::openFileName(
            window(), tr("Choose PDF file"), QString(),
            QStringLiteral("%1 (%2);;%3 (%4)")
                    .arg(tr("All Files"), QStringLiteral("*.*"), tr("PDF Files"), QStringLiteral("*.pdf")),
            &filter);
    // A null path ends quietly, while an empty one that is not null is reported. The order
    // matters, since isEmpty() is true for null strings too.
    if (path.isNull())
        return;
    if (path.isEmpty()) {
        showError(tr("Invalid PDF file path."));
        return;
    }
    int count = 0;
    QString password;
    // checkPdfFile has already told the user what is wrong. A file chosen earlier stays in place,
    // because the properties are written only after the check.
    if (!checkPdfFile(window(), path, count, password))
        return;
    QString folder, base, suffix;
    splitPath(path, &folder, &base, &suffix);
    // Shows the file name with its page count, such as 12 page(s) in brackets; the full path goes
    // into the tool tip and the property that result() reads.
    m_fileEdit->setText(joinPath(QString(), base, suffix) + QStringLiteral("  [%1 %2]").arg(count).arg(tr("page(s)")));
    m_fileEdit->setToolTip(path);
    m_fileEdit->setProperty("file-path", path);
    m_fileEdit->setProperty("password", password);
    m_fileEdit->setProperty("count-pages", count);
    m_fileEdit->setProperty("valid", true);
}

// Opens the file for a test, asking for a password as often as needed, and accepts it when it
// loads, has pages and no XFA form. Failures are reported here, so callers just stop on false. The
// outputs are reset first and filled only on success, which leaves 0 and an empty password after a
// failure.
bool VyPDFNewDocumentPagesDialog::checkPdfFile(QWidget *p_parent, const QString &p_path, int &p_pageCount,
                                               QString &p_password)
{
    p_pageCount = 0;
    p_password.clear();
    // Each attempt loads the file into a new document; the password can't be handed to one that
    // has already failed.
    const auto open = [&p_path](const QString &p_tryPassword) {
        // The plain form environment: the file's scripts never run.
        return std::make_unique<VyPDFDocument>(p_path, p_tryPassword, new VyPDFDocumentFormField);
    };
    std::unique_ptr<VyPDFDocument> document = open(QString());
    // The prompt is shown as rich text, so the path is escaped: a name like a<b.pdf would
    // otherwise be read as markup.
    QString prompt = tr("The following PDF file is encrypted.") + QStringLiteral("<br/><br/>") + p_path.toHtmlEscaped()
                     + QStringLiteral("<br/><br/>") + tr("You must enter a password in order to open it.")
                     + QStringLiteral("<br/><br/>");
    bool retried = false;
    QString password;
    // Begins with an attempt without a password, so a file that needs none never prompts. The loop
    // ends when the user cancels or the state is something other than a wrong password, which may
    // still be another error.
    while (document->loadState() == VyPDFLoadStateWrongPassword) {
        const QString text = retried ? prompt
                                               + QStringLiteral("<span style=\"color: red;\">%1</span>")
                                                         .arg(tr("The entered password was wrong."))
                                     : prompt;
        const VyMessageInputResult answer =
                VyUserPrompts::input(p_parent, tr("Enter password"), text, QString(), Qt::RichText, true);
        if (answer.cancelled)
            return false;
        password = answer.text;
        retried = true;
        document = open(password);
    }
    // Reached with a loaded document or with a failure that no password can cure.
    if (document->loadState() != VyPDFLoadStateLoaded) {
        VyUserPrompts::error(p_parent, tr("Failed to open PDF file.") + QStringLiteral("\n( ")
                                               + VyPDFDocument::loadStateText(document->loadState())
                                               + QStringLiteral(" )\n\n") + p_path);
        return false;
    }
    const int count = document->pageCount();
    if (count <= 0) {
        VyUserPrompts::error(p_parent,
                             tr("Failed to open PDF file.") + QStringLiteral("\n") + tr("Document has no pages."));
        return false;
    }
    // The form field object may be null, so it is tested before it is asked.
    if (document->documentFormField() && document->documentFormField()->isXFA()) {
        VyUserPrompts::error(p_parent, tr("PDF files with XFA form fields are not supported for insertion."));
        return false;
    }
    // The test document is destroyed on return. Only the count and the password that worked are
    // left, and the password is empty if none was needed.
    p_pageCount = count;
    p_password = password;
    return true;
}

// Fills the format list with "User defined" at index 0 and the standard sizes after it. Each item
// carries its QPageSize id as data, because skipped sizes make index and id differ.
void VyPDFNewDocumentPagesDialog::fillStandardFormats(int p_preselectedId)
{
    m_formatListGuard = true;
    m_formatBox->clear();
    m_formatBox->addItem(tr("User defined"), -1);
    for (int id = 0; id <= LastStandardPageSizeId; ++id) {
        const auto sizeId = static_cast<QPageSize::PageSizeId>(id);
        const int unit = lengthUnitOf(QPageSize::definitionUnits(sizeId));
        if (unit < 0)
            continue;
        const QSizeF size = QPageSize::definitionSize(sizeId);
        const QString unitName = lengthUnitName(unit);
        // The unit, %4, is used twice, once behind each number; A4 is listed with its defined size
        // of 210 x 297 mm.
        m_formatBox->addItem(QStringLiteral("%1  [ %2%4 x %3%4 ]")
                                     .arg(QPageSize::key(sizeId), formatNumber(size.width(), 'h', 6),
                                          formatNumber(size.height(), 'h', 6), unitName),
                             id);
    }
    // findData gives -1 when the size was skipped above, and the selection then falls back to
    // "User defined". The guard is still up here, so selecting an item does not write its size
    // into the form.
    const int preselected = p_preselectedId >= 0 ? m_formatBox->findData(p_preselectedId) : -1;
    m_formatBox->setCurrentIndex(preselected > 0 ? preselected : 0);
    m_formatListGuard = false;
}

// Index 0, "User defined", leaves the size alone. That lets the value slots select it after an
// edit without losing what was typed.
void VyPDFNewDocumentPagesDialog::on_stdDINFormatsComboBox_currentIndexChanged(int p_index)
{
    if (m_formatListGuard || p_index <= 0)
        return;
    const auto sizeId = static_cast<QPageSize::PageSizeId>(m_formatBox->itemData(p_index).toInt());
    const int unit = lengthUnitOf(QPageSize::definitionUnits(sizeId));
    if (unit < 0)
        return;
    // Has to come before the new size is written, since it converts the values now in the boxes.
    // With cm set, writing A4's 210 first would turn it into 2100 mm.
    setUnit(unit);
    const QSizeF size = QPageSize::definitionSize(sizeId);
    // Without the guard the value slots would put the format back to "User defined" at once.
    m_valueGuard = true;
    m_widthBox->setValue(size.width());
    m_heightBox->setValue(size.height());
    m_valueGuard = false;
    updateOrientationButtons();
}

// Changes the common unit of both lengths and keeps the physical size. An unchanged unit or one
// outside the list, such as the -1 of a cleared box, does nothing.
void VyPDFNewDocumentPagesDialog::setUnit(int p_unit)
{
    if (p_unit == m_unit || p_unit < 0 || p_unit >= VyLengthUnitCount)
        return;
    // m_unit still holds the old unit while the boxes are set. Unguarded, the slot of the second
    // unit box would come back here and convert the lengths again.
    m_unitGuard = true;
    m_valueGuard = true;
    // Each conversion is rounded to the box's four decimals: 210 mm becomes 8.2677 in, and
    // changing back gives 209.9996 mm.
    m_widthBox->setValue(convertLength(m_widthBox->value(), m_unit, p_unit));
    m_heightBox->setValue(convertLength(m_heightBox->value(), m_unit, p_unit));
    if (m_widthUnitBox->currentIndex() != p_unit)
        m_widthUnitBox->setCurrentIndex(p_unit);
    if (m_heightUnitBox->currentIndex() != p_unit)
        m_heightUnitBox->setCurrentIndex(p_unit);
    m_unit = p_unit;
    m_valueGuard = false;
    m_unitGuard = false;
}

void VyPDFNewDocumentPagesDialog::on_widthUnitComboBox_currentIndexChanged(int p_index)
{
    if (!m_unitGuard)
        setUnit(p_index);
}

void VyPDFNewDocumentPagesDialog::on_heightUnitComboBox_currentIndexChanged(int p_index)
{
    if (!m_unitGuard)
        setUnit(p_index);
}

// An edit by the user makes the size a custom one: the orientation follows the numbers and the
// format goes to "User defined".
void VyPDFNewDocumentPagesDialog::on_widthDoubleSpinBox_valueChanged(double)
{
    if (m_valueGuard)
        return;
    updateOrientationButtons();
    m_formatBox->setCurrentIndex(0);
}

void VyPDFNewDocumentPagesDialog::on_heightDoubleSpinBox_valueChanged(double)
{
    if (m_valueGuard)
        return;
    updateOrientationButtons();
    m_formatBox->setCurrentIndex(0);
}

void VyPDFNewDocumentPagesDialog::on_portraitRadioButton_clicked()
{
    if (!m_orientationGuard)
        applyOrientation();
}

void VyPDFNewDocumentPagesDialog::on_landscapeRadioButton_clicked()
{
    if (!m_orientationGuard)
        applyOrientation();
}

// Swaps width and height when they don't fit the chosen button: 210 x 297 becomes 297 x 210 for
// landscape. The guard keeps the selected format, so A4 stays A4 when turned.
void VyPDFNewDocumentPagesDialog::applyOrientation()
{
    const double width = m_widthBox->value();
    const double height = m_heightBox->value();
    if ((m_portraitButton->isChecked() && width <= height) || (m_landscapeButton->isChecked() && width > height))
        return;
    m_valueGuard = true;
    m_widthBox->setValue(height);
    m_heightBox->setValue(width);
    m_valueGuard = false;
}

// Derives the orientation from the numbers; a square page counts as portrait.
void VyPDFNewDocumentPagesDialog::updateOrientationButtons()
{
    m_orientationGuard = true;
    if (m_widthBox->value() > m_heightBox->value())
        m_landscapeButton->setChecked(true);
    else
        m_portraitButton->setChecked(true);
    m_orientationGuard = false;
}

// One unit serves for both lengths, which holds because setUnit always changes the two boxes
// together.
QSizeF VyPDFNewDocumentPagesDialog::pageSizePt() const
{
    return QSizeF(convertLength(m_widthBox->value(), m_unit, VyLengthUnitPoint),
                  convertLength(m_heightBox->value(), m_unit, VyLengthUnitPoint));
}

int VyPDFNewDocumentPagesDialog::emptyPageCount() const
{
    return m_countBox->value();
}

// Reads the answer from the form. Only the fields of the chosen kind are filled: file, password
// and selection for an import, otherwise page size and count, with a title for a new document.
VyPDFNewDocumentPagesDialog::Result VyPDFNewDocumentPagesDialog::result() const
{
    Result result;
    result.cancelled = m_cancelled;
    if (m_cancelled)
        return result;
    if (isImport()) {
        result.import = true;
        result.filePath = m_fileEdit->property("file-path").toString();
        result.password = m_fileEdit->property("password").toString();
        result.pageSelection = m_somePagesButton->isChecked();
        // Parses the text that the create button has already accepted; should it fail all the
        // same, no half-read terms are passed on.
        if (result.pageSelection && !VyPageRangeSelection::parse(m_selectionEdit->text(), result.pageSelectionTerms))
            result.pageSelectionTerms.clear();
        return result;
    }
    if (m_mode == NewDocument)
        result.title = m_titleEdit->text();
    result.pageSize = pageSizePt();
    result.pageCount = emptyPageCount();
    return result;
}

void VyPDFNewDocumentPagesDialog::showError(const QString &p_text)
{
    VyUserPrompts::error(window(), p_text);
}

// Checks the input that belongs to the mode and type. Any error is shown and leaves the dialog
// open with its contents.
void VyPDFNewDocumentPagesDialog::on_createButton_clicked()
{
    // Trimmed for this test only; result() returns the title as typed.
    if (m_mode == NewDocument && m_titleEdit->text().trimmed().isEmpty()) {
        showError(tr("Title can not be empty."));
        return;
    }
    if (isImport()) {
        // Used just to see whether the text can be parsed; result() parses it again for the
        // answer.
        VyPageRangeSelection terms;
        if (!m_fileEdit->property("valid").toBool())
            showError(tr("Select a valid PDF file first."));
        else if (m_somePagesButton->isChecked() && !VyPageRangeSelection::parse(m_selectionEdit->text(), terms))
            showError(tr("The specifed page selection is invalid."));
        else {
            m_cancelled = false;
            closeHostTitlebarWindow(this);
        }
        return;
    }
    const QSizeF size = pageSizePt();
    // Written as a negated comparison so that a value that is not a number is refused as well as
    // zero.
    if (!(size.width() > 0) || !(size.height() > 0)) {
        showError(tr("Page width and height must be greater zero."));
        return;
    }
    if (emptyPageCount() < 1) {
        showError(tr("Page count must have at least 1."));
        return;
    }
    // Must be cleared before closing, because the answer is read during the closing and dropped if
    // the flag is still set.
    m_cancelled = false;
    closeHostTitlebarWindow(this);
}

// Closes without touching m_cancelled, which the create button clears just before its own closing.
void VyPDFNewDocumentPagesDialog::on_cancelButton_clicked()
{
    closeHostTitlebarWindow(this);
}
