#ifndef CHIPBACKUP_H
#define CHIPBACKUP_H

// The chip's contents as they were before a write or an erase changed them, kept in the
// user's data folder so that a wrong image, a wrong chip type or a mistaken erase can always
// be undone:
//
//     ChipBackup::Saved saved = ChipBackup::save(ChipBackup::defaultFolder(), "w25q64", 0, old);
//     if (saved.ok) say(saved.path); else refuse(saved.error);
//
// A backup is named after the chip, the time and the CRC-32 of its bytes
// (w25q64_20261218-013005_1A2B3C4D.bin; a range that does not start at 0 adds its offset), is
// written through the safe save, and only the newest ones are kept. Nothing else in the folder
// is ever removed.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace ChipBackup {

constexpr int defaultKeep = 50;

// ~/.local/share/chipquill/backups (XDG_DATA_HOME is followed), the same for the window and
// the command line.
QString defaultFolder();

struct Saved
{
    bool ok = false;
    QString path;  // the file written
    QString error; // why nothing was written
};

// Writes contents (the chip's bytes from chip address offset) into folder, creating it (for
// this user only) when missing, then removes the oldest backups beyond keep.
Saved save(const QString &folder, const QString &chipName, qint64 offset,
           const QByteArray &contents, int keep = defaultKeep,
           const QDateTime &when = QDateTime::currentDateTime());

// The backups in folder, newest first.
QStringList list(const QString &folder);

} // namespace ChipBackup

#endif // CHIPBACKUP_H
