#pragma once

#include "VyCursorDescription.h"

#include <vypdf_annot.h>

#include <QColor>
#include <QObject>
#include <QPixmap>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

class QMouseEvent;
class QPainter;
class QTextDocument;
class QTimer;
class VyPDFDocumentSingleView;

// The window of one Popup annotation on one page, drawn by us over the
// pages: geometry per view, a cached pixmap, pointer handling (focus, move,
// resize, close) and the delayed write-back of its text. Values that may
// stand in the comment or in the Popup annotation follow the source rule:
// the parent when it is a supported markup annotation that has the key.
class VyPDFCommentPopup : public QObject
{
    Q_OBJECT

public:
    static constexpr double MinimumSizePx = 50;

    VyPDFCommentPopup(FPDF_DOCUMENT p_document, VYPDF_ANNOTDICT p_popup, VYPDF_ANNOTDICT p_parent, int p_page);
    ~VyPDFCommentPopup() override;

    FPDF_DOCUMENT document() const { return m_document; }
    VYPDF_ANNOTDICT popupAnnotation() const { return m_popup; }
    VYPDF_ANNOTDICT parentAnnotation() const { return m_parent; }
    int page() const { return m_page; }
    bool isFocused() const { return m_focused; }
    bool isOpen() const;
    bool isTextNote() const;
    bool hasPendingTextChange() const;
    const VyCursorSpec &requiredCursor() const { return m_requiredCursor; }
    bool isHighlighted() const { return m_highlighted; }

    // The stored text: RC when the source has it (isRichText), else Contents.
    QString richText() const;
    bool isRichText() const;
    // Fills a document with the text (rich or plain, as stored).
    void loadText(QTextDocument *p_document) const;
    QString author() const;
    QString subject() const;
    QString modificationDateText() const;
    // RC (the HTML given, as PDF rich text), Contents and M of the parent, or
    // of the Popup annotation without a supported parent.
    void setText(const QString &p_plain, const QString &p_richText);

    void setFocused(bool p_focused) { m_focused = p_focused; }
    void setOpen(bool p_open);
    void markDirty() { m_dirty = true; }
    void setRequiredCursor(const VyCursorSpec &p_cursor);

    void updateGeometry(VyPDFDocumentSingleView *p_view);
    void render();
    void paint(VyPDFDocumentSingleView *p_view, QPainter *p_painter, bool p_isCurrentView);
    void updateHighlight(VyPDFDocumentSingleView *p_view);

    void mouseMoveEvent(VyPDFDocumentSingleView *p_view, QMouseEvent *p_event);
    void mousePressEvent(VyPDFDocumentSingleView *p_view, QMouseEvent *p_event);
    void mouseReleaseEvent(VyPDFDocumentSingleView *p_view, QMouseEvent *p_event);

    void restartTextChangedDelay();
    void stopTextChangedDelay();

    QRectF frameRect() const { return m_frameWidget; }
    QRectF contentRect() const { return m_contentWidget; }
    QRectF closeRect() const { return m_closeWidget; }
    QRectF rightGripRect() const { return m_rightGripWidget; }
    const QPixmap &pixmap() const { return m_pixmap; }

    // The filled triangle from the comment's rectangle to the window.
    static QPolygon connector(const QRect &p_parent, const QRect &p_window);

signals:
    void sRequestFocus(VyPDFCommentPopup *p_popup);
    void sRequiredCursorChanged(const VyCursorSpec &p_cursor);
    void sTextChangedDelayed(VyPDFCommentPopup *p_popup);

public slots:
    void onTextChangedDelayed();

private:
    VYPDF_ANNOTDICT sourceFor(const char *p_key) const;
    VYPDF_ANNOTDICT textSource() const;
    bool parentSupported() const;
    QColor baseColor() const;
    bool usable() const;

    FPDF_DOCUMENT m_document;
    VYPDF_ANNOTDICT m_popup;
    VYPDF_ANNOTDICT m_parent;
    int m_page;
    bool m_focused = false;
    bool m_hovered = false;
    bool m_highlighted = false;
    // /Open as last read (construction, painting, setOpen): the pointer
    // handlers, run at every mouse move, use it.
    bool m_open = false;
    bool m_textNote = false; // the parent is a text note (subtypes never change)
    QRectF m_frameLocal, m_frameWidget, m_contentLocal, m_contentWidget, m_closeLocal, m_closeWidget, m_iconLocal,
            m_iconWidget, m_titleLocal, m_titleWidget, m_dateLocal, m_dateWidget, m_leftGripLocal, m_leftGripWidget,
            m_rightGripLocal, m_rightGripWidget, m_parentWidget;
    bool m_dragging = false;
    QPointF m_pressPosition;
    QPointF m_pressTopLeft;
    QSizeF m_pressSize {-1, -1};
    bool m_resizing = false;
    bool m_pressInLeftGrip = false;
    QPixmap m_pixmap;
    bool m_dirty = true;
    QColor m_color;
    VyCursorSpec m_requiredCursor;
    QTimer *m_delayTimer = nullptr;
};
