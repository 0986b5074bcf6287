#pragma once

#include <QByteArray>
#include <QString>

// A font face as the document model sees it when it puts the face into a
// document: enough to build the font key, choose the font type and read the
// font program. The font layer above implements it; a face stays valid until
// the font layer shuts down.
class VyPDFFontFaceInterface
{
public:
    virtual ~VyPDFFontFaceInterface() = default;

    virtual QString postScriptName() const = 0;
    // MD5 digest of the font program (16 bytes), empty when unknown.
    virtual QByteArray md5() const = 0;
    // The font file; empty for a face that lives in memory.
    virtual QString filePath() const = 0;
    // 0 to 13 for the 14 standard PDF fonts, else -1.
    virtual int standardIndex() const = 0;
    // TrueType or OpenType container.
    virtual bool isSfnt() const = 0;
    virtual bool isCidKeyed() const = 0;
    // 0 when the face cannot be opened.
    virtual int glyphCount() const = 0;
    // The largest character code of the face's character map that has a
    // glyph; -1 when there is none or the face cannot be opened.
    virtual int largestCharCode() const = 0;
};
