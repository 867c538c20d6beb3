#include "hexcursor.h"

#include <algorithm>

qint64 HexCursor::maxPosition(qint64 size, bool overwrite)
{
    if (size <= 0)
        return 0;
    return overwrite ? size * 2 - 1 : size * 2;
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
    end = std::clamp<qint64>(end, begin, size);
    m_selBegin = begin;
    m_selEnd = end;
    m_anchor = begin;
    m_head = end;
}

void HexCursor::startSelection()
{
    if (!hasSelection())
        m_anchor = m_head = byte();
}

void HexCursor::moveHead(qint64 byte, qint64 size, bool overwrite)
{
    m_head = std::clamp<qint64>(byte, 0, std::max<qint64>(size, 0));
    m_selBegin = std::min(m_anchor, m_head);
    m_selEnd = std::max(m_anchor, m_head);
    setPosition(m_head * 2, size, overwrite);
}
