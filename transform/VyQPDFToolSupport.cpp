/*
 * Gives the qpdf tools a common way to show the state of a list row, turn an ended task into a
 * message, report files that were not added, and compare, split and join paths. The state is kept
 * as a number in the row's own data, from which setEntryState() derives icon and text and which
 * entryState() reads back. Apart from the icon list, nothing is kept between calls.
 */
#include "VyQPDFToolSupport.h"

#include "VyAction.h"
#include "VyAsyncTask.h"
#include "VyCustomTitlebarWindow.h"
#include "VyHelpers.h"
#include "VyMessageBox.h"
#include "VyQPDFInvocation.h"

#include <QDir>
#include <QFileInfo>
#include <QTreeWidget>

namespace {

constexpr int ReportedLines = 20;
constexpr int ReportedFailures = 10;

} // namespace

// Each unit starts exactly at its limit: 1023 gives "1023b", while 1024 is already counted in Kb.
// The cast to double comes before the division, so 1536 becomes 1.5 and not 1.
QString formatFileSize(qint64 p_bytes)
{
    constexpr qint64 kb = 1024;
    constexpr qint64 mb = kb * 1024;
    constexpr qint64 gb = mb * 1024;
    if (p_bytes < kb)
        return QStringLiteral("%1b").arg(p_bytes);
    if (p_bytes < mb)
        return QStringLiteral("%1Kb").arg(formatNumber(double(p_bytes) / kb, 'h', 2));
    if (p_bytes < gb)
        return QStringLiteral("%1Mb").arg(formatNumber(double(p_bytes) / mb, 'h', 2));
    return QStringLiteral("%1Gb").arg(formatNumber(double(p_bytes) / gb, 'h', 2));
}

const QVector<QIcon> &VyQPDFToolSupport::stateIcons()
{
    // The state number is the index into this list, so the order of the paths must follow the
    // state values, with an empty icon at 0. Building it on the first call keeps icons from being
    // created before the application object exists.
    static const QVector<QIcon> icons = [] {
        QVector<QIcon> list {QIcon()};
        for (const QString &path :
             {QStringLiteral(":img/misc/skipped.svg"), QStringLiteral(":img/misc/in_queue.svg"),
              QStringLiteral(":img/misc/parse_file.svg"), QStringLiteral(":img/misc/processing.svg"),
              QStringLiteral(":img/misc/close.svg"), QStringLiteral(":img/misc/error.svg"),
              QStringLiteral(":img/misc/success_warning.svg"), QStringLiteral(":img/misc/success.svg")})
            list << loadIcon(path);
        return list;
    }();
    return icons;
}

QString VyQPDFToolSupport::stateText(int p_state, double p_fraction)
{
    switch (p_state) {
    case VyQPDFEntrySkipped:
        return tr("Skipped");
    case VyQPDFEntryQueued:
        return tr("In queue ...");
    case VyQPDFEntryAnalyzing:
        return tr("Analyze input");
    case VyQPDFEntryProcessing:
        // The cast cuts and does not round: 0.999 shows "99%".
        return QStringLiteral("%1%").arg(int(p_fraction * 100));
    case VyQPDFEntryCanceled:
        return tr("Canceled");
    case VyQPDFEntryFailed:
        return tr("Error");
    case VyQPDFEntryDoneWithWarning:
        return tr("Done (Warning)");
    case VyQPDFEntryDone:
        return tr("Done");
    default:
        return QString();
    }
}

void VyQPDFToolSupport::setEntryState(QTreeWidgetItem *p_entry, int p_state, double p_fraction,
                                      const QString &p_message)
{
    p_entry->setData(0, EntryStateRole, p_state);
    // value() returns an empty icon for a number outside the list, and stateText() an empty text,
    // so an unknown state shows as a blank cell.
    p_entry->setIcon(StateColumn, stateIcons().value(p_state));
    p_entry->setText(StateColumn, stateText(p_state, p_fraction));
    p_entry->setToolTip(StateColumn, p_message);
}

int VyQPDFToolSupport::entryState(const QTreeWidgetItem *p_entry)
{
    // A row that was never given a state has no data here and reads as 0.
    return p_entry->data(0, EntryStateRole).toInt();
}

bool VyQPDFToolSupport::anyEntryInState(const QTreeWidget *p_list, int p_state)
{
    for (int i = 0; i < p_list->topLevelItemCount(); ++i) {
        if (entryState(p_list->topLevelItem(i)) == p_state)
            return true;
    }
    return false;
}

VyQPDFToolSupport::Outcome VyQPDFToolSupport::taskOutcome(const VyAsyncTask *p_task, bool p_success,
                                                          const QString &p_reason, bool p_stopped)
{
    Outcome outcome;
    const QString errors = p_task ? p_task->standardError() : QString();
    int totalLines = 0;
    // Success is tested before p_stopped, so a task whose output was written counts as done even
    // if a stop was requested.
    if (p_success) {
        // Every exit code but 0 counts as a warning here, and so does a missing task.
        outcome.state = p_task && p_task->exitCode() == 0 ? VyQPDFEntryDone : VyQPDFEntryDoneWithWarning;
        outcome.message = firstLines(errors, ReportedLines);
        totalLines = countLines(errors);
    } else if (p_stopped) {
        outcome.state = VyQPDFEntryCanceled;
        outcome.message = tr("Task canceled");
    } else {
        outcome.state = VyQPDFEntryFailed;
        outcome.message = p_reason;
        if (!errors.isEmpty()) {
            outcome.message += QStringLiteral("\n\n") + firstLines(errors, ReportedLines);
            // The 2 stands for a one-line reason and the blank line after it, which are counted in
            // the message as well. With 25 error lines the total is 27 and 22 are shown, so 5 are
            // reported as left out. A cancelled task keeps a total of 0 and gets no such line.
            totalLines = countLines(errors) + 2;
        }
    }
    const int shown = countLines(outcome.message);
    if (totalLines > shown)
        outcome.message += QStringLiteral("\n(%1)\n").arg(QStringLiteral("%1 more line(s)").arg(totalLines - shown));
    return outcome;
}

QString VyQPDFToolSupport::addFilesReport(bool p_skipped, const QStringList &p_failed, const QString &p_skippedText,
                                          const QString &p_failedIntro)
{
    QString text;
    if (p_skipped)
        text += p_skippedText + QLatin1Char('\n');
    // With nothing skipped and nothing failed the text is still empty here, which
    // showAddFilesReport() takes as a sign to open no box.
    if (p_failed.isEmpty())
        return text;
    if (p_skipped)
        text += QLatin1Char('\n');
    text += p_failedIntro + QStringLiteral("\n\n");
    // With 13 failed files, ten are named and the line after them counts the other 3.
    for (int i = 0; i < p_failed.size() && i < ReportedFailures; ++i)
        text += p_failed.at(i) + QLatin1Char('\n');
    if (p_failed.size() > ReportedFailures)
        text += QStringLiteral("( ") + tr("%1 more file(s) ...").arg(p_failed.size() - ReportedFailures)
                + QStringLiteral(" )\n");
    text += QLatin1Char('\n') + tr("There can be different reasons for this problem:") + QLatin1Char('\n')
            + tr("- The file is opened in this or another application and has to be closed first.") + QLatin1Char('\n')
            + tr("- The file is not a valid PDF.") + QLatin1Char('\n')
            + tr("- The file is damaged and could not be restored.") + QStringLiteral("\n\n");
    return text;
}

void VyQPDFToolSupport::showAddFilesReport(QWidget *p_parent, bool p_skipped, const QStringList &p_failed,
                                           const QString &p_skippedText, const QString &p_failedIntro)
{
    const QString text = addFilesReport(p_skipped, p_failed, p_skippedText, p_failedIntro);
    if (text.isEmpty())
        return;
    const bool warning = !p_failed.isEmpty();
    VyMessageBox::exec(p_parent, warning ? tr("Warning") : tr("Info"), text, VyMessageBox::Ok,
                       warning ? VyMessageBox::Warning : VyMessageBox::Information, QSize(600, 0));
}

QString VyQPDFToolSupport::fileFilter()
{
    // "*" is every file here; "*.*" would leave out names without a dot.
    return QStringLiteral("%1 (%2);;%3 (%4)")
            .arg(tr("All Files"), QStringLiteral("*"), tr("PDF Files"), QStringLiteral("*.pdf"));
}

QString VyQPDFToolSupport::pdfFilter()
{
    return QStringLiteral("%1 (%2)").arg(tr("PDF Files"), QStringLiteral("*.pdf"));
}

QString VyQPDFToolSupport::identityPath(const QString &p_path)
{
    const QFileInfo info(p_path);
    // Resolves links, but is empty for a file that does not exist. The fallback only tidies the
    // path as text, so links stay in it, and a path can get another identity once its file has
    // been created.
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

void VyQPDFToolSupport::splitPath(const QString &p_path, QString *p_folder, QString *p_baseName, QString *p_suffix)
{
    // Without a slash this is -1, so the name is the whole path and the folder is empty. The dot
    // is searched in the name alone, so dots in folder names do not count: "/a.b/c.tar.gz" gives
    // "/a.b", "c.tar" and "gz". A null output pointer skips that part.
    const int slash = p_path.lastIndexOf(QLatin1Char('/'));
    const QString name = p_path.mid(slash + 1);
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (p_folder)
        *p_folder = slash < 0 ? QString() : (slash == 0 ? QStringLiteral("/") : p_path.left(slash));
    if (p_baseName)
        *p_baseName = dot < 0 ? name : name.left(dot);
    if (p_suffix)
        *p_suffix = dot < 0 ? QString() : name.mid(dot + 1);
}

// Puts the parts from splitPath() together again: the root "/" gets no second slash and an empty
// folder no leading one. A trailing dot is lost, since "a." splits into "a" and an empty suffix.
QString VyQPDFToolSupport::joinPath(const QString &p_folder, const QString &p_baseName, const QString &p_suffix)
{
    QString path = p_folder;
    if (!path.isEmpty() && !path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    path += p_baseName;
    if (!p_suffix.isEmpty())
        path += QLatin1Char('.') + p_suffix;
    return path;
}

void VyQPDFToolSupport::setHelp(QWidget *p_widget, const QString &p_toolTip, const QString &p_whatsThis)
{
    p_widget->setToolTip(p_toolTip);
    p_widget->setWhatsThis(p_whatsThis);
    // Comes after the two setters because it is handed only the widget, not the texts.
    applyWidgetTooltipTable(p_widget, QKeySequence());
}

void VyQPDFToolSupport::reportMissingQpdf(QWidget *p_tool, const QString &p_toolName)
{
    VyMessageBox::exec(p_tool, tr("Error"), VyQPDFInvocation::missingText(p_toolName), VyMessageBox::Ok,
                       VyMessageBox::Error);
}
