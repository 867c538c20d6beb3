#include "cli/clibackup.h"

#include "cli/terminalprogress.h"
#include "files/chipbackup.h"

#include <cstdio>

std::function<QString(uint32_t offset, const QByteArray &old)>
backupToFolder(const QString &chipName, bool quiet, TerminalProgress *progress,
               const QString &progressName)
{
    return [=](uint32_t offset, const QByteArray &old) {
        const ChipBackup::Saved saved =
            ChipBackup::save(ChipBackup::defaultFolder(), chipName, offset, old);
        if (!saved.ok)
            return saved.error + QStringLiteral("; --no-backup goes on without it");
        if (!quiet) {
            if (progress && progress->isDrawn())
                progress->startPhase(progressName);
            std::fprintf(stderr, "chipquill-cli: the chip's old contents are kept in %s\n",
                         qPrintable(saved.path));
        }
        return QString();
    };
}
