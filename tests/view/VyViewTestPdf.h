#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QRectF>
#include <QString>

// Writes small PDF files for the view tests.
struct VyViewTestPage
{
    QRectF mediaBox {0, 0, 200, 300};
    QRectF cropBox; // null: none
    int rotate = 0; // degrees
    QByteArray content;
};

inline QByteArray vyTestPageContent(int index)
{
    // A coloured band whose height and colour depend on the page, and a frame.
    const double r = (index % 3) == 0 ? 1 : 0, g = (index % 3) == 1 ? 1 : 0, b = (index % 3) == 2 ? 1 : 0;
    return QStringLiteral("%1 %2 %3 rg 20 20 100 %4 re f 0 0 0 RG 4 w 10 10 150 250 re S")
            .arg(r)
            .arg(g)
            .arg(b)
            .arg(40 + 50 * index)
            .toLatin1();
}

inline bool vyWriteTestPdf(const QString &path, const QList<VyViewTestPage> &pages)
{
    QList<QByteArray> objects;
    const int pageCount = pages.size();
    // 1 catalog, 2 pages, then per page: page object and content stream.
    QByteArray kids;
    for (int i = 0; i < pageCount; ++i)
        kids += QByteArray::number(3 + 2 * i) + " 0 R ";
    objects << "<< /Type /Catalog /Pages 2 0 R >>";
    objects << "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pageCount) + " >>";
    auto box = [](const QRectF &r) {
        return "[" + QByteArray::number(r.left()) + " " + QByteArray::number(r.top()) + " "
               + QByteArray::number(r.right()) + " " + QByteArray::number(r.bottom()) + "]";
    };
    for (int i = 0; i < pageCount; ++i) {
        const VyViewTestPage &p = pages[i];
        QByteArray page = "<< /Type /Page /Parent 2 0 R /MediaBox " + box(p.mediaBox);
        if (!p.cropBox.isNull())
            page += " /CropBox " + box(p.cropBox);
        if (p.rotate)
            page += " /Rotate " + QByteArray::number(p.rotate);
        page += " /Contents " + QByteArray::number(4 + 2 * i) + " 0 R /Resources << >> >>";
        objects << page;
        objects << "<< /Length " + QByteArray::number(p.content.size()) + " >>\nstream\n" + p.content + "\nendstream";
    }
    QByteArray out = "%PDF-1.7\n";
    QList<int> offsets;
    for (int i = 0; i < objects.size(); ++i) {
        offsets << out.size();
        out += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const int xref = out.size();
    out += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (int offset : offsets)
        out += QString::asprintf("%010d 00000 n \n", offset).toLatin1();
    out += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
           + QByteArray::number(xref) + "\n%%EOF\n";
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    return file.write(out) == out.size();
}
