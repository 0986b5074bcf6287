#pragma once

// Documents with text for the page-text, search and edit tests: pages
// written with the shared PDF writer in Helvetica (F1), opened as
// VyPDFDocument from a temporary file.

#include "VyPDFDocument.h"
#include "VyPDFLibrary.h"
#include "VyPDFPage.h"
#include "VyPDFPageText.h"
#include "VyTestPdfWriter.h"

#include <fpdf_text.h>

#include <QTemporaryDir>
#include <QtTest>

#include <memory>

class VyTextTestDocument
{
public:
    // One page per content stream, 400 x 400, F1 Helvetica; extra resource
    // entries go into every page's resources.
    explicit VyTextTestDocument(const QList<QByteArray> &p_pages, const QByteArray &p_resources = QByteArray())
    {
        VyTestPdfWriter pdf;
        for (const QByteArray &content : p_pages)
            pdf.addPage("/MediaBox [0 0 400 400] /Resources << /Font << /F1 " + VyTestPdfWriter::type1Font() + " >> "
                                + p_resources + " >>",
                        content);
        open(pdf.build());
    }
    // Without pages: open() gives it its file.
    VyTextTestDocument() = default;

    VyPDFDocument *document() const { return m_document.get(); }
    QSharedPointer<VyPDFPage> page(int p_index) const { return m_document->page(p_index, true).toStrongRef(); }
    VyPDFPageText *text(int p_index) const
    {
        const auto p = page(p_index);
        return p ? p->pageText() : nullptr;
    }
    QString path() const { return m_path; }
    QString tempPath(const QString &p_name) const { return m_dir.filePath(p_name); }

    // The page's text from its text page, generated characters included.
    QString pageText(int p_index) const
    {
        VyPDFPageText *t = text(p_index);
        QString s;
        VyPDFEngineLocker locker;
        for (int i = 0; t && i < t->charCount(); ++i)
            s += QChar(FPDFText_GetUnicode(t->textPage(), i));
        return s;
    }

    // Saves a copy under the name in the temporary folder (the path), or
    // an empty string when saving fails.
    QString saveCopy(const QString &p_name) const
    {
        const QString path = tempPath(p_name);
        m_document->prepareSave();
        const int result = m_document->saveAs(path, 0, nullptr, true, false, 4);
        m_document->finishSave();
        return result == VyPDFSaveResultSaved ? path : QString();
    }
    QByteArray savedBytes(const QString &p_name) const
    {
        QFile f(saveCopy(p_name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Opens a copy of the file at p_path (a saved copy read back).
    void openFile(const QString &p_path)
    {
        QFile file(p_path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        open(file.readAll());
    }

    // Opens these file bytes (a document opened earlier is closed).
    void open(const QByteArray &p_bytes)
    {
        m_document.reset();
        m_path = m_dir.filePath(QStringLiteral("text%1.pdf").arg(++m_opened));
        QVERIFY(VyTestPdfWriter::writeFile(m_path, p_bytes));
        m_document = std::make_unique<VyPDFDocument>(m_path, QString(), nullptr);
        QVERIFY2(m_document->isLoaded(), qPrintable(QString::number(m_document->loadState())));
    }

private:
    QTemporaryDir m_dir;
    QString m_path;
    std::unique_ptr<VyPDFDocument> m_document;
    int m_opened = 0;
};
