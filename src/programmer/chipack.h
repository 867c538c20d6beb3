#ifndef CHIPACK_H
#define CHIPACK_H

// Acknowledge polling: whether a chip answers its device-select byte. The CH341A sends a byte
// given with a length of 0 (a bare 0x80) and returns one status byte, bit 7 set when nobody
// acknowledged. A chip busy with its write cycle does not acknowledge either, so a poll is
// repeated until a bound of time has passed before it counts as no answer.

#include <cstddef>
#include <cstdint>
#include <functional>

#include <QtGlobal>

class Ch341Connection;

// Largest time a chip may stay silent; far above the 5-10 ms write cycle of any 24Cxx.
constexpr int ackPollBoundMs = 50;
// The wait before a repeated poll.
constexpr int ackRepollWaitMs = 1;
// A wait command holds at most 15 ms; the write cycles of the table need far less.
constexpr int maxWaitCommandMs = 15;

// Nanoseconds on a monotonic clock; tests hand in the virtual adapter's simulated one.
using MonotonicClock = std::function<qint64()>;
qint64 steadyNanoseconds();

// What a poll loop knows of the time the chip has had.
struct AckWait
{
    MonotonicClock clock = steadyNanoseconds;
    // When the chip's time began: the page left, or the poll loop started.
    qint64 sinceNs = 0;
    // Waits the adapter already carried out since then, and the waits it must have carried out
    // before silence may count (the chip's datasheet write cycle): a machine that stalls, or a
    // virtual adapter whose chip keeps simulated time, cannot pass the bound before the chip
    // has had its time.
    int waitedMs = 0;
    int chipMs = 0;
    // The first poll goes out at once (a presence probe); otherwise each waits ackRepollWaitMs.
    bool firstAtOnce = false;
};

// Appends the poll of device select dev to out at n, preceded by a wait of waitMs
// (0 = none): AA [50|ms] 74 80 dev 75 00. Returns the new length. The poll starts a packet
// of its own: out holds whole 32-byte packets up to n.
size_t appendAckPoll(uint8_t *out, size_t n, uint8_t dev, int waitMs);

enum class AckAnswer
{
    Acknowledged,
    Silent, // nobody acknowledged within the bound
    TransferFailed,
};

// Reads the status byte of a poll already sent. Returns true for an acknowledge; false for
// none; transferRc receives a negative libusb code when the transfer failed.
bool readAckStatus(const Ch341Connection &link, int *transferRc);

// Sends polls of dev until one is acknowledged or one sent after ackPollBoundMs on the clock
// (from wait.sinceNs) is not.
AckAnswer pollAck(const Ch341Connection &link, uint8_t dev, const AckWait &wait, int *transferRc);

#endif // CHIPACK_H
