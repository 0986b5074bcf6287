// Words of page text, ours and pdftotext's, and how well two word lists
// agree.
#ifndef VY_TEST_TEXT_WORDS_UTIL_H
#define VY_TEST_TEXT_WORDS_UTIL_H

#include "fpdf_text.h"

#include <QHash>
#include <QList>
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

// The words of a text, split at any white space (no-break and en spaces
// too, as pdftotext ends its words there); marks of writing direction
// (pdftotext wraps right-to-left runs in them) are left out.
inline QStringList wordsOf(QString text)
{
    static const QRegularExpression marks(QStringLiteral("[\\x{200E}\\x{200F}\\x{202A}-\\x{202E}\\x{2066}-\\x{2069}]"));
    static const QRegularExpression space(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
    return text.remove(marks).split(space, Qt::SkipEmptyParts);
}

// pdftotext's words of one page (1-based) of each file, several files at
// a time; a file whose ok entry is false has no words because the tool is
// missing or fails on it.
inline QList<QStringList> pdftotextWordsOfFiles(const QStringList &paths, int page, QList<bool> *ok)
{
    QList<QStringList> words;
    ok->clear();
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    const int batch = 8;
    for (int first = 0; first < paths.size(); first += batch) {
        QList<QProcess *> running;
        for (int i = first; i < qMin(first + batch, paths.size()); ++i) {
            auto *p = new QProcess;
            if (!tool.isEmpty())
                p->start(tool, {"-q", "-enc", "UTF-8", "-f", QString::number(page), "-l", QString::number(page),
                                paths[i], "-"});
            running << p;
        }
        for (QProcess *p : qAsConst(running)) {
            const bool finished = !tool.isEmpty() && p->waitForFinished(20000);
            if (!finished) {
                p->kill();
                p->waitForFinished();
            }
            const bool good = finished && p->exitStatus() == QProcess::NormalExit && p->exitCode() == 0;
            *ok << good;
            words << (good ? wordsOf(QString::fromUtf8(p->readAllStandardOutput())) : QStringList());
            delete p;
        }
    }
    return words;
}

// pdftotext's words of one page (1-based); ok is false when the tool is
// missing or fails.
inline QStringList pdftotextWords(const QString &path, int page, bool *ok)
{
    QList<bool> good;
    const QList<QStringList> words = pdftotextWordsOfFiles({path}, page, &good);
    *ok = good.value(0);
    return words.value(0);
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
