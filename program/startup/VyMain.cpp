#include "VyMain.h"

#include "VyInstanceHandOver.h"
#include "VySplashScreen.h"
#include "VyStartup.h"
#include "VyStartupGeometry.h"
#include "VyStartupLibraries.h"
#include "commands/VyApplicationCommands.h"

#include "VyApplication.h"
#include "VyCustomTitlebarWindow.h"
#include "VyFormFieldsCommands.h"
#include "VyFileNameCodec.h"
#include "VyTempFolder.h"
#include "VyPDFScriptPrinting.h"
#include "VyPDFSecurityCheckWidgets.h"
#include "VyMainWidget.h"
#include "VyPDFDocumentViewInteraction.h"
#include "VyPDFImageEditor.h"
#include "VyPDFMainWindowSidePanels.h"
#include "VyPDFTextLayout.h"
#include "VyPDFSignTemplate.h"
#include "VySigning.h"
#include "VyPDFWatermarkTemplateManager.h"
#include "VyProductLinks.h"
#include "VySettings.h"
#include "VySettingsSchema.h"
#include "VyStyleSheetLoader.h"
#include "VyTOCCommands.h"

#include <QPointer>
#include <QScreen>
#include <QWidget>

#include <memory>

namespace {

QRect availableGeometry(QWidget *p_window)
{
    QScreen *screen = p_window->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

void sizeWindow(QWidget *p_window, const VySettings *p_settings)
{
    const QRect available = availableGeometry(p_window);
    const QRect geometry = VyStartupGeometry::initialGeometry(
            available, p_settings->value(QStringLiteral("window/rel_width")).toDouble(),
            p_settings->value(QStringLiteral("window/rel_height")).toDouble());
    p_window->resize(geometry.size());
    p_window->move(geometry.topLeft());
    p_window->setWindowTitle(VyProductInfo::productTitle());
}

void storeWindowGeometry(QWidget *p_window, bool p_maximized, VySettings *p_settings)
{
    p_settings->setValue(QStringLiteral("window/maximized"), p_maximized);
    if (p_maximized) {
        // A maximized window keeps the default size for when it is restored.
        for (const char *key : {"window/rel_width", "window/rel_height"})
            p_settings->setValue(QLatin1String(key), vySettingsSchemaEntry(QLatin1String(key))->defaultValue);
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
    for (QByteArray &string : m_strings)
        m_pointers.push_back(string.data());
    m_pointers.push_back(nullptr);
    m_count = static_cast<int>(m_strings.size());
}

QList<QByteArray> VyMain::ArgumentVector::arguments() const
{
    QList<QByteArray> list;
    for (int i = 0; i < m_count && m_pointers[static_cast<size_t>(i)]; ++i)
        list.append(QByteArray(m_pointers[static_cast<size_t>(i)]));
    return list;
}

VyMain::VyMain() : QObject(nullptr) { }

VyMain::~VyMain() = default;

void VyMain::setLibraries(VyStartupLibraries *p_libraries)
{
    m_libraries = p_libraries;
}

void VyMain::bringToFront(VyCustomTitlebarWindow *p_window)
{
    p_window->bringToFront();
}

void VyMain::openDocuments(VyMainWidget *p_mainWidget, const QStringList &p_files, bool p_forceRaise)
{
    p_mainWidget->openCommandLineFiles(p_files, p_forceRaise);
}

int VyMain::run(int p_argc, char **p_argv)
{
    VyApplicationCommands::install();
    // Every document view gets its tools, interactables and comment pop-ups.
    VyPDFDocumentViewInteraction::install();
    // ... and its side panels, quick access among them.
    VyPDFMainWindowSidePanels::install();
    // Form data commands (reset and export, with the field chooser) and
    // the permission prompts of actions and scripts.
    vyRegisterFormCommandClasses();
    VyPDFSecurityCheckPrompts::install();
    // Table of contents: generating the contents pages and the headline
    // level of the tagging tool.
    vyRegisterTOCCommandClasses();
    // A document script's print goes through the print dialog.
    VyPDFScriptPrinting::install();
    // The document model lays headers, footers, page numbers and watermarks
    // out and writes them through the text layer.
    VyPDFTextLayout::install();
    // "Edit" of an image on a page opens the image editor.
    VyPDFImageEditor::install();

    // File names stay the system's bytes, also those that are not valid
    // text in the locale's encoding.
    vyInstallFileNameCodec();
    // Private folders and the programs started go to an existing folder.
    vyCheckTempFolder();
    // What a second start hands over: the command line as given.
    QStringList nativeArguments;
    for (int i = 0; i < p_argc; ++i) {
        if (p_argv[i])
            nativeArguments.append(QString::fromLocal8Bit(p_argv[i]));
    }
    ArgumentVector arguments(p_argc, p_argv);

    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling, false);
    QCoreApplication::setAttribute(Qt::AA_DisableHighDpiScaling, true);
    QCoreApplication::setAttribute(Qt::AA_Use96Dpi, true);
    qputenv("QT_FONT_DPI", "96");
    // Every window is drawn by the raster engine, so the X platform plugin
    // needs no OpenGL integration; with one it loads the GL driver at start
    // (Mesa's software driver alone brings 50 MB of LLVM into memory). A
    // choice made in the environment stays.
    if (!qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION"))
        qputenv("QT_XCB_GL_INTEGRATION", "none");

    VyStartupLibraries programLibraries;
    int exitCode = -1;
    {
        VyApplication application(arguments.count(), arguments.data());
        // The widget kit's loader is the application's service for every layer.
        application.setStyleSheetLoader(std::make_shared<VyStyleSheetLoader>());
        application.setWatermarkTemplateManagerFactory(
                [] { return std::make_shared<VyPDFWatermarkTemplateManager>(); });
        application.setSignTemplateListFactory([] {
            auto list = std::make_shared<VyPDFSignTemplateList>();
            list->load();
            return list;
        });
        // The stamp tool and the stamp templates.
        VySigning::install(&application);
        auto splash = std::make_unique<VySplashScreen>();
        VyStartup startup(nativeArguments, m_libraries ? m_libraries : &programLibraries);
        connect(&startup, &VyStartup::sSplashShown, this, [this, &splash]() { emit sSplashShown(splash.get()); });
        if (startup.initialize(splash.get())) {
            auto *window = new VyCustomTitlebarWindow();
            sizeWindow(window, startup.settings());

            auto *mainWidget = new VyMainWidget(window);
            window->setCentralWidget(mainWidget);
            mainWidget->addTitlebarToolButtons();
            connect(window, &VyResizeableTitlebarlessWindow::sClosing, mainWidget,
                    &VyMainWidget::onCustomTitlebarWindowWindowClosing, Qt::DirectConnection);

            // Arguments of a later start: front the window, then open them.
            QPointer<VyCustomTitlebarWindow> windowGuard(window);
            QPointer<VyMainWidget> mainWidgetGuard(mainWidget);
            VyInstanceHandOver *handOver = startup.handOver();
            handOver->setReadyCheck([windowGuard, mainWidgetGuard]() { return windowGuard && mainWidgetGuard; });
            connect(handOver, &VyInstanceHandOver::sArgumentsReceived, window,
                    [this, windowGuard, mainWidgetGuard](const QStringList &p_arguments) {
                        if (!windowGuard)
                            return;
                        bringToFront(windowGuard);
                        const QStringList files = VyInstanceHandOver::positionalArguments(p_arguments);
                        if (!files.isEmpty() && mainWidgetGuard)
                            openDocuments(mainWidgetGuard, files, true);
                    });

            window->show();
            if (startup.settings()->value(QStringLiteral("window/maximized")).toBool())
                window->showCustomMaximized(QRect());
            emit sWindowShown(window);

            splash->close();
            exitCode = window->isVisible() ? application.exec() : 0;

            // A window that deleted itself on closing leaves the stored
            // geometry as it was.
            if (windowGuard) {
                const bool maximized = (window->customWindowState() & VyWindowMaximized) != 0;
                storeWindowGeometry(window, maximized, startup.settings());
                delete window;
            }
            startup.shutdown();
        } else if (startup.handedOver()) {
            // The running instance opens the files: a successful start.
            exitCode = 0;
        }
        splash.reset();
    }
    return exitCode;
}
