// The device every render draws through: it ends the render at the next
// drawing operation once this thread's cancel token is cancelled (also
// deep inside Type 3 glyphs, where the renderer checks no cancel flag),
// leaves out images beyond the pixel budget, keeps pattern tiles too large
// for one bitmap from being allocated whole, and passes everything else on
// to its target.
#include "core/limits.h"

#include <cmath>

namespace {

// The largest tile the target draws into a bitmap of its own (it allocates
// the whole cell, however little of it is drawn or shows: 32 M pixels,
// 128 MB).
constexpr std::uint64_t kMaxTilePixels = std::uint64_t(1) << 25;
// The most copies of a large tile drawn one by one; beyond it the pattern
// is left out.
constexpr double kMaxTileCopies = 1024;

// A tile too large for one bitmap, recorded while its cell is drawn and
// played back at each step when it ends.
struct LargeTile
{
    fz_display_list *list = nullptr;
    fz_device *recorder = nullptr;
    // Tiles begun inside the recorded cell and not yet ended.
    int nested = 0;
    fz_rect area;
    fz_rect view;
    float xstep = 0;
    float ystep = 0;
    fz_matrix ctm;
};

struct GuardDevice
{
    fz_device super;
    fz_device *target;
    std::uint64_t budget;
    vy::SkippedImages *skipped;
    LargeTile tile;
};

// The target to pass a closing operation on to (never refused: closing
// runs while a cancelled render unwinds): the recorder of a large tile
// while its cell is drawn.
fz_device *closingTarget(fz_device *dev)
{
    auto *d = reinterpret_cast<GuardDevice *>(dev);
    return d->tile.recorder ? d->tile.recorder : d->target;
}

// The target to pass a drawing or opening operation on to. Throws when
// cancelled.
fz_device *targetOf(fz_context *ctx, fz_device *dev)
{
    if (vy::cancelled())
        fz_throw(ctx, FZ_ERROR_ABORT, "rendering cancelled");
    return closingTarget(dev);
}

// True (and counted) when the image is over the budget.
bool overBudget(fz_device *dev, fz_image *image)
{
    auto *d = reinterpret_cast<GuardDevice *>(dev);
    const std::uint64_t pixels = std::uint64_t(image->w) * std::uint64_t(image->h);
    if (!d->budget || pixels <= d->budget)
        return false;
    if (d->skipped) {
        ++d->skipped->count;
        if (pixels > d->skipped->largest)
            d->skipped->largest = pixels;
    }
    return true;
}

void fillPath(fz_context *ctx, fz_device *dev, const fz_path *path, int evenOdd, fz_matrix ctm, fz_colorspace *cs,
              const float *color, float alpha, fz_color_params cp)
{
    fz_fill_path(ctx, targetOf(ctx, dev), path, evenOdd, ctm, cs, color, alpha, cp);
}

void strokePath(fz_context *ctx, fz_device *dev, const fz_path *path, const fz_stroke_state *stroke, fz_matrix ctm,
                fz_colorspace *cs, const float *color, float alpha, fz_color_params cp)
{
    fz_stroke_path(ctx, targetOf(ctx, dev), path, stroke, ctm, cs, color, alpha, cp);
}

void clipPath(fz_context *ctx, fz_device *dev, const fz_path *path, int evenOdd, fz_matrix ctm, fz_rect scissor)
{
    fz_clip_path(ctx, targetOf(ctx, dev), path, evenOdd, ctm, scissor);
}

void clipStrokePath(fz_context *ctx, fz_device *dev, const fz_path *path, const fz_stroke_state *stroke, fz_matrix ctm,
                    fz_rect scissor)
{
    fz_clip_stroke_path(ctx, targetOf(ctx, dev), path, stroke, ctm, scissor);
}

void fillText(fz_context *ctx, fz_device *dev, const fz_text *text, fz_matrix ctm, fz_colorspace *cs,
              const float *color, float alpha, fz_color_params cp)
{
    fz_fill_text(ctx, targetOf(ctx, dev), text, ctm, cs, color, alpha, cp);
}

void strokeText(fz_context *ctx, fz_device *dev, const fz_text *text, const fz_stroke_state *stroke, fz_matrix ctm,
                fz_colorspace *cs, const float *color, float alpha, fz_color_params cp)
{
    fz_stroke_text(ctx, targetOf(ctx, dev), text, stroke, ctm, cs, color, alpha, cp);
}

void clipText(fz_context *ctx, fz_device *dev, const fz_text *text, fz_matrix ctm, fz_rect scissor)
{
    fz_clip_text(ctx, targetOf(ctx, dev), text, ctm, scissor);
}

void clipStrokeText(fz_context *ctx, fz_device *dev, const fz_text *text, const fz_stroke_state *stroke, fz_matrix ctm,
                    fz_rect scissor)
{
    fz_clip_stroke_text(ctx, targetOf(ctx, dev), text, stroke, ctm, scissor);
}

void ignoreText(fz_context *ctx, fz_device *dev, const fz_text *text, fz_matrix ctm)
{
    fz_ignore_text(ctx, targetOf(ctx, dev), text, ctm);
}

void fillShade(fz_context *ctx, fz_device *dev, fz_shade *shade, fz_matrix ctm, float alpha, fz_color_params cp)
{
    fz_fill_shade(ctx, targetOf(ctx, dev), shade, ctm, alpha, cp);
}

void fillImage(fz_context *ctx, fz_device *dev, fz_image *image, fz_matrix ctm, float alpha, fz_color_params cp)
{
    if (!overBudget(dev, image))
        fz_fill_image(ctx, targetOf(ctx, dev), image, ctm, alpha, cp);
}

void fillImageMask(fz_context *ctx, fz_device *dev, fz_image *image, fz_matrix ctm, fz_colorspace *cs,
                   const float *color, float alpha, fz_color_params cp)
{
    if (!overBudget(dev, image))
        fz_fill_image_mask(ctx, targetOf(ctx, dev), image, ctm, cs, color, alpha, cp);
}

void clipImageMask(fz_context *ctx, fz_device *dev, fz_image *image, fz_matrix ctm, fz_rect scissor)
{
    if (!overBudget(dev, image)) {
        fz_clip_image_mask(ctx, targetOf(ctx, dev), image, ctm, scissor);
        return;
    }
    // The clip must still be pushed for its pop: an empty one.
    fz_path *empty = fz_new_path(ctx);
    fz_try(ctx)
    {
        fz_clip_path(ctx, targetOf(ctx, dev), empty, 0, ctm, fz_empty_rect);
    }
    fz_always(ctx)
    {
        fz_drop_path(ctx, empty);
    }
    fz_catch(ctx) fz_rethrow(ctx);
}

void popClip(fz_context *ctx, fz_device *dev)
{
    fz_pop_clip(ctx, closingTarget(dev));
}

void beginMask(fz_context *ctx, fz_device *dev, fz_rect area, int luminosity, fz_colorspace *cs, const float *bc,
               fz_color_params cp)
{
    fz_begin_mask(ctx, targetOf(ctx, dev), area, luminosity, cs, bc, cp);
}

void endMask(fz_context *ctx, fz_device *dev)
{
    fz_end_mask(ctx, closingTarget(dev));
}

void beginGroup(fz_context *ctx, fz_device *dev, fz_rect area, fz_colorspace *cs, int isolated, int knockout,
                int blendmode, float alpha)
{
    fz_begin_group(ctx, targetOf(ctx, dev), area, cs, isolated, knockout, blendmode, alpha);
}

void endGroup(fz_context *ctx, fz_device *dev)
{
    fz_end_group(ctx, closingTarget(dev));
}

void dropLargeTile(fz_context *ctx, LargeTile &tile)
{
    fz_drop_device(ctx, tile.recorder);
    fz_drop_display_list(ctx, tile.list);
    tile = LargeTile();
}

// The pixels of the bitmap the target would allocate for the tile's cell.
std::uint64_t tilePixels(fz_rect view, fz_matrix ctm)
{
    const fz_rect r = fz_transform_rect(view, ctm);
    if (fz_is_empty_rect(r))
        return 0;
    const double w = std::ceil(double(r.x1)) - std::floor(double(r.x0));
    const double h = std::ceil(double(r.y1)) - std::floor(double(r.y0));
    const double pixels = w * h;
    return pixels >= 1e18 ? std::uint64_t(1e18) : std::uint64_t(pixels);
}

// The steps k (first, last) at which the cell [v0, v1] moved by k * step
// meets [a0, a1]; one step when step is 0.
bool tileSteps(float a0, float a1, float v0, float v1, float step, double &first, double &last)
{
    step = std::fabs(step);
    if (step < 1e-6f) {
        first = last = 0;
        return true;
    }
    first = std::floor((double(a0) - double(v1)) / step);
    last = std::ceil((double(a1) - double(v0)) / step);
    return std::isfinite(first) && std::isfinite(last) && last >= first;
}

int beginTile(fz_context *ctx, fz_device *dev, fz_rect area, fz_rect view, float xstep, float ystep, fz_matrix ctm,
              int id)
{
    auto *d = reinterpret_cast<GuardDevice *>(dev);
    fz_device *target = targetOf(ctx, dev);
    if (d->tile.recorder) {
        ++d->tile.nested;
        return fz_begin_tile_id(ctx, target, area, view, xstep, ystep, ctm, id);
    }
    if (tilePixels(view, ctm) <= kMaxTilePixels)
        return fz_begin_tile_id(ctx, target, area, view, xstep, ystep, ctm, id);

    // Too large for one bitmap: record the cell and draw it at each step.
    fz_try(ctx)
    {
        d->tile.list = fz_new_display_list(ctx, fz_infinite_rect);
        d->tile.recorder = fz_new_list_device(ctx, d->tile.list);
    }
    fz_catch(ctx)
    {
        dropLargeTile(ctx, d->tile);
        fz_rethrow(ctx);
    }
    d->tile.area = area;
    d->tile.view = view;
    d->tile.xstep = xstep;
    d->tile.ystep = ystep;
    d->tile.ctm = ctm;
    return 0;
}

// The part of the tile's cell (in pattern space) where its recording
// draws anything.
fz_rect drawnPartOfCell(fz_context *ctx, const LargeTile &tile)
{
    fz_rect drawn = fz_empty_rect;
    fz_device *bounds = fz_new_bbox_device(ctx, &drawn);
    fz_try(ctx)
    {
        fz_run_display_list(ctx, tile.list, bounds, fz_identity, fz_infinite_rect, nullptr);
        fz_close_device(ctx, bounds);
    }
    fz_always(ctx)
    {
        fz_drop_device(ctx, bounds);
    }
    fz_catch(ctx) fz_rethrow(ctx);
    if (fz_is_empty_rect(drawn))
        return fz_empty_rect;
    return fz_intersect_rect(tile.view, fz_transform_rect(drawn, fz_invert_matrix(tile.ctm)));
}

// Draws the recorded cell moved by step (in pattern space), clipped to the
// cell's outline moved alike.
void drawCopy(fz_context *ctx, fz_device *dev, const LargeTile &tile, const fz_path *outline, fz_point step)
{
    const fz_point shift = fz_transform_vector(step, tile.ctm);
    fz_clip_path(ctx, dev, outline, 0, fz_concat(fz_translate(step.x, step.y), tile.ctm), fz_infinite_rect);
    fz_try(ctx)
    {
        fz_run_display_list(ctx, tile.list, dev, fz_translate(shift.x, shift.y), fz_infinite_rect, nullptr);
    }
    fz_always(ctx)
    {
        fz_pop_clip(ctx, dev);
    }
    fz_catch(ctx) fz_rethrow(ctx);
}

// Draws a recorded tile: as a tile of only the part of its cell that is
// drawn when that fits one bitmap, else copy by copy at every step where
// the cell meets the area, each copy clipped to the cell; a pattern that
// would take more copies than that is left out. The copies land where a
// whole cell's would, their edges within a pixel (the target rounds each
// copy's place from the tile's own corner).
void drawLargeTile(fz_context *ctx, fz_device *dev, const LargeTile &tile)
{
    fz_device *target = reinterpret_cast<GuardDevice *>(dev)->target;
    const fz_rect cell = drawnPartOfCell(ctx, tile);
    if (fz_is_empty_rect(cell))
        return;
    if (tilePixels(cell, tile.ctm) <= kMaxTilePixels) {
        // Without an id: the target keeps no copy under the pattern's id.
        fz_begin_tile_id(ctx, target, tile.area, cell, tile.xstep, tile.ystep, tile.ctm, 0);
        fz_run_display_list(ctx, tile.list, dev, fz_identity, fz_infinite_rect, nullptr);
        fz_end_tile(ctx, target);
        return;
    }
    double x0, x1, y0, y1;
    if (!tileSteps(tile.area.x0, tile.area.x1, cell.x0, cell.x1, tile.xstep, x0, x1)
        || !tileSteps(tile.area.y0, tile.area.y1, cell.y0, cell.y1, tile.ystep, y0, y1)
        || (x1 - x0 + 1) * (y1 - y0 + 1) > kMaxTileCopies)
        return;
    fz_path *outline = fz_new_path(ctx);
    fz_try(ctx)
    {
        fz_rectto(ctx, outline, cell.x0, cell.y0, cell.x1, cell.y1);
        const float xstep = std::fabs(tile.xstep), ystep = std::fabs(tile.ystep);
        for (double y = y0; y <= y1; ++y)
            for (double x = x0; x <= x1; ++x)
                drawCopy(ctx, dev, tile, outline, fz_make_point(float(x * xstep), float(y * ystep)));
    }
    fz_always(ctx)
    {
        fz_drop_path(ctx, outline);
    }
    fz_catch(ctx) fz_rethrow(ctx);
}

void endTile(fz_context *ctx, fz_device *dev)
{
    auto *d = reinterpret_cast<GuardDevice *>(dev);
    if (!d->tile.recorder) {
        fz_end_tile(ctx, d->target);
        return;
    }
    if (d->tile.nested > 0) {
        --d->tile.nested;
        fz_end_tile(ctx, d->tile.recorder);
        return;
    }
    // The cell is recorded: play it back through this device, so that
    // cancelling and the limits apply to the copies too.
    LargeTile tile = d->tile;
    d->tile = LargeTile();
    fz_try(ctx)
    {
        fz_close_device(ctx, tile.recorder);
        drawLargeTile(ctx, dev, tile);
    }
    fz_always(ctx)
    {
        dropLargeTile(ctx, tile);
    }
    fz_catch(ctx) fz_rethrow(ctx);
}

void renderFlags(fz_context *ctx, fz_device *dev, int set, int clear)
{
    fz_render_flags(ctx, targetOf(ctx, dev), set, clear);
}

void setDefaultColorspaces(fz_context *ctx, fz_device *dev, fz_default_colorspaces *defaults)
{
    fz_set_default_colorspaces(ctx, targetOf(ctx, dev), defaults);
}

void beginLayer(fz_context *ctx, fz_device *dev, const char *name)
{
    fz_begin_layer(ctx, targetOf(ctx, dev), name);
}

void endLayer(fz_context *ctx, fz_device *dev)
{
    fz_end_layer(ctx, closingTarget(dev));
}

// A render ended inside a large tile's cell leaves its recording.
void dropGuard(fz_context *ctx, fz_device *dev)
{
    dropLargeTile(ctx, reinterpret_cast<GuardDevice *>(dev)->tile);
}

} // namespace

namespace vy {

fz_device *newRenderGuardDevice(fz_context *ctx, fz_device *target, std::uint64_t budget, SkippedImages *skipped)
{
    GuardDevice *d = fz_new_derived_device(ctx, GuardDevice);
    d->target = target;
    d->budget = budget;
    d->skipped = skipped;
    fz_device *dev = &d->super;
    dev->fill_path = fillPath;
    dev->stroke_path = strokePath;
    dev->clip_path = clipPath;
    dev->clip_stroke_path = clipStrokePath;
    dev->fill_text = fillText;
    dev->stroke_text = strokeText;
    dev->clip_text = clipText;
    dev->clip_stroke_text = clipStrokeText;
    dev->ignore_text = ignoreText;
    dev->fill_shade = fillShade;
    dev->fill_image = fillImage;
    dev->fill_image_mask = fillImageMask;
    dev->clip_image_mask = clipImageMask;
    dev->pop_clip = popClip;
    dev->begin_mask = beginMask;
    dev->end_mask = endMask;
    dev->begin_group = beginGroup;
    dev->end_group = endGroup;
    dev->begin_tile = beginTile;
    dev->end_tile = endTile;
    dev->render_flags = renderFlags;
    dev->set_default_colorspaces = setDefaultColorspaces;
    dev->begin_layer = beginLayer;
    dev->end_layer = endLayer;
    dev->drop_device = dropGuard;
    return dev;
}

} // namespace vy
