/*
 * Builds the search block of the ribbon: an input line with a reset button in the first row, and
 * previous, next and an options menu in the second. The buttons carry command ids of the command
 * manager, so this widget holds no search logic; pressing Return in the line executes the same
 * command id as the next button. The option entries take their ticks from the settings at
 * construction and write each later change straight back. The search text stays in the line edit
 * and is read through text().
 */
#include "VySearchTextCustomRibbonToolButton.h"

#include "VyCommandId.h"
#include "VyMainWidget.h"
#include "VyViewRibbonItems.h"

#include "VyAction.h"
#include "VyApplication.h"
#include "VyCommandAction.h"
#include "VyCommandManager.h"
#include "VyHelpers.h"
#include "VyMenu.h"
#include "VySettings.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Shared by the four option slots. The key must equal the one in the options table of the
// constructor, or a stored tick is not found again the next time the menu is built.
void storeOption(const char *key, bool checked)
{
    vyAppSettings()->setValue(QLatin1String(key), checked);
}

} // namespace

// The manager is taken from the main widget once, here. A null main widget gives a null manager,
// which leaves the Find action out and makes Return do nothing.
VySearchTextCustomRibbonToolButton::VySearchTextCustomRibbonToolButton(QWidget *parent, VyMainWidget *mainWidget)
    : VySearchTextCustomRibbonToolButton(parent, mainWidget ? mainWidget->commandManager() : nullptr)
{ }

// The manager is kept as a plain pointer for the Return key, so it has to outlive this widget.
VySearchTextCustomRibbonToolButton::VySearchTextCustomRibbonToolButton(QWidget *parent, VyCommandManager *manager)
    : QWidget(parent), VyRibbonItem(4), m_manager(manager)
{
    setFixedHeight(78);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *firstRow = new QHBoxLayout;
    firstRow->setContentsMargins(0, 0, 0, 0);
    firstRow->setSpacing(0);
    auto *secondRow = new QHBoxLayout;
    secondRow->setContentsMargins(0, 0, 0, 0);
    secondRow->setSpacing(0);
    layout->addLayout(firstRow);
    layout->addLayout(secondRow);
    const QString path = QStringLiteral("Start -> Search");

    // Created before the action below, which becomes its child.
    m_searchLineEdit = new QLineEdit(this);
    // The Find shortcut belongs to a command action of its own, since the line edit has no button
    // that could carry it.
    if (manager) {
        VyCommandAction *search =
                manager->createAction(VyCommandId::SearchText, loadIcon(QStringLiteral(":img/menu/search_start.svg")),
                                      tr("Search"), false, 0);
        search->setShortcut(QKeySequence(QKeySequence::Find));
        search->setShortcutContext(Qt::ApplicationShortcut);
        search->setDispatchShortcut(true);
        search->setWhatsThis(tr("Enter text to search for in the document."));
        setActionTooltip(search, QString());
        search->setQuickAccess(true, path, QString());
        // The line edit owns the action from here on and deletes it with itself.
        search->setParent(m_searchLineEdit);
    }
    connect(m_searchLineEdit, &QLineEdit::returnPressed, this,
            &VySearchTextCustomRibbonToolButton::onSearchTextLineEditReturnPressed);
    QToolButton *reset = vyCreateCommandToolButton(
            this, manager, VyCommandId::SearchTextReset, QStringLiteral(":img/menu/search_reset.svg"), tr("Reset"),
            QKeySequence(), tr("Clear the search text."), path, tr("Reset search"));
    firstRow->addWidget(m_searchLineEdit);
    firstRow->addWidget(reset);

    QToolButton *previous = vyCreateCommandToolButton(
            this, manager, VyCommandId::SearchTextPrevious, QStringLiteral(":img/menu/search_prev.svg"),
            tr("Search previous"), QKeySequence(QKeySequence::FindPrevious), tr("Find previous text location."), path);
    QToolButton *next = vyCreateCommandToolButton(
            this, manager, VyCommandId::SearchTextNext, QStringLiteral(":img/menu/search_next.svg"), tr("Search next"),
            QKeySequence(QKeySequence::FindNext), tr("Find next text location."), path);

    m_optionsButton = new QToolButton(this);
    m_optionsButton->setAutoRaise(true);
    m_optionsButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // The button has no command of its own; a click opens the menu at once.
    m_optionsButton->setPopupMode(QToolButton::InstantPopup);
    m_optionsButton->setText(tr("Options"));
    m_optionsButton->setIcon(loadIcon(QStringLiteral(":img/mainmenu/settings.svg")));
    m_optionsButton->setIconSize(QSize(24, 24));
    m_optionsButton->setFixedHeight(28);
    m_optionsButton->setToolTip(tr("Search options"));
    m_optionsButton->setWhatsThis(tr("Setup options regarding the text search."));
    applyWidgetTooltipTable(m_optionsButton, QKeySequence());
    auto *menu = new VyMenu(m_optionsButton);
    struct Option
    {
        const char *text;
        const char *key;
        void (VySearchTextCustomRibbonToolButton::*slot)(bool);
    };
    // One row ties together the text, the settings key and the slot of an option. The texts are
    // only marked for translation here and translated when the menu entry is made.
    static const Option options[] = {
            {QT_TR_NOOP("Match whole words only"), "search/match_whole_words",
             &VySearchTextCustomRibbonToolButton::onOptionMatchWholeWordsToggled},
            {QT_TR_NOOP("Match case"), "search/match_case",
             &VySearchTextCustomRibbonToolButton::onOptionMatchCaseToggled},
            {QT_TR_NOOP("Search in document text"), "search/search_doc_text",
             &VySearchTextCustomRibbonToolButton::onOptionSearchDocTextToggled},
            {QT_TR_NOOP("Search in comments"), "search/search_annot_text",
             &VySearchTextCustomRibbonToolButton::onOptionSearchAnnotTextToggled},
    };
    for (const Option &option : options) {
        QAction *entry = menu->addAction(tr(option.text));
        entry->setCheckable(true);
        // Set before the connection below, so that showing the stored state does not trigger the
        // slot and write the same value back.
        entry->setChecked(vySettingBool(QLatin1String(option.key)));
        connect(entry, &QAction::toggled, this, option.slot);
    }
    m_optionsButton->setMenu(menu);

    secondRow->addWidget(previous);
    secondRow->addWidget(next);
    secondRow->addWidget(m_optionsButton);
}

QString VySearchTextCustomRibbonToolButton::text() const
{
    return m_searchLineEdit ? m_searchLineEdit->text() : QString();
}

void VySearchTextCustomRibbonToolButton::clearAndFocus()
{
    if (!m_searchLineEdit)
        return;
    m_searchLineEdit->clear();
    m_searchLineEdit->setFocus(Qt::OtherFocusReason);
}

void VySearchTextCustomRibbonToolButton::focusAndSelect()
{
    // When the line already has the focus nothing is touched, so the cursor and selection of a
    // user who is typing survive.
    if (!m_searchLineEdit || m_searchLineEdit->hasFocus())
        return;
    m_searchLineEdit->setFocus(Qt::OtherFocusReason);
    m_searchLineEdit->selectAll();
}

void VySearchTextCustomRibbonToolButton::onOptionMatchWholeWordsToggled(bool p_checked)
{
    storeOption("search/match_whole_words", p_checked);
}

void VySearchTextCustomRibbonToolButton::onOptionMatchCaseToggled(bool p_checked)
{
    storeOption("search/match_case", p_checked);
}

void VySearchTextCustomRibbonToolButton::onOptionSearchDocTextToggled(bool p_checked)
{
    storeOption("search/search_doc_text", p_checked);
}

void VySearchTextCustomRibbonToolButton::onOptionSearchAnnotTextToggled(bool p_checked)
{
    storeOption("search/search_annot_text", p_checked);
}

void VySearchTextCustomRibbonToolButton::onSearchTextLineEditReturnPressed()
{
    // Return searches onward from one hit to the next by using the command of the next button.
    if (m_manager)
        m_manager->executeCommand(VyCommandId::SearchTextNext, nullptr, nullptr);
}
