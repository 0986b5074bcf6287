// A path's points as a content stream builds them, with the rectangles
// "re" made kept recognisable.
#ifndef VY_CONTENT_PATH_H
#define VY_CONTENT_PATH_H

extern "C" {
#include <mupdf/fitz.h>
}

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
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
// own. The list is 64 bytes: the size's top bit tells where the points
// are, and the heap's pointer and capacity share the room of the inline
// points (the pointer kept as bytes, so that the list needs no more than
// the points' own alignment).
class PointList
{
public:
    PointList() : m_inline {} { }
    PointList(const PointList &o) : m_inline {} { append(o.begin(), o.end()); }
    PointList(PointList &&o) noexcept : m_inline {} { take(o); }
    PointList &operator=(const PointList &o)
    {
        if (this != &o) {
            setSize(0);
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
    PathPoint *end() { return data() + size(); }
    const PathPoint *begin() const { return data(); }
    const PathPoint *end() const { return data() + size(); }
    size_t size() const { return m_size & kSizeMask; }
    bool empty() const { return size() == 0; }
    PathPoint &operator[](size_t i) { return data()[i]; }
    const PathPoint &operator[](size_t i) const { return data()[i]; }
    PathPoint &back() { return data()[size() - 1]; }
    const PathPoint &back() const { return data()[size() - 1]; }
    void push_back(const PathPoint &p)
    {
        const PathPoint copy = p; // p may lie in the memory given up below
        *extend(1) = copy;
    }
    // Adds k points at the end, grown as push_back() grows, and gives the
    // first of them to be filled in.
    PathPoint *extend(size_t k)
    {
        const size_t n = size();
        if (n + k > capacity())
            reserve(std::max(capacity() * 2, n + k));
        setSize(n + k);
        return data() + n;
    }
    void clear() { setSize(0); } // keeps the memory for the next path

private:
    static constexpr uint32_t kInline = 5;
    static constexpr uint32_t kOnHeap = 0x80000000u;
    static constexpr uint32_t kSizeMask = kOnHeap - 1;
    struct Heap
    {
        unsigned char pointer[sizeof(PathPoint *)];
        uint32_t capacity;
    };
    static_assert(sizeof(Heap) <= sizeof(PathPoint) * kInline, "the heap's fields fit the inline room");

    bool onHeap() const { return m_size & kOnHeap; }
    void setSize(size_t n) { m_size = (m_size & kOnHeap) | uint32_t(n); }
    size_t capacity() const { return onHeap() ? m_heap.capacity : kInline; }
    PathPoint *heapData() const
    {
        PathPoint *p;
        std::memcpy(&p, m_heap.pointer, sizeof p);
        return p;
    }
    PathPoint *data() { return onHeap() ? heapData() : m_inline; }
    const PathPoint *data() const { return onHeap() ? heapData() : m_inline; }
    void reserve(size_t n)
    {
        if (n <= capacity())
            return;
        if (n > kSizeMask)
            throw std::bad_alloc();
        PathPoint *p = new PathPoint[n];
        std::copy(begin(), end(), p);
        const size_t count = size();
        release();
        std::memcpy(m_heap.pointer, &p, sizeof p);
        m_heap.capacity = uint32_t(n);
        m_size = kOnHeap | uint32_t(count);
    }
    void append(const PathPoint *first, const PathPoint *last)
    {
        const size_t n = size() + size_t(last - first);
        reserve(n);
        std::copy(first, last, data() + size());
        setSize(n);
    }
    void release()
    {
        if (onHeap())
            delete[] heapData();
        m_size = 0;
    }
    void take(PointList &o)
    {
        if (o.onHeap()) {
            m_heap = o.m_heap;
            m_size = o.m_size;
            o.m_size = 0;
        } else {
            std::copy(o.begin(), o.end(), m_inline);
            m_size = o.m_size;
            o.m_size = 0;
        }
    }

    uint32_t m_size = 0; // with kOnHeap set when the points are on the heap
    union {
        PathPoint m_inline[kInline];
        Heap m_heap;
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
