#ifndef CHIPCHOICE_H
#define CHIPCHOICE_H

// The window's side of choosing the right chip: a chip label that may be a part number, the
// questions before an operation on a chip that does not look like the chosen one, and the
// findings of Detect.

#include "programmer/eeprom.h"

#include <QString>
#include <QStringList>

class QWidget;
class ChipSession;

// The chip of a type label: one of the Select list, the 24c1024, the 24cm02 or a part number.
bool chipForLabel(const QString &label, EEPROM *chip);
// Size of that chip, 0 for a label that names none.
uint32_t chipSizeForLabel(const QString &label);

// The socket does not match the chosen type: true when the user goes on anyway.
bool confirmChipMismatch(QWidget *parent, const QString &found);
// The opened file's size chose the type: true when the user wants to write with it.
bool confirmTypeFromFile(QWidget *parent, const QString &type, qint64 fileSize);

// A 93Cxx whose ORG pin sets the word width: asks which (no guess). 8 or 16, 0 on Cancel.
int askOrganisation(QWidget *parent, const QString &part);

// Runs the detection on an open session and returns its lines for the status window; *type
// (when given) gets the generic type it found, empty when the size could not be told.
QStringList detectionLines(ChipSession &session, QString *type = nullptr);

#endif // CHIPCHOICE_H
