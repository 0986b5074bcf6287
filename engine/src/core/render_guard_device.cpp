// The device every render draws through: it ends the render at the next
// drawing operation once this thread's cancel token is cancelled (also
// deep inside Type 3 glyphs, where the renderer checks no cancel flag),
// leaves out images beyond the pixel budget and passes everything else on
// to its target.
#include "core/limits.h"

namespace {

struct GuardDevice
{
    fz_device super;
    fz_device *target;
    std::uint64_t budget;
    vy::SkippedImages *skipped;
};

// The target to pass a closing operation on to (never refused: closing
// runs while a cancelled render unwinds).
fz_device *closingTarget(fz_device *dev)
{
    return reinterpret_cast<GuardDevice *>(dev)->target;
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

int beginTile(fz_context *ctx, fz_device *dev, fz_rect area, fz_rect view, float xstep, float ystep, fz_matrix ctm,
              int id)
{
    return fz_begin_tile_id(ctx, targetOf(ctx, dev), area, view, xstep, ystep, ctm, id);
}

void endTile(fz_context *ctx, fz_device *dev)
{
    fz_end_tile(ctx, closingTarget(dev));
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
    return dev;
}

} // namespace vy
