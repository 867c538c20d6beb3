#ifndef HEXDIFFERENCES_H
#define HEXDIFFERENCES_H

#include "bytediff.h"

#include <QByteArray>
#include <QtGlobal>

class ByteStore;

// The runs of bytes in which the document differs from another image. They mean the same
// bytes only while the document keeps the size it had when compared.
class HexDifferences
{
public:
    // Compares the store with other as far as both reach, block by block; runs that cross a
    // block border stay one. Returns how many bytes differ.
    qint64 compare(const ByteStore &store, const QByteArray &other);
    void clear();
    // Drops the marks when the document no longer has the size they were made for.
    void dropUnlessSize(qint64 size);

    qint64 byteCount(qint64 size) const;
    int runCount(qint64 size) const;
    // The run starting first after (last before) byte, as its index; -1 when there is none.
    int runAfter(qint64 byte, qint64 size) const;
    int runBefore(qint64 byte, qint64 size) const;
    const ByteDiff::Range &run(int index) const { return m_ranges[size_t(index)]; }

    // Sets mark in state[] for each of the count bytes from first that lies in a run, except
    // where state already holds keep.
    void markCells(qint64 first, qint64 count, uchar *state, uchar mark, uchar keep) const;

private:
    ByteDiff::Ranges m_ranges;
    qint64 m_bytes = 0;
    qint64 m_documentSize = -1;
};

#endif // HEXDIFFERENCES_H
