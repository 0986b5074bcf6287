#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

// Content of the about dialog: program icon, product title, version, web
// links, distributor line, rights notice and a Close button (also Esc).
class VyAboutWidget : public QWidget
{
    Q_OBJECT

public:
    explicit VyAboutWidget(QWidget *p_parent = nullptr);

private slots:
    void on_closeButton_clicked();

private:
    void updateTexts();

    QLabel *m_iconLabel = nullptr;
    QLabel *m_appNameLabel = nullptr;
    QLabel *m_versionLabel = nullptr;
    QLabel *m_websiteLabel = nullptr;
    QLabel *m_extraLabel = nullptr;
    QLabel *m_rightsLabel = nullptr;
    QPushButton *m_closeButton = nullptr;
};
