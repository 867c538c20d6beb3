#include "safesave.h"

#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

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

} // namespace

bool saveThroughTemporary(const QString &target, const std::function<bool(QFile &)> &writeTo)
{
    if (target.isEmpty())
        return false;
    QFile tmp(target + QLatin1String(temporarySuffix));
    // A stale temporary file is ours to replace; opening it only as a new file keeps the
    // bytes from following a symbolic link left under that name.
    if (QFileInfo(tmp.fileName()).isSymLink() || QFileInfo(tmp.fileName()).isFile())
        QFile::remove(tmp.fileName());
    if (!tmp.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;

    bool ok = writeTo(tmp) && syncToDisk(tmp);
    if (tmp.isOpen())
        tmp.close();
    ok = ok && tmp.error() == QFileDevice::NoError;

    if (ok && QFileInfo::exists(target))
        tmp.setPermissions(QFile::permissions(target));
    ok = ok && std::rename(QFile::encodeName(tmp.fileName()).constData(),
                           QFile::encodeName(target).constData()) == 0;
    if (!ok) {
        tmp.remove();
        return false;
    }
    syncDirectory(target);
    return true;
}
