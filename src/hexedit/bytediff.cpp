#include "bytediff.h"

#include <cstring>

namespace ByteDiff {

void append(Ranges &ranges, const char *a, const char *b, qint64 n, qint64 base)
{
    qint64 i = 0;
    while (i < n) {
        // Equal stretches are skipped a word at a time where they are long.
        while (i + 8 <= n && std::memcmp(a + i, b + i, 8) == 0)
            i += 8;
        while (i < n && a[i] == b[i])
            ++i;
        if (i == n)
            break;
        const qint64 start = i;
        while (i < n && a[i] != b[i])
            ++i;
        if (!ranges.empty() && ranges.back().end == base + start)
            ranges.back().end = base + i;
        else
            ranges.push_back({base + start, base + i});
    }
}

qint64 byteCount(const Ranges &ranges)
{
    qint64 total = 0;
    for (const Range &r : ranges)
        total += r.end - r.begin;
    return total;
}

} // namespace ByteDiff
