#pragma once
// Stateless text, number, path, icon and platform helpers.

#include <QIcon>
#include <QList>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QVector>

class QLabel;
class QWidget;

QIcon loadIcon(const QString &iconPath);
// prefix is the folder and base name joined by "/". width and height are -1
// when the name carries no size.
bool parseIconFileName(const QString &prefix, const QString &filePath, int *width = nullptr, int *height = nullptr,
                       QIcon::Mode *mode = nullptr, QIcon::State *state = nullptr);
QString joinPath(const QString &folder, const QString &baseName, const QString &suffix);
void splitPath(const QString &path, QString *folder, QString *baseName, QString *suffix);
void splitMailAddress(const QString &text, QString *address, QString *name);
// One name filter of a file dialog, "PDF Files (*.pdf)": the patterns
// (separated by blanks) in parentheses closing the text, as Qt's file dialogs
// parse it. Several filters are joined with ";;".
QString fileDialogFilter(const QString &name, const QString &patterns);

QString formatNumber(double value, char format, int precision);
// At most precision decimals without trailing zeros, with a decimal comma:
// 12, 10,5.
QString formatNumberDecimalComma(double value, int precision);
QString formatNumberList(const QVector<float> &numbers, QChar separator, int precision);
bool parseNumberList(const QString &text, QVector<float> &numbers, QChar separator);
bool parseNumberListD(const QString &text, QVector<double> &numbers, QChar separator);
bool splitTrailingInteger(const QString &text, int *number, QString *prefix = nullptr);

QString joinStrings(const QStringList &items, const QString &separator);
int countLines(const QString &text);
QString firstLines(const QString &text, int count);
bool equalIgnoringSpaces(const QString &a, const QString &b, int caseSensitivity);
QString removeWhitespace(const QString &text);
// A tooltip that shows the text as it stands: text Qt would take for rich
// text is escaped and wrapped so that its tags show literally.
QString plainTextToolTip(const QString &text);
// A button's or action's text as a plain label shows it: "&&" as "&", the
// "&" that marks a mnemonic dropped.
QString withoutMnemonics(const QString &text);
// The label of a form row ("Name:"), aligned right beside its field: at least
// 50 pixels wide and never narrower than its text.
QLabel *newFormLabel(const QString &text, QWidget *parent);

// Single running instance of the program named p_name: a lock file of that
// name in the user's runtime folder. Returns true when another live instance
// holds it; otherwise this process keeps it until it ends.
bool isAnotherInstanceRunning(const QString &p_name);
QStringList commandLineArguments();
// Shows the window menu (restore, move, size, minimize, maximize, close) of the
// widget's top-level window at a global point.
void showWindowSystemMenu(QWidget *widget, const QPoint &globalPos);
