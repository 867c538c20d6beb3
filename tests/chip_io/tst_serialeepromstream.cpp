// The pure side of 93Cxx Microwire and 25xx SPI EEPROM work: the part tables' rules and
// lookup by printed number, Microwire instruction frames and their UIO pin stream, the read
// decoding, and the SPI EEPROM command bytes and page splitting.
#include "programmer/microwire.h"
#include "programmer/microwireparts.h"
#include "programmer/spieeprom.h"
#include "programmer/spieepromparts.h"

#include <QSet>
#include <QtTest>

namespace {

microwire::Chip chipOf(const char *number, microwire::Org org)
{
    microwire::Chip c;
    c.part = microwire::findPart(QLatin1String(number));
    c.org = org;
    return c;
}

QString bitString(const QVector<bool> &bits)
{
    QString s;
    for (bool b : bits)
        s += b ? QLatin1Char('1') : QLatin1Char('0');
    return s;
}

// Plays UIO packets on pins as the adapter would: the DI bits taken on each rising SK edge
// with CS high, how many samples were asked for, and whether SK ever rose with CS low.
struct PinTrace
{
    QVector<bool> bits;
    int samples = 0;
    bool clockWithCsLow = false;
    bool endsDeselected = false;
    QString malformed;
};

PinTrace play(const QVector<QByteArray> &packets)
{
    PinTrace t;
    uint8_t levels = 0, direction = 0;
    for (const QByteArray &p : packets) {
        if (p.size() != 32 || uint8_t(p.at(0)) != 0xAB)
            t.malformed = QStringLiteral("packet not 32 bytes of UIO stream");
        bool ended = false;
        for (int i = 1; i < p.size() && !ended; ++i) {
            const uint8_t c = uint8_t(p.at(i));
            if (c == 0x20) {
                ended = true;
            } else if (c == 0x00) {
                ++t.samples;
            } else if ((c & 0xC0) == 0x40) {
                direction = c & 0x3F;
            } else if ((c & 0xC0) == 0x80) {
                const uint8_t next = c & 0x3F;
                const bool rising = !(levels & microwire::skPin) && (next & microwire::skPin);
                if (rising && (direction & microwire::skPin)) {
                    if (next & microwire::csPin)
                        t.bits << ((next & microwire::diPin) != 0);
                    else
                        t.clockWithCsLow = true;
                }
                levels = next;
            } else if ((c & 0xC0) != 0xC0) {
                t.malformed = QStringLiteral("unknown sub-command");
            }
        }
        if (!ended)
            t.malformed = QStringLiteral("packet without 0x20");
    }
    t.endsDeselected = !(levels & microwire::csPin);
    return t;
}

} // namespace

class TestSerialEepromStream : public QObject
{
    Q_OBJECT

private slots:
    void tablesKeepTheirRules()
    {
        QSet<QString> seen;
        for (int i = 0; i < microwire::partCount(); ++i) {
            const microwire::Part &p = microwire::parts()[i];
            const QString n = QLatin1String(p.number);
            QVERIFY2(!seen.contains(n), qPrintable(n));
            seen << n;
            QVERIFY2(qstrlen(p.datasheet) > 0, qPrintable(n));
            QVERIFY2((1u << p.addressBitsX8) >= p.size, qPrintable(n));
            QVERIFY2((1u << (p.addressBitsX8 - 1)) <= p.size, qPrintable(n)); // one don't-care
            QCOMPARE(microwire::findPart(n), &p);
        }
        for (int i = 0; i < spieeprom::partCount(); ++i) {
            const spieeprom::Part &p = spieeprom::parts()[i];
            const QString n = QLatin1String(p.number);
            QVERIFY2(!seen.contains(n), qPrintable(n));
            seen << n;
            QVERIFY2(qstrlen(p.datasheet) > 0, qPrintable(n));
            QVERIFY2(p.size % p.page == 0, qPrintable(n));
            // The address bytes (and A8 in the opcode) reach exactly the whole array.
            const uint64_t reach = (uint64_t(1) << (8 * p.addressBytes)) << (p.a8InOpcode ? 1 : 0);
            QVERIFY2(reach >= p.size && reach / 256 < p.size, qPrintable(n));
            QCOMPARE(spieeprom::findPart(n), &p);
        }
    }

    void findsPrintedNumbers_data()
    {
        QTest::addColumn<QString>("printed");
        QTest::addColumn<QString>("number"); // empty: unknown
        QTest::newRow("suffix") << "93lc46b-i/p"
                                << "93LC46B";
        QTest::newRow("run-on temperature") << "93LC46BI/SN"
                                            << "93LC46B";
        QTest::newRow("ST voltage letter") << "M93C66-WMN6TP"
                                           << "M93C66-W";
        QTest::newRow("ST plain") << "m93c86"
                                  << "M93C86";
        QTest::newRow("size class") << "93C56"
                                    << "93C56";
        QTest::newRow("no such width letter") << "93LC46"
                                              << "";
        QTest::newRow("other family") << "24LC64"
                                      << "";
        QTest::newRow("SPI suffix") << "25lc640a-i/sn"
                                    << "25LC640A";
        QTest::newRow("SPI ST") << "M95256-WMN6TP"
                                << "M95256";
        QTest::newRow("SPI B/D page") << "25AA160D"
                                      << "25AA160D";
        QTest::newRow("SPI letters run on") << "25LC640AI"
                                            << "";
    }
    void findsPrintedNumbers()
    {
        QFETCH(QString, printed);
        QFETCH(QString, number);
        const char *found = nullptr;
        if (const microwire::Part *p = microwire::findPart(printed))
            found = p->number;
        else if (const spieeprom::Part *s = spieeprom::findPart(printed))
            found = s->number;
        QCOMPARE(QString::fromLatin1(found), number);
    }

    void partsCarryTheirDatasheetFacts()
    {
        const spieeprom::Part *p = spieeprom::findPart(QStringLiteral("25LC1024"));
        QVERIFY(p);
        QCOMPARE(int(p->page), 256);
        QCOMPARE(int(p->addressBytes), 3);
        QCOMPARE(int(p->writeCycleMs), 6);
        QCOMPARE(int(p->signature), 0x29);
        QCOMPARE(int(spieeprom::findPart(QStringLiteral("AT25040B"))->page), 8);
        QVERIFY(spieeprom::findPart(QStringLiteral("M95040"))->a8InOpcode);
        QVERIFY(microwire::findPart(QStringLiteral("93LC86C"))->programEnablePin);
        QVERIFY(!microwire::findPart(QStringLiteral("93LC86B"))->programEnablePin);
        QCOMPARE(int(microwire::findPart(QStringLiteral("93C66A"))->writeCycleMs), 2);
        const microwire::Chip lc = chipOf("93LC46A", microwire::Org::X8);
        QCOMPARE(microwire::cycleMs(lc, microwire::Op::Write), 6);
        QCOMPARE(microwire::cycleMs(lc, microwire::Op::Eral), 6);
        QCOMPARE(microwire::cycleMs(lc, microwire::Op::Wral), 15);
        QCOMPARE(microwire::cycleMs(chipOf("M93C46", microwire::Org::X8), microwire::Op::Write), 5);
    }

    void resolvesTheOrganisation_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("orgBits");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("addressBits");
        using R = microwire::Resolve;
        QTest::newRow("C part needs it") << "93LC46C" << 0 << int(R::NeedsOrganisation) << 0;
        QTest::newRow("ST follows ORG") << "M93C56-W" << 0 << int(R::NeedsOrganisation) << 0;
        QTest::newRow("C part x16") << "93LC46C" << 16 << int(R::Ok) << 6;
        QTest::newRow("C part x8") << "93AA86C" << 8 << int(R::Ok) << 11;
        QTest::newRow("A part by itself") << "93C56A" << 0 << int(R::Ok) << 9;
        QTest::newRow("B part by itself") << "93C76B" << 0 << int(R::Ok) << 10;
        QTest::newRow("B part asked x8") << "93LC46B" << 8 << int(R::WrongOrganisation) << 0;
        QTest::newRow("unknown") << "93X46" << 8 << int(R::Unknown) << 0;
    }
    void resolvesTheOrganisation()
    {
        QFETCH(QString, name);
        QFETCH(int, orgBits);
        QFETCH(int, result);
        QFETCH(int, addressBits);
        microwire::Chip chip;
        QCOMPARE(int(microwire::resolveChip(name, orgBits, &chip)), result);
        if (result == int(microwire::Resolve::Ok)) {
            QVERIFY(chip.isValid());
            QCOMPARE(chip.addressBits(), addressBits);
        }
    }

    void buildsFrames_data()
    {
        QTest::addColumn<QString>("part");
        QTest::addColumn<int>("org");
        QTest::addColumn<int>("op");
        QTest::addColumn<uint>("address");
        QTest::addColumn<uint>("data");
        QTest::addColumn<QString>("bits");
        using microwire::Op;
        QTest::newRow("READ 46 x8") << "93C46A" << 8 << int(Op::Read) << 5u << 0u << "1100000101";
        QTest::newRow("WRITE 46 x16") << "93C46B" << 16 << int(Op::Write) << 0x3Fu << 0xABCDu
                                      << "101111111"
                                         "1010101111001101";
        QTest::newRow("ERASE 76 x8")
            << "93C76A" << 8 << int(Op::Erase) << 0x3FFu << 0u << "11101111111111";
        QTest::newRow("EWEN 56 x8") << "93C56A" << 8 << int(Op::Ewen) << 0u << 0u << "100110000000";
        QTest::newRow("EWDS 46 x16") << "93C46B" << 16 << int(Op::Ewds) << 0u << 0u << "100000000";
        QTest::newRow("ERAL 86 x16")
            << "93C86B" << 16 << int(Op::Eral) << 0u << 0u << "1001000000000";
        QTest::newRow("WRAL 66 x16") << "93C66B" << 16 << int(Op::Wral) << 0u << 0x1234u
                                     << "10001000000"
                                        "0001001000110100";
    }
    void buildsFrames()
    {
        QFETCH(QString, part);
        QFETCH(int, org);
        QFETCH(int, op);
        QFETCH(uint, address);
        QFETCH(uint, data);
        QFETCH(QString, bits);
        const microwire::Chip chip = chipOf(part.toLatin1().constData(), microwire::Org(org));
        QVERIFY(chip.isValid());
        QCOMPARE(bitString(microwire::frame(chip, microwire::Op(op), address, uint16_t(data))),
                 bits);
    }

    // The pin stream clocks exactly the frame with CS high, and the read samples the dummy bit
    // and every data bit; packets are whole UIO packets, transfers at most 15 packets.
    void encodesFramesAsPinChanges()
    {
        const microwire::Chip chip = chipOf("93LC56C", microwire::Org::X16);
        const QVector<bool> write = microwire::frame(chip, microwire::Op::Write, 0x55, 0xA5C3);
        const PinTrace w =
            play(microwire::instruction(chip, microwire::Op::Write, 0x55, 0xA5C3).packets());
        QCOMPARE(w.malformed, QString());
        QCOMPARE(bitString(w.bits), bitString(write));
        QVERIFY(!w.clockWithCsLow);
        QVERIFY(w.endsDeselected); // CS falling starts the write cycle
        QCOMPARE(w.samples, 0);

        const microwire::UioStream r = microwire::read(chip, 3, 40);
        const PinTrace t = play(r.packets());
        QCOMPARE(t.malformed, QString());
        QCOMPARE(r.samples(), 1 + 40 * 16);
        QCOMPARE(t.samples, r.samples());
        const QVector<bool> readFrame = microwire::frame(chip, microwire::Op::Read, 3);
        QCOMPARE(bitString(t.bits.mid(0, readFrame.size())), bitString(readFrame));
        QCOMPARE(t.bits.size(), readFrame.size() + 40 * 16);
        QVERIFY(t.endsDeselected);

        int inBytes = 0, packets = 0;
        for (const auto &transfer : r.transfers()) {
            QVERIFY(transfer.out.size() <= 15 * 32);
            QCOMPARE(transfer.out.size() % 32, 0);
            packets += transfer.out.size() / 32;
            for (int n : transfer.inLengths) {
                QVERIFY(n > 0 && n <= 32);
                inBytes += n;
            }
        }
        QCOMPARE(packets, r.packets().size());
        QCOMPARE(inBytes, r.samples());
    }

    void busyPollSamplesAfterCsWentLowThenHigh()
    {
        const QVector<QByteArray> p = microwire::busyPoll().packets();
        QCOMPARE(p.size(), 1);
        const QByteArray body = p.at(0).mid(1, p.at(0).indexOf(char(0x20)) - 1);
        // CS low, a wait, CS high, a wait, then the sample.
        const int low = body.indexOf(char(0x80));
        const int high = body.indexOf(char(0x80 | microwire::csPin));
        const int sample = body.indexOf(char(0x00));
        QVERIFY(low >= 0 && low < high && high < sample);
        QVERIFY(uint8_t(body.at(low + 1)) > 0xC0 || uint8_t(body.at(low + 2)) > 0xC0);
        QVERIFY(microwire::readyFromSample(0x80));
        QVERIFY(!microwire::readyFromSample(0x7F));
    }

    void decodesReads()
    {
        const microwire::Chip x16 = chipOf("93C46B", microwire::Org::X16);
        QByteArray samples(1, char(0x00)); // the dummy 0
        for (uint16_t w : {0xA55Au, 0x0102u})
            for (int b = 15; b >= 0; --b)
                samples.append(char((w >> b) & 1 ? 0x80 : 0x3F)); // only D7 counts
        const microwire::ReadResult r = microwire::decodeRead(x16, samples, 2);
        QVERIFY(r.dummyZero);
        QCOMPARE(r.bytes, QByteArray::fromHex("a55a0102")); // high byte first
        QCOMPARE(microwire::wordAt(x16, r.bytes, 1), uint16_t(0x0102));

        // An empty socket: DO floats high, so the dummy bit is 1.
        const microwire::Chip x8 = chipOf("93C46A", microwire::Org::X8);
        const microwire::ReadResult empty =
            microwire::decodeRead(x8, QByteArray(1 + 16, char(0xFF)), 2);
        QVERIFY(!empty.dummyZero);
        QCOMPARE(empty.bytes, QByteArray::fromHex("ffff"));
    }

    void buildsSpiCommands_data()
    {
        QTest::addColumn<QString>("part");
        QTest::addColumn<QByteArray>("command");
        QTest::addColumn<QByteArray>("expected");
        auto p = [](const char *n) { return spieeprom::findPart(QLatin1String(n)); };
        QTest::newRow("A8 in READ")
            << "25LC040A" << spieeprom::readCommand(*p("25LC040A"), 0x1FF, 1)
            << QByteArray::fromHex("0bffff");
        QTest::newRow("A8 clear") << "M95040" << spieeprom::readCommand(*p("M95040"), 0xFF, 0)
                                  << QByteArray::fromHex("03ff");
        QTest::newRow("A8 in WRITE")
            << "AT25040B" << spieeprom::writeCommand(*p("AT25040B"), 0x100, "\x11")
            << QByteArray::fromHex("0a0011");
        QTest::newRow("two address bytes")
            << "M95080" << spieeprom::readCommand(*p("M95080"), 0x123, 0)
            << QByteArray::fromHex("030123");
        QTest::newRow("three address bytes")
            << "25LC1024" << spieeprom::writeCommand(*p("25LC1024"), 0x12345, "\xAA")
            << QByteArray::fromHex("02012345aa");
        QTest::newRow("write crossing a page")
            << "25LC640A" << spieeprom::writeCommand(*p("25LC640A"), 31, "\x01\x02")
            << QByteArray();
        QTest::newRow("signature") << "25LC1024" << spieeprom::signatureCommand(*p("25LC1024"))
                                   << QByteArray::fromHex("ab000000ff");
        QTest::newRow("no signature")
            << "25LC640A" << spieeprom::signatureCommand(*p("25LC640A")) << QByteArray();
    }
    void buildsSpiCommands()
    {
        QFETCH(QByteArray, command);
        QFETCH(QByteArray, expected);
        QCOMPARE(command.toHex(), expected.toHex());
    }

    void splitsWritesAtPageBorders()
    {
        const spieeprom::Part &p = *spieeprom::findPart(QStringLiteral("25LC640A")); // 32
        QByteArray data(40, char(0));
        for (int i = 0; i < data.size(); ++i)
            data[i] = char(i);
        const auto writes = spieeprom::pageWrites(p, 30, data);
        QCOMPARE(writes.size(), 3);
        QCOMPARE(writes.at(0).address, 30u);
        QCOMPARE(writes.at(0).data.size(), 2);
        QCOMPARE(writes.at(1).address, 32u);
        QCOMPARE(writes.at(1).data.size(), 32);
        QCOMPARE(writes.at(2).address, 64u);
        QCOMPARE(writes.at(2).data, data.mid(34));
        for (const auto &w : writes)
            QVERIFY(!spieeprom::writeCommand(p, w.address, w.data).isEmpty());
    }

    void judgesPresenceAndSize()
    {
        using spieeprom::Presence;
        QCOMPARE(spieeprom::presence(0x02, 0x00), Presence::Present);
        QCOMPARE(spieeprom::presence(0x0E, 0x0C), Presence::Present); // protected, still there
        QCOMPARE(spieeprom::presence(0xFF, 0xFF), Presence::Absent);
        QCOMPARE(spieeprom::presence(0x00, 0x00), Presence::Absent);
        QCOMPARE(spieeprom::presence(0x03, 0x03), Presence::Busy);

        QByteArray array(256, char(0));
        for (int i = 0; i < array.size(); ++i)
            array[i] = char((i * 7 + 3) & 0xFF);
        const QVector<uint32_t> sizes{128, 256, 512};
        QCOMPARE(spieeprom::sizeFromWrap(array + array + array + array, sizes), qint64(256));
        QCOMPARE(spieeprom::sizeFromWrap(QByteArray(1024, char(0xFF)), sizes), qint64(-1));
        QCOMPARE(spieeprom::sizeFromWrap(array + QByteArray(768, char(0x55)), sizes), qint64(0));
    }
};

QTEST_APPLESS_MAIN(TestSerialEepromStream)
#include "tst_serialeepromstream.moc"
