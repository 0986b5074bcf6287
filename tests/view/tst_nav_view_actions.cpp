// Links of a real document run through the single view with the default
// chain reader: destinations with null parameters, named destinations,
// named actions, follow-up actions and web addresses.
#include "../common/VyTestPdfWriter.h"

#include "VyPDFActionSecurityCheck.h"
#include "VyPDFLibrary.h"
#include "VyPDFViewEnv.h"
#include "VySettings.h"
#include "VyViewTestUtil.h"

#include "vypdf_nav.h"

#include <QDesktopServices>
#include <QUrl>
#include <QtTest>

namespace {

// Five 200 x 300 pages; the first carries the links (objects 8 ...), whose
// entries may name the pages as "%P0%" ... "%P4%".
QByteArray linkDocument(const QVector<QByteArray> &links)
{
    VyTestPdfWriter pdf;
    // The index addPage() returns for the first page is kept, because every link annotation is
    // attached to that page. The four further pages only serve as targets, so page indexes run
    // from 0 to 4.
    const int first = pdf.addPage("/MediaBox [0 0 200 300]");
    for (int i = 1; i < 5; ++i)
        pdf.addPage("/MediaBox [0 0 200 300]");
    // Each entry becomes its own annotation over the same rectangle. The tests pick links by their
    // position in this list, not by where they lie on the page.
    for (const QByteArray &l : links)
        pdf.addAnnotation(first, "/Subtype /Link /Rect [10 10 60 60] " + l);
    // The name tree holds the single name "end", bound to page index 4. A link to (end) therefore
    // resolves, while one to (missing) does not.
    pdf.setCatalogEntries("/Names << /Dests << /Names [(end) [%P4% /Fit]] >> >>");
    return pdf.build();
}

} // namespace

// Each test writes its own PDF, shows it in a real view and takes the link handles from page 0.
// Actions then run through the single view, and the outcome is read from the current page and the
// recorded addresses.
class TestNavViewActions : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    VyCommandManager m_root;
    VyViewTestUrlRecorder m_urls;
    VyViewTestSecurityPrompts m_prompts;
    // A reference into m_prompts, not a copy: clearing it in init() empties the recorder's own
    // list. It stays declared after m_prompts, since members are initialised in declaration order.
    QStringList &m_questions = m_prompts.questions;
    // Incremented before use, so the first file is links1.pdf and no later call overwrites a
    // document that was opened earlier.
    int m_files = 0;

    // The document view over the links, and the links of its first page.
    VyPDFDocumentView *open(const QVector<QByteArray> &links, QList<FPDF_LINK> *found)
    {
        const QString path = m_dir.filePath(QStringLiteral("links%1.pdf").arg(++m_files));
        if (!VyTestPdfWriter::writeFile(path, linkDocument(links)))
            return nullptr;
        VyPDFDocumentView *view = vyViewMakeView(path, &m_root, QSize(420, 320));
        VyPDFDocument *document = view->currentSingleView()->pdfDocument();
        // The view is returned with found left empty, so a caller's check of the link count fails
        // instead of a null document being used.
        if (!document || !document->handle())
            return view;
        VyPDFEngineLocker locker;
        FPDF_PAGE page = FPDF_LoadPage(document->handle(), 0);
        int pos = 0;
        FPDF_LINK l = nullptr;
        // pos is PDFium's cursor: it starts at 0, is advanced by each call, and the loop ends when
        // no link is left.
        while (FPDFLink_Enumerate(page, &pos, &l))
            found->append(l);
        // The tests use the link handles after this page is closed, while the returned view still
        // keeps the document open. The caller owns that view.
        FPDF_ClosePage(page);
        return view;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(vyStartViewTest());
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &m_urls, "open");
        VyPDFActionSecurityCheck::setPrompts(&m_prompts);
        vySetPDFActionEngine(nullptr);
    }

    void cleanupTestCase()
    {
        // Both registrations point at members of this object, so they are removed before it is
        // destroyed.
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        VyPDFActionSecurityCheck::setPrompts(nullptr);
    }

    // Qt Test runs this before each data row too, so the address recorded by "named then uri"
    // cannot reach the next row, which expects none.
    void init()
    {
        m_urls.urls.clear();
        m_questions.clear();
    }

    // Clicking a link runs its action chain as the document stores it.
    void linkActionsRunTheirChain_data()
    {
        QTest::addColumn<QByteArray>("link");
        QTest::addColumn<int>("page");
        QTest::addColumn<QStringList>("urls");
        QTest::newRow("goto xyz nulls") << QByteArray("/A << /S /GoTo /D [%P3% /XYZ null null null] >>") << 3
                                        << QStringList();
        QTest::newRow("goto named") << QByteArray("/A << /S /GoTo /D (end) >>") << 4 << QStringList();
        QTest::newRow("named then uri") << QByteArray(
                "/A << /S /Named /N /NextPage /Next << /S /URI /URI (https://example.org/n) >> >>")
                                        << 1 << QStringList {"https://example.org/n"};
        // The first step goes to page 1 and the follow-up, given as an array and naming its page
        // by number, to page 2. Ending on 1 would mean the follow-up did not run.
        QTest::newRow("chain of go-tos") << QByteArray("/A << /S /GoTo /D [%P1% /Fit] /Next [<< /S /GoTo /D [2 /FitH "
                                                       "null] >>] >>")
                                         << 2 << QStringList();
    }
    void linkActionsRunTheirChain()
    {
        QFETCH(QByteArray, link);
        QFETCH(int, page);
        QFETCH(QStringList, urls);
        QList<FPDF_LINK> links;
        QScopedPointer<VyPDFDocumentView> view(open({link}, &links));
        QVERIFY(view);
        QCOMPARE(links.size(), 1);
        VyPDFDocumentSingleView *single = view->currentSingleView();
        // Starting on page 0 matters: every row expects another page, so a chain that does nothing
        // fails.
        QCOMPARE(single->actualPageNr(), 0);
        VyPDFActionOrigin origin;
        origin.kind = 2;
        origin.link = links.first();
        FPDF_ACTION action = nullptr;
        {
            // The block ends the lock before executeAction() is called.
            VyPDFEngineLocker locker;
            action = FPDFLink_GetAction(links.first());
        }
        single->executeAction(action, &origin);
        QCOMPARE(single->actualPageNr(), page);
        QStringList opened;
        for (const QUrl &u : m_urls.urls)
            opened << u.toString();
        QCOMPARE(opened, urls);
    }

    // The chain the default reader gives for a link with a null-parameter
    // destination followed by a launch action.
    void defaultChainReader()
    {
        QList<FPDF_LINK> links;
        QScopedPointer<VyPDFDocumentView> view(
                open({"/A << /S /GoTo /D [%P2% /XYZ null 250 0] /Next << /S /Launch /F (notes.txt) >> >>",
                      "/A << /S /GoTo /D (missing) >>"},
                     &links));
        QVERIFY(view);
        QCOMPARE(links.size(), 2);
        VyPDFDocument *document = view->currentSingleView()->pdfDocument();
        FPDF_ACTION first = FPDFLink_GetAction(links[0]);
        const QList<VyPDFActionStep> chain = vyPDFActionEngine()->readChain(document, first);
        QCOMPARE(chain.size(), 2);
        QCOMPARE(chain[0].action, first);
        QCOMPARE(chain[0].kind, 1);
        QVERIFY(chain[0].hasDestination);
        VyPDFDestinationData expected = makeDestinationData(2, 1, {});
        expected.top = 250;
        expected.hasTop = true; // left null, zoom 0: neither given
        QVERIFY(chain[0].destination == expected);
        QCOMPARE(chain[1].kind, 4);
        QCOMPARE(chain[1].target, QStringLiteral("notes.txt"));

        // A go-to whose named destination is unknown has no destination.
        QString message;
        QVERIFY(!view->currentSingleView()->executeGoToAction(FPDFLink_GetAction(links[1]), &message));
        QCOMPARE(message,
                 QStringLiteral(
                         "An action could not be executed. The location within the current document is not found."));
        // Neither reading the first chain nor the failed go-to may have moved the view.
        QCOMPARE(view->currentSingleView()->actualPageNr(), 0);
    }
};

// The tests show widgets, so they need the full application object rather than the guiless main.
QTEST_MAIN(TestNavViewActions)
#include "tst_nav_view_actions.moc"
