#pragma once

#include <functional>

// Runs p_band(firstRow, endRow) over the rows [0, p_rows) of an image, split
// into bands on the global thread pool (the calling thread takes part). Small
// images (fewer than p_rows * p_pixelsPerRow = 65536 pixels) run in one band
// on the calling thread. Bands never overlap, so a body that only touches its
// own rows gives the same bytes as one pass from the top.
void vyForRowBands(int p_rows, int p_pixelsPerRow, const std::function<void(int, int)> &p_band);
