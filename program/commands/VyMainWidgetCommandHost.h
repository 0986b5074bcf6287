#pragma once

#include "VyAppCommandHost.h"

#include <QObject>

class VyMainWidget;

// The command host of a VyMainWidget: the application commands' view of the
// main widget's tab groups, window and history. Created on first use as a
// child of the main widget, so it lives as long as the widget.
class VyMainWidgetCommandHost : public QObject, public VyAppCommandHost
{
    Q_OBJECT

public:
    explicit VyMainWidgetCommandHost(VyMainWidget *p_mainWidget);

    // The host of a context that is a VyMainWidget; null for other contexts.
    static VyAppCommandHost *forContext(VyCommandContext *p_context);

    QWidget *dialogParent() override;
    VyDocumentView *currentDocumentView() override;
    bool isDocumentOpen(const QString &p_path, const VyDocument *p_except) override;
    VyDocumentView *findDocumentViewByPath(const QString &p_path) override;
    void setCurrentDocumentView(VyDocumentView *p_view) override;
    VyDocumentView *createDocumentView(VyPDFDocument *p_document) override;
    bool addDocumentView(VyDocumentView *p_view) override;
    void documentOpened(VyDocumentView *p_view) override;
    void applyDestinationAction(VyDocumentView *p_view, void *p_action) override;
    void clearViewSelections(VyDocumentView *p_view) override;
    void raiseMainWindow(bool p_force) override;
    void updateDocumentTabTexts() override;
    void closeDocuments(int p_mode) override;
    void closeMainWindow(bool p_quitting) override;
    void addToDocumentHistory(const QString &p_path) override;
    QWidget *magnifyWindow() override;
    void setMagnifyWindowVisible(bool p_visible) override;
    QString mainSearchText() override;
    void focusMainSearch() override;
    void clearAndFocusMainSearch() override;
    void showSettingsDialog() override;

private:
    VyMainWidget *m_mainWidget;
};
