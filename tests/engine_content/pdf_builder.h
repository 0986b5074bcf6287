// Builds small PDF files for the content tests: numbered objects, pages
// with one or more content streams, and a correct cross-reference table.
#ifndef VY_TEST_PDF_BUILDER_H
#define VY_TEST_PDF_BUILDER_H

#include <QByteArray>
#include <QList>
#include <QMap>

class PdfBuilder
{
public:
    // Adds an object (its body, without "n 0 obj") and returns its number.
    int add(const QByteArray &body)
    {
        m_objects.append(body);
        return m_objects.size() + 2; // 1 catalog, 2 page tree
    }
    int addStream(const QByteArray &dict, const QByteArray &data)
    {
        QByteArray d = dict;
        d.chop(2); // "..>>"
        return add(d + " /Length " + QByteArray::number(data.size()) + " >>\nstream\n" + data + "\nendstream");
    }
    // A page with the given streams and resources dictionary.
    int addPage(const QList<QByteArray> &streams, const QByteArray &resources = "<< >>",
                const QByteArray &extra = QByteArray())
    {
        QByteArray contents;
        if (streams.size() == 1) {
            contents = QByteArray::number(addStream("<< >>", streams[0])) + " 0 R";
        } else {
            contents = "[";
            for (const QByteArray &s : streams)
                contents += " " + QByteArray::number(addStream("<< >>", s)) + " 0 R";
            contents += " ]";
        }
        // An empty resources argument leaves "Resources" to the page tree.
        QByteArray res = resources.isEmpty() ? QByteArray() : " /Resources " + resources;
        int n = add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200]" + res + " /Contents " + contents + extra
                    + " >>");
        m_pages.append(n);
        return n;
    }
    // Extra entries of the page tree's root, inherited by the pages.
    void setPagesExtra(const QByteArray &extra) { m_pagesExtra = extra; }
    QByteArray build() const
    {
        QByteArray out = "%PDF-1.7\n";
        QList<int> offsets;
        auto obj = [&](int num, const QByteArray &body) {
            offsets.append(out.size());
            out += QByteArray::number(num) + " 0 obj\n" + body + "\nendobj\n";
        };
        obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
        QByteArray kids;
        for (int p : m_pages)
            kids += QByteArray::number(p) + " 0 R ";
        obj(2,
            "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(m_pages.size()) + m_pagesExtra + " >>");
        for (int i = 0; i < m_objects.size(); ++i)
            obj(i + 3, m_objects[i]);
        int xref = out.size();
        int count = m_objects.size() + 3;
        out += "xref\n0 " + QByteArray::number(count) + "\n0000000000 65535 f \n";
        for (int off : offsets)
            out += QByteArray::number(off).rightJustified(10, '0') + " 00000 n \n";
        out += "trailer\n<< /Size " + QByteArray::number(count) + " /Root 1 0 R >>\nstartxref\n"
               + QByteArray::number(xref) + "\n%%EOF\n";
        return out;
    }

private:
    QList<QByteArray> m_objects;
    QList<int> m_pages;
    QByteArray m_pagesExtra;
};

#endif
