#pragma once

#include <QByteArray>
#include <QObject>
#include <QStringList>

#include <vector>

class VyCustomTitlebarWindow;
class VyMainWidget;
class VySplashScreen;
class VyStartupLibraries;

// The program's whole life: argument rewriting, application object, start-up
// behind the splash screen, the main window (a title-bar window holding the
// main widget) sized from the settings, the event loop, storing the window
// geometry and shutdown.
class VyMain : public QObject
{
    Q_OBJECT

public:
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
    ~VyMain() override;

    // The libraries started behind the splash screen (not owned); the
    // program's own set when none is given.
    void setLibraries(VyStartupLibraries *p_libraries);

    // The program's entry: main() runs it and nothing else. Installs the
    // application commands and the document views' interaction (tools,
    // interactables, comment pop-ups), then runs the program. Exit code: the event
    // loop's result after a normal run; -1 when start-up ended early (a
    // second start handed its arguments over, or the engine did not start);
    // 0 when the main window did not become visible.
    int run(int p_argc, char **p_argv);

signals:
    // The splash screen has just been shown; the main window has been
    // shown (and maximized when the settings say so).
    void sSplashShown(VySplashScreen *p_splash);
    void sWindowShown(VyCustomTitlebarWindow *p_window);

protected:
    // What a later start hands over: the window is brought to the front,
    // then the main widget opens the files (none for a start without files).
    virtual void bringToFront(VyCustomTitlebarWindow *p_window);
    virtual void openDocuments(VyMainWidget *p_mainWidget, const QStringList &p_files, bool p_forceRaise);

private:
    VyStartupLibraries *m_libraries = nullptr;
};
