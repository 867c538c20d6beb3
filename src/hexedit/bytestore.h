#ifndef BYTESTORE_H
#define BYTESTORE_H

#include "bytesource.h"

#include <QByteArray>

#include <memory>
#include <vector>

// A piece table over a read-only source. The document is a sequence of pieces, each a span
// of the source or of the append-only buffer that holds every byte ever typed or pasted.
// Editing moves pieces around and never copies the source, so inserting at the start of a
// huge file is as cheap as anywhere else.
class ByteStore
{
public:
    struct Piece
    {
        qint64 start = 0;
        qint64 len = 0;
        bool added = false; // lives in the append buffer, i.e. a changed byte
    };
    using Pieces = std::vector<Piece>;

    ByteStore();

    void reset(std::shared_ptr<ByteSource> source);
    qint64 size() const { return m_size; }

    // Copies len bytes from pos; changed (when given) receives 1 for each changed byte.
    void read(qint64 pos, qint64 len, char *out, uchar *changed = nullptr) const;
    QByteArray read(qint64 pos, qint64 len) const;
    // Writes len bytes from pos into the file descriptor fd at fdPos. Unchanged bytes of a
    // source file are copied inside the kernel where it can; false on a write error.
    bool writeTo(int fd, qint64 fdPos, qint64 pos, qint64 len) const;
    bool isChanged(qint64 pos) const;
    // The bytes from pos when they lie in memory in one piece: a pointer and how many, valid
    // until the next read.
    const char *direct(qint64 pos, qint64 *len) const;

    // The edit primitive. Replaces removeLen bytes at pos by the given pieces and adds the
    // pieces it took out to removed (when given), so that undo can put exactly them back.
    void replace(qint64 pos, qint64 removeLen, const Piece *insert, size_t count, Pieces *removed);
    Pieces replace(qint64 pos, qint64 removeLen, const Piece *insert, size_t count)
    {
        Pieces removed;
        replace(pos, removeLen, insert, count, &removed);
        return removed;
    }
    Pieces replace(qint64 pos, qint64 removeLen, const Pieces &insert)
    {
        return replace(pos, removeLen, insert.data(), insert.size());
    }
    // Stores bytes in the append buffer and returns the piece that refers to them.
    Piece append(const char *bytes, qint64 len);
    Piece append(const QByteArray &bytes) { return append(bytes.constData(), bytes.size()); }
    // Stores times copies of bytes one after the other and returns the piece of the first;
    // the n-th copy starts n * bytes.size() behind it.
    Piece appendRepeated(const QByteArray &bytes, size_t times);
    // Replaces the cutLen bytes at each of the positions (ascending, none overlapping the
    // next) by a copy of first: its first copy at the first position, the one behind it at
    // the next, and so on. One walk over the pieces and one rebuild of the blocks it
    // touches, however many positions; adds the pieces taken out of the stretch from
    // at.front() to at.back() + cutLen to removed (when given) and returns the length of
    // what took its place.
    qint64 replaceEach(const std::vector<qint64> &at, qint64 cutLen, Piece first, Pieces *removed);

    static qint64 length(const Piece *pieces, size_t count);
    static qint64 length(const Pieces &pieces) { return length(pieces.data(), pieces.size()); }
    qint64 pieceCount() const;
    const ByteSource &source() const { return *m_source; }
    // Swaps the source for an in-memory copy of it; needed before the source file is
    // overwritten in place. False when it is too large to hold in memory.
    bool detachSource();

private:
    struct Block
    {
        qint64 len = 0;
        Pieces pieces;
    };
    static constexpr size_t BlockPieces = 256;

    // The block holding pos (or ending at pos, when endInclusive) and where it starts.
    size_t blockAt(qint64 pos, qint64 *blockStart, bool endInclusive) const;
    // Recomputes the index for the blocks from that one on.
    void rebuildIndex(size_t from);
    void addToIndex(size_t block, qint64 delta);
    // Calls visit(piece, offset into it, length) for each stretch of the len bytes from pos
    // (inside the data), in order, until visit returns false; whether it got to the end.
    template <typename Visit> bool visitSpans(qint64 pos, qint64 len, Visit &&visit) const;
    void readPiece(const Piece &p, qint64 offset, qint64 len, char *out) const;

    std::shared_ptr<ByteSource> m_source;
    std::vector<char> m_added;
    std::vector<Block> m_blocks;
    // A Fenwick tree over the block lengths: a position is found in log(blocks) steps, so
    // the store stays fast after a million edits.
    std::vector<qint64> m_index;
    qint64 m_size = 0;
};

#endif // BYTESTORE_H
