/*
 * Drives one run of the helper from the command line to the exit status. exec creates the
 * application, parses the arguments, claims the instance and checks the destination; scan then
 * opens a session, saves the pages as they arrive and writes the list file. Session errors are
 * shown before their status is returned, except a cancelled choice, which has no text.
 */
#include "VyTwainInterfaceMain.h"

#include "VyMessageBox.h"
#include "VyScanFileStore.h"
#include "VyTWAINAcquisition.h"
#include "VyTWAINLibrary.h"
#include "VyTwainInterfaceApplication.h"
#include "VyTwainInterfaceExitCodes.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>

#include <memory>

void VyTwainInterfaceMain::showError(const QString &p_text)
{
    VyMessageBox::exec(nullptr, tr("Error"), p_text, VyMessageBox::Ok, VyMessageBox::Error, QSize(0, 0), false,
                       Qt::AutoText);
}

int VyTwainInterfaceMain::exec(int p_argc, char **p_argv)
{
    // Has to exist before the parser reads the arguments and before a message box can be shown.
    auto app = std::make_unique<VyTwainInterfaceApplication>(p_argc, p_argv);
    QCoreApplication::setApplicationName(QStringLiteral("VyTwainInterface"));

    int result = VyTwainInterfaceExit::Success;
    {
        QCommandLineParser parser;
        parser.setApplicationDescription(
                tr("Opens scanner UI and saves all scanned images to a destination directory."));
        parser.addHelpOption();
        parser.addPositionalArgument(QStringLiteral("dst-dir"),
                                     tr("Destination directory where scanned images are saved."));
        parser.addOption(QCommandLineOption({QStringLiteral("l"), QStringLiteral("language")}, QString(),
                                            QStringLiteral("lang_locale_name")));
        // Handles help and unknown options itself by printing a text and ending the process, so
        // nothing below runs in those cases.
        parser.process(*app);

        if (!app->initialize(parser.value(QStringLiteral("language"))))
            return VyTwainInterfaceExit::AnotherInstance;

        // The language is set by now, so the messages below can appear translated.
        const QStringList positional = parser.positionalArguments();
        if (positional.isEmpty()) {
            showError(tr("Start scanning failed. Destination directory required."));
            result = VyTwainInterfaceExit::NoDestination;
        } else if (!QFileInfo(positional.first()).isDir()) {
            showError(tr("Start scanning failed. Destination directory does not exist."));
            result = VyTwainInterfaceExit::DestinationMissing;
        } else {
            result = scan(positional.first());
        }
    }
    // scan ends its own session, so after it this call finds nothing to close.
    VyTWAINLibrary::instance()->closeSession();
    return result;
}

int VyTwainInterfaceMain::scan(const QString &p_folder)
{
    VyScanFileStore store(p_folder);
    // Done before the session is opened, so that a run which fails there does not leave an old
    // list to be read as its own result.
    store.removeListFile();

    VyTWAINLibrary *library = VyTWAINLibrary::instance();
    int error = VyTWAINLibrary::NoError;
    const QSharedPointer<VyTWAINSession> session = library->openSession(&error);
    if (error != VyTWAINLibrary::NoError || !session) {
        const QString message = VyTWAINLibrary::errorMessage(error);
        if (!message.isEmpty())
            showError(message);
        library->endSession();
        // The code is added to 100: no device (4) ends as 104, a cancelled choice (6) as 106.
        return VyTwainInterfaceExit::sessionFailed(error);
    }

    // Pages are saved as they come: a later failure keeps them.
    VyTWAINAcquisition::acquire(session, nullptr, [&store](const QImage &p_image) { store.store(p_image); });

    // The outcome of acquire is not needed here, as it has already shown a failure. Only a list
    // that cannot be written changes the status; without pages none is attempted.
    int result = VyTwainInterfaceExit::Success;
    if (store.count() > 0 && !store.writeListFile())
        result = VyTwainInterfaceExit::ListNotWritable;
    library->endSession();
    return result;
}
