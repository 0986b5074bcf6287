#pragma once

#include "VyPDFNewDocumentPagesDialog.h"
#include "VyPDFSideMenu.h"

#include "VyPDFDocumentView.h"
#include "VyPDFViewTypes.h"

#include <QPointer>
#include <QWidget>

class QAction;
class QToolBar;
class VyPDFDocumentSingleView;
class VyPDFPagesView;

// The "pages" tab of a document view's left side menu (side menu id 6): a
// thumbnail of every page in a grid as wide as the panel allows, the view's
// current page framed, a selection of pages (one main page, any further
// ones) that moves the view, nine thumbnail sizes, printing the selected
// pages, and an editing mode with buttons in the grid to insert, delete,
// move and rotate pages (onPageEditActionButtonClicked).
//
// Built hidden; the first show lays it out. It follows the view's change
// reports (VyPDFReportReceiver, connected by the side panels host) from
// then on, also while hidden, and sends a report {2, 6}, type 5, flag 16
// after every page edit.
class VyPDFPagesSideMenu : public QWidget, public VyPDFSideMenu, public VyPDFReportReceiver
{
    Q_OBJECT

public:
    VyPDFPagesSideMenu(QWidget *p_parent, VyPDFDocumentView *p_documentView);
    ~VyPDFPagesSideMenu() override;

    VyPDFPagesView *pagesView() const { return m_pagesView; }
    int thumbnailSizeIndex() const { return m_sizeIndex; }
    bool isInitialised() const { return m_initialised; }
    bool isEditMode() const { return m_editMode; }
    QAction *zoomInAction() const { return m_zoomIn; }
    QAction *zoomOutAction() const { return m_zoomOut; }
    QAction *printAction() const { return m_print; }
    QAction *editAction() const { return m_edit; }
    // The edit actions of the context menu in edit mode, by
    // VyPDFPageEditAction kind (Delete .. RotateRight, Insert).
    QList<QAction *> pageEditActions() const { return m_pageEditActions; }

    // Change reports of types 1, 2 and 4 redraw the thumbnails of the pages
    // they name; other types are ignored.
    void receiveReport(VyReport *p_report) override;
    void handleReport(VyReport *p_report) { receiveReport(p_report); }
    // Print is enabled exactly when a page is selected.
    void updatePrintActionEnabled();

public slots:
    void onSingleViewActivated(VyPDFDocumentSingleView *p_singleView);
    void onSingleViewDeactivated(VyPDFDocumentSingleView *p_singleView);
    void onSingleViewViewChanged(VyPDFViewChangeCauses p_causes);
    void onActionThumbsSizeIncTriggered();
    void onActionThumbsSizeDecTriggered();
    void onActionPrint();
    void onActionEdit(bool p_checked);
    // Carries out a page edit (VyPDFPageEditAction kind) at the page; see
    // VyPDFPagesSideMenuEdits.cpp. Ignored outside edit mode.
    void onPageEditActionButtonClicked(int p_kind, int p_pageIndex);

protected:
    void resizeEvent(QResizeEvent *p_event) override;
    void showEvent(QShowEvent *p_event) override;

private:
    QAction *makeAction(const char *p_icon, const QString &p_text, const QString &p_whatsThis);
    void updateZoomActions();
    void updatePageEditActions();
    void runPageEditAction(int p_kind);
    // The edits, each after the common start (engine lock held, document
    // checked); they fill the changed pages and the page to select.
    bool insertPages(int p_index, const VyPDFNewDocumentPagesDialog::Result &p_result, QSet<int> &p_changed,
                     int &p_select, bool &p_formsCame);
    bool deletePages(const QList<int> &p_pages, QSet<int> &p_changed, int &p_select);
    bool movePage(int p_page, bool p_higher, QSet<int> &p_changed, int &p_select);
    bool rotatePages(const QList<int> &p_pages, bool p_right, QSet<int> &p_changed);
    // Writes the document-wide texts of the kinds again on the pages.
    void reapplyTexts(const QSet<int> &p_kinds, int p_first, int p_last);
    void reapplyTexts(const QSet<int> &p_kinds, const QVector<int> &p_pages);

    QAction *m_zoomIn = nullptr;
    QAction *m_zoomOut = nullptr;
    QAction *m_print = nullptr;
    QAction *m_edit = nullptr;
    QList<QAction *> m_pageEditActions;
    QAction *m_editSeparator = nullptr;
    QToolBar *m_toolBar = nullptr;
    VyPDFPagesView *m_pagesView = nullptr;
    QPointer<VyPDFDocumentSingleView> m_singleView;
    int m_sizeIndex = 3;
    bool m_initialised = false;
    bool m_editMode = false;
};
