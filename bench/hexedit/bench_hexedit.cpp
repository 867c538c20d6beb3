// Prints the editor's figures next to their targets. Run with QT_QPA_PLATFORM=offscreen.
#include "qhexedit.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QRandomGenerator>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <time.h>

namespace {

constexpr qint64 GiB = qint64(1) << 30;

// A value in kB from /proc/self/status.
qint64 statusKb(const char *key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(key, 0) == 0)
            return std::stoll(line.substr(std::strlen(key) + 1));
    }
    return -1;
}

void resetPeak()
{
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
}

// Wall time and this thread's CPU time: on a busy machine the CPU time shows the cost.
struct Timer
{
    QElapsedTimer wall;
    double cpuStart = 0;
    static double cpuNow()
    {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
    }
    void start()
    {
        wall.start();
        cpuStart = cpuNow();
    }
    void restart() { start(); }
    double cpu() const { return cpuNow() - cpuStart; }
};

double ms(const Timer &t)
{
    return double(t.wall.nsecsElapsed()) / 1e6;
}
double cpu(const Timer &t)
{
    return t.cpu();
}

void report(const char *what, double value, const char *unit, const char *target)
{
    std::printf("%-52s %10.3f %-5s (target %s)\n", what, value, unit, target);
}

void reportTimes(const char *what, const Timer &t, double divisor, const char *target)
{
    std::printf("%-52s %10.3f ms wall %10.3f ms cpu (target %s)\n", what, ms(t) / divisor,
                cpu(t) / divisor, target);
}

void paint(QHexEdit &editor, QImage &image)
{
    editor.viewport()->render(&image);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString path = QDir::temp().filePath(
        QStringLiteral("chipquill-bench-%1.bin").arg(QCoreApplication::applicationPid()));
    const QByteArray needle("CHIPQUIL");
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || !file.resize(GiB) || !file.seek(GiB - 8) ||
            file.write(needle) != 8) {
            std::fprintf(stderr, "cannot create %s\n", qPrintable(path));
            return 1;
        }
    }

    QHexEdit editor;
    editor.resize(1920, 1080);
    editor.show();
    QImage image(QSize(1920, 1080), QImage::Format_ARGB32_Premultiplied);
    paint(editor, image);
    QCoreApplication::processEvents();
    const qint64 baseKb = statusKb("VmRSS:");
    resetPeak();

    // Open 1 GiB and paint the first screen.
    Timer timer;
    timer.start();
    QFile file(path);
    editor.setData(file);
    paint(editor, image);
    reportTimes("open 1 GiB file + paint first screen", timer, 1, "< 100 ms");
    const qint64 peakKb = statusKb("VmHWM:");
    report("peak memory above empty window", double(peakKb - baseKb) / 1024.0, "MiB", "< 64 MiB");

    // Insert one byte at offset 0 and repaint.
    timer.restart();
    editor.insert(0, QByteArray(1, 'x'));
    paint(editor, image);
    reportTimes("insert at offset 0 of 1 GiB + repaint", timer, 1, "< 10 ms");
    editor.undo();

    // Search for 8 bytes at the very end: the editor over the file, the editor over the
    // same bytes in memory, and glibc memmem on those bytes.
    // Best of three runs each, as other work on the machine disturbs single runs.
    auto best = [&timer](auto &&run) {
        double fastest = 1e30;
        for (int i = 0; i < 3; ++i) {
            timer.restart();
            run();
            fastest = std::min(fastest, ms(timer));
        }
        return fastest;
    };
    qint64 fileHit = -1;
    const double fileMs = best([&] { fileHit = editor.indexOf(needle, 0); });
    QByteArray bytes;
    {
        QFile in(path);
        in.open(QIODevice::ReadOnly);
        bytes = in.readAll();
    }
    const void *hit = nullptr;
    const double memmemMs =
        best([&] { hit = memmem(bytes.constData(), size_t(bytes.size()), needle.constData(), 8); });
    editor.setData(bytes);
    qint64 memHit = -1;
    const double memMs = best([&] { memHit = editor.indexOf(needle, 0); });
    const double gib = double(GiB) / double(GiB);
    std::printf("indexOf 8 bytes at end of 1 GiB (hits %lld %lld %lld):\n", qint64(fileHit),
                qint64(memHit),
                qint64(hit ? static_cast<const char *>(hit) - bytes.constData() : -1));
    report("  glibc memmem, bytes in memory", gib / (memmemMs / 1000.0), "GiB/s", "reference");
    report("  QHexEdit::indexOf, bytes in memory", gib / (memMs / 1000.0), "GiB/s",
           ">= 0.5x memmem");
    report("  QHexEdit::indexOf, bytes read from the file", gib / (fileMs / 1000.0), "GiB/s",
           "(page cache)");
    std::printf("  ratio in memory: %.2fx memmem, from file: %.2fx memmem\n", memmemMs / memMs,
                memmemMs / fileMs);
    bytes.clear();
    editor.setData(QByteArray());
    QFile::remove(path);

    // 65,536 single-byte replaces, each undoable, then all undone.
    editor.setData(QByteArray(65536, char(0xff)));
    QRandomGenerator rng(1);
    timer.restart();
    for (int i = 0; i < 65536; ++i)
        editor.replace(rng.bounded(65536), 1, QByteArray(1, char(i)));
    reportTimes("65,536 single-byte replace calls", timer, 1, "< 1000 ms");
    timer.restart();
    for (int i = 0; i < 65536; ++i)
        editor.undo();
    reportTimes("undo of all 65,536", timer, 1, "< 1000 ms");
    editor.redo();

    // Full-HD repaint with changed bytes and a selection on screen.
    for (int i = 0; i < 200; ++i)
        editor.replace(rng.bounded(2048), 1, QByteArray(1, 'A'));
    editor.indexOf(QByteArray(1, 'A'), 100);
    constexpr int Rounds = 200;
    paint(editor, image);
    timer.restart();
    for (int i = 0; i < Rounds; ++i)
        paint(editor, image);
    reportTimes("full-HD (1920x1080) repaint", timer, Rounds, "< 4 ms");
    return 0;
}
