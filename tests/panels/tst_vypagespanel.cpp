// The pages panel: the grid with its edit buttons, the selection by keys,
// the thumbnails drawn on the panel's own worker, and the page edits
// checked in the saved file by qpdf and pdftotext.

#include "VyPDFDocumentViewSidePanels.h"
#include "VyPDFPagesSideMenu.h"
#include "VyPDFPagesView.h"

#include "VyViewTestUtil.h"

#include "VyPeerProgram.h"
#include "VyTestModalAnswers.h"
#include "VyTestPdfWriter.h"

#include "VyPDFDocumentViewFormField.h"
#include "VyPDFDocumentViewInteraction.h"
#include "VyPDFNewDocumentPagesDialog.h"
#include "VyPDFPage.h"
#include "VyPrintPDFDocumentsArguments.h"
#include "VyCommandId.h"
#include "VyReport.h"
#include "VySideMenu.h"
#include "VyUserPrompts.h"
#include "../common/VyRestrictedTestPdf.h"

#include <QAction>
#include <QElapsedTimer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QToolButton>

#include <atomic>
#include <limits>
#include <thread>

namespace {

// A document whose page i shows the text "Page i+1" (pdftotext reads it
// back), 200 × 300 pt, page 3 (index 2) turned by p_rotateThird degrees.
QString numberedPdf(const QString &p_path, int p_pages, int p_rotateThird = 0)
{
    VyTestPdfWriter pdf;
    // The third argument is the index of the page to turn; -1 turns none, so a call without
    // p_rotateThird gives upright pages throughout.
    pdf.addNumberedPages(p_pages, "Page ", p_rotateThird ? 2 : -1, p_rotateThird);
    pdf.write(p_path);
    return p_path;
}

// The text of each page of a file, trimmed (pdftotext ends every page with
// a form feed).
QStringList pageTexts(const QString &p_path, int p_pages)
{
    // The file name "-" makes pdftotext write to standard output instead of a file beside the PDF.
    const VyPeerRun run = runPeer(QStringLiteral("pdftotext"), {p_path, QStringLiteral("-")});
    QStringList texts = QString::fromUtf8(run.output).split(QLatin1Char('\f'));
    for (QString &text : texts)
        text = text.simplified();
    // Splitting leaves an empty entry behind the last form feed. Only the tail beyond p_pages is
    // cut; empty entries before it stay, because they stand for blank pages and the tests count on
    // them.
    while (texts.size() > p_pages)
        texts.removeLast();
    return texts;
}

// The /Rotate of every page by qpdf --json; empty when qpdf fails.
QList<int> pageRotations(const QString &p_path)
{
    // The JSON is read in two steps: "pages" lists the page objects in page order, and the second
    // element of the "qpdf" array maps "obj:" plus such a reference to the object itself. When
    // qpdf gives no valid JSON, each lookup falls through to an empty value and the list stays
    // empty.
    const VyPeerRun run = runPeer(QStringLiteral("qpdf"), {QStringLiteral("--json"), p_path});
    QList<int> rotations;
    const QJsonObject root = QJsonDocument::fromJson(run.output).object();
    const QJsonArray pages = root.value(QStringLiteral("pages")).toArray();
    const QJsonObject objects = root.value(QStringLiteral("qpdf")).toArray().at(1).toObject();
    for (const QJsonValue &page : pages) {
        const QString ref = page.toObject().value(QStringLiteral("object")).toString();
        const QJsonObject dict =
                objects.value(QStringLiteral("obj:") + ref).toObject().value(QStringLiteral("value")).toObject();
        // This reads the entry in the page's own dictionary; a page without /Rotate counts as 0.
        rotations << dict.value(QStringLiteral("/Rotate")).toInt();
    }
    return rotations;
}

bool havePeers()
{
    // qpdf counts as present when it prints a version, pdftotext when it ends with exit code 0.
    // Tests that read back a saved file skip themselves when either is absent.
    return !runPeer(QStringLiteral("qpdf"), {QStringLiteral("--version")}).output.isEmpty()
           && runPeer(QStringLiteral("pdftotext"), {QStringLiteral("-v")}).exitCode == 0;
}

} // namespace

// Tests the pages panel against a real view and document. Most tests get both from makePanel(),
// set a selection through select(), call the panel's handlers directly or send keys to the scene,
// and then look at the scene, the document or the file written by save(). Thumbnails arrive from a
// worker, so tests wait for them with QTRY macros or a signal spy instead of reading them straight
// away.
class TstVyPagesPanel : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    // Shared by the views of all tests here; a command added to it in one test is therefore seen
    // by the view that test builds afterwards.
    VyCommandManager m_root;

    // Members are destroyed in reverse order, so the panel, declared last, goes before the view it
    // was built on. Swapping the two would leave the panel with a dead view for a moment.
    struct Fixture
    {
        std::unique_ptr<VyPDFDocumentView> view;
        std::unique_ptr<VyPDFPagesSideMenu> panel;
        VyPDFPagesScene *scene() const { return panel->pagesView()->pagesScene(); }
    };

    // A view over the file and a pages panel of it shown on its own at the
    // size, initialised.
    Fixture makePanel(const QString &p_path, const QSize &p_size = QSize(250, 800))
    {
        Fixture f;
        f.view.reset(vyViewMakeView(p_path, &m_root, QSize(800, 600)));
        f.panel = std::make_unique<VyPDFPagesSideMenu>(nullptr, f.view.get());
        f.panel->resize(p_size);
        f.panel->show();
        // A panel that does not show gives a warning and not a failed check, because QVERIFY
        // returns without a value and cannot stand in a function that returns a Fixture.
        if (!QTest::qWaitForWindowExposed(f.panel.get()))
            qWarning("panel not shown");
        return f;
    }

    QString path(const QString &p_name) const { return m_dir.filePath(p_name); }

    void press(Fixture &p_f, int p_key, Qt::KeyboardModifiers p_modifiers = Qt::NoModifier)
    {
        // The event goes straight to the scene and is handled before sendEvent() returns, so
        // neither keyboard focus nor an active window is needed.
        QKeyEvent event(QEvent::KeyPress, p_key, p_modifiers);
        QCoreApplication::sendEvent(p_f.scene(), &event);
    }

    void select(Fixture &p_f, const QList<int> &p_pages, int p_main)
    {
        // The cells are set one by one after the old selection is cleared. p_main becomes the main
        // page only if it is also in p_pages: select(f, {5}, 2) selects page 5 and leaves no main
        // page, which the edit rows make use of.
        p_f.scene()->clearPageSelection(true);
        for (int p : p_pages)
            p_f.scene()->cellOfPage(p)->setSelectionState(p == p_main ? VyPDFPageGraphicItem::Main
                                                                      : VyPDFPageGraphicItem::Selected);
    }

    // Saves the document and returns the file.
    QString save(Fixture &p_f, const QString &p_name)
    {
        const QString out = path(p_name);
        // The result 0 means saved. A failure is only a warning here; the caller notices it when
        // it checks the file with qpdf.
        const int result = p_f.view->pdfDocument()->saveAs(out, 0, nullptr, true, false, 4);
        if (result != 0)
            qWarning("save failed: %d", result);
        return out;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(vyStartViewTest());
        VyPDFDocumentViewInteraction::install();
        VyPDFDocumentViewSidePanels::install();
    }

    // Runs after each test function and each of its data rows, so a prompt replaced in one test,
    // such as openFileName, does not reach the next.
    void cleanup() { VyUserPrompts::reset(); }

    // The view's own pages panel sits in the "pages" tab.
    void panelIsInThePagesTab()
    {
        std::unique_ptr<VyPDFDocumentView> view(vyViewMakeView(vyViewTestPdf(m_dir, 3), &m_root, QSize(800, 600)));
        auto *panel =
                qobject_cast<VyPDFPagesSideMenu *>(view->leftSideMenu()->tab(QStringLiteral("pages"))->contentWidget());
        QVERIFY(panel);
        QCOMPARE(panel->sideMenuId(), 6);
        // The panel in the tab stays uninitialised until its tab is opened, so a view whose pages
        // tab is closed does not pay for the grid.
        QVERIFY(!panel->isInitialised());
        view->leftSideMenu()->setTabActive(QStringLiteral("pages"), true);
        // Opening the tab may initialise the panel only after events have been handled, hence the
        // wait.
        QTRY_VERIFY(panel->isInitialised());
        QCOMPARE(panel->pagesView()->pagesScene()->pageCount(), 3);
    }

    void grid_data()
    {
        QTest::addColumn<int>("pages");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("sizeIndex");
        QTest::addColumn<bool>("edit");
        QTest::addColumn<int>("mainPage");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("insertButtons");
        QTest::addColumn<int>("buttonSide");
        // 3 columns of 100 need 3·100 + 4·22 = 388 in edit mode.
        QTest::newRow("7 pages, 3 columns, edit") << 7 << 404 << 3 << true << -1 << 3 << 10 << 22;
        // The panel's full width is not available to the cells: 404 would hold four columns of
        // 100, yet three are expected, while 416 in the next row gives four.
        QTest::newRow("the same, not editing") << 7 << 404 << 3 << false << -1 << 3 << 0 << 22;
        QTest::newRow("4 columns without edit") << 7 << 416 << 3 << false << -1 << 4 << 0 << 22;
        QTest::newRow("100 px: one column") << 7 << 100 << 3 << false << -1 << 1 << 0 << 22;
        // In a single column the inserts lie above, between and below the pages, which makes 5 + 1
        // = 6.
        QTest::newRow("one column, edit: 6 inserts for 5 pages") << 5 << 100 << 3 << true << -1 << 1 << 6 << 22;
        // Three columns of 100 would need 388 with the gaps for the insert buttons, more than 316.
        // Two need 2·100 + 3·22 = 266 and fit. The 7 pages then fill 4 rows with 3 + 3 + 3 + 2 =
        // 11 insert buttons.
        QTest::newRow("edit drops a column to fit") << 7 << 316 << 3 << true << -1 << 2 << 11 << 22;
        // The gaps stay 22 wide although the buttons of the selection shrink to 14: three cells of
        // 40 take 3·40 + 4·22 = 208, a fourth would need 270 and 250 is too little.
        QTest::newRow("cells of 40: buttons of 14") << 7 << 250 << 0 << true << 1 << 3 << 10 << 14;
        // Two cells of 60 take 2·60 + 3·22 = 186; a third would bring it to 268.
        QTest::newRow("cells of 60: buttons of 22") << 7 << 250 << 1 << true << 1 << 2 << 11 << 22;
    }
    void grid()
    {
        QFETCH(int, pages);
        QFETCH(int, width);
        QFETCH(int, sizeIndex);
        QFETCH(bool, edit);
        QFETCH(int, mainPage);
        QFETCH(int, columns);
        QFETCH(int, insertButtons);
        QFETCH(int, buttonSide);
        Fixture f = makePanel(vyViewTestPdf(m_dir, pages), QSize(width, 600));
        QVERIFY(f.panel->isInitialised());
        // The size can only be stepped down here, so a row's sizeIndex must not lie above the
        // index the panel starts with.
        while (f.panel->thumbnailSizeIndex() > sizeIndex)
            f.panel->onActionThumbsSizeDecTriggered();
        // setChecked() emits toggled but not triggered, so the handler is called directly as well.
        // The other tests enter edit mode the same way.
        f.panel->editAction()->setChecked(edit);
        f.panel->onActionEdit(edit);
        if (mainPage >= 0)
            f.scene()->selectPage(mainPage, false);
        QCOMPARE(f.scene()->columns(), columns);
        // The division rounds up, so a partly filled last row counts: 7 pages in 3 columns give 9
        // / 3 = 3 rows.
        QCOMPARE(f.scene()->rows(), (pages + columns - 1) / columns);
        QCOMPARE(f.scene()->insertButtons().size(), insertButtons);
        // The buttons of the selection need both edit mode and a main page; the insert buttons
        // above need edit mode alone.
        QCOMPARE(f.scene()->selectionButtons().size(), edit && mainPage >= 0 ? 5 : 0);
        if (mainPage >= 0) {
            VyPDFPageEditActionButtonGraphicItem *del = f.scene()->selectionButton(VyPDFPageEditAction::Delete);
            QCOMPARE(del->rect().size(), QSizeF(buttonSide, buttonSide));
            QCOMPARE(del->pageIndex(), mainPage);
            // The move buttons of a grid of columns lie below the page,
            // turned.
            VyPDFPageEditActionButtonGraphicItem *lower = f.scene()->selectionButton(VyPDFPageEditAction::MoveLower);
            QCOMPARE(lower->rect().top(), f.scene()->cellOfPage(mainPage)->rect().bottom());
            QVERIFY(lower->isIconRotated());
        }
        // The insert buttons name every gap once, from 0 to the page count.
        QSet<int> gaps;
        // The gap at the end of a row is also the gap before the next row, so two buttons carry
        // the same number. The set folds them: 7 pages in 3 columns have 10 buttons, 2 of them
        // repeats, which leaves the 8 gaps 0 to 7.
        for (VyPDFPageEditActionButtonGraphicItem *b : f.scene()->insertButtons())
            gaps.insert(b->pageIndex());
        if (edit)
            QCOMPARE(gaps.size(), pages + 1);
    }

    // The thumbnails of a quarter-turned view are fitted with width and
    // height swapped.
    void quarterTurnedViewSwapsSides()
    {
        Fixture f = makePanel(vyViewTestPdf(m_dir, 2), QSize(250, 600));
        const QSizeF upright = f.scene()->cellOfPage(0)->thumbnail()->rect().size();
        QVERIFY(upright.height() > upright.width());
        f.view->currentSingleView()->setRotation(1);
        // The thumbnail follows the view's rotation through the event loop, so its new size may be
        // read only after this wait.
        QTRY_COMPARE(f.scene()->cellOfPage(0)->thumbnail()->rotation(), 1);
        const QSizeF turned = f.scene()->cellOfPage(0)->thumbnail()->rect().size();
        QVERIFY(turned.width() > turned.height());
        // The sides must swap without distorting the page: a page fitted at 2:3 has to come out at
        // 3:2. The small tolerance leaves room for sizes that do not divide evenly.
        QVERIFY(qAbs(turned.width() / turned.height() - upright.height() / upright.width()) < 0.02);
    }

    void keys_data()
    {
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<int>("main");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QList<int>>("expected");
        QTest::addColumn<int>("expectedMain");
        const int shift = int(Qt::ShiftModifier);
        // The main page is the moving end of the selection: the step goes from 5 to 6, page 6
        // joins, and the main mark moves along with it.
        QTest::newRow("Shift+Right extends 3-5")
                << QList<int> {3, 4, 5} << 5 << int(Qt::Key_Right) << shift << QList<int> {3, 4, 5, 6} << 6;
        // The step starts at the main page and not at the last page of the selection, so 4 is
        // added and 6 stays selected.
        QTest::newRow("Shift+Left from 5 with 6")
                << QList<int> {5, 6} << 5 << int(Qt::Key_Left) << shift << QList<int> {4, 5, 6} << 4;
        // Without a main page there is nothing to step from, so the first arrow key picks page 0
        // and not the page a row further down.
        QTest::newRow("no main: page 0") << QList<int>() << -1 << int(Qt::Key_Down) << 0 << QList<int> {0} << 0;
        QTest::newRow("Right moves") << QList<int> {2, 3} << 3 << int(Qt::Key_Right) << 0 << QList<int> {4} << 4;
        // A row is two pages here, so Down leads from 1 to 1 + 2 = 3.
        QTest::newRow("Down by a row") << QList<int> {1} << 1 << int(Qt::Key_Down) << 0 << QList<int> {3} << 3;
        // One row up from page 1 would be -1; the step is clamped to the first page.
        QTest::newRow("Up stops at 0") << QList<int> {1} << 1 << int(Qt::Key_Up) << 0 << QList<int> {0} << 0;
        QTest::newRow("End") << QList<int> {1} << 1 << int(Qt::Key_End) << 0 << QList<int> {7} << 7;
        QTest::newRow("Shift+Home") << QList<int> {2} << 2 << int(Qt::Key_Home) << shift << QList<int> {0, 1, 2} << 0;
        // Selecting everything leaves the main page where it was, so the view has no reason to
        // jump.
        QTest::newRow("Ctrl+A") << QList<int> {2} << 2 << int(Qt::Key_A) << int(Qt::ControlModifier)
                                << QList<int> {0, 1, 2, 3, 4, 5, 6, 7} << 2;
    }
    void keys()
    {
        QFETCH(QList<int>, selected);
        QFETCH(int, main);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QList<int>, expected);
        QFETCH(int, expectedMain);
        // Two columns of 100.
        Fixture f = makePanel(vyViewTestPdf(m_dir, 8), QSize(230, 600));
        // The expected pages for Up and Down hold for two columns only, so the layout is checked
        // before a key is sent.
        QCOMPARE(f.scene()->columns(), 2);
        select(f, selected, main);
        press(f, key, Qt::KeyboardModifiers(modifiers));
        QCOMPARE(f.scene()->selectedPages(), expected);
        QVERIFY(f.scene()->mainSelectedItem());
        QCOMPARE(f.scene()->mainSelectedItem()->pageIndex(), expectedMain);
    }

    // Clicks select; the view goes to the main page; print is enabled with
    // a selection.
    void mainPageMovesTheView()
    {
        Fixture f = makePanel(vyViewTestPdf(m_dir, 8));
        QVERIFY(!f.panel->printAction()->isEnabled());
        f.scene()->selectPage(5, false);
        // The view follows the selection with a delay, so its page is polled; the action's state
        // can be read once the page has arrived.
        QTRY_COMPARE(f.view->currentSingleView()->actualPageNr(), 5);
        QVERIFY(f.panel->printAction()->isEnabled());
        QTRY_VERIFY(f.scene()->cellOfPage(5)->isFrameVisible());
        QVERIFY(!f.scene()->cellOfPage(0)->isFrameVisible());
    }

    // Print hands the selected pages as runs to the print command of the
    // view, through the dialog (it prints nothing by itself).
    void printPresetsTheSelectedRuns()
    {
        // Records what the panel passes to the print command, so the test can look at the
        // arguments without a printer. It has to be in m_root before the action is triggered.
        struct PrintCommand : VyCommand
        {
            using VyCommand::VyCommand;
            QList<QPair<int, int>> ranges;
            // Neither default is a value the test expects, -1 here and false below, so a command
            // that never ran fails the comparisons.
            int rangeType = -1;
            bool useSettings = false;
            VyPDFDocumentView *view = nullptr;
            int doExecute() override
            {
                // Arguments of another type end with the non-zero result 3 and leave the recorded
                // values at their defaults.
                auto *arguments = dynamic_cast<VyPrintPDFDocumentsArguments *>(this->arguments());
                if (!arguments)
                    return 3;
                ranges = arguments->printSettings.customPageRanges();
                rangeType = arguments->printSettings.pageRangeType();
                useSettings = arguments->useSettings;
                view = arguments->documentView;
                return 0;
            }
        };
        auto *command = new PrintCommand(VyCommandId::PrintViewDocument, nullptr);
        QVERIFY(m_root.addCommand(command));
        Fixture f = makePanel(vyViewTestPdf(m_dir, 10));
        QVERIFY(!f.panel->printAction()->isEnabled());
        select(f, {1, 2, 3, 6, 8}, 6);
        // select() sets the state on the cells directly, so the print action is brought up to date
        // by hand before its state is checked.
        f.panel->updatePrintActionEnabled();
        QVERIFY(f.panel->printAction()->isEnabled());
        f.panel->printAction()->trigger();
        // Neighbouring pages are joined into runs with both ends included, counted from 0: 1, 2,
        // 3, 6, 8 become 1-3, 6-6 and 8-8.
        QCOMPARE(command->ranges, (QList<QPair<int, int>> {{1, 3}, {6, 6}, {8, 8}}));
        QCOMPARE(command->rangeType, 2);
        QVERIFY(command->useSettings);
        QCOMPARE(command->view, f.view.get());
    }

    // Painting never waits for the engine: another thread holds the lock
    // while the panel paints.
    void paintsWhileTheEngineIsBusy()
    {
        Fixture f = makePanel(vyViewTestPdf(m_dir, 8));
        f.panel->onActionThumbsSizeIncTriggered();
        // A first grab before the lock is taken keeps the cost of the very first painting out of
        // the measured times.
        f.panel->pagesView()->viewport()->grab();
        std::atomic<bool> locked {false}, release {false};
        // The thread takes the engine lock and keeps it until release is set, so any painting that
        // needed the engine would hang or run far over the limit.
        std::thread holder([&] {
            const VyPDFEngineLocker locker;
            locked = true;
            while (!release)
                std::this_thread::yield();
        });
        // Without this wait the grabs could run before the lock is held and would prove nothing.
        while (!locked)
            std::this_thread::yield();
        // The best of three (the machine may be busy with other work).
        qint64 elapsed = std::numeric_limits<qint64>::max();
        QImage grab;
        for (int i = 0; i < 3; ++i) {
            QElapsedTimer timer;
            timer.start();
            // grab() paints the viewport within the call, so the timer covers the whole painting.
            grab = f.panel->pagesView()->viewport()->grab().toImage();
            elapsed = qMin(elapsed, timer.elapsed());
        }
        // The thread is released and joined before the checks below. A failing QVERIFY returns
        // from the test, and destroying a std::thread that is still joinable ends the program.
        release = true;
        holder.join();
        QVERIFY(!grab.isNull());
        // 16 ms is about one frame at 60 frames a second.
        QVERIFY2(elapsed <= 16, qPrintable(QString::number(elapsed)));
    }

    // A page turned by /Rotate 90 is drawn turned, like mutool draws it.
    void rotatedPageThumbnail()
    {
        const QString file = numberedPdf(path(QStringLiteral("rot.pdf")), 3, 90);
        Fixture f = makePanel(file);
        VyPDFPageThumbnailGraphicItem *thumb = f.scene()->cellOfPage(2)->thumbnail();
        // The worker draws the thumbnail in its own time, so a null image means not drawn yet and
        // is waited out for up to 5 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(!thumb->image().isNull(), 5000);
        const QImage image = thumb->image();
        // Landscape: 300 × 200 turned.
        QVERIFY(image.width() > image.height());
        // The blue band at the page's top lies on the right after a
        // clockwise quarter turn.
        const QColor right = image.pixelColor(image.width() - 3, image.height() / 2);
        const QColor left = image.pixelColor(2, image.height() / 2);
        QVERIFY2(right.blue() > 200 && right.red() < 60, qPrintable(right.name()));
        QVERIFY2(left.red() > 200, qPrintable(left.name()));

        const QString png = path(QStringLiteral("rot.png"));
        // The image is held in device pixels. Dividing by the ratio gives the height on screen,
        // which mutool is asked for: 200 rows at a ratio of 2 are 100.
        const double height = image.height() / image.devicePixelRatio();
        const VyPeerRun run =
                runPeer(QStringLiteral("mutool"),
                        {QStringLiteral("draw"), QStringLiteral("-q"), QStringLiteral("-o"), png, QStringLiteral("-h"),
                         QString::number(qRound(height)), file, QStringLiteral("3")});
        // The skip comes after the colour checks, so those still count on a machine without
        // mutool.
        if (run.exitCode != 0)
            QSKIP("mutool is not available");
        const QImage peer(png);
        // The two programs may round the page size differently, so 2 pixels are allowed.
        QVERIFY(qAbs(peer.width() - image.width() / image.devicePixelRatio()) <= 2);
        QVERIFY(qAbs(peer.height() - height) <= 2);
    }

    // Pages loaded only for their thumbnails are given back; the cells below
    // the view are drawn ahead, those far below are not.
    void thumbnailPagesAreReleased()
    {
        Fixture f = makePanel(vyViewTestPdf(m_dir, 40), QSize(250, 400));
        VyPDFDocument *doc = f.view->pdfDocument();
        QTRY_VERIFY_WITH_TIMEOUT(!f.scene()->cellOfPage(6)->thumbnail()->image().isNull(), 5000);
        // The main view does not show page 6, so it has no need of its own to keep that page
        // loaded, and the check below speaks for the thumbnails alone.
        QVERIFY(!f.view->currentSingleView()->visiblePages().contains(6));
        // The release is checked once no page is pending; before that a page may still rightly be
        // loaded.
        QTRY_VERIFY_WITH_TIMEOUT(f.panel->pagesView()->pendingPages().isEmpty(), 5000);
        QVERIFY(!doc->isPageLoaded(6));
        // Two rows in view (about 3.5 rows of 100), one screen ahead: far
        // pages wait until they come near.
        QVERIFY(f.scene()->cellOfPage(39)->thumbnail()->image().isNull());
        QVERIFY(!f.panel->pagesView()->pendingPages().contains(39));
        QVERIFY(f.panel->pagesView()->imageBytes() <= VyPDFPagesView::ImageBudget);
    }

    // Over the image budget the thumbnails farthest from the view go first;
    // those in view stay even when they alone fill it.
    void imageBudgetDropsTheFarthest()
    {
        Fixture f = makePanel(vyViewTestPdf(m_dir, 40), QSize(250, 400));
        VyPDFPagesView *view = f.panel->pagesView();
        QCOMPARE(f.scene()->columns(), 2);
        // Both ends are included: range(0, 9) is ten pages.
        const auto range = [](int p_first, int p_last) {
            QList<int> pages;
            for (int p = p_first; p <= p_last; ++p)
                pages << p;
            return pages;
        };
        // Rows 0-3 in view (pages 0-7), one screen below drawn ahead.
        QTRY_VERIFY_WITH_TIMEOUT(view->pendingPages().isEmpty() && view->imagePages().size() > 10, 5000);
        QCOMPARE(view->imagePages().mid(0, 11), range(0, 10));
        // The average stands for one image, so budgets can be given as a number of thumbnails
        // whatever the screen's pixel ratio is.
        const qint64 one = view->imageBytes() / view->imagePages().size();
        // Ten images fit. The eight in view stay, then pages 8 and 9 in the nearest row below;
        // page 10, a row further, is dropped. The new budget takes effect within the call, so
        // nothing is waited for.
        view->setImageBudget(10 * one);
        QCOMPARE(view->imagePages(), range(0, 9));
        QVERIFY(f.scene()->existingCell(10)->thumbnail()->image().isNull());
        QVERIFY(!f.scene()->existingCell(9)->thumbnail()->image().isNull());

        // At the bottom the top rows are the farthest; row 4 stays.
        QScrollBar *bar = view->verticalScrollBar();
        bar->setValue(bar->maximum());
        QTRY_VERIFY_WITH_TIMEOUT(view->pendingPages().isEmpty() && view->imagePages().contains(39), 5000);
        // The eight pages in view leave room for two more. Of the ten kept before, 8 and 9 are the
        // nearest to the bottom rows, so 0 to 7 are dropped. Pages 30 and 31 are missing because
        // drawing ahead does not go upwards.
        QCOMPARE(view->imagePages(), range(8, 9) + range(32, 39));
        QVERIFY(view->imageBytes() <= view->imageBudget());

        // A budget below what is in view keeps the pages in view alone.
        view->setImageBudget(2 * one);
        // Two images do not cover the eight in view, so the budget is exceeded on purpose and just
        // the two outside go.
        QCOMPARE(view->imagePages(), range(32, 39));
        QVERIFY(!f.scene()->existingCell(32)->thumbnail()->image().isNull());
    }

    // A report of type 2 naming page 4 draws only thumbnail 4 again.
    void changeReportRedrawsItsPage()
    {
        Fixture f = makePanel(vyViewTestPdf(m_dir, 8));
        QTRY_VERIFY_WITH_TIMEOUT(!f.scene()->cellOfPage(4)->thumbnail()->image().isNull(), 5000);
        // The thumbnails in sight must have arrived before the spy is set up, otherwise a late one
        // would be taken for a redraw caused by the report.
        for (int p = 0; p < 8; ++p)
            QTRY_VERIFY_WITH_TIMEOUT(!f.scene()->cellOfPage(p)->thumbnail()->image().isNull()
                                             || !f.scene()->cellOfPage(p)->isVisible(),
                                     5000);
        QSignalSpy ready(f.panel->pagesView(), &VyPDFPagesView::sThumbnailReady);
        VyReport report(VyReportSource(VyReportSource::Interaction, -1));
        report.addEntity(new VyPageAssociatedReportEntity(4));
        report.setType(VyReport::Changed);
        f.panel->receiveReport(&report);
        // The old image is dropped within the call, while the neighbour keeps its own.
        QVERIFY(f.scene()->cellOfPage(4)->thumbnail()->image().isNull());
        QVERIFY(!f.scene()->cellOfPage(3)->thumbnail()->image().isNull());
        // No page is pending straight after the report; the new drawing comes while the spy's wait
        // runs the event loop.
        QCOMPARE(f.panel->pagesView()->pendingPages(), QList<int>());
        QVERIFY(ready.wait(5000));
        QCOMPARE(ready.takeFirst().at(0).toInt(), 4);
        // No second signal may follow, which shows that the report did not set off a redraw of
        // other pages.
        QVERIFY(!ready.wait(100));
        QVERIFY(!f.scene()->cellOfPage(4)->thumbnail()->image().isNull());
    }

    void edits_data()
    {
        QTest::addColumn<int>("pages");
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("page");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QList<int>>("rotations");
        QTest::addColumn<int>("main");
        const int del = VyPDFPageEditAction::Delete;
        // The button belongs to page 2 while only 5 is selected, so the clicked page joins the
        // selection: indices 2 and 5, the texts Page 3 and Page 6, are gone. The main page is then
        // 2, the place of the clicked page.
        QTest::newRow("delete 2 and 5 of 8") << 8 << QList<int> {5} << del << 2
                                             << QStringList {"Page 1", "Page 2", "Page 4", "Page 5", "Page 7", "Page 8"}
                                             << QList<int> {0, 0, 0, 0, 0, 0} << 2;
        // Nothing follows the deleted page, so the main page falls back to the new last one.
        QTest::newRow("delete the last page")
                << 3 << QList<int>() << del << 2 << QStringList {"Page 1", "Page 2"} << QList<int> {0, 0} << 1;
        // The main page goes along with the moved page, from 2 to 3.
        QTest::newRow("MoveHigher 2 of 5")
                << 5 << QList<int>() << int(VyPDFPageEditAction::MoveHigher) << 2
                << QStringList {"Page 1", "Page 2", "Page 4", "Page 3", "Page 5"} << QList<int> {0, 0, 0, 0, 0} << 3;
        // The first page cannot move further down in number. A main of -1 on a row that does not
        // rotate stands for no change, so the document must stay unmodified.
        QTest::newRow("MoveLower 0: nothing")
                << 3 << QList<int>() << int(VyPDFPageEditAction::MoveLower) << 0
                << QStringList {"Page 1", "Page 2", "Page 3"} << QList<int> {0, 0, 0} << -1;
        // Page 2 starts at 270, and a quarter turn more is 360, which is stored as 0. The selected
        // page 1 turns too, from 0 to 90.
        QTest::newRow("rotate right 3 gives 0")
                << 4 << QList<int> {1} << int(VyPDFPageEditAction::RotateRight) << 2
                << QStringList {"Page 1", "Page 2", "Page 3", "Page 4"} << QList<int> {0, 90, 0, 0} << -1;
        // A quarter turn left from 0 wraps to 270. Page 2 shows 270 because it was written that
        // way; it is not part of the edit.
        QTest::newRow("rotate left 0 gives 3")
                << 3 << QList<int>() << int(VyPDFPageEditAction::RotateLeft) << 0
                << QStringList {"Page 1", "Page 2", "Page 3"} << QList<int> {270, 0, 270} << -1;
    }
    void edits()
    {
        QFETCH(int, pages);
        QFETCH(QList<int>, selected);
        QFETCH(int, kind);
        QFETCH(int, page);
        QFETCH(QStringList, texts);
        QFETCH(QList<int>, rotations);
        QFETCH(int, main);
        if (!havePeers())
            QSKIP("qpdf or pdftotext is not available");
        const QString name = QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_');
        // Page 3 of the rotation rows stands at 270 already.
        Fixture f = makePanel(numberedPdf(path(name + QStringLiteral(".pdf")), pages, 270));
        f.panel->editAction()->setChecked(true);
        f.panel->onActionEdit(true);
        // The clicked page is in none of the selected lists, so no page is main before the click
        // and the handler has to add it by itself.
        select(f, selected, page);
        // Rotation rows have a main of -1 as well, but they do change the document, so they are
        // left out here.
        const bool movedNothing =
                main < 0 && kind != VyPDFPageEditAction::RotateLeft && kind != VyPDFPageEditAction::RotateRight;
        f.panel->onPageEditActionButtonClicked(kind, page);
        QCOMPARE(f.view->document()->isModified(), !movedNothing);
        if (main >= 0) {
            QVERIFY(f.scene()->mainSelectedItem());
            QCOMPARE(f.scene()->mainSelectedItem()->pageIndex(), main);
        }
        QCOMPARE(f.scene()->pageCount(), texts.size());
        const QString out = save(f, name + QStringLiteral("-out.pdf"));
        // Holds what qpdf had to say, so that a failed check shows it.
        QByteArray report;
        QVERIFY2(qpdfCheckClean(out, &report), report.constData());
        QCOMPARE(pageTexts(out, texts.size()), texts);
        QList<int> expectedRotations = rotations;
        // Rows that move or delete ignore their rotations column. The page written at 270 must
        // take its rotation along, so the expected value is found by its text: in the MoveHigher
        // row Page 3 ends at index 3 and 270 is expected there.
        if (kind != VyPDFPageEditAction::RotateLeft && kind != VyPDFPageEditAction::RotateRight)
            for (int i = 0; i < texts.size(); ++i)
                expectedRotations[i] = texts[i] == QLatin1String("Page 3") ? 270 : 0;
        QCOMPARE(pageRotations(out), expectedRotations);
    }

    // A document whose protection forbids assembling pages keeps them while
    // it was opened with its user password: the user is told why. The
    // owner password lifts the restriction.
    void restrictedDocumentKeepsItsPages_data() { VyRestrictedTestPdf::addPasswordRows(); }
    void restrictedDocumentKeepsItsPages()
    {
        QFETCH(QByteArray, password);
        QFETCH(bool, permitted);
        const QString restricted = path(QStringLiteral("restricted.pdf"));
        // The file is written by the first password row and used again by the next, since m_dir
        // lasts as long as the test object.
        if (!QFileInfo::exists(restricted) && !VyRestrictedTestPdf::write(vyViewTestPdf(m_dir, 3), restricted))
            QSKIP("qpdf is not installed");
        QStringList shown;
        VyRestrictedTestPdf::collectMessages(&shown);
        // The fixture is put together by hand because makePanel() has no way to pass a password.
        Fixture f;
        f.view.reset(new VyPDFDocumentView(nullptr, new VyPDFDocument(restricted, QString::fromUtf8(password), nullptr),
                                           &m_root));
        f.view->show();
        f.panel = std::make_unique<VyPDFPagesSideMenu>(nullptr, f.view.get());
        f.panel->resize(250, 800);
        f.panel->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.panel.get()));
        f.panel->editAction()->setChecked(true);
        f.panel->onActionEdit(true);
        select(f, {1}, 1);
        f.panel->onPageEditActionButtonClicked(VyPDFPageEditAction::Delete, 1);
        QCOMPARE(f.view->pdfDocument()->pageCount(), permitted ? 2 : 3);
        // A refused edit gives exactly one message, a permitted one none.
        QCOMPARE(shown.size(), permitted ? 0 : 1);
        if (!permitted)
            QVERIFY2(shown.first().contains("inserting, deleting, moving or rotating pages"),
                     qPrintable(shown.first()));
    }

    // Deleting every page leaves one empty page of the first page's box and
    // rotation.
    void deleteEveryPage()
    {
        if (!havePeers())
            QSKIP("qpdf or pdftotext is not available");
        VyTestPdfWriter pdf;
        // Only the first page is turned, so the rotation of the page that is left shows which page
        // it was modelled on.
        for (int i = 0; i < 3; ++i)
            pdf.addPage(QByteArray("/MediaBox [0 0 300 500]") + (i == 0 ? " /Rotate 90" : ""), QByteArray("0 0 m"));
        pdf.write(path(QStringLiteral("all.pdf")));
        Fixture f = makePanel(path(QStringLiteral("all.pdf")));
        f.panel->editAction()->setChecked(true);
        f.panel->onActionEdit(true);
        // The main page is 1 on purpose: a replacement modelled on the main or clicked page would
        // have no rotation and fail below.
        select(f, {0, 1, 2}, 1);
        f.panel->onPageEditActionButtonClicked(VyPDFPageEditAction::Delete, 1);
        QCOMPARE(f.view->pdfDocument()->pageCount(), 1);
        QCOMPARE(f.scene()->mainSelectedItem()->pageIndex(), 0);
        const QString out = save(f, QStringLiteral("all-out.pdf"));
        QVERIFY(qpdfCheckClean(out));
        QCOMPARE(pageRotations(out), QList<int> {90});
        double w = 0, h = 0;
        QVERIFY(f.view->pdfDocument()->pageBox(0, w, h, w, h));
        double l, t, r, b;
        f.view->pdfDocument()->pageBox(0, l, t, r, b);
        // The box is given without the page's rotation: 300 wide and 500 high, although the page
        // is turned by 90.
        QCOMPARE(r - l, 300.0);
        QCOMPARE(qAbs(t - b), 500.0);
    }

    // Two empty pages inserted after the last of ten: pages 10 and 11, the
    // last new one becomes the main page.
    void insertEmptyPagesAfterTheLast()
    {
        if (!havePeers())
            QSKIP("qpdf or pdftotext is not available");
        Fixture f = makePanel(numberedPdf(path(QStringLiteral("ten.pdf")), 10));
        f.panel->editAction()->setChecked(true);
        f.panel->onActionEdit(true);
        // The insert request opens a dialog and returns when that is closed, so the dialog is
        // answered from the first function while the second one runs. That function returns false
        // as long as no dialog is open. Gap 10 of ten pages is the one after the last.
        vyWhileRunning(
                []() {
                    auto *dialog = vyOpenWindowContent<VyPDFNewDocumentPagesDialog>();
                    if (!dialog)
                        return false;
                    dialog->findChild<QSpinBox *>(QStringLiteral("countSpinBox"))->setValue(2);
                    QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("createButton")), Qt::LeftButton);
                    return true;
                },
                [&f]() { f.panel->onPageEditActionButtonClicked(VyPDFPageEditAction::Insert, 10); });
        QCOMPARE(f.view->pdfDocument()->pageCount(), 12);
        QCOMPARE(f.scene()->mainSelectedItem()->pageIndex(), 11);
        const QString out = save(f, QStringLiteral("ten-out.pdf"));
        QVERIFY(qpdfCheckClean(out));
        const QStringList texts = pageTexts(out, 12);
        QCOMPARE(texts.mid(0, 2), (QStringList {"Page 1", "Page 2"}));
        QCOMPARE(texts.value(9), QStringLiteral("Page 10"));
        // value() gives an empty text for an index out of range too, so this relies on the page
        // count checked above.
        QCOMPARE(texts.value(10), QString());
        QCOMPARE(texts.value(11), QString());
    }

    // Pages with fields imported into a document without a form bring the
    // form along, and the view's form environment is made anew.
    void importedFieldsRenewTheFormEnvironment()
    {
        if (!havePeers())
            QSKIP("qpdf or pdftotext is not available");
        VyTestPdfWriter source;
        const int page = source.addPage("/MediaBox [0 0 200 300]", QByteArray("0 0 m"));
        // Field and widget are one object here, a text field called name. It becomes part of the
        // form by being listed under /Fields in the catalog's /AcroForm below.
        const int widget =
                source.addAnnotation(page, "/Subtype /Widget /FT /Tx /T (name) /Rect [10 10 150 40] /F 4 /P %P0%");
        source.setCatalogEntries("/AcroForm << /Fields [" + VyTestPdfWriter::ref(widget) + "] >>");
        QVERIFY(source.write(path(QStringLiteral("fields.pdf"))));

        Fixture f;
        // Built by hand because the document has to be created with a form field object, which the
        // test then expects to be replaced.
        f.view.reset(new VyPDFDocumentView(nullptr,
                                           new VyPDFDocument(numberedPdf(path(QStringLiteral("noform.pdf")), 2),
                                                             QString(), new VyPDFDocumentViewFormField),
                                           &m_root));
        f.view->resize(800, 600);
        f.view->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.view.get()));
        f.panel = std::make_unique<VyPDFPagesSideMenu>(nullptr, f.view.get());
        f.panel->resize(250, 800);
        f.panel->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.panel.get()));
        // Kept just to compare the address later. The import may have destroyed the object by
        // then, so it must not be used after the click.
        VyPDFDocumentViewFormField *before = f.view->documentViewFormField();
        QVERIFY(before);
        QVERIFY(!before->hasAcroForm());
        f.panel->editAction()->setChecked(true);
        f.panel->onActionEdit(true);
        // Answers the file dialog with the source file, so no file dialog waits for a user;
        // cleanup() takes the replacement out again.
        VyUserPrompts::functions().openFileName = [this](QWidget *, const QString &, const QString &, const QString &,
                                                         QString *) { return path(QStringLiteral("fields.pdf")); };
        vyWhileRunning(
                []() {
                    auto *dialog = vyOpenWindowContent<VyPDFNewDocumentPagesDialog>();
                    if (!dialog)
                        return false;
                    // The order is that of a user: the kind of import first, then the file, then
                    // create, which ends the dialog and lets the insert request go on.
                    QTest::mouseClick(dialog->findChild<QRadioButton *>(QStringLiteral("typeImportPDFRadioButton")),
                                      Qt::LeftButton);
                    QTest::mouseClick(dialog->findChild<QToolButton *>(QStringLiteral("pdfFileButton")),
                                      Qt::LeftButton);
                    QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("createButton")), Qt::LeftButton);
                    return true;
                },
                [&f]() { f.panel->onPageEditActionButtonClicked(VyPDFPageEditAction::Insert, 1); });
        // One page went into gap 1, between the two old ones, so it sits at index 1 and is the
        // main page.
        QCOMPARE(f.view->pdfDocument()->pageCount(), 3);
        QCOMPARE(f.scene()->mainSelectedItem()->pageIndex(), 1);
        VyPDFDocumentViewFormField *after = f.view->documentViewFormField();
        const QString out = save(f, QStringLiteral("noform-out.pdf"));
        QVERIFY(qpdfCheckClean(out));
        QList<VyQpdfField> fields;
        QVERIFY(qpdfFormFields(out, fields));
        // The field must be in the saved form and not only on the page, and it must be there once.
        QCOMPARE(fields.size(), 1);
        QVERIFY(after && after != before);
        QVERIFY(after->hasAcroForm());
        // The imported page has no text of its own, so an empty entry marks its place.
        QCOMPARE(pageTexts(out, 3), (QStringList {"Page 1", "", "Page 2"}));
    }

    // Outside edit mode every request is refused, the delete key too.
    void editsNeedEditMode()
    {
        Fixture f = makePanel(vyViewTestPdf(m_dir, 3));
        // A page is selected so that the delete key would have something to delete; the refusal
        // must come from the edit mode, which was never switched on.
        f.scene()->selectPage(1, false);
        f.panel->onPageEditActionButtonClicked(VyPDFPageEditAction::Delete, 1);
        press(f, Qt::Key_Delete);
        QCOMPARE(f.view->pdfDocument()->pageCount(), 3);
        // A refused request must not mark the document as changed either, or closing it would ask
        // to save nothing.
        QVERIFY(!f.view->document()->isModified());
    }
};

QTEST_MAIN(TstVyPagesPanel)
#include "tst_vypagespanel.moc"
