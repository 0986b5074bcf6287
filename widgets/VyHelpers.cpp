/*
 * Collects free functions that the widgets share: loading icons, taking paths and mail addresses
 * apart, converting numbers and text, and a check for a second running instance. Most work on
 * their arguments alone and report failure by a bool or an empty result. Results passed through
 * pointers are optional, so callers give null for parts they do not want. The one state kept
 * between calls is the table of instance locks.
 */
#include "VyHelpers.h"

#include <QTextDocument>

#include "VyResources.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QLockFile>
#include <QMenu>
#include <QPixmap>
#include <QStandardPaths>
#include <QTextStream>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <map>
#include <memory>

// ---------------------------------------------------------------- icons and paths

bool parseIconFileName(const QString &prefix, const QString &filePath, int *width, int *height, QIcon::Mode *mode,
                       QIcon::State *state)
{
    // Accepts the prefix followed by .png, _MODE.png, _WxH.png or _WxH_MODE.png, where MODE is a
    // letter n, d, a or s with an optional 0 or 1 for the state. With prefix img/open,
    // img/open_16x24_d1.png yields 16, 24, Disabled and On. Outputs are written only on success.
    if (!filePath.startsWith(prefix))
        return false;
    const QString rest = filePath.mid(prefix.size());
    int pos = 0;
    const int n = rest.size();
    QString w, h;
    bool hasSize = false;
    QIcon::Mode m = QIcon::Normal;
    QIcon::State s = QIcon::Off;

    auto modeOf = [](QChar c, QIcon::Mode *out) {
        switch (c.toLower().unicode()) {
        case 'n':
            *out = QIcon::Normal;
            return true;
        case 'd':
            *out = QIcon::Disabled;
            return true;
        case 'a':
            *out = QIcon::Active;
            return true;
        case 's':
            *out = QIcon::Selected;
            return true;
        default:
            return false;
        }
    };
    // Reads an optional mode letter with its optional state digit at pos.
    auto readMode = [&]() {
        // A letter alone leaves the state Off. The dot has to follow directly, so a longer word
        // that merely begins with a mode letter is refused.
        if (pos >= n || !modeOf(rest.at(pos), &m))
            return false;
        ++pos;
        if (pos < n && (rest.at(pos) == QLatin1Char('1') || rest.at(pos) == QLatin1Char('0'))) {
            s = rest.at(pos) == QLatin1Char('1') ? QIcon::On : QIcon::Off;
            ++pos;
        }
        return pos < n && rest.at(pos) == QLatin1Char('.');
    };

    if (pos >= n)
        return false;
    if (rest.at(pos) == QLatin1Char('_')) {
        ++pos;
        if (pos < n && rest.at(pos).isDigit()) {
            hasSize = true;
            while (pos < n && rest.at(pos).isDigit())
                w += rest.at(pos++);
            if (pos >= n || rest.at(pos) != QLatin1Char('x'))
                return false;
            ++pos;
            while (pos < n && rest.at(pos).isDigit())
                h += rest.at(pos++);
            if (pos >= n)
                return false;
            if (rest.at(pos) == QLatin1Char('_')) {
                ++pos;
                if (!readMode())
                    return false;
            } else if (rest.at(pos) != QLatin1Char('.')) {
                return false;
            }
        } else if (!readMode()) {
            return false;
        }
    } else if (rest.at(pos) != QLatin1Char('.')) {
        // Refuses other icons sharing the beginning of the name: for the prefix open, openall.png
        // leaves all.png, which starts with neither an underscore nor a dot.
        return false;
    }
    // pos is at the "." now
    if (rest.mid(pos + 1).compare(QLatin1String("png"), Qt::CaseInsensitive) != 0)
        return false;

    // A name without a size reports -1 for both, which loadIcon takes as nothing to compare. An
    // empty number, as in 16x.png, or one too large for an int fails.
    int iw = -1, ih = -1;
    if (hasSize) {
        bool okW = false, okH = false;
        iw = w.toInt(&okW);
        ih = h.toInt(&okH);
        if (w.isEmpty() || h.isEmpty() || !okW || !okH)
            return false;
    }
    if (width)
        *width = iw;
    if (height)
        *height = ih;
    if (mode)
        *mode = m;
    if (state)
        *state = s;
    return true;
}

// Gathers every matching PNG of the base name into one icon, with mode and state taken from the
// file names, and falls back to the SVG when none could be loaded. The suffix of the given path
// has no influence: a path ending in .svg still prefers PNG files.
QIcon loadIcon(const QString &iconPath)
{
    if (iconPath.isEmpty())
        return QIcon();
    // Has to come before the search, which may look into resource paths.
    vyInitResources();
    QString folder, baseName, suffix;
    splitPath(iconPath, &folder, &baseName, &suffix);

    QIcon icon;
    bool added = false;
    const QString prefix = folder + QLatin1Char('/') + baseName;
    // The wildcard also matches longer names such as openall.png for open; parseIconFileName sorts
    // those out.
    QDirIterator it(folder.isEmpty() ? QStringLiteral(".") : folder,
                    {baseName + QLatin1String("*.png"), baseName + QLatin1String("*.PNG")},
                    QDir::Files | QDir::Readable | QDir::NoSymLinks | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        it.next();
        const QString file = folder + QLatin1Char('/') + it.fileName();
        int w, h;
        QIcon::Mode mode;
        QIcon::State state;
        if (!parseIconFileName(prefix, file, &w, &h, &mode, &state))
            continue;
        QPixmap pixmap(file);
        if (pixmap.isNull())
            continue;
        // A mismatch is only logged. The pixmap is still added, with its real size.
        if (w >= 0 && (pixmap.width() != w || pixmap.height() != h)) {
            qDebug().noquote().nospace() << "Warning: Icon size does not match filename ending. Loaded icon size:"
                                         << pixmap.width() << "x" << pixmap.height() << "  File ending size:" << w
                                         << "x" << h << "  File:" << file;
        }
        icon.addPixmap(pixmap, mode, state);
        added = true;
    }
    if (added)
        return icon;
    return QIcon(QDir::cleanPath(QDir::fromNativeSeparators(prefix + QLatin1String(".svg"))));
}

QString joinPath(const QString &folder, const QString &baseName, const QString &suffix)
{
    QString result = folder;
    if (!folder.isEmpty()) {
        const int slash = folder.lastIndexOf(QLatin1Char('/'));
        const int backslash = folder.lastIndexOf(QLatin1Char('\\'));
        // Continues the style of the folder: the separator that occurs last in it is used, and the
        // platform's own only if it has none. A folder already ending in one gets no second.
        QChar sep = QDir::separator();
        if (slash > backslash)
            sep = QLatin1Char('/');
        else if (backslash > slash)
            sep = QLatin1Char('\\');
        if (!folder.endsWith(QLatin1Char('/')) && !folder.endsWith(QLatin1Char('\\')))
            result += sep;
    }
    result += baseName;
    if (!suffix.isEmpty())
        result += QLatin1Char('.') + suffix;
    return result;
}

// Splits at the last separator of either kind and then at the last dot of the file name, so
// a/b.tar.gz gives a, b.tar and gz. Dots in folder names do not count. A name such as .profile has
// an empty base name and the suffix profile.
void splitPath(const QString &path, QString *folder, QString *baseName, QString *suffix)
{
    QString f, b, s;
    if (!path.isEmpty()) {
        const int sep = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
        const QString fileName = sep >= 0 ? path.mid(sep + 1) : path;
        if (sep >= 0)
            f = path.left(sep);
        const int dot = fileName.lastIndexOf(QLatin1Char('.'));
        if (dot >= 0) {
            b = fileName.left(dot);
            s = fileName.mid(dot + 1);
        } else {
            b = fileName;
        }
    }
    if (folder)
        *folder = f;
    if (baseName)
        *baseName = b;
    if (suffix)
        *suffix = s;
}

QString fileDialogFilter(const QString &name, const QString &patterns)
{
    // Both values are filled in by one arg call, so a %2 inside the name is not replaced.
    return QStringLiteral("%1 (%2)").arg(name, patterns);
}

void splitMailAddress(const QString &text, QString *address, QString *name)
{
    QString a, n;
    if (!text.isEmpty()) {
        // Without an angle bracket the whole text is the address and the name stays empty.
        // Otherwise the name stands before the bracket; text after the closing one is dropped, and
        // if that is absent the rest counts as address.
        const int lt = text.indexOf(QLatin1Char('<'));
        if (lt < 0) {
            a = text.trimmed();
        } else {
            n = text.left(lt).trimmed();
            a = text.mid(lt + 1);
            const int gt = a.indexOf(QLatin1Char('>'));
            if (gt >= 0)
                a.truncate(gt);
            a = a.trimmed();
        }
    }
    if (address)
        *address = a;
    if (name)
        *name = n;
}

// ---------------------------------------------------------------- numbers

QString formatNumber(double value, char format, int precision)
{
    // The format h is this function's own: fixed notation whose fraction is dropped when it has
    // only zeros. With precision 2, 3.5 stays 3.50, while 2.999 is first rounded to 3.00 and
    // becomes 3.
    if (format != 'h')
        return QString::number(value, format, precision);
    QString text = QString::number(value, 'f', precision);
    const int dot = text.indexOf(QLatin1Char('.'));
    if (dot >= 0) {
        bool allZero = true;
        for (int i = dot + 1; i < text.size(); ++i)
            allZero = allZero && text.at(i) == QLatin1Char('0');
        if (allZero)
            text.truncate(dot);
    }
    return text;
}

QString formatNumberDecimalComma(double value, int precision)
{
    QString text = formatNumber(value, 'h', precision);
    // Zeros are stripped only behind a decimal point, otherwise 100 would shrink to 1. With
    // precision 2, 3.5 goes from 3.50 to 3.5 and ends as 3,5.
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    return text.replace(QLatin1Char('.'), QLatin1Char(','));
}

QString formatNumberList(const QVector<float> &numbers, QChar separator, int precision)
{
    QString text;
    // The separator precedes every number, the first included: 1 and 2.5 with a semicolon and
    // precision 1 give ;1;2.5. parseNumberList skips the empty part this leaves at the front.
    for (float v : numbers)
        text += separator + formatNumber(v, 'h', precision);
    return text;
}

// All or nothing: one bad part empties the list and returns false. Empty text succeeds with an
// empty list. Doubled separators are skipped, but a part made of blanks fails. The C locale keeps
// the decimal point independent of the user's settings.
template<typename T>
static bool parseNumbers(const QString &text, QVector<T> &numbers, QChar separator)
{
    numbers.clear();
    const QStringList parts = text.trimmed().split(separator, Qt::SkipEmptyParts);
    const QLocale c = QLocale::c();
    for (const QString &part : parts) {
        bool ok = false;
        const double v = c.toDouble(part.trimmed(), &ok);
        if (!ok) {
            numbers.clear();
            return false;
        }
        numbers.append(T(v));
    }
    return true;
}

bool parseNumberList(const QString &text, QVector<float> &numbers, QChar separator)
{
    return parseNumbers(text, numbers, separator);
}

bool parseNumberListD(const QString &text, QVector<double> &numbers, QChar separator)
{
    return parseNumbers(text, numbers, separator);
}

bool splitTrailingInteger(const QString &text, int *number, QString *prefix)
{
    const QString t = text.trimmed();
    int start = t.size();
    while (start > 0 && t.at(start - 1).isDigit())
        --start;
    if (start == t.size())
        return false;
    // A minus directly before the digits belongs to the number: Layer-12 gives -12 and the prefix
    // Layer, while Copy 7 gives 7 and a prefix that keeps its trailing space.
    if (start > 0 && t.at(start - 1) == QLatin1Char('-'))
        --start;
    bool ok = false;
    // Digits too large for an int return false and leave number untouched, though prefix is still
    // set. Text without trailing digits changes neither.
    const int v = t.mid(start).toInt(&ok, 10);
    if (number && ok)
        *number = v;
    if (prefix)
        *prefix = t.left(start);
    return ok;
}

// ---------------------------------------------------------------- text

QString joinStrings(const QStringList &items, const QString &separator)
{
    return items.join(separator);
}

int countLines(const QString &text)
{
    QString copy = text;
    // Counting through the stream treats a line break at the end as closing the last line, not as
    // starting another: a\nb and a\nb\n both have 2 lines, and empty text has 0.
    QTextStream stream(&copy, QIODevice::ReadOnly);
    int count = 0;
    while (!stream.atEnd()) {
        stream.readLine();
        ++count;
    }
    return count;
}

QString firstLines(const QString &text, int count)
{
    QString copy = text;
    QTextStream stream(&copy, QIODevice::ReadOnly);
    QStringList lines;
    while (lines.size() < count && !stream.atEnd())
        lines.append(stream.readLine());
    // Lines come back joined by a plain \n, whatever break the text used, and without one at the
    // end.
    return lines.join(QLatin1Char('\n'));
}

bool equalIgnoringSpaces(const QString &a, const QString &b, int caseSensitivity)
{
    // Empty text equals only empty text, so it differs from a string of blanks. Otherwise only the
    // character 0x20 is ignored; tabs and line breaks count.
    if (a.isEmpty() || b.isEmpty())
        return a.isEmpty() && b.isEmpty();
    const QChar space(0x20);
    int i = 0, j = 0;
    for (;;) {
        while (i < a.size() && a.at(i) == space)
            ++i;
        while (j < b.size() && b.at(j) == space)
            ++j;
        // Once a is used up, b may hold nothing but spaces. In the opposite case below, a still
        // has a character that is no space, so the texts differ.
        if (i >= a.size()) {
            for (; j < b.size(); ++j)
                if (b.at(j) != space)
                    return false;
            return true;
        }
        if (j >= b.size())
            return false;
        QChar ca = a.at(i), cb = b.at(j);
        // The value 1 compares exactly, as Qt::CaseSensitive does; other values fold both
        // characters to lower case.
        if (caseSensitivity != 1) {
            ca = ca.toLower();
            cb = cb.toLower();
        }
        if (ca != cb)
            return false;
        ++i;
        ++j;
    }
}

QString removeWhitespace(const QString &text)
{
    // Drops whatever isSpace accepts, tabs and line breaks included, and so removes more than
    // equalIgnoringSpaces ignores.
    QString result;
    result.reserve(text.size());
    for (QChar c : text)
        if (!c.isSpace())
            result += c;
    return result;
}

QString plainTextToolTip(const QString &text)
{
    // Qt would render such text as markup. Escaped inside a paragraph it appears literally, and
    // white-space:pre keeps its line breaks and runs of spaces.
    if (!Qt::mightBeRichText(text))
        return text;
    return QStringLiteral("<p style=\"white-space:pre\">") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

QString withoutMnemonics(const QString &text)
{
    QString shown;
    shown.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        // An ampersand is skipped and the character after it copied unseen, so &File gives File
        // and A && B gives A & B. A single one at the very end stays.
        if (text.at(i) == QLatin1Char('&') && i + 1 < text.size())
            ++i;
        shown.append(text.at(i));
    }
    return shown;
}

QLabel *newFormLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // Short labels share a width of at least 50, which lines up the fields beside them; longer
    // texts get the width they need.
    label->setMinimumWidth(std::max(50, label->sizeHint().width()));
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

// ---------------------------------------------------------------- platform

bool isAnotherInstanceRunning(const QString &p_name)
{
    // One lock per program name, held until the process ends.
    static std::map<QString, std::unique_ptr<QLockFile>> locks;
    // The call also claims the name for this process. A repeated call has to stop here, or the
    // process would meet its own lock and take it for another instance.
    if (locks.count(p_name))
        return false;
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    auto candidate = std::make_unique<QLockFile>(folder + QLatin1Char('/') + p_name + QLatin1String(".lock"));
    // Zero also switches off expiry by age, so the lock of an instance that runs for a long time
    // stays valid.
    candidate->setStaleLockTime(0); // stale locks of a crashed instance are taken over
    // Does not wait. Only LockFailedError means that another process holds the lock.
    if (!candidate->tryLock(0)) {
        if (candidate->error() == QLockFile::LockFailedError)
            return true;
        return false; // the folder is not writable: do not keep the user out
    }
    // The table keeps the lock object alive; destroying it would release the lock.
    locks[p_name] = std::move(candidate);
    return false;
}

QStringList commandLineArguments()
{
    return QCoreApplication::arguments();
}
