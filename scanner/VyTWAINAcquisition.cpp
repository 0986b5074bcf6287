/*
 * Runs one scan behind a blocking call: pages flow from the dialog's signal into the caller's
 * store function while the modal loop runs, and the close check copies out the outcome and failure
 * text. The copied outcome then decides between a quiet return and an error box.
 */
#include "VyTWAINAcquisition.h"

#include "VyCustomTitlebarWindow.h"
#include "VyMessageBox.h"
#include "VyScannerDialog.h"

VyTWAINAcquisition::Result VyTWAINAcquisition::acquire(const QSharedPointer<VyTWAINSession> &p_session,
                                                       QWidget *p_parent,
                                                       const std::function<void(const QImage &)> &p_store)
{
    VyCustomTitlebarWindow *window = newModalToolWindow(p_parent, tr("Scan"));
    auto *dialog = new VyScannerDialog(window, p_session);
    // Capturing p_store by reference holds because the modal call below ends before this function
    // returns. Null and zero-sized images are dropped, so the store step gets only images with
    // pixels.
    QObject::connect(dialog, &VyScannerDialog::sPageScanned, dialog, [&p_store](QImage p_image) {
        if (!p_image.isNull() && p_image.width() > 0 && p_image.height() > 0)
            p_store(p_image);
    });
    VyScannerDialog::Outcome outcome = VyScannerDialog::Cancelled;
    QString failure;
    // Returning false keeps the window open while a scan is still stopping, so the result is read
    // only once it is final.
    execModalTitlebarWindow(window, dialog, [&]() {
        if (dialog->preventClose())
            return false;
        outcome = dialog->outcome();
        failure = dialog->failure();
        return true;
    });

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
    VyMessageBox::exec(p_parent ? p_parent->window() : nullptr, tr("Error"), text, VyMessageBox::Ok,
                       VyMessageBox::Error);
    return Failed;
}
