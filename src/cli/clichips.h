#ifndef CLICHIPS_H
#define CLICHIPS_H

// chipquill-cli's part numbers, detect command and chip check.

#include "programmer/chipoperation.h"
#include "programmer/chipsession.h"

#include <QString>

// The chip of -c: a generic type, the 24cm02 or a part number (case ignored). false with the
// message, naming the closest known names of both families, when nothing matches (the name
// shown as shownName).
bool chipFromName(const QString &name, const QString &shownName, EEPROM *chip, QString *message);

// -c auto: the flash is asked for its ID first, then the I2C bus is searched for an EEPROM.
// Returns 0 with *name left as it is when a flash answered (the flash commands detect it
// again), or set to the EEPROM type found; otherwise the exit code after its message (5:
// nothing answers, 9: an EEPROM whose type cannot be told). Nothing is written.
int resolveAutoChip(const ChipSettings &settings, const ChipEvents &events, bool quiet,
                    QString *name);

// detect: which chip is in the socket, without writing. Prints the findings on standard output;
// returns the exit code (5 when nothing answers).
// It runs in the operation frame with the given settings and events (stops, diagnostics).
int detectCommand(const ChipSettings &settings, const ChipEvents &events);

// What a mismatch of the socket and the chosen chip does: without force the operation stops
// (exit code 9); with force it is reported on standard error and the operation goes on.
std::function<bool(const QString &)> mismatchAnswer(bool force);

#endif // CLICHIPS_H
