/*
 * Finds which character codes a document shows in each font the caller tracks, which is what font
 * subsetting needs to pick its glyphs. codesInUse runs a UseScanner over the pages and annotation
 * appearances; it tokenizes decoded content, follows the current font through Tf, q and Q, and
 * descends into forms, patterns, soft masks and Type 3 glyphs. Results of simple pages stay with
 * the document in fontUses and are taken again while the page's streams, resources and font names
 * are unchanged. notePageText and noteStreamCompressed keep those records in step when a page's
 * content is replaced or its streams are compressed.
 */
#include "fonts/font_use.h"

#include "content/image_object.h"
#include "core/guarded.h"
#include "core/scoped.h"

#include <cstring>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vy {
namespace fonts {

namespace {

// Bounds the recursion of scanContent through nested forms and patterns; content at depth 33 is no
// longer read.
const int kDepthLimit = 32;
const size_t kStateStackLimit = 4096;

// What the last walk found on a page whose content draws nothing else (no
// forms, patterns, soft masks or Type 3 glyphs): taken again while the
// page's content streams and resources are the same objects holding the
// same data and its font names name the same fonts.
struct PageUse
{
    struct Stream
    {
        int num = 0;
        BufferRef data; // kept: the pointer stands for the data
        int64_t offset = 0; // of data still in the file
    };
    std::vector<Stream> streams;
    ObjRef resources;
    std::vector<std::pair<std::string, int>> names; // each "Tf" name and the tracked font it named (or 0)
    std::map<int, std::set<uint32_t>> used;
};

// Held by the document as fontUses. Both places that create fontUses here make a PageUses, which
// is what the static_casts rely on.
struct PageUses : EngineExtension
{
    std::unordered_map<int, PageUse> pages; // by the page's object number
};

inline bool isWhite(unsigned char c)
{
    return c == 0 || c == 9 || c == 10 || c == 12 || c == 13 || c == 32;
}

inline bool isDelimiter(unsigned char c)
{
    return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' || c == '}' || c == '/'
           || c == '%';
}

inline int hexDigit(unsigned char c)
{
    return c >= '0' && c <= '9'   ? c - '0'
           : c >= 'a' && c <= 'f' ? c - 'a' + 10
           : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                  : -1;
}

// The tokens of decoded content the walk needs, read straight from the
// data: names (without "/"), strings (their bytes) and operators; numbers,
// comments, arrays and dictionaries are passed over.
struct ContentTokens
{
    enum Kind { End, Name, String, Operator };
    ContentTokens(const unsigned char *data, size_t length) : d(data), size(length) { }

    // Leaves the token's bytes in text, where they last until the next call. Unterminated strings
    // end with the data, so the walk always reaches End.
    Kind next()
    {
        for (;;) {
            while (pos < size && isWhite(d[pos]))
                ++pos;
            if (pos >= size)
                return End;
            const unsigned char c = d[pos];
            if (c == '%') {
                while (pos < size && d[pos] != '\n' && d[pos] != '\r')
                    ++pos;
            } else if (c == '/') {
                readName();
                return Name;
            } else if (c == '(') {
                readLiteral();
                return String;
            } else if (c == '<' && !(pos + 1 < size && d[pos + 1] == '<')) {
                readHex();
                return String;
            } else if (isDelimiter(c)) {
                ++pos; // "<<", ">>", "[", "]", "{", "}" and strays
            } else {
                const size_t start = pos;
                while (pos < size && !isWhite(d[pos]) && !isDelimiter(d[pos]))
                    ++pos;
                // A token starting with a digit, sign or dot is a number: "12.5" is skipped, "Tj"
                // returned. The operators ' and " are neither white space nor delimiters, so they
                // arrive here as well.
                if (!strchr("+-.0123456789", c)) {
                    text.assign(reinterpret_cast<const char *>(d + start), pos - start);
                    return Operator;
                }
            }
        }
    }

    const unsigned char *d;
    size_t size;
    // Public because the walk moves it past the binary data of inline images.
    size_t pos = 0;
    std::string text;

private:
    void readName()
    {
        text.clear();
        for (++pos; pos < size && !isWhite(d[pos]) && !isDelimiter(d[pos]); ++pos) {
            // "#41" becomes 4 * 16 + 1 = 65, "A"; the loop's own step covers the "#" and the line
            // below the two digits. A "#" without two hex digits after it stays as it is.
            if (d[pos] == '#' && pos + 2 < size && hexDigit(d[pos + 1]) >= 0 && hexDigit(d[pos + 2]) >= 0) {
                text += char(hexDigit(d[pos + 1]) * 16 + hexDigit(d[pos + 2]));
                pos += 2;
            } else {
                text += char(d[pos]);
            }
        }
    }
    void readLiteral()
    {
        text.clear();
        // Balanced parentheses belong to the string: "(a(b)c)" reads as "a(b)c", the depth going
        // 1, 2, 1 and ending at 0.
        int depth = 1;
        for (++pos; pos < size;) {
            unsigned char c = d[pos++];
            if (c == '\\') {
                if (pos >= size)
                    break;
                c = d[pos++];
                // \n \r \t \b \f, an escaped end of line (nothing), \ddd
                // in octal, any other character as itself.
                static const char kEscapes[] = "n\nr\rt\tb\bf\f";
                // The table holds pairs, the letter at an even index and its byte after it: "r" is
                // found at 2 and gives the byte at 3. A raw newline is found at the odd index 1
                // and falls through to the line-end case. Zero is kept out because strchr would
                // match the terminator, at the even index 10, and the byte after it lies outside
                // the table.
                const char *escape = c ? strchr(kEscapes, c) : nullptr;
                if (escape && (escape - kEscapes) % 2 == 0) {
                    text += escape[1];
                } else if (c == '\r' || c == '\n') {
                    if (c == '\r' && pos < size && d[pos] == '\n')
                        ++pos;
                } else if (c >= '0' && c <= '7') {
                    // Up to three digits: "\101" goes 1, 8, 65 and gives "A". The mask keeps the
                    // low byte of larger values, so "\777" (511) gives 255.
                    int v = c - '0';
                    for (int k = 0; k < 2 && pos < size && d[pos] >= '0' && d[pos] <= '7'; ++k)
                        v = v * 8 + (d[pos++] - '0');
                    text += char(v & 0xFF);
                } else {
                    text += char(c);
                }
                // Skips the parenthesis count below, so an escaped "(" or ")" does not change the
                // depth.
                continue;
            }
            if (c == '(')
                ++depth;
            else if (c == ')' && --depth == 0)
                return;
            if (c == '\r') {
                // An end of line in a string reads as one newline.
                if (pos < size && d[pos] == '\n')
                    ++pos;
                c = '\n';
            }
            text += char(c);
        }
    }
    void readHex()
    {
        text.clear();
        // The first digit of a pair waiting for its second, -1 when none is; characters that are
        // not hex digits may stand between the two.
        int high = -1;
        for (++pos; pos < size && d[pos] != '>'; ++pos) {
            const int v = hexDigit(d[pos]);
            if (v < 0)
                continue;
            if (high < 0) {
                high = v;
            } else {
                text += char(high * 16 + v);
                high = -1;
            }
        }
        if (pos < size)
            ++pos;
        // An odd last digit counts as if a 0 followed it: "<414>" gives the bytes 0x41 and 0x40.
        if (high >= 0)
            text += char(high * 16);
    }
};

// The content streams of a page's Contents with their data as they are
// now; false when Contents is not one stream or an array of them.
bool contentStreams(fz_context *ctx, pdf_document *doc, pdf_obj *contents, std::vector<PageUse::Stream> *streams)
{
    // On failure the vector may already hold the streams before the bad one, so callers must not
    // use it after false.
    return guarded(ctx, [&] {
        const bool array = pdf_is_array(ctx, contents);
        const int n = array ? pdf_array_len(ctx, contents) : 1;
        for (int i = 0; i < n; ++i) {
            pdf_obj *ref = array ? pdf_array_get(ctx, contents, i) : contents;
            // A direct object has no number to compare in a later walk, so such a page cannot be
            // recorded.
            if (!pdf_is_indirect(ctx, ref) || !pdf_is_stream(ctx, ref))
                fz_throw(ctx, FZ_ERROR_GENERIC, "no stream");
            PageUse::Stream s;
            s.num = pdf_to_num(ctx, ref);
            pdf_xref_entry *x = pdf_get_xref_entry(ctx, doc, s.num);
            if (!x)
                fz_throw(ctx, FZ_ERROR_GENERIC, "no entry");
            // Data held in memory is recognized by its buffer, data still in the file by its
            // offset. The reference kept here stops the buffer from being freed and its address
            // reused for other data, which would make a stale record look valid.
            s.data = BufferRef::keep(x->stm_buf);
            s.offset = x->stm_buf ? 0 : x->stm_ofs;
            streams->push_back(std::move(s));
        }
    });
}

// The streams resources bring along that draw on their own: tiling
// patterns, soft-mask groups and Type 3 glyph procedures, each with the
// resources around it. Never throws.
std::vector<std::pair<pdf_obj *, pdf_obj *>> ownStreams(fz_context *ctx, pdf_obj *resources)
{
    // Entries are not checked for being streams; scanOwnStream does that. Any entry, even a
    // shading pattern that is a plain dictionary, makes the list non-empty and so keeps the page
    // from being recorded.
    std::vector<std::pair<pdf_obj *, pdf_obj *>> streams;
    guarded(ctx, [&] {
        pdf_obj *patterns = pdf_dict_get(ctx, resources, PDF_NAME(Pattern));
        for (int i = 0, n = pdf_dict_len(ctx, patterns); i < n; ++i)
            streams.emplace_back(pdf_dict_get_val(ctx, patterns, i), resources);
        pdf_obj *states = pdf_dict_get(ctx, resources, PDF_NAME(ExtGState));
        for (int i = 0, n = pdf_dict_len(ctx, states); i < n; ++i) {
            pdf_obj *smask = pdf_dict_get(ctx, pdf_dict_get_val(ctx, states, i), PDF_NAME(SMask));
            if (pdf_is_dict(ctx, smask))
                streams.emplace_back(pdf_dict_get(ctx, smask, PDF_NAME(G)), resources);
        }
        pdf_obj *fonts = pdf_dict_get(ctx, resources, PDF_NAME(Font));
        for (int i = 0, n = pdf_dict_len(ctx, fonts); i < n; ++i) {
            pdf_obj *font = pdf_dict_get_val(ctx, fonts, i);
            if (!pdf_name_eq(ctx, pdf_dict_get(ctx, font, PDF_NAME(Subtype)), PDF_NAME(Type3)))
                continue;
            pdf_obj *own = pdf_dict_get(ctx, font, PDF_NAME(Resources));
            pdf_obj *procs = pdf_dict_get(ctx, font, PDF_NAME(CharProcs));
            for (int k = 0, m = pdf_dict_len(ctx, procs); k < m; ++k)
                streams.emplace_back(pdf_dict_get_val(ctx, procs, k), own ? own : resources);
        }
    });
    return streams;
}

int pageNumber(fz_context *ctx, pdf_obj *page)
{
    // A page given as the dictionary itself rather than a reference takes the number of the object
    // holding it. Callers treat results of 0 or less as having no record.
    return pdf_is_indirect(ctx, page) ? pdf_to_num(ctx, page) : pdf_obj_parent_num(ctx, page);
}

// Serves one walk: the seen sets and the callback's answers last as long as the scanner, so
// content shared between pages is read once for the whole document. The callback is held by
// reference and must outlive it.
class UseScanner
{
public:
    UseScanner(fz_context *ctx, FPDF_DOCUMENT document, const std::function<int(int)> &codeBytes)
        : m_ctx(ctx), m_document(document), m_doc(document->pdf), m_codeBytes(codeBytes)
    { }

    void scanDocument();

    std::map<int, std::set<uint32_t>> used;

private:
    // A content stream (or array of them) drawn with the resources and
    // the font (a tracked font's number, else 0) in effect at its start.
    void scanContent(pdf_obj *contents, pdf_obj *resources, int font, int depth);
    // The streams resources bring along that draw on their own: tiling
    // patterns, soft-mask groups and Type 3 glyph procedures.
    void scanResources(pdf_obj *resources, int depth);
    // A stream drawn with its own resources (those around it without) and
    // no font, once.
    void scanOwnStream(pdf_obj *stream, pdf_obj *outer, int depth);
    void scanAppearances(pdf_obj *annot);
    // The bytes of an inline image's dictionary, data and "EI" at data.
    size_t inlineImageLength(const unsigned char *data, size_t size, pdf_obj *resources);
    int trackedFont(pdf_obj *resources, const std::string &name);
    int bytesOf(int num);
    void addCodes(int font, const std::string &s);
    bool stillValid(const PageUse &use, pdf_obj *resources, pdf_obj *contents);

    fz_context *m_ctx;
    FPDF_DOCUMENT m_document;
    pdf_document *m_doc;
    const std::function<int(int)> &m_codeBytes;
    std::unordered_map<int, int> m_bytes;
    std::set<pdf_obj *> m_seenResources;
    std::set<int> m_seenStreams;
    std::set<std::pair<int, int>> m_seenForms;
    // While a page is read for its PageUse: the font names looked up, and
    // whether the page draws anything else (it is then not kept).
    PageUse *m_recording = nullptr;
    bool m_drawsMore = false;
};

// The same resources dictionary may have been edited in place, so an equal pointer is not enough:
// patterns, masks and Type 3 fonts are looked for again, and each recorded font name must still
// lead to the same tracked font, or still to none.
bool UseScanner::stillValid(const PageUse &use, pdf_obj *resources, pdf_obj *contents)
{
    std::vector<PageUse::Stream> streams;
    if (use.resources.get() != resources || !contentStreams(m_ctx, m_doc, contents, &streams)
        || streams.size() != use.streams.size() || !ownStreams(m_ctx, resources).empty())
        return false;
    for (size_t i = 0; i < streams.size(); ++i) {
        const PageUse::Stream &a = streams[i], &b = use.streams[i];
        if (a.num != b.num || a.data.get() != b.data.get() || a.offset != b.offset)
            return false;
    }
    for (const auto &name : use.names) {
        if (trackedFont(resources, name.first) != name.second)
            return false;
    }
    return true;
}

// Asks the callback once per font number and remembers the answer, zeros included, since answering
// can mean loading the font's objects.
int UseScanner::bytesOf(int num)
{
    auto it = m_bytes.find(num);
    if (it == m_bytes.end())
        it = m_bytes.emplace(num, m_codeBytes(num)).first;
    return it->second;
}

// Gives 0 when the name is missing, the font is a direct object without a number, or the callback
// does not track it. Text shown under font 0 is not collected.
int UseScanner::trackedFont(pdf_obj *resources, const std::string &name)
{
    pdf_obj *font = nullptr;
    guarded(m_ctx, [&] { font = pdf_dict_gets(m_ctx, pdf_dict_get(m_ctx, resources, PDF_NAME(Font)), name.c_str()); });
    if (!font || !pdf_is_indirect(m_ctx, font))
        return 0;
    const int num = pdf_to_num(m_ctx, font);
    return bytesOf(num) ? num : 0;
}

void UseScanner::addCodes(int font, const std::string &s)
{
    // This makes an entry even when the string is empty, so a font can appear in the result with
    // no codes; the caller has to expect that.
    std::set<uint32_t> &codes = used[font];
    if (bytesOf(font) == 2) {
        // High byte first: the bytes 01 02 give code 258. An odd byte at the end forms no code and
        // is left out.
        for (size_t i = 0; i + 1 < s.size(); i += 2)
            codes.insert((uint32_t((unsigned char)s[i]) << 8) | (unsigned char)s[i + 1]);
    } else {
        for (unsigned char c : s)
            codes.insert(c);
    }
}

size_t UseScanner::inlineImageLength(const unsigned char *data, size_t size, pdf_obj *resources)
{
    // Just after "BI": the dictionary runs to "ID", the data to "EI".
    pdf_document *doc = m_doc;
    // Stays 0 when the image cannot be read, and the walk then goes on right after "BI".
    size_t length = 0;
    pdf_lexbuf lb;
    pdf_lexbuf_init(m_ctx, &lb, PDF_LEXBUF_SMALL);
    // The holders stay outside the protected block: a damaged image ends
    // it with a MuPDF error, which skips the destructors of what it
    // declares.
    StreamRef stm;
    ObjRef dict;
    ImageRef image;
    guarded(m_ctx, [&] {
        stm.reset(fz_open_memory(m_ctx, data, size));
        content::readInlineImage(m_ctx, doc, resources, stm.get(), &lb, &dict, &image);
        length = size_t(fz_tell(m_ctx, stm.get()));
    });
    pdf_lexbuf_fin(m_ctx, &lb);
    // Keeps the caller's position within the data it is reading.
    return std::min(length, size);
}

void UseScanner::scanContent(pdf_obj *contents, pdf_obj *resources, int font, int depth)
{
    if (depth > kDepthLimit)
        return;
    BufferRef data;
    StreamRef stm;
    int truncated = 0;
    guarded(m_ctx, [&] {
        stm.reset(pdf_open_contents_stream(m_ctx, m_doc, contents));
        // Given the truncated flag, a stream that breaks off while decoding still yields what was
        // read before the error, and those codes are counted.
        data.reset(fz_read_best(m_ctx, stm.get(), 0, &truncated, 0));
    });
    if (!data)
        return;
    scanResources(resources, depth);
    unsigned char *bytes = nullptr;
    const size_t length = fz_buffer_storage(m_ctx, data.get(), &bytes);
    ContentTokens tokens(bytes, length);
    // The font saved by each open q. Only the font is tracked from the graphics state, as nothing
    // else decides which codes belong to whom.
    std::vector<int> states;
    // Strings wait here until their operator is known, since operands come first: TJ can bring
    // several, and other operators take strings that show no text.
    std::vector<std::string> strings;
    std::string name;
    for (ContentTokens::Kind kind; (kind = tokens.next()) != ContentTokens::End;) {
        if (kind == ContentTokens::Name) {
            // Numbers are passed over, so in "/F1 12 Tf" the last name seen is still F1 when Tf
            // arrives; Do finds its XObject the same way.
            name = tokens.text;
            continue;
        }
        if (kind == ContentTokens::String) {
            // The font changes only at operators, and each operator empties the list, so strings
            // gathered here belong to the font in effect when they are shown and addCodes never
            // receives font 0.
            if (font)
                strings.push_back(tokens.text);
            continue;
        }
        const std::string &op = tokens.text;
        if (op == "Tj" || op == "TJ" || op == "'" || op == "\"") {
            for (const std::string &text : strings)
                addCodes(font, text);
        } else if (op == "Tf") {
            font = trackedFont(resources, name);
            // Names leading to no tracked font are recorded too, as 0: should one name a tracked
            // font later, stillValid notices. Names met inside forms also land here, but such a
            // page is not kept.
            if (m_recording)
                m_recording->names.emplace_back(name, font);
        } else if (op == "q") {
            if (states.size() < kStateStackLimit)
                states.push_back(font);
        } else if (op == "Q") {
            // A Q without a matching q leaves the font as it is.
            if (!states.empty()) {
                font = states.back();
                states.pop_back();
            }
        } else if (op == "Do") {
            pdf_obj *xobject = nullptr;
            bool form = false;
            pdf_obj *formResources = nullptr;
            guarded(m_ctx, [&] {
                xobject = pdf_dict_gets(m_ctx, pdf_dict_get(m_ctx, resources, PDF_NAME(XObject)), name.c_str());
                form = pdf_is_stream(m_ctx, xobject)
                       && pdf_name_eq(m_ctx, pdf_dict_get(m_ctx, xobject, PDF_NAME(Subtype)), PDF_NAME(Form));
                formResources = pdf_dict_get(m_ctx, xobject, PDF_NAME(Resources));
            });
            // A form shows text in the font it was drawn with until it sets
            // its own, so it is read once for each font it starts with.
            m_drawsMore = m_drawsMore || form;
            // Entered in the set before descending, so a form that draws itself ends here. Form 12
            // met under font 5 and under no font is read twice. m_drawsMore is set first because a
            // page whose form was read earlier lacks its codes and must not be recorded.
            if (form && m_seenForms.emplace(pdf_to_num(m_ctx, xobject), font).second)
                scanContent(xobject, formResources ? formResources : resources, font, depth + 1);
        } else if (op == "BI") {
            // The position is just after "BI" here. Without the jump, image bytes could pass for
            // strings and operators.
            tokens.pos += inlineImageLength(bytes + tokens.pos, tokens.size - tokens.pos, resources);
        }
        strings.clear();
    }
}

void UseScanner::scanOwnStream(pdf_obj *stream, pdf_obj *outer, int depth)
{
    bool isStream = false;
    pdf_obj *own = nullptr;
    guarded(m_ctx, [&] {
        isStream = pdf_is_stream(m_ctx, stream);
        own = pdf_dict_get(m_ctx, stream, PDF_NAME(Resources));
    });
    // Streams are marked by number before being read, which ends cycles such as a pattern whose
    // resources name itself.
    if (!isStream || !m_seenStreams.insert(pdf_to_num(m_ctx, stream)).second)
        return;
    scanContent(stream, own ? own : outer, 0, depth + 1);
}

void UseScanner::scanResources(pdf_obj *resources, int depth)
{
    if (!resources)
        return;
    // Done before the test for resources already seen: each page sharing them has to learn that
    // they draw more, even though their streams are read only once.
    const std::vector<std::pair<pdf_obj *, pdf_obj *>> streams = ownStreams(m_ctx, resources);
    m_drawsMore = m_drawsMore || !streams.empty();
    // The resolved object is stored, so two references to one dictionary count as the same.
    if (!m_seenResources.insert(pdf_resolve_indirect(m_ctx, resources)).second)
        return;
    for (const auto &s : streams)
        scanOwnStream(s.first, s.second, depth);
}

void UseScanner::scanAppearances(pdf_obj *annot)
{
    // Collected first and scanned outside the protected block, because a MuPDF error leaving that
    // block skips destructors.
    std::vector<pdf_obj *> streams;
    guarded(m_ctx, [&] {
        pdf_obj *ap = pdf_dict_get(m_ctx, annot, PDF_NAME(AP));
        for (pdf_obj *key : {PDF_NAME(N), PDF_NAME(R), PDF_NAME(D)}) {
            pdf_obj *entry = pdf_dict_get(m_ctx, ap, key);
            if (pdf_is_stream(m_ctx, entry)) {
                streams.push_back(entry);
                continue;
            }
            // An entry that is no stream is a dictionary of states, such as those of a check box.
            // All are read, as a viewer may switch to any of them.
            for (int i = 0, n = pdf_dict_len(m_ctx, entry); i < n; ++i)
                streams.push_back(pdf_dict_get_val(m_ctx, entry, i));
        }
    });
    // No resources stand around an appearance, so one without its own finds no font by name.
    for (pdf_obj *stream : streams)
        scanOwnStream(stream, nullptr, 0);
}

void UseScanner::scanDocument()
{
    if (!m_document->fontUses)
        m_document->fontUses = std::make_unique<PageUses>();
    std::unordered_map<int, PageUse> &pages = static_cast<PageUses *>(m_document->fontUses.get())->pages;
    // Only pages met in this walk are carried over, which drops the records of pages that have
    // left the document.
    std::unordered_map<int, PageUse> kept;
    int count = 0;
    guarded(m_ctx, [&] { count = pdf_count_pages(m_ctx, m_doc); });
    for (int i = 0; i < count; ++i) {
        pdf_obj *page = nullptr, *resources = nullptr, *contents = nullptr;
        std::vector<pdf_obj *> annots;
        if (!guarded(m_ctx, [&] {
                page = pageObjectAt(m_ctx, m_document, i);
                resources = pdf_dict_get_inheritable(m_ctx, page, PDF_NAME(Resources));
                contents = pdf_dict_get(m_ctx, page, PDF_NAME(Contents));
                pdf_obj *list = pdf_dict_get(m_ctx, page, PDF_NAME(Annots));
                for (int k = 0, n = pdf_array_len(m_ctx, list); k < n; ++k)
                    annots.push_back(pdf_array_get(m_ctx, list, k));
            }))
            continue;
        const int num = pageNumber(m_ctx, page);
        auto found = pages.find(num);
        PageUse use;
        if (num > 0 && found != pages.end() && stillValid(found->second, resources, contents)) {
            use = std::move(found->second);
        } else if (contents) {
            // The page's codes are gathered apart, to be kept with it.
            std::map<int, std::set<uint32_t>> others;
            // The page starts with an empty map, so what it gathers is its own and not mixed with
            // earlier pages; the second swap restores the running total and leaves the page's
            // codes in others.
            std::swap(others, used);
            m_recording = &use;
            m_drawsMore = false;
            scanContent(contents, resources, 0, 0);
            m_recording = nullptr;
            std::swap(others, used);
            use.used = std::move(others);
            // Empty streams mark a result that is not to be kept. Its codes still count for this
            // walk.
            if (m_drawsMore || !contentStreams(m_ctx, m_doc, contents, &use.streams))
                use.streams.clear();
            use.resources = ObjRef::keep(resources);
        }
        for (const auto &codes : use.used) {
            // The tracked fonts can differ from one walk to the next, so a recorded font the
            // callback now turns down is left out.
            if (bytesOf(codes.first))
                used[codes.first].insert(codes.second.begin(), codes.second.end());
        }
        if (num > 0 && !use.streams.empty())
            kept[num] = std::move(use);
        // Appearances are read on each walk, whether or not the page's record was taken, and are
        // not part of it.
        for (pdf_obj *annot : annots)
            scanAppearances(annot);
    }
    pages = std::move(kept);
}

} // namespace

// Records codes the caller already knows, so the next walk need not read the page. A null used
// forgets the page instead, and it is read again. As the walk takes the record in place of the
// content, used must cover everything the content shows, forms included. The names list stays
// empty, so stillValid compares only streams and resources.
void notePageText(fz_context *ctx, FPDF_DOCUMENT document, pdf_obj *page, const std::map<int, std::set<uint32_t>> *used)
{
    if (!document->fontUses)
        document->fontUses = std::make_unique<PageUses>();
    std::unordered_map<int, PageUse> &pages = static_cast<PageUses *>(document->fontUses.get())->pages;
    const int num = pageNumber(ctx, page);
    PageUse use;
    pdf_obj *contents = nullptr;
    guarded(ctx, [&] {
        use.resources = ObjRef::keep(pdf_dict_get_inheritable(ctx, page, PDF_NAME(Resources)));
        contents = pdf_dict_get(ctx, page, PDF_NAME(Contents));
    });
    if (!used || num <= 0 || !contents || !contentStreams(ctx, document->pdf, contents, &use.streams)) {
        pages.erase(num);
        return;
    }
    use.used = *used;
    pages[num] = std::move(use);
}

// Compressing replaces a stream's buffer but not the text it shows. Moving the records to the new
// buffer keeps them valid; otherwise the pointer comparison in stillValid would fail and the page
// would be read again.
void noteStreamCompressed(FPDF_DOCUMENT document, int num, fz_buffer *before, fz_buffer *after)
{
    if (!document->fontUses)
        return;
    for (auto &page : static_cast<PageUses *>(document->fontUses.get())->pages) {
        for (PageUse::Stream &stream : page.second.streams) {
            if (stream.num == num && stream.data.get() == before)
                stream.data = BufferRef::keep(after);
        }
    }
}

std::map<int, std::set<uint32_t>> codesInUse(fz_context *ctx, FPDF_DOCUMENT document,
                                             const std::function<int(int num)> &codeBytes)
{
    UseScanner scanner(ctx, document, codeBytes);
    scanner.scanDocument();
    // A member of a local object is not moved by a plain return, so without std::move the whole
    // map would be copied.
    return std::move(scanner.used);
}

} // namespace fonts
} // namespace vy
