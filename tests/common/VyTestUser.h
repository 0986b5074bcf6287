#pragma once

// Runs test work with the file-system rights of an ordinary user when the
// tests run as root, so that read-only files and folders really are
// read-only.

#include <QtTest>

#include <unistd.h>

template<typename Work>
void asOrdinaryUser(Work p_work)
{
    const bool root = geteuid() == 0;
    if (root && (setegid(65534) != 0 || seteuid(65534) != 0))
        QFAIL("cannot drop root rights");
    p_work();
    if (root && (seteuid(0) != 0 || setegid(0) != 0))
        qFatal("cannot restore root rights");
}
