#include "bytesource.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>

void ArraySource::read(qint64 pos, qint64 len, char *out) const
{
    const qint64 avail = std::clamp<qint64>(m_data.size() - pos, 0, len);
    if (avail > 0)
        std::memcpy(out, m_data.constData() + pos, size_t(avail));
    if (avail < len)
        std::memset(out + avail, 0, size_t(len - avail));
}

const char *ArraySource::direct(qint64 pos, qint64 *len) const
{
    if (pos < 0 || pos >= m_data.size())
        return nullptr;
    *len = m_data.size() - pos;
    return m_data.constData() + pos;
}

std::unique_ptr<FileSource> FileSource::open(const QString &path)
{
    std::unique_ptr<FileSource> source(new FileSource);
    source->m_file.setFileName(path);
    // Unbuffered: the page cache is our buffer, a second one would only copy twice.
    if (!source->m_file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return nullptr;
    source->m_size = source->m_file.size();
    source->m_pages.resize(PageCount);
    return source;
}

void FileSource::readDirect(qint64 pos, qint64 len, char *out) const
{
    qint64 done = 0;
    if (m_file.seek(pos)) {
        while (done < len) {
            const qint64 n = m_file.read(out + done, len - done);
            if (n <= 0)
                break;
            done += n;
        }
    }
    if (done < len)
        std::memset(out + done, 0, size_t(len - done));
}

const char *FileSource::page(qint64 index) const
{
    Page *victim = &m_pages.front();
    for (Page &p : m_pages) {
        if (p.index == index) {
            p.lastUse = ++m_useCounter;
            return p.bytes.data();
        }
        if (p.lastUse < victim->lastUse)
            victim = &p;
    }
    victim->bytes.resize(size_t(PageSize));
    readDirect(index * PageSize, PageSize, victim->bytes.data());
    victim->index = index;
    victim->lastUse = ++m_useCounter;
    return victim->bytes.data();
}

void FileSource::read(qint64 pos, qint64 len, char *out) const
{
    if (len >= PageSize) {
        readDirect(pos, len, out);
        return;
    }
    while (len > 0) {
        const qint64 index = pos / PageSize;
        const qint64 offset = pos % PageSize;
        const qint64 n = std::min(len, PageSize - offset);
        std::memcpy(out, page(index) + offset, size_t(n));
        out += n;
        pos += n;
        len -= n;
    }
}

const char *FileSource::direct(qint64 pos, qint64 *len) const
{
    if (pos < 0 || pos >= m_size)
        return nullptr;
    const qint64 offset = pos % PageSize;
    *len = std::min(PageSize - offset, m_size - pos);
    return page(pos / PageSize) + offset;
}

bool FileSource::isSameFile(int fd) const
{
    struct stat mine
    {};
    struct stat other
    {};
    if (fd < 0 || fstat(m_file.handle(), &mine) != 0 || fstat(fd, &other) != 0)
        return false;
    return mine.st_dev == other.st_dev && mine.st_ino == other.st_ino;
}

bool FileSource::isSameFile(const QString &path) const
{
    struct stat mine
    {};
    struct stat other
    {};
    if (fstat(m_file.handle(), &mine) != 0 ||
        stat(QFile::encodeName(path).constData(), &other) != 0)
        return false;
    return mine.st_dev == other.st_dev && mine.st_ino == other.st_ino;
}
