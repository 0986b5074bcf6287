#pragma once

#include "VyPDFActionSecurityCheck.h"
#include "VyPDFDocumentSingleView.h"
#include "VyPDFDocumentView.h"
#include "VyPDFViewEnv.h"
#include "VyViewTestPdf.h"

#include "VyCommandManager.h"
#include "VyPDFDocument.h"
#include "VyPDFLibrary.h"
#include "VySettings.h"

#include <QDesktopServices>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

// The start of a view test: the side menus stay folded, so the pages get the
// whole width, and the engine starts. False when it did not start.
inline bool vyStartViewTest()
{
    vyAppSettings()->setValue(QStringLiteral("view/menu_visibility/left_side_menu"), false);
    vyAppSettings()->setValue(QStringLiteral("view/menu_visibility/right_side_menu"), false);
    return VyPDFLibrary::instance()->initialize();
}

// Writes a document of equal 200 × 300 pt pages into the folder (once) and
// returns its path.
inline QString vyViewTestPdf(const QTemporaryDir &dir, int pages)
{
    const QString path = dir.filePath(QStringLiteral("pages%1.pdf").arg(pages));
    if (!QFile::exists(path)) {
        QList<VyTestPdfPage> list;
        for (int i = 0; i < pages; ++i) {
            VyTestPdfPage p;
            p.content = vyTestPageContent(i);
            list << p;
        }
        vyWriteTestPdf(path, list);
    }
    return path;
}

// A shown document view over the document whose first resize has reached
// the listeners.
inline VyPDFDocumentView *vyViewMakeView(const QString &path, VyCommandManager *root, const QSize &size)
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
inline void vyViewFloatAt100(VyPDFDocumentSingleView *view)
{
    view->setViewMode(1);
    view->setViewConstraint(0);
    view->zoomBy(1, 1.0, nullptr, false);
}

// Stands in for the desktop's address handler
// (QDesktopServices::setUrlHandler(scheme, recorder, "open")).
class VyViewTestUrlRecorder : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> urls;

public slots:
    void open(const QUrl &url) { urls << url; }
};

// Answers the view's permission questions without a user and records them:
// an action's description, or "JavaScript" for a script's question.
class VyViewTestSecurityPrompts : public VyPDFSecurityPrompts
{
public:
    QStringList questions;
    QList<bool> rememberOffered;
    VyPDFSecurityAnswer answer {true, 0, false};
    bool cancel = false;

    bool askAction(QWidget *, int, const QString &p_description, bool p_mayRememberAllow,
                   VyPDFSecurityAnswer &p_answer) override
    {
        questions << p_description;
        rememberOffered << p_mayRememberAllow;
        p_answer = answer;
        return !cancel;
    }
    bool askJavaScript(QWidget *, VyPDFSecurityAnswer &p_answer) override
    {
        questions << QStringLiteral("JavaScript");
        p_answer = answer;
        return !cancel;
    }
};

// The recorders above in place for the whole test program: addresses of
// https links go to urls, the permission questions to prompts. install()
// in initTestCase, uninstall() in cleanupTestCase, clear() in init.
struct VyViewTestActionRecording
{
    VyViewTestUrlRecorder urls;
    VyViewTestSecurityPrompts prompts;

    void install()
    {
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &urls, "open");
        VyPDFActionSecurityCheck::setPrompts(&prompts);
    }
    void uninstall()
    {
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        VyPDFActionSecurityCheck::setPrompts(nullptr);
    }
    void clear()
    {
        urls.urls.clear();
        prompts.questions.clear();
    }
};
