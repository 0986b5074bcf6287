// The states the document view pushes into its document commands.

#include "VyPDFDocumentView.h"

#include "VyCommandId.h"
#include "VyCommandManager.h"

#include <cmath>

void VyPDFDocumentView::updateTextEditCommands()
{
    // Each command with the format feature bit of the selected text box that
    // enables it. Text boxes join with the interaction manager; until then
    // nothing is selected and every command is off.
    struct Entry
    {
        int first;
        int last;
        int bit;
    };
    using namespace VyCommandId;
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
    const bool hasTextBox = false;
    const int features = 0;
    for (const Entry &e : entries)
        for (int id = e.first; id <= e.last; ++id)
            commandManager()->setCommandEnabled(id, hasTextBox && (features & e.bit));
}

void VyPDFDocumentView::updateFormFieldCommands()
{
    // The form-fill environment binds to the view in its own subsystem;
    // without it there is nothing to highlight, reset or export.
    const bool hasEnvironment = false;
    const bool highlights = false;
    const bool hasAcroForm = false;
    const bool editorToolActive = m_interaction && m_interaction->activeToolId() == VyToolId::HandEdit;
    commandManager()->setCommandChecked(VyCommandId::FormFieldsHightlightSwitch, hasEnvironment && highlights);
    commandManager()->setCommandEnabled(VyCommandId::FormFieldsHightlightSwitch, hasEnvironment && hasAcroForm);
    for (int id : {VyCommandId::FormFieldsReset, VyCommandId::FormFieldsResetChosen, VyCommandId::FormFieldsExport,
                   VyCommandId::FormFieldsExportChosen})
        commandManager()->setCommandEnabled(id, hasEnvironment && hasAcroForm && !editorToolActive);
}

QString VyPDFDocumentView::dashPatternText(const QVector<double> &pattern)
{
    QString text;
    for (double value : pattern) {
        text += QLatin1Char('|');
        QString number = QString::number(value, 'f', 6);
        if (number.endsWith(QLatin1String(".000000")))
            number.chop(7);
        text += number;
    }
    return text;
}
