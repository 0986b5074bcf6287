/*
 * Shows a security plan in a form and gives back either the plan it started with or the edited
 * one. The form keeps two copies: the slots write each user change into m_edited, while m_initial
 * stays as it was. m_keepInitial selects which copy resultPlan() returns, and it starts as true,
 * so leaving without applying changes nothing. Apply and the question asked on closing are the two
 * ways to clear the flag, and both go through validate() first. Icons and the version note are
 * recomputed from the edited state after the changes that affect them.
 */
#include "VyPDFEditPlannedSecurityWidget.h"

#include "VyCustomTitlebarWindow.h"
#include "VyMessageBox.h"
#include "VyPDFLibrary.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// A path that does not exist gives a null pixmap, so the label simply stays blank.
QPixmap statusPixmap(const QString &p_path)
{
    return QFile::exists(p_path) ? QIcon(p_path).pixmap(16, 16) : QPixmap();
}

} // namespace

VyPDFEditPlannedSecurityWidget::VyPDFEditPlannedSecurityWidget(QWidget *p_parent, const VyPDFPlannedSecurity &p_plan)
    : QWidget(p_parent), m_initial(p_plan), m_edited(p_plan)
{
    m_statusPixmaps[StatusSuccess] = statusPixmap(QStringLiteral(":img/misc/success.svg"));
    m_statusPixmaps[StatusWarning] = statusPixmap(QStringLiteral(":img/misc/success_warning.svg"));
    m_statusPixmaps[StatusError] = statusPixmap(QStringLiteral(":img/misc/error.svg"));
    m_statusPixmaps[StatusEmpty] = statusPixmap(QStringLiteral(":img/misc/empty.svg"));
    // The form must exist before the plan is shown in it, and its object names must be set before
    // connectSlotsByName() looks for them.
    buildForm();

    switch (p_plan.mode) {
    case VyPDFPlannedSecurity::Remove:
        m_removeRadioButton->setChecked(true);
        break;
    case VyPDFPlannedSecurity::SetPassword:
        m_newPasswordRadioButton->setChecked(true);
        break;
    default:
        m_keepRadioButton->setChecked(true);
        break;
    }
    // Both fields get the planned password, so a plan that already holds one passes the match test
    // in validate() without retyping.
    m_passwordLineEdit->setText(p_plan.password);
    m_passwordRepeatLineEdit->setText(p_plan.password);
    m_encryptAlgComboBox->setCurrentIndex(p_plan.encryptionAlgorithm);
    m_encryptMetadataCheckBox->setChecked(p_plan.encryptMetadata);
    m_newPasswordWidget->setEnabled(p_plan.mode == VyPDFPlannedSecurity::SetPassword);
    // Connected only now, so that showing the plan changes nothing in it.
    QMetaObject::connectSlotsByName(this);
    updateStatusIcons();
    updateVersionNote();
}

void VyPDFEditPlannedSecurityWidget::buildForm()
{
    resize(462, 286);
    auto *layout = new QVBoxLayout(this);

    m_keepRadioButton = new QRadioButton(tr("Keep security unchanged"), this);
    m_keepRadioButton->setObjectName(QStringLiteral("keepRadioButton"));
    m_removeRadioButton = new QRadioButton(tr("Remove security / passwords , grant all permissions"), this);
    m_removeRadioButton->setObjectName(QStringLiteral("removeRadioButton"));
    m_newPasswordRadioButton = new QRadioButton(tr("Set new password, grant all permissions"), this);
    m_newPasswordRadioButton->setObjectName(QStringLiteral("newPasswordRadioButton"));
    layout->addWidget(m_keepRadioButton);
    layout->addWidget(m_removeRadioButton);
    layout->addWidget(m_newPasswordRadioButton);

    m_newPasswordWidget = new QWidget(this);
    m_newPasswordWidget->setObjectName(QStringLiteral("newPasswordWidget"));
    auto *grid = new QGridLayout(m_newPasswordWidget);
    m_encryptAlgComboBox = new QComboBox(m_newPasswordWidget);
    m_encryptAlgComboBox->setObjectName(QStringLiteral("encryptAlgComboBox"));
    m_encryptAlgComboBox->setMaximumWidth(150);
    // The index of an entry is stored directly as encryptionAlgorithm, so the order here is part
    // of the data: AES 256 is 0, AES 128 is 1, RC4 128 is 2 and RC4 40 is 3. Reordering the
    // entries would change the meaning of existing plans.
    m_encryptAlgComboBox->addItems({tr("AES 256 (default)"), tr("AES 128"), tr("RC4 128"), tr("RC4 40")});
    grid->addWidget(new QLabel(tr("Encryption algorithm:"), m_newPasswordWidget), 0, 0);
    grid->addWidget(m_encryptAlgComboBox, 0, 1);

    m_passwordLineEdit = new QLineEdit(m_newPasswordWidget);
    m_passwordLineEdit->setObjectName(QStringLiteral("passwordLineEdit"));
    m_passwordLineEdit->setEchoMode(QLineEdit::Password);
    m_passwordOkLabel = new QLabel(m_newPasswordWidget);
    m_passwordOkLabel->setObjectName(QStringLiteral("passwordOkLabel"));
    grid->addWidget(new QLabel(tr("New password:"), m_newPasswordWidget), 1, 0);
    grid->addWidget(m_passwordLineEdit, 1, 1);
    grid->addWidget(m_passwordOkLabel, 1, 2);

    m_passwordRepeatLineEdit = new QLineEdit(m_newPasswordWidget);
    m_passwordRepeatLineEdit->setObjectName(QStringLiteral("passwordRepeatLineEdit"));
    m_passwordRepeatLineEdit->setEchoMode(QLineEdit::Password);
    m_passwordRepeatOKLabel = new QLabel(m_newPasswordWidget);
    m_passwordRepeatOKLabel->setObjectName(QStringLiteral("passwordRepeatOKLabel"));
    grid->addWidget(new QLabel(tr("Repeat password:"), m_newPasswordWidget), 2, 0);
    grid->addWidget(m_passwordRepeatLineEdit, 2, 1);
    grid->addWidget(m_passwordRepeatOKLabel, 2, 2);

    m_encryptMetadataCheckBox = new QCheckBox(tr("Encrypt meta data"), m_newPasswordWidget);
    m_encryptMetadataCheckBox->setObjectName(QStringLiteral("encryptMetadataCheckBox"));
    grid->addWidget(m_encryptMetadataCheckBox, 3, 1);
    layout->addWidget(m_newPasswordWidget);

    auto *hint = new QLabel(tr("<html><head/><body><p><span style=\" color:#757575;\">Security settings will be "
                               "applied to the PDF only after saving the document.</span></p></body></html>"),
                            this);
    hint->setObjectName(QStringLiteral("hintLabel"));
    layout->addWidget(hint);
    m_pdfVersionHintLabel = new QLabel(this);
    m_pdfVersionHintLabel->setObjectName(QStringLiteral("pdfVersionHintLabel"));
    layout->addWidget(m_pdfVersionHintLabel);
    layout->addStretch();

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    m_applyButton = new QPushButton(QIcon(QStringLiteral(":/img/misc/checkbox_tick_24x24.png")), tr("Apply"), this);
    m_applyButton->setObjectName(QStringLiteral("applyButton"));
    m_cancelButton = new QPushButton(QIcon(QStringLiteral(":/img/misc/close_24x24.png")), tr("Cancel"), this);
    m_cancelButton->setObjectName(QStringLiteral("cancelButton"));
    buttons->addWidget(m_applyButton);
    buttons->addWidget(m_cancelButton);
    layout->addLayout(buttons);
}

VyPDFPlannedSecurity VyPDFEditPlannedSecurityWidget::edit(QWidget *p_parent, const VyPDFPlannedSecurity &p_current)
{
    VyPDFRenderBlocker renderBlocker;
    VyPDFPlatformPumpBlocker pumpBlocker;

    VyCustomTitlebarWindow *window = newModalToolWindow(p_parent, tr("Edit document security settings"));
    auto *widget = new VyPDFEditPlannedSecurityWidget(window, p_current);
    // Starts as the current plan and is replaced only when mayClose() agrees. The callback holds a
    // reference to this local, so it must not be called after edit() returns.
    VyPDFPlannedSecurity result = p_current;
    execModalTitlebarWindow(window, widget, [widget, &result]() {
        if (!widget->mayClose())
            return false;
        result = widget->resultPlan();
        return true;
    });
    return result;
}

VyPDFPlannedSecurity VyPDFEditPlannedSecurityWidget::resultPlan() const
{
    return m_keepInitial ? m_initial : m_edited;
}

bool VyPDFEditPlannedSecurityWidget::mayClose()
{
    // Asks only when there are unapplied changes. After Apply the flag is already false, and with
    // no difference between the plans there is nothing to lose, so both cases close without a
    // question.
    if (m_keepInitial && m_edited != m_initial) {
        const int answer =
                VyMessageBox::exec(this, tr("Apply changes?"),
                                   tr("You have changed the security settings for the PDF document.\n\nDo you want "
                                      "to apply the changes?"),
                                   VyMessageBox::Yes | VyMessageBox::No | VyMessageBox::Cancel, VyMessageBox::Question);
        if (answer == VyMessageBox::Cancel)
            return false;
        // No leaves m_keepInitial true, which makes resultPlan() return the initial plan. Agreeing
        // to apply needs valid input, otherwise the window stays open for correction.
        if (answer != VyMessageBox::No) {
            if (!validate())
                return false;
            m_keepInitial = false;
        }
    }
    return true;
}

bool VyPDFEditPlannedSecurityWidget::validate()
{
    // Keep and Remove need no password, so whatever is left in the disabled fields is ignored.
    if (m_edited.mode != VyPDFPlannedSecurity::SetPassword)
        return true;
    QString warning;
    if (m_edited.password.isEmpty())
        warning = tr("A password must be entered to apply these settings.");
    else if (m_passwordLineEdit->text() != m_passwordRepeatLineEdit->text())
        warning = tr("The entered password and the repeated password must match.");
    if (warning.isEmpty())
        return true;
    VyMessageBox::exec(this, tr("Warning"), warning, VyMessageBox::Ok, VyMessageBox::Warning);
    return false;
}

void VyPDFEditPlannedSecurityWidget::closeWindow()
{
    // The close must go to the surrounding title bar window, since closing this widget alone would
    // leave an empty frame. Without such a window the widget closes itself.
    if (auto *window = qobject_cast<VyCustomTitlebarWindow *>(this->window()))
        window->close();
    else
        close();
}

void VyPDFEditPlannedSecurityWidget::setMode(int p_mode)
{
    // The mode is stored first because the icons and the version note are computed from m_edited.
    m_edited.mode = p_mode;
    m_newPasswordWidget->setEnabled(p_mode == VyPDFPlannedSecurity::SetPassword);
    updateStatusIcons();
    updateVersionNote();
}

void VyPDFEditPlannedSecurityWidget::on_newPasswordRadioButton_clicked()
{
    setMode(VyPDFPlannedSecurity::SetPassword);
}

void VyPDFEditPlannedSecurityWidget::on_removeRadioButton_clicked()
{
    setMode(VyPDFPlannedSecurity::Remove);
}

void VyPDFEditPlannedSecurityWidget::on_keepRadioButton_clicked()
{
    setMode(VyPDFPlannedSecurity::Keep);
}

void VyPDFEditPlannedSecurityWidget::on_passwordLineEdit_textEdited(const QString &p_password)
{
    // Only the first field feeds the plan. The repeated text is compared in validate() and
    // updateStatusIcons() but never stored.
    m_edited.password = p_password;
    updateStatusIcons();
}

void VyPDFEditPlannedSecurityWidget::on_passwordRepeatLineEdit_textEdited(const QString &)
{
    updateStatusIcons();
}

void VyPDFEditPlannedSecurityWidget::on_encryptAlgComboBox_currentIndexChanged(int p_index)
{
    m_edited.encryptionAlgorithm = p_index;
    updateVersionNote();
}

void VyPDFEditPlannedSecurityWidget::on_encryptMetadataCheckBox_clicked(bool p_checked)
{
    m_edited.encryptMetadata = p_checked;
    updateVersionNote();
}

void VyPDFEditPlannedSecurityWidget::on_applyButton_clicked()
{
    if (!validate())
        return;
    // Cleared before closing, so that mayClose() lets the window go without asking and
    // resultPlan() returns the edited plan.
    m_keepInitial = false;
    closeWindow();
}

void VyPDFEditPlannedSecurityWidget::on_cancelButton_clicked()
{
    // Cancel does not discard at once: if the plan was edited, mayClose() still asks whether to
    // apply the changes.
    m_keepInitial = true;
    closeWindow();
}

void VyPDFEditPlannedSecurityWidget::setStatusIcon(QLabel *p_label, StatusIcon p_icon)
{
    p_label->setPixmap(m_statusPixmaps[p_icon]);
    // A pixmap does not tell which icon it is, so the number is kept beside it as a dynamic
    // property.
    p_label->setProperty("statusIcon", int(p_icon));
}

void VyPDFEditPlannedSecurityWidget::updateStatusIcons()
{
    if (m_edited.mode != VyPDFPlannedSecurity::SetPassword) {
        setStatusIcon(m_passwordOkLabel, StatusEmpty);
        setStatusIcon(m_passwordRepeatOKLabel, StatusEmpty);
        return;
    }
    const int p = m_passwordLineEdit->text().size();
    const int r = m_passwordRepeatLineEdit->text().size();
    const bool same = m_passwordLineEdit->text() == m_passwordRepeatLineEdit->text();
    // Grades by length: 0 characters is an error, 1 to 5 a warning, 6 or more a success. The icons
    // only advise, as validate() asks just for a non-empty, matching password.
    setStatusIcon(m_passwordOkLabel, p > 5 ? StatusSuccess : (p >= 1 ? StatusWarning : StatusError));
    // Two empty fields are equal, so length 0 is tested separately to show an error. With "abc" in
    // both fields each shows a warning; with "abcdef" and "abcde" the first shows success and the
    // repeat an error.
    if (r < 6)
        setStatusIcon(m_passwordRepeatOKLabel, r == 0 || !same ? StatusError : StatusWarning);
    else
        setStatusIcon(m_passwordRepeatOKLabel, same ? StatusSuccess : StatusError);
}

void VyPDFEditPlannedSecurityWidget::updateVersionNote()
{
    // The version is one number with the minor digit last: 17 gives 17 / 10 = 1 and 17 % 10 = 7,
    // shown as 1.7. A negative value means there is no requirement to show, so the note is
    // emptied.
    const int version = m_edited.minimumPdfVersion();
    if (version < 0) {
        m_pdfVersionHintLabel->clear();
        return;
    }
    m_pdfVersionHintLabel->setText(
            tr("<p><span style=\"font-weight:600;\">Note:</span> Resulting PDF version will be at "
               "least %1.%2.</p>")
                    .arg(version / 10)
                    .arg(version % 10));
}
