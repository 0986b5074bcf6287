#pragma once

#include "VyOCRParameters.h"

#include <QMarginsF>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <QStringList>

class VyAsyncTaskQueue;
class VyPDFDocument;
class VyProgressReportInterface;

// How images become pages: page size, margins, placement and scale of each
// image, compression, and text recognition.
struct VyImagesToPDFOptions
{
    enum HAlign { Left = 0, HCentre = 1, Right = 2 };
    enum VAlign { Top = 0, VCentre = 1, Bottom = 2 };
    enum Scale { Keep = 0, Fit = 1, FitNoUpscale = 2, Stretch = 3 };

    QString title;
    // Without a fixed size each page takes its image's size plus margins.
    bool fixedPageSize = false;
    QSizeF fixedSize {595.275590551181, 841.8897637795275}; // A4, points
    QMarginsF margins; // points
    int hAlign = HCentre;
    int vAlign = VCentre;
    int scale = FitNoUpscale;
    bool jpeg = false;
    bool ocr = false;
    VyOCRParameters ocrParameters;
};

// Makes a new document with one page per image: each image placed on its
// page, and with OCR its recognised text laid over it (invisible while the
// image stays) or standing alone. tesseract runs on all pages side by side
// (a VyAsyncTaskQueue of QThread::idealThreadCount() tasks), started before
// the images are decoded and placed; each page is written under the engine
// lock from the event loop after its run ended (the next run has started
// by then); no lock is held while a process runs. A page whose recognition
// failed, or that a cancel left without text, keeps its image whatever
// "Keep images" says. GUI thread (the images are decoded in Qt's global
// thread pool).
class VyImagesToPDFCreator : public QObject
{
    Q_OBJECT

public:
    VyImagesToPDFCreator(const QStringList &p_imagePaths, const VyImagesToPDFOptions &p_options);
    ~VyImagesToPDFCreator() override;

    // The new document (the caller owns it), or null with errorText() set.
    // p_progress (may be null) goes from 0 to the number of images.
    VyPDFDocument *create(VyProgressReportInterface *p_progress);
    // Stops the recognition still running; the pages keep their images.
    void cancel();

    QString errorText() const { return m_error; }
    // Images that no longer loaded, left out of the document.
    QStringList droppedImages() const { return m_dropped; }
    // "Page N: reason" for every page that got no text.
    QStringList pagesWithoutText() const { return m_withoutText; }
    // A message listing dropped images and pages without text; empty when
    // there are none.
    QString problemsText() const;

    // The size in points at the image's resolution (72 dots per inch for a
    // direction without one).
    static QSizeF imageSizeInPoints(const QImage &p_image);
    // Whether the image file records a resolution. Qt's readers give an
    // image whose file records none the screen's resolution; such images
    // count as 72 dots per inch. PNG (pHYs in metres), BMP (pixels per
    // metre), JPEG (JFIF density in inches or centimetres) and GIF (never)
    // are read here; other formats are taken as Qt reads them.
    static bool recordsResolution(const QString &p_path);
    // The resolution the file records, in dots per metre along x and y, as
    // Qt's reader sets it on the image: (0, 0) when the file records none,
    // (-1, -1) when it cannot be told without decoding (other formats, a
    // file that cannot be read, values Qt would not keep as they stand).
    static QSize recordedDotsPerMetre(const QString &p_path);
    static QSizeF pageSize(const QSizeF &p_imageSize, const VyImagesToPDFOptions &p_options);
    // The image's rectangle on the page, points; with p_yUp in PDF user
    // space (lower-left corner), else from the top-left corner.
    static QRectF imagePlacement(const QSizeF &p_imageSize, const QSizeF &p_pageSize,
                                 const VyImagesToPDFOptions &p_options, bool p_yUp);

private:
    QStringList m_paths;
    VyImagesToPDFOptions m_options;
    QPointer<VyAsyncTaskQueue> m_queue;
    bool m_cancelled = false;
    QString m_error;
    QStringList m_dropped;
    QStringList m_withoutText;
};
