#pragma once

#include "VyRibbonCategory.h"

#include <QWidget>

class QComboBox;
class QToolButton;

// The image editor's zoom control: zoom out, an editable percent field over
// the zoom steps, zoom in. It asks for scales through sScaleViewRequest and
// is told the current one through setScale.
class VyPDFImageEditorViewScaleCustomRibbonItem : public QWidget, public VyRibbonItem
{
    Q_OBJECT
public:
    explicit VyPDFImageEditorViewScaleCustomRibbonItem(QWidget *p_parent = nullptr);

    QWidget *widget() override { return this; }

    // Shows the scale (kept within the zoom steps) in the field, without
    // changing the current item or asking for anything.
    void setScale(double p_scale);
    // "150 %" gives 1.5, "12,5" 0.125; text that is no number gives 1.0 and
    // p_ok false.
    static double parseScaleText(const QString &p_text, bool *p_ok = nullptr);

    QComboBox *comboBox() const { return m_comboBox; }
    QToolButton *zoomOutButton() const { return m_zoomOutButton; }
    QToolButton *zoomInButton() const { return m_zoomInButton; }

signals:
    void sScaleViewRequest(double p_scale);

public slots:
    void onZoomLineEditEditingFinished();
    void onZoomComboBoxCurrentIndexChanged(int p_index);
    void onScaleDownButtonClicked();
    void onScaleUpButtonClicked();

private:
    QToolButton *makeButton(const QString &p_icon, const QString &p_text, const QString &p_whatsThis);
    void stepTo(bool p_up);

    QToolButton *m_zoomOutButton = nullptr;
    QComboBox *m_comboBox = nullptr;
    QToolButton *m_zoomInButton = nullptr;
    double m_scale = 1.0;
};
