#pragma once

#include "VyRepaintScedulable.h"
#include "VyTextCursor.h"
#include "VyTextDocument.h"

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QTimer>
#include <QTransform>

class QAction;
class QKeyEvent;
class QMenu;
class QMouseEvent;
class QPainter;
class QWidget;
class VyFTFontDBFace;
class VyStateBasedUndoRedoHistory;

// The interactive editor of one text document. It owns no widget: its owner
// hands it every event with the widget it came from, the transform from
// document points to that widget, and asks it to paint. A feature mask says
// which operations the user may perform, so that one editor serves free text
// boxes, page numbers, headers, footers and watermarks.
class VyPDFTextEditor : public QObject
{
    Q_OBJECT
public:
    // Widgets whose repaints go through them rather than QWidget::update.
    using RepaintScedulable = VyRepaintScedulable;

    enum Feature {
        FeatureCaret = 2,
        FeatureEditText = 4,
        FeatureColor = 8,
        FeatureOpacity = 16,
        FeatureFontFace = 32,
        FeatureFontSize = 64,
        FeatureStyle = 128,
        FeatureAlignment = 256,
        FeatureVerticalAlignment = 512,
        FeatureCharacterSpacing = 1024,
        FeatureLineSpacing = 2048
    };

    static constexpr int DelayedContentMs = 500;
    static constexpr int MaxUndoSteps = 100;
    static constexpr qint64 MaxUndoCost = 1048576;

    VyPDFTextEditor();
    ~VyPDFTextEditor() override;

    VyTextDocument *document() { return m_document; }
    VyTextCursor *cursor() { return m_cursor; }
    VyStateBasedUndoRedoHistory *history() const { return m_history; }

    // ---- Owner settings
    void setSizePt(const QSizeF &p_size);
    void setSizeMode(int p_mode);
    void setTabStopDistance(double p_distance);
    void setRenderMode(int p_mode);
    void setVerticalTextAlignment(VyTextAlignment p_alignment);
    void setTransform(const QTransform &p_transform);
    QTransform transform() const { return m_transform; }
    void setEnabledFeatures(int p_features) { m_enabledFeatures = p_features; }
    int enabledFeatures() const { return m_enabledFeatures; }
    bool hasFeature(int p_feature) const { return (m_enabledFeatures & p_feature) == p_feature; }
    void setWholeDocumentMode(bool p_on) { m_wholeDocumentMode = p_on; }
    bool wholeDocumentMode() const { return m_wholeDocumentMode; }
    void setRemoveTextAreaEnabled(bool p_on) { m_removeTextAreaEnabled = p_on; }
    bool isDocumentModified() const;
    void clearDocumentModified();
    QByteArray contentBytes();
    // Loading stored content (cause ContentLoaded) into a fresh history
    // makes it the oldest undo step, so undo never goes back to an empty box.
    void setContent(const QByteArray &p_bytes, VyTextDocumentChangeCauses p_causes);
    void replaceText(const QString &p_text);

    // ---- Undo history (the owner may keep it between editing periods)
    void setHistory(VyStateBasedUndoRedoHistory *p_history);
    // The caller owns the history; pending changes get their step first.
    VyStateBasedUndoRedoHistory *takeHistory();

    // ---- Formatting (each needs its feature)
    void setColor(const QColor &p_color);
    void setFontFace(const VyFTFontDBFace *p_face);
    void setFontSize(double p_size);
    void setStyleFlag(int p_style, bool p_on);
    void setAlignment(int p_alignment);
    void setLineSpacing(double p_lineSpacing);
    void setCharacterSpacing(double p_spacing);
    void setVerticalAlignment(VyTextAlignment p_alignment);
    VyTextCharFormat currentCharFormat() const;
    VyTextBlockFormat currentBlockFormat() const;
    bool currentStyleDiffers() const;

    // ---- Caret placement by the owner (feature 2)
    void setCursorFromPoint(const QPointF &p_point);
    void setCursorFromViewPoint(const QPointF &p_point);

    // ---- Events
    void keyPressEvent(QWidget *p_widget, QKeyEvent *p_event);
    void mousePressEvent(QWidget *p_widget, QMouseEvent *p_event);
    void mouseMoveEvent(QWidget *p_widget, QMouseEvent *p_event);
    void mouseReleaseEvent(QWidget *p_widget, QMouseEvent *p_event, bool p_allowContextMenu);
    void mouseDoubleClickEvent(QWidget *p_widget, QMouseEvent *p_event);

    // ---- Painting
    void paint(QPainter *p_painter);
    QRectF boundingRect() const;

    // Fills a menu with the context menu's entries; the returned action is
    // "Remove text area" (null when that part is left out).
    QAction *buildContextMenu(QMenu *p_menu);
    int mouseMode() const { return m_mouseMode; }
    int dropPosition() const { return m_dropPosition; }
    bool isCaretHidden() const { return m_caretHidden; }

signals:
    void sDelayedContentChanged();
    void sSizeChanged(QSizeF p_newSize);
    void sOccupiedSizeChanged(QSizeF p_newOccupiedSize);
    void sCursorChanged(int p_oldPosition, int p_oldAnchor, int p_newPosition, int p_newAnchor);
    void sTabStopDistanceChanged(double p_newDistance);
    void sVerticalTextAligmentChanged(VyTextAlignment p_newAlign);
    void sDeleteRequest();
    void sContextMenuClosed();
    void sRequestAddContextMenuOptionsExtraActions(QMenu *p_optionsMenu);

public slots:
    void onCursorBlinkTimerTimeout();
    void onDocumentContentChanged(VyTextDocumentChangeCauses p_causes);
    void onDelayedContentChangedTimerTimeout();
    void onSizeChanged(QSizeF p_newSize);
    void onOccupiedSizeChanged(QSizeF p_newOccupiedSize);
    void onTabStopDistanceChanged(double p_newDistance);
    void onVerticalTextAligmentChanged(VyTextAlignment p_newAlign);
    void onUndoRedoHistoryApplyStateRequested(VyUndoRedoState *p_state);
    void onCursorChanged(int p_oldPosition, int p_oldAnchor, int p_newPosition, int p_newAnchor);
    void copyOrCut(bool p_cut);
    void copy();
    void cut();
    void paste();

private:
    void connectHistory();
    void recordUndoStep();
    void requestRepaint();
    void restartCaret();
    // The document point under a widget position, rounded to whole points.
    QPointF mapFromWidget(const QPoint &p_position) const;
    int hitPosition(const QPoint &p_position) const;
    void showContextMenu(const QPoint &p_globalPosition);
    void storeWidget(QWidget *p_widget);

    QPointer<QWidget> m_widget;
    VyTextDocument *m_document;
    VyTextCursor *m_cursor;
    QTransform m_transform;
    QTransform m_inverseTransform;
    QTimer *m_cursorBlinkTimer;
    bool m_caretHidden = false;
    int m_contentChangeCauses = 0;
    QTimer *m_delayedContentTimer;
    VyStateBasedUndoRedoHistory *m_history = nullptr;
    int m_mouseMode = 0;
    QPoint m_pressPosition;
    int m_dropPosition = -1;
    int m_enabledFeatures = -1;
    bool m_wholeDocumentMode = false;
    bool m_removeTextAreaEnabled = true;
};
