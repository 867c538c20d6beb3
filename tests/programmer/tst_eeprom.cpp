// The chip table and its two lookups: the substring search of parseEEPsize and the
// exact-name lookup among the ten selectable chips.
#include "programmer/eeprom.h"
#include "programmer/eepromparts.h"

#include "programmer/chipcommands.h"

#include <QtTest>

#include <algorithm>

// Each slot with a _data companion runs once per row that companion adds, and QFETCH pulls that
// row's columns by the names given in addColumn.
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
    void partRowsAreConsistent();
    void partNumberLookup_data();
    void partNumberLookup();
    void unknownNameSuggestsClosest();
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
    // The mask is the number of block bits in the device select: 512 bytes over one address byte
    // leaves (0x01 + 1) << 8 = 512, so one bit; 24c16 below needs (0x07 + 1) << 8 = 2048, three
    // bits.
    QTest::newRow("24c04") << QByteArray("24c04") << "24c04" << 512 << 16 << 1 << 0x01;
    QTest::newRow("24c08") << QByteArray("24c08") << "24c08" << 1024 << 16 << 1 << 0x03;
    QTest::newRow("24c16") << QByteArray("24c16") << "24c16" << 2048 << 16 << 1 << 0x07;
    QTest::newRow("24c32") << QByteArray("24c32") << "24c32" << 4096 << 32 << 2 << 0x00;
    QTest::newRow("24c64") << QByteArray("24c64") << "24c64" << 8192 << 32 << 2 << 0x00;
    QTest::newRow("24c128") << QByteArray("24c128") << "24c128" << 16384 << 32 << 2 << 0x00;
    QTest::newRow("24c256") << QByteArray("24c256") << "24c256" << 32768 << 32 << 2 << 0x00;
    QTest::newRow("24c512") << QByteArray("24c512") << "24c512" << 65536 << 32 << 2 << 0x00;
    // With two address bytes only 65536 bytes are reachable, so 131072 bytes need (0x01 + 1) <<
    // 16, one block bit.
    QTest::newRow("24c1024") << QByteArray("24c1024") << "24c1024" << 131072 << 32 << 2 << 0x01;

    // The given text is searched inside the table names; the first row containing it wins.
    QTest::newRow("empty is 24c01") << QByteArray("") << "24c01" << 128 << 8 << 1 << 0x00;
    // No row before 24c128 contains "24c12", so the search passes 24c01 through 24c64 to reach it.
    QTest::newRow("prefix 24c12") << QByteArray("24c12") << "24c128" << 16384 << 32 << 2 << 0x00;
    QTest::newRow("prefix 24c102")
        << QByteArray("24c102") << "24c1024" << 131072 << 32 << 2 << 0x01;
    QTest::newRow("inner c5") << QByteArray("c5") << "24c512" << 65536 << 32 << 2 << 0x00;
    // "24c01" already holds a '4' at its second character, so no later row is reached.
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

    // The record starts null and zeroed, so each compare below proves that parseEEPsize wrote that
    // field.
    EEPROM found{nullptr, 0, 0, 0, 0};
    // On a hit the return value is the row's byte size, the same number compared against
    // found.size below.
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
    // Each text here fails the substring search: capitals differ from the lower-case names,
    // "24c010" is in no name, "x24c02" contains a name rather than sitting inside one, and the
    // blank has no counterpart.
    QTest::newRow("capitals") << QByteArray("24C01");
    QTest::newRow("longer than any name") << QByteArray("24c010");
    QTest::newRow("name inside text, not text inside name") << QByteArray("x24c02");
    QTest::newRow("trailing blank") << QByteArray("24c02 ");
}

void TestEeprom::parseMissLeavesRecord()
{
    QFETCH(QByteArray, text);
    static const char marker[] = "untouched";
    // Every field gets a value no real row has, so the checks can tell that a miss writes nothing.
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
    // 24c1024 answers parseEEPsize but is not among the ten selectable chips, which stop at
    // 24c512.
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

    // A refusal shows in both calls: size 0 and a null chip pointer.
    QCOMPARE(selectableChipSize(name), size);
    const EEPROM *chip = selectableChip(name);
    if (row.isEmpty()) {
        QVERIFY(chip == nullptr);
    } else {
        QVERIFY(chip != nullptr);
        QCOMPARE(QString::fromLatin1(chip->name), row);
    }
}

// A slip in the table's data: the row's page must fit its array, its addressing its size, and
// the cautious generic type of its size must be safe to write it with.
void TestEeprom::partRowsAreConsistent()
{
    QSet<QString> numbers;
    for (int i = 0; i < eepromPartCount(); ++i) {
        const EepromPart &p = eepromParts()[i];
        const QString what = QString::fromLatin1(p.number);
        // Part numbers must be unique, since a name lookup could only ever return one of two equal
        // rows.
        QVERIFY2(!numbers.contains(what), qPrintable(what + QStringLiteral(" twice")));
        numbers << what;
        QVERIFY2(QByteArray(p.datasheet).size() > 10, qPrintable(what));
        // p & (p - 1) clears the lowest set bit, so it is zero only for a power of two: 32 & 31 =
        // 0, but 48 & 47 = 32.
        QVERIFY2(p.page >= 8 && p.page <= 256 && (p.page & (p.page - 1)) == 0, qPrintable(what));
        QVERIFY2(p.size % p.page == 0, qPrintable(what));
        // One address byte reaches 256 bytes and the block bits cover up to 2048; beyond that two
        // address bytes are needed.
        QCOMPARE(int(p.addressBytes), p.size <= 2048 ? 1 : 2);
        EEPROM generic{};
        // The generic name must resolve through the same lookup users go through, to a chip of
        // exactly the part's size.
        QVERIFY2(resolveChip(QString::fromLatin1(p.generic), &generic), qPrintable(what));
        QVERIFY2(generic.size == p.size, qPrintable(what));
        // Only the old 8-byte-page 24c32s take smaller pages than the generic type writes.
        const bool genericCorrupts = p.page % generic.page_size != 0;
        QCOMPARE(genericCorrupts,
                 what == QLatin1String("24C32") || what == QLatin1String("24AA32"));
        // The block bits the device select carries cover the array above the address bytes.
        const uint32_t addressed = (uint32_t(p.blockMask) + 1) << (8 * p.addressBytes);
        QVERIFY2(addressed == std::max(p.size, uint32_t(p.addressBytes == 1 ? 256 : 65536)),
                 qPrintable(what));
        const EEPROM chip = p.chip();
        QCOMPARE(chip.page_size, p.page);
        QVERIFY(chip.write_cycle_ms >= 5 && chip.write_cycle_ms <= 10);
        QVERIFY(adapterSpeedKHz(chip) == 100 || adapterSpeedKHz(chip) == 400);
    }
    // The lower bound catches a table that was cut short.
    QVERIFY(eepromPartCount() > 100);
}

void TestEeprom::partNumberLookup_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("row"); // "" when refused
    QTest::addColumn<uint>("size");
    QTest::addColumn<int>("page");
    // 0x10000 is the first address above 64 KiB, so only parts larger than that have a device
    // select to check.
    QTest::addColumn<int>("firstSelect"); // device select of the upper 64 KiB, 0 below it
    QTest::addColumn<int>("cycleMs");

    // Unlike parseEEPsize, resolveChip ignores case, and the row found keeps its own spelling of
    // the name.
    QTest::newRow("generic, case ignored") << "24C64"
                                           << "24c64" << 8192u << 32 << 0 << 10;
    QTest::newRow("2 Mbit class") << "24cm02"
                                  << "24cm02" << 262144u << 32 << 0xA2 << 10;
    QTest::newRow("Microchip, lower case") << "24lc512"
                                           << "24LC512" << 65536u << 128 << 0 << 5;
    // Text after the printed number, here the "-I/P" suffix, still resolves to the bare part.
    QTest::newRow("printed suffix") << "24LC512-I/P"
                                    << "24LC512" << 65536u << 128 << 0 << 5;
    QTest::newRow("Atmel 24c64, 10 ms") << "AT24C64"
                                        << "AT24C64" << 8192u << 32 << 0 << 10;
    QTest::newRow("ST 24c02, 16-byte page") << "M24C02"
                                            << "M24C02" << 256u << 16 << 0 << 5;
    QTest::newRow("old 24c32, 8-byte page") << "24AA32"
                                            << "24AA32" << 4096u << 8 << 0 << 5;
    QTest::newRow("24LC32A, 32-byte page") << "24LC32A"
                                           << "24LC32A" << 4096u << 32 << 0 << 5;
    QTest::newRow("ST -D with its suffix") << "M24C64-DFMN6TP"
                                           << "M24C64-D" << 8192u << 32 << 0 << 5;
    // The row names say where A16 sits: bit 3 gives 0xA8, bit 1 gives 0xA2 in the two rows below.
    QTest::newRow("24xx1025: A16 in b3") << "24LC1025"
                                         << "24LC1025" << 131072u << 128 << 0xA8 << 5;
    QTest::newRow("AT24CM01: A16 in b1") << "AT24CM01"
                                         << "AT24CM01" << 131072u << 256 << 0xA2 << 5;
    QTest::newRow("M24M02: A17-A16 in b2-b1") << "M24M02"
                                              << "M24M02" << 262144u << 256 << 0xA2 << 10;
    QTest::newRow("unknown maker") << "24XX64"
                                   << "" << 0u << 0 << 0 << 0;
    // A prefix or a longer digit string is refused, so "24LC5" and "24LC5120" do not fall back to
    // 24LC512.
    QTest::newRow("prefix of a number") << "24LC5"
                                        << "" << 0u << 0 << 0 << 0;
    QTest::newRow("number with more digits") << "24LC5120"
                                             << "" << 0u << 0 << 0 << 0;
}

void TestEeprom::partNumberLookup()
{
    QFETCH(QString, name);
    QFETCH(QString, row);
    QFETCH(uint, size);
    QFETCH(int, page);
    QFETCH(int, firstSelect);
    QFETCH(int, cycleMs);
    EEPROM chip{};
    // The result is true exactly for rows that name a part, and refused rows stop here with
    // nothing else checked.
    QCOMPARE(resolveChip(name, &chip), !row.isEmpty());
    if (row.isEmpty())
        return;
    QCOMPARE(QString::fromLatin1(chip.name), row);
    QCOMPARE(chip.size, size);
    QCOMPARE(int(chip.page_size), page);
    QCOMPARE(int(chip.write_cycle_ms), cycleMs);
    if (firstSelect != 0) {
        QCOMPARE(int(deviceSelect(0x10000, chip.addr_size, chip.i2c_addr_mask, chip.block_shift)),
                 firstSelect);
    }
}

void TestEeprom::unknownNameSuggestsClosest()
{
    // "24LC51" is one character short of 24LC512, so with a limit of one it is the only
    // suggestion.
    QCOMPARE(closestChipNames(QStringLiteral("24LC51"), 1), QStringList({"24LC512"}));
    // Without a count more than one name may come back, so only membership is checked.
    QVERIFY(closestChipNames(QStringLiteral("24XX64")).contains(QStringLiteral("24LC64")));
    QVERIFY(closestChipNames(QStringLiteral("24c6")).contains(QStringLiteral("24c64")));
}

// The tests build no widgets, so they run without an application object.
QTEST_APPLESS_MAIN(TestEeprom)
#include "tst_eeprom.moc"
