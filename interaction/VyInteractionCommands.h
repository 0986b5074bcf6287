#pragma once

#include "VyCommand.h"

#include <QColor>
#include <QVector>

// The document commands of the tools: activating a tool (200100 + id),
// saving the last snapshot (203200) and the text format of comment pop-ups
// (201100 font, 201200 size, 201300 + style, 201400 colour).

class VyActivateToolCommand : public VyCommand
{
    Q_OBJECT
public:
    class Arguments : public VyCommandArguments
    {
    public:
        bool activate = true;
    };
    VyActivateToolCommand(VyCommandContext *p_context, int p_toolId, int p_fallbackToolId = 0);

protected:
    int doExecute() override;

private:
    int m_mode;
    int m_fallbackToolId;
};

class VySaveSnapshotInClipboardToFileCommand : public VyCommand
{
    Q_OBJECT
public:
    class Arguments : public VyCommandArguments
    {
    public:
        QString filePath; // asked for when empty
    };
    explicit VySaveSnapshotInClipboardToFileCommand(VyCommandContext *p_context);

protected:
    int doExecute() override;
};

class VyCommentPopupTextFontCommand : public VyCommand
{
    Q_OBJECT
public:
    explicit VyCommentPopupTextFontCommand(VyCommandContext *p_context);

protected:
    int doExecute() override;
};

class VyCommentPopupTextSizeCommand : public VyCommand
{
    Q_OBJECT
public:
    explicit VyCommentPopupTextSizeCommand(VyCommandContext *p_context);

protected:
    int doExecute() override;
};

class VyCommentPopupTextStyleCommand : public VyCommand
{
    Q_OBJECT
public:
    VyCommentPopupTextStyleCommand(VyCommandContext *p_context, int p_style);

protected:
    int doExecute() override;

private:
    int m_mode;
};

class VyCommentPopupTextColorCommand : public VyCommand
{
    Q_OBJECT
public:
    explicit VyCommentPopupTextColorCommand(VyCommandContext *p_context);

protected:
    int doExecute() override;
};

class VyPDFCommentToolFormatting;

// The comment formatting commands (200500 to 201000, 201500): each carries
// one value to the view's comment formatting, which keeps it for the next
// comment or, under the plain hand tool, gives it to the selected comment.
// Without arguments a command reads its value from its custom data, taking
// a key only when its variant has exactly the expected type.
template<class Arguments>
class VyCommentFormattingCommand : public VyCommand
{
public:
    using VyCommand::VyCommand;

protected:
    int doExecute() override;
    // The record from the custom data, over the defaults.
    virtual void readCustomData(Arguments &p_arguments) const = 0;
    // Hands the value to the formatting of the view.
    virtual void apply(const Arguments &p_arguments, VyPDFCommentToolFormatting *p_formatting, int p_activeToolId) = 0;
};

struct VyCommentColorArguments : VyCommandArguments
{
    int colorPossibleTypes = 4;
    int colorType = 4;
    QColor color;
};

class VyCommentStrokeColorCommand : public VyCommentFormattingCommand<VyCommentColorArguments>
{
    Q_OBJECT
public:
    using Arguments = VyCommentColorArguments;
    explicit VyCommentStrokeColorCommand(VyCommandContext *p_context)
        : VyCommentFormattingCommand(200500, p_context) { }

protected:
    void readCustomData(Arguments &p_arguments) const override;
    void apply(const Arguments &p_arguments, VyPDFCommentToolFormatting *p_formatting, int p_activeToolId) override;
};

class VyCommentFillColorCommand : public VyCommentFormattingCommand<VyCommentColorArguments>
{
    Q_OBJECT
public:
    using Arguments = VyCommentColorArguments;
    explicit VyCommentFillColorCommand(VyCommandContext *p_context) : VyCommentFormattingCommand(200800, p_context) { }

protected:
    void readCustomData(Arguments &p_arguments) const override;
    void apply(const Arguments &p_arguments, VyPDFCommentToolFormatting *p_formatting, int p_activeToolId) override;
};

struct VyCommentOpacityArguments : VyCommandArguments
{
    double opacity = 1.0;
};

class VyCommentOpacityCommand : public VyCommentFormattingCommand<VyCommentOpacityArguments>
{
    Q_OBJECT
public:
    using Arguments = VyCommentOpacityArguments;
    explicit VyCommentOpacityCommand(VyCommandContext *p_context) : VyCommentFormattingCommand(200600, p_context) { }

protected:
    void readCustomData(Arguments &p_arguments) const override;
    void apply(const Arguments &p_arguments, VyPDFCommentToolFormatting *p_formatting, int p_activeToolId) override;
};

struct VyCommentStrokeWidthArguments : VyCommandArguments
{
    double strokeWidth = 2.0;
};

// The eraser width while the ink eraser (tool 22) is active, else the
// stroke width.
class VyCommentStrokeWidthCommand : public VyCommentFormattingCommand<VyCommentStrokeWidthArguments>
{
    Q_OBJECT
public:
    using Arguments = VyCommentStrokeWidthArguments;
    explicit VyCommentStrokeWidthCommand(VyCommandContext *p_context)
        : VyCommentFormattingCommand(200700, p_context) { }

protected:
    void readCustomData(Arguments &p_arguments) const override;
    void apply(const Arguments &p_arguments, VyPDFCommentToolFormatting *p_formatting, int p_activeToolId) override;
};

struct VyCommentLineEndingArguments : VyCommandArguments
{
    int style = 0;
};

// 200900 sets the start's line ending, 200901 the end's.
class VyCommentLineEndingStyleCommand : public VyCommentFormattingCommand<VyCommentLineEndingArguments>
{
    Q_OBJECT
public:
    using Arguments = VyCommentLineEndingArguments;
    VyCommentLineEndingStyleCommand(VyCommandContext *p_context, bool p_start)
        : VyCommentFormattingCommand(p_start ? 200900 : 200901, p_context), m_start(p_start)
    { }

protected:
    void readCustomData(Arguments &p_arguments) const override;
    void apply(const Arguments &p_arguments, VyPDFCommentToolFormatting *p_formatting, int p_activeToolId) override;

private:
    bool m_start;
};

struct VyCommentDashPatternArguments : VyCommandArguments
{
    QVector<float> pattern; // empty: solid
};

// A pattern with a value that is not positive is ignored.
class VyCommentStrokeDashPatternCommand : public VyCommentFormattingCommand<VyCommentDashPatternArguments>
{
    Q_OBJECT
public:
    using Arguments = VyCommentDashPatternArguments;
    explicit VyCommentStrokeDashPatternCommand(VyCommandContext *p_context)
        : VyCommentFormattingCommand(201000, p_context)
    { }
    // The "pattern" text: numbers in the C locale separated by "|", empty
    // parts skipped; any part that is not a number gives the solid pattern.
    static QVector<float> parsePattern(const QString &p_text);

protected:
    void readCustomData(Arguments &p_arguments) const override;
    void apply(const Arguments &p_arguments, VyPDFCommentToolFormatting *p_formatting, int p_activeToolId) override;
};

struct VyCommentIconArguments : VyCommandArguments
{
    int icon = 9;
};

class VyCommentIconCommand : public VyCommentFormattingCommand<VyCommentIconArguments>
{
    Q_OBJECT
public:
    using Arguments = VyCommentIconArguments;
    explicit VyCommentIconCommand(VyCommandContext *p_context) : VyCommentFormattingCommand(201500, p_context) { }

protected:
    void readCustomData(Arguments &p_arguments) const override;
    void apply(const Arguments &p_arguments, VyPDFCommentToolFormatting *p_formatting, int p_activeToolId) override;
};

// Hands the factories of these commands to the command registry.
void vyRegisterInteractionCommandClasses();
