/*
 * Puts a complete PDF together as bytes, ready to be written to disk. A caller fills the public
 * fields and then calls build() or write(); building changes no field, so the same settings give
 * the same bytes again. One pass writes the objects in number order and notes where each begins,
 * and the cross-reference table at the end is made from those notes. With a password, the key is
 * worked out before the first object and then used on the content streams. An exact size is
 * reached by repeating that pass with different amounts of padding.
 */
#pragma once

// Builds small PDF files for the document-model tests: pages with their
// boxes, rotation and content, optional standard RC4 encryption with a user
// password, and padding to an exact file size.

#include <QByteArray>
#include <QCryptographicHash>
#include <QFile>
#include <QRectF>
#include <QString>
#include <QVector>

struct VyTestPage
{
    QRectF mediaBox {0, 0, 200, 300};
    QRectF cropBox; // none when null
    int rotate = 0; // the page's Rotate entry, as written
    QByteArray content; // content stream; none when empty
};

class VyTestPdf
{
public:
    QVector<VyTestPage> pages;
    QByteArray userPassword; // encrypted (RC4, 40-bit) when not empty; Latin-1 bytes
    qint64 exactSize = -1; // pads the file with a comment to this size
    QByteArray catalogEntries; // written into the catalog dictionary as they are

    // Gives an empty array when the size cannot be met; the padding needs at least three bytes
    // beyond the unpadded file.
    QByteArray build() const
    {
        if (exactSize < 0)
            return buildWithPadding(0);
        // Padding is one comment line "%xxx...\n" (the count plus 2 bytes);
        // the offsets grow with it, so settle the count in a few rounds.
        qint64 pad = exactSize - buildWithPadding(0).size() - 2;
        // Only the number after startxref changes length. From 1000 bytes with the table at 800 to
        // a size of 2000: a count of 998 moves the table to 1800, one digit more, and gives 2001;
        // 997 then fits.
        for (int round = 0; round < 8 && pad > 0; ++round) {
            const QByteArray bytes = buildWithPadding(pad);
            if (bytes.size() == exactSize)
                return bytes;
            pad += exactSize - bytes.size();
        }
        return QByteArray();
    }

    bool write(const QString &p_path) const { return writeFile(p_path, build()); }

    // Writes p_bytes as the whole file; false when it cannot.
    static bool writeFile(const QString &p_path, const QByteArray &p_bytes)
    {
        QFile file(p_path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        return file.write(p_bytes) == p_bytes.size();
    }

    // A PDF rectangle is two corners, not a corner and a size: (10, 20) sized 100 x 50 gives "10
    // 20 110 70". Numbers keep six significant digits.
    static QByteArray rect(const QRectF &r)
    {
        return QByteArray::number(r.left()) + ' ' + QByteArray::number(r.top()) + ' ' + QByteArray::number(r.right())
               + ' ' + QByteArray::number(r.bottom());
    }

    // A filled rectangle in PDF user space coordinates.
    static QByteArray fillRect(double x, double y, double w, double h, double r, double g, double b)
    {
        return QByteArray::number(r) + ' ' + QByteArray::number(g) + ' ' + QByteArray::number(b) + " rg "
               + QByteArray::number(x) + ' ' + QByteArray::number(y) + ' ' + QByteArray::number(w) + ' '
               + QByteArray::number(h) + " re f\n";
    }

private:
    static QByteArray padding()
    {
        // The fixed filler of the PDF standard security handler; readers use the same bytes. The
        // length is passed because there are zeros among them.
        static const unsigned char bytes[32] = {0x28, 0xBF, 0x4E, 0x5E, 0x4E, 0x75, 0x8A, 0x41, 0x64, 0x00, 0x4E,
                                                0x56, 0xFF, 0xFA, 0x01, 0x08, 0x2E, 0x2E, 0x00, 0xB6, 0xD0, 0x68,
                                                0x3E, 0x80, 0x2F, 0x0C, 0xA9, 0xFE, 0x64, 0x53, 0x69, 0x7A};
        return QByteArray(reinterpret_cast<const char *>(bytes), 32);
    }

    // Always 32 bytes: a 3-byte password gets the first 29 filler bytes, and one longer than 32 is
    // cut.
    static QByteArray padded(const QByteArray &password) { return (password.left(32) + padding()).left(32); }

    // Encrypting and decrypting are the same operation, and the length stays the same. The key
    // must not be empty, as its size is a divisor.
    static QByteArray rc4(const QByteArray &key, const QByteArray &data)
    {
        unsigned char s[256];
        for (int i = 0; i < 256; ++i)
            s[i] = static_cast<unsigned char>(i);
        for (int i = 0, j = 0; i < 256; ++i) {
            j = (j + s[i] + static_cast<unsigned char>(key.at(i % key.size()))) & 0xFF;
            std::swap(s[i], s[j]);
        }
        QByteArray out(data.size(), '\0');
        for (int n = 0, i = 0, j = 0; n < data.size(); ++n) {
            i = (i + 1) & 0xFF;
            j = (j + s[i]) & 0xFF;
            std::swap(s[i], s[j]);
            out[n] = static_cast<char>(data.at(n) ^ s[(s[i] + s[j]) & 0xFF]);
        }
        return out;
    }

    static QByteArray md5(const QByteArray &data) { return QCryptographicHash::hash(data, QCryptographicHash::Md5); }

    static QByteArray hex(const QByteArray &data) { return '<' + data.toHex() + '>'; }

    QByteArray buildWithPadding(qint64 p_padding) const
    {
        const int n = pages.size();
        // Objects: 1 catalog, 2 page tree, then per page a page and a content
        // stream, then the encryption dictionary.
        const int firstPage = 3;
        // Two pages take objects 3 to 6, so the encryption dictionary would be 7.
        const int encryptObj = firstPage + 2 * n;
        const int objectCount = userPassword.isEmpty() ? encryptObj - 1 : encryptObj;

        const QByteArray fileId = md5("vy-test-document");
        const int permissions = -4;
        QByteArray fileKey;
        QByteArray ownerEntry;
        QByteArray userEntry;
        if (!userPassword.isEmpty()) {
            // Revision 2: no separate owner password, so the owner key is
            // derived from the user password.
            ownerEntry = rc4(md5(padded(userPassword)).left(5), padded(userPassword));
            QByteArray p(4, '\0');
            // Lowest byte first, as the key derivation demands: -4 becomes FC FF FF FF.
            for (int i = 0; i < 4; ++i)
                p[i] = static_cast<char>((permissions >> (8 * i)) & 0xFF);
            // The order of the parts is set by the standard, and a reader repeats it; the owner
            // entry must exist by now. Five bytes are the 40 bits.
            fileKey = md5(padded(userPassword) + ownerEntry + p + fileId).left(5);
            userEntry = rc4(fileKey, padding());
        }
        auto encrypt = [&](int objectNumber, const QByteArray &data) {
            if (fileKey.isEmpty())
                return data;
            // Each object has its own key: its number in three bytes, low first, and generation 0
            // in two. 5 + 5 bytes give the 10 kept of the hash.
            QByteArray salt;
            salt.append(static_cast<char>(objectNumber & 0xFF));
            salt.append(static_cast<char>((objectNumber >> 8) & 0xFF));
            salt.append(static_cast<char>((objectNumber >> 16) & 0xFF));
            salt.append('\0');
            salt.append('\0');
            return rc4(md5(fileKey + salt).left(10), data);
        };

        QByteArray out = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
        if (p_padding > 0) {
            out.append('%');
            out.append(QByteArray(int(p_padding), 'x'));
            out.append('\n');
        }
        QVector<qint64> offsets(objectCount + 1, 0);
        auto object = [&](int number, const QByteArray &body) {
            offsets[number] = out.size();
            out += QByteArray::number(number) + " 0 obj\n" + body + "\nendobj\n";
        };

        object(1, "<< /Type /Catalog /Pages 2 0 R " + catalogEntries + " >>");
        QByteArray kids;
        for (int i = 0; i < n; ++i)
            kids += QByteArray::number(firstPage + 2 * i) + " 0 R ";
        object(2, "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(n) + " >>");
        for (int i = 0; i < n; ++i) {
            const VyTestPage &page = pages.at(i);
            const int pageObj = firstPage + 2 * i;
            QByteArray dict = "<< /Type /Page /Parent 2 0 R /MediaBox [" + rect(page.mediaBox) + "]";
            if (!page.cropBox.isNull())
                dict += " /CropBox [" + rect(page.cropBox) + "]";
            if (page.rotate != 0)
                dict += " /Rotate " + QByteArray::number(page.rotate);
            dict += " /Resources << >> /Contents " + QByteArray::number(pageObj + 1) + " 0 R >>";
            object(pageObj, dict);
            // Encrypted under the stream object's own number, not the page's. An empty stream is
            // still written, which keeps two objects per page.
            const QByteArray data = encrypt(pageObj + 1, page.content);
            object(pageObj + 1,
                   "<< /Length " + QByteArray::number(data.size()) + " >>\nstream\n" + data + "\nendstream");
        }
        if (!userPassword.isEmpty()) {
            object(encryptObj, "<< /Filter /Standard /V 1 /R 2 /Length 40 /O " + hex(ownerEntry) + " /U "
                                       + hex(userEntry) + " /P " + QByteArray::number(permissions) + " >>");
        }

        const qint64 xref = out.size();
        // Entries are 20 bytes each, hence the space before the line end; object 0 heads the free
        // list.
        out += "xref\n0 " + QByteArray::number(objectCount + 1) + "\n0000000000 65535 f \n";
        for (int i = 1; i <= objectCount; ++i)
            out += QByteArray::number(offsets.at(i)).rightJustified(10, '0') + " 00000 n \n";
        // The ID must be the one that went into the key, or the password would no longer fit.
        out += "trailer\n<< /Size " + QByteArray::number(objectCount + 1) + " /Root 1 0 R /ID [" + hex(fileId) + ' '
               + hex(fileId) + "]";
        if (!userPassword.isEmpty())
            out += " /Encrypt " + QByteArray::number(encryptObj) + " 0 R";
        out += " >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
        return out;
    }
};
