// What makes the chip trustworthy, through the real libusb against the virtual CH341A: the
// presence probe, verify after write against every wrong pairing of chosen and present chip,
// write protection, erase, blank check, compare, fast write and the bound on a busy chip.
#include "programmer/chipsession.h"
#include "programmer/eeprom.h"
#include "programmer/eepromparts.h"
#include "testsupport.h"
#include "virtualadapter.h"

#include <QtTest>

#include <atomic>
#include <functional>

namespace {

// The presence probe, and its repetitions after a 1 ms wait.
const QByteArray probeBytes = QByteArray::fromHex("aa7480a07500");
// dataTransfers skips OUT transfers equal to this or to probeBytes, so probes never count as chip
// data.
const QByteArray reprobeBytes = QByteArray::fromHex("aa517480a07500");

// Gives a reference to the chip type that findChipType returns for name, so callers can hand it
// straight to the session's operations.
const EEPROM &type(const QString &name)
{
    return *findChipType(name);
}

// Settings that run applies to each session before prepare; the defaults are a write with fixed
// waits, a verify after it and a 100 kHz bus.
struct Options
{
    bool fast = false;
    bool verify = true;
    int speedKHz = 100;
    // Whose simulated time the write cycle's bound is measured on; none: the steady clock.
    VirtualAdapter *clockOf = nullptr;
};

// Opens a session with the options, runs op on it, closes it; lines land in *lines.
ChipResult run(const std::function<ChipResult(ChipSession &)> &op, const Options &options = {},
               QStringList *lines = nullptr, std::atomic<bool> *stop = nullptr)
{
    // The line callback captures the pointer, so a null lines simply drops every reported line.
    ChipEvents events;
    events.line = [lines](const QString &line) {
        if (lines)
            *lines << line;
    };
    // The session polls this to learn whether to stop; with no stop flag it always answers false.
    events.cancelled = [stop] { return stop && stop->load(); };
    ChipSession session(events);
    session.setFastWrite(options.fast);
    session.setVerifyAfterWrite(options.verify);
    session.setBusSpeed(options.speedKHz);
    // Converts the adapter's simulated seconds to nanoseconds for the session, e.g. 0.0125 s
    // becomes 12,500,000.
    if (VirtualAdapter *adapter = options.clockOf)
        session.setClock([adapter] { return qint64(adapter->simulatedSeconds() * 1e9); });
    // prepare, open and op run in that order, each only if the one before succeeded, so the first
    // failing result is the one returned.
    ChipResult result = session.prepare();
    if (result.ok())
        result = session.open();
    if (result.ok())
        result = op(session);
    // Closed whatever the result, so verifyClosed can demand zero open handles even after a failed
    // operation.
    session.close();
    return result;
}

// Differences between what a plain read of the chip returns and image: the truth the
// verify's report must match.
void countDifferences(const QByteArray &back, const QByteArray &image, uint32_t *count,
                      qint64 *first)
{
    *count = 0;
    *first = -1;
    // Walks the length of image, so back must be at least as long; e.g. mismatches at 5 and 77
    // give count 2 and first 5.
    for (int i = 0; i < image.size(); ++i) {
        if (back.at(i) != image.at(i)) {
            if (*first < 0)
                *first = i;
            ++*count;
        }
    }
}

// OUT transfers that move chip data: everything but the bus-speed set-up and probes.
int dataTransfers(const TrafficLog &log)
{
    int n = 0;
    for (const TrafficEntry &e : log) {
        // Only OUT transfers can carry chip data; probes and reprobes are not counted.
        if (e.kind != TrafficEntry::BulkOut || e.data == probeBytes || e.data == reprobeBytes)
            continue;
        // A three-byte transfer with this pattern in its second byte is taken as the bus-speed
        // set-up and not counted.
        if (e.data.size() == 3 && (uint8_t(e.data[1]) & 0xF0) == 0x60)
            continue;
        ++n;
    }
    return n;
}

// Checks that the session released every handle and interface it took on the virtual adapter.
void verifyClosed(const VirtualAdapter &adapter)
{
    QCOMPARE(adapter.openHandles(), 0);
    QCOMPARE(adapter.claimedInterfaces(), 0);
}

} // namespace

// Registers ChipStatus with the meta-type system so it can serve as a data column for addColumn
// and QFETCH.
Q_DECLARE_METATYPE(ChipStatus)

class TestChipChecks : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void wrongPairingFailsVerify_data();
    void wrongPairingFailsVerify();
    void emptySocketStopsBeforeData_data();
    void emptySocketStopsBeforeData();
    void writeProtectedChipFailsVerify();
    void checks_data();
    void checks();
    void fastWriteRoundTrips_data();
    void fastWriteRoundTrips();
    void fastWriteWaitsForSlowPages_data();
    void fastWriteWaitsForSlowPages();
    void busyChipFailsInBoundedTime_data();
    void busyChipFailsInBoundedTime();
    void eraseStopsAtPageBorder();
};

// Skips every test when the virtual adapter cannot run in this environment.
void TestChipChecks::initTestCase()
{
    if (!VirtualAdapter::available())
        QSKIP("needs umockdev-wrapper");
}

// Each row pairs a chosen type with a different chip in the socket; imageSize is the chosen chip's
// size, e.g. 256 for 24c02 and 8192 for 24c64.
void TestChipChecks::wrongPairingFailsVerify_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("present");
    QTest::addColumn<int>("imageSize");

    QTest::newRow("smaller chosen than present") << "24c02"
                                                 << "24c64" << 256;
    QTest::newRow("larger chosen than present") << "24c64"
                                                << "24c02" << 8192;
    QTest::newRow("one address byte on a two-byte chip") << "24c16"
                                                         << "24c32" << 2048;
    QTest::newRow("two address bytes on a one-byte chip") << "24c32"
                                                          << "24c16" << 4096;
    QTest::newRow("file larger than the chip present") << "24c512"
                                                       << "24c64" << 65536;
}

// Learns the expected damage from a write and plain read without verify, then repeats the write
// with verify and checks that the report matches it.
void TestChipChecks::wrongPairingFailsVerify()
{
    QFETCH(QString, chosen);
    QFETCH(QString, present);
    QFETCH(int, imageSize);
    VirtualAdapter adapter(present);
    // Seeding with the size keeps each row's image the same from run to run.
    const QByteArray image = TestSupport::randomBytes(imageSize, uint32_t(imageSize));
    const EEPROM &chip = type(chosen);

    // The truth the report must match: the same write without a verify, and a plain read right
    // after it, so the chip's address pointer is where the verify's read-back finds it.
    QByteArray back;
    Options plain;
    plain.verify = false;
    QVERIFY(run(
                [&](ChipSession &s) {
                    const ChipResult written = s.write(chip, 0, image);
                    return written.ok() ? s.read(chip, 0, uint32_t(imageSize), &back) : written;
                },
                plain)
                .ok());
    uint32_t count = 0;
    qint64 first = -1;
    countDifferences(back, image, &count, &first);
    // A pairing that happened to store the image intact would prove nothing about the verify, so
    // at least one byte must differ.
    QVERIFY(count > 0);

    // Resets the chip to all 0xFF and drops the records of the first pass before the write with
    // verify.
    adapter.chip().fill(0xFF);
    adapter.clearRecords();
    QStringList lines;
    const ChipResult result =
        run([&](ChipSession &s) { return s.write(chip, 0, image); }, Options(), &lines);

    // A failed verify after write is reported as an I/O failure carrying the same counts as the
    // plain read.
    QCOMPARE(result.status, ChipStatus::IoFailure);
    QCOMPARE(result.differences, count);
    QCOMPARE(result.firstDifference, first);
    // The first difference is printed in hex, zero-padded to at least four digits, e.g. 31 becomes
    // 0x001f.
    const QString expected = QStringLiteral("Verify after write failed:\n%1 of %2 bytes differ\n"
                                            "first at 0x%3")
                                 .arg(count)
                                 .arg(imageSize)
                                 .arg(first, 4, 16, QLatin1Char('0'));
    QVERIFY2(lines.join('\n').contains(expected), qPrintable(lines.join('\n')));
    verifyClosed(adapter);
}

void TestChipChecks::emptySocketStopsBeforeData_data()
{
    QTest::addColumn<QString>("operation");
    // One row per session operation, each of which must stop at the presence probe.
    for (const char *op : {"read", "write", "verify", "compare", "erase", "blank"})
        QTest::newRow(op) << QString::fromLatin1(op);
}

// With the socket empty, each operation must fail as NoChip before moving any chip data and must
// report the address it probed.
void TestChipChecks::emptySocketStopsBeforeData()
{
    QFETCH(QString, operation);
    VirtualAdapter adapter(QStringLiteral("24c64"));
    adapter.setSocketEmpty(true);
    const EEPROM &chip = type(QStringLiteral("24c64"));
    const QByteArray image = TestSupport::randomBytes(8192, 1);
    adapter.clearRecords();
    // Taken after clearRecords, so the difference later is the time spent by this run alone.
    const double charged = adapter.transferSeconds();

    QStringList lines;
    const ChipResult result = run(
        [&](ChipSession &s) {
            QByteArray back;
            if (operation == QLatin1String("read"))
                return s.read(chip, 0, chip.size, &back);
            if (operation == QLatin1String("write"))
                return s.write(chip, 0, image);
            if (operation == QLatin1String("verify"))
                return s.verify(chip, 0, image);
            if (operation == QLatin1String("compare"))
                return s.compare(chip, 0, image);
            if (operation == QLatin1String("erase"))
                return s.erase(chip);
            return s.blankCheck(chip);
        },
        Options(), &lines);

    QCOMPARE(result.status, ChipStatus::NoChip);
    QVERIFY(result.message.contains(QStringLiteral("address 0x50")));
    QVERIFY2(lines.join('\n').contains(QStringLiteral("No EEPROM answered at\naddress 0x50 - "
                                                      "check the chip,\nits orientation and "
                                                      "the clip")),
             qPrintable(lines.join('\n')));
    // Only the speed set-up and the probes may have gone out.
    QCOMPARE(dataTransfers(adapter.traffic()), 0);
    // Every transfer, control, OUT and IN, costs its millisecond of simulated time.
    QCOMPARE(qRound((adapter.transferSeconds() - charged) * 1000), adapter.traffic().size());
    // The session's traffic must have broken no rule of the adapter's protocol.
    QCOMPARE(adapter.protocolFaults(), QStringList());
    verifyClosed(adapter);
}

// The chip acknowledges every byte and keeps its old ones: only the read-back tells.
void TestChipChecks::writeProtectedChipFailsVerify()
{
    VirtualAdapter adapter(QStringLiteral("24c02"));
    const QByteArray old = TestSupport::randomBytes(256, 7);
    adapter.chip().setBytes(old);
    adapter.setWriteProtected(true);
    QByteArray image = old;
    // Inverting a byte always changes it, so exactly three bytes differ and the first is at 5.
    for (int at : {5, 77, 200})
        image[at] = char(~image.at(at));

    const ChipResult result =
        run([&](ChipSession &s) { return s.write(type(QStringLiteral("24c02")), 0, image); });
    QCOMPARE(result.status, ChipStatus::IoFailure);
    QCOMPARE(result.differences, 3u);
    QCOMPARE(result.firstDifference, qint64(5));
    // The chip keeps its old bytes despite acknowledging every write.
    QCOMPARE(adapter.chip().bytes(), old);
    verifyClosed(adapter);
}

// Erase, blank check, compare and verify on small chips in known states.
void TestChipChecks::checks_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QByteArray>("chipBytes");
    QTest::addColumn<QByteArray>("image"); // compare and verify
    QTest::addColumn<ChipStatus>("status");
    QTest::addColumn<uint>("differences");
    QTest::addColumn<qint64>("first");
    QTest::addColumn<QByteArray>("chipAfter");

    // 256 bytes, the size of the 24c02 that every row runs on.
    const QByteArray erased(256, char(0xFF));
    QByteArray oneUsed = erased;
    // One programmed byte: the blank check reports one difference at 0x93.
    oneUsed[0x93] = 0;
    const QByteArray data = TestSupport::randomBytes(256, 11);
    QByteArray changed = data;
    for (int at : {0x10, 0x11, 0xFF})
        changed[at] = char(~changed.at(at));

    QTest::newRow("blank: erased")
        << "blank" << erased << QByteArray() << ChipStatus::Ok << 0u << qint64(-1) << erased;
    QTest::newRow("blank: one byte used") << "blank" << oneUsed << QByteArray()
                                          << ChipStatus::NotBlank << 1u << qint64(0x93) << oneUsed;
    // Every byte that is not 0xFF counts; the first is at 1 when byte 0 happens to be 0xFF and at
    // 0 otherwise.
    QTest::newRow("blank: full of data")
        << "blank" << data << QByteArray() << ChipStatus::NotBlank
        << uint(256 - data.count(char(0xFF))) << qint64(data.at(0) == char(0xFF) ? 1 : 0) << data;
    // The erase reports Ok and leaves every byte 0xFF.
    QTest::newRow("erase") << "erase" << data << QByteArray() << ChipStatus::Ok << 0u << qint64(-1)
                           << erased;
    QTest::newRow("verify: same") << "verify" << data << data << ChipStatus::Ok << 0u << qint64(-1)
                                  << data;
    // A standalone verify reports Differs, not the I/O failure of a verify after write, and leaves
    // the chip as it was.
    QTest::newRow("verify: three differ")
        << "verify" << data << changed << ChipStatus::Differs << 3u << qint64(0x10) << data;
    QTest::newRow("compare: three differ")
        << "compare" << data << changed << ChipStatus::Differs << 3u << qint64(0x10) << data;
    // Only the file's 100 bytes are compared; they match the chip, so the result is Ok.
    QTest::newRow("compare: a shorter file")
        << "compare" << data << data.left(100) << ChipStatus::Ok << 0u << qint64(-1) << data;
}

// Runs one operation on a 24c02 in a known state, then checks the result, the chip's bytes after
// it and the protocol.
void TestChipChecks::checks()
{
    QFETCH(QString, operation);
    QFETCH(QByteArray, chipBytes);
    QFETCH(QByteArray, image);
    QFETCH(ChipStatus, status);
    QFETCH(uint, differences);
    QFETCH(qint64, first);
    QFETCH(QByteArray, chipAfter);
    VirtualAdapter adapter(QStringLiteral("24c02"));
    adapter.chip().setBytes(chipBytes);
    const EEPROM &chip = type(QStringLiteral("24c02"));

    const ChipResult result = run([&](ChipSession &s) {
        // Any operation name other than blank, erase or verify falls through to compare.
        if (operation == QLatin1String("blank"))
            return s.blankCheck(chip);
        if (operation == QLatin1String("erase"))
            return s.erase(chip);
        if (operation == QLatin1String("verify"))
            return s.verify(chip, 0, image);
        return s.compare(chip, 0, image);
    });
    QCOMPARE(result.status, status);
    QCOMPARE(result.differences, differences);
    QCOMPARE(result.firstDifference, first);
    // Of all these operations, only the erase may change the chip.
    QCOMPARE(adapter.chip().bytes(), chipAfter);
    QCOMPARE(adapter.protocolFaults(), QStringList());
    verifyClosed(adapter);
}

void TestChipChecks::fastWriteRoundTrips_data()
{
    QTest::addColumn<QString>("chip");
    QTest::addColumn<int>("speedKHz");
    // Every chip type in the list at both bus speeds, so there are two rows for each type.
    for (int speed : {100, 400}) {
        for (int i = 0; i < chipTypeCount; ++i) {
            QTest::addRow("%s at %d kHz", eepromlist[i].name, speed)
                << QString::fromLatin1(eepromlist[i].name) << speed;
        }
    }
}

void TestChipChecks::fastWriteRoundTrips()
{
    QFETCH(QString, chip);
    QFETCH(int, speedKHz);
    VirtualAdapter adapter(chip);
    const EEPROM &t = type(chip);
    // The seed mixes size and speed, so each row writes different data.
    const QByteArray image = TestSupport::randomBytes(int(t.size), t.size + uint32_t(speedKHz));
    Options fast;
    fast.fast = true;
    fast.speedKHz = speedKHz;
    fast.verify = false; // the chip's bytes are compared directly

    const ChipResult result = run([&](ChipSession &s) { return s.write(t, 0, image); }, fast);
    QVERIFY2(result.ok(), qPrintable(result.message));
    QCOMPARE(adapter.chip().bytes(), image);
    QCOMPARE(adapter.protocolFaults(), QStringList());
    // No page may arrive while the chip is still storing the one before.
    QVERIFY(adapter.lostWrites().isEmpty());
    // The adapter must have been set to the speed asked for.
    QCOMPARE(adapter.speedKHz(), speedKHz);
    // No fixed waits: the pacing is the chip's acknowledge.
    for (const TrafficEntry &e : adapter.traffic())
        QVERIFY(e.data != QByteArray::fromHex("aa5a00"));
    verifyClosed(adapter);
}

// The first poll after a page goes before the chip's longest write cycle. A chip still storing
// the page then is polled until it answers: a page sent before that would be lost.
void TestChipChecks::fastWriteWaitsForSlowPages_data()
{
    QTest::addColumn<QString>("chip"); // a generic type or a part number
    QTest::addColumn<QString>("socket");
    QTest::addColumn<int>("speedKHz");
    QTest::addColumn<double>("writeCycle");
    QTest::addColumn<bool>("outlastsFirstPoll");

    QTest::newRow("24c64, done before the first poll") << "24c64"
                                                       << "24c64" << 100 << 0.002 << false;
    QTest::newRow("24c64, done just before its longest cycle") << "24c64"
                                                               << "24c64" << 100 << 0.0098 << true;
    QTest::newRow("24LC512, done just before its longest cycle")
        << "24LC512"
        << "24c512" << 400 << 0.0049 << true;
}

void TestChipChecks::fastWriteWaitsForSlowPages()
{
    QFETCH(QString, chip);
    QFETCH(QString, socket);
    QFETCH(int, speedKHz);
    QFETCH(double, writeCycle);
    QFETCH(bool, outlastsFirstPoll);
    VirtualAdapter adapter(socket);
    adapter.setWriteCycle(writeCycle);
    // resolveChip accepts a part number such as 24LC512 as well as a generic type and fills t.
    EEPROM t{};
    QVERIFY(resolveChip(chip, &t));
    // Sixteen pages, so the pacing between pages is exercised many times.
    const QByteArray image = TestSupport::randomBytes(int(t.page_size) * 16, t.page_size);
    Options fast;
    fast.fast = true;
    fast.speedKHz = speedKHz;
    fast.verify = false; // the chip's bytes are compared directly
    // The session measures its waits on the adapter's simulated time, which is what the write
    // cycle runs on.
    fast.clockOf = &adapter;

    const ChipResult result = run([&](ChipSession &s) { return s.write(t, 0, image); }, fast);
    QVERIFY2(result.ok(), qPrintable(result.message));
    QCOMPARE(adapter.lostWrites().size(), 0);
    QCOMPARE(adapter.chip().bytes().left(image.size()), image);
    QCOMPARE(adapter.protocolFaults(), QStringList());
    int refused = 0;
    // A one-byte IN reply with its top bit set is counted as the chip refusing a poll.
    for (const TrafficEntry &e : adapter.traffic()) {
        if (e.kind == TrafficEntry::BulkIn && e.data.size() == 1 && (uint8_t(e.data[0]) & 0x80))
            ++refused;
    }
    // Refusals must appear exactly when the write cycle outlasts the first poll.
    QCOMPARE(refused > 0, outlastsFirstPoll);
    verifyClosed(adapter);
}

// A chip that never finishes its write cycle: the fast write gives up within the bound of
// adapter time; the fixed-wait write loses its pages and the verify says so.
void TestChipChecks::busyChipFailsInBoundedTime_data()
{
    QTest::addColumn<bool>("fast");
    QTest::newRow("fast write") << true;
    QTest::newRow("fixed wait") << false;
}

void TestChipChecks::busyChipFailsInBoundedTime()
{
    QFETCH(bool, fast);
    VirtualAdapter adapter(QStringLiteral("24c64"));
    // An hour-long write cycle: the chip never finishes within the test.
    adapter.setWriteCycle(3600);
    const QByteArray image = TestSupport::randomBytes(8192, 13);
    Options options;
    options.fast = fast;
    options.clockOf = &adapter;
    // The simulated time before the write, so the time the write costs can be measured.
    const double start = adapter.simulatedSeconds();
    QStringList lines;

    const ChipResult result =
        run([&](ChipSession &s) { return s.write(type(QStringLiteral("24c64")), 0, image); },
            options, &lines);
    QCOMPARE(result.status, ChipStatus::IoFailure);
    if (fast) {
        // The fast write must give up after the first page and say how long the chip stayed busy.
        QVERIFY2(lines.join('\n').contains(QStringLiteral("EEPROM still busy 50 ms\nafter the "
                                                          "page at 0x0000:\nwrite failed")),
                 qPrintable(lines.join('\n')));
        // One page, then polls for at most the bound and one poll more.
        QVERIFY(adapter.simulatedSeconds() - start < 0.1);
        // The first 32 bytes are the one page sent before the chip stayed busy.
        QCOMPARE(adapter.chip().bytes().left(32), image.left(32));
    } else {
        // With fixed waits the pages sent into the busy chip are lost, and the verify counts the
        // damage.
        QVERIFY(result.differences > 0);
        QVERIFY(!adapter.lostWrites().isEmpty());
    }
    verifyClosed(adapter);
}

// Stopped halfway, an erase leaves whole pages of 0xFF and the old bytes after them.
void TestChipChecks::eraseStopsAtPageBorder()
{
    VirtualAdapter adapter(QStringLiteral("24c64"));
    const QByteArray old = TestSupport::randomBytes(8192, 17);
    adapter.chip().setBytes(old);
    std::atomic<bool> stop{false};
    // Raises the stop flag after 200 transfers, partway through the erase.
    adapter.afterTransfers(200, [&stop] { stop = true; });

    const ChipResult result =
        run([&](ChipSession &s) { return s.erase(type(QStringLiteral("24c64"))); }, Options(),
            nullptr, &stop);
    // A stopped erase reports Interrupted rather than a failure.
    QCOMPARE(result.status, ChipStatus::Interrupted);
    const QByteArray chip = adapter.chip().bytes();
    int done = 0;
    // Counts the leading 0xFF bytes.
    while (done < 8192 && chip.at(done) == char(0xFF))
        ++done;
    // Rounds down to a 32-byte page, since old random bytes after the last erased page may
    // themselves be 0xFF, e.g. 197 becomes 192.
    done -= done % 32;
    // The stop must have come after some pages were erased and before the end.
    QVERIFY(done > 0 && done < 8192);
    QCOMPARE(chip.left(done), QByteArray(done, char(0xFF)));
    // Everything after the last erased page keeps its old bytes.
    QCOMPARE(chip.mid(done), old.mid(done));
    verifyClosed(adapter);
}

// Generates main for the test class; the moc include is needed because a Q_OBJECT class is
// declared in this .cpp.
QTEST_MAIN(TestChipChecks)
#include "tst_chipchecks.moc"
