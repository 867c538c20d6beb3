// The CH341A + 24Cxx model on its own: what a real chip stores and answers, and which
// command streams a real adapter or chip would punish.
#include "ch341amodel.h"

#include <QtTest>

namespace {

using Bytes = QByteArray;

Bytes bytes(std::initializer_list<int> list)
{
    Bytes b;
    for (int v : list)
        b.append(char(v));
    return b;
}

// One stream packet: 0xAA, the sub-commands, the end byte; then junk that must be ignored.
Bytes packet(const Bytes &subcommands)
{
    Bytes p = char(0xAA) + subcommands + char(0x00);
    while (p.size() < Ch341aModel::packetSize)
        p.append(char(0x74)); // a START, were it interpreted
    return p;
}

Bytes send(const Bytes &data)
{
    return char(0x80 | data.size()) + data;
}

// Device select + memory address for the chip's addressing rule.
Bytes header(const Eeprom24::Type &t, uint32_t address, bool read = false)
{
    const uint32_t block = (address >> (8 * t.addressBytes)) & t.blockMask;
    Bytes h(1, char(0xA0 | block << 1 | (read ? 1 : 0)));
    if (t.addressBytes == 2)
        h.append(char(address >> 8));
    h.append(char(address));
    return h;
}

// START, select, address, data, STOP in one packet (data up to 26 bytes).
Bytes writeMessage(const Eeprom24::Type &t, uint32_t address, const Bytes &data)
{
    return packet(char(0x74) + send(header(t, address) + data) + char(0x75));
}

// Random read of n <= 32 bytes, last one NACKed.
Bytes readMessage(const Eeprom24::Type &t, uint32_t address, int n)
{
    const Bytes select = header(t, address, true).left(1);
    Bytes p = char(0x74) + send(header(t, address)) + char(0x74) + send(select);
    if (n > 1)
        p.append(char(0xC0 | (n - 1)));
    return packet(p + char(0xC0) + char(0x75));
}

Bytes randomBytes(int n, quint32 seed)
{
    QRandomGenerator rng(seed);
    Bytes b(n, 0);
    for (char &c : b)
        c = char(rng.bounded(256));
    return b;
}

const Eeprom24::Type &type(const char *name)
{
    return *Eeprom24::findType(QLatin1String(name));
}

} // namespace

class TestDeviceModel : public QObject
{
    Q_OBJECT

private slots:
    void writeThenRandomRead_data();
    void writeThenRandomRead();
    void pageWriteRollsOverWithinPage();
    void sequentialReadWrapsToZero();
    void writeDuringWriteCycleIsLost_data();
    void writeDuringWriteCycleIsLost();
    void readCommandBlockOfFourPackets();
    void pageSplitAcrossTwoPackets();
    void protocolFaults_data();
    void protocolFaults();
    void clockFollowsBusSpeedAndWaits_data();
    void clockFollowsBusSpeedAndWaits();
};

void TestDeviceModel::writeThenRandomRead_data()
{
    QTest::addColumn<QString>("chip");
    QTest::addColumn<uint32_t>("address");
    QTest::addColumn<uint32_t>("stored"); // where the bytes land in the array

    QTest::newRow("24c01 low") << "24c01" << 0x40u << 0x40u;
    QTest::newRow("24c01 ignores address bit 7") << "24c01" << 0x0C0u << 0x40u;
    QTest::newRow("24c02") << "24c02" << 0xF8u << 0xF8u;
    QTest::newRow("24c04 block bit A8") << "24c04" << 0x100u << 0x100u;
    QTest::newRow("24c08 block bits") << "24c08" << 0x2F0u << 0x2F0u;
    QTest::newRow("24c16 block 3") << "24c16" << 0x310u << 0x310u;
    QTest::newRow("24c16 block 7") << "24c16" << 0x7F0u << 0x7F0u;
    QTest::newRow("24c32 two address bytes") << "24c32" << 0xFE0u << 0xFE0u;
    QTest::newRow("24c32 ignores unused high bits") << "24c32" << 0xF020u << 0x020u;
    QTest::newRow("24c256") << "24c256" << 0x7FE0u << 0x7FE0u;
    QTest::newRow("24c512") << "24c512" << 0xFF80u << 0xFF80u;
    QTest::newRow("24c1024 block bit A16") << "24c1024" << 0x1ABC0u << 0x1ABC0u;
}

void TestDeviceModel::writeThenRandomRead()
{
    QFETCH(QString, chip);
    QFETCH(uint32_t, address);
    QFETCH(uint32_t, stored);
    const Eeprom24::Type &t = *Eeprom24::findType(chip);
    Ch341aModel model(t);
    const Bytes data = randomBytes(8, address);

    QVERIFY(model.receive(writeMessage(t, address, data)).isEmpty());
    model.advance(Eeprom24::defaultWriteCycle);
    const QVector<Bytes> replies = model.receive(readMessage(t, address, 8));

    QCOMPARE(replies, QVector<Bytes>{data});
    QCOMPARE(model.chip().bytes().mid(int(stored), 8), data);
    Bytes expected(int(t.size), char(0xFF));
    expected.replace(int(stored), 8, data);
    QCOMPARE(model.chip().bytes(), expected); // nothing else was touched
    QCOMPARE(model.protocolFaults(), QStringList());
}

void TestDeviceModel::pageWriteRollsOverWithinPage()
{
    // 10 bytes from 0x06 into the 8-byte page 0x00..0x07 of a 24c02: the last 8 survive.
    const Eeprom24::Type &t = type("24c02");
    Ch341aModel model(t);
    const Bytes data = bytes({0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    model.receive(writeMessage(t, 0x06, data));

    QCOMPARE(model.chip().bytes().left(9), bytes({2, 3, 4, 5, 6, 7, 8, 9, 0xFF}));
    QCOMPARE(model.protocolFaults().size(), 1);
    QVERIFY(model.protocolFaults().first().contains(QLatin1String("rolled over")));
}

void TestDeviceModel::sequentialReadWrapsToZero()
{
    const Eeprom24::Type &t = type("24c04");
    Ch341aModel model(t);
    Bytes image = randomBytes(int(t.size), 4);
    model.chip().setBytes(image);

    // From 0x1FC, 8 bytes: the array's last four, then its first four.
    const QVector<Bytes> replies = model.receive(readMessage(t, 0x1FC, 8));
    QCOMPARE(replies, QVector<Bytes>{image.right(4) + image.left(4)});
    QCOMPARE(model.chip().addressPointer(), 4u);
    QCOMPARE(model.protocolFaults(), QStringList());
}

void TestDeviceModel::writeDuringWriteCycleIsLost_data()
{
    QTest::addColumn<Bytes>("between"); // sub-commands between the two page writes
    QTest::addColumn<double>("writeCycle");
    QTest::addColumn<bool>("lost");

    QTest::newRow("no wait") << Bytes() << 0.005 << true;
    QTest::newRow("wait 4 ms") << bytes({0x54}) << 0.005 << true;
    QTest::newRow("wait 10 ms") << bytes({0x5A}) << 0.005 << false;
    QTest::newRow("wait 10 ms, slow chip") << bytes({0x5A}) << 0.012 << true;
    QTest::newRow("wait 15 us") << bytes({0x4F}) << 0.0 << false;
}

void TestDeviceModel::writeDuringWriteCycleIsLost()
{
    QFETCH(Bytes, between);
    QFETCH(double, writeCycle);
    QFETCH(bool, lost);
    const Eeprom24::Type &t = type("24c02");
    Ch341aModel model(t);
    model.chip().setWriteCycle(writeCycle);

    model.receive(writeMessage(t, 0x10, bytes({1, 2, 3, 4, 5, 6, 7, 8})));
    if (!between.isEmpty())
        model.receive(packet(between));
    model.receive(writeMessage(t, 0x18, bytes({9, 10, 11, 12})));

    const Bytes second = model.chip().bytes().mid(0x18, 4);
    QCOMPARE(model.chip().bytes().mid(0x10, 8), bytes({1, 2, 3, 4, 5, 6, 7, 8}));
    QCOMPARE(second, lost ? Bytes(4, char(0xFF)) : bytes({9, 10, 11, 12}));
    QCOMPARE(model.chip().lostWrites().size(), lost ? 1 : 0);
    QCOMPARE(model.protocolFaults().isEmpty(), !lost);
    if (lost) {
        QCOMPARE(model.chip().lostWrites().first().address, 0x18u);
        QCOMPARE(model.chip().lostWrites().first().dataBytes, 4);
    }
}

void TestDeviceModel::readCommandBlockOfFourPackets()
{
    // The program's 128-byte read: one 101-byte transfer, cut into 32+32+32+5, with filler
    // after each packet's end byte; four IN packets come back.
    const Eeprom24::Type &t = type("24c64");
    Ch341aModel model(t);
    const Bytes image = randomBytes(int(t.size), 64);
    model.chip().setBytes(image);

    Bytes block = packet(bytes({0x74, 0x83, 0xA0, 0x1F, 0x80, 0x74, 0x81, 0xA1, 0xE0}));
    block += packet(bytes({0xE0}));
    block += packet(bytes({0xE0}));
    block += bytes({0xAA, 0xDF, 0xC0, 0x75, 0x00});
    QCOMPARE(block.size(), 101);

    const QVector<Bytes> replies = model.receive(block);
    QCOMPARE(replies.size(), 4);
    QCOMPARE(replies.at(0) + replies.at(1) + replies.at(2) + replies.at(3), image.mid(0x1F80));
    QCOMPARE(model.protocolFaults(), QStringList());
}

void TestDeviceModel::pageSplitAcrossTwoPackets()
{
    // A 35-byte page message of a 24c256: 28 bytes in a full first packet, the rest with STOP
    // in the second; the bus state carries across.
    const Eeprom24::Type &t = type("24c256");
    Ch341aModel model(t);
    const Bytes data = randomBytes(32, 256);
    const Bytes message = header(t, 0x7FE0) + data;
    Bytes first = bytes({0xAA, 0x74, 0x9C}) + message.left(28) + char(0x00);
    Bytes second = bytes({0xAA, 0x87}) + message.mid(28) + bytes({0x75, 0x00});
    QCOMPARE(first.size(), 32);

    model.receive(first + second);
    QCOMPARE(model.chip().bytes().mid(0x7FE0, 32), data);
    QCOMPARE(model.protocolFaults(), QStringList());
}

void TestDeviceModel::protocolFaults_data()
{
    QTest::addColumn<Bytes>("stream");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("chip");

    const Bytes readSetup = bytes({0x74, 0x82, 0xA0, 0x00, 0x74, 0x81, 0xA1});
    QTest::newRow("send crosses the packet end")
        << bytes({0xAA, 0x74, 0x85, 0xA0, 0x00}) << "only 2 remain"
        << "24c02";
    QTest::newRow("STOP after an ACKed read")
        << packet(readSetup + bytes({0xC4, 0x75})) << "read not ended by a NACKed byte"
        << "24c02";
    QTest::newRow("repeated START after an ACKed read")
        << packet(readSetup + bytes({0xC4, 0x74, 0x75})) << "still drives the bus"
        << "24c02";
    QTest::newRow("read after the NACKed byte")
        << packet(readSetup + bytes({0xC0, 0xC0, 0x75})) << "after a NACKed byte"
        << "24c02";
    QTest::newRow("packet without the stream byte") << bytes({0xA1, 0x74, 0x00}) << "0xA1"
                                                    << "24c02";
    QTest::newRow("unknown sub-command") << packet(bytes({0x70})) << "unknown sub-command 0x70"
                                         << "24c02";
    QTest::newRow("one packet reads more than 32 bytes")
        << packet(readSetup + bytes({0xE0, 0xC0, 0x75})) << "33 bytes"
        << "24c02";
    QTest::newRow("data without START") << packet(bytes({0x81, 0xA0})) << "without START"
                                        << "24c02";
    QTest::newRow("read with no chip selected")
        << packet(bytes({0x74, 0xC2, 0xC0, 0x75})) << "no chip is sending"
        << "24c02";
    QTest::newRow("address pins are tied low")
        << packet(bytes({0x74, 0x82, 0xA2, 0x00, 0x75})) << "no chip answers device select 0xA2"
        << "24c02";
    QTest::newRow("write aborted by repeated START")
        << packet(bytes({0x74, 0x83, 0xA0, 0x10, 0x55, 0x74, 0x75})) << "aborted"
        << "24c02";
    QTest::newRow("random read selects another block")
        << packet(bytes({0x74, 0x82, 0xA2, 0x00, 0x74, 0x81, 0xA1, 0xC0, 0x75}))
        << "names block 0, the address just set is in block 1"
        << "24c04";
}

void TestDeviceModel::protocolFaults()
{
    QFETCH(Bytes, stream);
    QFETCH(QString, fault);
    QFETCH(QString, chip);
    Ch341aModel model(*Eeprom24::findType(chip));

    model.receive(stream);
    const QStringList faults = model.protocolFaults();
    QVERIFY2(faults.size() == 1 && faults.first().contains(fault),
             qPrintable(faults.join(QLatin1String(" | "))));
    QCOMPARE(model.chip().bytes(), Bytes(int(model.chip().size()), char(0xFF)));
}

void TestDeviceModel::clockFollowsBusSpeedAndWaits_data()
{
    QTest::addColumn<Bytes>("stream");
    QTest::addColumn<int>("kHz");
    QTest::addColumn<double>("seconds");

    // A 32-byte read message: 3 bytes sent, 32 read, 2 START + 1 STOP clocks.
    const Bytes read = readMessage(type("24c02"), 0, 32);
    const double readClocks = (3 + 32) * 9 + 3;
    QTest::newRow("default 100 kHz") << read << 100 << readClocks / 100e3;
    QTest::newRow("20 kHz") << (packet(bytes({0x60})) + read) << 20 << readClocks / 20e3;
    QTest::newRow("400 kHz") << (packet(bytes({0x62})) + read) << 400 << readClocks / 400e3;
    QTest::newRow("750 kHz") << (packet(bytes({0x63})) + read) << 750 << readClocks / 750e3;
    QTest::newRow("waits") << packet(bytes({0x5A, 0x53, 0x47})) << 100 << 0.013007;
}

void TestDeviceModel::clockFollowsBusSpeedAndWaits()
{
    QFETCH(Bytes, stream);
    QFETCH(int, kHz);
    QFETCH(double, seconds);
    Ch341aModel model(type("24c02"));

    model.receive(stream);
    QCOMPARE(model.speedKHz(), kHz);
    QVERIFY2(qAbs(model.seconds() - seconds) < 1e-9,
             qPrintable(QString::number(model.seconds(), 'g', 12)));
}

QTEST_GUILESS_MAIN(TestDeviceModel)
#include "tst_devicemodel.moc"
