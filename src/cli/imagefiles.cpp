#include "cli/imagefiles.h"

#include "files/imageformats.h"
#include "programmer/chipresult.h"
#include "programmer/chipsizes.h"

#include <QFile>

#include <cstdio>

using ImageFormats::Format;

namespace {

// Writing: --format first, then the extension. Standard output without --format stays raw.
Format outputFormat(const QString &formatName, const QString &path)
{
    if (!formatName.isEmpty())
        return ImageFormats::formatFromName(formatName).value_or(Format::Binary);
    if (path != QLatin1String("-")) {
        if (const auto byName = ImageFormats::formatFromExtension(path))
            return *byName;
    }
    return Format::Binary;
}

} // namespace

Format inputFormat(const QString &formatName, const QString &path, const QByteArray &head)
{
    std::optional<Format> asked;
    if (!formatName.isEmpty())
        asked = ImageFormats::formatFromName(formatName).value_or(Format::Binary);
    return ImageFormats::chooseFormat(asked, path == QLatin1String("-") ? QString() : path, head);
}

QCommandLineOption imageFormatOption()
{
    return QCommandLineOption(
        QStringLiteral("format"),
        QStringLiteral("Image file format: bin, ihex (Intel HEX) or srec (Motorola "
                       "S-record). Default: by the extension (.hex .ihex .ihx; .srec .s19 "
                       ".s28 .s37 .mot .mhx), else raw; a file read is also recognised by "
                       "its content."),
        QStringLiteral("format"));
}

namespace {

std::optional<HexImageFile> readHexFile(const QString &formatName, const QString &path,
                                        const QByteArray &head, QFile *file, qint64 maxSize,
                                        const QString &name, int *error)
{
    *error = 0;
    const Format format = inputFormat(formatName, path, head);
    if (format == Format::Binary)
        return std::nullopt;
    const QByteArray text = file ? head + file->readAll() : head;
    if (file && file->error() != QFileDevice::NoError) {
        std::fprintf(stderr, "chipquill-cli: cannot read %s: %s\n", qPrintable(name),
                     qPrintable(file->errorString()));
        *error = exitCode(ChipStatus::FileError);
        return std::nullopt;
    }
    HexImageFile result{format, ImageFormats::decode(format, text, maxSize)};
    if (!result.decoded.ok) {
        std::fprintf(stderr, "chipquill-cli: %s: %s\n", qPrintable(name),
                     qPrintable(result.decoded.error));
        *error = exitCode(ChipStatus::FileError);
        return std::nullopt;
    }
    return result;
}

} // namespace

std::optional<HexImageFile> decodeWholeImageFile(const QString &formatName, const QString &path,
                                                 const QByteArray &head, QFile *file,
                                                 const QString &name, int *error)
{
    return readHexFile(formatName, path, head, file, largestChipSize(), name, error);
}

std::optional<QByteArray> decodeImageFile(const QString &formatName, const QString &path,
                                          const QByteArray &head, QFile *file, qint64 chipSize,
                                          const QString &name, bool quiet, int *error)
{
    const std::optional<HexImageFile> hex =
        readHexFile(formatName, path, head, file, chipSize, name, error);
    if (!hex)
        return std::nullopt;
    const ImageFormats::Decoded &decoded = hex->decoded;
    const qint64 tail = chipSize - decoded.end();
    const QByteArray image = decoded.bytes(0, chipSize);
    if (!quiet && decoded.filledBytes() + tail > 0) {
        QString told = ImageFormats::describeGaps(decoded);
        if (tail > 0) {
            told += (told.isEmpty() ? QString() : QStringLiteral("; ")) +
                    QStringLiteral("%1 bytes after its last record, up to the chip's end, "
                                   "filled with 0xFF")
                        .arg(tail);
        }
        std::fprintf(stderr, "chipquill-cli: %s: %s\n", qPrintable(name), qPrintable(told));
    }
    return image;
}

QByteArray encodeImageFile(const QString &formatName, const QString &path, const QByteArray &image,
                           qint64 base)
{
    return ImageFormats::encode(outputFormat(formatName, path), image, std::nullopt, base);
}

void printFirstDifferences(const QByteArray &chip, const QByteArray &file, qint64 base, int shown)
{
    std::printf("address  chip file\n");
    qint64 differing = 0;
    for (int i = 0; i < chip.size() && i < file.size(); ++i) {
        if (chip[i] == file[i])
            continue;
        if (++differing <= shown) {
            std::printf("0x%04llX   %02X   %02X\n", static_cast<unsigned long long>(base + i),
                        unsigned(uchar(chip[i])), unsigned(uchar(file[i])));
        }
    }
    if (differing > shown)
        std::printf("and %lld more\n", static_cast<long long>(differing - shown));
    std::fflush(stdout);
}
