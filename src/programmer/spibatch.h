#ifndef SPIBATCH_H
#define SPIBATCH_H

// Moving a Batch of SPI traffic over the USB link: its transfers go out with many in flight, so
// the adapter never waits for the host between them, and every IN packet comes back in order.

#include "programmer/ch341connection.h"
#include "programmer/spistream.h"

#include <QByteArray>
#include <QVector>

namespace spi {

struct BatchOutcome
{
    bool ok = true;
    bool adapterGone = false; // the failure was the adapter going away
    bool stalled = false;     // an OUT transfer stalled: the adapter refused it
};

// Sends transfers with at most packetsInFlight OUT packets in flight at once (at least one
// transfer). With probeFirst the first transfer goes out alone, so a refusal of its kind
// leaves nothing else sent behind it. *in gets every IN packet in order, and is empty when
// the outcome is a failure.
BatchOutcome runTransfers(const Ch341Connection &connection, const QVector<Batch::Transfer> &out,
                          int packetsInFlight, bool probeFirst, QVector<QByteArray> *in);

} // namespace spi

#endif // SPIBATCH_H
