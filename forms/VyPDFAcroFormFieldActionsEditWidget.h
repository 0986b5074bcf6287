#pragma once

#include "VyPDFAction.h"

#include <fpdfview.h>

#include <QWidget>

class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QStackedWidget;
class VyPDFActionTreeEditWidget;

// The modal "Edit form field actions" window: the fifteen trigger events of
// a field widget, each checked when used, and the action chain of the
// current one. Works on a deep copy of the caller's trigger map; the
// caller's map takes the edited one only on OK.
class VyPDFAcroFormFieldActionsEditWidget : public QWidget
{
    Q_OBJECT

public:
    // Pages of the right-hand stack.
    enum Page { NoTriggerPage = 0, UnusedTriggerPage = 1, ChainPage = 2 };
    static constexpr int KeyRole = Qt::UserRole + 1;

    VyPDFAcroFormFieldActionsEditWidget(QWidget *p_parent, FPDF_DOCUMENT p_document, int p_pageCount,
                                        const VyPDFActionTriggerMap *p_map);
    ~VyPDFAcroFormFieldActionsEditWidget() override;

    // Shows the window application-modal over the parent's window; on OK
    // the map receives a deep copy of the edited one and *p_cancelled is
    // false, otherwise the map stays as it was.
    static void editActions(QWidget *p_parent, FPDF_DOCUMENT p_document, int p_pageCount, VyPDFActionTriggerMap *p_map,
                            bool *p_cancelled);

    bool isCancelled() const { return m_cancelled; }
    const VyPDFActionTriggerMap &triggerMap() const { return m_map; }
    QListWidget *triggerList() const { return m_triggerList; }
    QStackedWidget *pageStack() const { return m_stack; }
    VyPDFActionTreeEditWidget *chainEditor() const { return m_chainEditor; }
    QPushButton *okButton() const { return m_okButton; }
    QLabel *addActionsLabel() const { return m_addLabel; }

public slots:
    void onFirstShown();
    void onAddActionsLabelLinkClicked(const QString &p_link);
    void onTriggerListWidgetCurrentItemChanged(QListWidgetItem *p_current, QListWidgetItem *p_previous);
    void onTriggerListWidgetItemChanged(QListWidgetItem *p_item);
    void onActionsEditWidgetDelayedChangesMade();
    void onOKButtonClicked();
    void onCancelButtonClicked();

protected:
    void showEvent(QShowEvent *p_event) override;

private:
    void loadTrigger(QListWidgetItem *p_item);
    void showItem(QListWidgetItem *p_item);

    bool m_shownOnce = false;
    bool m_cancelled = true;
    FPDF_DOCUMENT m_document;
    int m_pageCount;
    VyPDFActionTriggerMap m_map;
    QListWidget *m_triggerList = nullptr;
    QStackedWidget *m_stack = nullptr;
    VyPDFActionTreeEditWidget *m_chainEditor = nullptr;
    QPushButton *m_okButton = nullptr;
    QLabel *m_addLabel = nullptr;
};
