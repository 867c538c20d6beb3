#ifndef EEPROMPARTS_H
#define EEPROMPARTS_H

// Real 24-series parts by the number printed on them. The same size differs between makers in
// page size, block-select bits, write cycle and bus speed, so a write that knows the part can
// use its own page and speed, and one that does not falls back to the cautious generic type.

#include "programmer/eeprom.h"

#include <QString>
#include <QVector>
#include <cstdint>

enum class WriteProtectKind : uint8_t
{
    AcksData,   // WP high: data bytes are acknowledged and silently not stored
    NacksData,  // WP high: data bytes are not acknowledged
    TopQuarter, // only the upper quarter of the array can be protected
    Unstated,   // the data sheet does not say how the data bytes are answered
};

struct EepromPart
{
    const char *number; // as printed on the package, without temperature or package suffix
    const char *maker;
    const char *generic; // the cautious type of the same size ("24c512")
    uint32_t size;
    uint16_t page;
    uint8_t addressBytes;
    uint8_t blockMask;  // address bits above the address bytes carried in the device select
    uint8_t blockShift; // 0: lowest of them in b1; 2: in b3
    uint8_t writeCycleMs;
    uint16_t khzHigh; // fastest bus at 2.5 V and above
    uint16_t khzLow;  // fastest bus below 2.5 V; 0 where the part is not rated there
    WriteProtectKind writeProtect;
    uint8_t idAddress; // 7-bit address of an ID / serial-number page, 0 for none
    bool uid;          // maker and density codes in the last bytes of the array
    const char *datasheet;

    // The write parameters of this part; the name points at number.
    EEPROM chip() const;
};

const EepromPart *eepromParts();
int eepromPartCount();

// The part of that number, case ignored; a printed suffix after '-' or '/' ("24LC512-I/P") is
// allowed. nullptr when unknown.
const EepromPart *findEepromPart(const QString &number);
// Parts whose number contains text (case ignored), in table order.
QVector<const EepromPart *> searchEepromParts(const QString &text);
// Up to count part numbers and generic types closest to an unknown name, closest first.
QStringList closestChipNames(const QString &name, int count = 5);

// The chip for a name given by a user: a generic type of the table (24c64, 24c1024), the
// 2 Mbit class 24cm02, or a part number. false when none matches.
bool resolveChip(const QString &name, EEPROM *chip);

// The cautious 2 Mbit class: what a chip of that size takes whoever made it.
extern const EEPROM genericTwoMbit;

// Bus speed for a part on the CH341A: its fastest at 2.5 V and above, capped at 400 kHz.
int adapterSpeedKHz(const EEPROM &chip);

#endif // EEPROMPARTS_H
