#pragma once

#include "VyCommand.h"

// The view and document commands whose bodies work on the document view and
// its single views. vyRegisterViewCommandClasses() hands their factories to
// the command registry; the document view calls it before it registers.

class VySplitViewCommand : public VyCommand
{
    Q_OBJECT
public:
    VySplitViewCommand(VyCommandContext* p_context, int p_mode);
protected:
    int doExecute() override;
private:
    int m_mode;
};

class VyRulersVisibleCommand : public VyCommand
{
    Q_OBJECT
public:
    explicit VyRulersVisibleCommand(VyCommandContext* p_context);
protected:
    int doExecute() override;
};

class VyJumpToPageCommand : public VyCommand
{
    Q_OBJECT
public:
    class Arguments : public VyCommandArguments
    {
    public:
        int pageIndex = -1;
        int pageCount = -1;
    };
    VyJumpToPageCommand(VyCommandContext* p_context, int p_mode);
protected:
    int doExecute() override;
private:
    int m_mode;
};

class VyScrollViewCommand : public VyCommand
{
    Q_OBJECT
public:
    VyScrollViewCommand(VyCommandContext* p_context, int p_mode);
protected:
    int doExecute() override;
private:
    int m_mode;
};

void vyRegisterViewCommandClasses();
