#ifndef MICROWIRE93_H
#define MICROWIRE93_H

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>

// A 93Cxx Microwire EEPROM driven pin by pin, strict on purpose: whatever a real chip would
// ignore or mangle is recorded in faults().
//
// - CS is active high. Bits are taken on the rising edge of SK while CS is high, MSB first;
//   zeros before the start bit are ignored. An instruction is start bit 1, two opcode bits and
//   the address (READ 10, WRITE 01 + data, ERASE 11; 00 + two bits for EWEN 11, EWDS 00,
//   ERAL 10, WRAL 01 + data).
// - READ: after the last address bit DO drives a dummy 0, then each rising edge shifts out the
//   next data bit, MSB first, x16 words high byte first; with CS held high it goes on with the
//   next word (wrapping at the end) without another dummy bit.
// - WRITE, ERASE, ERAL, WRAL run when CS falls after a complete instruction, each only after
//   EWEN (the chip powers up write-disabled) and with the PE pin high (76/86 C parts; the
//   adapter ties it high). ERAL and WRAL only at 4.5-5.5 V. The chip is then busy for the
//   write cycle on the simulated clock; with CS high again DO is low while busy, high when
//   ready, until the next start bit.
// - Faults: a start bit clocked while CS is low (CS taken as active low), an instruction cut
//   short by CS, an instruction while busy, a write while write-disabled, bulk operations
//   below 4.5 V.
class Microwire93
{
public:
    struct Type
    {
        const char *name;
        uint32_t size; // bytes
        bool orgPin;   // organisation chosen by the ORG pin (else fixed by the type)
        bool x16;      // the fixed width, or the ORG pin's default
        bool programEnablePin;
    };
    static const Type *findType(const QString &name);
    static QStringList typeNames();

    static constexpr double defaultWriteSeconds = 0.002;
    static constexpr double eralSeconds = 0.006;
    static constexpr double wralSeconds = 0.015;

    explicit Microwire93(const Type &type);

    const Type &type() const { return m_type; }
    uint32_t size() const { return m_type.size; }
    const QByteArray &bytes() const { return m_mem; }
    void setBytes(const QByteArray &data); // from address 0; the rest keeps its bytes

    // The ORG pin (only on orgPin types; others keep their width).
    void setX16(bool x16);
    bool x16() const { return m_x16; }
    int addressBits() const;
    void setSupplyVolts(double volts) { m_volts = volts; }
    void setProgramEnable(bool high) { m_programEnable = high; }
    void setWriteSeconds(double seconds) { m_writeSeconds = seconds; }
    void setStuckBusy(bool stuck) { m_stuckBusy = stuck; }

    // The pins as the adapter drives them, at simulated time now; DO as the chip drives it
    // (high when it does not drive DO: the adapter's input is pulled up).
    void setPins(bool cs, bool sk, bool di, double now);
    bool dataOut(double now) const { return m_status ? !busy(now) : m_do; }
    bool busy(double now) const { return m_stuckBusy || now < m_busyUntil; }
    bool writeEnabled() const { return m_writeEnabled; }
    void powerCycle();

    int writes() const { return m_writes; }
    QStringList faults() const { return m_faults; }
    void clearRecords();

private:
    enum class Phase
    {
        Idle,     // waiting for a start bit
        Command,  // taking opcode, address, data
        Reading,  // shifting data out
        Complete, // a programming instruction waits for CS to fall
        Ignored,  // the rest until CS falls
    };

    void risingEdge(bool di, double now);
    void decode();
    void execute(double now);
    QString opName() const;
    int wordBits() const { return m_x16 ? 16 : 8; }
    uint32_t words() const { return m_type.size / (m_x16 ? 2 : 1); }
    int commandBits() const;
    uint16_t word(uint32_t index) const;
    void setWord(uint32_t index, uint16_t value);
    void fault(const QString &text) { m_faults << text; }

    Type m_type;
    QByteArray m_mem;
    bool m_x16;
    double m_volts = 3.3; // the CH341A's usual supply
    bool m_programEnable = true;
    double m_writeSeconds = defaultWriteSeconds;
    bool m_stuckBusy = false;

    bool m_cs = false;
    bool m_sk = false;
    bool m_do = true;
    bool m_status = false; // DO shows ready/busy while CS is high
    bool m_startWhileLow = false;
    Phase m_phase = Phase::Idle;
    uint32_t m_bits = 0; // bits after the start bit
    int m_count = 0;
    int m_op = 0; // opcode, or 4 + the extension for opcode 00
    uint32_t m_address = 0;
    bool m_extraClocks = false;
    bool m_startPending = false; // a programming cycle ran: DO shows status on the next CS high
    uint32_t m_readWord = 0;
    int m_readBit = 0;
    bool m_writeEnabled = false;
    double m_busyUntil = 0;
    int m_writes = 0;
    QStringList m_faults;
};

#endif // MICROWIRE93_H
