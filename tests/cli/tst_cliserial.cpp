// chipquill-cli on the serial EEPROMs without an ID (93Cxx, 25xx/95xx), as a user runs it
// through the launcher: a write and a read back of the same range, the word order of a x16
// image, block protection and an empty socket.
#include "clirun.h"
#include "testsupport.h"

#include <QtTest>

using namespace CliRun;

class TestCliSerial : public QObject, private ScratchFiles
{
    Q_OBJECT

private slots:
    void writeThenRead_data();
    void writeThenRead();
    void detect_data();
    void detect();
};

namespace {

QByteArray swappedWords(QByteArray bytes)
{
    for (int i = 0; i + 1 < bytes.size(); i += 2)
        std::swap(bytes.data()[i], bytes.data()[i + 1]);
    return bytes;
}

} // namespace

// Each row writes a random image into a range of a chip holding other random bytes, then
// reads the range back in a second run on the chip as the first left it. A refused write
// leaves every byte of the chip as it was.
void TestCliSerial::writeThenRead_data()
{
    QTest::addColumn<QStringList>("launcher");
    QTest::addColumn<QStringList>("chip"); // -c and its options, for the write and the read
    QTest::addColumn<QStringList>("range");
    QTest::addColumn<int>("chipSize");
    QTest::addColumn<QStringList>("writeOnly"); // options of the write alone
    QTest::addColumn<QStringList>("readOnly");  // options of the read alone
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("says"); // on standard error of the write
    QTest::addColumn<bool>("swapped");    // the read gives the file's bytes pairwise swapped

    const QStringList none;
    const QStringList x8{"-c", "93C66", "--org", "8"};
    const QStringList x16{"-c", "93C66", "--org", "16"};
    const QStringList little{"--word-order", "little"};
    QTest::newRow("93C66 x8") << QStringList{"--chip", "93c66", "--org", "8"} << x8
                              << QStringList{"--offset", "0x101", "--length", "0x11"} << 512 << none
                              << none << 0 << QByteArray("written") << false;
    QTest::newRow("93C66 x16") << QStringList{"--chip", "93c66", "--org", "16"} << x16 << none
                               << 512 << none << none << 0 << QByteArray("words written") << false;
    QTest::newRow("93C66 x16, read little-endian")
        << QStringList{"--chip", "93c66", "--org", "16"} << x16
        << QStringList{"--offset", "0x40", "--length", "0x40"} << 512 << none << little << 0
        << QByteArray("words written") << true;
    QTest::newRow("93C66 x16, written little-endian")
        << QStringList{"--chip", "93c66", "--org", "16"} << x16
        << QStringList{"--offset", "0x40", "--length", "0x40"} << 512 << little << none << 0
        << QByteArray("words written") << true;
    QTest::newRow("M95160") << QStringList{"--chip", "m95160"} << QStringList{"-c", "M95160"}
                            << QStringList{"--offset", "0x1f0", "--length", "0x30"} << 2048 << none
                            << none << 0 << QByteArray("2 pages written") << false;
    QTest::newRow("25LC1024, 3 address bytes")
        << QStringList{"--chip", "25lc1024"} << QStringList{"-c", "25LC1024"}
        << QStringList{"--offset", "0x1ff00", "--length", "0x100"} << 131072 << none << none << 0
        << QByteArray("1 page written") << false;
    QTest::newRow("25xx protected")
        << QStringList{"--chip", "m95160", "--block-protect"} << QStringList{"-c", "M95160"}
        << QStringList{"--length", "0x20"} << 2048 << none << none << 10
        << QByteArray("--unprotect") << false;
    QTest::newRow("25xx protected, --unprotect")
        << QStringList{"--chip", "m95160", "--block-protect"} << QStringList{"-c", "M95160"}
        << QStringList{"--length", "0x20"} << 2048 << QStringList{"--unprotect"} << none << 0
        << QByteArray("1 page written") << false;
    QTest::newRow("93Cxx empty socket")
        << QStringList{"--chip", "93c66", "--org", "16", "--empty-socket"} << x16 << none << 512
        << none << none << 5 << QByteArray() << false;
}

void TestCliSerial::writeThenRead()
{
    QFETCH(QStringList, launcher);
    QFETCH(QStringList, chip);
    QFETCH(QStringList, range);
    QFETCH(int, chipSize);
    QFETCH(QStringList, writeOnly);
    QFETCH(QStringList, readOnly);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, says);
    QFETCH(bool, swapped);

    const QByteArray before = TestSupport::randomBytes(chipSize, 60);
    save(QStringLiteral("before.bin"), before);
    const int length =
        range.contains(QStringLiteral("--length"))
            ? range.at(range.indexOf(QStringLiteral("--length")) + 1).toInt(nullptr, 16)
            : chipSize;
    const QByteArray file = TestSupport::randomBytes(length, 61);
    save(QStringLiteral("file.bin"), file);

    const Run written =
        launch(launcher + QStringList{"--image", path(QStringLiteral("before.bin")), "--save-image",
                                      path(QStringLiteral("after.bin"))},
               QStringList{"write", "--no-backup", "-i", path(QStringLiteral("file.bin"))} + chip +
                   range + writeOnly);
    QVERIFY2(!written.err.contains("protocol fault"), written.err.constData());
    QVERIFY2(written.exitCode == exitCode, written.err.constData());
    QVERIFY2(written.err.contains(says), written.err.constData());
    if (exitCode != 0) {
        // Refused before a byte moved: no progress, no count, the chip as it was.
        QVERIFY2(!written.err.contains("written"), written.err.constData());
        const QByteArray after = load(QStringLiteral("after.bin"));
        QVERIFY(after == before || after == QByteArray("<missing>"));
        return;
    }

    launcher.removeOne(QStringLiteral("--block-protect"));
    const Run read = launch(launcher + QStringList{"--image", path(QStringLiteral("after.bin"))},
                            QStringList{"read", "-o", path(QStringLiteral("out.bin"))} + chip +
                                range + readOnly);
    QVERIFY2(read.exitCode == 0, read.err.constData());
    const QByteArray out = load(QStringLiteral("out.bin"));
    QCOMPARE(out.size(), file.size());
    QVERIFY(out == (swapped ? swappedWords(file) : file));
    QVERIFY(swapped == (out != file));
}

// detect after the flash's ID: a 25xx by its write-enable latch, its size from contents that
// differ; a 93Cxx is named as not looked for. Nothing is written either way.
void TestCliSerial::detect_data()
{
    QTest::addColumn<QStringList>("launcher");
    QTest::addColumn<int>("chipSize");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("says");
    QTest::newRow("25xx, 2 address bytes")
        << QStringList{"--chip", "m95160"} << 2048 << 0
        << QByteArray("25xx SPI EEPROM: its write-enable latch toggles (status 0x00)\n"
                      "2 address bytes; a read wraps after 2048 bytes");
    QTest::newRow("25xx, protection shown") << QStringList{"--chip", "25lc1024", "--block-protect"}
                                            << 131072 << 0 << QByteArray("(status 0x0c)");
    QTest::newRow("93Cxx") << QStringList{"--chip", "93c66", "--org", "16"} << 512 << 5
                           << QByteArray("93Cxx: not looked for");
}

void TestCliSerial::detect()
{
    QFETCH(QStringList, launcher);
    QFETCH(int, chipSize);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, says);
    const QByteArray before = TestSupport::randomBytes(chipSize, 62);
    save(QStringLiteral("before.bin"), before);
    const Run r = launch(launcher + QStringList{"--image", path(QStringLiteral("before.bin")),
                                                "--save-image", path(QStringLiteral("after.bin"))},
                         QStringList{"detect"});
    QVERIFY2(r.exitCode == exitCode, r.err.constData());
    QVERIFY2(r.out.contains(says), r.out.constData());
    QCOMPARE(load(QStringLiteral("after.bin")), before);
}

QTEST_GUILESS_MAIN(TestCliSerial)
#include "tst_cliserial.moc"
