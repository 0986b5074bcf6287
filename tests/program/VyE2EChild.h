#pragma once

// The two halves of an end-to-end test program: the test starts itself
// again as a child process that runs the program's own entry with private
// folders, and reads what the child's scripted user reports on its standard
// output.

#include "../common/VyChildProcessEnvironment.h"

#include <QApplication>
#include <QColor>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPointer>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

// One line of the child's report.
inline void vyChildReport(const QString &p_line)
{
    std::fputs(p_line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// Whether p_window is the active window, as the scripted user's clicks and
// keys need; asks for it again each time it is not (a request made before
// the X server showed the window is lost, and without a window manager no
// one else gives it the focus).
inline bool vyE2EActive(QWidget *p_window)
{
    if (!p_window || QApplication::activeWindow() == p_window)
        return p_window != nullptr;
    if (p_window->isVisible())
        p_window->activateWindow();
    return false;
}

// The scripted user in the child: step() runs every 10 ms on the event loop
// (not again while a step runs, so a click that runs a modal loop goes from
// a turn of its own) until finish(). Past the time limit it reports the
// stage it waited in and ends the program with exit code 2.
class VyE2EDriver : public QObject
{
public:
    VyE2EDriver(QWidget *p_window, int p_timeoutMs) : QObject(p_window), m_window(p_window), m_timeoutMs(p_timeoutMs)
    {
        m_clock.start();
        connect(&m_timer, &QTimer::timeout, this, &VyE2EDriver::tick);
        m_timer.start(10);
    }

protected:
    virtual void step() = 0;

    // Stops the steps. Exit code 0 closes the main window from a turn of its
    // own (once the modal waits of the current turn have returned); any other
    // code ends the program with it.
    void finish(int p_code)
    {
        m_timer.stop();
        if (p_code != 0) {
            QCoreApplication::exit(p_code);
            return;
        }
        QTimer::singleShot(0, m_window, [window = m_window]() {
            if (window)
                window->close();
        });
    }

    QPointer<QWidget> m_window;
    int m_stage = 0;

private:
    void tick()
    {
        if (m_clock.elapsed() > m_timeoutMs) {
            vyChildReport(QStringLiteral("timeout at stage %1").arg(m_stage));
            finish(2);
            return;
        }
        step();
    }

    QTimer m_timer;
    QElapsedTimer m_clock;
    const int m_timeoutMs;
};

struct VyChildRun
{
    bool finished = false;
    bool succeeded = false; // ended normally with exit code 0
    QByteArray output;
    QByteArray errors;
    QStringList lines; // the output's non-empty lines
    QByteArray log() const { return output + "\n--- stderr ---\n" + errors; }
};

// Runs this test program as the child with private folders below p_dir, the
// variables p_variables added, in p_dir, with p_arguments; waits up to
// p_timeoutMs.
inline VyChildRun vyRunChild(const QTemporaryDir &p_dir, const QProcessEnvironment &p_variables,
                             const QStringList &p_arguments, int p_timeoutMs)
{
    QProcessEnvironment env = VyChildProcessEnvironment::make(p_dir);
    for (const QString &key : p_variables.keys())
        env.insert(key, p_variables.value(key));
    QProcess program;
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(p_dir.path());
    program.start(QCoreApplication::applicationFilePath(), p_arguments);
    VyChildRun run;
    run.finished = program.waitForFinished(p_timeoutMs);
    if (!run.finished) {
        program.kill();
        program.waitForFinished();
    }
    run.output = program.readAllStandardOutput();
    run.errors = program.readAllStandardError();
    run.succeeded = run.finished && program.exitStatus() == QProcess::NormalExit && program.exitCode() == 0;
    run.lines = QString::fromUtf8(run.output).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return run;
}

// Whether p_pixel shows p_color laid over white with a coverage of at least
// 30 % (thin lines are drawn with partial coverage).
inline bool vyPixelShowsColor(QRgb p_pixel, const QColor &p_color)
{
    const int color[3] = {p_color.red(), p_color.green(), p_color.blue()};
    // The coverage is read from the channel farthest from white.
    const int k = int(std::min_element(color, color + 3) - color);
    if (color[k] > 200)
        return false;
    const int pixel[3] = {qRed(p_pixel), qGreen(p_pixel), qBlue(p_pixel)};
    const double coverage = double(255 - pixel[k]) / (255 - color[k]);
    bool shows = coverage >= 0.3;
    for (int i = 0; i < 3 && shows; ++i)
        shows = std::abs(pixel[i] - (coverage * color[i] + (1 - coverage) * 255)) <= 16;
    return shows;
}

// The pixels of p_image that show p_color (see vyPixelShowsColor).
inline int vyPixelsOfColor(const QImage &p_image, const QColor &p_color)
{
    const QImage image = p_image.convertToFormat(QImage::Format_RGB32);
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            count += vyPixelShowsColor(line[x], p_color);
    }
    return count;
}
