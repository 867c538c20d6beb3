/*
 * Interprets the OUT transfers a program sends to a CH341A and answers with the IN packets the
 * adapter would return, while keeping one simulated clock. receive() cuts a transfer into 32-byte
 * packets and routes each one by its first byte. packet() takes the I2C stream and drives the
 * 24Cxx through busStart/busStop/busWrite/busRead. uioPacket() takes pin control and spiPacket()
 * takes SPI bytes; both drive the optional flash, SPI EEPROM or Microwire chip directly. The pin
 * and chip-select state that UIO packets set persists and governs later SPI packets. Bus clocks,
 * waits, frame alignment and per-transfer costs all advance the clock, and chargeTransfer() closes
 * every transfer and fires the triggers that have come due.
 */
#include "ch341amodel.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr uint8_t streamByte = 0xAA;
constexpr uint8_t uioStreamByte = 0xAB;
constexpr uint8_t spiStreamByte = 0xA8;
constexpr uint8_t uioEnd = 0x20;
constexpr uint8_t csPin = 0x01; // D0
constexpr uint8_t skPin = 0x08; // D3
constexpr uint8_t diPin = 0x20; // D5
constexpr uint8_t doPin = 0x80; // D7
constexpr uint8_t endByte = 0x00;
constexpr uint8_t startByte = 0x74;
constexpr uint8_t stopByte = 0x75;
constexpr uint8_t statusSendByte = 0x80; // send one byte, return its acknowledge
// Indexed by the two low bits of a 0x60|s sub-command, so m_speedCode always picks one of these
// four.
constexpr int speedTableKHz[4] = {20, 100, 400, 750};

bool isSend(uint8_t c)
{
    // Matches 0x80..0xBF, with the low six bits as the byte count, so a bare 0x80 also matches and
    // callers must test it first.
    return (c & 0xC0) == 0x80;
}
bool isRead(uint8_t c)
{
    // Matches 0xC0..0xFF; a count of 0 (0xC0 itself) means one byte read with NACK.
    return (c & 0xC0) == 0xC0;
}
bool isSpeed(uint8_t c)
{
    return (c & 0xF0) == 0x60;
}
bool isWaitMs(uint8_t c)
{
    return (c & 0xF0) == 0x50;
}
bool isWaitUs(uint8_t c)
{
    return (c & 0xF0) == 0x40;
}

QString hexByte(uint8_t b)
{
    return QStringLiteral("0x") +
           QString::number(b, 16).toUpper().rightJustified(2, QLatin1Char('0'));
}

// Mirrors the bit order by swapping nibbles, then bit pairs, then single bits: 0x01 becomes 0x10,
// then 0x40, then 0x80.
uint8_t reverseBits(uint8_t b)
{
    b = uint8_t((b & 0xF0) >> 4 | (b & 0x0F) << 4);
    b = uint8_t((b & 0xCC) >> 2 | (b & 0x33) << 2);
    return uint8_t((b & 0xAA) >> 1 | (b & 0x55) << 1);
}

} // namespace

// The 24Cxx slot always holds a chip object, even with the socket empty, so m_chip is never null.
Ch341aModel::Ch341aModel(const Eeprom24::Type &chip) : m_chip(new Eeprom24(chip)) {}

void Ch341aModel::setChip(const Eeprom24::Type &chip)
{
    m_chip.reset(new Eeprom24(chip));
    // A newly inserted chip means the socket is no longer empty.
    m_socketEmpty = false;
}

void Ch341aModel::setFlash(const SpiFlash::Type *type)
{
    // nullptr removes the device; otherwise a new one is built from the type, so an earlier
    // device's contents are not carried over.
    m_flash.reset(type ? new SpiFlash(*type) : nullptr);
}

void Ch341aModel::setMicrowire(const Microwire93::Type *type)
{
    m_microwire.reset(type ? new Microwire93(*type) : nullptr);
}

void Ch341aModel::setSpiEeprom(const SpiEeprom25::Type *type)
{
    m_spiEeprom.reset(type ? new SpiEeprom25(*type) : nullptr);
}

void Ch341aModel::setSocketEmpty(bool empty)
{
    // Only a real change of state power-cycles the devices; repeating the same value leaves them
    // untouched.
    if (empty != m_socketEmpty) {
        m_chip->powerCycle();
        if (m_flash)
            m_flash->powerCycle();
        if (m_microwire)
            m_microwire->powerCycle();
        if (m_spiEeprom)
            m_spiEeprom->powerCycle();
    }
    m_socketEmpty = empty;
}

void Ch341aModel::chargeTransfer()
{
    // SPI/UIO transfers already paid their cost inside receive(), and IN or control transfers
    // after them ride in the frame the next OUT waits for, so only I2C traffic is charged here;
    // the count and triggers advance either way.
    if (!m_spiTraffic) {
        m_seconds += m_transferCost;
        m_transferSeconds += m_transferCost;
    }
    ++m_transfers;
    // Collected first: an action may add triggers of its own.
    QVector<std::function<void()>> due;
    for (auto it = m_triggers.begin(); it != m_triggers.end();) {
        // A trigger set with n = 0 or n = 1 while m_transfers was 5 holds 5 or 6, and both fire
        // here once the count reaches 6.
        if (it->atTransfer <= m_transfers) {
            due << std::move(it->action);
            it = m_triggers.erase(it);
        } else {
            ++it;
        }
    }
    for (const auto &action : due)
        action();
}

void Ch341aModel::afterTransfers(int n, std::function<void()> action)
{
    // Counts from the transfers charged so far: with m_transfers = 5 and n = 3, the action runs
    // inside the chargeTransfer() that brings the count to 8.
    m_triggers.append({m_transfers + n, std::move(action)});
}

void Ch341aModel::busStart()
{
    if (!m_socketEmpty)
        m_chip->start(m_seconds);
}

void Ch341aModel::busStop()
{
    if (!m_socketEmpty)
        m_chip->stop(m_seconds);
}

bool Ch341aModel::busWrite(uint8_t byte)
{
    // An empty socket never acknowledges, so the write reports a NACK.
    return !m_socketEmpty && m_chip->writeByte(byte, m_seconds);
}

uint8_t Ch341aModel::busRead(bool ack)
{
    // Reads on an empty bus see the pull-ups.
    return m_socketEmpty ? 0xFF : m_chip->readByte(ack);
}

int Ch341aModel::speedKHz() const
{
    // m_speedCode starts at 1, so the bus runs at 100 kHz until a speed sub-command arrives.
    return speedTableKHz[m_speedCode];
}

QStringList Ch341aModel::protocolFaults() const
{
    // Devices that are absent add nothing to the list.
    return m_faults + m_chip->faults() + (m_flash ? m_flash->faults() : QStringList()) +
           (m_microwire ? m_microwire->faults() : QStringList()) +
           (m_spiEeprom ? m_spiEeprom->faults() : QStringList());
}

void Ch341aModel::clearRecords()
{
    m_faults.clear();
    m_chip->clearRecords();
    if (m_flash)
        m_flash->clearRecords();
    if (m_microwire)
        m_microwire->clearRecords();
    if (m_spiEeprom)
        m_spiEeprom->clearRecords();
}

void Ch341aModel::toNextFrame()
{
    // The epsilon keeps a clock already sitting on a boundary from jumping a whole frame through
    // rounding. At 0.0034 s with 1 ms frames, ceil(3.4) gives 0.004 s and 0.6 ms goes to transfer
    // time; at 0.003 s nothing moves.
    const double boundary = std::ceil(m_seconds / m_frameSeconds - 1e-9) * m_frameSeconds;
    if (boundary > m_seconds) {
        m_transferSeconds += boundary - m_seconds;
        m_seconds = boundary;
    }
}

void Ch341aModel::countPacket()
{
    // The epsilon leans the other way here, so a clock a hair below a boundary counts in the frame
    // that boundary starts.
    const qint64 frame = qint64(std::floor(m_seconds / m_frameSeconds + 1e-9));
    if (frame != m_frame) {
        m_frame = frame;
        m_framePackets = 0;
    }
    // The 16th packet of a frame waits. With 15 packets already counted in frame 2 at 0.0025 s,
    // the clock jumps to 0.003 s and this packet becomes the first of frame 3.
    if (m_framePackets >= packetsPerFrame) {
        const double boundary = double(frame + 1) * m_frameSeconds;
        m_transferSeconds += boundary - m_seconds;
        m_seconds = boundary;
        m_frame = frame + 1;
        m_framePackets = 0;
    }
    ++m_framePackets;
}

void Ch341aModel::uioPacket(const uint8_t *p, int n, int index, QByteArray &reply)
{
    // CS counts as asserted only while D0 is an output driven low; an input D0 never selects the
    // SPI chips.
    auto csLow = [this] { return (m_uioDirection & csPin) && !(m_uioLevels & csPin); };
    for (int i = 1; i < n; ++i) {
        const uint8_t c = p[i];
        if (c == uioEnd)
            break;
        // Sampled before the sub-command, so a change of D0 caused by it shows up as an edge
        // below.
        const bool wasLow = csLow();
        if (c == 0x00) {
            // MISO idles high; a Microwire chip drives it with DO.
            const bool dataOut = !m_microwire || m_socketEmpty || m_microwire->dataOut(m_seconds);
            // Reports the latched levels of D5..D0 whatever their direction, with D7 taken from
            // the Microwire DO or left idle high.
            reply.append(char((m_uioLevels & 0x3F) | (dataOut ? doPin : 0)));
        } else if ((c & 0xC0) == 0x40) {
            m_uioDirection = c & 0x3F;
        } else if ((c & 0xC0) == 0x80) {
            m_uioLevels = c & 0x3F;
        } else if ((c & 0xC0) == 0xC0) {
            // Up to 63 µs per sub-command.
            wait((c & 0x3F) * 1e-6);
        } else {
            addFault(QStringLiteral("packet %1 holds the unknown UIO sub-command %2")
                         .arg(index)
                         .arg(hexByte(c)));
        }
        // SPI devices react only to edges of CS, not to its level on every sub-command.
        if (m_flash && !m_socketEmpty && wasLow != csLow()) {
            if (csLow())
                m_flash->select(m_seconds);
            else
                m_flash->deselect(m_seconds);
        }
        if (m_spiEeprom && !m_socketEmpty && wasLow != csLow()) {
            if (csLow())
                m_spiEeprom->select(m_seconds);
            else
                m_spiEeprom->deselect(m_seconds);
        }
        // The Microwire chip sees every step. Pins set as inputs reach it as low, so with the
        // initial direction of 0 its active-high CS stays deselected.
        if (m_microwire && !m_socketEmpty) {
            const uint8_t driven = m_uioDirection & m_uioLevels;
            m_microwire->setPins(driven & csPin, driven & skPin, driven & diPin, m_seconds);
        }
    }
}

void Ch341aModel::spiPacket(const uint8_t *p, int n, int index, QByteArray &reply)
{
    // Computed once, because an SPI packet carries no pin commands and CS cannot change within it.
    const bool csLow = (m_uioDirection & csPin) && !(m_uioLevels & csPin);
    if (!csLow && n > 1)
        addFault(QStringLiteral("packet %1 clocks %2 SPI bytes without chip select")
                     .arg(index)
                     .arg(n - 1));
    for (int i = 1; i < n; ++i) {
        // Eight SPI clocks at 1.5 MHz, about 5.33 µs per byte.
        wait(8 / spiClockHz);
        uint8_t miso = 0xFF;
        // The SPI EEPROM takes precedence over the flash. With CS high, an empty socket or no
        // device, MISO stays high and 0xFF comes back.
        if (csLow && m_spiEeprom && !m_socketEmpty)
            miso = m_spiEeprom->transfer(reverseBits(p[i]), m_seconds);
        else if (csLow && m_flash && !m_socketEmpty)
            miso = m_flash->transfer(reverseBits(p[i]), m_seconds);
        reply.append(char(reverseBits(miso)));
    }
}

void Ch341aModel::clocks(int n)
{
    // At the default 100 kHz, the nine clocks of one byte cost 90 µs.
    wait(double(n) / (speedKHz() * 1000.0));
}

void Ch341aModel::wait(double seconds)
{
    m_seconds += seconds;
    m_busSeconds += seconds;
}

QVector<QByteArray> Ch341aModel::receive(const QByteArray &transfer, bool queued)
{
    QVector<QByteArray> replies;
    const auto *data = reinterpret_cast<const uint8_t *>(transfer.constData());
    // The whole transfer is classed by its first byte, and the flag stays set for chargeTransfer()
    // and for any IN or control transfers that follow.
    m_spiTraffic = !transfer.isEmpty() && (data[0] == uioStreamByte || data[0] == spiStreamByte);
    if (m_spiTraffic && !queued)
        toNextFrame();
    // index is 1-based for the fault texts; a 70-byte transfer yields packets of 32, 32 and 6
    // bytes.
    for (int off = 0, index = 1; off < transfer.size(); off += packetSize, ++index) {
        QByteArray reply;
        const int n = std::min(packetSize, transfer.size() - off);
        if (m_spiTraffic)
            countPacket();
        if (data[off] == uioStreamByte)
            uioPacket(data + off, n, index, reply);
        else if (data[off] == spiStreamByte)
            spiPacket(data + off, n, index, reply);
        else
            packet(data + off, n, index, reply);
        // An over-long reply is recorded as a fault but is still split into 32-byte IN packets
        // below; a packet that produced nothing yields no IN packet.
        if (reply.size() > packetSize) {
            addFault(QStringLiteral("packet %1 reads %2 bytes, more than one IN packet holds")
                         .arg(index)
                         .arg(reply.size()));
        }
        for (int r = 0; r < reply.size(); r += packetSize)
            replies << reply.mid(r, packetSize);
    }
    if (m_spiTraffic) {
        // The adapter takes its time over every OUT transfer it is handed, queued or not.
        m_seconds += m_transferCost;
        m_transferSeconds += m_transferCost;
    }
    // Counts this OUT transfer and fires due triggers; for I2C traffic it also charges the
    // transfer cost.
    chargeTransfer();
    return replies;
}

void Ch341aModel::packet(const uint8_t *p, int n, int index, QByteArray &reply)
{
    // A packet that does not begin with 0xAA is skipped whole after one fault.
    if (p[0] != streamByte) {
        addFault(QStringLiteral("packet %1 begins with %2 instead of the I2C stream byte 0xAA")
                     .arg(index)
                     .arg(hexByte(p[0])));
        return;
    }
    for (int i = 1; i < n;) {
        const uint8_t c = p[i++];
        if (c == endByte) {
            break;
        } else if (c == startByte) {
            clocks(1);
            busStart();
        } else if (c == stopByte) {
            clocks(1);
            busStop();
        } else if (c == statusSendByte) {
            if (i == n) {
                addFault(QStringLiteral("packet %1 ends right after 0x80, which needs the byte to "
                                        "send")
                             .arg(index));
                break;
            }
            clocks(9);
            // One status byte per bare 0x80: 0x00 on acknowledge and nackStatus otherwise,
            // including when the socket is empty.
            reply.append(char(busWrite(p[i++]) ? 0x00 : nackStatus));
        } else if (isSend(c)) {
            int count = c & 0x3F;
            // A count running past the packet end is clipped, so i never goes beyond n.
            if (count > n - i) {
                addFault(QStringLiteral("packet %1 sends %2 bytes but only %3 remain before "
                                        "its end")
                             .arg(index)
                             .arg(count)
                             .arg(n - i));
                count = n - i;
            }
            for (int k = 0; k < count; ++k) {
                clocks(9);
                busWrite(p[i++]); // the adapter does not look at the acknowledge here
            }
        } else if (isRead(c)) {
            const int count = c & 0x3F;
            // 0xC0 alone reads one byte and answers it with NACK, while a nonzero count ACKs every
            // byte it reads, the last one included.
            if (count == 0) {
                clocks(9);
                reply.append(char(busRead(false)));
            }
            for (int k = 0; k < count; ++k) {
                clocks(9);
                reply.append(char(busRead(true)));
            }
        } else if (isSpeed(c)) {
            m_speedCode = c & 3;
        } else if (isWaitMs(c)) {
            // Waits use only four bits, so each is at most 15 ms or 15 µs.
            wait((c & 0x0F) * 1e-3);
        } else if (isWaitUs(c)) {
            wait((c & 0x0F) * 1e-6);
        } else {
            addFault(QStringLiteral("packet %1 holds the unknown sub-command %2")
                         .arg(index)
                         .arg(hexByte(c)));
        }
    }
}

bool Ch341aModel::setsSpeed(const QByteArray &transfer)
{
    const auto *data = reinterpret_cast<const uint8_t *>(transfer.constData());
    // Walks the I2C packets the way packet() does but changes no state; UIO and SPI packets are
    // skipped.
    for (int off = 0; off < transfer.size(); off += packetSize) {
        const uint8_t *p = data + off;
        const int n = std::min(packetSize, transfer.size() - off);
        if (p[0] != streamByte)
            continue;
        for (int i = 1; i < n;) {
            const uint8_t c = p[i++];
            if (c == endByte)
                break;
            if (isSpeed(c))
                return true;
            // Payload bytes are jumped over, so a data byte that looks like 0x6x is not taken for
            // a speed command; the bare 0x80 is tested first for the same reason as in packet().
            if (c == statusSendByte)
                ++i;
            else if (isSend(c))
                i += c & 0x3F;
        }
    }
    return false;
}
