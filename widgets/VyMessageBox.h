#pragma once

#include "VyCustomTitlebarWindow.h"

#include <QSize>
#include <QStringList>

class QCheckBox;
class QHBoxLayout;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

struct VyMessageChoiceResult
{
    bool cancelled = true;
    int index = -1;
    bool checked = false;
};

struct VyMessageInputResult
{
    bool cancelled = true;
    QString text;
};

// Message box with an icon, a text and a row of buttons. Texts are shown as
// plain text unless the caller passes rich text on purpose; a caller that
// does must escape every value taken from a document or a file name.
class VyMessageBox : public VyCustomTitlebarWindow
{
    Q_OBJECT
public:
    // A box without an OK-like button (OK, Yes, Allow, Always allow,
    // Retry) makes Cancel its default: Return cancels.
    enum Button { Ok = 1, Cancel = 2, Yes = 4, No = 8, Allow = 16, AlwaysAllow = 32, Retry = 64, SaveAnyway = 128 };
    enum Icon { None = 0, Information = 1, Question = 2, Warning = 3, Error = 4 };

    VyMessageBox(QWidget *parent, const QString &title, const QString &text, int buttons, int icon = None,
                 const QSize &size = QSize(0, 0), bool scrollable = false, Qt::TextFormat format = Qt::PlainText,
                 int pointSize = 0, bool showDoNotShowAgain = false);

    // Shows the box application-modal and waits for it; returns the code of
    // the pressed button, or 0 when the box was closed otherwise. While it
    // waits, page rendering and the engine's platform pump are blocked.
    // doNotShowAgain receives the check box state when the user changed it.
    static int exec(QWidget *parent, const QString &title, const QString &text, int buttons, int icon = None,
                    const QSize &size = QSize(0, 0), bool scrollable = false, Qt::TextFormat format = Qt::PlainText,
                    int pointSize = 0, bool showDoNotShowAgain = false, bool *doNotShowAgain = nullptr);
    // Shows the box without waiting; the caller closes it. The check box
    // state reaches the caller through sDoNotShowAgainChanged.
    static VyMessageBox *showModeless(QWidget *parent, const QString &title, const QString &text, int buttons,
                                      int icon = None, const QSize &size = QSize(0, 0), bool scrollable = false,
                                      Qt::TextFormat format = Qt::PlainText, int pointSize = 0,
                                      bool showDoNotShowAgain = false);

    int result() const { return m_result; }
    QPushButton *button(Button code) const;
    QCheckBox *doNotShowAgainCheckBox() const { return m_doNotShowAgain; }

signals:
    void sDoNotShowAgainChanged(bool p_checked);

public slots:
    void onOkButtonClicked();
    void onYesButtonClicked();
    void onNoButtonClicked();
    void onCancelButtonClicked();
    void onAllowButtonClicked();
    void onAlwaysAllowButtonClicked();
    void onRetryButtonClicked();
    void onSaveAnywayButtonClicked();
    void onDoNotShowAgainCheckBoxStateChanged(int p_state);

private:
    void finish(int code);

    int m_result = 0;
    QCheckBox *m_doNotShowAgain = nullptr;
};

// A text and a list of choices shown as a list or as radio buttons.
class VyMessageChoiceBox : public VyCustomTitlebarWindow
{
    Q_OBJECT
public:
    VyMessageChoiceBox(QWidget *parent, const QString &title, const QString &text, const QStringList &choices,
                       int preselected, Qt::TextFormat format = Qt::PlainText, bool listMode = true,
                       bool showCheckBox = false, const QString &checkBoxText = QString(),
                       bool checkBoxChecked = false);

    static VyMessageChoiceResult exec(QWidget *parent, const QString &title, const QString &text,
                                      const QStringList &choices, int preselected,
                                      Qt::TextFormat format = Qt::PlainText, bool listMode = true,
                                      bool showCheckBox = false, const QString &checkBoxText = QString(),
                                      bool checkBoxChecked = false);

    VyMessageChoiceResult result() const { return {m_cancelled, m_chosenIndex, m_checkBoxState}; }
    QPushButton *okButton() const { return m_okButton; }

public slots:
    void onChoiceButtonToggled(bool p_checked);
    void onChoiceListCurrentRowChanged(int p_row);
    void onOkButtonClicked();
    void onCancelButtonClicked();

private:
    bool m_cancelled = true;
    int m_chosenIndex = -1;
    bool m_checkBoxState = false;
    QPushButton *m_okButton = nullptr;
    QCheckBox *m_checkBox = nullptr;
    bool m_listMode = true;
};

// An optional text and a single-line, password or multi-line input.
class VyMessageInputBox : public VyCustomTitlebarWindow
{
    Q_OBJECT
public:
    VyMessageInputBox(QWidget *parent, const QString &title, const QString &text, const QString &initialText,
                      bool multiLine = false, int lineCount = 3, int maximumLength = -1,
                      Qt::TextFormat format = Qt::PlainText, bool password = false, bool passwordToggle = false);

    static VyMessageInputResult exec(QWidget *parent, const QString &title, const QString &text,
                                     const QString &initialText, bool multiLine = false, int lineCount = 3,
                                     int maximumLength = -1, Qt::TextFormat format = Qt::PlainText,
                                     bool password = false, bool passwordToggle = false);

    VyMessageInputResult result() const { return {m_cancelled, m_text}; }
    QLineEdit *lineEdit() const { return m_lineEdit; }
    QPlainTextEdit *textEdit() const { return m_textEdit; }

public slots:
    void onMessageTextEditTextChanged();
    void onOkButtonClicked();
    void onCancelButtonClicked();
    void onPasswordVisibleSwitchClicked(bool p_checked);

private:
    bool m_cancelled = true;
    QString m_text;
    QPlainTextEdit *m_textEdit = nullptr;
    QLineEdit *m_lineEdit = nullptr;
    int m_maximumLength = -1;
};
