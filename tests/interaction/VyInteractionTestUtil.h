#pragma once

// A shown document view with the tools installed over a test PDF, and the
// reports its hub hands on.

#include "VyPDFDocumentViewInteraction.h"

#include "VyPDFDocumentSingleView.h"
#include "VyPDFDocumentView.h"
#include "VyPDFViewEnv.h"

#include "VyCommandManager.h"
#include "VyPDFDocument.h"
#include "VyPDFLibrary.h"
#include "VyReport.h"
#include "VySettings.h"

#include <QSignalSpy>
#include <QtTest>

inline void vyInteractionTestInit()
{
    vyViewSettings()->setValue(QStringLiteral("view/menu_visibility/left_side_menu"), false);
    vyViewSettings()->setValue(QStringLiteral("view/menu_visibility/right_side_menu"), false);
    VyPDFLibrary::instance()->initialize();
    VyPDFDocumentViewInteraction::install();
    qRegisterMetaType<VyPDFViewChangeCauses>("VyPDFViewChangeCauses");
}

inline VyPDFDocumentView *vyMakeInteractionView(const QString &p_path, VyCommandManager *p_root)
{
    auto *view = new VyPDFDocumentView(nullptr, new VyPDFDocument(p_path, QString(), nullptr), p_root);
    QSignalSpy settled(view->currentSingleView(), &VyPDFDocumentSingleViewBase::sViewChanged);
    view->resize(420, 420);
    view->show();
    if (!QTest::qWaitForWindowExposed(view) || !settled.wait(2000))
        qWarning("view did not settle");
    return view;
}

// The type and entity count of every report the view's hub hands on.
struct VyReportLog
{
    QList<QPair<int, int>> reports; // type, entity count
    void attach(VyPDFDocumentView *p_view, QObject *p_owner)
    {
        p_view->setReportReceiver(VyPDFDocumentView::ReportReceiver::PagesPanel, p_owner,
                                  [this](VyReport *r) { reports << qMakePair(r->type(), r->entities().size()); });
    }
};

// A widget point of a point in PDF user space of page 0.
inline QPoint vyWidgetPoint(VyPDFDocumentSingleView *p_view, const QPointF &p_pdf, int p_page = 0)
{
    int page = p_page;
    return p_view->mapPoint(p_pdf, PdfUserSpace, WidgetPx, &page).toPoint();
}
