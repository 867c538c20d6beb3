// Image files on every command that reads or writes one, flash and EEPROM alike: raw, Intel
// HEX and S-record by --format, name or content; a hex file's addresses are chip addresses;
// a broken or hostile file is refused with its line and exit code 8 before the chip is
// touched.
#include "clirun.h"
#include "files/checksums.h"
#include "files/imageformats.h"
#include "programmer/chipsizes.h"
#include "testsupport.h"

#include <QtTest>

using namespace CliRun;
using ImageFormats::writeIntelHex;
using ImageFormats::writeSRecord;

namespace {

constexpr int fileError = 8;
constexpr int sfdpSize = 2 << 20; // the sfdp-2m flash, found by -c auto
constexpr int w25q32Size = 4 << 20;

// Data records just below 2 GiB (a 04 record of 0x7FFF): 72 bytes of file.
const QByteArray farIntelHex(":020000047FFF7C\n:10FFF000000102030405060708090A0B0C0D0E0F89\n"
                             ":00000001FF\n");
// One S3 record at 256 MiB.
const QByteArray farSRecord("S31510000000000102030405060708090A0B0C0D0E0F62\nS70500000000FA\n");

QByteArray withSRecordEnd(QByteArray text, const QByteArray &end)
{
    text.replace("S9030000FC\n", end);
    return text;
}

} // namespace

class TestCliImages : public QObject, private ScratchFiles
{
    Q_OBJECT

private slots:
    void filesIn_data();
    void filesIn();
    void flashFilesOut_data();
    void flashFilesOut();
    void hostileFilesEveryReader_data();
    void hostileFilesEveryReader();
};

// write, verify and compare take the file as a chip image: the chip afterwards holds the
// range's bytes at the file's addresses (0xFF where no record gives one), or is untouched.
void TestCliImages::filesIn_data()
{
    QTest::addColumn<QString>("chip");     // the launcher's
    QTest::addColumn<QStringList>("args"); // FILE stands for the file's path
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("message"); // in standard error
    QTest::addColumn<int>("at");             // where the range begins
    QTest::addColumn<QByteArray>("range");   // the range's bytes afterwards; empty: untouched

    const QByteArray payload = TestSupport::randomBytes(200, 60);
    const QByteArray ihexAt20 = writeIntelHex(payload, 16, std::nullopt, 0x20);
    const QByteArray padded =
        QByteArray(0x20, char(0xff)) + payload + QByteArray(4096 - 0x20 - 200, char(0xff));
    QTest::newRow("flash: ihex by --format, a short range")
        << "w25q32" << QStringList{"write", "-c",   "w25q32",   "--format", "ihex",
                                   "-i",    "FILE", "--length", "4096",     "--pad"}
        << "fw.hex" << ihexAt20 << 0
        << QByteArray("fw.hex: 3896 bytes not in the file were filled with 0xFF: "
                      "0x0000-0x001F, 0x00E8-0x0FFF")
        << 0 << padded;
    QTest::newRow("flash: srec by content, its addresses are the chip's")
        << "w25q32" << QStringList{"write",    "-c",  "w25q32", "--offset", "0x10000",
                                   "--length", "200", "-i",     "FILE"}
        << "fw.txt" << writeSRecord(payload, 16, std::nullopt, 0x10000) << 0 << QByteArray()
        << 0x10000 << payload;
    QTest::newRow("flash: ihex by name, auto")
        << "sfdp-2m" << QStringList{"write", "-c", "auto", "--length", "4096", "-i", "FILE"}
        << "fw.ihx" << ihexAt20 << 0 << QByteArray("fw.ihx: 3896 bytes") << 0 << padded;
    QTest::newRow("flash: ihex 04 records beyond 64 KiB")
        << "sfdp-2m" << QStringList{"write",    "-c",  "auto", "--offset", "0x1FFF00",
                                    "--length", "256", "-i",   "FILE"}
        << "top.hex" << writeIntelHex(payload.left(100), 16, std::nullopt, 0x1FFF00) << 0
        << QByteArray("156 bytes not in the file") << 0x1FFF00
        << payload.left(100) + QByteArray(156, char(0xff));
    QTest::newRow("flash: broken record refused")
        << "w25q32" << QStringList{"write", "-c", "w25q32", "--length", "4096", "-i", "FILE"}
        << "fw.hex" << QByteArray(ihexAt20).replace(":10003000", ":10003100") << fileError
        << QByteArray("fw.hex: Line 2: the checksum is ") << 0 << QByteArray();
    QTest::newRow("flash: beyond the chosen part")
        << "w25q32" << QStringList{"write", "-c", "w25q32", "-i", "FILE"} << "fw.hex"
        << writeIntelHex(payload, 16, std::nullopt, 0x500000) << fileError
        << QByteArray("Line 2: the bytes at 0x500000-0x50000F lie beyond the 4194304 bytes") << 0
        << QByteArray();
    QTest::newRow("flash: beyond the part found")
        << "sfdp-2m" << QStringList{"write", "-c", "auto", "-i", "FILE"} << "fw.s28"
        << writeSRecord(payload, 16, std::nullopt, 0x300000) << fileError
        << QByteArray("fw.s28: Line 1: the bytes at 0x300000-0x30000F lie beyond the 2097152 "
                      "bytes")
        << 0 << QByteArray();
    QTest::newRow("flash: verify a hex file")
        << "sfdp-2m"
        << QStringList{"verify", "-c", "auto", "--offset", "0x20", "--length", "200", "-i", "FILE"}
        << "fw.hex"
        << writeIntelHex(TestSupport::randomBytes(sfdpSize, 61).mid(0x20, 200), 16, std::nullopt,
                         0x20)
        << 0 << QByteArray() << 0 << QByteArray();
    QTest::newRow("flash: compare an srec file, S9 with data")
        << "w25q32" << QStringList{"compare", "-c", "w25q32", "-i", "FILE"} << "fw.srec"
        << withSRecordEnd(writeSRecord(payload), "S9050000AABB95\n") << fileError
        << QByteArray("Line 15: an S9 record must hold no data bytes, this one holds 2.") << 0
        << QByteArray();
    QTest::newRow("eeprom: ihex at its addresses")
        << "24c02" << QStringList{"write", "-c", "24c02", "-i", "FILE"} << "in.hex"
        << writeIntelHex(payload.left(16), 16, std::nullopt, 0x40) << 0
        << QByteArray("in.hex: 64 bytes not in the file were filled with 0xFF: 0x0000-0x003F; "
                      "176 bytes after its last record")
        << 0 << QByteArray(0x40, char(0xff)) + payload.left(16) + QByteArray(176, char(0xff));
}

void TestCliImages::filesIn()
{
    QFETCH(QString, chip);
    QFETCH(QStringList, args);
    QFETCH(QString, fileName);
    QFETCH(QByteArray, file);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, message);
    QFETCH(int, at);
    QFETCH(QByteArray, range);
    const int size = chip == "24c02" ? 256 : chip == "sfdp-2m" ? sfdpSize : w25q32Size;
    const QByteArray before = TestSupport::randomBytes(size, 61);
    save("before.bin", before);
    save(fileName, file);
    args.replaceInStrings(QRegularExpression("^FILE$"), path(fileName));
    const Run r = launch(
        {"--chip", chip, "--image", path("before.bin"), "--save-image", path("after.bin")}, args);
    QVERIFY2(!r.err.contains("protocol fault"), r.err.constData());
    QVERIFY2(r.exitCode == exitCode, r.err.constData());
    QVERIFY2(r.err.contains(message), r.err.constData());
    QByteArray expected = before;
    if (!range.isEmpty())
        expected.replace(at, range.size(), range);
    QVERIFY(load("after.bin") == expected);
}

// read writes the format the name or --format asks for, at the range's chip addresses.
void TestCliImages::flashFilesOut_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("fileName"); // empty: standard output
    QTest::addColumn<QByteArray>("expected");

    const QByteArray chip = TestSupport::randomBytes(sfdpSize, 62);
    QTest::newRow("ihex by name, 04 records")
        << QStringList{"--offset", "0x10FF0", "--length", "64"} << "back.hex"
        << writeIntelHex(chip.mid(0x10FF0, 64), 16, std::nullopt, 0x10FF0);
    QTest::newRow("srec by name") << QStringList{"--offset", "0x100", "--length", "48"}
                                  << "back.s19"
                                  << writeSRecord(chip.mid(0x100, 48), 16, std::nullopt, 0x100);
    QTest::newRow("srec to standard output") << QStringList{"--length", "32", "--format", "srec"}
                                             << QString() << writeSRecord(chip.left(32));
    QTest::newRow("raw by --format under a hex name")
        << QStringList{"--length", "32", "--format", "bin"} << "raw.hex" << chip.left(32);
    QTest::newRow("raw by default") << QStringList{"--length", "32"} << "back.dat" << chip.left(32);
}

void TestCliImages::flashFilesOut()
{
    QFETCH(QStringList, options);
    QFETCH(QString, fileName);
    QFETCH(QByteArray, expected);
    save("chip.bin", TestSupport::randomBytes(sfdpSize, 62));
    const Run r =
        launch({"--chip", "sfdp-2m", "--image", path("chip.bin")},
               QStringList{"read", "-c", "auto", "-o", fileName.isEmpty() ? "-" : path(fileName)} +
                   options);
    QVERIFY2(r.exitCode == 0, r.err.constData());
    QCOMPARE(fileName.isEmpty() ? r.out : load(fileName), expected);
}

// Files built to cost memory or to slip through: every command that reads a file refuses
// them the same way, naming the line, before any chip is touched.
void TestCliImages::hostileFilesEveryReader_data()
{
    QTest::addColumn<QStringList>("args"); // FILE stands for the file's path
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("message");

    const QByteArray good = writeIntelHex(TestSupport::randomBytes(32, 63));
    const QByteArray overlapping =
        good.left(good.indexOf('\n') + 1) + good; // the first record twice
    const QByteArray endWithData = QByteArray(good).replace(":00000001FF", ":02000001ABCD85");
    // checksum: the largest chip of any family; -c auto: the largest flash.
    const QByteArray farBeyond("Line 2: the bytes at 0x7FFFFFF0-0x7FFFFFFF lie beyond the ");
    const QByteArray farBeyondAny = farBeyond + QByteArray::number(largestChipSize());
    const QByteArray farBeyondFlash = farBeyond + QByteArray::number(largestFlashSize());
    const QStringList readers[] = {
        {"checksum", "-i", "FILE"},
        {"write", "-c", "w25q32", "-i", "FILE"},
        {"compare", "-c", "auto", "-i", "FILE"},
        {"verify", "-c", "24c02", "-i", "FILE"},
    };
    for (const QStringList &reader : readers) {
        const QString who = reader.join(' ').replace(" -i FILE", QString());
        const bool eeprom = reader.contains("24c02");
        const bool chosen = reader.contains("w25q32");
        const QByteArray beyond =
            eeprom   ? QByteArray("Line 2: the bytes at 0x7FFFFFF0-0x7FFFFFFF lie beyond the 256 "
                                    "bytes the image can hold.")
            : chosen ? QByteArray("Line 2: the bytes at 0x7FFFFFF0-0x7FFFFFFF lie beyond the "
                                  "4194304 bytes the image can hold.")
            : reader.contains("checksum") ? farBeyondAny
                                          : farBeyondFlash;
        QTest::addRow("%s: 04 record near 2 GiB", qPrintable(who))
            << reader << "far.hex" << farIntelHex << beyond;
        QTest::addRow("%s: S3 at 256 MiB", qPrintable(who))
            << reader << "far.s37" << farSRecord << QByteArray("Line 1: the bytes at 0x10000000");
        QTest::addRow("%s: overlap", qPrintable(who))
            << reader << "twice.hex" << overlapping
            << QByteArray("Line 2: the bytes at 0x0000-0x000F overlap an earlier record.");
        QTest::addRow("%s: broken by content, named .txt", qPrintable(who))
            << reader << "broken.txt" << QByteArray(good).replace(":10001000", ":10001100")
            << QByteArray("Line 2: the checksum is");
        QTest::addRow("%s: end record with data", qPrintable(who))
            << reader << "end.hex" << endWithData
            << QByteArray("Line 3: a type 01 record must hold 0 data bytes, this one holds 2.");
    }
}

void TestCliImages::hostileFilesEveryReader()
{
    QFETCH(QStringList, args);
    QFETCH(QString, fileName);
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, message);
    const QString chip = args.contains("24c02") ? "24c02" : "w25q32";
    const QByteArray before = TestSupport::randomBytes(chip == "24c02" ? 256 : w25q32Size, 64);
    save("before.bin", before);
    save(fileName, file);
    args.replaceInStrings(QRegularExpression("^FILE$"), path(fileName));
    const Run r = launch(
        {"--chip", chip, "--image", path("before.bin"), "--save-image", path("after.bin")}, args);
    QVERIFY2(r.exitCode == fileError, r.err.constData());
    QVERIFY2(r.err.contains(fileName.toUtf8() + ": " + message), r.err.constData());
    QCOMPARE(r.err.count("chipquill-cli:"), 1);
    QVERIFY(r.out.isEmpty());
    QVERIFY(load("after.bin") == before);
}

CHIPQUILL_TEST_MAIN(TestCliImages)
#include "tst_cliimages.moc"
