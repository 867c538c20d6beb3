#include "programmer/spibatch.h"

#include "programmer/ch341a.h"

#include <QElapsedTimer>

#include <libusb.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace spi {

namespace {

constexpr unsigned int urbTimeoutMs = 2000;
// How long a run of transfers may take to come back in all, far beyond their time-out.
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

int packetsOf(const Batch::Transfer &t)
{
    return (t.out.size() + packetSize - 1) / packetSize;
}

} // namespace

BatchOutcome runTransfers(const Ch341Connection &connection, const QVector<Batch::Transfer> &out,
                          int packetsInFlight, bool probeFirst, QVector<QByteArray> *in)
{
    in->clear();
    BatchOutcome outcome;
    for (int first = 0; first < out.size();) {
        // The run: whole transfers up to the packets allowed in flight, at least one.
        int last = first + 1;
        int packets = packetsOf(out[first]);
        const bool alone = probeFirst && first == 0;
        while (!alone && last < out.size() && packets + packetsOf(out[last]) <= packetsInFlight)
            packets += packetsOf(out[last++]);
        const auto pending = std::make_shared<Pending>();
        std::vector<std::unique_ptr<Urb>> urbs;
        bool submitFailed = false;
        int submitError = 0;
        auto submit = [&](unsigned char endpoint, const QByteArray &data, int length) {
            auto urb = std::make_unique<Urb>();
            urb->pending = pending;
            urb->buffer = data.isEmpty() ? QByteArray(length, char(0)) : data;
            urb->t = libusb_alloc_transfer(0);
            libusb_fill_bulk_transfer(urb->t, connection.handle(), endpoint,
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
            for (int n = 0; n < out[k].inLengths.size() && !submitFailed; ++n)
                submit(ch341::bulkInEndpoint, QByteArray(), packetSize);
            if (!submitFailed)
                submit(ch341::bulkOutEndpoint, out[k].out, 0);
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
            const int rc = connection.handleEvents(&tv);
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
            outcome.ok = false;
            outcome.adapterGone = submitError == LIBUSB_ERROR_NO_DEVICE ||
                                  pending->failedStatus == LIBUSB_TRANSFER_NO_DEVICE;
            outcome.stalled = pending->failedStatus == LIBUSB_TRANSFER_STALL;
            if (outcome.stalled)
                libusb_clear_halt(connection.handle(), ch341::bulkOutEndpoint);
            return outcome;
        }
        first = last;
    }
    return outcome;
}

} // namespace spi
