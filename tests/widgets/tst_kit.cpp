// Style sheets, tooltips, shortening label and the small input and container
// widgets of the kit.
#include "VyAction.h"
#include "VyInputWidgets.h"
#include "VyStyleSheetLoader.h"
#include "VyToolbarScrollWidget.h"
#include "VyWheelFocusFilter.h"

#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QDirIterator>
#include <QFile>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

// The slots share only m_dir, the directory where write() puts their sheets. QtTest calls
// initTestCase first and then the tests in the order of declaration, with a _data slot before its
// partner.
class TestKit : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void styleSheetLines_data();
    void styleSheetLines();
    void styleSheetOverridesIncludedConstant();
    void styleSheetWithoutSubstitution();
    void styleSheetIncludeCycle();
    void shippedSheetsResolve_data();
    void shippedSheetsResolve();
    void shippedIconsLoad();

    void tooltipTable();
    void elide();
    void shorteningLabel();

    void lineEditSelectsOnFocus();
    void sliderWheel_data();
    void sliderWheel();
    void sliderClickAndKeys();
    void scrollBarTracking();
    void wheelNeedsFocus_data();
    void wheelNeedsFocus();

    void scrollStrip();
    void verticalStrip();
    void stackedFollowsCurrent();
    void treeSiblings();
    void orientableButton();

private:
    QString write(const QString &name, const QByteArray &text);
    // Lives as long as the test object, so paths returned by write() stay valid through a whole
    // slot. The directory is removed with the object.
    QTemporaryDir m_dir;
};

// If this check fails, QtTest skips the remaining tests, so they need not check the directory
// again.
void TestKit::initTestCase()
{
    QVERIFY(m_dir.isValid());
}

// Returns the full path of the written file, or a null string if it cannot be opened. An existing
// file is replaced, which lets data rows reuse one name. The QFile is closed on return, so the
// text is on disk before the caller loads it.
QString TestKit::write(const QString &name, const QByteArray &text)
{
    const QString path = m_dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QString();
    f.write(text);
    return path;
}

// In each sheet %INC% stands for the path of an included file that defines k as red. The expected
// texts follow one pattern: each kept line ends with a line break, and one more break closes each
// file. So a sheet holding only "x" gives "x\n\n".
void TestKit::styleSheetLines_data()
{
    QTest::addColumn<QByteArray>("sheet");
    QTest::addColumn<QString>("expected");
    // Definition lines leave nothing behind, not even an empty line, so only the closing break
    // remains.
    QTest::newRow("only definitions") << QByteArray("@a=1;\n@b=2;") << QString("\n");
    // The keyword may be in capitals. The first break closes the included file, which holds only a
    // definition, and the second belongs to the include line itself.
    QTest::newRow("capital include") << QByteArray("#INCLUDE \"%INC%\"\nx{c:@k@;}") << QString("\n\nx{c:red;}\n\n");
    // Without a space after the keyword nothing is included, so @k@ stays as it is, but the line
    // is still dropped. A tab or a missing closing quote, in the rows below, has the same effect.
    QTest::newRow("include without space") << QByteArray("#include\"%INC%\"\nx{c:@k@;}") << QString("x{c:@k@;}\n\n");
    QTest::newRow("include with tab") << QByteArray("#include\t\"%INC%\"\nx{c:@k@;}") << QString("x{c:@k@;}\n\n");
    QTest::newRow("include unclosed") << QByteArray("#include \"%INC%\nx") << QString("x\n\n");
    // The value is trimmed and ends at the first semicolon; "rest" is ignored.
    QTest::newRow("valid name chars") << QByteArray("@my-name_2=  blue ; rest\nx{c:@my-name_2@;}")
                                      << QString("x{c:blue;}\n\n");
    // A name cannot begin with a digit. The definition line is dropped all the same, and the use
    // stays in the text.
    QTest::newRow("digit first") << QByteArray("@2x=blue;\nx{c:@2x@;}") << QString("x{c:@2x@;}\n\n");
    // A space spoils a name, even one just before the equals sign, so neither definition takes
    // effect.
    QTest::newRow("space in name") << QByteArray("@my name=blue;\n@k =blue;\nx{c:@my name@;@k@}")
                                   << QString("x{c:@my name@;@k@}\n\n");
    // Without a semicolon the value runs to the end of the line.
    QTest::newRow("no semicolon") << QByteArray("@k= 1px solid red\nx{b:@k@}") << QString("x{b:1px solid red}\n\n");
    // A name without an equals sign is defined as empty, which differs from an undefined name:
    // that one stays in the text, as in the next row.
    QTest::newRow("empty value") << QByteArray("@k\nx{b:@k@}") << QString("x{b:}\n\n");
    QTest::newRow("undefined stays") << QByteArray("x{b:@nope@}") << QString("x{b:@nope@}\n\n");
    // A definition has to start its line, so this one passes through as plain text.
    QTest::newRow("comment definition") << QByteArray("/* @k=1; */") << QString("/* @k=1; */\n\n");
    // The carriage returns are removed. The third break comes from the empty line after the last
    // line end.
    QTest::newRow("crlf") << QByteArray("@k=red;\r\nx{c:@k@;}\r\n") << QString("x{c:red;}\n\n\n");
    // A missing file adds no text and does not stop the loading; only the break of the include
    // line is left.
    QTest::newRow("missing include") << QByteArray("#include \"/no/such.qss\"\nx") << QString("\nx\n\n");
}

void TestKit::styleSheetLines()
{
    QFETCH(QByteArray, sheet);
    QFETCH(QString, expected);
    const QString inc = write("inc.qss", "@k=red;");
    sheet.replace("%INC%", inc.toUtf8());
    const QString path = write("sheet.qss", sheet);
    // The second argument turns on includes and the third turns on constants;
    // styleSheetWithoutSubstitution switches each of them off.
    QCOMPARE(VyStyleSheetLoader().loadStyleSheet(path, true, true), expected);
}

void TestKit::styleSheetOverridesIncludedConstant()
{
    // The shipped ribbon constants include the general ones; a sheet that
    // defines border_color again wins, also above its own definition.
    const QString path = write("ribbon.qss", "x{a:@border_color@; b:@bg_color_catlabel@; c:@text_color@;}\n"
                                             "#include \":style/ribbon/const.qss\"\n"
                                             "@border_color=#123456;\n");
    const QString text = loadStyleSheet(path);
    // The values for b and c come from the shipped constants, so a change of those colours has to
    // be repeated here.
    QVERIFY2(text.contains("x{a:#123456; b:#F0F0F0; c:#404040;}"), qPrintable(text));
    QVERIFY(!text.contains('@'));
}

void TestKit::styleSheetWithoutSubstitution()
{
    const QString path = write("plain.qss", "@k=red;\nx{c:@k@;}");
    // With constants off, the definition line is kept in the output along with the unreplaced use.
    QCOMPARE(VyStyleSheetLoader().loadStyleSheet(path, true, false), QString("@k=red;\nx{c:@k@;}\n\n"));
    const QString inc = write("inc2.qss", "y");
    const QString withInclude = write("withinc.qss", QByteArray("#include \"") + inc.toUtf8() + "\"");
    // With includes off, the include line stays in the output as ordinary text.
    QCOMPARE(VyStyleSheetLoader().loadStyleSheet(withInclude, false, true), QString("#include \"%1\"\n\n").arg(inc));
    // A sheet that cannot be found gives an empty string.
    QCOMPARE(VyStyleSheetLoader().loadStyleSheet(QStringLiteral("/no/such/file.qss")), QString());
}

// Two sheets include each other. The main point is that loading comes to an end; the checks then
// show that the text of both sheets got into the result. Both paths are built before either file
// is written, since each file names the other.
void TestKit::styleSheetIncludeCycle()
{
    const QString a = m_dir.filePath("a.qss");
    const QString b = m_dir.filePath("b.qss");
    write("a.qss", QByteArray("#include \"") + b.toUtf8() + "\"\na");
    write("b.qss", QByteArray("#include \"") + a.toUtf8() + "\"\nb");
    const QString text = loadStyleSheet(a);
    QVERIFY(text.contains('a'));
    QVERIFY(text.contains('b'));
}

void TestKit::shippedSheetsResolve_data()
{
    QTest::addColumn<QString>("path");
    // This must run before the iterator is created, or the search would find no sheets and make no
    // rows.
    loadStyleSheet(QString()); // registers the resources
    QDirIterator it(":/style", {"*.qss"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QTest::newRow(qPrintable(path)) << path;
    }
}

void TestKit::shippedSheetsResolve()
{
    // Every shipped sheet resolves all its constants; all but the constants
    // files have rules.
    QFETCH(QString, path);
    const QString text = loadStyleSheet(path);
    QVERIFY2(!text.contains('@'), qPrintable(text));
    if (!path.endsWith("/const.qss"))
        QVERIFY(text.contains('{'));
    // Qt parses it without complaint.
    static QStringList warnings;
    // The handler below is passed as a plain function pointer and cannot capture, so the list is
    // static. It keeps the messages of earlier rows unless it is cleared.
    warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext &, const QString &message) { warnings.append(message); });
    QWidget widget;
    auto *child = new QLabel("x", &widget);
    // Qt reports a sheet it cannot parse as a warning once the style is applied, so both the
    // widget and its child are polished while the handler is in place.
    widget.setStyleSheet(text);
    widget.ensurePolished();
    child->ensurePolished();
    // The old handler is put back before the check, because a failing QVERIFY2 returns at once and
    // would leave this one installed.
    qInstallMessageHandler(previous);
    // Only messages that mention the style sheet count. Other warnings raised while polishing do
    // not fail the test.
    QVERIFY2(warnings.filter("stylesheet", Qt::CaseInsensitive).isEmpty(), qPrintable(warnings.join('\n')));
}

void TestKit::shippedIconsLoad()
{
    // Loads no sheet; the call is made for the resources it registers, which the iterator below
    // needs.
    loadStyleSheet(QString());
    int count = 0;
    QDirIterator it(":/img", QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        ++count;
        if (path.endsWith(".png")) {
            const QImage image(path);
            QVERIFY2(!image.isNull(), qPrintable(path));
            // If a name ends in a size, the image must have it: a name ending in "_24x24.png" has
            // to hold a 24 by 24 image. Names without a size are only checked for loading.
            QRegularExpressionMatch m = QRegularExpression("_(\\d+)x(\\d+)\\.png$").match(path);
            if (m.hasMatch())
                QCOMPARE(image.size(), QSize(m.captured(1).toInt(), m.captured(2).toInt()));
        } else {
            // Files other than PNG are drawn through QIcon, since an icon object alone does not
            // prove that its file can be rendered.
            QVERIFY2(!QIcon(path).pixmap(24, 24).isNull(), qPrintable(path));
        }
    }
    // Keeps the test from passing when the loop found few files or none.
    QVERIFY(count > 100);
    QCOMPARE(QImage(":/img/splash/splash_pdfquillmark.png").size(), QSize(550, 385));
}

void TestKit::tooltipTable()
{
    const QString one = makeTooltipTable("Save", QKeySequence(), QString());
    QVERIFY(one.startsWith("<table>"));
    QVERIFY(one.endsWith("</table>"));
    QVERIFY(one.contains("<b>Save</b>"));
    // Without a shortcut the right-hand cell is still there, but empty.
    QVERIFY(one.contains("<p style=\"text-align: right;\"><b></b></p>"));
    // The description has a row of its own, which is left out when there is no description.
    QCOMPARE(one.count("<tr>"), 1);

    const QString two = makeTooltipTable("Save", QKeySequence("Ctrl+S"), "first\nsecond");
    QVERIFY(two.contains("<b>&nbsp;&nbsp;&nbsp;Ctrl+S</b>"));
    // The description spans both columns, and its line breaks are turned into HTML breaks.
    QVERIFY(two.contains("<td colspan=\"2\">first<br/>second</td>"));
    QCOMPARE(two.count("<tr>"), 2);

    VyAction action(QIcon(), "Open file", nullptr);
    QVERIFY(action.isContextMenuVisible());
    action.setShortcut(QKeySequence("Ctrl+O"));
    // The title and the shortcut are taken from the action itself; only the description is passed
    // in.
    applyActionTooltipTable(&action, QString());
    QVERIFY(action.toolTip().contains("<b>Open file</b>"));
    QVERIFY(action.toolTip().contains("Ctrl+O"));
    applyActionTooltipTable(nullptr, "x"); // no crash

    QLabel label;
    // For a widget, the old tooltip becomes the title and the "What's This" text becomes the
    // description.
    label.setToolTip("Zoom");
    label.setWhatsThis("Zooms in");
    applyWidgetTooltipTable(&label, QKeySequence("Ctrl++"));
    QVERIFY(label.toolTip().contains("<b>Zoom</b>"));
    QVERIFY(label.toolTip().contains("Zooms in"));
}

void TestKit::elide()
{
    const QFont font = QApplication::font();
    const QFontMetrics fm(font);
    const QString path = "/home/user/documents/projects/very/long/path/report.pdf";
    // Room for the file name with an ellipsis, plus a second ellipsis and two pixels, but not for
    // the whole path. Measuring with the font keeps the test independent of the installed fonts.
    const int width = fm.horizontalAdvance("...report.pdf") + fm.horizontalAdvance("...") + 2;
    // The last argument picks the side that is cut: 0 drops the start and keeps the file name, 1
    // drops the end.
    const QString start = elideText(path, width, font, true, QString(), 0);
    QVERIFY2(start.startsWith("..."), qPrintable(start));
    QVERIFY(start.endsWith("report.pdf"));
    const QString end = elideText(path, width, font, true, "*", 1);
    QVERIFY(end.startsWith("/home"));
    // The suffix is put after the ellipsis, so it stays visible however much of the text is cut.
    QVERIFY(end.endsWith("...*"));
    // With no width at all even the suffix is dropped.
    QCOMPARE(elideText(path, 0, font, true, "*", 1), QString());
    // Text that fits gets the suffix without an ellipsis.
    QCOMPARE(elideText("ab", 1000, font, true, "*", 1), QString("ab*"));
    // too narrow even for the ellipsis: ellipsis and suffix
    QCOMPARE(elideText(path, 3, font, true, "*", 1), QString("...*"));
}

void TestKit::shorteningLabel()
{
    VyAutoTextShorteningLabel label("A rather long document name.pdf");
    label.setSuffix("*");
    // The width is measured in the label's own font and is too small for the full name, so the
    // label has to shorten it.
    label.resize(QFontMetrics(label.font()).horizontalAdvance("A rather...*")
                         + QFontMetrics(label.font()).horizontalAdvance("..."),
                 20);
    const QString shown = label.displayedText();
    // Only the beginning and the end are compared, because the exact place of the cut depends on
    // the font.
    QVERIFY2(shown.startsWith("A ") && shown.endsWith("...*"), qPrintable(shown));
    QSignalSpy clicked(&label, &VyAutoTextShorteningLabel::sClicked);
    QSignalSpy doubled(&label, &VyAutoTextShorteningLabel::sDoubleClicked);
    QTest::mouseClick(&label, Qt::LeftButton);
    QTest::mouseClick(&label, Qt::RightButton);
    // Two clicks were sent, but only the one with the left button counts.
    QCOMPARE(clicked.count(), 1);
    QTest::mouseDClick(&label, Qt::LeftButton);
    QCOMPARE(doubled.count(), 1);
    // The parent sees the mouse events too.
    QWidget parent;
    auto *child = new VyAutoTextShorteningLabel("x", &parent);
    child->resize(50, 20);
    struct Counter : QObject
    {
        int releases = 0;
        bool eventFilter(QObject *, QEvent *e) override
        {
            if (e->type() == QEvent::MouseButtonRelease)
                ++releases;
            // Returning false lets the event go on to the widget, so the filter only counts.
            return false;
        }
    } counter;
    parent.installEventFilter(&counter);
    QTest::mouseClick(child, Qt::LeftButton);
    // Exactly one release shows that the label hands the event on once and neither swallows nor
    // doubles it.
    QCOMPARE(counter.releases, 1);

    VyAutoTextShorteningLabel empty;
    empty.resize(0, 20);
    QCOMPARE(empty.displayedText(), QString());
}

void TestKit::lineEditSelectsOnFocus()
{
    QWidget window;
    auto *layout = new QHBoxLayout(&window);
    auto *other = new QLineEdit(&window);
    auto *edit = new VyLineEdit(&window);
    layout->addWidget(other);
    layout->addWidget(edit);
    edit->setText("42.5");
    window.show();
    // Keyboard focus is given only in the active window, so this comes before the focus changes.
    QApplication::setActiveWindow(&window);
    // The other field takes the focus first, so that Tab has somewhere to come from. Tab follows
    // the order of creation and goes on to edit.
    other->setFocus();
    QTRY_VERIFY(other->hasFocus());
    QTest::keyClick(other, Qt::Key_Tab);
    QTRY_VERIFY(edit->hasFocus());
    QTRY_COMPARE(edit->selectedText(), QString("42.5"));
    // Typing replaces the selected text. If only the cursor had been placed, the old digits would
    // remain.
    QTest::keyClicks(edit, "7");
    QCOMPARE(edit->text(), QString("7"));
    other->setFocus();
    // A click normally sets the cursor and clears the selection, so selecting on focus has to hold
    // against the click that gave the focus.
    QTest::mouseClick(edit, Qt::LeftButton, Qt::NoModifier, QPoint(2, edit->height() / 2));
    QTRY_COMPARE(edit->selectedText(), QString("7"));
}

// The expected value is 50 plus the step times delta / 120, where 120 is one wheel notch. Half a
// notch with step 8 adds 8 * 60 / 120 = 4 and gives 54. A negative step counts as 0, and 50 + 80
// is held at the maximum of 100.
void TestKit::sliderWheel_data()
{
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("delta");
    QTest::addColumn<Qt::MouseButtons>("buttons");
    QTest::addColumn<int>("expected");
    QTest::newRow("notch up by 8") << 8 << 120 << Qt::MouseButtons() << 58;
    QTest::newRow("half notch") << 8 << 60 << Qt::MouseButtons() << 54;
    QTest::newRow("notch down") << 8 << -120 << Qt::MouseButtons() << 42;
    QTest::newRow("negative step is 0") << -3 << 120 << Qt::MouseButtons() << 50;
    QTest::newRow("clamped") << 80 << 120 << Qt::MouseButtons() << 100;
}

void TestKit::sliderWheel()
{
    QFETCH(int, step);
    QFETCH(int, delta);
    QFETCH(Qt::MouseButtons, buttons);
    QFETCH(int, expected);
    VySlider slider(Qt::Horizontal);
    slider.setRange(0, 100);
    slider.setValue(50);
    slider.setWheelStep(step);
    slider.resize(200, 20);
    QSignalSpy moved(&slider, &QSlider::sliderMoved);
    QWheelEvent wheel(QPointF(10, 10), QPointF(slider.mapToGlobal(QPoint(10, 10))), QPoint(), QPoint(0, delta), buttons,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&slider, &wheel);
    QCOMPARE(slider.value(), expected);
    // The signal comes once per wheel event, even in the row where the step is 0 and the value
    // does not change.
    QCOMPARE(moved.count(), 1);
    QCOMPARE(moved.first().first().toInt(), expected);
}

void TestKit::sliderClickAndKeys()
{
    VySlider slider(Qt::Horizontal);
    slider.setRange(0, 100);
    slider.setPageStep(10);
    // At 201 pixels the first and last pixel are 200 apart, so a click at x = 150 means 150 / 200
    // of the range, which is 75.
    slider.resize(201, 20);
    QSignalSpy moved(&slider, &QSlider::sliderMoved);
    QTest::mouseClick(&slider, Qt::LeftButton, Qt::NoModifier, QPoint(150, 10));
    QCOMPARE(slider.value(), 75);
    QVERIFY(moved.count() >= 2); // press and release both report
    QVERIFY(!slider.isSliderDown());

    slider.setValue(100);
    moved.clear();
    QTest::keyClick(&slider, Qt::Key_PageUp);
    QCOMPARE(slider.value(), 100);
    // PageUp at the maximum leaves the value alone but still reports a move.
    QCOMPARE(moved.count(), 1);
    QTest::keyClick(&slider, Qt::Key_PageDown);
    // One page step of 10 down from 100.
    QCOMPARE(slider.value(), 90);

    slider.setJumpToClick(false);
    slider.setValue(0);
    QTest::mouseClick(&slider, Qt::LeftButton, Qt::NoModifier, QPoint(150, 10));
    // Where a standard slider goes depends on the style, so only a range is checked: it moved, but
    // did not jump to 75.
    QVERIFY(slider.value() > 0 && slider.value() < 75); // pages as a standard slider
}

void TestKit::scrollBarTracking()
{
    VyScrollBar bar(Qt::Horizontal);
    bar.setRange(0, 100);
    bar.setPageStep(50);
    bar.resize(300, 16);
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    QSignalSpy changed(&bar, &VyScrollBar::sMousePosRelToSliderChanged);
    QStyleOptionSlider opt;
    // The option is filled by hand because initStyleOption is protected. Its range, page step and
    // position must match those of the bar, or the handle rectangle worked out below would not be
    // the one on screen.
    opt.initFrom(&bar);
    opt.orientation = Qt::Horizontal;
    opt.minimum = 0;
    opt.maximum = 100;
    opt.pageStep = 50;
    opt.sliderPosition = 0;
    opt.sliderValue = 0;
    opt.upsideDown = false;
    const QRect handle = bar.style()->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarSlider, &bar);
    const QPoint inside = handle.center();
    auto move = [&](const QPoint &p) {
        QMouseEvent ev(QEvent::MouseMove, p, bar.mapToGlobal(p), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        // The real cursor is moved along with the event, so both give the same position whichever
        // one is read.
        QCursor::setPos(bar.mapToGlobal(p));
        QApplication::sendEvent(&bar, &ev);
    };
    move(inside);
    QCOMPARE(changed.count(), 0); // tracking off
    bar.setTrackMousePosRelToSlider(true);
    move(inside);
    QCOMPARE(changed.count(), 1);
    // The position is a fraction of the handle, so its centre is about 0.5. The wide limits allow
    // for rounding and for the style.
    QVERIFY(bar.mousePosRelToSlider().x() > 0.3 && bar.mousePosRelToSlider().x() < 0.7);
    move(inside);
    QCOMPARE(changed.count(), 1); // no change, no signal
    // A point to the left of and above the handle is clamped to 0, 0 and not reported as negative.
    move(QPoint(handle.left() - 50, handle.top() - 5));
    QCOMPARE(changed.count(), 2);
    QCOMPARE(bar.mousePosRelToSlider(), QPointF(0, 0));
    move(QPoint(handle.left() - 60, handle.top() - 8));
    QCOMPARE(changed.count(), 2); // still clamped to 0, 0
    move(QPoint(handle.right() + 80, handle.bottom() + 8));
    // Past the right and bottom edges both fractions stop at 1.
    QCOMPARE(bar.mousePosRelToSlider(), QPointF(1, 1));
}

void TestKit::wheelNeedsFocus_data()
{
    QTest::addColumn<bool>("combo");
    QTest::addColumn<bool>("focused");
    QTest::newRow("spin box") << false << false;
    QTest::newRow("spin box with focus") << false << true;
    QTest::newRow("combo box") << true << false;
    QTest::newRow("combo box with focus") << true << true;
}

// In a scrolled panel with the filter, a wheel turn over a spin box or
// combo box without the keyboard focus scrolls the panel and leaves the
// value; with the focus it changes the value. The turn gives no focus.
void TestKit::wheelNeedsFocus()
{
    QFETCH(bool, combo);
    QFETCH(bool, focused);
    QScrollArea area;
    auto *contents = new QWidget;
    auto *column = new QVBoxLayout(contents);
    // The spacing makes the contents taller than the area of 150 pixels, so there is something to
    // scroll.
    column->addSpacing(400);
    area.setWidget(contents);
    area.resize(200, 150);
    // Installed while the contents hold no control yet, so the filter has to pick up children that
    // arrive later.
    VyWheelFocusFilter::install(&area);
    // Added after the filter: watched too.
    QWidget *control = nullptr;
    if (combo) {
        // Made without a parent and handed over complete by insertWidget. The spin box below gets
        // its parent in the constructor, so the event for the new child arrives before the object
        // is a finished QDoubleSpinBox.
        auto *box = new QComboBox;
        box->addItems({"a", "b", "c"});
        // Starts in the middle, so the wheel has an entry to move to in either direction.
        box->setCurrentIndex(1);
        control = box;
    } else {
        auto *spin = new QDoubleSpinBox(contents); // added while it is made
        spin->setValue(0.77);
        control = spin;
    }
    column->insertWidget(0, control);
    area.show();
    QApplication::setActiveWindow(&area);
    QVERIFY(QTest::qWaitForWindowActive(&area));
    // Reads both kinds of control as a double, so that the checks below serve either one.
    const auto value = [&] {
        return combo ? double(static_cast<QComboBox *>(control)->currentIndex())
                     : static_cast<QDoubleSpinBox *>(control)->value();
    };
    const double before = value();
    if (focused)
        control->setFocus();
    else
        control->clearFocus(); // the window's activation gave it the focus
    QCOMPARE(control->hasFocus(), focused);
    const QPoint at = control->rect().center();
    // The turn is downwards because the panel starts at the top and could not scroll up.
    QWheelEvent wheel(at, control->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(control, &wheel);
    // Together with the next check this shows that the turn does one thing or the other: it
    // changes the value or scrolls the panel, never both.
    QCOMPARE(value() != before, focused);
    QCOMPARE(area.verticalScrollBar()->value() > 0, !focused);
    QCOMPARE(control->hasFocus(), focused);
}

void TestKit::scrollStrip()
{
    auto *content = new QWidget;
    content->setFixedSize(300, 30);
    VyToolbarScrollWidget strip(nullptr, Qt::Horizontal, content, false, QString());
    strip.setFixedHeight(30);
    strip.resize(300, 30);
    strip.show();
    QVERIFY(QTest::qWaitForWindowExposed(&strip));
    // The range is updated while events are handled, so the check waits for it instead of reading
    // it at once.
    QTRY_COMPARE(strip.scrollBar()->maximum(), 0);
    QVERIFY(!strip.backButton()->isVisible());
    QVERIFY(!strip.forwardButton()->isVisible());

    strip.resize(200, 30); // content 100 px wider than the strip
    QTRY_COMPARE(strip.scrollBar()->maximum(), 100);
    QVERIFY(!strip.backButton()->isVisible());
    QVERIFY(strip.forwardButton()->isVisible());
    // Each button is 15 pixels thick and lies one pixel beyond its edge. At width 200 this one
    // covers x = 186 to 200, while the last visible pixel is 199.
    QCOMPARE(strip.forwardButton()->geometry(), QRect(strip.width() - 14, 0, 15, strip.height()));
    QCOMPARE(strip.backButton()->geometry(), QRect(-1, 0, 15, strip.height()));
    // One press scrolls by 40. The third would reach 120 but stops at the maximum of 100.
    const int expected[] = {40, 80, 100};
    for (int value : expected) {
        QTest::mousePress(strip.forwardButton(), Qt::LeftButton);
        QTest::mouseRelease(strip.forwardButton(), Qt::LeftButton);
        QCOMPARE(strip.scrollBar()->value(), value);
        // Between the two ends both buttons show; at either end the one that leads no further is
        // hidden.
        if (value == 40) {
            QVERIFY(strip.backButton()->isVisible());
            QVERIFY(strip.forwardButton()->isVisible());
        }
    }
    QVERIFY(strip.backButton()->isVisible());
    QVERIFY(!strip.forwardButton()->isVisible());
    QTest::mousePress(strip.backButton(), Qt::LeftButton);
    // The press alone scrolls back from 100 to 60; there is no release before this check.
    QCOMPARE(strip.scrollBar()->value(), 60);

    // Created after the earlier resizes, so it sees only the next one. The signal carries the old
    // size first, then the new one.
    QSignalSpy sized(&strip, &VyToolbarScrollWidget::sSizeChanged);
    strip.resize(250, 30);
    QCOMPARE(sized.count(), 1);
    QCOMPARE(sized.first().at(0).toSize(), QSize(200, 30));
    QCOMPARE(sized.first().at(1).toSize(), QSize(250, 30));
}

void TestKit::verticalStrip()
{
    auto *content = new QWidget;
    content->setFixedSize(40, 300);
    VyToolbarScrollWidget strip(nullptr, Qt::Vertical, content, false, "_gray");
    strip.resize(40, 200);
    strip.show();
    QVERIFY(QTest::qWaitForWindowExposed(&strip));
    // Content of 300 pixels in a strip 200 high leaves 100 to scroll, as in the horizontal case.
    QTRY_COMPARE(strip.scrollBar()->maximum(), 100);
    QCOMPARE(strip.backButton()->geometry(), QRect(0, -1, strip.width(), 15));
    QCOMPARE(strip.forwardButton()->geometry(), QRect(0, strip.height() - 14, strip.width(), 15));
    QCOMPARE(strip.backButton()->arrowType(), Qt::UpArrow);
}

void TestKit::stackedFollowsCurrent()
{
    VyStackedWidget stack;
    // The page has no margins and holds only a spacer, so its size hint is exactly the given width
    // and height.
    auto page = [](int w, int h) {
        auto *widget = new QWidget;
        auto *layout = new QVBoxLayout(widget);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addSpacerItem(new QSpacerItem(w, h, QSizePolicy::Preferred, QSizePolicy::Preferred));
        return widget;
    };
    QWidget *wide = page(400, 50);
    QWidget *narrow = page(100, 200);
    stack.addWidget(wide);
    stack.addWidget(narrow);
    stack.setCurrentIndex(1);
    // The first argument makes the width follow the current page, the second does the same for the
    // height. The height is off here, so it still has to cover the tallest page.
    stack.setSizeFollowsCurrent(true, false);
    // Without following, the hint would be 400, the width of the widest page.
    QCOMPARE(stack.sizeHint().width(), 100);
    QVERIFY(stack.sizeHint().height() >= 200);
    // The page that is not shown gets a horizontal policy of Ignored and so no longer widens the
    // stack. Its vertical policy keeps the default.
    QCOMPARE(wide->sizePolicy().horizontalPolicy(), QSizePolicy::Ignored);
    QCOMPARE(wide->sizePolicy().verticalPolicy(), QSizePolicy::Preferred);
    // Switching pages has to swap the policies: the narrow page is ignored now and the wide one
    // counts again.
    stack.setCurrentIndex(0);
    QCOMPARE(narrow->sizePolicy().horizontalPolicy(), QSizePolicy::Ignored);
    QVERIFY(stack.sizeHint().width() >= 400);
}

void TestKit::treeSiblings()
{
    VyTreeWidget tree;
    // Items made with a parent are appended to it, so the order of these lines sets which item
    // comes next.
    auto *a = new QTreeWidgetItem(&tree, {"a"});
    auto *b = new QTreeWidgetItem(&tree, {"b"});
    auto *a1 = new QTreeWidgetItem(a, {"a1"});
    auto *a2 = new QTreeWidgetItem(a, {"a2"});
    QCOMPARE(nextTreeItem(a), b);
    QCOMPARE(nextTreeItem(b), nullptr);
    QCOMPARE(previousTreeItem(a), nullptr);
    QCOMPARE(nextTreeItem(a1), a2);
    // The search stays on one level: after the last child it ends and does not climb to b.
    QCOMPARE(nextTreeItem(a2), nullptr);
    QCOMPARE(previousTreeItem(a2), a1);
    QCOMPARE(nextTreeItem(nullptr), nullptr);
    // This item has neither a tree nor a parent item, so there is no list of siblings to look in.
    QTreeWidgetItem loose({"x"});
    QCOMPARE(nextTreeItem(&loose), nullptr);
}

void TestKit::orientableButton()
{
    VyOrientablePushButton normal(0, "Landing page");
    VyOrientablePushButton turned(1, "Landing page");
    VyOrientablePushButton back(2, "Landing page");
    // Types 1 and 2 both turn the button on its side, so width and height of the hint change
    // places.
    QCOMPARE(turned.sizeHint(), normal.sizeHint().transposed());
    QCOMPARE(back.sizeHint(), normal.sizeHint().transposed());
    turned.resize(turned.sizeHint());
    QImage image(turned.size(), QImage::Format_ARGB32);
    // A new QImage has undefined pixels, so it is cleared before the button is drawn on it.
    image.fill(Qt::transparent);
    turned.render(&image); // paints without trouble
}

QTEST_MAIN(TestKit)
#include "tst_kit.moc"
