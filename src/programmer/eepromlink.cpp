#include "programmer/eepromlink.h"

#include "programmer/ch341a.h"
#include "programmer/spistream.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <libusb.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

constexpr int transfersInFlight = 32;
constexpr unsigned int urbTimeoutMs = 2000;
// How long a run may take to come back in all, far beyond the time-out of its transfers.
constexpr qint64 drainBoundMs = 4 * urbTimeoutMs;

struct Pending
{
    int outstanding = 0;
    int failedStatus = LIBUSB_TRANSFER_COMPLETED;
};

struct Urb
{
    libusb_transfer *t = nullptr;
    // Shared, so a transfer that never comes back keeps what its completion writes to.
    std::shared_ptr<Pending> pending;
    QByteArray buffer;
    bool done = false;
};

void LIBUSB_CALL onDone(libusb_transfer *t)
{
    auto *urb = static_cast<Urb *>(t->user_data);
    urb->done = true;
    if (t->status != LIBUSB_TRANSFER_COMPLETED &&
        urb->pending->failedStatus == LIBUSB_TRANSFER_COMPLETED)
        urb->pending->failedStatus = t->status;
    --urb->pending->outstanding;
}

} // namespace

ChipResult EepromLink::open(const QString &device, const std::function<void(const QString &)> &line)
{
    m_adapterGone = false;
    return m_connection.connect(device, line);
}

void EepromLink::close(const std::function<void(const QString &)> &line)
{
    m_connection.disconnect(line);
}

ChipResult EepromLink::run(const QVector<Transfer> &transfers, QVector<QByteArray> *in)
{
    in->clear();
    if (!m_connection.isOpen())
        return ChipResult::failure(ChipStatus::IoFailure,
                                   QCoreApplication::translate("ChipEngine", "not connected"));
    m_adapterGone = false;
    for (int first = 0; first < transfers.size(); first += transfersInFlight) {
        const int last = std::min(transfers.size(), first + transfersInFlight);
        const auto pending = std::make_shared<Pending>();
        std::vector<std::unique_ptr<Urb>> urbs;
        bool submitFailed = false;
        int submitError = 0;
        auto submit = [&](unsigned char endpoint, const QByteArray &data, int length) {
            auto urb = std::make_unique<Urb>();
            urb->pending = pending;
            urb->buffer = data.isEmpty() ? QByteArray(length, char(0)) : data;
            urb->t = libusb_alloc_transfer(0);
            libusb_fill_bulk_transfer(urb->t, m_connection.handle(), endpoint,
                                      reinterpret_cast<unsigned char *>(urb->buffer.data()),
                                      urb->buffer.size(), onDone, urb.get(), urbTimeoutMs);
            submitError = libusb_submit_transfer(urb->t);
            if (submitError == 0) {
                ++pending->outstanding;
            } else {
                submitFailed = true;
                urb->done = true; // never in libusb's hands: free to go
            }
            urbs.push_back(std::move(urb));
        };
        for (int k = first; k < last && !submitFailed; ++k) {
            for (int n = 0; n < transfers[k].inLengths.size() && !submitFailed; ++n)
                submit(ch341::bulkInEndpoint, QByteArray(), spi::packetSize);
            if (!submitFailed)
                submit(ch341::bulkOutEndpoint, transfers[k].out, 0);
        }
        bool cancelling = false;
        const auto cancelRest = [&] {
            cancelling = true;
            for (auto &u : urbs) {
                if (!u->done)
                    libusb_cancel_transfer(u->t);
            }
        };
        if (submitFailed)
            cancelRest();
        // One failed transfer dooms the run: the others are cancelled rather than waited out
        // one time-out each. Every transfer must come back before its buffer goes.
        QElapsedTimer drained;
        drained.start();
        while (pending->outstanding > 0 && drained.elapsed() < drainBoundMs) {
            timeval tv = {0, 100000};
            const int rc = m_connection.handleEvents(&tv);
            if (rc < 0 && rc != LIBUSB_ERROR_INTERRUPTED)
                break;
            if (!cancelling && pending->failedStatus != LIBUSB_TRANSFER_COMPLETED)
                cancelRest();
        }
        const bool failed = submitFailed || pending->outstanding > 0 ||
                            pending->failedStatus != LIBUSB_TRANSFER_COMPLETED;
        for (auto &u : urbs) {
            if (!failed && u->t->endpoint == ch341::bulkInEndpoint)
                in->append(u->buffer.left(u->t->actual_length));
            if (u->done)
                libusb_free_transfer(u->t);
            else
                u.release(); // still owned by libusb: leaked rather than freed under it
        }
        if (failed) {
            in->clear();
            m_adapterGone = submitError == LIBUSB_ERROR_NO_DEVICE ||
                            pending->failedStatus == LIBUSB_TRANSFER_NO_DEVICE;
            return ChipResult::failure(
                ChipStatus::IoFailure,
                m_adapterGone
                    ? QCoreApplication::translate("ChipEngine", "the adapter was disconnected; "
                                                                "plug it in again and retry")
                    : QCoreApplication::translate("ChipEngine",
                                                  "a USB transfer to the adapter failed; "
                                                  "check the cable and try again"));
        }
    }
    return ChipResult::success();
}
