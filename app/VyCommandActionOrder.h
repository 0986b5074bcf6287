#pragma once

#include <QList>
#include <QtGlobal>

class VyCommandAction;

// The order in which command actions were made: a number that rises with
// every action, 0 for a null or destroyed one. Where several actions stand
// for one command (the prefab actions of quick access), the first made is
// taken.
quint64 vyCommandActionCreationSerial(const VyCommandAction *p_action);
// The actions sorted by the order they were made in.
QList<VyCommandAction *> vyCommandActionsInCreationOrder(const QList<VyCommandAction *> &p_actions);
