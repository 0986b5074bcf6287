#pragma once

// What the main widget asks of the PDF document views, which sit above the
// main window library. Only the program entry includes this header.

#include "VyMainWidget.h"
#include "VyPDFDocumentSingleView.h"
#include "VyPDFDocumentView.h"

namespace VyMainWindowViewServices {

inline void install()
{
    VyMainWidget::setViewRotationFunction([](VyDocumentView *p_view) {
        auto *view = qobject_cast<VyPDFDocumentView *>(p_view);
        VyPDFDocumentSingleView *singleView = view ? view->currentSingleView() : nullptr;
        return singleView ? singleView->rotation() : -1;
    });
}

} // namespace VyMainWindowViewServices
