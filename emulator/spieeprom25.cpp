#include "spieeprom25.h"

#include <algorithm>

namespace {

// Geometry from the makers' data sheets (the same rows the program's part table cites).
const SpiEeprom25::Type types[] = {
    {"25lc010a", 128, 16, 1, false, -1, 0.005},
    {"25lc040a", 512, 16, 1, true, -1, 0.005},
    {"25lc080b", 1024, 32, 2, false, -1, 0.005},
    {"25lc640a", 8192, 32, 2, false, -1, 0.005},
    {"m95160", 2048, 32, 2, false, -1, 0.005},
    {"25lc256", 32768, 64, 2, false, -1, 0.005},
    {"25lc512", 65536, 128, 2, false, 0x29, 0.005},
    {"25lc1024", 131072, 256, 3, false, 0x29, 0.006},
    {"m95040", 512, 16, 1, true, -1, 0.005},
    {"m95m02", 262144, 256, 3, false, -1, 0.010},
    {"at25010b", 128, 8, 1, false, -1, 0.005},
};

constexpr uint8_t opWriteStatus = 0x01, opWrite = 0x02, opRead = 0x03, opWriteDisable = 0x04,
                  opReadStatus = 0x05, opWriteEnable = 0x06, opSignature = 0xAB;

QString hexByte(uint8_t b)
{
    return QStringLiteral("0x") +
           QString::number(b, 16).toUpper().rightJustified(2, QLatin1Char('0'));
}

} // namespace

const SpiEeprom25::Type *SpiEeprom25::findType(const QString &name)
{
    for (const Type &t : types) {
        if (name.compare(QLatin1String(t.name), Qt::CaseInsensitive) == 0)
            return &t;
    }
    return nullptr;
}

QStringList SpiEeprom25::typeNames()
{
    QStringList names;
    for (const Type &t : types)
        names << QLatin1String(t.name);
    return names;
}

SpiEeprom25::SpiEeprom25(const Type &type) : m_type(type), m_mem(int(type.size), char(0xFF)) {}

void SpiEeprom25::setBytes(const QByteArray &data)
{
    m_mem.replace(0, std::min(data.size(), m_mem.size()), data.left(m_mem.size()));
}

void SpiEeprom25::powerCycle()
{
    m_selected = false;
    m_cmd.clear();
    m_status &= 0x0C; // WEL clears; the BP bits are non-volatile
    m_busyUntil = 0;
}

void SpiEeprom25::clearRecords()
{
    m_faults.clear();
    m_pagesWritten = 0;
}

uint8_t SpiEeprom25::status(double now) const
{
    return uint8_t(m_status | (busy(now) ? 0x01 : 0x00));
}

uint8_t SpiEeprom25::baseOpcode() const
{
    const uint8_t op = uint8_t(m_cmd.at(0));
    if (m_type.a8InOpcode && ((op & ~0x08) == opRead || (op & ~0x08) == opWrite))
        return uint8_t(op & ~0x08);
    return op;
}

uint32_t SpiEeprom25::address() const
{
    uint32_t a = 0;
    for (int i = 1; i <= m_type.addressBytes; ++i)
        a = a << 8 | uint8_t(m_cmd.at(i));
    if (m_type.a8InOpcode && (uint8_t(m_cmd.at(0)) & 0x08))
        a |= 0x100;
    return a % m_type.size;
}

bool SpiEeprom25::isProtected(uint32_t at) const
{
    switch ((m_status >> 2) & 3) {
    case 1:
        return at >= m_type.size / 4 * 3;
    case 2:
        return at >= m_type.size / 2;
    case 3:
        return true;
    default:
        return false;
    }
}

void SpiEeprom25::select(double now)
{
    Q_UNUSED(now)
    m_selected = !m_absent;
    m_ignored = false;
    m_cmd.clear();
}

void SpiEeprom25::deselect(double now)
{
    if (!m_selected)
        return;
    m_selected = false;
    if (!m_cmd.isEmpty() && !m_ignored)
        finish(now);
    m_cmd.clear();
}

void SpiEeprom25::begin(double now)
{
    const uint8_t op = baseOpcode();
    if (busy(now) && op != opReadStatus) {
        fault(QStringLiteral("command %1 sent while the chip is busy").arg(hexByte(op)));
        m_ignored = true;
        return;
    }
    const bool signature = op == opSignature && m_type.signature >= 0;
    static const uint8_t known[] = {opWriteStatus,  opWrite,      opRead,
                                    opWriteDisable, opReadStatus, opWriteEnable};
    if (!signature && std::find(std::begin(known), std::end(known), op) == std::end(known)) {
        fault(QStringLiteral("unknown command %1: the chip lets go of the bus until CS goes high")
                  .arg(hexByte(uint8_t(m_cmd.at(0)))));
        m_ignored = true;
    }
}

uint8_t SpiEeprom25::transfer(uint8_t mosi, double now)
{
    if (!m_selected)
        return 0xFF;
    m_cmd.append(char(mosi));
    const int n = m_cmd.size();
    if (n == 1) {
        begin(now);
        return 0xFF;
    }
    if (m_ignored)
        return 0xFF;
    const int first = 1 + m_type.addressBytes; // bytes before data
    switch (baseOpcode()) {
    case opReadStatus:
        return status(now);
    case opRead:
        if (n <= first)
            return 0xFF;
        return uint8_t(m_mem.at(int((address() + uint32_t(n - 1 - first)) % m_type.size)));
    case opSignature:
        return n <= first ? 0xFF : uint8_t(m_type.signature);
    default:
        return 0xFF;
    }
}

void SpiEeprom25::finish(double now)
{
    const uint8_t op = baseOpcode();
    const bool wel = (m_status & 0x02) != 0;
    switch (op) {
    case opWriteEnable:
        m_status |= 0x02;
        break;
    case opWriteDisable:
        m_status &= ~0x02;
        break;
    case opWriteStatus:
        if (m_cmd.size() < 2)
            break;
        if (!wel) {
            fault(QStringLiteral("status write without write enable"));
            break;
        }
        m_status = uint8_t(m_cmd.at(1)) & 0x0C;
        m_busyUntil = now + m_type.writeSeconds;
        break;
    case opWrite: {
        const int first = 1 + m_type.addressBytes;
        if (m_cmd.size() <= first) {
            fault(QStringLiteral("write of %1 bytes without data").arg(m_cmd.size()));
            break;
        }
        if (!wel) {
            fault(QStringLiteral("write without write enable"));
            break;
        }
        m_status &= ~0x02;
        m_busyUntil = now + m_type.writeSeconds;
        const QByteArray data = m_cmd.mid(first);
        const uint32_t a = address();
        const uint32_t base = a / m_type.page * m_type.page;
        for (int k = 0; k < data.size(); ++k) {
            const uint32_t at = base + (a - base + uint32_t(k)) % m_type.page;
            if (!isProtected(at))
                m_mem[int(at)] = data.at(k);
        }
        ++m_pagesWritten;
        break;
    }
    case opRead:
    case opSignature:
        if (m_cmd.size() < 1 + m_type.addressBytes)
            fault(QStringLiteral("command %1 ended inside its address").arg(hexByte(op)));
        break;
    default:
        break;
    }
}
