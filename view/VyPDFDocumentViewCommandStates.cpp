// The states the document view pushes into its document commands.

#include "VyPDFDocumentView.h"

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
    static const Entry entries[] = {
            {203700, 203700, 0x8},   {203800, 203800, 0x10},  {203400, 203400, 0x20},
            {203500, 203500, 0x40},  {203600, 203605, 0x80},  {203900, 203902, 0x100},
            {204000, 204002, 0x200}, {204200, 204200, 0x400}, {204100, 204100, 0x800},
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
    const bool editorToolActive = m_interaction && m_interaction->activeToolId() == 1;
    commandManager()->setCommandChecked(203100, hasEnvironment && highlights);
    commandManager()->setCommandEnabled(203100, hasEnvironment && hasAcroForm);
    for (int id : {203110, 203111, 203120, 203121})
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
