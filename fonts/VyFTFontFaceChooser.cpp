/*
 * Lets the user pick a font face in two steps: a button with a searchable popup list of families,
 * and a combo box with the styles of the chosen family. The family rows are built from the
 * caller's preferred faces and the font database; choosing a row looks up a concrete face there,
 * and setFontFace then shows it and refills the combo. Choosing a style takes the face pointer
 * stored in the combo item. User choices emit sCurrentFontFaceChanged, while setFontFace called
 * from code changes the display silently. The faces belong to others and are held here as plain
 * pointers, so they must stay alive while the widget uses them.
 */
#include "VyFTFontFaceChooser.h"
#include "VyFTFontDatabase.h"
#include "VyFTLibrary.h"

#include "VyAction.h"
#include "VyInputWidgets.h"
#include "VyMenu.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QListView>
#include <QPixmap>
#include <QSet>
#include <QSignalBlocker>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>

namespace {

// Standard faces are listed under their own family name, such as "Adobe Standard Courier", which
// keeps them apart from scanned fonts. A null face fails the cast and gives an empty name.
QString familyOf(const VyFTFontDBFace *p_face)
{
    if (const auto *standard = dynamic_cast<const VyFTAdobeStdFontDBFace *>(p_face))
        return standard->standardFamilyName();
    return p_face ? p_face->familyName() : QString();
}

// Doubles as the test for a standard face: the result is -1 for a scanned or null face, otherwise
// the index of the family's first face. Standard index 6, for example, gives 4.
int baseIndexOf(const VyFTFontDBFace *p_face)
{
    const auto *standard = dynamic_cast<const VyFTAdobeStdFontDBFace *>(p_face);
    return standard ? standardFamilyBaseIndex(standard->standardIndex()) : -1;
}

QStandardItem *familyItem(const QString &p_name, bool p_standard, int p_baseIndex)
{
    auto *item = new QStandardItem(p_name);
    item->setData(p_name, VyFTFontFaceChooser::FamilyNameRole);
    item->setData(p_standard, VyFTFontFaceChooser::StandardFamilyRole);
    item->setData(p_baseIndex, VyFTFontFaceChooser::BaseIndexRole);
    item->setEditable(false);
    return item;
}

// The empty family name makes onFamilyItemActivated find no face, and without item flags the row
// can be neither selected nor activated.
QStandardItem *separatorItem()
{
    auto *item = new QStandardItem(QString(29, QChar(0x23AF)));
    item->setData(QString(), VyFTFontFaceChooser::FamilyNameRole);
    item->setData(false, VyFTFontFaceChooser::StandardFamilyRole);
    item->setData(-1, VyFTFontFaceChooser::BaseIndexRole);
    item->setFlags(Qt::NoItemFlags);
    return item;
}

// QList of non-const pointers does not convert to QList of const pointers, so the list is copied
// element by element.
QList<const VyFTFontDBFace *> constFaces(const QList<VyFTFontDBFace *> &p_faces)
{
    QList<const VyFTFontDBFace *> result;
    for (const VyFTFontDBFace *face : p_faces)
        result.append(face);
    return result;
}

} // namespace

VyFTFontFaceChooser::VyFTFontFaceChooser(QWidget *p_parent, const QList<const VyFTFontDBFace *> &p_preferredFaces)
    : QWidget(p_parent), m_preferredFaces(p_preferredFaces)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setFixedSize(230, 22);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_familyButton = new QToolButton(this);
    m_familyButton->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    m_familyButton->setFixedSize(150, 22);
    m_familyButton->setAutoRaise(false);
    m_familyButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_familyButton->setPopupMode(QToolButton::InstantPopup);
    QPixmap transparent(1, 1);
    transparent.fill(Qt::transparent);
    m_familyButton->setIcon(QIcon(transparent));
    m_familyButton->setText(QString());
    m_familyButton->setToolTip(tr("Font family"));
    m_familyButton->setWhatsThis(tr("The font family of the selected or to be formatted text."));
    applyWidgetTooltipTable(m_familyButton, QKeySequence());

    m_familyMenu = new VyMenu(this);
    connect(m_familyMenu, &QMenu::aboutToShow, this, &VyFTFontFaceChooser::onFamilyPopupMenuAboutToShow);
    auto *popup = new QWidget(m_familyMenu);
    auto *popupLayout = new QVBoxLayout(popup);
    popupLayout->setContentsMargins(0, 0, 0, 0);
    popupLayout->setSpacing(0);
    auto *filterRow = new QHBoxLayout();
    filterRow->setContentsMargins(0, 0, 0, 0);
    filterRow->setSpacing(0);
    auto *browseLabel = new QLabel(popup);
    browseLabel->setPixmap(QIcon(QStringLiteral(":img/misc/browse.svg")).pixmap(16, 16));
    browseLabel->setFocusPolicy(Qt::NoFocus);
    m_familyFilterEdit = new VyLineEdit(popup);
    m_familyFilterEdit->setMaxLength(255);
    m_familyFilterEdit->setCompleter(nullptr);
    m_familyFilterEdit->setFocusPolicy(Qt::StrongFocus);
    filterRow->addWidget(browseLabel);
    filterRow->addWidget(m_familyFilterEdit);
    popupLayout->addLayout(filterRow);

    m_model = new QStandardItemModel(this);
    m_proxyModel = new QSortFilterProxyModel(this);
    m_proxyModel->setSourceModel(m_model);
    m_proxyModel->setFilterCaseSensitivity(Qt::CaseInsensitive);
    // The typed text is matched as a plain substring in any case, so "cour" keeps "Adobe Standard
    // Courier". Separators contain no letters and drop out as soon as a letter is typed.
    connect(m_familyFilterEdit, &QLineEdit::textChanged, m_proxyModel, &QSortFilterProxyModel::setFilterFixedString);
    m_familyList = new QListView(popup);
    m_familyList->setFrameShape(QFrame::NoFrame);
    m_familyList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The list takes no focus, so the keyboard stays with the filter field when a row is clicked.
    m_familyList->setFocusPolicy(Qt::NoFocus);
    m_familyList->setModel(m_proxyModel);
    connect(m_familyList, &QListView::activated, this, &VyFTFontFaceChooser::onFamilyItemActivated);
    connect(m_familyList, &QListView::clicked, this, &VyFTFontFaceChooser::onFamilyItemActivated);
    popupLayout->addWidget(m_familyList);
    auto *action = new QWidgetAction(m_familyMenu);
    // The action takes ownership of the popup widget.
    action->setDefaultWidget(popup);
    m_familyMenu->addAction(action);
    m_familyButton->setMenu(m_familyMenu);

    // Needs m_model to exist already; the style combo is not touched here.
    fillFamilies();

    m_styleCombo = new QComboBox(this);
    m_styleCombo->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    m_styleCombo->setFixedSize(80, 20);
    m_styleCombo->setEditable(false);
    m_styleCombo->setInsertPolicy(QComboBox::NoInsert);
    m_styleCombo->setToolTip(tr("Font style"));
    m_styleCombo->setWhatsThis(tr("The font style of the selected or to be formatted text."));
    applyWidgetTooltipTable(m_styleCombo, QKeySequence());
    connect(m_styleCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &VyFTFontFaceChooser::onStyleComboBoxCurrentItemChanged);

    layout->addWidget(m_familyButton);
    layout->addWidget(m_styleCombo);
}

// Appends up to three groups: preferred families in the caller's order, then standard and scanned
// families in the key order of their maps. The set holds the preferred names, so these are not
// repeated further down. Without a database only the preferred group appears.
void VyFTFontFaceChooser::fillFamilies()
{
    const VyFTFontDatabase *database = VyFTLibrary::instance()->database();
    QSet<QString> added;
    if (!m_preferredFaces.isEmpty()) {
        for (const VyFTFontDBFace *face : qAsConst(m_preferredFaces)) {
            const QString name = familyOf(face);
            // Several faces of one family give one row: Courier with standard indexes 0 and 1 is
            // added once, with base index 0.
            if (!face || added.contains(name))
                continue;
            added.insert(name);
            m_model->appendRow(familyItem(name, baseIndexOf(face) >= 0, baseIndexOf(face)));
        }
        m_model->appendRow(separatorItem());
    }
    if (!database)
        return;
    bool anyStandard = false;
    const auto &standard = database->standardFamilyMap();
    for (auto it = standard.cbegin(); it != standard.cend(); ++it) {
        // The check for an empty list also protects the call of first() below.
        if (added.contains(it.key()) || it.value().isEmpty())
            continue;
        m_model->appendRow(familyItem(it.key(), true, baseIndexOf(it.value().first())));
        anyStandard = true;
    }
    if (anyStandard)
        m_model->appendRow(separatorItem());
    const auto &families = database->familyMap();
    for (auto it = families.cbegin(); it != families.cend(); ++it) {
        if (!added.contains(it.key()))
            m_model->appendRow(familyItem(it.key(), false, -1));
    }
}

void VyFTFontFaceChooser::onFamilyPopupMenuAboutToShow()
{
    m_familyFilterEdit->setFocus(Qt::OtherFocusReason);
    // Clearing emits textChanged if there was text, which resets the proxy filter, so the popup
    // opens with the full list.
    m_familyFilterEdit->clear();
}

// The index belongs to the proxy model, which passes the item roles through, so no mapping to the
// source is needed. A preferred row contributes only its name and base index; the face itself is
// looked up in the database.
void VyFTFontFaceChooser::onFamilyItemActivated(const QModelIndex &p_index)
{
    const QString name = p_index.data(FamilyNameRole).toString();
    const bool standard = p_index.data(StandardFamilyRole).toBool();
    const VyFTFontDatabase *database = VyFTLibrary::instance()->database();
    const VyFTFontDBFace *face = nullptr;
    if (database && !name.isEmpty()) {
        if (standard) {
            face = database->standardFace(p_index.data(BaseIndexRole).toInt());
        } else {
            // The conditions are relaxed step by step: first the upright face nearest to weight
            // 400, then the nearest weight with any slant, then any face of the family. A family
            // with only italic faces is thus found by the second query.
            VyFTFaceQuery query;
            query.nameMatch = 0;
            query.name = name;
            query.caseSensitive = true;
            query.weightMatch = 1;
            query.weight = 400;
            query.anyItalic = false;
            query.italic = false;
            face = database->findFace(query);
            if (!face) {
                query.anyItalic = true;
                face = database->findFace(query);
            }
            if (!face) {
                query.weightMatch = 2;
                face = database->findFace(query);
            }
        }
    }
    if (face) {
        // setFontFace blocks the combo's signals, so the emit below is the only notification from
        // this call.
        setFontFace(face, false);
        m_familyMenu->close();
        emit sCurrentFontFaceChanged(face);
    } else {
        m_familyMenu->close();
    }
}

void VyFTFontFaceChooser::onStyleComboBoxCurrentItemChanged(int p_currentIndex)
{
    if (p_currentIndex < 0 || p_currentIndex >= m_styleCombo->count())
        return;
    // The item data holds the address as an integer, as written by setStyleFaces.
    const auto *face = reinterpret_cast<const VyFTFontDBFace *>(
            quintptr(m_styleCombo->itemData(p_currentIndex, Qt::UserRole).toULongLong()));
    if (!face)
        return;
    m_currentFace = face;
    emit sCurrentFontFaceChanged(face);
}

// Shows a face without emitting sCurrentFontFaceChanged. With p_clearStyle the family and its
// styles are shown but no style is selected, although m_currentFace is still set.
void VyFTFontFaceChooser::setFontFace(const VyFTFontDBFace *p_face, bool p_clearStyle)
{
    m_currentFace = p_face;
    m_familyButton->setText(familyOf(p_face));
    if (!p_face) {
        setStyleFaces({});
        const QSignalBlocker blocker(m_styleCombo);
        m_styleCombo->setCurrentIndex(-1);
        return;
    }
    const VyFTFontDatabase *database = VyFTLibrary::instance()->database();
    QList<const VyFTFontDBFace *> faces;
    if (database) {
        const bool standard = baseIndexOf(p_face) >= 0;
        const auto &map = standard ? database->standardFamilyMap() : database->familyMap();
        faces = constFaces(map.value(familyOf(p_face)));
    }
    setStyleFaces(faces);
    const QSignalBlocker blocker(m_styleCombo);
    // A face missing from its family's list gives -1 and leaves the combo without a selection.
    const int index = p_clearStyle ? -1 : faces.indexOf(p_face);
    // Needed even for -1, because filling an empty combo box selects its first item.
    m_styleCombo->setCurrentIndex(index);
}

void VyFTFontFaceChooser::setStyleFaces(const QList<const VyFTFontDBFace *> &p_faces)
{
    const QSignalBlocker blocker(m_styleCombo);
    m_styleCombo->clear();
    for (const VyFTFontDBFace *face : p_faces)
        m_styleCombo->addItem(face->styleName(), QVariant::fromValue<qulonglong>(quintptr(face)));
    // With fewer than two styles there is nothing to choose.
    m_styleCombo->setEnabled(m_styleCombo->count() > 1);
}

// True when a face is set but the combo shows no text, as after setFontFace with p_clearStyle;
// false when there is no face at all.
bool VyFTFontFaceChooser::isStyleEmpty() const
{
    return m_styleCombo && m_currentFace && m_styleCombo->currentText().isEmpty();
}
