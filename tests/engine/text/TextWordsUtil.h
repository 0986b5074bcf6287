// Words of page text, ours and pdftotext's, and how well two word lists
// agree.
#ifndef VY_TEST_TEXT_WORDS_UTIL_H
#define VY_TEST_TEXT_WORDS_UTIL_H

#include "fpdf_text.h"

#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QVector>

// The text of a whole text page.
inline QString textPageText(FPDF_TEXTPAGE tp)
{
    const int n = FPDFText_CountChars(tp);
    if (n <= 0)
        return QString();
    QVector<unsigned short> buf(2 * n + 2);
    const int written = FPDFText_GetText(tp, 0, n, buf.data());
    return written > 0 ? QString::fromUtf16(reinterpret_cast<const char16_t *>(buf.constData()), written - 1)
                       : QString();
}

// The words of a text; marks of writing direction (pdftotext wraps
// right-to-left runs in them) are left out.
inline QStringList wordsOf(QString text)
{
    static const QRegularExpression marks(QStringLiteral("[\\x{200E}\\x{200F}\\x{202A}-\\x{202E}\\x{2066}-\\x{2069}]"));
    static const QRegularExpression space(QStringLiteral("\\s+"));
    return text.remove(marks).split(space, Qt::SkipEmptyParts);
}

// pdftotext's words of one page (1-based); ok is false when the tool is
// missing or fails.
inline QStringList pdftotextWords(const QString &path, int page, bool *ok)
{
    *ok = false;
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (tool.isEmpty())
        return {};
    QProcess p;
    p.start(tool, {"-q", "-enc", "UTF-8", "-f", QString::number(page), "-l", QString::number(page), path, "-"});
    if (!p.waitForFinished(20000)) {
        p.kill();
        p.waitForFinished();
        return {};
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return {};
    *ok = true;
    return wordsOf(QString::fromUtf8(p.readAllStandardOutput()));
}

// Words both lists hold, each counted as often as the rarer list has it.
inline int commonWords(const QStringList &a, const QStringList &b)
{
    QHash<QString, int> counts;
    for (const QString &w : a)
        ++counts[w];
    int common = 0;
    for (const QString &w : b) {
        auto it = counts.find(w);
        if (it != counts.end() && it.value() > 0) {
            --it.value();
            ++common;
        }
    }
    return common;
}

// F1 of two word lists (1 when both are empty).
inline double wordF1(const QStringList &a, const QStringList &b)
{
    if (a.isEmpty() && b.isEmpty())
        return 1;
    return 2.0 * commonWords(a, b) / double(a.size() + b.size());
}

#endif
