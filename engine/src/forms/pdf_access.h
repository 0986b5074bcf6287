// Object access for the field functions: every read and write of a PDF
// object runs in its own protected block, so the field logic is plain C++
// (strings, containers, early returns) between the calls. A MuPDF error
// throws EngineError, which the entry wrapper turns into the function's
// failure result.
//
// Values are returned resolved (references followed) unless the name says
// "Raw". Objects handed back stay owned by the document.
#ifndef VY_FORMS_PDF_ACCESS_H
#define VY_FORMS_PDF_ACCESS_H

#include "core/document.h"

#include <string>

namespace vy {
namespace forms {

// A dictionary and its object number (0 for a direct one).
struct Node
{
    pdf_obj *dict = nullptr;
    int num = 0;
    explicit operator bool() const { return dict != nullptr; }
};

class Pdf
{
public:
    Pdf(fz_context *ctx, FPDF_DOCUMENT document) : m_ctx(ctx), m_document(document), m_doc(document->pdf) { }
    // Without a document handle: nothing is deleted (deleteObject() does
    // nothing) and no handles can be handed out.
    Pdf(fz_context *ctx, pdf_document *doc) : m_ctx(ctx), m_doc(doc) { }

    fz_context *ctx() const { return m_ctx; }
    FPDF_DOCUMENT document() const { return m_document; }
    pdf_document *doc() const { return m_doc; }

    // ---- Reading -------------------------------------------------------------
    pdf_obj *get(pdf_obj *dict, const char *key) const;
    pdf_obj *getRaw(pdf_obj *dict, const char *key) const;
    bool has(pdf_obj *dict, const char *key) const { return getRaw(dict, key) != nullptr; }
    // The dictionary under key with its object number (a stream counts as
    // its dictionary when streams is set); empty for anything else.
    Node node(pdf_obj *dict, const char *key, bool streams = false) const;
    pdf_obj *catalog() const;
    // The catalog's AcroForm dictionary, or null.
    pdf_obj *acroForm() const;

    bool isDict(pdf_obj *o) const;
    bool isArray(pdf_obj *o) const;
    bool isString(pdf_obj *o) const;
    bool isName(pdf_obj *o) const;
    bool isStream(pdf_obj *o) const;
    // An integer number (a real is not).
    bool isInt(pdf_obj *o) const;
    bool isNumber(pdf_obj *o) const;
    bool isIndirect(pdf_obj *o) const;
    bool nameIs(pdf_obj *o, const char *name) const;
    int toInt(pdf_obj *o) const;
    float toReal(pdf_obj *o) const;
    int numOf(pdf_obj *raw) const;

    // Arrays: 0 for anything else.
    int len(pdf_obj *array) const;
    pdf_obj *at(pdf_obj *array, int i) const;
    pdf_obj *atRaw(pdf_obj *array, int i) const;
    // The entry i as a node (a dictionary and the number it is referred
    // by); empty when it is no dictionary.
    Node nodeAt(pdf_obj *array, int i) const;
    // The first position holding a reference to num, or -1.
    int findRef(pdf_obj *array, int num) const;

    // Dictionaries: keys in stored order.
    int dictLen(pdf_obj *dict) const;
    std::string keyAt(pdf_obj *dict, int i) const;
    pdf_obj *valueAtRaw(pdf_obj *dict, int i) const;

    // The bytes of a string or name; empty for other values.
    std::string bytes(pdf_obj *o) const;
    // The text of a string or name (PDF text string rules) as UTF-8.
    std::string text(pdf_obj *o) const;
    // A stream's decoded data.
    std::string streamData(pdf_obj *stream) const;

    // ---- Writing -------------------------------------------------------------
    void put(pdf_obj *dict, const char *key, pdf_obj *value) const;
    void putInt(pdf_obj *dict, const char *key, int value) const;
    void putReal(pdf_obj *dict, const char *key, float value) const;
    void putName(pdf_obj *dict, const char *key, const std::string &name) const;
    void putBool(pdf_obj *dict, const char *key, bool value) const;
    void putBytes(pdf_obj *dict, const char *key, const std::string &bytes) const;
    // Stores UTF-8 text as a PDF text string.
    void putText(pdf_obj *dict, const char *key, const std::string &utf8) const;
    void putRef(pdf_obj *dict, const char *key, int num) const;
    void del(pdf_obj *dict, const char *key) const;
    // A new direct dictionary or array under key (replacing any value).
    pdf_obj *putNewDict(pdf_obj *dict, const char *key) const;
    pdf_obj *putNewArray(pdf_obj *dict, const char *key) const;
    // The dictionary under key, made as a new direct one when missing.
    pdf_obj *ensureDict(pdf_obj *dict, const char *key) const;
    // Moves the value of from to to (the same object; an entry under to is
    // replaced). False when from is absent.
    bool moveKey(pdf_obj *dict, const char *from, const char *to) const;

    void push(pdf_obj *array, pdf_obj *value) const;
    void pushInt(pdf_obj *array, int value) const;
    void pushReal(pdf_obj *array, float value) const;
    void pushBytes(pdf_obj *array, const std::string &bytes) const;
    void pushText(pdf_obj *array, const std::string &utf8) const;
    void pushRef(pdf_obj *array, int num) const;
    void putRefAt(pdf_obj *array, int i, int num) const;
    void putTextAt(pdf_obj *array, int i, const std::string &utf8) const;
    void erase(pdf_obj *array, int i) const;
    // Empties an array or a dictionary.
    void clear(pdf_obj *o) const;

    // A new indirect dictionary (or a copy of dict, references kept).
    Node newIndirectDict() const;
    Node newIndirectCopy(pdf_obj *dict) const;
    // A new empty indirect stream; its number.
    int newIndirectStream() const;
    // Replaces a stream's data (stored uncompressed; Filter and DecodeParms
    // go, Length follows).
    void setStreamData(pdf_obj *stream, const std::string &data) const;
    // Deletes the indirect object for good (its number stays refused).
    void deleteObject(int num) const;

private:
    fz_context *m_ctx;
    FPDF_DOCUMENT m_document = nullptr;
    pdf_document *m_doc;
};

} // namespace forms
} // namespace vy

#endif
