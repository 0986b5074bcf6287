#pragma once

#include "VyCommand.h"

#include <QString>

// The record of command 204400 (VyAddSignTemplateToDocumentCommand): the
// name of the sign template to place on the current page.
class VyAddSignTemplateToDocumentArguments : public VyCommandArguments
{
public:
    QString templateName;
};
