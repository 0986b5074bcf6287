/*
 * Holds the bookkeeping that links comment pop-ups to pages, to single views and to one text
 * editor. Pop-ups are kept in lists by page number, and at most one of them, m_focused, has the
 * focus at a time. Input and paint calls name the single view they belong to, while the pop-up
 * lists are shared by the whole document view. The class is both a QObject, for its slots, and a
 * report receiver, so editor signals and document changes meet in one object.
 */
#pragma once

#include "VyPDFDocumentView.h"

#include <vypdf_annot.h>

#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>

class QEvent;
class QMouseEvent;
class QPainter;
class QTextCharFormat;
#include <QTextEdit>
class VyCursorSpec;
class VyPDFCommentPopup;
class VyPDFDocumentSingleView;
class VyPDFDocumentView;
class VyReport;

// The comment pop-up windows of one document view: made page by page when
// a page is first needed, kept in step with change reports, given the
// pointer before the active tool, with one shared text editor over the
// focused window and the text-format commands (VyCommandId::CommentPopupTextFont
// to CommentPopupTextColor).
class VyPDFCommentPopupManager : public QObject, public VyPDFReportReceiver
{
    Q_OBJECT

public:
    explicit VyPDFCommentPopupManager(VyPDFDocumentView *p_documentView);
    ~VyPDFCommentPopupManager() override;

    void viewEnterEvent(VyPDFDocumentSingleView *p_view, QEvent *p_event);
    void viewMouseMoveEvent(VyPDFDocumentSingleView *p_view, QMouseEvent *p_event);
    void viewMousePressEvent(VyPDFDocumentSingleView *p_view, QMouseEvent *p_event);
    void viewMouseReleaseEvent(VyPDFDocumentSingleView *p_view, QMouseEvent *p_event);
    void paint(VyPDFDocumentSingleView *p_view, QPainter *p_painter);
    // Change reports of the document view (its CommentPopupManager receiver).
    void receiveReport(VyReport *p_report) override;
    void setCurrentSingleView(VyPDFDocumentSingleView *p_view);
    void releaseSingleView(VyPDFDocumentSingleView *p_view);

    void showPopup(VyPDFDocumentSingleView *p_view, VYPDF_ANNOTDICT p_popup, int p_page);
    void focusPopup(VYPDF_ANNOTDICT p_popup, int p_page, bool p_open);
    void selectPopupText(int p_start, int p_end);
    void clearFocusPopup();
    void removePopupsOfPage(int p_page);

    void setPopupTextFont(const QString &p_family);
    void setPopupTextSize(double p_points);
    void setPopupTextStyle(int p_style, bool p_on);
    void setPopupTextColor(const QColor &p_color);
    void updatePopupTextCommands();

    const QList<VyPDFCommentPopup *> &popupsOfPage(int p_page);
    VyPDFCommentPopup *focusedPopup() const { return m_focused; }
    VyPDFCommentPopup *findPopup(VYPDF_ANNOTDICT p_popup, int p_page);
    // Can be null, as the editor is tracked by a QPointer, so test the result before use.
    QTextEdit *textEditor() const { return m_editor; }
    // Writes the focused window's pending text now.
    void commitPendingText();

public slots:
    void onPopupFocusRequested(VyPDFCommentPopup *p_popup);
    void onPopupRequiredCursorChanged(const VyCursorSpec &p_cursor);
    void onPopupTextChangedDelayed(VyPDFCommentPopup *p_popup);
    // QTextEdit emits its change signals inside the call that changes it, also when code and not
    // the user makes the change, so these editor slots can run in the middle of another method of
    // this class.
    void onPopupTextEditTextChanged();
    void onPopupTextEditCursorPositionChanged();
    void onPopupTextEditCurrentCharFormatChanged(const QTextCharFormat &p_format);

private:
    VyPDFCommentPopup *createPopup(FPDF_DOCUMENT p_document, VYPDF_ANNOTDICT p_popup, VYPDF_ANNOTDICT p_parent,
                                   int p_page);
    void focusedPopupChanged(VyPDFCommentPopup *p_old, VyPDFCommentPopup *p_new);
    void commitPopupText(VyPDFCommentPopup *p_popup);
    void placeEditor();
    void syncPopupTextCommands();
    void updateCursor(VyPDFDocumentSingleView *p_view);
    void deleteAllPopups();
    void deletePopup(VyPDFCommentPopup *p_popup);
    FPDF_DOCUMENT engineDocument() const;
    // Declared without a body, so it can be instantiated only where its definition is visible.
    template<typename Call>
    void dispatch(VyPDFDocumentSingleView *p_view, QMouseEvent *p_event, Call p_call);
    void mergeFormat(const QTextCharFormat &p_format);

    VyPDFDocumentView *m_documentView;
    VyPDFDocumentSingleView *m_currentSingleView = nullptr;
    QSet<int> m_loadedPages;
    QMap<int, QList<VyPDFCommentPopup *>> m_popups;
    // A plain pointer that does not clear itself, so it has to be reset before the pop-up it
    // points to is deleted.
    VyPDFCommentPopup *m_focused = nullptr;
    bool m_focusedShown = false;
    // Turns null by itself when the editor is destroyed, for instance together with a parent
    // widget.
    QPointer<QTextEdit> m_editor;
    bool m_giveFocus = false;
    bool m_loading = false;
    bool m_applyingFormat = false;
    bool m_syncingCommands = false;
};
