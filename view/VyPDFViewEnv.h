#pragma once

#include <QRectF>
#include <QSizeF>
#include <QString>

#include "VySettings.h"

class VyPDFPageGeometryCache;

// What the view reads of the application and the document model's geometry
// cache, in one place. Settings come through VySettings.h (vyAppSettings,
// vySettingInt, vySettingBool).

// Pixels per point at zoom 1 (physical DPI of the primary screen / 72).
double vyViewDpiScale();

int vyPageGeometryCount(const VyPDFPageGeometryCache *cache);
// Displayed size in points, own rotation in quarter turns and the normalised
// page box (its top() is the smaller PDF y, that is the box's bottom edge).
bool vyPageGeometryAt(const VyPDFPageGeometryCache *cache, int page, QSizeF *size, int *rotation, QRectF *box);
