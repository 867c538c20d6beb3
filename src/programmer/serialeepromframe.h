#ifndef SERIALEEPROMFRAME_H
#define SERIALEEPROMFRAME_H

// The operation frame of the 25xx and 93Cxx EEPROMs, whose sessions are families themselves:
// the adapter choice, a stop before connecting, connect, prepare (presence first), the work,
// the failure line, close.

#include "programmer/chipfamily.h"

#include <functional>

ChipResult runOnSpiEeprom(const ChosenChip &chip, const ChipSettings &settings,
                          const ChipEvents &events,
                          const std::function<ChipResult(ChipFamily &)> &work, bool *connected);
ChipResult runOnMicrowire(const ChosenChip &chip, const ChipSettings &settings,
                          const ChipEvents &events,
                          const std::function<ChipResult(ChipFamily &)> &work, bool *connected);

struct SpiEepromFinding;
// Detect's step for a 25xx EEPROM: NoChip when nothing toggles its write-enable latch.
ChipResult detectSpiEeprom(const ChipSettings &settings, const ChipEvents &events,
                           SpiEepromFinding *found, bool *connected);

#endif // SERIALEEPROMFRAME_H
