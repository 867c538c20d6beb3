#ifndef FLASHPLAN_H
#define FLASHPLAN_H

// What a write to a NOR flash must do, worked out before anything is sent: a pure function of
// the chip's bytes, the image, where it goes and the chip's geometry. The session executes the
// plan; the tests check it.
//
// The write touches whole sectors only. A sector that holds the image already is left alone; one
// whose new bytes only clear bits is programmed over; any other is erased and programmed, by the
// largest erase unit (64 KiB, 32 KiB, then the sector) all of whose sectors need an erase, or by
// one chip erase when every sector of the chip does.

#include "programmer/spiparts.h"

#include <QByteArray>
#include <QVector>
#include <cstdint>

namespace spi {

constexpr uint8_t opErase32k = 0x52;
constexpr uint8_t opErase64k = 0xD8;
constexpr uint8_t opChipErase = 0xC7;

struct FlashRange
{
    uint32_t address = 0;
    uint32_t length = 0;
    bool operator==(const FlashRange &o) const
    {
        return address == o.address && length == o.length;
    }
};

// A stretch written as a whole: erased (when eraseOpcode is set) and programmed to its end before
// a stop is taken, so no unit is left erased or half programmed.
struct WriteUnit
{
    uint32_t address = 0;
    uint32_t size = 0;
    uint8_t eraseOpcode = 0; // 0: programmed over without an erase
    QVector<uint32_t> pages; // the pages to program, by address
};

struct WritePlan
{
    uint32_t first = 0;     // where wanted starts: a sector border
    QByteArray wanted;      // what the chip holds over whole sectors once written
    bool chipErase = false; // the whole chip is erased first, before every unit
    QVector<WriteUnit> units;
    QVector<FlashRange> verify; // what to read back: every unit, adjacent ones joined

    bool isEmpty() const { return units.isEmpty(); }
    int sectorsErased(const Geometry &g) const;
    int pagesProgrammed() const;
};

// current: the chip's bytes over whole sectors from first; image goes to offset within them.
WritePlan planWrite(const Geometry &g, uint32_t first, const QByteArray &current, uint32_t offset,
                    const QByteArray &image);

} // namespace spi

#endif // FLASHPLAN_H
