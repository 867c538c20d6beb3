#ifndef REPLACECOMMAND_H
#define REPLACECOMMAND_H

#include "bytestore.h"

#include <QUndoCommand>

// One undoable edit: removeLen bytes at pos replaced by bytes. It remembers the cursor on
// both sides so that undo and redo put it back. A typed high nibble stays open until its
// low nibble arrives, and the two merge into one step.
class ReplaceCommand : public QUndoCommand
{
public:
    enum Nibble
    {
        Whole,
        OpensByte,
        ClosesByte
    };

    ReplaceCommand(ByteStore *store, qint64 pos, qint64 removeLen, const QByteArray &bytes,
                   qint64 cursorBefore, qint64 cursorAfter, Nibble nibble = Whole);

    void redo() override;
    void undo() override;
    int id() const override;
    bool mergeWith(const QUndoCommand *other) override;

    qint64 cursorBefore() const { return m_cursorBefore; }
    qint64 cursorAfter() const { return m_cursorAfter; }
    qint64 position() const { return m_pos; }

    static constexpr int NibbleId = 0x4e49;

private:
    ByteStore *m_store;
    qint64 m_pos;
    qint64 m_removeLen;
    ByteStore::Pieces m_inserted;
    ByteStore::Pieces m_removed;
    qint64 m_cursorBefore;
    qint64 m_cursorAfter;
    Nibble m_nibble;
};

#endif // REPLACECOMMAND_H
