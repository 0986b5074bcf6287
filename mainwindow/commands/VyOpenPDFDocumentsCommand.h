#pragma once

#include "VyCommand.h"

#include <QList>
#include <QStringList>

// Commands 100 (open the paths of its arguments) and 101 (ask for PDF paths
// with the file dialog first), run in the main widget. Its body comes with
// document opening; until then no factory registers it, so running 100 or
// 101 gives NoSuchCommand.
class VyOpenPDFDocumentsCommand : public VyCommand
{
public:
    class Arguments : public VyCommandArguments
    {
    public:
        QStringList filePaths;
        // Engine go-to actions parallel to filePaths (remote go-to); empty otherwise.
        QList<void *> gotoActions;
        // Bring the main window in front of other programs before opening.
        bool raise = false;
    };

    VyOpenPDFDocumentsCommand(VyCommandContext *p_context, int p_mode)
        : VyCommand(100 + p_mode, p_context)
    {
    }
};
