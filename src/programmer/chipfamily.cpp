#include "programmer/chipfamily.h"

#include "programmer/eepromparts.h"
#include "programmer/flashfamily.h"
#include "programmer/i2ceepromfamily.h"
#include "programmer/partnumbers.h"
#include "programmer/serialeepromframe.h"
#include "programmer/spieepromparts.h"
#include "programmer/spieepromsession.h"
#include "programmer/spiparts.h"

#include <QCoreApplication>
#include <QVector>

#include <algorithm>
#include <cstring>

namespace {

// The names fromName takes that lie closest to an unknown one, from every family; closest
// first, table order among equals.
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
    for (int i = 0; i < spieeprom::partCount(); ++i)
        candidates << QString::fromLatin1(spieeprom::parts()[i].number);
    for (int i = 0; i < microwire::partCount(); ++i)
        candidates << QString::fromLatin1(microwire::parts()[i].number);
    return partnumbers::closest(name, candidates, count);
}

bool sameRow(const EEPROM &a, const EEPROM &b)
{
    return qstrcmp(a.name, b.name) == 0 && a.size == b.size && a.page_size == b.page_size &&
           a.addr_size == b.addr_size && a.i2c_addr_mask == b.i2c_addr_mask &&
           a.block_shift == b.block_shift && a.write_cycle_ms == b.write_cycle_ms &&
           a.max_khz == b.max_khz;
}

} // namespace

bool ChosenChip::isValid() const
{
    switch (kind) {
    case ChipKind::None:
        return false;
    case ChipKind::I2cEeprom:
        return eeprom.name && eeprom.size != 0;
    case ChipKind::SpiFlash:
        return true; // a part, or whatever answers
    case ChipKind::SpiEeprom:
        return spiEeprom != nullptr;
    case ChipKind::Microwire:
        return microwire.isValid();
    }
    return false;
}

QString ChosenChip::name() const
{
    switch (kind) {
    case ChipKind::None:
        break;
    case ChipKind::I2cEeprom:
        return QString::fromLatin1(eeprom.name);
    case ChipKind::SpiFlash:
        return flash ? QString::fromLatin1(flash->name) : QStringLiteral("auto");
    case ChipKind::SpiEeprom:
        return spiEeprom ? QString::fromLatin1(spiEeprom->number) : QString();
    case ChipKind::Microwire:
        if (!microwire.part)
            break;
        return QStringLiteral("%1 x%2")
            .arg(QLatin1String(microwire.part->number))
            .arg(microwire.wordBits());
    }
    return QString();
}

uint32_t ChosenChip::size() const
{
    switch (kind) {
    case ChipKind::None:
        break;
    case ChipKind::I2cEeprom:
        return eeprom.size;
    case ChipKind::SpiFlash:
        return flash ? flash->size : 0;
    case ChipKind::SpiEeprom:
        return spiEeprom ? spiEeprom->size : 0;
    case ChipKind::Microwire:
        return microwire.size();
    }
    return 0;
}

uint32_t ChosenChip::writeUnit() const
{
    switch (kind) {
    case ChipKind::None:
        break;
    case ChipKind::I2cEeprom:
        return eeprom.page_size;
    case ChipKind::SpiFlash:
        return flash ? spi::Geometry::fromPart(*flash).sector() : 0;
    case ChipKind::SpiEeprom:
        return spiEeprom ? spiEeprom->page : 0;
    case ChipKind::Microwire:
        return microwire.part ? uint32_t(microwire.wordBits() / 8) : 0;
    }
    return 0;
}

ChosenChip ChosenChip::fromName(const QString &name, int orgBits, QString *why)
{
    ChosenChip chip;
    const QString trimmed = name.trimmed();
    const auto refuse = [&](const QString &text) {
        if (why)
            *why = text;
        return ChosenChip();
    };
    if (trimmed.compare(QLatin1String("auto"), Qt::CaseInsensitive) == 0)
        return refuse(QCoreApplication::translate(
            "ChipEngine", "auto names no chip: the chip in the socket is detected"));
    // The order the command line has always resolved names in: a flash part, a 24Cxx type or
    // part number, then the families added after them.
    if (const spi::Part *part = spi::findPart(trimmed)) {
        chip.kind = ChipKind::SpiFlash;
        chip.flash = part;
        return chip;
    }
    if (resolveChip(trimmed, &chip.eeprom)) {
        chip.kind = ChipKind::I2cEeprom;
        return chip;
    }
    if (const spieeprom::Part *part = spieeprom::findPart(trimmed)) {
        chip.kind = ChipKind::SpiEeprom;
        chip.spiEeprom = part;
        return chip;
    }
    switch (microwire::resolveChip(trimmed, orgBits, &chip.microwire)) {
    case microwire::Resolve::Ok:
        chip.kind = ChipKind::Microwire;
        return chip;
    case microwire::Resolve::NeedsOrganisation:
        return refuse(
            QCoreApplication::translate(
                "ChipEngine", "the %1 takes its organisation from its ORG pin: give 8 or 16")
                .arg(QLatin1String(microwire::findPart(trimmed)->number)));
    case microwire::Resolve::WrongOrganisation: {
        const microwire::Part *part = microwire::findPart(trimmed);
        const int own = part->org == microwire::OrgKind::X8Only ? 8 : 16;
        return refuse(
            QCoreApplication::translate(
                "ChipEngine", "the %1 is organised x%2 only: give %2 or leave the organisation out")
                .arg(QLatin1String(part->number))
                .arg(own));
    }
    case microwire::Resolve::Unknown:
        break;
    }
    return refuse(
        QCoreApplication::translate("ChipEngine", "unknown chip type \"%1\"; the closest known: %2")
            .arg(trimmed, closestNames(trimmed).join(QStringLiteral(", "))));
}

ChosenChip ChosenChip::autoFlash()
{
    ChosenChip chip;
    chip.kind = ChipKind::SpiFlash;
    return chip;
}

bool operator==(const ChosenChip &a, const ChosenChip &b)
{
    if (a.kind != b.kind)
        return false;
    switch (a.kind) {
    case ChipKind::None:
        return true;
    case ChipKind::I2cEeprom:
        return sameRow(a.eeprom, b.eeprom);
    case ChipKind::SpiFlash:
        return a.flash == b.flash;
    case ChipKind::SpiEeprom:
        return a.spiEeprom == b.spiEeprom;
    case ChipKind::Microwire:
        return a.microwire.part == b.microwire.part && a.microwire.org == b.microwire.org;
    }
    return false;
}

namespace {

// Refused before the adapter is opened; the words reach the status lines as a frame's failure
// does.
ChipResult refused(const ChipEvents &events, const QString &message)
{
    if (events.line)
        events.line(message.at(0).toUpper() + message.mid(1));
    return ChipResult::failure(ChipStatus::Usage, message);
}

// prepare() and then the work, on a family whose session the frame has opened.
ChipResult prepareAndWork(ChipFamily &family, const std::function<ChipResult(ChipFamily &)> &work)
{
    const ChipResult prepared = family.prepare();
    return prepared.ok() ? work(family) : prepared;
}

ChipResult runOnI2cEeprom(const ChosenChip &chip, const ChipSettings &settings,
                          const ChipEvents &events,
                          const std::function<ChipResult(ChipFamily &)> &work, bool *connected)
{
    ChipSettings own = settings;
    // A part number's row brings its bus speed and polling; a generic type's row changes
    // nothing there.
    if (!own.part)
        own.part = &chip.eeprom;
    return runChipOperation(
        own, events,
        [&](ChipSession &session) {
            I2cEepromFamily family(session, chip.eeprom, own.chipCheck, events);
            return prepareAndWork(family, work);
        },
        connected);
}

ChipResult runOnSpiFlash(const ChosenChip &chip, const ChipSettings &settings,
                         const ChipEvents &events,
                         const std::function<ChipResult(ChipFamily &)> &work, bool *connected)
{
    return runFlashOperation(
        settings, events,
        [&](SpiSession &session) {
            FlashFamily family(session, chip.flash, settings, events);
            return prepareAndWork(family, work);
        },
        connected);
}

} // namespace

ChipResult runOnChip(const ChosenChip &chip, const ChipSettings &settings, const ChipEvents &events,
                     const std::function<ChipResult(ChipFamily &)> &work, bool *connected)
{
    if (connected)
        *connected = false;
    if (!chip.isValid())
        return refused(events, QCoreApplication::translate("ChipEngine", "no chip type chosen"));
    // Each family's frame: a new family adds its case here, in the shape of
    //
    //     XSession session(events);
    //     session.setDevice(chooseAdapter(settings, events));
    //     XFamily family(session, chip, settings, events);
    //     return runInFrame<XSession>(session, events, [&](XSession &) {
    //         return prepareAndWork(family, work);
    //     }, connected);
    switch (chip.kind) {
    case ChipKind::I2cEeprom:
        return runOnI2cEeprom(chip, settings, events, work, connected);
    case ChipKind::SpiFlash:
        return runOnSpiFlash(chip, settings, events, work, connected);
    case ChipKind::SpiEeprom:
        return runOnSpiEeprom(chip, settings, events, work, connected);
    case ChipKind::Microwire:
        return runOnMicrowire(chip, settings, events, work, connected);
    case ChipKind::None:
        break;
    }
    return refused(
        events,
        QCoreApplication::translate("ChipEngine", "the %1 is not supported yet").arg(chip.name()));
}

namespace {

// What the window has always said about a flash it found.
QStringList flashLines(const ChipResult &result, const SpiDetection &found)
{
    QStringList lines;
    if (result.ok() || result.status == ChipStatus::Usage)
        lines << QCoreApplication::translate("ChipEngine", "JEDEC ID %1 (%2)")
                     .arg(found.idText(), spi::makerName(found.id[0]));
    if (!result.ok())
        return lines;
    const spi::Geometry &g = found.geometry;
    lines << QCoreApplication::translate("ChipEngine", "%1: %2 KiB, page %3")
                 .arg(g.name)
                 .arg(g.size / 1024)
                 .arg(g.page);
    if (g.lowVoltage)
        lines << QCoreApplication::translate("ChipEngine", "1.8 V part: needs a 1.8 V adapter");
    if (found.protectedBlocks())
        lines << QCoreApplication::translate("ChipEngine", "Block protection is on");
    if (!found.part)
        lines << QCoreApplication::translate("ChipEngine", "Not in the part table; from SFDP");
    return lines;
}

} // namespace

ChipResult detectAnyChip(const ChipSettings &settings, const ChipEvents &events,
                         ChipDetection *found, bool *connected)
{
    *found = ChipDetection();
    // A flash in the 25xx socket answers its JEDEC ID without a word on the I2C bus; only
    // when none does is the bus looked at.
    ChipResult flash;
    const ChipResult framed = runFlashOperation(
        settings, events,
        [&](SpiSession &session) {
            flash = session.detect(&found->flash);
            // The detection's own outcome is looked at below, not by the frame.
            return ChipResult::success();
        },
        connected);
    if (!framed.ok())
        return framed;
    if (flash.status != ChipStatus::NoChip) {
        found->lines = flashLines(flash, found->flash);
        if (!flash.ok())
            return flash;
        if (found->flash.part) {
            found->chip.kind = ChipKind::SpiFlash;
            found->chip.flash = found->flash.part;
        } else {
            found->chip = ChosenChip::autoFlash();
        }
        return flash;
    }
    found->noFlash = flash.message;

    // A 25xx EEPROM sits on the same pins and ignores the ID read; its write-enable latch is
    // asked next, while the pins are in SPI use and before the I2C bus, which a 25xx cannot
    // answer on. The latch ends cleared, as it was: nothing is written.
    SpiEepromFinding spiEeprom;
    const ChipResult latch = detectSpiEeprom(settings, events, &spiEeprom, connected);
    if (latch.status != ChipStatus::NoChip) {
        found->lines = spiEeprom.lines;
        if (latch.ok() && spiEeprom.part) {
            found->chip.kind = ChipKind::SpiEeprom;
            found->chip.spiEeprom = spiEeprom.part;
        }
        return latch;
    }

    ChipSettings bus = settings;
    bus.part = nullptr;
    bus.chipCheck = false;
    const ChipResult eeprom = runChipOperation(
        bus, events, [&](ChipSession &session) { return session.detect(&found->eeprom); },
        connected);
    if (!eeprom.ok() && eeprom.status != ChipStatus::NoChip)
        return eeprom;
    found->lines = findingLines(found->eeprom);
    if (eeprom.status == ChipStatus::NoChip)
        found->lines << QCoreApplication::translate(
            "ChipEngine", "A 93Cxx is not looked for: it has no ID, and instructions of a guessed "
                          "width could be taken as a write; choose its part and organisation");
    if (eeprom.ok() && !found->eeprom.type.isEmpty())
        found->chip = ChosenChip::fromName(found->eeprom.type);
    return eeprom;
}
