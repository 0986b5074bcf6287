// The annotation wrapper.
#include "annot/wrapper.h"

#include "annot/generator.h"
#include "annot/subtypes.h"
#include "core/guarded.h"
#include "forms/form_ap.h"

#include "fpdf_annot.h"

namespace vy {
namespace annot {

const char *const kGeneratedAPKey = "VYPDF_HasGeneratedAP";

namespace {

// A note that answers another (IRT) and has no area is read with the
// comment it answers and drawn nowhere: it gets no appearance.
bool isUndrawnReply(fz_context *ctx, pdf_obj *dict, int subtype)
{
    if (subtype != FPDF_ANNOT_TEXT || !pdf_dict_get(ctx, dict, PDF_NAME(IRT)))
        return false;
    return fz_is_empty_rect(pdf_dict_get_rect(ctx, dict, PDF_NAME(Rect)));
}

} // namespace

Wrapper::Wrapper(fz_context *ctx, pdf_document *doc, pdf_obj *dict) : m_ctx(ctx), m_doc(doc), m_dict(dict)
{
    checked(ctx, [&] {
        m_subtype = subtypeOf(ctx, dict);
        m_generated = pdf_to_bool(ctx, pdf_dict_gets(ctx, dict, kGeneratedAPKey));
    });
    generateAPIfNeeded();
}

void Wrapper::generateAPIfNeeded()
{
    if (m_subtype == FPDF_ANNOT_WIDGET) {
        // Text and choice fields of a form that asks for appearances.
        forms::generateFormAPIfNeeded(m_ctx, m_doc, m_dict);
        return;
    }
    bool needed = false;
    checked(m_ctx, [&] {
        pdf_obj *normal = pdf_dict_get(m_ctx, pdf_dict_get(m_ctx, m_dict, PDF_NAME(AP)), PDF_NAME(N));
        const bool hidden = pdf_dict_get_int(m_ctx, m_dict, PDF_NAME(F)) & 2;
        needed = !pdf_is_dict(m_ctx, normal) && !pdf_is_stream(m_ctx, normal) && !hidden
                 && !isUndrawnReply(m_ctx, m_dict, m_subtype);
    });
    if (needed && generateAnnotAP(m_ctx, m_doc, m_dict, m_subtype))
        setHasGeneratedAP();
}

void Wrapper::setHasGeneratedAP()
{
    checked(m_ctx, [&] { pdf_dict_puts(m_ctx, m_dict, kGeneratedAPKey, PDF_TRUE); });
    m_generated = true;
}

bool Wrapper::updateGeneratedAP()
{
    generateAPIfNeeded();
    return m_generated && regenerateAnnotAP(m_ctx, m_doc, m_dict, m_subtype);
}

bool Wrapper::collectAPGeometry(std::vector<FS_POINTF> &points)
{
    return collectAnnotAPGeometry(m_ctx, m_doc, m_dict, m_subtype, points);
}

} // namespace annot
} // namespace vy
