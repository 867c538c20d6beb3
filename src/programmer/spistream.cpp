#include "programmer/spistream.h"

namespace spi {

uint8_t reverseBits(uint8_t b)
{
    b = uint8_t((b & 0xF0) >> 4 | (b & 0x0F) << 4);
    b = uint8_t((b & 0xCC) >> 2 | (b & 0x33) << 2);
    return uint8_t((b & 0xAA) >> 1 | (b & 0x55) << 1);
}

QByteArray reverseBits(const QByteArray &bytes)
{
    QByteArray out(bytes.size(), Qt::Uninitialized);
    for (int i = 0; i < bytes.size(); ++i)
        out[i] = char(reverseBits(uint8_t(bytes.at(i))));
    return out;
}

QByteArray chipSelectPacket(bool select)
{
    QByteArray p(packetSize, char(0));
    p[0] = char(uioStream);
    // Levels first, then directions: the pins never drive a stale level.
    p[1] = char(uioSetLevels | (select ? 0 : csHighLevels));
    p[2] = char(uioSetDirection | outputPins);
    p[3] = char(uioEnd);
    return p;
}

QVector<QByteArray> spiPackets(const QByteArray &bytes)
{
    QVector<QByteArray> packets;
    const QByteArray reversed = reverseBits(bytes);
    for (int at = 0; at < reversed.size(); at += bytesPerSpiPacket)
        packets << char(spiStream) + reversed.mid(at, bytesPerSpiPacket);
    return packets;
}

int Batch::command(const QByteArray &bytes)
{
    m_packets << chipSelectPacket(true);
    m_commandFirstIn << m_inPackets;
    m_commandLengths << bytes.size();
    for (const QByteArray &p : spiPackets(bytes)) {
        m_packets << p;
        ++m_inPackets;
    }
    m_packets << chipSelectPacket(false);
    return m_commandLengths.size() - 1;
}

void Batch::wait(int microseconds)
{
    constexpr int maxStep = 63;
    while (microseconds > 0) {
        QByteArray p(packetSize, char(0));
        p[0] = char(uioStream);
        int i = 1;
        for (; i < packetSize - 1 && microseconds > 0; ++i) {
            const int step = microseconds < maxStep ? microseconds : maxStep;
            p[i] = char(uioWaitUs | step);
            microseconds -= step;
        }
        p[i] = char(uioEnd);
        m_packets << p;
    }
}

QVector<Batch::Transfer> Batch::transfers(int maxPackets) const
{
    QVector<Transfer> out;
    Transfer current;
    int count = 0;
    for (const QByteArray &p : m_packets) {
        current.out += p;
        if (uint8_t(p.at(0)) == spiStream)
            current.inLengths << p.size() - 1;
        ++count;
        if (p.size() < packetSize || count == maxPackets) {
            out << current;
            current = Transfer();
            count = 0;
        }
    }
    if (count > 0)
        out << current;
    return out;
}

QByteArray Batch::reply(const Batch &batch, const QVector<QByteArray> &inPackets, int index)
{
    QByteArray bytes;
    const int length = batch.m_commandLengths.at(index);
    for (int k = batch.m_commandFirstIn.at(index); bytes.size() < length && k < inPackets.size();
         ++k)
        bytes += inPackets.at(k);
    return reverseBits(bytes.left(length));
}

} // namespace spi
