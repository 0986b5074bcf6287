#pragma once

// The one small PDF writer of the tests: numbered objects, pages with
// content streams and annotations, catalog, page-tree and trailer entries,
// raw or Flate-compressed streams, a correct cross-reference table,
// optional standard RC4 encryption with a user password, padding to an
// exact file size, or a missing cross-reference table (a damaged file).
// Output goes to a QByteArray or a file.
//
// Numbering: object 1 is the catalog and 2 the page tree; build() writes
// them from the pages added with addPage() and the catalog and page-tree
// entries, unless set() gave them bodies of their own. add(), addStream(),
// reserve(), addPage() and addAnnotation() hand out 3, 4, ... in call
// order; set() may fill any number (numbers never filled are written as
// free entries).
//
// "%P0%", "%P1%", ... in dictionary text (object bodies, stream, page and
// annotation entries, catalog, page-tree and trailer entries) stand for the
// references of the pages in the order addPage() added them. Stream data is
// written as given.
//
//     VyTestPdfWriter pdf;
//     const int page = pdf.addPage("/MediaBox [0 0 200 100]", VyTestPdfWriter::fillRect(0, 0, 50, 50, 1, 0, 0));
//     pdf.addAnnotation(page, "/Subtype /Link /Rect [0 0 10 10] /Dest [%P0% /Fit]");
//     pdf.setCatalogEntries("/PageMode /UseOutlines");
//     const QByteArray bytes = pdf.build();
//
//     pdf.addPage("/MediaBox [0 0 200 100] /Resources " +
//     VyTestPdfWriter::fontResources({VyTestPdfWriter::type1Font()}),
//                 VyTestPdfWriter::text(10, 50, 12, "Hello"));  // text in Helvetica
//
//     VyTestPdfPage page;                        // or pages described as such
//     page.mediaBox = QRectF(0, 0, 300, 200);
//     page.rotate = 90;
//     pdf.addPage(page);

#include <QByteArray>
#include <QCryptographicHash>
#include <QFile>
#include <QList>
#include <QMap>
#include <QPair>
#include <QRectF>
#include <QString>
#include <QVector>

#include <memory>
#include <utility>

// A page described by its boxes, rotation and content, for tests that think
// in pages rather than objects (VyTestPdfWriter::addPage).
struct VyTestPdfPage
{
    QRectF mediaBox {0, 0, 200, 300};
    QRectF cropBox; // none when null
    int rotate = 0; // the Rotate entry as written (degrees)
    QByteArray content; // the data of its content stream (there is one, also when empty)
    QByteArray entries; // further page entries, as written
};

class VyTestPdfWriter
{
public:
    enum Compression { Raw, Flate };

    // ---- Objects by number ------------------------------------------------

    // A number to fill later with set() or setStream().
    int reserve() { return m_next++; }
    // A new object with the given body ("<< ... >>", "[ ... ]", "(text)", ...).
    int add(const QByteArray &body)
    {
        const int num = reserve();
        set(num, body);
        return num;
    }
    void set(int num, const QByteArray &body) { m_objects[num] = Object {body, QByteArray(), false}; }
    // A new stream: entries go into its dictionary, /Length (and /Filter for
    // Flate) are added.
    int addStream(const QByteArray &data, const QByteArray &entries = QByteArray(), Compression compression = Raw)
    {
        const int num = reserve();
        setStream(num, data, entries, compression);
        return num;
    }
    void setStream(int num, const QByteArray &data, const QByteArray &entries = QByteArray(),
                   Compression compression = Raw)
    {
        Object o {entries, data, true};
        if (compression == Flate) {
            o.data = qCompress(data).mid(4); // qCompress puts the length before the zlib stream
            o.body += " /Filter /FlateDecode";
        }
        m_objects[num] = o;
    }
    static QByteArray ref(int num) { return QByteArray::number(num) + " 0 R"; }

    // ---- Outline ------------------------------------------------------------

    // Writes an outline described as text and returns the number of its
    // root, for "/Outlines <root> 0 R" in the catalog: "A,B(C,-D(E)),F" is
    // the top-level items A, B and F, B with the children C and D, D closed
    // ("-") with the child E. Counts are right; extra entries of an item
    // (a /Dest, /A, /F, /C ...) are looked up by its title. 0 for an empty
    // shape.
    int addOutline(const QByteArray &shape, const QMap<QByteArray, QByteArray> &extras = {})
    {
        int pos = 0;
        const QVector<std::shared_ptr<OutlineNode>> items = parseOutline(shape, pos);
        if (items.isEmpty())
            return 0;
        const int root = reserve();
        numberOutline(items);
        set(root, "<< /Type /Outlines /First " + ref(items.first()->num) + " /Last " + ref(items.last()->num)
                          + " /Count " + QByteArray::number(visibleOf(items)) + " >>");
        writeOutline(items, root, extras);
        return root;
    }

    // ---- Named destinations --------------------------------------------------

    // Writes a balanced name tree of the (name, destination) pairs, sorted by
    // name as given, at most leafSize names per leaf and per node's Kids,
    // and returns its root for "/Names << /Dests <root> 0 R >>".
    int addNameTree(const QList<QPair<QByteArray, QByteArray>> &entries, int leafSize = 64)
    {
        struct Node
        {
            int num;
            QByteArray first, last;
        };
        auto literal = [](const QByteArray &name) { return "(" + name + ")"; };
        auto limits = [&](const QByteArray &first, const QByteArray &last) {
            return " /Limits [" + literal(first) + " " + literal(last) + "]";
        };
        QList<Node> level;
        for (int i = 0; i < entries.size(); i += leafSize) {
            QByteArray names;
            const int end = qMin(int(entries.size()), i + leafSize);
            for (int j = i; j < end; ++j)
                names += literal(entries.at(j).first) + " " + entries.at(j).second + " ";
            const QByteArray first = entries.at(i).first, last = entries.at(end - 1).first;
            level << Node {add("<< /Names [" + names + "]" + limits(first, last) + " >>"), first, last};
        }
        while (level.size() > 1) {
            QList<Node> up;
            for (int i = 0; i < level.size(); i += leafSize) {
                QByteArray kids;
                const int end = qMin(int(level.size()), i + leafSize);
                for (int j = i; j < end; ++j)
                    kids += ref(level.at(j).num) + " ";
                up << Node {add("<< /Kids [" + kids + "]" + limits(level.at(i).first, level.at(end - 1).last) + " >>"),
                            level.at(i).first, level.at(end - 1).last};
            }
            level = up;
        }
        // The root carries no Limits.
        if (level.isEmpty())
            return add("<< /Names [] >>");
        QByteArray &root = m_objects[level.first().num].body;
        root.replace(limits(level.first().first, level.first().last), QByteArray());
        return level.first().num;
    }

    // ---- Pages --------------------------------------------------------------

    // A page whose dictionary holds entries (boxes, Resources, Rotate ...);
    // a content stream holding content follows it when content is not empty.
    int addPage(const QByteArray &entries = QByteArray(), const QByteArray &content = QByteArray(),
                Compression compression = Raw)
    {
        return addPage(entries, content.isEmpty() ? QList<QByteArray>() : QList<QByteArray> {content}, compression);
    }
    // A page with several content streams: /Contents is an array of them
    // (one stream alone is referred to directly).
    int addPage(const QByteArray &entries, const QList<QByteArray> &contents, Compression compression = Raw)
    {
        Page page;
        page.num = reserve();
        page.entries = entries;
        for (const QByteArray &c : contents)
            page.contents << addStream(c, QByteArray(), compression);
        page.array = contents.size() > 1;
        m_pages << page;
        return page.num;
    }
    // A page as described, with empty resources; its content stream follows
    // it.
    int addPage(const VyTestPdfPage &page, Compression compression = Raw)
    {
        QByteArray entries = "/MediaBox " + box(page.mediaBox);
        if (!page.cropBox.isNull())
            entries += " /CropBox " + box(page.cropBox);
        if (page.rotate != 0)
            entries += " /Rotate " + QByteArray::number(page.rotate);
        entries += " /Resources << >> " + page.entries;
        return addPage(entries, QList<QByteArray> {page.content}, compression);
    }
    template<typename Pages>
    void addPages(const Pages &pages)
    {
        for (const VyTestPdfPage &page : pages)
            addPage(page);
    }
    // An annotation "<< /Type /Annot entries >>" listed in the page's /Annots.
    int addAnnotation(int page, const QByteArray &entries)
    {
        const int num = add("<< /Type /Annot " + entries + " >>");
        listAnnotation(page, num);
        return num;
    }
    // Annotations that may refer to one another: "%A0%", "%A1%", ... in
    // their entries stand for the references of the annotations in list
    // order. Returns their numbers.
    QList<int> addAnnotations(int page, const QList<QByteArray> &entries)
    {
        QList<int> nums;
        for (int i = 0; i < entries.size(); ++i)
            nums << reserve();
        for (int i = 0; i < entries.size(); ++i) {
            QByteArray a = entries[i];
            for (int j = 0; j < nums.size(); ++j)
                a.replace("%A" + QByteArray::number(j) + '%', ref(nums[j]));
            set(nums[i], "<< /Type /Annot " + a + " >>");
            listAnnotation(page, nums[i]);
        }
        return nums;
    }
    // Lists object num (filled with set(), maybe after other objects that
    // refer to it) in the page's /Annots.
    void listAnnotation(int page, int num)
    {
        for (Page &p : m_pages)
            if (p.num == page)
                p.annots << num;
    }
    int pageCount() const { return m_pages.size(); }
    // The reference of the index-th page added.
    QByteArray pageRef(int index) const { return ref(m_pages.at(index).num); }

    // ---- Document ------------------------------------------------------------

    void setCatalogEntries(const QByteArray &entries) { m_catalogEntries = entries; }
    // Page-tree entries, inherited by the pages (MediaBox, Resources, Rotate).
    void setPagesEntries(const QByteArray &entries) { m_pagesEntries = entries; }
    // Kids per page-tree node: 0 (the default) lists every page in the root
    // node (a flat tree); n > 1 makes a balanced tree of nodes with at most
    // n kids each (numbered after every other object).
    void setPageTreeFanout(int n) { m_fanout = n; }
    void setTrailerEntries(const QByteArray &entries) { m_trailerEntries = entries; }
    // The header's version ("1.7" unless set).
    void setVersion(const QByteArray &version) { m_version = version; }
    // Encrypts the streams with the standard security handler (RC4, 40 bit,
    // revision 2) under this user password; strings in dictionaries stay as
    // written. Empty: no encryption.
    void setUserPassword(const QByteArray &password) { m_userPassword = password; }
    // Leaves out the cross-reference table ("startxref" then points at the
    // trailer): a damaged file that readers rebuild, with warnings.
    void setWithoutXrefTable(bool without) { m_withoutXref = without; }
    // Pads the file with a comment after the header to exactly this size
    // (negative: no padding); build() gives an empty array when it cannot.
    void setExactSize(qint64 bytes) { m_exactSize = bytes; }

    // ---- Output ----------------------------------------------------------------

    QByteArray build() const
    {
        if (m_exactSize < 0)
            return buildPadded(0);
        // The padding is one comment line "%xxx...\n" (the count plus 2
        // bytes); the offsets grow with it, so settle the count in rounds.
        qint64 pad = m_exactSize - buildPadded(0).size() - 2;
        for (int round = 0; round < 8 && pad > 0; ++round) {
            const QByteArray bytes = buildPadded(pad);
            if (bytes.size() == m_exactSize)
                return bytes;
            pad += m_exactSize - bytes.size();
        }
        return QByteArray();
    }
    bool write(const QString &path) const { return writeFile(path, build()); }
    // Writes bytes as the whole file; false when it cannot.
    static bool writeFile(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        return file.write(bytes) == bytes.size();
    }

    // ---- Content helpers ----------------------------------------------------------

    // "[left top right bottom]" of a rectangle given in PDF coordinates.
    static QByteArray box(const QRectF &r)
    {
        return '[' + QByteArray::number(r.left()) + ' ' + QByteArray::number(r.top()) + ' '
               + QByteArray::number(r.right()) + ' ' + QByteArray::number(r.bottom()) + ']';
    }
    // A hexadecimal string "<...>" of any bytes.
    static QByteArray hexString(const QByteArray &bytes) { return '<' + bytes.toHex() + '>'; }
    // A rectangle filled in r g b (0..1), in PDF user space.
    static QByteArray fillRect(double x, double y, double w, double h, double r, double g, double b)
    {
        return QByteArray::number(r) + ' ' + QByteArray::number(g) + ' ' + QByteArray::number(b) + " rg "
               + QByteArray::number(x) + ' ' + QByteArray::number(y) + ' ' + QByteArray::number(w) + ' '
               + QByteArray::number(h) + " re f\n";
    }

    // A literal string "(...)" with its delimiters and backslashes escaped.
    static QByteArray literal(const QByteArray &text)
    {
        QByteArray out = "(";
        for (char c : text) {
            if (c == '(' || c == ')' || c == '\\')
                out += '\\';
            out += c;
        }
        return out + ')';
    }
    // count pages of 200 × 300 pt, each with a blue band along its top and
    // the one line p_prefix + its number (from 1) in Helvetica, which
    // pdftotext reads back; page p_rotateIndex gets /Rotate p_rotate.
    void addNumberedPages(int count, const QByteArray &p_prefix = "Page ", int p_rotateIndex = -1, int p_rotate = 0)
    {
        for (int i = 0; i < count; ++i)
            addPage("/MediaBox [0 0 200 300] /Resources " + fontResources({type1Font()})
                            + (i == p_rotateIndex ? " /Rotate " + QByteArray::number(p_rotate) : QByteArray()),
                    fillRect(0, 200, 200, 100, 0, 0, 1) + text(20, 100, 20, p_prefix + QByteArray::number(i + 1)));
    }
    // One line of text: "BT /font size Tf x y Td (text) Tj ET".
    static QByteArray text(double x, double y, double size, const QByteArray &string, const QByteArray &font = "F1")
    {
        return "BT /" + font + ' ' + QByteArray::number(size) + " Tf " + QByteArray::number(x) + ' '
               + QByteArray::number(y) + " Td " + literal(string) + " Tj ET\n";
    }
    // A dictionary of a non-embedded Type 1 font (one of the standard fonts
    // by default) in WinAnsiEncoding; extra entries go at its end.
    static QByteArray type1Font(const QByteArray &baseFont = "Helvetica", const QByteArray &extra = QByteArray())
    {
        return "<< /Type /Font /Subtype /Type1 /BaseFont /" + baseFont + " /Encoding /WinAnsiEncoding " + extra + " >>";
    }
    // Page resources naming the given font dictionaries F1, F2, ...
    // The data of a ToUnicode stream mapping single-byte codes to texts.
    static QByteArray toUnicodeMap(const QList<QPair<int, QString>> &pairs)
    {
        QByteArray map = "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /T def 1 "
                         "begincodespacerange <00> <FF> endcodespacerange "
                         + QByteArray::number(pairs.size()) + " beginbfchar\n";
        for (const auto &p : pairs) {
            QByteArray utf16;
            for (QChar c : p.second)
                utf16 += QByteArray::number(c.unicode(), 16).rightJustified(4, '0');
            map += "<" + QByteArray::number(p.first, 16).rightJustified(2, '0') + "> <" + utf16 + ">\n";
        }
        return map + "endbfchar endcmap CMapName currentdict /CMap defineresource pop end end";
    }

    static QByteArray fontResources(const QList<QByteArray> &fonts)
    {
        QByteArray out = "<< /Font << ";
        for (int i = 0; i < fonts.size(); ++i)
            out += "/F" + QByteArray::number(i + 1) + ' ' + fonts.at(i) + ' ';
        return out + ">> >>";
    }

private:
    struct OutlineNode
    {
        QByteArray title;
        bool closed = false;
        QVector<std::shared_ptr<OutlineNode>> children;
        int num = 0;
    };

    // "A,B(C,-D)" from pos; stops at ")" or the end.
    static QVector<std::shared_ptr<OutlineNode>> parseOutline(const QByteArray &shape, int &pos)
    {
        QVector<std::shared_ptr<OutlineNode>> items;
        while (pos < shape.size() && shape[pos] != ')') {
            auto node = std::make_shared<OutlineNode>();
            if (shape[pos] == '-') {
                node->closed = true;
                ++pos;
            }
            while (pos < shape.size() && shape[pos] != ',' && shape[pos] != '(' && shape[pos] != ')')
                node->title += shape[pos++];
            if (pos < shape.size() && shape[pos] == '(') {
                ++pos;
                node->children = parseOutline(shape, pos);
                ++pos; // ')'
            }
            items << node;
            if (pos < shape.size() && shape[pos] == ',')
                ++pos;
        }
        return items;
    }
    static int visibleOf(const QVector<std::shared_ptr<OutlineNode>> &children)
    {
        int n = 0;
        for (const auto &c : children)
            n += 1 + (c->closed ? 0 : visibleOf(c->children));
        return n;
    }
    void numberOutline(const QVector<std::shared_ptr<OutlineNode>> &items)
    {
        for (const auto &n : items) {
            n->num = reserve();
            numberOutline(n->children);
        }
    }
    void writeOutline(const QVector<std::shared_ptr<OutlineNode>> &items, int parent,
                      const QMap<QByteArray, QByteArray> &extras)
    {
        for (int i = 0; i < items.size(); ++i) {
            const OutlineNode &n = *items[i];
            QByteArray body = "<< /Title (" + n.title + ") /Parent " + ref(parent);
            if (i > 0)
                body += " /Prev " + ref(items[i - 1]->num);
            if (i + 1 < items.size())
                body += " /Next " + ref(items[i + 1]->num);
            if (!n.children.isEmpty()) {
                const int visible = visibleOf(n.children);
                body += " /First " + ref(n.children.first()->num) + " /Last " + ref(n.children.last()->num) + " /Count "
                        + QByteArray::number(n.closed ? -visible : visible);
            } else if (n.closed) {
                body += " /Count 0";
            }
            if (extras.contains(n.title))
                body += ' ' + extras.value(n.title);
            set(n.num, body + " >>");
            writeOutline(n.children, n.num, extras);
        }
    }

    struct Object
    {
        QByteArray body; // the whole body, or a stream's extra dictionary entries
        QByteArray data; // stream data (as stored: compressed when Flate)
        bool stream = false;
    };
    struct Page
    {
        int num = 0;
        QByteArray entries;
        QList<int> contents;
        bool array = false;
        QList<int> annots;
    };

    QByteArray expand(QByteArray text) const
    {
        if (!text.contains("%P"))
            return text;
        for (int i = 0; i < m_pages.size(); ++i)
            text.replace("%P" + QByteArray::number(i) + '%', pageRef(i));
        return text;
    }

    // The objects by number, with catalog, page tree and pages made.
    QMap<int, Object> allObjects() const
    {
        QMap<int, Object> all = m_objects;
        QMap<int, int> parents; // page or node -> its node, where not the root
        QByteArray kids = pageTreeNodes(all, parents);
        for (const Page &p : m_pages) {
            QByteArray dict = "<< /Type /Page /Parent " + ref(parents.value(p.num, 2)) + ' ' + p.entries;
            if (p.array) {
                dict += " /Contents [";
                for (int c : p.contents)
                    dict += ' ' + ref(c);
                dict += " ]";
            } else if (!p.contents.isEmpty()) {
                dict += " /Contents " + ref(p.contents.first());
            }
            if (!p.annots.isEmpty()) {
                dict += " /Annots [";
                for (int a : p.annots)
                    dict += ' ' + ref(a);
                dict += " ]";
            }
            all[p.num] = Object {dict + " >>", QByteArray(), false};
        }
        if (!all.contains(1))
            all[1] = Object {"<< /Type /Catalog /Pages 2 0 R " + m_catalogEntries + " >>", QByteArray(), false};
        if (!all.contains(2))
            all[2] = Object {"<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(m_pages.size()) + ' '
                                     + m_pagesEntries + " >>",
                             QByteArray(), false};
        return all;
    }

    // Adds the intermediate page-tree nodes of a balanced tree to all and
    // notes the parent of each page and node below the root; returns the
    // root's kids.
    QByteArray pageTreeNodes(QMap<int, Object> &all, QMap<int, int> &parents) const
    {
        struct Item
        {
            int num;
            int count;
        };
        QList<Item> level;
        for (const Page &p : m_pages)
            level << Item {p.num, 1};
        int next = qMax(m_next, all.isEmpty() ? 3 : all.lastKey() + 1);
        while (m_fanout > 1 && level.size() > m_fanout) {
            QList<Item> up;
            for (int i = 0; i < level.size(); i += m_fanout) {
                const int node = next++;
                QByteArray nodeKids;
                int count = 0;
                for (int j = i; j < qMin(i + m_fanout, level.size()); ++j) {
                    nodeKids += ref(level[j].num) + ' ';
                    count += level[j].count;
                    parents[level[j].num] = node;
                }
                all[node] = Object {"<< /Type /Pages /Kids [" + nodeKids + "] /Count " + QByteArray::number(count)
                                            + " /Parent %PARENT%" + " >>",
                                    QByteArray(), false};
                up << Item {node, count};
            }
            level = up;
        }
        QByteArray kids;
        for (const Item &item : level)
            kids += ref(item.num) + ' ';
        for (auto it = all.begin(); it != all.end(); ++it)
            it->body.replace("%PARENT%", ref(parents.value(it.key(), 2)));
        return kids;
    }

    // ---- Standard security handler, revision 2 ----

    static QByteArray passwordPadding()
    {
        static const unsigned char bytes[32] = {0x28, 0xBF, 0x4E, 0x5E, 0x4E, 0x75, 0x8A, 0x41, 0x64, 0x00, 0x4E,
                                                0x56, 0xFF, 0xFA, 0x01, 0x08, 0x2E, 0x2E, 0x00, 0xB6, 0xD0, 0x68,
                                                0x3E, 0x80, 0x2F, 0x0C, 0xA9, 0xFE, 0x64, 0x53, 0x69, 0x7A};
        return QByteArray(reinterpret_cast<const char *>(bytes), 32);
    }
    static QByteArray padded(const QByteArray &password) { return (password.left(32) + passwordPadding()).left(32); }
    static QByteArray md5(const QByteArray &data) { return QCryptographicHash::hash(data, QCryptographicHash::Md5); }
    static QByteArray hex(const QByteArray &data) { return '<' + data.toHex() + '>'; }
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

    QByteArray buildPadded(qint64 padding) const
    {
        QMap<int, Object> all = allObjects();
        const QByteArray fileId = md5("vy-test-document");
        const int permissions = -4;
        QByteArray fileKey;
        int encryptNum = 0;
        if (!m_userPassword.isEmpty()) {
            // Revision 2 without an owner password of its own: the owner
            // entry is derived from the user password.
            const QByteArray owner = rc4(md5(padded(m_userPassword)).left(5), padded(m_userPassword));
            QByteArray p(4, '\0');
            for (int i = 0; i < 4; ++i)
                p[i] = static_cast<char>((permissions >> (8 * i)) & 0xFF);
            fileKey = md5(padded(m_userPassword) + owner + p + fileId).left(5);
            encryptNum = all.lastKey() + 1;
            all[encryptNum] = Object {"<< /Filter /Standard /V 1 /R 2 /Length 40 /O " + hex(owner) + " /U "
                                              + hex(rc4(fileKey, passwordPadding())) + " /P "
                                              + QByteArray::number(permissions) + " >>",
                                      QByteArray(), false};
        }
        auto encrypt = [&](int num, const QByteArray &data) {
            if (fileKey.isEmpty())
                return data;
            QByteArray salt;
            salt.append(static_cast<char>(num & 0xFF));
            salt.append(static_cast<char>((num >> 8) & 0xFF));
            salt.append(static_cast<char>((num >> 16) & 0xFF));
            salt.append('\0');
            salt.append('\0');
            return rc4(md5(fileKey + salt).left(10), data);
        };

        QByteArray out = "%PDF-" + m_version + "\n%\xE2\xE3\xCF\xD3\n";
        if (padding > 0)
            out += '%' + QByteArray(int(padding), 'x') + '\n';
        const int size = all.lastKey() + 1;
        QVector<qint64> offsets(size, -1);
        for (auto it = all.cbegin(); it != all.cend(); ++it) {
            offsets[it.key()] = out.size();
            out += QByteArray::number(it.key()) + " 0 obj\n";
            if (it->stream) {
                const QByteArray data = encrypt(it.key(), it->data);
                out += "<< " + expand(it->body) + " /Length " + QByteArray::number(data.size()) + " >>\nstream\n" + data
                       + "\nendstream";
            } else {
                out += expand(it->body);
            }
            out += "\nendobj\n";
        }
        const qint64 xref = out.size();
        if (!m_withoutXref) {
            out += "xref\n0 " + QByteArray::number(size) + "\n0000000000 65535 f \n";
            for (int i = 1; i < size; ++i) {
                if (offsets[i] < 0)
                    out += "0000000000 00000 f \n";
                else
                    out += QByteArray::number(offsets[i]).rightJustified(10, '0') + " 00000 n \n";
            }
        }
        out += "trailer\n<< /Size " + QByteArray::number(size) + " /Root 1 0 R ";
        if (encryptNum)
            out += "/ID [" + hex(fileId) + ' ' + hex(fileId) + "] /Encrypt " + ref(encryptNum) + ' ';
        out += expand(m_trailerEntries) + " >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
        return out;
    }

    int m_next = 3;
    QMap<int, Object> m_objects;
    QList<Page> m_pages;
    QByteArray m_catalogEntries;
    QByteArray m_pagesEntries;
    int m_fanout = 0;
    QByteArray m_trailerEntries;
    QByteArray m_version = "1.7";
    QByteArray m_userPassword;
    qint64 m_exactSize = -1;
    bool m_withoutXref = false;
};
