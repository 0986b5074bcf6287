#pragma once

#include "VyStampShape.h"
#include "VyTemplateStream.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QSizeF>
#include <QString>

#include <memory>
#include <vector>

class QDataStream;
class VyFTFaceHandle;
class VyTextDocument;

// One text line of a stamp: its top left corner in template coordinates
// (points, y downwards), the text (line breaks and the placeholders of
// VyPDFStampDynamicTextRealizer allowed), the font id bytes of its face, its
// size in points and its colour.
struct VyPDFStampTemplateText
{
    VyPDFStampTemplateText();

    QPointF position;
    QString text;
    QByteArray fontId;
    double size = 12.0;
    QColor color = Qt::black;

    // The face of the font id, else "ArialMT", else Helvetica; null when
    // none of them can be had.
    VyFTFaceHandle *faceHandle() const;
};

// The look of a stamp: a box of a fixed size in points, the rotation of the
// placed stamp in degrees, filled or outlined polygons drawn first and text
// lines drawn over them. A plain value.
//
// Record of "stamp.tmpl" (data stream version 19, no kind): name (int32
// UTF-8 byte count, bytes), size, rotation, the shapes (stroke, width,
// colour, fill, colour, polygons of points) and the texts (position, text,
// font id, size, colour), each list behind its int32 count.
class VyPDFStampTemplate
{
public:
    enum Kind { BuiltIn = 0, User = 1 };

    VyPDFStampTemplate(const QString &p_name, int p_kind) : m_kind(p_kind), m_name(p_name) { }

    int kind() const { return m_kind; }
    QString name() const { return m_name; }
    QSizeF size() const { return m_size; }
    void setSize(const QSizeF &p_size) { m_size = p_size; }
    double rotation() const { return m_rotation; }
    void setRotation(double p_rotation) { m_rotation = p_rotation; }
    const QList<VyPDFStampTemplateShape> &shapes() const { return m_shapes; }
    void setShapes(const QList<VyPDFStampTemplateShape> &p_shapes) { m_shapes = p_shapes; }
    const QList<VyPDFStampTemplateText> &texts() const { return m_texts; }
    void setTexts(const QList<VyPDFStampTemplateText> &p_texts) { m_texts = p_texts; }

    // Replaces everything but the kind. Counts never exceed what the data
    // still holds; a damaged record leaves the stream's status not Ok. A
    // whole record outside the stores' bounds (VyTemplateBounds: name and
    // text lengths, box, sizes, coordinates, counts) is read to its end and
    // gives false; what it holds then is not all kept.
    bool read(QDataStream &p_stream);
    void write(QDataStream &p_stream) const;

    // The stamp unturned at p_scale pixels per point on p_background, every
    // alpha multiplied by p_opacity (at most 1); null for a scale or
    // opacity of 0 or less.
    QImage toImage(double p_scale, const QColor &p_background, double p_opacity) const;

    // A text line laid out as stamps draw it (placeholders realised, the
    // box following the text, its colour's alpha multiplied by
    // p_opacity); null when no face can be had.
    static std::unique_ptr<VyTextDocument> layoutText(const VyPDFStampTemplateText &p_text, double p_opacity);

private:
    int m_kind;
    QString m_name;
    QSizeF m_size = QSizeF(150, 50);
    double m_rotation = 0.0;
    QList<VyPDFStampTemplateShape> m_shapes;
    QList<VyPDFStampTemplateText> m_texts;
};

// The stamp templates: eleven built-in ones made at start in the language
// of the run, then the user's own, read from "stamp.tmpl" in the
// application data folder and written back there when the manager goes, if
// they changed. Names are compared exactly. It remembers the current
// template, which the stamp tool places. The application keeps one
// (VyApplication::stampTemplateManager).
class VyPDFStampTemplateManager : public QObject
{
    Q_OBJECT

public:
    static constexpr int StreamVersion = 19;
    // "New" is offered while the manager holds fewer templates in all.
    static constexpr int MaxTemplates = VyTemplateBounds::MaxRecords;

    // p_storePath empty: "stamp.tmpl" in the application data folder.
    explicit VyPDFStampTemplateManager(const QString &p_storePath = QString());
    ~VyPDFStampTemplateManager() override;

    QList<const VyPDFStampTemplate *> templates() const;
    int count() const { return int(m_templates.size()); }
    bool isModified() const { return m_modified; }

    bool contains(const QString &p_name) const;
    bool isUserTemplate(const QString &p_name) const;
    // A copy of a user template with a new, non-empty name; false otherwise.
    bool addUserTemplate(const VyPDFStampTemplate &p_template);
    // Removes the last user template of the name; false when there is none.
    bool removeUserTemplate(const QString &p_name);
    void removeAllUserTemplates();
    // An unknown name clears the current template.
    void setCurrentTemplate(const QString &p_name);
    const VyPDFStampTemplate *currentTemplate() const;

    // Adds the templates of a store (at most VyTemplateBounds::MaxRecords of
    // the kind in all; records outside the bounds, unnamed or of a name in
    // use are left out). A store damaged or too large leaves a read
    // problem.
    void readFile(const QString &p_path, int p_kind);
    // The text telling the user that the store was damaged or too large,
    // once: empty after the first call, and when the store was whole.
    QString takeReadProblem();
    // Writes the user templates to the store now; false when it cannot be
    // written.
    bool writeFile() const;

private:
    void addBuiltinTemplates();
    void storeChange();
    void createBuiltinTemplate(const QString &p_name, const QString &p_text, VyFTFaceHandle *p_face,
                               const QByteArray &p_fontId, const QColor &p_dark, const QColor &p_light);

    QString m_storePath;
    std::vector<std::unique_ptr<VyPDFStampTemplate>> m_templates;
    bool m_modified = false;
    QString m_currentName;
    QString m_readProblem;
};

// Replaces the placeholders of stamp texts, case-sensitively: "$Date$"
// (dd.MM.yyyy), "$Time$" (hh:mm:ss), "$Year$" and "$Username$", at the
// moment it runs.
class VyPDFStampDynamicTextRealizer : public QObject
{
    Q_OBJECT

public:
    static QString realize(const QString &p_text);
};
