#include "replacecommand.h"

ReplaceCommand::ReplaceCommand(ByteStore *store, qint64 pos, qint64 removeLen,
                               const QByteArray &bytes, qint64 cursorBefore, qint64 cursorAfter,
                               Nibble nibble)
    : m_store(store), m_pos(pos), m_removeLen(removeLen), m_cursorBefore(cursorBefore),
      m_cursorAfter(cursorAfter), m_nibble(nibble)
{
    if (!bytes.isEmpty())
        m_inserted.push_back(store->append(bytes));
}

void ReplaceCommand::redo()
{
    m_removed = m_store->replace(m_pos, m_removeLen, m_inserted);
}

void ReplaceCommand::undo()
{
    m_store->replace(m_pos, ByteStore::length(m_inserted), m_removed);
}

int ReplaceCommand::id() const
{
    return m_nibble == Whole ? -1 : NibbleId;
}

bool ReplaceCommand::mergeWith(const QUndoCommand *other)
{
    const auto *next = static_cast<const ReplaceCommand *>(other);
    // The low nibble rewrites exactly the byte the high nibble produced.
    if (m_nibble != OpensByte || next->m_nibble != ClosesByte || next->m_pos != m_pos ||
        next->m_removeLen != ByteStore::length(m_inserted))
        return false;
    m_inserted = next->m_inserted;
    m_cursorAfter = next->m_cursorAfter;
    m_nibble = Whole;
    return true;
}
