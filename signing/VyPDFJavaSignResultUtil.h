#pragma once

#include <QObject>
#include <QString>

// The messages of the signing tool's result codes 0 to 63
// (VyPDFSignExitCodes.h). Created on the stack for a call; holds nothing.
class VyPDFJavaSignResultUtil : public QObject
{
    Q_OBJECT

public:
    // True for 0 to 63 (the code taken as an unsigned number): every
    // negative code is unknown.
    static bool isKnownExitCode(int p_code);
    // The translated message of a known code; empty for an unknown one.
    QString messageForExitCode(int p_code) const;
};
