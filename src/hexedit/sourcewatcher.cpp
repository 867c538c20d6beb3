#include "sourcewatcher.h"

#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>

#include <sys/stat.h>

namespace {

template <typename Stat>
void fill(const Stat &st, bool ok, bool *exists, quint64 *device, quint64 *inode, qint64 *size,
          qint64 *sec, qint64 *nsec)
{
    *exists = ok;
    if (!ok)
        return;
    *device = st.st_dev;
    *inode = st.st_ino;
    *size = st.st_size;
    *sec = st.st_mtim.tv_sec;
    *nsec = st.st_mtim.tv_nsec;
}

} // namespace

bool SourceWatcher::State::operator==(const State &o) const
{
    return exists == o.exists && device == o.device && inode == o.inode && size == o.size &&
           mtimeSec == o.mtimeSec && mtimeNsec == o.mtimeNsec;
}

SourceWatcher::State SourceWatcher::stateOf(const QString &path)
{
    State s;
    struct stat st
    {};
    fill(st, ::stat(QFile::encodeName(path).constData(), &st) == 0, &s.exists, &s.device, &s.inode,
         &s.size, &s.mtimeSec, &s.mtimeNsec);
    return s;
}

SourceWatcher::State SourceWatcher::stateOf(int fd)
{
    State s;
    struct stat st
    {};
    fill(st, fd >= 0 && ::fstat(fd, &st) == 0, &s.exists, &s.device, &s.inode, &s.size, &s.mtimeSec,
         &s.mtimeNsec);
    return s;
}

SourceWatcher::SourceWatcher(QObject *parent) : QObject(parent) {}

void SourceWatcher::watch(const QString &path, int fd)
{
    stop();
    m_path = path;
    m_source = stateOf(fd);
    m_baseline = m_source;
    m_reported = m_baseline;
    m_touched = false;
    startWatcher();
}

void SourceWatcher::startWatcher()
{
    // A fresh watcher: events queued by the old one (our own writes) never arrive.
    delete m_watcher;
    m_watcher = new QFileSystemWatcher(this);
    connect(m_watcher, &QFileSystemWatcher::fileChanged, this, &SourceWatcher::fileEvent);
    // The directory too: a file removed and created anew drops the watch on the file.
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, [this] { check(); });
    m_watcher->addPath(QFileInfo(m_path).absolutePath());
    rearm();
}

void SourceWatcher::stop()
{
    delete m_watcher;
    m_watcher = nullptr;
    m_path.clear();
    m_touched = false;
}

void SourceWatcher::acknowledge()
{
    if (m_path.isEmpty())
        return;
    m_baseline = stateOf(m_path);
    m_reported = m_baseline;
    startWatcher();
}

void SourceWatcher::rearm()
{
    // A rename over the file leaves the watch on the old inode.
    if (m_watcher && QFileInfo::exists(m_path)) {
        m_watcher->removePath(m_path);
        m_watcher->addPath(m_path);
    }
}

void SourceWatcher::fileEvent()
{
    const State now = stateOf(m_path);
    const bool loadedFile =
        now.exists && now.device == m_source.device && now.inode == m_source.inode;
    if (loadedFile && !m_touched) {
        m_touched = true;
        m_reported = now;
        rearm();
        emit changed();
        return;
    }
    check();
}

bool SourceWatcher::check()
{
    if (m_path.isEmpty())
        return false;
    const State now = stateOf(m_path);
    if (now != m_reported) {
        m_reported = now;
        rearm();
        if (now != m_baseline)
            emit changed();
    }
    return now != m_baseline;
}
