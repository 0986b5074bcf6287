/*
 * Builds the command line of an external tool, runs it as a VyAsyncTask and turns its end into an
 * Outcome or a message. Options gather in m_arguments and secrets in m_input, in call order, so
 * they have to be added before makeTask() or run() reads them. run() goes through makeTask(),
 * waits, and reads the ended task with outcomeOf(); failureText() puts that outcome into words.
 */
#include "VyPDFSignToolRun.h"

#include "VyAsyncTask.h"
#include "VyPDFJavaSignResultUtil.h"
#include "VyProgressPopup.h"

#include <QFileInfo>

#include <memory>

namespace {

QString &toolOverride()
{
    static QString path;
    return path;
}

} // namespace

VyPDFSignToolRun::VyPDFSignToolRun(const QString &p_command) : m_arguments {p_command} { }

VyPDFSignToolRun::~VyPDFSignToolRun()
{
    m_input.fill('\0');
}

void VyPDFSignToolRun::addOption(const QString &p_option, const QString &p_value)
{
    m_arguments << p_option << p_value;
}

void VyPDFSignToolRun::addSecret(const QString &p_option, const QString &p_value)
{
    // Each value ends with a NUL byte, an empty one too, so that the nth value belongs to the nth
    // "-": "ab" and then "c" give a, b, NUL, c, NUL.
    m_arguments << p_option << QStringLiteral("-");
    QByteArray bytes = p_value.toUtf8();
    m_input += bytes;
    m_input += '\0';
    bytes.fill('\0');
}

void VyPDFSignToolRun::addFlag(const QString &p_option)
{
    m_arguments << p_option;
}

std::unique_ptr<VyAsyncTask> VyPDFSignToolRun::makeTask(const QString &p_tool, const QString &p_note) const
{
    auto task = std::make_unique<VyAsyncTask>(p_tool, m_arguments, QVariant(), p_note);
    task->setAcceptNonNegativeExitCodes(true);
    if (!m_input.isEmpty())
        task->setStandardInput(m_input);
    return task;
}

VyPDFSignToolRun::Outcome VyPDFSignToolRun::outcomeOf(const VyAsyncTask &p_task)
{
    Outcome outcome;
    outcome.executed = p_task.isSuccessful();
    outcome.crashed = p_task.hasCrashed();
    // A code above 0 still counts as executed, so callers have to look at exitCode as well; -1
    // stands for a run without a usable code.
    outcome.exitCode = outcome.executed ? p_task.exitCode() : -1;
    return outcome;
}

VyPDFSignToolRun::Outcome VyPDFSignToolRun::run(const QString &p_tool, const QString &p_note, QWidget *p_popupParent,
                                                const QString &p_label, PopupPlacement p_placement) const
{
    const std::unique_ptr<VyAsyncTask> task = makeTask(p_tool, p_note);
    std::unique_ptr<VyProgressPopup> popup;
    if (p_popupParent) {
        const bool titled = p_placement == CentredTitled;
        popup.reset(
                new VyProgressPopup(p_popupParent, 0, titled ? int(Qt::AlignHCenter | Qt::AlignVCenter) : 0, titled));
        popup->show(p_label, titled ? tr("Please wait") : QString());
        popup->setBusy();
    }
    task->waitForFinished();
    if (popup)
        popup->close();
    return outcomeOf(*task);
}

QString VyPDFSignToolRun::locateTool()
{
    // An override that is not executable gives an empty path and does not fall back to the search.
    if (!toolOverride().isEmpty())
        return QFileInfo(toolOverride()).isExecutable() ? toolOverride() : QString();
    return VyAsyncTask::findOutsideProgram(QStringLiteral("VyPDFSign"));
}

void VyPDFSignToolRun::setToolOverride(const QString &p_path)
{
    toolOverride() = p_path;
}

QString VyPDFSignToolRun::failureText(const QString &p_headline, const Outcome &p_outcome)
{
    // The crash is tested first: a crashed run has executed false too and would otherwise be
    // reported as one that did not start.
    if (p_outcome.crashed)
        return p_headline + "\n\n" + tr("The signing tool ended unexpectedly: the file could not be processed.");
    if (!p_outcome.executed)
        return p_headline + "\n\n" + tr("Could not execute process.");
    VyPDFJavaSignResultUtil util;
    const int known = VyPDFJavaSignResultUtil::isKnownExitCode(p_outcome.exitCode) ? p_outcome.exitCode : 1;
    return p_headline + "\n\n" + util.messageForExitCode(known) + QString(" (%1)").arg(p_outcome.exitCode);
}
