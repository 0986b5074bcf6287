#include "VyKeySequences.h"

#include <QKeyEvent>

namespace {

// The US layout's punctuation keys: the character without Shift and the one
// with Shift, at the same position.
const QString &plainCharacters()
{
    static const QString plain = QStringLiteral("1234567890-=[]\\;',./`");
    return plain;
}

const QString &shiftedCharacters()
{
    static const QString shifted = QStringLiteral("!@#$%^&*()_+{}|:\"<>?~");
    return shifted;
}

} // namespace

QKeySequence standardKeySequence(QKeySequence::StandardKey key)
{
    const QKeySequence platform(key);
    if (!platform.isEmpty())
        return platform;
    switch (key) {
    case QKeySequence::SaveAs:
        return QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S);
    case QKeySequence::Preferences:
        return QKeySequence(Qt::CTRL | Qt::Key_Comma);
    default:
        return platform;
    }
}

QChar unshiftedCharacter(const QString &keyText)
{
    if (keyText.size() != 1)
        return QChar();
    const int i = shiftedCharacters().indexOf(keyText.at(0));
    return i >= 0 ? plainCharacters().at(i) : QChar();
}

QChar shiftedCharacter(const QString &keyText)
{
    if (keyText.size() != 1)
        return QChar();
    const int i = plainCharacters().indexOf(keyText.at(0));
    return i >= 0 ? shiftedCharacters().at(i) : QChar();
}

QList<QKeySequence> keySequencesForKeyEvent(const QKeyEvent *event)
{
    QList<QKeySequence> result;
    if (!event)
        return result;
    const int key = event->key();
    if (key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Meta || key == Qt::Key_Alt
        || key == Qt::Key_AltGr)
        return result;
    const Qt::KeyboardModifiers mods = event->modifiers();
    const bool shift = mods & Qt::ShiftModifier;
    const bool keypad = mods & Qt::KeypadModifier;
    QString prefix;
    if (mods & Qt::ControlModifier)
        prefix += QLatin1String("Ctrl+");
    const QString prefixWithoutShift = prefix;
    const QString otherModifiers = (mods & Qt::AltModifier ? QLatin1String("Alt+") : QLatin1String(""))
                                   + (mods & Qt::MetaModifier ? QLatin1String("Meta+") : QLatin1String(""));
    if (shift)
        prefix += QLatin1String("Shift+");
    prefix += otherModifiers;
    const QString keyName = QKeySequence(key).toString(QKeySequence::PortableText);

    auto add = [&](const QString &modifiers, const QString &name) {
        const QKeySequence seq(modifiers + name, QKeySequence::NativeText);
        if (seq.isEmpty() || seq.toString(QKeySequence::PortableText).isEmpty() || result.contains(seq))
            return;
        result.append(seq);
    };

    // The native keyboard map is not portable; which character shares a key
    // with which is taken from the US layout, which covers the shortcuts the
    // program uses. The keypad's characters need no Shift.
    const QChar plain = shift && !keypad ? unshiftedCharacter(keyName) : QChar();
    const bool commandModifiers = !prefixWithoutShift.isEmpty() || !otherModifiers.isEmpty();
    if (!plain.isNull()) {
        // Shift made the character: a shortcut written with the character
        // ("Ctrl++") comes first, then one written with the key and Shift
        // ("Ctrl+Shift+="), then the character with Shift. A character alone
        // without Ctrl, Alt or Meta is typing, not a shortcut.
        if (commandModifiers)
            add(prefixWithoutShift + otherModifiers, keyName);
        add(prefix, QString(plain));
    }
    add(prefix, keyName);
    if (!shift && !keypad && commandModifiers) {
        // The same key read as the character Shift gives it: Ctrl with the
        // "=" key is Ctrl++ for readers who zoom without Shift.
        const QChar shifted = shiftedCharacter(keyName);
        if (!shifted.isNull())
            add(prefix, QString(shifted));
    }
    return result;
}
