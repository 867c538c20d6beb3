#ifndef HEXGEOMETRY_H
#define HEXGEOMETRY_H

#include <QtGlobal>

// The layout of the editor's rows in pixels, from the cell size of the font. A row is the
// address, then each byte as two hex digits and a space, then each byte as a character.
class HexGeometry
{
public:
    enum Area
    {
        AddressArea,
        HexArea,
        AsciiArea
    };
    struct Hit
    {
        Area area = HexArea;
        qint64 byte = 0; // the byte under the point, clamped to the row and the data
        int nibble = 0;  // 0 high, 1 low; 0 in the character area
    };

    // Bounds that keep every pixel position within an int.
    static constexpr int MaxBytesPerLine = 4096;
    static constexpr int MaxAddressDigits = 64;

    void setMetrics(int charWidth, int lineHeight);
    void setBytesPerLine(int count);
    void setAddressDigits(int digits);
    void setAreas(bool address, bool ascii);

    int charWidth() const { return m_charWidth; }
    int lineHeight() const { return m_lineHeight; }
    int bytesPerLine() const { return m_bytesPerLine; }
    int addressDigits() const { return m_addressDigits; }
    bool showsAddress() const { return m_address; }
    bool showsAscii() const { return m_ascii; }

    // Rows for a document, counting the append position when it starts a row of its own.
    qint64 lineCount(qint64 size, bool withAppendPosition) const;
    qint64 lineOf(qint64 byte) const { return byte / m_bytesPerLine; }
    int columnOf(qint64 byte) const { return int(byte % m_bytesPerLine); }

    int addressWidth() const;
    int hexStart() const;
    int hexX(int column, int nibble = 0) const;
    int hexEnd() const;
    int asciiStart() const;
    int asciiX(int column) const;
    int totalWidth() const;

    // x in content coordinates, line counted from the document start.
    Hit hitTest(int x, qint64 line, qint64 size, bool withAppendPosition) const;

    static int hexDigits(quint64 value);

private:
    int margin() const { return m_charWidth / 2; }

    int m_charWidth = 8;
    int m_lineHeight = 16;
    int m_bytesPerLine = 16;
    int m_addressDigits = 4;
    bool m_address = true;
    bool m_ascii = true;
};

#endif // HEXGEOMETRY_H
