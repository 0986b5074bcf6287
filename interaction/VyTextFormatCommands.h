/*
 * Declares one command class per text property, each with a nested Arguments record for running it
 * with an explicit value. doExecute recognises its own record by type and otherwise reads the
 * custom data or the checked state, so a caller can use either way. The style and alignment
 * classes also keep a variant number, fixed at construction, that is part of the command id.
 */
#pragma once

#include "VyCommand.h"

#include <QColor>

class VyFTFontDBFace;
class VyPDFBaseTextEditInteractable;

// The text formatting commands of a document view: they format the text box
// being edited (the primary interactable, when it is a text box) through
// its setters, which its editor's features gate. Values come from the
// arguments, else from the command's custom data.

class VyEditTextFontCommand : public VyCommand
{
    Q_OBJECT
public:
    // Each command has its own record type, even where the fields are alike, because a record of
    // another command is refused as wrong arguments.
    class Arguments : public VyCommandArguments
    {
    public:
        // Not owned by the record, so the face must outlive the command's run. Null leaves the
        // font unchanged.
        const VyFTFontDBFace *fontFace = nullptr;
    };
    explicit VyEditTextFontCommand(VyCommandContext *p_context);

protected:
    int doExecute() override;
};

class VyEditTextSizeCommand : public VyCommand
{
    Q_OBJECT
public:
    class Arguments : public VyCommandArguments
    {
    public:
        double size = 10.0;
    };
    explicit VyEditTextSizeCommand(VyCommandContext *p_context);

protected:
    int doExecute() override;
};

class VyEditTextStyleCommand : public VyCommand
{
    Q_OBJECT
public:
    class Arguments : public VyCommandArguments
    {
    public:
        // False removes the style, whereas in the alignment commands false does nothing.
        bool on = false;
    };
    VyEditTextStyleCommand(VyCommandContext *p_context, int p_style);

protected:
    int doExecute() override;

private:
    int m_style;
};

class VyEditTextColorCommand : public VyCommand
{
    Q_OBJECT
public:
    class Arguments : public VyCommandArguments
    {
    public:
        // Its alpha is replaced by 255 before use, and an invalid colour is ignored.
        QColor color = Qt::black;
    };
    explicit VyEditTextColorCommand(VyCommandContext *p_context);

protected:
    int doExecute() override;
};

class VyEditTextOpacityCommand : public VyCommand
{
    Q_OBJECT
public:
    class Arguments : public VyCommandArguments
    {
    public:
        // Passed on without a range check, so the caller should keep it between 0 and 1.
        double opacity = 1.0;
    };
    explicit VyEditTextOpacityCommand(VyCommandContext *p_context);

protected:
    int doExecute() override;
};

class VyEditTextAlignCommand : public VyCommand
{
    Q_OBJECT
public:
    class Arguments : public VyCommandArguments
    {
    public:
        bool on = false;
    };
    VyEditTextAlignCommand(VyCommandContext *p_context, int p_alignment);

protected:
    int doExecute() override;

private:
    // Handed to the box's setter, and also the offset added to the base command id.
    int m_alignment;
};

class VyEditTextVAlignCommand : public VyCommand
{
    Q_OBJECT
public:
    class Arguments : public VyCommandArguments
    {
    public:
        bool on = false;
    };
    VyEditTextVAlignCommand(VyCommandContext *p_context, int p_alignment);

protected:
    int doExecute() override;

private:
    int m_alignment;
};

class VyEditTextLineSpacingCommand : public VyCommand
{
    Q_OBJECT
public:
    class Arguments : public VyCommandArguments
    {
    public:
        double multiplier = 1.0;
    };
    explicit VyEditTextLineSpacingCommand(VyCommandContext *p_context);

protected:
    int doExecute() override;
};

class VyEditTextCharSpacingCommand : public VyCommand
{
    Q_OBJECT
public:
    class Arguments : public VyCommandArguments
    {
    public:
        double offset = 1.0;
    };
    explicit VyEditTextCharSpacingCommand(VyCommandContext *p_context);

protected:
    int doExecute() override;
};

// Gives the nine command classes their factories.
void vyRegisterTextFormatCommandClasses();
