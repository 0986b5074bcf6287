#pragma once

#include <fpdfview.h>

#include <QString>
#include <QWidget>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class VyDelayedNotification;
class VyPDFAcroFormFieldSelectionWidget;
class VyPDFAction;
class VyPDFDestinationEditWidget;
class VyStackedWidget;

// Edits an action with its chain of follow-up actions (Next), shown as a
// tree: the first action is the one top-level item, the follow-ups of an
// action its children. Below it a stack of pages edits the selected action.
// The editor works on its own deep copy and never touches the document or
// runs an action: the embedder fills it with setAction (then resetChanges),
// and on sDelayedChangesMade reads action() back and writes it when the
// user applies.
class VyPDFActionTreeEditWidget : public QWidget
{
    Q_OBJECT

public:
    // Property pages of actionPropertiesStackedWidget.
    enum Page {
        EmptyPage = 0,
        UnsupportedPage = 1,
        UriActionPage = 2,
        LaunchPage = 3,
        DestEditPage = 4,
        NamedActionPage = 5,
        FormResetPage = 6,
        FormSubmitPage = 7,
        JavaScriptPage = 8
    };
    static constexpr int UriMaxLength = 2083;
    static constexpr int FileMaxLength = 2048;

    explicit VyPDFActionTreeEditWidget(QWidget *p_parent = nullptr, bool p_showLabel = true);
    ~VyPDFActionTreeEditWidget() override;

    // Replaces the content with a deep copy of the action (the caller keeps
    // its own); a null action or document leaves the chain empty. Counts as
    // a change until resetChanges.
    void setAction(FPDF_DOCUMENT p_document, int p_pageCount, const VyPDFAction *p_action);
    // Forgets document, page count and chain (a change, too).
    void clear();
    // The edited chain, owned by the editor; null when it is empty.
    VyPDFAction *action() const { return m_rootAction; }
    bool hasChanges() const { return m_changed; }
    // Cancels a pending notification and clears the changed flag.
    void resetChanges();
    // Only "Javascript" can be created (field keystroke, format, validate and
    // calculate triggers); actions already there stay editable.
    void setJavaScriptOnly(bool p_javaScriptOnly);
    // The file of the embedder's document: a chosen file may be made
    // relative to its folder. Empty for a document without file.
    void setDocumentFilePath(const QString &p_path) { m_documentFilePath = p_path; }
    QString documentFilePath() const { return m_documentFilePath; }

    // The action of a tree item (null for none).
    static VyPDFAction *actionOfItem(const QTreeWidgetItem *p_item);
    // The text of a JavaScript action's line count ("2 Line(s)").
    static QString lineCountText(const QString &p_script);

    // The widgets, for embedders and tests.
    QTreeWidget *actionsTreeWidget() const { return m_tree; }
    QMenu *newActionMenu() const { return m_newMenu; }
    QToolButton *newActionButton() const { return m_newButton; }
    QToolButton *deleteActionButton() const { return m_deleteButton; }
    QToolButton *moveActionUpButton() const { return m_upButton; }
    QToolButton *moveActionDownButton() const { return m_downButton; }
    QLabel *actionPropertiesLabel() const { return m_propertiesLabel; }
    VyStackedWidget *actionPropertiesStackedWidget() const { return m_stack; }
    QLineEdit *uriLineEdit() const { return m_uriLineEdit; }
    QToolButton *uriOpenButton() const { return m_uriOpenButton; }
    QLineEdit *fileLineEdit() const { return m_fileLineEdit; }
    QToolButton *fileBrowseButton() const { return m_fileBrowseButton; }
    QComboBox *destTypeComboBox() const { return m_destTypeComboBox; }
    QLabel *remoteFileLabel() const { return m_remoteFileLabel; }
    QLineEdit *remoteFileLineEdit() const { return m_remoteFileLineEdit; }
    QToolButton *remoteFileBrowseButton() const { return m_remoteFileBrowseButton; }
    VyPDFDestinationEditWidget *destEditWidget() const { return m_destEditWidget; }
    QComboBox *namedActionComboBox() const { return m_namedActionComboBox; }
    QComboBox *formSubmitFormatComboBox() const { return m_formSubmitFormatComboBox; }
    QLineEdit *formSubmitUrlFileLineEdit() const { return m_formSubmitUrlFileLineEdit; }
    QLabel *formSubmitNonEditableLabel() const { return m_formSubmitNonEditableLabel; }
    QLabel *formSubmitNonEditableIconLabel() const { return m_formSubmitNonEditableIconLabel; }
    QLineEdit *javaScriptLineEdit() const { return m_javaScriptLineEdit; }
    QToolButton *javaScriptEditButton() const { return m_javaScriptEditButton; }
    // The field selection of the reset or submit page; null without one.
    VyPDFAcroFormFieldSelectionWidget *formResetFieldSelectionWidget() const;
    VyPDFAcroFormFieldSelectionWidget *formSubmitFieldSelectionWidget() const;

signals:
    // Once, on the next turn of the event loop, after one or more edits.
    void sDelayedChangesMade();

public slots:
    void on_newActionButton_triggered(QAction *p_action);
    void on_deleteActionButton_clicked();
    void on_moveActionUpButton_clicked();
    void on_moveActionDownButton_clicked();
    void on_actionsTreeWidget_currentItemChanged(QTreeWidgetItem *p_current, QTreeWidgetItem *p_previous);
    void on_uriLineEdit_textChanged(const QString &p_text);
    void on_uriOpenButton_clicked();
    void on_fileLineEdit_textChanged(const QString &p_text);
    void on_fileBrowseButton_clicked();
    void on_remoteFileLineEdit_textChanged(const QString &p_text);
    void on_remoteFileBrowseButton_clicked();
    void on_destTypeComboBox_currentIndexChanged(int p_index);
    void on_namedActionComboBox_currentIndexChanged(int p_index);
    void on_formSubmitUrlFileLineEdit_textChanged(const QString &p_text);
    void on_formSubmitFormatComboBox_currentIndexChanged(int p_index);
    void on_javaScriptEditButton_clicked();
    void onDestEditWidgetDelayedChangesMade();
    void onFormResetPageFieldSelectWidgetChanged();
    void onFormSubmitPageFieldSelectWidgetChanged();

private:
    void buildForm();
    QWidget *buildPage(int p_page);
    void raiseChange();
    void updateButtons();
    // Empties the tree and deletes the chain.
    void dropChain();
    void rebuildFieldSelectionPages();
    void rebuildFieldSelectionPage(QWidget *p_holder, bool p_reset);
    QTreeWidgetItem *newItem(VyPDFAction *p_action) const;
    VyPDFAction *currentAction() const;
    // A chosen file as full or, when the user wants, relative path; empty
    // when cancelled.
    QString chooseFile(const QString &p_filter);
    void setFormatToolTip(int p_index);
    static void showWhole(QLineEdit *p_edit, const QString &p_text, int p_limit);

    FPDF_DOCUMENT m_document = nullptr;
    int m_pageCount = 0;
    VyPDFAction *m_rootAction = nullptr;
    bool m_changed = false;
    bool m_filling = false;
    QString m_documentFilePath;
    VyDelayedNotification *m_pending = nullptr;

    QLabel *m_treeLabel = nullptr;
    QTreeWidget *m_tree = nullptr;
    QToolButton *m_upButton = nullptr;
    QToolButton *m_downButton = nullptr;
    QToolButton *m_newButton = nullptr;
    QToolButton *m_deleteButton = nullptr;
    QMenu *m_newMenu = nullptr;
    QLabel *m_propertiesLabel = nullptr;
    VyStackedWidget *m_stack = nullptr;
    QLineEdit *m_uriLineEdit = nullptr;
    QToolButton *m_uriOpenButton = nullptr;
    QLineEdit *m_fileLineEdit = nullptr;
    QToolButton *m_fileBrowseButton = nullptr;
    QComboBox *m_destTypeComboBox = nullptr;
    QLabel *m_remoteFileLabel = nullptr;
    QLineEdit *m_remoteFileLineEdit = nullptr;
    QToolButton *m_remoteFileBrowseButton = nullptr;
    VyPDFDestinationEditWidget *m_destEditWidget = nullptr;
    QComboBox *m_namedActionComboBox = nullptr;
    QWidget *m_formResetFields = nullptr;
    QComboBox *m_formSubmitFormatComboBox = nullptr;
    QLineEdit *m_formSubmitUrlFileLineEdit = nullptr;
    QLabel *m_formSubmitNonEditableIconLabel = nullptr;
    QLabel *m_formSubmitNonEditableLabel = nullptr;
    QWidget *m_formSubmitFields = nullptr;
    QLineEdit *m_javaScriptLineEdit = nullptr;
    QToolButton *m_javaScriptEditButton = nullptr;
};
