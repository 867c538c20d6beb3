#include "programmer/spieeprom.h"

#include <algorithm>

namespace spieeprom {

uint8_t opcode(const Part &part, uint8_t op, uint32_t address)
{
    if (part.a8InOpcode && (op == opRead || op == opWrite) && (address & 0x100))
        return uint8_t(op | 0x08);
    return op;
}

QByteArray header(const Part &part, uint8_t op, uint32_t address)
{
    QByteArray h(1, char(opcode(part, op, address)));
    for (int i = part.addressBytes - 1; i >= 0; --i)
        h.append(char((address >> (8 * i)) & 0xFF));
    return h;
}

QByteArray readCommand(const Part &part, uint32_t address, int length)
{
    return header(part, opRead, address) + QByteArray(length, char(0xFF));
}

QByteArray writeCommand(const Part &part, uint32_t address, const QByteArray &data)
{
    if (data.isEmpty() || address % part.page + uint32_t(data.size()) > part.page)
        return {};
    return header(part, opWrite, address) + data;
}

QByteArray readStatusCommand()
{
    return QByteArray::fromRawData("\x05\xFF", 2);
}

QByteArray writeStatusCommand(uint8_t status)
{
    QByteArray c(1, char(opWriteStatus));
    c.append(char(status));
    return c;
}

QByteArray signatureCommand(const Part &part)
{
    if (part.signature < 0)
        return {};
    return QByteArray(1, char(opSignature)) + QByteArray(part.addressBytes, char(0)) +
           QByteArray(1, char(0xFF));
}

QVector<PageWrite> pageWrites(const Part &part, uint32_t address, const QByteArray &data)
{
    QVector<PageWrite> out;
    for (int at = 0; at < data.size();) {
        const uint32_t a = address + uint32_t(at);
        const int room = int(part.page - a % part.page);
        const int n = std::min(room, data.size() - at);
        out.append({a, data.mid(at, n)});
        at += n;
    }
    return out;
}

Presence presence(uint8_t statusAfterWren, uint8_t statusAfterWrdi)
{
    if (statusAfterWren == 0xFF && statusAfterWrdi == 0xFF)
        return Presence::Absent;
    if ((statusAfterWren & statusBusy) && (statusAfterWrdi & statusBusy))
        return Presence::Busy;
    if ((statusAfterWren & statusWel) && !(statusAfterWrdi & statusWel))
        return Presence::Present;
    return Presence::Absent;
}

qint64 sizeFromWrap(const QByteArray &fromZero, const QVector<uint32_t> &candidates)
{
    if (fromZero.isEmpty() || fromZero.count(fromZero.at(0)) == fromZero.size())
        return -1;
    QVector<uint32_t> sizes = candidates;
    std::sort(sizes.begin(), sizes.end());
    for (uint32_t size : sizes) {
        if (qint64(fromZero.size()) < 2 * qint64(size))
            break;
        const int n = int(size);
        if (fromZero.mid(0, n) == fromZero.mid(n, n))
            return size;
    }
    return 0;
}

} // namespace spieeprom
