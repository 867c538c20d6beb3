#ifndef SAFESAVE_H
#define SAFESAVE_H

#include <QString>
#include <functional>

class QFile;

// Suffix of the file a save writes first, beside its target.
constexpr char temporarySuffix[] = ".~tmp";

// Replaces target with what writeTo puts into a fresh temporary file beside it. The bytes
// reach the disk before one rename swaps them in, so a failure at any step leaves the old
// target as it was and removes the temporary file. writeTo gets the temporary file opened
// write-only and returns whether everything was written.
bool saveThroughTemporary(const QString &target, const std::function<bool(QFile &)> &writeTo);

#endif // SAFESAVE_H
