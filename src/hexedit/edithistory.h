#ifndef EDITHISTORY_H
#define EDITHISTORY_H

#include "bytestore.h"

#include <QByteArray>

#include <deque>

// The undo history of a byte store: every edit is one step that undo and redo take back and
// put in again, remembering the cursor on both sides. A typed high nibble stays open until
// its low nibble arrives, and the two merge into one step.
//
// A step is a few numbers; the pieces an edit took out live in one shared array, so a
// million replacements cost tens of megabytes instead of an object each.
class EditHistory
{
public:
    enum Nibble : quint8
    {
        Whole,
        OpensByte,
        ClosesByte
    };

    explicit EditHistory(ByteStore *store) : m_store(store) {}

    void clear();
    // Replaces removeLen bytes at pos by bytes in the store and records it as a step,
    // dropping the steps undone before.
    void apply(qint64 pos, qint64 removeLen, const QByteArray &bytes, qint64 cursorBefore,
               qint64 cursorAfter, Nibble nibble = Whole);

    // Between these calls every edit joins the first one into a single step that undo and
    // redo take as a whole (a Replace All of a million matches is one Ctrl+Z). Calls nest.
    void beginGroup();
    void endGroup();

    bool canUndo() const { return m_index > 0; }
    bool canRedo() const { return m_index < m_steps.size(); }
    // Each takes back or puts in again one whole step (a group as one) and returns the
    // cursor position to restore.
    qint64 undo();
    qint64 redo();

    size_t count() const { return m_steps.size(); }
    size_t index() const { return m_index; }
    qint64 cursorBefore(size_t step) const { return m_steps[step].cursorBefore; }
    qint64 cursorAfter(size_t step) const { return m_steps[step].cursorAfter; }

    // Clean: the state that was saved. Undoing or redoing away from it makes the history
    // unclean; dropping the steps that led to it makes it unreachable.
    bool isClean() const { return m_clean == qint64(m_index); }
    void setClean() { m_clean = qint64(m_index); }
    void resetClean() { m_clean = -1; }

private:
    struct Step
    {
        qint64 pos;
        ByteStore::Piece inserted;
        qint64 cursorBefore;
        qint64 cursorAfter;
        size_t removedAt; // the pieces taken out: m_removed[removedAt, removedAt + removedCount)
        quint32 removedCount;
        Nibble nibble;
        bool joined; // undone and redone together with the edit before it
    };

    size_t removedEnd(size_t steps) const;

    ByteStore *m_store;
    // Deques grow without copying everything, which would double the peak memory.
    std::deque<Step> m_steps;
    std::deque<ByteStore::Piece> m_removed;
    size_t m_index = 0;
    qint64 m_clean = 0;
    int m_groupDepth = 0;
    bool m_groupOpened = false; // the open group holds an edit already
};

#endif // EDITHISTORY_H
