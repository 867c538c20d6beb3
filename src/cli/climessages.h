#ifndef CLIMESSAGES_H
#define CLIMESSAGES_H

// How chipquill-cli reports a failure and repeats what it was given, shared by the commands of
// both chip families: one line on the standard error stream, the exit code of its ChipStatus.

#include "programmer/chipresult.h"

#include <QString>
#include <cstdint>
#include <optional>

// "chipquill-cli: text" as one line, whatever the text holds.
void printErr(const QString &text);
// An argument the program rejects, as it is repeated in a message: quoted, at most 64
// characters and no control characters, so a pasted image or a stray newline stays a line.
QString quoted(const QString &text);
// Prints the result's message and returns its exit code.
int fail(const ChipResult &result);
// A request that cannot be carried out as given (exit code 2), with the way out in the text.
int refuse(const QString &text);
// A decimal or 0x hex number of at most 32 bits; *tooLarge tells a number too large for that
// from text that is no number.
std::optional<uint32_t> parseNumber(const QString &text, bool *tooLarge);
// "0x" and at least width hex digits.
QString hex(uint32_t value, int width = 4);

#endif // CLIMESSAGES_H
