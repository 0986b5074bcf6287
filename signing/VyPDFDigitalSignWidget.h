#pragma once

#include <QString>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class VyPDFSignToolRun;

// The dialog that signs a PDF file on disk with the signing tool: an input
// file (tested with "test_load", asking for its password while it needs
// one), an output file (next to the input, "_signed" added, or chosen),
// optional signature properties, and either a PKCS#12 keystore with its PIN
// (checked with "check_pkcs12"; optionally time-stamped) or a time-stamp
// server only. The signed copy goes to the output file; no open document
// changes. Passwords and the PIN stay in memory and reach the tool on its
// standard input only.
class VyPDFDigitalSignWidget : public QWidget
{
    Q_OBJECT

public:
    struct LoadTestResult
    {
        QString path;
        QString password;
        bool encrypted = false;
        bool failed = false;
        bool cancelled = false;
    };

    // Opens the dialog modally over p_parent's window; mode 0 signs with a
    // certificate, 1 with a time stamp. Returns when it has closed.
    static void showModal(QWidget *p_parent, int p_mode);

    VyPDFDigitalSignWidget(QWidget *p_parent, int p_mode);
    ~VyPDFDigitalSignWidget() override;

    // The output name for an input: "_signed" before the suffix, then
    // "_signed1", "_signed2"... while that file exists (the 100000th is
    // taken in any case); empty for an empty input.
    static QString automaticOutputPath(const QString &p_input);

protected:
    void showEvent(QShowEvent *p_event) override;

private slots:
    void onFirstShown();
    void on_signTypeCertRadioButton_clicked(bool p_checked);
    void on_signTypeTimeStampRadioButton_clicked(bool p_checked);
    void on_inFilePDFBrowseButton_clicked();
    void on_outFileModeComboBox_currentIndexChanged(int p_index);
    void on_outFilePDFBrowseButton_clicked();
    void on_sigCertKeystoreFileBrowseButton_clicked();
    void on_sigCertKeystorePINVisibleButton_clicked(bool p_checked);
    void on_tsaGroupBox_clicked(bool p_checked);
    void on_tsaUseAccountCheckBox_clicked(bool p_checked);
    void on_signButton_clicked();
    void on_cancelButton_clicked();

private:
    void buildForm();
    void setSignType(int p_type);
    void setTsaAccountEnabled(bool p_enabled);
    void updateAutomaticOutputFile();
    LoadTestResult testLoad(const QString &p_path);
    bool checkInputs();
    bool checkKeystore(bool &p_ignoreUnsuitedCertificate);
    bool sign();
    int runTool(const VyPDFSignToolRun &p_run, const QString &p_note, const QString &p_label, bool *p_executed);
    void showError(const QString &p_text);
    static QString pdfFilter();

    QString m_toolPath;
    QString m_inputFilePath;
    QString m_inputFilePassword;
    bool m_inputFileEncrypted = false;
    bool m_firstShown = false;
    bool m_tsaCheckedForCertificate = false;

    QGroupBox *m_signTypeGroupBox = nullptr;
    QRadioButton *m_certRadio = nullptr;
    QRadioButton *m_timeStampRadio = nullptr;
    QLineEdit *m_inFileEdit = nullptr;
    QComboBox *m_outModeCombo = nullptr;
    QLineEdit *m_outFileEdit = nullptr;
    QPushButton *m_outBrowseButton = nullptr;
    QLineEdit *m_nameEdit = nullptr;
    QLineEdit *m_locationEdit = nullptr;
    QLineEdit *m_reasonEdit = nullptr;
    QLineEdit *m_contactEdit = nullptr;
    QGroupBox *m_certGroupBox = nullptr;
    QLineEdit *m_keystoreEdit = nullptr;
    QLineEdit *m_pinEdit = nullptr;
    QGroupBox *m_tsaGroupBox = nullptr;
    QComboBox *m_tsaUrlCombo = nullptr;
    QCheckBox *m_tsaAccountCheck = nullptr;
    QLabel *m_tsaUserLabel = nullptr;
    QLineEdit *m_tsaUserEdit = nullptr;
    QLabel *m_tsaPasswordLabel = nullptr;
    QLineEdit *m_tsaPasswordEdit = nullptr;
};
