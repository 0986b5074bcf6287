/*
 * Stores the opened handle and its texts without touching the device.
 */
#include "VyTWAINSession.h"

VyTWAINSession::VyTWAINSession(SANE_Handle p_source, const QString &p_deviceName, const QString &p_deviceTitle)
    : m_source(p_source), m_deviceName(p_deviceName), m_deviceTitle(p_deviceTitle)
{ }
