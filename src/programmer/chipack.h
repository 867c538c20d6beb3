#ifndef CHIPACK_H
#define CHIPACK_H

// Acknowledge polling: whether a chip answers its device-select byte. The CH341A sends a byte
// given with a length of 0 (a bare 0x80) and returns one status byte, bit 7 set when nobody
// acknowledged. A chip busy with its write cycle does not acknowledge either, so a poll is
// repeated within a bound of adapter time before it counts as no answer.

#include <cstddef>
#include <cstdint>

class Ch341Connection;

// Largest time a chip may stay silent; far above the 5-10 ms write cycle of any 24Cxx.
constexpr int ackPollBoundMs = 50;
// Adapter time of one poll: an OUT and an IN transfer, about one USB frame each.
constexpr int ackPollCostMs = 2;
// The wait before a repeated poll.
constexpr int ackRepollWaitMs = 1;
// The wall-clock safety net of a poll loop, for an adapter that answers but too slowly;
// generous, since only a hang must be caught and a loaded machine can stall a process.
constexpr int ackPollWallBoundMs = 5000;
// A wait command holds at most 15 ms; the write cycles of the table need far less.
constexpr int maxWaitCommandMs = 15;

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

// Sends polls of dev until one is acknowledged or the bound is spent: the first at once, the
// others after a wait of ackRepollWaitMs. spentMs: adapter time already spent on this wait
// (a wait command and a first poll sent with a page).
AckAnswer pollAck(const Ch341Connection &link, uint8_t dev, int spentMs, int *transferRc);

#endif // CHIPACK_H
