#pragma once

#include "VyPDFFieldSelection.h"

#include <fpdfview.h>

#include <QIcon>
#include <QWidget>

class QCheckBox;
class QPushButton;
class QRadioButton;
class QTreeWidget;
class QTreeWidgetItem;

// Chooses the fields an operation addresses: all fields, the checked ones
// or all but the checked ones, each checked field by reference (box in
// column "R" checked) or by name. A modal dialog (selectFields) or embedded
// in an action editor page (no buttons, no margins).
class VyPDFAcroFormFieldSelectionWidget : public QWidget
{
    Q_OBJECT

public:
    struct Result
    {
        bool cancelled = true;
        VyPDFFieldSelection selection;
    };

    // Null texts select the default ones.
    VyPDFAcroFormFieldSelectionWidget(QWidget *p_parent, FPDF_DOCUMENT p_document, int p_pageCount,
                                      const QString &p_allText = QString(), const QString &p_selectedText = QString(),
                                      const QString &p_allButSelectedText = QString(), bool p_showByReference = false,
                                      bool p_showLegend = false, bool p_embedded = false,
                                      const QString &p_warningText = QString());

    VyPDFFieldSelection selection() const;
    // Shows the selection without emitting sChanged.
    void setSelection(const VyPDFFieldSelection &p_selection);
    bool isCancelled() const { return m_cancelled; }

    QTreeWidget *tree() const { return m_tree; }
    QRadioButton *allButton() const { return m_all; }
    QRadioButton *selectedButton() const { return m_selected; }
    QRadioButton *allButSelectedButton() const { return m_allButSelected; }
    QPushButton *okButton() const { return m_okButton; }
    QPushButton *cancelButton() const { return m_cancelButton; }
    // The by-reference box of an item (column 1); null without one, and
    // while the column is hidden.
    QCheckBox *byReferenceBox(QTreeWidgetItem *p_item) const;
    // Checked: by reference; unchecked: by name; partial for a parent of
    // both.
    Qt::CheckState byReferenceState(QTreeWidgetItem *p_item) const;

    static Result selectFields(QWidget *p_parent, const QString &p_title, FPDF_DOCUMENT p_document, int p_pageCount,
                               const QString &p_allText, const QString &p_selectedText,
                               const QString &p_allButSelectedText, bool p_showByReference, bool p_showLegend,
                               const QString &p_warningText);

signals:
    void sChanged();

public slots:
    void onFirstShown();
    void onSelectAllRadioButtonClicked(bool p_checked);
    void onSelectIncludeRadioButtonClicked(bool p_checked);
    void onSelectExcludeRadioButtonClicked(bool p_checked);
    void onTreeWidgetItemChanged(QTreeWidgetItem *p_item, int p_column);
    void onTreeWidgetItemByRefOrNameCheckBoxClicked(bool p_checked);
    void onOKButtonClicked();
    void onCancelButtonClicked();

protected:
    void showEvent(QShowEvent *p_event) override;

private:
    void fillTree();
    QTreeWidgetItem *addItem(QTreeWidgetItem *p_parent, const QString &p_text, const QString &p_toolTip,
                             const QIcon &p_icon, VYPDF_ANNOTDICT p_widget, int p_pageIndex);
    QString itemLabel(VYPDF_ANNOTDICT p_widget, int p_pageIndex, bool p_fieldItem) const;
    // Three-state checks and boxes of every item with children, from the
    // leaves up.
    void recomputeChecks(QTreeWidgetItem *p_item);
    void recomputeBoxes(QTreeWidgetItem *p_item);
    void setByReferenceState(QTreeWidgetItem *p_item, Qt::CheckState p_state);
    // The check box of column 1, once the item is in the tree.
    void addByReferenceBox(QTreeWidgetItem *p_item);

    bool m_shownOnce = false;
    bool m_embedded;
    bool m_showByReference;
    bool m_cancelled = true;
    FPDF_DOCUMENT m_document;
    int m_pageCount;
    QIcon m_panelIcon;
    QIcon m_typeIcons[8];
    QRadioButton *m_all = nullptr;
    QRadioButton *m_selected = nullptr;
    QRadioButton *m_allButSelected = nullptr;
    QTreeWidget *m_tree = nullptr;
    QPushButton *m_okButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
    bool m_updating = false;
};
