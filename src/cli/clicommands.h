#ifndef CLICOMMANDS_H
#define CLICOMMANDS_H

// chipquill-cli's commands on an EEPROM (24Cxx, 25xx/95xx, 93Cxx): list, info, and the chip
// commands with their range, image file and summary line.

#include "cli/clioptions.h"
#include "programmer/chipfamily.h"
#include "programmer/eeprom.h"

#include <QCommandLineParser>
#include <QString>

int listChips();
int info(const QString &device, bool deviceGiven, const EEPROM *chip);
// read, write, verify, compare, erase, blank and checksum on the chosen EEPROM: a 24Cxx,
// 25xx/95xx or 93Cxx.
int eepromCommand(const QCommandLineParser &parser, const Options &o, const QString &command,
                  const ChosenChip &chip);

#endif // CLICOMMANDS_H
