#pragma once

#include "VyRibbonCategory.h"

#include <QWidget>

class QLineEdit;
class QToolButton;
class VyCommandManager;
class VyMainWidget;

// The main search field of the ribbon: the text to find, search next,
// previous and reset buttons, and a menu of the four stored search options.
class VySearchTextCustomRibbonToolButton : public QWidget, public VyRibbonItem
{
    Q_OBJECT

public:
    VySearchTextCustomRibbonToolButton(QWidget *parent, VyMainWidget *mainWidget);
    // The same with the command manager the actions are created in.
    VySearchTextCustomRibbonToolButton(QWidget *parent, VyCommandManager *manager);

    QWidget *widget() override { return this; }

    QString text() const;
    void clearAndFocus();
    void focusAndSelect();

    QLineEdit *searchLineEdit() const { return m_searchLineEdit; }
    QToolButton *optionsButton() const { return m_optionsButton; }

public slots:
    void onOptionMatchWholeWordsToggled(bool p_checked);
    void onOptionMatchCaseToggled(bool p_checked);
    void onOptionSearchDocTextToggled(bool p_checked);
    void onOptionSearchAnnotTextToggled(bool p_checked);
    void onSearchTextLineEditReturnPressed();

private:
    VyCommandManager *m_manager = nullptr;
    QLineEdit *m_searchLineEdit = nullptr;
    QToolButton *m_optionsButton = nullptr;
};
