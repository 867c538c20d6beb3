#include "qhexedit.h"

#include "bookmarks.h"
#include "bytediff.h"
#include "bytesearch.h"
#include "bytestore.h"
#include "edithistory.h"
#include "hexchars.h"
#include "hexcursor.h"
#include "hexdocument.h"
#include "hexgeometry.h"
#include "readabledump.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGlyphRun>
#include <QKeyEvent>
#include <QPainter>
#include <QSaveFile>
#include <QScrollBar>

#include <algorithm>
#include <climits>

namespace {

constexpr int WheelLines = 3;
constexpr int MaxBarValue = INT_MAX / 2;
const QColor DefaultHighlighting(0xff, 0xff, 0x99);

enum CellState : uchar
{
    CellPlain = 0,
    CellChanged = 1,
    CellSelected = 2,
    CellDifferent = 3
};

QChar hexDigit(int value)
{
    return QLatin1Char(HexChars::digit(value));
}

} // namespace

static_assert(QHexEdit::MaxDataSize == HexChars::MaxArraySize);
static_assert(QHexEdit::MaxDataSize == HexDocument::MaxDataSize);

struct QHexEdit::Parts
{
    HexCursor cursor;
    HexGeometry geometry;
};

struct QHexEdit::Hit : HexGeometry::Hit
{};

QHexEdit::QHexEdit(QWidget *parent)
    : QAbstractScrollArea(parent), m_parts(new Parts), m_document(new HexDocument(this)),
      m_store(m_document->store()), m_history(m_document->history()), m_cursor(m_parts->cursor),
      m_geometry(m_parts->geometry), m_bookmarks(new Bookmarks(this))
{
    connect(m_bookmarks, &Bookmarks::changed, viewport(), qOverload<>(&QWidget::update));
    connect(m_document, &HexDocument::sourceFileChanged, this, &QHexEdit::sourceFileChanged);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setCursor(Qt::IBeamCursor);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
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

struct QHexEdit::Differences
{
    ByteDiff::Ranges ranges;
    qint64 bytes = 0;
    qint64 documentSize = 0; // marks hold while the document keeps this size
};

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

void QHexEdit::resetDocument()
{
    m_differences.reset();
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
    m_history.apply(pos, removeLen, bytes, m_cursor.position(), cursorAfter,
                    EditHistory::Nibble(nibble));
    if (m_cursor.setPosition(cursorAfter, m_store.size(), m_options.overwriteMode))
        announceAddress();
    afterEdit();
}

void QHexEdit::announceAddress()
{
    if (m_bulkDepth == 0)
        emit currentAddressChanged(m_cursor.byte());
}

void QHexEdit::afterEdit()
{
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
    if (pos < 0 || pos > size)
        return;
    len = std::clamp<qint64>(len, 0, size - pos);
    if (len == 0 && ba.isEmpty())
        return;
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
    if (from > m_store.size())
        return -1;
    const qint64 idx = ByteSearch::indexOf(m_store, ba, from);
    if (idx < 0)
        return -1;
    const qint64 end = idx + ba.size();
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
    const bool moved =
        m_cursor.setPosition(idx > 0 ? idx * 2 - 1 : 0, m_store.size(), m_options.overwriteMode);
    m_cursor.setSelection(idx, idx + ba.size(), m_store.size());
    m_openNibbleByte = -1;
    showMatch(moved, idx + ba.size() - 1);
    return idx;
}

qint64 QHexEdit::compareWith(const QByteArray &other)
{
    auto differences = std::make_unique<Differences>();
    differences->documentSize = m_store.size();
    const qint64 common = std::min<qint64>(m_store.size(), other.size());
    constexpr qint64 block = 1 << 20;
    std::vector<char> mine(size_t(std::min(common, block)));
    for (qint64 pos = 0; pos < common; pos += block) {
        const qint64 n = std::min(block, common - pos);
        m_store.read(pos, n, mine.data());
        ByteDiff::append(differences->ranges, mine.data(), other.constData() + pos, n, pos);
    }
    differences->bytes = ByteDiff::byteCount(differences->ranges);
    const qint64 bytes = differences->bytes;
    m_differences = bytes > 0 ? std::move(differences) : nullptr;
    viewport()->update();
    return bytes;
}

void QHexEdit::clearDifferences()
{
    m_differences.reset();
    viewport()->update();
}

qint64 QHexEdit::differenceCount() const
{
    return m_differences && m_differences->documentSize == m_store.size() ? m_differences->bytes
                                                                          : 0;
}

int QHexEdit::differenceRangeCount() const
{
    return differenceCount() > 0 ? int(m_differences->ranges.size()) : 0;
}

int QHexEdit::nextDifference()
{
    if (differenceCount() == 0)
        return 0;
    const ByteDiff::Ranges &ranges = m_differences->ranges;
    const qint64 at = m_cursor.byte();
    const auto it =
        std::upper_bound(ranges.begin(), ranges.end(), at,
                         [](qint64 pos, const ByteDiff::Range &r) { return pos < r.begin; });
    if (it == ranges.end())
        return 0;
    const bool moved = m_cursor.setPosition(it->begin * 2, m_store.size(), m_options.overwriteMode);
    m_cursor.setSelection(it->begin, it->end, m_store.size());
    m_openNibbleByte = -1;
    showMatch(moved, it->begin);
    return int(it - ranges.begin()) + 1;
}

int QHexEdit::previousDifference()
{
    if (differenceCount() == 0)
        return 0;
    const ByteDiff::Ranges &ranges = m_differences->ranges;
    const qint64 at = m_cursor.byte();
    auto it = std::lower_bound(ranges.begin(), ranges.end(), at,
                               [](const ByteDiff::Range &r, qint64 pos) { return r.begin < pos; });
    if (it == ranges.begin())
        return 0;
    --it;
    const bool moved = m_cursor.setPosition(it->begin * 2, m_store.size(), m_options.overwriteMode);
    m_cursor.setSelection(it->begin, it->end, m_store.size());
    m_openNibbleByte = -1;
    showMatch(moved, it->begin);
    return int(it - ranges.begin()) + 1;
}

HexEditOptions QHexEdit::options() const
{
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
    if (!m_cursor.hasSelection())
        m_cursor.setAnchor(m_cursor.byte());
    ensureVisible();
    viewport()->update();
}

void QHexEdit::moveSelectionHead(qint64 byte)
{
    m_openNibbleByte = -1;
    const qint64 before = m_cursor.position();
    m_cursor.startSelection();
    m_cursor.moveHead(byte, m_store.size(), m_options.overwriteMode);
    if (m_cursor.position() != before)
        emit currentAddressChanged(m_cursor.byte());
    ensureVisible();
    viewport()->update();
}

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
    if (x < bar->value())
        bar->setValue(x - m_geometry.charWidth());
    else if (x + 2 * m_geometry.charWidth() > bar->value() + width)
        bar->setValue(x + 2 * m_geometry.charWidth() - width);
}

void QHexEdit::setSelection(qint64 begin, qint64 end)
{
    const qint64 size = m_store.size();
    begin = std::clamp<qint64>(begin, 0, size);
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

void QHexEdit::selectAll()
{
    m_cursor.setSelection(0, m_store.size(), m_store.size());
    moveSelectionHead(m_store.size());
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
    if (!isSourceTrusted()) {
        m_document->checkSource();
        return false;
    }
    const qint64 size = m_store.size();
    pos = std::clamp<qint64>(pos, 0, size);
    count = std::clamp<qint64>(count, 0, size - pos);
    const int width = ReadableDump::addressWidth(size, m_options.addressWidth);
    constexpr qint64 Block = 4096 * ReadableDump::BytesPerRow;
    std::vector<char> bytes(size_t(std::min(count, Block)));
    for (qint64 done = 0; done < count;) {
        const qint64 n = std::min(Block, count - done);
        m_store.read(pos + done, n, bytes.data());
        const QByteArray text = ReadableDump::formatRows(bytes.data(), n, done, width);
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
    const QFontMetrics metrics(font());
    // The widest hex digit sets the cell, so proportional fonts never overlap in the hex area.
    int charWidth = 1;
    for (int d = 0; d < 16; ++d)
        charWidth = std::max(charWidth, metrics.horizontalAdvance(QLatin1Char(HexChars::digit(d))));
    m_rawFont = QRawFont::fromFont(font());
    QString ascii(128, QLatin1Char(' '));
    for (int c = 0; c < 128; ++c)
        ascii[c] = QLatin1Char(HexChars::shown(uchar(c)));
    const QVector<quint32> glyphs = m_rawFont.glyphIndexesForString(ascii);
    for (int c = 0; c < 128; ++c)
        m_glyphs[c] = c < glyphs.size() ? glyphs[c] : 0;
    m_ascent = metrics.ascent();
    m_geometry.setMetrics(charWidth, metrics.height());
    updateLayout();
}

void QHexEdit::updateLayout()
{
    m_geometry.setAreas(m_options.addressArea, m_options.asciiArea);
    // Enough digits for the address of the last row shown.
    const qint64 lastRow = m_geometry.lineCount(m_store.size(), !m_options.overwriteMode) - 1;
    m_geometry.setAddressDigits(
        std::max(m_options.addressWidth,
                 HexGeometry::hexDigits(quint64(lastRow * m_geometry.bytesPerLine()))));
    updateScrollBars();
    viewport()->update();
}

int QHexEdit::visibleLines() const
{
    return std::max(1, viewport()->height() / m_geometry.lineHeight());
}

void QHexEdit::updateScrollBars()
{
    const qint64 lines = m_geometry.lineCount(m_store.size(), !m_options.overwriteMode);
    const qint64 maxTop = std::max<qint64>(0, lines - visibleLines());
    m_barScale = maxTop / MaxBarValue + 1;
    QScrollBar *bar = verticalScrollBar();
    m_syncingBar = true;
    bar->setRange(0, int((maxTop + m_barScale - 1) / m_barScale));
    bar->setPageStep(std::max(1, int(visibleLines() / m_barScale)));
    bar->setSingleStep(1);
    m_syncingBar = false;
    setTopLine(m_topLine);

    QScrollBar *hbar = horizontalScrollBar();
    hbar->setRange(0, std::max(0, m_geometry.totalWidth() - viewport()->width()));
    hbar->setPageStep(viewport()->width());
    hbar->setSingleStep(m_geometry.charWidth());
}

qint64 QHexEdit::topLineFromBar(int value) const
{
    const qint64 lines = m_geometry.lineCount(m_store.size(), !m_options.overwriteMode);
    const qint64 maxTop = std::max<qint64>(0, lines - visibleLines());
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
    verticalScrollBar()->setValue(m_topLine == maxTop ? verticalScrollBar()->maximum()
                                                      : int(m_topLine / m_barScale));
    m_syncingBar = false;
    viewport()->update();
}

void QHexEdit::scrollContentsBy(int, int)
{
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

// ---- Painting -----------------------------------------------------------------------------

void QHexEdit::paintEvent(QPaintEvent *)
{
    QPainter painter(viewport());
    const QRect area = viewport()->rect();
    painter.fillRect(area, palette().base());
    const int xOffset = -horizontalScrollBar()->value();
    const int lineHeight = m_geometry.lineHeight();
    const int bpl = m_geometry.bytesPerLine();

    if (m_options.addressArea)
        painter.fillRect(QRect(xOffset, 0, m_geometry.addressWidth(), area.height()),
                         addressAreaColor());

    const int rows = area.height() / lineHeight + 1;
    const qint64 size = m_store.size();
    const qint64 first = m_topLine * bpl;
    const qint64 count = std::clamp<qint64>(size - first, 0, qint64(rows) * bpl);
    m_rowBytes.resize(size_t(count));
    m_rowState.resize(size_t(count));
    m_store.read(first, count, m_rowBytes.data(), m_rowState.data());
    for (qint64 i = 0; i < count; ++i) {
        if (m_cursor.isSelected(first + i))
            m_rowState[size_t(i)] = CellSelected;
        else if (!m_options.highlighting)
            m_rowState[size_t(i)] = CellPlain;
    }
    if (m_differences && m_differences->documentSize != size)
        m_differences.reset();
    if (m_differences && count > 0) {
        const ByteDiff::Ranges &ranges = m_differences->ranges;
        auto it =
            std::upper_bound(ranges.begin(), ranges.end(), first,
                             [](qint64 pos, const ByteDiff::Range &r) { return pos < r.end; });
        for (; it != ranges.end() && it->begin < first + count; ++it) {
            for (qint64 p = std::max(it->begin, first); p < std::min(it->end, first + count); ++p) {
                if (m_rowState[size_t(p - first)] != CellSelected)
                    m_rowState[size_t(p - first)] = CellDifferent;
            }
        }
    }

    painter.setPen(palette().color(QPalette::Text));
    const qint64 lines = m_geometry.lineCount(size, !m_options.overwriteMode);
    for (int row = 0; row < rows && m_topLine + row < lines; ++row) {
        const qint64 offset = qint64(row) * bpl;
        const int n = int(std::clamp<qint64>(count - offset, 0, bpl));
        paintRow(painter, row, m_topLine + row, m_rowBytes.data() + offset,
                 m_rowState.data() + offset, n, xOffset);
    }
    m_bookmarks->paint(painter, m_geometry, first, count, xOffset);
    paintCursor(painter, xOffset);
    emit currentSizeChanged(size);
}

void QHexEdit::paintRow(QPainter &painter, int row, qint64 line, const char *bytes,
                        const uchar *state, int count, int xOffset)
{
    const int lineHeight = m_geometry.lineHeight();
    const int charWidth = m_geometry.charWidth();
    const int top = row * lineHeight;
    const QPointF origin(xOffset, top + m_ascent);

    // Backgrounds of changed and selected runs.
    bool anySelected = false;
    for (int start = 0; start < count;) {
        int end = start + 1;
        while (end < count && state[end] == state[start])
            ++end;
        if (state[start] != CellPlain) {
            const QColor background = state[start] == CellSelected    ? selectionColor()
                                      : state[start] == CellDifferent ? m_options.differenceColor
                                                                      : highlightingColor();
            painter.fillRect(QRect(xOffset + m_geometry.hexX(start), top,
                                   (3 * (end - start) - 1) * charWidth, lineHeight),
                             background);
            if (m_options.asciiArea)
                painter.fillRect(QRect(xOffset + m_geometry.asciiX(start), top,
                                       (end - start) * charWidth, lineHeight),
                                 background);
            anySelected = anySelected || state[start] == CellSelected;
        }
        start = end;
    }

    // Glyphs go straight to their cells: no shaping, and every font keeps to the grid.
    auto place = [this](int x, uchar c) {
        m_runGlyphs.append(m_glyphs[c]);
        m_runPositions.append(QPointF(x, 0));
        m_runChars.append(QLatin1Char(char(c)));
    };
    for (const bool selected : {false, true}) {
        if (selected && !anySelected)
            break;
        m_runGlyphs.clear();
        m_runPositions.clear();
        m_runChars.clear();
        if (!selected && m_options.addressArea) {
            const qint64 address = line * m_geometry.bytesPerLine();
            const int digits = m_geometry.addressDigits();
            for (int d = 0; d < digits; ++d) {
                const int shift = 4 * (digits - 1 - d);
                const int digit = shift < 64 ? int(quint64(address) >> shift) : 0;
                place(charWidth / 2 + d * charWidth, uchar(hexDigit(digit).unicode()));
            }
        }
        for (int i = 0; i < count; ++i) {
            if ((state[i] == CellSelected) != selected)
                continue;
            const uchar b = uchar(bytes[i]);
            place(m_geometry.hexX(i), uchar(hexDigit(b >> 4).unicode()));
            place(m_geometry.hexX(i, 1), uchar(hexDigit(b).unicode()));
            if (m_options.asciiArea)
                place(m_geometry.asciiX(i), uchar(HexChars::shown(b)));
        }
        if (m_runGlyphs.isEmpty())
            continue;
        painter.setPen(palette().color(selected ? QPalette::HighlightedText : QPalette::Text));
        if (m_rawFont.isValid()) {
            QGlyphRun run;
            run.setRawFont(m_rawFont);
            run.setGlyphIndexes(m_runGlyphs);
            run.setPositions(m_runPositions);
            painter.drawGlyphRun(origin, run);
        } else {
            // No raw glyph access on this platform: slower, one text call a cell.
            for (int g = 0; g < m_runChars.size(); ++g)
                painter.drawText(origin + m_runPositions[g], QString(m_runChars[g]));
        }
    }
}

void QHexEdit::paintCursor(QPainter &painter, int xOffset)
{
    const qint64 byte = m_cursor.byte();
    const qint64 row = m_geometry.lineOf(byte) - m_topLine;
    if (row < 0 || row > visibleLines())
        return;
    const int charWidth = m_geometry.charWidth();
    const int lineHeight = m_geometry.lineHeight();
    const int top = int(row) * lineHeight;
    const int column = m_geometry.columnOf(byte);
    const QColor color = palette().color(QPalette::Text);
    const int hexX = xOffset + m_geometry.hexX(column, m_cursor.isLowNibble());
    const int asciiX = xOffset + m_geometry.asciiX(column);
    const bool active = hasFocus();

    auto mark = [&](int x, bool primary) {
        if (!primary) {
            painter.setPen(color);
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(QRect(x, top, charWidth - 1, lineHeight - 1));
        } else if (m_options.overwriteMode) {
            QColor block = color;
            block.setAlpha(active ? 110 : 60);
            painter.fillRect(QRect(x, top, charWidth, lineHeight), block);
        } else {
            painter.fillRect(QRect(x, top, 2, lineHeight), color);
        }
    };
    mark(hexX, !m_asciiFocus);
    if (m_options.asciiArea)
        mark(asciiX, m_asciiFocus);
}

// ---- Keyboard and mouse -------------------------------------------------------------------

bool QHexEdit::navigate(QKeyEvent *event)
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
    for (int k = 0; k < int(std::size(keys)); ++k) {
        const bool select = event->matches(keys[k].select);
        if (!select && !event->matches(keys[k].move))
            continue;
        const auto move = HexCursor::Move(k);
        HexCursor::Frame frame;
        frame.size = m_store.size();
        frame.bytesPerLine = m_geometry.bytesPerLine();
        frame.pageBytes = qint64(visibleLines()) * frame.bytesPerLine;
        frame.overwrite = m_options.overwriteMode;
        frame.asciiArea = m_asciiFocus && m_options.asciiArea;
        if (move == HexCursor::NextPage)
            setTopLine(m_topLine + visibleLines());
        else if (move == HexCursor::PrevPage)
            setTopLine(m_topLine - visibleLines());
        if (select) {
            m_cursor.startSelection();
            moveSelectionHead(m_cursor.selectTarget(move, frame));
        } else {
            const qint64 target = m_cursor.moveTarget(move, frame);
            m_cursor.clearSelection();
            moveCursorTo(target);
        }
        return true;
    }
    return false;
}

void QHexEdit::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::SelectAll)) {
        selectAll();
    } else if (event->matches(QKeySequence::Copy)) {
        copy();
    } else if (event->matches(QKeySequence::Cut)) {
        if (!m_options.readOnly && !m_options.overwriteMode && m_cursor.hasSelection()) {
            copy();
            deleteBytes(false);
        }
    } else if (event->matches(QKeySequence::Paste)) {
        paste();
    } else if (event->matches(QKeySequence::Undo)) {
        undo();
    } else if (event->matches(QKeySequence::Redo)) {
        redo();
    } else if (navigate(event)) {
    } else if (event->key() == Qt::Key_Insert && event->modifiers() == Qt::NoModifier) {
        setOverwriteMode(!m_options.overwriteMode);
    } else if (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) {
        deleteBytes(event->key() == Qt::Key_Backspace);
    } else if (!event->text().isEmpty() && !(event->modifiers() & Qt::ControlModifier) &&
               event->text().at(0).isPrint()) {
        typeText(event->text());
    } else {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    event->accept();
}

void QHexEdit::typeText(const QString &text)
{
    if (m_options.readOnly)
        return;
    for (const QChar c : text) {
        const qint64 size = m_store.size();
        const qint64 pos = m_cursor.position();
        const qint64 byte = m_cursor.byte();
        const bool replaceSelection = !m_options.overwriteMode && m_cursor.hasSelection();
        const qint64 selBegin = m_cursor.selectionBegin();
        const qint64 selLen = m_cursor.selectionEnd() - selBegin;

        if (m_asciiFocus && m_options.asciiArea) {
            if (!HexChars::isPrintable(c.unicode()))
                continue;
            const QByteArray one(1, char(c.unicode()));
            m_cursor.clearSelection();
            m_openNibbleByte = -1;
            if (replaceSelection)
                edit(selBegin, selLen, one, (selBegin + 1) * 2);
            else
                edit(byte, m_options.overwriteMode && byte < size ? 1 : 0, one, (byte + 1) * 2);
            continue;
        }

        const int value = HexChars::value(c.unicode());
        if (value < 0)
            continue;
        m_cursor.clearSelection();
        if (replaceSelection) {
            edit(selBegin, selLen, QByteArray(1, char(value << 4)), selBegin * 2 + 1,
                 EditHistory::OpensByte);
            m_openNibbleByte = selBegin;
        } else if (!m_cursor.isLowNibble()) {
            const bool over = m_options.overwriteMode && byte < size;
            const uchar old = over ? byteAt(byte) : 0;
            edit(byte, over ? 1 : 0, QByteArray(1, char((value << 4) | (old & 0x0f))), pos + 1,
                 EditHistory::OpensByte);
            m_openNibbleByte = byte;
        } else {
            const uchar old = byteAt(byte);
            const bool closes = m_openNibbleByte == byte;
            edit(byte, 1, QByteArray(1, char((old & 0xf0) | value)), pos + 1,
                 closes ? EditHistory::ClosesByte : EditHistory::Whole);
            m_openNibbleByte = -1;
        }
    }
}

void QHexEdit::deleteBytes(bool backwards)
{
    // In overwrite mode the data keeps its size: Delete and Backspace do nothing.
    if (m_options.readOnly || m_options.overwriteMode)
        return;
    m_openNibbleByte = -1;
    if (m_cursor.hasSelection()) {
        const qint64 begin = m_cursor.selectionBegin();
        const qint64 len = m_cursor.selectionEnd() - begin;
        m_cursor.clearSelection();
        edit(begin, len, QByteArray(), begin * 2);
        return;
    }
    const qint64 byte = m_cursor.byte();
    const qint64 target = backwards ? (m_cursor.isLowNibble() ? byte : byte - 1) : byte;
    if (target < 0 || target >= m_store.size())
        return;
    edit(target, 1, QByteArray(), target * 2);
}

void QHexEdit::copy()
{
    // The hex text takes three characters a byte and has to fit into one string.
    const qint64 len = m_cursor.selectionEnd() - m_cursor.selectionBegin();
    if (len <= 0)
        return;
    if (len > HexChars::MaxArraySize / 3 || !isSourceTrusted()) {
        QApplication::beep();
        return;
    }
    QApplication::clipboard()->setText(QString::fromLatin1(selectedData().toHex(' ')));
}

void QHexEdit::paste()
{
    if (m_options.readOnly)
        return;
    const QByteArray bytes = QByteArray::fromHex(QApplication::clipboard()->text().toLatin1());
    if (bytes.isEmpty())
        return;
    const qint64 size = m_store.size();
    m_openNibbleByte = -1;
    const qint64 pos = m_cursor.hasSelection() ? m_cursor.selectionBegin() : m_cursor.byte();
    const qint64 removeLen = m_options.overwriteMode
                                 ? std::min<qint64>(bytes.size(), size - pos)
                                 : m_cursor.selectionEnd() - m_cursor.selectionBegin();
    m_cursor.clearSelection();
    edit(pos, removeLen, bytes, (pos + bytes.size()) * 2);
}

QHexEdit::Hit QHexEdit::hitAt(const QPoint &point) const
{
    const int x = point.x() + horizontalScrollBar()->value();
    const qint64 line = m_topLine + (point.y() < 0 ? -1 : point.y() / m_geometry.lineHeight());
    return Hit{m_geometry.hitTest(x, line, m_store.size(), !m_options.overwriteMode)};
}

void QHexEdit::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    const Hit hit = hitAt(event->pos());
    if (hit.area != HexGeometry::AddressArea)
        m_asciiFocus = hit.area == HexGeometry::AsciiArea;
    if (event->modifiers() & Qt::ShiftModifier) {
        moveSelectionHead(hit.byte);
        return;
    }
    m_cursor.clearSelection();
    moveCursorTo(hit.byte * 2 + hit.nibble);
    m_dragging = true;
    m_dragAnchor = hit.byte;
}

void QHexEdit::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragging || !(event->buttons() & Qt::LeftButton))
        return;
    if (event->pos().y() < 0)
        setTopLine(m_topLine - 1);
    else if (event->pos().y() >= viewport()->height())
        setTopLine(m_topLine + 1);
    const Hit hit = hitAt(event->pos());
    if (hit.byte == m_dragAnchor && !m_cursor.hasSelection())
        return;
    const qint64 size = m_store.size();
    const qint64 before = m_cursor.position();
    if (hit.byte >= m_dragAnchor) {
        m_cursor.setSelection(m_dragAnchor, hit.byte + 1, size);
        m_cursor.setPosition((hit.byte + 1) * 2, size, m_options.overwriteMode);
    } else {
        m_cursor.setSelection(hit.byte, m_dragAnchor + 1, size);
        m_cursor.setPosition(hit.byte * 2, size, m_options.overwriteMode);
    }
    m_openNibbleByte = -1;
    if (m_cursor.position() != before)
        emit currentAddressChanged(m_cursor.byte());
    viewport()->update();
}

void QHexEdit::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_dragging = false;
    event->accept();
}

void QHexEdit::wheelEvent(QWheelEvent *event)
{
    m_wheelRemainder += event->angleDelta().y();
    const int steps = m_wheelRemainder / 120;
    m_wheelRemainder -= steps * 120;
    if (steps != 0)
        setTopLine(m_topLine - qint64(steps) * WheelLines);
    event->accept();
}
