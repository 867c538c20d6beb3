// Reading the chip: 128 bytes per command block, several blocks per round trip, received by
// an IN transfer that is always waiting before their commands go out.
#include "programmer/chipread.h"

#include "programmer/ch341a.h"
#include "programmer/ch341connection.h"
#include "programmer/chipcommands.h"
#include "programmer/chipsession.h"
#include "programmer/eeprom.h"

#include <QCoreApplication>
#include <libusb.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <new>

uint8_t *readbuf = nullptr;
uint32_t byteoffset = 0;
int32_t getnextpkt = 0;

namespace {

// Set on submission, cleared by the callbacks: a transfer still in flight must be
// cancelled and its completion handled before it may be freed.
bool inPending = false;
bool outPending = false;
// Why the last IN transfer failed: an adapter that vanished is named as such.
bool inDeviceGone = false;

constexpr timeval pollInterval = {0, 100};

// Blocks per round trip: their command blocks go out in one OUT transfer, each starting a
// packet of its own, and their 32-byte replies come back in one IN transfer. A round of 1 KiB
// costs two transfers where one block alone cost five, and still keeps a stop and the
// progress within a tenth of a second at 100 kHz.
constexpr uint32_t blocksPerRound = 8;
constexpr uint32_t roundBytes = blocksPerRound * readBlockBytes;
// The last block of a round needs no padding to the packet border after it.
constexpr int blockPadding = static_cast<int>(readBlockBytes) - CH341_EEPROM_READ_CMD_SZ;
static_assert(readBlockBytes == readPacketsPerBlock * ch341::packetLength,
              "a block's command packets and its replies line up");
// How long a cancelled transfer may take to come back. libusb's own 300 ms time-out
// normally ends it well before.
constexpr std::chrono::seconds cancelDeadline{2};

// The two transfers of one read. On destruction, whatever is still pending is cancelled
// and drained first; a transfer that never comes back is left allocated rather than
// freed under libusb's feet.
class TransferPair
{
public:
    explicit TransferPair(const Ch341Connection &link)
        : in(libusb_alloc_transfer(0)), out(libusb_alloc_transfer(0)), m_link(link)
    {}
    TransferPair(const TransferPair &) = delete;
    TransferPair &operator=(const TransferPair &) = delete;
    ~TransferPair()
    {
        if (inPending)
            libusb_cancel_transfer(in);
        if (outPending)
            libusb_cancel_transfer(out);
        const auto deadline = std::chrono::steady_clock::now() + cancelDeadline;
        while ((inPending || outPending) && std::chrono::steady_clock::now() < deadline) {
            timeval tv = pollInterval;
            const int rc = m_link.handleEvents(&tv);
            if (rc < 0 && rc != LIBUSB_ERROR_INTERRUPTED)
                break;
        }
        if (!inPending)
            libusb_free_transfer(in);
        if (!outPending)
            libusb_free_transfer(out);
        inPending = outPending = false;
    }

    libusb_transfer *const in;
    libusb_transfer *const out;

private:
    const Ch341Connection &m_link;
};

bool submit(libusb_transfer *transfer, bool &pending)
{
    const int rc = libusb_submit_transfer(transfer);
    pending = rc == 0;
    inDeviceGone = inDeviceGone || rc == LIBUSB_ERROR_NO_DEVICE;
    return pending;
}

void fillOut(const Ch341Connection &link, libusb_transfer *xferBulkOut, uint8_t *ch341outBuffer,
             int length)
{
    libusb_fill_bulk_transfer(xferBulkOut, link.handle(), ch341::bulkOutEndpoint, ch341outBuffer,
                              length, cbBulkOut, nullptr, ch341::transferTimeoutMs);
}

void report(const ChipEvents &events, const QString &line)
{
    if (events.line)
        events.line(line);
}

ChipResult readFailed(const ChipEvents &events, uint32_t at)
{
    report(events, QCoreApplication::translate("ChipEngine", "Failed to read from EEPROM"));
    if (inDeviceGone) {
        report(events, QCoreApplication::translate("ChipEngine", "The adapter was disconnected"));
        return ChipResult::failure(
            ChipStatus::IoFailure,
            QCoreApplication::translate(
                "ChipEngine", "reading the chip failed at 0x%1: the adapter was disconnected; plug "
                              "it in again and read again")
                .arg(at, 4, 16, QLatin1Char('0')));
    }
    return ChipResult::failure(
        ChipStatus::IoFailure,
        QCoreApplication::translate(
            "ChipEngine", "reading the chip failed at 0x%1: the adapter stopped answering; check "
                          "the USB cable and the clip, then try again")
            .arg(at, 4, 16, QLatin1Char('0')));
}

} // namespace

ChipResult readIntoStaging(const Ch341Connection &link, const EEPROM &chip, uint32_t start,
                           uint32_t length, const ChipEvents &events)
{
    EEPROM eeprom_info = chip;
    const uint32_t bytestoread = length;
    StagingBuffer *staging = link.staging();
    if (!staging || !staging->data()) {
        return ChipResult::failure(
            ChipStatus::IoFailure,
            QCoreApplication::translate("ChipEngine", "out of memory for the chip image"));
    }
    std::memset(staging->data(), 0xFF, readbufSize);
    report(events, QString());
    report(events, QCoreApplication::translate("ChipEngine", "Reading from EEPROM."));

    // Declared before the transfers: they must outlive any transfer still in flight. The
    // padding after each command block stays 0: the adapter ignores a packet after its end.
    uint8_t ch341inBuffer[roundBytes] = {};
    uint8_t ch341outBuffer[roundBytes] = {};

    TransferPair xfer(link);
    if (!xfer.in || !xfer.out) {
        report(events, QCoreApplication::translate("ChipEngine",
                                                   "Couldnt allocate USB transfer structures"));
        return ChipResult::failure(
            ChipStatus::IoFailure,
            QCoreApplication::translate("ChipEngine", "out of memory for USB transfers"));
    }
    staging->startReceiving();
    inDeviceGone = false;
    report(events, QCoreApplication::translate("ChipEngine", "Allocated USB transfer structures"));

    if (events.progress)
        events.progress(0, bytestoread);
    for (bool first = true;; first = false) {
        const uint32_t done = staging->received();
        const uint32_t blocks = std::min(blocksPerRound, (bytestoread - done) / readBlockBytes);
        for (uint32_t i = 0; i < blocks; ++i)
            ch341ReadCmdMarshall(ch341outBuffer + i * readBlockBytes,
                                 start + done + i * readBlockBytes, &eeprom_info);
        const auto inLength = static_cast<int>(blocks * readBlockBytes);
        libusb_fill_bulk_transfer(xfer.in, link.handle(), ch341::bulkInEndpoint, ch341inBuffer,
                                  inLength, cbBulkIn, staging, ch341::transferTimeoutMs);
        fillOut(link, xfer.out, ch341outBuffer, inLength - blockPadding);
        if (first)
            report(events,
                   QCoreApplication::translate("ChipEngine", "Filled USB transfer structures"));

        // The IN transfer goes first so it is waiting when the command's bytes come back.
        if (!submit(xfer.in, inPending))
            return readFailed(events, start + done);
        if (first)
            report(events,
                   QCoreApplication::translate("ChipEngine", "Submitted BULK IN start packet"));
        if (!submit(xfer.out, outPending))
            return readFailed(events, start + done);
        if (first)
            report(events,
                   QCoreApplication::translate("ChipEngine", "Submitted BULK OUT setup packet"));

        // Both transfers come back before the next round reuses them.
        while (staging->packetFlag() == 0 || outPending) {
            if (staging->packetFlag() == -1)
                break;
            timeval tv = pollInterval;
            const int rc = link.handleEvents(&tv);
            // A signal only woke the poll; a stop it asked for is seen at the round's end.
            if (rc == LIBUSB_ERROR_INTERRUPTED)
                continue;
            if (rc < 0) {
                report(events, QCoreApplication::translate("ChipEngine", "USB read error : %1")
                                   .arg(libusb_strerror(rc)));
                return ChipResult::failure(ChipStatus::IoFailure,
                                           QCoreApplication::translate(
                                               "ChipEngine", "USB error while reading the chip: %1")
                                               .arg(libusb_strerror(rc)));
            }
        }
        if (staging->packetFlag() == -1)
            return readFailed(events, start + done);

        staging->take(static_cast<uint32_t>(inLength));
        const uint32_t now = staging->received();
        if (events.progress)
            events.progress(now, bytestoread);
        if (now == bytestoread)
            return ChipResult::success();
        // Whole blocks have arrived: the place where a stop leaves nothing in flight.
        if (events.cancelled && events.cancelled()) {
            return ChipResult::failure(
                ChipStatus::Interrupted,
                QCoreApplication::translate("ChipEngine", "stopped after reading %1 of %2 bytes")
                    .arg(now)
                    .arg(length));
        }
    }
}

StagingBuffer::~StagingBuffer()
{
    if (readbuf != nullptr && readbuf == m_data.get()) {
        readbuf = nullptr;
        byteoffset = 0;
        getnextpkt = 0;
    }
}

bool StagingBuffer::allocate()
{
    if (!m_data)
        m_data.reset(new (std::nothrow) uint8_t[readbufSize]);
    m_received = 0;
    m_flag = 0;
    publish();
    return m_data != nullptr;
}

void StagingBuffer::startReceiving(uint32_t at)
{
    m_received = at;
    m_flag = 0;
    publish();
}

void StagingBuffer::arrived(const uint8_t *bytes, uint32_t length)
{
    std::memcpy(m_data.get() + m_received, bytes, length);
    m_flag = 1;
    publish();
}

void StagingBuffer::failed()
{
    m_flag = -1;
    publish();
}

void StagingBuffer::take(uint32_t length)
{
    m_received += length;
    m_flag = 0;
    publish();
}

void StagingBuffer::publish() const
{
    readbuf = m_data.get();
    byteoffset = m_received;
    getnextpkt = m_flag;
}

void cbBulkIn(libusb_transfer *transfer)
{
    inPending = false;
    auto *staging = static_cast<StagingBuffer *>(transfer->user_data);
    // A short reply would leave a gap of stale bytes in the image: count it as failed.
    if (transfer->status != LIBUSB_TRANSFER_COMPLETED ||
        transfer->actual_length != transfer->length) {
        inDeviceGone = transfer->status == LIBUSB_TRANSFER_NO_DEVICE;
        staging->failed();
        return;
    }
    staging->arrived(transfer->buffer, static_cast<uint32_t>(transfer->actual_length));
}

void cbBulkOut(libusb_transfer *)
{
    // A command that did not reach the adapter shows up as a failed IN transfer.
    outPending = false;
}
