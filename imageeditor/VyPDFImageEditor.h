#pragma once

#include <QImage>
#include <QList>
#include <QPointF>
#include <QRect>
#include <QWidget>

class QAbstractButton;
class QAction;
class QPushButton;
class QStatusBar;
class VyMenu;
class VyPDFImageEditorGraphicsScene;
class VyPDFImageEditorGraphicsView;
class VyPDFImageEditorViewScaleCustomRibbonItem;
class VyRibbonMenu;
class VyRibbonToolButton;

// The image editor: a window in which the user changes one image of a page
// (colour mode, cut-out, brightness and contrast, hue, saturation and
// brightness, inversion) and then hands it back or discards the changes.
class VyPDFImageEditor : public QWidget
{
    Q_OBJECT
public:
    enum Tool { HandTool = 0, CutoutTool = 1, BrightnessContrastTool = 2, HueSaturationTool = 3 };

    VyPDFImageEditor(QWidget *p_parent, const QImage &p_image);

    // Edits a copy of the image in an application-modal window and waits for
    // it to close. The result is the edited image when the user applied the
    // changes, otherwise (also when nothing changed) a null image. Page
    // rendering and the engine's platform pump pause meanwhile.
    static QImage editImage(QWidget *p_parent, const QImage &p_image);
    // Installs editImage as the editor of images on pages ("Edit" of the
    // image interactable).
    static void install();

    int activeTool() const { return m_activeTool; }
    void setActiveTool(int p_tool);
    bool isModified() const { return m_modified; }
    bool applyChanges() const { return m_applyChanges; }
    // The closing logic of the editor's window: true keeps the window open
    // (a tool was left, or the user cancelled the question).
    bool preventClose();

    VyPDFImageEditorGraphicsView *view() const { return m_view; }
    VyPDFImageEditorGraphicsScene *scene() const { return m_scene; }
    VyPDFImageEditorViewScaleCustomRibbonItem *zoomItem() const { return m_zoomItem; }
    VyRibbonMenu *ribbon() const { return m_ribbon; }
    QWidget *sideMenu() const { return m_sideMenu; }
    QWidget *toolPage(int p_tool) const;
    const QList<QAbstractButton *> &toolButtons() const { return m_toolButtons; }
    QPushButton *sideMenuApplyButton() const { return m_sideMenuApplyButton; }
    QPushButton *sideMenuCancelButton() const { return m_sideMenuCancelButton; }
    VyRibbonToolButton *ribbonApplyButton() const { return m_ribbonApplyButton; }
    VyRibbonToolButton *ribbonDiscardButton() const { return m_ribbonDiscardButton; }
    VyRibbonToolButton *invertButton() const { return m_invertButton; }
    VyMenu *colorModeMenu() const { return m_colorModeMenu; }
    QStatusBar *statusBar() const { return m_statusBar; }

public slots:
    void onFirstShown();
    void onColorModeMenuAboutToShow();
    void onColorModeMenuActionTriggered(QAction *p_action);
    void onImageGraphicsViewScaleChanged();
    void onImageGraphicsViewCutoutRectChanged(QRect p_cutoutRect);
    void onImageGraphicsViewCurrentSceneCursorPosChanged(bool p_valid, QPointF p_pos);
    void onToolButtonClicked(bool p_checked);
    void onToolSidemenuOkButtonClicked();
    void onToolSidemenuCancelButtonClicked();
    void onToolSidemenuCutoutSpinBoxValueChanged(int p_value);
    void onToolSidemenuFilterSliderOrSpinBoxValueChanged(int p_value);
    void onToolSidemenuFilterRevertValueButtonClicked();
    void onInstantFilterButtonClicked();
    void onApplyChangesButtonClicked();
    void onDiscardChangesButtonClicked();
    void onScaleViewRequest(double p_scale);

protected:
    void showEvent(QShowEvent *p_event) override;

private:
    void buildRibbon();
    void buildToolPages();
    QWidget *addToolPage(int p_tool, const QString &p_title);
    void addFilterRow(QWidget *p_page, const QString &p_label, int p_range, int p_pageStep);
    VyRibbonToolButton *addRibbonButton(const QString &p_category, int p_sizes, bool p_checkable, const QString &p_icon,
                                        const QString &p_text, const QString &p_tooltip, const QString &p_whatsThis);
    void updateToolButtons();
    void updateApplyDiscardButtons();
    void markModified();
    void initCutoutControls();
    void syncFilterControls();
    void updateStatusBar(bool p_valid, QPointF p_position = QPointF());
    void closeWindow();
    // The filter and parameter name a row of the active filter page drives.
    bool filterRow(int p_row, int *p_filter, QString *p_parameter) const;

    bool m_firstShown = false;
    bool m_applyChanges = false;
    bool m_modified = false;
    bool m_closeWithoutQuestion = false;
    VyRibbonMenu *m_ribbon = nullptr;
    QWidget *m_sideMenu = nullptr;
    QList<QWidget *> m_toolPages;
    QPushButton *m_sideMenuApplyButton = nullptr;
    QPushButton *m_sideMenuCancelButton = nullptr;
    VyPDFImageEditorGraphicsView *m_view = nullptr;
    VyPDFImageEditorGraphicsScene *m_scene = nullptr;
    VyPDFImageEditorViewScaleCustomRibbonItem *m_zoomItem = nullptr;
    QStatusBar *m_statusBar = nullptr;
    int m_activeTool = HandTool;
    QList<QAbstractButton *> m_toolButtons;
    VyRibbonToolButton *m_ribbonApplyButton = nullptr;
    VyRibbonToolButton *m_ribbonDiscardButton = nullptr;
    VyRibbonToolButton *m_invertButton = nullptr;
    VyMenu *m_colorModeMenu = nullptr;
};
