// End to end: the program opens a two-page file whose pages draw one image
// stream (an RGB JPEG, or uncompressed CMYK with an inverting Decode); with
// the Hand (Editor) the user selects the image on the first page, opens the
// image editor by a double click, inverts its colours, applies and saves
// through the main menu ("Save as", "PDF"). The view shows the inverted
// picture at once, and in the saved file, which passes qpdf --check, both
// pages draw the one stream (pdfimages -list) with the inverted colours
// (mutool draw and pdftoppm).
//
// As in the other end-to-end tests the test program doubles as the program
// (VY_E2E_CHILD): the child runs the program's own entry with a scripted
// user.

#include "VyE2EChild.h"
#include "VyE2ESaveAs.h"

#include "../interaction/VyInteractionTestUtil.h"

#include "VyCommandId.h"
#include "VyMainWidget.h"
#include "VyPDFDocument.h"
#include "VyPDFDocumentSingleView.h"
#include "VyPDFDocumentView.h"
#include "VyPDFImageEditor.h"
#include "VyPDFInteractionManager.h"
#include "VyPDFToolManager.h"
#include "VyPeerProgram.h"
#include "VyTestPdfWriter.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

const char s_childVar[] = "VY_E2E_CHILD";
const char s_saveAsVar[] = "VY_E2E_SAVE_AS";
int s_saveDialogs = 0;

// The image covers (50, 50) to (250, 250) of each 300 x 300 page.
const QPointF s_imageCentre(150, 150);
const QPointF s_emptySpot(20, 280);

QString colorText(const QColor &p_color)
{
    return QStringLiteral("%1 %2 %3").arg(p_color.red()).arg(p_color.green()).arg(p_color.blue());
}

QColor colorFromText(const QString &p_text)
{
    const QStringList parts = p_text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return parts.size() == 3 ? QColor(parts[0].toInt(), parts[1].toInt(), parts[2].toInt()) : QColor();
}

// Whether every channel of p_a lies within p_tolerance of p_b.
bool near(const QColor &p_a, const QColor &p_b, int p_tolerance)
{
    return p_a.isValid() && p_b.isValid() && qAbs(p_a.red() - p_b.red()) <= p_tolerance
           && qAbs(p_a.green() - p_b.green()) <= p_tolerance && qAbs(p_a.blue() - p_b.blue()) <= p_tolerance;
}

QColor inverted(const QColor &p_color)
{
    return QColor(255 - p_color.red(), 255 - p_color.green(), 255 - p_color.blue());
}

class ChildDriver : public VyE2EDriver
{
public:
    ChildDriver(QWidget *p_window, const QString &p_source) : VyE2EDriver(p_window, 60000), m_source(p_source) { }

private:
    enum Stage { WaitForDocument, WaitForWindow, Before, Select, Edit, Invert, Apply, Deselect, Shown, Save, Done };

    // The view's colour at the image's centre, or an invalid colour while
    // the page still shows white there.
    static QColor shownColor(VyPDFDocumentSingleView *p_single)
    {
        p_single->repaint();
        const QColor c = p_single->grab().toImage().pixelColor(vyWidgetPoint(p_single, s_imageCentre));
        return c.lightness() > 250 ? QColor() : c;
    }

    static VyPDFImageEditor *openEditor()
    {
        for (QWidget *top : QApplication::topLevelWidgets())
            if (auto *editor = top->isVisible() ? top->findChild<VyPDFImageEditor *>() : nullptr)
                return editor;
        return nullptr;
    }

    void step() override
    {
        VyMainWidget *mainWidget = vyE2EReadyMainWidget(m_window);
        if (!mainWidget)
            return;
        VyPDFDocumentView *view = mainWidget->currentPDFDocumentView();
        VyPDFDocumentSingleView *single = view ? view->currentSingleView() : nullptr;
        VyPDFInteractionManager *manager = view ? vyInteractionManager(view) : nullptr;
        VyPDFImageEditor *editor = openEditor();
        switch (m_stage) {
        case WaitForDocument:
            if (!mainWidget->isFileOpen(m_source, nullptr) || !single || !manager || !vyToolManager(view))
                return;
            m_window->activateWindow();
            m_stage = WaitForWindow;
            return;
        case WaitForWindow:
            if (vyE2EActive(m_window))
                m_stage = Before;
            return;
        case Before: {
            const QColor c = shownColor(single);
            if (!c.isValid())
                return;
            vyChildReport(QStringLiteral("before: ") + colorText(c));
            m_before = c;
            vyToolManager(view)->setActiveTool(VyToolId::HandEdit);
            m_stage = Select;
            return;
        }
        case Select:
            if (!manager->primary()) {
                vyClickOnPage(single, s_imageCentre);
                return;
            }
            m_stage = Edit;
            return;
        case Edit: {
            // The editor runs a modal loop of its own, in which the next
            // steps run.
            m_stage = Invert;
            const QPoint at = vyWidgetPoint(single, s_imageCentre);
            QTimer::singleShot(0, single, [single, at] { QTest::mouseDClick(single, Qt::LeftButton, {}, at); });
            return;
        }
        case Invert:
            if (!editor || !editor->invertButton() || !editor->invertButton()->isEnabled())
                return;
            QTest::mouseClick(editor->invertButton(), Qt::LeftButton);
            m_stage = Apply;
            return;
        case Apply:
            if (!editor || !editor->ribbonApplyButton()->isEnabled())
                return;
            // Apply closes the editor; its modal loop returns from the
            // double click's own turn.
            QTimer::singleShot(0, editor->ribbonApplyButton(),
                               [button = editor->ribbonApplyButton()] { QTest::mouseClick(button, Qt::LeftButton); });
            m_stage = Deselect;
            return;
        case Deselect:
            if (editor)
                return;
            // The selection's tint would lie over the picture.
            vyClickOnPage(single, s_emptySpot);
            if (!manager->primary())
                m_stage = Shown;
            return;
        case Shown: {
            // The edited picture, once drawn, or what the view still shows
            // after a while.
            const QColor c = shownColor(single);
            if (c.isValid() && !near(c, m_before, 40)) {
                vyChildReport(QStringLiteral("after: ") + colorText(c));
                m_stage = Save;
            } else if (++m_waits > 300) {
                vyChildReport(QStringLiteral("after: ") + colorText(c));
                m_stage = Save;
            }
            return;
        }
        case Save:
            if (!vyE2ESaveStep(&m_save, m_window, mainWidget, view->pdfDocument(), s_saveDialogs))
                return;
            m_stage = Done;
            finish(0);
            return;
        case Done:
            return;
        }
    }

    const QString m_source;
    VyE2ESaveAsPdf m_save;
    QColor m_before;
    int m_waits = 0;
};

int childMain(int p_argc, char **p_argv)
{
    vyE2EAnswerSavePrompts(qEnvironmentVariable(s_saveAsVar), &s_saveDialogs);
    return vyE2ERunProgram<ChildDriver>(p_argc, p_argv);
}

// A 16 x 16 picture of one colour as JPEG data.
QByteArray jpegOf(const QColor &p_color)
{
    QImage picture(16, 16, QImage::Format_RGB32);
    picture.fill(p_color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(95);
    return writer.write(picture) ? bytes : QByteArray();
}

// The colour a peer draws at the image centre of each page of p_file at
// 72 dpi.
QList<QColor> peerColors(const QString &p_peer, const QString &p_file, const QTemporaryDir &p_dir)
{
    const QString prefix = p_dir.filePath(p_peer + QFileInfo(p_file).baseName());
    const VyPeerRun run = p_peer == QLatin1String("mutool")
                                  ? runPeer(p_peer, {QStringLiteral("draw"), QStringLiteral("-q"), QStringLiteral("-r"),
                                                     QStringLiteral("72"), QStringLiteral("-o"),
                                                     prefix + QStringLiteral("-%d.png"), p_file})
                                  : runPeer(p_peer, {QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-png"),
                                                     p_file, prefix});
    QList<QColor> colors;
    if (run.exitCode != 0)
        return colors;
    for (int page = 1; page <= 2; ++page) {
        const QImage shown(prefix + QStringLiteral("-%1.png").arg(page));
        colors << (shown.isNull() ? QColor()
                                  : shown.pixelColor(int(s_imageCentre.x()), shown.height() - int(s_imageCentre.y())));
    }
    return colors;
}

} // namespace

class TestEndToEndImageEdit : public QObject
{
    Q_OBJECT

private slots:
    void invertedImageIsShownAndSaved_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QByteArray>("entries");
        QTest::addColumn<QString>("encoding"); // pdfimages' name for the saved stream's encoding
        QTest::newRow("rgb jpeg") << jpegOf(QColor(200, 40, 30))
                                  << QByteArray("/ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /DCTDecode")
                                  << QStringLiteral("jpeg");
        // Stored inverted, as some scanners write CMYK: the Decode array
        // turns it back into cyan 0, magenta and yellow 200, black 0.
        QTest::newRow("cmyk with decode")
                << QByteArray("\xff\x37\x37\xff", 4).repeated(16 * 16)
                << QByteArray("/ColorSpace /DeviceCMYK /BitsPerComponent 8 /Decode [1 0 1 0 1 0 1 0]")
                << QStringLiteral("image");
    }

    void invertedImageIsShownAndSaved()
    {
        QFETCH(QByteArray, data);
        QFETCH(QByteArray, entries);
        QFETCH(QString, encoding);
        for (const char *program : {"qpdf", "mutool", "pdftoppm", "pdfimages"})
            QVERIFY2(!QStandardPaths::findExecutable(QString::fromLatin1(program)).isEmpty(), program);
        QVERIFY(!data.isEmpty());
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString source = dir.filePath(QStringLiteral("pictured.pdf"));
        const QString target = dir.filePath(QStringLiteral("edited.pdf"));
        VyTestPdfWriter pdf;
        const int image = pdf.addStream(data, "/Type /XObject /Subtype /Image /Width 16 /Height 16 " + entries);
        for (int page = 0; page < 2; ++page)
            pdf.addPage("/MediaBox [0 0 300 300] /Resources << /XObject << /Im0 " + VyTestPdfWriter::ref(image)
                                + " >> >>",
                        "q 200 0 0 200 50 50 cm /Im0 Do Q");
        QVERIFY(pdf.write(source));
        const QList<QColor> original = peerColors(QStringLiteral("mutool"), source, dir);
        QCOMPARE(original.size(), 2);

        QProcessEnvironment variables;
        variables.insert(QString::fromLatin1(s_childVar), QStringLiteral("1"));
        variables.insert(QString::fromLatin1(s_saveAsVar), target);
        const VyChildRun run = vyRunChild(dir, variables, {source}, 120000);
        const QByteArray log = run.log();
        QVERIFY2(run.finished && run.succeeded, log.constData());
        QVERIFY2(run.lines.contains(QLatin1String("saved")), log.constData());

        // The view showed the inverted picture before the save.
        QColor before, after;
        for (const QString &line : run.lines) {
            if (line.startsWith(QLatin1String("before: ")))
                before = colorFromText(line.mid(8));
            if (line.startsWith(QLatin1String("after: ")))
                after = colorFromText(line.mid(7));
        }
        QVERIFY2(near(before, original.first(), 24), log.constData());
        QVERIFY2(near(after, inverted(before), 24), log.constData());

        QByteArray report;
        QVERIFY2(qpdfCheckClean(target, &report), report.constData());
        // Both pages draw one and the same stream, now RGB.
        const VyPeerRun listed = runPeer(QStringLiteral("pdfimages"), {QStringLiteral("-list"), target});
        QCOMPARE(listed.exitCode, 0);
        QStringList rows = QString::fromLatin1(listed.output).split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(2);
        QCOMPARE(rows.size(), 2);
        const QRegularExpression space(QStringLiteral("\\s+"));
        const QStringList first = rows[0].split(space, Qt::SkipEmptyParts);
        const QStringList second = rows[1].split(space, Qt::SkipEmptyParts);
        QVERIFY2(first.size() > 11 && second.size() > 11, listed.output.constData());
        QCOMPARE(first[5], QStringLiteral("rgb"));
        QCOMPARE(first[8], encoding);
        QCOMPARE(second.mid(10, 2), first.mid(10, 2)); // object number and generation
        // Both peers draw the inverted colours on both pages.
        for (const QString &peer : {QStringLiteral("mutool"), QStringLiteral("pdftoppm")}) {
            const QList<QColor> drawn = peerColors(peer, target, dir);
            QCOMPARE(drawn.size(), 2);
            for (int page = 0; page < 2; ++page)
                QVERIFY2(near(drawn[page], inverted(original[page]), 24),
                         qPrintable(QStringLiteral("%1 page %2: %3, not %4")
                                            .arg(peer)
                                            .arg(page + 1)
                                            .arg(colorText(drawn[page]), colorText(inverted(original[page])))));
        }
    }
};

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsSet(s_childVar))
        return childMain(argc, argv);
    QCoreApplication app(argc, argv);
    TestEndToEndImageEdit test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_e2e_imageedit.moc"
