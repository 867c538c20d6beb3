#ifndef QHEXEDIT_H
#define QHEXEDIT_H

#include <QAbstractScrollArea>
#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QIODevice>
#include <QRawFont>
#include <QString>
#include <QVector>

#include <memory>
#include <vector>

class ByteStore;
class EditHistory;
class HexCursor;
class HexGeometry;

// A hex editor widget: an address area, a hex area and a character area over a byte
// document that may be far larger than memory. Positions are byte offsets unless said
// otherwise; the cursor position is counted in nibbles (two per byte).
class QHexEdit : public QAbstractScrollArea
{
    Q_OBJECT

public:
    explicit QHexEdit(QWidget *parent = nullptr);
    ~QHexEdit() override;

    // Document. setData copies the array; cursor to 0, history cleared, dataChanged() emitted.
    void setData(const QByteArray &ba);
    // Takes the device as the data source and reads unchanged bytes on demand. For a file,
    // the editor keeps its own handle open, so the document survives the file being saved
    // over, renamed or removed. Returns false (and holds an empty document) when it cannot
    // be opened for reading.
    bool setData(QIODevice &device);
    QByteArray data() const;
    QByteArray dataAt(qint64 pos, qint64 count = -1) const;
    // Writes count bytes from pos (-1: to the end) into the device, opening it write-only
    // when it is not open yet (and closing it again). Returns false when it cannot be
    // opened or written. Writing into the file the document reads from is safe.
    bool write(QIODevice &device, qint64 pos = 0, qint64 count = -1);
    qint64 size() const;
    bool isModified() const;
    // false: the current state is the saved one (undoing away from it marks it modified again).
    void setModified(bool modified);

    // Editing. These calls are not user input and ignore read-only, and so do undo() and
    // redo(): a replace made while read-only can still be taken back.
    void insert(qint64 pos, const QByteArray &ba);
    void remove(qint64 pos, qint64 len = 1);
    // Replaces len bytes at pos by ba as one undoable step; works even when read-only and
    // leaves the cursor where it is.
    void replace(qint64 pos, qint64 len, const QByteArray &ba);

    // Search. On a match the bytes are selected and scrolled into view; -1 and no change
    // when nothing is found.
    // First match starting at or after from; the cursor goes right behind it (in overwrite
    // mode at most onto the last nibble).
    qint64 indexOf(const QByteArray &ba, qint64 from);
    // Last match whose last byte lies before from; the cursor goes onto the nibble just
    // before it (0 for a match at 0).
    qint64 lastIndexOf(const QByteArray &ba, qint64 from);

    // Cursor (nibbles) and selection (bytes, end exclusive)
    qint64 cursorPosition() const;
    void setCursorPosition(qint64 nibblePos);
    void ensureVisible();
    qint64 selectionBegin() const;
    qint64 selectionEnd() const;
    QByteArray selectedData() const;

    // Readable dumps, 16 bytes a row, whatever bytesPerLine shows.
    QString toReadableString() const;
    QString selectionToReadableString() const;
    static QString toReadable(const QByteArray &ba, qint64 documentSize, int addressWidth);

    // Appearance and behaviour
    bool overwriteMode() const;
    void setOverwriteMode(bool overwriteMode); // emits overwriteModeChanged on every call
    bool isReadOnly() const;
    void setReadOnly(bool readOnly);
    bool addressArea() const;
    void setAddressArea(bool addressArea);
    bool asciiArea() const;
    void setAsciiArea(bool asciiArea);
    bool highlighting() const;
    void setHighlighting(bool highlighting);
    QColor highlightingColor() const;
    void setHighlightingColor(const QColor &color);
    QColor addressAreaColor() const;
    void setAddressAreaColor(const QColor &color);
    QColor selectionColor() const;
    void setSelectionColor(const QColor &color);
    int addressWidth() const;
    void setAddressWidth(int addressWidth);
    int bytesPerLine() const;
    void setBytesPerLine(int count);
    // Hides QWidget::setFont so the cell metrics follow the font.
    void setFont(const QFont &font);

public slots:
    void undo();
    void redo();

signals:
    void currentAddressChanged(qint64 address);
    void currentSizeChanged(qint64 size);
    void dataChanged();
    void overwriteModeChanged(bool state);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void changeEvent(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void resetDocument();
    void edit(qint64 pos, qint64 removeLen, const QByteArray &bytes, qint64 cursorAfter,
              int nibble = 0);
    void afterEdit();
    void moveCursorTo(qint64 nibble);
    void moveSelectionHead(qint64 byte);
    void ensureLineVisible(qint64 line);
    void updateMetrics();
    void updateLayout();
    void updateScrollBars();
    void setTopLine(qint64 line);
    qint64 topLineFromBar(int value) const;
    int visibleLines() const;
    bool navigate(QKeyEvent *event);
    void typeText(const QString &text);
    void deleteBytes(bool backwards);
    void copy();
    void paste();
    void selectAll();
    uchar byteAt(qint64 pos) const;
    struct Hit;
    Hit hitAt(const QPoint &point) const;
    void paintRow(QPainter &painter, int row, qint64 line, const char *bytes, const uchar *state,
                  int count, int xOffset);
    void paintCursor(QPainter &painter, int xOffset);

    // The byte store, its history, the cursor and the row layout live in the source file.
    struct Parts;
    std::unique_ptr<Parts> m_parts;
    ByteStore &m_store;
    EditHistory &m_history;
    HexCursor &m_cursor;
    HexGeometry &m_geometry;

    bool m_overwriteMode = true;
    bool m_readOnly = false;
    bool m_addressArea = true;
    bool m_asciiArea = true;
    bool m_highlighting = true;
    QColor m_highlightingColor;
    QColor m_addressAreaColor;
    QColor m_selectionColor;
    int m_addressWidth = 4;
    QRawFont m_rawFont;
    quint32 m_glyphs[128] = {}; // glyph of each ASCII cell character
    int m_ascent = 12;

    bool m_asciiFocus = false;    // typing goes to the character area
    qint64 m_openNibbleByte = -1; // byte whose high nibble was just typed
    qint64 m_topLine = 0;
    qint64 m_barScale = 1; // lines per scroll bar step, above INT_MAX lines
    bool m_syncingBar = false;
    int m_wheelRemainder = 0;
    bool m_dragging = false;
    qint64 m_dragAnchor = 0;

    std::vector<char> m_rowBytes; // one read for all visible rows
    std::vector<uchar> m_rowState;
    QVector<quint32> m_runGlyphs;
    QVector<QPointF> m_runPositions;
    QString m_runChars;
};

#endif // QHEXEDIT_H
