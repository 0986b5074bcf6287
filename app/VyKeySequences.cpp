/*
 * Turns a key press into candidate shortcuts by writing modifiers and key name as text and parsing
 * that text into a QKeySequence. With Shift held, a candidate with the unshifted character goes in
 * front, so it is met before the literal one.
 */
#include "VyKeySequences.h"

#include <QKeyEvent>

QChar unshiftedCharacter(const QString &keyText)
{
    // The two strings run in parallel: a character's index in the first picks its partner in the
    // second, so both must keep the same length and order.
    static const QString shifted = QStringLiteral("!@#$%^&*()_+{}|:\"<>?~");
    static const QString plain = QStringLiteral("1234567890-=[]\\;',./`");
    if (keyText.size() != 1)
        return QChar();
    const int i = shifted.indexOf(keyText.at(0));
    return i >= 0 ? plain.at(i) : QChar();
}

QList<QKeySequence> keySequencesForKeyEvent(const QKeyEvent *event)
{
    QList<QKeySequence> result;
    if (!event)
        return result;
    const int key = event->key();
    // A modifier pressed alone gives an empty list.
    if (key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Meta || key == Qt::Key_Alt
        || key == Qt::Key_AltGr)
        return result;
    const Qt::KeyboardModifiers mods = event->modifiers();
    QString prefix;
    if (mods & Qt::ControlModifier)
        prefix += QLatin1String("Ctrl+");
    if (mods & Qt::ShiftModifier)
        prefix += QLatin1String("Shift+");
    if (mods & Qt::AltModifier)
        prefix += QLatin1String("Alt+");
    if (mods & Qt::MetaModifier)
        prefix += QLatin1String("Meta+");
    const QString keyName = QKeySequence(key).toString(QKeySequence::PortableText);

    auto addCandidate = [&](const QString &name, bool front) {
        const QKeySequence seq(prefix + name, QKeySequence::NativeText);
        if (seq.isEmpty() || seq.toString(QKeySequence::PortableText).isEmpty())
            return;
        if (front)
            result.prepend(seq);
        else
            result.append(seq);
    };
    addCandidate(keyName, false);
    // Ctrl with a shifted 1 that arrives as "!" gives Ctrl+Shift+1 first, then Ctrl+Shift+!.
    if (mods & Qt::ShiftModifier) {
        // The native keyboard map is not portable; the unshifted character is
        // taken from the US layout, which covers the shortcuts the program uses.
        const QChar plain = unshiftedCharacter(keyName);
        if (!plain.isNull() && QString(plain) != keyName)
            addCandidate(QString(plain), true);
    }
    return result;
}
