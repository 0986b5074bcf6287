/*
 * Turns font faces into engine fonts of one document and keeps the handles until clear(). A
 * request goes through the cache, then the standard fonts, then the fonts the document already
 * carries, and last the face's file, which is embedded if the caller allows it. A font found in
 * the document is trusted only after its program's digest has been compared with the face's. The
 * hash is keyed by face pointer, so the faces must outlive their entries.
 */
#include "VyPDFFontCache.h"

#include "VyPDFDocument.h"
#include "VyPDFFontFaceInterface.h"
#include "VyPDFLibrary.h"

#include <fpdf_edit.h>
#include <vypdf_font.h>
#include <vypdf_text.h>

#include <QCryptographicHash>
#include <QDebug>
#include <QFile>

#include <vector>

namespace {

// The digest of the program embedded in an engine font; empty without one.
QByteArray programDigest(FPDF_FONT p_font)
{
    // The first call asks only for the size, the second fills a buffer of that size.
    size_t size = 0;
    if (!FPDFFont_GetFontData(p_font, nullptr, 0, &size) || size == 0)
        return QByteArray();
    std::vector<unsigned char> data(size);
    if (!FPDFFont_GetFontData(p_font, data.data(), size, &size))
        return QByteArray();
    return QCryptographicHash::hash(QByteArray::fromRawData(reinterpret_cast<const char *>(data.data()), int(size)),
                                    QCryptographicHash::Md5);
}

// A subset of the face an earlier save left gets the face's whole program
// back, so that text with characters the subset lacks can be written in it.
bool restoreWholeProgram(FPDF_DOCUMENT p_document, FPDF_FONT p_font, const VyPDFFontFaceInterface *p_face)
{
    if (!VyPDFText_IsFontSubset(p_font) || p_face->filePath().isEmpty())
        return false;
    QFile file(p_face->filePath());
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    // The file may have been replaced since the face was read; only the bytes the face's digest
    // belongs to may go back into the font.
    if (QCryptographicHash::hash(bytes, QCryptographicHash::Md5) != p_face->md5())
        return false;
    return VyPDFText_RestoreFontProgram(p_document, p_font, reinterpret_cast<const unsigned char *>(bytes.constData()),
                                        unsigned(bytes.size()))
           == 1;
}

} // namespace

VyPDFFontCache::VyPDFFontCache(VyPDFDocument *p_document) : m_document(p_document) { }

VyPDFFontCache::~VyPDFFontCache()
{
    clear();
}

void VyPDFFontCache::clear()
{
    VyPDFEngineLocker locker;
    for (FPDF_FONT font : qAsConst(m_fonts))
        FPDFFont_Close(font);
    m_fonts.clear();
}

QByteArray VyPDFFontCache::fontKey(const VyPDFFontFaceInterface *p_face)
{
    // The digest is appended as raw bytes, which may include zeros, so the key has to be passed on
    // together with its size.
    return p_face ? p_face->postScriptName().toUtf8() + '|' + p_face->md5() : QByteArray();
}

bool VyPDFFontCache::needsCidFont(const VyPDFFontFaceInterface *p_face)
{
    // One-byte codes cover 0 to 255: a face with 256 glyphs and 255 as its largest code still fits
    // a simple font, while 257 glyphs or a code of 256 do not. A face that cannot be opened (0
    // glyphs, code -1) counts as simple unless it says it is CID-keyed.
    return p_face->isCidKeyed() || p_face->glyphCount() > 256 || p_face->largestCharCode() > 255;
}

FPDF_FONT VyPDFFontCache::loadFontIntoDocument(const VyPDFFontFaceInterface *p_face, bool p_loadWhenMissing)
{
    if (!p_face)
        return nullptr;
    VyPDFEngineLocker locker;
    if (FPDF_FONT cached = m_fonts.value(p_face))
        return cached;
    FPDF_DOCUMENT document = m_document ? m_document->handle() : nullptr;
    if (!document)
        return nullptr;
    const int standard = p_face->standardIndex();
    // A standard font is made from its name alone, without key, digest or file, and
    // p_loadWhenMissing has no say in it.
    if (standard >= 0) {
        FPDF_FONT font = FPDFText_LoadStandardFont(document, VyPDFFont_GetStandardFontName(standard));
        if (font)
            m_fonts.insert(p_face, font);
        return font;
    }
    const QByteArray key = fontKey(p_face);
    const int type = p_face->isSfnt() ? FPDF_FONT_TRUETYPE : FPDF_FONT_TYPE1;
    const bool cid = needsCidFont(p_face);
    const QString path = p_face->filePath();
    const QString where = path.isEmpty() ? QStringLiteral("mem font") : path;
    FPDF_FONT found =
            VyPDFText_FindLoadedFont(document, reinterpret_cast<const unsigned char *>(key.constData()), key.size());
    // The document's font stands for the face only while its program is the
    // face's (or a subset of it saved by the engine): a font whose bytes
    // changed since is not taken.
    if (found && programDigest(found) != p_face->md5() && !restoreWholeProgram(document, found, p_face)) {
        // The rejected handle is given back, and the null lets the code below go on as if the
        // document had no such font. The digest test comes first, so a font with an unchanged
        // program costs no reading of the face's file.
        FPDFFont_Close(found);
        found = nullptr;
    }
    if (found) {
        qDebug() << "Successfully found exiting font in pdf" << where << "ftype" << type << "cid" << int(cid) << found;
        m_fonts.insert(p_face, found);
        return found;
    }
    // A face in memory can be reused from the document but not embedded, since embedding reads its
    // file.
    if (!p_loadWhenMissing || path.isEmpty())
        return nullptr;
    QFile file(path);
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return nullptr;
    const QByteArray bytes = file.readAll();
    FPDF_FONT font = FPDFText_LoadFont(document, reinterpret_cast<const unsigned char *>(bytes.constData()),
                                       unsigned(bytes.size()), type, cid ? 1 : 0,
                                       reinterpret_cast<const unsigned char *>(key.constData()), key.size());
    if (!font) {
        qDebug() << "Failed to load font into pdf" << where << "ftype" << type << "cid" << int(cid) << nullptr;
        return nullptr;
    }
    qDebug() << "Successfully loaded font into pdf" << where << "ftype" << type << "cid" << int(cid) << font;
    m_fonts.insert(p_face, font);
    return font;
}
