#pragma once

#include <QRect>
#include <QWidget>

class QLabel;
class QToolButton;
class VyOrientablePushButton;

// The start page floating over the empty document area: product title and
// version, the product website, four first steps with links into the main
// menu, the recently used files (left column) and tiles of tools that need
// no open document (right column). Either column can be folded away; a
// folded column leaves an upright button beside the page that unfolds it.
class VyLandingPageWidget : public QWidget
{
    Q_OBJECT

public:
    explicit VyLandingPageWidget(QWidget *p_parent);
    ~VyLandingPageWidget() override;

    void refreshLastFiles();
    void placeInArea(const QRect &p_area);
    void setLastFilesVisible(bool p_visible);
    void setExtrasVisible(bool p_visible);
    void adjustWidth();
    void setVisible(bool p_visible) override;

    VyOrientablePushButton *lastFilesUnfoldButton() const { return m_lastFilesUnfoldButton; }
    VyOrientablePushButton *extrasUnfoldButton() const { return m_extrasUnfoldButton; }
    // The file buttons of the last files column, in list order.
    QList<QToolButton *> lastFileButtons() const;

public slots:
    void on_openFileButton_clicked();
    void onLastFileButtonClicked();
    void on_firstStep1Label_linkActivated(const QString &p_link);
    void on_firstStep3Label_linkActivated(const QString &p_link);
    void on_firstStep4Label_linkActivated(const QString &p_link);
    void on_lastFilesFoldButton_clicked();
    void onLastFilesUnfoldButtonClicked();
    void on_extrasFoldButton_clicked();
    void onExtrasUnfoldButtonClicked();

protected:
    void showEvent(QShowEvent *p_event) override;

private:
    void setUpForm();
    void buildExtras();
    void fitColumnWidths();
    // The page's width with the side columns now shown.
    int fullWidth() const;
    void handleStepLink(const QString &p_link);
    bool settingFlag(const char *p_key) const;

    bool m_extrasBuilt = false;
    QWidget *m_lastFilesWidget = nullptr;
    QWidget *m_lastFilesContainerWidget = nullptr;
    QWidget *m_extrasWidget = nullptr;
    QWidget *m_extrasContainerWidget = nullptr;
    VyOrientablePushButton *m_lastFilesUnfoldButton = nullptr;
    VyOrientablePushButton *m_extrasUnfoldButton = nullptr;
};
