#ifndef CHIPOPERATION_H
#define CHIPOPERATION_H

// The frame every chip operation runs in, for every chip family and for the window,
// chipquill-cli and the tests alike. Work on a chosen chip goes through runOnChip
// (chipfamily.h), which runs these frames underneath; they are called directly only for what
// the family interface does not cover (a flash's status registers, an adapter's probe).
//
//     configure -> connect -> presence -> operation -> close
//
//     ChipSettings settings;                 // device, bus speed, fast write, verify
//     const ChipResult result = runChipOperation(settings, events, [&](ChipSession &s) {
//         return s.read(chip, 0, chip.size, &image);   // checks the chip answers first
//     });
//
// The EEPROM session's own operations check the chip's presence before any data moves. An SPI
// flash runs the same way through runFlashOperation; there the operation starts with
// SpiSession::prepareChip (or detect), which reads the chip's ID first.
//
// A failure's message, which carries what to check, is also reported through events.line just
// before the close report, so a status window shows the same words the command line prints. A
// stop on request reports no such line: the caller says how far it got.

#include "programmer/chipresult.h"
#include "programmer/chipsession.h"
#include "programmer/spisession.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

struct ChipSettings
{
    // A port path or a device node; empty: the adapter with the lowest port path, named in a
    // line when there are several.
    QString device;
    // A part number's row: its own bus speed (up to 400 kHz) and acknowledge polling, unless
    // busSpeedKHz or fastWrite below say otherwise.
    const EEPROM *part = nullptr;
    // Unset: the part's (or the session's defaults: 100 kHz, the fixed wait).
    std::optional<int> busSpeedKHz;
    std::optional<bool> fastWrite;
    bool verifyAfterWrite = true;
    // Compares the socket with the chosen type before read, write and erase; a mismatch asks
    // events.mismatch whether to go on.
    bool chipCheck = false;

    // SPI flash only: run on a 1.8 V part (a 1.8 V adapter is in use), and clear block
    // protection before write and erase instead of refusing to run (without it, runOnChip
    // asks events.clearProtection when that is set).
    bool allowLowVoltage = false;
    bool unprotect = false;
    // Leave the protection cleared afterwards instead of putting it back.
    bool keepUnprotected = false;
    // Read a flash once, without the second read that checks the clip's contact.
    bool singleRead = false;

    // Nanoseconds on a monotonic clock for the busy and write-cycle bounds; unset: the
    // system's. Tests hand in the virtual chip's time.
    std::function<qint64()> clock;

    // 16-bit chips (93Cxx x16): words go to the image low byte first instead of as the chip
    // sends them (high byte first).
    bool littleEndianWords = false;
};

// Runs op on a connected session and closes it again, whatever happened. *connected (when
// given) tells whether the adapter was connected, so a window can show which picture applies.
ChipResult runChipOperation(const ChipSettings &settings, const ChipEvents &events,
                            const std::function<ChipResult(ChipSession &)> &op,
                            bool *connected = nullptr);

// The same frame around an SPI flash operation.
ChipResult runFlashOperation(const ChipSettings &settings, const ChipEvents &events,
                             const std::function<ChipResult(SpiSession &)> &op,
                             bool *connected = nullptr);

// Port paths in the order of the bus: 1-1.2 before 1-1.10 before 2-1.
QStringList sortedPortPaths(QStringList paths);

// What the frames above share, for a family's own session (runOnChip's cases): the adapter to
// use (settings.device, else the lowest port path, named in a line when there are several),
// and connect -> op -> failure line -> close around a configured session.
QString chooseAdapter(const ChipSettings &settings, const ChipEvents &events);

namespace chipframe {
bool stoppedBeforeOpening(const ChipEvents &events, ChipResult *result);
void reportFailure(const ChipEvents &events, const ChipResult &result);
} // namespace chipframe

template <typename Session>
ChipResult runInFrame(Session &session, const ChipEvents &events,
                      const std::function<ChipResult(Session &)> &op, bool *connected = nullptr)
{
    if (connected)
        *connected = false;
    ChipResult result;
    if (chipframe::stoppedBeforeOpening(events, &result))
        return result;
    result = session.open();
    if (result.ok()) {
        if (connected)
            *connected = true;
        result = op(session);
    }
    chipframe::reportFailure(events, result);
    session.close();
    return result;
}

#endif // CHIPOPERATION_H
