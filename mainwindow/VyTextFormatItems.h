#pragma once

#include "VyTextFormatWOCItem.h"
#include "VyRibbonCategory.h"

#include <QList>
#include <QVariantHash>
#include <QWidget>

class QComboBox;
class QFontComboBox;
class QToolButton;
class VyColorPickMenuWOCCustomRibbonToolButton;
class VyCommandAction;
class VyFTFontDBFace;
class VyFTFontFaceChooser;
class VyMainWidget;
class VyOpacityPickMenu;

// Formats the text of the text box being edited: font, size, styles,
// colour, opacity, line and character spacing, alignments. Every control
// runs its command (203400 to 204200) through an action of the main
// widget's command manager; the commands' published state comes back
// through the actions and is shown without being sent again.
class VyEditTextFormatCustomRibbonItem : public QWidget, public VyRibbonItem
{
    Q_OBJECT

public:
    VyEditTextFormatCustomRibbonItem(QWidget *p_parent, VyMainWidget *p_mainWidget);
    QWidget *widget() override { return this; }

    VyFTFontFaceChooser *fontChooser() const { return m_fontChooser; }
    QComboBox *sizeCombo() const { return m_sizeCombo; }
    QToolButton *verticalAlignmentButton() const { return m_vAlignButton; }

public slots:
    void onCurrentFontFaceChanged(const VyFTFontDBFace *p_face);
    void onSizeChanged(const QString &p_text);
    void onCommandActionChanged();
    void onCommandActionCustomDataApplied(QVariantHash p_data);

private:
    VyFTFontFaceChooser *m_fontChooser = nullptr;
    QComboBox *m_sizeCombo = nullptr;
    QToolButton *m_vAlignButton = nullptr;
};

// Formats the text of comment pop-ups: family, size, four styles and the
// colour (commands 201100 to 201400).
class VyCommentPopupTextFormatCustomRibbonItem : public QWidget, public VyRibbonItem
{
    Q_OBJECT

public:
    VyCommentPopupTextFormatCustomRibbonItem(QWidget *p_parent, VyMainWidget *p_mainWidget);
    QWidget *widget() override { return this; }

    QFontComboBox *fontCombo() const { return m_fontCombo; }
    QComboBox *sizeCombo() const { return m_sizeCombo; }

public slots:
    void onFontChanged(const QFont &p_font);
    void onSizeChanged(const QString &p_text);
    void onCommandActionChanged();
    void onCommandActionCustomDataApplied(QVariantHash p_data);

private:
    QFontComboBox *m_fontCombo = nullptr;
    QComboBox *m_sizeCombo = nullptr;
};
