#pragma once

#include <QPointer>
#include <QString>

#include <memory>

class QElapsedTimer;
class QLabel;
class QProgressBar;
class QWidget;

// A small application-modal window with a label and a progress bar, placed
// over a parent widget, that stays hidden until a delay has passed since it
// was shown. It processes pending events whenever its visibility changes so
// that it paints while the caller keeps the GUI thread busy.
class VyProgressPopup
{
public:
    // Range of the progress bar.
    static constexpr int BarRange = 100000;
    static constexpr int Width = 200;
    static constexpr int Height = 65;

    // p_delay in milliseconds; p_placement is a combination of Qt alignment
    // flags (right, horizontal centre, bottom, vertical centre) placing the
    // pop-up over the parent; with p_customTitleBar the pop-up is a titled
    // dialog window, else a frameless one.
    VyProgressPopup(QWidget *p_parent, double p_delay, int p_placement, bool p_customTitleBar);
    ~VyProgressPopup();

    VyProgressPopup(const VyProgressPopup &) = delete;
    VyProgressPopup &operator=(const VyProgressPopup &) = delete;

    void show(const QString &p_labelText, const QString &p_windowTitle);
    void setBusy();
    void close();
    void updateVisibility();

    bool exists() const;
    QWidget *window() const;
    QLabel *label() const;
    QProgressBar *progressBar() const;

private:
    QPointer<QWidget> m_parent;
    std::unique_ptr<QElapsedTimer> m_elapsed;
    QWidget *m_window = nullptr;
    QWidget *m_content = nullptr;
    QLabel *m_label = nullptr;
    QProgressBar *m_bar = nullptr;
    double m_delay;
    int m_placement;
    bool m_customTitleBar;
};
