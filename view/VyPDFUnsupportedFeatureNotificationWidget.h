#pragma once

#include <QMap>
#include <QString>
#include <QWidget>

class QCheckBox;
class QLabel;
class QPushButton;
class QScrollArea;

// The panel in the bottom-left corner of the main window that lists the
// features of the open documents the engine reported as unsupported.
class VyPDFUnsupportedFeatureNotificationWidget : public QWidget
{
    Q_OBJECT

public:
    explicit VyPDFUnsupportedFeatureNotificationWidget(QWidget *parent);
    ~VyPDFUnsupportedFeatureNotificationWidget() override;

    void refresh();
    void placeInParent();

    const QMap<int, QString> &features() const { return m_features; }
    QLabel *featuresLabel() const;
    QCheckBox *doNotShowAgainCheckBox() const;
    QPushButton *closeButton() const;

public slots:
    void onUnsupportedFeatueReported(int p_featureType, QString p_featureDescription, bool p_isKnownFeature);
    void on_closeButton_clicked();

private:
    struct Ui;
    Ui *m_ui = nullptr;
    QMap<int, QString> m_features;
};
