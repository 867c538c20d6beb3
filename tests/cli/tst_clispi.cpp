// chipquill-cli on SPI flash, as a user runs it through the launcher: detect, the 1.8 V
// guard, a range written with only what differs, protection, a chip stuck busy, Ctrl+C.
#include "clirun.h"
#include "testsupport.h"

#include <QtTest>

using namespace CliRun;

// Runs chipquill-cli through the launcher against a simulated chip and checks the exit code, the
// messages and, where the launcher saves it, the chip image after the run. Each test has a _data
// slot of rows and a body that fetches them, builds the launcher options and CLI arguments, and
// calls launch with both lists. The launcher options pick the part (--chip) and the injected
// conditions, such as protection, an empty socket, a busy chip, a bad contact, a stop or an unplug
// after a number of transfers. --image seeds the chip from a scratch file and --save-image writes
// its final state, so tests compare bytes before and after. Most bodies first check that standard
// error holds no "protocol fault", so a broken exchange shows as itself and not as a wrong exit
// code.
class TestCliSpi : public QObject, private ScratchFiles
{
    Q_OBJECT

private:
private slots:
    // Rows are not only detect: some run read, verify or write to show refusals. Exit 2 goes with
    // refused arguments or a part that does not match, 5 with an empty socket, 6 with a busy chip
    // and 10 with protection.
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
        // With -c auto and no --allow-1v8, a read of a 1.8 V part exits 2, and the message names
        // the option that allows it.
        QTest::newRow("1.8 V part refused")
            << QStringList{"--chip", "w25q64fw"}
            << QStringList{"read", "-c", "auto", "--length", "4096", "-o", "/dev/null"} << 2
            << "--allow-1v8";
        // /dev/null is an empty file, so only --pad lets it cover the 16-byte range (see the row
        // without --pad below).
        QTest::newRow("1.8 V part with consent")
            << QStringList{"--chip", "w25q64fw"}
            << QStringList{"verify", "-c", "W25Q64FW",  "--allow-1v8", "--length",
                           "16",     "-i", "/dev/null", "--pad"}
            << 0 << "matches";
        // The part given with -c is not the simulated W25Q32, so the run stops with exit 2 and
        // says what the chip answers as.
        QTest::newRow("chosen part is not the chip")
            << QStringList{"--chip", "w25q32"}
            << QStringList{"read", "-c", "mx25l6406e", "-o", "/dev/null"} << 2 << "answers as";
        QTest::newRow("SST26 protection named")
            << QStringList{"--chip", "sst26vf032b"} << QStringList{"detect"} << 0
            << "blocks protected (--unprotect clears it) (block-protection register = 55 55 FF";
        QTest::newRow("SST26 write refused")
            << QStringList{"--chip", "sst26vf032b"}
            << QStringList{"write", "-c", "auto", "--length", "16", "-i", "/dev/null", "--pad"}
            << 10 << "write-protected (block-protection register = 55 55 FF";
        QTest::newRow("stuck busy") << QStringList{"--chip", "w25q32", "--stuck-busy"}
                                    << QStringList{"detect"} << 6 << "still busy";
        // Without --pad the empty file is refused with exit 2; the range 0x000000-0x00000f is 16
        // bytes.
        QTest::newRow("image shorter than the range")
            << QStringList{"--chip", "w25q32"}
            << QStringList{"verify", "-c", "w25q32", "--length", "16", "-i", "/dev/null"} << 2
            << "holds 0 bytes, the range 0x000000-0x00000f of the W25Q32 takes 16; add --pad";
        // 0x100000000 is 2^32, one past any 32-bit offset, and it is refused as an argument with
        // exit 2.
        QTest::newRow("offset beyond 32 bits")
            << QStringList{"--chip", "w25q32"}
            << QStringList{"read", "-c", "w25q32", "--offset", "0x100000000", "-o", "/dev/null"}
            << 2 << "--offset '0x100000000' is too large for the W25Q32";
    }
    // The message is looked for in standard output and standard error together, so a row need not
    // say which stream carries it.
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

    // status: every bit named, bits set and cleared with the registers shown again, names the
    // table refuses and one-time bits without --force refused before the adapter is opened,
    // and a register locked by SRP0 and the WP pin failing with the bits named.
    void status_data()
    {
        QTest::addColumn<QStringList>("launcher");
        QTest::addColumn<QStringList>("cli");
        QTest::addColumn<int>("exitCode");
        // A list here: every entry must appear in the output, in any order.
        QTest::addColumn<QStringList>("says");
        const QStringList w25q64{"--chip", "w25q64"};
        QTest::newRow("registers named")
            << w25q64 << QStringList{"status", "-c", "w25q64"} << 0
            << QStringList{"SR1 = 0x00  BUSY=0 WEL=0 BP0=0 BP1=0 BP2=0 TB=0 SEC=0 SRP0=0\n"
                           "SR2 = 0x00  SRP1=0 QE=0 LB1=0 LB2=0 LB3=0 CMP=0 SUS=0\n"
                           "SR3 = 0x00  WPS=0 DRV0=0 DRV1=0\nProtected: nothing\n"};
        // Lowercase names are accepted. BP0 is the third bit named in SR1, bit 2, so SR1 reads
        // 0x04; on the 8 MiB W25Q64 it protects 0x800000 - 0x7e0000 = 0x20000 bytes, the 128 KiB
        // shown.
        QTest::newRow("BP0 set") << w25q64 << QStringList{"status", "-c", "auto", "--set", "bp0=1"}
                                 << 0
                                 << QStringList{"After the write:\nSR1 = 0x04  BUSY=0 WEL=0 BP0=1",
                                                "Protected: 0x7e0000-0x7fffff (128 KiB) by BP0"};
        // --block-protect starts SR1 at 0x1C, bits 2 to 4, that is BP0, BP1 and BP2. The bits are
        // cleared from a comma list and a second --set together.
        QTest::newRow("protection cleared")
            << (w25q64 + QStringList{"--block-protect"})
            << QStringList{"status", "-c", "w25q64", "--set", "BP0=0,BP1=0", "--set", "BP2=0"} << 0
            << QStringList{"SR1 = 0x1C", "After the write:\nSR1 = 0x00", "Protected: nothing"};
        // QE is the second bit named in SR2, bit 1, so SR2 reads 0x02; the message says the write
        // lasts until power-off.
        QTest::newRow("volatile") << w25q64 << QStringList{"status", "-c",   "w25q64",
                                                           "--set",  "QE=1", "--volatile"}
                                  << 0
                                  << QStringList{"After the volatile write (until power-off):\n"
                                                 "SR1 = 0x00",
                                                 "SR2 = 0x02  SRP1=0 QE=1"};
        QTest::newRow("unknown name")
            << w25q64 << QStringList{"status", "-c", "w25q64", "--set", "BP0=1,XYZ=1"} << 2
            << QStringList{"no status bit XYZ"};
        QTest::newRow("read-only name")
            << w25q64 << QStringList{"status", "-c", "w25q64", "--set", "WEL=1"} << 2
            << QStringList{"WEL is read-only"};
        QTest::newRow("one-time bit without --force")
            << w25q64 << QStringList{"status", "-c", "w25q64", "--set", "LB1=1"} << 2
            << QStringList{"LB1=1: the security register becomes read-only for ever; add --force"};
        // SR2 = 0x08 with only LB1 set puts LB1 at bit 3, so the names listed for SR2 skip a bit.
        QTest::newRow("one-time bit with --force")
            << w25q64 << QStringList{"status", "-c", "w25q64", "--set", "LB1=1", "--force"} << 0
            << QStringList{"After the write:", "SR2 = 0x08  SRP1=0 QE=0 LB1=1"};
        // SR1 = 0x80 is SRP0, the eighth bit named. With the WP pin also holding the register, the
        // write does not take and the run exits 10.
        QTest::newRow("locked by SRP0 and WP")
            << (w25q64 + QStringList{"--status-locked"})
            << QStringList{"status", "-c", "w25q64", "--set", "BP1=1"} << 10
            << QStringList{"did not take BP1=1 (SR1 = 0x80): its WP pin (3)"};
        // A 24c02 is known to the tool but is no SPI flash part, so status refuses it with exit 2.
        QTest::newRow("EEPROM type") << w25q64 << QStringList{"status", "-c", "24c02"} << 2
                                     << QStringList{"no SPI flash part"};
    }
    void status()
    {
        QFETCH(QStringList, launcher);
        QFETCH(QStringList, cli);
        QFETCH(int, exitCode);
        QFETCH(QStringList, says);
        const Run r = launch(launcher, cli);
        QVERIFY2(!r.err.contains("protocol fault"), r.err.constData());
        QCOMPARE(r.exitCode, exitCode);
        // Each expected piece is checked on its own, so their order in the output is not tested.
        for (const QString &each : says)
            QVERIFY2(QString::fromUtf8(r.out + r.err).contains(each), (r.out + r.err).constData());
        // Refused before the adapter is opened: not even the registers were read.
        if (exitCode == 2)
            QCOMPARE(r.out, QByteArray());
    }

    void writesOnlyTheChangedSector_data()
    {
        QTest::addColumn<QStringList>("extraLauncher");
        QTest::addColumn<QStringList>("extraCli");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("says");
        // Standard error is no terminal here: the summary comes all the same.
        QTest::newRow("plain")
            << QStringList() << QStringList() << 0
            << "1 sector erased, 16 pages programmed\nWrote 65536 bytes (0x030000-0x03ffff)";
        QTest::newRow("protected chip refused")
            << QStringList{"--block-protect"} << QStringList() << 10 << "--unprotect";
        QTest::newRow("protected chip, --unprotect")
            << QStringList{"--block-protect"} << QStringList{"--unprotect"} << 0
            << "1 sector erased";
        QTest::newRow("protected chip, kept unprotected")
            << QStringList{"--block-protect"} << QStringList{"--unprotect", "--keep-unprotected"}
            << 0 << "1 sector erased";
    }
    // The chip holds 2 MiB of random bytes. The new image is the chip's own 64 KiB at 0x30000 with
    // one byte changed, so a write that skips unchanged data erases a single sector.
    void writesOnlyTheChangedSector()
    {
        QFETCH(QStringList, extraLauncher);
        QFETCH(QStringList, extraCli);
        QFETCH(int, exitCode);
        QFETCH(QString, says);
        const QByteArray old = TestSupport::randomBytes(2 << 20, 21);
        QByteArray image = old.mid(0x30000, 0x10000);
        // The bitwise complement changes every bit, so the byte differs from the old one whatever
        // it was.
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
        // A refused write must leave the chip exactly as it was. A write that succeeds changes
        // only the 64 KiB range.
        QByteArray expected = old;
        if (exitCode == 0)
            expected.replace(0x30000, image.size(), image);
        QVERIFY(load(QStringLiteral("after.bin")) == expected);
    }

    // Ctrl+C (and an unplug) at points over a write of three sectors: its read first, the
    // sectors, the verify. Each sector holds its old or its new bytes but for the one a failure
    // names, and the words say which.
    void stopsLeaveWholeSectors_data()
    {
        // after counts transfers before the fault fires. held has one letter for each 4 KiB sector
        // at 0x1000, 0x2000 and 0x3000: n for new, o for old, ? for not checked; "named" is worked
        // out from the message.
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("after");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("held");
        QTest::addColumn<QString>("says");
        // 130 is the exit code of every stop in this file. At transfer 200 the write is still in
        // its read, so all three sectors stay old.
        QTest::newRow("stop in the read") << "--interrupt-after" << 200 << 130 << "ooo"
                                          << "stopped before anything was written; the chip is "
                                             "unchanged; the adapter is closed";
        // "nno": the sectors at 0x1000 and 0x2000 hold the new image, and the one at 0x3000 still
        // holds its old bytes.
        QTest::newRow("stop in the sectors")
            << "--interrupt-after" << 800 << 130 << "nno"
            << "stopped after writing the sector at 0x002000: the chip holds the new image up to "
               "0x002fff and its old bytes from the sector at 0x003000 on; 2 sectors erased, 32 "
               "pages programmed";
        QTest::newRow("stop in the verify")
            << "--interrupt-after" << 1300 << 130 << "nnn"
            << "the write finished (3 sectors erased, 48 pages programmed); the verify after it "
               "was stopped";
        // Where in the sectors the unplug lands depends on how many busy polls each took, so
        // this row checks that the words and the chip agree on whichever sector it named.
        QTest::newRow("unplug in the sectors")
            << "--unplug-after" << 900 << 6 << "named"
            << "the adapter was disconnected while the sector at 0x%1 was written: the range "
               "before it holds the new image, this sector may be ";
    }
    // The 0x3000-byte image spans three 4 KiB sectors written from 0x1000, so chip sector k+1
    // matches image block k.
    void stopsLeaveWholeSectors()
    {
        QFETCH(QString, fault);
        QFETCH(int, after);
        QFETCH(int, exitCode);
        QFETCH(QString, held);
        QFETCH(QString, says);
        const QByteArray old = TestSupport::randomBytes(2 << 20, 22);
        const QByteArray image = TestSupport::randomBytes(0x3000, 23);
        save(QStringLiteral("old.bin"), old);
        save(QStringLiteral("new.bin"), image);
        const Run r = launch({"--chip", "sfdp-2m", "--image", path("old.bin"), "--save-image",
                              path("after.bin"), fault, QString::number(after)},
                             {"write", "-c", "auto", "--offset", "0x1000", "--length", "0x3000",
                              "-i", path("new.bin")});
        QVERIFY2(!r.err.contains("protocol fault"), r.err.constData());
        QCOMPARE(r.exitCode, exitCode);
        const QByteArray chip = load(QStringLiteral("after.bin"));
        if (held == QLatin1String("named")) {
            // Sectors 0x1000-0x3000: the named one may be anything, those before it are new
            // and those after it old.
            int named = -1;
            // Fills %1 with the address as six zero-padded hex digits, e.g. k = 2 gives 002000,
            // and keeps the first sector the message names.
            for (int k = 1; k <= 3 && named < 0; ++k) {
                if (QString::fromUtf8(r.err).contains(
                        says.arg(k * 0x1000, 6, 16, QLatin1Char('0'))))
                    named = k;
            }
            QVERIFY2(named > 0, r.err.constData());
            // For example, named = 2 gives "n?o": new before it, anything in it, old after it.
            held = QString(named - 1, QLatin1Char('n')) + QLatin1Char('?') +
                   QString(3 - named, QLatin1Char('o'));
        } else {
            QVERIFY2(QString::fromUtf8(r.err).contains(says), r.err.constData());
        }
        QString now;
        for (int k = 0; k < 3; ++k) {
            const QByteArray bytes = chip.mid(0x1000 * (k + 1), 0x1000);
            // A sector matching neither the new nor the old bytes is '?'. This only fails the test
            // where held expects n or o.
            now += bytes == image.mid(0x1000 * k, 0x1000)       ? QLatin1Char('n')
                   : bytes == old.mid(0x1000 * (k + 1), 0x1000) ? QLatin1Char('o')
                                                                : QLatin1Char('?');
        }
        for (int k = 0; k < 3; ++k) {
            if (held.at(k) != QLatin1Char('?'))
                QCOMPARE(now.at(k), held.at(k));
        }
        // Every row also requires the bytes outside the range, the first 4 KiB and all from 0x4000
        // on, to be unchanged.
        QVERIFY(chip.left(0x1000) == old.left(0x1000) && chip.mid(0x4000) == old.mid(0x4000));
    }

    // A chip erase cannot be stopped once sent: a stop before it keeps it from starting, one
    // while it runs is said to wait, and either ends with the code of a stop.
    void chipEraseAndStops_data()
    {
        QTest::addColumn<int>("after");
        QTest::addColumn<bool>("erased");
        QTest::addColumn<QString>("says");
        // -c auto finds the part in a frame of its own first: transfer 50 lands in the erase's
        // frame, before the erase is sent.
        QTest::newRow("before") << 50 << false
                                << "stopped before the chip erase began; the chip is unchanged";
        // Transfer 300 falls while the erase runs, so the run waits for it to finish and the chip
        // ends erased.
        QTest::newRow("while it runs")
            << 300 << true
            << "a chip erase cannot be stopped; stopping once it has finished\n"
               "chipquill-cli: interrupted: the chip erase finished";
    }
    void chipEraseAndStops()
    {
        QFETCH(int, after);
        QFETCH(bool, erased);
        QFETCH(QString, says);
        const QByteArray old = TestSupport::randomBytes(2 << 20, 24);
        save(QStringLiteral("old.bin"), old);
        const Run r = launch({"--chip", "sfdp-2m", "--image", path("old.bin"), "--save-image",
                              path("after.bin"), "--interrupt-after", QString::number(after)},
                             {"erase", "-c", "auto", "--no-backup"});
        // Both rows end with the exit code of a stop, whether or not the erase ran.
        QCOMPARE(r.exitCode, 130);
        QVERIFY2(QString::fromUtf8(r.err).contains(says), r.err.constData());
        // An erased chip is expected to read as 0xFF in every byte.
        QVERIFY(load(QStringLiteral("after.bin")) ==
                (erased ? QByteArray(old.size(), char(0xFF)) : old));
    }

    // A read is taken twice by default: a flaky clip fails it with its own exit code and -o is
    // left as it was; --single-read takes the one read. A compare that finds differences reads
    // again before it reports them.
    void readChecksTheContact_data()
    {
        QTest::addColumn<QStringList>("extraLauncher");
        QTest::addColumn<QStringList>("extraCli");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("says");
        // 2048 bytes is the 0x800-byte range the body reads.
        QTest::newRow("good contact") << QStringList() << QStringList() << 0 << "Read 2048 bytes";
        QTest::newRow("flaky contact")
            << QStringList{"--flaky-contact"} << QStringList() << 11
            << "two reads of the chip differ in 3 bytes, the first at 0x001005; the clip may "
               "touch badly";
        QTest::newRow("flaky contact, --single-read")
            << QStringList{"--flaky-contact"} << QStringList{"--single-read"} << 0
            << "Read 2048 bytes";
        // A compare against a file that differs reads again before it says so.
        QTest::newRow("compare, flaky contact")
            << QStringList{"--flaky-contact"} << QStringList{"compare"} << 11
            << "two reads of the chip differ in 3 bytes, the first at 0x001005";
        // The compare file has one byte flipped at 0x100 of a range starting at 0x1000, hence
        // 0x001100. This compare exits 1.
        QTest::newRow("compare, good contact") << QStringList() << QStringList{"compare"} << 1
                                               << "1 bytes differ, the first at 0x001100";
    }
    void readChecksTheContact()
    {
        QFETCH(QStringList, extraLauncher);
        QFETCH(QStringList, extraCli);
        QFETCH(int, exitCode);
        QFETCH(QString, says);
        const QByteArray chip = TestSupport::randomBytes(0x2000, 25);
        save(QStringLiteral("chip.bin"), chip);
        // -o is preset to "untouched" so a failed read shows that it left the file as it was.
        save(QStringLiteral("out.bin"), "untouched");
        QByteArray other = chip.mid(0x1000, 0x800);
        other[0x100] = char(~uint8_t(other.at(0x100)));
        save(QStringLiteral("other.bin"), other);
        // For the compare rows extraCli only marks the row: the run is built as a compare against
        // other.bin, and extraCli is not appended.
        const bool compare = extraCli == QStringList{"compare"};
        const QStringList range{"-c", "w25q32", "--offset", "0x1000", "--length", "0x800"};
        const Run r =
            launch(QStringList{"--chip", "w25q32", "--image", path("chip.bin")} + extraLauncher,
                   compare ? QStringList{"compare", "-i", path("other.bin")} + range
                           : QStringList{"read", "-o", path("out.bin")} + range + extraCli);
        QVERIFY2(!r.err.contains("protocol fault"), r.err.constData());
        QCOMPARE(r.exitCode, exitCode);
        QVERIFY2(QString::fromUtf8(r.err).contains(says), r.err.constData());
        // Compare rows exit non-zero and never name out.bin, so it must still read "untouched".
        QVERIFY(load(QStringLiteral("out.bin")) ==
                (exitCode == 0 ? chip.mid(0x1000, 0x800) : QByteArray("untouched")));
    }

    void helpListsTheContactExitCode()
    {
        // Help exits 0, and its exit-code table must include code 11 for bad contact.
        const Run r = launch({"--chip", "w25q64"}, {"--help"});
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(r.out.contains(
                     "   11  bad contact: two reads of the SPI flash differ (reseat the clip)\n"),
                 r.out.constData());
        QVERIFY(r.out.contains("--single-read"));
    }

    // The list covers both families: an I2C EEPROM name and SPI flash part names.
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
