#ifndef SPIEEPROMPARTS_H
#define SPIEEPROMPARTS_H

// 25xx / 95xx SPI EEPROMs by the number printed on them. They have no JEDEC ID, so the part
// table is what tells a write its page (a write wraps inside its page, so a wrong page size
// corrupts data), the address width and whether A8 rides in the opcode (4-Kbit parts).

#include <QString>
#include <QVector>
#include <cstdint>

namespace spieeprom {

struct Part
{
    const char *number; // as printed, without temperature or package suffix
    const char *maker;
    uint32_t size; // bytes
    uint16_t page;
    uint8_t addressBytes; // 1 up to 4 Kbit, 2 up to 512 Kbit, 3 above
    bool a8InOpcode;      // 4-Kbit parts: A8 in bit 3 of READ / WRITE
    uint8_t writeCycleMs; // worst case
    int16_t signature;    // answer to RDID / RES (0xAB + address); -1 for none
    const char *voltage;  // supply range(s) as the data sheet gives them
    const char *datasheet;
};

const Part *parts();
int partCount();

// The part of that number, case ignored; a printed suffix after '-' or '/' ("25LC640A-I/SN",
// "M95256-WMN6TP") is allowed. nullptr when unknown.
const Part *findPart(const QString &number);
// Parts whose number contains text (case ignored), in table order.
QVector<const Part *> searchParts(const QString &text);

} // namespace spieeprom

#endif // SPIEEPROMPARTS_H
