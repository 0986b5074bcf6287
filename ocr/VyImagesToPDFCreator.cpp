/*
 * Turns a list of image files into a new PDF document, one page per image that loads, and can lay
 * recognised text on the pages. The static helpers work out resolution, page size and placement;
 * create() runs the whole job and leaves its error, dropped images and pages without text in
 * members. With OCR, recognition runs go side by side while the images are decoded and placed, and
 * their results are written one by one from the event loop. Work is first numbered by place in the
 * path list, then by page, with a table leading from one to the other.
 */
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
#include <QtConcurrent/QtConcurrentMap>
#include <QtEndian>

#include <algorithm>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace {

// Dots per metre divided by this gives dots per inch: 11811 / 39.37 is about 300.
constexpr double InchesPerMetre = 39.37007874015748;

// One page in the making. The job pointer makes it move-only. create() keeps references and
// indices into its vector of these, so nothing may be added or removed once the pages are being
// written.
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
    QString failure; // why the page got no text
};

// Gives a null image for a file that cannot be read or has no pixels, so callers need only
// isNull(), and later divisions by the image's size never meet a zero.
QImage loadImage(const QString &p_path)
{
    // As stored, without turning by an orientation tag: tesseract reads
    // the file the same way.
    QImageReader reader(p_path);
    const QImage image = reader.read();
    return image.width() >= 1 && image.height() >= 1 ? image : QImage();
}

struct Decoded
{
    QImage image;
    bool resolution = false; // whether the file records one
};

// p_dotsPerMetre: what the file's head records, when it was read already.
Decoded decodeImage(const QString &p_path, const std::optional<QSize> &p_dotsPerMetre)
{
    // Runs on pool threads, so it touches nothing but its arguments. A known width of 0 means no
    // resolution; -1 (cannot be told) counts as recorded, which leaves Qt's own value in force. A
    // null image skips the check and the second read of the file.
    Decoded decoded;
    decoded.image = loadImage(p_path);
    decoded.resolution =
            !decoded.image.isNull()
            && (p_dotsPerMetre ? p_dotsPerMetre->width() != 0 : VyImagesToPDFCreator::recordsResolution(p_path));
    return decoded;
}

// The image onto its page (under the engine lock), below what the page
// holds already.
bool writeImage(Entry &p_entry, FPDF_DOCUMENT p_document, bool p_jpeg)
{
    FPDF_PAGE page = p_entry.page->handle();
    FPDF_PAGEOBJECT object = FPDFPageObj_NewImageObj(p_document);
    if (!object)
        return false;
    // JPEG has no alpha channel, so an image with transparency is not stored as one even when the
    // option asks for it.
    const bool asJpeg = p_jpeg && !VyPDFImageHelper::hasTransparency(p_entry.image);
    if (VyPDFImageHelper::setImageObjectImage(p_entry.image, asJpeg, object, {page}) != 0) {
        // Not on a page yet, so the object still belongs to this function and has to be destroyed
        // here.
        FPDFPageObj_Destroy(object);
        return false;
    }
    const QRectF &r = p_entry.placed;
    // An image object fills the unit square, so the matrix holds its size and its lower-left
    // corner: 200 x 100 at (10, 20) covers x 10 to 210 and y 20 to 120.
    FPDFImageObj_SetMatrix(object, r.width(), 0, 0, r.height(), r.x(), r.y());
    // Index 0 is drawn first, hence under everything else. The page owns the object from here on.
    // The page's content is not generated here; the caller must do that before the change counts.
    FPDFPage_InsertObject(page, object, 0);
    p_entry.imageWritten = true;
    return true;
}

} // namespace

VyImagesToPDFCreator::VyImagesToPDFCreator(const QStringList &p_imagePaths, const VyImagesToPDFOptions &p_options)
    : m_paths(p_imagePaths), m_options(p_options)
{ }

VyImagesToPDFCreator::~VyImagesToPDFCreator() = default;

// Takes effect only during create(), which clears the flag when it starts. The document is still
// finished and returned after a cancel.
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
    // One mean value for both directions keeps the pixel proportions: 200 by 100 dpi counts as
    // 150. An image of 1200 x 600 pixels at 300 dpi becomes 288 x 144 points.
    const double dpi = (dpiX + dpiY) * 0.5;
    return QSizeF(p_image.width() * 72.0 / dpi, p_image.height() * 72.0 / dpi);
}

bool VyImagesToPDFCreator::recordsResolution(const QString &p_path)
{
    // Only (0, 0) counts as none; the (-1, -1) of an undecided file gives true.
    return recordedDotsPerMetre(p_path).width() != 0;
}

// Goes by the signature in the first 64 KB, not by the file's suffix, and decodes no pixels.
QSize VyImagesToPDFCreator::recordedDotsPerMetre(const QString &p_path)
{
    const QSize unknown(-1, -1);
    const QSize none(0, 0);
    QFile file(p_path);
    if (!file.open(QIODevice::ReadOnly))
        return unknown;
    // The resolution fields come before the pixels in all four formats.
    const QByteArray head = file.read(1 << 16);
    // Neither reader checks bounds, so each use needs a size test before it.
    auto be32 = [&](int p_at) { return qFromBigEndian<quint32>(head.constData() + p_at); };
    auto be16 = [&](int p_at) { return qFromBigEndian<quint16>(head.constData() + p_at); };
    // Values Qt's readers would set as they stand; others are left to them.
    auto recorded = [&](qint64 p_x, qint64 p_y) {
        // A zero or negative value in one direction discards both. The 64-bit parameters let an
        // unsigned PNG value above INT_MAX arrive unchanged and come out as unknown instead of
        // negative.
        if (p_x <= 0 || p_y <= 0)
            return none;
        return p_x <= INT_MAX && p_y <= INT_MAX ? QSize(int(p_x), int(p_y)) : unknown;
    };
    if (head.startsWith("\x89PNG\r\n\x1a\n")) {
        // A chunk is a 4-byte length, a 4-byte type, the data and a 4-byte checksum. IHDR at 8
        // with 13 data bytes therefore puts the next chunk at 8 + 12 + 13 = 33.
        for (int at = 8; at + 8 <= head.size();) {
            const quint32 length = be32(at);
            const QByteArray type = head.mid(at + 4, 4);
            // pHYs has to come before the image data, so the search can end here.
            if (type == "IDAT" || type == "IEND")
                return none;
            // The data is x, y and a unit byte, at 8, 12 and 16 from the chunk's start. Unit 1 is
            // the metre; otherwise the numbers give only a pixel aspect ratio.
            if (type == "pHYs" && length >= 9 && at + 17 <= head.size())
                return head.at(at + 16) == 1 ? recorded(be32(at + 8), be32(at + 12)) : none;
            // The next chunk would lie beyond the bytes read. Leaving here also keeps the addition
            // below within an int.
            if (length > quint32(head.size()))
                return none;
            at += 12 + int(length);
        }
        return none;
    }
    if (head.startsWith("BM")) {
        // The info header starts at 14 with its own size. From 40 bytes on it has the signed dots
        // per metre at 38 and 42, which end at byte 46; the older 12-byte header has no such
        // fields.
        if (head.size() < 46 || qFromLittleEndian<quint32>(head.constData() + 14) < 40)
            return none;
        return recorded(qFromLittleEndian<qint32>(head.constData() + 38),
                        qFromLittleEndian<qint32>(head.constData() + 42));
    }
    if (head.startsWith("GIF8"))
        return none;
    if (head.startsWith("\xff\xd8")) {
        // Segments up to the first frame; the JFIF one holds the density.
        for (int at = 2; at + 4 <= head.size() && uchar(head.at(at)) == 0xff;) {
            const uchar marker = uchar(head.at(at + 1));
            const int length = be16(at + 2);
            // A length of 14 covers the length field itself (2), "JFIF" with its zero byte (5),
            // the version (2), the unit (1) and two densities (4). The explicit 5 makes the
            // comparison include the zero byte.
            if (marker == 0xe0 && length >= 14 && at + 16 <= head.size()
                && head.mid(at + 4, 5) == QByteArray("JFIF", 5)) {
                const int x = be16(at + 12);
                const int y = be16(at + 14);
                if (x <= 0 || y <= 0)
                    return none;
                // As Qt's JPEG reader turns the density into dots per metre.
                if (head.at(at + 11) == 1)
                    return QSize(int(100. * x / 2.54), int(100. * y / 2.54));
                // Unit 2 is dots per centimetre, so 118 gives 11800; unit 1 above is per inch, so
                // 300 gives 11811. Another unit states only an aspect ratio.
                if (head.at(at + 11) == 2)
                    return QSize(100 * x, 100 * y);
                return none;
            }
            // Frame headers are C0 to CF except C4, C8 and CC, which mark other segments; DA
            // starts the scan data. The JFIF segment comes before them.
            if ((marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc)
                || marker == 0xda)
                return none;
            // The length counts its own two bytes but not the marker: a segment at 2 of length 16
            // is followed by one at 20. Even a length of 0 moves on by 2, so the loop ends.
            at += 2 + length;
        }
        return none;
    }
    return unknown;
}

QSizeF VyImagesToPDFCreator::pageSize(const QSizeF &p_imageSize, const VyImagesToPDFOptions &p_options)
{
    // Margins do not enlarge a fixed page; imagePlacement() takes them off the space for the image
    // instead.
    if (p_options.fixedPageSize)
        return p_options.fixedSize;
    const QMarginsF &m = p_options.margins;
    return QSizeF(p_imageSize.width() + m.left() + m.right(), p_imageSize.height() + m.top() + m.bottom());
}

QRectF VyImagesToPDFCreator::imagePlacement(const QSizeF &p_imageSize, const QSizeF &p_pageSize,
                                            const VyImagesToPDFOptions &p_options, bool p_yUp)
{
    const QMarginsF &m = p_options.margins;
    // The margin on the side where y starts: the bottom in PDF user space, the top otherwise.
    const double firstY = p_yUp ? m.bottom() : m.top();
    // The page was made to measure by pageSize(), so scale and alignment have nothing to decide.
    if (!p_options.fixedPageSize)
        return QRectF(QPointF(m.left(), firstY), p_imageSize);
    const QSizeF available(p_pageSize.width() - m.left() - m.right(), p_pageSize.height() - m.top() - m.bottom());
    QSizeF size = p_imageSize;
    // The largest factor at which the whole image fits: 1000 x 700 in 500 x 700 gives min(0.5, 1)
    // = 0.5, hence 500 x 350.
    const double fit = std::min(available.width() / p_imageSize.width(), available.height() / p_imageSize.height());
    switch (p_options.scale) {
    case VyImagesToPDFOptions::Keep:
        break;
    case VyImagesToPDFOptions::Fit:
        size *= fit;
        break;
    case VyImagesToPDFOptions::Stretch:
        // Fills the space between the margins, giving up the proportions, so alignment no longer
        // matters.
        return QRectF(QPointF(m.left(), firstY), available);
    // FitNoUpscale, and any other number too, since the option is a plain int. The cap of 1 leaves
    // a small image at its own size.
    default:
        size *= std::min(1.0, fit);
        break;
    }
    // Left, or an unknown value. With Keep the image may be wider than the space; centring then
    // lets it stick out equally on both sides.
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
    // For 700 points of space, a bottom margin of 20 and a height of 350, VCentre has fromTop 175,
    // so y is 20 + 700 - 350 - 175 = 195; Top gives 370.
    const double y = p_yUp ? m.bottom() + available.height() - size.height() - fromTop : m.top() + fromTop;
    return QRectF(QPointF(x, y), size);
}

QString VyImagesToPDFCreator::problemsText() const
{
    // Each heading is followed by its entries, one per line.
    QStringList parts;
    if (!m_dropped.isEmpty())
        parts << tr("These images could not be read and were left out:") << m_dropped;
    if (!m_withoutText.isEmpty())
        parts << tr("No text was recognised on these pages, which keep their images:") << m_withoutText;
    return parts.join(QLatin1Char('\n'));
}

VyPDFDocument *VyImagesToPDFCreator::create(VyProgressReportInterface *p_progress)
{
    // Results of an earlier call go first, so the object can be used again.
    m_error.clear();
    m_dropped.clear();
    m_withoutText.clear();
    m_cancelled = false;

    const bool ocr = m_options.ocr;
    const VyOCRParameters &parameters = m_options.ocrParameters;
    const int count = m_paths.size();
    QList<Decoded> decoded;
    for (int i = 0; i < count; ++i)
        decoded.append(Decoded());
    // The resolutions the files' heads record, as far as they were read.
    std::vector<std::optional<QSize>> recorded(static_cast<size_t>(count));
    auto decode = [&](const QList<int> &p_which) {
        // Called on pool threads while this thread waits, so the paths and recorded resolutions it
        // reads do not change meanwhile.
        const std::function<Decoded(int)> one = [&](int p_at) {
            return decodeImage(m_paths.at(p_at), recorded[size_t(p_at)]);
        };
        const QList<Decoded> done = QtConcurrent::blockingMapped<QList<Decoded>>(p_which, one);
        // Results come back in the order of p_which, not in the order they were finished; k leads
        // back to the image's place.
        for (int k = 0; k < p_which.size(); ++k)
            decoded[p_which.at(k)] = done.at(k);
    };

    // tesseract reads the files itself: with OCR the runs start first, and
    // the images are decoded while they run. Only an image whose file does
    // not tell its resolution (which goes into the arguments) is decoded
    // before. One job per image, by its place in the list.
    const QString executable = ocr ? VyTesseract::executablePath() : QString();
    std::vector<std::unique_ptr<VyTesseract::Job>> jobs(static_cast<size_t>(count));
    std::unique_ptr<VyAsyncTaskQueue> queue;
    QList<int> later;
    // The path is empty without OCR and also when no tesseract was found. Both go on without a
    // queue; the second is reported page by page at the end.
    if (!executable.isEmpty()) {
        QList<int> first;
        std::vector<int> dpi(static_cast<size_t>(count), 0);
        for (int i = 0; i < count; ++i) {
            const QSize dotsPerMetre = recordedDotsPerMetre(m_paths.at(i));
            recorded[size_t(i)] = dotsPerMetre;
            // Both (0, 0) and (-1, -1) fail this test, so those images are decoded first and take
            // their dpi from the decoded image.
            if (dotsPerMetre.width() > 0) {
                dpi[size_t(i)] = VyTesseract::imageDpi(dotsPerMetre.width(), dotsPerMetre.height());
                later.append(i);
            } else {
                first.append(i);
            }
        }
        decode(first);
        for (int i : qAsConst(first))
            dpi[size_t(i)] = VyTesseract::imageDpi(decoded.at(i).image);
        QStringList installed;
        for (const auto &language : VyTesseract::installedLanguages(executable, QString()))
            installed.append(language.first);
        const QString programDir = QCoreApplication::applicationDirPath();
        // idealThreadCount() can be -1 when the number of cores is unknown.
        queue = std::make_unique<VyAsyncTaskQueue>(std::max(1, QThread::idealThreadCount()));
        for (int i = 0; i < count; ++i) {
            if (first.contains(i) && decoded.at(i).image.isNull())
                continue; // left out
            jobs[size_t(i)] = std::make_unique<VyTesseract::Job>(executable, m_paths.at(i), dpi[size_t(i)], parameters,
                                                                 installed, programDir);
            // The task carries the image's place in the list as user data, the only link from a
            // finished run back to its page. A job without a task is dropped, and its page later
            // gets noFolderReason().
            if (VyAsyncTask *task = jobs[size_t(i)]->createTask(QVariant(i)))
                queue->addTask(task);
            else
                jobs[size_t(i)].reset();
        }
        // Set before the start so that cancel() can reach the queue as soon as it runs.
        m_queue = queue.get();
        queue->start();
    } else {
        for (int i = 0; i < count; ++i)
            later.append(i);
    }
    decode(later);

    // The pages: images that no longer load are left out, so every later
    // image keeps the page sized for it.
    std::vector<Entry> entries;
    // From place in the path list to index in entries, -1 for an image left out. If the second of
    // three is dropped, this holds 0, -1, 1.
    std::vector<int> entryOf(static_cast<size_t>(count), -1);
    for (int i = 0; i < count; ++i) {
        if (decoded.at(i).image.isNull()) {
            m_dropped.append(m_paths.at(i));
            continue;
        }
        Entry entry;
        entry.path = m_paths.at(i);
        entry.image = decoded.at(i).image;
        // Without a recorded resolution one pixel becomes one point, which is 72 dpi, whatever Qt
        // put on the image.
        entry.size = decoded.at(i).resolution ? imageSizeInPoints(entry.image) : QSizeF(entry.image.size());
        entry.job = std::move(jobs[size_t(i)]);
        // Filled in without OCR as well, but read only when OCR was asked for.
        if (!entry.job)
            entry.failure =
                    executable.isEmpty()
                            ? VyAsyncTask::missingDependencyText(tr("Failed to activate text recognition (OCR)."))
                            : VyTesseract::Job::noFolderReason();
        entryOf[size_t(i)] = int(entries.size());
        entries.push_back(std::move(entry));
    }
    decoded.clear();
    // The runs of images left out end before their folders go.
    if (queue) {
        for (VyAsyncTask *task : queue->tasks()) {
            if (entryOf[size_t(task->userData().toInt())] < 0)
                task->stop();
        }
    }
    // Only jobs of images left out are still here; the others moved into their entries.
    jobs.clear();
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
    {
        // Held for this block only, so that it is free again before the wait for the runs.
        VyPDFEngineLocker locker;
        for (size_t i = 0; i < entries.size(); ++i) {
            Entry &entry = entries[i];
            entry.page = document->page(int(i), true).toStrongRef();
            if (!entry.page || !entry.page->handle()) {
                // An entry without a page stays in the list to keep indices equal to page numbers;
                // later steps skip it.
                entry.page.reset();
                continue;
            }
            entry.placed = imagePlacement(entry.size, sizes.at(int(i)), m_options, true);
        }
    }

    if (queue) {
        // A page's text is written from the event loop after its tesseract
        // ended, one page per turn: the queue starts the next page's
        // tesseract first, and the ends of other runs are seen in between.
        QObject context; // its end drops writes still posted to it
        std::deque<size_t> ended;
        int done = 0;
        auto writeText = [&](Entry &p_entry) {
            // Read before the lock is taken, so the engine is not held up by parsing. The job is
            // not needed after that.
            const QList<VyHOcrPage> pages = p_entry.job->readPages();
            p_entry.job.reset();
            const VyOCRRun::ImagePlacement placement {p_entry.placed.topLeft(), QSizeF(p_entry.image.size()),
                                                      p_entry.size, p_entry.placed.size()};
            VyPDFEngineLocker locker;
            if (pages.isEmpty())
                return; // its failure was set when tesseract ended
            // Gets whether the image really is on the page, which can differ from "Keep images"
            // when writing it failed.
            if (!VyOCRRun::applyText(p_entry.page.data(), pages.first(), placement, parameters, p_entry.imageWritten)) {
                p_entry.failure = tr("The recognised text could not be written.");
                return;
            }
            p_entry.textWritten = true;
            // Also covers the image put in earlier, whose content was not generated then.
            FPDFPage_GenerateContent(p_entry.page->handle(), 1);
            p_entry.page->reloadText();
        };
        std::function<void()> writeNext = [&]() {
            // A call posted in excess finds nothing to do.
            if (ended.empty())
                return;
            Entry &entry = entries[ended.front()];
            ended.pop_front();
            writeText(entry);
            if (p_progress)
                p_progress->setValue(++done);
            // Posts itself again instead of looping, so other events get their turn between two
            // pages.
            if (!ended.empty())
                QMetaObject::invokeMethod(&context, writeNext, Qt::QueuedConnection);
        };
        auto onEnd = [&](const VyAsyncTask *p_task, bool p_success, bool p_stopped) {
            // Handles each end once: failure and cancel reset the job at once, success leaves that
            // to writeText().
            const int at = entryOf[size_t(p_task->userData().toInt())];
            if (at < 0 || !entries[size_t(at)].job)
                return; // left out
            Entry &entry = entries[size_t(at)];
            if (p_stopped) {
                // No progress step here; the last setValue() of create() makes up for it.
                entry.failure = tr("Cancelled.");
                entry.job.reset();
                return;
            }
            if (!p_success) {
                entry.failure = VyTesseract::Job::firstErrorLine(p_task);
                entry.job.reset();
                if (p_progress)
                    p_progress->setValue(++done);
                return;
            }
            // Unless its result reads.
            entry.failure = VyTesseract::Job::noResultReason(p_task);
            // Only the first in an empty list posts a call, since writeNext() goes on by itself
            // while there are more.
            ended.push_back(size_t(at));
            if (ended.size() == 1)
                QMetaObject::invokeMethod(&context, writeNext, Qt::QueuedConnection);
        };
        // Runs that ended before (their start failed) are taken in turn.
        for (VyAsyncTask *task : queue->tasks()) {
            if (task->state() == VyAsyncTaskStateFinished)
                onEnd(task, task->isSuccessful(), false);
        }
        // The lambda uses locals by reference. With context as receiver the connection ends with
        // this block, before they are gone.
        connect(queue.get(), &VyAsyncTaskQueue::sTaskFinished, &context,
                [&](const VyAsyncTask *p_task, bool p_success, const QString &, bool p_stopped) {
                    onEnd(p_task, p_success, p_stopped);
                });
        // Those of pages that could not be made end.
        for (VyAsyncTask *task : queue->tasks()) {
            const int at = entryOf[size_t(task->userData().toInt())];
            if (at >= 0 && !entries[size_t(at)].page)
                task->stop();
        }
        // The images go in while the pages are being recognised.
        if (parameters.keepImages) {
            // Images are only inserted here; their content is generated with the text, or in the
            // last loop for pages without any.
            VyPDFEngineLocker locker;
            for (Entry &entry : entries) {
                if (entry.page)
                    writeImage(entry, document->handle(), m_options.jpeg);
            }
        }
        if (!m_cancelled)
            queue->waitForAllFinished();
        // Writes pages whose posted call has not run yet; each call takes one off, so this ends.
        // Posted calls left over vanish with context.
        while (!ended.empty())
            writeNext();
        m_queue = nullptr;
        queue.reset();
    }
    if (ocr) {
        for (size_t i = 0; i < entries.size(); ++i) {
            // Numbers are those of the new document, so images left out do not count. The reason
            // goes in last because a later arg() would replace a "%1" inside it.
            if (entries[i].page && !entries[i].textWritten)
                m_withoutText.append(tr("Page %1: %2").arg(i + 1).arg(entries[i].failure));
        }
    }

    VyPDFEngineLocker locker;
    int done = 0;
    for (Entry &entry : entries) {
        if (!entry.page)
            continue;
        if (entry.textWritten)
            continue; // its content was made with its text
        // A page without text keeps its image whatever the choice was.
        if (!entry.imageWritten)
            writeImage(entry, document->handle(), m_options.jpeg);
        FPDFPage_GenerateContent(entry.page->handle(), 1);
        entry.page->reloadText();
        // With OCR the steps were already counted as the runs ended.
        if (!ocr && p_progress)
            p_progress->setValue(++done);
    }
    // Stopped runs and entries without a page made no step of their own.
    if (p_progress)
        p_progress->setValue(int(entries.size()));
    // Ownership passes to the caller; on the earlier returns the document is deleted.
    return document.release();
}
