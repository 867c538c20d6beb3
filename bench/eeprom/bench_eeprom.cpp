// Simulated time of the 24-series paths on the virtual adapter, next to their floor: a 24LC512
// written and read back at 400 kHz with acknowledge polling, the generic 24c512 written with
// its fixed 10 ms wait at 100 kHz (and read back, as chipquill-cli does), and a 24LC512 read.
// The floor is the chip's write cycle per page plus 9 bus clocks per byte moved, nothing for
// USB. "IN free" takes the IN transfers' charge out, for an adapter model that charges only
// the OUT transfers.
#include "programmer/chipsession.h"
#include "programmer/eeprom.h"
#include "programmer/eepromparts.h"
#include "virtualadapter.h"

#include <QCoreApplication>
#include <QRandomGenerator>

#include <cstdio>
#include <functional>

namespace {

constexpr double clocksPerByte = 9;

struct Figures
{
    double simulated = 0;
    int outTransfers = 0;
    int inTransfers = 0;
    bool ok = false;
};

// Simulated time of action on a session opened with the given speed and pacing; the
// connection's set-up is left out, it is the same for every chip.
Figures measure(VirtualAdapter &adapter, const EEPROM *defaults,
                const std::function<bool(ChipSession &)> &action)
{
    ChipSession session;
    if (defaults)
        session.useChipDefaults(*defaults);
    Figures f;
    const bool ready = session.prepare().ok() && session.open().ok();
    adapter.clearRecords();
    const double sim0 = adapter.simulatedSeconds();
    f.ok = ready && action(session);
    f.simulated = adapter.simulatedSeconds() - sim0;
    for (const TrafficEntry &e : adapter.traffic()) {
        f.outTransfers += e.kind == TrafficEntry::BulkOut;
        f.inTransfers += e.kind == TrafficEntry::BulkIn;
    }
    session.close();
    f.ok = f.ok && adapter.lostWrites().isEmpty() && adapter.protocolFaults().isEmpty();
    return f;
}

void print(const char *what, const Figures &f, double floor, double cost)
{
    const double inFree = f.simulated - f.inTransfers * cost;
    std::printf("%-40s %8.3f s  floor %7.3f s  ratio %5.2f  IN free %8.3f s  OUT %5d  IN %5d%s\n",
                what, f.simulated, floor, f.simulated / floor, inFree, f.outTransfers,
                f.inTransfers, f.ok ? "" : "  (FAILED)");
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (!VirtualAdapter::available()) {
        std::fprintf(stderr, "run under umockdev-wrapper\n");
        return 77;
    }
    constexpr double cost = 0.001;
    VirtualAdapter adapter(QStringLiteral("24c512"));
    adapter.setTransferCost(cost);
    const double writeCycle = 0.005; // the virtual chip's
    adapter.setWriteCycle(writeCycle);

    EEPROM part{};
    resolveChip(QStringLiteral("24LC512"), &part);
    const EEPROM &generic = *findChipType(QStringLiteral("24c512"));
    QByteArray image(int(part.size), 0);
    QRandomGenerator gen(512);
    for (char &c : image)
        c = char(gen.bounded(256));
    const double bytes = part.size;

    adapter.chip().fill(0xFF);
    const Figures fast = measure(adapter, &part, [&](ChipSession &s) {
        return s.write(part, 0, image).ok() && adapter.chip().bytes() == image;
    });
    adapter.chip().fill(0xFF);
    const Figures fixed = measure(adapter, nullptr, [&](ChipSession &s) {
        return s.write(generic, 0, image).ok() && adapter.chip().bytes() == image;
    });
    QByteArray back;
    const Figures read = measure(adapter, &part, [&](ChipSession &s) {
        return s.read(part, 0, part.size, &back).ok() && back == image;
    });

    const double fastFloor =
        bytes / part.page_size * writeCycle + 2 * bytes * clocksPerByte / 400e3;
    const double fixedFloor = bytes / generic.page_size * 0.010 + 2 * bytes * clocksPerByte / 100e3;
    const double readFloor = bytes * clocksPerByte / 400e3;

    std::printf("64 KiB through the virtual CH341A, simulated time with %.0f ms per transfer; the "
                "chip's write cycle is %.0f ms\n\n",
                cost * 1e3, writeCycle * 1e3);
    print("24LC512 write + verify, polling, 400 kHz", fast, fastFloor, cost);
    print("24c512 write + verify, fixed 10 ms, 100 kHz", fixed, fixedFloor, cost);
    print("24LC512 read, 400 kHz", read, readFloor, cost);
    std::printf("\n24LC512 write + verify / generic write: %.3f (IN free %.3f); goal <= 0.25 and "
                "<= 6.4 s\n",
                fast.simulated / fixed.simulated,
                (fast.simulated - fast.inTransfers * cost) /
                    (fixed.simulated - fixed.inTransfers * cost));
    return fast.ok && fixed.ok && read.ok ? 0 : 1;
}
