#pragma once

#include <QWidget>

class QCodeEditor;
class QPushButton;
class VyJavaScriptHighlighter;

// The "JavaScript Editor": a script in a highlighted code editor with OK
// (enabled once the text changed) and Cancel. It only edits text; nothing
// runs.
class VyPDFJavaScriptCodeEditWidget : public QWidget
{
    Q_OBJECT

public:
    VyPDFJavaScriptCodeEditWidget(QWidget *p_parent, const QString &p_script);

    bool isCancelled() const { return m_cancelled; }
    QCodeEditor *editor() const { return m_editor; }
    QPushButton *okButton() const { return m_okButton; }
    QPushButton *cancelButton() const { return m_cancelButton; }
    VyJavaScriptHighlighter *highlighter() const { return m_highlighter; }

    // Shows the editor in a modal window; p_cancelled stays true unless OK
    // was pressed, and only then is p_script replaced by the edited text.
    static void editScript(QWidget *p_parent, QString &p_script, bool &p_cancelled);

public slots:
    void onFirstShown();

protected:
    void showEvent(QShowEvent *p_event) override;

private slots:
    void onOKButtonClicked();
    void onCancelButtonClicked();

private:
    bool m_shownOnce = false;
    bool m_cancelled = true;
    QPushButton *m_okButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
    QCodeEditor *m_editor = nullptr;
    VyJavaScriptHighlighter *m_highlighter = nullptr;
};
