// The byte builders of the read and the write, checked two ways: golden bytes for known
// blocks, and a small CH341A packet decoder that tells what the adapter would do with
// the bytes for every chip type.
#include "programmer/chipcommands.h"
#include "programmer/eeprom.h"

#include <QtTest>

#include <vector>

namespace {

// What the adapter does on the I2C bus for a command buffer, parsed packet by packet as
// the CH341A does. Anything it could not parse cleanly lands in `fault`.
struct BusOps
{
    QList<QByteArray> writes; // bytes sent, one entry per START .. (re)START/STOP
    QList<int> reads;         // read counts in order; a NACKed single byte is -1
    int starts = 0;
    int stops = 0;
    QString fault;
};

BusOps decode(const uint8_t *data, size_t len)
{
    BusOps ops;
    for (size_t pkt = 0; pkt < len; pkt += 32) {
        const size_t end = std::min(len, pkt + 32);
        size_t i = pkt;
        if (data[i++] != 0xAA) {
            ops.fault = QStringLiteral("packet at %1 does not start with AA").arg(pkt);
            return ops;
        }
        while (i < end) {
            const uint8_t c = data[i++];
            if (c == 0x00)
                break;
            if (c == 0x74) {
                ++ops.starts;
                ops.writes.append(QByteArray());
            } else if (c == 0x75) {
                ++ops.stops;
            } else if ((c & 0xC0) == 0x80) {
                const size_t n = c & 0x3F;
                if (i + n > end) {
                    ops.fault = QStringLiteral("OUT data crosses packet at %1").arg(pkt);
                    return ops;
                }
                if (ops.writes.isEmpty()) {
                    ops.fault = QStringLiteral("data sent before START");
                    return ops;
                }
                ops.writes.last().append(reinterpret_cast<const char *>(data + i), int(n));
                i += n;
            } else if ((c & 0xC0) == 0xC0) {
                ops.reads.append((c & 0x3F) ? c & 0x3F : -1);
            } else {
                ops.fault = QStringLiteral("unknown sub-command %1").arg(c, 2, 16);
                return ops;
            }
        }
    }
    return ops;
}

// Chip address that a device-select byte plus memory-address bytes designate.
uint32_t addressOf(const QByteArray &w, const EEPROM &chip)
{
    const uint32_t blk = (uint8_t(w[0]) >> 1) & 0x07;
    uint32_t mem = uint8_t(w[1]);
    if (chip.addr_size == 2)
        mem = mem << 8 | uint8_t(w[2]);
    return blk << (8 * chip.addr_size) | mem;
}

QByteArray bytes(const char *hex)
{
    return QByteArray::fromHex(hex);
}

QByteArray pattern(int n, int seed)
{
    QByteArray b(n, 0);
    for (int i = 0; i < n; ++i)
        b[i] = char(seed + 7 * i);
    return b;
}

} // namespace

class TestChipCommands : public QObject
{
    Q_OBJECT

private slots:
    void readBlockGolden_data();
    void readBlockGolden();
    void readBlockEveryChip_data();
    void readBlockEveryChip();
    void pageGolden_data();
    void pageGolden();
    void pageEveryChip_data();
    void pageEveryChip();
};

void TestChipCommands::readBlockGolden_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<uint>("addr");
    QTest::addColumn<QByteArray>("expected");

    const QByteArray tail =
        bytes("aa e0 00 00 c4 f1 12 00 11 4d 40 77 f0 f1 12 00 d9 8b 41 7e 00 e0 fd 7f f0 f1 12 00"
              " 5a 88 41 7e"
              "aa e0 00 00 2a 88 41 7e 06 04 00 00 11 4d 40 77 e8 f3 12 00 14 00 00 00 01 00 00"
              " 00 00 00 00 00"
              "aa df c0 75 00");
    QTest::newRow("24c64 at 0x1F80")
        << 6 << 0x1F80u
        << bytes("aa 74 83 a0 1f 80 74 81 a1 e0 00 000604000000000000 0800 0000114d4077cdabbadc") +
               tail;
    QTest::newRow("24c04 at 0x100")
        << 2 << 0x100u
        << bytes("aa 74 82 a2 00 74 81 a3 e0 00 10 000604000000000000 0000 0000114d4077cdabbadc") +
               tail;
}

void TestChipCommands::readBlockGolden()
{
    QFETCH(int, row);
    QFETCH(uint, addr);
    QFETCH(QByteArray, expected);
    QCOMPARE(expected.size(), CH341_EEPROM_READ_CMD_SZ);

    EEPROM chip = eepromlist[row];
    QByteArray out(128, char(0x5C));
    ch341ReadCmdMarshall(reinterpret_cast<uint8_t *>(out.data()), addr, &chip);
    QCOMPARE(out.left(CH341_EEPROM_READ_CMD_SZ).toHex(' '), expected.toHex(' '));
    QCOMPARE(out.mid(CH341_EEPROM_READ_CMD_SZ), QByteArray(128 - CH341_EEPROM_READ_CMD_SZ, 0x5C));
}

void TestChipCommands::readBlockEveryChip_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<uint>("addr");
    for (int row = 0; eepromlist[row].size != 0; ++row) {
        const uint32_t size = eepromlist[row].size;
        for (uint32_t addr : {0u, size / 2 + 128 < size ? size / 2 : 0u, size - 128})
            QTest::addRow("%s at 0x%x", eepromlist[row].name, addr) << row << uint(addr);
    }
}

// The adapter must address exactly the block asked for and clock out 128 bytes, the last
// one NACKed, then STOP: a chip left mid-read would answer the next command wrongly.
void TestChipCommands::readBlockEveryChip()
{
    QFETCH(int, row);
    QFETCH(uint, addr);
    EEPROM chip = eepromlist[row];
    uint8_t out[CH341_EEPROM_READ_CMD_SZ];
    ch341ReadCmdMarshall(out, addr, &chip);

    const BusOps ops = decode(out, sizeof out);
    QVERIFY2(ops.fault.isEmpty(), qPrintable(ops.fault));
    QCOMPARE(ops.starts, 2);
    QCOMPARE(ops.stops, 1);
    QCOMPARE(ops.writes.size(), 2);
    QCOMPARE(ops.writes[0].size(), 1 + chip.addr_size);
    QCOMPARE(addressOf(ops.writes[0], chip), uint32_t(addr));
    QCOMPARE(ops.writes[1].size(), 1);
    QCOMPARE(uint8_t(ops.writes[1][0]), uint8_t(ops.writes[0][0] | 1));
    QCOMPARE(ops.reads, (QList<int>{32, 32, 32, 31, -1}));
    QCOMPARE(out[100], uint8_t(0x00));
}

void TestChipCommands::pageGolden_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<uint>("addr");
    QTest::addColumn<QByteArray>("expected");

    const QByteArray d8 = pattern(8, 1);
    const QByteArray d16 = pattern(16, 2);
    const QByteArray d32 = pattern(32, 4);
    // The 24c02 has 8-byte pages: a 16-byte page would roll over inside the chip.
    QTest::newRow("24c02 at 0x30") << 1 << 0x30u << bytes("aa 74 8a a0 30") + d8 + bytes("75 00");
    QTest::newRow("24c16 at 0x310")
        << 4 << 0x310u << bytes("aa 74 92 a6 10") + d16 + bytes("75 00");
    QTest::newRow("24c04 at 0x100")
        << 2 << 0x100u << bytes("aa 74 92 a2 00") + d16 + bytes("75 00");
    QTest::newRow("24c256 at 0x7FE0") << 8 << 0x7FE0u
                                      << bytes("aa 74 9c a0 7f e0") + d32.left(25) +
                                             bytes("00 aa 87") + d32.mid(25) + bytes("75 00");
}

void TestChipCommands::pageGolden()
{
    QFETCH(int, row);
    QFETCH(uint, addr);
    QFETCH(QByteArray, expected);
    const EEPROM &chip = eepromlist[row];
    const QByteArray data = pattern(chip.page_size, chip.page_size / 8);

    uint8_t msg[i2cCmdBufferSize];
    uint8_t out[ch341outBufferSize];
    const size_t len =
        buildPageMessage(msg, addr, chip.page_size, chip.addr_size, chip.i2c_addr_mask,
                         reinterpret_cast<const uint8_t *>(data.constData()));
    const size_t packed = packPageMessage(out, msg, len);
    QCOMPARE(QByteArray(reinterpret_cast<char *>(out), int(packed)).toHex(' '),
             expected.toHex(' '));
}

void TestChipCommands::pageEveryChip_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<uint>("addr");
    for (int row = 0; eepromlist[row].size != 0; ++row) {
        const EEPROM &chip = eepromlist[row];
        for (uint32_t addr : {0u, chip.size / 2 + chip.page_size, chip.size - chip.page_size})
            QTest::addRow("%s at 0x%x", chip.name, addr) << row << uint(addr);
    }
}

// Every page must reach the chip as one START .. STOP message that addresses the page and
// carries its data, with no run spilling over a 32-byte USB packet.
void TestChipCommands::pageEveryChip()
{
    QFETCH(int, row);
    QFETCH(uint, addr);
    const EEPROM &chip = eepromlist[row];
    const QByteArray data = pattern(chip.page_size, int(addr));

    uint8_t msg[i2cCmdBufferSize];
    uint8_t out[ch341outBufferSize];
    const size_t len =
        buildPageMessage(msg, addr, chip.page_size, chip.addr_size, chip.i2c_addr_mask,
                         reinterpret_cast<const uint8_t *>(data.constData()));
    QCOMPARE(len, size_t(1 + chip.addr_size + chip.page_size));
    const size_t packed = packPageMessage(out, msg, len);

    const BusOps ops = decode(out, packed);
    QVERIFY2(ops.fault.isEmpty(), qPrintable(ops.fault));
    QCOMPARE(ops.starts, 1);
    QCOMPARE(ops.stops, 1);
    QVERIFY(ops.reads.isEmpty());
    const QByteArray sent = ops.writes.value(0);
    QCOMPARE(addressOf(sent, chip), uint32_t(addr));
    QCOMPARE(uint8_t(sent[0]) & 1, 0);
    QCOMPARE(sent.mid(1 + chip.addr_size), data);
    QVERIFY(packed <= 64);
}

QTEST_APPLESS_MAIN(TestChipCommands)
#include "tst_chipcommands.moc"
