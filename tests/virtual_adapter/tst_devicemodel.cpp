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

// START, device select + STOP, the select's acknowledge returned as a status byte.
Bytes probe(uint8_t select)
{
    return packet(bytes({0x74, 0x80, select, 0x75}));
}

// A page write whose device select is sent with a status byte: one byte comes back.
Bytes statusWrite(const Eeprom24::Type &t, uint32_t address, const Bytes &data)
{
    const Bytes h = header(t, address);
    return packet(char(0x74) + bytes({0x80, uint8_t(h[0])}) + send(h.mid(1) + data) + char(0x75));
}

// A recognisable image: no two neighbouring bytes and no two blocks alike.
Bytes pattern(const Eeprom24::Type &t)
{
    Bytes b(int(t.size), 0);
    for (int i = 0; i < b.size(); ++i)
        b[i] = char(i * 3 + (i >> 8));
    return b;
}

Bytes joined(const QVector<Bytes> &packets)
{
    Bytes all;
    for (const Bytes &p : packets)
        all += p;
    return all;
}

void checkFaults(const QStringList &faults, const QString &expected)
{
    const QString all = faults.join(QLatin1String(" | "));
    if (expected.isEmpty())
        QVERIFY2(faults.isEmpty(), qPrintable(all));
    else
        QVERIFY2(all.contains(expected), qPrintable(all));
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
    void setsSpeed_data();
    void setsSpeed();
    void acknowledgeStatus_data();
    void acknowledgeStatus();
    void acknowledgePolling_data();
    void acknowledgePolling();
    void writeCycleThatNeverEnds();
    void emptySocket_data();
    void emptySocket();
    void writeProtected_data();
    void writeProtected();
    void transferCharge_data();
    void transferCharge();
    void triggersAfterTransfers_data();
    void triggersAfterTransfers();
    void triggerSeesTheTransfersEffect();
    void wrongPairing_data();
    void wrongPairing();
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
    QTest::addColumn<Bytes>("between");     // sub-commands between the two page writes
    QTest::addColumn<double>("writeCycle"); // < 0: the chip's default
    QTest::addColumn<double>("transferCost");
    QTest::addColumn<bool>("lost");

    QTest::newRow("no wait") << Bytes() << 0.005 << 0.0 << true;
    QTest::newRow("wait 4 ms") << bytes({0x54}) << 0.005 << 0.0 << true;
    QTest::newRow("wait 10 ms") << bytes({0x5A}) << 0.005 << 0.0 << false;
    QTest::newRow("wait 10 ms, slow chip") << bytes({0x5A}) << 0.012 << 0.0 << true;
    QTest::newRow("wait 15 us") << bytes({0x4F}) << 0.0 << 0.0 << false;
    // The default write cycle is 5 ms.
    QTest::newRow("wait 4 ms, default chip") << bytes({0x54}) << -1.0 << 0.0 << true;
    QTest::newRow("wait 6 ms, default chip") << bytes({0x56}) << -1.0 << 0.0 << false;
    // Each transfer's millisecond runs while the chip writes.
    QTest::newRow("no wait, 1 ms transfers") << Bytes() << 0.005 << 0.001 << true;
    QTest::newRow("wait 2 ms, 1 ms transfers") << bytes({0x52}) << 0.005 << 0.001 << true;
    QTest::newRow("wait 4 ms, 1 ms transfers") << bytes({0x54}) << 0.005 << 0.001 << false;
}

void TestDeviceModel::writeDuringWriteCycleIsLost()
{
    QFETCH(Bytes, between);
    QFETCH(double, writeCycle);
    QFETCH(double, transferCost);
    QFETCH(bool, lost);
    const Eeprom24::Type &t = type("24c02");
    Ch341aModel model(t);
    model.setTransferCost(transferCost);
    if (writeCycle >= 0)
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
    QTest::newRow("STOP right after a read select")
        << packet(bytes({0x74, 0x81, 0xA1, 0x75})) << "STOP right after an acknowledged read"
        << "24c02";
    QTest::newRow("repeated START right after a read select")
        << packet(bytes({0x74, 0x81, 0xA1, 0x74, 0x81, 0xA1, 0xC0, 0x75}))
        << "repeated START right after an acknowledged read"
        << "24c02";
    QTest::newRow("status send without its byte")
        << bytes({0xAA, 0x74, 0x80}) << "ends right after 0x80"
        << "24c02";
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
    QVERIFY2(qAbs(model.busSeconds() - seconds) < 1e-9,
             qPrintable(QString::number(model.busSeconds(), 'g', 12)));
    // The stream is one USB transfer, charged a frame by default.
    QCOMPARE(model.transferSeconds(), Ch341aModel::defaultTransferCost);
    QVERIFY(qAbs(model.seconds() - (seconds + 0.001)) < 1e-9);
}

void TestDeviceModel::setsSpeed_data()
{
    QTest::addColumn<Bytes>("transfer");
    QTest::addColumn<bool>("speed");

    QTest::newRow("speed command") << bytes({0xAA, 0x61, 0x00}) << true;
    QTest::newRow("speed after START") << bytes({0xAA, 0x74, 0x62, 0x00}) << true;
    QTest::newRow("in the second packet")
        << (packet(bytes({0x74})) + packet(bytes({0x63}))) << true;
    QTest::newRow("sent data byte 0x60") << bytes({0xAA, 0x82, 0x60, 0x61, 0x00}) << false;
    QTest::newRow("byte after a status send") << bytes({0xAA, 0x80, 0x60, 0x00}) << false;
    QTest::newRow("after the end byte") << bytes({0xAA, 0x00, 0x60}) << false;
}

void TestDeviceModel::setsSpeed()
{
    QFETCH(Bytes, transfer);
    QFETCH(bool, speed);
    QCOMPARE(Ch341aModel::setsSpeed(transfer), speed);
}

void TestDeviceModel::acknowledgeStatus_data()
{
    QTest::addColumn<QString>("chip");
    QTest::addColumn<QString>("socket"); // "", "empty", "busy" or "protected"
    QTest::addColumn<Bytes>("stream");
    QTest::addColumn<Bytes>("reply"); // all IN packets, joined
    QTest::addColumn<QString>("fault");

    QTest::newRow("the example: AA 74 80 A0 75 00")
        << "24c02"
        << "" << bytes({0xAA, 0x74, 0x80, 0xA0, 0x75, 0x00}) << bytes({0x00}) << "";
    QTest::newRow("address pin tied low") << "24c02"
                                          << "" << probe(0xA2) << bytes({0x80}) << "";
    QTest::newRow("not an EEPROM address") << "24c02"
                                           << "" << probe(0xD0) << bytes({0x80}) << "";
    QTest::newRow("24c16 block 7") << "24c16"
                                   << "" << probe(0xAE) << bytes({0x00}) << "";
    QTest::newRow("24c1024 block 1") << "24c1024"
                                     << "" << probe(0xA2) << bytes({0x00}) << "";
    QTest::newRow("24xx1025 upper half at 0x54") << "24lc1025"
                                                 << "" << probe(0xA8) << bytes({0x00}) << "";
    QTest::newRow("24xx1025 not at 0x51") << "24lc1025"
                                          << "" << probe(0xA2) << bytes({0x80}) << "";
    QTest::newRow("AT24CM01 not at 0x54") << "at24cm01"
                                          << "" << probe(0xA8) << bytes({0x80}) << "";
    QTest::newRow("2 Mbit block 3") << "24cm02"
                                    << "" << probe(0xA6) << bytes({0x00}) << "";
    QTest::newRow("ID page at 0x58") << "m24c64-d"
                                     << "" << probe(0xB0) << bytes({0x00}) << "";
    QTest::newRow("no ID page") << "24c64"
                                << "" << probe(0xB0) << bytes({0x80}) << "";
    QTest::newRow("empty socket") << "24c02"
                                  << "empty" << probe(0xA0) << bytes({0x80}) << "";
    QTest::newRow("busy: write select") << "24c02"
                                        << "busy" << probe(0xA0) << bytes({0x80}) << "";
    QTest::newRow("busy: read select")
        << "24c02"
        << "busy" << packet(bytes({0x74, 0x80, 0xA1, 0x75})) << bytes({0x80}) << "";
    QTest::newRow("write protected: select, address, data")
        << "24c02"
        << "protected" << packet(bytes({0x74, 0x80, 0xA0, 0x80, 0x10, 0x80, 0x55, 0x75}))
        << bytes({0x00, 0x00, 0x00}) << "";
    QTest::newRow("status and read bytes in command order")
        << "24c02"
        << "" << packet(bytes({0x74, 0x80, 0xA0, 0x80, 0x10, 0x74, 0x80, 0xA1, 0xC1, 0xC0, 0x75}))
        << bytes({0x00, 0x00, 0x00, 0x30, 0x33}) << "";
    QTest::newRow("reads between status bytes")
        << "24c02"
        << ""
        << packet(bytes({0x74, 0x82, 0xA0, 0x20, 0x74, 0x80, 0xA1, 0xC0, 0x74, 0x80, 0xA0, 0x80,
                         0x30, 0x74, 0x80, 0xA1, 0xC0, 0x75}))
        << bytes({0x00, 0x60, 0x00, 0x00, 0x00, 0x90}) << "";
    QTest::newRow("empty socket: status and open bus")
        << "24c02"
        << "empty"
        << packet(bytes({0x74, 0x80, 0xA0, 0x80, 0x10, 0x74, 0x80, 0xA1, 0xC1, 0xC0, 0x75}))
        << bytes({0x80, 0x80, 0x80, 0xFF, 0xFF}) << "";
    QTest::newRow("byte while the chip sends")
        << "24c02"
        << "" << packet(bytes({0x74, 0x81, 0xA1, 0xC0, 0x80, 0x00, 0x75})) << bytes({0x00, 0x80})
        << "sent while the chip expects a read";
    QTest::newRow("status byte 0x00 is data, not the end")
        << "24c02"
        << "" << packet(bytes({0x74, 0x81, 0xA0, 0x80, 0x00, 0x75})) << bytes({0x00}) << "";
}

void TestDeviceModel::acknowledgeStatus()
{
    QFETCH(QString, chip);
    QFETCH(QString, socket);
    QFETCH(Bytes, stream);
    QFETCH(Bytes, reply);
    QFETCH(QString, fault);
    const Eeprom24::Type &t = *Eeprom24::findType(chip);
    Ch341aModel model(t);
    model.chip().setBytes(pattern(t));
    if (socket == QLatin1String("empty"))
        model.setSocketEmpty(true);
    if (socket == QLatin1String("protected"))
        model.chip().setWriteProtected(true);
    if (socket == QLatin1String("busy")) {
        model.receive(writeMessage(t, 0xF0, bytes({1, 2, 3, 4})));
        QVERIFY(model.chip().busyAt(model.seconds()));
    }

    const QVector<Bytes> replies = model.receive(stream);
    QCOMPARE(replies.size(), reply.isEmpty() ? 0 : 1); // one IN packet for the whole packet
    QCOMPARE(joined(replies), reply);
    checkFaults(model.protocolFaults(), fault);
}

void TestDeviceModel::acknowledgePolling_data()
{
    QTest::addColumn<double>("writeCycle");
    QTest::addColumn<double>("transferCost");
    QTest::addColumn<int>("speedCode");

    QTest::newRow("5 ms, 1 ms transfers, 100 kHz") << 0.005 << 0.001 << 1;
    QTest::newRow("5 ms, 1 ms transfers, 400 kHz") << 0.005 << 0.001 << 2;
    QTest::newRow("5 ms, free transfers, 100 kHz") << 0.005 << 0.0 << 1;
    QTest::newRow("10 ms, 1 ms transfers, 750 kHz") << 0.010 << 0.001 << 3;
    QTest::newRow("10 ms, 1 ms transfers, 20 kHz") << 0.010 << 0.001 << 0;
    QTest::newRow("instant chip") << 0.0 << 0.001 << 1;
}

void TestDeviceModel::acknowledgePolling()
{
    QFETCH(double, writeCycle);
    QFETCH(double, transferCost);
    QFETCH(int, speedCode);
    const Eeprom24::Type &t = type("24c64");
    Ch341aModel model(t);
    model.setTransferCost(transferCost);
    model.chip().setWriteCycle(writeCycle);
    model.receive(packet(bytes({0x60 | speedCode})));
    const double clock = 1 / (model.speedKHz() * 1e3);
    const Bytes first = randomBytes(8, 1), second = randomBytes(8, 2);

    const double t0 = model.seconds(), bus0 = model.busSeconds();
    model.receive(writeMessage(t, 0x0100, first));
    const double readyAt = t0 + (model.busSeconds() - bus0) + writeCycle; // STOP + tWR

    double lastNack = -1, ack = -1;
    for (int polls = 0; polls < 1000 && ack < 0; ++polls) {
        const double selectAt = model.seconds() + 10 * clock; // after START and 9 clocks
        const QVector<Bytes> replies = model.receive(probe(0xA0));
        model.chargeTransfer(); // the IN transfer that fetches the status
        QCOMPARE(replies.size(), 1);
        QCOMPARE(replies.first().size(), 1);
        (replies.first()[0] & 0x80 ? lastNack : ack) = selectAt;
    }
    QVERIFY2(ack >= readyAt - 1e-12, qPrintable(QString::number(ack - readyAt)));
    QVERIFY(lastNack < readyAt + 1e-12);
    // Polls follow each other a round trip apart: the chip is seen ready within one.
    QVERIFY(ack - readyAt < 2 * transferCost + 11 * clock + 1e-12);

    // The next page right after the acknowledge is stored.
    model.receive(writeMessage(t, 0x0108, second));
    model.advance(writeCycle);
    QCOMPARE(joined(model.receive(readMessage(t, 0x0100, 16))), first + second);
    QCOMPARE(model.protocolFaults(), QStringList());
}

void TestDeviceModel::writeCycleThatNeverEnds()
{
    const Eeprom24::Type &t = type("24c02");
    Ch341aModel model(t);
    model.chip().setWriteCycle(1e9);
    model.receive(writeMessage(t, 0x10, bytes({1, 2, 3, 4})));

    const double t0 = model.seconds();
    for (int i = 0; i < 200; ++i) {
        QCOMPARE(model.receive(probe(0xA0)), QVector<Bytes>{bytes({0x80})});
        model.chargeTransfer();
    }
    // Each poll costs its two transfers and 11 bus clocks at 100 kHz.
    QVERIFY(qAbs(model.seconds() - t0 - 200 * (0.002 + 110e-6)) < 1e-9);
    QCOMPARE(model.protocolFaults(), QStringList());

    model.receive(writeMessage(t, 0x20, bytes({5, 6})));
    QCOMPARE(model.chip().lostWrites().size(), 1);
    QCOMPARE(model.chip().lostWrites().first().reason,
             QStringLiteral("chip busy with its write cycle"));
}

void TestDeviceModel::emptySocket_data()
{
    QTest::addColumn<Bytes>("stream");
    QTest::addColumn<Bytes>("reply");

    const Eeprom24::Type &t = type("24c02");
    QTest::newRow("probe") << probe(0xA0) << bytes({0x80});
    QTest::newRow("random read") << readMessage(t, 0x20, 8) << Bytes(8, char(0xFF));
    QTest::newRow("current address read")
        << packet(bytes({0x74, 0x81, 0xA1, 0xC0, 0x75})) << bytes({0xFF});
    QTest::newRow("page write") << writeMessage(t, 0x20, bytes({1, 2, 3, 4, 5, 6, 7, 8}))
                                << Bytes();
    QTest::newRow("page write with status bytes")
        << packet(bytes({0x74, 0x80, 0xA0, 0x80, 0x20, 0x80, 0x01, 0x75}))
        << bytes({0x80, 0x80, 0x80});
}

void TestDeviceModel::emptySocket()
{
    QFETCH(Bytes, stream);
    QFETCH(Bytes, reply);
    const Eeprom24::Type &t = type("24c02");
    Ch341aModel model(t);
    const Bytes image = pattern(t);
    model.chip().setBytes(image);
    model.setSocketEmpty(true);

    QCOMPARE(joined(model.receive(stream)), reply);
    QCOMPARE(model.chip().bytes(), image);
    QCOMPARE(model.protocolFaults(), QStringList()); // the user's doing, not the program's

    // Put back, the chip has kept its bytes and answers again.
    model.setSocketEmpty(false);
    QCOMPARE(joined(model.receive(probe(0xA0))), bytes({0x00}));
    QCOMPARE(joined(model.receive(readMessage(t, 0x20, 8))), image.mid(0x20, 8));
    QCOMPARE(model.protocolFaults(), QStringList());
}

void TestDeviceModel::writeProtected_data()
{
    QTest::addColumn<QString>("chip");
    QTest::addColumn<uint32_t>("address");

    QTest::newRow("24c02") << "24c02" << 0x10u;
    QTest::newRow("24c16 block 5") << "24c16" << 0x5A0u;
    QTest::newRow("24c64") << "24c64" << 0x1F00u;
    QTest::newRow("24c1024 block 1") << "24c1024" << 0x1FF00u;
}

void TestDeviceModel::writeProtected()
{
    QFETCH(QString, chip);
    QFETCH(uint32_t, address);
    const Eeprom24::Type &t = *Eeprom24::findType(chip);
    Ch341aModel model(t);
    const Bytes image = randomBytes(int(t.size), address);
    model.chip().setBytes(image);
    model.chip().setWriteProtected(true);
    const Bytes data = randomBytes(8, ~address);
    const uint8_t select = uint8_t(header(t, address)[0]);

    // Every byte of the message with its status: all acknowledged.
    Bytes message(1, char(0x74));
    for (char b : header(t, address) + data)
        message += bytes({0x80, uint8_t(b)});
    message += char(0x75);
    const int sent = 1 + t.addressBytes + data.size();
    QCOMPARE(joined(model.receive(packet(message))), Bytes(sent, 0));
    QCOMPARE(model.chip().bytes(), image);
    QCOMPARE(model.chip().protectedWrites(), 1);
    QCOMPARE(joined(model.receive(probe(select))), bytes({0x00})); // no write cycle started
    QCOMPARE(model.protocolFaults(), QStringList());
    QVERIFY(model.chip().lostWrites().isEmpty());

    // WP low: the same message is stored and the write cycle starts.
    model.chip().setWriteProtected(false);
    QCOMPARE(joined(model.receive(packet(message))), Bytes(sent, 0));
    QCOMPARE(model.chip().bytes().mid(int(address), 8), data);
    QCOMPARE(joined(model.receive(probe(select))), bytes({0x80}));
    QCOMPARE(model.chip().protectedWrites(), 1);
}

void TestDeviceModel::transferCharge_data()
{
    QTest::addColumn<double>("cost"); // < 0: the model's default
    QTest::addColumn<double>("charged");

    QTest::newRow("default: one full-speed frame") << -1.0 << 0.001;
    QTest::newRow("free transfers") << 0.0 << 0.0;
    QTest::newRow("half a frame") << 0.0005 << 0.0005;
    QTest::newRow("slow host") << 0.004 << 0.004;
}

void TestDeviceModel::transferCharge()
{
    QFETCH(double, cost);
    QFETCH(double, charged);
    const Eeprom24::Type &t = type("24c02");
    Ch341aModel model(t);
    if (cost >= 0)
        model.setTransferCost(cost);
    QCOMPARE(model.transferCost(), charged);

    // The fixed-wait write of four 8-byte pages, then a 32-byte read: 10 transfers.
    const Bytes data = randomBytes(32, 32);
    for (int page = 0; page < 4; ++page) {
        model.receive(writeMessage(t, uint32_t(page * 8), data.mid(page * 8, 8)));
        model.receive(packet(bytes({0x5A})));
    }
    QCOMPARE(joined(model.receive(readMessage(t, 0, 32))), data);
    model.chargeTransfer(); // its IN transfer
    model.advance(0.5);     // idle

    // Pages: 92 clocks and 10 ms each; the read: 318 clocks; 100 kHz.
    const double bus = 4 * (920e-6 + 0.010) + 3180e-6;
    QCOMPARE(model.transfers(), qint64(10));
    QVERIFY(qAbs(model.busSeconds() - bus) < 1e-9);
    QVERIFY(qAbs(model.transferSeconds() - 10 * charged) < 1e-9);
    QVERIFY(qAbs(model.seconds() - (bus + 10 * charged + 0.5)) < 1e-9);
    QCOMPARE(model.protocolFaults(), QStringList());
}

void TestDeviceModel::triggersAfterTransfers_data()
{
    QTest::addColumn<QVector<int>>("triggers"); // n of each afterTransfers(n, ...)
    QTest::addColumn<int>("transfers");
    QTest::addColumn<QVector<int>>("fired"); // transfers() seen by each action, in order

    QTest::newRow("first transfer") << QVector<int>{1} << 3 << QVector<int>{1};
    QTest::newRow("in transfer order") << QVector<int>{3, 1} << 4 << QVector<int>{1, 3};
    QTest::newRow("two at one transfer") << QVector<int>{2, 2} << 2 << QVector<int>{2, 2};
    QTest::newRow("IN transfers count too") << QVector<int>{4} << 4 << QVector<int>{4};
    QTest::newRow("not reached") << QVector<int>{5} << 4 << QVector<int>{};
    QTest::newRow("below 1: the next one") << QVector<int>{0} << 1 << QVector<int>{1};
}

void TestDeviceModel::triggersAfterTransfers()
{
    QFETCH(QVector<int>, triggers);
    QFETCH(int, transfers);
    QFETCH(QVector<int>, fired);
    Ch341aModel model(type("24c02"));
    model.receive(probe(0xA0)); // counting starts at registration, not at construction

    QVector<int> seen;
    for (int n : triggers)
        model.afterTransfers(n, [&] { seen << int(model.transfers() - 1); });
    for (int i = 0; i < transfers; ++i) {
        if (i % 2 == 0)
            model.receive(probe(0xA0));
        else
            model.chargeTransfer();
    }
    QCOMPARE(seen, fired);
}

void TestDeviceModel::triggerSeesTheTransfersEffect()
{
    // A cancel pressed right after a page's transfer finds the page whole in the chip.
    const Eeprom24::Type &t = type("24c02");
    Ch341aModel model(t);
    const Bytes a = randomBytes(8, 10), b = randomBytes(8, 11);
    bool cleared = false;
    model.afterTransfers(1, [&] { cleared = true; });
    model.clearTriggers();
    Bytes atFirst, atThird;
    bool busyAtFirst = false;
    model.afterTransfers(1, [&] {
        atFirst = model.chip().bytes().left(16);
        busyAtFirst = model.chip().busyAt(model.seconds());
        model.afterTransfers(2, [&] { atThird = model.chip().bytes().left(16); });
    });

    model.receive(writeMessage(t, 0x00, a));
    model.receive(packet(bytes({0x5A})));
    model.receive(writeMessage(t, 0x08, b));

    QCOMPARE(atFirst, a + Bytes(8, char(0xFF)));
    QVERIFY(busyAtFirst);
    QCOMPARE(atThird, a + b);
    QVERIFY(!cleared);
}

void TestDeviceModel::wrongPairing_data()
{
    QTest::addColumn<QString>("chip"); // in the socket
    QTest::addColumn<Bytes>("stream"); // addressed as for another type
    QTest::addColumn<Bytes>("reply");
    QTest::addColumn<Bytes>("memory"); // the whole array afterwards
    QTest::addColumn<QString>("fault");

    const auto with = [](const char *chip, uint32_t at, const Bytes &data) {
        Bytes m = pattern(type(chip));
        m.replace(int(at), data.size(), data);
        return m;
    };
    const Bytes d = bytes({0x04, 0xB1, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6, 0xB7});
    const Bytes c = bytes({0xC0, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7});
    const Bytes ack = bytes({0x00}), nack = bytes({0x80});

    // Writes. A 1-address-byte message: the 2-address-byte chip takes the first data byte as
    // the address's low byte.
    QTest::newRow("24c02 page on a 24c64") << "24c64" << statusWrite(type("24c02"), 0x10, d) << ack
                                           << with("24c64", 0x1004, d.mid(1)) << "";
    // The other way: the low address byte is data and nine bytes roll over in an 8-byte page.
    QTest::newRow("24c64 page on a 24c02")
        << "24c02" << statusWrite(type("24c64"), 0x0120, c) << ack
        << with("24c02", 0, c.mid(6) + c.left(6)) << "rolled over";
    QTest::newRow("24c16 block 3 on a 24c02")
        << "24c02" << statusWrite(type("24c16"), 0x310, d) << nack << pattern(type("24c02"))
        << "no chip answers device select 0xA6";
    QTest::newRow("24c04 block 1 on a 24c02")
        << "24c02" << statusWrite(type("24c04"), 0x110, d) << nack << pattern(type("24c02"))
        << "no chip answers device select 0xA2";
    QTest::newRow("24c02 page on a 24c16, block 0")
        << "24c16" << statusWrite(type("24c02"), 0x10, d) << ack << with("24c16", 0x10, d) << "";
    QTest::newRow("24c08 block 1 on a 24c04")
        << "24c04" << statusWrite(type("24c08"), 0x110, d) << ack << with("24c04", 0x110, d) << "";
    QTest::newRow("24c08 block 2 on a 24c04")
        << "24c04" << statusWrite(type("24c08"), 0x210, d) << nack << pattern(type("24c04"))
        << "no chip answers device select 0xA4";
    QTest::newRow("24c1024 upper half on a 24c512")
        << "24c512" << statusWrite(type("24c1024"), 0x10010, d) << nack << pattern(type("24c512"))
        << "no chip answers device select 0xA2";
    QTest::newRow("24c512 page on a 24c1024, lower half")
        << "24c1024" << statusWrite(type("24c512"), 0x8010, d) << ack << with("24c1024", 0x8010, d)
        << "";
    QTest::newRow("24c64 page above a 24c32 wraps")
        << "24c32" << statusWrite(type("24c64"), 0x1F00, d) << ack << with("24c32", 0xF00, d) << "";
    QTest::newRow("24c02 page on a 24c01 loses address bit 7")
        << "24c01" << statusWrite(type("24c02"), 0xF0, d) << ack << with("24c01", 0x70, d) << "";

    // Reads. A 1-address-byte read ends inside a 2-byte address: the chip reads on from the
    // current address (here 0x346, after a correct one-byte read at 0x345).
    const Bytes p64 = pattern(type("24c64")), p02 = pattern(type("24c02"));
    QTest::newRow("24c02 read on a 24c64")
        << "24c64" << (readMessage(type("24c64"), 0x345, 1) + readMessage(type("24c02"), 0x10, 5))
        << p64.mid(0x345, 6) << p64 << "";
    // The low address byte is a data byte, cut off by the repeated START; the pointer has
    // moved past it.
    QTest::newRow("24c64 read on a 24c02") << "24c02" << readMessage(type("24c64"), 0x0120, 5)
                                           << p02.mid(2, 5) << p02 << "aborted by a repeated START";
    QTest::newRow("24c16 read of block 1 on a 24c02")
        << "24c02" << readMessage(type("24c16"), 0x110, 5) << Bytes(5, char(0xFF)) << p02
        << "no chip answers device select 0xA2";
    QTest::newRow("24c1024 read of the upper half on a 24c512")
        << "24c512" << readMessage(type("24c1024"), 0x10010, 5) << Bytes(5, char(0xFF))
        << pattern(type("24c512")) << "no chip answers device select 0xA2";
    QTest::newRow("24c02 read on a 24c16, block 0")
        << "24c16" << readMessage(type("24c02"), 0x10, 5) << pattern(type("24c16")).mid(0x10, 5)
        << pattern(type("24c16")) << "";
}

void TestDeviceModel::wrongPairing()
{
    QFETCH(QString, chip);
    QFETCH(Bytes, stream);
    QFETCH(Bytes, reply);
    QFETCH(Bytes, memory);
    QFETCH(QString, fault);
    const Eeprom24::Type &t = *Eeprom24::findType(chip);
    Ch341aModel model(t);
    model.chip().setBytes(pattern(t));

    QCOMPARE(joined(model.receive(stream)), reply);
    QCOMPARE(model.chip().bytes(), memory);
    checkFaults(model.protocolFaults(), fault);
}

QTEST_GUILESS_MAIN(TestDeviceModel)
#include "tst_devicemodel.moc"
