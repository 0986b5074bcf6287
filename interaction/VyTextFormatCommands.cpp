/*
 * Carries out the text formatting commands and registers how they are created. Each doExecute
 * picks its value, then the shared macro finds the primary text box through textBox, calls one
 * setter on it and refreshes the views. Wrong arguments or a wrong context give an error code,
 * while a missing text box is not an error: nothing changes and the result is Done. Commands with
 * variants carry the variant in their id, and the factories at the end recover it from there.
 */
#include "VyTextFormatCommands.h"

#include "VyPDFBaseTextEditInteractable.h"
#include "VyPDFDocumentViewInteraction.h"
#include "VyPDFInteractionManager.h"

#include "VyPDFDocumentView.h"

#include "VyCommandId.h"
#include "VyCommandRegistry.h"
#include "VyFTFontDatabase.h"
#include "VyFTLibrary.h"

namespace R = VyCommandResultCode;

namespace {

// The checks every command makes: its own arguments record or none, a
// document view as context. Returns the primary text box (null when there
// is none) and sets the code the command returns.
VyPDFBaseTextEditInteractable *textBox(VyCommand *p_command, bool p_ownArguments, int *p_code)
{
    *p_code = R::Done;
    // An arguments record of another command's type fails the caller's cast, so it is present but
    // not its own. Refusing it keeps the command from silently falling back to custom data.
    if (p_command->arguments() && !p_ownArguments) {
        *p_code = R::WrongArguments;
        return nullptr;
    }
    auto *view = dynamic_cast<VyPDFDocumentView *>(p_command->context());
    if (!view) {
        *p_code = R::WrongContext;
        return nullptr;
    }
    VyPDFInteractionManager *manager = vyInteractionManager(view);
    // The code is still Done here, so a primary object that is no text box, or none at all, makes
    // the command a successful no-op.
    return manager ? qobject_cast<VyPDFBaseTextEditInteractable *>(manager->primary().data()) : nullptr;
}

// Runs only after a text box was found, including when the body then decided to change nothing.
void refresh(VyCommand *p_command)
{
    if (auto *view = dynamic_cast<VyPDFDocumentView *>(p_command->context()))
        view->refreshSingleViews(true, false);
}

// A finite number under the key, else the default.
double customDouble(const VyCommand *p_command, const char *p_key, double p_default)
{
    // A missing key or text that is no number leaves ok false; infinity and NaN convert but are
    // turned away by the finite check.
    bool ok = false;
    const double number = p_command->customData().value(QString::fromLatin1(p_key)).toDouble(&ok);
    return ok && qIsFinite(number) ? number : p_default;
}

} // namespace

// Runs the body with the box and the arguments (null without them).
#define VY_TEXT_COMMAND_BODY(BODY) \
    auto *args = dynamic_cast<Arguments *>(arguments()); \
    int code = R::Done; \
    if (VyPDFBaseTextEditInteractable *box = textBox(this, args != nullptr, &code)) { \
        BODY; \
        refresh(this); \
    } \
    return code;

VyEditTextFontCommand::VyEditTextFontCommand(VyCommandContext *p_context) : VyCommand(203400, p_context) { }

int VyEditTextFontCommand::doExecute()
{
    // "font" holds the face's stable number; an unknown one does nothing.
    const VyFTFontDBFace *face = nullptr;
    // An arguments record wins even if its face is null; the custom data is then not consulted.
    if (auto *own = dynamic_cast<Arguments *>(arguments())) {
        face = own->fontFace;
    } else {
        const QVariant value = customData().value(QStringLiteral("font"));
        VyFTFontDatabase *database = VyFTLibrary::instance() ? VyFTLibrary::instance()->database() : nullptr;
        bool ok = false;
        const qlonglong number = value.toLongLong(&ok);
        if (value.isValid() && ok && database)
            face = database->faceByStableNumber(number);
    }
    // The macro declares args, box and code itself, so the body can use them and the enclosing
    // function must not declare those names in the same scope.
    VY_TEXT_COMMAND_BODY(if (face) box->setFontFace(face))
}

VyEditTextSizeCommand::VyEditTextSizeCommand(VyCommandContext *p_context) : VyCommand(203500, p_context) { }

int VyEditTextSizeCommand::doExecute() {
        VY_TEXT_COMMAND_BODY(box->setFontSize(args ? args->size : customDouble(this, "size", 10.0)))}

// The style is added to the base id, so style 2 makes command 203602.
VyEditTextStyleCommand::VyEditTextStyleCommand(VyCommandContext *p_context, int p_style)
    : VyCommand(203600 + p_style, p_context), m_style(p_style)
{ }

int VyEditTextStyleCommand::doExecute() {
        // Without arguments the command's own checked state decides whether the style goes on or
        // off.
        VY_TEXT_COMMAND_BODY(box->setTextStyle(m_style, args ? args->on : isChecked()))}

VyEditTextColorCommand::VyEditTextColorCommand(VyCommandContext *p_context)
    : VyCommand(203700, p_context)
{ }

int VyEditTextColorCommand::doExecute()
{
    // Text colour never carries transparency: opacity is its own command.
    QColor color = customDataValue<QColor>(QStringLiteral("color"), QColor(Qt::black));
    if (auto *own = dynamic_cast<Arguments *>(arguments()))
        color = own->color;
    // Setting the alpha does not make an invalid colour valid, so the check in the body still
    // stops one.
    color.setAlpha(255);
    VY_TEXT_COMMAND_BODY(if (color.isValid()) box->setTextColor(color))
}

VyEditTextOpacityCommand::VyEditTextOpacityCommand(VyCommandContext *p_context) : VyCommand(203800, p_context) { }

int VyEditTextOpacityCommand::doExecute()
{
    // Only the custom data is limited: 1.7 becomes 1.0 and -0.2 becomes 0.0, while an opacity from
    // the arguments is passed on as it is.
    const double fromData = qBound(0.0, customDouble(this, "opacity", 1.0), 1.0);
    VY_TEXT_COMMAND_BODY(box->setTextOpacity(args ? args->opacity : fromData))
}

VyEditTextAlignCommand::VyEditTextAlignCommand(VyCommandContext *p_context, int p_alignment)
    : VyCommand(203900 + p_alignment, p_context), m_alignment(p_alignment)
{ }

int VyEditTextAlignCommand::doExecute()
{
    // Unchecking an alignment changes nothing.
    VY_TEXT_COMMAND_BODY(if (args ? args->on : isChecked()) box->setAlignment(m_alignment))
}

VyEditTextVAlignCommand::VyEditTextVAlignCommand(VyCommandContext *p_context, int p_alignment)
    : VyCommand(204000 + p_alignment, p_context), m_alignment(p_alignment)
{ }

int VyEditTextVAlignCommand::doExecute()
{
    // Like the horizontal alignments, an unchecked one is ignored: one alignment is replaced by
    // choosing another.
    VY_TEXT_COMMAND_BODY(if (args ? args->on : isChecked()) box->setVerticalAlignment(VyTextAlignment(m_alignment)))
}

VyEditTextLineSpacingCommand::VyEditTextLineSpacingCommand(VyCommandContext *p_context) : VyCommand(204100, p_context)
{ }

int VyEditTextLineSpacingCommand::doExecute() {
        // The fallback of 1.0 equals the default in the arguments record, so both ways of running
        // the command agree when no value is given.
        VY_TEXT_COMMAND_BODY(box->setLineSpacing(args ? args->multiplier : customDouble(this, "multiplier", 1.0)))}

VyEditTextCharSpacingCommand::VyEditTextCharSpacingCommand(VyCommandContext *p_context)
    : VyCommand(204200, p_context)
{ }

int VyEditTextCharSpacingCommand::doExecute()
{
    VY_TEXT_COMMAND_BODY(box->setCharacterSpacing(args ? args->offset : customDouble(this, "offset", 1.0)))
}

#undef VY_TEXT_COMMAND_BODY

// Must run before the registry is asked to create any of these commands, since this is where it
// gets their factories.
void vyRegisterTextFormatCommandClasses()
{
    using F = VyCommandRegistry::Factory;
    // Each factory receives the requested id as well; commands without variants ignore it. The new
    // command is returned as a plain pointer, so the caller takes charge of it.
    const QList<QPair<int, F>> factories = {
            {VyCommandId::EditTextFont,
             [](VyCommandContext *c, int) -> VyCommand * { return new VyEditTextFontCommand(c); }},
            {VyCommandId::EditTextSize,
             [](VyCommandContext *c, int) -> VyCommand * { return new VyEditTextSizeCommand(c); }},
            {VyCommandId::EditTextStyle,
             [](VyCommandContext *c, int id) -> VyCommand * {
                 // The distance from the base id is the style: the base plus 2 gives style 2. The
                 // constructor adds it to its own base again, so the two bases have to agree.
                 return new VyEditTextStyleCommand(c, id - VyCommandId::EditTextStyle);
             }},
            {VyCommandId::EditTextColor,
             [](VyCommandContext *c, int) -> VyCommand * { return new VyEditTextColorCommand(c); }},
            {VyCommandId::EditTextOpacity,
             [](VyCommandContext *c, int) -> VyCommand * { return new VyEditTextOpacityCommand(c); }},
            {VyCommandId::EditTextAlign,
             [](VyCommandContext *c, int id) -> VyCommand * {
                 return new VyEditTextAlignCommand(c, id - VyCommandId::EditTextAlign);
             }},
            {VyCommandId::EditTextVAlign,
             [](VyCommandContext *c, int id) -> VyCommand * {
                 return new VyEditTextVAlignCommand(c, id - VyCommandId::EditTextVAlign);
             }},
            {VyCommandId::EditTextLineSpacing,
             [](VyCommandContext *c, int) -> VyCommand * { return new VyEditTextLineSpacingCommand(c); }},
            {VyCommandId::EditTextCharSpacing,
             [](VyCommandContext *c, int) -> VyCommand * { return new VyEditTextCharSpacingCommand(c); }},
    };
    for (const auto &entry : factories)
        VyCommandRegistry::setFactory(entry.first, entry.second);
}
