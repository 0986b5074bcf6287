#pragma once

// Helpers of the transformation tests: answering the modal boxes and file
// dialogs the code under test opens, a stand-in qpdf whose behaviour the
// test chooses, and qpdf run directly to check results independently.

#include "VyMessageBox.h"

#include "../common/VyTestModalAnswers.h"
#include "../common/VyTestPdfWriter.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>

namespace QPDFToolTest {

template<typename W>
W *visibleTopLevel(const std::function<bool(W *)> &p_accept = nullptr)
{
    for (QWidget *top : QApplication::topLevelWidgets()) {
        auto *widget = qobject_cast<W *>(top);
        if (widget && widget->isVisible() && (!p_accept || p_accept(widget)))
            return widget;
    }
    return nullptr;
}

// The child of p_parent with the object name.
template<typename T>
T *child(QWidget *p_parent, const char *p_name)
{
    return p_parent->findChild<T *>(QLatin1String(p_name));
}

// The texts of a window's labels.
inline QStringList labelTexts(QWidget *p_window)
{
    QStringList texts;
    for (QLabel *label : p_window->findChildren<QLabel *>())
        texts << label->text();
    return texts;
}

// The visible password prompt whose text contains p_part, if any.
inline VyMessageInputBox *promptContaining(const QString &p_part)
{
    return visibleTopLevel<VyMessageInputBox>(
            [p_part](VyMessageInputBox *box) { return labelTexts(box).join(QChar('\n')).contains(p_part); });
}

// Answers the next choice box with the radio button or row p_index.
inline void answerChoice(int p_index)
{
    vyWhenOpen<VyMessageChoiceBox>([] { return visibleTopLevel<VyMessageChoiceBox>(); },
                                   [p_index](VyMessageChoiceBox *box) {
                                       const QList<QRadioButton *> buttons = box->findChildren<QRadioButton *>();
                                       QVERIFY(p_index < buttons.size());
                                       buttons.at(p_index)->click();
                                       box->okButton()->click();
                                   });
}

// Answers the next file dialog with p_paths (all in one folder), typed into
// its file name field; an empty list cancels it.
inline void answerFileDialog(const QStringList &p_paths)
{
    vyWhenOpen<QFileDialog>([] { return visibleTopLevel<QFileDialog>(); },
                            [p_paths](QFileDialog *dialog) {
                                if (p_paths.isEmpty()) {
                                    dialog->reject();
                                    return;
                                }
                                dialog->setDirectory(QFileInfo(p_paths.first()).absolutePath());
                                QStringList names;
                                for (const QString &path : p_paths)
                                    names << (p_paths.size() > 1 ? QStringLiteral("\"%1\"") : QStringLiteral("%1"))
                                                     .arg(QFileInfo(path).fileName());
                                auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
                                QVERIFY(edit);
                                edit->setText(names.join(QLatin1Char(' ')));
                                QTest::keyClick(edit, Qt::Key_Return);
                            });
}

// Runs p_body on a tool opened by openModal(), then cancels what still runs
// and closes the tool's window, also when a check in p_body failed (so that
// the modal wait ends).
template<typename T>
void checkThenClose(T *p_tool, const std::function<void(T *)> &p_body)
{
    p_body(p_tool);
    if (p_tool->runState() == T::Processing) {
        if (auto *cancel = child<QPushButton>(p_tool, "cancelButton"))
            cancel->click();
        (void)QTest::qWaitFor([p_tool] { return p_tool->runState() != T::Processing; }, 20000);
    }
    p_tool->window()->close();
}

// A PDF of p_pages pages, each with a filled rectangle.
inline VyTestPdfWriter pagesPdf(int p_pages)
{
    VyTestPdfWriter pdf;
    for (int i = 0; i < p_pages; ++i)
        pdf.addPage("/MediaBox [0 0 200 300] /Resources << >>",
                    VyTestPdfWriter::fillRect(20 + i, 20, 100, 50, 0, 0, 1));
    return pdf;
}
inline QString writePdf(const QString &p_path, int p_pages = 3)
{
    if (!pagesPdf(p_pages).write(p_path))
        qFatal("cannot write %s", qPrintable(p_path));
    return p_path;
}

// The files a folder holds, sorted.
inline QStringList filesIn(const QString &p_folder)
{
    return QDir(p_folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

inline QByteArray readAll(const QString &p_path)
{
    QFile file(p_path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Debian's qpdf as found on PATH at the first call (call it before changing
// PATH); empty when it is not installed.
inline QString realQpdf()
{
    static const QString program = QStandardPaths::findExecutable(QStringLiteral("qpdf"));
    return program;
}

// qpdf run directly: exit code (-1 when it did not end normally) and output.
struct QpdfResult
{
    int exitCode = -1;
    QString output;
};
inline QpdfResult runQpdf(const QStringList &p_arguments)
{
    QProcess process;
    process.start(realQpdf(), p_arguments);
    QpdfResult result;
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return result;
    result.exitCode = process.exitCode();
    result.output = QString::fromUtf8(process.readAllStandardOutput());
    return result;
}
inline int pageCount(const QString &p_path, const QString &p_password = QString())
{
    QStringList arguments;
    if (!p_password.isEmpty())
        arguments << QStringLiteral("--password=") + p_password;
    const QpdfResult result = runQpdf(arguments << QStringLiteral("--show-npages") << p_path);
    return result.exitCode == 0 ? result.output.trimmed().toInt() : -1;
}
inline bool checksClean(const QString &p_path, const QString &p_password = QString())
{
    QStringList arguments;
    if (!p_password.isEmpty())
        arguments << QStringLiteral("--password=") + p_password;
    return runQpdf(arguments << QStringLiteral("--check") << p_path).exitCode == 0;
}

// Puts a folder in front of PATH (or makes it the only entry) for a scope, so
// that the tools find the qpdf the test wants.
class ScopedPath
{
public:
    explicit ScopedPath(const QString &p_folder) : m_saved(qgetenv("PATH"))
    {
        qputenv("PATH", QFile::encodeName(p_folder));
    }
    ~ScopedPath() { qputenv("PATH", m_saved); }

private:
    QByteArray m_saved;
};

// A stand-in qpdf: records its command line ("argv.log") and the arguments
// it read from its argument file or standard input ("args.log"), answers the probes (files
// whose name holds "locked" need the password "secret"; page counts are
// FAKE_PAGES or 3) and writes a small file as each output. A run whose
// arguments hold FAKE_SLOW writes part of its output and then waits to be
// stopped; FAKE_EXIT sets the exit code of the other runs (with a message on
// standard error).
class FakeQpdf
{
public:
    FakeQpdf()
    {
        const QString script = QStringLiteral(R"(#!/bin/sh
PATH=/usr/bin:/bin
here=$(dirname "$0")
printf '%s\n' "$*" >> "$here/argv.log"
case "$1" in @*) ;; *) echo "qpdf: expected an argument file" >&2; exit 2;; esac
file=${1#@}
[ "$file" = - ] && file=/dev/stdin
set --
while IFS= read -r line; do set -- "$@" "$line"; done < "$file"
printf '%s\n' "$@" "====" >> "$here/args.log"
password=
last=
for a in "$@"; do
  case "$a" in --password=*) password=${a#--password=};; esac
  last=$a
done
case " $* " in
  *" --requires-password "*)
    case "$last" in
      *locked*) [ "$password" = secret ] && exit 3; [ -n "$password" ] && exit 2; exit 0;;
    esac
    exit 2;;
  *" --show-npages "*)
    echo "${FAKE_PAGES:-3}"; exit 0;;
esac
out=$last
echo "qpdf: writing $out"
echo "qpdf: $out: write progress: 5%"
if [ -n "$FAKE_SLOW" ]; then
  case " $* " in *"$FAKE_SLOW"*) printf 'partial' > "$out"; exec sleep 60;; esac
fi
printf '%%PDF-1.4 fake output\n' > "$out"
echo "qpdf: $out: write progress: 100%"
code=${FAKE_EXIT:-0}
[ "$code" != 0 ] && echo "qpdf: fake message for exit $code" >&2
exit $code
)");
        QFile file(m_dir.filePath(QStringLiteral("qpdf")));
        if (file.open(QIODevice::WriteOnly))
            file.write(script.toUtf8());
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    QString folder() const { return m_dir.path(); }
    QString commandLines() const { return QString::fromUtf8(readAll(m_dir.filePath(QStringLiteral("argv.log")))); }
    QString arguments() const { return QString::fromUtf8(readAll(m_dir.filePath(QStringLiteral("args.log")))); }
    // The argument lists of the runs that wrote an output, in order.
    QList<QStringList> outputRuns() const
    {
        QList<QStringList> runs;
        QStringList current;
        for (const QString &line : arguments().split(QLatin1Char('\n'))) {
            if (line != QLatin1String("====")) {
                current << line;
                continue;
            }
            if (!current.contains(QStringLiteral("--requires-password"))
                && !current.contains(QStringLiteral("--show-npages")))
                runs << current;
            current.clear();
        }
        return runs;
    }

private:
    QTemporaryDir m_dir;
};

// Sets an environment variable for a scope.
class ScopedEnv
{
public:
    ScopedEnv(const char *p_name, const QByteArray &p_value) : m_name(p_name) { qputenv(p_name, p_value); }
    ~ScopedEnv() { qunsetenv(m_name); }

private:
    const char *m_name;
};

} // namespace QPDFToolTest
