#pragma once

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QPointF>
#include <QSize>
#include <QSizeF>
#include <QString>

#include <memory>
#include <vector>

class QDataStream;

// The design of a sign: an image file, a line of text or freehand strokes,
// in a box of its natural size in points. Templates do not change once
// they are in the list; a placed sign keeps its own copy of the bytes.
//
// Byte form (data stream version 19): [int32 type] name (int32 UTF-8 byte
// count, bytes), size (two doubles), then the kind's fields.
class VyPDFSignTemplate
{
public:
    enum Type { Image = 0, Text = 1, Vector = 2 };
    static constexpr int StreamVersion = 19;

    explicit VyPDFSignTemplate(const QString &p_name) : m_name(p_name) { }
    virtual ~VyPDFSignTemplate();

    virtual int type() const = 0;
    // With p_typeRead false, the type number is read first and dropped.
    // Reading stops at the end of the data and never takes a count beyond
    // the bytes left; the stream's status tells whether all was there.
    virtual void read(QDataStream &p_stream, bool p_typeRead);
    // With p_omitType false, the type number comes first.
    virtual void write(QDataStream &p_stream, bool p_omitType) const;

    QString name() const { return m_name; }
    QSizeF size() const { return m_size; }
    void setSize(const QSizeF &p_size) { m_size = p_size; }

    // One record with its type.
    QByteArray toByteArray() const;
    // Whether the last record read lies within the stores' bounds
    // (VyTemplateBounds): name and text lengths, the box, sizes and
    // coordinates, the strokes' points.
    virtual bool withinBounds() const;

    // A new template from one record; null for an unknown type.
    static std::unique_ptr<VyPDFSignTemplate> fromByteArray(const QByteArray &p_bytes);
    // The record's type, name and size alone, as a template of its type
    // without the rest (a freehand design without strokes): what placing
    // the objects of a sign anew needs. Null as fromByteArray.
    static std::unique_ptr<VyPDFSignTemplate> placementFromByteArray(const QByteArray &p_bytes);
    // An empty template of the type (empty name, default size); null for an
    // unknown type.
    static std::unique_ptr<VyPDFSignTemplate> create(int p_type);
    // Reads one record with its type: null for an unknown type or a record
    // cut short.
    static std::unique_ptr<VyPDFSignTemplate> readRecord(QDataStream &p_stream);

protected:
    // A length-prefixed text or block of at most p_maxBytes; a longer one is
    // passed over and puts the record outside the bounds.
    QString readText(QDataStream &p_stream, int p_maxBytes);
    QByteArray readBytes(QDataStream &p_stream, int p_maxBytes);
    static void writeText(QDataStream &p_stream, const QString &p_text);

private:
    bool m_tooLong = false;
    QString m_name;
    QSizeF m_size = QSizeF(210, 100);
};

class VyPDFImageSignTemplate : public VyPDFSignTemplate
{
public:
    using VyPDFSignTemplate::VyPDFSignTemplate;
    // The largest side of the image, in pixels.
    static constexpr int MaxImageSide = 1 << 16;

    int type() const override { return Image; }
    void read(QDataStream &p_stream, bool p_typeRead) override;
    bool withinBounds() const override;
    void write(QDataStream &p_stream, bool p_omitType) const override;

    QString imagePath() const { return m_imagePath; }
    void setImagePath(const QString &p_path) { m_imagePath = p_path; }
    QSize imageSize() const { return m_imageSize; }
    void setImageSize(const QSize &p_size) { m_imageSize = p_size; }

private:
    QString m_imagePath;
    QSize m_imageSize;
};

class VyPDFTextSignTemplate : public VyPDFSignTemplate
{
public:
    using VyPDFSignTemplate::VyPDFSignTemplate;
    int type() const override { return Text; }
    void read(QDataStream &p_stream, bool p_typeRead) override;
    bool withinBounds() const override;
    void write(QDataStream &p_stream, bool p_omitType) const override;

    QString text() const { return m_text; }
    void setText(const QString &p_text) { m_text = p_text; }
    QColor color() const { return m_color; }
    void setColor(const QColor &p_color) { m_color = p_color; }
    double fontSize() const { return m_fontSize; }
    void setFontSize(double p_size) { m_fontSize = p_size; }
    // The font id bytes of the face.
    QByteArray fontData() const { return m_fontData; }
    void setFontData(const QByteArray &p_data) { m_fontData = p_data; }

private:
    QString m_text;
    QColor m_color;
    double m_fontSize = 0.0;
    QByteArray m_fontData;
};

// Freehand strokes in the template's box: origin top left, y downwards,
// in points.
class VyPDFVectorSignTemplate : public VyPDFSignTemplate
{
public:
    using VyPDFSignTemplate::VyPDFSignTemplate;
    int type() const override { return Vector; }
    void read(QDataStream &p_stream, bool p_typeRead) override;
    bool withinBounds() const override;
    void write(QDataStream &p_stream, bool p_omitType) const override;

    QList<QList<QPointF>> strokes() const { return m_strokes; }
    void setStrokes(const QList<QList<QPointF>> &p_strokes) { m_strokes = p_strokes; }
    double strokeWidth() const { return m_strokeWidth; }
    void setStrokeWidth(double p_width) { m_strokeWidth = p_width; }
    QColor color() const { return m_color; }
    void setColor(const QColor &p_color) { m_color = p_color; }

private:
    QList<QList<QPointF>> m_strokes;
    double m_strokeWidth = 0.0;
    QColor m_color;
};

// The user's sign templates in the order they were added, read from
// "signs.tmpl" in the application data folder and written back there when
// the list goes, if it changed. Names are unique, compared exactly. The
// application keeps one (VyApplication::signTemplateList).
class VyPDFSignTemplateList
{
public:
    // p_storePath empty: "signs.tmpl" in the application data folder.
    explicit VyPDFSignTemplateList(const QString &p_storePath = QString());
    ~VyPDFSignTemplateList();
    VyPDFSignTemplateList(const VyPDFSignTemplateList &) = delete;
    VyPDFSignTemplateList &operator=(const VyPDFSignTemplateList &) = delete;

    // Starts empty and reads the store.
    void load();
    // Adds the store's templates: at most VyTemplateBounds::MaxRecords in
    // all, records outside the bounds, unnamed or of a name in use left
    // out. A store damaged or too large leaves a read problem.
    void readFile();
    // The text telling the user that the store was damaged or too large,
    // once: empty after the first call, and when the store was whole.
    QString takeReadProblem();
    // Writes the store when the list changed, then empties it.
    void saveAndClear();

    // Takes the template, unless it is null, unnamed or its name is in use
    // (then false, and the caller keeps it).
    bool add(std::unique_ptr<VyPDFSignTemplate> &p_template);
    bool contains(const QString &p_name) const;
    VyPDFSignTemplate *find(const QString &p_name) const;
    // Deletes the last template of the name; false when there is none.
    bool remove(const QString &p_name);
    void clear();

    int count() const { return int(m_templates.size()); }
    VyPDFSignTemplate *at(int p_index) const { return m_templates.at(size_t(p_index)).get(); }
    bool isModified() const { return m_modified; }

private:
    bool writeFile() const;
    void storeChange();

    QString m_storePath;
    std::vector<std::unique_ptr<VyPDFSignTemplate>> m_templates;
    bool m_modified = false;
    QString m_readProblem;
};
