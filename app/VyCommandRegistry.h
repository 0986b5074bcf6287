#pragma once

#include <QByteArray>
#include <QVector>

#include <functional>

class VyCommand;
class VyCommandContext;
class VyCommandManager;

// Which manager registers a command.
enum class VyCommandScope {
    Application, // the main widget's root manager (also the developer ids)
    Document, // each document view's manager
    View // each single view's manager
};

// One command class in the registration order of its manager: its id base
// (VyCommandId), which also names the class towards setFactory, its class
// name, and the ids it is registered under, in order.
struct VyCommandClassRegistration
{
    int classId;
    QByteArray className;
    VyCommandScope scope;
    QVector<int> ids;
};

// The registration of every command class, in one place per manager.
//
// The id table below is complete; a command class joins it by providing its
// factory (setFactory with the class's id base). The command classes live in
// the libraries above the application core, which register their factories
// at start-up. The owner of a manager calls
// registerCommands once in its constructor: every id of its scope whose class
// has a factory is created with the owner as context and added in table
// order, and the initial states are applied. An id whose class has no factory
// is not registered, so running it gives NoSuchCommand.
namespace VyCommandRegistry {

// Creates the command with the id; the context is the manager's owner.
using Factory = std::function<VyCommand *(VyCommandContext *p_context, int p_id)>;

const QVector<VyCommandClassRegistration> &classes();
// The ids of the scope in registration order.
QVector<int> ids(VyCommandScope p_scope);
// The ids of the scope that start disabled.
QVector<int> initiallyDisabledIds(VyCommandScope p_scope);

// p_classId is the class's id base (VyCommandId), as in the table.
void setFactory(int p_classId, const Factory &p_factory);
bool hasFactory(int p_classId);
void removeFactory(int p_classId);

// Returns how many commands were added.
int registerCommands(VyCommandScope p_scope, VyCommandManager *p_manager, VyCommandContext *p_context);

} // namespace VyCommandRegistry
