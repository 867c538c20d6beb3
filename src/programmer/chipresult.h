#ifndef CHIPRESULT_H
#define CHIPRESULT_H

// The outcome of a chip operation. Each status is also the exit code of chipquill-cli, so a
// script sees exactly what the engine saw; the table below is what --help and the README say.

#include <QString>

enum class ChipStatus : int
{
    Ok = 0,
    Differs = 1,              // verify or compare: the chip and the image differ
    Usage = 2,                // the command line or the request cannot be carried out as given
    AdapterNotFound = 3,      // no CH341A on the bus (or none at the given port)
    AdapterNotAccessible = 4, // found, but no permission, or another program holds it
    NoChip = 5,               // no EEPROM acknowledged its address
    IoFailure = 6,            // a transfer to or from the chip failed
    NotBlank = 7,             // blank check: a byte is not 0xFF
    FileError = 8,            // an image file cannot be read or written (command line only)
    ChipMismatch = 9,         // the chip in the socket does not match the chosen type
    Protected = 10,           // the chip is write-protected and was not asked to clear it
    ContactFailure = 11,      // two reads of a flash differ: the clip touches badly
    Interrupted = 130,        // stopped on request after a whole block or page
};

struct ChipResult
{
    ChipStatus status = ChipStatus::Ok;
    QString message; // one line saying what failed and what to do; empty on success
    // Verify, compare and blank check: the bytes that differ (or are not 0xFF) and the chip
    // address of the first of them, -1 when none.
    uint32_t differences = 0;
    qint64 firstDifference = -1;

    bool ok() const { return status == ChipStatus::Ok; }
    static ChipResult success() { return {}; }
    static ChipResult failure(ChipStatus status, const QString &message)
    {
        ChipResult result;
        result.status = status;
        result.message = message;
        return result;
    }
};

constexpr int exitCode(ChipStatus status)
{
    return static_cast<int>(status);
}

struct ExitCodeInfo
{
    ChipStatus status;
    const char *meaning;
};

// Every status with its meaning, in exit-code order.
extern const ExitCodeInfo exitCodeTable[];
extern const int exitCodeCount;

#endif // CHIPRESULT_H
