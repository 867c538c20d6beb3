#ifndef SAFESAVE_H
#define SAFESAVE_H

#include <QByteArray>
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

// What a name given for output refers to, symbolic links followed.
enum class OutputKind
{
    File,   // a regular file, or a new name in a folder this process may write
    Stream, // a FIFO or a character device: written into as it is, never replaced
    Refused // anything else, or a place that cannot be written; the reason is in error
};

// Looks at target before any work is done for it, so that a save that cannot succeed is
// known before the data exists.
OutputKind checkOutputTarget(const QString &target, QString *error);

// Writes data into a FIFO or a character device, as a shell's redirection would. Waits for a
// reader of a FIFO; a signal that interrupts the wait or a write ends it with EINTR's text.
bool writeToStream(const QString &target, const QByteArray &data, QString *error);

#endif // SAFESAVE_H
