#include "cli/spicli.h"

#include "cli/clibackup.h"
#include "cli/climessages.h"
#include "cli/clioptions.h"
#include "cli/cliregions.h"
#include "cli/clistop.h"
#include "cli/clisummaries.h"
#include "cli/imagefiles.h"
#include "cli/imageio.h"
#include "cli/terminalprogress.h"
#include "files/imageformats.h"
#include "programmer/chipfamily.h"
#include "programmer/chipoperation.h"
#include "programmer/chipresult.h"
#include "programmer/chipsizes.h"
#include "programmer/spiparts.h"
#include "programmer/spisession.h"
#include "programmer/statusbits.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <unistd.h>

namespace {

constexpr char erasedFlashByte = static_cast<char>(0xFF);
// The flash descriptor and its region table lie in the chip's first 4 KiB.
constexpr uint32_t descriptorBytes = 4096;

QString sizeText(uint32_t bytes)
{
    if (bytes >= (1u << 20) && bytes % (1u << 20) == 0)
        return QStringLiteral("%1 MiB").arg(bytes >> 20);
    return QStringLiteral("%1 KiB").arg(bytes >> 10);
}

QString eraseText(uint8_t erase)
{
    QStringList sizes;
    if (erase & spi::Erase4k)
        sizes << QStringLiteral("4K");
    if (erase & spi::Erase32k)
        sizes << QStringLiteral("32K");
    if (erase & spi::Erase64k)
        sizes << QStringLiteral("64K");
    return sizes.join(QLatin1Char('/'));
}

const char *commandNeedsInput(const QString &command)
{
    if (command == QLatin1String("write") || command == QLatin1String("verify") ||
        command == QLatin1String("compare"))
        return "needs -i FILE (or -i - for standard input)";
    return nullptr;
}

// The chip's own regions (read and erase without --layout): its first 4 KiB tell whether it
// has a descriptor; only when not is the whole chip read and searched for an FMAP.
FlashRegions::Layout chipRegions(ChipFamily &f, ChipResult *done)
{
    QByteArray chip(int(f.size()), erasedFlashByte);
    QByteArray head;
    *done = f.read(0, std::min<uint32_t>(descriptorBytes, f.size()), &head);
    if (!done->ok())
        return {};
    chip.replace(0, head.size(), head);
    const FlashRegions::Layout descriptor = FlashRegions::fromDescriptor(chip);
    if (!descriptor.isEmpty() || !descriptor.ok())
        return descriptor;
    *done = f.read(0, f.size(), &chip);
    return done->ok() ? FlashRegions::fromFmap(chip) : FlashRegions::Layout();
}

// The regions --region names, from the layout file, else the image's or the chip's own.
ChipResult pickChipRegions(ChipFamily &f, const SpiRequest &rq, const QString &layoutText,
                           const QByteArray &image, QVector<FlashRegions::Region> *regions)
{
    FlashRegions::Layout layout;
    QString from;
    if (!rq.layout.isEmpty()) {
        layout = FlashRegions::parseLayout(layoutText, f.size());
        from = quoted(rq.layout);
    } else if (commandNeedsInput(rq.command)) {
        layout = FlashRegions::find(image);
        from = quoted(rq.input);
    } else {
        ChipResult done;
        layout = chipRegions(f, &done);
        if (!done.ok())
            return done;
        from = QStringLiteral("the %1").arg(f.name());
    }
    QString refusal;
    *regions = pickRegions(layout, rq.regions, from, &refusal);
    if (!refusal.isEmpty())
        return ChipResult::failure(ChipStatus::Usage, refusal);
    return ChipResult::success();
}

// The command on each region in turn; only their bytes move (a write or an erase whose border
// cuts a sector keeps the rest of it as it was).
ChipResult onRegions(ChipFamily &f, const SpiRequest &rq,
                     const QVector<FlashRegions::Region> &regions, const QByteArray &image,
                     QByteArray *readImage, ChipWriteStats *stats)
{
    if (rq.command == QLatin1String("read"))
        *readImage = QByteArray(int(f.size()), erasedFlashByte);
    for (const FlashRegions::Region &r : regions) {
        const auto at = uint32_t(r.start);
        const auto length = uint32_t(r.size());
        const QByteArray bytes = image.mid(int(at), int(length));
        ChipResult done;
        if (rq.command == QLatin1String("read")) {
            QByteArray part;
            done = f.read(at, length, &part);
            if (done.ok())
                readImage->replace(int(at), part.size(), part);
        } else if (rq.command == QLatin1String("write")) {
            done = f.write(at, bytes);
        } else if (rq.command == QLatin1String("verify")) {
            done = f.verify(at, bytes);
        } else if (rq.command == QLatin1String("compare")) {
            done = f.compare(at, bytes);
        } else if (rq.command == QLatin1String("erase")) {
            done = f.erase(at, length);
        }
        if (rq.command == QLatin1String("write") || rq.command == QLatin1String("erase")) {
            stats->unitsErased += f.lastWriteStats().unitsErased;
            stats->unitsWritten += f.lastWriteStats().unitsWritten;
        }
        if (!done.ok())
            return done;
    }
    return ChipResult::success();
}

// A whole image written over a chip whose descriptor keeps another ME or GbE region (this
// board's firmware, its MAC address) is refused until --force.
ChipResult checkDescriptorChanges(ChipFamily &f, const QByteArray &image)
{
    if (FlashRegions::fromDescriptor(image).isEmpty())
        return ChipResult::success();
    QByteArray chip(int(f.size()), erasedFlashByte);
    QByteArray head;
    ChipResult done = f.read(0, std::min<uint32_t>(descriptorBytes, f.size()), &head);
    if (!done.ok())
        return done;
    chip.replace(0, head.size(), head);
    const FlashRegions::Layout layout = FlashRegions::fromDescriptor(chip);
    for (const QString &name : {QStringLiteral("me"), QStringLiteral("gbe")}) {
        if (const FlashRegions::Region *r = layout.find(name)) {
            QByteArray part;
            done = f.read(uint32_t(r->start), uint32_t(r->size()), &part);
            if (!done.ok())
                return done;
            chip.replace(int(r->start), part.size(), part);
        }
    }
    const QString changes = descriptorChanges(chip, image);
    if (changes.isEmpty())
        return ChipResult::success();
    return ChipResult::failure(
        ChipStatus::ChipMismatch,
        QStringLiteral("the image's flash descriptor does not match the chip's: %1; these "
                       "belong to this board: write only --region bios, or add --force to "
                       "write the whole image")
            .arg(changes));
}

} // namespace

bool isSpiChipName(const QString &name)
{
    return name.compare(QLatin1String("auto"), Qt::CaseInsensitive) == 0 ||
           spi::findPart(name) != nullptr;
}

void listSpiParts()
{
    std::printf("\nSPI NOR flash (25 series; -c auto detects):\n");
    // The erase column holds up to "4K/32K/64K".
    std::printf("%-12s %-8s %8s %5s %-10s %5s %s\n", "type", "ID", "size", "page", "erase", "volts",
                "notes");
    for (const spi::Part &p : spi::parts()) {
        QStringList notes;
        if (p.size > (16u << 20))
            notes << QStringLiteral("4-byte addresses");
        if (p.quirks & spi::ByteProgram)
            notes << QStringLiteral("byte program (not written)");
        if (p.quirks & (spi::GlobalProtect | spi::ProtectedAtPowerUp))
            notes << QStringLiteral("protected at power-up");
        std::printf("%-12s %02X%02X%02X   %8s %5u %-10s %5s %s\n", p.name, p.id[0], p.id[1],
                    p.id[2], qPrintable(sizeText(p.size)), unsigned(p.page),
                    qPrintable(eraseText(p.erase)), p.lowVoltage ? "1.8" : "3.3",
                    qPrintable(notes.join(QStringLiteral(", "))));
    }
}

int detectSpi(const QString &device, QString *noChip)
{
    ChipSettings settings;
    settings.device = device;
    SpiDetection found;
    ChipResult result;
    // The detection's outcome is looked at here: no flash may still be an EEPROM.
    const ChipResult framed = runFlashOperation(settings, ChipEvents(), [&](SpiSession &session) {
        result = session.detect(&found);
        return ChipResult::success();
    });
    if (!framed.ok())
        return fail(framed);
    if (result.status == ChipStatus::NoChip && noChip) {
        *noChip = result.message;
        return exitCode(result.status);
    }
    if (!result.ok()) {
        if (result.status == ChipStatus::Usage) // unknown part: the ID is still worth showing
            std::printf("JEDEC ID:   %s (%s)\n", qPrintable(found.idText()),
                        qPrintable(spi::makerName(found.id[0])));
        return fail(result);
    }
    const spi::Geometry &g = found.geometry;
    std::printf("JEDEC ID:   %s (%s)\n", qPrintable(found.idText()),
                qPrintable(spi::makerName(found.id[0])));
    std::printf("Part:       %s%s\n", qPrintable(g.name),
                g.fromSfdp ? " (not in the part table: size and erase sizes from SFDP)" : "");
    std::printf("Size:       %s (%u bytes)%s\n", qPrintable(sizeText(g.size)), g.size,
                g.needsFourByte() ? ", 4-byte addresses" : "");
    std::printf("Page:       %d bytes\n", g.page);
    std::printf("Erase:      %s\n", qPrintable(eraseText(g.erase)));
    std::printf("Voltage:    %s\n", g.lowVoltage
                                        ? "1.8 V - needs a 1.8 V adapter; a 3.3 V one can "
                                          "destroy or misread it (--allow-1v8 to work on it)"
                                        : "3.3 V");
    std::printf("Protection: %s (%s)\n",
                found.protectedBlocks() ? "blocks protected (--unprotect clears it)" : "none",
                qPrintable(found.protectionText()));
    std::printf("%s\n", qPrintable(found.sfdp.summary()));
    return 0;
}

int runSpi(const SpiRequest &rq)
{
    const spi::Part *chosen = nullptr;
    if (rq.chip.compare(QLatin1String("auto"), Qt::CaseInsensitive) != 0)
        chosen = spi::findPart(rq.chip);
    if (const char *need = commandNeedsInput(rq.command)) {
        if (rq.input.isEmpty())
            return refuse(QStringLiteral("%1 %2").arg(rq.command, QLatin1String(need)));
    }
    if (rq.command == QLatin1String("read") && rq.output.isEmpty())
        return refuse(QStringLiteral("read needs -o FILE (or -o - for standard output)"));
    std::optional<uint32_t> offset, length;
    bool tooLarge = false;
    const QString chipName = chosen ? QLatin1String(chosen->name) : QStringLiteral("chip");
    if (!rq.offset.isEmpty() && !(offset = parseNumber(rq.offset, &tooLarge)))
        return refuse(
            tooLarge ? QStringLiteral("--offset %1 is too large for the %2")
                           .arg(quoted(rq.offset), chipName)
                     : QStringLiteral("--offset needs a number, not %1").arg(quoted(rq.offset)));
    if (!rq.length.isEmpty() && (!(length = parseNumber(rq.length, &tooLarge)) || *length == 0))
        return refuse(
            tooLarge
                ? QStringLiteral("--length %1 is too large for the %2")
                      .arg(quoted(rq.length), chipName)
                : QStringLiteral("--length needs a number above 0, not %1").arg(quoted(rq.length)));
    const bool byRegion = !rq.regions.isEmpty();
    if (byRegion && (offset || length))
        return refuse(QStringLiteral("--region gives the range; leave out --offset and --length"));
    if (byRegion && (rq.command == QLatin1String("blank") || rq.command == QLatin1String("status")))
        return refuse(QStringLiteral("%1 takes no --region").arg(rq.command));
    QString layoutText;
    if (!rq.layout.isEmpty()) {
        if (const int error = readLayoutFile(rq.layout, &layoutText))
            return error;
        // Its lines are checked before the adapter is opened; the chip's size once it is found.
        QString refusal;
        pickRegions(FlashRegions::parseLayout(layoutText, chosen ? qint64(chosen->size) : 0),
                    rq.regions, quoted(rq.layout), &refusal);
        if (!refusal.isEmpty())
            return refuse(refusal);
    }
    QByteArray image;
    // A hex file's records lie at their chip addresses. A broken one, or one beyond the chosen
    // part (any flash for auto), is refused before the adapter is opened.
    ImageFormats::Format inFormat = ImageFormats::Format::Binary;
    std::optional<ImageFormats::Decoded> records;
    const QString inputName =
        rq.input == QLatin1String("-") ? QStringLiteral("standard input") : rq.input;
    const auto fileFault = [&inputName](const QString &error) {
        return ChipResult::failure(ChipStatus::FileError,
                                   QStringLiteral("%1: %2").arg(inputName, error));
    };
    if (!rq.input.isEmpty() && commandNeedsInput(rq.command)) {
        qint64 fileSize = -1;
        if (const int error = readInput(rq.input, qint64(spiLargestImage) + 1, &image, &fileSize))
            return error;
        inFormat = inputFormat(rq.format, rq.input, image);
        if (inFormat != ImageFormats::Format::Binary) {
            records = ImageFormats::decode(inFormat, image,
                                           chosen ? qint64(chosen->size) : largestFlashSize());
            if (!records->ok)
                return fail(fileFault(records->error));
        }
    }
    if (rq.command == QLatin1String("read")) {
        OutputKind kind;
        if (const int error = checkOutput(rq.output, &kind))
            return error;
    }

    const bool terminal = !rq.quiet && isatty(STDERR_FILENO);
    TerminalProgress progress(terminal, rq.command);
    ChipEvents events;
    events.progress = [&progress](uint32_t done, uint32_t total) { progress.update(done, total); };
    events.phase = [&progress](const QString &name) { progress.startPhase(name); };
    events.cancelled = [] { return stopRequested(); };
    // The status lines are the window's; the counts follow in one line at the end. Which
    // adapter was taken among several still says so.
    events.diagnostic = [](const QString &text) {
        std::fprintf(stderr, "chipquill-cli: %s", qPrintable(text));
    };
    events.unstoppable = setUnstoppableRunning;
    QString partName;
    uint32_t partSize = 0;
    if (rq.backup) {
        // The part is known once it is found: the backup is named after it.
        events.backup = [&](uint32_t at, const QByteArray &old) {
            return backupToFolder(partName, rq.quiet, &progress, rq.command)(at, old);
        };
    }
    ChipSettings settings;
    settings.device = rq.device;
    settings.allowLowVoltage = rq.allowLowVoltage;
    settings.unprotect = rq.unprotect;
    settings.verifyAfterWrite = rq.verify;
    settings.keepUnprotected = rq.keepUnprotected;
    settings.singleRead = rq.singleRead;
    ChosenChip chip = ChosenChip::autoFlash();
    chip.flash = chosen;
    QByteArray readImage;
    uint32_t from = 0, count = 0;
    ChipWriteStats stats;
    QVector<FlashRegions::Region> regions;
    const ChipResult result = runOnChip(chip, settings, events, [&](ChipFamily &f) {
        ChipResult done;
        partName = f.name();
        partSize = f.size();
        const uint32_t size = partSize;
        from = offset.value_or(0);
        if (from >= size)
            return ChipResult::failure(
                ChipStatus::Usage,
                QStringLiteral("--offset %1 lies past the end of the %2 (%3 bytes)")
                    .arg(hex(from, 6), partName)
                    .arg(size));
        count = length.value_or(size - from);
        if (count > size - from)
            return ChipResult::failure(
                ChipStatus::Usage,
                QStringLiteral("--offset %1 --length %2 reaches past the end of the %3 (%4 bytes)")
                    .arg(hex(from, 6))
                    .arg(count)
                    .arg(partName)
                    .arg(size));
        if (records) {
            // The chip found may be smaller than the file: decoded again, for the line.
            if (records->end() > size)
                return fileFault(ImageFormats::decode(inFormat, image, size).error);
            image = records->bytes(from, count);
            const QString filled =
                ImageFormats::describeGaps(ImageFormats::gapsIn(*records, from, count));
            if (!rq.quiet && !filled.isEmpty())
                std::fprintf(stderr, "chipquill-cli: %s: %s\n", qPrintable(inputName),
                             qPrintable(filled));
        } else if (commandNeedsInput(rq.command)) {
            ImageFit fit;
            fit.shownName = quoted(rq.input);
            fit.chipName = partName;
            fit.offset = from;
            fit.length = count;
            fit.hexWidth = 6;
            fit.pad = rq.pad;
            fit.truncate = rq.truncate;
            const QString refusal = imageFitRefusal(image, fit);
            if (!refusal.isEmpty())
                return ChipResult::failure(ChipStatus::Usage, refusal);
            image = fittedImage(image, count);
        }
        const bool wholeImageWrite =
            rq.command == QLatin1String("write") && from == 0 && count == size;
        if (byRegion) {
            done = pickChipRegions(f, rq, layoutText, image, &regions);
            if (!done.ok())
                return done;
            done = onRegions(f, rq, regions, image, &readImage, &stats);
        } else if (wholeImageWrite && !rq.forceRegions) {
            done = checkDescriptorChanges(f, image);
            if (done.ok())
                done = f.write(from, image);
        } else if (rq.command == QLatin1String("read"))
            done = f.read(from, count, &readImage);
        else if (rq.command == QLatin1String("write"))
            done = f.write(from, image);
        else if (rq.command == QLatin1String("verify"))
            done = f.verify(from, image);
        else if (rq.command == QLatin1String("compare"))
            done = f.compare(from, image);
        else if (rq.command == QLatin1String("erase"))
            done = f.erase(from, count);
        else if (rq.command == QLatin1String("blank"))
            done = f.blankCheck(0, size);
        if (!byRegion)
            stats = f.lastWriteStats();
        return done;
    });
    progress.finish();
    if (result.status == ChipStatus::Interrupted) {
        // A write's and an erase's own words say what the chip holds.
        if (rq.command == QLatin1String("write") || rq.command == QLatin1String("erase"))
            return stopped(result, QStringLiteral("the adapter is closed"));
        return stopped(result, QStringLiteral("no page or sector was left half done, the "
                                              "adapter is closed"));
    }
    if (!result.ok())
        return fail(result);

    if (rq.command == QLatin1String("read")) {
        if (const int error = saveImage(rq.output, rq.format, readImage, byRegion ? 0 : from))
            return error;
    }
    if (rq.quiet)
        return 0;
    CommandOutcome outcome;
    outcome.kind = ChipKind::SpiFlash;
    outcome.chip = partName;
    outcome.chipSize = partSize;
    outcome.range = rangeText(outcome.kind, from, count);
    outcome.bytes = count;
    if (byRegion) {
        outcome.range = QStringLiteral("%1 %2").arg(regions.size() == 1 ? QStringLiteral("region")
                                                                        : QStringLiteral("regions"),
                                                    regionsText(regions));
        outcome.bytes = uint32_t(regionsBytes(regions));
    }
    outcome.file = rq.input;
    outcome.stats = stats;
    printSummary(rq.command, outcome);
    return 0;
}

namespace {

// "SR1 = 0x1C  BUSY=0 WEL=0 BP0=1 ...", one line per register, then the protected range.
void printStatus(const spi::status::Table &t, const QVector<uint8_t> &values, uint32_t size)
{
    for (int r = 0; r < t.registers.size() && r < values.size(); ++r) {
        QStringList bits;
        for (const spi::status::Bit &b : t.bits) {
            if (b.reg == r)
                bits << QStringLiteral("%1=%2")
                            .arg(QLatin1String(b.name))
                            .arg(values[r] >> b.bit & 1);
        }
        std::printf("%s = 0x%02X  %s\n", t.registers[r].name, unsigned(values[r]),
                    qPrintable(bits.join(QLatin1Char(' '))));
    }
    const spi::status::Protection p = spi::status::protectedRange(t, values, size);
    if (!p.known)
        return;
    if (p.none()) {
        std::printf("Protected: nothing\n");
        return;
    }
    const uint32_t bytes = uint32_t(p.end - p.start + 1);
    std::printf("Protected: %s-%s (%s%s) by %s\n", qPrintable(hex(uint32_t(p.start), 6)),
                qPrintable(hex(uint32_t(p.end), 6)), qPrintable(sizeText(bytes)),
                bytes == size ? ", the whole chip" : "",
                qPrintable(p.bits.join(QStringLiteral(", "))));
}

// Settings the table refuses, or that need --force, as the refusal; empty when they may go.
QString refusalOf(const spi::status::Change &change, bool force)
{
    if (!change.ok)
        return change.error;
    if (force || change.confirmations.isEmpty())
        return QString();
    QStringList why;
    for (const spi::status::Confirmation &c : change.confirmations)
        why << QStringLiteral("%1: %2").arg(c.setting, c.consequence);
    return QStringLiteral("%1; add --force to set it all the same")
        .arg(why.join(QStringLiteral("; ")));
}

} // namespace

int statusSpi(const SpiRequest &rq)
{
    const spi::Part *chosen = nullptr;
    if (rq.chip.compare(QLatin1String("auto"), Qt::CaseInsensitive) != 0)
        chosen = spi::findPart(rq.chip);
    if (rq.volatileWrite && rq.settings.isEmpty())
        return refuse(QStringLiteral("--volatile goes with --set BIT=0|1"));
    // A named part's table is known before the adapter is opened: nothing is sent for a
    // setting it refuses. (A one-time bit already set is only known from the chip.)
    if (chosen && !rq.settings.isEmpty()) {
        const spi::status::Table &t = spi::status::tableFor(chosen);
        if (rq.volatileWrite && !t.volatileWrites)
            return refuse(QStringLiteral("the %1 has no volatile status register writes; "
                                         "leave out --volatile")
                              .arg(QLatin1String(chosen->name)));
        const QString refusal = refusalOf(
            spi::status::apply(t, QVector<uint8_t>(t.registers.size(), 0), rq.settings), rq.force);
        if (!refusal.isEmpty())
            return refuse(refusal);
    }
    ChipEvents events;
    events.cancelled = [] { return stopRequested(); };
    events.diagnostic = [](const QString &text) {
        std::fprintf(stderr, "chipquill-cli: %s", qPrintable(text));
    };
    ChipSettings settings;
    settings.device = rq.device;
    settings.allowLowVoltage = rq.allowLowVoltage;
    const ChipResult result = runFlashOperation(settings, events, [&](SpiSession &session) {
        spi::Geometry g;
        SpiDetection found;
        ChipResult done = session.prepareChip(chosen, &g, &found);
        if (!done.ok())
            return done;
        const spi::status::Table &t =
            found.part
                ? spi::status::tableFor(found.part)
                : spi::status::table(spi::status::familyOf(found.id[0], found.id[1], found.id[2]));
        QVector<uint8_t> values;
        done = session.readStatusRegisters(t, &values);
        if (!done.ok())
            return done;
        if (!rq.quiet || rq.settings.isEmpty())
            printStatus(t, values, g.size);
        if (rq.settings.isEmpty())
            return done;
        const spi::status::Change change = spi::status::apply(t, values, rq.settings);
        const QString refusal = refusalOf(change, rq.force);
        if (!refusal.isEmpty())
            return ChipResult::failure(ChipStatus::Usage, refusal);
        QVector<uint8_t> after;
        done = session.writeStatusRegisters(t, change.values, rq.volatileWrite, &after);
        if (!after.isEmpty() && !rq.quiet) {
            std::printf("%s:\n", rq.volatileWrite ? "After the volatile write (until power-off)"
                                                  : "After the write");
            printStatus(t, after, g.size);
        }
        return done;
    });
    if (!result.ok())
        return fail(result);
    return 0;
}

int spiCommand(const QCommandLineParser &parser, const Options &o, const QString &command,
               const QString &chipName)
{
    SpiRequest rq;
    rq.command = command;
    rq.chip = chipName;
    rq.device = parser.value(o.device);
    rq.input = parser.value(o.input);
    rq.output = parser.value(o.output);
    rq.offset = parser.value(o.offset);
    rq.length = parser.value(o.length);
    rq.quiet = parser.isSet(o.quiet);
    rq.verify = !parser.isSet(o.noVerify);
    rq.pad = parser.isSet(o.pad);
    rq.truncate = parser.isSet(o.truncate);
    rq.unprotect = parser.isSet(o.unprotect);
    rq.keepUnprotected = parser.isSet(o.keepUnprotected);
    rq.backup = !parser.isSet(o.noBackup);
    rq.allowLowVoltage = parser.isSet(o.allow1v8);
    rq.singleRead = parser.isSet(o.singleRead);
    rq.format = parser.value(o.format);
    for (const QString &each : parser.values(o.region))
        rq.regions += each.split(QLatin1Char(','), Qt::SkipEmptyParts);
    rq.layout = parser.value(o.layout);
    rq.forceRegions = parser.isSet(o.force);
    if (command != QLatin1String("status"))
        return runSpi(rq);
    for (const QString &each : parser.values(o.set))
        rq.settings += each.split(QLatin1Char(','), Qt::SkipEmptyParts);
    rq.volatileWrite = parser.isSet(o.volatileWrite);
    rq.force = parser.isSet(o.force);
    return statusSpi(rq);
}
