/*
 * Hooks the signing features into the program by registering factories, so commands, tools and the
 * stamp template manager are made only when asked for.
 */
#include "VySigning.h"

#include "VyPDFCommentStampTool.h"
#include "VyPDFSignInteractable.h"
#include "VyPDFStampTemplate.h"
#include "VySignCommands.h"

#include "VyPDFToolManager.h"

#include "VyApplication.h"
#include "VyCommandId.h"

void VySigning::install(VyApplication *p_application)
{
    VyAddSignTemplateToDocumentCommand::registerClass();
    VyPDFInteractableFactory::setSignInteractables(std::make_shared<VyPDFSignInteractables>());
    VyPDFToolManager::registerToolMaker(VyToolId::Stamp, [](VyPDFDocumentView *p_view) -> VyPDFTool * {
        return new VyPDFCommentStampTool(p_view);
    });
    // Without an application only this step is skipped; the registrations above still happen.
    if (p_application)
        p_application->setStampTemplateManagerFactory([] { return std::make_shared<VyPDFStampTemplateManager>(); });
}
