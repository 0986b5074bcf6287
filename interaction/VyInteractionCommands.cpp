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
// The body the pop-up text commands share: no arguments, a document view as
// context; the change goes to its pop-up manager and the views repaint.
template<typename Apply>
int applyToPopups(VyCommand *p_command, Apply p_apply)
{
    if (p_command->arguments())
        return R::WrongArguments;
    auto *view = dynamic_cast<VyPDFDocumentView *>(p_command->context());
    if (!view)
        return R::WrongContext;
    if (VyPDFCommentPopupManager *popups = vyCommentPopupManager(view))
        p_apply(popups);
    view->refreshSingleViews(false, false);
    return R::Done;
}
} // namespace

VyCommentPopupTextFontCommand::VyCommentPopupTextFontCommand(VyCommandContext *p_context) : VyCommand(201100, p_context)
{ }

int VyCommentPopupTextFontCommand::doExecute()
{
    const QString family = customDataValue<QString>(QStringLiteral("font"), QString());
    return applyToPopups(this, [&](VyPDFCommentPopupManager *p) { p->setPopupTextFont(family); });
}

VyCommentPopupTextSizeCommand::VyCommentPopupTextSizeCommand(VyCommandContext *p_context) : VyCommand(201200, p_context)
{ }

int VyCommentPopupTextSizeCommand::doExecute()
{
    const double size = customDataValue<double>(QStringLiteral("size"), 0.0);
    return applyToPopups(this, [&](VyPDFCommentPopupManager *p) { p->setPopupTextSize(size); });
}

VyCommentPopupTextStyleCommand::VyCommentPopupTextStyleCommand(VyCommandContext *p_context, int p_style)
    : VyCommand(201300 + p_style, p_context), m_mode(p_style)
{ }

int VyCommentPopupTextStyleCommand::doExecute()
{
    return applyToPopups(this, [&](VyPDFCommentPopupManager *p) { p->setPopupTextStyle(m_mode, isChecked()); });
}

VyCommentPopupTextColorCommand::VyCommentPopupTextColorCommand(VyCommandContext *p_context)
    : VyCommand(201400, p_context)
{ }

int VyCommentPopupTextColorCommand::doExecute()
{
    const QColor color = customDataValue<QColor>(QStringLiteral("color"), QColor());
    return applyToPopups(this, [&](VyPDFCommentPopupManager *p) {
        if (color.isValid())
            p->setPopupTextColor(color);
    });
}

void vyRegisterInteractionCommandClasses()
{
    VyCommandRegistry::setFactory("VyActivateToolCommand", [](VyCommandContext *c, int id) -> VyCommand * {
        return new VyActivateToolCommand(c, id - 200100, 0);
    });
    VyCommandRegistry::setFactory(
            "VySaveSnapshotInClipboardToFileCommand",
            [](VyCommandContext *c, int) -> VyCommand * { return new VySaveSnapshotInClipboardToFileCommand(c); });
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
