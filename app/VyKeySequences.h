#pragma once

#include <QChar>
#include <QKeySequence>
#include <QList>
#include <QString>

class QKeyEvent;

// The key sequences a key event stands for, most specific first: the
// application object matches them against the main widget's shortcuts.
QList<QKeySequence> keySequencesForKeyEvent(const QKeyEvent *event);
// The character the key gives without Shift, for the US layout's shifted
// punctuation; a null character when the text is not such a symbol.
QChar unshiftedCharacter(const QString &keyText);
