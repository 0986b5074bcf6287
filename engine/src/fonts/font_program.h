// Fonts the engine makes from a font program (FPDFText_LoadFont), the
// subsets of them that saved files carry, and putting the whole program
// back into such a subset.
#ifndef VY_ENGINE_FONT_PROGRAM_H
#define VY_ENGINE_FONT_PROGRAM_H

#include "content/font.h"
#include "core/document.h"
#include "core/scoped.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vy {
namespace fonts {

// A font made from program and added to the document: CID-keyed
// (Identity-H, the glyph ids as CIDs) or simple in the Latin encoding with
// a ToUnicode map; id (the application's font key), when not empty, as the
// first entry of its dictionary (and the font one of the document's keyed
// fonts). Returns the reference. Throws MuPDF
// errors; null when the engine cannot read the font it made.
std::shared_ptr<content::Font> addProgramFont(fz_context *ctx, FPDF_DOCUMENT document, fz_buffer *program, bool cid,
                                              const std::string &id);

// Puts the whole program back into the font at ref, a subset of a font
// addProgramFont made under a font key (read from a file): the font is made
// anew from program under the same key and takes ref's object number (its
// old parts are deleted), so every resource naming it names the whole font,
// and it is one of the document's keyed fonts again. The font; null when
// ref is no such subset. Throws EngineError.
std::shared_ptr<content::Font> restoreProgram(fz_context *ctx, FPDF_DOCUMENT document, pdf_obj *ref,
                                              fz_buffer *program);

// The text of a ToUnicode CMap of codes of codeBytes bytes (1 or 2), each
// with its code points. Entries without code points are left out.
std::string toUnicodeCMap(int codeBytes, const std::vector<std::pair<uint32_t, std::u32string>> &entries);

// Whether a BaseFont or FontName carries a subset tag ("ABCDEF+").
bool hasSubsetTag(const char *name);

// For the time of one save, the document's keyed fonts (keyedFonts) that
// hold a whole program (their name carries no subset tag, the program is
// TrueType) carry only the glyphs the document shows in
// them: program, widths and ToUnicode map cut down, the names tagged. The
// document keeps the whole fonts: the destructor puts them back. Fonts of
// the form's default resources and fonts the content never shows
// stay whole; sessionOnly keeps whole every font
// whose program came from the file (for incremental updates). Never
// throws; a font that cannot be cut down stays whole.
class SaveSubsets
{
public:
    SaveSubsets(fz_context *ctx, FPDF_DOCUMENT document, bool sessionOnly) noexcept;
    ~SaveSubsets();
    SaveSubsets(const SaveSubsets &) = delete;
    SaveSubsets &operator=(const SaveSubsets &) = delete;

    // Objects swapped for the save, to be put back.
    struct Swapped
    {
        int num = 0;
        ObjRef object;
        BufferRef raw; // streams: the raw (still encoded) data
    };

private:
    fz_context *m_ctx;
    pdf_document *m_doc;
    std::vector<Swapped> m_swapped;
};

} // namespace fonts
} // namespace vy

#endif
