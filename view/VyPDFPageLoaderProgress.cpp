/*
 * Loads the pages one after another on the calling thread and reports each to the progress object.
 */
#include "VyPDFPageLoaderProgress.h"

#include "VyPDFDocument.h"
#include "VyPDFGeneralProgressReporter.h"

#include <QTime>

void VyPDFPageLoaderProgress::loadAllPages(VyPDFDocument *document, QWidget *parent)
{
    if (!document || document->allPagesLoaded())
        return;
    const int count = document->pageCount();
    // The maximum is count - 1 because the loop reports page indices from 0, so the last page
    // reaches it.
    VyPDFGeneralProgressReporter reporter(parent, QString(), count - 1, 500.0, 33, false, tr("Loading pages"));
    reporter.setThrottling(true, QTime(0, 0, 0, 40));
    for (int i = 0; i < count; ++i) {
        document->page(i, true);
        reporter.setValue(i);
    }
}
