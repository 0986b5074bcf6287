#pragma once

#include <QObject>
#include <QString>

// The scanner helper program: reads its command line, scans into the
// destination folder and ends with a status of VyTwainInterfaceExit.
class VyTwainInterfaceMain : public QObject
{
    Q_OBJECT
public:
    int exec(int p_argc, char **p_argv);
    // Scans into the folder: VyTwainInterfaceExit::Success, or the code of
    // what went wrong.
    int scan(const QString &p_folder);

private:
    static void showError(const QString &p_text);
};
