#ifndef HEXPAINTER_H
#define HEXPAINTER_H

#include <QColor>
#include <QPalette>
#include <QRawFont>
#include <QRect>
#include <QString>
#include <QVector>

#include <vector>

class Bookmarks;
class ByteStore;
class HexCursor;
class HexDifferences;
class HexGeometry;
struct HexEditOptions;
class QFont;
class QPainter;

// Paints the editor's rows: address, hex and character cells with their change, selection
// and difference backgrounds, the bookmarks and the cursor. Holds the glyphs of the font and
// the buffers one paint reads the visible rows into.
class HexPainter
{
public:
    // What one paint shows; the view fills it in.
    struct Frame
    {
        const ByteStore &store;
        const HexGeometry &geometry;
        const HexCursor &cursor;
        const HexDifferences &differences;
        const Bookmarks &bookmarks;
        const HexEditOptions &options;
        QPalette palette;
        QColor selectionColor;
        QColor highlightingColor;
        QColor addressAreaColor;
        QRect area;  // the viewport
        int xOffset; // minus the horizontal scroll
        qint64 topLine;
        int visibleLines;
        bool focused;
        bool asciiFocus; // the cursor types into the character area
    };

    // Takes the glyphs and metrics of font; sets the geometry's cell size from it.
    void setFont(const QFont &font, HexGeometry &geometry);
    void paint(QPainter &painter, const Frame &frame);

private:
    void paintRow(QPainter &painter, const Frame &frame, int row, qint64 line, const char *bytes,
                  const uchar *state, int count);
    void paintCursor(QPainter &painter, const Frame &frame);

    QRawFont m_rawFont;
    quint32 m_glyphs[128] = {}; // glyph of each ASCII cell character
    int m_ascent = 12;

    std::vector<char> m_rowBytes; // one read for all visible rows
    std::vector<uchar> m_rowState;
    QVector<quint32> m_runGlyphs;
    QVector<QPointF> m_runPositions;
    QString m_runChars;
};

#endif // HEXPAINTER_H
