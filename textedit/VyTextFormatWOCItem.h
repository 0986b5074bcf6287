#pragma once

#include "VyPDFColorType.h"
#include "VyRibbonCategory.h"

#include <QList>
#include <QPair>
#include <QWidget>

class QComboBox;
class QHBoxLayout;
class QToolButton;
class QVBoxLayout;
class VyColorPickMenuWOCCustomRibbonToolButton;
class VyFTFontDBFace;
class VyFTFontFaceChooser;
class VyOpacityPickMenu;

// The height of the two-row text format items.
constexpr int VyTextFormatItemHeight = 84;
// The layout pieces of those items: a column without margins, a row added
// to it, and a stretch that pushes what follows to the right.
QVBoxLayout *vyNewFormatColumn();
QHBoxLayout *vyAddFormatRow(QVBoxLayout *p_column, int p_spacing);
void vyAddFormatStretch(QHBoxLayout *p_row);

// A font size as the size fields show it: two decimals unless both are
// zero, with a decimal comma ("12", "10,50"); empty for 0 or less.
QString vyFontSizeText(double p_points);
// A size field's text read back ("10,5" gives 10.5); ok false when it is
// no number.
double vyParseFontSizeText(const QString &p_text, bool *p_ok);

// The editable size field of the text format items: the standard font
// sizes, digits with at most one decimal comma, 12 characters.
QComboBox *vyCreateFontSizeComboBox(QWidget *p_parent);

// The same font, size, bold, italic, alignment, colour and opacity controls
// bound to no command: dialogs embed it, read its values and hear of the
// user's changes through its signals.
class VyTextFormatWOCCustomRibbonItem : public QWidget, public VyRibbonItem
{
    Q_OBJECT

public:
    VyTextFormatWOCCustomRibbonItem(QWidget *p_parent, bool p_colorVisible, bool p_opacityVisible,
                                    bool p_alignmentShown, const QList<const VyFTFontDBFace *> &p_preferredFaces);
    QWidget *widget() override { return this; }

    const VyFTFontDBFace *fontFace() const;
    double fontSize() const;
    QPair<VyPDFColorType, QColor> color() const;
    double opacity() const;
    int alignment() const;

    void setFontFace(const VyFTFontDBFace *p_face, bool p_styleDifferent);
    void setFontSize(double p_points);
    void setAlignment(int p_alignment);
    void setColor(VyPDFColorType p_type, const QColor &p_color);
    void setOpacity(double p_opacity);

    VyFTFontFaceChooser *fontChooser() const { return m_fontChooser; }
    QComboBox *sizeCombo() const { return m_sizeCombo; }
    QToolButton *boldButton() const { return m_boldButton; }
    QToolButton *italicButton() const { return m_italicButton; }
    QToolButton *alignButton(int p_alignment) const;
    VyColorPickMenuWOCCustomRibbonToolButton *colorButton() const { return m_colorButton; }
    QToolButton *opacityButton() const { return m_opacityButton; }
    VyOpacityPickMenu *opacityMenu() const { return m_opacityMenu; }

signals:
    void sFontFaceChanged(const VyFTFontDBFace *p_face);
    void sFontSizeChanged(double p_points);
    void sPickedColorChanged(VyPDFColorType p_type, QColor p_color);
    void sPickedOpacityChanged(double p_opacity);
    void sHorizontalTextAlignmentChanged(int p_alignment);
    void sChanged();

public slots:
    void onCurrentFontFaceChanged(const VyFTFontDBFace *p_face);
    void onSizeChanged(const QString &p_text);
    void onBoldButtonClicked(bool p_checked);
    void onItalicButtonClicked(bool p_checked);
    void onColorPicked(VyPDFColorType p_type, QColor p_color);
    void onOpacityPicked(double p_opacity);
    void onHAlignButtonClicked();

private:
    void chooseStyle(bool p_bold, bool p_italic);
    void updateStyleButtons();

    VyFTFontFaceChooser *m_fontChooser = nullptr;
    QComboBox *m_sizeCombo = nullptr;
    QToolButton *m_boldButton = nullptr;
    QToolButton *m_italicButton = nullptr;
    QToolButton *m_alignButtons[3] = {nullptr, nullptr, nullptr};
    VyColorPickMenuWOCCustomRibbonToolButton *m_colorButton = nullptr;
    QToolButton *m_opacityButton = nullptr;
    VyOpacityPickMenu *m_opacityMenu = nullptr;
};
