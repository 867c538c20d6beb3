#include "bytesearch.h"

#include "bytestore.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <string.h>
#include <vector>

namespace ByteSearch {

qint64 indexOf(const ByteStore &store, const QByteArray &pattern, qint64 from)
{
    const qint64 len = pattern.size();
    const qint64 size = store.size();
    from = std::max<qint64>(from, 0);
    if (len == 0 || from + len > size)
        return -1;
    std::vector<char> buffer;
    qint64 pos = from;
    while (pos + len <= size) {
        qint64 avail = 0;
        const char *chunk = store.direct(pos, &avail);
        qint64 n = 0;
        if (chunk && avail >= len) {
            n = std::min(avail, ChunkSize * 64);
        } else {
            n = std::min(ChunkSize + len - 1, size - pos);
            buffer.resize(size_t(n));
            store.read(pos, n, buffer.data());
            chunk = buffer.data();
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
    std::vector<char> buffer;
    while (end >= len) {
        const qint64 start = std::max<qint64>(0, end - ChunkSize - (len - 1));
        const qint64 n = end - start;
        buffer.resize(size_t(n));
        store.read(start, n, buffer.data());
        const auto rbegin = buffer.crbegin();
        const auto hit = std::search(rbegin, buffer.crend(), searcher);
        if (hit != buffer.crend())
            return start + n - (hit - rbegin) - len;
        if (start == 0)
            break;
        end = start + len - 1;
    }
    return -1;
}

} // namespace ByteSearch
