#include "programmer/chipack.h"

#include "programmer/ch341a.h"
#include "programmer/ch341connection.h"

#include <libusb.h>

#include <chrono>

size_t appendAckPoll(uint8_t *out, size_t n, uint8_t dev, int waitMs)
{
    out[n++] = ch341::cmdI2cStream;
    if (waitMs > 0)
        out[n++] = static_cast<uint8_t>(ch341::staMsWait | (waitMs & 0x0F));
    out[n++] = ch341::staStart;
    out[n++] = ch341::staOut; // a length of 0: one byte, its acknowledge comes back
    out[n++] = dev;
    out[n++] = ch341::staStop;
    out[n++] = ch341::staEnd;
    return n;
}

bool readAckStatus(const Ch341Connection &link, int *transferRc)
{
    uint8_t status[ch341::packetLength] = {};
    int got = 0;
    const int rc = link.receive(status, sizeof status, &got);
    if (rc < 0 || got < 1) {
        *transferRc = rc < 0 ? rc : LIBUSB_ERROR_IO;
        return false;
    }
    *transferRc = 0;
    return (status[0] & 0x80) == 0;
}

qint64 steadyNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

AckAnswer pollAck(const Ch341Connection &link, uint8_t dev, const AckWait &wait, int *transferRc)
{
    constexpr qint64 boundNs = qint64(ackPollBoundMs) * 1000000;
    const MonotonicClock &clock = wait.clock ? wait.clock : MonotonicClock(steadyNanoseconds);
    int waited = wait.waitedMs;
    uint8_t poll[ch341::packetLength];
    for (bool first = true;; first = false) {
        // Taken before the poll: a chip silent at a poll sent after the bound has outlasted it.
        const bool overdue = clock() - wait.sinceNs > boundNs && waited >= wait.chipMs;
        const int waitMs = first && wait.firstAtOnce ? 0 : ackRepollWaitMs;
        const size_t len = appendAckPoll(poll, 0, dev, waitMs);
        const int rc = link.send(poll, static_cast<int>(len));
        if (rc < 0) {
            *transferRc = rc;
            return AckAnswer::TransferFailed;
        }
        waited += waitMs;
        const bool ack = readAckStatus(link, transferRc);
        if (*transferRc < 0)
            return AckAnswer::TransferFailed;
        if (ack)
            return AckAnswer::Acknowledged;
        if (overdue)
            return AckAnswer::Silent;
    }
}
