/*
 * Holds the widget pointers of the form field properties panel and small helpers that sort field
 * kinds and read flags. The pointers start null and setupUi has to fill them before a slot runs,
 * because the slots dereference them unchecked. Slot names such as on_tfNameLineEdit_textChanged
 * repeat the pointer names, so a widget, its object name and its slots have to be renamed
 * together. The widgets carry only what is shown; the choice entries, the actions and the current
 * length unit are kept in the panel itself.
 */
#pragma once

// The widgets of the form field properties panel, built in code with the
// object names its slots are connected by.

#include "VyPDFAcroFormFieldPropertiesSideMenu.h"

#include <QList>
#include <QVector>

class QGridLayout;

// Field kinds of VyPDFField_GetType grouped as the panel needs them.
inline bool vyIsCheckOrRadioKind(int p_kind)
{
    // Kinds 2 and 3 also satisfy vyIsButtonKind, so code that tells the groups apart has to test
    // this narrower pair first.
    return p_kind == 2 || p_kind == 3;
}
inline bool vyIsChoiceKind(int p_kind)
{
    return p_kind == 4 || p_kind == 5;
}
inline bool vyIsButtonKind(int p_kind)
{
    // The range is the check and radio kinds 2 and 3 plus kind 1; kind 0 and the choice kinds 4
    // and 5 fall outside.
    return p_kind >= 1 && p_kind <= 3;
}
// A flag read through one of the VyPDFField_Get...Flag functions, clear
// when the read fails.
inline int vyReadFieldFlag(int (*p_get)(VYPDF_ANNOTDICT, int, int *), VYPDF_ANNOTDICT p_widget, int p_index)
{
    // The result of p_get is ignored, so this zero is what a failed read returns as long as p_get
    // leaves the value alone.
    int value = 0;
    p_get(p_widget, p_index, &value);
    return value;
}

// Every widget of the form's fields in the engine's order (the caller holds
// the engine lock).
QVector<VYPDF_ANNOTDICT> vyAllFieldWidgets(FPDF_DOCUMENT p_document);

// Whether font size, alignment and multiline apply to a field of the kind
// under the look (0 plain, 1 styled, -1 none: never).
bool vyFieldTextSettingsAvailable(int p_kind, int p_look);

struct VyPDFAcroFormFieldPropertiesSideMenu::Form
{
    void setupUi(QWidget *p_panel);
    QList<QGroupBox *> groupBoxes() const;

    QLabel *fieldTypeLabel = nullptr;
    QScrollArea *scrollArea = nullptr;
    QWidget *scrollAreaWidgetContents = nullptr;

    QGroupBox *generalCbRbGroupBox = nullptr;
    QLabel *groupNameLabel = nullptr;
    QComboBox *groupNameComboBox = nullptr;
    QLabel *optionNameLabel = nullptr;
    QLineEdit *optionNameLineEdit = nullptr;
    // Decides which of the two name edits is open: ticked opens exportNameLineEdit, unticked opens
    // optionNameLineEdit.
    QCheckBox *exportNameCheckBox = nullptr;
    QLineEdit *exportNameLineEdit = nullptr;
    QCheckBox *flagCanToggleOffCheckBox = nullptr;
    QCheckBox *flagUnisonCheckBox = nullptr;
    QLabel *valueCbRbLabel = nullptr;
    // Locked together with the default value combo once a group, option or export name is edited.
    QComboBox *valueCbRbComboBox = nullptr;
    QLabel *defaultValueCbRbLabel = nullptr;
    QComboBox *defaultValueCbRbComboBox = nullptr;

    QGroupBox *genralGroupBox = nullptr;
    QLabel *nameLabel = nullptr;
    QLineEdit *nameLineEdit = nullptr;
    QCheckBox *altUINameCheckBox = nullptr;
    QLineEdit *altUINameLineEdit = nullptr;
    QCheckBox *exportMappingNameCheckBox = nullptr;
    QLineEdit *exportMappingNameLineEdit = nullptr;

    QGroupBox *generalTfGroupBox = nullptr;
    QLabel *tfNameLabel = nullptr;
    QLineEdit *tfNameLineEdit = nullptr;
    QCheckBox *tfAltUINameCheckBox = nullptr;
    QLineEdit *tfAltUINameLineEdit = nullptr;
    QCheckBox *tfExportMappingNameCheckBox = nullptr;
    QLineEdit *tfExportMappingNameLineEdit = nullptr;
    QLabel *tfTextLabel = nullptr;
    // The full text sits in the dynamic property "real-text", which editText reads instead of the
    // displayed text.
    QLineEdit *tfTextLineEdit = nullptr;
    QPushButton *tfTextEditButton = nullptr;
    QLabel *tfDefaultTextLabel = nullptr;
    QLineEdit *tfDefaultTextLineEdit = nullptr;
    QPushButton *tfDefaultTextEditButton = nullptr;

    QGroupBox *generalChoiceGroupBox = nullptr;
    QLabel *choiceNameLabel = nullptr;
    QLineEdit *choiceNameLineEdit = nullptr;
    QCheckBox *choiceAltUINameCheckBox = nullptr;
    QLineEdit *choiceAltUINameLineEdit = nullptr;
    QCheckBox *choiceExportMappingNameCheckBox = nullptr;
    QLineEdit *choiceExportMappingNameLineEdit = nullptr;
    QLabel *choiceEntriesLabel = nullptr;
    // Shows only a count such as "3 Entrie(s)"; the entries are in m_entries.
    QLineEdit *choiceEntriesLineEdit = nullptr;
    QPushButton *choiceEntriesEditButton = nullptr;

    QGroupBox *formFieldGroupBox = nullptr;
    QCheckBox *ffReadOnlyCheckBox = nullptr;
    QCheckBox *ffRequiredCheckBox = nullptr;
    QCheckBox *ffExportCheckBox = nullptr;
    QLabel *ffActionsLabel = nullptr;
    QLineEdit *ffActionsLineEdit = nullptr;
    QPushButton *ffActionsButton = nullptr;

    QGroupBox *posSizeRotGroupBox = nullptr;
    QLabel *leftLabel = nullptr;
    QDoubleSpinBox *leftDoubleSpinBox = nullptr;
    // The four unit combos act as one: a change in one is copied to the others and all four values
    // are converted.
    QComboBox *leftUnitComboBox = nullptr;
    QLabel *topLabel = nullptr;
    QDoubleSpinBox *topDoubleSpinBox = nullptr;
    QComboBox *topUnitComboBox = nullptr;
    QLabel *widthLabel = nullptr;
    QDoubleSpinBox *widthDoubleSpinBox = nullptr;
    QComboBox *widthUnitComboBox = nullptr;
    QLabel *heightLabel = nullptr;
    QDoubleSpinBox *heightDoubleSpinBox = nullptr;
    QComboBox *heightUnitComboBox = nullptr;
    QLabel *rotLabel = nullptr;
    QComboBox *rotComboBox = nullptr;

    QGroupBox *styleGroupBox = nullptr;
    QLabel *uiStyleLabel = nullptr;
    QComboBox *uiStyleComboBox = nullptr;
    QLabel *uiCheckShapeLabel = nullptr;
    QComboBox *uiCheckShapeComboBox = nullptr;
    QLabel *textHAlignLabel = nullptr;
    QComboBox *textHAlignComboBox = nullptr;
    QLabel *fontSizeLabel = nullptr;
    QComboBox *fontSizeComboBox = nullptr;
    // Sits in the style group but excludes the password, comb and file select boxes of the text
    // field group.
    QCheckBox *textMultilineCheckBox = nullptr;

    QGroupBox *captionsGroupBox = nullptr;
    QCheckBox *captionNormalCheckBox = nullptr;
    // Unticking a caption disables its edit but keeps the text, unlike the alternate and mapping
    // names, which are emptied.
    QLineEdit *captionNormalLineEdit = nullptr;
    QCheckBox *captionHoveredCheckBox = nullptr;
    QLineEdit *captionHoveredLineEdit = nullptr;
    QCheckBox *captionPressedCheckBox = nullptr;
    QLineEdit *captionPressedLineEdit = nullptr;

    QGroupBox *choiceGroupBox = nullptr;
    QCheckBox *cfEditableCheckBox = nullptr;
    QCheckBox *cfSortCheckBox = nullptr;
    QCheckBox *cfMultiSelectCheckBox = nullptr;
    QCheckBox *cfSpellCheckingCheckBox = nullptr;
    QCheckBox *cfCommitOnSelChangeCheckBox = nullptr;

    QGroupBox *textFieldGroupBox = nullptr;
    // Tied to the comb box: ticking combs ticks this one and opens the spin box, and unticking
    // this one clears combs.
    QCheckBox *tfMaxLenCheckBox = nullptr;
    QSpinBox *tfMaxLenSpinBox = nullptr;
    QCheckBox *tfPasswordCheckBox = nullptr;
    QCheckBox *tfCombsCheckBox = nullptr;
    QCheckBox *tfFileSelectCheckBox = nullptr;
    QCheckBox *tfScrollsCheckBox = nullptr;
    QCheckBox *tfSpellCheckingCheckBox = nullptr;
    QCheckBox *tfRichTextCheckBox = nullptr;

    QPushButton *applyButton = nullptr;
    QPushButton *revertButton = nullptr;
};
