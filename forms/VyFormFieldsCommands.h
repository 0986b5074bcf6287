// The document view's form data commands: resetting fields (203110 all,
// 203111 chosen) and exporting their data as an FDF file (203120 all, 203121
// chosen). Choosing fields needs the field chooser of this library, so the
// commands live here and vyRegisterFormCommandClasses() hands their
// factories to the command registry at start-up.
#pragma once

#include "VyCommand.h"

#include <QString>

void vyRegisterFormCommandClasses();

// Resets the form's fields (mode 0: all, 1: the chosen ones).
class VyFormFieldsResetCommand : public VyCommand
{
    Q_OBJECT
public:
    VyFormFieldsResetCommand(VyCommandContext *p_context, int p_mode);

protected:
    int doExecute() override;

private:
    int m_mode;
};

// Writes the form's data as an FDF file (mode 0: all fields, 1: the chosen
// ones), asking first when required fields are empty.
class VyFormFieldsExportCommand : public VyCommand
{
    Q_OBJECT
public:
    VyFormFieldsExportCommand(VyCommandContext *p_context, int p_mode);

    // The file name proposed for a document's data: its path with ".fdf"
    // for ".pdf" (the PDF file's for a numbered backup copy), its name with
    // ".fdf" when it has no path.
    static QString proposedFileName(const QString &p_filePath, const QString &p_name);

protected:
    int doExecute() override;

private:
    int m_mode;
};
