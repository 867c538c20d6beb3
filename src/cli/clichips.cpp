#include "cli/clichips.h"

#include "programmer/chipdetect.h"
#include "programmer/eepromparts.h"

#include <QStringList>

#include <cstdio>

bool chipFromName(const QString &name, EEPROM *chip, QString *message)
{
    if (resolveChip(name, chip))
        return true;
    *message = QStringLiteral("unknown chip type '%1'; the closest known: %2 (chipquill-cli list "
                              "shows the generic types)")
                   .arg(name, closestChipNames(name).join(QStringLiteral(", ")));
    return false;
}

int detectCommand(const QString &device)
{
    ChipFinding finding;
    ChipResult result;
    {
        ChipSession session;
        session.setDevice(device);
        result = session.prepare();
        if (result.ok())
            result = session.open();
        if (result.ok())
            result = session.detect(&finding);
        session.close();
    }
    if (!result.ok() && result.status != ChipStatus::NoChip) {
        std::fprintf(stderr, "chipquill-cli: %s\n", qPrintable(result.message));
        return exitCode(result.status);
    }
    QStringList where;
    for (int a : finding.answers)
        where << QStringLiteral("0x%1").arg(a, 2, 16, QLatin1Char('0'));
    const QString none = QStringLiteral("unknown");
    std::printf("answers at: %s\n", qPrintable(where.isEmpty() ? QStringLiteral("none")
                                                               : where.join(QLatin1Char(' '))));
    std::printf("address bytes: %s\n",
                qPrintable(finding.addressBytes ? QString::number(finding.addressBytes) : none));
    std::printf("size: %s\n", qPrintable(finding.size ? QString::number(finding.size) : none));
    std::printf("type: %s\n", qPrintable(finding.type.isEmpty() ? none : finding.type));
    if (finding.blank) {
        std::printf("size cannot be told from a blank chip; it may be %s\n",
                    qPrintable(finding.candidates.join(QStringLiteral(", "))));
    }
    if (finding.uid) {
        std::printf("maker code: 0x29 (Microchip), density code: 0x%02x\n",
                    unsigned(finding.densityCode));
    }
    for (const QString &note : finding.notes)
        std::printf("how: %s\n", qPrintable(note));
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
