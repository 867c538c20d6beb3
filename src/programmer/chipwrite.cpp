// Writing the chip: one page message and one 10 ms wait at a time, or in fast mode one page
// message and the acknowledge polls that show the chip has stored it.
#include "programmer/chipwrite.h"

#include "programmer/ch341a.h"
#include "programmer/ch341connection.h"
#include "programmer/chipack.h"
#include "programmer/chipcommands.h"
#include "programmer/chipread.h"
#include "programmer/chipsession.h"
#include "programmer/eeprom.h"

#include <QCoreApplication>
#include <libusb.h>

#include <algorithm>
#include <cstring>

namespace {

void report(const ChipEvents &events, const QString &line)
{
    if (events.line)
        events.line(line);
}

ChipResult writeFailed(const ChipEvents &events, uint32_t page, int rc)
{
    report(events, QCoreApplication::translate("ChipEngine", "Failed to write to EEPROM"));
    if (rc == LIBUSB_ERROR_NO_DEVICE) {
        report(events, QCoreApplication::translate("ChipEngine", "The adapter was disconnected"));
        return ChipResult::failure(
            ChipStatus::IoFailure,
            QCoreApplication::translate(
                "ChipEngine", "the adapter was disconnected while the page at 0x%1 was written; "
                              "pages before it are written, plug it in again and write again")
                .arg(page, 4, 16, QLatin1Char('0')));
    }
    return ChipResult::failure(
        ChipStatus::IoFailure,
        QCoreApplication::translate(
            "ChipEngine",
            "writing the page at 0x%1 failed (%2); pages before it are written, check "
            "the USB cable and the clip, then write again")
            .arg(page, 4, 16, QLatin1Char('0'))
            .arg(QString::fromUtf8(libusb_strerror(rc))));
}

ChipResult stillBusy(const EEPROM &chip, const ChipEvents &events, uint32_t page)
{
    report(
        events,
        QCoreApplication::translate("ChipEngine", "EEPROM still busy %1 ms").arg(ackPollBoundMs));
    report(events, QCoreApplication::translate("ChipEngine", "after the page at 0x%1:")
                       .arg(page, 4, 16, QLatin1Char('0')));
    report(events, QCoreApplication::translate("ChipEngine", "write failed"));
    return ChipResult::failure(
        ChipStatus::IoFailure,
        QCoreApplication::translate(
            "ChipEngine", "the %1 did not finish storing the page at 0x%2 within %3 ms; check the "
                          "chip type, its write protection and the clip")
            .arg(QLatin1String(chip.name))
            .arg(page, 4, 16, QLatin1Char('0'))
            .arg(ackPollBoundMs));
}

} // namespace

int typicalWriteMs(const EEPROM &chip)
{
    // Data sheets give only the longest write cycle: the first poll goes a fifth before it, and
    // the wait learned from the chip's answers takes over from there.
    const int typical = (chip.write_cycle_ms * 4 + 4) / 5;
    return std::max(1, std::min(typical, maxWaitCommandMs));
}

ChipResult writeFromStaging(const Ch341Connection &link, const EEPROM &chip, uint32_t offset,
                            uint32_t length, const ChipEvents &events, const WriteMode &mode)
{
    report(events, QString());
    report(events, QCoreApplication::translate("ChipEngine", mode.title));
    // Fast mode: the wait sent with each page before its first poll, from the part's typical
    // write time on. It grows by 1 ms each time that poll finds the chip still busy, so it
    // settles at the chip's own write cycle and most pages need a single round trip.
    int pollWaitMs = typicalWriteMs(chip);
    const MonotonicClock clock = mode.clock ? mode.clock : MonotonicClock(steadyNanoseconds);

    uint8_t i2cCmdBuffer[i2cCmdBufferSize];
    uint8_t ch341outBuffer[ch341outBufferSize];
    uint8_t waitCmd[waitCmdSize];
    std::memcpy(waitCmd, ch341WaitCmd, waitCmdSize);
    // A known part waits its own write cycle; the generic types keep the safe 10 ms.
    if (chip.write_cycle_ms != 0 && chip.write_cycle_ms <= maxWaitCommandMs)
        waitCmd[1] = static_cast<uint8_t>(ch341::staMsWait | chip.write_cycle_ms);
    const uint8_t *bufptr = link.staging() ? link.staging()->data() : nullptr;
    if (!bufptr && length != 0) {
        return ChipResult::failure(
            ChipStatus::IoFailure,
            QCoreApplication::translate("ChipEngine", "out of memory for the chip image"));
    }
    uint32_t pageoffset = offset; // chip address of the next page
    uint32_t bytes = length;

    while (bytes != 0) {
        if (events.cancelled && events.cancelled()) {
            return ChipResult::failure(
                ChipStatus::Interrupted,
                QCoreApplication::translate("ChipEngine", "stopped after writing %1 of %2 bytes")
                    .arg(pageoffset - offset)
                    .arg(length));
        }
        // A message never crosses a page border: the chip would wrap within its page.
        const uint32_t toBorder = chip.page_size - pageoffset % chip.page_size;
        const auto chunk = static_cast<uint16_t>(std::min(bytes, toBorder));
        const uint32_t page = pageoffset;
        if (mode.eachPage) {
            bool skip = false;
            const ChipResult checked = mode.eachPage(page, chunk, false, &skip);
            if (!checked.ok())
                return checked;
            if (skip) {
                pageoffset += chunk;
                bufptr += chunk;
                bytes -= chunk;
                continue;
            }
        }
        const size_t len = buildPageMessage(i2cCmdBuffer, pageoffset, chunk, chip.addr_size,
                                            chip.i2c_addr_mask, bufptr, chip.block_shift);
        pageoffset += chunk;
        bufptr += chunk;
        bytes -= chunk;
        if (events.progress)
            events.progress(pageoffset - offset, length);
        size_t payload_size = packPageMessage(ch341outBuffer, i2cCmdBuffer, len);
        if (mode.fast) {
            while (payload_size % ch341::packetLength != 0)
                ch341outBuffer[payload_size++] = ch341::staEnd;
            payload_size = appendAckPoll(ch341outBuffer, payload_size, i2cCmdBuffer[0], pollWaitMs);
        }

        const int sent = link.send(ch341outBuffer, static_cast<int>(payload_size));
        if (sent < 0)
            return writeFailed(events, page, sent);
        if (mode.fast) {
            // The page has left once its transfer is done: the chip's time counts from here.
            AckWait wait;
            wait.clock = clock;
            wait.sinceNs = clock();
            wait.waitedMs = pollWaitMs;
            wait.chipMs = chip.write_cycle_ms;
            int rc = 0;
            if (!readAckStatus(link, &rc)) {
                if (rc < 0)
                    return writeFailed(events, page, rc);
                pollWaitMs = std::min(pollWaitMs + 1, maxWaitCommandMs);
                const AckAnswer answer = pollAck(link, i2cCmdBuffer[0], wait, &rc);
                if (answer == AckAnswer::TransferFailed)
                    return writeFailed(events, page, rc);
                if (answer == AckAnswer::Silent)
                    return stillBusy(chip, events, page);
            }
        } else {
            // Without this wait the chip would still be storing the page and ignore the next.
            const int rc = link.send(waitCmd, static_cast<int>(waitCmdSize));
            if (rc < 0) {
                if (events.diagnostic) {
                    events.diagnostic(QCoreApplication::translate(
                                          "ChipEngine", "Failed to write to EEPROM: '%1'\n")
                                          .arg(QString::fromUtf8(libusb_strerror(rc))));
                }
                return writeFailed(events, page, rc);
            }
        }
        if (mode.eachPage) {
            const ChipResult checked = mode.eachPage(page, chunk, true, nullptr);
            if (!checked.ok())
                return checked;
        }
    }
    return ChipResult::success();
}
