/*
 * Answers what formatting the next comment gets and takes changes to it, from one of two sources
 * picked by the stored tool id. With a drawing tool active, queries and changes use the members
 * here; with tool 0 they pass to the selected comment and leave the members alone, the eraser
 * width aside. onToolActivated() stores the id, which switches the source, then loads what the
 * tool uses and brings both colours in line with its permitted types. Opacity, width, dashes and
 * icon carry over from tool to tool.
 */
#include "VyPDFCommentToolFormatting.h"

#include "VyPDFDocumentViewInteraction.h"
#include "VyPDFInteractionManager.h"

#include "VyPDFAnnotationHelper.h"

#include <cmath>

namespace {
// Folds type and opacity into one colour: types 2 and 4 get the opacity as alpha, anything else
// comes out transparent. Callers can therefore test the alpha alone: type 1 at opacity 1.0 still
// has alpha 0.
QColor withAlpha(int p_type, QColor p_color, double p_opacity)
{
    if (p_type != 2 && p_type != 4)
        return Qt::transparent;
    p_color.setAlphaF(qBound(0.0, p_opacity, 1.0));
    return p_color;
}

double clampedOpacity(double p_value)
{
    return std::isfinite(p_value) ? qBound(0.0, p_value, 1.0) : 1.0;
}

// Negative, NaN and infinite widths become 0, not the default width: -3 gives 0 and 2.5 stays 2.5.
double positiveOrZero(double p_value)
{
    return std::isfinite(p_value) && p_value > 0 ? p_value : 0.0;
}

// The first of 2, 4, 1 that the mask allows.
int firstAllowedType(int p_mask)
{
    // The order is a preference: mask 6 (2 and 4) gives 2 and mask 5 (1 and 4) gives 4, so type 1
    // comes out only when neither of the others is allowed.
    for (int type : {2, 4, 1})
        if (p_mask & type)
            return type;
    return 0;
}

QVector<float> toFloats(const QVector<qreal> &p_values)
{
    QVector<float> out;
    out.reserve(p_values.size());
    for (qreal v : p_values)
        out << float(v);
    return out;
}
} // namespace

VyPDFCommentToolFormatting::VyPDFCommentToolFormatting(VyPDFDocumentView *p_documentView)
    : VyPDFToolFormatting(p_documentView)
{ }

QColor VyPDFCommentToolFormatting::defaultStrokeColor(int p_toolId)
{
    // 0 stands for a tool without a comment kind. Tool 22, the one with an eraser width, is not in
    // the chain below and so ends up black like an unknown id.
    int subtype = 0;
    if (p_toolId == 8 || p_toolId == 9)
        subtype = FPDF_ANNOT_HIGHLIGHT;
    else if (p_toolId == 10 || p_toolId == 11)
        subtype = FPDF_ANNOT_UNDERLINE;
    else if (p_toolId == 12 || p_toolId == 13)
        subtype = FPDF_ANNOT_SQUIGGLY;
    else if (p_toolId == 14 || p_toolId == 15)
        subtype = FPDF_ANNOT_STRIKEOUT;
    else if (p_toolId == 21)
        subtype = FPDF_ANNOT_INK;
    else if (p_toolId == 23 || p_toolId == 24)
        subtype = FPDF_ANNOT_LINE;
    else if (p_toolId == 25)
        subtype = FPDF_ANNOT_SQUARE;
    else if (p_toolId == 26)
        subtype = FPDF_ANNOT_CIRCLE;
    else if (p_toolId == 27)
        subtype = FPDF_ANNOT_POLYGON;
    else if (p_toolId == 28)
        subtype = FPDF_ANNOT_POLYLINE;
    else if (p_toolId == 29)
        subtype = FPDF_ANNOT_TEXT;
    return subtype ? VyPDFAnnotationHelper::defaultColor(subtype) : QColor(Qt::black);
}

VyPDFCommentInteractable *VyPDFCommentToolFormatting::selectedComment() const
{
    if (!routed())
        return nullptr;
    VyPDFInteractionManager *manager = vyInteractionManager(documentView());
    // qobject_cast gives null for a null pointer and for an object of another class, so a primary
    // selection that is not a comment counts as no selection.
    return manager ? qobject_cast<VyPDFCommentInteractable *>(manager->primary().data()) : nullptr;
}

// ---- Queries ------------------------------------------------------------------

VyPDFCommentColor VyPDFCommentToolFormatting::strokeColor() const
{
    if (!routed())
        return {m_strokeType, m_strokeColor};
    VyPDFCommentInteractable *c = selectedComment();
    return c ? c->strokeColor() : VyPDFCommentColor {4, Qt::black};
}

int VyPDFCommentToolFormatting::strokeColorPossibleTypes() const
{
    if (!routed())
        return m_strokeTypes;
    VyPDFCommentInteractable *c = selectedComment();
    return c ? c->strokeColorPossibleTypes() : 0;
}

QColor VyPDFCommentToolFormatting::strokeColorWithOpacity() const
{
    if (!routed())
        return withAlpha(m_strokeType, m_strokeColor, m_strokeOpacity);
    VyPDFCommentInteractable *c = selectedComment();
    return c ? c->strokeColorWithOpacity() : QColor(Qt::black);
}

double VyPDFCommentToolFormatting::strokeOpacity() const
{
    if (!routed())
        return m_strokeOpacity;
    VyPDFCommentInteractable *c = selectedComment();
    return c ? c->opacity() : 1.0;
}

bool VyPDFCommentToolFormatting::strokeOpacityAvailable() const
{
    return routed() ? selectedComment() != nullptr : m_strokeOpacityAvailable;
}

VyPDFCommentColor VyPDFCommentToolFormatting::fillColor() const
{
    if (!routed())
        return {m_fillType, m_fillColor};
    VyPDFCommentInteractable *c = selectedComment();
    return c ? c->fillColor() : VyPDFCommentColor {4, Qt::black};
}

int VyPDFCommentToolFormatting::fillColorPossibleTypes() const
{
    if (!routed())
        return m_fillTypes;
    VyPDFCommentInteractable *c = selectedComment();
    return c ? c->fillColorPossibleTypes() : 0;
}

QColor VyPDFCommentToolFormatting::fillColorWithOpacity() const
{
    if (!routed())
        return withAlpha(m_fillType, m_fillColor, m_fillOpacity);
    VyPDFCommentInteractable *c = selectedComment();
    return c ? c->fillColorWithOpacity() : QColor(Qt::black);
}

double VyPDFCommentToolFormatting::fillOpacity() const
{
    if (!routed())
        return m_fillOpacity;
    VyPDFCommentInteractable *c = selectedComment();
    // A selected comment has a single opacity, the one strokeOpacity() returns too. Both opacity
    // setters write it, so while routed a change to the fill's also changes the stroke's.
    return c ? c->opacity() : 1.0;
}

bool VyPDFCommentToolFormatting::fillOpacityAvailable() const
{
    return routed() ? selectedComment() != nullptr : m_fillOpacityAvailable;
}

double VyPDFCommentToolFormatting::strokeWidth() const
{
    if (!routed())
        return m_strokeWidth;
    VyPDFCommentInteractable *c = selectedComment();
    return c ? c->strokeWidth() : 2.0;
}

bool VyPDFCommentToolFormatting::strokeWidthAvailable() const
{
    if (!routed())
        return m_strokeWidthAvailable;
    VyPDFCommentInteractable *c = selectedComment();
    return c && c->strokeWidthAvailable();
}

QVector<qreal> VyPDFCommentToolFormatting::dashPattern() const
{
    if (!routed())
        return m_dashPattern;
    QVector<qreal> out;
    if (VyPDFCommentInteractable *c = selectedComment())
        for (float v : c->dashPattern())
            out << qreal(v);
    return out;
}

bool VyPDFCommentToolFormatting::dashPatternAvailable() const
{
    if (!routed())
        return m_dashPatternAvailable;
    VyPDFCommentInteractable *c = selectedComment();
    return c && c->dashPatternAvailable();
}

int VyPDFCommentToolFormatting::lineStartStyle() const
{
    if (!routed())
        return m_lineStartStyle;
    VyPDFCommentInteractable *c = selectedComment();
    return c ? c->lineStartStyle() : 0;
}

int VyPDFCommentToolFormatting::lineEndStyle() const
{
    if (!routed())
        return m_lineEndStyle;
    VyPDFCommentInteractable *c = selectedComment();
    return c ? c->lineEndStyle() : 0;
}

bool VyPDFCommentToolFormatting::lineStartAvailable() const
{
    if (!routed())
        return m_lineStartAvailable;
    // One flag of the comment covers both ends, so lineStartAvailable() and lineEndAvailable()
    // agree while routed.
    VyPDFCommentInteractable *c = selectedComment();
    return c && c->lineEndingsAvailable();
}

bool VyPDFCommentToolFormatting::lineEndAvailable() const
{
    if (!routed())
        return m_lineEndAvailable;
    VyPDFCommentInteractable *c = selectedComment();
    return c && c->lineEndingsAvailable();
}

int VyPDFCommentToolFormatting::icon() const
{
    if (!routed())
        return m_icon;
    VyPDFCommentInteractable *c = selectedComment();
    return c ? c->icon() : 9;
}

bool VyPDFCommentToolFormatting::iconAvailable() const
{
    if (!routed())
        return m_iconAvailable;
    VyPDFCommentInteractable *c = selectedComment();
    return c && c->iconAvailable();
}

// ---- Changes ------------------------------------------------------------------

void VyPDFCommentToolFormatting::setStrokeColor(int p_type, const QColor &p_color, bool p_useDefault)
{
    // Type 0 is dropped before routing, so it reaches neither the selected comment nor the
    // members.
    if (p_type == 0)
        return;
    if (routed()) {
        if (VyPDFCommentInteractable *c = selectedComment())
            c->setStrokeColor(p_type, p_color, p_useDefault);
        // Returns even when no comment is selected: a change made with tool 0 must not leak into
        // the formatting of the next drawing tool.
        return;
    }
    // Callers must pass a type from m_strokeTypes: the mask is not tested here, only in
    // onToolActivated().
    m_strokeType = p_type;
    // Type 1 leaves m_strokeColor as it was; the stored type alone makes the stroke transparent in
    // withAlpha().
    if (p_type == 4)
        m_strokeColor = p_color;
    else if (p_type == 2)
        m_strokeColor = p_useDefault ? defaultStrokeColor(m_toolId) : p_color;
}

void VyPDFCommentToolFormatting::setFillColor(int p_type, const QColor &p_color, bool p_useDefault)
{
    if (p_type == 0)
        return;
    if (routed()) {
        if (VyPDFCommentInteractable *c = selectedComment())
            c->setFillColor(p_type, p_color, p_useDefault);
        return;
    }
    m_fillType = p_type;
    if (p_type == 4)
        m_fillColor = p_color;
    else if (p_type == 2)
        m_fillColor = p_useDefault ? QColor(Qt::white) : p_color;
}

void VyPDFCommentToolFormatting::setStrokeOpacity(double p_opacity)
{
    if (routed()) {
        if (VyPDFCommentInteractable *c = selectedComment())
            c->setOpacity(clampedOpacity(p_opacity));
        return;
    }
    m_strokeOpacity = clampedOpacity(p_opacity);
}

void VyPDFCommentToolFormatting::setFillOpacity(double p_opacity)
{
    if (routed()) {
        if (VyPDFCommentInteractable *c = selectedComment())
            c->setOpacity(clampedOpacity(p_opacity));
        return;
    }
    m_fillOpacity = clampedOpacity(p_opacity);
}

void VyPDFCommentToolFormatting::setStrokeWidth(double p_width)
{
    if (routed()) {
        if (VyPDFCommentInteractable *c = selectedComment())
            c->setStrokeWidth(positiveOrZero(p_width));
        return;
    }
    m_strokeWidth = positiveOrZero(p_width);
}

void VyPDFCommentToolFormatting::setEraserWidth(double p_width)
{
    m_eraserWidth = positiveOrZero(p_width);
}

void VyPDFCommentToolFormatting::setDashPattern(const QVector<qreal> &p_pattern)
{
    if (routed()) {
        if (VyPDFCommentInteractable *c = selectedComment())
            c->setDashPattern(toFloats(p_pattern));
        return;
    }
    m_dashPattern = p_pattern;
}

void VyPDFCommentToolFormatting::setLineStartStyle(int p_style)
{
    if (routed()) {
        if (VyPDFCommentInteractable *c = selectedComment())
            c->setLineStartStyle(p_style);
        return;
    }
    m_lineStartStyle = p_style;
}

void VyPDFCommentToolFormatting::setLineEndStyle(int p_style)
{
    if (routed()) {
        if (VyPDFCommentInteractable *c = selectedComment())
            c->setLineEndStyle(p_style);
        return;
    }
    m_lineEndStyle = p_style;
}

void VyPDFCommentToolFormatting::setIcon(int p_icon)
{
    if (routed()) {
        if (VyPDFCommentInteractable *c = selectedComment())
            c->setIcon(p_icon);
        return;
    }
    m_icon = p_icon;
}

// ---- Tool changes ----------------------------------------------------------------

void VyPDFCommentToolFormatting::onToolActivated(int p_id)
{
    // Must come first: routed() reads m_toolId, and after a switch from tool 0 the colour setters
    // called at the end would otherwise still go to the selected comment.
    m_toolId = p_id;
    // Tool 0 leaves flags, masks and colours as the last tool set them; apart from the eraser's,
    // they are not read while routed.
    if (p_id == 0)
        return;
    // One line of the table of what a tool uses. stroke and fill are masks of permitted types (1,
    // 2 and 4 added up), 0 for no such colour.
    struct Row
    {
        int stroke;
        bool strokeOpacity;
        int fill;
        bool fillOpacity;
        bool strokeWidth;
        bool eraserWidth;
        bool dashes;
        bool lineEndings;
        bool icon;
    };
    Row row {0, false, 0, false, false, false, false, false, false};
    // Mask 6 is 2 + 4, so these tools cannot turn the stroke off; only tools 25 to 27, with mask
    // 7, also permit type 1.
    if (p_id >= 8 && p_id <= 15)
        row = {6, true, 0, true, false, false, false, false, false};
    else if (p_id == 29)
        row = {6, true, 0, true, false, false, false, false, true};
    else if (p_id == 21)
        row = {6, true, 0, true, true, false, false, false, false};
    else if (p_id == 22)
        row = {0, false, 0, false, false, true, false, false, false};
    else if (p_id == 23 || p_id == 24 || p_id == 28)
        row = {6, true, 5, true, true, false, true, false, false};
    else if (p_id >= 25 && p_id <= 27)
        row = {7, true, 5, true, true, false, true, false, false};
    m_strokeTypes = row.stroke;
    m_strokeOpacityAvailable = row.strokeOpacity;
    m_fillTypes = row.fill;
    m_fillOpacityAvailable = row.fillOpacity;
    m_strokeWidthAvailable = row.strokeWidth;
    m_eraserWidthAvailable = row.eraserWidth;
    m_dashPatternAvailable = row.dashes;
    m_lineStartAvailable = m_lineEndAvailable = row.lineEndings;
    m_iconAvailable = row.icon;
    // Replaces a type the new tool does not permit. Going from tool 25 with type 1 to tool 8, 6 &
    // 1 is 0, firstAllowedType(6) gives 2 and the stroke takes the default colour of tool 8.
    if (m_strokeTypes != 0 && (m_strokeType == 0 || !(m_strokeTypes & m_strokeType)))
        setStrokeColor(firstAllowedType(m_strokeTypes), m_strokeColor, true);
    // With mask 5 a fill of type 2 turns into type 4 and keeps its present colour, since type 4
    // stores the colour passed in.
    if (m_fillTypes != 0 && (m_fillType == 0 || !(m_fillTypes & m_fillType)))
        setFillColor(firstAllowedType(m_fillTypes), m_fillColor, true);
    // Repeated for a type that was kept, because a type 2 colour belongs to the tool: from tool 8
    // to 10 it changes from the highlight to the underline default. Type 4 writes back the same
    // colour and type 1 changes none. A type 2 colour set earlier with p_useDefault false is
    // replaced here too.
    setStrokeColor(m_strokeType, m_strokeColor, true);
    setFillColor(m_fillType, m_fillColor, true);
}
