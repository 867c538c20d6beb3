// chipquill-cli: list, info, read, write, verify, compare, erase and blank on the chip engine.
// Errors are one line on the standard error stream; the exit code is the engine's ChipStatus.
#include "cli/cli.h"

#include "cli/checksumcommand.h"
#include "cli/imagefiles.h"
#include "cli/terminalprogress.h"
#include "files/imageformats.h"
#include "programmer/ch341a.h"
#include "programmer/chipresult.h"
#include "programmer/chipsession.h"
#include "programmer/eeprom.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>

#include <csignal>
#include <cstdio>
#include <optional>
#include <unistd.h>

namespace {

volatile sig_atomic_t interrupts = 0;

void onInterrupt(int)
{
    // The operation looks at the count between blocks and pages; a page under way is
    // always finished, however often Ctrl+C is pressed.
    static const char first[] = "\nchipquill-cli: stopping after the current block or page\n";
    static const char again[] = "\nchipquill-cli: still finishing the current block or page\n";
    if (interrupts == 0)
        (void)!write(STDERR_FILENO, first, sizeof first - 1);
    else
        (void)!write(STDERR_FILENO, again, sizeof again - 1);
    interrupts = interrupts + 1;
}

constexpr char erasedByte = static_cast<char>(0xFF);

void printErr(const QString &text)
{
    std::fprintf(stderr, "chipquill-cli: %s\n", qPrintable(text));
}

int fail(const ChipResult &result)
{
    printErr(result.message);
    return exitCode(result.status);
}

int usageError(const QString &text)
{
    printErr(text + QStringLiteral(" (chipquill-cli --help shows the usage)"));
    return exitCode(ChipStatus::Usage);
}

// A request that cannot be carried out as given, with the way out in the text itself.
int refuse(const QString &text)
{
    return fail(ChipResult::failure(ChipStatus::Usage, text));
}

std::optional<uint32_t> parseNumber(const QString &text)
{
    bool ok = false;
    const uint32_t value = text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)
                               ? text.mid(2).toUInt(&ok, 16)
                               : text.toUInt(&ok, 10);
    return ok ? std::optional<uint32_t>(value) : std::nullopt;
}

QString hex(uint32_t value)
{
    return QStringLiteral("0x%1").arg(value, 4, 16, QLatin1Char('0'));
}

struct Options
{
    QCommandLineOption chip{{QStringLiteral("c"), QStringLiteral("chip")},
                            QStringLiteral("Chip type, e.g. 24c64 (see list)."),
                            QStringLiteral("type")};
    QCommandLineOption input{{QStringLiteral("i"), QStringLiteral("input")},
                             QStringLiteral("write: image file to write; - reads standard input."),
                             QStringLiteral("file")};
    QCommandLineOption output{
        {QStringLiteral("o"), QStringLiteral("output")},
        QStringLiteral("read: file to save the image in; - writes standard output."),
        QStringLiteral("file")};
    QCommandLineOption offset{QStringLiteral("offset"),
                              QStringLiteral("First chip address of the range (default 0; "
                                             "decimal or 0x hex)."),
                              QStringLiteral("address")};
    QCommandLineOption length{QStringLiteral("length"),
                              QStringLiteral("Bytes in the range (default: to the chip's end)."),
                              QStringLiteral("bytes")};
    QCommandLineOption pad{QStringLiteral("pad"),
                           QStringLiteral("write: fill an image shorter than the range with "
                                          "0xFF, an erased chip's value. (The window's Write "
                                          "pads a short image with 0x00.)")};
    QCommandLineOption truncate{QStringLiteral("truncate"),
                                QStringLiteral("write: leave out the bytes of an image longer "
                                               "than the range.")};
    QCommandLineOption device{QStringLiteral("device"),
                              QStringLiteral("The adapter to use: a port path such as 1-1.2 (as "
                                             "info shows) or a node such as "
                                             "/dev/bus/usb/001/002. Default: the first one."),
                              QStringLiteral("path")};
    QCommandLineOption quiet{{QStringLiteral("q"), QStringLiteral("quiet")},
                             QStringLiteral("No progress and no summary; errors only.")};
    QCommandLineOption noVerify{QStringLiteral("no-verify"),
                                QStringLiteral("write, erase: do not read the chip back and "
                                               "compare afterwards.")};
    QCommandLineOption fast{QStringLiteral("fast"),
                            QStringLiteral("write, erase: poll the chip's acknowledge after each "
                                           "page instead of waiting a fixed 10 ms.")};
    QCommandLineOption format = imageFormatOption();
    QCommandLineOption speed{QStringLiteral("speed"),
                             QStringLiteral("I2C bus speed in kHz: 20, 100 (default), 400 or 750."),
                             QStringLiteral("kHz")};
};

QString helpEpilogue()
{
    QString text = QStringLiteral(
        "\nCommands:\n"
        "  list                          the chip types with size, page size, address bytes\n"
        "  info [--device PATH]          one report per CH341A adapter, headed by its port\n"
        "  read  -c TYPE -o FILE|-       read the chip (or --offset/--length) into a file\n"
        "  write -c TYPE -i FILE|-       write an image into the chip, page by page, then\n"
        "                                read it back and compare (unless --no-verify)\n"
        "  verify -c TYPE -i FILE|-      compare the chip with an image (exit code 1: differs)\n"
        "  compare -c TYPE -i FILE|-     the same, reported as a comparison with the file,\n"
        "                                the first differences as address, chip, file byte\n"
        "  erase -c TYPE                 fill the whole chip with 0xFF\n"
        "  blank -c TYPE                 check that every byte is 0xFF (exit code 7: not blank)\n"
        "  checksum -i FILE|-            CRC-32, SHA-256, MD5 and the 8/16/32-bit byte sums of\n"
        "                                an image file (hex files: gaps count as 0xFF)\n"
        "  checksum -c TYPE              the same of the chip's contents (or --offset/--length)\n"
        "  info -c TYPE                  also check that a chip answers at address 0x50\n"
        "\nEvery command on a chip first checks that a chip answers; an empty socket stops it\n"
        "before any data moves (exit code 5).\n"
        "\nAn image whose size differs from the range is refused unless --pad or --truncate\n"
        "is given. Image files are raw, Intel HEX or S-record (see --format); a hex file's\n"
        "addresses are chip addresses, and the bytes it does not give are written as 0xFF.\n"
        "Progress is shown on standard error when it is a terminal. Ctrl+C stops\n"
        "after the current block or page, closes the adapter and says how far it got.\n"
        "\nExit codes:\n");
    for (int i = 0; i < exitCodeCount; ++i) {
        text += QStringLiteral("  %1  %2\n")
                    .arg(exitCode(exitCodeTable[i].status), 3)
                    .arg(QLatin1String(exitCodeTable[i].meaning));
    }
    return text;
}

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

int info(const QString &device, const EEPROM *chip)
{
    const QStringList ports = device.isEmpty() ? ch341PortPaths() : QStringList{device};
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
        ChipSession session(events);
        session.setDevice(port);
        ChipResult opened = session.open();
        if (opened.ok() && chip != nullptr) {
            opened = session.probe(*chip);
            if (opened.ok())
                std::printf("EEPROM answered at address 0x50\n");
        }
        session.close();
        std::printf("\n");
        if (!opened.ok() && worst.ok())
            worst = opened;
    }
    std::fflush(stdout);
    return worst.ok() ? 0 : fail(worst);
}

// Runs op on an open session of the chosen adapter, with progress on a terminal and Ctrl+C
// stopping it between blocks or pages. The adapter is closed before anything is reported.
template <typename Op>
ChipResult runOnChip(const QCommandLineParser &parser, const Options &o, const QString &what, Op op)
{
    const bool terminal = !parser.isSet(o.quiet) && isatty(STDERR_FILENO);
    TerminalProgress progress(terminal, what);
    ChipEvents events;
    events.progress = [&progress](uint32_t done, uint32_t total) { progress.update(done, total); };
    events.cancelled = [] { return interrupts != 0; };
    ChipResult result;
    {
        ChipSession session(events);
        session.setDevice(parser.value(o.device));
        if (parser.isSet(o.speed))
            session.setBusSpeed(parser.value(o.speed).toInt());
        session.setFastWrite(parser.isSet(o.fast));
        session.setVerifyAfterWrite(!parser.isSet(o.noVerify));
        result = session.prepare();
        if (result.ok())
            result = session.open();
        if (result.ok())
            result = op(session);
        session.close();
    }
    progress.finish();
    return result;
}

struct Range
{
    uint32_t offset = 0;
    uint32_t length = 0;
    bool lengthGiven = false;
};

std::optional<Range> parseRange(const QCommandLineParser &parser, const Options &o,
                                const EEPROM &chip, int *error)
{
    Range r;
    if (parser.isSet(o.offset)) {
        const auto value = parseNumber(parser.value(o.offset));
        if (!value) {
            *error = usageError(
                QStringLiteral("--offset needs a number, not '%1'").arg(parser.value(o.offset)));
            return std::nullopt;
        }
        r.offset = *value;
    }
    if (r.offset >= chip.size) {
        *error = usageError(QStringLiteral("--offset %1 lies past the end of the %2 (%3 bytes)")
                                .arg(hex(r.offset), QLatin1String(chip.name))
                                .arg(chip.size));
        return std::nullopt;
    }
    r.length = chip.size - r.offset;
    if (parser.isSet(o.length)) {
        const auto value = parseNumber(parser.value(o.length));
        if (!value || *value == 0) {
            *error = usageError(QStringLiteral("--length needs a number above 0, not '%1'")
                                    .arg(parser.value(o.length)));
            return std::nullopt;
        }
        if (*value > r.length) {
            *error = usageError(
                QStringLiteral("--offset %1 --length %2 reaches past the end of the %3 (%4 bytes)")
                    .arg(hex(r.offset))
                    .arg(*value)
                    .arg(QLatin1String(chip.name))
                    .arg(chip.size));
            return std::nullopt;
        }
        r.length = *value;
        r.lengthGiven = true;
    }
    return r;
}

int readChip(const QCommandLineParser &parser, const Options &o, const EEPROM &chip,
             const Range &range)
{
    if (!parser.isSet(o.output))
        return usageError(QStringLiteral("read needs -o FILE (or -o - for standard output)"));
    const QString target = parser.value(o.output);
    const bool quiet = parser.isSet(o.quiet);
    QByteArray image;
    const ChipResult result =
        runOnChip(parser, o, QStringLiteral("read"), [&](ChipSession &session) {
            return session.read(chip, range.offset, range.length, &image);
        });
    if (result.status == ChipStatus::Interrupted) {
        return fail(ChipResult::failure(
            ChipStatus::Interrupted,
            QStringLiteral("interrupted: %1; nothing was saved, the adapter is closed")
                .arg(result.message)));
    }
    if (!result.ok())
        return fail(result);

    image = encodeImageFile(parser.value(o.format), target, image, range.offset);
    if (target == QLatin1String("-")) {
        if (std::fwrite(image.constData(), 1, size_t(image.size()), stdout) !=
                size_t(image.size()) ||
            std::fflush(stdout) != 0) {
            return fail(ChipResult::failure(ChipStatus::FileError,
                                            QStringLiteral("cannot write to standard output")));
        }
    } else {
        QSaveFile file(target);
        if (!file.open(QIODevice::WriteOnly) || file.write(image) != image.size() ||
            !file.commit()) {
            return fail(ChipResult::failure(
                ChipStatus::FileError,
                QStringLiteral("cannot save %1: %2; the chip was read, choose another file")
                    .arg(target, file.errorString())));
        }
    }
    if (!quiet && isatty(STDERR_FILENO)) {
        std::fprintf(stderr, "Read %u bytes (%s-%s) of the %s into %s.\n", range.length,
                     qPrintable(hex(range.offset)),
                     qPrintable(hex(range.offset + range.length - 1)), chip.name,
                     target == QLatin1String("-") ? "standard output" : qPrintable(target));
    }
    return 0;
}

// The image of -i fitted to the range (--pad, --truncate), or the exit code in *error.
std::optional<QByteArray> loadImage(const QCommandLineParser &parser, const Options &o,
                                    const QString &command, const EEPROM &chip, const Range &range,
                                    QString *name, int *error)
{
    if (!parser.isSet(o.input)) {
        *error = usageError(
            QStringLiteral("%1 needs -i FILE (or -i - for standard input)").arg(command));
        return std::nullopt;
    }
    const QString source = parser.value(o.input);
    QFile file;
    const bool fromStdin = source == QLatin1String("-");
    const bool opened = fromStdin ? file.open(stdin, QIODevice::ReadOnly)
                                  : (file.setFileName(source), file.open(QIODevice::ReadOnly));
    // Never more than one byte past the largest range: enough to tell it is too long.
    QByteArray image = opened ? file.read(qint64(chip.size) + 1) : QByteArray();
    if (!opened || (image.isEmpty() && file.error() != QFileDevice::NoError)) {
        *error = fail(ChipResult::failure(
            ChipStatus::FileError,
            QStringLiteral("cannot read %1: %2")
                .arg(fromStdin ? QStringLiteral("standard input") : source, file.errorString())));
        return std::nullopt;
    }
    *name = fromStdin ? QStringLiteral("standard input") : source;
    if (const auto hexImage = decodeImageFile(parser.value(o.format), source, image, file,
                                              chip.size, *name, parser.isSet(o.quiet), error)) {
        return hexImage->mid(int(range.offset), int(range.length));
    } else if (*error != 0) {
        return std::nullopt;
    }

    const auto have = static_cast<uint32_t>(image.size());
    if (have < range.length && !parser.isSet(o.pad)) {
        *error = refuse(
            QStringLiteral("%1 holds %2 bytes, the range %3-%4 of the %5 takes %6; add --pad "
                           "to fill the rest with 0xFF")
                .arg(*name)
                .arg(have)
                .arg(hex(range.offset), hex(range.offset + range.length - 1),
                     QLatin1String(chip.name))
                .arg(range.length));
        return std::nullopt;
    }
    if (have > range.length && !parser.isSet(o.truncate)) {
        *error = refuse(QStringLiteral("%1 holds %2 bytes, the range %3-%4 of the %5 takes %6; add "
                                       "--truncate to leave the rest out")
                            .arg(*name)
                            .arg(!fromStdin         ? QString::number(file.size())
                                 : have > chip.size ? QStringLiteral("more than %1").arg(chip.size)
                                                    : QString::number(have))
                            .arg(hex(range.offset), hex(range.offset + range.length - 1),
                                 QLatin1String(chip.name))
                            .arg(range.length));
        return std::nullopt;
    }
    image = image.left(int(range.length));
    image.append(QByteArray(int(range.length) - image.size(), erasedByte));
    return image;
}

int writeChip(const QCommandLineParser &parser, const Options &o, const EEPROM &chip,
              const Range &range)
{
    QString name;
    int error = 0;
    const std::optional<QByteArray> image =
        loadImage(parser, o, QStringLiteral("write"), chip, range, &name, &error);
    if (!image)
        return error;
    const bool quiet = parser.isSet(o.quiet);
    const ChipResult result =
        runOnChip(parser, o, QStringLiteral("write"),
                  [&](ChipSession &session) { return session.write(chip, range.offset, *image); });
    if (result.status == ChipStatus::Interrupted) {
        return fail(ChipResult::failure(
            ChipStatus::Interrupted,
            QStringLiteral("interrupted: %1; every page sent was written whole, the adapter is "
                           "closed")
                .arg(result.message)));
    }
    if (!result.ok())
        return fail(result);
    if (!quiet && isatty(STDERR_FILENO)) {
        std::fprintf(stderr, "Wrote %u bytes (%s-%s) of the %s from %s.\n", range.length,
                     qPrintable(hex(range.offset)),
                     qPrintable(hex(range.offset + range.length - 1)), chip.name, qPrintable(name));
    }
    return 0;
}

int interrupted(const ChipResult &result)
{
    return fail(ChipResult::failure(
        ChipStatus::Interrupted,
        QStringLiteral("interrupted: %1; the adapter is closed").arg(result.message)));
}

// verify and compare: the chip's range against an image file.
int compareChip(const QCommandLineParser &parser, const Options &o, const QString &command,
                const EEPROM &chip, const Range &range)
{
    QString name;
    int error = 0;
    const std::optional<QByteArray> image =
        loadImage(parser, o, command, chip, range, &name, &error);
    if (!image)
        return error;
    const bool verifying = command == QLatin1String("verify");
    QByteArray chipBytes;
    const ChipResult result = runOnChip(parser, o, command, [&](ChipSession &session) {
        if (verifying)
            return session.verify(chip, range.offset, *image);
        ChipResult compared = session.compare(chip, range.offset, *image);
        // compare names the first differences: the chip is read once more for them.
        if (compared.status == ChipStatus::Differs && !parser.isSet(o.quiet))
            session.read(chip, range.offset, range.length, &chipBytes);
        return compared;
    });
    if (result.status == ChipStatus::Interrupted)
        return interrupted(result);
    if (result.status == ChipStatus::Differs && chipBytes.size() == image->size())
        printFirstDifferences(chipBytes, *image, range.offset);
    if (!result.ok())
        return fail(result);
    if (!parser.isSet(o.quiet)) {
        std::printf("The %s (%s-%s) matches %s: %u bytes.\n", chip.name,
                    qPrintable(hex(range.offset)), qPrintable(hex(range.offset + range.length - 1)),
                    qPrintable(name), range.length);
    }
    return 0;
}

// checksum -c: the checksums of what the chip's range holds.
int checksumChip(const QCommandLineParser &parser, const Options &o, const EEPROM &chip,
                 const Range &range)
{
    if (parser.isSet(o.input))
        return usageError(QStringLiteral("checksum takes -i FILE or -c TYPE, not both"));
    QByteArray image;
    const ChipResult result =
        runOnChip(parser, o, QStringLiteral("checksum"), [&](ChipSession &session) {
            return session.read(chip, range.offset, range.length, &image);
        });
    if (result.status == ChipStatus::Interrupted)
        return interrupted(result);
    if (!result.ok())
        return fail(result);
    printChecksums(image,
                   QStringLiteral("Range %1 of the %2")
                       .arg(chipRangeText(range.offset, range.length), QLatin1String(chip.name)));
    return 0;
}

int eraseChip(const QCommandLineParser &parser, const Options &o, const EEPROM &chip)
{
    const ChipResult result = runOnChip(parser, o, QStringLiteral("erase"),
                                        [&](ChipSession &session) { return session.erase(chip); });
    if (result.status == ChipStatus::Interrupted) {
        return fail(ChipResult::failure(
            ChipStatus::Interrupted,
            QStringLiteral("interrupted: %1; every page sent was erased whole, the adapter is "
                           "closed")
                .arg(result.message)));
    }
    if (!result.ok())
        return fail(result);
    if (!parser.isSet(o.quiet))
        std::printf("Erased the %s: %u bytes of 0xFF.\n", chip.name, chip.size);
    return 0;
}

int blankCheck(const QCommandLineParser &parser, const Options &o, const EEPROM &chip)
{
    const ChipResult result =
        runOnChip(parser, o, QStringLiteral("blank"),
                  [&](ChipSession &session) { return session.blankCheck(chip); });
    if (result.status == ChipStatus::Interrupted)
        return interrupted(result);
    if (!result.ok())
        return fail(result);
    if (!parser.isSet(o.quiet))
        std::printf("The %s is blank: all %u bytes are 0xFF.\n", chip.name, chip.size);
    return 0;
}

} // namespace

void installInterruptHandler()
{
    struct sigaction sa = {};
    sa.sa_handler = onInterrupt;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGINT, &sa, nullptr);
}

int runCli(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Reads and writes 24Cxx I2C EEPROMs through a CH341A USB adapter."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("command"),
                                 QStringLiteral("list, info, read, write, verify, compare, "
                                                "erase, blank or checksum (see below)."));
    const Options o;
    parser.addOptions({o.chip, o.input, o.output, o.offset, o.length, o.pad, o.truncate, o.device,
                       o.quiet, o.noVerify, o.fast, o.speed, o.format});

    if (!parser.parse(arguments))
        return usageError(parser.errorText());
    if (parser.isSet(help)) {
        std::printf("%s%s", qPrintable(parser.helpText()), qPrintable(helpEpilogue()));
        return 0;
    }
    if (parser.isSet(version)) {
        std::printf("chipquill-cli %s\n", qPrintable(QCoreApplication::applicationVersion()));
        return 0;
    }
    const QStringList positional = parser.positionalArguments();
    if (positional.size() != 1)
        return usageError(positional.isEmpty() ? QStringLiteral("no command given")
                                               : QStringLiteral("one command at a time"));
    const QString command = positional.first();
    if (command == QLatin1String("list"))
        return listChips();
    const QStringList chipCommands = {QStringLiteral("read"),   QStringLiteral("write"),
                                      QStringLiteral("verify"), QStringLiteral("compare"),
                                      QStringLiteral("erase"),  QStringLiteral("blank")};
    if (command == QLatin1String("checksum") && parser.isSet(o.input) && !parser.isSet(o.chip))
        return checksumOfFile(parser.value(o.format), parser.value(o.input));
    if (command != QLatin1String("info") && command != QLatin1String("checksum") &&
        !chipCommands.contains(command))
        return usageError(QStringLiteral("unknown command '%1'").arg(command));
    if (parser.isSet(o.speed)) {
        const QString kHz = parser.value(o.speed);
        if (!ChipSession().setBusSpeed(kHz.toInt())) {
            return usageError(
                QStringLiteral("unknown bus speed '%1'; choose 20, 100, 400 or 750 (kHz)")
                    .arg(kHz));
        }
    }

    if (parser.isSet(o.format) && !ImageFormats::formatFromName(parser.value(o.format)))
        return usageError(QStringLiteral("unknown format '%1'; choose bin, ihex or srec")
                              .arg(parser.value(o.format)));

    if (command != QLatin1String("info") && !parser.isSet(o.chip))
        return usageError(QStringLiteral("%1 needs the chip type: -c TYPE").arg(command));
    const EEPROM *chip = parser.isSet(o.chip) ? findChipType(parser.value(o.chip)) : nullptr;
    if (parser.isSet(o.chip) && chip == nullptr) {
        return usageError(
            QStringLiteral("unknown chip type '%1'; chipquill-cli list shows the known types")
                .arg(parser.value(o.chip)));
    }
    if (command == QLatin1String("info"))
        return info(parser.value(o.device), chip);
    if (command == QLatin1String("erase"))
        return eraseChip(parser, o, *chip);
    if (command == QLatin1String("blank"))
        return blankCheck(parser, o, *chip);
    int error = 0;
    const std::optional<Range> range = parseRange(parser, o, *chip, &error);
    if (!range)
        return error;
    if (command == QLatin1String("read"))
        return readChip(parser, o, *chip, *range);
    if (command == QLatin1String("checksum"))
        return checksumChip(parser, o, *chip, *range);
    if (command == QLatin1String("write"))
        return writeChip(parser, o, *chip, *range);
    return compareChip(parser, o, command, *chip, *range);
}
