/*
 * Passes the blocks the engine produces while saving to a Qt device: a QSaveFile for a file on
 * disk, a QBuffer for memory. The engine is given the base record with its WriteBlock pointer;
 * writeBlockToStream casts the record back to the writer and writes through the stream that
 * attach() made. A writer whose device did not open has no stream, so isValid() is to be asked
 * before saving, and commit() comes last for a file.
 */
#include "VyPDFFileWriter.h"

#include "VyRunLeftovers.h"

#include <QBuffer>
#include <QDataStream>
#include <QSaveFile>

#include <cerrno>
#include <limits>

int writeBlockToStream(FPDF_FILEWRITE *p_record, const void *p_data, unsigned long p_size)
{
    if (p_size == 0)
        return 1;
    if (!p_record || !p_data)
        return 0;
    auto *writer = static_cast<VyPDFStreamWriter *>(p_record);
    QIODevice *device = writer->device();
    QDataStream *stream = writer->stream();
    if (!device || !device->isOpen() || !stream)
        return 0;
    if (p_size > static_cast<unsigned long>(std::numeric_limits<int>::max()))
        return 0;
    const int size = int(p_size);
    // Cleared first, because a successful call leaves an old errno standing, which would then be
    // noted as the cause.
    errno = 0;
    const int written = stream->writeRawData(static_cast<const char *>(p_data), size);
    if (written == size && stream->status() == QDataStream::Ok)
        return 1;
    writer->noteSystemError(errno);
    return 0;
}

VyPDFStreamWriter::VyPDFStreamWriter()
{
    version = 1;
    WriteBlock = &writeBlockToStream;
}

VyPDFStreamWriter::~VyPDFStreamWriter() = default;

void VyPDFStreamWriter::noteSystemError(int p_errno)
{
    // Later errors are often consequences of the first, so the first non-zero number stays: 28
    // followed by 5 leaves 28.
    if (m_systemError == 0)
        m_systemError = p_errno;
}

void VyPDFStreamWriter::attach(QIODevice *p_device)
{
    if (!p_device || !p_device->isOpen())
        return;
    m_device = p_device;
    m_stream = std::make_unique<QDataStream>(p_device);
}

VyPDFFileWriter::VyPDFFileWriter(const QString &p_path)
{
    auto file = std::make_unique<QSaveFile>(p_path);
    errno = 0;
    if (!file->open(QIODevice::WriteOnly)) {
        noteSystemError(errno);
        return;
    }
    // QSaveFile tells only the target's name, so the temporary path is taken from the open
    // descriptor.
    m_temporaryPath = VyRunLeftovers::pathOfDescriptor(file->handle());
    VyRunLeftovers::track(m_temporaryPath);
    m_file = std::move(file);
    attach(m_file.get());
}

VyPDFFileWriter::~VyPDFFileWriter()
{
    // An uncommitted QSaveFile removes its temporary file when destroyed.
    if (m_file && m_file->isOpen())
        m_file->cancelWriting();
    VyRunLeftovers::untrack(m_temporaryPath);
}

bool VyPDFFileWriter::isValid() const
{
    return m_file && m_file->isOpen() && stream();
}

bool VyPDFFileWriter::commit()
{
    // A short write stays in the stream's status, so a single one is enough to give up the file
    // here.
    if (!isValid() || stream()->status() != QDataStream::Ok) {
        if (m_file && m_file->isOpen())
            m_file->cancelWriting();
        return false;
    }
    errno = 0;
    if (m_file->commit())
        return true;
    noteSystemError(errno);
    return false;
}

QString VyPDFFileWriter::errorString() const
{
    return m_file ? m_file->errorString() : QString();
}

VyPDFMemWriter::VyPDFMemWriter()
{
    auto buffer = std::make_unique<QBuffer>();
    if (!buffer->open(QIODevice::WriteOnly))
        return;
    m_buffer = std::move(buffer);
    attach(m_buffer.get());
}

VyPDFMemWriter::~VyPDFMemWriter() = default;

bool VyPDFMemWriter::isValid() const
{
    return m_buffer && m_buffer->isOpen() && stream();
}

const char *VyPDFMemWriter::data() const
{
    // The pointer goes stale with the next block written or the end of the writer.
    return m_buffer ? m_buffer->data().constData() : nullptr;
}

qint64 VyPDFMemWriter::size() const
{
    return m_buffer ? m_buffer->data().size() : 0;
}
