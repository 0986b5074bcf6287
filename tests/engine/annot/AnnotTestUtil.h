// Shared helpers of the annotation tests: one-page documents with the
// annotations a test describes, reading texts, appearances and saved
// objects.
#ifndef VY_ANNOT_TEST_UTIL_H
#define VY_ANNOT_TEST_UTIL_H

#include "EngineTestUtil.h"
#include "VyTestPdfWriter.h"

#include "fpdf_annot.h"
#include "fpdfview.h"
#include "vypdf_annot.h"

#include <QByteArray>
#include <QList>
#include <QRegularExpression>
#include <QString>

// A 200 x 200 page holding the annotations (entries after /Type /Annot).
inline QByteArray annotDocument(const QList<QByteArray> &annots, VyTestPdfWriter *writer = nullptr,
                                QList<int> *numbers = nullptr)
{
    VyTestPdfWriter local;
    VyTestPdfWriter &pdf = writer ? *writer : local;
    const int page = pdf.addPage("/MediaBox [0 0 200 200] /Resources << >>");
    for (const QByteArray &a : annots) {
        const int num = pdf.addAnnotation(page, a);
        if (numbers)
            *numbers << num;
    }
    return pdf.build();
}

// A document opened from annotDocument(), with its first page.
struct AnnotDoc
{
    explicit AnnotDoc(const QList<QByteArray> &annots) : page(annotDocument(annots, nullptr, &numbers)) { }
    QList<int> numbers;
    OpenPage page;
    FPDF_DOCUMENT doc() const { return page.doc; }
    VYPDF_ANNOTDICT annot(int index) const { return VyPDFPage_GetAnnotDict(page.doc, 0, index); }
};

// A UTF-16LE text getter's result; "<refused>" for 0.
template<typename Getter>
QString readText(Getter get)
{
    const unsigned long n = get(nullptr, 0ul);
    if (n == 0)
        return QStringLiteral("<refused>");
    QByteArray buf(int(n), '\0');
    if (get(buf.data(), n) != n)
        return QStringLiteral("<size changed>");
    return fromUtf16Buffer(buf);
}

inline QString textOf(VYPDF_ANNOTDICT a, const char *key)
{
    return readText([&](void *b, unsigned long n) { return VyPDFAnnotDict_GetText(a, key, b, n); });
}

// The appearance content of a mode as bytes (it is PDFDocEncoding text).
inline QByteArray apOf(VYPDF_ANNOTDICT a, int mode = 0)
{
    return readText([&](void *b, unsigned long n) { return VyPDFAnnotDict_GetAP(a, mode, b, n); }).toLatin1();
}

// UTF-16LE bytes of text, for the setters.
inline QByteArray utf16(const QString &text)
{
    return QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
}

// A terminated UTF-16 string for the FPDF_WIDESTRING arguments.
struct Wide
{
    explicit Wide(const QString &t) : text(t) { }
    QString text;
    operator FPDF_WIDESTRING() const { return reinterpret_cast<FPDF_WIDESTRING>(text.utf16()); }
};

// The body of object num in a saved file, or empty. The file is read
// whole: compressed streams before the object may hold zero bytes (where
// QString::fromLatin1(QByteArray) would stop).
inline QByteArray savedObject(const QByteArray &file, int num)
{
    const QRegularExpression re(QStringLiteral("(?:^|\\n)%1 0 obj\\s*(.*?)\\s*endobj").arg(num),
                                QRegularExpression::DotMatchesEverythingOption);
    const auto m = re.match(QString::fromLatin1(file.constData(), file.size()));
    return m.hasMatch() ? m.captured(1).toLatin1() : QByteArray();
}

// The object number of the normal appearance, read from a saved file.
inline int normalStreamNumber(const QByteArray &file, int annotNum)
{
    const QRegularExpression re(QStringLiteral("/AP\\s*<<\\s*/N\\s+(\\d+)\\s+0\\s+R"));
    const QByteArray object = savedObject(file, annotNum);
    const auto m = re.match(QString::fromLatin1(object.constData(), object.size()));
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

inline QString rectText(const FS_RECTF &r)
{
    // In the stored order: left bottom right top.
    return QStringLiteral("%1 %2 %3 %4").arg(r.left).arg(r.bottom).arg(r.right).arg(r.top);
}

inline QString rectOf(VYPDF_ANNOTDICT a)
{
    FS_RECTF r {0, 0, 0, 0};
    return VyPDFAnnotDict_GetRect(a, &r) ? rectText(r) : QStringLiteral("<refused>");
}

#endif
