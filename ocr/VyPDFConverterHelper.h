#pragma once

#include <VyAsyncTaskProgressInterface.h>

#include <QCoreApplication>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;
class VyPDFDocument;
class VyPDFDocumentView;

// Turns the converter's "Progress: <done> of <total> page(s) done." lines
// into fractions, oldest first.
class VyPDFConverterAsyncTaskProgressImplementation : public VyAsyncTaskProgressInterface
{
    Q_OBJECT

public:
    using VyAsyncTaskProgressInterface::VyAsyncTaskProgressInterface;

    // The lines the new chunk completes, with the line it goes on; a last
    // line without its line break too (it is taken again once complete).
    static QStringList linesToParse(const QString &p_allOutput, const QString &p_newOutput);
    // The fraction of one line (done limited to 0..total), or -1 when the
    // line is no progress line.
    static double parseProgressLine(const QString &p_line);

public slots:
    void processOutput(const VyAsyncTask *p_task, const QString &p_allOutput, const QString &p_newOutput) override;
};

// Export of a document to DOCX, RTF, TXT, XLS or images, and import of
// DOCX, RTF and TXT files, through the converter program VyPDFConverter
// (tools/VyPDFConverter/ beside the program). The document is handed to the
// converter as a copy written into a private temporary folder, so that no
// decrypted copy lies in a shared place; the document itself keeps its
// path, modified state and planned security. GUI thread; made on the stack
// for one command.
class VyPDFConverterHelper
{
    Q_DECLARE_TR_FUNCTIONS(VyPDFConverterHelper)

public:
    enum ExportType { Docx = 0, Rtf = 1, Txt = 2, Xls = 3, Images = 4, ExtractedImages = 5 };

    VyPDFConverterHelper();

    QString converterPath() const { return m_converterPath; }
    // The file the last import read (chosen or given).
    QString lastInputPath() const { return m_lastInput; }
    void setConverterPath(const QString &p_path) { m_converterPath = p_path; }

    // True when the export finished or the user cancelled; false with a
    // message shown otherwise. p_isOpen tells whether a path is open in a
    // tab (may be null). The selection of p_view (the document's view, may
    // be null) is cleared before the copy is written, so that a text box
    // being edited is written with it.
    bool exportPDF(VyPDFDocument *p_document, VyPDFDocumentView *p_view, int p_type, QWidget *p_parent,
                   const std::function<bool(const QString &)> &p_isOpen);
    // The imported document (the caller owns it: new, without path, named
    // after the input file), or null: with p_cancelled set when the user
    // cancelled, else after a message. A non-empty p_path asks no file.
    VyPDFDocument *importPDF(int p_type, QWidget *p_parent, const QString &p_path, bool *p_cancelled);

    // Steps open for tests.
    static QString defaultOutputName(const VyPDFDocument *p_document, int p_type);
    static QString extension(int p_type);
    static QStringList exportArguments(const QString &p_format, bool p_overwrite, bool p_extractImages,
                                       const QString &p_pdf, const QString &p_output);
    static QStringList importArguments(const QString &p_format, const QString &p_input, const QString &p_pdf);
    // The message of a failed run (exit code of the converter, or the
    // task's failure reason when it did not run).
    static QString exportFailureText(int p_exitCode, const QString &p_output);
    static QString importFailureText(int p_exitCode, const QString &p_input);
    // Whether an export would write over an existing file.
    static bool outputExists(int p_type, const QString &p_output, int p_pageCount);

private:
    QString m_converterPath;
    QString m_lastInput;
};
