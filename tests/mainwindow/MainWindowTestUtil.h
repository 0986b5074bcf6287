#pragma once

#include "VyCommand.h"
#include "VyCommandId.h"
#include "VyCommandRegistry.h"
#include "VyAppCommandArguments.h"

#include <QStringList>
#include <QVariantHash>
#include <QVector>

#include <functional>

// Stand-in application commands that record what they were asked to do and
// answer with a chosen result code.
struct CommandCall
{
    int id = -1;
    QStringList paths;
    QVariantHash customData;
    bool raise = false;
};

class RecordingCommand : public VyCommand
{
public:
    static QVector<CommandCall> &calls()
    {
        static QVector<CommandCall> list;
        return list;
    }
    static int &resultCode()
    {
        static int code = 0;
        return code;
    }
    // Called after a call was recorded (the program test reports it).
    static std::function<void(const CommandCall &)> &observer()
    {
        static std::function<void(const CommandCall &)> callback;
        return callback;
    }

    RecordingCommand(int p_id, VyCommandContext *p_context) : VyCommand(p_id, p_context) { }

protected:
    int doExecute() override
    {
        CommandCall call;
        call.id = id();
        call.customData = customData();
        if (auto *open = dynamic_cast<VyOpenPDFDocumentsArguments *>(arguments())) {
            call.paths = open->filePaths;
            call.raise = open->raise;
        } else if (auto *import = dynamic_cast<VyImportPDFDocumentArguments *>(arguments())) {
            call.paths = QStringList {import->filePath};
        }
        calls().append(call);
        if (observer())
            observer()(call);
        return resultCode();
    }
};

// Registers the recorder for the given command classes (their id bases,
// VyCommandId) of the main widget.
inline void installRecordingCommands(const QList<int> &p_classIds)
{
    for (int classId : p_classIds) {
        VyCommandRegistry::setFactory(classId, [](VyCommandContext *p_context, int p_id) -> VyCommand * {
            return new RecordingCommand(p_id, p_context);
        });
    }
}
