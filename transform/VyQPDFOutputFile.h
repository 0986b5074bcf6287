#pragma once

#include <QCoreApplication>
#include <QString>

// Where one qpdf run of the file tools writes, and how what it wrote becomes
// the output: an output never overwrites a file and never stays half
// written.
//
// - A new file: qpdf writes a reserved temporary file in the target folder,
//   which is renamed to the output only after success and never over a file
//   that appeared meanwhile. A failed or cancelled run deletes it.
// - In place by qpdf ("--replace-input"): qpdf writes "<file>.~qpdf-temp#",
//   then swaps it in and keeps the original as "<file>.~qpdf-orig". The copy
//   of the original is deleted after a clean run only; after warnings it is
//   kept for the user. A failed or cancelled run deletes the temporary file
//   and puts an original back that qpdf had already moved aside.
// - In place by rename (for runs qpdf cannot do with "--replace-input"): as a
//   new file in the source's folder, renamed over the source after success
//   with the source's permissions; after warnings the original is kept as
//   "<file>.~qpdf-orig" too.
class VyQPDFOutputFile
{
    Q_DECLARE_TR_FUNCTIONS(VyQPDFOutputFile)

public:
    enum Mode { NewFile, InPlaceByQpdf, InPlaceByRename };

    VyQPDFOutputFile() = default;
    // p_path: the output for NewFile, the source for the in-place modes.
    VyQPDFOutputFile(Mode p_mode, const QString &p_path);

    Mode mode() const { return m_mode; }
    QString path() const { return m_path; }
    // The path qpdf is given as its output (the source itself in place by
    // qpdf, so that the argument list ends with "--replace-input").
    QString qpdfOutput() const;
    // The name qpdf prints in its progress lines for this output.
    QString progressFileName() const;

    // Reserves the temporary file; false with a reason when it cannot.
    bool prepare(QString *p_error);

    // After a successful run (p_exitCode 0, or 3 for warnings): makes the
    // written file the output. False when it cannot ("File already exists."
    // when the output appeared meanwhile); the temporary file is gone then.
    // p_note receives what the user should know besides (the kept original).
    bool complete(int p_exitCode, QString *p_error, QString *p_note);
    // After a failed or cancelled run: removes what the run left behind.
    void discard();

    // The message of an output that exists already, and the note on an
    // original kept beside the result.
    static QString existsText();
    static QString keptOriginalText(const QString &p_original);

    // Creates a new, empty file with a unique name in p_folder
    // ("LumenorPDF.XXXXXX.tmp"), never opening an existing one; its path, or
    // an empty text when none could be made.
    static QString reserveUniqueFile(const QString &p_folder, QString *p_error);
    // Renames p_from to p_to unless p_to exists; the test and the rename are
    // one step where the file system allows it.
    static bool renameNoReplace(const QString &p_from, const QString &p_to, QString *p_error);

private:
    Mode m_mode = NewFile;
    QString m_path;
    QString m_temporary;
};
