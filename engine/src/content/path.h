// A path's points as a content stream builds them, with the rectangles
// "re" made kept recognisable.
#ifndef VY_CONTENT_PATH_H
#define VY_CONTENT_PATH_H

extern "C" {
#include <mupdf/fitz.h>
}

#include <cstdint>
#include <vector>

namespace vy {
namespace content {

inline bool isIdentity(const fz_matrix &m)
{
    return m.a == 1 && m.b == 0 && m.c == 0 && m.d == 1 && m.e == 0 && m.f == 0;
}
inline bool isDegenerate(const fz_matrix &m)
{
    return (m.a == 0 && m.b == 0) || (m.c == 0 && m.d == 0);
}

struct PathPoint
{
    enum Kind : uint8_t { Move, Line, Bezier };
    float x = 0, y = 0;
    Kind kind = Move;
    bool close = false;
    bool rectStart = false; // a Move that began an "re" rectangle
};

struct Path
{
    std::vector<PathPoint> pts;
    // Appends the figure "re" draws: a move, four lines, closed.
    void appendRect(float x, float y, float w, float h);
    // When the figure starting at point i was built as a rectangle ("re",
    // or a new rectangle object) and still is one: its corner and size.
    // Other outlines keep their points, which renderers may rasterise
    // differently from "re".
    bool rectAt(size_t i, float *x, float *y, float *w, float *h) const;
    fz_rect bounds() const;
    void transform(const fz_matrix &m);
};

} // namespace content
} // namespace vy

#endif
