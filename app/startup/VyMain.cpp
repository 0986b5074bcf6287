/*
 * Runs the program from the command line to the exit code. Arguments are copied and filtered, the
 * application object is created, and VyStartup loads settings and libraries behind the splash
 * screen. Then the window is built through the hooks, or as a plain widget where a hook is unset,
 * and the event loop runs. Afterwards the window geometry is stored before shutdown releases the
 * settings. The hooks live in one static object and have to be filled in before run() is called.
 */
#include "VyMain.h"

#include "VyApplication.h"
#include "VyInstanceHandOver.h"
#include "VySettings.h"
#include "VySplashScreen.h"
#include "VyStartup.h"
#include "VyStartupGeometry.h"

#include <QPointer>
#include <QScreen>
#include <QWidget>

#include <memory>

namespace {

const char s_productTitle[] = "PDF Quillmark Pro";

QWidget *createWindow(const VyMain::WindowHooks &p_hooks)
{
    if (p_hooks.createWindow)
        return p_hooks.createWindow();
    auto *window = new QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint);
    // The window must outlive its closing, because run() reads its geometry after the event loop
    // and then deletes it.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    return window;
}

QRect availableGeometry(QWidget *p_window)
{
    QScreen *screen = p_window->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

// Sizes are kept as shares of the available screen area, so a stored size carries over to a screen
// of another resolution.
void sizeWindow(QWidget *p_window, const VySettings *p_settings)
{
    const QRect available = availableGeometry(p_window);
    const QRect geometry = VyStartupGeometry::initialGeometry(
            available, p_settings->value(QStringLiteral("window/rel_width")).toDouble(),
            p_settings->value(QStringLiteral("window/rel_height")).toDouble());
    p_window->resize(geometry.size());
    p_window->move(geometry.topLeft());
    p_window->setWindowTitle(QString::fromLatin1(s_productTitle));
}

void storeWindowGeometry(QWidget *p_window, bool p_maximized, VySettings *p_settings)
{
    p_settings->setValue(QStringLiteral("window/maximized"), p_maximized);
    // The extent of a maximised window is not stored. Both shares go back to 0.7, the schema's
    // default, so the next start has a normal size to fall back on.
    if (p_maximized) {
        p_settings->setValue(QStringLiteral("window/rel_width"), 0.7);
        p_settings->setValue(QStringLiteral("window/rel_height"), 0.7);
        return;
    }
    const QRect geometry = p_window->geometry();
    const QRect available = availableGeometry(p_window);
    p_settings->setValue(QStringLiteral("window/rel_width"),
                         VyStartupGeometry::relativeExtent(geometry.width(), available.width()));
    p_settings->setValue(QStringLiteral("window/rel_height"),
                         VyStartupGeometry::relativeExtent(geometry.height(), available.height()));
}

} // namespace

VyMain::WindowHooks &VyMain::windowHooks()
{
    static WindowHooks hooks;
    return hooks;
}

// For the arguments "prog -x a.pdf" this keeps "prog" and "a.pdf": count() is 2 and data() holds
// two pointers followed by a null.
VyMain::ArgumentVector::ArgumentVector(int p_argc, char **p_argv)
{
    for (int i = 0; i < p_argc; ++i) {
        const char *argument = p_argv[i];
        if (!argument)
            continue;
        // The program path is always kept; dash options are dropped.
        if (i > 0 && argument[0] == '-')
            continue;
        m_strings.emplace_back(argument);
    }
    // Pointers are taken only once m_strings has stopped growing. The non-const data() also
    // detaches each string, so the framework gets writable memory that belongs to this object.
    for (QByteArray &string : m_strings)
        m_pointers.push_back(string.data());
    // An argv array ends with a null pointer, which is not counted in m_count.
    m_pointers.push_back(nullptr);
    m_count = static_cast<int>(m_strings.size());
}

// Reads through the pointers rather than m_strings, because the framework may remove arguments it
// has handled by changing the count and the pointer array.
QList<QByteArray> VyMain::ArgumentVector::arguments() const
{
    QList<QByteArray> list;
    for (int i = 0; i < m_count && m_pointers[static_cast<size_t>(i)]; ++i)
        list.append(QByteArray(m_pointers[static_cast<size_t>(i)]));
    return list;
}

VyMain::VyMain() : QObject(nullptr) { }

int VyMain::run(int p_argc, char **p_argv)
{
    // What a second start hands over: the command line as given.
    QStringList nativeArguments;
    for (int i = 0; i < p_argc; ++i) {
        if (p_argv[i])
            nativeArguments.append(QString::fromLocal8Bit(p_argv[i]));
    }
    // Declared outside the inner block because the application object keeps references to the
    // count and the array for its whole life.
    ArgumentVector arguments(p_argc, p_argv);

    // The scaling attributes and the font DPI variable take effect only if they are set before the
    // application object is created.
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling, false);
    QCoreApplication::setAttribute(Qt::AA_DisableHighDpiScaling, true);
    QCoreApplication::setAttribute(Qt::AA_Use96Dpi, true);
    qputenv("QT_FONT_DPI", "96");

    const WindowHooks &hooks = windowHooks();
    // Stays -1 when initialize() returns false.
    int exitCode = -1;
    {
        // The inner block destroys the application object before run() returns, and everything
        // declared after it goes first.
        VyApplication application(arguments.count(), arguments.data());
        auto splash = std::make_unique<VySplashScreen>();
        VyStartup startup(nativeArguments);
        const bool started = startup.initialize(splash.get(), [&hooks, &splash]() {
            if (hooks.splashShown)
                hooks.splashShown(splash.get());
        });
        if (started) {
            QWidget *window = createWindow(hooks);
            sizeWindow(window, startup.settings());

            QWidget *mainWidget = hooks.createMainWidget ? hooks.createMainWidget(window) : new QWidget();
            if (hooks.setCentralWidget)
                hooks.setCentralWidget(window, mainWidget);
            else
                mainWidget->setParent(window);

            // Arguments of a later start: front the window, then open them.
            QPointer<QWidget> windowGuard(window);
            QPointer<QWidget> mainWidgetGuard(mainWidget);
            VyInstanceHandOver *handOver = startup.handOver();
            // Ready only while both widgets exist. The guards turn null when a widget is deleted,
            // where a plain pointer would dangle.
            handOver->setReadyCheck([windowGuard, mainWidgetGuard]() { return windowGuard && mainWidgetGuard; });
            // With the window as context object the connection ends when the window is destroyed.
            // Capturing hooks by reference is possible because windowHooks() returns a static
            // object.
            QObject::connect(handOver, &VyInstanceHandOver::sArgumentsReceived, window,
                             [&hooks, windowGuard, mainWidgetGuard](const QStringList &p_arguments) {
                                 if (!windowGuard)
                                     return;
                                 if (hooks.bringToFront) {
                                     hooks.bringToFront(windowGuard);
                                 } else {
                                     if (windowGuard->isMinimized())
                                         windowGuard->showNormal();
                                     windowGuard->raise();
                                     windowGuard->activateWindow();
                                 }
                                 // The later start sends its whole command line, so the file
                                 // arguments are picked out here. With none, the window just comes
                                 // to the front.
                                 const QStringList files = VyInstanceHandOver::positionalArguments(p_arguments);
                                 if (!files.isEmpty() && hooks.openDocuments)
                                     hooks.openDocuments(mainWidgetGuard, files, true);
                             });

            window->show();
            if (startup.settings()->value(QStringLiteral("window/maximized")).toBool()) {
                if (hooks.showMaximized)
                    hooks.showMaximized(window);
                else
                    window->showMaximized();
            }
            if (hooks.windowShown)
                hooks.windowShown(window);

            splash->close();
            // With the window already closed or hidden, the loop might never receive the event
            // that ends it, so it is not entered and the exit code is 0.
            exitCode = window->isVisible() ? application.exec() : 0;

            // A window that deleted itself on closing leaves the stored
            // geometry as it was.
            if (windowGuard) {
                const bool maximized = hooks.isMaximized ? hooks.isMaximized(window) : window->isMaximized();
                storeWindowGeometry(window, maximized, startup.settings());
                // The window goes while the engine and the settings are still up; shutdown() stops
                // the libraries and then releases the settings store, which writes its file.
                delete window;
            }
            startup.shutdown();
        }
        // The splash screen is a widget and must be gone before the application object is
        // destroyed.
        splash.reset();
    }
    return exitCode;
}
