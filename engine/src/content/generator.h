// The content generator: writes page objects back as content. A page
// regenerates only the content streams that hold changed objects (and the
// streams bound to them), each rewritten stream wrapped in the CTM it was
// parsed with; a form XObject is rewritten whole. The class is split over
// three files: stream selection (generator.cpp), object writers
// (generator_objects.cpp) and resource naming (generator_resources.cpp).
#ifndef VY_CONTENT_GENERATOR_H
#define VY_CONTENT_GENERATOR_H

#include "content/holder.h"

#include <map>
#include <string>

namespace vy {
namespace content {

class FormHolder;
class FormObject;
class ImageObject;
class PageHolder;
class PathObject;
class ShadingObject;
class TextObject;

// Regenerates the streams of a page holder that hold changed objects.
void generatePageContent(fz_context *ctx, PageHolder *page, bool regenerateForms);
// Writes all objects of a form holder into its stream. The form keeps its
// Matrix (patterns and shadings inside lie in the space it makes); its
// objects carry it, so the stream starts by undoing it.
void generateFormContent(fz_context *ctx, FormHolder *form, bool regenerateForms);

class Generator
{
public:
    Generator(fz_context *c, Holder *h, bool regen, int depth = 0)
        : ctx(c), holder(h), doc(h->doc), regenerateForms(regen), depth(depth)
    { }

    // ---- stream selection (generator.cpp)
    std::map<int, std::string> generateModifiedStreams();
    void updateContentStreams(std::map<int, std::string> &streams);
    bool processPageObjects(std::string &buf);

    // ---- object writers (generator_objects.cpp)
    void processPageObject(std::string &buf, PageObject *o);

    // ---- resources (generator_resources.cpp)
    std::string defaultGraphicsName();

private:
    fz_context *ctx;
    Holder *holder;
    pdf_document *doc;
    bool regenerateForms;
    int depth;

    void processMarks(std::string &buf, const MarkList &want, MarkList &open);

    void processGraphics(std::string &buf, PageObject *o);
    void processColor(std::string &buf, PageObject *o, bool fill);
    // "q", the graphics state, "cm" with the object's matrix and its
    // ExtGState.
    void openObject(std::string &buf, PageObject *o);
    // The object's ExtGState and a "cm" that makes the CTM matrix (none for
    // the identity unless always is set). A soft mask is set under the
    // CTM it was set under when read, the matrix made relative to that.
    void processStateAndMatrix(std::string &buf, PageObject *o, const fz_matrix &matrix, bool always);
    // openObject(), then the resource's name under its type and closing.
    void paintResource(std::string &buf, PageObject *o, pdf_obj *resource, const char *type, const char *closing);
    void processPathPoints(std::string &buf, const Path &path);
    void processPath(std::string &buf, PathObject *o);
    void processImage(std::string &buf, ImageObject *o);
    void processForm(std::string &buf, FormObject *o);
    void processShading(std::string &buf, ShadingObject *o);
    void processText(std::string &buf, TextObject *o);
    // Tm, font, text state and the text; the text matrix relative to the
    // CTM ctm written before it.
    bool textBody(std::string &buf, const TextObject *o, int mode, const fz_matrix &ctm);

    pdf_obj *resourcesDict(bool create);
    void ownFormResources();
    bool findResourceName(pdf_obj *obj, const char *type, std::string *name);
    std::string realizeResource(pdf_obj *obj, const char *type);
    void processDefaultGraphics(std::string &buf);
    void processExtGState(std::string &buf, PageObject *o);
    bool fontName(const TextObject *o, std::string *name);
};

} // namespace content
} // namespace vy

#endif
