#include "cli/checksumcommand.h"

#include "cli/imagefiles.h"
#include "files/checksums.h"
#include "files/imageformats.h"
#include "programmer/chipresult.h"

#include <QFile>

#include <cstdio>

namespace {

QString hexAddress(qint64 value)
{
    return QStringLiteral("0x%1").arg(
        QString::number(value, 16).toUpper().rightJustified(4, QLatin1Char('0')));
}

QString rangeText(qint64 start, qint64 length)
{
    if (length == 0)
        return QStringLiteral("no bytes");
    return QStringLiteral("%1-%2, %3 bytes")
        .arg(hexAddress(start), hexAddress(start + length - 1))
        .arg(length);
}

void print(const Checksums &sums, const QString &about)
{
    std::printf("%s\n", qPrintable(about));
    for (const Checksums::Line &line : sums.lines())
        std::printf("%-8s %s\n", qPrintable(line.name), qPrintable(line.value));
    std::fflush(stdout);
}

int fileError(const QString &text)
{
    std::fprintf(stderr, "chipquill-cli: %s\n", qPrintable(text));
    return exitCode(ChipStatus::FileError);
}

} // namespace

QString chipRangeText(qint64 start, qint64 length)
{
    return rangeText(start, length);
}

void printChecksums(const QByteArray &image, const QString &about, int kinds)
{
    Checksums sums(kinds);
    sums.add(image);
    print(sums, about);
}

int checksumOfFile(const QString &formatName, const QString &path, int kinds)
{
    const bool fromStdin = path == QLatin1String("-");
    const QString name = fromStdin ? QStringLiteral("standard input") : path;
    QFile file;
    const bool opened = fromStdin ? file.open(stdin, QIODevice::ReadOnly)
                                  : (file.setFileName(path), file.open(QIODevice::ReadOnly));
    if (!opened)
        return fileError(QStringLiteral("cannot read %1: %2").arg(name, file.errorString()));
    const QByteArray head = file.read(1024);
    int error = 0;
    const std::optional<HexImageFile> hex =
        decodeWholeImageFile(formatName, path, head, &file, name, &error);
    if (error != 0)
        return error;
    if (hex) {
        const ImageFormats::Decoded &decoded = hex->decoded;
        QString about =
            QStringLiteral("Range %1 of %2 (%3)")
                .arg(rangeText(0, decoded.end()), name, ImageFormats::formatName(hex->format));
        about += decoded.filledBytes() > 0
                     ? QStringLiteral("; ") + ImageFormats::describeGaps(decoded)
                     : QStringLiteral("; no gaps, no fill byte used");
        // No image of the whole range is made: a far record costs its bytes only.
        Checksums sums(kinds);
        ImageFormats::forEachBlock(
            decoded, [&sums](const char *bytes, qint64 length) { sums.add(bytes, length); });
        print(sums, about);
        return 0;
    }
    // A raw file of any size, block by block.
    Checksums sums(kinds);
    sums.add(head);
    QByteArray block(4 * 1024 * 1024, Qt::Uninitialized);
    for (;;) {
        const qint64 n = file.read(block.data(), block.size());
        if (n < 0)
            return fileError(QStringLiteral("cannot read %1: %2").arg(name, file.errorString()));
        if (n == 0)
            break;
        sums.add(block.constData(), n);
    }
    print(sums, QStringLiteral("Range %1 of %2 (bin)").arg(rangeText(0, sums.length()), name));
    return 0;
}
