// End to end: the program, started on a real paper, searches its text from
// the ribbon's search field. A word and Enter highlight the first hit (the
// page text holds it and the view paints it), Enter again goes on to the
// next one; a word the paper lacks ends with the message that the document
// was searched completely without a match.
//
// The test program doubles as the program: with VY_E2E_CHILD set it runs the
// program's own entry (VyMain::run) in a child process with private
// folders; the scripted user types into the field and the messages are
// answered through VyUserPrompts.

#include "VyMainWidget.h"
#include "VyPDFDocument.h"
#include "VyPDFDocumentSingleView.h"
#include "VyPDFDocumentView.h"
#include "VyPDFLibrary.h"
#include "VyPDFPage.h"
#include "VyPDFPageText.h"
#include "VySearchTextCustomRibbonToolButton.h"
#include "VyUserPrompts.h"
#include "VyCustomTitlebarWindow.h"
#include "startup/VyMain.h"

#include <fpdf_text.h>

#include "VyE2EChild.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

const char s_childVar[] = "VY_E2E_CHILD";
const char s_wordVar[] = "VY_E2E_WORD";
const char s_missingVar[] = "VY_E2E_MISSING";

int s_messages = 0;

VyPDFDocumentView *currentView(VyMainWidget *p_mainWidget)
{
    return qobject_cast<VyPDFDocumentView *>(p_mainWidget->currentDocumentView());
}

// The characters of the page text from p_first on.
QString textOf(VyPDFPageText *p_text, int p_first, int p_count)
{
    VyPDFEngineLocker locker;
    QVector<unsigned short> buffer(p_count + 1);
    const int written = FPDFText_GetText(p_text->textPage(), p_first, p_count, buffer.data());
    return written > 1 ? QString::fromUtf16(reinterpret_cast<const char16_t *>(buffer.constData()), written - 1)
                       : QString();
}

// Whether the single view shows the highlight colour over the hit: some
// pixel of the hit's rectangle is tinted orange (the highlight multiplies
// the page: white turns orange, the grey around pages brown, black stays).
bool highlightPainted(VyPDFDocumentSingleView *p_view, int p_page, const QRectF &p_rect)
{
    int page = p_page;
    const QPointF a = p_view->mapPoint(p_rect.topLeft(), PdfUserSpace, WidgetPx, &page, false);
    const QPointF b = p_view->mapPoint(p_rect.bottomRight(), PdfUserSpace, WidgetPx, &page, false);
    const QRect area = QRectF(a, b).normalized().toAlignedRect();
    const QImage image = p_view->grab(area).toImage();
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > c.green() && c.green() > c.blue() && c.red() - c.blue() > 60)
                return true;
        }
    }
    return false;
}

// Plays the user: types the word and presses Enter twice, then the missing
// word and Enter, reporting after each search what the document holds.
class ChildDriver : public QObject
{
public:
    ChildDriver(QWidget *p_window, const QString &p_source) : QObject(p_window), m_window(p_window), m_source(p_source)
    {
        m_clock.start();
        connect(&m_timer, &QTimer::timeout, this, &ChildDriver::step);
        m_timer.start(10);
    }

private:
    enum Stage { WaitForDocument, FirstHit, NextHit, MissingWord, Done };

    void step()
    {
        if (m_busy)
            return;
        if (m_clock.elapsed() > 60000) {
            vyChildReport(QStringLiteral("timeout at stage %1").arg(m_stage));
            finish(2);
            return;
        }
        auto *mainWidget = m_window->findChild<VyMainWidget *>();
        auto *field = m_window->findChild<VySearchTextCustomRibbonToolButton *>();
        if (!mainWidget || !field)
            return;
        switch (m_stage) {
        case WaitForDocument:
            if (!mainWidget->isFileOpen(m_source, nullptr) || !currentView(mainWidget)
                || !currentView(mainWidget)->currentSingleView())
                return;
            vyChildReport(QStringLiteral("opened"));
            m_window->activateWindow();
            search(field, qEnvironmentVariable(s_wordVar), true);
            m_stage = FirstHit;
            return;
        case FirstHit:
            reportHit(mainWidget, QStringLiteral("first"));
            search(field, QString(), false);
            m_stage = NextHit;
            return;
        case NextHit:
            reportHit(mainWidget, QStringLiteral("next"));
            search(field, qEnvironmentVariable(s_missingVar), true);
            m_stage = MissingWord;
            return;
        case MissingWord:
            reportHit(mainWidget, QStringLiteral("missing"));
            finish(0);
            return;
        case Done:
            return;
        }
    }

    // Types the text (when asked) and presses Enter in the field, from a turn
    // of its own: the search may run loops of its own (progress, messages).
    void search(VySearchTextCustomRibbonToolButton *p_field, const QString &p_text, bool p_type)
    {
        m_busy = true;
        QLineEdit *edit = p_field->searchLineEdit();
        QTimer::singleShot(0, edit, [this, edit, p_text, p_type]() {
            edit->setFocus(Qt::OtherFocusReason);
            if (p_type) {
                edit->selectAll();
                QTest::keyClicks(edit, p_text);
            }
            QTest::keyClick(edit, Qt::Key_Return);
            m_busy = false;
        });
    }

    static void reportHit(VyMainWidget *p_mainWidget, const QString &p_label)
    {
        VyPDFDocumentView *view = currentView(p_mainWidget);
        VyPDFDocument *document = view->pdfDocument();
        const VyPDFDocumentTextSearchResult *state = document->documentSearchState();
        const int page = state->matchPage;
        QString highlighted = QStringLiteral("none");
        bool painted = false;
        if (page >= 0) {
            const QSharedPointer<VyPDFPage> pdfPage = document->page(page, true).toStrongRef();
            VyPDFPageText *text = pdfPage ? pdfPage->pageText() : nullptr;
            if (text && text->hasHighlight()) {
                highlighted = textOf(text, state->matchStart, state->matchLength);
                painted = highlightPainted(view->currentSingleView(), page, text->highlightBoundingRect());
            }
        }
        vyChildReport(QStringLiteral("%1 page=%2 start=%3 highlighted=%4 painted=%5 messages=%6")
                              .arg(p_label)
                              .arg(page)
                              .arg(state->matchStart)
                              .arg(highlighted)
                              .arg(painted ? 1 : 0)
                              .arg(s_messages));
    }

    void finish(int p_code)
    {
        m_stage = Done;
        m_timer.stop();
        if (p_code)
            QCoreApplication::exit(p_code);
        else
            m_window->close();
    }

    QPointer<QWidget> m_window;
    const QString m_source;
    QTimer m_timer;
    QElapsedTimer m_clock;
    int m_stage = WaitForDocument;
    bool m_busy = false;
};

int childMain(int p_argc, char **p_argv)
{
    const QString source = p_argc > 1 ? QString::fromLocal8Bit(p_argv[p_argc - 1]) : QString();
    VyUserPrompts::functions().message = [](QWidget *, const QString &p_title, const QString &p_text, int, int,
                                            const QSize &, bool, Qt::TextFormat) {
        vyChildReport(QStringLiteral("message %1: %2").arg(p_title, QString(p_text).replace('\n', ' ')));
        ++s_messages;
        return int(VyMessageBox::Ok);
    };
    VyMain program;
    QObject::connect(&program, &VyMain::sWindowShown,
                     [source](VyCustomTitlebarWindow *p_window) { new ChildDriver(p_window, source); });
    return program.run(p_argc, p_argv);
}

} // namespace

class TestEndToEndSearch : public QObject
{
    Q_OBJECT

private slots:
    void searchFromTheRibbon();
};

void TestEndToEndSearch::searchFromTheRibbon()
{
    const QString paper = QStringLiteral(VY_CORPUS_DIR "/pdfjs/tracemonkey.pdf");
    if (!QFile::exists(paper))
        QSKIP("the corpus is not available");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString source = dir.filePath(QStringLiteral("tracemonkey.pdf"));
    QVERIFY(QFile::copy(paper, source));

    QProcessEnvironment variables;
    variables.insert(QString::fromLatin1(s_childVar), QStringLiteral("1"));
    variables.insert(QString::fromLatin1(s_wordVar), QStringLiteral("JavaScript"));
    variables.insert(QString::fromLatin1(s_missingVar), QStringLiteral("Xylophonequux"));
    const VyChildRun run = vyRunChild(dir, variables, {source}, 120000);
    const QByteArray log = run.log();
    QVERIFY2(run.finished && run.succeeded, log.constData());
    const QStringList &lines = run.lines;
    QVERIFY2(lines.contains(QStringLiteral("opened")), log.constData());

    // The first hit is on the first page, highlighted in the page text and
    // painted over the page; no message.
    auto hit = [&lines](const QString &p_label) {
        for (const QString &line : lines) {
            if (line.startsWith(p_label + QLatin1Char(' ')))
                return line;
        }
        return QString();
    };
    const QString first = hit(QStringLiteral("first"));
    QVERIFY2(first.contains(QStringLiteral(" page=0 ")), log.constData());
    QVERIFY2(first.contains(QStringLiteral("highlighted=JavaScript painted=1 messages=0")), log.constData());
    // Enter again: the next hit, further on.
    const QString next = hit(QStringLiteral("next"));
    QVERIFY2(next.contains(QStringLiteral("highlighted=JavaScript painted=1 messages=0")), log.constData());
    auto position = [](const QString &p_line) {
        const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("page=(\\d+) start=(\\d+)")).match(p_line);
        return qMakePair(m.captured(1).toInt(), m.captured(2).toInt());
    };
    QVERIFY2(position(next) > position(first), log.constData());
    // A word the paper lacks: searched through, told, nothing highlighted.
    QVERIFY2(lines.contains(QStringLiteral(
                     "message Information: The document was searched completely. No matches were found.")),
             log.constData());
    QVERIFY2(hit(QStringLiteral("missing")).contains(QStringLiteral("page=-1 start=-1 highlighted=none")),
             log.constData());
}

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsSet(s_childVar))
        return childMain(argc, argv);
    QCoreApplication app(argc, argv);
    TestEndToEndSearch test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_e2e_search.moc"
