/*
 * Gives the target properties form its link side: the base class runs the form and asks these
 * overrides for the record, the kind of destination, its data and the action. They read from the
 * VyPDFLinkProperties passed in and keep no state of their own. linkOf() is the common gate, so a
 * record of another type or one without a document reads as having no link.
 */
#include "VyPDFLinkPropertiesSideMenu.h"

#include "VyPDFDocumentView.h"
#include "VyPDFProperties.h"

#include <vypdf_nav.h>

namespace {

FPDF_LINK linkOf(VyPDFProperties *p_properties)
{
    auto *properties = qobject_cast<VyPDFLinkProperties *>(p_properties);
    return properties && properties->document() ? properties->link() : nullptr;
}

} // namespace

VyPDFLinkPropertiesSideMenu::VyPDFLinkPropertiesSideMenu(QWidget *p_parent, VyPDFDocumentView *p_documentView)
    : VyPDFTargetPropertiesSideMenu(p_parent, p_documentView, 4, 2)
{
    // Virtual calls made from here already reach this class's overrides, which they would not do
    // from the base constructor.
    buildForm({}, 0);
}

VyPDFLinkPropertiesSideMenu::~VyPDFLinkPropertiesSideMenu() = default;

QString VyPDFLinkPropertiesSideMenu::title() const
{
    return tr("Link properties");
}

VyPDFTargetPropertiesSideMenu::Record VyPDFLinkPropertiesSideMenu::record(VyPDFProperties *p_properties) const
{
    Record r;
    if (auto *properties = qobject_cast<VyPDFLinkProperties *>(p_properties)) {
        r.document = properties->document();
        r.pageCount = properties->pageCount();
        r.formHandle = properties->formHandle();
        // Wrapped as an outline item's target, the form the base class edits. A record of another
        // type leaves the default Record.
        r.target = linkAsOutlineTarget(properties->link());
    }
    return r;
}

int VyPDFLinkPropertiesSideMenu::destinationKind(VyPDFProperties *p_properties) const
{
    FPDF_LINK link = linkOf(p_properties);
    return link ? VyPDFLink_GetDestKind(link) : 0;
}

VyPDFDestinationData VyPDFLinkPropertiesSideMenu::destinationData(VyPDFProperties *p_properties) const
{
    FPDF_LINK link = linkOf(p_properties);
    // linkOf() gave a link, so the document in record() is set too.
    return link ? linkDestinationData(record(p_properties).document, link) : VyPDFDestinationData();
}

QString VyPDFLinkPropertiesSideMenu::namedDestination(VyPDFProperties *p_properties) const
{
    return linkNamedDestination(linkOf(p_properties));
}

FPDF_ACTION VyPDFLinkPropertiesSideMenu::engineAction(VyPDFProperties *p_properties) const
{
    FPDF_LINK link = linkOf(p_properties);
    return link ? FPDFLink_GetAction(link) : nullptr;
}

QString VyPDFLinkPropertiesSideMenu::unappliedEditsText() const
{
    return tr("A link has been modified, but the changes were not applied yet.");
}
