// A page's object holder, which also records the CTM in force where each
// content stream of the page begins and ends.
#ifndef VY_CONTENT_PAGE_HOLDER_H
#define VY_CONTENT_PAGE_HOLDER_H

#include "content/holder.h"

namespace vy {
namespace content {

class PageHolder : public Holder
{
public:
    using Holder::Holder;
    bool isPage() const override { return true; }
    std::map<int, fz_matrix> firstCTM, lastCTM;
    fz_matrix firstCTMOf(int i) const;
    fz_matrix lastCTMOf(int i) const;
    void setFirstCTM(int i, const fz_matrix &m)
    {
        if (i >= 0)
            firstCTM[i] = m;
    }
    void setLastCTM(int i, const fz_matrix &m)
    {
        if (i >= 0)
            lastCTM[i] = m;
    }
    void removeCTMOfStream(int i);
    // The CTM in force where stream i begins: the last recorded CTM of the
    // nearest stream before it that records one (a stream without q, Q or
    // cm leaves the CTM as it found it), else the identity.
    fz_matrix ctmBefore(int i) const;
    // The CTM in force where stream i ends.
    fz_matrix ctmAfter(int i) const;
    void renumberCTM(const std::map<int, int> &mapping);
};

} // namespace content
} // namespace vy

#endif
