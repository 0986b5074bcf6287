#pragma once

#include "VyAppCommandArguments.h"
#include "VyAppCommandHost.h"

#include <QCoreApplication>
#include <QString>

// Commands 200 to 206: save a document to its own file (200, 204), to the
// record's path (201, 205) or to a file chosen in the save dialog (202, 206;
// 203 with size reduction). 200 to 203 take the current document view, 204
// to 206 the record's view. Runs in the main widget.
class VySavePDFDocumentCommand : public VyAppCommand
{
    Q_OBJECT

public:
    using Arguments = VySavePDFDocumentArguments;

    VySavePDFDocumentCommand(VyCommandContext *p_context, int p_mode);

    int mode() const { return m_mode; }
    // The names of the size-reduction profiles in their index order.
    static QStringList sizeProfileNames();
    // The file name the save dialog suggests for a document.
    static QString suggestedFileName(const QString &p_filePath, const QString &p_documentName);

protected:
    int doExecute() override;

private:
    const int m_mode;
};
