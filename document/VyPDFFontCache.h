#pragma once

#include <fpdfview.h>

#include <QByteArray>
#include <QHash>

class VyPDFDocument;
class VyPDFFontFaceInterface;

// A document's engine fonts per font face: a face becomes an engine font
// of the document once, reusing a font the document already carries for
// it (found by its font key; a subset a save left gets the face's whole
// program back), or embedding the face's file when asked to. Saved files
// carry subsets of the embedded faces (the engine cuts them down while
// saving); the document keeps them whole.
// The cache owns the engine fonts. Used on the GUI thread; engine calls
// hold the engine lock.
class VyPDFFontCache
{
public:
    explicit VyPDFFontCache(VyPDFDocument *p_document);
    ~VyPDFFontCache();
    Q_DISABLE_COPY(VyPDFFontCache)

    // The engine font of the face; null without face or document, or when
    // the document does not carry the face and loading is not asked for,
    // the face has no readable file or the engine refuses it. Failures are
    // not remembered.
    FPDF_FONT loadFontIntoDocument(const VyPDFFontFaceInterface *p_face, bool p_loadWhenMissing);
    // Closes every cached engine font.
    void clear();

    // The font key stored with an embedded face: its PostScript name in
    // UTF-8, "|", and the 16 bytes of the MD5 digest of its font data.
    static QByteArray fontKey(const VyPDFFontFaceInterface *p_face);
    // Whether a face needs a CID-keyed font: it says so, has more than 256
    // glyphs or maps a character code above 255.
    static bool needsCidFont(const VyPDFFontFaceInterface *p_face);

private:
    VyPDFDocument *m_document;
    QHash<const VyPDFFontFaceInterface *, FPDF_FONT> m_fonts;
};
