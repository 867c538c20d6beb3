#include "files/safesave.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

QString errnoText(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

bool syncToDisk(QFile &tmp)
{
    if (tmp.isOpen())
        return tmp.flush() && ::fsync(tmp.handle()) == 0;
    // The writer closed the file itself: any descriptor of it can flush its data.
    if (!tmp.open(QIODevice::ReadOnly))
        return false;
    const bool synced = ::fsync(tmp.handle()) == 0;
    tmp.close();
    return synced;
}

// Makes the rename itself durable; a failure here cannot lose data any more.
void syncDirectory(const QString &path)
{
    const int fd = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(),
                          O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

// The file a save has to write: a symbolic link's final target (which may not exist yet).
QString resolveLinks(const QString &target)
{
    QString path = target;
    for (int depth = 0; depth < 40; ++depth) {
        const QFileInfo info(path);
        if (!info.isSymLink())
            return path;
        path = info.symLinkTarget();
    }
    return QString(); // a loop of links
}

bool writeAll(int fd, const char *data, qint64 len)
{
    while (len > 0) {
        const ssize_t n = ::write(fd, data, size_t(len));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        len -= n;
    }
    return true;
}

// Copies the complete temporary file over the target's own bytes, keeping its inode and so
// its hard links and owner. Space for a longer content is reserved first, so a full disk
// shows before any old byte is touched.
bool truncateTo(int fd, off_t size)
{
    return ::ftruncate(fd, size) == 0;
}

bool copyInPlace(const QString &tmpName, const QString &target, const struct stat &old,
                 QString *error, bool *touched)
{
    *touched = false;
    const int in = ::open(QFile::encodeName(tmpName).constData(), O_RDONLY | O_CLOEXEC);
    const int out = ::open(QFile::encodeName(target).constData(), O_WRONLY | O_CLOEXEC);
    struct stat st
    {};
    bool ok = in >= 0 && out >= 0 && ::fstat(in, &st) == 0;
    if (ok && st.st_size > old.st_size) {
        const int reserved = ::posix_fallocate(out, 0, st.st_size);
        if (reserved != 0) {
            ok = false;
            truncateTo(out, old.st_size); // give back what the reservation added
            errno = reserved;
        }
    }
    *touched = ok;
    static constexpr qint64 Chunk = 1 << 20;
    std::vector<char> buffer(Chunk);
    for (qint64 done = 0; ok && done < st.st_size;) {
        const ssize_t n = ::read(in, buffer.data(), size_t(Chunk));
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0 && writeAll(out, buffer.data(), n);
        done += n;
    }
    ok = ok && ::ftruncate(out, st.st_size) == 0 && ::fsync(out) == 0;
    if (!ok && error)
        *error = errnoText(errno);
    if (in >= 0)
        ::close(in);
    if (out >= 0)
        ::close(out);
    return ok;
}

} // namespace

bool saveThroughTemporary(const QString &target, const std::function<bool(QFile &)> &writeTo,
                          QString *writtenPath, QString *error)
{
    QString ignored;
    if (!error)
        error = &ignored;
    if (target.isEmpty()) {
        *error = errnoText(ENOENT);
        return false;
    }
    const QString path = resolveLinks(target);
    if (path.isEmpty()) {
        *error = errnoText(ELOOP);
        return false;
    }
    struct stat old
    {};
    const bool exists = ::stat(QFile::encodeName(path).constData(), &old) == 0;
    if (exists && !S_ISREG(old.st_mode)) {
        *error = S_ISDIR(old.st_mode)
                     ? errnoText(EISDIR)
                     : QCoreApplication::translate("MainWindow", "Not a regular file");
        return false;
    }

    QFile tmp(path + QLatin1String(temporarySuffix));
    // A stale temporary file is ours to replace; opening it only as a new file keeps the
    // bytes from following a symbolic link left under that name.
    if (QFileInfo(tmp.fileName()).isSymLink() || QFileInfo(tmp.fileName()).isFile())
        QFile::remove(tmp.fileName());
    // Unbuffered: a write cut short by a full disk or a size limit fails in the writer's own
    // call, with the reason, instead of later in a flush that no longer knows it.
    if (!tmp.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered)) {
        *error = tmp.errorString();
        return false;
    }

    bool ok = writeTo(tmp) && syncToDisk(tmp);
    if (!ok)
        *error = tmp.error() != QFileDevice::NoError ? tmp.errorString() : errnoText(errno);
    if (tmp.isOpen())
        tmp.close();
    if (ok && tmp.error() != QFileDevice::NoError) {
        ok = false;
        *error = tmp.errorString();
    }

    bool inPlace = false;
    if (ok && exists) {
        const QByteArray tmpName = QFile::encodeName(tmp.fileName());
        // Owner first: a change of owner clears the set-id bits that the mode then restores.
        if (::chown(tmpName.constData(), old.st_uid, old.st_gid) != 0)
            inPlace = true; // only the old inode can keep its owner
        ::chmod(tmpName.constData(), old.st_mode & 07777);
        inPlace = inPlace || old.st_nlink > 1;
    }

    if (ok && inPlace) {
        bool touched = false;
        ok = copyInPlace(tmp.fileName(), path, old, error, &touched);
        // Once the old bytes are partly overwritten, the new content stays beside the target.
        if (ok || !touched)
            tmp.remove();
    } else if (ok) {
        ok = std::rename(QFile::encodeName(tmp.fileName()).constData(),
                         QFile::encodeName(path).constData()) == 0;
        if (!ok) {
            *error = errnoText(errno);
            tmp.remove();
        }
    } else {
        tmp.remove();
    }
    if (!ok)
        return false;
    syncDirectory(path);
    if (writtenPath)
        *writtenPath = path;
    return true;
}

OutputKind checkOutputTarget(const QString &target, QString *error)
{
    QString ignored;
    if (!error)
        error = &ignored;
    if (target.isEmpty()) {
        *error = errnoText(ENOENT);
        return OutputKind::Refused;
    }
    const QString path = resolveLinks(target);
    if (path.isEmpty()) {
        *error = errnoText(ELOOP);
        return OutputKind::Refused;
    }
    const QByteArray name = QFile::encodeName(path);
    struct stat st
    {};
    if (::stat(name.constData(), &st) == 0) {
        if (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode)) {
            if (::faccessat(AT_FDCWD, name.constData(), W_OK, AT_EACCESS) != 0) {
                *error = errnoText(errno);
                return OutputKind::Refused;
            }
            return OutputKind::Stream;
        }
        if (!S_ISREG(st.st_mode)) {
            *error = S_ISDIR(st.st_mode)
                         ? errnoText(EISDIR)
                         : QCoreApplication::translate("MainWindow", "Not a regular file");
            return OutputKind::Refused;
        }
    } else if (errno != ENOENT) {
        *error = errnoText(errno);
        return OutputKind::Refused;
    }
    // The save writes a temporary file beside the target first, so the folder must take
    // a new file even when the target itself exists.
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    struct stat dir
    {};
    if (::stat(folder.constData(), &dir) != 0) {
        *error = errnoText(errno);
        return OutputKind::Refused;
    }
    if (!S_ISDIR(dir.st_mode)) {
        *error = errnoText(ENOTDIR);
        return OutputKind::Refused;
    }
    if (::faccessat(AT_FDCWD, folder.constData(), W_OK | X_OK, AT_EACCESS) != 0) {
        *error = errnoText(errno);
        return OutputKind::Refused;
    }
    return OutputKind::File;
}

bool writeToStream(const QString &target, const QByteArray &data, QString *error)
{
    QString ignored;
    if (!error)
        error = &ignored;
    // No O_CREAT: a name that stopped being a stream since the check is not made a file.
    const int fd = ::open(QFile::encodeName(target).constData(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        *error = errnoText(errno);
        return false;
    }
    const char *at = data.constData();
    qint64 left = data.size();
    bool ok = true;
    while (left > 0) {
        const ssize_t n = ::write(fd, at, size_t(left));
        if (n <= 0) {
            *error = errnoText(n < 0 ? errno : EIO);
            ok = false;
            break;
        }
        at += n;
        left -= n;
    }
    if (::close(fd) != 0 && ok) {
        *error = errnoText(errno);
        ok = false;
    }
    return ok;
}
