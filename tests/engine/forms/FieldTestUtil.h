// Shared helpers of the form-field tests: one-page documents with the
// field objects a test writes, object entries read back as PDF syntax and
// the UTF-16 texts of the field functions.
#ifndef VY_FIELD_TEST_UTIL_H
#define VY_FIELD_TEST_UTIL_H

#include "annot/AnnotTestUtil.h"

#include "fpdf_formfill.h"
#include "vypdf_field.h"
#include "vypdf_testing.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QMap>
#include <QVector>

#include <algorithm>

// A one-page document (200 x 200) whose objects a test names: "%name%" in
// any object text stands for the reference of the object called name;
// widgets and annotations go into the page's Annots (in the order they
// were named), objects listed as fields into the AcroForm's Fields. Catalog and AcroForm entries may name
// objects the same way.
class FieldDoc
{
public:
    // name -> dictionary text.
    void object(const QByteArray &name, const QByteArray &body) { m_bodies.append({name, body}); }
    void widget(const QByteArray &name, const QByteArray &body)
    {
        object(name, "<< /Type /Annot /Subtype /Widget " + body + " >>");
        m_annots << name;
    }
    // An annotation of another kind (body names its Subtype).
    void annotation(const QByteArray &name, const QByteArray &body)
    {
        object(name, "<< /Type /Annot " + body + " >>");
        m_annots << name;
    }
    // A stream object called name, with extra dictionary entries.
    void stream(const QByteArray &name, const QByteArray &data = QByteArray(), const QByteArray &entries = QByteArray())
    {
        m_streams.insert(name, data);
        m_streamEntries.insert(name, entries);
    }
    void field(const QByteArray &name) { m_fields << name; }
    void setAcroFormEntries(const QByteArray &entries) { m_formEntries = entries; }
    void setCatalogEntries(const QByteArray &entries) { m_catalogEntries = entries; }

    QByteArray build()
    {
        VyTestPdfWriter pdf;
        const int page = pdf.addPage("/MediaBox [0 0 200 200] /Resources << >>");
        for (const auto &b : qAsConst(m_bodies))
            m_numbers[b.first] = pdf.reserve();
        m_numbers["stream"] = pdf.addStream("");
        for (auto it = m_streams.cbegin(); it != m_streams.cend(); ++it)
            m_numbers[it.key()] = pdf.addStream(it.value(), m_streamEntries.value(it.key()));
        for (const auto &b : qAsConst(m_bodies))
            pdf.set(m_numbers[b.first], expand(b.second));
        for (const QByteArray &a : qAsConst(m_annots))
            pdf.listAnnotation(page, m_numbers[a]);
        QByteArray fields;
        for (const QByteArray &f : qAsConst(m_fields))
            fields += ref(f) + ' ';
        if (!m_fields.isEmpty() || !m_formEntries.isEmpty())
            pdf.setCatalogEntries("/AcroForm << /Fields [" + fields + "] " + expand(m_formEntries) + " >> "
                                  + expand(m_catalogEntries));
        else
            pdf.setCatalogEntries(expand(m_catalogEntries));
        return pdf.build();
    }
    int num(const QByteArray &name) const { return m_numbers.value(name); }
    QByteArray ref(const QByteArray &name) const { return QByteArray::number(m_numbers.value(name)) + " 0 R"; }

private:
    QByteArray expand(QByteArray text) const
    {
        for (auto it = m_numbers.cbegin(); it != m_numbers.cend(); ++it)
            text.replace('%' + it.key() + '%', QByteArray::number(it.value()) + " 0 R");
        return text;
    }
    QList<QPair<QByteArray, QByteArray>> m_bodies;
    QList<QByteArray> m_annots;
    QList<QByteArray> m_fields;
    QMap<QByteArray, QByteArray> m_streams;
    QMap<QByteArray, QByteArray> m_streamEntries;
    QByteArray m_formEntries;
    QByteArray m_catalogEntries;
    QMap<QByteArray, int> m_numbers;
};

// The document opened from a FieldDoc, with the widget handles by name.
class OpenFieldDoc
{
public:
    explicit OpenFieldDoc(FieldDoc &d) : m_doc(openPdf(d.build())), m_def(d) { }
    FPDF_DOCUMENT doc() const { return m_doc.get(); }
    // The handle of a widget listed on the page (by object number).
    VYPDF_ANNOTDICT widget(const QByteArray &name) const
    {
        const int wanted = m_def.num(name);
        for (int i = 0, n = VyPDFPage_GetAnnotDictCount(doc(), 0); i < n; ++i) {
            VYPDF_ANNOTDICT a = VyPDFPage_GetAnnotDict(doc(), 0, i);
            if (int(VyEngineTest_GetHandleNumber(a)) == wanted)
                return a;
        }
        return nullptr;
    }
    int num(const QByteArray &name) const { return m_def.num(name); }
    // An entry (path of keys) of a named object; "<none>" when absent.
    QByteArray entry(const QByteArray &name, const char *path) const { return entryOf(doc(), num(name), path); }

    static QByteArray entryOf(FPDF_DOCUMENT doc, int num, const char *path)
    {
        const unsigned long n = VyEngineTest_GetObjectText(doc, unsigned(num), path, nullptr, 0);
        if (n == 0)
            return "<none>";
        QByteArray buf(int(n), '\0');
        VyEngineTest_GetObjectText(doc, unsigned(num), path, buf.data(), n);
        buf.chop(1);
        return buf;
    }

private:
    DocPtr m_doc;
    const FieldDoc &m_def;
};

// The object number a reference text ("12 0 R") names; 0 otherwise.
inline int refNumber(const QByteArray &text)
{
    return text.endsWith(" 0 R") ? text.split(' ').first().toInt() : 0;
}

inline int handleNumber(VYPDF_ANNOTDICT handle)
{
    return int(VyEngineTest_GetHandleNumber(handle));
}

// An entry of the object a handle stands for.
inline QByteArray entryOfHandle(FPDF_DOCUMENT doc, VYPDF_ANNOTDICT handle, const char *path)
{
    return OpenFieldDoc::entryOf(doc, handleNumber(handle), path);
}

// The document of a file when it holds an AcroForm, else null.
inline DocPtr openAcroForm(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return DocPtr();
    DocPtr doc(loadBytes(file.readAll()));
    if (!doc || FPDF_GetFormType(doc.get()) != FORMTYPE_ACRO_FORM)
        return DocPtr();
    return doc;
}

// On the first 20 pages of a document, up to 200 widgets a page: a pointer
// move, a click, "x", Tab and Escape on each, as a user trying every field
// would. Runs whatever scripts the host allows.
inline void pokeEveryWidget(FPDF_DOCUMENT doc, FPDF_FORMHANDLE form)
{
    for (int i = 0, pages = std::min(FPDF_GetPageCount(doc), 20); i < pages; ++i) {
        FPDF_PAGE page = FPDF_LoadPage(doc, i);
        if (!page)
            continue;
        FORM_OnAfterLoadPage(page, form);
        QVector<VYPDF_ANNOTDICT> widgets(std::min(VyPDFPage_GetWidgets(doc, i, nullptr, 0), 200));
        VyPDFPage_GetWidgets(doc, i, widgets.data(), unsigned(widgets.size()));
        for (VYPDF_ANNOTDICT w : widgets) {
            FS_RECTF r {};
            if (!VyPDFField_GetRect(w, &r))
                continue;
            const double x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
            FORM_OnMouseMove(form, page, 0, x, y);
            FORM_OnLButtonDown(form, page, 0, x, y);
            FORM_OnLButtonUp(form, page, 0, x, y);
            FORM_OnChar(form, page, 'x', 0);
            FORM_OnKeyDown(form, page, FWL_VKEY_Tab, 0);
            FORM_OnKeyDown(form, page, FWL_VKEY_Escape, 0);
            FORM_OnChar(form, page, 27, 0);
        }
        FORM_ForceToKillFocus(form);
        FORM_OnBeforeClosePage(page, form);
        FPDF_ClosePage(page);
    }
}

#endif
