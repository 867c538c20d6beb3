// Telling the chip in the socket, through the real libusb against the virtual CH341A: detection
// over a table of sockets, the check that stops a wrong pairing before the first page, and
// every part class written with its own page, block select and speed.
#include "programmer/chipdetect.h"
#include "programmer/chipoperation.h"
#include "programmer/chipsession.h"
#include "programmer/eeprom.h"
#include "programmer/eepromparts.h"
#include "testsupport.h"
#include "virtualadapter.h"

#include <QtTest>

#include <functional>

namespace {

EEPROM chipNamed(const QString &name)
{
    EEPROM chip{};
    if (!resolveChip(name, &chip))
        qFatal("no chip %s", qPrintable(name));
    return chip;
}

// Opens a session with the chip check on, runs op, closes. mismatch answers the question.
ChipResult run(const std::function<ChipResult(ChipSession &)> &op,
               std::function<bool(const QString &)> mismatch = nullptr,
               const EEPROM *defaults = nullptr)
{
    ChipEvents events;
    events.mismatch = std::move(mismatch);
    ChipSettings settings;
    settings.chipCheck = true;
    settings.part = defaults;
    return runChipOperation(settings, events, op);
}

// Page messages of a write: START, select, address and data, the first run of each.
QVector<int> pageLengths(const TrafficLog &log)
{
    QVector<int> lengths;
    for (const TrafficEntry &e : log) {
        if (e.kind == TrafficEntry::BulkOut && e.data.size() > 6 &&
            e.data.startsWith(QByteArray::fromHex("aa74")) && uint8_t(e.data[2]) > 0x83)
            lengths << e.data.size();
    }
    return lengths;
}

} // namespace

class TestChipDetect : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void detectsSocket_data();
    void detectsSocket();
    void checkStopsWrongPairing_data();
    void checkStopsWrongPairing();
    void checkLooksPastUniformStart_data();
    void checkLooksPastUniformStart();
    void firstPageShowsBlankChip_data();
    void firstPageShowsBlankChip();
    void forceGoesOn();
    void partRoundTrips_data();
    void partRoundTrips();
    void generousPageCorruptsSmallPagePart();
};

void TestChipDetect::initTestCase()
{
    if (!VirtualAdapter::available())
        QSKIP("needs umockdev-wrapper");
}

void TestChipDetect::detectsSocket_data()
{
    QTest::addColumn<QString>("chip");
    QTest::addColumn<bool>("filled");
    QTest::addColumn<QString>("answers");
    QTest::addColumn<int>("addressBytes");
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("uid");

    QTest::newRow("24c01") << "24c01" << true << "0x50" << 1 << 128 << "24c01" << false;
    QTest::newRow("24c02") << "24c02" << true << "0x50" << 1 << 256 << "24c02" << false;
    QTest::newRow("24c02, 16-byte page")
        << "m24c02" << true << "0x50" << 1 << 256 << "24c02" << false;
    QTest::newRow("24c08") << "24c08" << true << "0x50 0x51 0x52 0x53" << 1 << 1024 << "24c08"
                           << false;
    QTest::newRow("24c16") << "24c16" << true << "0x50 0x51 0x52 0x53 0x54 0x55 0x56 0x57" << 1
                           << 2048 << "24c16" << false;
    QTest::newRow("24c32") << "24c32" << true << "0x50" << 2 << 4096 << "24c32" << false;
    QTest::newRow("24c64") << "24c64" << true << "0x50" << 2 << 8192 << "24c64" << false;
    QTest::newRow("24c256") << "24c256" << true << "0x50" << 2 << 32768 << "24c256" << false;
    QTest::newRow("24c512") << "24c512" << true << "0x50" << 2 << 65536 << "24c512" << false;
    QTest::newRow("24xx1025") << "24lc1025" << true << "0x50 0x54" << 2 << 131072 << "24c1024"
                              << false;
    QTest::newRow("AT24CM01") << "at24cm01" << true << "0x50 0x51" << 2 << 131072 << "24c1024"
                              << false;
    QTest::newRow("2 Mbit") << "24cm02" << true << "0x50 0x51 0x52 0x53" << 2 << 262144 << "24cm02"
                            << false;
    QTest::newRow("ID page") << "m24c64-d" << true << "0x50 0x58" << 2 << 8192 << "24c64" << false;
    QTest::newRow("UID, one address byte")
        << "24aa02uid" << true << "0x50" << 1 << 256 << "24c02" << true;
    QTest::newRow("UID, two address bytes")
        << "24aa256uid" << true << "0x50" << 2 << 32768 << "24c256" << true;
    QTest::newRow("blank 24c02") << "24c02" << false << "0x50" << 0 << 0 << "" << false;
    QTest::newRow("blank 24c256") << "24c256" << false << "0x50" << 0 << 0 << "" << false;
    QTest::newRow("blank 24c16") << "24c16" << false << "0x50 0x51 0x52 0x53 0x54 0x55 0x56 0x57"
                                 << 0 << 0 << "" << false;
}

void TestChipDetect::detectsSocket()
{
    QFETCH(QString, chip);
    QFETCH(bool, filled);
    QFETCH(QString, answers);
    QFETCH(int, addressBytes);
    QFETCH(int, size);
    QFETCH(QString, type);
    QFETCH(bool, uid);
    VirtualAdapter adapter(chip);
    if (filled)
        adapter.chip().setBytes(TestSupport::randomBytes(int(adapter.chip().size()), 7));
    const QByteArray before = adapter.chip().bytes();

    ChipFinding f;
    QVERIFY(run([&](ChipSession &s) { return s.detect(&f); }).ok());

    const QStringList lines = findingLines(f);
    QCOMPARE(lines.value(0), QStringLiteral("answers at: ") + answers);
    QCOMPARE(f.addressBytes, addressBytes);
    QCOMPARE(f.size, uint32_t(size));
    QCOMPARE(f.type, type);
    QCOMPARE(f.uid, uid);
    QCOMPARE(f.blank, !filled);
    if (!filled) {
        // Never a guess: the chip's own type is among the candidates, and no size is claimed.
        QVERIFY2(lines.join('\n').contains(QStringLiteral("size cannot be told from a blank chip")),
                 qPrintable(lines.join('\n')));
        QVERIFY(f.candidates.contains(chip));
    }
    // Detection never writes.
    QCOMPARE(adapter.chip().bytes(), before);
}

// Each wrong pairing stops before the first page with the chip unchanged and says what the
// socket seems to hold; the write of the right type then succeeds.
void TestChipDetect::checkStopsWrongPairing_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("present");
    QTest::addColumn<bool>("filled");
    QTest::addColumn<QString>("seems");

    QTest::newRow("8 KiB type on a 24c02") << "24c64"
                                           << "24c02" << true << "one address byte";
    QTest::newRow("24c02 on a 24c64") << "24c02"
                                      << "24c64" << true << "two address bytes";
    QTest::newRow("24c32 on a 24c16") << "24c32"
                                      << "24c16" << true << "one address byte";
    QTest::newRow("24c512 on a 24c64") << "24c512"
                                       << "24c64" << true << "a 24c64";
    QTest::newRow("24c02 on a 24c01") << "24c02"
                                      << "24c01" << true << "a 24c01";
    QTest::newRow("24c16 on a blank 24c02") << "24c16"
                                            << "24c02" << false << "0x51";
    QTest::newRow("24c1024 on a 24c512") << "24c1024"
                                         << "24c512" << false << "0x51";
    QTest::newRow("AT24CM01 on a 24xx1025") << "AT24CM01"
                                            << "24lc1025" << false << "0x51";
    QTest::newRow("24LC1025 on an AT24CM01")
        << "24LC1025"
        << "at24cm01" << false << "a 24c1024 (it answers at 0x50 0x51, nothing at 0x54)";
    QTest::newRow("24cm02 on an AT24CM01") << "24cm02"
                                           << "at24cm01" << false << "0x52";
}

void TestChipDetect::checkStopsWrongPairing()
{
    QFETCH(QString, chosen);
    QFETCH(QString, present);
    QFETCH(bool, filled);
    QFETCH(QString, seems);
    VirtualAdapter adapter(present);
    if (filled)
        adapter.chip().setBytes(TestSupport::randomBytes(int(adapter.chip().size()), 3));
    const QByteArray before = adapter.chip().bytes();
    const EEPROM chip = chipNamed(chosen);
    const QByteArray image = TestSupport::randomBytes(int(chip.size), 4);

    for (const auto &op : std::initializer_list<std::function<ChipResult(ChipSession &)>>{
             [&](ChipSession &s) { return s.write(chip, 0, image); },
             [&](ChipSession &s) { return s.erase(chip); },
             [&](ChipSession &s) {
                 QByteArray back;
                 return s.read(chip, 0, chip.size, &back);
             }}) {
        adapter.clearRecords();
        const ChipResult result = run(op);
        QCOMPARE(result.status, ChipStatus::ChipMismatch);
        QVERIFY2(result.message.contains(seems) && result.message.contains(chosen),
                 qPrintable(result.message));
        QCOMPARE(adapter.chip().bytes(), before);
        QVERIFY(pageLengths(adapter.traffic()).isEmpty());
    }
}

// A chip whose first bytes are alike still gets checked: the check looks further in before
// any page goes out.
void TestChipDetect::checkLooksPastUniformStart_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("present");
    QTest::addColumn<int>("uniformBytes");
    QTest::addColumn<QString>("seems");

    QTest::newRow("24c02 on a 24c64, 32 x 0xFF") << "24c02"
                                                 << "24c64" << 32 << "two address bytes";
    QTest::newRow("24c02 on a 24c64, 300 x 0xFF") << "24c02"
                                                  << "24c64" << 300 << "two address bytes";
    QTest::newRow("24c64 on a 24c02, 100 x 0xFF") << "24c64"
                                                  << "24c02" << 100 << "one address byte";
    QTest::newRow("24c512 on a 24c64, 1000 x 0xFF") << "24c512"
                                                    << "24c64" << 1000 << "a 24c64";
    QTest::newRow("24c02 on a 24c01, 40 x 0xFF") << "24c02"
                                                 << "24c01" << 40 << "a 24c01";
}

void TestChipDetect::checkLooksPastUniformStart()
{
    QFETCH(QString, chosen);
    QFETCH(QString, present);
    QFETCH(int, uniformBytes);
    QFETCH(QString, seems);
    VirtualAdapter adapter(present);
    QByteArray contents = TestSupport::randomBytes(int(adapter.chip().size()), 8);
    contents.replace(0, uniformBytes, QByteArray(uniformBytes, '\xFF'));
    adapter.chip().setBytes(contents);
    const EEPROM chip = chipNamed(chosen);
    const QByteArray image = TestSupport::randomBytes(int(chip.size), 9);

    for (const auto &op : std::initializer_list<std::function<ChipResult(ChipSession &)>>{
             [&](ChipSession &s) { return s.write(chip, 0, image); },
             [&](ChipSession &s) { return s.erase(chip); }}) {
        adapter.clearRecords();
        const ChipResult result = run(op);
        QCOMPARE(result.status, ChipStatus::ChipMismatch);
        QVERIFY2(result.message.contains(seems), qPrintable(result.message));
        QCOMPARE(adapter.chip().bytes(), contents);
        QVERIFY(pageLengths(adapter.traffic()).isEmpty());
    }
}

// On a chip where all the check sees is alike, a write shows where its pages land: a wrong
// chip ends up as it was and the write stops; on the right chip it goes on.
void TestChipDetect::firstPageShowsBlankChip_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("present");
    QTest::addColumn<char>("fill");
    QTest::addColumn<int>("leadingFill"); // image bytes equal to the chip's fill at its start
    QTest::addColumn<bool>("erase");

    QTest::newRow("24c02 on a blank 24c64") << "24c02"
                                            << "24c64" << '\xFF' << 0 << false;
    QTest::newRow("24c64 on a blank 24c02") << "24c64"
                                            << "24c02" << '\xFF' << 0 << false;
    QTest::newRow("24c32 on a blank 24c16") << "24c32"
                                            << "24c16" << '\xFF' << 0 << false;
    QTest::newRow("24c02 on a blank 24c64, first page alike") << "24c02"
                                                              << "24c64" << '\xFF' << 8 << false;
    QTest::newRow("erase: 24c02 on a 24c64 of zeros") << "24c02"
                                                      << "24c64" << '\x00' << 0 << true;
    QTest::newRow("erase: 24c64 on a 24c02 of zeros") << "24c64"
                                                      << "24c02" << '\x00' << 0 << true;
    QTest::newRow("right chip") << "24c64"
                                << "24c64" << '\xFF' << 0 << false;
}

void TestChipDetect::firstPageShowsBlankChip()
{
    QFETCH(QString, chosen);
    QFETCH(QString, present);
    QFETCH(char, fill);
    QFETCH(int, leadingFill);
    QFETCH(bool, erase);
    VirtualAdapter adapter(present);
    const QByteArray contents(int(adapter.chip().size()), fill);
    adapter.chip().setBytes(contents);
    const EEPROM chip = chipNamed(chosen);
    QByteArray image = TestSupport::randomBytes(int(chip.size), 10);
    image.replace(0, leadingFill, QByteArray(leadingFill, fill));

    const ChipResult result =
        run([&](ChipSession &s) { return erase ? s.erase(chip) : s.write(chip, 0, image); });
    if (chosen == present) {
        QVERIFY2(result.ok(), qPrintable(result.message));
        QCOMPARE(adapter.chip().bytes(), image);
        QCOMPARE(adapter.protocolFaults(), QStringList());
        return;
    }
    QCOMPARE(result.status, ChipStatus::ChipMismatch);
    QVERIFY2(result.message.contains(chosen), qPrintable(result.message));
    QCOMPARE(adapter.chip().bytes(), contents);
}

// Going on anyway does what was asked: the question is put once and the write runs.
void TestChipDetect::forceGoesOn()
{
    VirtualAdapter adapter(QStringLiteral("24c02"));
    adapter.chip().setBytes(TestSupport::randomBytes(256, 5));
    const EEPROM chip = chipNamed(QStringLiteral("24c64"));
    QStringList asked;
    const ChipResult result = run(
        [&](ChipSession &s) {
            s.setVerifyAfterWrite(false);
            return s.write(chip, 0, QByteArray(64, '\x11'));
        },
        [&](const QString &found) {
            asked << found;
            return true;
        });
    QVERIFY(result.ok());
    QCOMPARE(asked.size(), 1);
    QVERIFY(!pageLengths(adapter.traffic()).isEmpty());
}

void TestChipDetect::partRoundTrips_data()
{
    QTest::addColumn<QString>("socket");
    QTest::addColumn<QString>("part");

    QTest::newRow("ST 24c02, 16-byte page") << "m24c02"
                                            << "M24C02";
    QTest::newRow("old 24c32, 8-byte page") << "24aa32"
                                            << "24AA32";
    QTest::newRow("Atmel 24c64, 10 ms") << "24c64"
                                        << "AT24C64";
    QTest::newRow("24c256, 64-byte page") << "24c256"
                                          << "24LC256";
    QTest::newRow("24LC512, 128-byte page") << "24c512"
                                            << "24LC512";
    QTest::newRow("24xx1025, A16 in b3") << "24lc1025"
                                         << "24LC1025";
    QTest::newRow("AT24CM01, A16 in b1") << "at24cm01"
                                         << "AT24CM01";
    QTest::newRow("2 Mbit, 256-byte page") << "24cm02"
                                           << "AT24CM02";
    QTest::newRow("2 Mbit class") << "24cm02"
                                  << "24cm02";
}

void TestChipDetect::partRoundTrips()
{
    QFETCH(QString, socket);
    QFETCH(QString, part);
    VirtualAdapter adapter(socket);
    const EEPROM chip = chipNamed(part);
    QCOMPARE(chip.size, adapter.chip().size());
    const QByteArray image = TestSupport::randomBytes(int(chip.size), 11);

    QVERIFY(run([&](ChipSession &s) { return s.write(chip, 0, image); }, nullptr, &chip).ok());
    QCOMPARE(adapter.chip().bytes(), image);
    QCOMPARE(adapter.protocolFaults(), QStringList());
    QVERIFY(adapter.lostWrites().isEmpty());
    // One message per page of the part's own size.
    QCOMPARE(pageLengths(adapter.traffic()).size(), int(chip.size / chip.page_size));

    adapter.clearRecords();
    QByteArray back;
    QVERIFY(run([&](ChipSession &s) { return s.read(chip, 0, chip.size, &back); }).ok());
    QCOMPARE(back, image);
    QCOMPARE(adapter.protocolFaults(), QStringList());
}

// The corruption the part table prevents: the generic 24c32's 32-byte pages written into an old
// 24c32 with 8-byte pages roll over within each page.
void TestChipDetect::generousPageCorruptsSmallPagePart()
{
    VirtualAdapter adapter(QStringLiteral("24aa32"));
    const QByteArray image = TestSupport::randomBytes(4096, 12);
    const EEPROM generic = chipNamed(QStringLiteral("24c32"));
    const ChipResult result = run([&](ChipSession &s) { return s.write(generic, 0, image); });
    QCOMPARE(result.status, ChipStatus::IoFailure); // the verify finds it
    QVERIFY(adapter.chip().bytes() != image);
    QVERIFY2(adapter.protocolFaults().join('\n').contains(QStringLiteral("rolled over within its "
                                                                         "8-byte page")),
             qPrintable(adapter.protocolFaults().join('\n')));
}

QTEST_MAIN(TestChipDetect)
#include "tst_chipdetect.moc"
