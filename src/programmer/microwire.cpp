#include "programmer/microwire.h"

#include "programmer/spistream.h"

namespace microwire {

namespace {

// The two opcode bits, and for the extended ones the two bits that follow them.
struct Code
{
    uint8_t opcode;
    int8_t extension; // -1: the address follows
};

Code code(Op op)
{
    switch (op) {
    case Op::Read:
        return {2, -1};
    case Op::Write:
        return {1, -1};
    case Op::Erase:
        return {3, -1};
    case Op::Ewen:
        return {0, 3};
    case Op::Ewds:
        return {0, 0};
    case Op::Eral:
        return {0, 2};
    case Op::Wral:
        return {0, 1};
    }
    return {0, 0};
}

void appendBits(QVector<bool> &bits, uint32_t value, int count)
{
    for (int i = count - 1; i >= 0; --i)
        bits << (((value >> i) & 1u) != 0);
}

} // namespace

int cycleMs(const Chip &chip, Op op)
{
    if (!chip.part)
        return 0;
    switch (op) {
    case Op::Write:
    case Op::Erase:
        return chip.part->writeCycleMs;
    case Op::Eral:
        return chip.part->eralMs;
    case Op::Wral:
        return chip.part->wralMs;
    default:
        return 0;
    }
}

QVector<bool> frame(const Chip &chip, Op op, uint32_t address, uint16_t data)
{
    QVector<bool> bits;
    const Code c = code(op);
    const int a = chip.addressBits();
    bits << true;
    appendBits(bits, c.opcode, 2);
    if (c.extension < 0)
        appendBits(bits, address, a);
    else
        appendBits(bits, uint32_t(c.extension) << (a - 2), a);
    if (op == Op::Write || op == Op::Wral)
        appendBits(bits, data, chip.wordBits());
    return bits;
}

void UioStream::put(uint8_t subcommand, bool isSample)
{
    // Room for the stream byte and the closing 0x20.
    if (m_packets.isEmpty() || m_packets.last().size() >= spi::packetSize - 1) {
        m_packets << QByteArray(1, char(spi::uioStream));
        m_packetSamples << 0;
    }
    m_packets.last().append(char(subcommand));
    if (isSample) {
        ++m_packetSamples.last();
        ++m_samples;
    }
}

void UioStream::levels(uint8_t pins)
{
    put(uint8_t(spi::uioSetLevels | pins));
    if (!m_directionSet) {
        // Levels first, then directions: the pins never drive a stale level.
        put(uint8_t(spi::uioSetDirection | outputPins));
        m_directionSet = true;
    }
    m_levels = pins;
}

void UioStream::select()
{
    levels(csPin);
}

void UioStream::deselect()
{
    levels(0);
}

void UioStream::clock(bool di, bool doSample)
{
    const uint8_t low = uint8_t((m_levels & csPin) | (di ? diPin : 0));
    if (low != m_levels)
        levels(low);
    levels(low | skPin);
    wait(m_halfPeriodUs);
    levels(low);
    wait(m_halfPeriodUs);
    if (doSample)
        sample();
}

void UioStream::clockBits(const QVector<bool> &bits)
{
    for (bool b : bits)
        clock(b, false);
}

void UioStream::wait(int microseconds)
{
    constexpr int maxStep = 63;
    while (microseconds > 0) {
        const int step = microseconds < maxStep ? microseconds : maxStep;
        put(uint8_t(spi::uioWaitUs | step));
        microseconds -= step;
    }
}

void UioStream::sample()
{
    put(0x00, true);
}

QVector<QByteArray> UioStream::packets() const
{
    QVector<QByteArray> out;
    for (const QByteArray &p : m_packets)
        out << (p + char(spi::uioEnd)).leftJustified(spi::packetSize, char(0));
    return out;
}

QVector<UioStream::Transfer> UioStream::transfers() const
{
    QVector<Transfer> out;
    const QVector<QByteArray> all = packets();
    for (int i = 0; i < all.size(); ++i) {
        if (i % spi::maxPacketsPerTransfer == 0)
            out << Transfer();
        out.last().out += all.at(i);
        if (m_packetSamples.at(i) > 0)
            out.last().inLengths << m_packetSamples.at(i);
    }
    return out;
}

UioStream instruction(const Chip &chip, Op op, uint32_t address, uint16_t data, int halfPeriodUs)
{
    UioStream s(halfPeriodUs);
    s.deselect();
    s.select();
    s.clockBits(frame(chip, op, address, data));
    s.deselect();
    return s;
}

UioStream read(const Chip &chip, uint32_t firstWord, uint32_t count, int halfPeriodUs)
{
    UioStream s(halfPeriodUs);
    s.deselect();
    s.select();
    const QVector<bool> bits = frame(chip, Op::Read, firstWord);
    for (int i = 0; i < bits.size(); ++i)
        s.clock(bits.at(i), i == bits.size() - 1); // the dummy bit follows the last address bit
    const qint64 dataBits = qint64(count) * chip.wordBits();
    for (qint64 i = 0; i < dataBits; ++i)
        s.clock(false, true);
    s.deselect();
    return s;
}

UioStream busyPoll()
{
    UioStream s;
    s.deselect();
    s.wait(1);
    s.select();
    s.wait(1);
    s.sample();
    s.deselect();
    return s;
}

ReadResult decodeRead(const Chip &chip, const QByteArray &samples, uint32_t count)
{
    ReadResult r;
    const qint64 dataBits = qint64(count) * chip.wordBits();
    if (samples.size() < dataBits + 1)
        return r;
    r.dummyZero = (uint8_t(samples.at(0)) & doPin) == 0;
    r.bytes = QByteArray(int(dataBits / 8), char(0));
    for (qint64 i = 0; i < dataBits; ++i) {
        if (uint8_t(samples.at(int(i + 1))) & doPin)
            r.bytes[int(i / 8)] = char(uint8_t(r.bytes.at(int(i / 8))) | (0x80 >> (i % 8)));
    }
    return r;
}

uint16_t wordAt(const Chip &chip, const QByteArray &image, uint32_t index)
{
    if (chip.org == Org::X8)
        return uint8_t(image.at(int(index)));
    return uint16_t(uint8_t(image.at(int(2 * index))) << 8 | uint8_t(image.at(int(2 * index + 1))));
}

} // namespace microwire
