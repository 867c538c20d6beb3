#include "programmer/serialeepromframe.h"

#include "programmer/ch341a.h"
#include "programmer/chipoperation.h"
#include "programmer/microwiresession.h"
#include "programmer/spieepromsession.h"

#include <QCoreApplication>

namespace {

// The adapter to use: the one asked for, else the lowest port path, named when there are several.
QString chooseDevice(const ChipSettings &settings, const ChipEvents &events)
{
    if (!settings.device.isEmpty())
        return settings.device;
    const QStringList ports = sortedPortPaths(ch341PortPaths());
    if (ports.size() <= 1)
        return QString();
    const QString text = QCoreApplication::translate(
                             "ChipOperation", "%1 CH341A adapters found; using the one at %2")
                             .arg(ports.size())
                             .arg(ports.first());
    if (events.line)
        events.line(text);
    else if (events.diagnostic)
        events.diagnostic(text + QLatin1Char('\n'));
    return ports.first();
}

template <typename Session>
ChipResult framed(Session &session, const ChipSettings &settings, const ChipEvents &events,
                  const std::function<ChipResult(Session &)> &work, bool *connected)
{
    if (connected)
        *connected = false;
    // A stop asked for before the adapter is reached ends here, with nothing sent.
    if (events.cancelled && events.cancelled())
        return ChipResult::failure(
            ChipStatus::Interrupted,
            QCoreApplication::translate("ChipOperation", "stopped before the adapter was opened"));
    session.setDevice(chooseDevice(settings, events));
    ChipResult result = session.open();
    if (result.ok()) {
        if (connected)
            *connected = true;
        result = work(session);
    }
    if (!result.ok() && result.status != ChipStatus::Interrupted && events.line &&
        !result.message.isEmpty())
        events.line(result.message.at(0).toUpper() + result.message.mid(1));
    session.close();
    return result;
}

template <typename Session>
ChipResult prepareAndWork(Session &session, const std::function<ChipResult(ChipFamily &)> &work)
{
    const ChipResult prepared = session.prepare();
    return prepared.ok() ? work(session) : prepared;
}

} // namespace

ChipResult runOnSpiEeprom(const ChosenChip &chip, const ChipSettings &settings,
                          const ChipEvents &events,
                          const std::function<ChipResult(ChipFamily &)> &work, bool *connected)
{
    SpiEepromSession session(chip.spiEeprom, settings, events);
    return framed<SpiEepromSession>(
        session, settings, events, [&](SpiEepromSession &s) { return prepareAndWork(s, work); },
        connected);
}

ChipResult runOnMicrowire(const ChosenChip &chip, const ChipSettings &settings,
                          const ChipEvents &events,
                          const std::function<ChipResult(ChipFamily &)> &work, bool *connected)
{
    MicrowireSession session(chip.microwire, settings, events);
    return framed<MicrowireSession>(
        session, settings, events, [&](MicrowireSession &s) { return prepareAndWork(s, work); },
        connected);
}

ChipResult detectSpiEeprom(const ChipSettings &settings, const ChipEvents &events,
                           SpiEepromFinding *found, bool *connected)
{
    SpiEepromSession session(nullptr, settings, events);
    ChipResult detected;
    const ChipResult r = framed<SpiEepromSession>(
        session, settings, events,
        [&](SpiEepromSession &s) {
            detected = s.detect(found);
            // The detection's own outcome is looked at by the caller, not by the frame.
            return ChipResult::success();
        },
        connected);
    return r.ok() ? detected : r;
}
