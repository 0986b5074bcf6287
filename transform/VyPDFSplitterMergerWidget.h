#pragma once

#include "VyQPDFFileToolWidget.h"

#include <QIcon>
#include <QStyledItemDelegate>
#include <QWidget>

#include <functional>

class QListWidget;
class QListWidgetItem;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

// Lets only the file name of an output (column 0 of a top-level entry) and
// the page selection of a linked input (column 1 of a child) be edited.
class OutputTreeWidgetSpecialEditDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget *createEditor(QWidget *p_parent, const QStyleOptionViewItem &p_option,
                          const QModelIndex &p_index) const override;
};

// The "Split & Merge Tool": input PDF files on the left, planned output
// files on the right, each made of page selections of linked inputs in
// order. qpdf writes the outputs one after another with a status per output.
// Works on files only; no setting is read or written.
class VyPDFSplitterMergerWidget : public VyQPDFFileToolWidget
{
    Q_OBJECT

public:
    using OutputState = VyQPDFEntryState;

    // Item data of input entries and of linked input entries (copied).
    enum InputRole {
        PathRole = Qt::UserRole + 1,
        FileNameRole = Qt::UserRole + 2,
        PageCountRole = Qt::UserRole + 3,
        EncryptedRole = Qt::UserRole + 4,
        PasswordRole = Qt::UserRole + 5,
        PageSelectionRole = Qt::UserRole + 6,
        IdentityRole = Qt::UserRole + 7,
    };
    // Item data of output entries: PathRole, FileNameRole and this.
    static constexpr int StateRole = VyQPDFToolSupport::EntryStateRole;

    // Opens the tool application-modal over p_parent's window and returns
    // when it has closed.
    static void openModal(QWidget *p_parent);

    explicit VyPDFSplitterMergerWidget(QWidget *p_parent = nullptr);

    // Letters, digits, "_" and "." only; "." and ".." are refused.
    static bool isValidOutputFileName(const QString &p_name);
    // Whether an output other than p_skip has the path (letter case ignored).
    bool isOutputPathInList(const QString &p_path, const QTreeWidgetItem *p_skip) const;
    // qpdf's arguments for one output entry, writing to p_target; empty when
    // no linked input contributes a page. p_tooManyPages is set when the
    // output would hold more pages than a selection may yield.
    QStringList outputArguments(const QTreeWidgetItem *p_output, const QString &p_target,
                                bool *p_tooManyPages = nullptr) const;

    void changeOutputFolder(QTreeWidgetItem *p_output);
    void showMoreInformation();

    static QString outputFileToolTip(const QString &p_path);
    static QString linkedInputToolTip(const QString &p_path);
    static QString pageSelectionToolTip();

private slots:
    void onAddInputFilesButtonClicked();
    void onRemoveSelectedInputFilesButtonClicked();
    void onRefInputFilesToOutputButtonClicked();
    void onSplitInputFilesIntoGroupsOfPagesButtonClicked();
    void onAddOutputFileButtonClicked();
    void onRemoveSelectedOutputFilesButtonClicked();
    void onChangeOutputFileDirectoryButtonClicked();
    void onUnfoldAllOutputFilesButtonClicked();
    void onFoldAllOutputFilesButtonClicked();
    void onInputListWidgetItemSelectionChanged();
    void onOutputTreeWidgetItemSelectionChanged();
    void onOutputTreeWidgetItemChanged(QTreeWidgetItem *p_item, int p_column);
    void onOutputTreeWidgetItemEntered(QTreeWidgetItem *p_item, int p_column);
    void onOutputTreeWidgetRightClicked(const QPoint &p_position);
    void onStartButtonClicked();
    void onRestartButtonClicked();

protected:
    QTreeWidget *entryList() const override;
    void removeEntry(QTreeWidgetItem *p_entry) override;

private:
    void buildForm();
    QToolButton *makeToolButton(QWidget *p_parent, const char *p_name, const QString &p_text, const QString &p_icon,
                                int p_iconSize, bool p_withText, const QString &p_whatsThis);
    QTreeWidgetItem *addOutputEntry(const QString &p_path);
    void addLinkedEntry(QTreeWidgetItem *p_output, const QVariantList &p_input, const QString &p_selection);
    static QVariantList inputValues(const QListWidgetItem *p_input);
    // The first free name "<p_name(0)>" or numbered one; empty when the
    // numbers up to the limit are all taken.
    QString freeOutputPath(const std::function<QString(int)> &p_name) const;
    bool isTaken(const QString &p_path) const;
    void deleteOutputItem(QTreeWidgetItem *p_item);
    void onOutputFileNameEdited(QTreeWidgetItem *p_output);
    void onPageSelectionEdited(QTreeWidgetItem *p_linked);
    void setCellText(QTreeWidgetItem *p_item, int p_column, const QString &p_text);
    void updateButtonStates();
    void setEditable(bool p_editable);
    void showError(const QString &p_text);
    void setOutputStatus(QTreeWidgetItem *p_output, int p_state, const QString &p_message);

    QIcon m_pencilIcon;
    bool m_suppressChanges = false;
    QTreeWidgetItem *m_hoveredItem = nullptr;
    int m_hoveredColumn = -1;

    QListWidget *m_inputListWidget = nullptr;
    QTreeWidget *m_outputTreeWidget = nullptr;
    QWidget *m_inputButtons = nullptr;
    QWidget *m_middleButtons = nullptr;
    QWidget *m_outputButtons = nullptr;
    QToolButton *m_removeInputButton = nullptr;
    QToolButton *m_refInputButton = nullptr;
    QToolButton *m_splitButton = nullptr;
    QToolButton *m_removeOutputButton = nullptr;
    QToolButton *m_changeDirectoryButton = nullptr;
};
