#pragma once

#include "VyPDFPagePrivateData.h"

#include <QList>
#include <QMap>
#include <QPair>
#include <QString>

// One kind of trouble met while turning page text into editable text boxes.
// Kinds: 0 nothing to rebuild; 1 characters without Unicode value left out;
// 2 characters left out for missing information (flags below); 3 only the
// program's own text was selected, nothing taken; 4 the program's own text
// was left out, other text taken; 5 some characters have no glyph in their
// face; 6 no character found a glyph at all.
struct VyTextEditsGenerationIssue
{
    enum Kind {
        NothingToReconstruct = 0,
        NoUnicode = 1,
        MissingInformation = 2,
        OnlyOwnContent = 3,
        OwnContentLeftOut = 4,
        GlyphsMissing = 5,
        NoGlyphAtAll = 6
    };
    // Flags of kind 2: what was missing.
    enum MissingFlag {
        NoTextObject = 0x1,
        NotATextObject = 0x2,
        NoAngle = 0x4,
        NoOrigin = 0x8,
        NoMatrix = 0x10,
        NoFontSize = 0x20
    };

    int kind = NothingToReconstruct;
    int flags = 0;

    bool operator==(const VyTextEditsGenerationIssue &p_other) const
    {
        return kind == p_other.kind && flags == p_other.flags;
    }
};

// What turning selected page text into editable text boxes did: a code (0
// not run, 1 no issues, 2 issues), the issues, the faces that stand in for
// the PDF fonts (PDF font key -> face display name, "-" for none) and the
// page text documents made, each with its page index.
struct VyTextEditsGenerationReport
{
    int code = 0;
    QList<VyTextEditsGenerationIssue> issues;
    QMap<QString, QString> substitutedFonts;
    QList<QPair<VyPDFPagePrivateData::TextDocument *, int>> documents;

    // True when there are issues and all are of the kind.
    bool containsOnly(int p_kind) const;
    // Takes in the report of another page: the worse code, issues of new
    // kinds (flags of kind 2 are combined), the font map entries (replacing
    // equal keys) and the documents.
    void merge(const VyTextEditsGenerationReport &p_other);
};
