#pragma once

#include "VyPDFDocumentSingleView.h"
#include "VyPDFDocumentView.h"
#include "VyPDFViewEnv.h"
#include "VyViewTestPdf.h"

#include "VyCommandManager.h"
#include "VyPDFDocument.h"
#include "VyPDFLibrary.h"
#include "VySettings.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

// Writes a document of equal 200 × 300 pt pages into the folder (once) and
// returns its path.
inline QString vyView2TestPdf(const QTemporaryDir &dir, int pages)
{
    const QString path = dir.filePath(QStringLiteral("pages%1.pdf").arg(pages));
    if (!QFile::exists(path)) {
        QList<VyViewTestPage> list;
        for (int i = 0; i < pages; ++i) {
            VyViewTestPage p;
            p.content = vyTestPageContent(i);
            list << p;
        }
        vyWriteTestPdf(path, list);
    }
    return path;
}

// A shown document view over the document whose first resize has reached
// the listeners.
inline VyPDFDocumentView *vyView2MakeView(const QString &path, VyCommandManager *root, const QSize &size)
{
    auto *view = new VyPDFDocumentView(nullptr, new VyPDFDocument(path, QString(), nullptr), root);
    QSignalSpy settled(view->currentSingleView(), &VyPDFDocumentSingleViewBase::sViewChanged);
    view->resize(size);
    view->show();
    if (!QTest::qWaitForWindowExposed(view) || !settled.wait(1000))
        qWarning("view did not settle");
    return view;
}

// Floating single page mode at 100 % without a zoom constraint.
inline void vyView2FloatAt100(VyPDFDocumentSingleView *view)
{
    view->setViewMode(1);
    view->setViewConstraint(0);
    view->zoomBy(1, 1.0, nullptr, false);
}

// The start of the view tests: the side menus stay folded, so the pages get
// the whole width, and the engine is up.
inline bool vyView2Start()
{
    vyViewSettings()->setValue(QStringLiteral("view/menu_visibility/left_side_menu"), false);
    vyViewSettings()->setValue(QStringLiteral("view/menu_visibility/right_side_menu"), false);
    return VyPDFLibrary::instance()->initialize();
}
