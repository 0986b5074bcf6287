#pragma once

#include "VyPDFTargetPropertiesSideMenu.h"

class VyPDFDocumentView;

// The "props" page (side menu id 4) that edits the target of the link
// annotation of a VyPDFLinkProperties. Apply writes only the target, into
// the same Dest and A entries an outline item has; it marks the document
// modified and the properties emit sEdited (no change report).
class VyPDFLinkPropertiesSideMenu : public VyPDFTargetPropertiesSideMenu
{
    Q_OBJECT

public:
    VyPDFLinkPropertiesSideMenu(QWidget *p_parent, VyPDFDocumentView *p_documentView);
    ~VyPDFLinkPropertiesSideMenu() override;

    QString title() const override;

protected:
    Record record(VyPDFProperties *p_properties) const override;
    int destinationKind(VyPDFProperties *p_properties) const override;
    VyPDFDestinationData destinationData(VyPDFProperties *p_properties) const override;
    QString namedDestination(VyPDFProperties *p_properties) const override;
    FPDF_ACTION engineAction(VyPDFProperties *p_properties) const override;
    QString unappliedEditsText() const override;
};
