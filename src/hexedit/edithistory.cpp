#include "edithistory.h"

void EditHistory::clear()
{
    m_steps = {};
    m_removed = {};
    m_cursors = {};
    m_index = 0;
    m_removedPos = 0;
    m_cursorsPos = 0;
    m_clean = 0;
    m_groupOpened = false;
}

void EditHistory::beginGroup()
{
    if (m_groupDepth++ == 0)
        m_groupOpened = false;
}

void EditHistory::endGroup()
{
    if (m_groupDepth > 0)
        --m_groupDepth;
}

void EditHistory::apply(qint64 pos, qint64 removeLen, const QByteArray &bytes, qint64 cursorBefore,
                        qint64 cursorAfter, Nibble nibble)
{
    const ByteStore::Piece inserted =
        bytes.isEmpty() ? ByteStore::Piece{0, 0, true} : m_store->append(bytes);
    const ByteStore::Pieces removed = m_store->replace(pos, removeLen, &inserted, 1);

    if (m_index < m_steps.size()) {
        m_steps.resize(m_index);
        m_removed.resize(m_removedPos);
        m_cursors.resize(m_cursorsPos);
        if (m_clean > qint64(m_index))
            m_clean = -1;
    }
    // The low nibble rewrites exactly the byte its high nibble produced; never merge into
    // the saved state, which would then no longer be reachable by undo.
    if (nibble == ClosesByte && m_groupDepth == 0 && m_index > 0 && m_clean != qint64(m_index)) {
        Step &top = m_steps[m_index - 1];
        if (top.nibble == OpensByte && top.pos == pos && top.insertedLen == removeLen) {
            top.insertedStart = inserted.start;
            top.insertedLen = inserted.len;
            top.insertedAdded = inserted.added;
            top.nibble = Whole;
            m_cursors[m_cursorsPos - 1].after = cursorAfter;
            return;
        }
    }
    const bool joined = m_groupDepth > 0 && m_groupOpened;
    m_groupOpened = m_groupDepth > 0;
    m_steps.push_back(Step{pos, inserted.start, inserted.len, quint32(removed.size()), nibble,
                           inserted.added, joined});
    m_removed.insert(m_removed.end(), removed.begin(), removed.end());
    m_removedPos += removed.size();
    ++m_index;
    if (joined) {
        m_cursors[m_cursorsPos - 1].after = cursorAfter;
    } else {
        m_cursors.push_back(Cursors{cursorBefore, cursorAfter});
        ++m_cursorsPos;
    }
}

qint64 EditHistory::undo()
{
    // The edits of a group are taken back last first, so each finds the data as it left it.
    ByteStore::Pieces removed;
    for (;;) {
        const Step &s = m_steps[--m_index];
        m_removedPos -= s.removedCount;
        const auto first = m_removed.begin() + qint64(m_removedPos);
        removed.assign(first, first + qint64(s.removedCount));
        m_store->replace(s.pos, s.insertedLen, removed);
        if (!s.joined)
            return m_cursors[--m_cursorsPos].before;
    }
}

qint64 EditHistory::redo()
{
    // Undo put back exactly the pieces the step took out, so they are still those recorded.
    for (;;) {
        const Step &s = m_steps[m_index++];
        qint64 removedLen = 0;
        for (size_t i = 0; i < s.removedCount; ++i)
            removedLen += m_removed[m_removedPos + i].len;
        m_removedPos += s.removedCount;
        const ByteStore::Piece inserted{s.insertedStart, s.insertedLen, s.insertedAdded};
        m_store->replace(s.pos, removedLen, &inserted, 1);
        if (!s.joined)
            ++m_cursorsPos;
        if (m_index == m_steps.size() || !m_steps[m_index].joined)
            return m_cursors[m_cursorsPos - 1].after;
    }
}
