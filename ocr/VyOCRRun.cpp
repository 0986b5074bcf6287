/*
 * Runs tesseract on one image and writes the recognised text onto a PDF page. recognise() checks
 * its input, runs the job, reads the hOCR pages and passes the first one to applyText(), which
 * hands the choices to a generator. The engine lock is taken late, after tesseract has ended.
 */
#include "VyOCRRun.h"

#include "VyPDFTextEditsFromHOcrGenerator.h"
#include "VyTesseract.h"

#include <VyAsyncTask.h>
#include <VyPDFLibrary.h>

#include <QCoreApplication>
#include <QFileInfo>

#include <memory>

namespace VyOCRRun {

bool applyText(VyPDFPage *p_page, const VyHOcrPage &p_hocrPage, const ImagePlacement &p_placement,
               const VyOCRParameters &p_parameters, bool p_invisible)
{
    VyPDFTextEditsFromHOcrGenerator generator(p_page, &p_hocrPage, p_placement.position, p_placement.pixelSize,
                                              p_placement.naturalSize, p_placement.placedSize);
    generator.setLineDistance(p_parameters.allowLineDistance);
    generator.setCharSpacing(p_parameters.allowCharSpacing);
    generator.setCombineAll(p_parameters.combineAll);
    // An empty id leaves the generator with its own font setting.
    if (!p_parameters.fontId.isEmpty())
        generator.setFontId(p_parameters.fontId);
    generator.setAverageFontSize(p_parameters.avgFontSizePerParagraph);
    generator.setInvisibleText(p_invisible);
    // The choices have to be set before this, and apply() follows only on success.
    if (!generator.generate())
        return false;
    return generator.apply();
}

bool recognise(const QString &p_imagePath, const QImage &p_image, const ImagePlacement &p_placement,
               const VyOCRParameters &p_parameters, const QStringList &p_installed, VyPDFPage *p_page, bool p_invisible,
               QString *p_error)
{
    // p_error may be null. On success it is left untouched, so callers go by the return value.
    auto fail = [p_error](const QString &p_text) {
        if (p_error)
            *p_error = p_text;
        return false;
    };
    const QString executable = VyTesseract::executablePath();
    if (executable.isEmpty())
        return fail(VyAsyncTask::missingDependencyText(QStringLiteral("tesseract:"), 1));
    // The page is tested before the wait and used after it, so it must stay valid while tesseract
    // runs.
    if (!p_page || !QFileInfo(p_imagePath).isFile() || p_image.isNull())
        return fail(QCoreApplication::translate("VyOCRRun", "The image cannot be read."));
    // Declared before the task and kept, as readPages() uses it after the run.
    VyTesseract::Job job(executable, p_imagePath, p_image, p_parameters, p_installed,
                         QCoreApplication::applicationDirPath());
    std::unique_ptr<VyAsyncTask> task(job.createTask(QVariant()));
    if (!task)
        return fail(VyTesseract::Job::noFolderReason());
    // No engine lock while tesseract runs.
    task->waitForFinished();
    if (!task->isSuccessful())
        return fail(VyTesseract::Job::firstErrorLine(task.get()));
    const QList<VyHOcrPage> pages = job.readPages();
    if (pages.isEmpty())
        return fail(VyTesseract::Job::noResultReason(task.get()));
    // applyText() needs the engine lock; this holds it until the return.
    VyPDFEngineLocker locker;
    if (!applyText(p_page, pages.first(), p_placement, p_parameters, p_invisible))
        return fail(QCoreApplication::translate("VyOCRRun", "The recognised text could not be written."));
    return true;
}

} // namespace VyOCRRun
