/*
 * Shows a scanner's mode, resolution and source options, then runs one scan with them. The Scan
 * button applies the settings and starts a VyScanThread, whose signals bring pages and the final
 * status back to this widget. Every ending passes through finish or preventClose, which record the
 * outcome and set m_finished. SANE calls are made here before the thread starts; while it runs,
 * only sane_cancel is called from this side.
 */
#include "VyScannerDialog.h"

#include "VyCustomTitlebarWindow.h"
#include "VyScanThread.h"
#include "VyTWAINSession.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include <cstring>

#include <sane/saneopts.h>

namespace {

// How long a cancelled scan may take to stop by itself before the device is
// told to stop from this thread (which SANE allows at any time).
constexpr int s_cancelGraceMs = 3000;

} // namespace

// Without a session m_device is null: each option look-up then fails, no option rows are added and
// the Scan button stays disabled.
VyScannerDialog::VyScannerDialog(QWidget *p_parent, const QSharedPointer<VyTWAINSession> &p_session)
    : QWidget(p_parent), m_session(p_session), m_device(p_session ? p_session->source() : nullptr)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(8);

    m_grid = new QGridLayout;
    m_grid->setSpacing(6);
    layout->addLayout(m_grid);
    m_grid->addWidget(new QLabel(tr("Scanner:"), this), 0, 0);
    m_grid->addWidget(new QLabel(p_session ? p_session->deviceTitle() : QString(), this), 0, 1);
    m_modeComboBox = addStringOption(SANE_NAME_SCAN_MODE, tr("&Mode:"), 1);
    addResolutionOption(2);
    m_sourceComboBox = addStringOption(SANE_NAME_SCAN_SOURCE, tr("&Source:"), 3);
    m_grid->setColumnStretch(1, 1);

    m_statusLabel = new QLabel(this);
    layout->addWidget(m_statusLabel);
    layout->addStretch();

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    m_scanButton = new QPushButton(tr("Scan"), this);
    m_scanButton->setDefault(true);
    m_scanButton->setShortcut(QKeySequence(Qt::Key_Return));
    m_cancelButton = new QPushButton(tr("Cancel"), this);
    m_cancelButton->setShortcut(QKeySequence(QKeySequence::Cancel));
    buttons->addWidget(m_scanButton);
    buttons->addWidget(m_cancelButton);
    layout->addLayout(buttons);
    connect(m_scanButton, &QPushButton::clicked, this, &VyScannerDialog::onScanButtonClicked);
    connect(m_cancelButton, &QPushButton::clicked, this, &VyScannerDialog::onCancelButtonClicked);

    m_cancelTimer = new QTimer(this);
    m_cancelTimer->setSingleShot(true);
    m_cancelTimer->setInterval(s_cancelGraceMs);
    connect(m_cancelTimer, &QTimer::timeout, this, &VyScannerDialog::onCancelStuck);

    m_scanButton->setEnabled(m_device != nullptr);
    m_scanButton->setFocus();
}

VyScannerDialog::~VyScannerDialog()
{
    // The thread is a child of this widget, and a QThread must not be destroyed while it runs, so
    // its end is awaited here.
    if (m_thread && m_thread->isRunning()) {
        m_thread->requestCancel();
        m_thread->wait();
    }
}

// Matches whole words in any case: "ADF Duplex" and "Automatic Document Feeder" count as feeders,
// "Flatbed" does not.
bool VyScannerDialog::isFeederSource(const QString &p_source)
{
    static const QRegularExpression feeder(QStringLiteral("\\b(adf|feeder)\\b"),
                                           QRegularExpression::CaseInsensitiveOption);
    return feeder.match(p_source).hasMatch();
}

// Stays true after the thread's run has returned, until its end signal has been handled and finish
// has set m_finished. Pages still queued therefore arrive before the dialog counts as done.
bool VyScannerDialog::isScanning() const
{
    return m_thread && !m_finished;
}

// --- device options -----------------------------------------------------------

int VyScannerDialog::optionIndex(const char *p_name) const
{
    if (!m_device)
        return -1;
    SANE_Int count = 0;
    // Option 0 of a SANE device holds the number of options, itself included, so the search starts
    // at 1 and ends below count.
    if (sane_control_option(m_device, 0, SANE_ACTION_GET_VALUE, &count, nullptr) != SANE_STATUS_GOOD)
        return -1;
    for (int i = 1; i < count; ++i) {
        const SANE_Option_Descriptor *d = sane_get_option_descriptor(m_device, i);
        // An option that is inactive or cannot be set gives -1, just like one that does not exist.
        if (d && d->name && std::strcmp(d->name, p_name) == 0)
            return SANE_OPTION_IS_ACTIVE(d->cap) && SANE_OPTION_IS_SETTABLE(d->cap) ? i : -1;
    }
    return -1;
}

// Adds a row only for a string option with a fixed list of values; otherwise it returns null, and
// applyOptions later leaves that option alone.
QComboBox *VyScannerDialog::addStringOption(const char *p_name, const QString &p_label, int p_row)
{
    const int index = optionIndex(p_name);
    const SANE_Option_Descriptor *d = index > 0 ? sane_get_option_descriptor(m_device, index) : nullptr;
    if (!d || d->type != SANE_TYPE_STRING || d->constraint_type != SANE_CONSTRAINT_STRING_LIST || d->size <= 0)
        return nullptr;
    auto *combo = new QComboBox(this);
    for (const SANE_String_Const *value = d->constraint.string_list; value && *value; ++value)
        combo->addItem(QString::fromUtf8(*value));
    QByteArray current(d->size, '\0');
    // When the device's value is not in the list, the combo box keeps its first entry.
    if (sane_control_option(m_device, index, SANE_ACTION_GET_VALUE, current.data(), nullptr) == SANE_STATUS_GOOD)
        combo->setCurrentText(QString::fromUtf8(current.constData()));
    auto *label = new QLabel(p_label, this);
    label->setBuddy(combo);
    m_grid->addWidget(label, p_row, 0);
    m_grid->addWidget(combo, p_row, 1);
    return combo;
}

// Builds one of two controls: a combo box when the device lists its resolutions, else a spin box.
// With no usable option neither exists, and applyOptions skips the resolution.
void VyScannerDialog::addResolutionOption(int p_row)
{
    const int index = optionIndex(SANE_NAME_SCAN_RESOLUTION);
    const SANE_Option_Descriptor *d = index > 0 ? sane_get_option_descriptor(m_device, index) : nullptr;
    if (!d || (d->type != SANE_TYPE_INT && d->type != SANE_TYPE_FIXED) || d->size != sizeof(SANE_Word))
        return;
    const bool fixed = d->type == SANE_TYPE_FIXED;
    // SANE fixed-point words carry 16 fraction bits: 19660800 / 65536 is 300 dpi. Fractions are
    // rounded, since both controls work in whole dpi.
    const auto toDpi = [fixed](SANE_Word p_w) { return fixed ? qRound(SANE_UNFIX(p_w)) : int(p_w); };
    SANE_Word current = 0;
    if (sane_control_option(m_device, index, SANE_ACTION_GET_VALUE, &current, nullptr) != SANE_STATUS_GOOD)
        return;
    QWidget *field = nullptr;
    if (d->constraint_type == SANE_CONSTRAINT_WORD_LIST && d->constraint.word_list) {
        m_resolutionComboBox = new QComboBox(this);
        const SANE_Word *list = d->constraint.word_list;
        // The first word of a SANE word list is its length, so the values sit at 1 to list[0].
        for (int i = 1; i <= list[0]; ++i)
            m_resolutionComboBox->addItem(tr("%1 dpi").arg(toDpi(list[i])), toDpi(list[i]));
        // findData gives -1 for a current value outside the list; qMax then selects the first
        // entry.
        m_resolutionComboBox->setCurrentIndex(qMax(0, m_resolutionComboBox->findData(toDpi(current))));
        field = m_resolutionComboBox;
    } else {
        m_resolutionSpinBox = new QSpinBox(this);
        m_resolutionSpinBox->setSuffix(tr(" dpi"));
        if (d->constraint_type == SANE_CONSTRAINT_RANGE && d->constraint.range) {
            const SANE_Range *range = d->constraint.range;
            m_resolutionSpinBox->setRange(qMax(1, toDpi(range->min)), qMax(1, toDpi(range->max)));
            // A quant of 0 means the range has no fixed step; the spin box then steps by 1.
            m_resolutionSpinBox->setSingleStep(qMax(1, toDpi(range->quant)));
        } else {
            m_resolutionSpinBox->setRange(1, 9600);
        }
        m_resolutionSpinBox->setValue(toDpi(current));
        field = m_resolutionSpinBox;
    }
    auto *label = new QLabel(tr("&Resolution:"), this);
    label->setBuddy(field);
    m_grid->addWidget(label, p_row, 0);
    m_grid->addWidget(field, p_row, 1);
}

// Looks the option up afresh on each call, because setting one option can change which others are
// active.
bool VyScannerDialog::setStringOption(const char *p_name, const QString &p_value)
{
    const int index = optionIndex(p_name);
    const SANE_Option_Descriptor *d = index > 0 ? sane_get_option_descriptor(m_device, index) : nullptr;
    if (!d || d->size <= 0)
        return false;
    QByteArray value = p_value.toUtf8();
    value.resize(qMax(d->size, value.size() + 1));
    value[value.size() - 1] = '\0';
    return sane_control_option(m_device, index, SANE_ACTION_SET_VALUE, value.data(), nullptr) == SANE_STATUS_GOOD;
}

bool VyScannerDialog::applyOptions()
{
    // The source first: a feeder may offer other modes or resolutions.
    if (m_sourceComboBox && !setStringOption(SANE_NAME_SCAN_SOURCE, m_sourceComboBox->currentText()))
        return false;
    if (m_modeComboBox && !setStringOption(SANE_NAME_SCAN_MODE, m_modeComboBox->currentText()))
        return false;
    if (m_resolutionSpinBox || m_resolutionComboBox) {
        const int dpi =
                m_resolutionSpinBox ? m_resolutionSpinBox->value() : m_resolutionComboBox->currentData().toInt();
        const int index = optionIndex(SANE_NAME_SCAN_RESOLUTION);
        const SANE_Option_Descriptor *d = index > 0 ? sane_get_option_descriptor(m_device, index) : nullptr;
        if (!d)
            return false;
        // Back to the device's own unit: 300 dpi becomes 19660800 for a fixed-point option and
        // stays 300 for an integer one.
        SANE_Word value = d->type == SANE_TYPE_FIXED ? SANE_FIX(dpi) : SANE_Word(dpi);
        if (sane_control_option(m_device, index, SANE_ACTION_SET_VALUE, &value, nullptr) != SANE_STATUS_GOOD)
            return false;
    }
    return true;
}

// Asks the device instead of the control, since a backend may round the requested value. A result
// of 0.0 makes dibToImage leave the image's resolution unset.
double VyScannerDialog::resolution() const
{
    const int index = optionIndex(SANE_NAME_SCAN_RESOLUTION);
    const SANE_Option_Descriptor *d = index > 0 ? sane_get_option_descriptor(m_device, index) : nullptr;
    SANE_Word value = 0;
    if (!d || d->size != sizeof(SANE_Word)
        || sane_control_option(m_device, index, SANE_ACTION_GET_VALUE, &value, nullptr) != SANE_STATUS_GOOD)
        return 0.0;
    return d->type == SANE_TYPE_FIXED ? SANE_UNFIX(value) : double(value);
}

// --- scanning -------------------------------------------------------------------

void VyScannerDialog::setControlsEnabled(bool p_enabled)
{
    // The combo boxes and the spin box may be null when the device lacks the option. The Cancel
    // button is left out on purpose of this list, so it stays usable during a scan.
    for (QWidget *w : {static_cast<QWidget *>(m_modeComboBox), static_cast<QWidget *>(m_sourceComboBox),
                       static_cast<QWidget *>(m_resolutionSpinBox), static_cast<QWidget *>(m_resolutionComboBox),
                       static_cast<QWidget *>(m_scanButton)})
        if (w)
            w->setEnabled(p_enabled);
}

void VyScannerDialog::onScanButtonClicked()
{
    // m_thread is not reset after a scan, so a dialog runs at most one.
    if (!m_device || m_thread)
        return;
    if (!applyOptions()) {
        finish(Failed, tr("The scanner did not accept the settings."));
        return;
    }
    // Without a source control the device is treated as a flatbed and the run ends after one page.
    const bool feeder = m_sourceComboBox && isFeederSource(m_sourceComboBox->currentText());
    setControlsEnabled(false);
    m_statusLabel->setText(tr("Scanning ..."));
    // resolution() queries the device here, before start(), because the running thread must have
    // the device to itself.
    m_thread = new VyScanThread(m_device, feeder, resolution(), this);
    connect(m_thread, &VyScanThread::sPageScanned, this, &VyScannerDialog::onScanThreadPageScanned);
    connect(m_thread, &VyScanThread::sScanEnded, this, &VyScannerDialog::onScanThreadScanEnded);
    m_thread->start();
}

void VyScannerDialog::onCancelButtonClicked()
{
    // With no scan running the button closes the dialog; during a scan it only asks for the stop,
    // and the closing follows from onScanThreadScanEnded.
    if (!isScanning()) {
        finish(m_pages > 0 ? Scanned : Cancelled);
        return;
    }
    // A repeated request, for example from preventClose, must not restart the grace timer.
    if (m_thread->cancelRequested())
        return;
    m_thread->requestCancel();
    m_cancelButton->setEnabled(false);
    m_statusLabel->setText(tr("Cancelling ..."));
    m_cancelTimer->start();
}

void VyScannerDialog::onCancelStuck()
{
    // The device sends nothing more (a read waits for it): SANE lets any
    // thread cancel the operation, which ends the pending read.
    if (isScanning())
        sane_cancel(m_device);
}

void VyScannerDialog::onScanThreadPageScanned(QImage p_image)
{
    ++m_pages;
    m_statusLabel->setText(tr("Scanned pages: %1").arg(m_pages));
    emit sPageScanned(p_image);
}

// The page count in the signal is not needed: page signals were queued before this one, so m_pages
// is already complete.
void VyScannerDialog::onScanThreadScanEnded(int p_status, QString p_problem, int)
{
    // The signal is sent from inside run, so the thread may still be returning; after this wait it
    // no longer uses the device.
    m_thread->wait();
    m_cancelTimer->stop();
    // The problem text is tested first because the status can still be good beside it. A cancelled
    // batch counts as scanned once it has delivered a page.
    if (!p_problem.isEmpty())
        finish(Failed, p_problem);
    else if (p_status == SANE_STATUS_GOOD)
        finish(Scanned);
    else if (p_status == SANE_STATUS_CANCELLED)
        finish(m_pages > 0 ? Scanned : Cancelled);
    else
        finish(Failed, QString::fromUtf8(sane_strstatus(SANE_Status(p_status))));
}

// The outcome and m_finished are set before closing, so a preventClose call made on the way
// neither refuses nor overwrites the result.
void VyScannerDialog::finish(Outcome p_outcome, const QString &p_failure)
{
    m_outcome = p_outcome;
    m_failure = p_failure;
    m_finished = true;
    closeWindow();
}

// True keeps the window open. Closing during a scan becomes a cancel request, and the window
// closes later through finish, once the thread has ended.
bool VyScannerDialog::preventClose()
{
    if (isScanning()) {
        onCancelButtonClicked();
        return true;
    }
    // Closed without a result so far: the outcome is settled here, since finish was not called.
    if (!m_finished) {
        m_outcome = m_pages > 0 ? Scanned : Cancelled;
        m_finished = true;
    }
    return false;
}

void VyScannerDialog::closeWindow()
{
    closeHostTitlebarWindow(this);
}
