// The content generator: writes page objects back as content. A page
// regenerates only the content streams that hold changed objects (and the
// streams bound to them), each rewritten stream wrapped in the CTM it was
// parsed with; a form XObject is rewritten whole. The class is split over
// three files: stream selection (generator.cpp), object writers
// (generator_objects.cpp) and resource naming (generator_resources.cpp).
#ifndef VY_CONTENT_GENERATOR_H
#define VY_CONTENT_GENERATOR_H

#include "content/holder.h"
#include "content/number_writer.h"
#include "core/scoped.h"

#include <map>
#include <string>
#include <unordered_map>

namespace vy {
namespace content {

class FormHolder;
class FormObject;
class ImageObject;
class PageHolder;
class PathObject;
class ShadingObject;
class TextObject;

// What the operators written so far into one stream have set, so that
// each object writes only what differs from the object before it. Objects
// with the same clipping are written in one group ("q", the clipping, the
// objects, "Q"); closing a group brings back the stream's base state: on a
// page the values written at the stream's start, in a form what the form
// inherits from whoever draws it (unknown to the writer, so an object that
// relies on it closes the group first).
struct WrittenState
{
    explicit WrittenState(bool page) : page(page) { reset(); }
    // Back to the base state (the group was closed or none was opened).
    void reset();

    bool page;
    bool group = false;
    const ClipPath *clip = nullptr;
    // The colour operators in force; empty: inherited (forms only).
    std::string fill, stroke;
    // Line values other than the base (width 1, cap 0, join 0) in force.
    bool widthSet = false, capSet = false, joinSet = false;
    float width = 1;
    int cap = 0, join = 0;
    GraphicsData graphics; // the ExtGState values in force
    // The text state in force, once a text object in the group set it.
    bool textKnown = false;
    std::string font;
    float size = 0, charSpace = 0, wordSpace = 0;
    int renderMode = 0;
    // The state parts of the last object written, while nothing else was
    // written since: an object with the same parts writes none of them.
    const void *lastColor = nullptr, *lastLine = nullptr, *lastGeneral = nullptr;
    MarkList marks; // the marked-content sequences open
};

// The ExtGState values of an object's state.
GraphicsData graphicsDataOf(const PageObject *o);

// Regenerates the streams of a page holder that hold changed objects.
void generatePageContent(fz_context *ctx, PageHolder *page, bool regenerateForms);
// Writes all objects of a form holder into its stream. The form keeps its
// Matrix (patterns and shadings inside lie in the space it makes); its
// objects carry it, so the stream starts by undoing it.
void generateFormContent(fz_context *ctx, FormHolder *form, bool regenerateForms);

// A content stream being written: the text gathers in pending and moves
// in blocks into data, the buffer that becomes the stream, so that the
// whole text never exists twice.
struct StreamText
{
    std::string pending;
    BufferRef data;
    // The room the stream's buffer starts with: about what the stream held
    // when it was read, so that rewriting it whole does not grow the buffer
    // by doubling (each step a copy of everything written so far).
    size_t expected = 0;
    bool failed = false; // a block could not be moved (out of memory)

    bool empty() const;
    // Moves the pending text into data once it holds at least min bytes.
    void flush(fz_context *ctx, size_t min = 0);
};

class Generator
{
public:
    Generator(fz_context *c, Holder *h, bool regen, int depth = 0)
        : ctx(c), holder(h), doc(h->doc), regenerateForms(regen), depth(depth)
    { }

    // ---- stream selection (generator.cpp)
    std::map<int, StreamText> generateModifiedStreams();
    void updateContentStreams(std::map<int, StreamText> &streams);
    bool processPageObjects(std::string &buf);

    // ---- object writers (generator_objects.cpp)
    // Writes the object with what its state needs beyond w, and notes that
    // in w.
    void processPageObject(std::string &buf, PageObject *o, WrittenState &w);
    // Closes the open group and the marked-content sequences.
    void closeStream(std::string &buf, WrittenState &w);
    // The path the holder's content left unpainted, with its clipping
    // operator, for the end of the content.
    void processOpenPath(std::string &buf);

    // ---- resources (generator_resources.cpp)
    std::string defaultGraphicsName();

private:
    fz_context *ctx;
    Holder *holder;
    pdf_document *doc;
    bool regenerateForms;
    int depth;

    void processMarks(std::string &buf, const MarkList &want, MarkList &open);

    // The group, colours, line values and ExtGState the object needs,
    // written where they differ from w.
    void processGraphics(std::string &buf, PageObject *o, WrittenState &w);
    void closeGroup(std::string &buf, WrittenState &w);
    void openGroup(std::string &buf, PageObject *o, WrittenState &w);
    // The operators that set the object's colour; empty when it has none.
    void processColor(std::string &buf, PageObject *o, bool fill);
    // processColor() for the fill and the stroke, the text kept by colour
    // state for device colours (objects share a few states: a page of many
    // objects sets the same colours again and again). Valid until the next
    // call.
    const std::pair<std::string, std::string> &colorText(PageObject *o);
    static constexpr size_t kMaxColorTexts = 4096;
    std::unordered_map<const ColorState *, std::pair<std::string, std::string>> m_colorText;
    std::pair<std::string, std::string> m_colorScratch;
    std::unique_ptr<NumberTexts> m_numbers; // for path points, made on first use
    // Whether the object's ExtGState is set inside its own "q" (a soft
    // mask lies in the space the CTM made where it was set).
    static bool ownExtGState(const PageObject *o);
    // Opens what the object draws in: "q" and a "cm" that makes the CTM
    // matrix (with the ExtGState for ownExtGState() objects) when the
    // matrix is not the identity; true when a "q" was written.
    bool openBody(std::string &buf, PageObject *o, const fz_matrix &matrix);
    // The object's ExtGState and a "cm" that makes the CTM matrix (none for
    // the identity). A soft mask is set under the CTM it was set under
    // when read, the matrix made relative to that.
    void processStateAndMatrix(std::string &buf, PageObject *o, const fz_matrix &matrix);
    // The resource's name under its type and the painting operator, in
    // the object's matrix.
    void paintResource(std::string &buf, PageObject *o, pdf_obj *resource, const char *type, const char *op);
    void processPathPoints(std::string &buf, const Path &path);
    // processPathPoints() for paths of many points, through the text
    // such a path was last written as when its points are the same.
    void processRememberedPathPoints(std::string &buf, const Path &path);
    void processPath(std::string &buf, PathObject *o);
    void processImage(std::string &buf, ImageObject *o);
    void processForm(std::string &buf, FormObject *o);
    void processShading(std::string &buf, ShadingObject *o);
    void processText(std::string &buf, TextObject *o, WrittenState &w);
    // Tm, font, text state and the text; the text matrix relative to the
    // CTM ctm written before it. Font and text state values already in
    // force in w are left out; with note set, w learns the new ones.
    bool textBody(std::string &buf, const TextObject *o, int mode, const fz_matrix &ctm, WrittenState *w, bool note);

    // The names under which the holder's resources list objects of one
    // kind, by object and by object number.
    struct ResourceIndex
    {
        pdf_obj *resources = nullptr; // the dictionary it was made from
        std::map<pdf_obj *, std::string> byObject;
        std::map<int, std::string> byNumber;
    };
    std::map<std::string, ResourceIndex> m_resourceIndex;
    const ResourceIndex &resourceIndex(const char *type);

    pdf_obj *resourcesDict(bool create);
    void ownFormResources();
    bool findResourceName(pdf_obj *obj, const char *type, std::string *name);
    std::string realizeResource(pdf_obj *obj, const char *type);
    void processDefaultGraphics(std::string &buf);
    void processExtGState(std::string &buf, PageObject *o);
    // The name of the ExtGState with the values g, made on first use
    // (empty when MuPDF fails).
    std::string extGStateName(const GraphicsData &g);
    bool fontName(const TextObject *o, std::string *name);
};

} // namespace content
} // namespace vy

#endif
