/*
 * Builds the session for the chosen 25xx or 93Cxx chip on the adapter that chooseAdapter picks.
 * The session then goes to runInFrame with work that runs only after prepare succeeds.
 * detectSpiEeprom uses a session with no chip and keeps detection's result apart from the frame's.
 */
#include "programmer/serialeepromframe.h"

#include "programmer/chipoperation.h"
#include "programmer/microwiresession.h"
#include "programmer/spieepromsession.h"

namespace {

template <typename Session>
ChipResult prepareAndWork(Session &session, const std::function<ChipResult(ChipFamily &)> &work)
{
    const ChipResult prepared = session.prepare();
    // A failed prepare is returned unchanged and work is never called.
    return prepared.ok() ? work(session) : prepared;
}

} // namespace

ChipResult runOnSpiEeprom(const ChosenChip &chip, const ChipSettings &settings,
                          const ChipEvents &events,
                          const std::function<ChipResult(ChipFamily &)> &work, bool *connected)
{
    SpiEepromSession session(chip.spiEeprom, settings, events);
    session.setDevice(chooseAdapter(settings, events));
    return runInFrame<SpiEepromSession>(
        session, events, [&](SpiEepromSession &s) { return prepareAndWork(s, work); }, connected);
}

ChipResult runOnMicrowire(const ChosenChip &chip, const ChipSettings &settings,
                          const ChipEvents &events,
                          const std::function<ChipResult(ChipFamily &)> &work, bool *connected)
{
    MicrowireSession session(chip.microwire, settings, events);
    session.setDevice(chooseAdapter(settings, events));
    return runInFrame<MicrowireSession>(
        session, events, [&](MicrowireSession &s) { return prepareAndWork(s, work); }, connected);
}

ChipResult detectSpiEeprom(const ChipSettings &settings, const ChipEvents &events,
                           SpiEepromFinding *found, bool *connected)
{
    // Detection has no chosen chip, so the session is built with nullptr.
    SpiEepromSession session(nullptr, settings, events);
    session.setDevice(chooseAdapter(settings, events));
    ChipResult detected;
    const ChipResult r = runInFrame<SpiEepromSession>(
        session, events,
        [&](SpiEepromSession &s) {
            detected = s.detect(found);
            // The detection's own outcome is looked at by the caller, not by the frame.
            return ChipResult::success();
        },
        connected);
    // The frame's own failure comes first; only after the frame succeeds does the caller see
    // detect's result, which may itself be a failure.
    return r.ok() ? detected : r;
}
