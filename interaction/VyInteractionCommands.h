#pragma once

#include "VyCommand.h"

// The document commands of the tools: activating a tool (200100 + id),
// saving the last snapshot (203200) and the text format of comment pop-ups
// (201100 font, 201200 size, 201300 + style, 201400 colour).

class VyActivateToolCommand : public VyCommand
{
    Q_OBJECT
public:
    class Arguments : public VyCommandArguments
    {
    public:
        bool activate = true;
    };
    VyActivateToolCommand(VyCommandContext *p_context, int p_toolId, int p_fallbackToolId = 0);

protected:
    int doExecute() override;

private:
    int m_mode;
    int m_fallbackToolId;
};

class VySaveSnapshotInClipboardToFileCommand : public VyCommand
{
    Q_OBJECT
public:
    class Arguments : public VyCommandArguments
    {
    public:
        QString filePath; // asked for when empty
    };
    explicit VySaveSnapshotInClipboardToFileCommand(VyCommandContext *p_context);

protected:
    int doExecute() override;
};

class VyCommentPopupTextFontCommand : public VyCommand
{
    Q_OBJECT
public:
    explicit VyCommentPopupTextFontCommand(VyCommandContext *p_context);

protected:
    int doExecute() override;
};

class VyCommentPopupTextSizeCommand : public VyCommand
{
    Q_OBJECT
public:
    explicit VyCommentPopupTextSizeCommand(VyCommandContext *p_context);

protected:
    int doExecute() override;
};

class VyCommentPopupTextStyleCommand : public VyCommand
{
    Q_OBJECT
public:
    VyCommentPopupTextStyleCommand(VyCommandContext *p_context, int p_style);

protected:
    int doExecute() override;

private:
    int m_mode;
};

class VyCommentPopupTextColorCommand : public VyCommand
{
    Q_OBJECT
public:
    explicit VyCommentPopupTextColorCommand(VyCommandContext *p_context);

protected:
    int doExecute() override;
};

// Hands the factories of these commands to the command registry.
void vyRegisterInteractionCommandClasses();
