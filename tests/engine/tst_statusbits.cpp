#include "programmer/spiparts.h"
#include "programmer/statusbits.h"

#include <QtTest>

using namespace spi::status;

Q_DECLARE_METATYPE(spi::status::Family)

// The status bits of SPI NOR flash by name: every known part has a table that never sends a
// command the part takes for something else, register values read and change bit by bit,
// settings that cannot be undone are named, and the protected range follows the W25Q table.
class TestStatusBits : public QObject
{
    Q_OBJECT

private slots:
    void tablesFitTheParts();
    void describeNamesEveryBit_data();
    void describeNamesEveryBit();
    void apply_data();
    void apply();
    void writes_data();
    void writes();
    void protectedRange_data();
    void protectedRange();
};

namespace {

QVector<uint8_t> bytes(const QByteArray &b)
{
    QVector<uint8_t> v;
    for (const char c : b)
        v.append(uint8_t(c));
    return v;
}

const QList<Family> families = {
    Family::Unknown,    Family::WinbondQ, Family::WinbondQ256, Family::WinbondX,
    Family::GigaDevice, Family::Macronix, Family::MicronM25P,  Family::MicronN25Q,
    Family::Sst25,      Family::Sst26,    Family::AtmelDf,     Family::AdestoSf,
    Family::SpansionK,  Family::Eon,      Family::WinbondLike, Family::Issi};

} // namespace

void TestStatusBits::tablesFitTheParts()
{
    for (const spi::Part &part : spi::parts()) {
        const Table &t = tableFor(&part);
        QVERIFY2(t.family != Family::Unknown, part.name);
        for (const Register &r : t.registers) {
            // 0x35 is quad or QPI entry on some makers' parts: read only where the part answers
            // it with a register.
            if (r.read == 0x35)
                QVERIFY2(part.quirks & (spi::Status2 | spi::GlobalProtect), part.name);
        }
    }
    QCOMPARE(tableFor(nullptr).family, Family::Unknown);
    QCOMPARE(tableFor(spi::findPart(QStringLiteral("W25Q256"))).family, Family::WinbondQ256);
    QCOMPARE(tableFor(spi::findPart(QStringLiteral("W25Q128"))).family, Family::WinbondQ);

    for (const Family f : families) {
        const Table &t = table(f);
        QCOMPARE(t.family, f);
        QCOMPARE(t.registers.value(0).read, uint8_t(0x05));
        QSet<QString> names;
        QSet<int> places;
        for (const Bit &b : t.bits) {
            QVERIFY2(b.reg >= 0 && b.reg < t.registers.size() && b.bit >= 0 && b.bit < 8, b.name);
            QVERIFY2(!places.contains(b.reg * 8 + b.bit), b.name);
            places.insert(b.reg * 8 + b.bit);
            for (const char *n : {b.name, b.alias}) {
                if (!n)
                    continue;
                QVERIFY2(!names.contains(QString::fromLatin1(n).toUpper()), n);
                names.insert(QString::fromLatin1(n).toUpper());
            }
            QVERIFY2(b.meaning && *b.meaning, b.name);
            // A bit that can lock something for good is never set without a second question.
            if (b.access == Access::OneTime || b.needsWp)
                QVERIFY2(b.consequence, b.name);
        }
        if (t.winbondProtect) {
            for (const char *n : {"BP0", "BP1", "BP2", t.tbBit, t.secBit}) {
                if (n)
                    QVERIFY2(t.find(QLatin1String(n)), n);
            }
        }
    }
}

void TestStatusBits::describeNamesEveryBit_data()
{
    QTest::addColumn<Family>("family");
    QTest::addColumn<QByteArray>("values");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("W25Q: BP all, QE, strong drivers")
        << Family::WinbondQ << QByteArray("\x1C\x02\x60", 3)
        << QStringList{QStringLiteral("SR1=0x1C: BUSY=0 WEL=0 BP0=1 BP1=1 BP2=1 TB=0 SEC=0 SRP0=0"),
                       QStringLiteral("SR2=0x02: SRP1=0 QE=1 LB1=0 LB2=0 LB3=0 CMP=0 SUS=0"),
                       QStringLiteral("SR3=0x60: WPS=0 DRV0=1 DRV1=1")};
    QTest::newRow("W25Q256: BP3 and TB, 4-byte addresses")
        << Family::WinbondQ256 << QByteArray("\x60\x00\x03", 3)
        << QStringList{QStringLiteral("SR1=0x60: BUSY=0 WEL=0 BP0=0 BP1=0 BP2=0 BP3=1 TB=1 SRP0=0"),
                       QStringLiteral("SR2=0x00: SRP1=0 QE=0 LB1=0 LB2=0 LB3=0 CMP=0 SUS=0"),
                       QStringLiteral("SR3=0x03: ADS=1 ADP=1 WPS=0 DRV0=0 DRV1=0")};
    QTest::newRow("Macronix: busy, SRWD")
        << Family::Macronix << QByteArray("\x81", 1)
        << QStringList{QStringLiteral("SR1=0x81: WIP=1 WEL=0 BP0=0 BP1=0 BP2=0 BP3=0 QE=0 SRWD=1")};
    QTest::newRow("SST26: configuration register")
        << Family::Sst26 << QByteArray("\x02\x88", 2)
        << QStringList{QStringLiteral("SR1=0x02: BUSY=0 WEL=1 WSE=0 WSP=0 WPLD=0 SEC=0"),
                       QStringLiteral("CR=0x88: IOC=0 BPNV=1 WPEN=1")};
    QTest::newRow("too few values") << Family::WinbondQ << QByteArray("\x00", 1) << QStringList();
}

void TestStatusBits::describeNamesEveryBit()
{
    QFETCH(Family, family);
    QFETCH(QByteArray, values);
    QFETCH(QStringList, lines);
    QCOMPARE(describe(table(family), bytes(values)), lines);
    const QVector<BitValue> decoded = decode(table(family), bytes(values));
    int set = 0;
    for (const BitValue &v : decoded)
        set += v.set;
    int expected = 0;
    for (const QString &line : lines)
        expected += line.count(QLatin1String("=1"));
    QCOMPARE(set, expected);
}

void TestStatusBits::apply_data()
{
    QTest::addColumn<Family>("family");
    QTest::addColumn<QByteArray>("current");
    QTest::addColumn<QStringList>("settings");
    QTest::addColumn<QByteArray>("wanted");   // when accepted
    QTest::addColumn<QStringList>("confirm"); // the settings asked a second time
    QTest::addColumn<QString>("error");       // the start of the refusal

    const QByteArray w25(QByteArray("\x1C\x02\x60", 3));
    const auto row = [](const char *name) { return &QTest::newRow(name); };
    *row("clear the BP bits, any case and spacing")
        << Family::WinbondQ << w25
        << QStringList{QStringLiteral("BP0=0"), QStringLiteral("bp1=0"),
                       QStringLiteral(" BP2 = 0 ")}
        << QByteArray("\x00\x02\x60", 3) << QStringList() << QString();
    *row("SR2 bits leave SR1 and SR3 alone")
        << Family::WinbondQ << QByteArray(3, '\0')
        << QStringList{QStringLiteral("QE=1"), QStringLiteral("CMP=1")}
        << QByteArray("\x00\x42\x00", 3) << QStringList() << QString();
    *row("SRL is SRP1: locks until power-down")
        << Family::WinbondQ << QByteArray(3, '\0') << QStringList{QStringLiteral("SRL=1")}
        << QByteArray("\x00\x01\x00", 3) << QStringList{QStringLiteral("SRP1=1")} << QString();
    *row("SRP is SRP0: /WP then locks")
        << Family::WinbondQ << QByteArray(3, '\0') << QStringList{QStringLiteral("srp=1")}
        << QByteArray("\x80\x00\x00", 3) << QStringList{QStringLiteral("SRP0=1")} << QString();
    *row("setting a lock bit is asked again")
        << Family::WinbondQ << QByteArray(3, '\0')
        << QStringList{QStringLiteral("LB2=1"), QStringLiteral("BP0=1")}
        << QByteArray("\x04\x10\x00", 3) << QStringList{QStringLiteral("LB2=1")} << QString();
    *row("a lock bit already set stays set without a question")
        << Family::WinbondQ << QByteArray("\x00\x08\x00", 3) << QStringList{QStringLiteral("LB1=1")}
        << QByteArray("\x00\x08\x00", 3) << QStringList() << QString();
    *row("a set lock bit cannot be cleared")
        << Family::WinbondQ << QByteArray("\x00\x08\x00", 3) << QStringList{QStringLiteral("LB1=0")}
        << QByteArray() << QStringList() << QStringLiteral("LB1 is one-time programmable");
    *row("unknown name") << Family::WinbondQ << w25 << QStringList{QStringLiteral("FOO=1")}
                         << QByteArray() << QStringList()
                         << QStringLiteral("Winbond W25Q has no status bit FOO (writable: BP0");
    *row("read-only bit") << Family::WinbondQ << w25 << QStringList{QStringLiteral("WEL=1")}
                          << QByteArray() << QStringList() << QStringLiteral("WEL is read-only");
    *row("value 2") << Family::WinbondQ << w25 << QStringList{QStringLiteral("BP0=2")}
                    << QByteArray() << QStringList() << QStringLiteral("\"BP0=2\": expected");
    *row("no value") << Family::WinbondQ << w25 << QStringList{QStringLiteral("BP0")}
                     << QByteArray() << QStringList() << QStringLiteral("\"BP0\": expected");
    *row("named twice") << Family::WinbondQ << w25
                        << QStringList{QStringLiteral("BP0=1"), QStringLiteral("bp0=0")}
                        << QByteArray() << QStringList() << QStringLiteral("BP0 is named twice");
    *row("register count") << Family::WinbondQ << QByteArray(1, '\0')
                           << QStringList{QStringLiteral("BP0=1")} << QByteArray() << QStringList()
                           << QStringLiteral("Winbond W25Q has 3 status registers");
    *row("N25Q has no QE") << Family::MicronN25Q << QByteArray(1, '\0')
                           << QStringList{QStringLiteral("QE=1")} << QByteArray() << QStringList()
                           << QStringLiteral("Micron N25Q/MT25Q has no status bit QE");
    *row("GD25Q BP4") << Family::GigaDevice << QByteArray(2, '\0')
                      << QStringList{QStringLiteral("BP4=1")} << QByteArray("\x40\x00", 2)
                      << QStringList() << QString();
    *row("SST26 WPEN") << Family::Sst26 << QByteArray(2, '\0')
                       << QStringList{QStringLiteral("WPEN=1"), QStringLiteral("IOC=1")}
                       << QByteArray("\x00\x82", 2) << QStringList{QStringLiteral("WPEN=1")}
                       << QString();
    *row("SST25 BPL") << Family::Sst25 << QByteArray("\x1C", 1)
                      << QStringList{QStringLiteral("BPL=1"), QStringLiteral("BP2=0")}
                      << QByteArray("\x8C", 1) << QStringList{QStringLiteral("BPL=1")} << QString();
}

void TestStatusBits::apply()
{
    QFETCH(Family, family);
    QFETCH(QByteArray, current);
    QFETCH(QStringList, settings);
    QFETCH(QByteArray, wanted);
    QFETCH(QStringList, confirm);
    QFETCH(QString, error);

    const Change c = spi::status::apply(table(family), bytes(current), settings);
    QVERIFY2(c.error.startsWith(error) && c.ok == error.isEmpty(), qPrintable(c.error));
    if (!c.ok)
        return;
    QCOMPARE(c.values, bytes(wanted));
    QStringList asked;
    for (const Confirmation &each : c.confirmations) {
        QVERIFY(!each.consequence.isEmpty());
        asked << each.setting;
    }
    QCOMPARE(asked, confirm);
}

void TestStatusBits::writes_data()
{
    QTest::addColumn<Family>("family");
    QTest::addColumn<QByteArray>("current");
    QTest::addColumn<QByteArray>("wanted");
    QTest::addColumn<bool>("volatileWrite");
    QTest::addColumn<QStringList>("sent"); // enable command, then the write, in hex

    const QByteArray w25("\x1C\x02\x00", 3);
    QTest::newRow("W25Q SR1 keeps SR2 in the same write")
        << Family::WinbondQ << w25 << QByteArray("\x00\x02\x00", 3) << false
        << QStringList{QStringLiteral("06 01 00 02")};
    QTest::newRow("W25Q SR2 alone") << Family::WinbondQ << w25 << QByteArray("\x1C\x42\x00", 3)
                                    << false << QStringList{QStringLiteral("06 31 42")};
    QTest::newRow("W25Q SR1 and SR3, volatile")
        << Family::WinbondQ << w25 << QByteArray("\x00\x02\x60", 3) << true
        << QStringList{QStringLiteral("50 01 00 02"), QStringLiteral("50 11 60")};
    QTest::newRow("nothing changes") << Family::WinbondQ << w25 << w25 << false << QStringList();
    QTest::newRow("GD25Q SR2 through 01")
        << Family::GigaDevice << QByteArray("\x1C\x00", 2) << QByteArray("\x1C\x02", 2) << false
        << QStringList{QStringLiteral("06 01 1C 02")};
    QTest::newRow("Macronix") << Family::Macronix << QByteArray("\x3C", 1) << QByteArray("\x40", 1)
                              << false << QStringList{QStringLiteral("06 01 40")};
    QTest::newRow("Macronix has no volatile write")
        << Family::Macronix << QByteArray("\x3C", 1) << QByteArray("\x40", 1) << true
        << QStringList();
    QTest::newRow("SST25 after EWSR")
        << Family::Sst25 << QByteArray("\x1C", 1) << QByteArray("\x00", 1) << false
        << QStringList{QStringLiteral("50 01 00")};
    QTest::newRow("SST26 configuration as the second byte")
        << Family::Sst26 << QByteArray("\x00\x08", 2) << QByteArray("\x00\x0A", 2) << false
        << QStringList{QStringLiteral("06 01 00 0A")};
}

void TestStatusBits::writes()
{
    QFETCH(Family, family);
    QFETCH(QByteArray, current);
    QFETCH(QByteArray, wanted);
    QFETCH(bool, volatileWrite);
    QFETCH(QStringList, sent);
    QStringList got;
    for (const Write &w :
         spi::status::writes(table(family), bytes(current), bytes(wanted), volatileWrite))
        got << (QByteArray(1, char(w.enable)) + w.command).toHex(' ').toUpper();
    QCOMPARE(got, sent);
}

void TestStatusBits::protectedRange_data()
{
    QTest::addColumn<Family>("family");
    QTest::addColumn<QByteArray>("values");
    QTest::addColumn<qint64>("start");
    QTest::addColumn<qint64>("end"); // end < start: nothing
    QTest::addColumn<QStringList>("bits");

    const auto w = [](const char *name, uint8_t sr1, uint8_t sr2) -> QTestData & {
        const char values[] = {char(sr1), char(sr2), 0};
        return QTest::newRow(name) << Family::WinbondQ << QByteArray(values, 3);
    };
    // An 8 MiB W25Q64, as its datasheet's table lists the ranges.
    w("nothing", 0x00, 0x00) << qint64(0) << qint64(-1) << QStringList();
    w("upper 1/64", 0x04, 0x00) << qint64(0x7E0000) << qint64(0x7FFFFF)
                                << QStringList{QStringLiteral("BP0")};
    w("lower 1/16", 0x2C, 0x00) << qint64(0) << qint64(0x07FFFF)
                                << QStringList{QStringLiteral("BP0"), QStringLiteral("BP1"),
                                               QStringLiteral("TB")};
    w("upper half", 0x18, 0x00) << qint64(0x400000) << qint64(0x7FFFFF)
                                << QStringList{QStringLiteral("BP1"), QStringLiteral("BP2")};
    w("all, SEC no matter", 0x5C, 0x00)
        << qint64(0) << qint64(0x7FFFFF)
        << QStringList{QStringLiteral("BP0"), QStringLiteral("BP1"), QStringLiteral("BP2"),
                       QStringLiteral("SEC")};
    w("upper 4 KiB sector", 0x44, 0x00)
        << qint64(0x7FF000) << qint64(0x7FFFFF)
        << QStringList{QStringLiteral("BP0"), QStringLiteral("SEC")};
    w("upper 32 KiB", 0x54, 0x00) << qint64(0x7F8000) << qint64(0x7FFFFF)
                                  << QStringList{QStringLiteral("BP0"), QStringLiteral("BP2"),
                                                 QStringLiteral("SEC")};
    w("lower 8 KiB", 0x68, 0x00) << qint64(0) << qint64(0x1FFF)
                                 << QStringList{QStringLiteral("BP1"), QStringLiteral("TB"),
                                                QStringLiteral("SEC")};
    w("CMP: lower 63/64", 0x04, 0x40) << qint64(0) << qint64(0x7DFFFF)
                                      << QStringList{QStringLiteral("BP0"), QStringLiteral("CMP")};
    w("CMP with TB: upper 15/16", 0x2C, 0x40)
        << qint64(0x080000) << qint64(0x7FFFFF)
        << QStringList{QStringLiteral("BP0"), QStringLiteral("BP1"), QStringLiteral("TB"),
                       QStringLiteral("CMP")};
    w("CMP alone: all", 0x00, 0x40)
        << qint64(0) << qint64(0x7FFFFF) << QStringList{QStringLiteral("CMP")};
    w("CMP of all: nothing", 0x1C, 0x40)
        << qint64(0) << qint64(-1)
        << QStringList{QStringLiteral("BP0"), QStringLiteral("BP1"), QStringLiteral("BP2"),
                       QStringLiteral("CMP")};
    QTest::newRow("GD25Q: BP3 is the bottom bit")
        << Family::GigaDevice << QByteArray("\x24\x00", 2) << qint64(0) << qint64(0x1FFFF)
        << QStringList{QStringLiteral("BP0"), QStringLiteral("BP3")};
}

void TestStatusBits::protectedRange()
{
    QFETCH(Family, family);
    QFETCH(QByteArray, values);
    QFETCH(qint64, start);
    QFETCH(qint64, end);
    QFETCH(QStringList, bits);
    const Protection p = spi::status::protectedRange(table(family), bytes(values), 8 << 20);
    QVERIFY(p.known);
    QCOMPARE(p.none(), end < start);
    if (!p.none()) {
        QCOMPARE(p.start, start);
        QCOMPARE(p.end, end);
    }
    QCOMPARE(p.bits, bits);
    QCOMPARE(p.overlaps(0x7FFFF0, 0x7FFFFF), !p.none() && end == 0x7FFFFF);

    QVERIFY(!spi::status::protectedRange(table(Family::Macronix), {0x3C}, 8 << 20).known);
}

QTEST_GUILESS_MAIN(TestStatusBits)
#include "tst_statusbits.moc"
