#include "cli/clicommands.h"

#include "cli/checksumcommand.h"
#include "cli/clibackup.h"
#include "cli/clichips.h"
#include "cli/climessages.h"
#include "cli/clistop.h"
#include "cli/clisummaries.h"
#include "cli/imagefiles.h"
#include "cli/imageio.h"
#include "cli/terminalprogress.h"
#include "programmer/ch341a.h"
#include "programmer/chipfamily.h"
#include "programmer/chipoperation.h"
#include "programmer/chipresult.h"
#include "programmer/chipsession.h"

#include <cstdio>
#include <optional>
#include <unistd.h>

namespace {

// Runs op on the chosen chip through the family interface, with progress on a terminal and Ctrl+C
// stopping it between blocks or pages. The adapter is closed before anything is reported.
ChipResult runOnEeprom(const QCommandLineParser &parser, const Options &o, const QString &what,
                       const ChosenChip &chip, const std::function<ChipResult(ChipFamily &)> &op)
{
    const bool terminal = !parser.isSet(o.quiet) && isatty(STDERR_FILENO);
    TerminalProgress progress(terminal, what);
    ChipEvents events;
    events.progress = [&progress](uint32_t done, uint32_t total) {
        progress.update(done, total);
        setProgressLineDrawn(progress.isDrawn());
    };
    events.phase = [&progress](const QString &name) {
        progress.startPhase(name);
        setProgressLineDrawn(false);
    };
    events.cancelled = [] { return stopRequested(); };
    events.mismatch = mismatchAnswer(parser.isSet(o.force));
    if (!parser.isSet(o.noBackup))
        events.backup = backupToFolder(chip.name(), parser.isSet(o.quiet), &progress, what);
    events.diagnostic = [](const QString &text) {
        std::fprintf(stderr, "chipquill-cli: %s", qPrintable(text));
    };
    ChipSettings settings;
    settings.device = parser.value(o.device);
    if (chip.kind == ChipKind::I2cEeprom)
        settings.part = &chip.eeprom;
    settings.chipCheck = true;
    settings.unprotect = parser.isSet(o.unprotect);
    settings.keepUnprotected = parser.isSet(o.keepUnprotected);
    settings.littleEndianWords = parser.value(o.wordOrder) == QLatin1String("little");
    if (parser.isSet(o.speed))
        settings.busSpeedKHz = parser.value(o.speed).toInt();
    // Polling confirms each page; a fixed wait loses pages of a chip slower than it.
    settings.fastWrite = !parser.isSet(o.fixedWait);
    settings.verifyAfterWrite = !parser.isSet(o.noVerify);
    ChipResult result;
    {
        const ChipWork working;
        result = runOnChip(chip, settings, events, op);
    }
    progress.finish();
    return result;
}

// What a write or an erase stops between: a 93Cxx takes one word at a time.
QString unitSent(const ChosenChip &chip)
{
    return chip.kind == ChipKind::Microwire ? QStringLiteral("word") : QStringLiteral("page");
}

struct Range
{
    uint32_t offset = 0;
    uint32_t length = 0;
    bool lengthGiven = false;
};

CommandOutcome outcomeOf(const ChosenChip &chip, const Range &range)
{
    CommandOutcome outcome;
    outcome.kind = chip.kind;
    outcome.chip = chip.name();
    outcome.chipSize = chip.size();
    outcome.range = rangeText(outcome.kind, range.offset, range.length);
    outcome.bytes = range.length;
    return outcome;
}

std::optional<Range> parseRange(const QCommandLineParser &parser, const Options &o,
                                const ChosenChip &chip, int *error)
{
    Range r;
    bool tooLarge = false;
    if (parser.isSet(o.offset)) {
        const auto value = parseNumber(parser.value(o.offset), &tooLarge);
        if (!value) {
            *error = usageError(tooLarge ? QStringLiteral("--offset %1 is too large for the %2")
                                               .arg(quoted(parser.value(o.offset)), chip.name())
                                         : QStringLiteral("--offset needs a number, not %1")
                                               .arg(quoted(parser.value(o.offset))));
            return std::nullopt;
        }
        r.offset = *value;
    }
    if (r.offset >= chip.size()) {
        *error = usageError(QStringLiteral("--offset %1 lies past the end of the %2 (%3 bytes)")
                                .arg(hex(r.offset), chip.name())
                                .arg(chip.size()));
        return std::nullopt;
    }
    r.length = chip.size() - r.offset;
    if (parser.isSet(o.length)) {
        const auto value = parseNumber(parser.value(o.length), &tooLarge);
        if (!value || *value == 0) {
            *error = usageError(tooLarge ? QStringLiteral("--length %1 is too large for the %2")
                                               .arg(quoted(parser.value(o.length)), chip.name())
                                         : QStringLiteral("--length needs a number above 0, not %1")
                                               .arg(quoted(parser.value(o.length))));
            return std::nullopt;
        }
        if (*value > r.length) {
            *error = usageError(
                QStringLiteral("--offset %1 --length %2 reaches past the end of the %3 (%4 bytes)")
                    .arg(hex(r.offset))
                    .arg(*value)
                    .arg(chip.name())
                    .arg(chip.size()));
            return std::nullopt;
        }
        r.length = *value;
        r.lengthGiven = true;
    }
    return r;
}

// The image of -i fitted to the range (--pad, --truncate), or the exit code in *error.
std::optional<QByteArray> loadImage(const QCommandLineParser &parser, const Options &o,
                                    const QString &command, const ChosenChip &chip,
                                    const Range &range, QString *name, int *error)
{
    if (!parser.isSet(o.input)) {
        *error = usageError(
            QStringLiteral("%1 needs -i FILE (or -i - for standard input)").arg(command));
        return std::nullopt;
    }
    const QString source = parser.value(o.input);
    const bool fromStdin = source == QLatin1String("-");
    *name = fromStdin ? QStringLiteral("standard input") : source;
    QByteArray image;
    ImageFit fit;
    fit.shownName = fromStdin ? *name : quoted(source);
    // A hex file takes more than twice the bytes it gives; a raw image needs one byte past
    // the largest range to tell it is too long.
    *error = readInput(source, qint64(chip.size()) * 16 + 65536, &image, &fit.fileSize);
    if (*error)
        return std::nullopt;
    if (const auto hexImage = decodeImageFile(parser.value(o.format), source, image, nullptr,
                                              chip.size(), *name, parser.isSet(o.quiet), error)) {
        return hexImage->mid(int(range.offset), int(range.length));
    } else if (*error != 0) {
        return std::nullopt;
    }
    fit.chipName = chip.name();
    fit.offset = range.offset;
    fit.length = range.length;
    fit.pad = parser.isSet(o.pad);
    fit.truncate = parser.isSet(o.truncate);
    fit.readLimitShown = chip.size();
    const QString refusal = imageFitRefusal(image, fit);
    if (!refusal.isEmpty()) {
        *error = refuse(refusal);
        return std::nullopt;
    }
    return fittedImage(image, range.length);
}

int readChip(const QCommandLineParser &parser, const Options &o, const ChosenChip &chip,
             const Range &range)
{
    if (!parser.isSet(o.output))
        return usageError(QStringLiteral("read needs -o FILE (or -o - for standard output)"));
    const QString target = parser.value(o.output);
    const bool toStdout = target == QLatin1String("-");
    OutputKind kind = OutputKind::Stream;
    if (const int error = checkOutput(target, &kind))
        return error;
    const bool quiet = parser.isSet(o.quiet);
    QByteArray image;
    const ChipResult result =
        runOnEeprom(parser, o, QStringLiteral("read"), chip,
                    [&](ChipFamily &f) { return f.read(range.offset, range.length, &image); });
    if (result.status == ChipStatus::Interrupted)
        return stopped(result, QStringLiteral("nothing was saved, the adapter is closed"));
    if (!result.ok())
        return fail(result);
    image = encodeImageFile(parser.value(o.format), target, image, range.offset);
    if (const int error = saveOutput(target, kind, image))
        return error;
    // The summary goes to standard error whatever it is: only progress needs a terminal.
    if (!quiet) {
        CommandOutcome read = outcomeOf(chip, range);
        read.file = toStdout ? QStringLiteral("standard output") : target;
        printSummary(QStringLiteral("read"), read);
    }
    return 0;
}

int writeChip(const QCommandLineParser &parser, const Options &o, const ChosenChip &chip,
              const Range &range)
{
    QString name;
    int error = 0;
    const std::optional<QByteArray> image =
        loadImage(parser, o, QStringLiteral("write"), chip, range, &name, &error);
    if (!image)
        return error;
    const bool quiet = parser.isSet(o.quiet);
    ChipWriteStats stats;
    const ChipResult result =
        runOnEeprom(parser, o, QStringLiteral("write"), chip, [&](ChipFamily &f) {
            const ChipResult written = f.write(range.offset, *image);
            stats = f.lastWriteStats();
            return written;
        });
    if (result.status == ChipStatus::Interrupted) {
        return stopped(result, QStringLiteral("every %1 sent was written whole, the adapter is "
                                              "closed")
                                   .arg(unitSent(chip)));
    }
    if (!result.ok())
        return fail(result);
    if (!quiet) {
        CommandOutcome written = outcomeOf(chip, range);
        written.file = name;
        written.verifyNote = verifyNote(parser, o);
        written.stats = stats;
        printSummary(QStringLiteral("write"), written);
    }
    return 0;
}

// verify and compare: the chip's range against an image file.
int compareChip(const QCommandLineParser &parser, const Options &o, const QString &command,
                const ChosenChip &chip, const Range &range)
{
    QString name;
    int error = 0;
    const std::optional<QByteArray> image =
        loadImage(parser, o, command, chip, range, &name, &error);
    if (!image)
        return error;
    const bool verifying = command == QLatin1String("verify");
    QByteArray chipBytes;
    const ChipResult result = runOnEeprom(parser, o, command, chip, [&](ChipFamily &f) {
        if (verifying)
            return f.verify(range.offset, *image);
        ChipResult compared = f.compare(range.offset, *image);
        // compare names the first differences: the chip is read once more for them.
        if (compared.status == ChipStatus::Differs && !parser.isSet(o.quiet)) {
            // A read for the marks only: the compare has checked the socket already.
            f.read(range.offset, range.length, &chipBytes);
        }
        return compared;
    });
    if (result.status == ChipStatus::Interrupted)
        return interrupted(result);
    if (result.status == ChipStatus::Differs && chipBytes.size() == image->size())
        printFirstDifferences(chipBytes, *image, range.offset);
    if (!result.ok())
        return fail(result);
    if (!parser.isSet(o.quiet)) {
        CommandOutcome matched = outcomeOf(chip, range);
        matched.file = name;
        printSummary(command, matched);
    }
    return 0;
}

// checksum -c: the checksums of what the chip's range holds.
int checksumChip(const QCommandLineParser &parser, const Options &o, const ChosenChip &chip,
                 const Range &range)
{
    if (parser.isSet(o.input))
        return usageError(QStringLiteral("checksum takes -i FILE or -c TYPE, not both"));
    QByteArray image;
    const ChipResult result =
        runOnEeprom(parser, o, QStringLiteral("checksum"), chip,
                    [&](ChipFamily &f) { return f.read(range.offset, range.length, &image); });
    if (result.status == ChipStatus::Interrupted)
        return interrupted(result);
    if (!result.ok())
        return fail(result);
    printChecksums(image,
                   QStringLiteral("Range %1 of the %2")
                       .arg(chipRangeText(range.offset, range.length), chip.name()),
                   checksumKinds(parser, o));
    return 0;
}

int eraseChip(const QCommandLineParser &parser, const Options &o, const ChosenChip &chip,
              const Range &range)
{
    const bool whole = range.offset == 0 && range.length == chip.size();
    ChipWriteStats stats;
    const ChipResult result =
        runOnEeprom(parser, o, QStringLiteral("erase"), chip, [&](ChipFamily &f) {
            // A 24Cxx or 25xx has no erase command: a range is written with 0xFF page by page
            // and read back, as the whole chip is; a 93Cxx erases word by word.
            const ChipResult erased = f.erase(range.offset, range.length);
            stats = f.lastWriteStats();
            return erased;
        });
    if (result.status == ChipStatus::Interrupted) {
        return stopped(result, QStringLiteral("every %1 sent was erased whole, the adapter is "
                                              "closed")
                                   .arg(unitSent(chip)));
    }
    if (!result.ok())
        return fail(result);
    if (parser.isSet(o.quiet))
        return 0;
    CommandOutcome erased = outcomeOf(chip, range);
    erased.wholeChip = whole;
    erased.verifyNote = verifyNote(parser, o);
    erased.stats = stats;
    printSummary(QStringLiteral("erase"), erased);
    return 0;
}

int blankCheck(const QCommandLineParser &parser, const Options &o, const ChosenChip &chip)
{
    const ChipResult result =
        runOnEeprom(parser, o, QStringLiteral("blank"), chip,
                    [&](ChipFamily &f) { return f.blankCheck(0, chip.size()); });
    if (result.status == ChipStatus::Interrupted)
        return interrupted(result);
    if (!result.ok())
        return fail(result);
    if (!parser.isSet(o.quiet))
        printSummary(QStringLiteral("blank"), outcomeOf(chip, Range{0, chip.size(), false}));
    return 0;
}

} // namespace

int listChips()
{
    std::printf("%-8s %7s %5s %14s\n", "type", "bytes", "page", "address bytes");
    for (int i = 0; i < chipTypeCount; ++i) {
        const EEPROM &row = eepromlist[i];
        std::printf("%-8s %7u %5u %14u\n", row.name, row.size, unsigned(row.page_size),
                    unsigned(row.addr_size));
    }
    return 0;
}

int info(const QString &device, bool deviceGiven, const EEPROM *chip)
{
    const QStringList ports =
        !deviceGiven ? sortedPortPaths(ch341PortPaths()) : QStringList{device};
    if (ports.isEmpty()) {
        return fail(ChipResult::failure(
            ChipStatus::AdapterNotFound,
            QStringLiteral("no CH341A adapter found; plug it in and check the USB cable")));
    }
    ChipResult worst;
    for (const QString &port : ports) {
        std::printf("Adapter %s\n", qPrintable(port));
        ChipEvents events;
        events.line = [](const QString &line) { std::printf("%s\n", qPrintable(line)); };
        ChipSettings settings;
        settings.device = port;
        const ChipResult opened = runChipOperation(settings, events, [chip](ChipSession &session) {
            if (chip == nullptr)
                return ChipResult::success();
            const ChipResult answered = session.probe(*chip);
            if (answered.ok())
                std::printf("EEPROM answered at address 0x50\n");
            return answered;
        });
        std::printf("\n");
        if (!opened.ok() && worst.ok())
            worst = opened;
    }
    std::fflush(stdout);
    return worst.ok() ? 0 : fail(worst);
}

int eepromCommand(const QCommandLineParser &parser, const Options &o, const QString &command,
                  const ChosenChip &chip)
{
    if (command == QLatin1String("blank"))
        return blankCheck(parser, o, chip);
    int error = 0;
    const std::optional<Range> range = parseRange(parser, o, chip, &error);
    if (!range)
        return error;
    if (command == QLatin1String("erase"))
        return eraseChip(parser, o, chip, *range);
    if (command == QLatin1String("read"))
        return readChip(parser, o, chip, *range);
    if (command == QLatin1String("checksum"))
        return checksumChip(parser, o, chip, *range);
    if (command == QLatin1String("write"))
        return writeChip(parser, o, chip, *range);
    return compareChip(parser, o, command, chip, *range);
}
