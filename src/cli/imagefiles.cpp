#include "cli/imagefiles.h"

#include "files/imageformats.h"
#include "programmer/chipresult.h"

#include <QFile>

#include <cstdio>

using ImageFormats::Format;

namespace {

// --format first; then the extension; reading, then the content. Standard output without
// --format stays raw.
Format formatOf(const QString &formatName, const QString &path, const QByteArray *head)
{
    if (!formatName.isEmpty())
        return ImageFormats::formatFromName(formatName).value_or(Format::Binary);
    if (path != QLatin1String("-")) {
        if (const auto byName = ImageFormats::formatFromExtension(path))
            return *byName;
    }
    return head ? ImageFormats::detectFormat(head->left(1024)) : Format::Binary;
}

} // namespace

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
    const Format format = formatOf(formatName, path, &head);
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
    // Addresses reach 4 GiB; an image must fit one array.
    constexpr qint64 largest = 0x7fffffff - 64;
    return readHexFile(formatName, path, head, file, largest, name, error);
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
    QByteArray image = decoded.image;
    const qint64 tail = chipSize - image.size();
    image.append(QByteArray(int(tail), ImageFormats::FillByte));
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
    return ImageFormats::encode(formatOf(formatName, path, nullptr), image, std::nullopt, base);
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
