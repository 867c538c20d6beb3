#ifndef HEXCURSOR_H
#define HEXCURSOR_H

#include <QtGlobal>

// Cursor (in nibbles, two per byte) and selection (bytes, end exclusive) of a document.
// In overwrite mode the cursor stays on the data's last nibble at most; in insert mode it
// may sit on the append position, size * 2.
class HexCursor
{
public:
    enum Move
    {
        NextChar,
        PrevChar,
        NextLine,
        PrevLine,
        NextPage,
        PrevPage,
        LineStart,
        LineEnd,
        DocStart,
        DocEnd
    };
    // What a move depends on besides the cursor.
    struct Frame
    {
        qint64 size = 0;
        qint64 bytesPerLine = 16;
        qint64 pageBytes = 16; // the bytes of the rows on screen
        bool overwrite = true;
        bool asciiArea = false; // the cursor is in the character area, which steps whole bytes
    };

    static qint64 maxPosition(qint64 size, bool overwrite);

    // Where a move puts the cursor (in nibbles), and where it puts the selection's head
    // (a byte boundary) when it extends the selection.
    qint64 moveTarget(Move move, const Frame &frame) const;
    qint64 selectTarget(Move move, const Frame &frame) const;

    qint64 position() const { return m_position; }
    qint64 byte() const { return m_position / 2; }
    bool isLowNibble() const { return m_position % 2 != 0; }
    // Returns whether the position changed.
    bool setPosition(qint64 nibble, qint64 size, bool overwrite);
    // Keeps the position valid after the size or the mode changed.
    bool clamp(qint64 size, bool overwrite);

    qint64 selectionBegin() const { return m_selBegin; }
    qint64 selectionEnd() const { return m_selEnd; }
    bool hasSelection() const { return m_selEnd > m_selBegin; }
    void clearSelection();
    void setSelection(qint64 begin, qint64 end, qint64 size);
    bool isSelected(qint64 byte) const { return byte >= m_selBegin && byte < m_selEnd; }

    // Selecting by keyboard: the selection runs between the anchor and a moving head, both
    // byte boundaries. Starting a selection anchors it at the current byte.
    qint64 anchor() const { return m_anchor; }
    qint64 head() const { return m_head; }
    void startSelection();
    void setAnchor(qint64 byte) { m_anchor = m_head = byte; }
    // Moves the head, selects between anchor and head, and puts the cursor on the head.
    void moveHead(qint64 byte, qint64 size, bool overwrite);

private:
    qint64 m_position = 0;
    qint64 m_selBegin = 0;
    qint64 m_selEnd = 0;
    qint64 m_anchor = 0;
    qint64 m_head = 0;
};

#endif // HEXCURSOR_H
