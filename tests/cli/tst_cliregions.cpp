// chipquill-cli --region and --layout on SPI flash, as a user runs it through the launcher: a
// board image with a descriptor (BIOS, ME, GbE), a coreboot FMAP image and a layout file whose
// border cuts a sector. Only the chosen regions move; what is refused names why.
#include "clirun.h"
#include "testsupport.h"

#include <QtTest>

using namespace CliRun;

namespace {

constexpr int chipSize = 2 << 20; // the launcher's sfdp-2m

void put32(QByteArray &b, int at, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = char(v >> (8 * i));
}

void put16(QByteArray &b, int at, quint16 v)
{
    b[at] = char(v);
    b[at + 1] = char(v >> 8);
}

// A board's image: descriptor, GbE (MAC address first), ME, platform data and a BIOS at the
// top, each small but the platform data, so that what the tests read stays short. The rest of
// the bytes are random (seed).
QByteArray descriptorImage(int seed)
{
    QByteArray image = TestSupport::randomBytes(chipSize, seed);
    image.replace(0, 0x1000, QByteArray(0x1000, '\xFF'));
    put32(image, 0x10, 0x0FF0A55A);
    put32(image, 0x14, 0x04 << 16 | 0x03); // FRBA 0x40, FCBA 0x30
    put32(image, 0x18, 0x10 << 16 | 0x08); // FISBA 0x100, FMBA 0x80
    put32(image, 0x1C, 0x30);              // FMSBA 0x300
    const auto region = [&image](int index, quint32 base, quint32 limit) {
        put32(image, 0x40 + 4 * index, (limit >> 12) << 16 | base >> 12);
    };
    for (int i = 0; i < 16; ++i)
        put32(image, 0x40 + 4 * i, 0x00007FFF);
    region(0, 0x000000, 0x000FFF);
    region(1, 0x1F0000, 0x1FFFFF);
    region(2, 0x003000, 0x01FFFF);
    region(3, 0x001000, 0x002FFF);
    region(4, 0x020000, 0x1EFFFF);
    return image;
}

// A coreboot image whose FMAP (at 0x20000) has an area starting in the middle of a sector.
QByteArray fmapImage(int seed)
{
    QByteArray image = TestSupport::randomBytes(chipSize, seed);
    struct Area
    {
        quint32 offset, size;
        const char *name;
    };
    const QVector<Area> areas{
        {0x000000, 0x010800, "RO"}, {0x010800, 0x00F800, "RW"}, {0x020000, 0x001000, "FMAP"}};
    QByteArray map(56 + 42 * areas.size(), '\0');
    map.replace(0, 8, "__FMAP__", 8);
    map[8] = 1;
    map[9] = 1;
    put32(map, 18, chipSize);
    map.replace(22, 5, "FLASH", 5);
    put16(map, 54, quint16(areas.size()));
    for (int i = 0; i < areas.size(); ++i) {
        put32(map, 56 + 42 * i, areas[i].offset);
        put32(map, 56 + 42 * i + 4, areas[i].size);
        map.replace(56 + 42 * i + 8, int(qstrlen(areas[i].name)), areas[i].name);
    }
    image.replace(0x20000, map.size(), map);
    return image;
}

// old with the bytes at each address flipped: a new image that differs in those places only.
QByteArray changedAt(QByteArray image, const QVector<int> &addresses)
{
    for (const int at : addresses)
        image[at] = char(~uint8_t(image.at(at)));
    return image;
}

} // namespace

class TestCliRegions : public QObject, private ScratchFiles
{
    Q_OBJECT

private slots:
    // The chip holds old; the command runs with the image new (-i) and the layout text (when
    // not empty, as --layout). Every changed address outside the chosen regions still holds
    // old's byte afterwards, every one inside holds new's.
    void onlyTheRegionMoves_data()
    {
        QTest::addColumn<QByteArray>("old");
        QTest::addColumn<QVector<int>>("changed");
        QTest::addColumn<QString>("layout");
        QTest::addColumn<QStringList>("cli");
        QTest::addColumn<QVector<int>>("written"); // the changed addresses that take new's byte
        QTest::addColumn<QString>("says");
        const QByteArray board = descriptorImage(41);
        // The MAC address, ME bytes, bytes either side of the BIOS border and BIOS bytes.
        const QVector<int> boardChanges{0x1000,   0x1005,   0x3000,  0x1FFFF,
                                        0x1EFFFF, 0x1F0000, 0x1FFFFF};
        QTest::newRow("descriptor: bios")
            << board << boardChanges << QString() << QStringList{"write", "--region", "bios"}
            << QVector<int>{0x1F0000, 0x1FFFFF}
            << "Wrote 65536 bytes (region bios: 0x1f0000-0x1fffff) of the";
        QTest::newRow("descriptor: gbe and bios")
            << board << boardChanges << QString()
            << QStringList{"write", "--region", "gbe", "--region", "BIOS"}
            << QVector<int>{0x1000, 0x1005, 0x1F0000, 0x1FFFFF}
            << "Wrote 73728 bytes (regions gbe: 0x001000-0x002fff, bios: 0x1f0000-0x1fffff)";
        // The area RW starts at 0x10800: the sector 0x10000-0x10fff holds RO's end and RW's
        // start, and only RW's half of it may change.
        const QByteArray coreboot = fmapImage(42);
        QTest::newRow("FMAP area cutting a sector")
            << coreboot << QVector<int>{0x10000, 0x107FF, 0x10800, 0x10FFF, 0x11000} << QString()
            << QStringList{"write", "--region", "RW"} << QVector<int>{0x10800, 0x10FFF, 0x11000}
            << "(region RW: 0x010800-0x01ffff)";
        // The same with the border from a layout file, on an image without any map.
        const QByteArray plain = TestSupport::randomBytes(chipSize, 43);
        QTest::newRow("layout border cutting a sector")
            << plain << QVector<int>{0x17FF, 0x1800, 0x2000}
            << "# the first sector cut in two\n0:17ff first\n0x1800:0x4fff rest\n5000:1fffff tail\n"
            << QStringList{"write", "--region", "rest"} << QVector<int>{0x1800, 0x2000}
            << "(region rest: 0x001800-0x004fff)";
        QTest::newRow("verify: a change outside the region is no difference")
            << board << QVector<int>{0x3000, 0x1000} << QString()
            << QStringList{"verify", "--region", "bios"} << QVector<int>() << "matches";
    }
    void onlyTheRegionMoves()
    {
        QFETCH(QByteArray, old);
        QFETCH(QVector<int>, changed);
        QFETCH(QString, layout);
        QFETCH(QStringList, cli);
        QFETCH(QVector<int>, written);
        QFETCH(QString, says);
        const QByteArray image = changedAt(old, changed);
        save(QStringLiteral("old.bin"), old);
        save(QStringLiteral("new.bin"), image);
        QStringList args = cli + QStringList{"-c", "auto", "-i", path("new.bin"), "--no-backup"};
        if (cli.first() == QLatin1String("verify"))
            args.removeAll(QStringLiteral("--no-backup"));
        if (!layout.isEmpty()) {
            save(QStringLiteral("layout.txt"), layout.toUtf8());
            args << "--layout" << path("layout.txt");
        }
        const Run r = launch(
            {"--chip", "sfdp-2m", "--image", path("old.bin"), "--save-image", path("after.bin")},
            args);
        QVERIFY2(!r.err.contains("protocol fault"), r.err.constData());
        QVERIFY2(r.exitCode == 0, (r.out + r.err).constData());
        QVERIFY2(QString::fromUtf8(r.out + r.err).contains(says), (r.out + r.err).constData());
        QByteArray expected = old;
        for (const int at : written)
            expected[at] = image.at(at);
        const QByteArray after = load(QStringLiteral("after.bin"));
        QCOMPARE(after.size(), old.size());
        for (const int at : changed)
            QVERIFY2(after.at(at) == expected.at(at), qPrintable(QString::number(at, 16)));
        QVERIFY(after == expected);
    }

    // read and erase without --layout take the regions from the chip's own descriptor.
    void regionsOfTheChip()
    {
        const QByteArray old = descriptorImage(44);
        save(QStringLiteral("old.bin"), old);
        const QStringList launcher{"--chip",        "sfdp-2m",      "--image",
                                   path("old.bin"), "--save-image", path("after.bin")};
        const Run read =
            launch(launcher, {"read", "-c", "auto", "--region", "gbe", "-o", path("gbe.bin")});
        QVERIFY2(read.exitCode == 0, read.err.constData());
        QVERIFY2(read.err.contains("Read 8192 bytes (region gbe: 0x001000-0x002fff)"),
                 read.err.constData());
        QByteArray expected(chipSize, '\xFF');
        expected.replace(0x1000, 0x2000, old.mid(0x1000, 0x2000));
        QVERIFY(load(QStringLiteral("gbe.bin")) == expected);

        const Run erase =
            launch(launcher, {"erase", "-c", "auto", "--region", "gbe", "--no-backup"});
        QVERIFY2(erase.exitCode == 0, erase.err.constData());
        expected = old;
        expected.replace(0x1000, 0x2000, QByteArray(0x2000, '\xFF'));
        QVERIFY(load(QStringLiteral("after.bin")) == expected);
    }

    // An erase whose region starts in the middle of a sector leaves the sector's first half.
    void eraseKeepsTheSharedSector()
    {
        const QByteArray old = TestSupport::randomBytes(chipSize, 48);
        save(QStringLiteral("old.bin"), old);
        save(QStringLiteral("layout.txt"), "0:17ff first\n1800:4fff rest\n");
        const Run r = launch(
            {"--chip", "sfdp-2m", "--image", path("old.bin"), "--save-image", path("after.bin")},
            {"erase", "-c", "auto", "--layout", path("layout.txt"), "--region", "rest",
             "--no-backup"});
        QVERIFY2(r.exitCode == 0, r.err.constData());
        QVERIFY2(r.out.contains("Erased the SFDP"), r.out.constData());
        QByteArray expected = old;
        expected.replace(0x1800, 0x3800, QByteArray(0x3800, '\xFF'));
        const QByteArray after = load(QStringLiteral("after.bin"));
        QVERIFY(after.left(0x1800) == old.left(0x1800));
        QVERIFY(after == expected);
    }

    // Refused before a byte is written, the chip unchanged, the reason named.
    void refusals_data()
    {
        QTest::addColumn<QByteArray>("old");
        QTest::addColumn<QByteArray>("image");
        QTest::addColumn<QString>("layout");
        QTest::addColumn<QStringList>("cli");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("says");
        const QByteArray board = descriptorImage(45);
        const QByteArray plain = TestSupport::randomBytes(chipSize, 46);
        QTest::newRow("unknown region")
            << board << board << QString() << QStringList{"write", "--region", "bois"} << 2
            << "no region 'bois' in '%1'; it has fd, bios, me, gbe, pd";
        QTest::newRow("image without regions")
            << plain << plain << QString() << QStringList{"write", "--region", "bios"} << 2
            << "has no regions (no flash descriptor and no FMAP)";
        QTest::newRow("overlapping layout") << plain << plain << "0:fff boot\n800:1fff main\n"
                                            << QStringList{"write", "--region", "boot"} << 2
                                            << "line 2: region main overlaps boot (line 1)";
        QTest::newRow("layout beyond the chip")
            << plain << plain << "0:fff boot\n1000:3fffff main\n"
            << QStringList{"write", "--region", "boot"} << 2 << "line 2: region main (0x1000";
        QTest::newRow("region and range")
            << plain << plain << QString()
            << QStringList{"write", "--region", "bios", "--offset", "0x1000"} << 2
            << "leave out --offset and --length";
        // A whole image whose ME and MAC address are not this board's.
        QTest::newRow("whole image over another board's ME and GbE")
            << board << changedAt(board, {0x1003, 0x4000, 0x1F0000}) << QString()
            << QStringList{"write"} << 9
            << "the image's flash descriptor does not match the chip's: the ME region "
               "(0x003000-0x01ffff) gets other contents; the GbE region (0x001000-0x002fff) "
               "changes the MAC address";
        QTest::newRow("verify: the region differs")
            << board << changedAt(board, {0x1F0010}) << QString()
            << QStringList{"verify", "--region", "bios"} << 1 << "differ";
        QTest::newRow("region named on the layout file missing")
            << plain << plain << "0:fff boot\n"
            << QStringList{"erase", "--region", "main"} << 2
            << "no region 'main' in '%2'; it has boot";
    }
    void refusals()
    {
        QFETCH(QByteArray, old);
        QFETCH(QByteArray, image);
        QFETCH(QString, layout);
        QFETCH(QStringList, cli);
        QFETCH(int, exitCode);
        QFETCH(QString, says);
        save(QStringLiteral("old.bin"), old);
        save(QStringLiteral("new.bin"), image);
        QStringList args = cli + QStringList{"-c", "auto", "--no-backup"};
        if (cli.first() == QLatin1String("write") || cli.first() == QLatin1String("verify"))
            args << "-i" << path("new.bin");
        if (cli.first() == QLatin1String("verify"))
            args.removeAll(QStringLiteral("--no-backup"));
        if (!layout.isEmpty()) {
            save(QStringLiteral("layout.txt"), layout.toUtf8());
            args << "--layout" << path("layout.txt");
        }
        const Run r = launch(
            {"--chip", "sfdp-2m", "--image", path("old.bin"), "--save-image", path("after.bin")},
            args);
        QVERIFY2(!r.err.contains("protocol fault"), r.err.constData());
        QCOMPARE(r.exitCode, exitCode);
        QString said = says;
        said.replace(QLatin1String("%1"), path("new.bin"));
        said.replace(QLatin1String("%2"), path("layout.txt"));
        QVERIFY2(QString::fromUtf8(r.err).contains(said), r.err.constData());
        QCOMPARE(r.err.count('\n'), 1);
        QVERIFY(load(QStringLiteral("after.bin")) == old);
    }

    // --force goes past the check: the write itself begins (its read of the chip, stopped
    // here so that the test stays short) where without it the check refuses.
    void forceWritesAnotherBoardsImage()
    {
        const QByteArray old = descriptorImage(47);
        const QByteArray image = changedAt(old, {0x1003, 0x4000});
        save(QStringLiteral("old.bin"), old);
        save(QStringLiteral("new.bin"), image);
        const Run r =
            launch({"--chip", "sfdp-2m", "--image", path("old.bin"), "--save-image",
                    path("after.bin"), "--interrupt-after", "200"},
                   {"write", "-c", "auto", "-i", path("new.bin"), "--force", "--no-backup"});
        QCOMPARE(r.exitCode, 130);
        QVERIFY2(!r.err.contains("descriptor"), r.err.constData());
        QVERIFY2(r.err.contains("to find what differs; nothing was written, the chip is unchanged"),
                 r.err.constData());
    }
};

QTEST_GUILESS_MAIN(TestCliRegions)
#include "tst_cliregions.moc"
