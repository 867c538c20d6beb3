// Peak memory of a readable dump of a 1 GiB document (about 4.6 GiB of text), measured above
// an empty main window, and its time. Needs that much free disk beside the dump; skips
// otherwise. Usage: bench_dump [directory] [size in MiB]
#include "app/mainwindow.h"
#include "qhexedit.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdio>

namespace {

// Highest resident set size since the last reset, in KiB.
qint64 peakKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

bool resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

} // namespace

int main(int argc, char **argv)
{
    // The window's settings go to a directory of this run, not to the user's.
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Chipquill"));
    QApplication::setApplicationName(QStringLiteral("Chipquill"));
    const QStringList args = app.arguments();
    const QString base = args.size() > 1 ? args.at(1) : QDir::tempPath();
    const qint64 mib = args.size() > 2 ? args.at(2).toLongLong() : 1024;
    const qint64 size = mib << 20;
    const qint64 textSize = size / 16 * (8 + 69); // 8 address digits for 1 GiB

    QStorageInfo storage(base);
    if (storage.bytesAvailable() < textSize + (qint64(512) << 20)) {
        std::printf("skipped: %lld MiB free in %s, the dump needs %lld MiB\n",
                    storage.bytesAvailable() >> 20, qPrintable(base), textSize >> 20);
        return 0;
    }
    QTemporaryDir dir(base + QStringLiteral("/bench-dump-XXXXXX"));
    const QString source = dir.filePath(QStringLiteral("image.bin"));
    {
        // Sparse, with a few real bytes so the rows differ.
        QFile file(source);
        if (!file.open(QIODevice::WriteOnly) || !file.resize(size)) {
            std::printf("skipped: cannot create a %lld MiB file\n", mib);
            return 0;
        }
        for (qint64 pos = 0; pos < size; pos += size / 64) {
            file.seek(pos);
            file.write("Chipquill dump benchmark");
        }
    }

    auto *window = new MainWindow;
    window->show();
    app.processEvents();
    if (!resetPeak()) {
        std::printf("skipped: cannot reset the peak memory figure\n");
        return 0;
    }
    const qint64 emptyPeak = peakKiB();

    QFile file(source);
    window->editor()->setData(file);
    window->editor()->replace(100, 4, QByteArray("edit"));
    QElapsedTimer timer;
    timer.start();
    const QString dump = dir.filePath(QStringLiteral("image.txt"));
    const bool ok = window->saveReadableFile(dump, false);
    const qint64 ms = timer.elapsed();
    const qint64 peak = peakKiB();

    std::printf("readable dump of %lld MiB: %s, %lld MiB of text in %.1f s (%.0f MiB/s)\n", mib,
                ok ? "written" : "FAILED", QFileInfo(dump).size() >> 20, ms / 1000.0,
                ms > 0 ? double(QFileInfo(dump).size() >> 20) * 1000.0 / ms : 0.0);
    std::printf("peak memory above an empty window: %.1f MiB (target below 64 MiB)\n",
                (peak - emptyPeak) / 1024.0);
    delete window;
    return ok ? 0 : 1;
}
