#include "VyImagesToPDFCreator.h"

#include "VyOCRRun.h"
#include "VyTesseract.h"

#include <VyAsyncTask.h>
#include <VyAsyncTaskQueue.h>
#include <VyPDFDocument.h>
#include <VyPDFImageHelper.h>
#include <VyPDFLibrary.h>
#include <VyPDFPage.h>
#include <VyProgressReportInterface.h>

#include <fpdf_edit.h>
#include <fpdf_pageobj.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QThread>
#include <QtEndian>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

constexpr double InchesPerMetre = 39.37007874015748;

struct Entry
{
    QString path;
    QImage image;
    QSizeF size; // points at its resolution
    QSharedPointer<VyPDFPage> page;
    QRectF placed; // PDF user space
    bool imageWritten = false;
    bool textWritten = false;
    std::unique_ptr<VyTesseract::Job> job;
};

QImage loadImage(const QString &p_path)
{
    // As stored, without turning by an orientation tag: tesseract reads
    // the file the same way.
    QImageReader reader(p_path);
    const QImage image = reader.read();
    return image.width() >= 1 && image.height() >= 1 ? image : QImage();
}

// The image onto its page (under the engine lock), below what the page
// holds already.
bool writeImage(Entry &p_entry, FPDF_DOCUMENT p_document, bool p_jpeg)
{
    FPDF_PAGE page = p_entry.page->handle();
    FPDF_PAGEOBJECT object = FPDFPageObj_NewImageObj(p_document);
    if (!object)
        return false;
    const bool asJpeg = p_jpeg && !VyPDFImageHelper::hasTransparency(p_entry.image);
    if (VyPDFImageHelper::setImageObjectImage(p_entry.image, asJpeg, object, {page}) != 0) {
        FPDFPageObj_Destroy(object);
        return false;
    }
    const QRectF &r = p_entry.placed;
    FPDFImageObj_SetMatrix(object, r.width(), 0, 0, r.height(), r.x(), r.y());
    FPDFPage_InsertObject(page, object, 0);
    p_entry.imageWritten = true;
    return true;
}

} // namespace

VyImagesToPDFCreator::VyImagesToPDFCreator(const QStringList &p_imagePaths, const VyImagesToPDFOptions &p_options)
    : m_paths(p_imagePaths), m_options(p_options)
{ }

VyImagesToPDFCreator::~VyImagesToPDFCreator() = default;

void VyImagesToPDFCreator::cancel()
{
    m_cancelled = true;
    if (m_queue && m_queue->state() == VyAsyncTaskQueue::Running)
        m_queue->stop();
}

QSizeF VyImagesToPDFCreator::imageSizeInPoints(const QImage &p_image)
{
    double dpiX = p_image.dotsPerMeterX() / InchesPerMetre;
    double dpiY = p_image.dotsPerMeterY() / InchesPerMetre;
    if (dpiX <= 0.0)
        dpiX = 72.0;
    if (dpiY <= 0.0)
        dpiY = 72.0;
    const double dpi = (dpiX + dpiY) * 0.5;
    return QSizeF(p_image.width() * 72.0 / dpi, p_image.height() * 72.0 / dpi);
}

bool VyImagesToPDFCreator::recordsResolution(const QString &p_path)
{
    QFile file(p_path);
    if (!file.open(QIODevice::ReadOnly))
        return true;
    // The resolution fields come before the pixels in all four formats.
    const QByteArray head = file.read(1 << 16);
    auto be32 = [&](int p_at) { return qFromBigEndian<quint32>(head.constData() + p_at); };
    auto be16 = [&](int p_at) { return qFromBigEndian<quint16>(head.constData() + p_at); };
    if (head.startsWith("\x89PNG\r\n\x1a\n")) {
        for (int at = 8; at + 8 <= head.size();) {
            const quint32 length = be32(at);
            const QByteArray type = head.mid(at + 4, 4);
            if (type == "IDAT" || type == "IEND")
                return false;
            if (type == "pHYs" && length >= 9 && at + 17 <= head.size())
                return head.at(at + 16) == 1 && be32(at + 8) > 0 && be32(at + 12) > 0;
            if (length > quint32(head.size()))
                return false;
            at += 12 + int(length);
        }
        return false;
    }
    if (head.startsWith("BM"))
        return head.size() >= 46 && qFromLittleEndian<quint32>(head.constData() + 14) >= 40
               && qFromLittleEndian<qint32>(head.constData() + 38) > 0
               && qFromLittleEndian<qint32>(head.constData() + 42) > 0;
    if (head.startsWith("GIF8"))
        return false;
    if (head.startsWith("\xff\xd8")) {
        // Segments up to the first frame; the JFIF one holds the density.
        for (int at = 2; at + 4 <= head.size() && uchar(head.at(at)) == 0xff;) {
            const uchar marker = uchar(head.at(at + 1));
            const int length = be16(at + 2);
            if (marker == 0xe0 && length >= 14 && at + 16 <= head.size()
                && head.mid(at + 4, 5) == QByteArray("JFIF", 5))
                return (head.at(at + 11) == 1 || head.at(at + 11) == 2) && be16(at + 12) > 0 && be16(at + 14) > 0;
            if ((marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc)
                || marker == 0xda)
                return false;
            at += 2 + length;
        }
        return false;
    }
    return true;
}

QSizeF VyImagesToPDFCreator::pageSize(const QSizeF &p_imageSize, const VyImagesToPDFOptions &p_options)
{
    if (p_options.fixedPageSize)
        return p_options.fixedSize;
    const QMarginsF &m = p_options.margins;
    return QSizeF(p_imageSize.width() + m.left() + m.right(), p_imageSize.height() + m.top() + m.bottom());
}

QRectF VyImagesToPDFCreator::imagePlacement(const QSizeF &p_imageSize, const QSizeF &p_pageSize,
                                            const VyImagesToPDFOptions &p_options, bool p_yUp)
{
    const QMarginsF &m = p_options.margins;
    const double firstY = p_yUp ? m.bottom() : m.top();
    if (!p_options.fixedPageSize)
        return QRectF(QPointF(m.left(), firstY), p_imageSize);
    const QSizeF available(p_pageSize.width() - m.left() - m.right(), p_pageSize.height() - m.top() - m.bottom());
    QSizeF size = p_imageSize;
    const double fit = std::min(available.width() / p_imageSize.width(), available.height() / p_imageSize.height());
    switch (p_options.scale) {
    case VyImagesToPDFOptions::Keep:
        break;
    case VyImagesToPDFOptions::Fit:
        size *= fit;
        break;
    case VyImagesToPDFOptions::Stretch:
        return QRectF(QPointF(m.left(), firstY), available);
    default:
        size *= std::min(1.0, fit);
        break;
    }
    double x = m.left();
    if (p_options.hAlign == VyImagesToPDFOptions::HCentre)
        x = m.left() + available.width() / 2 - size.width() / 2;
    else if (p_options.hAlign == VyImagesToPDFOptions::Right)
        x = m.left() + available.width() - size.width();
    // From the edge the alignment names: the top one counts downwards.
    double fromTop = 0.0;
    if (p_options.vAlign == VyImagesToPDFOptions::VCentre)
        fromTop = available.height() / 2 - size.height() / 2;
    else if (p_options.vAlign == VyImagesToPDFOptions::Bottom)
        fromTop = available.height() - size.height();
    const double y = p_yUp ? m.bottom() + available.height() - size.height() - fromTop : m.top() + fromTop;
    return QRectF(QPointF(x, y), size);
}

QString VyImagesToPDFCreator::problemsText() const
{
    QStringList parts;
    if (!m_dropped.isEmpty())
        parts << tr("These images could not be read and were left out:") << m_dropped;
    if (!m_withoutText.isEmpty())
        parts << tr("No text was recognised on these pages, which keep their images:") << m_withoutText;
    return parts.join(QLatin1Char('\n'));
}

VyPDFDocument *VyImagesToPDFCreator::create(VyProgressReportInterface *p_progress)
{
    m_error.clear();
    m_dropped.clear();
    m_withoutText.clear();
    m_cancelled = false;

    // One pass decides the pages: images that no longer load are left out,
    // so every later image keeps the page sized for it.
    std::vector<Entry> entries;
    for (const QString &path : qAsConst(m_paths)) {
        Entry entry;
        entry.path = path;
        entry.image = loadImage(path);
        if (entry.image.isNull()) {
            m_dropped.append(path);
            continue;
        }
        entry.size = recordsResolution(path) ? imageSizeInPoints(entry.image) : QSizeF(entry.image.size());
        entries.push_back(std::move(entry));
    }
    if (entries.empty()) {
        m_error = tr("Add at least one image to create a document from.");
        return nullptr;
    }
    QList<QSizeF> sizes;
    for (Entry &entry : entries)
        sizes.append(pageSize(entry.size, m_options));

    auto document = std::make_unique<VyPDFDocument>(m_options.title, sizes);
    if (document->loadState() != VyPDFLoadStateLoaded || !document->handle()) {
        m_error = tr("Failed to create document. Internal error(1)");
        return nullptr;
    }

    const bool ocr = m_options.ocr;
    const VyOCRParameters &parameters = m_options.ocrParameters;
    const bool keepImages = !ocr || parameters.keepImages;
    int done = 0;
    auto advance = [&]() {
        ++done;
        if (p_progress)
            p_progress->setValue(done);
    };
    {
        VyPDFEngineLocker locker;
        for (size_t i = 0; i < entries.size(); ++i) {
            Entry &entry = entries[i];
            entry.page = document->page(int(i), true).toStrongRef();
            if (!entry.page || !entry.page->handle()) {
                entry.page.reset();
                continue;
            }
            entry.placed = imagePlacement(entry.size, sizes.at(int(i)), m_options, true);
            if (keepImages)
                writeImage(entry, document->handle(), m_options.jpeg);
        }
    }

    if (ocr) {
        const QString executable = VyTesseract::executablePath();
        QStringList installed;
        if (!executable.isEmpty()) {
            for (const auto &language : VyTesseract::installedLanguages(executable, QString()))
                installed.append(language.first);
        }
        const QString programDir = QCoreApplication::applicationDirPath();
        auto queue = std::make_unique<VyAsyncTaskQueue>(std::max(1, QThread::idealThreadCount()));
        m_queue = queue.get();
        for (size_t i = 0; i < entries.size(); ++i) {
            Entry &entry = entries[i];
            if (!entry.page || executable.isEmpty())
                continue;
            entry.job = std::make_unique<VyTesseract::Job>(executable, entry.path, entry.image, parameters, installed,
                                                           programDir);
            if (VyAsyncTask *task = entry.job->createTask(QVariant(qulonglong(i))))
                queue->addTask(task);
        }
        connect(queue.get(), &VyAsyncTaskQueue::sTaskFinished, this,
                [&](const VyAsyncTask *p_task, bool p_success, const QString &, bool p_stopped) {
                    Entry &entry = entries[size_t(p_task->userData().toULongLong())];
                    if (p_stopped)
                        return;
                    const int number = int(&entry - entries.data()) + 1;
                    if (!p_success) {
                        m_withoutText.append(
                                tr("Page %1: %2").arg(number).arg(VyTesseract::Job::firstErrorLine(p_task)));
                    } else {
                        const QList<VyHOcrPage> pages = entry.job->readPages();
                        const VyOCRRun::ImagePlacement placement {entry.placed.topLeft(), QSizeF(entry.image.size()),
                                                                  entry.size, entry.placed.size()};
                        VyPDFEngineLocker locker;
                        if (pages.isEmpty())
                            m_withoutText.append(
                                    tr("Page %1: %2").arg(number).arg(tr("tesseract wrote no readable result.")));
                        else if (VyOCRRun::applyText(entry.page.data(), pages.first(), placement, parameters,
                                                     entry.imageWritten))
                            entry.textWritten = true;
                        else
                            m_withoutText.append(
                                    tr("Page %1: %2").arg(number).arg(tr("The recognised text could not be written.")));
                    }
                    entry.job.reset();
                    advance();
                });
        if (!m_cancelled)
            queue->waitForAllFinished();
        m_queue = nullptr;
        queue.reset();
        for (size_t i = 0; i < entries.size(); ++i) {
            Entry &entry = entries[i];
            if (!entry.page || entry.textWritten)
                continue;
            if (executable.isEmpty())
                m_withoutText.append(tr("Page %1: %2")
                                             .arg(i + 1)
                                             .arg(VyAsyncTask::missingDependencyText(
                                                     tr("Failed to activate text recognition (OCR)."))));
            else if (m_cancelled && entry.job)
                m_withoutText.append(tr("Page %1: %2").arg(i + 1).arg(tr("Cancelled.")));
        }
    }

    VyPDFEngineLocker locker;
    for (Entry &entry : entries) {
        if (!entry.page)
            continue;
        // A page without text keeps its image whatever the choice was.
        if (!entry.imageWritten && !entry.textWritten)
            writeImage(entry, document->handle(), m_options.jpeg);
        FPDFPage_GenerateContent(entry.page->handle(), 1);
        entry.page->reloadText();
        if (!ocr)
            advance();
    }
    if (p_progress)
        p_progress->setValue(int(entries.size()));
    return document.release();
}
