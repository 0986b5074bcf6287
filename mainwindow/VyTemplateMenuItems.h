#pragma once

#include "VyPDFDocumentPrivateData.h"
#include "VyRibbonCategory.h"
#include "VyTemplateStream.h"

#include <QPointer>
#include <QString>

class QAction;
class QGridLayout;
class QMenu;
class QToolBar;
class QToolButton;
class VyMainWidget;
class VyPDFDocumentView;
class VyPDFStampTemplate;

// The content of a template menu, built anew each time the menu opens: a
// grid of headings, rules and gaps across its columns, one row per template
// (the template's button in column 1, a delete button in column 2 for
// templates the user may delete), and below it a tool bar ("New",
// "Clear"). Every row button carries its template's name in the property
// "template-name". Building starts by clearing the menu, which deletes the
// previous panel; finish() puts the new one in.
class VyTemplateMenuPanel
{
public:
    static const char *const NameProperty;

    explicit VyTemplateMenuPanel(QMenu *p_menu);

    void addHeading(const QString &p_text);
    // A word-wrapped line of text across the columns (a store that could
    // not be read whole).
    void addNote(const QString &p_text);
    void addRule();
    void addGap();
    // The template's button; with a delete what's-this, also a delete
    // button, returned through p_delete.
    QToolButton *addTemplateRow(const QString &p_name, const QString &p_iconPath, const QString &p_toolTip,
                                const QString &p_whatsThis, const QString &p_deleteWhatsThis,
                                QToolButton **p_delete = nullptr);
    QAction *addToolAction(const QString &p_iconPath, const QString &p_text, const QString &p_whatsThis,
                           bool p_enabled);
    void finish();

    // The name a row button of a panel carries (empty for anything else).
    static QString templateName(const QObject *p_button);

private:
    QMenu *m_menu;
    QWidget *m_widget;
    QGridLayout *m_grid;
    QToolBar *m_toolBar;
    int m_row = 0;
};

// The "Watermark" button of the edit tab: adds a text or a text and image
// watermark, edits the existing one, and lists the watermark templates in
// its "Templates" submenu, where a click adds a watermark made from a
// template, "New" keeps the current document's watermark as a user
// template, and user templates are deleted one by one or all at once.
class VyWatermarkCustomRibbonToolButton : public VyRibbonToolButton
{
    Q_OBJECT

public:
    static constexpr int MaxUserTemplates = 20;
    // The longest template name.
    static constexpr int MaxNameLength = 32;

    VyWatermarkCustomRibbonToolButton(QWidget *p_parent, VyMainWidget *p_mainWidget);

    QMenu *templatesMenu() const { return m_templatesMenu; }

    // The name offered for a watermark kept as a template: the first
    // paragraph's first characters, trimmed; "Unnamed" without text.
    static QString proposedTemplateName(const VyPDFDocumentPrivateData::WatermarkTextDocument &p_watermark);

public slots:
    void onWatermarkTemplateSubmenuAboutToShow();
    void onAddCurrentWatermarkAsUserTemplateActionTriggered();
    void onDeleteAllWatermarkUserTemplatesActionTriggered();
    void onWatermarkTemplateClicked();
    void onDeleteWatermarkUserTemplateClicked();

private:
    void createWatermarkMenu();
    // The watermark of the document the view shows; null when the view is
    // gone or its document has none.
    static VyPDFDocumentPrivateData::WatermarkTextDocument *watermarkOf(VyPDFDocumentView *p_view);

    QPointer<VyMainWidget> m_mainWidget;
    QMenu *m_templatesMenu = nullptr;
};

// The "Sign" button of the edit tab: its menu lists the user's sign
// templates; a click places one on the current page (command 204400), and
// templates are deleted one by one or all at once.
class VySignCustomRibbonToolButton : public VyRibbonToolButton
{
    Q_OBJECT

public:
    // As many as a store may hold.
    static constexpr int MaxTemplates = VyTemplateBounds::MaxRecords;

    VySignCustomRibbonToolButton(QWidget *p_parent, VyMainWidget *p_mainWidget);

public slots:
    void onSignTemplatesMenuAboutToShow();
    void onCreateNewSignTemplateActionTriggered();
    void onDeleteAllSignTemplatesActionTriggered();
    void onSignTemplateClicked();
    void onDeleteSignTemplateClicked();

private:
    QPointer<VyMainWidget> m_mainWidget;
};

// The "Stamp" button of the comment tab: its menu lists the built-in and
// the user's stamp templates; a click makes one the current stamp and
// starts the stamp tool afresh with it, and user templates are deleted one
// by one or all at once.
class VyStampCustomRibbonToolButton : public VyRibbonToolButton
{
    Q_OBJECT

public:
    VyStampCustomRibbonToolButton(QWidget *p_parent, VyMainWidget *p_mainWidget);

    // The longest side of a stamp's preview, in points at the screen's
    // scale.
    static constexpr double PreviewSide = 300.0;

    // The row button's tooltip: a picture of the stamp, at most PreviewSide
    // on its longer side. The menu's row buttons get it when their tooltip
    // is first asked for (a tooltip event).
    static void setStampPreviewTooltip(QToolButton *p_button, const VyPDFStampTemplate &p_template);

public slots:
    void onStampTemplatesMenuAboutToShow();
    void onCreateNewUserStampTemplateActionTriggered();
    void onDeleteAllUserStampTemplatesActionTriggered();
    void onStampTemplateClicked();
    void onDeleteUserStampTemplateClicked();

private:
    QPointer<VyMainWidget> m_mainWidget;
};
