/*
 * Converts one document from PDF or to PDF and returns the result as an exit status. run() checks
 * the command line, starts the PDF library and picks a direction. From a PDF, the pages are read
 * one after the other and written as text, images, rich text or a CSV sheet; the last two can pass
 * through LibreOffice to become the target format. To PDF, LibreOffice does the whole conversion.
 * Existing output is dealt with by mayWrite before a result is written, because the final copy in
 * runOffice does not replace a file. Progress goes to standard output, which is therefore kept
 * free of LibreOffice's own messages.
 */
#include "VyPDFConverterMain.h"
#include "VyTempFolder.h"

#include "VyPDFConverterExitCodes.h"
#include "VyPDFConverterRichText.h"

#include <VyAsyncTask.h>
#include <VyPDFDocument.h>
#include <VyPDFImageHelper.h>
#include <VyPDFLibrary.h>
#include <VyPDFPage.h>
#include <VyPDFPageText.h>

#include <fpdf_pageobj.h>
#include <fpdf_text.h>
#include <fpdfview.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QUrl>

#include <cmath>
#include <cstdio>
#include <memory>

namespace VyPDFConverterMain {

namespace {

using namespace VyPDFConverterExit;

// Five minutes, for a whole run of LibreOffice.
constexpr int OfficeTimeoutMs = 300000;
constexpr double ImageDpi = 150.0;

// These two lists decide which conversions run() accepts, and ImageFormats also sends fromPdf to
// the image export. XLS counts as a target only; run() refuses it as input.
const QStringList OfficeFormats {QStringLiteral("DOCX"), QStringLiteral("RTF"), QStringLiteral("TXT"),
                                 QStringLiteral("XLS")};
const QStringList ImageFormats {QStringLiteral("PNG"),  QStringLiteral("JPEG"), QStringLiteral("JPG"),
                                QStringLiteral("TIFF"), QStringLiteral("TIF"),  QStringLiteral("BMP")};

struct Request
{
    QString in;
    QString out;
    QString inputPath;
    QString outputPath;
    bool overwrite = false;
    bool extractImages = false;
};

void progress(int p_done, int p_total)
{
    std::printf("Progress: %d of %d page(s) done.\n", p_done, p_total);
    // Standard output is buffered in blocks when it is a pipe, so without the flush the reading
    // program would get the lines late, possibly all at the end.
    std::fflush(stdout);
}

// A file may be written at the path: its folder exists, and it does not
// exist unless overwriting is allowed (then it is removed).
bool mayWrite(const QString &p_path, bool p_overwrite)
{
    const QFileInfo info(p_path);
    if (!QFileInfo(info.absolutePath()).isDir())
        return false;
    if (info.exists()) {
        // A folder at the path is refused even when overwriting is allowed.
        if (!p_overwrite || info.isDir())
            return false;
        return QFile::remove(p_path);
    }
    return true;
}

// LibreOffice's profile for one run: fresh and private, macros off,
// untrusted referer links blocked.
bool writeOfficeProfile(const QString &p_folder)
{
    // LibreOffice looks for its settings in "user/registrymodifications.xcu" below the folder
    // given as UserInstallation, so both names are fixed.
    const QString user = QDir(p_folder).filePath(QStringLiteral("user"));
    if (!QDir().mkpath(user))
        return false;
    QFile file(QDir(user).filePath(QStringLiteral("registrymodifications.xcu")));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const char *const Xcu =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<oor:items xmlns:oor=\"http://openoffice.org/2001/registry\" "
            "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
            "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n"
            "<item oor:path=\"/org.openoffice.Office.Common/Security/Scripting\">"
            "<prop oor:name=\"DisableMacrosExecution\" oor:op=\"fuse\"><value>true</value></prop></item>\n"
            "<item oor:path=\"/org.openoffice.Office.Common/Security/Scripting\">"
            "<prop oor:name=\"BlockUntrustedRefererLinks\" oor:op=\"fuse\"><value>true</value></prop></item>\n"
            "<item oor:path=\"/org.openoffice.Office.Common/Security/Scripting\">"
            "<prop oor:name=\"MacroSecurityLevel\" oor:op=\"fuse\"><value>3</value></prop></item>\n"
            "</oor:items>\n";
    return file.write(Xcu) > 0;
}

// Runs soffice on p_input (copied into a private folder under a plain name)
// with the filter arguments and the target format, and moves the result to
// p_output. LibreOffice exits 0 also when it fails: success is a result
// that p_opens accepts.
int runOffice(const QString &p_input, const QString &p_inputSuffix, const QStringList &p_filter,
              const QString &p_target, const QString &p_output, bool (*p_opens)(const QString &))
{
    const QString soffice = VyAsyncTask::findOutsideProgram(QStringLiteral("soffice"));
    if (soffice.isEmpty())
        return NoOfficeProgram;
    QTemporaryDir work(vyPrivateFolderTemplate());
    if (!work.isValid())
        return ConversionFailed;
    const QString profile = QDir(work.path()).filePath(QStringLiteral("profile"));
    // The fixed base name makes the result's name predictable: "input.docx" converted to pdf
    // becomes "out/input.pdf", whatever the user's file is called.
    const QString input = QDir(work.path()).filePath(QStringLiteral("input.") + p_inputSuffix);
    const QString outDir = QDir(work.path()).filePath(QStringLiteral("out"));
    if (!writeOfficeProfile(profile) || !QFile::copy(p_input, input) || !QDir().mkpath(outDir))
        return ConversionFailed;
    // UserInstallation takes a file URL, not a plain path. A profile of its own also keeps this
    // run apart from a LibreOffice the user has open, which would otherwise take over the request.
    QStringList arguments {QStringLiteral("--headless"), QStringLiteral("--norestore"),
                           QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profile).toString()};
    arguments << p_filter << QStringLiteral("--convert-to") << p_target << QStringLiteral("--outdir") << outDir
              << input;
    QProcess office;
    // Errors pass through to our standard error, while standard output is discarded so that it
    // cannot mix with the progress lines.
    office.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    office.setStandardOutputFile(QProcess::nullDevice());
    office.start(soffice, arguments);
    // False also when the program could not be started, not just after the timeout; kill() then
    // has nothing to do. The second wait lets a killed process end before the QProcess and the
    // work folder are destroyed.
    if (!office.waitForFinished(OfficeTimeoutMs)) {
        office.kill();
        office.waitForFinished();
        return ConversionFailed;
    }
    // A target may name a filter after a colon, as in "txt:Text"; the part before it is the suffix
    // of the result.
    const QString suffix = p_target.section(QLatin1Char(':'), 0, 0);
    const QString result = QDir(outDir).filePath(QStringLiteral("input.") + suffix);
    if (!QFileInfo(result).isFile() || !p_opens(result))
        return ConversionFailed;
    // QFile::copy fails when the target exists, so callers must have run mayWrite on p_output
    // first.
    if (!QFile::copy(result, p_output))
        return OutputNotCreatable;
    return Success;
}

bool pdfOpens(const QString &p_path)
{
    VyPDFDocument document(p_path, QString(), nullptr);
    // A file that loads but has no pages counts as a failed conversion.
    return document.loadState() == VyPDFLoadStateLoaded && document.pageCount() > 0;
}

bool fileNotEmpty(const QString &p_path)
{
    // The size is 0 for a missing file too.
    return QFileInfo(p_path).size() > 0;
}

QString pageText(VyPDFPage *p_page)
{
    VyPDFPageText *text = p_page ? p_page->pageText() : nullptr;
    if (!text || !text->textPage())
        return QString();
    // PDFium is not thread-safe; the lock is held until the function returns and so covers both
    // the count and the copy.
    VyPDFEngineLocker locker;
    const int count = FPDFText_CountChars(text->textPage());
    if (count <= 0)
        return QString();
    // One unit more than the count, for the terminating zero that FPDFText_GetText writes.
    QVector<unsigned short> buffer(count + 1, 0);
    const int written = FPDFText_GetText(text->textPage(), 0, count, buffer.data());
    // The returned number includes the terminator: 6 written units are 5 of text. qMax keeps the
    // length at 0 when nothing was written.
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(buffer.constData()), qMax(0, written - 1));
}

// A page's text as rows of cells: a row per text line, a new cell where
// the gap before a character is wider than its font size.
QList<QStringList> pageCells(VyPDFPage *p_page)
{
    QList<QStringList> rows;
    VyPDFPageText *text = p_page ? p_page->pageText() : nullptr;
    if (!text || !text->textPage())
        return rows;
    VyPDFEngineLocker locker;
    FPDF_TEXTPAGE page = text->textPage();
    QStringList row;
    QString cell;
    double previousRight = 0.0;
    bool havePrevious = false;
    auto endCell = [&] {
        row.append(cell.trimmed());
        cell.clear();
    };
    auto endRow = [&] {
        endCell();
        // A row of one empty cell is a blank line and is dropped. Empty cells beside others stay,
        // so that the columns keep their places.
        if (!(row.size() == 1 && row.first().isEmpty()))
            rows.append(row);
        row.clear();
        // The first character of the next line must not be measured against the end of this one.
        havePrevious = false;
    };
    for (int i = 0; i < FPDFText_CountChars(page); ++i) {
        const unsigned int code = FPDFText_GetUnicode(page, i);
        if (code == '\r' || code == '\n') {
            // For "\r\n" the first character ends the row and the second finds cell and row empty,
            // so no second row is started.
            if (!cell.isEmpty() || !row.isEmpty())
                endRow();
            continue;
        }
        FS_RECTF box;
        const bool boxed = FPDFText_GetLooseCharBox(page, i, &box);
        // With a font size of 10 and the previous character ending at 100, a character at 112
        // opens a new cell and one at 108 does not. Spaces neither open a cell nor move
        // previousRight, so a run of spaces counts as part of the gap.
        if (boxed && havePrevious && code != ' ' && box.left - previousRight > FPDFText_GetFontSize(page, i))
            endCell();
        cell += QString::fromUcs4(reinterpret_cast<const char32_t *>(&code), 1);
        if (boxed && code != ' ') {
            previousRight = box.right;
            havePrevious = true;
        }
    }
    // The last line need not end with a line break. On a page without text this makes a single
    // empty cell, which endRow drops.
    endRow();
    return rows;
}

QString csvField(const QString &p_text)
{
    QString quoted = p_text;
    // Quotes inside a field are doubled, as CSV requires: a 5" pipe becomes "a 5"" pipe". Since
    // each field is quoted, commas in the text do not split it.
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

int exportText(VyPDFDocument &p_document, const Request &p_request)
{
    QFile out(p_request.outputPath);
    if (!out.open(QIODevice::WriteOnly))
        return OutputNotCreatable;
    const int pages = p_document.pageCount();
    for (int i = 0; i < pages; ++i) {
        // The strong reference keeps the page alive for this round of the loop. A null page gives
        // empty text but still its form feed, so the number of form feeds equals the number of
        // pages.
        const QSharedPointer<VyPDFPage> page = p_document.page(i, true).toStrongRef();
        QString text = pageText(page.data());
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        out.write(text.toUtf8());
        out.write("\n\f");
        progress(i + 1, pages);
    }
    return out.error() == QFileDevice::NoError ? Success : OutputNotCreatable;
}

QString numberedPath(const Request &p_request, int p_page, int p_image)
{
    const QFileInfo info(p_request.outputPath);
    // Page 3 of "scan.v2.png" becomes "scan.v2_p3.png", and its second extracted image
    // "scan.v2_p3_i2.png". An image number of 0 stands for the whole page and adds no "_i" part.
    QString name = info.completeBaseName() + QStringLiteral("_p") + QString::number(p_page);
    if (p_image > 0)
        name += QStringLiteral("_i") + QString::number(p_image);
    return QDir(info.absolutePath()).filePath(name + QLatin1Char('.') + info.suffix());
}

QImage renderPage(VyPDFPage *p_page)
{
    VyPDFEngineLocker locker;
    // Points are 1/72 inch: a page of 612 by 792 points gives 1275 by 1650 pixels.
    const int width = int(std::lround(p_page->widthPt() * ImageDpi / 72.0));
    const int height = int(std::lround(p_page->heightPt() * ImageDpi / 72.0));
    if (width < 1 || height < 1)
        return QImage();
    QImage image(width, height, QImage::Format_ARGB32);
    // PDFium draws over what is already in the buffer, so the paper colour has to be there before
    // rendering.
    image.fill(Qt::white);
    // The bitmap draws straight into the image's own memory, so the image must outlive it.
    // Destroying the bitmap leaves that buffer alone.
    FPDF_BITMAP bitmap = FPDFBitmap_CreateEx(width, height, FPDFBitmap_BGRA, image.bits(), image.bytesPerLine());
    if (!bitmap)
        return QImage();
    FPDF_RenderPageBitmap(bitmap, p_page->handle(), 0, 0, width, height, 0, FPDF_ANNOT | FPDF_PRINTING);
    FPDFBitmap_Destroy(bitmap);
    // QImage wants dots per metre: 150 / 0.0254 rounds to 5906. Image formats that store a
    // resolution then show the page at its real size.
    image.setDotsPerMeterX(int(std::lround(ImageDpi / 0.0254)));
    image.setDotsPerMeterY(int(std::lround(ImageDpi / 0.0254)));
    return image.convertToFormat(QImage::Format_RGB32);
}

int exportImages(VyPDFDocument &p_document, const Request &p_request)
{
    const int pages = p_document.pageCount();
    for (int i = 0; i < pages; ++i) {
        const QSharedPointer<VyPDFPage> page = p_document.page(i, true).toStrongRef();
        // renderPage uses the page without checking it, so a page that cannot be had must end the
        // export here.
        if (!page || !page->handle())
            return ConversionFailed;
        QList<QImage> images;
        if (p_request.extractImages) {
            // This lock lasts for the collecting only; it is released before the images are
            // encoded and saved below.
            VyPDFEngineLocker locker;
            for (int k = 0; k < FPDFPage_CountObjects(page->handle()); ++k) {
                FPDF_PAGEOBJECT object = FPDFPage_GetObject(page->handle(), k);
                if (FPDFPageObj_GetType(object) != FPDF_PAGEOBJ_IMAGE)
                    continue;
                FPDF_BITMAP bitmap = FPDFImageObj_GetBitmap(object);
                // Objects without a bitmap take no number: the files are counted by the images
                // collected, not by their index among the page's objects.
                if (!bitmap)
                    continue;
                images.append(VyPDFImageHelper::imageFromBitmap(bitmap));
                FPDFBitmap_Destroy(bitmap);
            }
        } else {
            images.append(renderPage(page.data()));
        }
        for (int k = 0; k < images.size(); ++k) {
            const QString path = numberedPath(p_request, i + 1, p_request.extractImages ? k + 1 : 0);
            // The overwrite rule is applied here, file by file, since the given output path only
            // serves as a pattern for the names. Files of earlier pages stay when a later one
            // fails.
            if (!mayWrite(path, p_request.overwrite))
                return OutputNotCreatable;
            if (images.at(k).isNull() || !images.at(k).save(path))
                return ConversionFailed;
        }
        progress(i + 1, pages);
    }
    return Success;
}

int exportSheet(VyPDFDocument &p_document, const Request &p_request)
{
    QTemporaryDir work(vyPrivateFolderTemplate());
    if (!work.isValid())
        return ConversionFailed;
    const QString csv = QDir(work.path()).filePath(QStringLiteral("sheet.csv"));
    QFile file(csv);
    if (!file.open(QIODevice::WriteOnly))
        return ConversionFailed;
    const int pages = p_document.pageCount();
    for (int i = 0; i < pages; ++i) {
        const QSharedPointer<VyPDFPage> page = p_document.page(i, true).toStrongRef();
        for (const QStringList &row : pageCells(page.data())) {
            QStringList fields;
            for (const QString &cell : row)
                fields.append(csvField(cell));
            // Rows may have different numbers of fields; each holds just the cells found in its
            // text line.
            file.write((fields.join(QLatin1Char(',')) + QLatin1Char('\n')).toUtf8());
        }
        progress(i + 1, pages);
    }
    // Closing writes out what is still buffered, so that runOffice copies the complete sheet.
    file.close();
    // 44 and 34 are the character codes of the comma and the double quote, and must match what
    // join and csvField write above.
    return runOffice(csv, QStringLiteral("csv"), {QStringLiteral("--infilter=CSV:44,34,76,1")}, QStringLiteral("xls"),
                     p_request.outputPath, fileNotEmpty);
}

// Word and Rich Text: the page text as flowing paragraphs (Rich Text we
// write; Word converted from it by LibreOffice), which a word processor
// edits as text rather than as a page of placed frames.
int exportWordProcessing(VyPDFDocument &p_document, const Request &p_request)
{
    // Pages are reported while the rich text is built, so for Word the last progress line comes
    // before LibreOffice starts.
    const QByteArray rtf = VyPDFConverterRichText::documentRichText(p_document, progress);
    if (p_request.out == QLatin1String("RTF")) {
        QFile out(p_request.outputPath);
        // write() may only fill QFile's buffer; the flush brings out errors such as a full disk
        // while they can still be returned.
        if (!out.open(QIODevice::WriteOnly) || out.write(rtf) != rtf.size() || !out.flush())
            return OutputNotCreatable;
        return Success;
    }
    QTemporaryDir work(vyPrivateFolderTemplate());
    if (!work.isValid())
        return ConversionFailed;
    QFile file(QDir(work.path()).filePath(QStringLiteral("text.rtf")));
    if (!file.open(QIODevice::WriteOnly) || file.write(rtf) != rtf.size())
        return ConversionFailed;
    file.close();
    // The lower-case format serves both as LibreOffice's target and as the suffix of its result:
    // "DOCX" becomes "docx".
    return runOffice(file.fileName(), QStringLiteral("rtf"), {}, p_request.out.toLower(), p_request.outputPath,
                     fileNotEmpty);
}

int fromPdf(const Request &p_request)
{
    VyPDFDocument document(p_request.inputPath, QString(), nullptr);
    // The input is opened before mayWrite, which deletes an existing output: a PDF that cannot be
    // loaded leaves the old output in place.
    if (document.loadState() != VyPDFLoadStateLoaded)
        return InputUnreadable;
    const bool images = ImageFormats.contains(p_request.out);
    // For images the given path itself is never written, so exportImages checks the numbered paths
    // instead.
    if (!images && !mayWrite(p_request.outputPath, p_request.overwrite))
        return OutputNotCreatable;
    if (images)
        return exportImages(document, p_request);
    if (p_request.out == QLatin1String("TXT"))
        return exportText(document, p_request);
    if (p_request.out == QLatin1String("XLS"))
        return exportSheet(document, p_request);
    return exportWordProcessing(document, p_request);
}

int toPdf(const Request &p_request)
{
    if (!mayWrite(p_request.outputPath, p_request.overwrite))
        return OutputNotCreatable;
    const int result = runOffice(p_request.inputPath, p_request.in.toLower(), {}, QStringLiteral("pdf"),
                                 p_request.outputPath, pdfOpens);
    // LibreOffice reports no pages, so the whole conversion counts as one.
    if (result == Success)
        progress(1, 1);
    return result;
}

} // namespace

int run(const QStringList &p_arguments)
{
    Request request;
    QStringList positional;
    // Expects the arguments without the program's name, since exactly two may be left as
    // positional ones. Formats are put into upper case to match the lists, so "--out-fmt=docx"
    // works too.
    for (const QString &argument : p_arguments) {
        if (argument.startsWith(QLatin1String("--in-fmt=")))
            request.in = argument.mid(9).toUpper();
        else if (argument.startsWith(QLatin1String("--out-fmt=")))
            request.out = argument.mid(10).toUpper();
        else if (argument == QLatin1String("--overwrite"))
            request.overwrite = true;
        else if (argument == QLatin1String("--extract-images"))
            request.extractImages = true;
        else if (argument.startsWith(QLatin1String("--")))
            return Usage;
        else
            positional.append(argument);
    }
    // PDF is in neither list, so PDF to PDF satisfies neither condition and ends as a usage error,
    // as does a missing format.
    const bool fromPdfFile = request.in == QLatin1String("PDF")
                             && (OfficeFormats.contains(request.out) || ImageFormats.contains(request.out));
    const bool toPdfFile = request.out == QLatin1String("PDF") && OfficeFormats.contains(request.in)
                           && request.in != QLatin1String("XLS");
    if (positional.size() != 2 || (!fromPdfFile && !toPdfFile) || (request.extractImages && !fromPdfFile))
        return Usage;
    request.inputPath = QFileInfo(positional.at(0)).absoluteFilePath();
    request.outputPath = QFileInfo(positional.at(1)).absoluteFilePath();
    if (!QFileInfo(request.inputPath).isFile() || !QFileInfo(request.inputPath).isReadable())
        return InputUnreadable;
    if (!VyPDFLibrary::instance()->initialize())
        return ConversionFailed;
    const int result = fromPdfFile ? fromPdf(request) : toPdf(request);
    // The document opened in fromPdf or pdfOpens is local to that function and already destroyed
    // here, as it must be before the library shuts down.
    VyPDFLibrary::instance()->shutdown();
    return result;
}

} // namespace VyPDFConverterMain
