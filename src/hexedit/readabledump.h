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
// The rows of len bytes whose first byte has the address firstAddress, with addresses of at
// least width digits; firstAddress is a multiple of 16 when a dump is cut into blocks.
QByteArray formatRows(const char *data, qint64 len, qint64 firstAddress, int width);

} // namespace ReadableDump

#endif // READABLEDUMP_H
