#include "VyInteractionCommands.h"

#include "VyPDFCommentPopupManager.h"
#include "VyPDFDocumentViewInteraction.h"
#include "VyPDFToolManager.h"
#include "VyPDFViewTools.h"

#include "VyPDFDocumentView.h"

#include "VyCommandRegistry.h"

#include <QColor>
#include <QFileDialog>
#include <QImageWriter>

namespace R = VyCommandResultCode;

VyActivateToolCommand::VyActivateToolCommand(VyCommandContext *p_context, int p_toolId, int p_fallbackToolId)
    : VyCommand(200100 + p_toolId, p_context), m_mode(p_toolId), m_fallbackToolId(p_fallbackToolId)
{ }

int VyActivateToolCommand::doExecute()
{
    Arguments *given = nullptr;
    if (!argumentsAs(given))
        return R::WrongArguments;
    VyPDFDocumentView *view = contextAs<VyPDFDocumentView>();
    if (!view)
        return R::WrongContext;
    const bool on = given ? given->activate : isChecked();
    if (VyPDFToolManager *tools = vyToolManager(view))
        tools->setActiveTool(on ? m_mode : m_fallbackToolId);
    return R::Done;
}

VySaveSnapshotInClipboardToFileCommand::VySaveSnapshotInClipboardToFileCommand(VyCommandContext *p_context)
    : VyCommand(203200, p_context)
{ }

int VySaveSnapshotInClipboardToFileCommand::doExecute()
{
    Arguments *given = nullptr;
    if (!argumentsAs(given))
        return R::WrongArguments;
    VyPDFDocumentView *view = contextAs<VyPDFDocumentView>();
    if (!view)
        return R::WrongContext;
    VyPDFToolManager *tools = vyToolManager(view);
    auto *snapshot = tools ? qobject_cast<VyPDFSnapshotViewToClipboardTool *>(tools->activeTool()) : nullptr;
    if (!snapshot || snapshot->snapshotImage().isNull())
        return R::Failed;
    QString path = given ? given->filePath : QString();
    if (path.isEmpty())
        path = QFileDialog::getSaveFileName(view, tr("Save snapshot"), QStringLiteral("snapshot.png"),
                                            tr("Images (*.png *.jpg *.bmp)"));
    if (path.isEmpty())
        return R::Failed;
    QImageWriter writer(path);
    if (!writer.write(snapshot->snapshotImage())) {
        VyPDFDocumentView::showOverlayMessage(view, tr("Snapshot"),
                                              tr("The snapshot could not be saved: %1").arg(writer.errorString()), 2,
                                              QString());
        return R::Failed;
    }
    return R::Done;
}

namespace {
VyPDFCommentPopupManager *popupsOf(VyCommand *p_command, VyPDFDocumentView **p_view)
{
    *p_view = dynamic_cast<VyPDFDocumentView *>(p_command->context());
    return *p_view ? vyCommentPopupManager(*p_view) : nullptr;
}
} // namespace

VyCommentPopupTextFontCommand::VyCommentPopupTextFontCommand(VyCommandContext *p_context) : VyCommand(201100, p_context)
{ }

int VyCommentPopupTextFontCommand::doExecute()
{
    if (arguments())
        return R::WrongArguments;
    VyPDFDocumentView *view = nullptr;
    VyPDFCommentPopupManager *popups = popupsOf(this, &view);
    if (!view)
        return R::WrongContext;
    if (popups)
        popups->setPopupTextFont(customDataValue<QString>(QStringLiteral("font"), QString()));
    view->refreshSingleViews(false, false);
    return R::Done;
}

VyCommentPopupTextSizeCommand::VyCommentPopupTextSizeCommand(VyCommandContext *p_context) : VyCommand(201200, p_context)
{ }

int VyCommentPopupTextSizeCommand::doExecute()
{
    if (arguments())
        return R::WrongArguments;
    VyPDFDocumentView *view = nullptr;
    VyPDFCommentPopupManager *popups = popupsOf(this, &view);
    if (!view)
        return R::WrongContext;
    if (popups)
        popups->setPopupTextSize(customDataValue<double>(QStringLiteral("size"), 0.0));
    view->refreshSingleViews(false, false);
    return R::Done;
}

VyCommentPopupTextStyleCommand::VyCommentPopupTextStyleCommand(VyCommandContext *p_context, int p_style)
    : VyCommand(201300 + p_style, p_context), m_mode(p_style)
{ }

int VyCommentPopupTextStyleCommand::doExecute()
{
    if (arguments())
        return R::WrongArguments;
    VyPDFDocumentView *view = nullptr;
    VyPDFCommentPopupManager *popups = popupsOf(this, &view);
    if (!view)
        return R::WrongContext;
    if (popups)
        popups->setPopupTextStyle(m_mode, isChecked());
    view->refreshSingleViews(false, false);
    return R::Done;
}

VyCommentPopupTextColorCommand::VyCommentPopupTextColorCommand(VyCommandContext *p_context)
    : VyCommand(201400, p_context)
{ }

int VyCommentPopupTextColorCommand::doExecute()
{
    if (arguments())
        return R::WrongArguments;
    VyPDFDocumentView *view = nullptr;
    VyPDFCommentPopupManager *popups = popupsOf(this, &view);
    if (!view)
        return R::WrongContext;
    const QColor color = customDataValue<QColor>(QStringLiteral("color"), QColor());
    if (popups && color.isValid())
        popups->setPopupTextColor(color);
    view->refreshSingleViews(false, false);
    return R::Done;
}

void vyRegisterInteractionCommandClasses()
{
    VyCommandRegistry::setFactory("VyActivateToolCommand", [](VyCommandContext *c, int id) -> VyCommand * {
        return new VyActivateToolCommand(c, id - 200100, 0);
    });
    VyCommandRegistry::setFactory("VySaveSnapshotInClipboardToFileCommand",
                                  [](VyCommandContext *c, int) -> VyCommand * {
                                      return new VySaveSnapshotInClipboardToFileCommand(c);
                                  });
    VyCommandRegistry::setFactory("VyCommentPopupTextFontCommand", [](VyCommandContext *c, int) -> VyCommand * {
        return new VyCommentPopupTextFontCommand(c);
    });
    VyCommandRegistry::setFactory("VyCommentPopupTextSizeCommand", [](VyCommandContext *c, int) -> VyCommand * {
        return new VyCommentPopupTextSizeCommand(c);
    });
    VyCommandRegistry::setFactory("VyCommentPopupTextStyleCommand", [](VyCommandContext *c, int id) -> VyCommand * {
        return new VyCommentPopupTextStyleCommand(c, id - 201300);
    });
    VyCommandRegistry::setFactory("VyCommentPopupTextColorCommand", [](VyCommandContext *c, int) -> VyCommand * {
        return new VyCommentPopupTextColorCommand(c);
    });
}
