#ifndef QHEXEDIT_H
#define QHEXEDIT_H

#include <QAbstractScrollArea>
#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QIODevice>
#include <QString>
#include <QVector>

#include "hexeditoptions.h"

#include <memory>
#include <vector>

class Bookmarks;
class ByteStore;
class EditHistory;
class HexCursor;
class HexDifferences;
class HexInput;
class HexPainter;
class HexGeometry;
class HexDocument;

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
    // over, renamed or removed. Only regular files are taken; opening never blocks (a FIFO or
    // device is refused). A file the caller has open is read through a handle of the
    // editor's own. Returns false (and holds an empty document) when it cannot be opened for
    // reading; the file's errorString() then tells why, except for a file that is no
    // regular file. Either way the modified flag is cleared.
    bool setData(QIODevice &device);
    // The largest document data() can return.
    static constexpr qint64 MaxDataSize = 0x7fffffff - 64;
    // The whole document; an empty array when it is larger than MaxDataSize (check size()).
    QByteArray data() const;
    // count bytes from pos (-1: to the end); empty when count exceeds MaxDataSize.
    QByteArray dataAt(qint64 pos, qint64 count = -1) const;
    // Writes count bytes from pos (-1: to the end) into the device, opening it write-only
    // when it is not open yet (and closing it again). Returns false when it cannot be
    // opened or written, and, writing nothing, when the source file is not intact (see
    // isSourceTrusted). Writing into the file the document reads from is safe.
    bool write(QIODevice &device, qint64 pos = 0, qint64 count = -1);

    // The file the document reads its unchanged bytes from, as seen since its load and the
    // program's own saves. sourceFileChanged() is emitted at once when another program
    // changes, replaces or removes it. The bytes stay trustworthy as long as the loaded file
    // itself keeps its size and nanosecond modification time and no file watcher event shows
    // it written; a file renamed over it or its removal leave them trustworthy. When they are
    // not, write(), writeReadable() and copying refuse, and anything else that needs the
    // bytes (data() for a chip write) must ask here first. Always true for a document held
    // in memory.
    bool isSourceTrusted() const;
    // The name the source file was loaded under; empty for a document held in memory.
    QString sourceFileName() const;
    // The program itself has just saved the document to path (a save is not a change of the
    // source). When path is the source file written in place, the document now reads from
    // its new content: the bytes stay, the undo history is cleared.
    void sourceSaved(const QString &path);
    qint64 size() const;
    // The document behind the view: bytes, history, source file, loading and saving.
    HexDocument *document() const;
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

    // Between these two calls searches and edits neither scroll nor repaint nor signal one by
    // one: the view and the listeners catch up once, when the outermost end comes (Replace
    // All's million edits would spend most of their time there otherwise). Every edit stays
    // its own undo step, unless an undo group is open too.
    void beginBulkChange();
    void endBulkChange();
    // Between these two calls every edit joins one undo step: one undo() takes them all back
    // and one redo() puts them all in again. Calls nest; the outermost end closes the step.
    void beginUndoGroup();
    void endUndoGroup();

    // Differences from another image: the bytes of the document that differ from other (as
    // far as both reach) are marked until the document is replaced or changes its size.
    // Returns how many bytes differ.
    qint64 compareWith(const QByteArray &other);
    void clearDifferences();
    qint64 differenceCount() const;   // bytes marked
    int differenceRangeCount() const; // runs of marked bytes
    // Moves the cursor onto the first byte of the next (previous) run of marked bytes after
    // (before) the cursor's byte, and selects the run; returns the run's number from 1, or 0
    // when there is none that way.
    int nextDifference();
    int previousDifference();
    QColor differenceColor() const;
    void setDifferenceColor(const QColor &color);

    // The document's bookmarks, drawn in the view; emptied when setData() replaces the
    // document (right after documentReplaced()).
    Bookmarks *bookmarks() const { return m_bookmarks; }

    // Cursor (nibbles) and selection (bytes, end exclusive)
    qint64 cursorPosition() const;
    void setCursorPosition(qint64 nibblePos);
    void ensureVisible();
    qint64 selectionBegin() const;
    qint64 selectionEnd() const;
    // Selects begin..end (clamped to the document), puts the cursor on begin and shows it,
    // at the top unless it is on screen already.
    void setSelection(qint64 begin, qint64 end);
    QByteArray selectedData() const;

    // Readable dumps, 16 bytes a row, whatever bytesPerLine shows.
    // A dump too long for one string ends with the last row that fits; writeReadable has no
    // such limit.
    QString toReadableString() const;
    QString selectionToReadableString() const;
    static QString toReadable(const QByteArray &ba, qint64 documentSize, int addressWidth);
    // Streams the readable dump of count bytes from pos (addresses counted from pos) into the
    // open device, block by block, so any size fits. False when a write fails or the source
    // file is not intact (nothing is written then).
    bool writeReadable(QIODevice &device, qint64 pos, qint64 count) const;

    // Appearance and behaviour, all at once: setOptions goes through the setters below, so
    // each change has its usual effect (overwriteModeChanged included).
    HexEditOptions options() const;
    void setOptions(const HexEditOptions &options);
    // Appearance and behaviour, one at a time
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
    // Address digits, 1 to MaxAddressWidth (enough for any 64-bit address).
    static constexpr int MaxAddressWidth = 16;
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
    // setData() put a new document in place (emitted before its dataChanged() and before
    // its bookmarks are emptied).
    void documentReplaced();
    void overwriteModeChanged(bool state);
    void sourceFileChanged();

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
    // Scrolls a match found, with the cursor, into view (or notes it during a bulk change).
    void showMatch(bool cursorMoved, qint64 shownByte);
    // After the cursor moved: tells the listeners, unless a bulk change is open.
    void announceAddress();
    void moveCursorTo(qint64 nibble);
    void moveSelectionHead(qint64 byte);
    void ensureLineVisible(qint64 line);
    void updateMetrics();
    void updateLayout();
    void updateScrollBars();
    void setTopLine(qint64 line);
    qint64 topLineFromBar(int value) const;
    int visibleLines() const;
    uchar byteAt(qint64 pos) const;
    // Selects difference run index (from 0) and shows it; its number from 1, or 0 for none.
    int showDifference(int index);

    // Keys and mouse work on the cursor and the document through the view's own steps.
    friend class HexInput;

    // The cursor, the row layout, the difference marks, painting and input live in parts of
    // their own; the bytes, their history and the source file in the document.
    struct Parts;
    std::unique_ptr<Parts> m_parts;
    HexDocument *m_document;
    ByteStore &m_store;
    EditHistory &m_history;
    HexCursor &m_cursor;
    HexGeometry &m_geometry;
    HexDifferences *m_differences;
    HexPainter *m_painter;
    HexInput *m_input;

    // Everything but bytesPerLine (kept by the layout) and the font (the widget's).
    HexEditOptions m_options;

    bool m_asciiFocus = false;    // typing goes to the character area
    qint64 m_openNibbleByte = -1; // byte whose high nibble was just typed
    qint64 m_topLine = 0;
    qint64 m_barScale = 1; // lines per scroll bar step, above INT_MAX lines
    bool m_syncingBar = false;
    int m_bulkDepth = 0;
    bool m_bulkEdited = false;
    qint64 m_bulkAddress = 0;   // cursor byte when the bulk change began
    qint64 m_bulkShowLine = -1; // line of the last match found during it
    Bookmarks *m_bookmarks;
};

#endif // QHEXEDIT_H
