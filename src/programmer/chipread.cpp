// Reading the chip: 128 bytes per command block, received as 32-byte packets by an IN
// transfer that is always waiting before its command goes out.
#include "programmer/chipread.h"

#include "programmer/ch341a.h"
#include "programmer/ch341connection.h"
#include "programmer/chipcommands.h"
#include "programmer/chipsession.h"
#include "programmer/eeprom.h"

#include <QCoreApplication>
#include <libusb.h>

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

void fillOut(const Ch341Connection &link, libusb_transfer *xferBulkOut, uint8_t *ch341outBuffer)
{
    libusb_fill_bulk_transfer(xferBulkOut, link.handle(), ch341::bulkOutEndpoint, ch341outBuffer,
                              CH341_EEPROM_READ_CMD_SZ, cbBulkOut, nullptr,
                              ch341::transferTimeoutMs);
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

    // Declared before the transfers: they must outlive any transfer still in flight.
    uint8_t ch341inBuffer[ch341::packetLength] = {};
    uint8_t ch341outBuffer[CH341_EEPROM_READ_CMD_SZ];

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
    ch341ReadCmdMarshall(ch341outBuffer, start, &eeprom_info);

    libusb_fill_bulk_transfer(xfer.in, link.handle(), ch341::bulkInEndpoint, ch341inBuffer,
                              ch341::packetLength, cbBulkIn, staging, ch341::transferTimeoutMs);
    fillOut(link, xfer.out, ch341outBuffer);
    report(events, QCoreApplication::translate("ChipEngine", "Filled USB transfer structures"));

    // The IN transfer goes first so it is waiting when the command's bytes come back.
    if (!submit(xfer.in, inPending))
        return readFailed(events, start);
    report(events, QCoreApplication::translate("ChipEngine", "Submitted BULK IN start packet"));
    if (!submit(xfer.out, outPending))
        return readFailed(events, start);
    report(events, QCoreApplication::translate("ChipEngine", "Submitted BULK OUT setup packet"));

    if (events.progress)
        events.progress(0, bytestoread);
    int readpktcount = 0;
    for (;;) {
        timeval tv = pollInterval;
        const int rc = link.handleEvents(&tv);
        // A signal only woke the poll; a stop it asked for is seen at the next block border.
        if (rc == LIBUSB_ERROR_INTERRUPTED)
            continue;
        if (rc < 0) {
            report(events, QCoreApplication::translate("ChipEngine", "USB read error : %1")
                               .arg(libusb_strerror(rc)));
            return ChipResult::failure(
                ChipStatus::IoFailure,
                QCoreApplication::translate("ChipEngine", "USB error while reading the chip: %1")
                    .arg(libusb_strerror(rc)));
        }
        if (staging->packetFlag() == -1)
            return readFailed(events, start + staging->received());
        if (staging->packetFlag() != 1)
            continue;

        staging->take(ch341::packetLength);
        ++readpktcount;
        const uint32_t done = staging->received();
        if (events.progress)
            events.progress(done, bytestoread);
        if (done == bytestoread)
            return ChipResult::success();
        // A whole block has arrived: the place where a stop leaves nothing in flight.
        if (readpktcount == readPacketsPerBlock && events.cancelled && events.cancelled()) {
            return ChipResult::failure(
                ChipStatus::Interrupted,
                QCoreApplication::translate("ChipEngine", "stopped after reading %1 of %2 bytes")
                    .arg(done)
                    .arg(length));
        }
        if (!submit(xfer.in, inPending))
            return readFailed(events, start + done);
        if (readpktcount == readPacketsPerBlock) {
            readpktcount = 0;
            ch341ReadCmdMarshall(ch341outBuffer, start + done, &eeprom_info);
            fillOut(link, xfer.out, ch341outBuffer);
            if (!submit(xfer.out, outPending))
                return readFailed(events, start + done);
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
    // A short packet would leave a gap of stale bytes in the image: count it as failed.
    if (transfer->status != LIBUSB_TRANSFER_COMPLETED ||
        transfer->actual_length != ch341::packetLength) {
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
