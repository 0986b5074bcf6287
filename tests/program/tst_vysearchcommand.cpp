// The search commands of a document view (203000 to 203003) over a document
// with text on three pages: hits in order, the message at the end and the
// start over, a changed text, backwards, the option and field checks, and
// clearing. The main search field (commands 800 to 802) is played by a
// stand-in in the root manager.
#include "VyViewTestUtil.h"

#include "VyPDFLibrary.h"
#include "VyPDFPage.h"
#include "VyPDFPageText.h"
#include "VyPDFViewEnv.h"
#include "VySettings.h"
#include "VyTestPdfWriter.h"
#include "VyUserPrompts.h"
#include "commands/VyApplicationCommands.h"
#include "commands/VyMainWidgetServiceCommands.h"

namespace {

using W = VyTestPdfWriter;

// Commands 800 to 802: what the search field holds and what was asked of it.
class FieldCommand : public VyCommand
{
public:
    FieldCommand(int p_id, QString *p_text, QStringList *p_calls)
        : VyCommand(p_id, nullptr), m_text(p_text), m_calls(p_calls)
    { }

protected:
    int doExecute() override
    {
        *m_calls << QString::number(id());
        if (id() == 801) {
            auto *results = resultsAs<VyMainSearchTextCommand::Results>();
            if (!results)
                return VyCommandResultCode::WrongResults;
            results->searchText = *m_text;
        } else if (id() == 802) {
            m_text->clear();
        }
        return VyCommandResultCode::Done;
    }

private:
    QString *m_text;
    QStringList *m_calls;
};

} // namespace

class TstVySearchCommand : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(vyStartViewTest());
        // The program's commands, as main() installs them.
        VyApplicationCommands::install();
        for (int id : {800, 801, 802})
            m_root.addCommand(new FieldCommand(id, &m_field, &m_fieldCalls));
        VyUserPrompts::functions().message = [this](QWidget *, const QString &p_title, const QString &p_text, int, int,
                                                    const QSize &, bool, Qt::TextFormat) {
            m_messages << p_title + ": " + p_text;
            return int(VyMessageBox::Ok);
        };
        W pdf;
        const QByteArray resources = "/MediaBox [0 0 200 300] /Resources " + W::fontResources({W::type1Font()});
        pdf.addPage(resources, W::text(10, 250, 12, "alpha beta"));
        pdf.addPage(resources, W::text(10, 250, 12, "gamma"));
        pdf.addPage(resources, W::text(10, 250, 12, "beta beta"));
        m_path = m_dir.filePath(QStringLiteral("search.pdf"));
        QVERIFY(W::writeFile(m_path, pdf.build()));
    }

    void init()
    {
        m_view = vyViewMakeView(m_path, &m_root, QSize(600, 500));
        m_view->setActive(true);
        vyViewFloatAt100(m_view->currentSingleView());
        m_messages.clear();
        m_fieldCalls.clear();
        setOptions(true, false);
    }

    void cleanup() { delete m_view; }

    void cleanupTestCase()
    {
        VyUserPrompts::reset();
        VyPDFLibrary::instance()->shutdown();
    }

    void hitsInOrderThenStartOver();
    void changedTextStartsOnTheCurrentPage();
    void backwards();
    void refusals_data();
    void refusals();
    void clearing();

private:
    void setOptions(bool p_pageText, bool p_comments)
    {
        vyAppSettings()->setValue(QStringLiteral("search/search_doc_text"), p_pageText);
        vyAppSettings()->setValue(QStringLiteral("search/search_annot_text"), p_comments);
    }
    int run(int p_id) { return m_view->commandManager()->executeCommand(p_id, nullptr, nullptr); }
    VyPDFDocument *document() const { return m_view->pdfDocument(); }
    // "page:start" of the stored hit, with the page text's highlight.
    QString hit() const
    {
        const VyPDFDocumentTextSearchResult *state = document()->documentSearchState();
        if (!state->hasMatch())
            return QStringLiteral("none");
        const auto page = document()->page(state->matchPage, true).toStrongRef();
        const bool highlighted = page && page->pageText() && page->pageText()->hasHighlight();
        return QStringLiteral("%1:%2%3").arg(state->matchPage).arg(state->matchStart).arg(highlighted ? "" : "?");
    }

    QTemporaryDir m_dir;
    QString m_path;
    VyCommandManager m_root;
    QString m_field;
    QStringList m_fieldCalls;
    QStringList m_messages;
    VyPDFDocumentView *m_view = nullptr;
};

void TstVySearchCommand::hitsInOrderThenStartOver()
{
    m_field = QStringLiteral("beta");
    QStringList hits;
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(run(203001), 0);
        hits << hit();
    }
    QCOMPARE(hits, QStringList({"0:6", "2:0", "2:5"}));
    // The view shows the hit.
    VyPDFDocumentSingleView *single = m_view->currentSingleView();
    int page = 2;
    const QRectF rect = document()->highlightBoundingRect(&page);
    const QPointF centre = single->mapPoint(rect.center(), PdfUserSpace, WidgetPx, &page, false);
    QVERIFY(QRectF(QPointF(0, 0), QSizeF(single->viewportSize())).contains(centre));
    QVERIFY(m_messages.isEmpty());
    // Past the last hit: told once, nothing highlighted, the state emptied.
    QCOMPARE(run(203001), 0);
    QCOMPARE(m_messages, QStringList("Information: The document was searched completely. No more matches were found."));
    QCOMPARE(hit(), QStringLiteral("none"));
    QVERIFY(document()->documentSearchState()->text.isEmpty());
    QVERIFY(!document()->page(2, true).toStrongRef()->pageText()->hasHighlight());
    // The next search starts over on the current page.
    QCOMPARE(run(203001), 0);
    QCOMPARE(hit(), QStringLiteral("2:0"));
    QCOMPARE(m_messages.size(), 1);
}

void TstVySearchCommand::changedTextStartsOnTheCurrentPage()
{
    m_field = QStringLiteral("beta");
    QCOMPARE(run(203001), 0);
    QCOMPARE(hit(), QStringLiteral("0:6"));
    m_field = QStringLiteral("alpha");
    QCOMPARE(run(203001), 0);
    QCOMPARE(hit(), QStringLiteral("0:0"));
    // Going to another page starts the next search there.
    m_field = QStringLiteral("beta");
    QCOMPARE(run(203001), 0);
    QCOMPARE(hit(), QStringLiteral("0:6"));
    m_view->currentSingleView()->gotoPage(2, 2, true, false, true);
    QVERIFY(document()->documentSearchState()->text.isEmpty());
    QCOMPARE(run(203001), 0);
    QCOMPARE(hit(), QStringLiteral("2:0"));
    // A word found nowhere: told that nothing matched at all.
    m_field = QStringLiteral("delta");
    QCOMPARE(run(203001), 0);
    QCOMPARE(m_messages, QStringList("Information: The document was searched completely. No matches were found."));
}

void TstVySearchCommand::backwards()
{
    // From the start of page 0 backwards the search goes on from the end of
    // the last page.
    m_field = QStringLiteral("beta");
    QStringList hits;
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(run(203002), 0);
        hits << hit();
    }
    QCOMPARE(hits, QStringList({"2:5", "2:0", "0:6"}));
    QCOMPARE(run(203002), 0);
    QCOMPARE(m_messages, QStringList("Information: The document was searched completely. No more matches were found."));
}

void TstVySearchCommand::refusals_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("pageText");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty field") << QString() << true << "Warning: Enter text to search first.";
    QTest::newRow("nowhere to search")
            << "beta" << false
            << "Warning: No results possible. In the search options, select where to perform the search first.";
}

void TstVySearchCommand::refusals()
{
    QFETCH(QString, field);
    QFETCH(bool, pageText);
    QFETCH(QString, message);
    // A search under way stays as it was.
    m_field = QStringLiteral("beta");
    QCOMPARE(run(203001), 0);
    m_field = field;
    setOptions(pageText, false);
    QCOMPARE(run(203001), 1);
    QCOMPARE(m_messages, QStringList(message));
    QCOMPARE(hit(), QStringLiteral("0:6"));
    QCOMPARE(document()->documentSearchState()->text, QStringLiteral("beta"));
}

void TstVySearchCommand::clearing()
{
    m_field = QStringLiteral("beta");
    QCOMPARE(run(203001), 0);
    m_fieldCalls.clear();
    QCOMPARE(run(203003), 0);
    QCOMPARE(m_fieldCalls, QStringList("802"));
    QVERIFY(m_field.isEmpty());
    QCOMPARE(hit(), QStringLiteral("none"));
    QVERIFY(!document()->page(0, true).toStrongRef()->pageText()->hasHighlight());
    // Mode 0 focuses the field.
    m_fieldCalls.clear();
    QCOMPARE(run(203000), 0);
    QCOMPARE(m_fieldCalls, QStringList("800"));
}

QTEST_MAIN(TstVySearchCommand)
#include "tst_vysearchcommand.moc"
