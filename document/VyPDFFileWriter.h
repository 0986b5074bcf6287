#pragma once

#include <fpdf_save.h>

#include <QString>

#include <memory>

class QBuffer;
class QDataStream;
class QIODevice;
class QSaveFile;

// The engine's write-block callback shared by both writers: appends the
// block to the writer's stream. Returns 1 when all bytes were written (also
// for an empty block), else 0.
int writeBlockToStream(FPDF_FILEWRITE *p_record, const void *p_data, unsigned long p_size);

// An engine file-write record that streams the engine's blocks into a
// device. Subclasses own the device.
class VyPDFStreamWriter : public FPDF_FILEWRITE
{
public:
    virtual ~VyPDFStreamWriter();

    QIODevice *device() const { return m_device; }
    QDataStream *stream() const { return m_stream.get(); }
    // The system's error number of the first call that failed (0: none).
    int systemError() const { return m_systemError; }
    // Keeps p_errno unless an error was noted before.
    void noteSystemError(int p_errno);

protected:
    VyPDFStreamWriter();
    // Takes the opened device into use; a device that is not open is not used.
    void attach(QIODevice *p_device);

private:
    QIODevice *m_device = nullptr;
    std::unique_ptr<QDataStream> m_stream;
    int m_systemError = 0;
};

// Writes a file without ever touching the target before the write is
// complete: the bytes go to a temporary file in the target's folder, which
// commit() renames over the target. A writer destroyed without commit(), or
// whose commit fails, removes its temporary file and leaves the target as it
// was.
class VyPDFFileWriter : public VyPDFStreamWriter
{
public:
    explicit VyPDFFileWriter(const QString &p_path);
    ~VyPDFFileWriter() override;

    bool isValid() const;
    // Replaces the target with the written bytes; false when anything of the
    // write failed (the target is then unchanged).
    bool commit();
    QString errorString() const;

private:
    std::unique_ptr<QSaveFile> m_file;
    // The temporary file, listed as a leftover of this run until it is
    // renamed over the target or removed.
    QString m_temporaryPath;
};

// Collects the engine's output in memory (for mailing a document).
class VyPDFMemWriter : public VyPDFStreamWriter
{
public:
    VyPDFMemWriter();
    ~VyPDFMemWriter() override;

    bool isValid() const;
    // The bytes written so far; null when there is no buffer.
    const char *data() const;
    qint64 size() const;

private:
    std::unique_ptr<QBuffer> m_buffer;
};
