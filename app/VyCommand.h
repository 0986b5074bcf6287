#pragma once

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantHash>

// The int result of every command execution.
namespace VyCommandResultCode {
enum : int {
    Done = 0, // the body did its work
    Failed = 1, // nothing to act on, an operation failed or the user cancelled
    NoSuchCommand = 2, // no active manager holds the id (returned by the manager)
    WrongArguments = 3, // arguments given that are not the command's own record
    WrongContext = 4, // the context is not of the class the command works on
    WrongResults = 5 // results missing or not the command's own record
};
}

// Base of the argument records; every command nests its own record type.
class VyCommandArguments
{
public:
    virtual ~VyCommandArguments();
};

// Base of the result records.
class VyCommandResults
{
public:
    virtual ~VyCommandResults();
};

// Mixed into the objects commands work on (main widget, document view,
// single view), which own the command manager that owns their commands.
class VyCommandContext
{
public:
    virtual ~VyCommandContext();
};

// A user operation with a numeric id, run against its context. Besides its
// body it carries the state its actions show: enabled, checked, custom data.
//
// A body (doExecute) checks, in this order: foreign arguments give
// WrongArguments, a context of the wrong class WrongContext, missing or
// foreign results WrongResults; then Done or Failed. argumentsAs, contextAs
// and resultsAs do the casts.
class VyCommand : public QObject
{
    Q_OBJECT

public:
    VyCommand(int p_id, VyCommandContext *p_context);
    ~VyCommand() override;

    // Runs the command; either pointer may be null. The pointers are stored
    // only while the call runs. The enabled flag is not consulted.
    int execute(VyCommandArguments *p_arguments, VyCommandResults *p_results);

    int id() const { return m_id; }
    VyCommandContext *context() const { return m_context; }
    VyCommandArguments *arguments() const { return m_arguments; }
    VyCommandResults *results() const { return m_results; }

    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool p_on);
    bool isChecked() const { return m_checked; }
    void setChecked(bool p_on);

    // Changes through the reference emit nothing.
    QVariantHash &customData() { return m_customData; }
    const QVariantHash &customData() const { return m_customData; }
    void setCustomData(const QVariantHash &p_data);
    void setCustomDataValue(const QString &p_key, const QVariant &p_value);

    // The custom-data value under p_key when it holds exactly the type T
    // (no conversion: an int is not taken for a double, nor a string for an
    // int); p_default otherwise.
    template<class T>
    T customDataValue(const QString &p_key, const T &p_default) const
    {
        const QVariant value = m_customData.value(p_key);
        return value.userType() == qMetaTypeId<T>() ? value.value<T>() : p_default;
    }

signals:
    void sEnabledChanged(VyCommand *p_command, bool p_on);
    void sCheckedChanged(VyCommand *p_command, bool p_on);
    void sCustomDataChanged(VyCommand *p_command);

protected:
    virtual void beforeExecute(VyCommandArguments *p_arguments, VyCommandResults *p_results);
    virtual int doExecute();
    virtual void afterExecute();

    // The stored arguments as the command's own record. Returns false when
    // arguments were given that are not of type A; p_out is null when none
    // were given.
    template<class A>
    bool argumentsAs(A *&p_out) const
    {
        p_out = m_arguments ? dynamic_cast<A *>(m_arguments) : nullptr;
        return !m_arguments || p_out;
    }

    template<class C>
    C *contextAs() const
    {
        return dynamic_cast<C *>(m_context);
    }

    template<class R>
    R *resultsAs() const
    {
        return m_results ? dynamic_cast<R *>(m_results) : nullptr;
    }

private:
    const int m_id;
    VyCommandContext *const m_context;
    VyCommandArguments *m_arguments = nullptr;
    VyCommandResults *m_results = nullptr;
    bool m_enabled = true;
    bool m_checked = false;
    QVariantHash m_customData;
};
