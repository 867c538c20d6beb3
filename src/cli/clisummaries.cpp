/*
 * Prints the closing lines of chipquill-cli's commands from a CommandOutcome. For a write or an
 * erase it first prints a count of erased and programmed units, worded for the chip kind, then one
 * sentence per command. Read and write summaries go to standard error, while verify, compare,
 * erase, blank and info go to standard output.
 */
#include "cli/clisummaries.h"

#include "cli/climessages.h"

#include <cstdio>

QString rangeText(ChipKind kind, uint32_t offset, uint32_t length)
{
    const int width = kind == ChipKind::SpiFlash ? 6 : 4;
    // The end is inclusive, and the address width is 6 hex digits for SPI flash and 4 otherwise:
    // offset 0x100 with length 0x100 gives an end of 0x1ff. The length must be at least 1.
    return QStringLiteral("%1-%2").arg(hex(offset, width), hex(offset + length - 1, width));
}

void printSummary(const QString &command, const CommandOutcome &outcome)
{
    const bool flash = outcome.kind == ChipKind::SpiFlash;
    // The conversions are held in named QByteArrays so that the constData() pointers passed to
    // printf stay valid for the whole call.
    const QByteArray chip = outcome.chip.toLocal8Bit();
    const QByteArray range = outcome.range.toLocal8Bit();
    const QByteArray file = outcome.file.toLocal8Bit();
    // A null verifyNote becomes an empty string, so %s never receives a null pointer.
    const char *verified = outcome.verifyNote ? outcome.verifyNote : "";
    const ChipWriteStats &s = outcome.stats;
    if (flash && (command == QLatin1String("write") || command == QLatin1String("erase"))) {
        // Singular and plural are chosen from the counts, so 1 gives "sector" and 2 gives
        // "sectors".
        std::fprintf(stderr, "%d %s erased, %d %s programmed\n", s.unitsErased,
                     s.unitsErased == 1 ? "sector" : "sectors", s.unitsWritten,
                     s.unitsWritten == 1 ? "page" : "pages");
    }
    const bool counted = outcome.kind == ChipKind::SpiEeprom || outcome.kind == ChipKind::Microwire;
    if (counted && (command == QLatin1String("write") || command == QLatin1String("erase"))) {
        // A 93Cxx takes words (an erased one by ERASE alone), a 25xx pages; only what
        // differed was sent.
        if (outcome.kind == ChipKind::Microwire)
            std::fprintf(stderr, "%d %s written, %d erased\n", s.unitsWritten,
                         s.unitsWritten == 1 ? "word" : "words", s.unitsErased);
        else
            std::fprintf(stderr, "%d %s written\n", s.unitsWritten,
                         s.unitsWritten == 1 ? "page" : "pages");
    }
    if (command == QLatin1String("read")) {
        // For SPI flash the file is left out of the sentence, and for a write the verify note is
        // left out too.
        if (flash)
            std::fprintf(stderr, "Read %u bytes (%s) of the %s.\n", outcome.bytes,
                         range.constData(), chip.constData());
        else
            std::fprintf(stderr, "Read %u bytes (%s) of the %s into %s.\n", outcome.bytes,
                         range.constData(), chip.constData(), file.constData());
    } else if (command == QLatin1String("write")) {
        if (flash)
            std::fprintf(stderr, "Wrote %u bytes (%s) of the %s.\n", outcome.bytes,
                         range.constData(), chip.constData());
        else
            std::fprintf(stderr, "Wrote %u bytes (%s) of the %s from %s; %s.\n", outcome.bytes,
                         range.constData(), chip.constData(), file.constData(), verified);
    } else if (command == QLatin1String("verify") || command == QLatin1String("compare")) {
        std::printf("The %s (%s) matches %s: %u bytes.\n", chip.constData(), range.constData(),
                    file.constData(), outcome.bytes);
    } else if (command == QLatin1String("erase")) {
        // An erase of the whole chip reports chipSize rather than the byte count of the range.
        if (flash)
            std::printf("Erased the %s (%s).\n", chip.constData(), range.constData());
        else if (outcome.wholeChip)
            std::printf("Erased the %s: %u bytes of 0xFF; %s.\n", chip.constData(),
                        outcome.chipSize, verified);
        else
            std::printf("Erased %u bytes (%s) of the %s to 0xFF; %s.\n", outcome.bytes,
                        range.constData(), chip.constData(), verified);
    } else if (command == QLatin1String("blank")) {
        std::printf("The %s is blank: all %u bytes are 0xFF.\n", chip.constData(),
                    outcome.chipSize);
    } else if (command == QLatin1String("info")) {
        std::printf("%s answered.\n", chip.constData());
    }
}
