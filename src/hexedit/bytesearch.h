#ifndef BYTESEARCH_H
#define BYTESEARCH_H

#include <QByteArray>

#include <vector>

class ByteStore;

// Chunked searches over a byte store. Chunks overlap by the pattern length - 1 so that a
// match across a chunk border is found; bytes lying in memory are searched in place.
// The first chunk is small and each further one twice as large up to ChunkSize, so a
// search costs about what the distance to its match costs, near or far.
namespace ByteSearch {

constexpr qint64 FirstChunk = 4 * 1024;
constexpr qint64 ChunkSize = 256 * 1024;

// The number of bytes the round-th chunk (from 0) adds to the search.
constexpr qint64 chunkLength(int round)
{
    return round >= 6 ? ChunkSize : FirstChunk << round;
}

// First occurrence starting at or after from, or -1.
qint64 indexOf(const ByteStore &store, const QByteArray &pattern, qint64 from);
// Last occurrence that lies wholly before end (its last byte before end), or -1.
qint64 lastIndexOf(const ByteStore &store, const QByteArray &pattern, qint64 end);

// Every occurrence that repeated searches find, in one scan: from from on, each next one
// starting behind the one before (ascending); or wholly before end, each next one wholly
// before the one before (descending).
constexpr qint64 ScanChunk = 1024 * 1024;
std::vector<qint64> indexesOf(const ByteStore &store, const QByteArray &pattern, qint64 from);
std::vector<qint64> lastIndexesOf(const ByteStore &store, const QByteArray &pattern, qint64 end);

} // namespace ByteSearch

#endif // BYTESEARCH_H
