#include "files/chipbackup.h"

#include "files/safesave.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

#include <algorithm>
#include <zlib.h>

namespace ChipBackup {

namespace {

// chip _ date-time [_at offset] _ CRC-32 .bin: only files of this shape are ever removed.
const QRegularExpression &backupName()
{
    static const QRegularExpression re(
        QStringLiteral("^[A-Za-z0-9.+-]+_(\\d{8}-\\d{6})(?:_at[0-9A-F]+)?_[0-9A-F]{8}\\.bin$"));
    return re;
}

// A chip name as it may stand in a file name: letters, digits and . + -, nothing that could
// leave the folder.
QString fileNamePart(const QString &chipName)
{
    QString part;
    for (const QChar c : chipName) {
        const bool plain = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
                           (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
                           (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
                           c == QLatin1Char('.') || c == QLatin1Char('+') || c == QLatin1Char('-');
        part += plain ? c : QLatin1Char('-');
    }
    while (part.startsWith(QLatin1Char('.')))
        part.remove(0, 1);
    return part.isEmpty() ? QStringLiteral("chip") : part;
}

struct Entry
{
    QString stamp;
    QFileInfo info;
};

QVector<Entry> entries(const QString &folder)
{
    QVector<Entry> found;
    const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files | QDir::NoSymLinks);
    for (const QFileInfo &info : files) {
        const QRegularExpressionMatch m = backupName().match(info.fileName());
        if (m.hasMatch())
            found.append({m.captured(1), info});
    }
    std::sort(found.begin(), found.end(), [](const Entry &a, const Entry &b) {
        if (a.stamp != b.stamp)
            return a.stamp > b.stamp;
        return a.info.lastModified() > b.info.lastModified();
    });
    return found;
}

} // namespace

QString defaultFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/chipquill/backups");
}

QStringList list(const QString &folder)
{
    QStringList paths;
    for (const Entry &e : entries(folder))
        paths << e.info.absoluteFilePath();
    return paths;
}

Saved save(const QString &folder, const QString &chipName, qint64 offset,
           const QByteArray &contents, int keep, const QDateTime &when)
{
    Saved saved;
    if (!QDir().mkpath(folder)) {
        saved.error =
            QCoreApplication::translate("ChipBackup", "cannot create the folder %1").arg(folder);
        return saved;
    }
    // The chip's old contents are nobody else's business.
    QFile::setPermissions(folder,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const quint32 crc =
        quint32(crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef *>(contents.constData()),
                      uInt(contents.size())));
    QString name = fileNamePart(chipName) + QLatin1Char('_') +
                   when.toString(QStringLiteral("yyyyMMdd-HHmmss"));
    if (offset != 0)
        name += QStringLiteral("_at") + QString::number(offset, 16).toUpper();
    name += QLatin1Char('_') + QStringLiteral("%1").arg(crc, 8, 16, QLatin1Char('0')).toUpper() +
            QStringLiteral(".bin");
    const QString path = QDir(folder).filePath(name);
    QString why;
    const bool written = saveThroughTemporary(
        path,
        [&](QFile &file) {
            for (qint64 done = 0; done < contents.size();) {
                const qint64 n = file.write(contents.constData() + done, contents.size() - done);
                if (n <= 0)
                    return false;
                done += n;
            }
            return true;
        },
        nullptr, &why);
    if (!written) {
        saved.error =
            QCoreApplication::translate("ChipBackup", "cannot save %1: %2").arg(path, why);
        return saved;
    }
    saved.ok = true;
    saved.path = path;
    const QVector<Entry> all = entries(folder);
    for (int i = std::max(keep, 1); i < all.size(); ++i)
        QFile::remove(all[i].info.absoluteFilePath());
    return saved;
}

} // namespace ChipBackup
