// The chip engine on its own, without any window: every chip type written and read through
// the real libusb against the virtual adapter, ranges, stopping between blocks and pages,
// failures with their status, and several adapters picked by port path or node.
#include "programmer/ch341a.h"
#include "programmer/chipread.h"
#include "programmer/chipsession.h"
#include "programmer/eeprom.h"
#include "testsupport.h"
#include "virtualadapter.h"

#include <QtTest>

#include <atomic>

namespace {

// A session whose lines and progress are recorded, stopped when *stop becomes true.
struct Recorder
{
    QStringList lines;
    uint32_t lastDone = 0;
    uint32_t lastTotal = 0;
    std::atomic<bool> stop{false};

    ChipEvents events()
    {
        ChipEvents e;
        e.line = [this](const QString &line) { lines << line; };
        e.progress = [this](uint32_t done, uint32_t total) {
            lastDone = done;
            lastTotal = total;
        };
        e.cancelled = [this] { return stop.load(); };
        return e;
    }
};

// Runs prepare, open and read in that order and returns the first result that is not ok, so a
// failure at any stage reaches the caller with its own status. Without rec, a local Recorder takes
// the events. The session is destroyed on return, and callers then check that no handle or
// interface is left.
ChipResult readChip(const QString &device, const EEPROM &chip, uint32_t offset, uint32_t length,
                    QByteArray *image, Recorder *rec = nullptr)
{
    // The Recorder must outlive the session, because its events capture this; both are locals
    // here, and the Recorder is declared first.
    Recorder local;
    Recorder &r = rec ? *rec : local;
    ChipSession session(r.events());
    // The device string picks one adapter by port path or by node path, as
    // eachDeviceReachesItsOwnChip shows.
    session.setDevice(device);
    ChipResult result = session.prepare();
    if (result.ok())
        result = session.open();
    if (result.ok())
        result = session.read(chip, offset, length, image);
    return result;
}

// Unlike readChip this never calls setDevice, and every test that uses it has exactly one
// VirtualAdapter present.
ChipResult writeChip(const EEPROM &chip, uint32_t offset, const QByteArray &image,
                     Recorder *rec = nullptr)
{
    Recorder local;
    Recorder &r = rec ? *rec : local;
    ChipSession session(r.events());
    ChipResult result = session.prepare();
    if (result.ok())
        result = session.open();
    if (result.ok())
        result = session.write(chip, offset, image);
    return result;
}

// After any operation, whether finished, stopped or failed, the adapter must report no protocol
// fault and no lost write, and the session must have released its interface and closed its handle.
void verifyClean(const VirtualAdapter &adapter)
{
    QCOMPARE(adapter.protocolFaults(), QStringList());
    QVERIFY(adapter.lostWrites().isEmpty());
    QCOMPARE(adapter.openHandles(), 0);
    QCOMPARE(adapter.claimedInterfaces(), 0);
}

} // namespace

// Registering these types lets them serve as columns of the data-driven failure tests.
Q_DECLARE_METATYPE(AdapterFaults)
Q_DECLARE_METATYPE(ChipStatus)

class TestChipSession : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void roundTripEveryChip_data();
    void roundTripEveryChip();
    void ranges_data();
    void ranges();
    void stopsBetweenBlocksAndPages_data();
    void stopsBetweenBlocksAndPages();
    void failures_data();
    void failures();
    void rangeOutsideChipSendsNothing();
    void eachDeviceReachesItsOwnChip();
    void otherBusSpeedIsSetAfterTheConnection();
    void sessionsKeepTheirOwnStagingBuffer();
};

void TestChipSession::initTestCase()
{
    // Every test needs the virtual adapter, so skipping here skips the whole class.
    if (!VirtualAdapter::available())
        QSKIP("needs umockdev-wrapper");
}

void TestChipSession::roundTripEveryChip_data()
{
    QTest::addColumn<QString>("chip");
    // One row for each entry of eepromlist, named after the chip.
    for (int i = 0; i < chipTypeCount; ++i)
        QTest::newRow(eepromlist[i].name) << QString::fromLatin1(eepromlist[i].name);
}

void TestChipSession::roundTripEveryChip()
{
    QFETCH(QString, chip);
    const EEPROM *type = findChipType(chip);
    QVERIFY(type != nullptr);
    // The image is exactly as long as the chip, and the second argument differs with the size, so
    // chips of different sizes get different images.
    const QByteArray image = TestSupport::randomBytes(int(type->size), type->size + 17);
    VirtualAdapter adapter(chip);

    Recorder wrote;
    QVERIFY(writeChip(*type, 0, image, &wrote).ok());
    QCOMPARE(adapter.chip().bytes(), image);
    // The last progress report must cover every byte of the chip.
    QCOMPARE(wrote.lastDone, type->size);
    // The line is matched exactly as the session emits it when writing starts.
    QVERIFY(wrote.lines.contains(QStringLiteral("Writting to EEPROM")));
    // The log must end with an empty line, the release of interface 0 and then the close, in that
    // order.
    QCOMPARE(wrote.lines.mid(wrote.lines.size() - 3),
             QStringList({QString(), QStringLiteral("Released device interface 0"),
                          QStringLiteral("Closed USB device")}));

    Recorder read;
    QByteArray back;
    // A fresh session reads back, so the bytes come from the virtual chip and not from anything
    // the writing session held.
    QVERIFY(readChip(QString(), *type, 0, type->size, &back, &read).ok());
    QCOMPARE(back, image);
    QCOMPARE(read.lastDone, type->size);
    verifyClean(adapter);
}

// Ranges that start and end inside pages and, on the small chips, cross 256-byte blocks.
void TestChipSession::ranges_data()
{
    QTest::addColumn<QString>("chip");
    QTest::addColumn<uint>("offset");
    QTest::addColumn<uint>("length");

    // 0x0F5 + 300 = 0x221, so the range runs from block 0 into block 2 and crosses the borders at
    // 0x100 and 0x200.
    QTest::newRow("24c16 across blocks") << "24c16" << 0x0F5u << 300u;
    // The very last byte: offset plus length equals the 256-byte size exactly.
    QTest::newRow("24c02 one byte") << "24c02" << 0xFFu << 1u;
    QTest::newRow("24c64 inside a page") << "24c64" << 0x1003u << 20u;
    // 0xFFF0 + 0x40 = 0x10030, so the range crosses 0x10000, where address bit 16 becomes set.
    QTest::newRow("24c1024 across the A16 border") << "24c1024" << 0xFFF0u << 0x40u;
}

void TestChipSession::ranges()
{
    QFETCH(QString, chip);
    QFETCH(uint, offset);
    QFETCH(uint, length);
    const EEPROM *type = findChipType(chip);
    VirtualAdapter adapter(chip);
    // Random contents outside the range show that the write touches nothing but [offset, offset +
    // length).
    const QByteArray before = TestSupport::randomBytes(int(type->size), 7);
    adapter.chip().setBytes(before);
    const QByteArray part = TestSupport::randomBytes(int(length), 8);

    QVERIFY(writeChip(*type, offset, part).ok());
    QByteArray expected = before;
    expected.replace(int(offset), int(length), part);
    QCOMPARE(adapter.chip().bytes(), expected);

    QByteArray back;
    QVERIFY(readChip(QString(), *type, offset, length, &back).ok());
    QCOMPARE(back, part);
    verifyClean(adapter);
}

// The stop is asked for while transfer n is under way; the operation ends at the next block
// or page border with every page it sent written whole, and the adapter closed.
void TestChipSession::stopsBetweenBlocksAndPages_data()
{
    QTest::addColumn<bool>("writing");
    QTest::addColumn<int>("atTransfer");

    QTest::newRow("read, first block") << false << 4;
    QTest::newRow("read, halfway") << false << 12;
    QTest::newRow("write, first page") << true << 5;
    QTest::newRow("write, halfway") << true << 256;
}

void TestChipSession::stopsBetweenBlocksAndPages()
{
    QFETCH(bool, writing);
    QFETCH(int, atTransfer);
    const EEPROM *type = findChipType(QStringLiteral("24c64"));
    VirtualAdapter adapter(QStringLiteral("24c64"));
    const QByteArray image = TestSupport::randomBytes(8192, 9);
    Recorder rec;
    // Once atTransfer transfers have passed, the callback raises the flag. The session only sees
    // it at its next cancelled check, which is why the stop lands on a border.
    adapter.afterTransfers(atTransfer, [&rec] { rec.stop = true; });

    QByteArray back;
    const ChipResult result = writing ? writeChip(*type, 0, image, &rec)
                                      : readChip(QString(), *type, 0, 8192, &back, &rec);

    QCOMPARE(result.status, ChipStatus::Interrupted);
    // The message must quote the byte count of the last progress report.
    QVERIFY2(result.message.contains(QString::number(rec.lastDone)), qPrintable(result.message));
    QVERIFY(rec.lastDone > 0 && rec.lastDone < 8192);
    // Reads stop on 128-byte multiples and writes on page multiples, so no page is left half
    // written.
    QCOMPARE(rec.lastDone % (writing ? type->page_size : 128), 0u);
    if (writing) {
        const QByteArray chip = adapter.chip().bytes();
        QCOMPARE(chip.left(int(rec.lastDone)), image.left(int(rec.lastDone)));
        // Past the stop point every byte is still 0xFF, so nothing beyond the last whole page was
        // sent.
        QCOMPARE(chip.mid(int(rec.lastDone)), QByteArray(8192 - int(rec.lastDone), char(0xFF)));
    }
    verifyClean(adapter);
}

void TestChipSession::failures_data()
{
    QTest::addColumn<bool>("writing");
    QTest::addColumn<bool>("plugged");
    QTest::addColumn<AdapterFaults>("faults");
    QTest::addColumn<ChipStatus>("status");

    // Each value switches on a single fault; none leaves all of them off.
    AdapterFaults none;
    AdapterFaults refused;
    refused.openRefused = true;
    AdapterFaults busy;
    busy.claimBusy = true;
    AdapterFaults stalls;
    stalls.descriptorStalls = true;
    // A read moves 1 KiB per OUT and IN transfer, a write one page per OUT and wait.
    AdapterFaults unplug;
    // Read and write get different counts, since their transfers carry different amounts per the
    // comment above.
    unplug.unplugAfterTransfers = 30;
    AdapterFaults readUnplug;
    readUnplug.unplugAfterTransfers = 8;
    AdapterFaults timeout;
    timeout.inTimeoutAfterTransfers = 8;

    for (bool writing : {false, true}) {
        const char *op = writing ? "write: " : "read: ";
        // The %s prefix gives the read and write variants distinct row names.
        QTest::addRow("%sno adapter", op)
            << writing << false << none << ChipStatus::AdapterNotFound;
        QTest::addRow("%snode refused", op)
            << writing << true << refused << ChipStatus::AdapterNotAccessible;
        QTest::addRow("%sclaimed elsewhere", op)
            << writing << true << busy << ChipStatus::AdapterNotAccessible;
        QTest::addRow("%sdescriptor stalls", op)
            << writing << true << stalls << ChipStatus::IoFailure;
        QTest::addRow("%sunplugged midway", op)
            << writing << true << (writing ? unplug : readUnplug) << ChipStatus::IoFailure;
    }
    // This row exists for reads only.
    QTest::newRow("read: IN times out") << false << true << timeout << ChipStatus::IoFailure;
}

void TestChipSession::failures()
{
    QFETCH(bool, writing);
    QFETCH(bool, plugged);
    QFETCH(AdapterFaults, faults);
    QFETCH(ChipStatus, status);
    const EEPROM *type = findChipType(QStringLiteral("24c32"));
    // With plugged false no adapter is present, which the first row expects as AdapterNotFound.
    VirtualAdapter adapter(QStringLiteral("24c32"), 0x0304, plugged);
    adapter.setFaults(faults);

    QByteArray back;
    const ChipResult result = writing ? writeChip(*type, 0, TestSupport::randomBytes(4096, 10))
                                      : readChip(QString(), *type, 0, 4096, &back);

    QCOMPARE(result.status, status);
    QVERIFY(!result.message.isEmpty());
    // Failure messages must fit on a single line.
    QVERIFY(!result.message.contains(QLatin1Char('\n')));
    QCOMPARE(adapter.openHandles(), 0);
    QCOMPARE(adapter.claimedInterfaces(), 0);
    // The libusb context must be released again even when the operation failed.
    QVERIFY(usbContext == nullptr);
}

void TestChipSession::rangeOutsideChipSendsNothing()
{
    const EEPROM *type = findChipType(QStringLiteral("24c02"));
    VirtualAdapter adapter(QStringLiteral("24c02"));
    QByteArray back;
    ChipSession session;
    QVERIFY(session.prepare().ok());
    QVERIFY(session.open().ok());
    // Clearing after open means the traffic check below sees only what read and write send.
    adapter.clearRecords();
    // 200 + 57 = 257 ends one byte past the 256-byte chip, and a write at 256 starts right at its
    // end. Both must be rejected as Usage before any transfer.
    QCOMPARE(session.read(*type, 200, 57, &back).status, ChipStatus::Usage);
    QCOMPARE(session.write(*type, 256, QByteArray(1, 'x')).status, ChipStatus::Usage);
    QVERIFY(adapter.traffic().isEmpty());
}

void TestChipSession::eachDeviceReachesItsOwnChip()
{
    // The two adapters differ only in their last argument; the port list below shows them at 1-1
    // and 1-2.
    VirtualAdapter first(QStringLiteral("24c02"), 0x0304, true, 1);
    VirtualAdapter second(QStringLiteral("24c02"), 0x0304, true, 2);
    const QByteArray one = TestSupport::randomBytes(256, 11);
    const QByteArray two = TestSupport::randomBytes(256, 12);
    first.chip().setBytes(one);
    second.chip().setBytes(two);
    const EEPROM *type = findChipType(QStringLiteral("24c02"));

    QStringList ports = ch341PortPaths();
    // Sorting keeps the comparison independent of enumeration order.
    ports.sort();
    QCOMPARE(ports, QStringList({QStringLiteral("1-1"), QStringLiteral("1-2")}));

    QByteArray back;
    QVERIFY(readChip(first.portPath(), *type, 0, 256, &back).ok());
    QCOMPARE(back, one);
    QVERIFY(readChip(second.portPath(), *type, 0, 256, &back).ok());
    QCOMPARE(back, two);
    // The node path must reach the same adapter as its port path.
    QVERIFY(readChip(second.nodePath(), *type, 0, 256, &back).ok());
    QCOMPARE(back, two);
    // An unknown port fails with AdapterNotFound rather than falling back to another adapter.
    QCOMPARE(readChip(QStringLiteral("1-3"), *type, 0, 256, &back).status,
             ChipStatus::AdapterNotFound);
    verifyClean(first);
    verifyClean(second);
}

void TestChipSession::otherBusSpeedIsSetAfterTheConnection()
{
    VirtualAdapter adapter;
    Recorder rec;
    ChipSession session(rec.events());
    // 300 is refused and leaves the earlier choice as it was, while 400 is accepted. The log then
    // shows 100 kHz being set on connection before the chosen 400 kHz.
    QVERIFY(!session.setBusSpeed(300));
    QVERIFY(session.setBusSpeed(400));
    QVERIFY(session.open().ok());
    QCOMPARE(adapter.speedKHz(), 400);
    const int line = rec.lines.indexOf(QStringLiteral("Set i2c bus speed to 100KHz"));
    QVERIFY(line >= 0);
    QCOMPARE(rec.lines.value(line + 1), QStringLiteral("Set i2c bus speed to 400KHz"));
}

// Each session moves the image through a buffer of its own: another session prepared and ended
// meanwhile takes nothing from it. The established names follow the read that ran last.
void TestChipSession::sessionsKeepTheirOwnStagingBuffer()
{
    const EEPROM *type = findChipType(QStringLiteral("24c02"));
    VirtualAdapter adapter(QStringLiteral("24c02"));
    const QByteArray image = TestSupport::randomBytes(256, 31);
    adapter.chip().setBytes(image);
    ChipSession first;
    QVERIFY(first.prepare().ok());
    {
        // A second session is prepared and destroyed between first's prepare and open. It must not
        // disturb what first set up.
        ChipSession other;
        QVERIFY(other.prepare().ok());
    }
    QVERIFY(first.open().ok());
    QByteArray back;
    QVERIFY(first.read(*type, 0, 256, &back).ok());
    QCOMPARE(back, image);
    // byteoffset, getnextpkt and readbuf are globals; after first's read they must describe that
    // read, 256 bytes with readbuf holding the image.
    QCOMPARE(byteoffset, 256u);
    QCOMPARE(getnextpkt, 0);
    QVERIFY(readbuf != nullptr);
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(readbuf), 256), image);
    // The session is closed explicitly because it is still in scope when verifyClean checks the
    // handles.
    first.close();
    verifyClean(adapter);
}

QTEST_GUILESS_MAIN(TestChipSession)
#include "tst_chipsession.moc"
