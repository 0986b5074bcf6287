#pragma once

#include <QByteArray>
#include <QImage>
#include <QVector>

#include <sane/sane.h>

// One frame as a SANE device sends it: its parameters and its bytes.
struct VyScanFrame
{
    SANE_Parameters parameters;
    QByteArray data;
};

// The largest frame accepted from a device, in bytes.
constexpr qint64 VyScanFrameMaxBytes = qint64(1) << 30;

// The image of one scanned page from its frames: one grey or RGB frame, or a
// red, a green and a blue frame of a three-pass scanner, each with 1, 8 or
// 16 bits per sample. One-bit grey is black where a bit is set (most
// significant bit first); one-bit colour samples are full intensity where
// set, a byte holding 8 pixels of one colour (red, green and blue bytes in
// turn); 16-bit samples are in the machine's byte order and kept to 8 bits.
// Rows may carry padding after their pixels; a frame of unknown height
// (lines -1) has as many rows as its bytes fill. The image records the
// resolution (dots per inch) as dots per metre. A null image for frames that
// do not make a page: missing or repeated colours, frames that disagree,
// fewer or more bytes than the parameters announce, more than
// VyScanFrameMaxBytes, no pixels.
QImage dibToImage(const QVector<VyScanFrame> &p_frames, double p_dpi);
