// The one family interface, the same cases for every family the virtual adapter holds (a
// generic 24Cxx type, a 24Cxx part number, an SPI flash part): moving data, erasing a range,
// the counts of verify and compare, an empty socket and a stop during a write. Then the
// chosen chip's names across every family and the detection over all of them.
#include "programmer/chipfamily.h"
#include "programmer/eepromparts.h"
#include "programmer/spiparts.h"
#include "testsupport.h"
#include "virtualadapter.h"

#include <QtTest>

#include <atomic>

namespace {

struct Recorder
{
    QStringList lines;
    int progressCalls = 0;
    uint32_t lastDone = 0;
    uint32_t lastTotal = 0;
    QStringList phases;
    // Stop once a write is three quarters through (and before any read-back begins).
    bool stopLate = false;
    std::atomic<bool> stop{false};

    ChipEvents events()
    {
        ChipEvents e;
        e.line = [this](const QString &line) { lines << line; };
        e.progress = [this](uint32_t done, uint32_t total) {
            ++progressCalls;
            lastDone = done;
            lastTotal = total;
        };
        e.phase = [this](const QString &name) { phases << name; };
        e.cancelled = [this] {
            if (stopLate && phases.isEmpty() && lastTotal != 0 &&
                uint64_t(lastDone) * 4 >= uint64_t(lastTotal) * 3)
                stop = true;
            return stop.load();
        };
        return e;
    }
};

QByteArray modelBytes(VirtualAdapter &adapter)
{
    return adapter.flash() ? adapter.flash()->bytes() : adapter.chip().bytes();
}

// Fills the chip in the socket with bytes that are never 0xFF, so a blank byte is an erased one.
QByteArray fillModel(VirtualAdapter &adapter, quint32 seed)
{
    const int size = adapter.flash() ? int(adapter.flash()->size()) : int(adapter.chip().size());
    QByteArray bytes = TestSupport::randomBytes(size, seed);
    bytes.replace(char(0xFF), char(0x5A));
    if (adapter.flash())
        adapter.flash()->setBytes(bytes);
    else
        adapter.chip().setBytes(bytes);
    return bytes;
}

// The virtual chip's time: busy bounds then hold however slowly this machine runs.
ChipSettings onChipTime(VirtualAdapter &adapter, ChipSettings settings = ChipSettings())
{
    settings.clock = [&adapter] { return qint64(adapter.simulatedSeconds() * 1e9); };
    return settings;
}

ChipResult runWork(VirtualAdapter &adapter, const ChosenChip &chip, Recorder &rec,
                   const std::function<ChipResult(ChipFamily &)> &work,
                   const ChipSettings &settings = ChipSettings())
{
    return runOnChip(chip, onChipTime(adapter, settings), rec.events(), work);
}

// What the program sent: every control transfer and bulk OUT payload, in order.
QVector<QByteArray> sent(const VirtualAdapter &adapter)
{
    QVector<QByteArray> out;
    for (const TrafficEntry &t : adapter.traffic()) {
        if (t.kind != TrafficEntry::BulkIn)
            out << QByteArray(1, char(t.kind)) + t.data;
    }
    return out;
}

void checkClean(VirtualAdapter &adapter)
{
    QCOMPARE(adapter.protocolFaults(), QStringList());
    QCOMPARE(adapter.openHandles(), 0);
}

// The rows every interface case runs over: the model in the socket, the name chosen, a range
// that cuts pages or sectors at both ends.
void familyRows()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("name");
    QTest::addColumn<uint>("offset");
    QTest::addColumn<uint>("length");
    QTest::newRow("24c64 generic") << "24c64"
                                   << "24c64" << 0x105u << 0x800u;
    QTest::newRow("24LC512 part") << "24c512"
                                  << "24LC512" << 0x1234u << 0x1000u;
    QTest::newRow("W25Q32 flash") << "w25q32"
                                  << "W25Q32" << 0xFF00u << 0x4200u;
}

} // namespace

Q_DECLARE_METATYPE(ChipStatus)
Q_DECLARE_METATYPE(ChipKind)

class TestChipFamily : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void roundTrip_data() { familyRows(); }
    void roundTrip();
    void rangeEraseLeavesTheRest_data();
    void rangeEraseLeavesTheRest();
    void verifyAndCompareCountDifferences_data() { familyRows(); }
    void verifyAndCompareCountDifferences();
    void emptySocketStopsBeforeData_data() { familyRows(); }
    void emptySocketStopsBeforeData();
    void stopDuringWriteKeepsWholeUnits_data() { familyRows(); }
    void stopDuringWriteKeepsWholeUnits();
    void autoFlashTakesWhatAnswers();
    void sameWireAsTheSessions_data() { familyRows(); }
    void sameWireAsTheSessions();
    void readWithoutCheckLeavesTheCheckOn();
    void protectedFlashAsksOnce_data();
    void protectedFlashAsksOnce();
    void chosenFromName_data();
    void chosenFromName();
    void familiesNotYetDrivenAreRefused_data();
    void familiesNotYetDrivenAreRefused();
    void detectLooksAtEveryFamily_data();
    void detectLooksAtEveryFamily();
};

void TestChipFamily::initTestCase()
{
    if (!VirtualAdapter::available())
        QSKIP("needs umockdev-wrapper");
}

void TestChipFamily::roundTrip()
{
    QFETCH(QString, model);
    QFETCH(QString, name);
    QFETCH(uint, offset);
    QFETCH(uint, length);
    VirtualAdapter adapter(model);
    const QByteArray old = fillModel(adapter, 1);
    const QByteArray image = TestSupport::randomBytes(int(length), 2);
    const ChosenChip chip = ChosenChip::fromName(name);
    QVERIFY(chip.isValid());
    Recorder rec;
    QByteArray back;
    const ChipResult r = runWork(adapter, chip, rec, [&](ChipFamily &f) {
        if (f.name() != chip.name() || f.size() != chip.size())
            return ChipResult::failure(ChipStatus::Usage, f.name());
        ChipResult done = f.write(offset, image);
        if (done.ok())
            done = f.read(offset, length, &back);
        return done;
    });
    QVERIFY2(r.ok(), qPrintable(r.message));
    QCOMPARE(back, image);
    QByteArray expected = old;
    expected.replace(int(offset), int(length), image);
    QVERIFY(modelBytes(adapter) == expected);
    checkClean(adapter);
}

void TestChipFamily::rangeEraseLeavesTheRest_data()
{
    familyRows();
    QTest::newRow("W25Q32 whole sectors") << "w25q32"
                                          << "W25Q32" << 0x10000u << 0x2000u;
}

void TestChipFamily::rangeEraseLeavesTheRest()
{
    QFETCH(QString, model);
    QFETCH(QString, name);
    QFETCH(uint, offset);
    QFETCH(uint, length);
    // Whole sectors by the erase command; the cut range's six sectors by the merged write.
    const QByteArray tag = QTest::currentDataTag();
    const int sectorsErased = tag == "W25Q32 whole sectors" ? 2 : tag == "W25Q32 flash" ? 6 : -1;
    VirtualAdapter adapter(model);
    const QByteArray old = fillModel(adapter, 3);
    Recorder rec;
    ChipResult erased, blank, around;
    ChipWriteStats stats;
    const ChipResult r = runWork(adapter, ChosenChip::fromName(name), rec, [&](ChipFamily &f) {
        erased = f.erase(offset, length);
        stats = f.lastWriteStats();
        blank = f.blankCheck(offset, length);
        around = f.blankCheck(offset - 4, length + 8);
        return ChipResult::success();
    });
    QVERIFY2(r.ok(), qPrintable(r.message));
    QVERIFY2(erased.ok(), qPrintable(erased.message));
    QVERIFY2(blank.ok(), qPrintable(blank.message));
    // The four bytes each side were kept: eight bytes that are not 0xFF, the first before.
    QCOMPARE(around.status, ChipStatus::NotBlank);
    QCOMPARE(around.differences, 8u);
    QCOMPARE(around.firstDifference, qint64(offset) - 4);
    QByteArray expected = old;
    expected.replace(int(offset), int(length), QByteArray(int(length), char(0xFF)));
    QVERIFY(modelBytes(adapter) == expected);
    if (sectorsErased >= 0)
        QCOMPARE(stats.unitsErased, sectorsErased);
    checkClean(adapter);
}

void TestChipFamily::verifyAndCompareCountDifferences()
{
    QFETCH(QString, model);
    QFETCH(QString, name);
    QFETCH(uint, offset);
    QFETCH(uint, length);
    VirtualAdapter adapter(model);
    const QByteArray old = fillModel(adapter, 4);
    QByteArray image = old.mid(int(offset), int(length));
    for (const int at : {7, int(length) / 2, int(length) - 1})
        image[at] = char(~uint8_t(image.at(at)));
    // The whole of a 4 MiB flash through the virtual adapter outruns the watchdog under the
    // sanitizers: the flash hands over the range it compared.
    const ChosenChip chip = ChosenChip::fromName(name);
    const bool wholeChip = chip.size() <= 0x10000;
    Recorder rec;
    ChipResult verified, compared;
    QByteArray whole;
    ChipSettings settings;
    settings.singleRead = true; // the contact check's second read is the session's business
    const ChipResult r = runWork(
        adapter, chip, rec,
        [&](ChipFamily &f) {
            verified = f.verify(offset, image);
            compared = f.compare(offset, image, wholeChip ? &whole : nullptr);
            return ChipResult::success();
        },
        settings);
    QVERIFY2(r.ok(), qPrintable(r.message));
    for (const ChipResult &each : {verified, compared}) {
        QCOMPARE(each.status, ChipStatus::Differs);
        QCOMPARE(each.differences, 3u);
        QCOMPARE(each.firstDifference, qint64(offset) + 7);
    }
    if (wholeChip)
        QVERIFY(whole == old);
    checkClean(adapter);
}

void TestChipFamily::emptySocketStopsBeforeData()
{
    QFETCH(QString, model);
    QFETCH(QString, name);
    QFETCH(uint, offset);
    QFETCH(uint, length);
    VirtualAdapter adapter(model);
    adapter.setSocketEmpty(true);
    Recorder rec;
    const ChipResult r = runWork(adapter, ChosenChip::fromName(name), rec, [&](ChipFamily &f) {
        return f.write(offset, QByteArray(int(length), 0x11));
    });
    QCOMPARE(r.status, ChipStatus::NoChip);
    QCOMPARE(rec.progressCalls, 0);
    checkClean(adapter);
}

void TestChipFamily::stopDuringWriteKeepsWholeUnits()
{
    QFETCH(QString, model);
    QFETCH(QString, name);
    QFETCH(uint, offset);
    QFETCH(uint, length);
    VirtualAdapter adapter(model);
    const QByteArray old = fillModel(adapter, 5);
    QByteArray image = TestSupport::randomBytes(int(length), 6);
    image.replace(char(0xFF), char(0x33));
    const ChosenChip chip = ChosenChip::fromName(name);
    Recorder rec;
    rec.stopLate = true;
    const ChipResult r =
        runWork(adapter, chip, rec, [&](ChipFamily &f) { return f.write(offset, image); });
    QCOMPARE(r.status, ChipStatus::Interrupted);
    const QByteArray now = modelBytes(adapter);
    QVERIFY(now.left(int(offset)) == old.left(int(offset)));
    QVERIFY(now.mid(int(offset + length)) == old.mid(int(offset + length)));
    // Each page or sector the range touches holds its old bytes or its new ones, never a mix.
    const uint32_t unit = chip.writeUnit();
    int kept = 0, written = 0;
    for (uint32_t at = offset / unit * unit; at < offset + length; at += unit) {
        const uint32_t from = std::max(at, offset);
        const uint32_t to = std::min(at + unit, offset + length);
        const QByteArray got = now.mid(int(from), int(to - from));
        if (got == old.mid(int(from), int(to - from)))
            ++kept;
        else if (got == image.mid(int(from - offset), int(to - from)))
            ++written;
        else
            QFAIL(qPrintable(QStringLiteral("the unit at 0x%1 is half written").arg(at, 0, 16)));
    }
    QVERIFY(kept > 0);
    QVERIFY(written > 0);
    checkClean(adapter);
}

void TestChipFamily::autoFlashTakesWhatAnswers()
{
    VirtualAdapter adapter(QStringLiteral("w25q32"));
    Recorder rec;
    QString name;
    uint32_t size = 0;
    const ChipResult r = runWork(adapter, ChosenChip::autoFlash(), rec, [&](ChipFamily &f) {
        name = f.name();
        size = f.size();
        return ChipResult::success();
    });
    QVERIFY2(r.ok(), qPrintable(r.message));
    QCOMPARE(name, QStringLiteral("W25Q32"));
    QCOMPARE(size, 4u << 20);
    checkClean(adapter);
}

// The interface adds nothing on the wire and no line: a write through it sends what the
// session's own frame sends, with the chip check on as the command line has it.
void TestChipFamily::sameWireAsTheSessions()
{
    QFETCH(QString, model);
    QFETCH(QString, name);
    QFETCH(uint, offset);
    QFETCH(uint, length);
    VirtualAdapter adapter(model);
    const QByteArray image = TestSupport::randomBytes(int(length), 11);
    ChipSettings settings = onChipTime(adapter);
    settings.chipCheck = true;

    fillModel(adapter, 12);
    adapter.clearRecords();
    Recorder direct;
    ChipResult r;
    EEPROM row{};
    if (const spi::Part *part = spi::findPart(name)) {
        r = runFlashOperation(settings, direct.events(), [&](SpiSession &session) {
            spi::Geometry g;
            const ChipResult prepared = session.prepareChip(part, &g);
            return prepared.ok() ? session.write(g, offset, image) : prepared;
        });
    } else {
        QVERIFY(resolveChip(name, &row));
        ChipSettings withPart = settings;
        withPart.part = &row;
        r = runChipOperation(withPart, direct.events(), [&](ChipSession &session) {
            return session.write(row, offset, image);
        });
    }
    QVERIFY2(r.ok(), qPrintable(r.message));
    const QVector<QByteArray> before = sent(adapter);

    fillModel(adapter, 12);
    adapter.clearRecords();
    Recorder family;
    r = runOnChip(ChosenChip::fromName(name), settings, family.events(),
                  [&](ChipFamily &f) { return f.write(offset, image); });
    QVERIFY2(r.ok(), qPrintable(r.message));
    QCOMPARE(family.lines, direct.lines);
    QVERIFY(sent(adapter) == before);
    checkClean(adapter);
}

// The read that marks differences skips the comparison of the socket with the chosen type;
// the reads after it compare again.
void TestChipFamily::readWithoutCheckLeavesTheCheckOn()
{
    // A 24c16 answers at 0x50-0x57, the 24c64 in the socket at 0x50 only.
    VirtualAdapter adapter(QStringLiteral("24c64"));
    fillModel(adapter, 10);
    ChipSettings settings;
    settings.chipCheck = true;
    Recorder rec;
    ChipResult before, unchecked, after;
    QByteArray image;
    const ChipResult r = runWork(
        adapter, ChosenChip::fromName(QStringLiteral("24c16")), rec,
        [&](ChipFamily &f) {
            QByteArray ignored;
            before = f.read(0, 256, &ignored);
            unchecked = f.readWithoutCheck(0, 256, &image);
            after = f.read(0, 256, &ignored);
            return ChipResult::success();
        },
        settings);
    QVERIFY2(r.ok(), qPrintable(r.message));
    QCOMPARE(before.status, ChipStatus::ChipMismatch);
    QVERIFY2(unchecked.ok(), qPrintable(unchecked.message));
    QCOMPARE(image.size(), 256);
    QCOMPARE(after.status, ChipStatus::ChipMismatch);
    checkClean(adapter);
}

void TestChipFamily::protectedFlashAsksOnce_data()
{
    QTest::addColumn<bool>("unprotect");
    QTest::addColumn<bool>("question");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<bool>("keep");
    QTest::addColumn<ChipStatus>("status");
    QTest::addColumn<int>("asked");
    QTest::addColumn<int>("statusAfter");
    QTest::newRow("asked, cleared, put back")
        << false << true << true << false << ChipStatus::Ok << 1 << 0x1C;
    QTest::newRow("asked, cleared, kept clear")
        << false << true << true << true << ChipStatus::Ok << 1 << 0x00;
    QTest::newRow("asked, refused")
        << false << true << false << false << ChipStatus::Protected << 1 << 0x1C;
    QTest::newRow("nobody to ask")
        << false << false << false << false << ChipStatus::Protected << 0 << 0x1C;
    QTest::newRow("the settings clear it")
        << true << true << false << false << ChipStatus::Ok << 0 << 0x1C;
}

void TestChipFamily::protectedFlashAsksOnce()
{
    QFETCH(bool, unprotect);
    QFETCH(bool, question);
    QFETCH(bool, answer);
    QFETCH(bool, keep);
    QFETCH(ChipStatus, status);
    QFETCH(int, asked);
    QFETCH(int, statusAfter);
    VirtualAdapter adapter(QStringLiteral("w25q32"));
    const QByteArray old = fillModel(adapter, 8);
    adapter.flash()->setStatus1(0x1C);
    const QByteArray image = TestSupport::randomBytes(256, 9);
    ChipSettings settings = onChipTime(adapter);
    settings.unprotect = unprotect;
    settings.keepUnprotected = keep;
    Recorder rec;
    ChipEvents events = rec.events();
    QStringList questions;
    if (question) {
        events.clearProtection = [&](const QString &what) {
            questions << what;
            return answer;
        };
    }
    // A write and then an erase: one question covers both.
    const ChipResult r = runOnChip(ChosenChip::fromName(QStringLiteral("W25Q32")), settings, events,
                                   [&](ChipFamily &f) {
                                       ChipResult done = f.write(0x1000, image);
                                       if (done.ok())
                                           done = f.erase(0x2000, 0x1000);
                                       return done;
                                   });
    QVERIFY2(r.status == status, qPrintable(r.message));
    QCOMPARE(questions.size(), asked);
    if (asked)
        QCOMPARE(questions.first(), QStringLiteral("status register 1 = 0x1C"));
    QByteArray expected = old;
    if (r.ok()) {
        expected.replace(0x1000, 256, image);
        expected.replace(0x2000, 0x1000, QByteArray(0x1000, char(0xFF)));
    }
    QVERIFY(adapter.flash()->bytes() == expected);
    // Far past any busy time: only the register's bits.
    QCOMPARE(int(adapter.flash()->status1(1e9) & 0xFC), statusAfter);
    checkClean(adapter);
}

void TestChipFamily::chosenFromName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("org");
    QTest::addColumn<ChipKind>("kind");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<uint>("size");
    QTest::addColumn<uint>("unit");
    QTest::addColumn<QString>("why");
    QTest::newRow("generic 24Cxx")
        << "24C64" << 0 << ChipKind::I2cEeprom << "24c64" << 8192u << 32u << "";
    QTest::newRow("24Cxx part number with suffix")
        << "24lc512-I/P" << 0 << ChipKind::I2cEeprom << "24LC512" << 65536u << 128u << "";
    QTest::newRow("SPI flash") << "w25q32" << 0 << ChipKind::SpiFlash << "W25Q32" << (4u << 20)
                               << 4096u << "";
    QTest::newRow("25xx EEPROM") << "25LC640A" << 0 << ChipKind::SpiEeprom << "25LC640A" << 8192u
                                 << 32u << "";
    QTest::newRow("93Cxx with ORG pin, x16")
        << "93C66C" << 16 << ChipKind::Microwire << "93C66C x16" << 512u << 2u << "";
    QTest::newRow("93Cxx fixed x8 takes its own width")
        << "93LC46A" << 0 << ChipKind::Microwire << "93LC46A x8" << 128u << 1u << "";
    QTest::newRow("93Cxx with ORG pin, no organisation")
        << "93C66C" << 0 << ChipKind::None << "" << 0u << 0u << "ORG pin: give 8 or 16";
    QTest::newRow("93Cxx fixed x8 asked for x16")
        << "93LC46A" << 16 << ChipKind::None << "" << 0u << 0u << "x8 only";
    QTest::newRow("auto is the caller's")
        << "auto" << 0 << ChipKind::None << "" << 0u << 0u << "detected";
    QTest::newRow("unknown, with the closest names")
        << "24c65" << 0 << ChipKind::None << "" << 0u << 0u << "closest known: 24c64";
}

void TestChipFamily::chosenFromName()
{
    QFETCH(QString, name);
    QFETCH(int, org);
    QFETCH(ChipKind, kind);
    QFETCH(QString, shown);
    QFETCH(uint, size);
    QFETCH(uint, unit);
    QFETCH(QString, why);
    QString said;
    const ChosenChip chip = ChosenChip::fromName(name, org, &said);
    QCOMPARE(chip.kind, kind);
    QCOMPARE(chip.isValid(), kind != ChipKind::None);
    QCOMPARE(chip.name(), shown);
    QCOMPARE(chip.size(), size);
    QCOMPARE(chip.writeUnit(), unit);
    if (why.isEmpty()) {
        QVERIFY(said.isEmpty());
        // The same name resolves to an equal chip, the name it shows to itself again.
        QVERIFY(ChosenChip::fromName(name, org) == chip);
        QVERIFY(ChosenChip::fromName(shown.section(QLatin1Char(' '), 0, 0), org) == chip);
        QVERIFY(chip != ChosenChip::autoFlash());
    } else {
        QVERIFY2(said.contains(why), qPrintable(said));
    }
}

void TestChipFamily::familiesNotYetDrivenAreRefused_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("org");
    QTest::newRow("25xx EEPROM") << "25LC640A" << 0;
    QTest::newRow("93Cxx") << "93C66C" << 16;
}

void TestChipFamily::familiesNotYetDrivenAreRefused()
{
    QFETCH(QString, name);
    QFETCH(int, org);
    bool ran = false;
    const ChipResult r =
        runOnChip(ChosenChip::fromName(name, org), ChipSettings(), ChipEvents(), [&](ChipFamily &) {
            ran = true;
            return ChipResult::success();
        });
    QCOMPARE(r.status, ChipStatus::Usage);
    QVERIFY2(r.message.contains(name), qPrintable(r.message));
    QVERIFY(!ran);
}

void TestChipFamily::detectLooksAtEveryFamily_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<bool>("empty");
    QTest::addColumn<ChipStatus>("status");
    QTest::addColumn<QString>("chip");
    QTest::addColumn<QString>("line");
    QTest::newRow("flash by its ID") << "w25q32" << false << ChipStatus::Ok << "W25Q32"
                                     << "JEDEC ID EF 40 16 (Winbond)";
    QTest::newRow("EEPROM on the bus") << "24c64" << false << ChipStatus::Ok << "24c64"
                                       << "type: 24c64";
    QTest::newRow("empty socket") << "24c64" << true << ChipStatus::NoChip << ""
                                  << "answers at: none";
}

void TestChipFamily::detectLooksAtEveryFamily()
{
    QFETCH(QString, model);
    QFETCH(bool, empty);
    QFETCH(ChipStatus, status);
    QFETCH(QString, chip);
    QFETCH(QString, line);
    VirtualAdapter adapter(model);
    fillModel(adapter, 7);
    adapter.setSocketEmpty(empty);
    Recorder rec;
    ChipDetection found;
    bool connected = false;
    const ChipResult r = detectAnyChip(onChipTime(adapter), rec.events(), &found, &connected);
    QVERIFY2(r.status == status, qPrintable(r.message));
    QVERIFY(connected);
    QCOMPARE(found.chip.isValid(), !chip.isEmpty());
    if (!chip.isEmpty())
        QVERIFY(found.chip == ChosenChip::fromName(chip));
    QVERIFY2(found.lines.contains(line), qPrintable(found.lines.join(QLatin1Char('|'))));
    // The flash is asked first: an EEPROM is only looked for when none answered.
    QCOMPARE(found.noFlash.isEmpty(), model.startsWith(QLatin1String("w25")));
    checkClean(adapter);
}

CHIPQUILL_TEST_MAIN(TestChipFamily)
#include "tst_chipfamily.moc"
