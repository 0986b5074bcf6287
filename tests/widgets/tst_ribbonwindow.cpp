// The ribbon in a real top-level window on an X server: resizing the window
// refits the open tab page, folding categories from the right as the window
// narrows and opening them again from the left as it widens.
#include "VyRibbonMenu.h"
#include "VyToolbarScrollWidget.h"

#include <QAction>
#include <QVBoxLayout>
#include <QtTest>

namespace {

const QStringList kKeys {"a", "b", "c"};

// One letter per category: its size limit, or F while it is folded.
QString state(VyRibbonTab *tab)
{
    QString s;
    for (const QString &key : kKeys) {
        VyRibbonCategory *category = tab->category(key);
        s += category->isFolded() ? QStringLiteral("F") : QString::number(category->content()->sizeLimit());
    }
    return s;
}

// The states a shrinking tab passes through: items shrink category by
// category from the right, then categories fold from the right.
const QStringList kShrinkOrder {"444", "442", "441", "421", "411", "211", "111", "11F", "1FF", "FFF"};
// The states a growing tab passes through: categories unfold from the left,
// then items grow category by category from the left.
const QStringList kGrowOrder {"FFF", "1FF", "11F", "111", "211", "411", "421", "441", "442", "444"};

// Resizes the window in steps of 20 pixels from one width to another. After
// every step the open page must fit (be no wider than the page area less 5
// pixels, unless every category is folded) and its state must not go back
// in the given order. The distinct states met are collected in seen.
void resizeInSteps(QWidget &window, VyRibbonMenu *ribbon, int from, int to, const QStringList &order, QStringList *seen)
{
    VyRibbonTab *tab = ribbon->currentTab();
    QVERIFY(tab);
    *seen = QStringList {state(tab)};
    const int step = from < to ? 20 : -20;
    for (int width = from; step > 0 ? width <= to : width >= to; width += step) {
        window.resize(width, 300);
        QTRY_COMPARE(ribbon->pageScroller()->width(), width);
        const QString now = state(tab);
        const QString where = seen->last() + " -> " + now + " at " + QString::number(width);
        QVERIFY2(order.contains(now), qPrintable(where));
        QVERIFY2(order.indexOf(now) >= order.indexOf(seen->last()), qPrintable(where));
        QVERIFY2(tab->sizeHint().width() <= width - 5 || now.count(QLatin1Char('F')) == now.size(), qPrintable(where));
        if (now != seen->last())
            seen->append(now);
    }
}

} // namespace

class TestRibbonWindow : public QObject
{
    Q_OBJECT
private slots:
    void foldsWhenNarrowedAndUnfoldsWhenWidened();
};

void TestRibbonWindow::foldsWhenNarrowedAndUnfoldsWhenWidened()
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *ribbon = new VyRibbonMenu(&window);
    layout->addWidget(ribbon);
    layout->addStretch(1);

    ribbon->addTab("home", "Home");
    VyRibbonTab *tab = ribbon->tab("home");
    // Seven items per category: three columns even at the smallest size, so a
    // category at size limit 1 is wider than its folded drop-down button.
    for (const QString &key : kKeys) {
        QVERIFY(tab->addCategory(key, key.toUpper()));
        for (int i = 0; i < 7; ++i) {
            auto *button =
                    new VyRibbonToolButton(nullptr, VyRibbonItem::Small | VyRibbonItem::Medium | VyRibbonItem::Large);
            // Labels narrower than a large button's least width.
            button->setDefaultAction(new QAction(QStringLiteral("Cmd %1%2").arg(key).arg(i), button));
            tab->category(key)->content()->addItem(button);
        }
    }

    const int wide = 1800;
    window.setGeometry(50, 50, wide, 300);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    ribbon->clickTabButton("home");
    QTRY_COMPARE(ribbon->pageScroller()->width(), wide);
    QCOMPARE(ribbon->currentTab(), tab);
    QCOMPARE(state(tab), QString("444"));
    const int fullWidth = tab->sizeHint().width();
    QVERIFY2(fullWidth + 5 <= wide, qPrintable(QString::number(fullWidth)));

    // Narrow the window step by step, then widen it again: the categories
    // fold from the right and open again in reverse order.
    const int narrow = 100;
    QStringList seen;
    resizeInSteps(window, ribbon, wide - 20, narrow, kShrinkOrder, &seen);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(seen.last(), QString("FFF"));
    // Each category folded at a step of its own.
    for (const char *folding : {"11F", "1FF"})
        QVERIFY2(seen.contains(folding), qPrintable(seen.join(' ')));

    resizeInSteps(window, ribbon, narrow + 20, wide, kGrowOrder, &seen);
    if (QTest::currentTestFailed())
        return;
    for (const char *unfolding : {"1FF", "11F"})
        QVERIFY2(seen.contains(unfolding), qPrintable(seen.join(' ')));
    QCOMPARE(state(tab), QString("444"));
    QCOMPARE(tab->sizeHint().width(), fullWidth);
}

QTEST_MAIN(TestRibbonWindow)
#include "tst_ribbonwindow.moc"
