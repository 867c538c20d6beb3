#ifndef CLICHIPS_H
#define CLICHIPS_H

// chipquill-cli's part numbers, detect command and chip check.

#include "programmer/chipoperation.h"
#include "programmer/chipsession.h"

#include <QString>

// The chip of -c: a generic type, the 24cm02 or a part number (case ignored). false with the
// message, naming the closest known names, when nothing matches (the name shown as shownName).
bool chipFromName(const QString &name, const QString &shownName, EEPROM *chip, QString *message);

// detect: which chip is in the socket, without writing. Prints the findings on standard output;
// returns the exit code (5 when nothing answers).
// It runs in the operation frame with the given settings and events (stops, diagnostics).
int detectCommand(const ChipSettings &settings, const ChipEvents &events);

// What a mismatch of the socket and the chosen chip does: without force the operation stops
// (exit code 9); with force it is reported on standard error and the operation goes on.
std::function<bool(const QString &)> mismatchAnswer(bool force);

#endif // CLICHIPS_H
