#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QString>
#include <QStringList>

#include <memory>

class QWidget;
class VyAsyncTask;

// One run of the signing tool VyPDFSign: the command with its options in
// the order they are added, the secrets on standard input (the option
// carries "-"), a busy pop-up while the tool runs, and the outcome.
class VyPDFSignToolRun
{
    Q_DECLARE_TR_FUNCTIONS(VyPDFSignToolRun)

public:
    struct Outcome
    {
        // The tool started and ended normally with a code of 0 or more.
        bool executed = false;
        // The tool started and was ended by a signal (it crashed).
        bool crashed = false;
        int exitCode = -1;
    };

    // Where the pop-up stands over its parent.
    enum PopupPlacement { CentredTitled, TopLeftUntitled };

    explicit VyPDFSignToolRun(const QString &p_command);
    ~VyPDFSignToolRun();

    void addOption(const QString &p_option, const QString &p_value);
    // A secret: "-" on the command line, the value (UTF-8, then a NUL byte)
    // on standard input.
    void addSecret(const QString &p_option, const QString &p_value);
    void addFlag(const QString &p_option);

    QStringList arguments() const { return m_arguments; }

    // A task that runs the tool at p_tool (not started); p_note is kept with
    // it. The caller starts it and reads its end with outcomeOf().
    std::unique_ptr<VyAsyncTask> makeTask(const QString &p_tool, const QString &p_note) const;
    static Outcome outcomeOf(const VyAsyncTask &p_task);

    // Runs the tool at p_tool and waits for its end in a local event loop;
    // p_note is kept with the task (the file it writes). With a pop-up
    // parent a busy pop-up shows p_label meanwhile.
    Outcome run(const QString &p_tool, const QString &p_note, QWidget *p_popupParent, const QString &p_label,
                PopupPlacement p_placement) const;

    // The tool beside the program (tools/VyPDFSign/VyPDFSign), never from
    // the current folder; empty when it is missing.
    static QString locateTool();
    // Another tool in its place (tests), taken only when it is an executable
    // file; empty restores the search.
    static void setToolOverride(const QString &p_path);

    // The message for a run that did not succeed: the headline, an empty
    // line and "Could not execute process." (the tool did not start), that
    // the tool ended unexpectedly (a crash), or the code's message (that of
    // code 1 for an unknown code) with the real code in parentheses.
    static QString failureText(const QString &p_headline, const Outcome &p_outcome);

private:
    QStringList m_arguments;
    QByteArray m_input;
};
