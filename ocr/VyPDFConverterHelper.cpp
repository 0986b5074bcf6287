/*
 * Exports a PDF document to other formats and imports other formats as PDF by running an outside
 * converter program. Both ways pass the PDF through a file in a private temporary folder, wait for
 * the converter and turn its exit code into a message. For an export the converter's output is
 * also searched for progress lines, which move a progress dialog. Export first saves a copy
 * without security, so the document's planned security is set aside for that save and put back.
 */
#include "VyPDFConverterHelper.h"
#include "VyTempFolder.h"

#include "converter/VyPDFConverterExitCodes.h"

#include <VyAsyncTask.h>
#include <VyHelpers.h>
#include <VyMessageBox.h>
#include <VyPDFDocument.h>
#include <VyPDFDocumentView.h>
#include <VyPDFDocumentViewFormField.h>
#include <VyPDFGeneralProgressReporter.h>
#include <VyPDFViewInteraction.h>
#include <VyUserPrompts.h>

#include <fpdf_save.h>

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>

namespace {

const QStringList ImageSuffixes {QStringLiteral("png"),  QStringLiteral("jpeg"), QStringLiteral("jpg"),
                                 QStringLiteral("tiff"), QStringLiteral("tif"),  QStringLiteral("bmp")};

// Gives null when the folder could not be created. The folder and its files are removed when the
// pointer goes out of scope, so it has to live as long as the files are needed.
std::unique_ptr<QTemporaryDir> privateFolder()
{
    auto folder = std::make_unique<QTemporaryDir>(vyPrivateFolderTemplate());
    return folder->isValid() ? std::move(folder) : nullptr;
}

// Returns the first name not taken, and does not create the file. In a new folder that is number
// 0; an empty string means that the numbers up to 999999 are used up.
QString temporaryPdf(const QTemporaryDir &p_folder)
{
    for (int n = 0; n <= 999999; ++n) {
        const QString path = QDir(p_folder.path()).filePath(QStringLiteral("LumenorPDF.%1.pdf.idt").arg(n));
        if (!QFileInfo::exists(path))
            return path;
    }
    return QString();
}

// Runs the converter and waits; the progress goes to the reporter (0..100).
std::unique_ptr<VyAsyncTask> runConverter(const QString &p_program, const QStringList &p_arguments,
                                          const QString &p_output, VyPDFGeneralProgressReporter *p_reporter)
{
    auto task = std::make_unique<VyAsyncTask>(p_program, p_arguments, QVariant(), p_output);
    if (p_reporter) {
        task->setProgressInterface(new VyPDFConverterAsyncTaskProgressImplementation);
        // The reporter is captured as a bare pointer, so it must outlive the task; exportPDF()
        // declares it first and so destroys it last.
        QObject::connect(task.get(), &VyAsyncTask::sProgressMade, [p_reporter](const VyAsyncTask *, double p_f) {
            // The fraction becomes whole per cent, cut rather than rounded: 3 of 7 pages is
            // 0.428..., shown as 42.
            p_reporter->setValue(int(std::clamp(p_f * 100.0, 0.0, 100.0)));
        });
    }
    task->waitForFinished();
    return task;
}

} // namespace

// Returns the lines that the new output touches, in reading order. Output comes in pieces, so a
// line begun earlier is given whole: with all "ab\ncd\nef" and new "d\nef" the new part starts at
// 4, and the result is "cd", "ef". p_newOutput must be the end of p_allOutput. An unfinished last
// line is included and comes again when more of it arrives.
QStringList VyPDFConverterAsyncTaskProgressImplementation::linesToParse(const QString &p_allOutput,
                                                                        const QString &p_newOutput)
{
    const int newStart = p_allOutput.size() - p_newOutput.size();
    QStringList lines;
    int end = p_allOutput.size();
    while (end > 0) {
        // The line ending at end starts after the separator before it.
        int start = end;
        while (start > 0 && p_allOutput.at(start - 1) != QLatin1Char('\n')
               && p_allOutput.at(start - 1) != QLatin1Char('\r'))
            --start;
        const QString line = p_allOutput.mid(start, end - start);
        if (!line.isEmpty())
            lines.prepend(line);
        // This line began in the old part or right at the new one, so nothing before it has
        // changed.
        if (start <= newStart)
            break;
        // Skip the separators before the line.
        end = start;
        while (end > 0
               && (p_allOutput.at(end - 1) == QLatin1Char('\n') || p_allOutput.at(end - 1) == QLatin1Char('\r')))
            --end;
        // A line that ended before the new part is left out; one that ends exactly there is taken
        // once more, because its separator is new.
        if (end < newStart)
            break;
    }
    return lines;
}

// Gives the fraction done, or -1.0 for another kind of line. "Progress: 3 of 12 page(s) done." is
// cut to "3 of 12", split at "of" into 3 and 12, and gives 0.25.
double VyPDFConverterAsyncTaskProgressImplementation::parseProgressLine(const QString &p_line)
{
    const QString head = QStringLiteral("Progress:");
    const QString tail = QStringLiteral("page(s) done.");
    if (!p_line.startsWith(head) || !p_line.endsWith(tail) || p_line.size() < head.size() + tail.size())
        return -1.0;
    const QStringList pieces = p_line.mid(head.size(), p_line.size() - head.size() - tail.size())
                                       .trimmed()
                                       .split(QStringLiteral("of"), Qt::SkipEmptyParts);
    if (pieces.size() < 2)
        return -1.0;
    bool doneOk = false;
    bool totalOk = false;
    const int done = pieces.at(0).trimmed().toInt(&doneOk, 10);
    const int total = pieces.at(1).trimmed().toInt(&totalOk, 10);
    if (!doneOk || !totalOk)
        return -1.0;
    // Avoids dividing by zero; no pages counts as nothing done.
    if (total <= 0)
        return 0.0;
    // Keeps the result within 0 to 1: 15 of 12 gives 1.0. Without the cast the division would be
    // done in whole numbers.
    return double(std::max(0, std::min(done, total))) / total;
}

// 0.0 is a valid fraction, so the test is for negative values. The same fraction can be emitted
// twice when a line arrives before its line break.
void VyPDFConverterAsyncTaskProgressImplementation::processOutput(const VyAsyncTask *p_task, const QString &p_allOutput,
                                                                  const QString &p_newOutput)
{
    if (!p_task)
        return;
    for (const QString &line : linesToParse(p_allOutput, p_newOutput)) {
        const double fraction = parseProgressLine(line);
        if (fraction >= 0.0)
            emit sProgressMade(fraction);
    }
}

// The program is looked up once for each helper object. exportPDF() and importPDF() test the path
// again, as the file can go away in between.
VyPDFConverterHelper::VyPDFConverterHelper()
    : m_converterPath(VyAsyncTask::findOutsideProgram(QStringLiteral("VyPDFConverter")))
{ }

QString VyPDFConverterHelper::extension(int p_type)
{
    switch (p_type) {
    case Docx:
        return QStringLiteral("docx");
    case Rtf:
        return QStringLiteral("rtf");
    case Txt:
        return QStringLiteral("txt");
    case Xls:
        return QStringLiteral("xls");
    default:
        return QStringLiteral("png");
    }
}

// Keeps the folder of the document: "/a/report.pdf" for Docx gives "/a/report.docx". Another
// ending stays, so "/a/report.bin" gives "/a/report.bin.docx".
QString VyPDFConverterHelper::defaultOutputName(const VyPDFDocument *p_document, int p_type)
{
    QString name = p_document->filePath();
    if (name.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        name.chop(4);
    // Tested after the ending is gone; the backup mark is taken to be the last eight characters of
    // what is left.
    if (VyPDFDocument::isNumberedBackupPath(name))
        name.chop(8);
    if (name.isEmpty())
        name = p_document->name();
    return name + QLatin1Char('.') + extension(p_type);
}

// Options come first, then the input PDF and the output. Without p_overwrite nothing is said about
// existing files, so their handling is left to the converter.
QStringList VyPDFConverterHelper::exportArguments(const QString &p_format, bool p_overwrite, bool p_extractImages,
                                                  const QString &p_pdf, const QString &p_output)
{
    QStringList arguments {QStringLiteral("--in-fmt=PDF"), QStringLiteral("--out-fmt=%1").arg(p_format)};
    if (p_overwrite)
        arguments << QStringLiteral("--overwrite");
    if (p_extractImages)
        arguments << QStringLiteral("--extract-images");
    arguments << p_pdf << p_output;
    return arguments;
}

QStringList VyPDFConverterHelper::importArguments(const QString &p_format, const QString &p_input, const QString &p_pdf)
{
    return {QStringLiteral("--in-fmt=%1").arg(p_format), QStringLiteral("--out-fmt=PDF"), p_input, p_pdf};
}

// Codes with a case get their own sentence, others show their number. The output path follows
// after a blank line.
QString VyPDFConverterHelper::exportFailureText(int p_exitCode, const QString &p_output)
{
    QString text;
    switch (p_exitCode) {
    case VyPDFConverterExit::OutputNotCreatable:
        text = tr("Export failed. Unable to create output file.");
        break;
    case VyPDFConverterExit::ConversionFailed:
        text = tr("Export failed. Conversion error.");
        break;
    case VyPDFConverterExit::NoOfficeProgram:
        text = VyAsyncTask::missingDependencyText(tr("Export failed."));
        break;
    default:
        text = tr("Export failed.") + QStringLiteral(" (") + tr("Error") + QString::number(p_exitCode)
               + QLatin1Char(')');
    }
    return text + QStringLiteral("\n\n") + p_output;
}

QString VyPDFConverterHelper::importFailureText(int p_exitCode, const QString &p_input)
{
    QString text;
    switch (p_exitCode) {
    case VyPDFConverterExit::InputUnreadable:
        text = tr("Import failed. Unable to open file.");
        break;
    case VyPDFConverterExit::ConversionFailed:
        text = tr("Import failed. Conversion error.");
        break;
    case VyPDFConverterExit::NoOfficeProgram:
        text = VyAsyncTask::missingDependencyText(tr("Import failed."));
        break;
    default:
        text = tr("Import failed.") + QStringLiteral(" (") + tr("Error") + QString::number(p_exitCode)
               + QLatin1Char(')');
    }
    return text + QStringLiteral("\n\n") + p_input;
}

// Image exports are looked up under numbered names rather than p_output itself: "/a/scan.png"
// becomes "/a/scan_p2.png" for page 2 and "/a/scan_p2_i3.png" for its third extracted image.
bool VyPDFConverterHelper::outputExists(int p_type, const QString &p_output, int p_pageCount)
{
    if (p_type != Images && p_type != ExtractedImages)
        return QFileInfo::exists(p_output);
    const QFileInfo info(p_output);
    auto path = [&info](int p_page, int p_image) {
        QString name = info.completeBaseName() + QStringLiteral("_p") + QString::number(p_page);
        if (p_image > 0)
            name += QStringLiteral("_i") + QString::number(p_image);
        return QDir(info.absolutePath()).filePath(name + QLatin1Char('.') + info.suffix());
    };
    for (int page = 1; page <= p_pageCount; ++page) {
        if (p_type == Images && QFileInfo::exists(path(page, 0)))
            return true;
        // The type is tested in the loop condition, so a page export skips this loop. Image
        // numbers above 100 are not looked for.
        for (int image = 1; p_type == ExtractedImages && image <= 100; ++image) {
            if (QFileInfo::exists(path(page, image)))
                return true;
        }
    }
    return false;
}

// Returns true also when the user cancels a prompt, so true does not prove that a file was
// written. The range test relies on Docx being the first and ExtractedImages the last type in the
// enum.
bool VyPDFConverterHelper::exportPDF(VyPDFDocument *p_document, VyPDFDocumentView *p_view, int p_type,
                                     QWidget *p_parent, const std::function<bool(const QString &)> &p_isOpen)
{
    if (!p_document || p_type < Docx || p_type > ExtractedImages)
        return false;
    QWidget *parent = p_parent ? p_parent->window() : nullptr;
    if (m_converterPath.isEmpty() || !QFileInfo(m_converterPath).isFile()) {
        VyUserPrompts::error(parent, VyAsyncTask::missingDependencyText(tr("Failed to export PDF.")));
        return false;
    }
    const bool images = p_type == Images || p_type == ExtractedImages;
    QString filter;
    QString selected;
    if (images) {
        // One arg() call takes up to nine strings, so the tenth is filled by a second call.
        filter = QStringLiteral("%1 (%2);;%3 (%4);;%5 (%6);;%7 (%8);;%9 (%10)")
                         .arg(tr("All Files"), QStringLiteral("*.*"), tr("PNG Files"), QStringLiteral("*.png"),
                              tr("JPEG Files"), QStringLiteral("*.jpeg *.jpg"), tr("TIFF Files"),
                              QStringLiteral("*.tiff *.tif"), tr("BMP Files"))
                         .arg(QStringLiteral("*.bmp"));
        selected = QStringLiteral("%1 (%2)").arg(tr("PNG Files"), QStringLiteral("*.png"));
    } else {
        const QString ext = extension(p_type);
        const QString files = ext.toUpper() + QLatin1Char(' ') + tr("Files");
        filter = QStringLiteral("%1 (%2);;%3 (*.%4)").arg(tr("All Files"), QStringLiteral("*.*"), files, ext);
        selected = QStringLiteral("%1 (*.%2)").arg(files, ext);
    }
    const QString output = VyUserPrompts::saveFileName(parent, tr("Choose output filename"),
                                                       defaultOutputName(p_document, p_type), filter, &selected);
    if (output.isEmpty())
        return true;
    // For images the suffix chosen in the dialog replaces this: "scan.TIF" gives the format "TIF".
    QString format = extension(p_type).toUpper();
    if (images) {
        const QString suffix = QFileInfo(output).suffix().toLower();
        if (!ImageSuffixes.contains(suffix)) {
            VyUserPrompts::error(parent,
                                 tr("Image format not supported.\nOnly PNG,JPEG,TIFF and BMP files are allowed."));
            return false;
        }
        format = suffix.toUpper();
    }
    bool overwrite = false;
    if (outputExists(p_type, output, p_document->pageCount())) {
        const int answer = VyUserPrompts::message(parent, tr("Warning"),
                                                  images ? tr("Some or all output files already exists, override them?")
                                                         : tr("The output file already exists, override it?"),
                                                  VyMessageBox::Yes | VyMessageBox::No | VyMessageBox::Cancel,
                                                  VyMessageBox::Question);
        // "No" does not stop the export: it goes on without the overwrite option. "Cancel" ends
        // it.
        if (answer == VyMessageBox::Cancel)
            return true;
        overwrite = answer == VyMessageBox::Yes;
    }
    if (p_isOpen && p_isOpen(output)) {
        VyUserPrompts::error(parent, tr("File cannot be written because it is opened in this application.")
                                             + QStringLiteral("\n\n") + output);
        return false;
    }
    VyPDFGeneralProgressReporter reporter(parent, tr("Exporting to ") + format + QStringLiteral(" ..."), 100, 0,
                                          Qt::AlignCenter, true, tr("Please wait"));
    // The copy for the converter, decrypted: in a folder of our own only.
    const std::unique_ptr<QTemporaryDir> folder = privateFolder();
    const QString pdf = folder ? temporaryPdf(*folder) : QString();
    if (pdf.isEmpty())
        return false;
    // The security the user planned must not apply to the copy, which the converter has to read.
    // It is put back before the result is tested, so a failed save keeps it too; a return added in
    // between would lose it.
    const VyPDFPlannedSecurity planned = p_document->plannedSecurity();
    p_document->setPlannedSecurity(VyPDFPlannedSecurity());
    // Deselected first: a text box being edited goes into its page and its
    // data before the data is written for the copy.
    if (VyPDFViewInteraction *interaction = p_view ? p_view->interaction() : nullptr)
        interaction->clearSelection();
    p_document->prepareSave();
    p_document->closeAllPageTexts();
    if (p_view)
        p_view->refreshSingleViews(true, false);
    // 0 means success. finishSave() follows in either case, to pair with prepareSave().
    const int saved = p_document->saveAs(pdf, FPDF_REMOVE_SECURITY, &reporter, true, false, 0);
    p_document->finishSave();
    p_document->setPlannedSecurity(planned);
    if (saved != 0) {
        VyUserPrompts::error(parent, tr("Export failed.") + QStringLiteral(" (") + tr("Error") + QStringLiteral("-1)"));
        return false;
    }
    // The save of the copy has used the same dialog, so it starts again for the converter.
    reporter.setValue(0);
    const std::unique_ptr<VyAsyncTask> task =
            runConverter(m_converterPath, exportArguments(format, overwrite, p_type == ExtractedImages, pdf, output),
                         output, &reporter);
    if (!task->isSuccessful()) {
        VyUserPrompts::error(parent, exportFailureText(task->exitCode(), output));
        return false;
    }
    return true;
}

// Returns a document that the caller owns, or null. p_cancelled tells a closed file dialog from a
// failure. The type test relies on Docx and Txt being the ends of the importable range in the
// enum.
VyPDFDocument *VyPDFConverterHelper::importPDF(int p_type, QWidget *p_parent, const QString &p_path, bool *p_cancelled)
{
    if (p_cancelled)
        *p_cancelled = false;
    QWidget *parent = p_parent ? p_parent->window() : nullptr;
    if (m_converterPath.isEmpty() || !QFileInfo(m_converterPath).isFile()) {
        VyUserPrompts::error(parent, VyAsyncTask::missingDependencyText(tr("Failed to import PDF.")));
        return nullptr;
    }
    if (p_type < Docx || p_type > Txt)
        return nullptr;
    const QString ext = extension(p_type);
    QString input = p_path;
    // A null path asks the user, while a path that is empty but not null ends below without a
    // dialog.
    if (input.isNull()) {
        const QString files = ext.toUpper() + QLatin1Char(' ') + tr("Files");
        QString selected = QStringLiteral("%1 (%2)").arg(files, QStringLiteral("*.") + ext);
        input = VyUserPrompts::openFileName(
                parent, QString(), QString(),
                QStringLiteral("%1 (%2);;%3 (%4)")
                        .arg(tr("All Files"), QStringLiteral("*.*"), files, QStringLiteral("*.") + ext),
                &selected);
        if (input.isNull()) {
            if (p_cancelled)
                *p_cancelled = true;
            return nullptr;
        }
    }
    if (input.isEmpty())
        return nullptr;
    // Set before the conversion, so it names the input also after a failed import.
    m_lastInput = QFileInfo(input).absoluteFilePath();
    // Two steps: the conversion and the loading. The converter gets no reporter, so the dialog
    // does not move in between.
    VyPDFGeneralProgressReporter reporter(parent, tr("Importing ") + ext.toUpper() + QStringLiteral(" ..."), 2, 0,
                                          Qt::AlignCenter, true, tr("Please wait"));
    // Removed on return unless the PDF is still there at the end, when its automatic removal is
    // turned off.
    std::unique_ptr<QTemporaryDir> folder = privateFolder();
    const QString pdf = folder ? temporaryPdf(*folder) : QString();
    if (pdf.isEmpty())
        return nullptr;
    const std::unique_ptr<VyAsyncTask> task =
            runConverter(m_converterPath, importArguments(ext.toUpper(), input, pdf), pdf, nullptr);
    reporter.advance(1);
    if (!task->isSuccessful()) {
        VyUserPrompts::error(parent, importFailureText(task->exitCode(), input));
        return nullptr;
    }
    auto document = std::make_unique<VyPDFDocument>(pdf, QString(), new VyPDFDocumentViewFormField);
    reporter.advance(1);
    // The document is named after the input, not after the temporary PDF: "/a/letter.old.DOCX"
    // gives "letter.old.docx".
    const QString name = QFileInfo(input).completeBaseName() + QLatin1Char('.') + ext;
    // detachFromFile() is reached only for a loaded document. On failure the document is destroyed
    // before the folder, as it was declared later.
    if (document->loadState() != VyPDFLoadStateLoaded || !document->detachFromFile(name))
        return nullptr;
    // A document that reads its file directly keeps the folder.
    if (document->openMode() != VyPDFOpenModeNew || QFileInfo::exists(pdf))
        folder->setAutoRemove(!QFileInfo::exists(pdf));
    // The user has not saved this content as a PDF yet, so it counts as changed from the start.
    document->setModified(true);
    return document.release();
}
