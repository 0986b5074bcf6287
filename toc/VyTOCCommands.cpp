/*
 * Registers and runs two commands on the document view. The command context supplies the view, and
 * a context of another kind ends the command with WrongContext. Argument records are checked
 * before the view, so a bad record is reported first. Generation passes through permissions,
 * headline collection and the options dialog in that order, each stage ending the command if it
 * fails.
 */
#include "VyTOCCommands.h"

#include "VyPDFTOCOptionsEditWidget.h"
#include "VyPDFTableOfContentsGenerator.h"

#include "VyPDFDocumentViewInteraction.h"
#include "VyPDFTool.h"
#include "VyPDFToolManager.h"

#include "VyPDFDocumentView.h"
#include "VyPDFPermissionCheck.h"

#include "VyCommandId.h"
#include "VyCommandRegistry.h"
#include "VyMessageBox.h"

namespace R = VyCommandResultCode;

void vyRegisterTOCCommandClasses()
{
    VyCommandRegistry::setFactory(VyCommandId::TOCGenerate,
                                  [](VyCommandContext *c, int) -> VyCommand * { return new VyTOCGenerateCommand(c); });
    VyCommandRegistry::setFactory(VyCommandId::TOCHeadlineTag, [](VyCommandContext *c, int) -> VyCommand * {
        return new VyTOCHeadlineTagCommand(c);
    });
}

VyTOCGenerateCommand::VyTOCGenerateCommand(VyCommandContext *p_context) : VyCommand(VyCommandId::TOCGenerate, p_context)
{ }

int VyTOCGenerateCommand::doExecute()
{
    // The command takes no argument record.
    if (arguments())
        return R::WrongArguments;
    auto *view = contextAs<VyPDFDocumentView>();
    if (!view)
        return R::WrongContext;
    VyPDFDocument *document = view->pdfDocument();
    // The null test comes first because both permission checks receive the document. Both
    // permissions must be granted before headlines are collected.
    if (!document || !vyCheckPermission(view, document, VyPDFDocument::PermitPageAssembly)
        || !vyCheckPermission(view, document, VyPDFDocument::PermitChanges))
        return R::Failed;
    VyPDFTableOfContentsGenerator generator(view, document, VyPDFTableOfContentsGenerator::Options());
    if (!generator.collectHeadlines()) {
        VyMessageBox::exec(view->window(), tr("Warning"),
                           tr("No headlines marked to create the table of contents with."), VyMessageBox::Ok,
                           VyMessageBox::Warning);
        return R::Failed;
    }
    VyPDFTOCOptionsEditWidget::exec(view->window(), &generator);
    if (VyPDFToolManager *tools = vyToolManager(view))
        tools->setActiveTool(0);
    return R::Done;
}

VyTOCHeadlineTagCommand::VyTOCHeadlineTagCommand(VyCommandContext *p_context)
    : VyCommand(VyCommandId::TOCHeadlineTag, p_context)
{ }

int VyTOCHeadlineTagCommand::doExecute()
{
    Arguments *args = nullptr;
    if (!argumentsAs(args))
        return R::WrongArguments;
    // Without an argument record the level comes from the command's "headline_tag" data, or is 1
    // if that is unset.
    const int level = args ? args->level : customDataValue<int>(QStringLiteral("headline_tag"), 1);
    auto *view = contextAs<VyPDFDocumentView>();
    if (!view)
        return R::WrongContext;
    VyPDFToolManager *tools = vyToolManager(view);
    // The cast yields null when formatting 1 is of another type. The command then changes nothing
    // and still returns Done.
    auto *formatting = tools ? dynamic_cast<VyPDFTOCHeadlineToolFormatting *>(tools->toolFormatting(1)) : nullptr;
    if (formatting) {
        formatting->setLevel(level);
        view->syncTocHeadlineTagCommand();
    }
    return R::Done;
}
