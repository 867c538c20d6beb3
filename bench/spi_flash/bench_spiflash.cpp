// Prints, for a 4 MiB W25Q32 in the virtual adapter, the simulated time of the flash jobs next
// to their floor (every byte the job must move once at the SPI clock) and the ratio of the two:
// a whole read, a write of the image the chip holds already, a write where one 4 KiB sector
// differs, and a write of a wholly new image over old contents (read, erase, program, verify).
// The simulated clock charges the SPI bytes at 1.5 MHz, the chip's busy times, and USB as the
// adapter model documents (a frame per round trip, 1 ms per OUT transfer). Wall time is shown
// for what it is worth: it is the emulator's, not the program's.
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
    char goalText[16] = "-";
    if (goal > 0)
        std::snprintf(goalText, sizeof goalText, "%.1f s", goal);
    std::printf("%-40s %8.1f s %8.1f s %6.2f %10s %8.1f s  %s\n", what, f.simulated, floor,
                f.simulated / floor, goalText, f.wall, f.ok ? "" : "FAILED");
    std::fflush(stdout);
}

QByteArray randomImage(int size, quint32 seed)
{
    QByteArray image(size, Qt::Uninitialized);
    QRandomGenerator rng(seed);
    rng.fillRange(reinterpret_cast<quint32 *>(image.data()), image.size() / 4);
    return image;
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
    const QByteArray old = randomImage(int(size), 19);
    adapter.flash()->setBytes(old);

    SpiSession session;
    session.setSingleRead(true); // one pass: the floor counts each byte once
    spi::Geometry g;
    if (!session.open().ok() || !session.prepareChip(nullptr, &g).ok()) {
        std::fprintf(stderr, "no chip\n");
        return 1;
    }
    const double floor = size * 8 / spiHz;
    std::printf("W25Q32, 4 MiB, SPI clock %.1f MHz; floor = every byte of each pass once at that "
                "clock (%.1f s a pass)\n",
                spiHz / 1e6, floor);
    std::printf("%-40s %10s %10s %6s %10s %10s\n", "job", "simulated", "floor", "ratio", "goal",
                "wall");

    QByteArray back;
    print("read 4 MiB",
          measure(adapter, [&] { return session.read(g, 0, size, &back).ok() && back == old; }),
          floor, 1.15 * floor);

    print("identical write (reads, finds nothing)",
          measure(adapter, [&] { return session.write(g, 0, old).ok(); }), floor, 0);

    QByteArray changed = old;
    for (int i = 0x123000; i < 0x124000; ++i)
        changed[i] = char(~uint8_t(changed.at(i)));
    print("one-sector write (read, erase, program, verify)",
          measure(adapter, [&] { return session.write(g, 0, changed).ok(); }),
          floor + 4096 * 2 * 8 / spiHz, 30);
    std::printf("  sectors erased %d, pages programmed %d\n",
                session.lastWriteStats().sectorsErased, session.lastWriteStats().pagesProgrammed);

    const QByteArray image = randomImage(int(size), 23);
    print("new-image write (read, erase, program, verify)",
          measure(
              adapter,
              [&] { return session.write(g, 0, image).ok() && adapter.flash()->bytes() == image; }),
          3 * floor, 100);
    std::printf("  sectors erased %d, pages programmed %d\n",
                session.lastWriteStats().sectorsErased, session.lastWriteStats().pagesProgrammed);
    // The same image again on a chip erased first: the write then reads nothing before it.
    const QByteArray other = randomImage(int(size), 29);
    const Figures erase = measure(adapter, [&] {
        session.setVerifyAfterWrite(false);
        const bool ok = session.erase(g, 0, size).ok();
        session.setVerifyAfterWrite(true);
        return ok;
    });
    const Figures write = measure(adapter, [&] { return session.write(g, 0, other).ok(); });
    print("chip erase, then new-image write",
          {erase.simulated + write.simulated, erase.wall + write.wall, erase.ok && write.ok},
          2 * floor, 100);
    session.close();
    const QStringList faults = adapter.protocolFaults();
    for (const QString &f : faults)
        std::printf("protocol fault: %s\n", qPrintable(f));
    return faults.isEmpty() ? 0 : 1;
}
