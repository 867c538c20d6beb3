#include "spiflash.h"

#include <algorithm>
#include <chrono>

namespace {

// IDs from the makers' datasheets (the same rows the program's part table cites).
const SpiFlash::Type types[] = {
    {"w25q16", {0xEF, 0x40, 0x15}, 2u << 20, true, true, false},
    {"w25q32", {0xEF, 0x40, 0x16}, 4u << 20, true, true, false},
    {"w25q64", {0xEF, 0x40, 0x17}, 8u << 20, true, true, false},
    {"w25q128", {0xEF, 0x40, 0x18}, 16u << 20, true, true, false},
    {"w25q256", {0xEF, 0x40, 0x19}, 32u << 20, true, true, false},
    {"mx25l6406e", {0xC2, 0x20, 0x17}, 8u << 20, false, false, false},
    {"w25q64fw", {0xEF, 0x60, 0x17}, 8u << 20, true, true, true},
    // Answers 0x35 with its configuration register; comes up with every block locked.
    {"sst26vf032b", {0xBF, 0x26, 0x42}, 4u << 20, true, true, false, true},
    // No maker lists this ID: a part the program only knows through its SFDP table.
    {"sfdp-2m", {0xA5, 0x5A, 0x15}, 2u << 20, false, true, false},
};

constexpr uint8_t opWriteStatus = 0x01, opProgram = 0x02, opRead = 0x03, opWriteDisable = 0x04,
                  opStatus1 = 0x05, opWriteEnable = 0x06, opFastRead = 0x0B, opFastRead4 = 0x0C,
                  opProgram4 = 0x12, opRead4 = 0x13, opErase4k = 0x20, opErase4k4 = 0x21,
                  opStatus2 = 0x35, opErase32k = 0x52, opErase32k4 = 0x5C, opSfdp = 0x5A,
                  opChipErase2 = 0x60, opResetEnable = 0x66, opReset = 0x99, opJedecId = 0x9F,
                  opRelease = 0xAB, opEnter4 = 0xB7, opChipErase = 0xC7, opErase64k = 0xD8,
                  opErase64k4 = 0xDC, opExit4 = 0xE9, opGlobalUnlock = 0x98, opReadBpr = 0x72,
                  opWriteBpr = 0x42;
// The Winbond status registers beyond SR1 (and SR2 through 0x35 and 0x01).
constexpr uint8_t opStatus3 = 0x15, opWriteStatus2 = 0x31, opWriteStatus3 = 0x11,
                  opVolatileStatus = 0x50;

// SST26 power-up: the eight 8 KiB blocks at either end have a read-lock and a write-lock bit
// each (the first two bytes, write-lock bits set), every other block one write-lock bit.
QByteArray lockedBpr(uint32_t size)
{
    QByteArray bpr(int((size / 65536 + 16) / 8), char(0xFF));
    bpr[0] = 0x55;
    bpr[1] = 0x55;
    return bpr;
}

QString hexByte(uint8_t b)
{
    return QStringLiteral("0x") +
           QString::number(b, 16).toUpper().rightJustified(2, QLatin1Char('0'));
}

void putLe32(QByteArray &a, int at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        a[at + i] = char((v >> (8 * i)) & 0xFF);
}

// A JESD216B header, one parameter header, and a 16-DWORD Basic Flash Parameter Table.
QByteArray buildSfdp(uint32_t size)
{
    QByteArray t(0x30 + 16 * 4, char(0xFF));
    t[0] = 'S';
    t[1] = 'F';
    t[2] = 'D';
    t[3] = 'P';
    t[4] = 6; // minor revision
    t[5] = 1; // major revision
    t[6] = 0; // one parameter header
    t[7] = char(0xFF);
    t[8] = 0x00; // ID LSB: basic table
    t[9] = 6;
    t[10] = 1;
    t[11] = 16; // DWORDs
    t[12] = 0x30;
    t[13] = 0;
    t[14] = 0;
    t[15] = char(0xFF);
    const int b = 0x30;
    const bool four = size > (16u << 20);
    // 4 KiB erase with 0x20, 64-byte write granularity, addressing 3 or 3/4 bytes.
    putLe32(t, b + 0, 0xFFF00000u | 0x01u | 0x04u | (0x20u << 8) | ((four ? 1u : 0u) << 17));
    putLe32(t, b + 4, size * 8 - 1);
    // Erase types: 4 KiB 0x20, 32 KiB 0x52, 64 KiB 0xD8, none.
    putLe32(t, b + 7 * 4, 0x0C | 0x20 << 8 | 0x0F << 16 | 0x52u << 24);
    putLe32(t, b + 8 * 4, 0x10 | 0xD8 << 8);
    putLe32(t, b + 10 * 4, 8u << 4); // page of 2^8 bytes
    return t;
}

} // namespace

const SpiFlash::Type *SpiFlash::findType(const QString &name)
{
    for (const Type &t : types) {
        if (name.compare(QLatin1String(t.name), Qt::CaseInsensitive) == 0)
            return &t;
    }
    return nullptr;
}

QStringList SpiFlash::typeNames()
{
    QStringList names;
    for (const Type &t : types)
        names << QLatin1String(t.name);
    return names;
}

SpiFlash::SpiFlash(const Type &type) : m_type(type), m_mem(int(type.size), char(0xFF))
{
    if (type.globalLock)
        m_bpr = lockedBpr(type.size);
    if (type.sfdp)
        m_sfdp = buildSfdp(type.size);
}

void SpiFlash::setBytes(const QByteArray &data)
{
    m_mem.replace(0, std::min(data.size(), m_mem.size()), data.left(m_mem.size()));
}

void SpiFlash::powerCycle()
{
    m_selected = false;
    m_cmd.clear();
    // The protect bits are non-volatile; a volatile status write is lost.
    m_status1 = m_stored[0];
    m_status2 = m_stored[1];
    m_status3 = m_stored[2];
    m_volatileNext = false;
    m_fourByte = false;
    m_busyUntil = 0;
    m_resetEnabled = false;
    if (m_type.globalLock)
        m_bpr = lockedBpr(m_type.size);
}

void SpiFlash::clearRecords()
{
    m_faults.clear();
    m_pagesProgrammed = 0;
    m_erases = 0;
}

double SpiFlash::wallNow()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void SpiFlash::startBusy(double now, double seconds)
{
    m_busyUntil = now + seconds;
    m_busyUntilWall = wallNow() + seconds;
}

uint8_t SpiFlash::status1(double now) const
{
    return uint8_t(m_status1 | (busy(now) ? 0x01 : 0x00));
}

int SpiFlash::addressBytes() const
{
    const uint8_t op = uint8_t(m_cmd.at(0));
    if (op == opRead4 || op == opFastRead4 || op == opProgram4 || op == opErase4k4 ||
        op == opErase32k4 || op == opErase64k4)
        return 4;
    return m_fourByte ? 4 : 3;
}

uint32_t SpiFlash::address() const
{
    uint32_t a = 0;
    for (int i = 1; i <= addressBytes(); ++i)
        a = a << 8 | uint8_t(m_cmd.at(i));
    return a % m_type.size;
}

void SpiFlash::select(double now)
{
    Q_UNUSED(now)
    m_selected = true;
    m_ignored = false;
    m_cmd.clear();
}

void SpiFlash::deselect(double now)
{
    if (!m_selected)
        return;
    m_selected = false;
    if (!m_cmd.isEmpty() && !m_ignored)
        finish(now);
    m_cmd.clear();
}

void SpiFlash::begin(double now)
{
    const uint8_t op = uint8_t(m_cmd.at(0));
    if (busy(now) && op != opStatus1) {
        fault(QStringLiteral("command %1 sent while the chip is busy").arg(hexByte(op)));
        m_ignored = true;
        return;
    }
    if (op == opStatus2 && !m_type.winbondStatus2)
        fault(QStringLiteral("0x35 sent to a part that takes it as entering QPI mode"));
    static const uint8_t known[] = {
        opWriteStatus, opProgram,   opRead,         opWriteDisable, opStatus1,    opWriteEnable,
        opFastRead,    opFastRead4, opProgram4,     opRead4,        opErase4k,    opErase4k4,
        opStatus2,     opErase32k,  opErase32k4,    opSfdp,         opChipErase2, opResetEnable,
        opReset,       opJedecId,   opRelease,      opEnter4,       opChipErase,  opErase64k,
        opErase64k4,   opExit4,     opGlobalUnlock, opReadBpr,      opWriteBpr};
    const bool winbondOnly =
        op == opStatus3 || op == opWriteStatus2 || op == opWriteStatus3 || op == opVolatileStatus;
    if (winbondOnly && !winbondRegisters())
        fault(QStringLiteral("unknown command %1").arg(hexByte(op)));
    else if (!winbondOnly && std::find(std::begin(known), std::end(known), op) == std::end(known))
        fault(QStringLiteral("unknown command %1").arg(hexByte(op)));
    if (op != opReset)
        m_resetEnabled = m_resetEnabled && op == opResetEnable;
    m_flipMask = 0;
    if (op == opRead || op == opRead4 || op == opFastRead || op == opFastRead4) {
        ++m_reads;
        if (m_flakyEvery > 0 && m_reads % m_flakyEvery == 0)
            m_flipMask = uint8_t(1u << (m_reads / m_flakyEvery % 8));
    }
}

uint8_t SpiFlash::transfer(uint8_t mosi, double now)
{
    if (!m_selected)
        return 0xFF;
    m_cmd.append(char(mosi));
    const int n = m_cmd.size(); // this byte is number n of the command
    if (n == 1) {
        begin(now);
        return 0xFF;
    }
    if (m_ignored)
        return 0xFF;
    const uint8_t op = uint8_t(m_cmd.at(0));
    const int ab = addressBytes();
    switch (op) {
    case opStatus1:
        return status1(now);
    case opStatus2:
        return m_type.winbondStatus2 ? m_status2 : 0xFF;
    case opStatus3:
        return winbondRegisters() ? m_status3 : 0xFF;
    case opReadBpr:
        if (!m_type.globalLock)
            return 0xFF;
        return n - 2 < m_bpr.size() ? uint8_t(m_bpr.at(n - 2)) : 0xFF;
    case opJedecId:
        return n <= 4 ? m_type.id[n - 2] : 0x00;
    case opSfdp: {
        if (n <= 5)
            return 0xFF;
        uint32_t a = 0;
        for (int i = 1; i <= 3; ++i)
            a = a << 8 | uint8_t(m_cmd.at(i));
        const uint32_t at = a + uint32_t(n - 6);
        return at < uint32_t(m_sfdp.size()) ? uint8_t(m_sfdp.at(int(at))) : 0xFF;
    }
    case opRead:
    case opRead4:
    case opFastRead:
    case opFastRead4: {
        const int dummy = (op == opFastRead || op == opFastRead4) ? 1 : 0;
        const int first = 1 + ab + dummy; // bytes before data
        if (n <= first)
            return 0xFF;
        const int index = n - 1 - first; // data byte of this command
        const uint32_t at = (address() + uint32_t(index)) % m_type.size;
        const bool flips = index % flakyStride == 5 && index / flakyStride < flakyBytes;
        return uint8_t(uint8_t(m_mem.at(int(at))) ^ (flips ? m_flipMask : 0));
    }
    default:
        return 0xFF;
    }
}

void SpiFlash::writeStatus(uint8_t op, double now)
{
    const bool isVolatile = m_volatileNext;
    m_volatileNext = false;
    if (m_cmd.size() < 2) {
        fault(QStringLiteral("status write %1 without data").arg(hexByte(op)));
        return;
    }
    if (!isVolatile && !(m_status1 & 0x02)) {
        fault(QStringLiteral("status write without write enable"));
        return;
    }
    m_status1 &= ~0x02;
    if (!isVolatile)
        startBusy(now, statusWriteSeconds);
    const bool locked =
        ((m_status1 & 0x80) && m_wpLow) || (winbondRegisters() && (m_status2 & 0x01));
    if (locked)
        return;
    const auto put = [&](int reg, uint8_t v) {
        uint8_t &value = reg == 0 ? m_status1 : reg == 1 ? m_status2 : m_status3;
        if (reg == 0)
            value = v & 0xFC;
        else if (reg == 2)
            value = uint8_t((value & ~0x66) | (v & 0x66)); // WPS, DRV0, DRV1 (and ADP)
        else if (winbondRegisters())                       // SRP1, QE, CMP; LB1-LB3 only ever set
            value = uint8_t((value & 0x84) | (v & 0x43) | ((value | v) & 0x38));
        else
            value = v;
        if (!isVolatile)
            m_stored[reg] = value;
    };
    if (op == opWriteStatus) {
        put(0, uint8_t(m_cmd.at(1)));
        if (m_cmd.size() >= 3 && m_type.winbondStatus2)
            put(1, uint8_t(m_cmd.at(2)));
    } else {
        put(op == opWriteStatus2 ? 1 : 2, uint8_t(m_cmd.at(1)));
    }
}

void SpiFlash::finish(double now)
{
    const uint8_t op = uint8_t(m_cmd.at(0));
    const bool wel = (m_status1 & 0x02) != 0;
    auto needWel = [&](const QString &what) {
        if (!wel)
            fault(QStringLiteral("%1 without write enable").arg(what));
        return wel;
    };
    auto needAddress = [&] {
        if (m_cmd.size() < 1 + addressBytes()) {
            fault(QStringLiteral("command %1 ended after %2 bytes, inside its address")
                      .arg(hexByte(op))
                      .arg(m_cmd.size()));
            return false;
        }
        return true;
    };
    auto erase = [&](uint32_t block, double seconds) {
        if (!needAddress() || !needWel(QStringLiteral("erase")))
            return;
        m_status1 &= ~0x02;
        startBusy(now, seconds);
        m_stuckBusy = m_stuckBusy || m_hangOnWrite;
        if (protectedArray())
            return;
        const uint32_t start = address() / block * block;
        m_mem.replace(int(start), int(block), QByteArray(int(block), char(0xFF)));
        ++m_erases;
    };
    if (op != opVolatileStatus && op != opWriteStatus && op != opWriteStatus2 &&
        op != opWriteStatus3)
        m_volatileNext = false; // 0x50 counts for the command right after it only
    switch (op) {
    case opWriteEnable:
        m_status1 |= 0x02;
        break;
    case opWriteDisable:
        m_status1 &= ~0x02;
        break;
    case opGlobalUnlock:
        if (!m_type.globalLock) {
            fault(QStringLiteral("global block unlock sent to a part without it"));
            break;
        }
        if (!needWel(QStringLiteral("global block unlock")))
            break;
        m_status1 &= ~0x02;
        m_bpr.fill(char(0));
        break;
    case opWriteBpr:
        if (!m_type.globalLock) {
            fault(QStringLiteral("block-protection register written on a part without it"));
            break;
        }
        if (!needWel(QStringLiteral("block-protection register write")))
            break;
        m_status1 &= ~0x02;
        if (m_cmd.size() != 1 + m_bpr.size()) {
            fault(QStringLiteral("block-protection register write of %1 bytes, not %2")
                      .arg(m_cmd.size() - 1)
                      .arg(m_bpr.size()));
            break;
        }
        m_bpr = m_cmd.mid(1);
        break;
    case opWriteStatus:
    case opWriteStatus2:
    case opWriteStatus3:
        if (winbondRegisters() || op == opWriteStatus)
            writeStatus(op, now);
        break;
    case opVolatileStatus:
        if (winbondRegisters())
            m_volatileNext = true;
        break;
    case opProgram:
    case opProgram4: {
        if (!needAddress() || !needWel(QStringLiteral("page program")))
            break;
        m_status1 &= ~0x02;
        const QByteArray data = m_cmd.mid(1 + addressBytes());
        if (data.isEmpty()) {
            fault(QStringLiteral("page program without data"));
            break;
        }
        startBusy(now, pageProgramSeconds);
        m_stuckBusy = m_stuckBusy || m_hangOnWrite;
        if (protectedArray())
            break;
        if (m_dropProgramIn > 0 && --m_dropProgramIn == 0)
            break;
        const uint32_t a = address();
        const uint32_t base = a / pageSize * pageSize;
        // More than a page: only the last page's worth stays in the buffer.
        const int skip = std::max(0, data.size() - pageSize);
        for (int k = skip; k < data.size(); ++k) {
            const int at = int(base + (a - base + uint32_t(k)) % pageSize);
            m_mem[at] = char(uint8_t(m_mem.at(at)) & uint8_t(data.at(k)));
        }
        ++m_pagesProgrammed;
        break;
    }
    case opErase4k:
    case opErase4k4:
        erase(4096, sector4kSeconds);
        break;
    case opErase32k:
    case opErase32k4:
        erase(32768, block32kSeconds);
        break;
    case opErase64k:
    case opErase64k4:
        erase(65536, block64kSeconds);
        break;
    case opChipErase:
    case opChipErase2:
        if (!needWel(QStringLiteral("chip erase")))
            break;
        m_status1 &= ~0x02;
        startBusy(now, chipEraseSeconds(m_type.size));
        m_stuckBusy = m_stuckBusy || m_hangOnWrite;
        if (!protectedArray()) {
            m_mem.fill(char(0xFF));
            ++m_erases;
        }
        break;
    case opEnter4:
        if (m_type.size <= (16u << 20))
            fault(QStringLiteral("4-byte addressing entered on a part of 16 MiB or less"));
        m_fourByte = true;
        break;
    case opExit4:
        m_fourByte = false;
        break;
    case opResetEnable:
        m_resetEnabled = true;
        break;
    case opReset:
        if (m_resetEnabled) {
            m_status1 &= 0xFC;
            m_fourByte = false;
        }
        m_resetEnabled = false;
        break;
    case opRead:
    case opRead4:
    case opFastRead:
    case opFastRead4:
        needAddress();
        break;
    default:
        break;
    }
}
