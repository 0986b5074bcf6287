// Shared by the OCR tests: a stand-in tesseract put first on PATH, and
// test images.
#pragma once

#include "VyHOcr.h"

#include "../common/VyPeerProgram.h"

#include <VyPDFDocument.h>
#include <VyPDFLibrary.h>
#include <VyPDFPage.h>

#include <fpdf_pageobj.h>

#include <QDir>
#include <QFile>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QString>
#include <QtTest>

namespace VyOcrTest {

// A tesseract that lists English and German as installed; asked to
// recognise, it writes its arguments and OMP_THREAD_LIMIT to $VY_FAKE_LOG,
// then, by $VY_FAKE_MODE: "ok" writes a one-word hOCR result, "copy" the
// hOCR file $VY_FAKE_HOCR, "fail" exits 1 with an error line, "hang"
// starts a grandchild that writes its id to $VY_FAKE_LOG.pid and waits,
// "cleanup" first removes its output folder when that is empty (as a
// clean-up of leftovers may), "gone" removes it whatever it holds; "byname" fails for an image whose name holds "fail"
// and works as "gone" for one whose name holds "gone". Like tesseract it
// ends with status 0 when it cannot write its result, saying so.
const char FakeScript[] = R"SH(#!/bin/sh
if [ "$1" = "--list-langs" ]; then printf 'List of available languages in "/fake/" (2):\ndeu\neng\n'; exit 0; fi
for a in "$@"; do printf '%s\n' "$a"; done > "$VY_FAKE_LOG"
printf 'OMP=%s\n' "$OMP_THREAD_LIMIT" >> "$VY_FAKE_LOG"
mode="$VY_FAKE_MODE"
if [ "$mode" = byname ]; then
  case "$(basename "$1")" in *fail*) mode=fail ;; *gone*) mode=gone ;; *) mode=ok ;; esac
fi
case "$mode" in
fail) echo "Error, cannot read input file $1" >&2; echo "second line" >&2; exit 1 ;;
hang) sleep 30 & echo $! > "$VY_FAKE_LOG.pid"; wait; exit 0 ;;
copy) cp "$VY_FAKE_HOCR" "$2.hocr"; exit $? ;;
cleanup) rmdir "$(dirname "$2")" 2>/dev/null ;;
gone) rm -rf "$(dirname "$2")" ;;
esac
echo "Estimating resolution as 300" >&2
{ cat > "$2.hocr" <<HOCR
<html><body><div class='ocr_page' title='bbox 0 0 600 150'><div class='ocr_carea'><p class='ocr_par'>
<span class='ocr_line' title='bbox 10 10 300 60; baseline 0 -5; x_size 40'>
<span class='ocrx_word' title='bbox 10 10 300 60'>Fake</span></span></p></div></div></body></html>
HOCR
} 2>/dev/null || echo "Error, could not create hOCR output file: No such file or directory" >&2
exit 0
)SH";

// Saves the document under p_path as a copy; the path, empty on failure.
inline QString saveCopy(VyPDFDocument *p_document, const QString &p_path)
{
    p_document->prepareSave();
    const int result = p_document->saveAs(p_path, 0, nullptr, true, false, 4);
    p_document->finishSave();
    return result == 0 ? p_path : QString();
}

// The objects of a page by type: images and texts.
inline QPair<int, int> imagesAndTexts(VyPDFPage *p_page)
{
    VyPDFEngineLocker locker;
    int images = 0;
    int texts = 0;
    for (int i = 0; i < FPDFPage_CountObjects(p_page->handle()); ++i) {
        const int type = FPDFPageObj_GetType(FPDFPage_GetObject(p_page->handle(), i));
        images += type == FPDF_PAGEOBJ_IMAGE;
        texts += type == FPDF_PAGEOBJ_TEXT;
    }
    return {images, texts};
}

// The parent's id of a running process, 0 when it is gone.
inline qint64 parentProcess(qint64 p_pid)
{
    QFile stat(QString("/proc/%1/stat").arg(p_pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray fields = stat.readAll();
    const int end = fields.lastIndexOf(')');
    return end > 0 ? fields.mid(end + 2).split(' ').value(1).toLongLong() : 0;
}

// Gone, or ended and waiting to be reaped.
bool processGone(qint64 p_pid)
{
    QFile stat(QString("/proc/%1/stat").arg(p_pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray fields = stat.readAll();
    const int end = fields.lastIndexOf(')');
    return end > 0 && fields.mid(end + 2, 1) == "Z";
}

QImage testImage(int p_dotsPerMetre)
{
    QImage image(600, 150, QImage::Format_RGB32);
    image.fill(Qt::white);
    image.setDotsPerMeterX(p_dotsPerMetre);
    image.setDotsPerMeterY(p_dotsPerMetre);
    return image;
}

// Puts the stand-in first on PATH (in p_folder/bin), in the given mode,
// logging to p_log; returns false when it cannot be written.
inline bool useStandIn(const QString &p_folder, const QString &p_log, const QByteArray &p_path, const QString &p_mode)
{
    const QString bin = QDir(p_folder).filePath("bin");
    QDir().mkpath(bin);
    QFile script(bin + "/tesseract");
    if (!script.open(QIODevice::WriteOnly))
        return false;
    script.write(FakeScript);
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("PATH", QFile::encodeName(bin) + ":" + p_path);
    qputenv("VY_FAKE_LOG", QFile::encodeName(p_log));
    qputenv("VY_FAKE_MODE", p_mode.toUtf8());
    QFile::remove(p_log);
    QFile::remove(p_log + ".pid");
    return true;
}

// 600 x 150 white pixels at 300 dpi with "Hello World" over "Second line".
inline QImage helloImage()
{
    QImage image = testImage(11811);
    QPainter painter(&image);
    QFont font("Liberation Sans");
    font.setPixelSize(44);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QPoint(30, 60), "Hello World");
    painter.drawText(QPoint(30, 125), "Second line");
    return image;
}

// The words pdftotext -bbox finds on the first page of p_pdf, in its
// order: text and box in points from the top-left corner. Empty when it
// fails.
inline QVector<QPair<QString, QRectF>> readerWords(const QString &p_pdf)
{
    QVector<QPair<QString, QRectF>> words;
    const VyPeerRun run = runPeer("pdftotext", {"-bbox", "-f", "1", "-l", "1", p_pdf, "-"});
    if (run.exitCode != 0)
        return words;
    static const QRegularExpression wordLine(
            "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>");
    for (auto it = wordLine.globalMatch(QString::fromUtf8(run.output)); it.hasNext();) {
        const auto m = it.next();
        const QRectF box(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                         QPointF(m.captured(3).toDouble(), m.captured(4).toDouble()));
        QString text = m.captured(5);
        text.replace("&lt;", "<").replace("&gt;", ">").replace("&quot;", "\"").replace("&apos;", "'");
        words.append({text.replace("&amp;", "&"), box});
    }
    return words;
}

// For every word of the hOCR page with a box, the reader's word of the same
// text nearest to it (p_scale points a pixel, no margin): a line "text:
// reader left-right,top-bottom tesseract left-right,top-bottom" for each
// whose left or right edge lies more than p_tolerance points from
// tesseract's, or whose box does not cover tesseract's from top to bottom
// give or take p_tolerance (a reader's box reaches from the face's ascent
// to its descent, tesseract's only over the ink), and "text: not found"
// for each the reader does not find. Empty when all lie within.
inline QStringList wordsOffTheirBoxes(const VyHOcrPage &p_page, const QVector<QPair<QString, QRectF>> &p_reader,
                                      double p_scale, double p_tolerance, int *p_compared = nullptr)
{
    QStringList off;
    int compared = 0;
    for (const VyHOcrContentArea &area : p_page.areas) {
        for (const VyHOcrParagraph &paragraph : area.paragraphs) {
            for (const VyHOcrLine &line : paragraph.lines) {
                for (const VyHOcrWord &word : line.words) {
                    const VyHOcrTitleProperty *bbox = word.property("bbox");
                    if (!bbox || !bbox->isRect() || word.text.isEmpty())
                        continue;
                    const QRect r = bbox->rect();
                    const QRectF tesseract(r.left() * p_scale, r.top() * p_scale, (r.right() + 1 - r.left()) * p_scale,
                                           (r.bottom() + 1 - r.top()) * p_scale);
                    const QRectF *nearest = nullptr;
                    double distance = 0.0;
                    for (const auto &found : p_reader) {
                        if (found.first != word.text)
                            continue;
                        const QPointF d = found.second.center() - tesseract.center();
                        if (!nearest || d.manhattanLength() < distance) {
                            nearest = &found.second;
                            distance = d.manhattanLength();
                        }
                    }
                    ++compared;
                    if (!nearest) {
                        off.append(word.text + ": not found");
                        continue;
                    }
                    if (qAbs(nearest->left() - tesseract.left()) > p_tolerance
                        || qAbs(nearest->right() - tesseract.right()) > p_tolerance
                        || nearest->top() - p_tolerance > tesseract.top()
                        || nearest->bottom() + p_tolerance < tesseract.bottom())
                        off.append(QString("%1: reader %2-%3,%4-%5 tesseract %6-%7,%8-%9")
                                           .arg(word.text)
                                           .arg(nearest->left(), 0, 'f', 2)
                                           .arg(nearest->right(), 0, 'f', 2)
                                           .arg(nearest->top(), 0, 'f', 2)
                                           .arg(nearest->bottom(), 0, 'f', 2)
                                           .arg(tesseract.left(), 0, 'f', 2)
                                           .arg(tesseract.right(), 0, 'f', 2)
                                           .arg(tesseract.top(), 0, 'f', 2)
                                           .arg(tesseract.bottom(), 0, 'f', 2));
                }
            }
        }
    }
    if (p_compared)
        *p_compared = compared;
    return off;
}

} // namespace VyOcrTest
