// chipquill-cli on SPI flash, as a user runs it through the launcher: detect, the 1.8 V
// guard, a range written with only what differs, protection, a chip stuck busy, Ctrl+C.
#include "clirun.h"
#include "testsupport.h"

#include <QtTest>

using namespace CliRun;

class TestCliSpi : public QObject, private ScratchFiles
{
    Q_OBJECT

private:
private slots:
    void detect_data()
    {
        QTest::addColumn<QStringList>("launcher");
        QTest::addColumn<QStringList>("cli");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("says");
        QTest::newRow("table part") << QStringList{"--chip", "w25q64"} << QStringList{"detect"} << 0
                                    << "Part:       W25Q64";
        QTest::newRow("SFDP only")
            << QStringList{"--chip", "sfdp-2m"} << QStringList{"detect"} << 0 << "from SFDP";
        QTest::newRow("1.8 V part named") << QStringList{"--chip", "w25q64fw"}
                                          << QStringList{"detect"} << 0 << "needs a 1.8 V adapter";
        QTest::newRow("protection reported") << QStringList{"--chip", "w25q32", "--block-protect"}
                                             << QStringList{"detect"} << 0 << "blocks protected";
        QTest::newRow("no chip") << QStringList{"--chip", "w25q64", "--empty-socket"}
                                 << QStringList{"detect"} << 5 << "pin 1";
        QTest::newRow("1.8 V part refused")
            << QStringList{"--chip", "w25q64fw"}
            << QStringList{"read", "-c", "auto", "--length", "4096", "-o", "/dev/null"} << 2
            << "--allow-1v8";
        QTest::newRow("1.8 V part with consent")
            << QStringList{"--chip", "w25q64fw"}
            << QStringList{"verify", "-c", "W25Q64FW",  "--allow-1v8", "--length",
                           "16",     "-i", "/dev/null", "--pad"}
            << 0 << "matches";
        QTest::newRow("chosen part is not the chip")
            << QStringList{"--chip", "w25q32"}
            << QStringList{"read", "-c", "mx25l6406e", "-o", "/dev/null"} << 2 << "answers as";
        QTest::newRow("stuck busy") << QStringList{"--chip", "w25q32", "--stuck-busy"}
                                    << QStringList{"detect"} << 6 << "still busy";
        QTest::newRow("image shorter than the range")
            << QStringList{"--chip", "w25q32"}
            << QStringList{"verify", "-c", "w25q32", "--length", "16", "-i", "/dev/null"} << 2
            << "holds 0 bytes, the range 0x000000-0x00000f of the W25Q32 takes 16; add --pad";
        QTest::newRow("offset beyond 32 bits")
            << QStringList{"--chip", "w25q32"}
            << QStringList{"read", "-c", "w25q32", "--offset", "0x100000000", "-o", "/dev/null"}
            << 2 << "--offset '0x100000000' is too large for the W25Q32";
    }
    void detect()
    {
        QFETCH(QStringList, launcher);
        QFETCH(QStringList, cli);
        QFETCH(int, exitCode);
        QFETCH(QString, says);
        const Run r = launch(launcher, cli);
        QVERIFY2(!r.err.contains("protocol fault"), r.err.constData());
        QCOMPARE(r.exitCode, exitCode);
        QVERIFY2(QString::fromUtf8(r.out + r.err).contains(says), (r.out + r.err).constData());
    }

    void writesOnlyTheChangedSector_data()
    {
        QTest::addColumn<QStringList>("extraLauncher");
        QTest::addColumn<QStringList>("extraCli");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("says");
        QTest::newRow("plain") << QStringList() << QStringList() << 0
                               << "1 sectors erased, 16 pages programmed";
        QTest::newRow("protected chip refused")
            << QStringList{"--block-protect"} << QStringList() << 2 << "--unprotect";
        QTest::newRow("protected chip, --unprotect")
            << QStringList{"--block-protect"} << QStringList{"--unprotect"} << 0
            << "1 sectors erased";
    }
    void writesOnlyTheChangedSector()
    {
        QFETCH(QStringList, extraLauncher);
        QFETCH(QStringList, extraCli);
        QFETCH(int, exitCode);
        QFETCH(QString, says);
        const QByteArray old = TestSupport::randomBytes(2 << 20, 21);
        QByteArray image = old.mid(0x30000, 0x10000);
        image[0x2345] = char(~uint8_t(image.at(0x2345)));
        save(QStringLiteral("old.bin"), old);
        save(QStringLiteral("new.bin"), image);
        const Run r = launch(QStringList{"--chip", "sfdp-2m", "--image", path("old.bin"),
                                         "--save-image", path("after.bin")} +
                                 extraLauncher,
                             QStringList{"write", "-c", "auto", "--offset", "0x30000", "--length",
                                         "0x10000", "-i", path("new.bin")} +
                                 extraCli);
        QVERIFY2(!r.err.contains("protocol fault"), r.err.constData());
        QCOMPARE(r.exitCode, exitCode);
        QVERIFY2(QString::fromUtf8(r.err).contains(says), r.err.constData());
        QByteArray expected = old;
        if (exitCode == 0)
            expected.replace(0x30000, image.size(), image);
        QVERIFY(load(QStringLiteral("after.bin")) == expected);
    }

    void ctrlCStopsAtAPageBorder()
    {
        const QByteArray old = TestSupport::randomBytes(2 << 20, 22);
        const QByteArray image = TestSupport::randomBytes(0x8000, 23);
        save(QStringLiteral("old.bin"), old);
        save(QStringLiteral("new.bin"), image);
        const Run r = launch({"--chip", "sfdp-2m", "--image", path("old.bin"), "--save-image",
                              path("after.bin"), "--interrupt-after", "300"},
                             {"write", "-c", "auto", "--offset", "0x8000", "--length", "0x8000",
                              "-i", path("new.bin")});
        QVERIFY2(!r.err.contains("protocol fault"), r.err.constData());
        QCOMPARE(r.exitCode, 130);
        QVERIFY2(r.err.contains("pages programmed"), r.err.constData());
        const QByteArray after = load(QStringLiteral("after.bin"));
        for (int p = 0; p < image.size(); p += 256) {
            const QByteArray page = after.mid(0x8000 + p, 256);
            QVERIFY(page == old.mid(0x8000 + p, 256) || page == image.mid(p, 256) ||
                    page == QByteArray(256, char(0xFF)));
        }
    }

    void listShowsBothFamilies()
    {
        const Run r = launch({"--chip", "w25q64"}, {"list"});
        QCOMPARE(r.exitCode, 0);
        QVERIFY(r.out.contains("24c1024"));
        QVERIFY(r.out.contains("W25Q64"));
        QVERIFY(r.out.contains("MX25U6435F"));
    }
};

CHIPQUILL_TEST_MAIN(TestCliSpi)
#include "tst_clispi.moc"
