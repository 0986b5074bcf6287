// The table of contents commands of the document view: generating the
// contents pages (204500) and choosing the headline level new tags get
// (204600). vyRegisterTOCCommandClasses() hands their factories to the
// command registry at start-up.
#pragma once

#include "VyCommand.h"

void vyRegisterTOCCommandClasses();

// Collects the tagged headlines and, when there are any, opens the options
// dialog, which lays out and writes the contents pages.
class VyTOCGenerateCommand : public VyCommand
{
    Q_OBJECT
public:
    explicit VyTOCGenerateCommand(VyCommandContext *p_context);

protected:
    int doExecute() override;
};

// Sets the level of the view's headline tool formatting (levels outside 1
// to 6 are ignored) and publishes the level in force as "headline_tag".
class VyTOCHeadlineTagCommand : public VyCommand
{
    Q_OBJECT
public:
    class Arguments : public VyCommandArguments
    {
    public:
        int level = 1;
    };
    explicit VyTOCHeadlineTagCommand(VyCommandContext *p_context);

protected:
    int doExecute() override;
};
