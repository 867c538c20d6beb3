/*
 * Draws one frame of the editor from a Frame snapshot. It reads all visible bytes and their states
 * in one store read, then overrides each state for selection, highlighting and differences. Each
 * row is drawn as coloured background runs followed by glyphs placed at fixed cell positions. The
 * cursor is drawn last, over everything. setFont must run before paint, because it fills the glyph
 * table and ascent and sets the geometry's cell size, and paint relies on all three.
 */
#include "hexpainter.h"

#include "bookmarks.h"
#include "bytestore.h"
#include "hexchars.h"
#include "hexcursor.h"
#include "hexdifferences.h"
#include "hexeditoptions.h"
#include "hexgeometry.h"

#include <QFontMetrics>
#include <QGlyphRun>
#include <QPainter>

#include <algorithm>

namespace {

// Per-byte paint state. The store's read fills it first; paint then overwrites entries for
// selection, for highlighting turned off, and for differences.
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

void HexPainter::setFont(const QFont &font, HexGeometry &geometry)
{
    const QFontMetrics metrics(font);
    // The widest hex digit sets the cell, so proportional fonts never overlap in the hex area.
    int charWidth = 1;
    // Measures all sixteen hex digits and keeps the widest advance, never less than 1.
    for (int d = 0; d < 16; ++d)
        charWidth = std::max(charWidth, metrics.horizontalAdvance(QLatin1Char(HexChars::digit(d))));
    m_rawFont = QRawFont::fromFont(font);
    // Builds a 128-character string of the characters shown for each ASCII code, so each index of
    // m_glyphs holds the glyph for the character shown at that code.
    QString ascii(128, QLatin1Char(' '));
    for (int c = 0; c < 128; ++c)
        ascii[c] = QLatin1Char(HexChars::shown(uchar(c)));
    const QVector<quint32> glyphs = m_rawFont.glyphIndexesForString(ascii);
    for (int c = 0; c < 128; ++c)
        m_glyphs[c] = c < glyphs.size() ? glyphs[c] : 0;
    m_ascent = metrics.ascent();
    geometry.setMetrics(charWidth, metrics.height());
}

void HexPainter::paint(QPainter &painter, const Frame &f)
{
    const HexGeometry &geometry = f.geometry;
    painter.fillRect(f.area, f.palette.base());
    const int lineHeight = geometry.lineHeight();
    const int bpl = geometry.bytesPerLine();

    if (f.options.addressArea)
        painter.fillRect(QRect(f.xOffset, 0, geometry.addressWidth(), f.area.height()),
                         f.addressAreaColor);

    // One row more than fits, so a partly visible row at the bottom is still drawn.
    const int rows = f.area.height() / lineHeight + 1;
    const qint64 size = f.store.size();
    const qint64 first = f.topLine * bpl;
    // For example, with size 100, 16 bytes per line and topLine 5: first is 80, and count is 20
    // unless fewer rows fit. Past the end it is 0, never negative.
    const qint64 count = std::clamp<qint64>(size - first, 0, qint64(rows) * bpl);
    m_rowBytes.resize(size_t(count));
    m_rowState.resize(size_t(count));
    f.store.read(first, count, m_rowBytes.data(), m_rowState.data());
    // Selection wins over the store's change state. With highlighting off, every unselected byte
    // falls back to plain.
    for (qint64 i = 0; i < count; ++i) {
        if (f.cursor.isSelected(first + i))
            m_rowState[size_t(i)] = CellSelected;
        else if (!f.options.highlighting)
            m_rowState[size_t(i)] = CellPlain;
    }
    // Runs after the selection pass, so difference marking sees which cells are already selected.
    f.differences.markCells(first, count, m_rowState.data(), CellDifferent, CellSelected);

    painter.setPen(f.palette.color(QPalette::Text));
    const qint64 lines = geometry.lineCount(size, !f.options.overwriteMode);
    // A row with no bytes left (n is 0) is still painted while it is within the line count, so its
    // address shows.
    for (int row = 0; row < rows && f.topLine + row < lines; ++row) {
        const qint64 offset = qint64(row) * bpl;
        const int n = int(std::clamp<qint64>(count - offset, 0, bpl));
        paintRow(painter, f, row, f.topLine + row, m_rowBytes.data() + offset,
                 m_rowState.data() + offset, n);
    }
    f.bookmarks.paint(painter, geometry, first, count, f.xOffset);
    paintCursor(painter, f);
}

void HexPainter::paintRow(QPainter &painter, const Frame &f, int row, qint64 line,
                          const char *bytes, const uchar *state, int count)
{
    const HexGeometry &geometry = f.geometry;
    const int lineHeight = geometry.lineHeight();
    const int charWidth = geometry.charWidth();
    const int top = row * lineHeight;
    const int xOffset = f.xOffset;
    const QPointF origin(xOffset, top + m_ascent);

    // Backgrounds of changed and selected runs.
    bool anySelected = false;
    // Groups neighbouring bytes with equal state into one run, so each run needs one fill in each
    // area.
    for (int start = 0; start < count;) {
        int end = start + 1;
        while (end < count && state[end] == state[start])
            ++end;
        if (state[start] != CellPlain) {
            const QColor background = state[start] == CellSelected    ? f.selectionColor
                                      : state[start] == CellDifferent ? f.options.differenceColor
                                                                      : f.highlightingColor;
            // Each byte takes two digits plus a one-character gap, and the gap after the last byte
            // is left out. Four bytes fill 3 * 4 - 1 = 11 characters.
            painter.fillRect(QRect(xOffset + geometry.hexX(start), top,
                                   (3 * (end - start) - 1) * charWidth, lineHeight),
                             background);
            if (f.options.asciiArea)
                painter.fillRect(QRect(xOffset + geometry.asciiX(start), top,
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
    // Two passes: unselected cells in the text colour, then selected ones in the highlighted-text
    // colour. The second pass is skipped when no cell of the row is selected.
    for (const bool selected : {false, true}) {
        if (selected && !anySelected)
            break;
        m_runGlyphs.clear();
        m_runPositions.clear();
        m_runChars.clear();
        // Address digits are not selectable, so they are placed only in the first pass. They start
        // half a cell in from the left edge.
        if (!selected && f.options.addressArea) {
            const qint64 address = line * geometry.bytesPerLine();
            const int digits = geometry.addressDigits();
            for (int d = 0; d < digits; ++d) {
                const int shift = 4 * (digits - 1 - d);
                // Shifts so this digit's nibble is the lowest. A shift of 64 or more would be
                // undefined for a 64-bit value, so those leading digits become 0.
                const int digit = shift < 64 ? int(quint64(address) >> shift) : 0;
                place(charWidth / 2 + d * charWidth, uchar(hexDigit(digit).unicode()));
            }
        }
        for (int i = 0; i < count; ++i) {
            if ((state[i] == CellSelected) != selected)
                continue;
            const uchar b = uchar(bytes[i]);
            place(geometry.hexX(i), uchar(hexDigit(b >> 4).unicode()));
            place(geometry.hexX(i, 1), uchar(hexDigit(b).unicode()));
            if (f.options.asciiArea)
                place(geometry.asciiX(i), uchar(HexChars::shown(b)));
        }
        if (m_runGlyphs.isEmpty())
            continue;
        painter.setPen(f.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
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

void HexPainter::paintCursor(QPainter &painter, const Frame &f)
{
    const HexGeometry &geometry = f.geometry;
    const qint64 byte = f.cursor.byte();
    const qint64 row = geometry.lineOf(byte) - f.topLine;
    // Rows 0 to visibleLines are drawn, which includes the partly shown row below the last full
    // line.
    if (row < 0 || row > f.visibleLines)
        return;
    const int charWidth = geometry.charWidth();
    const int lineHeight = geometry.lineHeight();
    const int top = int(row) * lineHeight;
    const int column = geometry.columnOf(byte);
    const QColor color = f.palette.color(QPalette::Text);
    const int hexX = f.xOffset + geometry.hexX(column, f.cursor.isLowNibble());
    const int asciiX = f.xOffset + geometry.asciiX(column);

    // The area being typed into gets the real cursor: a translucent block in overwrite mode,
    // fainter without focus, or a 2-pixel bar when inserting. The other area gets an outline of
    // the cell.
    auto mark = [&](int x, bool primary) {
        if (!primary) {
            painter.setPen(color);
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(QRect(x, top, charWidth - 1, lineHeight - 1));
        } else if (f.options.overwriteMode) {
            QColor block = color;
            block.setAlpha(f.focused ? 110 : 60);
            painter.fillRect(QRect(x, top, charWidth, lineHeight), block);
        } else {
            painter.fillRect(QRect(x, top, 2, lineHeight), color);
        }
    };
    mark(hexX, !f.asciiFocus);
    if (f.options.asciiArea)
        mark(asciiX, f.asciiFocus);
}
