#include "programmer/chipsizes.h"

#include "programmer/eeprom.h"
#include "programmer/eepromparts.h"
#include "programmer/spiparts.h"

#include <algorithm>

qint64 largestFlashSize()
{
    qint64 largest = 0;
    for (const spi::Part &part : spi::parts())
        largest = std::max<qint64>(largest, part.size);
    return largest;
}

qint64 largestChipSize()
{
    qint64 largest = largestFlashSize();
    for (int i = 0; i < chipTypeCount; ++i)
        largest = std::max<qint64>(largest, eepromlist[i].size);
    for (int i = 0; i < eepromPartCount(); ++i)
        largest = std::max<qint64>(largest, eepromParts()[i].size);
    return largest;
}

qint64 smallestChipHolding(qint64 size)
{
    qint64 best = -1;
    const auto consider = [&](qint64 chip) {
        if (chip >= size && (best < 0 || chip < best))
            best = chip;
    };
    for (int i = 0; i < chipTypeCount; ++i)
        consider(eepromlist[i].size);
    for (const spi::Part &part : spi::parts())
        consider(part.size);
    return best < 0 ? size : best;
}
