#include "edithistory.h"

void EditHistory::clear()
{
    m_steps = {};
    m_removed = {};
    m_at = {};
    m_each = {};
    m_cursors = {};
    m_index = 0;
    m_removedPos = 0;
    m_atPos = 0;
    m_eachPos = 0;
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

void EditHistory::dropRedo()
{
    if (m_index < m_steps.size()) {
        m_steps.resize(m_index);
        m_removed.resize(m_removedPos);
        m_at.resize(m_atPos);
        m_each.resize(m_eachPos);
        m_cursors.resize(m_cursorsPos);
        if (m_clean > qint64(m_index))
            m_clean = -1;
    }
}

void EditHistory::record(const Step &step, qint64 cursorBefore, qint64 cursorAfter)
{
    m_steps.push_back(step);
    m_removed.insert(m_removed.end(), m_scratch.begin(), m_scratch.end());
    m_removedPos += m_scratch.size();
    ++m_index;
    if (step.joined) {
        m_cursors[m_cursorsPos - 1].after = cursorAfter;
    } else {
        m_cursors.push_back(Cursors{cursorBefore, cursorAfter});
        ++m_cursorsPos;
    }
}

void EditHistory::apply(qint64 pos, qint64 removeLen, const QByteArray &bytes, qint64 cursorBefore,
                        qint64 cursorAfter, Nibble nibble)
{
    const ByteStore::Piece inserted =
        bytes.isEmpty() ? ByteStore::Piece{0, 0, true} : m_store->append(bytes);
    m_scratch.clear();
    m_store->replace(pos, removeLen, &inserted, 1, &m_scratch);

    dropRedo();
    // The low nibble rewrites exactly the byte its high nibble produced; never merge into
    // the saved state, which would then no longer be reachable by undo.
    if (nibble == ClosesByte && m_groupDepth == 0 && m_index > 0 && m_clean != qint64(m_index)) {
        Step &top = m_steps[m_index - 1];
        if (top.nibble == OpensByte && !top.many && top.pos == pos &&
            top.insertedLen == removeLen) {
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
    record(Step{pos, inserted.start, inserted.len, quint32(m_scratch.size()), nibble,
                inserted.added, joined, false},
           cursorBefore, cursorAfter);
}

void EditHistory::applyEach(const std::vector<qint64> &at, qint64 cutLen, const QByteArray &bytes,
                            qint64 cursorBefore, qint64 cursorAfter)
{
    if (at.empty())
        return;
    const ByteStore::Piece first =
        bytes.isEmpty() ? ByteStore::Piece{0, 0, true} : m_store->appendRepeated(bytes, at.size());
    m_scratch.clear();
    const qint64 insertedLen = m_store->replaceEach(at, cutLen, first, &m_scratch);

    dropRedo();
    const bool joined = m_groupDepth > 0 && m_groupOpened;
    m_groupOpened = m_groupDepth > 0;
    m_at.insert(m_at.end(), at.begin(), at.end());
    m_atPos += at.size();
    m_each.push_back(Each{cutLen, first});
    ++m_eachPos;
    record(Step{at.front(), qint64(at.size()), insertedLen, quint32(m_scratch.size()), Whole, true,
                joined, true},
           cursorBefore, cursorAfter);
}

qint64 EditHistory::undo()
{
    // The edits of a group are taken back last first, so each finds the data as it left it.
    for (;;) {
        const Step &s = m_steps[--m_index];
        m_removedPos -= s.removedCount;
        if (s.many) {
            m_atPos -= size_t(s.insertedStart);
            --m_eachPos;
        }
        const auto first = m_removed.begin() + qint64(m_removedPos);
        m_scratch.assign(first, first + qint64(s.removedCount));
        m_store->replace(s.pos, s.insertedLen, m_scratch.data(), m_scratch.size(), nullptr);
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
        if (s.many) {
            // The data is as the step found it, so the same walk makes the same pieces.
            const auto first = m_at.begin() + qint64(m_atPos);
            m_atScratch.assign(first, first + s.insertedStart);
            m_atPos += size_t(s.insertedStart);
            const Each &each = m_each[m_eachPos++];
            m_store->replaceEach(m_atScratch, each.cutLen, each.first, nullptr);
        } else {
            const ByteStore::Piece inserted{s.insertedStart, s.insertedLen, s.insertedAdded};
            m_store->replace(s.pos, removedLen, &inserted, 1, nullptr);
        }
        if (!s.joined)
            ++m_cursorsPos;
        if (m_index == m_steps.size() || !m_steps[m_index].joined)
            return m_cursors[m_cursorsPos - 1].after;
    }
}
