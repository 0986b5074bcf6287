#include "VyPDFDocument.h"
#include "VyPDFDocumentFormField.h"

#include "VyFileProblem.h"
#include "VyPDFDocumentPrivateData.h"
#include "VyPDFFontCache.h"
#include "VyPDFLibrary.h"
#include "VyPDFPage.h"
#include "VyPDFRenderPool.h"
#include "VyRunLeftovers.h"

#include <fpdf_annot.h>
#include <fpdf_edit.h>
#include <fpdf_formfill.h>
#include <fpdf_ppo.h>
#include <vypdf_content.h>
#include <vypdf_engine.h>

#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QTimer>

#include <algorithm>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

// A4 in points.
constexpr double A4Width = 595.275590551181;
constexpr double A4Height = 841.8897637795275;

constexpr int MaxBackupCopies = 1000;

// Gives the heap freed by closed pages and documents back to the system:
// glibc keeps freed memory below its top chunk and in its arenas.
void trimHeap()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace

VyPDFDocument::VyPDFDocument(const QString &p_filePath, const QString &p_password, VyPDFDocumentFormField *p_formField)
{
    VyPDFEngineLocker locker;
    m_formField = p_formField;
    m_password = p_password;
    m_openedPath = p_filePath;
    m_workingPath = p_filePath;
    openFile(p_filePath);
}

VyPDFDocument::VyPDFDocument(const QString &p_title, const QList<QSizeF> &p_pageSizes)
{
    VyPDFEngineLocker locker;
    QList<QSizeF> sizes = p_pageSizes;
    if (sizes.isEmpty())
        sizes.append(QSizeF(A4Width, A4Height));
    createNewDocument(p_title, sizes);
}

VyPDFDocument::VyPDFDocument(const QString &p_title, double p_width, double p_height, int p_pageCount)
{
    VyPDFEngineLocker locker;
    QList<QSizeF> sizes;
    const int count = qMax(1, p_pageCount);
    sizes.reserve(count);
    for (int i = 0; i < count; ++i)
        sizes.append(QSizeF(p_width, p_height));
    createNewDocument(p_title, sizes);
}

VyPDFDocument::~VyPDFDocument()
{
    VyPDFEngineLocker locker;
    m_privateData.reset();
    QVector<QWeakPointer<VyPDFPage>> released;
    for (int i = 0; i < m_pages.size(); ++i) {
        if (m_pages.at(i)) {
            emit sBeforePageClose(i);
            released.append(m_pages.at(i).toWeakRef());
        }
    }
    QVector<QSharedPointer<VyPDFPage>> closing;
    {
        const std::unique_lock<std::shared_mutex> pages(m_pagesLock);
        closing.swap(m_pages);
    }
    closing.clear();
    m_parkedTextSelection.clear();
    // A page somebody still holds (a render job) must not outlive the
    // engine document with an open engine page: close it now.
    for (const auto &weak : released) {
        if (const auto page = weak.toStrongRef())
            page->closeEnginePage();
    }
    // The environment ends before the engine document it works on.
    delete m_formField;
    m_formField = nullptr;
    if (m_fontCache)
        m_fontCache->clear();
    if (m_document) {
        FPDF_CloseDocument(m_document);
        m_document = nullptr;
    }
    // A backup copy is removed only by the document that made it; it is
    // removed even after detaching, since nothing else knows about it.
    if (!m_backupPath.isEmpty()) {
        QFile::remove(m_backupPath);
        VyRunLeftovers::untrack(m_backupPath);
        m_backupPath.clear();
    }
    releaseFileLock();
    m_loadState = VyPDFLoadStateUnloaded;
    // Closing the last document emptied the engine's caches and this
    // thread's glyphs; each render worker drops its own glyphs and faces
    // (which hold on to the documents' fonts), and the last of them trims.
    if (!VyEngine_AnyDocumentOpen())
        VyPDFRenderPool::instance()->onEachWorker([] { VyEngine_ReleaseThreadCaches(); }, trimHeap);
    else
        trimHeap();
}

void VyPDFDocument::setDocumentFormField(VyPDFDocumentFormField *p_formField)
{
    VyPDFEngineLocker locker;
    if (p_formField == m_formField)
        return;
    if (m_formField) {
        for (int i = 0; i < m_pages.size(); ++i)
            if (m_pages.at(i))
                m_formField->notifyPageClosing(i);
        delete m_formField;
    }
    m_formField = p_formField;
    if (!m_formField)
        return;
    m_formField->attach(this);
    for (int i = 0; i < m_pages.size(); ++i)
        if (m_pages.at(i))
            m_formField->onAfterPageLoaded(i);
}

FPDF_FORMHANDLE VyPDFDocument::formHandle() const
{
    return m_formField ? m_formField->formHandle() : nullptr;
}

QString VyPDFDocument::loadStateText(int p_loadState)
{
    switch (p_loadState) {
    case VyPDFLoadStateNotLoaded:
        return tr("Document not loaded yet");
    case VyPDFLoadStateUnloaded:
        return tr("Document is unloaded");
    case VyPDFLoadStateLoaded:
        return tr("Document successfully loaded");
    case VyPDFLoadStateFileNotFound:
        return tr("File not found");
    case VyPDFLoadStateNotNormalFile:
        return tr("Not a normal file");
    case VyPDFLoadStateNotReadable:
        return tr("File not readable");
    case VyPDFLoadStateFileInUse:
        return tr("File is used by another process");
    case VyPDFLoadStateCannotOpen:
        return tr("File could not be opened.");
    case VyPDFLoadStateInvalidFormat:
        return tr("Invalid file format");
    case VyPDFLoadStateWrongPassword:
        return tr("Password wrong");
    case VyPDFLoadStateUnsupportedSecurity:
        return tr("Unsupported security scheme");
    case VyPDFLoadStateUnknownError:
        return tr("Unknown error");
    default:
        return QString();
    }
}

bool VyPDFDocument::isNumberedBackupPath(const QString &p_path)
{
    const int separator = qMax(p_path.lastIndexOf(QLatin1Char('/')), p_path.lastIndexOf(QLatin1Char('\\')));
    const QString fileName = p_path.mid(separator + 1);
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return false;
    const QString suffix = fileName.mid(dot + 1);
    const QString base = fileName.left(dot);
    if (suffix.compare(QLatin1String("bak"), Qt::CaseInsensitive) != 0 || base.size() < 5)
        return false;
    const int n = base.size();
    for (int i = n - 3; i < n; ++i) {
        const QChar c = base.at(i);
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return base.at(n - 4) == QLatin1Char('.');
}

void VyPDFDocument::openFile(const QString &p_filePath)
{
    const QFileInfo info(p_filePath);
    if (p_filePath.isEmpty() || !info.exists()) {
        m_loadState = VyPDFLoadStateFileNotFound;
        return;
    }
    if (!info.isFile() || info.isSymLink() || info.isShortcut()) {
        m_loadState = VyPDFLoadStateNotNormalFile;
        return;
    }
    if (!info.isReadable()) {
        m_loadState = VyPDFLoadStateNotReadable;
        return;
    }

    {
        const int writeError = vyOpenForWritingError(p_filePath);
        if (writeError != 0) {
            m_openMode = VyPDFOpenModeDirect;
            m_directOpenReason = VyPDFDirectOpenNotWritable;
            m_openedFileProblem = vyFileProblemOf(writeError, p_filePath);
        } else if (isNumberedBackupPath(p_filePath)) {
            m_openMode = VyPDFOpenModeDirect;
            m_directOpenReason = VyPDFDirectOpenIsBackupCopy;
        } else {
            m_openMode = info.size() < MemoryOpenLimit ? VyPDFOpenModeMemory : VyPDFOpenModeBackupCopy;
        }
    }

    const QByteArray password = m_password.toUtf8();
    if (m_openMode == VyPDFOpenModeMemory) {
        QFile file(p_filePath);
        if (file.open(QIODevice::ReadOnly)) {
            // The engine reads from a copy of its own: these bytes go once
            // it has opened them, so that the file is held once.
            const QByteArray bytes = file.readAll();
            file.close();
            m_document = FPDF_LoadMemDocument64(bytes.constData(), size_t(bytes.size()), password.constData());
        } else {
            m_openMode = VyPDFOpenModeBackupCopy;
        }
    }
    if (m_openMode == VyPDFOpenModeBackupCopy && !openFromBackupCopy()) {
        m_openMode = VyPDFOpenModeDirect;
        m_directOpenReason = VyPDFDirectOpenNoBackupCopy;
    }
    if (m_openMode == VyPDFOpenModeDirect)
        loadFromPath(m_openedPath);

    if (!m_document) {
        switch (FPDF_GetLastError()) {
        case FPDF_ERR_FILE:
            m_loadState = VyPDFLoadStateCannotOpen;
            break;
        case FPDF_ERR_FORMAT:
            m_loadState = VyPDFLoadStateInvalidFormat;
            break;
        case FPDF_ERR_PASSWORD:
            m_loadState = VyPDFLoadStateWrongPassword;
            break;
        case FPDF_ERR_SECURITY:
            m_loadState = VyPDFLoadStateUnsupportedSecurity;
            break;
        default:
            m_loadState = VyPDFLoadStateUnknownError;
            break;
        }
        return;
    }

    if (m_openMode == VyPDFOpenModeMemory || m_openMode == VyPDFOpenModeBackupCopy)
        lockFile(m_openedPath);
    m_workingFileIdentity = VyFileIdentity::of(m_openedPath);
    finishLoading();
}

namespace {

// Copies p_source to p_target, which must not exist yet (so a copy never
// replaces another document's backup), in blocks of 1 MiB: QFile::copy
// moves 4 KiB at a time, which took three times as long for large files.
// A failed copy leaves no target behind.
bool copyToNewFile(const QString &p_source, const QString &p_target)
{
    QFile source(p_source);
    QFile target(p_target);
    if (!source.open(QIODevice::ReadOnly) || !target.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    bool ok = true;
    QByteArray block(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 got = source.read(block.data(), block.size());
        if (got <= 0) {
            ok = got == 0;
            break;
        }
        if (target.write(block.constData(), got) != got) {
            ok = false;
            break;
        }
    }
    ok = target.flush() && ok;
    target.close();
    if (ok)
        target.setPermissions(source.permissions());
    else
        target.remove();
    return ok;
}

} // namespace

bool VyPDFDocument::openFromBackupCopy()
{
    for (int counter = 0; counter < MaxBackupCopies; ++counter) {
        const QString candidate = QStringLiteral("%1.%2.bak").arg(m_openedPath).arg(counter, 3, 10, QLatin1Char('0'));
        if (QFileInfo::exists(candidate))
            continue;
        if (copyToNewFile(m_openedPath, candidate)) {
            m_backupPath = candidate;
            VyRunLeftovers::track(candidate);
            loadFromPath(m_backupPath);
            return true;
        }
        // A copy that failed although the name was free (a folder without
        // write access, a full disk) fails under every other name too: stop
        // rather than make the user wait for the remaining attempts.
        if (!QFileInfo::exists(candidate))
            return false;
    }
    return false;
}

void VyPDFDocument::loadFromPath(const QString &p_path)
{
    // The engine opens the path's bytes as they are: the system's, which
    // need not be UTF-8.
    const QByteArray path = QFile::encodeName(p_path);
    const QByteArray password = m_password.toUtf8();
    m_document = FPDF_LoadDocument(path.constData(), password.constData());
}

void VyPDFDocument::finishLoading()
{
    m_loadState = VyPDFLoadStateLoaded;
    // Gap: the engine does not yet report whether the cross-reference table
    // was valid ("Document has invalid cross reference table." goes to the
    // debug log once it does).
    m_permissions = int(FPDF_GetDocPermissions(m_document));
    // The geometry pass below visits every page anyway: the tree is read whole
    // first, so the page slots match the pages even when a count deep in a
    // long tree is wrong.
    VyPDF_CheckPageTree(m_document);
    QVector<QSharedPointer<VyPDFPage>> fresh(qMax(0, FPDF_GetPageCount(m_document)));
    {
        const std::unique_lock<std::shared_mutex> pages(m_pagesLock);
        fresh.swap(m_pages);
    }
    fresh.clear();
    m_parkedTextSelection.clear();
    if (m_formField)
        m_formField->attach(this);
    if (m_geometryDirty) {
        m_geometryCache.reload(this);
        m_geometryDirty = false;
    }
}

bool VyPDFDocument::isFullXfa() const
{
    // A document whose pages exist only as XFA must have its pages loaded
    // to answer their geometry. The engine renders no XFA and does not yet
    // report the form type, so every page is answered from its dictionary.
    return false;
}

QString VyPDFDocument::titleOrUnnamed(const QString &p_title)
{
    return p_title.trimmed().isEmpty() ? tr("Unnamed") : p_title;
}

void VyPDFDocument::createNewDocument(const QString &p_title, const QList<QSizeF> &p_pageSizes)
{
    m_name = titleOrUnnamed(p_title);
    m_openMode = VyPDFOpenModeNew;
    m_document = FPDF_CreateNewDocument();
    if (!m_document) {
        m_loadState = VyPDFLoadStateUnknownError;
        return;
    }
    m_loadState = VyPDFLoadStateLoaded;
    for (int i = 0; i < p_pageSizes.size(); ++i)
        insertNewPage(i, p_pageSizes.at(i).width(), p_pageSizes.at(i).height());
    setModified(true);
}

bool VyPDFDocument::hasFileLock() const
{
    return m_fileLock != nullptr;
}

bool VyPDFDocument::isOpenedDirectly() const
{
    return isLoaded() && m_openMode == VyPDFOpenModeDirect && m_workingPath == m_openedPath;
}

bool VyPDFDocument::refersToFile(const QString &p_path) const
{
    // A new document refers to a file once it was saved to one.
    if (!isLoaded() || m_workingPath.isEmpty() || p_path.isEmpty())
        return false;
    const QFileInfo given(p_path);
    if (m_openMode == VyPDFOpenModeBackupCopy && !m_backupPath.isEmpty() && given == QFileInfo(m_backupPath))
        return true;
    return given == QFileInfo(m_workingPath);
}

bool VyPDFDocument::detachFromFile(const QString &p_title)
{
    if (!isLoaded())
        return false;
    if (m_openMode == VyPDFOpenModeNew)
        return true;
    if (m_openMode < VyPDFOpenModeDirect || m_openMode > VyPDFOpenModeBackupCopy)
        return false;
    m_removeLockedFile = true;
    if (m_openMode == VyPDFOpenModeMemory || m_openMode == VyPDFOpenModeBackupCopy)
        releaseFileLock();
    m_openedPath.clear();
    m_workingPath.clear();
    m_openMode = VyPDFOpenModeNew;
    m_directOpenReason = VyPDFDirectOpenNone;
    m_name = titleOrUnnamed(p_title);
    return true;
}

bool VyPDFDocument::lockFile(const QString &p_path)
{
    releaseFileLock();
    auto file = std::make_unique<QFile>(p_path);
    if (!file->open(QIODevice::ReadWrite | QIODevice::Append | QIODevice::ExistingOnly))
        return false;
    m_fileLock = std::move(file);
    return true;
}

void VyPDFDocument::releaseFileLock()
{
    if (m_fileLock) {
        const QString path = m_fileLock->fileName();
        m_fileLock->close();
        m_fileLock.reset();
        if (m_removeLockedFile)
            QFile::remove(path);
    }
    m_removeLockedFile = false;
}

// ---------------------------------------------------------------------------
// Page slots and page edits

int VyPDFDocument::pageCount() const
{
    return isLoaded() ? m_pages.size() : 0;
}

QSharedPointer<VyPDFPage> VyPDFDocument::loadedPage(int p_index) const
{
    const std::shared_lock<std::shared_mutex> pages(m_pagesLock);
    if (p_index < 0 || p_index >= m_pages.size())
        return QSharedPointer<VyPDFPage>();
    return m_pages.at(p_index);
}

QWeakPointer<VyPDFPage> VyPDFDocument::page(int p_index, bool p_load)
{
    if (!isLoaded())
        return QWeakPointer<VyPDFPage>();
    // Another thread finds and loads the page with the engine lock shared,
    // beside other such threads; this document's thread holds it whole.
    const bool ownThread = QThread::currentThread() == thread();
    const VyPDFEngineLocker locker(ownThread ? VyPDFEngineLocker::Whole : VyPDFEngineLocker::Shared);
    {
        const std::shared_lock<std::shared_mutex> pages(m_pagesLock);
        if (p_index < 0 || p_index >= m_pages.size())
            return QWeakPointer<VyPDFPage>();
        if (m_pages.at(p_index))
            m_pages.at(p_index)->setLastUse(nextUse());
        if (m_pages.at(p_index) || !p_load)
            return m_pages.at(p_index).toWeakRef();
    }
    QSharedPointer<VyPDFPage> loaded;
    {
        // Pages are loaded one at a time, so that two threads asking for the
        // same page load it once; the page list is not locked meanwhile
        // (what the load reports may reach receivers that read it).
        const std::lock_guard<std::recursive_mutex> loading(m_pageLoadLock);
        {
            const std::shared_lock<std::shared_mutex> pages(m_pagesLock);
            if (p_index >= m_pages.size())
                return QWeakPointer<VyPDFPage>();
            if (m_pages.at(p_index))
                return m_pages.at(p_index).toWeakRef();
        }
        loaded = QSharedPointer<VyPDFPage>(new VyPDFPage(this, p_index));
        loaded->setLastUse(nextUse());
        if (!ownThread)
            loaded->moveToThread(thread());
        const std::unique_lock<std::shared_mutex> pages(m_pagesLock);
        // A receiver of the load's reports may have changed the list or
        // loaded the page meanwhile.
        if (p_index >= m_pages.size())
            return QWeakPointer<VyPDFPage>();
        if (m_pages.at(p_index))
            return m_pages.at(p_index).toWeakRef();
        m_pages[p_index] = loaded;
    }
    if (ownThread)
        emit sAfterPageLoaded(p_index);
    else
        tellPageLoadedLater(loaded);
    return loaded.toWeakRef();
}

void VyPDFDocument::tellPageLoadedLater(const QSharedPointer<VyPDFPage> &p_page)
{
    // Goes with the document when it goes first; the page is held weakly,
    // so a page closed meanwhile is not announced.
    QMetaObject::invokeMethod(
            this,
            [this, weak = p_page.toWeakRef()] {
                VyPDFEngineLocker locker;
                const QSharedPointer<VyPDFPage> page = weak.toStrongRef();
                if (page && page->isLoaded() && loadedPage(page->index()) == page) {
                    emit sAfterPageLoaded(page->index());
                    trimLoadedPages();
                }
            },
            Qt::QueuedConnection);
}

bool VyPDFDocument::allPagesLoaded() const
{
    if (!isLoaded())
        return false;
    const std::shared_lock<std::shared_mutex> pages(m_pagesLock);
    for (const auto &page : m_pages) {
        if (!page)
            return false;
    }
    return true;
}

bool VyPDFDocument::isPageLoaded(int p_index) const
{
    if (!isLoaded())
        return false;
    // The page list changes only under its own lock: a panel may ask while
    // a worker holds the engine lock for a whole page.
    const std::shared_lock<std::shared_mutex> pages(m_pagesLock);
    return p_index >= 0 && p_index < m_pages.size() && m_pages.at(p_index);
}

void VyPDFDocument::releasePage(int p_index)
{
    VyPDFEngineLocker locker;
    if (!isPageLoaded(p_index))
        return;
    // What the page changed of its own data goes into the page first, or
    // it would be lost with the page object.
    m_pages.at(p_index)->writePrivateData();
    emit sBeforePageClose(p_index);
    if (VyPDFPageText *text = m_pages.at(p_index)->madePageText())
        m_parkedTextSelection.park(p_index, text->selectedRanges());
    QSharedPointer<VyPDFPage> released;
    {
        const std::unique_lock<std::shared_mutex> pages(m_pagesLock);
        released.swap(m_pages[p_index]);
    }
}

void VyPDFDocument::setPageBudget(int p_pages)
{
    m_pageBudget = qMax(1, p_pages);
}

int VyPDFDocument::loadedPageCount() const
{
    const std::shared_lock<std::shared_mutex> pages(m_pagesLock);
    return int(std::count_if(m_pages.cbegin(), m_pages.cend(), [](const auto &page) { return bool(page); }));
}

void VyPDFDocument::setShownPages(const void *p_owner, const QVector<int> &p_pages)
{
    if (p_pages.isEmpty()) {
        m_shownPages.remove(p_owner);
        return;
    }
    m_shownPages.insert(p_owner, p_pages);
    if (!isLoaded())
        return;
    {
        const std::shared_lock<std::shared_mutex> pages(m_pagesLock);
        for (int index : p_pages)
            if (index >= 0 && index < m_pages.size() && m_pages.at(index))
                m_pages.at(index)->setLastUse(nextUse());
    }
    trimLoadedPages();
}

void VyPDFDocument::trimLoadedPages()
{
    if (!isLoaded() || QThread::currentThread() != thread())
        return;
    VyPDFEngineLocker locker;
    const int loaded = loadedPageCount();
    if (loaded <= m_pageBudget)
        return;
    QVector<bool> shown(m_pages.size(), false);
    for (const QVector<int> &owned : qAsConst(m_shownPages))
        for (int index : owned)
            if (index >= 0 && index < shown.size())
                shown[index] = true;
    // The page of the focused form field stays: closing it would end the
    // input under way (the field is committed and loses its focus).
    if (FPDF_FORMHANDLE form = formHandle()) {
        int focusedPage = -1;
        FPDF_ANNOTATION focused = nullptr;
        if (FORM_GetFocusedAnnot(form, &focusedPage, &focused) && focusedPage >= 0 && focusedPage < shown.size())
            shown[focusedPage] = true;
        if (focused)
            FPDFPage_CloseAnnot(focused);
    }
    // The releasable pages, least recently used first.
    QVector<QPair<quint64, int>> candidates;
    for (int i = 0; i < m_pages.size(); ++i) {
        const QSharedPointer<VyPDFPage> &page = m_pages.at(i);
        if (page && !shown.at(i) && !page->mustStayLoaded())
            candidates.append({page->lastUse(), i});
    }
    if (candidates.isEmpty())
        return;
    std::sort(candidates.begin(), candidates.end());
    const int excess = qMin(loaded - m_pageBudget, candidates.size());
    for (int i = 0; i < excess; ++i)
        releasePage(candidates.at(i).second);
    scheduleHeapTrim();
}

void VyPDFDocument::scheduleHeapTrim()
{
    // Once for a burst: going through pages releases one at a time.
    if (m_heapTrimScheduled)
        return;
    m_heapTrimScheduled = true;
    QTimer::singleShot(500, this, [this] {
        m_heapTrimScheduled = false;
        trimHeap();
    });
}

void VyPDFDocument::loadedPageHandles(QVector<FPDF_PAGE> &p_handles) const
{
    p_handles.clear();
    if (!isLoaded())
        return;
    const std::shared_lock<std::shared_mutex> pages(m_pagesLock);
    for (const auto &page : m_pages) {
        if (page)
            p_handles.append(page->handle());
    }
}

int VyPDFDocument::pageIndexOf(FPDF_PAGE p_page) const
{
    if (!isLoaded() || !p_page)
        return -1;
    VyPDFEngineLocker locker;
    for (int i = 0; i < m_pages.size(); ++i) {
        if (m_pages.at(i) && m_pages.at(i)->handle() == p_page)
            return i;
    }
    return -1;
}

template<typename FromPage, typename FromDictionary>
bool VyPDFDocument::answerGeometry(int p_index, FromPage p_fromPage, FromDictionary p_fromDictionary) const
{
    if (!isLoaded() || p_index < 0 || p_index >= m_pages.size())
        return false;
    VyPDFEngineLocker locker;
    if (isFullXfa()) {
        // Only a loaded page knows the geometry of an XFA page.
        const auto page = const_cast<VyPDFDocument *>(this)->page(p_index, true).toStrongRef();
        if (!page || !page->isLoaded())
            return false;
        p_fromPage(*page);
        return true;
    }
    return p_fromDictionary();
}

bool VyPDFDocument::pageRotation(int p_index, int &p_rotation) const
{
    p_rotation = 0;
    return answerGeometry(
            p_index, [&](const VyPDFPage &page) { p_rotation = page.rotation(); },
            [&] { return VyPDF_GetPageRotationByIndex(m_document, p_index, &p_rotation) != 0; });
}

bool VyPDFDocument::pageSize(int p_index, double &p_width, double &p_height) const
{
    p_width = 0.0;
    p_height = 0.0;
    return answerGeometry(
            p_index,
            [&](const VyPDFPage &page) {
                p_width = page.widthPt();
                p_height = page.heightPt();
            },
            [&] { return FPDF_GetPageSizeByIndex(m_document, p_index, &p_width, &p_height) != 0; });
}

bool VyPDFDocument::pageBox(int p_index, double &p_left, double &p_top, double &p_right, double &p_bottom) const
{
    p_left = p_top = p_right = p_bottom = 0.0;
    // A loaded page gives its box in QRectF terms (top is the smaller y),
    // the page dictionary in PDF terms (top is the larger y); callers
    // normalise the rectangle, so the order does not matter to them.
    return answerGeometry(
            p_index,
            [&](const VyPDFPage &page) {
                const QRectF box = page.boundingBox();
                p_left = box.left();
                p_top = box.top();
                p_right = box.right();
                p_bottom = box.bottom();
            },
            [&] { return VyPDF_GetPageBoxByIndex(m_document, p_index, &p_left, &p_top, &p_right, &p_bottom) != 0; });
}

bool VyPDFDocument::pageGeometry(int p_index, VyPDFPageGeometry &p_geometry) const
{
    p_geometry = VyPDFPageGeometry();
    return answerGeometry(
            p_index,
            [&](const VyPDFPage &page) {
                p_geometry.size = QSizeF(page.widthPt(), page.heightPt());
                p_geometry.rotation = page.rotation();
                p_geometry.box = page.boundingBox().normalized();
            },
            [&] {
                VYPDF_PAGE_GEOMETRY g;
                if (!VyPDF_GetPageGeometryByIndex(m_document, p_index, &g))
                    return false;
                p_geometry.size = QSizeF(g.width, g.height);
                p_geometry.rotation = g.rotation;
                p_geometry.box = QRectF(g.left, g.top, g.right - g.left, g.bottom - g.top).normalized();
                return true;
            });
}

const VyPDFPageGeometryCache &VyPDFDocument::pageGeometries()
{
    if (m_geometryDirty) {
        m_geometryCache.reload(this);
        m_geometryDirty = false;
    }
    return m_geometryCache;
}

void VyPDFDocument::invalidatePageGeometries()
{
    m_geometryDirty = true;
}

void VyPDFDocument::closeAllPageTexts()
{
    if (!isLoaded())
        return;
    m_parkedTextSelection.clear();
    for (const auto &page : m_pages) {
        if (page)
            page->clearTextSelection();
    }
}

void VyPDFDocument::renumberPages(int p_first, int p_last)
{
    const int first = qMax(0, p_first);
    const int last = qMin(m_pages.size() - 1, p_last);
    for (int i = first; i <= last; ++i) {
        if (m_pages.at(i))
            m_pages.at(i)->setIndex(i);
    }
}

bool VyPDFDocument::insertNewPage(int p_index, double p_width, double p_height)
{
    if (!isLoaded())
        return false;
    VyPDFEngineLocker locker;
    if (p_index < 0 || p_index > m_pages.size())
        return false;
    // A page without a positive size creates no engine page; refusing it
    // keeps the slots in step with the engine's page list.
    if (!(p_width > 0.0) || !(p_height > 0.0))
        return false;
    QSharedPointer<VyPDFPage> page(new VyPDFPage(this, p_index, p_width, p_height, true));
    if (!page->isLoaded())
        return false;
    {
        const std::unique_lock<std::shared_mutex> pages(m_pagesLock);
        m_pages.insert(p_index, page);
    }
    m_parkedTextSelection.insertPages(p_index, 1);
    emit sAfterPageLoaded(p_index);
    renumberPages(p_index + 1, m_pages.size() - 1);
    m_geometryDirty = true;
    return true;
}

bool VyPDFDocument::deletePage(int p_index)
{
    if (!isLoaded())
        return false;
    VyPDFEngineLocker locker;
    if (p_index < 0 || p_index >= m_pages.size())
        return false;
    emit sBeforePageClose(p_index);
    QSharedPointer<VyPDFPage> deleted;
    {
        const std::unique_lock<std::shared_mutex> pages(m_pagesLock);
        deleted = m_pages.takeAt(p_index);
    }
    m_parkedTextSelection.removePages(p_index, 1);
    FPDFPage_Delete(m_document, p_index);
    renumberPages(p_index, m_pages.size() - 1);
    m_geometryDirty = true;
    return true;
}

bool VyPDFDocument::movePage(int p_from, int p_to)
{
    if (!isLoaded())
        return false;
    VyPDFEngineLocker locker;
    if (p_to == p_from || p_to == p_from + 1)
        return true;
    const int count = m_pages.size();
    if (p_from < 0 || p_from >= count || p_to < 0 || p_to > count)
        return false;
    // The page leaves its slot: what it changed of its own data goes into
    // the page first, or it would be lost.
    if (m_pages.at(p_from))
        m_pages.at(p_from)->writePrivateData();
    emit sBeforePageClose(p_from);
    QSharedPointer<VyPDFPage> moved;
    {
        const std::unique_lock<std::shared_mutex> pages(m_pagesLock);
        moved.swap(m_pages[p_from]);
    }
    moved.reset();
    if (!moveEnginePage(p_from, p_to))
        return false;
    const int destination = p_to > p_from ? p_to - 1 : p_to;
    {
        const std::unique_lock<std::shared_mutex> pages(m_pagesLock);
        m_pages.move(p_from, destination);
    }
    m_parkedTextSelection.removePages(p_from, 1);
    m_parkedTextSelection.insertPages(destination, 1);
    renumberPages(qMin(p_from, destination), qMax(p_from, destination));
    m_geometryDirty = true;
    return true;
}

bool VyPDFDocument::moveEnginePage(int p_from, int p_to)
{
    return VyPDFPage_MovePage(m_document, p_from, p_to) != 0;
}

bool VyPDFDocument::importPages(VyPDFDocument *p_source, int p_index, bool p_useSelection,
                                const VyPageRangeSelection &p_selection, int &p_importedCount, bool &p_fieldsCame)
{
    VyPDFEngineLocker locker;
    p_importedCount = 0;
    p_fieldsCame = false;
    if (!isLoaded() || !p_source || !p_source->isLoaded() || p_source == this || p_index < 0
        || p_index > m_pages.size())
        return false;
    if (p_useSelection && p_selection.isEmpty())
        return true;
    const int sourceCount = p_source->pageCount();
    if (sourceCount == 0)
        return false;
    // The engine reads qpdf's range form: one-based pages and runs
    // ("1-3,5,9-7"); empty for a selection of no page or beyond the limit.
    QString range;
    if (p_useSelection) {
        range = VyPageRangeSelection::toQPDFRange(p_selection, sourceCount);
        if (range.isEmpty())
            return false;
    }
    const QByteArray rangeText = range.toUtf8();
    int created = 0;
    int merged = 0;
    FPDF_ImportPages(m_document, p_source->handle(), rangeText.constData(), p_index, &created, &merged);
    if (created <= 0)
        return false;
    {
        const std::unique_lock<std::shared_mutex> pages(m_pagesLock);
        m_pages.insert(p_index, created, QSharedPointer<VyPDFPage>());
    }
    m_parkedTextSelection.insertPages(p_index, created);
    renumberPages(p_index + created, m_pages.size() - 1);
    m_geometryDirty = true;
    p_importedCount = created;
    p_fieldsCame = merged != 0;
    return true;
}

VyPDFDocumentPrivateData *VyPDFDocument::privateData()
{
    if (!isLoaded())
        return nullptr;
    if (!m_privateData)
        m_privateData = std::make_unique<VyPDFDocumentPrivateData>(m_document);
    return m_privateData.get();
}
