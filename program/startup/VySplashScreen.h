#pragma once

#include "VyProgressReportInterface.h"

#include <QSplashScreen>
#include <QWidget>

class QLabel;

// The form painted by the splash screen; it is never shown itself.
class VySplashWidget : public QWidget
{
    Q_OBJECT

public:
    explicit VySplashWidget(QWidget *p_parent = nullptr);

    // Sets the title, version, website and rights texts again (after the
    // language has been chosen). The loading message is left alone.
    void updateTexts();
    void setLoadingMessage(const QString &p_text);
    QString loadingMessage() const;

private:
    QLabel *m_loadingInfoLabel = nullptr;
    QLabel *m_appTitleLabel = nullptr;
    QLabel *m_appVersionLabel = nullptr;
    QLabel *m_rightsLabel = nullptr;
    QLabel *m_websiteLabel = nullptr;
};

// Start-up splash screen: the splash form with a loading message that
// follows the start-up steps. Clicking it does not hide it.
class VySplashScreen : public QSplashScreen
{
    Q_OBJECT

public:
    VySplashScreen();
    ~VySplashScreen() override;

    void showLoadingMessage(const QString &p_text);
    QString loadingMessage() const;
    void updateTexts();
    VySplashWidget *splashWidget() const;

protected:
    void drawContents(QPainter *p_painter) override;
    void mousePressEvent(QMouseEvent *p_event) override;

private:
    VySplashWidget *m_widget;
};

// Animated progress text on the splash screen while a long step runs: the
// prefix followed by one to four dots, cycling. Reports are throttled to one
// per 200 ms; each processes pending events so that the splash screen stays
// responsive.
class VySplashProgressReporting : public VyProgressReportInterface
{
public:
    static constexpr int IntervalMs = 200;

    VySplashProgressReporting(VySplashScreen *p_splash, const QString &p_prefix);

    void report() override;
    QString dots() const;

private:
    VySplashScreen *m_splash;
    QString m_prefix;
    QString m_dots = QStringLiteral("...");
};
