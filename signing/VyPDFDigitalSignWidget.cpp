/*
 * Builds the signing form, keeps its choices consistent and turns them into runs of the external
 * signing tool. The constructor locates the tool, builds the widgets, applies the starting mode
 * and connects the slots by object name as its last step. Picking an input file runs a load test,
 * and only a file that passes it replaces the remembered path, password and encrypted flag. The
 * Sign button goes through sign(), which runs checkInputs(), then checkKeystore() for a
 * certificate, then the signing command. Every tool run passes through runTool(), and a failed
 * step leaves the dialog open with its entries.
 */
#include "VyPDFDigitalSignWidget.h"

#include "VyAsyncTask.h"
#include "VyCustomTitlebarWindow.h"
#include "VyHelpers.h"
#include "VyPDFJavaSignResultUtil.h"
#include "VyPDFLibrary.h"
#include "VyPDFSignExitCodes.h"
#include "VyPDFSignToolRun.h"
#include "VyUserPrompts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// The time-stamp service offered in the server box.
const char *const kPresetTsaUrl = "https://freetsa.org/tsr";

// Each group box has a layout of its own, so only this shared minimum lines up their label
// columns; a longer text still widens its own column.
constexpr int LabelMinimumWidth = 80;

// The label has no parent yet. The caller must add it to a layout, which hands it to the widget
// that the layout belongs to; the same holds for browseButton() and lineEdit().
QLabel *formLabel(const QString &p_name, const QString &p_text)
{
    auto *label = new QLabel(p_text);
    label->setObjectName(p_name);
    label->setMinimumWidth(LabelMinimumWidth);
    return label;
}

QPushButton *browseButton(const QString &p_name)
{
    // tr() is called through the class because a free function has no translation context of its
    // own.
    auto *button = new QPushButton(QIcon(":/img/misc/browse_16x16.png"), VyPDFDigitalSignWidget::tr("Browse"));
    button->setObjectName(p_name);
    return button;
}

QLineEdit *lineEdit(const QString &p_name, bool p_readOnly = false)
{
    auto *edit = new QLineEdit;
    edit->setObjectName(p_name);
    edit->setReadOnly(p_readOnly);
    return edit;
}

// Joins two entries with the ";;" that Qt file dialogs expect between filters: "PDF Files" and
// "*.pdf" give "All Files (*.*);;PDF Files (*.pdf)". All Files comes first, so callers name the
// specific entry in their selected-filter argument.
QString filterList(const QString &p_name, const QString &p_patterns)
{
    return QString("%1 (%2);;%3 (%4)").arg(VyPDFDigitalSignWidget::tr("All Files"), "*.*", p_name, p_patterns);
}

} // namespace

// Both blockers are locals so that they last for the whole modal call and are released on the way
// out. The dialog is created as a child of the window that hosts it.
void VyPDFDigitalSignWidget::showModal(QWidget *p_parent, int p_mode)
{
    VyPDFRenderBlocker renderBlocker;
    VyPDFPlatformPumpBlocker pumpBlocker;
    VyCustomTitlebarWindow *window = newModalToolWindow(p_parent, tr("Add digital signature to PDF"), true);
    auto *dialog = new VyPDFDigitalSignWidget(window, p_mode);
    execModalTitlebarWindow(window, dialog);
}

// The order matters: the form must exist before the mode is applied, and the slots are connected
// last, so no setting made here reaches a slot through a signal. That is why the helpers that
// bring the form into its starting state are called directly.
VyPDFDigitalSignWidget::VyPDFDigitalSignWidget(QWidget *p_parent, int p_mode) : QWidget(p_parent)
{
    // Only the program's own tool runs; a missing one ends the dialog at its
    // first show.
    m_toolPath = VyPDFSignToolRun::locateTool();
    // The message appears while the form is still empty, yet construction goes on, because the
    // window is closed only from onFirstShown().
    if (m_toolPath.isEmpty())
        showError(VyAsyncTask::missingDependencyText(tr("Unable to add digital signature to PDF."), 2));
    setMinimumSize(550, 570);
    buildForm();
    (p_mode == 1 ? m_timeStampRadio : m_certRadio)->setChecked(true);
    // setChecked() emits toggled but not clicked, and the slots listen to clicked, so the groups
    // are set up by hand. Mode 1 gives the time stamp; any other value falls back to the
    // certificate, in step with the radio button.
    setSignType(p_mode == 1 ? 1 : 0);
    m_outBrowseButton->setEnabled(false);
    updateAutomaticOutputFile();
    setTsaAccountEnabled(false);
    QMetaObject::connectSlotsByName(this);
}

// Overwrites the retained input password with zero characters before the member is destroyed.
VyPDFDigitalSignWidget::~VyPDFDigitalSignWidget()
{
    m_inputFilePassword.fill(QChar(0));
}

// Object names that match an on_..._... slot are part of the wiring: connectSlotsByName() pairs
// signButton with on_signButton_clicked(), for example. Renaming one without the other still
// compiles but leaves the control without effect. The widgets start without a parent and get one
// through the layouts they are added to.
void VyPDFDigitalSignWidget::buildForm()
{
    auto *layout = new QVBoxLayout(this);

    m_signTypeGroupBox = new QGroupBox(tr("Sign with ..."));
    m_signTypeGroupBox->setObjectName("signTypeGroupBox");
    QFont bold = m_signTypeGroupBox->font();
    bold.setBold(true);
    m_signTypeGroupBox->setFont(bold);
    auto *typeLayout = new QHBoxLayout(m_signTypeGroupBox);
    m_certRadio = new QRadioButton(tr("Certificate"));
    m_certRadio->setObjectName("signTypeCertRadioButton");
    m_timeStampRadio = new QRadioButton(tr("Time stamp"));
    m_timeStampRadio->setObjectName("signTypeTimeStampRadioButton");
    typeLayout->addWidget(m_certRadio);
    typeLayout->addWidget(m_timeStampRadio);
    layout->addWidget(m_signTypeGroupBox);

    auto *inGroup = new QGroupBox(tr("Input file"));
    inGroup->setObjectName("inFileGroupBox");
    auto *inLayout = new QHBoxLayout(inGroup);
    // Read-only, so the text comes only from the browse slot, after the load test has accepted the
    // file.
    m_inFileEdit = lineEdit("inFilePDFLineEdit", true);
    inLayout->addWidget(formLabel("inFilePDFLabel", tr("PDF file:")));
    inLayout->addWidget(m_inFileEdit);
    inLayout->addWidget(browseButton("inFilePDFBrowseButton"));
    layout->addWidget(inGroup);

    auto *outGroup = new QGroupBox(tr("Output file"));
    outGroup->setObjectName("outFileGroupBox");
    auto *outLayout = new QGridLayout(outGroup);
    m_outModeCombo = new QComboBox;
    m_outModeCombo->setObjectName("outFileModeComboBox");
    // The positions carry the meaning: updateAutomaticOutputFile() takes 0 as automatic and the
    // index slot takes 1 as custom. The order must stay, while the texts may be translated freely.
    m_outModeCombo->addItems({tr("Automatic"), tr("Custom")});
    m_outFileEdit = lineEdit("outFilePDFLineEdit", true);
    m_outBrowseButton = browseButton("outFilePDFBrowseButton");
    outLayout->addWidget(formLabel("outFileModeLabel", tr("Mode:")), 0, 0);
    outLayout->addWidget(m_outModeCombo, 0, 1, 1, 2);
    outLayout->addWidget(formLabel("outFilePDFLabel", tr("PDF file:")), 1, 0);
    outLayout->addWidget(m_outFileEdit, 1, 1);
    outLayout->addWidget(m_outBrowseButton, 1, 2);
    layout->addWidget(outGroup);

    auto *propsGroup = new QGroupBox(tr("Signature properties"));
    propsGroup->setObjectName("signaturePropsGroupBox");
    auto *propsLayout = new QGridLayout(propsGroup);
    // Each entry holds the address of a member pointer, so the loop creates the edit and stores it
    // in its member in one step. checkInputs() and sign() read the edits through these members
    // later.
    const struct
    {
        const char *label;
        const char *edit;
        QString text;
        QLineEdit **field;
    } props[] = {{"sigPropsNameLabel", "sigPropsNameLineEdit", tr("Name:"), &m_nameEdit},
                 {"sigPropsLocationLabel", "sigPropsLocationLineEdit", tr("Location:"), &m_locationEdit},
                 {"sigPropsReasonLabel", "sigPropsReasonLineEdit", tr("Reason:"), &m_reasonEdit},
                 {"sigPropsContactLabel", "sigPropsContactLineEdit", tr("Contact:"), &m_contactEdit}};
    int row = 0;
    for (const auto &prop : props) {
        *prop.field = lineEdit(prop.edit);
        propsLayout->addWidget(formLabel(prop.label, prop.text), row, 0);
        // row grows only here, after the label has used it, so that a label and its edit share a
        // row.
        propsLayout->addWidget(*prop.field, row++, 1);
    }
    layout->addWidget(propsGroup);

    m_certGroupBox = new QGroupBox(tr("Signature certificate"));
    m_certGroupBox->setObjectName("signatureCertGroupBox");
    auto *certLayout = new QGridLayout(m_certGroupBox);
    m_keystoreEdit = lineEdit("sigCertKeystoreFileLineEdit", true);
    m_pinEdit = lineEdit("sigCertKeystorePINLineEdit");
    m_pinEdit->setEchoMode(QLineEdit::Password);
    auto *pinVisible = new QPushButton(QIcon(":/img/misc/password_visible_16x16.png"), QString());
    pinVisible->setObjectName("sigCertKeystorePINVisibleButton");
    // Checkable, so that clicked carries the new state and the slot can switch the echo mode both
    // ways.
    pinVisible->setCheckable(true);
    pinVisible->setMaximumWidth(30);
    certLayout->addWidget(formLabel("sigCertKeystoreFileLabel", tr("Keystore file:\n(*.pfx / *.p12)")), 0, 0);
    certLayout->addWidget(m_keystoreEdit, 0, 1);
    certLayout->addWidget(browseButton("sigCertKeystoreFileBrowseButton"), 0, 2);
    certLayout->addWidget(formLabel("sigCertKeystorePINLabel", tr("Keystore PIN:")), 1, 0);
    certLayout->addWidget(m_pinEdit, 1, 1);
    certLayout->addWidget(pinVisible, 1, 2);
    layout->addWidget(m_certGroupBox);

    m_tsaGroupBox = new QGroupBox(tr("Time stamp authority (TSA)"));
    m_tsaGroupBox->setObjectName("tsaGroupBox");
    auto *tsaLayout = new QGridLayout(m_tsaGroupBox);
    m_tsaUrlCombo = new QComboBox;
    m_tsaUrlCombo->setObjectName("tsaServerURLComboBox");
    m_tsaUrlCombo->setEditable(true);
    // A typed address is read through currentText() but does not join the list.
    m_tsaUrlCombo->setInsertPolicy(QComboBox::NoInsert);
    m_tsaUrlCombo->addItem(QString::fromLatin1(kPresetTsaUrl));
    // The first item added to an empty combo box becomes current, so the selection and the text
    // are cleared again. Until the user picks or types a server, checkInputs() sees an empty URL.
    m_tsaUrlCombo->setCurrentIndex(-1);
    m_tsaUrlCombo->setEditText(QString());
    m_tsaAccountCheck = new QCheckBox(tr("Use account"));
    m_tsaAccountCheck->setObjectName("tsaUseAccountCheckBox");
    m_tsaUserLabel = formLabel("tsaUsernameLabel", tr("Username:"));
    m_tsaUserLabel->setIndent(20);
    m_tsaUserEdit = lineEdit("tsaUsernameLineEdit");
    m_tsaPasswordLabel = formLabel("tsaPasswordLabel", tr("Password:"));
    m_tsaPasswordLabel->setIndent(20);
    m_tsaPasswordEdit = lineEdit("tsaPasswordLineEdit");
    m_tsaPasswordEdit->setEchoMode(QLineEdit::Password);
    tsaLayout->addWidget(formLabel("tsaServerURLLabel", tr("Server URL:")), 0, 0);
    tsaLayout->addWidget(m_tsaUrlCombo, 0, 1);
    tsaLayout->addWidget(m_tsaAccountCheck, 1, 0, 1, 2);
    tsaLayout->addWidget(m_tsaUserLabel, 2, 0);
    tsaLayout->addWidget(m_tsaUserEdit, 2, 1);
    tsaLayout->addWidget(m_tsaPasswordLabel, 3, 0);
    tsaLayout->addWidget(m_tsaPasswordEdit, 3, 1);
    layout->addWidget(m_tsaGroupBox);
    layout->addStretch(1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *signButton = new QPushButton(QIcon(":/img/misc/checkbox_tick_24x24.png"), tr("Sign"));
    signButton->setObjectName("signButton");
    auto *cancelButton = new QPushButton(QIcon(":/img/misc/close_24x24.png"), tr("Cancel"));
    cancelButton->setObjectName("cancelButton");
    for (QPushButton *button : {signButton, cancelButton}) {
        button->setIconSize(QSize(24, 24));
        buttons->addWidget(button);
    }
    layout->addLayout(buttons);
    resize(632, 698);
}

// A widget can get further show events after being hidden, so m_firstShown limits the extra work
// to the first one. The zero timer runs onFirstShown() from the event loop, after this event has
// been handled, instead of closing the window from inside its own show event.
void VyPDFDigitalSignWidget::showEvent(QShowEvent *p_event)
{
    QWidget::showEvent(p_event);
    if (m_firstShown)
        return;
    m_firstShown = true;
    QTimer::singleShot(0, this, &VyPDFDigitalSignWidget::onFirstShown);
}

void VyPDFDigitalSignWidget::onFirstShown()
{
    // The minimum from the constructor holds only until the first show; from here on the user can
    // shrink the window as far as the layouts allow.
    setMinimumSize(0, 0);
    if (m_toolPath.isEmpty())
        closeHostTitlebarWindow(this);
}

void VyPDFDigitalSignWidget::showError(const QString &p_text)
{
    VyUserPrompts::error(this, p_text);
}

QString VyPDFDigitalSignWidget::pdfFilter()
{
    return filterList(tr("PDF Files"), "*.pdf");
}

// Type 0 is the certificate, with time stamping as an option. Any other value is the time stamp,
// where a server is compulsory, so the TSA group loses its check box.
void VyPDFDigitalSignWidget::setSignType(int p_type)
{
    if (p_type == 0) {
        m_certGroupBox->setVisible(true);
        // setCheckable(true) also ticks the box, so the remembered state has to be set after it.
        // Otherwise a user who left the box unticked, went to the time stamp and came back would
        // find it ticked.
        m_tsaGroupBox->setCheckable(true);
        m_tsaGroupBox->setChecked(m_tsaCheckedForCertificate);
    } else {
        m_certGroupBox->setVisible(false);
        // Taking the check box away enables the children that an unticked box had disabled.
        // isChecked() gives false from now on, which sign() has to allow for.
        m_tsaGroupBox->setCheckable(false);
    }
}

void VyPDFDigitalSignWidget::on_signTypeCertRadioButton_clicked(bool p_checked)
{
    if (p_checked)
        setSignType(0);
}

void VyPDFDigitalSignWidget::on_signTypeTimeStampRadioButton_clicked(bool p_checked)
{
    if (p_checked)
        setSignType(1);
}

// The group's clicked signal comes from the user and not from setChecked(), so setSignType()
// cannot overwrite the remembered choice.
void VyPDFDigitalSignWidget::on_tsaGroupBox_clicked(bool p_checked)
{
    if (m_certRadio->isChecked())
        m_tsaCheckedForCertificate = p_checked;
}

// The labels are greyed together with their edits. Typed text is kept, and sign() ignores it while
// the account box is unticked.
void VyPDFDigitalSignWidget::setTsaAccountEnabled(bool p_enabled)
{
    for (QWidget *w :
         std::initializer_list<QWidget *> {m_tsaUserLabel, m_tsaUserEdit, m_tsaPasswordLabel, m_tsaPasswordEdit})
        w->setEnabled(p_enabled);
}

void VyPDFDigitalSignWidget::on_tsaUseAccountCheckBox_clicked(bool p_checked)
{
    setTsaAccountEnabled(p_checked);
}

void VyPDFDigitalSignWidget::on_sigCertKeystorePINVisibleButton_clicked(bool p_checked)
{
    m_pinEdit->setEchoMode(p_checked ? QLineEdit::Normal : QLineEdit::Password);
}

// With the base name "report", and report_signed and report_signed1 already present, the loop
// tries 1, then 2, and returns report_signed2. Should the name taken at the limit exist as well,
// checkInputs() refuses it before signing.
QString VyPDFDigitalSignWidget::automaticOutputPath(const QString &p_input)
{
    if (p_input.isEmpty())
        return QString();
    QString folder, baseName, suffix;
    splitPath(p_input, &folder, &baseName, &suffix);
    QString path = joinPath(folder, baseName + "_signed", suffix);
    for (int n = 1; QFileInfo::exists(path) && n <= 100000; ++n)
        path = joinPath(folder, baseName + QString("_signed%1").arg(n), suffix);
    return path;
}

// In custom mode the text is left alone, so the last automatic name stays until the user browses
// for another. An empty input clears the field, which checkInputs() reports as a missing output
// file.
void VyPDFDigitalSignWidget::updateAutomaticOutputFile()
{
    if (m_outModeCombo->currentIndex() != 0)
        return;
    m_outFileEdit->setText(automaticOutputPath(m_inFileEdit->text()));
}

// Going back to automatic replaces a chosen path with a freshly computed name.
void VyPDFDigitalSignWidget::on_outFileModeComboBox_currentIndexChanged(int p_index)
{
    m_outBrowseButton->setEnabled(p_index == 1);
    updateAutomaticOutputFile();
}

void VyPDFDigitalSignWidget::on_inFilePDFBrowseButton_clicked()
{
    // Spelled exactly as filterList() writes the PDF entry, so that it names that entry in the
    // pdfFilter() list.
    QString selected = QString("%1 (%2)").arg(tr("PDF Files"), "*.pdf");
    const QString path = VyUserPrompts::openFileName(this, tr("Choose PDF to sign"), QString(), pdfFilter(), &selected);
    if (path.isEmpty())
        return;
    LoadTestResult result = testLoad(path);
    // A cancelled result still has failed set, because testLoad() starts out with it. This test
    // must come first, or cancelling the password prompt would bring up the load error.
    if (result.cancelled)
        return;
    if (result.failed) {
        showError(tr("The choosen PDF file could not be loaded.") + "\n\n" + path + "\n\n"
                  + tr("There can be different reasons for this problem:") + "\n"
                  + tr("- The file is opened in this or another application and has to be closed first.") + "\n"
                  + tr("- The file is not a valid PDF.") + "\n" + tr("- The file is damaged and could not be restored.")
                  + "\n" + "\n");
        return;
    }
    // The selection changes only from here on, so a cancelled or failed pick keeps the previous
    // file and its password. The old password is overwritten before the member takes the new one.
    m_inputFilePassword.fill(QChar(0));
    m_inputFilePath = result.path;
    m_inputFilePassword = result.password;
    m_inputFileEncrypted = result.encrypted;
    result.password.fill(QChar(0));
    m_inFileEdit->setText(m_inputFilePath);
    updateAutomaticOutputFile();
}

// Splits the outcome of a run in two: the exit code is returned, and p_executed, which must not be
// null, tells whether the tool ran. Callers test both, because code 0 means success only when the
// tool has run.
int VyPDFDigitalSignWidget::runTool(const VyPDFSignToolRun &p_run, const QString &p_note, const QString &p_label,
                                    bool *p_executed)
{
    const VyPDFSignToolRun::Outcome outcome =
            p_run.run(m_toolPath, p_note, window(), p_label, VyPDFSignToolRun::CentredTitled);
    *p_executed = outcome.executed;
    return outcome.exitCode;
}

// Finds out whether the tool can open the file, trying without a password first. failed starts as
// true and is cleared only after an exit code of 0, so each early return reports a failure.
// encrypted is set only when a password was needed, and sign() sends the password only then.
VyPDFDigitalSignWidget::LoadTestResult VyPDFDigitalSignWidget::testLoad(const QString &p_path)
{
    LoadTestResult result;
    result.path = p_path;
    result.failed = true;
    if (p_path.isEmpty())
        return result;
    VyPDFSignToolRun first("test_load");
    first.addOption("-if", p_path);
    bool executed = false;
    int code = runTool(first, QString(), tr("Check file ..."), &executed);
    // Only the InputPassword code leads on to the prompt; any other non-zero code ends the test as
    // failed.
    if (!executed || (code != 0 && code != VyPDFSignExit::InputPassword))
        return result;
    if (code == 0) {
        result.failed = false;
        return result;
    }
    // The path is shown as text inside the rich-text prompt.
    QString prompt = tr("The following PDF file is encrypted.") + "<br/><br/>" + p_path.toHtmlEscaped() + "<br/><br/>"
                     + tr("You must enter a password in order to open it.") + "<br/><br/>";
    bool warned = false;
    // Ends only with a cancelled prompt or an accepted password; the number of tries has no limit.
    for (;;) {
        VyMessageInputResult answer =
                VyUserPrompts::input(this, tr("Enter password"), prompt, QString(), Qt::RichText, true);
        if (answer.cancelled) {
            result.cancelled = true;
            return result;
        }
        VyPDFSignToolRun attempt("test_load");
        attempt.addOption("-if", p_path);
        attempt.addSecret("-ip", answer.text);
        code = runTool(attempt, QString(), tr("Check password ..."), &executed);
        if (executed && code == 0) {
            result.password = answer.text;
            answer.text.fill(QChar(0));
            result.encrypted = true;
            result.failed = false;
            return result;
        }
        answer.text.fill(QChar(0));
        // The prompt text is reused for each try, so the red line is added once. Without the flag
        // the third prompt would show it twice.
        if (!warned) {
            prompt += QString("<span style=\"color: red;\">%1</span>").arg(tr("The entered password was wrong."));
            warned = true;
        }
    }
}

// The button is enabled in custom mode only. An existing file is refused, and the path already in
// the field stays.
void VyPDFDigitalSignWidget::on_outFilePDFBrowseButton_clicked()
{
    QString selected = QString("%1 (%2)").arg(tr("PDF Files"), "*.pdf");
    const QString path =
            VyUserPrompts::saveFileName(this, tr("Choose resulting PDF"), QString(), pdfFilter(), &selected);
    if (path.isEmpty())
        return;
    if (QFileInfo::exists(path)) {
        showError(tr("The choosen output file already exists.") + "\n\n" + path);
        return;
    }
    m_outFileEdit->setText(path);
}

void VyPDFDigitalSignWidget::on_sigCertKeystoreFileBrowseButton_clicked()
{
    QString selected = QString("%1 (%2)").arg(tr("Certificate Files"), "*.pfx *.p12");
    const QString path = VyUserPrompts::openFileName(this, tr("Choose certificate keystore"), QString(),
                                                     filterList(tr("Certificate Files"), "*.pfx *.p12"), &selected);
    if (!path.isEmpty())
        m_keystoreEdit->setText(path);
}

// sign() shows its own messages, so false simply keeps the dialog open for another attempt.
void VyPDFDigitalSignWidget::on_signButton_clicked()
{
    if (sign())
        closeHostTitlebarWindow(this);
}

void VyPDFDigitalSignWidget::on_cancelButton_clicked()
{
    closeHostTitlebarWindow(this);
}

// Stops at the first problem, so the user gets one message at a time, and changes none of the
// entries. A false result means that the user has already seen an error or has declined the
// question.
bool VyPDFDigitalSignWidget::checkInputs()
{
    if (m_inputFilePath.isEmpty()) {
        showError(tr("No input file selected yet."));
        return false;
    }
    if (!QFileInfo::exists(m_inputFilePath)) {
        showError(tr("The selected input file does not exist."));
        return false;
    }
    if (m_outFileEdit->text().isEmpty()) {
        showError(tr("No output file selected yet."));
        return false;
    }
    // The browse slot tests this too, but the file may have appeared since, and an automatic name
    // never went through that slot.
    if (QFileInfo::exists(m_outFileEdit->text())) {
        showError(tr("The output file already exists."));
        return false;
    }
    // Empty properties are acceptable after a Yes; sign() then leaves out their options.
    if (m_nameEdit->text().isEmpty() || m_locationEdit->text().isEmpty() || m_reasonEdit->text().isEmpty()
        || m_contactEdit->text().isEmpty()) {
        const int answer = VyUserPrompts::message(
                this, tr("Question"),
                tr("Some signature properties are empty, if this is intentional you can simply continue. Otherwise "
                   "you should fill in this information.")
                        + "\n\n" + tr("Do you want to continue anyway?"),
                VyMessageBox::Yes | VyMessageBox::No | VyMessageBox::Cancel, VyMessageBox::Question);
        if (answer != VyMessageBox::Yes)
            return false;
    }
    const QString url = m_tsaUrlCombo->currentText();
    // A time stamp cannot do without the server, hence the starting value; for a certificate the
    // group's check box decides. An unticked group also skips the account checks below, even when
    // the account box inside it is ticked.
    bool useTsa = true;
    if (m_certRadio->isChecked()) {
        if (m_keystoreEdit->text().isEmpty()) {
            showError(tr("No keystore file selected yet."));
            return false;
        }
        if (!QFileInfo::exists(m_keystoreEdit->text())) {
            showError(tr("The keystore file does not exist."));
            return false;
        }
        useTsa = m_tsaGroupBox->isChecked();
        if (useTsa && url.isEmpty()) {
            showError(tr("A TSA server URL is required when this option is checked."));
            return false;
        }
    } else if (url.isEmpty()) {
        showError(tr("A TSA server URL is required when signing with a time stamp."));
        return false;
    }
    if (!useTsa)
        return true;
    // The scheme matters only when an account is used: https passes in any letter case, while http
    // or an address without a scheme is refused.
    if (m_tsaAccountCheck->isChecked()) {
        if (m_tsaUserEdit->text().isEmpty() || m_tsaPasswordEdit->text().isEmpty()) {
            showError(tr("A TSA username and password is required when using the account option."));
            return false;
        }
        // An account's password never travels unencrypted.
        if (QUrl(url.trimmed()).scheme().compare("https", Qt::CaseInsensitive) != 0) {
            showError(tr("A TSA server URL starting with https:// is required when using the account option."));
            return false;
        }
    }
    return true;
}

// Lets the tool test the keystore and its PIN, in two runs at most. The first goes without -iwcu;
// if it reports an unsuited certificate and the user answers Yes, the second adds the flag. On
// success p_ignoreUnsuitedCertificate tells sign() whether to pass the same flag.
bool VyPDFDigitalSignWidget::checkKeystore(bool &p_ignoreUnsuitedCertificate)
{
    p_ignoreUnsuitedCertificate = false;
    const QString headline = tr("Checking the keystore file failed.");
    for (;;) {
        VyPDFSignToolRun run("check_pkcs12");
        run.addOption("-ksf", m_keystoreEdit->text());
        run.addSecret("-ksp", m_pinEdit->text());
        if (p_ignoreUnsuitedCertificate)
            run.addFlag("-iwcu");
        VyPDFSignToolRun::Outcome outcome;
        outcome.exitCode = runTool(run, QString(), tr("Checking keystore ..."), &outcome.executed);
        if (!outcome.executed) {
            showError(VyPDFSignToolRun::failureText(headline, outcome));
            return false;
        }
        // A code that the util does not know is handled as 1, while outcome keeps the raw code for
        // the failure text.
        const int code = VyPDFJavaSignResultUtil::isKnownExitCode(outcome.exitCode) ? outcome.exitCode : 1;
        if (code == 0)
            return true;
        // Relies on the order of the exit codes: whatever lies between these two becomes a
        // question to the user instead of an error. A new code placed among them would be treated
        // the same way.
        const bool unsuited = code >= VyPDFSignExit::NoSigningKeyUsage && code <= VyPDFSignExit::CertificateIsCa;
        // A second "unsuited" after the user's consent is an error.
        if (!unsuited || p_ignoreUnsuitedCertificate) {
            showError(VyPDFSignToolRun::failureText(headline, outcome));
            return false;
        }
        VyPDFJavaSignResultUtil util;
        const int answer = VyUserPrompts::message(
                this, tr("Warning"),
                util.messageForExitCode(code) + QString(" (%1)").arg(outcome.exitCode) + "\n"
                        + tr("You can still continue signing the document, but this will probably result in the "
                             "signed PDF file not being successfully validated in most PDF viewers.")
                        + "\n\n" + tr("Continue anyway?"),
                VyMessageBox::Yes | VyMessageBox::No | VyMessageBox::Cancel, VyMessageBox::Warning);
        if (answer != VyMessageBox::Yes)
            return false;
        p_ignoreUnsuitedCertificate = true;
    }
}

// Returns true only when the tool ran and ended with 0, which lets the caller close the dialog.
// The keystore check comes before the command is put together because the user's consent to an
// unsuited certificate has to reach it as a flag.
bool VyPDFDigitalSignWidget::sign()
{
    if (!checkInputs())
        return false;
    const bool certificate = m_certRadio->isChecked();
    bool ignoreUnsuited = false;
    if (certificate && !checkKeystore(ignoreUnsuited))
        return false;
    const QString output = m_outFileEdit->text();
    VyPDFSignToolRun run(certificate ? "sign_add_pkcs12" : "sign_add_ts");
    run.addOption("-if", m_inputFilePath);
    if (m_inputFileEncrypted)
        run.addSecret("-ip", m_inputFilePassword);
    run.addOption("-of", output);
    // Pairs each option with its edit, so that an empty edit drops the option instead of sending
    // an empty value.
    const QPair<QString, QLineEdit *> properties[] = {
            {"-sn", m_nameEdit}, {"-sl", m_locationEdit}, {"-sr", m_reasonEdit}, {"-sc", m_contactEdit}};
    for (const auto &property : properties)
        if (!property.second->text().isEmpty())
            run.addOption(property.first, property.second->text());
    if (certificate) {
        run.addOption("-ksf", m_keystoreEdit->text());
        run.addSecret("-ksp", m_pinEdit->text());
        if (ignoreUnsuited)
            run.addFlag("-iwcu");
    }
    // The mode has to be tested as well: with a time stamp the group is not checkable, isChecked()
    // gives false, and the server would be left out.
    if (!certificate || m_tsaGroupBox->isChecked()) {
        run.addOption("-tsa", m_tsaUrlCombo->currentText());
        if (m_tsaAccountCheck->isChecked()) {
            run.addOption("-tsau", m_tsaUserEdit->text());
            run.addSecret("-tsap", m_tsaPasswordEdit->text());
        }
    }
    VyPDFSignToolRun::Outcome outcome;
    outcome.exitCode = runTool(run, output, tr("Adding signature to PDF ..."), &outcome.executed);
    // The tool leaves no file behind a failed signing; nothing is deleted
    // here, so that a file someone else put at the path meanwhile stays.
    if (!outcome.executed || outcome.exitCode != 0) {
        showError(VyPDFSignToolRun::failureText(tr("Adding the signature to PDF failed."), outcome));
        return false;
    }
    VyUserPrompts::message(this, tr("Information"), tr("Adding the signature to PDF was successful."), VyMessageBox::Ok,
                           VyMessageBox::Information);
    return true;
}
