/*
 * Runs a modal table editor for the options of a choice field. editEntries() makes the whole round
 * trip: it fills the rows, blocks while the window is open and reads the rows back when OK has set
 * m_cancelled to false. The table is the sole store of the edits, so entries() rebuilds the list
 * from its items and check boxes. The on_ slots are wired by object name, which makes those names
 * part of the logic. m_busy marks changes made by code, so that the cellChanged slot does not sort
 * in the middle of them.
 */
#include "VyPDFAcroFormChoiceEntriesEditWidget.h"

#include "VyCustomTitlebarWindow.h"
#include "VyHelpers.h"
#include "VyPDFLibrary.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QSpacerItem>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Columns 0 and 1 hold cell widgets without items, so item() gives something in these two columns
// alone.
constexpr int NameColumn = 2;
constexpr int ValueColumn = 3;

// The object name decides the wiring: a button named "addButton" gets connected to
// on_addButton_clicked().
QPushButton *makeButton(QWidget *p_parent, const char *p_name, const QString &p_text, const char *p_icon)
{
    auto *button = new QPushButton(p_text, p_parent);
    button->setObjectName(QLatin1String(p_name));
    button->setIcon(loadIcon(QLatin1String(p_icon)));
    button->setIconSize(QSize(24, 24));
    return button;
}

// The check box sits inside a container widget made by addEntryRow(), hence the search among its
// children. Null when the cell has no widget, so callers test the result.
QCheckBox *cellCheckBox(const QTableWidget *p_table, int p_row, int p_column)
{
    QWidget *cell = p_table->cellWidget(p_row, p_column);
    return cell ? cell->findChild<QCheckBox *>() : nullptr;
}

} // namespace

VyPDFAcroFormChoiceEntriesEditWidget::VyPDFAcroFormChoiceEntriesEditWidget(QWidget *p_parent, bool p_multipleSelection,
                                                                           bool p_sorted)
    : QWidget(p_parent), m_multipleSelection(p_multipleSelection), m_sorted(p_sorted)
{
    setObjectName(QStringLiteral("VyPDFAcroFormChoiceEntriesEditWidget"));
    resize(453, 380);
    setMinimumSize(400, 350);
    auto *layout = new QVBoxLayout(this);

    auto *top = new QHBoxLayout;
    top->setObjectName(QStringLiteral("horizontalLayout"));
    top->addItem(new QSpacerItem(1, 1, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_addButton = makeButton(this, "addButton", tr("Add"), ":/img/misc/new_24x24.png");
    m_addButton->setToolTip(tr("Add new entry"));
    m_deleteButton = makeButton(this, "deleteButton", tr("Delete"), ":/img/misc/delete_24x24.png");
    m_deleteButton->setToolTip(tr("Delete selected entries"));
    top->addWidget(m_addButton);
    top->addWidget(m_deleteButton);
    layout->addLayout(top);

    m_table = new QTableWidget(0, 4, this);
    m_table->setObjectName(QStringLiteral("entriesTableWidget"));
    const QStringList headers {tr("D"), tr("S"), tr("Name"), tr("Export name")};
    // The first two headings are single letters to fit the narrow columns, so their tooltips carry
    // the full words.
    for (int i = 0; i < headers.size(); ++i) {
        auto *header = new QTableWidgetItem(headers.at(i));
        if (i == 0)
            header->setToolTip(tr("Default"));
        else if (i == 1)
            header->setToolTip(tr("Selected"));
        m_table->setHorizontalHeaderItem(i, header);
    }
    m_table->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                             | QAbstractItemView::AnyKeyPressed);
    m_table->setDropIndicatorShown(false);
    m_table->setAlternatingRowColors(true);
    m_table->verticalHeader()->setMinimumSectionSize(20);
    m_table->verticalHeader()->setDefaultSectionSize(20);
    layout->addWidget(m_table);

    auto *legend = new QLabel(tr("D = Default     S = Selected"), this);
    legend->setObjectName(QStringLiteral("label"));
    layout->addWidget(legend);

    auto *bottom = new QHBoxLayout;
    bottom->setObjectName(QStringLiteral("horizontalLayout_2"));
    const QMargins margins = bottom->contentsMargins();
    bottom->setContentsMargins(margins.left(), margins.top(), margins.right(), 0);
    bottom->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    bottom->addWidget(makeButton(this, "applyButton", tr("OK"), ":/img/misc/checkbox_tick_24x24.png"));
    bottom->addWidget(makeButton(this, "discardButton", tr("Cancel"), ":/img/misc/close_24x24.png"));
    layout->addLayout(bottom);

    // Must run after the table and the buttons exist under their object names, because it matches
    // slots against the children present now. The row check boxes come later and are connected one
    // by one in addEntryRow().
    QMetaObject::connectSlotsByName(this);

    QHeaderView *header = m_table->horizontalHeader();
    header->setSectionResizeMode(0, QHeaderView::Fixed);
    header->setSectionResizeMode(1, QHeaderView::Fixed);
    header->setSectionResizeMode(NameColumn, QHeaderView::Stretch);
    header->setSectionResizeMode(ValueColumn, QHeaderView::Stretch);
    m_table->setColumnWidth(0, 20);
    m_table->setColumnWidth(1, 20);
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Nothing is selected yet; from here on the selection slot switches the button.
    m_deleteButton->setEnabled(false);
}

VyPDFAcroFormChoiceEntriesEditWidget::~VyPDFAcroFormChoiceEntriesEditWidget() = default;

QList<VyPDFChoiceEntry> VyPDFAcroFormChoiceEntriesEditWidget::editEntries(QWidget *p_parent,
                                                                          const QList<VyPDFChoiceEntry> &p_entries,
                                                                          bool p_multipleSelection, bool p_sorted,
                                                                          bool *p_cancelled)
{
    // Both blockers live until the function returns, so they cover the whole time the dialog is
    // open.
    VyPDFRenderBlocker renderBlocker;
    VyPDFPlatformPumpBlocker pumpBlocker;
    QPointer<VyCustomTitlebarWindow> window = newModalToolWindow(p_parent, tr("Edit entries"), true);
    // Closing must not destroy the window, because the editor inside it is still read afterwards.
    // The QPointers cover the other case, where the window is destroyed while the dialog runs.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->setWindowModality(Qt::WindowModal);
    QPointer<VyPDFAcroFormChoiceEntriesEditWidget> editor =
            new VyPDFAcroFormChoiceEntriesEditWidget(window, p_multipleSelection, p_sorted);
    for (const VyPDFChoiceEntry &entry : p_entries)
        editor->addEntryRow(entry.isDefault, entry.isSelected, entry.text, entry.value);
    // One sort after the last row, since addEntryRow() appends without sorting.
    editor->sortIfWanted();
    editor->m_deleteButton->setEnabled(false);
    execModalTitlebarWindow(window, editor);
    QList<VyPDFChoiceEntry> result;
    // An editor that is gone counts as cancelled, and the result stays empty.
    const bool cancelled = !editor || editor->m_cancelled;
    if (!cancelled)
        result = editor->entries();
    if (p_cancelled)
        *p_cancelled = cancelled;
    // Takes the editor with it as its child, so the entries have to be copied out before this.
    // Deleting null is harmless.
    delete window.data();
    return result;
}

void VyPDFAcroFormChoiceEntriesEditWidget::addEntryRow(bool p_default, bool p_selected, const QString &p_text,
                                                       const QString &p_value)
{
    // Setting an item raises cellChanged, and a sort at that point would move the half-filled row:
    // the export value would then go into whichever row now has this index. The old flag is
    // restored rather than cleared, so a call from inside another busy section leaves that section
    // busy.
    const bool busy = m_busy;
    m_busy = true;
    // Rows go in unsorted; sorting happens at the moments the caller picks.
    const bool sorting = m_table->isSortingEnabled();
    m_table->setSortingEnabled(false);
    const int row = m_table->rowCount();
    m_table->insertRow(row);
    // Wraps the check box in a container so that it can be centred in the cell. The clicked signal
    // is used because it reports user clicks and not setChecked(), so the clearing done by
    // keepSingle() does not call back into the slots.
    const auto makeCell = [this](bool p_checked, const QString &p_tip,
                                 void (VyPDFAcroFormChoiceEntriesEditWidget::*p_slot)(bool)) {
        auto *cell = new QWidget;
        cell->setToolTip(p_tip);
        auto *box = new QHBoxLayout(cell);
        box->setContentsMargins(0, 0, 0, 0);
        box->setSpacing(0);
        auto *check = new QCheckBox(cell);
        check->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        check->setToolTip(p_tip);
        check->setChecked(p_checked);
        box->addWidget(check, 0, Qt::AlignCenter);
        connect(check, &QCheckBox::clicked, this, p_slot);
        return cell;
    };
    // The table takes ownership of the cell widgets and, below, of the items.
    m_table->setCellWidget(row, 0,
                           makeCell(p_default, tr("Default"),
                                    &VyPDFAcroFormChoiceEntriesEditWidget::onDefaultSelectedCheckBoxClicked));
    m_table->setCellWidget(
            row, 1,
            makeCell(p_selected, tr("Selected"), &VyPDFAcroFormChoiceEntriesEditWidget::onSelectedCheckBoxClicked));
    m_table->setItem(row, NameColumn, new QTableWidgetItem(p_text));
    m_table->setItem(row, ValueColumn, new QTableWidgetItem(p_value));
    m_table->setSortingEnabled(sorting);
    m_busy = busy;
}

QList<VyPDFChoiceEntry> VyPDFAcroFormChoiceEntriesEditWidget::entries() const
{
    QList<VyPDFChoiceEntry> result;
    for (int row = 0; row < m_table->rowCount(); ++row) {
        const QTableWidgetItem *name = m_table->item(row, NameColumn);
        if (!name)
            continue;
        const QCheckBox *isDefault = cellCheckBox(m_table, row, 0);
        const QCheckBox *isSelected = cellCheckBox(m_table, row, 1);
        const QTableWidgetItem *value = m_table->item(row, ValueColumn);
        // A missing check box reads as false and a missing value item as empty text.
        result.append(VyPDFChoiceEntry(isDefault && isDefault->isChecked(), isSelected && isSelected->isChecked(),
                                       name->text(), value ? value->text() : QString()));
    }
    return result;
}

// A one-time sort, not a lasting mode, so it is called again after each step that can break the
// order. Names compare as text, so "Entry10" comes before "Entry2".
void VyPDFAcroFormChoiceEntriesEditWidget::sortIfWanted()
{
    if (m_sorted)
        m_table->sortItems(NameColumn, Qt::AscendingOrder);
}

void VyPDFAcroFormChoiceEntriesEditWidget::on_entriesTableWidget_itemSelectionChanged()
{
    // Only cells with items count here, so selecting nothing but check box cells leaves the button
    // disabled.
    m_deleteButton->setEnabled(!m_table->selectedItems().isEmpty());
}

void VyPDFAcroFormChoiceEntriesEditWidget::on_addButton_clicked()
{
    // Finds the lowest free number for the new name: with "Entry1" and "Entry3" in the table, n
    // stops at 2 and the row becomes "Entry2".
    QSet<QString> names;
    for (int row = 0; row < m_table->rowCount(); ++row)
        if (const QTableWidgetItem *item = m_table->item(row, NameColumn))
            names.insert(item->text());
    int n = 1;
    while (names.contains(tr("Entry") + QString::number(n)))
        ++n;
    addEntryRow(false, false, tr("Entry") + QString::number(n), QString());
    // The new row is the last one until the sort moves it. The item pointer stays valid across the
    // move, while a row number would not, so the cell to edit is found through the item.
    QTableWidgetItem *item = m_table->item(m_table->rowCount() - 1, NameColumn);
    sortIfWanted();
    m_table->setCurrentItem(item);
    m_table->editItem(item);
}

void VyPDFAcroFormChoiceEntriesEditWidget::on_deleteButton_clicked()
{
    // Two selected cells of one row report that row twice; the set keeps it once.
    QSet<int> rows;
    for (const QTableWidgetItem *item : m_table->selectedItems())
        rows.insert(item->row());
    QList<int> ordered = rows.values();
    // Removal runs from the bottom up, because removing a row shifts those below it. With rows 1
    // and 3 selected, removing 1 first would turn 3 into 2.
    std::sort(ordered.begin(), ordered.end(), std::greater<int>());
    for (int row : qAsConst(ordered))
        m_table->removeRow(row);
}

void VyPDFAcroFormChoiceEntriesEditWidget::on_applyButton_clicked()
{
    // m_cancelled starts as true, so closing the window in any way other than OK counts as
    // cancelling.
    m_cancelled = false;
    sortIfWanted();
    closeHostTitlebarWindow(this);
}

void VyPDFAcroFormChoiceEntriesEditWidget::on_discardButton_clicked()
{
    m_cancelled = true;
    closeHostTitlebarWindow(this);
}

// Clears the other boxes of the column when one is checked. Unchecking is let through, so a column
// may end up with no box checked at all.
void VyPDFAcroFormChoiceEntriesEditWidget::keepSingle(int p_column, bool p_checked)
{
    if (m_multipleSelection || !p_checked)
        return;
    // Relies on being reached directly from a check box signal. Without a sender, clicked is null
    // and the loop would clear the entire column.
    auto *clicked = qobject_cast<QCheckBox *>(sender());
    for (int row = 0; row < m_table->rowCount(); ++row) {
        QCheckBox *box = cellCheckBox(m_table, row, p_column);
        if (box && box != clicked)
            box->setChecked(false);
    }
}

void VyPDFAcroFormChoiceEntriesEditWidget::onDefaultSelectedCheckBoxClicked(bool p_checked)
{
    keepSingle(0, p_checked);
}

void VyPDFAcroFormChoiceEntriesEditWidget::onSelectedCheckBoxClicked(bool p_checked)
{
    keepSingle(1, p_checked);
}

void VyPDFAcroFormChoiceEntriesEditWidget::on_entriesTableWidget_cellChanged(int, int p_column)
{
    // Skips changes made by addEntryRow() and any raised while the sort below runs. A renamed
    // entry moves to its place at once; an edited export value does not affect the order.
    if (m_busy)
        return;
    m_busy = true;
    if (p_column == NameColumn)
        sortIfWanted();
    m_busy = false;
}
