#pragma once

#include <vypdf_engine.h>

// Cancels engine work running on another thread: a render or the reading of
// a page's objects checks the token while it works. cancel() may be called
// from any thread and never waits for the engine lock.
class VyPDFCancelToken
{
public:
    VyPDFCancelToken();
    ~VyPDFCancelToken();
    VyPDFCancelToken(const VyPDFCancelToken &) = delete;
    VyPDFCancelToken &operator=(const VyPDFCancelToken &) = delete;

    void cancel();
    bool isCancelled() const;

    // Installs the token for the engine calls the current thread makes while
    // the scope lives (a null token installs none).
    class Scope
    {
    public:
        explicit Scope(const VyPDFCancelToken *p_token);
        ~Scope();
        Scope(const Scope &) = delete;
        Scope &operator=(const Scope &) = delete;
    };

private:
    VYPDF_CANCEL m_handle = nullptr;
};
