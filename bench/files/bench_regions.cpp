// Prints how long finding the regions of a 32 MiB image takes (target: 50 ms at most), for
// the cases that cost most: no descriptor and no FMAP (the whole image searched), an FMAP at
// the very end, and an image full of bytes that spell the FMAP signature but are none.
#include "files/flashregions.h"

#include <QElapsedTimer>
#include <QRandomGenerator>

#include <algorithm>
#include <cstdio>

namespace {

template <typename F> double bestMs(int rounds, F &&f)
{
    double best = 1e30;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer timer;
        timer.start();
        f();
        best = std::min(best, double(timer.nsecsElapsed()) / 1e6);
    }
    return best;
}

void report(const char *what, const QByteArray &image)
{
    int found = 0;
    const double ms = bestMs(5, [&] { found = FlashRegions::find(image).regions.size(); });
    std::printf("  %-44s %7.2f ms  %d regions  (target 50 ms)\n", what, ms, found);
}

QByteArray fmapAtEnd(QByteArray image)
{
    QByteArray map(56 + 42, '\0');
    map.replace(0, 8, "__FMAP__", 8);
    map[8] = 1;
    const quint32 size = quint32(image.size());
    for (int i = 0; i < 4; ++i)
        map[18 + i] = char(size >> (8 * i));
    map[54] = 1;
    map[56 + 4 + 2] = 0x10; // one area: 0x0-0xFFFFF
    map.replace(56 + 8, 4, "BIOS", 4);
    image.replace(image.size() - map.size(), map.size(), map);
    return image;
}

} // namespace

int main()
{
    constexpr int size = 32 * 1024 * 1024;
    QByteArray random(size, Qt::Uninitialized);
    QRandomGenerator(7).fillRange(reinterpret_cast<quint32 *>(random.data()), size / 4);
    QByteArray lookalikes(size, '\0');
    for (int at = 0; at + 8 <= size; at += 64)
        lookalikes.replace(at, 8, "__FMAP__", 8);

    std::printf("regions of a 32 MiB image (best of 5):\n");
    report("random bytes, nothing to find", random);
    report("erased (0xFF), FMAP in the last bytes", fmapAtEnd(QByteArray(size, '\xFF')));
    report("random bytes, FMAP in the last bytes", fmapAtEnd(random));
    report("a false FMAP signature every 64 bytes", fmapAtEnd(lookalikes));
    return 0;
}
