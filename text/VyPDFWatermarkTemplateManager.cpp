/*
 * Keeps a list of named watermark templates, each a watermark document serialised to bytes. The
 * constructor adds the built-in ones, then appends the user's from the store file; changes touch
 * only the list and set a modified flag, and the destructor writes the file when that flag is set.
 * Names are the lookup key, so both loading and adding refuse a name already present. The same
 * stream version is set for the file and for the template bytes, and reader and writer must keep
 * to it.
 */
#include "VyPDFWatermarkTemplateManager.h"

#include "VyApplication.h"
#include "VyFTDefaultFaces.h"
#include "VyFTFontDatabase.h"
#include "VyFTLibrary.h"
#include "VyTextBlockFormat.h"
#include "VyTextCharFormat.h"
#include "VyTextDocument.h"

#include <QDataStream>
#include <QFile>
#include <QSaveFile>

#include <algorithm>

#include <memory>

namespace {

// A length-prefixed byte block of the store; false at the end of the data
// or for a length beyond what is left.
bool readBlock(QDataStream &p_stream, qint64 p_left, QByteArray *p_bytes)
{
    qint32 length = 0;
    p_stream >> length;
    if (p_stream.status() != QDataStream::Ok)
        return false;
    // A zero or negative length counts as an empty block and succeeds, so the old content of the
    // output is cleared first.
    p_bytes->clear();
    if (length <= 0)
        return true;
    // Tested before the resize, so that a damaged length cannot ask for a huge buffer. The caller
    // measures p_left before the four-byte prefix is read: with p_left 10 and length 8 this test
    // passes, but only 6 bytes remain and the count returned by readRawData makes the result
    // false.
    if (length > p_left)
        return false;
    p_bytes->resize(length);
    return p_stream.readRawData(p_bytes->data(), length) == length;
}

void writeBlock(QDataStream &p_stream, const QByteArray &p_bytes)
{
    // The length is written even for an empty block, because readBlock expects a prefix for each
    // one.
    p_stream << qint32(p_bytes.size());
    if (!p_bytes.isEmpty())
        p_stream.writeRawData(p_bytes.constData(), p_bytes.size());
}

QByteArray templateBytes(const VyPDFDocumentPrivateData::WatermarkTextDocument &p_document)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setVersion(VyPDFWatermarkTemplateManager::StreamVersion);
    p_document.write(stream, true);
    if (p_document.imagePath() == p_document.openableImagePath())
        return bytes;
    // A picture path read from a document is never handed on: a template's
    // picture is opened when the template is used, so the template keeps
    // only the text of such a watermark.
    VyPDFDocumentPrivateData::WatermarkTextDocument textOnly;
    QDataStream reader(bytes);
    reader.setVersion(VyPDFWatermarkTemplateManager::StreamVersion);
    textOnly.read(reader, true);
    textOnly.setImagePath(QString());
    textOnly.setImageSize(QSize(-1, -1));
    // The recursion ends only when the two paths agree, so the path has to be cleared before this
    // call.
    return templateBytes(textOnly);
}

} // namespace

// An empty path selects the default store; without an application object it stays empty, and
// reading and writing then do nothing. The built-in templates go in first, so that a stored
// template of the same name is skipped.
VyPDFWatermarkTemplateManager::VyPDFWatermarkTemplateManager(const QString &p_storePath) : m_storePath(p_storePath)
{
    if (m_storePath.isEmpty())
        if (VyApplication *application = VyApplication::instance())
            m_storePath = application->appDataFilePath(QStringLiteral("watermark.tmpl"));
    addBuiltinTemplates();
    readFile(VyPDFWatermarkTemplate::User);
}

VyPDFWatermarkTemplateManager::~VyPDFWatermarkTemplateManager()
{
    if (m_modified)
        writeFile();
}

void VyPDFWatermarkTemplateManager::addBuiltinTemplates()
{
    // Without the bold face there are no built-in templates at all.
    VyFTFaceHandle *handle = vyArialBoldOrHelveticaBoldHandle();
    if (!handle)
        return;
    // The translated word is both the text and the template's name, so lookups by name depend on
    // the current translation.
    for (const QString &word : {tr("confidential"), tr("Draft"), tr("Original")}) {
        VyTextDocument text;
        text.setSizeMode(VyTextDocument::FitContent);
        text.setPlainText(word);
        VyTextCharFormat charFormat = text.defaultCharFormat();
        charFormat.setFaceHandle(handle);
        charFormat.setSize(50.0);
        charFormat.setColor(QColor(255, 128, 64, 96));
        text.setCharFormatAll(charFormat);
        VyTextBlockFormat blockFormat;
        blockFormat.setAlignment(1);
        text.setBlockFormatAll(blockFormat);
        // The occupied size below is read from this layout, so the update has to follow the last
        // format change.
        text.updateLayout(true);
        const QSizeF occupied = text.occupiedSizePt();
        // The box is one point wider than the text: an occupied width of 200 gives a box of 201.
        const QSizeF size(occupied.width() + 1.0, occupied.height());
        VyPDFDocumentPrivateData::WatermarkTextDocument watermark;
        watermark.setPlacement(8);
        watermark.setRotation(45.0);
        watermark.setTextData(text.toByteArray());
        watermark.setBoxSize(size);
        watermark.setSize(size);
        m_templates.append({word, templateBytes(watermark), VyPDFWatermarkTemplate::BuiltIn});
    }
}

void VyPDFWatermarkTemplateManager::readFile(int p_kind)
{
    QFile file(m_storePath);
    if (m_storePath.isEmpty() || !file.exists() || !file.open(QIODevice::ReadOnly))
        return;
    QDataStream stream(&file);
    stream.setVersion(StreamVersion);
    qint32 count = 0;
    stream >> count;
    // The count is only an upper limit. If it says 5 and the data ends after 3 complete entries,
    // those 3 stay in the list and the rest is given up; a negative count reads nothing.
    for (qint32 i = 0; i < count && stream.status() == QDataStream::Ok; ++i) {
        QByteArray name;
        QByteArray data;
        if (!readBlock(stream, file.bytesAvailable(), &name) || !readBlock(stream, file.bytesAvailable(), &data))
            return;
        const QString decoded = QString::fromUtf8(name);
        // The first holder of a name wins, whether built in or read earlier from the same file.
        if (!contains(decoded))
            m_templates.append({decoded, data, p_kind});
    }
}

bool VyPDFWatermarkTemplateManager::writeFile() const
{
    // QSaveFile writes to a temporary file and replaces the store only on commit(), so a failed
    // write leaves the previous store as it was.
    QSaveFile file(m_storePath);
    if (m_storePath.isEmpty() || !file.open(QIODevice::WriteOnly))
        return false;
    QDataStream stream(&file);
    stream.setVersion(StreamVersion);
    // The entries are gathered first because their number precedes them in the file. The pointers
    // stay valid as the list is not changed here.
    QList<const VyPDFWatermarkTemplate *> user;
    for (const VyPDFWatermarkTemplate &entry : m_templates)
        if (entry.kind == VyPDFWatermarkTemplate::User)
            user.append(&entry);
    stream << qint32(user.size());
    for (const VyPDFWatermarkTemplate *entry : qAsConst(user)) {
        writeBlock(stream, entry->name.toUtf8());
        writeBlock(stream, entry->data);
    }
    return stream.status() == QDataStream::Ok && file.commit();
}

// Refuses a null document, an empty name and a name in use by either kind. The document is
// serialised at once, so later changes to it do not reach the template.
bool VyPDFWatermarkTemplateManager::addUserTemplate(const QString &p_name,
                                                    const VyPDFDocumentPrivateData::WatermarkTextDocument *p_document)
{
    if (!p_document || p_name.isEmpty() || contains(p_name))
        return false;
    m_templates.append({p_name, templateBytes(*p_document), VyPDFWatermarkTemplate::User});
    m_modified = true;
    return true;
}

bool VyPDFWatermarkTemplateManager::removeUserTemplate(const QString &p_name)
{
    // Built-in templates are passed over, so asking for one by name returns false. Returning right
    // after the removal is enough, as names are unique.
    for (int i = m_templates.size() - 1; i >= 0; --i) {
        if (m_templates.at(i).kind == VyPDFWatermarkTemplate::User && m_templates.at(i).name == p_name) {
            m_templates.removeAt(i);
            m_modified = true;
            return true;
        }
    }
    return false;
}

void VyPDFWatermarkTemplateManager::removeAllUserTemplates()
{
    const int before = m_templates.size();
    m_templates.erase(std::remove_if(m_templates.begin(), m_templates.end(),
                                     [](const VyPDFWatermarkTemplate &p_entry) {
                                         return p_entry.kind == VyPDFWatermarkTemplate::User;
                                     }),
                      m_templates.end());
    // The flag is set only when something went, which spares the destructor a needless write.
    if (m_templates.size() != before)
        m_modified = true;
}

bool VyPDFWatermarkTemplateManager::contains(const QString &p_name) const
{
    return std::any_of(m_templates.begin(), m_templates.end(),
                       [&p_name](const VyPDFWatermarkTemplate &p_entry) { return p_entry.name == p_name; });
}

bool VyPDFWatermarkTemplateManager::isUserTemplate(const QString &p_name) const
{
    return std::any_of(m_templates.begin(), m_templates.end(), [&p_name](const VyPDFWatermarkTemplate &p_entry) {
        return p_entry.kind == VyPDFWatermarkTemplate::User && p_entry.name == p_name;
    });
}

// Builds a new document from the stored bytes on each call; the caller owns it. The result is null
// for an unknown name or when the bytes cannot be read completely.
VyPDFDocumentPrivateData::WatermarkTextDocument *VyPDFWatermarkTemplateManager::createWatermarkDocument(
        const QString &p_name) const
{
    for (const VyPDFWatermarkTemplate &entry : m_templates) {
        if (entry.name != p_name)
            continue;
        // This QDataStream constructor needs a non-const byte array, hence the local copy.
        QByteArray data = entry.data;
        QDataStream stream(&data, QIODevice::ReadOnly);
        stream.setVersion(StreamVersion);
        auto document = std::make_unique<VyPDFDocumentPrivateData::WatermarkTextDocument>();
        document->read(stream, true);
        // After a failed read the unique pointer still owns the half-filled document and deletes
        // it.
        return stream.status() == QDataStream::Ok ? document.release() : nullptr;
    }
    return nullptr;
}
