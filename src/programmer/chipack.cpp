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

AckAnswer pollAck(const Ch341Connection &link, uint8_t dev, int spentMs, int *transferRc)
{
    const auto wallDeadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(ackPollWallBoundMs);
    uint8_t poll[ch341::packetLength];
    for (int attempt = 0;; ++attempt) {
        if (spentMs >= ackPollBoundMs || std::chrono::steady_clock::now() > wallDeadline)
            return AckAnswer::Silent;
        // A repeated poll waits a little first, so the bound holds whatever a transfer costs.
        const int waitMs = attempt == 0 ? 0 : ackRepollWaitMs;
        const size_t len = appendAckPoll(poll, 0, dev, waitMs);
        const int rc = link.send(poll, static_cast<int>(len));
        if (rc < 0) {
            *transferRc = rc;
            return AckAnswer::TransferFailed;
        }
        spentMs += ackPollCostMs + waitMs;
        const bool ack = readAckStatus(link, transferRc);
        if (*transferRc < 0)
            return AckAnswer::TransferFailed;
        if (ack)
            return AckAnswer::Acknowledged;
    }
}
