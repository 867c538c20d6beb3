#include "files/flashregions.h"

#include <QtTest>

using FlashRegions::Layout;
using FlashRegions::Region;

// The regions of flash images: an Intel descriptor as boards ship it, a coreboot FMAP found
// wherever it sits, the user's layout files, and what a new image would change of the
// regions a board keeps for itself.
class TestFlashRegions : public QObject
{
    Q_OBJECT

private slots:
    void descriptorRegions_data();
    void descriptorRegions();
    void descriptorStaysInsideTheBytes();
    void descriptorTableEndsAtTheNextSection();
    void brokenDescriptorIsRefused();
    void regionsOfARange();
    void fmapAreas();
    void fmapLookalikesAreSkipped_data();
    void fmapLookalikesAreSkipped();
    void layoutFile_data();
    void layoutFile();
    void descriptorComparison_data();
    void descriptorComparison();
};

namespace {

constexpr qint64 KiB = 1024;
constexpr qint64 MiB = 1024 * KiB;

void put32(QByteArray &b, qint64 at, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        b[int(at + i)] = char(v >> (8 * i));
}

void put16(QByteArray &b, qint64 at, quint16 v)
{
    b[int(at)] = char(v);
    b[int(at + 1)] = char(v >> 8);
}

constexpr qint64 frba = 0x40;

void setRegion(QByteArray &image, int index, qint64 base, qint64 limit)
{
    put32(image, frba + 4 * index, quint32((limit >> 12) << 16 | base >> 12));
}

// A 2 MiB image laid out like a small desktop board's: descriptor, GbE (MAC address first),
// ME, BIOS; the other table entries unused. signatureAt 0 is the first chipsets' place.
QByteArray descriptorImage(qint64 signatureAt = 0x10)
{
    QByteArray image(int(2 * MiB), '\xFF');
    put32(image, signatureAt, 0x0FF0A55A);
    put32(image, signatureAt + 4, 0x04 << 16 | 0x03); // FRBA 0x40, FCBA 0x30
    put32(image, signatureAt + 8, 0x10 << 16 | 0x08); // FISBA 0x100, FMBA 0x80
    put32(image, signatureAt + 12, 0x30);             // FMSBA 0x300
    for (int i = 0; i < 16; ++i)
        put32(image, frba + 4 * i, 0x00007FFF);
    setRegion(image, 0, 0x000000, 0x000FFF);
    setRegion(image, 1, 0x100000, 0x1FFFFF);
    setRegion(image, 2, 0x003000, 0x0FFFFF);
    setRegion(image, 3, 0x001000, 0x002FFF);
    const char mac[] = {0x00, 0x1B, 0x21, 0x3A, 0x4C, 0x5D};
    image.replace(0x1000, 6, mac, 6);
    image.replace(0x3000, 4, "$FPT", 4);
    return image;
}

QString describe(const Layout &layout)
{
    QStringList parts;
    for (const Region &r : layout.regions)
        parts << QStringLiteral("%1:%2 %3").arg(r.start, 0, 16).arg(r.end, 0, 16).arg(r.name);
    return parts.join(QLatin1String(", "));
}

struct Area
{
    quint32 offset;
    quint32 size;
    const char *name;
};

QByteArray fmap(quint32 flashSize, const QVector<Area> &areas, quint8 major = 1)
{
    QByteArray b(int(56 + 42 * areas.size()), '\0');
    b.replace(0, 8, "__FMAP__", 8);
    b[8] = char(major);
    b[9] = 1;
    put32(b, 10, 0xFF800000); // where the flash sits in the address map: not an offset
    put32(b, 18, flashSize);
    b.replace(22, 5, "FLASH", 5);
    put16(b, 54, quint16(areas.size()));
    for (int i = 0; i < areas.size(); ++i) {
        const int at = 56 + 42 * i;
        put32(b, at, areas[i].offset);
        put32(b, at + 4, areas[i].size);
        b.replace(at + 8, int(qstrlen(areas[i].name)), areas[i].name);
    }
    return b;
}

const QVector<Area> corebootAreas =
    {
        {0x000000, 0x100000, "SI_ALL"}, {0x100000, 0x100000, "COREBOOT"},
        {0x100000, 0x000200, "FMAP"},   {0x100200, 0x0FFE00, "CBFS"},
        {0x180000, 0x010000, "RW_MRC"}, // inside CBFS's range, as nested areas are
};

} // namespace

void TestFlashRegions::descriptorRegions_data()
{
    QTest::addColumn<qint64>("signatureAt");
    QTest::newRow("signature at 0x10") << qint64(0x10);
    QTest::newRow("first chipsets: signature at 0") << qint64(0);
}

void TestFlashRegions::descriptorRegions()
{
    QFETCH(qint64, signatureAt);
    const QByteArray image = descriptorImage(signatureAt);
    const Layout layout = FlashRegions::find(image);
    QVERIFY2(layout.ok(), qPrintable(layout.error));
    QCOMPARE(describe(layout), QStringLiteral("0:fff fd, 100000:1fffff bios, 3000:fffff me, "
                                              "1000:2fff gbe"));
    QVERIFY(layout.notes.isEmpty());

    QCOMPARE(layout.find(QStringLiteral("BIOS"))->index, 1);
    QCOMPARE(layout.find(QStringLiteral("descriptor"))->name, QStringLiteral("fd"));
    QVERIFY(!layout.find(QStringLiteral("ec")));
    QCOMPARE(layout.at(0x2FFF)->name, QStringLiteral("gbe"));
    QCOMPARE(layout.at(0x3000)->name, QStringLiteral("me"));
    QVERIFY(!layout.at(2 * MiB));
    QCOMPARE(FlashRegions::macAddress(image, *layout.find(QStringLiteral("gbe"))),
             QStringLiteral("00:1B:21:3A:4C:5D"));
}

// Every cut of the image (the ASan build catches a read past it) keeps only regions that lie
// inside the bytes, and says which it left out.
void TestFlashRegions::descriptorStaysInsideTheBytes()
{
    const QByteArray image = descriptorImage();
    for (qint64 length : {qint64(0), qint64(0x13), qint64(0x1F), qint64(0x40), qint64(0x43),
                          qint64(0x47), qint64(0x7F), qint64(0x1000), qint64(MiB)}) {
        const QByteArray cut = image.left(int(length));
        const Layout layout = FlashRegions::fromDescriptor(cut);
        for (const Region &r : layout.regions)
            QVERIFY2(r.end < length, qPrintable(describe(layout)));
    }
    const Layout half = FlashRegions::fromDescriptor(image.left(int(MiB)));
    QCOMPARE(describe(half), QStringLiteral("0:fff fd, 3000:fffff me, 1000:2fff gbe"));
    QCOMPARE(half.notes.size(), 1);
    QVERIFY2(half.notes[0].contains(QLatin1String("bios")), qPrintable(half.notes[0]));
}

// The first chipsets put the master section right after eight table entries; its bytes must
// not be read as regions 8 to 15.
void TestFlashRegions::descriptorTableEndsAtTheNextSection()
{
    QByteArray image = descriptorImage();
    put32(image, 0x18, 0x10 << 16 | 0x06); // FMBA 0x60
    put32(image, 0x60, 0x001F0000);        // would read as "ec" at 0x0-0x1FFFFF
    const Layout layout = FlashRegions::fromDescriptor(image);
    QVERIFY(!layout.find(QStringLiteral("ec")));
    QCOMPARE(layout.regions.size(), 4);
}

void TestFlashRegions::brokenDescriptorIsRefused()
{
    QByteArray image = descriptorImage();
    put32(image, 0x14, 0x01 << 16 | 0x03); // region table at 0x10, on top of the map
    QVERIFY(!FlashRegions::fromDescriptor(image).ok());

    put32(image, 0x14, 0xFF << 16 | 0x03); // FRBA 0xFF0: beyond a 2 KiB cut
    const Layout layout = FlashRegions::fromDescriptor(image.left(int(2 * KiB)));
    QVERIFY(!layout.ok());
    QVERIFY(layout.isEmpty());
    QVERIFY2(layout.error.contains(QLatin1String("0xFF0")), qPrintable(layout.error));
}

// A range of a larger buffer (a dump with a header, the bytes read so far): addresses are
// offsets into the range.
void TestFlashRegions::regionsOfARange()
{
    const QByteArray image = QByteArray(0x200, 'x') + descriptorImage() + QByteArray(0x100, 'y');
    const Layout layout = FlashRegions::find(image, 0x200, 2 * MiB);
    QCOMPARE(describe(layout), describe(FlashRegions::find(descriptorImage())));
    QVERIFY(FlashRegions::find(image).isEmpty());
    QVERIFY(FlashRegions::find(image, image.size() + 1).isEmpty());
}

void TestFlashRegions::fmapAreas()
{
    QByteArray image(int(2 * MiB), '\xFF');
    const QByteArray map = fmap(2 * MiB, corebootAreas);
    image.replace(0x100003, map.size(), map); // no alignment to rely on
    const Layout layout = FlashRegions::find(image);
    QVERIFY2(layout.ok(), qPrintable(layout.error));
    QCOMPARE(layout.regions.size(), 5);
    QCOMPARE(layout.regions[0].source, FlashRegions::Source::Fmap);
    QCOMPARE(layout.find(QStringLiteral("cbfs"))->end, qint64(0x1FFFFF));
    QCOMPARE(layout.at(0x180010)->name, QStringLiteral("RW_MRC"));
    QCOMPARE(layout.at(0x100100)->name, QStringLiteral("FMAP"));
    QCOMPARE(layout.at(0x0)->name, QStringLiteral("SI_ALL"));

    // Only the first MiB read: the areas past it are named, not read.
    QByteArray first = image.left(int(MiB));
    first.replace(0, map.size(), map); // at the very start
    const Layout half = FlashRegions::fromFmap(first);
    QCOMPARE(describe(half), QStringLiteral("0:fffff SI_ALL"));
    QCOMPARE(half.notes.size(), 4);
}

// Bytes that spell the signature but are no map: the search goes on to the real one.
void TestFlashRegions::fmapLookalikesAreSkipped_data()
{
    QTest::addColumn<QByteArray>("lookalike");
    QTest::newRow("a string") << QByteArray("__FMAP__ not found\n") + QByteArray(60, '\0');
    QTest::newRow("major version 2") << fmap(2 * MiB, corebootAreas, 2);
    QTest::newRow("area past the flash") << fmap(MiB, corebootAreas);
    QTest::newRow("no areas") << fmap(2 * MiB, {});
    QTest::newRow("unprintable name") << fmap(2 * MiB, {{0, 0x1000, "A\x01"}});
    QByteArray truncated = fmap(2 * MiB, corebootAreas);
    put16(truncated, 54, 0xFFFF);
    QTest::newRow("more areas than bytes") << truncated;
}

void TestFlashRegions::fmapLookalikesAreSkipped()
{
    QFETCH(QByteArray, lookalike);
    QByteArray image(int(2 * MiB), '\0');
    image.replace(0x10, lookalike.size(), lookalike);
    QVERIFY(FlashRegions::fromFmap(image).isEmpty());
    // The lookalike also at the very end, where a header would reach past the image.
    image.replace(image.size() - 20, 8, "__FMAP__", 8);
    const QByteArray map = fmap(2 * MiB, {{0x1000, 0x1000, "REAL"}});
    image.replace(0x40000, map.size(), map);
    QCOMPARE(describe(FlashRegions::fromFmap(image)), QStringLiteral("1000:1fff REAL"));
}

void TestFlashRegions::layoutFile_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("regions"); // as describe() writes them, empty when refused
    QTest::addColumn<QString>("error");

    QTest::newRow("hex with and without 0x, comments, CRLF")
        << QStringLiteral("# board layout\r\n00000000:00000fff fd\r\n\r\n0x1000:0x2FFF\tgbe  # "
                          "MAC\n  3000:fffff me\n100000:1fffff bios")
        << QStringLiteral("0:fff fd, 1000:2fff gbe, 3000:fffff me, 100000:1fffff bios")
        << QString();
    QTest::newRow("one byte, at the chip's end")
        << QStringLiteral("1fffff:1fffff last") << QStringLiteral("1fffff:1fffff last")
        << QString();
    QTest::newRow("empty") << QStringLiteral("\n# nothing\n") << QString() << QString();

    QTest::newRow("missing name") << QStringLiteral("0:fff fd\n1000:1fff") << QString()
                                  << QStringLiteral("line 2: expected");
    QTest::newRow("two names") << QStringLiteral("0:fff fd gbe") << QString()
                               << QStringLiteral("line 1: expected");
    QTest::newRow("no colon") << QStringLiteral("0-fff fd") << QString()
                              << QStringLiteral("line 1: expected");
    QTest::newRow("bad digit") << QStringLiteral("# x\n0:fgf fd") << QString()
                               << QStringLiteral("line 2: \"fgf\" is not");
    QTest::newRow("bare 0x") << QStringLiteral("0x:fff fd") << QString()
                             << QStringLiteral("line 1: \"0x\" is not");
    QTest::newRow("sign") << QStringLiteral("+0:fff fd") << QString()
                          << QStringLiteral("line 1: \"+0\" is not");
    QTest::newRow("too long") << QStringLiteral("0:10000000000000000 fd") << QString()
                              << QStringLiteral("line 1: \"10000000000000000\" is not");
    QTest::newRow("end before start") << QStringLiteral("2000:1fff bios") << QString()
                                      << QStringLiteral("line 1: region bios ends");
    QTest::newRow("beyond the chip") << QStringLiteral("0:fff fd\n100000:200000 bios") << QString()
                                     << QStringLiteral("line 2: region bios");
    QTest::newRow("overlap") << QStringLiteral("0:fff fd\n1000:2fff gbe\n2fff:3fff me") << QString()
                             << QStringLiteral("line 3: region me overlaps gbe (line 2)");
    QTest::newRow("duplicate name, any case")
        << QStringLiteral("0:fff bios\n\n1000:1fff BIOS") << QString()
        << QStringLiteral("line 3: the name BIOS is already used on line 1");
}

void TestFlashRegions::layoutFile()
{
    QFETCH(QString, text);
    QFETCH(QString, regions);
    QFETCH(QString, error);
    const Layout layout = FlashRegions::parseLayout(text, 2 * MiB);
    QVERIFY2(layout.error.startsWith(error) && layout.ok() == error.isEmpty(),
             qPrintable(layout.error));
    QCOMPARE(describe(layout), regions);
    for (const Region &r : layout.regions)
        QCOMPARE(r.source, FlashRegions::Source::LayoutFile);
}

void TestFlashRegions::descriptorComparison_data()
{
    QTest::addColumn<QByteArray>("image");
    QTest::addColumn<bool>("descriptorDiffers");
    QTest::addColumn<bool>("meRange");
    QTest::addColumn<bool>("meContent");
    QTest::addColumn<bool>("gbeRange");
    QTest::addColumn<bool>("gbeContent");

    const QByteArray chip = descriptorImage();
    QTest::newRow("same image") << chip << false << false << false << false << false;

    QByteArray bios = chip;
    bios[0x150000] = 0x42;
    QTest::newRow("new BIOS only") << bios << false << false << false << false << false;

    QByteArray mac = chip;
    mac[0x1005] = 0x5E;
    QTest::newRow("another MAC address") << mac << false << false << false << false << true;

    QByteArray moved = chip;
    setRegion(moved, 2, 0x003000, 0x0FEFFF);
    QTest::newRow("smaller ME") << moved << true << true << true << false << false;

    QByteArray noGbe = chip;
    put32(noGbe, frba + 12, 0x00007FFF);
    QTest::newRow("image without GbE") << noGbe << true << false << false << false << true;

    QTest::newRow("no descriptor in the image")
        << QByteArray(int(2 * MiB), '\xFF') << true << false << true << false << true;
}

void TestFlashRegions::descriptorComparison()
{
    QFETCH(QByteArray, image);
    QFETCH(bool, descriptorDiffers);
    const FlashRegions::DescriptorComparison c =
        FlashRegions::compareDescriptors(descriptorImage(), image);
    QVERIFY(c.chipHasDescriptor);
    QCOMPARE(c.imageHasDescriptor, FlashRegions::fromDescriptor(image).regions.size() > 0);
    QCOMPARE(c.descriptorDiffers, descriptorDiffers);
    QCOMPARE(c.changes.size(), 2);
    QTEST(c.change(QStringLiteral("me"))->rangeDiffers, "meRange");
    QTEST(c.change(QStringLiteral("me"))->contentDiffers, "meContent");
    QTEST(c.change(QStringLiteral("gbe"))->rangeDiffers, "gbeRange");
    QTEST(c.change(QStringLiteral("gbe"))->contentDiffers, "gbeContent");
}

QTEST_GUILESS_MAIN(TestFlashRegions)
#include "tst_flashregions.moc"
