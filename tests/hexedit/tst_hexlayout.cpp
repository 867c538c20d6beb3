/*
 * Tests the layout pieces that need no widget: HexCursor clamping and moves, HexGeometry's mapping
 * from pixels to bytes and its row counts, and the dump text from QHexEdit::toReadable and
 * ReadableDump::addressWidth. Cursor positions count nibbles, two per byte. The highest position
 * is 2*size-1 in overwrite mode, and 2*size, the append position, in insert mode. Selections and
 * hit results count whole bytes. Each dump row has a fixed width: the address, a space, sixteen "
 * xx" fields padded with spaces, two spaces, sixteen characters, a space and a newline.
 */
#include "hexcursor.h"
#include "hexgeometry.h"
#include "qhexedit.h"
#include "readabledump.h"

#include <QtTest>

// Widget-free parts of the editor: row layout, cursor rules and the readable dump text.
class TestHexLayout : public QObject
{
    Q_OBJECT

private slots:
    void cursorStaysInsideTheData_data();
    void cursorStaysInsideTheData();
    void keyboardSelectionFollowsTheHead();
    void cursorMoves_data();
    void cursorMoves();
    void hitTestMapsPointsToBytes_data();
    void hitTestMapsPointsToBytes();
    void lineCountCountsAppendRow();
    void dumpGoldenText_data();
    void dumpGoldenText();
    void dumpOfLargeDocuments_data();
    void dumpOfLargeDocuments();
    void dumpAddressWidthRule_data();
    void dumpAddressWidthRule();
};

void TestHexLayout::cursorStaysInsideTheData_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("overwrite");
    QTest::addColumn<qint64>("requested");
    QTest::addColumn<qint64>("expected");
    // For 4 bytes the highest nibble is 7 in overwrite mode and 8 in insert mode; larger requests
    // stop there.
    QTest::newRow("overwrite stops on last nibble") << qint64(4) << true << qint64(8) << qint64(7);
    QTest::newRow("insert reaches append position") << qint64(4) << false << qint64(8) << qint64(8);
    QTest::newRow("insert not past append") << qint64(4) << false << qint64(99) << qint64(8);
    // Negative requests go to 0, and an empty document in overwrite mode has only position 0.
    QTest::newRow("negative") << qint64(4) << true << qint64(-3) << qint64(0);
    QTest::newRow("empty document, overwrite") << qint64(0) << true << qint64(1) << qint64(0);
    // 2^33 bytes give 2^34 nibbles, so the clamp must hold beyond 32-bit range: the result is 2^34
    // - 1.
    QTest::newRow("beyond 4 GiB") << (qint64(1) << 33) << true << (qint64(1) << 40)
                                  << (qint64(1) << 34) - 1;
}

void TestHexLayout::cursorStaysInsideTheData()
{
    QFETCH(qint64, size);
    QFETCH(bool, overwrite);
    QFETCH(qint64, requested);
    QFETCH(qint64, expected);
    HexCursor cursor;
    cursor.setPosition(requested, size, overwrite);
    QCOMPARE(cursor.position(), expected);

    // Switching to overwrite or shrinking the data pulls an append-position cursor back.
    HexCursor atEnd;
    // size * 2 in insert mode is exactly the append position.
    atEnd.setPosition(size * 2, size, false);
    atEnd.setSelection(0, size, size);
    // Clamping to half the size in overwrite mode moves the cursor to that size's last nibble and
    // cuts the selection end back. For size 4, the cursor goes from 8 to 3 and the selection end
    // from 4 to 2.
    atEnd.clamp(size / 2, true);
    QCOMPARE(atEnd.position(), HexCursor::maxPosition(size / 2, true));
    QCOMPARE(atEnd.selectionEnd(), size / 2);
}

void TestHexLayout::keyboardSelectionFollowsTheHead()
{
    HexCursor cursor;
    cursor.setPosition(10, 8, true); // byte 5
    cursor.startSelection();
    // The anchor stays at byte 5, where the selection started; the head goes to 8, one past the
    // last byte.
    cursor.moveHead(8, 8, true);
    QCOMPARE(cursor.selectionBegin(), qint64(5));
    QCOMPARE(cursor.selectionEnd(), qint64(8));
    // The head may reach the end although the cursor cannot pass the last nibble.
    QCOMPARE(cursor.position(), qint64(15));
    // Moving the head below the anchor turns the range into 2..5, and the cursor follows the head
    // to nibble 4.
    cursor.moveHead(2, 8, true);
    QCOMPARE(cursor.selectionBegin(), qint64(2));
    QCOMPARE(cursor.selectionEnd(), qint64(5));
    QCOMPARE(cursor.position(), qint64(4));
    cursor.clearSelection();
    QVERIFY(!cursor.hasSelection());
    // After clearing, no byte counts as selected, not even one that was inside the old range.
    QVERIFY(!cursor.isSelected(2));
}

void TestHexLayout::cursorMoves_data()
{
    // 100 bytes, 16 a row (the last row holds 4), 4 rows on screen. Positions in nibbles;
    // when selecting, in bytes of the selection's head.
    QTest::addColumn<int>("move");
    QTest::addColumn<bool>("select");
    QTest::addColumn<bool>("ascii");
    QTest::addColumn<bool>("overwrite");
    QTest::addColumn<qint64>("from");
    QTest::addColumn<qint64>("to");

    using C = HexCursor;
    // row() adds a plain move. sel() further down adds a selecting move, always in overwrite mode
    // and in the hex area.
    const auto row = [](const char *name, C::Move move, bool ascii, bool overwrite, qint64 from,
                        qint64 to) {
        QTest::newRow(name) << int(move) << false << ascii << overwrite << from << to;
    };
    row("right, hex", C::NextChar, false, true, 0, 1);
    // In the character area a step right moves a whole byte, to the next high nibble, even from a
    // low nibble.
    row("right, characters: a whole byte", C::NextChar, true, true, 0, 2);
    row("right, characters, from a low nibble", C::NextChar, true, true, 1, 2);
    // At the end, overwrite mode stays on nibble 199; insert mode may go one further, to the
    // append position 200.
    row("right at the end, overwrite", C::NextChar, false, true, 199, 199);
    row("right at the end, insert: append position", C::NextChar, false, false, 199, 200);
    row("right at the end, characters, insert", C::NextChar, true, false, 198, 200);
    row("left, hex", C::PrevChar, false, true, 5, 4);
    // Left from a low nibble in the character area goes to the start of the same byte, 5 to 4, not
    // to the previous byte.
    row("left, characters, from a low nibble: its own byte", C::PrevChar, true, true, 5, 4);
    row("left, characters", C::PrevChar, true, true, 4, 2);
    row("left at the start", C::PrevChar, false, true, 0, 0);
    // Down adds one row of 16 bytes, which is 32 nibbles: 3 becomes 35.
    row("down", C::NextLine, false, true, 3, 35);
    // 194 is byte 97, on the last row (bytes 96 to 99), so there is no row below it.
    row("down from the last row stays", C::NextLine, false, true, 194, 194);
    // 180 is byte 90. The byte below it, 106, lies past the data, so the move ends at the last
    // position: 199, or 200 in insert mode.
    row("down into the short last row, overwrite", C::NextLine, false, true, 180, 199);
    row("down into the short last row, insert", C::NextLine, true, false, 180, 200);
    row("up from the first row keeps the column", C::PrevLine, false, true, 3, 3);
    // 40 is byte 20; one row up is byte 4, which is nibble 8.
    row("up", C::PrevLine, true, false, 40, 8);
    // A page is 64 bytes, or 128 nibbles. Page up from 130 (byte 65) reaches byte 1, which is
    // nibble 2.
    row("page down", C::NextPage, false, true, 0, 128);
    row("page up", C::PrevPage, false, true, 130, 2);
    // Byte 10 has no full page above it, so the cursor stays instead of jumping to the top.
    row("page up near the top keeps the column", C::PrevPage, false, false, 20, 20);
    // Home goes to the first byte of the row: 45 is byte 22, the row starts at byte 16, which is
    // nibble 32.
    row("home", C::LineStart, true, true, 45, 32);
    // End reaches the last byte of the row, 31. In the hex area that is its low nibble, 63; in the
    // character area its high nibble, 62.
    row("end, hex: the last nibble of the row", C::LineEnd, false, true, 45, 63);
    row("end, characters: the last byte of the row", C::LineEnd, true, true, 45, 62);
    // On the short last row, End stops at the end of the data, not at the row's 16th column.
    row("end of the short last row, overwrite", C::LineEnd, true, true, 194, 199);
    row("end of the short last row, insert", C::LineEnd, false, false, 194, 200);
    row("document start", C::DocStart, true, false, 77, 0);
    row("document end, overwrite", C::DocEnd, false, true, 3, 199);
    row("document end, insert", C::DocEnd, true, false, 3, 200);

    const auto sel = [](const char *name, C::Move move, qint64 from, qint64 to) {
        QTest::newRow(name) << int(move) << true << false << true << from << to;
    };
    // For selecting moves the numbers are bytes of the head. The end of a row or of the document
    // is the byte after it: row end from 21 is 32, and document end is 100.
    sel("select right", C::NextChar, 5, 6);
    sel("select left at the start", C::PrevChar, 0, 0);
    sel("select down", C::NextLine, 5, 21);
    // Unlike the plain move, selecting up from the first row goes to byte 0 instead of keeping the
    // column.
    sel("select up past the start", C::PrevLine, 5, 0);
    // A page is 64 bytes: down from byte 5 gives 69, and up from 70 gives 6.
    sel("select a page down", C::NextPage, 5, 69);
    sel("select a page up", C::PrevPage, 70, 6);
    sel("select to the row start", C::LineStart, 21, 16);
    sel("select to the row end", C::LineEnd, 21, 32);
    // 97 lies on the short last row, which ends at byte 100.
    sel("select to the end of the short last row", C::LineEnd, 97, 100);
    sel("select to the start", C::DocStart, 50, 0);
    sel("select to the end, past the last nibble", C::DocEnd, 50, 100);
}

void TestHexLayout::cursorMoves()
{
    QFETCH(int, move);
    QFETCH(bool, select);
    QFETCH(bool, ascii);
    QFETCH(bool, overwrite);
    QFETCH(qint64, from);
    QFETCH(qint64, to);
    HexCursor::Frame frame;
    frame.size = 100;
    frame.bytesPerLine = 16;
    frame.pageBytes = 64;
    frame.overwrite = overwrite;
    frame.asciiArea = ascii;
    HexCursor cursor;
    if (select) {
        // The selecting case starts on byte `from`, so the nibble position is twice that.
        cursor.setPosition(from * 2, frame.size, overwrite);
        cursor.startSelection();
        QCOMPARE(cursor.selectTarget(HexCursor::Move(move), frame), to);
    } else {
        cursor.setPosition(from, frame.size, overwrite);
        // Every plain start is already valid, so setPosition must keep it unchanged before the
        // move is tried.
        QCOMPARE(cursor.position(), from);
        QCOMPARE(cursor.moveTarget(HexCursor::Move(move), frame), to);
    }
}

void TestHexLayout::hitTestMapsPointsToBytes_data()
{
    // Cells of 10 x 20 pixels, 4 address digits, 16 bytes a row: the address area is 50
    // wide, hex digits start at 55, the character area at 55 + 480 + 10 = 545.
    QTest::addColumn<int>("x");
    QTest::addColumn<qint64>("line");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<int>("area");
    QTest::addColumn<qint64>("byte");
    QTest::addColumn<int>("nibble");
    // Hex cells are 30 pixels a byte, 10 per nibble, starting at x 55. So 56 is the high nibble of
    // byte 0, 66 is its low nibble, and 116 is the high nibble of column 2.
    QTest::newRow("first high nibble")
        << 56 << qint64(0) << qint64(64) << int(HexGeometry::HexArea) << qint64(0) << 0;
    QTest::newRow("first low nibble")
        << 66 << qint64(0) << qint64(64) << int(HexGeometry::HexArea) << qint64(0) << 1;
    QTest::newRow("third byte, row 2")
        << 55 + 61 << qint64(2) << qint64(64) << int(HexGeometry::HexArea) << qint64(34) << 0;
    // In the character area one byte is one 10-pixel cell: x 580 is column 3, and on row 1 that is
    // byte 19.
    QTest::newRow("character area")
        << 545 + 35 << qint64(1) << qint64(64) << int(HexGeometry::AsciiArea) << qint64(19) << 0;
    // A point in the address area maps to the first byte of its row: row 1 gives byte 16.
    QTest::newRow("address area") << 10 << qint64(1) << qint64(64) << int(HexGeometry::AddressArea)
                                  << qint64(16) << 0;
    // Row 9 lies beyond 64 bytes (rows 0 to 3), so the hit lands on the last byte, 63.
    QTest::newRow("past the data")
        << 400 << qint64(9) << qint64(64) << int(HexGeometry::HexArea) << qint64(63) << 0;
    // x 5000 lies past the character area and is clamped to its last column, byte 15.
    QTest::newRow("far right clamps to last column")
        << 5000 << qint64(0) << qint64(64) << int(HexGeometry::AsciiArea) << qint64(15) << 0;
}

void TestHexLayout::hitTestMapsPointsToBytes()
{
    QFETCH(int, x);
    QFETCH(qint64, line);
    QFETCH(qint64, size);
    QFETCH(int, area);
    QFETCH(qint64, byte);
    QFETCH(int, nibble);
    HexGeometry geometry;
    geometry.setMetrics(10, 20);
    geometry.setAddressDigits(4);
    geometry.setBytesPerLine(16);
    const HexGeometry::Hit hit = geometry.hitTest(x, line, size, false);
    QCOMPARE(int(hit.area), area);
    QCOMPARE(hit.byte, byte);
    QCOMPARE(hit.nibble, nibble);
    // Going back from the byte to pixels lands inside the cell that was hit.
    if (hit.area == HexGeometry::HexArea && line * 16 < size && x < 500) {
        const int cellX = geometry.hexX(geometry.columnOf(byte), nibble);
        QVERIFY(x >= cellX && x < cellX + 10);
    }
}

void TestHexLayout::lineCountCountsAppendRow()
{
    HexGeometry geometry;
    geometry.setBytesPerLine(0); // clamped to 1
    QCOMPARE(geometry.bytesPerLine(), 1);
    geometry.setBytesPerLine(16);
    // An empty document still shows one row.
    QCOMPARE(geometry.lineCount(0, false), qint64(1));
    QCOMPARE(geometry.lineCount(32, false), qint64(2));
    // With the append position counted, 32 bytes need a third row to hold position 32. With 33
    // bytes, byte 32 already opens that row, so the count stays 3.
    QCOMPARE(geometry.lineCount(32, true), qint64(3));
    QCOMPARE(geometry.lineCount(33, true), qint64(3));
    geometry.setBytesPerLine(1);
    // One byte a row gives 2^40 rows, beyond 32-bit range.
    QCOMPARE(geometry.lineCount(qint64(1) << 40, false), qint64(1) << 40);
    // Zero still takes one digit, and 0x10000 needs a fifth one.
    QCOMPARE(HexGeometry::hexDigits(0), 1);
    QCOMPARE(HexGeometry::hexDigits(0xffff), 4);
    QCOMPARE(HexGeometry::hexDigits(0x10000), 5);
}

void TestHexLayout::dumpGoldenText_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qint64>("documentSize");
    QTest::addColumn<int>("addressWidth");
    QTest::addColumn<QString>("expected");

    // A full row: the address, a space, 16 " 41" fields, two spaces, 16 characters, and a trailing
    // space before the newline.
    const QString rowA = QStringLiteral(
        "0000  41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41  AAAAAAAAAAAAAAAA \n");
    // The short last row pads its 12 missing fields with 36 spaces. Its 12 missing characters plus
    // the trailing space make 13 spaces.
    const QString tailA = QStringLiteral("0010  41 41 41 41") + QString(36, QLatin1Char(' ')) +
                          QStringLiteral("  AAAA") + QString(13, QLatin1Char(' ')) +
                          QStringLiteral("\n");
    QTest::newRow("20 bytes 0x41") << QByteArray(20, 'A') << qint64(20) << 4 << rowA + tailA;
    // Only 0x20 to 0x7e are printed as themselves: 00, 1f, 7f, 80, e9 and ff become dots, and 20
    // stays a space.
    QTest::newRow("non-printables and e9")
        << QByteArray::fromHex("00 1f 20 7e 7f 80 e9 ff") << qint64(8) << 4
        << QStringLiteral("0000  00 1f 20 7e 7f 80 e9 ff") + QString(24, QLatin1Char(' ')) +
               QStringLiteral("  .. ~....") + QString(9, QLatin1Char(' ')) + QStringLiteral("\n");
    // The configured width of 6 beats the one digit a 1-byte document needs. The 15 missing fields
    // make 45 spaces.
    QTest::newRow("wider configured address")
        << QByteArray("x") << qint64(1) << 6
        << QStringLiteral("000000  78") + QString(45, QLatin1Char(' ')) + QStringLiteral("  x") +
               QString(16, QLatin1Char(' ')) + QStringLiteral("\n");
    // No bytes give an empty text, whatever the document size.
    QTest::newRow("nothing dumped") << QByteArray() << qint64(100) << 4 << QString();
}

void TestHexLayout::dumpGoldenText()
{
    QFETCH(QByteArray, bytes);
    QFETCH(qint64, documentSize);
    QFETCH(int, addressWidth);
    QFETCH(QString, expected);
    const QString text = QHexEdit::toReadable(bytes, documentSize, addressWidth);
    QCOMPARE(text, expected);
    // Every line, including a short last row, must be exactly as long as the first.
    for (const QString &line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        QCOMPARE(line.size() + 1, expected.indexOf(QLatin1Char('\n')) + 1);
}

void TestHexLayout::dumpOfLargeDocuments_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("lineLength");
    QTest::addColumn<QString>("lastAddress");
    // 65536 bytes make 4096 lines of 73 characters each: 4 address digits + 1 + 48 + 2 + 16 + 1 +
    // newline.
    QTest::newRow("65,536 bytes of 0xff") << 65536 << 73 << QStringLiteral("fff0");
    // Here the last row starts at 1fff0, so every address has 5 digits, every line is 74
    // characters long, and the first line starts with 00000.
    QTest::newRow("24c1024 image") << 131072 << 74 << QStringLiteral("1fff0");
}

void TestHexLayout::dumpOfLargeDocuments()
{
    QFETCH(int, size);
    QFETCH(int, lineLength);
    QFETCH(QString, lastAddress);
    const QString text = QHexEdit::toReadable(QByteArray(size, char(0xff)), size, 4);
    // Every row is full, so the length is exact: size / 16 lines of lineLength characters.
    QCOMPARE(text.size(), size / 16 * lineLength);
    const QString expectedBody = QStringLiteral(" ff").repeated(16) + QStringLiteral("  ") +
                                 QString(16, QLatin1Char('.')) + QStringLiteral(" \n");
    QCOMPARE(text.right(lineLength), lastAddress + QLatin1Char(' ') + expectedBody);
    QCOMPARE(text.left(lineLength),
             QString(lastAddress.size(), QLatin1Char('0')) + QLatin1Char(' ') + expectedBody);
}

void TestHexLayout::dumpAddressWidthRule_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<int>("configured");
    QTest::addColumn<int>("expected");
    // The width is the larger of the configured value and the digit count of the last row's
    // address, and never below 1. For example, 17 bytes give 0x10 and 2 digits, 65536 give 0xfff0
    // and 4, and 65537 give 0x10000 and 5.
    QTest::newRow("empty") << qint64(0) << 0 << 1;
    QTest::newRow("16 bytes") << qint64(16) << 1 << 1;
    QTest::newRow("17 bytes") << qint64(17) << 1 << 2;
    QTest::newRow("257 bytes") << qint64(257) << 1 << 3;
    QTest::newRow("65,536 bytes") << qint64(65536) << 4 << 4;
    QTest::newRow("65,537 bytes") << qint64(65537) << 1 << 5;
    QTest::newRow("131,072 bytes") << qint64(131072) << 4 << 5;
    QTest::newRow("configured wins") << qint64(16) << 6 << 6;
    // For 2^33 bytes the last row starts at 0x1fffffff0, which has nine digits.
    QTest::newRow("above 4 GiB") << (qint64(1) << 33) << 4 << 9;
}

void TestHexLayout::dumpAddressWidthRule()
{
    QFETCH(qint64, size);
    QFETCH(int, configured);
    QFETCH(int, expected);
    QCOMPARE(ReadableDump::addressWidth(size, configured), expected);
}

QTEST_GUILESS_MAIN(TestHexLayout)
#include "tst_hexlayout.moc"
