/*
 * Builds a window with a label and a bar on demand and reveals it once the delay has run out. show
 * starts a clock and creates the widgets hidden; no timer drives them, so the caller has to keep
 * calling updateVisibility while it works. The label and bar are children of the window, so close
 * deletes one object and nulls the rest.
 */
#include "VyProgressPopup.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>
#include <QWidget>

VyProgressPopup::VyProgressPopup(QWidget *p_parent, double p_delay, int p_placement, bool p_customTitleBar)
    : m_parent(p_parent), m_delay(p_delay), m_placement(p_placement), m_customTitleBar(p_customTitleBar)
{ }

VyProgressPopup::~VyProgressPopup()
{
    close();
}

bool VyProgressPopup::exists() const
{
    return m_window && m_label && m_bar && m_elapsed;
}

QWidget *VyProgressPopup::window() const
{
    return m_window;
}
QLabel *VyProgressPopup::label() const
{
    return m_label;
}
QProgressBar *VyProgressPopup::progressBar() const
{
    return m_bar;
}

// Starts over on each call: close drops the former window and clock, so the delay counts again
// from here.
void VyProgressPopup::show(const QString &p_labelText, const QString &p_windowTitle)
{
    close();
    m_elapsed = std::make_unique<QElapsedTimer>();
    m_elapsed->start();

    QWidget *topLevel = m_parent ? m_parent->window() : nullptr;
    if (m_customTitleBar) {
        // A titled, fixed-size dialog without minimize, maximize and close.
        m_window = new QWidget(topLevel, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
        m_window->setWindowTitle(p_windowTitle);
    } else {
        m_window = new QWidget(topLevel, Qt::Window | Qt::FramelessWindowHint);
    }
    m_window->setWindowModality(Qt::ApplicationModal);
    m_content = m_window;

    auto *layout = new QVBoxLayout(m_content);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(10);
    m_label = new QLabel(p_labelText, m_content);
    layout->addWidget(m_label);
    m_bar = new QProgressBar(m_content);
    m_bar->setRange(0, BarRange);
    layout->addWidget(m_bar);

    // Without a parent the rectangle stays at the screen origin. With one, right is tested before
    // centre and bottom before vertical centre; no flag means left or top. A parent 1000 wide
    // gives x = 1000 / 2 - 200 / 2 = 400 when centred and 800 when right.
    QRect rect(0, 0, Width, Height);
    if (m_parent) {
        const int parentWidth = m_parent->width();
        const int parentHeight = m_parent->height();
        int x = 0;
        if (m_placement & Qt::AlignRight)
            x = parentWidth - Width;
        else if (m_placement & Qt::AlignHCenter)
            x = parentWidth / 2 - Width / 2;
        int y = 0;
        if (m_placement & Qt::AlignBottom)
            y = parentHeight - Height;
        else if (m_placement & Qt::AlignVCenter)
            y = parentHeight / 2 - Height / 2;
        rect.moveTopLeft(m_parent->mapToGlobal(QPoint(x, y)));
    }
    m_window->setFixedSize(Width, Height);
    m_window->setGeometry(rect);
    updateVisibility();
}

// A range of 0 to 0 makes QProgressBar show a busy indicator. The maximum of 0 also marks the
// state as set, so repeated calls return early.
void VyProgressPopup::setBusy()
{
    if (!exists() || m_bar->maximum() == 0)
        return;
    m_bar->setMaximum(0);
    m_bar->repaint();
    updateVisibility();
}

void VyProgressPopup::close()
{
    m_elapsed.reset();
    if (m_window) {
        m_window->hide();
        delete m_window;
    }
    m_window = nullptr;
    m_content = nullptr;
    m_label = nullptr;
    m_bar = nullptr;
}

void VyProgressPopup::updateVisibility()
{
    if (!m_window || !m_elapsed)
        return;
    // A delay of 0 passes at once, so show itself can reveal the window.
    const bool delayPassed = double(m_elapsed->elapsed()) >= m_delay;
    if (!m_window->isVisible() && delayPassed) {
        m_window->show();
        m_window->raise();
        m_window->repaint();
        QApplication::processEvents();
    } else if (m_window->isVisible() && !delayPassed) {
        m_window->hide();
        QApplication::processEvents();
    }
}
