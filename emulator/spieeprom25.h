#ifndef SPIEEPROM25_H
#define SPIEEPROM25_H

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>

// A 25xx / 95xx SPI EEPROM on the CH341A's SPI pins, strict on purpose: whatever a real chip
// would ignore or mangle is recorded in faults().
//
// - A command lasts from chip select going low to it going high; the first byte is the opcode.
// - 0x06 / 0x04 WREN / WRDI, 0x05 RDSR (bit 0 WIP, bit 1 WEL, bits 3:2 BP1:BP0), 0x01 WRSR
//   (needs WEL), 0x03 READ (wrapping from the top address to 0; address bits above the array
//   are ignored), 0x02 WRITE (needs WEL; buffered and written when CS goes high, wrapping
//   inside its page, as on a real chip). 4-Kbit parts take A8 in bit 3 of READ and WRITE.
// - 0xAB RDID / RES answers the signature after a dummy address on parts that have one.
// - No JEDEC ID: an unknown opcode (0x9F among them) deselects the chip until CS goes high,
//   so it reads as an empty bus (0xFF), and is recorded as a fault.
// - A write or status write keeps the chip busy for its write cycle on the simulated clock; a
//   busy chip ignores everything but RDSR. BP bits protect the top quarter, half or all of the
//   array: writes there change nothing, as on a real chip.
// - Knobs: an empty socket (everything reads 0xFF, nothing changes), stuck busy, protected.
class SpiEeprom25
{
public:
    struct Type
    {
        const char *name;
        uint32_t size;
        uint16_t page;
        uint8_t addressBytes;
        bool a8InOpcode;
        int16_t signature; // -1: no RDID / RES
        double writeSeconds;
    };
    static const Type *findType(const QString &name);
    static QStringList typeNames();

    explicit SpiEeprom25(const Type &type);

    const Type &type() const { return m_type; }
    uint32_t size() const { return m_type.size; }
    const QByteArray &bytes() const { return m_mem; }
    void setBytes(const QByteArray &data); // from address 0; the rest keeps its bytes

    void select(double now);
    void deselect(double now);
    // One byte clocked in mode 0, MSB first as the chip sees it.
    uint8_t transfer(uint8_t mosi, double now);

    uint8_t status(double now) const;
    bool busy(double now) const { return m_stuckBusy || now < m_busyUntil; }
    void setAbsent(bool absent) { m_absent = absent; }
    void setStuckBusy(bool stuck) { m_stuckBusy = stuck; }
    // BP1:BP0 as 0..3 (none, top quarter, top half, all); non-volatile.
    void setProtection(int bp) { m_status = uint8_t((m_status & ~0x0C) | ((bp & 3) << 2)); }
    void powerCycle();

    int pagesWritten() const { return m_pagesWritten; }
    QStringList faults() const { return m_faults; }
    void clearRecords();

private:
    void begin(double now);
    void finish(double now);
    uint8_t baseOpcode() const;
    uint32_t address() const;
    bool isProtected(uint32_t address) const;
    void fault(const QString &text) { m_faults << text; }

    Type m_type;
    QByteArray m_mem;
    bool m_selected = false;
    bool m_ignored = false;
    QByteArray m_cmd;
    uint8_t m_status = 0; // WEL and BP bits; WIP comes from the clock
    double m_busyUntil = 0;
    bool m_absent = false;
    bool m_stuckBusy = false;
    int m_pagesWritten = 0;
    QStringList m_faults;
};

#endif // SPIEEPROM25_H
