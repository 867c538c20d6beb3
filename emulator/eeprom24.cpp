#include "eeprom24.h"

namespace {

// Sizes and physical pages from the datasheets; the block mask says which address bits above
// the address bytes travel in the device select (A8-A10, or A16 of the 24c1024).
constexpr Eeprom24::Type types[] = {
    {"24c01", 128, 8, 1, 0x00},
    {"24c02", 256, 8, 1, 0x00},
    {"24c04", 512, 16, 1, 0x01},
    {"24c08", 1024, 16, 1, 0x03},
    {"24c16", 2048, 16, 1, 0x07},
    {"24c32", 4096, 32, 2, 0x00},
    {"24c64", 8192, 32, 2, 0x00},
    {"24c128", 16384, 64, 2, 0x00},
    {"24c256", 32768, 64, 2, 0x00},
    {"24c512", 65536, 128, 2, 0x00},
    {"24c1024", 131072, 256, 2, 0x01},
    // Variants whose page or block select differs from the generic type of their size.
    {"m24c02", 256, 16, 1, 0x00},              // ST M24C02: 16-byte page
    {"24aa32", 4096, 8, 2, 0x00},              // old Microchip 24C32 / 24AA32: 8-byte page
    {"24lc1025", 131072, 128, 2, 0x01, 2},     // A16 in b3: upper half at 0x54
    {"at24cm01", 131072, 256, 2, 0x01},        // A16 in b1: upper half at 0x51
    {"24cm02", 262144, 256, 2, 0x03},          // A17, A16 in b2, b1: 0x50-0x53
    {"m24c64-d", 8192, 32, 2, 0x00, 0, 0x58},  // ID page at 0x58
    {"m24m02", 262144, 256, 2, 0x03, 0, 0x58}, // 2 Mbit with an ID page
    // UID parts; the density codes are the model's, what detection reads back is what counts.
    {"24aa02uid", 256, 8, 1, 0x00, 0, 0, 0x41},
    {"24aa256uid", 32768, 64, 2, 0x00, 0, 0, 0x45},
};

QString hex(uint32_t v, int width = 2)
{
    return QStringLiteral("0x") +
           QString::number(v, 16).toUpper().rightJustified(width, QLatin1Char('0'));
}

} // namespace

const Eeprom24::Type *Eeprom24::findType(const QString &name)
{
    for (const Type &t : types) {
        if (name.compare(QLatin1String(t.name), Qt::CaseInsensitive) == 0)
            return &t;
    }
    return nullptr;
}

QStringList Eeprom24::typeNames()
{
    QStringList names;
    for (const Type &t : types)
        names << QString::fromLatin1(t.name);
    return names;
}

Eeprom24::Eeprom24(const Type &type)
    : m_type(type), m_mem(int(type.size), char(0xFF)),
      m_idPage(type.idAddress ? int(type.pageSize) : 0, char(0xFF))
{
    keepUidCodes();
}

void Eeprom24::keepUidCodes()
{
    if (m_type.uidDensity == 0)
        return;
    m_mem[int(m_type.size) - 6] = char(0x29);
    m_mem[int(m_type.size) - 5] = char(m_type.uidDensity);
}

uint32_t Eeprom24::blockOfSelect(uint8_t select) const
{
    return uint32_t((select >> (1 + m_type.blockShift)) & m_type.blockMask);
}

void Eeprom24::setBytes(const QByteArray &data)
{
    const int n = std::min(data.size(), m_mem.size());
    std::copy(data.constBegin(), data.constBegin() + n, m_mem.begin());
    keepUidCodes();
}

void Eeprom24::fill(uint8_t value)
{
    m_mem.fill(char(value));
    keepUidCodes();
}

void Eeprom24::clearRecords()
{
    m_lost.clear();
    m_faults.clear();
    m_protectedWrites = 0;
}

void Eeprom24::powerCycle()
{
    m_state = State::Idle;
    m_pending.clear();
    m_refusedWrite = false;
    m_refusedBytes.clear();
    m_lastReadAcked = false;
    m_busyUntil = -1;
}

void Eeprom24::start(double now)
{
    if (!m_present)
        return;
    m_randomRead = m_state == State::Data && m_pending.isEmpty();
    endMessage(now, false);
    m_state = State::Select;
}

void Eeprom24::stop(double now)
{
    if (!m_present)
        return;
    endMessage(now, true);
    m_state = State::Idle;
}

void Eeprom24::endMessage(double now, bool byStop)
{
    switch (m_state) {
    case State::Read:
        if (m_bytesRead == 0) {
            fault(byStop ? QStringLiteral("STOP right after an acknowledged read select: the "
                                          "chip drives SDA with its first data bit")
                         : QStringLiteral("repeated START right after an acknowledged read "
                                          "select: the chip drives SDA with its first data bit"));
        } else if (m_lastReadAcked) {
            fault(byStop ? QStringLiteral("read not ended by a NACKed byte before STOP")
                         : QStringLiteral("repeated START after an ACKed read byte: the chip "
                                          "still drives the bus"));
        }
        break;
    case State::Address:
        break; // the pointer stays where it was
    case State::Data:
        if (m_pending.isEmpty())
            break;
        if (byStop && m_writeProtected) {
            ++m_protectedWrites;
        } else if (byStop) {
            if (m_onIdPage) {
                for (const auto &w : m_pending)
                    m_idPage[int(w.first)] = char(w.second);
            } else {
                for (const auto &w : m_pending)
                    m_mem[int(w.first)] = char(w.second);
                keepUidCodes();
            }
            m_busyUntil = now + m_writeCycle;
        } else {
            const QString reason = QStringLiteral("aborted by a repeated START");
            m_lost.append({m_pending.first().first, m_pending.size(), now, reason});
            fault(QStringLiteral("write of %1 bytes to %2 lost: %3")
                      .arg(m_pending.size())
                      .arg(hex(m_pending.first().first, 4))
                      .arg(reason));
        }
        break;
    case State::Ignored:
        if (m_refusedWrite)
            recordLost(m_refusedReason);
        break;
    case State::Idle:
    case State::Select:
    case State::ReadDone:
        break;
    }
    m_pending.clear();
    m_refusedWrite = false;
    m_refusedBytes.clear();
    m_lastReadAcked = false;
    m_addressBytesSeen = 0;
    m_unanswered = false;
}

void Eeprom24::recordLost(const QString &reason)
{
    const int dataBytes = m_refusedBytes.size() - m_type.addressBytes;
    if (dataBytes <= 0)
        return; // an address or a bare select: nothing to store was lost
    const uint32_t block = blockOfSelect(m_refusedSelect);
    uint32_t address = block << (8 * m_type.addressBytes);
    for (int i = 0; i < m_type.addressBytes; ++i)
        address |= uint32_t(uint8_t(m_refusedBytes[i])) << (8 * (m_type.addressBytes - 1 - i));
    address &= m_type.size - 1;
    m_lost.append({address, dataBytes, m_refusedAt, reason});
    fault(QStringLiteral("write of %1 bytes to %2 lost: %3")
              .arg(dataBytes)
              .arg(hex(address, 4))
              .arg(reason));
}

bool Eeprom24::writeByte(uint8_t byte, double now)
{
    if (!m_present)
        return false;
    switch (m_state) {
    case State::Idle:
        fault(QStringLiteral("byte %1 sent without START").arg(hex(byte)));
        return false;
    case State::Select: {
        const bool read = byte & 1;
        const uint8_t bits = (byte >> 1) & 7;
        const uint8_t blockBits = uint8_t(m_type.blockMask << m_type.blockShift);
        const bool idPage = m_type.idAddress != 0 && (byte >> 1) == m_type.idAddress;
        const bool matches = idPage || ((byte & 0xF0) == 0xA0 && (bits & ~blockBits) == 0);
        m_onIdPage = idPage;
        if (!matches || busyAt(now)) {
            m_state = State::Ignored;
            m_refusedWrite = !read;
            m_refusedSelect = byte;
            m_refusedAt = now;
            m_refusedReason =
                matches ? QStringLiteral("chip busy with its write cycle")
                        : QStringLiteral("no chip answers device select %1").arg(hex(byte));
            m_unanswered = !matches;
            return false;
        }
        const uint32_t pointerBlock = (m_pointer >> (8 * m_type.addressBytes)) & m_type.blockMask;
        if (read && !idPage && m_randomRead && blockOfSelect(byte) != pointerBlock) {
            fault(QStringLiteral("read select %1 names block %2, the address just set is in "
                                 "block %3")
                      .arg(hex(byte))
                      .arg(blockOfSelect(byte))
                      .arg(pointerBlock));
        }
        if (read) {
            m_state = State::Read;
            m_lastReadAcked = false;
            m_bytesRead = 0;
        } else {
            m_state = State::Address;
            m_newAddress = idPage ? 0 : blockOfSelect(byte) << (8 * m_type.addressBytes);
            m_addressBytesSeen = 0;
        }
        return true;
    }
    case State::Address:
        m_newAddress |= uint32_t(byte) << (8 * (m_type.addressBytes - 1 - m_addressBytesSeen));
        if (++m_addressBytesSeen == m_type.addressBytes) {
            if (m_onIdPage)
                m_idPointer = m_newAddress % uint32_t(m_idPage.size());
            else
                m_pointer = m_newAddress & (m_type.size - 1);
            m_state = State::Data;
        }
        return true;
    case State::Data: {
        if (m_onIdPage) {
            m_pending.append({m_idPointer, byte});
            m_idPointer = (m_idPointer + 1) % uint32_t(m_idPage.size());
            return true;
        }
        if (m_pending.size() == m_type.pageSize)
            fault(QStringLiteral("page write at %1 rolled over within its %2-byte page")
                      .arg(hex(m_pending.first().first, 4))
                      .arg(m_type.pageSize));
        m_pending.append({m_pointer, byte});
        const uint32_t page = m_pointer & ~uint32_t(m_type.pageSize - 1);
        m_pointer = page | ((m_pointer + 1) & (m_type.pageSize - 1));
        return true;
    }
    case State::Read:
    case State::ReadDone:
        fault(QStringLiteral("byte %1 sent while the chip expects a read").arg(hex(byte)));
        return false;
    case State::Ignored:
        // A probe ends here; a message that goes on speaks to nobody.
        if (m_unanswered)
            fault(m_refusedReason);
        if (m_refusedWrite)
            m_refusedBytes.append(char(byte));
        return false;
    }
    return false;
}

uint8_t Eeprom24::readByte(bool ack)
{
    if (!m_present)
        return 0xFF;
    if (m_state == State::Ignored && m_unanswered)
        fault(m_refusedReason);
    if (m_state == State::Read && m_onIdPage) {
        const uint8_t value = uint8_t(m_idPage[int(m_idPointer)]);
        m_idPointer = (m_idPointer + 1) % uint32_t(m_idPage.size());
        m_lastReadAcked = ack;
        ++m_bytesRead;
        if (!ack)
            m_state = State::ReadDone;
        return value;
    }
    if (m_state == State::Read) {
        const uint8_t value = uint8_t(m_mem[int(m_pointer)]);
        m_pointer = (m_pointer + 1) & (m_type.size - 1);
        m_lastReadAcked = ack;
        ++m_bytesRead;
        if (!ack)
            m_state = State::ReadDone;
        return value;
    }
    fault(m_state == State::ReadDone
              ? QStringLiteral("read after a NACKed byte without a new START")
              : QStringLiteral("read while no chip is sending"));
    return 0xFF; // nobody drives SDA: the pull-up reads as ones
}

void Eeprom24::fault(const QString &text)
{
    // One bad message would otherwise repeat its fault for every byte.
    if (m_faults.isEmpty() || m_faults.last() != text)
        m_faults << text;
}
