#ifndef CHIPSIZES_H
#define CHIPSIZES_H

// The sizes of every chip family's parts together: the limit of an image file read without a
// chosen chip, and the chip an image fills up to.

#include <QtGlobal>

// The largest part of any family.
qint64 largestChipSize();
// The largest SPI flash part.
qint64 largestFlashSize();
// The smallest generic EEPROM type or flash part that holds size bytes; size itself beyond
// the largest.
qint64 smallestChipHolding(qint64 size);

#endif // CHIPSIZES_H
