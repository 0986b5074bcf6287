#pragma once

// Where a rendering (ours or a peer's) put ink.

#include <QImage>
#include <QRect>

// The bounds of the pixels in area (grown by 4 pixels) that differ from
// white: where a peer's rendering put ink.
inline QRect inkBounds(const QImage &image, const QRect &area)
{
    QRect bounds;
    const QRect r = area.adjusted(-4, -4, 4, 4).intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (qGray(image.pixel(x, y)) < 250)
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}
