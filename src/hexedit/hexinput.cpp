/*
 * Turns key, mouse and wheel events into cursor moves, selections, edits and scrolling on the
 * QHexEdit it serves, using its members directly. Edits go through edit with the cursor position
 * to set afterwards and a tag for the history; m_openNibbleByte remembers the byte whose high
 * nibble was just typed, so typing its low nibble is tagged ClosesByte, and every other change
 * resets it to -1. Navigation builds a HexCursor::Frame from the view and asks the cursor for the
 * target. A press starts a drag anchored at the byte hit, and later moves rebuild the selection
 * from that anchor.
 */
#include "hexinput.h"

#include "bytestore.h"
#include "edithistory.h"
#include "hexchars.h"
#include "hexcursor.h"
#include "qhexedit.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QScrollBar>

#include <algorithm>
#include <iterator>

namespace {

constexpr int WheelLines = 3;

} // namespace

bool HexInput::navigate(QKeyEvent *event)
{
    struct Key
    {
        QKeySequence::StandardKey move;
        QKeySequence::StandardKey select;
    };
    // In the order of HexCursor::Move.
    static const Key keys[] = {
        {QKeySequence::MoveToNextChar, QKeySequence::SelectNextChar},
        {QKeySequence::MoveToPreviousChar, QKeySequence::SelectPreviousChar},
        {QKeySequence::MoveToNextLine, QKeySequence::SelectNextLine},
        {QKeySequence::MoveToPreviousLine, QKeySequence::SelectPreviousLine},
        {QKeySequence::MoveToNextPage, QKeySequence::SelectNextPage},
        {QKeySequence::MoveToPreviousPage, QKeySequence::SelectPreviousPage},
        {QKeySequence::MoveToStartOfLine, QKeySequence::SelectStartOfLine},
        {QKeySequence::MoveToEndOfLine, QKeySequence::SelectEndOfLine},
        {QKeySequence::MoveToStartOfDocument, QKeySequence::SelectStartOfDocument},
        {QKeySequence::MoveToEndOfDocument, QKeySequence::SelectEndOfDocument},
    };
    QHexEdit &v = m_view;
    for (int k = 0; k < int(std::size(keys)); ++k) {
        const bool select = event->matches(keys[k].select);
        if (!select && !event->matches(keys[k].move))
            continue;
        const auto move = HexCursor::Move(k);
        HexCursor::Frame frame;
        frame.size = v.m_store.size();
        frame.bytesPerLine = v.m_geometry.bytesPerLine();
        // Example: 20 visible rows of 16 bytes give 320 bytes, a 640-nibble step in moveTarget.
        frame.pageBytes = qint64(v.visibleLines()) * frame.bytesPerLine;
        frame.overwrite = v.m_options.overwriteMode;
        // Whole-byte stepping applies only while the character area is shown.
        frame.asciiArea = v.m_asciiFocus && v.m_options.asciiArea;
        // Page moves also scroll the view by a page.
        if (move == HexCursor::NextPage)
            v.setTopLine(v.m_topLine + v.visibleLines());
        else if (move == HexCursor::PrevPage)
            v.setTopLine(v.m_topLine - v.visibleLines());
        if (select) {
            v.m_cursor.startSelection();
            v.moveSelectionHead(v.m_cursor.selectTarget(move, frame));
        } else {
            const qint64 target = v.m_cursor.moveTarget(move, frame);
            v.m_cursor.clearSelection();
            v.moveCursorTo(target);
        }
        return true;
    }
    return false;
}

bool HexInput::keyPress(QKeyEvent *event)
{
    QHexEdit &v = m_view;
    if (event->matches(QKeySequence::SelectAll)) {
        selectAll();
    } else if (event->matches(QKeySequence::Copy)) {
        copy();
    } else if (event->matches(QKeySequence::Cut)) {
        // Only insert mode with a selection cuts; otherwise nothing happens, not even the copy.
        if (!v.m_options.readOnly && !v.m_options.overwriteMode && v.m_cursor.hasSelection()) {
            copy();
            deleteBytes(false);
        }
    } else if (event->matches(QKeySequence::Paste)) {
        paste();
    } else if (event->matches(QKeySequence::Undo)) {
        v.undo();
    } else if (event->matches(QKeySequence::Redo)) {
        v.redo();
    } else if (navigate(event)) {
    } else if (event->key() == Qt::Key_Insert && event->modifiers() == Qt::NoModifier) {
        v.setOverwriteMode(!v.m_options.overwriteMode);
    } else if (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) {
        deleteBytes(event->key() == Qt::Key_Backspace);
    } else if (!event->text().isEmpty() && !(event->modifiers() & Qt::ControlModifier) &&
               event->text().at(0).isPrint()) {
        typeText(event->text());
    } else {
        return false;
    }
    return true;
}

void HexInput::typeText(const QString &text)
{
    QHexEdit &v = m_view;
    if (v.m_options.readOnly)
        return;
    HexCursor &cursor = v.m_cursor;
    for (const QChar c : text) {
        const qint64 size = v.m_store.size();
        const qint64 pos = cursor.position();
        const qint64 byte = cursor.byte();
        // In insert mode typing replaces the selection; in overwrite mode the selection is dropped
        // and typing goes at the cursor.
        const bool replaceSelection = !v.m_options.overwriteMode && cursor.hasSelection();
        const qint64 selBegin = cursor.selectionBegin();
        const qint64 selLen = cursor.selectionEnd() - selBegin;

        if (v.m_asciiFocus && v.m_options.asciiArea) {
            if (!HexChars::isPrintable(c.unicode()))
                continue;
            const QByteArray one(1, char(c.unicode()));
            cursor.clearSelection();
            v.m_openNibbleByte = -1;
            if (replaceSelection)
                v.edit(selBegin, selLen, one, (selBegin + 1) * 2);
            else
                v.edit(byte, v.m_options.overwriteMode && byte < size ? 1 : 0, one, (byte + 1) * 2);
            continue;
        }

        const int value = HexChars::value(c.unicode());
        if (value < 0)
            continue;
        cursor.clearSelection();
        if (replaceSelection) {
            // The selection becomes one byte with the digit high and zero low, cursor on its low
            // nibble: 'a' over four bytes leaves 0xa0.
            v.edit(selBegin, selLen, QByteArray(1, char(value << 4)), selBegin * 2 + 1,
                   EditHistory::OpensByte);
            v.m_openNibbleByte = selBegin;
        } else if (!cursor.isLowNibble()) {
            const bool over = v.m_options.overwriteMode && byte < size;
            const uchar old = over ? v.byteAt(byte) : 0;
            // New high nibble, old low nibble kept when overwriting: '7' on 0x3c gives 0x7c;
            // inserting gives 0x70.
            v.edit(byte, over ? 1 : 0, QByteArray(1, char((value << 4) | (old & 0x0f))), pos + 1,
                   EditHistory::OpensByte);
            v.m_openNibbleByte = byte;
        } else {
            // A low-nibble position is odd and at most size * 2 - 1, so this byte exists.
            const uchar old = v.byteAt(byte);
            const bool closes = v.m_openNibbleByte == byte;
            // Keeps the high nibble and moves on to the next byte's high nibble.
            v.edit(byte, 1, QByteArray(1, char((old & 0xf0) | value)), pos + 1,
                   closes ? EditHistory::ClosesByte : EditHistory::Whole);
            v.m_openNibbleByte = -1;
        }
    }
}

void HexInput::deleteBytes(bool backwards)
{
    QHexEdit &v = m_view;
    // In overwrite mode the data keeps its size: Delete and Backspace do nothing.
    if (v.m_options.readOnly || v.m_options.overwriteMode)
        return;
    v.m_openNibbleByte = -1;
    HexCursor &cursor = v.m_cursor;
    if (cursor.hasSelection()) {
        const qint64 begin = cursor.selectionBegin();
        const qint64 len = cursor.selectionEnd() - begin;
        cursor.clearSelection();
        v.edit(begin, len, QByteArray(), begin * 2);
        return;
    }
    const qint64 byte = cursor.byte();
    // Backspace on a low nibble removes the byte under the cursor, on a high nibble the one
    // before; Delete takes the byte under the cursor. At the start or on the append position
    // nothing is removed.
    const qint64 target = backwards ? (cursor.isLowNibble() ? byte : byte - 1) : byte;
    if (target < 0 || target >= v.m_store.size())
        return;
    v.edit(target, 1, QByteArray(), target * 2);
}

void HexInput::copy()
{
    QHexEdit &v = m_view;
    // The hex text takes three characters a byte and has to fit into one string.
    const qint64 len = v.m_cursor.selectionEnd() - v.m_cursor.selectionBegin();
    if (len <= 0)
        return;
    // Each byte takes two digits plus a space, so 1000 bytes make 2999 characters; too large or an
    // untrusted source only beeps.
    if (len > HexChars::MaxArraySize / 3 || !v.isSourceTrusted()) {
        QApplication::beep();
        return;
    }
    QApplication::clipboard()->setText(QString::fromLatin1(v.selectedData().toHex(' ')));
}

void HexInput::paste()
{
    QHexEdit &v = m_view;
    if (v.m_options.readOnly)
        return;
    const QByteArray bytes = QByteArray::fromHex(QApplication::clipboard()->text().toLatin1());
    // Clipboard text that yields no bytes leaves the document alone.
    if (bytes.isEmpty())
        return;
    HexCursor &cursor = v.m_cursor;
    const qint64 size = v.m_store.size();
    v.m_openNibbleByte = -1;
    const qint64 pos = cursor.hasSelection() ? cursor.selectionBegin() : cursor.byte();
    // Overwrite replaces as many bytes as are pasted, cut off at the end: size 10, pos 8, four
    // bytes remove 2 and grow the data by 2. Insert replaces the selection, or nothing without
    // one.
    const qint64 removeLen = v.m_options.overwriteMode
                                 ? std::min<qint64>(bytes.size(), size - pos)
                                 : cursor.selectionEnd() - cursor.selectionBegin();
    cursor.clearSelection();
    // The cursor goes after the last pasted byte.
    v.edit(pos, removeLen, bytes, (pos + bytes.size()) * 2);
}

void HexInput::selectAll()
{
    QHexEdit &v = m_view;
    const qint64 size = v.m_store.size();
    v.m_cursor.setSelection(0, size, size);
    // The anchor is 0 from setSelection; moving the head brings the cursor to the end.
    v.moveSelectionHead(size);
}

HexGeometry::Hit HexInput::hitAt(const QPoint &point) const
{
    const QHexEdit &v = m_view;
    const int x = point.x() + v.horizontalScrollBar()->value();
    // A point above the viewport counts as the row above the top line.
    const qint64 line = v.m_topLine + (point.y() < 0 ? -1 : point.y() / v.m_geometry.lineHeight());
    // The append position can be hit only in insert mode.
    return v.m_geometry.hitTest(x, line, v.m_store.size(), !v.m_options.overwriteMode);
}

bool HexInput::mousePress(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return false;
    QHexEdit &v = m_view;
    const HexGeometry::Hit hit = hitAt(event->pos());
    // A click on the address keeps whichever area had the focus.
    if (hit.area != HexGeometry::AddressArea)
        v.m_asciiFocus = hit.area == HexGeometry::AsciiArea;
    if (event->modifiers() & Qt::ShiftModifier) {
        // Shift-click extends from the existing anchor instead of starting a drag.
        v.moveSelectionHead(hit.byte);
        return true;
    }
    v.m_cursor.clearSelection();
    v.moveCursorTo(hit.byte * 2 + hit.nibble);
    m_dragging = true;
    m_dragAnchor = hit.byte;
    return true;
}

void HexInput::mouseMove(QMouseEvent *event)
{
    if (!m_dragging || !(event->buttons() & Qt::LeftButton))
        return;
    QHexEdit &v = m_view;
    // Beyond the top or bottom edge each move event scrolls one row.
    if (event->pos().y() < 0)
        v.setTopLine(v.m_topLine - 1);
    else if (event->pos().y() >= v.viewport()->height())
        v.setTopLine(v.m_topLine + 1);
    const HexGeometry::Hit hit = hitAt(event->pos());
    HexCursor &cursor = v.m_cursor;
    // No selection starts until the pointer leaves the anchor byte, so a click keeps the cursor
    // where pressed.
    if (hit.byte == m_dragAnchor && !cursor.hasSelection())
        return;
    const qint64 size = v.m_store.size();
    const qint64 before = cursor.position();
    if (hit.byte >= m_dragAnchor) {
        // Forward: anchor through hit inclusive, cursor after it (pulled back in overwrite mode at
        // the end); backward: hit through anchor inclusive, cursor on hit's high nibble.
        cursor.setSelection(m_dragAnchor, hit.byte + 1, size);
        cursor.setPosition((hit.byte + 1) * 2, size, v.m_options.overwriteMode);
    } else {
        cursor.setSelection(hit.byte, m_dragAnchor + 1, size);
        cursor.setPosition(hit.byte * 2, size, v.m_options.overwriteMode);
    }
    v.m_openNibbleByte = -1;
    if (cursor.position() != before)
        emit v.currentAddressChanged(cursor.byte());
    v.viewport()->update();
}

void HexInput::mouseRelease(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_dragging = false;
}

void HexInput::wheel(QWheelEvent *event)
{
    // angleDelta comes in 120 per notch; the remainder carries partial deltas, so 50, 50, 50 make
    // one step and keep 30. Each step scrolls three rows, a positive delta upwards; negatives
    // truncate the same way, -150 giving -1 and keeping -30.
    m_wheelRemainder += event->angleDelta().y();
    const int steps = m_wheelRemainder / 120;
    m_wheelRemainder -= steps * 120;
    if (steps != 0)
        m_view.setTopLine(m_view.m_topLine - qint64(steps) * WheelLines);
}
