#ifndef BYTESOURCE_H
#define BYTESOURCE_H

#include <QByteArray>
#include <QFile>
#include <QString>

#include <memory>
#include <vector>

// Where the unchanged bytes of a document come from. Reads never fail: bytes the source
// cannot deliver (a file truncated under us, an I/O error) read as zero.
class ByteSource
{
public:
    virtual ~ByteSource() = default;
    virtual qint64 size() const = 0;
    virtual void read(qint64 pos, qint64 len, char *out) const = 0;
    // The bytes from pos as they lie in memory, and how many (at least 1), or nullptr when
    // the source has to copy them. Valid until the next call of the source.
    virtual const char *direct(qint64 pos, qint64 *len) const
    {
        Q_UNUSED(pos);
        Q_UNUSED(len);
        return nullptr;
    }
    // The descriptor of the file the bytes are read from, or -1: lets a save copy unchanged
    // stretches inside the kernel.
    virtual int fileHandle() const { return -1; }
    // True when this source reads the file at path (same device and inode).
    virtual bool isSameFile(const QString &path) const
    {
        Q_UNUSED(path);
        return false;
    }
    virtual bool isSameFile(int fd) const
    {
        Q_UNUSED(fd);
        return false;
    }
    // False when the bytes a read would deliver may differ from those the source held when
    // it was opened: a file changed in place, truncated or grown since.
    virtual bool isIntact() const { return true; }
};

class ArraySource : public ByteSource
{
public:
    explicit ArraySource(const QByteArray &data) : m_data(data) {}
    qint64 size() const override { return m_data.size(); }
    void read(qint64 pos, qint64 len, char *out) const override;
    const char *direct(qint64 pos, qint64 *len) const override;

private:
    QByteArray m_data;
};

// Reads a regular file on demand through a small page cache. It keeps its own handle open
// for its whole life, so the bytes stay reachable after the file is renamed over or removed.
class FileSource : public ByteSource
{
public:
    // Opening never blocks: a FIFO or device is refused after a non-blocking open. On failure
    // *error (when given) receives the errno of the failed open, or NotRegularFile.
    static std::unique_ptr<FileSource> open(const QString &path, int *error = nullptr);
    // A source of its own (own handle and file offset) on the file that fd has open.
    static std::unique_ptr<FileSource> openHandle(int fd, int *error = nullptr);
    static constexpr int NotRegularFile = -1;

    qint64 size() const override { return m_size; }
    void read(qint64 pos, qint64 len, char *out) const override;
    // The rest of the cached page that holds pos.
    const char *direct(qint64 pos, qint64 *len) const override;
    int fileHandle() const override { return m_fd; }
    bool isSameFile(const QString &path) const override;
    bool isSameFile(int fd) const override;
    // Size and nanosecond modification time of the open file still as they were at opening.
    bool isIntact() const override;
    ~FileSource() override;
    FileSource(const FileSource &) = delete;
    FileSource &operator=(const FileSource &) = delete;

    static constexpr qint64 PageSize = 64 * 1024;
    static constexpr int PageCount = 16;

private:
    FileSource() = default;
    void readDirect(qint64 pos, qint64 len, char *out) const;
    const char *page(qint64 index) const;

    struct Page
    {
        qint64 index = -1;
        quint64 lastUse = 0;
        std::vector<char> bytes;
    };

    static std::unique_ptr<FileSource> adopt(int fd, int *error);

    int m_fd = -1;
    qint64 m_size = 0;
    qint64 m_mtimeSec = 0;
    qint64 m_mtimeNsec = 0;
    mutable std::vector<Page> m_pages;
    mutable quint64 m_useCounter = 0;
};

#endif // BYTESOURCE_H
