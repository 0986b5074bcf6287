#pragma once

#include "VyCommand.h"

#include <QList>
#include <QString>
#include <QStringList>

class VyDocumentView;

// Argument records of the application commands that layers below the
// program fill in: the commands themselves live in the program, at the top
// of the stack, and name these records as their Arguments type.

// Commands 100 and 101 (VyOpenPDFDocumentsCommand).
class VyOpenPDFDocumentsArguments : public VyCommandArguments
{
public:
    QStringList filePaths;
    // Engine go-to actions (FPDF_ACTION) parallel to filePaths, from remote
    // go-to actions; empty otherwise.
    QList<void *> gotoActions;
    // Bring the main window in front of other programs before opening.
    bool raise = false;
};

// Commands 200 to 206 (VySavePDFDocumentCommand).
class VySavePDFDocumentArguments : public VyCommandArguments
{
public:
    // The view of a PDF document (a VyPDFDocumentView of the view library).
    VyDocumentView *documentView = nullptr;
    QString filePath;
};

// Commands 1500 to 1502 (VyImportPDFDocumentCommand).
class VyImportPDFDocumentArguments : public VyCommandArguments
{
public:
    QString filePath;
};
