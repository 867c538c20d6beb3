#include "programmer/flashplan.h"
#include "programmer/spiparts.h"

#include <QtTest>

// The plan of a flash write, without any chip: what is erased (by which unit), which pages are
// programmed and what is read back, for the chip's bytes, the image and where it goes.
namespace {

constexpr uint32_t chipSize = 256 * 1024;
constexpr char fill = 0x5A;

spi::Geometry geometry(uint32_t size = chipSize)
{
    spi::Geometry g;
    g.name = QStringLiteral("test part");
    g.size = size;
    g.page = 256;
    g.erase = spi::Erase4k | spi::Erase32k | spi::Erase64k;
    return g;
}

QByteArray pattern(int n, int seed)
{
    QByteArray a(n, Qt::Uninitialized);
    for (int i = 0; i < n; ++i)
        a[i] = char((i * 37 + seed * 11 + (i >> 8)) | 0x01); // never 0xFF-only pages, bit 0 set
    return a;
}

// "@001000 E20/4:16": at 0x1000 a 4 KiB unit erased with opcode 0x20, then 16 pages programmed;
// "P/4:1" a unit programmed over without an erase; "C7" first when the whole chip is erased.
// A run of alike units at consecutive addresses is written once, with "x<count>".
QString layout(const spi::WritePlan &plan)
{
    QStringList out;
    if (plan.chipErase)
        out << QStringLiteral("C7");
    QString kind;
    int run = 0;
    uint32_t start = 0, next = 0;
    const auto flush = [&] {
        if (run > 0)
            out << QStringLiteral("@%1 %2%3")
                       .arg(start, 6, 16, QLatin1Char('0'))
                       .arg(kind, run > 1 ? QStringLiteral("x%1").arg(run) : QString());
        run = 0;
    };
    for (const spi::WriteUnit &u : plan.units) {
        const QString k =
            (u.eraseOpcode ? QStringLiteral("E%1").arg(u.eraseOpcode, 2, 16, QLatin1Char('0'))
                           : QStringLiteral("P")) +
            QStringLiteral("/%1:%2").arg(u.size / 1024).arg(u.pages.size());
        if (run > 0 && k == kind && u.address == next) {
            ++run;
        } else {
            flush();
            kind = k;
            start = u.address;
            run = 1;
        }
        next = u.address + u.size;
    }
    flush();
    return out.join(QLatin1Char(' '));
}

QString ranges(const QVector<spi::FlashRange> &verify)
{
    QStringList out;
    for (const spi::FlashRange &r : verify)
        out << QStringLiteral("%1+%2").arg(r.address, 6, 16, QLatin1Char('0')).arg(r.length, 0, 16);
    return out.join(QLatin1Char(' '));
}

} // namespace

class TestFlashPlan : public QObject
{
    Q_OBJECT

private slots:
    void plan_data();
    void plan();
    void programmedPagesCarryTheImage();
};

void TestFlashPlan::plan_data()
{
    QTest::addColumn<uint>("size");
    QTest::addColumn<QByteArray>("current"); // the whole chip
    QTest::addColumn<uint>("offset");
    QTest::addColumn<QByteArray>("image");
    QTest::addColumn<QString>("layout");
    QTest::addColumn<int>("sectorsErased");
    QTest::addColumn<QString>("verify");

    const QByteArray chip(int(chipSize), fill);
    QTest::newRow("identical image")
        << chipSize << chip << 0x3000u << chip.mid(0x3000, 0x5000) << QString() << 0 << QString();

    QByteArray cleared = chip.mid(0x1000, 0x1000);
    cleared[0x234] = char(fill & 0x0F); // only clears bits
    QTest::newRow("one byte 1 to 0: programmed over")
        << chipSize << chip << 0x1000u << cleared << "@001000 P/4:1" << 0 << "001000+1000";

    QByteArray set = chip.mid(0x1000, 0x1000);
    set[0x234] = char(0xFF); // sets bits: only an erase does that
    QTest::newRow("one byte 0 to 1: sector erased")
        << chipSize << chip << 0x1000u << set << "@001000 E20/4:16" << 1 << "001000+1000";

    // Bytes of 0xFF across a sector border: both sectors erased, their pages outside the range
    // programmed back; the pages the image leaves all 0xFF are not programmed.
    QTest::newRow("sectors cut by the range")
        << chipSize << chip << 0x1F80u << QByteArray(0x180, char(0xFF))
        << "@001000 E20/4:16 @002000 E20/4:15" << 2 << "001000+2000";

    QTest::newRow("whole 64 KiB block") << chipSize << chip << 0x10000u << pattern(0x10000, 1)
                                        << "@010000 Ed8/64:256" << 16 << "010000+10000";

    QTest::newRow("32 KiB block and a sector")
        << chipSize << chip << 0x8000u << pattern(0x9000, 2)
        << "@008000 E52/32:128 @010000 E20/4:16" << 9 << "008000+9000";

    // A block with a sector that only clears bits is not erased whole: that sector is
    // programmed over, the rest erased by the largest units that fit.
    QByteArray mixed = pattern(0x10000, 4);
    mixed.replace(0x3000, 0x1000, QByteArray(0x1000, char(fill & 0x0F)));
    QTest::newRow("block with a sector only programmed")
        << chipSize << chip << 0x10000u << mixed
        << "@010000 E20/4:16x3 @013000 P/4:16 @014000 E20/4:16x4 @018000 E52/32:128" << 15
        << "010000+10000";

    QTest::newRow("range not on a block border")
        << chipSize << chip << 0x11000u << pattern(0x10000, 5)
        << "@011000 E20/4:16x7 @018000 E52/32:128 @020000 E20/4:16" << 16 << "011000+10000";

    // One sector keeps its bytes: no chip erase, which would take them too.
    QByteArray allButOne = pattern(int(chipSize), 6);
    allButOne.replace(0x25000, 0x1000, chip.mid(0x25000, 0x1000));
    QTest::newRow("every block but one sector changed")
        << chipSize << chip << 0u << allButOne
        << "@000000 Ed8/64:256x2 @020000 E20/4:16x5 @026000 E20/4:16x2 @028000 E52/32:128 "
           "@030000 Ed8/64:256"
        << 63 << "000000+25000 026000+1a000";

    QTest::newRow("every block changed") << chipSize << chip << 0u << pattern(int(chipSize), 3)
                                         << "C7 @000000 P/4:16x64" << 64 << "000000+40000";
}

void TestFlashPlan::plan()
{
    QFETCH(uint, size);
    QFETCH(QByteArray, current);
    QFETCH(uint, offset);
    QFETCH(QByteArray, image);
    QFETCH(QString, layout);
    QFETCH(int, sectorsErased);
    QFETCH(QString, verify);
    const spi::Geometry g = geometry(size);
    const uint32_t first = offset / g.sector() * g.sector();
    const uint32_t end =
        (offset + uint32_t(image.size()) + g.sector() - 1) / g.sector() * g.sector();
    const spi::WritePlan plan =
        spi::planWrite(g, first, current.mid(int(first), int(end - first)), offset, image);
    QCOMPARE(::layout(plan), layout);
    QCOMPARE(plan.sectorsErased(g), sectorsErased);
    QCOMPARE(ranges(plan.verify), verify);
    QCOMPARE(plan.isEmpty(), layout.isEmpty());
    // What the chip holds afterwards: the image, and its old bytes around it.
    QByteArray expected = current.mid(int(first), int(end - first));
    expected.replace(int(offset - first), image.size(), image);
    QVERIFY(plan.wanted == expected);
}

// Executing the plan on a model of NOR cells (erase sets every bit, program only clears bits)
// turns the chip's bytes into the image, whatever the mix of old and new bytes.
void TestFlashPlan::programmedPagesCarryTheImage()
{
    const spi::Geometry g = geometry();
    for (int seed = 0; seed < 8; ++seed) {
        QByteArray chip = pattern(int(chipSize), seed + 10);
        QByteArray image = pattern(0x12345, seed + 20);
        for (int i = 0; i < image.size(); i += 997 + seed) // some bytes as they are
            image[i] = chip.at(0x3456 + i);
        if (seed % 2)
            image.replace(0x4000, 0x8000, chip.mid(0x3456 + 0x4000, 0x8000)); // whole sectors equal
        const uint32_t offset = 0x3456;
        const uint32_t first = 0x3000,
                       end = (offset + uint32_t(image.size()) + 0xFFF) / 0x1000 * 0x1000;
        const spi::WritePlan plan =
            spi::planWrite(g, first, chip.mid(int(first), int(end - first)), offset, image);
        if (plan.chipErase)
            chip.fill(char(0xFF));
        for (const spi::WriteUnit &u : plan.units) {
            if (u.eraseOpcode)
                chip.replace(int(u.address), int(u.size), QByteArray(int(u.size), char(0xFF)));
            for (const uint32_t p : u.pages) {
                for (int i = 0; i < g.page; ++i)
                    chip[int(p) + i] =
                        char(chip.at(int(p) + i) & plan.wanted.at(int(p - first) + i));
            }
        }
        QVERIFY2(chip.mid(int(offset), image.size()) == image, qPrintable(QString::number(seed)));
    }
}

QTEST_GUILESS_MAIN(TestFlashPlan)
#include "tst_flashplan.moc"
