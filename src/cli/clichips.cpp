#include "cli/clichips.h"

#include "programmer/chipdetect.h"
#include "programmer/chipoperation.h"
#include "programmer/eepromparts.h"

#include <QStringList>

#include <cstdio>

bool chipFromName(const QString &name, const QString &shownName, EEPROM *chip, QString *message)
{
    if (resolveChip(name, chip))
        return true;
    *message = QStringLiteral("unknown chip type %1; the closest known: %2 (chipquill-cli list "
                              "shows the generic types)")
                   .arg(shownName, closestChipNames(name).join(QStringLiteral(", ")));
    return false;
}

int detectCommand(const ChipSettings &settings, const ChipEvents &events)
{
    ChipFinding finding;
    const ChipResult result = runChipOperation(
        settings, events, [&finding](ChipSession &session) { return session.detect(&finding); });
    if (!result.ok() && result.status != ChipStatus::NoChip) {
        std::fprintf(stderr, "chipquill-cli: %s\n", qPrintable(result.message));
        return exitCode(result.status);
    }
    for (const QString &line : findingLines(finding))
        std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
    if (!result.ok()) {
        std::fprintf(stderr, "chipquill-cli: %s\n", qPrintable(result.message));
        return exitCode(result.status);
    }
    return 0;
}

std::function<bool(const QString &)> mismatchAnswer(bool force)
{
    if (!force)
        return nullptr;
    return [](const QString &found) {
        std::fprintf(stderr, "chipquill-cli: warning: %s; going on (--force)\n", qPrintable(found));
        return true;
    };
}
