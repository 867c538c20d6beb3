// chipquill-cli as a user runs it, through the launcher against the virtual adapter: images
// round-trip byte for byte, standard input and output, sizes that do not fit, a missing
// adapter, several adapters, and Ctrl+C in the middle of a write.
#include "clirun.h"
#include "files/checksums.h"
#include "files/chipbackup.h"
#include "files/imageformats.h"
#include "testsupport.h"

#include <QtTest>

#include <csignal>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using namespace CliRun;

namespace {

// The same through a shell line that prepares the run: "$@" is the launcher's command.
Run launchFromShell(const QString &shellLine, const QStringList &launcherArgs,
                    const QStringList &cliArgs)
{
    QProcess p;
    // Runs /bin/sh -c with the given line; the word "sh" becomes $0, so the launcher's command and
    // its arguments fill $1 onward and the line reaches them as "$@". A line such as "ulimit -f 4
    // && exec \"$@\"" changes the shell's limits and then replaces the shell with the launcher, so
    // the launcher and the CLI it starts inherit the change.
    p.start(QStringLiteral("/bin/sh"),
            QStringList{QStringLiteral("-c"), shellLine, QStringLiteral("sh")} +
                launcherCommand(launcherArgs, cliArgs));
    // The child's standard input gets end-of-file at once, so a command that reads it does not
    // wait for bytes that will never come.
    p.closeWriteChannel();
    return finish(p);
}

// Exit codes of chipquill-cli that several tests expect; rows elsewhere also use the plain numbers
// 1, 5, 7 and 9 as the cases they test.
constexpr int usage = 2;
constexpr int adapterNotFound = 3;
constexpr int ioFailure = 6;
constexpr int fileError = 8;
// 128 plus the signal's number, as a shell reports a death by signal: SIGINT is 2 on Linux, so 128
// + 2 = 130. The tests for SIGTERM and SIGHUP compute 128 + the signal instead.
constexpr int interrupted = 130;

// The process chipquill-virtual started, once it runs chipquill-cli (whose handlers of
// SIGINT, SIGTERM and SIGHUP are then in place), or 0.
qint64 cliProcess(qint64 launcher)
{
    // The children file of the launcher's main thread lists the PIDs of its direct children,
    // separated by spaces; the launcher is expected to have one child, the CLI.
    QFile children(QStringLiteral("/proc/%1/task/%1/children").arg(launcher));
    if (!children.open(QIODevice::ReadOnly))
        return 0;
    // With no child yet the file is empty: trimmed() gives "", split gives a list holding "", and
    // toLongLong of "" yields 0, which the next check turns into "not yet".
    const qint64 child = children.readAll().trimmed().split(' ').first().toLongLong();
    QFile status(QStringLiteral("/proc/%1/status").arg(child));
    // child is tested before the open, so /proc/0/status is never read.
    if (child == 0 || !status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        // SigCgt is the caught-signals mask as hexadecimal digits, where bit n - 1 stands for
        // signal n.
        if (line.startsWith("SigCgt:")) {
            const qulonglong caught = line.mid(7).trimmed().toULongLong(nullptr, 16);
            // Both SIGINT and SIGTERM must be caught: bit 1 (SIGINT is 2) and bit 14 (SIGTERM is
            // 15) give the mask 0x4002. A child that has not yet installed its handlers, for
            // example one still exec'ing the CLI, yields 0 so the caller keeps polling.
            const qulonglong wanted = (1ull << (SIGINT - 1)) | (1ull << (SIGTERM - 1));
            return (caught & wanted) == wanted ? child : 0;
        }
    }
    // No SigCgt line in the status file: treated as not ready.
    return 0;
}

// The system call process pid is blocked in (its number), or -1.
int blockedIn(qint64 pid)
{
    // The syscall file begins with the number of the system call the process is blocked in, or
    // with a word such as "running" when it is not in one.
    QFile f(QStringLiteral("/proc/%1/syscall").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    bool ok = false;
    // A word like "running" fails toInt and sets ok to false, which is reported as -1 so it never
    // equals a real call number.
    const int call = f.readAll().split(' ').first().toInt(&ok);
    return ok ? call : -1;
}

} // namespace

// The private ScratchFiles base gives the tests m_dir, save(), load() and path(), which name and
// hold files in one scratch folder shared by every test function.
class TestCli : public QObject, private ScratchFiles
{
    Q_OBJECT

private slots:
    // Qt Test calls each X_data slot to build a table of named rows, then calls X once per row,
    // where QFETCH reads that row's columns.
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
    void interruptedWriteLeavesWholePages_data();
    void interruptedWriteLeavesWholePages();
    void outputTargets_data();
    void outputTargets();
    void slowProducerGivesWholeImage();
    void waitingForInputEndsOnStop_data();
    void waitingForInputEndsOnStop();
    void slowWriteCycleLosesNothing_data();
    void slowWriteCycleLosesNothing();
    void vanishedAdapterIsNamed_data();
    void vanishedAdapterIsNamed();
    void terminalShowsVerifyPhase_data();
    void terminalShowsVerifyPhase();
    void listShowsEveryChip();
    void chipChecksExitCodes_data();
    void chipChecksExitCodes();
    void partsDetectAndMismatch_data();
    void partsDetectAndMismatch();
    void bothFamilies_data();
    void bothFamilies();

private:
};

void TestCli::initTestCase()
{
    // Every test saves and loads through m_dir; if the folder could not be made, the whole run
    // stops here rather than failing in each test.
    QVERIFY(m_dir.isValid());
}

void TestCli::roundTrip_data()
{
    QTest::addColumn<QString>("chip");
    QTest::addColumn<int>("size");
    // The size is the chip's capacity in bytes; roundTrip also uses it as the second argument of
    // randomBytes, so each row gets its own image.
    QTest::newRow("small") << "24c02" << 256;
    QTest::newRow("large") << "24c512" << 65536;
}

void TestCli::roundTrip()
{
    QFETCH(QString, chip);
    QFETCH(int, size);
    // randomBytes gives the same bytes for the same two arguments; tests here rely on that by
    // rebuilding an expected image from the arguments instead of keeping it.
    const QByteArray image = TestSupport::randomBytes(size, uint(size));
    save(QStringLiteral("in.bin"), image);

    // The launcher has no --image, so the virtual chip starts blank, and --save-image makes the
    // launcher store the chip's final contents in chip.bin. The chip is named in capitals on the
    // command line to show case does not matter to -c.
    const Run w = launch({QStringLiteral("--chip"), chip, QStringLiteral("--save-image"),
                          path(QStringLiteral("chip.bin"))},
                         {QStringLiteral("write"), QStringLiteral("-c"), chip.toUpper(),
                          QStringLiteral("-i"), path(QStringLiteral("in.bin"))});
    QCOMPARE(w.exitCode, 0);
    // Not a terminal: no progress, but the summary, as one line.
    const QString last = QStringLiteral("0x%1").arg(size - 1, 4, 16, QLatin1Char('0'));
    // The blank chip's old contents are kept first, and the file named.
    const QStringList backups = ChipBackup::list(ChipBackup::defaultFolder());
    QVERIFY(!backups.isEmpty());
    // Standard error must be exactly two lines. Although -c was given in capitals, the summary
    // names the chip in the row's lower case. The multi-argument arg() fills %3, %4 and %5 in one
    // pass, so a path holding "%" cannot be taken for a placeholder.
    QCOMPARE(QString::fromUtf8(w.err),
             QStringLiteral("chipquill-cli: the chip's old contents are kept in %1\n"
                            "Wrote %2 bytes (0x0000-%3) of the %4 from %5; verify: all bytes "
                            "match.\n")
                 .arg(backups.first())
                 .arg(size)
                 .arg(last, chip, path(QStringLiteral("in.bin"))));
    // The backup holds the whole blank chip, one byte per address.
    QCOMPARE(QFileInfo(backups.first()).size(), qint64(size));
    QCOMPARE(load(QStringLiteral("chip.bin")), image);

    // The read starts a fresh launcher whose chip is loaded from in.bin, so it checks reading on
    // its own, independent of the write just done.
    const Run r = launch(
        {QStringLiteral("--chip"), chip, QStringLiteral("--image"), path(QStringLiteral("in.bin"))},
        {QStringLiteral("read"), QStringLiteral("-c"), chip, QStringLiteral("-o"),
         path(QStringLiteral("out.bin"))});
    QCOMPARE(r.exitCode, 0);
    // A read prints one summary line naming the output file, and no backup note, since nothing on
    // the chip changes.
    QCOMPARE(QString::fromUtf8(r.err), QStringLiteral("Read %1 bytes (0x0000-%2) of the %3 into "
                                                      "%4.\n")
                                           .arg(size)
                                           .arg(last, chip, path(QStringLiteral("out.bin"))));
    QCOMPARE(load(QStringLiteral("out.bin")), image);
}

void TestCli::standardInputAndOutput()
{
    const QByteArray image = TestSupport::randomBytes(4096, 3);
    // "-i -" takes the image from standard input; the bytes passed to launch after the two
    // argument lists reach the CLI there.
    const Run w = launch({QStringLiteral("--chip"), QStringLiteral("24c32"),
                          QStringLiteral("--save-image"), path(QStringLiteral("chip.bin"))},
                         {QStringLiteral("write"), QStringLiteral("-c"), QStringLiteral("24c32"),
                          QStringLiteral("-i"), QStringLiteral("-")},
                         image);
    QCOMPARE(w.exitCode, 0);
    QCOMPARE(load(QStringLiteral("chip.bin")), image);

    // --offset accepts hex (0x100 is 256) and --length decimal; "-o -" sends the bytes to standard
    // output, so r.out must be bytes 256 to 1255 of the image.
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

    // A short image alone is refused with usage (2) and the message names --pad as the way out.
    QTest::newRow("short refused") << 100 << QStringList() << usage << QByteArray("--pad");
    QTest::newRow("short padded") << 100 << QStringList{QStringLiteral("--pad")} << 0
                                  << QByteArray();
    // --pad only allows filling a short image; a 300-byte image for a 256-byte chip is still
    // refused, and the message points to --truncate.
    QTest::newRow("long refused") << 300 << QStringList{QStringLiteral("--pad")} << usage
                                  << QByteArray("--truncate");
    QTest::newRow("long truncated")
        << 300 << QStringList{QStringLiteral("--truncate")} << 0 << QByteArray();
    // An empty file with --pad is accepted and makes the whole chip 0xFF.
    QTest::newRow("empty image padded")
        << 0 << QStringList{QStringLiteral("--pad")} << 0 << QByteArray();
}

void TestCli::sizeMismatch()
{
    QFETCH(int, imageSize);
    QFETCH(QStringList, options);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, message);
    // before fills the virtual chip through --image; a refused write must leave chip.bin equal to
    // it.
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
        // A refusal is one line on standard error.
        QCOMPARE(w.err.count('\n'), 1);
        QVERIFY2(w.err.contains(message), w.err.constData());
        QCOMPARE(load(QStringLiteral("chip.bin")), before);
    } else {
        // Expected chip: the first 256 bytes of the image, then 0xFF up to 256. For 100 bytes that
        // is 100 image bytes and 156 of 0xFF; for 300 it is the first 256 with nothing appended;
        // for 0 it is 256 bytes of 0xFF.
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

    // The payload goes to chip address 0x20, in 16-byte Intel HEX records and 32-byte S-records.
    // It covers 0x20 to 0xE7 (0x20 + 200 = 232), so the 24c02's 256 bytes leave 32 bytes before it
    // (0x0000-0x001F) and 24 after it unfilled.
    const QByteArray payload = TestSupport::randomBytes(200, 40);
    const QByteArray ihex = ImageFormats::writeIntelHex(payload, 16, std::nullopt, 0x20);
    const QByteArray srec = ImageFormats::writeSRecord(payload, 32, std::nullopt, 0x20);
    const QStringList none;
    const QByteArray filled("in.hex: 32 bytes not in the file were filled with 0xFF: "
                            "0x0000-0x001F; 24 bytes after its last record");
    // Only this row compares the whole fill report; the others look for its range end 0x001F.
    QTest::newRow("ihex by extension") << "in.hex" << ihex << none << 0 << filled;
    // The .s19 extension names S-records; the next row has a .txt name and relies on the file's
    // content instead.
    QTest::newRow("srec by extension") << "in.s19" << srec << none << 0 << QByteArray("0x001F");
    QTest::newRow("srec by content") << "in.txt" << srec << none << 0 << QByteArray("0x001F");
    QTest::newRow("ihex by --format")
        << "in.bin" << ihex << QStringList{QStringLiteral("--format"), QStringLiteral("ihex")} << 0
        << QByteArray("0x001F");
    // -q silences the fill report, so standard error must be empty while the chip is still
    // written.
    QTest::newRow("quiet") << "in.hex" << ihex << QStringList{QStringLiteral("-q")} << 0
                           << QByteArray();
    QByteArray broken = ihex;
    // Position 50 lies past the first record's line, so the newline found ends the second line,
    // and the character before it is the last digit of that record's checksum, which is set to
    // '0'.
    broken[broken.indexOf('\n', 50) - 1] = '0'; // the second record's checksum
    QTest::newRow("bad checksum") << "in.hex" << broken << none << 8
                                  << QByteArray("in.hex: Line 2: the checksum is ");
    // From 0x80, 200 bytes run to 0x147, past the 24c02's 256 bytes; the file is refused as a file
    // error (8).
    QTest::newRow("beyond the chip")
        << "in.hex" << ImageFormats::writeIntelHex(payload, 16, std::nullopt, 0x80) << none << 8
        << QByteArray("lie beyond the 256 bytes");
    // An unknown --format name is a usage error (2), unlike a broken file, which is a file error
    // (8).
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
    // The error text is shown if the exit code differs, so a failure explains itself.
    QVERIFY2(w.exitCode == exitCode, w.err.constData());
    if (message.isEmpty())
        QVERIFY2(w.err.isEmpty(), w.err.constData());
    else
        QVERIFY2(w.err.contains(message), w.err.constData());
    // Any failure must be one line and must leave the chip exactly as --image loaded it.
    if (exitCode != 0) {
        QCOMPARE(w.err.count('\n'), 1);
        QCOMPARE(load(QStringLiteral("chip.bin")), before);
        return;
    }
    // Rebuilds the payload from the same arguments as the _data slot (200 bytes, 40) and surrounds
    // it with the 32 and 24 filled bytes.
    const QByteArray expected = QByteArray(0x20, char(0xff)) + TestSupport::randomBytes(200, 40) +
                                QByteArray(24, char(0xff));
    QCOMPARE(load(QStringLiteral("chip.bin")), expected);
}

void TestCli::hexFilesOut_data()
{
    QTest::addColumn<QStringList>("options"); // the output's options
    QTest::addColumn<QString>("fileName");    // empty: standard output
    QTest::addColumn<QByteArray>("expected");

    // Same arguments as the image saved at the start of hexFilesOut, so each row's expected text
    // matches the chip's contents.
    const QByteArray chip = TestSupport::randomBytes(256, 42);
    QTest::newRow("ihex by extension")
        << QStringList() << QStringLiteral("out.hex") << ImageFormats::writeIntelHex(chip);
    // With --offset 0x90 the records carry chip addresses from 0x90 on, not from 0, so the 40
    // bytes end at 0xB7.
    QTest::newRow("srec by extension, range keeps its addresses")
        << QStringList{QStringLiteral("--offset"), QStringLiteral("0x90"),
                       QStringLiteral("--length"), QStringLiteral("40")}
        << QStringLiteral("out.srec")
        << ImageFormats::writeSRecord(chip.mid(0x90, 40), 16, std::nullopt, 0x90);
    // Standard output has no extension to go by, so --format chooses S-records there.
    QTest::newRow("srec to standard output")
        << QStringList{QStringLiteral("--format"), QStringLiteral("srec")} << QString()
        << ImageFormats::writeSRecord(chip);
    // An extension the CLI does not know as a hex format gives the raw bytes.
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
    // Builds the expected standard output: the range line, then one line per checksum with its
    // name left-justified to 8 columns, a space and the value. kinds chooses which checksums
    // Checksums::of yields, all of them unless a row narrows it.
    const auto report = [](const QByteArray &bytes, const char *about, int kinds = Checksums::All) {
        QByteArray text = QByteArray(about) + '\n';
        for (const Checksums::Line &line : Checksums::of(bytes, kinds))
            text += line.name.leftJustified(8).toLatin1() + ' ' + line.value.toLatin1() + '\n';
        return text;
    };
    QTest::newRow("raw file") << QStringList{QStringLiteral("-i"), QStringLiteral("chip.bin")} << 0
                              << report(chip, "Range 0x0000-0x00FF, 256 bytes of chip.bin (bin)");
    // in.hex holds chip bytes 16 to 63 at address 16, so the range runs from 0 to 0x3F (64 bytes)
    // and the 16 bytes before the first record are counted as 0xFF.
    QTest::newRow("hex file with a gap")
        << QStringList{QStringLiteral("-i"), QStringLiteral("in.hex")} << 0
        << report(QByteArray(16, char(0xff)) + chip.mid(16, 48),
                  "Range 0x0000-0x003F, 64 bytes of in.hex (ihex); 16 bytes not in the file were "
                  "filled with 0xFF: 0x0000-0x000F");
    // --offset without --length runs to the chip's end: 0x80 to 0xFF, 128 bytes.
    QTest::newRow("chip range") << QStringList{QStringLiteral("-c"), QStringLiteral("24c02"),
                                               QStringLiteral("--offset"), QStringLiteral("0x80")}
                                << 0
                                << report(chip.mid(0x80),
                                          "Range 0x0080-0x00FF, 128 bytes of the 24c02");
    QTest::newRow("CRC-32 alone")
        << QStringList{QStringLiteral("-i"), QStringLiteral("chip.bin"), QStringLiteral("--crc32")}
        << 0 << report(chip, "Range 0x0000-0x00FF, 256 bytes of chip.bin (bin)", Checksums::Crc32);
    // --length 0x10 takes 16 bytes from 0; --sums and --md5 together ask for just those kinds.
    QTest::newRow("MD5 and the sums of a chip range")
        << QStringList{QStringLiteral("-c"),   QStringLiteral("24c02"),  QStringLiteral("--length"),
                       QStringLiteral("0x10"), QStringLiteral("--sums"), QStringLiteral("--md5")}
        << 0
        << report(chip.left(16), "Range 0x0000-0x000F, 16 bytes of the 24c02",
                  Checksums::Md5 | Checksums::Sums);
    // bad.hex never ends with an end-of-file record, which is a file error (8).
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
    // The hex file holds only part of the chip, written at address 16 so its records keep chip
    // addresses.
    save(QStringLiteral("in.hex"),
         ImageFormats::writeIntelHex(chip.mid(16, 48), 16, std::nullopt, 16));
    save(QStringLiteral("bad.hex"), ":0000000000\n");
    // Relative names, so the range line reads as a user would see it.
    QProcess p;
    // Runs the launcher directly instead of through launch(), with the scratch folder as working
    // directory, so "-i chip.bin" resolves there and the range line shows the short name. "--"
    // ends the launcher's own options; the rest is the command it runs.
    p.setWorkingDirectory(m_dir.path());
    p.start(QStringLiteral(CHIPQUILL_VIRTUAL),
            QStringList{QStringLiteral("--chip"), QStringLiteral("24c02"),
                        QStringLiteral("--image"), path(QStringLiteral("chip.bin")),
                        QStringLiteral("--"), QStringLiteral(CHIPQUILL_CLI),
                        QStringLiteral("checksum")} +
                args);
    // Up to 120 seconds for the launcher and the CLI to finish.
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
    // One expected difference line: four-digit address, chip byte, file byte. The file byte is the
    // chip byte's complement, as the test writes it. toUpper makes the digits capital and the
    // replace puts the lower-case "0x" back; a chip byte 0x5a at 3 gives "0x0003   5A   A5".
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
    // Twenty changes at 0, 10, ... 190; the listing stops after 16 lines and counts the other 4.
    QList<int> many;
    QByteArray first16 = "address  chip file\n";
    for (int i = 0; i < 20; ++i) {
        many << 10 * i;
        if (i < 16)
            first16 += line(10 * i);
    }
    QTest::newRow("twenty bytes") << many << QStringList() << first16 + "and 4 more\n";
    // --offset 0x80 --length 32 covers 0x80-0x9F, so only the change at 0x90 lies in range; the
    // test saves just those 32 bytes as the file.
    QTest::newRow("range") << QList<int>{0x90} << QStringList{"--offset", "0x80", "--length", "32"}
                           << "address  chip file\n" + line(0x90);
    // -q removes the listing from standard output, but the exit code and the summary on standard
    // error stay.
    QTest::newRow("quiet") << QList<int>{3} << QStringList{"-q"} << QByteArray();
}

void TestCli::compareListsFirstDifferences()
{
    QFETCH(QList<int>, changed);
    QFETCH(QStringList, options);
    QFETCH(QByteArray, expected);
    const QByteArray chip = TestSupport::randomBytes(256, 44);
    QByteArray file = chip;
    // Each chosen byte is replaced by its complement, which always differs from the original.
    for (int at : changed)
        file[at] = char(~file[at]);
    save(QStringLiteral("chip.bin"), chip);
    // The file covers only the range the options name, as compare checks the file against that
    // part of the chip.
    const int offset = options.contains(QStringLiteral("--offset")) ? 0x80 : 0;
    const int length = options.contains(QStringLiteral("--length")) ? 32 : 256;
    save(QStringLiteral("file.bin"), file.mid(offset, length));
    const Run r =
        launch({QStringLiteral("--chip"), QStringLiteral("24c02"), QStringLiteral("--image"),
                path(QStringLiteral("chip.bin"))},
               QStringList{QStringLiteral("compare"), QStringLiteral("-c"), QStringLiteral("24c02"),
                           QStringLiteral("-i"), path(QStringLiteral("file.bin"))} +
                   options);
    // compare exits 1 when bytes differ, whatever options are given.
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
    // A prefix of known names ("24c1") is not taken as a chip; the message points to chipquill-cli
    // list.
    QTest::newRow("prefix is not a chip")
        << QStringList{QStringLiteral("read"), c, QStringLiteral("24c1"), o, x}
        << QByteArray("chipquill-cli list");
    QTest::newRow("no chip") << QStringList{QStringLiteral("read"), o, x} << QByteArray("-c");
    // On a 256-byte chip the last address is 255, so offset 256 starts past the end.
    QTest::newRow("offset past the end") << QStringList{QStringLiteral("read"),
                                                        c,
                                                        QStringLiteral("24c02"),
                                                        QStringLiteral("--offset"),
                                                        QStringLiteral("256"),
                                                        o,
                                                        x}
                                         << QByteArray("past the end");
    // 0xF0 + 17 = 0x101, one byte past the end.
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
    QTest::newRow("empty device") << QStringList{"read", c, "24c02", "--device", "", o, x}
                                  << QByteArray("--device needs");
    QTest::newRow("pad and truncate")
        << QStringList{"write", c, "24c02", "-i", x, "--pad", "--truncate"}
        << QByteArray("--pad and --truncate exclude each other");
    QTest::newRow("fast and fixed wait")
        << QStringList{"write", c, "24c02", "-i", x, "--fast", "--fixed-wait"}
        << QByteArray("exclude each other");
    QTest::newRow("option the command does not take")
        << QStringList{"erase", c, "24c02", "-i", x} << QByteArray("erase does not take -i");
    QTest::newRow("output option on write")
        << QStringList{"write", c, "24c02", "-i", x, o, x} << QByteArray("write does not take -o");
    // A 500-character argument is quoted as its first 61 characters and "..."; usageErrors also
    // caps the whole message below 250 bytes.
    const QString longName(500, QLatin1Char('a'));
    QTest::newRow("long chip name quoted short")
        << QStringList{"read", c, longName, o, x}
        << (QByteArray(" '") + QByteArray(61, 'a') + QByteArray("...';"));
    QTest::newRow("long option quoted short")
        << QStringList{"list", QStringLiteral("--") + longName}
        << (QByteArray(" '") + QByteArray(61, 'a') + QByteArray("...'"));
    // 4294967296 is 2^32, the first value that does not fit 32 bits; the next row gives the same
    // value in hex.
    QTest::newRow("offset above 32 bits")
        << QStringList{"read", c, "24c02", "--offset", "4294967296", o, x}
        << QByteArray("'4294967296' is too large");
    QTest::newRow("hex length above 32 bits")
        << QStringList{"read", c, "24c02", "--length", "0x100000000", o, x}
        << QByteArray("is too large");
    // A 93Cxx's word width: the ORG pin's choice is the user's to give, a fixed width is the
    // part's own; 16-bit word order only where there are 16-bit words.
    QTest::newRow("ORG-pin part without --org") << QStringList{"read", c, "93LC66C", o, x}
                                                << QByteArray("the 93LC66C has 8- or 16-bit "
                                                              "words as its ORG pin is wired; "
                                                              "add --org 8 or --org 16");
    QTest::newRow("size class without --org")
        << QStringList{"read", c, "93c66", o, x} << QByteArray("add --org 8 or --org 16");
    QTest::newRow("x8 part given 16") << QStringList{"read", c, "93LC66A", "--org", "16", o, x}
                                      << QByteArray("the 93LC66A has 8-bit words only; leave out "
                                                    "--org 16");
    QTest::newRow("x16 part given 8") << QStringList{"write", c, "93LC46B", "--org", "8", "-i", x}
                                      << QByteArray("16-bit words only");
    QTest::newRow("org neither 8 nor 16")
        << QStringList{"read", c, "93LC66C", "--org", "12", o, x}
        << QByteArray("unknown organisation '12'; choose --org 8 or --org 16");
    QTest::newRow("org on a 24Cxx")
        << QStringList{"read", c, "24c02", "--org", "8", o, x} << QByteArray("--org goes with");
    QTest::newRow("word order unknown")
        << QStringList{"read", c, "93LC66C", "--org", "16", "--word-order", "middle", o, x}
        << QByteArray("unknown word order 'middle'; choose big or little");
    QTest::newRow("word order of 8-bit words")
        << QStringList{"read", c, "93LC66C", "--org", "8", "--word-order", "little", o, x}
        << QByteArray("--word-order goes with a chip of 16-bit words");
    QTest::newRow("word order on a 24Cxx")
        << QStringList{"read", c, "24c02", "--word-order", "big", o, x}
        << QByteArray("--word-order goes with");
    QTest::newRow("region on an EEPROM")
        << QStringList{"read", c, "24c02", "--region", "bios", o, x}
        << QByteArray("an EEPROM has no regions");
    QTest::newRow("layout without a region")
        << QStringList{"read", c, "w25q64", "--layout", x, o, x}
        << QByteArray("choose them with --region");
    QTest::newRow("region on blank") << QStringList{"blank", c, "w25q64", "--region", "bios"}
                                     << QByteArray("blank does not take --region");
    // Thirty nines overflow any integer the parser could use, and must still give "too large"
    // rather than a wrapped number.
    QTest::newRow("offset of 30 digits")
        << QStringList{"read", c, "24c02", "--offset", QString(30, QLatin1Char('9')), o, x}
        << QByteArray("is too large");
}

void TestCli::usageErrors()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, message);
    // No launcher options: every usage error is expected before any adapter is looked for, since
    // exit code 2 is wanted and not adapterNotFound.
    const Run r = launch({}, args);
    QCOMPARE(r.exitCode, usage);
    QCOMPARE(r.err.count('\n'), 1);
    QVERIFY2(r.err.contains(message), r.err.constData());
    // Checks the message stays short even when an argument was very long.
    QVERIFY2(r.err.size() < 250, r.err.constData()); // a pasted argument is not repeated whole
}

void TestCli::adapterMissing()
{
    // No adapter answers to 1-7: exit 3 with one line naming the device, and no output file is
    // made.
    const Run r = launch({}, {QStringLiteral("read"), QStringLiteral("-c"), QStringLiteral("24c02"),
                              QStringLiteral("--device"), QStringLiteral("1-7"),
                              QStringLiteral("-o"), path(QStringLiteral("none.bin"))});
    QCOMPARE(r.exitCode, adapterNotFound);
    QCOMPARE(r.err.count('\n'), 1);
    QVERIFY2(r.err.startsWith("chipquill-cli: no CH341A adapter found at 1-7"), r.err.constData());
    QVERIFY(!QFile::exists(path(QStringLiteral("none.bin"))));

    // A device node path fails the same way as a bus-port name.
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
    // Two --chip/--image pairs give two virtual adapters; the loop below shows the first answers
    // to 1-1 and the second to 1-2.
    const QStringList adapters{QStringLiteral("--chip"),  QStringLiteral("24c02"),
                               QStringLiteral("--image"), path(QStringLiteral("one.bin")),
                               QStringLiteral("--chip"),  QStringLiteral("24c02"),
                               QStringLiteral("--image"), path(QStringLiteral("two.bin"))};

    // /dev/bus/usb/001/003 picks the second adapter: info below reports it as Bus 1, Device 3.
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
    // info without --device lists every adapter, each under its bus-port name.
    QVERIFY(info.out.contains("Adapter 1-1\nFound CH341A Programmer \nDevice = 2  Bus = 1\n"));
    QVERIFY(info.out.contains("Adapter 1-2\nFound CH341A Programmer \nDevice = 3  Bus = 1\n"));
}

void TestCli::interruptedWriteLeavesWholePages_data()
{
    QTest::addColumn<QString>("signal");
    QTest::addColumn<int>("exitCode");
    // The exit code is 128 + the signal: 130 for SIGINT, and on Linux 143 for SIGTERM (15) and 129
    // for SIGHUP (1).
    QTest::newRow("Ctrl+C") << "INT" << interrupted;
    QTest::newRow("SIGTERM") << "TERM" << 128 + SIGTERM;
    QTest::newRow("SIGHUP") << "HUP" << 128 + SIGHUP;
}

// A stop arrives while page messages are going out (URB 600 of about 4,100): the write
// stops after that page, says how far it got and exits 128 + the signal's number; the chip
// holds whole pages.
void TestCli::interruptedWriteLeavesWholePages()
{
    QFETCH(QString, signal);
    QFETCH(int, exitCode);
    const QByteArray image = TestSupport::randomBytes(65536, 8);
    save(QStringLiteral("big.bin"), image);
    // The launcher sends the chosen signal after URB 600 of the transfer; --no-backup leaves the
    // write itself as the only traffic the count refers to.
    const Run r = launch(
        {QStringLiteral("--chip"), QStringLiteral("24c512"), QStringLiteral("--interrupt-after"),
         QStringLiteral("600"), QStringLiteral("--interrupt-signal"), signal,
         QStringLiteral("--save-image"), path(QStringLiteral("chip.bin"))},
        {QStringLiteral("write"), QStringLiteral("-c"), QStringLiteral("24c512"),
         QStringLiteral("-i"), path(QStringLiteral("big.bin")), QStringLiteral("--no-backup")});

    // Besides the exit code, the adapter must not have seen a half-sent message, which the
    // launcher would report as a protocol fault.
    QCOMPARE(r.exitCode, exitCode);
    QVERIFY2(!r.err.contains("protocol fault"), r.err.constData());
    const QList<QByteArray> lines = r.err.trimmed().split('\n');
    const QByteArray last = lines.last();
    QVERIFY2(last.contains("interrupted: stopped after writing ") &&
                 last.contains("the adapter is closed"),
             r.err.constData());
    // The last line reads "chipquill-cli: interrupted: stopped after writing N ...", so split on
    // spaces puts N at index 5.
    const int written = last.split(' ').at(5).toInt();
    // Some bytes but not all were written, and the count is a multiple of 32, taken as the chip's
    // page size.
    QVERIFY2(written > 0 && written < 65536 && written % 32 == 0, last.constData());
    const QByteArray chip = load(QStringLiteral("chip.bin"));
    // Everything before the stop point matches the image and everything after is still 0xFF, as
    // the chip started blank.
    QCOMPARE(chip.left(written), image.left(written));
    QCOMPARE(chip.mid(written), QByteArray(65536 - written, char(0xFF)));
}

void TestCli::listShowsEveryChip()
{
    const Run r = launch({}, {QStringLiteral("list")});
    QCOMPARE(r.exitCode, 0);
    // The EEPROM table comes first, then (after an empty line) the SPI flash parts.
    const QList<QByteArray> lines = r.out.left(r.out.indexOf("\n\n")).trimmed().split('\n');
    QCOMPARE(lines.size(), 12);
    // simplified() collapses the padding, so the row's fields compare with single spaces.
    QCOMPARE(lines.last().simplified(), QByteArray("24c1024 131072 32 2"));
    // In the flash table every row's voltage ends where the heading "volts" does, whatever
    // the erase sizes before it.
    const QList<QByteArray> flash = r.out.mid(r.out.indexOf("\n\n") + 2).trimmed().split('\n');
    const int headingEnd = flash.at(1).indexOf(" volts") + 6;
    QVERIFY(headingEnd > 6);
    for (const QByteArray &row : flash.mid(2)) {
        // indexOf returns -1 for the value a row lacks, so max picks the one present; adding 4
        // steps past " 3.3" or " 1.8", which must end at the heading's end, i.e. the column is
        // right-aligned.
        const int volts = std::max(row.indexOf(" 3.3"), row.indexOf(" 1.8"));
        QVERIFY2(volts + 4 == headingEnd, row.constData());
    }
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

    // Same arguments as the chip chipChecksExitCodes saves, so data is the chip's starting
    // contents; other differs from it only at 0x80.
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
    // blank on a chip holding data exits 7 and changes nothing.
    QTest::newRow("blank: data") << none << QStringList{"blank"} << QByteArray() << 7 << data;
    QTest::newRow("erase") << none << QStringList{"erase"} << QByteArray() << 0 << erased;
    QByteArray rangeErased = data;
    // Offset 0x10 and length 0x30 erase 0x10 to 0x3F to 0xFF.
    rangeErased.replace(0x10, 0x30, QByteArray(0x30, char(0xFF)));
    const QStringList range{"erase", "--offset", "0x10", "--length", "0x30"};
    QTest::newRow("erase a range") << none << range << QByteArray() << 0 << rangeErased;
    // Offset 0xF0 with no length erases the last 16 bytes.
    QTest::newRow("erase to the end")
        << none << QStringList{"erase", "--offset", "0xF0"} << QByteArray() << 0
        << (data.left(0xF0) + QByteArray(0x10, char(0xFF)));
    QTest::newRow("erase a range, write-protected")
        << QStringList{"--write-protect"} << range << QByteArray() << 6 << data;
    // 0xF0 + 0x11 = 0x101, one byte past the end: a usage error before anything is erased.
    QTest::newRow("erase a range past the end")
        << none << QStringList{"erase", "--offset", "0xF0", "--length", "0x11"} << QByteArray() << 2
        << data;
    // --speed takes 400 and 750; 300 below is refused as a usage error.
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
    // With write protection and --no-verify the chip keeps its data, but no read-back notices it,
    // so the write still exits 0.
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
    // Matches data in the _data slot, so each row's chipAfter is stated against the chip's real
    // start.
    save(QStringLiteral("chip.bin"), TestSupport::randomBytes(256, 30));
    save(QStringLiteral("file.bin"), file);
    // Rows name the file by its short name; it is swapped for the scratch path here.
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
    // Exit code 5 here is tied to the empty socket: no answer at address 0x50.
    if (exitCode == 5)
        QVERIFY2(r.err.contains("no EEPROM answered at address 0x50"), r.err.constData());
    // The differing byte is the one other changes, at 0x80.
    if (exitCode == 1)
        QVERIFY2(r.err.contains("1 of 256 bytes differ from the image, the first at 0x0080"),
                 r.err.constData());
}

void TestCli::outputTargets_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("message");

    QTest::newRow("regular file") << "file" << 0 << QByteArray();
    QTest::newRow("symbolic link to a file") << "link" << 0 << QByteArray();
    QTest::newRow("hard-linked file") << "hardlink" << 0 << QByteArray();
    QTest::newRow("file of another owner") << "owner" << 0 << QByteArray();
    QTest::newRow("FIFO with a reader") << "fifo" << 0 << QByteArray();
    QTest::newRow("character device") << "device" << 0 << QByteArray();
    QTest::newRow("symbolic link to a device") << "devicelink" << 0 << QByteArray();
    QTest::newRow("directory") << "dir" << fileError << QByteArray("Is a directory");
    QTest::newRow("missing folder")
        << "missing" << fileError << QByteArray("No such file or directory");
    QTest::newRow("/dev/full") << "full" << fileError << QByteArray("No space left on device");
    QTest::newRow("file-size limit") << "limit" << fileError << QByteArray("File too large");
}

// read -o into every kind of target: what the target, the file behind it and the files
// beside it hold afterwards. A stream is written into, never replaced; a save that fails
// leaves the old file and no temporary file.
void TestCli::outputTargets()
{
    QFETCH(QString, kind);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, message);
    // A folder of its own, so the later search for temporary files sees only this test's files.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const auto at = [&](const char *name) { return dir.filePath(QLatin1String(name)); };
    const auto write = [](const QString &name, const QByteArray &data) {
        QFile f(name);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(data) == data.size());
    };
    const auto read = [](const QString &name) {
        QFile f(name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    };
    // lstat looks at the link itself, not at what it points to; if the name is missing, the zeroed
    // struct is returned.
    const auto statOf = [](const QString &name) {
        struct stat st = {};
        ::lstat(QFile::encodeName(name).constData(), &st);
        return st;
    };
    // 8192 bytes is the 24c64's whole contents, which the read saves into the target.
    const QByteArray image = TestSupport::randomBytes(8192, 40);
    const QByteArray old("old contents");
    write(at("chip.bin"), image);
    write(at("neighbour"), old);
    write(at("file"), old);
    QString target = at("file");

    QProcess reader;
    if (kind == QLatin1String("link")) {
        QVERIFY(QFile::link(at("file"), at("link")));
        target = at("link");
    } else if (kind == QLatin1String("hardlink")) {
        // "second" becomes another name for the same inode as "file".
        QCOMPARE(::link(QFile::encodeName(at("file")).constData(),
                        QFile::encodeName(at("second")).constData()),
                 0);
    } else if (kind == QLatin1String("owner")) {
        // Giving a file away needs root; others skip the row.
        if (!TestSupport::isRoot())
            QSKIP("only root can make a file of another owner");
        QCOMPARE(::chown(QFile::encodeName(target).constData(), TestSupport::ordinaryUserId,
                         TestSupport::ordinaryUserId),
                 0);
        QCOMPARE(::chmod(QFile::encodeName(target).constData(), 0640), 0);
    } else if (kind == QLatin1String("fifo")) {
        target = at("fifo");
        // A FIFO needs a reader before a writer can open it, so cat is started on it first and its
        // output is checked afterwards.
        QCOMPARE(::mkfifo(QFile::encodeName(target).constData(), 0600), 0);
        reader.start(QStringLiteral("cat"), {target});
        QVERIFY(reader.waitForStarted());
    } else if (kind == QLatin1String("device") || kind == QLatin1String("devicelink")) {
        // A private null device where root may make one, so nothing shared is at stake.
        QString node = QStringLiteral("/dev/null");
        // As root, a character device with /dev/null's numbers (1, 3) is made in the temporary
        // folder; otherwise the real /dev/null is used.
        if (TestSupport::isRoot() &&
            ::mknod(QFile::encodeName(at("null")).constData(), S_IFCHR | 0666, makedev(1, 3)) == 0)
            node = at("null");
        target = node;
        if (kind == QLatin1String("devicelink")) {
            QVERIFY(QFile::link(node, at("devicelink")));
            target = at("devicelink");
        }
    } else if (kind == QLatin1String("dir")) {
        target = at("dir");
        QVERIFY(QDir().mkdir(target));
    } else if (kind == QLatin1String("missing")) {
        // The folder "missing" does not exist, so no file can be made under it.
        target = at("missing/file");
    } else if (kind == QLatin1String("full")) {
        target = QStringLiteral("/dev/full");
    }
    // The target's kind before the read, compared afterwards to show a link or a device was not
    // replaced by a plain file.
    const struct stat before = statOf(target);
    const struct stat fileBefore = statOf(at("file"));

    const QStringList launcher{QStringLiteral("--chip"), QStringLiteral("24c64"),
                               QStringLiteral("--image"), at("chip.bin")};
    const QStringList cli{QStringLiteral("read"), QStringLiteral("-c"), QStringLiteral("24c64"),
                          QStringLiteral("-o"), target};
    // 4 blocks of 512 bytes: room for the launcher's own files, not for the image.
    const Run r = kind == QLatin1String("limit")
                      ? launchFromShell(QStringLiteral("ulimit -f 4 && exec \"$@\""), launcher, cli)
                      : launch(launcher, cli);

    // Every row prints exactly one line on standard error, failure or success.
    QVERIFY2(r.exitCode == exitCode, r.err.constData());
    if (exitCode != 0) {
        QCOMPARE(r.err.count('\n'), 1);
        QVERIFY2(r.err.contains(message), r.err.constData());
        // A place that cannot take the file is known before the chip is read.
        if (kind == QLatin1String("dir") || kind == QLatin1String("missing"))
            QVERIFY2(r.err.contains("nothing was read"), r.err.constData());
    } else {
        QCOMPARE(r.err.count('\n'), 1);
        QVERIFY2(r.err.startsWith("Read 8192 bytes (0x0000-0x1fff) of the 24c64 into "),
                 r.err.constData());
    }
    QCOMPARE(read(at("neighbour")), old);
    // A save that went through a temporary file must not leave one named *.~tmp behind, whether it
    // failed or not.
    const QStringList left = QDir(dir.path()).entryList({QStringLiteral("*.~tmp")});
    QVERIFY2(left.isEmpty(), qPrintable(left.join(QLatin1Char(' '))));
    const struct stat after = statOf(target);
    // S_IFMT keeps only the file-type bits of the mode.
    QCOMPARE(after.st_mode & S_IFMT, before.st_mode & S_IFMT); // a link stays a link, and so on

    // For file targets the data must reach the original file with its owner, group and mode
    // unchanged; the hard-link row also wants the same inode, so the image shows through the
    // second name too.
    if (kind == QLatin1String("file") || kind == QLatin1String("link") ||
        kind == QLatin1String("owner") || kind == QLatin1String("hardlink")) {
        QCOMPARE(read(at("file")), image);
        const struct stat file = statOf(at("file"));
        QCOMPARE(file.st_uid, fileBefore.st_uid);
        QCOMPARE(file.st_gid, fileBefore.st_gid);
        QCOMPARE(file.st_mode, fileBefore.st_mode);
        if (kind == QLatin1String("hardlink")) {
            QCOMPARE(file.st_ino, fileBefore.st_ino);
            QCOMPARE(read(at("second")), image);
        }
    } else if (kind == QLatin1String("fifo")) {
        // cat ends once the CLI closes the FIFO; everything it received must be the image.
        QVERIFY(reader.waitForFinished(60000));
        QCOMPARE(reader.readAllStandardOutput(), image);
    } else if (kind == QLatin1String("device") || kind == QLatin1String("devicelink")) {
        // canonicalFilePath follows the link to the node, which must still be the character device
        // 1, 3.
        const struct stat node = statOf(QFileInfo(target).canonicalFilePath());
        QVERIFY(S_ISCHR(node.st_mode));
        QCOMPARE(node.st_rdev, makedev(1, 3));
    } else {
        // Failed rows leave "file" with its old contents; a directory target must also stay empty.
        QCOMPARE(read(at("file")), old);
        if (kind == QLatin1String("dir"))
            QVERIFY(QDir(target).isEmpty());
    }
}

// The producer sends the image in bursts with pauses between them, as a decompressor or a
// remote shell does: the write waits for every byte.
void TestCli::slowProducerGivesWholeImage()
{
    const QByteArray image = TestSupport::randomBytes(8192, 41);
    save(QStringLiteral("image.bin"), image);
    // $1 is the image and shift leaves the launcher's command in "$@". The image is sent as 4000
    // bytes, a pause, 3000 bytes from byte 4001, a pause, then the rest from byte 7001: 4000 +
    // 3000 + 1192 = 8192.
    const QString producer =
        QStringLiteral("f=$1; shift; (head -c 4000 \"$f\"; sleep 0.3; tail -c +4001 \"$f\" | "
                       "head -c 3000; sleep 0.3; tail -c +7001 \"$f\") | \"$@\"");
    QProcess p;
    p.start(
        QStringLiteral("/bin/sh"),
        QStringList{QStringLiteral("-c"), producer, QStringLiteral("sh"),
                    path(QStringLiteral("image.bin"))} +
            launcherCommand({QStringLiteral("--chip"), QStringLiteral("24c64"),
                             QStringLiteral("--save-image"), path(QStringLiteral("chip.bin"))},
                            {QStringLiteral("write"), QStringLiteral("-c"), QStringLiteral("24c64"),
                             QStringLiteral("-i"), QStringLiteral("-"), QStringLiteral("--pad")}));
    // --pad would hide a short read by filling with 0xFF; the chip must still equal the image
    // exactly, so every byte of the three bursts arrived.
    const Run r = finish(p);
    QVERIFY2(r.exitCode == 0, r.err.constData());
    QCOMPARE(load(QStringLiteral("chip.bin")), image);
}

void TestCli::waitingForInputEndsOnStop_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<int>("signal");
    QTest::newRow("FIFO without a writer, Ctrl+C") << "fifo" << int(SIGINT);
    QTest::newRow("FIFO without a writer, SIGTERM") << "fifo" << int(SIGTERM);
    QTest::newRow("silent pipe, Ctrl+C") << "-" << int(SIGINT);
    QTest::newRow("silent pipe, SIGTERM") << "-" << int(SIGTERM);
}

// A command still waiting for its input ends on a stop, says so, and leaves the chip alone.
void TestCli::waitingForInputEndsOnStop()
{
    QFETCH(QString, input);
    QFETCH(int, signal);
    // The test's own /proc entries show whether the kernel offers the syscall and children files
    // that cliProcess and blockedIn read.
    const qint64 self = QCoreApplication::applicationPid();
    if (!QFile::exists(QStringLiteral("/proc/%1/syscall").arg(self)) ||
        !QFile::exists(QStringLiteral("/proc/%1/task/%1/children").arg(self)))
        QSKIP("this kernel does not show what a process waits in");
    const QByteArray before = TestSupport::randomBytes(8192, 42);
    save(QStringLiteral("before.bin"), before);
    QString source = input;
    if (input == QLatin1String("fifo")) {
        source = path(QStringLiteral("input.fifo"));
        // A FIFO left by an earlier row is removed so mkfifo can make it again.
        QFile::remove(source);
        QCOMPARE(::mkfifo(QFile::encodeName(source).constData(), 0600), 0);
    }
    QProcess p;
    const QStringList command =
        launcherCommand({QStringLiteral("--chip"), QStringLiteral("24c64"),
                         QStringLiteral("--image"), path(QStringLiteral("before.bin")),
                         QStringLiteral("--save-image"), path(QStringLiteral("chip.bin"))},
                        {QStringLiteral("write"), QStringLiteral("-c"), QStringLiteral("24c64"),
                         QStringLiteral("-i"), source});
    // The QProcess's write channel is never closed, so with "-i -" the CLI's standard input stays
    // open and silent.
    p.start(command.first(), command.mid(1)); // standard input: a pipe that stays silent
    QVERIFY(p.waitForStarted());
    // Once the command waits for its input.
    const int waitCall = int(SYS_poll);
    qint64 cli = 0;
    // Retries until the launcher's child has its SIGINT and SIGTERM handlers and is blocked in
    // poll, for up to 60 seconds.
    QTRY_VERIFY_WITH_TIMEOUT((cli = cliProcess(p.processId())) != 0 && blockedIn(cli) == waitCall,
                             60000);
    // The signal goes to the CLI itself, not to the launcher.
    QCOMPARE(::kill(pid_t(cli), signal), 0);
    const Run r = finish(p);

    // 130 for SIGINT and 143 for SIGTERM on Linux.
    QCOMPARE(r.exitCode, 128 + signal);
    QVERIFY2(r.err.contains("interrupted while waiting for ") &&
                 r.err.contains("the chip was not touched"),
             r.err.constData());
    // The chip the launcher saves must still equal the --image it started from.
    QCOMPARE(load(QStringLiteral("chip.bin")), before);
}

void TestCli::slowWriteCycleLosesNothing_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<bool>("lossless");
    QTest::addColumn<bool>("warned");
    // The first column: the chip must end equal to the image; the second: the fixed-wait warning
    // must appear.
    QTest::newRow("default") << QStringList() << true << false;
    QTest::newRow("--fast, kept for old scripts") << QStringList{"--fast"} << true << false;
    // The old default: shows that the chip below is slow enough to lose pages.
    QTest::newRow("--fixed-wait") << QStringList{"--fixed-wait"} << false << true;
}

// A chip that takes 15 ms to store a page, written without the read-back: the command line's
// default confirms every page; the fixed 10 ms wait loses pages, and is warned about.
void TestCli::slowWriteCycleLosesNothing()
{
    QFETCH(QStringList, options);
    QFETCH(bool, lossless);
    QFETCH(bool, warned);
    const QByteArray image = TestSupport::randomBytes(8192, 43);
    save(QStringLiteral("image.bin"), image);
    // --write-cycle-ms 15 makes the virtual chip take 15 ms per page, and --no-verify removes the
    // read-back that would otherwise catch a lost page.
    const Run r = launch({QStringLiteral("--chip"), QStringLiteral("24c64"),
                          QStringLiteral("--write-cycle-ms"), QStringLiteral("15"),
                          QStringLiteral("--save-image"), path(QStringLiteral("chip.bin"))},
                         QStringList{QStringLiteral("write"), QStringLiteral("-c"),
                                     QStringLiteral("24c64"), QStringLiteral("--no-verify"),
                                     QStringLiteral("-i"), path(QStringLiteral("image.bin"))} +
                             options);
    QVERIFY2(r.exitCode == 0, r.err.constData());
    // Compares equality with the row's expectation, so the --fixed-wait row must actually lose
    // data.
    QCOMPARE(load(QStringLiteral("chip.bin")) == image, lossless);
    QCOMPARE(r.err.contains("warning: with --fixed-wait and --no-verify"), warned);
}

void TestCli::vanishedAdapterIsNamed_data()
{
    QTest::addColumn<QStringList>("cliArgs");
    // The read sends its bytes to standard output; the write's file name is replaced with its
    // scratch path below.
    QTest::newRow("read") << QStringList{"read", "-o", "-"};
    QTest::newRow("write") << QStringList{"write", "-i", "image.bin"};
}

// The adapter is pulled out in the middle of the transfer (a read moves 1 KiB per OUT and IN
// transfer; the write's is the read of the old contents): the message says so.
void TestCli::vanishedAdapterIsNamed()
{
    QFETCH(QStringList, cliArgs);
    save(QStringLiteral("image.bin"), TestSupport::randomBytes(8192, 44));
    cliArgs.replaceInStrings(QStringLiteral("image.bin"), path(QStringLiteral("image.bin")));
    // The launcher makes the adapter disappear after 16 transfers, before either command finishes.
    const Run r = launch({QStringLiteral("--chip"), QStringLiteral("24c64"),
                          QStringLiteral("--unplug-after"), QStringLiteral("16")},
                         cliArgs + QStringList{QStringLiteral("-c"), QStringLiteral("24c64")});
    // A vanished adapter is an I/O failure (6) with one line naming the cause.
    QCOMPARE(r.exitCode, ioFailure);
    QCOMPARE(r.err.count('\n'), 1);
    QVERIFY2(r.err.contains("the adapter was disconnected"), r.err.constData());
}

void TestCli::terminalShowsVerifyPhase_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<bool>("verified");
    QTest::newRow("with the read-back") << QStringList() << true;
    QTest::newRow("--no-verify") << QStringList{"--no-verify"} << false;
}

// On a terminal the read-back of a write has its own progress line, and the last line says
// whether it was done.
void TestCli::terminalShowsVerifyPhase()
{
    QFETCH(QStringList, options);
    QFETCH(bool, verified);
    // script runs the command on a pseudo-terminal, so the CLI sees a terminal and shows progress.
    if (QStandardPaths::findExecutable(QStringLiteral("script")).isEmpty())
        QSKIP("script (util-linux) is needed for a terminal");
    save(QStringLiteral("image.bin"), TestSupport::randomBytes(4096, 45));
    QStringList command = launcherCommand({QStringLiteral("--chip"), QStringLiteral("24c32")},
                                          QStringList{QStringLiteral("write"), QStringLiteral("-c"),
                                                      QStringLiteral("24c32"), QStringLiteral("-i"),
                                                      path(QStringLiteral("image.bin"))} +
                                              options);
    // Each word is put in single quotes for script's shell line, so spaces in scratch paths
    // survive.
    for (QString &word : command)
        word = QLatin1Char('\'') + word + QLatin1Char('\'');
    QProcess p;
    // -q leaves out script's own messages, -e returns the command's exit code, -c gives the
    // command, and the typescript goes to /dev/null. The terminal's output reaches script's
    // standard output.
    p.start(QStringLiteral("script"),
            {QStringLiteral("-qec"), command.join(QLatin1Char(' ')), QStringLiteral("/dev/null")});
    p.closeWriteChannel();
    const Run r = finish(p);
    QVERIFY2(r.exitCode == 0, r.out.constData());
    // Progress lines are redrawn after a carriage return; the terminal turns each newline into
    // "\r\n".
    QVERIFY2(r.out.contains("\rwrite ["), r.out.constData());
    QCOMPARE(r.out.contains("\rverify ["), verified);
    QVERIFY2(r.out.contains(verified ? "; verify: all bytes match.\r\n"
                                     : "; not verified (--no-verify).\r\n"),
             r.out.constData());
}

// Part numbers, detect's lines for scripts, and the check that stops a wrong type (exit 9)
// unless --force. "chip.bin" fills the socket unless the row says --blank; "file.bin" holds
// fileSize random bytes.
void TestCli::partsDetectAndMismatch_data()
{
    QTest::addColumn<QStringList>("launcherArgs");
    QTest::addColumn<QStringList>("cliArgs");
    QTest::addColumn<int>("fileSize");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<QByteArray>("err");
    QTest::addColumn<bool>("chipChanged");

    const QStringList write{"write", "-i", "file.bin"};
    // detect prints key: value lines on standard output and exits 0 when a chip answers.
    QTest::newRow("detect a 24c64")
        << QStringList{"--chip", "24c64"} << QStringList{"detect"} << 0 << 0
        << QByteArray("answers at: 0x50\naddress bytes: 2\nsize: 8192\ntype: 24c64\n")
        << QByteArray() << false;
    // A 24lc1025 answers at two addresses and is reported as the 24c1024 type.
    QTest::newRow("detect a 24xx1025")
        << QStringList{"--chip", "24lc1025"} << QStringList{"detect"} << 0 << 0
        << QByteArray("answers at: 0x50 0x54\naddress bytes: 2\nsize: 131072\ntype: 24c1024\n")
        << QByteArray() << false;
    // A blank chip answers but its size cannot be told, so the type lines read unknown.
    QTest::newRow("detect a blank 24c256")
        << QStringList{"--chip", "24c256", "--blank"} << QStringList{"detect"} << 0 << 0
        << QByteArray("address bytes: unknown\nsize: unknown\ntype: unknown\nsize cannot be "
                      "told from a blank chip")
        << QByteArray() << false;
    QTest::newRow("detect an empty socket")
        << QStringList{"--chip", "24c02", "--empty-socket"} << QStringList{"detect"} << 0 << 5
        << QByteArray("answers at: none\n") << QByteArray("no EEPROM answered") << false;
    // An 8192-byte write for a 24c64 into a socket holding a 24c02 stops with 9 before writing.
    QTest::newRow("8 KiB type on a 24c02")
        << QStringList{"--chip", "24c02"} << (write + QStringList{"-c", "24c64"}) << 8192 << 9
        << QByteArray() << QByteArray("one address byte (24c01 … 24c16), not the chosen 24c64")
        << false;
    // With --force the write goes ahead and changes the chip, then ends with 6.
    QTest::newRow("8 KiB type on a 24c02, forced")
        << QStringList{"--chip", "24c02"} << (write + QStringList{"-c", "24c64", "--force"}) << 8192
        << 6 << QByteArray() << QByteArray("going on (--force)") << true;
    // Reading as a 24c512 a chip whose reads wrap at 0x2000 (8192 bytes) is refused with 9.
    QTest::newRow("read of a smaller chip")
        << QStringList{"--chip", "24c64"} << QStringList{"read", "-c", "24c512", "-o", "out.bin"}
        << 0 << 9 << QByteArray() << QByteArray("a 24c64 (its reads wrap at 0x2000)") << false;
    QTest::newRow("part number, case ignored")
        << QStringList{"--chip", "24c512"} << (write + QStringList{"-c", "24lc512"}) << 65536 << 0
        << QByteArray() << QByteArray() << true;
    // An unknown part name is a usage error (2) that names the closest known part.
    QTest::newRow("unknown part lists the closest")
        << QStringList{"--chip", "24c64"} << QStringList{"read", "-c", "24XX64", "-o", "out.bin"}
        << 0 << 2 << QByteArray() << QByteArray("24LC64") << false;
}

void TestCli::partsDetectAndMismatch()
{
    QFETCH(QStringList, launcherArgs);
    QFETCH(QStringList, cliArgs);
    QFETCH(int, fileSize);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, out);
    QFETCH(QByteArray, err);
    QFETCH(bool, chipChanged);
    // 65536 bytes, at least any row's chip size; the comparison below uses only the length both
    // files share.
    const QByteArray chip = TestSupport::randomBytes(65536, 40);
    save(QStringLiteral("chip.bin"), chip);
    save(QStringLiteral("file.bin"), TestSupport::randomBytes(fileSize, 41));
    // removeOne returns true if --blank was there and takes it out; then no --image is given and
    // the socket starts blank.
    if (!launcherArgs.removeOne(QStringLiteral("--blank")))
        launcherArgs << QStringLiteral("--image") << path(QStringLiteral("chip.bin"));
    launcherArgs << QStringLiteral("--save-image") << path(QStringLiteral("after.bin"));
    cliArgs.replaceInStrings(QStringLiteral("file.bin"), path(QStringLiteral("file.bin")));
    cliArgs.replaceInStrings(QStringLiteral("out.bin"), path(QStringLiteral("out.bin")));

    const Run r = launch(launcherArgs, cliArgs);
    QVERIFY2(r.exitCode == exitCode, r.err.constData());
    QVERIFY2(r.out.contains(out), r.out.constData());
    QVERIFY2(r.err.contains(err), r.err.constData());
    const QByteArray after = load(QStringLiteral("after.bin"));
    // An empty after.bin counts as blank too, as 0 == 0.
    const bool blank = after.count(char(0xFF)) == after.size();
    const int n = std::min(after.size(), chip.size());
    // The chip counts as changed only if it differs from chip.bin's start and is not all 0xFF; a
    // detect on a blank chip stays unchanged.
    QCOMPARE(after.left(n) != chip.left(n) && !blank, chipChanged);
}

// -c auto, detect, the sockets and the names of unknown chips, across the two families. No
// row writes a byte or makes the adapter see a protocol fault; "chip.bin" fills the socket
// unless the row says --blank, and a read's out.bin then holds it.
void TestCli::bothFamilies_data()
{
    QTest::addColumn<QStringList>("launcherArgs");
    QTest::addColumn<QStringList>("cliArgs");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("says"); // on standard output or error

    const QStringList read{"read", "-o", "out.bin"};
    QTest::newRow("detect probes without faults")
        << QStringList{"--chip", "24c64"} << QStringList{"detect"} << 0
        << QByteArray("type: 24c64");
    QTest::newRow("detect, 24xx1025") << QStringList{"--chip", "24lc1025"} << QStringList{"detect"}
                                      << 0 << QByteArray("answers at: 0x50 0x54");
    QTest::newRow("auto finds the EEPROM")
        << QStringList{"--chip", "24c64"} << (read + QStringList{"-c", "auto"}) << 0
        << QByteArray("-c auto: the socket holds a 24c64");
    QTest::newRow("auto on a blank EEPROM")
        << QStringList{"--chip", "24c64", "--blank"}
        << QStringList{"write", "-c", "auto", "-i", "chip.bin", "--truncate"} << 9
        << QByteArray("its size cannot be told from a blank chip");
    QTest::newRow("auto on an empty socket")
        << QStringList{"--chip", "24c64", "--empty-socket"} << (read + QStringList{"-c", "AUTO"})
        << 5 << QByteArray("no SPI flash answered");
    // One sector: a whole 4 MiB chip takes minutes under the sanitizers.
    QTest::newRow("auto still takes a flash")
        << QStringList{"--chip", "w25q32"}
        << QStringList{"erase", "-c", "auto", "--offset", "0", "--length", "4096"} << 0
        << QByteArray("Erased the W25Q32 (0x000000-0x000fff)");
    QTest::newRow("a flash's socket has no EEPROM")
        << QStringList{"--chip", "w25q64"} << (read + QStringList{"-c", "24c64"}) << 5
        << QByteArray("no EEPROM answered at address 0x50");
    QTest::newRow("detect on a flash") << QStringList{"--chip", "w25q64"} << QStringList{"detect"}
                                       << 0 << QByteArray("Part:       W25Q64");
    QTest::newRow("flash name mistyped")
        << QStringList{"--chip", "24c64"} << (read + QStringList{"-c", "w25q65"}) << 2
        << QByteArray("closest known: W25Q64,");
    QTest::newRow("EEPROM part mistyped")
        << QStringList{"--chip", "24c64"} << (read + QStringList{"-c", "24LC65"}) << 2
        << QByteArray("closest known: 24LC64,");
}

void TestCli::bothFamilies()
{
    QFETCH(QStringList, launcherArgs);
    QFETCH(QStringList, cliArgs);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, says);
    // The chip name follows "--chip" at index 1; names starting with 'w' are the rows' SPI flash
    // parts.
    const bool flash = launcherArgs.at(1).startsWith(QLatin1Char('w'));
    const QByteArray chip = TestSupport::randomBytes(8192, 50);
    save(QStringLiteral("chip.bin"), chip);
    // out.bin from an earlier row is removed, so the existence checks below see only this row's
    // result.
    QFile::remove(path(QStringLiteral("out.bin")));
    const bool blank = launcherArgs.removeOne(QStringLiteral("--blank"));
    // A flash gets no --image, so it starts blank like a --blank EEPROM.
    if (!blank && !flash)
        launcherArgs << QStringLiteral("--image") << path(QStringLiteral("chip.bin"));
    launcherArgs << QStringLiteral("--save-image") << path(QStringLiteral("after.bin"));
    cliArgs.replaceInStrings(QStringLiteral("chip.bin"), path(QStringLiteral("chip.bin")));
    cliArgs.replaceInStrings(QStringLiteral("out.bin"), path(QStringLiteral("out.bin")));

    const Run r = launch(launcherArgs, cliArgs);
    QVERIFY2(r.exitCode == exitCode, r.err.constData());
    QVERIFY2((r.out + r.err).contains(says), (r.out + r.err).constData());
    QVERIFY2(!r.err.contains("protocol fault"), r.err.constData());
    const QByteArray after = load(QStringLiteral("after.bin"));
    // No row writes: a flash or blank chip stays all 0xFF, and an EEPROM keeps chip.bin's bytes
    // over the length both share.
    if (flash || blank) {
        QCOMPARE(after.count(char(0xFF)), after.size());
    } else {
        const int n = std::min(after.size(), chip.size());
        QVERIFY(after.left(n) == chip.left(n));
    }
    // A successful read puts the chip's contents in out.bin; a failed command makes no out.bin.
    if (exitCode == 0 && cliArgs.first() == QLatin1String("read"))
        QVERIFY(load(QStringLiteral("out.bin")) == after);
    else if (exitCode != 0)
        QVERIFY(!QFile::exists(path(QStringLiteral("out.bin"))));
}

CHIPQUILL_TEST_MAIN(TestCli)
#include "tst_cli.moc"
