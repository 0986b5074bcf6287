#pragma once

#include <QHash>
#include <QList>
#include <QRect>
#include <QString>
#include <QVariant>

class QXmlStreamReader;
class VyHOcrPage;

// One property of an hOCR "title" attribute ("bbox 10 20 110 70"): its
// keyword and its values, each an int, a float or a string.
class VyHOcrTitleProperty
{
public:
    QString name;
    QList<QVariant> values;

    // A missing or unconvertible value gives the lowest double / int.
    double doubleAt(int p_index) const;
    bool isDoubleAt(int p_index) const;
    int intAt(int p_index) const;
    bool isIntAt(int p_index) const;
    QString stringAt(int p_index) const;
    bool isStringAt(int p_index) const;
    // Values 0 to 3 as x0 y0 x1 y1: left x0, top y0, width x1 - x0, height
    // y1 - y0; a null rectangle unless all four are ints and its edges fit
    // an int.
    bool isRect() const;
    QRect rect() const;
};

// The base of the elements read from an hOCR file: id and the title's
// properties by keyword.
class VyHOcrBase
{
public:
    virtual ~VyHOcrBase() = default;

    QString id;
    QHash<QString, VyHOcrTitleProperty> properties;

    // Null when the element has no such property.
    const VyHOcrTitleProperty *property(const QString &p_name) const;

    // Reads hOCR (tesseract's XHTML) into its pages, in document order; bad
    // input gives fewer elements or none, never an error. The input is
    // outside data: no document type with declarations is read, and text
    // over MaxInputChars or elements nested over MaxDepth give no pages.
    static QList<VyHOcrPage> parse(const QString &p_text);
    // The properties of a title attribute; malformed pieces are dropped.
    static QHash<QString, VyHOcrTitleProperty> parseTitle(const QString &p_title);

    static constexpr int MaxInputChars = 64 * 1024 * 1024;
    // The largest pixel coordinate a "bbox" may have; boxes with a corner
    // outside 0 to this, or empty, are dropped when read.
    static constexpr int MaxCoordinate = 1 << 20;
    static constexpr int MaxDepth = 256;
};

class VyHOcrWord : public VyHOcrBase
{
public:
    QString text;
    bool italic = false;
    bool bold = false;
    bool underline = false;
};

class VyHOcrLine : public VyHOcrBase
{
public:
    QList<VyHOcrWord> words;
};

class VyHOcrParagraph : public VyHOcrBase
{
public:
    QList<VyHOcrLine> lines;
};

class VyHOcrContentArea : public VyHOcrBase
{
public:
    QList<VyHOcrParagraph> paragraphs;
    int wordCount() const;
};

class VyHOcrPage : public VyHOcrBase
{
public:
    QList<VyHOcrContentArea> areas;
    int wordCount() const;
};
