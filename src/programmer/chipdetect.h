#ifndef CHIPDETECT_H
#define CHIPDETECT_H

// Telling which 24-series chip sits in the socket without writing a byte: which addresses
// acknowledge, whether the chip takes one or two address bytes, and where its reads wrap to
// address 0. A chip with one address byte that is sent two and then STOP would store the
// second one, so every probe here ends a message with a repeated START and a read.
//
// Both functions need an open connection and the staging buffer (ChipSession holds both).

#include "programmer/eeprom.h"

#include <QString>
#include <QStringList>
#include <QVector>
#include <cstdint>

class Ch341Connection;

struct ChipFinding
{
    QVector<int> answers;   // 7-bit addresses 0x50-0x5F that acknowledged, ascending
    int addressBytes = 0;   // 1 or 2; 0 when it cannot be told
    uint32_t size = 0;      // bytes; 0 when it cannot be told
    QString type;           // the generic type of that size ("24c64"); empty when unknown
    bool blank = false;     // the contents looked at are uniform: nothing could be compared
    QStringList candidates; // the types it may be when the size cannot be told
    int idAddress = 0;      // first ID / serial-number page address that answered, 0 for none
    bool uid = false;       // maker code 0x29 at the top of the array
    uint8_t densityCode = 0;
    QStringList notes; // how each finding was reached, for the user
    bool transferFailed = false;
};

ChipFinding detectChip(const Ch341Connection &link);

// What was found, for a person and for scripts: "answers at: 0x50 …", "address bytes: 1|2|
// unknown", "size: <bytes>|unknown", "type: <generic type>|unknown", then what could not be
// told and how each finding was reached.
QStringList findingLines(const ChipFinding &finding);

// Quick checks of the socket against the chosen type: the number of address bytes, a wrap
// before the chosen size, and the addresses the chip answers at. Empty when nothing speaks
// against the choice; otherwise one line saying what the socket seems to hold, what answers
// and what was chosen. A chip that starts uniform is looked at further, over the chosen
// type's first block (one address byte) or its first 4 KiB (two).
// *transferFailed (when given) says whether a transfer failed on the way; *alike is the byte
// all that was looked at held when nothing could be told that way, -1 otherwise.
QString chipMismatch(const Ch341Connection &link, const EEPROM &chosen,
                     bool *transferFailed = nullptr, int *alike = nullptr);

// Device-select addresses (7 bit) the chosen type answers at, with its address pins low.
QVector<int> expectedAnswers(const EEPROM &chip);

#endif // CHIPDETECT_H
