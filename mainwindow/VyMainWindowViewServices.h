#pragma once

// What the main widget asks of the PDF document views, which sit above the
// main window library. Only the program entry includes this header.

#include "VyMainWidget.h"
#include "VyPDFDocumentSingleView.h"
#include "VyPDFDocumentView.h"
#include "VyPDFMagnifyWindow.h"
#include "VyPDFUnsupportedFeatureNotificationWidget.h"

namespace VyMainWindowViewServices {

inline void install()
{
    VyMainWidget::ViewServices &services = VyMainWidget::viewServices();
    services.rotation = [](VyDocumentView *p_view) {
        auto *view = qobject_cast<VyPDFDocumentView *>(p_view);
        VyPDFDocumentSingleView *singleView = view ? view->currentSingleView() : nullptr;
        return singleView ? singleView->rotation() : -1;
    };
    services.createMagnifyWindow = [](QWidget *p_parent) -> QWidget * { return new VyPDFMagnifyWindow(p_parent); };
    services.createUnsupportedFeatureBanner = [](QWidget *p_parent) -> QWidget * {
        return new VyPDFUnsupportedFeatureNotificationWidget(p_parent);
    };
    services.placeUnsupportedFeatureBanner = [](QWidget *p_banner) {
        if (auto *banner = qobject_cast<VyPDFUnsupportedFeatureNotificationWidget *>(p_banner))
            banner->placeInParent();
    };
}

} // namespace VyMainWindowViewServices
