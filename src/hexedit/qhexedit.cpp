/*
 * QHexEdit is the widget that ties a HexDocument (byte store and edit history) to the cursor,
 * geometry, differences, painter, input handler and bookmarks. Every change runs through edit() or
 * undo()/redo() into afterEdit(), which re-lays out, scrolls to the cursor, repaints and emits
 * dataChanged. Between beginBulkChange() and endBulkChange(), that work and the address signals
 * are deferred until the outermost end. Vertical scrolling is kept in lines as a 64-bit value and
 * mapped onto the int scroll bar through m_barScale. m_syncingBar stops the bar's own signal from
 * feeding code-made changes back into m_topLine.
 */
#include "qhexedit.h"

#include "bookmarks.h"
#include "bytediff.h"
#include "bytesearch.h"
#include "bytestore.h"
#include "edithistory.h"
#include "hexchars.h"
#include "hexcursor.h"
#include "hexdifferences.h"
#include "hexdocument.h"
#include "hexgeometry.h"
#include "hexinput.h"
#include "hexpainter.h"
#include "readabledump.h"

#include <QFontDatabase>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <climits>

namespace {

// Upper bound for the vertical bar's value. updateScrollBars picks m_barScale so that the largest
// top line divided by the scale stays at or under this.
constexpr int MaxBarValue = INT_MAX / 2;
const QColor DefaultHighlighting(0xff, 0xff, 0x99);

} // namespace

static_assert(QHexEdit::MaxDataSize == HexChars::MaxArraySize);
static_assert(QHexEdit::MaxDataSize == HexDocument::MaxDataSize);

// The parts of the view that need no Qt object of their own.
struct QHexEdit::Parts
{
    // The input handler keeps a reference to the view, which is why Parts is built with it.
    explicit Parts(QHexEdit &view) : input(view) {}
    HexCursor cursor;
    HexGeometry geometry;
    HexDifferences differences;
    HexPainter painter;
    HexInput input;
};

// m_parts and m_document are created first in the initialiser list, because the references and
// pointers after them point into those two objects.
QHexEdit::QHexEdit(QWidget *parent)
    : QAbstractScrollArea(parent), m_parts(new Parts(*this)), m_document(new HexDocument(this)),
      m_store(m_document->store()), m_history(m_document->history()), m_cursor(m_parts->cursor),
      m_geometry(m_parts->geometry), m_differences(&m_parts->differences),
      m_painter(&m_parts->painter), m_input(&m_parts->input), m_bookmarks(new Bookmarks(this))
{
    connect(m_bookmarks, &Bookmarks::changed, viewport(), qOverload<>(&QWidget::update));
    connect(m_document, &HexDocument::sourceFileChanged, this, &QHexEdit::sourceFileChanged);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setCursor(Qt::IBeamCursor);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Only user scrolling reaches the conversion below; changes made by code set m_syncingBar
    // around their setValue calls.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (m_syncingBar)
            return;
        m_topLine = topLineFromBar(value);
        viewport()->update();
    });
    QWidget::setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    updateMetrics();
}

QHexEdit::~QHexEdit() = default;

// ---- Document -----------------------------------------------------------------------------

void QHexEdit::setData(const QByteArray &ba)
{
    m_document->setData(ba);
    resetDocument();
}

bool QHexEdit::setData(QIODevice &device)
{
    const bool ok = m_document->setData(device);
    resetDocument();
    return ok;
}

// Clears everything tied to the old bytes: differences, undo history, cursor, scroll position and
// the pending nibble marker.
void QHexEdit::resetDocument()
{
    m_differences->clear();
    m_history.clear();
    m_cursor = HexCursor();
    m_openNibbleByte = -1;
    m_topLine = 0;
    updateLayout();
    viewport()->update();
    emit documentReplaced();
    // After the listeners learnt of the new document, so none takes this for an edit of the
    // old one's bookmarks.
    m_bookmarks->clear();
    emit currentAddressChanged(0);
    emit dataChanged();
}

QByteArray QHexEdit::data() const
{
    return m_document->data();
}

QByteArray QHexEdit::dataAt(qint64 pos, qint64 count) const
{
    return m_document->dataAt(pos, count);
}

bool QHexEdit::isSourceTrusted() const
{
    return m_document->isSourceTrusted();
}

QString QHexEdit::sourceFileName() const
{
    return m_document->sourceFileName();
}

void QHexEdit::sourceSaved(const QString &path)
{
    if (!m_document->sourceSaved(path))
        return;
    // The document reads from the file written in place now; the bytes stay.
    m_cursor.setPosition(m_cursor.position(), m_store.size(), m_options.overwriteMode);
    m_openNibbleByte = -1;
    viewport()->update();
    emit dataChanged();
}

bool QHexEdit::write(QIODevice &device, qint64 pos, qint64 count)
{
    return m_document->write(device, pos, count);
}

qint64 QHexEdit::size() const
{
    return m_document->size();
}

bool QHexEdit::isModified() const
{
    return m_document->isModified();
}

void QHexEdit::setModified(bool modified)
{
    m_document->setModified(modified);
}

HexDocument *QHexEdit::document() const
{
    return m_document;
}

// ---- Editing ------------------------------------------------------------------------------

void QHexEdit::edit(qint64 pos, qint64 removeLen, const QByteArray &bytes, qint64 cursorAfter,
                    int nibble)
{
    // The history records the cursor before and after, so undo and redo can return the position to
    // restore.
    m_history.apply(pos, removeLen, bytes, m_cursor.position(), cursorAfter,
                    EditHistory::Nibble(nibble));
    if (m_cursor.setPosition(cursorAfter, m_store.size(), m_options.overwriteMode))
        announceAddress();
    afterEdit();
}

// Stays silent inside a bulk change; endBulkChange emits once if the byte ended up elsewhere.
void QHexEdit::announceAddress()
{
    if (m_bulkDepth == 0)
        emit currentAddressChanged(m_cursor.byte());
}

void QHexEdit::afterEdit()
{
    // The cursor is clamped even inside a bulk change, so it is never left past a shrunken store.
    m_cursor.clamp(m_store.size(), m_options.overwriteMode);
    if (m_bulkDepth > 0) {
        m_bulkEdited = true;
        return;
    }
    updateLayout();
    ensureVisible();
    viewport()->update();
    emit dataChanged();
}

// Only the outermost call records the starting state; nested calls just count.
void QHexEdit::beginBulkChange()
{
    if (m_bulkDepth++ > 0)
        return;
    m_bulkEdited = false;
    m_bulkAddress = m_cursor.byte();
    m_bulkShowLine = -1;
}

void QHexEdit::endBulkChange()
{
    // An end without a matching begin is ignored, and only the outermost end does the deferred
    // work.
    if (m_bulkDepth == 0 || --m_bulkDepth > 0)
        return;
    // Nothing found and nothing changed leaves the view where the user put it.
    if (!m_bulkEdited && m_bulkShowLine < 0)
        return;
    if (m_bulkEdited)
        updateLayout();
    ensureVisible();
    if (m_bulkShowLine >= 0)
        ensureLineVisible(m_bulkShowLine);
    viewport()->update();
    // Compared with the byte at the outermost begin, so several moves within the bulk change give
    // at most one signal.
    if (m_cursor.byte() != m_bulkAddress)
        emit currentAddressChanged(m_cursor.byte());
    if (m_bulkEdited)
        emit dataChanged();
}

void QHexEdit::beginUndoGroup()
{
    m_history.beginGroup();
}

void QHexEdit::endUndoGroup()
{
    m_history.endGroup();
}

void QHexEdit::insert(qint64 pos, const QByteArray &ba)
{
    replace(pos, 0, ba);
}

void QHexEdit::remove(qint64 pos, qint64 len)
{
    replace(pos, len, QByteArray());
}

void QHexEdit::replace(qint64 pos, qint64 len, const QByteArray &ba)
{
    const qint64 size = m_store.size();
    // A start past the end does nothing. The length is cut to what exists: with size 10, pos 8 and
    // len 5, two bytes are removed.
    if (pos < 0 || pos > size)
        return;
    len = std::clamp<qint64>(len, 0, size - pos);
    if (len == 0 && ba.isEmpty())
        return;
    // m_openNibbleByte is reset to -1 in each place where code rather than typing moves the cursor
    // or changes the data.
    m_openNibbleByte = -1;
    // The cursor stays put unless the data shrank below it.
    edit(pos, len, ba, m_cursor.position());
}

void QHexEdit::undo()
{
    if (!m_history.canUndo())
        return;
    const qint64 cursor = m_history.undo();
    m_openNibbleByte = -1;
    m_cursor.clearSelection();
    if (m_cursor.setPosition(cursor, m_store.size(), m_options.overwriteMode))
        announceAddress();
    afterEdit();
}

void QHexEdit::redo()
{
    if (!m_history.canRedo())
        return;
    const qint64 cursor = m_history.redo();
    m_openNibbleByte = -1;
    m_cursor.clearSelection();
    if (m_cursor.setPosition(cursor, m_store.size(), m_options.overwriteMode))
        announceAddress();
    afterEdit();
}

uchar QHexEdit::byteAt(qint64 pos) const
{
    char c = 0;
    m_store.read(pos, 1, &c);
    return uchar(c);
}

// ---- Search -------------------------------------------------------------------------------

qint64 QHexEdit::indexOf(const QByteArray &ba, qint64 from)
{
    // A start past the end finds nothing; lastIndexOf has no such check and leaves the bounds to
    // ByteSearch.
    if (from > m_store.size())
        return -1;
    const qint64 idx = ByteSearch::indexOf(m_store, ba, from);
    if (idx < 0)
        return -1;
    const qint64 end = idx + ba.size();
    // Cursor positions count nibbles, two per byte. end * 2 puts the cursor on the first byte
    // after the match.
    const bool moved = m_cursor.setPosition(end * 2, m_store.size(), m_options.overwriteMode);
    m_cursor.setSelection(idx, end, m_store.size());
    m_openNibbleByte = -1;
    showMatch(moved, idx);
    return idx;
}

qint64 QHexEdit::lastIndexOf(const QByteArray &ba, qint64 from)
{
    const qint64 idx = ByteSearch::lastIndexOf(m_store, ba, from);
    if (idx < 0)
        return -1;
    // Puts the cursor on the low nibble of the byte just before the match. For a match at 5, that
    // is position 9, the low nibble of byte 4. A match at 0 puts it at 0.
    const bool moved =
        m_cursor.setPosition(idx > 0 ? idx * 2 - 1 : 0, m_store.size(), m_options.overwriteMode);
    m_cursor.setSelection(idx, idx + ba.size(), m_store.size());
    m_openNibbleByte = -1;
    // Scrolls to the match's last byte.
    showMatch(moved, idx + ba.size() - 1);
    return idx;
}

qint64 QHexEdit::compareWith(const QByteArray &other)
{
    const qint64 bytes = m_differences->compare(m_store, other);
    viewport()->update();
    return bytes;
}

void QHexEdit::clearDifferences()
{
    m_differences->clear();
    viewport()->update();
}

qint64 QHexEdit::differenceCount() const
{
    return m_differences->byteCount(m_store.size());
}

int QHexEdit::differenceRangeCount() const
{
    return m_differences->runCount(m_store.size());
}

int QHexEdit::nextDifference()
{
    return showDifference(m_differences->runAfter(m_cursor.byte(), m_store.size()));
}

int QHexEdit::previousDifference()
{
    return showDifference(m_differences->runBefore(m_cursor.byte(), m_store.size()));
}

// Returns the 1-based number of the run shown, or 0 when there is no run in that direction.
int QHexEdit::showDifference(int index)
{
    if (index < 0)
        return 0;
    const ByteDiff::Range &run = m_differences->run(index);
    const bool moved = m_cursor.setPosition(run.begin * 2, m_store.size(), m_options.overwriteMode);
    m_cursor.setSelection(run.begin, run.end, m_store.size());
    m_openNibbleByte = -1;
    showMatch(moved, run.begin);
    return index + 1;
}

HexEditOptions QHexEdit::options() const
{
    // Bytes per line and font are kept by the geometry and the widget, not in m_options, so they
    // are filled in here.
    HexEditOptions o = m_options;
    o.bytesPerLine = bytesPerLine();
    o.font = font();
    return o;
}

void QHexEdit::setOptions(const HexEditOptions &o)
{
    setOverwriteMode(o.overwriteMode);
    setReadOnly(o.readOnly);
    setAddressArea(o.addressArea);
    setAsciiArea(o.asciiArea);
    setHighlighting(o.highlighting);
    setHighlightingColor(o.highlightingColor);
    setAddressAreaColor(o.addressAreaColor);
    setSelectionColor(o.selectionColor);
    setDifferenceColor(o.differenceColor);
    setAddressWidth(o.addressWidth);
    // The font goes last. It goes through setFont and updateMetrics, which lay everything out
    // again with the new cell size.
    setBytesPerLine(o.bytesPerLine);
    // Options made from scratch carry the application's font, not a fixed-pitch one.
    if (o.font != QFont())
        setFont(o.font);
}

QColor QHexEdit::differenceColor() const
{
    return m_options.differenceColor;
}

void QHexEdit::setDifferenceColor(const QColor &color)
{
    m_options.differenceColor = color;
    viewport()->update();
}

// Inside a bulk change, only the line to show is recorded, and the last match wins. endBulkChange
// scrolls to it and emits the address once.
void QHexEdit::showMatch(bool cursorMoved, qint64 shownByte)
{
    if (m_bulkDepth > 0) {
        m_bulkShowLine = m_geometry.lineOf(shownByte);
        return;
    }
    if (cursorMoved)
        emit currentAddressChanged(m_cursor.byte());
    ensureVisible();
    ensureLineVisible(m_geometry.lineOf(shownByte));
    viewport()->update();
}

// ---- Cursor and selection -----------------------------------------------------------------

qint64 QHexEdit::cursorPosition() const
{
    return m_cursor.position();
}

void QHexEdit::setCursorPosition(qint64 nibblePos)
{
    m_cursor.clearSelection();
    moveCursorTo(nibblePos);
}

void QHexEdit::moveCursorTo(qint64 nibble)
{
    m_openNibbleByte = -1;
    if (m_cursor.setPosition(nibble, m_store.size(), m_options.overwriteMode))
        emit currentAddressChanged(m_cursor.byte());
    // Without a selection, the anchor follows the cursor, so a selection started later grows from
    // here.
    if (!m_cursor.hasSelection())
        m_cursor.setAnchor(m_cursor.byte());
    ensureVisible();
    viewport()->update();
}

void QHexEdit::moveSelectionHead(qint64 byte)
{
    m_openNibbleByte = -1;
    const qint64 before = m_cursor.position();
    // Starts a selection from the current anchor if there is none yet, then moves only its head.
    m_cursor.startSelection();
    m_cursor.moveHead(byte, m_store.size(), m_options.overwriteMode);
    if (m_cursor.position() != before)
        emit currentAddressChanged(m_cursor.byte());
    ensureVisible();
    viewport()->update();
}

// Scrolls as little as possible: a line above the view goes to the top, and one below it goes to
// the bottom row.
void QHexEdit::ensureLineVisible(qint64 line)
{
    const int lines = visibleLines();
    if (line < m_topLine)
        setTopLine(line);
    else if (line >= m_topLine + lines)
        setTopLine(line - lines + 1);
}

void QHexEdit::ensureVisible()
{
    ensureLineVisible(m_geometry.lineOf(m_cursor.byte()));

    const int column = m_geometry.columnOf(m_cursor.byte());
    const int x = m_asciiFocus && m_options.asciiArea
                      ? m_geometry.asciiX(column)
                      : m_geometry.hexX(column, m_cursor.isLowNibble());
    QScrollBar *bar = horizontalScrollBar();
    const int width = viewport()->width();
    // Keeps the cursor's cell and one more character inside the view. Past the left edge, it
    // scrolls to one character before the cell. Past the right edge, it scrolls so x plus two
    // characters touches the right side.
    if (x < bar->value())
        bar->setValue(x - m_geometry.charWidth());
    else if (x + 2 * m_geometry.charWidth() > bar->value() + width)
        bar->setValue(x + 2 * m_geometry.charWidth() - width);
}

void QHexEdit::setSelection(qint64 begin, qint64 end)
{
    const qint64 size = m_store.size();
    begin = std::clamp<qint64>(begin, 0, size);
    // The end is clamped to at least the begin, so a reversed range becomes empty at begin.
    end = std::clamp<qint64>(end, begin, size);
    const bool moved = m_cursor.setPosition(begin * 2, size, m_options.overwriteMode);
    m_cursor.setSelection(begin, end, size);
    m_openNibbleByte = -1;
    // A range is read from its start: that goes to the top unless it is on screen already.
    const qint64 line = m_geometry.lineOf(begin);
    if (line < m_topLine || line >= m_topLine + visibleLines())
        setTopLine(line);
    showMatch(moved, begin);
}

qint64 QHexEdit::selectionBegin() const
{
    return m_cursor.selectionBegin();
}

qint64 QHexEdit::selectionEnd() const
{
    return m_cursor.selectionEnd();
}

QByteArray QHexEdit::selectedData() const
{
    return m_store.read(m_cursor.selectionBegin(),
                        m_cursor.selectionEnd() - m_cursor.selectionBegin());
}

// ---- Readable dumps -----------------------------------------------------------------------

QString QHexEdit::toReadableString() const
{
    return toReadable(data(), m_store.size(), m_options.addressWidth);
}

QString QHexEdit::selectionToReadableString() const
{
    return toReadable(selectedData(), m_store.size(), m_options.addressWidth);
}

QString QHexEdit::toReadable(const QByteArray &ba, qint64 documentSize, int addressWidth)
{
    return ReadableDump::format(ba.constData(), ba.size(), documentSize, addressWidth);
}

bool QHexEdit::writeReadable(QIODevice &device, qint64 pos, qint64 count) const
{
    // A source that is not trusted gets a check and writes nothing.
    if (!isSourceTrusted()) {
        m_document->checkSource();
        return false;
    }
    const qint64 size = m_store.size();
    pos = std::clamp<qint64>(pos, 0, size);
    count = std::clamp<qint64>(count, 0, size - pos);
    const int width = ReadableDump::addressWidth(size, m_options.addressWidth);
    // Formats 4096 rows at a time. One buffer, no larger than the whole count, is reused for every
    // block, so large documents are never held in full.
    constexpr qint64 Block = 4096 * ReadableDump::BytesPerRow;
    std::vector<char> bytes(size_t(std::min(count, Block)));
    for (qint64 done = 0; done < count;) {
        const qint64 n = std::min(Block, count - done);
        m_store.read(pos + done, n, bytes.data());
        const QByteArray text = ReadableDump::formatRows(bytes.data(), n, done, width);
        // A short write stops the loop and reports failure.
        if (device.write(text) != text.size())
            return false;
        done += n;
    }
    return true;
}

// ---- Appearance and behaviour -------------------------------------------------------------

bool QHexEdit::overwriteMode() const
{
    return m_options.overwriteMode;
}

void QHexEdit::setOverwriteMode(bool overwriteMode)
{
    m_options.overwriteMode = overwriteMode;
    m_openNibbleByte = -1;
    // The cursor's allowed range and the line count both depend on the mode, so both are fixed up
    // here.
    if (m_cursor.clamp(m_store.size(), m_options.overwriteMode))
        emit currentAddressChanged(m_cursor.byte());
    updateLayout();
    viewport()->update();
    emit overwriteModeChanged(overwriteMode);
}

bool QHexEdit::isReadOnly() const
{
    return m_options.readOnly;
}

void QHexEdit::setReadOnly(bool readOnly)
{
    m_options.readOnly = readOnly;
    viewport()->update();
}

bool QHexEdit::addressArea() const
{
    return m_options.addressArea;
}

void QHexEdit::setAddressArea(bool addressArea)
{
    m_options.addressArea = addressArea;
    updateLayout();
}

bool QHexEdit::asciiArea() const
{
    return m_options.asciiArea;
}

void QHexEdit::setAsciiArea(bool asciiArea)
{
    m_options.asciiArea = asciiArea;
    // The cursor cannot keep typing into a hidden character area.
    if (!asciiArea)
        m_asciiFocus = false;
    updateLayout();
}

bool QHexEdit::highlighting() const
{
    return m_options.highlighting;
}

void QHexEdit::setHighlighting(bool highlighting)
{
    m_options.highlighting = highlighting;
    viewport()->update();
}

QColor QHexEdit::highlightingColor() const
{
    // An invalid colour means the default, here and in the two colour getters below, which use the
    // palette instead.
    return m_options.highlightingColor.isValid() ? m_options.highlightingColor
                                                 : DefaultHighlighting;
}

void QHexEdit::setHighlightingColor(const QColor &color)
{
    m_options.highlightingColor = color;
    viewport()->update();
}

QColor QHexEdit::addressAreaColor() const
{
    return m_options.addressAreaColor.isValid() ? m_options.addressAreaColor
                                                : palette().alternateBase().color();
}

void QHexEdit::setAddressAreaColor(const QColor &color)
{
    m_options.addressAreaColor = color;
    viewport()->update();
}

QColor QHexEdit::selectionColor() const
{
    return m_options.selectionColor.isValid() ? m_options.selectionColor
                                              : palette().highlight().color();
}

void QHexEdit::setSelectionColor(const QColor &color)
{
    m_options.selectionColor = color;
    viewport()->update();
}

int QHexEdit::addressWidth() const
{
    return m_options.addressWidth;
}

void QHexEdit::setAddressWidth(int addressWidth)
{
    // Clamped to 1 through MaxAddressWidth.
    m_options.addressWidth = std::clamp(addressWidth, 1, MaxAddressWidth);
    updateLayout();
}

int QHexEdit::bytesPerLine() const
{
    return m_geometry.bytesPerLine();
}

void QHexEdit::setBytesPerLine(int count)
{
    // Keep the cursor's row in view across the reflow.
    m_geometry.setBytesPerLine(count);
    updateLayout();
    ensureVisible();
}

void QHexEdit::setFont(const QFont &font)
{
    QWidget::setFont(font);
    updateMetrics();
}

// ---- Layout and scrolling -----------------------------------------------------------------

void QHexEdit::updateMetrics()
{
    m_painter->setFont(font(), m_geometry);
    updateLayout();
}

void QHexEdit::updateLayout()
{
    m_geometry.setAreas(m_options.addressArea, m_options.asciiArea);
    // Enough digits for the address of the last row shown.
    const qint64 lastRow = m_geometry.lineCount(m_store.size(), !m_options.overwriteMode) - 1;
    // The address column is the wider of the option and the digits of the last row's address. If
    // the last row starts at 0x12340, that needs five digits.
    m_geometry.setAddressDigits(
        std::max(m_options.addressWidth,
                 HexGeometry::hexDigits(quint64(lastRow * m_geometry.bytesPerLine()))));
    updateScrollBars();
    viewport()->update();
}

int QHexEdit::visibleLines() const
{
    // At least 1, so a viewport shorter than one line still scrolls by lines.
    return std::max(1, viewport()->height() / m_geometry.lineHeight());
}

void QHexEdit::updateScrollBars()
{
    const qint64 lines = m_geometry.lineCount(m_store.size(), !m_options.overwriteMode);
    const qint64 maxTop = std::max<qint64>(0, lines - visibleLines());
    // Lines per bar step. For a maxTop of 3,000,000,000, the scale is 3,000,000,000 /
    // 1,073,741,823 + 1 = 3, and the range is 1,000,000,000.
    m_barScale = maxTop / MaxBarValue + 1;
    QScrollBar *bar = verticalScrollBar();
    m_syncingBar = true;
    // Rounds up, so the bar's maximum covers maxTop even when it does not divide by the scale.
    bar->setRange(0, int((maxTop + m_barScale - 1) / m_barScale));
    bar->setPageStep(std::max(1, int(visibleLines() / m_barScale)));
    bar->setSingleStep(1);
    m_syncingBar = false;
    // Clamps the old top line to the new range and moves the bar to match.
    setTopLine(m_topLine);

    QScrollBar *hbar = horizontalScrollBar();
    // The horizontal bar works in pixels, with one step per character.
    hbar->setRange(0, std::max(0, m_geometry.totalWidth() - viewport()->width()));
    hbar->setPageStep(viewport()->width());
    hbar->setSingleStep(m_geometry.charWidth());
}

qint64 QHexEdit::topLineFromBar(int value) const
{
    const qint64 lines = m_geometry.lineCount(m_store.size(), !m_options.overwriteMode);
    const qint64 maxTop = std::max<qint64>(0, lines - visibleLines());
    // The bar's maximum always maps to the last top line, since value * scale can fall short of
    // maxTop after the rounding up.
    if (value >= verticalScrollBar()->maximum())
        return maxTop;
    return std::min(maxTop, qint64(value) * m_barScale);
}

void QHexEdit::setTopLine(qint64 line)
{
    const qint64 lines = m_geometry.lineCount(m_store.size(), !m_options.overwriteMode);
    const qint64 maxTop = std::max<qint64>(0, lines - visibleLines());
    m_topLine = std::clamp<qint64>(line, 0, maxTop);
    m_syncingBar = true;
    // The inverse of topLineFromBar: the last top line sets the bar to its maximum, so the two
    // stay consistent at the end.
    verticalScrollBar()->setValue(m_topLine == maxTop ? verticalScrollBar()->maximum()
                                                      : int(m_topLine / m_barScale));
    m_syncingBar = false;
    viewport()->update();
}

void QHexEdit::scrollContentsBy(int, int)
{
    // Nothing is moved by pixels; each paint reads the top line and the horizontal bar's value
    // afresh.
    viewport()->update();
}

void QHexEdit::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
}

void QHexEdit::changeEvent(QEvent *event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        updateMetrics();
    else if (event->type() == QEvent::PaletteChange)
        viewport()->update();
}

void QHexEdit::focusInEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusInEvent(event);
    viewport()->update();
}

void QHexEdit::focusOutEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

// ---- Painting and input ------------------------------------------------------------------

void QHexEdit::paintEvent(QPaintEvent *)
{
    QPainter painter(viewport());
    const qint64 size = m_store.size();
    // Differences are checked against the current size before the frame uses them.
    m_differences->dropUnlessSize(size);
    const HexPainter::Frame frame{m_store,
                                  m_geometry,
                                  m_cursor,
                                  *m_differences,
                                  *m_bookmarks,
                                  m_options,
                                  palette(),
                                  selectionColor(),
                                  highlightingColor(),
                                  addressAreaColor(),
                                  viewport()->rect(),
                                  -horizontalScrollBar()->value(),
                                  m_topLine,
                                  visibleLines(),
                                  hasFocus(),
                                  m_asciiFocus};
    m_painter->paint(painter, frame);
    // Emitted on every paint, not only when the size changes.
    emit currentSizeChanged(size);
}

void QHexEdit::keyPressEvent(QKeyEvent *event)
{
    // Keys the editor does not handle go to the scroll area, for example for page scrolling.
    if (!m_input->keyPress(event)) {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    event->accept();
}

void QHexEdit::mousePressEvent(QMouseEvent *event)
{
    if (!m_input->mousePress(event))
        QAbstractScrollArea::mousePressEvent(event);
}

void QHexEdit::mouseMoveEvent(QMouseEvent *event)
{
    m_input->mouseMove(event);
}

void QHexEdit::mouseReleaseEvent(QMouseEvent *event)
{
    m_input->mouseRelease(event);
    event->accept();
}

void QHexEdit::wheelEvent(QWheelEvent *event)
{
    m_input->wheel(event);
    event->accept();
}
