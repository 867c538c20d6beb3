#ifndef CLISUMMARIES_H
#define CLISUMMARIES_H

// The last line a chip command prints, for every family. The lines are the same for all but
// where a family has more to say: a flash's write and erase first count the sectors erased
// and pages programmed (an EEPROM has neither), and its lines give 6-digit addresses and leave
// the file and the verify out; an EEPROM's read and write name the file, its write and erase end
// with whether the read-back confirmed them, and its erase of the whole chip counts the bytes.
// A 25xx's write and erase first count the pages written, a 93Cxx's the words written and
// erased.

#include "programmer/chipfamily.h"

#include <QString>
#include <cstdint>

struct CommandOutcome
{
    ChipKind kind = ChipKind::None;
    QString chip; // as the chip is known: "24c64", "W25Q64"
    uint32_t chipSize = 0;
    QString range; // rangeText(), or the regions
    uint32_t bytes = 0;
    QString file;                     // the image file as the line names it
    bool wholeChip = false;           // an erase of every byte
    const char *verifyNote = nullptr; // verifyNote() of a write or an erase
    ChipWriteStats stats;             // what a write or an erase changed
};

// "0x0100-0x01ff" (a flash: "0x000100-0x0001ff").
QString rangeText(ChipKind kind, uint32_t offset, uint32_t length);

// read and write on standard error (a log wants them, whatever it is); the others on standard
// output.
void printSummary(const QString &command, const CommandOutcome &outcome);

#endif // CLISUMMARIES_H
