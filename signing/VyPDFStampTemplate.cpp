/*
 * Keeps stamp templates: reads and writes them as a binary stream, lays out their texts, paints
 * them to an image, and manages the list of built-in and user templates. The manager creates the
 * built-in ones first and then adds the user's from the store file, so a stored template cannot
 * take a built-in name. Templates are found by name, and after each change to the user's templates
 * the whole store is rewritten. Placeholders such as $Date$ stay in the template and are filled in
 * only when a text is laid out.
 */
#include "VyPDFStampTemplate.h"

#include "VyTemplateStream.h"

#include "VyApplication.h"
#include "VyFTDefaultFaces.h"
#include "VyFTFontDatabase.h"
#include "VyFTGlyphRun.h"
#include "VyFTLibrary.h"
#include "VyTextCharFormat.h"
#include "VyTextDocument.h"

#include <QDataStream>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QSaveFile>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// The smallest size of each record in the stream, which bounds its counts:
// QPointF and QSizeF are two doubles, QColor 11 bytes.
const int PointBytes = 16;
// A polygon without points still takes the 4 bytes of its own count.
const int PolygonBytes = 4;
// Line flag, line width, line colour, fill flag, fill colour and polygon count, 36 bytes together:
// 360 remaining bytes can hold at most 10 shapes.
const int ShapeBytes = 1 + 8 + 11 + 1 + 11 + 4;
// Position, the two length fields of text and font id, size and colour, 43 bytes together with
// both strings empty.
const int TextBytes = 16 + 4 + 4 + 8 + 11;

VyFTFontDatabase *fontDatabase()
{
    VyFTLibrary *library = VyFTLibrary::instance();
    return library ? library->database() : nullptr;
}

// Multiplies the colour's own alpha and cuts off the fraction: 224 at 0.5 gives 112. An opacity of
// 1 or more leaves the colour unchanged.
QColor withOpacity(QColor p_color, double p_opacity)
{
    if (p_opacity < 1.0)
        p_color.setAlpha(int(p_color.alpha() * p_opacity));
    return p_color;
}

} // namespace

// ---------------------------------------------------------------------------
// Texts

VyPDFStampTemplateText::VyPDFStampTemplateText()
{
    // Without a face the id stays empty, and faceHandle() searches for the default again when it
    // is called.
    if (const VyFTFontDBFace *face = vyArialOrHelveticaFace(fontDatabase()))
        fontId = face->fontId();
}

VyFTFaceHandle *VyPDFStampTemplateText::faceHandle() const
{
    VyFTFontDatabase *database = fontDatabase();
    VyFTCache *cache = VyFTLibrary::instance() ? VyFTLibrary::instance()->cache() : nullptr;
    if (!database || !cache)
        return nullptr;
    // An empty id, or one the font database does not know, falls back to the default face for this
    // call only; fontId itself is kept and is written back unchanged.
    const VyFTFontDBFace *face = fontId.isEmpty() ? nullptr : database->faceFromFontId(fontId);
    if (!face)
        face = vyArialOrHelveticaFace(database);
    return face ? cache->faceHandle(face, true) : nullptr;
}

// ---------------------------------------------------------------------------
// Templates

bool VyPDFStampTemplate::read(QDataStream &p_stream)
{
    using namespace VyTemplateBounds;
    bool tooLong = false;
    m_name = QString::fromUtf8(vyTemplateReadBoundedBytes(p_stream, MaxNameBytes, tooLong));
    p_stream >> m_size >> m_rotation;
    // A bad value only clears this flag, and reading goes on to the end of the record. The stream
    // then stands at the next record, so readFile() can skip this one and still read those behind
    // it.
    bool sane = saneSize(m_size) && std::isfinite(m_rotation);
    m_shapes.clear();
    m_texts.clear();
    qint64 points = 0;
    const qint32 shapes = vyTemplateReadCount(p_stream, ShapeBytes);
    sane = sane && shapes <= MaxParts;
    for (qint32 i = 0; i < shapes && p_stream.status() == QDataStream::Ok; ++i) {
        VyPDFStampTemplateShape shape;
        p_stream >> shape.stroke >> shape.strokeWidth >> shape.strokeColor >> shape.fill >> shape.fillColor;
        sane = sane && saneLength(shape.strokeWidth);
        const qint32 polygons = vyTemplateReadCount(p_stream, PolygonBytes);
        for (qint32 j = 0; j < polygons && p_stream.status() == QDataStream::Ok; ++j) {
            const qint32 count = vyTemplateReadCount(p_stream, PointBytes);
            // Counts the points of all shapes together, plus one per polygon, so that masses of
            // empty polygons reach the limit too: three polygons of 4 points count 15. The 64-bit
            // sum does not overflow when a count is huge, and a negative count adds only the one.
            points += std::max(count, 0) + 1;
            sane = sane && points <= MaxPoints;
            QVector<QPointF> polygon;
            // What an oversized record holds is passed over, not kept.
            if (sane)
                polygon.reserve(std::max(count, 0));
            for (qint32 k = 0; k < count && p_stream.status() == QDataStream::Ok; ++k) {
                QPointF point;
                p_stream >> point;
                sane = sane && sanePoint(point);
                if (sane)
                    polygon.append(point);
            }
            if (sane)
                shape.polygons.append(polygon);
        }
        if (sane)
            m_shapes.append(shape);
    }
    const qint32 texts = vyTemplateReadCount(p_stream, TextBytes);
    sane = sane && texts <= MaxParts;
    for (qint32 i = 0; i < texts && p_stream.status() == QDataStream::Ok; ++i) {
        VyPDFStampTemplateText text;
        p_stream >> text.position;
        text.text = QString::fromUtf8(vyTemplateReadBoundedBytes(p_stream, MaxTextBytes, tooLong));
        text.fontId = vyTemplateReadBoundedBytes(p_stream, MaxPathBytes, tooLong);
        p_stream >> text.size >> text.color;
        // A text size has to be above 0, while a line width of a shape has no such extra
        // condition.
        sane = sane && sanePoint(text.position) && saneLength(text.size) && text.size > 0;
        if (sane)
            m_texts.append(text);
    }
    // A stream that ended early is not part of this result, so the caller has to check the stream
    // status as well. After false the template may hold only some of its parts and should be
    // dropped.
    return sane && !tooLong;
}

// The order and types of the fields have to match read() exactly, since the stream holds no field
// names. The caller sets the stream version before the first record.
void VyPDFStampTemplate::write(QDataStream &p_stream) const
{
    vyTemplateWriteBytes(p_stream, m_name.toUtf8());
    p_stream << m_size << m_rotation;
    p_stream << qint32(m_shapes.size());
    for (const VyPDFStampTemplateShape &shape : m_shapes) {
        p_stream << shape.stroke << shape.strokeWidth << shape.strokeColor << shape.fill << shape.fillColor;
        p_stream << qint32(shape.polygons.size());
        for (const QVector<QPointF> &polygon : shape.polygons) {
            p_stream << qint32(polygon.size());
            for (const QPointF &point : polygon)
                p_stream << point;
        }
    }
    p_stream << qint32(m_texts.size());
    for (const VyPDFStampTemplateText &text : m_texts) {
        p_stream << text.position;
        vyTemplateWriteBytes(p_stream, text.text.toUtf8());
        vyTemplateWriteBytes(p_stream, text.fontId);
        p_stream << text.size << text.color;
    }
}

// Gives null when no font face can be had, so callers skip such a text. Placeholders are filled in
// with the values of this moment: two layouts of the same text can differ if it holds $Time$.
std::unique_ptr<VyTextDocument> VyPDFStampTemplate::layoutText(const VyPDFStampTemplateText &p_text, double p_opacity)
{
    VyFTFaceHandle *face = p_text.faceHandle();
    if (!face)
        return nullptr;
    auto document = std::make_unique<VyTextDocument>();
    document->setSizeMode(VyTextDocument::FitContent);
    document->setRenderMode(0);
    document->setTabStopDistance(30.0);
    document->setVerticalTextAlignment(VyTextAlignTop);
    document->setPlainText(VyPDFStampDynamicTextRealizer::realize(p_text.text));
    VyTextCharFormat format = document->defaultCharFormat();
    format.setColor(withOpacity(p_text.color, p_opacity));
    format.setFaceHandle(face);
    format.setSize(p_text.size);
    document->setCharFormatAll(format);
    document->updateLayout(true);
    return document;
}

// Paints the template upright at its own size; the stored rotation is not applied here. The
// opacity affects shapes and texts but not the background.
QImage VyPDFStampTemplate::toImage(double p_scale, const QColor &p_background, double p_opacity) const
{
    if (!(p_scale > 0) || !(p_opacity > 0))
        return QImage();
    const double opacity = std::min(p_opacity, 1.0);
    // Fractions of a pixel are cut off: 150 x 50 at scale 1.5 gives 225 x 75, while at 0.01 it
    // gives 1 x 0, which makes a null image and ends the method.
    QImage image(int(m_size.width() * p_scale), int(m_size.height() * p_scale), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return image;
    image.fill(p_background);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    for (const VyPDFStampTemplateShape &shape : m_shapes) {
        const VyStampShapeLayer layer = VyStampShape::layerFromShape(shape, p_scale);
        // The fill comes before the line, so the inner half of the line is not covered by it. All
        // shapes are painted before the first text for the same reason.
        if (shape.fill && shape.fillColor.alpha() > 0)
            painter.fillPath(layer.path, QBrush(withOpacity(layer.brush.color(), opacity)));
        if (shape.stroke && shape.strokeWidth > 0 && shape.strokeColor.alpha() > 0) {
            QPen pen = layer.pen;
            pen.setColor(withOpacity(pen.color(), opacity));
            painter.strokePath(layer.path, pen);
        }
    }
    for (const VyPDFStampTemplateText &text : m_texts) {
        std::unique_ptr<VyTextDocument> document = layoutText(text, opacity);
        if (!document)
            continue;
        // The text is laid out in unscaled template points and enlarged only here, so its layout
        // does not depend on p_scale. Points are scaled first and then moved: at scale 2 a text at
        // (10, 5) starts at (20, 10).
        QTransform transform;
        transform.translate(p_scale * text.position.x(), p_scale * text.position.y());
        transform.scale(p_scale, p_scale);
        document->paint(&painter, transform, nullptr, -1);
    }
    painter.end();
    return image;
}

// ---------------------------------------------------------------------------
// Manager

VyPDFStampTemplateManager::VyPDFStampTemplateManager(const QString &p_storePath) : m_storePath(p_storePath)
{
    // Without an application object the path stays empty; nothing is read then, and writeFile()
    // refuses to write.
    if (m_storePath.isEmpty())
        if (VyApplication *application = VyApplication::instance())
            m_storePath = application->appDataFilePath(QStringLiteral("stamp.tmpl"));
    addBuiltinTemplates();
    if (!m_storePath.isEmpty() && QFile::exists(m_storePath))
        readFile(m_storePath, VyPDFStampTemplate::User);
}

VyPDFStampTemplateManager::~VyPDFStampTemplateManager()
{
    // The flag is set here only if the last attempt in storeChange() failed, so this is one more
    // try and not the regular way of saving.
    if (m_modified)
        writeFile();
}

// The pointers still belong to the manager. Adding templates leaves them valid, because each
// template is allocated on its own, but removing a template ends the life of its pointer.
QList<const VyPDFStampTemplate *> VyPDFStampTemplateManager::templates() const
{
    QList<const VyPDFStampTemplate *> list;
    for (const auto &entry : m_templates)
        list.append(entry.get());
    return list;
}

void VyPDFStampTemplateManager::addBuiltinTemplates()
{
    const VyFTFontDBFace *face = nullptr;
    VyFTFaceHandle *handle = vyArialBoldOrHelveticaBoldHandle(&face);
    // Without a bold face there are no built-in templates at all: their texts could be neither
    // measured nor centred.
    if (!handle)
        return;
    const QColor blue(68, 140, 255, 224), lightBlue(189, 214, 255, 224);
    const QColor orange(255, 143, 73, 224), lightOrange(255, 215, 190, 224);
    const struct
    {
        QString text;
        bool orange;
    } builtins[] = {{tr("Sign here"), false},    {tr("Approved"), false},   {tr("Not approved"), true},
                    {tr("Draft"), false},        {tr("Final"), false},      {tr("Done"), false},
                    {tr("Confidential"), false}, {tr("For public"), false}, {tr("Not for public"), true},
                    {tr("For opinion"), false},  {tr("Invalid"), true}};
    // The translated text serves as the template's name too, so a built-in template is found only
    // under its name in the language it was created in.
    for (const auto &builtin : builtins)
        createBuiltinTemplate(builtin.text, builtin.text, handle, face->fontId(), builtin.orange ? orange : blue,
                              builtin.orange ? lightOrange : lightBlue);
}

void VyPDFStampTemplateManager::createBuiltinTemplate(const QString &p_name, const QString &p_text,
                                                      VyFTFaceHandle *p_face, const QByteArray &p_fontId,
                                                      const QColor &p_dark, const QColor &p_light)
{
    auto stamp = std::make_unique<VyPDFStampTemplate>(p_name, VyPDFStampTemplate::BuiltIn);
    stamp->setSize(QSizeF(150, 50));
    stamp->setRotation(-10.0);
    const QSizeF size = stamp->size();
    double fontSize = 20.0;
    double width = measureText(p_text, p_face, fontSize).width();
    // The text may take 90 percent of the width, here 135 of 150. If it measures 160 at size 20
    // and shrinks evenly, it is still 136 at 17 and fits with 128 at 16. The loop stops at size 5
    // even if the text is still too wide.
    while (width > 0.9 * size.width() && fontSize > 5.0) {
        fontSize -= 1.0;
        width = measureText(p_text, p_face, fontSize).width();
    }
    VyPDFStampTemplateText text;
    text.text = p_text;
    text.fontId = p_fontId;
    text.size = fontSize;
    text.color = p_light;
    // The position is the top left corner of the text, with the font size taken as its height: a
    // width of 100 at size 20 gives (25, 15) in the 150 x 50 box.
    text.position = QPointF(size.width() / 2 - width / 2, size.height() / 2 - fontSize / 2);
    stamp->setTexts({text});
    const VyStampShapeLayers layers = VyStampShape::buildLayers(size, 4, 45, 5, 0.05, false, 0, p_dark, true, p_dark,
                                                                true, 0.2, 0.4, false, 0, 0);
    // Of the layers built above, only the shape and the outer line are kept, in this order, so
    // that the line is painted over the shape.
    stamp->setShapes(
            {VyStampShape::shapeFromLayer(layers.shape, 1.0), VyStampShape::shapeFromLayer(layers.outerLine, 1.0)});
    m_templates.push_back(std::move(stamp));
}

// Looks at built-in and user templates alike and compares exactly, so "Draft" and "draft" are two
// names.
bool VyPDFStampTemplateManager::contains(const QString &p_name) const
{
    return std::any_of(m_templates.begin(), m_templates.end(),
                       [&p_name](const auto &p_entry) { return p_entry->name() == p_name; });
}

bool VyPDFStampTemplateManager::isUserTemplate(const QString &p_name) const
{
    return std::any_of(m_templates.begin(), m_templates.end(), [&p_name](const auto &p_entry) {
        return p_entry->kind() == VyPDFStampTemplate::User && p_entry->name() == p_name;
    });
}

// Stores a copy, so the caller keeps its own template. True means that the template is in the
// list, even if the store could not be written. A template without a name is refused because
// readFile() would leave it out at the next start.
bool VyPDFStampTemplateManager::addUserTemplate(const VyPDFStampTemplate &p_template)
{
    if (p_template.name().isEmpty() || p_template.kind() != VyPDFStampTemplate::User || contains(p_template.name()))
        return false;
    m_templates.push_back(std::make_unique<VyPDFStampTemplate>(p_template));
    storeChange();
    return true;
}

bool VyPDFStampTemplateManager::removeUserTemplate(const QString &p_name)
{
    for (auto it = m_templates.rbegin(); it != m_templates.rend(); ++it) {
        if ((*it)->kind() == VyPDFStampTemplate::User && (*it)->name() == p_name) {
            // A reverse iterator's base() points one element further on, so the iterator is
            // advanced first: for the element at index 2, it.base() is index 3 and
            // std::next(it).base() is index 2. The loop has to end here, as erasing invalidates
            // its iterators.
            m_templates.erase(std::next(it).base());
            storeChange();
            return true;
        }
    }
    return false;
}

void VyPDFStampTemplateManager::removeAllUserTemplates()
{
    const size_t before = m_templates.size();
    m_templates.erase(std::remove_if(m_templates.begin(), m_templates.end(),
                                     [](const auto &p_entry) { return p_entry->kind() == VyPDFStampTemplate::User; }),
                      m_templates.end());
    // The store is rewritten only if a template really went.
    if (m_templates.size() != before)
        storeChange();
}

void VyPDFStampTemplateManager::storeChange()
{
    // Written at once, so that a session ending without its exit keeps
    // the change; a store that cannot be written now is tried again when
    // the manager goes.
    m_modified = !writeFile();
}

void VyPDFStampTemplateManager::setCurrentTemplate(const QString &p_name)
{
    // An unknown name clears the choice and does not keep the earlier one.
    m_currentName = contains(p_name) ? p_name : QString();
}

const VyPDFStampTemplate *VyPDFStampTemplateManager::currentTemplate() const
{
    // The choice is kept as a name and looked up on each call, so once the chosen template is
    // removed the result is null and not a dangling pointer.
    for (const auto &entry : m_templates)
        if (entry->name() == m_currentName)
            return entry.get();
    return nullptr;
}

void VyPDFStampTemplateManager::readFile(const QString &p_path, int p_kind)
{
    QFile file(p_path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    VyTemplateStoreReading reading(file);
    QDataStream &stream = reading.stream();
    // The version has to be the one writeFile() sets, because it decides how Qt encodes its own
    // types.
    stream.setVersion(StreamVersion);
    qint32 count = 0;
    stream >> count;
    // User templates already in the list count towards the limit, so it holds for the whole list
    // and not per file.
    int users = int(std::count_if(m_templates.begin(), m_templates.end(),
                                  [](const auto &p_entry) { return p_entry->kind() == VyPDFStampTemplate::User; }));
    // A count beyond the records present ends with the data.
    for (qint32 i = 0; i < count && stream.status() == QDataStream::Ok && !stream.atEnd(); ++i) {
        if (users >= VyTemplateBounds::MaxRecords) {
            reading.noteLeftOut();
            break;
        }
        auto stamp = std::make_unique<VyPDFStampTemplate>(QString(), p_kind);
        const bool sane = stamp->read(stream);
        // A record cut short or claiming more than the file holds is
        // dropped with what follows it.
        if (stream.status() != QDataStream::Ok)
            break;
        // read() has passed over the whole record, so the next one can still be read. The omission
        // is noted for the message built at the end.
        if (!sane || stamp->name().isEmpty()) {
            reading.noteLeftOut();
            continue;
        }
        // The template already in the list wins, whether built-in or read earlier; a duplicate is
        // dropped without being noted as left out.
        if (contains(stamp->name()))
            continue;
        m_templates.push_back(std::move(stamp));
        ++users;
    }
    m_readProblem = reading.problem(QFileInfo(p_path).fileName());
}

QString VyPDFStampTemplateManager::takeReadProblem()
{
    // Hands the message out once: the stored one is emptied in the same step, so a second call
    // returns an empty string.
    return std::exchange(m_readProblem, QString());
}

bool VyPDFStampTemplateManager::writeFile() const
{
    // QSaveFile writes to a temporary file and replaces the store only on commit(), so a failed or
    // interrupted write leaves the earlier store as it was.
    QSaveFile file(m_storePath);
    if (m_storePath.isEmpty() || !file.open(QIODevice::WriteOnly))
        return false;
    QDataStream stream(&file);
    stream.setVersion(StreamVersion);
    QList<const VyPDFStampTemplate *> user;
    for (const auto &entry : m_templates)
        if (entry->kind() == VyPDFStampTemplate::User)
            user.append(entry.get());
    // Built-in templates are created anew at each start and are not stored. They are filtered out
    // before the count is written, because the count has to equal the number of records that
    // follow.
    stream << qint32(user.size());
    for (const VyPDFStampTemplate *entry : qAsConst(user))
        entry->write(stream);
    // The order matters: commit() is reached only if the stream had no error, otherwise the
    // temporary file is thrown away.
    return stream.status() == QDataStream::Ok && file.commit();
}

// ---------------------------------------------------------------------------
// Placeholders

QString VyPDFStampDynamicTextRealizer::realize(const QString &p_text)
{
    // One moment is used for all placeholders, so a date and a time in the same text cannot fall
    // on either side of midnight. "Approved $Date$" on 5 March 2024 gives "Approved 05.03.2024".
    const QDateTime now = QDateTime::currentDateTime();
    QString text = p_text;
    text.replace(QStringLiteral("$Date$"), now.toString(QStringLiteral("dd.MM.yyyy")));
    text.replace(QStringLiteral("$Time$"), now.toString(QStringLiteral("hh:mm:ss")));
    text.replace(QStringLiteral("$Year$"), now.toString(QStringLiteral("yyyy")));
    // The user name is asked for only when the text needs it, and is empty without an application
    // object. Being filled in last, a name that itself contains "$Date$" is left as it is.
    if (text.contains(QStringLiteral("$Username$"))) {
        VyApplication *application = VyApplication::instance();
        text.replace(QStringLiteral("$Username$"), application ? application->userName() : QString());
    }
    return text;
}
