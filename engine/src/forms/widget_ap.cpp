// The engine's styled field appearances and the border entries of both
// looks.
#include "forms/widget_ap.h"

#include "annot/wrapper.h"
#include "forms/default_appearance.h"
#include "forms/fill_ap.h"
#include "forms/groups.h"
#include "forms/widget_drawing.h"
#include "forms/widget_resources.h"

#include <algorithm>
#include <set>

namespace vy {
namespace forms {

namespace {

// The appearance states: N, R, D.
enum State { Normal = 0, Rollover = 1, Down = 2 };
// Indexed by State, so the order must match the enumerators. The letters serve twice: as keys of
// "AP" and as the suffix of the shading names, where a face for Down ends in "D".
const char *const kStateKeys[] = {"N", "R", "D"};

// The palette of the styled look.
Color strokeColor(State s)
{
    // Rows follow State and hold red, green and blue from 0 to 255. setBorder takes the Normal row
    // for "MK" "BC", so a change there shows in both looks.
    static const int c[3][3] = {{81, 92, 119}, {73, 103, 176}, {54, 83, 150}};
    return rgb255(c[s][0], c[s][1], c[s][2]);
}

Color fillColor(State s)
{
    // Rollover shares the white of Normal; pressing is what darkens the ground of the frame.
    return s == Down ? rgb255(184, 191, 208) : rgb255(255, 255, 255);
}

Color textColor(State s)
{
    static const int c[3][3] = {{45, 51, 66}, {52, 74, 124}, {34, 54, 96}};
    return rgb255(c[s][0], c[s][1], c[s][2]);
}

// Width and height of the widget's "Rect" (0 without one).
void rectSize(const Pdf &pdf, pdf_obj *widget, float &w, float &h)
{
    // The zeros stay when "Rect" is not an array. Width and height are then 0, and the sizes
    // derived from them come out as 0 too.
    FS_RECTF r {0, 0, 0, 0};
    if (pdf.isArray(pdf.get(widget, "Rect")))
        checked(pdf.ctx(), [&] { r = annot::readRect(pdf.ctx(), widget, PDF_NAME(Rect)); });
    w = r.right - r.left;
    h = r.top - r.bottom;
}

enum class BorderKind { PushButton, Field, Radio };

// Writes one of "Border" and "BS" and deletes the other, because generatorBorder looks at "BS"
// first and a leftover one would hide the new "Border". For a 100 by 20 field the smaller side is
// 20: the width is 0.66 and the styled radius is 2. The width reaches its cap of 1 at a side of
// about 30.
void setBorder(const Pdf &pdf, pdf_obj *widget, bool styled, BorderKind kind)
{
    float w = 0, h = 0;
    rectSize(pdf, widget, w, h);
    const float m = std::min(w, h);
    const float width = std::min(0.033f * m, 1.0f);
    if (styled) {
        // Half the smaller side turns the rounded frame of a square radio into a circle; other
        // kinds get a tenth of it, at most 3.
        const float radius = kind == BorderKind::Radio ? 0.5f * m : std::min(0.1f * m, 3.0f);
        pdf.del(widget, "BS");
        pdf_obj *border = pdf.putNewArray(widget, "Border");
        pdf.pushReal(border, radius);
        pdf.pushReal(border, radius);
        pdf.pushReal(border, width);
    } else {
        pdf.del(widget, "Border");
        pdf_obj *bs = pdf.putNewDict(widget, "BS");
        pdf.putReal(bs, "W", width);
        // For "B" generatorBorder doubles the width it reads, so a push button with "W" 0.66 is
        // drawn with 1.32 in total, ring and band together.
        pdf.putName(bs, "S", kind == BorderKind::PushButton ? "B" : "S");
    }
    pdf_obj *mk = pdf.ensureDict(widget, "MK");
    fillColorArray(pdf, pdf.putNewArray(mk, "BC"), strokeColor(Normal));
    // A plain or styled push button gets a grey face in "MK", the other kinds a white one.
    const Color background = kind == BorderKind::PushButton ? rgb255(216, 224, 231) : rgb255(255, 255, 255);
    fillColorArray(pdf, pdf.putNewArray(mk, "BG"), background);
}

// What every generator prepares: the box (turned with "MK" "R"), the
// rotation, the captions of N, R and D, the flags and font size.
struct Prepared
{
    pdf_obj *ap = nullptr;
    Box box;
    int rotation = 0;
    std::string captions[3];
    float fontSize = 0;
};

// Creates "AP" when the widget has none, so the generators can prune it and write into it. Reads
// everything else without changing the widget.
Prepared prepare(const Pdf &pdf, pdf_obj *widget)
{
    Prepared p;
    p.ap = pdf.ensureDict(widget, "AP");
    float w = 0, h = 0;
    rectSize(pdf, widget, w, h);
    p.rotation = widgetRotation(pdf, widget);
    // The contents are drawn upright in a box at the origin and turned later by the form matrix,
    // so a quarter turn swaps the sides: a "Rect" of 100 by 20 at 90 degrees gives a box 20 wide
    // and 100 high.
    p.box = p.rotation == 90 || p.rotation == 270 ? Box {0, 0, h, w} : Box {0, 0, w, h};
    pdf_obj *mk = pdf.get(widget, "MK");
    if (pdf.isDict(mk)) {
        const auto caption = [&](const char *key, const std::string &fallback) {
            pdf_obj *v = pdf.get(mk, key);
            return v ? pdf.text(v) : fallback;
        };
        // The order matters, since each caption falls back on the one before: with "CA" alone all
        // three states show it, and with "CA" and "RC" the pressed state shows "RC". A key that is
        // present but empty counts as present and does not fall back.
        p.captions[Normal] = caption("CA", std::string());
        p.captions[Rollover] = caption("RC", p.captions[Normal]);
        p.captions[Down] = caption("AC", p.captions[Rollover]);
    }
    p.fontSize = fieldFontSize(pdf, widget);
    return p;
}

bool isInList(const std::string &key, std::initializer_list<const char *> list)
{
    for (const char *k : list)
        if (key == k)
            return true;
    return false;
}

// The numbers of the streams an appearance dictionary refers to: its
// direct streams and those of its state dictionaries.
void collectStreams(const Pdf &pdf, pdf_obj *ap, std::set<int> &numbers)
{
    for (int i = 0, n = pdf.dictLen(ap); i < n; ++i) {
        // Taken unresolved, because the object number of the reference is what gets collected.
        pdf_obj *raw = pdf.valueAtRaw(ap, i);
        if (pdf.isStream(raw)) {
            numbers.insert(pdf.numOf(raw));
            continue;
        }
        pdf_obj *sub = pdf.get(ap, pdf.keyAt(ap, i).c_str());
        for (int k = 0, m = pdf.isDict(sub) ? pdf.dictLen(sub) : 0; k < m; ++k) {
            pdf_obj *state = pdf.valueAtRaw(sub, k);
            if (pdf.isStream(state))
                numbers.insert(pdf.numOf(state));
        }
    }
}

// Streams still shown by the widget's kept entries or by its group's
// other kids: dropping such a stream must not delete it.
std::set<int> streamsInUse(const Pdf &pdf, pdf_obj *widget, pdf_obj *ap)
{
    // Must run after the entries have been removed from ap, or the dropped streams would still be
    // found there and count as in use.
    std::set<int> numbers;
    collectStreams(pdf, ap, numbers);
    const Node parent = parentOf(pdf, widget);
    pdf_obj *kids = parent ? pdf.get(parent.dict, "Kids") : nullptr;
    for (int i = 0, n = pdf.len(kids); i < n; ++i) {
        const Node kid = pdf.nodeAt(kids, i);
        // The widget itself is skipped among the kids, as its own "AP" was collected above.
        pdf_obj *kidAp = kid && kid.dict != widget ? pdf.get(kid.dict, "AP") : nullptr;
        if (pdf.isDict(kidAp))
            collectStreams(pdf, kidAp, numbers);
    }
    return numbers;
}

// Removes what the new appearance does not use: every key of "AP" not in
// keys, and under each key every entry whose name is not in states (for a
// stream, the entries of its dictionary). Streams dropped are deleted
// unless something kept still shows them.
void pruneAppearanceStates(const Pdf &pdf, pdf_obj *widget, pdf_obj *ap, std::initializer_list<const char *> keys,
                           const std::set<std::string> &states)
{
    // Works in two passes: first the entries are removed and their object numbers noted, then the
    // numbers are checked against what is still shown. Deleting at once could break a sibling that
    // shares the stream.
    std::vector<int> dropped;
    // The keys are copied before anything is deleted, since a deletion shifts the indices of the
    // dictionary being walked.
    std::vector<std::string> apKeys;
    for (int i = 0, n = pdf.dictLen(ap); i < n; ++i)
        apKeys.push_back(pdf.keyAt(ap, i));
    for (const std::string &key : apKeys) {
        pdf_obj *raw = pdf.getRaw(ap, key.c_str());
        pdf_obj *sub = pdf.get(ap, key.c_str());
        if (pdf.isDict(sub)) {
            std::vector<std::string> entries;
            for (int i = 0, n = pdf.dictLen(sub); i < n; ++i)
                entries.push_back(pdf.keyAt(sub, i));
            for (const std::string &entry : entries) {
                // With an empty set of states this drops every entry, which is how push buttons
                // and text fields lose the on and off streams of an earlier appearance.
                if (states.count(entry))
                    continue;
                pdf_obj *value = pdf.getRaw(sub, entry.c_str());
                if (pdf.isStream(value))
                    dropped.push_back(pdf.numOf(value));
                pdf.del(sub, entry.c_str());
            }
        }
        if (!isInList(key, keys)) {
            if (pdf.isStream(raw))
                dropped.push_back(pdf.numOf(raw));
            pdf.del(ap, key.c_str());
        }
    }
    if (dropped.empty())
        return;
    const std::set<int> inUse = streamsInUse(pdf, widget, ap);
    for (int num : dropped)
        if (!inUse.count(num))
            pdf.deleteObject(num);
}

// Writes content as the stream under key (and state) of "AP", reusing a
// stream already there, with the generated stream's entries.
bool writeAppearanceStream(const Pdf &pdf, pdf_obj *widget, pdf_obj *ap, const char *key, const std::string &state,
                           const Content &content, int kind, int rotation)
{
    if (!ap || !key || !*key)
        return false;
    // An empty state addresses the stream directly under key, as for push buttons and text fields;
    // check boxes and radios pass the name of the state.
    pdf_obj *stream = appearanceStreamAt(pdf, ap, key, state);
    float w = 0, h = 0;
    rectSize(pdf, widget, w, h);
    // Takes the unturned size of "Rect" together with the rotation, whereas the content was drawn
    // in the box that prepare had already swapped. Both must come from the same "Rect" and
    // rotation to fit each other.
    setFormGeometry(pdf, stream, appearanceMatrix(rotation, w, h));
    // The text blocks name the substitute font when they show it.
    const bool substitute = content.str().find("/" + std::string(kSubstituteFont) + " ") != std::string::npos;
    setAppearanceResources(pdf, pdf.ensureDict(stream, "Resources"), key, kind, substitute);
    pdf.setStreamData(stream, content.str());
    return true;
}

// ---- Text flags ------------------------------------------------------------------

unsigned alignmentFlag(const Pdf &pdf, pdf_obj *widget)
{
    // "Q" may sit on a parent field. A missing entry, one that is not an integer, or a value other
    // than 1 and 2 aligns left.
    pdf_obj *q = inherited(pdf, widget, "Q");
    const int value = pdf.isInt(q) ? pdf.toInt(q) : 0;
    return value == 1 ? TextCenter : value == 2 ? TextRight : TextLeft;
}

unsigned captionFlags(const Pdf &pdf, pdf_obj *widget)
{
    // Captions stay vertically centred even when they wrap, unlike the values of multi-line
    // fields, which start at the top.
    unsigned flags = TextVCenter | alignmentFlag(pdf, widget);
    if (fieldFlags(pdf, widget) & FlagMultiline)
        flags |= TextMultiLine | TextAutoReturn;
    return flags;
}

int maxLength(const Pdf &pdf, pdf_obj *widget)
{
    pdf_obj *v = inherited(pdf, widget, "MaxLen");
    // Negative lengths count as 0, which valueFlags and textFieldContent take as no comb cells.
    return pdf.isInt(v) ? std::max(pdf.toInt(v), 0) : 0;
}

unsigned valueFlags(const Pdf &pdf, pdf_obj *widget)
{
    const unsigned ff = fieldFlags(pdf, widget);
    unsigned flags = alignmentFlag(pdf, widget);
    flags |= (ff & FlagMultiline) ? (TextTop | TextMultiLine | TextAutoReturn) : TextVCenter;
    if (ff & FlagPassword)
        flags |= TextPassword;
    // A comb needs a positive "MaxLen", because that length is also the number of cells the width
    // is divided by. Password and file fields are laid out as plain text even when the comb flag
    // is set.
    if ((ff & FlagComb) && maxLength(pdf, widget) > 0 && !(ff & (FlagPassword | FlagFileSelect)))
        flags |= TextComb;
    return flags;
}

// ---- Contents ----------------------------------------------------------------------

PaintStyle framed(State s, float line)
{
    // The frame is filled as well as stroked, so its ground shows in the gap between the line and
    // the inset face.
    PaintStyle p;
    p.stroke = true;
    p.strokeColor = strokeColor(s);
    p.lineWidth = line;
    p.fill = true;
    p.fillColor = fillColor(s);
    return p;
}

PaintStyle shaded(const std::string &name)
{
    PaintStyle p;
    p.shading = true;
    p.shadingName = name;
    return p;
}

// Radius of a face inset in a frame of the smaller side m.
float innerRadius(float mi, float m)
{
    // This is the radius of the frame, min(0.1 * m, 3), scaled by mi / m, so the corners of face
    // and frame stay in proportion. With m 50 and mi 46 the frame has 3 and the face 2.76. The
    // test on m avoids a division by zero for an empty box.
    return m > 0 ? std::min(0.1f * mi, 3 * mi / m) : 0.0f;
}

Content pushButtonContent(const Pdf &pdf, const Box &box, State s, const std::string &caption, float fontSize,
                          unsigned flags)
{
    Content out;
    const float m = std::min(box.width(), box.height());
    const float line = std::min(0.033f * m, 1.0f);
    // Leaves a gap between frame and face: on a 100 by 20 button the line is 0.66 and the face
    // starts 1.32 from the edge.
    Box inner = box.deflated(2 * line);
    const float mi = std::min(inner.width(), inner.height());
    writeRoundedRect(out, box, std::min(0.1f * m, 3.0f), framed(s, line));
    // Moves the pressed face right and down by half the line width (y points up). This comes
    // before the caption is written, so the caption moves along with the face.
    if (s == Down)
        inner = inner.moved(0.5f * line, -0.5f * line);
    writeRoundedRect(out, inner, innerRadius(mi, m), shaded(kPushButtonShading + std::string(kStateKeys[s])));
    writeTextBlock(pdf, out, caption, kPushButtonFont, fontSize, textColor(s), inner, 0, 0, flags, 0);
    return out;
}

// The square at the left of a check box or radio and its caption area.
struct CheckLayout
{
    float g = 0;
    Box square;
    Box captionArea;
    float line = 0;
};

CheckLayout checkLayout(const Box &box)
{
    CheckLayout l;
    const float w = box.width(), h = box.height();
    l.g = std::min(w, h);
    // As wide as the smaller side and centred vertically: a box 20 wide and 50 high puts the
    // square between y 15 and 35.
    l.square = Box {0, h / 2 - l.g / 2, l.g, h / 2 + l.g / 2};
    // The gap grows with the square up to 5. In a box of 100 by 20 the caption starts at 23.3.
    l.captionArea = Box {l.g + std::min(0.165f * l.g, 5.0f), 0, w, h};
    l.line = std::min(0.033f * l.g, 1.0f);
    return l;
}

void writeCaption(const Pdf &pdf, Content &out, const Box &box, const CheckLayout &l, const std::string &caption,
                  State s, float fontSize, unsigned flags)
{
    // A square or upright box has no room beside the mark; there the area would have a negative
    // width, so the caption is left out.
    if (box.width() > l.captionArea.left)
        writeTextBlock(pdf, out, caption, kDefaultFieldFont, fontSize, textColor(s), l.captionArea, 0, 0, flags, 0);
}

Content checkBoxContent(const Pdf &pdf, const Box &box, State s, bool checked, const std::string &caption,
                        float fontSize, unsigned flags)
{
    Content out;
    const CheckLayout l = checkLayout(box);
    const float inset = std::min(0.066f * l.g, 2.0f);
    Box inner = l.square.deflated(2 * l.line);
    // Inset further than the face to keep the mark clear of its edge: for a side of 20, the face
    // starts at 1.32 and the mark at 2.64.
    Box mark = l.square.deflated(2 * l.line + inset);
    const float mi = std::min(inner.width(), inner.height());
    writeRoundedRect(out, l.square, std::min(0.1f * l.g, 3.0f), framed(s, l.line));
    // Face and mark move by the same amount, so the mark keeps its place on the pressed face. The
    // frame and the caption stay where they are.
    if (s == Down) {
        inner = inner.moved(0.5f * l.line, -0.5f * l.line);
        mark = mark.moved(0.5f * l.line, -0.5f * l.line);
    }
    writeRoundedRect(out, inner, innerRadius(mi, l.g), shaded(kCheckBoxShading + std::string(kStateKeys[s])));
    if (checked)
        writeCheckMark(out, mark, textColor(s));
    writeCaption(pdf, out, box, l, caption, s, fontSize, flags);
    return out;
}

Content radioButtonContent(const Pdf &pdf, const Box &box, State s, bool checked, const std::string &caption,
                           float fontSize, unsigned flags)
{
    Content out;
    const CheckLayout l = checkLayout(box);
    Box inner = l.square.deflated(2 * l.line);
    // A quarter of the side on all four sides leaves a dot half as wide as the button: 10 for a
    // side of 20.
    Box dot = l.square.deflated(0.25f * l.g);
    writeEllipse(out, l.square, framed(s, l.line));
    if (s == Down) {
        inner = inner.moved(0.5f * l.line, -0.5f * l.line);
        dot = dot.moved(0.5f * l.line, -0.5f * l.line);
    }
    writeEllipse(out, inner, shaded(kCheckBoxShading + std::string(kStateKeys[s])));
    if (checked) {
        // The dot has its own shading and an outline at half the width of the frame line.
        PaintStyle p = shaded(kRadioDotShading + std::string(kStateKeys[s]));
        p.stroke = true;
        p.strokeColor = strokeColor(s);
        p.lineWidth = 0.5f * l.line;
        writeEllipse(out, dot, p);
    }
    writeCaption(pdf, out, box, l, caption, s, fontSize, flags);
    return out;
}

Content textFieldContent(const Pdf &pdf, const Box &box, const std::string &value, float fontSize, unsigned flags,
                         int count)
{
    Content out;
    const float m = std::min(box.width(), box.height());
    const float line = std::min(0.033f * m, 1.0f);
    const Box inner = box.deflated(line);
    writeRoundedRect(out, box, std::min(0.1f * m, 3.0f), framed(Normal, line));
    // Cells narrower than 0.1 pt (a crafted MaxLen) make a plain field.
    if ((flags & TextComb) && count > 0 && !(inner.width() / float(count) >= 0.1f))
        flags &= ~unsigned(TextComb);
    if ((flags & TextComb) && count > 0) {
        out << "q\n" << line << " w\n";
        writeColorOperator(out, strokeColor(Normal), true);
        out << " 0 J 0 j"
            << "\n";
        // The frame already draws the outer edges, so count cells need count - 1 lines: for 4
        // cells on an inner width of 98.68 starting at 0.66, the first is at x 25.33. The
        // surrounding q and Q keep the line settings from the value below.
        for (int i = 1; i < count; ++i) {
            const float x = inner.left + (inner.right - inner.left) / float(count) * float(i);
            out << x << " " << inner.bottom << " m\n" << x << " " << inner.top << " l S\n";
        }
        out << "Q\n";
    }
    // "/Tx BMC" to "EMC" marks the part that viewers replace when the value changes. The frame and
    // comb lines stay outside it so that they survive such a change.
    out << "/Tx BMC ";
    writeTextBlock(pdf, out, value, kDefaultFieldFont, fontSize, textColor(Normal), inner, 0, 0, flags, count);
    out << "EMC\n";
    return out;
}

// The on-state of a check box or radio: the first key of "N" other than
// Off (and not empty), else the default state index.
std::string findOnStateName(const Pdf &pdf, pdf_obj *widget, int defaultStateIndex)
{
    const std::string name = firstOnState(pdf, widget, true);
    // Without a named on-state the index becomes the name, so index 2 gives "2".
    return name.empty() ? std::to_string(defaultStateIndex) : name;
}

template<typename Build>
void generateStates(const Pdf &pdf, const Node &widget, int kind, int defaultStateIndex, Build &&build)
{
    // The name has to be read before pruning, which removes the entries of "N" it is found in. It
    // is then kept along with "Off", so streams under these names can be reused.
    const std::string onState = findOnStateName(pdf, widget.dict, defaultStateIndex);
    Prepared p = prepare(pdf, widget.dict);
    pruneAppearanceStates(pdf, widget.dict, p.ap, {"N", "R", "D"}, {onState, "Off"});
    const unsigned flags = captionFlags(pdf, widget.dict);
    // Writes six streams, on and off for N, R and D. Off is drawn with the same frame, face and
    // caption, without the mark.
    for (State s : {Normal, Rollover, Down}) {
        for (bool on : {false, true}) {
            const Content content = build(p.box, s, on, p.captions[s], p.fontSize, flags);
            writeAppearanceStream(pdf, widget.dict, p.ap, kStateKeys[s], on ? onState : "Off", content, kind,
                                  p.rotation);
        }
    }
}

} // namespace

void setPushButtonBorder(const Pdf &pdf, pdf_obj *widget, bool styled)
{
    setBorder(pdf, widget, styled, BorderKind::PushButton);
}

void setFieldBorder(const Pdf &pdf, pdf_obj *widget, bool styled)
{
    setBorder(pdf, widget, styled, BorderKind::Field);
}

void setRadioButtonBorder(const Pdf &pdf, pdf_obj *widget, bool styled)
{
    setBorder(pdf, widget, styled, BorderKind::Radio);
}

void generatePushButtonAP(const Pdf &pdf, const Node &widget)
{
    Prepared p = prepare(pdf, widget.dict);
    // No state names are kept, because a push button has one stream directly under each of the
    // three keys.
    pruneAppearanceStates(pdf, widget.dict, p.ap, {"N", "R", "D"}, {});
    const unsigned flags = captionFlags(pdf, widget.dict);
    for (State s : {Normal, Rollover, Down}) {
        const Content content = pushButtonContent(pdf, p.box, s, p.captions[s], p.fontSize, flags);
        writeAppearanceStream(pdf, widget.dict, p.ap, kStateKeys[s], std::string(), content, VyPDFFieldType_PushButton,
                              p.rotation);
    }
}

void generateCheckBoxAP(const Pdf &pdf, const Node &widget, int defaultStateIndex)
{
    generateStates(pdf, widget, VyPDFFieldType_CheckBox, defaultStateIndex,
                   [&](const Box &box, State s, bool on, const std::string &caption, float size, unsigned flags) {
                       return checkBoxContent(pdf, box, s, on, caption, size, flags);
                   });
}

void generateRadioButtonAP(const Pdf &pdf, const Node &widget, int defaultStateIndex)
{
    generateStates(pdf, widget, VyPDFFieldType_RadioButton, defaultStateIndex,
                   [&](const Box &box, State s, bool on, const std::string &caption, float size, unsigned flags) {
                       return radioButtonContent(pdf, box, s, on, caption, size, flags);
                   });
}

void generateTextFieldAP(const Pdf &pdf, const Node &widget)
{
    Prepared p = prepare(pdf, widget.dict);
    // A text field has a normal look alone, so "R" and "D" are removed and their streams deleted
    // unless a sibling shows them.
    pruneAppearanceStates(pdf, widget.dict, p.ap, {"N"}, {});
    const std::string value = valueText(pdf, inherited(pdf, widget.dict, "V"));
    const Content content =
            textFieldContent(pdf, p.box, value, p.fontSize, valueFlags(pdf, widget.dict), maxLength(pdf, widget.dict));
    writeAppearanceStream(pdf, widget.dict, p.ap, "N", std::string(), content, VyPDFFieldType_TextField, p.rotation);
}

bool hasGeneratedMark(const Pdf &pdf, pdf_obj *widget)
{
    pdf_obj *v = pdf.get(widget, annot::kGeneratedAPKey);
    int on = 0;
    // A missing entry or one that is not a boolean reads as false in MuPDF.
    checked(pdf.ctx(), [&] { on = pdf_to_bool(pdf.ctx(), v); });
    return on != 0;
}

void setGeneratedMark(const Pdf &pdf, pdf_obj *widget)
{
    pdf.putBool(widget, annot::kGeneratedAPKey, true);
}

float fieldFontSize(const Pdf &pdf, pdf_obj *widget)
{
    const std::string da = fieldDAString(pdf, widget);
    if (da.empty())
        return 0;
    const DefaultAppearance parsed = parseDefaultAppearance(da);
    // A DA with "12 Tf" gives 12, one with "0 Tf" gives 0.
    return parsed.hasFont && parsed.size > 0 ? parsed.size : 0.0f;
}

// Checks first and changes the widget afterwards, but the form's resources are ensured before any
// check. The plain look gets its border entries and the mark, without streams from here.
bool buildAppearance(const Pdf &pdf, const Node &widget, bool force)
{
    if (!ensureAcroFormResources(pdf))
        return false;
    const int kind = fieldKind(pdf, widget.dict);
    if (!isWidget(pdf, widget.dict) || kind < VyPDFFieldType_PushButton || kind > VyPDFFieldType_TextField)
        return false;
    const bool generated = hasGeneratedMark(pdf, widget.dict);
    // A widget that was not built here keeps its own appearance unless forced; leaving it alone
    // counts as success.
    if (!force && !generated)
        return true;
    const bool styled = fieldUIStyle(pdf, widget.dict) == 1;
    if (kind == VyPDFFieldType_PushButton) {
        setPushButtonBorder(pdf, widget.dict, styled);
        if (styled)
            generatePushButtonAP(pdf, widget);
    } else {
        if (kind == VyPDFFieldType_RadioButton)
            setRadioButtonBorder(pdf, widget.dict, styled);
        else
            setFieldBorder(pdf, widget.dict, styled);
        if (styled) {
            if (isCheckOrRadio(kind)) {
                // The position among the parent's kids serves as the on-state name where "N" has
                // none, so that siblings get different names.
                int position = -1;
                if (!kidIndexInParent(pdf, widget, position) || position < 0)
                    return false;
                if (kind == VyPDFFieldType_CheckBox)
                    generateCheckBoxAP(pdf, widget, position);
                else
                    generateRadioButtonAP(pdf, widget, position);
            } else if (kind == VyPDFFieldType_TextField) {
                generateTextFieldAP(pdf, widget);
            }
        }
    }
    // Set last, so later calls without force rebuild this widget.
    if (!generated)
        setGeneratedMark(pdf, widget.dict);
    return true;
}

} // namespace forms
} // namespace vy
