/*
 * Lets the user edit one bookmark's title, colour and style in a form, and tells the target page
 * it builds on where that bookmark leads. Changes in the widgets are reported through markChanged,
 * while the three values are written in applyGeneral. Loading, applying and the destination
 * getters all go through record, which turns the general properties object into a bookmark handle
 * and its document, so an object of another type ends up as an empty target.
 */
#include "VyPDFBookmarkPropertiesSideMenu.h"

#include "VyPDFDocumentView.h"
#include "VyPDFProperties.h"

#include "VyMenu.h"

#include <vypdf_nav.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

namespace {

QLabel *makeLabel(const QString &p_name, const QString &p_text)
{
    auto *label = new QLabel(p_text);
    label->setObjectName(p_name);
    return label;
}

// Gives null for a null pointer and for properties of another class; record relies on that to tell
// whether there is a bookmark at all.
VyPDFBookmarkProperties *bookmarkProperties(VyPDFProperties *p_properties)
{
    return qobject_cast<VyPDFBookmarkProperties *>(p_properties);
}

} // namespace

VyPDFBookmarkPropertiesSideMenu::VyPDFBookmarkPropertiesSideMenu(QWidget *p_parent, VyPDFDocumentView *p_documentView)
    : VyPDFTargetPropertiesSideMenu(p_parent, p_documentView, 1, 1)
{
    m_labelLineEdit = new QLineEdit();
    m_labelLineEdit->setObjectName(QStringLiteral("labelLineEdit"));
    m_colorButton = new VyColorPickButton();
    m_colorButton->setObjectName(QStringLiteral("colorButton"));
    m_colorButton->setText(QString());
    m_styleComboBox = new QComboBox();
    m_styleComboBox->setObjectName(QStringLiteral("styleComboBox"));
    // The item order is the style value itself: index 1 is bit 0, index 2 is bit 1 and index 3 is
    // both. loadGeneral and applyGeneral use the index as the style, so reordering the items would
    // change what gets stored.
    m_styleComboBox->addItems({tr("Normal"), tr("Italic"), tr("Bold"), tr("Bold and italic")});
    buildForm({{makeLabel(QStringLiteral("labelLabel"), tr("Label:")), m_labelLineEdit},
               {makeLabel(QStringLiteral("colorLabel"), tr("Color:")), m_colorButton},
               {makeLabel(QStringLiteral("styleLabel"), tr("Style:")), m_styleComboBox}},
              1);
    // Connected after the items are added: filling an empty combo box moves its index from -1 to
    // 0, which would otherwise call markChanged during construction.
    connect(m_labelLineEdit, &QLineEdit::textChanged, this,
            &VyPDFBookmarkPropertiesSideMenu::on_labelLineEdit_textChanged);
    connect(m_styleComboBox, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &VyPDFBookmarkPropertiesSideMenu::on_styleComboBox_currentIndexChanged);
    connect(m_colorButton, &VyColorPickButton::sPickedColorChanged, this,
            &VyPDFBookmarkPropertiesSideMenu::onPickedColorChanged);
}

VyPDFBookmarkPropertiesSideMenu::~VyPDFBookmarkPropertiesSideMenu() = default;

QString VyPDFBookmarkPropertiesSideMenu::title() const
{
    return tr("Bookmark properties");
}

void VyPDFBookmarkPropertiesSideMenu::on_labelLineEdit_textChanged(const QString &)
{
    markChanged();
}

void VyPDFBookmarkPropertiesSideMenu::on_styleComboBox_currentIndexChanged(int)
{
    markChanged();
}

void VyPDFBookmarkPropertiesSideMenu::onPickedColorChanged(const QColor &, const QColor &)
{
    markChanged();
}

VyPDFTargetPropertiesSideMenu::Record VyPDFBookmarkPropertiesSideMenu::record(VyPDFProperties *p_properties) const
{
    // Keeps its default values when the properties hold no bookmark; loadGeneral, applyGeneral and
    // engineAction test the target for null.
    Record r;
    if (VyPDFBookmarkProperties *properties = bookmarkProperties(p_properties)) {
        r.document = properties->document();
        r.pageCount = properties->pageCount();
        r.formHandle = properties->formHandle();
        r.target = properties->bookmark();
    }
    return r;
}

int VyPDFBookmarkPropertiesSideMenu::destinationKind(VyPDFProperties *p_properties) const
{
    return VyPDFBookmark_GetDestKind(record(p_properties).target);
}

VyPDFDestinationData VyPDFBookmarkPropertiesSideMenu::destinationData(VyPDFProperties *p_properties) const
{
    const Record r = record(p_properties);
    return bookmarkDestinationData(r.document, r.target);
}

QString VyPDFBookmarkPropertiesSideMenu::namedDestination(VyPDFProperties *p_properties) const
{
    return bookmarkNamedDestination(record(p_properties).target);
}

FPDF_ACTION VyPDFBookmarkPropertiesSideMenu::engineAction(VyPDFProperties *p_properties) const
{
    FPDF_BOOKMARK bookmark = record(p_properties).target;
    return bookmark ? FPDFBookmark_GetAction(bookmark) : nullptr;
}

// Setting the widgets emits the same change signals as typing does, so markChanged can run during
// a load too.
void VyPDFBookmarkPropertiesSideMenu::loadGeneral(VyPDFProperties *p_properties)
{
    FPDF_BOOKMARK bookmark = record(p_properties).target;
    m_labelLineEdit->setText(bookmarkTitle(bookmark));
    m_colorButton->setColor(bookmarkColor(bookmark));
    // The mask keeps the two style bits and thus an index the list has: a style of 6 (binary 110)
    // selects 2, Bold.
    m_styleComboBox->setCurrentIndex(bookmark ? VyPDFBookmark_GetStyle(bookmark) & 3 : 0);
}

void VyPDFBookmarkPropertiesSideMenu::applyGeneral(VyPDFProperties *p_properties)
{
    FPDF_BOOKMARK bookmark = record(p_properties).target;
    if (!bookmark)
        return;
    setBookmarkTitle(bookmark, m_labelLineEdit->text());
    setBookmarkColor(bookmark, m_colorButton->color());
    // A combo box without a current item reports -1, which is stored as 0, Normal.
    VyPDFBookmark_SetStyle(bookmark, qBound(0, m_styleComboBox->currentIndex(), 3));
}

QString VyPDFBookmarkPropertiesSideMenu::unappliedEditsText() const
{
    return tr("A bookmark has been modified, but the changes were not applied yet.");
}
