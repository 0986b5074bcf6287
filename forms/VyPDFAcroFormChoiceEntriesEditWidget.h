#pragma once

#include "VyPDFAcroFormFieldHelper.h"

#include <QList>
#include <QWidget>

class QPushButton;
class QTableWidget;

// The modal "Edit entries" dialog of a combo or list box: one row per
// option with its Default and Selected check boxes (columns 0 and 1), its
// display text and its export value. Without multiple selection, checking
// a box clears the same column in every other row; with sorting the rows
// stay in ascending order of their names. Never touches the document.
class VyPDFAcroFormChoiceEntriesEditWidget : public QWidget
{
    Q_OBJECT

public:
    VyPDFAcroFormChoiceEntriesEditWidget(QWidget *p_parent, bool p_multipleSelection, bool p_sorted);
    ~VyPDFAcroFormChoiceEntriesEditWidget() override;

    // Shows the dialog over the parent's window and returns the edited
    // entries; empty with *p_cancelled true when the user did not confirm.
    static QList<VyPDFChoiceEntry> editEntries(QWidget *p_parent, const QList<VyPDFChoiceEntry> &p_entries,
                                               bool p_multipleSelection, bool p_sorted, bool *p_cancelled);

    void addEntryRow(bool p_default, bool p_selected, const QString &p_text, const QString &p_value);
    // The rows from the top; rows without a name item are left out.
    QList<VyPDFChoiceEntry> entries() const;
    bool isCancelled() const { return m_cancelled; }

    QTableWidget *table() const { return m_table; }
    QPushButton *addButton() const { return m_addButton; }
    QPushButton *deleteButton() const { return m_deleteButton; }

public slots:
    void on_entriesTableWidget_itemSelectionChanged();
    void on_addButton_clicked();
    void on_deleteButton_clicked();
    void on_applyButton_clicked();
    void on_discardButton_clicked();
    void onDefaultSelectedCheckBoxClicked(bool p_checked);
    void onSelectedCheckBoxClicked(bool p_checked);
    void on_entriesTableWidget_cellChanged(int p_row, int p_column);

private:
    void sortIfWanted();
    void keepSingle(int p_column, bool p_checked);

    QTableWidget *m_table = nullptr;
    QPushButton *m_addButton = nullptr;
    QPushButton *m_deleteButton = nullptr;
    bool m_cancelled = true;
    bool m_multipleSelection = false;
    bool m_sorted = false;
    bool m_busy = false;
};
