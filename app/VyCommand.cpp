/*
 * Runs commands and tracks the state their actions show. execute() publishes the argument and
 * result pointers, calls the three hooks in turn and clears the pointers, so a body can read them
 * only during the call. The setters emit a signal only when a value really changes.
 */
#include "VyCommand.h"

VyCommandArguments::~VyCommandArguments() = default;
VyCommandResults::~VyCommandResults() = default;
VyCommandContext::~VyCommandContext() = default;

VyCommand::VyCommand(int p_id, VyCommandContext *p_context) : m_id(p_id), m_context(p_context) { }

VyCommand::~VyCommand() = default;

int VyCommand::execute(VyCommandArguments *p_arguments, VyCommandResults *p_results)
{
    m_arguments = p_arguments;
    m_results = p_results;
    beforeExecute(p_arguments, p_results);
    const int result = doExecute();
    afterExecute();
    // Cleared only after afterExecute(), which can therefore still read both records. Nothing is
    // deleted here; the records remain the caller's.
    m_arguments = nullptr;
    m_results = nullptr;
    return result;
}

void VyCommand::setEnabled(bool p_on)
{
    if (m_enabled == p_on)
        return;
    m_enabled = p_on;
    emit sEnabledChanged(this, p_on);
}

void VyCommand::setChecked(bool p_on)
{
    if (m_checked == p_on)
        return;
    m_checked = p_on;
    emit sCheckedChanged(this, p_on);
}

void VyCommand::setCustomData(const QVariantHash &p_data)
{
    if (m_customData == p_data)
        return;
    m_customData = p_data;
    emit sCustomDataChanged(this);
}

void VyCommand::setCustomDataValue(const QString &p_key, const QVariant &p_value)
{
    if (p_key.isEmpty())
        return;
    const auto it = m_customData.constFind(p_key);
    // A key not yet present counts as a change, even when p_value is an invalid QVariant.
    if (it != m_customData.constEnd() && *it == p_value)
        return;
    m_customData.insert(p_key, p_value);
    emit sCustomDataChanged(this);
}

void VyCommand::beforeExecute(VyCommandArguments *, VyCommandResults *) { }

int VyCommand::doExecute()
{
    return VyCommandResultCode::Done;
}

void VyCommand::afterExecute() { }
