#pragma once

// Where a rendering (ours or a peer's) put ink.

#include <QImage>
#include <QRect>
#include <QString>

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

// How far apart two ink bounds are: the largest distance between their
// edges; a large number when only one of them is empty.
inline int boundsOffset(const QRect &a, const QRect &b)
{
    if (a.isEmpty() || b.isEmpty())
        return a.isEmpty() == b.isEmpty() ? 0 : 1 << 20;
    return qMax(qMax(qAbs(a.left() - b.left()), qAbs(a.right() - b.right())),
                qMax(qAbs(a.top() - b.top()), qAbs(a.bottom() - b.bottom())));
}

// A box as "x,y widthxheight", for failure messages.
inline QString boxText(const QRect &r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// The largest difference of one colour channel between two images of the
// same size, and where it is.
inline int worstChannelDifference(const QImage &a, const QImage &b, QPoint *where = nullptr)
{
    int worst = 0;
    for (int y = 0; y < qMin(a.height(), b.height()); ++y)
        for (int x = 0; x < qMin(a.width(), b.width()); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            const int d = qMax(qAbs(qRed(p) - qRed(q)), qMax(qAbs(qGreen(p) - qGreen(q)), qAbs(qBlue(p) - qBlue(q))));
            if (d > worst) {
                worst = d;
                if (where)
                    *where = QPoint(x, y);
            }
        }
    return worst;
}
