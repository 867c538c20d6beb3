#ifndef HEXCHARS_H
#define HEXCHARS_H

#include <QtGlobal>

#include <limits>

// How the editor spells bytes, and how large a single in-memory copy may get.
namespace HexChars {

constexpr char Digits[] = "0123456789abcdef";

constexpr char digit(int value)
{
    return Digits[value & 0xf];
}

// The value of a hex digit of either case, or -1.
constexpr int value(ushort c)
{
    return c >= '0' && c <= '9'   ? c - '0'
           : c >= 'a' && c <= 'f' ? c - 'a' + 10
           : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                  : -1;
}

// Printable ASCII shows as itself in the character area and in dumps; the rest as a dot.
constexpr bool isPrintable(uint c)
{
    return c >= 0x20 && c <= 0x7e;
}

constexpr char shown(uchar byte)
{
    return isPrintable(byte) ? char(byte) : '.';
}

// The most bytes a QByteArray (or a QString) can hold: int sizes less its header.
constexpr qint64 MaxArraySize = std::numeric_limits<int>::max() - 64;

} // namespace HexChars

#endif // HEXCHARS_H
