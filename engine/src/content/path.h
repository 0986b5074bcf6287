// A path's points as a content stream builds them, with the rectangles
// "re" made kept recognisable.
#ifndef VY_CONTENT_PATH_H
#define VY_CONTENT_PATH_H

extern "C" {
#include <mupdf/fitz.h>
}

#include <algorithm>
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

// The points of a path. Most paths are a rectangle or a few lines: up to
// five points are kept inside the list itself, more take memory of their
// own.
class PointList
{
public:
    PointList() : m_inline {} { }
    PointList(const PointList &o) : m_inline {} { append(o.begin(), o.end()); }
    PointList(PointList &&o) noexcept : m_inline {} { take(o); }
    PointList &operator=(const PointList &o)
    {
        if (this != &o) {
            m_size = 0;
            append(o.begin(), o.end());
        }
        return *this;
    }
    PointList &operator=(PointList &&o) noexcept
    {
        if (this != &o) {
            release();
            take(o);
        }
        return *this;
    }
    ~PointList() { release(); }

    PathPoint *begin() { return data(); }
    PathPoint *end() { return data() + m_size; }
    const PathPoint *begin() const { return data(); }
    const PathPoint *end() const { return data() + m_size; }
    size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    PathPoint &operator[](size_t i) { return data()[i]; }
    const PathPoint &operator[](size_t i) const { return data()[i]; }
    PathPoint &back() { return data()[m_size - 1]; }
    const PathPoint &back() const { return data()[m_size - 1]; }
    void push_back(const PathPoint &p)
    {
        const PathPoint copy = p; // p may lie in the memory given up below
        if (m_size == m_capacity)
            reserve(size_t(m_capacity) * 2);
        data()[m_size++] = copy;
    }
    void clear() { m_size = 0; } // keeps the memory for the next path

private:
    static constexpr uint32_t kInline = 5;
    PathPoint *data() { return m_capacity > kInline ? m_heap : m_inline; }
    const PathPoint *data() const { return m_capacity > kInline ? m_heap : m_inline; }
    void reserve(size_t n)
    {
        if (n <= m_capacity)
            return;
        PathPoint *p = new PathPoint[n];
        std::copy(begin(), end(), p);
        const uint32_t size = m_size;
        release();
        m_heap = p;
        m_capacity = uint32_t(n);
        m_size = size;
    }
    void append(const PathPoint *first, const PathPoint *last)
    {
        reserve(m_size + size_t(last - first));
        std::copy(first, last, data() + m_size);
        m_size += uint32_t(last - first);
    }
    void release()
    {
        if (m_capacity > kInline)
            delete[] m_heap;
        m_capacity = kInline;
        m_size = 0;
    }
    void take(PointList &o)
    {
        if (o.m_capacity > kInline) {
            m_heap = o.m_heap;
            m_capacity = o.m_capacity;
            m_size = o.m_size;
            o.m_capacity = kInline;
            o.m_size = 0;
        } else {
            std::copy(o.begin(), o.end(), m_inline);
            m_size = o.m_size;
            o.m_size = 0;
        }
    }

    uint32_t m_size = 0, m_capacity = kInline;
    union {
        PathPoint m_inline[kInline];
        PathPoint *m_heap;
    };
};

struct Path
{
    PointList pts;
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
