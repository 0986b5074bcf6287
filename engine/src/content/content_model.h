// Page-object model: the objects a content stream is parsed into, with their
// complete graphics state, and the object holders (a page or a form XObject)
// that own them. Geometry is in PDF user space (y up); a page object's points
// are relative to its own matrix, clip paths are in the holder's space.
#ifndef VY_CONTENT_MODEL_H
#define VY_CONTENT_MODEL_H

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace vy {
namespace content {

// The MuPDF context of the calling thread. Objects of the model keep MuPDF
// references and release them through it.
fz_context *threadContext();

// An owning reference to a pdf_obj.
class ObjRef
{
public:
    ObjRef() = default;
    explicit ObjRef(pdf_obj *o); // takes a new reference (keeps o)
    ObjRef(const ObjRef &other);
    ObjRef(ObjRef &&other) noexcept : m_obj(other.m_obj) { other.m_obj = nullptr; }
    ObjRef &operator=(const ObjRef &other);
    ObjRef &operator=(ObjRef &&other) noexcept;
    ~ObjRef();
    pdf_obj *get() const { return m_obj; }
    explicit operator bool() const { return m_obj != nullptr; }
    void reset(pdf_obj *o = nullptr);

private:
    pdf_obj *m_obj = nullptr;
};

inline bool isIdentity(const fz_matrix &m)
{
    return m.a == 1 && m.b == 0 && m.c == 0 && m.d == 1 && m.e == 0 && m.f == 0;
}
inline bool isDegenerate(const fz_matrix &m)
{
    return (m.a == 0 && m.b == 0) || (m.c == 0 && m.d == 0);
}

// Names of the blend modes by index (PDFium's order) and of the rendering
// intents by index.
extern const char *const kBlendNames[16];
extern const char *const kIntentNames[4];

// ---- Graphics state parts -------------------------------------------------

struct Color
{
    enum Space { None, Gray, RGB, CMYK, Other, Pattern };
    Space space = None;
    ObjRef csObj; // Other: the colour space (array or name); Pattern: the pattern space array
    int n = 0; // components of the space (Other) or of the pattern's base space
    std::vector<float> comps;
    ObjRef pattern; // Pattern: the pattern dictionary
    int patternType = 0; // 1 tiling, 2 shading
    bool patternColored = true;
    bool hasRgb = false; // the RGB fallback, 0..1
    float rgb[3] = {0, 0, 0};
};

struct ColorState
{
    Color fill;
    Color stroke;
};

struct LineState
{
    float width = 1;
    int cap = 0;
    int join = 0;
    float miter = 10;
    std::vector<float> dash;
    float phase = 0;
};

struct GeneralState
{
    float fillAlpha = 1;
    float strokeAlpha = 1;
    int blend = 0;
    ObjRef softMask;
    bool alphaIsShape = false;
    int intent = 0;
    float flatness = 1;
    float smoothness = 0;
    bool fillOverprint = false;
    bool strokeOverprint = false;
    int overprintMode = 0;
    bool strokeAdjust = false;
};

struct PathPoint
{
    enum Kind : uint8_t { Move, Line, Bezier };
    float x = 0, y = 0;
    Kind kind = Move;
    bool close = false;
    bool rectStart = false; // a Move that began an "re" rectangle
};

struct Path
{
    std::vector<PathPoint> pts;
    // When the figure starting at point i was built as a rectangle ("re",
    // or a new rectangle object) and still is one: its corner and size.
    // Other outlines keep their points, which renderers may rasterise
    // differently from "re".
    bool rectAt(size_t i, float *x, float *y, float *w, float *h) const;
    fz_rect bounds() const;
    void transform(const fz_matrix &m);
};

class TextObject;

// Marked-content tag around the clipping text the writer writes.
constexpr const char *kTextClipTag = "VyPDF_TextClip";

struct ClipPath
{
    struct Entry
    {
        Path path; // holder space
        int rule = 0; // 0 none, 1 nonzero winding, 2 even-odd
    };
    std::vector<Entry> paths;
    // Text that clips: each group is the clipping text of one BT ... ET.
    std::vector<std::vector<std::shared_ptr<const TextObject>>> texts;
};

struct Font
{
    ~Font();
    pdf_font_desc *desc = nullptr;
    ObjRef dict; // as the resources name it (a reference, or a direct dictionary)
    ObjRef resolved; // keeps the cache key alive
    std::string baseFont;
    std::string subtype; // Type1, TrueType, Type0, Type3, MMType1 ...
    std::string fontId; // VYPDF_FontID bytes, empty when absent
    bool simpleType1OrTrueType() const { return subtype == "Type1" || subtype == "TrueType" || subtype == "MMType1"; }
    // Width of a code in thousandths of text space; the byte length of the
    // code is needed to re-encode it.
    float width(uint32_t cid) const;
};

struct TextState
{
    std::shared_ptr<Font> font;
    std::string fontResName;
    float size = 0;
    float charSpace = 0;
    float wordSpace = 0;
    float horzScale = 1;
    float leading = 0;
    float rise = 0;
    int renderMode = 0;
};

struct MarkItem
{
    std::string name;
    ObjRef params; // dictionary or null
    std::string propName; // name in the Properties resources, when the parameters came from there
};
using MarkList = std::vector<std::shared_ptr<MarkItem>>;

// ---- Page objects -----------------------------------------------------------

class Holder;

class PageObject
{
public:
    enum Type { Unknown = 0, Text = 1, PathObj = 2, Image = 3, Shading = 4, Form = 5 };
    explicit PageObject(Type t);
    virtual ~PageObject();
    Type type() const { return m_type; }

    // State parts are shared between objects and copied on write.
    std::shared_ptr<const ColorState> color;
    std::shared_ptr<const LineState> line;
    std::shared_ptr<const GeneralState> general;
    std::shared_ptr<const ClipPath> clip;
    MarkList marks;

    // Marks the object changed; its holder notes it, so that regenerating
    // finds changed objects without visiting every object.
    void markDirty();

    ColorState &mutableColor();
    LineState &mutableLine();
    GeneralState &mutableGeneral();

    bool dirty = false; // set through markDirty()
    bool listedDirty = false; // in the owner's list of changed objects
    int contentStream = -1;
    std::set<int> streamSet;
    fz_rect bounds = fz_empty_rect;
    Holder *owner = nullptr; // the holder whose list holds it, or null

    virtual void updateBounds() { }
    virtual void transform(const fz_matrix &m) = 0;

protected:
    void copyStateFrom(const PageObject &o);

private:
    Type m_type;
};

class PathObject : public PageObject
{
public:
    PathObject() : PageObject(PathObj) { }
    Path path;
    fz_matrix matrix = fz_identity;
    int fillMode = 0; // 0 none, 1 even-odd (alternate), 2 nonzero winding
    bool stroke = false;
    void updateBounds() override;
    void transform(const fz_matrix &m) override;
};

class TextObject : public PageObject
{
public:
    TextObject() : PageObject(Text) { }
    std::shared_ptr<const TextState> text;
    TextState &mutableText();
    fz_matrix matrix = fz_identity; // text matrix with CTM and horizontal scale; e f = origin
    std::vector<uint32_t> codes; // kInvalid marks a kerning adjustment
    std::vector<uint8_t> codeLen; // bytes of each code as encoded
    std::vector<float> kerning; // amount for a kInvalid entry (TJ units)
    std::vector<float> charPos; // x offset of each code in text space
    float advance = 0;
    static constexpr uint32_t kInvalid = 0xFFFFFFFFu;
    std::unique_ptr<TextObject> clone() const;
    void updateBounds() override;
    void transform(const fz_matrix &m) override;
    void layout(); // computes charPos and advance from the font widths
};

class ImageObject : public PageObject
{
public:
    ImageObject() : PageObject(Image) { }
    ~ImageObject() override;
    fz_matrix matrix = fz_identity;
    ObjRef stream; // the image XObject (indirect), or an in-memory stream
    bool isInline = false;
    std::string inlineData; // "BI" ... "EI" as read, for inline images
    ObjRef inlineDict;
    fz_image *image = nullptr; // decoded lazily
    void updateBounds() override;
    void transform(const fz_matrix &m) override;
};

class ShadingObject : public PageObject
{
public:
    ShadingObject() : PageObject(Shading) { }
    fz_matrix matrix = fz_identity;
    ObjRef shading;
    fz_rect box = fz_empty_rect; // holder space
    void updateBounds() override;
    void transform(const fz_matrix &m) override;
};

class FormHolder;

class FormObject : public PageObject
{
public:
    FormObject();
    ~FormObject() override;
    fz_matrix matrix = fz_identity;
    ObjRef stream;
    std::unique_ptr<FormHolder> form;
    void updateBounds() override;
    void transform(const fz_matrix &m) override;
};

// ---- Holders ------------------------------------------------------------------

struct GraphicsData
{
    float fillAlpha = 1, strokeAlpha = 1;
    int blend = 0;
    float miter = 10;
    std::vector<float> dash;
    float phase = 0;
    pdf_obj *softMask = nullptr;
    bool alphaIsShape = false;
    int intent = 0;
    float flatness = 1, smoothness = 0;
    bool fillOverprint = false, strokeOverprint = false;
    int overprintMode = 0;
    bool strokeAdjust = false;
    bool operator<(const GraphicsData &o) const;
    bool operator==(const GraphicsData &o) const { return !(*this < o) && !(o < *this); }
};

struct FontData
{
    std::string baseFont, type, fontId;
    bool operator<(const FontData &o) const
    {
        if (baseFont != o.baseFont)
            return baseFont < o.baseFont;
        if (type != o.type)
            return type < o.type;
        return fontId < o.fontId;
    }
};

class Holder
{
public:
    Holder(pdf_document *doc, pdf_obj *dict, pdf_obj *resources);
    virtual ~Holder();
    virtual bool isPage() const { return false; }
    virtual bool isForm() const { return false; }

    pdf_document *doc;
    ObjRef dict; // page dictionary or form stream
    ObjRef resources;
    std::vector<std::unique_ptr<PageObject>> objects;
    std::set<int> dirtyStreams;
    std::map<GraphicsData, std::string> graphicsMap;
    std::map<FontData, std::string> fontMap;
    std::map<pdf_obj *, std::shared_ptr<Font>> fontCache; // parse-time cache by font dict

    // Changed objects, as markDirty() reported them.
    std::vector<PageObject *> dirtyList;
    void noteDirty(PageObject *o)
    {
        if (!o->listedDirty) {
            o->listedDirty = true;
            dirtyList.push_back(o);
        }
    }
    void clearDirtyList();

    // Which stream each object is in, how many objects each stream holds,
    // the objects spanning several streams and the form objects: kept while
    // no object moves between streams, rebuilt otherwise.
    struct StreamIndex
    {
        bool valid = false;
        std::vector<int> streamOf; // by list position
        std::map<int, int> count;
        std::vector<PageObject *> spanning;
        std::vector<PageObject *> forms;
    };
    const StreamIndex &streamIndex();
    void invalidateStreamIndex() { m_index.valid = false; }

    int indexOf(const PageObject *o) const;
    void insertAt(size_t index, std::unique_ptr<PageObject> o);
    void append(std::unique_ptr<PageObject> o) { insertAt(objects.size(), std::move(o)); }
    std::unique_ptr<PageObject> take(PageObject *o); // PDFium's RemovePageObject
    void assignStreamToInserted(PageObject *o, bool createNewStream);
    bool hasModifiedContent(bool recursive) const;
    std::vector<std::set<int>> streamGroups() const;

private:
    StreamIndex m_index;
};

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

class FormHolder : public Holder
{
public:
    using Holder::Holder;
    bool isForm() const override { return true; }
    bool parsed = false;
};

// ---- Parser and writer --------------------------------------------------------

// Parses the holder's content (a page's "Contents" or a form's stream) into
// its objects. Errors in the content end parsing where they occur; MuPDF
// errors that are not content errors are rethrown.
void parseHolder(fz_context *ctx, Holder *holder);

// Writes a number the way content streams written by this engine spell
// numbers: plain decimal, as few digits as give back the same float.
void appendNumber(std::string &out, float v);
void appendMatrix(std::string &out, const fz_matrix &m);
void appendName(std::string &out, const std::string &name);

// Regenerates the streams of a page holder that hold changed objects.
void generatePageContent(fz_context *ctx, PageHolder *page, bool regenerateForms);
// Writes all objects of a form holder into its stream.
void generateFormContent(fz_context *ctx, FormHolder *form, bool regenerateForms, bool adjustMatrix);
// Writes one object, as the page writer would, into out (for tests and tools).
void writeObjectForTest(fz_context *ctx, Holder *holder, PageObject *o, std::string &out);

// Loads a font dictionary into the holder's font cache.
std::shared_ptr<Font> loadFont(fz_context *ctx, Holder *holder, pdf_obj *fontDict);

} // namespace content
} // namespace vy

#endif
