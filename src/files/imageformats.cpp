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
constexpr char hexDigits[] = "0123456789ABCDEF";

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
    for (int i = 0; i < count; ++i) {
        if (hexValues[uchar(digits[i])] < 0) {
            return translated(
                       QT_TRANSLATE_NOOP("ImageFormats", "Line %1: '%2' is not a hex digit."))
                .arg(lineNumber)
                .arg(QString::fromLatin1(digits + i, 1));
        }
    }
    if (count % 2 != 0)
        return translated(QT_TRANSLATE_NOOP("ImageFormats",
                                            "Line %1: the record has an odd number of hex digits."))
            .arg(lineNumber);
    out->resize(size_t(count / 2));
    for (int i = 0; i < count / 2; ++i) {
        (*out)[size_t(i)] =
            quint8(hexValues[uchar(digits[2 * i])] << 4 | hexValues[uchar(digits[2 * i + 1])]);
    }
    return QString();
}

// The stretches the records give, kept by address: memory follows the bytes given, however
// far apart they lie. Records mostly come in address order and extend the last stretch.
class Builder
{
public:
    explicit Builder(qint64 maxSize) : m_maxSize(maxSize) {}

    // An error text when the bytes lie beyond the image or over earlier ones.
    QString place(qint64 at, const quint8 *bytes, int count, int lineNumber)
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
        auto next = m_segments.upper_bound(at);
        auto before = next == m_segments.begin() ? m_segments.end() : std::prev(next);
        const bool overBefore =
            before != m_segments.end() && before->first + before->second.size() > at;
        if (overBefore || (next != m_segments.end() && next->first < end)) {
            return translated(
                       QT_TRANSLATE_NOOP("ImageFormats",
                                         "Line %1: the bytes at %2-%3 overlap an earlier record."))
                .arg(lineNumber)
                .arg(address(at), address(end - 1));
        }
        const char *data = reinterpret_cast<const char *>(bytes);
        if (before != m_segments.end() && before->first + before->second.size() == at) {
            before->second.append(data, count);
        } else {
            before = m_segments.emplace_hint(next, at, QByteArray(data, count));
        }
        if (next != m_segments.end() && next->first == end) {
            before->second.append(next->second);
            m_segments.erase(next);
        }
        return QString();
    }

    void finish(Decoded *result)
    {
        result->segments.reserve(int(m_segments.size()));
        qint64 pos = 0;
        for (auto &segment : m_segments) {
            if (segment.first > pos)
                result->gaps.append(Gap{pos, segment.first - pos});
            pos = segment.first + segment.second.size();
            result->segments.append(Segment{segment.first, std::move(segment.second)});
        }
        m_segments.clear();
        result->ok = true;
    }

private:
    qint64 m_maxSize;
    std::map<qint64, QByteArray> m_segments;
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

void putHex(char *&out, quint8 byte)
{
    *out++ = hexDigits[byte >> 4];
    *out++ = hexDigits[byte & 15];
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
    Builder builder(maxSize);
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
            error = builder.place(base + bigEndian(bytes.data() + 1, 2), data, count, number);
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
    builder.finish(&result);
    return result;
}

Decoded readSRecord(const QByteArray &text, qint64 maxSize)
{
    Builder builder(maxSize);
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
        // Address bytes of each type: S0 S1 S2 S3 (S4) S5 S6 S7 S8 S9.
        static const int addressBytes[] = {2, 2, 3, 4, 0, 2, 3, 4, 3, 2};
        const int addressSize = addressBytes[type];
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
        const quint8 *data = bytes.data() + 1 + addressSize;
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
            error = builder.place(at, data, dataCount, number);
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
    builder.finish(&result);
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

QByteArray intelHexRecord(quint8 type, quint16 at, const char *data, int count)
{
    QByteArray line(1 + 2 * (5 + count) + 1, Qt::Uninitialized);
    char *out = line.data();
    *out++ = ':';
    quint8 sum = quint8(count + (at >> 8) + (at & 0xff) + type);
    putHex(out, quint8(count));
    putHex(out, quint8(at >> 8));
    putHex(out, quint8(at));
    putHex(out, type);
    for (int i = 0; i < count; ++i) {
        sum = quint8(sum + quint8(data[i]));
        putHex(out, quint8(data[i]));
    }
    putHex(out, quint8(0x100 - sum));
    *out = '\n';
    return line;
}

QByteArray sRecord(int type, quint32 at, const char *data, int count)
{
    static const int addressBytes[] = {2, 2, 3, 4, 0, 2, 3, 4, 3, 2};
    const int addressSize = addressBytes[type];
    const int length = addressSize + count + 1;
    QByteArray line(2 + 2 * (1 + length) + 1, Qt::Uninitialized);
    char *out = line.data();
    *out++ = 'S';
    *out++ = char('0' + type);
    quint8 sum = quint8(length);
    putHex(out, quint8(length));
    for (int i = addressSize - 1; i >= 0; --i) {
        const quint8 b = quint8(at >> (8 * i));
        sum = quint8(sum + b);
        putHex(out, b);
    }
    for (int i = 0; i < count; ++i) {
        sum = quint8(sum + quint8(data[i]));
        putHex(out, quint8(data[i]));
    }
    putHex(out, quint8(~sum));
    *out = '\n';
    return line;
}

namespace {

// Appends records straight into one buffer: a 16 MiB image is a million lines.
class Writer
{
public:
    explicit Writer(qint64 expected) { m_out.reserve(int(std::min<qint64>(expected, 0x7ff00000))); }
    void add(const QByteArray &record) { m_out.append(record); }
    QByteArray take() { return std::move(m_out); }
    // A data record written in place, without a temporary line.
    void intelData(quint16 at, const char *data, int count)
    {
        const int length = 1 + 2 * (5 + count) + 1;
        const int old = m_out.size();
        m_out.resize(old + length);
        char *out = m_out.data() + old;
        *out++ = ':';
        quint8 sum = quint8(count + (at >> 8) + (at & 0xff));
        putHex(out, quint8(count));
        putHex(out, quint8(at >> 8));
        putHex(out, quint8(at));
        putHex(out, 0);
        for (int i = 0; i < count; ++i) {
            const quint8 b = quint8(data[i]);
            sum = quint8(sum + b);
            putHex(out, b);
        }
        putHex(out, quint8(0x100 - sum));
        *out = '\n';
    }
    void sData(int type, int addressSize, quint32 at, const char *data, int count)
    {
        const int length = addressSize + count + 1;
        const int old = m_out.size();
        m_out.resize(old + 2 + 2 * (1 + length) + 1);
        char *out = m_out.data() + old;
        *out++ = 'S';
        *out++ = char('0' + type);
        quint8 sum = quint8(length);
        putHex(out, quint8(length));
        for (int i = addressSize - 1; i >= 0; --i) {
            const quint8 b = quint8(at >> (8 * i));
            sum = quint8(sum + b);
            putHex(out, b);
        }
        for (int i = 0; i < count; ++i) {
            const quint8 b = quint8(data[i]);
            sum = quint8(sum + b);
            putHex(out, b);
        }
        putHex(out, quint8(~sum));
        *out = '\n';
    }

private:
    QByteArray m_out;
};

int lineLength(int bytesPerLine)
{
    return bytesPerLine == 32 ? 32 : 16;
}

} // namespace

QByteArray writeIntelHex(const QByteArray &image, int bytesPerLine,
                         const std::optional<StartAddress> &start, qint64 base)
{
    const int perLine = lineLength(bytesPerLine);
    const qint64 size = image.size();
    Writer writer(size / perLine * (12 + 2 * perLine) + 64);
    // Beyond 64 KiB every 64 KiB block is announced by its upper address bits; lines are
    // cut at those borders, as a record's 16-bit address cannot cross them.
    const bool linear = base + size > 0x10000;
    qint64 upper = -1;
    const char *bytes = image.constData();
    for (qint64 offset = 0; offset < size;) {
        const qint64 at = base + offset;
        if (linear && (at >> 16) != upper) {
            upper = at >> 16;
            const char value[2] = {char(upper >> 8), char(upper)};
            writer.add(intelHexRecord(0x04, 0, value, 2));
        }
        const qint64 count =
            std::min<qint64>({perLine - at % perLine, size - offset, 0x10000 - (at & 0xffff)});
        writer.intelData(quint16(at), bytes + offset, int(count));
        offset += count;
    }
    if (start) {
        const quint32 v = start->value;
        const char value[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
        writer.add(intelHexRecord(start->segment ? 0x03 : 0x05, 0, value, 4));
    }
    writer.add(intelHexRecord(0x01, 0, nullptr, 0));
    return writer.take();
}

QByteArray writeSRecord(const QByteArray &image, int bytesPerLine,
                        const std::optional<StartAddress> &start, qint64 base)
{
    const int perLine = lineLength(bytesPerLine);
    const qint64 size = image.size();
    // The smallest address that holds the last byte and the start address.
    const qint64 highest = std::max<qint64>(base + size - 1, start ? qint64(start->value) : 0);
    const int form = highest <= 0xffff ? 1 : highest <= 0xffffff ? 2 : 3;
    const int addressSize = form + 1;
    Writer writer(size / perLine * (12 + 2 * perLine) + 64);
    const char *bytes = image.constData();
    qint64 records = 0;
    for (qint64 offset = 0; offset < size; ++records) {
        const qint64 at = base + offset;
        const qint64 count = std::min<qint64>(perLine - at % perLine, size - offset);
        writer.sData(form, addressSize, quint32(at), bytes + offset, int(count));
        offset += count;
    }
    if (records <= 0xffff)
        writer.add(sRecord(5, quint32(records), nullptr, 0));
    else if (records <= 0xffffff)
        writer.add(sRecord(6, quint32(records), nullptr, 0));
    writer.add(sRecord(10 - form, start ? start->value : 0, nullptr, 0));
    return writer.take();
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
