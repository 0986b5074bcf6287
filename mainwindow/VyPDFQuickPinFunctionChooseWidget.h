#pragma once

#include <QList>
#include <QMetaType>
#include <QWidget>

class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class VyCommandAction;

// The content of the dialog "Select a function to pin": every pinnable
// command of the main widget (the actions marked for quick access, each
// command once, the first made of its actions) under its menu path, sorted.
// Select (or a double click) closes the dialog and hands the chosen
// actions over; Cancel and the title bar's close emit nothing.
class VyPDFQuickPinFunctionChooseWidget : public QWidget
{
    Q_OBJECT

public:
    explicit VyPDFQuickPinFunctionChooseWidget(QWidget *p_parent);

    QTreeWidget *tree() const { return m_tree; }
    QPushButton *selectButton() const { return m_selectButton; }
    const QList<const VyCommandAction *> &selectedCommandActions() const { return m_selected; }
    void fillQuickPinFunctionList(QTreeWidget *p_tree);

signals:
    void sQuickPinFunctionChoosen(const QList<const VyCommandAction *> &p_selectedCommandActions);

public slots:
    void onSelectButtonClicked();
    void onCancelButtonClicked();
    void onExpandAllButtonClicked();
    void onCollapseAllButtonClicked();
    void onQuickPinFunctionListItemSelectionChanged();
    void onQuickPinFunctionListItemDoubleClicked(QTreeWidgetItem *p_item);

private:
    void closeHost();

    QPushButton *m_selectButton = nullptr;
    QTreeWidget *m_tree = nullptr;
    QList<const VyCommandAction *> m_selected;
};

Q_DECLARE_METATYPE(QList<const VyCommandAction *>)
