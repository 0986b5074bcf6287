#pragma once

#include "VyDocument.h"
#include "VyPDFPageGeometryCache.h"
#include "VyPDFPlannedSecurity.h"
#include "VyPageRangeSelection.h"

#include <fpdfview.h>

#include <QByteArray>
#include <QList>
#include <QSharedPointer>
#include <QSizeF>
#include <QString>
#include <QVector>
#include <QWeakPointer>

#include <functional>
#include <memory>

class QFile;
class VyPDFDocumentPrivateData;
class VyPDFPage;
class VyPDFDocumentFormField;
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
    VyPDFSaveResultSecurityAndSizeFailed = 11
};

// The outside steps that may rewrite a saved file in place. The document
// library cannot run the transformation tool itself (that library sits
// above it), so the program installs these at start-up. Each returns 0 on
// success, else its failure code (9 security, 10 size reduction), and may
// give the reason of a failure.
struct VyPDFSaveTools
{
    std::function<int(const VyPDFPlannedSecurity &p_plan, const QString &p_openPassword, const QString &p_path,
                      VyProgressReportInterface *p_reporter, QString *p_reason)>
            applySecurity;
    std::function<int(int p_profile, const QString &p_openPassword, const QString &p_path,
                      VyProgressReportInterface *p_reporter, QString *p_reason)>
            reduceFileSize;
};

// How a document holds its file.
enum VyPDFOpenMode : int {
    VyPDFOpenModeNone = 0, // not opened
    VyPDFOpenModeNew = 1, // created in memory, or detached from its file
    VyPDFOpenModeDirect = 2, // the engine reads the opened file by path
    VyPDFOpenModeMemory = 3, // the engine reads the file bytes kept in memory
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
    QString openedPath() const { return m_openedPath; }
    QString workingPath() const { return m_workingPath; }
    QString backupPath() const { return m_backupPath; }
    QString name() const { return m_name; }
    QString password() const { return m_password; }
    VyPDFDocumentFormField *documentFormField() const { return m_formField; }
    bool hasFileLock() const;

    bool isOpenedDirectly() const;
    bool refersToFile(const QString &p_path) const;
    bool detachFromFile(const QString &p_title);
    bool lockFile(const QString &p_path);
    void releaseFileLock();

    // Page slots, page access and page edits.
    int pageCount() const;
    QWeakPointer<VyPDFPage> page(int p_index, bool p_load);
    bool allPagesLoaded() const;
    // True when the page at p_index is loaded and kept in its slot.
    bool isPageLoaded(int p_index) const;
    // Gives back the page at p_index (sBeforePageClose first): a caller that
    // loaded a page only for its own pass (the print job) releases it, so
    // that memory does not grow with the pages it went through. A holder of
    // the page keeps its object until it lets go.
    void releasePage(int p_index);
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
    // Why the last saveAs failed or what it could not apply, one reason a
    // line; empty when it had nothing to add to its result text.
    QString lastSaveProblems() const { return m_lastSaveProblems; }

    void setPlannedSecurity(const VyPDFPlannedSecurity &p_security);
    VyPDFPlannedSecurity plannedSecurity() const { return m_plannedSecurity; }
    int applySecurityWithQpdf(const QString &p_path, VyProgressReportInterface *p_reporter);
    int reduceFileSizeWithQpdf(const QString &p_path, int p_profile, VyProgressReportInterface *p_reporter);
    // True when the document is protected and was not opened with its owner
    // password: its protection may then not be changed or removed.
    bool protectionNeedsOwnerPassword() const;

    static void setSaveTools(const VyPDFSaveTools &p_tools);
    static const VyPDFSaveTools &saveTools();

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

    FPDF_DOCUMENT m_document = nullptr;
    int m_permissions = -4;
    QString m_name;
    int m_openMode = VyPDFOpenModeNone;
    int m_directOpenReason = VyPDFDirectOpenNone;
    QString m_openedPath;
    QString m_workingPath;
    QString m_backupPath;
    QByteArray m_fileBytes;
    std::unique_ptr<QFile> m_fileLock;
    bool m_removeLockedFile = false;
    int m_loadState = VyPDFLoadStateNotLoaded;
    QVector<QSharedPointer<VyPDFPage>> m_pages;
    std::unique_ptr<VyPDFDocumentPrivateData> m_privateData;
    bool m_geometryDirty = true;
    VyPDFPageGeometryCache m_geometryCache;
    VyPDFDocumentFormField *m_formField = nullptr;
    QString m_password;
    VyPDFPlannedSecurity m_plannedSecurity;
    QString m_lastSaveProblems;
};
