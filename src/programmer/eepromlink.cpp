#include "programmer/eepromlink.h"

#include "programmer/spibatch.h"
#include "programmer/spistream.h"

#include <QCoreApplication>

namespace {

// As many packets in flight as the flash reads keep: the adapter never waits for the host.
constexpr int packetsInFlight = 512;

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
    QVector<spi::Batch::Transfer> out;
    out.reserve(transfers.size());
    for (const Transfer &t : transfers)
        out.append({t.out, t.inLengths});
    const spi::BatchOutcome outcome =
        spi::runTransfers(m_connection, out, packetsInFlight, false, in);
    if (outcome.ok)
        return ChipResult::success();
    m_adapterGone = outcome.adapterGone;
    return ChipResult::failure(
        ChipStatus::IoFailure,
        m_adapterGone
            ? QCoreApplication::translate("ChipEngine", "the adapter was disconnected; "
                                                        "plug it in again and retry")
            : QCoreApplication::translate("ChipEngine", "a USB transfer to the adapter failed; "
                                                        "check the cable and try again"));
}
