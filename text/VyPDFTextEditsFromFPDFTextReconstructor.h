#pragma once

#include "VyPDFBaseTextEditsGenerator.h"

#include <VyPDFTextReconstructionInterface.h>

#include <QHash>
#include <QMap>
#include <QString>
#include <QStringList>

class VyFTFontDBFace;
class VyFTFontDatabase;
class VyPDFPageText;

// Rebuilds selected text of a page as the program's own editable text
// boxes: reads each selected character of the engine's text page (code
// point, object, origin, matrix, size, colour, direction), finds a face of
// the font database for the PDF font of each text object, groups the
// characters by direction into rows and writes one text box per group.
// Text of the program's own boxes and signs is never taken. The page
// drives it (VyPDFPage::convertSelectedTextToEdits); made on the stack,
// GUI thread.
class VyPDFTextEditsFromFPDFTextReconstructor : public VyPDFBaseTextEditsGenerator,
                                                public VyPDFTextReconstructionInterface
{
public:
    // What the face lookup knows of a PDF font.
    struct FontNames
    {
        QString key; // BaseFont (or "Unknown_<object>") and the program's name
        QString programPostScriptName; // of the font program
        QString baseName0; // BaseFont
        QString baseName1; // the program's name
        QString family0; // the descriptor's FontFamily
        QString family1; // the program's family
        bool standard = false;
        int standardIndex = -1;
        bool italic = false;
        int weight = -1;
    };

    VyPDFTextEditsFromFPDFTextReconstructor(VyPDFPage *p_page, const Ranges &p_ranges);
    ~VyPDFTextEditsFromFPDFTextReconstructor() override;

    bool generate() override;
    bool apply() override;
    QList<VyTextEditsGenerationIssue> issues() const override { return m_issues; }
    QMap<QString, QString> substitutedFonts() const override { return m_substitutedFonts; }
    QList<int> takenCharacters() const override;
    QList<VyPDFPagePrivateData::TextDocument *> generatedDocuments() const override { return generatedTextDocuments(); }

    // The characters read by the last generate, one line per stretch of
    // one text object.
    const QVector<VyTextEditLine> &lines() const { return m_lines; }

    // Face lookup, steps open for tests. A name loses a subset prefix
    // ("ABCDEF+") when it has one.
    static QString withoutSubsetPrefix(const QString &p_name);
    // Names tried as PostScript names, in order.
    static QStringList postScriptNameCandidates(const FontNames &p_names);
    // Family names tried, in order.
    static QStringList familyCandidates(const FontNames &p_names);
    // Whether the font's names tell a serif (Times-like) face.
    static bool looksSerif(const FontNames &p_names);
    // Whether a plain font name (see fontNameVariants) is one of TeX's
    // Computer Modern or EC fonts, and whether that one is sans serif:
    // the others are serif, apart from the typewriter ones.
    static bool isTeXFontName(const QString &p_plainName);
    static bool isTeXSansName(const QString &p_plainName);
    // Whether the font's names tell a fixed-pitch (Courier-like) face.
    static bool looksFixedPitch(const FontNames &p_names);
    // The font's weight, from its name when the font gives none in 1..1000.
    static int effectiveWeight(const FontNames &p_names);
    // The font's names without subset prefix, lower case, letters and
    // digits only.
    static QStringList fontNameVariants(const FontNames &p_names);
    // The standard face standing in when nothing matches: Courier for a
    // fixed-pitch font, Times for a serif one, else Helvetica, by weight
    // and slant.
    static int fallbackStandardIndex(int p_weight, bool p_italic, bool p_serif = false, bool p_fixed = false);
    // The face for the font (null when none).
    static VyFTFontDBFace *matchFace(const VyFTFontDatabase *p_database, const FontNames &p_names);
    // What the engine tells of a text object's font.
    static FontNames fontNames(FPDF_PAGEOBJECT p_textObject);

    // Installs the factory through which the document model rebuilds text.
    static void install();

private:
    VyFTFaceHandle *faceFor(FPDF_PAGEOBJECT p_textObject);

    VyPDFPageText *m_pageText = nullptr;
    FPDF_TEXTPAGE m_textPage = nullptr;
    Ranges m_ranges;
    QList<VyTextEditsGenerationIssue> m_issues;
    QVector<VyTextEditLine> m_lines;
    QMap<QString, QString> m_substitutedFonts;
    // Faces already looked up, by everything the lookup reads.
    QHash<QString, VyFTFaceHandle *> m_faceCache;
    bool m_ownValid = false;
};
