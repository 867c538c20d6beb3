#include "hexdocument.h"

#include "bytesource.h"
#include "sourcewatcher.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <vector>

namespace {

constexpr qint64 WriteChunk = 4 * 1024 * 1024;

} // namespace

HexDocument::HexDocument(QObject *parent) : QObject(parent), m_watcher(new SourceWatcher(this))
{
    connect(m_watcher, &SourceWatcher::changed, this, &HexDocument::sourceFileChanged);
}

HexDocument::~HexDocument() = default;

void HexDocument::setData(const QByteArray &ba)
{
    m_watcher->stop();
    m_store.reset(std::make_shared<ArraySource>(ba));
    m_history.clear();
}

bool HexDocument::setData(QIODevice &device)
{
    std::shared_ptr<ByteSource> source;
    m_watcher->stop();
    if (auto *file = qobject_cast<QFile *>(&device)) {
        // The bytes are read through a handle of our own, which survives the caller reusing
        // its object for another file and the file being saved over or removed.
        std::shared_ptr<FileSource> fileSource;
        int error = 0;
        if (file->isOpen()) {
            if (file->isReadable())
                fileSource = FileSource::openHandle(file->handle(), &error);
        } else {
            fileSource = FileSource::open(file->fileName(), &error);
            // Leaves the error text for the caller to report; the open fails as ours did,
            // so it cannot block.
            if (!fileSource && error > 0 && file->open(QIODevice::ReadOnly))
                file->close();
        }
        if (fileSource)
            m_watcher->watch(file->fileName(), fileSource->fileHandle());
        source = fileSource;
    } else {
        const bool wasOpen = device.isOpen();
        if (wasOpen || device.open(QIODevice::ReadOnly)) {
            if (device.isReadable()) {
                if (!device.isSequential())
                    device.seek(0);
                source = std::make_shared<ArraySource>(device.readAll());
            }
            if (!wasOpen)
                device.close();
        }
    }
    const bool ok = source != nullptr;
    m_store.reset(ok ? source : std::make_shared<ArraySource>(QByteArray()));
    m_history.clear();
    return ok;
}

QByteArray HexDocument::data() const
{
    return dataAt(0, -1);
}

QByteArray HexDocument::dataAt(qint64 pos, qint64 count) const
{
    if (count < 0)
        count = m_store.size() - std::clamp<qint64>(pos, 0, m_store.size());
    if (count > MaxDataSize)
        return QByteArray();
    return m_store.read(pos, count);
}

bool HexDocument::isSourceTrusted() const
{
    // Bytes already taken into memory cannot change any more.
    const bool readsFile = dynamic_cast<const FileSource *>(&m_store.source()) != nullptr;
    return m_store.source().isIntact() && !(readsFile && m_watcher->sourceTouched());
}

QString HexDocument::sourceFileName() const
{
    return m_watcher->path();
}

bool HexDocument::sourceSaved(const QString &path)
{
    if (m_store.source().isSameFile(path)) {
        // Written in place: the bytes the pieces point at are gone, the file holds the
        // document now.
        int error = 0;
        std::shared_ptr<FileSource> saved = FileSource::open(path, &error);
        if (saved && saved->size() == m_store.size()) {
            const QString watched = m_watcher->path();
            m_watcher->watch(watched.isEmpty() ? path : watched, saved->fileHandle());
            m_store.reset(saved);
            m_history.clear();
            return true;
        }
        return false;
    }
    const QString watched = m_watcher->path();
    if (!watched.isEmpty() &&
        QFileInfo(watched).canonicalFilePath() == QFileInfo(path).canonicalFilePath())
        m_watcher->acknowledge();
    return false;
}

bool HexDocument::write(QIODevice &device, qint64 pos, qint64 count)
{
    const qint64 size = m_store.size();
    pos = std::clamp<qint64>(pos, 0, size);
    count = count < 0 ? size - pos : std::min(count, size - pos);
    if (!isSourceTrusted()) {
        m_watcher->check();
        return false;
    }

    // Writing into the very file the unchanged bytes are read from would empty it first;
    // take those bytes into memory before, or refuse when they do not fit.
    if (auto *file = qobject_cast<QFileDevice *>(&device)) {
        const bool same = file->isOpen() ? m_store.source().isSameFile(file->handle())
                                         : m_store.source().isSameFile(file->fileName());
        if (same && !m_store.detachSource())
            return false;
    }

    const bool opened = !device.isOpen();
    if (opened && !device.open(QIODevice::WriteOnly))
        return false;
    bool ok = device.isWritable();
    auto *fileDevice = qobject_cast<QFileDevice *>(&device);
    if (ok && fileDevice && fileDevice->handle() >= 0 && !fileDevice->isSequential() &&
        !(fileDevice->openMode() & QIODevice::Append) && fileDevice->flush()) {
        // Straight into the file, where unchanged stretches are copied inside the kernel.
        const qint64 at = fileDevice->pos();
        ok = m_store.writeTo(fileDevice->handle(), at, pos, count) && fileDevice->seek(at + count);
    } else {
        std::vector<char> buffer(size_t(std::min(count, WriteChunk)));
        for (qint64 done = 0; ok && done < count;) {
            const qint64 n = std::min(WriteChunk, count - done);
            m_store.read(pos + done, n, buffer.data());
            ok = device.write(buffer.data(), n) == n;
            done += n;
        }
    }
    if (auto *file = qobject_cast<QFileDevice *>(&device))
        ok = file->flush() && ok;
    if (opened) {
        // A save file must be committed instead of closed, and only when all went well.
        if (auto *save = qobject_cast<QSaveFile *>(&device)) {
            if (!ok)
                save->cancelWriting();
            ok = save->commit() && ok;
        }
        if (device.isOpen())
            device.close();
    }
    return ok;
}

qint64 HexDocument::size() const
{
    return m_store.size();
}

bool HexDocument::isModified() const
{
    return !m_history.isClean();
}

void HexDocument::setModified(bool modified)
{
    if (modified)
        m_history.resetClean();
    else
        m_history.setClean();
}

void HexDocument::checkSource()
{
    m_watcher->check();
}
