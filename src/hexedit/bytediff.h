#ifndef BYTEDIFF_H
#define BYTEDIFF_H

#include <QtGlobal>

#include <vector>

// Where two byte sequences differ, as runs of differing bytes.
namespace ByteDiff {

struct Range
{
    qint64 begin;
    qint64 end; // exclusive
    bool operator==(const Range &o) const { return begin == o.begin && end == o.end; }
};
using Ranges = std::vector<Range>;

// Appends the runs where a and b (n bytes each, the first at position base) differ; a run
// that ends at base joins the first one found here.
void append(Ranges &ranges, const char *a, const char *b, qint64 n, qint64 base);
qint64 byteCount(const Ranges &ranges);

} // namespace ByteDiff

#endif // BYTEDIFF_H
