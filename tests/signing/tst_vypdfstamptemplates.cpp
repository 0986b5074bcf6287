// Stamp templates: the shape builder's outlines (rectangle corners with and
// without a stroke, invisible shapes, rounding, the extra lines of the
// built-in stamps), the stored shape and back, the built-in templates, the
// store "stamp.tmpl" byte for byte and read back (names already there
// dropped, damaged stores read only as far as they hold, records outside
// the stores' bounds left out, the user told once), the picture of a
// template and the placeholders of its texts.
#include "VyPDFStampTemplate.h"
#include "VyStampShape.h"

#include "VyApplication.h"
#include "VyFTGlyphRun.h"

#include "../common/VyFontLayerTestUtil.h"

#include <QDataStream>
#include <QDate>
#include <QTemporaryDir>
#include <QtTest>

#include <optional>

namespace {

// Copies the path's elements in drawing order, so the first entry shows where the outline starts.
// A closed rectangle has five elements, the last equal to the first, and comes back as four
// points; the counts in the tests below rely on that.
QVector<QPointF> vertices(const QPainterPath &p_path)
{
    QVector<QPointF> points;
    for (int i = 0; i < p_path.elementCount(); ++i)
        points.append(QPointF(p_path.elementAt(i)));
    // The closing line returns to the first vertex.
    if (points.size() > 1 && points.first() == points.last())
        points.removeLast();
    return points;
}

// Compares point by point, so the starting vertex and the direction have to agree as well as the
// form. The tolerance holds for each axis on its own, and the size is compared first so that
// indexing p_b stays in range.
bool samePoints(const QVector<QPointF> &p_a, const QVector<QPointF> &p_b, double p_tolerance = 1e-4)
{
    if (p_a.size() != p_b.size())
        return false;
    for (int i = 0; i < p_a.size(); ++i)
        if (std::abs(p_a[i].x() - p_b[i].x()) > p_tolerance || std::abs(p_a[i].y() - p_b[i].y()) > p_tolerance)
            return false;
    return true;
}

// A file that can't be opened gives the same empty array as an empty file; the callers compare
// with bytes that are not empty, so both fail there.
QByteArray readAll(const QString &p_path)
{
    QFile file(p_path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Comparing the count catches a short write, and an empty array passes with 0 == 0 and leaves an
// empty file, which the "empty file" row needs. The file closes on return, so the bytes are on
// disk before a manager opens it.
bool writeAll(const QString &p_path, const QByteArray &p_bytes)
{
    QFile file(p_path);
    return file.open(QIODevice::WriteOnly) && file.write(p_bytes) == p_bytes.size();
}

// Filters out the built-in templates and keeps the manager's order, so callers can compare with a
// list in the order of the store.
QStringList userNames(const VyPDFStampTemplateManager &p_manager)
{
    QStringList names;
    for (const VyPDFStampTemplate *stamp : p_manager.templates())
        if (stamp->kind() == VyPDFStampTemplate::User)
            names << stamp->name();
    return names;
}

// A store of templates named p_names, each a bare 150 x 50 box, behind
// the count p_count (their number when not given).
QByteArray store(const QStringList &p_names, std::optional<int> p_count = std::nullopt)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    // The stream version decides how Qt encodes some types, colours among them, so it has to be
    // set before the first value and be the one the manager uses.
    stream.setVersion(VyPDFStampTemplateManager::StreamVersion);
    // The count is written as given, even if it disagrees with the records that follow. The
    // optional tells "not given" from any number, negative ones included.
    stream << qint32(p_count ? *p_count : p_names.size());
    for (const QString &name : p_names)
        VyPDFStampTemplate(name, VyPDFStampTemplate::User).write(stream);
    return bytes;
}

// A store of the given templates.
QByteArray storeOf(const QList<VyPDFStampTemplate> &p_templates)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setVersion(VyPDFStampTemplateManager::StreamVersion);
    // Unlike in store(), the count is always the true one, so whatever is dropped on reading is
    // dropped because of a record or the number of records.
    stream << qint32(p_templates.size());
    for (const VyPDFStampTemplate &stamp : p_templates)
        stamp.write(stream);
    return bytes;
}

// Also serves to write sizes that reading turns down, such as 20,000 points or NaN; the bounds are
// tested on the way in from the store.
VyPDFStampTemplate sized(const QString &p_name, const QSizeF &p_size)
{
    VyPDFStampTemplate stamp(p_name, VyPDFStampTemplate::User);
    stamp.setSize(p_size);
    return stamp;
}

// The polygon covers the whole 150 x 50 box of a new template, so in a picture each point away
// from the text shows p_fill.
VyPDFStampTemplateShape boxShape(const QColor &p_fill)
{
    VyPDFStampTemplateShape shape;
    shape.fill = true;
    shape.fillColor = p_fill;
    shape.polygons = {{{0, 0}, {150, 0}, {150, 50}, {0, 50}}};
    return shape;
}

} // namespace

class TestStampTemplates : public QObject
{
    Q_OBJECT

private slots:
    // The built-in templates measure their texts and the pictures paint them, so the fonts have to
    // be up before the first test. Known fonts also keep the measured widths from depending on the
    // user's own.
    void initTestCase() { VyFontLayerTest::startOnLiberation(); }
    void cleanupTestCase() { VyFontLayerTest::stop(); }

    void outlines_data();
    void outlines();
    void cornerRounding();
    void builtinLayers();
    void extraLinesWithoutOuterLine();
    void storedShapeRoundTrip();
    void builtinTemplates();
    void storeBytes();
    void storeReadBack();
    void damagedStores_data();
    void damagedStores();
    void pictures_data();
    void pictures();
    void placeholders();
};

void TestStampTemplates::outlines_data()
{
    // Each row below streams its values in the order of these columns, and the types have to match
    // those in QFETCH, so a new column means changing the rows and the test together.
    QTest::addColumn<int>("points");
    QTest::addColumn<double>("phase");
    QTest::addColumn<double>("strokeWidth");
    QTest::addColumn<QColor>("strokeColor");
    QTest::addColumn<bool>("fill");
    QTest::addColumn<QVector<QPointF>>("expected");
    QTest::addColumn<double>("penWidth");
    const QColor black(Qt::black);
    // Angles run counter-clockwise as seen with y pointing down: corners at 45, 135, 225 and 315
    // degrees give top right, top left, bottom left, bottom right. The figure is then stretched to
    // fill the 100 x 40 box.
    QTest::newRow("rectangle fills the box")
            << 4 << 45.0 << 0.0 << black << true << QVector<QPointF>({{100, 0}, {0, 0}, {0, 40}, {100, 40}}) << 0.0;
    // Half of the line lies on each side of the path, so a width of 4 moves the path in by 2: x
    // runs from 2 to 98, and the line's outer edge touches 0 and 100.
    QTest::newRow("a stroke keeps inside the box")
            << 4 << 45.0 << 4.0 << black << false << QVector<QPointF>({{98, 2}, {2, 2}, {2, 38}, {98, 38}}) << 4.0;
    // With alpha 0 the width of 4 counts for nothing: the path isn't moved in and the pen's width
    // is 0.
    QTest::newRow("a transparent stroke is no stroke")
            << 4 << 45.0 << 4.0 << QColor(0, 0, 0, 0) << true
            << QVector<QPointF>({{100, 0}, {0, 0}, {0, 40}, {100, 40}}) << 0.0;
    // With phase 0 the first corner points right, at (100, 20), and the others follow at the
    // middle of the top, left and bottom edges.
    QTest::newRow("diamond") << 4 << 0.0 << 0.0 << black << true
                             << QVector<QPointF>({{100, 20}, {50, 0}, {0, 20}, {50, 40}}) << 0.0;
    // Phase 90 puts the first corner on top. An even triangle reaches only half as far down as up
    // from its centre, so it must be stretched by its own bounds for the lower corners to land at
    // y = 40.
    QTest::newRow("triangle") << 3 << 90.0 << 0.0 << black << true << QVector<QPointF>({{50, 0}, {0, 40}, {100, 40}})
                              << 0.0;
    // Fewer than three points enclose no area; the path stays empty although both a stroke and a
    // fill are asked for.
    QTest::newRow("two points draw nothing") << 2 << 0.0 << 4.0 << black << true << QVector<QPointF>() << 1.0;
    QTest::newRow("nothing visible draws nothing") << 4 << 45.0 << 0.0 << black << false << QVector<QPointF>() << 1.0;
}

void TestStampTemplates::outlines()
{
    QFETCH(int, points);
    QFETCH(double, phase);
    QFETCH(double, strokeWidth);
    QFETCH(QColor, strokeColor);
    QFETCH(bool, fill);
    QFETCH(QVector<QPointF>, expected);
    QFETCH(double, penWidth);
    // The two zeros after the phase turn rounding off. The stroke is asked for in each row, so a
    // row without a line gets there by width 0 or a transparent colour.
    const VyStampShapeLayer layer = VyStampShape::buildOutline(QSizeF(100, 40), points, phase, 0, 0, true, strokeWidth,
                                                               strokeColor, fill, Qt::red, 0);
    QVERIFY2(samePoints(vertices(layer.path), expected), qPrintable(QString::number(layer.path.elementCount())));
    // An empty layer keeps Qt's default pen.
    QCOMPARE(layer.pen.widthF(), penWidth);
    // Qt::red is passed in each row, so without a fill the brush has to drop it for a transparent
    // colour.
    if (!expected.isEmpty())
        QCOMPARE(layer.brush.color(), fill ? QColor(Qt::red) : QColor(Qt::transparent));
}

void TestStampTemplates::cornerRounding()
{
    const QSizeF box(90, 60);
    // A triangle without a stroke, so that only the number of points per corner and the strength
    // of the rounding change between the calls.
    auto outline = [&](int p_count, double p_strength) {
        return vertices(
                VyStampShape::buildOutline(box, 3, 90, p_count, p_strength, false, 0, Qt::black, true, Qt::red, 0)
                        .path);
    };
    // Each corner is replaced by its ten points, 3 x 10 = 30; the sharp corner isn't kept in
    // addition.
    QCOMPARE(outline(10, 0.5).size(), 30);
    // A strength above 1 counts as 1, so 2.0 gives the same points.
    QVERIFY(samePoints(outline(6, 2.0), outline(6, 1.0)));
    // One point can't form a curve, so the corner stays sharp; the same holds for strength 0 with
    // six points. Both leave the plain three corners.
    QCOMPARE(outline(1, 0.5).size(), 3);
    QCOMPARE(outline(6, 0.0).size(), 3);
}

// The built-in stamps' outlines: a filled rounded rectangle inset by 3.75
// inside an outer line 2.5 wide that touches the box.
void TestStampTemplates::builtinLayers()
{
    const QColor dark(68, 140, 255, 224);
    const VyStampShapeLayers layers = VyStampShape::buildLayers(QSizeF(150, 50), 4, 45, 5, 0.05, false, 0, dark, true,
                                                                dark, true, 0.2, 0.4, false, 0, 0);
    QVERIFY(layers.innerLine.path.isEmpty());
    const QVector<QPointF> shape = vertices(layers.shape.path);
    // Four corners of five points each.
    QCOMPARE(shape.size(), 20);
    // The first corner is the top right one, (146.25, 3.75) before rounding. The curve starts and
    // ends 3.5625 away from it, half of 0.05 x 142.5, and is a quadratic curve with the corner as
    // control point: its middle lies a quarter of that in, 146.25 - 0.890625 = 145.359375.
    QVERIFY(samePoints(shape.mid(0, 5), {{146.25, 7.3125},
                                         {146.02734375, 5.75390625},
                                         {145.359375, 4.640625},
                                         {144.24609375, 3.97265625},
                                         {142.6875, 3.75}}));
    QCOMPARE(layers.shape.pen.widthF(), 0.0);
    QCOMPARE(layers.shape.brush.color(), dark);
    // The bounds are those of the path without its pen. Half the line width, 1.25, lies outside
    // it, so the line itself reaches 0 and 150. Its inner edge is at 2.5, which leaves a gap of
    // 1.25 to the shape at 3.75.
    const QRectF outer = layers.outerLine.path.boundingRect();
    QVERIFY(qAbs(outer.left() - 1.25) < 1e-4 && qAbs(outer.right() - 148.75) < 1e-4);
    QVERIFY(qAbs(outer.top() - 1.25) < 1e-4 && qAbs(outer.bottom() - 48.75) < 1e-4);
    QCOMPARE(layers.outerLine.pen.widthF(), 2.5);
    QCOMPARE(layers.outerLine.pen.color(), dark);
    // The outer line encloses the shape, so a brush with any colour would paint over the whole
    // shape.
    QCOMPARE(layers.outerLine.brush.color().alpha(), 0);
}

// With the outer line off the shape keeps the box; the inner line, in the
// stroke colour though the shape has no stroke, moves in by the stroke
// width and its distance.
void TestStampTemplates::extraLinesWithoutOuterLine()
{
    const VyStampShapeLayers layers = VyStampShape::buildLayers(QSizeF(100, 40), 4, 45, 0, 0, false, 0, Qt::blue, true,
                                                                Qt::red, false, 0.5, 0.5, true, 0.5, 0.5);
    QVERIFY(layers.outerLine.path.isEmpty());
    // Width and distance of the outer line are passed as 0.5 although the line is off; they must
    // not move the shape in.
    QCOMPARE(layers.shape.path.boundingRect(), QRectF(0, 0, 100, 40));
    // Base unit 5: line width 2.5, offset −2.5; fitted inside its own width.
    const QRectF inner = layers.innerLine.path.boundingRect();
    // The offset of 2.5 plus half the line width, 1.25, gives 3.75 on the left and on top.
    QVERIFY2(qAbs(inner.left() - 3.75) < 1e-4 && qAbs(inner.top() - 3.75) < 1e-4,
             qPrintable(QString::number(inner.left())));
    QCOMPARE(layers.innerLine.pen.color(), QColor(Qt::blue));
}

void TestStampTemplates::storedShapeRoundTrip()
{
    // Eight corners of three points each and a stroke give an outline where a changed order of
    // points or a lost pen setting would show.
    const VyStampShapeLayer layer =
            VyStampShape::buildOutline(QSizeF(200, 80), 8, 0, 3, 0.3, true, 6, Qt::darkGreen, true, Qt::yellow, 0);
    // The scale of 0.5 applies to the coordinates and to the pen: the width of 6 is stored as 3.
    // Reading back with 2.0 below undoes it.
    const VyPDFStampTemplateShape shape = VyStampShape::shapeFromLayer(layer, 0.5);
    QCOMPARE(shape.polygons.size(), 1);
    QVERIFY(shape.stroke && shape.fill);
    QCOMPARE(shape.strokeWidth, 3.0);
    const QVector<QPointF> outline = vertices(layer.path);
    // The stored polygon starts at the second vertex and ends at the first.
    QCOMPARE(shape.polygons.first().size(), outline.size());
    // Multiplying by 2 takes the stored point back to the layer's scale before it is compared.
    QVERIFY(samePoints({shape.polygons.first().last() * 2.0}, {outline.first()}));
    const VyStampShapeLayer back = VyStampShape::layerFromShape(shape, 2.0);
    QCOMPARE(back.pen, layer.pen);
    QCOMPARE(back.brush, layer.brush);
    // The same closed outline comes back started one vertex later, so the expected list is the old
    // one with its first point moved to the end.
    QVERIFY(samePoints(vertices(back.path), outline.mid(1) + outline.mid(0, 1)));
    // An empty layer stores no polygons (and Qt's default pen and brush).
    const VyPDFStampTemplateShape empty = VyStampShape::shapeFromLayer(VyStampShapeLayer(), 1.0);
    QVERIFY(empty.polygons.isEmpty());
    // Both flags are on although there is nothing to draw, so an empty shape is to be recognised
    // by its polygons and not by its flags.
    QVERIFY(empty.stroke && empty.fill);
}

void TestStampTemplates::builtinTemplates()
{
    QTemporaryDir dir;
    // The folder is new and holds no store, so the manager has only its built-in templates.
    VyPDFStampTemplateManager manager(dir.filePath("stamp.tmpl"));
    QStringList names;
    for (const VyPDFStampTemplate *stamp : manager.templates())
        names << stamp->name();
    // The order counts too: the test picks templates by position further down, 1 for "Approved"
    // and 8 for "Not for public".
    QCOMPARE(names, QStringList({"Sign here", "Approved", "Not approved", "Draft", "Final", "Done", "Confidential",
                                 "For public", "Not for public", "For opinion", "Invalid"}));
    const VyPDFStampTemplate *approved = manager.templates().at(1);
    // The cast makes both sides an int, since QCOMPARE wants the same type on both.
    QCOMPARE(approved->kind(), int(VyPDFStampTemplate::BuiltIn));
    QCOMPARE(approved->rotation(), -10.0);
    QCOMPARE(approved->size(), QSizeF(150, 50));
    // The filled box comes first and the line around it second, so the line is painted over the
    // fill. The inner line these stamps don't have leaves no third, empty shape.
    QCOMPARE(approved->shapes().size(), 2);
    QVERIFY(approved->shapes().at(0).fill && !approved->shapes().at(0).stroke);
    QVERIFY(approved->shapes().at(1).stroke && !approved->shapes().at(1).fill);
    QCOMPARE(approved->texts().size(), 1);
    const VyPDFStampTemplateText text = approved->texts().first();
    QCOMPARE(text.text, QString("Approved"));
    QCOMPARE(text.color, QColor(189, 214, 255, 224));
    QCOMPARE(text.size, 20.0);
    // Centred by the size of the text, not by its measured height: (50 - 20) / 2 = 15.
    QCOMPARE(text.position.y(), 15.0);
    // Every name fits 135 points at 20, or at the largest size below that
    // fits, or at 5.
    for (const VyPDFStampTemplate *stamp : manager.templates()) {
        const VyPDFStampTemplateText line = stamp->texts().first();
        auto width = [&](double p_size) { return measureText(line.text, line.faceHandle(), p_size).width(); };
        // Without this check a face that measures nothing would pass the upper limit below with
        // width 0.
        QVERIFY(width(line.size) > 0);
        QVERIFY2(line.size == 5.0 || width(line.size) <= 135.0, qPrintable(line.text));
        // Sizes go down in steps of one, so a text below 20 must have been too wide one step
        // larger; otherwise it was shrunk further than needed.
        QVERIFY2(line.size == 20.0 || width(line.size + 1) > 135.0, qPrintable(line.text));
        // Centred in the 150 wide box; a text 135 wide would start at 75 - 67.5 = 7.5.
        QCOMPARE(line.position.x(), 75.0 - width(line.size) / 2);
    }
    QCOMPARE(manager.templates().at(8)->shapes().first().fillColor, QColor(255, 143, 73, 224));

    // Built-in templates can't be removed, and with no user template there is nothing for
    // removeAllUserTemplates to change, so the manager stays unmodified.
    QVERIFY(!manager.removeUserTemplate("Draft"));
    manager.removeAllUserTemplates();
    QVERIFY(!manager.isModified());
    manager.setCurrentTemplate("Approved");
    // Compares pointers: the calls above must not have built the templates anew, or "approved"
    // would no longer point at a live one.
    QCOMPARE(manager.currentTemplate(), approved);
    // Names are matched with their case. A name that isn't found clears the current template; it
    // doesn't leave the previous one in place.
    manager.setCurrentTemplate("approved");
    QVERIFY(!manager.currentTemplate());
    VyPDFStampTemplate builtinKind("Mine", VyPDFStampTemplate::BuiltIn);
    // Three reasons to refuse: a template of the built-in kind, a name that a built-in one has,
    // and an empty name. None of them may mark the manager as modified.
    QVERIFY(!manager.addUserTemplate(builtinKind));
    QVERIFY(!manager.addUserTemplate(VyPDFStampTemplate("Approved", VyPDFStampTemplate::User)));
    QVERIFY(!manager.addUserTemplate(VyPDFStampTemplate("", VyPDFStampTemplate::User)));
    QVERIFY(!manager.isModified());
}

// One user template with a seven-character name holding an umlaut, one
// text line and no shapes, as the store holds it.
void TestStampTemplates::storeBytes()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("stamp.tmpl");
    // The literal is split because a hex escape takes as many hex digits as follow: "\xbc"
    // directly before "ft" would swallow the f.
    const QString name = QString::fromUtf8("Gepr\xc3\xbc"
                                           "ft");
    // Seven characters but eight bytes in UTF-8, so the length in the store shows that bytes are
    // counted.
    QCOMPARE(name.size(), 7);
    {
        VyPDFStampTemplateManager manager(path);
        VyPDFStampTemplate stamp(name, VyPDFStampTemplate::User);
        // The size of the text is left alone, so the bytes also pin down its default; changing
        // that default changes what is expected here.
        VyPDFStampTemplateText text;
        text.position = QPointF(1, 2);
        text.text = "A";
        text.fontId = "f";
        text.color = Qt::red;
        stamp.setTexts({text});
        QVERIFY(manager.addUserTemplate(stamp));
    }
    // QDataStream writes numbers big-endian and, in this version, doubles in eight bytes. Names,
    // texts and font ids stand behind their length in bytes. A change here means that stores
    // already written can't be read any more.
    const QByteArray expected = QByteArray::fromHex("00000001"
                                                    "00000008"
                                                    "47657072c3bc6674"
                                                    "4062c00000000000"
                                                    "4049000000000000"
                                                    "0000000000000000"
                                                    "00000000"
                                                    "00000001"
                                                    "3ff0000000000000"
                                                    "4000000000000000"
                                                    "00000001"
                                                    "41"
                                                    "00000001"
                                                    "66"
                                                    "4028000000000000"
                                                    "01ffffffff000000000000");
    // Compared as hex so that a failure prints readable digits.
    QCOMPARE(readAll(path).toHex(), expected.toHex());
    VyPDFStampTemplateManager again(path);
    QCOMPARE(userNames(again), QStringList({name}));
    QVERIFY(!again.isModified());
}

void TestStampTemplates::storeReadBack()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("stamp.tmpl");
    VyPDFStampTemplate stamp("Checked", VyPDFStampTemplate::User);
    // The odd fractions would be lost if sizes were rounded or stored in single precision.
    stamp.setSize(QSizeF(150.0009, 50.0003));
    stamp.setRotation(12.5);
    stamp.setShapes({boxShape(QColor(1, 2, 3, 4))});
    VyPDFStampTemplateText text;
    // The placeholder and the line break have to be stored as they are; the date is filled in only
    // when the text is realized.
    text.text = "$Date$\nline";
    stamp.setTexts({text, text});
    {
        VyPDFStampTemplateManager manager(path);
        QVERIFY(manager.addUserTemplate(stamp));
        QVERIFY(manager.addUserTemplate(VyPDFStampTemplate("gone", VyPDFStampTemplate::User)));
        // Each change is in the store at once, not only when the manager
        // goes (a session that ends without its exit keeps them).
        QCOMPARE(userNames(VyPDFStampTemplateManager(path)), QStringList({"Checked", "gone"}));
        QVERIFY(manager.removeUserTemplate("gone"));
        QCOMPARE(userNames(VyPDFStampTemplateManager(path)), QStringList({"Checked"}));
        QVERIFY(!manager.isModified());
    }
    VyPDFStampTemplateManager again(path);
    QCOMPARE(userNames(again), QStringList({"Checked"}));
    // User templates follow the built-in ones, so the only one read is the last in the list.
    const VyPDFStampTemplate *read = again.templates().last();
    QCOMPARE(read->size(), stamp.size());
    QCOMPARE(read->rotation(), 12.5);
    QCOMPARE(read->shapes().size(), 1);
    QCOMPARE(read->shapes().first().polygons, stamp.shapes().first().polygons);
    QCOMPARE(read->shapes().first().fillColor, QColor(1, 2, 3, 4));
    QCOMPARE(read->texts().size(), 2);
    QCOMPARE(read->texts().last().text, text.text);
    QCOMPARE(read->texts().last().fontId, text.fontId);
    again.removeAllUserTemplates();
    QVERIFY(!again.isModified());
    // Removing all leaves the file in place with nothing but a count of zero, so the next manager
    // finds a valid, empty store.
    QCOMPARE(readAll(path), QByteArray::fromHex("00000000"));
}

void TestStampTemplates::damagedStores_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("users");
    // Whether the user is told that the store could not be read whole.
    QTest::addColumn<bool>("reported");
    // "Draft" is taken by a built-in template and the second "a" by the first. Dropping them is no
    // damage, so nothing is reported.
    QTest::newRow("built-in and repeated names are dropped")
            << store({"Draft", "a", "a", "b"}) << QStringList({"a", "b"}) << false;
    // A count below zero reads as no records, even though one follows.
    QTest::newRow("negative count") << store({"a"}, -5) << QStringList() << false;
    // The count is only an upper limit: when the bytes end exactly behind a record, reading stops
    // and reports nothing, unlike in the cut store below.
    QTest::newRow("count beyond the records") << store({"a", "b"}, 3) << QStringList({"a", "b"}) << false;
    QTest::newRow("count beyond the file") << store({"a"}, 0x7fffffff) << QStringList({"a"}) << false;
    // The three missing bytes belong to the last record, so "b" can't be read whole, while "a" in
    // front of it is kept.
    QByteArray cut = store({"a", "b"});
    cut.chop(3);
    QTest::newRow("cut short") << cut << QStringList({"a"}) << true;
    // Byte 4 is the first behind the store's count, which makes it the highest byte of the name's
    // length.
    QByteArray huge = store({"a"});
    // The name's length claims two gigabytes.
    huge[4] = char(0x7f);
    QTest::newRow("length beyond the file") << huge << QStringList() << true;
    // The index skips the count (4), the name's length and its one letter (4 + 1), the size (16)
    // and the rotation (8); 3 more is the lowest byte of the shape count. Only the four bytes of
    // the text count follow, far too few for 50 shapes.
    QByteArray shapes = store({"a"});
    // The shape count claims more records than the bytes left can hold.
    shapes[4 + 4 + 1 + 16 + 8 + 3] = char(50);
    QTest::newRow("shape count beyond the file") << shapes << QStringList() << true;
    // Not even the count can be read, so this is reported, unlike a store holding a count of zero.
    QTest::newRow("empty file") << QByteArray() << QStringList() << true;
    // Records outside the bounds are left out, the others kept.
    QTest::newRow("a stamp of 20,000 pt")
            << storeOf({sized("a", QSizeF(150, 50)), sized("big", QSizeF(20000, 20000)), sized("b", QSizeF(150, 50))})
            << QStringList({"a", "b"}) << true;
    // 14,400 points is the limit itself and still allowed.
    QTest::newRow("a stamp of the largest page")
            << storeOf({sized("big", QSizeF(14400, 14400))}) << QStringList({"big"}) << false;
    // A 1 x 1 stamp is small but valid, which shows that only NaN and zero are turned down.
    QTest::newRow("sizes not finite or empty")
            << storeOf({sized("nan", QSizeF(qQNaN(), 50)), sized("zero", QSizeF(0, 50)), sized("b", QSizeF(1, 1))})
            << QStringList({"b"}) << true;
    QTest::newRow("a name of 2,000 bytes")
            << storeOf({sized(QString(2000, 'n'), QSizeF(150, 50)), sized("b", QSizeF(150, 50))}) << QStringList({"b"})
            << true;
    // One bad text drops the whole stamp; the stamp isn't kept without it.
    VyPDFStampTemplate badText("text", VyPDFStampTemplate::User);
    VyPDFStampTemplateText text;
    text.size = qInf();
    badText.setTexts({text});
    QTest::newRow("a text of infinite size")
            << storeOf({badText, sized("b", QSizeF(1, 1))}) << QStringList({"b"}) << true;
    // The first MaxRecords stamps are kept and the rest dropped with a report. If that limit is
    // ever raised to 50 or more, this row needs more stamps to go beyond it.
    QList<VyPDFStampTemplate> many;
    QStringList kept;
    for (int i = 0; i < 50; ++i) {
        many << sized(QString::number(i), QSizeF(150, 50));
        if (i < VyTemplateBounds::MaxRecords)
            kept << QString::number(i);
    }
    QTest::newRow("more stamps than a menu holds") << storeOf(many) << kept << true;
}

void TestStampTemplates::damagedStores()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, users);
    QFETCH(bool, reported);
    QTemporaryDir dir;
    const QString path = dir.filePath("stamp.tmpl");
    QVERIFY(writeAll(path, bytes));
    VyPDFStampTemplateManager manager(path);
    QCOMPARE(userNames(manager), users);
    // The 11 built-in templates are there whatever state the store is in; the number goes with the
    // list in builtinTemplates.
    QCOMPARE(manager.count(), 11 + users.size());
    const QString problem = manager.takeReadProblem();
    QCOMPARE(!problem.isEmpty(), reported);
    if (reported)
        QVERIFY(problem.contains("\"stamp.tmpl\""));
    // Told once.
    QCOMPARE(manager.takeReadProblem(), QString());
}

void TestStampTemplates::pictures_data()
{
    QTest::addColumn<double>("scale");
    QTest::addColumn<double>("opacity");
    QTest::addColumn<QSize>("size");
    // An alpha of -1 stands for "no picture at all": the test then expects a null image and stops.
    QTest::addColumn<int>("alpha");
    QTest::newRow("scale 2") << 2.0 << 1.0 << QSize(300, 100) << 224;
    // 224 x 0.5 = 112, and the size isn't touched.
    QTest::newRow("half opacity halves alpha") << 1.0 << 0.5 << QSize(150, 50) << 112;
    QTest::newRow("opacity above 1 counts as 1") << 1.0 << 2.0 << QSize(150, 50) << 224;
    QTest::newRow("no scale") << 0.0 << 1.0 << QSize() << -1;
    QTest::newRow("no opacity") << 1.0 << 0.0 << QSize() << -1;
}

void TestStampTemplates::pictures()
{
    QFETCH(double, scale);
    QFETCH(double, opacity);
    QFETCH(QSize, size);
    QFETCH(int, alpha);
    VyPDFStampTemplate stamp("Box", VyPDFStampTemplate::User);
    stamp.setShapes({boxShape(QColor(0, 0, 255, 224))});
    VyPDFStampTemplateText text;
    text.text = "W";
    text.size = 40;
    text.position = QPointF(60, 0);
    stamp.setTexts({text});
    // On a transparent ground the alpha of a pixel comes from the stamp alone.
    const QImage image = stamp.toImage(scale, Qt::transparent, opacity);
    QCOMPARE(image.isNull(), alpha < 0);
    if (image.isNull())
        return;
    QCOMPARE(image.size(), size);
    // The point (10, 40) of the template lies in the box but left of the text, which starts at 60;
    // at scale 2 this is pixel (20, 80).
    QCOMPARE(qAlpha(image.pixel(int(10 * scale), int(40 * scale))), alpha);
    // The text is painted over the shape.
    bool dark = false;
    // The box is pure blue, so a pixel with little blue must come from the text. The alpha limit
    // rules out empty pixels and, at 100, still lies below the 112 of the half opaque row.
    for (int x = int(60 * scale); x < int(100 * scale) && !dark; ++x)
        for (int y = 0; y < image.height() && !dark; ++y)
            dark = qBlue(image.pixel(x, y)) < 60 && qAlpha(image.pixel(x, y)) > 100;
    QVERIFY(dark);
}

void TestStampTemplates::placeholders()
{
    const QString user = VyApplication::instance()->userName();
    QVERIFY(!user.isEmpty());
    const QString today = QDate::currentDate().toString("dd.MM.yyyy");
    // "$date$" stays as it is because placeholders are matched with their case, and the two years
    // side by side show that neighbours sharing no space are both replaced.
    const QString realized = VyPDFStampDynamicTextRealizer::realize("$Date$ $Username$ $date$ $Year$$Year$");
    // Run about midnight, the date may have moved on between the two reads.
    QVERIFY2(realized == today + " " + user + " $date$ " + QDate::currentDate().toString("yyyy").repeated(2)
                     || realized.startsWith(QDate::currentDate().toString("dd.MM.yyyy")),
             qPrintable(realized));
    // Only the form is checked, since the seconds may move on before a second reading of the
    // clock.
    QVERIFY(QRegularExpression("^\\d\\d:\\d\\d:\\d\\d$")
                    .match(VyPDFStampDynamicTextRealizer::realize("$Time$"))
                    .hasMatch());
}

int main(int argc, char **argv)
{
    // The application has to exist before the tests run, as they ask its instance for the user
    // name. The result of qExec is the number of failures, so the process ends with 0 only when
    // all tests pass.
    VyApplication app(argc, argv);
    TestStampTemplates test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_vypdfstamptemplates.moc"
