// The editing reactions of the form field properties panel: they keep its
// widgets consistent with each other and with the working copies and enable
// Apply and Revert; the document is untouched until Apply.

#include "VyPDFAcroFormFieldPropertiesForm.h"
#include "VyPDFAcroFormFieldPropertiesSideMenu.h"

#include "VyPDFAcroFormChoiceEntriesEditWidget.h"
#include "VyPDFAcroFormFieldActionsEditWidget.h"
#include "VyPDFAction.h"

#include "VyPDFLibrary.h"

#include "VyHelpers.h"
#include "VyLengthUnits.h"
#include "VyMessageBox.h"

#include <vypdf_field.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

namespace {

// Sets m_loading for the changes one reaction makes to other widgets.
class LoadingScope
{
public:
    // The earlier value is kept instead of assuming false, so scopes can nest: an inner scope
    // finds true and puts back true, and only the outermost one returns the flag to false. The
    // flag is held by reference and has to outlive the scope.
    explicit LoadingScope(bool &p_flag) : m_flag(p_flag), m_old(p_flag) { m_flag = true; }
    ~LoadingScope() { m_flag = m_old; }
    Q_DISABLE_COPY(LoadingScope)

private:
    bool &m_flag;
    bool m_old;
};

// setChecked does not emit clicked, so the _clicked slots of these boxes stay silent. Exclusions
// therefore do not cascade, and whatever such a slot would also have done, for example enabling a
// spin box, has to be done by the caller.
void uncheck(std::initializer_list<QCheckBox *> p_boxes)
{
    for (QCheckBox *box : p_boxes)
        box->setChecked(false);
}

} // namespace

// ---- Plain edits -----------------------------------------------------------------------

#define VY_ENABLE_ON(slot, type) \
    void VyPDFAcroFormFieldPropertiesSideMenu::slot(type) \
    { \
        markModified(); \
    }

// These slots do not test m_loading themselves. textChanged and the index signals also fire for
// changes made in code, as when unticking an alternate name clears its edit, and markModified then
// runs with m_loading set. The clicked signals come only from real clicks.
VY_ENABLE_ON(on_nameLineEdit_textChanged, const QString &)
VY_ENABLE_ON(on_tfNameLineEdit_textChanged, const QString &)
VY_ENABLE_ON(on_choiceNameLineEdit_textChanged, const QString &)
VY_ENABLE_ON(on_altUINameLineEdit_textChanged, const QString &)
VY_ENABLE_ON(on_tfAltUINameLineEdit_textChanged, const QString &)
VY_ENABLE_ON(on_choiceAltUINameLineEdit_textChanged, const QString &)
VY_ENABLE_ON(on_exportMappingNameLineEdit_textChanged, const QString &)
VY_ENABLE_ON(on_tfExportMappingNameLineEdit_textChanged, const QString &)
VY_ENABLE_ON(on_choiceExportMappingNameLineEdit_textChanged, const QString &)
VY_ENABLE_ON(on_captionNormalLineEdit_textChanged, const QString &)
VY_ENABLE_ON(on_captionHoveredLineEdit_textChanged, const QString &)
VY_ENABLE_ON(on_captionPressedLineEdit_textChanged, const QString &)
VY_ENABLE_ON(on_fontSizeComboBox_currentTextChanged, const QString &)
VY_ENABLE_ON(on_rotComboBox_currentIndexChanged, int)
VY_ENABLE_ON(on_valueCbRbComboBox_currentIndexChanged, int)
VY_ENABLE_ON(on_defaultValueCbRbComboBox_currentIndexChanged, int)
VY_ENABLE_ON(on_uiCheckShapeComboBox_currentIndexChanged, int)
VY_ENABLE_ON(on_textHAlignComboBox_currentIndexChanged, int)
VY_ENABLE_ON(on_tfMaxLenSpinBox_valueChanged, int)
VY_ENABLE_ON(on_flagCanToggleOffCheckBox_clicked, bool)
VY_ENABLE_ON(on_flagUnisonCheckBox_clicked, bool)
VY_ENABLE_ON(on_ffReadOnlyCheckBox_clicked, bool)
VY_ENABLE_ON(on_ffRequiredCheckBox_clicked, bool)
VY_ENABLE_ON(on_ffExportCheckBox_clicked, bool)
VY_ENABLE_ON(on_cfSpellCheckingCheckBox_clicked, bool)
VY_ENABLE_ON(on_cfCommitOnSelChangeCheckBox_clicked, bool)

#undef VY_ENABLE_ON

#define VY_RECT_EDIT(slot) \
    void VyPDFAcroFormFieldPropertiesSideMenu::slot(double) \
    { \
        if (m_loading) \
            return; \
        m_rectEdited = true; \
        markModified(); \
    }

VY_RECT_EDIT(on_leftDoubleSpinBox_valueChanged)
VY_RECT_EDIT(on_topDoubleSpinBox_valueChanged)
VY_RECT_EDIT(on_widthDoubleSpinBox_valueChanged)
VY_RECT_EDIT(on_heightDoubleSpinBox_valueChanged)

#undef VY_RECT_EDIT

#define VY_UNIT_EDIT(slot) \
    void VyPDFAcroFormFieldPropertiesSideMenu::slot(int p_index) \
    { \
        if (m_loading || m_unitChangeGuard) \
            return; \
        changeUnit(m_unit, p_index); \
    }

VY_UNIT_EDIT(on_leftUnitComboBox_currentIndexChanged)
VY_UNIT_EDIT(on_topUnitComboBox_currentIndexChanged)
VY_UNIT_EDIT(on_widthUnitComboBox_currentIndexChanged)
VY_UNIT_EDIT(on_heightUnitComboBox_currentIndexChanged)

#undef VY_UNIT_EDIT

void VyPDFAcroFormFieldPropertiesSideMenu::changeUnit(int p_old, int p_new)
{
    // The new index has to lie in 0 to VyLengthUnitCount - 1; a combo without a selection reports
    // -1 and is turned away here. An unchanged unit returns too, which avoids a needless round of
    // conversion.
    if (m_unitChangeGuard || p_old == p_new || p_new < 0 || p_new >= VyLengthUnitCount)
        return;
    // Setting the other combos emits currentIndexChanged, which leads back to this method; the
    // guard makes those calls return at once.
    m_unitChangeGuard = true;
    // Changing the unit only changes how the rectangle is written, not the rectangle. The flag is
    // saved here and put back below, so values rounded by the spin boxes during conversion do not
    // count as an edit.
    const bool rectEdited = m_rectEdited;
    {
        // Keeps the value slots from setting m_rectEdited while the boxes are rewritten.
        LoadingScope scope(m_loading);
        Form &f = *m_form;
        // The combo the user changed is in this list as well and already shows p_new, so it is
        // skipped.
        for (QComboBox *combo : {f.leftUnitComboBox, f.topUnitComboBox, f.widthUnitComboBox, f.heightUnitComboBox})
            if (combo->currentIndex() != p_new)
                combo->setCurrentIndex(p_new);
        // Each value is read in the old unit and written back in the new one, so this has to run
        // exactly once per change; a second pass would convert numbers that are already converted.
        for (QDoubleSpinBox *box :
             {f.leftDoubleSpinBox, f.topDoubleSpinBox, f.widthDoubleSpinBox, f.heightDoubleSpinBox})
            box->setValue(convertLength(box->value(), p_old, p_new));
    }
    // Records the unit the four boxes are now in, which the unit slots pass as p_old at the next
    // change.
    m_unit = p_new;
    m_rectEdited = rectEdited;
    // The buttons are enabled directly, so a mere unit change can be applied or reverted too, but
    // only while a record is loaded.
    m_form->applyButton->setEnabled(m_record != nullptr);
    m_form->revertButton->setEnabled(m_record != nullptr);
    m_unitChangeGuard = false;
}

// ---- Names and captions --------------------------------------------------------------

#define VY_NAME_CHECK(slot, edit, empties) \
    void VyPDFAcroFormFieldPropertiesSideMenu::slot(bool p_checked) \
    { \
        if (m_loading) \
            return; \
        { \
            LoadingScope scope(m_loading); \
            m_form->edit->setEnabled(p_checked); \
            if (empties && !p_checked) \
                m_form->edit->clear(); \
        } \
        markModified(); \
    }

// The last argument decides what unticking does to the text. With true the edit is emptied as well
// as disabled, so ticking again starts blank; with false, as for the captions, the text stays and
// returns when the box is ticked again.
VY_NAME_CHECK(on_altUINameCheckBox_clicked, altUINameLineEdit, true)
VY_NAME_CHECK(on_tfAltUINameCheckBox_clicked, tfAltUINameLineEdit, true)
VY_NAME_CHECK(on_choiceAltUINameCheckBox_clicked, choiceAltUINameLineEdit, true)
VY_NAME_CHECK(on_exportMappingNameCheckBox_clicked, exportMappingNameLineEdit, true)
VY_NAME_CHECK(on_tfExportMappingNameCheckBox_clicked, tfExportMappingNameLineEdit, true)
VY_NAME_CHECK(on_choiceExportMappingNameCheckBox_clicked, choiceExportMappingNameLineEdit, true)
VY_NAME_CHECK(on_captionNormalCheckBox_clicked, captionNormalLineEdit, false)
VY_NAME_CHECK(on_captionHoveredCheckBox_clicked, captionHoveredLineEdit, false)
VY_NAME_CHECK(on_captionPressedCheckBox_clicked, captionPressedLineEdit, false)

#undef VY_NAME_CHECK

// ---- Text field and choice flags -----------------------------------------------------

#define VY_FLAG_REACTION(slot, onChecked, onUnchecked) \
    void VyPDFAcroFormFieldPropertiesSideMenu::slot(bool p_checked) \
    { \
        if (m_loading) \
            return; \
        { \
            LoadingScope scope(m_loading); \
            Form &f = *m_form; \
            Q_UNUSED(f) \
            if (p_checked) { \
                onChecked; \
            } else { \
                onUnchecked; \
            } \
        } \
        markModified(); \
    }

VY_FLAG_REACTION(on_textMultilineCheckBox_clicked,
                 uncheck({f.tfPasswordCheckBox, f.tfCombsCheckBox, f.tfFileSelectCheckBox}), )
VY_FLAG_REACTION(on_tfSpellCheckingCheckBox_clicked,
                 uncheck({f.tfPasswordCheckBox, f.tfCombsCheckBox, f.tfFileSelectCheckBox}), )
VY_FLAG_REACTION(on_tfCombsCheckBox_clicked, uncheck({f.textMultilineCheckBox}); f.tfMaxLenCheckBox->setChecked(true);
                 f.tfMaxLenSpinBox->setEnabled(true);
                 uncheck({f.tfPasswordCheckBox, f.tfScrollsCheckBox, f.tfSpellCheckingCheckBox, f.tfFileSelectCheckBox,
                          f.tfRichTextCheckBox}), )
VY_FLAG_REACTION(on_tfPasswordCheckBox_clicked,
                 uncheck({f.textMultilineCheckBox, f.tfCombsCheckBox, f.tfSpellCheckingCheckBox, f.tfFileSelectCheckBox,
                          f.tfRichTextCheckBox}), )
VY_FLAG_REACTION(on_tfFileSelectCheckBox_clicked,
                 uncheck({f.textMultilineCheckBox, f.tfPasswordCheckBox, f.tfCombsCheckBox, f.tfSpellCheckingCheckBox,
                          f.tfRichTextCheckBox}), )
VY_FLAG_REACTION(on_tfRichTextCheckBox_clicked,
                 uncheck({f.tfCombsCheckBox, f.tfPasswordCheckBox, f.tfFileSelectCheckBox}), )
VY_FLAG_REACTION(on_tfScrollsCheckBox_clicked, uncheck({f.tfCombsCheckBox}), )
VY_FLAG_REACTION(on_tfMaxLenCheckBox_clicked, f.tfMaxLenSpinBox->setEnabled(true), f.tfMaxLenSpinBox->setEnabled(false);
                 uncheck({f.tfCombsCheckBox}))
VY_FLAG_REACTION(on_cfEditableCheckBox_clicked, , uncheck({f.cfSpellCheckingCheckBox}))
VY_FLAG_REACTION(on_cfMultiSelectCheckBox_clicked, , VyPDFAcroFormFieldHelper::normalizeSingleChoice(m_entries))
VY_FLAG_REACTION(on_cfSortCheckBox_clicked, VyPDFAcroFormFieldHelper::sortChoiceEntries(m_entries), )

#undef VY_FLAG_REACTION

// ---- Group, option and export names --------------------------------------------------

void VyPDFAcroFormFieldPropertiesSideMenu::on_groupNameComboBox_currentTextChanged(const QString &)
{
    // The refill below can change this very combo, and without this test the slot would call
    // itself.
    if (m_loading)
        return;
    {
        // Covers the type query and the refill, both of which work on the document, and is
        // released before markModified.
        VyPDFEngineLocker locker;
        VyPDFAcroFormFieldProperties *r = m_record;
        // A missing record or widget gives VyPDFFieldType_None, which fails the kind test below.
        const int kind = r && r->widget() ? VyPDFField_GetType(r->widget()) : VyPDFFieldType_None;
        if (r && r->document() && r->widget() && r->pageIndex() >= 0 && !r->isGroupedCheckWidget()
            && (kind == VyPDFFieldType_CheckBox || kind == VyPDFFieldType_RadioButton)) {
            // Keeps the other slots from taking the refilled texts and selections for user edits.
            LoadingScope scope(m_loading);
            fillCheckRadioGeneral(r->document(), r->widget(), kind, true);
            Form &f = *m_form;
            // The refill reads the document, which still has the old grouping until Apply, so the
            // names and values that depend on the group are locked while a new group name is
            // pending.
            for (QWidget *w : std::initializer_list<QWidget *> {
                         f.optionNameLineEdit, f.optionNameLabel, f.exportNameCheckBox, f.exportNameLineEdit,
                         f.flagCanToggleOffCheckBox, f.flagUnisonCheckBox, f.valueCbRbComboBox, f.valueCbRbLabel,
                         f.defaultValueCbRbComboBox, f.defaultValueCbRbLabel})
                w->setEnabled(false);
            // Set only for a single check box or radio button on a page; for other fields the edit
            // is merely marked as a modification.
            m_groupNameEdited = true;
        }
    }
    // Runs even when the block above was skipped, so the typed name still enables the buttons.
    markModified();
}

void VyPDFAcroFormFieldPropertiesSideMenu::onOptionNamesEdited()
{
    // on_exportNameCheckBox_clicked calls this while it already holds the lock, so the locker has
    // to let the same thread take it twice.
    VyPDFEngineLocker locker;
    VyPDFAcroFormFieldProperties *r = m_record;
    const int kind = r && r->widget() ? VyPDFField_GetType(r->widget()) : VyPDFFieldType_None;
    // Nothing is refilled, locked or flagged unless the record is one check box or radio button
    // placed on a page.
    if (!r || !r->document() || !r->widget() || r->pageIndex() < 0 || r->isGroupedCheckWidget()
        || !(kind == VyPDFFieldType_CheckBox || kind == VyPDFFieldType_RadioButton))
        return;
    LoadingScope scope(m_loading);
    // Puts the value combos back to what the document holds. They list options by name, so a
    // choice made there could not be matched to a name still being typed, and both are disabled
    // next.
    fillSelectionCombos(r->document(), r->widget(), kind);
    Form &f = *m_form;
    for (QWidget *w : std::initializer_list<QWidget *> {f.valueCbRbComboBox, f.valueCbRbLabel,
                                                        f.defaultValueCbRbComboBox, f.defaultValueCbRbLabel})
        w->setEnabled(false);
    m_optionNamesEdited = true;
}

void VyPDFAcroFormFieldPropertiesSideMenu::on_optionNameLineEdit_textChanged(const QString &)
{
    // on_exportNameCheckBox_clicked rewrites both name edits with m_loading set; those changes
    // stop here because that slot handles the consequences itself.
    if (m_loading)
        return;
    onOptionNamesEdited();
    markModified();
}

void VyPDFAcroFormFieldPropertiesSideMenu::on_exportNameLineEdit_textChanged(const QString &)
{
    if (m_loading)
        return;
    onOptionNamesEdited();
    markModified();
}

void VyPDFAcroFormFieldPropertiesSideMenu::on_exportNameCheckBox_clicked(bool p_checked)
{
    // The record is dereferenced below, so unlike the two text slots this one also needs it to be
    // present.
    if (m_loading || !m_record)
        return;
    VyPDFEngineLocker locker;
    // Called before the scope below and before either edit is rewritten, so the value combos are
    // reset once for the whole switch and not once per edit.
    onOptionNamesEdited();
    Form &f = *m_form;
    {
        LoadingScope scope(m_loading);
        // Exactly one of the two edits is open at a time.
        f.optionNameLineEdit->setEnabled(!p_checked);
        f.exportNameLineEdit->setEnabled(p_checked);
        if (p_checked) {
            // The name has to be copied before the option edit is overwritten with the position.
            // With option name "Yes" at position 2, ticking gives export name "Yes" and option
            // name "2"; unticking gives "Yes" back and an empty export name.
            f.exportNameLineEdit->setText(f.optionNameLineEdit->text());
            VYPDF_ANNOTDICT widget = m_record->widget();
            const int kind = widget ? VyPDFField_GetType(widget) : VyPDFFieldType_None;
            // Stays negative when no position is found; the option name is then left as it was and
            // appears in both edits.
            int position = -1;
            if ((kind == VyPDFFieldType_CheckBox || kind == VyPDFFieldType_RadioButton)
                && !m_record->isGroupedCheckWidget() && m_record->document()
                && VyPDFField_GetKidPosition(m_record->document(), widget, &position) && position >= 0)
                f.optionNameLineEdit->setText(QString::number(position));
        } else {
            // Copy first, then clear; the other order would lose the name.
            f.optionNameLineEdit->setText(f.exportNameLineEdit->text());
            f.exportNameLineEdit->clear();
        }
    }
    markModified();
}

// ---- Look -------------------------------------------------------------------------------

void VyPDFAcroFormFieldPropertiesSideMenu::on_uiStyleComboBox_currentIndexChanged(int p_index)
{
    if (m_loading || !m_record)
        return;
    // Placed before the scope and the return below, so a new style counts as a modification for
    // grouped check widgets too, although nothing else on the panel follows it.
    markModified();
    LoadingScope scope(m_loading);
    if (!m_record->document() || !m_record->widget() || m_record->isGroupedCheckWidget())
        return;
    int kind = VyPDFFieldType_None;
    {
        // The lock is needed only to read the type; the widget updates after it run without it.
        VyPDFEngineLocker locker;
        kind = VyPDFField_GetType(m_record->widget());
    }
    updateTextSettings(kind, p_index);
    const bool button = kind >= VyPDFFieldType_PushButton && kind <= VyPDFFieldType_RadioButton;
    // A push button shows its captions under every style, a check box or radio button only at
    // index 1. A check box switched from index 1 to 0 hides the group, and a text field never
    // shows it.
    m_form->captionsGroupBox->setVisible((button && p_index == 1) || kind == VyPDFFieldType_PushButton);
}

// ---- Editors ----------------------------------------------------------------------------

void VyPDFAcroFormFieldPropertiesSideMenu::editText(QLineEdit *p_edit, const QString &p_title)
{
    // The document view supplies the parent window of the input box and of the warning.
    if (!documentView() || !m_record)
        return;
    Form &f = *m_form;
    // Taken from the check boxes as they stand now, applied or not, so the input box follows edits
    // still pending on the panel.
    const bool multiline = f.textMultilineCheckBox->isChecked();
    const bool password = f.tfPasswordCheckBox->isChecked();
    // Without a ticked length limit -1 is passed; the spin box value is ignored even though it
    // still holds a number.
    const int maxLength = f.tfMaxLenCheckBox->isChecked() ? f.tfMaxLenSpinBox->value() : -1;
    QString initial = p_edit->property("real-text").toString();
    // A text entered while multiline was on is cut down here once it is off, and confirming the
    // input box then stores the shortened text.
    if (!multiline)
        initial = firstLines(initial, 1);
    const VyMessageInputResult result =
            VyMessageInputBox::exec(documentView()->window(), p_title, QString(), initial, multiline, multiline ? 5 : 1,
                                    maxLength, Qt::PlainText, password, true);
    // Cancelling leaves the text and the modified state as they were.
    if (result.cancelled)
        return;
    QString text = result.text;
    {
        LoadingScope scope(m_loading);
        // Password text is dropped after the warning, so the edit ends up empty whatever was
        // typed, and the change is still marked as a modification.
        if (password) {
            VyMessageBox::exec(documentView(), tr("Warning"),
                               tr("For security reason the password is never stored in the PDF and is therefore "
                                  "discarded."),
                               VyMessageBox::Ok, VyMessageBox::Warning);
            text.clear();
        }
        // The text goes through setEditorText and not a plain setText because the edit also has to
        // carry the text that the next editText call starts from.
        setEditorText(p_edit, text, multiline);
    }
    markModified();
}

void VyPDFAcroFormFieldPropertiesSideMenu::on_tfTextEditButton_clicked()
{
    editText(m_form->tfTextLineEdit, tr("Edit text"));
}

void VyPDFAcroFormFieldPropertiesSideMenu::on_tfDefaultTextEditButton_clicked()
{
    // Shares editText with the value text, so multiline, password and length limit apply to the
    // default text in the same way.
    editText(m_form->tfDefaultTextLineEdit, tr("Edit default text"));
}

void VyPDFAcroFormFieldPropertiesSideMenu::on_choiceEntriesEditButton_clicked()
{
    if (!m_record)
        return;
    // Starts as true, so an editor that closes without writing the flag counts as cancelled.
    bool cancelled = true;
    // Multi-selection and sorting are passed as currently ticked on the panel, not as stored in
    // the document, so the editor works under the rules that Apply would use.
    const QList<VyPDFChoiceEntry> entries = VyPDFAcroFormChoiceEntriesEditWidget::editEntries(
            window(), m_entries, m_form->cfMultiSelectCheckBox->isChecked(), m_form->cfSortCheckBox->isChecked(),
            &cancelled);
    // The record is tested again because it may have been dropped while the editor was open.
    if (cancelled || !m_record)
        return;
    // Replaces only the working copy.
    m_entries = entries;
    m_form->choiceEntriesLineEdit->setText(QStringLiteral("%1 %2").arg(m_entries.size()).arg(tr("Entrie(s)")));
    markModified();
}

void VyPDFAcroFormFieldPropertiesSideMenu::on_ffActionsButton_clicked()
{
    // The editor needs a document with at least one page and an existing trigger map; without them
    // the button does nothing.
    if (!m_record || !m_record->document() || m_record->pageCount() <= 0 || !m_triggerMap)
        return;
    bool cancelled = true;
    // The panel keeps ownership of the map and lends a raw pointer for the duration of the call.
    // No result is taken from the call, so the edited actions arrive through the map itself.
    VyPDFAcroFormFieldActionsEditWidget::editActions(window(), m_record->document(), m_record->pageCount(),
                                                     m_triggerMap.get(), &cancelled);
    if (cancelled || !m_record)
        return;
    // Kept apart from the general modified state, so that edited actions can be told from other
    // changes.
    m_actionsEdited = true;
    // Recounted from the map after the editor has closed, so the summary matches the edited
    // actions.
    m_form->ffActionsLineEdit->setText(triggerCountText());
    markModified();
}
