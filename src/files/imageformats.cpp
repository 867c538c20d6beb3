#include "files/imageformats.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <map>
#include <vector>

namespace ImageFormats {

namespace {

// Translated where the program installs a translator (the window); the command line's
// stay English.
QString translated(const char *source)
{
    return QCoreApplication::translate("ImageFormats", source);
}

constexpr std::array<qint8, 256> makeHexValues()
{
    std::array<qint8, 256> values{};
    for (int i = 0; i < 256; ++i)
        values[size_t(i)] = -1;
    for (int i = 0; i < 10; ++i)
        values[size_t('0' + i)] = qint8(i);
    for (int i = 0; i < 6; ++i) {
        values[size_t('a' + i)] = qint8(10 + i);
        values[size_t('A' + i)] = qint8(10 + i);
    }
    return values;
}
constexpr std::array<qint8, 256> hexValues = makeHexValues();

// The two hex digits of each byte value, written as one pair.
constexpr std::array<char, 512> makeHexPairs()
{
    constexpr char digits[] = "0123456789ABCDEF";
    std::array<char, 512> pairs{};
    for (int i = 0; i < 256; ++i) {
        pairs[size_t(2 * i)] = digits[i >> 4];
        pairs[size_t(2 * i + 1)] = digits[i & 15];
    }
    return pairs;
}
constexpr std::array<char, 512> hexPairs = makeHexPairs();

// Address bytes of each S-record type: S0 S1 S2 S3 (S4) S5 S6 S7 S8 S9.
constexpr int sAddressBytes[] = {2, 2, 3, 4, 0, 2, 3, 4, 3, 2};

QString address(qint64 value)
{
    return QStringLiteral("0x") +
           QString::number(value, 16).toUpper().rightJustified(4, QLatin1Char('0'));
}

QString hexByte(quint8 value)
{
    return QString::number(value, 16).toUpper().rightJustified(2, QLatin1Char('0'));
}

// One line of a file, without its line end.
struct Line
{
    const char *text;
    int length;
};

// Splits the text into lines; the callback returns false to stop.
template <typename Visit> void forEachLine(const QByteArray &text, Visit &&visit)
{
    const char *p = text.constData();
    const char *end = p + text.size();
    int number = 0;
    while (p < end) {
        const char *nl = static_cast<const char *>(std::memchr(p, '\n', size_t(end - p)));
        const char *lineEnd = nl ? nl : end;
        const char *trimmed = lineEnd;
        while (trimmed > p && (trimmed[-1] == '\r' || trimmed[-1] == ' ' || trimmed[-1] == '\t'))
            --trimmed;
        ++number;
        if (!visit(number, Line{p, int(trimmed - p)}))
            return;
        p = nl ? nl + 1 : end;
    }
}

// The hex digits of a record (behind its one or two lead characters) as bytes; an error
// text when they are no whole bytes of hex digits.
QString decodeDigits(const char *digits, int count, int lineNumber, std::vector<quint8> *out)
{
    const int whole = count / 2;
    out->resize(size_t(whole));
    quint8 *bytes = out->data();
    int bad = count % 2 != 0 ? hexValues[uchar(digits[count - 1])] : 0;
    for (int i = 0; i < whole; ++i) {
        const int high = hexValues[uchar(digits[2 * i])];
        const int low = hexValues[uchar(digits[2 * i + 1])];
        bad |= high | low;
        bytes[i] = quint8(unsigned(high) << 4 | unsigned(low));
    }
    if (bad < 0) {
        int i = 0;
        while (hexValues[uchar(digits[i])] >= 0)
            ++i;
        return translated(QT_TRANSLATE_NOOP("ImageFormats", "Line %1: '%2' is not a hex digit."))
            .arg(lineNumber)
            .arg(QString::fromLatin1(digits + i, 1));
    }
    if (count % 2 != 0)
        return translated(QT_TRANSLATE_NOOP("ImageFormats",
                                            "Line %1: the record has an odd number of hex digits."))
            .arg(lineNumber);
    return QString();
}

// The byte of two hex digits already found good.
inline int pairValue(const char *digits)
{
    return hexValues[uchar(digits[0])] << 4 | hexValues[uchar(digits[1])];
}

// count bytes of hex digits already found good, into out.
void hexToBytes(const char *digits, int count, char *out)
{
    for (int i = 0; i < count; ++i)
        out[i] = char(pairValue(digits + 2 * i));
}

// The stretches the records give, kept by address: memory follows the bytes given, however
// far apart they lie. A first pass over the records finds them; each is then made once at
// its full size and a second pass puts the bytes in place.
class Extents
{
public:
    explicit Extents(qint64 maxSize) : m_maxSize(maxSize) {}

    // An error text when the bytes lie beyond the image or over earlier ones.
    QString place(qint64 at, int count, int lineNumber)
    {
        if (count == 0)
            return QString();
        const qint64 end = at + count;
        if (end > m_maxSize) {
            return translated(QT_TRANSLATE_NOOP("ImageFormats",
                                                "Line %1: the bytes at %2-%3 lie beyond "
                                                "the %4 bytes the image can hold."))
                .arg(lineNumber)
                .arg(address(at), address(end - 1))
                .arg(m_maxSize);
        }
        // The first stretch starting after at, and the one before it.
        auto next = m_ends.upper_bound(at);
        auto before = next == m_ends.begin() ? m_ends.end() : std::prev(next);
        const bool overBefore = before != m_ends.end() && before->second > at;
        if (overBefore || (next != m_ends.end() && next->first < end)) {
            return translated(
                       QT_TRANSLATE_NOOP("ImageFormats",
                                         "Line %1: the bytes at %2-%3 overlap an earlier record."))
                .arg(lineNumber)
                .arg(address(at), address(end - 1));
        }
        if (before != m_ends.end() && before->second == at)
            before->second = end;
        else
            before = m_ends.emplace_hint(next, at, end);
        if (next != m_ends.end() && next->first == end) {
            before->second = next->second;
            m_ends.erase(next);
        }
        return QString();
    }

    // Makes the stretches found, and the gaps between them, in result.
    void allocate(Decoded *result)
    {
        result->segments.reserve(int(m_ends.size()));
        qint64 pos = 0;
        for (const auto &extent : m_ends) {
            if (extent.first > pos)
                result->gaps.append(Gap{pos, extent.first - pos});
            pos = extent.second;
            result->segments.append(Segment{
                extent.first, QByteArray(int(extent.second - extent.first), Qt::Uninitialized)});
        }
        m_ends.clear();
        m_segments = result->segments.data();
        m_count = result->segments.size();
        m_current = 0;
    }

    // Where the byte at goes; the records' bytes lie within one stretch, as place() took them.
    char *target(qint64 at)
    {
        const Segment *segment = m_segments + m_current;
        if (at < segment->address || at >= segment->address + segment->bytes.size()) {
            const Segment *found =
                std::upper_bound(m_segments, m_segments + m_count, at,
                                 [](qint64 pos, const Segment &s) { return pos < s.address; });
            m_current = int(found - m_segments) - 1;
            segment = m_segments + m_current;
        }
        return m_segments[m_current].bytes.data() + (at - segment->address);
    }

private:
    qint64 m_maxSize;
    std::map<qint64, qint64> m_ends; // start to end of each stretch
    Segment *m_segments = nullptr;
    int m_count = 0;
    int m_current = 0;
};

Decoded failed(const QString &error)
{
    Decoded result;
    result.error = error;
    return result;
}

quint32 bigEndian(const quint8 *bytes, int count)
{
    quint32 value = 0;
    for (int i = 0; i < count; ++i)
        value = value << 8 | bytes[i];
    return value;
}

} // namespace

qint64 Decoded::filledBytes() const
{
    qint64 total = 0;
    for (const Gap &gap : gaps)
        total += gap.length;
    return total;
}

qint64 Decoded::end() const
{
    return segments.isEmpty() ? 0 : segments.last().address + segments.last().bytes.size();
}

QByteArray Decoded::bytes(qint64 from, qint64 count) const
{
    // The whole of one stretch is shared, not copied: a raw file's image.
    if (segments.size() == 1 && segments[0].address == from && segments[0].bytes.size() == count)
        return segments[0].bytes;
    QByteArray out(int(count), FillByte);
    const qint64 to = from + count;
    for (const Segment &segment : segments) {
        const qint64 first = std::max(from, segment.address);
        const qint64 stop = std::min<qint64>(to, segment.address + segment.bytes.size());
        if (first < stop) {
            std::memcpy(out.data() + (first - from),
                        segment.bytes.constData() + (first - segment.address),
                        size_t(stop - first));
        }
    }
    return out;
}

void forEachBlock(const Decoded &decoded,
                  const std::function<void(const char *bytes, qint64 length)> &feed)
{
    const QByteArray fill(64 * 1024, FillByte);
    qint64 pos = 0;
    for (const Segment &segment : decoded.segments) {
        while (pos < segment.address) {
            const qint64 length = std::min<qint64>(fill.size(), segment.address - pos);
            feed(fill.constData(), length);
            pos += length;
        }
        feed(segment.bytes.constData(), segment.bytes.size());
        pos += segment.bytes.size();
    }
}

std::optional<Format> formatFromName(const QString &name)
{
    if (name == QLatin1String("bin"))
        return Format::Binary;
    if (name == QLatin1String("ihex"))
        return Format::IntelHex;
    if (name == QLatin1String("srec"))
        return Format::SRecord;
    return std::nullopt;
}

QString formatName(Format format)
{
    switch (format) {
    case Format::IntelHex:
        return QStringLiteral("ihex");
    case Format::SRecord:
        return QStringLiteral("srec");
    case Format::Binary:
        break;
    }
    return QStringLiteral("bin");
}

std::optional<Format> formatFromExtension(const QString &fileName)
{
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    static const QStringList intelHex = {QStringLiteral("hex"), QStringLiteral("ihex"),
                                         QStringLiteral("ihx")};
    static const QStringList sRecord = {QStringLiteral("srec"), QStringLiteral("s19"),
                                        QStringLiteral("s28"),  QStringLiteral("s37"),
                                        QStringLiteral("mot"),  QStringLiteral("mhx")};
    if (intelHex.contains(suffix))
        return Format::IntelHex;
    if (sRecord.contains(suffix))
        return Format::SRecord;
    return std::nullopt;
}

Format detectFormat(const QByteArray &head)
{
    Format found = Format::Binary;
    forEachLine(head, [&found](int, const Line &line) {
        if (line.length == 0)
            return true; // leading blank lines
        std::vector<quint8> bytes;
        if (line.text[0] == ':' && line.length >= 11) {
            if (!decodeDigits(line.text + 1, line.length - 1, 1, &bytes).isEmpty())
                return false;
            quint8 sum = 0;
            for (quint8 b : bytes)
                sum = quint8(sum + b);
            if (sum == 0 && bytes[0] + 5u == bytes.size())
                found = Format::IntelHex;
        } else if (line.text[0] == 'S' && line.length >= 10 && line.text[1] >= '0' &&
                   line.text[1] <= '9') {
            if (!decodeDigits(line.text + 2, line.length - 2, 1, &bytes).isEmpty())
                return false;
            quint8 sum = 0;
            for (quint8 b : bytes)
                sum = quint8(sum + b);
            if (sum == 0xff && bytes[0] + 1u == bytes.size())
                found = Format::SRecord;
        }
        return false;
    });
    return found;
}

Format chooseFormat(const std::optional<Format> &asked, const QString &fileName,
                    const QByteArray &head)
{
    if (asked)
        return *asked;
    const Format byContent = detectFormat(head.left(1024));
    if (byContent != Format::Binary)
        return byContent;
    const Format named = formatFromExtension(fileName).value_or(Format::Binary);
    const QByteArray first = head.left(1024).trimmed().left(1);
    if ((named == Format::IntelHex && first == ":") || (named == Format::SRecord && first == "S"))
        return named;
    return Format::Binary;
}

Decoded readIntelHex(const QByteArray &text, qint64 maxSize)
{
    Extents extents(maxSize);
    Decoded result;
    QString error;
    qint64 base = 0;
    bool ended = false;
    std::vector<quint8> bytes;
    forEachLine(text, [&](int number, const Line &line) {
        if (line.length == 0)
            return true;
        if (ended) {
            error =
                translated(QT_TRANSLATE_NOOP("ImageFormats",
                                             "Line %1: a record follows the end-of-file record."))
                    .arg(number);
            return false;
        }
        if (line.text[0] != ':') {
            error = translated(QT_TRANSLATE_NOOP("ImageFormats",
                                                 "Line %1: an Intel HEX record starts with ':'."))
                        .arg(number);
            return false;
        }
        error = decodeDigits(line.text + 1, line.length - 1, number, &bytes);
        if (!error.isEmpty())
            return false;
        if (bytes.size() < 5) {
            error =
                translated(QT_TRANSLATE_NOOP("ImageFormats", "Line %1: the record is too short."))
                    .arg(number);
            return false;
        }
        const int count = bytes[0];
        if (size_t(count) + 5 != bytes.size()) {
            error =
                translated(QT_TRANSLATE_NOOP(
                               "ImageFormats",
                               "Line %1: the length byte says %2 data bytes, the record holds %3."))
                    .arg(number)
                    .arg(count)
                    .arg(int(bytes.size()) - 5);
            return false;
        }
        quint8 sum = 0;
        for (size_t i = 0; i + 1 < bytes.size(); ++i)
            sum = quint8(sum + bytes[i]);
        const quint8 expected = quint8(0x100 - sum);
        if (bytes.back() != expected) {
            error = translated(QT_TRANSLATE_NOOP(
                                   "ImageFormats",
                                   "Line %1: the checksum is %2, the record's bytes give %3."))
                        .arg(number)
                        .arg(hexByte(bytes.back()), hexByte(expected));
            return false;
        }
        const int type = bytes[3];
        const quint8 *data = bytes.data() + 4;
        const auto needs = [&](int size) {
            if (count == size)
                return true;
            error =
                translated(
                    QT_TRANSLATE_NOOP(
                        "ImageFormats",
                        "Line %1: a type %2 record must hold %3 data bytes, this one holds %4."))
                    .arg(number)
                    .arg(hexByte(quint8(type)))
                    .arg(size)
                    .arg(count);
            return false;
        };
        switch (type) {
        case 0x00:
            error = extents.place(base + bigEndian(bytes.data() + 1, 2), count, number);
            return error.isEmpty();
        case 0x01:
            if (!needs(0))
                return false;
            ended = true;
            return true;
        case 0x02:
            if (!needs(2))
                return false;
            base = qint64(bigEndian(data, 2)) * 16;
            return true;
        case 0x03:
        case 0x05:
            if (!needs(4))
                return false;
            result.start = StartAddress{type == 0x03, bigEndian(data, 4)};
            return true;
        case 0x04:
            if (!needs(2))
                return false;
            base = qint64(bigEndian(data, 2)) << 16;
            return true;
        default:
            error =
                translated(QT_TRANSLATE_NOOP("ImageFormats", "Line %1: unknown record type %2."))
                    .arg(number)
                    .arg(hexByte(quint8(type)));
            return false;
        }
    });
    if (error.isEmpty() && !ended)
        error = translated(
            QT_TRANSLATE_NOOP("ImageFormats", "The end-of-file record (:00000001FF) is missing."));
    if (!error.isEmpty())
        return failed(error);
    // Every record is good: the data records' bytes go straight into their place.
    extents.allocate(&result);
    base = 0;
    forEachLine(text, [&](int, const Line &line) {
        if (line.length == 0)
            return true;
        const char *digits = line.text + 1;
        const int count = pairValue(digits);
        switch (pairValue(digits + 6)) {
        case 0x00:
            if (count > 0) {
                const qint64 at = base + (pairValue(digits + 2) << 8 | pairValue(digits + 4));
                hexToBytes(digits + 8, count, extents.target(at));
            }
            return true;
        case 0x01:
            return false;
        case 0x02:
            base = qint64(pairValue(digits + 8) << 8 | pairValue(digits + 10)) * 16;
            return true;
        case 0x04:
            base = qint64(pairValue(digits + 8) << 8 | pairValue(digits + 10)) << 16;
            return true;
        default:
            return true;
        }
    });
    result.ok = true;
    return result;
}

Decoded readSRecord(const QByteArray &text, qint64 maxSize)
{
    Extents extents(maxSize);
    Decoded result;
    QString error;
    bool ended = false;
    qint64 dataRecords = 0;
    std::vector<quint8> bytes;
    forEachLine(text, [&](int number, const Line &line) {
        if (line.length == 0)
            return true;
        if (ended) {
            error = translated(QT_TRANSLATE_NOOP("ImageFormats",
                                                 "Line %1: a record follows the end record."))
                        .arg(number);
            return false;
        }
        if (line.length < 2 || line.text[0] != 'S') {
            error = translated(QT_TRANSLATE_NOOP(
                                   "ImageFormats",
                                   "Line %1: an S-record starts with 'S' and its type digit."))
                        .arg(number);
            return false;
        }
        const char typeChar = line.text[1];
        if (typeChar < '0' || typeChar > '9' || typeChar == '4') {
            error =
                translated(QT_TRANSLATE_NOOP("ImageFormats", "Line %1: unknown record type S%2."))
                    .arg(number)
                    .arg(QString::fromLatin1(&typeChar, 1));
            return false;
        }
        const int type = typeChar - '0';
        error = decodeDigits(line.text + 2, line.length - 2, number, &bytes);
        if (!error.isEmpty())
            return false;
        const int addressSize = sAddressBytes[type];
        if (bytes.size() < size_t(addressSize) + 2) {
            error =
                translated(QT_TRANSLATE_NOOP("ImageFormats", "Line %1: the record is too short."))
                    .arg(number);
            return false;
        }
        const int count = bytes[0];
        if (size_t(count) + 1 != bytes.size()) {
            error = translated(
                        QT_TRANSLATE_NOOP(
                            "ImageFormats",
                            "Line %1: the length byte says %2 bytes follow, the record holds %3."))
                        .arg(number)
                        .arg(count)
                        .arg(int(bytes.size()) - 1);
            return false;
        }
        quint8 sum = 0;
        for (size_t i = 0; i + 1 < bytes.size(); ++i)
            sum = quint8(sum + bytes[i]);
        const quint8 expected = quint8(~sum);
        if (bytes.back() != expected) {
            error = translated(QT_TRANSLATE_NOOP(
                                   "ImageFormats",
                                   "Line %1: the checksum is %2, the record's bytes give %3."))
                        .arg(number)
                        .arg(hexByte(bytes.back()), hexByte(expected));
            return false;
        }
        const quint32 at = bigEndian(bytes.data() + 1, addressSize);
        const int dataCount = count - addressSize - 1;
        // A count or end record holds its address only.
        if (type >= 5 && dataCount != 0) {
            error = translated(QT_TRANSLATE_NOOP("ImageFormats",
                                                 "Line %1: an S%2 record must hold no data bytes, "
                                                 "this one holds %3."))
                        .arg(number)
                        .arg(type)
                        .arg(dataCount);
            return false;
        }
        switch (type) {
        case 1:
        case 2:
        case 3:
            ++dataRecords;
            error = extents.place(at, dataCount, number);
            return error.isEmpty();
        case 5:
        case 6:
            if (at != dataRecords) {
                error = translated(
                            QT_TRANSLATE_NOOP(
                                "ImageFormats",
                                "Line %1: the count record says %2 data records, the file has %3 "
                                "before it."))
                            .arg(number)
                            .arg(at)
                            .arg(dataRecords);
                return false;
            }
            return true;
        case 7:
        case 8:
        case 9:
            result.start = StartAddress{false, at};
            ended = true;
            return true;
        default: // S0, the header
            return true;
        }
    });
    if (error.isEmpty() && !ended)
        error = translated(
            QT_TRANSLATE_NOOP("ImageFormats", "The end record (S7, S8 or S9) is missing."));
    if (!error.isEmpty())
        return failed(error);
    // Every record is good: the data records' bytes go straight into their place.
    extents.allocate(&result);
    forEachLine(text, [&](int, const Line &line) {
        if (line.length == 0)
            return true;
        const int type = line.text[1] - '0';
        if (type < 1 || type > 3)
            return type < 7; // up to the end record
        const char *digits = line.text + 2;
        const int addressSize = sAddressBytes[type];
        const int dataCount = pairValue(digits) - addressSize - 1;
        if (dataCount > 0) {
            quint32 at = 0;
            for (int i = 0; i < addressSize; ++i)
                at = at << 8 | quint32(pairValue(digits + 2 + 2 * i));
            hexToBytes(digits + 2 + 2 * addressSize, dataCount, extents.target(at));
        }
        return true;
    });
    result.ok = true;
    return result;
}

Decoded decode(Format format, const QByteArray &bytes, qint64 maxSize)
{
    switch (format) {
    case Format::IntelHex:
        return readIntelHex(bytes, maxSize);
    case Format::SRecord:
        return readSRecord(bytes, maxSize);
    case Format::Binary:
        break;
    }
    if (bytes.size() > maxSize) {
        return failed(
            translated(
                QT_TRANSLATE_NOOP("ImageFormats",
                                  "The file holds %1 bytes, more than the %2 the image can hold."))
                .arg(bytes.size())
                .arg(maxSize));
    }
    Decoded result;
    result.ok = true;
    if (!bytes.isEmpty())
        result.segments.append(Segment{0, bytes});
    return result;
}

namespace {

char *putByte(char *out, quint8 byte)
{
    std::memcpy(out, hexPairs.data() + 2 * byte, 2);
    return out + 2;
}

constexpr int intelHexLength(int count)
{
    return 1 + 2 * (5 + count) + 1;
}

int sRecordLength(int type, int count)
{
    return 2 + 2 * (1 + sAddressBytes[type] + count + 1) + 1;
}

// One Intel HEX record at out, with its checksum and line end; returns its end.
char *putIntelHex(char *out, quint8 type, quint16 at, const char *data, int count)
{
    *out++ = ':';
    quint8 sum = quint8(count + (at >> 8) + (at & 0xff) + type);
    out = putByte(out, quint8(count));
    out = putByte(out, quint8(at >> 8));
    out = putByte(out, quint8(at));
    out = putByte(out, type);
    for (int i = 0; i < count; ++i) {
        const quint8 b = quint8(data[i]);
        sum = quint8(sum + b);
        out = putByte(out, b);
    }
    out = putByte(out, quint8(0x100 - sum));
    *out++ = '\n';
    return out;
}

// One S-record at out, its address as wide as its type has it; returns its end.
char *putSRecord(char *out, int type, quint32 at, const char *data, int count)
{
    const int addressSize = sAddressBytes[type];
    const int length = addressSize + count + 1;
    *out++ = 'S';
    *out++ = char('0' + type);
    quint8 sum = quint8(length);
    out = putByte(out, quint8(length));
    for (int i = addressSize - 1; i >= 0; --i) {
        const quint8 b = quint8(at >> (8 * i));
        sum = quint8(sum + b);
        out = putByte(out, b);
    }
    for (int i = 0; i < count; ++i) {
        const quint8 b = quint8(data[i]);
        sum = quint8(sum + b);
        out = putByte(out, b);
    }
    out = putByte(out, quint8(~sum));
    *out++ = '\n';
    return out;
}

// Where the records go: all into one buffer, or a block at a time to a sink, so a file far
// larger than the image never stands in memory as a whole. A 16 MiB image is a million lines.
class RecordOut
{
public:
    static constexpr int Block = 1 << 20;

    RecordOut(const Sink *sink, qint64 expected) : m_sink(sink)
    {
        m_buffer.resize(sink ? Block : int(std::min<qint64>(expected, 0x7ff00000)));
    }
    void intelHex(quint8 type, quint16 at, const char *data, int count)
    {
        commit(putIntelHex(room(intelHexLength(count)), type, at, data, count));
    }
    void sRecord(int type, quint32 at, const char *data, int count)
    {
        commit(putSRecord(room(sRecordLength(type, count)), type, at, data, count));
    }
    // false once the sink refused a block: the rest is not worth making.
    bool ok() const { return m_ok; }
    bool finish()
    {
        flush();
        return m_ok;
    }
    QByteArray take()
    {
        m_buffer.resize(m_used);
        return std::move(m_buffer);
    }

private:
    char *room(int length)
    {
        if (m_used + length > m_buffer.size()) {
            flush();
            if (m_used + length > m_buffer.size())
                m_buffer.resize(std::max(m_used + length, m_buffer.size() * 2));
        }
        return m_buffer.data() + m_used;
    }
    void commit(const char *end) { m_used = int(end - m_buffer.constData()); }
    void flush()
    {
        if (!m_sink)
            return;
        if (m_ok && m_used > 0)
            m_ok = (*m_sink)(m_buffer.constData(), m_used);
        m_used = 0;
    }

    const Sink *m_sink;
    QByteArray m_buffer;
    int m_used = 0;
    bool m_ok = true;
};

int lineLength(int bytesPerLine)
{
    return bytesPerLine == 32 ? 32 : 16;
}

qint64 expectedLength(qint64 size, int perLine)
{
    return size / perLine * (12 + 2 * perLine) + 64;
}

void intelHexRecords(RecordOut &out, const char *bytes, qint64 size, int bytesPerLine,
                     const std::optional<StartAddress> &start, qint64 base)
{
    const int perLine = lineLength(bytesPerLine);
    // Beyond 64 KiB every 64 KiB block is announced by its upper address bits; lines are
    // cut at those borders, as a record's 16-bit address cannot cross them.
    const bool linear = base + size > 0x10000;
    qint64 upper = -1;
    for (qint64 offset = 0; offset < size && out.ok();) {
        const qint64 at = base + offset;
        if (linear && (at >> 16) != upper) {
            upper = at >> 16;
            const char value[2] = {char(upper >> 8), char(upper)};
            out.intelHex(0x04, 0, value, 2);
        }
        const qint64 count =
            std::min<qint64>({perLine - at % perLine, size - offset, 0x10000 - (at & 0xffff)});
        out.intelHex(0x00, quint16(at), bytes + offset, int(count));
        offset += count;
    }
    if (start) {
        const quint32 v = start->value;
        const char value[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
        out.intelHex(start->segment ? 0x03 : 0x05, 0, value, 4);
    }
    out.intelHex(0x01, 0, nullptr, 0);
}

void sRecords(RecordOut &out, const char *bytes, qint64 size, int bytesPerLine,
              const std::optional<StartAddress> &start, qint64 base)
{
    const int perLine = lineLength(bytesPerLine);
    // The smallest address that holds the last byte and the start address.
    const qint64 highest = std::max<qint64>(base + size - 1, start ? qint64(start->value) : 0);
    const int form = highest <= 0xffff ? 1 : highest <= 0xffffff ? 2 : 3;
    qint64 records = 0;
    for (qint64 offset = 0; offset < size && out.ok(); ++records) {
        const qint64 at = base + offset;
        const qint64 count = std::min<qint64>(perLine - at % perLine, size - offset);
        out.sRecord(form, quint32(at), bytes + offset, int(count));
        offset += count;
    }
    if (records <= 0xffff)
        out.sRecord(5, quint32(records), nullptr, 0);
    else if (records <= 0xffffff)
        out.sRecord(6, quint32(records), nullptr, 0);
    out.sRecord(10 - form, start ? start->value : 0, nullptr, 0);
}

} // namespace

QByteArray intelHexRecord(quint8 type, quint16 at, const char *data, int count)
{
    QByteArray line(intelHexLength(count), Qt::Uninitialized);
    putIntelHex(line.data(), type, at, data, count);
    return line;
}

QByteArray sRecord(int type, quint32 at, const char *data, int count)
{
    QByteArray line(sRecordLength(type, count), Qt::Uninitialized);
    putSRecord(line.data(), type, at, data, count);
    return line;
}

QByteArray writeIntelHex(const QByteArray &image, int bytesPerLine,
                         const std::optional<StartAddress> &start, qint64 base)
{
    RecordOut out(nullptr, expectedLength(image.size(), lineLength(bytesPerLine)));
    intelHexRecords(out, image.constData(), image.size(), bytesPerLine, start, base);
    return out.take();
}

QByteArray writeSRecord(const QByteArray &image, int bytesPerLine,
                        const std::optional<StartAddress> &start, qint64 base)
{
    RecordOut out(nullptr, expectedLength(image.size(), lineLength(bytesPerLine)));
    sRecords(out, image.constData(), image.size(), bytesPerLine, start, base);
    return out.take();
}

QByteArray encode(Format format, const QByteArray &image, const std::optional<StartAddress> &start,
                  qint64 base)
{
    switch (format) {
    case Format::IntelHex:
        return writeIntelHex(image, 16, start, base);
    case Format::SRecord:
        return writeSRecord(image, 16, start, base);
    case Format::Binary:
        break;
    }
    return image;
}

bool encode(Format format, const Sink &sink, const char *image, qint64 size,
            const std::optional<StartAddress> &start, qint64 base)
{
    if (format == Format::Binary)
        return size == 0 || sink(image, size);
    RecordOut out(&sink, 0);
    if (format == Format::IntelHex)
        intelHexRecords(out, image, size, 16, start, base);
    else
        sRecords(out, image, size, 16, start, base);
    return out.finish();
}

QVector<Gap> gapsIn(const Decoded &decoded, qint64 from, qint64 count)
{
    QVector<Gap> gaps;
    qint64 pos = from;
    const qint64 to = from + count;
    for (const Segment &segment : decoded.segments) {
        const qint64 stop = segment.address + segment.bytes.size();
        if (stop <= pos)
            continue;
        if (segment.address >= to)
            break;
        if (segment.address > pos)
            gaps.append(Gap{pos, segment.address - pos});
        pos = stop;
    }
    if (pos < to)
        gaps.append(Gap{pos, to - pos});
    return gaps;
}

QString describeGaps(const Decoded &decoded)
{
    return describeGaps(decoded.gaps);
}

QString describeGaps(const QVector<Gap> &gaps)
{
    if (gaps.isEmpty())
        return QString();
    qint64 filled = 0;
    for (const Gap &gap : gaps)
        filled += gap.length;
    constexpr int shown = 4;
    QStringList ranges;
    for (int i = 0; i < gaps.size() && i < shown; ++i) {
        const Gap &gap = gaps[i];
        ranges << QStringLiteral("%1-%2").arg(address(gap.start),
                                              address(gap.start + gap.length - 1));
    }
    QString text =
        translated(
            QT_TRANSLATE_NOOP("ImageFormats", "%1 bytes not in the file were filled with 0xFF: %2"))
            .arg(filled)
            .arg(ranges.join(QStringLiteral(", ")));
    if (gaps.size() > shown)
        text += translated(QT_TRANSLATE_NOOP("ImageFormats", " and %1 more stretches"))
                    .arg(gaps.size() - shown);
    return text;
}

} // namespace ImageFormats
