#pragma once

#include "VyFTGlyphInfo.h"
#include "VyPDFFontFaceInterface.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QRgb>
#include <QVector>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_CACHE_H
#include FT_GLYPH_H

class VyFTCache;
class VyFTFontDatabase;
class VyFTFontDBFace;
class VyFTGlyphBitmapCache;
class VyProgressReportInterface;
struct VyFTFontScanSources;

// A glyph image of the FreeType cache. Whoever receives a valid reference
// releases it exactly once.
struct VyFTGlyphImageRef
{
    FT_Glyph glyph = nullptr;
    FTC_Node node = nullptr;
    FTC_Manager manager = nullptr;

    bool isValid() const { return glyph != nullptr; }
    void release();
};

// How a face of the font database is held outside the font layer: made once
// per database face, its address is the FreeType cache's face identifier. Its
// users keep raw pointers and never free it; it lives until shutdown.
class VyFTFaceHandle : public VyPDFFontFaceInterface
{
public:
    VyFTFaceHandle(VyFTCache *p_cache, VyFTFontDBFace *p_face);
    Q_DISABLE_COPY(VyFTFaceHandle)

    VyFTCache *cache() const { return m_cache; }
    VyFTFontDBFace *face() const { return m_face; }

    // The FreeType face, owned by the cache: never closed by callers and not
    // kept beyond the current operation, which holds the engine lock while it
    // uses the face. Null when it cannot be opened.
    FT_Face ftFace() const;
    bool isCidKeyed() const override;
    bool isSfnt() const override;
    VyFTGlyphImageRef glyphImage(FT_UInt p_glyphIndex, FT_Int32 p_loadFlags, int p_size26d6, int p_pixelSize,
                                 int p_horizontalDpi, int p_verticalDpi) const;
    // A glyph's advance and outline box in font units, from an unscaled
    // load made once per glyph; false when the glyph has no image.
    bool unscaledAdvance(FT_UInt p_glyphIndex, long &p_x, long &p_y) const;
    bool unscaledBox(FT_UInt p_glyphIndex, FT_BBox &p_box) const;

    // Maps code points to glyphs through the face's selected character map
    // (one of the usable maps is selected first when none is). The vector
    // keeps the spacing of records it already had. Holds the engine lock.
    void mapToGlyphs(const QVector<uint> &p_codePoints, QVector<VyFTGlyphInfo> &p_glyphs, const void *p_source) const;
    void mapStringToGlyphs(const QString &p_text, QVector<VyFTGlyphInfo> &p_glyphs, const void *p_source) const;

    // The registry name of the 8-bit table a character map needs; empty for
    // Unicode, symbol and other maps and for null.
    static QString charmapEncodingName(FT_CharMap p_charmap);
    // Selects the first usable character map (Unicode, symbol, Apple Roman,
    // Adobe standard, custom, Latin-1, expert); false when none is.
    static bool selectUsableCharmap(FT_Face p_face);

    // VyPDFFontFaceInterface
    QString postScriptName() const override;
    QByteArray md5() const override;
    QString filePath() const override;
    int standardIndex() const override;
    int glyphCount() const override;
    int largestCharCode() const override;

private:
    // What an unscaled load of a glyph gave; loaded false without image.
    struct GlyphUnits
    {
        bool loaded = false;
        long advanceX = 0;
        long advanceY = 0;
        FT_BBox box = {0, 0, 0, 0};
    };
    const GlyphUnits &glyphUnits(FT_UInt p_glyphIndex) const;

    VyFTCache *m_cache;
    VyFTFontDBFace *m_face;
    mutable QHash<FT_UInt, GlyphUnits> m_glyphUnits;
};

// The FreeType cache through which every face, character-map lookup and glyph
// image is obtained.
class VyFTCache
{
public:
    explicit VyFTCache(FT_Library p_library);
    ~VyFTCache();
    Q_DISABLE_COPY(VyFTCache)

    // The handle of a database face: found, or made when p_create is set.
    VyFTFaceHandle *faceHandle(const VyFTFontDBFace *p_face, bool p_create);
    FT_Face lookupFace(const VyFTFaceHandle *p_handle) const;
    // Through the face's selected character map; 0 when unmapped.
    FT_UInt glyphIndex(const VyFTFaceHandle *p_handle, FT_UInt32 p_charCode) const;
    VyFTGlyphImageRef lookupGlyphImage(const VyFTFaceHandle *p_handle, FT_UInt p_glyphIndex, FT_Int32 p_loadFlags,
                                       int p_size26d6, int p_pixelSize, int p_horizontalDpi, int p_verticalDpi) const;

    FTC_Manager manager() const { return m_manager; }

    // The function given to FTC_Manager_New.
    static FT_Error requestFace(FTC_FaceID p_faceId, FT_Library p_library, FT_Pointer p_requestData, FT_Face *p_face);

private:
    QList<VyFTFaceHandle *> m_handles;
    FTC_Manager m_manager = nullptr;
    FTC_CMapCache m_cmapCache = nullptr;
    FTC_ImageCache m_imageCache = nullptr;
};

// The root of the font layer: its own FreeType library, the font database,
// the cache and the colour table shared by all glyph painting. FreeType is not
// thread-safe and the cache shares faces between all users: every use of
// FreeType in this layer holds the engine lock (VyPDFEngineLocker), which is
// recursive.
class VyFTLibrary : public QObject
{
    Q_OBJECT
public:
    static VyFTLibrary *instance();

    // Starts FreeType and scans the fonts (the engine must be running: the
    // standard faces come from it). p_progress may be null.
    void init(VyProgressReportInterface *p_progress);
    // The same over the given folders and scan cache instead of the system's.
    void init(VyProgressReportInterface *p_progress, const VyFTFontScanSources &p_sources);
    void shutdown();

    // A FreeType library whose allocations are zeroed; freed with
    // FT_Done_Library. FreeType 2.12's cache manager leaves its weight count
    // uninitialised, and a garbage count makes every cache lookup a miss.
    static FT_Library newFreeTypeLibrary();

    FT_Library library() const { return m_library; }
    VyFTFontDatabase *database() const { return m_database; }
    VyFTCache *cache() const { return m_cache; }
    QVector<QRgb> *glyphColorTable() const { return m_glyphColorTable; }
    // Glyphs as painting rendered them; null before init.
    VyFTGlyphBitmapCache *glyphBitmapCache() const { return m_glyphBitmapCache; }

private:
    VyFTLibrary() = default;
    ~VyFTLibrary() override;

    FT_Library m_library = nullptr;
    VyFTFontDatabase *m_database = nullptr;
    VyFTCache *m_cache = nullptr;
    QVector<QRgb> *m_glyphColorTable = nullptr;
    VyFTGlyphBitmapCache *m_glyphBitmapCache = nullptr;
};
