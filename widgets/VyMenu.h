#pragma once

#include <QColor>
#include <QMenu>
#include <QPushButton>
#include <QVector>

class QLabel;
class QToolButton;
class QWidgetAction;
class VyLineEdit;
class VySlider;

// The system's popup menu: dropped down from a tool button it places itself
// against that button so that it stays on the button's screen.
class VyMenu : public QMenu
{
    Q_OBJECT
public:
    explicit VyMenu(QWidget *parent = nullptr);

    // The geometry of a menu of size menuSize dropped from a button whose
    // global rectangle is button, on a screen whose available area is area.
    static QRect placeAgainstButton(const QRect &area, const QRect &button, const QRect &menu);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void placeAgainstParentButton();
};

// Opacity chooser: minus and plus buttons, a slider and a percent field.
class VyOpacityPickMenu : public VyMenu
{
    Q_OBJECT
public:
    VyOpacityPickMenu(QWidget *parent, double opacity);

    double opacity() const { return m_opacity; }
    void setOpacity(double opacity);
    VySlider *slider() const { return m_slider; }
    VyLineEdit *percentField() const { return m_percentField; }
    QPushButton *minusButton() const { return m_minusButton; }
    QPushButton *plusButton() const { return m_plusButton; }

signals:
    void sOpacityPicked(double p_opacity);

public slots:
    void onOpacityMinusButtonClicked();
    void onOpacityPlusButtonClicked();
    void onOpacitySliderMoved(int p_value);
    void onOpacityLineEditEditingFinished();

private:
    void updateControls();
    void pick(double opacity);

    double m_opacity;
    QPushButton *m_minusButton = nullptr;
    QPushButton *m_plusButton = nullptr;
    VySlider *m_slider = nullptr;
    VyLineEdit *m_percentField = nullptr;
};

// A list of preset values with an optional custom value field.
class VyValueChooseMenu : public VyMenu
{
    Q_OBJECT
public:
    VyValueChooseMenu(QWidget *parent, double value, int decimals, const QVector<double> &presets,
                      bool customValueAllowed, bool limitToRange, double minimum, double maximum,
                      bool lengthUnits = false, int storageUnit = 4);

    double value() const { return m_value; }
    void setValue(double value) { m_value = value; }
    QString valueText(double value) const;
    QToolButton *customCheckButton() const { return m_customCheckButton; }
    VyLineEdit *customValueField() const { return m_customValueField; }
    QPushButton *customOkButton() const { return m_customOkButton; }
    QList<QAction *> presetActions() const;

signals:
    void sValueChoosen(double p_oldValue, double p_newValue);

public slots:
    void onAboutToShow();
    void onActionTriggered(QAction *p_action);
    void onCustomValueCheckClicked();
    void onCustomValueOKButtonClicked();
    bool eventFilter(QObject *p_object, QEvent *p_event) override;

private:
    void selectCustom();

    double m_value;
    int m_decimals;
    bool m_customValueAllowed;
    bool m_limitToRange;
    double m_minimum;
    double m_maximum;
    QToolButton *m_customCheckButton = nullptr;
    QLabel *m_customLabel = nullptr;
    VyLineEdit *m_customValueField = nullptr;
    QPushButton *m_customOkButton = nullptr;
    bool m_lengthUnits;
    int m_storageUnit;
};

enum VyColorPickMenuPickType { PickTypeAutomatic = 0, PickTypeNone = 1, PickTypeColor = 2 };
Q_DECLARE_METATYPE(VyColorPickMenuPickType)

// Colour chooser: "Automatic", "None", the standard and custom colour grids
// and "More colors".
class VyColorPickMenu : public VyMenu
{
    Q_OBJECT
public:
    explicit VyColorPickMenu(QWidget *parent = nullptr);

    void setAutomaticVisible(bool visible);
    void setNoneVisible(bool visible);
    void setAutomaticChecked(bool checked);
    void setNoneChecked(bool checked);
    bool isAutomaticChecked() const;
    bool isNoneChecked() const;
    void setColor(const QColor &color) { m_color = color; }
    QColor color() const { return m_color; }
    QAction *automaticAction() const { return m_automaticAction; }
    QAction *noneAction() const { return m_noneAction; }
    QAction *moreColorsAction() const { return m_moreColorsAction; }

signals:
    void sColorPicked(VyColorPickMenuPickType p_pickType, QColor p_color);

public slots:
    void onAutomaticActionTriggered();
    void onNoneActionTriggered();
    void onColorButtonClicked();
    void onMoreColorsActionTriggered();

private:
    QAction *m_automaticAction = nullptr;
    QAction *m_noneAction = nullptr;
    QAction *m_moreColorsAction = nullptr;
    QColor m_color = Qt::white;
};

// A push button showing a colour; a click opens the colour dialog.
class VyColorPickButton : public QPushButton
{
    Q_OBJECT
public:
    explicit VyColorPickButton(QWidget *parent = nullptr);

    QColor color() const { return m_color; }
    void setColor(const QColor &color);

signals:
    void sPickedColorChanged(QColor p_oldColor, QColor p_newColor);

public slots:
    void onClicked();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_color;
};

// Runs the toolkit's own (not the platform's) colour dialog modally, preset
// to the colour; returns an invalid colour when it was cancelled.
QColor chooseColorModal(QWidget *parent, const QColor &initial);
