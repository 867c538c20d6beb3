// Writes and reads a 24c512 through the virtual adapter with the program's own Write and
// Read actions and prints, for each, the program's wall and CPU time, the bus time the
// adapter model simulated, and the physical floor at 100 kHz. Then runs chipquill-cli read
// of the same chip as its own process: its wall and CPU time, the simulated bus time, and
// the time from the process start to its first USB transfer. Last, the simulated time of a
// 24c512 write in each mode: the fixed 10 ms wait, acknowledge polling at 100 and 400 kHz, each
// with and without the read-back, with and without the 1 ms each USB transfer costs.
#include "app/mainwindow.h"
#include "programmer/ch341a.h"
#include "programmer/chipsession.h"
#include "programmer/eeprom.h"
#include "programmer/eepromparts.h"
#include "virtualadapter.h"

#include <QApplication>
#include <QRandomGenerator>
#include <QSettings>
#include <QTemporaryDir>
#include <libusb.h>
#include <qhexedit.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

// Passed to posix_spawn in cliRead, so the child runs with this process's environment unchanged.
extern char **environ;

namespace {

// Bus clock of the Write and Read actions' floor; 65,536 bytes x 9 clocks / 100 kHz gives a read
// floor of 5.898 s.
constexpr double busHz = 100e3;
// Eight data bits plus the acknowledge bit for each byte on the I2C bus.
constexpr double clocksPerByte = 9;
constexpr int chipBytes = 65536;
constexpr int pageBytes = 32;
// Fixed wait per page; 2,048 pages x 10 ms is 20.48 s, so the write floor is 26.378 s.
constexpr double pageWait = 0.010;

// Process CPU time counts every thread of this process, so it includes the adapter model running
// in this process.
double cpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// One action's figures; urbs is the number of traffic entries logged since the records were
// cleared.
struct Figures
{
    double wall;
    double cpu;
    double simulated;
    int urbs;
    bool ok;
};

// Clears the traffic log first so urbs counts only this action; simulated time is a difference of
// two readings, so it does not depend on what the adapter's clock held before.
Figures measure(VirtualAdapter &adapter, const std::function<bool()> &action)
{
    adapter.clearRecords();
    const double sim0 = adapter.simulatedSeconds();
    const double cpu0 = cpuSeconds();
    const auto wall0 = std::chrono::steady_clock::now();
    const bool ok = action();
    const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - wall0;
    return {wall.count(), cpuSeconds() - cpu0, adapter.simulatedSeconds() - sim0,
            adapter.traffic().size(), ok};
}

void print(const char *what, const Figures &f, double floor)
{
    std::printf("%-6s %s\n", what, f.ok ? "" : "  (FAILED: image differs or action failed)");
    std::printf("  program wall time        %8.3f s\n", f.wall);
    std::printf("  program CPU time         %8.3f s  (includes the in-process adapter model)\n",
                f.cpu);
    std::printf("  simulated bus time       %8.3f s\n", f.simulated);
    std::printf("  physical floor           %8.3f s\n", floor);
    // Share of simulated time above the floor, e.g. 6.5 s over 5.898 s prints 10.2 %.
    std::printf("  protocol above the floor %8.1f %%\n", (f.simulated / floor - 1) * 100);
    // Wall time per transfer, guarded so zero transfers prints 0 rather than dividing by zero.
    std::printf("  USB transfers            %8d     (%.1f us wall each)\n", f.urbs,
                f.urbs ? f.wall / f.urbs * 1e6 : 0.0);
}

// Wall time of one libusb event poll with a 100 us time-out and nothing pending: the
// read loop pays this for every pass.
double idlePollMicros()
{
    constexpr int polls = 500;
    // Returns 0 when the adapter cannot be opened, so the printed figure then reads 0 us.
    if (init_ch341().ans_byte != 1)
        return 0;
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < polls; ++i) {
        // Zero seconds and 100 microseconds.
        timeval tv = {0, 100};
        libusb_handle_events_timeout(usbContext, &tv);
    }
    const std::chrono::duration<double, std::micro> spent = std::chrono::steady_clock::now() - t0;
    close_ch341a(devHandle);
    // Average over the polls, taken after the device is closed.
    return spent.count() / polls;
}

// Used in cliRead for the child's wall time and, against the first traffic entry's wallSeconds,
// for the time to its first transfer.
double monotonicSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// Zero and false by default, so a failed spawn returns a record with ok false and no times.
struct ProcessFigures
{
    double wall = 0;
    double cpu = 0;
    double simulated = 0;
    double toFirstTransfer = 0;
    bool ok = false;
};

// chipquill-cli read of the whole chip into a file, as a child process of this one (which
// runs under umockdev-wrapper, so the child finds the adapter through the same testbed).
ProcessFigures cliRead(VirtualAdapter &adapter, const QString &outFile, const QByteArray &image)
{
    ProcessFigures f;
    adapter.clearRecords();
    const double sim0 = adapter.simulatedSeconds();
    QByteArray program = QByteArrayLiteral(CHIPQUILL_CLI);
    QByteArray out = outFile.toLocal8Bit();
    // Writable arrays because posix_spawn takes non-const argument strings; the list ends with
    // nullptr.
    char read[] = "read", chip[] = "-c", type[] = "24c512", o[] = "-o", quiet[] = "-q";
    char *argv[] = {program.data(), read, chip, type, o, out.data(), quiet, nullptr};
    const double start = monotonicSeconds();
    pid_t pid = 0;
    if (posix_spawn(&pid, program.constData(), nullptr, nullptr, argv, environ) != 0)
        return f;
    int status = 0;
    rusage usage{};
    // Blocks until the child exits and fills usage with the child's own CPU time, not this
    // process's.
    wait4(pid, &status, 0, &usage);
    f.wall = monotonicSeconds() - start;
    // Seconds and microseconds are summed separately, e.g. 1 s + 0 s and 600,000 + 500,000 us give
    // 1 + 1.1 = 2.1 s.
    f.cpu = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
            double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
    f.simulated = adapter.simulatedSeconds() - sim0;
    const TrafficLog traffic = adapter.traffic();
    // With no traffic logged, the time to the first transfer stays 0.
    if (!traffic.isEmpty())
        f.toFirstTransfer = traffic.first().wallSeconds - start;
    QFile file(outFile);
    // Ok only if the child exited normally with status 0 and the file it wrote equals the image
    // byte for byte.
    f.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 && file.open(QIODevice::ReadOnly) &&
           file.readAll() == image;
    return f;
}

struct ModeFigures
{
    double simulated = 0;
    double transfers = 0; // the transfer charges' share of simulated
    bool ok = false;
};

// One full-chip write in the given mode; the chip is reset to 0xFF first, so the final comparison
// proves this write rather than an earlier one.
ModeFigures writeMode(VirtualAdapter &adapter, const QByteArray &image, bool fast, int kHz,
                      bool verify, double transferCost)
{
    adapter.setTransferCost(transferCost);
    adapter.chip().fill(0xFF);
    adapter.clearRecords();
    const double sim0 = adapter.simulatedSeconds();
    const double tr0 = adapter.transferSeconds();
    ChipSession session;
    session.setFastWrite(fast);
    session.setBusSpeed(kHz);
    session.setVerifyAfterWrite(verify);
    ModeFigures f;
    // Short-circuits: open is not tried if prepare fails, and no write if open fails.
    f.ok = session.prepare().ok() && session.open().ok() &&
           session.write(*findChipType(QStringLiteral("24c512")), 0, image).ok();
    // Closed before the clock is read, so the close's traffic counts toward this mode's time.
    session.close();
    f.simulated = adapter.simulatedSeconds() - sim0;
    f.transfers = adapter.transferSeconds() - tr0;
    // The write also fails when the model reports lost writes or protocol faults.
    f.ok = f.ok && adapter.chip().bytes() == image && adapter.lostWrites().isEmpty() &&
           adapter.protocolFaults().isEmpty();
    return f;
}

void printWriteModes(VirtualAdapter &adapter, const QByteArray &image)
{
    constexpr double writeCycle = 0.005; // the virtual chip's tWR
    const int pages = chipBytes / pageBytes;
    std::printf("\n24c512 write, simulated time (s); the chip's write cycle is %.0f ms\n",
                writeCycle * 1e3);
    std::printf("%-22s %-7s %10s %10s %10s %8s\n", "mode", "verify", "1 ms/xfer", "of it xfer",
                "no charge", "floor");
    struct Mode
    {
        const char *name;
        bool fast;
        int kHz;
    };
    // Fixed mode comes first: its rows fill fixedCharged and fixedFree, which the polling rows
    // divide by.
    const Mode modes[] = {{"fixed 10 ms, 100 kHz", false, 100},
                          {"ack polling, 100 kHz", true, 100},
                          {"ack polling, 400 kHz", true, 400}};
    double fixedCharged[2] = {};
    double fixedFree[2] = {};
    for (const Mode &m : modes) {
        for (int verify = 0; verify < 2; ++verify) {
            const ModeFigures charged =
                writeMode(adapter, image, m.fast, m.kHz, verify != 0, 0.001);
            const ModeFigures free = writeMode(adapter, image, m.fast, m.kHz, verify != 0, 0);
            // Bus time of moving the chip once, e.g. 5.898 s at 100 kHz and 1.475 s at 400 kHz.
            const double bus = chipBytes * clocksPerByte / (m.kHz * 1e3);
            // The read-back doubles the bus time; polling at 400 kHz with verify gives 2,048 x 5
            // ms + 2 x 1.475 s = 13.19 s.
            const double floor = pages * (m.fast ? writeCycle : pageWait) + bus * (1 + verify);
            if (!m.fast) {
                fixedCharged[verify] = charged.simulated;
                fixedFree[verify] = free.simulated;
            }
            std::printf("%-22s %-7s %10.3f %10.3f %10.3f %8.3f", m.name, verify ? "yes" : "no",
                        charged.simulated, charged.transfers, free.simulated, floor);
            if (m.fast) {
                // Ratio against the fixed-wait row with the same verify setting, once with and
                // once without the transfer charge.
                std::printf("   %.2fx / %.2fx of fixed", charged.simulated / fixedCharged[verify],
                            free.simulated / fixedFree[verify]);
            }
            std::printf("%s\n", charged.ok && free.ok ? "" : "  (FAILED)");
        }
    }
    std::printf("floor: fixed = 2,048 x 10 ms + bus time; polling = 2,048 x tWR + bus time; the\n"
                "verify adds the bus time of reading the chip once more\n");
    // Restores the 1 ms charge for the figures that follow.
    adapter.setTransferCost(0.001);
}

// Simulated time of one session action on a fresh adapter with the 1 ms transfer charge.
double simulatedSession(VirtualAdapter &adapter, const std::function<bool(ChipSession &)> &action,
                        const EEPROM *defaults, bool *ok)
{
    // Unlike writeMode, the clock is read only around the action and the session is closed
    // afterwards, so neither set-up nor close is counted.
    adapter.setTransferCost(0.001);
    adapter.clearRecords();
    ChipSession session;
    // The chip check is on, so a read here includes the check before it.
    session.setChipCheck(true);
    if (defaults)
        session.useChipDefaults(*defaults);
    const bool ready = session.prepare().ok() && session.open().ok();
    // Only the action: the connection's set-up is the same for every chip.
    const double sim0 = adapter.simulatedSeconds();
    *ok = ready && action(session);
    const double spent = adapter.simulatedSeconds() - sim0;
    session.close();
    return spent;
}

// A known part against the cautious generic type, and the cost of telling the chip.
void printPartFigures(VirtualAdapter &adapter, const QByteArray &image)
{
    // Puts the virtual 24c512 back in the socket after the write-mode runs; part is given as
    // defaults to its session, while the generic run gets none.
    adapter.setChip(QStringLiteral("24c512"));
    EEPROM part{};
    resolveChip(QStringLiteral("24LC512"), &part);
    const EEPROM &generic = *findChipType(QStringLiteral("24c512"));
    bool partOk = false;
    bool genericOk = false;
    const double partWrite = simulatedSession(
        adapter,
        [&](ChipSession &s) {
            s.setVerifyAfterWrite(false);
            return s.write(part, 0, image).ok() && adapter.chip().bytes() == image;
        },
        &part, &partOk);
    // Erased again so the generic write's comparison proves its own bytes.
    adapter.chip().fill(0xFF);
    const double genericWrite = simulatedSession(
        adapter,
        [&](ChipSession &s) {
            s.setVerifyAfterWrite(false);
            return s.write(generic, 0, image).ok() && adapter.chip().bytes() == image;
        },
        nullptr, &genericOk);
    std::printf("\n64 KiB write without the read-back, simulated time with 1 ms per transfer\n");
    std::printf("  24c512, fixed 10 ms, 32-byte pages, 100 kHz   %8.3f s%s\n", genericWrite,
                genericOk ? "" : "  (FAILED)");
    std::printf(
        "  24LC512, polling, 128-byte pages, 400 kHz     %8.3f s  %.2fx (goal <= 0.25x)%s\n",
        partWrite, partWrite / genericWrite, partOk ? "" : "  (FAILED)");

    std::printf(
        "\nsimulated bus time of telling the chip (goal <= 0.3 s each), 1 ms per transfer\n");
    // Each socket swaps the virtual chip; every chip but the 24c256 gets the image, so detection
    // sees filled and blank chips.
    for (const char *socket : {"24c02", "24c64", "24lc1025", "24c256"}) {
        VirtualAdapter &chip = adapter;
        chip.setChip(QString::fromLatin1(socket));
        if (QLatin1String(socket) != QLatin1String("24c256"))
            chip.chip().setBytes(image);
        bool detected = false;
        ChipFinding finding;
        const double detect = simulatedSession(
            chip, [&](ChipSession &s) { return s.detect(&finding).ok(); }, nullptr, &detected);
        EEPROM chosen{};
        // The 24lc1025 is resolved by its upper-case name; the others by the socket name as given.
        resolveChip(QLatin1String(socket) == QLatin1String("24lc1025")
                        ? QStringLiteral("24LC1025")
                        : QString::fromLatin1(socket),
                    &chosen);
        bool checked = false;
        QByteArray back;
        // A read of one block: nearly all of it is the check before it.
        const double check = simulatedSession(
            chip, [&](ChipSession &s) { return s.read(chosen, 0, 128, &back).ok(); }, nullptr,
            &checked);
        std::printf("  %-9s %s  detect %6.3f s   check + 128-byte read %6.3f s%s\n", socket,
                    QLatin1String(socket) == QLatin1String("24c256") ? "blank " : "filled", detect,
                    check, detected && checked ? "" : "  (FAILED)");
    }
}

} // namespace

int main(int argc, char **argv)
{
    // Offscreen only when no platform was chosen, so an explicit choice is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (!VirtualAdapter::available()) {
        std::fprintf(stderr, "run under umockdev-wrapper\n");
        // 77 is the exit code test harnesses such as Meson's treat as skipped.
        return 77;
    }
    QTemporaryDir settings;
    QApplication::setOrganizationName(QStringLiteral("Chipquill"));
    QApplication::setApplicationName(QStringLiteral("Chipquill"));
    // Window settings go to a directory of this run, not to the user's.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());

    QByteArray image(chipBytes, 0);
    // Fixed seed, so every run writes the same image.
    QRandomGenerator gen(512);
    for (char &c : image)
        c = char(gen.bounded(256));

    VirtualAdapter adapter(QStringLiteral("24c512"));
    MainWindow w;
    w.setChipType(QStringLiteral("24c512"));
    w.editor()->setData(image);

    // Ok only when the action returns 0, the chip holds the image and no writes were lost.
    const Figures write = measure(adapter, [&] {
        return w.writeActBt() == 0 && adapter.chip().bytes() == image &&
               adapter.lostWrites().isEmpty();
    });
    // The editor is zeroed so a read that leaves its data unchanged fails the comparison.
    w.editor()->setData(QByteArray(chipBytes, '\0'));
    const Figures read =
        measure(adapter, [&] { return w.readActBt() == 0 && w.editor()->data() == image; });

    const double readFloor = chipBytes * clocksPerByte / busHz;
    const int pages = chipBytes / pageBytes;
    // The write floor includes the read floor's bus time for moving the bytes once.
    const double writeFloor = pages * pageWait + readFloor;
    std::printf("24c512 through the virtual CH341A at 100 kHz\n");
    std::printf("floor: read = 65,536 bytes x 9 clocks; write = 2,048 pages x 10 ms + the same "
                "bus time\n\n");
    print("write", write, writeFloor);
    print("read", read, readFloor);
    std::printf("\none idle libusb event poll (100 us time-out): %.0f us wall\n", idlePollMicros());

    const ProcessFigures cli =
        cliRead(adapter, settings.filePath(QStringLiteral("cli.bin")), image);
    std::printf("\nchipquill-cli read -c 24c512 -o FILE -q, as its own process%s\n",
                cli.ok ? "" : "  (FAILED: exit code or image differs)");
    std::printf("  process wall time        %8.3f s\n", cli.wall);
    std::printf("  process CPU time         %8.3f s  (the adapter model runs in this process)\n",
                cli.cpu);
    std::printf("  simulated bus time       %8.3f s\n", cli.simulated);
    std::printf("  physical floor           %8.3f s\n", readFloor);
    std::printf("  start to first transfer  %8.3f s\n", cli.toFirstTransfer);

    printWriteModes(adapter, image);
    printPartFigures(adapter, image);
    // Only the Write, Read and command-line runs decide the exit status; the write-mode and part
    // figures are printed but not counted.
    return write.ok && read.ok && cli.ok ? 0 : 1;
}
