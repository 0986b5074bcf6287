/*
 * Works out the pixels per point the view draws with, and reads page geometry from the cache
 * behind a bounds check, so callers need not test for a null cache or a bad page number.
 */
#include "VyPDFViewEnv.h"

#include "VyPDFPageGeometryCache.h"
#include "VyApplication.h"
#include "VySettings.h"

#include <QGuiApplication>
#include <QScreen>

double vyViewDpiScale()
{
    if (VyApplication *app = VyApplication::instance())
        return app->dpiScale();
    // Without the application (tools, tests): the same factor from the screen.
    static double scale = 0.0;
    if (scale <= 0.0) {
        QScreen *screen = QGuiApplication::primaryScreen();
        const double dpi = screen ? screen->physicalDotsPerInch() : 72.0;
        // A 96 dpi screen gives 96 / 72 = 1.33; without a screen, 72 dpi gives 1.
        scale = qBound(72.0, dpi, 500.0) / 72.0;
    }
    return scale;
}

int vyPageGeometryCount(const VyPDFPageGeometryCache *cache)
{
    return cache ? qMin(cache->pageCount(), cache->pages().size()) : 0;
}

// Returns false for a page out of range and then leaves the outputs untouched.
bool vyPageGeometryAt(const VyPDFPageGeometryCache *cache, int page, QSizeF *size, int *rotation, QRectF *box)
{
    if (page < 0 || page >= vyPageGeometryCount(cache))
        return false;
    const VyPDFPageGeometry &g = cache->pages().at(page);
    *size = g.size;
    *rotation = g.rotation;
    *box = g.box.normalized();
    return true;
}
