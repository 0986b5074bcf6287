#pragma once

#include "VyPDFAnnotationInteractable.h"
#include "VyPDFTool.h"

#include <QColor>
#include <QVector>

// The formatting a new comment gets from the active comment tool: colours
// with their types (1 none, 2 the tool's default colour, 4 chosen), opacity,
// widths, dash pattern, line endings and note icon, and which of them the
// tool uses. While the plain hand tool (0) is active it keeps nothing of its
// own: queries and changes go to the primary selected comment, and without
// one the queries answer fallbacks and changes do nothing. The eraser width
// is always its own. Values live in memory for the life of the view.
class VyPDFCommentToolFormatting : public VyPDFToolFormatting
{
public:
    explicit VyPDFCommentToolFormatting(VyPDFDocumentView *p_documentView);

    // The default stroke colour of the comments a tool draws (black for
    // tools that name no comment kind).
    static QColor defaultStrokeColor(int p_toolId);

    int currentToolId() const { return m_toolId; }

    VyPDFCommentColor strokeColor() const;
    int strokeColorPossibleTypes() const;
    QColor strokeColorWithOpacity() const;
    double strokeOpacity() const;
    bool strokeOpacityAvailable() const;
    VyPDFCommentColor fillColor() const;
    int fillColorPossibleTypes() const;
    QColor fillColorWithOpacity() const;
    double fillOpacity() const;
    bool fillOpacityAvailable() const;
    double strokeWidth() const;
    bool strokeWidthAvailable() const;
    double eraserWidth() const { return m_eraserWidth; }
    bool eraserWidthAvailable() const { return m_eraserWidthAvailable; }
    QVector<qreal> dashPattern() const;
    bool dashPatternAvailable() const;
    int lineStartStyle() const;
    int lineEndStyle() const;
    bool lineStartAvailable() const;
    bool lineEndAvailable() const;
    int icon() const;
    bool iconAvailable() const;

    void setStrokeColor(int p_type, const QColor &p_color, bool p_useDefault);
    void setFillColor(int p_type, const QColor &p_color, bool p_useDefault);
    void setStrokeOpacity(double p_opacity);
    void setFillOpacity(double p_opacity);
    void setStrokeWidth(double p_width);
    void setEraserWidth(double p_width);
    void setDashPattern(const QVector<qreal> &p_pattern);
    void setLineStartStyle(int p_style);
    void setLineEndStyle(int p_style);
    void setIcon(int p_icon);

    void onActiveToolChanged(int p_oldId, int p_newId) override { }
    void onToolActivated(int p_id) override;

private:
    // The primary selected comment while tool 0 is active, else null.
    VyPDFCommentInteractable *selectedComment() const;
    bool routed() const { return m_toolId == 0; }

    int m_toolId = -1;
    int m_strokeTypes = 6;
    int m_strokeType = 2;
    QColor m_strokeColor = Qt::black;
    bool m_strokeOpacityAvailable = true;
    double m_strokeOpacity = 1.0;
    int m_fillTypes = 5;
    int m_fillType = 1;
    QColor m_fillColor = Qt::white;
    bool m_fillOpacityAvailable = true;
    double m_fillOpacity = 1.0;
    bool m_strokeWidthAvailable = true;
    double m_strokeWidth = 2.0;
    bool m_eraserWidthAvailable = true;
    double m_eraserWidth = 5.0;
    bool m_dashPatternAvailable = false;
    QVector<qreal> m_dashPattern;
    bool m_lineStartAvailable = false;
    int m_lineStartStyle = 0;
    bool m_lineEndAvailable = false;
    int m_lineEndStyle = 0;
    bool m_iconAvailable = false;
    int m_icon = 9;
};
