#pragma once

#include <QChar>
#include <QKeySequence>
#include <QList>
#include <QString>

class QKeyEvent;

// The shortcut of a standard action: the platform's binding, or where the
// platform's key table has none (Save As and Preferences on Linux desktops
// other than GNOME) the one GNOME and macOS use, so the menus name the same
// keys on every desktop.
QKeySequence standardKeySequence(QKeySequence::StandardKey key);

// The key sequences a key event stands for, most specific first: the
// application object matches them against the main widget's shortcuts.
QList<QKeySequence> keySequencesForKeyEvent(const QKeyEvent *event);
// The character the key gives without Shift, for the US layout's shifted
// punctuation; a null character when the text is not such a symbol.
QChar unshiftedCharacter(const QString &keyText);
// The character the key gives with Shift on the US layout, for its unshifted
// punctuation and digits; a null character otherwise.
QChar shiftedCharacter(const QString &keyText);
