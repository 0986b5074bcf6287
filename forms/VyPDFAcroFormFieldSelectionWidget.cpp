/*
 * Shows a document's form fields as a tree under three radio buttons (all, selected, all but
 * selected) and converts between its ticks and a VyPDFFieldSelection. fillTree reads the fields
 * under the engine lock and keeps each widget's handle and page in item data, which selection()
 * and setSelection() later read back. The leaves carry the choice; the states of the items above
 * them are worked out from their children. m_updating is raised while code changes the tree, so
 * that the change handler does not answer its own edits. The widget either sits in another form or
 * runs in a modal window through selectFields, which reads the result before it deletes the
 * window.
 */
#include "VyPDFAcroFormFieldSelectionWidget.h"

#include "VyPDFAcroFormFieldHelper.h"

#include "VyCustomTitlebarWindow.h"
#include "VyHelpers.h"
#include "VyPDFLibrary.h"

#include <vypdf_field.h>

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Both roles sit in column 0 and are set only on items made with a widget, so the root has
// neither.
constexpr int WidgetRole = Qt::UserRole + 1;
constexpr int PageRole = Qt::UserRole + 2;
// The by-reference state of an item while its column is hidden (no box).
constexpr int ByReferenceRole = Qt::UserRole + 3;

QString byReferenceToolTip()
{
    return VyPDFAcroFormFieldSelectionWidget::tr(
            "If checked, the correspondung field is addressed via reference,\nelse it is addressed by its name.");
}

// An item without the role gives an invalid variant, which converts to 0 and so to a null handle.
VYPDF_ANNOTDICT widgetOf(const QTreeWidgetItem *p_item)
{
    return reinterpret_cast<VYPDF_ANNOTDICT>(quintptr(p_item->data(0, WidgetRole).toULongLong()));
}

// The -1 keeps an item without a page apart from page 0, which toInt() on an invalid variant would
// also give.
int pageOf(const QTreeWidgetItem *p_item)
{
    const QVariant v = p_item->data(0, PageRole);
    return v.isValid() ? v.toInt() : -1;
}

// Every item below p_item, depth first, p_item first.
template<typename Visit>
void forEachItem(QTreeWidgetItem *p_item, Visit p_visit)
{
    if (!p_item)
        return;
    // The parent is visited before its children, so a visitor must not rely on the children being
    // done already.
    p_visit(p_item);
    for (int i = 0; i < p_item->childCount(); ++i)
        forEachItem(p_item->child(i), p_visit);
}

// Checked when all children are, partial when any is checked or partial.
Qt::CheckState combined(const QList<Qt::CheckState> &p_states)
{
    // Starting from "not empty" makes an empty list Unchecked instead of Checked. Checked with
    // Unchecked gives all = false and any = true, so partial; a single partial child also makes
    // its parent partial.
    bool all = !p_states.isEmpty(), any = false;
    for (Qt::CheckState s : p_states) {
        all = all && s == Qt::Checked;
        any = any || s != Qt::Unchecked;
    }
    return all ? Qt::Checked : any ? Qt::PartiallyChecked : Qt::Unchecked;
}

} // namespace

VyPDFAcroFormFieldSelectionWidget::VyPDFAcroFormFieldSelectionWidget(QWidget *p_parent, FPDF_DOCUMENT p_document,
                                                                     int p_pageCount, const QString &p_allText,
                                                                     const QString &p_selectedText,
                                                                     const QString &p_allButSelectedText,
                                                                     bool p_showByReference, bool p_showLegend,
                                                                     bool p_embedded, const QString &p_warningText)
    : QWidget(p_parent), m_embedded(p_embedded), m_showByReference(p_showByReference), m_document(p_document),
      m_pageCount(p_pageCount)
{
    m_panelIcon = loadIcon(QStringLiteral(":img/sidemenu/acroform.svg"));
    // The position is the field type from VyPDFField_GetType, which fillTree clamps to 0..7, so
    // the order must follow the type numbers.
    const QString typeIcons[8] = {
            QStringLiteral(":img/sidemenu/acroform/unknown.svg"),
            QStringLiteral(":img/sidemenu/acroform/pushbutton.svg"),
            QStringLiteral(":img/sidemenu/acroform/checkbox.svg"),
            QStringLiteral(":img/sidemenu/acroform/radiobutton.svg"),
            QStringLiteral(":img/sidemenu/acroform/combobox.svg"),
            QStringLiteral(":img/sidemenu/acroform/listbox.svg"),
            QStringLiteral(":img/sidemenu/acroform/textfield.svg"),
            QStringLiteral(":img/sidemenu/acroform/signature.svg"),
    };
    for (int i = 0; i < 8; ++i)
        m_typeIcons[i] = loadIcon(typeIcons[i]);
    if (!m_embedded)
        setMinimumSize(350, 500);

    auto *layout = new QVBoxLayout(this);
    const int margin = m_embedded ? 0 : 8;
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->setSpacing(m_embedded ? 0 : 5);

    // A null text selects the built-in caption; an empty but non-null one is taken as given. The
    // three buttons exclude each other because they share this widget as parent.
    m_all = new QRadioButton(p_allText.isNull() ? tr("Use all fields") : p_allText, this);
    m_selected = new QRadioButton(p_selectedText.isNull() ? tr("Use selected fields") : p_selectedText, this);
    m_allButSelected = new QRadioButton(
            p_allButSelectedText.isNull() ? tr("Use all but selected fields") : p_allButSelectedText, this);
    // The slots hang on clicked, which setChecked() does not emit. Code that switches the mode,
    // here or in setSelection, must therefore enable or disable the tree itself.
    m_all->setChecked(true);
    connect(m_all, &QRadioButton::clicked, this, &VyPDFAcroFormFieldSelectionWidget::onSelectAllRadioButtonClicked);
    connect(m_selected, &QRadioButton::clicked, this,
            &VyPDFAcroFormFieldSelectionWidget::onSelectIncludeRadioButtonClicked);
    connect(m_allButSelected, &QRadioButton::clicked, this,
            &VyPDFAcroFormFieldSelectionWidget::onSelectExcludeRadioButtonClicked);
    layout->addWidget(m_all);
    layout->addWidget(m_selected);
    layout->addWidget(m_allButSelected);

    m_tree = new QTreeWidget(this);
    m_tree->setEnabled(false);
    m_tree->setColumnCount(2);
    m_tree->setUniformRowHeights(true);
    m_tree->setHeaderLabels({tr("Field"), tr("R")});
    m_tree->headerItem()->setToolTip(1, byReferenceToolTip());
    // Otherwise the narrow column 1 would take up the spare width meant for the field names.
    m_tree->header()->setStretchLastSection(false);
    m_tree->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_tree->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    // Hiding the column does not remove it: the items still keep their by-reference state in its
    // data.
    m_tree->setColumnHidden(1, !p_showByReference);
    // itemChanged also fires for changes made by code, hence the m_updating flag around them.
    connect(m_tree, &QTreeWidget::itemChanged, this, &VyPDFAcroFormFieldSelectionWidget::onTreeWidgetItemChanged);
    layout->addWidget(m_tree, 1);

    if (p_showLegend) {
        const QString legend = tr("R = As reference (checked) or by name (unchecked)");
        auto *label = new QLabel(legend, this);
        label->setToolTip(legend);
        layout->addWidget(label);
    }
    if (!p_warningText.isEmpty()) {
        auto *row = new QHBoxLayout;
        row->setContentsMargins(0, p_showLegend ? 20 : 5, 0, 0);
        row->setSpacing(5);
        auto *icon = new QLabel(this);
        icon->setFixedSize(20, 20);
        icon->setPixmap(loadIcon(QStringLiteral(":img/messagebox/warning_16x16.png")).pixmap(16, 16));
        auto *text = new QLabel(p_warningText, this);
        text->setWordWrap(true);
        row->addWidget(icon);
        row->addWidget(text, 1);
        layout->addLayout(row);
    }
    if (!m_embedded) {
        auto *row = new QHBoxLayout;
        row->setContentsMargins(0, 20, 0, 0);
        row->setSpacing(5);
        row->addStretch(1);
        m_okButton = new QPushButton(loadIcon(QStringLiteral(":img/misc/checkbox_tick.svg")), tr("OK"), this);
        m_okButton->setIconSize(QSize(24, 24));
        m_okButton->setDefault(true);
        m_okButton->setShortcut(QKeySequence(Qt::Key_Return));
        m_cancelButton = new QPushButton(loadIcon(QStringLiteral(":img/misc/close.svg")), tr("Cancel"), this);
        m_cancelButton->setIconSize(QSize(24, 24));
        m_cancelButton->setShortcut(QKeySequence::Cancel);
        connect(m_okButton, &QPushButton::clicked, this, &VyPDFAcroFormFieldSelectionWidget::onOKButtonClicked);
        connect(m_cancelButton, &QPushButton::clicked, this, &VyPDFAcroFormFieldSelectionWidget::onCancelButtonClicked);
        row->addWidget(m_okButton);
        row->addWidget(m_cancelButton);
        layout->addLayout(row);
    }
    // Comes last because it needs the icons, the tree and the by-reference setting.
    fillTree();
}

// A null result tells byReferenceState and setByReferenceState that the state is kept in the
// item's data instead of a box.
QCheckBox *VyPDFAcroFormFieldSelectionWidget::byReferenceBox(QTreeWidgetItem *p_item) const
{
    return p_item ? qobject_cast<QCheckBox *>(m_tree->itemWidget(p_item, 1)) : nullptr;
}

// Without p_parent the new item has no owner until the caller puts it into the tree, as fillTree
// does with the root. An item starts unticked and by reference.
QTreeWidgetItem *VyPDFAcroFormFieldSelectionWidget::addItem(QTreeWidgetItem *p_parent, const QString &p_text,
                                                            const QString &p_toolTip, const QIcon &p_icon,
                                                            VYPDF_ANNOTDICT p_widget, int p_pageIndex)
{
    // Built apart from the tree and put in at once: thousands of single
    // insertions into a shown tree cost more than the whole form.
    auto *item = new QTreeWidgetItem;
    if (p_parent)
        p_parent->addChild(item);
    item->setText(0, p_text);
    if (!p_toolTip.isEmpty())
        item->setToolTip(0, plainTextToolTip(p_toolTip));
    item->setIcon(0, p_icon);
    if (p_widget) {
        item->setData(0, WidgetRole, qulonglong(quintptr(p_widget)));
        item->setData(0, PageRole, p_pageIndex);
    }
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(0, Qt::Unchecked);
    item->setToolTip(1, byReferenceToolTip());
    item->setData(1, ByReferenceRole, int(Qt::Checked));
    return item;
}

// The item must already be in the tree, or the box cannot be attached to it. The item's address
// travels in a property because clicked passes only the new state; the slot reads it back from
// there.
void VyPDFAcroFormFieldSelectionWidget::addByReferenceBox(QTreeWidgetItem *p_item)
{
    auto *box = new QCheckBox(m_tree);
    box->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    box->setChecked(true);
    box->setToolTip(byReferenceToolTip());
    box->setProperty("item", qulonglong(quintptr(p_item)));
    connect(box, &QCheckBox::clicked, this,
            &VyPDFAcroFormFieldSelectionWidget::onTreeWidgetItemByRefOrNameCheckBoxClicked);
    m_tree->setItemWidget(p_item, 1, box);
}

// Once a box exists it alone counts, as the value in the item's data is not kept in step with it.
// p_item must not be null.
Qt::CheckState VyPDFAcroFormFieldSelectionWidget::byReferenceState(QTreeWidgetItem *p_item) const
{
    if (QCheckBox *box = byReferenceBox(p_item))
        return box->checkState();
    const QVariant kept = p_item->data(1, ByReferenceRole);
    return kept.isValid() ? Qt::CheckState(kept.toInt()) : Qt::Unchecked;
}

void VyPDFAcroFormFieldSelectionWidget::setByReferenceState(QTreeWidgetItem *p_item, Qt::CheckState p_state)
{
    if (QCheckBox *box = byReferenceBox(p_item)) {
        // Tristate is on only while the box shows the partial state, so a click on a full or empty
        // box just toggles it. A click on a partial box moves it to checked.
        box->setTristate(p_state == Qt::PartiallyChecked);
        box->setCheckState(p_state);
    } else {
        p_item->setData(1, ByReferenceRole, int(p_state));
    }
}

// A field item gets its partial name, and so does a widget that is neither check box nor radio
// button. Those two show their on-state name, with the Opt entry added if there is one: on-state
// "0" with entry "Yes" reads "0 (Yes)".
QString VyPDFAcroFormFieldSelectionWidget::itemLabel(VYPDF_ANNOTDICT p_widget, int p_pageIndex, bool p_fieldItem) const
{
    if (!m_document || !p_widget || p_pageIndex < 0)
        return tr("Field");
    // fillTree calls this with the lock already held, so the lock has to allow nested use on one
    // thread.
    VyPDFEngineLocker lock;
    const int type = VyPDFField_GetType(p_widget);
    if (p_fieldItem || (type != VyPDFFieldType_CheckBox && type != VyPDFFieldType_RadioButton))
        return VyPDFAcroFormFieldHelper::partialName(p_widget);
    QString label = VyPDFAcroFormFieldHelper::exportValue(m_document, p_widget, false);
    if (VyPDFField_HasOptExportValues(p_widget)) {
        const QString opt = VyPDFAcroFormFieldHelper::exportValue(m_document, p_widget, true);
        if (!opt.isEmpty())
            label += QStringLiteral(" (") + opt + QLatin1Char(')');
    }
    return label;
}

void VyPDFAcroFormFieldSelectionWidget::fillTree()
{
    // Every way out must lower the flag again, or later ticks would be ignored. Without a document
    // the tree stays empty, and the walkers then get a null root, which they accept.
    m_updating = true;
    m_tree->clear();
    if (!m_document) {
        m_updating = false;
        return;
    }
    // The fields are read under the lock; the dialog runs without it.
    VyPDFEngineLocker lock;
    QTreeWidgetItem *root = addItem(nullptr, tr("Form"), tr("Form"), m_panelIcon, nullptr, -1);
    if (m_pageCount > 0) {
        QList<VyPDFAcroFormFieldNode *> nodes;
        VyPDFAcroFormFieldHelper::collectFieldTree(m_document, m_pageCount, nodes);
        for (VyPDFAcroFormFieldNode *node : qAsConst(nodes)) {
            if (node->widgets.isEmpty())
                continue;
            const VyPDFAcroFormWidgetEntry &first = node->widgets.first();
            // Keeps the type a valid index into the eight icons: -1 becomes 0 and 9 becomes 7.
            const int type = qBound(0, VyPDFField_GetType(first.widget), 7);
            // The tip appears only if it adds something: "city" gets one for "address.city", while
            // a field whose full name is just "city" gets none.
            const QString tip = node->partialName == node->fullName ? QString() : tr("Full name: ") + node->fullName;
            QTreeWidgetItem *field =
                    addItem(root, node->partialName, tip, m_typeIcons[type], first.widget, first.pageIndex);
            // A text field with one widget is a leaf itself. Check boxes and radio buttons get
            // child items even for a single widget, so that the on-state is visible; a radio group
            // with three widgets becomes one field item with three leaves.
            if (node->widgets.size() > 1 || type == VyPDFFieldType_CheckBox || type == VyPDFFieldType_RadioButton)
                for (const VyPDFAcroFormWidgetEntry &w : qAsConst(node->widgets)) {
                    const QString label = itemLabel(w.widget, w.pageIndex, false);
                    const int wType = qBound(0, VyPDFField_GetType(w.widget), 7);
                    addItem(field, label, label, m_typeIcons[wType], w.widget, w.pageIndex);
                }
        }
        // The nodes belong to this method; the items hold copies of the names, handles and pages,
        // so nothing refers to the nodes any more.
        qDeleteAll(nodes);
    }
    // Must precede the boxes, which can be set only on items that are in the tree.
    m_tree->addTopLevelItem(root);
    // The boxes are made only where they are shown.
    if (m_showByReference)
        forEachItem(root, [this](QTreeWidgetItem *i) { addByReferenceBox(i); });
    m_tree->expandAll();
    m_updating = false;
}

// Works from the bottom up: each child is recomputed before its state is read, and leaves stay as
// they are. One ticked and one unticked widget make their field partial, and through it the root.
// Callers raise m_updating first, since setCheckState() fires itemChanged.
void VyPDFAcroFormFieldSelectionWidget::recomputeChecks(QTreeWidgetItem *p_item)
{
    if (!p_item || p_item->childCount() == 0)
        return;
    QList<Qt::CheckState> states;
    for (int i = 0; i < p_item->childCount(); ++i) {
        recomputeChecks(p_item->child(i));
        states << p_item->child(i)->checkState(0);
    }
    p_item->setCheckState(0, combined(states));
}

// The same bottom-up pass for the by-reference states, whether they are held in boxes or in item
// data.
void VyPDFAcroFormFieldSelectionWidget::recomputeBoxes(QTreeWidgetItem *p_item)
{
    if (!p_item || p_item->childCount() == 0)
        return;
    QList<Qt::CheckState> states;
    for (int i = 0; i < p_item->childCount(); ++i) {
        QTreeWidgetItem *child = p_item->child(i);
        recomputeBoxes(child);
        states << byReferenceState(child);
    }
    setByReferenceState(p_item, combined(states));
}

void VyPDFAcroFormFieldSelectionWidget::onTreeWidgetItemChanged(QTreeWidgetItem *p_item, int p_column)
{
    if (m_updating || !p_item || p_column != 0)
        return;
    m_updating = true;
    const Qt::CheckState state = p_item->checkState(0);
    // The new state goes down to everything below the item; the pass from the root then corrects
    // the items above. A click on a partial item makes it Checked, so its whole branch becomes
    // ticked.
    forEachItem(p_item, [state](QTreeWidgetItem *i) { i->setCheckState(0, state); });
    recomputeChecks(m_tree->topLevelItem(0));
    m_updating = false;
    emit sChanged();
}

void VyPDFAcroFormFieldSelectionWidget::onTreeWidgetItemByRefOrNameCheckBoxClicked(bool p_checked)
{
    auto *sender = qobject_cast<QCheckBox *>(QObject::sender());
    auto *item =
            sender ? reinterpret_cast<QTreeWidgetItem *>(quintptr(sender->property("item").toULongLong())) : nullptr;
    if (!item)
        return;
    m_updating = true;
    // Setting states here does not emit clicked, so the slot is not entered again. Unchecking one
    // of three widgets leaves its field and the root partial.
    forEachItem(item, [this, p_checked](QTreeWidgetItem *i) {
        setByReferenceState(i, p_checked ? Qt::Checked : Qt::Unchecked);
    });
    recomputeBoxes(m_tree->topLevelItem(0));
    m_updating = false;
    emit sChanged();
}

void VyPDFAcroFormFieldSelectionWidget::onSelectAllRadioButtonClicked(bool p_checked)
{
    if (!p_checked)
        return;
    // The ticks stay in the disabled tree and count again when another mode is chosen; selection()
    // does not read them while "all" is on.
    m_tree->setEnabled(false);
    emit sChanged();
}

void VyPDFAcroFormFieldSelectionWidget::onSelectIncludeRadioButtonClicked(bool p_checked)
{
    if (!p_checked)
        return;
    m_tree->setEnabled(true);
    emit sChanged();
}

void VyPDFAcroFormFieldSelectionWidget::onSelectExcludeRadioButtonClicked(bool p_checked)
{
    // Both list modes treat the tree alike; they differ only in the exclude flag, which
    // selection() takes from the radio button.
    onSelectIncludeRadioButtonClicked(p_checked);
}

VyPDFFieldSelection VyPDFAcroFormFieldSelectionWidget::selection() const
{
    VyPDFFieldSelection result;
    if (m_all->isChecked())
        return result;
    result.setUseFieldList(true);
    result.setExclude(m_allButSelected->isChecked());
    forEachItem(m_tree->topLevelItem(0), [this, &result](QTreeWidgetItem *i) {
        // Only ticked leaves are added. A field item with children holds the same handle as its
        // first child, so counting it would add that widget twice. The parent test drops the root,
        // which is childless when the form has no fields.
        if (!i->parent() || i->childCount() > 0 || i->checkState(0) != Qt::Checked)
            return;
        VYPDF_ANNOTDICT widget = widgetOf(i);
        if (!widget || pageOf(i) < 0)
            return;
        // Kind 0 means by reference, 1 by name. With the column hidden the state comes from the
        // item's data, so a kind put there by setSelection comes back unchanged.
        result.add(widget, byReferenceState(i) == Qt::Checked ? 0 : 1);
    });
    return result;
}

// Replaces the ticks without emitting sChanged. Widgets of p_selection that have no leaf in the
// tree are dropped and will be absent from the next selection().
void VyPDFAcroFormFieldSelectionWidget::setSelection(const VyPDFFieldSelection &p_selection)
{
    m_updating = true;
    const bool list = p_selection.useFieldList();
    if (list) {
        (p_selection.exclude() ? m_allButSelected : m_selected)->setChecked(true);
    } else {
        m_all->setChecked(true);
    }
    m_tree->setEnabled(list);
    forEachItem(m_tree->topLevelItem(0), [this, list, &p_selection](QTreeWidgetItem *i) {
        // Each item is reset before the leaves of the selection are marked, so nothing of the
        // earlier choice remains. The items above the leaves get their real state from the two
        // passes after the walk.
        i->setCheckState(0, Qt::Unchecked);
        setByReferenceState(i, Qt::Checked);
        if (!list || !i->parent() || i->childCount() > 0)
            return;
        VYPDF_ANNOTDICT widget = widgetOf(i);
        if (!widget || pageOf(i) < 0 || !p_selection.contains(widget))
            return;
        i->setCheckState(0, Qt::Checked);
        setByReferenceState(i, p_selection.kindOf(widget) == 1 ? Qt::Unchecked : Qt::Checked);
    });
    recomputeChecks(m_tree->topLevelItem(0));
    recomputeBoxes(m_tree->topLevelItem(0));
    m_updating = false;
}

void VyPDFAcroFormFieldSelectionWidget::onOKButtonClicked()
{
    if (m_embedded)
        return;
    // Set before closing, because selectFields reads the flag once the modal run has ended.
    m_cancelled = false;
    closeHostTitlebarWindow(this);
}

void VyPDFAcroFormFieldSelectionWidget::onCancelButtonClicked()
{
    if (m_embedded)
        return;
    m_cancelled = true;
    closeHostTitlebarWindow(this);
}

void VyPDFAcroFormFieldSelectionWidget::showEvent(QShowEvent *p_event)
{
    QWidget::showEvent(p_event);
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    // The zero delay lets the show be handled first; m_shownOnce keeps later shows from starting
    // the timer again.
    QTimer::singleShot(0, this, &VyPDFAcroFormFieldSelectionWidget::onFirstShown);
}

void VyPDFAcroFormFieldSelectionWidget::onFirstShown()
{
    // The 350 x 500 minimum from the constructor only gives the window its opening size; lifting
    // it lets the user make the window smaller.
    if (!m_embedded)
        setMinimumSize(0, 0);
}

VyPDFAcroFormFieldSelectionWidget::Result VyPDFAcroFormFieldSelectionWidget::selectFields(
        QWidget *p_parent, const QString &p_title, FPDF_DOCUMENT p_document, int p_pageCount, const QString &p_allText,
        const QString &p_selectedText, const QString &p_allButSelectedText, bool p_showByReference, bool p_showLegend,
        const QString &p_warningText)
{
    // Both blockers last until the method returns, so they cover the modal run as well as the
    // reading of the result.
    VyPDFRenderBlocker renderBlocker;
    VyPDFPlatformPumpBlocker pumpBlocker;
    Result result;
    QPointer<VyCustomTitlebarWindow> window = newModalToolWindow(p_parent, p_title, true);
    // The window outlives its closing so that the result can be read.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    // The window is the chooser's parent and deletes it. The guarded pointers turn null if either
    // object is destroyed during the modal run.
    QPointer<VyPDFAcroFormFieldSelectionWidget> chooser = new VyPDFAcroFormFieldSelectionWidget(
            window, p_document, p_pageCount, p_allText, p_selectedText, p_allButSelectedText, p_showByReference,
            p_showLegend, false, p_warningText);
    execModalTitlebarWindow(window, chooser);
    // Must come before the window is deleted, since the choice is read from the chooser's tree. In
    // the other cases the result goes back as it was created.
    if (chooser && !chooser->isCancelled()) {
        result.cancelled = false;
        result.selection = chooser->selection();
    }
    delete window.data();
    return result;
}
