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
    // ends with the last row that fits instead of overflowing.
    const qint64 lineLength = width + 69;
    const qint64 maxRows = (std::numeric_limits<int>::max() - 1024) / lineLength;
    len = std::min(len, maxRows * BytesPerRow);
    QByteArray out;
    out.reserve(int((len + BytesPerRow - 1) / BytesPerRow * lineLength));
    QByteArray line;
    for (qint64 row = 0; row < len; row += BytesPerRow) {
        const int count = int(std::min<qint64>(BytesPerRow, len - row));
        QByteArray address = QByteArray::number(row, 16);
        if (address.size() < width)
            address.prepend(QByteArray(width - address.size(), '0'));
        line = address;
        line += ' ';
        for (int i = 0; i < count; ++i) {
            const uchar b = uchar(data[row + i]);
            line += ' ';
            line += HexChars::digit(b >> 4);
            line += HexChars::digit(b);
        }
        line += QByteArray(HexFieldWidth - 3 * count, ' ');
        line += "  ";
        for (int i = 0; i < count; ++i) {
            const uchar b = uchar(data[row + i]);
            line += HexChars::shown(b);
        }
        line += QByteArray(CharFieldWidth - count, ' ');
        line += '\n';
        out += line;
    }
    return QString::fromLatin1(out);
}

} // namespace ReadableDump
