// The Read action: the whole chip, 128 bytes per command block, into the editor.
#include "chipread.h"

#include "app/mainwindow.h"
#include "ch341a.h"
#include "chipcommands.h"
#include "counter.h"
#include "eeprom.h"
#include "programmer.h"

#include <QLabel>
#include <libusb.h>
#include <qhexedit.h>

#include <chrono>
#include <cstdlib>
#include <cstring>

uint8_t *readbuf = nullptr;
uint32_t byteoffset = 0;
int32_t getnextpkt = 0;

namespace {

// Set on submission, cleared by the callbacks: a transfer still in flight must be
// cancelled and its completion handled before it may be freed.
bool inPending = false;
bool outPending = false;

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
    TransferPair() : in(libusb_alloc_transfer(0)), out(libusb_alloc_transfer(0)) {}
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
            if (libusb_handle_events_timeout(usbContext, &tv) < 0)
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
};

bool submit(libusb_transfer *transfer, bool &pending)
{
    pending = libusb_submit_transfer(transfer) == 0;
    return pending;
}

void fillOut(libusb_transfer *xferBulkOut, uint8_t *ch341outBuffer)
{
    libusb_fill_bulk_transfer(xferBulkOut, devHandle, ch341::bulkOutEndpoint, ch341outBuffer,
                              CH341_EEPROM_READ_CMD_SZ, cbBulkOut, nullptr,
                              ch341::transferTimeoutMs);
}

// Moves bytestoread bytes of the chip into readbuf. 0 on success, -1 on failure with the
// reason appended to pr_error.
int transferChip(Programmer *programmer, EEPROM *eeprom_info, uint32_t bytestoread)
{
    std::memset(readbuf, 0xFF, readbufSize);
    pr_error += QStringLiteral("\nReading from EEPROM.\n");

    // Declared before the transfers: they must outlive any transfer still in flight.
    uint8_t ch341inBuffer[ch341::packetLength] = {};
    uint8_t ch341outBuffer[CH341_EEPROM_READ_CMD_SZ];

    TransferPair xfer;
    if (!xfer.in || !xfer.out) {
        pr_error += QStringLiteral("Couldnt allocate USB transfer structures\n");
        return -1;
    }
    byteoffset = 0;
    getnextpkt = 0;
    pr_error += QStringLiteral("Allocated USB transfer structures\n");
    ch341ReadCmdMarshall(ch341outBuffer, 0, eeprom_info);

    libusb_fill_bulk_transfer(xfer.in, devHandle, ch341::bulkInEndpoint, ch341inBuffer,
                              ch341::packetLength, cbBulkIn, nullptr, ch341::transferTimeoutMs);
    fillOut(xfer.out, ch341outBuffer);
    pr_error += QStringLiteral("Filled USB transfer structures\n");

    const QString failed = QStringLiteral("Failed to read from EEPROM\n");
    // The IN transfer goes first so it is waiting when the command's bytes come back.
    if (!submit(xfer.in, inPending)) {
        pr_error += failed;
        return -1;
    }
    pr_error += QStringLiteral("Submitted BULK IN start packet\n");
    if (!submit(xfer.out, outPending)) {
        pr_error += failed;
        return -1;
    }
    pr_error += QStringLiteral("Submitted BULK OUT setup packet\n");
    programmer->setTxt(pr_error);

    int readpktcount = 0;
    for (;;) {
        a.setValue(static_cast<int>(byteoffset * 100 / bytestoread));
        timeval tv = pollInterval;
        const int rc = libusb_handle_events_timeout(usbContext, &tv);
        if (rc < 0) {
            pr_error += QStringLiteral("USB read error : %1\n").arg(libusb_strerror(rc));
            return -1;
        }
        if (getnextpkt == -1) {
            pr_error += failed;
            return -1;
        }
        if (getnextpkt != 1)
            continue;

        getnextpkt = 0;
        ++readpktcount;
        byteoffset += ch341::packetLength;
        if (byteoffset == bytestoread)
            return 0;
        if (!submit(xfer.in, inPending)) {
            pr_error += failed;
            return -1;
        }
        if (readpktcount == readPacketsPerBlock) {
            readpktcount = 0;
            ch341ReadCmdMarshall(ch341outBuffer, byteoffset, eeprom_info);
            fillOut(xfer.out, ch341outBuffer);
            if (!submit(xfer.out, outPending)) {
                pr_error += failed;
                return -1;
            }
        }
    }
}

} // namespace

StagingBuffer::~StagingBuffer()
{
    std::free(readbuf);
    readbuf = nullptr;
}

bool StagingBuffer::allocate()
{
    std::free(readbuf);
    readbuf = static_cast<uint8_t *>(std::malloc(readbufSize));
    return readbuf != nullptr;
}

uint32_t stageChipAction(StagingBuffer &staging, const QByteArray &name, EEPROM *eeprom_info)
{
    if (!staging.allocate()) {
        pr_error += QStringLiteral("Couldnt malloc space needed for EEPROM image\n");
        return 0;
    }
    // A label outside the table would give no size to move; nothing to open the adapter for.
    const int32_t size = parseEEPsize(name.constData(), eeprom_info);
    if (size <= 0 || static_cast<uint32_t>(size) > readbufSize) {
        pr_error += QStringLiteral("Unknown EEPROM type\n");
        return 0;
    }
    return static_cast<uint32_t>(size);
}

void cbBulkIn(libusb_transfer *transfer)
{
    inPending = false;
    // A short packet would leave a gap of stale bytes in the image: count it as failed.
    if (transfer->status != LIBUSB_TRANSFER_COMPLETED ||
        transfer->actual_length != ch341::packetLength) {
        getnextpkt = -1;
        return;
    }
    std::memcpy(readbuf + byteoffset, transfer->buffer, transfer->actual_length);
    getnextpkt = 1;
}

void cbBulkOut(libusb_transfer *)
{
    // A command that did not reach the adapter shows up as a failed IN transfer.
    outPending = false;
}

int MainWindow::readActBt()
{
    chipname = lbChipType->text();
    const QByteArray name = chipname.toUtf8();
    chipsize = selectableChipSize(chipname);
    setSize(chipsize);
    buf.resize(static_cast<int>(chipsize));

    programmer->show();
    programmer->barShowing();
    pr_error.clear();

    StagingBuffer staging;
    EEPROM eeprom_info{};
    const uint32_t bytestoread = stageChipAction(staging, name, &eeprom_info);
    if (bytestoread == 0) {
        programmer->setTxt(pr_error);
        return -1;
    }

    const answer ans = init_ch341();
    pr_error += ans.ans_txt;
    programmer->setTxt(pr_error);

    int result = 0;
    if (ans.ans_byte != 1) {
        programmer->setImg(false);
        programmer->barNotshowing();
    } else {
        result = transferChip(programmer, &eeprom_info, bytestoread);
        if (result == 0) {
            a.setValue(static_cast<int>(byteoffset * 100 / bytestoread));
            if (static_cast<uint32_t>(buf.size()) < bytestoread)
                buf.resize(static_cast<int>(bytestoread));
            std::memcpy(buf.data(), readbuf, bytestoread);
            hexEdit->setData(buf);
        }
    }

    pr_error += QStringLiteral("\n") + close_ch341a(devHandle).ans_txt;
    programmer->setTxt(pr_error);
    return result;
}
