#pragma once

#include <QFlags>
#include <QMetaType>

// The coordinate spaces of a single view. Positions are converted between
// them only through VyPDFDocumentSingleViewBase::mapPoint / mapVector.
enum VyPDFViewSpace {
    WidgetPx = 0,
    ViewportPx = 1,
    LayoutPx = 2,
    LayoutPt = 3,
    LayoutNorm = 4,
    PagePx = 5,
    PagePt = 6,
    PageNorm = 7,
    UnrotatedPagePx = 8,
    UnrotatedPagePt = 9,
    UnrotatedPageNorm = 10,
    PageUserPt = 11,
    PageUserNorm = 12,
    PdfUserSpace = 13,
    PdfUserSpaceFlipped = 14,
    VyPDFViewSpaceCount = 15
};

enum VyPDFViewChangeCause {
    ViewResized = 1,
    ViewScrolled = 2,
    ViewZoomed = 4,
    ViewLayoutChanged = 8,
    ViewRotated = 16,
    ActualPageChanged = 64,
    ViewHistoryApplied = 1024
};
Q_DECLARE_FLAGS(VyPDFViewChangeCauses, VyPDFViewChangeCause)
Q_DECLARE_OPERATORS_FOR_FLAGS(VyPDFViewChangeCauses)
Q_DECLARE_METATYPE(VyPDFViewChangeCauses)

// The line previewing where a view will be split while a split is dragged.
struct VyPDFSplitPreview
{
    bool visible = false;
    bool vertical = false;
    int position = 0;
};
