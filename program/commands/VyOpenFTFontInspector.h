#pragma once

#include "VyAppCommandHost.h"

// Developer command 900000: opens the font inspector over the main window.
class VyOpenFTFontInspector : public VyAppCommand
{
    Q_OBJECT

public:
    struct Arguments : VyCommandArguments
    {
    };

    explicit VyOpenFTFontInspector(VyCommandContext *p_context);

protected:
    int doExecute() override;
};
