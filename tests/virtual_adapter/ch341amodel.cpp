#include "ch341amodel.h"

namespace {

constexpr uint8_t streamByte = 0xAA;
constexpr uint8_t endByte = 0x00;
constexpr uint8_t startByte = 0x74;
constexpr uint8_t stopByte = 0x75;
constexpr int speedTableKHz[4] = {20, 100, 400, 750};

bool isSend(uint8_t c)
{
    return (c & 0xC0) == 0x80;
}
bool isRead(uint8_t c)
{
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

} // namespace

Ch341aModel::Ch341aModel(const Eeprom24::Type &chip) : m_chip(new Eeprom24(chip)) {}

void Ch341aModel::setChip(const Eeprom24::Type &chip)
{
    m_chip.reset(new Eeprom24(chip));
}

int Ch341aModel::speedKHz() const
{
    return speedTableKHz[m_speedCode];
}

QStringList Ch341aModel::protocolFaults() const
{
    return m_faults + m_chip->faults();
}

void Ch341aModel::clearRecords()
{
    m_faults.clear();
    m_chip->clearRecords();
}

void Ch341aModel::clocks(int n)
{
    m_seconds += double(n) / (speedKHz() * 1000.0);
}

QVector<QByteArray> Ch341aModel::receive(const QByteArray &transfer)
{
    QVector<QByteArray> replies;
    const auto *data = reinterpret_cast<const uint8_t *>(transfer.constData());
    for (int off = 0, index = 1; off < transfer.size(); off += packetSize, ++index) {
        QByteArray reply;
        packet(data + off, std::min(packetSize, transfer.size() - off), index, reply);
        if (reply.size() > packetSize) {
            addFault(QStringLiteral("packet %1 reads %2 bytes, more than one IN packet holds")
                         .arg(index)
                         .arg(reply.size()));
        }
        for (int r = 0; r < reply.size(); r += packetSize)
            replies << reply.mid(r, packetSize);
    }
    return replies;
}

void Ch341aModel::packet(const uint8_t *p, int n, int index, QByteArray &reply)
{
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
            m_chip->start(m_seconds);
        } else if (c == stopByte) {
            clocks(1);
            m_chip->stop(m_seconds);
        } else if (isSend(c)) {
            int count = c & 0x3F;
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
                m_chip->writeByte(p[i++], m_seconds);
            }
        } else if (isRead(c)) {
            const int count = c & 0x3F;
            if (count == 0) {
                clocks(9);
                reply.append(char(m_chip->readByte(false)));
            }
            for (int k = 0; k < count; ++k) {
                clocks(9);
                reply.append(char(m_chip->readByte(true)));
            }
        } else if (isSpeed(c)) {
            m_speedCode = c & 3;
        } else if (isWaitMs(c)) {
            m_seconds += (c & 0x0F) * 1e-3;
        } else if (isWaitUs(c)) {
            m_seconds += (c & 0x0F) * 1e-6;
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
            if (isSend(c))
                i += c & 0x3F;
        }
    }
    return false;
}
