/*
 * Ties one engine cancel handle to the object's lifetime and passes it on as a per-thread setting.
 */
#include "VyPDFCancelToken.h"

VyPDFCancelToken::VyPDFCancelToken() : m_handle(VyPDF_CreateCancel()) { }

VyPDFCancelToken::~VyPDFCancelToken()
{
    VyPDF_DestroyCancel(m_handle);
}

void VyPDFCancelToken::cancel()
{
    VyPDF_Cancel(m_handle);
}

bool VyPDFCancelToken::isCancelled() const
{
    return VyPDF_IsCancelled(m_handle) != 0;
}

VyPDFCancelToken::Scope::Scope(const VyPDFCancelToken *p_token)
{
    VyPDF_SetThreadCancel(p_token ? p_token->m_handle : nullptr);
}

VyPDFCancelToken::Scope::~Scope()
{
    // Clears rather than restores, so an inner scope's end leaves no token.
    VyPDF_SetThreadCancel(nullptr);
}
