#ifndef SPIEEPROM_H
#define SPIEEPROM_H

// The command bytes of 25xx / 95xx SPI EEPROMs, without any USB: each function returns one
// command as the chip sees it (chip select frames it; spi::Batch carries it).
//
// They differ from flash in three ways that matter here: 4-Kbit parts carry A8 in bit 3 of the
// READ and WRITE opcodes, the address is 1, 2 or 3 bytes by size, and a write wraps inside its
// page (16 to 256 bytes by part), so a write must be cut at every page border or its tail lands
// on the start of the page.

#include "programmer/spieepromparts.h"

#include <QByteArray>
#include <QVector>
#include <cstdint>

namespace spieeprom {

constexpr uint8_t opWriteStatus = 0x01, opWrite = 0x02, opRead = 0x03, opWriteDisable = 0x04,
                  opReadStatus = 0x05, opWriteEnable = 0x06, opSignature = 0xAB;

constexpr uint8_t statusBusy = 0x01;    // WIP
constexpr uint8_t statusWel = 0x02;     // write enable latch
constexpr uint8_t statusProtect = 0x0C; // BP1:BP0

// The opcode with A8 folded in for 4-Kbit parts.
uint8_t opcode(const Part &part, uint8_t op, uint32_t address);
// Opcode and address bytes.
QByteArray header(const Part &part, uint8_t op, uint32_t address);

// READ of length bytes from address: the reply's data starts after header().size() bytes.
QByteArray readCommand(const Part &part, uint32_t address, int length);
// WRITE of data to address; empty when data is empty or would cross a page border.
QByteArray writeCommand(const Part &part, uint32_t address, const QByteArray &data);
QByteArray readStatusCommand();
QByteArray writeStatusCommand(uint8_t status);
// RDID / RES (0xAB), dummy address, one signature byte; empty for parts without it.
QByteArray signatureCommand(const Part &part);

struct PageWrite
{
    uint32_t address;
    QByteArray data;
};
// data at address cut at every page border, in address order.
QVector<PageWrite> pageWrites(const Part &part, uint32_t address, const QByteArray &data);

// Detection that writes nothing: status after WREN and after WRDI. Only a chip toggles WEL; an
// empty socket reads the same (all ones or all zeros) both times.
enum class Presence : uint8_t
{
    Present,
    Absent,
    Busy, // WIP stayed set: a write cycle that does not end, or a chip held in reset
};
Presence presence(uint8_t statusAfterWren, uint8_t statusAfterWrdi);

// The array size from a sequential read that wraps: bytes read from address 0 of length at
// least twice the largest candidate tried (reads of larger sizes pass the top address and
// continue from 0). Returns the smallest candidate size at which the read repeats itself,
// 0 when none does, and -1 when the contents are uniform and so cannot tell.
qint64 sizeFromWrap(const QByteArray &fromZero, const QVector<uint32_t> &candidates);

} // namespace spieeprom

#endif // SPIEEPROM_H
