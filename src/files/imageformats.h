#ifndef IMAGEFORMATS_H
#define IMAGEFORMATS_H

#include <QByteArray>
#include <QString>
#include <QVector>

#include <functional>
#include <optional>

// The image file formats engineers exchange firmware in: raw bytes, Intel HEX and Motorola
// S-record. The hex formats are read into the stretches their records give, at their
// addresses; an image made of them starts at address 0, the bytes no record gives filled
// with 0xFF (an erased chip's value) and reported. A file costs memory by the bytes it gives,
// not by its highest address.
namespace ImageFormats {

enum class Format
{
    Binary,
    IntelHex,
    SRecord
};

constexpr char FillByte = char(0xff);

// The start (entry) address some files carry: Intel HEX keeps CS:IP (type 03) or a linear
// address (type 05), S-record the address of its end record.
struct StartAddress
{
    bool segment = false; // Intel HEX type 03: value is CS << 16 | IP
    quint32 value = 0;
};

struct Gap
{
    qint64 start = 0;
    qint64 length = 0;
};

// Bytes the records give one after another.
struct Segment
{
    qint64 address = 0;
    QByteArray bytes;
};

struct Decoded
{
    bool ok = false;
    QString error;             // the first fault, with its line number
    QVector<Segment> segments; // in address order; neither overlapping nor touching
    QVector<Gap> gaps;         // the stretches below end() filled with FillByte, in order
    std::optional<StartAddress> start;
    qint64 filledBytes() const;
    // One past the last byte given; 0 when none is.
    qint64 end() const;
    // The bytes from..from+count, FillByte where no record gives one.
    QByteArray bytes(qint64 from, qint64 count) const;
    // The image from address 0 to end().
    QByteArray image() const { return bytes(0, end()); }
};

// Hands the image from address 0 to end() to feed in order, a block at a time, the gaps
// from one block of fill bytes: no image of the whole range is made.
void forEachBlock(const Decoded &decoded,
                  const std::function<void(const char *bytes, qint64 length)> &feed);

// "bin", "ihex" or "srec" (as the command line's --format takes them).
std::optional<Format> formatFromName(const QString &name);
QString formatName(Format format);
// By the file name's extension: .hex .ihex .ihx for Intel HEX, .srec .s19 .s28 .s37 .mot
// for S-record; nullopt for anything else.
std::optional<Format> formatFromExtension(const QString &fileName);
// By the content: the first line is a well-formed record with a correct checksum.
Format detectFormat(const QByteArray &head);
// How every reader takes a file: the format asked for; else by its content; else by its
// name, when the file starts like that format's records (a broken one is refused with the
// line of its fault rather than read as raw bytes); else raw.
Format chooseFormat(const std::optional<Format> &asked, const QString &fileName,
                    const QByteArray &head);

// maxSize: the largest image the caller can take (a chip's size); a record beyond it is
// refused, before anything is kept for it.
Decoded readIntelHex(const QByteArray &text, qint64 maxSize);
Decoded readSRecord(const QByteArray &text, qint64 maxSize);
Decoded decode(Format format, const QByteArray &bytes, qint64 maxSize);

// One record, with its checksum and line end.
QByteArray intelHexRecord(quint8 type, quint16 address, const char *data, int count);
QByteArray sRecord(int type, quint32 address, const char *data, int count);

// The image, its first byte at address base, in the smallest address form that holds it
// (plain 16-bit records, or 04 records beyond 64 KiB; S1, S2 or S3), bytesPerLine (16 or
// 32) data bytes a line, with the start address when given.
QByteArray writeIntelHex(const QByteArray &image, int bytesPerLine = 16,
                         const std::optional<StartAddress> &start = std::nullopt, qint64 base = 0);
QByteArray writeSRecord(const QByteArray &image, int bytesPerLine = 16,
                        const std::optional<StartAddress> &start = std::nullopt, qint64 base = 0);
QByteArray encode(Format format, const QByteArray &image,
                  const std::optional<StartAddress> &start = std::nullopt, qint64 base = 0);
// Takes the text of a file a block at a time; false refuses it (a failed write).
using Sink = std::function<bool(const char *bytes, qint64 length)>;
// The same text as encode() gives, handed to sink in blocks of about 1 MiB, never as a
// whole; false when the sink refused a block (nothing more is made then).
bool encode(Format format, const Sink &sink, const char *image, qint64 size,
            const std::optional<StartAddress> &start = std::nullopt, qint64 base = 0);

// "512 bytes not in the file were filled with 0xFF: 0x0100-0x02FF"; empty without gaps.
QString describeGaps(const Decoded &decoded);
QString describeGaps(const QVector<Gap> &gaps);
// The stretches of from..from+count no record gives.
QVector<Gap> gapsIn(const Decoded &decoded, qint64 from, qint64 count);

} // namespace ImageFormats

#endif // IMAGEFORMATS_H
