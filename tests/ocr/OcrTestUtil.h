// Shared by the OCR tests: a stand-in tesseract put first on PATH, and
// test images.
#pragma once

#include <VyPDFDocument.h>
#include <VyPDFLibrary.h>
#include <VyPDFPage.h>

#include <fpdf_pageobj.h>

#include <QDir>
#include <QFile>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QtTest>

namespace VyOcrTest {

// A tesseract that lists English and German as installed; asked to
// recognise, it writes its arguments and OMP_THREAD_LIMIT to $VY_FAKE_LOG,
// then, by $VY_FAKE_MODE: "ok" writes a one-word hOCR result, "fail" exits 1
// with an error line, "hang" starts a grandchild that writes its id to
// $VY_FAKE_LOG.pid and waits, "cleanup" first removes its output folder
// when that is empty (as a clean-up of leftovers may), "gone" removes it
// whatever it holds; "byname" fails for an image whose name holds "fail"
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

} // namespace VyOcrTest
