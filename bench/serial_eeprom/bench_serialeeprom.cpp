// Prints the simulated time of reading and writing a whole 93C86 (2 KiB, x8) and a whole
// 25LC1024 (128 KiB) in the virtual adapter, with the floor each is held to and the ratio.
//
// Floors: a 25xx read is every byte once at the 1.5 MHz SPI clock. A write is the chip's own
// write cycles (words or pages x tWR of the model) plus its transfer: the read that finds what
// differs (measured) and the instruction or page bytes on the link (93Cxx: UIO packets at 15 a
// frame; 25xx: bytes at the SPI clock). Verify after write is off, so the write is measured
// alone. A 93Cxx word waits for DO to say ready before the next goes out, so every word takes
// one round trip, which ends on a USB frame boundary: with a 2 ms part at full speed that
// rounds each word up to 3 ms, shown next to a 5 ms part and to 125 µs microframes.
#include "programmer/microwiresession.h"
#include "programmer/spieepromsession.h"
#include "virtualadapter.h"

#include <QCoreApplication>
#include <QRandomGenerator>

#include <chrono>
#include <cstdio>
#include <functional>

namespace {

constexpr double spiHz = 1.5e6;
constexpr int packetsPerFrame = 15;
constexpr double frame = 0.001;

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
    std::printf("%-46s %8.3f s %8.3f s %6.2f x %6.2f x %7.2f s  %s\n", what, f.simulated, floor,
                f.simulated / floor, goal, f.wall, f.ok ? "" : "FAILED");
}

QByteArray randomImage(int size, quint32 seed)
{
    QByteArray image(size, Qt::Uninitialized);
    QRandomGenerator rng(seed);
    rng.fillRange(reinterpret_cast<quint32 *>(image.data()), image.size() / 4);
    return image;
}

ChipSettings noVerify()
{
    ChipSettings s;
    s.verifyAfterWrite = false;
    return s;
}

// One 93C86 x8 write of a whole image that differs in every word.
void microwireWrite(const char *what, const char *part, double writeSeconds, double frameSeconds)
{
    VirtualAdapter adapter(QStringLiteral("93c86"));
    adapter.microwire()->setX16(false);
    adapter.microwire()->setWriteSeconds(writeSeconds);
    adapter.setFrameSeconds(frameSeconds);
    microwire::Chip chip;
    microwire::resolveChip(QLatin1String(part), 8, &chip);
    MicrowireSession s(chip, noVerify(), ChipEvents());
    s.setClock([&adapter] { return qint64(adapter.simulatedSeconds() * 1e9); });
    if (!s.open().ok() || !s.prepare().ok()) {
        std::fprintf(stderr, "no 93C86\n");
        return;
    }
    const QByteArray image = randomImage(int(s.size()), 7);
    QByteArray old;
    const Figures read = measure(adapter, [&] { return s.read(0, s.size(), &old).ok(); });
    const Figures write = measure(adapter, [&] { return s.write(0, image).ok(); });
    const uint32_t words = chip.words();
    const int packets = microwire::instruction(chip, microwire::Op::Write, 0, 0).packets().size();
    const double floor =
        words * writeSeconds + read.simulated + words * packets * frameSeconds / packetsPerFrame;
    print(what, write, floor, 1.2);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (!VirtualAdapter::available()) {
        std::fprintf(stderr, "run under umockdev-wrapper\n");
        return 77;
    }
    std::printf("%-46s %10s %10s %8s %8s %9s\n", "operation", "simulated", "floor", "ratio", "goal",
                "wall");

    {
        VirtualAdapter adapter(QStringLiteral("93c86"));
        adapter.microwire()->setX16(false);
        adapter.microwire()->setBytes(randomImage(2048, 3));
        microwire::Chip chip;
        microwire::resolveChip(QStringLiteral("93C86C"), 8, &chip);
        MicrowireSession s(chip, ChipSettings(), ChipEvents());
        if (!s.open().ok() || !s.prepare().ok()) {
            std::fprintf(stderr, "no 93C86\n");
            return 1;
        }
        QByteArray back;
        const Figures read = measure(adapter, [&] { return s.read(0, s.size(), &back).ok(); });
        // The goal is absolute (0.5 s); the floor shown is the UIO packets at 15 a frame.
        const int packets = microwire::read(chip, 0, chip.words()).packets().size();
        print("93C86 x8: read 2 KiB (goal 0.5 s)", read, packets * frame / packetsPerFrame,
              0.5 / (packets * frame / packetsPerFrame));
    }
    microwireWrite("93C86C x8: write 2 KiB, tWR 2 ms", "93C86C", 0.002, frame);
    microwireWrite("M93C86 x8: write 2 KiB, tWR 5 ms", "M93C86", 0.005, frame);
    microwireWrite("93C86C x8: write 2 KiB, tWR 2 ms, 125 us frames", "93C86C", 0.002, 0.000125);

    {
        VirtualAdapter adapter(QStringLiteral("25lc1024"));
        adapter.spiEeprom()->setBytes(randomImage(131072, 5));
        const spieeprom::Part *part = spieeprom::findPart(QStringLiteral("25LC1024"));
        SpiEepromSession s(part, noVerify(), ChipEvents());
        s.setClock([&adapter] { return qint64(adapter.simulatedSeconds() * 1e9); });
        if (!s.open().ok() || !s.prepare().ok()) {
            std::fprintf(stderr, "no 25LC1024\n");
            return 1;
        }
        QByteArray back;
        const Figures read = measure(adapter, [&] { return s.read(0, s.size(), &back).ok(); });
        const double readFloor = s.size() * 8 / spiHz;
        print("25LC1024: read 128 KiB", read, readFloor, 1.15);
        const QByteArray image = randomImage(int(s.size()), 6);
        const Figures write = measure(adapter, [&] { return s.write(0, image).ok(); });
        const uint32_t pages = s.size() / part->page;
        const double tWR = adapter.spiEeprom()->type().writeSeconds;
        // The read that finds what differs, then every page's command at the SPI clock.
        const double writeFloor =
            pages * tWR + read.simulated + pages * (1 + 3 + part->page) * 8 / spiHz;
        print("25LC1024: write 128 KiB, tWR 6 ms", write, writeFloor, 1.2);
    }
    return 0;
}
