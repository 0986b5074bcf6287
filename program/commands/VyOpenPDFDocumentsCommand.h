#pragma once

#include "VyAppCommandArguments.h"
#include "VyAppCommandHost.h"

#include <QList>
#include <QPair>
#include <QStringList>

class VyPDFDocument;
class VyPDFGeneralProgressReporter;

// Commands 100 (open the paths of its arguments) and 101 (ask for PDF paths
// with the file dialog first), run in the main widget. A file already shown
// is activated; a file that cannot be opened is listed in one error report
// after all files were handled.
class VyOpenPDFDocumentsCommand : public VyAppCommand
{
    Q_OBJECT

public:
    using Arguments = VyOpenPDFDocumentsArguments;

    VyOpenPDFDocumentsCommand(VyCommandContext *p_context, int p_mode);

    int mode() const { return m_mode; }

    // The rich text of the error report: a table of the (escaped) file
    // paths, shortened at their left end, and their messages.
    static QString errorReportText(const QList<QPair<QString, QString>> &p_errors);

protected:
    int doExecute() override;

private:
    void handlePath(VyAppCommandHost *p_host, const QString &p_path);
    VyPDFDocument *askPasswordAndOpen(VyAppCommandHost *p_host, const QString &p_path, VyPDFDocument *p_document);
    void addDocument(VyAppCommandHost *p_host, VyPDFDocument *p_document, const QString &p_path);
    void applyDestination(VyAppCommandHost *p_host, class VyDocumentView *p_view);

    const int m_mode;
    // State of one run.
    Arguments *m_arguments = nullptr;
    int m_handled = 0;
    int m_opened = 0;
    QList<QPair<QString, QString>> m_errors;
};
