#include "edithistory.h"

void EditHistory::clear()
{
    m_steps = {};
    m_removed = {};
    m_index = 0;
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

size_t EditHistory::removedEnd(size_t steps) const
{
    if (steps == 0)
        return 0;
    const Step &last = m_steps[steps - 1];
    return last.removedAt + last.removedCount;
}

void EditHistory::apply(qint64 pos, qint64 removeLen, const QByteArray &bytes, qint64 cursorBefore,
                        qint64 cursorAfter, Nibble nibble)
{
    const ByteStore::Piece inserted =
        bytes.isEmpty() ? ByteStore::Piece{0, 0, true} : m_store->append(bytes);
    const ByteStore::Pieces removed = m_store->replace(pos, removeLen, &inserted, 1);

    if (m_index < m_steps.size()) {
        m_steps.resize(m_index);
        m_removed.resize(removedEnd(m_index));
        if (m_clean > qint64(m_index))
            m_clean = -1;
    }
    // The low nibble rewrites exactly the byte its high nibble produced; never merge into
    // the saved state, which would then no longer be reachable by undo.
    if (nibble == ClosesByte && m_groupDepth == 0 && m_index > 0 && m_clean != qint64(m_index)) {
        Step &top = m_steps[m_index - 1];
        if (top.nibble == OpensByte && top.pos == pos && top.inserted.len == removeLen) {
            top.inserted = inserted;
            top.cursorAfter = cursorAfter;
            top.nibble = Whole;
            return;
        }
    }
    const bool joined = m_groupDepth > 0 && m_groupOpened;
    m_groupOpened = m_groupDepth > 0;
    Step s{pos,    inserted, cursorBefore, cursorAfter, m_removed.size(), quint32(removed.size()),
           nibble, joined};
    m_removed.insert(m_removed.end(), removed.begin(), removed.end());
    m_steps.push_back(s);
    ++m_index;
}

qint64 EditHistory::undo()
{
    // The edits of a group are taken back last first, so each finds the data as it left it.
    ByteStore::Pieces removed;
    for (;;) {
        const Step &s = m_steps[--m_index];
        const auto first = m_removed.begin() + qint64(s.removedAt);
        removed.assign(first, first + qint64(s.removedCount));
        m_store->replace(s.pos, s.inserted.len, removed);
        if (!s.joined)
            return s.cursorBefore;
    }
}

qint64 EditHistory::redo()
{
    // Undo put back exactly the pieces the step took out, so they are still those recorded.
    for (;;) {
        const Step &s = m_steps[m_index++];
        qint64 removedLen = 0;
        for (size_t i = 0; i < s.removedCount; ++i)
            removedLen += m_removed[s.removedAt + i].len;
        m_store->replace(s.pos, removedLen, &s.inserted, 1);
        if (m_index == m_steps.size() || !m_steps[m_index].joined)
            return s.cursorAfter;
    }
}
