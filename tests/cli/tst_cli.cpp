// chipquill-cli as a user runs it, through the launcher against the virtual adapter: images
// round-trip byte for byte, standard input and output, sizes that do not fit, a missing
// adapter, several adapters, and Ctrl+C in the middle of a write.
#include "files/checksums.h"
#include "files/imageformats.h"
#include "testsupport.h"

#include <QtTest>

namespace {

struct Run
{
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Runs chipquill-virtual with launcherArgs, then chipquill-cli with cliArgs.
Run launch(const QStringList &launcherArgs, const QStringList &cliArgs,
           const QByteArray &input = QByteArray())
{
    QProcess p;
    p.start(QStringLiteral(CHIPQUILL_VIRTUAL),
            launcherArgs + QStringList{QStringLiteral("--"), QStringLiteral(CHIPQUILL_CLI)} +
                cliArgs);
    p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(120000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
            p.readAllStandardError()};
}

constexpr int usage = 2;
constexpr int adapterNotFound = 3;
constexpr int interrupted = 130;

} // namespace

class TestCli : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void roundTrip_data();
    void roundTrip();
    void standardInputAndOutput();
    void sizeMismatch_data();
    void sizeMismatch();
    void hexFilesIn_data();
    void hexFilesIn();
    void hexFilesOut_data();
    void hexFilesOut();
    void checksums_data();
    void checksums();
    void compareListsFirstDifferences_data();
    void compareListsFirstDifferences();
    void usageErrors_data();
    void usageErrors();
    void adapterMissing();
    void deviceChoosesAdapter();
    void interruptedWriteLeavesWholePages();
    void listShowsEveryChip();
    void chipChecksExitCodes_data();
    void chipChecksExitCodes();

private:
    QString path(const QString &name) const { return m_dir.filePath(name); }
    void save(const QString &name, const QByteArray &data)
    {
        QFile f(path(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(data);
    }
    QByteArray load(const QString &name)
    {
        QFile f(path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    QTemporaryDir m_dir;
};

void TestCli::initTestCase()
{
    QVERIFY(m_dir.isValid());
}

void TestCli::roundTrip_data()
{
    QTest::addColumn<QString>("chip");
    QTest::addColumn<int>("size");
    QTest::newRow("small") << "24c02" << 256;
    QTest::newRow("large") << "24c512" << 65536;
}

void TestCli::roundTrip()
{
    QFETCH(QString, chip);
    QFETCH(int, size);
    const QByteArray image = TestSupport::randomBytes(size, uint(size));
    save(QStringLiteral("in.bin"), image);

    const Run w = launch({QStringLiteral("--chip"), chip, QStringLiteral("--save-image"),
                          path(QStringLiteral("chip.bin"))},
                         {QStringLiteral("write"), QStringLiteral("-c"), chip.toUpper(),
                          QStringLiteral("-i"), path(QStringLiteral("in.bin"))});
    QCOMPARE(w.exitCode, 0);
    QVERIFY2(w.err.isEmpty(), w.err.constData()); // not a terminal: no progress, no summary
    QCOMPARE(load(QStringLiteral("chip.bin")), image);

    const Run r = launch(
        {QStringLiteral("--chip"), chip, QStringLiteral("--image"), path(QStringLiteral("in.bin"))},
        {QStringLiteral("read"), QStringLiteral("-c"), chip, QStringLiteral("-o"),
         path(QStringLiteral("out.bin"))});
    QCOMPARE(r.exitCode, 0);
    QVERIFY2(r.err.isEmpty(), r.err.constData());
    QCOMPARE(load(QStringLiteral("out.bin")), image);
}

void TestCli::standardInputAndOutput()
{
    const QByteArray image = TestSupport::randomBytes(4096, 3);
    const Run w = launch({QStringLiteral("--chip"), QStringLiteral("24c32"),
                          QStringLiteral("--save-image"), path(QStringLiteral("chip.bin"))},
                         {QStringLiteral("write"), QStringLiteral("-c"), QStringLiteral("24c32"),
                          QStringLiteral("-i"), QStringLiteral("-")},
                         image);
    QCOMPARE(w.exitCode, 0);
    QCOMPARE(load(QStringLiteral("chip.bin")), image);

    const Run r =
        launch({QStringLiteral("--chip"), QStringLiteral("24c32"), QStringLiteral("--image"),
                path(QStringLiteral("chip.bin"))},
               {QStringLiteral("read"), QStringLiteral("-c"), QStringLiteral("24c32"),
                QStringLiteral("--offset"), QStringLiteral("0x100"), QStringLiteral("--length"),
                QStringLiteral("1000"), QStringLiteral("-o"), QStringLiteral("-")});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.out, image.mid(0x100, 1000));
}

// An image that does not fit the range changes nothing unless --pad or --truncate says how.
void TestCli::sizeMismatch_data()
{
    QTest::addColumn<int>("imageSize");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("message");

    QTest::newRow("short refused") << 100 << QStringList() << usage << QByteArray("--pad");
    QTest::newRow("short padded") << 100 << QStringList{QStringLiteral("--pad")} << 0
                                  << QByteArray();
    QTest::newRow("long refused") << 300 << QStringList{QStringLiteral("--pad")} << usage
                                  << QByteArray("--truncate");
    QTest::newRow("long truncated")
        << 300 << QStringList{QStringLiteral("--truncate")} << 0 << QByteArray();
    QTest::newRow("empty image padded")
        << 0 << QStringList{QStringLiteral("--pad")} << 0 << QByteArray();
}

void TestCli::sizeMismatch()
{
    QFETCH(int, imageSize);
    QFETCH(QStringList, options);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, message);
    const QByteArray before = TestSupport::randomBytes(256, 4);
    const QByteArray image = TestSupport::randomBytes(imageSize, 5);
    save(QStringLiteral("before.bin"), before);
    save(QStringLiteral("odd.bin"), image);

    const Run w =
        launch({QStringLiteral("--chip"), QStringLiteral("24c02"), QStringLiteral("--image"),
                path(QStringLiteral("before.bin")), QStringLiteral("--save-image"),
                path(QStringLiteral("chip.bin"))},
               QStringList{QStringLiteral("write"), QStringLiteral("-c"), QStringLiteral("24c02"),
                           QStringLiteral("-i"), path(QStringLiteral("odd.bin"))} +
                   options);

    QCOMPARE(w.exitCode, exitCode);
    if (exitCode != 0) {
        QCOMPARE(w.err.count('\n'), 1);
        QVERIFY2(w.err.contains(message), w.err.constData());
        QCOMPARE(load(QStringLiteral("chip.bin")), before);
    } else {
        QByteArray expected = image.left(256);
        expected.append(QByteArray(256 - expected.size(), char(0xFF)));
        QCOMPARE(load(QStringLiteral("chip.bin")), expected);
    }
}

// Intel HEX and S-record images: recognised by --format, extension or content; addresses
// are chip addresses, bytes no record gives are written as 0xFF and reported; a broken file
// leaves the chip as it was.
void TestCli::hexFilesIn_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("message"); // in standard error

    const QByteArray payload = TestSupport::randomBytes(200, 40);
    const QByteArray ihex = ImageFormats::writeIntelHex(payload, 16, std::nullopt, 0x20);
    const QByteArray srec = ImageFormats::writeSRecord(payload, 32, std::nullopt, 0x20);
    const QStringList none;
    const QByteArray filled("in.hex: 32 bytes not in the file were filled with 0xFF: "
                            "0x0000-0x001F; 24 bytes after its last record");
    QTest::newRow("ihex by extension") << "in.hex" << ihex << none << 0 << filled;
    QTest::newRow("srec by extension") << "in.s19" << srec << none << 0 << QByteArray("0x001F");
    QTest::newRow("srec by content") << "in.txt" << srec << none << 0 << QByteArray("0x001F");
    QTest::newRow("ihex by --format")
        << "in.bin" << ihex << QStringList{QStringLiteral("--format"), QStringLiteral("ihex")} << 0
        << QByteArray("0x001F");
    QTest::newRow("quiet") << "in.hex" << ihex << QStringList{QStringLiteral("-q")} << 0
                           << QByteArray();
    QByteArray broken = ihex;
    broken[broken.indexOf('\n', 50) - 1] = '0'; // the second record's checksum
    QTest::newRow("bad checksum") << "in.hex" << broken << none << 8
                                  << QByteArray("in.hex: Line 2: the checksum is ");
    QTest::newRow("beyond the chip")
        << "in.hex" << ImageFormats::writeIntelHex(payload, 16, std::nullopt, 0x80) << none << 8
        << QByteArray("lie beyond the 256 bytes");
    QTest::newRow("unknown format")
        << "in.hex" << ihex << QStringList{QStringLiteral("--format"), QStringLiteral("elf")}
        << usage << QByteArray("unknown format 'elf'");
}

void TestCli::hexFilesIn()
{
    QFETCH(QString, fileName);
    QFETCH(QByteArray, file);
    QFETCH(QStringList, options);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, message);
    const QByteArray before = TestSupport::randomBytes(256, 41);
    save(QStringLiteral("before.bin"), before);
    save(fileName, file);

    const Run w =
        launch({QStringLiteral("--chip"), QStringLiteral("24c02"), QStringLiteral("--image"),
                path(QStringLiteral("before.bin")), QStringLiteral("--save-image"),
                path(QStringLiteral("chip.bin"))},
               QStringList{QStringLiteral("write"), QStringLiteral("-c"), QStringLiteral("24c02"),
                           QStringLiteral("-i"), path(fileName)} +
                   options);
    QVERIFY2(w.exitCode == exitCode, w.err.constData());
    if (message.isEmpty())
        QVERIFY2(w.err.isEmpty(), w.err.constData());
    else
        QVERIFY2(w.err.contains(message), w.err.constData());
    if (exitCode != 0) {
        QCOMPARE(w.err.count('\n'), 1);
        QCOMPARE(load(QStringLiteral("chip.bin")), before);
        return;
    }
    const QByteArray expected = QByteArray(0x20, char(0xff)) + TestSupport::randomBytes(200, 40) +
                                QByteArray(24, char(0xff));
    QCOMPARE(load(QStringLiteral("chip.bin")), expected);
}

void TestCli::hexFilesOut_data()
{
    QTest::addColumn<QStringList>("options"); // the output's options
    QTest::addColumn<QString>("fileName");    // empty: standard output
    QTest::addColumn<QByteArray>("expected");

    const QByteArray chip = TestSupport::randomBytes(256, 42);
    QTest::newRow("ihex by extension")
        << QStringList() << QStringLiteral("out.hex") << ImageFormats::writeIntelHex(chip);
    QTest::newRow("srec by extension, range keeps its addresses")
        << QStringList{QStringLiteral("--offset"), QStringLiteral("0x90"),
                       QStringLiteral("--length"), QStringLiteral("40")}
        << QStringLiteral("out.srec")
        << ImageFormats::writeSRecord(chip.mid(0x90, 40), 16, std::nullopt, 0x90);
    QTest::newRow("srec to standard output")
        << QStringList{QStringLiteral("--format"), QStringLiteral("srec")} << QString()
        << ImageFormats::writeSRecord(chip);
    QTest::newRow("raw by default") << QStringList() << QStringLiteral("out.dat") << chip;
}

void TestCli::hexFilesOut()
{
    QFETCH(QStringList, options);
    QFETCH(QString, fileName);
    QFETCH(QByteArray, expected);
    save(QStringLiteral("chip.bin"), TestSupport::randomBytes(256, 42));
    const Run r = launch({QStringLiteral("--chip"), QStringLiteral("24c02"),
                          QStringLiteral("--image"), path(QStringLiteral("chip.bin"))},
                         QStringList{QStringLiteral("read"), QStringLiteral("-c"),
                                     QStringLiteral("24c02"), QStringLiteral("-o"),
                                     fileName.isEmpty() ? QStringLiteral("-") : path(fileName)} +
                             options);
    QVERIFY2(r.exitCode == 0, r.err.constData());
    QCOMPARE(fileName.isEmpty() ? r.out : load(fileName), expected);
}

// checksum of a file or of the chip: the range stated first, then one line a checksum.
void TestCli::checksums_data()
{
    QTest::addColumn<QStringList>("args"); // chip.bin holds the chip, in.hex a part of it
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("expected"); // standard output, or a part of the error

    const QByteArray chip = TestSupport::randomBytes(256, 43);
    const auto report = [](const QByteArray &bytes, const char *about) {
        QByteArray text = QByteArray(about) + '\n';
        for (const Checksums::Line &line : Checksums::of(bytes))
            text += line.name.leftJustified(8).toLatin1() + ' ' + line.value.toLatin1() + '\n';
        return text;
    };
    QTest::newRow("raw file") << QStringList{QStringLiteral("-i"), QStringLiteral("chip.bin")} << 0
                              << report(chip, "Range 0x0000-0x00FF, 256 bytes of chip.bin (bin)");
    QTest::newRow("hex file with a gap")
        << QStringList{QStringLiteral("-i"), QStringLiteral("in.hex")} << 0
        << report(QByteArray(16, char(0xff)) + chip.mid(16, 48),
                  "Range 0x0000-0x003F, 64 bytes of in.hex (ihex); 16 bytes not in the file were "
                  "filled with 0xFF: 0x0000-0x000F");
    QTest::newRow("chip range") << QStringList{QStringLiteral("-c"), QStringLiteral("24c02"),
                                               QStringLiteral("--offset"), QStringLiteral("0x80")}
                                << 0
                                << report(chip.mid(0x80),
                                          "Range 0x0080-0x00FF, 128 bytes of the 24c02");
    QTest::newRow("broken hex file") << QStringList{QStringLiteral("-i"), QStringLiteral("bad.hex")}
                                     << 8 << QByteArray("bad.hex: The end-of-file record");
}

void TestCli::checksums()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, expected);
    const QByteArray chip = TestSupport::randomBytes(256, 43);
    save(QStringLiteral("chip.bin"), chip);
    save(QStringLiteral("in.hex"),
         ImageFormats::writeIntelHex(chip.mid(16, 48), 16, std::nullopt, 16));
    save(QStringLiteral("bad.hex"), ":0000000000\n");
    // Relative names, so the range line reads as a user would see it.
    QProcess p;
    p.setWorkingDirectory(m_dir.path());
    p.start(QStringLiteral(CHIPQUILL_VIRTUAL),
            QStringList{QStringLiteral("--chip"), QStringLiteral("24c02"),
                        QStringLiteral("--image"), path(QStringLiteral("chip.bin")),
                        QStringLiteral("--"), QStringLiteral(CHIPQUILL_CLI),
                        QStringLiteral("checksum")} +
                args);
    QVERIFY(p.waitForFinished(120000));
    const QByteArray err = p.readAllStandardError();
    QVERIFY2(p.exitCode() == exitCode, err.constData());
    if (exitCode == 0)
        QCOMPARE(p.readAllStandardOutput(), expected);
    else
        QVERIFY2(err.contains(expected), err.constData());
}

// compare prints the first differences as address, chip byte, file byte on standard output.
void TestCli::compareListsFirstDifferences_data()
{
    QTest::addColumn<QList<int>>("changed"); // file bytes that differ from the chip
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QByteArray>("expected");

    const QByteArray chip = TestSupport::randomBytes(256, 44);
    const auto line = [&chip](int at) {
        return QStringLiteral("0x%1   %2   %3\n")
            .arg(at, 4, 16, QLatin1Char('0'))
            .arg(uchar(chip[at]), 2, 16, QLatin1Char('0'))
            .arg(uchar(~chip[at]), 2, 16, QLatin1Char('0'))
            .toUpper()
            .replace(QStringLiteral("0X"), QStringLiteral("0x"))
            .toLatin1();
    };
    QTest::newRow("three bytes") << QList<int>{3, 0x80, 0xff} << QStringList()
                                 << "address  chip file\n" + line(3) + line(0x80) + line(0xff);
    QList<int> many;
    QByteArray first16 = "address  chip file\n";
    for (int i = 0; i < 20; ++i) {
        many << 10 * i;
        if (i < 16)
            first16 += line(10 * i);
    }
    QTest::newRow("twenty bytes") << many << QStringList() << first16 + "and 4 more\n";
    QTest::newRow("range") << QList<int>{0x90} << QStringList{"--offset", "0x80", "--length", "32"}
                           << "address  chip file\n" + line(0x90);
    QTest::newRow("quiet") << QList<int>{3} << QStringList{"-q"} << QByteArray();
}

void TestCli::compareListsFirstDifferences()
{
    QFETCH(QList<int>, changed);
    QFETCH(QStringList, options);
    QFETCH(QByteArray, expected);
    const QByteArray chip = TestSupport::randomBytes(256, 44);
    QByteArray file = chip;
    for (int at : changed)
        file[at] = char(~file[at]);
    save(QStringLiteral("chip.bin"), chip);
    const int offset = options.contains(QStringLiteral("--offset")) ? 0x80 : 0;
    const int length = options.contains(QStringLiteral("--length")) ? 32 : 256;
    save(QStringLiteral("file.bin"), file.mid(offset, length));
    const Run r =
        launch({QStringLiteral("--chip"), QStringLiteral("24c02"), QStringLiteral("--image"),
                path(QStringLiteral("chip.bin"))},
               QStringList{QStringLiteral("compare"), QStringLiteral("-c"), QStringLiteral("24c02"),
                           QStringLiteral("-i"), path(QStringLiteral("file.bin"))} +
                   options);
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(r.out, expected);
    QVERIFY2(r.err.contains("differ from the image"), r.err.constData());
}

void TestCli::usageErrors_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("message");

    const QString c = QStringLiteral("-c");
    const QString o = QStringLiteral("-o");
    const QString x = QStringLiteral("x.bin");
    QTest::newRow("no command") << QStringList() << QByteArray("no command");
    QTest::newRow("unknown command") << QStringList{QStringLiteral("burn")} << QByteArray("burn");
    QTest::newRow("prefix is not a chip")
        << QStringList{QStringLiteral("read"), c, QStringLiteral("24c1"), o, x}
        << QByteArray("chipquill-cli list");
    QTest::newRow("no chip") << QStringList{QStringLiteral("read"), o, x} << QByteArray("-c");
    QTest::newRow("offset past the end") << QStringList{QStringLiteral("read"),
                                                        c,
                                                        QStringLiteral("24c02"),
                                                        QStringLiteral("--offset"),
                                                        QStringLiteral("256"),
                                                        o,
                                                        x}
                                         << QByteArray("past the end");
    QTest::newRow("range past the end") << QStringList{QStringLiteral("read"),
                                                       c,
                                                       QStringLiteral("24c02"),
                                                       QStringLiteral("--offset"),
                                                       QStringLiteral("0xF0"),
                                                       QStringLiteral("--length"),
                                                       QStringLiteral("17"),
                                                       o,
                                                       x}
                                        << QByteArray("past the end");
    QTest::newRow("unknown option")
        << QStringList{QStringLiteral("list"), QStringLiteral("--turbo")} << QByteArray("turbo");
}

void TestCli::usageErrors()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, message);
    const Run r = launch({}, args);
    QCOMPARE(r.exitCode, usage);
    QCOMPARE(r.err.count('\n'), 1);
    QVERIFY2(r.err.contains(message), r.err.constData());
}

void TestCli::adapterMissing()
{
    const Run r = launch({}, {QStringLiteral("read"), QStringLiteral("-c"), QStringLiteral("24c02"),
                              QStringLiteral("--device"), QStringLiteral("1-7"),
                              QStringLiteral("-o"), path(QStringLiteral("none.bin"))});
    QCOMPARE(r.exitCode, adapterNotFound);
    QCOMPARE(r.err.count('\n'), 1);
    QVERIFY2(r.err.startsWith("chipquill-cli: no CH341A adapter found at 1-7"), r.err.constData());
    QVERIFY(!QFile::exists(path(QStringLiteral("none.bin"))));

    const Run info = launch({}, {QStringLiteral("info"), QStringLiteral("--device"),
                                 QStringLiteral("/dev/bus/usb/001/009")});
    QCOMPARE(info.exitCode, adapterNotFound);
}

void TestCli::deviceChoosesAdapter()
{
    const QByteArray one = TestSupport::randomBytes(256, 6);
    const QByteArray two = TestSupport::randomBytes(256, 7);
    save(QStringLiteral("one.bin"), one);
    save(QStringLiteral("two.bin"), two);
    const QStringList adapters{QStringLiteral("--chip"),  QStringLiteral("24c02"),
                               QStringLiteral("--image"), path(QStringLiteral("one.bin")),
                               QStringLiteral("--chip"),  QStringLiteral("24c02"),
                               QStringLiteral("--image"), path(QStringLiteral("two.bin"))};

    for (const auto &[device, expected] :
         {std::pair<QString, QByteArray>{QStringLiteral("1-1"), one},
          {QStringLiteral("1-2"), two},
          {QStringLiteral("/dev/bus/usb/001/003"), two}}) {
        const Run r = launch(adapters, {QStringLiteral("read"), QStringLiteral("-c"),
                                        QStringLiteral("24c02"), QStringLiteral("--device"), device,
                                        QStringLiteral("-o"), QStringLiteral("-")});
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(r.out == expected, qPrintable(device));
    }

    const Run info = launch(adapters, {QStringLiteral("info")});
    QCOMPARE(info.exitCode, 0);
    QVERIFY(info.out.contains("Adapter 1-1\nFound CH341A Programmer \nDevice = 2  Bus = 1\n"));
    QVERIFY(info.out.contains("Adapter 1-2\nFound CH341A Programmer \nDevice = 3  Bus = 1\n"));
}

// SIGINT arrives while page messages are going out (URB 600 of about 4,100): the write
// stops after that page, says how far it got and exits 130; the chip holds whole pages.
void TestCli::interruptedWriteLeavesWholePages()
{
    const QByteArray image = TestSupport::randomBytes(65536, 8);
    save(QStringLiteral("big.bin"), image);
    const Run r = launch({QStringLiteral("--chip"), QStringLiteral("24c512"),
                          QStringLiteral("--interrupt-after"), QStringLiteral("600"),
                          QStringLiteral("--save-image"), path(QStringLiteral("chip.bin"))},
                         {QStringLiteral("write"), QStringLiteral("-c"), QStringLiteral("24c512"),
                          QStringLiteral("-i"), path(QStringLiteral("big.bin"))});

    QCOMPARE(r.exitCode, interrupted);
    QVERIFY2(!r.err.contains("protocol fault"), r.err.constData());
    const QList<QByteArray> lines = r.err.trimmed().split('\n');
    const QByteArray last = lines.last();
    QVERIFY2(last.contains("interrupted: stopped after writing ") &&
                 last.contains("the adapter is closed"),
             r.err.constData());
    const int written = last.split(' ').at(5).toInt();
    QVERIFY2(written > 0 && written < 65536 && written % 32 == 0, last.constData());
    const QByteArray chip = load(QStringLiteral("chip.bin"));
    QCOMPARE(chip.left(written), image.left(written));
    QCOMPARE(chip.mid(written), QByteArray(65536 - written, char(0xFF)));
}

void TestCli::listShowsEveryChip()
{
    const Run r = launch({}, {QStringLiteral("list")});
    QCOMPARE(r.exitCode, 0);
    const QList<QByteArray> lines = r.out.trimmed().split('\n');
    QCOMPARE(lines.size(), 12);
    QCOMPARE(lines.last().simplified(), QByteArray("24c1024 131072 32 2"));
}

// verify, compare, erase, blank, write and info -c against chips in known states: the exit
// code a script relies on, and the chip afterwards.
void TestCli::chipChecksExitCodes_data()
{
    QTest::addColumn<QStringList>("launcherArgs"); // after --chip 24c02 --image chip.bin
    QTest::addColumn<QStringList>("cliArgs");      // after -c 24c02; file.bin is the file
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("chipAfter");

    const QByteArray data = TestSupport::randomBytes(256, 30);
    QByteArray other = data;
    other[0x80] = char(~other.at(0x80));
    const QByteArray erased(256, char(0xFF));
    const QStringList file{QStringLiteral("-i"), QStringLiteral("file.bin")};
    const QStringList none;

    QTest::newRow("verify: same") << none << (QStringList{"verify"} + file) << data << 0 << data;
    QTest::newRow("verify: differs")
        << none << (QStringList{"verify"} + file) << other << 1 << data;
    QTest::newRow("compare: differs")
        << none << (QStringList{"compare"} + file) << other << 1 << data;
    QTest::newRow("blank: data") << none << QStringList{"blank"} << QByteArray() << 7 << data;
    QTest::newRow("erase") << none << QStringList{"erase"} << QByteArray() << 0 << erased;
    QTest::newRow("erase, fast, 400 kHz")
        << none << QStringList{"erase", "--fast", "--speed", "400"} << QByteArray() << 0 << erased;
    QTest::newRow("write, fast, 750 kHz")
        << none << (QStringList{"write", "--fast", "--speed", "750"} + file) << other << 0 << other;
    QTest::newRow("bad speed") << none << QStringList{"blank", "--speed", "300"} << QByteArray()
                               << 2 << data;
    QTest::newRow("info: chip answers") << none << QStringList{"info"} << QByteArray() << 0 << data;
    QTest::newRow("info: empty socket")
        << QStringList{"--empty-socket"} << QStringList{"info"} << QByteArray() << 5 << data;
    QTest::newRow("blank: empty socket")
        << QStringList{"--empty-socket"} << QStringList{"blank"} << QByteArray() << 5 << data;
    QTest::newRow("write: write-protected")
        << QStringList{"--write-protect"} << (QStringList{"write"} + file) << other << 6 << data;
    QTest::newRow("write: write-protected, no verify")
        << QStringList{"--write-protect"} << (QStringList{"write", "--no-verify"} + file) << other
        << 0 << data;
}

void TestCli::chipChecksExitCodes()
{
    QFETCH(QStringList, launcherArgs);
    QFETCH(QStringList, cliArgs);
    QFETCH(QByteArray, file);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, chipAfter);
    save(QStringLiteral("chip.bin"), TestSupport::randomBytes(256, 30));
    save(QStringLiteral("file.bin"), file);
    cliArgs.replaceInStrings(QStringLiteral("file.bin"), path(QStringLiteral("file.bin")));

    const Run r =
        launch(QStringList{QStringLiteral("--chip"), QStringLiteral("24c02"),
                           QStringLiteral("--image"), path(QStringLiteral("chip.bin")),
                           QStringLiteral("--save-image"), path(QStringLiteral("after.bin"))} +
                   launcherArgs,
               cliArgs + QStringList{QStringLiteral("-c"), QStringLiteral("24c02")});
    QVERIFY2(r.exitCode == exitCode, r.err.constData());
    QVERIFY2(!r.err.contains("protocol fault"), r.err.constData());
    QCOMPARE(load(QStringLiteral("after.bin")), chipAfter);
    if (exitCode == 5)
        QVERIFY2(r.err.contains("no EEPROM answered at address 0x50"), r.err.constData());
    if (exitCode == 1)
        QVERIFY2(r.err.contains("1 of 256 bytes differ from the image, the first at 0x0080"),
                 r.err.constData());
}

QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
