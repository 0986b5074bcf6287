#pragma once

#include "VyPDFViewTypes.h"

#include <QWidget>

class QScrollBar;
class VyCommandManager;
class VyPDFDocumentRulerView;
class VyPDFDocumentSingleView;
class VyPDFDocumentSingleViewBase;
class VyPDFDocumentView;
class VyScrollBar;

// One pane of a document view: a single view framed by scroll bars, the
// split handles from which a second pane is dragged out, and rulers.
class VyPDFDocumentScrollView : public QWidget
{
    Q_OBJECT

public:
    VyPDFDocumentScrollView(QWidget *parent, VyPDFDocumentView *documentView, VyCommandManager *manager);

    VyPDFDocumentView *documentView() const { return m_documentView; }
    VyPDFDocumentSingleView *singleView() const { return m_singleView; }
    VyScrollBar *horizontalScrollBar() const { return m_horizontalScrollBar; }
    VyScrollBar *verticalScrollBar() const { return m_verticalScrollBar; }
    QWidget *horizontalSplitHandle() const { return m_horizontalSplitHandle; }
    QWidget *verticalSplitHandle() const { return m_verticalSplitHandle; }
    VyPDFDocumentRulerView *cornerRuler() const { return m_cornerRuler; }
    VyPDFDocumentRulerView *horizontalRuler() const { return m_horizontalRuler; }
    VyPDFDocumentRulerView *verticalRuler() const { return m_verticalRuler; }

    bool rulersVisible() const { return m_rulersVisible; }
    void setRulersVisible(bool visible);
    bool splitHandlesEnabled() const { return m_splitHandlesEnabled; }
    void setSplitHandlesEnabled(bool enabled);

    void updateScrollBars();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Page Up and Page Down, which the single view leaves to its frame, move
    // one screen as the scroll bar's page steps do.
    void keyPressEvent(QKeyEvent *event) override;

private slots:
    void onVerticalScrollBarSliderActionTriggered(int p_action);
    void onHorizontalScrollBarSliderActionTriggered(int p_action);
    void onHorizontalScrollBarMousePosRelToSliderChanged();
    void onVerticalScrollBarMousePosRelToSliderChanged();
    void onSingleView_ViewChanged(VyPDFViewChangeCauses p_causes);

private:
    void applySliderAction(bool horizontal, int action);

    VyPDFDocumentView *m_documentView = nullptr;
    VyPDFDocumentSingleView *m_singleView = nullptr;
    VyScrollBar *m_horizontalScrollBar = nullptr;
    VyScrollBar *m_verticalScrollBar = nullptr;
    QWidget *m_horizontalSplitHandle = nullptr;
    QWidget *m_verticalSplitHandle = nullptr;
    bool m_splitHandlesEnabled = true;
    VyPDFDocumentRulerView *m_cornerRuler = nullptr;
    VyPDFDocumentRulerView *m_horizontalRuler = nullptr;
    VyPDFDocumentRulerView *m_verticalRuler = nullptr;
    bool m_rulersVisible = false;
};

// A ruler beside a single view measuring its pages in the unit chosen for
// measuring ("measure/unit"); kind 0 horizontal, 1 vertical, 2 corner.
class VyPDFDocumentRulerView : public QWidget
{
    Q_OBJECT

public:
    VyPDFDocumentRulerView(VyPDFDocumentScrollView *parent, int kind, VyPDFDocumentSingleViewBase *singleView);

    int kind() const { return m_kind; }
    bool mouseInView() const { return m_mouseInView; }

    // Major step d in units and its length P in pixels for a pixel length of
    // one unit; half labels are drawn when halfLabels is set.
    static void rulerStep(double unitPx, int subdivisions, double *step, double *stepPx, bool *halfLabels);
    // Ticks per major step for a length unit: 12 for points and picas, 8 for
    // inches, 10 for the metric units.
    static int subdivisions(int unit);
    static QString labelText(double value);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private slots:
    void onSingleViewViewChanged();

private:
    int m_kind = 0;
    VyPDFDocumentSingleViewBase *m_singleView = nullptr;
    bool m_mouseInView = false;
};
