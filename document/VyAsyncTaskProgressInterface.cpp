/*
 * Gives both output slots empty bodies, so a parser overrides just the channel it understands and
 * the other output is ignored.
 */
#include "VyAsyncTaskProgressInterface.h"

VyAsyncTaskProgressInterface::VyAsyncTaskProgressInterface(QObject *parent) : QObject(parent) { }

VyAsyncTaskProgressInterface::~VyAsyncTaskProgressInterface() = default;

void VyAsyncTaskProgressInterface::processOutput(const VyAsyncTask *, const QString &, const QString &) { }

void VyAsyncTaskProgressInterface::processErrorOutput(const VyAsyncTask *, const QString &, const QString &) { }
