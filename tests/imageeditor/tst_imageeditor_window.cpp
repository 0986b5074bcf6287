// The image editor window on a real X server, driven by clicks and typing
// the way a user works it, while VyPDFImageEditor::editImage waits; and
// reached through "Edit" of an image on a page.

#include "../interaction/VyInteractionTestUtil.h"

#include "VyPDFImageEditorInterface.h"
#include "VyPDFImageTool.h"

#include "VyCustomTitlebarWindow.h"
#include "VyImageFilter.h"
#include "VyMenu.h"
#include "VyMessageBox.h"
#include "VyPDFImageEditor.h"
#include "VyPDFImageEditorGraphicsScene.h"
#include "VyPDFLibrary.h"
#include "VyRibbonCategory.h"
#include "VyTestPdfWriter.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>

namespace {

// Gives the editor while its window is visible, otherwise null, so it serves both as the condition
// of a step and as access to the editor. The steps look it up afresh because the editor exists
// only while editImage runs.
VyPDFImageEditor *openEditor()
{
    const QList<QWidget *> tops = QApplication::topLevelWidgets();
    for (QWidget *w : tops)
        if (auto *window = qobject_cast<VyCustomTitlebarWindow *>(w))
            if (auto *editor = qobject_cast<VyPDFImageEditor *>(window->centralWidget()))
                if (window->isVisible())
                    return editor;
    return nullptr;
}

// Null means that no box is visible. Steps use this both ways: to wait for a box to appear and to
// wait for it to be gone.
VyMessageBox *openMessageBox()
{
    const QList<QWidget *> tops = QApplication::topLevelWidgets();
    for (QWidget *w : tops)
        if (auto *box = qobject_cast<VyMessageBox *>(w))
            if (box->isVisible())
                return box;
    return nullptr;
}

// The editor must sit in a custom title bar window, as the cast is not checked. The button is
// found by its object name.
QPushButton *closeButtonOf(VyPDFImageEditor *p_editor)
{
    auto *window = qobject_cast<VyCustomTitlebarWindow *>(p_editor->window());
    return window->titlebar()->findChild<QPushButton *>(QStringLiteral("closeButton"));
}

// Sends a mouse event to the middle of the widget. A disabled button ignores it, which is why
// steps wait for isEnabled() before clicking one.
void click(QWidget *p_widget)
{
    QTest::mouseClick(p_widget, Qt::LeftButton, Qt::NoModifier, p_widget->rect().center());
}

// Steps run one after another from a timer, each once its condition holds.
// Actions are queued, so one that opens a modal loop (a message box, a menu)
// does not hold up the steps after it. A script that is stuck for 20 s gives
// up: it answers any box and discards the editor, so the test fails instead
// of hanging.
class UiScript : public QObject
{
public:
    // The timer is started here but ticks only while an event loop runs, which for these tests is
    // the one inside editImage. The steps are therefore queued between construction and that call.
    UiScript()
    {
        m_clock.start();
        m_timer.setInterval(5);
        connect(&m_timer, &QTimer::timeout, this, [this]() {
            // The limit counts from construction and covers the whole script, not a single step.
            // Once it is passed no further step runs.
            if (m_clock.elapsed() > 20000) {
                m_aborted = true;
                // A message box is closed before the editor is touched, because it is modal above
                // it. The editor is then discarded on a later tick.
                if (VyMessageBox *box = openMessageBox())
                    box->close();
                else if (VyPDFImageEditor *editor = openEditor())
                    editor->onDiscardChangesButtonClicked();
                return;
            }
            // While an action is scheduled but not yet started, the next condition is not
            // examined; it could otherwise hold too early, on the state before that action.
            if (m_busy || m_next >= m_steps.size())
                return;
            if (!m_steps.at(m_next).first())
                return;
            // The index moves on before the action runs. The action may enter a nested event loop
            // in which further ticks look for the next step, and they must not find this one
            // again.
            const std::function<void()> action = m_steps.at(m_next++).second;
            m_busy = true;
            QTimer::singleShot(0, this, [this, action]() {
                // Cleared before the action and not after it: a click that opens a message box may
                // not return until the box is closed, and closing it is the job of the next step.
                m_busy = false;
                action();
            });
        });
        m_timer.start();
    }

    // The condition is asked again on each tick until it holds, so it should have no side effects.
    void then(std::function<bool()> p_ready, std::function<void()> p_action) { m_steps.append({p_ready, p_action}); }
    void then(std::function<void()> p_action)
    {
        then([]() { return true; }, p_action);
    }
    // Checked after editImage has returned. It is false if the window closed before the last step
    // had started or if the time limit was hit.
    bool done() const { return m_next >= m_steps.size() && !m_busy && !m_aborted; }
    // Every step when an editor is up: records whether a message box showed.
    bool sawMessageBox = false;
    // The flag is kept once set, so a box that has been closed again still counts. Call it before
    // editImage, since boxes are looked for on the ticks of the script's timer.
    void watchForMessageBoxes()
    {
        connect(&m_timer, &QTimer::timeout, this, [this]() { sawMessageBox = sawMessageBox || openMessageBox(); });
    }

private:
    QElapsedTimer m_clock;
    bool m_aborted = false;
    QTimer m_timer;
    QList<QPair<std::function<bool()>, std::function<void()>>> m_steps;
    // Index of the next step to start; it equals the number of steps once the last one has been
    // taken.
    int m_next = 0;
    // True from the scheduling of an action until just before it runs, not while it runs.
    bool m_busy = false;
};

// The colour depends on the position, so a shifted or wrongly cropped result differs from the
// expected one: pixel (12, 7) is red 12, green 7, blue 19. The alpha value is 255 throughout.
QImage colorImage(int p_width, int p_height)
{
    QImage image(p_width, p_height, QImage::Format_ARGB32);
    for (int y = 0; y < p_height; ++y)
        for (int x = 0; x < p_width; ++x)
            image.setPixel(x, y, qRgba(x % 256, y % 256, (x + y) % 256, 255));
    return image;
}

// Types a value into the spin box of the given row on the active tool page.
void typeIntoRow(VyPDFImageEditor *p_editor, int p_row, const QString &p_text)
{
    // The row counts the spin boxes that are direct children of the page; deeper ones are left
    // out. The page is that of the active tool, so the tool must have been activated before.
    QSpinBox *spinBox = p_editor->toolPage(p_editor->activeTool())
                                ->findChildren<QSpinBox *>(QString(), Qt::FindDirectChildrenOnly)
                                .at(p_row);
    click(spinBox);
    // Selecting the old number first makes the typed digits replace it instead of being added to
    // it.
    QTest::keyClick(spinBox, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(spinBox, p_text);
    // Leaving the field with Tab ends the input, so the spin box takes the typed text as its
    // value.
    QTest::keyClick(spinBox, Qt::Key_Tab);
}

} // namespace

// The tests follow one pattern: queue the steps, call editImage, which blocks until the window
// closes, then check that the script finished and what came back. Values seen while the window was
// open are passed out through captured locals, which outlive the call.
class TestImageEditorWindow : public QObject
{
    Q_OBJECT
private slots:
    void noChangeReturnsNull();
    void brightnessThenClose_data();
    void brightnessThenClose();
    void ribbonApplyAndDiscardAskNothing_data();
    void ribbonApplyAndDiscardAskNothing();
    void closeDuringCutoutOnlyLeavesTool();
    void cutoutByTyping();
    void statusLine();
    void paletteToRgbAsksAboutTransparency();
    void blockersHeldWhileOpen();
    void editsAnImageOfAPage();
};

void TestImageEditorWindow::noChangeReturnsNull()
{
    UiScript script;
    script.watchForMessageBoxes();
    script.then([]() { return openEditor(); }, []() { click(closeButtonOf(openEditor())); });
    const QImage result = VyPDFImageEditor::editImage(nullptr, colorImage(40, 30));
    QVERIFY(script.done());
    QVERIFY(result.isNull());
    QVERIFY(!script.sawMessageBox);
}

void TestImageEditorWindow::brightnessThenClose_data()
{
    QTest::addColumn<int>("answer");
    QTest::newRow("Yes returns the image") << int(VyMessageBox::Yes);
    QTest::newRow("No returns null") << int(VyMessageBox::No);
    QTest::newRow("Cancel stays open") << int(VyMessageBox::Cancel);
}

void TestImageEditorWindow::brightnessThenClose()
{
    QFETCH(int, answer);
    const QImage original = colorImage(60, 40);
    bool stayedOpen = false;
    UiScript script;
    script.then([]() { return openEditor(); },
                []() { click(openEditor()->toolButtons().at(VyPDFImageEditor::BrightnessContrastTool)); });
    // The spin boxes are looked up on the active tool's page, so typing has to wait until the
    // click on the tool button has taken effect.
    script.then([]() { return openEditor()->activeTool() == VyPDFImageEditor::BrightnessContrastTool; },
                []() {
                    typeIntoRow(openEditor(), 0, QStringLiteral("40"));
                    click(openEditor()->sideMenuApplyButton());
                });
    // Closing waits for the change to be registered. An unmodified editor closes without a
    // question, and the step waiting for the box would then have nothing to answer.
    script.then([]() { return openEditor()->isModified(); }, []() { click(closeButtonOf(openEditor())); });
    script.then([]() { return openMessageBox(); },
                [answer]() { click(openMessageBox()->button(VyMessageBox::Button(answer))); });
    // Cancel leads back to the open editor, so editImage would go on waiting. One more step notes
    // that the window is still there and ends it with Discard.
    if (answer == VyMessageBox::Cancel) {
        script.then([]() { return !openMessageBox(); },
                    [&stayedOpen]() {
                        stayedOpen = openEditor() != nullptr;
                        click(openEditor()->ribbonDiscardButton());
                    });
    }
    const QImage result = VyPDFImageEditor::editImage(nullptr, original);
    QVERIFY(script.done());
    if (answer == VyMessageBox::Yes) {
        QImage expected = original.copy();
        // The filter is applied to a copy in place, with the 40 that was typed into the first row;
        // the editor's result must match it exactly.
        VyBrightnessImageFilter(40).apply(expected, expected);
        QCOMPARE(result, expected);
    } else {
        QVERIFY(result.isNull());
    }
    QCOMPARE(stayedOpen, answer == VyMessageBox::Cancel);
}

void TestImageEditorWindow::ribbonApplyAndDiscardAskNothing_data()
{
    QTest::addColumn<bool>("apply");
    QTest::newRow("Apply") << true;
    QTest::newRow("Discard") << false;
}

void TestImageEditorWindow::ribbonApplyAndDiscardAskNothing()
{
    QFETCH(bool, apply);
    const QImage original = colorImage(30, 20);
    UiScript script;
    script.watchForMessageBoxes();
    script.then([]() { return openEditor(); }, []() { click(openEditor()->invertButton()); });
    // Both rows wait for Apply to be enabled, the sign that the inversion is in. So Discard too is
    // pressed with a pending change and still must not ask.
    script.then([]() { return openEditor()->ribbonApplyButton()->isEnabled(); },
                [apply]() {
                    VyPDFImageEditor *editor = openEditor();
                    click(apply ? editor->ribbonApplyButton() : editor->ribbonDiscardButton());
                });
    const QImage result = VyPDFImageEditor::editImage(nullptr, original);
    QVERIFY(script.done());
    QVERIFY(!script.sawMessageBox);
    if (apply) {
        QImage expected = original.copy();
        // InvertRgb leaves alpha alone: pixel (12, 7) goes from 12, 7, 19 to 243, 248, 236.
        expected.invertPixels(QImage::InvertRgb);
        QCOMPARE(result, expected);
    } else {
        QVERIFY(result.isNull());
    }
}

void TestImageEditorWindow::closeDuringCutoutOnlyLeavesTool()
{
    bool stillOpen = false;
    int toolAfterFirstClose = -1;
    UiScript script;
    script.then([]() { return openEditor(); },
                []() { click(openEditor()->toolButtons().at(VyPDFImageEditor::CutoutTool)); });
    script.then([]() { return openEditor()->activeTool() == VyPDFImageEditor::CutoutTool; },
                []() { click(closeButtonOf(openEditor())); });
    // If the first close ended the editor, this step does not get to run or finds no editor, and
    // stillOpen stays false. Otherwise the tool is noted before the second close, which is the one
    // that ends editImage.
    script.then([&]() {
        stillOpen = openEditor() != nullptr;
        toolAfterFirstClose = stillOpen ? openEditor()->activeTool() : -1;
        if (stillOpen)
            click(closeButtonOf(openEditor()));
    });
    const QImage result = VyPDFImageEditor::editImage(nullptr, colorImage(20, 20));
    QVERIFY(script.done());
    QVERIFY(stillOpen);
    QCOMPARE(toolAfterFirstClose, int(VyPDFImageEditor::HandTool));
    QVERIFY(result.isNull());
}

void TestImageEditorWindow::cutoutByTyping()
{
    const QImage original = colorImage(100, 50);
    UiScript script;
    script.then([]() { return openEditor(); },
                []() { click(openEditor()->toolButtons().at(VyPDFImageEditor::CutoutTool)); });
    script.then([]() { return openEditor()->activeTool() == VyPDFImageEditor::CutoutTool; },
                []() {
                    VyPDFImageEditor *editor = openEditor();
                    typeIntoRow(editor, 0, QStringLiteral("10"));
                    typeIntoRow(editor, 1, QStringLiteral("5"));
                    typeIntoRow(editor, 2, QStringLiteral("95")); // beyond the image: clipped
                    typeIntoRow(editor, 3, QStringLiteral("20"));
                });
    // There are two Apply buttons. This one, in the side menu, performs the cutout and returns to
    // the hand tool; the one on the ribbon then finishes the editing and hands the image back.
    script.then([]() { return openEditor()->sideMenuApplyButton()->isEnabled(); },
                []() { click(openEditor()->sideMenuApplyButton()); });
    script.then([]() { return openEditor()->activeTool() == VyPDFImageEditor::HandTool; },
                []() { click(openEditor()->ribbonApplyButton()); });
    const QImage result = VyPDFImageEditor::editImage(nullptr, original);
    QVERIFY(script.done());
    // Starting at 10, a width of 95 would reach 105 in an image 100 wide, so 90 remain. The height
    // of 20 from row 5 ends at 25 of 50 and is kept.
    QCOMPARE(result, original.copy(10, 5, 90, 20));
}

void TestImageEditorWindow::statusLine()
{
    QImage image(300, 200, QImage::Format_BGR888);
    image.fill(Qt::white);
    // 3780 dots per metre times 0.0254 metres per inch is 96.012, the figure expected in the
    // status line.
    image.setDotsPerMeterX(3780);
    image.setDotsPerMeterY(3780);
    QString line;
    UiScript script;
    script.then([]() { return openEditor(); },
                [&line]() {
                    line = openEditor()->statusBar()->currentMessage();
                    click(closeButtonOf(openEditor()));
                });
    VyPDFImageEditor::editImage(nullptr, image);
    QVERIFY(script.done());
    QCOMPARE(line, QStringLiteral("Size: 300 x 200  |  DPI: 96.012  |  Color: RGB"));
}

void TestImageEditorWindow::paletteToRgbAsksAboutTransparency()
{
    QImage palette(10, 10, QImage::Format_Indexed8);
    // Entry 0 is fully transparent, but the fill uses entry 1 for the whole image. The question
    // must therefore come from the colour table, even though no pixel is transparent.
    palette.setColorTable({qRgba(0, 0, 0, 0), qRgb(200, 10, 10)});
    palette.fill(1);
    int formatAfterCancel = -1;
    bool markedModified = false;
    UiScript script;
    script.then([]() { return openEditor(); },
                []() {
                    // The menu's parent is the tool button that opens it, so the click goes there.
                    auto *button = qobject_cast<QToolButton *>(openEditor()->colorModeMenu()->parentWidget());
                    click(button);
                });
    script.then([]() { return openEditor()->colorModeMenu()->isVisible(); },
                []() {
                    VyMenu *menu = openEditor()->colorModeMenu();
                    QAction *rgb = menu->actions().at(1);
                    // The entry is clicked at its place in the menu, which is why the step waited
                    // for the menu to be visible.
                    QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(rgb).center());
                });
    script.then([]() { return openMessageBox(); }, []() { click(openMessageBox()->button(VyMessageBox::Cancel)); });
    script.then([]() { return !openMessageBox(); },
                [&]() {
                    // After Cancel the image keeps its palette format, while the editor is
                    // expected to report a modification. The flag alone thus does not show that
                    // the picture changed.
                    formatAfterCancel = int(openEditor()->scene()->image().format());
                    markedModified = openEditor()->isModified();
                    click(openEditor()->ribbonDiscardButton());
                });
    const QImage result = VyPDFImageEditor::editImage(nullptr, palette);
    QVERIFY(script.done());
    QCOMPARE(formatAfterCancel, int(QImage::Format_Indexed8));
    QVERIFY(markedModified);
    QVERIFY(result.isNull());
}

void TestImageEditorWindow::blockersHeldWhileOpen()
{
    bool blocked = false;
    UiScript script;
    script.then([]() { return openEditor(); },
                [&blocked]() {
                    // Read while the editor is open, because the block has to be gone again once
                    // editImage has returned.
                    blocked = VyPDFLibrary::instance()->isRenderingBlocked();
                    click(closeButtonOf(openEditor()));
                });
    VyPDFImageEditor::editImage(nullptr, colorImage(10, 10));
    QVERIFY(script.done());
    QVERIFY(blocked);
    QVERIFY(!VyPDFLibrary::instance()->isRenderingBlocked());
}

// "Edit" of an image on a page opens the installed editor with the
// picture, and what the user applies there is written into the page.
void TestImageEditorWindow::editsAnImageOfAPage()
{
    QTemporaryDir dir;
    VyTestPdfWriter pdf;
    // Two by two pixels with three bytes each make the 12 bytes; with 0x40 in each of them the
    // picture is an even grey.
    const int image = pdf.addStream(QByteArray(12, char(0x40)), "/Type /XObject /Subtype /Image /Width 2 /Height 2 "
                                                                "/ColorSpace /DeviceRGB /BitsPerComponent 8");
    // The matrix stretches the unit square of the image to x 50 to 150 and y 50 to 100. The click
    // at (100, 75) further down hits its middle.
    pdf.addPage("/MediaBox [0 0 200 200] /Resources << /XObject << /Im1 " + VyTestPdfWriter::ref(image) + " >> >>",
                "q 100 0 0 50 50 50 cm /Im1 Do Q");
    const QString path = dir.filePath(QStringLiteral("image.pdf"));
    QVERIFY(pdf.write(path));
    vyInteractionTestInit();
    VyPDFImageEditor::install();
    // The installed editor is global. The guard removes it on each way out, including the early
    // return of a failed QVERIFY.
    const auto uninstall = qScopeGuard([] { VyPDFImageEditorInterface::install(nullptr); });
    VyCommandManager root;
    VyInteractionFixture f;
    QVERIFY(f.open(path, &root));
    f.tools->setActiveTool(1);
    vyClickOnPage(f.single, QPointF(100, 75));
    VyPDFInteractablePtr keep = f.manager->primary();
    auto *picture = qobject_cast<VyPDFImageInteractable *>(keep.data());
    // Null if the click selected nothing or something other than an image; the steps below need
    // the picture.
    QVERIFY(picture);

    QImage shown;
    UiScript script;
    script.then([]() { return openEditor(); },
                [&shown]() {
                    shown = openEditor()->scene()->image();
                    click(openEditor()->invertButton());
                });
    script.then([]() { return openEditor()->ribbonApplyButton()->isEnabled(); },
                []() { click(openEditor()->ribbonApplyButton()); });
    // Blocks like a direct call of the editor, so the script had to be queued before. It returns
    // after Apply on the ribbon.
    picture->editImage();
    QVERIFY(script.done());
    QCOMPARE(shown.size(), QSize(2, 2));
    QCOMPARE(shown.pixelColor(0, 0), QColor(0x40, 0x40, 0x40));
    // The image is fetched again from the picture, not taken from the editor. Inverting turns 0x40
    // into 0xff - 0x40 = 0xbf.
    QCOMPARE(picture->fetchImage().pixelColor(1, 1), QColor(0xbf, 0xbf, 0xbf));
    QVERIFY(f.log.reports.contains(qMakePair(int(VyReport::Changed), 1)));
}

QTEST_MAIN(TestImageEditorWindow)
#include "tst_imageeditor_window.moc"
