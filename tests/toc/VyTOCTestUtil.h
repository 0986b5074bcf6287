#pragma once

// Documents with tagged headlines for the table of contents tests, the
// engine, fonts and tools they need, and the saved file as peers see it.

#include "../interaction/VyInteractionTestUtil.h"

#include "VyPDFTableOfContentsGenerator.h"

#include "VyFontLayerTestUtil.h"
#include "VyPDFAnnotationHelper.h"
#include "VyPDFAuthorNameProvider.h"
#include "VyPDFTextLayout.h"
#include "VyPeerProgram.h"
#include "VyTestPdfWriter.h"

#include <QTemporaryDir>

namespace VyTOCTest {

using W = VyTestPdfWriter;

// A line of text at (x, y) in 12 pt Helvetica.
inline QByteArray line(double p_y, const QByteArray &p_text, double p_x = 72)
{
    return W::text(p_x, p_y, 12, p_text);
}

// A line carrying a headline tag.
inline QByteArray tagged(int p_level, int p_group, double p_y, const QByteArray &p_text, double p_x = 72)
{
    return "/XXVYPDF_TextTag << /Tag " + QByteArray::number(p_level) + " /Group " + QByteArray::number(p_group)
           + " >> BDC " + line(p_y, p_text, p_x) + "EMC\n";
}

// Writes a document of A4-like pages (600 x 800) with the given contents
// and page dictionary extras (one entry per page).
inline bool writeDocument(const QString &p_path, const QList<QByteArray> &p_contents,
                          const QList<QByteArray> &p_extras = {})
{
    W pdf;
    for (int i = 0; i < p_contents.size(); ++i) {
        const QByteArray entries =
                "/MediaBox [0 0 600 800] /Resources << /Font << /F1 " + W::type1Font() + " >> >> " + p_extras.value(i);
        pdf.addPage(entries, p_contents.at(i));
    }
    return pdf.write(p_path);
}

struct TestAuthor : VyPDFAuthorNameProvider
{
    QString authorName() const override { return QStringLiteral("Tester"); }
};

inline void start()
{
    vyInteractionTestInit();
    VyPDFAnnotationHelper::setAuthorNameProvider(std::make_shared<TestAuthor>());
    VyFTFontScanSources sources;
    sources.folders = VyFTFontDatabase::fontFolders({{"/usr/share/fonts/truetype/liberation2", false}});
    VyFTLibrary::instance()->init(nullptr, sources);
    VyPDFTextLayout::install();
}

inline void stop()
{
    VyPDFAnnotationHelper::setAuthorNameProvider(nullptr);
    VyFTLibrary::instance()->shutdown();
}

// The saved file as qpdf's QDF form (streams uncompressed), and its JSON.
inline QByteArray qdf(const QString &p_file)
{
    const QString out = p_file + QStringLiteral(".qdf");
    runPeer(QStringLiteral("qpdf"), {QStringLiteral("--qdf"), QStringLiteral("--object-streams=disable"), p_file, out});
    QFile file(out);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline QString pdftotext(const QString &p_file, int p_page)
{
    const VyPeerRun run = runPeer(QStringLiteral("pdftotext"),
                                  {QStringLiteral("-f"), QString::number(p_page), QStringLiteral("-l"),
                                   QString::number(p_page), QStringLiteral("-layout"), p_file, QStringLiteral("-")});
    return QString::fromUtf8(run.output);
}

} // namespace VyTOCTest
