// Searching a document's page text and its comments step by step, and the
// document's text operations over pages: copy, highlight, pages with text,
// search states and document information.
#include "VyProgressReportInterface.h"
#include "VyTextTestDocument.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QtTest>

namespace {

using W = VyTestPdfWriter;

// The pages a search looked at, from the progress it reported.
class PageRecorder : public VyProgressReportInterface
{
public:
    // Starts at 1, so that the search's first report (0) is a change.
    explicit PageRecorder(int p_startPage) : VyProgressReportInterface(0), m_startPage(p_startPage) { setValue(1); }
    // Page numbers in the order they were reported; a page visited twice stays in twice, which the
    // wrapping tests rely on.
    QList<int> pages;

protected:
    void reportIfDue() override
    {
        // The maximum is taken as the page count. While it is still 0 nothing is recorded, since
        // the remainder below would divide by zero.
        const int n = maximum();
        if (n > 0)
            pages << ((m_startPage + value()) % n + n) % n;
    }

private:
    int m_startPage;
};

// Calls the search until it answers false or p_max steps are done, and returns the hits as
// "page:start" words. The last word tells a search that went all the way round ("finished") from
// one that gave up early ("stopped"); neither appears when p_max runs out first. p_state carries
// the position from step to step, so a caller can go on with it afterwards.
QString steps(VyPDFDocument *p_document, VyPDFDocumentTextSearchResult &p_state, bool p_forward, int p_max = 10)
{
    QStringList out;
    for (int i = 0; i < p_max; ++i) {
        if (!p_document->searchText(p_state, false, false, p_forward, nullptr)) {
            out << (p_state.isFinished() ? "finished" : "stopped");
            break;
        }
        out << QString("%1:%2").arg(p_state.matchPage).arg(p_state.matchStart);
    }
    return out.join(' ');
}

// Comments given by the test instead of the document's annotations.
class FakeComments : public VyPDFAnnotationTextSearch
{
public:
    FakeComments(VyPDFDocument *p_document, const QList<QList<QString>> &p_pages)
        : VyPDFAnnotationTextSearch(p_document), m_pages(p_pages)
    {
        for (int p = 0; p < m_pages.size(); ++p) {
            // The handle is only a number, never a real annotation: 100 * page + index + 1, so
            // page 2's second comment is 202. The 1 keeps the very first handle from being null,
            // and a page may hold at most 100 comments before its numbers run into the next
            // page's.
            for (int c = 0; c < m_pages.at(p).size(); ++c)
                m_ids[p] << VyPDFComment {nullptr, reinterpret_cast<VYPDF_ANNOTDICT>(quintptr(100 * p + c + 1))};
        }
    }

protected:
    QList<VyPDFComment> commentsOfPage(int p_page) override { return m_ids.value(p_page); }
    QString commentText(const VyPDFComment &p_comment, bool *p_rich) override
    {
        // Undoes the numbering of the constructor: 202 becomes 201, which is page 2, comment 1.
        // Looking up with value() gives an empty text for a number that matches no comment. A text
        // counts as rich when it begins with '<'.
        const int id = int(reinterpret_cast<quintptr>(p_comment.annotation)) - 1;
        const QString text = m_pages.value(id / 100).value(id % 100);
        *p_rich = text.startsWith('<');
        return text;
    }

private:
    QList<QList<QString>> m_pages;
    // Pages without comments have no entry here; commentsOfPage() then answers an empty list.
    QMap<int, QList<VyPDFComment>> m_ids;
};

} // namespace

// Each test builds its own document, so the tests share little more than the library set up in
// initTestCase() and shut down after the last of them, when their local documents are gone.
class TstVyPDFSearch : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(VyPDFLibrary::instance()->initialize()); }
    void cleanupTestCase() { VyPDFLibrary::instance()->shutdown(); }

    void matchesThenFinishes();
    void wrapsAroundTheDocument();
    void backwardsFromTheFirstPage();
    void matchBeforeTheStartIsFoundAfterWrapping();
    void refusals();
    void commentSearch();
    void richCommentsAreSearchedAsText();
    void commentsOfTheDocument();
    void copyAndPagesWithText();
    void selectionOutlivesReleasedPages();
    void highlights();
    void searchStatesAndLocks();
    void metaText();
};

void TstVyPDFSearch::matchesThenFinishes()
{
    VyTextTestDocument doc({W::text(10, 300, 12, "aaaa")});
    VyPDFDocumentTextSearchResult state("aa", 0, 0);
    // Matches do not overlap: after 0 the search goes on at 2, so the "aa" at 1 is skipped. Coming
    // round again does not report the first match a second time.
    QCOMPARE(steps(doc.document(), state, true), QString("0:0 0:2 finished"));
    QCOMPARE(state.matchCount, 2);
    // Once finished, every further step answers false.
    QVERIFY(!doc.document()->searchText(state, false, false, true, nullptr));
}

void TstVyPDFSearch::wrapsAroundTheDocument()
{
    VyTextTestDocument doc({W::text(10, 300, 12, "p0"), W::text(10, 300, 12, "p1"), W::text(10, 300, 12, "p2"),
                            W::text(10, 300, 12, "p3"), W::text(10, 300, 12, "p4")});
    // Nothing matches, so a single call walks the whole document. The start page comes up again at
    // the end because a start in the middle of a page leaves text before it unsearched until then.
    VyPDFDocumentTextSearchResult state("missing", 2, 0);
    PageRecorder recorder(2);
    QVERIFY(!doc.document()->searchText(state, false, false, true, &recorder));
    QVERIFY(state.isFinished());
    QCOMPARE(recorder.pages, QList<int>({2, 3, 4, 0, 1, 2}));
    QCOMPARE(state.matchCount, 0);
    // A single page is searched twice before the search finishes.
    VyTextTestDocument one({W::text(10, 300, 12, "abc")});
    VyPDFDocumentTextSearchResult single("zz", 0, 0);
    PageRecorder twice(0);
    QVERIFY(!one.document()->searchText(single, false, false, true, &twice));
    // Both visits are to page 0, and each one runs off the end of the document, hence two wraps.
    QCOMPARE(twice.pages, QList<int>({0, 0}));
    QCOMPARE(single.wraps, 2);
}

void TstVyPDFSearch::backwardsFromTheFirstPage()
{
    VyTextTestDocument doc({W::text(10, 300, 12, "x"), W::text(10, 300, 12, "y"), W::text(10, 300, 12, "x x")});
    VyPDFDocumentTextSearchResult state("x", 0, 0);
    // Backwards from the start of page 0: its x is behind... before the
    // start, so the search goes on at the last page.
    QVERIFY(doc.document()->searchText(state, false, false, false, nullptr));
    // The first step still answers the x on page 0 itself; only the second one passes the start of
    // the document, which counts as wrap -1.
    QCOMPARE(state.matchPage, 0);
    QVERIFY(doc.document()->searchText(state, false, false, false, nullptr));
    QCOMPARE(state.matchPage, 2);
    // In "x x" the later x, at 2, comes first when going backwards. The next step gives the one at
    // 0, then page 1 has none and page 0's is not given twice.
    QCOMPARE(state.matchStart, 2);
    QCOMPARE(state.wraps, -1);
    QCOMPARE(steps(doc.document(), state, false), QString("2:0 finished"));
}

void TstVyPDFSearch::matchBeforeTheStartIsFoundAfterWrapping()
{
    VyTextTestDocument doc({W::text(10, 300, 12, "word then more"), W::text(10, 300, 12, "nothing")});
    // The start at 5 lies behind "word" (0 to 3), so the first look at page 0 misses it. It is
    // found only after page 1, with one wrap counted.
    VyPDFDocumentTextSearchResult state("word", 0, 5);
    QCOMPARE(steps(doc.document(), state, true), QString("0:0 finished"));
    QCOMPARE(state.wraps, 1);
}

void TstVyPDFSearch::refusals()
{
    VyTextTestDocument doc({W::text(10, 300, 12, "abc")});
    VyPDFDocumentTextSearchResult empty;
    QVERIFY(!empty.isValid());
    QVERIFY(!doc.document()->searchText(empty, false, false, true, nullptr));
    // Page 3 does not exist in a document of one page. The search refuses without marking the
    // state finished, which is what steps() would show as "stopped".
    VyPDFDocumentTextSearchResult outside("a", 3, 0);
    QVERIFY(!doc.document()->searchText(outside, false, false, true, nullptr));
    QVERIFY(!outside.isFinished());
    VyPDFDocumentTextSearchResult whole("ab", 0, 0);
    QVERIFY(!doc.document()->searchText(whole, true, false, true, nullptr)); // "ab" is no whole word
    // Differs from the page's "abc" in case only, and the second flag asks for the same case.
    VyPDFDocumentTextSearchResult cased("ABC", 0, 0);
    QVERIFY(!doc.document()->searchText(cased, false, true, true, nullptr));
}

void TstVyPDFSearch::commentSearch()
{
    VyTextTestDocument doc({W::text(10, 300, 12, "p0"), W::text(10, 300, 12, "p1"), W::text(10, 300, 12, "p2")});
    FakeComments search(doc.document(), {{"abab"}, {}, {"no", "ab end"}});
    VyPDFAnnotationTextSearchResult state = search.stateForPage("ab", 0);
    QVERIFY(state.isValid());
    QStringList found;
    for (int i = 0; i < 6; ++i) {
        if (!search.find(state, false, false, true, nullptr)) {
            found << (state.isFinished() ? "finished" : "stopped");
            break;
        }
        found << QString("%1:%2-%3").arg(state.matchPage).arg(state.matchStart).arg(state.matchEnd);
    }
    // Ends are exclusive: "abab" gives 0-2 and 2-4. Page 1 has no comments and "no" does not
    // match, so the next hit is in page 2's second comment.
    QCOMPARE(found.join(' '), QString("0:0-2 0:2-4 2:0-2 finished"));
    QCOMPARE(state.matchCount, 3);
    // Whole words only: "ab" stands alone in "ab end" only.
    VyPDFAnnotationTextSearchResult words = search.stateForPage("ab", 0);
    QVERIFY(search.find(words, true, false, true, nullptr));
    QCOMPARE(words.matchPage, 2);
    // Handle 1 stands for page 0's "abab". With case respected, "AB" is not in it, and the answer
    // is an invalid match instead of a failure.
    const VyPDFAnnotationTextSearch::Match m = search.findInComment(
            "AB", 0, VyPDFComment {nullptr, reinterpret_cast<VYPDF_ANNOTDICT>(1)}, 0, false, true, true);
    QVERIFY(!m.isValid());
}

void TstVyPDFSearch::richCommentsAreSearchedAsText()
{
    VyTextTestDocument doc({W::text(10, 300, 12, "p0")});
    // The markup is no text; a picture it refers to is not fetched.
    FakeComments search(doc.document(), {{"<p>bold <b>word</b><img src=\"file:///dev/zero\"/></p>", "b>word"}});
    // As raw markup the first comment would match at its <b> tag. The hit must be the second
    // comment, handle 2, which does not begin with '<' and so is plain text.
    VyPDFAnnotationTextSearchResult state = search.stateForPage("b>", 0);
    QVERIFY(search.find(state, false, false, true, nullptr));
    QCOMPARE(state.match.annotation, reinterpret_cast<VYPDF_ANNOTDICT>(2));
    VyPDFAnnotationTextSearchResult word = search.stateForPage("word", 0);
    QVERIFY(search.find(word, false, false, true, nullptr));
    // Counted in the text "bold word"; in the markup itself the word begins at 11.
    QCOMPARE(word.matchStart, 5);
}

void TstVyPDFSearch::commentsOfTheDocument()
{
    // Page 0: a note with its pop-up (Contents, plain text even when it
    // looks like markup); page 1: a pop-up whose square has no text of its
    // own, a markup note with rich text; page 2: an underline, no pop-up.
    W pdf;
    const QByteArray page = "/MediaBox [0 0 400 400]";
    const int p0 = pdf.addPage(page);
    const int p1 = pdf.addPage(page);
    pdf.addPage(page);
    // %A0% and %A1% stand for the first and second annotation of the same list, so that a note and
    // its pop-up can point at each other.
    pdf.addAnnotations(p0, {"/Subtype /Text /Rect [10 10 30 30] /Contents (first <b>beta</b>) /Popup %A1%",
                            "/Subtype /Popup /Rect [40 10 140 60] /Parent %A0%"});
    // The FreeText has "plain" as its Contents and "beta" only in its rich text, so a hit in it
    // proves that the rich text was read.
    pdf.addAnnotations(p1, {"/Subtype /Square /Rect [10 10 30 30] /Popup %A1%",
                            "/Subtype /Popup /Rect [40 10 140 60] /Parent %A0% /Contents (beta in the pop-up)",
                            "/Subtype /FreeText /Rect [10 100 200 130] /Contents (plain) /RC (<body><p>rich "
                            "<i>beta</i></p></body>) /Popup %A3%",
                            "/Subtype /Popup /Rect [40 150 140 200] /Parent %A2%"});
    VyTextTestDocument doc;
    doc.open(pdf.build());
    VyPDFDocument *d = doc.document();
    // The object that makes the state is a temporary; the state alone is enough for the document
    // to go on searching with.
    VyPDFAnnotationTextSearchResult state = VyPDFAnnotationTextSearch(d).stateForPage("beta", 0);
    QStringList found;
    for (int i = 0; i < 5; ++i) {
        if (!d->searchAnnotations(state, false, true, true, nullptr)) {
            found << (state.isFinished() ? "finished" : "stopped");
            break;
        }
        found << QString("%1:%2").arg(state.matchPage).arg(state.matchStart);
    }
    // "first <b>beta</b>" as plain text: after "first <b>"; the square's
    // pop-up; the rich text read as text: after "rich ".
    QCOMPARE(found.join(' '), QString("0:9 1:0 1:5 finished"));
}

void TstVyPDFSearch::copyAndPagesWithText()
{
    VyTextTestDocument doc(
            {W::text(10, 300, 12, "one"), QByteArray(), W::text(10, 300, 12, "three"), W::text(10, 300, 12, "four")});
    VyPDFDocument *d = doc.document();
    // The page asked about is not itself considered: from 0 the answer is 2, as page 1 is empty,
    // and from 3 there is nothing further.
    QCOMPARE(d->nextPageWithText(0), 2);
    QCOMPARE(d->nextPageWithText(3), -1);
    QCOMPARE(d->previousPageWithText(2), 0);
    // Page 4 is one past the end. The answer is -1 although page 3 has text, so an index out of
    // range is not pulled back to the last page.
    QCOMPARE(d->previousPageWithText(4), -1);
    QCOMPARE(d->pageCharCount(2), 5);
    QCOMPARE(d->pageCharCount(9), 0);
    doc.text(0)->selectAll();
    doc.text(2)->selectAll();
    d->copySelectedText();
    // The text of page 2 ends in a line break although no selected page follows it; text from page
    // 3, the document's last, gets none below.
    QCOMPARE(QGuiApplication::clipboard()->text(), QString("one\nthree\n"));
    // Drops the selections of pages 0 and 2, otherwise they would appear in front of "ou".
    d->closeAllPageTexts();
    doc.text(3)->setSelection(1, 2, false);
    QCOMPARE(d->selectedText(), QString("ou"));
    d->selectAllText();
    // The empty page 1 still adds its line break, hence the blank line.
    QCOMPARE(d->selectedText(), QString("one\n\nthree\nfour"));
}

void TstVyPDFSearch::selectionOutlivesReleasedPages()
{
    VyTextTestDocument doc({W::text(10, 300, 12, "one"), W::text(10, 300, 12, "two"), W::text(10, 300, 12, "three"),
                            W::text(10, 300, 12, "four")});
    VyPDFDocument *d = doc.document();
    // One digit per page, 1 when it is loaded, so a comparison shows at once which page was loaded
    // by mistake.
    auto loaded = [d] {
        QString s;
        for (int i = 0; i < d->pageCount(); ++i)
            s += d->isPageLoaded(i) ? '1' : '0';
        return s;
    };
    // Selecting all loads nothing; copying loads each page only while
    // reading it.
    d->selectAllText();
    QCOMPARE(loaded(), QString("0000"));
    QCOMPARE(d->selectedText(), QString("one\ntwo\nthree\nfour"));
    QCOMPARE(loaded(), QString("0000"));
    QCOMPARE(d->pageCharCount(2), 5);
    QCOMPARE(loaded(), QString("0000"));
    // A page made again takes its selection back; what a page selected
    // goes with it when it is released.
    QVERIFY(doc.text(2)->hasSelection());
    // The index of the last selected character, not one past it: "three" has five characters.
    QCOMPARE(doc.text(2)->selectionLast(), 4);
    // Narrows page 1 to "wo" while it is loaded. The texts after the release show that this
    // selection was kept, not the older one of the whole page.
    doc.text(1)->setSelection(1, 2, false);
    d->releasePage(1);
    d->releasePage(2);
    QCOMPARE(loaded(), QString("0000"));
    QCOMPARE(d->selectedText(), QString("one\nwo\nthree\nfour"));
    // Page edits move the selection of released pages with their pages.
    QVERIFY(d->deletePage(0));
    QCOMPARE(d->selectedText(), QString("wo\nthree\nfour"));
    // The new page was never selected, so it adds no line break in front, unlike an empty page
    // under selectAllText(). "two" is page 1 again.
    QVERIFY(d->insertNewPage(0, 200, 200));
    QCOMPARE(d->selectedText(), QString("wo\nthree\nfour"));
    QVERIFY(!d->isPageLoaded(1));
    QVERIFY(doc.text(1)->hasSelection());
    // Redaction reaches pages that are not loaded.
    d->releasePage(1);
    QString reason;
    // Only what is selected is removed: "two" loses "wo" and keeps its "t", while "three" was
    // selected whole and leaves nothing.
    QVERIFY(d->blackenSelectedText(&reason));
    QCOMPARE(doc.pageText(1), QString("t"));
    QCOMPARE(doc.pageText(2), QString());
    // Closing the texts has to clear the kept selections as well, or the pages released next would
    // hand theirs back.
    d->closeAllPageTexts();
    for (int i = 0; i < d->pageCount(); ++i)
        d->releasePage(i);
    QCOMPARE(d->selectedText(), QString());
    QCOMPARE(loaded(), QString("0000"));
}

void TstVyPDFSearch::highlights()
{
    VyTextTestDocument doc({W::text(10, 300, 12, "abc"), W::text(10, 300, 12, "def")});
    VyPDFDocument *d = doc.document();
    QVERIFY(d->highlightBoundingRect(nullptr).isNull());
    d->highlightTextRange(1, 1, 2);
    const int preferred = 0;
    // The page passed in is a preference only; without a highlight there, another page's is taken.
    const QRectF r = d->highlightBoundingRect(&preferred); // page 0 has none: page 1's
    QVERIFY(r.isValid());
    QVERIFY(r.left() > 10 && r.top() < 300);
    // A new highlight replaces the one on page 1, so one range at most is highlighted in the
    // document.
    d->highlightTextRange(0, 0, 0);
    QVERIFY(!doc.text(1)->hasHighlight());
    QVERIFY(doc.text(0)->hasHighlight());
    d->clearTextHighlights();
    QVERIFY(!doc.text(0)->hasHighlight());
    d->highlightTextRange(2, 0, 0); // no such page: nothing
    QVERIFY(d->highlightBoundingRect(nullptr).isNull());
}

void TstVyPDFSearch::searchStatesAndLocks()
{
    VyTextTestDocument doc({W::text(10, 300, 12, "abc")});
    VyPDFDocument *d = doc.document();
    QVERIFY(!d->documentSearchState()->isValid());
    d->lockDocumentSearchState();
    d->setDocumentSearchState(VyPDFDocumentTextSearchResult("abc", 0, 0));
    // While locked, a new state is dropped silently, not kept for the unlock: the same state has
    // to be set again below.
    QVERIFY(!d->documentSearchState()->isValid());
    d->unlockDocumentSearchState();
    d->setDocumentSearchState(VyPDFDocumentTextSearchResult("abc", 0, 0));
    QCOMPARE(d->documentSearchState()->text, QString("abc"));
    d->lockDocumentSearchState();
    // Resetting works in spite of the lock, which holds back only new states.
    d->resetDocumentTextSearch();
    QVERIFY(!d->documentSearchState()->isValid());
    // The comment search has a lock of its own, with the same rule: setting does nothing until it
    // is released.
    d->lockAnnotationSearchState();
    d->setAnnotationSearchState(VyPDFAnnotationTextSearchResult("x", d->handle(), VyPDFComment(), 0, 0));
    QVERIFY(d->annotationSearchState()->text.isEmpty());
    d->unlockAnnotationSearchState();
    d->setAnnotationSearchState(VyPDFAnnotationTextSearchResult("x", d->handle(), VyPDFComment(), 0, 0));
    QVERIFY(d->annotationSearchState()->isValid());
    d->resetAnnotationTextSearch();
    QVERIFY(!d->annotationSearchState()->isValid());
}

void TstVyPDFSearch::metaText()
{
    W pdf;
    // The author is a hex string in UTF-16 with its byte order mark: 004A is J and 00F6 is ö. The
    // title is a plain string, so both encodings are read.
    const int info = pdf.add("<< /Title (A title) /Author <FEFF004A00F6> >>");
    pdf.setTrailerEntries("/Info " + W::ref(info));
    pdf.addPage("/MediaBox [0 0 100 100]");
    VyTextTestDocument doc;
    doc.open(pdf.build());
    QCOMPARE(doc.document()->metaText(0), QString("A title"));
    QCOMPARE(doc.document()->metaText(1), QString::fromUtf8("Jö"));
    // An entry the document lacks and a negative index both give an empty text, so callers need
    // not check first.
    QCOMPARE(doc.document()->metaText(2), QString());
    QCOMPARE(doc.document()->metaText(8), QString());
    QCOMPARE(doc.document()->metaText(-1), QString());
}

// A GUI application is needed here, because copyAndPagesWithText() reads the clipboard through
// QGuiApplication.
QTEST_MAIN(TstVyPDFSearch)
#include "tst_vypdfsearch.moc"
