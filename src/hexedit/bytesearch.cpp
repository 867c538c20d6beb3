#include "bytesearch.h"

#include "bytestore.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string.h>

namespace ByteSearch {

static_assert(chunkLength(5) * 2 == ChunkSize, "chunks double up to ChunkSize");

namespace {

// A buffer that grows with the chunks and is never cleared: every byte is read into it first.
class ChunkBuffer
{
public:
    char *get(qint64 n)
    {
        if (n > m_capacity) {
            m_bytes.reset(new char[size_t(n)]);
            m_capacity = n;
        }
        return m_bytes.get();
    }

private:
    std::unique_ptr<char[]> m_bytes;
    qint64 m_capacity = 0;
};

} // namespace

qint64 indexOf(const ByteStore &store, const QByteArray &pattern, qint64 from)
{
    const qint64 len = pattern.size();
    const qint64 size = store.size();
    from = std::max<qint64>(from, 0);
    if (len == 0 || from > size - len)
        return -1;
    ChunkBuffer buffer;
    qint64 pos = from;
    for (int round = 0; pos + len <= size; ++round) {
        qint64 avail = 0;
        const char *chunk = store.direct(pos, &avail);
        qint64 n = 0;
        if (chunk && avail >= len) {
            // In place costs nothing to fetch; memmem stops at the first match anyway.
            n = std::min(avail, ChunkSize * 64);
        } else {
            n = std::min(chunkLength(round) + len - 1, size - pos);
            char *bytes = buffer.get(n);
            store.read(pos, n, bytes);
            chunk = bytes;
        }
        const void *hit = memmem(chunk, size_t(n), pattern.constData(), size_t(len));
        if (hit)
            return pos + (static_cast<const char *>(hit) - chunk);
        if (pos + n >= size)
            break;
        pos += n - (len - 1);
    }
    return -1;
}

qint64 lastIndexOf(const ByteStore &store, const QByteArray &pattern, qint64 end)
{
    const qint64 len = pattern.size();
    end = std::min(end, store.size());
    if (len == 0 || end < len)
        return -1;
    const std::boyer_moore_horspool_searcher searcher(pattern.crbegin(), pattern.crend());
    ChunkBuffer buffer;
    for (int round = 0; end >= len; ++round) {
        const qint64 start = std::max<qint64>(0, end - chunkLength(round) - (len - 1));
        const qint64 n = end - start;
        char *bytes = buffer.get(n);
        store.read(start, n, bytes);
        const std::reverse_iterator<const char *> rbegin(bytes + n);
        const std::reverse_iterator<const char *> rend(bytes);
        const auto hit = std::search(rbegin, rend, searcher);
        if (hit != rend)
            return start + n - (hit - rbegin) - len;
        if (start == 0)
            break;
        end = start + len - 1;
    }
    return -1;
}

std::vector<qint64> indexesOf(const ByteStore &store, const QByteArray &pattern, qint64 from)
{
    std::vector<qint64> found;
    const qint64 len = pattern.size();
    const qint64 size = store.size();
    qint64 pos = std::max<qint64>(from, 0);
    if (len == 0)
        return found;
    ChunkBuffer buffer;
    while (pos + len <= size) {
        qint64 n = 0;
        const char *chunk = store.direct(pos, &n);
        if (!chunk || n < len) {
            n = std::min(ScanChunk + len - 1, size - pos);
            char *bytes = buffer.get(n);
            store.read(pos, n, bytes);
            chunk = bytes;
        }
        qint64 next = 0; // where the next match may start, behind the last one
        while (next + len <= n) {
            const void *hit =
                memmem(chunk + next, size_t(n - next), pattern.constData(), size_t(len));
            if (!hit)
                break;
            const qint64 at = static_cast<const char *>(hit) - chunk;
            found.push_back(pos + at);
            next = at + len;
        }
        if (pos + n >= size)
            break;
        pos += std::max(next, n - (len - 1));
    }
    return found;
}

std::vector<qint64> lastIndexesOf(const ByteStore &store, const QByteArray &pattern, qint64 end)
{
    std::vector<qint64> found;
    const qint64 len = pattern.size();
    end = std::min(end, store.size());
    if (len == 0)
        return found;
    const std::boyer_moore_horspool_searcher searcher(pattern.crbegin(), pattern.crend());
    ChunkBuffer buffer;
    while (end >= len) {
        const qint64 start = std::max<qint64>(0, end - ScanChunk - (len - 1));
        const qint64 n = end - start;
        char *bytes = buffer.get(n);
        store.read(start, n, bytes);
        qint64 limit = n; // the next match ends there at the latest
        while (limit >= len) {
            const std::reverse_iterator<const char *> rbegin(bytes + limit);
            const std::reverse_iterator<const char *> rend(bytes);
            const auto hit = std::search(rbegin, rend, searcher);
            if (hit == rend)
                break;
            limit -= (hit - rbegin) + len;
            found.push_back(start + limit);
        }
        if (start == 0)
            break;
        end = start + std::min(limit, len - 1);
    }
    return found;
}

} // namespace ByteSearch
