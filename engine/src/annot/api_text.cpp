// Text entries (Contents, NM, M, T, Subj, CreationDate, RC), flags and the
// note icon name.
#include "annot/api_support.h"

#include "core/strings.h"

#include "vypdf_annot.h"

namespace {

using namespace vy::annot;

// Which subtypes carry a key.
enum class Keyset { Any, MarkupOrPopup, Supported };

// The one place where a Keyset becomes a subtype test. Any falls to the default branch and accepts
// every code, even an unknown subtype. Supported differs from MarkupOrPopup only in refusing
// Popup: code 16 passes isMarkupOrPopup() but lies outside the ranges of isSupported().
bool carries(Keyset set, int subtype)
{
    switch (set) {
    case Keyset::MarkupOrPopup:
        return isMarkupOrPopup(subtype);
    case Keyset::Supported:
        return isSupported(subtype);
    default:
        return true;
    }
}

// The key's text through the two-call protocol; 0 when refused.
unsigned long readText(fz_context *ctx, const Annot &a, const char *key, Keyset set, void *buffer, unsigned long buflen)
{
    // VyPDFAnnotDict_GetText hands the caller's key straight through, so null has to be caught
    // here, before pdf_dict_gets. A refusal returns before buffer is touched.
    if (!key || !carries(set, subtypeOf(ctx, a)))
        return 0;
    pdf_obj *value = nullptr;
    // Only the MuPDF lookup sits inside checked(). The std::string from textOf() is made outside
    // it, because MuPDF reports errors with longjmp, which would skip C++ destructors.
    vy::checked(ctx, [&] { value = pdf_dict_gets(ctx, a.dict, key); });
    return vy::copyOutUtf16(textOf(ctx, value), buffer, buflen);
}

unsigned long getText(VYPDF_ANNOTDICT dict, const char *key, Keyset set, void *buffer, unsigned long buflen)
{
    // The fallback is written 0ul so that it has the same type as readText()'s result; a dead
    // handle therefore gives the same 0 as a refused subtype.
    return withAnnot(dict, 0ul,
                     [&](fz_context *ctx, const Annot &a) { return readText(ctx, a, key, set, buffer, buflen); });
}

// The shared write path of both kinds of setter. The subtype is tested first, so a refused call
// leaves the dictionary unchanged.
bool writeText(fz_context *ctx, const Annot &a, const char *key, Keyset set, const void *text, unsigned long bytes)
{
    if (!carries(set, subtypeOf(ctx, a)))
        return false;
    // Null text is not refused: textArgument() makes it an empty string, which still goes to
    // putText(), and the call reports success.
    putText(ctx, a.dict, key, textArgument(text, bytes));
    return true;
}

FPDF_BOOL setText(VYPDF_ANNOTDICT dict, const char *key, Keyset set, const void *text, unsigned long bytes)
{
    // The bool of writeText() becomes FPDF_BOOL 1 or 0, and 0 covers a dead handle as well as a
    // subtype that does not carry the key.
    return withAnnot(dict, 0,
                     [&](fz_context *ctx, const Annot &a) { return writeText(ctx, a, key, set, text, bytes); });
}

// Writes exactly as setText() does, but withContext() also demands that the context's page is
// still open on the annotation's document.
FPDF_BOOL setContextText(FPDF_ANNOTATION annot, const char *key, Keyset set, const void *text, unsigned long bytes)
{
    return withContext(annot, 0,
                       [&](fz_context *ctx, const Annot &a) { return writeText(ctx, a, key, set, text, bytes); });
}

// Replaces the whole F value instead of merging bits. To add bit 2 to flags of 4, a caller must
// read 4 and pass 6; passing 2 would clear the other bit. No subtype is refused.
FPDF_BOOL setFlags(fz_context *ctx, const Annot &a, int flags)
{
    vy::checked(ctx, [&] { pdf_dict_put_int(ctx, a.dict, PDF_NAME(F), flags); });
    return 1;
}

// A missing F reads as 0, which is also the fallback of the getters, so 0 does not tell an
// annotation without flags from a dead handle.
int flagsOf(fz_context *ctx, const Annot &a)
{
    int flags = 0;
    vy::checked(ctx, [&] { flags = pdf_dict_get_int(ctx, a.dict, PDF_NAME(F)); });
    return flags;
}

} // namespace

extern "C" {

unsigned long VyPDFAnnotDict_GetText(VYPDF_ANNOTDICT dict, FPDF_BYTESTRING key, void *buffer, unsigned long buflen)
{
    return getText(dict, key, Keyset::Any, buffer, buflen);
}

unsigned long VyPDFAnnotDict_GetContents(VYPDF_ANNOTDICT dict, void *buffer, unsigned long buflen)
{
    return getText(dict, "Contents", Keyset::Any, buffer, buflen);
}

unsigned long VyPDFAnnotDict_GetModDate(VYPDF_ANNOTDICT dict, void *buffer, unsigned long buflen)
{
    return getText(dict, "M", Keyset::Any, buffer, buflen);
}

unsigned long VyPDFAnnotDict_GetAuthor(VYPDF_ANNOTDICT dict, void *buffer, unsigned long buflen)
{
    return getText(dict, "T", Keyset::MarkupOrPopup, buffer, buflen);
}

unsigned long VyPDFAnnotDict_GetSubject(VYPDF_ANNOTDICT dict, void *buffer, unsigned long buflen)
{
    return getText(dict, "Subj", Keyset::MarkupOrPopup, buffer, buflen);
}

// Keyset::Supported makes this return 0 for a Popup, although the author and subject of the same
// Popup can be read.
unsigned long VyPDFAnnotDict_GetCreationDate(VYPDF_ANNOTDICT dict, void *buffer, unsigned long buflen)
{
    return getText(dict, "CreationDate", Keyset::Supported, buffer, buflen);
}

unsigned long VyPDFAnnotDict_GetRichText(VYPDF_ANNOTDICT dict, void *buffer, unsigned long buflen)
{
    // The return type is spelled out so that the plain 0 and the copied length do not give the
    // lambda two different deduced types.
    return withAnnot(dict, 0ul, [&](fz_context *ctx, const Annot &a) -> unsigned long {
        if (!isMarkupOrPopup(subtypeOf(ctx, a)))
            return 0;
        pdf_obj *rc = nullptr;
        int stream = 0;
        vy::checked(ctx, [&] {
            rc = pdf_dict_get(ctx, a.dict, PDF_NAME(RC));
            // RC may be a text string or a stream. The kind is settled inside checked() and kept
            // in stream, so that the decoding below can run outside that block.
            stream = pdf_is_stream(ctx, rc);
        });
        // A stream yields raw bytes that still need converting from PDF text encoding, while
        // textOf() already returns UTF-8. Both branches therefore end in the same UTF-8 form that
        // copyOutUtf16() is given.
        const std::string text = stream ? vy::pdfTextToUtf8(streamData(ctx, rc)) : textOf(ctx, rc);
        return vy::copyOutUtf16(text, buffer, buflen);
    });
}

FPDF_BOOL VyPDFAnnotDict_HasRichText(VYPDF_ANNOTDICT dict)
{
    return withAnnot(dict, 0, [&](fz_context *ctx, const Annot &a) {
        int present = 0;
        // Tests only that the key exists, not its type or length, so an empty RC counts as
        // present. Subtypes outside the set report 0 even when their dictionary has the key.
        if (isMarkupOrPopup(subtypeOf(ctx, a)))
            vy::checked(ctx, [&] { present = pdf_dict_get(ctx, a.dict, PDF_NAME(RC)) != nullptr; });
        return present;
    });
}

FPDF_BOOL VyPDFAnnotDict_SetContents(VYPDF_ANNOTDICT dict, const void *text, unsigned long byte_length)
{
    return setText(dict, "Contents", Keyset::Any, text, byte_length);
}

FPDF_BOOL VyPDFAnnotDict_SetNM(VYPDF_ANNOTDICT dict, const void *text, unsigned long byte_length)
{
    return setText(dict, "NM", Keyset::Any, text, byte_length);
}

FPDF_BOOL VyPDFAnnotDict_SetModDate(VYPDF_ANNOTDICT dict, const void *text, unsigned long byte_length)
{
    return setText(dict, "M", Keyset::Any, text, byte_length);
}

FPDF_BOOL VyPDFAnnotDict_SetAuthor(VYPDF_ANNOTDICT dict, const void *text, unsigned long byte_length)
{
    return setText(dict, "T", Keyset::MarkupOrPopup, text, byte_length);
}

FPDF_BOOL VyPDFAnnotDict_SetSubject(VYPDF_ANNOTDICT dict, const void *text, unsigned long byte_length)
{
    return setText(dict, "Subj", Keyset::MarkupOrPopup, text, byte_length);
}

FPDF_BOOL VyPDFAnnotDict_SetCreationDate(VYPDF_ANNOTDICT dict, const void *text, unsigned long byte_length)
{
    return setText(dict, "CreationDate", Keyset::Supported, text, byte_length);
}

FPDF_BOOL VyPDFAnnotDict_SetRichText(VYPDF_ANNOTDICT dict, const void *text, unsigned long byte_length)
{
    return setText(dict, "RC", Keyset::MarkupOrPopup, text, byte_length);
}

FPDF_BOOL VyPDFAnnot_SetNM(FPDF_ANNOTATION annot, const void *text, unsigned long byte_length)
{
    return setContextText(annot, "NM", Keyset::Any, text, byte_length);
}

FPDF_BOOL VyPDFAnnot_SetModDate(FPDF_ANNOTATION annot, const void *text, unsigned long byte_length)
{
    return setContextText(annot, "M", Keyset::Any, text, byte_length);
}

FPDF_BOOL VyPDFAnnot_SetAuthor(FPDF_ANNOTATION annot, const void *text, unsigned long byte_length)
{
    return setContextText(annot, "T", Keyset::MarkupOrPopup, text, byte_length);
}

FPDF_BOOL VyPDFAnnot_SetSubject(FPDF_ANNOTATION annot, const void *text, unsigned long byte_length)
{
    return setContextText(annot, "Subj", Keyset::MarkupOrPopup, text, byte_length);
}

FPDF_BOOL VyPDFAnnot_SetCreationDate(FPDF_ANNOTATION annot, const void *text, unsigned long byte_length)
{
    return setContextText(annot, "CreationDate", Keyset::Supported, text, byte_length);
}

FPDF_BOOL VyPDFAnnotDict_SetFlags(VYPDF_ANNOTDICT dict, int flags)
{
    return withAnnot(dict, 0, [&](fz_context *ctx, const Annot &a) { return setFlags(ctx, a, flags); });
}

int VyPDFAnnotDict_GetFlags(VYPDF_ANNOTDICT dict)
{
    return withAnnot(dict, 0, [&](fz_context *ctx, const Annot &a) { return flagsOf(ctx, a); });
}

FPDF_BOOL FPDFAnnot_SetFlags(FPDF_ANNOTATION annot, int flags)
{
    return withContext(annot, 0, [&](fz_context *ctx, const Annot &a) { return setFlags(ctx, a, flags); });
}

int FPDFAnnot_GetFlags(FPDF_ANNOTATION annot)
{
    return withContext(annot, 0, [&](fz_context *ctx, const Annot &a) { return flagsOf(ctx, a); });
}

unsigned long VyPDFAnnotDict_GetIconName(VYPDF_ANNOTDICT dict, void *buffer, unsigned long buflen)
{
    return withAnnot(dict, 0ul, [&](fz_context *ctx, const Annot &a) -> unsigned long {
        // Name is read as an icon only for Text annotations; other subtypes get 0 before the
        // lookup.
        if (subtypeOf(ctx, a) != FPDF_ANNOT_TEXT)
            return 0;
        pdf_obj *name = nullptr;
        vy::checked(ctx, [&] { name = pdf_dict_get(ctx, a.dict, PDF_NAME(Name)); });
        // The icon name goes out through copyOutLatin(), not as UTF-16 like the text entries, so a
        // buffer sized for one kind of getter does not suit the other.
        return vy::copyOutLatin(bytesOf(ctx, name), buffer, buflen);
    });
}

FPDF_BOOL VyPDFAnnotDict_SetIconName(VYPDF_ANNOTDICT dict, FPDF_BYTESTRING name)
{
    return withAnnot(dict, 0, [&](fz_context *ctx, const Annot &a) {
        // Both refusals come before the write, so a null name never reaches pdf_dict_put_name and
        // leaves the current icon in place.
        if (!name || subtypeOf(ctx, a) != FPDF_ANNOT_TEXT)
            return 0;
        // Any name is stored without a check against known icons. Only the Name entry changes
        // here; this function does not regenerate the appearance.
        vy::checked(ctx, [&] { pdf_dict_put_name(ctx, a.dict, PDF_NAME(Name), name); });
        return 1;
    });
}

} // extern "C"
