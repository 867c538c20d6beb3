#include "bookmarks.h"

#include "hexgeometry.h"

#include <QPainter>

#include <algorithm>

QString Bookmarks::name(qint64 address) const
{
    const auto it = m_marks.find(address);
    return it == m_marks.end() ? QString() : it->second;
}

QVector<Bookmarks::Mark> Bookmarks::marks() const
{
    QVector<Mark> list;
    list.reserve(int(m_marks.size()));
    for (const auto &[address, name] : m_marks)
        list.append({address, name});
    return list;
}

bool Bookmarks::set(qint64 address, const QString &name)
{
    if (address < 0)
        return false;
    const auto it = m_marks.find(address);
    if (it == m_marks.end() && count() >= MaxCount)
        return false;
    const QString kept = name.left(MaxNameLength);
    if (it != m_marks.end() && it->second == kept)
        return true;
    m_marks[address] = kept;
    emit changed();
    return true;
}

bool Bookmarks::toggle(qint64 address)
{
    if (contains(address)) {
        remove(address);
        return false;
    }
    return set(address);
}

void Bookmarks::remove(qint64 address)
{
    if (m_marks.erase(address) != 0)
        emit changed();
}

void Bookmarks::clear()
{
    if (m_marks.empty())
        return;
    m_marks.clear();
    emit changed();
}

void Bookmarks::setMarks(const QVector<Mark> &marks)
{
    std::map<qint64, QString> kept;
    for (const Mark &mark : marks) {
        if (mark.address >= 0 && int(kept.size()) < MaxCount)
            kept[mark.address] = mark.name.left(MaxNameLength);
    }
    if (kept == m_marks)
        return;
    m_marks.swap(kept);
    emit changed();
}

qint64 Bookmarks::next(qint64 address, qint64 size) const
{
    const auto after = m_marks.upper_bound(address);
    if (after != m_marks.end() && after->first < size)
        return after->first;
    // Around to the first one.
    return !m_marks.empty() && m_marks.begin()->first < size ? m_marks.begin()->first : -1;
}

qint64 Bookmarks::previous(qint64 address, qint64 size) const
{
    // The last one below both the address and the end, else the last one below the end.
    auto below = m_marks.lower_bound(std::min(address, size));
    if (below != m_marks.begin())
        return std::prev(below)->first;
    below = m_marks.lower_bound(size);
    return below != m_marks.begin() ? std::prev(below)->first : -1;
}

void Bookmarks::paint(QPainter &painter, const HexGeometry &geometry, qint64 first, qint64 count,
                      int xOffset) const
{
    const QColor color = QColor::fromRgba(Color);
    auto it = m_marks.lower_bound(first);
    if (it == m_marks.end() || it->first >= first + count)
        return;
    const int charWidth = geometry.charWidth();
    const int lineHeight = geometry.lineHeight();
    const int bytesPerLine = geometry.bytesPerLine();
    const int tabWidth = std::max(2, charWidth / 2 - 1);
    painter.save();
    painter.setPen(QPen(color, 1));
    painter.setBrush(Qt::NoBrush);
    for (; it != m_marks.end() && it->first < first + count; ++it) {
        const qint64 offset = it->first - first;
        const int top = int(offset / bytesPerLine) * lineHeight;
        const int column = int(offset % bytesPerLine);
        if (geometry.showsAddress())
            painter.fillRect(QRect(xOffset, top, tabWidth, lineHeight), color);
        painter.drawRect(
            QRect(xOffset + geometry.hexX(column) - 1, top, 2 * charWidth + 1, lineHeight - 1));
        if (geometry.showsAscii())
            painter.drawRect(
                QRect(xOffset + geometry.asciiX(column), top, charWidth - 1, lineHeight - 1));
    }
    painter.restore();
}
