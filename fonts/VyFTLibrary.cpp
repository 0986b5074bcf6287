/*
 * Owns a FreeType library and what is built on it: the font database, the cache of open faces,
 * character maps and outlines, and the stores for painting. A face handle passes its questions to
 * VyFTCache, which gives FreeType the handle's address as face id; FreeType calls requestFace when
 * it has to open that face. Faces are shared, so they are used under the engine lock. init builds
 * the parts, and shutdown takes them down before the library itself.
 */
#include "VyFTLibrary.h"
#include "VyFTCharEncoding.h"
#include "VyFTFontDatabase.h"
#include "VyFTGlyphBitmapCache.h"

#include "VyPDFLibrary.h"

#include <QChar>

#include FT_MODULE_H

#include <cstdlib>

namespace {

const int ErrInvalidArgument = 6;
const int ErrInvalidLibraryHandle = 33;

const FT_UInt MaxFaces = 16;
const FT_UInt MaxSizes = 32;
const FT_ULong MaxBytes = 4 * 1024 * 1024;
// Rendered glyphs kept for painting.
const int MaxGlyphBitmapBytes = 16 * 1024 * 1024;

// Tried in this order, and the first one the face has wins. mapToGlyphs handles each of them:
// Unicode, symbol, and those charmapEncodingName has a name for. An encoding added here needs a
// branch or a name there.
const FT_Encoding UsableEncodings[] = {FT_ENCODING_UNICODE,        FT_ENCODING_MS_SYMBOL,    FT_ENCODING_APPLE_ROMAN,
                                       FT_ENCODING_ADOBE_STANDARD, FT_ENCODING_ADOBE_CUSTOM, FT_ENCODING_ADOBE_LATIN_1,
                                       FT_ENCODING_ADOBE_EXPERT};

void *zeroedAlloc(FT_Memory, long p_size)
{
    return p_size > 0 ? calloc(1, size_t(p_size)) : nullptr;
}

void memoryFree(FT_Memory, void *p_block)
{
    free(p_block);
}

void *memoryRealloc(FT_Memory, long, long p_newSize, void *p_block)
{
    return realloc(p_block, size_t(p_newSize));
}

// FreeType keeps the pointer to this record, so it must live as long as any library made with it.
FT_MemoryRec_ ZeroedMemory = {nullptr, zeroedAlloc, memoryFree, memoryRealloc};

} // namespace

// ---- Glyph image references ------------------------------------------------

void VyFTGlyphImageRef::release()
{
    VyPDFEngineLocker locker;
    // After the unref the cache may drop the outline, so both pointers are cleared; a second call
    // then does nothing.
    if (node)
        FTC_Node_Unref(node, manager);
    node = nullptr;
    glyph = nullptr;
}

// ---- Face handles ----------------------------------------------------------

VyFTFaceHandle::VyFTFaceHandle(VyFTCache *p_cache, VyFTFontDBFace *p_face) : m_cache(p_cache), m_face(p_face) { }

// The face stays the manager's property, and a later lookup may close it. Callers therefore take
// the engine lock first and use the face under it, without storing the pointer.
FT_Face VyFTFaceHandle::ftFace() const
{
    return m_cache && m_face ? m_cache->lookupFace(this) : nullptr;
}

bool VyFTFaceHandle::isCidKeyed() const
{
    VyPDFEngineLocker locker;
    const FT_Face face = ftFace();
    return face && FT_IS_CID_KEYED(face);
}

bool VyFTFaceHandle::isSfnt() const
{
    VyPDFEngineLocker locker;
    const FT_Face face = ftFace();
    return face && FT_IS_SFNT(face);
}

VyFTGlyphImageRef VyFTFaceHandle::glyphImage(FT_UInt p_glyphIndex, FT_Int32 p_loadFlags, int p_size26d6,
                                             int p_pixelSize, int p_horizontalDpi, int p_verticalDpi) const
{
    if (!m_cache || !m_face)
        return VyFTGlyphImageRef();
    return m_cache->lookupGlyphImage(this, p_glyphIndex, p_loadFlags, p_size26d6, p_pixelSize, p_horizontalDpi,
                                     p_verticalDpi);
}

// Measures a glyph in font units once and keeps the numbers. A failed load is stored too and not
// tried again; glyph 0 ends so, because lookupGlyphImage refuses it. The lock is taken again
// further down the call, so it must allow nesting.
const VyFTFaceHandle::GlyphUnits &VyFTFaceHandle::glyphUnits(FT_UInt p_glyphIndex) const
{
    VyPDFEngineLocker locker;
    auto it = m_glyphUnits.find(p_glyphIndex);
    if (it != m_glyphUnits.end())
        return it.value();
    GlyphUnits units;
    // An unscaled load keeps font units (advances shifted to 16.16).
    VyFTGlyphImageRef image =
            glyphImage(p_glyphIndex, FT_LOAD_NO_SCALE | FT_LOAD_IGNORE_GLOBAL_ADVANCE_WIDTH, 64, 0, 72, 72);
    if (image.isValid()) {
        units.loaded = true;
        // An advance of 1000 font units arrives as 1000 * 1024 = 1024000.
        units.advanceX = image.glyph->advance.x / 1024;
        units.advanceY = image.glyph->advance.y / 1024;
        FT_Glyph_Get_CBox(image.glyph, FT_GLYPH_BBOX_UNSCALED, &units.box);
        image.release();
    }
    return m_glyphUnits.insert(p_glyphIndex, units).value();
}

// The outputs are written even when the result is false, so callers must check it.
bool VyFTFaceHandle::unscaledAdvance(FT_UInt p_glyphIndex, long &p_x, long &p_y) const
{
    const GlyphUnits &units = glyphUnits(p_glyphIndex);
    p_x = units.advanceX;
    p_y = units.advanceY;
    return units.loaded;
}

bool VyFTFaceHandle::unscaledBox(FT_UInt p_glyphIndex, FT_BBox &p_box) const
{
    const GlyphUnits &units = glyphUnits(p_glyphIndex);
    p_box = units.box;
    return units.loaded;
}

// Makes the map it finds the active one of the shared face, so other users of that face see the
// change.
bool VyFTFaceHandle::selectUsableCharmap(FT_Face p_face)
{
    for (FT_Encoding encoding : UsableEncodings) {
        if (FT_Select_Charmap(p_face, encoding) == 0 && p_face->charmap)
            return true;
    }
    return false;
}

QString VyFTFaceHandle::charmapEncodingName(FT_CharMap p_charmap)
{
    if (!p_charmap)
        return QString();
    // An empty name, as for Unicode and symbol maps, tells mapToGlyphs that no eight-bit table
    // applies.
    switch (p_charmap->encoding) {
    case FT_ENCODING_APPLE_ROMAN:
        return QStringLiteral("MacOSRoman");
    case FT_ENCODING_ADOBE_STANDARD:
        return QStringLiteral("AdobeStandardEncoding");
    case FT_ENCODING_ADOBE_LATIN_1:
        return QStringLiteral("AdobeLatin1Encoding");
    case FT_ENCODING_ADOBE_EXPERT:
        return QStringLiteral("AdobeExpertEncoding");
    case FT_ENCODING_ADOBE_CUSTOM:
        return QStringLiteral("AdobeCustomEncoding");
    default:
        return QString();
    }
}

// Gives one record per code point, in the same order, and an empty vector without a face. Records
// already in the vector are reused: their spacing is left as it stands, the other fields are
// overwritten.
void VyFTFaceHandle::mapToGlyphs(const QVector<uint> &p_codePoints, QVector<VyFTGlyphInfo> &p_glyphs,
                                 const void *p_source) const
{
    VyPDFEngineLocker locker;
    const FT_Face face = ftFace();
    if (!face) {
        p_glyphs.clear();
        return;
    }
    // The face is shared through the cache: another user may have changed or
    // left out its map since.
    const bool haveMap = face->charmap || selectUsableCharmap(face);
    const FT_Encoding encoding = haveMap ? face->charmap->encoding : FT_ENCODING_NONE;
    const bool unicodeMap = haveMap && encoding == FT_ENCODING_UNICODE;
    const bool symbolMap = haveMap && encoding == FT_ENCODING_MS_SYMBOL;
    const QString tableName = haveMap ? charmapEncodingName(face->charmap) : QString();
    const bool eightBitMap = !tableName.isEmpty();
    const VyFTCharEncoding table = VyFTCharEncoding::byName(tableName);

    p_glyphs.resize(p_codePoints.size());
    for (int i = 0; i < p_codePoints.size(); ++i) {
        const uint c = p_codePoints.at(i);
        VyFTGlyphInfo &info = p_glyphs[i];
        info.code = int(c);
        int charCode = 0;
        bool lookUp = haveMap;
        if (unicodeMap) {
            charCode = int(c);
        } else if (symbolMap) {
            // Symbol fonts keep their characters at 0xF000 to 0xF0FF, so 'A' (0x41) is looked up
            // as 0xF041. Only the low byte of the code point counts.
            charCode = int((c & 0xFF) | 0xF000);
        } else if (eightBitMap) {
            lookUp = table.fromUnicode(int(c), charCode, false);
        } else {
            charCode = 0;
        }
        info.charCode = charCode;
        info.glyphIndex = lookUp ? int(m_cache->glyphIndex(this, FT_UInt32(charCode))) : 0;
        info.source = p_source;
        // The tab is tested first because isSpace accepts it too, and it stays a tab even without
        // a glyph. A space the face has no glyph for becomes NoGlyph.
        if (c == 9)
            info.kind = VyFTGlyphInfo::Tab;
        else if (info.glyphIndex != 0 && QChar::isSpace(c))
            info.kind = VyFTGlyphInfo::WhiteSpace;
        else if (info.glyphIndex != 0)
            info.kind = VyFTGlyphInfo::Glyph;
        else
            info.kind = VyFTGlyphInfo::NoGlyph;
    }
}

void VyFTFaceHandle::mapStringToGlyphs(const QString &p_text, QVector<VyFTGlyphInfo> &p_glyphs,
                                       const void *p_source) const
{
    // A surrogate pair becomes one code point, so there can be fewer records than string units: a
    // letter and an emoji are 3 units but 2 records.
    mapToGlyphs(p_text.toUcs4(), p_glyphs, p_source);
}

QString VyFTFaceHandle::postScriptName() const
{
    return m_face ? m_face->postScriptName() : QString();
}

QByteArray VyFTFaceHandle::md5() const
{
    return m_face ? m_face->md5() : QByteArray();
}

QString VyFTFaceHandle::filePath() const
{
    const auto *fileFace = dynamic_cast<const VyFTFileFontDBFace *>(m_face);
    return fileFace ? fileFace->filePath() : QString();
}

int VyFTFaceHandle::standardIndex() const
{
    // The cast gives null for a null face as well as for a face of another kind; both answer -1.
    const auto *standard = dynamic_cast<const VyFTAdobeStdFontDBFace *>(m_face);
    return standard ? standard->standardIndex() : -1;
}

int VyFTFaceHandle::glyphCount() const
{
    VyPDFEngineLocker locker;
    const FT_Face face = ftFace();
    return face ? int(face->num_glyphs) : 0;
}

int VyFTFaceHandle::largestCharCode() const
{
    VyPDFEngineLocker locker;
    const FT_Face face = ftFace();
    if (!face || (!face->charmap && !selectUsableCharmap(face)))
        return -1;
    FT_UInt glyph = 0;
    FT_ULong code = FT_Get_First_Char(face, &glyph);
    long largest = -1;
    // FreeType sets glyph to 0 at the end of the map. A map without characters thus gives -1, like
    // a missing face or map.
    while (glyph != 0) {
        largest = qMax(largest, long(code));
        code = FT_Get_Next_Char(face, code, &glyph);
    }
    return int(largest);
}

// ---- The cache -------------------------------------------------------------

VyFTCache::VyFTCache(FT_Library p_library)
{
    // More open faces and sizes than FreeType's defaults (2 and 4): a page of
    // text boxes uses several faces, and every reopening reads the file again.
    if (FTC_Manager_New(p_library, MaxFaces, MaxSizes, MaxBytes, &VyFTCache::requestFace, nullptr, &m_manager) != 0) {
        if (m_manager)
            FTC_Manager_Done(m_manager);
        m_manager = nullptr;
        return;
    }
    // The manager owns both caches and frees them in FTC_Manager_Done. One that cannot be made
    // only switches off its own lookups: glyph indexes come back as 0, images as empty references.
    if (FTC_CMapCache_New(m_manager, &m_cmapCache) != 0)
        m_cmapCache = nullptr;
    if (FTC_ImageCache_New(m_manager, &m_imageCache) != 0)
        m_imageCache = nullptr;
}

VyFTCache::~VyFTCache()
{
    qDeleteAll(m_handles);
    m_handles.clear();
    if (m_manager)
        FTC_Manager_Done(m_manager);
}

// FreeType calls this when a face it is asked for is not open, also after it was closed to make
// room for others.
FT_Error VyFTCache::requestFace(FTC_FaceID p_faceId, FT_Library p_library, FT_Pointer p_requestData, FT_Face *p_face)
{
    Q_UNUSED(p_requestData)
    if (!p_library)
        return ErrInvalidLibraryHandle;
    const auto *handle = static_cast<const VyFTFaceHandle *>(p_faceId);
    if (!p_face || !handle || !handle->face())
        return ErrInvalidArgument;
    // Called from inside FreeType: nothing may escape into it.
    try {
        return handle->face()->openFace(p_library, p_face, nullptr);
    } catch (...) {
        return ErrInvalidArgument;
    }
}

// Keeps one handle per database face, because the handle's address identifies the face to FreeType
// and in the glyph bitmap keys; a second handle would open the face twice. The cache owns the
// handles, and the list is searched linearly.
VyFTFaceHandle *VyFTCache::faceHandle(const VyFTFontDBFace *p_face, bool p_create)
{
    if (!p_face)
        return nullptr;
    for (VyFTFaceHandle *handle : qAsConst(m_handles)) {
        if (handle->face() == p_face)
            return handle;
    }
    if (!p_create)
        return nullptr;
    auto *handle = new VyFTFaceHandle(this, const_cast<VyFTFontDBFace *>(p_face));
    m_handles.append(handle);
    return handle;
}

FT_Face VyFTCache::lookupFace(const VyFTFaceHandle *p_handle) const
{
    if (!p_handle || !m_manager)
        return nullptr;
    VyPDFEngineLocker locker;
    FT_Face face = nullptr;
    if (FTC_Manager_LookupFace(m_manager, const_cast<VyFTFaceHandle *>(p_handle), &face) != 0)
        return nullptr;
    return face;
}

FT_UInt VyFTCache::glyphIndex(const VyFTFaceHandle *p_handle, FT_UInt32 p_charCode) const
{
    if (!p_handle || !m_cmapCache)
        return 0;
    VyPDFEngineLocker locker;
    // -1 uses the map active on the face, which is why mapToGlyphs makes sure that one is selected
    // before it comes here.
    return FTC_CMapCache_Lookup(m_cmapCache, const_cast<VyFTFaceHandle *>(p_handle), -1, p_charCode);
}

VyFTGlyphImageRef VyFTCache::lookupGlyphImage(const VyFTFaceHandle *p_handle, FT_UInt p_glyphIndex,
                                              FT_Int32 p_loadFlags, int p_size26d6, int p_pixelSize,
                                              int p_horizontalDpi, int p_verticalDpi) const
{
    VyFTGlyphImageRef ref;
    if (!p_handle || !m_manager || !m_imageCache || p_glyphIndex == 0)
        return ref;
    VyPDFEngineLocker locker;
    FTC_ScalerRec scaler;
    scaler.face_id = const_cast<VyFTFaceHandle *>(p_handle);
    scaler.width = 0;
    scaler.height = FT_UInt(p_size26d6);
    // With pixel 0 the height counts in 1/64 points: 768 at 72 dpi is 12 points and 12 pixels. A
    // width of 0 means the same as the height.
    scaler.pixel = p_pixelSize == 1 ? 1 : 0;
    scaler.x_res = FT_UInt(p_horizontalDpi);
    scaler.y_res = FT_UInt(p_verticalDpi);
    // Asking for the node pins the outline in the cache until the caller releases the reference;
    // otherwise a later lookup could drop it.
    const FT_Error error = FTC_ImageCache_LookupScaler(m_imageCache, &scaler, FT_ULong(p_loadFlags), p_glyphIndex,
                                                       &ref.glyph, &ref.node);
    if (error || !ref.glyph) {
        ref.manager = m_manager;
        ref.release();
        return VyFTGlyphImageRef();
    }
    ref.manager = m_manager;
    return ref;
}

// ---- The library -----------------------------------------------------------

VyFTLibrary *VyFTLibrary::instance()
{
    static VyFTLibrary library;
    return &library;
}

VyFTLibrary::~VyFTLibrary()
{
    // The program shuts the layer down before exit; this only frees what a
    // run that ended early left.
    if (m_library)
        shutdown();
}

void VyFTLibrary::init(VyProgressReportInterface *p_progress)
{
    init(p_progress, VyFTFontScanSources::system());
}

void VyFTLibrary::init(VyProgressReportInterface *p_progress, const VyFTFontScanSources &p_sources)
{
    VyPDFEngineLocker locker;
    // A second call while running changes nothing. When the FreeType library cannot be made,
    // m_library stays null and init can be called again.
    if (m_library)
        return;
    m_library = newFreeTypeLibrary();
    if (!m_library)
        return;
    m_database = new VyFTFontDatabase(m_library, p_progress, p_sources);
    m_cache = new VyFTCache(m_library);
    m_glyphColorTable = new QVector<QRgb>();
    m_glyphBitmapCache = new VyFTGlyphBitmapCache(MaxGlyphBitmapBytes);
}

void VyFTLibrary::shutdown()
{
    VyPDFEngineLocker locker;
    // The order matters: the cache's handles point to database faces, so the cache goes before the
    // database, and the FreeType library both were built on goes last. Glyph bitmap keys hold
    // handle addresses and must not outlast the handles. The cleared pointers make a second call
    // harmless and let init start afresh.
    delete m_glyphColorTable;
    m_glyphColorTable = nullptr;
    delete m_glyphBitmapCache;
    m_glyphBitmapCache = nullptr;
    delete m_cache;
    m_cache = nullptr;
    delete m_database;
    m_database = nullptr;
    if (m_library)
        FT_Done_Library(m_library);
    m_library = nullptr;
}

FT_Library VyFTLibrary::newFreeTypeLibrary()
{
    FT_Library library = nullptr;
    if (FT_New_Library(&ZeroedMemory, &library) != 0 || !library)
        return nullptr;
    // FT_New_Library starts without modules, and without them no font could be opened. Properties
    // belong to modules, so they are set after these are added.
    FT_Add_Default_Modules(library);
    FT_Set_Default_Properties(library);
    return library;
}
