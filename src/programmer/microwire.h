#ifndef MICROWIRE_H
#define MICROWIRE_H

// Building 93Cxx Microwire traffic for the CH341A, without any USB: pure functions on bits and
// byte arrays.
//
// The chip sits in the 25xx socket through the usual 93xx adapter, so the adapter's pins are
// driven one level change at a time through the UIO stream (0xAB): D0 to CS (active high), D3
// to SK, D5 to DI, and DO comes back on D7. An instruction is a start bit 1, two opcode bits
// and the address (and data), clocked in on the rising edge of SK, MSB first. DO is sampled
// with SK low after each rising edge: the chip changes DO on the rising edge and holds it until
// the next one, so the sample has the whole low phase to settle.

#include "programmer/microwireparts.h"

#include <QByteArray>
#include <QVector>
#include <cstdint>

namespace microwire {

enum class Op : uint8_t
{
    Read,
    Write,
    Erase,
    Ewen, // erase/write enable: the chip powers up disabled
    Ewds,
    Eral, // erase all
    Wral, // write all
};

// The worst-case cycle of an instruction in ms (0 for READ, EWEN, EWDS): the bound a busy poll
// waits for before it calls the chip stuck.
int cycleMs(const Chip &chip, Op op);

// The bits of one instruction in the order they are clocked in: start bit, opcode, address or
// the extended opcode's two bits and don't-care zeros, then the data word for WRITE and WRAL.
QVector<bool> frame(const Chip &chip, Op op, uint32_t address = 0, uint16_t data = 0);

constexpr uint8_t csPin = 0x01; // D0
constexpr uint8_t skPin = 0x08; // D3
constexpr uint8_t diPin = 0x20; // D5
constexpr uint8_t doPin = 0x80; // D7
constexpr uint8_t outputPins = csPin | skPin | diPin;

// A run of pin changes and samples in UIO packets (0xAB, sub-commands, 0x20; padded to 32
// bytes). Every packet that samples comes back as one IN packet with one byte per sample.
class UioStream
{
public:
    // halfPeriodUs: extra wait after each SK edge, for slow parts at low supply.
    explicit UioStream(int halfPeriodUs = 0) : m_halfPeriodUs(halfPeriodUs) {}

    void select();   // CS high, SK low, DI low
    void deselect(); // CS low, SK low, DI low
    // One SK period with DI set while SK is low; sample DO after SK fell when asked.
    void clock(bool di, bool sample);
    void clockBits(const QVector<bool> &bits);
    void wait(int microseconds);
    void sample();
    int samples() const { return m_samples; }

    struct Transfer
    {
        QByteArray out;
        QVector<int> inLengths; // one IN packet per sampling packet, in order
    };
    QVector<QByteArray> packets() const;
    // The packets cut into transfers of at most spi::maxPacketsPerTransfer packets.
    QVector<Transfer> transfers() const;

private:
    void put(uint8_t subcommand, bool isSample = false);
    void levels(uint8_t pins);

    int m_halfPeriodUs;
    uint8_t m_levels = 0;
    bool m_directionSet = false;
    QVector<QByteArray> m_packets;
    QVector<int> m_packetSamples;
    int m_samples = 0;
};

// Select, the instruction, deselect. After WRITE, ERASE, ERAL and WRAL the chip is busy until
// busyPoll() reads it ready.
UioStream instruction(const Chip &chip, Op op, uint32_t address = 0, uint16_t data = 0,
                      int halfPeriodUs = 0);
// A sequential READ of count words from firstWord: the samples are the dummy bit, then the
// data bits of every word, MSB first; CS stays high across words, as the chip continues on.
UioStream read(const Chip &chip, uint32_t firstWord, uint32_t count, int halfPeriodUs = 0);
// CS low for at least 250 ns, CS high, then DO: low while busy, high when ready. One sample.
UioStream busyPoll();
inline bool readyFromSample(uint8_t pins)
{
    return (pins & doPin) != 0;
}

struct ReadResult
{
    QByteArray bytes;       // x16 words high byte first
    bool dummyZero = false; // false: nothing drove DO low, the socket is empty or miswired
};
// samples: every sample byte of read() in order (the IN packets joined).
ReadResult decodeRead(const Chip &chip, const QByteArray &samples, uint32_t count);

// The word at index in an image laid out as the chip reads (x16 high byte first).
uint16_t wordAt(const Chip &chip, const QByteArray &image, uint32_t index);

} // namespace microwire

#endif // MICROWIRE_H
