#pragma once

#include <QByteArray>
#include <QObject>
#include <QStringList>

#include <functional>
#include <vector>

class QWidget;
class VySplashScreen;

// The program's whole life: argument rewriting, application object, start-up
// behind the splash screen, the main window sized from the settings, the
// event loop, storing the window geometry and shutdown.
class VyMain : public QObject
{
    Q_OBJECT

public:
    // The main window comes from the widget kit, which sits above this
    // library: the program entry fills these in. Unset members fall back to a
    // plain frameless top-level widget.
    struct WindowHooks
    {
        std::function<QWidget *()> createWindow;
        std::function<void(QWidget *p_window, QWidget *p_central)> setCentralWidget;
        std::function<QWidget *(QWidget *p_window)> createMainWidget;
        std::function<void(QWidget *p_window)> showMaximized;
        std::function<bool(QWidget *p_window)> isMaximized;
        std::function<void(QWidget *p_window)> bringToFront;
        // Positional arguments handed over by a later start.
        std::function<void(QWidget *p_mainWidget, const QStringList &p_files, bool p_forceRaise)> openDocuments;
        // Observers, called when the splash screen and the main window have
        // been shown.
        std::function<void(VySplashScreen *p_splash)> splashShown;
        std::function<void(QWidget *p_window)> windowShown;
    };
    static WindowHooks &windowHooks();

    // Owned copies of the arguments handed to the framework: the program
    // path, then every further argument that does not begin with "-". They
    // stay alive until the object is destroyed.
    class ArgumentVector
    {
    public:
        ArgumentVector(int p_argc, char **p_argv);
        Q_DISABLE_COPY(ArgumentVector)

        int &count() { return m_count; }
        char **data() { return m_pointers.data(); }
        QList<QByteArray> arguments() const;

    private:
        std::vector<QByteArray> m_strings;
        std::vector<char *> m_pointers;
        int m_count = 0;
    };

    VyMain();

    // Exit code: the event loop's result after a normal run; -1 when start-up
    // ended early (a second start handed its arguments over, or the engine
    // did not start); 0 when the main window did not become visible.
    int run(int p_argc, char **p_argv);
};
