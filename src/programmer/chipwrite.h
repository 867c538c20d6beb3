#ifndef CHIPWRITE_H
#define CHIPWRITE_H

#include "programmer/chipresult.h"

#include <cstdint>

struct ChipEvents;
struct EEPROM;

// Writes readbuf[0, length) to chip address offset: one page message per page (the first and
// last split at page borders), each followed by a 10 ms wait command. The connection must
// be open. Lines, progress and the cancel check go through events.
ChipResult writeFromStaging(const EEPROM &chip, uint32_t offset, uint32_t length,
                            const ChipEvents &events);

#endif // CHIPWRITE_H
