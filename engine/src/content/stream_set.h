// The content streams a page object was drawn across, in ascending order.
// Nearly every object lies in one stream, so one index is kept in the
// object itself and only more than one takes memory of its own.
#ifndef VY_CONTENT_STREAM_SET_H
#define VY_CONTENT_STREAM_SET_H

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

namespace vy {
namespace content {

class StreamSet
{
public:
    StreamSet() = default;
    StreamSet(std::initializer_list<int> streams)
    {
        for (int s : streams)
            insert(s);
    }
    StreamSet(const StreamSet &o)
        : m_one(o.m_one), m_hasOne(o.m_hasOne),
          m_more(o.m_more ? std::make_unique<std::vector<int>>(*o.m_more) : nullptr)
    { }
    StreamSet(StreamSet &&o) noexcept = default;
    StreamSet &operator=(const StreamSet &o)
    {
        if (this != &o) {
            StreamSet copy(o);
            swap(copy);
        }
        return *this;
    }
    StreamSet &operator=(StreamSet &&o) noexcept = default;

    const int *begin() const { return m_more ? m_more->data() : &m_one; }
    const int *end() const { return begin() + size(); }
    int size() const { return m_more ? int(m_more->size()) : (m_hasOne ? 1 : 0); }
    bool empty() const { return size() == 0; }
    int back() const { return end()[-1]; }
    bool contains(int s) const { return std::binary_search(begin(), end(), s); }
    void clear()
    {
        m_hasOne = false;
        m_more.reset();
    }
    void swap(StreamSet &o)
    {
        std::swap(m_one, o.m_one);
        std::swap(m_hasOne, o.m_hasOne);
        m_more.swap(o.m_more);
    }
    // True when s was not in the set before.
    bool insert(int s)
    {
        if (empty()) {
            m_one = s;
            m_hasOne = true;
            return true;
        }
        if (contains(s))
            return false;
        if (!m_more)
            m_more = std::make_unique<std::vector<int>>(1, m_one);
        m_more->insert(std::lower_bound(m_more->begin(), m_more->end(), s), s);
        return true;
    }
    bool operator==(const StreamSet &o) const { return std::equal(begin(), end(), o.begin(), o.end()); }

private:
    int m_one = 0;
    bool m_hasOne = false;
    std::unique_ptr<std::vector<int>> m_more; // all of them, once there are two or more
};

} // namespace content
} // namespace vy

#endif
