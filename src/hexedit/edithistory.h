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
    // Replaces cutLen bytes at each of the positions (ascending, none overlapping the next)
    // by bytes, in one pass over the pieces, and records it as one step: what a Replace All
    // of them one after the other does, without a search and an edit for each.
    void applyEach(const std::vector<qint64> &at, qint64 cutLen, const QByteArray &bytes,
                   qint64 cursorBefore, qint64 cursorAfter);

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

    // Edits recorded (a group counts each of its edits).
    size_t count() const { return m_steps.size(); }
    // The cursor on both sides of the n-th undo step.
    qint64 cursorBefore(size_t step) const { return m_cursors[step].before; }
    qint64 cursorAfter(size_t step) const { return m_cursors[step].after; }

    // Clean: the state that was saved. Undoing or redoing away from it makes the history
    // unclean; dropping the steps that led to it makes it unreachable.
    bool isClean() const { return m_clean == qint64(m_index); }
    void setClean() { m_clean = qint64(m_index); }
    void resetClean() { m_clean = -1; }

private:
    // 32 bytes an edit: a million of them must fit well within the memory of the window.
    // Where its removed pieces lie follows from the step before, and the cursors are kept
    // once for a whole group.
    struct Step
    {
        qint64 pos;
        qint64 insertedStart; // with many: how many positions it replaced at
        qint64 insertedLen;
        quint32 removedCount; // its pieces taken out follow those of the step before
        Nibble nibble;
        bool insertedAdded;
        bool joined; // undone and redone together with the edit before it
        bool many;   // replaced at many positions, which follow those of the step before
    };
    struct Cursors
    {
        qint64 before;
        qint64 after;
    };

    // Drops the steps undone, which a new edit makes unreachable.
    void dropRedo();
    // Adds the step with the pieces in m_scratch as those it took out.
    void record(const Step &step, qint64 cursorBefore, qint64 cursorAfter);

    ByteStore *m_store;
    // Deques grow without copying everything, which would double the peak memory.
    std::deque<Step> m_steps;
    std::deque<ByteStore::Piece> m_removed;
    // What the steps at many positions put in: the positions (8 bytes a match, not the
    // pieces, which are made again on redo) and what they cut and put there.
    struct Each
    {
        qint64 cutLen;
        ByteStore::Piece first;
    };
    std::deque<qint64> m_at;
    std::deque<Each> m_each;
    std::deque<Cursors> m_cursors; // one for each undo step
    size_t m_index = 0;            // steps applied
    size_t m_removedPos = 0;       // pieces of m_removed that belong to the steps applied
    size_t m_atPos = 0;            // the same for m_at
    size_t m_eachPos = 0;          // and for m_each
    size_t m_cursorsPos = 0;       // undo steps applied
    qint64 m_clean = 0;
    int m_groupDepth = 0;
    bool m_groupOpened = false;  // the open group holds an edit already
    ByteStore::Pieces m_scratch; // reused, so that an edit allocates nothing
    std::vector<qint64> m_atScratch;
};

#endif // EDITHISTORY_H
