/*
 * Fills the form field property panel from the engine and keeps its edit state in step with the
 * document. loadProperties takes a record, works out from the widget's type and look which group
 * boxes apply, and fills them with helpers that also serve later refreshes. While it writes into
 * the editors m_loading is raised, so that markModified ignores the change signals this causes.
 * The enabled Apply button is what marks unapplied edits: unloadProperties asks about them, Revert
 * drops them by loading again. Document reports either refresh the rectangle or, when a loaded
 * widget was removed, empty the panel.
 */
#include "VyPDFAcroFormFieldPropertiesSideMenu.h"
#include "VyPDFAcroFormFieldPropertiesForm.h"

#include "VyPDFAcroFormChoiceEntriesEditWidget.h"
#include "VyPDFAction.h"

#include "VyPDFDocument.h"
#include "VyPDFDocumentFormField.h"
#include "VyPDFDocumentSingleView.h"
#include "VyPDFDocumentViewFormField.h"
#include "VyPDFLibrary.h"
#include "VyReport.h"

#include "VyHelpers.h"
#include "VyInputWidgets.h"
#include "VyLengthUnits.h"
#include "VyMessageBox.h"

#include <vypdf_field.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QFontDatabase>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSet>
#include <QSpinBox>

namespace {

// Dynamic property holding the full value of a line edit, whose visible text may be cut to one
// line. Code that needs the value has to read this, not the shown text.
const char *const RealTextProperty = "real-text";

// The first line of a value, with " ..." when a multiline value has more.
QString shownText(const QString &p_text, bool p_multiline)
{
    QString shown = firstLines(p_text, 1);
    // Without the multiline flag further lines are dropped with no mark: "a\nb" gives "a ..." when
    // multiline and just "a" when not.
    if (p_multiline && countLines(p_text) > 1)
        shown += QStringLiteral(" ...");
    return shown;
}

} // namespace

// Takes no engine lock itself, so the caller has to hold it, as widgetExists does.
QVector<VYPDF_ANNOTDICT> vyAllFieldWidgets(FPDF_DOCUMENT p_document)
{
    // One walk of the field tree when the guess is large enough, two
    // otherwise.
    QVector<VYPDF_ANNOTDICT> widgets(4096);
    // The result is taken as the total number of widgets, even when that exceeds the buffer. With
    // 5000 widgets the first call returns 5000, the buffer grows from 4096 to 5000 and the second
    // call fills it.
    int count = VyPDFField_GetAllWidgets(p_document, widgets.data(), unsigned(widgets.size()));
    if (count > widgets.size()) {
        widgets.resize(count);
        // The smaller count wins, so the list never claims more entries than the buffer had room
        // for or the second walk reported.
        count = qMin(count, VyPDFField_GetAllWidgets(p_document, widgets.data(), unsigned(widgets.size())));
    }
    // Cuts the 4096 slots of the guess down to the real count; a negative count becomes an empty
    // list.
    widgets.resize(qMax(0, count));
    return widgets;
}

// Decides whether font size and the related text controls apply. loadProperties and
// updateTextSettings both ask here, which keeps the values shown and the enabled state in
// agreement.
bool vyFieldTextSettingsAvailable(int p_kind, int p_look)
{
    if (p_look == 0)
        return p_kind == VyPDFFieldType_TextField || p_kind == VyPDFFieldType_PushButton || vyIsChoiceKind(p_kind);
    // Look 1 also lets in the other button kinds, so a check box has text settings with look 1 but
    // none with look 0.
    if (p_look == 1)
        return vyIsButtonKind(p_kind) || p_kind == VyPDFFieldType_TextField || vyIsChoiceKind(p_kind);
    // Other looks have no text settings; this covers the -1 that loadProperties uses when there is
    // no widget.
    return false;
}

VyPDFAcroFormFieldPropertiesSideMenu::VyPDFAcroFormFieldPropertiesSideMenu(QWidget *p_parent, QWidget *p_documentView)
    : QWidget(p_parent), VyPDFPropertiesSideMenu(9, p_documentView, 3), m_form(std::make_unique<Form>())
{
    m_form->setupUi(this);
    // The stored unit serves as a combo box index and as a conversion argument, so a value outside
    // the known units is replaced by centimeters.
    m_unit = vyUserLengthUnit();
    if (m_unit < 0 || m_unit >= VyLengthUnitCount)
        m_unit = VyLengthUnitCentimeter;

    // Accepts digits with at most one decimal comma: "12", "12,5" and an empty text pass, "12.5"
    // does not. It restricts typing only; text set by code, such as "Automatic", is not held back
    // by a validator.
    const QRegularExpression sizeExpression(QStringLiteral("^\\d*\\,?\\d*$"));
    QComboBox *sizes = m_form->fontSizeComboBox;
    sizes->setValidator(new QRegularExpressionValidator(sizeExpression, sizes));
    auto *edit = new VyLineEdit(sizes);
    edit->setMaxLength(12);
    edit->setValidator(new QRegularExpressionValidator(sizeExpression, edit));
    edit->setCompleter(nullptr);
    sizes->setLineEdit(edit);
    // Clearing it on the edit alone is not enough, because a combo box may install a completer of
    // its own when it is given a line edit.
    sizes->setCompleter(nullptr);
    sizes->addItem(tr("Automatic"));
    for (int size : QFontDatabase::standardSizes())
        sizes->addItem(QString::number(size), size);
    // Adding the first item to an empty combo box selects it, which would leave "Automatic"
    // showing before any field is loaded.
    sizes->setEditText(QString());

    m_form->groupNameComboBox->installEventFilter(this);
    // Clicks into the text part go to the inner line edit and not to the combo box, so both are
    // watched.
    if (QLineEdit *edit = m_form->groupNameComboBox->lineEdit())
        edit->installEventFilter(this);

    // Matches slots to children by object name, so it can only run once setupUi has created and
    // named them.
    QMetaObject::connectSlotsByName(this);
    m_form->applyButton->setEnabled(false);
    m_form->revertButton->setEnabled(false);
}

// Defined here and not in the header, where Form is only declared: the unique_ptr needs the
// complete type to delete it.
VyPDFAcroFormFieldPropertiesSideMenu::~VyPDFAcroFormFieldPropertiesSideMenu() = default;

QString VyPDFAcroFormFieldPropertiesSideMenu::title() const
{
    return tr("Form field properties");
}

bool VyPDFAcroFormFieldPropertiesSideMenu::applyEnabled() const
{
    // The button state doubles as the "has unapplied edits" flag; there is no separate member to
    // keep in step with it.
    return m_form->applyButton->isEnabled();
}

void VyPDFAcroFormFieldPropertiesSideMenu::markModified()
{
    if (m_loading)
        return;
    // With no record there is nothing to apply to or reload, so both buttons stay off whatever
    // changes.
    m_form->applyButton->setEnabled(m_record != nullptr);
    m_form->revertButton->setEnabled(m_record != nullptr);
}

// Puts back a state read with applyEnabled before a refresh. If the record has gone in the
// meantime, both buttons end up off.
void VyPDFAcroFormFieldPropertiesSideMenu::restoreApplyState(bool p_enabled)
{
    m_form->applyButton->setEnabled(m_record && p_enabled);
    m_form->revertButton->setEnabled(m_record && p_enabled);
}

// Tries the view's form first, then the view's document, and last the handle kept in the record,
// which also works without a view. The result may be null.
FPDF_FORMHANDLE VyPDFAcroFormFieldPropertiesSideMenu::currentFormHandle() const
{
    if (VyPDFDocumentView *view = pdfDocumentView()) {
        if (VyPDFDocumentViewFormField *form = view->documentViewFormField(); form && form->formHandle())
            return form->formHandle();
        if (VyPDFDocument *document = view->pdfDocument(); document && document->formHandle())
            return document->formHandle();
    }
    return m_record ? m_record->formHandle() : nullptr;
}

bool VyPDFAcroFormFieldPropertiesSideMenu::widgetExists() const
{
    if (!m_record || !m_record->document() || !m_record->widget())
        return false;
    VyPDFEngineLocker locker;
    // Searches the document's current widgets for the handle by value, so a stale handle is never
    // handed to the engine. The cost is a walk over all fields.
    return vyAllFieldWidgets(m_record->document()).contains(m_record->widget());
}

// Counts the trigger keys in use: with two used and the rest unused the text starts with "2".
// Without a trigger map the count is 0.
QString VyPDFAcroFormFieldPropertiesSideMenu::triggerCountText() const
{
    int count = 0;
    if (m_triggerMap)
        for (int key : VyPDFActionTriggerMap::keys())
            count += m_triggerMap->isUnused(key) ? 0 : 1;
    return QStringLiteral("%1 %2").arg(count).arg(tr("Trigger(s)"));
}

// ---- Loading ---------------------------------------------------------------------

void VyPDFAcroFormFieldPropertiesSideMenu::loadProperties(VyPDFProperties *p_properties)
{
    // Held for the whole load. The fill helpers called below take it again, so the lock has to
    // allow nesting in one thread.
    VyPDFEngineLocker locker;
    Form &f = *m_form;
    m_loading = true;
    m_pendingGroupListKind = VyPDFFieldType_None;
    // Gives null for a null argument or another properties type. The load then only drops the old
    // working copies and leaves both buttons off.
    m_record = qobject_cast<VyPDFAcroFormFieldProperties *>(p_properties);
    m_entries.clear();
    m_triggerMap.reset();
    m_loadedWidgets.clear();
    if (m_record && m_record->document()) {
        FPDF_DOCUMENT document = m_record->document();
        VYPDF_ANNOTDICT widget = m_record->widget();
        const bool node = m_record->isFieldNode();
        const bool grouped = m_record->isGroupedCheckWidget();
        // Three cases share this panel: the whole form (node), a group as a whole (grouped) and a
        // single widget (plain). Most boxes below belong to the plain case alone.
        const bool plain = !node && !grouped;
        const int kind = widget ? VyPDFField_GetType(widget) : VyPDFFieldType_None;
        const int look = widget ? VyPDFField_GetUIStyle(widget) : -1;
        if (widget)
            m_loadedWidgets = grouped ? groupKids(widget) : QList<VYPDF_ANNOTDICT>();
        // A plain widget starts with an empty list and a group's own handle may not be among its
        // kids, so it is added here. Removal reports can then be matched against this one list.
        if (widget && !m_loadedWidgets.contains(widget))
            m_loadedWidgets.append(widget);

        QString type;
        if (node)
            type = tr("Form");
        else if (grouped)
            type = kind == VyPDFFieldType_CheckBox      ? tr("Check box group")
                   : kind == VyPDFFieldType_RadioButton ? tr("Radio button group")
                                                        : tr("Field");
        else
            switch (kind) {
            case VyPDFFieldType_PushButton:
                type = tr("Push button");
                break;
            case VyPDFFieldType_CheckBox:
                type = tr("Check box");
                break;
            case VyPDFFieldType_RadioButton:
                type = tr("Radio button");
                break;
            case VyPDFFieldType_ComboBox:
                type = tr("Combo box");
                break;
            case VyPDFFieldType_ListBox:
                type = tr("List box");
                break;
            case VyPDFFieldType_TextField:
                type = tr("Text field");
                break;
            case VyPDFFieldType_Signature:
                type = tr("Signature");
                break;
            default:
                type = tr("Field");
                break;
            }
        f.fieldTypeLabel->setText(QStringLiteral("[ %1 ]").arg(type));

        // The common name box serves groups and those kinds without a general box of their own,
        // such as push buttons and signatures. A plain text field uses generalTfGroupBox instead,
        // and a form node shows neither.
        const bool general =
                !node
                && (grouped
                    || !(vyIsCheckOrRadioKind(kind) || kind == VyPDFFieldType_TextField || vyIsChoiceKind(kind)));
        f.genralGroupBox->setVisible(general);
        f.generalCbRbGroupBox->setVisible(plain && vyIsCheckOrRadioKind(kind));
        f.generalTfGroupBox->setVisible(plain && kind == VyPDFFieldType_TextField);
        f.generalChoiceGroupBox->setVisible(plain && vyIsChoiceKind(kind));
        f.formFieldGroupBox->setVisible(plain);
        f.posSizeRotGroupBox->setVisible(plain);
        f.styleGroupBox->setVisible(plain);
        // Push buttons have captions with any look, the other button kinds only with look 1.
        f.captionsGroupBox->setVisible(plain && vyIsButtonKind(kind)
                                       && (kind == VyPDFFieldType_PushButton || look == 1));
        f.choiceGroupBox->setVisible(plain && vyIsChoiceKind(kind));
        f.textFieldGroupBox->setVisible(plain && kind == VyPDFFieldType_TextField);

        // Each check box tells whether the entry exists at all, and its edit is enabled only then.
        // An entry that is present but empty thus stays distinct from a missing one.
        const auto fillNames = [widget](QLineEdit *p_name, QCheckBox *p_altCheck, QLineEdit *p_alt,
                                        QCheckBox *p_mapCheck, QLineEdit *p_map) {
            p_name->setText(VyPDFAcroFormFieldHelper::partialName(widget));
            const bool hasAlt = VyPDFField_HasTooltip(widget) != 0;
            p_altCheck->setChecked(hasAlt);
            p_alt->setEnabled(hasAlt);
            p_alt->setText(hasAlt ? VyPDFAcroFormFieldHelper::alternateName(widget) : QString());
            const bool hasMap = VyPDFField_HasMappingName(widget) != 0;
            p_mapCheck->setChecked(hasMap);
            p_map->setEnabled(hasMap);
            p_map->setText(hasMap ? VyPDFAcroFormFieldHelper::mappingName(widget) : QString());
        };
        if (widget) {
            if (general)
                fillNames(f.nameLineEdit, f.altUINameCheckBox, f.altUINameLineEdit, f.exportMappingNameCheckBox,
                          f.exportMappingNameLineEdit);
            if (plain && vyIsCheckOrRadioKind(kind))
                fillCheckRadioGeneral(document, widget, kind, false);
            if (plain && kind == VyPDFFieldType_TextField) {
                fillNames(f.tfNameLineEdit, f.tfAltUINameCheckBox, f.tfAltUINameLineEdit, f.tfExportMappingNameCheckBox,
                          f.tfExportMappingNameLineEdit);
                // Read before the two texts are set, since it decides whether cut text gets the "
                // ..." mark.
                const bool multiline = vyReadFieldFlag(VyPDFField_GetMultilineFlag, widget, 0) != 0;
                setEditorText(f.tfTextLineEdit, VyPDFAcroFormFieldHelper::value(widget), multiline);
                setEditorText(f.tfDefaultTextLineEdit, VyPDFAcroFormFieldHelper::defaultValue(widget), multiline);
            }
            if (plain && vyIsChoiceKind(kind)) {
                fillNames(f.choiceNameLineEdit, f.choiceAltUINameCheckBox, f.choiceAltUINameLineEdit,
                          f.choiceExportMappingNameCheckBox, f.choiceExportMappingNameLineEdit);
                m_entries = VyPDFAcroFormFieldHelper::choiceEntries(widget);
                // Flag 2 is multiple selection, as the cfMultiSelectCheckBox line below shows.
                // Every choice field except a list box with that flag has its entries normalized
                // to a single choice.
                if (!(kind == VyPDFFieldType_ListBox && vyReadFieldFlag(VyPDFField_GetChoiceFlag, widget, 2)))
                    VyPDFAcroFormFieldHelper::normalizeSingleChoice(m_entries);
                f.choiceEntriesLineEdit->setText(QStringLiteral("%1 %2").arg(m_entries.size()).arg(tr("Entrie(s)")));
            }
        }
        if (plain && widget) {
            f.ffReadOnlyCheckBox->setChecked(vyReadFieldFlag(VyPDFField_GetCommonFlag, widget, 0));
            f.ffRequiredCheckBox->setChecked(vyReadFieldFlag(VyPDFField_GetCommonFlag, widget, 1));
            // The engine flag has the opposite sense of the check box: flag set means the box is
            // unticked.
            f.ffExportCheckBox->setChecked(!vyReadFieldFlag(VyPDFField_GetCommonFlag, widget, 2));
            // A working copy for the panel; the count shown next to it comes from this map and not
            // from the document.
            m_triggerMap = std::make_unique<VyPDFActionTriggerMap>();
            VyPDFActionTriggerMap::read(*m_triggerMap, document, currentFormHandle(), widget);
            f.ffActionsLineEdit->setText(triggerCountText());

            fillRectangle(widget, m_record->pageIndex(), false);
            const int rotation = VyPDFField_GetRotation(widget);
            // Only the three quarter turns have an index of their own: 180 selects index 2, while
            // 0 and odd values such as 45 fall back to index 0.
            f.rotComboBox->setCurrentIndex(rotation == 90 ? 1 : rotation == 180 ? 2 : rotation == 270 ? 3 : 0);

            // An unknown look clears the selection instead of passing for one of the two listed
            // styles.
            f.uiStyleComboBox->setCurrentIndex(look == 0 || look == 1 ? look : -1);
            updateTextSettings(kind, look);
            const bool shape = vyIsCheckOrRadioKind(kind) && look == 0;
            f.uiCheckShapeComboBox->setCurrentIndex(shape ? VyPDFField_GetCheckStyle(widget) : -1);
            const bool text = vyFieldTextSettingsAvailable(kind, look);
            if (text && !vyIsChoiceKind(kind)) {
                const int q = VyPDFField_GetQuadding(widget);
                // Values outside 0 to 2 show as index 0.
                f.textHAlignComboBox->setCurrentIndex(q >= 0 && q <= 2 ? q : 0);
            } else {
                // The control is disabled here by updateTextSettings unless text applies to a
                // non-choice kind, so this is only the resting value: index 1 for push buttons, 0
                // for the others.
                f.textHAlignComboBox->setCurrentIndex(kind == VyPDFFieldType_PushButton ? 1 : 0);
            }
            if (text) {
                const float size = VyPDFField_GetFontSize(document, widget);
                // A size of zero or less means automatic sizing. Other sizes are written with a
                // decimal comma, the separator the box's validator accepts.
                f.fontSizeComboBox->setEditText(size <= 0 ? tr("Automatic") : formatNumberDecimalComma(size, 2));
            } else {
                f.fontSizeComboBox->setEditText(QString());
            }
            f.textMultilineCheckBox->setChecked(text && !vyIsChoiceKind(kind)
                                                && vyReadFieldFlag(VyPDFField_GetMultilineFlag, widget, 0));

            // The position in this list is also the caption number passed to the engine, so the
            // order normal, hovered, pressed must not change.
            const QList<QPair<QCheckBox *, QLineEdit *>> captions {
                    {f.captionNormalCheckBox, f.captionNormalLineEdit},
                    {f.captionHoveredCheckBox, f.captionHoveredLineEdit},
                    {f.captionPressedCheckBox, f.captionPressedLineEdit}};
            for (int i = 0; i < captions.size(); ++i) {
                const bool has = VyPDFField_HasCaption(widget, i) != 0;
                captions.at(i).first->setChecked(has);
                captions.at(i).second->setEnabled(has);
                captions.at(i).second->setText(has ? VyPDFAcroFormFieldHelper::caption(widget, i) : QString());
            }

            const bool combo = kind == VyPDFFieldType_ComboBox;
            const bool list = kind == VyPDFFieldType_ListBox;
            // Editable and spell checking are offered for combo boxes, multiple selection for list
            // boxes. Where an option does not apply it is disabled and also unticked, whatever the
            // flag says.
            f.cfEditableCheckBox->setEnabled(combo);
            f.cfEditableCheckBox->setChecked(combo && vyReadFieldFlag(VyPDFField_GetChoiceFlag, widget, 0));
            f.cfSortCheckBox->setEnabled(true);
            f.cfSortCheckBox->setChecked(vyReadFieldFlag(VyPDFField_GetChoiceFlag, widget, 1));
            f.cfMultiSelectCheckBox->setEnabled(list);
            f.cfMultiSelectCheckBox->setChecked(list && vyReadFieldFlag(VyPDFField_GetChoiceFlag, widget, 2));
            f.cfSpellCheckingCheckBox->setEnabled(combo);
            // Flag 3 switches spell checking off, hence the negation; a combo box without the flag
            // shows the option ticked.
            f.cfSpellCheckingCheckBox->setChecked(combo && !vyReadFieldFlag(VyPDFField_GetChoiceFlag, widget, 3));
            f.cfCommitOnSelChangeCheckBox->setEnabled(true);
            f.cfCommitOnSelChangeCheckBox->setChecked(vyReadFieldFlag(VyPDFField_GetChoiceFlag, widget, 4));

            // Preset to 0, so a call that writes nothing counts as "no limit".
            int maxLen = 0;
            VyPDFField_GetMaxLen(widget, &maxLen);
            f.tfMaxLenCheckBox->setChecked(maxLen > 0);
            f.tfMaxLenSpinBox->setEnabled(maxLen > 0);
            // Without a limit the disabled spin box is given 10 as a starting value; a stored
            // limit of 25 shows as 25.
            f.tfMaxLenSpinBox->setValue(maxLen < 1 ? 10 : maxLen);
            f.tfPasswordCheckBox->setChecked(vyReadFieldFlag(VyPDFField_GetTextFlag, widget, 1));
            f.tfCombsCheckBox->setChecked(vyReadFieldFlag(VyPDFField_GetTextFlag, widget, 5));
            // Scrolling and spell checking are stored as "do not" flags, so both are negated,
            // unlike the other text flags here.
            f.tfScrollsCheckBox->setChecked(!vyReadFieldFlag(VyPDFField_GetTextFlag, widget, 4));
            f.tfSpellCheckingCheckBox->setChecked(!vyReadFieldFlag(VyPDFField_GetTextFlag, widget, 3));
            f.tfFileSelectCheckBox->setChecked(vyReadFieldFlag(VyPDFField_GetTextFlag, widget, 2));
            f.tfRichTextCheckBox->setChecked(vyReadFieldFlag(VyPDFField_GetTextFlag, widget, 6));
        }
    }
    // Reset after the fills, so that nothing set while the editors were being written survives as
    // a user edit.
    m_rectEdited = false;
    m_groupNameEdited = false;
    m_optionNamesEdited = false;
    m_actionsEdited = false;
    f.applyButton->setEnabled(false);
    f.revertButton->setEnabled(false);
    // Lowered last: from here on changes in the editors count as edits again.
    m_loading = false;
}

// Sets only the enabled state and leaves the values alone, so it depends on nothing but the kind
// and look passed in.
void VyPDFAcroFormFieldPropertiesSideMenu::updateTextSettings(int p_kind, int p_look)
{
    Form &f = *m_form;
    const bool shape = vyIsCheckOrRadioKind(p_kind) && p_look == 0;
    f.uiCheckShapeLabel->setEnabled(shape);
    f.uiCheckShapeComboBox->setEnabled(shape);
    const bool text = vyFieldTextSettingsAvailable(p_kind, p_look);
    f.fontSizeLabel->setEnabled(text);
    f.fontSizeComboBox->setEnabled(text);
    // Choice fields keep the font size but have neither alignment nor multiline, hence the extra
    // condition on these three controls.
    f.textHAlignLabel->setEnabled(text && !vyIsChoiceKind(p_kind));
    f.textHAlignComboBox->setEnabled(text && !vyIsChoiceKind(p_kind));
    f.textMultilineCheckBox->setEnabled(text && !vyIsChoiceKind(p_kind));
}

void VyPDFAcroFormFieldPropertiesSideMenu::setEditorText(QLineEdit *p_edit, const QString &p_text, bool p_multiline)
{
    p_edit->setText(shownText(p_text, p_multiline));
    // Keeps the beginning of a long text in view, as setText leaves the cursor at the end.
    p_edit->setCursorPosition(0);
    p_edit->setProperty(RealTextProperty, p_text);
}

QList<QPair<QString, VYPDF_ANNOTDICT>> VyPDFAcroFormFieldPropertiesSideMenu::groupsOfKind(FPDF_DOCUMENT p_document,
                                                                                          int p_kind)
{
    QList<QPair<QString, VYPDF_ANNOTDICT>> result;
    if (!vyIsCheckOrRadioKind(p_kind))
        return result;
    const QVector<VYPDF_ANNOTDICT> widgets = vyAllFieldWidgets(p_document);
    QSet<QString> seen;
    for (int i = 0; i < widgets.size(); ++i) {
        if (VyPDFField_GetType(widgets.at(i)) != p_kind)
            continue;
        const QString name = VyPDFAcroFormFieldHelper::partialName(widgets.at(i));
        // Each name is listed once, with the first widget found standing for the group: widgets
        // named A, B, A give A with the first handle, then B. Unnamed widgets are left out.
        if (name.isEmpty() || seen.contains(name))
            continue;
        seen.insert(name);
        result.append(qMakePair(name, widgets.at(i)));
    }
    return result;
}

// A null widget or a failed count gives an empty list. Null kids are skipped, so the list can be
// shorter than the count and its positions need not match engine kid indexes.
QList<VYPDF_ANNOTDICT> VyPDFAcroFormFieldPropertiesSideMenu::groupKids(VYPDF_ANNOTDICT p_widget)
{
    QList<VYPDF_ANNOTDICT> kids;
    int count = 0;
    if (!p_widget || !VyPDFField_GetKidCount(p_widget, &count))
        return kids;
    for (int i = 0; i < count; ++i)
        if (VYPDF_ANNOTDICT kid = VyPDFField_GetKid(p_widget, i))
            kids.append(kid);
    return kids;
}

void VyPDFAcroFormFieldPropertiesSideMenu::fillPendingGroupList()
{
    const int kind = m_pendingGroupListKind;
    // Cleared before the fill, so the walk happens at most once per load and further focus events
    // or clicks do not repeat it.
    m_pendingGroupListKind = VyPDFFieldType_None;
    if (!vyIsCheckOrRadioKind(kind) || !m_record || !m_record->document())
        return;
    QComboBox *box = m_form->groupNameComboBox;
    // Adding the first item to an empty box selects it and overwrites the edit text, so the text
    // is kept here and put back after the fill.
    const QString text = box->currentText();
    // Saved and restored instead of simply lowered: fillCheckRadioGeneral can call this in the
    // middle of a load, where the flag has to stay raised.
    const bool loading = m_loading;
    m_loading = true;
    {
        VyPDFEngineLocker locker;
        for (const auto &group : groupsOfKind(m_record->document(), kind))
            box->addItem(group.first);
    }
    box->setEditText(text);
    m_loading = loading;
}

bool VyPDFAcroFormFieldPropertiesSideMenu::eventFilter(QObject *p_watched, QEvent *p_event)
{
    // The filter runs before the box handles the event, so the list is there by the time a click
    // opens it. The event is not consumed.
    if (m_pendingGroupListKind != VyPDFFieldType_None
        && (p_event->type() == QEvent::FocusIn || p_event->type() == QEvent::MouseButtonPress))
        fillPendingGroupList();
    return QWidget::eventFilter(p_watched, p_event);
}

// p_keepGroupList leaves the group name box alone, both its text and its pending list, and
// refreshes only the rest.
void VyPDFAcroFormFieldPropertiesSideMenu::fillCheckRadioGeneral(FPDF_DOCUMENT p_document, VYPDF_ANNOTDICT p_widget,
                                                                 int p_kind, bool p_keepGroupList)
{
    if (!p_widget || !vyIsCheckOrRadioKind(p_kind))
        return;
    VyPDFEngineLocker locker;
    Form &f = *m_form;
    if (!p_keepGroupList) {
        f.groupNameComboBox->clear();
        f.groupNameComboBox->setEditText(VyPDFAcroFormFieldHelper::partialName(p_widget));
        m_pendingGroupListKind = p_kind;
        // A box that already has the focus gets no new FocusIn event, so its list is filled at
        // once.
        if (f.groupNameComboBox->hasFocus())
            fillPendingGroupList();
    }
    const bool exportValues = VyPDFField_HasOptExportValues(p_widget) != 0;
    f.optionNameLineEdit->setText(VyPDFAcroFormFieldHelper::exportValue(p_document, p_widget, false));
    // The option name and the export name are edited in turn: with separate export values only the
    // export name is enabled, without them only the option name.
    f.optionNameLineEdit->setEnabled(!exportValues);
    f.optionNameLabel->setEnabled(true);
    f.exportNameCheckBox->setEnabled(true);
    f.exportNameCheckBox->setChecked(exportValues);
    f.exportNameLineEdit->setText(exportValues ? VyPDFAcroFormFieldHelper::exportValue(p_document, p_widget, true)
                                               : QString());
    f.exportNameLineEdit->setEnabled(exportValues);
    if (p_kind == VyPDFFieldType_CheckBox) {
        // For check boxes both flags are fixed, so they are shown ticked and locked; the engine is
        // asked only for radio buttons.
        f.flagCanToggleOffCheckBox->setChecked(true);
        f.flagCanToggleOffCheckBox->setEnabled(false);
        f.flagUnisonCheckBox->setChecked(true);
        f.flagUnisonCheckBox->setEnabled(false);
    } else {
        // These values stand if a call writes nothing: the radio button then shows as neither able
        // to toggle off nor in unison.
        int noToggleToOff = 1;
        int unison = 0;
        VyPDFField_GetNoToggleToOff(p_widget, &noToggleToOff);
        VyPDFField_GetRadiosInUnison(p_widget, &unison);
        // The engine stores "no toggle to off", the opposite of what the check box says.
        f.flagCanToggleOffCheckBox->setChecked(!noToggleToOff);
        f.flagCanToggleOffCheckBox->setEnabled(true);
        f.flagUnisonCheckBox->setChecked(unison);
        f.flagUnisonCheckBox->setEnabled(true);
    }
    fillSelectionCombos(p_document, p_widget, p_kind);
}

// Unlike fillRectangle this does not raise m_loading, so a caller outside a load has to guard the
// index signals itself if they must not count as edits.
void VyPDFAcroFormFieldPropertiesSideMenu::fillSelectionCombos(FPDF_DOCUMENT p_document, VYPDF_ANNOTDICT p_widget,
                                                               int p_kind)
{
    if (!p_widget || !vyIsCheckOrRadioKind(p_kind))
        return;
    VyPDFEngineLocker locker;
    Form &f = *m_form;
    const bool exportValues = VyPDFField_HasOptExportValues(p_widget) != 0;
    const QList<VYPDF_ANNOTDICT> kids = groupKids(p_widget);
    const VYPDF_ANNOTDICT selected = VyPDFField_GetSelectedWidget(p_widget);
    const VYPDF_ANNOTDICT byDefault = VyPDFField_GetDefaultWidget(p_widget);
    for (QWidget *w :
         {static_cast<QWidget *>(f.valueCbRbComboBox), static_cast<QWidget *>(f.valueCbRbLabel),
          static_cast<QWidget *>(f.defaultValueCbRbComboBox), static_cast<QWidget *>(f.defaultValueCbRbLabel)})
        w->setEnabled(true);
    for (QComboBox *combo : {f.valueCbRbComboBox, f.defaultValueCbRbComboBox}) {
        combo->clear();
        // "Off" carries 0, which no listed kid can have because groupKids skips null handles. It
        // stays selected when no kid matches.
        combo->addItem(QStringLiteral("Off"), QVariant::fromValue<quint64>(0));
        combo->setCurrentIndex(0);
    }
    for (VYPDF_ANNOTDICT kid : kids) {
        QString text = VyPDFAcroFormFieldHelper::exportValue(p_document, kid, false);
        const QString value = exportValues ? VyPDFAcroFormFieldHelper::exportValue(p_document, kid, true) : QString();
        // With separate export values the item shows both: option "A" with value "1" reads "A
        // (1)". An empty value adds nothing.
        if (!value.isEmpty())
            text += QStringLiteral(" (") + value + QLatin1Char(')');
        // The handle travels as a number in the item data, so two kids with the same text can
        // still be told apart.
        const QVariant data = QVariant::fromValue(reinterpret_cast<quint64>(kid));
        f.valueCbRbComboBox->addItem(text, data);
        f.defaultValueCbRbComboBox->addItem(text, data);
        // count() - 1 is the item just added. The current and the default selection are set
        // independently and may differ.
        if (kid == selected)
            f.valueCbRbComboBox->setCurrentIndex(f.valueCbRbComboBox->count() - 1);
        if (kid == byDefault)
            f.defaultValueCbRbComboBox->setCurrentIndex(f.defaultValueCbRbComboBox->count() - 1);
    }
}

void VyPDFAcroFormFieldPropertiesSideMenu::fillRectangle(VYPDF_ANNOTDICT p_widget, int p_pageIndex, bool p_grouped)
{
    // A group has no single rectangle, and without a page there is nothing to map to, so the spin
    // boxes keep their values.
    if (p_grouped || !p_widget || p_pageIndex < 0)
        return;
    VyPDFEngineLocker locker;
    FS_RECTF r {0, 0, 0, 0};
    QRectF rect;
    // PDF y runs upwards, so top is normally larger than bottom: top 200 and bottom 150 give a
    // height of -50, which normalized() turns into y 150 and height 50. A failed read leaves an
    // empty rectangle.
    if (VyPDFField_GetRect(p_widget, &r))
        rect = QRectF(QPointF(r.left, r.top), QPointF(r.right, r.bottom)).normalized();
    VyPDFDocumentView *view = pdfDocumentView();
    VyPDFDocumentSingleView *single = view ? view->currentSingleView() : nullptr;
    if (!single)
        return;
    int page = p_pageIndex;
    const QPointF a = single->mapPoint(rect.topLeft(), PdfUserSpace, UnrotatedPagePt, &page);
    // mapPoint gets the page by pointer and may change it, so it is set again for the second
    // corner.
    page = p_pageIndex;
    const QPointF b = single->mapPoint(rect.bottomRight(), PdfUserSpace, UnrotatedPagePt, &page);
    // Mapping between the two spaces can swap the corners, so the result is normalized again
    // before width and height are taken.
    const QRectF mapped = QRectF(a, b).normalized();
    Form &f = *m_form;
    // Both flags are saved and restored, since the call may come from inside loadProperties, where
    // m_loading must remain raised afterwards.
    const bool guard = m_unitChangeGuard;
    const bool loading = m_loading;
    m_unitChangeGuard = true;
    m_loading = true;
    f.leftDoubleSpinBox->setValue(convertLength(mapped.left(), VyLengthUnitPoint, m_unit));
    f.topDoubleSpinBox->setValue(convertLength(mapped.top(), VyLengthUnitPoint, m_unit));
    f.widthDoubleSpinBox->setValue(convertLength(mapped.width(), VyLengthUnitPoint, m_unit));
    f.heightDoubleSpinBox->setValue(convertLength(mapped.height(), VyLengthUnitPoint, m_unit));
    for (QComboBox *combo : {f.leftUnitComboBox, f.topUnitComboBox, f.widthUnitComboBox, f.heightUnitComboBox})
        combo->setCurrentIndex(m_unit);
    m_loading = loading;
    m_unitChangeGuard = guard;
}

// ---- Unloading, revert, reports ------------------------------------------------------

void VyPDFAcroFormFieldPropertiesSideMenu::unloadProperties(VyPDFProperties *)
{
    // Asks only when there are unapplied edits and the widget is still in the document; otherwise
    // there would be nothing to write them to.
    if (m_record && applyEnabled() && widgetExists()) {
        // No engine lock is held here: widgetExists has released its own. Keep it so, as the
        // message box waits for the user.
        const int answer =
                VyMessageBox::exec(window(), tr("Question"),
                                   tr("A form field has been modified, but the changes were not applied yet.")
                                           + QStringLiteral("\n\n") + tr("Do you want to apply the changes now?"),
                                   VyMessageBox::Yes | VyMessageBox::No, VyMessageBox::Question);
        // The record is guarded by a QPointer and may have been destroyed while the box was open,
        // so it is tested again.
        if (answer == VyMessageBox::Yes && m_record)
            on_applyButton_clicked();
    }
    m_record = nullptr;
    m_rectEdited = false;
    m_groupNameEdited = false;
    m_optionNamesEdited = false;
    m_entries.clear();
    m_triggerMap.reset();
    m_loadedWidgets.clear();
    m_form->applyButton->setEnabled(false);
    m_form->revertButton->setEnabled(false);
}

// Unlike unloadProperties this neither asks nor applies, because the widget the edits belong to is
// already gone.
void VyPDFAcroFormFieldPropertiesSideMenu::dropRecord()
{
    m_record = nullptr;
    m_rectEdited = false;
    m_groupNameEdited = false;
    m_optionNamesEdited = false;
    m_actionsEdited = false;
    m_entries.clear();
    m_triggerMap.reset();
    m_loadedWidgets.clear();
    Form &f = *m_form;
    for (QGroupBox *box : f.groupBoxes())
        box->setVisible(false);
    f.fieldTypeLabel->setText(QStringLiteral("[ %1 ]").arg(tr("Field")));
    f.applyButton->setEnabled(false);
    f.revertButton->setEnabled(false);
}

void VyPDFAcroFormFieldPropertiesSideMenu::on_revertButton_clicked()
{
    if (!m_record)
        return;
    m_form->applyButton->setEnabled(false);
    m_form->revertButton->setEnabled(false);
    // Loads directly, without unloadProperties, so no question appears; the working entries and
    // trigger map are read anew as well.
    loadProperties(m_record);
}

void VyPDFAcroFormFieldPropertiesSideMenu::onDocumentChangeReport(VyReport *p_report)
{
    if (!m_record || !p_report || m_record->isFieldNode() || !p_report->testFlag(VyReport::FormFields))
        return;
    if (p_report->type() == VyReport::Removed) {
        // The widget (or a widget of the loaded group) is gone: nothing may
        // reach it any more, so the pending edits go without a question.
        for (VyReportEntity *entity : p_report->entities())
            if (auto *field = dynamic_cast<VyFPDFVyAcroFormFieldReportEntity *>(entity))
                if (field->widget() && m_loadedWidgets.contains(field->widget())) {
                    // One match is enough, even if it is just one kid of a loaded group. The
                    // return matters, since m_record and m_loadedWidgets are now empty.
                    dropRecord();
                    return;
                }
        return;
    }
    if (p_report->type() != VyReport::Changed)
        return;
    auto *infos = dynamic_cast<VyFPDFVyAcroFormFieldReportExtraInfos *>(p_report->extraInfos());
    // Reports without bit 0x1 leave the panel as it is; the others refresh the rectangle and
    // nothing else.
    if (!infos || !(infos->value() & 0x1))
        return;
    // Taken before the refresh and put back after it, so that a move in the document neither marks
    // the panel as edited nor hides edits still waiting.
    const bool enabled = applyEnabled();
    const bool rectEdited = m_rectEdited;
    for (VyReportEntity *entity : p_report->entities())
        if (auto *field = dynamic_cast<VyFPDFVyAcroFormFieldReportEntity *>(entity))
            if (field->widget() == m_record->widget() && field->pageIndex() == m_record->pageIndex())
                fillRectangle(field->widget(), field->pageIndex(), m_record->isGroupedCheckWidget());
    m_rectEdited = rectEdited;
    restoreApplyState(enabled);
}
