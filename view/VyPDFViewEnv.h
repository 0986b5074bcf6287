#pragma once

#include <QRectF>
#include <QSizeF>
#include <QString>

class VyPDFPageGeometryCache;
class VySettings;

// What the view reads of the application and the document model's geometry
// cache, in one place.

// Pixels per point at zoom 1 (physical DPI of the primary screen / 72).
double vyViewDpiScale();

// The application's settings store; without a running application a store
// of the schema defaults, created on first use.
VySettings *vyViewSettings();
int vyViewSettingInt(const QString &key, int defaultValue);
bool vyViewSettingBool(const QString &key, bool defaultValue);

int vyPageGeometryCount(const VyPDFPageGeometryCache *cache);
// Displayed size in points, own rotation in quarter turns and the normalised
// page box (its top() is the smaller PDF y, that is the box's bottom edge).
bool vyPageGeometryAt(const VyPDFPageGeometryCache *cache, int page, QSizeF *size, int *rotation, QRectF *box);
