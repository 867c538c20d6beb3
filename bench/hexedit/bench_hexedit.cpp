// Prints the editor's figures next to their targets. Run with QT_QPA_PLATFORM=offscreen;
// the arguments replace and save run only the Replace All or the save figures.
#include "app/searchdialog.h"
#include "files/safesave.h"
#include "qhexedit.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QStorageInfo>
#include <QTimer>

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

bool writeFile(const QString &path, const QByteArray &bytes, int times = 1)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    for (int i = 0; i < times; ++i) {
        if (file.write(bytes) != bytes.size())
            return false;
    }
    return file.flush();
}

double shellMs(const QString &command)
{
    QElapsedTimer timer;
    timer.start();
    QProcess::execute(QStringLiteral("sh"), {QStringLiteral("-c"), command});
    return double(timer.nsecsElapsed()) / 1e6;
}

// Replace All of 00 by ff through the find and replace dialog over a 16 MiB file of random
// bytes whose values below 16 are 0, and its undo.
void replaceAll(QHexEdit &editor, QImage &image)
{
    const QString path = QDir::temp().filePath(
        QStringLiteral("chipquill-bench-random-%1.bin").arg(QCoreApplication::applicationPid()));
    QRandomGenerator rng(16);
    QByteArray original(16 * 1024 * 1024, Qt::Uninitialized);
    qint64 zeros = 0;
    for (char &c : original) {
        c = char(rng.bounded(256));
        if (uchar(c) < 16) {
            c = 0;
            ++zeros;
        }
    }
    if (!writeFile(path, original)) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(path));
        return;
    }

    editor.setData(QByteArray());
    QCoreApplication::processEvents();
    resetPeak();
    QFile file(path);
    editor.setData(file);
    editor.setCursorPosition(0);
    paint(editor, image);
    const qint64 loadedKb = statusKb("VmHWM:");

    SearchDialog dialog(&editor);
    dialog.findChild<QComboBox *>(QStringLiteral("cbFind"))->setEditText(QStringLiteral("00"));
    dialog.findChild<QComboBox *>(QStringLiteral("cbReplace"))->setEditText(QStringLiteral("ff"));
    Timer timer;
    double replaceMs = 0;
    double replaceCpu = 0;
    QString told;
    // The count box closes itself; the time runs until it shows.
    QTimer::singleShot(0, [&] {
        replaceMs = ms(timer);
        replaceCpu = cpu(timer);
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            told = box->text();
            box->accept();
        }
    });
    // The same change by sed, in the same run, as the yardstick; its output is checked
    // against the editor's.
    const QString sedOut = path + QStringLiteral(".sed");
    double sedMs = 1e30;
    for (int round = 0; round < 3; ++round)
        sedMs = std::min(
            sedMs,
            shellMs(
                QStringLiteral("LC_ALL=C sed 's/\\x00/\\xff/g' '%1' > '%2'").arg(path, sedOut)));
    QFile sedFile(sedOut);
    const QByteArray bySed = sedFile.open(QIODevice::ReadOnly) ? sedFile.readAll() : QByteArray();
    QFile::remove(sedOut);

    timer.start();
    dialog.findChild<QPushButton *>(QStringLiteral("pbReplaceAll"))->click();
    paint(editor, image);
    QCoreApplication::processEvents();
    const qint64 replacedKb = statusKb("VmHWM:");
    const QByteArray replaced = editor.data();
    std::printf("Replace All 00 -> ff, 16 MiB file, %lld zero bytes (\"%s\"):\n", zeros,
                qPrintable(told));
    report("  sed, same change (best of 3)", sedMs, "ms", "reference");
    std::printf("%-52s %10.3f ms wall %10.3f ms cpu (target %s)\n", "  Replace All (dialog)",
                replaceMs, replaceCpu, "<= 1.5x sed");
    std::printf("  ratio to sed: %.2f; same bytes as sed: %s\n", replaceMs / sedMs,
                replaced == bySed ? "yes" : "NO");
    report("  peak memory above the loaded file", double(replacedKb - loadedKb) / 1024.0, "MiB",
           "<= 150 MB");

    // One undo and one redo take the whole Replace All back and put it in again.
    timer.restart();
    editor.undo();
    paint(editor, image);
    QCoreApplication::processEvents();
    reportTimes("  one undo", timer, 1, "<= 1000 ms");
    const bool undone = editor.data() == original && !editor.isModified();
    timer.restart();
    editor.redo();
    paint(editor, image);
    QCoreApplication::processEvents();
    reportTimes("  one redo", timer, 1, "<= 1000 ms");
    std::printf("  data restored by one undo: %s; replaced again by one redo: %s\n",
                undone ? "yes" : "NO", editor.data() == replaced ? "yes" : "NO");
    editor.setData(QByteArray());
    QFile::remove(path);
}

// Saving 1 GiB after an insert at 0, against cp and cp + sync of the same file.
void saveAfterInsert(QHexEdit &editor)
{
    QRandomGenerator rng(1024);
    Timer timer;
    const QString big = QDir::temp().filePath(
        QStringLiteral("chipquill-bench-save-%1.bin").arg(QCoreApplication::applicationPid()));
    const qint64 free = QStorageInfo(QDir::tempPath()).bytesAvailable();
    if (free < 4 * GiB) {
        std::printf("save 1 GiB: skipped, %lld MiB free in %s\n", free >> 20,
                    qPrintable(QDir::tempPath()));
        return;
    }
    QByteArray block(1024 * 1024, Qt::Uninitialized);
    for (char &c : block)
        c = char(rng.bounded(256));
    if (!writeFile(big, block, 1024)) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(big));
        QFile::remove(big);
        return;
    }
    const QString copy = big + QStringLiteral(".cp");
    const QString saved = big + QStringLiteral(".saved");
    shellMs(QStringLiteral("sync"));
    double cpMs = 1e30;
    double cpSyncMs = 1e30;
    double saveMs = 1e30;
    bool savedOk = true;
    for (int round = 0; round < 2; ++round) {
        cpMs = std::min(cpMs, shellMs(QStringLiteral("cp '%1' '%2'").arg(big, copy)));
        QFile::remove(copy);
        shellMs(QStringLiteral("sync"));
        cpSyncMs =
            std::min(cpSyncMs, shellMs(QStringLiteral("cp '%1' '%2' && sync").arg(big, copy)));
        QFile::remove(copy);
        shellMs(QStringLiteral("sync"));

        QFile source(big);
        editor.setData(source);
        editor.insert(0, QByteArray(1, 'x'));
        timer.restart();
        savedOk =
            saveThroughTemporary(saved, [&editor](QFile &tmp) { return editor.write(tmp); }) &&
            savedOk;
        saveMs = std::min(saveMs, ms(timer));
        editor.setData(QByteArray());
        savedOk = savedOk && QFileInfo(saved).size() == GiB + 1;
        QFile::remove(saved);
        shellMs(QStringLiteral("sync"));
    }
    std::printf("save 1 GiB after an insert at 0 (best of 2, %s):\n", savedOk ? "ok" : "FAILED");
    report("  cp", cpMs, "ms", "reference");
    report("  cp + sync", cpSyncMs, "ms", "reference");
    report("  save through the temporary file", saveMs, "ms", "<= 1.2x cp + sync");
    std::printf("  ratio to cp + sync: %.2f\n", saveMs / cpSyncMs);
    QFile::remove(big);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QHexEdit editor;
    editor.resize(1920, 1080);
    editor.show();
    QImage image(QSize(1920, 1080), QImage::Format_ARGB32_Premultiplied);
    paint(editor, image);
    QCoreApplication::processEvents();
    // "replace" or "save" runs only those figures.
    const QStringList args = QCoreApplication::arguments();
    if (args.contains(QStringLiteral("replace")) || args.contains(QStringLiteral("save"))) {
        if (args.contains(QStringLiteral("replace")))
            replaceAll(editor, image);
        if (args.contains(QStringLiteral("save")))
            saveAfterInsert(editor);
        return 0;
    }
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

    replaceAll(editor, image);
    saveAfterInsert(editor);
    return 0;
}
