#include "files/chipbackup.h"

#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

// The chip's old contents kept before a write or erase: the bytes as read, a name that says
// chip, time and CRC-32, only the newest kept, and nothing else in the folder touched.
class TestChipBackup : public QObject
{
    Q_OBJECT

private slots:
    void keepsTheBytesUnderATellingName();
    void keepsOnlyTheNewest();
    void chipNameCannotLeaveTheFolder();
    void unwritableFolderIsAnError();
    void defaultFolderFollowsTheDataHome();
};

namespace {

QByteArray contentsOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

const QDateTime morning(QDate(2026, 12, 18), QTime(1, 30, 5));

} // namespace

void TestChipBackup::keepsTheBytesUnderATellingName()
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("new/backups"));
    const QByteArray bytes("123456789");
    const ChipBackup::Saved saved = ChipBackup::save(folder, QStringLiteral("24c02"), 0, bytes,
                                                     ChipBackup::defaultKeep, morning);
    QVERIFY2(saved.ok, qPrintable(saved.error));
    // CRC-32 of "123456789" is the check value CBF43926.
    QCOMPARE(QFileInfo(saved.path).fileName(),
             QStringLiteral("24c02_20261218-013005_CBF43926.bin"));
    QCOMPARE(contentsOf(saved.path), bytes);
    QCOMPARE(QFileInfo(folder).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
             QFileDevice::Permissions());

    const ChipBackup::Saved range = ChipBackup::save(folder, QStringLiteral("w25q64"), 0x10000,
                                                     bytes, ChipBackup::defaultKeep, morning);
    QCOMPARE(QFileInfo(range.path).fileName(),
             QStringLiteral("w25q64_20261218-013005_at10000_CBF43926.bin"));
}

void TestChipBackup::keepsOnlyTheNewest()
{
    QTemporaryDir dir;
    QFile foreign(dir.filePath(QStringLiteral("notes.txt")));
    QVERIFY(foreign.open(QIODevice::WriteOnly));
    foreign.close();
    for (int i = 0; i < 5; ++i) {
        const ChipBackup::Saved saved = ChipBackup::save(
            dir.path(), QStringLiteral("24c64"), 0, QByteArray(1, char(i)), 3, morning.addSecs(i));
        QVERIFY2(saved.ok, qPrintable(saved.error));
    }
    const QStringList kept = ChipBackup::list(dir.path());
    QCOMPARE(kept.size(), 3);
    // Newest first: the bytes 4, 3, 2 survive.
    for (int i = 0; i < 3; ++i)
        QCOMPARE(contentsOf(kept[i]), QByteArray(1, char(4 - i)));
    QVERIFY(foreign.exists());
}

void TestChipBackup::chipNameCannotLeaveTheFolder()
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("b"));
    const ChipBackup::Saved saved =
        ChipBackup::save(folder, QStringLiteral("../../x y/z"), 0, QByteArray("a"));
    QVERIFY2(saved.ok, qPrintable(saved.error));
    QCOMPARE(QFileInfo(saved.path).absolutePath(), QDir(folder).absolutePath());
    QVERIFY(QFileInfo(saved.path).fileName().startsWith(QLatin1String("-..-x-y-z_")));
}

void TestChipBackup::unwritableFolderIsAnError()
{
    QTemporaryDir dir;
    // A file where the folder should be.
    const QString blocked = dir.filePath(QStringLiteral("file"));
    QFile f(blocked);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    const ChipBackup::Saved saved =
        ChipBackup::save(blocked + QStringLiteral("/backups"), QStringLiteral("24c02"), 0, "a");
    QVERIFY(!saved.ok);
    QVERIFY(saved.error.contains(blocked));
}

void TestChipBackup::defaultFolderFollowsTheDataHome()
{
    QCOMPARE(ChipBackup::defaultFolder(), QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME")) +
                                              QStringLiteral("/chipquill/backups"));
}

CHIPQUILL_TEST_MAIN(TestChipBackup)
#include "tst_chipbackup.moc"
