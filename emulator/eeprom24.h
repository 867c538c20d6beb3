#ifndef EEPROM24_H
#define EEPROM24_H

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>
#include <cstdint>

// A 24Cxx serial EEPROM as an I2C slave, modelled after the datasheets and strict on purpose:
// whatever a real chip would silently ignore, mangle or refuse is recorded in faults().
//
// - Device select 1010 b3 b2 b1 R/W. The block bits (A8-A10 of 24c04/08/16, A16 of 24c1024)
//   travel in b1..b3; every other b bit is a chip-address pin (A2..A0), tied low in the
//   adapter's socket, so a select with such a bit set is NACKed. The 24xx1025 carries A16 in b3
//   and answers with its A2 pin high, as its data sheet requires. We follow the makers whose
//   parts compare those pins; parts that ignore them would answer any 1010 select instead.
//   A select nobody answers is NACKed; that alone is how a program looks for chips (a probe:
//   START, select, STOP or repeated START) and no fault. A byte sent or a read after it is.
// - One memory-address byte up to 24c16, two (high byte first) above. Address bits above the
//   array are ignored (a 24c32 treats 0x1F00 as 0x0F00).
// - The address pointer changes only once the whole memory address has been received: a
//   message that ends inside it (a 1-address-byte read sent to a 2-address-byte chip) leaves
//   the pointer where it was, so the read that follows starts at the current address. Nothing
//   is stored or lost that way, so it is how a program tells one address byte from two, and
//   no fault.
// - Bytes after the address are data: a 2-address-byte write sent to a 1-address-byte chip
//   stores its low address byte as data, and too many data bytes roll over within the page.
// - Page writes are buffered until STOP and roll over within the physical page.
// - Sequential reads run across the whole array and wrap to 0.
// - For writeCycle() seconds after a write's STOP the chip is busy: it NACKs its device select,
//   so a write sent then is lost (see lostWrites()) and a read yields no data. An ACK probe
//   (START, write select, STOP) is answered at once and is not a fault.
// - A read select the chip ACKed must be followed by at least one read byte: right after it
//   the chip drives SDA with its first data bit, and a STOP or START then may not happen.
// - A part with an ID page answers at 0x58 too: address bytes then reads of that page.
// - A UID part holds maker code 0x29 and a density code in the 6th and 5th last bytes, which
//   no write changes.
// - With the WP pin high the chip acknowledges select, address and data as usual but stores
//   nothing at STOP and starts no write cycle (the pin is sampled at STOP).
class Eeprom24
{
public:
    struct Type
    {
        const char *name;
        uint32_t size;
        uint16_t pageSize;      // physical write page
        uint8_t addressBytes;   // memory-address bytes after the device select
        uint8_t blockMask;      // address bits above the address bytes carried in b1..b3
        uint8_t blockShift = 0; // 0: the lowest block bit in b1; 2: in b3 (24xx1025)
        uint8_t idAddress = 0;  // 7-bit address of an ID page (0x58), 0 for none
        uint8_t uidDensity = 0; // UID part: maker code 0x29 and this density code at the top
    };
    // 24c01 … 24c1024, 24cm02 and the makers' variants; nullptr for an unknown name
    // (case-insensitive).
    static const Type *findType(const QString &name);
    static QStringList typeNames();

    struct LostWrite
    {
        uint32_t address; // where the message meant to write
        int dataBytes;    // bytes that were not stored
        double atSeconds; // simulated time of the refused device select
        QString reason;
    };

    static constexpr double defaultWriteCycle = 0.005;

    explicit Eeprom24(const Type &type);

    const Type &type() const { return m_type; }
    QString name() const { return QString::fromLatin1(m_type.name); }
    uint32_t size() const { return m_type.size; }

    QByteArray bytes() const { return m_mem; }
    // Copies data from address 0; bytes past the chip are ignored, the rest keeps its value.
    void setBytes(const QByteArray &data);
    void fill(uint8_t value);

    double writeCycle() const { return m_writeCycle; }
    // A very large value makes a chip that never finishes its write cycle.
    void setWriteCycle(double seconds) { m_writeCycle = seconds; }
    bool writeProtected() const { return m_writeProtected; }
    void setWriteProtected(bool wpHigh) { m_writeProtected = wpHigh; }
    // Write messages the chip acknowledged but did not store because WP was high.
    int protectedWrites() const { return m_protectedWrites; }
    bool busyAt(double now) const { return now < m_busyUntil; }
    // A socket without this chip (the adapter holds an SPI flash instead): nothing answers,
    // reads see the pull-ups, and nothing is a fault.
    bool present() const { return m_present; }
    void setPresent(bool present) { m_present = present; }
    uint32_t addressPointer() const { return m_pointer; }

    QVector<LostWrite> lostWrites() const { return m_lost; }
    QStringList faults() const { return m_faults; }
    void clearRecords();
    // Power loss: the bus logic and a running write cycle are reset, the array is kept.
    void powerCycle();

    // Bus side, driven by the adapter model. `now` is simulated time in seconds.
    void start(double now);                   // START or repeated START
    bool writeByte(uint8_t byte, double now); // true = ACK
    uint8_t readByte(bool ack);               // the master answers ACK (more) or NACK (last)
    void stop(double now);

private:
    enum class State
    {
        Idle,
        Select,
        Address,
        Data,
        Read,
        ReadDone,
        Ignored
    };

    void fault(const QString &text);
    void endMessage(double now, bool byStop);
    void recordLost(const QString &reason);
    void keepUidCodes();
    uint32_t blockOfSelect(uint8_t select) const;

    Type m_type;
    QByteArray m_mem;
    QByteArray m_idPage;
    bool m_onIdPage = false; // the message addresses the ID page
    uint32_t m_idPointer = 0;
    double m_writeCycle = defaultWriteCycle;
    bool m_writeProtected = false;
    bool m_present = true;
    bool m_unanswered = false; // the select of this message matched no chip address
    int m_protectedWrites = 0;
    double m_busyUntil = -1;
    uint32_t m_pointer = 0;

    State m_state = State::Idle;
    uint32_t m_newAddress = 0;
    int m_addressBytesSeen = 0;
    QVector<QPair<uint32_t, uint8_t>> m_pending; // page write held until STOP
    bool m_lastReadAcked = false;
    int m_bytesRead = 0;       // since the read select
    bool m_randomRead = false; // START right after a dummy write
    // A write the chip refused: its bytes are kept to report what was lost.
    bool m_refusedWrite = false;
    uint8_t m_refusedSelect = 0;
    QByteArray m_refusedBytes;
    double m_refusedAt = 0;
    QString m_refusedReason;

    QVector<LostWrite> m_lost;
    QStringList m_faults;
};

#endif // EEPROM24_H
