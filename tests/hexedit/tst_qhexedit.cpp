/*
 * Drives QHexEdit the way its callers and users do: through its public setters, through key and
 * mouse events sent with QtTest, and by spying on its signals. It then checks data, cursor,
 * selection, painted pixels and written files. Cursor positions count nibbles, while selections
 * and search results count bytes. geometryOf rebuilds a HexGeometry from the editor's font, row
 * width, address width and areas, and hexCell and charCell use it to find a byte's screen point.
 * Clicks and pixel reads therefore land where the editor paints. Each test gets a new 800 by 400
 * editor from init(), and all files live in one temporary directory.
 */
#include "hexgeometry.h"
#include "qhexedit.h"

#include <QBuffer>
#include <QClipboard>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QtTest>

// The editor as its callers and its users see it: signals, search and replace, typing,
// files and the readable dumps.
class TestQHexEdit : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void newEditorDefaults();
    void setDataResetsTheDocument();
    void overwriteModeReportedOnEveryCall();
    void search_data();
    void search();
    void searchScrollsMatchIntoView();
    void replaceIsOneStepAndKeepsTheCursor();
    void typingHexDigits_data();
    void typingHexDigits();
    void typingInCharacterArea();
    void deleteAndBackspace_data();
    void deleteAndBackspace();
    void copyPasteSelectAll();
    void keyboardNavigation_data();
    void keyboardNavigation();
    void mouseClickAndDrag();
    void wheelScrolls();
    void sizeReportedOnRepaint();
    void paintedBackgrounds();
    void differenceMarks_data();
    void differenceMarks();
    void differenceMarksPainted();
    void differenceRunsAcrossBlocks_data();
    void differenceRunsAcrossBlocks();
    void optionsAsOneValue();
    void writeToDevices();
    void writeFileDocument_data();
    void writeFileDocument();
    void fileDocumentSurvivesItsFile();
    void writingOverTooLargeSourceRefuses();
    void loadingUnreadableFileLeavesEmptyDocument();
    void readableDumpsOfDocumentAndSelection();
    void invalidSettingsAreMended();
    void hugeSparseFile();

private:
    QByteArray writeFile(const QString &name, const QByteArray &bytes);
    QPoint hexCell(const QHexEdit &editor, qint64 byte, int nibble = 0) const;
    QPoint charCell(const QHexEdit &editor, qint64 byte) const;
    HexGeometry geometryOf(const QHexEdit &editor) const;

    QTemporaryDir m_dir;
    QScopedPointer<QHexEdit> m_editor;
};

// Returns the bytes it was given so the caller keeps the expected content in one step; the file is
// placed in the shared temporary directory.
QByteArray TestQHexEdit::writeFile(const QString &name, const QByteArray &bytes)
{
    QFile file(m_dir.filePath(name));
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
    return bytes;
}

HexGeometry TestQHexEdit::geometryOf(const QHexEdit &editor) const
{
    const QFontMetrics metrics(editor.font());
    HexGeometry geometry;
    geometry.setMetrics(metrics.horizontalAdvance(QLatin1Char('0')), metrics.height());
    geometry.setBytesPerLine(editor.bytesPerLine());
    // In insert mode the append position may open one more row. The address digits follow the
    // start of that last row unless the configured width is larger, the same rule the dump uses.
    const qint64 lastRow = geometry.lineCount(editor.size(), !editor.overwriteMode()) - 1;
    geometry.setAddressDigits(std::max(
        editor.addressWidth(), HexGeometry::hexDigits(quint64(lastRow * editor.bytesPerLine()))));
    geometry.setAreas(editor.addressArea(), editor.asciiArea());
    return geometry;
}

QPoint TestQHexEdit::hexCell(const QHexEdit &editor, qint64 byte, int nibble) const
{
    const HexGeometry g = geometryOf(editor);
    // The centre of the nibble's cell. y counts from the top of the viewport and ignores
    // scrolling, so when the view is scrolled, hexCell(e, 0) hits whatever row is shown first.
    return QPoint(g.hexX(g.columnOf(byte), nibble) + g.charWidth() / 2,
                  int(g.lineOf(byte)) * g.lineHeight() + g.lineHeight() / 2);
}

QPoint TestQHexEdit::charCell(const QHexEdit &editor, qint64 byte) const
{
    const HexGeometry g = geometryOf(editor);
    return QPoint(g.asciiX(g.columnOf(byte)) + g.charWidth() / 2,
                  int(g.lineOf(byte)) * g.lineHeight() + g.lineHeight() / 2);
}

void TestQHexEdit::init()
{
    m_editor.reset(new QHexEdit);
    // A fixed size gives known page heights for the paging, scrolling and painting tests.
    m_editor->resize(800, 400);
}

void TestQHexEdit::newEditorDefaults()
{
    QHexEdit &e = *m_editor;
    QVERIFY(e.overwriteMode());
    QVERIFY(!e.isModified());
    QCOMPARE(e.size(), qint64(0));
    QCOMPARE(e.cursorPosition(), qint64(0));
    QVERIFY(e.data().isEmpty());
    QCOMPARE(e.toReadableString(), QString());
}

void TestQHexEdit::setDataResetsTheDocument()
{
    QHexEdit &e = *m_editor;
    e.setData(QByteArray(64, 'a'));
    e.setCursorPosition(20);
    e.replace(3, 1, "b");
    QVERIFY(e.isModified());

    QSignalSpy address(&e, &QHexEdit::currentAddressChanged);
    QSignalSpy changed(&e, &QHexEdit::dataChanged);
    QByteArray source(32, 'z');
    e.setData(source);
    source[0] = 'q'; // the editor holds its own copy
    QCOMPARE(e.data(), QByteArray(32, 'z'));
    // setData emits dataChanged once and reports address 0 once as the cursor moves to the start.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(address.count(), 1);
    QCOMPARE(address.takeFirst().at(0).toLongLong(), qint64(0));
    QCOMPARE(e.cursorPosition(), qint64(0));
    QVERIFY(!e.isModified());
    e.undo(); // history was cleared
    QCOMPARE(e.data(), QByteArray(32, 'z'));
}

void TestQHexEdit::overwriteModeReportedOnEveryCall()
{
    QHexEdit &e = *m_editor;
    e.setData(QByteArray(4, 'a'));
    QSignalSpy spy(&e, &QHexEdit::overwriteModeChanged);
    // The signal is emitted on every call, even when the mode does not change: three calls give
    // three signals.
    e.setOverwriteMode(true);
    e.setOverwriteMode(true);
    e.setOverwriteMode(false);
    QCOMPARE(spy.count(), 3);
    QCOMPARE(spy.at(1).at(0).toBool(), true);
    QCOMPARE(spy.at(2).at(0).toBool(), false);

    // Insert switches back to overwrite mode, while Shift+Insert is ignored, so the count rises by
    // only one, to 4.
    QTest::keyClick(&e, Qt::Key_Insert);
    QVERIFY(e.overwriteMode());
    QTest::keyClick(&e, Qt::Key_Insert, Qt::ShiftModifier); // not the plain Insert key
    QVERIFY(e.overwriteMode());
    QCOMPARE(spy.count(), 4);
    QCOMPARE(spy.last().at(0).toBool(), true);

    // Leaving insert mode with the cursor on the append position pulls it back.
    e.setOverwriteMode(false);
    // With 4 bytes, nibble 8 is the append position, which overwrite mode does not have, so
    // switching pulls the cursor to 7.
    e.setCursorPosition(8);
    e.setOverwriteMode(true);
    QCOMPARE(e.cursorPosition(), qint64(7));
}

void TestQHexEdit::search_data()
{
    QTest::addColumn<bool>("backwards");
    QTest::addColumn<bool>("overwrite");
    QTest::addColumn<qint64>("from");
    QTest::addColumn<qint64>("index");
    QTest::addColumn<qint64>("cursor");
    QTest::addColumn<qint64>("selBegin");
    QTest::addColumn<qint64>("selEnd");

    // Data 41 41 41 41, search 41 41; the cursor starts on byte `from`.
    QTest::newRow("forward from 0")
        << false << true << qint64(0) << qint64(0) << qint64(4) << qint64(0) << qint64(2);
    // A forward match puts the cursor just after it. That would be byte 4, nibble 8, but overwrite
    // mode caps it at 7.
    QTest::newRow("forward to the end, overwrite: last nibble")
        << false << true << qint64(2) << qint64(2) << qint64(7) << qint64(2) << qint64(4);
    QTest::newRow("forward to the end, insert: append position")
        << false << false << qint64(2) << qint64(2) << qint64(8) << qint64(2) << qint64(4);
    // Without a match the cursor stays on nibble 6, nothing is selected and no address is
    // reported.
    QTest::newRow("forward, none left")
        << false << true << qint64(3) << qint64(-1) << qint64(6) << qint64(0) << qint64(0);
    // Going backward, the cursor lands on the nibble before the match, 2*index - 1: that is 3 for
    // a match at 2, and 0 for a match at 0.
    QTest::newRow("backward from the end")
        << true << false << qint64(4) << qint64(2) << qint64(3) << qint64(2) << qint64(4);
    // A backward match must end at or before from. From 3, the match at 2 would end at 4, so the
    // one at 1 is found.
    QTest::newRow("backward, match must end before from")
        << true << true << qint64(3) << qint64(1) << qint64(1) << qint64(1) << qint64(3);
    QTest::newRow("backward to the start")
        << true << true << qint64(2) << qint64(0) << qint64(0) << qint64(0) << qint64(2);
    QTest::newRow("backward, none left")
        << true << true << qint64(1) << qint64(-1) << qint64(2) << qint64(0) << qint64(0);
}

void TestQHexEdit::search()
{
    QFETCH(bool, backwards);
    QFETCH(bool, overwrite);
    QFETCH(qint64, from);
    QFETCH(qint64, index);
    QFETCH(qint64, cursor);
    QFETCH(qint64, selBegin);
    QFETCH(qint64, selEnd);
    QHexEdit &e = *m_editor;
    e.setData(QByteArray::fromHex("41414141"));
    e.setOverwriteMode(overwrite);
    e.setCursorPosition(from * 2);
    QSignalSpy address(&e, &QHexEdit::currentAddressChanged);

    const QByteArray pattern = QByteArray::fromHex("4141");
    // Both searches take a byte as their start; the cursor was placed on that byte's high nibble.
    QCOMPARE(backwards ? e.lastIndexOf(pattern, from) : e.indexOf(pattern, from), index);
    QCOMPARE(e.cursorPosition(), cursor);
    QCOMPARE(e.selectionBegin(), selBegin);
    QCOMPARE(e.selectionEnd(), selEnd);
    QCOMPARE(e.selectedData().size(), int(selEnd - selBegin));
    // The reported address is the cursor's byte, cursor / 2.
    if (index >= 0) {
        QVERIFY(!address.isEmpty());
        QCOMPARE(address.last().at(0).toLongLong(), cursor / 2);
    } else {
        QVERIFY(address.isEmpty());
    }
}

void TestQHexEdit::searchScrollsMatchIntoView()
{
    QHexEdit &e = *m_editor;
    QByteArray data(65536, char(0xff));
    data.replace(60000, 4, "\xde\xad\xbe\xef");
    e.setData(data);
    e.show();
    QVERIFY(QTest::qWaitForWindowExposed(&e));
    QCOMPARE(e.verticalScrollBar()->value(), 0);
    // The match lies on row 3750 at 16 bytes a row, far below the first screen.
    QCOMPARE(e.indexOf(QByteArray::fromHex("deadbeef"), 0), qint64(60000));
    const int lines = e.viewport()->height() / QFontMetrics(e.font()).height();
    const int top = e.verticalScrollBar()->value();
    // The match's row must lie between the top row and the last visible row.
    QVERIFY2(top <= 60000 / 16 && 60004 / 16 < top + lines, qPrintable(QString::number(top)));

    // Forwards again from the cursor finds nothing more; backwards finds it again.
    QCOMPARE(e.indexOf(QByteArray::fromHex("deadbeef"), e.cursorPosition() / 2), qint64(-1));
    QCOMPARE(e.lastIndexOf(QByteArray::fromHex("deadbeef"), 65536), qint64(60000));

    // Backwards from the top: the view goes down to the match, not just to the cursor.
    e.setCursorPosition(0);
    QCOMPARE(e.verticalScrollBar()->value(), 0);
    QCOMPARE(e.lastIndexOf(QByteArray::fromHex("deadbeef"), 65536), qint64(60000));
    const int back = e.verticalScrollBar()->value();
    // A backward match leaves the cursor on the nibble before it, byte 59999 on row 3749. The
    // check also asks for the match's own row, 3750, to be visible.
    QVERIFY2(back <= 60000 / 16 && 60003 / 16 < back + lines, qPrintable(QString::number(back)));
}

void TestQHexEdit::replaceIsOneStepAndKeepsTheCursor()
{
    QHexEdit &e = *m_editor;
    e.setData(QByteArray("abcdef"));
    e.setCursorPosition(4);
    e.setReadOnly(true); // replace is not a user edit and works anyway
    QSignalSpy changed(&e, &QHexEdit::dataChanged);

    // Replacing 2 bytes with 4 grows the data, yet the cursor stays at nibble 4 and dataChanged is
    // emitted only once.
    e.replace(1, 2, "WXYZ");
    QCOMPARE(e.data(), QByteArray("aWXYZdef"));
    QCOMPARE(e.cursorPosition(), qint64(4));
    QCOMPARE(changed.count(), 1);
    QVERIFY(e.isModified());

    e.replace(0, 3, QByteArray());
    QCOMPARE(e.data(), QByteArray("YZdef"));
    // Undo reverses edits the program made even while the user may not type.
    e.undo();
    QCOMPARE(e.data(), QByteArray("aWXYZdef"));
    e.undo();
    QCOMPARE(e.data(), QByteArray("abcdef"));
    QVERIFY(!e.isModified());
    // Two replaces and two undos make four dataChanged signals. Undoing back to the loaded state
    // clears the modified flag.
    QCOMPARE(changed.count(), 4);
    e.redo();
    QCOMPARE(e.data(), QByteArray("aWXYZdef"));
    QVERIFY(e.isModified());

    // Shrinking below the cursor pulls it onto the last nibble.
    e.setCursorPosition(15);
    e.replace(2, 6, QByteArray());
    QCOMPARE(e.data(), QByteArray("aW"));
    // With 2 bytes left, nibble 3 is the last position in overwrite mode, which is the default.
    QCOMPARE(e.cursorPosition(), qint64(3));
}

void TestQHexEdit::typingHexDigits_data()
{
    QTest::addColumn<bool>("overwrite");
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<qint64>("cursor");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<qint64>("cursorAfter");
    QTest::addColumn<int>("undoSteps");

    // The data is 11 22 33 and cursors are in nibbles. Two digits fill a byte, high nibble then
    // low, and move the cursor to the next byte.
    QTest::newRow("overwrite one byte")
        << true << false << qint64(0) << "a5" << QByteArray("a52233") << qint64(2) << 1;
    // Upper- and lower-case hex digits are both accepted.
    QTest::newRow("overwrite two bytes")
        << true << false << qint64(0) << "A5b6" << QByteArray("a5b633") << qint64(4) << 2;
    QTest::newRow("overwrite low nibble only")
        << true << false << qint64(3) << "f" << QByteArray("112f33") << qint64(4) << 1;
    // From nibble 4, 'a' and 'b' fill the last byte as one step. The cursor cannot pass nibble 5,
    // so 'c' and 'd' each overwrite the low nibble again as a step of their own: three steps in
    // all, ending with ad.
    QTest::newRow("overwrite stops at the last nibble")
        << true << false << qint64(4) << "abcd" << QByteArray("1122ad") << qint64(5) << 3;
    // Insert mode puts a new byte in front of the cursor's byte.
    QTest::newRow("insert one byte")
        << false << false << qint64(2) << "a5" << QByteArray("11a52233") << qint64(4) << 1;
    // At the append position a single digit adds the byte 70, its low nibble still 0.
    QTest::newRow("insert appends")
        << false << false << qint64(6) << "7" << QByteArray("11223370") << qint64(7) << 1;
    // Letters beyond f, '-' and space change nothing and record no step.
    QTest::newRow("other keys ignored")
        << true << false << qint64(0) << "g-z " << QByteArray("112233") << qint64(0) << 0;
    QTest::newRow("read-only") << true << true << qint64(0) << "a5" << QByteArray("112233")
                               << qint64(0) << 0;
}

void TestQHexEdit::typingHexDigits()
{
    QFETCH(bool, overwrite);
    QFETCH(bool, readOnly);
    QFETCH(qint64, cursor);
    QFETCH(QString, keys);
    QFETCH(QByteArray, expected);
    QFETCH(qint64, cursorAfter);
    QFETCH(int, undoSteps);
    QHexEdit &e = *m_editor;
    e.setData(QByteArray::fromHex("112233"));
    e.setOverwriteMode(overwrite);
    e.setReadOnly(readOnly);
    e.setCursorPosition(cursor);
    QSignalSpy changed(&e, &QHexEdit::dataChanged);

    QTest::keyClicks(&e, keys);
    QCOMPARE(e.data().toHex(), expected);
    QCOMPARE(e.cursorPosition(), cursorAfter);
    QCOMPARE(e.isModified(), undoSteps > 0);
    QCOMPARE(changed.isEmpty(), undoSteps == 0);

    // Each typed byte is one step, and undo brings the cursor back with the bytes.
    for (int i = 0; i < undoSteps; ++i) {
        QVERIFY(e.isModified());
        e.undo();
    }
    QCOMPARE(e.data().toHex(), QByteArray("112233"));
    QVERIFY(!e.isModified());
    // Undoing every step restores the cursor as well as the bytes.
    QCOMPARE(e.cursorPosition(), cursor);
}

void TestQHexEdit::typingInCharacterArea()
{
    QHexEdit &e = *m_editor;
    e.setData(QByteArray("........"));
    e.show();
    QVERIFY(QTest::qWaitForWindowExposed(&e));
    // Clicking a character cell puts the cursor on that byte's high nibble: byte 2 gives nibble 4.
    QTest::mouseClick(e.viewport(), Qt::LeftButton, Qt::NoModifier, charCell(e, 2));
    QCOMPARE(e.cursorPosition(), qint64(4));
    QTest::keyClicks(&e, QStringLiteral("Hi!"));
    // A key carrying é, outside ASCII, is ignored.
    QKeyEvent nonAscii(QEvent::KeyPress, 0, Qt::NoModifier, QString(QChar(0xe9)));
    QCoreApplication::sendEvent(&e, &nonAscii);
    QCOMPARE(e.data(), QByteArray("..Hi!..."));
    // Three typed characters advance three bytes, from nibble 4 to 10.
    QCOMPARE(e.cursorPosition(), qint64(10));

    // Back in the hex area, digits are hex again.
    QTest::mouseClick(e.viewport(), Qt::LeftButton, Qt::NoModifier, hexCell(e, 0));
    QTest::keyClicks(&e, QStringLiteral("41"));
    QCOMPARE(e.data(), QByteArray("A.Hi!..."));
}

void TestQHexEdit::deleteAndBackspace_data()
{
    QTest::addColumn<bool>("overwrite");
    QTest::addColumn<qint64>("cursor");
    QTest::addColumn<qint64>("selectTo"); // -1: no selection
    QTest::addColumn<int>("key");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<qint64>("cursorAfter");

    // The data is 11 22 33 44; cursor is in nibbles and selectTo is in bytes.
    QTest::newRow("delete at cursor") << false << qint64(2) << qint64(-1) << int(Qt::Key_Delete)
                                      << QByteArray("113344") << qint64(2);
    // Backspace removes the byte before the cursor's byte and moves the cursor onto that position.
    QTest::newRow("backspace before cursor")
        << false << qint64(2) << qint64(-1) << int(Qt::Key_Backspace) << QByteArray("223344")
        << qint64(0);
    QTest::newRow("backspace at start")
        << false << qint64(0) << qint64(-1) << int(Qt::Key_Backspace) << QByteArray("11223344")
        << qint64(0);
    // At the append position there is no byte to delete.
    QTest::newRow("delete at append position")
        << false << qint64(8) << qint64(-1) << int(Qt::Key_Delete) << QByteArray("11223344")
        << qint64(8);
    // Bytes 1 and 2 are selected and Delete removes both; the cursor goes to the start of the
    // selection.
    QTest::newRow("delete selection") << false << qint64(2) << qint64(3) << int(Qt::Key_Delete)
                                      << QByteArray("1144") << qint64(2);
    // In overwrite mode neither key changes the data. In the backspace row the cursor stays where
    // two Shift+Right presses left it: byte 3, nibble 6.
    QTest::newRow("overwrite keeps the size")
        << true << qint64(2) << qint64(-1) << int(Qt::Key_Delete) << QByteArray("11223344")
        << qint64(2);
    QTest::newRow("overwrite backspace keeps the size")
        << true << qint64(2) << qint64(3) << int(Qt::Key_Backspace) << QByteArray("11223344")
        << qint64(6);
}

void TestQHexEdit::deleteAndBackspace()
{
    QFETCH(bool, overwrite);
    QFETCH(qint64, cursor);
    QFETCH(qint64, selectTo);
    QFETCH(int, key);
    QFETCH(QByteArray, expected);
    QFETCH(qint64, cursorAfter);
    QHexEdit &e = *m_editor;
    e.setData(QByteArray::fromHex("11223344"));
    e.setOverwriteMode(overwrite);
    e.setCursorPosition(cursor);
    // Shift+Right from the cursor's byte up to selectTo: going from byte 1 to byte 3 takes two
    // presses and selects bytes 1 and 2.
    for (qint64 b = cursor / 2; b < selectTo; ++b)
        QTest::keyClick(&e, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(&e, Qt::Key(key));
    QCOMPARE(e.data().toHex(), expected);
    QCOMPARE(e.cursorPosition(), cursorAfter);
}

void TestQHexEdit::copyPasteSelectAll()
{
    QHexEdit &e = *m_editor;
    e.setData(QByteArray::fromHex("112233"));
    // Ctrl+A selects bytes 0 to 3, and Ctrl+C puts them on the clipboard as space-separated hex.
    QTest::keyClick(&e, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(e.selectionBegin(), qint64(0));
    QCOMPARE(e.selectionEnd(), qint64(3));
    QTest::keyClick(&e, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("11 22 33"));

    // Insert mode: pasted bytes go in front of the cursor's byte.
    e.setOverwriteMode(false);
    e.setCursorPosition(2);
    QGuiApplication::clipboard()->setText(QStringLiteral("AA bb"));
    // Case and spaces in the clipboard text do not matter. The cursor ends after the two new
    // bytes, at nibble 6.
    QTest::keyClick(&e, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(e.data().toHex(), QByteArray("11aabb2233"));
    QCOMPARE(e.cursorPosition(), qint64(6));

    // Overwrite mode: pasted bytes replace, growing the data only past its end.
    e.setOverwriteMode(true);
    // Nibble 8 is byte 4, the 33. The three pasted bytes replace it and add two more, making size
    // 7. Spaces may split the digits anywhere, as in "0102 03".
    e.setCursorPosition(8);
    QGuiApplication::clipboard()->setText(QStringLiteral("0102 03"));
    QTest::keyClick(&e, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(e.data().toHex(), QByteArray("11aabb2201020"
                                          "3"));
    QGuiApplication::clipboard()->setText(QStringLiteral("no digits"));
    // Text without hex digits pastes nothing.
    QTest::keyClick(&e, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(e.size(), qint64(7));
}

void TestQHexEdit::keyboardNavigation_data()
{
    QTest::addColumn<qint64>("start");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<qint64>("cursor");
    QTest::addColumn<qint64>("selBegin");
    QTest::addColumn<qint64>("selEnd");

    // 64 bytes, 16 a row, overwrite mode.
    const int none = Qt::NoModifier;
    const int shift = Qt::ShiftModifier;
    const int ctrl = Qt::ControlModifier;
    QTest::newRow("right by nibble")
        << qint64(0) << int(Qt::Key_Right) << none << qint64(1) << qint64(0) << qint64(0);
    QTest::newRow("left at start")
        << qint64(0) << int(Qt::Key_Left) << none << qint64(0) << qint64(0) << qint64(0);
    // Down adds 32 nibbles. Nibble 100 is byte 50, on the last of four rows, so Down stays there.
    QTest::newRow("down a row") << qint64(3) << int(Qt::Key_Down) << none << qint64(35) << qint64(0)
                                << qint64(0);
    QTest::newRow("up on first row stays")
        << qint64(3) << int(Qt::Key_Up) << none << qint64(3) << qint64(0) << qint64(0);
    QTest::newRow("down on last row stays")
        << qint64(100) << int(Qt::Key_Down) << none << qint64(100) << qint64(0) << qint64(0);
    // Paging past the end stops at the last nibble, 127. Paging up from 99 (byte 49, row 3) stops
    // at nibble 3: the same column and nibble, on row 0.
    QTest::newRow("page down past the end")
        << qint64(3) << int(Qt::Key_PageDown) << none << qint64(127) << qint64(0) << qint64(0);
    QTest::newRow("page up past the start")
        << qint64(99) << int(Qt::Key_PageUp) << none << qint64(3) << qint64(0) << qint64(0);
    // End and Home work on the cursor's row; with Ctrl they go to the ends of the document.
    QTest::newRow("end of row") << qint64(34) << int(Qt::Key_End) << none << qint64(63) << qint64(0)
                                << qint64(0);
    QTest::newRow("start of row") << qint64(40) << int(Qt::Key_Home) << none << qint64(32)
                                  << qint64(0) << qint64(0);
    QTest::newRow("end of document")
        << qint64(0) << int(Qt::Key_End) << ctrl << qint64(127) << qint64(0) << qint64(0);
    QTest::newRow("start of document")
        << qint64(90) << int(Qt::Key_Home) << ctrl << qint64(0) << qint64(0) << qint64(0);
    // Rows with no selection expect 0..0. Shift+Right from byte 2 moves a whole byte, to nibble 6,
    // and selects byte 2. Shift+Left selects byte 1 and leaves the cursor on it.
    QTest::newRow("select right") << qint64(4) << int(Qt::Key_Right) << shift << qint64(6)
                                  << qint64(2) << qint64(3);
    QTest::newRow("select left") << qint64(4) << int(Qt::Key_Left) << shift << qint64(2)
                                 << qint64(1) << qint64(2);
    QTest::newRow("select down") << qint64(4) << int(Qt::Key_Down) << shift << qint64(36)
                                 << qint64(2) << qint64(18);
    // Shift+Ctrl+End selects up to the end, 64, while the cursor stops on the last nibble.
    QTest::newRow("select to end of document") << qint64(4) << int(Qt::Key_End) << (shift | ctrl)
                                               << qint64(127) << qint64(2) << qint64(64);
}

void TestQHexEdit::keyboardNavigation()
{
    QFETCH(qint64, start);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(qint64, cursor);
    QFETCH(qint64, selBegin);
    QFETCH(qint64, selEnd);
    QHexEdit &e = *m_editor;
    e.setData(QByteArray(64, 'x'));
    e.setCursorPosition(start);
    QTest::keyClick(&e, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(e.cursorPosition(), cursor);
    QCOMPARE(e.selectionBegin(), selBegin);
    QCOMPARE(e.selectionEnd(), selEnd);
}

void TestQHexEdit::mouseClickAndDrag()
{
    QHexEdit &e = *m_editor;
    e.setData(QByteArray(64, 'x'));
    e.show();
    QVERIFY(QTest::qWaitForWindowExposed(&e));
    QSignalSpy address(&e, &QHexEdit::currentAddressChanged);

    // Clicking the low nibble of byte 19 places the cursor on nibble 39 and reports address 19.
    QTest::mouseClick(e.viewport(), Qt::LeftButton, Qt::NoModifier, hexCell(e, 19, 1));
    QCOMPARE(e.cursorPosition(), qint64(39));
    QCOMPARE(address.last().at(0).toLongLong(), qint64(19));

    QTest::mousePress(e.viewport(), Qt::LeftButton, Qt::NoModifier, hexCell(e, 3));
    // A move with the left button held drags; the release at the same point keeps the selection.
    QMouseEvent move(QEvent::MouseMove, hexCell(e, 21), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(e.viewport(), &move);
    QTest::mouseRelease(e.viewport(), Qt::LeftButton, Qt::NoModifier, hexCell(e, 21));
    // The byte under the pointer is included: dragging from 3 to 21 selects 3..22 and puts the
    // cursor on byte 22, nibble 44.
    QCOMPARE(e.selectionBegin(), qint64(3));
    QCOMPARE(e.selectionEnd(), qint64(22));
    QCOMPARE(e.cursorPosition(), qint64(44));

    // Dragging backwards selects down to the byte under the pointer.
    QTest::mousePress(e.viewport(), Qt::LeftButton, Qt::NoModifier, hexCell(e, 10));
    QMouseEvent back(QEvent::MouseMove, hexCell(e, 5), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(e.viewport(), &back);
    // The pressed byte 10 stays in the selection, 5..11, and the cursor follows the pointer to
    // byte 5.
    QCOMPARE(e.selectionBegin(), qint64(5));
    QCOMPARE(e.selectionEnd(), qint64(11));
    QCOMPARE(e.cursorPosition(), qint64(10));
}

void TestQHexEdit::wheelScrolls()
{
    QHexEdit &e = *m_editor;
    e.setData(QByteArray(4096, 'x'));
    e.show();
    QVERIFY(QTest::qWaitForWindowExposed(&e));
    // Sends a vertical wheel event with the given angle at a point inside the viewport.
    auto wheel = [&](int delta) {
        QWheelEvent event(QPointF(100, 100), e.viewport()->mapToGlobal(QPoint(100, 100)), QPoint(),
                          QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(e.viewport(), &event);
    };
    wheel(-120); // one notch towards the user scrolls down three rows
    QCOMPARE(e.verticalScrollBar()->value(), 3);
    wheel(-60);
    QCOMPARE(e.verticalScrollBar()->value(), 3);
    wheel(-60); // half notches add up
    QCOMPARE(e.verticalScrollBar()->value(), 6);
    // 2400 upward is far more than the 6 rows scrolled so far, and the value stops at 0.
    wheel(240 * 10);
    QCOMPARE(e.verticalScrollBar()->value(), 0);
    QCOMPARE(e.cursorPosition(), qint64(0)); // scrolling leaves the cursor alone
}

void TestQHexEdit::sizeReportedOnRepaint()
{
    QHexEdit &e = *m_editor;
    e.setData(QByteArray(65536, char(0xff)));
    e.show();
    QVERIFY(QTest::qWaitForWindowExposed(&e));
    // The spy is attached after showing, so only the explicit repaints count.
    QSignalSpy size(&e, &QHexEdit::currentSizeChanged);
    // The current size is reported while painting.
    e.viewport()->repaint();
    QVERIFY(!size.isEmpty());
    QCOMPARE(size.last().at(0).toLongLong(), qint64(65536));
    e.replace(0, 16, QByteArray());
    e.viewport()->repaint();
    QCOMPARE(size.last().at(0).toLongLong(), qint64(65520));
}

void TestQHexEdit::paintedBackgrounds()
{
    QHexEdit &e = *m_editor;
    e.setData(QByteArray(48, 'x'));
    e.setHighlightingColor(QColor(0, 200, 0));
    e.setSelectionColor(QColor(0, 0, 200));
    // Replacing byte 17 with a different byte marks it as changed, and changed bytes paint in the
    // highlighting colour.
    e.replace(17, 1, "z");
    e.indexOf("xx", 33); // selects bytes 33 and 34, the cursor goes to 35
    e.show();
    QVERIFY(QTest::qWaitForWindowExposed(&e));

    const QColor base = e.palette().color(QPalette::Base);
    auto background = [&](qint64 byte, bool hexArea) {
        const QImage image = e.viewport()->grab().toImage();
        const QPoint cell = hexArea ? hexCell(e, byte) : charCell(e, byte);
        // The bottom pixel row of a cell is background for glyphs without descenders.
        const int height = QFontMetrics(e.font()).height();
        // The cell centre minus half a line is the top of the row; adding height - 1 gives the
        // row's last pixel line.
        return image.pixelColor(cell.x(), cell.y() - height / 2 + height - 1);
    };
    struct Row
    {
        qint64 byte;
        QColor expected;
    };
    // Each byte is checked in both areas. The neighbours 16 and 18 stay on the base colour, 33 and
    // 34 show the selection, and 36 lies past it; byte 35, the cursor's, is not checked.
    for (const Row &row : {Row{16, base}, Row{17, QColor(0, 200, 0)}, Row{18, base},
                           Row{33, QColor(0, 0, 200)}, Row{34, QColor(0, 0, 200)}, Row{36, base}}) {
        QCOMPARE(background(row.byte, true), row.expected);
        QCOMPARE(background(row.byte, false), row.expected);
    }
    // With highlighting off, changed bytes paint like any other byte.
    e.setHighlighting(false);
    QCOMPARE(background(17, true), base);
}

void TestQHexEdit::differenceMarks_data()
{
    QTest::addColumn<QByteArray>("other");
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QList<qint64>>("runStarts"); // stepping forward from the start

    const QByteArray document("0123456789abcdefghij");
    QByteArray three = document;
    three[2] = 'X';
    three[3] = 'X';
    three[19] = 'X';
    // Bytes 2, 3 and 19 differ: two runs, one of them on the document's last byte.
    QTest::newRow("three bytes in two runs, one at the end")
        << three << qint64(3) << QList<qint64>{2, 19};
    // Bytes past the end of the shorter data are not counted; of the five bytes compared, only
    // byte 0 differs.
    QTest::newRow("first byte, file shorter")
        << QByteArray("X1234") << qint64(1) << QList<qint64>{0};
    QTest::newRow("file longer, the overlap the same")
        << document + "more" << qint64(0) << QList<qint64>{};
    QTest::newRow("every byte") << QByteArray(20, '#') << qint64(20) << QList<qint64>{0};
    // Runs longer than a word and word-sized equal stretches between them.
    QByteArray words = document;
    for (int i : {1, 2, 3, 4, 5, 6, 7, 8, 9, 18})
        words[i] = '#';
    // Bytes 1 to 9 form one run of nine and byte 18 stands alone: ten bytes in all.
    QTest::newRow("long run") << words << qint64(10) << QList<qint64>{1, 18};
}

void TestQHexEdit::differenceMarks()
{
    QFETCH(QByteArray, other);
    QFETCH(qint64, bytes);
    QFETCH(QList<qint64>, runStarts);
    QHexEdit &e = *m_editor;
    e.setData(QByteArray("0123456789abcdefghij"));
    e.setCursorPosition(0);
    // compareWith returns the number of differing bytes; differenceRangeCount counts runs of
    // adjacent ones.
    QCOMPARE(e.compareWith(other), bytes);
    QCOMPARE(e.differenceCount(), bytes);
    QCOMPARE(e.differenceRangeCount(), runStarts.size());

    // Forward through every run, and back again; each run selected whole.
    QList<qint64> seen;
    const bool atFirst = !runStarts.isEmpty() && runStarts.first() == 0;
    if (atFirst)
        seen << 0; // the cursor starts on it
    // nextDifference returns the 1-based number of the run it selected, and 0 when none is left,
    // which ends the loop.
    while (const int number = e.nextDifference()) {
        QCOMPARE(number, seen.size() + 1);
        seen << e.cursorPosition() / 2;
        QCOMPARE(e.selectionBegin(), seen.last());
        QVERIFY(e.selectionEnd() > e.selectionBegin());
    }
    QCOMPARE(seen, runStarts);
    // Going back from the last run, previousDifference returns each earlier run's number, and 0
    // before the first.
    for (int i = runStarts.size() - 2; i >= 0; --i) {
        QCOMPARE(e.previousDifference(), i + 1);
        QCOMPARE(e.cursorPosition() / 2, runStarts[i]);
    }
    QCOMPARE(e.previousDifference(), 0);
}

// The document is compared a block at a time; a run of differing bytes stays one run
// wherever the blocks meet, in a document read from memory or from a file.
void TestQHexEdit::differenceRunsAcrossBlocks_data()
{
    QTest::addColumn<qint64>("begin");
    QTest::addColumn<qint64>("end");
    QTest::addColumn<bool>("fromFile");

    // The cases cross, end on, start on and cover the 1 MiB border, and the file case crosses the
    // 2 MiB one.
    const qint64 MiB = 1 << 20;
    QTest::newRow("across the first border") << MiB - 3 << MiB + 5 << false;
    QTest::newRow("ending on the border") << MiB - 4 << MiB << false;
    QTest::newRow("starting on the border") << MiB << MiB + 4 << false;
    QTest::newRow("over a whole block") << MiB - 1 << 2 * MiB + 1 << false;
    QTest::newRow("across a border, file") << 2 * MiB - 8 << 2 * MiB + 8 << true;
}

void TestQHexEdit::differenceRunsAcrossBlocks()
{
    QFETCH(qint64, begin);
    QFETCH(qint64, end);
    QFETCH(bool, fromFile);
    // 3 MiB + 100 zero bytes, so there is room for a second border and for the lone difference
    // near the end.
    const QByteArray document(3 * 1024 * 1024 + 100, '\0');
    QByteArray other = document;
    for (qint64 i = begin; i < end; ++i)
        other[int(i)] = char(0x5a);
    // A lone difference further on keeps the run from being the last one.
    other[other.size() - 10] = 1;

    QHexEdit &e = *m_editor;
    QTemporaryFile file;
    if (fromFile) {
        QVERIFY(file.open());
        QCOMPARE(file.write(document), qint64(document.size()));
        file.close();
        QFile source(file.fileName());
        QVERIFY(e.setData(source));
    } else {
        e.setData(document);
    }
    // The run plus the lone byte: end - begin + 1 differing bytes in two runs.
    QCOMPARE(e.compareWith(other), end - begin + 1);
    QCOMPARE(e.differenceRangeCount(), 2);
    e.setCursorPosition(0);
    QCOMPARE(e.nextDifference(), 1);
    QCOMPARE(e.selectionBegin(), begin);
    // The run is selected whole, with an exclusive end, however many blocks it touches.
    QCOMPARE(e.selectionEnd(), end);
    QCOMPARE(e.nextDifference(), 2);
    QCOMPARE(e.selectionBegin(), qint64(other.size() - 10));
}

// The marks are painted under the bytes, survive overwriting, and go with a size change.
void TestQHexEdit::differenceMarksPainted()
{
    QHexEdit &e = *m_editor;
    e.setData(QByteArray(48, 'x'));
    e.setDifferenceColor(QColor(200, 0, 0));
    e.setHighlightingColor(QColor(0, 200, 0));
    QByteArray other(48, 'x');
    other[5] = 'y';
    other[40] = 'y';
    // Bytes 5 and 40 differ.
    QCOMPARE(e.compareWith(other), qint64(2));
    e.show();
    QVERIFY(QTest::qWaitForWindowExposed(&e));
    const QColor base = e.palette().color(QPalette::Base);
    auto background = [&](qint64 byte) {
        const QImage image = e.viewport()->grab().toImage();
        const QPoint cell = hexCell(e, byte);
        const int height = QFontMetrics(e.font()).height();
        return image.pixelColor(cell.x(), cell.y() - height / 2 + height - 1);
    };
    QCOMPARE(background(5), QColor(200, 0, 0));
    QCOMPARE(background(6), base);
    QCOMPARE(background(40), QColor(200, 0, 0));

    // Overwriting keeps the marks (the positions still mean the same bytes)...
    e.replace(5, 1, "y");
    // The count stays 2 even though byte 5 now equals the other data: overwriting does not
    // recompute the marks.
    QCOMPARE(e.differenceCount(), qint64(2));
    QCOMPARE(background(40), QColor(200, 0, 0));
    // ...a change of size takes them away, as does a new document.
    e.insert(0, "z");
    // After an insert shifts every byte, no mark is painted and none can be stepped to.
    QCOMPARE(background(41), base);
    QCOMPARE(e.differenceCount(), qint64(0));
    QCOMPARE(e.nextDifference(), 0);
    e.compareWith(other);
    // Marks made again by compareWith are dropped by the new data.
    e.setData(QByteArray(48, 'x'));
    QCOMPARE(e.differenceCount(), qint64(0));
}

void TestQHexEdit::optionsAsOneValue()
{
    QHexEdit &e = *m_editor;
    HexEditOptions o = e.options();
    QCOMPARE(o.bytesPerLine, e.bytesPerLine());
    QCOMPARE(o.font, e.font());
    o.overwriteMode = false;
    o.readOnly = true;
    o.asciiArea = false;
    o.highlightingColor = QColor(1, 2, 3);
    o.addressWidth = 8;
    o.bytesPerLine = 32;
    QFont font = o.font;
    font.setPointSize(font.pointSize() + 3);
    o.font = font;
    QSignalSpy mode(&e, &QHexEdit::overwriteModeChanged);
    // setOptions applies every field at once, and the mode change emits exactly one signal.
    e.setOptions(o);
    QCOMPARE(mode.count(), 1);
    QVERIFY(!e.overwriteMode());
    QVERIFY(e.isReadOnly());
    QVERIFY(!e.asciiArea());
    QCOMPARE(e.highlightingColor(), QColor(1, 2, 3));
    QCOMPARE(e.addressWidth(), 8);
    QCOMPARE(e.bytesPerLine(), 32);
    QCOMPARE(e.font().pointSize(), font.pointSize());
    const HexEditOptions back = e.options();
    QCOMPARE(back.bytesPerLine, 32);
    QCOMPARE(back.addressWidth, 8);
    QVERIFY(!back.overwriteMode);
    // Options made from scratch keep the editor's fixed-pitch font.
    const QFont before = e.font();
    // Default-built options keep the current font and restore overwrite mode.
    e.setOptions(HexEditOptions());
    QCOMPARE(e.font(), before);
    QVERIFY(e.overwriteMode());
}

void TestQHexEdit::writeToDevices()
{
    QHexEdit &e = *m_editor;
    e.setData(QByteArray("0123456789"));
    e.replace(0, 1, "ab");

    QBuffer buffer;
    // A closed device is opened for the write and closed again afterwards.
    QVERIFY(e.write(buffer));
    QCOMPARE(buffer.data(), QByteArray("ab123456789"));
    QVERIFY(!buffer.isOpen());
    QBuffer part;
    // With start 1 and count 3, only "b12" is written.
    QVERIFY(e.write(part, 1, 3));
    QCOMPARE(part.data(), QByteArray("b12"));

    // A file written over is emptied first.
    const QString path = m_dir.filePath(QStringLiteral("out.bin"));
    writeFile(QStringLiteral("out.bin"), QByteArray(100, 'z'));
    QFile file(path);
    QVERIFY(e.write(file));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("ab123456789"));

    QSaveFile saveFile(m_dir.filePath(QStringLiteral("saved.bin")));
    // The QSaveFile is committed, so the content appears under its final name.
    QVERIFY(e.write(saveFile));
    QFile saved(saveFile.fileName());
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.readAll(), QByteArray("ab123456789"));

    QFile directory(m_dir.path());
    // A directory cannot be opened for writing, and /dev/full fails every write, so both writes
    // must return false.
    QVERIFY(!e.write(directory));
    if (QFile::exists(QStringLiteral("/dev/full"))) {
        QFile full(QStringLiteral("/dev/full"));
        QVERIFY2(!e.write(full), "a full disk must be reported");
    }
}

void TestQHexEdit::writeFileDocument_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("whole, into a closed file") << QStringLiteral("whole");
    QTest::newRow("a part, behind a header the caller wrote") << QStringLiteral("part");
}

void TestQHexEdit::writeFileDocument()
{
    // Unchanged stretches of the file go straight from file to file; typed bytes, removed
    // stretches and the position in the target must come out as if copied byte by byte.
    QFETCH(QString, how);
    QHexEdit &e = *m_editor;
    // 3 MiB + 17 bytes from a generator seeded with 5. Each edit is applied both to the editor and
    // to model, which holds the expected result.
    QByteArray model(3 * 1024 * 1024 + 17, Qt::Uninitialized);
    QRandomGenerator rng(5);
    for (char &c : model)
        c = char(rng.bounded(256));
    writeFile(QStringLiteral("source.bin"), model);
    QFile source(m_dir.filePath(QStringLiteral("source.bin")));
    QVERIFY(e.setData(source));
    e.insert(0, "head");
    model.insert(0, "head");
    // 3 bytes at 1000000 become 2 and 70000 bytes are removed further on, so file offsets behind
    // each edit shift by different amounts.
    e.replace(1000000, 3, "XY");
    model.replace(1000000, 3, "XY");
    e.remove(2500000, 70000);
    model.remove(2500000, 70000);
    e.insert(e.size(), "tail");
    model.append("tail");

    QFile target(m_dir.filePath(QStringLiteral("target.bin")));
    if (how == QLatin1String("part")) {
        QVERIFY(target.open(QIODevice::WriteOnly));
        QCOMPARE(target.write("header"), qint64(6));
        // The part starts at 999990, just before the replaced bytes, and reaches past the removed
        // stretch. It goes in at the target's current position after the header and leaves the
        // file open there for "end".
        QVERIFY(e.write(target, 999990, 2000000));
        QCOMPARE(target.pos(), qint64(6 + 2000000));
        QCOMPARE(target.write("end"), qint64(3));
        target.close();
        model = "header" + model.mid(999990, 2000000) + "end";
    } else {
        // A closed file is opened and written whole.
        QVERIFY(e.write(target));
    }
    QVERIFY(target.open(QIODevice::ReadOnly));
    const QByteArray written = target.readAll();
    QCOMPARE(written.size(), model.size());
    QVERIFY(written == model);
}

void TestQHexEdit::fileDocumentSurvivesItsFile()
{
    QHexEdit &e = *m_editor;
    const QString path = m_dir.filePath(QStringLiteral("image.bin"));
    const QByteArray original =
        writeFile(QStringLiteral("image.bin"), QByteArray(70000, 'o') + "end");
    QFile file(path);
    QSignalSpy changed(&e, &QHexEdit::dataChanged);
    QVERIFY(e.setData(file));
    QVERIFY(!file.isOpen()); // the caller may reuse its file object at once
    QCOMPARE(changed.count(), 1);
    QCOMPARE(e.size(), qint64(original.size()));
    e.replace(0, 1, "E");
    QByteArray edited = original;
    edited[0] = 'E';

    // Saving over the loaded file through a temporary file, as the main window does.
    QFile tmp(path + QStringLiteral(".~tmp"));
    // QFile::copy fails when the target name exists, hence the remove first.
    QVERIFY(e.write(tmp));
    QVERIFY(QFile::remove(path));
    QVERIFY(tmp.copy(path));
    // The document still reads its own content after the file it came from was replaced.
    QCOMPARE(e.data(), edited);

    // Writing straight into the file the document is read from.
    e.replace(1, 1, "F");
    edited[1] = 'F';
    file.setFileName(path);
    // Writing into the file the document is read from must still produce the edited content.
    QVERIFY(e.write(file));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), edited);
    file.close();
    QCOMPARE(e.data(), edited);

    // Reloaded from disk, then the file is truncated under the document.
    QVERIFY(e.setData(file));
    // Opening with WriteOnly truncates the file to 0 bytes.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    QCOMPARE(e.size(), qint64(edited.size()));
    // The editor keeps its old size but can no longer find "end". Once painted, the lost bytes
    // read as zeros.
    QCOMPARE(e.indexOf("end", 0), qint64(-1));
    e.viewport()->repaint();
    QCOMPARE(e.data(), QByteArray(edited.size(), '\0'));
}

void TestQHexEdit::writingOverTooLargeSourceRefuses()
{
    // Its unchanged bytes cannot be taken into memory first, and emptying the file would
    // destroy them: the write must fail and leave the file alone.
    const QString path = m_dir.filePath(QStringLiteral("big.bin"));
    // A 3 GiB file made by resize; the test is skipped where the file system refuses.
    const qint64 size = qint64(3) << 30;
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("head");
        if (!file.resize(size))
            QSKIP("no sparse files here");
    }
    QHexEdit &e = *m_editor;
    QFile file(path);
    QVERIFY(e.setData(file));
    // After the refused write the file keeps its 3 GiB size and its first bytes.
    QVERIFY(!e.write(file));
    QCOMPARE(QFileInfo(path).size(), size);
    QCOMPARE(e.dataAt(0, 4), QByteArray("head"));
}

void TestQHexEdit::loadingUnreadableFileLeavesEmptyDocument()
{
    QHexEdit &e = *m_editor;
    e.setData(QByteArray(8, 'x'));
    e.setCursorPosition(6);
    QFile missing(m_dir.filePath(QStringLiteral("missing.bin")));
    QSignalSpy changed(&e, &QHexEdit::dataChanged);
    QSignalSpy address(&e, &QHexEdit::currentAddressChanged);
    // The failed load empties the document, emits one dataChanged and one address report, and
    // leaves the reason in the QFile's errorString.
    QVERIFY(!e.setData(missing));
    QVERIFY(!missing.errorString().isEmpty());
    QCOMPARE(e.size(), qint64(0));
    QCOMPARE(e.cursorPosition(), qint64(0));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(address.count(), 1);
    QVERIFY(!e.isModified());

    QFile unnamed;
    // A QFile without a name fails to load.
    QVERIFY(!e.setData(unnamed));

    QBuffer buffer;
    buffer.setData("buffered");
    // A QBuffer that is not yet open still loads.
    QVERIFY(e.setData(buffer));
    QCOMPARE(e.data(), QByteArray("buffered"));
}

void TestQHexEdit::readableDumpsOfDocumentAndSelection()
{
    QHexEdit &e = *m_editor;
    QByteArray data(0x40, '\0');
    data.replace(0x25, 3, "xyz");
    e.setData(data);
    e.setBytesPerLine(8); // the dump keeps 16 a row
    QCOMPARE(e.indexOf("xyz", 0), qint64(0x25));
    // The selection dump numbers its rows from 0000. Its three fields are padded by 39 spaces and
    // its three characters by 14.
    QCOMPARE(e.selectionToReadableString(),
             QStringLiteral("0000  78 79 7a") + QString(39, QLatin1Char(' ')) +
                 QStringLiteral("  xyz") + QString(14, QLatin1Char(' ')) + QStringLiteral("\n"));
    const QStringList lines = e.toReadableString().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // 64 bytes at 16 a row make four lines, and xyz at 0x25..0x27 lies on the third.
    QCOMPARE(lines.size(), 4);
    QVERIFY(lines.at(2).startsWith(QStringLiteral("0020  00 00 00 00 00 78 79 7a")));

    // The edits are part of the dump; the configured width widens the addresses.
    e.replace(0, 1, "A");
    e.setAddressWidth(6);
    // The replaced first byte shows as 41 behind a six-digit address.
    QVERIFY(e.toReadableString().startsWith(QStringLiteral("000000  41 00")));
}

void TestQHexEdit::invalidSettingsAreMended()
{
    QHexEdit &e = *m_editor;
    e.setHighlightingColor(QColor());
    e.setAddressAreaColor(QColor());
    e.setSelectionColor(QColor());
    QVERIFY(e.highlightingColor().isValid());
    QVERIFY(e.addressAreaColor().isValid());
    QVERIFY(e.selectionColor().isValid());
    e.setHighlightingColor(Qt::green);
    QCOMPARE(e.highlightingColor(), QColor(Qt::green));
    e.setBytesPerLine(0);
    QCOMPARE(e.bytesPerLine(), 1);
    // Invalid colours are replaced by valid ones; a row width of 0 and a negative address width
    // are raised to 1.
    e.setAddressWidth(-3);
    QCOMPARE(e.addressWidth(), 1);

    // Every combination still paints.
    e.setData(QByteArray(300, 'q'));
    e.setAddressArea(false);
    e.setAsciiArea(false);
    e.setFont(QFont(QStringLiteral("Sans"), 15));
    e.show();
    QVERIFY(!e.grab().isNull());

    // Absurd sizes must not overflow pixel arithmetic (the sanitizer build watches).
    e.setBytesPerLine(INT_MAX);
    e.setAddressWidth(INT_MAX);
    e.setAddressArea(true);
    e.setAsciiArea(true);
    QVERIFY(!e.grab().isNull());
    QTest::keyClick(&e, Qt::Key_End, Qt::ControlModifier);
    // 300 bytes in overwrite mode: Ctrl+End reaches nibble 599.
    QCOMPARE(e.cursorPosition(), qint64(599));
}

void TestQHexEdit::hugeSparseFile()
{
    // 40 GiB at one byte a row: more rows than a scroll bar can count.
    const QString path = m_dir.filePath(QStringLiteral("huge.bin"));
    const qint64 size = qint64(40) << 30;
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        if (!file.resize(size))
            QSKIP("no sparse files here");
    }
    QHexEdit &e = *m_editor;
    // Setting one byte a row before loading gives 40 × 2^30 rows.
    e.setBytesPerLine(1);
    QFile file(path);
    QVERIFY(e.setData(file));
    QCOMPARE(e.size(), size);
    e.show();
    QVERIFY(QTest::qWaitForWindowExposed(&e));

    QSignalSpy address(&e, &QHexEdit::currentAddressChanged);
    QTest::keyClick(&e, Qt::Key_End, Qt::ControlModifier);
    // Ctrl+End reaches the last nibble and moves the bar to its maximum.
    QCOMPARE(e.cursorPosition(), size * 2 - 1);
    QCOMPARE(address.last().at(0).toLongLong(), size - 1);
    QCOMPARE(e.verticalScrollBar()->value(), e.verticalScrollBar()->maximum());

    // Half way down the scaled scroll bar shows the middle of the file.
    QScrollBar *bar = e.verticalScrollBar();
    bar->setValue(bar->maximum() / 2);
    // hexCell ignores scrolling, so byte 0 here means the first visible row; the cursor then tells
    // which byte that row shows.
    QTest::mouseClick(e.viewport(), Qt::LeftButton, Qt::NoModifier, hexCell(e, 0));
    const qint64 shown = e.cursorPosition() / 2;
    // The byte must lie within size / 1000 of the middle of the file.
    QVERIFY2(qAbs(shown - size / 2) < size / 1000, qPrintable(QString::number(shown)));
    QTest::keyClick(&e, Qt::Key_End, Qt::ControlModifier);
    // The cursor is on the last byte's low nibble, so typing 7 turns that zero byte into 07.
    QTest::keyClicks(&e, QStringLiteral("7"));
    QCOMPARE(e.dataAt(size - 1, 1), QByteArray("\x07"));
    QVERIFY(!e.grab().isNull());

    // Inserting at the front shifts everything: the size becomes size + 1, and the 07 is now found
    // backward at position size.
    e.insert(0, "\x01");
    QCOMPARE(e.size(), size + 1);
    QCOMPARE(e.dataAt(0, 2), QByteArray("\x01\x00", 2));
    QCOMPARE(e.lastIndexOf("\x07", size + 1), size);
}

QTEST_MAIN(TestQHexEdit)
#include "tst_qhexedit.moc"
