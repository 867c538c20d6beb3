#ifndef CLIBACKUP_H
#define CLIBACKUP_H

// The command line's side of keeping a chip's old contents: the engine hands them over before
// a write or an erase changes the chip, they go to the backup folder, and the file is named
// on the standard error stream (below a progress bar, never through it).

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>

class TerminalProgress;

std::function<QString(uint32_t offset, const QByteArray &old)>
backupToFolder(const QString &chipName, bool quiet, TerminalProgress *progress,
               const QString &progressName);

#endif // CLIBACKUP_H
