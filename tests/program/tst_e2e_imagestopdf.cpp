// End to end: a new document from images with text recognition, and the
// office converter from the ribbon. The user runs "Images" (command 10) on
// the program's landing page, adds two PNGs through the file prompt, checks
// "Perform OCR on images", presses Continue and Create, and saves the new tab
// through the main menu; then exports it with the ribbon's "Text" export and
// imports a letter with its "Word" import. The saved file passes qpdf
// --check, its text holds the words of both images, and its fonts are
// embedded or standard ones; the text file holds the same words; the letter
// opens as a modified tab without path. Skips without tesseract or the peer
// programs; the converter part without LibreOffice.
#include "VyE2EChild.h"
#include "VyE2ESaveAs.h"

#include "../ocr/OcrTestUtil.h"
#include "VyAsyncTask.h"
#include "VyCommandAction.h"
#include "VyCommandId.h"
#include "VyCommandManager.h"
#include "VyDocumentView.h"
#include "VyMainWidget.h"
#include "VyPDFDocument.h"
#include "VyPDFDocumentView.h"
#include "VyPDFImagesScansToPDFWidget.h"
#include "VyPeerProgram.h"
#include "VyTestModalAnswers.h"
#include "VyUserPrompts.h"

#include <QApplication>
#include <QGuiApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {

const char s_childVar[] = "VY_E2E_CHILD";
const char s_saveAsVar[] = "VY_E2E_SAVE_AS";
const char s_imagesVar[] = "VY_E2E_IMAGES";
const char s_textVar[] = "VY_E2E_TEXT"; // the text export's file; empty: no converter part
const char s_letterVar[] = "VY_E2E_LETTER";
int s_saveDialogs = 0;

class ChildDriver : public VyE2EDriver
{
public:
    ChildDriver(QWidget *p_window, const QString &) : VyE2EDriver(p_window, 120000) { }

private:
    enum Stage { Start, AddImages, Continue, Create, WaitForDocument, Save, ExportText, ImportWord, Imported };

    // Clicks the ribbon's button of the command from a turn of its own (the
    // command waits in local event loops).
    static bool clickRibbon(VyMainWidget *p_main, int p_commandId)
    {
        for (QToolButton *button : p_main->findChildren<QToolButton *>()) {
            auto *action = qobject_cast<VyCommandAction *>(button->defaultAction());
            if (!action || action->commandId() != p_commandId || !action->isEnabled())
                continue;
            QPointer<QToolButton> target(button);
            QTimer::singleShot(0, button, [target]() {
                if (target)
                    target->click();
            });
            return true;
        }
        return false;
    }
    void step() override
    {
        VyMainWidget *main = vyE2EReadyMainWidget(m_window);
        if (m_stage < 0 || !main)
            return;
        auto *dialog = vyOpenWindowContent<VyPDFImagesScansToPDFWidget>();
        switch (m_stage) {
        case Start:
            // The dialog's modal wait runs from a turn of its own.
            m_stage = AddImages;
            QTimer::singleShot(0, main, [main]() {
                const int result =
                        main->commandManager()->executeCommand(VyCommandId::NewDocumentFromImages, nullptr, nullptr);
                vyChildReport(QStringLiteral("command: %1").arg(result));
            });
            return;
        case AddImages: {
            if (!dialog)
                return;
            dialog->findChild<QPushButton *>(QStringLiteral("addImgFilesButton"))->click();
            vyChildReport(QStringLiteral("entries: %1").arg(dialog->imagePaths().size()));
            dialog->findChild<QCheckBox *>(QStringLiteral("ocrCheckBox"))->setChecked(true);
            m_stage = Continue;
            return;
        }
        case Continue: {
            auto *create = dialog ? dialog->findChild<QPushButton *>(QStringLiteral("createButton")) : nullptr;
            if (!create)
                return;
            vyChildReport(QStringLiteral("button: %1").arg(create->text()));
            QTest::mouseClick(create, Qt::LeftButton);
            m_stage = Create;
            return;
        }
        case Create: {
            auto *stack = dialog ? dialog->findChild<QStackedWidget *>(QStringLiteral("stackedWidget")) : nullptr;
            if (!stack || stack->currentWidget()->objectName() != QLatin1String("pageOCR"))
                return;
            // Creating runs tesseract in a local event loop: a turn of its own.
            QPointer<QPushButton> create = dialog->findChild<QPushButton *>(QStringLiteral("createButton"));
            QTimer::singleShot(0, dialog, [create]() {
                if (create)
                    QTest::mouseClick(create, Qt::LeftButton);
            });
            m_stage = WaitForDocument;
            return;
        }
        case WaitForDocument: {
            auto *view = qobject_cast<VyPDFDocumentView *>(main->currentDocumentView());
            if (!view || dialog)
                return;
            m_document = view->pdfDocument();
            vyChildReport(QStringLiteral("pages: %1 modified: %2")
                                  .arg(m_document->pageCount())
                                  .arg(m_document->isModified() ? 1 : 0));
            m_stage = Save;
            return;
        }
        case Save:
            if (!vyE2ESaveStep(&m_save, m_window, main, m_document, s_saveDialogs))
                return;
            if (qEnvironmentVariable(s_textVar).isEmpty()) {
                m_stage = -1;
                finish(0);
                return;
            }
            if (clickRibbon(main, VyCommandId::ExportTXT))
                m_stage = ExportText;
            return;
        case ExportText:
            if (!QFileInfo(qEnvironmentVariable(s_textVar)).isFile() || QApplication::activeModalWidget())
                return;
            vyChildReport(QStringLiteral("exported"));
            if (clickRibbon(main, VyCommandId::ImportDOCX))
                m_stage = ImportWord;
            return;
        case ImportWord: {
            VyDocumentView *view = main->currentDocumentView();
            auto *pdfView = qobject_cast<VyPDFDocumentView *>(view);
            if (!pdfView || pdfView->pdfDocument() == m_document)
                return;
            VyPDFDocument *letter = pdfView->pdfDocument();
            vyChildReport(QStringLiteral("imported: %1 modified: %2 path: '%3'")
                                  .arg(letter->name())
                                  .arg(letter->isModified() ? 1 : 0)
                                  .arg(letter->filePath()));
            // Closing asks nothing about the letter.
            letter->setModified(false);
            m_stage = -1;
            finish(0);
            return;
        }
        case Imported:
            return;
        }
    }

    VyE2ESaveAsPdf m_save;
    VyPDFDocument *m_document = nullptr;
};

int childMain(int p_argc, char **p_argv)
{
    vyE2EAnswerSavePrompts(qEnvironmentVariable(s_saveAsVar), &s_saveDialogs);
    const QStringList images = qEnvironmentVariable(s_imagesVar).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    VyUserPrompts::functions().openFileNames = [images](QWidget *, const QString &, const QString &, const QString &) {
        return images;
    };
    // The text export's prompt gets the text file, the save's the PDF.
    const QString target = qEnvironmentVariable(s_saveAsVar);
    const QString text = qEnvironmentVariable(s_textVar);
    VyUserPrompts::functions().saveFileName = [target, text](QWidget *, const QString &, const QString &,
                                                             const QString &p_filter, QString *) {
        if (p_filter.contains(QLatin1String("TXT")))
            return text;
        ++s_saveDialogs;
        return target;
    };
    const QString letter = qEnvironmentVariable(s_letterVar);
    VyUserPrompts::functions().openFileName = [letter](QWidget *, const QString &, const QString &, const QString &,
                                                       QString *) { return letter; };
    return vyE2ERunProgram<ChildDriver>(p_argc, p_argv);
}

} // namespace

class TestEndToEndImagesToPDF : public QObject
{
    Q_OBJECT

private slots:
    void imagesWithOcrToASavedFile()
    {
        for (const char *program : {"tesseract", "qpdf", "pdftotext", "pdffonts"}) {
            if (QStandardPaths::findExecutable(program).isEmpty())
                QSKIP("a peer program is missing");
        }
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString first = dir.filePath(QStringLiteral("first.png"));
        const QString second = dir.filePath(QStringLiteral("second.png"));
        const QString target = dir.filePath(QStringLiteral("scanned.pdf"));
        QVERIFY(VyOcrTest::helloImage().save(first));
        QVERIFY(VyOcrTest::helloImage().save(second));
        QProcessEnvironment variables;
        variables.insert(QString::fromLatin1(s_childVar), QStringLiteral("1"));
        variables.insert(QString::fromLatin1(s_saveAsVar), target);
        variables.insert(QString::fromLatin1(s_imagesVar), first + QLatin1Char('\n') + second);
        // The converter part needs LibreOffice.
        const bool office = !VyAsyncTask::findOutsideProgram(QStringLiteral("soffice")).isEmpty();
        const QString textFile = dir.filePath(QStringLiteral("scanned.txt"));
        if (office) {
            variables.insert(QString::fromLatin1(s_textVar), textFile);
            variables.insert(QString::fromLatin1(s_letterVar), QStringLiteral(VY_TEST_DATA_DIR "/office/letter.docx"));
        }
        const VyChildRun run = vyRunChild(dir, variables, {}, 150000);
        const QByteArray log = run.log();
        QVERIFY2(run.finished && run.succeeded, log.constData());
        QVERIFY2(run.lines.contains(QStringLiteral("entries: 2")), log.constData());
        QVERIFY2(run.lines.contains(QStringLiteral("button: Continue")), log.constData());
        QVERIFY2(run.lines.contains(QStringLiteral("pages: 2 modified: 1")), log.constData());
        QVERIFY2(run.lines.contains(QStringLiteral("command: 0")), log.constData());
        QVERIFY2(run.lines.contains(QStringLiteral("saved")), log.constData());

        QByteArray checked;
        QVERIFY2(qpdfCheckClean(target, &checked), checked.constData());
        const QString text = QString::fromUtf8(runPeer(QStringLiteral("pdftotext"), {target, "-"}).output);
        QCOMPARE(text.count(QStringLiteral("Hello World")), 2);
        QCOMPARE(text.count(QStringLiteral("Second line")), 2);
        // Every font is embedded or one of the standard 14.
        const QStringList fonts =
                QString::fromUtf8(runPeer(QStringLiteral("pdffonts"), {target}).output).split('\n', Qt::SkipEmptyParts);
        QVERIFY2(fonts.size() > 2, qPrintable(fonts.join('\n')));
        static const QRegularExpression standard(QStringLiteral("^(Helvetica|Times|Courier|Symbol|ZapfDingbats)"));
        for (const QString &line : fonts.mid(2)) {
            const QStringList columns = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            const bool embedded =
                    line.contains(QRegularExpression(QStringLiteral("\\s+yes\\s+(yes|no)\\s+(yes|no)\\s+")));
            QVERIFY2(embedded || standard.match(columns.value(0)).hasMatch(), qPrintable(line));
        }
        if (!office)
            QSKIP("LibreOffice is missing: no converter part");
        QVERIFY2(run.lines.contains(QStringLiteral("exported")), log.constData());
        QFile exported(textFile);
        QVERIFY(exported.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(exported.readAll()).simplified(), text.simplified());
        QVERIFY2(run.lines.contains(QStringLiteral("imported: letter.docx modified: 1 path: ''")), log.constData());
    }
};

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsSet(s_childVar))
        return childMain(argc, argv);
    // The test images are painted with text: a GUI application.
    QGuiApplication app(argc, argv);
    TestEndToEndImagesToPDF test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_e2e_imagestopdf.moc"
