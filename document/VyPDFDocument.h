#pragma once

#include "VyDocument.h"
#include "VyFileIdentity.h"
#include "VyPDFPageGeometryCache.h"
#include "VyPDFParkedTextSelection.h"
#include "VyPDFPlannedSecurity.h"
#include "VyPDFTextSearch.h"
#include "VyPageRangeSelection.h"
#include "VyTextEditsGenerationReport.h"

#include <fpdfview.h>

#include <QByteArray>
#include <QColor>
#include <QHash>
#include <QList>
#include <QPair>
#include <QRectF>
#include <QSet>
#include <QSharedPointer>
#include <QSizeF>
#include <QString>
#include <QVector>
#include <QWeakPointer>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <shared_mutex>

class QFile;
class VyPDFDocumentPrivateData;
class VyPDFPage;
class VyPDFDocumentFormField;
class VyPDFFontCache;
class VyPDFTextFragWriterInterface;
class VyProgressReportInterface;

// Results of VyPDFDocument::saveAs; VyPDFDocument::saveResultText gives their texts.
enum VyPDFSaveResult : int {
    VyPDFSaveResultSaved = 0,
    VyPDFSaveResultNotLoaded = 1,
    VyPDFSaveResultCannotCreate = 2,
    VyPDFSaveResultOwnFileReadOnly = 3,
    VyPDFSaveResultOwnFileInUse = 4,
    VyPDFSaveResultWriteFailed = 5,
    VyPDFSaveResultEmptyPath = 6,
    VyPDFSaveResultTargetInUse = 7,
    VyPDFSaveResultBackupPath = 8,
    VyPDFSaveResultSecurityFailed = 9,
    VyPDFSaveResultSizeReductionFailed = 10,
    VyPDFSaveResultSecurityAndSizeFailed = 11,
    VyPDFSaveResultReadOnlyDisk = 12,
    VyPDFSaveResultNoSpace = 13,
    VyPDFSaveResultFolderWriteProtected = 14,
    VyPDFSaveResultTooLarge = 15
};

// The outside steps that may rewrite a saved file in place. The
// transformation tool that runs them belongs to a library above this one,
// which implements this interface; the program installs it at start-up
// (VyPDFDocument::setSaveTools). Each returns 0 on success, else its failure
// code (9 security, 10 size reduction), and may give the reason of a failure.
class VyPDFSaveTools
{
public:
    virtual ~VyPDFSaveTools();
    virtual int applySecurity(const VyPDFPlannedSecurity &p_plan, const QString &p_openPassword, const QString &p_path,
                              VyProgressReportInterface *p_reporter, QString *p_reason) = 0;
    virtual int reduceFileSize(int p_profile, const QString &p_openPassword, const QString &p_path,
                               VyProgressReportInterface *p_reporter, QString *p_reason) = 0;
};

// How a document holds its file.
enum VyPDFOpenMode : int {
    VyPDFOpenModeNone = 0, // not opened
    VyPDFOpenModeNew = 1, // created in memory, or detached from its file
    VyPDFOpenModeDirect = 2, // the engine reads the opened file by path
    VyPDFOpenModeMemory = 3, // the engine reads its copy of the file's bytes in memory
    VyPDFOpenModeBackupCopy = 4 // the engine reads a numbered backup copy
};

// Why a file was opened directly (open mode 2).
enum VyPDFDirectOpenReason : int {
    VyPDFDirectOpenNone = 0,
    VyPDFDirectOpenNotWritable = 1,
    VyPDFDirectOpenIsBackupCopy = 2,
    VyPDFDirectOpenNoBackupCopy = 3
};

// Result of opening; the texts come from VyPDFDocument::loadStateText.
enum VyPDFLoadState : int {
    VyPDFLoadStateNotLoaded = -2,
    VyPDFLoadStateUnloaded = -1,
    VyPDFLoadStateLoaded = 0,
    VyPDFLoadStateFileNotFound = 1,
    VyPDFLoadStateNotNormalFile = 2,
    VyPDFLoadStateNotReadable = 3,
    VyPDFLoadStateFileInUse = 4,
    VyPDFLoadStateCannotOpen = 5,
    VyPDFLoadStateInvalidFormat = 6,
    VyPDFLoadStateWrongPassword = 7,
    VyPDFLoadStateUnsupportedSecurity = 8,
    VyPDFLoadStateUnknownError = 9
};

// One open PDF file, or one new unsaved document, over one engine document.
// Every operation that calls into the engine holds the engine lock of
// VyPDFLibrary. Operations on a document whose load state is not 0 do nothing.
class VyPDFDocument : public VyDocument
{
    Q_OBJECT

public:
    // Files this size or larger are read from a numbered backup copy instead of memory.
    static constexpr qint64 MemoryOpenLimit = 0xA00000;

    VyPDFDocument(const QString &p_filePath, const QString &p_password, VyPDFDocumentFormField *p_formField);
    VyPDFDocument(const QString &p_title, const QList<QSizeF> &p_pageSizes);
    VyPDFDocument(const QString &p_title, double p_width, double p_height, int p_pageCount);
    ~VyPDFDocument() override;

    static QString loadStateText(int p_loadState);
    static bool isNumberedBackupPath(const QString &p_path);

    FPDF_DOCUMENT handle() const { return m_document; }
    int loadState() const { return m_loadState; }
    bool isLoaded() const { return m_loadState == VyPDFLoadStateLoaded; }
    int openMode() const { return m_openMode; }
    int directOpenReason() const { return m_directOpenReason; }
    int permissions() const { return m_permissions; }
    // What a protected document's permission bits allow while it was not
    // opened with its owner password (the engine then reports every bit
    // set, as for a document without protection).
    enum Permission {
        PermitPrinting = 0x4,
        PermitChanges = 0x8, // page content and everything bits 6, 9 and 11 leave out
        PermitCopying = 0x10,
        PermitComments = 0x20,
        PermitFormFilling = 0x100, // also granted by PermitComments
        PermitPageAssembly = 0x400, // inserting, deleting, moving, rotating pages; also by PermitChanges
    };
    bool isPermitted(Permission p_permission) const;
    // The refusal shown for an operation the document does not permit,
    // naming the restriction.
    static QString restrictionText(Permission p_permission);
    QString openedPath() const { return m_openedPath; }
    QString workingPath() const { return m_workingPath; }
    QString backupPath() const { return m_backupPath; }
    QString name() const { return m_name; }
    QString password() const { return m_password; }
    VyPDFDocumentFormField *documentFormField() const { return m_formField; }
    // Exchanges the environment (the old one is deleted; null: none).
    void setDocumentFormField(VyPDFDocumentFormField *p_formField);
    // The environment's form handle, or null.
    FPDF_FORMHANDLE formHandle() const;
    bool hasFileLock() const;

    bool isOpenedDirectly() const;
    bool refersToFile(const QString &p_path) const;
    bool detachFromFile(const QString &p_title);
    bool lockFile(const QString &p_path);
    void releaseFileLock();

    // Page slots, page access and page edits.
    //
    // The page list changes only under the exclusive engine lock, on the
    // document's thread. page() may also be called from another thread (a
    // view's render worker) that holds the engine lock shared
    // (VyPDFEngineLocker::Shared): the slots are then read and filled under
    // the document's page-list lock, a page loaded there is handed to the
    // document's thread, and sAfterPageLoaded reaches the receivers on the
    // document's thread, afterwards, with the page's index at that time
    // (not at all when the page was closed meanwhile).
    int pageCount() const;
    QWeakPointer<VyPDFPage> page(int p_index, bool p_load);
    bool allPagesLoaded() const;
    // True when the page at p_index is loaded and kept in its slot.
    bool isPageLoaded(int p_index) const;
    // Gives back the page at p_index (sBeforePageClose first): a caller that
    // loaded a page only for its own pass (the print job, a search) releases it, so
    // that memory does not grow with the pages it went through. A holder of
    // the page keeps its object until it lets go.
    void releasePage(int p_index);

    // The page budget: how many pages stay loaded (with their display
    // lists and page texts) before the least recently used are released.
    // Pages a view shows or draws ahead (setShownPages) and pages that must
    // stay loaded (VyPDFPage::mustStayLoaded: kept by an editor, holding
    // changes not written into their content, showing the search hit; and
    // the page of the focused form field) are
    // never released for it, so more than the budget may stay loaded while
    // they are more. Releasing happens on this document's thread when a
    // view reports what it shows and when a page loaded by a render worker
    // is announced, never inside a caller's own loop over pages; the memory
    // goes back to the system shortly after a release.
    static constexpr int DefaultPageBudget = 32;
    int pageBudget() const { return m_pageBudget; }
    void setPageBudget(int p_pages);
    // The pages p_owner (a view's renderer) shows or draws ahead now,
    // replacing what it reported before; an empty list withdraws it. They
    // count as just used and are then trimmed to the budget.
    void setShownPages(const void *p_owner, const QVector<int> &p_pages);
    // How many pages are loaded now.
    int loadedPageCount() const;
    // Releases the least recently used pages beyond the budget that may go.
    void trimLoadedPages();
    void loadedPageHandles(QVector<FPDF_PAGE> &p_handles) const;
    int pageIndexOf(FPDF_PAGE p_page) const;
    bool pageRotation(int p_index, int &p_rotation) const;
    bool pageSize(int p_index, double &p_width, double &p_height) const;
    bool pageBox(int p_index, double &p_left, double &p_top, double &p_right, double &p_bottom) const;
    // Size, rotation and box of one page in one engine call.
    bool pageGeometry(int p_index, VyPDFPageGeometry &p_geometry) const;
    const VyPDFPageGeometryCache &pageGeometries();
    void invalidatePageGeometries();
    void closeAllPageTexts();
    bool insertNewPage(int p_index, double p_width, double p_height);
    bool deletePage(int p_index);
    bool movePage(int p_from, int p_to);
    // Copies pages of p_source (all, or with p_useSelection those
    // p_selection picks, in its order and repetitions) in before p_index.
    // p_importedCount receives the number of pages that came, p_fieldsCame
    // whether form fields came with them (their names made unique where
    // they clashed). True without importing for an empty selection; false
    // when no page came, also for a selection beyond the page limit.
    bool importPages(VyPDFDocument *p_source, int p_index, bool p_useSelection, const VyPageRangeSelection &p_selection,
                     int &p_importedCount, bool &p_fieldsCame);

    // The document's own data (header, footer, page numbering, watermark),
    // made on first request; null when the document is not loaded.
    VyPDFDocumentPrivateData *privateData();

    // Saving. Calling order: prepareSave, save or saveAs, finishSave.
    void prepareSave();
    void finishSave();
    // Writes the document to p_path. Nothing is written over an existing
    // file until the whole document was written next to it. p_flags are the
    // engine's save flags; with p_copy the document itself does not change.
    int saveAs(const QString &p_path, int p_flags, VyProgressReportInterface *p_reporter, bool p_copy,
               bool p_reduceSize, int p_sizeProfile);
    int save(int p_flags, VyProgressReportInterface *p_reporter);
    // The path the document is saved to by save(); empty for a new document.
    QString filePath() const;
    static QString saveResultText(int p_code, const QString &p_detail);
    // True when the file at filePath() is no longer the one this document
    // opened or last saved (replaced by another, or changed by another
    // program); false while it is, or when there is no file there.
    bool fileChangedOnDisk() const;
    // Takes the file now at filePath() as the document's own (the user
    // chose to write over it).
    void adoptFileOnDisk();
    // Why the last saveAs failed or what it could not apply, one reason a
    // line; empty when it had nothing to add to its result text.
    QString lastSaveProblems() const { return m_lastSaveProblems; }

    // True when a signature field holds a signature value with a byte
    // range. Such a document is saved (engine flags 0) as an incremental
    // update that leaves the signed bytes as they were.
    bool hasSignatures() const;
    // True when saving a signed document (with size reduction when
    // p_reduceSize) must rewrite its signed bytes and so invalidate its
    // signatures: a size reduction, a planned protection change, or a file
    // that can take no incremental update (repaired when it was opened).
    bool saveInvalidatesSignatures(bool p_reduceSize) const;

    void setPlannedSecurity(const VyPDFPlannedSecurity &p_security);
    VyPDFPlannedSecurity plannedSecurity() const { return m_plannedSecurity; }
    int applySecurityWithQpdf(const QString &p_path, VyProgressReportInterface *p_reporter);
    int reduceFileSizeWithQpdf(const QString &p_path, int p_profile, VyProgressReportInterface *p_reporter);
    // True when the document is protected and was not opened with its owner
    // password: its protection may then not be changed or removed.
    bool protectionNeedsOwnerPassword() const;

    // Text of the pages. The selection lives in each made page text; a page
    // without one (not loaded, released, or its text not made yet) keeps
    // its selection parked here as ranges. Operations over the selection
    // go through every page with a selection; pages loaded only for the
    // read-only ones (copying, headline tags found) are released after.
    // Puts the selected text on the clipboard, a line feed after each page
    // but the document's last.
    void copySelectedText();
    QString selectedText();
    void selectAllText(); // every page, loading none
    // Selects the whole text of one page; a page whose text is not made
    // keeps it parked.
    void selectWholePageText(int p_index);
    bool hasParkedTextSelection(int p_index) const { return m_parkedTextSelection.contains(p_index); }
    // Gives a page making its text the selection parked for it, cut to its
    // p_charCount characters.
    QList<VyPDFCharRange> takeParkedTextSelection(int p_index, int p_charCount);
    // Forgets what is parked for a page (its content changed).
    void dropParkedTextSelection(int p_index) { m_parkedTextSelection.park(p_index, {}); }
    void clearTextHighlights(); // loaded pages
    // Clears all highlights, then highlights first..last on that page.
    void highlightTextRange(int p_page, int p_first, int p_last);
    // The highlight's bounding rectangle on the preferred page when it has
    // one, else on the first loaded page with a highlight; empty without.
    QRectF highlightBoundingRect(const int *p_preferredPage);
    // Redacts the selection of every loaded page; false when a page refused
    // or failed (p_reason says why). Marks the document modified when a
    // page is loaded.
    bool blackenSelectedText(QString *p_reason = nullptr);
    // One comment per loaded page with a selection: kinds 1 to 4 text markup
    // (highlight, underline, squiggly underline, strike-out), 5 a link.
    void createCommentsFromTextSelection(int p_kind, QList<QPair<VYPDF_ANNOTDICT, int>> &p_annotations,
                                         const QColor &p_color);
    // Headline tags: the mark XXVYPDF_TextTag with "Tag" and "Group" on the
    // text objects of the selected text.
    void tagSelectedTextAsHeadline(int p_tag, int p_group);
    QSet<QPair<int, int>> selectedHeadlineTags();
    void removeHeadlineTags(const QSet<QPair<int, int>> &p_tags); // every page
    int maxHeadlineGroupId(); // every page; 0 when none
    int nextHeadlineGroupId();
    VyTextEditsGenerationReport generateTextEditsFromSelection(bool p_analysisOnly);
    int pageCharCount(int p_index);
    int nextPageWithText(int p_index);
    int previousPageWithText(int p_index);

    // Writes the document-wide texts of the private data (header, footer,
    // page numbering, watermark) onto pages (p_remove 0), or removes what an
    // earlier run wrote (1): the pages of the range, or the distinct pages
    // of the list, except the skip page; only the kinds of the set when
    // filtering. The objects a text document wrote before are removed
    // before it is written again. Returns the pages that could not be
    // loaded.
    QList<int> applyDocumentWideTexts(VyPDFTextFragWriterInterface *p_writer, VyProgressReportInterface *p_progress,
                                      int p_remove, bool p_filterByKind, const QSet<int> *p_kinds, bool p_hasRange,
                                      int p_firstPage, int p_lastPage, bool p_usePageList,
                                      const QVector<int> *p_pageList, int p_skipPage);

    // Searches and the two search states kept between search commands. A
    // locked state is not replaced by setDocumentSearchState /
    // setAnnotationSearchState; the resets replace it whatever the lock.
    bool searchText(VyPDFDocumentTextSearchResult &p_state, bool p_wholeWords, bool p_matchCase, bool p_forward,
                    VyProgressReportInterface *p_progress);
    bool searchAnnotations(VyPDFAnnotationTextSearchResult &p_state, bool p_wholeWords, bool p_matchCase,
                           bool p_forward, VyProgressReportInterface *p_progress);
    const VyPDFDocumentTextSearchResult *documentSearchState() const { return &m_documentSearch; }
    const VyPDFAnnotationTextSearchResult *annotationSearchState() const { return &m_annotationSearch; }
    void setDocumentSearchState(const VyPDFDocumentTextSearchResult &p_state);
    void setAnnotationSearchState(const VyPDFAnnotationTextSearchResult &p_state);
    void lockDocumentSearchState() { m_documentSearchLocked = true; }
    void unlockDocumentSearchState() { m_documentSearchLocked = false; }
    void lockAnnotationSearchState() { m_annotationSearchLocked = true; }
    void unlockAnnotationSearchState() { m_annotationSearchLocked = false; }
    void resetDocumentTextSearch();
    void resetAnnotationTextSearch();

    // A document information entry by key index: 0 Title, 1 Author,
    // 2 Subject, 3 Keywords, 4 Creator, 5 Producer, 6 CreationDate,
    // 7 ModDate; empty for other indices.
    QString metaText(int p_key) const;

    // The document's fonts per font face, made on first use.
    VyPDFFontCache *fontCache();

    // The tools of the follow-up steps, not owned; null (none) makes both
    // steps fail with their codes.
    static void setSaveTools(VyPDFSaveTools *p_tools);
    static VyPDFSaveTools *saveTools();

    void emitBeforePrint();
    void emitAfterPrint();

signals:
    void sAfterPageLoaded(int p_pageNr);
    void sBeforePageClose(int p_pageNr);
    void sBeforeSave();
    void sAfterSave();
    void sBeforePrint();
    void sAfterPrint();
    // A render of the page left out p_count images larger than the image
    // budget (the largest of p_largestPixels pixels). Emitted by the thread
    // that rendered.
    void sImagesSkipped(int p_pageNr, int p_count, qulonglong p_largestPixels);

private:
    // True when a save (with p_reduceSize) can append to the original
    // bytes: no follow-up rewrite by the outside tool, an original sound
    // enough to take an update.
    bool appendingKeepsSignedBytes(bool p_reduceSize) const;
    void openFile(const QString &p_filePath);
    bool openFromBackupCopy();
    void loadFromPath(const QString &p_path);
    void finishLoading();
    void createNewDocument(const QString &p_title, const QList<QSizeF> &p_pageSizes);
    static QString titleOrUnnamed(const QString &p_title);
    bool isFullXfa() const;
    template<typename FromPage, typename FromDictionary>
    bool answerGeometry(int p_index, FromPage p_fromPage, FromDictionary p_fromDictionary) const;
    bool moveEnginePage(int p_from, int p_to);
    void renumberPages(int p_first, int p_last);
    QSharedPointer<VyPDFPage> loadedPage(int p_index) const;
    quint64 nextUse() { return m_useClock.fetch_add(1, std::memory_order_relaxed) + 1; }
    // Hands the freed heap back to the system once a burst of releases is over.
    void scheduleHeapTrim();
    // Tells that a page loaded on another thread is loaded, on this
    // document's thread.
    void tellPageLoadedLater(const QSharedPointer<VyPDFPage> &p_page);
    // Calls p_call with each page that has a selection, in page order;
    // pages with a parked selection are loaded for it and, unless
    // p_keepLoaded, released after.
    void forEachPageWithSelectedText(bool p_keepLoaded,
                                     const std::function<void(VyPDFPage *, VyPDFPageText *)> &p_call);

    FPDF_DOCUMENT m_document = nullptr;
    int m_permissions = -4;
    QString m_name;
    int m_openMode = VyPDFOpenModeNone;
    int m_directOpenReason = VyPDFDirectOpenNone;
    // Why the opened file could not be written (a VyFileProblem), when not.
    int m_openedFileProblem = 0;
    QString m_openedPath;
    QString m_workingPath;
    // The file at m_workingPath as it was when opened or last saved.
    VyFileIdentity m_workingFileIdentity;
    QString m_backupPath;
    std::unique_ptr<QFile> m_fileLock;
    bool m_removeLockedFile = false;
    int m_loadState = VyPDFLoadStateNotLoaded;
    QVector<QSharedPointer<VyPDFPage>> m_pages;
    // Guards m_pages among the threads that hold the engine lock shared
    // (and readers on this document's thread that hold no lock): read to
    // look a page up, written to fill a slot or change the list. A
    // standard lock, so that ThreadSanitizer follows it.
    mutable std::shared_mutex m_pagesLock;
    // Serialises loading pages into slots (page()).
    std::recursive_mutex m_pageLoadLock;
    int m_pageBudget = DefaultPageBudget;
    std::atomic<quint64> m_useClock {0};
    // What each view's renderer shows, by owner.
    QHash<const void *, QVector<int>> m_shownPages;
    bool m_heapTrimScheduled = false;
    std::unique_ptr<VyPDFDocumentPrivateData> m_privateData;
    bool m_geometryDirty = true;
    VyPDFPageGeometryCache m_geometryCache;
    VyPDFDocumentFormField *m_formField = nullptr;
    QString m_password;
    VyPDFPlannedSecurity m_plannedSecurity;
    QString m_lastSaveProblems;
    VyPDFDocumentTextSearchResult m_documentSearch;
    VyPDFAnnotationTextSearchResult m_annotationSearch;
    bool m_documentSearchLocked = false;
    bool m_annotationSearchLocked = false;
    int m_lastHeadlineGroupId = -1;
    VyPDFParkedTextSelection m_parkedTextSelection;
    std::unique_ptr<VyPDFFontCache> m_fontCache;
};
