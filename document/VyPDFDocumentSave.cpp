// Saving a VyPDFDocument: the engine write through a file writer, the
// follow-up rewrites of the saved file by the outside transformation tool,
// and the save results.

#include "VyAsyncTask.h"
#include "VyFileProblem.h"
#include "VyPDFConversionUtils.h"
#include "VyPDFDocument.h"
#include "VyPDFDocumentPrivateData.h"
#include "VyPDFFileWriter.h"
#include "VyPDFLibrary.h"
#include "VyPDFPage.h"
#include "VyProgressReportInterface.h"

#include <fpdf_doc.h>
#include <fpdf_save.h>
#include <vypdf_signature.h>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

namespace {

// Holds the one pointer that all documents share. It is returned by reference so that
// setSaveTools() can assign to it, and it is null until then.
VyPDFSaveTools *&installedSaveTools()
{
    static VyPDFSaveTools *tools = nullptr;
    return tools;
}

QString missingToolText()
{
    return VyAsyncTask::missingDependencyText(VyPDFDocument::tr("Unable to run '%1'.").arg(QStringLiteral("qpdf")), 1);
}

// Puts a line break only between lines, so the text never starts or ends with one on account of an
// empty line.
void appendLine(QString &p_text, const QString &p_line)
{
    if (p_line.isEmpty())
        return;
    if (!p_text.isEmpty())
        p_text += QLatin1Char('\n');
    p_text += p_line;
}

// The save result that names p_problem; p_fallback for one without its own.
int saveResultFor(int p_problem, int p_fallback)
{
    switch (p_problem) {
    case VyFileProblemReadOnlyDisk:
        return VyPDFSaveResultReadOnlyDisk;
    case VyFileProblemNoSpace:
        return VyPDFSaveResultNoSpace;
    case VyFileProblemTooLarge:
        return VyPDFSaveResultTooLarge;
    case VyFileProblemFolderWriteProtected:
        return VyPDFSaveResultFolderWriteProtected;
    case VyFileProblemFileWriteProtected:
        return VyPDFSaveResultOwnFileReadOnly;
    case VyFileProblemInUse:
        return VyPDFSaveResultTargetInUse;
    default:
        return p_fallback;
    }
}

} // namespace

VyPDFSaveTools::~VyPDFSaveTools() = default;

// Only the pointer is kept: the tools are not deleted here, neither on replacement nor at the end,
// so their owner must keep them alive while documents are saved.
void VyPDFDocument::setSaveTools(VyPDFSaveTools *p_tools)
{
    installedSaveTools() = p_tools;
}

VyPDFSaveTools *VyPDFDocument::saveTools()
{
    return installedSaveTools();
}

// saveAs() does not call this or finishSave(), so the caller has to run them around it; otherwise
// the editor's latest data is not in the written file.
void VyPDFDocument::prepareSave()
{
    // The editor's own data goes into the PDF first: the document's, then
    // that of every loaded page.
    if (isLoaded()) {
        // The lock ends with this block, so the slots connected to sBeforeSave run without it.
        VyPDFEngineLocker locker;
        if (m_privateData)
            m_privateData->writeAll();
        for (const auto &page : qAsConst(m_pages)) {
            if (page)
                page->writePrivateData();
        }
    }
    emit sBeforeSave();
}

void VyPDFDocument::finishSave()
{
    emit sAfterSave();
}

void VyPDFDocument::emitBeforePrint()
{
    emit sBeforePrint();
}

void VyPDFDocument::emitAfterPrint()
{
    emit sAfterPrint();
}

QString VyPDFDocument::filePath() const
{
    return m_workingPath;
}

QString VyPDFDocument::saveResultText(int p_code, const QString &p_detail)
{
    QString text;
    switch (p_code) {
    case VyPDFSaveResultSaved:
        text = tr("Internal error. (S)");
        break;
    case VyPDFSaveResultNotLoaded:
        text = tr("Internal error. (FNSL)");
        break;
    case VyPDFSaveResultCannotCreate:
        text = tr("IO Error.");
        break;
    case VyPDFSaveResultOwnFileReadOnly:
        text = tr("File is write protected. Try saving the file with another filename.");
        break;
    case VyPDFSaveResultOwnFileInUse:
        text = tr("File is write protected because it is used by another process. Try saving the file with another "
                  "filename.");
        break;
    case VyPDFSaveResultWriteFailed:
        text = tr("Failed to write file.");
        break;
    case VyPDFSaveResultEmptyPath:
        text = tr("Invalid file path for saving.");
        break;
    case VyPDFSaveResultTargetInUse:
        text = tr("File cannot be written because it is used by another process.");
        break;
    case VyPDFSaveResultBackupPath:
        text = tr("Saving a backup file is not allowed.");
        break;
    case VyPDFSaveResultSecurityFailed:
        text = tr("Failed to apply security settings (password protection and permission).");
        break;
    case VyPDFSaveResultSizeReductionFailed:
        text = tr("Failed to reduce file size.");
        break;
    case VyPDFSaveResultReadOnlyDisk:
        text = tr("The disk is write-protected (mounted read-only). Try saving the file on another disk.");
        break;
    case VyPDFSaveResultNoSpace:
        text = tr("There is no space left on the disk. Free some space or save the file on another disk.");
        break;
    case VyPDFSaveResultFolderWriteProtected:
        text = tr("The folder is write-protected. Try saving the file in another folder.");
        break;
    case VyPDFSaveResultTooLarge:
        text = tr("The file is larger than the system lets this program write.");
        break;
    case VyPDFSaveResultSecurityAndSizeFailed:
        // Each inner text ends with the two line breaks that are added below in front of an empty
        // detail. Cutting them off puts the two sentences on adjoining lines, and the detail
        // follows once at the end.
        text = saveResultText(VyPDFSaveResultSecurityFailed, QString()).chopped(2) + QLatin1Char('\n')
               + saveResultText(VyPDFSaveResultSizeReductionFailed, QString()).chopped(2);
        break;
    // An unknown code gives an empty text, and the detail is dropped with it.
    default:
        return QString();
    }
    return text + QStringLiteral("\n\n") + p_detail;
}

bool VyPDFDocument::hasSignatures() const
{
    if (!isLoaded())
        return false;
    VyPDFEngineLocker locker;
    const int count = FPDF_GetSignatureCount(m_document);
    for (int i = 0; i < count; ++i) {
        // Called without a buffer, the engine returns just the number of entries in the byte
        // range. A signature counts only if it has such a range, that is, if it covers bytes of
        // the file.
        if (FPDFSignatureObj_GetByteRange(FPDF_GetSignatureObject(m_document, i), nullptr, 0) > 0)
            return true;
    }
    return false;
}

// The document must be loaded, as the engine is asked about it directly. Both callers test
// hasSignatures() first, which is false for an unloaded document.
bool VyPDFDocument::appendingKeepsSignedBytes(bool p_reduceSize) const
{
    // The outside tool rewrites the whole file for both follow-up steps.
    if (p_reduceSize || m_plannedSecurity.mode != VyPDFPlannedSecurity::Keep)
        return false;
    VyPDFEngineLocker locker;
    return VyPDF_CanSaveIncrementally(m_document) == 1;
}

bool VyPDFDocument::saveInvalidatesSignatures(bool p_reduceSize) const
{
    return hasSignatures() && !appendingKeepsSignedBytes(p_reduceSize);
}

// Compares the file with the identity recorded when it was last saved or adopted. With no recorded
// file there is nothing to compare, and a file that has vanished does not count as changed.
bool VyPDFDocument::fileChangedOnDisk() const
{
    if (!isLoaded() || m_workingPath.isEmpty() || !m_workingFileIdentity.exists)
        return false;
    const VyFileIdentity now = VyFileIdentity::of(m_workingPath);
    return now.exists && now != m_workingFileIdentity;
}

// Accepts the present state of the file, so that fileChangedOnDisk() reports only changes made
// after this call.
void VyPDFDocument::adoptFileOnDisk()
{
    m_workingFileIdentity = VyFileIdentity::of(m_workingPath);
}

int VyPDFDocument::save(int p_flags, VyProgressReportInterface *p_reporter)
{
    // The last argument, the size profile, has no effect here because size reduction is off.
    return saveAs(m_workingPath, p_flags, p_reporter, false, false, 4);
}

// Refuses unsuitable targets first, then writes through the engine into a temporary file and
// commits it, and finally lets the outside tool shrink and protect the result. An error before the
// commit leaves the document tied to its former file; after it the file exists, and the result
// only tells which follow-up step failed.
int VyPDFDocument::saveAs(const QString &p_path, int p_flags, VyProgressReportInterface *p_reporter, bool p_copy,
                          bool p_reduceSize, int p_sizeProfile)
{
    // Cleared before the first return, so the problems always belong to the latest call.
    m_lastSaveProblems.clear();
    if (!isLoaded())
        return VyPDFSaveResultNotLoaded;
    if (p_path.isEmpty())
        return VyPDFSaveResultEmptyPath;
    const QFileInfo target(p_path);
    if (isOpenedDirectly() && target == QFileInfo(m_workingPath)) {
        // The file could not be written when it was opened; a busy file
        // keeps its own text.
        if (m_directOpenReason != VyPDFDirectOpenNotWritable)
            return VyPDFSaveResultOwnFileReadOnly;
        return m_openedFileProblem == VyFileProblemInUse
                       ? VyPDFSaveResultOwnFileInUse
                       : saveResultFor(m_openedFileProblem, VyPDFSaveResultOwnFileReadOnly);
    }
    if (isNumberedBackupPath(p_path))
        return VyPDFSaveResultBackupPath;
    // Finds a target that cannot be written before the engine does any work. A new file has
    // nothing to open yet; its problems show up when the writer is created.
    if (target.exists()) {
        const int error = vyOpenForWritingError(p_path);
        if (error != 0)
            return saveResultFor(vyFileProblemOf(error, p_path), VyPDFSaveResultTargetInUse);
    }

    // A signed document keeps its signed bytes: the changes are appended.
    int flags = p_flags;
    // Only a call without flags is switched to appending; flags given by the caller are kept as
    // they are.
    if (flags == 0 && hasSignatures() && appendingKeepsSignedBytes(p_reduceSize))
        flags = FPDF_INCREMENTAL;

    {
        // The writer lives in this block only, so it is gone before the outside tool works on the
        // same path.
        VyPDFFileWriter writer(p_path);
        if (!writer.isValid()) {
            appendLine(m_lastSaveProblems, writer.errorString());
            return saveResultFor(vyFileProblemOf(writer.systemError(), p_path), VyPDFSaveResultCannotCreate);
        }
        bool written = false;
        {
            // The engine lock covers the engine's write only, never the
            // outside program runs below.
            VyPDFEngineLocker locker;
            // The file records when it was last changed, as the document
            // information shows it; saving an unchanged document keeps the
            // date it has, so that the same document gives the same bytes.
            if (isModified()) {
                const QString now = dateTimeToPdfDateString(QDateTime::currentDateTime(), true);
                VyPDF_SetMetaText(m_document, "ModDate", reinterpret_cast<FPDF_WIDESTRING>(now.utf16()));
            }
            written = FPDF_SaveAsCopy(m_document, &writer, FPDF_DWORD(flags)) == 1;
        }
        // Until the commit the target is untouched; a failed write or commit
        // removes the temporary file and keeps the old file as it was.
        if (!written || !writer.commit()) {
            appendLine(m_lastSaveProblems, writer.errorString());
            return saveResultFor(vyFileProblemOf(writer.systemError(), p_path), VyPDFSaveResultWriteFailed);
        }
    }
    if (p_reporter)
        p_reporter->advance(1);

    // A copy leaves the working path, the file lock, the recorded identity and the modified state
    // alone.
    if (!p_copy) {
        m_workingPath = p_path;
        // The outside program replaces the file, so it may not be held open.
        releaseFileLock();
    }

    // The size is reduced first, while m_password still fits the written file; the security step
    // may give it another password. That step runs even if the reduction failed.
    const bool sizeFailed = p_reduceSize && reduceFileSizeWithQpdf(p_path, p_sizeProfile, p_reporter) != 0;
    const bool securityFailed = applySecurityWithQpdf(p_path, p_reporter) != 0;

    int result = VyPDFSaveResultSaved;
    if (sizeFailed)
        result = securityFailed ? VyPDFSaveResultSecurityAndSizeFailed : VyPDFSaveResultSizeReductionFailed;
    else if (securityFailed)
        result = VyPDFSaveResultSecurityFailed;

    if (!p_copy) {
        lockFile(p_path);
        // Taken after the tool has rewritten the file. An earlier identity would make
        // fileChangedOnDisk() report the program's own save as a change from outside.
        m_workingFileIdentity = VyFileIdentity::of(p_path);
        // A file without the protection the user asked for is not the
        // document the user wanted saved: it stays modified.
        if (!securityFailed)
            setModified(false);
    }
    return result;
}

void VyPDFDocument::setPlannedSecurity(const VyPDFPlannedSecurity &p_security)
{
    m_plannedSecurity = p_security;
}

bool VyPDFDocument::protectionNeedsOwnerPassword() const
{
    if (!isLoaded())
        return false;
    VyPDFEngineLocker locker;
    // The engine returns -1 for a document without protection, which needs no owner password.
    if (FPDF_GetSecurityHandlerRevision(m_document) < 0)
        return false;
    // The engine grants every permission only to the owner password.
    return FPDF_GetDocPermissions(m_document) != 0xFFFFFFFFul;
}

// Returns 0 when nothing is to be done or the tool succeeded. Each failure adds its text to
// m_lastSaveProblems, and the file written by saveAs() stays in place.
int VyPDFDocument::applySecurityWithQpdf(const QString &p_path, VyProgressReportInterface *p_reporter)
{
    if (m_plannedSecurity.mode == VyPDFPlannedSecurity::Keep)
        return 0;
    if (protectionNeedsOwnerPassword()) {
        appendLine(m_lastSaveProblems,
                   tr("The document's protection can only be changed or removed after opening it with its owner "
                      "password."));
        return VyPDFSaveResultSecurityFailed;
    }
    VyPDFSaveTools *tools = saveTools();
    QString reason;
    const int result = tools ? tools->applySecurity(m_plannedSecurity, m_password, p_path, p_reporter, &reason)
                             : VyPDFSaveResultSecurityFailed;
    if (!tools)
        reason = missingToolText();
    if (result == 0)
        return 0;
    // The first line tells what state the file is in, the second why; an empty reason adds no
    // line.
    appendLine(m_lastSaveProblems,
               m_plannedSecurity.mode == VyPDFPlannedSecurity::SetPassword && !m_plannedSecurity.password.isEmpty()
                       ? tr("The file was saved without its password protection.")
                       : tr("The file was saved with its old protection."));
    appendLine(m_lastSaveProblems, reason);
    return VyPDFSaveResultSecurityFailed;
}

int VyPDFDocument::reduceFileSizeWithQpdf(const QString &p_path, int p_profile, VyProgressReportInterface *p_reporter)
{
    // Profile -1 fails before the tool is called.
    if (p_profile == -1)
        return VyPDFSaveResultSizeReductionFailed;
    VyPDFSaveTools *tools = saveTools();
    QString reason;
    const int result = tools ? tools->reduceFileSize(p_profile, m_password, p_path, p_reporter, &reason)
                             : VyPDFSaveResultSizeReductionFailed;
    if (!tools)
        reason = missingToolText();
    if (result == 0)
        return 0;
    appendLine(m_lastSaveProblems, reason);
    return VyPDFSaveResultSizeReductionFailed;
}
