// chipquill-cli: list, info, read, write, verify, compare, erase and blank on the chip engine.
// Errors are one line on the standard error stream; the exit code is the engine's ChipStatus.
#include "cli/cli.h"

#include "cli/checksumcommand.h"
#include "cli/clibackup.h"
#include "cli/clichips.h"
#include "cli/climessages.h"
#include "cli/imagefiles.h"
#include "cli/spicli.h"
#include "cli/terminalprogress.h"
#include "files/checksums.h"
#include "files/imageformats.h"
#include "files/safesave.h"
#include "programmer/ch341a.h"
#include "programmer/chipoperation.h"
#include "programmer/chipresult.h"
#include "programmer/chipsession.h"
#include "programmer/eeprom.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QHash>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The first of SIGINT, SIGTERM and SIGHUP that arrived, and how many did.
volatile sig_atomic_t stopSignal = 0;
volatile sig_atomic_t stopRequests = 0;
// Set while a chip operation runs (the handler then says how it stops) and while its
// progress bar occupies the terminal's line.
volatile sig_atomic_t chipWorking = 0;
volatile sig_atomic_t progressLine = 0;
// Set while a flash chip erase runs: nothing can stop it once sent.
volatile sig_atomic_t chipEraseRunning = 0;

void onStopSignal(int sig)
{
    if (stopSignal == 0)
        stopSignal = sig;
    // The operation looks at the request between blocks and pages; a page under way is
    // always finished, however often a stop is asked for.
    if (chipWorking) {
        static const char first[] = "chipquill-cli: stopping after the current block or page\n";
        static const char again[] = "chipquill-cli: still finishing the current block or page\n";
        static const char erasing[] =
            "chipquill-cli: a chip erase cannot be stopped; stopping once it has finished\n";
        if (progressLine)
            (void)!write(STDERR_FILENO, "\n", 1);
        if (chipEraseRunning)
            (void)!write(STDERR_FILENO, erasing, sizeof erasing - 1);
        else if (stopRequests == 0)
            (void)!write(STDERR_FILENO, first, sizeof first - 1);
        else
            (void)!write(STDERR_FILENO, again, sizeof again - 1);
    }
    stopRequests = stopRequests + 1;
}

bool stopRequested()
{
    return stopSignal != 0;
}

// 128 + the signal's number, as a shell reports a program ended by it.
int stopExitCode()
{
    return 128 + (stopSignal != 0 ? int(stopSignal) : SIGINT);
}

constexpr char erasedByte = static_cast<char>(0xFF);

int usageError(const QString &text)
{
    printErr(text + QStringLiteral(" (chipquill-cli --help shows the usage)"));
    return exitCode(ChipStatus::Usage);
}

struct Options
{
    QCommandLineOption chip{{QStringLiteral("c"), QStringLiteral("chip")},
                            QStringLiteral("Chip type, e.g. 24c64 or w25q64 (see list), the "
                                           "part number printed on it, e.g. 24LC512, or auto "
                                           "(as detect finds it)."),
                            QStringLiteral("type")};
    QCommandLineOption force{QStringLiteral("force"),
                             QStringLiteral("read, write, erase: go on when the chip does not "
                                            "match the chosen type.")};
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
                                             "/dev/bus/usb/001/002. Default: the lowest port path, "
                                             "named on stderr when there are several."),
                              QStringLiteral("path")};
    QCommandLineOption quiet{{QStringLiteral("q"), QStringLiteral("quiet")},
                             QStringLiteral("No progress and no summary; errors only.")};
    QCommandLineOption noVerify{QStringLiteral("no-verify"),
                                QStringLiteral("write, erase: do not read the chip back and "
                                               "compare afterwards.")};
    QCommandLineOption fast{QStringLiteral("fast"),
                            QStringLiteral("write, erase: poll the chip's acknowledge after each "
                                           "page (the default; kept for older scripts).")};
    QCommandLineOption fixedWait{QStringLiteral("fixed-wait"),
                                 QStringLiteral("write, erase: wait a fixed 10 ms after each page "
                                                "instead of polling the chip's acknowledge.")};
    QCommandLineOption format = imageFormatOption();
    QCommandLineOption speed{QStringLiteral("speed"),
                             QStringLiteral("I2C bus speed in kHz: 20, 100 (default), 400 or 750."),
                             QStringLiteral("kHz")};
    QCommandLineOption unprotect{QStringLiteral("unprotect"),
                                 QStringLiteral("SPI flash, write and erase: clear the chip's "
                                                "block protection first.")};
    QCommandLineOption keepUnprotected{QStringLiteral("keep-unprotected"),
                                       QStringLiteral("SPI flash, with --unprotect: leave the "
                                                      "block protection cleared afterwards.")};
    QCommandLineOption noBackup{QStringLiteral("no-backup"),
                                QStringLiteral("write, erase: do not keep the chip's old contents "
                                               "in ~/.local/share/chipquill/backups first.")};
    QCommandLineOption set{QStringLiteral("set"),
                           QStringLiteral("SPI flash, status: set a status bit, e.g. BP0=0 "
                                          "(repeat it, or separate bits with commas)."),
                           QStringLiteral("BIT=0|1")};
    QCommandLineOption volatileWrite{QStringLiteral("volatile"),
                                     QStringLiteral("SPI flash, status --set: write the bits "
                                                    "only until power-off (0x50).")};
    QCommandLineOption allow1v8{QStringLiteral("allow-1v8"),
                                QStringLiteral("SPI flash: work on a 1.8 V part (only through a "
                                               "1.8 V adapter).")};
    // checksum: only the sums asked for are computed (all when none is named).
    QCommandLineOption crc32{QStringLiteral("crc32"), QStringLiteral("checksum: CRC-32.")};
    QCommandLineOption sha256{QStringLiteral("sha256"), QStringLiteral("checksum: SHA-256.")};
    QCommandLineOption md5{QStringLiteral("md5"), QStringLiteral("checksum: MD5.")};
    QCommandLineOption sums{QStringLiteral("sums"),
                            QStringLiteral("checksum: the 8-, 16- and 32-bit byte sums.")};
    QCommandLineOption singleRead{QStringLiteral("single-read"),
                                  QStringLiteral("SPI flash, read and compare: read the chip "
                                                 "once, without the second read that checks "
                                                 "the clip's contact.")};
};

QString helpEpilogue()
{
    QString text =
        QStringLiteral(
            "\nCommands:\n"
            "  list                          the chip types with size, page size, address bytes\n"
            "  info [--device PATH]          one report per CH341A adapter, headed by its port\n"
            "  read  -c TYPE -o FILE|-       read the chip (or --offset/--length) into a file\n"
            "  write -c TYPE -i FILE|-       write an image into the chip, page by page, then\n"
            "                                read it back and compare (unless --no-verify)\n"
            "  verify -c TYPE -i FILE|-      compare the chip with an image (exit code 1: "
            "differs)\n"
            "  compare -c TYPE -i FILE|-     the same, reported as a comparison with the file,\n"
            "                                the first differences as address, chip, file byte\n"
            "  erase -c TYPE                 fill the chip (or --offset/--length) with 0xFF\n"
            "  blank -c TYPE                 check that every byte is 0xFF (exit code 7: not "
            "blank)\n"
            "  checksum -i FILE|-            CRC-32, SHA-256, MD5 and the 8/16/32-bit byte sums "
            "of\n"
            "                                an image file (hex files: gaps count as 0xFF)\n"
            "  checksum -c TYPE              the same of the chip's contents (or "
            "--offset/--length)\n"
            "  checksum --crc32 ...          only the sums named: --crc32, --sha256, --md5,\n"
            "                                --sums (each is computed only when asked for)\n"
            "  info -c TYPE                  also check that a chip answers at address 0x50\n"
            "  detect                        tell which chip is in the socket without writing:\n"
            "                                answers at, address bytes, size and type lines\n"
            "                                (exit code 5: nothing answers)\n"
            "\nEvery command on a chip first checks that a chip answers; an empty socket stops it\n"
            "before any data moves (exit code 5). Read, write and erase then compare the chip "
            "with\n"
            "the chosen type and stop before any byte is written when it does not match (exit\n"
            "code 9; --force goes on). TYPE may be a part number (24LC512, AT24CM01, M24M02):\n"
            "its page size, write cycle and bus speed (up to 400 kHz) are then used.\n"
            "\nAn image whose size differs from the range is refused unless --pad or --truncate\n"
            "is given. Image files are raw, Intel HEX or S-record (see --format); a hex file's\n"
            "addresses are chip addresses, and the bytes it does not give are written as 0xFF.\n"
            "Progress is shown on standard error when it is a terminal. Each page is\n"
            "confirmed by polling the chip's acknowledge, so a slow or worn chip loses nothing.\n"
            "Ctrl+C, SIGTERM or SIGHUP stops after the current block or page, closes the\n"
            "adapter, says how far it got and exits with 128 + the signal's number; a command\n"
            "still waiting for its input stops at once.\n"
            "\n-o FILE replaces a regular file only once the new contents are on the disk, and\n"
            "keeps its owner, mode, hard links and symbolic link; a FIFO or a character device\n"
            "is written into as it is.\n"
            "%1\nExit codes:\n")
            .arg(spiHelp());
    for (int i = 0; i < exitCodeCount; ++i) {
        // The other signals that stop an operation the way Ctrl+C does, in number order.
        const bool stop = exitCodeTable[i].status == ChipStatus::Interrupted;
        if (stop)
            text += QStringLiteral("  129  stopped by SIGHUP after a whole block or page\n");
        text += QStringLiteral("  %1  %2\n")
                    .arg(exitCode(exitCodeTable[i].status), 3)
                    .arg(QLatin1String(exitCodeTable[i].meaning));
        if (stop)
            text += QStringLiteral("  143  stopped by SIGTERM after a whole block or page\n");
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

// Runs op on an open session of the chosen adapter, with progress on a terminal and Ctrl+C
// stopping it between blocks or pages. The adapter is closed before anything is reported.
template <typename Op>
ChipResult runOnChip(const QCommandLineParser &parser, const Options &o, const QString &what,
                     const EEPROM &chip, Op op)
{
    const bool terminal = !parser.isSet(o.quiet) && isatty(STDERR_FILENO);
    TerminalProgress progress(terminal, what);
    ChipEvents events;
    events.progress = [&progress](uint32_t done, uint32_t total) {
        progress.update(done, total);
        progressLine = progress.isDrawn();
    };
    events.phase = [&progress](const QString &name) {
        progress.startPhase(name);
        progressLine = 0;
    };
    events.cancelled = [] { return stopRequested(); };
    events.mismatch = mismatchAnswer(parser.isSet(o.force));
    if (!parser.isSet(o.noBackup))
        events.backup =
            backupToFolder(QLatin1String(chip.name), parser.isSet(o.quiet), &progress, what);
    events.diagnostic = [](const QString &text) {
        std::fprintf(stderr, "chipquill-cli: %s", qPrintable(text));
    };
    ChipSettings settings;
    settings.device = parser.value(o.device);
    settings.part = &chip;
    settings.chipCheck = true;
    if (parser.isSet(o.speed))
        settings.busSpeedKHz = parser.value(o.speed).toInt();
    // Polling confirms each page; a fixed wait loses pages of a chip slower than it.
    settings.fastWrite = !parser.isSet(o.fixedWait);
    settings.verifyAfterWrite = !parser.isSet(o.noVerify);
    chipWorking = 1;
    const ChipResult result = runChipOperation(settings, events, op);
    chipWorking = 0;
    progressLine = 0;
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
    bool tooLarge = false;
    if (parser.isSet(o.offset)) {
        const auto value = parseNumber(parser.value(o.offset), &tooLarge);
        if (!value) {
            *error = usageError(
                tooLarge ? QStringLiteral("--offset %1 is too large for the %2")
                               .arg(quoted(parser.value(o.offset)), QLatin1String(chip.name))
                         : QStringLiteral("--offset needs a number, not %1")
                               .arg(quoted(parser.value(o.offset))));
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
        const auto value = parseNumber(parser.value(o.length), &tooLarge);
        if (!value || *value == 0) {
            *error = usageError(
                tooLarge ? QStringLiteral("--length %1 is too large for the %2")
                               .arg(quoted(parser.value(o.length)), QLatin1String(chip.name))
                         : QStringLiteral("--length needs a number above 0, not %1")
                               .arg(quoted(parser.value(o.length))));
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

// A chip operation that stopped on request: how far it got, what that means for the data, and
// the exit code of the signal that asked.
int stopped(const ChipResult &result, const QString &consequence)
{
    printErr(QStringLiteral("interrupted: %1; %2").arg(result.message, consequence));
    return stopExitCode();
}

int fileError(const QString &text)
{
    return fail(ChipResult::failure(ChipStatus::FileError, text));
}

// A short write is retried, so that the reason it stopped (a full disk, a size limit) is
// what the file reports.
bool writeAll(QFile &file, const QByteArray &data)
{
    for (qint64 done = 0; done < data.size();) {
        const qint64 n = file.write(data.constData() + done, data.size() - done);
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

// Known before the chip is read: a read whose result cannot be kept is not started. 0, or the
// exit code after the message.
int checkOutput(const QString &target, OutputKind *kind)
{
    QString why;
    *kind = target == QLatin1String("-") ? OutputKind::Stream : checkOutputTarget(target, &why);
    if (*kind == OutputKind::Refused) {
        return fileError(
            QStringLiteral("cannot save %1: %2; nothing was read").arg(quoted(target), why));
    }
    return 0;
}

// Writes what was read to -o: standard output, a FIFO or device as a stream, a regular file
// through the safe save. 0, or the exit code after the message.
int saveOutput(const QString &target, OutputKind kind, const QByteArray &image)
{
    const bool toStdout = target == QLatin1String("-");
    QString why;
    if (toStdout) {
        if (std::fwrite(image.constData(), 1, size_t(image.size()), stdout) !=
                size_t(image.size()) ||
            std::fflush(stdout) != 0) {
            return fileError(QStringLiteral("cannot write to standard output: %1")
                                 .arg(QString::fromLocal8Bit(std::strerror(errno))));
        }
    } else if (kind == OutputKind::Stream) {
        if (!writeToStream(target, image, &why)) {
            if (stopRequested()) {
                printErr(QStringLiteral("interrupted while writing to %1; the adapter is closed")
                             .arg(quoted(target)));
                return stopExitCode();
            }
            return fileError(QStringLiteral("cannot write to %1: %2; the chip was read, choose "
                                            "another file")
                                 .arg(quoted(target), why));
        }
    } else if (!saveThroughTemporary(
                   target, [&](QFile &file) { return writeAll(file, image); }, nullptr, &why)) {
        return fileError(QStringLiteral("cannot save %1: %2; the file is unchanged, the chip was "
                                        "read, choose another file")
                             .arg(quoted(target), why));
    }
    return 0;
}

int readChip(const QCommandLineParser &parser, const Options &o, const EEPROM &chip,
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
        runOnChip(parser, o, QStringLiteral("read"), chip, [&](ChipSession &session) {
            return session.read(chip, range.offset, range.length, &image);
        });
    if (result.status == ChipStatus::Interrupted)
        return stopped(result, QStringLiteral("nothing was saved, the adapter is closed"));
    if (!result.ok())
        return fail(result);
    image = encodeImageFile(parser.value(o.format), target, image, range.offset);
    if (const int error = saveOutput(target, kind, image))
        return error;
    // The summary goes to standard error whatever it is: only progress needs a terminal.
    if (!quiet) {
        std::fprintf(stderr, "Read %u bytes (%s-%s) of the %s into %s.\n", range.length,
                     qPrintable(hex(range.offset)),
                     qPrintable(hex(range.offset + range.length - 1)), chip.name,
                     toStdout ? "standard output" : qPrintable(target));
    }
    return 0;
}

// Reads fd to its end, however slowly the bytes come, but never more than limit bytes (enough
// to tell an image too long). False with errno set when reading fails or a stop was asked for
// (EINTR).
bool readToEnd(int fd, qint64 limit, QByteArray *data)
{
    data->clear();
    char buffer[1 << 16];
    while (data->size() < limit) {
        // A stop that came just before the wait would not interrupt it.
        if (stopRequested()) {
            errno = EINTR;
            return false;
        }
        // Waiting in poll, not in read: a FIFO opened before its writer came reads as ended
        // until then, and poll is where a signal always gets through.
        pollfd wait{fd, POLLIN, 0};
        if (::poll(&wait, 1, -1) < 0) {
            if (errno != EINTR)
                return false;
            continue; // a stop, if one was asked for, is seen at the top
        }
        const ssize_t n =
            ::read(fd, buffer, size_t(std::min<qint64>(sizeof buffer, limit - data->size())));
        if (n > 0) {
            data->append(buffer, int(n));
            continue;
        }
        if (n == 0)
            return true;
        // Interrupted, or a non-blocking descriptor with nothing yet: back to the wait.
        if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)
            return false;
    }
    return true;
}

// Opens an input file without waiting: the writer of a FIFO is waited for while reading,
// where a stop ends the wait.
int openInput(const QString &path)
{
    return ::open(QFile::encodeName(path).constData(),
                  O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
}

// Reads -i (a file, a FIFO or standard input) to its end, however slowly it comes, but never
// more than limit bytes. 0, or the exit code after the message; *fileSize is the size of a
// regular file, -1 otherwise.
int readInput(const QString &source, qint64 limit, QByteArray *image, qint64 *fileSize)
{
    const bool fromStdin = source == QLatin1String("-");
    const QString shownName = fromStdin ? QStringLiteral("standard input") : quoted(source);
    const int fd = fromStdin ? STDIN_FILENO : openInput(source);
    const bool complete = fd >= 0 && readToEnd(fd, limit, image);
    const int readErrno = errno;
    struct stat st
    {};
    *fileSize = fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? qint64(st.st_size) : -1;
    if (fd >= 0 && !fromStdin)
        ::close(fd);
    if (complete)
        return 0;
    if (readErrno == EINTR && stopRequested()) {
        printErr(QStringLiteral("interrupted while waiting for %1; the chip was not touched")
                     .arg(shownName));
        return stopExitCode();
    }
    return fileError(QStringLiteral("cannot read %1: %2")
                         .arg(shownName, QString::fromLocal8Bit(std::strerror(readErrno))));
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
    const bool fromStdin = source == QLatin1String("-");
    *name = fromStdin ? QStringLiteral("standard input") : source;
    const QString shownName = fromStdin ? *name : quoted(source);
    QByteArray image;
    qint64 fileSize = -1;
    // Never more than one byte past the largest range: enough to tell it is too long.
    // A hex file takes more than twice the bytes it gives; a raw image needs one byte past
    // the largest range to tell it is too long.
    *error = readInput(source, qint64(chip.size) * 16 + 65536, &image, &fileSize);
    if (*error)
        return std::nullopt;
    if (const auto hexImage = decodeImageFile(parser.value(o.format), source, image, nullptr,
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
                .arg(shownName)
                .arg(have)
                .arg(hex(range.offset), hex(range.offset + range.length - 1),
                     QLatin1String(chip.name))
                .arg(range.length));
        return std::nullopt;
    }
    if (have > range.length && !parser.isSet(o.truncate)) {
        *error = refuse(QStringLiteral("%1 holds %2 bytes, the range %3-%4 of the %5 takes %6; add "
                                       "--truncate to leave the rest out")
                            .arg(shownName)
                            .arg(fileSize >= 0      ? QString::number(fileSize)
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

// The end of the final line of a write or an erase: whether the read-back confirmed it.
const char *verifyNote(const QCommandLineParser &parser, const Options &o)
{
    return parser.isSet(o.noVerify) ? "not verified (--no-verify)" : "verify: all bytes match";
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
        runOnChip(parser, o, QStringLiteral("write"), chip,
                  [&](ChipSession &session) { return session.write(chip, range.offset, *image); });
    if (result.status == ChipStatus::Interrupted) {
        return stopped(result,
                       QStringLiteral("every page sent was written whole, the adapter is closed"));
    }
    if (!result.ok())
        return fail(result);
    if (!quiet) {
        std::fprintf(stderr, "Wrote %u bytes (%s-%s) of the %s from %s; %s.\n", range.length,
                     qPrintable(hex(range.offset)),
                     qPrintable(hex(range.offset + range.length - 1)), chip.name, qPrintable(name),
                     verifyNote(parser, o));
    }
    return 0;
}

int interrupted(const ChipResult &result)
{
    return stopped(result, QStringLiteral("the adapter is closed"));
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
    const ChipResult result = runOnChip(parser, o, command, chip, [&](ChipSession &session) {
        if (verifying)
            return session.verify(chip, range.offset, *image);
        ChipResult compared = session.compare(chip, range.offset, *image);
        // compare names the first differences: the chip is read once more for them.
        if (compared.status == ChipStatus::Differs && !parser.isSet(o.quiet)) {
            // A read for the marks only: the check of the socket, and its question, is no part of
            // it.
            session.setChipCheck(false);
            session.read(chip, range.offset, range.length, &chipBytes);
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
        std::printf("The %s (%s-%s) matches %s: %u bytes.\n", chip.name,
                    qPrintable(hex(range.offset)), qPrintable(hex(range.offset + range.length - 1)),
                    qPrintable(name), range.length);
    }
    return 0;
}

// The sums checksum was asked for: all of them unless some are named.
int checksumKinds(const QCommandLineParser &parser, const Options &o)
{
    int kinds = 0;
    if (parser.isSet(o.crc32))
        kinds |= Checksums::Crc32;
    if (parser.isSet(o.sha256))
        kinds |= Checksums::Sha256;
    if (parser.isSet(o.md5))
        kinds |= Checksums::Md5;
    if (parser.isSet(o.sums))
        kinds |= Checksums::Sums;
    return kinds != 0 ? kinds : int(Checksums::All);
}

// checksum -c: the checksums of what the chip's range holds.
int checksumChip(const QCommandLineParser &parser, const Options &o, const EEPROM &chip,
                 const Range &range)
{
    if (parser.isSet(o.input))
        return usageError(QStringLiteral("checksum takes -i FILE or -c TYPE, not both"));
    QByteArray image;
    const ChipResult result =
        runOnChip(parser, o, QStringLiteral("checksum"), chip, [&](ChipSession &session) {
            return session.read(chip, range.offset, range.length, &image);
        });
    if (result.status == ChipStatus::Interrupted)
        return interrupted(result);
    if (!result.ok())
        return fail(result);
    printChecksums(image,
                   QStringLiteral("Range %1 of the %2")
                       .arg(chipRangeText(range.offset, range.length), QLatin1String(chip.name)),
                   checksumKinds(parser, o));
    return 0;
}

int eraseChip(const QCommandLineParser &parser, const Options &o, const EEPROM &chip,
              const Range &range)
{
    const bool whole = range.offset == 0 && range.length == chip.size;
    const ChipResult result =
        runOnChip(parser, o, QStringLiteral("erase"), chip, [&](ChipSession &session) {
            if (whole)
                return session.erase(chip);
            // An EEPROM has no erase command: a range is written with 0xFF page by page and
            // read back, as the whole chip is.
            return session.write(chip, range.offset,
                                 QByteArray(static_cast<int>(range.length), erasedByte));
        });
    if (result.status == ChipStatus::Interrupted) {
        return stopped(result,
                       QStringLiteral("every page sent was erased whole, the adapter is closed"));
    }
    if (!result.ok())
        return fail(result);
    if (parser.isSet(o.quiet))
        return 0;
    if (whole) {
        std::printf("Erased the %s: %u bytes of 0xFF; %s.\n", chip.name, chip.size,
                    verifyNote(parser, o));
    } else {
        std::printf("Erased %u bytes (%s-%s) of the %s to 0xFF; %s.\n", range.length,
                    qPrintable(hex(range.offset)), qPrintable(hex(range.offset + range.length - 1)),
                    chip.name, verifyNote(parser, o));
    }
    return 0;
}

int blankCheck(const QCommandLineParser &parser, const Options &o, const EEPROM &chip)
{
    const ChipResult result =
        runOnChip(parser, o, QStringLiteral("blank"), chip,
                  [&](ChipSession &session) { return session.blankCheck(chip); });
    if (result.status == ChipStatus::Interrupted)
        return interrupted(result);
    if (!result.ok())
        return fail(result);
    if (!parser.isSet(o.quiet))
        std::printf("The %s is blank: all %u bytes are 0xFF.\n", chip.name, chip.size);
    return 0;
}

// The options each command takes, by long name; help and version go with any command. A
// command without an entry here is not checked.
std::optional<QStringList> optionsOf(const QString &command)
{
    const QStringList onChip{QStringLiteral("chip"), QStringLiteral("device"),
                             QStringLiteral("quiet"), QStringLiteral("speed"),
                             QStringLiteral("allow-1v8")};
    const QStringList range{QStringLiteral("offset"), QStringLiteral("length")};
    const QStringList image{QStringLiteral("input"), QStringLiteral("pad"),
                            QStringLiteral("truncate"), QStringLiteral("format")};
    const QStringList writing{QStringLiteral("no-verify"),        QStringLiteral("fast"),
                              QStringLiteral("fixed-wait"),       QStringLiteral("unprotect"),
                              QStringLiteral("keep-unprotected"), QStringLiteral("no-backup")};
    if (command == QLatin1String("list"))
        return QStringList();
    if (command == QLatin1String("info"))
        return QStringList{QStringLiteral("chip"), QStringLiteral("device")};
    if (command == QLatin1String("detect"))
        return QStringList{QStringLiteral("device")};
    // The check of the socket against the chosen type runs before these; --force goes on.
    const QStringList checked{QStringLiteral("force")};
    if (command == QLatin1String("read"))
        return onChip + range + checked +
               QStringList{QStringLiteral("output"), QStringLiteral("format"),
                           QStringLiteral("single-read")};
    if (command == QLatin1String("write"))
        return onChip + range + image + writing + checked;
    if (command == QLatin1String("verify"))
        return onChip + range + image;
    if (command == QLatin1String("compare"))
        return onChip + range + image + QStringList{QStringLiteral("single-read")};
    if (command == QLatin1String("erase"))
        return onChip + range + writing + checked;
    if (command == QLatin1String("blank"))
        return onChip;
    if (command == QLatin1String("status"))
        return onChip + QStringList{QStringLiteral("set"), QStringLiteral("volatile"),
                                    QStringLiteral("force")};
    return std::nullopt;
}

// The first option given that command does not take, empty when there is none.
QString optionNotTaken(const QCommandLineParser &parser, const QString &command)
{
    const std::optional<QStringList> options = optionsOf(command);
    if (!options)
        return QString();
    const QStringList taken =
        *options + QStringList{QStringLiteral("help"), QStringLiteral("version")};
    static const QHash<QString, QString> longNames{
        {QStringLiteral("c"), QStringLiteral("chip")},
        {QStringLiteral("i"), QStringLiteral("input")},
        {QStringLiteral("o"), QStringLiteral("output")},
        {QStringLiteral("q"), QStringLiteral("quiet")},
        {QStringLiteral("h"), QStringLiteral("help")},
        {QStringLiteral("?"), QStringLiteral("help")},
        {QStringLiteral("v"), QStringLiteral("version")}};
    for (const QString &name : parser.optionNames()) {
        if (!taken.contains(longNames.value(name, name)))
            return name.size() == 1 ? QLatin1Char('-') + name : QStringLiteral("--") + name;
    }
    return QString();
}

} // namespace

void installInterruptHandler()
{
    // No SA_RESTART: a wait for input or for a FIFO's reader must end when a stop is asked
    // for, and every wait of the program checks the request when it wakes.
    struct sigaction sa = {};
    sa.sa_handler = onStopSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;
    for (const int sig : {SIGINT, SIGTERM, SIGHUP})
        sigaction(sig, &sa, nullptr);
    // A full disk or a file size limit is an error to report, not a reason to die silently.
    std::signal(SIGXFSZ, SIG_IGN);
}

int runCli(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Reads and writes 24Cxx I2C EEPROMs and 25-series SPI NOR flash "
                       "through a CH341A USB adapter."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("command"),
                                 QStringLiteral("list, info, detect, read, write, verify, "
                                                "compare, erase, blank, checksum or status "
                                                "(see below)."));
    const Options o;
    parser.addOptions(
        {o.chip,     o.input,  o.output,        o.offset,          o.length,   o.pad,
         o.truncate, o.device, o.quiet,         o.noVerify,        o.fast,     o.fixedWait,
         o.speed,    o.force,  o.unprotect,     o.keepUnprotected, o.noBackup, o.allow1v8,
         o.format,   o.set,    o.volatileWrite, o.singleRead,      o.crc32,    o.sha256,
         o.md5,      o.sums});

    if (!parser.parse(arguments)) {
        const QStringList unknown = parser.unknownOptionNames();
        return usageError(unknown.isEmpty()
                              ? parser.errorText()
                              : QStringLiteral("unknown option %1").arg(quoted(unknown.first())));
    }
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
    const QStringList chipCommands = {QStringLiteral("read"),   QStringLiteral("write"),
                                      QStringLiteral("verify"), QStringLiteral("compare"),
                                      QStringLiteral("erase"),  QStringLiteral("blank"),
                                      QStringLiteral("status")};
    if (command == QLatin1String("checksum") && parser.isSet(o.input) && !parser.isSet(o.chip))
        return checksumOfFile(parser.value(o.format), parser.value(o.input),
                              checksumKinds(parser, o));
    if (command != QLatin1String("list") && command != QLatin1String("info") &&
        command != QLatin1String("detect") && command != QLatin1String("checksum") &&
        !chipCommands.contains(command))
        return usageError(QStringLiteral("unknown command %1").arg(quoted(command)));
    const QString notTaken = optionNotTaken(parser, command);
    if (!notTaken.isEmpty())
        return usageError(QStringLiteral("%1 does not take %2").arg(command, notTaken));
    if (command == QLatin1String("list")) {
        listChips();
        listSpiParts();
        return 0;
    }
    if (parser.isSet(o.device) && parser.value(o.device).isEmpty()) {
        return usageError(QStringLiteral("--device needs an adapter: a port path such as 1-1.2 "
                                         "or a node such as /dev/bus/usb/001/002"));
    }
    if (parser.isSet(o.pad) && parser.isSet(o.truncate)) {
        return usageError(QStringLiteral("--pad and --truncate exclude each other; the image "
                                         "is either shorter or longer than the range"));
    }
    if (parser.isSet(o.fast) && parser.isSet(o.fixedWait))
        return usageError(QStringLiteral("--fast and --fixed-wait exclude each other"));
    if (parser.isSet(o.speed)) {
        const QString kHz = parser.value(o.speed);
        if (!ChipSession().setBusSpeed(kHz.toInt())) {
            return usageError(
                QStringLiteral("unknown bus speed %1; choose 20, 100, 400 or 750 (kHz)")
                    .arg(quoted(kHz)));
        }
    }
    if (command == QLatin1String("detect")) {
        ChipSettings settings;
        settings.device = parser.value(o.device);
        ChipEvents events;
        events.cancelled = [] { return stopRequested(); };
        events.diagnostic = [](const QString &text) {
            std::fprintf(stderr, "chipquill-cli: %s", qPrintable(text));
        };
        chipWorking = 1;
        // A flash in the 25xx socket answers its JEDEC ID without a word on the I2C bus;
        // only when none does is the bus scanned for an EEPROM.
        QString noFlash;
        int code = detectSpi(settings.device, &noFlash);
        if (code == exitCode(ChipStatus::NoChip)) {
            code = detectCommand(settings, events);
            if (code == exitCode(ChipStatus::NoChip))
                printErr(noFlash);
        }
        chipWorking = 0;
        return code;
    }

    if (parser.isSet(o.format) && !ImageFormats::formatFromName(parser.value(o.format)))
        return usageError(QStringLiteral("unknown format %1; choose bin, ihex or srec")
                              .arg(quoted(parser.value(o.format))));

    if (command != QLatin1String("info") && !parser.isSet(o.chip))
        return usageError(QStringLiteral("%1 needs the chip type: -c TYPE").arg(command));
    // -c auto: a flash answering its ID stays "auto" for the flash commands, which detect
    // it again; otherwise the EEPROM the detection finds is the chip.
    QString chipName = parser.value(o.chip);
    if (chipName.compare(QLatin1String("auto"), Qt::CaseInsensitive) == 0) {
        ChipSettings settings;
        settings.device = parser.value(o.device);
        ChipEvents events;
        events.cancelled = [] { return stopRequested(); };
        chipWorking = 1;
        const int code = resolveAutoChip(settings, events, parser.isSet(o.quiet), &chipName);
        chipWorking = 0;
        if (code != 0)
            return code;
    }
    if (parser.isSet(o.chip) && isSpiChipName(chipName)) {
        if (command == QLatin1String("checksum")) {
            return usageError(QStringLiteral("checksum -c takes an EEPROM type; for a flash, "
                                             "read it with read -o FILE, then checksum -i FILE"));
        }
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
        rq.unstoppable = [](bool running) { chipEraseRunning = running ? 1 : 0; };
        rq.allowLowVoltage = parser.isSet(o.allow1v8);
        rq.singleRead = parser.isSet(o.singleRead);
        rq.cancelled = [] { return stopRequested(); };
        rq.loadInput = [](const QString &source, QByteArray *image) {
            qint64 fileSize = -1;
            return readInput(source, qint64(spiLargestImage) + 1, image, &fileSize);
        };
        rq.checkOutput = [](const QString &target) {
            OutputKind kind;
            return checkOutput(target, &kind);
        };
        rq.format = parser.value(o.format);
        rq.saveOutput = [format = rq.format](const QString &target, const QByteArray &image,
                                             uint32_t base) {
            OutputKind kind;
            const int error = checkOutput(target, &kind);
            return error ? error
                         : saveOutput(target, kind, encodeImageFile(format, target, image, base));
        };
        rq.stopped = [](const ChipResult &result, const QString &consequence) {
            return stopped(result, consequence);
        };
        chipWorking = 1;
        int code = 0;
        if (command == QLatin1String("status")) {
            for (const QString &each : parser.values(o.set))
                rq.settings += each.split(QLatin1Char(','), Qt::SkipEmptyParts);
            rq.volatileWrite = parser.isSet(o.volatileWrite);
            rq.force = parser.isSet(o.force);
            code = statusSpi(rq);
        } else {
            code = runSpi(rq);
        }
        chipWorking = 0;
        return code;
    }
    if (command == QLatin1String("status"))
        return usageError(QStringLiteral("status shows the status registers of SPI flash; "
                                         "%1 is no SPI flash part")
                              .arg(quoted(chipName)));
    EEPROM chosen{};
    QString unknown;
    if (parser.isSet(o.chip) && !chipFromName(chipName, quoted(chipName), &chosen, &unknown))
        return usageError(unknown);
    const EEPROM *chip = parser.isSet(o.chip) ? &chosen : nullptr;
    if (parser.isSet(o.fixedWait) && parser.isSet(o.noVerify)) {
        printErr(QStringLiteral("warning: with --fixed-wait and --no-verify a page the chip has "
                                "not finished storing within 10 ms is lost without notice"));
    }
    if (command == QLatin1String("info"))
        return info(parser.value(o.device), parser.isSet(o.device), chip);
    if (command == QLatin1String("blank"))
        return blankCheck(parser, o, *chip);
    int error = 0;
    const std::optional<Range> range = parseRange(parser, o, *chip, &error);
    if (!range)
        return error;
    if (command == QLatin1String("erase"))
        return eraseChip(parser, o, *chip, *range);
    if (command == QLatin1String("read"))
        return readChip(parser, o, *chip, *range);
    if (command == QLatin1String("checksum"))
        return checksumChip(parser, o, *chip, *range);
    if (command == QLatin1String("write"))
        return writeChip(parser, o, *chip, *range);
    return compareChip(parser, o, command, *chip, *range);
}
