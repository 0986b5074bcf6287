// Push buttons: captions and icons in the three faces.
#include "forms/fill_ap_impl.h"

namespace vy {
namespace forms {
namespace fillap {

namespace {

// How an icon is fitted into its rectangle (MK IF): scaled always, only
// when bigger, only when smaller, or never; proportionally or not; placed
// by A.
struct IconFit
{
    // Only 'B', 'S' and 'N' are tested for when the icon is written, so any other letter acts like
    // 'A' and scales it always.
    char when = 'A';
    bool proportional = true;
    // Shares of the free space that go to the left of and below the icon: 0 puts it at the left or
    // bottom edge, 1 at the right or top.
    float left = 0.5f, bottom = 0.5f;
    // When set, the face is laid out in the whole window, border included, instead of the client
    // rectangle.
    bool fittingBounds = false;
};

// Starts from the defaults and overwrites what IF gives, so a button without MK or IF gets a
// proportional, centred icon.
IconFit iconFitOf(const Pdf &pdf, pdf_obj *mk)
{
    IconFit fit;
    pdf_obj *f = pdf.isDict(mk) ? pdf.get(mk, "IF") : nullptr;
    if (!pdf.isDict(f))
        return fit;
    const std::string sw = pdf.bytes(pdf.get(f, "SW"));
    // Only the first letter counts; the test for an empty string must come before sw[0] is read.
    if (!sw.empty())
        fit.when = sw[0];
    fit.proportional = pdf.bytes(pdf.get(f, "S")) != "A";
    pdf_obj *a = pdf.get(f, "A");
    // An array with fewer than two entries is ignored as a whole, which keeps the icon centred.
    if (pdf.len(a) >= 2) {
        fit.left = pdf.toReal(pdf.at(a, 0));
        fit.bottom = pdf.toReal(pdf.at(a, 1));
    }
    pdf_obj *fb = pdf.get(f, "FB");
    int bounds = 0;
    checked(pdf.ctx(), [&] { bounds = pdf_to_bool(pdf.ctx(), fb); });
    fit.fittingBounds = bounds != 0;
    return fit;
}

struct Icon
{
    // The object number goes into the resource reference and the alias into the Do operator; a
    // null stream means the state has no icon.
    int num = 0;
    pdf_obj *stream = nullptr;
    std::string alias;
};

// An icon stream of MK (I, RI, IX), named (its "Name", given a default
// when missing).
Icon iconOf(const Pdf &pdf, pdf_obj *mk, const char *key, const char *defaultName)
{
    Icon icon;
    // The raw entry is still the reference, from which the object number is read; the resolved
    // stream is fetched separately below.
    pdf_obj *raw = pdf.isDict(mk) ? pdf.getRaw(mk, key) : nullptr;
    if (!pdf.isStream(raw))
        return icon;
    icon.num = pdf.numOf(raw);
    icon.stream = pdf.get(mk, key);
    // This writes into the icon stream itself. If two MK entries refer to the same stream, the
    // first call names it and the later one reads that name back.
    if (!pdf.has(icon.stream, "Name"))
        pdf.putBytes(icon.stream, "Name", defaultName);
    icon.alias = pdf.bytes(pdf.get(icon.stream, "Name"));
    return icon;
}

void writeIcon(const Pdf &pdf, Content &out, const IconFit &fit, const Icon &icon, const Box &rect)
{
    // The negated comparisons also turn away a NaN size, which would otherwise reach the content
    // stream.
    if (!icon.stream || icon.alias.empty() || !(rect.width() > 0) || !(rect.height() > 0))
        return;
    FS_RECTF bbox {0, 0, 0, 0};
    fz_matrix matrix = fz_identity;
    checked(pdf.ctx(), [&] {
        bbox = annot::readRect(pdf.ctx(), icon.stream, PDF_NAME(BBox));
        matrix = pdf_dict_get_matrix(pdf.ctx(), icon.stream, PDF_NAME(Matrix));
    });
    const float imageW = std::fabs(bbox.right - bbox.left), imageH = std::fabs(bbox.top - bbox.bottom);
    if (!(imageW > 0) || !(imageH > 0))
        return;
    // The scale starts at 1 on both axes, and each case changes an axis only where its own
    // condition holds. 'B' can therefore shrink the width and leave the height alone until the
    // proportional step evens them out.
    float sx = 1, sy = 1;
    const float plateW = rect.width(), plateH = rect.height();
    switch (fit.when) {
    case 'B':
        if (plateW < imageW)
            sx = plateW / imageW;
        if (plateH < imageH)
            sy = plateH / imageH;
        break;
    case 'S':
        if (plateW > imageW)
            sx = plateW / imageW;
        if (plateH > imageH)
            sy = plateH / imageH;
        break;
    case 'N':
        break;
    default:
        sx = plateW / imageW;
        sy = plateH / imageH;
        break;
    }
    // The smaller factor wins so that both sides fit. A 200 x 50 icon in a 100 x 50 plate has
    // factors 0.5 and 1, so it is drawn at 0.5 as 100 x 25.
    if (fit.proportional)
        sx = sy = std::min(sx, sy);
    // With the 100 x 25 icon in a 50 high plate and bottom 0.5, oy is 12.5. An unscaled icon
    // larger than the plate gets a negative offset, and the clip below cuts off the overhang.
    const float ox = (plateW - imageW * sx) * fit.left, oy = (plateH - imageH * sy) * fit.bottom;
    // Do applies the form's own Matrix; putting its inverse in front cancels it, so that only the
    // scale and offset computed here place the icon.
    const fz_matrix inverse = fz_invert_matrix(matrix);
    out << "q\n"
        << rect.left << " " << rect.bottom << " " << plateW << " " << plateH << " re W n\n"
        << sx << " 0 0 " << sy << " " << (rect.left + ox) << " " << (rect.bottom + oy) << " cm\n"
        << inverse.a << " " << inverse.b << " " << inverse.c << " " << inverse.d << " " << inverse.e << " " << inverse.f
        << " cm\n"
        << "0 g 0 G 1 w /" << icon.alias << " Do\n"
        << "Q\n";
}

// The caption and icon of one state, laid out by TP in rect.
Content pushButtonFace(const Pdf &pdf, FieldFont &font, const Box &rect, const IconFit &fit, const Icon &icon,
                       const std::string &caption, const Color &text, int layout)
{
    const float autoScale = 1.0f / 3.0f;
    VariableText label(font.fonts);
    label.setAlignment(1);
    applySize(label, font.size);
    label.setPlateRect(rect);
    // This first layout, in the full rectangle, only measures the caption; it is laid out again
    // once its final rectangle is known.
    label.layout(caption);
    const Box content = label.contentRect();
    // A layout that leaves one of these untouched relies on a default Box having no area: the size
    // tests further on then skip that part.
    Box labelRect, iconRect;
    const bool hasIcon = icon.stream != nullptr;
    const bool automatic = isZero(font.size);
    switch (layout) {
    case 1:
        iconRect = rect;
        break;
    case 2: // icon above the caption
    case 3: // icon below the caption
        if (!hasIcon) {
            labelRect = rect;
            break;
        }
        {
            // With automatic font size the caption gets a third of the height: in a 60 high
            // rectangle 20 goes to the caption and 40 to the icon. With a fixed size it gets its
            // measured height.
            const float h = automatic ? rect.height() * autoScale : content.height();
            // A fixed-size caption too tall for the rectangle takes all of it, and the icon is
            // dropped.
            if (!automatic && rect.bottom + h > rect.top) {
                labelRect = rect;
            } else if (layout == 2) {
                labelRect = Box {rect.left, rect.bottom, rect.right, rect.bottom + h};
                iconRect = Box {rect.left, labelRect.top, rect.right, rect.top};
            } else {
                labelRect = Box {rect.left, rect.top - h, rect.right, rect.top};
                iconRect = Box {rect.left, rect.bottom, rect.right, labelRect.bottom};
            }
        }
        break;
    case 4: // icon left of the caption
    case 5: // icon right of the caption
        if (!hasIcon) {
            labelRect = rect;
            break;
        }
        {
            float w = content.width();
            if (automatic) {
                const float full = rect.width();
                // Automatic size gives the caption at least a third of the width, more if its text
                // needs it. In a 90 wide rectangle a 20 wide text gets 30 and a 50 wide one gets
                // 50; from 90 on it takes everything and the icon is dropped.
                w = content.width() < full * autoScale ? full * autoScale : content.width();
                if (!(content.width() < full * autoScale) && !(content.width() < full)) {
                    labelRect = rect;
                    break;
                }
            } else if (rect.left + w > rect.right) {
                labelRect = rect;
                break;
            }
            if (layout == 4) {
                labelRect = Box {rect.right - w, rect.bottom, rect.right, rect.top};
                iconRect = Box {rect.left, rect.bottom, labelRect.left, rect.top};
            } else {
                labelRect = Box {rect.left, rect.bottom, rect.left + w, rect.top};
                iconRect = Box {labelRect.right, rect.bottom, rect.right, rect.top};
            }
        }
        break;
    case 6:
        labelRect = rect;
        iconRect = rect;
        break;
    // Layout 0 and unknown values show the caption alone, even when there is an icon.
    default:
        labelRect = rect;
        break;
    }
    Content inner;
    // The icon goes first so that in layout 6, where both share the rectangle, the caption is
    // painted over it.
    writeIcon(pdf, inner, fit, icon, iconRect);
    if (labelRect.width() > 0 && labelRect.height() > 0) {
        label.setPlateRect(labelRect);
        label.layout(caption);
        // Half the difference between text and rectangle height centres the caption vertically: 12
        // high text in a 20 high rectangle gives -4.
        const float offsetY = (label.contentRect().height() - labelRect.height()) / 2.0f;
        const std::string words = label.content(0, offsetY, true);
        if (!words.empty()) {
            inner << "BT\n";
            inner.color(text, false);
            inner << words << "ET\n";
        }
    }
    Content out;
    if (!inner.str().empty())
        out << "q\n"
            << rect.left << " " << rect.bottom << " " << rect.width() << " " << rect.height() << " re W n\n"
            << inner.str() << "Q\n";
    return out;
}

// Must run after writeStream for the same key, because it adds the icon to the resources of the
// stream found under AP. The alias has to be the one writeIcon put before Do.
void addIcon(const Pdf &pdf, pdf_obj *widget, const char *key, const Icon &icon)
{
    if (!icon.stream || icon.num <= 0)
        return;
    pdf_obj *stream = pdf.get(pdf.get(widget, "AP"), key);
    pdf_obj *xobjects = pdf.putNewDict(pdf.ensureDict(stream, "Resources"), "XObject");
    pdf.putRef(xobjects, icon.alias.c_str(), icon.num);
}

} // namespace

void resetPushButton(const Pdf &pdf, pdf_obj *widget, const FillWidget &w)
{
    pdf_obj *mk = pdf.get(widget, "MK");
    pdf_obj *tp = pdf.isDict(mk) ? pdf.get(mk, "TP") : nullptr;
    const int layout = pdf.isNumber(tp) ? pdf.toInt(tp) : 0;
    const IconFit fit = iconFitOf(pdf, mk);
    const Box faceRect = fit.fittingBounds ? w.window : clientRect(w);
    const bool hasMk = pdf.isDict(mk);
    std::string captions[3] = {hasMk ? normalCaption(pdf, widget, "CA") : std::string(),
                               hasMk ? normalCaption(pdf, widget, "RC") : std::string(),
                               hasMk ? normalCaption(pdf, widget, "AC") : std::string()};
    // One font serves all three faces, so the captions of all states are handed over together.
    FieldFont font = fieldFont(pdf, widget, captions[0] + captions[1] + captions[2]);
    Icon icons[3] = {iconOf(pdf, mk, "I", "ImgA"), iconOf(pdf, mk, "RI", "ImgB"), iconOf(pdf, mk, "IX", "ImgC")};

    Content normal = frame(w, w.window, w.background);
    normal << pushButtonFace(pdf, font, faceRect, fit, icons[0], captions[0], w.text, layout).str();
    writeStream(pdf, widget, w, "N", std::string(), normal, &font);
    addIcon(pdf, widget, "N", icons[0]);
    const std::string mode = pdf.bytes(pdf.get(widget, "H"));
    // Only these two highlight modes get rollover and pressed faces; for the others, D and R left
    // from an earlier appearance are removed.
    if (mode != "P" && mode != "T") {
        removeKeys(pdf, widget, {"D", "R"});
        return;
    }
    // The normal face steps in only when both parts are missing: a button with RC but no RI shows
    // no icon on rollover.
    if (captions[1].empty() && !icons[1].stream) {
        captions[1] = captions[0];
        icons[1] = icons[0];
    }
    Content rollover = frame(w, w.window, w.background);
    rollover << pushButtonFace(pdf, font, faceRect, fit, icons[1], captions[1], w.text, layout).str();
    writeStream(pdf, widget, w, "R", std::string(), rollover, &font);
    addIcon(pdf, widget, "R", icons[1]);
    if (captions[2].empty() && !icons[2].stream) {
        captions[2] = captions[0];
        icons[2] = icons[0];
    }
    // Only the frame uses the changed border. faceRect still comes from w, so caption and icon are
    // laid out in the same rectangle in every state.
    FillWidget down = w;
    down.border = downBorder(w.border);
    Content pressed = frame(down, w.window, minus(w.background, 0.25f));
    pressed << pushButtonFace(pdf, font, faceRect, fit, icons[2], captions[2], w.text, layout).str();
    writeStream(pdf, widget, w, "D", std::string(), pressed, &font);
    addIcon(pdf, widget, "D", icons[2]);
}

} // namespace fillap

} // namespace forms
} // namespace vy
