// The chip's old contents kept before chipquill-cli writes or erases it, for both families, as
// a user runs it through the launcher: the bytes the operation replaced, under a name that
// says the chip and the range, the file named on stderr; nothing kept when nothing changes or
// when --no-backup says so; a backup that cannot be written stops the operation untouched.
#include "clirun.h"
#include "files/chipbackup.h"
#include "testsupport.h"

#include <QDir>
#include <QFileInfo>
#include <QtTest>

using namespace CliRun;

class TestCliBackup : public QObject, private ScratchFiles
{
    Q_OBJECT

private slots:
    void init() { QDir(ChipBackup::defaultFolder()).removeRecursively(); }

    void oldContentsKept_data()
    {
        QTest::addColumn<QString>("chip");
        QTest::addColumn<int>("chipSize");
        QTest::addColumn<QStringList>("command");
        QTest::addColumn<int>("from"); // the range the backup must hold, -1: no backup
        QTest::addColumn<int>("length");
        const QStringList write{"write", "-i", "new.bin"};
        QTest::newRow("EEPROM write") << "24c64" << 8192 << write << 0 << 8192;
        QTest::newRow("EEPROM range erase")
            << "24c64" << 8192 << QStringList{"erase", "--offset", "0x100", "--length", "0x40"}
            << 0x100 << 0x40;
        QTest::newRow("EEPROM write, --no-backup")
            << "24c64" << 8192 << (write + QStringList{"--no-backup"}) << -1 << 0;
        QTest::newRow("EEPROM write of what it holds")
            << "24c64" << 8192 << QStringList{"write", "-i", "old.bin"} << -1 << 0;
        // A flash write keeps the whole sectors it read to find what differs.
        QTest::newRow("flash range write")
            << "w25q32" << (4 << 20) << QStringList{"write",  "-i",       "new.bin", "--offset",
                                                    "0x1800", "--length", "0x1000",  "--truncate"}
            << 0x1000 << 0x2000;
        QTest::newRow("flash range erase")
            << "w25q32" << (4 << 20)
            << QStringList{"erase", "--offset", "0x3000", "--length", "0x1000"} << 0x3000 << 0x1000;
    }
    void oldContentsKept()
    {
        QFETCH(QString, chip);
        QFETCH(int, chipSize);
        QFETCH(QStringList, command);
        QFETCH(int, from);
        QFETCH(int, length);
        const QByteArray old = TestSupport::randomBytes(chipSize, 31);
        save(QStringLiteral("old.bin"), old);
        save(QStringLiteral("new.bin"), TestSupport::randomBytes(chipSize, 32));
        for (QString &arg : command) {
            if (arg.endsWith(QLatin1String(".bin")))
                arg = path(arg);
        }
        const Run r =
            launch({"--chip", chip, "--image", path("old.bin"), "--save-image", path("after.bin")},
                   QStringList{command.first(), "-c", chip} + command.mid(1));
        QVERIFY2(r.exitCode == 0, r.err.constData());
        // Every row changes the chip but the one that writes what it holds.
        QCOMPARE(load(QStringLiteral("after.bin")) != old,
                 !command.contains(path(QStringLiteral("old.bin"))));
        const QStringList kept = ChipBackup::list(ChipBackup::defaultFolder());
        if (from < 0) {
            QVERIFY2(kept.isEmpty(), qPrintable(kept.join(QLatin1Char(' '))));
            QVERIFY(!r.err.contains("old contents"));
            return;
        }
        QCOMPARE(kept.size(), 1);
        QVERIFY2(r.err.contains("old contents are kept in " + QFile::encodeName(kept.first())),
                 r.err.constData());
        QFile backup(kept.first());
        QVERIFY(backup.open(QIODevice::ReadOnly));
        QVERIFY(backup.readAll() == old.mid(from, length));
        const QString name = QFileInfo(kept.first()).fileName();
        QVERIFY2(name.startsWith(chip, Qt::CaseInsensitive), qPrintable(name));
        const QString at = QStringLiteral("_at") + QString::number(from, 16).toUpper() + '_';
        QCOMPARE(name.contains(at), from != 0);
    }

    // Nowhere to keep the old contents: nothing is written, and the way on is named.
    void unwritableFolderStopsTheWrite()
    {
        const QByteArray old = TestSupport::randomBytes(8192, 33);
        save(QStringLiteral("old.bin"), old);
        save(QStringLiteral("new.bin"), TestSupport::randomBytes(8192, 34));
        save(QStringLiteral("blocked"), "a file where the data folder should be");
        const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", QFile::encodeName(path(QStringLiteral("blocked"))));
        const Run r = launch(
            {"--chip", "24c64", "--image", path("old.bin"), "--save-image", path("after.bin")},
            {"write", "-c", "24c64", "-i", path("new.bin")});
        qputenv("XDG_DATA_HOME", dataHome);
        QCOMPARE(r.exitCode, 8);
        QVERIFY2(r.err.contains("nothing was written") && r.err.contains("--no-backup"),
                 r.err.constData());
        QVERIFY(load(QStringLiteral("after.bin")) == old);
    }
};

CHIPQUILL_TEST_MAIN(TestCliBackup)
#include "tst_clibackup.moc"
