#ifndef READABLEDUMP_H
#define READABLEDUMP_H

#include <QByteArray>
#include <QString>

// The fixed text layout of a readable dump: rows of 16 bytes with address, hex and
// character fields. Addresses count from the first dumped byte.
namespace ReadableDump {

constexpr int BytesPerRow = 16;
constexpr int HexFieldWidth = 48;
constexpr int CharFieldWidth = 17;

// Address digits for a document of the given size, at least minWidth.
int addressWidth(qint64 documentSize, int minWidth);
QString format(const char *data, qint64 len, qint64 documentSize, int minAddressWidth);

} // namespace ReadableDump

#endif // READABLEDUMP_H
