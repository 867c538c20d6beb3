#include "cli/clistop.h"

#include "cli/cli.h"
#include "cli/climessages.h"

#include <csignal>
#include <unistd.h>

namespace {

// The first of SIGINT, SIGTERM and SIGHUP that arrived, and how many did.
volatile sig_atomic_t stopSignal = 0;
volatile sig_atomic_t stopRequests = 0;
// Set while a chip operation runs (the handler then says how it stops) and while its
// progress bar occupies the terminal's line.
volatile sig_atomic_t chipWorking = 0;
volatile sig_atomic_t progressLine = 0;
// Set while a flash chip erase runs: nothing can stop it once sent.
volatile sig_atomic_t chipEraseRunning = 0;

void onStopSignal(int sig)
{
    if (stopSignal == 0)
        stopSignal = sig;
    // The operation looks at the request between blocks and pages; a page under way is
    // always finished, however often a stop is asked for.
    if (chipWorking) {
        static const char first[] = "chipquill-cli: stopping after the current block or page\n";
        static const char again[] = "chipquill-cli: still finishing the current block or page\n";
        static const char erasing[] =
            "chipquill-cli: a chip erase cannot be stopped; stopping once it has finished\n";
        if (progressLine)
            (void)!write(STDERR_FILENO, "\n", 1);
        if (chipEraseRunning)
            (void)!write(STDERR_FILENO, erasing, sizeof erasing - 1);
        else if (stopRequests == 0)
            (void)!write(STDERR_FILENO, first, sizeof first - 1);
        else
            (void)!write(STDERR_FILENO, again, sizeof again - 1);
    }
    stopRequests = stopRequests + 1;
}

} // namespace

bool stopRequested()
{
    return stopSignal != 0;
}

int stopExitCode()
{
    return 128 + (stopSignal != 0 ? int(stopSignal) : SIGINT);
}

ChipWork::ChipWork()
{
    chipWorking = 1;
}

ChipWork::~ChipWork()
{
    chipWorking = 0;
    progressLine = 0;
}

void setProgressLineDrawn(bool drawn)
{
    progressLine = drawn ? 1 : 0;
}

void setUnstoppableRunning(bool running)
{
    chipEraseRunning = running ? 1 : 0;
}

// A chip operation that stopped on request: how far it got, what that means for the data, and
// the exit code of the signal that asked.
int stopped(const ChipResult &result, const QString &consequence)
{
    printErr(QStringLiteral("interrupted: %1; %2").arg(result.message, consequence));
    return stopExitCode();
}

int interrupted(const ChipResult &result)
{
    return stopped(result, QStringLiteral("the adapter is closed"));
}

void installInterruptHandler()
{
    // No SA_RESTART: a wait for input or for a FIFO's reader must end when a stop is asked
    // for, and every wait of the program checks the request when it wakes.
    struct sigaction sa = {};
    sa.sa_handler = onStopSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;
    for (const int sig : {SIGINT, SIGTERM, SIGHUP})
        sigaction(sig, &sa, nullptr);
    // A full disk or a file size limit is an error to report, not a reason to die silently.
    std::signal(SIGXFSZ, SIG_IGN);
}
