// Starting the engine and the font layer over the fonts the text tests use
// (Liberation, DejaVu and two weight fixtures), and small helpers.
#pragma once

#include "VyTextBlock.h"
#include "VyTextCharFormat.h"
#include "VyTextDocument.h"
#include "VyTextFragment.h"
#include "VyTextLine.h"

#include "../common/VyFontLayerTestUtil.h"

#include <QDir>
#include <QRegularExpression>
#include <QStringList>

namespace VyTextTest {

inline VyFTFontScanSources sources()
{
    VyFTFontScanSources sources;
    sources.folders = VyFTFontDatabase::fontFolders({{QStringLiteral(VY_TEXT_FIXTURES_DIR), false},
                                                     {QStringLiteral("/usr/share/fonts/truetype/dejavu"), false},
                                                     {QStringLiteral("/usr/share/fonts/truetype/liberation2"), false}});
    return sources;
}

inline void start()
{
    VyFontLayerTest::start(sources());
}

using namespace VyFontLayerTest;

inline VyFTFaceHandle *face(const QString &p_postScriptName)
{
    return handleByPostScriptName(p_postScriptName);
}

inline VyTextCharFormat format(const QString &p_postScriptName, double p_size)
{
    VyTextCharFormat format;
    format.setFaceHandle(face(p_postScriptName));
    format.setSize(p_size);
    return format;
}

// The texts of a document's paragraphs.
inline QStringList paragraphs(const VyTextDocument &p_document)
{
    QStringList texts;
    for (int i = 0; i < p_document.blockCount(); ++i)
        texts.append(p_document.block(i)->text());
    return texts;
}

// The first fragment of each laid-out line of a paragraph.
inline QList<int> lineStarts(const VyTextBlock *p_block)
{
    QList<int> starts;
    for (const VyTextLine *line : p_block->lines())
        starts.append(line->from());
    return starts;
}

// The words of a page's text: runs of printable characters. Control
// characters (a line-end hyphen comes out as one) and the replacement
// character (spaces of fonts without a usable ToUnicode map come out so)
// split words as white space does.
inline QStringList pageWords(const QString &p_text)
{
    static const QRegularExpression separator(QStringLiteral("[\\s\\x{0}-\\x{1f}\\x{7f}\\x{fffd}]+"));
    return p_text.split(separator, Qt::SkipEmptyParts);
}

} // namespace VyTextTest
