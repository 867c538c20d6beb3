#ifndef CHIPWRITE_H
#define CHIPWRITE_H

#include "programmer/chipack.h"
#include "programmer/chipresult.h"

#include <cstdint>
#include <functional>

class Ch341Connection;
struct ChipEvents;
struct EEPROM;

struct WriteMode
{
    // Poll the chip's acknowledge after each page instead of the fixed 10 ms wait: the first
    // poll goes with the page after the part's typical write time, then polls follow in short
    // steps until the chip answers or the bound on clock has passed.
    bool fast = false;
    // The monotonic clock the bound is measured on; empty: the steady clock.
    MonotonicClock clock;
    // The line that opens the write ("Writting to EEPROM", or the erase's).
    const char *title = "Writting to EEPROM";
    // Called before each page is sent (stored false) and once it is stored (true), with its
    // chip address and length: a result that is not ok stops the write there with that
    // result; *skip set before sending leaves the page out. It may use the staging buffer if it
    // puts the image back.
    std::function<ChipResult(uint32_t page, uint32_t length, bool stored, bool *skip)> eachPage;
};

// Writes the first length bytes of link's staging buffer to chip address offset: one page message
// per page (the first and last split at page borders), each followed by a 10 ms wait command, or in
// fast mode by acknowledge polls, over the open connection link. Lines, progress and the cancel
// check go through events.
// The wait before the first acknowledge poll after a page: about four fifths of the part's
// longest write cycle, at least 1 ms.
int typicalWriteMs(const EEPROM &chip);

ChipResult writeFromStaging(const Ch341Connection &link, const EEPROM &chip, uint32_t offset,
                            uint32_t length, const ChipEvents &events,
                            const WriteMode &mode = WriteMode());

#endif // CHIPWRITE_H
