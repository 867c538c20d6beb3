/*
 * Works out where keyboard moves put the cursor and keeps the cursor and the selection inside a
 * document of a given size. moveTarget answers in nibbles for plain moves and selectTarget in byte
 * boundaries for extending a selection; callers pass the result on to setPosition or moveHead,
 * which clamp it once more. m_anchor and m_head follow keyboard selection, while m_selBegin and
 * m_selEnd hold it as an ordered byte range, and setSelection and moveHead set both together.
 * clamp has to run after the size or the mode changes.
 */
#include "hexcursor.h"

#include <algorithm>

qint64 HexCursor::maxPosition(qint64 size, bool overwrite)
{
    if (size <= 0)
        return 0;
    // Example: size 3 allows nibbles 0..5 in overwrite mode, where 5 is the low nibble of byte 2,
    // and 0..6 in insert mode, where 6 is the append position; an empty document gives 0 in both.
    return overwrite ? size * 2 - 1 : size * 2;
}

qint64 HexCursor::moveTarget(Move move, const Frame &f) const
{
    const qint64 pos = m_position;
    const qint64 byte = this->byte();
    const qint64 bpl = f.bytesPerLine;
    // In nibbles: with 16 bytes a row, byte 37 lies on the row starting at byte 32, so this is
    // nibble 64.
    const qint64 lineStart = (byte / bpl) * bpl * 2;
    const qint64 last = maxPosition(f.size, f.overwrite);
    qint64 target = pos;
    switch (move) {
    case NextChar:
        target = f.asciiArea ? (byte + 1) * 2 : pos + 1;
        break;
    case PrevChar:
        // In the character area a cursor on a low nibble first goes to its own byte.
        target = f.asciiArea ? (isLowNibble() ? byte : byte - 1) * 2 : pos - 1;
        break;
    case NextLine:
        target = pos + 2 * bpl;
        break;
    case PrevLine:
        target = pos - 2 * bpl;
        break;
    case NextPage:
        target = pos + 2 * f.pageBytes;
        break;
    case PrevPage:
        target = pos - 2 * f.pageBytes;
        break;
    case LineStart:
        target = lineStart;
        break;
    case LineEnd:
        // For the row at nibble 64 with 16 bytes: 95 in the hex area (last low nibble), 94 in the
        // character area (last byte's high nibble); the final clamp pulls it back on a short last
        // row.
        target = lineStart + 2 * bpl - (f.asciiArea ? 2 : 1);
        break;
    case DocStart:
        target = 0;
        break;
    case DocEnd:
        target = last;
        break;
    }
    // Up from the first row keeps the column.
    if (target < 0 && (move == PrevLine || move == PrevPage))
        target = pos % (2 * bpl);
    // Down from the last row stays; down into a short last row goes to its end.
    if (target > last && move == NextLine && byte / bpl == (last / 2) / bpl)
        target = pos;
    return std::clamp<qint64>(target, 0, last);
}

qint64 HexCursor::selectTarget(Move move, const Frame &f) const
{
    const qint64 bpl = f.bytesPerLine;
    const qint64 lineStart = (m_head / bpl) * bpl;
    qint64 target = m_head;
    switch (move) {
    case NextChar:
        target = m_head + 1;
        break;
    case PrevChar:
        target = m_head - 1;
        break;
    case NextLine:
        target = m_head + bpl;
        break;
    case PrevLine:
        target = m_head - bpl;
        break;
    case NextPage:
        target = m_head + f.pageBytes;
        break;
    case PrevPage:
        target = m_head - f.pageBytes;
        break;
    case LineStart:
        target = lineStart;
        break;
    case LineEnd:
        // One past the row's last byte, since the selection end is exclusive, but never past the
        // data.
        target = std::min(f.size, lineStart + bpl);
        break;
    case DocStart:
        target = 0;
        break;
    case DocEnd:
        target = f.size;
        break;
    }
    // size itself is a valid head because it is an exclusive end.
    return std::clamp<qint64>(target, 0, std::max<qint64>(f.size, 0));
}

bool HexCursor::setPosition(qint64 nibble, qint64 size, bool overwrite)
{
    const qint64 p = std::clamp<qint64>(nibble, 0, maxPosition(size, overwrite));
    const bool moved = p != m_position;
    m_position = p;
    return moved;
}

bool HexCursor::clamp(qint64 size, bool overwrite)
{
    // setSelection clamps both ends; anchor and head are clamped on their own since they need not
    // equal the selection.
    if (m_selEnd > size)
        setSelection(m_selBegin, m_selEnd, size);
    m_anchor = std::min(m_anchor, std::max<qint64>(size, 0));
    m_head = std::min(m_head, std::max<qint64>(size, 0));
    return setPosition(m_position, size, overwrite);
}

void HexCursor::clearSelection()
{
    m_selBegin = m_selEnd = 0;
    m_anchor = m_head = byte();
}

void HexCursor::setSelection(qint64 begin, qint64 end, qint64 size)
{
    begin = std::clamp<qint64>(begin, 0, size);
    // End is kept at or after begin: setSelection(10, 5, 20) gives the empty selection 10..10.
    end = std::clamp<qint64>(end, begin, size);
    m_selBegin = begin;
    m_selEnd = end;
    m_anchor = begin;
    m_head = end;
}

void HexCursor::startSelection()
{
    // With a selection already running, its anchor is kept so further Shift moves extend it.
    if (!hasSelection())
        m_anchor = m_head = byte();
}

void HexCursor::moveHead(qint64 byte, qint64 size, bool overwrite)
{
    m_head = std::clamp<qint64>(byte, 0, std::max<qint64>(size, 0));
    m_selBegin = std::min(m_anchor, m_head);
    m_selEnd = std::max(m_anchor, m_head);
    // The cursor goes to the head's high nibble; in overwrite mode a head at size is pulled back
    // to the last nibble.
    setPosition(m_head * 2, size, overwrite);
}
