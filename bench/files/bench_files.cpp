// Prints the image file and checksum figures next to their yardsticks, run in the same go:
// the peak memory of hex files whose records lie far apart (first, while the process is
// small), a 16 MiB image loaded and saved as Intel HEX and S-record against objcopy doing
// the same (its figure, ours and the ratio; ours alone when objcopy is missing), and
// CRC-32 and SHA-256 of a 1 GiB document (read block by block, as the window does) against
// crc32 and sha256sum. Needs about 1.2 GiB free in the temporary directory for the latter.
// "bench_files --memory" prints the memory figures only, "--formats" leaves out the checksums.
#include "files/checksums.h"
#include "files/imageformats.h"
#include "qhexedit.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QStorageInfo>

#include <algorithm>
#include <cstdio>

namespace {

double shellMs(const QString &command)
{
    QElapsedTimer timer;
    timer.start();
    QProcess::execute(QStringLiteral("sh"), {QStringLiteral("-c"), command});
    return double(timer.nsecsElapsed()) / 1e6;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void line(const char *what, double ms, double reference, const char *target = "yardstick")
{
    if (reference > 0)
        std::printf("  %-44s %9.1f ms  %5.2fx (target %s)\n", what, ms, ms / reference, target);
    else
        std::printf("  %-44s %9.1f ms  (%s)\n", what, ms, target);
}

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

void hexFormats(const QDir &dir)
{
    const QString bin = dir.filePath(QStringLiteral("image.bin"));
    const QString hex = dir.filePath(QStringLiteral("image.hex"));
    const QString srec = dir.filePath(QStringLiteral("image.srec"));
    const QString out = dir.filePath(QStringLiteral("out"));
    QByteArray image(16 * 1024 * 1024, Qt::Uninitialized);
    QRandomGenerator rng(20);
    rng.fillRange(reinterpret_cast<quint32 *>(image.data()), image.size() / 4);
    writeFile(bin, image);
    writeFile(hex, ImageFormats::writeIntelHex(image));
    writeFile(srec, ImageFormats::writeSRecord(image));

    // objcopy's best of three, 0 when it is missing.
    const bool haveObjcopy = !QStandardPaths::findExecutable(QStringLiteral("objcopy")).isEmpty();
    const auto objcopy = [&](const char *from, const char *to, const QString &input) {
        if (!haveObjcopy)
            return 0.0;
        const QString command = QStringLiteral("objcopy -I %1 -O %2 '%3' '%4'")
                                    .arg(QLatin1String(from), QLatin1String(to), input, out);
        return std::min({shellMs(command), shellMs(command), shellMs(command)});
    };
    const double objHexIn = objcopy("ihex", "binary", hex);
    const bool objInSame = readFile(out) == image;
    const double objSrecIn = objcopy("srec", "binary", srec);
    const double objHexOut = objcopy("binary", "ihex", bin);
    const double objSrecOut = objcopy("binary", "srec", bin);

    // Ours from file to file, as the window and the command line do it: the text read whole
    // and decoded in place; the image encoded a block at a time straight into the file.
    bool same = true;
    const auto load = [&](const QString &path, ImageFormats::Format format) {
        return bestMs(3, [&] {
            const ImageFormats::Decoded decoded =
                ImageFormats::decode(format, readFile(path), image.size());
            same = same && decoded.ok && decoded.image() == image;
        });
    };
    bool saved = true;
    const auto save = [&](ImageFormats::Format format, const QString &expected) {
        const double ms = bestMs(3, [&] {
            QFile file(out);
            saved = saved && file.open(QIODevice::WriteOnly) &&
                    ImageFormats::encode(
                        format,
                        [&file](const char *bytes, qint64 length) {
                            return file.write(bytes, length) == length;
                        },
                        image.constData(), image.size());
        });
        saved = saved && readFile(out) == readFile(expected);
        return ms;
    };
    if (haveObjcopy)
        std::printf("16 MiB image (objcopy ihex -> binary gives the same bytes: %s):\n",
                    objInSame ? "yes" : "NO");
    else
        std::printf("16 MiB image (objcopy is missing: our own figures only):\n");
    const auto compare = [&](const char *tool, double toolMs, const char *ours, double oursMs) {
        if (haveObjcopy)
            line(tool, toolMs, 0);
        line(ours, oursMs, toolMs, "<= 1.0x");
    };
    compare("objcopy -I ihex -O binary", objHexIn, "load Intel HEX",
            load(hex, ImageFormats::Format::IntelHex));
    compare("objcopy -I srec -O binary", objSrecIn, "load S-record",
            load(srec, ImageFormats::Format::SRecord));
    compare("objcopy -I binary -O ihex", objHexOut, "save Intel HEX",
            save(ImageFormats::Format::IntelHex, hex));
    compare("objcopy -I binary -O srec", objSrecOut, "save S-record",
            save(ImageFormats::Format::SRecord, srec));
    std::printf("  loaded images equal the original: %s\n", same ? "yes" : "NO");
    std::printf("  saved files equal the whole-text encoding: %s\n", saved ? "yes" : "NO");
    for (const QString &path : {bin, hex, srec, out})
        QFile::remove(path);
}

// Highest resident set size since the last reset, in KiB.
qint64 peakKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &text : status.readAll().split('\n')) {
        if (text.startsWith("VmHWM:"))
            return text.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

bool resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

// The checksums of a decoded file as chipquill-cli checksum -i takes them.
QString sparseChecksum(const ImageFormats::Decoded &decoded)
{
    Checksums sums;
    ImageFormats::forEachBlock(
        decoded, [&sums](const char *bytes, qint64 length) { sums.add(bytes, length); });
    return sums.lines().first().value;
}

// Peak memory above the process's own of hex files built to cost memory: a few bytes of
// records at far addresses. Decoded within 4 GiB (nothing refused), the cost is the bytes given;
// within the largest chip they are refused at their line.
void sparseFiles()
{
    QByteArray spread; // 1024 records of 16 bytes, 32 KiB apart: 16 KiB of data over 32 MiB
    for (int i = 0; i < 1024; ++i)
        spread += ImageFormats::writeIntelHex(QByteArray(16, char(i)), 16, std::nullopt,
                                              qint64(i) * 32 * 1024)
                      .replace(":00000001FF\n", "");
    spread += ":00000001FF\n";
    QByteArray dense(16 * 1024 * 1024, Qt::Uninitialized);
    QRandomGenerator(22).fillRange(reinterpret_cast<quint32 *>(dense.data()), dense.size() / 4);
    const QByteArray denseHex = ImageFormats::writeIntelHex(dense);
    dense = QByteArray();
    struct Case
    {
        const char *what;
        ImageFormats::Format format;
        QByteArray text;
        qint64 limit;
        bool checksum;
    };
    const qint64 fourGiB = qint64(1) << 32;
    const Case cases[] = {
        {"72-byte ihex, 04 record 0x7FFF, decode", ImageFormats::Format::IntelHex,
         ":020000047FFF7C\n:10FFF000000102030405060708090A0B0C0D0E0F89\n:00000001FF\n", fourGiB,
         false},
        {"  the same within 32 MiB: refused at line 2", ImageFormats::Format::IntelHex,
         ":020000047FFF7C\n:10FFF000000102030405060708090A0B0C0D0E0F89\n:00000001FF\n", 32 << 20,
         false},
        {"63-byte S3 at 256 MiB, decode", ImageFormats::Format::SRecord,
         "S31510000000000102030405060708090A0B0C0D0E0F62\nS70500000000FA\n", fourGiB, false},
        {"16 KiB in 1024 records over 32 MiB, decode", ImageFormats::Format::IntelHex, spread,
         fourGiB, false},
        {"  the same, checksums over its 32 MiB range", ImageFormats::Format::IntelHex, spread,
         fourGiB, true},
        {"dense 16 MiB ihex (46 MiB of text), decode", ImageFormats::Format::IntelHex, denseHex,
         fourGiB, false},
    };
    std::printf("Peak memory of decoding, above the process's own (VmHWM; the file's text "
                "not counted):\n");
    for (const Case &c : cases) {
        if (!resetPeak()) {
            std::printf("  cannot reset the peak (/proc/self/clear_refs): skipped\n");
            return;
        }
        const qint64 before = peakKiB();
        QElapsedTimer timer;
        timer.start();
        ImageFormats::Decoded decoded = ImageFormats::decode(c.format, c.text, c.limit);
        if (c.checksum && decoded.ok)
            sparseChecksum(decoded);
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        const qint64 peak = peakKiB() - before;
        std::printf("  %-46s %8.1f MiB  %8.1f ms  %s\n", c.what, double(peak) / 1024, ms,
                    decoded.ok ? "decoded" : qPrintable(decoded.error));
    }
}

// The document read as the window's checksum dialog reads it: 4 MiB blocks from the editor.
QString documentChecksum(QHexEdit &editor, int kind)
{
    Checksums sums(kind);
    constexpr qint64 block = 4 * 1024 * 1024;
    for (qint64 pos = 0; pos < editor.size(); pos += block)
        sums.add(editor.dataAt(pos, std::min(block, editor.size() - pos)));
    return sums.lines().first().value;
}

void checksums(const QDir &dir)
{
    const qint64 size = qint64(1) << 30;
    if (QStorageInfo(dir.path()).bytesAvailable() < size + (qint64(200) << 20)) {
        std::printf("checksums of 1 GiB: skipped, not enough free space in %s\n",
                    qPrintable(dir.path()));
        return;
    }
    const QString path = dir.filePath(QStringLiteral("big.bin"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return;
        QByteArray block(16 * 1024 * 1024, Qt::Uninitialized);
        QRandomGenerator rng(21);
        rng.fillRange(reinterpret_cast<quint32 *>(block.data()), block.size() / 4);
        for (int i = 0; i < 64; ++i)
            file.write(block);
    }
    QFile source(path);
    QHexEdit editor;
    editor.setData(source);
    // Warm the page cache for everyone alike.
    shellMs(QStringLiteral("cat '%1' > /dev/null").arg(path));
    std::printf("1 GiB file document, page cache warm (best of 2):\n");
    QString ours;
    const double crcTool = std::min(shellMs(QStringLiteral("crc32 '%1' > /dev/null").arg(path)),
                                    shellMs(QStringLiteral("crc32 '%1' > /dev/null").arg(path)));
    const double crcOurs = bestMs(2, [&] { ours = documentChecksum(editor, Checksums::Crc32); });
    line("crc32", crcTool, 0);
    line("CRC-32 of the document", crcOurs, crcTool, "<= 1.2x");
    const double shaTool =
        std::min(shellMs(QStringLiteral("sha256sum '%1' > /dev/null").arg(path)),
                 shellMs(QStringLiteral("sha256sum '%1' > /dev/null").arg(path)));
    const double shaOurs = bestMs(2, [&] { ours = documentChecksum(editor, Checksums::Sha256); });
    line("sha256sum", shaTool, 0);
    line("SHA-256 of the document", shaOurs, shaTool, "<= 1.2x");
    const double allOurs = bestMs(1, [&] { ours = documentChecksum(editor, Checksums::All); });
    line("all six checksums of the document, one pass", allOurs, 0, "for the record");
    editor.setData(QByteArray());
    QFile::remove(path);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    sparseFiles();
    if (app.arguments().contains(QStringLiteral("--memory")))
        return 0;
    const QDir dir(QDir::tempPath());
    for (const char *tool : {"objcopy", "crc32", "sha256sum"}) {
        if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
            std::printf("note: %s is missing, its yardstick reads as 0\n", tool);
    }
    hexFormats(dir);
    if (!app.arguments().contains(QStringLiteral("--formats")))
        checksums(dir);
    return 0;
}
