/*
 * Runs the commands behind a document view's tools: switching the active tool, saving a snapshot
 * image to a file, and formatting comments and their pop-ups. A command first checks its arguments
 * and its view, then hands one value to the view's tool manager, pop-up manager or comment
 * formatting, which keep the state. The comment formatting commands share one template body, and
 * their subclasses supply only how the value is read and where it goes. The pop-up commands share
 * a helper in the same way, but take their value from custom data or the checked state and refuse
 * arguments. The registration function at the end ties command ids to these classes and has to run
 * before the registry can build them.
 */
#include "VyInteractionCommands.h"

#include "VyPDFCommentPopupManager.h"
#include "VyPDFCommentToolFormatting.h"
#include "VyPDFDocumentViewInteraction.h"
#include "VyPDFToolManager.h"
#include "VyPDFViewTools.h"

#include "VyPDFDocumentView.h"
#include "VyPDFPermissionCheck.h"

#include "VyCommandId.h"
#include "VyCommandRegistry.h"
#include "VyHelpers.h"
#include "VyUserPrompts.h"

#include <QColor>
#include <QImageWriter>
#include <QLocale>

#include <cmath>

namespace R = VyCommandResultCode;

// The tool id is folded into the command id, so with the base 200100 tool 22 becomes command
// 200122. A tool that is not built leaves the command disabled from the start.
VyActivateToolCommand::VyActivateToolCommand(VyCommandContext *p_context, int p_toolId, int p_fallbackToolId)
    : VyCommand(VyCommandId::ActivateTool + p_toolId, p_context), m_mode(p_toolId), m_fallbackToolId(p_fallbackToolId)
{
    setEnabled(VyPDFToolManager::isToolBuilt(p_toolId));
}

// Explicit arguments win over the command's checked state. Switching off means activating the
// fallback tool, so the view is not left without a choice. A view without a tool manager still
// counts as done.
int VyActivateToolCommand::doExecute()
{
    // Repeats the constructor's test, so that running the command for a tool that is not built
    // fails whatever its enabled state is by then.
    if (!VyPDFToolManager::isToolBuilt(m_mode))
        return R::Failed;
    Arguments *given = nullptr;
    // Having no arguments is allowed and leaves the pointer null; only arguments of another class
    // end here.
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
    : VyCommand(VyCommandId::SaveSnapshotInClipboardToFile, p_context)
{ }

// The image is taken from the active tool, so this works only while the snapshot tool is still
// active and holds an image; after a change of tool it fails. A path in the arguments skips the
// dialog, and a cancelled dialog counts as done, not as a failure.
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
    if (path.isEmpty()) {
        // A filter of all the formats the image writer knows, then one per
        // format; PNG's is preselected when PNG is among them.
        QStringList patterns, filters;
        QString selected;
        // Builds two lists in step: the patterns, joined by spaces, make the combined first
        // filter, and the single filters follow it, separated by ";;" as Qt's file dialogs expect.
        // With bmp and png the combined patterns are "*.bmp *.png".
        for (const QByteArray &format : QImageWriter::supportedImageFormats()) {
            if (format.isEmpty())
                continue;
            const QString suffix = QString::fromLatin1(format);
            const QString filter = fileDialogFilter(QStringLiteral("%1 %2").arg(suffix.toUpper(), tr("Files")),
                                                    QStringLiteral("*.") + suffix);
            patterns << QStringLiteral("*.") + suffix;
            filters << filter;
            // Keeps the very string that goes into the list, since a preselected filter has to
            // match an entry. The comparison ignores case, and the first match stays.
            if (selected.isEmpty() && suffix.compare(QLatin1String("png"), Qt::CaseInsensitive) == 0)
                selected = filter;
        }
        const QString all = fileDialogFilter(tr("Image Files"), patterns.join(QLatin1Char(' '))) + QStringLiteral(";;")
                            + filters.join(QStringLiteral(";;"));
        // The filter the user ends on is not read back: only the extension of the returned name
        // decides the format.
        path = VyUserPrompts::saveFileName(view, tr("Save snapshot"), QStringLiteral("snapshot.png"), all, &selected);
        if (path.isEmpty())
            return R::Done; // cancelled
    }
    // The format from the file name's extension, at the default quality.
    if (!snapshot->snapshotImage().save(path)) {
        VyUserPrompts::error(view, tr("Failed to save snapshot image."));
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
    // These commands have no argument class, so any arguments at all are refused rather than
    // ignored.
    if (p_command->arguments())
        return R::WrongArguments;
    auto *view = dynamic_cast<VyPDFDocumentView *>(p_command->context());
    if (!view)
        return R::WrongContext;
    // The callable runs at most once and before this function returns, which is why the callers'
    // lambdas may capture locals by reference. Without a pop-up manager the change is skipped, yet
    // the views repaint and the result is still done.
    if (VyPDFCommentPopupManager *popups = vyCommentPopupManager(view))
        p_apply(popups);
    view->refreshSingleViews(false, false);
    return R::Done;
}
} // namespace

VyCommentPopupTextFontCommand::VyCommentPopupTextFontCommand(VyCommandContext *p_context)
    : VyCommand(VyCommandId::CommentPopupTextFont, p_context)
{ }

// Takes the family from the "font" key of the custom data; a missing key hands on an empty name.
int VyCommentPopupTextFontCommand::doExecute()
{
    const QString family = customDataValue<QString>(QStringLiteral("font"), QString());
    return applyToPopups(this, [&](VyPDFCommentPopupManager *p) { p->setPopupTextFont(family); });
}

VyCommentPopupTextSizeCommand::VyCommentPopupTextSizeCommand(VyCommandContext *p_context)
    : VyCommand(VyCommandId::CommentPopupTextSize, p_context)
{ }

// Takes the size from the "size" key; a missing key hands on 0.0 without a check here.
int VyCommentPopupTextSizeCommand::doExecute()
{
    const double size = customDataValue<double>(QStringLiteral("size"), 0.0);
    return applyToPopups(this, [&](VyPDFCommentPopupManager *p) { p->setPopupTextSize(size); });
}

// One class serves all styles: the style number is added to the base id and kept for the call, so
// with the base 201300 style 2 is command 201302.
VyCommentPopupTextStyleCommand::VyCommentPopupTextStyleCommand(VyCommandContext *p_context, int p_style)
    : VyCommand(VyCommandId::CommentPopupTextStyle + p_style, p_context), m_mode(p_style)
{ }

// The only pop-up command that reads no custom data: the checked state says whether the style goes
// on or off.
int VyCommentPopupTextStyleCommand::doExecute()
{
    return applyToPopups(this, [&](VyPDFCommentPopupManager *p) { p->setPopupTextStyle(m_mode, isChecked()); });
}

VyCommentPopupTextColorCommand::VyCommentPopupTextColorCommand(VyCommandContext *p_context)
    : VyCommand(VyCommandId::CommentPopupTextColor, p_context)
{ }

int VyCommentPopupTextColorCommand::doExecute()
{
    const QColor color = customDataValue<QColor>(QStringLiteral("color"), QColor());
    return applyToPopups(this, [&](VyPDFCommentPopupManager *p) {
        // The test sits inside the callable so that a missing or invalid colour changes nothing,
        // while the argument and context checks and the repaint still take place.
        if (color.isValid())
            p->setPopupTextColor(color);
    });
}

// ---- Comment formatting ------------------------------------------------------

template<class Arguments>
int VyCommentFormattingCommand<Arguments>::doExecute()
{
    Arguments *given = nullptr;
    if (!argumentsAs(given))
        return R::WrongArguments;
    // Custom data is read only when no arguments were given; the two are not merged. A key that is
    // absent leaves the record's default in place.
    Arguments own;
    if (!given)
        readCustomData(own);
    const Arguments &arguments = given ? *given : own;
    VyPDFDocumentView *view = contextAs<VyPDFDocumentView>();
    if (!view)
        return R::WrongContext;
    VyPDFToolManager *tools = vyToolManager(view);
    // Under the Hand the formatting changes the selected comments.
    if (qobject_cast<VyPDFHandTool *>(tools->activeTool())
        && !vyCheckPermission(view, view->pdfDocument(), VyPDFDocument::PermitComments))
        return R::Failed;
    if (VyPDFCommentToolFormatting *formatting = vyCommentFormatting(view)) {
        // The order matters: the value is applied first, so that the sync after it can bring the
        // formatting commands in line with the new state. The repaint comes last and only under
        // the hand tool, where comments on the page may have changed; under other tools the value
        // just waits for the next comment.
        apply(arguments, formatting, tools->activeToolId());
        view->syncCommentFormattingCommands();
        if (qobject_cast<VyPDFHandTool *>(tools->activeTool()))
            view->refreshSingleViews(true, false);
    }
    return R::Done;
}

// The body of doExecute is defined only in this source file, while the commands' inline
// constructors can be compiled elsewhere. A new argument record therefore needs its own line here,
// or linking may fail. The stroke and fill colour commands share the first one.
template class VyCommentFormattingCommand<VyCommentColorArguments>;
template class VyCommentFormattingCommand<VyCommentOpacityArguments>;
template class VyCommentFormattingCommand<VyCommentStrokeWidthArguments>;
template class VyCommentFormattingCommand<VyCommentLineEndingArguments>;
template class VyCommentFormattingCommand<VyCommentDashPatternArguments>;
template class VyCommentFormattingCommand<VyCommentIconArguments>;

namespace {
// Each key falls back to what the record already holds, so the caller must set its default colour
// before the call.
void readColor(const VyCommand *p_command, VyCommentColorArguments &p_arguments)
{
    p_arguments.color = p_command->customDataValue<QColor>(QStringLiteral("color"), p_arguments.color);
    p_arguments.colorType = p_command->customDataValue<int>(QStringLiteral("color_type"), p_arguments.colorType);
    p_arguments.colorPossibleTypes =
            p_command->customDataValue<int>(QStringLiteral("color_possible_types"), p_arguments.colorPossibleTypes);
}
} // namespace

// Black has to be set before readColor, which uses it as the fallback; set afterwards, it would
// overwrite the colour just read.
void VyCommentStrokeColorCommand::readCustomData(Arguments &p_arguments) const
{
    p_arguments.color = Qt::black;
    readColor(this, p_arguments);
}

// Passes on the chosen colour type and the colour; the record's possible types are read but play
// no part here.
void VyCommentStrokeColorCommand::apply(const Arguments &p_arguments, VyPDFCommentToolFormatting *p_formatting, int)
{
    p_formatting->setStrokeColor(p_arguments.colorType, p_arguments.color, true);
}

// Works like the stroke colour, but falls back to white.
void VyCommentFillColorCommand::readCustomData(Arguments &p_arguments) const
{
    p_arguments.color = Qt::white;
    readColor(this, p_arguments);
}

void VyCommentFillColorCommand::apply(const Arguments &p_arguments, VyPDFCommentToolFormatting *p_formatting, int)
{
    p_formatting->setFillColor(p_arguments.colorType, p_arguments.color, true);
}

void VyCommentOpacityCommand::readCustomData(Arguments &p_arguments) const
{
    p_arguments.opacity = customDataValue<double>(QStringLiteral("opacity"), p_arguments.opacity);
}

// One value drives both opacities, so this command cannot set stroke and fill apart.
void VyCommentOpacityCommand::apply(const Arguments &p_arguments, VyPDFCommentToolFormatting *p_formatting, int)
{
    p_formatting->setStrokeOpacity(p_arguments.opacity);
    p_formatting->setFillOpacity(p_arguments.opacity);
}

void VyCommentStrokeWidthCommand::readCustomData(Arguments &p_arguments) const
{
    p_arguments.strokeWidth = customDataValue<double>(QStringLiteral("stroke_width"), p_arguments.strokeWidth);
}

void VyCommentStrokeWidthCommand::apply(const Arguments &p_arguments, VyPDFCommentToolFormatting *p_formatting,
                                        int p_activeToolId)
{
    // The choice follows the tool active at the time of the run: with tool 22 a width of 5 goes to
    // the eraser and leaves the stroke width alone, with any other tool it is the reverse.
    if (p_activeToolId == 22)
        p_formatting->setEraserWidth(p_arguments.strokeWidth);
    else
        p_formatting->setStrokeWidth(p_arguments.strokeWidth);
}

void VyCommentLineEndingStyleCommand::readCustomData(Arguments &p_arguments) const
{
    p_arguments.style = customDataValue<int>(QStringLiteral("style"), p_arguments.style);
}

void VyCommentLineEndingStyleCommand::apply(const Arguments &p_arguments, VyPDFCommentToolFormatting *p_formatting, int)
{
    // The end of the line is fixed when the command is built, so one instance only ever sets one
    // of the two styles.
    if (m_start)
        p_formatting->setLineStartStyle(p_arguments.style);
    else
        p_formatting->setLineEndStyle(p_arguments.style);
}

// "3| 2||1" gives 3, 2, 1: the empty part is dropped and spaces around a number are trimmed. "3|
// |2" gives an empty pattern, because a part holding only a space is not empty when split and then
// fails to parse. Zero and negative numbers pass here and are sorted out in apply.
QVector<float> VyCommentStrokeDashPatternCommand::parsePattern(const QString &p_text)
{
    QVector<float> pattern;
    // The C locale keeps "1.5" readable whatever the user's language settings are.
    const QLocale c = QLocale::c();
    for (const QString &part : p_text.trimmed().split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
        bool ok = false;
        const float value = c.toFloat(part.trimmed(), &ok);
        if (!ok)
            return {};
        pattern << value;
    }
    return pattern;
}

void VyCommentStrokeDashPatternCommand::readCustomData(Arguments &p_arguments) const
{
    const QVariant text = customData().value(QStringLiteral("pattern"));
    // Anything but a string leaves the pattern empty, and apply then sets a solid line.
    if (text.userType() == QMetaType::QString)
        p_arguments.pattern = parsePattern(text.toString());
}

void VyCommentStrokeDashPatternCommand::apply(const Arguments &p_arguments, VyPDFCommentToolFormatting *p_formatting,
                                              int)
{
    QVector<qreal> pattern;
    for (float v : p_arguments.pattern) {
        // Written as a negation so that NaN is caught too; infinity needs the second test. One bad
        // value drops the whole pattern and keeps the current one: 3, 0 changes nothing, whereas
        // an empty pattern passes the loop and is set as solid.
        if (!(v > 0) || !std::isfinite(v))
            return;
        pattern << qreal(v);
    }
    p_formatting->setDashPattern(pattern);
}

void VyCommentIconCommand::readCustomData(Arguments &p_arguments) const
{
    p_arguments.icon = customDataValue<int>(QStringLiteral("icon"), p_arguments.icon);
}

void VyCommentIconCommand::apply(const Arguments &p_arguments, VyPDFCommentToolFormatting *p_formatting, int)
{
    p_formatting->setIcon(p_arguments.icon);
}

// Fills the registry with one factory for each base id. Most factories ignore the id they receive,
// because their class sets its own; those for a family of ids subtract the base to recover the
// variant.
void vyRegisterInteractionCommandClasses()
{
    using namespace VyCommandId;
    VyCommandRegistry::setFactory(CommentStrokeColor, [](VyCommandContext *c, int) -> VyCommand * {
        return new VyCommentStrokeColorCommand(c);
    });
    VyCommandRegistry::setFactory(
            CommentFillColor, [](VyCommandContext *c, int) -> VyCommand * { return new VyCommentFillColorCommand(c); });
    VyCommandRegistry::setFactory(
            CommentOpacity, [](VyCommandContext *c, int) -> VyCommand * { return new VyCommentOpacityCommand(c); });
    VyCommandRegistry::setFactory(CommentStrokeWidth, [](VyCommandContext *c, int) -> VyCommand * {
        return new VyCommentStrokeWidthCommand(c);
    });
    VyCommandRegistry::setFactory(CommentLineEndingStyle, [](VyCommandContext *c, int id) -> VyCommand * {
        return new VyCommentLineEndingStyleCommand(c, id == CommentLineEndingStyle + 1);
    });
    VyCommandRegistry::setFactory(CommentStrokeDashPattern, [](VyCommandContext *c, int) -> VyCommand * {
        return new VyCommentStrokeDashPatternCommand(c);
    });
    VyCommandRegistry::setFactory(CommentIcon,
                                  [](VyCommandContext *c, int) -> VyCommand * { return new VyCommentIconCommand(c); });
    // The fallback 0 means that unchecking a command built here activates tool 0.
    VyCommandRegistry::setFactory(ActivateTool, [](VyCommandContext *c, int id) -> VyCommand * {
        return new VyActivateToolCommand(c, id - ActivateTool, 0);
    });
    VyCommandRegistry::setFactory(SaveSnapshotInClipboardToFile, [](VyCommandContext *c, int) -> VyCommand * {
        return new VySaveSnapshotInClipboardToFileCommand(c);
    });
    VyCommandRegistry::setFactory(CommentPopupTextFont, [](VyCommandContext *c, int) -> VyCommand * {
        return new VyCommentPopupTextFontCommand(c);
    });
    VyCommandRegistry::setFactory(CommentPopupTextSize, [](VyCommandContext *c, int) -> VyCommand * {
        return new VyCommentPopupTextSizeCommand(c);
    });
    // With the base 201300, id 201302 gives style 2, the reverse of the sum in the command's
    // constructor.
    VyCommandRegistry::setFactory(CommentPopupTextStyle, [](VyCommandContext *c, int id) -> VyCommand * {
        return new VyCommentPopupTextStyleCommand(c, id - CommentPopupTextStyle);
    });
    VyCommandRegistry::setFactory(CommentPopupTextColor, [](VyCommandContext *c, int) -> VyCommand * {
        return new VyCommentPopupTextColorCommand(c);
    });
}
