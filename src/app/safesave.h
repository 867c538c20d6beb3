#ifndef SAFESAVE_H
#define SAFESAVE_H

#include <QString>
#include <functional>

class QFile;

// Suffix of the file a save writes first, beside its target.
constexpr char temporarySuffix[] = ".~tmp";

// Replaces target with what writeTo puts into a fresh temporary file beside it, so that a
// failure at any step leaves the old target as it was. The bytes reach the disk before they
// replace the target. writeTo gets the temporary file opened write-only and returns whether
// everything was written.
//
// The target keeps what makes it the user's file: a symbolic link stays and the file it
// points to is saved; owner, group and mode are kept; a file with several hard links, or
// one whose owner this process cannot give a new file, is written in place once the new
// content is complete and flushed in the temporary file. Only a regular file (or a name not
// yet taken) can be a target.
//
// writtenPath receives the file actually written (the link's target for a link); error
// receives the reason of a failure.
bool saveThroughTemporary(const QString &target, const std::function<bool(QFile &)> &writeTo,
                          QString *writtenPath = nullptr, QString *error = nullptr);

#endif // SAFESAVE_H
