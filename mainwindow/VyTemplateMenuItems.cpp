/*
 * Provides the ribbon buttons for watermarks, signs and stamps, together with the panel that lists
 * templates inside their menus. When a template menu is about to show, its slot builds a fresh
 * panel from the application's template store, adds rows and tool actions, and ends with finish(),
 * which puts the panel into the menu. A row's buttons carry the template's name as a property, and
 * the click slots read it back from sender() to run a command or change the store. Because rows
 * are rebuilt only on opening, the slots look templates up again by name and do not rely on what
 * the menu showed.
 */
#include "VyTemplateMenuItems.h"

#include "VyMainWidget.h"

#include "VyDocumentWideTextCommands.h"
#include "VyInteractionCommands.h"

#include "VyPDFDocumentView.h"

#include "VyAction.h"
#include "VyApplication.h"
#include "VyCommandAction.h"
#include "VyCommandId.h"
#include "VyCommandManager.h"
#include "VyHelpers.h"
#include "VyMenu.h"
#include "VyMessageBox.h"
#include "VyPDFDocument.h"
#include "VyPDFSignTemplate.h"
#include "VyPDFSignTemplateEditor.h"
#include "VyPDFStampTemplate.h"
#include "VyPDFStampTemplateEditor.h"
#include "VyPDFWatermarkTemplateManager.h"
#include "VySignCommandArguments.h"
#include "VyTextBlock.h"
#include "VyTextDocument.h"

#include <QBuffer>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>

#include <algorithm>

// ---------------------------------------------------------------------------
// The template menu panel

const char *const VyTemplateMenuPanel::NameProperty = "template-name";

// Clearing the menu also deletes the widget action of the previous opening and the panel widget it
// owns, so panels do not pile up. The new widget has no parent yet: until finish() hands it over,
// nobody else would delete it.
VyTemplateMenuPanel::VyTemplateMenuPanel(QMenu *p_menu) : m_menu(p_menu)
{
    m_menu->clear();
    m_widget = new QWidget;
    auto *layout = new QVBoxLayout(m_widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_grid = new QGridLayout;
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setSpacing(0);
    // The grid is nested above the tool bar, so rows added later still appear over the tool
    // actions.
    layout->addLayout(m_grid);
    m_toolBar = new QToolBar(m_widget);
    m_toolBar->setIconSize(QSize(16, 16));
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    layout->addWidget(m_toolBar);
}

// The heading starts in column 0, while template buttons start in column 1, which sets the rows
// off from their heading. Like the other row methods it takes the current m_row and moves it on,
// so the order of the calls is the order on screen.
void VyTemplateMenuPanel::addHeading(const QString &p_text)
{
    m_grid->addWidget(new QLabel(p_text, m_widget), m_row++, 0, 1, 2);
}

// Adds a text that may run over several lines. Word wrap needs the width limit to take effect, as
// a menu would otherwise grow to fit the whole text on one line.
void VyTemplateMenuPanel::addNote(const QString &p_text)
{
    auto *note = new QLabel(p_text, m_widget);
    note->setObjectName(QStringLiteral("templateStoreNote"));
    note->setWordWrap(true);
    note->setMaximumWidth(360);
    note->setContentsMargins(4, 4, 4, 6);
    m_grid->addWidget(note, m_row++, 0, 1, 3);
}

void VyTemplateMenuPanel::addRule()
{
    auto *rule = new QFrame(m_widget);
    rule->setStyleSheet(QStringLiteral("color:rgb(200,200,200)"));
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Plain);
    rule->setFixedHeight(4);
    m_grid->addWidget(rule, m_row++, 0, 1, 3);
}

void VyTemplateMenuPanel::addGap()
{
    auto *gap = new QFrame(m_widget);
    gap->setFrameShape(QFrame::NoFrame);
    gap->setFrameShadow(QFrame::Plain);
    gap->setFixedHeight(10);
    m_grid->addWidget(gap, m_row++, 0, 1, 3);
}

// Adds one row: the template button in column 1 and, when p_deleteWhatsThis is not empty, a delete
// button in column 2. *p_delete is written only in that second case, so a caller must set its
// pointer to null beforehand if it wants to test it. Both buttons stay owned by the panel widget.
QToolButton *VyTemplateMenuPanel::addTemplateRow(const QString &p_name, const QString &p_iconPath,
                                                 const QString &p_toolTip, const QString &p_whatsThis,
                                                 const QString &p_deleteWhatsThis, QToolButton **p_delete)
{
    auto *button = new QToolButton(m_widget);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    button->setAutoRaise(true);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setText(p_name);
    button->setIcon(loadIcon(p_iconPath));
    button->setToolTip(p_toolTip);
    // An empty help text skips the tooltip table, and the button then keeps exactly the tooltip it
    // was given, which may be empty. The stamp previews depend on that.
    if (!p_whatsThis.isEmpty()) {
        button->setWhatsThis(p_whatsThis);
        applyWidgetTooltipTable(button, QKeySequence());
    }
    // The name is kept apart from the button's text, in which an ampersand would be read as a
    // shortcut mark. The delete button gets the same property, so one lookup serves both.
    button->setProperty(NameProperty, p_name);
    m_grid->addWidget(button, m_row, 1);
    if (!p_deleteWhatsThis.isEmpty()) {
        auto *remove = new QToolButton(m_widget);
        remove->setAutoRaise(true);
        remove->setToolButtonStyle(Qt::ToolButtonIconOnly);
        remove->setToolTip(QCoreApplication::translate("VyTemplateMenuPanel", "Delete"));
        remove->setIcon(loadIcon(QStringLiteral(":img/misc/delete.svg")));
        remove->setWhatsThis(p_deleteWhatsThis);
        applyWidgetTooltipTable(remove, QKeySequence());
        remove->setProperty(NameProperty, p_name);
        m_grid->addWidget(remove, m_row, 2);
        if (p_delete)
            *p_delete = remove;
    }
    // The row is advanced once, after both buttons, which keeps them side by side.
    ++m_row;
    return button;
}

QAction *VyTemplateMenuPanel::addToolAction(const QString &p_iconPath, const QString &p_text,
                                            const QString &p_whatsThis, bool p_enabled)
{
    QAction *action = m_toolBar->addAction(loadIcon(p_iconPath), p_text);
    action->setWhatsThis(p_whatsThis);
    applyActionTooltipTable(action, QString());
    action->setEnabled(p_enabled);
    return action;
}

// Must come last and once per panel. The widget action takes ownership of the panel widget and the
// menu owns the action, so the whole panel lives until the menu is cleared or destroyed.
void VyTemplateMenuPanel::finish()
{
    auto *action = new QWidgetAction(m_menu);
    action->setDefaultWidget(m_widget);
    m_menu->addAction(action);
}

// Null gives an empty name, and so does an object without the property, since an invalid variant
// converts to an empty string.
QString VyTemplateMenuPanel::templateName(const QObject *p_button)
{
    return p_button ? p_button->property(NameProperty).toString() : QString();
}

// ---------------------------------------------------------------------------
// The watermark button

namespace {

// Null when there is no application object, so each caller tests the result before using it.
VyPDFWatermarkTemplateManager *watermarkTemplates()
{
    VyApplication *application = VyApplication::instance();
    return application ? application->watermarkTemplateManager() : nullptr;
}

// Counts the user entries alone, because the limit applies to them and the built-in ones share the
// same list.
int userTemplateCount(const VyPDFWatermarkTemplateManager *p_templates)
{
    const QList<VyPDFWatermarkTemplate> &all = p_templates->templates();
    return int(std::count_if(all.begin(), all.end(), [](const VyPDFWatermarkTemplate &p_entry) {
        return p_entry.kind == VyPDFWatermarkTemplate::User;
    }));
}

const char s_iconPath[] = ":img/menu/edit_watermark_text_edit.svg";

// The question before deleting, in the button's words; true for Yes.
bool confirmDeletion(QWidget *p_button, const QString &p_text)
{
    // Yes alone confirms; No and Cancel both count as a refusal. The class name serves as
    // translation context, so the title is looked up among the strings of the button that asks.
    return VyMessageBox::exec(p_button->window(),
                              QCoreApplication::translate(p_button->metaObject()->className(), "Warning"), p_text,
                              VyMessageBox::Yes | VyMessageBox::No | VyMessageBox::Cancel, VyMessageBox::Question)
           == VyMessageBox::Yes;
}

} // namespace

// The menu is created once, here. Its command entries are fixed, and just the Templates submenu is
// filled anew on each opening.
VyWatermarkCustomRibbonToolButton::VyWatermarkCustomRibbonToolButton(QWidget *p_parent, VyMainWidget *p_mainWidget)
    : VyRibbonToolButton(p_parent, Small | Large), m_mainWidget(p_mainWidget)
{
    setPopupMode(QToolButton::InstantPopup);
    setIcon(loadIcon(QString::fromLatin1(s_iconPath)));
    setText(tr("Watermark"));
    setToolTip(tr("Watermark"));
    setWhatsThis(tr("Add/edit/manage watermarks and templates."));
    applyWidgetTooltipTable(this, QKeySequence());
    createWatermarkMenu();
}

// Builds the command entries and the empty Templates submenu. Without a main widget there is no
// command manager to create actions from, so the menu then holds the submenu alone.
void VyWatermarkCustomRibbonToolButton::createWatermarkMenu()
{
    auto *menu = new VyMenu(this);
    if (m_mainWidget) {
        struct Entry
        {
            int id;
            const char *icon;
            const char *text;
            const char *whatsThis;
        };
        // The table is static, so its texts are only marked for translation here and translated by
        // tr() in the loop. The doubled ampersand shows as a single one in a menu.
        static const Entry entries[] = {
                {VyCommandId::AddTextWatermark, ":img/misc/plus.svg", QT_TR_NOOP("Add text watermark"),
                 QT_TR_NOOP("Add a watermark with text to the document. Watermarks are displayed on all pages.")},
                {VyCommandId::AddImageWatermark, ":img/misc/plus.svg", QT_TR_NOOP("Add text && image watermark"),
                 QT_TR_NOOP("Add a watermark with an image to the document. Watermarks are displayed on all pages.")},
                {VyCommandId::EditWatermark, ":img/misc/edit.svg", QT_TR_NOOP("Edit watermark"),
                 QT_TR_NOOP("Edit the existing watermark of the document, if it is present.")}};
        for (const Entry &entry : entries) {
            VyCommandAction *action = m_mainWidget->commandManager()->createAction(
                    entry.id, loadIcon(QString::fromLatin1(entry.icon)), tr(entry.text), false, 0);
            action->setWhatsThis(tr(entry.whatsThis));
            setActionTooltip(action, QString());
            action->setQuickAccess(true, tr("Edit -> Text"), QString());
            menu->addAction(action);
            // Adding an action to a menu does not transfer ownership, so the parent is set
            // explicitly and the action goes when the menu does.
            action->setParent(menu);
        }
    }
    m_templatesMenu = menu->addMenu(tr("Templates"));
    connect(m_templatesMenu, &QMenu::aboutToShow, this,
            &VyWatermarkCustomRibbonToolButton::onWatermarkTemplateSubmenuAboutToShow);
    setMenu(menu);
}

// Suggests a name from the first block of the watermark's text. The text is cut to MaxNameLength
// before it is trimmed, so the result can be shorter than the limit. A first block of blanks gives
// an empty name and not "Unnamed", which is kept for a watermark without text data or without
// blocks.
QString VyWatermarkCustomRibbonToolButton::proposedTemplateName(
        const VyPDFDocumentPrivateData::WatermarkTextDocument &p_watermark)
{
    const QByteArray bytes = p_watermark.textData();
    if (bytes.isEmpty())
        return tr("Unnamed");
    VyTextDocument text;
    text.fromByteArray(bytes, VyTextDocumentChangeCauses());
    if (text.blockCount() < 1)
        return tr("Unnamed");
    return text.block(0)->text().left(MaxNameLength).trimmed();
}

// Walks from the view to its document, the private data and the text documents item, and returns
// null as soon as one link is missing. The result points into the document's data, so a caller
// must ask again after anything that may have closed the document.
VyPDFDocumentPrivateData::WatermarkTextDocument *VyWatermarkCustomRibbonToolButton::watermarkOf(
        VyPDFDocumentView *p_view)
{
    VyPDFDocument *document = p_view ? p_view->pdfDocument() : nullptr;
    VyPDFDocumentPrivateData *data = document ? document->privateData() : nullptr;
    auto *item = data ? dynamic_cast<VyPDFDocumentPrivateData::TextDocumentsItem *>(
                         data->item(VyPDFDocumentPrivateData::TextDocumentsItem::Id))
                      : nullptr;
    return item ? item->watermarkTextDocument() : nullptr;
}

// Works on the menu that sent the signal, so a direct call, which has no sender, does nothing. It
// also leaves the submenu as it was when there is no template store.
void VyWatermarkCustomRibbonToolButton::onWatermarkTemplateSubmenuAboutToShow()
{
    auto *submenu = qobject_cast<QMenu *>(sender());
    VyPDFWatermarkTemplateManager *templates = watermarkTemplates();
    if (!submenu || !templates)
        return;
    const bool hasWatermark = m_mainWidget && watermarkOf(m_mainWidget->currentPDFDocumentView()) != nullptr;
    VyTemplateMenuPanel panel(submenu);
    panel.addHeading(tr("Builtin templates:"));
    panel.addRule();
    const QString icon = QString::fromLatin1(s_iconPath);
    // Adds the rows of one kind and returns how many there were. It is called twice over the same
    // list, which puts the built-in templates above the user's own whatever their order in the
    // store.
    auto addRows = [&](int p_kind) {
        int rows = 0;
        for (const VyPDFWatermarkTemplate &entry : templates->templates()) {
            if (entry.kind != p_kind)
                continue;
            QToolButton *remove = nullptr;
            // The delete text is empty for built-in templates, so they get no delete button and
            // the pointer stays null.
            QToolButton *button = panel.addTemplateRow(
                    entry.name, icon, tr("Add"), tr("Add this watermark template to the document."),
                    p_kind == VyPDFWatermarkTemplate::User ? tr("Delete this watermark user template from the list.")
                                                           : QString(),
                    &remove);
            connect(button, &QToolButton::clicked, this,
                    &VyWatermarkCustomRibbonToolButton::onWatermarkTemplateClicked);
            if (remove)
                connect(remove, &QToolButton::clicked, this,
                        &VyWatermarkCustomRibbonToolButton::onDeleteWatermarkUserTemplateClicked);
            ++rows;
        }
        return rows;
    };
    addRows(VyPDFWatermarkTemplate::BuiltIn);
    panel.addGap();
    panel.addHeading(tr("User templates:"));
    panel.addRule();
    const int userRows = addRows(VyPDFWatermarkTemplate::User);
    panel.addRule();
    // A new template is made from the current document's watermark, so New needs one to exist as
    // well as room in the list. Clear needs at least one user row. Both states are those at
    // opening, which is why the slot for New tests them again.
    QAction *add = panel.addToolAction(
            QStringLiteral(":img/misc/plus.svg"), tr("New"),
            tr("Add the watermark of the current document as template to the list of user templates."),
            hasWatermark && userRows < MaxUserTemplates);
    connect(add, &QAction::triggered, this,
            &VyWatermarkCustomRibbonToolButton::onAddCurrentWatermarkAsUserTemplateActionTriggered);
    QAction *clear = panel.addToolAction(QStringLiteral(":img/misc/delete.svg"), tr("Clear"),
                                         tr("Deletes all watermark user templates from the list."), userRows > 0);
    connect(clear, &QAction::triggered, this,
            &VyWatermarkCustomRibbonToolButton::onDeleteAllWatermarkUserTemplatesActionTriggered);
    panel.finish();
}

void VyWatermarkCustomRibbonToolButton::onAddCurrentWatermarkAsUserTemplateActionTriggered()
{
    VyPDFWatermarkTemplateManager *templates = watermarkTemplates();
    if (!qobject_cast<QAction *>(sender()) || !templates || !m_mainWidget)
        return;
    // The watermark is looked up now, not when the menu opened: the
    // document may have been closed since. The view is held by a guarded
    // pointer while the name is asked for, for the same reason.
    QPointer<VyPDFDocumentView> view = m_mainWidget->currentPDFDocumentView();
    const VyPDFDocumentPrivateData::WatermarkTextDocument *watermark = watermarkOf(view);
    if (!watermark || userTemplateCount(templates) >= MaxUserTemplates)
        return;
    QString name = proposedTemplateName(*watermark);
    const QString prompt = tr("Choose a name for the new watermark user template.") + QLatin1Char('\n')
                           + tr("(The name must be unique, a maximum of 20 user templates can be added.)");
    // Asks until the user cancels, the watermark is gone, or the name is not yet taken. For
    // example, a name already in the store brings the warning and then the prompt again.
    for (;;) {
        const VyMessageInputResult answer =
                VyMessageInputBox::exec(window(), tr("Add watermark user template"), prompt, name, false, 3,
                                        MaxNameLength, Qt::AutoText, false, false);
        if (answer.cancelled)
            return;
        // The typed name replaces the proposal, so after a clash the user edits their own text and
        // does not start from the suggestion again.
        name = answer.text;
        // Other events are handled while the input box is open, so the earlier watermark pointer
        // may no longer be valid. If the view was destroyed meanwhile, the guarded pointer is null
        // and the lookup gives null too.
        watermark = watermarkOf(view);
        if (!watermark)
            return;
        if (!templates->contains(name)) {
            templates->addUserTemplate(name, watermark);
            return;
        }
        VyMessageBox::exec(window(), tr("Warning"),
                           tr("A watermark template with this name already exist. Choose another one."),
                           VyMessageBox::Ok, VyMessageBox::Warning);
    }
}

void VyWatermarkCustomRibbonToolButton::onDeleteAllWatermarkUserTemplatesActionTriggered()
{
    VyPDFWatermarkTemplateManager *templates = watermarkTemplates();
    if (!qobject_cast<QAction *>(sender()) || !templates)
        return;
    // The question comes after the store test, so the user is not asked when nothing could be
    // deleted.
    if (confirmDeletion(this, tr("Are you sure you want to delete all watermark user templates?")))
        templates->removeAllUserTemplates();
}

void VyWatermarkCustomRibbonToolButton::onWatermarkTemplateClicked()
{
    auto *button = qobject_cast<QToolButton *>(sender());
    if (!button || !m_mainWidget)
        return;
    // The row runs the same command as the "Add text watermark" entry; the template name in the
    // arguments is what sets the two apart. The arguments live on the stack for the duration of
    // this call.
    VyAddEditDocumentWideTextEditCommand::Arguments arguments;
    arguments.templateName = VyTemplateMenuPanel::templateName(button);
    m_mainWidget->commandManager()->executeCommand(VyCommandId::AddTextWatermark, &arguments, nullptr);
}

void VyWatermarkCustomRibbonToolButton::onDeleteWatermarkUserTemplateClicked()
{
    auto *button = qobject_cast<QToolButton *>(sender());
    VyPDFWatermarkTemplateManager *templates = watermarkTemplates();
    if (!button || !templates)
        return;
    // The name is copied out of the button before the question opens, so the deletion does not
    // depend on the row still being there afterwards. Names that are not user templates are
    // dropped without a question.
    const QString name = VyTemplateMenuPanel::templateName(button);
    if (!templates->isUserTemplate(name))
        return;
    if (confirmDeletion(this, tr("Are you sure you want to delete this watermark user template?")))
        templates->removeUserTemplate(name);
}

// ---------------------------------------------------------------------------
// The sign button

namespace {

// Null without an application object, like the watermark lookup above.
VyPDFSignTemplateList *signTemplates()
{
    VyApplication *application = VyApplication::instance();
    return application ? application->signTemplateList() : nullptr;
}

} // namespace

// This menu has no fixed entries, unlike the watermark button's, so the panel can take up the
// whole menu and be rebuilt at each opening.
VySignCustomRibbonToolButton::VySignCustomRibbonToolButton(QWidget *p_parent, VyMainWidget *p_mainWidget)
    : VyRibbonToolButton(p_parent, Small | Large), m_mainWidget(p_mainWidget)
{
    setPopupMode(QToolButton::InstantPopup);
    setIcon(loadIcon(QStringLiteral(":img/menu/edit_sign.svg")));
    setText(tr("Sign"));
    setToolTip(tr("Sign"));
    setWhatsThis(tr("Add/edit/manage signs and templates."));
    applyWidgetTooltipTable(this, QKeySequence());
    auto *menu = new VyMenu(this);
    connect(menu, &QMenu::aboutToShow, this, &VySignCustomRibbonToolButton::onSignTemplatesMenuAboutToShow);
    setMenu(menu);
}

// Fills the menu from the sign template list. A missing list is treated as an empty one: the
// heading and the tool actions still appear, with Clear disabled.
void VySignCustomRibbonToolButton::onSignTemplatesMenuAboutToShow()
{
    auto *menu = qobject_cast<QMenu *>(sender());
    VyPDFSignTemplateList *templates = signTemplates();
    if (!menu)
        return;
    static const char *const icons[] = {":img/sign_edit/sign_from_image.svg", ":img/sign_edit/sign_from_text.svg",
                                        ":img/sign_edit/sign_from_vector.svg"};
    VyTemplateMenuPanel panel(menu);
    // A problem text goes into the first row, above the heading, so that it is seen before the
    // list it concerns.
    const QString problem = templates ? templates->takeReadProblem() : QString();
    if (!problem.isEmpty())
        panel.addNote(problem);
    panel.addHeading(tr("Templates:"));
    panel.addRule();
    const int count = templates ? templates->count() : 0;
    for (int i = 0; i < count; ++i) {
        const VyPDFSignTemplate *entry = templates->at(i);
        // Keeps the index inside the three icons whatever the stored type: -1 becomes 0, 1 stays 1
        // and 7 becomes 2.
        const int type = qBound(0, entry->type(), 2);
        QToolButton *remove = nullptr;
        QToolButton *button = panel.addTemplateRow(entry->name(), QString::fromLatin1(icons[type]), tr("Add"),
                                                   tr("Add this sign template to the document."),
                                                   tr("Delete this sign template from the list."), &remove);
        connect(button, &QToolButton::clicked, this, &VySignCustomRibbonToolButton::onSignTemplateClicked);
        // Each sign row is given a delete text, so the delete button exists here and needs no null
        // test, unlike in the watermark rows.
        connect(remove, &QToolButton::clicked, this, &VySignCustomRibbonToolButton::onDeleteSignTemplateClicked);
    }
    panel.addRule();
    QAction *add = panel.addToolAction(QStringLiteral(":img/misc/plus.svg"), tr("New"),
                                       tr("Create a new sign template."), count < MaxTemplates);
    connect(add, &QAction::triggered, this, &VySignCustomRibbonToolButton::onCreateNewSignTemplateActionTriggered);
    QAction *clear = panel.addToolAction(QStringLiteral(":img/misc/delete.svg"), tr("Clear"),
                                         tr("Deletes all sign templates from the list."), count > 0);
    connect(clear, &QAction::triggered, this, &VySignCustomRibbonToolButton::onDeleteAllSignTemplatesActionTriggered);
    panel.finish();
}

void VySignCustomRibbonToolButton::onCreateNewSignTemplateActionTriggered()
{
    if (!qobject_cast<QAction *>(sender()))
        return;
    // The menu is closed first so that it does not stay open under the modal editor.
    if (menu())
        menu()->close();
    VyPDFSignTemplateEditor::showModal(this);
}

void VySignCustomRibbonToolButton::onDeleteAllSignTemplatesActionTriggered()
{
    VyPDFSignTemplateList *templates = signTemplates();
    if (qobject_cast<QAction *>(sender()) && templates
        && confirmDeletion(this, tr("Are you sure you want to delete all sign templates?")))
        templates->clear();
}

void VySignCustomRibbonToolButton::onSignTemplateClicked()
{
    auto *button = qobject_cast<QToolButton *>(sender());
    if (!button || !m_mainWidget)
        return;
    VyAddSignTemplateToDocumentArguments arguments;
    arguments.templateName = VyTemplateMenuPanel::templateName(button);
    m_mainWidget->commandManager()->executeCommand(VyCommandId::AddSignTemplateToDocument, &arguments, nullptr);
    // A click on a button embedded in a menu does not close the menu as choosing an ordinary entry
    // does, so it is closed by hand. Closing only hides the rows; they are deleted at the next
    // opening, so the sending button is still valid here.
    if (menu())
        menu()->close();
}

void VySignCustomRibbonToolButton::onDeleteSignTemplateClicked()
{
    auto *button = qobject_cast<QToolButton *>(sender());
    VyPDFSignTemplateList *templates = signTemplates();
    if (!button || !templates)
        return;
    const QString name = VyTemplateMenuPanel::templateName(button);
    // The template is looked up before the question, because a row stays visible after its
    // template was deleted and could be clicked again.
    if (templates->contains(name) && confirmDeletion(this, tr("Are you sure you want to delete this sign template?")))
        templates->remove(name);
}

// ---------------------------------------------------------------------------
// Stamps

namespace {

// Null without an application object. The preview filter uses this lookup as well as the button's
// slots.
VyPDFStampTemplateManager *stampTemplates()
{
    VyApplication *application = VyApplication::instance();
    return application ? application->stampTemplateManager() : nullptr;
}

} // namespace

// As with signs, the whole menu is a panel that is built when the menu is about to show.
VyStampCustomRibbonToolButton::VyStampCustomRibbonToolButton(QWidget *p_parent, VyMainWidget *p_mainWidget)
    : VyRibbonToolButton(p_parent, Small | Large), m_mainWidget(p_mainWidget)
{
    setPopupMode(QToolButton::InstantPopup);
    setIcon(loadIcon(QStringLiteral(":img/menu/comment_stamp.svg")));
    setText(tr("Stamp"));
    setToolTip(tr("Stamp"));
    setWhatsThis(tr("Add/edit/manage stamps and templates."));
    applyWidgetTooltipTable(this, QKeySequence());
    auto *menu = new VyMenu(this);
    connect(menu, &QMenu::aboutToShow, this, &VyStampCustomRibbonToolButton::onStampTemplatesMenuAboutToShow);
    setMenu(menu);
}

namespace {

// Draws a row button's stamp preview when its tooltip is first asked for,
// so that opening the menu draws none.
class StampPreviewOnTooltip : public QObject
{
public:
    // The button is also the filter's parent, so the filter is deleted together with its row and
    // m_button does not outlive it.
    explicit StampPreviewOnTooltip(QToolButton *p_button) : QObject(p_button), m_button(p_button) { }

    bool eventFilter(QObject *p_watched, QEvent *p_event) override
    {
        // The empty tooltip marks a preview not drawn yet. Once one is set the test fails, so
        // later requests reuse the image and do not draw it again.
        if (p_watched == m_button && p_event->type() == QEvent::ToolTip && m_button->toolTip().isEmpty()) {
            const VyPDFStampTemplateManager *templates = stampTemplates();
            // The template is searched by name at this moment and no pointer to it is kept from
            // the menu's opening. If it was deleted in the meantime, nothing is found and the
            // tooltip stays empty.
            const QString name = VyTemplateMenuPanel::templateName(m_button);
            const QList<const VyPDFStampTemplate *> all =
                    templates ? templates->templates() : QList<const VyPDFStampTemplate *>();
            const auto found = std::find_if(all.begin(), all.end(), [&name](const VyPDFStampTemplate *p_entry) {
                return p_entry->name() == name;
            });
            if (found != all.end())
                VyStampCustomRibbonToolButton::setStampPreviewTooltip(m_button, **found);
        }
        // Returning false lets the event go on to the button, which then shows the tooltip that
        // was just set.
        return false;
    }

private:
    QToolButton *m_button;
};

} // namespace

// Draws the template and stores it in the button's tooltip as an inline image, so no temporary
// file is needed.
void VyStampCustomRibbonToolButton::setStampPreviewTooltip(QToolButton *p_button, const VyPDFStampTemplate &p_template)
{
    VyApplication *application = VyApplication::instance();
    // The preview is drawn at the size the tooltip shows it: a stamp larger
    // than PreviewSide points on its longer side is drawn smaller.
    const QSizeF size = p_template.size();
    const double longer = std::max(size.width(), size.height());
    // The factor only shrinks. A stamp twice as long as PreviewSide gets 0.5, which with a screen
    // scale of 2.0 makes a drawing scale of 1.0; a stamp within the limit keeps 1.0 and is not
    // enlarged.
    const double fit = longer > PreviewSide ? PreviewSide / longer : 1.0;
    const QImage image = p_template.toImage((application ? application->dpiScale() : 1.0) * fit, Qt::white, 1.0);
    QByteArray bytes;
    // The buffer writes the PNG straight into bytes, which is then encoded as Base64 so that it
    // can stand inside the tooltip's HTML.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "png");
    p_button->setToolTip(
            QStringLiteral("<img src='data:image/png;base64, %1'></img>").arg(QString::fromLatin1(bytes.toBase64())));
}

// Goes through one list twice, first for the built-in stamps and then for the user's. Without a
// template manager the list is empty, and both New and Clear are disabled.
void VyStampCustomRibbonToolButton::onStampTemplatesMenuAboutToShow()
{
    auto *menu = qobject_cast<QMenu *>(sender());
    VyPDFStampTemplateManager *templates = stampTemplates();
    if (!menu)
        return;
    const QString icon = QStringLiteral(":img/menu/comment_stamp.svg");
    const QList<const VyPDFStampTemplate *> all =
            templates ? templates->templates() : QList<const VyPDFStampTemplate *>();
    VyTemplateMenuPanel panel(menu);
    const QString problem = templates ? templates->takeReadProblem() : QString();
    if (!problem.isEmpty())
        panel.addNote(problem);
    panel.addHeading(tr("Builtin templates:"));
    panel.addRule();
    for (const VyPDFStampTemplate *entry : all) {
        if (entry->kind() != VyPDFStampTemplate::BuiltIn)
            continue;
        // The tooltip is left empty on purpose: the filter installed next draws a preview only for
        // a button that has none.
        QToolButton *button = panel.addTemplateRow(entry->name(), icon, QString(), QString(), QString());
        button->installEventFilter(new StampPreviewOnTooltip(button));
        connect(button, &QToolButton::clicked, this, &VyStampCustomRibbonToolButton::onStampTemplateClicked);
    }
    panel.addGap();
    panel.addHeading(tr("User templates:"));
    panel.addRule();
    // Counts the user rows to decide whether Clear has anything to delete. The limit for New is
    // tested against the manager's own count instead.
    int users = 0;
    for (const VyPDFStampTemplate *entry : all) {
        if (entry->kind() != VyPDFStampTemplate::User)
            continue;
        QToolButton *remove = nullptr;
        QToolButton *button = panel.addTemplateRow(entry->name(), icon, QString(), QString(),
                                                   tr("Delete this user stamp template from the list."), &remove);
        button->installEventFilter(new StampPreviewOnTooltip(button));
        connect(button, &QToolButton::clicked, this, &VyStampCustomRibbonToolButton::onStampTemplateClicked);
        connect(remove, &QToolButton::clicked, this, &VyStampCustomRibbonToolButton::onDeleteUserStampTemplateClicked);
        ++users;
    }
    panel.addRule();
    QAction *add = panel.addToolAction(QStringLiteral(":img/misc/plus.svg"), tr("New"),
                                       tr("Create a new user stamp template."),
                                       templates && templates->count() < VyPDFStampTemplateManager::MaxTemplates);
    connect(add, &QAction::triggered, this,
            &VyStampCustomRibbonToolButton::onCreateNewUserStampTemplateActionTriggered);
    QAction *clear = panel.addToolAction(QStringLiteral(":img/misc/delete.svg"), tr("Clear"),
                                         tr("Deletes all user stamp templates from the list."), users > 0);
    connect(clear, &QAction::triggered, this,
            &VyStampCustomRibbonToolButton::onDeleteAllUserStampTemplatesActionTriggered);
    panel.finish();
}

void VyStampCustomRibbonToolButton::onCreateNewUserStampTemplateActionTriggered()
{
    if (!qobject_cast<QAction *>(sender()))
        return;
    // The panel's menu would stay open under the editor.
    if (menu())
        menu()->close();
    // The editor belongs to the main widget when there is one and to this button otherwise. The
    // cast gives both branches one pointer type, which the conditional expression needs.
    VyPDFStampTemplateEditor::showModal(m_mainWidget ? static_cast<QWidget *>(m_mainWidget) : this);
}

void VyStampCustomRibbonToolButton::onDeleteAllUserStampTemplatesActionTriggered()
{
    VyPDFStampTemplateManager *templates = stampTemplates();
    // The tests run from left to right, so the question appears only for a triggered action and an
    // existing manager.
    if (qobject_cast<QAction *>(sender()) && templates
        && confirmDeletion(this, tr("Are you sure you want to delete all user stamp templates?")))
        templates->removeAllUserTemplates();
}

void VyStampCustomRibbonToolButton::onStampTemplateClicked()
{
    auto *button = qobject_cast<QToolButton *>(sender());
    VyPDFStampTemplateManager *templates = stampTemplates();
    if (!button || !templates)
        return;
    const QString name = VyTemplateMenuPanel::templateName(button);
    // A row can outlast its template while the menu stays open, so a name no longer in the store
    // ends the click without touching the current template.
    if (!templates->contains(name))
        return;
    // The template must be made current before the tool is switched on below, as the command's
    // arguments do not carry its name.
    templates->setCurrentTemplate(name);
    if (m_mainWidget) {
        // Off and on again: the tool starts afresh with the new template.
        VyActivateToolCommand::Arguments arguments;
        arguments.activate = false;
        // The command id is the base id plus the tool's number, and one arguments object serves
        // both calls with just the flag changed.
        m_mainWidget->commandManager()->executeCommand(VyCommandId::ActivateTool + VyToolId::Stamp, &arguments,
                                                       nullptr);
        arguments.activate = true;
        m_mainWidget->commandManager()->executeCommand(VyCommandId::ActivateTool + VyToolId::Stamp, &arguments,
                                                       nullptr);
    }
    if (menu())
        menu()->close();
}

void VyStampCustomRibbonToolButton::onDeleteUserStampTemplateClicked()
{
    auto *button = qobject_cast<QToolButton *>(sender());
    VyPDFStampTemplateManager *templates = stampTemplates();
    if (!button || !templates)
        return;
    const QString name = VyTemplateMenuPanel::templateName(button);
    // Built-in stamps and names already deleted fail the first test, so for them neither the
    // question nor the removal happens.
    if (templates->isUserTemplate(name)
        && confirmDeletion(this, tr("Are you sure you want to delete this user stamp template?")))
        templates->removeUserTemplate(name);
}
