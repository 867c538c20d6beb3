#ifndef STATUSBITS_H
#define STATUSBITS_H

// The status-register bits of 25-series SPI NOR flash by name, per maker family, as their
// datasheets define them: what a register value means, which new values a list of
// "NAME=0|1" settings gives, which of those settings cannot be taken back, and which address
// range the block-protect bits guard.
//
//     const spi::status::Table &t = spi::status::tableFor(part);
//     QVector<uint8_t> now = {sr1, sr2};                      // read with t.registers[i].read
//     spi::status::Change c = spi::status::apply(t, now, {"BP0=0", "BP1=0", "CMP=0"});
//     if (!c.ok) refuse(c.error);
//     if (!c.confirmations.isEmpty()) ask(c.confirmations);   // once more, naming the consequence
//     for (const spi::status::Write &w : spi::status::writes(t, now, c.values)) send(w);
//
// Everything here is pure: nothing talks to a chip.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>
#include <cstdint>

namespace spi {

struct Part;

namespace status {

enum class Family
{
    Unknown,     // nothing known beyond BUSY and WEL
    WinbondQ,    // W25Q: SR1, SR2, SR3
    WinbondQ256, // W25Q256: BP3 and TB where the smaller W25Q have TB and SEC; ADS, ADP
    WinbondX,    // W25X: SR1 only
    GigaDevice,  // GD25Q/GD25LQ: SR1, SR2
    Macronix,    // one status register; 0x35 enters QPI mode
    MicronM25P,  // M25P: one status register
    MicronN25Q,  // N25Q/MT25Q: one status register; 0x35 enters quad mode
    Sst25,       // SST25VF: one status register, BPL
    Sst26,       // SST26: read-only status, configuration register (0x35)
    AtmelDf,     // AT25DF: sector protection, SPRL
    AdestoSf,    // AT25SF: SR1, SR2 as on the W25Q
    SpansionK,   // S25FL1-K: SR1, SR2 as on the W25Q
    Eon,         // EN25: one status register
    WinbondLike, // XMC, Zbit, Boya, XTX: SR1, SR2 laid out as on the W25Q
    Issi,        // IS25LP/WP: one status register as Macronix has it
};

struct Register
{
    const char *name; // "SR1", "SR2", "SR3", "CR"
    uint8_t read;     // its read command
    uint8_t write;    // its own write command, 0 when it has none
    bool secondOf01;  // also written as the second data byte of 0x01 (after SR1)
};

enum class Access : uint8_t
{
    ReadOnly,
    Writable,
    OneTime, // once set to 1 it can never be cleared
};

struct Bit
{
    const char *name;
    const char *alias; // another name datasheets use, or nullptr
    int reg;           // index into Table::registers
    int bit;
    Access access;
    bool needsWp; // what it does depends on the /WP pin
    const char *meaning;
    // Setting it to 1 cannot simply be undone: what happens (asked a second time), or nullptr.
    const char *consequence;
};

struct Table
{
    Family family;
    const char *name;      // "Winbond W25Q"
    const char *datasheet; // where the bits were checked
    uint8_t writeEnable;   // sent before a status write: 0x06, or 0x50 where that is the rule
    bool volatileWrites;   // takes 0x50 before a write that is lost at power-down
    QVector<Register> registers;
    QVector<Bit> bits;
    // Block protection laid out like the W25Q's: BP0-BP2 and CMP by those names, and the bits
    // that choose top/bottom and sectors/blocks (nullptr where the family has none).
    bool winbondProtect;
    const char *tbBit;
    const char *secBit;

    const Bit *find(const QString &bitName) const; // name or alias, case-insensitive
};

// The bit's meaning in the user's language.
QString meaning(const Bit &bit);

const Table &table(Family family);
Family familyOf(uint8_t maker, uint8_t type, uint8_t capacity);
Family familyOf(const Part *part); // Unknown for nullptr
const Table &tableFor(const Part *part);

// register values: one per Table::registers entry, in that order.
struct BitValue
{
    const Bit *bit;
    bool set;
};
QVector<BitValue> decode(const Table &t, const QVector<uint8_t> &values);
// "SR1=0x1C: BUSY=0 WEL=0 BP0=1 ..." one line per register; the window and the command line
// show the same text.
QStringList describe(const Table &t, const QVector<uint8_t> &values);

struct Confirmation
{
    QString setting;     // "SRP1=1"
    QString consequence; // what cannot be taken back
};

struct Change
{
    bool ok = false;
    QString error;                       // why nothing may be written
    QVector<uint8_t> values;             // the new register values
    QVector<Confirmation> confirmations; // to be confirmed a second time before writing
};

// The new values for settings like "BP0=0", "qe=1"; refuses unknown names, read-only bits,
// values other than 0 and 1, a bit named twice and clearing a one-time bit that is set.
Change apply(const Table &t, const QVector<uint8_t> &current, const QStringList &settings);

// What to send for the registers that change, in order, each after its enable command.
// Where SR2 can follow SR1 in 0x01, 0x01 always carries both: on some parts a one-byte 0x01
// clears SR2 (and with it QE). Empty when volatileWrite is asked of a family without 0x50.
struct Write
{
    uint8_t enable; // 0x06, or 0x50 for a volatile write
    QByteArray command;
};
QVector<Write> writes(const Table &t, const QVector<uint8_t> &current,
                      const QVector<uint8_t> &wanted, bool volatileWrite = false);

// The address range the block-protect bits guard, on families laid out like the W25Q.
struct Protection
{
    bool known = false; // false: the family's protection is not laid out like the W25Q's
    qint64 start = 0;
    qint64 end = -1;  // inclusive; end < start: nothing protected
    QStringList bits; // the set bits that make the protection ("BP1", "TB", ...)

    bool none() const { return end < start; }
    bool overlaps(qint64 from, qint64 to) const { return !none() && from <= end && start <= to; }
};
Protection protectedRange(const Table &t, const QVector<uint8_t> &values, qint64 chipSize);

} // namespace status
} // namespace spi

#endif // STATUSBITS_H
