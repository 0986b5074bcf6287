// Builds small PDF files for the engine tests: objects are given as text,
// the builder numbers them, writes the cross-reference table and trailer.
#ifndef VY_TESTS_PDFBUILDER_H
#define VY_TESTS_PDFBUILDER_H

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QVector>

class PdfBuilder
{
public:
    // Adds an object ("<< ... >>" etc.) and returns its number.
    int add(const QByteArray &body)
    {
        m_objects.append(body);
        return m_objects.size();
    }
    // Adds a stream object with the given extra dictionary entries.
    int addStream(const QByteArray &data, const QByteArray &dictExtra = QByteArray())
    {
        return add("<< /Length " + QByteArray::number(data.size()) + " " + dictExtra + " >>\nstream\n" + data
                   + "\nendstream");
    }
    // Reserves a number to be filled later with set().
    int reserve() { return add(QByteArray()); }
    void set(int num, const QByteArray &body) { m_objects[num - 1] = body; }

    // Catalog + page tree with the given page dictionaries' numbers, whose
    // bodies must contain "/Parent %PAGES%". Returns the bytes.
    static QByteArray ref(int num) { return QByteArray::number(num) + " 0 R"; }

    QByteArray build(int rootNum, const QByteArray &trailerExtra = QByteArray()) const
    {
        QByteArray out = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
        QVector<int> offsets;
        for (int i = 0; i < m_objects.size(); ++i) {
            offsets.append(out.size());
            out += QByteArray::number(i + 1) + " 0 obj\n" + m_objects[i] + "\nendobj\n";
        }
        const int xref = out.size();
        out += "xref\n0 " + QByteArray::number(m_objects.size() + 1) + "\n0000000000 65535 f \n";
        for (int off : offsets)
            out += QByteArray::number(off).rightJustified(10, '0') + " 00000 n \n";
        out += "trailer\n<< /Size " + QByteArray::number(m_objects.size() + 1) + " /Root " + ref(rootNum) + " "
               + trailerExtra + " >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
        return out;
    }

    // A document of pages: each entry is the inside of a page dictionary
    // (without Type and Parent). Extra catalog entries may be given.
    static QByteArray simpleDocument(const QVector<QByteArray> &pages, const QByteArray &pagesExtra = QByteArray(),
                                     const QByteArray &catalogExtra = QByteArray())
    {
        PdfBuilder b;
        const int catalog = b.reserve();
        const int tree = b.reserve();
        QByteArray kids;
        for (const QByteArray &p : pages)
            kids += ref(b.add("<< /Type /Page /Parent " + ref(tree) + " " + p + " >>")) + " ";
        b.set(tree, "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pages.size()) + " " + pagesExtra
                            + " >>");
        b.set(catalog, "<< /Type /Catalog /Pages " + ref(tree) + " " + catalogExtra + " >>");
        return b.build(catalog);
    }

    // A page showing a filled rectangle (r g b in 0..1) at x y w h.
    static QByteArray rectContent(double x, double y, double w, double h, const char *rgb)
    {
        return QByteArray(rgb) + " rg " + QByteArray::number(x) + " " + QByteArray::number(y) + " "
               + QByteArray::number(w) + " " + QByteArray::number(h) + " re f";
    }

    static bool write(const QString &path, const QByteArray &bytes)
    {
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    }

private:
    QVector<QByteArray> m_objects;
};

#endif
