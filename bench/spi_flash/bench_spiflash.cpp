// Prints, for a 4 MiB W25Q32 in the virtual adapter, the simulated and wall time of: a whole
// read, a chip erase followed by a write of a full image (with its verify), and the rewrite
// of an image that differs in one 4 KiB sector (read, erase, program, verify). The simulated
// clock charges the SPI bytes at 1.5 MHz and the USB frames as the adapter model documents.
#include "programmer/spisession.h"
#include "virtualadapter.h"

#include <QCoreApplication>
#include <QRandomGenerator>

#include <chrono>
#include <cstdio>
#include <functional>

namespace {

constexpr double spiHz = 1.5e6;

struct Figures
{
    double simulated;
    double wall;
    bool ok;
};

Figures measure(VirtualAdapter &adapter, const std::function<bool()> &action)
{
    const double sim0 = adapter.simulatedSeconds();
    const auto wall0 = std::chrono::steady_clock::now();
    const bool ok = action();
    const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - wall0;
    return {adapter.simulatedSeconds() - sim0, wall.count(), ok};
}

void print(const char *what, const Figures &f, double floor, double goal)
{
    std::printf("%-44s %8.1f s %8.1f s %8.1f s %8.1f s  %s\n", what, f.simulated, floor, goal,
                f.wall, f.ok ? "" : "FAILED");
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (!VirtualAdapter::available()) {
        std::fprintf(stderr, "run under umockdev-wrapper\n");
        return 77;
    }
    VirtualAdapter adapter(QStringLiteral("w25q32"));
    const uint32_t size = adapter.flash()->size();
    QByteArray image(int(size), Qt::Uninitialized);
    QRandomGenerator rng(19);
    rng.fillRange(reinterpret_cast<quint32 *>(image.data()), image.size() / 4);

    SpiSession session;
    spi::Geometry g;
    if (!session.open().ok() || !session.prepareChip(nullptr, &g).ok()) {
        std::fprintf(stderr, "no chip\n");
        return 1;
    }
    const double floor = size * 8 / spiHz;
    std::printf("W25Q32, 4 MiB, SPI clock %.1f MHz; floor = every byte once at that clock\n",
                spiHz / 1e6);
    std::printf("%-44s %10s %10s %10s %10s\n", "operation", "simulated", "floor", "goal", "wall");

    QByteArray back;
    print("read 4 MiB", measure(adapter, [&] { return session.read(g, 0, size, &back).ok(); }),
          floor, 1.15 * floor);

    const Figures erase = measure(adapter, [&] {
        session.setVerifyAfterWrite(false);
        const bool ok = session.erase(g, 0, size).ok();
        session.setVerifyAfterWrite(true);
        return ok;
    });
    print("chip erase", erase, 0, 0);
    const Figures write = measure(adapter, [&] { return session.write(g, 0, image).ok(); });
    print("write 4 MiB (reads, programs, verifies)", write, 3 * floor, 0);
    print("erase + write + verify",
          {erase.simulated + write.simulated, erase.wall + write.wall, erase.ok && write.ok},
          2 * floor, 100);

    QByteArray changed = image;
    for (int i = 0x123000; i < 0x124000; ++i)
        changed[i] = char(~uint8_t(changed.at(i)));
    print("rewrite, one 4 KiB sector differs",
          measure(adapter, [&] { return session.write(g, 0, changed).ok(); }), floor, 30);
    std::printf("sectors erased %d, pages programmed %d in the rewrite\n",
                session.lastWriteStats().sectorsErased, session.lastWriteStats().pagesProgrammed);
    session.close();
    const QStringList faults = adapter.protocolFaults();
    for (const QString &f : faults)
        std::printf("protocol fault: %s\n", qPrintable(f));
    return faults.isEmpty() ? 0 : 1;
}
