#pragma once

#include "VyPDFDocumentSingleViewBase.h"

#include "VyCommand.h"
#include "VyCommandManager.h"

#include <QImage>
#include <QRect>

class QToolBar;

// The interactive page view inside a scroll view: the view commands in its
// own command manager, the event path to the comment pop-ups and the active
// tool, the overlays over the rendered pages, scrolling and paging, and
// snapshots of the view.
class VyPDFDocumentSingleView : public VyPDFDocumentSingleViewBase, public VyCommandContext
{
    Q_OBJECT

public:
    VyPDFDocumentSingleView(QWidget* parent, VyPDFDocumentView* documentView, VyCommandManager* parentManager);
    ~VyPDFDocumentSingleView() override;

    VyCommandManager* commandManager() { return &m_commandManager; }
    bool isActive() const { return m_commandManager.isActive(); }
    void setActive(bool active);

    void setSplitPreview(const VyPDFSplitPreview& preview);
    const VyPDFSplitPreview& splitPreview() const { return m_splitPreview; }
    void invalidateLayout();

    QRect snapshotRect(int mode, const QRectF& rect);
    QImage grabImage(int mode, const QRectF& rect);

    // Scrolling and paging.
    void scrollTo(const QPointF& target, bool* atTop = nullptr, bool* atBottom = nullptr);
    void scrollBy(const QPointF& delta, bool mayTurnPage);
    void gotoPage(int how, int page, bool alignTop, bool keepPosition, bool applyConstraint);
    void ensureRectVisible(const QRectF& layoutRect);
    void updateActualPageFromCenter();
    void applySliderAction(bool horizontal, int action, int value, int, int, int focusValue);
    void setActualPageNr(int page);

    int zoomConstraint() const { return m_zoomConstraint; }

    // The floating toolbar over selected text.
    QToolBar* textSelectToolbar() const { return m_textSelectToolbar; }
    void setTextSelectToolbarShown(bool shown);
    void setTextSelectToolbarAnchor(int page, const QPointF& pdfUserPoint);
    bool isTextSelectToolbarShown() const { return m_toolbarWanted; }
    int textSelectToolbarPage() const { return m_toolbarPage; }
    QPointF textSelectToolbarAnchor() const { return m_toolbarAnchor; }

signals:
    void sGotFocus();

public slots:
    void onCustomContextMenuRequested(QPoint p_pos);
    void onViewHistoryAddTimerTimeout();

protected:
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

    void viewChanged(VyPDFViewChangeCauses causes) override;
    void paintOverlays(QPainter* painter) override;

private:
    void registerCommands();
    void buildTextSelectToolbar();
    void updateTextSelectToolbar();
    void updateJumpCommands();
    void updateScaleCommands();
    void updateConstraintCommands();
    void updateViewModeCommands();
    void applyZoomConstraint(bool);
    QRectF rowRectWithGap(int page);
    int firstPageOfRow(int row);

    VyCommandManager m_commandManager;
    int m_zoomConstraint = 1;
    VyPDFSplitPreview m_splitPreview;
    QTimer m_historyTimer;
    QToolBar* m_textSelectToolbar = nullptr;
    bool m_toolbarWanted = false;
    int m_toolbarPage = -1;
    QPointF m_toolbarAnchor;
};
