#include "readabledump.h"

#include "hexchars.h"

#include <algorithm>
#include <limits>

namespace ReadableDump {

int addressWidth(qint64 documentSize, int minWidth)
{
    int n = 1;
    quint64 s = quint64(std::max<qint64>(documentSize, 0));
    if (s > (quint64(1) << 32)) {
        n += 8;
        s >>= 32;
    }
    if (s > 0x10000) {
        n += 4;
        s >>= 16;
    }
    if (s > 0x100) {
        n += 2;
        s >>= 8;
    }
    if (s > 0x10)
        n += 1;
    return std::max(n, minWidth);
}

QString format(const char *data, qint64 len, qint64 documentSize, int minAddressWidth)
{
    const int width = addressWidth(documentSize, minAddressWidth);
    if (len <= 0)
        return QString();
    // A QString holds fewer than 2^31 characters: a dump of a document too large for that
    // ends with the last row that fits instead of overflowing. Streaming has no such limit.
    const qint64 lineLength = width + 69;
    const qint64 maxRows = (std::numeric_limits<int>::max() - 1024) / lineLength;
    len = std::min(len, maxRows * BytesPerRow);
    return QString::fromLatin1(formatRows(data, len, 0, width));
}

QByteArray formatRows(const char *data, qint64 len, qint64 firstAddress, int width)
{
    if (len <= 0)
        return QByteArray();
    width = std::max(width, 1);
    const qint64 rows = (len + BytesPerRow - 1) / BytesPerRow;
    const int lastDigits =
        addressWidth(firstAddress + (rows - 1) * BytesPerRow + 1, 1); // digits of the last row
    const qint64 maxLine = std::max(width, lastDigits + 1) + 69;
    QByteArray out(int(rows * maxLine), Qt::Uninitialized);
    char *p = out.data();
    for (qint64 row = 0; row < len; row += BytesPerRow) {
        const int count = int(std::min<qint64>(BytesPerRow, len - row));
        quint64 address = quint64(firstAddress + row);
        char number[20];
        int n = 0;
        do {
            number[n++] = HexChars::digit(int(address & 0xf));
            address >>= 4;
        } while (address != 0);
        for (int pad = width - n; pad > 0; --pad)
            *p++ = '0';
        while (n > 0)
            *p++ = number[--n];
        *p++ = ' ';
        const uchar *bytes = reinterpret_cast<const uchar *>(data + row);
        for (int i = 0; i < count; ++i) {
            *p++ = ' ';
            *p++ = HexChars::digit(bytes[i] >> 4);
            *p++ = HexChars::digit(bytes[i]);
        }
        p = std::fill_n(p, HexFieldWidth - 3 * count + 2, ' ');
        for (int i = 0; i < count; ++i)
            *p++ = HexChars::shown(bytes[i]);
        p = std::fill_n(p, CharFieldWidth - count, ' ');
        *p++ = '\n';
    }
    out.truncate(int(p - out.constData()));
    return out;
}

} // namespace ReadableDump
