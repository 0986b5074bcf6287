#pragma once

#include "VyPDFDocumentSingleViewBase.h"

#include "VyCustomTitlebarWindow.h"

#include "VyCommand.h"

class QComboBox;
class QPushButton;
class VySlider;

// A single view without scroll bars or input of its own that keeps a focus
// point of the main view (in unrotated page points) at its centre.
class VyPDFDocumentMagnifyView : public VyPDFDocumentSingleViewBase
{
    Q_OBJECT

public:
    VyPDFDocumentMagnifyView(QWidget *parent, VyPDFDocumentView *documentView);

    bool isLocked() const { return m_locked; }
    void setLocked(bool locked) { m_locked = locked; }
    QPointF focusPoint() const { return m_focusPoint; }
    int focusPageNr() const { return m_focusPageNr; }

    void setDocumentView(VyPDFDocumentView *documentView);
    void setFocusPoint(const QPointF &point, int pageNr, int rotation, int viewMode);
    // how: 0 one step out, 1 set value (clamped), 2 one step in, 3 100 %.
    void zoomBy(int how, double value);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    bool m_locked = false;
    QPointF m_focusPoint;
    int m_focusPageNr = -1;
};

// The floating magnifier: the magnify view with zoom controls and a lock.
class VyPDFMagnifyWindow : public VyCustomTitlebarWindow
{
    Q_OBJECT

public:
    explicit VyPDFMagnifyWindow(QWidget *parent);

    VyPDFDocumentMagnifyView *magnifyView() const { return m_magnifyView; }
    QComboBox *zoomComboBox() const { return m_zoomComboBox; }
    VySlider *zoomSlider() const { return m_zoomSlider; }
    QPushButton *zoomMinusButton() const { return m_zoomMinusButton; }
    QPushButton *zoomPlusButton() const { return m_zoomPlusButton; }

signals:
    void sClosed();
    void sRequestDocumentViewRepaint();

public slots:
    void onZoomLineEditEditingFinished();
    void onZoomComboBoxCurrentIndexChanged(int p_index);
    void onZoomSliderMoved(int p_position);
    void onZoomMinusButtonClicked();
    void onZoomPlusButtonClicked();
    void onLockCheckBoxStateChanged(int p_state);

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void updateZoomControls();

    VyPDFDocumentMagnifyView *m_magnifyView = nullptr;
    QComboBox *m_zoomComboBox = nullptr;
    VySlider *m_zoomSlider = nullptr;
    QPushButton *m_zoomMinusButton = nullptr;
    QPushButton *m_zoomPlusButton = nullptr;
};

// The results record of command 402: the open magnifier window, or null.
class VyMagnifyWindowResults : public VyCommandResults
{
public:
    VyPDFMagnifyWindow *magnifyWindow = nullptr;
};
