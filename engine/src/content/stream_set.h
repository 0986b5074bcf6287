// The content streams a page object was drawn across, in ascending order.
// Nearly every object lies in one stream, so one index is kept in the
// object itself (the set takes eight bytes) and only more than one takes
// memory of its own.
#ifndef VY_CONTENT_STREAM_SET_H
#define VY_CONTENT_STREAM_SET_H

#include <algorithm>
#include <cstring>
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
    {
        if (std::vector<int> *more = o.more())
            setMore(new std::vector<int>(*more));
        else
            std::memcpy(m_words, o.m_words, sizeof m_words);
    }
    StreamSet(StreamSet &&o) noexcept { take(o); }
    StreamSet &operator=(const StreamSet &o)
    {
        if (this != &o) {
            StreamSet copy(o);
            swap(copy);
        }
        return *this;
    }
    StreamSet &operator=(StreamSet &&o) noexcept
    {
        if (this != &o) {
            clear();
            take(o);
        }
        return *this;
    }
    ~StreamSet() { clear(); }

    const int *begin() const
    {
        const std::vector<int> *m = more();
        return m ? m->data() : &m_words[1];
    }
    const int *end() const { return begin() + size(); }
    int size() const
    {
        const std::vector<int> *m = more();
        return m ? int(m->size()) : m_words[0];
    }
    bool empty() const { return size() == 0; }
    int back() const { return end()[-1]; }
    bool endsWith(int s) const { return m_words[0] == 1 ? m_words[1] == s : !empty() && back() == s; }
    bool contains(int s) const { return std::binary_search(begin(), end(), s); }
    void clear()
    {
        delete more();
        m_words[0] = m_words[1] = 0;
    }
    void swap(StreamSet &o)
    {
        int keep[2];
        std::memcpy(keep, m_words, sizeof keep);
        std::memcpy(m_words, o.m_words, sizeof m_words);
        std::memcpy(o.m_words, keep, sizeof keep);
    }
    // True when s was not in the set before.
    bool insert(int s)
    {
        if (empty()) {
            m_words[0] = 1;
            m_words[1] = s;
            return true;
        }
        if (contains(s))
            return false;
        std::vector<int> *m = more();
        if (!m) {
            m = new std::vector<int>(1, m_words[1]);
            setMore(m);
        }
        m->insert(std::lower_bound(m->begin(), m->end(), s), s);
        return true;
    }
    bool operator==(const StreamSet &o) const { return std::equal(begin(), end(), o.begin(), o.end()); }

private:
    // Eight bytes, as every object holds one: {0, 0} empty, {1, s} the one
    // stream s, otherwise the bytes of the pointer to all of them (two or
    // more): an aligned pointer that is not null is neither.
    int m_words[2] = {0, 0};

    std::vector<int> *more() const
    {
        if (m_words[0] == 1 || (m_words[0] == 0 && m_words[1] == 0))
            return nullptr;
        std::vector<int> *m;
        std::memcpy(&m, m_words, sizeof m);
        return m;
    }
    void setMore(std::vector<int> *m)
    {
        static_assert(sizeof m == sizeof m_words, "a pointer fills the two words");
        static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the first word holds the pointer's low bits");
        std::memcpy(m_words, &m, sizeof m);
    }
    void take(StreamSet &o)
    {
        std::memcpy(m_words, o.m_words, sizeof m_words);
        o.m_words[0] = o.m_words[1] = 0;
    }
};

} // namespace content
} // namespace vy

#endif
