#include "microwire93.h"

#include <algorithm>

namespace {

// Sizes and pins from the makers' data sheets (the same rows the program's part table cites).
// The ORG-pin types start as x16; setX16() sets the pin.
const Microwire93::Type types[] = {
    {"93c46", 128, true, true, false},   {"93c56", 256, true, true, false},
    {"93c66", 512, true, true, false},   {"93c76", 1024, true, true, true},
    {"93c86", 2048, true, true, true},   {"93c46a", 128, false, false, false},
    {"93c46b", 128, false, true, false},
};

enum Opcode
{
    opExtended = 0,
    opWrite = 1,
    opRead = 2,
    opErase = 3,
    // Extended: 4 + the two bits after 00.
    opEwds = 4,
    opWral = 5,
    opEral = 6,
    opEwen = 7,
};

} // namespace

const Microwire93::Type *Microwire93::findType(const QString &name)
{
    for (const Type &t : types) {
        if (name.compare(QLatin1String(t.name), Qt::CaseInsensitive) == 0)
            return &t;
    }
    return nullptr;
}

QStringList Microwire93::typeNames()
{
    QStringList names;
    for (const Type &t : types)
        names << QLatin1String(t.name);
    return names;
}

Microwire93::Microwire93(const Type &type)
    : m_type(type), m_mem(int(type.size), char(0xFF)), m_x16(type.x16)
{}

void Microwire93::setBytes(const QByteArray &data)
{
    m_mem.replace(0, std::min(data.size(), m_mem.size()), data.left(m_mem.size()));
}

void Microwire93::setX16(bool x16)
{
    if (m_type.orgPin)
        m_x16 = x16;
}

int Microwire93::addressBits() const
{
    const int x8 = m_type.size <= 128 ? 7 : m_type.size <= 512 ? 9 : 11;
    return m_x16 ? x8 - 1 : x8;
}

int Microwire93::commandBits() const
{
    const int base = 2 + addressBits();
    return (m_op == opWrite || m_op == opWral) ? base + wordBits() : base;
}

uint16_t Microwire93::word(uint32_t index) const
{
    if (!m_x16)
        return uint8_t(m_mem.at(int(index)));
    return uint16_t(uint8_t(m_mem.at(int(2 * index))) << 8 | uint8_t(m_mem.at(int(2 * index + 1))));
}

void Microwire93::setWord(uint32_t index, uint16_t value)
{
    if (!m_x16) {
        m_mem[int(index)] = char(value & 0xFF);
        return;
    }
    m_mem[int(2 * index)] = char(value >> 8);
    m_mem[int(2 * index + 1)] = char(value & 0xFF);
}

QString Microwire93::opName() const
{
    static const char *const names[] = {"",     "WRITE", "READ", "ERASE",
                                        "EWDS", "WRAL",  "ERAL", "EWEN"};
    return m_op == opExtended ? QStringLiteral("an instruction") : QLatin1String(names[m_op]);
}

void Microwire93::powerCycle()
{
    m_cs = m_sk = false;
    m_do = true;
    m_status = m_startPending = false;
    m_phase = Phase::Idle;
    m_writeEnabled = false;
    m_busyUntil = 0;
}

void Microwire93::clearRecords()
{
    m_faults.clear();
    m_writes = 0;
}

void Microwire93::setPins(bool cs, bool sk, bool di, double now)
{
    if (cs && !m_cs) {
        m_phase = Phase::Idle;
        m_status = m_startPending;
        m_do = true;
    } else if (!cs && m_cs) {
        if (m_phase == Phase::Complete)
            execute(now);
        else if (m_phase == Phase::Command)
            fault(QStringLiteral("CS fell %1 bits into %2, before it was complete")
                      .arg(m_count)
                      .arg(m_count >= 2 ? opName() : QStringLiteral("an instruction")));
        m_phase = Phase::Idle;
        m_status = false;
        m_do = true;
        m_startWhileLow = false;
    }
    if (sk && !m_sk) {
        if (cs) {
            risingEdge(di, now);
        } else if (di && !m_startWhileLow) {
            fault(QStringLiteral("a start bit clocked with CS low: CS is active high"));
            m_startWhileLow = true;
        }
    }
    m_cs = cs;
    m_sk = sk;
}

void Microwire93::risingEdge(bool di, double now)
{
    switch (m_phase) {
    case Phase::Idle:
        if (!di)
            return; // clocks before the start bit are ignored
        m_status = m_startPending = false;
        if (busy(now)) {
            fault(QStringLiteral("an instruction started while the chip is busy"));
            m_phase = Phase::Ignored;
            return;
        }
        m_phase = Phase::Command;
        m_bits = 0;
        m_count = 0;
        m_op = opExtended;
        m_extraClocks = false;
        return;
    case Phase::Command:
        m_bits = m_bits << 1 | (di ? 1u : 0u);
        ++m_count;
        if (m_count == 2 + addressBits())
            decode();
        if (m_phase == Phase::Command && m_count == commandBits()) {
            m_phase = Phase::Complete;
            if (m_op == opEwen || m_op == opEwds) {
                m_writeEnabled = m_op == opEwen;
                m_phase = Phase::Ignored;
            }
        }
        return;
    case Phase::Reading: {
        m_do = (word(m_readWord) >> (wordBits() - 1 - m_readBit) & 1) != 0;
        if (++m_readBit == wordBits()) {
            m_readBit = 0;
            m_readWord = (m_readWord + 1) % words();
        }
        return;
    }
    case Phase::Complete:
        if (!m_extraClocks && m_op != opEwen && m_op != opEwds) {
            fault(QStringLiteral("clocks after a complete %1").arg(opName()));
            m_extraClocks = true;
        }
        return;
    case Phase::Ignored:
        return;
    }
}

void Microwire93::decode()
{
    const int a = addressBits();
    const int opcode = int(m_bits >> a) & 3;
    // Bits above the array (the top address bit of the 56 and 76) are don't-care.
    m_address = (m_bits & ((1u << a) - 1)) % words();
    m_op = opcode == opExtended ? 4 + int((m_bits >> (a - 2)) & 3) : opcode;
    if (m_op == opRead) {
        m_phase = Phase::Reading;
        m_readWord = m_address;
        m_readBit = 0;
        m_do = false; // the dummy bit
    }
}

void Microwire93::execute(double now)
{
    if (!m_writeEnabled) {
        fault(QStringLiteral("%1 while write-disabled: EWEN first").arg(opName()));
        return;
    }
    if (m_type.programEnablePin && !m_programEnable)
        return; // PE low: the chip takes no write, as wired
    const uint16_t mask = m_x16 ? 0xFFFF : 0xFF;
    const uint16_t data = uint16_t(m_bits & mask);
    double seconds = m_writeSeconds;
    switch (m_op) {
    case opWrite:
        setWord(m_address, data);
        break;
    case opErase:
        setWord(m_address, mask);
        break;
    case opEral:
    case opWral:
        if (m_volts < 4.5) {
            fault(QStringLiteral("%1 at %2 V: it works only at 4.5-5.5 V")
                      .arg(opName())
                      .arg(m_volts));
            return;
        }
        for (uint32_t w = 0; w < words(); ++w)
            setWord(w, m_op == opEral ? mask : data);
        seconds = m_op == opEral ? eralSeconds : wralSeconds;
        break;
    default:
        return;
    }
    ++m_writes;
    m_busyUntil = now + seconds;
    m_startPending = true;
}
