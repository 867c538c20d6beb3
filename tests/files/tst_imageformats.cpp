/*
 * Checks the Intel HEX, S-record and raw binary readers and writers against exact text. Each test
 * pairs a _data slot that builds named rows with a slot that fetches one row and compares. The
 * rows cover single records and whole files against fixed lines, decoding against images, gap
 * reports and start addresses, writer output fed back into decode, and broken files against their
 * exact error message. Further tests pin format choice by content, name and request, sparse
 * storage of far-apart records, joining of out-of-order records, and encoding streamed into a
 * sink. Every decode call passes a size limit, and bytes missing from a file read back as 0xFF.
 */
#include "files/imageformats.h"

#include <QRandomGenerator>
#include <QtTest>

using namespace ImageFormats;

// Intel HEX and S-record against the published worked examples, round trips through every
// address form, and the broken files each refused with the line to look at.
class TestImageFormats : public QObject
{
    Q_OBJECT

private slots:
    // Every _data slot adds columns and rows; QtTest runs the slot of the same name without the
    // suffix once per row, and QFETCH reads that row's values by column name.
    void recordsByteForByte_data();
    void recordsByteForByte();
    void workedExamplesParse_data();
    void workedExamplesParse();
    void roundTrip_data();
    void roundTrip();
    void brokenFiles_data();
    void brokenFiles();
    void formatByContent_data();
    void formatByContent();
    void formatOfAFile_data();
    void formatOfAFile();
    void farRecordsCostTheirBytes_data();
    void farRecordsCostTheirBytes();
    void recordsInAnyOrder();
    void streamedEncoding_data();
    void streamedEncoding();
};

namespace {

// Turns hex text such as "DEADBEEF" into the bytes it spells, which keeps the expected values
// short.
QByteArray h(const char *hex)
{
    return QByteArray::fromHex(hex);
}

// Builds count bytes running up from first, so counting(4, 2) gives 02 03 04 05; values past 255
// wrap through the char conversion.
QByteArray counting(int count, int first = 0)
{
    QByteArray bytes(count, Qt::Uninitialized);
    for (int i = 0; i < count; ++i)
        bytes[i] = char(first + i);
    return bytes;
}

} // namespace

void TestImageFormats::recordsByteForByte_data()
{
    QTest::addColumn<QByteArray>("made");
    QTest::addColumn<QByteArray>("expected");
    const QByteArray deadbeef = h("DEADBEEF");
    const QByteArray sixteen = counting(16);
    // Worked checksum: the length 0x10 plus the data 0 through 15 sum to 136, which is 0x88, and
    // the two's complement of that low byte is 0x78.
    QTest::newRow("ihex data") << intelHexRecord(0x00, 0, sixteen.constData(), 16)
                               << QByteArray(":10000000000102030405060708090A0B0C0D0E0F78\n");
    // The 04 record sets the upper 16 address bits to 0x0001; its bytes 02 00 00 04 00 01 sum to
    // 7, which gives checksum 0xF9.
    QTest::newRow("ihex linear base")
        << intelHexRecord(0x04, 0, h("0001").constData(), 2) << QByteArray(":020000040001F9\n");
    QTest::newRow("ihex high offset") << intelHexRecord(0x00, 0xfff0, deadbeef.constData(), 4)
                                      << QByteArray(":04FFF000DEADBEEFD5\n");
    // The end record has no data, and its bytes sum to 1, so the checksum is 0xFF.
    QTest::newRow("ihex end") << intelHexRecord(0x01, 0, nullptr, 0) << QByteArray(":00000001FF\n");
    // An S-record length counts the address, data and checksum bytes, here 2 + 3 + 1 = 6. The
    // checksum is the ones' complement of the byte sum: 06 + 48 + 44 + 52 is 0xE4, and its
    // complement is 0x1B.
    QTest::newRow("S0 header") << sRecord(0, 0, "HDR", 3) << QByteArray("S00600004844521B\n");
    QTest::newRow("S1 data") << sRecord(1, 0, sixteen.constData(), 16)
                             << QByteArray("S1130000000102030405060708090A0B0C0D0E0F74\n");
    // S2 uses a three-byte address, 01FFF0, so its length is 3 + 4 + 1 = 8.
    QTest::newRow("S2 data") << sRecord(2, 0x1fff0, deadbeef.constData(), 4)
                             << QByteArray("S20801FFF0DEADBEEFCF\n");
    // S5 carries the data-record count in its address field: 03 + 00 + 03 = 6, complemented to
    // 0xF9.
    QTest::newRow("S5 count") << sRecord(5, 3, nullptr, 0) << QByteArray("S5030003F9\n");
    QTest::newRow("S9 end") << sRecord(9, 0, nullptr, 0) << QByteArray("S9030000FC\n");

    // Whole files: the worked records come out of the writers in their places.
    QByteArray far(0x1fff4, char(0xff));
    // The image is 0x1FFF4 bytes, all 0xFF except DEADBEEF in the last four, so its last data
    // lands at offset 0xFFF0 of the second 64 KiB block.
    far.replace(0x1fff0, 4, deadbeef);
    const QByteArray farHex = writeIntelHex(far);
    // The last 32 characters must be exactly the data record at 0xFFF0 and the end record, which
    // are 20 and 12 characters long.
    QTest::newRow("ihex file tail")
        << farHex.right(32) << QByteArray(":04FFF000DEADBEEFD5\n:00000001FF\n");
    // Somewhere before that, the writer must announce block 0x0001 with a complete 16-character 04
    // record.
    QTest::newRow("ihex file announces the upper block")
        << QByteArray(farHex.mid(farHex.indexOf(":020000040001")).left(16))
        << QByteArray(":020000040001F9\n");
    QTest::newRow("ihex file of 16 bytes")
        << writeIntelHex(sixteen)
        << QByteArray(":10000000000102030405060708090A0B0C0D0E0F78\n:00000001FF\n");
    // The count record says one data record: 03 + 00 + 01 = 4, complemented to 0xFB. No S0 header
    // is expected here.
    QTest::newRow("srec file of 16 bytes")
        << writeSRecord(sixteen)
        << QByteArray("S1130000000102030405060708090A0B0C0D0E0F74\nS5030001FB\nS9030000FC\n");
}

void TestImageFormats::recordsByteForByte()
{
    QFETCH(QByteArray, made);
    QFETCH(QByteArray, expected);
    QCOMPARE(made, expected);
}

void TestImageFormats::workedExamplesParse_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("image");
    QTest::addColumn<QString>("gaps");
    QTest::addColumn<qint64>("start"); // -1: none

    // This is the same image as in recordsByteForByte_data, now expected from decoding a file that
    // holds only its last four bytes.
    QByteArray far(0x1fff4, char(0xff));
    far.replace(0x1fff0, 4, h("DEADBEEF"));
    // The image is 32 counting bytes from the two S1 records, then 0xFF fill up to 0x1FFF0, then
    // the S2 record's four bytes.
    QByteArray three = counting(32) + QByteArray(0x1fff0 - 32, char(0xff)) + h("DEADBEEF");
    QTest::newRow("ihex 16 bytes") << int(Format::IntelHex)
                                   << QByteArray(":10000000000102030405060708090A0B0C0D0E0F78\n"
                                                 ":00000001FF\n")
                                   << counting(16) << QString() << qint64(-1);
    // Blank lines and CRLF endings are skipped, and everything below 0x1FFF0, which is 131056
    // bytes, is reported as filled.
    QTest::newRow("ihex beyond 64 KiB, CRLF, blank lines")
        << int(Format::IntelHex)
        << QByteArray("\r\n:020000040001F9\r\n:04FFF000DEADBEEFD5\r\n\r\n:00000001FF\r\n") << far
        << QStringLiteral("131056 bytes not in the file were filled with 0xFF: 0x0000-0x1FFEF")
        << qint64(-1);
    // The 02 record gives segment 0x1000, and 16 times that is base 0x10000. The byte 42 at offset
    // 5 therefore lands at 0x10005, and the 03 record's four bytes come back as the start
    // 0x01020304.
    QTest::newRow("ihex segment base and start")
        << int(Format::IntelHex)
        << QByteArray(":020000021000EC\n:0400000301020304EF\n:0100050042B8\n:00000001FF\n")
        << QByteArray(0x10005, char(0xff)) + h("42")
        << QStringLiteral("65541 bytes not in the file were filled with 0xFF: 0x0000-0x10004")
        << qint64(0x01020304);
    // The S9 record's address 0000 becomes start 0, and the gap begins at 0x20, where the two S1
    // records stop.
    QTest::newRow("srec header, S1, S2, count, end")
        << int(Format::SRecord)
        << QByteArray("S00600004844521B\nS1130000000102030405060708090A0B0C0D0E0F74\n"
                      "S1130010101112131415161718191A1B1C1D1E1F64\nS20801FFF0DEADBEEFCF\n"
                      "S5030003F9\nS9030000FC\n")
        << three
        << QStringLiteral("131024 bytes not in the file were filled with 0xFF: 0x0020-0x1FFEF")
        << qint64(0);
}

void TestImageFormats::workedExamplesParse()
{
    QFETCH(int, format);
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, image);
    QFETCH(QString, gaps);
    QFETCH(qint64, start);
    // The 16 MiB limit leaves room for every row here.
    const Decoded decoded = decode(Format(format), text, 1 << 24);
    QVERIFY2(decoded.ok, qPrintable(decoded.error));
    QCOMPARE(decoded.image(), image);
    QCOMPARE(describeGaps(decoded), gaps);
    // A decode without a start record leaves start empty, and that case is mapped to -1 to match
    // the column.
    QCOMPARE(decoded.start ? qint64(decoded.start->value) : -1, start);
}

void TestImageFormats::roundTrip_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("perLine");
    QTest::addColumn<QByteArray>("firstData"); // how the first data record begins
    QTest::addColumn<int>("linearRecords");    // ihex: 04 records in the file
    QTest::addColumn<int>("base");             // address of the first byte

    const int ihex = int(Format::IntelHex);
    const int srec = int(Format::SRecord);
    QTest::newRow("ihex 64 KiB, 16-bit addresses")
        << ihex << 0x10000 << 16 << QByteArray(":10000000") << 0 << 0;
    // One MiB is 16 blocks of 64 KiB. The rows expect one 04 record per block, the first block
    // included, once the data reaches past 64 KiB, and none when all of it fits below.
    QTest::newRow("ihex 1 MiB, 32 a line")
        << ihex << 0x100000 << 32 << QByteArray(":20000000") << 16 << 0;
    QTest::newRow("ihex 16 MiB, uneven end")
        << ihex << 0x1000000 - 5 << 16 << QByteArray(":10000000") << 256 << 0;
    // Starting at 0xFFF8, the first record holds only the 8 bytes up to the border; a 04 record
    // then moves to block 0x0001 for the other 8, which gives 2 such records.
    QTest::newRow("ihex across the 64 KiB border")
        << ihex << 16 << 16 << QByteArray(":08FFF800") << 2 << 0xfff8;
    QTest::newRow("srec 64 KiB, S1") << srec << 0x10000 << 16 << QByteArray("S1130000") << 0 << 0;
    // S2 length 0x24 is 3 address + 32 data + 1 checksum bytes.
    QTest::newRow("srec 1 MiB, S2") << srec << 0x100000 << 32 << QByteArray("S224000000") << 0 << 0;
    QTest::newRow("srec 16 MiB + 3, S3")
        << srec << 0x1000003 << 16 << QByteArray("S31500000000") << 0 << 0;
    // From 0x123 the first S1 record holds 13 bytes, length 0x10 = 2 + 13 + 1, and ends at 0x130.
    QTest::newRow("srec unaligned start")
        << srec << 100 << 16 << QByteArray("S1100123") << 0 << 0x123;
}

void TestImageFormats::roundTrip()
{
    QFETCH(int, format);
    QFETCH(int, size);
    QFETCH(int, perLine);
    QFETCH(QByteArray, firstData);
    QFETCH(int, linearRecords);
    QFETCH(int, base);
    QByteArray raw(size, '\0');
    QRandomGenerator rng{quint32(size)};
    // Fills whole 32-bit words only, so up to 3 trailing bytes stay zero when size is not a
    // multiple of 4.
    rng.fillRange(reinterpret_cast<quint32 *>(raw.data()), size / 4);
    // Sets the last byte to a fixed nonzero value, so an image such as 16 MiB - 5 does not end in
    // the zero bytes the words left.
    raw[size - 1] = '\x5a';
    // Every row writes the start value 0x1234 and expects it back.
    const StartAddress start{false, 0x1234};

    const QByteArray text = Format(format) == Format::IntelHex
                                ? writeIntelHex(raw, perLine, start, base)
                                : writeSRecord(raw, perLine, start, base);
    // Intel HEX rows count the 04 records. S-record rows with base 0 count lines: 64 KiB at 16 a
    // line gives 4096 data records, plus the count and end records, 4098 in all. An unaligned base
    // shortens the first record, so the line count is not checked then.
    if (Format(format) == Format::IntelHex)
        QCOMPARE(text.count(":02000004"), linearRecords);
    else if (base == 0) // data records, the count and the end
        QCOMPARE(text.count('\n'), (size + perLine - 1) / perLine + 2);
    // Finds the first record of the expected kind by its first three characters, then compares the
    // whole expected opening.
    const int first = text.indexOf(firstData.left(3));
    QCOMPARE(text.mid(first, firstData.size()), firstData);

    // The limit base + size is exactly what the image needs, so any stray byte beyond it would
    // fail the decode.
    const Decoded back = decode(Format(format), text, base + size);
    QVERIFY2(back.ok, qPrintable(back.error));
    QCOMPARE(back.image().size(), base + size);
    QVERIFY(back.image().mid(base) == raw);
    // Only the bytes below base are filled, because the writers cover every byte from base on.
    QCOMPARE(back.filledBytes(), qint64(base));
    QVERIFY(back.start);
    QCOMPARE(back.start->value, start.value);
}

void TestImageFormats::brokenFiles_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("error");

    const int ihex = int(Format::IntelHex);
    const int srec = int(Format::SRecord);
    const QByteArray good(":10000000000102030405060708090A0B0C0D0E0F78\n");
    const QByteArray end(":00000001FF\n");
    // Worked: 10 + 00 + 10 + 00 plus the data sum of 120 is 152, which is 0x98, and its two's
    // complement is 0x68, not the 0x77 written.
    QTest::newRow("ihex bad checksum")
        << ihex << good + ":10001000000102030405060708090A0B0C0D0E0F77\n" + end
        << "Line 2: the checksum is 77, the record's bytes give 68.";
    QTest::newRow("ihex bad length")
        << ihex << "\n" + good + ":0F000000000102030405060708090A0B0C0D0E0F79\n" + end
        << "Line 3: the length byte says 15 data bytes, the record holds 16.";
    QTest::newRow("ihex unknown type")
        << ihex << good + ":00000006FA\n" + end << "Line 2: unknown record type 06.";
    QTest::newRow("ihex odd digits") << ihex << good + ":00000001F\n"
                                     << "Line 2: the record has an odd number of hex digits.";
    QTest::newRow("ihex no hex digit") << ihex << good + ":0000000G01FF\n"
                                       << "Line 2: 'G' is not a hex digit.";
    // The record at 0x0005 falls inside the range 0x0000-0x000F of the first line.
    QTest::newRow("ihex overlap")
        << ihex << good + ":0100050042B8\n" + end
        << "Line 2: the bytes at 0x0005-0x0005 overlap an earlier record.";
    // After the 04 record, the next address is 0x10000, one past the 65536-byte limit that
    // brokenFiles passes to decode.
    QTest::newRow("ihex beyond the chip")
        << ihex << good + ":020000040001F9\n:0100000042BD\n" + end
        << "Line 3: the bytes at 0x10000-0x10000 lie beyond the 65536 bytes the image can hold.";
    QTest::newRow("ihex missing end record")
        << ihex << good << "The end-of-file record (:00000001FF) is missing.";
    QTest::newRow("ihex record after the end")
        << ihex << good + end + good << "Line 3: a record follows the end-of-file record.";
    QTest::newRow("ihex no colon") << ihex << "10000000000102030405060708090A0B0C0D0E0F78\n" + end
                                   << "Line 1: an Intel HEX record starts with ':'.";
    QTest::newRow("ihex end record with data")
        << ihex << good + ":02000001ABCD85\n"
        << "Line 2: a type 01 record must hold 0 data bytes, this one holds 2.";
    // The second record, at 0x0E-0x11, runs into the first at 0x10-0x13 even though the first lies
    // higher. Overlap is therefore checked against every earlier record, not only the one just
    // before.
    QTest::newRow("ihex overlap with a later stretch")
        << ihex << ":0400100001020304E2\n:04000E00AABBCCDDE0\n" + end
        << "Line 2: the bytes at 0x000E-0x0011 overlap an earlier record.";
    // Base 0x7FFF with offset 0xFFF0 puts the 16 bytes at 0x7FFFFFF0.
    QTest::newRow("ihex 04 record far beyond the chip")
        << ihex << ":020000047FFF7C\n:10FFF000000102030405060708090A0B0C0D0E0F89\n" + end
        << "Line 2: the bytes at 0x7FFFFFF0-0x7FFFFFFF lie beyond the 65536 bytes the image can "
           "hold.";
    QTest::newRow("ihex base record of wrong size")
        << ihex << ":03000004000100F8\n" + end
        << "Line 1: a type 04 record must hold 2 data bytes, this one holds 3.";

    const QByteArray s1("S1130000000102030405060708090A0B0C0D0E0F74\n");
    QTest::newRow("srec bad checksum") << srec << s1 + "S20801FFF0DEADBEEFCE\nS9030000FC\n"
                                       << "Line 2: the checksum is CE, the record's bytes give CF.";
    // 0x12 is 18, but 2 address, 16 data and 1 checksum bytes follow, which is 19.
    QTest::newRow("srec bad length")
        << srec << QByteArray("S1120000000102030405060708090A0B0C0D0E0F75\n")
        << "Line 1: the length byte says 18 bytes follow, the record holds 19.";
    QTest::newRow("srec unknown type") << srec << s1 + "S4030000FC\nS9030000FC\n"
                                       << "Line 2: unknown record type S4.";
    QTest::newRow("srec odd digits") << srec << s1 + "S9030000F\n"
                                     << "Line 2: the record has an odd number of hex digits.";
    QTest::newRow("srec overlap")
        << srec << s1 + s1 + "S9030000FC\n"
        << "Line 2: the bytes at 0x0000-0x000F overlap an earlier record.";
    QTest::newRow("srec beyond the chip")
        << srec << QByteArray("S20801FFF0DEADBEEFCF\nS9030000FC\n")
        << "Line 1: the bytes at 0x1FFF0-0x1FFF3 lie beyond the 65536 bytes the image can hold.";
    // The S9 length 05 covers 2 address bytes, 1 checksum byte and 2 more, which the message
    // counts as data.
    QTest::newRow("srec S9 with data")
        << srec << s1 + "S9050000AABB95\n"
        << "Line 2: an S9 record must hold no data bytes, this one holds 2.";
    QTest::newRow("srec S8 with data")
        << srec << s1 + "S80500000001F9\n"
        << "Line 2: an S8 record must hold no data bytes, this one holds 1.";
    // S7 has a four-byte address, so length 06 leaves one byte over.
    QTest::newRow("srec S7 with data")
        << srec << s1 + "S7060000000012E7\n"
        << "Line 2: an S7 record must hold no data bytes, this one holds 1.";
    QTest::newRow("srec S5 with data")
        << srec << s1 + "S504000133C7\nS9030000FC\n"
        << "Line 2: an S5 record must hold no data bytes, this one holds 1.";
    QTest::newRow("srec S3 far beyond the chip")
        << srec << QByteArray("S31510000000000102030405060708090A0B0C0D0E0F62\nS70500000000FA\n")
        << "Line 1: the bytes at 0x10000000-0x1000000F lie beyond the 65536 bytes the image can "
           "hold.";
    // s1 is the only data record before the S5, which claims 3.
    QTest::newRow("srec wrong count")
        << srec << s1 + "S5030003F9\nS9030000FC\n"
        << "Line 2: the count record says 3 data records, the file has 1 before it.";
    QTest::newRow("srec missing end record")
        << srec << s1 << "The end record (S7, S8 or S9) is missing.";
    QTest::newRow("binary larger than the chip")
        << int(Format::Binary) << QByteArray(65537, 'x')
        << "The file holds 65537 bytes, more than the 65536 the image can hold.";
}

void TestImageFormats::brokenFiles()
{
    QFETCH(int, format);
    QFETCH(QByteArray, text);
    QFETCH(QString, error);
    // Every row decodes against a 65536-byte limit, and a failed decode must also give an empty
    // image.
    const Decoded decoded = decode(Format(format), text, 65536);
    QVERIFY(!decoded.ok);
    QCOMPARE(decoded.error, error);
    QVERIFY(decoded.image().isEmpty());
}

void TestImageFormats::formatByContent_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<int>("format");
    // Only the first record needs to be whole; the cut-off ":000" after it still leaves the
    // content classed as Intel HEX.
    QTest::newRow("ihex") << QByteArray(":10000000000102030405060708090A0B0C0D0E0F78\n:000")
                          << int(Format::IntelHex);
    QTest::newRow("ihex after blank lines, CRLF")
        << QByteArray("\r\n\r\n:00000001FF\r\n") << int(Format::IntelHex);
    QTest::newRow("srec") << QByteArray("S00600004844521B\nS1") << int(Format::SRecord);
    // A colon and hex digits are not enough: a first record whose checksum fails makes the content
    // Binary.
    QTest::newRow("colon text, bad checksum") << QByteArray(":00000001FE\n") << int(Format::Binary);
    // S-records whose checksums are wrong are S text, not S-records.
    QTest::newRow("srec header, bad checksum")
        << QByteArray("S00600004844521C\nS1") << int(Format::Binary);
    QTest::newRow("srec data, bad checksum")
        << QByteArray("S1130000000102030405060708090A0B0C0D0E0F75\n") << int(Format::Binary);
    QTest::newRow("S text that is no record") << QByteArray("Some notes\n") << int(Format::Binary);
    // Raw bytes that begin with a colon byte but are not hex text stay Binary.
    QTest::newRow("raw bytes") << h("3a00ff10000001ff") << int(Format::Binary);
    // Empty input falls back to Binary.
    QTest::newRow("empty") << QByteArray() << int(Format::Binary);
}

void TestImageFormats::formatByContent()
{
    QFETCH(QByteArray, head);
    QFETCH(int, format);
    QCOMPARE(int(detectFormat(head)), format);
}

// Every reader takes a file the same way: the format asked for, the content, then the name
// for a file that starts like that name's records.
void TestImageFormats::formatOfAFile_data()
{
    QTest::addColumn<int>("asked"); // -1: none
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<int>("format");
    const QByteArray ihex(":10000000000102030405060708090A0B0C0D0E0F78\n");
    const QByteArray brokenIhex(":10000000000102030405060708090A0B0C0D0E0F00\n");
    const QByteArray srec("S1130000000102030405060708090A0B0C0D0E0F74\n");
    // A valid Intel HEX first record wins over a .bin name.
    QTest::newRow("content beats the name") << -1 << "a.bin" << ihex << int(Format::IntelHex);
    // A name decides only when the content starts the way that name's records do, here a colon
    // line with a bad checksum.
    QTest::newRow("broken hex by name") << -1 << "a.hex" << brokenIhex << int(Format::IntelHex);
    QTest::newRow("broken srec by name, blank line first")
        << -1 << "a.s19" << QByteArray("\nS1xx\n") << int(Format::SRecord);
    // A .hex name does not make raw bytes Intel HEX when they do not start with a colon.
    QTest::newRow("raw bytes named .hex") << -1 << "a.hex" << h("00ff3a") << int(Format::Binary);
    QTest::newRow("broken hex without a hex name")
        << -1 << "a.dat" << brokenIhex << int(Format::Binary);
    QTest::newRow("broken srec without an srec name")
        << -1 << "a.dat" << QByteArray("S1130000000102030405060708090A0B0C0D0E0F75\n")
        << int(Format::Binary);
    QTest::newRow("asked for beats all")
        << int(Format::SRecord) << "a.hex" << ihex << int(Format::SRecord);
    QTest::newRow("srec content, no name") << -1 << QString() << srec << int(Format::SRecord);
}

void TestImageFormats::formatOfAFile()
{
    QFETCH(int, asked);
    QFETCH(QString, name);
    QFETCH(QByteArray, head);
    QFETCH(int, format);
    // A negative row value means no format was asked for.
    const std::optional<Format> askedFormat =
        asked < 0 ? std::nullopt : std::optional<Format>(Format(asked));
    QCOMPARE(int(chooseFormat(askedFormat, name, head)), format);
}

// Records far apart cost their bytes, not the span between them: one 16-byte record just
// below 2 GiB or at 256 MiB is kept as 16 bytes, and read out by any range.
void TestImageFormats::farRecordsCostTheirBytes_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<qint64>("at");
    QTest::newRow("ihex 04 record 0x7FFF")
        << int(Format::IntelHex)
        << QByteArray(":020000047FFF7C\n:10FFF000000102030405060708090A0B0C0D0E0F89\n"
                      ":00000001FF\n")
        << qint64(0x7ffffff0);
    QTest::newRow("S3 at 256 MiB")
        << int(Format::SRecord)
        << QByteArray("S31510000000000102030405060708090A0B0C0D0E0F62\nS70500000000FA\n")
        << qint64(0x10000000);
}

void TestImageFormats::farRecordsCostTheirBytes()
{
    QFETCH(int, format);
    QFETCH(QByteArray, text);
    QFETCH(qint64, at);
    // The 4 GiB limit admits both addresses.
    const Decoded decoded = decode(Format(format), text, qint64(1) << 32);
    QVERIFY2(decoded.ok, qPrintable(decoded.error));
    QCOMPARE(decoded.segments.size(), 1);
    QCOMPARE(decoded.segments[0].address, at);
    QCOMPARE(decoded.segments[0].bytes, counting(16));
    // The segment's storage stays small although its address is near 2 GiB, so the span below it
    // is not allocated.
    QVERIFY(decoded.segments[0].bytes.capacity() < 4096);
    QCOMPARE(decoded.end(), at + 16);
    // The filled count is the whole span from 0 up to the record, which is at bytes.
    QCOMPARE(decoded.filledBytes(), at);
    // Reading 8 bytes from at - 4 gives four fill bytes of 0xFF and then the record's 00 01 02 03.
    QCOMPARE(decoded.bytes(at - 4, 8), h("FFFFFFFF00010203"));
    // A 32-byte window from at - 8 covers 8 fill bytes, the 16 record bytes, and then 8 more past
    // the end at at + 16.
    const QVector<Gap> gaps = gapsIn(decoded, at - 8, 32);
    QCOMPARE(gaps.size(), 2);
    QCOMPARE(gaps[0].start, at - 8);
    QCOMPARE(gaps[0].length, qint64(8));
    QCOMPARE(gaps[1].start, at + 16);
    QCOMPARE(gaps[1].length, qint64(8));
    // Fed block by block up to the record, never as one image of the range.
    qint64 fed = 0, largestBlock = 0, lastLength = 0;
    const char *last = nullptr;
    // Tracks the total fed, the largest block and the final block.
    forEachBlock(decoded, [&](const char *bytes, qint64 length) {
        fed += length;
        largestBlock = std::max(largestBlock, length);
        last = bytes;
        lastLength = length;
    });
    // The fill from 0 plus the record gives at + 16 bytes in total.
    QCOMPARE(fed, at + 16);
    // No block exceeds 64 KiB, so the fill up to near 2 GiB arrives in pieces.
    QVERIFY(largestBlock <= 64 * 1024);
    const QByteArray tail(last, int(lastLength));
    // The last block holds just the record's 16 bytes.
    QCOMPARE(tail, counting(16));
}

// Records out of address order join into one stretch when they touch.
void TestImageFormats::recordsInAnyOrder()
{
    // Records at 0x10, 0x08 and 0x0C arrive in that order, yet together they cover 0x08-0x13 with
    // no hole.
    const QByteArray text(":0400100001020304E2\n:0400080005060708DA\n:04000C00090A0B0CC6\n"
                          ":00000001FF\n");
    const Decoded decoded = decode(Format::IntelHex, text, 256);
    QVERIFY2(decoded.ok, qPrintable(decoded.error));
    QCOMPARE(decoded.segments.size(), 1);
    QCOMPARE(decoded.segments[0].address, qint64(8));
    // The image starts at 0, so 8 fill bytes come before the joined 12.
    QCOMPARE(decoded.image(), QByteArray(8, char(0xff)) + h("05060708090A0B0C01020304"));
    QCOMPARE(describeGaps(decoded),
             QStringLiteral("8 bytes not in the file were filled with 0xFF: 0x0000-0x0007"));
}

// Builds main without an application object and runs every slot.
QTEST_APPLESS_MAIN(TestImageFormats)
// A file written a block at a time is the same text as the one made whole, however the
// blocks fall; a sink that refuses a block ends the writing.
void TestImageFormats::streamedEncoding_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("size");
    QTest::addColumn<qint64>("base");
    QTest::newRow("ihex, 04 records, several blocks") << int(Format::IntelHex) << 900000 << 0ll;
    QTest::newRow("srec S2, several blocks") << int(Format::SRecord) << 900000 << 0ll;
    // Base 0x1000008 lies above 0xFFFFFF, beyond what a three-byte S2 address can hold, so S3
    // records are needed.
    QTest::newRow("srec S3 from a base") << int(Format::SRecord) << 70000 << 0x1000008ll;
    QTest::newRow("ihex, small") << int(Format::IntelHex) << 20 << 0ll;
    // Raw output is the image bytes themselves.
    QTest::newRow("raw") << int(Format::Binary) << 5000 << 0ll;
}

void TestImageFormats::streamedEncoding()
{
    QFETCH(int, format);
    QFETCH(int, size);
    QFETCH(qint64, base);
    QByteArray image(size, Qt::Uninitialized);
    // Every row's size is a multiple of 4, so the words fill the whole image; seed 7 gives the
    // same bytes on each run.
    QRandomGenerator(7).fillRange(reinterpret_cast<quint32 *>(image.data()), size / 4);
    const StartAddress start{false, 0x1234};
    // The whole-text encode is the reference that the streamed output must equal.
    const QByteArray whole = encode(Format(format), image, start, base);

    QByteArray streamed;
    int blocks = 0;
    // Each sink call appends its block and accepts it; encode returns true once every block has
    // been taken.
    QVERIFY(encode(
        Format(format),
        [&](const char *bytes, qint64 length) {
            ++blocks;
            streamed.append(bytes, int(length));
            return true;
        },
        image.constData(), image.size(), start, base));
    QCOMPARE(streamed, whole);
    // Requires at least one block per 2 MiB (2 << 20) of text, plus one; text of 2,500,000 bytes
    // must arrive in 2 blocks or more.
    QVERIFY(blocks >= whole.size() / (2 << 20) + 1);

    int offered = 0;
    QVERIFY(!encode(
        Format(format),
        [&](const char *, qint64) {
            ++offered;
            return false;
        },
        image.constData(), image.size(), start, base));
    // The first refusal stops encode, so the sink is offered exactly one block and encode returns
    // false.
    QCOMPARE(offered, 1);
}

#include "tst_imageformats.moc"
