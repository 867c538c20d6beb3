#include "bytesource.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

std::unique_ptr<FileSource> FileSource::open(const QString &path, int *error)
{
    // Without O_NONBLOCK opening a FIFO would wait for a writer for ever.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (error)
            *error = errno;
        return nullptr;
    }
    return adopt(fd, error);
}

std::unique_ptr<FileSource> FileSource::openHandle(int fd, int *error)
{
    // A new open file description: reading must not move the caller's file offset.
    const QByteArray proc = "/proc/self/fd/" + QByteArray::number(fd);
    struct stat st
    {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (error)
            *error = NotRegularFile;
        return nullptr;
    }
    const int own = ::open(proc.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (own < 0) {
        if (error)
            *error = errno;
        return nullptr;
    }
    return adopt(own, error);
}

std::unique_ptr<FileSource> FileSource::adopt(int fd, int *error)
{
    struct stat st
    {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        if (error)
            *error = NotRegularFile;
        return nullptr;
    }
    // Non-blocking mode served only the opening.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    // Plain reads at an offset: the page cache is our buffer, a second one would only copy.
    std::unique_ptr<FileSource> source(new FileSource);
    source->m_fd = fd;
    source->m_size = st.st_size;
    source->m_mtimeSec = st.st_mtim.tv_sec;
    source->m_mtimeNsec = st.st_mtim.tv_nsec;
    source->m_pages.resize(PageCount);
    return source;
}

FileSource::~FileSource()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool FileSource::isIntact() const
{
    struct stat st
    {};
    return ::fstat(m_fd, &st) == 0 && st.st_size == m_size && st.st_mtim.tv_sec == m_mtimeSec &&
           st.st_mtim.tv_nsec == m_mtimeNsec;
}

void FileSource::readDirect(qint64 pos, qint64 len, char *out) const
{
    qint64 done = 0;
    while (done < len) {
        const ssize_t n = ::pread(m_fd, out + done, size_t(len - done), off_t(pos + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += n;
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
    if (fd < 0 || fstat(m_fd, &mine) != 0 || fstat(fd, &other) != 0)
        return false;
    return mine.st_dev == other.st_dev && mine.st_ino == other.st_ino;
}

bool FileSource::isSameFile(const QString &path) const
{
    struct stat mine
    {};
    struct stat other
    {};
    if (fstat(m_fd, &mine) != 0 || stat(QFile::encodeName(path).constData(), &other) != 0)
        return false;
    return mine.st_dev == other.st_dev && mine.st_ino == other.st_ino;
}
