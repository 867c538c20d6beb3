#ifndef CLISTOP_H
#define CLISTOP_H

// How chipquill-cli stops on Ctrl+C, SIGTERM and SIGHUP: the request is kept, a chip operation
// looks at it between blocks and pages, and the exit code is 128 + the signal's number.

#include "programmer/chipresult.h"

#include <QString>

bool stopRequested();
// 128 + the signal's number, as a shell reports a program ended by it.
int stopExitCode();

// While one lives a chip operation runs: a signal handler then says how it stops.
class ChipWork
{
public:
    ChipWork();
    ~ChipWork();
    ChipWork(const ChipWork &) = delete;
    ChipWork &operator=(const ChipWork &) = delete;
};
// Whether a progress bar occupies the terminal's line (a stop's words start on a new one).
void setProgressLineDrawn(bool drawn);
// Told true while a flash chip erase runs, which a stop cannot end.
void setUnstoppableRunning(bool running);

// A chip operation that stopped on request: how far it got, what that means for the data, and
// the exit code of the signal that asked.
int stopped(const ChipResult &result, const QString &consequence);
int interrupted(const ChipResult &result);

#endif // CLISTOP_H
