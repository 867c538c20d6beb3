/*
 * Holds the byte ranges where the document differs from another image, found by compare and tied
 * to the document size at that time. Every query takes the current size and answers as if nothing
 * differed when it no longer matches, so stale ranges are ignored until dropUnlessSize clears
 * them. The binary searches assume m_ranges is ordered by position, as compare appends it block by
 * block from the start.
 */
#include "hexdifferences.h"

#include "bytestore.h"

#include <algorithm>
#include <vector>

qint64 HexDifferences::compare(const ByteStore &store, const QByteArray &other)
{
    clear();
    const qint64 common = std::min<qint64>(store.size(), other.size());
    // The store is read a block at a time, so a document far larger than memory fits.
    constexpr qint64 Block = 1 << 20;
    // Sized for one block or the whole common part; when nothing is common it is empty and the
    // loop does not run.
    std::vector<char> mine(size_t(std::min(common, Block)));
    for (qint64 pos = 0; pos < common; pos += Block) {
        const qint64 n = std::min(Block, common - pos);
        store.read(pos, n, mine.data());
        // pos is passed along so the ranges hold document positions, not offsets into the block.
        ByteDiff::append(m_ranges, mine.data(), other.constData() + pos, n, pos);
    }
    m_bytes = ByteDiff::byteCount(m_ranges);
    // Bytes past the shorter of the two are never counted; with no difference m_documentSize stays
    // -1, so every query answers 0.
    if (m_bytes == 0)
        clear();
    else
        m_documentSize = store.size();
    return m_bytes;
}

void HexDifferences::clear()
{
    m_ranges.clear();
    m_bytes = 0;
    m_documentSize = -1;
}

void HexDifferences::dropUnlessSize(qint64 size)
{
    if (m_documentSize != size)
        clear();
}

qint64 HexDifferences::byteCount(qint64 size) const
{
    return m_documentSize == size ? m_bytes : 0;
}

int HexDifferences::runCount(qint64 size) const
{
    return byteCount(size) > 0 ? int(m_ranges.size()) : 0;
}

int HexDifferences::runAfter(qint64 byte, qint64 size) const
{
    if (byteCount(size) == 0)
        return -1;
    // First range beginning strictly after byte: with runs at 10 and 40, byte 10 gives index 1.
    const auto it =
        std::upper_bound(m_ranges.begin(), m_ranges.end(), byte,
                         [](qint64 pos, const ByteDiff::Range &r) { return pos < r.begin; });
    return it == m_ranges.end() ? -1 : int(it - m_ranges.begin());
}

int HexDifferences::runBefore(qint64 byte, qint64 size) const
{
    if (byteCount(size) == 0)
        return -1;
    // Index before the first range beginning at or after byte: with runs at 10 and 40, byte 40
    // gives 0 and byte 10 gives -1.
    const auto it =
        std::lower_bound(m_ranges.begin(), m_ranges.end(), byte,
                         [](const ByteDiff::Range &r, qint64 pos) { return r.begin < pos; });
    return int(it - m_ranges.begin()) - 1;
}

void HexDifferences::markCells(qint64 first, qint64 count, uchar *state, uchar mark,
                               uchar keep) const
{
    if (count <= 0)
        return;
    // Starts at the first range ending after first, so a run overlapping the window's start is
    // marked too.
    auto it = std::upper_bound(m_ranges.begin(), m_ranges.end(), first,
                               [](qint64 pos, const ByteDiff::Range &r) { return pos < r.end; });
    for (; it != m_ranges.end() && it->begin < first + count; ++it) {
        // Only the overlap of the run and the window; state is indexed from first.
        for (qint64 p = std::max(it->begin, first); p < std::min(it->end, first + count); ++p) {
            if (state[p - first] != keep)
                state[p - first] = mark;
        }
    }
}
