#pragma once

#include <QCoreApplication>
#include <QIcon>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

class QTreeWidget;
class QTreeWidgetItem;
class QWidget;
class VyAsyncTask;
class VyCustomTitlebarWindow;

// The status of one entry of the two qpdf file tools (a file to shrink, an
// output to write): the same nine values, icons and texts in both tools.
enum VyQPDFEntryState : int {
    VyQPDFEntryNone = 0,
    VyQPDFEntrySkipped = 1,
    VyQPDFEntryQueued = 2,
    VyQPDFEntryAnalyzing = 3,
    VyQPDFEntryProcessing = 4,
    VyQPDFEntryCanceled = 5,
    VyQPDFEntryFailed = 6,
    VyQPDFEntryDoneWithWarning = 7,
    VyQPDFEntryDone = 8,
};

// Run states of the two tools.
enum VyQPDFToolRunState : int { VyQPDFToolEditing = 0, VyQPDFToolProcessing = 1, VyQPDFToolFinished = 2 };

// Sizes as the tools show them: "512b", "1.50Kb", "2Mb", "1.25Gb".
QString formatFileSize(qint64 p_bytes);

// What the split and merge tool and the file size reducer share: the status
// vocabulary, the reports on added files and on finished runs, file paths,
// and the window they run in.
class VyQPDFToolSupport
{
    Q_DECLARE_TR_FUNCTIONS(VyQPDFToolSupport)

public:
    // Item data of the entries of both tools' lists: their VyQPDFEntryState.
    static constexpr int EntryStateRole = Qt::UserRole + 3;
    // Column of the lists that shows the state.
    static constexpr int StateColumn = 1;

    // The icons of the nine states (index 0 an empty icon).
    static const QVector<QIcon> &stateIcons();
    // The status text: "%1%" of the progress for Processing.
    static QString stateText(int p_state, double p_fraction);
    // Stores an entry's state and shows it: icon, text and p_message as
    // tooltip in the state column.
    static void setEntryState(QTreeWidgetItem *p_entry, int p_state, double p_fraction, const QString &p_message);
    static int entryState(const QTreeWidgetItem *p_entry);
    // Whether a top-level entry of the list is in the state.
    static bool anyEntryInState(const QTreeWidget *p_list, int p_state);

    // How a finished qpdf run ends for its entry: the state and the tooltip
    // (qpdf's first 20 lines of messages and a count of the rest). p_note is
    // added on success (the tool's own remark on the output).
    struct Outcome
    {
        int state = VyQPDFEntryNone;
        QString message;
    };
    static Outcome taskOutcome(const VyAsyncTask *p_task, bool p_success, const QString &p_reason, bool p_stopped);

    // The report after files were chosen: p_skippedText when some were
    // already listed, then p_failedIntro and the first ten failed paths. An
    // empty text when there is nothing to say. p_warning tells the icon.
    static QString addFilesReport(bool p_skipped, const QStringList &p_failed, const QString &p_skippedText,
                                  const QString &p_failedIntro);
    static void showAddFilesReport(QWidget *p_parent, bool p_skipped, const QStringList &p_failed,
                                   const QString &p_skippedText, const QString &p_failedIntro);

    // The file dialog filter of the tools and its PDF entry.
    static QString fileFilter();
    static QString pdfFilter();

    // The path a file is known by in a tool's list: two paths to one file
    // (links, "..") are the same; letter case counts.
    static QString identityPath(const QString &p_path);

    // Folder, base name (up to the last ".") and suffix of a path; only "/"
    // separates folders.
    static void splitPath(const QString &p_path, QString *p_folder, QString *p_baseName, QString *p_suffix);
    static QString joinPath(const QString &p_folder, const QString &p_baseName, const QString &p_suffix);

    // Sets a control's short tooltip and explanation, shown together as one
    // tooltip.
    static void setHelp(QWidget *p_widget, const QString &p_toolTip, const QString &p_whatsThis);

    // Tells the user that qpdf is missing for p_toolName.
    static void reportMissingQpdf(QWidget *p_tool, const QString &p_toolName);
};
