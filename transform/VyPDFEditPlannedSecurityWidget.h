#pragma once

#include "VyPDFPlannedSecurity.h"

#include <QPixmap>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// The dialog "Edit document security settings": the user plans to keep the
// document's protection, to remove it, or to protect it with a new password.
// The plan is carried out after the next save.
class VyPDFEditPlannedSecurityWidget : public QWidget
{
    Q_OBJECT

public:
    // Status icons of the password fields, in pixmap order.
    enum StatusIcon { StatusSuccess = 0, StatusWarning = 1, StatusError = 2, StatusEmpty = 3 };

    // Runs the dialog application-modal over p_parent's window and returns
    // the resulting plan: p_current unless the user applied a change.
    static VyPDFPlannedSecurity edit(QWidget *p_parent, const VyPDFPlannedSecurity &p_current);

    VyPDFEditPlannedSecurityWidget(QWidget *p_parent, const VyPDFPlannedSecurity &p_plan);

    // The plan the dialog gives back now: the initial one while the user has
    // not applied (or declined) the changes, else the edited one.
    VyPDFPlannedSecurity resultPlan() const;
    VyPDFPlannedSecurity editedPlan() const { return m_edited; }

    // Called when the window is about to close; returns false to keep it
    // open (the user cancelled the question or the input is invalid).
    bool mayClose();

private slots:
    void on_newPasswordRadioButton_clicked();
    void on_removeRadioButton_clicked();
    void on_keepRadioButton_clicked();
    void on_passwordLineEdit_textEdited(const QString &p_password);
    void on_passwordRepeatLineEdit_textEdited(const QString &p_password);
    void on_encryptAlgComboBox_currentIndexChanged(int p_index);
    void on_encryptMetadataCheckBox_clicked(bool p_checked);
    void on_applyButton_clicked();
    void on_cancelButton_clicked();

private:
    void buildForm();
    void setMode(int p_mode);
    bool validate();
    void closeWindow();
    void updateStatusIcons();
    void updateVersionNote();
    void setStatusIcon(QLabel *p_label, StatusIcon p_icon);

    VyPDFPlannedSecurity m_initial;
    VyPDFPlannedSecurity m_edited;
    bool m_keepInitial = true;
    QPixmap m_statusPixmaps[4];

    QRadioButton *m_keepRadioButton = nullptr;
    QRadioButton *m_removeRadioButton = nullptr;
    QRadioButton *m_newPasswordRadioButton = nullptr;
    QWidget *m_newPasswordWidget = nullptr;
    QComboBox *m_encryptAlgComboBox = nullptr;
    QLineEdit *m_passwordLineEdit = nullptr;
    QLineEdit *m_passwordRepeatLineEdit = nullptr;
    QLabel *m_passwordOkLabel = nullptr;
    QLabel *m_passwordRepeatOKLabel = nullptr;
    QCheckBox *m_encryptMetadataCheckBox = nullptr;
    QLabel *m_pdfVersionHintLabel = nullptr;
    QPushButton *m_applyButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
};
