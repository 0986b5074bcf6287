#include "VyTWAINAcquisition.h"

#include "VyCustomTitlebarWindow.h"
#include "VyMessageBox.h"
#include "VyScannerDialog.h"

#include <QEventLoop>

VyTWAINAcquisition::Result VyTWAINAcquisition::acquire(const QSharedPointer<VyTWAINSession> &p_session,
                                                       QWidget *p_parent,
                                                       const std::function<void(const QImage &)> &p_store)
{
    QWidget *parentWindow = p_parent ? p_parent->window() : nullptr;
    auto *window = new VyCustomTitlebarWindow(parentWindow);
    auto *dialog = new VyScannerDialog(window, p_session);
    window->setCentralWidget(dialog);
    window->setWindowTitle(tr("Scan"));
    window->titlebar()->setMaximizeButtonVisible(false);
    window->titlebar()->setIconMenuButtonVisible(false);
    window->titlebar()->setFullscreenButtonVisible(false);
    window->setResizeable(false);
    window->setWindowModality(Qt::ApplicationModal);
    window->setAttribute(Qt::WA_DeleteOnClose);

    QObject::connect(dialog, &VyScannerDialog::sPageScanned, dialog, [&p_store](QImage p_image) {
        if (!p_image.isNull() && p_image.width() > 0 && p_image.height() > 0)
            p_store(p_image);
    });
    VyScannerDialog::Outcome outcome = VyScannerDialog::Cancelled;
    QString failure;
    QEventLoop loop;
    QObject::connect(window, &VyResizeableTitlebarlessWindow::sClosing, &loop, [&](bool &p_preventClose) {
        if (dialog->preventClose()) {
            p_preventClose = true;
            return;
        }
        outcome = dialog->outcome();
        failure = dialog->failure();
        loop.quit();
    });
    QObject::connect(window, &QObject::destroyed, &loop, &QEventLoop::quit);
    window->show();
    centerOnScreen(window);
    loop.exec();

    switch (outcome) {
    case VyScannerDialog::Scanned:
        return Done;
    case VyScannerDialog::Cancelled:
        return Cancelled;
    case VyScannerDialog::Failed:
        break;
    }
    QString text = tr("Image acquisition failed.");
    if (!failure.isEmpty())
        text += QLatin1Char('\n') + failure;
    VyMessageBox::exec(parentWindow, tr("Error"), text, VyMessageBox::Ok, VyMessageBox::Error);
    return Failed;
}
