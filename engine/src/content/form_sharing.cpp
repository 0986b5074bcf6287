#include "content/form_sharing.h"

#include "content/api_support.h"
#include "content/form_holder.h"
#include "content/form_object.h"
#include "core/guarded.h"
#include "core/scoped.h"

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace vy {
namespace content {

namespace {

// Forms drawing forms are followed to this depth; deeper counts as drawn.
constexpr int kMaxDepth = 32;
// Objects one reference walk visits at most, and contents read at most in
// one search; beyond either the form counts as drawn.
constexpr size_t kMaxWalk = 200000;
constexpr int kMaxContents = 20000;

// Runs a protected block; false on a MuPDF error or a C++ exception.
template<typename F>
bool step(fz_context *ctx, F &&f)
{
    try {
        return guarded(ctx, f);
    } catch (...) {
        return false;
    }
}

int numberOf(fz_context *ctx, pdf_obj *o)
{
    int n = 0;
    step(ctx, [&] { n = o && pdf_is_indirect(ctx, o) ? pdf_to_num(ctx, o) : 0; });
    return n;
}

// Which contents of the document draw one form (by its object number).
// Every doubt (a stream that cannot be read, a walk too long, a use
// through a pattern, a soft mask or a Type 3 glyph) counts as drawing it:
// the caller then copies, which keeps the other user's picture.
class FormUsers
{
public:
    FormUsers(fz_context *ctx, pdf_document *doc, int form) : m_ctx(ctx), m_doc(doc), m_form(form) { }

    // Whether content (a page's Contents, or a form or appearance stream)
    // drawn with the resources res draws the form.
    bool draws(pdf_obj *content, pdf_obj *res, int depth);
    // Whether the form is drawn through res otherwise than by a "Do" of
    // the content: patterns, soft masks, Type 3 glyphs.
    bool drawnBesideXObjects(pdf_obj *res);
    // Whether the stream is the form, or draws it with its own resources.
    bool appearanceDraws(pdf_obj *stream);

private:
    bool reaches(pdf_obj *root);
    // The names "Do" paints in the content; false when it cannot be read.
    bool paintedNames(pdf_obj *content, std::set<std::string> &names);

    fz_context *m_ctx;
    pdf_document *m_doc;
    int m_form;
    // Answers by the object itself (indirect objects resolved), and by the
    // form with the resources it is drawn with.
    std::unordered_map<pdf_obj *, bool> m_reach;
    std::map<std::pair<pdf_obj *, pdf_obj *>, bool> m_draws;
    int m_contentsRead = 0;
};

// The object a reference stands for (the object itself when direct).
pdf_obj *resolved(fz_context *ctx, pdf_obj *o)
{
    pdf_obj *r = nullptr;
    step(ctx, [&] { r = pdf_resolve_indirect(ctx, o); });
    return r;
}

bool FormUsers::reaches(pdf_obj *root)
{
    if (numberOf(m_ctx, root) == m_form)
        return true;
    pdf_obj *key = resolved(m_ctx, root);
    const auto it = m_reach.find(key);
    if (it != m_reach.end())
        return it->second;
    // A walk of its own for each root: a result memorised in the middle of
    // a cycle could be wrong.
    std::vector<pdf_obj *> stack {root};
    std::unordered_set<int> seen;
    bool found = false;
    size_t visited = 0;
    while (!stack.empty() && !found) {
        pdf_obj *o = stack.back();
        stack.pop_back();
        if (++visited > kMaxWalk) {
            found = true;
            break;
        }
        const int num = numberOf(m_ctx, o);
        if (num == m_form) {
            found = true;
            break;
        }
        if (num > 0 && !seen.insert(num).second)
            continue;
        int kind = 0; // 1 dictionary, 2 array
        int n = 0;
        pdf_obj *value = nullptr;
        if (!step(m_ctx, [&] {
                value = pdf_resolve_indirect(m_ctx, o);
                kind = pdf_is_dict(m_ctx, value) ? 1 : pdf_is_array(m_ctx, value) ? 2 : 0;
                n = kind == 1 ? pdf_dict_len(m_ctx, value) : kind == 2 ? pdf_array_len(m_ctx, value) : 0;
            })) {
            found = true;
            break;
        }
        for (int i = 0; i < n; ++i) {
            pdf_obj *child = nullptr;
            step(m_ctx, [&] {
                if (kind == 2) {
                    child = pdf_array_get(m_ctx, value, i);
                    return;
                }
                // Up the page tree or to an annotation's page leads away.
                pdf_obj *name = pdf_dict_get_key(m_ctx, value, i);
                if (!pdf_name_eq(m_ctx, name, PDF_NAME(Parent)) && !pdf_name_eq(m_ctx, name, PDF_NAME(P)))
                    child = pdf_dict_get_val(m_ctx, value, i);
            });
            if (child)
                stack.push_back(child);
        }
    }
    m_reach[key] = found;
    return found;
}

bool FormUsers::paintedNames(pdf_obj *content, std::set<std::string> &names)
{
    StreamRef stream;
    pdf_document *doc = m_doc;
    if (!step(m_ctx, [&] { stream.reset(pdf_open_contents_stream(m_ctx, doc, content)); }) || !stream)
        return false;
    fz_stream *stm = stream.get();
    pdf_lexbuf lb;
    pdf_lexbuf_init(m_ctx, &lb, PDF_LEXBUF_SMALL);
    bool ok = true;
    std::string last; // the name just read, else empty
    int errors = 0;
    for (;;) {
        pdf_token tok = PDF_TOK_EOF;
        int64_t before = 0, after = 0;
        if (!step(m_ctx, [&] {
                before = fz_tell(m_ctx, stm);
                tok = pdf_lex(m_ctx, stm, &lb);
                after = fz_tell(m_ctx, stm);
            })) {
            ok = false;
            break;
        }
        if (tok == PDF_TOK_EOF)
            break;
        if (tok == PDF_TOK_NAME) {
            last.assign(lb.scratch);
            continue;
        }
        if (tok == PDF_TOK_KEYWORD && !strcmp(lb.scratch, "Do") && !last.empty()) {
            names.insert(last);
        } else if (tok == PDF_TOK_KEYWORD && !strcmp(lb.scratch, "ID")) {
            // An inline image's data runs to "EI" between white space.
            if (!step(m_ctx, [&] {
                    int a = ' ', b = ' ', c = fz_read_byte(m_ctx, stm);
                    while (c != EOF) {
                        const int d = fz_read_byte(m_ctx, stm);
                        if (b == 'E' && c == 'I' && (a == ' ' || a == '\n' || a == '\r' || a == '\t')
                            && (d == EOF || d == ' ' || d == '\n' || d == '\r' || d == '\t'))
                            break;
                        a = b, b = c, c = d;
                    }
                })) {
                ok = false;
                break;
            }
        } else if (tok == PDF_TOK_ERROR && (after <= before || ++errors > 10000)) {
            ok = false;
            break;
        }
        last.clear();
    }
    pdf_lexbuf_fin(m_ctx, &lb);
    return ok;
}

bool FormUsers::drawnBesideXObjects(pdf_obj *res)
{
    int n = 0;
    if (!step(m_ctx, [&] { n = pdf_is_dict(m_ctx, res) ? pdf_dict_len(m_ctx, res) : 0; }))
        return true;
    for (int i = 0; i < n; ++i) {
        pdf_obj *value = nullptr;
        bool other = false;
        if (!step(m_ctx, [&] {
                other = !pdf_name_eq(m_ctx, pdf_dict_get_key(m_ctx, res, i), PDF_NAME(XObject));
                value = pdf_dict_get_val(m_ctx, res, i);
            }))
            return true;
        if (other && value && reaches(value))
            return true;
    }
    return false;
}

bool FormUsers::draws(pdf_obj *content, pdf_obj *res, int depth)
{
    if (depth > kMaxDepth)
        return true;
    // Names resolve through the resources alone: resources that do not
    // lead to the form cannot draw it.
    if (!res || !reaches(res))
        return false;
    if (drawnBesideXObjects(res))
        return true;
    pdf_obj *xobjects = nullptr;
    int n = 0;
    if (!step(m_ctx, [&] {
            xobjects = pdf_dict_get(m_ctx, res, PDF_NAME(XObject));
            n = pdf_is_dict(m_ctx, xobjects) ? pdf_dict_len(m_ctx, xobjects) : 0;
        }))
        return true;
    // The names under which the form, or a form leading to it, stands.
    std::set<std::string> direct;
    std::vector<std::pair<std::string, pdf_obj *>> through;
    for (int i = 0; i < n; ++i) {
        pdf_obj *value = nullptr;
        const char *key = nullptr;
        if (!step(m_ctx, [&] {
                key = pdf_to_name(m_ctx, pdf_dict_get_key(m_ctx, xobjects, i));
                value = pdf_dict_get_val(m_ctx, xobjects, i);
            }))
            return true;
        if (!key || !value)
            continue;
        if (numberOf(m_ctx, value) == m_form)
            direct.insert(key);
        else if (reaches(value))
            through.emplace_back(key, value);
    }
    if (direct.empty() && through.empty())
        return false;
    std::set<std::string> painted;
    if (++m_contentsRead > kMaxContents || !paintedNames(content, painted))
        return true;
    for (const std::string &name : direct)
        if (painted.count(name))
            return true;
    for (const auto &entry : through) {
        if (!painted.count(entry.first))
            continue;
        pdf_obj *own = nullptr;
        bool form = false;
        if (!step(m_ctx, [&] {
                form = pdf_name_eq(m_ctx, pdf_dict_get(m_ctx, entry.second, PDF_NAME(Subtype)), PDF_NAME(Form));
                own = pdf_dict_get(m_ctx, entry.second, PDF_NAME(Resources));
            }))
            return true;
        if (!form)
            continue;
        // A form without resources of its own uses those of its caller.
        pdf_obj *formRes = own ? own : res;
        const auto key = std::make_pair(resolved(m_ctx, entry.second), resolved(m_ctx, formRes));
        const auto known = m_draws.find(key);
        if (known != m_draws.end()) {
            if (known->second)
                return true;
            continue;
        }
        m_draws[key] = false; // a form drawing itself ends here
        const bool drawn = draws(entry.second, formRes, depth + 1);
        m_draws[key] = drawn;
        if (drawn)
            return true;
    }
    return false;
}

bool FormUsers::appearanceDraws(pdf_obj *stream)
{
    if (numberOf(m_ctx, stream) == m_form)
        return true;
    pdf_obj *res = nullptr;
    if (!step(m_ctx, [&] { res = pdf_dict_get(m_ctx, stream, PDF_NAME(Resources)); }))
        return true;
    return draws(stream, res, 1);
}

// Whether the annotation's appearances (every state of N, R and D) draw
// the form.
bool annotationDraws(fz_context *ctx, FormUsers &users, pdf_obj *annot)
{
    static pdf_obj *const kinds[] = {PDF_NAME(N), PDF_NAME(R), PDF_NAME(D)};
    for (pdf_obj *kind : kinds) {
        pdf_obj *ap = nullptr;
        int stream = 0, states = 0;
        if (!step(ctx, [&] {
                ap = pdf_dict_get(ctx, pdf_dict_get(ctx, annot, PDF_NAME(AP)), kind);
                stream = pdf_is_stream(ctx, ap);
                states = !stream && pdf_is_dict(ctx, ap) ? pdf_dict_len(ctx, ap) : 0;
            }))
            return true;
        if (stream && users.appearanceDraws(ap))
            return true;
        for (int i = 0; i < states; ++i) {
            pdf_obj *state = nullptr;
            int isStream = 0;
            step(ctx, [&] {
                state = pdf_dict_get_val(ctx, ap, i);
                isStream = pdf_is_stream(ctx, state);
            });
            if (isStream && users.appearanceDraws(state))
                return true;
        }
    }
    return false;
}

// Whether anything but this page's content draws the form: another page,
// an annotation's appearance on any page, or this page's resources through
// a pattern, soft mask or Type 3 glyph.
bool drawnOutsidePage(fz_context *ctx, FPDF_PAGE page, FormUsers &users, pdf_obj *pageResources)
{
    if (users.drawnBesideXObjects(pageResources))
        return true;
    FPDF_DOCUMENT doc = page->doc;
    int count = 0;
    if (!step(ctx, [&] { count = pdf_count_pages(ctx, doc->pdf); }))
        return true;
    for (int i = 0; i < count; ++i) {
        pdf_obj *other = nullptr;
        pdf_obj *contents = nullptr;
        pdf_obj *res = nullptr;
        pdf_obj *annots = nullptr;
        int annotCount = 0;
        bool same = false;
        if (!step(ctx, [&] {
                other = pageObjectAt(ctx, doc, i);
                if (!other)
                    return;
                same = pdf_resolve_indirect(ctx, other) == pdf_resolve_indirect(ctx, page->obj);
                contents = pdf_dict_get(ctx, other, PDF_NAME(Contents));
                res = pdf_dict_get_inheritable(ctx, other, PDF_NAME(Resources));
                annots = pdf_dict_get(ctx, other, PDF_NAME(Annots));
                annotCount = pdf_is_array(ctx, annots) ? pdf_array_len(ctx, annots) : 0;
            }))
            return true; // a page that cannot be read may draw it
        if (!other)
            continue;
        if (!same && contents && users.draws(contents, res, 0))
            return true;
        for (int k = 0; k < annotCount; ++k) {
            pdf_obj *annot = nullptr;
            step(ctx, [&] { annot = pdf_array_get(ctx, annots, k); });
            if (annot && annotationDraws(ctx, users, annot))
                return true;
        }
    }
    return false;
}

// Whether a form object of the holder's tree other than mine draws the
// form numbered form: parsed forms through their objects, others through
// their stored content.
bool drawnElsewhereOnPage(fz_context *ctx, const Holder *holder, const FormObject *mine, int form, FormUsers &users,
                          int depth)
{
    if (depth > kMaxDepth)
        return true;
    for (const auto &o : holder->objects) {
        if (o->type() != PageObject::Form)
            continue;
        const auto *f = static_cast<const FormObject *>(o.get());
        const int num = numberOf(ctx, f->stream.get());
        if (num == form) {
            if (f != mine)
                return true;
            continue;
        }
        if (!f->form)
            continue;
        if (f->form->parsed) {
            if (drawnElsewhereOnPage(ctx, f->form.get(), mine, form, users, depth + 1))
                return true;
        } else if (users.draws(f->stream.get(), f->form->resources.get(), depth + 1)) {
            return true;
        }
    }
    return false;
}

// The form objects from the holder down to target, outermost first,
// through parsed forms.
bool findPath(const Holder *holder, const Holder *target, std::vector<FormObject *> &path, int depth)
{
    if (depth > kMaxDepth)
        return false;
    for (const auto &o : holder->objects) {
        if (o->type() != PageObject::Form)
            continue;
        auto *f = static_cast<FormObject *>(o.get());
        if (!f->form || !f->form->parsed)
            continue;
        path.push_back(f);
        if (f->form.get() == target || findPath(f->form.get(), target, path, depth + 1))
            return true;
        path.pop_back();
    }
    return false;
}

// Points the form object at a copy of its form: the dictionary with its
// resources copied (names the writer adds for this use stay in the copy)
// and the stream's data as stored. False when MuPDF fails.
bool useOwnCopy(fz_context *ctx, pdf_document *doc, FormObject *f)
{
    pdf_obj *source = f->stream.get();
    ObjRef dict;
    ObjRef copy;
    BufferRef data;
    if (!step(ctx,
              [&] {
                  pdf_obj *stream = pdf_resolve_indirect(ctx, source);
                  data.reset(pdf_load_raw_stream(ctx, source));
                  dict.reset(pdf_copy_dict(ctx, stream));
                  pdf_obj *res = pdf_dict_get(ctx, stream, PDF_NAME(Resources));
                  if (pdf_is_dict(ctx, res))
                      pdf_dict_put_drop(ctx, dict.get(), PDF_NAME(Resources),
                                        pdf_deep_copy_obj(ctx, pdf_resolve_indirect(ctx, res)));
                  copy.reset(pdf_add_stream(ctx, doc, data.get(), dict.get(), 1));
              })
        || !copy)
        return false;
    pdf_obj *res = nullptr;
    if (!step(ctx, [&] { res = pdf_dict_get(ctx, copy.get(), PDF_NAME(Resources)); }))
        return false;
    if (res)
        f->form->resources = ObjRef::keep(res);
    f->form->dict = copy;
    f->form->loaded = streamStateOf(ctx, copy.get());
    f->stream = std::move(copy);
    f->markDirty();
    return true;
}

} // namespace

int ownFormPath(fz_context *ctx, FPDF_PAGE page, PageHolder *holder, const Holder *target)
{
    if (!ctx || !page || !page->doc || !holder || !target)
        return -1;
    std::vector<FormObject *> path;
    if (!findPath(holder, target, path, 0))
        return -1;
    pdf_document *doc = holder->doc;
    int copies = 0;
    // From the outside in: a form inside a copied one is drawn by the copy
    // and by the original, so it is copied too.
    for (FormObject *f : path) {
        const int num = numberOf(ctx, f->stream.get());
        if (num <= 0)
            continue;
        FormUsers users(ctx, doc, num);
        if (!drawnElsewhereOnPage(ctx, holder, f, num, users, 0)
            && !drawnOutsidePage(ctx, page, users, holder->resources.get()))
            continue;
        if (!useOwnCopy(ctx, doc, f))
            return -1;
        ++copies;
    }
    return copies;
}

} // namespace content
} // namespace vy
