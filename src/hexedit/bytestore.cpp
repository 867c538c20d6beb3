#include "bytestore.h"

#include "hexchars.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The piece that holds offset (0 <= offset < the pieces' length) and where it starts. Edits
// cluster at one end of a block (Replace All walks through the file, leaving the unsearched
// rest as one long piece at a block's end or start), so both ends are tried first.
size_t pieceAt(const ByteStore::Pieces &v, qint64 vLen, qint64 offset, qint64 *pieceStart)
{
    const size_t last = v.size() - 1;
    if (offset >= vLen - v[last].len) {
        *pieceStart = vLen - v[last].len;
        return last;
    }
    qint64 acc = 0;
    size_t i = 0;
    while (acc + v[i].len <= offset)
        acc += v[i++].len;
    *pieceStart = acc;
    return i;
}

// Splits the piece that straddles offset so that a piece starts there; returns its index,
// the number of pieces when offset is the end.
size_t splitAt(ByteStore::Pieces &v, qint64 vLen, qint64 offset)
{
    if (offset >= vLen)
        return v.size();
    qint64 start = 0;
    const size_t i = pieceAt(v, vLen, offset, &start);
    if (start == offset)
        return i;
    ByteStore::Piece tail = v[i];
    const qint64 head = offset - start;
    v[i].len = head;
    tail.start += head;
    tail.len -= head;
    v.insert(v.begin() + qint64(i) + 1, tail);
    return i + 1;
}

// Bytes per kernel copy, and per write through memory.
constexpr qint64 CopyChunk = 32 * 1024 * 1024;
constexpr qint64 BufferChunk = 4 * 1024 * 1024;

bool writeAll(int fd, qint64 fdPos, const char *bytes, qint64 len)
{
    while (len > 0) {
        const ssize_t n = ::pwrite(fd, bytes, size_t(std::min(len, BufferChunk)), off_t(fdPos));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes += n;
        fdPos += n;
        len -= n;
    }
    return true;
}

bool adjacent(const ByteStore::Piece &a, const ByteStore::Piece &b)
{
    return a.added == b.added && a.start + a.len == b.start;
}

} // namespace

ByteStore::ByteStore()
{
    reset(std::make_shared<ArraySource>(QByteArray()));
}

void ByteStore::reset(std::shared_ptr<ByteSource> source)
{
    m_source = std::move(source);
    m_added.clear();
    m_added.shrink_to_fit();
    m_blocks.assign(1, Block());
    m_size = m_source->size();
    if (m_size > 0) {
        m_blocks.front().len = m_size;
        m_blocks.front().pieces.push_back(Piece{0, m_size, false});
    }
    rebuildIndex(0);
}

void ByteStore::rebuildIndex(size_t from)
{
    // Entries up to from sum only blocks before it, which kept their lengths; an edit that
    // splits a block near the end, as a forward Replace All does, so redoes only the tail.
    const size_t n = m_blocks.size();
    from = std::min(from, n);
    m_index.resize(n + 1);
    for (size_t i = from + 1; i <= n; ++i)
        m_index[i] = m_blocks[i - 1].len;
    // The kept entries that count into a redone one lie on the prefix path of from.
    for (size_t i = from; i > 0; i -= i & (~i + 1)) {
        const size_t parent = i + (i & (~i + 1));
        if (parent <= n)
            m_index[parent] += m_index[i];
    }
    for (size_t i = from + 1; i <= n; ++i) {
        const size_t parent = i + (i & (~i + 1));
        if (parent <= n)
            m_index[parent] += m_index[i];
    }
}

void ByteStore::addToIndex(size_t block, qint64 delta)
{
    if (delta == 0)
        return;
    for (size_t i = block + 1; i < m_index.size(); i += i & (~i + 1))
        m_index[i] += delta;
}

size_t ByteStore::blockAt(qint64 pos, qint64 *blockStart, bool endInclusive) const
{
    // The number of blocks that end before pos (at or before it unless endInclusive) is the
    // index of the block sought.
    const qint64 target = endInclusive ? pos - 1 : pos;
    const size_t n = m_blocks.size();
    size_t step = 1;
    while (step * 2 <= n)
        step *= 2;
    size_t k = 0;
    qint64 start = 0;
    for (; step > 0; step /= 2) {
        if (k + step <= n && start + m_index[k + step] <= target) {
            k += step;
            start += m_index[k];
        }
    }
    if (k >= n) {
        *blockStart = m_size - m_blocks.back().len;
        return n - 1;
    }
    *blockStart = start;
    return k;
}

void ByteStore::readPiece(const Piece &p, qint64 offset, qint64 len, char *out) const
{
    if (p.added)
        std::memcpy(out, m_added.data() + p.start + offset, size_t(len));
    else
        m_source->read(p.start + offset, len, out);
}

template <typename Visit> bool ByteStore::visitSpans(qint64 pos, qint64 len, Visit &&visit) const
{
    qint64 blockStart = 0;
    size_t b = blockAt(pos, &blockStart, false);
    qint64 pieceStart = 0;
    size_t i = pieceAt(m_blocks[b].pieces, m_blocks[b].len, pos - blockStart, &pieceStart);
    qint64 offset = pos - blockStart - pieceStart;
    while (len > 0) {
        const Piece &p = m_blocks[b].pieces[i];
        const qint64 n = std::min(len, p.len - offset);
        if (!visit(p, offset, n))
            return false;
        len -= n;
        offset = 0;
        for (++i; i == m_blocks[b].pieces.size() && len > 0; i = 0)
            ++b;
    }
    return true;
}

void ByteStore::read(qint64 pos, qint64 len, char *out, uchar *changed) const
{
    pos = std::clamp<qint64>(pos, 0, m_size);
    const qint64 avail = std::clamp<qint64>(m_size - pos, 0, len);
    if (avail < len) {
        std::memset(out + avail, 0, size_t(len - avail));
        if (changed)
            std::memset(changed + avail, 0, size_t(len - avail));
    }
    if (avail == 0)
        return;
    visitSpans(pos, avail, [&](const Piece &p, qint64 offset, qint64 n) {
        readPiece(p, offset, n, out);
        out += n;
        if (changed) {
            std::memset(changed, p.added ? 1 : 0, size_t(n));
            changed += n;
        }
        return true;
    });
}

QByteArray ByteStore::read(qint64 pos, qint64 len) const
{
    pos = std::clamp<qint64>(pos, 0, m_size);
    len = std::clamp<qint64>(len, 0, m_size - pos);
    len = std::min<qint64>(len, HexChars::MaxArraySize);
    QByteArray result(int(len), Qt::Uninitialized);
    read(pos, len, result.data());
    return result;
}

bool ByteStore::writeTo(int fd, qint64 fdPos, qint64 pos, qint64 len) const
{
    pos = std::clamp<qint64>(pos, 0, m_size);
    len = std::clamp<qint64>(len, 0, m_size - pos);
    if (len == 0)
        return true;
    const int sourceFd = m_source->fileHandle();
    bool kernelCopy = sourceFd >= 0;
    std::vector<char> buffer;
    return visitSpans(pos, len, [&](const Piece &p, qint64 offset, qint64 n) {
        qint64 done = 0;
        if (p.added) {
            if (!writeAll(fd, fdPos, m_added.data() + p.start + offset, n))
                return false;
            done = n;
        }
        // The kernel copies between files on one file system without passing the bytes
        // through here; where it cannot (or the source ends early), read and write.
        while (kernelCopy && done < n) {
            loff_t in = p.start + offset + done;
            loff_t out = fdPos + done;
            const ssize_t c = ::copy_file_range(sourceFd, &in, fd, &out,
                                                size_t(std::min(n - done, CopyChunk)), 0);
            if (c < 0 && errno == EINTR)
                continue;
            if (c <= 0) {
                kernelCopy = c == 0;
                break;
            }
            // Start writing the copy out now, so that the disk works while we copy on
            // and a sync at the end has little left to wait for.
            ::sync_file_range(fd, fdPos + done, c, SYNC_FILE_RANGE_WRITE);
            done += c;
        }
        while (done < n) {
            const qint64 m = std::min(n - done, BufferChunk);
            buffer.resize(size_t(m));
            m_source->read(p.start + offset + done, m, buffer.data());
            if (!writeAll(fd, fdPos + done, buffer.data(), m))
                return false;
            done += m;
        }
        fdPos += n;
        return true;
    });
}

bool ByteStore::isChanged(qint64 pos) const
{
    if (pos < 0 || pos >= m_size)
        return false;
    uchar flag = 0;
    char byte = 0;
    read(pos, 1, &byte, &flag);
    return flag != 0;
}

const char *ByteStore::direct(qint64 pos, qint64 *len) const
{
    *len = 0;
    if (pos < 0 || pos >= m_size)
        return nullptr;
    const char *result = nullptr;
    visitSpans(pos, 1, [&](const Piece &p, qint64 offset, qint64) {
        if (p.added) {
            *len = p.len - offset;
            result = m_added.data() + p.start + offset;
            return true;
        }
        qint64 avail = 0;
        result = m_source->direct(p.start + offset, &avail);
        if (result)
            *len = std::min(p.len - offset, avail);
        return true;
    });
    return result;
}

void ByteStore::replace(qint64 pos, qint64 removeLen, const Piece *insert, size_t count,
                        Pieces *removed)
{
    pos = std::clamp<qint64>(pos, 0, m_size);
    removeLen = std::clamp<qint64>(removeLen, 0, m_size - pos);

    // The blocks holding the first and the last byte removed; an insertion at a block border
    // goes to the end of the earlier block.
    qint64 base = 0;
    qint64 unused = 0;
    const size_t b0 = blockAt(pos, &base, removeLen == 0);
    const size_t b1 =
        removeLen == 0 ? b0 : std::max(b0, blockAt(pos + removeLen - 1, &unused, false));
    // An edit within one block changes the lengths of it and its neighbours at most; one
    // that adds or drops blocks rebuilds the index.
    bool reshaped = b1 != b0;
    const size_t firstTouched = b0 > 0 ? b0 - 1 : 0;
    const size_t lastTouched = std::min(b0 + 1, m_blocks.size() - 1);
    qint64 oldLen[3] = {};
    for (size_t b = firstTouched; b <= lastTouched; ++b)
        oldLen[b - firstTouched] = m_blocks[b].len;

    // Most edits touch one block and are done in place; wider ones gather their blocks.
    qint64 vLen = m_blocks[b0].len;
    Pieces gathered;
    Pieces *v = &m_blocks[b0].pieces;
    if (b1 != b0) {
        vLen = 0;
        for (size_t b = b0; b <= b1; ++b) {
            vLen += m_blocks[b].len;
            gathered.insert(gathered.end(), m_blocks[b].pieces.begin(), m_blocks[b].pieces.end());
        }
        v = &gathered;
    }

    const size_t i = splitAt(*v, vLen, pos - base);
    const size_t j = splitAt(*v, vLen, pos + removeLen - base);
    if (removed)
        removed->insert(removed->end(), v->begin() + qint64(i), v->begin() + qint64(j));
    v->erase(v->begin() + qint64(i), v->begin() + qint64(j));

    // All at once: a Replace All puts in millions of pieces.
    v->insert(v->begin() + qint64(i), insert, insert + count);
    qint64 inserted = 0;
    size_t k = i;
    for (size_t n = i; n < i + count; ++n) {
        if ((*v)[n].len > 0) {
            inserted += (*v)[n].len;
            (*v)[k++] = (*v)[n];
        }
    }
    v->erase(v->begin() + qint64(k), v->begin() + qint64(i + count));
    vLen += inserted - removeLen;

    // Rejoin neighbours that continue each other: undo puts back the exact pieces an edit
    // took out, so a typed-and-undone byte leaves the table as it was.
    if (!v->empty()) {
        const size_t lo = i > 0 ? i - 1 : 0;
        const size_t hi = std::min(v->size(), k + 1);
        size_t out = lo + 1;
        for (size_t m = lo + 1; m < hi; ++m) {
            if (adjacent((*v)[out - 1], (*v)[m]))
                (*v)[out - 1].len += (*v)[m].len;
            else
                (*v)[out++] = (*v)[m];
        }
        v->erase(v->begin() + qint64(out), v->begin() + qint64(hi));
    }
    // ... also across the borders to the neighbouring blocks.
    Block *prev = b0 > 0 ? &m_blocks[b0 - 1] : nullptr;
    Block *next = b1 + 1 < m_blocks.size() ? &m_blocks[b1 + 1] : nullptr;
    if (prev && !v->empty() && adjacent(prev->pieces.back(), v->front())) {
        prev->pieces.back().len += v->front().len;
        prev->len += v->front().len;
        vLen -= v->front().len;
        v->erase(v->begin());
    }
    if (next && !v->empty() && adjacent(v->back(), next->pieces.front())) {
        v->back().len += next->pieces.front().len;
        vLen += next->pieces.front().len;
        next->len -= next->pieces.front().len;
        next->pieces.erase(next->pieces.begin());
    } else if (next && prev && v->empty() && adjacent(prev->pieces.back(), next->pieces.front())) {
        prev->pieces.back().len += next->pieces.front().len;
        prev->len += next->pieces.front().len;
        next->len -= next->pieces.front().len;
        next->pieces.erase(next->pieces.begin());
    }
    if (next && next->pieces.empty()) {
        m_blocks.erase(m_blocks.begin() + qint64(b1) + 1);
        reshaped = true;
    }

    if (b0 == b1 && v->size() <= 2 * BlockPieces) {
        Block &block = m_blocks[b0];
        block.len = vLen;
        Q_ASSERT(block.len == length(block.pieces));
        if (block.pieces.empty() && m_blocks.size() > 1) {
            m_blocks.erase(m_blocks.begin() + qint64(b0));
            reshaped = true;
        }
    } else {
        reshaped = true;
        const Pieces all = std::move(*v);
        const size_t chunks = (all.size() + BlockPieces - 1) / BlockPieces;
        std::vector<Block> fresh(chunks);
        for (size_t c = 0; c < chunks; ++c) {
            const size_t s = all.size() * c / chunks;
            const size_t e = all.size() * (c + 1) / chunks;
            fresh[c].pieces.assign(all.begin() + qint64(s), all.begin() + qint64(e));
            fresh[c].len = length(fresh[c].pieces);
        }
        m_blocks.erase(m_blocks.begin() + qint64(b0), m_blocks.begin() + qint64(b1) + 1);
        m_blocks.insert(m_blocks.begin() + qint64(b0), std::make_move_iterator(fresh.begin()),
                        std::make_move_iterator(fresh.end()));
        if (m_blocks.empty())
            m_blocks.emplace_back();
    }

    m_size += inserted - removeLen;
    if (reshaped) {
        rebuildIndex(firstTouched);
    } else {
        for (size_t b = firstTouched; b <= lastTouched; ++b)
            addToIndex(b, m_blocks[b].len - oldLen[b - firstTouched]);
    }
}

ByteStore::Piece ByteStore::append(const char *bytes, qint64 len)
{
    Piece p{qint64(m_added.size()), len, true};
    m_added.insert(m_added.end(), bytes, bytes + len);
    return p;
}

ByteStore::Piece ByteStore::appendRepeated(const QByteArray &bytes, size_t times)
{
    const size_t len = size_t(bytes.size());
    Piece p{qint64(m_added.size()), qint64(len), true};
    m_added.resize(m_added.size() + len * times);
    char *out = m_added.data() + p.start;
    for (size_t n = 0; n < times; ++n, out += len)
        std::memcpy(out, bytes.constData(), len);
    return p;
}

qint64 ByteStore::replaceEach(const std::vector<qint64> &at, qint64 cutLen, Piece first,
                              Pieces *removed)
{
    if (at.empty())
        return 0;
    const qint64 from = at.front();
    const qint64 to = at.back() + cutLen;
    qint64 headStart = 0;
    qint64 tailStart = 0;
    const size_t b0 = blockAt(from, &headStart, false);
    const size_t b1 = blockAt(to - 1, &tailStart, false);
    const qint64 tailEnd = tailStart + m_blocks[b1].len;

    // The blocks from b0 to b1 are written anew, straight into blocks of their own size:
    // a copy of millions of pieces costs more than the walk that makes them.
    std::vector<Block> fresh(1);
    const auto push = [&fresh](const Piece &p) {
        if (p.len == 0)
            return;
        Block *block = &fresh.back();
        if (!block->pieces.empty() && adjacent(block->pieces.back(), p)) {
            block->pieces.back().len += p.len;
        } else {
            if (block->pieces.size() == BlockPieces)
                block = &fresh.emplace_back();
            block->pieces.push_back(p);
        }
        block->len += p.len;
    };
    const auto keep = [&push](const Piece &p, qint64 offset, qint64 n) {
        push(Piece{p.start + offset, n, p.added});
        return true;
    };
    if (from > headStart)
        visitSpans(headStart, from - headStart, keep);

    size_t next = 0;
    qint64 cutEnd = from; // the end of the last cut met
    qint64 spanPos = from;
    qint64 inserted = 0;
    visitSpans(from, to - from, [&](const Piece &p, qint64 offset, qint64 n) {
        if (removed)
            removed->push_back(Piece{p.start + offset, n, p.added});
        const qint64 spanEnd = spanPos + n;
        for (qint64 cur = spanPos; cur < spanEnd;) {
            if (cur < cutEnd) {
                cur = std::min(spanEnd, cutEnd);
            } else if (next < at.size() && at[next] == cur) {
                push(first);
                inserted += first.len;
                first.start += first.len;
                cutEnd = cur + cutLen;
                ++next;
            } else {
                const qint64 stop = next < at.size() ? std::min(spanEnd, at[next]) : spanEnd;
                push(Piece{p.start + offset + (cur - spanPos), stop - cur, p.added});
                inserted += stop - cur;
                cur = stop;
            }
        }
        spanPos = spanEnd;
        return true;
    });

    if (to < tailEnd)
        visitSpans(to, tailEnd - to, keep);
    if (fresh.back().pieces.empty())
        fresh.pop_back();
    m_blocks.erase(m_blocks.begin() + qint64(b0), m_blocks.begin() + qint64(b1) + 1);
    m_blocks.insert(m_blocks.begin() + qint64(b0), std::make_move_iterator(fresh.begin()),
                    std::make_move_iterator(fresh.end()));
    if (m_blocks.empty())
        m_blocks.emplace_back();
    m_size += inserted - (to - from);
    rebuildIndex(b0);
    return inserted;
}

qint64 ByteStore::length(const Piece *pieces, size_t count)
{
    qint64 total = 0;
    for (size_t i = 0; i < count; ++i)
        total += pieces[i].len;
    return total;
}

qint64 ByteStore::pieceCount() const
{
    qint64 count = 0;
    for (const Block &b : m_blocks)
        count += qint64(b.pieces.size());
    return count;
}

bool ByteStore::detachSource()
{
    const qint64 n = m_source->size();
    if (n > HexChars::MaxArraySize)
        return false;
    QByteArray copy(int(n), Qt::Uninitialized);
    m_source->read(0, n, copy.data());
    m_source = std::make_shared<ArraySource>(copy);
    return true;
}
