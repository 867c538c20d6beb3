#include "programmer/chipcommands.h"

#include "programmer/ch341a.h"

#include <cassert>
#include <cstring>

namespace {

// Bytes after the end byte of a packet are not interpreted by the adapter; the block
// carries them anyway so that it is byte for byte the one the adapter is known to take.
constexpr uint8_t packet1TailA[] = {0x00, 0x06, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
constexpr uint8_t packet1TailB[] = {0x00, 0x00, 0x11, 0x4D, 0x40, 0x77, 0xCD, 0xAB, 0xBA, 0xDC};
constexpr uint8_t packet2Filler[] = {0x00, 0xC4, 0xF1, 0x12, 0x00, 0x11, 0x4D, 0x40, 0x77, 0xF0,
                                     0xF1, 0x12, 0x00, 0xD9, 0x8B, 0x41, 0x7E, 0x00, 0xE0, 0xFD,
                                     0x7F, 0xF0, 0xF1, 0x12, 0x00, 0x5A, 0x88, 0x41, 0x7E};
constexpr uint8_t packet3Filler[] = {0x00, 0x2A, 0x88, 0x41, 0x7E, 0x06, 0x04, 0x00, 0x00, 0x11,
                                     0x4D, 0x40, 0x77, 0xE8, 0xF3, 0x12, 0x00, 0x14, 0x00, 0x00,
                                     0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};

constexpr uint8_t deviceBase = 0xA0;
constexpr uint8_t readDirection = 0x01;
constexpr uint8_t read32 = ch341::staIn | 32;
constexpr uint8_t read31 = ch341::staIn | 31;

uint8_t *put(uint8_t *p, const uint8_t *bytes, size_t n)
{
    std::memcpy(p, bytes, n);
    return p + n;
}

} // namespace

uint8_t deviceSelect(uint32_t addr, uint16_t address_size, uint16_t address_mask,
                     uint8_t block_shift)
{
    const uint32_t shift = address_size <= 1 ? 8 : 16;
    const uint32_t blk = (addr >> shift) & address_mask;
    return static_cast<uint8_t>(deviceBase + ((2 * blk) << block_shift));
}

void ch341ReadCmdMarshall(uint8_t *buffer, uint32_t addr, EEPROM *eeprom_info)
{
    const uint8_t dev = deviceSelect(addr, eeprom_info->addr_size, eeprom_info->i2c_addr_mask,
                                     eeprom_info->block_shift);
    const uint32_t kib = eeprom_info->size / 1024;
    uint8_t *p = buffer;

    // Packet 1: address the chip, repeated START, read 32 bytes.
    *p++ = ch341::cmdI2cStream;
    *p++ = ch341::staStart;
    *p++ = static_cast<uint8_t>(ch341::staOut + eeprom_info->addr_size + 1);
    *p++ = dev;
    if (eeprom_info->addr_size >= 2)
        *p++ = static_cast<uint8_t>(addr >> 8);
    *p++ = static_cast<uint8_t>(addr);
    *p++ = ch341::staStart;
    *p++ = ch341::staOut | 1;
    *p++ = static_cast<uint8_t>(dev | readDirection);
    *p++ = read32;
    *p++ = ch341::staEnd;
    if (eeprom_info->addr_size <= 1)
        *p++ = 0x10;
    p = put(p, packet1TailA, sizeof packet1TailA);
    *p++ = static_cast<uint8_t>(kib);
    *p++ = static_cast<uint8_t>(kib >> 8);
    p = put(p, packet1TailB, sizeof packet1TailB);

    // Packets 2 and 3: read 32 bytes each.
    for (const auto &filler : {packet2Filler, packet3Filler}) {
        *p++ = ch341::cmdI2cStream;
        *p++ = read32;
        *p++ = ch341::staEnd;
        p = put(p, filler, sizeof packet2Filler);
    }

    // Packet 4: 31 bytes with ACK, the last one NACKed to end the sequential read, STOP.
    *p++ = ch341::cmdI2cStream;
    *p++ = read31;
    *p++ = ch341::staIn;
    *p++ = ch341::staStop;
    *p++ = ch341::staEnd;

    assert(p - buffer == CH341_EEPROM_READ_CMD_SZ);
}

size_t buildPageMessage(uint8_t *msg, uint32_t addr, uint16_t page_size, uint16_t address_size,
                        uint16_t address_mask, const uint8_t *data, uint8_t block_shift)
{
    uint8_t *p = msg;
    *p++ = deviceSelect(addr, address_size, address_mask, block_shift);
    if (address_size >= 2)
        *p++ = static_cast<uint8_t>(addr >> 8);
    *p++ = static_cast<uint8_t>(addr);
    assert(static_cast<size_t>(p - msg) + page_size <= i2cCmdBufferSize);
    p = put(p, data, page_size);
    return static_cast<size_t>(p - msg);
}

size_t packPageMessage(uint8_t *out, const uint8_t *msg, size_t len)
{
    size_t n = 0;
    size_t left = len;
    for (int part_no = 0; left != 0; ++part_no) {
        const size_t to_write = left < con28 ? left : con28;
        out[n++] = ch341::cmdI2cStream;
        if (part_no == 0)
            out[n++] = ch341::staStart;
        out[n++] = static_cast<uint8_t>(ch341::staOut + to_write);
        n = static_cast<size_t>(put(out + n, msg, to_write) - out);
        msg += to_write;
        left -= to_write;
        if (left == 0)
            out[n++] = ch341::staStop;
        out[n++] = ch341::staEnd;
        // A run must not spill into the next USB packet: the adapter parses each on its own.
        while (left != 0 && n % ch341::packetLength != 0)
            out[n++] = ch341::staEnd;
    }
    assert(n <= ch341outBufferSize);
    return n;
}
