#pragma once

// Answers for the modal windows of the widget kit in widget tests: the code
// under test waits in a local event loop while a window is open; these
// helpers act from that loop once the window shows.

#include "VyCustomTitlebarWindow.h"
#include "VyMessageBox.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <functional>

// The visible top-level window that is a T (a message or input box), if any.
template<typename T>
T *vyOpenTopLevel()
{
    for (QWidget *top : QApplication::topLevelWidgets())
        if (auto *window = qobject_cast<T *>(top))
            if (window->isVisible())
                return window;
    return nullptr;
}

// The visible message box, if any.
inline VyMessageBox *vyOpenMessageBox()
{
    return vyOpenTopLevel<VyMessageBox>();
}

// The content of a visible title-bar window (not a message box) that is a T.
template<typename T>
T *vyOpenWindowContent()
{
    for (QWidget *top : QApplication::topLevelWidgets()) {
        auto *window = qobject_cast<VyCustomTitlebarWindow *>(top);
        if (window && window->isVisible() && !qobject_cast<VyMessageBox *>(top))
            if (auto *content = qobject_cast<T *>(window->centralWidget()))
                return content;
    }
    return nullptr;
}

// Runs p_step every 10 ms while p_run runs (p_run may wait in a modal loop
// of its own); p_step returns true when it is done.
inline void vyWhileRunning(const std::function<bool()> &p_step, const std::function<void()> &p_run)
{
    QTimer timer;
    bool done = false;
    QObject::connect(&timer, &QTimer::timeout, [&]() {
        if (!done)
            done = p_step();
    });
    timer.start(10);
    p_run();
}

// Runs p_action from the event loop once p_find gives a widget (inside the
// modal waits of the code under test).
template<typename W>
void vyWhenOpen(std::function<W *()> p_find, std::function<void(W *)> p_action)
{
    auto *timer = new QTimer;
    timer->setInterval(0);
    QObject::connect(timer, &QTimer::timeout, [timer, p_find, p_action] {
        W *widget = p_find();
        if (!widget)
            return;
        timer->stop();
        timer->deleteLater();
        p_action(widget);
    });
    timer->start();
}

// Answers the next message box with p_button after checking its text (or,
// with p_partial, that its text contains p_text); p_next runs just before the
// answer (to prepare for a box that follows).
inline void vyAnswerMessageBox(const QString &p_text, VyMessageBox::Button p_button,
                               std::function<void()> p_next = nullptr, bool p_partial = false)
{
    vyWhenOpen<VyMessageBox>(vyOpenMessageBox, [p_text, p_button, p_next, p_partial](VyMessageBox *box) {
        bool found = false;
        QStringList texts;
        for (QLabel *label : box->findChildren<QLabel *>()) {
            texts << label->text();
            found = found || (p_partial ? label->text().contains(p_text) : label->text() == p_text);
        }
        QVERIFY2(found, qPrintable(p_text + QStringLiteral(" | shown: ") + texts.join(QStringLiteral(" | "))));
        if (p_next)
            p_next();
        QTest::mouseClick(box->button(p_button), Qt::LeftButton);
    });
}
