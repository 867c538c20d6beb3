// The pure side of SPI flash work: bit reversal, chip-select framing, cutting a batch into
// transfers and finding each command's reply, the SFDP parser, and the part table's rules.
#include "programmer/sfdp.h"
#include "programmer/spiparts.h"
#include "programmer/spistream.h"

#include <QRegularExpression>
#include <QtTest>

namespace {

void putLe32(QByteArray &a, int at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        a[at + i] = char((v >> (8 * i)) & 0xFF);
}

// A header, one parameter header and a basic table of dwords DWORDs at 0x30.
QByteArray sfdpTable(int dwords, uint32_t density, uint32_t erase8, uint32_t erase9,
                     uint32_t dword1 = 0xFF0020E5, uint32_t dword11 = 8u << 4)
{
    QByteArray t(0x30 + dwords * 4, char(0xFF));
    t.replace(0, 4, "SFDP");
    t[4] = 6;
    t[5] = 1;
    t[6] = 0;
    t[8] = 0;
    t[9] = 6;
    t[10] = 1;
    t[11] = char(dwords);
    t[12] = 0x30;
    t[13] = 0;
    t[14] = 0;
    putLe32(t, 0x30, dword1);
    putLe32(t, 0x34, density);
    putLe32(t, 0x30 + 7 * 4, erase8);
    putLe32(t, 0x30 + 8 * 4, erase9);
    if (dwords >= 11)
        putLe32(t, 0x30 + 10 * 4, dword11);
    return t;
}

} // namespace

class TestSpiStream : public QObject
{
    Q_OBJECT

private slots:
    void reversesBits_data()
    {
        QTest::addColumn<int>("in");
        QTest::addColumn<int>("out");
        QTest::newRow("JEDEC ID opcode") << 0x9F << 0xF9;
        QTest::newRow("read") << 0x03 << 0xC0;
        QTest::newRow("one bit") << 0x01 << 0x80;
        QTest::newRow("palindrome") << 0x81 << 0x81;
        QTest::newRow("nibbles") << 0xF0 << 0x0F;
        QTest::newRow("mixed") << 0x35 << 0xAC;
    }
    void reversesBits()
    {
        QFETCH(int, in);
        QFETCH(int, out);
        QCOMPARE(int(spi::reverseBits(uint8_t(in))), out);
        QCOMPARE(int(spi::reverseBits(uint8_t(out))), in);
    }

    void chipSelectDrivesOnlyD0()
    {
        const QByteArray low = spi::chipSelectPacket(true);
        const QByteArray high = spi::chipSelectPacket(false);
        QCOMPARE(low.size(), spi::packetSize);
        QCOMPARE(low.left(4), QByteArray::fromHex("ab806920"));
        QCOMPARE(high.left(4), QByteArray::fromHex("ab816920"));
    }

    void batchCutsTransfers()
    {
        spi::Batch batch;
        batch.command(QByteArray(1, char(0x06))); // 1 SPI packet, short
        batch.command(QByteArray(1, char(0x03)) + QByteArray(3 + 31 * 20, 0)); // 21 packets
        const QVector<spi::Batch::Transfer> t = batch.transfers();
        for (const spi::Batch::Transfer &each : t) {
            QVERIFY(each.out.size() <= spi::maxPacketsPerTransfer * spi::packetSize);
            // Only the last packet of a transfer may be short.
            QVERIFY(each.out.size() % spi::packetSize != 0 ||
                    each.out.size() / spi::packetSize <= spi::maxPacketsPerTransfer);
            for (int at = 0; at + spi::packetSize < each.out.size(); at += spi::packetSize)
                QVERIFY(uint8_t(each.out.at(at)) == spi::uioStream ||
                        uint8_t(each.out.at(at)) == spi::spiStream);
        }
        // CS low + 0x06 | CS high, CS low, 14 full SPI packets | 7 SPI packets, the last short
        // | CS high.
        QCOMPARE(t.size(), 4);
        QCOMPARE(t[0].out, spi::chipSelectPacket(true) + QByteArray::fromHex("a860"));
        QCOMPARE(t[0].inLengths, QVector<int>{1});
        QCOMPARE(t[1].inLengths.size(), 13);
        QCOMPARE(t[2].inLengths.size(), 8);
        QCOMPARE(t[2].inLengths.last(), 624 % 31 == 0 ? 31 : 624 % 31);
        QCOMPARE(t[3].out, spi::chipSelectPacket(false));
    }

    void replyFollowsItsCommand()
    {
        spi::Batch batch;
        batch.command(QByteArray::fromHex("06"));
        const int id = batch.command(QByteArray::fromHex("9f000000"));
        // What the wire brings back for each SPI packet, bit-reversed by the adapter.
        const QVector<QByteArray> in = {QByteArray::fromHex("ff"),
                                        spi::reverseBits(QByteArray::fromHex("ffef4016"))};
        QCOMPARE(spi::Batch::reply(batch, in, id), QByteArray::fromHex("ffef4016"));
    }

    void waitsSplitIntoStepsOfAtMost63()
    {
        spi::Batch batch;
        batch.wait(700);
        const QVector<spi::Batch::Transfer> t = batch.transfers();
        QCOMPARE(t.size(), 1);
        int total = 0;
        for (int i = 1; i < t[0].out.size(); ++i) {
            const uint8_t c = uint8_t(t[0].out.at(i));
            if (c == spi::uioEnd)
                break;
            QCOMPARE(c & 0xC0, 0xC0);
            total += c & 0x3F;
        }
        QCOMPARE(total, 700);
    }

    void parsesSfdp_data()
    {
        QTest::addColumn<QByteArray>("table");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<uint>("size");
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("smallestErase");
        QTest::addColumn<int>("addressing");
        const uint32_t erases8 = 0x0C | 0x20 << 8 | 0x0F << 16 | 0x52u << 24;
        const uint32_t erases9 = 0x10 | 0xD8 << 8;
        QTest::newRow("8 MiB, 16 DWORDs")
            << sfdpTable(16, 64 * 1024 * 1024 - 1, erases8, erases9) << true << (8u << 20) << 256
            << 4096 << int(spi::SfdpInfo::ThreeOnly);
        QTest::newRow("32 MiB, 3 or 4 bytes, page 512")
            << sfdpTable(16, 0x80000000u | 28, erases8, erases9, 0xFF0020E5 | 1u << 17, 9u << 4)
            << true << (32u << 20) << 512 << 4096 << int(spi::SfdpInfo::ThreeOrFour);
        QTest::newRow("JESD216 first edition: 9 DWORDs, no page size")
            << sfdpTable(9, 16 * 1024 * 1024 - 1, 0x10 | 0xD8 << 8, 0) << true << (2u << 20) << 256
            << 65536 << int(spi::SfdpInfo::ThreeOnly);
        QTest::newRow("no signature") << QByteArray(64, char(0xFF)) << false << 0u << 0 << 0 << 0;
        QTest::newRow("table cut short")
            << sfdpTable(16, 64 * 1024 * 1024 - 1, erases8, erases9).left(0x40) << false << 0u << 0
            << 0 << 0;
        QTest::newRow("too few DWORDs")
            << sfdpTable(8, 64 * 1024 * 1024 - 1, erases8, erases9) << false << 0u << 0 << 0 << 0;
    }
    void parsesSfdp()
    {
        QFETCH(QByteArray, table);
        QFETCH(bool, valid);
        const spi::SfdpInfo info = spi::parseSfdp(table);
        QCOMPARE(info.valid, valid);
        if (!valid) {
            QVERIFY(!info.problem.isEmpty());
            return;
        }
        QFETCH(uint, size);
        QFETCH(int, page);
        QFETCH(int, smallestErase);
        QFETCH(int, addressing);
        QCOMPARE(info.size, size);
        QCOMPARE(info.page, page);
        QCOMPARE(int(info.erases.first().size), smallestErase);
        QCOMPARE(int(info.addressing), addressing);
    }

    void partTableKeepsItsRules()
    {
        QVERIFY(spi::parts().size() >= 40);
        QSet<QString> names;
        const QRegularExpression lowVoltageFamily(
            QStringLiteral("^(W25Q\\d+[A-Z]*W|MX25U|GD25LQ|SST26WF|MT25QU|IS25WP)"));
        for (const spi::Part &p : spi::parts()) {
            const QString name = QLatin1String(p.name);
            QVERIFY2(!names.contains(name), p.name);
            names << name;
            QVERIFY2(qstrlen(p.datasheet) > 10, p.name);
            QVERIFY2(p.size >= 1024 * 1024 && (p.size & (p.size - 1)) == 0, p.name);
            QVERIFY2(!spi::isNoAnswer(p.id[0], p.id[1], p.id[2]), p.name);
            QCOMPARE(p.lowVoltage, lowVoltageFamily.match(name).hasMatch());
            QCOMPARE(spi::findPart(name.toLower()), &p);
        }
        QVERIFY(spi::isNoAnswer(0, 0, 0));
        QVERIFY(spi::isNoAnswer(0xFF, 0xFF, 0xFF));
        QVERIFY(!spi::isNoAnswer(0xEF, 0xFF, 0xFF));
    }

    // The capacity byte of the JEDEC ID gives the size as a power of two for most makers; the
    // rest follow rules of their own, and a part that follows none is listed with its size. A
    // row whose size disagrees with its ID is a typo that makes every read come out short.
    void partSizeMatchesItsId()
    {
        const QHash<QString, uint32_t> listed = {
            {QStringLiteral("SST26WF080B"), 1u << 20}, // 0x58: the WF series' own numbering
        };
        for (const spi::Part &p : spi::parts()) {
            const QString name = QLatin1String(p.name);
            uint32_t expected = 0;
            if (listed.contains(name))
                expected = listed.value(name);
            else if (p.id[0] == 0x1F) // Atmel / Adesto: density code in the type byte
                expected = 32768u << (p.id[1] & 0x1F);
            else if (p.id[0] == 0xBF) // SST: 0x41 is 16 Mbit, each code above doubles it
                expected = p.id[2] >= 0x41 ? (2u << 20) << (p.id[2] - 0x41) : 0;
            else if (p.id[0] == 0xC2 && p.id[2] >= 0x30) // Macronix 1.8 V: 0x20 above 2^n
                expected = 1u << (p.id[2] - 0x20);
            else
                expected = p.id[2] < 32 ? 1u << p.id[2] : 0;
            QVERIFY2(p.size == expected, qPrintable(QStringLiteral("%1: %2 bytes, its ID says %3")
                                                        .arg(name)
                                                        .arg(p.size)
                                                        .arg(expected)));
        }
    }

    // 3-byte addresses reach 16 MiB: a part of exactly that size stays in 3-byte mode, where
    // 0xB7 would switch some parts into a mode the rest of the program does not expect.
    void fourByteAddressingOnlyAbove16MiB_data()
    {
        QTest::addColumn<uint>("size");
        QTest::addColumn<bool>("fourByte");
        QTest::newRow("8 MiB") << (8u << 20) << false;
        QTest::newRow("16 MiB") << (16u << 20) << false;
        QTest::newRow("32 MiB") << (32u << 20) << true;
        QTest::newRow("64 MiB") << (64u << 20) << true;
    }
    void fourByteAddressingOnlyAbove16MiB()
    {
        QFETCH(uint, size);
        QFETCH(bool, fourByte);
        spi::Geometry g;
        g.size = size;
        QCOMPARE(g.needsFourByte(), fourByte);
    }
};

QTEST_APPLESS_MAIN(TestSpiStream)
#include "tst_spistream.moc"
