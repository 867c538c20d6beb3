#ifndef CHIPCOMMANDS_H
#define CHIPCOMMANDS_H

// CH341A command bytes for reading and writing 24Cxx chips. Pure functions on byte
// arrays: no USB, no globals.

#include "programmer/eeprom.h"

#include <cstddef>
#include <cstdint>

constexpr int CH341_EEPROM_READ_CMD_SZ = 101;
// One read command block makes the adapter clock out this many chip bytes, answered
// as four 32-byte IN packets.
constexpr uint32_t readBlockBytes = 128;
constexpr int readPacketsPerBlock = 4;

// Largest number of message bytes in one CH341A part: 0xAA, 0x74, 0x80+n, n bytes and
// 0x00 must fit one 32-byte USB packet.
constexpr uint16_t con28 = 28;
// Sizes of the per-page buffers of the write.
// A 256-byte page with its select and two address bytes.
constexpr size_t i2cCmdBufferSize = 3 + 256;
constexpr size_t ch341outBufferSize = 512;

// Sent after every page: stream, wait 10 ms, end.
constexpr size_t waitCmdSize = 3;
constexpr uint8_t ch341WaitCmd[waitCmdSize] = {0xAA, 0x5A, 0x00};

// Writes the 101-byte read command block for 128 bytes from addr into buffer.
void ch341ReadCmdMarshall(uint8_t *buffer, uint32_t addr, EEPROM *eeprom_info);

// Device-select byte, write direction, for chip address addr: 0xA0 plus the high address
// bits that do not fit the memory-address bytes, placed block_shift bits above b1.
uint8_t deviceSelect(uint32_t addr, uint16_t address_size, uint16_t address_mask,
                     uint8_t block_shift = 0);

// Builds the I2C write message of one page (device select, address bytes, page_size
// data bytes) into msg (at least i2cCmdBufferSize bytes); returns its length.
size_t buildPageMessage(uint8_t *msg, uint32_t addr, uint16_t page_size, uint16_t address_size,
                        uint16_t address_mask, const uint8_t *data, uint8_t block_shift = 0);

// Packs a message into CH341A runs of at most con28 bytes each (START in the first,
// STOP in the last) into out (at least ch341outBufferSize bytes); returns the length.
size_t packPageMessage(uint8_t *out, const uint8_t *msg, size_t len);

#endif // CHIPCOMMANDS_H
