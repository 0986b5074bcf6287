// The permission prompts of actions and scripts: modal forms that ask
// whether a document's action or script may run and whether (and for how
// long) the answer is kept. VyPDFSecurityCheckPrompts puts them behind the
// view's permission checks (VyPDFActionSecurityCheck), which decide what is
// kept where.
#pragma once

#include "VyPDFActionSecurityCheck.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;

// What both prompts share: the question with "Do not allow" and "Allow",
// the remember box and OK/Cancel. Cancelled from construction until OK.
class VyPDFSecurityCheckWidget : public QWidget
{
    Q_OBJECT

public:
    bool isCancelled() const { return m_cancelled; }
    // The answer as the form shows it.
    VyPDFSecurityAnswer answer() const;

    QRadioButton *allowButton() const { return m_allow; }
    QRadioButton *notAllowButton() const { return m_notAllow; }
    QComboBox *rememberBox() const { return m_remember; }
    // Null in the script prompt.
    QCheckBox *forAllBox() const { return m_forAll; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }

public slots:
    void on_okButton_clicked();
    void on_cancelButton_clicked();
    void on_rememberComboBox_currentIndexChanged(int p_index);

protected:
    // Builds the form: headline, the description (none when null), the
    // question, the remember box, the box for all kinds when asked for.
    VyPDFSecurityCheckWidget(QWidget *p_parent, const QString &p_headline, const QString &p_description,
                             const QString &p_question, bool p_forAllKinds);
    // Whether an allow may be kept: when not, the remember box only serves
    // a refusal.
    void setAllowRememberable(bool p_rememberable);
    // Shows the form in a modal title-bar window; false when cancelled.
    static bool exec(QWidget *p_parent, VyPDFSecurityCheckWidget *p_form, VyPDFSecurityAnswer &p_answer);

private:
    void updateRememberBox();

    bool m_cancelled = true;
    bool m_allowRememberable = true;
    QRadioButton *m_notAllow = nullptr;
    QRadioButton *m_allow = nullptr;
    QComboBox *m_remember = nullptr;
    QCheckBox *m_forAll = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
};

// The question before an action of a kind (the engine's action kinds).
class VyPDFActionSecurityCheckWidget : public VyPDFSecurityCheckWidget
{
    Q_OBJECT

public:
    VyPDFActionSecurityCheckWidget(QWidget *p_parent, int p_kind, const QString &p_description,
                                   bool p_mayRememberAllow = true);
    static bool ask(QWidget *p_parent, int p_kind, const QString &p_description, bool p_mayRememberAllow,
                    VyPDFSecurityAnswer &p_answer);
};

// The question before a document's script runs.
class VyPDFJavaScriptSecurityCheckWidget : public VyPDFSecurityCheckWidget
{
    Q_OBJECT

public:
    explicit VyPDFJavaScriptSecurityCheckWidget(QWidget *p_parent);
    static bool ask(QWidget *p_parent, VyPDFSecurityAnswer &p_answer);
};

// The prompts above as the view's permission questions.
class VyPDFSecurityCheckPrompts : public VyPDFSecurityPrompts
{
public:
    bool askAction(QWidget *p_parent, int p_kind, const QString &p_description, bool p_mayRememberAllow,
                   VyPDFSecurityAnswer &p_answer) override;
    bool askJavaScript(QWidget *p_parent, VyPDFSecurityAnswer &p_answer) override;
    // Installs one for the program's life.
    static void install();
};
