// Starting the engine and the font layer over chosen font folders, and
// looking faces up, for the tests of the font layer and of what uses it.
#pragma once

#include "VyFTFontDatabase.h"
#include "VyFTLibrary.h"
#include "VyPDFLibrary.h"

#include <QString>

namespace VyFontLayerTest {

inline void start(const VyFTFontScanSources &p_sources)
{
    VyPDFLibrary::instance()->initialize();
    VyFTLibrary::instance()->init(nullptr, p_sources);
}

// Starts over the Liberation fonts alone (a small, always installed set
// beside the standard faces).
inline void startOnLiberation()
{
    VyFTFontScanSources sources;
    sources.folders = VyFTFontDatabase::fontFolders({{"/usr/share/fonts/truetype/liberation2", false}});
    start(sources);
}

inline void stop()
{
    VyFTLibrary::instance()->shutdown();
    VyPDFLibrary::instance()->shutdown();
}

inline VyFTFontDatabase *database()
{
    return VyFTLibrary::instance()->database();
}

inline VyFTFaceHandle *handle(const VyFTFontDBFace *p_face)
{
    VyFTCache *cache = VyFTLibrary::instance()->cache();
    return cache && p_face ? cache->faceHandle(p_face, true) : nullptr;
}

inline VyFTFaceHandle *handleByPostScriptName(const QString &p_name)
{
    VyFTFontDatabase *db = database();
    return db ? handle(db->findFaceByPostScriptName(db->faces(), p_name, Qt::CaseSensitive, false)) : nullptr;
}

} // namespace VyFontLayerTest
