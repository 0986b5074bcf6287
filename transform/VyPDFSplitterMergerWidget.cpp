/*
 * Collects input PDFs on the left, groups them with page ranges under output files on the right,
 * and queues one qpdf task per output that passes the checks. The widget entries hold the working
 * state in item data roles, and linked entries carry copies of an input's values, not pointers to
 * it. The output tree is two levels deep: outputs on top, linked inputs below. User edits arrive
 * through itemChanged and are either committed to the roles or reverted, while m_suppressChanges
 * mutes that handler during changes made by code. A run locks the form, and a reset unlocks it.
 */
#include "VyPDFSplitterMergerWidget.h"

#include "VyCustomTitlebarWindow.h"
#include "VyHelpers.h"
#include "VyMessageBox.h"
#include "VyPageRangeSelection.h"
#include "VyQPDFInputProbe.h"
#include "VyQPDFInvocation.h"
#include "VyQPDFToolRun.h"
#include "VyQPDFToolStatusBar.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QSet>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Highest number freeOutputPath tries before it gives up. Counting starts at 0, which stands for
// the plain name without a number, so up to 1000000 candidates are tested.
constexpr int MaxNumberedName = 999999;
// Applied by setEditable while the form is unlocked. AnyKeyPressed lets typing start an edit
// directly. The triggers cover the whole tree; which cell really opens an editor is decided by
// OutputTreeWidgetSpecialEditDelegate.
constexpr QAbstractItemView::EditTriggers OutputEditTriggers =
        QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed
        | QAbstractItemView::AnyKeyPressed;

// QTreeWidgetItem::parent() is null for a top-level item, so the depth alone tells the two kinds
// of entry apart. This holds as long as the drag and drop flags keep the tree at two levels. A
// null item is neither kind, which lets callers pass one without a check of their own.
bool isOutputEntry(const QTreeWidgetItem *p_item)
{
    return p_item && !p_item->parent();
}

bool isLinkedEntry(const QTreeWidgetItem *p_item)
{
    return p_item && p_item->parent();
}

// Takes the path apart and joins base name and suffix again without a folder. The result is the
// text shown for an entry and stored in FileNameRole.
QString fileNameOf(const QString &p_path)
{
    QString baseName;
    QString suffix;
    VyQPDFToolSupport::splitPath(p_path, nullptr, &baseName, &suffix);
    return VyQPDFToolSupport::joinPath(QString(), baseName, suffix);
}

QString folderOf(const QString &p_path)
{
    QString folder;
    VyQPDFToolSupport::splitPath(p_path, &folder, nullptr, nullptr);
    return folder;
}

} // namespace

// Item flags apply to a whole row, and both kinds of entry carry ItemIsEditable, so the
// restriction to one column has to happen here. Outputs can be edited in column 0 (file name) and
// linked inputs in column 1 (page range). Returning nullptr means that no editor opens for the
// cell.
QWidget *OutputTreeWidgetSpecialEditDelegate::createEditor(QWidget *p_parent, const QStyleOptionViewItem &p_option,
                                                           const QModelIndex &p_index) const
{
    if (!p_index.isValid())
        return nullptr;
    const bool topLevel = !p_index.parent().isValid();
    if ((topLevel && p_index.column() == 0) || (!topLevel && p_index.column() == 1))
        return QStyledItemDelegate::createEditor(p_parent, p_option, p_index);
    return nullptr;
}

void VyPDFSplitterMergerWidget::openModal(QWidget *p_parent)
{
    // The callback passed below keeps this raw pointer and reads the run state through it, so the
    // tool must exist for as long as the window can call it.
    auto *tool = new VyPDFSplitterMergerWidget;
    // The window stays open while qpdf runs.
    execModalTitlebarWindow(newModalToolWindow(p_parent, tr("Split & Merge Tool"), true), tool,
                            [tool] { return tool->runState() != Processing; });
}

// The pencil icon is loaded once here and reused by onOutputTreeWidgetItemEntered, which runs each
// time the pointer enters another cell.
VyPDFSplitterMergerWidget::VyPDFSplitterMergerWidget(QWidget *p_parent)
    : VyQPDFFileToolWidget(tr("Split & Merge Tool"), tr("Start the sequencial processing of files."), p_parent),
      m_pencilIcon(loadIcon(QStringLiteral(":img/misc/edit.svg")))
{
    buildForm();
}

// Builds one button of the form. The text is set even for icon-only buttons, where it isn't drawn
// on the button but still goes to setHelp together with the longer explanation. The object name is
// taken as Latin-1, so p_name has to stay within that character set.
QToolButton *VyPDFSplitterMergerWidget::makeToolButton(QWidget *p_parent, const char *p_name, const QString &p_text,
                                                       const QString &p_icon, int p_iconSize, bool p_withText,
                                                       const QString &p_whatsThis)
{
    auto *button = new QToolButton(p_parent);
    button->setObjectName(QLatin1String(p_name));
    button->setText(p_text);
    button->setIcon(loadIcon(p_icon));
    button->setIconSize(QSize(p_iconSize, p_iconSize));
    button->setToolButtonStyle(p_withText ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonIconOnly);
    VyQPDFToolSupport::setHelp(button, p_text, p_whatsThis);
    return button;
}

// Creates the widgets first, then connects them, and calls updateButtonStates last. The slots use
// the member pointers without null checks, so each list and button they touch has to exist before
// its signals can arrive.
void VyPDFSplitterMergerWidget::buildForm()
{
    setMinimumSize(800, 600);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(5, 5, 5, 5);
    layout->setSpacing(0);

    auto *intro = new QLabel(
            tr("This tool is suitable for splitting and merging PDF files.\n\nTypical steps when working with this "
               "tool are:\n")
                    + tr("    1. Add one or more PDFs as input files to the left list (repository) by clicking "
                         "\"Add\" above the list.\n")
                    + tr("    2. Create one or more output files in the right list by clicking \"Add\" above.\n")
                    + tr("    3. Assign input files to output files by selecting corresponding and clicking on the "
                         "\"orange arrow\".\n")
                    + tr("    4. Limit the selection of pages of linked input files as required.\n")
                    + tr("    5. Use the \"Scissor\" button to split PDFs into individual or blocks of pages as "
                         "quickly as possible.\n")
                    + tr("    6. Start the sequencial processing of all output files by clicking on \"Process\".\n"),
            this);
    intro->setObjectName(QStringLiteral("introLabel"));
    QFont introFont = intro->font();
    introFont.setPointSize(9);
    intro->setFont(introFont);
    intro->setWordWrap(true);
    layout->addWidget(intro);

    auto *moreInformation = new QToolButton(this);
    moreInformation->setObjectName(QStringLiteral("moreInformationButton"));
    moreInformation->setText(tr("more information ..."));
    moreInformation->setIcon(loadIcon(QStringLiteral(":img/misc/question_mark.svg")));
    moreInformation->setIconSize(QSize(24, 24));
    moreInformation->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    moreInformation->setFixedHeight(24);
    moreInformation->setAutoRaise(true);
    moreInformation->setStyleSheet(QStringLiteral(".QToolButton {color: #c07035; }"));
    connect(moreInformation, &QToolButton::clicked, this, &VyPDFSplitterMergerWidget::showMoreInformation);
    layout->addWidget(moreInformation);
    layout->addSpacing(10);

    auto *lists = new QHBoxLayout;
    lists->setSpacing(5);
    layout->addLayout(lists, 1);

    // Input side.
    auto *inputSide = new QVBoxLayout;
    auto *inputHeader = new QHBoxLayout;
    inputHeader->addWidget(new QLabel(tr("Input PDF files") + QLatin1Char(':'), this));
    inputHeader->addStretch();
    // The buttons sit in a container widget of their own so that a run can disable the whole group
    // at once. Disabling a parent in Qt leaves the enabled flag of each child alone, so
    // updateButtonStates can keep managing the single buttons independently. The same applies to
    // m_middleButtons and m_outputButtons.
    m_inputButtons = new QWidget(this);
    m_inputButtons->setObjectName(QStringLiteral("inputButtons"));
    auto *inputButtonsLayout = new QHBoxLayout(m_inputButtons);
    inputButtonsLayout->setContentsMargins(0, 0, 0, 0);
    QToolButton *addInput =
            makeToolButton(m_inputButtons, "addInputButton", tr("Add"), QStringLiteral(":img/misc/plus.svg"), 24, true,
                           tr("Add one or multiple PDF files to the input list."));
    m_removeInputButton = makeToolButton(m_inputButtons, "removeInputButton", tr("Remove"),
                                         QStringLiteral(":img/misc/delete.svg"), 24, true,
                                         tr("Remove one or multiple selected PDF files from the input list. Note: "
                                            "This also removes all references in the output list."));
    inputButtonsLayout->addWidget(addInput);
    inputButtonsLayout->addWidget(m_removeInputButton);
    inputHeader->addWidget(m_inputButtons);
    inputSide->addLayout(inputHeader);
    m_inputListWidget = new QListWidget(this);
    m_inputListWidget->setObjectName(QStringLiteral("inputListWidget"));
    m_inputListWidget->setFrameShape(QFrame::NoFrame);
    m_inputListWidget->setStyleSheet(QStringLiteral("QListWidget::item{ height:16px; }"));
    m_inputListWidget->setIconSize(QSize(16, 16));
    m_inputListWidget->setSelectionMode(QAbstractItemView::ExtendedSelection);
    inputSide->addWidget(m_inputListWidget, 1);
    lists->addLayout(inputSide, 1);

    // The two arrows between the lists.
    m_middleButtons = new QWidget(this);
    m_middleButtons->setObjectName(QStringLiteral("middleButtons"));
    auto *middleLayout = new QVBoxLayout(m_middleButtons);
    middleLayout->setContentsMargins(0, 0, 0, 0);
    middleLayout->setSpacing(5);
    m_refInputButton = makeToolButton(m_middleButtons, "refInputButton", tr("In -> Out"),
                                      QStringLiteral(":img/misc/next.svg"), 32, false,
                                      tr("Add the selected files in the input list as content of the selected "
                                         "output. If multiple outputs are selected, the input files are added to each "
                                         "one."));
    m_splitButton = makeToolButton(m_middleButtons, "splitButton", tr("Split pages"),
                                   QStringLiteral(":img/misc/split.svg"), 32, false,
                                   tr("Split each input into single or groups of pages. Output filenames are "
                                      "generated automatically."));
    middleLayout->addStretch();
    middleLayout->addWidget(m_refInputButton);
    middleLayout->addWidget(m_splitButton);
    middleLayout->addStretch();
    lists->addWidget(m_middleButtons);

    // Output side.
    auto *outputSide = new QVBoxLayout;
    auto *outputHeader = new QHBoxLayout;
    outputHeader->addWidget(new QLabel(tr("Output PDF files") + QLatin1Char(':'), this));
    outputHeader->addStretch();
    m_outputButtons = new QWidget(this);
    m_outputButtons->setObjectName(QStringLiteral("outputButtons"));
    auto *outputButtonsLayout = new QHBoxLayout(m_outputButtons);
    outputButtonsLayout->setContentsMargins(0, 0, 0, 0);
    QToolButton *addOutput =
            makeToolButton(m_outputButtons, "addOutputButton", tr("Add"), QStringLiteral(":img/misc/plus.svg"), 24,
                           true, tr("Add a new output file to the list. This file must NOT exist."));
    m_removeOutputButton =
            makeToolButton(m_outputButtons, "removeOutputButton", tr("Remove"), QStringLiteral(":img/misc/delete.svg"),
                           24, true, tr("Remove one or multiple selected PDF files from the output list."));
    m_changeDirectoryButton = makeToolButton(m_outputButtons, "changeDirectoryButton", tr("Change output directory"),
                                             QStringLiteral(":img/misc/change_directory.svg"), 24, false,
                                             tr("Change the directory of a single selected output "
                                                "file."));
    QToolButton *unfold =
            makeToolButton(m_outputButtons, "unfoldAllButton", tr("Unfold all"),
                           QStringLiteral(":img/misc/unfold_all.svg"), 24, false, tr("Expand all output files."));
    QToolButton *fold =
            makeToolButton(m_outputButtons, "foldAllButton", tr("Fold all"), QStringLiteral(":img/misc/fold_all.svg"),
                           24, false, tr("Collapses all output files."));
    for (QToolButton *button : {addOutput, m_removeOutputButton, m_changeDirectoryButton, unfold, fold})
        outputButtonsLayout->addWidget(button);
    outputHeader->addWidget(m_outputButtons);
    outputSide->addLayout(outputHeader);

    m_outputTreeWidget = new QTreeWidget(this);
    m_outputTreeWidget->setObjectName(QStringLiteral("outputTreeWidget"));
    m_outputTreeWidget->setFrameShape(QFrame::NoFrame);
    m_outputTreeWidget->setStyleSheet(QStringLiteral("QTreeWidget::item{ height:16px; }"));
    m_outputTreeWidget->setIconSize(QSize(16, 16));
    m_outputTreeWidget->setHeaderHidden(true);
    m_outputTreeWidget->setColumnCount(2);
    // With the last section no longer stretched, column 0 takes the free width for the file names
    // and column 1 shrinks to the length of the page ranges.
    m_outputTreeWidget->header()->setStretchLastSection(false);
    m_outputTreeWidget->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_outputTreeWidget->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    // Without mouse tracking, itemEntered would fire only while a mouse button is held down, and
    // the pencil icon would not follow the pointer.
    m_outputTreeWidget->setMouseTracking(true);
    // This policy is what makes the tree emit customContextMenuRequested, on which the right-click
    // actions depend.
    m_outputTreeWidget->setContextMenuPolicy(Qt::CustomContextMenu);
    // setItemDelegate does not take ownership, so the tree is also passed as the parent, which
    // deletes the delegate along with it.
    m_outputTreeWidget->setItemDelegate(new OutputTreeWidgetSpecialEditDelegate(m_outputTreeWidget));
    // The invisible root must refuse drops. Otherwise a linked input dragged into the empty area
    // would become a top-level item, and isOutputEntry would then treat it as an output file.
    QTreeWidgetItem *root = m_outputTreeWidget->invisibleRootItem();
    root->setFlags(root->flags() & ~Qt::ItemIsDropEnabled);
    setEditable(true);
    outputSide->addWidget(m_outputTreeWidget, 1);
    lists->addLayout(outputSide, 1);

    layout->addWidget(statusBar());

    using W = VyPDFSplitterMergerWidget;
    connect(addInput, &QToolButton::clicked, this, &W::onAddInputFilesButtonClicked);
    connect(m_removeInputButton, &QToolButton::clicked, this, &W::onRemoveSelectedInputFilesButtonClicked);
    connect(m_refInputButton, &QToolButton::clicked, this, &W::onRefInputFilesToOutputButtonClicked);
    connect(m_splitButton, &QToolButton::clicked, this, &W::onSplitInputFilesIntoGroupsOfPagesButtonClicked);
    connect(addOutput, &QToolButton::clicked, this, &W::onAddOutputFileButtonClicked);
    connect(m_removeOutputButton, &QToolButton::clicked, this, &W::onRemoveSelectedOutputFilesButtonClicked);
    connect(m_changeDirectoryButton, &QToolButton::clicked, this, &W::onChangeOutputFileDirectoryButtonClicked);
    connect(unfold, &QToolButton::clicked, this, &W::onUnfoldAllOutputFilesButtonClicked);
    connect(fold, &QToolButton::clicked, this, &W::onFoldAllOutputFilesButtonClicked);
    connect(m_inputListWidget, &QListWidget::itemSelectionChanged, this, &W::onInputListWidgetItemSelectionChanged);
    connect(m_outputTreeWidget, &QTreeWidget::itemSelectionChanged, this, &W::onOutputTreeWidgetItemSelectionChanged);
    connect(m_outputTreeWidget, &QTreeWidget::itemChanged, this, &W::onOutputTreeWidgetItemChanged);
    connect(m_outputTreeWidget, &QTreeWidget::itemEntered, this, &W::onOutputTreeWidgetItemEntered);
    connect(m_outputTreeWidget, &QTreeWidget::customContextMenuRequested, this, &W::onOutputTreeWidgetRightClicked);
    connect(statusBar()->startButton(), &QPushButton::clicked, this, &W::onStartButtonClicked);
    connect(statusBar()->restartButton(), &QPushButton::clicked, this, &W::onRestartButtonClicked);
    // Nothing is selected yet, so this disables every button that needs a selection before the
    // form is first shown.
    updateButtonStates();
}

// Switches selection, drag and drop and in-place editing of the output tree together. It does not
// touch the input list or the button groups, which onStartButtonClicked and onRestartButtonClicked
// handle themselves.
void VyPDFSplitterMergerWidget::setEditable(bool p_editable)
{
    QTreeWidget *tree = m_outputTreeWidget;
    // The selection is cleared while the old mode is still active, because changing to NoSelection
    // does not by itself drop what is already selected.
    if (!p_editable)
        tree->clearSelection();
    tree->setSelectionMode(p_editable ? QAbstractItemView::ExtendedSelection : QAbstractItemView::NoSelection);
    tree->setDragEnabled(p_editable);
    tree->setAcceptDrops(p_editable);
    tree->setDropIndicatorShown(p_editable);
    // InternalMove makes a drag move the linked entry instead of copying it. The item flags decide
    // the rest: linked entries can be dragged, and output entries can receive them, so an input
    // can be reordered within its output or moved to another one.
    tree->setDragDropMode(p_editable ? QAbstractItemView::InternalMove : QAbstractItemView::NoDragDrop);
    tree->setEditTriggers(p_editable ? OutputEditTriggers : QAbstractItemView::NoEditTriggers);
}

void VyPDFSplitterMergerWidget::showError(const QString &p_text)
{
    VyMessageBox::exec(this, tr("Error"), p_text, VyMessageBox::Ok, VyMessageBox::Error);
}

// ------------------------------------------------------------ names and paths

bool VyPDFSplitterMergerWidget::isValidOutputFileName(const QString &p_name)
{
    // "." and ".." would pass the character test below, since the dot is allowed.
    if (p_name == QLatin1String(".") || p_name == QLatin1String(".."))
        return false;
    for (const QChar c : p_name) {
        if (!c.isLetterOrNumber() && c != QLatin1Char('_') && c != QLatin1Char('.'))
            return false;
    }
    return true;
}

// Compares without regard to case, so "Out.pdf" and "out.pdf" in the same folder count as the same
// output. p_skip leaves one entry out of the search: when an entry is renamed or moved, its own
// old path must not count as a conflict. Pass nullptr to check against the whole list.
bool VyPDFSplitterMergerWidget::isOutputPathInList(const QString &p_path, const QTreeWidgetItem *p_skip) const
{
    for (int i = 0; i < m_outputTreeWidget->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *output = m_outputTreeWidget->topLevelItem(i);
        if (output != p_skip && output->data(0, PathRole).toString().compare(p_path, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// Both tests are needed. Listed outputs usually have no file on disk until they are processed, and
// files on disk need not be listed.
bool VyPDFSplitterMergerWidget::isTaken(const QString &p_path) const
{
    return isOutputPathInList(p_path, nullptr) || QFileInfo::exists(p_path);
}

// Calls p_name with 0, 1, 2 and so on, and returns the first path that is not taken. With
// "merged.pdf" on disk and "merged_1.pdf" in the list, the result is "merged_2.pdf". An empty
// string means that every number was used up. Nothing is reserved, so the caller has to add the
// entry before it asks for the next path, or it may get the same one again.
QString VyPDFSplitterMergerWidget::freeOutputPath(const std::function<QString(int)> &p_name) const
{
    for (int number = 0; number <= MaxNumberedName; ++number) {
        const QString path = p_name(number);
        if (!isTaken(path))
            return path;
    }
    return QString();
}

// The path is HTML-escaped because the tool tip is rich text, where a "&" or "<" in a folder name
// would otherwise be read as markup. Whoever changes PathRole has to set this tool tip again,
// since it holds a copy of the path.
QString VyPDFSplitterMergerWidget::outputFileToolTip(const QString &p_path)
{
    return QStringLiteral("<strong>") + tr("Output file") + QStringLiteral("</strong><br/><br/>")
           + p_path.toHtmlEscaped() + QStringLiteral("<br/><br/>") + tr("(Double click to edit filename.)")
           + QStringLiteral("<br/>") + tr("(Right click to change directory.)");
}

QString VyPDFSplitterMergerWidget::linkedInputToolTip(const QString &p_path)
{
    return QStringLiteral("<strong>") + tr("Linked input file") + QStringLiteral("</strong><br/><br/>")
           + p_path.toHtmlEscaped();
}

QString VyPDFSplitterMergerWidget::pageSelectionToolTip()
{
    return VyPageRangeSelection::shortHelpText() + QStringLiteral("<br/><br/>") + tr("(Double click to edit.)")
           + QStringLiteral("<br/>") + tr("(Right click for more information ...)");
}

// ------------------------------------------------------------ entries

QTreeWidgetItem *VyPDFSplitterMergerWidget::addOutputEntry(const QString &p_path)
{
    // The previous value is saved and put back instead of simply writing false. That way this can
    // be called while a caller is already suppressing, without switching the handler back on too
    // early. The other methods that set m_suppressChanges follow the same pattern.
    const bool wasSuppressing = m_suppressChanges;
    m_suppressChanges = true;
    auto *item = new QTreeWidgetItem;
    const QString name = fileNameOf(p_path);
    item->setText(0, name);
    item->setToolTip(0, outputFileToolTip(p_path));
    item->setData(0, PathRole, p_path);
    // FileNameRole keeps the last accepted name. After an edit, column 0 already shows the new
    // text, so this copy is what a rejected edit is rolled back to.
    item->setData(0, FileNameRole, name);
    // Output entries can't be dragged, so they can't end up beneath another output. They keep the
    // default drop flag and can therefore receive linked inputs.
    item->setFlags((item->flags() & ~Qt::ItemIsDragEnabled) | Qt::ItemIsEditable);
    m_outputTreeWidget->addTopLevelItem(item);
    m_suppressChanges = wasSuppressing;
    return item;
}

// Packs the roles from PathRole to PasswordRole into a list in role order, which addLinkedEntry
// unpacks by the same offset. Both depend on these roles being consecutive numbers; a role added
// between them is copied along without further changes.
QVariantList VyPDFSplitterMergerWidget::inputValues(const QListWidgetItem *p_input)
{
    QVariantList values;
    for (int role = PathRole; role <= PasswordRole; ++role)
        values << p_input->data(role);
    return values;
}

// Adds an input below p_output, which takes ownership of the new item. p_input must come from
// inputValues, because each value is found by its distance from PathRole. The values are copies,
// so the entry does not depend on the item in the input list. The same input may be linked several
// times, and each link has its own page range.
void VyPDFSplitterMergerWidget::addLinkedEntry(QTreeWidgetItem *p_output, const QVariantList &p_input,
                                               const QString &p_selection)
{
    const bool wasSuppressing = m_suppressChanges;
    m_suppressChanges = true;
    auto *item = new QTreeWidgetItem;
    for (int role = PathRole; role <= PasswordRole; ++role)
        item->setData(0, role, p_input.value(role - PathRole));
    item->setText(0, item->data(0, FileNameRole).toString());
    item->setText(1, p_selection);
    // The range is stored twice: as the visible text and as the accepted value in
    // PageSelectionRole. onPageSelectionEdited compares the two, and outputArguments reads the
    // role, so text that was refused does not reach qpdf.
    item->setData(0, PageSelectionRole, p_selection);
    item->setToolTip(0, linkedInputToolTip(item->data(0, PathRole).toString()));
    item->setToolTip(1, pageSelectionToolTip());
    // Linked entries can be dragged but not dropped onto, which keeps the tree from growing a
    // third level.
    item->setFlags((item->flags() & ~Qt::ItemIsDropEnabled) | Qt::ItemIsEditable | Qt::ItemNeverHasChildren);
    p_output->addChild(item);
    m_suppressChanges = wasSuppressing;
}

// Removes an output or a linked entry; the item's destructor takes it out of the tree and deletes
// its children too. The hover pointer is reset first, and also when it points to a child of
// p_item. Otherwise the next onOutputTreeWidgetItemEntered would clear the icon of an item that no
// longer exists.
void VyPDFSplitterMergerWidget::deleteOutputItem(QTreeWidgetItem *p_item)
{
    if (m_hoveredItem && (m_hoveredItem == p_item || m_hoveredItem->parent() == p_item)) {
        m_hoveredItem = nullptr;
        m_hoveredColumn = -1;
    }
    delete p_item;
}

// Used to put back the old text after a refused edit. With the handler muted, the restored text is
// not treated as another edit by the user.
void VyPDFSplitterMergerWidget::setCellText(QTreeWidgetItem *p_item, int p_column, const QString &p_text)
{
    const bool wasSuppressing = m_suppressChanges;
    m_suppressChanges = true;
    p_item->setText(p_column, p_text);
    m_suppressChanges = wasSuppressing;
}

// ------------------------------------------------------------ input list

void VyPDFSplitterMergerWidget::onAddInputFilesButtonClicked()
{
    // Identity paths of the files already listed, in the form stored in IdentityRole below.
    // addInputFiles gets them together with the texts to show for duplicates.
    QSet<QString> listed;
    for (int i = 0; i < m_inputListWidget->count(); ++i)
        listed.insert(m_inputListWidget->item(i)->data(IdentityRole).toString());
    const AddFilesTexts texts {
            tr("Choose input PDF(s)"), tr("All choosen input files already exist in the list and were skipped."),
            tr("Some choosen input files already exist in the list and were skipped."),
            tr("The following files could not be opened and verified and were not added to the input list:"),
            tr("Verify input files ...")};
    // Runs for a file that is to be added. Passing m_inputListWidget to the item's constructor
    // inserts the item and makes the list its owner. The roles set here are the source for
    // inputValues, and the page count later bounds both the splitting and the page range checks.
    addInputFiles(listed, texts, [this](const VyQPDFInputFile &p_file) {
        const QString name = fileNameOf(p_file.path);
        auto *item = new QListWidgetItem(
                name + QStringLiteral("  [") + QStringLiteral("%1 Page(s)").arg(p_file.pageCount) + QLatin1Char(']'),
                m_inputListWidget);
        item->setToolTip(QStringLiteral("<strong>") + tr("Input file") + QStringLiteral("</strong><br/><br/>")
                         + p_file.path.toHtmlEscaped());
        item->setData(PathRole, p_file.path);
        item->setData(FileNameRole, name);
        item->setData(PageCountRole, p_file.pageCount);
        // This records whether a password is present, not whether it has any characters.
        // outputArguments relies on the flag, not on the password text, to decide whether to pass
        // a password argument.
        item->setData(EncryptedRole, bool(p_file.password));
        item->setData(PasswordRole, p_file.password.value_or(QString()));
        item->setData(IdentityRole, VyQPDFToolSupport::identityPath(p_file.path));
    });
}

// Deletes the selected inputs together with every linked entry made from them. Since linked
// entries hold copies, they are matched by their lowercased path. An output that loses its last
// input stays in the list and is skipped in a run.
void VyPDFSplitterMergerWidget::onRemoveSelectedInputFilesButtonClicked()
{
    const QList<QListWidgetItem *> selected = m_inputListWidget->selectedItems();
    QSet<QString> paths;
    for (const QListWidgetItem *input : selected)
        paths.insert(input->data(PathRole).toString().toLower());
    const bool wasSuppressing = m_suppressChanges;
    m_suppressChanges = true;
    for (int i = 0; i < m_outputTreeWidget->topLevelItemCount(); ++i) {
        QTreeWidgetItem *output = m_outputTreeWidget->topLevelItem(i);
        // Counting down keeps the remaining indexes valid, because deleting child j shifts only
        // the children after it.
        for (int j = output->childCount() - 1; j >= 0; --j) {
            if (paths.contains(output->child(j)->data(0, PathRole).toString().toLower()))
                deleteOutputItem(output->child(j));
        }
    }
    // Deleting a QListWidgetItem also removes it from its list widget. The paths were collected
    // beforehand, so the items are no longer needed.
    qDeleteAll(selected);
    m_suppressChanges = wasSuppressing;
    updateButtonStates();
}

// ------------------------------------------------------------ output list

void VyPDFSplitterMergerWidget::onAddOutputFileButtonClicked()
{
    QString filter = VyQPDFToolSupport::pdfFilter();
    // The dialog's overwrite question is switched off because an existing file is refused right
    // afterwards, so agreeing to overwrite it would have no effect.
    const QString path =
            QFileDialog::getSaveFileName(window(), tr("Choose output PDF"), QString(), VyQPDFToolSupport::fileFilter(),
                                         &filter, QFileDialog::DontConfirmOverwrite);
    if (path.isEmpty())
        return;
    if (QFileInfo::exists(path)) {
        showError(tr("The choosen output file already exist."));
        return;
    }
    if (isOutputPathInList(path, nullptr)) {
        showError(tr("The choosen output file already exist in the list."));
        return;
    }
    if (!isValidOutputFileName(fileNameOf(path))) {
        showError(tr("The choosen output filename is invalid."));
        return;
    }
    addOutputEntry(path);
}

// Links every selected input to every selected output, in the order in which selectedItems returns
// the inputs. Two inputs and three outputs give six new entries. Each one starts with the range
// "1-e", which stands for all pages.
void VyPDFSplitterMergerWidget::onRefInputFilesToOutputButtonClicked()
{
    const QList<QListWidgetItem *> inputs = m_inputListWidget->selectedItems();
    if (inputs.isEmpty())
        return;
    QList<QTreeWidgetItem *> selected = m_outputTreeWidget->selectedItems();
    // With no output selected, one is created in the folder of the first input: "merged.pdf", or
    // "merged_1.pdf" if that is taken. It is then selected, so that a second click adds to the
    // same output instead of creating another.
    if (selected.isEmpty()) {
        const QString folder = folderOf(inputs.first()->data(PathRole).toString());
        const QString path = freeOutputPath([&folder](int p_number) {
            return VyQPDFToolSupport::joinPath(
                    folder, p_number == 0 ? QStringLiteral("merged") : QStringLiteral("merged_%1").arg(p_number),
                    QStringLiteral("pdf"));
        });
        if (path.isEmpty())
            return;
        QTreeWidgetItem *output = addOutputEntry(path);
        output->setSelected(true);
        selected = {output};
    }
    // A selected linked entry stands for the output it belongs to. Duplicates are dropped, so
    // selecting an output together with two of its inputs still adds the new inputs to it once,
    // not three times.
    QList<QTreeWidgetItem *> targets;
    for (QTreeWidgetItem *item : qAsConst(selected)) {
        QTreeWidgetItem *output = isOutputEntry(item) ? item : item->parent();
        if (!targets.contains(output))
            targets.append(output);
    }
    for (QTreeWidgetItem *output : qAsConst(targets)) {
        for (const QListWidgetItem *input : inputs)
            addLinkedEntry(output, inputValues(input), QStringLiteral("1-e"));
        output->setExpanded(true);
    }
}

// Creates one output per block of pages for each selected input, with that block already set as
// the page range. Nothing is written yet; the new entries can still be edited or removed before
// the run. An input with a page count of 0 yields no outputs.
void VyPDFSplitterMergerWidget::onSplitInputFilesIntoGroupsOfPagesButtonClicked()
{
    const QList<QListWidgetItem *> inputs = m_inputListWidget->selectedItems();
    if (inputs.isEmpty())
        return;
    int groupSize = 0;
    QString text = QStringLiteral("1");
    // Asks until the user cancels or enters a whole number of at least 1. toInt reports failure
    // for text that isn't a number and for values too large for an int. The refused text is
    // offered again so that it can be corrected.
    for (;;) {
        const VyMessageInputResult answer =
                VyMessageInputBox::exec(this, tr("Group size?"),
                                        tr("Input the number of pages in a group. Enter 1 to split into single pages."),
                                        text, false, 3, -1, Qt::AutoText);
        if (answer.cancelled)
            return;
        bool ok = false;
        groupSize = answer.text.toInt(&ok, 10);
        if (ok && groupSize >= 1)
            break;
        text = answer.text;
        showError(tr("Invalid group size entered. Please enter a positive integer, greater equals 1."));
    }

    for (const QListWidgetItem *input : inputs) {
        const int pageCount = input->data(PageCountRole).toInt();
        QString folder;
        QString baseName;
        VyQPDFToolSupport::splitPath(input->data(PathRole).toString(), &folder, &baseName, nullptr);
        // first counts from 0, while a and b are the 1-based page numbers of the block. For 10
        // pages in groups of 4, the blocks are 1-4, 5-8 and 9-10: in the last one, first is 8 and
        // qMin picks 9 over 11, so b is 10. In groups of 3, the last block has a and b both at 10
        // and is written as the single page "10".
        for (int first = 0; first < pageCount; first += groupSize) {
            const int a = first + 1;
            const int b = qMin(first + groupSize - 1, pageCount - 1) + 1;
            // The number goes between base name and pages. If "report_p1-4.pdf" is taken, the next
            // candidate is "report_1_p1-4.pdf". The search starts again at 0 for each block, so
            // the blocks of one input may end up with different numbers.
            const QString path = freeOutputPath([&](int p_number) {
                const QString numbered = p_number == 0 ? baseName : QStringLiteral("%1_%2").arg(baseName).arg(p_number);
                const QString pages = a < b ? QStringLiteral("%1_p%2-%3").arg(numbered).arg(a).arg(b)
                                            : QStringLiteral("%1_p%2").arg(numbered).arg(a);
                return VyQPDFToolSupport::joinPath(folder, pages, QStringLiteral("pdf"));
            });
            // No free name was left, so the whole split ends here. Outputs created up to this
            // point stay in the list.
            if (path.isEmpty())
                return;
            // The entry has to be added before the next block asks for a path, because
            // freeOutputPath learns about used names from the list.
            QTreeWidgetItem *output = addOutputEntry(path);
            addLinkedEntry(output, inputValues(input),
                           a < b ? QStringLiteral("%1-%2").arg(a).arg(b) : QString::number(a));
            output->setExpanded(true);
        }
    }
}

// itemChanged fires for any change of item data, including icons, tool tips and custom roles.
// Changes made by code are filtered out through m_suppressChanges, and the rest is passed on by
// kind of entry and column. The pairs match the cells for which the delegate opens an editor.
void VyPDFSplitterMergerWidget::onOutputTreeWidgetItemChanged(QTreeWidgetItem *p_item, int p_column)
{
    if (!p_item || m_suppressChanges)
        return;
    if (isLinkedEntry(p_item) && p_column == 1)
        onPageSelectionEdited(p_item);
    else if (isOutputEntry(p_item) && p_column == 0)
        onOutputFileNameEdited(p_item);
}

// Commits or reverts a new file name; the folder stays as it is. At this point column 0 already
// shows the new text, while PathRole and FileNameRole still hold the old values, so a refusal only
// has to restore the text.
void VyPDFSplitterMergerWidget::onOutputFileNameEdited(QTreeWidgetItem *p_output)
{
    const QString oldPath = p_output->data(0, PathRole).toString();
    const QString oldName = p_output->data(0, FileNameRole).toString();
    const QString name = p_output->text(0);
    // Other data of the entry changed (its state while a run goes on).
    if (name == oldName)
        return;
    QString error;
    // The typed name already includes its extension, so the suffix argument stays empty. Splitting
    // the joined path again then shows whether there is one: "report" is refused for its missing
    // suffix, while "report.pdf" goes on to the next checks.
    const QString path = VyQPDFToolSupport::joinPath(folderOf(oldPath), name, QString());
    QString suffix;
    VyQPDFToolSupport::splitPath(path, nullptr, nullptr, &suffix);
    if (name.isEmpty() || suffix.isEmpty())
        error = tr("The choosen output filename is invalid.");
    else if (QFileInfo::exists(path))
        error = tr("The choosen output file already exist.");
    else if (isOutputPathInList(path, p_output))
        error = tr("The choosen output file already exist in the list.");
    else if (!isValidOutputFileName(name))
        error = tr("The choosen output filename is invalid.");
    if (!error.isEmpty()) {
        showError(error);
        setCellText(p_output, 0, oldName);
        return;
    }
    // Text, path, file name and tool tip must agree again before the handler is switched back on.
    // The text was set by the editor, and the other three follow here.
    const bool wasSuppressing = m_suppressChanges;
    m_suppressChanges = true;
    p_output->setToolTip(0, outputFileToolTip(path));
    p_output->setData(0, PathRole, path);
    p_output->setData(0, FileNameRole, name);
    m_suppressChanges = wasSuppressing;
}

// Commits a new page range, or puts the last accepted one back. Accepting means copying the text
// to PageSelectionRole, which is what a run uses. The limit is checked for this one entry only;
// outputArguments checks the sum for the whole output.
void VyPDFSplitterMergerWidget::onPageSelectionEdited(QTreeWidgetItem *p_linked)
{
    const QString text = p_linked->text(1);
    if (text == p_linked->data(0, PageSelectionRole).toString())
        return;
    VyPageRangeSelection selection;
    QString error;
    if (!VyPageRangeSelection::parse(text, selection))
        error = tr("The entered page range for the output file is invalid.");
    else if (VyPageRangeSelection::exceedsPageLimit(selection, p_linked->data(0, PageCountRole).toInt()))
        error = tr("The entered page range selects more than %1 pages.").arg(VyPageRangeSelection::MaxPages);
    if (!error.isEmpty()) {
        showError(error);
        setCellText(p_linked, 1, p_linked->data(0, PageSelectionRole).toString());
        return;
    }
    const bool wasSuppressing = m_suppressChanges;
    m_suppressChanges = true;
    p_linked->setData(0, PageSelectionRole, text);
    m_suppressChanges = wasSuppressing;
}

// Moves an output to another folder under the same file name, so only the path and the tool tip
// change, while the shown name and FileNameRole stay valid. The file itself is not touched, as it
// is created only by a run. A linked entry is ignored.
void VyPDFSplitterMergerWidget::changeOutputFolder(QTreeWidgetItem *p_output)
{
    if (!isOutputEntry(p_output))
        return;
    const QString oldPath = p_output->data(0, PathRole).toString();
    const QString folder = QFileDialog::getExistingDirectory(window(), tr("Choose output directory"), folderOf(oldPath),
                                                             QFileDialog::ShowDirsOnly);
    // A cancelled dialog returns a null string, which ends the method without a message. An empty
    // string that isn't null is treated as an invalid choice.
    if (folder.isNull())
        return;
    const QString failed = tr("Failed to set a new output directory.") + QStringLiteral("\n\n");
    if (folder.isEmpty()) {
        showError(failed + tr("The new output directory is invalid."));
        return;
    }
    QString baseName;
    QString suffix;
    VyQPDFToolSupport::splitPath(oldPath, nullptr, &baseName, &suffix);
    const QString path = VyQPDFToolSupport::joinPath(folder, baseName, suffix);
    if (QFileInfo::exists(path)) {
        showError(failed + tr("With the new output directory the choosen output file already exist."));
        return;
    }
    // The entry itself is skipped, so choosing the folder it is already in is not reported as a
    // duplicate.
    if (isOutputPathInList(path, p_output)) {
        showError(failed + tr("With the new output directory the choosen output file already exist in the list."));
        return;
    }
    const bool wasSuppressing = m_suppressChanges;
    m_suppressChanges = true;
    p_output->setData(0, PathRole, path);
    p_output->setToolTip(0, outputFileToolTip(path));
    m_suppressChanges = wasSuppressing;
}

void VyPDFSplitterMergerWidget::onChangeOutputFileDirectoryButtonClicked()
{
    const QList<QTreeWidgetItem *> selected = m_outputTreeWidget->selectedItems();
    if (selected.size() == 1)
        changeOutputFolder(selected.first());
}

// Deletes in two passes because deleting an output also deletes its linked inputs. With an output
// and one of its inputs selected, the input is left to its parent; deleting both separately would
// free it twice. Outputs wait until the loop is over, since the loop still calls parent() on items
// that may be their children.
void VyPDFSplitterMergerWidget::onRemoveSelectedOutputFilesButtonClicked()
{
    const bool wasSuppressing = m_suppressChanges;
    m_suppressChanges = true;
    const QList<QTreeWidgetItem *> selected = m_outputTreeWidget->selectedItems();
    QList<QTreeWidgetItem *> outputs;
    for (QTreeWidgetItem *item : selected) {
        if (isLinkedEntry(item)) {
            if (!selected.contains(item->parent()))
                deleteOutputItem(item);
        } else {
            outputs.append(item);
        }
    }
    for (QTreeWidgetItem *output : qAsConst(outputs))
        deleteOutputItem(output);
    m_suppressChanges = wasSuppressing;
    updateButtonStates();
}

void VyPDFSplitterMergerWidget::onUnfoldAllOutputFilesButtonClicked()
{
    m_outputTreeWidget->expandAll();
}

void VyPDFSplitterMergerWidget::onFoldAllOutputFilesButtonClicked()
{
    m_outputTreeWidget->collapseAll();
}

void VyPDFSplitterMergerWidget::onInputListWidgetItemSelectionChanged()
{
    updateButtonStates();
}

void VyPDFSplitterMergerWidget::onOutputTreeWidgetItemSelectionChanged()
{
    updateButtonStates();
}

// Derives the enabled state of the buttons from the current selection in both lists. It runs on
// each selection change, and the removal methods and the reset call it directly as well. Changing
// the folder needs exactly one selected entry, and that entry has to be an output.
void VyPDFSplitterMergerWidget::updateButtonStates()
{
    const bool inputSelected = !m_inputListWidget->selectedItems().isEmpty();
    const QList<QTreeWidgetItem *> outputs = m_outputTreeWidget->selectedItems();
    m_removeInputButton->setEnabled(inputSelected);
    m_refInputButton->setEnabled(inputSelected);
    m_splitButton->setEnabled(inputSelected);
    m_removeOutputButton->setEnabled(!outputs.isEmpty());
    m_changeDirectoryButton->setEnabled(outputs.size() == 1 && isOutputEntry(outputs.first()));
}

// Moves the pencil icon to the cell under the pointer if that cell can be edited. The old icon is
// removed first in every case, so at most one cell shows it. onStartButtonClicked passes a null
// item to take the icon away, which works because both entry tests return false for null.
void VyPDFSplitterMergerWidget::onOutputTreeWidgetItemEntered(QTreeWidgetItem *p_item, int p_column)
{
    // Setting an icon emits itemChanged like any other change, so without this a mere mouse
    // movement would reach the edit handler.
    const bool wasSuppressing = m_suppressChanges;
    m_suppressChanges = true;
    if (m_hoveredItem)
        m_hoveredItem->setIcon(m_hoveredColumn, QIcon());
    m_hoveredItem = nullptr;
    m_hoveredColumn = -1;
    const bool editable = (isOutputEntry(p_item) && p_column == 0) || (isLinkedEntry(p_item) && p_column == 1);
    if (editable && runState() == Editing) {
        p_item->setIcon(p_column, m_pencilIcon);
        m_hoveredItem = p_item;
        m_hoveredColumn = p_column;
    }
    m_suppressChanges = wasSuppressing;
}

// The action depends on the cell: a page range shows the help text, an output name opens the
// folder dialog. The help stays available during a run, but the folder can be changed only while
// editing, because a queued task already holds its target path.
void VyPDFSplitterMergerWidget::onOutputTreeWidgetRightClicked(const QPoint &p_position)
{
    QTreeWidgetItem *item = m_outputTreeWidget->itemAt(p_position);
    if (!item)
        return;
    const int column = m_outputTreeWidget->columnAt(p_position.x());
    if (isLinkedEntry(item) && column == 1)
        VyMessageBox::exec(this, tr("Help on page range selection"), VyPageRangeSelection::helpText(), VyMessageBox::Ok,
                           VyMessageBox::None, QSize(0, 0), false, Qt::AutoText);
    else if (isOutputEntry(item) && column == 0 && runState() == Editing)
        changeOutputFolder(item);
}

void VyPDFSplitterMergerWidget::showMoreInformation()
{
    const QString text =
            tr("This tool is suitable for splitting and merging PDF files.") + QStringLiteral("\n\n1)\n")
            + tr("On the left side you can first add all PDF files you want to work with. Click \"Add\" above the "
                 "left list to add one or more input files. ")
            + tr("The left list initially serves only as a repository for the files you want to process. However, "
                 "it does not yet define what tasks you will perform with them.")
            + QStringLiteral("\n\n2)\n")
            + tr("For this purpose, use the right list with the output files. For example, add a new output file by "
                 "clicking on \"Add\" above the right list. ")
            + tr("In the process, you have the option to select the directory and file name of the entry. The file "
                 "must not exist yet and will be created later during processing. ")
            + tr("You can change the file name of the output file later by double-clicking on the name of the entry "
                 "in the right list, next to which a small pencil icon is displayed when you move the mouse over it. ")
            + tr("By right-clicking the output file entry or using the corresponding button above the right list, "
                 "you can also change the directory of this file afterwards.")
            + QStringLiteral("\n\n3)\n")
            + tr("After adding an output file, you can assign one or more input files to it as content. ")
            + tr("To do this, select the input files on the left, the output file on the right and then click on "
                 "the \"orange arrow\" between the two lists. ")
            + tr("The input files will be subordinated to the output file and will form the content of the output "
                 "file in order after processing. ")
            + tr("The subordinate input files are hence merged into the output file. You can also add an input file "
                 "to an output file more than once, in which case the input file will be appended to the output "
                 "file just as often. ")
            + tr("The order of the input files linked to an output file can be rearranged later using drag'n drop.")
            + QStringLiteral("\n\n4)\n")
            + tr("It is also possible to select only certain pages of the input files for processing. ")
            + tr("Behind each entry of a linked input file in the right list is an indication of those pages which "
                 "are to be selected. ")
            + tr("The initial page selection is always \"1-e\" and means: \"all pages\" or \"from page 1 to the end "
                 "of the file\". ")
            + tr("You can double-click this indication to specify your own selection of pages. Some examples: \"1\" "
                 "(page 1 only), \"1,3,6\" (pages 1,3 and 6), \"3-10\" (pages 3 to 10), etc. ")
            + tr("For a complete listing of all page selection options, right-click on the \"1-e\" indication or "
                 "similar.")
            + QStringLiteral("\n\n5)\n")
            + tr("If you want to split a PDF into single or blocks of pages, it can be very tedious to define an "
                 "output file for each page/block, assign the input file and define the respective page "
                 "selection. ")
            + tr("To make this easier, use the button with the \"scissors\", directly under the \"orange arrow\", "
                 "which performs exactly this task for you. ")
            + tr("To do this, select the input file on the left, click on the \"scissors\" and the tool will "
                 "automatically create all the required entries in the list on the right.")
            + QStringLiteral("\n\n6)\n")
            + tr("If you are satisfied with your settings, you can start the processing by clicking the \"Process\" "
                 "button. ")
            + tr("All output files will be processed one after the another. In the right list you can observe the "
                 "status of each output file, which is displayed directly next to the name of the entry. ")
            + tr("After all tasks have been completed, the message \"All processing finished\" appears below the two "
                 "lists. ")
            + tr("You can check for each file whether the processing was successful and then click on \"Reset\" to "
                 "perform individual tasks again or to start completely from scratch.");
    // The numbered sections are separated by line breaks, which plain text keeps as they are; as
    // rich text they would collapse into spaces.
    VyMessageBox::exec(this, tr("More information"), text, VyMessageBox::Ok, VyMessageBox::None, QSize(600, 500), true,
                       Qt::PlainText, 9);
}

// ------------------------------------------------------------ processing

QStringList VyPDFSplitterMergerWidget::outputArguments(const QTreeWidgetItem *p_output, const QString &p_target,
                                                       bool *p_tooManyPages) const
{
    if (p_tooManyPages)
        *p_tooManyPages = false;
    QStringList arguments {QStringLiteral("--compress-streams=n"), QStringLiteral("--preserve-unreferenced-resources"),
                           QStringLiteral("--progress")};
    bool first = true;
    qint64 pages = 0;
    for (int i = 0; i < p_output->childCount(); ++i) {
        const QTreeWidgetItem *linked = p_output->child(i);
        VyPageRangeSelection selection;
        // Entries whose range can't be parsed or covers no page of the file are left out, and the
        // other inputs still make up the output.
        if (!VyPageRangeSelection::parse(linked->data(0, PageSelectionRole).toString(), selection))
            continue;
        const int pageCount = linked->data(0, PageCountRole).toInt();
        // The sum runs over all inputs of the output. Two entries that each stay within MaxPages
        // can exceed it together, and an input linked twice counts twice.
        pages += VyPageRangeSelection::pageCount(selection, pageCount);
        if (pages > VyPageRangeSelection::MaxPages) {
            if (p_tooManyPages)
                *p_tooManyPages = true;
            return {};
        }
        const QString range = VyPageRangeSelection::toQPDFRange(selection, pageCount);
        if (range.isEmpty())
            continue;
        // The first input used is also qpdf's main input, so its path comes before "--pages" and
        // is repeated there as ".". Inputs A and B give: A --pages . rangeA B rangeB -- target. A
        // password follows directly after the path it belongs to, which for the first input puts
        // it ahead of "--pages".
        arguments << linked->data(0, PathRole).toString();
        if (linked->data(0, EncryptedRole).toBool())
            arguments << QStringLiteral("--password=") + linked->data(0, PasswordRole).toString();
        if (first)
            arguments << QStringLiteral("--pages") << QStringLiteral(".");
        // Cleared only once an input really contributes a range. If the leading entries are
        // skipped, the next usable one becomes the main input.
        first = false;
        arguments << range;
    }
    if (first)
        return {};
    // The "--" closes the page list; without it, qpdf would read the target path as one more input
    // file.
    arguments << QStringLiteral("--") << p_target;
    return arguments;
}

// Locks the form, gives every output either a task or a final status, and then starts the run.
// Outputs that fail a check don't hold back the others.
void VyPDFSplitterMergerWidget::onStartButtonClicked()
{
    if (runState() == Processing)
        return;
    if (m_outputTreeWidget->topLevelItemCount() == 0) {
        VyMessageBox::exec(this, tr("Info"), tr("No output files specified. Nothing to do."), VyMessageBox::Ok,
                           VyMessageBox::Information);
        return;
    }
    // Selection, editing and hover icon are cleared before the run begins, so no entry can be
    // changed or deleted by the user while a task refers to it.
    m_inputListWidget->clearSelection();
    m_inputListWidget->setEnabled(false);
    m_inputButtons->setEnabled(false);
    m_middleButtons->setEnabled(false);
    m_outputButtons->setEnabled(false);
    setEditable(false);
    onOutputTreeWidgetItemEntered(nullptr, -1);
    VyQPDFToolRun *toolRun = beginRun();

    for (int i = 0; i < m_outputTreeWidget->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = m_outputTreeWidget->topLevelItem(i);
        VyQPDFOutputFile output(VyQPDFOutputFile::NewFile, item->data(0, PathRole).toString());
        bool tooManyPages = false;
        // A trial call without a target, made just to learn whether there is anything to write.
        // This way prepare() is reached only by outputs that will really be queued.
        const bool hasPages = !outputArguments(item, QString(), &tooManyPages).isEmpty();
        QString error;
        // The order of the checks matters. The disk is looked at again because a file may have
        // appeared since the entry was added. Too many pages also gives an empty argument list, so
        // that case has to be tested before the one for no pages. prepare() comes last, and the
        // final arguments are built after it with the path from qpdfOutput().
        if (QFileInfo::exists(output.path()))
            setOutputStatus(item, VyQPDFEntryFailed, VyQPDFOutputFile::existsText());
        else if (item->childCount() == 0)
            setOutputStatus(item, VyQPDFEntrySkipped, tr("Nothing added as content."));
        else if (tooManyPages)
            setOutputStatus(item, VyQPDFEntryFailed,
                            tr("The page selections of this output select more than %1 pages.")
                                    .arg(VyPageRangeSelection::MaxPages));
        else if (!hasPages)
            setOutputStatus(item, VyQPDFEntrySkipped, tr("No pages selected or page selection is out of range."));
        else if (!output.prepare(&error))
            setOutputStatus(item, VyQPDFEntryFailed, error);
        else
            toolRun->addTask(item, output, outputArguments(item, output.qpdfOutput()), true);
    }
    startRun();
}

// Sets the state with progress 0.0 and a message. This changes data of the entry, so the edit
// handler is muted meanwhile.
void VyPDFSplitterMergerWidget::setOutputStatus(QTreeWidgetItem *p_output, int p_state, const QString &p_message)
{
    const bool wasSuppressing = m_suppressChanges;
    m_suppressChanges = true;
    VyQPDFToolSupport::setEntryState(p_output, p_state, 0.0, p_message);
    m_suppressChanges = wasSuppressing;
}

// Unlocks the form after a run, undoing what onStartButtonClicked disabled. If resetEntries
// returns false, everything stays locked and the results remain visible.
void VyPDFSplitterMergerWidget::onRestartButtonClicked()
{
    if (!resetEntries(tr("Please choose what to do with the entries in the output file list."),
                      {tr("Keep all output file entries"), tr("Remove only sucessfull output file entries"),
                       tr("Remove all output file entries")}))
        return;
    m_inputListWidget->setEnabled(true);
    m_inputButtons->setEnabled(true);
    m_middleButtons->setEnabled(true);
    m_outputButtons->setEnabled(true);
    setEditable(true);
    // The groups are enabled again as a whole, but the selection was cleared at the start of the
    // run and entries may be gone, so the single buttons are set anew.
    updateButtonStates();
}

QTreeWidget *VyPDFSplitterMergerWidget::entryList() const
{
    return m_outputTreeWidget;
}

// Goes through deleteOutputItem instead of deleting directly, so that the hover pointer can't
// outlive the entry.
void VyPDFSplitterMergerWidget::removeEntry(QTreeWidgetItem *p_entry)
{
    deleteOutputItem(p_entry);
}
