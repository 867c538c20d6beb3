// The program's Microwire and SPI EEPROM builders against the CH341A model with the chips in
// its socket: the UIO stream drives a 93Cxx chip pin by pin, the SPI stream a 25xx EEPROM,
// and the strict models see no fault in what the builders send.
#include "ch341amodel.h"
#include "programmer/microwire.h"
#include "programmer/spieeprom.h"
#include "programmer/spistream.h"

#include <QtTest>

namespace {

// Sends every transfer of a stream, each after the replies of the one before (a frame each);
// the IN packets joined.
QByteArray run(Ch341aModel &m, const microwire::UioStream &stream)
{
    QByteArray in;
    for (const auto &t : stream.transfers()) {
        const QVector<QByteArray> replies = m.receive(t.out);
        if (replies.size() != t.inLengths.size())
            return QByteArray("IN packets do not match");
        for (const QByteArray &r : replies)
            in += r;
    }
    return in;
}

// Polls until ready; the polls it took.
int waitReady(Ch341aModel &m)
{
    for (int polls = 1; polls <= 100; ++polls) {
        const QByteArray s = run(m, microwire::busyPoll());
        if (s.size() == 1 && microwire::readyFromSample(uint8_t(s.at(0))))
            return polls;
    }
    return -1;
}

// Runs SPI commands in one batch; the reply to each.
QVector<QByteArray> runSpi(Ch341aModel &m, const QVector<QByteArray> &commands)
{
    spi::Batch batch;
    for (const QByteArray &c : commands)
        batch.command(c);
    QVector<QByteArray> in;
    for (const auto &t : batch.transfers())
        in += m.receive(t.out);
    QVector<QByteArray> replies;
    for (int i = 0; i < commands.size(); ++i)
        replies << spi::Batch::reply(batch, in, i);
    return replies;
}

uint8_t readStatus(Ch341aModel &m)
{
    return uint8_t(runSpi(m, {spieeprom::readStatusCommand()}).at(0).at(1));
}

QByteArray pattern(int size)
{
    QByteArray a(size, char(0));
    for (int i = 0; i < size; ++i)
        a[i] = char((i * 37 + 11) & 0xFF);
    return a;
}

} // namespace

class TestSerialEepromAdapter : public QObject
{
    Q_OBJECT

private slots:
    void microwireWriteAndReadBack_data()
    {
        QTest::addColumn<QString>("part");
        QTest::addColumn<int>("org");
        QTest::newRow("93C46B x16") << "93C46B" << 16;
        QTest::newRow("93LC56C x8") << "93LC56C" << 8;
        QTest::newRow("93AA86C x16") << "93AA86C" << 16;
    }
    void microwireWriteAndReadBack()
    {
        QFETCH(QString, part);
        QFETCH(int, org);
        microwire::Chip chip;
        QCOMPARE(microwire::resolveChip(part, org, &chip), microwire::Resolve::Ok);
        Ch341aModel m(*Eeprom24::findType(QStringLiteral("24c02")));
        m.setMicrowire(Microwire93::findType(QLatin1String(chip.part->generic)));
        QVERIFY(m.microwire());
        m.microwire()->setX16(org == 16);
        QCOMPARE(int(m.microwire()->size()), int(chip.size()));

        const QByteArray image = pattern(int(chip.size()));
        run(m, microwire::instruction(chip, microwire::Op::Ewen));
        const uint32_t words = std::min<uint32_t>(chip.words(), 24); // a few words, then all
        for (uint32_t w = 0; w < words; ++w) {
            run(m, microwire::instruction(chip, microwire::Op::Write, w,
                                          microwire::wordAt(chip, image, w)));
            QVERIFY(waitReady(m) > 1); // busy first: the write cycle outlasts one poll
        }
        run(m, microwire::instruction(chip, microwire::Op::Ewds));
        const QByteArray samples = run(m, microwire::read(chip, 0, chip.words()));
        const microwire::ReadResult r = microwire::decodeRead(chip, samples, chip.words());
        QVERIFY(r.dummyZero);
        const int written = int(words) * chip.wordBits() / 8;
        QCOMPARE(r.bytes.left(written).toHex(), image.left(written).toHex());
        QCOMPARE(r.bytes.mid(written), QByteArray(int(chip.size()) - written, char(0xFF)));
        QCOMPARE(m.protocolFaults(), QStringList());

        m.setSocketEmpty(true);
        const microwire::ReadResult empty =
            microwire::decodeRead(chip, run(m, microwire::read(chip, 0, 2)), 2);
        QVERIFY(!empty.dummyZero);
    }

    void spiEepromPagesAndDetection()
    {
        const spieeprom::Part &part = *spieeprom::findPart(QStringLiteral("25LC640A"));
        Ch341aModel m(*Eeprom24::findType(QStringLiteral("24c02")));
        m.setSpiEeprom(SpiEeprom25::findType(QStringLiteral("25lc640a")));

        const QVector<QByteArray> probe = runSpi(
            m, {QByteArray(1, char(spieeprom::opWriteEnable)), spieeprom::readStatusCommand(),
                QByteArray(1, char(spieeprom::opWriteDisable)), spieeprom::readStatusCommand()});
        QCOMPARE(spieeprom::presence(uint8_t(probe.at(1).at(1)), uint8_t(probe.at(3).at(1))),
                 spieeprom::Presence::Present);
        // No JEDEC ID: 0x9F reads as an empty bus.
        QCOMPARE(runSpi(m, {QByteArray::fromHex("9f000000")}).at(0),
                 QByteArray::fromHex("ffffffff"));
        QCOMPARE(m.protocolFaults().size(), 1);
        m.clearRecords();

        const QByteArray data = pattern(100);
        for (const auto &w : spieeprom::pageWrites(part, 20, data)) {
            runSpi(m, {QByteArray(1, char(spieeprom::opWriteEnable)),
                       spieeprom::writeCommand(part, w.address, w.data)});
            int polls = 0;
            while (readStatus(m) & spieeprom::statusBusy)
                QVERIFY(++polls < 100);
        }
        const QByteArray back = runSpi(m, {spieeprom::readCommand(part, 0, 160)}).at(0).mid(3);
        QCOMPARE(back.mid(20, 100).toHex(), data.toHex());
        QCOMPARE(back.left(20), QByteArray(20, char(0xFF)));
        QCOMPARE(m.protocolFaults(), QStringList());

        m.setSocketEmpty(true);
        const QVector<QByteArray> none = runSpi(
            m, {QByteArray(1, char(spieeprom::opWriteEnable)), spieeprom::readStatusCommand(),
                QByteArray(1, char(spieeprom::opWriteDisable)), spieeprom::readStatusCommand()});
        QCOMPARE(spieeprom::presence(uint8_t(none.at(1).at(1)), uint8_t(none.at(3).at(1))),
                 spieeprom::Presence::Absent);
    }
};

QTEST_APPLESS_MAIN(TestSerialEepromAdapter)
#include "tst_serialeepromadapter.moc"
