// The chip table and its two lookups: the substring search of parseEEPsize and the
// exact-name lookup among the ten selectable chips.
#include "programmer/eeprom.h"

#include <QtTest>

class TestEeprom : public QObject
{
    Q_OBJECT

private slots:
    void parseFindsRow_data();
    void parseFindsRow();
    void parseMissLeavesRecord_data();
    void parseMissLeavesRecord();
    void selectableSize_data();
    void selectableSize();
};

void TestEeprom::parseFindsRow_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("row");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("pageSize");
    QTest::addColumn<int>("addrSize");
    QTest::addColumn<int>("mask");

    // Exact names find their own row, with the datasheet's page and addressing.
    QTest::newRow("24c01") << QByteArray("24c01") << "24c01" << 128 << 8 << 1 << 0x00;
    QTest::newRow("24c02") << QByteArray("24c02") << "24c02" << 256 << 8 << 1 << 0x00;
    QTest::newRow("24c04") << QByteArray("24c04") << "24c04" << 512 << 16 << 1 << 0x01;
    QTest::newRow("24c08") << QByteArray("24c08") << "24c08" << 1024 << 16 << 1 << 0x03;
    QTest::newRow("24c16") << QByteArray("24c16") << "24c16" << 2048 << 16 << 1 << 0x07;
    QTest::newRow("24c32") << QByteArray("24c32") << "24c32" << 4096 << 32 << 2 << 0x00;
    QTest::newRow("24c64") << QByteArray("24c64") << "24c64" << 8192 << 32 << 2 << 0x00;
    QTest::newRow("24c128") << QByteArray("24c128") << "24c128" << 16384 << 32 << 2 << 0x00;
    QTest::newRow("24c256") << QByteArray("24c256") << "24c256" << 32768 << 32 << 2 << 0x00;
    QTest::newRow("24c512") << QByteArray("24c512") << "24c512" << 65536 << 32 << 2 << 0x00;
    QTest::newRow("24c1024") << QByteArray("24c1024") << "24c1024" << 131072 << 32 << 2 << 0x01;

    // The given text is searched inside the table names; the first row containing it wins.
    QTest::newRow("empty is 24c01") << QByteArray("") << "24c01" << 128 << 8 << 1 << 0x00;
    QTest::newRow("prefix 24c12") << QByteArray("24c12") << "24c128" << 16384 << 32 << 2 << 0x00;
    QTest::newRow("prefix 24c102")
        << QByteArray("24c102") << "24c1024" << 131072 << 32 << 2 << 0x01;
    QTest::newRow("inner c5") << QByteArray("c5") << "24c512" << 65536 << 32 << 2 << 0x00;
    QTest::newRow("digit 4") << QByteArray("4") << "24c01" << 128 << 8 << 1 << 0x00;
}

void TestEeprom::parseFindsRow()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, row);
    QFETCH(int, size);
    QFETCH(int, pageSize);
    QFETCH(int, addrSize);
    QFETCH(int, mask);

    EEPROM found{nullptr, 0, 0, 0, 0};
    QCOMPARE(parseEEPsize(text.constData(), &found), size);
    QCOMPARE(QString::fromLatin1(found.name), row);
    QCOMPARE(int(found.size), size);
    QCOMPARE(int(found.page_size), pageSize);
    QCOMPARE(int(found.addr_size), addrSize);
    QCOMPARE(int(found.i2c_addr_mask), mask);
}

void TestEeprom::parseMissLeavesRecord_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("capitals") << QByteArray("24C01");
    QTest::newRow("longer than any name") << QByteArray("24c010");
    QTest::newRow("name inside text, not text inside name") << QByteArray("x24c02");
    QTest::newRow("trailing blank") << QByteArray("24c02 ");
}

void TestEeprom::parseMissLeavesRecord()
{
    QFETCH(QByteArray, text);
    static const char marker[] = "untouched";
    EEPROM record{marker, 7, 3, 9, 0x55};
    QCOMPARE(parseEEPsize(text.constData(), &record), -1);
    QCOMPARE(record.name, marker);
    QCOMPARE(record.size, 7u);
    QCOMPARE(int(record.page_size), 3);
    QCOMPARE(int(record.addr_size), 9);
    QCOMPARE(int(record.i2c_addr_mask), 0x55);
}

void TestEeprom::selectableSize_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<uint>("size");
    QTest::addColumn<QString>("row");

    QTest::newRow("first") << "24c01" << 128u << "24c01";
    QTest::newRow("block bits") << "24c16" << 2048u << "24c16";
    QTest::newRow("last offered") << "24c512" << 65536u << "24c512";
    QTest::newRow("in table, not offered") << "24c1024" << 0u << "";
    QTest::newRow("empty") << "" << 0u << "";
    QTest::newRow("prefix is no match") << "24c12" << 0u << "";
    QTest::newRow("case-sensitive") << "24C02" << 0u << "";
    QTest::newRow("trailing blank") << "24c02 " << 0u << "";
}

void TestEeprom::selectableSize()
{
    QFETCH(QString, name);
    QFETCH(uint, size);
    QFETCH(QString, row);

    QCOMPARE(selectableChipSize(name), size);
    const EEPROM *chip = selectableChip(name);
    if (row.isEmpty()) {
        QVERIFY(chip == nullptr);
    } else {
        QVERIFY(chip != nullptr);
        QCOMPARE(QString::fromLatin1(chip->name), row);
    }
}

QTEST_APPLESS_MAIN(TestEeprom)
#include "tst_eeprom.moc"
