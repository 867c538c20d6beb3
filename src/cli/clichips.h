#ifndef CLICHIPS_H
#define CLICHIPS_H

// chipquill-cli's part numbers, detect command and chip check.

#include "programmer/chipoperation.h"
#include "programmer/chipsession.h"
#include "programmer/microwireparts.h"

#include <QString>

#include <optional>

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

// -c naming a 93Cxx part ("93LC66B") or size class ("93c66", taken as its first ORG-pin part)
// with --org (0: not given, else 8 or 16). nullopt when the name is no 93Cxx; otherwise 0 with
// *chip set, or the exit code after the message (the width an ORG-pin part needs, or a width
// the part does not have).
std::optional<int> microwireChoice(const QString &name, int orgBits, microwire::Chip *chip);

#endif // CLICHIPS_H
