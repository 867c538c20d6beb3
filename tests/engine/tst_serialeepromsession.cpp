// 25xx SPI and 93Cxx Microwire EEPROMs through the real libusb against the virtual adapter:
// every part class moves data at its own page or word size, x16 words keep the chip's byte
// order, protection and an empty socket stop a write before anything changes, and a stop
// leaves whole pages and words.
#include "ch341amodel.h"
#include "programmer/chipfamily.h"
#include "programmer/microwiresession.h"
#include "programmer/spieeprom.h"
#include "programmer/spieepromsession.h"
#include "programmer/spistream.h"
#include "testsupport.h"
#include "virtualadapter.h"

#include <QtTest>

#include <memory>

namespace {

struct Recorder
{
    QStringList lines;
    int asked = 0;
    int stopAfter = -1; // events.cancelled says stop from its (stopAfter + 1)-th question on
    ChipEvents events()
    {
        ChipEvents e;
        e.line = [this](const QString &line) { lines << line; };
        e.cancelled = [this] { return stopAfter >= 0 && asked++ >= stopAfter; };
        return e;
    }
};

// The virtual chip's time: busy bounds then hold however slowly this machine runs.
std::function<qint64()> simulatedClock(VirtualAdapter &adapter)
{
    return [&adapter] { return qint64(adapter.simulatedSeconds() * 1e9); };
}

microwire::Chip microwireChip(const QString &part, int org)
{
    microwire::Chip chip;
    microwire::resolveChip(part, org, &chip);
    return chip;
}

// A session of either family on the adapter's chip, open and with its clock.
std::unique_ptr<ChipFamily> openSession(VirtualAdapter &adapter, const QString &part, int org,
                                        const ChipSettings &settings, const ChipEvents &events)
{
    if (adapter.microwire()) {
        auto s = std::make_unique<MicrowireSession>(microwireChip(part, org), settings, events);
        s->setClock(simulatedClock(adapter));
        s->open();
        return s;
    }
    auto s = std::make_unique<SpiEepromSession>(spieeprom::findPart(part), settings, events);
    s->setClock(simulatedClock(adapter));
    s->open();
    return s;
}

QByteArray chipBytes(VirtualAdapter &adapter)
{
    return adapter.microwire() ? adapter.microwire()->bytes() : adapter.spiEeprom()->bytes();
}

void setChipBytes(VirtualAdapter &adapter, const QByteArray &bytes)
{
    if (adapter.microwire())
        adapter.microwire()->setBytes(bytes);
    else
        adapter.spiEeprom()->setBytes(bytes);
}

int chipWrites(VirtualAdapter &adapter)
{
    return adapter.microwire() ? adapter.microwire()->writes()
                               : adapter.spiEeprom()->pagesWritten();
}

} // namespace

Q_DECLARE_METATYPE(ChipStatus)

class TestSerialEepromSession : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (!VirtualAdapter::available())
            QSKIP("needs umockdev-wrapper");
    }

    // A range that starts inside one page or word and ends inside another lands where it
    // should, and only the units it changes are programmed.
    void roundTripsAtItsOwnUnit_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("part");
        QTest::addColumn<int>("org");
        QTest::addColumn<int>("unit"); // page or word bytes
        QTest::newRow("AT25010B, 8-byte page") << "at25010b"
                                               << "AT25010B" << 0 << 8;
        QTest::newRow("25LC010A, 16-byte page") << "25lc010a"
                                                << "25LC010A" << 0 << 16;
        QTest::newRow("M95040, A8 in the opcode") << "m95040"
                                                  << "M95040" << 0 << 16;
        QTest::newRow("M95160, 32-byte page") << "m95160"
                                              << "M95160" << 0 << 32;
        QTest::newRow("25LC256, 64-byte page") << "25lc256"
                                               << "25LC256" << 0 << 64;
        QTest::newRow("25LC512, 128-byte page") << "25lc512"
                                                << "25LC512" << 0 << 128;
        QTest::newRow("25LC1024, 3 address bytes") << "25lc1024"
                                                   << "25LC1024" << 0 << 256;
        QTest::newRow("93C46A, x8 only") << "93c46a"
                                         << "93C46A" << 0 << 1;
        QTest::newRow("93LC46B, x16 only") << "93c46b"
                                           << "93LC46B" << 0 << 2;
        QTest::newRow("93C66 x8") << "93c66"
                                  << "93C66" << 8 << 1;
        QTest::newRow("93C86 x16") << "93c86"
                                   << "93C86" << 16 << 2;
    }
    void roundTripsAtItsOwnUnit()
    {
        QFETCH(QString, model);
        QFETCH(QString, part);
        QFETCH(int, org);
        QFETCH(int, unit);
        VirtualAdapter adapter(model);
        if (adapter.microwire())
            adapter.microwire()->setX16(org == 16 || model == QLatin1String("93c46b"));
        const QByteArray before = TestSupport::randomBytes(int(chipBytes(adapter).size()), 3);
        setChipBytes(adapter, before);
        // Three units and a bit, from the middle of one; near the top, where the 4-Kbit
        // parts need A8.
        const int length = unit == 1 ? 5 : 3 * unit + 3;
        const int offset = before.size() - 2 * length - unit / 2 - 1;
        const QByteArray image = TestSupport::randomBytes(length, 4);
        Recorder rec;
        ChipEvents events = rec.events();
        // The old contents are handed over before anything changes: whole units around the
        // range, as the chip held them.
        QVector<QPair<uint32_t, QByteArray>> kept;
        bool unchangedWhenKept = false;
        events.backup = [&](uint32_t at, const QByteArray &old) {
            if (kept.isEmpty())
                unchangedWhenKept = chipBytes(adapter) == before;
            kept.append({at, old});
            return QString();
        };
        auto s = openSession(adapter, part, org, ChipSettings(), events);
        QVERIFY(s->prepare().ok());
        const ChipResult w = s->write(uint32_t(offset), image);
        QVERIFY2(w.ok(), qPrintable(w.message));
        QCOMPARE(kept.size(), 1);
        QVERIFY(unchangedWhenKept);
        QCOMPARE(kept.first().first, uint32_t(offset / unit * unit));
        QCOMPARE(kept.first().second,
                 before.mid(int(kept.first().first), kept.first().second.size()));
        QVERIFY(int(kept.first().first) + kept.first().second.size() >= offset + length);
        QByteArray expected = before;
        expected.replace(offset, length, image);
        QCOMPARE(chipBytes(adapter), expected);
        const int units = (offset + length + unit - 1) / unit - offset / unit;
        const ChipWriteStats stats = s->lastWriteStats();
        QCOMPARE(stats.unitsWritten + stats.unitsErased, units);
        // Read back around the range, a unit either side.
        const int from = std::max(0, offset - unit);
        const int to = std::min(expected.size(), offset + length + unit);
        QByteArray back;
        QVERIFY(s->read(uint32_t(from), uint32_t(to - from), &back).ok());
        QCOMPARE(back, expected.mid(from, to - from));
        // The same image again changes nothing.
        adapter.clearRecords();
        QVERIFY(s->write(uint32_t(offset), image).ok());
        QCOMPARE(chipWrites(adapter), 0);
        QCOMPARE(s->verify(uint32_t(offset), image).status, ChipStatus::Ok);
        QCOMPARE(s->blankCheck(uint32_t(from), uint32_t(to - from)).status, ChipStatus::NotBlank);
        QVERIFY(s->erase(uint32_t(offset), uint32_t(length)).ok());
        QCOMPARE(s->blankCheck(uint32_t(offset), uint32_t(length)).status, ChipStatus::Ok);
        s.reset();
        QCOMPARE(adapter.protocolFaults(), QStringList());
        QCOMPARE(adapter.openHandles(), 0);
    }

    // A 93C66 x16 image holds each word high byte first, as the chip sends it; little-endian
    // word order swaps each pair both ways.
    void x16ByteOrder_data()
    {
        QTest::addColumn<bool>("little");
        QTest::newRow("as the chip sends") << false;
        QTest::newRow("little-endian words") << true;
    }
    void x16ByteOrder()
    {
        QFETCH(bool, little);
        VirtualAdapter adapter(QStringLiteral("93c66"));
        adapter.microwire()->setX16(true);
        // Word 0 is 0x1234, word 1 0xABCD.
        adapter.microwire()->setBytes(QByteArray::fromHex("1234abcd"));
        ChipSettings settings;
        settings.littleEndianWords = little;
        Recorder rec;
        auto s = openSession(adapter, QStringLiteral("93C66"), 16, settings, rec.events());
        QVERIFY(s->prepare().ok());
        QByteArray image;
        QVERIFY(s->read(0, 4, &image).ok());
        QCOMPARE(image, QByteArray::fromHex(little ? "3412cdab" : "1234abcd"));
        // An odd range still changes whole words, and only the byte asked for.
        QVERIFY(s->write(1, QByteArray::fromHex("77")).ok());
        QCOMPARE(adapter.microwire()->bytes().left(4),
                 QByteArray::fromHex(little ? "7734abcd" : "1277abcd"));
        s.reset();
        QCOMPARE(adapter.protocolFaults(), QStringList());
    }

    // What the page table prevents: one WRITE across a page border wraps its tail onto the
    // start of its own page.
    void writeAcrossPageBorderWraps()
    {
        Ch341aModel m(*Eeprom24::findType(QStringLiteral("24c02")));
        m.setSpiEeprom(SpiEeprom25::findType(QStringLiteral("m95160")));
        const spieeprom::Part &part = *spieeprom::findPart(QStringLiteral("M95160"));
        const QByteArray data = QByteArray::fromHex("0102030405060708");
        spi::Batch batch;
        batch.command(QByteArray(1, char(spieeprom::opWriteEnable)));
        // 8 bytes from 4 before the border at 32: no split.
        batch.command(spieeprom::header(part, spieeprom::opWrite, 28) + data);
        for (const auto &t : batch.transfers())
            m.receive(t.out);
        const QByteArray chip = m.spiEeprom()->bytes();
        QCOMPARE(chip.mid(28, 4), data.left(4));
        QCOMPARE(chip.mid(0, 4), data.mid(4));                // the tail, on the page's start
        QCOMPARE(chip.mid(32, 4), QByteArray(4, char(0xFF))); // not on the next page
        QVERIFY(spieeprom::writeCommand(part, 28, data).isEmpty());
        QCOMPARE(spieeprom::pageWrites(part, 28, data).size(), 2);
    }

    // BP1:BP0 over the range: refused with the chip unchanged, unless told to clear it; the
    // protection is put back afterwards.
    void protectedChip_data()
    {
        QTest::addColumn<bool>("unprotect");
        QTest::addColumn<int>("answer"); // events.clearProtection: -1 unset, 0 no, 1 yes
        QTest::addColumn<ChipStatus>("status");
        QTest::newRow("refused") << false << -1 << ChipStatus::Protected;
        QTest::newRow("refused when asked") << false << 0 << ChipStatus::Protected;
        QTest::newRow("cleared when asked") << false << 1 << ChipStatus::Ok;
        QTest::newRow("cleared by the setting") << true << -1 << ChipStatus::Ok;
    }
    void protectedChip()
    {
        QFETCH(bool, unprotect);
        QFETCH(int, answer);
        QFETCH(ChipStatus, status);
        VirtualAdapter adapter(QStringLiteral("25lc256"));
        adapter.spiEeprom()->setProtection(1); // the top quarter
        const QByteArray before = adapter.spiEeprom()->bytes();
        ChipSettings settings;
        settings.unprotect = unprotect;
        Recorder rec;
        ChipEvents events = rec.events();
        QString asked;
        if (answer >= 0)
            events.clearProtection = [&](const QString &what) {
                asked = what;
                return answer == 1;
            };
        auto s = openSession(adapter, QStringLiteral("25LC256"), 0, settings, events);
        QVERIFY(s->prepare().ok());
        // Below the protected quarter nothing is asked.
        QVERIFY(s->write(0, QByteArray(70, char(0x11))).ok());
        QVERIFY(asked.isEmpty());
        const QByteArray image(100, char(0x5A));
        const ChipResult r = s->write(0x7F00, image);
        QCOMPARE(r.status, status);
        if (answer >= 0)
            QVERIFY(asked.contains(QLatin1String("BP1:BP0 = 01")));
        if (status == ChipStatus::Protected) {
            QVERIFY(r.message.contains(QLatin1String("BP1:BP0 = 01")));
            QCOMPARE(adapter.spiEeprom()->bytes().mid(0x7F00), before.mid(0x7F00));
        } else {
            QCOMPARE(adapter.spiEeprom()->bytes().mid(0x7F00, 100), image);
        }
        s.reset();
        QCOMPARE(adapter.spiEeprom()->status(adapter.simulatedSeconds()) & 0x0C, 0x04);
        QCOMPARE(adapter.protocolFaults(), QStringList());
    }

    // A stop is taken only between pages or words: the chip holds whole units of the new image
    // up to the stop and its old bytes from there; a 93Cxx is left write-disabled.
    void stopLeavesWholeUnits_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("part");
        QTest::addColumn<int>("org");
        QTest::addColumn<int>("unit");
        QTest::newRow("25xx pages") << "m95160"
                                    << "M95160" << 0 << 32;
        QTest::newRow("93Cxx x16 words") << "93c56"
                                         << "93C56" << 16 << 2;
    }
    void stopLeavesWholeUnits()
    {
        QFETCH(QString, model);
        QFETCH(QString, part);
        QFETCH(int, org);
        QFETCH(int, unit);
        VirtualAdapter adapter(model);
        const QByteArray before = chipBytes(adapter);
        const QByteArray image = TestSupport::randomBytes(8 * unit, 9);
        Recorder rec;
        auto s = openSession(adapter, part, org, ChipSettings(), rec.events());
        QVERIFY(s->prepare().ok());
        // The read before the write asks once per run; then once per unit.
        rec.stopAfter = 1 + 3;
        const ChipResult r = s->write(0, image);
        QCOMPARE(r.status, ChipStatus::Interrupted);
        QCOMPARE(chipBytes(adapter), image.left(3 * unit) + before.mid(3 * unit));
        if (adapter.microwire())
            QVERIFY(!adapter.microwire()->writeEnabled());
        s.reset();
        QCOMPARE(adapter.protocolFaults(), QStringList());
    }

    // An empty socket is found before anything is read or written.
    void emptySocketIsNoChip_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("part");
        QTest::addColumn<int>("org");
        QTest::newRow("25xx") << "25lc640a"
                              << "25LC640A" << 0;
        QTest::newRow("93Cxx") << "93c46"
                               << "93C46" << 16;
    }
    void emptySocketIsNoChip()
    {
        QFETCH(QString, model);
        QFETCH(QString, part);
        QFETCH(int, org);
        VirtualAdapter adapter(model);
        adapter.setSocketEmpty(true);
        Recorder rec;
        auto s = openSession(adapter, part, org, ChipSettings(), rec.events());
        const ChipResult r = s->prepare();
        QCOMPARE(r.status, ChipStatus::NoChip);
        QVERIFY(r.message.contains(QLatin1String("pin 1")));
        s.reset();
        adapter.setSocketEmpty(false);
        QCOMPARE(chipWrites(adapter), 0);
        QCOMPARE(adapter.protocolFaults(), QStringList());
    }

    // runOnChip drives both families by the chosen chip alone: presence first (an empty
    // socket runs no work), then the work, and Detect names a 25xx it can size.
    void runOnChipDrivesBothFamilies_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("org");
        QTest::addColumn<bool>("empty");
        QTest::newRow("25xx") << "25lc640a"
                              << "25LC640A" << 0 << false;
        QTest::newRow("93Cxx") << "93c66"
                               << "93C66C" << 16 << false;
        QTest::newRow("25xx, empty socket") << "25lc640a"
                                            << "25LC640A" << 0 << true;
        QTest::newRow("93Cxx, empty socket") << "93c66"
                                             << "93C66C" << 16 << true;
    }
    void runOnChipDrivesBothFamilies()
    {
        QFETCH(QString, model);
        QFETCH(QString, name);
        QFETCH(int, org);
        QFETCH(bool, empty);
        VirtualAdapter adapter(model);
        adapter.setSocketEmpty(empty);
        const ChosenChip chip = ChosenChip::fromName(name, org);
        QVERIFY(chip.isValid());
        const QByteArray image = TestSupport::randomBytes(int(chip.size()), 8);
        Recorder rec;
        bool ran = false;
        QByteArray back;
        ChipSettings settings;
        settings.clock = simulatedClock(adapter);
        const ChipResult r = runOnChip(chip, settings, rec.events(), [&](ChipFamily &f) {
            ran = true;
            const ChipResult w = f.write(0, image);
            return w.ok() ? f.read(0, f.size(), &back) : w;
        });
        QCOMPARE(r.status, empty ? ChipStatus::NoChip : ChipStatus::Ok);
        QCOMPARE(ran, !empty);
        adapter.setSocketEmpty(false);
        QCOMPARE(chipBytes(adapter) == image, !empty);
        QCOMPARE(back == image, !empty);
        QCOMPARE(adapter.protocolFaults(), QStringList());
        QCOMPARE(adapter.openHandles(), 0);

        adapter.clearRecords();
        ChipDetection found;
        adapter.setSocketEmpty(empty);
        const QByteArray held = chipBytes(adapter);
        QVERIFY(detectAnyChip(ChipSettings(), rec.events(), &found).status != ChipStatus::Ok ||
                !empty);
        const QString lines = found.lines.join(QLatin1Char('|'));
        if (adapter.spiEeprom() && !empty) {
            QCOMPARE(found.chip.kind, ChipKind::SpiEeprom);
            QCOMPARE(found.chip.size(), chip.size());
        } else {
            QVERIFY(!found.chip.isValid());
            QVERIFY2(lines.contains(QLatin1String("93Cxx is not looked for")), qPrintable(lines));
        }
        // The flash's ID read comes first, and a 25xx takes it as an unknown opcode (which the
        // model records); nothing is written.
        QCOMPARE(chipBytes(adapter), held);
        QCOMPARE(chipWrites(adapter), 0);
    }

    // A 93Cxx set by its ORG pin to the other width shows no dummy 0 either.
    void microwireWrongOrganisationIsNoChip()
    {
        VirtualAdapter adapter(QStringLiteral("93c66"));
        adapter.microwire()->setX16(true);
        Recorder rec;
        auto s = openSession(adapter, QStringLiteral("93C66"), 8, ChipSettings(), rec.events());
        const ChipResult r = s->prepare();
        QCOMPARE(r.status, ChipStatus::NoChip);
        QVERIFY(r.message.contains(QLatin1String("x8")));
    }

    // A chip that never gets ready fails the write within its bound, on the chip's clock.
    void stuckBusyFails_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("part");
        QTest::addColumn<int>("org");
        QTest::newRow("25xx") << "25lc080b"
                              << "25LC080B" << 0;
        QTest::newRow("93Cxx") << "93c46"
                               << "93C46" << 16;
    }
    void stuckBusyFails()
    {
        QFETCH(QString, model);
        QFETCH(QString, part);
        QFETCH(int, org);
        VirtualAdapter adapter(model);
        Recorder rec;
        auto s = openSession(adapter, part, org, ChipSettings(), rec.events());
        QVERIFY(s->prepare().ok());
        // A 93Cxx's cycle far beyond its data sheet; a 25xx that stays busy.
        if (adapter.microwire())
            adapter.microwire()->setWriteSeconds(1.0);
        else
            adapter.spiEeprom()->setStuckBusy(true);
        const ChipResult r = s->write(0, QByteArray(4, char(0x42)));
        QCOMPARE(r.status, ChipStatus::IoFailure);
        QVERIFY(r.message.contains(QLatin1String("still busy")));
        s.reset();
        if (adapter.microwire()) {
            // Nothing after the stuck word, not even the disable a busy chip would ignore.
            QCOMPARE(adapter.microwire()->writes(), 1);
            QCOMPARE(adapter.protocolFaults(), QStringList());
        }
    }

    // Detect writes nothing: the latch, then the address width and size from reads that wrap.
    void detectSpiEeprom_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<bool>("uniform");
        QTest::addColumn<ChipStatus>("status");
        QTest::addColumn<int>("addressBytes");
        QTest::addColumn<uint>("size");
        QTest::newRow("1 address byte") << "25lc010a" << false << ChipStatus::Ok << 1 << 128u;
        QTest::newRow("A8 in the opcode") << "m95040" << false << ChipStatus::Ok << 1 << 512u;
        QTest::newRow("2 address bytes") << "m95160" << false << ChipStatus::Ok << 2 << 2048u;
        QTest::newRow("3 address bytes") << "25lc1024" << false << ChipStatus::Ok << 3 << 131072u;
        QTest::newRow("uniform contents") << "25lc256" << true << ChipStatus::Ok << 0 << 0u;
        QTest::newRow("empty socket") << "" << false << ChipStatus::NoChip << 0 << 0u;
    }
    void detectSpiEeprom()
    {
        QFETCH(QString, model);
        QFETCH(bool, uniform);
        QFETCH(ChipStatus, status);
        QFETCH(int, addressBytes);
        QFETCH(uint, size);
        VirtualAdapter adapter(model.isEmpty() ? QStringLiteral("25lc256") : model);
        adapter.setSocketEmpty(model.isEmpty());
        if (!uniform)
            adapter.spiEeprom()->setBytes(
                TestSupport::randomBytes(int(adapter.spiEeprom()->size()), 5));
        const QByteArray before = adapter.spiEeprom()->bytes();
        SpiEepromSession s(nullptr, ChipSettings(), ChipEvents());
        s.setClock(simulatedClock(adapter));
        QVERIFY(s.open().ok());
        SpiEepromFinding found;
        QCOMPARE(s.detect(&found).status, status);
        s.close();
        QCOMPARE(found.addressBytes, addressBytes);
        QCOMPARE(found.size, size);
        QVERIFY(!found.lines.isEmpty());
        if (size) {
            QVERIFY(found.part);
            QCOMPARE(found.part->size, size);
        }
        if (status == ChipStatus::Ok && size == 0)
            QVERIFY(found.lines.join(QLatin1Char(' ')).contains(QLatin1String("cannot be told")));
        QCOMPARE(adapter.spiEeprom()->bytes(), before);
        QCOMPARE(adapter.spiEeprom()->pagesWritten(), 0);
        QCOMPARE(adapter.protocolFaults(), QStringList());
    }
};

QTEST_GUILESS_MAIN(TestSerialEepromSession)
#include "tst_serialeepromsession.moc"
