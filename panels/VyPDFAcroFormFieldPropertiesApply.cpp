// Apply of the form field properties panel. One Apply is one step: every
// check runs before anything is written (a refused Apply leaves the file
// as it was), the differences are planned under the engine lock, the
// appearance question is asked without it, and the writes run under it in
// one go once the widget is found again. One report, at most one new
// form-fill environment.

#include "VyPDFAcroFormFieldPropertiesForm.h"
#include "VyPDFAcroFormFieldPropertiesSideMenu.h"

#include "VyPDFAction.h"

#include "VyGeometry.h"
#include "VyPDFDocument.h"
#include "VyPDFDocumentSingleView.h"
#include "VyPDFEngineText.h"
#include "VyPDFLibrary.h"
#include "VyReport.h"

#include "VyHelpers.h"
#include "VyLengthUnits.h"
#include "VyMessageBox.h"

#include <vypdf_field.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QSpinBox>

#include <functional>

namespace {

QString fullNameOf(VYPDF_ANNOTDICT p_widget)
{
    return readEngineText(VyEngineTextEncoding::Utf16, [p_widget](void *p_buffer, unsigned long p_length) {
        return VyPDFField_GetFullName(p_widget, p_buffer, p_length);
    });
}

// Every widget of the widget's field (the same full name), the widget first.
QList<VYPDF_ANNOTDICT> fieldWidgets(FPDF_DOCUMENT p_document, VYPDF_ANNOTDICT p_widget)
{
    // The widget goes in first, whatever its place in the document, and is skipped in the loop so
    // that it isn't listed twice.
    QList<VYPDF_ANNOTDICT> result {p_widget};
    const QVector<VYPDF_ANNOTDICT> widgets = vyAllFieldWidgets(p_document);
    const QString name = fullNameOf(p_widget);
    // Without a name there is nothing to match by: unnamed widgets would all compare equal and be
    // taken for one field.
    if (widgets.size() <= 1 || name.isEmpty())
        return result;
    for (int i = 0; i < widgets.size(); ++i)
        if (widgets.at(i) != p_widget && fullNameOf(widgets.at(i)) == name)
            result.append(widgets.at(i));
    return result;
}

} // namespace

// One planned write: what it does to the document and what it needs after.
struct VyFieldPropertyWrite
{
    // Bits that say what was changed. Those of the writes that succeed are joined and passed on
    // with the edited signal and the report.
    int flags = 0;
    // The widget's drawn appearance no longer fits after this write and has to be rebuilt.
    bool appearance = false;
    // Counts together with appearance: such a write brings up the question about converting the
    // look of a field whose appearance was not generated here.
    bool ask = false;
    // The form-fill environment must be made anew even when no appearance is rebuilt.
    bool refresh = false;
    // A property of the field (all its widgets show it), not of one widget.
    bool fieldLevel = false;
    // Translated words for the property, put into the message when the document refuses the write.
    QString what;
    // Carries out the write, later and under the engine lock. False lists the write among the
    // failures and leaves its flags out of the result.
    std::function<bool()> run;
};

// The plan of one Apply and what came of it. plan() compares the panel with the document and fills
// the list of writes without running them; on_applyButton_clicked then runs them in the order they
// were added. The writes capture this object, so it must stay in place until the last of them has
// run. The document and the widget are plain engine handles, which is why the caller asks
// widgetExists() each time it takes the lock.
class VyPDFAcroFormFieldPropertiesSideMenu::ApplyRun
{
public:
    ApplyRun(VyPDFAcroFormFieldPropertiesSideMenu *p_panel, FPDF_DOCUMENT p_document, VYPDF_ANNOTDICT p_widget)
        : panel(p_panel), f(*p_panel->m_form), document(p_document), widget(p_widget)
    { }

    // Checks and plans every difference; false with error set when a check
    // refuses the run.
    bool plan();

    VyPDFAcroFormFieldPropertiesSideMenu *panel;
    Form &f;
    FPDF_DOCUMENT document;
    VYPDF_ANNOTDICT widget;
    int kind = 0;
    // The look stored in the document when the plan is made. A negative value means that the
    // widget has none of this system's looks.
    int oldLook = -1;
    // The look chosen in the panel, or -1 when the combo box has no current entry.
    int newLook = -1;
    // The message of the check that refused the Apply. While it is set the caller runs no write.
    QString error;
    QList<VyFieldPropertyWrite> writes;
    // The properties that could not be stored. The group move adds to this list itself, since it
    // can fail halfway.
    QStringList failures;

private:
    static QString tr(const char *p_text) { return VyPDFAcroFormFieldPropertiesSideMenu::tr(p_text); }
    // The order of the calls is the order of the writes, and some depend on it: export values are
    // switched before the name is set, and a text is cleared before the password flag goes on.
    void add(int p_flags, const QString &p_what, std::function<bool()> p_run, bool p_appearance = false,
             bool p_ask = false, bool p_refresh = false, bool p_fieldLevel = false)
    {
        writes.append({p_flags, p_appearance, p_ask, p_refresh, p_fieldLevel, p_what, std::move(p_run)});
    }
    bool checkName(const QString &p_name, const char *p_empty, const char *p_point);
    void planNames(QLineEdit *p_name, QCheckBox *p_altCheck, QLineEdit *p_alt, QCheckBox *p_mapCheck, QLineEdit *p_map);
    void planCheckRadio();
    void planGroupMove();
    void planTextValues();
    void planCommon();
    void planCaptions();
    void planChoiceFlags();
    void planTextFlags();
};

// Takes the messages untranslated and translates the one that applies. The result also covers an
// error set earlier, so a caller can stop on false alone.
bool VyPDFAcroFormFieldPropertiesSideMenu::ApplyRun::checkName(const QString &p_name, const char *p_empty,
                                                               const char *p_point)
{
    if (p_name.isEmpty())
        error = tr(p_empty);
    else if (p_name.contains(QLatin1Char('.')))
        error = tr(p_point);
    return error.isEmpty();
}

// Plans the name and the two optional names. The general, text field and choice editors have
// widgets of their own for these, so they are passed in.
void VyPDFAcroFormFieldPropertiesSideMenu::ApplyRun::planNames(QLineEdit *p_name, QCheckBox *p_altCheck,
                                                               QLineEdit *p_alt, QCheckBox *p_mapCheck,
                                                               QLineEdit *p_map)
{
    const QString name = p_name->text();
    if (name != VyPDFAcroFormFieldHelper::partialName(widget))
        add(0x10, tr("the name"),
            [this, name] { return VyPDFAcroFormFieldHelper::setPartialName(document, widget, name); });
    // Shared by the alternate and the export name, which can be absent from the widget, and that
    // is not the same as being empty.
    const auto planOptional = [this](QCheckBox *p_check, QLineEdit *p_edit, bool p_has, const QString &p_current,
                                     int p_flag, const QString &p_what,
                                     bool (*p_set)(FPDF_DOCUMENT, VYPDF_ANNOTDICT, const QString &),
                                     int (*p_remove)(FPDF_DOCUMENT, VYPDF_ANNOTDICT)) {
        const bool on = p_check->isChecked();
        // Nothing to do when the box agrees with the document and, if ticked, the text does too. A
        // ticked box without a stored entry plans a write even for an empty text; a cleared box
        // with one plans its removal.
        if (on == p_has && (!on || p_edit->text() == p_current))
            return;
        const QString text = p_edit->text();
        add(p_flag, p_what, [this, on, text, p_set, p_remove] {
            return on ? p_set(document, widget, text) : p_remove(document, widget) != 0;
        });
    };
    planOptional(p_altCheck, p_alt, VyPDFField_HasTooltip(widget) != 0, VyPDFAcroFormFieldHelper::alternateName(widget),
                 0x20, tr("the alternate name"), VyPDFAcroFormFieldHelper::setAlternateName, VyPDFField_RemoveTooltip);
    planOptional(p_mapCheck, p_map, VyPDFField_HasMappingName(widget) != 0,
                 VyPDFAcroFormFieldHelper::mappingName(widget), 0x40, tr("the export name"),
                 VyPDFAcroFormFieldHelper::setMappingName, VyPDFField_RemoveMappingName);
}

// Plans the names, radio flags and selection of a check box or radio button. The names are checked
// before the first write is added, and just the one for the chosen mode: the option name without
// export values, the export name with them.
void VyPDFAcroFormFieldPropertiesSideMenu::ApplyRun::planCheckRadio()
{
    const bool wanted = f.exportNameCheckBox->isChecked();
    const bool inUse = VyPDFField_HasOptExportValues(widget) != 0;
    const QString option = f.optionNameLineEdit->text();
    const QString exportName = f.exportNameLineEdit->text();
    if (!wanted) {
        if (option.isEmpty()) {
            error = tr("Option name of field must not be empty.");
            return;
        }
        // PDF uses Off for the unchecked state of a button, so a checked state of that name could
        // not be told from it.
        if (option == QLatin1String("Off")) {
            error = tr("The option name \"Off\" is reserved and can not be used.");
            return;
        }
    } else {
        if (exportName.isEmpty()) {
            error = tr("Export name of field must not be empty.");
            return;
        }
        if (exportName == QLatin1String("Off")) {
            error = tr("The export name \"Off\" is reserved and can not be used.");
            return;
        }
    }
    // Must be added before the names, since setting the switch can change which name the widget
    // has.
    if (wanted != inUse)
        add(
                0x100, tr("the use of export values"),
                [this, wanted] { return VyPDFField_SetUseExportValues(document, widget, wanted) != 0; }, false, false,
                true);
    // After a switch the names are compared with what the switch made.
    const QString currentOption = VyPDFAcroFormFieldHelper::exportValue(document, widget, false);
    // Without export values in use there is none to compare with. The switch itself then makes the
    // name below a planned write.
    const QString currentExport = inUse ? VyPDFAcroFormFieldHelper::exportValue(document, widget, true) : QString();
    if (!wanted && (wanted != inUse || option != currentOption))
        add(
                0x80, tr("the option name"),
                [this, option] {
                    // Runs after the switch: if that has already left the wanted name in place,
                    // this counts as stored and nothing more is written. The same goes for the
                    // export name below.
                    return VyPDFAcroFormFieldHelper::exportValue(document, widget, false) == option
                           || VyPDFAcroFormFieldHelper::setExportValue(document, widget, option, false);
                },
                false, false, true);
    if (wanted && (wanted != inUse || exportName != currentExport))
        add(
                0x80, tr("the export name"),
                [this, exportName] {
                    return VyPDFAcroFormFieldHelper::exportValue(document, widget, true) == exportName
                           || VyPDFAcroFormFieldHelper::setExportValue(document, widget, exportName, true);
                },
                false, false, true);
    if (kind == VyPDFFieldType_RadioButton) {
        int noToggleToOff = 1;
        VyPDFField_GetNoToggleToOff(widget, &noToggleToOff);
        const bool canToggleOff = f.flagCanToggleOffCheckBox->isChecked();
        // The flag forbids what the box allows, so the two agree when their values are opposite. A
        // flag of 1 with the box ticked is a difference, and the flag is written as false.
        if (bool(noToggleToOff) == canToggleOff)
            add(
                    0x8, tr("the toggle to off flag"),
                    [this, canToggleOff] { return VyPDFField_SetNoToggleToOff(widget, !canToggleOff) != 0; }, false,
                    false, true);
        int unison = 0;
        VyPDFField_GetRadiosInUnison(widget, &unison);
        const bool wantUnison = f.flagUnisonCheckBox->isChecked();
        if (bool(unison) != wantUnison)
            add(
                    0x8, tr("the in unison flag"),
                    [this, wantUnison] { return VyPDFField_SetRadiosInUnison(widget, wantUnison) != 0; }, false, false,
                    true);
    }
    // The selection is planned just when the option names were not edited in the panel.
    if (!panel->m_optionNamesEdited) {
        const auto chosen = [](QComboBox *p_combo) {
            // The combo boxes carry widget handles as numbers in their item data. Without a
            // current item the data reads as 0, a null handle, which is then compared and stored
            // as no selection.
            return reinterpret_cast<VYPDF_ANNOTDICT>(p_combo->currentData().value<quint64>());
        };
        const VYPDF_ANNOTDICT selected = chosen(f.valueCbRbComboBox);
        const VYPDF_ANNOTDICT byDefault = chosen(f.defaultValueCbRbComboBox);
        if (selected != VyPDFField_GetSelectedWidget(widget))
            add(
                    0x400, tr("the selection"),
                    [this, selected] { return VyPDFField_SetSelectedWidget(document, widget, selected) != 0; }, false,
                    false, true);
        if (byDefault != VyPDFField_GetDefaultWidget(widget))
            add(
                    0x800, tr("the default selection"),
                    [this, byDefault] { return VyPDFField_SetDefaultWidget(document, widget, byDefault) != 0; }, false,
                    false, true);
    }
}

// Moves the widget out of its group into the one named in the panel, or gives it that name as a
// field of its own when no group of its kind has it. It runs in place of planCheckRadio, so names,
// flags and selection are not compared in the same Apply.
void VyPDFAcroFormFieldPropertiesSideMenu::ApplyRun::planGroupMove()
{
    const QString groupName = f.groupNameComboBox->currentText();
    if (!checkName(groupName, "Group name of field must not be empty.", "Group name of field must not contain \".\"."))
        return;
    if (groupName == VyPDFAcroFormFieldHelper::partialName(widget))
        return;
    // Stays null when no group of that name is found, which means a new group.
    VYPDF_ANNOTDICT target = nullptr;
    for (const auto &group : VyPDFAcroFormFieldPropertiesSideMenu::groupsOfKind(document, kind))
        if (group.first == groupName) {
            target = group.second;
            break;
        }
    // The name leads back to the widget itself, so there is nothing to move it into.
    if (target == widget)
        return;
    QString newOption;
    // In a target without export values the option name must differ from those of the widgets
    // already there. A new or different one is looked for just when the present name is taken.
    if (target && !VyPDFField_HasOptExportValues(target)) {
        const QString option = VyPDFAcroFormFieldHelper::exportValue(document, widget, false);
        QSet<QString> taken;
        for (VYPDF_ANNOTDICT kid : VyPDFAcroFormFieldPropertiesSideMenu::groupKids(target))
            taken.insert(VyPDFAcroFormFieldHelper::exportValue(document, kid, false));
        if (taken.contains(option)) {
            int number = 0;
            QString prefix;
            const bool numbered = splitTrailingInteger(option.trimmed(), &number, &prefix);
            // A name with a number counts on from it: with "Choice3" and "Choice4" taken,
            // "Choice5" is used. One without gets a number added: "Yes" becomes "Yes1", then
            // "Yes2". The loop ends because the set of taken names is finite.
            for (int i = 1;; ++i) {
                const QString candidate = numbered ? prefix + QString::number(number + i) : option + QString::number(i);
                if (!taken.contains(candidate)) {
                    newOption = candidate;
                    break;
                }
            }
        }
    }
    // The flags join the name bit 0x10 with 0x200, by which on_applyButton_clicked knows that the
    // widget has moved and leaves its appearance alone.
    add(
            0x210, tr("the group"),
            [this, target, groupName, newOption] {
                // The split comes first, so that the new name or the move touches this widget and
                // not the rest of its old group. If it fails nothing has moved yet, and false
                // reports the write as refused.
                if (!VyPDFField_SplitFromGroup(document, widget))
                    return false;
                bool ok = true;
                if (!target)
                    ok = VyPDFAcroFormFieldHelper::setPartialName(document, widget, groupName);
                else
                    ok = VyPDFField_MoveToGroup(document, widget, target) != 0
                         && (newOption.isEmpty()
                             || VyPDFAcroFormFieldHelper::setExportValue(document, widget, newOption, false));
                // The widget left its group in any case: the bits stay.
                if (!ok)
                    failures << tr("the group");
                return true;
            },
            false, false, true);
}

// Plans the value and the default value of a text field. The multiline and password settings are
// read from the panel, as wanted after this Apply, because their flags are written later in the
// same run.
void VyPDFAcroFormFieldPropertiesSideMenu::ApplyRun::planTextValues()
{
    const bool multiline = f.textMultilineCheckBox->isChecked();
    // A password field keeps no text: switching the flag on clears what is
    // stored, and a text entered for it was emptied by the editor.
    const bool clears = f.tfPasswordCheckBox->isChecked() && !vyReadFieldFlag(VyPDFField_GetTextFlag, widget, 1);
    const auto planValue = [&](QLineEdit *p_edit, const QString &p_current, int p_flag, const QString &p_what,
                               bool (*p_set)(VYPDF_ANNOTDICT, const QString &)) {
        // The text comes from a property of the editor and not from what its line shows.
        QString value = p_edit->property("real-text").toString();
        // A single-line field keeps the first line: a value of "one" and "two" on two lines is
        // compared and stored as "one".
        if (!multiline)
            value = firstLines(value, 1);
        if (clears)
            value.clear();
        // When the password flag is being switched on, the value is empty by now, so a stored
        // "abc" differs and is overwritten with nothing.
        if (value != p_current)
            add(
                    p_flag, p_what, [this, value, p_set] { return p_set(widget, value); }, true, true, false, true);
    };
    planValue(f.tfTextLineEdit, VyPDFAcroFormFieldHelper::value(widget), 0x400, tr("the value"),
              VyPDFAcroFormFieldHelper::setValue);
    planValue(f.tfDefaultTextLineEdit, VyPDFAcroFormFieldHelper::defaultValue(widget), 0x800, tr("the default value"),
              VyPDFAcroFormFieldHelper::setDefaultValue);
}

// Plans what does not depend on a branch for one kind of field: common flags, actions, rectangle,
// rotation, look and the text settings. Each part compares with the document first, except the
// actions, which go by the panel's edited mark.
void VyPDFAcroFormFieldPropertiesSideMenu::ApplyRun::planCommon()
{
    for (int index = 0; index < 3; ++index) {
        const bool current = vyReadFieldFlag(VyPDFField_GetCommonFlag, widget, index) != 0;
        // The third flag forbids the export while its box allows it, so the box is negated: ticked
        // means that the flag is wanted off.
        const bool wanted = index == 0   ? f.ffReadOnlyCheckBox->isChecked()
                            : index == 1 ? f.ffRequiredCheckBox->isChecked()
                                         : !f.ffExportCheckBox->isChecked();
        if (current != wanted)
            add(
                    0x8,
                    index == 0   ? tr("the read only flag")
                    : index == 1 ? tr("the required flag")
                                 : tr("the export flag"),
                    [this, index, wanted] { return VyPDFField_SetCommonFlag(widget, index, wanted) != 0; }, false,
                    false, true);
    }
    if (panel->m_actionsEdited && panel->m_triggerMap) {
        // The write keeps this plain pointer, so the panel's map has to live until the writes have
        // run.
        const VyPDFActionTriggerMap *map = panel->m_triggerMap.get();
        add(
                0x4000, tr("the actions"),
                [this, map] {
                    VyPDFActionTriggerMap::write(*map, document, widget);
                    return true;
                },
                false, false, true);
    }
    VyPDFDocumentView *view = panel->pdfDocumentView();
    VyPDFDocumentSingleView *single = view ? view->currentSingleView() : nullptr;
    // The mapping to the page needs a view, so without one an edited rectangle is not planned.
    if (panel->m_rectEdited && single) {
        const int unit = panel->m_unit;
        // The panel shows lengths in the user's unit; the mapping below works in points.
        const double left = convertLength(f.leftDoubleSpinBox->value(), unit, VyLengthUnitPoint);
        const double top = convertLength(f.topDoubleSpinBox->value(), unit, VyLengthUnitPoint);
        const double width = convertLength(f.widthDoubleSpinBox->value(), unit, VyLengthUnitPoint);
        const double height = convertLength(f.heightDoubleSpinBox->value(), unit, VyLengthUnitPoint);
        int page = panel->m_record->pageIndex();
        const QPointF a = single->mapPoint(QPointF(left, top), UnrotatedPagePt, PdfUserSpace, &page);
        // mapPoint gets the page by pointer and may change it, so it is set again: both corners
        // must be mapped from the widget's page.
        page = panel->m_record->pageIndex();
        const QPointF b = single->mapPoint(QPointF(left + width, top + height), UnrotatedPagePt, PdfUserSpace, &page);
        // The panel counts down from the top while user space counts up, so the mapped corners
        // come out in reverse order and are sorted here.
        const QRectF r = QRectF(a, b).normalized();
        FS_RECTF rect;
        rect.left = float(r.left());
        rect.right = float(r.right());
        // QRectF calls the smaller y its top, the PDF rectangle the larger. On a page 800 points
        // high with its origin at the lower left, a top of 100 and a height of 20 give y from 680
        // to 700, so 700 is the PDF top.
        rect.top = float(r.bottom());
        rect.bottom = float(r.top());
        FS_RECTF current {0, 0, 0, 0};
        VyPDFField_GetRect(widget, &current);
        const QRectF now =
                QRectF(QPointF(current.left, current.top), QPointF(current.right, current.bottom)).normalized();
        // The smaller y of one is compared with the smaller y of the other, hence top with bottom.
        // The comparison is fuzzy because the values went through a unit conversion and back,
        // which alone must not count as a change.
        if (!fuzzyEqualF(float(now.left()), rect.left, 3) || !fuzzyEqualF(float(now.right()), rect.right, 3)
            || !fuzzyEqualF(float(now.top()), rect.bottom, 3) || !fuzzyEqualF(float(now.bottom()), rect.top, 3))
            add(
                    0x1, tr("the rectangle"), [this, rect] { return VyPDFField_SetRect(widget, &rect) != 0; }, true);
    }
    // The entries are quarter turns: index 2 gives 180 degrees, and no current entry counts as 0.
    const int rotation = 90 * qMax(0, f.rotComboBox->currentIndex());
    if (rotation != VyPDFField_GetRotation(widget))
        add(
                0x2, tr("the rotation"), [this, rotation] { return VyPDFField_SetRotation(widget, rotation) != 0; },
                true, true);
    // Without a chosen entry newLook is negative and the stored look stays.
    if (newLook != oldLook && newLook >= 0)
        add(
                0x1000, tr("the look"), [this] { return VyPDFField_SetUIStyle(widget, newLook) != 0; }, true, true,
                false, true);
    // The shape is compared just for look 0 of check boxes and radio buttons, judged by the look
    // now chosen, so both can change in one Apply. It is added after the look and so is written
    // after it.
    if (newLook == 0 && vyIsCheckOrRadioKind(kind)) {
        const int shape = qMax(0, f.uiCheckShapeComboBox->currentIndex());
        if (shape != VyPDFField_GetCheckStyle(widget))
            add(
                    0x1000, tr("the check shape"),
                    [this, shape] { return VyPDFField_SetCheckStyle(widget, shape) == 1; }, true, true);
    }
    // Judged by the new look, so that settings it makes available are stored in the same Apply.
    if (vyFieldTextSettingsAvailable(kind, newLook)) {
        if (!vyIsChoiceKind(kind)) {
            int align = f.textHAlignComboBox->currentIndex();
            // Without a current entry a push button gets 1, centred in PDF, and other kinds get 0,
            // left.
            if (align < 0)
                align = kind == VyPDFFieldType_PushButton ? 1 : 0;
            // When the old look had no text settings the alignment is written even if it equals
            // the value read, so that it is stored explicitly under the new look.
            if (align != VyPDFField_GetQuadding(widget) || !vyFieldTextSettingsAvailable(kind, oldLook))
                add(
                        0x1000, tr("the text alignment"),
                        [this, align] { return VyPDFField_SetQuadding(widget, align) != 0; }, true, true, false, true);
        }
        // The box can be edited: its line holds a typed size that is none of the entries.
        const QString text = f.fontSizeComboBox->lineEdit() ? f.fontSizeComboBox->lineEdit()->text()
                                                            : f.fontSizeComboBox->currentText();
        const float current = VyPDFField_GetFontSize(document, widget);
        float size = current;
        if (text == tr("Automatic")) {
            size = 0;
        } else {
            bool ok = false;
            // A decimal comma is read as a point: "10,5" gives 10.5. Text that is no number leaves
            // the size at the current one, so nothing is planned for it.
            const float read = QString(text).replace(QLatin1Char(','), QLatin1Char('.')).trimmed().toFloat(&ok);
            if (ok)
                size = read;
        }
        // Sizes above 100 become 100. Zero and below become 0, the same as Automatic: 150 gives
        // 100 and -3 gives 0.
        size = size > 100 ? 100 : size <= 0 ? 0 : size;
        if (!fuzzyEqualF(size, current, 3))
            add(
                    0x1000, tr("the font size"),
                    [this, size] { return VyPDFField_SetFontSize(document, widget, size) != 0; }, true, true, false,
                    true);
        if (!vyIsChoiceKind(kind)) {
            const bool multiline = f.textMultilineCheckBox->isChecked();
            // The flag is planned with the text settings, so it is left alone when the look has
            // none. Its bits join 0x8, used for flags, with 0x1000, used for the look.
            if (multiline != bool(vyReadFieldFlag(VyPDFField_GetMultilineFlag, widget, 0)))
                add(
                        0x1008, tr("the multiline flag"),
                        [this, multiline] { return VyPDFField_SetMultilineFlag(widget, 0, multiline) != 0; }, true,
                        true, false, true);
        }
    }
}

// Plans the captions for the normal, hovered and pressed states.
void VyPDFAcroFormFieldPropertiesSideMenu::ApplyRun::planCaptions()
{
    const QList<QPair<QCheckBox *, QLineEdit *>> captions {{f.captionNormalCheckBox, f.captionNormalLineEdit},
                                                           {f.captionHoveredCheckBox, f.captionHoveredLineEdit},
                                                           {f.captionPressedCheckBox, f.captionPressedLineEdit}};
    // The place in the list is the number the engine knows the caption by, so the order above must
    // stay.
    for (int kindOfCaption = 0; kindOfCaption < captions.size(); ++kindOfCaption) {
        const bool has = VyPDFField_HasCaption(widget, kindOfCaption) != 0;
        const QString current = VyPDFAcroFormFieldHelper::caption(widget, kindOfCaption);
        const QString text = captions.at(kindOfCaption).second->text();
        if (captions.at(kindOfCaption).first->isChecked()) {
            // A ticked box with an empty text still stores a caption if the widget has none.
            if (!has || current != text)
                add(
                        0x4, tr("a caption"),
                        [this, kindOfCaption, text] {
                            return VyPDFAcroFormFieldHelper::setCaption(widget, kindOfCaption, text);
                        },
                        true, true);
        } else if (has || !current.isEmpty()) {
            // A cleared box removes the caption, whatever text its editor still holds.
            add(
                    0x4, tr("a caption"),
                    [this, kindOfCaption] { return VyPDFField_RemoveCaption(widget, kindOfCaption) != 0; }, true, true);
        }
    }
}

void VyPDFAcroFormFieldPropertiesSideMenu::ApplyRun::planChoiceFlags()
{
    const bool combo = kind == VyPDFFieldType_ComboBox;
    const bool list = kind == VyPDFFieldType_ListBox;
    // One row for each flag: its number for the engine, the wanted state, the bits to report, and
    // whether the appearance or the form-fill environment depends on it.
    const struct
    {
        int index;
        // A setting the kind does not have is wanted off: a list box stored as editable or a combo
        // box stored with multiple selection has that flag cleared.
        bool wanted;
        int flags;
        bool appearance;
        bool refresh;
    } table[] = {
            {0, f.cfEditableCheckBox->isChecked() && combo, 0x1008, true, false},
            {1, f.cfSortCheckBox->isChecked(), 0x8, false, false},
            {2, f.cfMultiSelectCheckBox->isChecked() && list, 0x8, false, true},
            {3, !(f.cfSpellCheckingCheckBox->isChecked() && combo), 0x8, false, false},
            {4, f.cfCommitOnSelChangeCheckBox->isChecked(), 0x8, false, true},
    };
    for (const auto &row : table)
        // Spell checking means nothing to a list box: its flag stays as stored.
        if ((row.index != 3 || combo)
            && row.wanted != bool(vyReadFieldFlag(VyPDFField_GetChoiceFlag, widget, row.index))) {
            // Copied out of the row, since the table is gone by the time the write runs.
            const int index = row.index;
            const bool wanted = row.wanted;
            add(
                    row.flags, tr("a field flag"),
                    [this, index, wanted] { return VyPDFField_SetChoiceFlag(widget, index, wanted) != 0; },
                    row.appearance, row.appearance, row.refresh, true);
        }
}

void VyPDFAcroFormFieldPropertiesSideMenu::ApplyRun::planTextFlags()
{
    int maxLen = 0;
    VyPDFField_GetMaxLen(widget, &maxLen);
    // A cleared box stands for 0, which is also what is assumed when the engine gives no length,
    // so the two compare as equal.
    const int wantedLen = f.tfMaxLenCheckBox->isChecked() ? f.tfMaxLenSpinBox->value() : 0;
    if (wantedLen != maxLen)
        add(
                0x1000, tr("the maximum length"),
                [this, wantedLen] { return VyPDFField_SetMaxLen(widget, wantedLen) != 0; }, true, true, false, true);
    // The wanted states for numbers 3 and 4 are negated: these flags forbid spell checking and
    // scrolling, while the boxes allow them.
    const struct
    {
        int index;
        bool wanted;
        int flags;
    } table[] = {
            {1, f.tfPasswordCheckBox->isChecked(), 0x1008},   {5, f.tfCombsCheckBox->isChecked(), 0x1008},
            {4, !f.tfScrollsCheckBox->isChecked(), 0x1008},   {3, !f.tfSpellCheckingCheckBox->isChecked(), 0x8},
            {2, f.tfFileSelectCheckBox->isChecked(), 0x1008}, {6, f.tfRichTextCheckBox->isChecked(), 0x1008},
    };
    for (const auto &row : table)
        if (row.wanted != bool(vyReadFieldFlag(VyPDFField_GetTextFlag, widget, row.index))) {
            const int index = row.index;
            const bool wanted = row.wanted;
            // The look bit in the row also decides whether the appearance is rebuilt and the
            // question asked. Of the rows above, spell checking alone goes without it.
            const bool look = row.flags & 0x1000;
            add(
                    row.flags, tr("a field flag"),
                    [this, index, wanted] { return VyPDFField_SetTextFlag(widget, index, wanted) != 0; }, look, look,
                    false, true);
        }
}

// Fills the list of writes for the widget's kind, in the order they will run. A field node gets
// none and a grouped check widget just its names; both return true, and an empty list is left to
// the caller. The caller holds the engine lock.
bool VyPDFAcroFormFieldPropertiesSideMenu::ApplyRun::plan()
{
    const VyPDFAcroFormFieldProperties *record = panel->m_record;
    kind = VyPDFField_GetType(widget);
    oldLook = VyPDFField_GetUIStyle(widget);
    newLook = f.uiStyleComboBox->currentIndex();
    const bool grouped = record->isGroupedCheckWidget();
    // A widget that is its own field, with neither a node above it selected nor a group around it:
    // the branches below apply to these alone.
    const bool plain = !record->isFieldNode() && !grouped;
    const char *emptyName = "Name of field must not be empty.";
    const char *pointName = "Name of field must not contain \".\".";
    // Checks first, for the kind's branch, before anything is planned.
    if (!record->isFieldNode()
        && (grouped || !(vyIsCheckOrRadioKind(kind) || kind == VyPDFFieldType_TextField || vyIsChoiceKind(kind)))) {
        if (!checkName(f.nameLineEdit->text(), emptyName, pointName))
            return false;
        // These are the editors for grouped widgets and for kinds without name editors of their
        // own, such as push buttons. The other kinds are handled in their branches below.
        planNames(f.nameLineEdit, f.altUINameCheckBox, f.altUINameLineEdit, f.exportMappingNameCheckBox,
                  f.exportMappingNameLineEdit);
    }
    if (!plain)
        return true;
    if (vyIsCheckOrRadioKind(kind)) {
        // A move to another group takes the place of the other edits of a check box or radio
        // button.
        if (panel->m_groupNameEdited)
            planGroupMove();
        else
            planCheckRadio();
    } else if (kind == VyPDFFieldType_TextField) {
        if (!checkName(f.tfNameLineEdit->text(), emptyName, pointName))
            return false;
        planNames(f.tfNameLineEdit, f.tfAltUINameCheckBox, f.tfAltUINameLineEdit, f.tfExportMappingNameCheckBox,
                  f.tfExportMappingNameLineEdit);
        planTextValues();
    } else if (vyIsChoiceKind(kind)) {
        if (!checkName(f.choiceNameLineEdit->text(), emptyName, pointName))
            return false;
        planNames(f.choiceNameLineEdit, f.choiceAltUINameCheckBox, f.choiceAltUINameLineEdit,
                  f.choiceExportMappingNameCheckBox, f.choiceExportMappingNameLineEdit);
        // Texts, selected marks and default marks are compared apart, so that the write is told
        // which of them differ.
        const QList<VyPDFChoiceEntry> current = VyPDFAcroFormFieldHelper::choiceEntries(widget);
        // A copy that the write keeps, so later changes to the panel's list don't reach it.
        const QList<VyPDFChoiceEntry> entries = panel->m_entries;
        const bool texts = !VyPDFAcroFormFieldHelper::sameEntryTexts(entries, current);
        const bool selected = !VyPDFAcroFormFieldHelper::sameSelectedFlags(entries, current);
        const bool defaults = !VyPDFAcroFormFieldHelper::sameDefaultFlags(entries, current);
        if (texts || selected || defaults)
            add(
                    0x2000, tr("the entries"),
                    [this, entries, texts, selected, defaults] {
                        VyPDFAcroFormFieldHelper::setChoiceEntries(widget, entries, texts, selected, defaults);
                        return true;
                    },
                    true, true, false, true);
    }
    // planGroupMove and planCheckRadio return nothing; a refusal by them shows here.
    if (!error.isEmpty())
        return false;
    planCommon();
    if (vyIsChoiceKind(kind))
        planChoiceFlags();
    if (kind == VyPDFFieldType_TextField)
        planTextFlags();
    // Relies on the order of the engine's type numbers, in which push button comes first and radio
    // button last of the range. Check boxes and radio buttons have captions with look 1, push
    // buttons with each look.
    if (kind >= VyPDFFieldType_PushButton && kind <= VyPDFFieldType_RadioButton
        && (newLook == 1 || kind == VyPDFFieldType_PushButton))
        planCaptions();
    return true;
}

void VyPDFAcroFormFieldPropertiesSideMenu::on_applyButton_clicked()
{
    if (!m_record)
        return;
    VyPDFDocumentView *view = pdfDocumentView();
    // Becomes null if the record is destroyed while the question is open, which a plain pointer
    // would not tell.
    QPointer<VyPDFAcroFormFieldProperties> record = m_record;
    FPDF_DOCUMENT document = m_record->document();
    VYPDF_ANNOTDICT widget = m_record->widget();
    if (!view || !view->pdfDocument() || !document || !widget)
        return;

    // Compare and check under the lock.
    ApplyRun run(this, document, widget);
    bool ask = false;
    bool generated = false;
    {
        VyPDFEngineLocker locker;
        // The handles were stored when the panel was loaded, and the widget may have been deleted
        // since.
        if (!widgetExists()) {
            dropRecord();
            return;
        }
        // The result can be left aside, because plan() sets the error whenever it returns false.
        run.plan();
        for (const VyFieldPropertyWrite &write : qAsConst(run.writes))
            ask = ask || (write.appearance && write.ask);
        // Read before the writes and used twice: to decide whether to ask, and afterwards whether
        // a foreign look is kept.
        generated = VyPDFField_HasGeneratedAP(document, widget) != 0;
    }
    if (!run.error.isEmpty()) {
        VyMessageBox::exec(view, tr("Error"), run.error, VyMessageBox::Ok, VyMessageBox::Error);
        return;
    }
    if (run.writes.isEmpty()) {
        // Nothing differs: nothing is written and nothing is told.
        loadProperties(m_record);
        return;
    }
    // The question runs its own event loop: without the lock.
    bool force = false;
    // Answering no does not cancel the Apply: the values are still stored, and just the conversion
    // of the look is left out.
    if (ask && !generated)
        force = VyMessageBox::exec(view, tr("Question"),
                                   tr("The changes you made require a regeneration of the field's appearance, but "
                                      "the field was created in another application. ")
                                           + tr("Regenerating will change the look of the field matching the style "
                                                "of this application.")
                                           + QStringLiteral("\n\n")
                                           + tr("Do you agree to convert the look of the field?"),
                                   VyMessageBox::Yes | VyMessageBox::No, VyMessageBox::Question)
                == VyMessageBox::Yes;
    // While the question was open the record may have gone or the panel may show another one. The
    // plan belongs to the old widget, so it is dropped.
    if (!record || m_record != record)
        return;

    int flags = 0;
    bool refresh = false;
    bool appearanceFailed = false;
    {
        VyPDFEngineLocker locker;
        // The lock was given up for the question, so the widget has to be looked for again before
        // its handle is used.
        if (!widgetExists()) {
            dropRecord();
            return;
        }
        bool appearance = false;
        bool fieldLevel = false;
        for (const VyFieldPropertyWrite &write : qAsConst(run.writes)) {
            // A refused write does not stop those after it. Its flags and its need for a rebuild
            // or refresh don't count.
            if (!write.run()) {
                run.failures << write.what;
                continue;
            }
            flags |= write.flags;
            appearance = appearance || write.appearance;
            fieldLevel = fieldLevel || write.fieldLevel;
            refresh = refresh || write.refresh;
        }
        const bool moved = flags & 0x200;
        // Asked once more because the writes have just changed the document.
        if (appearance && !moved && widgetExists()) {
            refresh = true;
            // A field another application drew keeps its look unless the
            // user agreed to convert it.
            const bool keep = !force && !generated && VyPDFField_GetUIStyle(widget) < 0;
            // The look is read after the writes, so a field that has just been given a look of
            // this system is built even though it came from elsewhere.
            if (!keep) {
                // A change to the field shows in all its widgets, so they are all rebuilt; a
                // rectangle, rotation or caption concerns this one alone.
                const QList<VYPDF_ANNOTDICT> widgets =
                        fieldLevel ? fieldWidgets(document, widget) : QList<VYPDF_ANNOTDICT> {widget};
                FPDF_FORMHANDLE form = currentFormHandle();
                bool built = true;
                // The call stands before built in the condition, so one failure does not keep the
                // remaining widgets from being built.
                for (VYPDF_ANNOTDICT w : widgets)
                    built = VyPDFField_BuildAppearance(document, w, force) != 0 && built;
                // Without a look of this system the form-fill environment
                // draws the widgets afresh from their values, as it did
                // when the document was opened.
                if (built && VyPDFField_GetUIStyle(widget) < 0) {
                    for (VYPDF_ANNOTDICT w : widgets)
                        built = VyPDFForm_ResetWidgetAppearance(form, w) != 0 && built;
                } else if (built) {
                    built = VyPDFField_RefreshAppearance(form, widget) != 0;
                }
                appearanceFailed = !built;
            }
        }
    }
    // Several writes share the same words, such as "a field flag", and the message should name
    // them once.
    run.failures.removeDuplicates();

    m_form->applyButton->setEnabled(false);
    m_form->revertButton->setEnabled(false);
    // Done after the lock is released. Once the environment is new the old form handle no longer
    // holds, so the record gets the current one.
    if (refresh) {
        view->recreateFormFillEnvironment();
        view->refreshSingleViews(true, true);
        if (m_record)
            m_record->setFormHandle(currentFormHandle());
    }
    // Without a successful write there are no flags, and nothing is sent or reported.
    if (flags && m_record) {
        VyPDFAcroFormFieldProperties::EditedInfos infos(flags);
        m_record->emitEdited(&infos);
        VyReport report(VyReportSource(VyReportSource::SidePanel, sideMenuId()), VyReport::Changed,
                        VyReport::FormFields, {new VyFPDFVyAcroFormFieldReportEntity(widget, record->pageIndex())},
                        new VyFPDFVyAcroFormFieldReportExtraInfos(flags));
        view->handleReport(&report);
    }
    // Loads what the document now holds, so a refused value gives way to the stored one. The
    // record is compared because the calls above can lead the panel to another one.
    if (m_record && m_record == record)
        loadProperties(m_record);
    // Told last, when the panel and the views already show what was stored. A failed rebuild is
    // named on its own line, since the values themselves may have been written.
    if (!run.failures.isEmpty() || appearanceFailed) {
        QStringList lines;
        if (!run.failures.isEmpty())
            lines << tr("The document refused to store %1.").arg(run.failures.join(QStringLiteral(", ")));
        if (appearanceFailed)
            lines << tr("Failed to regenerate field's appearance.");
        VyMessageBox::exec(view, tr("Error"), lines.join(QLatin1Char('\n')), VyMessageBox::Ok, VyMessageBox::Error);
    }
}
