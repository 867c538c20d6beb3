#include "cli/clioptions.h"

#include "cli/climessages.h"
#include "files/checksums.h"
#include "programmer/chipresult.h"

#include <QHash>

#include <optional>

namespace {

// The options each command takes, by long name; help and version go with any command. A
// command without an entry here is not checked.
std::optional<QStringList> optionsOf(const QString &command)
{
    const QStringList onChip{QStringLiteral("chip"), QStringLiteral("device"),
                             QStringLiteral("quiet"), QStringLiteral("speed"),
                             QStringLiteral("allow-1v8")};
    // The chip's words and, for a flash, its regions: on every command that moves data.
    const QStringList range{QStringLiteral("offset"), QStringLiteral("length"),
                            QStringLiteral("org"),    QStringLiteral("word-order"),
                            QStringLiteral("region"), QStringLiteral("layout")};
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
        return onChip + QStringList{QStringLiteral("org"), QStringLiteral("word-order")};
    if (command == QLatin1String("status"))
        return onChip + QStringList{QStringLiteral("set"), QStringLiteral("volatile"),
                                    QStringLiteral("force")};
    return std::nullopt;
}

// The lines --help gives SPI flash.
QString spiHelp()
{
    return QStringLiteral(
        "\nSPI NOR flash (25 series, in the adapter's 25xx socket):\n"
        "  detect (above)                on a flash: the JEDEC ID and SFDP table, part, size,\n"
        "                                page, erase sizes, voltage and protection\n"
        "  -c w25q64 | -c auto           every chip command above works on an SPI part; auto\n"
        "                                detects the part first\n"
        "  --unprotect                   write, erase: clear the chip's block protection first\n"
        "                                and put it back afterwards (exit code 10 without it)\n"
        "  --keep-unprotected            with --unprotect: leave the protection cleared\n"
        "  --allow-1v8                   run on a 1.8 V part: only with a 1.8 V adapter, since a\n"
        "                                3.3 V adapter can destroy or misread it\n"
        "  status -c PART|auto           the status registers, every bit by name, and the\n"
        "                                range the block-protect bits guard\n"
        "  status -c PART --set BIT=0|1  set bits (--set again or BP0=0,BP1=0), then show the\n"
        "                                registers again; --volatile: only until power-off;\n"
        "                                a one-time lock bit (LB1-LB3) or a locking SRP needs\n"
        "                                --force; a bit the chip does not take fails (exit 10)\n"
        "  --single-read                 read, compare: read the chip once; by default a read\n"
        "                                reads it twice and saves nothing when the two differ\n"
        "                                (exit code 11), and a compare reads it again before\n"
        "                                it reports differences\n"
        "  --region NAME                 read, write, verify, compare, erase: only that region\n"
        "                                (repeat it for more); the regions come from --layout,\n"
        "                                else the image's flash descriptor or FMAP (write,\n"
        "                                verify, compare) or the chip's own (read, erase)\n"
        "  --layout FILE                 \"start:end name\" lines, hex, end inclusive, # starts\n"
        "                                a comment; a bad line, overlapping regions or one\n"
        "                                beyond the chip is refused naming the line (exit 2)\n"
        "A region write or erase changes no byte outside its regions, not even in a sector a\n"
        "border cuts; read fills the rest of the file with 0xFF. A whole image whose flash\n"
        "descriptor gives the ME or GbE region other bytes or another place than the chip's is\n"
        "refused (exit code 9) until --force.\n"
        "A write reads the chip first and erases and programs only the sectors and pages that\n"
        "differ, then verifies them. A write-protected chip is refused until --unprotect.\n"
        "A stop during a write waits until the sector being rewritten holds its new bytes;\n"
        "a chip erase cannot be stopped once it has begun.\n");
}

} // namespace

int usageError(const QString &text)
{
    printErr(text + QStringLiteral(" (chipquill-cli --help shows the usage)"));
    return exitCode(ChipStatus::Usage);
}

QList<QCommandLineOption> allOptions(const Options &o)
{
    return {o.chip,     o.input,  o.output,        o.offset,          o.length,   o.pad,
            o.truncate, o.device, o.quiet,         o.noVerify,        o.fast,     o.fixedWait,
            o.speed,    o.force,  o.unprotect,     o.keepUnprotected, o.noBackup, o.allow1v8,
            o.format,   o.set,    o.volatileWrite, o.singleRead,      o.crc32,    o.sha256,
            o.md5,      o.sums,   o.org,           o.wordOrder,       o.region,   o.layout};
}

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
            "%1"
            "\n25xx/95xx SPI EEPROMs (-c M95160, 25LC1024, ...): the chip commands as above;\n"
            "  --unprotect                   write, erase: clear the block-protect bits first\n"
            "                                (put back afterwards unless --keep-unprotected)\n"
            "\n93Cxx Microwire EEPROMs (-c 93C66, 93LC66B, ...): the chip commands as above;\n"
            "  --org 8|16                    the word width the ORG pin is wired for: needed\n"
            "                                for a part with an ORG pin (\"C\" parts, 93C66),\n"
            "                                refused when a fixed-width part is given the other\n"
            "  --word-order big|little       16-bit words in the image file: big (default, as\n"
            "                                the chip sends them) or little\n"
            "\nExit codes:\n")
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

const char *verifyNote(const QCommandLineParser &parser, const Options &o)
{
    return parser.isSet(o.noVerify) ? "not verified (--no-verify)" : "verify: all bytes match";
}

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
