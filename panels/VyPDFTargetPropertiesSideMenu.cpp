/*
 * Edits where a bookmark or link leads, in a form whose widgets hold the edits until they are
 * applied. Loading reads the object's handles and target through the subclass's virtual methods
 * and fills the link type box, the destination editor and the action chain editor; applying goes
 * the other way and then loads again. The Apply button's enabled state doubles as the mark of
 * unapplied edits, which unloading checks before it asks the user. A loading flag keeps the
 * panel's own filling from counting as an edit. The subclass must call buildForm before anything
 * is loaded, as the widgets don't exist until then.
 */
#include "VyPDFTargetPropertiesSideMenu.h"

#include "VyPDFActionTreeEditWidget.h"
#include "VyPDFDestinationEditWidget.h"

#include "VyPDFAction.h"
#include "VyPDFDocument.h"
#include "VyPDFLibrary.h"
#include "VyToolbarScrollWidget.h"
#include "VyUserPrompts.h"

#include <vypdf_nav.h>

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <memory>

namespace {

// Stack pages by VyPDFDestKind: none, destination (explicit and named),
// action chain.
int pageOfKind(int p_kind)
{
    switch (p_kind) {
    case 1:
    case 2:
        return 1;
    case 3:
        return 2;
    // Kind 0 and any value outside 1 to 3 show the empty page.
    default:
        return 0;
    }
}

QPushButton *makeButton(QWidget *p_parent, const QString &p_name, const QString &p_text, const QString &p_icon)
{
    auto *button = new QPushButton(QIcon(p_icon), p_text, p_parent);
    button->setObjectName(p_name);
    button->setIconSize(QSize(24, 24));
    button->setFixedHeight(30);
    // Nothing can be applied yet; markChanged enables the button at the first edit.
    button->setEnabled(false);
    return button;
}

} // namespace

VyPDFTargetPropertiesSideMenu::VyPDFTargetPropertiesSideMenu(QWidget *p_parent, QWidget *p_documentView,
                                                             int p_sideMenuId, int p_propertiesType)
    : QWidget(p_parent), VyPDFPropertiesSideMenu(p_sideMenuId, p_documentView, p_propertiesType)
{ }

VyPDFTargetPropertiesSideMenu::~VyPDFTargetPropertiesSideMenu() = default;

void VyPDFTargetPropertiesSideMenu::buildForm(const QList<QPair<QLabel *, QWidget *>> &p_generalRows, int p_firstPage)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setWidgetResizable(true);
    scroll->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);
    auto *contents = new QWidget(scroll);
    auto *column = new QVBoxLayout(contents);

    auto *general = new QGroupBox(tr("General"), contents);
    general->setObjectName(QStringLiteral("generalGroupBox"));
    m_generalGrid = new QGridLayout(general);
    m_generalGrid->setColumnStretch(0, 1);
    m_generalGrid->setColumnStretch(1, 3);
    auto *linkTypeLabel = new QLabel(tr("Link type:"), general);
    linkTypeLabel->setObjectName(QStringLiteral("linkTypeLabel"));
    m_linkTypeComboBox = new QComboBox(general);
    m_linkTypeComboBox->setObjectName(QStringLiteral("linkTypeComboBox"));
    // The order is that of the target kinds: the index is used directly as the kind when loading,
    // when switching pages and when applying, so an item can't be moved or inserted alone.
    m_linkTypeComboBox->addItems({tr("None"), tr("Page destination"), tr("Named page destination"), tr("Action")});
    QList<QPair<QLabel *, QWidget *>> rows = p_generalRows;
    // The link type row always comes last: with two rows from the caller it lands in grid row 2.
    rows << qMakePair(linkTypeLabel, static_cast<QWidget *>(m_linkTypeComboBox));
    for (int row = 0; row < rows.size(); ++row) {
        rows.at(row).first->setParent(general);
        rows.at(row).second->setParent(general);
        // The buddy lets a mnemonic in the label's text move the focus to its field.
        rows.at(row).first->setBuddy(rows.at(row).second);
        m_generalGrid->addWidget(rows.at(row).first, row, 0);
        m_generalGrid->addWidget(rows.at(row).second, row, 1);
    }
    column->addWidget(general);

    auto *link = new QGroupBox(tr("Link"), contents);
    link->setObjectName(QStringLiteral("linkGroupBox"));
    auto *linkLayout = new QVBoxLayout(link);
    m_linkStackedWidget = new VyStackedWidget(link);
    m_linkStackedWidget->setObjectName(QStringLiteral("linkStackedWidget"));
    m_linkStackedWidget->setSizeFollowsCurrent(false, true);
    auto *pageNone = new QWidget(m_linkStackedWidget);
    pageNone->setObjectName(QStringLiteral("pageNone"));
    auto *noneLayout = new QVBoxLayout(pageNone);
    auto *noneLabel = new QLabel(QStringLiteral("---"), pageNone);
    noneLabel->setObjectName(QStringLiteral("noneLabel"));
    noneLabel->setAlignment(Qt::AlignCenter);
    noneLabel->setMinimumHeight(50);
    noneLayout->addWidget(noneLabel);
    auto *pageDest = new QWidget(m_linkStackedWidget);
    pageDest->setObjectName(QStringLiteral("pageDest"));
    auto *destLayout = new QVBoxLayout(pageDest);
    destLayout->setContentsMargins(0, 0, 0, 0);
    m_destEditWidget = new VyPDFDestinationEditWidget(pageDest);
    m_destEditWidget->setObjectName(QStringLiteral("destEditWidget"));
    destLayout->addWidget(m_destEditWidget);
    auto *pageAction = new QWidget(m_linkStackedWidget);
    pageAction->setObjectName(QStringLiteral("pageAction"));
    auto *actionLayout = new QVBoxLayout(pageAction);
    actionLayout->setContentsMargins(0, 0, 0, 0);
    m_actionTreeEditWidget = new VyPDFActionTreeEditWidget(pageAction, true);
    m_actionTreeEditWidget->setObjectName(QStringLiteral("actionTreeEditWidget"));
    actionLayout->addWidget(m_actionTreeEditWidget);
    // The order of these calls gives the pages the indexes 0, 1 and 2 that pageOfKind returns.
    m_linkStackedWidget->addWidget(pageNone);
    m_linkStackedWidget->addWidget(pageDest);
    m_linkStackedWidget->addWidget(pageAction);
    m_linkStackedWidget->setCurrentIndex(p_firstPage);
    linkLayout->addWidget(m_linkStackedWidget);
    column->addWidget(link);

    auto *botHL = new QHBoxLayout();
    botHL->setObjectName(QStringLiteral("botHL"));
    botHL->addStretch(1);
    m_applyButton = makeButton(contents, QStringLiteral("applyButton"), tr("Apply"),
                               QStringLiteral(":/img/misc/checkbox_tick_24x24.png"));
    m_revertButton = makeButton(contents, QStringLiteral("revertButton"), tr("Revert"),
                                QStringLiteral(":/img/misc/revert_24x24.png"));
    botHL->addWidget(m_applyButton);
    botHL->addWidget(m_revertButton);
    column->addLayout(botHL);
    column->addStretch(1);
    // The contents already have their layout here, which a scroll area needs when it is given its
    // widget.
    scroll->setWidget(contents);

    // Connected only now that both editors and the buttons exist: adding the items above already
    // changes the box's index from -1 to 0, and the handler uses the destination editor and the
    // buttons.
    connect(m_linkTypeComboBox, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &VyPDFTargetPropertiesSideMenu::on_linkTypeComboBox_currentIndexChanged);
    connect(m_destEditWidget, &VyPDFDestinationEditWidget::sDelayedChangesMade, this,
            &VyPDFTargetPropertiesSideMenu::onDestEditWidgetDelayedChangesMade);
    connect(m_actionTreeEditWidget, &VyPDFActionTreeEditWidget::sDelayedChangesMade, this,
            &VyPDFTargetPropertiesSideMenu::onActionTreeEditWidgetDelayedChangesMade);
    connect(m_applyButton, &QPushButton::clicked, this, &VyPDFTargetPropertiesSideMenu::on_applyButton_clicked);
    connect(m_revertButton, &QPushButton::clicked, this, &VyPDFTargetPropertiesSideMenu::on_revertButton_clicked);
}

void VyPDFTargetPropertiesSideMenu::setButtonsEnabled(bool p_enabled)
{
    m_applyButton->setEnabled(p_enabled);
    m_revertButton->setEnabled(p_enabled);
}

void VyPDFTargetPropertiesSideMenu::markChanged()
{
    if (m_loading)
        return;
    // The pointer turns null when the properties are destroyed, so a late edit then disables the
    // buttons instead.
    setButtonsEnabled(m_current != nullptr);
}

void VyPDFTargetPropertiesSideMenu::showLinkPage(int p_kind)
{
    // Kinds 1 and 2 share a page, so switching between them changes only the destination editor's
    // own kind.
    m_linkStackedWidget->setCurrentIndex(pageOfKind(p_kind));
}

void VyPDFTargetPropertiesSideMenu::on_linkTypeComboBox_currentIndexChanged(int p_index)
{
    // While loading, loadProperties sets the page and the editor's kind itself, in its own order.
    if (m_loading)
        return;
    // The other editor keeps what it shows: switching back loses nothing.
    showLinkPage(p_index);
    m_destEditWidget->setDestinationKind(p_index);
    markChanged();
}

void VyPDFTargetPropertiesSideMenu::onDestEditWidgetDelayedChangesMade()
{
    markChanged();
}

void VyPDFTargetPropertiesSideMenu::onActionTreeEditWidgetDelayedChangesMade()
{
    markChanged();
}

void VyPDFTargetPropertiesSideMenu::loadProperties(VyPDFProperties *p_properties)
{
    // Held to the end, because the record's handles and the action are raw engine pointers that
    // are read throughout the load.
    VyPDFEngineLocker locker;
    m_loading = true;
    const Record r = p_properties ? record(p_properties) : Record();
    // From here on the panel counts as empty unless the record names both a document and an
    // object, whatever properties were passed in.
    m_current = r.document && r.target ? p_properties : nullptr;
    if (m_current) {
        loadGeneral(m_current);
        const int kind = destinationKind(m_current);
        m_linkTypeComboBox->setCurrentIndex(qBound(0, kind, 3));
        showLinkPage(kind);

        // A go-to action's destination is filled in as an explicit one, so
        // that switching to "Page destination" starts from where the action
        // leads; the editor stays disabled while the kind is the action.
        const int fillKind = kind == 3 ? 1 : kind;
        m_destEditWidget->setUpdating(true);
        m_destEditWidget->setDocument(r.document);
        m_destEditWidget->setDestinationKind(fillKind);
        m_destEditWidget->setNamedDestination(kind == 2 ? namedDestination(m_current) : QString());
        m_destEditWidget->setDestination(destinationData(m_current));
        // For kind 3 the editor is set to 1, filled, then set to 3; for kinds 0 to 2 both values
        // are equal and this is skipped.
        if (fillKind != kind)
            m_destEditWidget->setDestinationKind(kind);
        m_destEditWidget->setUpdating(false);
        m_destEditWidget->resetChanges();

        // Other kinds pass a null action on to the chain editor, so no chain from the object shown
        // before stays in it.
        FPDF_ACTION engine = kind == 3 ? engineAction(m_current) : nullptr;
        // The editor edits a copy of its own.
        std::unique_ptr<VyPDFAction> action(engine ? VyPDFAction::fromEngineAction(r.document, r.formHandle, engine)
                                                   : nullptr);
        const VyPDFDocument *document = pdfDocument();
        m_actionTreeEditWidget->setDocumentFilePath(document ? document->openedPath() : QString());
        m_actionTreeEditWidget->setAction(r.document, r.pageCount, action.get());
        m_actionTreeEditWidget->resetChanges();
    } else {
        // Null tells the subclass that it has nothing to show.
        loadGeneral(nullptr);
        m_linkTypeComboBox->setCurrentIndex(0);
        showLinkPage(0);
        m_destEditWidget->setDocument(nullptr);
        m_destEditWidget->resetChanges();
        m_actionTreeEditWidget->clear();
        m_actionTreeEditWidget->resetChanges();
    }
    m_loading = false;
    // The widgets now match the object, so there is nothing to apply or revert.
    setButtonsEnabled(false);
}

void VyPDFTargetPropertiesSideMenu::unloadProperties(VyPDFProperties *p_properties)
{
    Q_UNUSED(p_properties)
    // A record that no longer names its object (it was removed) has nothing
    // to write into: its edits go without a question.
    if (m_current && m_applyButton->isEnabled()) {
        Record r;
        {
            VyPDFEngineLocker locker;
            r = record(m_current);
        }
        if (r.document && r.target) {
            const int answer = VyUserPrompts::message(this, tr("Question"),
                                                      unappliedEditsText() + QStringLiteral("\n\n")
                                                              + tr("Do you want to apply the changes now?"),
                                                      VyMessageBox::Yes | VyMessageBox::No, VyMessageBox::Question);
            // Applying fetches the record afresh, so an object that went away during the question
            // is not written to.
            if (answer == VyMessageBox::Yes)
                on_applyButton_clicked();
        }
    }
    m_current = nullptr;
    m_destEditWidget->setDocument(nullptr);
    m_actionTreeEditWidget->clear();
    setButtonsEnabled(false);
}

void VyPDFTargetPropertiesSideMenu::on_revertButton_clicked()
{
    if (!m_current)
        return;
    // Loading directly, without the unload step, drops the edits without asking about them.
    setButtonsEnabled(false);
    loadProperties(m_current);
}

void VyPDFTargetPropertiesSideMenu::on_applyButton_clicked()
{
    if (!m_current)
        return;
    // The reload at the end takes the lock again on the same thread while this one is held, so the
    // lock has to allow nesting.
    VyPDFEngineLocker locker;
    const Record r = record(m_current);
    if (!r.document || !r.target)
        return;
    // Title, colour and style first: a target that cannot be written still
    // leaves them written.
    applyGeneral(m_current);
    switch (m_linkTypeComboBox->currentIndex()) {
    case 0:
        VyPDFBookmark_ClearTarget(r.target);
        break;
    case 1: {
        const VyPDFDestinationData destination = m_destEditWidget->destination();
        // An invalid destination leaves the old target in place, while the general entries above
        // are already written.
        if (destination.valid)
            setBookmarkDestination(r.document, r.target, destination);
        break;
    }
    case 2: {
        // As an invalid page destination, an empty name keeps the target:
        // an empty Dest name leads nowhere.
        const QByteArray name = m_destEditWidget->namedDestination().toUtf8();
        // The length is in UTF-8 bytes, not characters: "Übersicht" has 9 characters but passes
        // 10.
        if (!name.isEmpty())
            VyPDFBookmark_SetNamedDest(r.target, name.constData(), static_cast<unsigned long>(name.size()));
        break;
    }
    case 3:
        applyActionChain(r);
        break;
    default:
        break;
    }
    // Switched off before the edit is announced, so that a listener that makes the panel unload
    // doesn't trigger the question about unapplied edits.
    setButtonsEnabled(false);
    markDocumentModified();
    // Listeners may destroy these properties or load others into the panel, so they are tracked by
    // a guarded pointer rather than a plain one.
    QPointer<VyPDFProperties> applied = m_current;
    applied->emitEdited(nullptr);
    // Reads the object back only if it still exists and is still the one shown; otherwise the
    // panel's newer content would be overwritten.
    if (applied && applied == m_current)
        loadProperties(applied);
}

void VyPDFTargetPropertiesSideMenu::applyActionChain(const Record &p_record)
{
    const VyPDFAction *action = m_actionTreeEditWidget->action();
    // An empty chain is written as no target at all, the same as link type None.
    if (!action) {
        VyPDFBookmark_ClearTarget(p_record.target);
        return;
    }
    // The present A goes aside, its dictionaries still in the document, so
    // that the unchanged actions of the chain can copy theirs.
    if (VyPDFBookmark_DisableAction(p_record.target) == 1) {
        // The new A is read back through m_current, so the record passed in must be that of the
        // shown properties. Failing to make it or to read it both give null and lead to the
        // restore below.
        FPDF_ACTION fresh = VyPDFBookmark_UseAction(p_record.target) == 1 ? engineAction(m_current) : nullptr;
        if (fresh)
            action->writeTo(p_record.document, fresh);
        else
            VyPDFBookmark_RestoreActionBackup(p_record.target);
    }
    // Runs last on each path with a chain, since the write may still copy from the dictionaries
    // set aside and the restore needs them too.
    VyPDFBookmark_RemoveActionBackup(p_record.target);
}
