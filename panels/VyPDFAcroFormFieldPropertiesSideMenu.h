#pragma once

#include "VyPDFSideMenu.h"

#include "VyPDFAcroFormFieldHelper.h"
#include "VyPDFDocumentView.h"
#include "VyPDFProperties.h"

#include <fpdf_formfill.h>

#include <QList>
#include <QPair>
#include <QPointer>
#include <QWidget>

#include <memory>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QSpinBox;
class VyPDFActionTriggerMap;

// The "props" page of form fields (side menu id 9, properties type 3): the
// properties of one widget, of a check box or radio group as a whole, or of
// the whole form, read from the engine at every load. The user edits working
// copies in its widgets; Apply writes every difference in one run (all
// checks first, the appearance question asked without the engine lock, the
// writes under it), emits the record's sEdited with the edited flags and
// sends one change report {2, 9} type 2, flag 32. Revert reloads.
//
// The widgets carry the object names the slots are connected by; tests and
// style sheets find them by those names.
class VyPDFAcroFormFieldPropertiesSideMenu : public QWidget, public VyPDFPropertiesSideMenu, public VyPDFReportReceiver
{
    Q_OBJECT

public:
    VyPDFAcroFormFieldPropertiesSideMenu(QWidget *p_parent, QWidget *p_documentView);
    ~VyPDFAcroFormFieldPropertiesSideMenu() override;

    QString title() const override;

    VyPDFAcroFormFieldProperties *loadedProperties() const { return m_record; }
    const QList<VyPDFChoiceEntry> &workingEntries() const { return m_entries; }
    VyPDFActionTriggerMap *workingTriggerMap() const { return m_triggerMap.get(); }
    int unit() const { return m_unit; }
    bool isRectEdited() const { return m_rectEdited; }
    bool isGroupNameEdited() const { return m_groupNameEdited; }
    bool isOptionNamesEdited() const { return m_optionNamesEdited; }
    bool isActionsEdited() const { return m_actionsEdited; }

    void receiveReport(VyReport *p_report) override { onDocumentChangeReport(p_report); }
    void onDocumentChangeReport(VyReport *p_report);

    // Fill helpers shared by loading, Apply and the editing reactions; the
    // fill operations take the engine lock, groupsOfKind and groupKids expect
    // it held.
    void fillCheckRadioGeneral(FPDF_DOCUMENT p_document, VYPDF_ANNOTDICT p_widget, int p_kind, bool p_keepGroupList);
    void fillSelectionCombos(FPDF_DOCUMENT p_document, VYPDF_ANNOTDICT p_widget, int p_kind);
    static QList<QPair<QString, VYPDF_ANNOTDICT>> groupsOfKind(FPDF_DOCUMENT p_document, int p_kind);
    static QList<VYPDF_ANNOTDICT> groupKids(VYPDF_ANNOTDICT p_widget);
    void fillRectangle(VYPDF_ANNOTDICT p_widget, int p_pageIndex, bool p_grouped);
    void markModified();
    void restoreApplyState(bool p_enabled);
    void changeUnit(int p_old, int p_new);

public slots:
    void on_applyButton_clicked();
    void on_revertButton_clicked();

    void on_nameLineEdit_textChanged(const QString &);
    void on_tfNameLineEdit_textChanged(const QString &);
    void on_choiceNameLineEdit_textChanged(const QString &);
    void on_altUINameLineEdit_textChanged(const QString &);
    void on_tfAltUINameLineEdit_textChanged(const QString &);
    void on_choiceAltUINameLineEdit_textChanged(const QString &);
    void on_exportMappingNameLineEdit_textChanged(const QString &);
    void on_tfExportMappingNameLineEdit_textChanged(const QString &);
    void on_choiceExportMappingNameLineEdit_textChanged(const QString &);
    void on_captionNormalLineEdit_textChanged(const QString &);
    void on_captionHoveredLineEdit_textChanged(const QString &);
    void on_captionPressedLineEdit_textChanged(const QString &);
    void on_fontSizeComboBox_currentTextChanged(const QString &);
    void on_rotComboBox_currentIndexChanged(int);
    void on_valueCbRbComboBox_currentIndexChanged(int);
    void on_defaultValueCbRbComboBox_currentIndexChanged(int);
    void on_uiCheckShapeComboBox_currentIndexChanged(int);
    void on_textHAlignComboBox_currentIndexChanged(int);
    void on_tfMaxLenSpinBox_valueChanged(int);
    void on_flagCanToggleOffCheckBox_clicked(bool);
    void on_flagUnisonCheckBox_clicked(bool);
    void on_ffReadOnlyCheckBox_clicked(bool);
    void on_ffRequiredCheckBox_clicked(bool);
    void on_ffExportCheckBox_clicked(bool);
    void on_cfSpellCheckingCheckBox_clicked(bool);
    void on_cfCommitOnSelChangeCheckBox_clicked(bool);

    void on_leftDoubleSpinBox_valueChanged(double);
    void on_topDoubleSpinBox_valueChanged(double);
    void on_widthDoubleSpinBox_valueChanged(double);
    void on_heightDoubleSpinBox_valueChanged(double);
    void on_leftUnitComboBox_currentIndexChanged(int p_index);
    void on_topUnitComboBox_currentIndexChanged(int p_index);
    void on_widthUnitComboBox_currentIndexChanged(int p_index);
    void on_heightUnitComboBox_currentIndexChanged(int p_index);

    void on_altUINameCheckBox_clicked(bool p_checked);
    void on_tfAltUINameCheckBox_clicked(bool p_checked);
    void on_choiceAltUINameCheckBox_clicked(bool p_checked);
    void on_exportMappingNameCheckBox_clicked(bool p_checked);
    void on_tfExportMappingNameCheckBox_clicked(bool p_checked);
    void on_choiceExportMappingNameCheckBox_clicked(bool p_checked);
    void on_captionNormalCheckBox_clicked(bool p_checked);
    void on_captionHoveredCheckBox_clicked(bool p_checked);
    void on_captionPressedCheckBox_clicked(bool p_checked);

    void on_textMultilineCheckBox_clicked(bool p_checked);
    void on_tfSpellCheckingCheckBox_clicked(bool p_checked);
    void on_tfCombsCheckBox_clicked(bool p_checked);
    void on_tfPasswordCheckBox_clicked(bool p_checked);
    void on_tfFileSelectCheckBox_clicked(bool p_checked);
    void on_tfRichTextCheckBox_clicked(bool p_checked);
    void on_tfScrollsCheckBox_clicked(bool p_checked);
    void on_tfMaxLenCheckBox_clicked(bool p_checked);
    void on_cfEditableCheckBox_clicked(bool p_checked);
    void on_cfMultiSelectCheckBox_clicked(bool p_checked);
    void on_cfSortCheckBox_clicked(bool p_checked);

    void on_groupNameComboBox_currentTextChanged(const QString &);
    void on_optionNameLineEdit_textChanged(const QString &);
    void on_exportNameLineEdit_textChanged(const QString &);
    void on_exportNameCheckBox_clicked(bool p_checked);
    void on_uiStyleComboBox_currentIndexChanged(int p_index);

    void on_tfTextEditButton_clicked();
    void on_tfDefaultTextEditButton_clicked();
    void on_choiceEntriesEditButton_clicked();
    void on_ffActionsButton_clicked();

    void onOptionNamesEdited();

protected:
    void loadProperties(VyPDFProperties *p_properties) override;
    void unloadProperties(VyPDFProperties *p_properties) override;
    // Fills the group name list when its box is first focused or clicked.
    bool eventFilter(QObject *p_watched, QEvent *p_event) override;

private:
    struct Form;
    class ApplyRun;
    friend class ApplyRun;

    void buildForm();
    bool applyEnabled() const;
    // The record's widget is still one of the document's.
    bool widgetExists() const;
    // Empties the panel (the loaded widget went away): no record, no
    // working copies, every box hidden.
    void dropRecord();
    FPDF_FORMHANDLE currentFormHandle() const;
    void editText(QLineEdit *p_edit, const QString &p_title);
    void setEditorText(QLineEdit *p_edit, const QString &p_text, bool p_multiline);
    void updateTextSettings(int p_kind, int p_look);
    QString triggerCountText() const;

    std::unique_ptr<Form> m_form;
    // Not owned: the fields panel owns it; guarded, it may go first.
    QPointer<VyPDFAcroFormFieldProperties> m_record;
    int m_unit = 1;
    bool m_loading = false;
    bool m_unitChangeGuard = false;
    bool m_rectEdited = false;
    bool m_groupNameEdited = false;
    bool m_optionNamesEdited = false;
    bool m_actionsEdited = false;
    QList<VyPDFChoiceEntry> m_entries;
    std::unique_ptr<VyPDFActionTriggerMap> m_triggerMap;
    // The kind whose groups the group name list is yet to list (a load
    // leaves the list empty and shows only the name: reading every group of
    // a big form takes tens of milliseconds); VyPDFFieldType_None when
    // the list is filled or no check box or radio button is loaded.
    int m_pendingGroupListKind = 0;
    // Fills the group name list when a load left it pending; the edit
    // text stays.
    void fillPendingGroupList();
    // The widgets of the loaded group, compared by value with removal
    // reports (never read through).
    QList<VYPDF_ANNOTDICT> m_loadedWidgets;
};
