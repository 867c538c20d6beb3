// Prints the image file and checksum figures next to their yardsticks, run in the same go:
// a 16 MiB image loaded and saved as Intel HEX and S-record against objcopy, and CRC-32 and
// SHA-256 of a 1 GiB document (read block by block, as the window does) against crc32 and
// sha256sum. Needs about 1.2 GiB free in the temporary directory for the latter.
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

    const double objIn =
        std::min({shellMs(QStringLiteral("objcopy -I ihex -O binary '%1' '%2'").arg(hex, out)),
                  shellMs(QStringLiteral("objcopy -I ihex -O binary '%1' '%2'").arg(hex, out)),
                  shellMs(QStringLiteral("objcopy -I ihex -O binary '%1' '%2'").arg(hex, out))});
    const bool objInSame = readFile(out) == image;
    const double objOut =
        std::min({shellMs(QStringLiteral("objcopy -I binary -O ihex '%1' '%2'").arg(bin, out)),
                  shellMs(QStringLiteral("objcopy -I binary -O ihex '%1' '%2'").arg(bin, out)),
                  shellMs(QStringLiteral("objcopy -I binary -O ihex '%1' '%2'").arg(bin, out))});

    // Ours from file to file, as the window and the command line do it.
    bool same = true;
    const auto load = [&](const QString &path, ImageFormats::Format format) {
        return bestMs(3, [&] {
            const ImageFormats::Decoded decoded =
                ImageFormats::decode(format, readFile(path), image.size());
            same = same && decoded.ok && decoded.image() == image;
        });
    };
    const auto save = [&](ImageFormats::Format format) {
        return bestMs(3, [&] { writeFile(out, ImageFormats::encode(format, image)); });
    };
    std::printf("16 MiB image (objcopy ihex -> binary gives the same bytes: %s):\n",
                objInSame ? "yes" : "NO");
    line("objcopy -I ihex -O binary", objIn, 0);
    line("load Intel HEX", load(hex, ImageFormats::Format::IntelHex), objIn, "<= 1.0x");
    line("load S-record", load(srec, ImageFormats::Format::SRecord), objIn, "<= 1.0x");
    line("objcopy -I binary -O ihex", objOut, 0);
    line("save Intel HEX", save(ImageFormats::Format::IntelHex), objOut, "<= 1.0x");
    line("save S-record", save(ImageFormats::Format::SRecord), objOut, "<= 1.0x");
    std::printf("  loaded images equal the original: %s\n", same ? "yes" : "NO");
    for (const QString &path : {bin, hex, srec, out})
        QFile::remove(path);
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
    const QDir dir(QDir::tempPath());
    for (const char *tool : {"objcopy", "crc32", "sha256sum"}) {
        if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
            std::printf("note: %s is missing, its yardstick reads as 0\n", tool);
    }
    hexFormats(dir);
    checksums(dir);
    return 0;
}
