#ifndef SPIFLASH_H
#define SPIFLASH_H

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>

// A 25-series SPI NOR flash on the CH341A's SPI pins, strict on purpose: whatever a real chip
// would ignore or mangle is recorded in faults().
//
// - A command lasts from chip select going low to it going high; the first byte is the opcode.
//   Program, erase, status writes and the write-enable latch take effect when CS goes high.
// - 0x9F JEDEC ID, 0x5A SFDP (3 address bytes + 1 dummy), 0x03 read / 0x0B fast read (3 or 4
//   address bytes by the addressing mode; 0x13 / 0x0C always 4), both wrapping at the end.
// - 0x06 / 0x04 write enable / disable; 0x05 status 1 (bit 0 busy, bit 1 WEL, bits 2..5 block
//   protect); 0x35 status 2 on Winbond parts only: a Macronix part would enter QPI mode, which
//   is recorded as a fault; 0x01 write status (needs WEL).
// - 0x02 / 0x12 page program: up to a page buffered, wrapping inside the page, only clearing
//   bits; 0x20 / 0x52 / 0xD8 (0x21 / 0x5C / 0xDC) erase 4 / 32 / 64 KiB; 0xC7 / 0x60 chip erase.
//   Each needs WEL, clears it, and keeps the chip busy for its typical time on the simulated
//   clock. A busy chip ignores everything but the status read.
// - SST26: 0x72 reads the block-protection register, 0x42 writes it (needs WEL), 0x98 clears
//   it (needs WEL); it comes up with every block write-locked. Any bit set locks the array.
// - Any block-protect bit protects the whole array here (the strictest reading of every
//   maker's table): program and erase then change nothing, as on a real chip.
// - 0xB7 / 0xE9 enter / leave 4-byte addressing (parts above 16 MiB); 0xAB release from deep
//   power-down; 0x66 + 0x99 reset.
// - Winbond status registers: 0x15 reads SR3; 0x31 / 0x11 write SR2 / SR3, 0x01 SR1 and SR2
//   as its second byte. LB1-LB3 (SR2 bits 3..5) are one-time: once set they stay. SRP0 with
//   the WP pin low, or SRP1, locks all three against writes. 0x50 makes the next status write
//   volatile: it needs no write enable, and a power cycle brings the stored values back.
class SpiFlash
{
public:
    struct Type
    {
        const char *name;
        uint8_t id[3];
        uint32_t size;
        bool winbondStatus2; // answers 0x35; otherwise 0x35 means QPI entry (Macronix)
        bool sfdp;
        bool lowVoltage; // a 1.8 V part
        // Every block comes up write-locked (SST26): 0x98 with write enable unlocks them all.
        bool globalLock = false;
    };
    static const Type *findType(const QString &name);
    static QStringList typeNames();

    static constexpr int pageSize = 256;
    static constexpr double pageProgramSeconds = 0.0007;
    static constexpr double sector4kSeconds = 0.045;
    static constexpr double block32kSeconds = 0.120;
    static constexpr double block64kSeconds = 0.150;
    static constexpr double statusWriteSeconds = 0.010;
    // Chip erase: 20 s for 8 MiB, in proportion to the size.
    static double chipEraseSeconds(uint32_t size) { return 20.0 * size / (8u << 20); }

    explicit SpiFlash(const Type &type);

    const Type &type() const { return m_type; }
    uint32_t size() const { return m_type.size; }
    const QByteArray &bytes() const { return m_mem; }
    void setBytes(const QByteArray &data); // from address 0; the rest keeps its bytes

    void select(double now);
    void deselect(double now);
    // One byte clocked in mode 0: the byte on MOSI in, the byte on MISO out (MSB first, the
    // chip's view; the adapter does the bit reversal).
    uint8_t transfer(uint8_t mosi, double now);
    bool selected() const { return m_selected; }

    uint8_t status1(double now) const;
    void setStatus1(uint8_t value) { m_status1 = m_stored[0] = value & 0xFC; }
    uint8_t status2() const { return m_status2; }
    uint8_t status3() const { return m_status3; }
    // The WP pin held low: with SRP0 set, the status registers take no writes.
    void setWpLow(bool low) { m_wpLow = low; }
    bool fourByteMode() const { return m_fourByte; }
    bool globallyLocked() const { return anyBit(m_bpr); }
    QByteArray blockProtection() const { return m_bpr; }
    // Busy times also end once as much real time has passed since the command: a chip in real
    // time, for a program whose bounds run on the real clock (the launcher), whatever the
    // simulated clock says.
    void setRealTime(bool on) { m_realTime = on; }
    bool busy(double now) const
    {
        return m_stuckBusy || (now < m_busyUntil && (!m_realTime || wallNow() < m_busyUntilWall));
    }
    void setStuckBusy(bool stuck) { m_stuckBusy = stuck; }
    // The next program or erase never ends: the chip stays busy from then on.
    void setHangOnNextWrite(bool hang) { m_hangOnWrite = hang; }
    // The nth page program from now (1: the next; 0: none) is taken and keeps the chip busy as
    // usual but changes no byte: cells that would not program, which only a read back shows.
    void setDropPageProgram(int nth) { m_dropProgramIn = nth; }
    // A clip that touches badly: every Nth read command (0: none) returns a few bytes with one
    // bit flipped, a bit that moves on with each such command, so two reads of the same range
    // disagree.
    void setFlakyContact(int everyNthRead) { m_flakyEvery = everyNthRead; }
    static constexpr int flakyStride = 512; // the flipped bytes lie this far apart in a command
    static constexpr int flakyBytes = 3;    // at most this many bytes flip per command
    void powerCycle();

    // Counts of what actually changed the array, for tests of "only what differs".
    int pagesProgrammed() const { return m_pagesProgrammed; }
    int erases() const { return m_erases; }
    QStringList faults() const { return m_faults; }
    void clearRecords();

private:
    void begin(double now);
    void finish(double now);
    int addressBytes() const;
    uint32_t address() const;
    void fault(const QString &text) { m_faults << text; }
    bool protectedArray() const { return anyBit(m_bpr) || (m_status1 & 0x3C) != 0; }
    static bool anyBit(const QByteArray &bytes) { return bytes.count(char(0)) != bytes.size(); }
    void startBusy(double now, double seconds);
    // The Winbond status registers (SR2 with its one-time bits, SR3, 0x50).
    bool winbondRegisters() const { return m_type.winbondStatus2 && !m_type.globalLock; }
    void writeStatus(uint8_t op, double now);
    static double wallNow();

    Type m_type;
    QByteArray m_mem;
    QByteArray m_sfdp;
    bool m_selected = false;
    bool m_ignored = false; // the command arrived while busy
    QByteArray m_cmd;       // bytes of the current command
    uint8_t m_status1 = 0;
    uint8_t m_status2 = 0;
    uint8_t m_status3 = 0;
    uint8_t m_stored[3] = {0, 0, 0}; // what a power cycle brings back after volatile writes
    bool m_volatileNext = false;     // 0x50 came: the next status write is volatile
    bool m_wpLow = false;
    bool m_fourByte = false;
    QByteArray m_bpr; // SST26 block-protection register, empty on other parts
    bool m_realTime = false;
    double m_busyUntilWall = 0;
    bool m_resetEnabled = false;
    bool m_stuckBusy = false;
    bool m_hangOnWrite = false;
    int m_flakyEvery = 0;
    int m_dropProgramIn = 0; // page programs until the one dropped, 0: none
    int m_reads = 0;         // read commands begun, for the flaky contact
    uint8_t m_flipMask = 0;  // what this read command flips, 0: nothing
    double m_busyUntil = 0;
    int m_pagesProgrammed = 0;
    int m_erases = 0;
    QStringList m_faults;
};

#endif // SPIFLASH_H
