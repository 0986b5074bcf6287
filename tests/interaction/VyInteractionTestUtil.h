#pragma once

// A shown document view with the tools installed over a test PDF, and the
// reports its hub hands on.

#include "VyPDFDocumentViewInteraction.h"
#include "VyPDFInteractionManager.h"
#include "VyPDFToolManager.h"

#include "VyPDFDocumentSingleView.h"
#include "VyPDFDocumentView.h"
#include "VyPDFViewEnv.h"

#include "VyCommandManager.h"
#include "VyPDFDocument.h"
#include "VyPDFPage.h"
#include "VyPDFPagePrivateData.h"
#include "VyPDFLibrary.h"
#include "VyReport.h"
#include "VySettings.h"

#include <QSignalSpy>
#include <QtTest>

inline void vyInteractionTestInit()
{
    vyAppSettings()->setValue(QStringLiteral("view/menu_visibility/left_side_menu"), false);
    vyAppSettings()->setValue(QStringLiteral("view/menu_visibility/right_side_menu"), false);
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

// The page text documents of a page (null before the page has any).
inline VyPDFPagePrivateData::TextDocumentsItem *vyTextItem(VyPDFDocumentView *p_view, int p_page = 0)
{
    const auto page = p_view->pdfDocument()->page(p_page, true).toStrongRef();
    VyPDFPagePrivateData *data = page ? page->privateData() : nullptr;
    return data ? dynamic_cast<VyPDFPagePrivateData::TextDocumentsItem *>(
                   data->item(VyPDFPagePrivateData::TextDocumentsItem::Id))
                : nullptr;
}

// The type and entity count of every report the view's hub hands on.
struct VyReportLog : VyPDFReportReceiver
{
    QList<QPair<int, int>> reports; // type, entity count
    void attach(VyPDFDocumentView *p_view, QObject *p_owner)
    {
        p_view->setReportReceiver(VyPDFDocumentView::ReportReceiver::PagesPanel, this, p_owner);
    }
    void receiveReport(VyReport *p_report) override
    {
        reports << qMakePair(p_report->type(), p_report->entities().size());
    }
};

// A shown view over a test PDF with its tool and interaction managers and
// the log of the reports it hands on.
struct VyInteractionFixture
{
    QScopedPointer<VyPDFDocumentView> view;
    VyPDFDocumentSingleView *single = nullptr;
    VyPDFToolManager *tools = nullptr;
    VyPDFInteractionManager *manager = nullptr;
    VyReportLog log;
    QObject owner;

    bool open(const QString &p_path, VyCommandManager *p_root)
    {
        view.reset(vyMakeInteractionView(p_path, p_root));
        single = view->currentSingleView();
        tools = vyToolManager(view.data());
        manager = vyInteractionManager(view.data());
        if (!single || !tools || !manager)
            return false;
        log.attach(view.data(), &owner);
        return true;
    }
};

// A widget point of a point in PDF user space of page 0.
inline QPoint vyWidgetPoint(VyPDFDocumentSingleView *p_view, const QPointF &p_pdf, int p_page = 0)
{
    int page = p_page;
    return p_view->mapPoint(p_pdf, PdfUserSpace, WidgetPx, &page).toPoint();
}

// The exact widget position of a point in PDF user space of a page.
inline QPointF vyWidgetPointF(VyPDFDocumentSingleView *p_view, const QPointF &p_pdf, int p_page = 0)
{
    int page = p_page;
    return p_view->mapPoint(p_pdf, PdfUserSpace, WidgetPx, &page);
}

// A mouse event through the single view's own event path; whether it was
// accepted.
inline bool vySendMouse(VyPDFDocumentSingleView *p_view, QEvent::Type p_type, const QPointF &p_pos,
                        Qt::MouseButton p_button, Qt::MouseButtons p_buttons,
                        Qt::KeyboardModifiers p_mods = Qt::NoModifier)
{
    QMouseEvent e(p_type, p_pos, p_view->mapToGlobal(p_pos.toPoint()), p_button, p_buttons, p_mods);
    QApplication::sendEvent(p_view, &e);
    return e.isAccepted();
}

// A left-button drag between two points in PDF user space of a page, with
// one move half-way.
inline void vyDragOnPage(VyPDFDocumentSingleView *p_view, const QPointF &p_from, const QPointF &p_to,
                         Qt::KeyboardModifiers p_mods = Qt::NoModifier, int p_page = 0)
{
    const QPointF a = vyWidgetPointF(p_view, p_from, p_page), b = vyWidgetPointF(p_view, p_to, p_page);
    vySendMouse(p_view, QEvent::MouseButtonPress, a, Qt::LeftButton, Qt::LeftButton, p_mods);
    vySendMouse(p_view, QEvent::MouseMove, (a + b) / 2, Qt::NoButton, Qt::LeftButton, p_mods);
    vySendMouse(p_view, QEvent::MouseMove, b, Qt::NoButton, Qt::LeftButton, p_mods);
    vySendMouse(p_view, QEvent::MouseButtonRelease, b, Qt::LeftButton, Qt::NoButton, p_mods);
}

// A left click at a point in PDF user space of page 0, after a move there.
inline void vyClickOnPage(VyPDFDocumentSingleView *p_view, const QPointF &p_pdf)
{
    const QPointF at = vyWidgetPointF(p_view, p_pdf);
    vySendMouse(p_view, QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton);
    vySendMouse(p_view, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    vySendMouse(p_view, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
}
