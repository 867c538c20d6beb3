#include "cli/clichips.h"

#include "cli/climessages.h"
#include "programmer/chipdetect.h"
#include "programmer/chipoperation.h"
#include "programmer/eepromparts.h"
#include "programmer/microwireparts.h"
#include "programmer/partnumbers.h"
#include "programmer/spiparts.h"

#include <QStringList>
#include <QVector>

#include <algorithm>
#include <cstdio>

namespace {

// The names -c takes that lie closest to an unknown one, from every family: the EEPROM types,
// the EEPROM part numbers and the SPI flash parts; closest first, table order among equals.
QStringList closestNames(const QString &name, int count = 5)
{
    QStringList candidates;
    for (int i = 0; i < chipTypeCount; ++i)
        candidates << QString::fromLatin1(eepromlist[i].name);
    candidates << QString::fromLatin1(genericTwoMbit.name);
    for (int i = 0; i < eepromPartCount(); ++i)
        candidates << QString::fromLatin1(eepromParts()[i].number);
    for (const spi::Part &part : spi::parts())
        candidates << QString::fromLatin1(part.name);
    return partnumbers::closest(name, candidates, count);
}

} // namespace

bool chipFromName(const QString &name, const QString &shownName, EEPROM *chip, QString *message)
{
    if (resolveChip(name, chip))
        return true;
    *message = QStringLiteral("unknown chip type %1; the closest known: %2 (chipquill-cli list "
                              "shows the generic types)")
                   .arg(shownName, closestNames(name).join(QStringLiteral(", ")));
    return false;
}

int resolveAutoChip(const ChipSettings &settings, const ChipEvents &events, bool quiet,
                    QString *name)
{
    SpiDetection flash;
    ChipResult flashFound;
    const ChipResult framed = runFlashOperation(settings, events, [&](SpiSession &session) {
        flashFound = session.detect(&flash);
        return ChipResult::success();
    });
    if (!framed.ok())
        return fail(framed);
    if (flashFound.status != ChipStatus::NoChip)
        return 0; // a flash, known or not: its commands say what it is

    ChipFinding finding;
    const ChipResult eeprom = runChipOperation(
        settings, events, [&finding](ChipSession &session) { return session.detect(&finding); });
    if (eeprom.status == ChipStatus::NoChip) {
        printErr(QStringLiteral("-c auto: %1; %2").arg(flashFound.message, eeprom.message));
        return exitCode(eeprom.status);
    }
    if (!eeprom.ok())
        return fail(eeprom);
    if (finding.type.isEmpty()) {
        const QString why =
            finding.blank ? QStringLiteral("its size cannot be told from a blank chip (it may be "
                                           "%1)")
                                .arg(finding.candidates.join(QStringLiteral(", ")))
                          : QStringLiteral("its type cannot be told (chipquill-cli detect says "
                                           "why)");
        return fail(ChipResult::failure(
            ChipStatus::ChipMismatch,
            QStringLiteral("-c auto: an EEPROM answers, but %1; nothing was written, choose its "
                           "type with -c TYPE")
                .arg(why)));
    }
    if (!quiet)
        printErr(QStringLiteral("-c auto: the socket holds a %1 (EEPROM)").arg(finding.type));
    *name = finding.type;
    return 0;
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

std::optional<int> microwireChoice(const QString &name, int orgBits, microwire::Chip *chosen)
{
    microwire::Chip chip;
    microwire::Resolve resolved = microwire::resolveChip(name, orgBits, &chip);
    const microwire::Part *part = microwire::findPart(name);
    if (resolved == microwire::Resolve::Unknown) {
        // A size class as printed without the maker's letters: the ORG pin decides.
        for (int i = 0; i < microwire::partCount() && !part; ++i) {
            const microwire::Part &each = microwire::parts()[i];
            if (each.org == microwire::OrgKind::OrgPin &&
                name.trimmed().compare(QLatin1String(each.generic), Qt::CaseInsensitive) == 0)
                part = &each;
        }
        if (!part)
            return std::nullopt;
        resolved = orgBits == 0 ? microwire::Resolve::NeedsOrganisation : microwire::Resolve::Ok;
        chip.part = part;
        chip.org = microwire::Org(orgBits == 0 ? 8 : orgBits);
    }
    const QString shown = name.trimmed().toUpper();
    if (resolved == microwire::Resolve::NeedsOrganisation) {
        return refuse(
            QStringLiteral("the %1 has 8- or 16-bit words as its ORG pin is wired; "
                           "add --org 8 or --org 16")
                .arg(part && microwire::findPart(name) ? QLatin1String(part->number) : shown));
    }
    if (resolved == microwire::Resolve::WrongOrganisation) {
        return refuse(QStringLiteral("the %1 has %2-bit words only; leave out --org %3")
                          .arg(QLatin1String(part->number))
                          .arg(orgBits == 8 ? 16 : 8)
                          .arg(orgBits));
    }
    *chosen = chip;
    return 0;
}
