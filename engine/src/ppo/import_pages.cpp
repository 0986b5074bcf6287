// Importing pages of one document into another: pages created first, then
// filled with copies of their source's entries once every page exists (so
// links between imported pages lead to the copies), then the form merged.
// An import that fails part way removes the pages it created.
#include "ppo/form_merge.h"
#include "ppo/object_copier.h"
#include "ppo/page_range.h"

#include "core/entry.h"
#include "nav/nav_objects.h"

#include "fpdf_ppo.h"

#include <cstring>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

using namespace vy;
using namespace vy::ppo;

constexpr const char *kProductTitle = "PDF Quillmark Pro";

// One page being imported.
struct ImportedPage
{
    pdf_obj *source = nullptr; // the source page dictionary
    int generation = 0; // earlier imports of the same page in this run
    ObjRef target; // the new page dictionary
};

// The object numbers of every page of a document, with the page
// dictionaries in order.
struct SourcePages
{
    std::vector<pdf_obj *> dicts;
    std::unordered_set<int> numbers;
};

SourcePages sourcePages(fz_context *ctx, pdf_document *doc)
{
    SourcePages pages;
    int count = 0;
    checked(ctx, [&] { count = pdf_count_pages(ctx, doc); });
    pages.dicts.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        pdf_obj *page = nullptr;
        checked(ctx, [&] { page = pdf_resolve_indirect(ctx, pdf_lookup_page_obj(ctx, doc, i)); });
        pages.dicts.push_back(page);
        if (const int num = ObjectCopier::numberOf(ctx, page))
            pages.numbers.insert(num);
    }
    return pages;
}

// The source's field tree through Kids from its Fields: the top-level
// fields, and every node with its parent (0 for top-level ones). Each node
// is taken once and the walk is bounded, so circular Kids end.
struct FieldTree
{
    std::unordered_set<int> topLevel;
    std::unordered_map<int, int> parents;
};

FieldTree sourceFieldTree(fz_context *ctx, pdf_document *doc)
{
    FieldTree tree;
    std::vector<std::pair<int, int>> pending; // node, parent
    pdf_obj *fields = nullptr;
    int n = 0;
    checked(ctx, [&] {
        fields = pdf_resolve_indirect(ctx, pdf_dict_getp(ctx, nav::catalogOf(ctx, doc), "AcroForm/Fields"));
        n = pdf_is_array(ctx, fields) ? pdf_array_len(ctx, fields) : 0;
    });
    auto numberAt = [&](pdf_obj *array, int i) {
        int num = 0;
        checked(ctx, [&] {
            pdf_obj *element = pdf_array_get(ctx, array, i);
            num = pdf_is_indirect(ctx, element) ? pdf_to_num(ctx, element) : 0;
        });
        return num;
    };
    for (int i = 0; i < n; ++i) {
        if (const int num = numberAt(fields, i)) {
            tree.topLevel.insert(num);
            pending.emplace_back(num, 0);
        }
    }
    constexpr size_t kMaxNodes = 1000000;
    while (!pending.empty() && tree.parents.size() < kMaxNodes) {
        const auto node = pending.back();
        pending.pop_back();
        if (!tree.parents.emplace(node.first, node.second).second)
            continue;
        pdf_obj *kids = nullptr;
        int count = 0;
        ObjRef ref;
        checked(ctx, [&] {
            ref.reset(pdf_new_indirect(ctx, doc, node.first, 0));
            kids = pdf_resolve_indirect(ctx, pdf_dict_get(ctx, ref.get(), PDF_NAME(Kids)));
            count = pdf_is_array(ctx, kids) ? pdf_array_len(ctx, kids) : 0;
        });
        for (int i = 0; i < count; ++i)
            if (const int kid = numberAt(kids, i))
                pending.emplace_back(kid, node.first);
    }
    return tree;
}

// "Producer" of the target's information dictionary (created when
// missing) := the product title.
void markProducer(fz_context *ctx, pdf_document *doc)
{
    checked(ctx, [&] {
        pdf_obj *info = nav::dictEntry(ctx, pdf_trailer(ctx, doc), PDF_NAME(Info));
        if (!info) {
            pdf_obj *ref = pdf_add_new_dict(ctx, doc, 2);
            // The trailer asked for after the first change: a document from
            // a file gets a trailer of its changes then.
            pdf_dict_put_drop(ctx, pdf_trailer(ctx, doc), PDF_NAME(Info), ref);
            info = pdf_resolve_indirect(ctx, ref);
        }
        pdf_dict_put_string(ctx, info, PDF_NAME(Producer), kProductTitle, std::strlen(kProductTitle));
    });
}

// Entries of a page that belong to that page alone: each import of the
// page gets copies of its own.
bool isOwnedEntry(fz_context *ctx, pdf_obj *key)
{
    return pdf_name_eq(ctx, key, PDF_NAME(Annots)) || std::strcmp(pdf_to_name(ctx, key), "PieceInfo") == 0;
}

class PageImport
{
public:
    PageImport(fz_context *ctx, pdf_document *source, pdf_document *target)
        : m_ctx(ctx), m_source(source), m_target(target), m_copier(ctx, source, target)
    { }

    int created() const { return int(m_pages.size()); }

    // Imports the pages (1-based numbers) at index; the merged flag tells
    // whether the target's Fields received entries. On failure the pages
    // created are removed again and the error passed on.
    void run(const std::vector<int> &numbers, int index, bool &merged)
    {
        try {
            importPages(numbers, index, merged);
        } catch (...) {
            removeCreated(index);
            throw;
        }
    }

private:
    void importPages(const std::vector<int> &numbers, int index, bool &merged)
    {
        const SourcePages pages = sourcePages(m_ctx, m_source);
        m_copier.setSourcePages(pages.numbers);
        FieldTree fields = sourceFieldTree(m_ctx, m_source);
        m_copier.setSourceFields(std::move(fields.topLevel));
        m_copier.setFieldTree(std::move(fields.parents));
        std::unordered_map<pdf_obj *, int> imports;
        for (int number : numbers) {
            pdf_obj *source = pages.dicts.at(size_t(number - 1));
            if (!source)
                throw EngineError(FZ_ERROR_GENERIC, "source page cannot be read");
            createPage(source, imports[source]++, index + created());
        }
        // References are translated only now that every page exists.
        for (const ImportedPage &page : m_pages)
            fillPage(page);
        m_copier.finish();
        merged = !m_copier.copiedFields().empty() && mergeForm(m_ctx, m_source, m_target, m_copier);
    }

    void createPage(pdf_obj *source, int generation, int at)
    {
        ImportedPage page;
        page.source = source;
        page.generation = generation;
        ObjRef ref;
        int num = 0;
        checked(m_ctx, [&] {
            ref.reset(pdf_add_new_dict(m_ctx, m_target, 12));
            page.target.reset(pdf_keep_obj(m_ctx, pdf_resolve_indirect(m_ctx, ref.get())));
            pdf_dict_put(m_ctx, page.target.get(), PDF_NAME(Type), PDF_NAME(Page));
            pdf_insert_page(m_ctx, m_target, at, ref.get());
            num = pdf_to_num(m_ctx, ref.get());
        });
        m_copier.mapPage(generation, ObjectCopier::numberOf(m_ctx, source), num);
        m_pages.push_back(std::move(page));
    }

    // Every entry of the source page but Type and Parent, then the
    // inheritable entries the page needs of its own.
    void fillPage(const ImportedPage &page)
    {
        int n = 0;
        checked(m_ctx, [&] { n = pdf_dict_len(m_ctx, page.source); });
        for (int i = 0; i < n; ++i) {
            pdf_obj *key = nullptr;
            pdf_obj *value = nullptr;
            bool skip = false;
            bool owned = false;
            checked(m_ctx, [&] {
                key = pdf_dict_get_key(m_ctx, page.source, i);
                value = pdf_dict_get_val(m_ctx, page.source, i);
                skip = pdf_name_eq(m_ctx, key, PDF_NAME(Type)) || pdf_name_eq(m_ctx, key, PDF_NAME(Parent));
                owned = isOwnedEntry(m_ctx, key);
            });
            if (!skip)
                put(page, key, m_copier.translate(value, owned ? page.generation : 0));
        }
        pdf_obj *mediaBox = nullptr;
        pdf_obj *cropBox = nullptr;
        pdf_obj *resources = nullptr;
        pdf_obj *rotate = nullptr;
        checked(m_ctx, [&] {
            mediaBox = pdf_dict_get_inheritable(m_ctx, page.source, PDF_NAME(MediaBox));
            cropBox = pdf_dict_get_inheritable(m_ctx, page.source, PDF_NAME(CropBox));
            resources = pdf_dict_get_inheritable(m_ctx, page.source, PDF_NAME(Resources));
            rotate = pdf_dict_get_inheritable(m_ctx, page.source, PDF_NAME(Rotate));
        });
        ObjRef box = mediaBox || cropBox ? m_copier.translate(mediaBox ? mediaBox : cropBox, 0) : ObjRef();
        checked(m_ctx, [&] {
            if (!box) {
                const fz_rect letter = {0, 0, 612, 792};
                box.reset(pdf_new_rect(m_ctx, m_target, letter));
            }
        });
        put(page, PDF_NAME(MediaBox), box);
        ObjRef copied = resources ? m_copier.translate(resources, 0) : ObjRef();
        checked(m_ctx, [&] {
            if (!copied)
                copied.reset(pdf_new_dict(m_ctx, m_target, 1));
        });
        put(page, PDF_NAME(Resources), copied);
        if (cropBox)
            put(page, PDF_NAME(CropBox), m_copier.translate(cropBox, 0));
        if (rotate)
            put(page, PDF_NAME(Rotate), m_copier.translate(rotate, 0));
    }

    void put(const ImportedPage &page, pdf_obj *key, const ObjRef &value)
    {
        if (value)
            checked(m_ctx, [&] { pdf_dict_put(m_ctx, page.target.get(), key, value.get()); });
    }

    void removeCreated(int index)
    {
        for (int i = created() - 1; i >= 0; --i)
            guarded(m_ctx, [&] { pdf_delete_page(m_ctx, m_target, index + i); });
        m_pages.clear();
    }

    fz_context *m_ctx;
    pdf_document *m_source;
    pdf_document *m_target;
    ObjectCopier m_copier;
    std::vector<ImportedPage> m_pages;
};

} // namespace

extern "C" {

FPDF_BOOL FPDF_ImportPages(FPDF_DOCUMENT dest_doc, FPDF_DOCUMENT src_doc, FPDF_BYTESTRING pagerange, int index,
                           int *createdPages, int *fieldsMerged)
{
    for (int *out : {createdPages, fieldsMerged})
        if (out)
            *out = 0;
    return vy::entry(0, [&](fz_context *ctx) -> FPDF_BOOL {
        if (!dest_doc || !src_doc || !dest_doc->pdf || !src_doc->pdf || dest_doc->pdf == src_doc->pdf)
            return 0;
        int sourceCount = 0;
        int targetCount = 0;
        vy::checked(ctx, [&] {
            sourceCount = pdf_count_pages(ctx, src_doc->pdf);
            targetCount = pdf_count_pages(ctx, dest_doc->pdf);
        });
        const std::vector<int> numbers = pagesOfRange(pagerange, sourceCount);
        if (numbers.empty())
            return 0;
        const int at = index < 0 ? 0 : (index > targetCount ? targetCount : index);
        markProducer(ctx, dest_doc->pdf);
        PageImport import(ctx, src_doc->pdf, dest_doc->pdf);
        bool merged = false;
        vy::bumpTreeRevision(dest_doc);
        import.run(numbers, at, merged);
        if (createdPages)
            *createdPages = import.created();
        if (fieldsMerged)
            *fieldsMerged = merged ? 1 : 0;
        return 1;
    });
}

} // extern "C"
