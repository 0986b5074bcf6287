#pragma once

// Shared by the printing tests: the application with a settings store and
// the engine, PDF-format printers, and poppler's tools to read what a
// printer wrote.

#include "VyApplication.h"
#include "VyPDFLibrary.h"
#include "VyPDFPrintPagePlacement.h"
#include "VySettings.h"

#include "../common/VyTestPdfWriter.h"

#include <QDir>
#include <QImage>
#include <QVector>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QSharedPointer>
#include <QSizeF>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

// Runs the test object in a VyApplication with a file-less settings store
// and the engine started.
inline int vyRunPrintTest(int p_argc, char **p_argv, QObject *p_test)
{
    VyApplication app(p_argc, p_argv);
    app.setSettings(new VySettings);
    if (!VyPDFLibrary::instance()->initialize())
        return 1;
    const int result = QTest::qExec(p_test, p_argc, p_argv);
    VyPDFLibrary::instance()->shutdown();
    return result;
}

#define VY_PRINT_TEST_MAIN(TestClass) \
    int main(int argc, char **argv) \
    { \
        TestClass test; \
        return vyRunPrintTest(argc, argv, &test); \
    }

// A printer that writes a PDF file at p_dpi on A4 paper, set up as the print
// dialog sets up its printers (the paper's top-left corner is the origin).
inline QSharedPointer<QPrinter> vyPdfPrinter(const QString &p_path, int p_dpi)
{
    QSharedPointer<QPrinter> printer(new QPrinter(QPrinter::HighResolution));
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(p_path);
    printer->setResolution(p_dpi);
    printer->setPageSize(QPageSize(QPageSize::A4));
    preparePrinterForPlacement(printer.data());
    return printer;
}

// The standard output of a poppler tool, empty when it failed.
inline QByteArray vyRunPoppler(const QString &p_tool, const QStringList &p_arguments)
{
    const QString program = QStandardPaths::findExecutable(p_tool);
    if (program.isEmpty())
        return QByteArray();
    QProcess process;
    process.start(program, p_arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return QByteArray();
    return process.readAllStandardOutput();
}

// The page sizes in points that pdfinfo reports, in page order.
inline QList<QSizeF> vyPdfPageSizes(const QString &p_path)
{
    const QByteArray info =
            vyRunPoppler(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                                     QStringLiteral("100000"), p_path});
    QList<QSizeF> sizes;
    const QRegularExpression line(QStringLiteral("^Page +\\d+ size: +([\\d.]+) x ([\\d.]+) pts"),
                                  QRegularExpression::MultilineOption);
    auto it = line.globalMatch(QString::fromLatin1(info));
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        sizes << QSizeF(match.captured(1).toDouble(), match.captured(2).toDouble());
    }
    return sizes;
}

// Sheets p_first to p_last (one-based) of the PDF rasterised by pdftoppm at
// p_dpi, in order.
inline QVector<QImage> vyPdfSheetImages(const QString &p_path, int p_first, int p_last, int p_dpi)
{
    QTemporaryDir dir;
    vyRunPoppler(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QString::number(p_dpi),
                                              QStringLiteral("-f"), QString::number(p_first), QStringLiteral("-l"),
                                              QString::number(p_last), p_path, dir.filePath(QStringLiteral("sheet"))});
    QVector<QImage> images;
    // The files are numbered with as many digits as the document needs.
    for (const QString &name : QDir(dir.path()).entryList({QStringLiteral("sheet-*.png")}, QDir::Files, QDir::Name))
        images << QImage(dir.filePath(name)).convertToFormat(QImage::Format_RGB32);
    return images;
}

inline QImage vyPdfSheetImage(const QString &p_path, int p_sheet, int p_dpi)
{
    const QVector<QImage> images = vyPdfSheetImages(p_path, p_sheet, p_sheet, p_dpi);
    return images.isEmpty() ? QImage() : images.first();
}

inline bool vyHasPoppler()
{
    return !QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty()
           && !QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty();
}
