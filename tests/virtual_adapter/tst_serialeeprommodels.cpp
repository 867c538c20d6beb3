// The 93Cxx Microwire and 25xx SPI EEPROM models on their own, driven pin by pin and byte by
// byte: what a real chip does with right and wrong traffic, and the faults the models record.
#include "microwire93.h"
#include "spieeprom25.h"

#include <QtTest>

namespace {

// Drives a Microwire chip's pins, a microsecond a level change.
struct Wire
{
    Microwire93 &chip;
    double t = 0;

    void pins(bool cs, bool sk, bool di)
    {
        t += 1e-6;
        chip.setPins(cs, sk, di, t);
    }
    void select()
    {
        pins(false, false, false);
        pins(true, false, false);
    }
    void deselect() { pins(false, false, false); }
    // One SK period; DO as sampled with SK low afterwards.
    bool clock(bool di, bool cs = true)
    {
        pins(cs, false, di);
        pins(cs, true, di);
        pins(cs, false, di);
        return chip.dataOut(t);
    }
    // Bits given as text ("1 10 000101"); returns DO after the last one.
    bool send(const QString &bits, bool cs = true)
    {
        bool out = true;
        for (QChar c : bits) {
            if (c == QLatin1Char('0') || c == QLatin1Char('1'))
                out = clock(c == QLatin1Char('1'), cs);
        }
        return out;
    }
    QString readBits(int n)
    {
        QString s;
        for (int i = 0; i < n; ++i)
            s += clock(false) ? QLatin1Char('1') : QLatin1Char('0');
        return s;
    }
    void instruction(const QString &bits)
    {
        select();
        send(bits);
        deselect();
    }
};

QString bits(uint32_t value, int count)
{
    return QString::number(value, 2).rightJustified(count, QLatin1Char('0'));
}

Microwire93::Type type(const char *name)
{
    return *Microwire93::findType(QLatin1String(name));
}

// One SPI command framed by chip select; the bytes the chip sent back.
QByteArray command(SpiEeprom25 &chip, const QByteArray &bytes, double t = 0)
{
    QByteArray out;
    chip.select(t);
    for (char c : bytes)
        out.append(char(chip.transfer(uint8_t(c), t)));
    chip.deselect(t);
    return out;
}

SpiEeprom25::Type spiType(const char *name)
{
    return *SpiEeprom25::findType(QLatin1String(name));
}

} // namespace

class TestSerialEepromModels : public QObject
{
    Q_OBJECT

private slots:
    void microwireReadGivesDummyBitThenData_data()
    {
        QTest::addColumn<bool>("x16");
        QTest::addColumn<QString>("frame");
        QTest::newRow("x8 from 1") << false << "1 10 0000001";
        QTest::newRow("x16 from 0") << true << "1 10 000000";
    }
    void microwireReadGivesDummyBitThenData()
    {
        QFETCH(bool, x16);
        QFETCH(QString, frame);
        Microwire93 chip(type("93c46"));
        chip.setX16(x16);
        chip.setBytes(QByteArray::fromHex("a55a0102"));
        Wire w{chip};
        w.select();
        QVERIFY(!w.send(frame)); // the dummy 0 follows the last address bit
        // Sequential: the next words follow with no further dummy bit.
        const QString data = w.readBits(24);
        w.deselect();
        if (x16) // words high byte first
            QCOMPARE(data, bits(0xA55A01, 24));
        else
            QCOMPARE(data, bits(0x5A0102, 24));
        QCOMPARE(chip.faults(), QStringList());
    }

    void microwireWritesOnlyWhenEnabledAndShowsBusyOnDo()
    {
        Microwire93 chip(type("93c46"));
        chip.setX16(false);
        Wire w{chip};
        w.instruction(QStringLiteral("1 01 0000011 00010010"));
        QCOMPARE(uint8_t(chip.bytes().at(3)), uint8_t(0xFF)); // powers up write-disabled
        QCOMPARE(chip.faults().size(), 1);
        QVERIFY(chip.faults().at(0).contains(QLatin1String("write-disabled")));
        chip.clearRecords();

        w.instruction(QStringLiteral("1 00 1100000")); // EWEN
        w.instruction(QStringLiteral("1 01 0000011 00010010"));
        QCOMPARE(uint8_t(chip.bytes().at(3)), uint8_t(0x12));
        w.select();
        QVERIFY(!chip.dataOut(w.t)); // busy
        w.t += Microwire93::defaultWriteSeconds;
        QVERIFY(chip.dataOut(w.t)); // ready
        w.deselect();
        QCOMPARE(chip.faults(), QStringList());

        // An instruction before the cycle ended is lost.
        w.instruction(QStringLiteral("1 01 0000100 01010101"));
        w.instruction(QStringLiteral("1 01 0000101 01010101"));
        QCOMPARE(uint8_t(chip.bytes().at(5)), uint8_t(0xFF));
        QCOMPARE(chip.faults().size(), 1);
        QVERIFY(chip.faults().at(0).contains(QLatin1String("busy")));
    }

    void microwireProgramEnablePinBlocksWrites()
    {
        Microwire93 chip(type("93c86"));
        chip.setX16(false);
        chip.setProgramEnable(false);
        Wire w{chip};
        w.instruction(QStringLiteral("1 00 11000000000"));
        w.instruction(QStringLiteral("1 01 00000000001 00110011"));
        QCOMPARE(uint8_t(chip.bytes().at(1)), uint8_t(0xFF));
        chip.setProgramEnable(true);
        w.instruction(QStringLiteral("1 01 00000000001 00110011"));
        QCOMPARE(uint8_t(chip.bytes().at(1)), uint8_t(0x33));
        QCOMPARE(chip.faults(), QStringList());
    }

    void microwireBulkOperationsNeedFiveVolts()
    {
        Microwire93 chip(type("93c56"));
        chip.setBytes(QByteArray(256, char(0x00)));
        Wire w{chip};
        // x16: 8 address bits, the top one don't-care on the 56.
        w.instruction(QStringLiteral("1 00 11000000"));
        w.instruction(QStringLiteral("1 00 10000000")); // ERAL at 3.3 V
        QCOMPARE(chip.bytes(), QByteArray(256, char(0x00)));
        QCOMPARE(chip.faults().size(), 1);
        chip.clearRecords();
        chip.setSupplyVolts(5.0);
        w.instruction(QStringLiteral("1 00 01000000 1011111011101111")); // WRAL 0xBEEF
        QCOMPARE(chip.bytes().left(4), QByteArray::fromHex("beefbeef"));
        QCOMPARE(chip.bytes().right(2), QByteArray::fromHex("beef"));
        QCOMPARE(chip.faults(), QStringList());
    }

    void microwireRecordsFrameFaults_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("fault");
        QTest::newRow("CS taken as active low") << "cs low"
                                                << "active high";
        QTest::newRow("cut short") << "short"
                                   << "before it was complete";
        QTest::newRow("clocks after a write") << "long"
                                              << "after a complete WRITE";
    }
    void microwireRecordsFrameFaults()
    {
        QFETCH(QString, what);
        QFETCH(QString, fault);
        Microwire93 chip(type("93c46b"));
        Wire w{chip};
        w.instruction(QStringLiteral("1 00 110000"));
        if (what == QLatin1String("cs low")) {
            w.deselect();
            w.send(QStringLiteral("1 01 000001 0000000000000000"), false);
        } else {
            w.instruction(what == QLatin1String("short")
                              ? QStringLiteral("1 01 000001 00000000")
                              : QStringLiteral("1 01 000001 0000000000000000 1"));
        }
        QCOMPARE(chip.faults().size(), 1);
        QVERIFY2(chip.faults().at(0).contains(fault), qPrintable(chip.faults().at(0)));
        if (what != QLatin1String("long"))
            QCOMPARE(chip.bytes().mid(2, 2), QByteArray::fromHex("ffff"));
    }

    // What page splitting prevents: a write past the page's end wraps to its start.
    void spiWriteAcrossAPageWraps()
    {
        SpiEeprom25 chip(spiType("25lc640a")); // 32-byte pages
        command(chip, QByteArray::fromHex("06"));
        command(chip, QByteArray::fromHex("02001e") + QByteArray::fromHex("11223344"));
        QCOMPARE(chip.bytes().mid(30, 4), QByteArray::fromHex("1122ffff"));
        QCOMPARE(chip.bytes().mid(0, 2), QByteArray::fromHex("3344"));
        QCOMPARE(chip.faults(), QStringList());
    }

    void spiFourKbitPartTakesA8InTheOpcode()
    {
        SpiEeprom25 chip(spiType("25lc040a"));
        command(chip, QByteArray::fromHex("06"));
        command(chip, QByteArray::fromHex("0af0") + "\x5A");
        QCOMPARE(uint8_t(chip.bytes().at(0x1F0)), uint8_t(0x5A));
        QCOMPARE(uint8_t(chip.bytes().at(0xF0)), uint8_t(0xFF));
        QCOMPARE(command(chip, QByteArray::fromHex("0bf0ff"), 1).right(1), QByteArray("\x5A"));
        QCOMPARE(command(chip, QByteArray::fromHex("03f0ff"), 1).right(1), QByteArray("\xFF"));
        QCOMPARE(chip.faults(), QStringList());

        SpiEeprom25 wide(spiType("25lc640a")); // no A8 in the opcode there
        QCOMPARE(command(wide, QByteArray::fromHex("0b0000ff")).right(1), QByteArray("\xFF"));
        QCOMPARE(wide.faults().size(), 1);
    }

    void spiLatchAndBusyFollowTheChip()
    {
        SpiEeprom25 chip(spiType("25lc256"));
        command(chip, QByteArray::fromHex("02000001"));
        QCOMPARE(uint8_t(chip.bytes().at(0)), uint8_t(0xFF));
        QCOMPARE(chip.faults().size(), 1); // write without WREN
        chip.clearRecords();

        QCOMPARE(command(chip, QByteArray::fromHex("05ff")).at(1), char(0x00));
        command(chip, QByteArray::fromHex("06"));
        QCOMPARE(command(chip, QByteArray::fromHex("05ff")).at(1), char(0x02)); // WEL
        command(chip, QByteArray::fromHex("04"));
        QCOMPARE(command(chip, QByteArray::fromHex("05ff")).at(1), char(0x00));
        command(chip, QByteArray::fromHex("06"));
        command(chip, QByteArray::fromHex("0200007e"), 1.0);
        QCOMPARE(command(chip, QByteArray::fromHex("05ff"), 1.001).at(1), char(0x01)); // WIP
        command(chip, QByteArray::fromHex("0300"), 1.002); // lost while busy
        QCOMPARE(chip.faults().size(), 1);
        QCOMPARE(command(chip, QByteArray::fromHex("05ff"), 1.006).at(1), char(0x00));
        QCOMPARE(uint8_t(chip.bytes().at(0)), uint8_t(0x7E));
    }

    void spiReadWrapsAndIgnoresHighAddressBits()
    {
        SpiEeprom25 chip(spiType("25lc010a")); // 128 bytes
        QByteArray image(128, char(0));
        for (int i = 0; i < image.size(); ++i)
            image[i] = char(i);
        chip.setBytes(image);
        QCOMPARE(command(chip, QByteArray::fromHex("037fffffff")).mid(2),
                 QByteArray::fromHex("7f0001"));
        QCOMPARE(command(chip, QByteArray::fromHex("03c5ff")).mid(2), QByteArray::fromHex("45"));
    }

    void spiSignatureOnlyWhereTheDataSheetHasOne()
    {
        SpiEeprom25 big(spiType("25lc1024"));
        QCOMPARE(command(big, QByteArray::fromHex("ab000000ffff")).mid(4),
                 QByteArray::fromHex("2929"));
        SpiEeprom25 st(spiType("m95m02"));
        QCOMPARE(command(st, QByteArray::fromHex("9fffffff")), QByteArray::fromHex("ffffffff"));
        QCOMPARE(command(st, QByteArray::fromHex("ab000000ff")), QByteArray::fromHex("ffffffffff"));
        QCOMPARE(st.faults().size(), 2);
        QCOMPARE(big.faults(), QStringList());
    }

    void spiKnobs()
    {
        SpiEeprom25 chip(spiType("25lc256"));
        chip.setProtection(1); // top quarter
        command(chip, QByteArray::fromHex("06"));
        command(chip, QByteArray::fromHex("026000") + "\x01", 0);
        command(chip, QByteArray::fromHex("06"), 1);
        command(chip, QByteArray::fromHex("025fff") + "\x02", 1);
        QCOMPARE(uint8_t(chip.bytes().at(0x6000)), uint8_t(0xFF));
        QCOMPARE(uint8_t(chip.bytes().at(0x5FFF)), uint8_t(0x02));
        QCOMPARE(command(chip, QByteArray::fromHex("05ff"), 2).at(1), char(0x04));
        QCOMPARE(chip.faults(), QStringList());

        chip.setStuckBusy(true);
        QCOMPARE(command(chip, QByteArray::fromHex("05ff"), 10).at(1) & 1, 1);
        chip.setStuckBusy(false);
        chip.setAbsent(true);
        command(chip, QByteArray::fromHex("06"), 10);
        QCOMPARE(command(chip, QByteArray::fromHex("05ff"), 10), QByteArray::fromHex("ffff"));
        chip.setAbsent(false);
        QCOMPARE(command(chip, QByteArray::fromHex("05ff"), 10).at(1), char(0x04)); // no WEL
    }
};

QTEST_APPLESS_MAIN(TestSerialEepromModels)
#include "tst_serialeeprommodels.moc"
