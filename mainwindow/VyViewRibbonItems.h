#pragma once

#include "VyRibbonCategory.h"
#include "VyZoomFieldText.h"

#include <QString>
#include <QVariantHash>
#include <QVector>
#include <QWidget>

class QComboBox;
class QLabel;
class QToolButton;
class VyCommandAction;
class VyCommandManager;
class VyLineEdit;
class VyMainWidget;
class VyValueChooseMenu;

// The page navigation item: first, previous, next and last page buttons
// around the page number field and the page count.
class VyPageNrCustomRibbonItem : public QWidget, public VyRibbonItem
{
    Q_OBJECT

public:
    VyPageNrCustomRibbonItem(QWidget *parent, VyMainWidget *mainWidget, bool showFirstLast);
    // The same with the command manager the actions are created in.
    VyPageNrCustomRibbonItem(QWidget *parent, VyCommandManager *manager, bool showFirstLast);

    QWidget *widget() override { return this; }
    VyLineEdit *pageNrLineEdit() const { return m_pageNrLineEdit; }
    QLabel *pageCountLabel() const { return m_pageCountLabel; }

public slots:
    void onJumpToPageXCommandActionCustomDataApplied(QVariantHash p_data);
    void onPageNrLineEditEditingFinished();

private:
    // Widens the page number field and the page count to hold the digits
    // of p_pageCount.
    void fitNumberWidths(int p_pageCount);

    VyLineEdit *m_pageNrLineEdit = nullptr;
    QLabel *m_pageCountLabel = nullptr;
};

// The zoom item: zoom out and zoom in buttons around an editable zoom combo.
class VyViewScaleCustomRibbonItem : public QWidget, public VyRibbonItem
{
    Q_OBJECT

public:
    VyViewScaleCustomRibbonItem(QWidget *parent, VyMainWidget *mainWidget);
    VyViewScaleCustomRibbonItem(QWidget *parent, VyCommandManager *manager);

    QWidget *widget() override { return this; }
    QComboBox *zoomComboBox() const { return m_zoomComboBox; }

public slots:
    void onViewScaleToXCommandActionCustomDataApplied(QVariantHash p_data);
    void onZoomLineEditEditingFinished();
    void onZoomComboBoxCurrentIndexChanged(int p_index);

private:
    QComboBox *m_zoomComboBox = nullptr;
};

// A tool button whose menu offers preset values and a custom value; the
// chosen value goes to its command under one custom data key.
class VyValueChooserCustomRibbonItem : public VyRibbonToolButton
{
    Q_OBJECT

public:
    VyValueChooserCustomRibbonItem(QWidget *parent, int allowedSizes, int commandId, VyMainWidget *mainWidget,
                                   const QString &iconPath, const QString &text, const QString &whatsThis,
                                   const QString &customDataKey, double value, int decimals,
                                   const QVector<double> &presets, bool customValueAllowed, bool clampToRange,
                                   double minimum, double maximum, bool withUnit, int unit);
    VyValueChooserCustomRibbonItem(QWidget *parent, int allowedSizes, int commandId, VyCommandManager *manager,
                                   const QString &iconPath, const QString &text, const QString &whatsThis,
                                   const QString &customDataKey, double value, int decimals,
                                   const QVector<double> &presets, bool customValueAllowed, bool clampToRange,
                                   double minimum, double maximum, bool withUnit, int unit);

    VyValueChooseMenu *valueMenu() const { return m_valueMenu; }
    QString customDataKey() const { return m_customDataKey; }

public slots:
    void onCommandActionCustomDataApplied(QVariantHash p_data);
    void onValueChoosen(double p_oldValue, double p_newValue);

private:
    VyValueChooseMenu *m_valueMenu = nullptr;
    QString m_customDataKey;
};

// A 28 × 28 auto-raise button over a command action of the manager; used by
// the ribbon's custom items. Empty quick-access path: not offered there.
QToolButton *vyCreateCommandToolButton(QWidget *parent, VyCommandManager *manager, int commandId,
                                       const QString &iconPath, const QString &text, const QKeySequence &shortcut,
                                       const QString &whatsThis, const QString &quickAccessPath,
                                       const QString &quickAccessText = QString());
