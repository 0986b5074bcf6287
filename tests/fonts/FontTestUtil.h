// Starting the engine and the font layer over the test fixtures and the
// installed fonts the font tests rely on.
#pragma once

#include "../common/VyFontLayerTestUtil.h"

#include <QDir>
#include <QStringList>

namespace VyFontTest {

inline QString fixtures(const QString &p_name = QString())
{
    return QDir(QStringLiteral(VY_FONT_FIXTURES_DIR)).filePath(p_name);
}

// The scanned folders: the fixtures, the twin copies, then Debian's DejaVu,
// Liberation and URW fonts (without their other system fonts, so that
// results do not depend on what else is installed).
inline VyFTFontScanSources sources()
{
    VyFTFontScanSources sources;
    sources.folders = VyFTFontDatabase::fontFolders({{fixtures(QStringLiteral("faces")), false},
                                                     {fixtures(QStringLiteral("twins/a")), false},
                                                     {fixtures(QStringLiteral("twins/b")), false},
                                                     {QStringLiteral("/usr/share/fonts/truetype/dejavu"), false},
                                                     {QStringLiteral("/usr/share/fonts/truetype/liberation2"), false},
                                                     {QStringLiteral("/usr/share/fonts/type1/urw-base35"), false}});
    return sources;
}

inline void start()
{
    VyFontLayerTest::start(sources());
}

using namespace VyFontLayerTest;

} // namespace VyFontTest
