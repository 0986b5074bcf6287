#pragma once

#include <QStringList>

// What turning selected page text into editable text boxes did: a code
// (0 nothing was done, 1 done without issues, 2 done with issues or
// failed) and the issues met. Reports of several pages merge into one
// that keeps the worst code.
struct VyTextEditsGenerationReport
{
    int code = 0;
    QStringList issues;

    void merge(const VyTextEditsGenerationReport &p_other)
    {
        code = qMax(code, p_other.code);
        issues += p_other.issues;
    }
};
