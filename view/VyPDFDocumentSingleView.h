#pragma once

#include "VyPDFDocumentSingleViewBase.h"
#include "VyCursorDescription.h"
#include "VyPDFViewActionTypes.h"

#include "VyCommand.h"
#include "VyCommandManager.h"
#include "VyRepaintScedulable.h"

#include <QImage>
#include <QRect>

#include <functional>

class QToolBar;

// The interactive page view inside a scroll view: the view commands in its
// own command manager, the event path to the comment pop-ups and the active
// tool, the overlays over the rendered pages, scrolling and paging, and
// snapshots of the view.
class VyPDFDocumentSingleView : public VyPDFDocumentSingleViewBase, public VyCommandContext, public VyRepaintScedulable
{
    Q_OBJECT

public:
    VyPDFDocumentSingleView(QWidget *parent, VyPDFDocumentView *documentView, VyCommandManager *parentManager);
    ~VyPDFDocumentSingleView() override;

    VyCommandManager *commandManager() { return &m_commandManager; }
    bool isActive() const { return m_commandManager.isActive(); }
    void setActive(bool active);
    // Text editors on the pages repaint through the renderer, not update().
    void scheduleRepaint() override { requestRepaint(false, false, nullptr); }

    void setSplitPreview(const VyPDFSplitPreview &preview);
    const VyPDFSplitPreview &splitPreview() const { return m_splitPreview; }
    void invalidateLayout();

    QRect snapshotRect(int mode, const QRectF &rect);
    QImage grabImage(int mode, const QRectF &rect);

    // Scrolling and paging.
    void scrollTo(const QPointF &target, bool *atTop = nullptr, bool *atBottom = nullptr);
    void scrollBy(const QPointF &delta, bool mayTurnPage);
    void gotoPage(int how, int page, bool alignTop, bool keepPosition, bool applyConstraint);
    void ensureRectVisible(const QRectF &layoutRect);
    // The top of the first page, or (p_end) the bottom of the last one.
    void showDocumentEnd(bool p_end);
    void updateActualPageFromCenter();
    void applySliderAction(bool horizontal, int action, int value, int, int, int focusValue);
    void setActualPageNr(int page);

    int zoomConstraint() const { return m_zoomConstraint; }

    // Cursor layers: 0 default, 1 the active tool, 2 interactables, 3 form
    // filling, 4 comment pop-ups. The highest non-empty layer shows; layers
    // 2 and 3 count only while a hand tool (0 or 1) is active.
    void setCursorLayer(int layer, const VyCursorSpec &spec);
    const VyCursorSpec &cursorLayer(int layer) const;
    // The requirement now shown (empty: the arrow).
    VyCursorSpec shownCursor() const;
    void updateCursorFromLayers();

    // Zoom, view modes and rotation. zoomBy: how 0 one step out, 1 the value
    // (clamped), 2 one step in, 3 100 %; the anchor in widget pixels stays in
    // place (null: the viewport centre). A zoom asked for without
    // keepConstraint ends the zoom constraint.
    void zoomBy(int how, double value, const QPointF *anchor, bool keepConstraint);
    void zoomToRect(const QRectF &widgetRect);
    // 0 none, 1 complete page, 2 page width, 3 page height.
    void setViewConstraint(int constraint);
    void applyZoomConstraint(bool resetRecentZooms);
    const QList<double> &recentZooms() const { return m_recentZooms; }
    void setViewMode(int mode);
    void setRotation(int quarterTurns);
    void rotateView(bool back);
    void relayoutKeepingCenter();

    // View history: the view is recorded once it has been still for 500 ms.
    struct HistoryEntry
    {
        int rotation = 0;
        int viewMode = 0;
        double zoom = 1.0;
        QPointF scrollPosition;
        int actualPage = 0;
        int zoomConstraint = 0;
    };
    const QList<HistoryEntry> &viewHistory() const { return m_history; }
    int viewHistoryIndex() const { return m_historyIndex; }
    void stepViewHistory(bool back);
    void applyHistoryEntry();
    // Milliseconds of a monotonic clock; the history measures stillness with
    // it (replaceable for tests).
    using Clock = std::function<qint64()>;
    void setHistoryClock(const Clock &clock);
    static constexpr int HistoryStillMs = 500;
    // Whether a change waits to be recorded.
    bool isHistoryRecordingPending() const { return m_historyTimer.isActive(); }

    // PDF actions and destinations. executeAction runs the action's chain
    // and reports failures in warning boxes; the single kinds return true
    // when they ran or the user refused them, false with the message when
    // they failed.
    void executeAction(FPDF_ACTION action, const VyPDFActionOrigin *origin);
    // The action alone, without its Next actions (the form environment
    // hands them over one by one).
    void executeSingleAction(FPDF_ACTION action);
    void showActionWarning(const QString &message);
    bool executeGoToAction(FPDF_ACTION action, QString *message = nullptr);
    bool executeRemoteGoToAction(const QString &filePath, FPDF_ACTION action, QString *message = nullptr);
    bool executeLaunchAction(const QString &filePath, QString *message = nullptr);
    bool executeUriAction(const QString &uri, QString *message = nullptr);
    bool executeNamedAction(const QString &name, QString *message = nullptr);
    bool executeResetFormAction(FPDF_ACTION action);
    void gotoDestination(const VyPDFDestinationData &destination);
    VyPDFDestinationData destinationOfView();
    // A file named by an action: a relative path is taken in the folder of
    // the document's file, never in the working folder.
    QString resolveActionFilePath(const QString &path) const;

    // The floating toolbar over selected text.
    QToolBar *textSelectToolbar() const { return m_textSelectToolbar; }
    void setTextSelectToolbarShown(bool shown);
    void setTextSelectToolbarAnchor(int page, const QPointF &pdfUserPoint);
    bool isTextSelectToolbarShown() const { return m_toolbarWanted; }
    int textSelectToolbarPage() const { return m_toolbarPage; }
    QPointF textSelectToolbarAnchor() const { return m_toolbarAnchor; }

signals:
    void sGotFocus();

public slots:
    void onCustomContextMenuRequested(QPoint p_pos);
    void onViewHistoryAddTimerTimeout();

protected:
    bool event(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

    void viewChanged(VyPDFViewChangeCauses causes) override;
    void paintOverlays(QPainter *painter) override;

private:
    void runActionSteps(FPDF_ACTION action, const VyPDFActionOrigin *origin, bool wholeChain);
    void registerCommands();
    void buildTextSelectToolbar();
    void updateTextSelectToolbar();
    void updateJumpCommands();
    void updateScaleCommands();
    void updateConstraintCommands();
    void updateViewModeCommands();
    void updateHistoryCommands();
    bool checkActionSecurity(int kind, const QString &detail);
    void addHistoryEntry();
    // Maps the anchor to the page space, runs the change, and scrolls so the
    // same page point is at the anchor again. False when no page was found.
    bool keepingPointStill(const QPointF &anchor, VyPDFViewSpace space, const std::function<void()> &change);
    // Runs the change, lays the pages out again with the viewport centre
    // kept at the same spot of the page space, and refits the zoom.
    void relayoutAboutCentre(VyPDFViewSpace space, VyPDFViewChangeCause cause, const std::function<void()> &change);
    QRectF rowRectWithGap(int page);
    int firstPageOfRow(int row);

    VyCommandManager m_commandManager;
    VyCursorSpec m_cursorLayers[5];
    int m_zoomConstraint = 1;
    VyPDFSplitPreview m_splitPreview;
    QTimer m_historyTimer;
    QList<double> m_recentZooms;
    QList<HistoryEntry> m_history;
    int m_historyIndex = -1;
    bool m_historySuppress = false;
    Clock m_historyClock;
    qint64 m_lastChangeTime = 0;
    QToolBar *m_textSelectToolbar = nullptr;
    bool m_toolbarWanted = false;
    int m_toolbarPage = -1;
    QPointF m_toolbarAnchor;
};
