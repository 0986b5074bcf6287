// The engine's test support functions.
#include "vypdf_testing.h"

#include "annot/handles.h"
#include "content/form_cache.h"
#include "core/entry.h"
#include "core/glyph_faces.h"
#include "core/page.h"
#include "core/render.h"
#include "core/scoped.h"
#include "core/strings.h"
#include "core/xref_slots.h"
#include "forms/filler_windows.h"
#include "forms/form_ap.h"
#include "forms/widget_drawing.h"
#include "js/runtime.h"

#include <cstdlib>
#include <string>

extern "C" {

// Lets tests draw pages with the plain renderer, look into the document's object table, count work
// done and run parts of the form and script code by themselves. Apart from the rounded rectangle,
// which needs no context, the functions do their work inside vy::entry; those with a result hand
// it the value for failure first. Within that, vy::checked wraps steps whose results are then used
// without a test, while vy::guarded returns a bool for failures that a function turns into its own
// result. Text and bytes go out through the two-call copy helpers.
int VyEngineTest_RenderReference(FPDF_PAGE page, void *bgra, int width, int height, int stride)
{
    return vy::entry(0, [&](fz_context *ctx) {
        // The stride counts bytes at four per pixel, so a width of 100 needs at least 400; a
        // larger stride leaves padding at the end of each row.
        if (!page || !page->doc || !bgra || width <= 0 || height <= 0 || stride < width * 4)
            return 0;
        int result = 1;
        // Held outside the lambdas because the device has to outlive the drawing step to be closed
        // on its own below. They go in reverse order: the device, then the pixmap it draws into,
        // then the page.
        vy::PageRef p;
        vy::PixmapRef pix;
        vy::DeviceRef dev;
        vy::checked(ctx, [&] {
            p.reset(fz_keep_page(ctx, &vy::pageOf(ctx, page)->super));
            const fz_rect bounds = pdf_bound_page(ctx, reinterpret_cast<pdf_page *>(p.get()));
            // The pixmap wraps the caller's buffer instead of allocating one, so whatever is drawn
            // lands in bgra directly and dropping the pixmap leaves the pixels there.
            pix.reset(fz_new_pixmap_with_data(ctx, fz_device_bgr(ctx), width, height, nullptr, 1, stride,
                                              static_cast<unsigned char *>(bgra)));
            // Fills the alpha bytes as well as the colours, which makes the background opaque
            // white.
            fz_clear_pixmap_with_value(ctx, pix.get(), 0xFF);
            dev.reset(fz_new_draw_device(ctx, fz_identity, pix.get()));
            // Each axis has its own factor, so the page fills the buffer even when the proportions
            // differ: a 600 x 800 page in 300 x 200 pixels is scaled by 0.5 and 0.25.
            const fz_matrix scale = fz_scale(width / (bounds.x1 - bounds.x0), height / (bounds.y1 - bounds.y0));
            vy::runContents(ctx, reinterpret_cast<pdf_page *>(p.get()), dev.get(), scale, false, nullptr);
        });
        // Closing finishes the drawing and can fail by itself. That failure becomes 3 instead of
        // ending the call, and the pixels drawn so far stay in the buffer.
        if (!vy::guarded(ctx, [&] { fz_close_device(ctx, dev.get()); }))
            result = 3;
        vy::checked(ctx, [&] {
            const vy::PageGeometry g = vy::GetPageGeometryFromDict(ctx, page->obj);
            fz_matrix pageCtm;
            // Compared only while the result is still 1, so a drawing that broke off keeps its 3
            // even when the page areas differ too.
            if (result == 1 && !vy::mupdfMatchesGeometry(ctx, page->obj, g, pageCtm))
                result = 2;
        });
        return result;
    });
}

int VyEngineTest_IsObjectLoaded(FPDF_DOCUMENT document, unsigned int objnum)
{
    return vy::entry(0, [&](fz_context *ctx) {
        if (!document || !document->pdf)
            return 0;
        int loaded = 0;
        vy::guarded(ctx, [&] {
            // Only numbers that isLiveObject accepts reach the table. An error on the way leaves
            // loaded at 0.
            if (vy::isLiveObject(ctx, document->pdf, int(objnum))) {
                pdf_xref_entry *e = pdf_get_xref_entry(ctx, document->pdf, int(objnum));
                // Looks at the pointer in the table entry and does not load the object, since
                // loading would make the answer 1 by itself.
                loaded = e && e->obj ? 1 : 0;
            }
        });
        return loaded;
    });
}

int VyEngineTest_CountFormParses(FPDF_DOCUMENT document)
{
    return vy::entry(0, [&](fz_context *) { return vy::content::formParseCount(document); });
}

int VyEngineTest_CountFormEndingReads(FPDF_DOCUMENT document)
{
    return vy::entry(0, [&](fz_context *) { return vy::content::formEndingReadCount(document); });
}

int VyEngineTest_MaterializePage(FPDF_DOCUMENT document, int page_index)
{
    return vy::entry(0, [&](fz_context *ctx) {
        if (!document || !document->pdf)
            return 0;
        int ok = 0;
        vy::guarded(ctx, [&] {
            if (pdf_obj *obj = vy::pageObjectAt(ctx, document, page_index)) {
                vy::MaterializeInheritedPageAttributes(ctx, document->pdf, obj);
                // Set only after the attributes are written, so a missing page or an error part
                // way gives 0.
                ok = 1;
            }
        });
        return ok;
    });
}

int VyEngineTest_HasObject(FPDF_DOCUMENT document, unsigned int objnum)
{
    return vy::entry(0, [&](fz_context *ctx) {
        if (!document || !document->pdf)
            return 0;
        int has = 0;
        vy::ObjRef obj;
        const bool read = vy::guarded(ctx, [&] {
            if (vy::isLiveObject(ctx, document->pdf, int(objnum))) {
                // Unlike the check for a loaded object, this parses the object if need be, and obj
                // owns the reference that comes back. A number that leads to the PDF null object
                // counts as having none.
                obj.reset(pdf_load_object(ctx, document->pdf, int(objnum)));
                has = obj && !pdf_is_null(ctx, obj.get());
            }
        });
        return read ? has : 0;
    });
}

unsigned long VyEngineTest_GetObjectText(FPDF_DOCUMENT document, unsigned int objnum, const char *path, char *buffer,
                                         unsigned long buflen)
{
    return vy::entry(0ul, [&](fz_context *ctx) -> unsigned long {
        if (!document || !document->pdf || !path)
            return 0;
        std::string text;
        vy::MemoryRef printed;
        size_t length = 0;
        vy::checked(ctx, [&] {
            pdf_obj *obj = pdf_load_object(ctx, document->pdf, int(objnum));
            pdf_drop_obj(ctx, obj); // the document keeps it
            const char *p = path;
            char key[256];
            // Takes one key per round and stops early when a step finds nothing. "AP/N" looks up
            // AP, skips the slash, then looks up N; an empty path runs no round and leaves the
            // object itself.
            while (obj && *p) {
                size_t n = 0;
                // Stops a key at 255 bytes so that the closing NUL still fits.
                while (p[n] && p[n] != '/' && n + 1 < sizeof key) {
                    key[n] = p[n];
                    ++n;
                }
                key[n] = 0;
                p += n;
                if (*p == '/')
                    ++p;
                // In an array the key is read as an index from 0, so "Kids/2" gives the third
                // entry. Both lookups return borrowed pointers, which is why nothing is dropped
                // here.
                obj = pdf_is_array(ctx, obj) ? pdf_array_get(ctx, obj, atoi(key)) : pdf_dict_gets(ctx, obj, key);
            }
            // Given no buffer, pdf_sprint_obj allocates one, which printed then owns. A last value
            // that is a reference is printed as such, not followed.
            if (obj)
                printed.reset(pdf_sprint_obj(ctx, nullptr, 0, &length, obj, 1, 1));
        });
        if (!printed)
            return 0;
        text.assign(printed.get(), length);
        return vy::copyOutLatin(text, buffer, buflen);
    });
}

unsigned long VyEngineTest_GetStreamData(FPDF_DOCUMENT document, unsigned int objnum, char *buffer,
                                         unsigned long buflen)
{
    return vy::entry(0ul, [&](fz_context *ctx) -> unsigned long {
        if (!document || !document->pdf)
            return 0;
        vy::BufferRef data;
        unsigned char *bytes = nullptr;
        size_t length = 0;
        vy::checked(ctx, [&] {
            // Leaves only the lambda; data stays null, and that is what makes the function return
            // 0 below.
            if (!pdf_obj_num_is_stream(ctx, document->pdf, int(objnum)))
                return;
            data.reset(pdf_load_stream_number(ctx, document->pdf, int(objnum)));
            // bytes points into the storage of data, so data must live until copyOut has run.
            length = fz_buffer_storage(ctx, data.get(), &bytes);
        });
        if (!data)
            return 0;
        return vy::copyOut(bytes, (unsigned long)length, buffer, buflen);
    });
}

unsigned int VyEngineTest_GetHandleNumber(const void *handle)
{
    return vy::entry(0u, [&](fz_context *) -> unsigned int {
        vy::annot::Annot a;
        return vy::annot::resolve(static_cast<VYPDF_ANNOTDICT>(const_cast<void *>(handle)), a) ? unsigned(a.num) : 0u;
    });
}

unsigned long VyEngineTest_RoundedRectContent(float left, float bottom, float right, float top, float radius,
                                              int stroke, float lineWidth, int fill, int shading, char *buffer,
                                              unsigned long buflen)
{
    vy::forms::PaintStyle style;
    style.stroke = stroke != 0;
    style.strokeColor.type = 1;
    style.lineWidth = lineWidth;
    style.fill = fill != 0;
    style.fillColor.type = 1;
    // With this colour type a first component of 1 is white. The stroke colour sets no component
    // and keeps its default, which draws black.
    style.fillColor.c[0] = 1;
    style.shading = shading != 0;
    style.shadingName = "Sh";
    vy::annot::Content out;
    vy::forms::writeRoundedRect(out, vy::forms::Box {left, bottom, right, top}, radius, style);
    return vy::copyOutLatin(out.str(), buffer, buflen);
}

int VyEngineTest_PaintFillerWindows(FPDF_DOCUMENT document, const void *widget, int popup, float listHeight,
                                    float scale, void *bgra, int width, int height, int stride)
{
    return vy::entry(0, [&](fz_context *ctx) {
        vy::annot::Annot a;
        // Besides the buffer checks, the widget handle has to resolve and belong to this same
        // document.
        if (!document || !bgra || width <= 0 || height <= 0 || stride < width * 4
            || !vy::annot::resolve(static_cast<VYPDF_ANNOTDICT>(const_cast<void *>(widget)), a)
            || a.document != document)
            return 0;
        const vy::forms::Pdf pdf(ctx, document);
        std::unique_ptr<vy::forms::FillerWindow> window = vy::forms::createFillerWindow(pdf, a.dict);
        if (!window)
            return 0;
        // Any popup value but 0 opens the list, and only 1 puts it below. Text and list windows
        // skip this step.
        if (auto *combo = dynamic_cast<vy::forms::ComboWindow *>(window.get()))
            combo->setPopup(popup != 0, popup == 1, listHeight);
        // Read after setPopup, so that it describes the window as the popup setting leaves it.
        const float top = window->windowRect().top;
        vy::PixmapRef pix;
        vy::DeviceRef dev;
        vy::checked(ctx, [&] {
            pix.reset(fz_new_pixmap_with_data(ctx, fz_device_bgr(ctx), width, height, nullptr, 1, stride,
                                              static_cast<unsigned char *>(bgra)));
            fz_clear_pixmap_with_value(ctx, pix.get(), 0xFF);
            dev.reset(fz_new_draw_device(ctx, fz_identity, pix.get()));
            // Flips y, because PDF coordinates grow upwards and pixel rows downwards. With top 20
            // and scale 2, y 20 lands on row 0 and y 0 on row 40.
            const fz_matrix ctm = fz_make_matrix(scale, 0, 0, -scale, 0, top * scale);
            window->paint(ctx, dev.get(), ctm);
            fz_close_device(ctx, dev.get());
        });
        return 1;
    });
}

void VyEngineTest_SetScriptTimeLimit(int ms)
{
    vy::entry([&](fz_context *) { vy::js::setRunLimitForTesting(ms); });
}

void VyEngineTest_SetThreadGlyphFaces(int on)
{
    // The setting holds for the whole process and involves no document, so the body is given no
    // context.
    vy::entry<vy::Needs::Nothing>([&] { vy::detail::setThreadGlyphFaces(on != 0); });
}

void VyEngineTest_GetThreadCaches(unsigned long long *glyph_bytes, int *faces)
{
    vy::entry<vy::Needs::Nothing>([&] {
        size_t bytes = 0;
        int count = 0;
        // Sizes are those of the thread that makes the call, so a test has to ask on the thread
        // that drew. Either out pointer may be null.
        vy::detail::threadCacheSizes(bytes, count);
        if (glyph_bytes)
            *glyph_bytes = bytes;
        if (faces)
            *faces = count;
    });
}

int VyEngineTest_GenerateFormAP(FPDF_DOCUMENT document, const void *widget)
{
    return vy::entry(-1, [&](fz_context *ctx) {
        vy::annot::Annot a;
        if (!document || !vy::annot::resolve(static_cast<VYPDF_ANNOTDICT>(const_cast<void *>(widget)), a)
            || a.document != document)
            return -1;
        // The generator's answer becomes 1 or 0, which keeps -1 apart for a null document, an
        // unknown handle or a widget of another document.
        return vy::forms::generateFormAP(ctx, a.pdf(), a.dict) ? 1 : 0;
    });
}

} // extern "C"
