// SPI NOR flash through the real libusb against the virtual adapter: what goes on the wire,
// naming the chip, moving data (above 16 MiB too), writing only what differs, protection, a
// chip that never gets ready, and stopping at a page or sector border.
#include "programmer/chipoperation.h"
#include "programmer/spisession.h"
#include "programmer/spistream.h"
#include "testsupport.h"
#include "virtualadapter.h"

#include <QtTest>

#include <algorithm>
#include <atomic>

namespace {

struct Recorder
{
    QStringList lines;
    std::atomic<bool> stop{false};
    ChipEvents events()
    {
        ChipEvents e;
        e.line = [this](const QString &line) { lines << line; };
        e.cancelled = [this] { return stop.load(); };
        return e;
    }
};

// The virtual chip's time: busy bounds then hold however slowly this machine runs.
SpiSession::Clock simulatedClock(VirtualAdapter &adapter)
{
    return [&adapter] { return qint64(adapter.simulatedSeconds() * 1e9); };
}

// Opens a session on the first adapter and names the chip; *g gets its geometry.
ChipResult openChip(SpiSession &session, spi::Geometry *g, bool allowLowVoltage = false,
                    VirtualAdapter *clockOf = nullptr)
{
    session.setAllowLowVoltage(allowLowVoltage);
    if (clockOf)
        session.setClock(simulatedClock(*clockOf));
    ChipResult r = session.open();
    if (r.ok())
        r = session.prepareChip(nullptr, g);
    return r;
}

void checkClean(VirtualAdapter &adapter)
{
    QCOMPARE(adapter.protocolFaults(), QStringList());
    QVERIFY(!adapter.flash()->fourByteMode());
    QCOMPARE(adapter.openHandles(), 0);
}

bool sentOpcode(const TrafficLog &log, uint8_t op)
{
    const QByteArray wanted =
        spi::chipSelectPacket(true) + char(spi::spiStream) + char(spi::reverseBits(op));
    for (const TrafficEntry &t : log) {
        if (t.kind == TrafficEntry::BulkOut && t.data.contains(wanted))
            return true;
    }
    return false;
}

} // namespace

Q_DECLARE_METATYPE(ChipStatus)

class TestSpiFlash : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (!VirtualAdapter::available())
            QSKIP("needs umockdev-wrapper");
    }

    void idTravelsBitReversedBetweenChipSelects()
    {
        VirtualAdapter adapter(QStringLiteral("w25q32"));
        SpiSession session;
        SpiDetection found;
        QVERIFY(session.open().ok());
        adapter.clearTraffic();
        QVERIFY(session.detect(&found).ok());
        session.close();
        // 0x9F goes out as 0xF9; EF 40 16 come back as F7 02 68.
        const QByteArray out = spi::chipSelectPacket(true) + QByteArray::fromHex("a8f9000000");
        const TrafficLog log = adapter.traffic();
        int at = -1;
        for (int i = 0; i < log.size() && at < 0; ++i) {
            if (log[i].kind == TrafficEntry::BulkOut && log[i].data == out)
                at = i;
        }
        QVERIFY(at >= 0);
        bool replied = false;
        for (int i = at + 1; i < log.size() && !replied; ++i) {
            if (log[i].kind == TrafficEntry::BulkIn)
                replied = log[i].data == QByteArray::fromHex("fff70268");
        }
        QVERIFY(replied);
        // The command's next transfer raises chip select before anything else.
        QVERIFY(log.size() > at + 1);
        bool raised = false;
        for (int i = at + 1; i < log.size() && !raised; ++i) {
            if (log[i].kind == TrafficEntry::BulkOut) {
                QVERIFY(log[i].data.startsWith(spi::chipSelectPacket(false)));
                raised = true;
            }
        }
        QVERIFY(raised);
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(found.id), 3),
                 QByteArray::fromHex("ef4016"));
        checkClean(adapter);
    }

    void detectNamesTheChip_data()
    {
        QTest::addColumn<QString>("chip");
        QTest::addColumn<bool>("empty");
        QTest::addColumn<ChipStatus>("status");
        QTest::addColumn<QString>("name");
        QTest::addColumn<uint>("size");
        QTest::addColumn<bool>("fromSfdp");
        QTest::newRow("table part with SFDP")
            << "w25q64" << false << ChipStatus::Ok << "W25Q64" << (8u << 20) << false;
        QTest::newRow("table part without SFDP")
            << "mx25l6406e" << false << ChipStatus::Ok << "MX25L6406E" << (8u << 20) << false;
        QTest::newRow("unknown ID, SFDP only")
            << "sfdp-2m" << false << ChipStatus::Ok << "SFDP A5 5A 15" << (2u << 20) << true;
        QTest::newRow("1.8 V part stops without consent")
            << "w25q64fw" << false << ChipStatus::Usage << "W25Q64FW" << (8u << 20) << false;
        QTest::newRow("empty socket")
            << "w25q64" << true << ChipStatus::NoChip << "" << 0u << false;
    }
    void detectNamesTheChip()
    {
        QFETCH(QString, chip);
        QFETCH(bool, empty);
        QFETCH(ChipStatus, status);
        QFETCH(QString, name);
        QFETCH(uint, size);
        QFETCH(bool, fromSfdp);
        VirtualAdapter adapter(chip);
        adapter.setSocketEmpty(empty);
        Recorder rec;
        spi::Geometry g;
        const ChipResult r = runFlashOperation(ChipSettings(), rec.events(), [&](SpiSession &s) {
            return s.prepareChip(nullptr, &g);
        });
        QCOMPARE(r.status, status);
        // A failure's words reach the status lines too, before the close report.
        if (!r.ok())
            QVERIFY(rec.lines.contains(r.message.at(0).toUpper() + r.message.mid(1)));
        if (status == ChipStatus::NoChip)
            QVERIFY(r.message.contains(QLatin1String("pin 1")));
        if (status == ChipStatus::Usage)
            QVERIFY(r.message.contains(QLatin1String("1.8 V adapter")));
        if (!name.isEmpty()) {
            QCOMPARE(g.name, name);
            QCOMPARE(g.size, size);
            QCOMPARE(g.fromSfdp, fromSfdp);
        }
        checkClean(adapter);
    }

    // Two adapters and no choice: the one with the lowest port path, named before the connection.
    void frameTakesLowestPortPath()
    {
        VirtualAdapter second(QStringLiteral("w25q32"), 0x0304, true, 2);
        VirtualAdapter first(QStringLiteral("w25q32"), 0x0304, true, 1);
        const QByteArray image = TestSupport::randomBytes(4096, 21);
        Recorder rec;
        const ChipResult r = runFlashOperation(ChipSettings(), rec.events(), [&](SpiSession &s) {
            spi::Geometry g;
            const ChipResult prepared = s.prepareChip(nullptr, &g);
            return prepared.ok() ? s.write(g, 0, image) : prepared;
        });
        QVERIFY2(r.ok(), qPrintable(r.message));
        QCOMPARE(rec.lines.value(0),
                 QStringLiteral("2 CH341A adapters found; using the one at 1-1"));
        QCOMPARE(first.flash()->bytes().left(4096), image);
        QCOMPARE(second.flash()->bytes().left(4096), QByteArray(4096, char(0xFF)));
        checkClean(first);
        checkClean(second);
    }

    void lowVoltagePartRunsWithConsent()
    {
        VirtualAdapter adapter(QStringLiteral("w25q64fw"));
        SpiSession session;
        spi::Geometry g;
        QVERIFY(openChip(session, &g, true).ok());
        QVERIFY(g.lowVoltage);
        QByteArray image;
        QVERIFY(session.read(g, 0, 4096, &image).ok());
        session.close();
        QCOMPARE(image, QByteArray(4096, char(0xFF)));
        checkClean(adapter);
    }

    void writeReadVerifyRange_data()
    {
        QTest::addColumn<QString>("chip");
        QTest::addColumn<uint>("offset");
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("fourByte");
        // Every byte moved through the virtual adapter costs time under a sanitizer: a few
        // sectors show the unaligned ends as well as many.
        QTest::newRow("w25q32, unaligned") << "w25q32" << 0x10000u + 100 << 9000 << false;
        QTest::newRow("w25q256 above 16 MiB") << "w25q256" << (16u << 20) + 0x3000 << 6000 << true;
        // Exactly 16 MiB: its top is still in reach of 3-byte addresses.
        QTest::newRow("w25q128 at its top") << "w25q128" << (16u << 20) - 0x2100 << 0x2100 << false;
    }
    void writeReadVerifyRange()
    {
        QFETCH(QString, chip);
        QFETCH(uint, offset);
        QFETCH(int, length);
        QFETCH(bool, fourByte);
        VirtualAdapter adapter(chip);
        const QByteArray old = TestSupport::randomBytes(int(adapter.flash()->size()), 3);
        adapter.flash()->setBytes(old);
        const QByteArray image = TestSupport::randomBytes(length, 4);
        SpiSession session;
        spi::Geometry g;
        QVERIFY(openChip(session, &g).ok());
        const ChipResult w = session.write(g, offset, image);
        QVERIFY2(w.ok(), qPrintable(w.message));
        QByteArray back;
        QVERIFY(session.read(g, offset, uint32_t(length), &back).ok());
        QCOMPARE(back, image);
        QVERIFY(session.verify(g, offset, image).ok());
        session.close();
        QByteArray expected = old;
        expected.replace(int(offset), length, image);
        QVERIFY(adapter.flash()->bytes() == expected);
        QCOMPARE(sentOpcode(adapter.traffic(), 0xB7), fourByte);
        QCOMPARE(sentOpcode(adapter.traffic(), 0xE9), fourByte);
        checkClean(adapter);
    }

    void writeTouchesOnlyWhatDiffers()
    {
        VirtualAdapter adapter(QStringLiteral("w25q32"));
        QByteArray chipBytes = TestSupport::randomBytes(4 << 20, 5);
        // Sector 0x21000 holds 0xFF in one page, so 0 bits can be added there without erasing.
        chipBytes.replace(0x21100, 256, QByteArray(256, char(0xFF)));
        adapter.flash()->setBytes(chipBytes);
        QByteArray image = chipBytes.mid(0x20000, 0x6000);
        image[0x1100 + 7] = 0x12; // only clears bits: program one page
        image[0x5000 + 300] = char(~uint8_t(image.at(0x5000 + 300))); // sets bits: erase
        SpiSession session;
        spi::Geometry g;
        QVERIFY(openChip(session, &g).ok());
        adapter.clearRecords();
        const ChipResult r = session.write(g, 0x20000, image);
        session.close();
        QVERIFY2(r.ok(), qPrintable(r.message));
        QCOMPARE(adapter.flash()->erases(), 1);
        // One page in the first sector, all 16 pages of the erased one.
        QCOMPARE(adapter.flash()->pagesProgrammed(), 17);
        QCOMPARE(session.lastWriteStats().sectorsErased, 1);
        QCOMPARE(session.lastWriteStats().pagesProgrammed, 17);
        chipBytes.replace(0x20000, image.size(), image);
        QVERIFY(adapter.flash()->bytes() == chipBytes);
        checkClean(adapter);
    }

    // A page program the chip takes but does not carry out shows only when read back: the
    // verify reads every sector the write changed, programmed over as well as erased.
    void verifyReadsBackEverySectorWritten_data()
    {
        QTest::addColumn<int>("dropped"); // which page program of the write does nothing
        QTest::addColumn<uint>("at");     // the byte that then differs
        QTest::newRow("in a sector only programmed") << 1 << 0x20107u;
        QTest::newRow("in an erased sector") << 2 << 0x22000u;
    }
    void verifyReadsBackEverySectorWritten()
    {
        QFETCH(int, dropped);
        QFETCH(uint, at);
        VirtualAdapter adapter(QStringLiteral("w25q32"));
        QByteArray chipBytes = TestSupport::randomBytes(4 << 20, 21);
        chipBytes[0x20107] = char(0xF3);
        chipBytes[0x22000] = char(0x00);
        adapter.flash()->setBytes(chipBytes);
        QByteArray image = chipBytes.mid(0x20000, 0x3000);
        image[0x107] = char(0x03);  // only clears bits: the sector at 0x20000 is programmed over
        image[0x2000] = char(0x5A); // sets bits: the sector at 0x22000 is erased
        SpiSession session;
        spi::Geometry g;
        QVERIFY(openChip(session, &g).ok());
        adapter.flash()->setDropPageProgram(dropped);
        const ChipResult r = session.write(g, 0x20000, image);
        session.close();
        QCOMPARE(r.status, ChipStatus::Differs);
        QCOMPARE(r.firstDifference, qint64(at));
        QCOMPARE(session.lastWriteStats().sectorsErased, 1);
        QCOMPARE(adapter.protocolFaults(), QStringList());
    }

    // Reads go in long OUT transfers, since the adapter takes its time over each one; an
    // adapter that stalls the first long one gets a frame's packets at a time from then on,
    // and the data come through the same.
    void longTransfersFallBackOnStall_data()
    {
        QTest::addColumn<int>("maxOutPackets");
        QTest::newRow("adapter takes long transfers") << 0;
        QTest::newRow("adapter takes a frame's packets") << spi::maxPacketsPerTransfer;
    }
    void longTransfersFallBackOnStall()
    {
        QFETCH(int, maxOutPackets);
        VirtualAdapter adapter(QStringLiteral("w25q32"));
        const QByteArray old = TestSupport::randomBytes(0x30000, 22);
        adapter.flash()->setBytes(old);
        AdapterFaults faults;
        faults.maxOutPackets = maxOutPackets;
        adapter.setFaults(faults);
        const QByteArray image = TestSupport::randomBytes(0x11000, 23);
        SpiSession session;
        spi::Geometry g;
        QVERIFY(openChip(session, &g).ok());
        const ChipResult w = session.write(g, 0x10000, image);
        QVERIFY2(w.ok(), qPrintable(w.message));
        QByteArray back;
        QVERIFY(session.read(g, 0, 0x30000, &back).ok());
        session.close();
        QByteArray expected = old;
        expected.replace(0x10000, image.size(), image);
        QVERIFY(back == expected);
        QVERIFY(adapter.flash()->bytes().left(0x30000) == expected);
        int stalls = 0, longest = 0, longAfterStall = 0;
        for (const TrafficEntry &t : adapter.traffic()) {
            if (t.kind != TrafficEntry::BulkOut)
                continue;
            const int packets = (t.data.size() + spi::packetSize - 1) / spi::packetSize;
            if (t.status != 0)
                ++stalls;
            else if (stalls > 0 && packets > spi::maxPacketsPerTransfer)
                ++longAfterStall;
            if (t.status == 0)
                longest = std::max(longest, packets);
        }
        QCOMPARE(longAfterStall, 0);
        if (maxOutPackets > 0) {
            QCOMPARE(stalls, 1);
            QCOMPARE(longest, spi::maxPacketsPerTransfer);
        } else {
            QCOMPARE(stalls, 0);
            // 1 ms a transfer on 41 packets' SPI time is the 15 % a read at the clock allows.
            QVERIFY2(longest >= 41, qPrintable(QString::number(longest)));
        }
        QCOMPARE(adapter.protocolFaults(), QStringList());
    }

    // A page program, its write enable and its first status read share one OUT transfer: a
    // write of n pages to an erased chip costs about n transfers, not three or four times n.
    void pageProgramsShareTransfers()
    {
        VirtualAdapter adapter(QStringLiteral("sfdp-2m"));
        SpiSession session;
        session.setVerifyAfterWrite(false);
        spi::Geometry g;
        QVERIFY(openChip(session, &g, false, &adapter).ok());
        QVERIFY(session.erase(g, 0, g.size).ok()); // known blank: the write reads nothing first
        constexpr int pages = 128;
        const QByteArray image = TestSupport::randomBytes(pages * 256, 24);
        adapter.clearTraffic();
        const ChipResult w = session.write(g, 0, image);
        QVERIFY2(w.ok(), qPrintable(w.message));
        int outs = 0;
        for (const TrafficEntry &t : adapter.traffic())
            outs += t.kind == TrafficEntry::BulkOut;
        session.close();
        QCOMPARE(session.lastWriteStats().pagesProgrammed, pages);
        // The rest: status and protection reads, and the first page that goes alone.
        QVERIFY2(outs <= pages + pages / 8, qPrintable(QString::number(outs)));
        QVERIFY(adapter.flash()->bytes().left(image.size()) == image);
        QCOMPARE(adapter.protocolFaults(), QStringList());
    }

    // A clip that touches badly reads differently each time: the second read catches it and
    // nothing of the first is handed out; one read alone takes what it got.
    void readTwiceCatchesBadContact_data()
    {
        QTest::addColumn<bool>("flaky");
        QTest::addColumn<bool>("singleRead");
        QTest::addColumn<ChipStatus>("status");
        QTest::newRow("good contact") << false << false << ChipStatus::Ok;
        QTest::newRow("flaky contact") << true << false << ChipStatus::ContactFailure;
        QTest::newRow("flaky contact, single read") << true << true << ChipStatus::Ok;
    }
    void readTwiceCatchesBadContact()
    {
        QFETCH(bool, flaky);
        QFETCH(bool, singleRead);
        QFETCH(ChipStatus, status);
        VirtualAdapter adapter(QStringLiteral("w25q32"));
        const QByteArray chipBytes = TestSupport::randomBytes(0x2000, 12);
        adapter.flash()->setBytes(chipBytes);
        adapter.flash()->setFlakyContact(flaky ? 2 : 0);
        Recorder rec;
        ChipEvents events = rec.events();
        QStringList steps; // each phase, then the totals of the progress reports in it
        events.phase = [&steps](const QString &name) { steps << name; };
        events.progress = [&steps](uint32_t done, uint32_t total) {
            steps << QStringLiteral("%1/%2").arg(done).arg(total);
        };
        SpiSession session(events);
        session.setSingleRead(singleRead);
        spi::Geometry g;
        QVERIFY(openChip(session, &g).ok());
        QByteArray image = "stale";
        const ChipResult r = session.read(g, 0x1000, 0x800, &image);
        session.close();
        QCOMPARE(r.status, status);
        if (r.ok()) {
            QVERIFY(image == chipBytes.mid(0x1000, 0x800));
            const QStringList expected = singleRead
                                             ? QStringList{"2048/2048"}
                                             : QStringList{"2048/2048", "second read", "2048/2048"};
            QCOMPARE(steps, expected);
        } else {
            QVERIFY(image.isEmpty());
            // Three bytes flip in the second read, 512 apart from the sixth.
            QCOMPARE(r.differences, 3u);
            QCOMPARE(r.firstDifference, qint64(0x1005));
            QVERIFY2(r.message.startsWith(QLatin1String("two reads of the chip differ in 3 bytes, "
                                                        "the first at 0x001005;")),
                     qPrintable(r.message));
            QVERIFY2(r.message.contains(QLatin1String("pin 1")) &&
                         r.message.endsWith(QLatin1String("then read again")),
                     qPrintable(r.message));
        }
        checkClean(adapter);
    }

    // A compare that finds differences reads again first: a flaky clip is told apart from a
    // chip that really differs.
    void compareReadsAgainBeforeItDiffers_data()
    {
        QTest::addColumn<bool>("flaky");
        QTest::addColumn<bool>("singleRead");
        QTest::addColumn<ChipStatus>("status");
        QTest::newRow("good contact") << false << false << ChipStatus::Differs;
        QTest::newRow("flaky contact") << true << false << ChipStatus::ContactFailure;
        QTest::newRow("flaky contact, single read") << true << true << ChipStatus::Differs;
    }
    void compareReadsAgainBeforeItDiffers()
    {
        QFETCH(bool, flaky);
        QFETCH(bool, singleRead);
        QFETCH(ChipStatus, status);
        VirtualAdapter adapter(QStringLiteral("w25q32"));
        const QByteArray chipBytes = TestSupport::randomBytes(0x2000, 15);
        adapter.flash()->setBytes(chipBytes);
        adapter.flash()->setFlakyContact(flaky ? 2 : 0);
        QByteArray image = chipBytes.mid(0x1000, 0x800);
        image[0x100] = char(~uint8_t(image.at(0x100)));
        SpiSession session;
        session.setSingleRead(singleRead);
        spi::Geometry g;
        QVERIFY(openChip(session, &g).ok());
        const ChipResult r = session.compare(g, 0x1000, image);
        session.close();
        QVERIFY2(r.status == status, qPrintable(r.message));
        QCOMPARE(r.firstDifference, qint64(status == ChipStatus::Differs ? 0x1100 : 0x1005));
        checkClean(adapter);
    }

    // A verify that fails on a few lone bits says the clip may be at fault, after its own words.
    void writeVerifyBlamesScatteredBitsOnTheClip()
    {
        VirtualAdapter adapter(QStringLiteral("w25q32"));
        adapter.flash()->setBytes(TestSupport::randomBytes(0x3000, 13));
        // The write's own read is the first read command, its verify the second.
        adapter.flash()->setFlakyContact(2);
        const QByteArray image = TestSupport::randomBytes(0x1000, 14);
        SpiSession session;
        spi::Geometry g;
        QVERIFY(openChip(session, &g).ok());
        const ChipResult r = session.write(g, 0x1000, image);
        session.close();
        QCOMPARE(r.status, ChipStatus::Differs);
        QCOMPARE(r.differences, 3u);
        QVERIFY2(r.message.startsWith(
                     QLatin1String("3 bytes differ after writing, the first at 0x001005; the "
                                   "clip may touch badly")),
                 qPrintable(r.message));
        QVERIFY(adapter.flash()->bytes().mid(0x1000, 0x1000) == image);
        checkClean(adapter);
    }

    void eraseRangeAndChip()
    {
        VirtualAdapter adapter(QStringLiteral("w25q32"));
        const QByteArray old = TestSupport::randomBytes(4 << 20, 6);
        adapter.flash()->setBytes(old);
        SpiSession session;
        spi::Geometry g;
        QVERIFY(openChip(session, &g, false, &adapter).ok());
        // A 4 KiB sector, the 64 KiB block at 0x10000 in one erase, another 4 KiB sector.
        QVERIFY(session.erase(g, 0xF800, 0x11000).ok());
        QCOMPARE(session.lastWriteStats().sectorsErased, 18);
        QCOMPARE(adapter.flash()->erases(), 3);
        QCOMPARE(adapter.flash()->bytes().mid(0xF000, 0x12000), QByteArray(0x12000, char(0xFF)));
        QCOMPARE(adapter.flash()->bytes().left(0xF000), old.left(0xF000));
        QCOMPARE(adapter.flash()->bytes().mid(0x21000, 0x1000), old.mid(0x21000, 0x1000));
        // The first sector stands for the chip in the blank check: reading all 4 MiB through
        // the virtual adapter takes minutes under a sanitizer.
        spi::Geometry head = g;
        head.size = 0x1000;
        const ChipResult notBlank = session.blankCheck(head);
        QCOMPARE(notBlank.status, ChipStatus::NotBlank);
        QCOMPARE(notBlank.firstDifference, qint64(0));
        QCOMPARE(notBlank.differences, uint32_t(0x1000 - old.left(0x1000).count(char(0xFF))));
        // The blank check after a chip erase would read 4 MiB; the range erase ran it already.
        session.setVerifyAfterWrite(false);
        const ChipResult whole = session.erase(g, 0, g.size);
        QVERIFY2(whole.ok(), qPrintable(whole.message));
        QCOMPARE(adapter.flash()->bytes(), QByteArray(4 << 20, char(0xFF)));
        session.close();
        checkClean(adapter);
    }

    // Refused with a code of its own, naming the register that holds the protection; with
    // --unprotect written, and the protection put back unless it is to stay off.
    void protectedChipNeedsUnprotect_data()
    {
        QTest::addColumn<QString>("chip");
        QTest::addColumn<uint8_t>("status");
        QTest::addColumn<QString>("named");
        QTest::addColumn<bool>("keep");
        QTest::newRow("block-protect bits")
            << "w25q32" << uint8_t(0x1C) << "status register 1 = 0x1c" << false;
        QTest::newRow("block-protect bits, kept off")
            << "w25q32" << uint8_t(0x1C) << "status register 1 = 0x1c" << true;
        QTest::newRow("every block locked at power-up")
            << "sst26vf032b" << uint8_t(0) << "block-protection register = 55 55 FF FF" << false;
        QTest::newRow("every block locked, kept off")
            << "sst26vf032b" << uint8_t(0) << "block-protection register = 55 55 FF FF" << true;
    }
    void protectedChipNeedsUnprotect()
    {
        QFETCH(QString, chip);
        QFETCH(uint8_t, status);
        QFETCH(QString, named);
        QFETCH(bool, keep);
        VirtualAdapter adapter(chip);
        adapter.flash()->setStatus1(status);
        const QByteArray lockedRegister = adapter.flash()->blockProtection();
        const QByteArray image = TestSupport::randomBytes(4096, 7);
        {
            Recorder rec;
            SpiSession session(rec.events());
            spi::Geometry g;
            SpiDetection found;
            QVERIFY(openChip(session, &g, false, &adapter).ok());
            QVERIFY(session.detect(&found).ok());
            QVERIFY(found.protectedBlocks());
            const ChipResult r = session.write(g, 0, image);
            QCOMPARE(r.status, ChipStatus::Protected);
            QVERIFY2(r.message.contains(named), qPrintable(r.message));
            QVERIFY(r.message.contains(QLatin1String("--unprotect")));
        }
        QCOMPARE(adapter.flash()->bytes().left(4096), QByteArray(4096, char(0xFF)));
        SpiSession session;
        session.setUnprotect(true);
        session.setKeepUnprotected(keep);
        spi::Geometry g;
        QVERIFY(openChip(session, &g, false, &adapter).ok());
        const ChipResult w = session.write(g, 0, image);
        QVERIFY2(w.ok(), qPrintable(w.message));
        session.close();
        QCOMPARE(adapter.flash()->status1(0) & 0x3C, keep ? 0 : status & 0x3C);
        QCOMPARE(adapter.flash()->blockProtection(),
                 keep ? QByteArray(lockedRegister.size(), char(0)) : lockedRegister);
        QCOMPARE(adapter.flash()->bytes().left(4096), image);
        checkClean(adapter);
    }

    // Status bits by name: SR1 and SR2 go together in 0x01, SR3 in 0x11, a volatile write
    // behind 0x50 is gone after a power cycle, a single-register part never gets 0x35, and a
    // register that keeps its value (WP low under SRP0, a one-time bit) fails, bits named.
    void statusRegistersWrittenAndReadBack_data()
    {
        QTest::addColumn<QString>("chip");
        QTest::addColumn<QStringList>("settings");
        QTest::addColumn<bool>("volatileWrite");
        QTest::addColumn<bool>("wpLocked");
        QTest::addColumn<bool>("clearLb1"); // after setting LB1, write it back to 0 raw
        QTest::addColumn<ChipStatus>("status");
        QTest::addColumn<QByteArray>("after");
        QTest::addColumn<QByteArray>("afterPowerCycle");
        QTest::addColumn<QString>("named");
        QTest::newRow("SR1 and SR2")
            << "w25q64" << QStringList{"BP0=1", "QE=1"} << false << false << false << ChipStatus::Ok
            << QByteArray("\x04\x02\x00", 3) << QByteArray("\x04\x02\x00", 3) << QString();
        QTest::newRow("SR3") << "w25q64" << QStringList{"DRV0=1"} << false << false << false
                             << ChipStatus::Ok << QByteArray("\x00\x00\x20", 3)
                             << QByteArray("\x00\x00\x20", 3) << QString();
        QTest::newRow("volatile") << "w25q64" << QStringList{"BP1=1", "CMP=1"} << true << false
                                  << false << ChipStatus::Ok << QByteArray("\x08\x40\x00", 3)
                                  << QByteArray("\x00\x00\x00", 3) << QString();
        QTest::newRow("one register, no 0x35")
            << "mx25l6406e" << QStringList{"BP2=1"} << false << false << false << ChipStatus::Ok
            << QByteArray("\x10", 1) << QByteArray("\x10", 1) << QString();
        QTest::newRow("WP low under SRP0")
            << "w25q64" << QStringList{"BP0=1", "TB=1"} << false << true << false
            << ChipStatus::Protected << QByteArray("\x80\x00\x00", 3)
            << QByteArray("\x80\x00\x00", 3) << "did not take BP0=1, TB=1 (SR1 = 0x80)";
        QTest::newRow("one-time bit stays")
            << "w25q64" << QStringList{"LB1=1"} << false << false << true << ChipStatus::Protected
            << QByteArray("\x00\x08\x00", 3) << QByteArray("\x00\x08\x00", 3)
            << "LB1=0 (SR2 = 0x08)";
    }
    void statusRegistersWrittenAndReadBack()
    {
        QFETCH(QString, chip);
        QFETCH(QStringList, settings);
        QFETCH(bool, volatileWrite);
        QFETCH(bool, wpLocked);
        QFETCH(bool, clearLb1);
        QFETCH(ChipStatus, status);
        QFETCH(QByteArray, after);
        QFETCH(QByteArray, afterPowerCycle);
        QFETCH(QString, named);
        VirtualAdapter adapter(chip);
        if (wpLocked) {
            adapter.flash()->setStatus1(0x80);
            adapter.flash()->setWpLow(true);
        }
        const auto bytes = [](const QVector<uint8_t> &v) {
            return QByteArray(reinterpret_cast<const char *>(v.constData()), v.size());
        };
        SpiSession session;
        spi::Geometry g;
        SpiDetection found;
        QVERIFY(openChip(session, &g, false, &adapter).ok());
        QVERIFY(session.detect(&found).ok());
        const spi::status::Table &t = spi::status::tableFor(found.part);
        QVector<uint8_t> now;
        QVERIFY(session.readStatusRegisters(t, &now).ok());
        const spi::status::Change change = spi::status::apply(t, now, settings);
        QVERIFY2(change.ok, qPrintable(change.error));
        QVector<uint8_t> wanted = change.values, back;
        if (clearLb1) {
            QVERIFY(session.writeStatusRegisters(t, wanted, false).ok());
            wanted[1] &= ~0x08;
        }
        const ChipResult r = session.writeStatusRegisters(t, wanted, volatileWrite, &back);
        session.close();
        QCOMPARE(r.status, status);
        QVERIFY2(r.message.contains(named), qPrintable(r.message));
        QCOMPARE(bytes(back), after);
        QCOMPARE(sentOpcode(adapter.traffic(), 0x50), volatileWrite);
        checkClean(adapter);
        adapter.flash()->powerCycle();
        const QByteArray model = QByteArray(1, char(adapter.flash()->status1(0))) +
                                 char(adapter.flash()->status2()) +
                                 char(adapter.flash()->status3());
        QCOMPARE(model.left(afterPowerCycle.size()), afterPowerCycle);
    }

    // Compare with a file hands over the whole chip for the window's marks while it counts only
    // the file's range; without the request only that range is read.
    void compareHandsOverTheWholeChip()
    {
        VirtualAdapter adapter(QStringLiteral("w25q32"));
        const QByteArray chip = TestSupport::randomBytes(0x10000, 11);
        adapter.flash()->setBytes(chip);
        QByteArray image = chip.mid(0x100, 0x1000);
        for (const int at : {0x10, 0x11, 0xFFF})
            image[at] = char(~image.at(at));
        Recorder rec;
        SpiSession session(rec.events());
        spi::Geometry g;
        QVERIFY(openChip(session, &g).ok());
        g.size = uint32_t(chip.size()); // the first 64 KiB stand for the chip: a short read
        QByteArray whole;
        rec.lines.clear();
        const ChipResult r = session.compare(g, 0x100, image, &whole);
        QCOMPARE(r.status, ChipStatus::Differs);
        QCOMPARE(r.differences, 3u);
        QCOMPARE(r.firstDifference, qint64(0x110));
        QVERIFY(whole == chip);
        const QStringList linesWith = rec.lines;
        rec.lines.clear();
        adapter.clearRecords();
        const ChipResult plain = session.compare(g, 0x100, image);
        QCOMPARE(plain.differences, 3u);
        QCOMPARE(rec.lines, linesWith);
        qint64 readBytes = 0;
        for (const TrafficEntry &t : adapter.traffic())
            if (t.kind == TrafficEntry::BulkIn)
                readBytes += t.data.size();
        QVERIFY(readBytes >= image.size() && readBytes < chip.size() / 2);
        session.close();
        checkClean(adapter);
    }

    void chipStuckBusyFails_data()
    {
        QTest::addColumn<bool>("fromStart");
        QTest::newRow("busy when connected") << true;
        QTest::newRow("busy in a page program") << false;
    }
    void chipStuckBusyFails()
    {
        QFETCH(bool, fromStart);
        VirtualAdapter adapter(QStringLiteral("w25q32"));
        adapter.flash()->setStuckBusy(fromStart);
        adapter.flash()->setHangOnNextWrite(true);
        SpiSession session;
        spi::Geometry g;
        ChipResult r = openChip(session, &g, false, &adapter);
        if (r.ok())
            r = session.write(g, 0, TestSupport::randomBytes(8192, 10));
        session.close();
        QCOMPARE(r.status, ChipStatus::IoFailure);
        QVERIFY(r.message.contains(QLatin1String("still busy")));
        QCOMPARE(adapter.protocolFaults(), QStringList());
    }

    // A link faster than a frame per round trip polls more often; the bound is the chip's time
    // all the same, so a status write (10 ms of its 15 ms) passes, both ways.
    void busyBoundIsTimeNotPolls()
    {
        VirtualAdapter adapter(QStringLiteral("w25q32"));
        adapter.setFrameSeconds(125e-6);
        adapter.flash()->setStatus1(0x1C);
        const QByteArray image = TestSupport::randomBytes(8192, 12);
        SpiSession session;
        session.setUnprotect(true);
        spi::Geometry g;
        QVERIFY(openChip(session, &g, false, &adapter).ok());
        const ChipResult r = session.write(g, 0, image);
        session.close();
        QVERIFY2(r.ok(), qPrintable(r.message));
        QCOMPARE(adapter.flash()->bytes().left(8192), image);
        QCOMPARE(adapter.flash()->status1(0) & 0x3C, 0x1C);
        checkClean(adapter);
    }

    // A chip erase, once sent, runs to its end: a stop asked before keeps it from starting, one
    // asked while it runs is answered once it is over.
    void chipEraseStops_data()
    {
        QTest::addColumn<bool>("stopFirst");
        QTest::newRow("stop before the erase") << true;
        QTest::newRow("stop while it runs") << false;
    }
    void chipEraseStops()
    {
        QFETCH(bool, stopFirst);
        VirtualAdapter adapter(QStringLiteral("sfdp-2m"));
        const QByteArray old = TestSupport::randomBytes(0x10000, 13);
        adapter.flash()->setBytes(old);
        Recorder rec;
        SpiSession session(rec.events());
        spi::Geometry g;
        QVERIFY(openChip(session, &g, false, &adapter).ok());
        QVector<bool> notices;
        session.setUnstoppableNotice([&](bool running) {
            notices << running;
            rec.stop = true;
        });
        rec.stop = stopFirst;
        const ChipResult r = session.erase(g, 0, g.size);
        session.close();
        QCOMPARE(r.status, ChipStatus::Interrupted);
        if (stopFirst) {
            QVERIFY2(r.message.contains(QLatin1String("before the chip erase began")),
                     qPrintable(r.message));
            QCOMPARE(adapter.flash()->bytes().left(old.size()), old);
            QVERIFY(!sentOpcode(adapter.traffic(), 0xC7));
            QVERIFY(notices.isEmpty());
        } else {
            QVERIFY2(r.message.contains(QLatin1String("the chip erase finished")),
                     qPrintable(r.message));
            QCOMPARE(adapter.flash()->bytes(), QByteArray(int(g.size), char(0xFF)));
            QCOMPARE(notices, (QVector<bool>{true, false}));
        }
        checkClean(adapter);
    }

    // A write that changes every sector of the chip erases it whole, and that erase runs to its
    // end once sent, as the notice says: a stop asked meanwhile is taken after it, before the
    // first page, and says the chip is blank.
    void chipEraseInAWrite_data()
    {
        QTest::addColumn<bool>("stopInErase");
        QTest::newRow("runs to its end") << false;
        QTest::newRow("stop while it runs") << true;
    }
    void chipEraseInAWrite()
    {
        QFETCH(bool, stopInErase);
        VirtualAdapter adapter(QStringLiteral("sfdp-2m"));
        adapter.flash()->setBytes(TestSupport::randomBytes(0x10000, 25));
        Recorder rec;
        SpiSession session(rec.events());
        spi::Geometry g;
        QVERIFY(openChip(session, &g, false, &adapter).ok());
        g.size = 0x10000; // the first 64 KiB stand for the chip: a short read
        QVector<bool> notices;
        session.setUnstoppableNotice([&](bool running) {
            notices << running;
            rec.stop = stopInErase;
        });
        const QByteArray image = TestSupport::randomBytes(0x10000, 26);
        const ChipResult r = session.write(g, 0, image);
        session.close();
        QVERIFY(sentOpcode(adapter.traffic(), 0xC7));
        QCOMPARE(notices, (QVector<bool>{true, false}));
        if (stopInErase) {
            QCOMPARE(r.status, ChipStatus::Interrupted);
            QVERIFY2(r.message.contains(QLatin1String("stopped after the chip erase")),
                     qPrintable(r.message));
            QCOMPARE(adapter.flash()->bytes().left(0x10000), QByteArray(0x10000, char(0xFF)));
        } else {
            QVERIFY2(r.ok(), qPrintable(r.message));
            QCOMPARE(session.lastWriteStats().sectorsErased, 16);
            QCOMPARE(session.lastWriteStats().pagesProgrammed, 256);
            QVERIFY(adapter.flash()->bytes().left(0x10000) == image);
        }
        checkClean(adapter);
    }

    // Stops and unplugs at points spread over a write of three sectors, its read before and its
    // verify after: each sector then holds its old or its new bytes, but for the one a failure
    // names, and the message says what the chip holds.
    void writeStoppedAnywhere_data()
    {
        QTest::addColumn<bool>("unplug");
        QTest::addColumn<int>("percent");
        for (const bool unplug : {false, true}) {
            for (const int percent : {10, 35, 50, 65, 85}) {
                QTest::addRow("%s at %d%%", unplug ? "unplug" : "stop", percent)
                    << unplug << percent;
            }
        }
    }
    void writeStoppedAnywhere()
    {
        QFETCH(bool, unplug);
        QFETCH(int, percent);
        constexpr uint32_t at = 0x1000, sector = 0x1000;
        constexpr int sectors = 3;
        const QByteArray old = TestSupport::randomBytes(0x5000, 8);
        const QByteArray image = TestSupport::randomBytes(sectors * int(sector), 9);
        static int total = 0; // transfers of the whole write
        if (total == 0) {
            VirtualAdapter adapter(QStringLiteral("w25q32"));
            adapter.flash()->setBytes(old);
            SpiSession session;
            spi::Geometry g;
            QVERIFY(openChip(session, &g, false, &adapter).ok());
            adapter.clearTraffic();
            QVERIFY(session.write(g, at, image).ok());
            total = adapter.traffic().size();
        }
        VirtualAdapter adapter(QStringLiteral("w25q32"));
        adapter.flash()->setBytes(old);
        Recorder rec;
        SpiSession session(rec.events());
        spi::Geometry g;
        QVERIFY(openChip(session, &g, false, &adapter).ok());
        const int after = std::max(1, total * percent / 100);
        if (unplug) {
            AdapterFaults faults;
            faults.unplugAfterTransfers = after;
            adapter.setFaults(faults);
        } else {
            adapter.afterTransfers(after, [&rec] { rec.stop = true; });
        }
        const ChipResult r = session.write(g, at, image);
        session.close();
        QCOMPARE(r.status, unplug ? ChipStatus::IoFailure : ChipStatus::Interrupted);

        const QByteArray now = adapter.flash()->bytes();
        QString held; // per sector: n new, o old, ? neither
        for (int k = 0; k < sectors; ++k) {
            const QByteArray bytes = now.mid(int(at + k * sector), int(sector));
            held += bytes == image.mid(k * int(sector), int(sector))      ? QLatin1Char('n')
                    : bytes == old.mid(int(at + k * sector), int(sector)) ? QLatin1Char('o')
                                                                          : QLatin1Char('?');
        }
        const QString why = QStringLiteral("%1 after %2 of %3 transfers: chip %4; %5")
                                .arg(unplug ? "unplug" : "stop")
                                .arg(after)
                                .arg(total)
                                .arg(held, r.message);
        const auto sectorName = [&](int k) {
            return QStringLiteral("0x%1").arg(at + uint32_t(k) * sector, 6, 16, QLatin1Char('0'));
        };
        QString expected;
        if (r.message.contains(QLatin1String("the chip is unchanged"))) {
            expected = QStringLiteral("ooo");
        } else if (r.message.startsWith(QLatin1String("the write finished"))) {
            expected = QStringLiteral("nnn");
        } else {
            // The one sector the message names: written before a stop, cut by an unplug.
            int named = -1;
            for (int k = 0; k < sectors && named < 0; ++k) {
                if (r.message.contains(QStringLiteral("the sector at %1").arg(sectorName(k))))
                    named = k;
            }
            QVERIFY2(named >= 0, qPrintable(why));
            if (unplug) {
                QVERIFY2(r.message.contains(QLatin1String("write again")), qPrintable(why));
                expected = QString(named, QLatin1Char('n')) + held.at(named) +
                           QString(sectors - named - 1, QLatin1Char('o'));
            } else {
                QVERIFY2(named + 1 < sectors &&
                             r.message.contains(QStringLiteral("old bytes from the sector at %1 on")
                                                    .arg(sectorName(named + 1))),
                         qPrintable(why));
                expected = QString(named + 1, QLatin1Char('n')) +
                           QString(sectors - named - 1, QLatin1Char('o'));
            }
        }
        QVERIFY2(held == expected, qPrintable(why));
        if (!unplug) {
            QVERIFY2(!held.contains(QLatin1Char('?')), qPrintable(why));
            QCOMPARE(adapter.protocolFaults(), QStringList());
        }
        QCOMPARE(adapter.openHandles(), 0);
    }
};

CHIPQUILL_TEST_MAIN(TestSpiFlash)
#include "tst_spiflash.moc"
