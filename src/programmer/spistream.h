#ifndef SPISTREAM_H
#define SPISTREAM_H

// Building the CH341A's SPI traffic, without any USB: pure functions on byte arrays.
//
// A flash command is framed by chip select (D0, active low) driven through a UIO packet
// (0xAB ...), its bytes go out in SPI packets (0xA8 + up to 31 bytes), and each SPI packet
// comes back as one IN packet with one byte per byte sent. The adapter shifts bytes least
// significant bit first, so every byte is bit-reversed on the way out and on the way back.
//
// A USB transfer is a run of 32-byte packets in which only the last may be short, so a
// transfer ends after every short packet, and after at most the packets asked for.

#include <QByteArray>
#include <QVector>
#include <cstdint>

namespace spi {

constexpr uint8_t uioStream = 0xAB;
constexpr uint8_t spiStream = 0xA8;
constexpr uint8_t uioSetLevels = 0x80;    // | D5..D0 levels
constexpr uint8_t uioSetDirection = 0x40; // | D5..D0 directions, 1 = output
constexpr uint8_t uioWaitUs = 0xC0;       // | microseconds, up to 63
constexpr uint8_t uioEnd = 0x20;
// D0 chip select, D3 clock, D5 data out are outputs; D7 (data in) is an input anyway.
constexpr uint8_t outputPins = 0x29;
constexpr uint8_t csHighLevels = 0x01;
constexpr int packetSize = 32;
constexpr int bytesPerSpiPacket = packetSize - 1;
// Packets per transfer: the most a full-speed frame carries each way, which every adapter takes.
constexpr int maxPacketsPerTransfer = 15;

uint8_t reverseBits(uint8_t b);
QByteArray reverseBits(const QByteArray &bytes);

// The UIO packet that drives chip select low (select) or high, padded to a full packet.
QByteArray chipSelectPacket(bool select);
// SPI packets for bytes (bit-reversed), each 0xA8 + at most 31 bytes.
QVector<QByteArray> spiPackets(const QByteArray &bytes);

// A run of flash commands and waits, cut into transfers, with the bookkeeping to hand each
// command its reply bytes.
class Batch
{
public:
    // Appends one command framed by chip select; returns its index for reply().
    int command(const QByteArray &bytes);
    // Appends an idle wait on the adapter (chip select high), in microseconds.
    void wait(int microseconds);
    int commands() const { return m_commandLengths.size(); }
    bool isEmpty() const { return m_packets.isEmpty(); }

    struct Transfer
    {
        QByteArray out;
        QVector<int> inLengths; // one IN packet per SPI packet, in order
    };
    QVector<Transfer> transfers(int maxPackets = maxPacketsPerTransfer) const;

    // Given every IN packet in order (already as received), the bytes the chip sent back
    // during command index, in order and bit-reversed back.
    static QByteArray reply(const Batch &batch, const QVector<QByteArray> &inPackets, int index);

private:
    QVector<QByteArray> m_packets;
    QVector<int> m_commandFirstIn; // index of the command's first IN packet
    QVector<int> m_commandLengths;
    int m_inPackets = 0;
};

} // namespace spi

#endif // SPISTREAM_H
