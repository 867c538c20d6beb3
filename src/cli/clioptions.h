/*
 * Declares the option table of chipquill-cli as one struct, Options, whose members are ready-built
 * QCommandLineOption objects, together with the helpers that work on a parsed command line.
 * allOptions turns an Options into the list of its options. optionNotTaken, verifyNote and
 * checksumKinds read a QCommandLineParser alongside the same Options to check which options a
 * command accepts and to derive values from them.
 */
#ifndef CLIOPTIONS_H
#define CLIOPTIONS_H

// chipquill-cli's option table, which command takes which option, and the usage text: one
// table for the commands of every chip family.

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QList>
#include <QString>

#include "cli/imagefiles.h"

// A command line the program cannot take as given: the message, a hint at --help, exit code 2.
int usageError(const QString &text);

// Every member is initialised in place, so a default-constructed Options already holds the full
// table. An option built with a third argument (a value name such as "type" or "file") takes a
// value; one built without it is a plain flag that is only set or not set.
struct Options
{
    // The two names give the short form -c and the long form --chip; -i, -o and -q below follow
    // the same pattern.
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
    // --offset and --length together select the address range; with neither given, the help
    // describes a range from address 0 to the chip's end.
    QCommandLineOption offset{QStringLiteral("offset"),
                              QStringLiteral("First chip address of the range (default 0; "
                                             "decimal or 0x hex)."),
                              QStringLiteral("address")};
    QCommandLineOption length{QStringLiteral("length"),
                              QStringLiteral("Bytes in the range (default: to the chip's end)."),
                              QStringLiteral("bytes")};
    // --pad and --truncate each cover one direction of an image whose length differs from the
    // range: --pad handles a shorter image and --truncate a longer one.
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
    // --fast names the acknowledge polling that the help calls the default, while --fixed-wait
    // chooses the fixed 10 ms pause instead.
    QCommandLineOption fast{QStringLiteral("fast"),
                            QStringLiteral("write, erase: poll the chip's acknowledge after each "
                                           "page (the default; kept for older scripts).")};
    QCommandLineOption fixedWait{QStringLiteral("fixed-wait"),
                                 QStringLiteral("write, erase: wait a fixed 10 ms after each page "
                                                "instead of polling the chip's acknowledge.")};
    // Built by imageFormatOption() from imagefiles.h rather than inline, so its names, help text
    // and value name come from there.
    QCommandLineOption format = imageFormatOption();
    QCommandLineOption speed{QStringLiteral("speed"),
                             QStringLiteral("I2C bus speed in kHz: 20, 100 (default), 400 or 750."),
                             QStringLiteral("kHz")};
    QCommandLineOption unprotect{QStringLiteral("unprotect"),
                                 QStringLiteral("SPI flash, write and erase: clear the chip's "
                                                "block protection first.")};
    // Its help text makes it meaningful only together with --unprotect.
    QCommandLineOption keepUnprotected{QStringLiteral("keep-unprotected"),
                                       QStringLiteral("SPI flash, with --unprotect: leave the "
                                                      "block protection cleared afterwards.")};
    QCommandLineOption noBackup{QStringLiteral("no-backup"),
                                QStringLiteral("write, erase: do not keep the chip's old contents "
                                               "in ~/.local/share/chipquill/backups first.")};
    // A value option that may be given more than once: QCommandLineParser::values() returns every
    // occurrence in order, and the help also allows several bits in one value, separated by
    // commas.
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
    // checksumKinds combines these four flags into its result.
    QCommandLineOption sums{QStringLiteral("sums"),
                            QStringLiteral("checksum: the 8-, 16- and 32-bit byte sums.")};
    QCommandLineOption org{QStringLiteral("org"),
                           QStringLiteral("93Cxx with an ORG pin (\"C\" parts, 93C46-93C86): the "
                                          "word width the pin is wired for, 8 or 16."),
                           QStringLiteral("8|16")};
    // Only the word order in the file is chosen here; per the help, the order the chip sends is
    // the big one.
    QCommandLineOption wordOrder{QStringLiteral("word-order"),
                                 QStringLiteral("16-bit words in the image file: big (default, "
                                                "as the chip sends them) or little."),
                                 QStringLiteral("big|little")};
    // Repeatable like --set; every occurrence names one region and is read back with values().
    QCommandLineOption region{QStringLiteral("region"),
                              QStringLiteral("SPI flash, read, write, verify, compare, erase: "
                                             "only this region, e.g. bios (repeat it for more)."),
                              QStringLiteral("name")};
    QCommandLineOption layout{QStringLiteral("layout"),
                              QStringLiteral("SPI flash, with --region: take the regions from "
                                             "this file (\"start:end name\" lines, hex) "
                                             "instead of the image's or the chip's descriptor "
                                             "or FMAP."),
                              QStringLiteral("file")};
    QCommandLineOption singleRead{QStringLiteral("single-read"),
                                  QStringLiteral("SPI flash, read and compare: read the chip "
                                                 "once, without the second read that checks "
                                                 "the clip's contact.")};
};

// Returns the options by value in a QList, so the list holds copies of the members of o and stays
// valid after o is gone.
QList<QCommandLineOption> allOptions(const Options &o);
// Takes no parameters, so the text it returns does not depend on a parsed command line.
QString helpEpilogue();
// The first option given that command does not take ("-o", "--pad"), empty when there is none.
QString optionNotTaken(const QCommandLineParser &parser, const QString &command);
// The end of the final line of a write or an erase: whether the read-back confirmed it.
const char *verifyNote(const QCommandLineParser &parser, const Options &o);
// The sums checksum was asked for: all of them unless some are named.
int checksumKinds(const QCommandLineParser &parser, const Options &o);

#endif // CLIOPTIONS_H
