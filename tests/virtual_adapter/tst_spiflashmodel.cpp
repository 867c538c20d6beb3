// The CH341A model's SPI side on its own: the faults a strict flash and adapter record, and
// how transfers are charged by USB frame.
#include "ch341amodel.h"

#include <QtTest>

namespace {

uint8_t rev(uint8_t b)
{
    uint8_t r = 0;
    for (int i = 0; i < 8; ++i)
        r = uint8_t(r | ((b >> i) & 1) << (7 - i));
    return r;
}

QByteArray uio(std::initializer_list<int> subcommands)
{
    QByteArray p(1, char(0xAB));
    for (int c : subcommands)
        p.append(char(c));
    p.append(char(0x20));
    return p.leftJustified(Ch341aModel::packetSize, char(0));
}

QByteArray csLow()
{
    return uio({0x80, 0x69});
}
QByteArray csHigh()
{
    return uio({0x81, 0x69});
}

// One SPI packet (bytes as the chip sees them), short unless 31 bytes.
QByteArray spi(const QByteArray &bytes)
{
    QByteArray p(1, char(0xA8));
    for (char c : bytes)
        p.append(char(rev(uint8_t(c))));
    return p;
}

// A whole command in one transfer and its closing chip select in another.
QByteArray sendCommand(Ch341aModel &m, const QByteArray &bytes, bool queued = false)
{
    QVector<QByteArray> in = m.receive(csLow() + spi(bytes), queued);
    m.receive(csHigh(), true);
    QByteArray out;
    for (const QByteArray &p : in)
        for (char c : p)
            out.append(char(rev(uint8_t(c))));
    return out;
}

} // namespace

class TestSpiFlashModel : public QObject
{
    Q_OBJECT

private slots:
    void answersIdThroughBitReversal()
    {
        Ch341aModel m(*Eeprom24::findType(QStringLiteral("24c02")));
        m.setFlash(SpiFlash::findType(QStringLiteral("w25q64")));
        QCOMPARE(sendCommand(m, QByteArray::fromHex("9f000000")), QByteArray::fromHex("ffef4017"));
        QCOMPARE(m.protocolFaults(), QStringList());
        m.setSocketEmpty(true);
        QCOMPARE(sendCommand(m, QByteArray::fromHex("9f000000")), QByteArray::fromHex("ffffffff"));
    }

    void recordsFaults_data()
    {
        QTest::addColumn<QString>("chip");
        QTest::addColumn<QList<QByteArray>>("commands");
        QTest::addColumn<QString>("fault");
        QTest::newRow("program without write enable")
            << "w25q32" << QList<QByteArray>{QByteArray::fromHex("0200000011")}
            << "page program without write enable";
        QTest::newRow("command while busy")
            << "w25q32"
            << QList<QByteArray>{QByteArray::fromHex("06"), QByteArray::fromHex("20001000"),
                                 QByteArray::fromHex("06")}
            << "command 0x06 sent while the chip is busy";
        QTest::newRow("0x35 to a Macronix part")
            << "mx25l6406e" << QList<QByteArray>{QByteArray::fromHex("3500")} << "QPI";
        QTest::newRow("address cut short")
            << "w25q32" << QList<QByteArray>{QByteArray::fromHex("06"), QByteArray::fromHex("2000")}
            << "inside its address";
        QTest::newRow("4-byte mode on a 16 MiB part")
            << "w25q128" << QList<QByteArray>{QByteArray::fromHex("b7")} << "4-byte";
    }
    void recordsFaults()
    {
        QFETCH(QString, chip);
        QFETCH(QList<QByteArray>, commands);
        QFETCH(QString, fault);
        Ch341aModel m(*Eeprom24::findType(QStringLiteral("24c02")));
        m.setFlash(SpiFlash::findType(chip));
        for (const QByteArray &c : commands)
            sendCommand(m, c);
        QVERIFY2(m.protocolFaults().join(QLatin1Char('\n')).contains(fault),
                 qPrintable(m.protocolFaults().join(QLatin1Char('\n'))));
    }

    void bytesWithoutChipSelectAreAFault()
    {
        Ch341aModel m(*Eeprom24::findType(QStringLiteral("24c02")));
        m.setFlash(SpiFlash::findType(QStringLiteral("w25q32")));
        m.receive(spi(QByteArray::fromHex("9f000000")));
        QCOMPARE(m.protocolFaults().size(), 1);
        QVERIFY(m.protocolFaults().first().contains(QLatin1String("without chip select")));
    }

    void programClearsBitsAndWrapsInThePage()
    {
        Ch341aModel m(*Eeprom24::findType(QStringLiteral("24c02")));
        m.setFlash(SpiFlash::findType(QStringLiteral("w25q32")));
        QByteArray data = QByteArray::fromHex("0f0f");
        m.flash()->setBytes(QByteArray(256, char(0xF0)));
        sendCommand(m, QByteArray::fromHex("06"));
        sendCommand(m, QByteArray::fromHex("020000ff") + data); // 0xFF, then wraps to 0x00
        QCOMPARE(m.flash()->bytes().at(0xFF), char(0x00));
        QCOMPARE(m.flash()->bytes().at(0x00), char(0x00));
        QCOMPARE(m.flash()->bytes().at(0x100), char(0xFF)); // the next page is untouched
        QCOMPARE(m.protocolFaults(), QStringList());
    }

    // SST26: every block locked at power-up in its own register; 0x98 unlocks, 0x42 puts a
    // value back, a power cycle locks again, and a lock keeps the array as it is.
    void blockProtectionRegister()
    {
        Ch341aModel m(*Eeprom24::findType(QStringLiteral("24c02")));
        m.setFlash(SpiFlash::findType(QStringLiteral("sst26vf032b")));
        const QByteArray locked = QByteArray::fromHex("5555ffffffffffffffff");
        QCOMPARE(sendCommand(m, QByteArray(11, char(0x72))).mid(1), locked);
        sendCommand(m, QByteArray::fromHex("06"));
        sendCommand(m, QByteArray::fromHex("0200000000"));
        m.advance(0.01); // the program's busy time
        QCOMPARE(m.flash()->bytes().at(0), char(0xFF));
        sendCommand(m, QByteArray::fromHex("06"));
        sendCommand(m, QByteArray::fromHex("98"));
        QCOMPARE(sendCommand(m, QByteArray(11, char(0x72))).mid(1), QByteArray(10, char(0)));
        sendCommand(m, QByteArray::fromHex("06"));
        sendCommand(m, QByteArray::fromHex("42") + QByteArray::fromHex("00000000000000000001"));
        QCOMPARE(sendCommand(m, QByteArray(11, char(0x72))).mid(1),
                 QByteArray::fromHex("00000000000000000001"));
        QVERIFY(m.flash()->globallyLocked());
        m.flash()->powerCycle();
        QCOMPARE(m.flash()->blockProtection(), locked);
        QCOMPARE(m.protocolFaults(), QStringList());
        sendCommand(m, QByteArray::fromHex("06"));
        sendCommand(m, QByteArray::fromHex("4200"));
        QVERIFY(
            m.protocolFaults().join(QLatin1Char('\n')).contains(QLatin1String("1 bytes, not 10")));
    }

    // A shorter frame period (a link faster than full speed) makes each round trip cheaper: the
    // transfer's own millisecond and the wait for the next 125 µs frame, not for the next 1 ms.
    void framePeriodSetsTheRoundTrip()
    {
        Ch341aModel m(*Eeprom24::findType(QStringLiteral("24c02")));
        m.setFlash(SpiFlash::findType(QStringLiteral("w25q32")));
        m.setFrameSeconds(125e-6);
        m.receive(csLow(), false);
        const double start = m.seconds();
        for (int i = 0; i < 40; ++i)
            m.receive(spi(QByteArray(1, char(0))), false);
        const double took = m.seconds() - start;
        QVERIFY2(took >= 40 * (1e-3 + 120e-6) && took <= 41 * (1e-3 + 125e-6),
                 qPrintable(QString::number(took)));
    }

    // 40 transfers of a 31-byte SPI packet each: every transfer costs the adapter 1 ms, and
    // waiting for each reply then costs the rest of a frame on top, while queued ones go on at
    // the SPI clock.
    void framesChargeWaitingTransfers_data()
    {
        QTest::addColumn<bool>("queued");
        QTest::addColumn<double>("atLeast");
        QTest::addColumn<double>("atMost");
        const double spiTime = 40 * 31 * 8 / 1.5e6;
        QTest::newRow("host waits for each reply") << false << 0.079 << 0.081;
        QTest::newRow("transfers in flight") << true << spiTime + 0.040 << spiTime + 0.041;
    }
    void framesChargeWaitingTransfers()
    {
        QFETCH(bool, queued);
        QFETCH(double, atLeast);
        QFETCH(double, atMost);
        Ch341aModel m(*Eeprom24::findType(QStringLiteral("24c02")));
        m.setFlash(SpiFlash::findType(QStringLiteral("w25q32")));
        m.receive(csLow(), false);
        const double start = m.seconds();
        for (int i = 0; i < 40; ++i)
            m.receive(spi(QByteArray(31, char(0))), queued);
        const double took = m.seconds() - start;
        QVERIFY2(took >= atLeast && took <= atMost, qPrintable(QString::number(took)));
    }
};

QTEST_APPLESS_MAIN(TestSpiFlashModel)
#include "tst_spiflashmodel.moc"
