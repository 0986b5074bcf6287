#pragma once

#include <vypdf_engine.h>

#include <QImage>
#include <QRectF>

#include <functional>

class VyPDFCancelToken;

// A page's drawing recorded under the engine lock (VyPDFPage::displayList):
// immutable, drawn without the engine lock by any thread, also while the
// page is edited or closed; it shows the revision it was recorded from.
class VyPDFDisplayList
{
public:
    // Takes over the engine's reference.
    VyPDFDisplayList(VYPDF_DISPLAYLIST p_handle, double p_widthPt, double p_heightPt);
    ~VyPDFDisplayList();
    VyPDFDisplayList(const VyPDFDisplayList &) = delete;
    VyPDFDisplayList &operator=(const VyPDFDisplayList &) = delete;

    // Images left out of a render for the pixel budget.
    struct Skipped
    {
        int count = 0;
        quint64 largest = 0;
    };

    // Draws the page as VyPDFPage::render does, into an image in
    // Format_ARGB32_Premultiplied (the engine's own pixel layout, so nothing
    // is converted on the way to the screen). p_bands: how many horizontal
    // bands the render pool draws at once; 0 chooses by the image size (one
    // for small images). Bands give the same pixels as one piece, except in
    // smooth shadings (a level or two). A null image when the size rounds
    // to nothing or p_cancel (may be null) was cancelled; a cancel stops
    // the bands being drawn at their next drawing operation, and no band
    // starts after it. p_bandDrawn (may be empty) hears of every band drawn
    // whole, on the thread that drew it.
    QImage render(double p_zoom, int p_viewRotation, const QRectF *p_clip, bool p_grayscale,
                  const VyPDFCancelToken *p_cancel, int p_bands = 0, Skipped *p_skipped = nullptr,
                  const std::function<void(int p_band)> &p_bandDrawn = {}) const;

    // The same drawing into p_target, an image of 32 bits a pixel
    // (Format_ARGB32_Premultiplied, or Format_RGB32: the engine draws an
    // opaque page, so its bytes are the same), filled white first: the part
    // of the whole page's pixels whose top-left corner is p_origin, as large
    // as the image. The image keeps its format, so a caller that hands it on
    // as RGB32 converts nothing. False when nothing could be drawn or
    // p_cancel was cancelled (the image then holds what was drawn).
    bool renderInto(QImage *p_target, const QPoint &p_origin, double p_zoom, int p_viewRotation, bool p_grayscale,
                    const VyPDFCancelToken *p_cancel, int p_bands = 0, Skipped *p_skipped = nullptr,
                    const std::function<void(int p_band)> &p_bandDrawn = {}) const;

    // True when both certainly draw the same pixels: the same contents of
    // the page at the same revision, no annotations or form layer with
    // anything in them. False when they may differ.
    bool drawsSameAs(const VyPDFDisplayList &p_other) const;

    // Pixels from which a render is drawn in bands when p_bands is 0.
    static constexpr qint64 BandingPixels = 2 * 1024 * 1024;

private:
    VYPDF_DISPLAYLIST m_handle = nullptr;
    double m_widthPt = 0.0;
    double m_heightPt = 0.0;
};
