#pragma once

#include "VyPDFDocumentViewSidePanels.h"

// The side panels of document views in the main window: the panels
// library's panels and the quick access panel, whose commands live in the
// main widget. The program installs it.
class VyPDFMainWindowSidePanels : public VyPDFDocumentViewSidePanels
{
    Q_OBJECT

public:
    using VyPDFDocumentViewSidePanels::VyPDFDocumentViewSidePanels;

    static void install();
    void refreshQuickAccess() override;

protected:
    QWidget *createQuickAccessPanel() override;
};
