#pragma once

#include "VyCommand.h"

#include <QSize>
#include <QString>

// Adds or opens a document-wide text of the document's private data (204300
// + kind: 0 header, 3 footer, 6 page numbering, 10 a text watermark, 11 an
// image watermark from a file, 12 the existing watermark) and selects its
// box on the current page for editing.
class VyAddEditDocumentWideTextEditCommand : public VyCommand
{
    Q_OBJECT
public:
    class Arguments : public VyCommandArguments
    {
    public:
        QString templateName; // kind 10: the watermark template to add, empty for a text watermark
        QString imagePath; // kind 11: the file, asked for when empty
    };
    VyAddEditDocumentWideTextEditCommand(VyCommandContext *p_context, int p_kind);

    // Loads an image file for a watermark; false (with the error shown) when
    // it cannot be read or has no pixels.
    static bool checkImage(QWidget *p_parent, const QString &p_path, QSize *p_size);

protected:
    int doExecute() override;

private:
    int m_kind;
};

void vyRegisterDocumentWideTextCommandClasses();
