// chipquill-cli: list, info, read, write, verify, compare, erase and blank on the chip engine.
// Errors are one line on the standard error stream; the exit code is the engine's ChipStatus.
#include "cli/cli.h"

#include "cli/checksumcommand.h"
#include "cli/clichips.h"
#include "cli/clicommands.h"
#include "cli/climessages.h"
#include "cli/clioptions.h"
#include "cli/clistop.h"
#include "cli/spicli.h"
#include "files/imageformats.h"
#include "programmer/chipfamily.h"
#include "programmer/chipoperation.h"
#include "programmer/chipresult.h"
#include "programmer/chipsession.h"
#include "programmer/eeprom.h"
#include "programmer/serialeepromframe.h"
#include "programmer/spieepromsession.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

namespace {

// The command line as parsed: 0 and *command set when a command is to run, otherwise what
// --help, --version or a usage error exits with.
int parseCommandLine(QCommandLineParser &parser, const Options &o, const QStringList &arguments,
                     QString *command)
{
    parser.setApplicationDescription(
        QStringLiteral("Reads and writes 24Cxx I2C EEPROMs and 25-series SPI NOR flash "
                       "through a CH341A USB adapter."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("command"),
                                 QStringLiteral("list, info, detect, read, write, verify, "
                                                "compare, erase, blank, checksum or status "
                                                "(see below)."));
    parser.addOptions(allOptions(o));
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
    *command = positional.first();
    return 0;
}

bool isCommand(const QString &command)
{
    static const QStringList commands = {
        QStringLiteral("list"),     QStringLiteral("info"),    QStringLiteral("detect"),
        QStringLiteral("checksum"), QStringLiteral("read"),    QStringLiteral("write"),
        QStringLiteral("verify"),   QStringLiteral("compare"), QStringLiteral("erase"),
        QStringLiteral("blank"),    QStringLiteral("status")};
    return commands.contains(command);
}

// Options that exclude each other or whose values are wrong, before anything is opened.
int checkOptionValues(const QCommandLineParser &parser, const Options &o)
{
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
    return 0;
}

// The second half of the values: checked after detect, which takes none of them.
int checkImageAndWordOptions(const QCommandLineParser &parser, const Options &o)
{
    if (parser.isSet(o.format) && !ImageFormats::formatFromName(parser.value(o.format)))
        return usageError(QStringLiteral("unknown format %1; choose bin, ihex or srec")
                              .arg(quoted(parser.value(o.format))));
    const QString org = parser.value(o.org);
    if (parser.isSet(o.org) && org != QLatin1String("8") && org != QLatin1String("16"))
        return usageError(
            QStringLiteral("unknown organisation %1; choose --org 8 or --org 16").arg(quoted(org)));
    const QString order = parser.value(o.wordOrder);
    if (parser.isSet(o.wordOrder) && order != QLatin1String("big") &&
        order != QLatin1String("little"))
        return usageError(
            QStringLiteral("unknown word order %1; choose big or little").arg(quoted(order)));
    if (parser.isSet(o.layout) && !parser.isSet(o.region))
        return usageError(QStringLiteral("--layout names the regions; choose them with --region "
                                         "NAME"));
    return 0;
}

int detect(const QCommandLineParser &parser, const Options &o)
{
    ChipSettings settings;
    settings.device = parser.value(o.device);
    ChipEvents events;
    events.cancelled = [] { return stopRequested(); };
    events.diagnostic = [](const QString &text) {
        std::fprintf(stderr, "chipquill-cli: %s", qPrintable(text));
    };
    const ChipWork working;
    // A flash in the 25xx socket answers its JEDEC ID without a word on the I2C bus;
    // only when none does is the bus scanned for an EEPROM.
    QString noFlash;
    int code = detectSpi(settings.device, &noFlash);
    if (code != exitCode(ChipStatus::NoChip))
        return code;
    // A 25xx EEPROM ignores the ID read; its write-enable latch answers, before the I2C bus,
    // which it cannot answer on. The latch ends cleared: nothing is written.
    SpiEepromFinding spiEeprom;
    const ChipResult latch = detectSpiEeprom(settings, events, &spiEeprom, nullptr);
    if (latch.status != ChipStatus::NoChip) {
        for (const QString &line : spiEeprom.lines)
            std::printf("%s\n", qPrintable(line));
        std::fflush(stdout);
        return latch.ok() ? 0 : fail(latch);
    }
    code = detectCommand(settings, events);
    if (code == exitCode(ChipStatus::NoChip)) {
        // A 93Cxx has no ID, and an instruction of a guessed width can be taken as a write.
        std::printf("93Cxx: not looked for, it cannot be detected safely; choose it with "
                    "-c PART (and --org 8|16)\n");
        std::fflush(stdout);
        printErr(noFlash);
    }
    return code;
}

// -c auto: a flash answering its ID stays "auto" for the flash commands, which detect it
// again; otherwise the EEPROM the detection finds is the chip.
int resolveAuto(const QCommandLineParser &parser, const Options &o, QString *chipName)
{
    ChipSettings settings;
    settings.device = parser.value(o.device);
    ChipEvents events;
    events.cancelled = [] { return stopRequested(); };
    const ChipWork working;
    return resolveAutoChip(settings, events, parser.isSet(o.quiet), chipName);
}

// The options only a chip of 16-bit words, or a 93Cxx, takes.
int checkWordOptions(const QCommandLineParser &parser, const Options &o, int wordBits)
{
    if (parser.isSet(o.org) && wordBits == 0)
        return usageError(QStringLiteral("--org goes with a 93Cxx part, whose ORG pin sets its "
                                         "word width"));
    if (parser.isSet(o.wordOrder) && wordBits != 16)
        return usageError(QStringLiteral("--word-order goes with a chip of 16-bit words (a 93Cxx "
                                         "at --org 16)"));
    return 0;
}

// The EEPROM commands refuse what only a flash, or only a 24Cxx, takes.
int serialEepromCommand(const QCommandLineParser &parser, const Options &o, const QString &command,
                        const ChosenChip &chip)
{
    if (command == QLatin1String("status"))
        return usageError(QStringLiteral("status shows the status registers of SPI flash; "
                                         "%1 is no SPI flash part")
                              .arg(quoted(parser.value(o.chip))));
    if (command == QLatin1String("info"))
        return usageError(QStringLiteral("info -c takes a 24Cxx type; the %1 is found by the "
                                         "commands that use it")
                              .arg(chip.name()));
    if (parser.isSet(o.region))
        return usageError(QStringLiteral("--region goes with SPI flash; an EEPROM has no regions"));
    return eepromCommand(parser, o, command, chip);
}

// The commands on a chip named by -c (or info without one).
int chipCommand(const QCommandLineParser &parser, const Options &o, const QString &command)
{
    if (command != QLatin1String("info") && !parser.isSet(o.chip))
        return usageError(QStringLiteral("%1 needs the chip type: -c TYPE").arg(command));
    QString chipName = parser.value(o.chip);
    if (chipName.compare(QLatin1String("auto"), Qt::CaseInsensitive) == 0) {
        if (const int code = resolveAuto(parser, o, &chipName))
            return code;
    }
    microwire::Chip words;
    if (parser.isSet(o.chip)) {
        if (const std::optional<int> refused =
                microwireChoice(chipName, parser.value(o.org).toInt(), &words)) {
            if (*refused != 0)
                return *refused;
            if (const int code = checkWordOptions(parser, o, words.wordBits()))
                return code;
            ChosenChip chip;
            chip.kind = ChipKind::Microwire;
            chip.microwire = words;
            return serialEepromCommand(parser, o, command, chip);
        }
    }
    // Every other family has 8-bit words and no ORG pin.
    if (const int code = checkWordOptions(parser, o, 0))
        return code;
    if (parser.isSet(o.chip) && isSpiChipName(chipName)) {
        if (command == QLatin1String("checksum")) {
            return usageError(QStringLiteral("checksum -c takes an EEPROM type; for a flash, "
                                             "read it with read -o FILE, then checksum -i FILE"));
        }
        const ChipWork working;
        return spiCommand(parser, o, command, chipName);
    }
    if (command == QLatin1String("status"))
        return usageError(QStringLiteral("status shows the status registers of SPI flash; "
                                         "%1 is no SPI flash part")
                              .arg(quoted(chipName)));
    EEPROM chosen{};
    QString unknown;
    if (parser.isSet(o.chip) && !chipFromName(chipName, quoted(chipName), &chosen, &unknown)) {
        const ChosenChip spiEeprom = ChosenChip::fromName(chipName);
        if (spiEeprom.kind == ChipKind::SpiEeprom)
            return serialEepromCommand(parser, o, command, spiEeprom);
        return usageError(unknown);
    }
    if (parser.isSet(o.region))
        return usageError(QStringLiteral("--region goes with SPI flash; an EEPROM has no regions"));
    const EEPROM *chip = parser.isSet(o.chip) ? &chosen : nullptr;
    if (parser.isSet(o.fixedWait) && parser.isSet(o.noVerify)) {
        printErr(QStringLiteral("warning: with --fixed-wait and --no-verify a page the chip has "
                                "not finished storing within 10 ms is lost without notice"));
    }
    if (command == QLatin1String("info"))
        return info(parser.value(o.device), parser.isSet(o.device), chip);
    ChosenChip i2c;
    i2c.kind = ChipKind::I2cEeprom;
    i2c.eeprom = *chip;
    return eepromCommand(parser, o, command, i2c);
}

} // namespace

int runCli(const QStringList &arguments)
{
    QCommandLineParser parser;
    const Options o;
    QString command;
    if (const int code = parseCommandLine(parser, o, arguments, &command))
        return code;
    if (command.isEmpty())
        return 0; // --help or --version
    if (command == QLatin1String("checksum") && parser.isSet(o.input) && !parser.isSet(o.chip))
        return checksumOfFile(parser.value(o.format), parser.value(o.input),
                              checksumKinds(parser, o));
    if (!isCommand(command))
        return usageError(QStringLiteral("unknown command %1").arg(quoted(command)));
    const QString notTaken = optionNotTaken(parser, command);
    if (!notTaken.isEmpty())
        return usageError(QStringLiteral("%1 does not take %2").arg(command, notTaken));
    if (command == QLatin1String("list")) {
        listChips();
        listSpiParts();
        return 0;
    }
    if (const int code = checkOptionValues(parser, o))
        return code;
    if (command == QLatin1String("detect"))
        return detect(parser, o);
    if (const int code = checkImageAndWordOptions(parser, o))
        return code;
    return chipCommand(parser, o, command);
}
