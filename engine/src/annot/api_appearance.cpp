// Appearance streams: content supplied by the program, reading and
// removing them, their BBox, and the appearances the engine generates.
#include "annot/api_support.h"
#include "annot/generator.h"
#include "annot/wrapper.h"

#include "core/scoped.h"
#include "core/strings.h"

#include "vypdf_annot.h"

namespace {

using namespace vy::annot;

// Appearance content as stream bytes: PDFDocEncoding only, since a content
// stream is no UTF-16 text. False for anything else.
bool contentBytes(FPDF_WIDESTRING content, std::string &bytes)
{
    // A null content fails here, so setAP has to handle removal before it calls this.
    return content && vy::utf8ToPdfDocEncoding(vy::wideToUtf8(content), bytes);
}

// Null content removes an appearance, other content replaces it with a new form XObject whose BBox
// is the current Rect. Rect must therefore be set first. Whatever stood under the mode's key is
// replaced, a dictionary of states included.
bool setAP(fz_context *ctx, const Annot &a, int mode, FPDF_WIDESTRING content)
{
    pdf_obj *key = appearanceKey(mode);
    if (!key)
        return false;
    if (!content) {
        // The normal appearance is a required entry of AP and the one the other modes fall back
        // to, so removing it takes the whole AP along. Removing another mode deletes just its own
        // key. Having nothing to remove still counts as success.
        vy::checked(ctx, [&] {
            pdf_obj *ap = pdf_dict_get(ctx, a.dict, PDF_NAME(AP));
            if (!pdf_is_dict(ctx, ap))
                return;
            if (mode == FPDF_ANNOT_APPEARANCEMODE_NORMAL)
                pdf_dict_del(ctx, a.dict, PDF_NAME(AP));
            else
                pdf_dict_del(ctx, ap, key);
        });
        return true;
    }
    std::string bytes;
    if (!contentBytes(content, bytes))
        return false;
    pdf_document *doc = a.pdf();
    // These owners live outside the lambda because MuPDF reports errors with longjmp, which would
    // skip the destructors of objects declared inside it.
    vy::BufferRef data;
    vy::ObjRef streamDict;
    vy::ObjRef streamRef;
    bool done = false;
    vy::checked(ctx, [&] {
        const FS_RECTF rect = readRect(ctx, a.dict, PDF_NAME(Rect));
        const float minSize = 0.000001f;
        // A Rect without area, such as 0 0 0 0, or with its sides swapped makes the call return
        // false before anything is created or changed.
        if (rect.right - rect.left < minSize || rect.top - rect.bottom < minSize)
            return;
        data.reset(fz_new_buffer_from_copied_data(ctx, reinterpret_cast<const unsigned char *>(bytes.data()),
                                                  bytes.size()));
        streamDict.reset(pdf_new_dict(ctx, doc, 4));
        pdf_dict_put(ctx, streamDict.get(), PDF_NAME(Type), PDF_NAME(XObject));
        pdf_dict_put(ctx, streamDict.get(), PDF_NAME(Subtype), PDF_NAME(Form));
        writeRect(ctx, streamDict.get(), PDF_NAME(BBox), rect);
        // A missing CA means opaque. With CA at 0.5, for example, the form gets Resources made
        // from the annotation dictionary; at 1 it gets none. The put_drop call hands the new
        // object over to the stream dictionary.
        pdf_obj *ca = pdf_dict_get(ctx, a.dict, PDF_NAME(CA));
        if (ca && pdf_to_real(ctx, ca) < 1.0f)
            pdf_dict_put_drop(ctx, streamDict.get(), PDF_NAME(Resources),
                              newResources(ctx, doc, a.dict, "Normal", nullptr));
        // The last argument 0 says that the bytes are not compressed. The result is a reference to
        // a new indirect object, which streamRef releases after the AP dictionary has taken its
        // own.
        streamRef.reset(pdf_add_stream(ctx, doc, data.get(), streamDict.get(), 0));
        // An existing AP dictionary is kept, so the appearances of the other modes survive; an AP
        // of another kind is replaced.
        pdf_obj *ap = pdf_dict_get(ctx, a.dict, PDF_NAME(AP));
        if (!pdf_is_dict(ctx, ap))
            ap = pdf_dict_put_dict(ctx, a.dict, PDF_NAME(AP), 1);
        pdf_dict_put(ctx, ap, key, streamRef.get());
        // Set last, so the result is true only when every step before it went through.
        done = true;
    });
    return done;
}

unsigned long getAP(fz_context *ctx, const Annot &a, int mode, void *buffer, unsigned long buflen)
{
    // An unknown mode returns 0 and leaves the buffer alone. A missing stream is instead passed to
    // copyOutUtf16 as empty text.
    if (!appearanceKey(mode))
        return 0;
    pdf_obj *stream = nullptr;
    vy::checked(ctx, [&] { stream = appearanceStream(ctx, a.dict, mode); });
    return vy::copyOutUtf16(stream ? vy::pdfTextToUtf8(streamData(ctx, stream)) : std::string(), buffer, buflen);
}

bool setBBox(fz_context *ctx, const Annot &a, int mode, const FS_RECTF *rect)
{
    if (!rect || !appearanceKey(mode))
        return false;
    bool done = false;
    vy::checked(ctx, [&] {
        // Only an appearance that already exists gets the BBox; none is created here, and the
        // annotation's Rect stays as it is.
        if (pdf_obj *stream = appearanceStream(ctx, a.dict, mode)) {
            writeRect(ctx, stream, PDF_NAME(BBox), *rect);
            done = true;
        }
    });
    return done;
}

// body(ctx, annotation) when document is the annotation's own.
template<typename F>
FPDF_BOOL withDocumentAnnot(FPDF_DOCUMENT document, VYPDF_ANNOTDICT dict, F &&body)
{
    // Compares handles, so a null document or the handle of another document gives 0 and body does
    // not run.
    return withAnnot(dict, 0, [&](fz_context *ctx, const Annot &a) {
        return document && document == a.document ? int(body(ctx, a)) : 0;
    });
}

} // namespace

extern "C" {

FPDF_BOOL VyPDFAnnotDict_SetAP(FPDF_DOCUMENT document, VYPDF_ANNOTDICT dict, FPDF_ANNOT_APPEARANCEMODE mode,
                               FPDF_WIDESTRING content)
{
    return withAnnot(dict, 0, [&](fz_context *ctx, const Annot &a) {
        // Removing needs no document; making a stream needs the right one.
        if (content && (!document || document != a.document))
            return 0;
        return int(setAP(ctx, a, mode, content));
    });
}

FPDF_BOOL FPDFAnnot_SetAP(FPDF_ANNOTATION annot, FPDF_ANNOT_APPEARANCEMODE mode, FPDF_WIDESTRING value)
{
    // This form takes no document, so there is no handle to compare; the stream is made in the
    // annotation's own document.
    return withContext(annot, 0, [&](fz_context *ctx, const Annot &a) { return int(setAP(ctx, a, mode, value)); });
}

// Unlike SetAP this rewrites the bytes of an existing stream and keeps its dictionary, so BBox and
// Resources stay. Null content is refused rather than taken as a removal.
FPDF_BOOL VyPDFAnnotDict_SetAPContent(VYPDF_ANNOTDICT dict, FPDF_ANNOT_APPEARANCEMODE mode, FPDF_WIDESTRING content)
{
    return withAnnot(dict, 0, [&](fz_context *ctx, const Annot &a) {
        pdf_obj *key = appearanceKey(mode);
        std::string bytes;
        if (!key || !contentBytes(content, bytes))
            return 0;
        vy::BufferRef data;
        int done = 0;
        vy::checked(ctx, [&] {
            pdf_obj *ap = pdf_dict_get(ctx, a.dict, PDF_NAME(AP));
            pdf_obj *stream = pdf_is_dict(ctx, ap) ? pdf_dict_get(ctx, ap, key) : nullptr;
            // An entry that is a dictionary of states, as check boxes have, is no stream and gives
            // 0.
            if (!pdf_is_stream(ctx, stream))
                return;
            stream = pdf_resolve_indirect(ctx, stream);
            data.reset(fz_new_buffer_from_copied_data(ctx, reinterpret_cast<const unsigned char *>(bytes.data()),
                                                      bytes.size()));
            // The new bytes are stored uncompressed. Filter and DecodeParms described the old
            // data, and a reader that still found them would try to decode plain content.
            pdf_update_stream(ctx, a.pdf(), stream, data.get(), 0);
            pdf_dict_del(ctx, stream, PDF_NAME(Filter));
            pdf_dict_del(ctx, stream, PDF_NAME(DecodeParms));
            done = 1;
        });
        return done;
    });
}

unsigned long VyPDFAnnotDict_GetAP(VYPDF_ANNOTDICT dict, FPDF_ANNOT_APPEARANCEMODE mode, void *buffer,
                                   unsigned long buflen)
{
    return withAnnot(dict, 0ul, [&](fz_context *ctx, const Annot &a) { return getAP(ctx, a, mode, buffer, buflen); });
}

unsigned long FPDFAnnot_GetAP(FPDF_ANNOTATION annot, FPDF_ANNOT_APPEARANCEMODE mode, FPDF_WCHAR *buffer,
                              unsigned long buflen)
{
    return withContext(annot, 0ul,
                       [&](fz_context *ctx, const Annot &a) { return getAP(ctx, a, mode, buffer, buflen); });
}

FPDF_BOOL VyPDFAnnotDict_RemoveAP(VYPDF_ANNOTDICT dict)
{
    // Drops the appearances of all modes, whatever kind of object AP is, and returns 1 even when
    // there was none.
    return withAnnot(dict, 0, [&](fz_context *ctx, const Annot &a) {
        vy::checked(ctx, [&] { pdf_dict_del(ctx, a.dict, PDF_NAME(AP)); });
        return 1;
    });
}

FPDF_BOOL VyPDFAnnotDict_SetAPBBox(VYPDF_ANNOTDICT dict, FPDF_ANNOT_APPEARANCEMODE mode, const FS_RECTF *rect)
{
    return withAnnot(dict, 0, [&](fz_context *ctx, const Annot &a) { return int(setBBox(ctx, a, mode, rect)); });
}

FPDF_BOOL VyPDFAnnot_SetAPBBox(FPDF_ANNOTATION annot, FPDF_ANNOT_APPEARANCEMODE mode, const FS_RECTF *rect)
{
    return withContext(annot, 0, [&](fz_context *ctx, const Annot &a) { return int(setBBox(ctx, a, mode, rect)); });
}

FPDF_BOOL VyPDFAnnotDict_HasGeneratedAP(FPDF_DOCUMENT document, VYPDF_ANNOTDICT dict)
{
    return withDocumentAnnot(document, dict, [&](fz_context *ctx, const Annot &a) {
        return Wrapper(ctx, a.pdf(), a.dict).hasGeneratedAP();
    });
}

FPDF_BOOL VyPDFAnnotDict_MarkGeneratedAP(FPDF_DOCUMENT document, VYPDF_ANNOTDICT dict)
{
    // Returns true once the document matches; it does not check here that an appearance exists.
    return withDocumentAnnot(document, dict, [&](fz_context *ctx, const Annot &a) {
        Wrapper(ctx, a.pdf(), a.dict).setHasGeneratedAP();
        return true;
    });
}

FPDF_BOOL VyPDFAnnot_MarkGeneratedAP(FPDF_DOCUMENT document, FPDF_ANNOTATION annot)
{
    return withContext(annot, 0, [&](fz_context *ctx, const Annot &a) {
        if (!document || document != a.document)
            return 0;
        Wrapper(ctx, a.pdf(), a.dict).setHasGeneratedAP();
        return 1;
    });
}

FPDF_BOOL VyPDFAnnotDict_UpdateGeneratedAP(FPDF_DOCUMENT document, VYPDF_ANNOTDICT dict)
{
    // The result is the one updateGeneratedAP reports, unlike the marking calls, which report
    // success regardless.
    return withDocumentAnnot(document, dict, [&](fz_context *ctx, const Annot &a) {
        return Wrapper(ctx, a.pdf(), a.dict).updateGeneratedAP();
    });
}

} // extern "C"
