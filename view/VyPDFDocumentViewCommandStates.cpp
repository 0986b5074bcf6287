// The states the document view pushes into its document commands.

#include "VyPDFDocumentView.h"
#include "VyPDFDocumentViewFormField.h"
#include "VyPDFDocument.h"
#include "VyPDFViewInteraction.h"

#include "VyCommandId.h"
#include "VyCommandManager.h"

#include <cmath>

// Reads the feature bits of the selected text box once and then sets every command in the table,
// so a call also switches off what an earlier selection had enabled. With features 0x180, for
// instance, the six style and three horizontal alignment commands go on and the rest go off.
void VyPDFDocumentView::updateTextEditCommands()
{
    // Each command with the format feature bit of the selected text box that
    // enables it; without a selected text box every command is off.
    struct Entry
    {
        int first;
        int last;
        int bit;
    };
    using namespace VyCommandId;
    // Both ends of a range are included: EditTextStyle to EditTextStyle + 5 means six commands
    // sharing one bit. This relies on their ids being consecutive.
    static const Entry entries[] = {
            {EditTextColor, EditTextColor, 0x8},
            {EditTextOpacity, EditTextOpacity, 0x10},
            {EditTextFont, EditTextFont, 0x20},
            {EditTextSize, EditTextSize, 0x40},
            {EditTextStyle, EditTextStyle + 5, 0x80},
            {EditTextAlign, EditTextAlign + 2, 0x100},
            {EditTextVAlign, EditTextVAlign + 2, 0x200},
            {EditTextCharSpacing, EditTextCharSpacing, 0x400},
            {EditTextLineSpacing, EditTextLineSpacing, 0x800},
    };
    int features = 0;
    const bool hasTextBox = interaction() && interaction()->primaryTextBoxFeatures(&features);
    for (const Entry &e : entries)
        for (int id = e.first; id <= e.last; ++id)
            commandManager()->setCommandEnabled(id, hasTextBox && (features & e.bit));
}

// The form object may be null, so each flag taken from it tests the pointer first; all five
// commands then end up disabled and the switch unchecked. An active editor hand tool blocks reset
// and export but leaves the highlight switch usable.
void VyPDFDocumentView::updateFormFieldCommands()
{
    // Without the document's environment there is nothing to highlight,
    // reset or export.
    VyPDFDocumentViewFormField *form = documentViewFormField();
    const bool hasEnvironment = form && form->formHandle();
    const bool highlights = form && form->highlightFields();
    const bool hasAcroForm = form && form->hasAcroForm();
    const bool editorToolActive = isEditorHandToolActive();
    // The check mark follows the highlight setting even when the document has no AcroForm; only
    // the enabled state asks for one as well.
    commandManager()->setCommandChecked(VyCommandId::FormFieldsHightlightSwitch, hasEnvironment && highlights);
    commandManager()->setCommandEnabled(VyCommandId::FormFieldsHightlightSwitch, hasEnvironment && hasAcroForm);
    // Resetting and exporting form data (their commands come from the forms
    // library; without it they stay pending and disabled).
    const bool formData = hasEnvironment && hasAcroForm && !editorToolActive;
    for (int id : {VyCommandId::FormFieldsReset, VyCommandId::FormFieldsResetChosen, VyCommandId::FormFieldsExport,
                   VyCommandId::FormFieldsExportChosen})
        commandManager()->setCommandEnabled(id, formData);
}

// Puts a bar before every value, the first included: {3, 1.5} becomes "|3|1.500000", and an empty
// pattern gives an empty string.
QString VyPDFDocumentView::dashPatternText(const QVector<double> &pattern)
{
    QString text;
    for (double value : pattern) {
        text += QLatin1Char('|');
        QString number = QString::number(value, 'f', 6);
        // Whole numbers lose the point and six zeros, seven characters in all, so "3.000000"
        // becomes "3". Other values keep all six decimals.
        if (number.endsWith(QLatin1String(".000000")))
            number.chop(7);
        text += number;
    }
    return text;
}

// Returns before touching any command when there is no interaction or no valid state, so the
// commands keep what the last valid sync gave them.
void VyPDFDocumentView::syncCommentFormattingCommands()
{
    if (!m_interaction)
        return;
    const VyPDFCommentFormattingState f = m_interaction->commentFormattingState();
    if (!f.valid)
        return;
    VyCommandManager *commands = commandManager();
    commands->setCommandCustomData(200500, {{QStringLiteral("color_type"), f.strokeColorType},
                                            {QStringLiteral("color"), f.strokeColor},
                                            {QStringLiteral("color_possible_types"), f.strokeColorPossibleTypes}});
    // A zero set of possible colour types means that no colour can be chosen, which disables the
    // command.
    commands->setCommandEnabled(200500, f.strokeColorPossibleTypes != 0);
    commands->setCommandCustomData(200800, {{QStringLiteral("color_type"), f.fillColorType},
                                            {QStringLiteral("color"), f.fillColor},
                                            {QStringLiteral("color_possible_types"), f.fillColorPossibleTypes}});
    commands->setCommandEnabled(200800, f.fillColorPossibleTypes != 0);
    commands->setCommandCustomDataValue(200600, QStringLiteral("opacity"), f.strokeOpacity);
    // One command stands for both opacities: it shows the stroke value but is enabled only if
    // stroke and fill opacity are both available.
    commands->setCommandEnabled(200600, f.strokeOpacityAvailable && f.fillOpacityAvailable);
    // The width command is shared. While tool 22 is active it shows and follows the eraser width,
    // otherwise the stroke width.
    const bool eraser = m_interaction->activeToolId() == 22;
    commands->setCommandCustomDataValue(200700, QStringLiteral("stroke_width"), eraser ? f.eraserWidth : f.strokeWidth);
    commands->setCommandEnabled(200700, eraser ? f.eraserWidthAvailable : f.strokeWidthAvailable);
    commands->setCommandCustomDataValue(201000, QStringLiteral("pattern"), dashPatternText(f.dashPattern));
    commands->setCommandEnabled(201000, f.dashPatternAvailable);
    commands->setCommandCustomDataValue(200900, QStringLiteral("style"), f.lineStartStyle);
    commands->setCommandEnabled(200900, f.lineStartAvailable);
    commands->setCommandCustomDataValue(200901, QStringLiteral("style"), f.lineEndStyle);
    commands->setCommandEnabled(200901, f.lineEndAvailable);
    commands->setCommandCustomDataValue(201500, QStringLiteral("icon"), f.icon);
    commands->setCommandEnabled(201500, f.iconAvailable);
}

// Updates the stored level only; whether the command is enabled is not decided here.
void VyPDFDocumentView::syncTocHeadlineTagCommand()
{
    if (m_interaction)
        commandManager()->setCommandCustomDataValue(204600, QStringLiteral("headline_tag"),
                                                    m_interaction->tocHeadlineLevel());
}

// The two steps are independent: the headline level is still synced when the comment state is
// invalid and the first call returns early.
void VyPDFDocumentView::syncToolFormattingCommands()
{
    syncCommentFormattingCommands();
    syncTocHeadlineTagCommand();
}
