/*
 * Turns the font's cell size and the row settings into pixel positions and maps a point back to a
 * byte. A row runs address plus margins, another margin, three character cells per byte in the hex
 * area, a one-character gap, the character area and a closing margin, each start derived from the
 * one before. The setters clamp their input so sizes stay positive and within the stated bounds.
 */
#include "hexgeometry.h"

#include <algorithm>

void HexGeometry::setMetrics(int charWidth, int lineHeight)
{
    // At least 1, so the divisions by these values in hitTest and by the callers cannot divide by
    // zero.
    m_charWidth = std::max(charWidth, 1);
    m_lineHeight = std::max(lineHeight, 1);
}

void HexGeometry::setBytesPerLine(int count)
{
    m_bytesPerLine = std::clamp(count, 1, MaxBytesPerLine);
}

void HexGeometry::setAddressDigits(int digits)
{
    m_addressDigits = std::clamp(digits, 1, MaxAddressDigits);
}

void HexGeometry::setAreas(bool address, bool ascii)
{
    m_address = address;
    m_ascii = ascii;
}

qint64 HexGeometry::lineCount(qint64 size, bool withAppendPosition) const
{
    const qint64 cells = std::max<qint64>(size, 0) + (withAppendPosition ? 1 : 0);
    // Example, 16 bytes a row: size 32 gives 2 rows, 3 with the append position; an empty document
    // still has 1.
    return std::max<qint64>(1, (cells + m_bytesPerLine - 1) / m_bytesPerLine);
}

int HexGeometry::addressWidth() const
{
    return m_address ? m_addressDigits * m_charWidth + 2 * margin() : 0;
}

int HexGeometry::hexStart() const
{
    return addressWidth() + margin();
}

int HexGeometry::hexX(int column, int nibble) const
{
    return hexStart() + (3 * column + nibble) * m_charWidth;
}

int HexGeometry::hexEnd() const
{
    return hexStart() + 3 * m_bytesPerLine * m_charWidth;
}

int HexGeometry::asciiStart() const
{
    return hexEnd() + m_charWidth;
}

int HexGeometry::asciiX(int column) const
{
    return asciiStart() + column * m_charWidth;
}

int HexGeometry::totalWidth() const
{
    // Example, 8-pixel cells, 4 address digits, 16 bytes: address 40, hexStart 44, hexEnd 428,
    // asciiStart 436, asciiX(16) 564, total 568.
    return (m_ascii ? asciiX(m_bytesPerLine) : hexEnd()) + margin();
}

HexGeometry::Hit HexGeometry::hitTest(int x, qint64 line, qint64 size,
                                      bool withAppendPosition) const
{
    Hit hit;
    int column = 0;
    // The left half of the gap stays with the hex branch, where the column is clamped to the last
    // byte.
    if (m_ascii && x >= hexEnd() + m_charWidth / 2) {
        hit.area = AsciiArea;
        column = (x - asciiStart()) / m_charWidth;
    } else if (x < hexStart()) {
        // Left of the hex area: the address when shown, otherwise the margin, which hits column 0.
        hit.area = m_address && x < addressWidth() ? AddressArea : HexArea;
        column = 0;
    } else {
        hit.area = HexArea;
        const int cell = (x - hexStart()) / m_charWidth;
        column = cell / 3;
        // The third cell of each byte, the space, counts as the low nibble.
        hit.nibble = std::min(cell % 3, 1);
    }
    column = std::clamp(column, 0, m_bytesPerLine - 1);
    const qint64 last = std::max<qint64>(0, withAppendPosition ? size : size - 1);
    line = std::max<qint64>(line, 0);
    hit.byte = line * m_bytesPerLine + column;
    // Past the data the hit falls on the last byte's high nibble, or the append position in insert
    // mode.
    if (hit.byte > last) {
        hit.byte = last;
        hit.nibble = 0;
    }
    return hit;
}

int HexGeometry::hexDigits(quint64 value)
{
    // One digit per four bits: 0 gives 1, 0x10000 gives 5.
    int digits = 1;
    while (value >>= 4)
        ++digits;
    return digits;
}
