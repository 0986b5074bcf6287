// The form-fill environment of a document shown in a document view: the
// engine's callbacks act on the view (repaints, cursor, actions), the
// view's current and visible pages drive the page triggers, the highlight
// follows its switch, and the hand tool hands it keyboard and mouse input
// for the fields.
#ifndef VY_PDF_DOCUMENT_VIEW_FORM_FIELD_H
#define VY_PDF_DOCUMENT_VIEW_FORM_FIELD_H

#include "VyPDFDocumentFormField.h"
#include "VyPDFViewTypes.h"

#include <QHash>
#include <QPointer>
#include <QSet>

class QInputEvent;
class QKeyEvent;
class QMouseEvent;
class QTimerEvent;
class QWheelEvent;
class VyPDFDocumentView;
class VyPDFDocumentSingleView;
class VyPDFFormSender;

class VyPDFDocumentViewFormField : public VyPDFDocumentFormField
{
    Q_OBJECT
public:
    VyPDFDocumentViewFormField() = default;

    void showFormHints(VyPDFDocumentView *p_view, bool p_suppressActions);
    void setViewActive(bool p_active);
    void setCurrentPage(int p_page, bool p_suppressActions, bool p_loadPages);
    void setVisiblePages(const QSet<int> &p_pages, bool p_suppressActions);
    int currentPage() const { return m_currentPage; }
    const QSet<int> &visiblePages() const { return m_visiblePages; }
    bool highlightFields() const { return m_highlightFields; }
    void setHighlightFields(bool p_on);
    VyPDFDocumentView *view() const { return m_view; }
    // Unbinds the environment from p_view, which is going away before the
    // document: no further call of the engine reaches the view.
    void releaseView(VyPDFDocumentView *p_view);
    // Ends the editing of the focused field, so that its value is
    // committed; unless p_force, not while fields are edited as objects.
    void killFocus(bool p_force);

    // Input from the hand tool; an event the fields took is accepted.
    void keyPressEvent(VyPDFDocumentSingleView *p_view, QKeyEvent *p_event);
    void keyReleaseEvent(VyPDFDocumentSingleView *p_view, QKeyEvent *p_event);
    void keyEvent(VyPDFDocumentSingleView *p_view, QKeyEvent *p_event);
    void mousePressEvent(VyPDFDocumentSingleView *p_view, QMouseEvent *p_event);
    void mouseReleaseEvent(VyPDFDocumentSingleView *p_view, QMouseEvent *p_event);
    void mouseDoubleClickEvent(VyPDFDocumentSingleView *p_view, QMouseEvent *p_event);
    void mouseMoveEvent(VyPDFDocumentSingleView *p_view, QMouseEvent *p_event);
    void wheelEvent(VyPDFDocumentSingleView *p_view, QWheelEvent *p_event);

    static int qtKeyToEngineKey(const QKeyEvent *p_event);
    static int engineModifiers(const QInputEvent *p_event);

    // The focused field is committed before the document is saved or
    // printed; the document triggers run around both.
    void onBeforeSave() override;
    void onAfterSave() override;
    void onBeforePrint() override;
    void onAfterPrint() override;
    void doDocumentAction(int p_kind) override;

    // Script platform: dialogs, sounds, pages and files of the view.
    int jsAppAlert(FPDF_WIDESTRING p_message, FPDF_WIDESTRING p_title, int p_buttonType, int p_iconType) override;
    void jsAppBeep(int p_type) override;
    int jsAppResponse(FPDF_WIDESTRING p_question, FPDF_WIDESTRING p_title, FPDF_WIDESTRING p_default,
                      FPDF_WIDESTRING p_label, FPDF_BOOL p_password, void *p_buffer, int p_length) override;
    int jsDocGetFilePath(void *p_buffer, int p_length) override;
    void jsDocGotoPage(int p_page) override;
    int jsFieldBrowse(void *p_buffer, int p_length) override;
    // A script's print: handed to the installed script printer once the
    // engine call has returned, one at a time (further requests while one
    // waits are dropped).
    void jsDocPrint(FPDF_BOOL p_withUserInterface, int p_start, int p_end, FPDF_BOOL p_silent, FPDF_BOOL p_shrinkToFit,
                    FPDF_BOOL p_printAsImage, FPDF_BOOL p_reverse, FPDF_BOOL p_annotations) override;
    // Form data sent by mail or to a web address: taken over at once and
    // sent after the engine call returned, once the user agreed.
    void jsDocMail(void *p_data, int p_length, FPDF_BOOL p_withUserInterface, FPDF_WIDESTRING p_to,
                   FPDF_WIDESTRING p_subject, FPDF_WIDESTRING p_cc, FPDF_WIDESTRING p_bcc,
                   FPDF_WIDESTRING p_message) override;
    void jsDocSubmitForm(void *p_data, int p_length, FPDF_WIDESTRING p_url) override;
    VyPDFFormSender *formSender();

    // Engine timers, page lookups and navigation.
    int ffiSetTimer(int p_interval, TimerCallback p_callback) override;
    void ffiKillTimer(int p_id) override;
    FPDF_SYSTEMTIME ffiGetLocalTime() override;
    FPDF_PAGE ffiGetPage(FPDF_DOCUMENT p_document, int p_index) override;
    FPDF_PAGE ffiGetCurrentPage(FPDF_DOCUMENT p_document) override;
    void ffiDoGoToAction(int p_page, int p_zoomMode, float *p_parameters, int p_count) override;
    void ffiSetCurrentPage(FPDF_DOCUMENT p_document, int p_page) override;
    void ffiGotoURL(FPDF_DOCUMENT p_document, FPDF_WIDESTRING p_url) override;

    // Callbacks acting on the view.
    void ffiInvalidate(FPDF_PAGE p_page, double p_left, double p_top, double p_right, double p_bottom) override;
    void ffiSetCursor(int p_cursorType) override;
    void ffiOnChange() override;
    int ffiGetRotation(FPDF_PAGE p_page) override;
    int ffiGetCurrentPageIndex(FPDF_DOCUMENT p_document) override;
    void ffiExecuteNamedAction(FPDF_BYTESTRING p_name) override;
    void ffiDoURIAction(FPDF_BYTESTRING p_uri) override;
    void ffiDoURIActionWithKeyboardModifier(FPDF_BYTESTRING p_uri, int p_modifiers) override;
    void ffiVyDoGoToAction(FPDF_ACTION p_action) override;
    // Whether the document's scripts may run: the view's remembered answer,
    // the setting, else the question (false without a view).
    bool ffiVyIsJavaScriptAllowed() override;
    void ffiVyDoRemoteGoToAction(FPDF_ACTION p_action) override;
    void ffiVyDoLaunchAction(FPDF_ACTION p_action) override;
    void ffiVyDoResetFormAction(FPDF_ACTION p_action) override;

public slots:
    void onSingleView_ViewChanged(VyPDFDocumentSingleView *p_singleView, bool p_isActive,
                                  VyPDFViewChangeCauses p_flags);
    void onSingleViewActualPageNrChanged(VyPDFDocumentSingleView *p_singleView, bool p_isActive, int p_previous,
                                         int p_current);

protected:
    void timerEvent(QTimerEvent *p_event) override;

private:
    bool inputAllowed(VyPDFDocumentSingleView *p_view) const;
    // Whether p_document is the engine document of this environment's.
    bool ownDocument(FPDF_DOCUMENT p_document) const;
    // Hands the action to the current single view when its type is p_type.
    void runActionOfType(FPDF_ACTION p_action, unsigned long p_type);
    bool editorActive() const;
    void applyHighlight();
    void refreshCursor(VyPDFDocumentSingleView *p_view);
    void handleClipboardShortcut(QKeyEvent *p_event, int p_pageIndex);
    // The focused field's page when the view shows it, else -1.
    int focusedVisiblePage(VyPDFDocumentSingleView *p_view) const;
    // The text of the field being edited on the engine page, empty without one.
    QString focusedText(FPDF_PAGE p_page) const;
    FPDF_PAGE enginePage(int p_index, bool p_load) const;
    // One of the engine's pointer calls (button down or up, double click,
    // move) at the event's point on its page, under the engine lock; true,
    // and the event accepted, when a field took it.
    using PointerCall = FPDF_BOOL (*)(FPDF_FORMHANDLE, FPDF_PAGE, int, double, double);
    bool sendPointer(VyPDFDocumentSingleView *p_view, QMouseEvent *p_event, PointerCall p_call);
    // A press on a field of a document that does not permit filling it
    // in: the user is told, the event taken; false for any other press.
    bool fillingRefused(VyPDFDocumentSingleView *p_view, QMouseEvent *p_event);
    // Runs an action the engine handed over, once its call has returned.
    void runLater(FPDF_ACTION p_action);

    QPointer<VyPDFDocumentView> m_view;
    bool m_highlightFields = true;
    int m_currentPage = -1;
    QSet<int> m_visiblePages;
    QHash<int, TimerCallback> m_timers;
    VyPDFFormSender *m_formSender = nullptr;
    bool m_scriptPrintWaiting = false;
};

#endif
